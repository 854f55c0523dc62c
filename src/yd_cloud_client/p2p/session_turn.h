#pragma once
// One relay session: a plain TCP connection to one relay server of the
// platform. It sends the pair request built from the pairing values of the
// relay reply, waits for the relay's pair ok, reports it to its manager (the
// first session to pair wins, the manager stops the rest), then carries one
// stream's business: the request, the device's frames and control messages,
// the requests for more frames and the end of a stream that moved to a
// punched path. Everything runs on the manager's io context.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <json/json.h>

#include "client_net.h"
#include "clock.h"
#include "p2p_types.h"
#include "session_p2p_channel.h"
#include "session_p2p_util.h"

namespace yd_cloud {

class session_turn;

// Relay message types beyond the channel types both paths share.
namespace relay_msg_type {
constexpr uint8_t end_ack = 13, heart_beat = 100, pair_req = 101, pair_ok = 102, ready = 103;
}

// A relay message may not reach this size, prefix included: a length field
// past it is a broken or hostile stream, not a message to wait for.
constexpr uint64_t k_relay_msg_limit = 1u << 24;

// One message cut from the front of received bytes, read without copying.
struct relay_msg_view {
    int32_t result = 0;     // 0, or -28 for a declared length past the limit
    bool complete = false;  // the whole message is in the bytes
    uint8_t type = 0;
    const uint8_t *payload = nullptr;
    uint32_t length = 0;
    uint64_t total = 0;     // prefix and payload
};
relay_msg_view cut_relay_msg(const uint8_t *p, size_t n);

// The fields of a media frame payload that the session reads, each only
// when the payload is long enough to hold it.
struct relay_frame_marks {
    bool has_type = false;
    uint8_t frame_type = 0;
    bool has_number = false;
    uint32_t number = 0;
};
relay_frame_marks read_relay_frame_marks(const uint8_t *payload, size_t length);

// The pair request (type 101) of the relay settings: 'C', the work
// heartbeat time-out, the create time, "random", the free heartbeat
// time-out, the length of "id" and its bytes; integers little-endian. An
// empty buffer when no storage could be had.
buffer build_pair_request(const p2p_turn_config &config);

// The outcome of one relay session, for its manager.
struct turn_session_status {
    int32_t status = 0; // port_map_code
    session_turn *session = nullptr;
    const stream_net *net = nullptr;
    uint32_t conn_id = 0;
    std::optional<resume_info> last_frame;
    int32_t kind = 0; // p2p_addr_kind
};

// What a relay session reports to (its manager, or a test).
class turn_status_sink {
public:
    virtual ~turn_status_sink() = default;
    virtual int32_t handle_turn_status(const turn_session_status &st) = 0;
};

class session_turn : public client_net_tcp {
public:
    struct pair_entry {
        Json::Value json{Json::objectValue};
        int32_t kind = 1; // turn_server
        bool verify_logged = false;
        bool ok = false;
    };
    // Keyed by the server's "{host}:{port}".
    using pair_log = std::map<std::string, pair_entry>;

    static constexpr uint64_t k_heartbeat_log_ms = 15000;
    static constexpr uint32_t k_need_frame_num = 200;
    // A stream whose frames keep coming to nothing is ended, not carried on
    // as a black picture. A key frame that cannot be read costs one group
    // of pictures (the frames behind it wait for the next key frame): one
    // is a passing fault, three in a row mean the stream key does not fit
    // the device's. Frames the business state refuses outright (broken,
    // not frames at all) end it after this many in a row, a few seconds of
    // a stream: a short burst of damage passes.
    static constexpr uint32_t k_max_unread_key_frames = 3;
    static constexpr uint32_t k_max_refused_frames = 100;

    session_turn(io_context &ctx, const std::string &did, std::weak_ptr<turn_status_sink> manager,
                 uint64_t start_ms);
    ~session_turn() override;

    // The manager gives the server's address first (set_addr).
    int32_t prepare_pair(const std::shared_ptr<p2p_turn_config> &config);
    void start_pair(uint32_t create_time, uint32_t delay);
    void start_business_in_loop(const p2p_task &task);
    void request_more_packet();
    void send_end(uint32_t conv, const std::string &uuid);
    void after_return_foreground();
    // One outgoing talk frame, framed and encrypted by the business state:
    // 0 queued, non-zero when it could not be framed (dropped).
    int32_t send_talk(buffer buf);

    int32_t dispatch_msg(uint8_t type, const uint8_t *payload, uint32_t length, bool &alive);

    // Read on the loop by the manager and tests.
    pair_log &pairs() { return m_pair_log; }
    const pair_log &pairs() const { return m_pair_log; }
    bool paired() const { return m_paired; }
    bool business_started() const { return m_business_started; }
    bool end_sent() const { return m_end_sent; }
    int32_t close_status() const { return m_close_status; }
    int32_t addr_kind() const { return m_addr_kind; }
    uint16_t local_port() const { return m_local_port; }
    uint16_t remote_port() const { return m_remote_port; }
    int32_t frame_count() const { return m_frame_count; }
    uint8_t last_frame_type() const { return m_last_frame_type; }
    uint32_t last_video_no() const { return m_last_v_no; }
    uint32_t last_audio_no() const { return m_last_a_no; }
    const session_p2p_util &business() const { return m_business; }
    bool waiting() const { return m_start_pending != 0; }

protected:
    int packer(buffer &buf) override;
    int packer_heart_beat(buffer &buf, uint32_t recv_idle_ms, uint32_t elapsed_ms) override;
    int handle_net_status(int status) override;
    int unpacker(buffer &buf, bool &message_arrived) override;

private:
    std::string server_key() const;
    uint32_t since_start() const;
    // A report of `status` about this session and its task.
    turn_session_status status_of(int32_t status);
    void apply_time_outs(uint32_t conn, uint32_t heart_beat, uint32_t recv);
    void cancel_timers();
    int32_t on_pair_ok();
    // Counts what became of one media frame; non-zero once the stream's
    // frames have come to nothing for too long.
    int32_t count_frame_outcome(bool key_frame, int32_t handled);
    int32_t report(const turn_session_status &st);

    std::weak_ptr<turn_status_sink> m_manager;
    std::shared_ptr<p2p_turn_config> m_config;
    session_p2p_util m_business;
    const stream_net *m_task_net = nullptr;
    uint32_t m_task_conn_id = 0;
    pair_log m_pair_log;
    uint64_t m_start_ms;
    int32_t m_addr_kind = 0;
    int32_t m_close_status = pm_fail;
    bool m_ready_sent = false;
    bool m_business_started = false;
    bool m_paired = false;
    bool m_work_timers = false;
    bool m_end_sent = false;
    uint64_t m_heartbeat_log_ms;
    int32_t m_frame_count = 0;
    uint32_t m_unread_key_frames = 0; // in a row
    uint32_t m_refused_frames = 0;    // in a row
    int32_t m_last_msg_type = 0;
    uint8_t m_last_frame_type = '0';
    uint32_t m_last_v_no = 0;
    uint32_t m_last_a_no = 0;
    timer m_pair_timer;
    timer m_start_timer;
    bool m_pair_timer_armed = false;
    bool m_start_timer_armed = false;
    uint16_t m_local_port = 0;
    uint16_t m_remote_port = 0;
};

} // namespace yd_cloud
