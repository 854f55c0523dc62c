#pragma once
// One UDP punching session: one local socket that registers at the punch
// servers (the first session of an attempt), learns the device's addresses
// and probes them with syn messages every 50 ms until a synack echoes this
// socket's id and a probed address, from that address or (with the
// attempt's uuid echoed) from another one; addresses that send null probes
// or unexpected synacks are probed too. The synack's sender becomes the
// peer: the socket carries heartbeats and pseudo-TCP segments to and from
// it alone, and the session reports its success to its manager, which
// keeps it as the winner or refuses it (then it stops).
// Everything runs on the manager's io context.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <json/json.h>

#include "client_net_udp.h"
#include "clock.h"
#include "ptcp.h"
#include "session_p2p_channel.h"
#include "session_stun_mng.h"
#include "stun_msg.h"

namespace yd_cloud {

// One stream carried on the punched path: one pseudo-TCP conversation and
// the channel messages exchanged with the device on it.
struct stun_channel : session_p2p_util {
    uint32_t conn_id = 0;
    uint32_t conv_id = 0;
    bool is_switching = false;
    bool change_ack = false;
    bool first_msg_sent = false;
    std::string business_error;
    bool readable = false, writable = false;
    std::deque<buffer> send_queue;
    buffer current;            // the buffer last handed to the conversation
    bool current_done = true;  // ... and taken whole
    buffer recv;               // read and not yet cut into messages
    std::deque<buffer> switch_cache;
    std::string tag;
    // A stream whose frames keep coming to nothing is ended, not carried on
    // as a black picture: three unreadable key frames in a row (each costs
    // a group of pictures; three mean the stream key does not fit the
    // device's), or this many frames in a row that the stream refuses
    // outright (a short burst of damage passes). The same bounds as on the
    // relay.
    static constexpr uint32_t k_max_unread_key_frames = 3;
    static constexpr uint32_t k_max_refused_frames = 100;
    uint32_t unread_key_frames = 0; // in a row
    uint32_t refused_frames = 0;    // in a row
};

// Conversation numbers count up from 1 across every session of the library.
uint32_t next_conv_id();

// The stream object a channel feeds, from the shared reference a stream's
// task carries. The media layer installs it; without it channels run and
// their frames go nowhere.
using channel_stream_resolver = std::function<std::shared_ptr<channel_stream>(const std::shared_ptr<void> &)>;
void set_channel_stream_resolver(channel_stream_resolver r);
// The installed resolver applied to a task's stream reference (relay
// sessions feed the same stream objects).
std::shared_ptr<channel_stream> resolve_channel_stream(const std::shared_ptr<void> &ref);

// Channel messages on a punched path's conversation: type, body length
// (u32 little-endian), body. A message whose whole length reaches the limit
// ends the channel.
constexpr uint64_t k_channel_msg_limit = 1u << 24;
// What a taker returns when the channel (and the buffer) went away.
constexpr int32_t k_channel_gone = 1;
// Cuts the whole messages at the front of `recv` and hands each to `take`
// (its bytes, its whole length); a message is consumed once `take` returns
// 0. Another value stops the cut: `k_channel_gone` with 0 and `recv` left
// alone, an error with that error. -28 for a length past the limit; bytes of
// an unfinished message stay for the next read.
int32_t cut_channel_msgs(buffer &recv, const std::function<int32_t(const uint8_t *, size_t)> &take);

class session_stun : public client_net_udp, public stun_session {
public:
    static constexpr uint32_t k_syn_interval_ms = 50;
    static constexpr uint32_t k_verify_default_ms = 500;
    static constexpr uint64_t k_heartbeat_log_ms = 15000;
    // Probed addresses the platform and the punch servers may list: more
    // would only make every 50 ms pass longer.
    static constexpr size_t k_max_candidates = 64;
    // Batch probes the manager may record (its ports and sockets are capped
    // too; this bounds the map whatever they are).
    static constexpr size_t k_max_batch_candidates = 1u << 17;

    struct candidate_info {
        std::string ip;
        uint16_t port = 0;
        int32_t kind = 0;
        uint32_t number = 0;
        uint32_t send_syn = 0;
        uint32_t times = 0;
    };

    session_stun(io_context &ctx, const std::string &did, std::weak_ptr<session_stun_mng_impl> mng, uint64_t start_ms,
                 bool is_fd0, bool is_easy);
    ~session_stun() override;

    // The maker the manager uses by default.
    static std::shared_ptr<stun_session> make(io_context &ctx, const std::string &did,
                                              const std::weak_ptr<session_stun_mng_impl> &mng, uint64_t start_ms,
                                              bool is_first, bool is_easy);

    // stun_session
    uint16_t bind(uint16_t port) override;
    uint16_t force_close_socket() override;
    uint16_t bound_port() const override { return local_port(); }
    bool socket_open() const override { return socket_is_open(); }
    void set_stun_config(const std::shared_ptr<p2p_stun_config> &config) override;
    int32_t set_local_candidate(const Json::Value &body) override;
    void start(const std::string &msg, bool is_dispatch) override;
    void stop(const std::string &msg, int32_t ret) override;
    int32_t send_probe(const p2p_batch_addr &addr, int32_t kind, uint32_t index) override;
    int32_t start_channel(const std::string &msg, const p2p_task &task, const std::string &turn_uuid) override;
    void stop_channel(const std::string &msg, uint32_t conn_id) override;
    void stop_cache_msg(uint32_t conn_id) override;
    void request_more_packet(uint32_t conn_id) override;
    void after_return_foreground() override;
    bool channel_open(uint32_t conn_id) const override;
    int32_t send_talk(uint32_t conn_id, buffer &buf) override;
    void set_recv_buffer_size(uint32_t bytes) override;
    int recv_buffer_size() override { return receive_buffer_size(); }

    // One received datagram with its sender (the receive hooks end here).
    int32_t unpacker_udp_msg(const uint8_t *data, size_t size, const udp::endpoint &sender, bool &arrived);

    // Read on the session's loop (tests, log lines).
    bool is_p2p_success() const { return m_success; }
    const std::map<uint64_t, candidate_info> &candidates() const { return m_candidates; }
    const std::map<uint64_t, candidate_info> &batch_candidates() const { return m_batch_candidates; }
    const Json::Value &selection() const { return summary; }
    int32_t chosen_kind() const { return m_chosen_kind; }
    // Datagrams dropped as nobody's message (too short, a length no message
    // has, an ok or candidate message where none is taken, a stranger's
    // heartbeat on a paired path).
    uint64_t dropped() const { return m_dropped; }
    uint32_t socket_id() { return uint32_t(native_socket()); }
    const std::shared_ptr<yd_ptcp::ptcp_io> &ptcp_io() const { return m_ptcp; }

    // Channels (the stream's binding given directly; the manager's call
    // builds it from the task).
    int32_t start_channel(const std::string &msg, const stream_binding &binding,
                          const std::optional<std::string> &switch_uuid);
    int32_t close_channel(const std::string &msg, uint32_t conn_id);
    int32_t ptcp_send(stun_channel &ch, buffer &&buf);
    const std::map<uint32_t, stun_channel> &channels() const { return m_channels; }
    const std::map<uint32_t, uint32_t> &conversations() const { return m_conversations; }
    const last_frame_map &resume_map() const { return m_resume; }
    uint32_t frame_counter() const { return m_frame_counter; }
    bool business_timers() const { return m_business; }

protected:
    int packer(buffer &buf) override;
    int packer_heart_beat(buffer &buf, uint32_t recv_idle_ms, uint32_t elapsed_ms) override;
    int handle_net_status(int status) override;
    int unpacker_from(buffer &buf, bool &arrived, const udp::endpoint &sender) override;
    int unpacker_batch(buffer &buf, bool &arrived) override;

private:
    enum class punch_timer { syn, verify };

    uint32_t elapsed_ms() const;
    void send_to(const std::vector<uint8_t> &bytes, const udp::endpoint &to);
    void report(const std::string &address, int32_t kind);
    int32_t add_candidate(const std::string &ip, uint16_t port, int32_t kind);
    // A datagram's sender as a candidate of `kind` (IPv4 senders only).
    void add_sender(const udp::endpoint &sender, int32_t kind);
    int32_t send_verify_code();
    int32_t send_syn();
    uint32_t next_retransmit();
    void start_punch_timer(punch_timer which, uint32_t ms);
    void handle_punch_timer(punch_timer which, const boost::system::error_code &ec);
    int32_t handle_ok(const udp::endpoint &sender, bool &newly);
    int32_t handle_candidate(const stun_msg::view &v, const udp::endpoint &sender, bool &newly, bool &from_server);
    int32_t handle_stun_candidate(const std::string &ip, uint16_t port);
    int32_t check_stop_batch();
    int32_t handle_synack(const stun_msg::view &v, const udp::endpoint &sender);
    int32_t select_this_stun(const udp::endpoint &sender, const char *tag, bool known_candidate);
    int server_index(const udp::endpoint &sender);
    // Counts and logs (debug) a datagram that is nobody's message; 0.
    int32_t drop(const char *why, size_t size, const udp::endpoint &sender);
    void ptcp_send_cb_type_fun(hl::shared_buffer &segment, std::function<void(bool)> done);
    void ptcp_notify_cb_type_fun(uint32_t conv, yd_ptcp::ptcp_state state, bool bound);
    void report_close(std::optional<last_frame_map> resume = std::nullopt);

    // Channel steps.
    void on_opened(stun_channel &ch);
    int32_t ptcp_send_app_data(stun_channel &ch, bool restart);
    int32_t ptcp_get_app_data(stun_channel &ch);
    int32_t notify_ptcp_data(stun_channel &ch);
    int32_t dispatch_msg(const uint8_t *msg, size_t size, stun_channel &ch);
    int32_t notify_ptcp_status(uint32_t conn_id, uint32_t conv, void *handle, int32_t kind, const std::string &msg);
    void fail_from_self(stun_channel &ch);
    std::optional<last_frame_map> stop_channels();
    stun_channel *channel_of_conv(uint32_t conv);

    bool m_is_fd0;
    std::weak_ptr<session_stun_mng_impl> m_mng;
    uint64_t m_start_ms;
    std::shared_ptr<p2p_stun_config> m_config;
    std::map<uint64_t, candidate_info> m_candidates;
    std::map<uint64_t, candidate_info> m_batch_candidates;
    bool m_success = false;
    bool m_close_reported = false;
    std::shared_ptr<yd_ptcp::ptcp_io> m_ptcp;
    timer m_syn_timer, m_verify_timer;
    bool m_syn_armed = false, m_verify_armed = false;
    uint32_t m_retransmit_index = 0;
    uint64_t m_last_heartbeat_log = 0;
    int32_t m_chosen_kind = 0;
    uint64_t m_dropped = 0;
    struct report_flags {
        bool verify = false, ok = false, candidate = false;
    };
    std::map<std::string, report_flags> m_report_flags;

    std::map<uint32_t, uint32_t> m_conversations; // conv id -> conn id
    std::map<uint32_t, stun_channel> m_channels;  // conn id -> channel
    last_frame_map m_resume;
    uint32_t m_frame_counter = 0;
    bool m_business = false;

    // The peer's segments of the batch being read (into the UDP client's
    // receive buffer), handed over together.
    std::vector<yd_ptcp::packet_range> m_rx_segments;
    bool m_collect_segments = false;
};

} // namespace yd_cloud
