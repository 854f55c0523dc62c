#pragma once
// One playback or download engine of a cloud-storage client. What the client
// relies on lives here: the running flag, the stream it feeds, its play mode
// and fetch limits, and the gate that takes answered index and address
// ranges only for the engine's own current request.

#include <cstdint>
#include <memory>
#include <string>

#include "client_base.h"

namespace yd_cloud {

class stream_base;
class cs_net;
class cloud_storage_http_pool;

// What a search or a start request asked for; shared by both engines.
struct cs_params {
    std::string cloud_id;
    int32_t channel = 0;
    std::string begin_time;
    std::string end_time;
    int32_t record_type = 0;
    int32_t play_mode = 1;
    std::string file_id;
};

// One recording the search found.
struct cs_record_entry {
    std::string msg_id;
    int64_t begin_sec = 0;
    int64_t end_sec = 0;
};

// A range of the index or address list that an engine was answered.
struct cs_range {
    int64_t first = -1;
    int64_t last = -1;
    uint32_t count = 0; // answers taken
};

class cloud_storage_impl : public client_base {
public:
    cloud_storage_impl(io_context &ctx, std::weak_ptr<cs_net> net, std::shared_ptr<stream_base> stream,
                       std::shared_ptr<cloud_storage_http_pool> pool, const cs_params &params, size_t record_count);
    ~cloud_storage_impl() override;

    virtual int start();
    int stop(const std::string &msg);
    void handle_seg(int64_t first, int64_t last, uint32_t tag);
    void handle_sign(int64_t first, int64_t last, uint32_t tag);
    void apply_play_mode(int32_t mode);
    // The stream drained its queue: delivery may go on.
    virtual void resume_delivery() { ++m_resumes; }
    uint32_t resumes() const { return m_resumes; }

    void set_play_mode(int32_t mode) { m_params.play_mode = mode; }
    int32_t play_mode() const { return m_params.play_mode; }
    bool has_stream() const { return bool(m_stream); }
    bool has_pool() const { return bool(m_pool); }
    uint32_t current_tag() const { return m_tag; }
    // A new request makes its tag current; older answers are dropped.
    uint32_t next_tag() { return ++m_tag; }
    const cs_range &seg_range() const { return m_seg; }
    const cs_range &sign_range() const { return m_sign; }
    const cs_params &params() const { return m_params; }
    // The four fetch limits and whether file requests fetch whole files.
    const int64_t *limits() const { return m_limits; }
    bool whole_files() const { return m_whole_files != 0; }

protected:
    bool takes(uint32_t tag) const { return is_running() && tag == m_tag; }

    std::weak_ptr<cs_net> m_net;
    std::shared_ptr<stream_base> m_stream;
    std::shared_ptr<cloud_storage_http_pool> m_pool;
    cs_params m_params;
    size_t m_record_count;
    uint32_t m_tag = 0;
    cs_range m_seg;
    cs_range m_sign;
    int64_t m_limits[4] = {5000, 10000, 10000, 1000};
    uint8_t m_whole_files = 1;
    uint32_t m_resumes = 0;
};

} // namespace yd_cloud
