#pragma once
// The relay manager of one relay attempt towards one device: it asks the
// platform ("/iot/p2p/relay") for the device's relay servers and pairing
// values, opens one relay session per server (each after its own delay),
// keeps the first that pairs and stops the others, reports every outcome to
// the P2P registry and, when the platform wants it, one step report of the
// attempt ("/iot/p2p/relay/log"). Once a session has won it forwards the
// stream's business start, talk frames, requests for more frames, the end
// of a stream that moved to a punched path and the return to the
// foreground.
//
// Everything changes on the manager's io context (the sessions share it);
// the public operations log, take a strong reference and post there.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <json/json.h>

#include "client_base.h"
#include "clock.h"
#include "p2p_managers.h"
#include "p2p_types.h"
#include "session_p2p_util.h"
#include "session_turn.h"

namespace yd_cloud {

class client_mng_iot;
struct req_result;

// One reply of "/iot/p2p/relay", read: empty `failure` when the settings
// were taken into `config`. A pure reading of outside bytes.
std::string read_relay_reply(const std::string &head, const std::string &body, int32_t seq, int32_t expected_seq,
                             const std::string &log_prefix, p2p_turn_config &config);

class session_turn_mng_impl : public session_turn_mng, public turn_status_sink, public client_base {
public:
    static constexpr uint32_t k_iot_timeout_ms = 15000;

    session_turn_mng_impl(io_context &ctx, const std::string &did, std::weak_ptr<client_mng_iot> iot,
                          uint32_t unique_id);
    ~session_turn_mng_impl() override;

    // The maker of the task manager's default factory.
    static std::shared_ptr<session_turn_mng> make(const p2p_manager_args &args);

    // session_turn_mng
    void start(const std::string &msg) override;
    void stop(const std::string &msg) override;
    void start_business(const std::string &msg, const p2p_task &task) override;
    std::string get_uuid() override;
    void send_end(uint32_t ptcp, const std::string &uuid) override;
    void after_return_foreground() override;
    void request_more_packet(uint32_t conn_id) override;
    // Copies the caller's bytes before posting.
    void send_talk_data(const uint8_t *data, size_t length, uint32_t conn_id) override;

    // turn_status_sink, on the manager's io context.
    int32_t handle_turn_status(const turn_session_status &st) override;

    struct p2p_notify {
        std::string msg;
        int32_t status = 0;
        const stream_net *net = nullptr;
        uint32_t conn_id = 0;
        std::optional<resume_info> last_frame;
    };
    int32_t notify_status(const p2p_notify &n);
    int32_t notify_fail(const std::string &msg);

    // Read on the manager's io context (tests).
    const std::shared_ptr<p2p_turn_config> &config() const { return m_config; }
    const std::vector<std::shared_ptr<session_turn>> &turns() const { return m_turns; }
    const std::shared_ptr<session_turn> &winner() const { return m_turn; }
    const Json::Value &iot_log() const { return m_iot_log; }
    bool log_sent() const { return m_log_sent; }
    bool started() const { return m_started; }
    int32_t seq() const { return m_iot_seq; }
    // The pair timer's span once armed, 0 before.
    uint32_t pair_timeout_ms() const { return m_pair_timeout_ms; }

private:
    void start_in_loop(const std::string &msg);
    void stop_in_loop(const std::string &msg);
    void start_iot(const std::string &msg);
    void stop_iot(const std::string &msg);
    void stop_p2p(const std::string &msg);
    void iot_sess_callback(const req_result *r);
    void handle_reply(const std::string &head, const std::string &body, int32_t seq);
    void start_p2p(const std::string &msg);
    void on_iot_timer(const boost::system::error_code &ec);
    void on_pair_timer(const boost::system::error_code &ec);
    void add_event(const char *msg);

    // Step report.
    void collect(session_turn &s);
    void handle_log_success();
    void handle_log_fail(session_turn *s);
    void send_log(const char *result);

    std::string m_did_copy;
    std::weak_ptr<client_mng_iot> m_iot;
    uint32_t m_unique;
    int32_t m_iot_seq = 0;
    bool m_started = false;
    bool m_p2p_started = false;
    timer m_iot_timer, m_pair_timer;
    bool m_iot_timer_armed = false, m_pair_timer_armed = false;
    uint32_t m_pair_timeout_ms = 0;
    // Written on the loop before any session can win; `get_uuid` reads the
    // uuid from other threads under this lock.
    mutable std::mutex m_uuid_lock;
    std::shared_ptr<p2p_turn_config> m_config;
    std::vector<std::shared_ptr<session_turn>> m_turns;
    std::shared_ptr<session_turn> m_turn;
    uint64_t m_start_ms = 0;
    Json::Value m_iot_log{Json::arrayValue};
    std::map<session_turn *, session_turn::pair_log> m_turn_logs;
    bool m_log_sent = false;
    bool m_log_collected = false;
};

} // namespace yd_cloud
