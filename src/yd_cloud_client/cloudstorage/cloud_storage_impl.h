#pragma once
// One playback or download engine of a cloud-storage client: it picks the
// recorded files and segments of the asked range, has the client ask the
// platform for their segment indexes and presigned addresses a batch at a
// time, fetches the segments over pooled HTTPS clients and hands their
// frames to its stream in the order the fetches were issued, at the pace the
// stream asks for. Everything runs on the client's io context, without locks.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <json/json.h>

#include "client_base.h"
#include "clock.h"
#include "yd_frame.h"

namespace yd_cloud {

class stream_base;
class cs_net;
class cloud_storage_http_pool;
struct cs_callback_data;

// What a search or a start request asked for; shared by both engines.
struct cs_params {
    std::string cloud_id;
    int32_t channel = 0;
    std::string begin_time;
    std::string end_time;
    // The search's own range (copies of the creation times).
    std::string second_begin_time;
    std::string second_end_time;
    Json::Value record_type;
    int32_t play_mode = 1;
    // A download of one found record by its id; 0 for a range of time.
    uint64_t file_id = 0;
};

// One stored piece of a recording.
struct cloud_storage_seg {
    std::string name;
    std::string url;
    uint64_t a = 0; // bytes of its leading key-frame part
    uint64_t b = 0; // start, seconds since 1970 (UTC)
    uint64_t c = 0; // 1-based segment whose key frame it needs; 0 for none
};

// One recording the search found.
struct cloud_storage_msg {
    uint64_t id = 0;
    std::string folder;
    uint64_t s_time = 0;
    uint64_t e_time = 0;
    uint8_t index_present = 0;
    uint8_t urls_present = 0;
    uint8_t is_end = 0;
    int64_t avg_seg_ms = 0;
    uint64_t duration = 0; // ms
    std::vector<cloud_storage_seg> segs;
    std::map<std::string, int32_t> seg_names;
};

using cs_record_list = std::vector<cloud_storage_msg>;
using cs_id_index = std::map<uint64_t, int32_t>;

// Ids above this are the engine's guessed continuation records.
constexpr uint64_t k_cs_synthetic_base = 18000000000000000000ull;

// One issued fetch, kept until its frames went to the stream.
struct cs_read_request {
    std::string url;
    std::string host;
    uint64_t host_key = 0;
    uint64_t file = 0;
    uint64_t seg = 0;
    uint64_t range_end = 0;
    bool reference = false;
    int64_t duration = 0;
    uint64_t seg_count = 0;
    bool done = false;
    uint32_t failures = 0;
    uint64_t retry_after = 0; // timer ticks
    bool failed = false;
    bool resigning = false; // a fresh address is asked for
    bool guessed = false;   // a segment of the guessed continuation
    std::deque<yd_frame> frames;
};

class cloud_storage_impl : public client_base {
public:
    // Failures of one fetch after which the engine gives up and tells the
    // application (a refused address is asked afresh before that).
    static constexpr uint32_t k_max_fetch_failures = 4;
    // Index or address requests in a row that failed (not sent, refused or
    // lost on the way) after which the engine gives up the same way. Each
    // is asked again on the retry timer, later each time, never at once:
    // a request that fails at once would otherwise be re-asked in a loop.
    static constexpr uint32_t k_max_request_failures = 4;
    static constexpr size_t k_max_clients = 20;

    cloud_storage_impl(io_context &ctx, std::shared_ptr<cs_net> net, std::shared_ptr<stream_base> stream,
                       std::shared_ptr<cloud_storage_http_pool> pool, cs_params &params, cs_record_list &files,
                       cs_id_index &ids);
    ~cloud_storage_impl() override;

    virtual int start(const std::string &msg, const std::string &begin, const std::string &end);
    int stop(const std::string &msg);
    virtual void notify_net_frame_status(int status);
    void handle_seg(int64_t first, int64_t last, int32_t id);
    void handle_sign(int64_t first, int64_t last, int32_t id);
    void set_speed_params(int32_t mode);
    void handle_data(const cs_callback_data &data);

    // What the client serves guessed records from.
    cs_record_list &extension_list() { return m_ext; }
    cs_id_index &synthetic_ids() { return m_ext_ids; }
    int32_t sign_request_id() const { return m_sign_id; }
    // Whether a URL reply with this request id answers this engine: its
    // batch request, or a fresh address asked for one refused read.
    bool owns_sign_request(int32_t id) const { return id == m_sign_id || m_resign.count(id) != 0; }
    int32_t seg_request_id() const { return m_seg_id; }
    bool has_stream() const { return bool(m_stream); }
    bool is_playback() const { return m_playback; }

    // State for tests, read on the io context.
    struct limits {
        int64_t look_ahead, batch, in_flight, quota;
        bool all_frames;
    };
    limits speed() const { return {m_look_limit, m_batch, m_flight_limit, m_quota, m_all_frames}; }
    uint64_t first_file() const { return m_first; }
    uint64_t last_file() const { return m_last; }
    int64_t current_segment() const { return m_cur_seg; }
    int64_t end_segment() const { return m_end_seg; }
    bool paused() const { return m_paused; }
    size_t read_requests() const { return m_reads.size(); }
    size_t active_clients() const { return m_clients.size(); }
    bool end_reported() const { return m_end_reported; }
    uint64_t timer_ticks() const { return m_ticks; }

private:
    cs_record_list &list() { return m_ext.empty() ? m_files : m_ext; }
    // The list a read was issued from: reads of real records may still be
    // under way when the guessed continuation takes over.
    cs_record_list &list_of(const cs_read_request &r) { return r.guessed ? m_ext : m_files; }
    bool is_window_full() const;
    void arm_timer();
    void handle_timer(const boost::system::error_code &ec);
    void start_get_seg();
    void start_get_sign();
    void start_get_file();
    bool start_get_frame(uint32_t read_index);
    void deliver_frames();
    bool extend_files();
    void issue_read(uint64_t file, uint64_t seg, uint64_t range_end, bool reference, bool start_now,
                    bool &started);
    int64_t locate(const cloud_storage_msg &f, uint64_t when) const;
    void send_event(int32_t type, int32_t value = 0);
    void maybe_end();
    void give_up(uint32_t read_index, int32_t code);
    // A failed index (`sign` clear) or address batch request: asked again
    // after a pause, or given up once it failed too often in a row.
    void request_failed(bool sign);
    // Tells the application that the data could not be had, on the
    // stream's own loop, behind the frames already handed to it.
    void tell_loss();
    bool ask_fresh_address(uint32_t read_index);
    bool take_fresh_address(int64_t first, int32_t id);
    void refetch(uint32_t read_index);
    void drop_reads_after(uint32_t read_index);
    // A new index or URL request id, posting its failure when not issued.
    template <class F> void post_self(F f);

    std::shared_ptr<cs_net> m_net;
    std::shared_ptr<stream_base> m_stream;
    std::shared_ptr<cloud_storage_http_pool> m_pool;
    cs_params &m_params;
    cs_record_list &m_files;
    cs_id_index &m_ids;
    bool m_playback = false;

    uint64_t m_win_start = 0, m_win_end = 0;
    uint64_t m_first = 0, m_last = 0, m_next_index = 0, m_next_sign = 0, m_cur_file = 0;
    int64_t m_cur_seg = 0, m_end_seg = -1;
    bool m_locate_start = true, m_locate_end = true, m_ref_first = false;
    int64_t m_ref_seg = 0;
    bool m_seg_out = false, m_sign_out = false;
    int32_t m_seg_id = 0, m_sign_id = 0;
    uint32_t m_next_read = 1;
    int64_t m_index_ahead = 0, m_sign_ahead = 0, m_in_flight = 0, m_delivered = 0;
    int64_t m_req_file_index = 0, m_req_file_sign = 0;
    int64_t m_look_limit = 5000, m_batch = 10000, m_flight_limit = 10000, m_quota = 1000;
    bool m_all_frames = true;
    bool m_all_requested = false, m_end_reported = false, m_paused = false, m_first_data = false,
         m_eod_found = false, m_ext_tried = false;
    // Given up on a segment or a request: the end is told as a loss.
    bool m_failed = false;
    // Index and address batch requests failed in a row, and the timer tick
    // before which the next one waits (0: none waits).
    uint32_t m_seg_failures = 0, m_sign_failures = 0;
    uint64_t m_seg_retry_at = 0, m_sign_retry_at = 0;
    uint64_t m_total_segs = 0, m_delivered_reqs = 0;
    std::map<uint32_t, cs_read_request> m_reads;
    std::map<uint32_t, std::weak_ptr<client_base>> m_clients;
    std::deque<uint32_t> m_retry;
    // Address requests for one refused read: request id -> read index.
    std::map<int32_t, uint32_t> m_resign;
    cs_record_list m_ext;
    cs_id_index m_ext_ids;
    timer m_timer;
    bool m_timer_armed = false;
    uint64_t m_ticks = 0;
};

} // namespace yd_cloud
