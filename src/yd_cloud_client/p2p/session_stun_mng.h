#pragma once
// The STUN manager of one punching attempt towards one device: it waits for
// a library-wide punch token, asks the platform ("/iot/p2p/punch") for punch
// servers and the device's candidates, drives the first punching session
// and, when a session asks for it, batch punching, keeps the first session
// that pairs as the winner and stops the others, reports every outcome to the
// P2P registry and, when the platform wants it, the attempt's result
// ("/iot/p2p/punch/log"). Once a winner exists it opens the device's channels
// on it and forwards the streams' sends and flow requests.
//
// Everything changes on the manager's io context; the public operations only
// post there (holding a strong reference), except the stream counts, which
// the task manager reads from its own thread under `m_stream_lock`.
// Lock order: the registry's lock before the port pool's (the token callback
// runs inside the registry's dispatch); the status report takes them one
// after the other, never both.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <json/json.h>

#include "buffer.h"
#include "client_base.h"
#include "clock.h"
#include "p2p_managers.h"
#include "p2p_types.h"
#include "session_p2p_util.h"

namespace yd_cloud {

class client_mng_iot;
struct req_result;

// Kinds of remote address of the P2P layer.
enum p2p_addr_kind : int32_t {
    addr_turn_server = 1,
    addr_stun_server = 2,
    addr_turn_candidate = 3,
    addr_local_candidate = 4,
    addr_stun_candidate = 5,
    addr_fd0_null = 6,
    addr_fd0_synack = 7,
    addr_fdx_null = 8,
    addr_fdx_synack = 9,
    addr_batch_port = 10,
    addr_batch_fd = 11,
};
const char *p2p_addr_kind_name(int32_t kind);

using last_frame_map = std::map<uint32_t, std::pair<bool, resume_info>>;

// What the manager drives of one punching session (one UDP socket). The
// punching layer implements it; tests give fakes.
class stun_session {
public:
    struct addr_record {
        Json::Value json;
        int32_t kind = 0;
    };
    // Keyed by the "{ip}:{port}" text of the remote address.
    using addr_records = std::map<std::string, addr_record>;

    virtual ~stun_session() = default;

    // Binds the socket to `port` (0: the system chooses); the bound port,
    // or 0 when it failed.
    virtual uint16_t bind(uint16_t port) = 0;
    // Closes the socket now; the port it was bound to, 0 when none or on a
    // second call.
    virtual uint16_t force_close_socket() = 0;
    virtual uint16_t bound_port() const = 0;
    virtual bool socket_open() const = 0;

    virtual void set_stun_config(const std::shared_ptr<p2p_stun_config> &config) = 0;
    // The platform's reply body with the device's "candidate" list.
    virtual int32_t set_local_candidate(const Json::Value &body) = 0;
    virtual void start(const std::string &msg, bool is_dispatch) = 0;
    virtual void stop(const std::string &msg, int32_t ret) = 0;
    // Sends one probe to a batch address and records it with `kind`.
    virtual int32_t send_probe(const p2p_batch_addr &addr, int32_t kind, uint32_t index) = 0;

    virtual int32_t start_channel(const std::string &msg, const p2p_task &task, const std::string &turn_uuid) = 0;
    virtual void stop_channel(const std::string &msg, uint32_t conn_id) = 0;
    virtual void stop_cache_msg(uint32_t conn_id) = 0;
    virtual void request_more_packet(uint32_t conn_id) = 0;
    virtual void after_return_foreground() = 0;
    // The channel exists and is open.
    virtual bool channel_open(uint32_t conn_id) const = 0;
    // Frames one outgoing talk frame for the channel and sends it on its
    // conversation; non-zero when it could not be framed.
    virtual int32_t send_talk(uint32_t conn_id, buffer &buf) = 0;

    virtual void set_recv_buffer_size(uint32_t bytes) = 0;
    virtual int recv_buffer_size() = 0;

    // Set once the manager accepted this session's success.
    bool ready = false;
    addr_records records;
    Json::Value summary;
};

// One reply of the punch service, read: what it carries, or why it is
// refused (`failure` not empty). A pure reading of outside bytes.
struct punch_reply {
    enum kind_t { refused, settings, candidates, after_try, unknown } kind = refused;
    std::string failure;
    Json::Value body;
    uint32_t after_try_value = 0;
};
punch_reply read_punch_reply(const std::string &head, const std::string &body, int32_t seq, int32_t expected_seq);

class session_stun_mng_impl;

// Makes one punching session of a manager (the manager's io context, did,
// the manager itself, its start time, the first-session flag, easy punching).
using stun_session_maker = std::function<std::shared_ptr<stun_session>(
    io_context &, const std::string &did, const std::weak_ptr<session_stun_mng_impl> &mng, uint64_t start_ms,
    bool is_first, bool is_easy)>;

class session_stun_mng_impl : public session_stun_mng, public client_base {
public:
    static constexpr uint32_t k_iot_timeout_ms = 15000;

    session_stun_mng_impl(io_context &ctx, const std::string &did, std::weak_ptr<client_mng_iot> iot,
                          uint32_t unique_id, bool is_easy_stun, bool support_easy_stun);
    ~session_stun_mng_impl() override;

    // The maker of the task manager's default factory.
    static std::shared_ptr<session_stun_mng> make(const p2p_manager_args &args);
    // How sessions are made (process-wide default, and per manager before
    // `start`); the UDP punching session unless a test says otherwise.
    static void set_default_session_maker(stun_session_maker maker);
    void set_session_maker(stun_session_maker maker) { m_maker = std::move(maker); }

    // session_stun_mng
    void start(const std::string &msg) override;
    void stop(const std::string &msg, uint32_t conn_id) override;
    void start_business(const std::string &msg, const p2p_task &task, const std::string &turn_uuid) override;
    void add_stream_count(uint32_t id, const std::string &msg) override;
    void del_stream_count(uint32_t id, const std::string &msg) override;
    bool can_add_stream() override;
    void stop_cache_msg(uint32_t conn_id) override;
    void after_return_foreground() override;

    void request_more_packet(uint32_t conn_id) override;
    // Copies the caller's bytes before posting.
    void send_talk_data(const uint8_t *data, size_t length, uint32_t conn_id) override;

    // Called by the sessions on the manager's io context.
    int32_t notify_stun_status(int32_t status, stun_session *session, int32_t kind,
                               const std::optional<last_frame_map> &last_frames);
    // A channel event of one stream on the punched path (kinds 1 success,
    // 2 fail, 3 all end, 4 business error, 5 change ack).
    int32_t notify_channel_status(const std::string &msg, int32_t kind, void *stream_handle, uint32_t conn_id,
                                  uint32_t conv, const std::optional<resume_info> &resume);
    int32_t notify_start_batch_port();
    int32_t notify_start_batch_fd();
    int32_t notify_stop_batch();

    // Read on the manager's io context (tests and the sessions).
    const std::shared_ptr<p2p_stun_config> &config() const { return m_config; }
    uint64_t start_ms() const { return m_start_ms; }
    stun_session *winner() const { return m_winner.get(); }
    stun_session *first() const { return m_first.get(); }
    size_t batch_session_count() const { return m_batch_sessions.size(); }
    const std::set<uint16_t> &ports() const { return m_ports; }
    const Json::Value &iot_events() const { return m_iot_events; }
    bool log_sent() const { return m_log_sent; }
    bool started() const { return m_started; }
    int32_t seq() const { return m_seq; }
    bool is_easy_stun() const { return m_is_easy_stun; }

private:
    struct batch_entry {
        std::shared_ptr<stun_session> session;
        int32_t index = 0;
    };
    using batch_map = std::map<stun_session *, batch_entry>;

    void start_in_loop(const std::string &msg);
    void stop_in_loop(const std::string &msg, uint32_t conn_id);
    void stop_iot(const std::string &msg);
    void stop_p2p(const std::string &msg);
    void start_business_in_loop(const std::string &msg, const p2p_task &task, const std::string &turn_uuid);
    int32_t iot_token_callback();
    void return_token_once();
    uint16_t bind_first();
    std::shared_ptr<stun_session> make_session(bool is_first);
    void collect_port(stun_session &s);
    void stop_batch_sessions(const std::string &why, int32_t code);
    void resize_recv_buffer(uint32_t id, size_t count);

    // Platform exchange.
    void start_iot();
    void iot_sess_callback(const req_result *r);
    void handle_reply(const std::string &head, const std::string &body, int32_t seq);
    void start_p2p(const std::string &msg);
    void on_iot_timer(const boost::system::error_code &ec);
    void on_pair_timer(const boost::system::error_code &ec);
    void add_event(const char *msg);

    // Result reports.
    void gather(stun_session &from, stun_session *as);
    void handle_log_success();
    void handle_log_fail(stun_session *session);
    void send_log(const char *result);

    // Batch punching.
    void start_batch_timer();
    void on_batch_timer(const boost::system::error_code &ec);

    int32_t notify_status(int32_t status, const std::string &msg, uint32_t after_try = 0,
                          const std::optional<last_frame_map> &last_frames = std::nullopt);

    std::string m_did_copy;
    std::weak_ptr<client_mng_iot> m_iot;
    uint32_t m_unique;
    int32_t m_seq = 0;
    bool m_started = false;
    bool m_p2p_started = false;
    bool m_token_returned = false;
    bool m_token_requested = false;
    uint16_t m_first_port = 0;
    timer m_iot_timer, m_pair_timer, m_batch_timer;
    bool m_iot_timer_armed = false, m_pair_timer_armed = false, m_batch_timer_armed = false;
    // The batch pace in microseconds on a clock of whole milliseconds: the
    // length of the tick now armed, and the time a tick left unspent.
    uint64_t m_batch_tick_ms = 0, m_batch_owed_us = 0;
    bool m_batch_timer_started = false;
    std::shared_ptr<p2p_stun_config> m_config;
    std::shared_ptr<stun_session> m_winner;
    batch_map m_batch_sessions;
    std::shared_ptr<stun_session> m_first;
    std::vector<uint16_t> m_batch_ports;
    size_t m_batch_port_index = 0;
    bool m_fd_cursor_started = false;
    batch_map::iterator m_fd_cursor;
    bool m_batch_port_started = false, m_batch_fd_started = false, m_batch_fd_done = false;
    std::set<uint16_t> m_ports;
    uint64_t m_start_ms = 0;
    Json::Value m_iot_events{Json::arrayValue};
    std::map<stun_session *, stun_session::addr_records> m_collected_records;
    Json::Value m_summaries;
    bool m_log_sent = false;
    bool m_records_collected = false;
    std::mutex m_stream_lock; // guards m_stream_ids only
    std::set<uint32_t> m_stream_ids;
    // The settings' stream limit, for `can_add_stream` on the task
    // manager's thread (the settings themselves change on the loop).
    std::atomic<uint32_t> m_max_streams{0xFFFFFFFFu};
    bool m_is_easy_stun;
    bool m_support_easy_stun;
    stun_session_maker m_maker;
};

} // namespace yd_cloud
