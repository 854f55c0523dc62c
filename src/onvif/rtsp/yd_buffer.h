#pragma once
// The frame buffer: one process-wide 32 MiB ring pool into which every
// buffered frame is copied once, streams that index the frames (with seek
// points for audio/video), and readers that receive frames as weak
// references into the pool on an io_context of their choice.
//
// Lock order: stream registry, then stream, then allocator or force-share registry.

#include "buffer_view.h"

#include <boost/asio/io_context.hpp>

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace yd_buffer {

using data_ref = std::shared_ptr<uint8_t>;
using weak_data = std::weak_ptr<uint8_t>;

constexpr size_t block_header_size = 32;
constexpr size_t default_pool_size = 33554432;

class allocator {
public:
    static allocator &instance();
    void init(size_t size);
    data_ref alloc(size_t n);
    // Whether the block of a data area is still marked live (the search has not passed it).
    bool is_live(const uint8_t *data);
    std::mutex &lock() { return lock_; }
    size_t size() const { return static_cast<size_t>(end_ - base_); }
    const uint8_t *base() const { return base_; }

private:
    allocator();
    ~allocator();
    struct block_header;
    bool try_reclaim(block_header *b);

    std::mutex lock_;
    uint8_t *base_ = nullptr;
    uint8_t *end_ = nullptr;
    uint8_t *cursor_ = nullptr;
    std::unique_ptr<uint8_t[]> memory_;
};

// What a reader's callback receives.
struct weak_buffer {
    std::shared_ptr<void> token;
    weak_data data;
    uint64_t size = 0;
    std::shared_ptr<const std::map<std::string, std::string>> info; // "over", "bHide", "pts", "time"
    uint64_t index_time = 0;

    struct locked {
        data_ref data;
        uint64_t size = 0;
    };
    locked lock() const { return {data.lock(), size}; }
};

class stream_base;

struct frame_node {
    uint64_t index_time = 0;
    uint64_t seq = 0;
    weak_data data;
    uint64_t size = 0;
};
using frame_list = std::list<frame_node>;

class asyn_read_mid {
public:
    std::shared_ptr<stream_base> stream;
    std::string name;
    boost::asio::io_context *io = nullptr;
    std::shared_ptr<void> token;
    std::set<char> excluded;
    int32_t before_time = 0;
    bool is_before_iframe = true;
    uint64_t index_time = 0;
    bool it_next = false;
    uint64_t target = 0;
    uint64_t seq = 0;
    frame_list::iterator cur;
    bool cur_set = false;
    bool need_seek = false, positioned = false, hold = false, wait = false, over = false, busy = false;

    struct request {
        std::string type;
        std::vector<std::string> id; // member values in order, as text
        std::string reader;
        bool has_index_time = false;
        uint64_t index_time = 0;
        bool it_next = false;
        int32_t before_time = 0;
        bool is_before_iframe = true;
    };
    // A reader on the stream the request names; empty when it names none.
    static std::shared_ptr<asyn_read_mid> create_read(boost::asio::io_context &io, const request &req,
                                                      const std::string &excluded_types);
};

using read_callback = std::function<void(const weak_buffer &)>;

// The newest key frame and audio frame of a stream, held strongly.
struct media_frames {
    data_ref key;
    uint64_t key_size = 0;
    data_ref audio;
    uint64_t audio_size = 0;
};

class stream_base : public std::enable_shared_from_this<stream_base> {
public:
    virtual ~stream_base();

    // The frames a new viewer needs first: those of the newest seek point
    // (its attached key frame, then the seek point's own frame), as weak
    // buffers that keep a token of the given reader name alive. Nothing for
    // streams without seek points.
    virtual void latest_frames(const std::string &reader_name, std::vector<weak_buffer> &out);
    // The newest key frame and audio frame; both empty here.
    virtual media_frames media_info();

    // Appends one frame: the first piece is the 40-byte frame header.
    void filde_mjpeg(const hl::buffer_view *pieces, size_t count);
    std::shared_ptr<asyn_read_mid> create_reader(boost::asio::io_context &io, const std::string &name,
                                                 bool need_seek, int32_t before_time, bool is_before_iframe,
                                                 uint64_t index_time, bool it_next,
                                                 const std::string &excluded_types);
    void read(const std::shared_ptr<asyn_read_mid> &reader, read_callback callback);

    static data_ref alloc_and_copy(const hl::buffer_view *pieces, size_t count, uint64_t &total);
    size_t frame_count();

    // Injectable steady clock in nanoseconds (tests move it instead of sleeping).
    static std::function<int64_t()> &clock();

protected:
    virtual void on_expired_all() {}
    virtual void on_expired_before(uint64_t) {}
    virtual void on_append(uint64_t, const data_ref &, uint64_t, frame_list::iterator) {}
    virtual void init_reader(asyn_read_mid &reader) = 0;
    // 0 nothing, 1 attached key frame in `out` (cur set), 2 cur set.
    virtual int seek(asyn_read_mid &reader, weak_data &out, uint64_t &out_size) = 0;

    void check_expired();
    void read_nolock(read_callback callback, const std::shared_ptr<asyn_read_mid> &reader);
    void release_reader(asyn_read_mid *reader);
    void force_share(asyn_read_mid &reader);
    static void force_share(const std::string &name, std::shared_ptr<void> &token);

    std::recursive_mutex lock_;
    int64_t index_clock_ = -1;
    int64_t last_append_ = 0, last_activity_ = 0;
    frame_list frames_;
    std::list<std::pair<std::string, std::function<void()>>> pending_;
    uint64_t last_index_time_ = 0;
    uint64_t seq_counter_ = 0;
    std::map<std::string, std::weak_ptr<asyn_read_mid>> readers_;
};

class av_stream : public stream_base {
public:
    void latest_frames(const std::string &reader_name, std::vector<weak_buffer> &out) override;
    media_frames media_info() override;

protected:
    struct seek_point {
        uint64_t index_time;
        data_ref key; // attached key frame of a 'V' seek point
        uint64_t key_size;
        frame_list::iterator frame;
        uint64_t seq; // of `frame`: tells whether it is still listed
    };
    void on_expired_all() override;
    void on_expired_before(uint64_t t) override;
    void on_append(uint64_t t, const data_ref &data, uint64_t size, frame_list::iterator node) override;
    void init_reader(asyn_read_mid &reader) override;
    int seek(asyn_read_mid &reader, weak_data &out, uint64_t &out_size) override;

    std::list<seek_point> seek_points_;
    data_ref latest_key_;
    uint64_t latest_key_size_ = 0;
    data_ref latest_audio_;
    uint64_t latest_audio_size_ = 0;
};

class dualtalk_stream : public stream_base {
protected:
    void init_reader(asyn_read_mid &reader) override;
    int seek(asyn_read_mid &reader, weak_data &out, uint64_t &out_size) override;
};

class stream_manager {
public:
    static stream_manager &instance();
    static std::string stream_name(const asyn_read_mid::request &req);
    std::shared_ptr<stream_base> get_stream(const std::string &name);

private:
    std::shared_ptr<stream_base> create_stream(const std::string &name);
    std::mutex lock_;
    std::map<std::string, std::weak_ptr<stream_base>> streams_;
};

} // namespace yd_buffer
