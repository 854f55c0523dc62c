#pragma once
// The caller's channel to the cloud platform's IoT signalling: requests by
// URL path with JSON bodies, their replies, time-outs, resends and
// cancellation, the sign-in of the IoT session (init, login, two
// subscriptions), pushed messages and connection-status notices.

#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "client_base.h"
#include "clock.h"
#include "domain_search.h"
#include "iot_frame.h"

#include "yd_cloud_client.h"

namespace yd_cloud {

class session_iot;

// What library objects receive for their requests.
struct req_result {
    const char *head = nullptr;
    int32_t head_len = 0;
    const char *body = nullptr;
    int32_t body_len = 0;
    const char *reason = nullptr;
    std::weak_ptr<client_base> owner;
    int32_t seq = 0;
    uint64_t user1 = 0, user2 = 0;
    char reserved[240] = {};
};

struct req_param {
    std::string msg;
    std::string body;
    std::string did;
    int32_t timeout_s = 0;
    std::function<void(const req_result *)> callback;
    std::weak_ptr<client_base> owner;
    int32_t resend_s = 0;
    uint64_t user1 = 0, user2 = 0;
};

// Reason texts delivered with no head and no body.
namespace reason {
constexpr const char *login_first = "yd_cloud_call_login_first";
constexpr const char *already_login = "yd_cloud_already_had_login";
constexpr const char *unknown_request = "yd_cloud_unknown_request";
constexpr const char *timeout = "yd_cloud_timeout";
constexpr const char *login_timeout = "yd_cloud_login_timeout";
constexpr const char *login_canceled = "yd_cloud_login_canceled";
// A "/usr/auth_token" login whose body is not JSON: told, not dropped.
constexpr const char *bad_auth_token = "yd_cloud_auth_token_not_json";
// A login that cannot be signed in because a built-in request is missing.
constexpr const char *login_unavailable = "yd_cloud_login_unavailable";
} // namespace reason

enum class req_kind : int32_t { normal = 0, init = 1, login = 2, sub = 3 };
enum class cancel_reason : int { timeout = 1, app_call = 2, iot_callback = 3 };

struct req_info {
    std::string act = "req";
    std::string msg, body, gz_body, did;
    int32_t timeout_s = 0;
    int32_t resend_s = 0;
    yd_cloud_operate_callback callback = nullptr;
    void *user = nullptr;
    std::function<void(const req_result *)> internal_callback;
    std::shared_ptr<client_base> owner;
    uint64_t user1 = 0, user2 = 0;
    int32_t seq = 0;
    uint32_t sid = 0;
    bool found = false, auth = false, dev_normal = false, punch = false, did_business = false;
    req_kind kind = req_kind::normal;

    void classify();
    // The frame for one transmission ("sid" grows by one each time).
    int build_msg(buffer &out);
    void notify(const char *reason, int encoding, int32_t seq_override, const char *head, size_t head_len,
                const char *body, size_t body_len);
};

// Requests by the tick at which they fall due (a resend or a time-out),
// first pushed first among equals. A request leaves as soon as it is taken
// out or erased, so an answered one is not held until a time it no longer
// has (or, with no time-out, for good).
class req_queue {
public:
    struct entry {
        uint32_t key;
        std::shared_ptr<req_info> req;
    };
    // A request already queued keeps the earlier of its two times.
    void push(uint32_t key, const std::shared_ptr<req_info> &r);
    bool empty() const { return m_order.empty(); }
    entry top() const;
    void pop();
    void erase(int32_t seq);
    bool live(int32_t seq) const { return m_by_seq.count(seq) != 0; }
    void clear();
    size_t live_count() const { return m_by_seq.size(); }

private:
    using order_key = std::pair<uint32_t, uint64_t>; // due tick, push count
    std::map<order_key, std::shared_ptr<req_info>> m_order;
    std::unordered_map<int32_t, order_key> m_by_seq;
    uint64_t m_pushes = 0;
};

class client_mng_iot : public client_base, public addr_listener {
public:
    // Builds and starts a manager on a context of the net pool; null when
    // the library's pools are not running.
    static std::shared_ptr<client_mng_iot> create(const yd_cloud_operate_queue_param *param);
    client_mng_iot(io_context &ctx, const yd_cloud_operate_queue_param *param);
    ~client_mng_iot() override;

    void start();
    void stop();
    int call_impl(const yd_cloud_operate_call_param *param, const req_param *internal);
    int cancel(int32_t seq);

    void before_enter_background();
    void after_return_foreground();
    void network_status_changed();
    void addr_changed() override;
    void notify_area_code(const std::string &area, const std::string &country, bool force);

    // Hooks of the sessions.
    int handle_net_status(const std::shared_ptr<session_iot> &session, int status);
    int dispatch_msg(const std::shared_ptr<session_iot> &session, const iot_frame_view &frame, bool &message_arrived);

    // State for tests and diagnostics, read on the manager's context.
    struct snapshot {
        int iot_status = 0, once_status = 0;
        bool has_iot = false, has_once = false, has_login = false;
        size_t requests = 0, iot_pending = 0, once_pending = 0, punch_pending = 0;
        uint32_t tick = 0;
        int64_t heartbeat_timeout_s = 0;
        std::string uid;
        std::string login_url, login_body;
        uint32_t iot_heart_beat_ms = 0, iot_recv_timeout_ms = 0;
    };
    snapshot take_snapshot();
    const std::string &host() const { return m_host; }
    const std::string &country() const { return m_country; }

private:
    std::shared_ptr<req_info> make_request(const yd_cloud_operate_call_param *p, const req_param *ip);
    void classify_body(const std::shared_ptr<req_info> &r);
    void queue_request(const std::shared_ptr<req_info> &r);
    void start_iot(bool iot, const std::string &reason);
    void stop_iot(bool iot, const std::string &reason, bool drop, uint32_t delay_s);
    void arm_timer();
    void handle_timer(const boost::system::error_code &ec);
    void handle_resend(const std::shared_ptr<session_iot> &s, req_queue &q, const char *label);
    void cancel_in_loop(int32_t seq, cancel_reason why, bool drop_punch);
    bool send_req(const std::shared_ptr<session_iot> &s, const std::shared_ptr<req_info> &r, req_queue *q);
    void send_all(const std::shared_ptr<session_iot> &s, const std::vector<std::shared_ptr<req_info>> &rs,
                  req_queue *q);
    void send_status(int status);
    void queue_notice(const std::string &json);
    uint32_t draw_sid();
    static void remove_from(std::list<std::shared_ptr<req_info>> &l, int32_t seq);

    // Configuration.
    bool m_config_ok = false;
    std::string m_host, m_country, m_app_name, m_init_body, m_server_name;
    int m_port = 0;
    yd_cloud_queue_callback m_queue_callback = nullptr;
    void *m_queue_user = nullptr;

    // Guards only the sid generator (drawn on callers' threads).
    std::mutex m_sid_mutex;
    std::mt19937 m_gen;
    std::uniform_int_distribution<uint32_t> m_sid_dist{1, 2147483647};

    uint32_t m_tick = 0;
    timer m_timer;
    std::map<int32_t, std::shared_ptr<req_info>> m_requests, m_punch_requests;
    req_queue m_deadline_queue;
    req_queue m_iot_init_queue, m_login_queue, m_sub_queue, m_iot_msg_queue;
    req_queue m_once_init_queue, m_once_msg_queue;
    std::list<std::shared_ptr<req_info>> m_iot_queue_requests, m_once_queue_requests;
    std::shared_ptr<req_info> m_login_req, m_init_iot_req, m_init_once_req, m_usr_sub_req, m_dev_sub_req;
    std::string m_last_sub_url;
    std::shared_ptr<session_iot> m_iot, m_once;
    int m_iot_status = 0, m_once_status = 0;
    uint32_t m_iot_reopen_tick = 0xFFFFFFFF, m_once_reopen_tick = 0xFFFFFFFF;
    bool m_in_background = false;
    uint64_t m_background_since = 0;
    int64_t m_heartbeat_timeout_s = 45;
    // Written on the context's thread, read there and by the call log on
    // callers' threads: changes and that one read hold the lock.
    std::string m_uid;
    mutable std::mutex m_uid_mutex;
    void set_uid(std::string uid);
    std::string uid_copy() const;
};

} // namespace yd_cloud
