#include "client_mng_iot.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "json_util.h"

#include "global_config.h"
#include "gzip_body.h"
#include "iot_observer.h"
#include "log.h"
#include "session_iot.h"
#include "ydjson.h"

namespace yd_cloud {

namespace {

std::atomic<int32_t> g_seq{1};
constexpr uint32_t k_never = 0xFFFFFFFF;




const char *cancel_name(cancel_reason r)
{
    switch (r) {
    case cancel_reason::timeout: return "timeout";
    case cancel_reason::app_call: return "app_call";
    case cancel_reason::iot_callback: return "iot_callback";
    }
    return "unknown";
}

bool tick_reached(uint32_t tick, uint32_t at)
{
    return at != k_never && tick >= at;
}

} // namespace

// ---------------------------------------------------------------- req_info

void req_info::classify()
{
    bool a = false;
    found = global_config::instance().find_request(msg, &a);
    auth = found && a;
    if (msg == "/usr/auth_pwd" || msg == "/usr/auth_code" || msg == "/usr/auth_token") {
        kind = req_kind::login;
        found = auth = true;
    } else if (msg == "/usr/sub_usr_info" || msg == "/usr/sub_dev_state") {
        kind = req_kind::sub;
        act = "sub";
        found = auth = true;
    } else if (msg == "/iot/get_base_info") {
        kind = req_kind::init;
        found = true;
        auth = false;
    }
    punch = msg == "/iot/p2p/punch";
    dev_normal = msg == "/dev/normal";
    did_business = auth && !did.empty() && msg != "/iot/p2p/relay" && msg != "/iot/p2p/punch" &&
                   msg != "/iot/p2p/relay/log" && msg != "/iot/p2p/punch/log";
    if (resend_s == 0)
        resend_s = 10;
}

int req_info::build_msg(buffer &out)
{
    gz_body.clear();
    if (dev_normal && !did.empty()) {
        if (auto obs = get_iot_observer()) {
            const auto enc = obs->device_encodings(did);
            if (!enc.empty() && enc.front() == 1)
                gz_body = gzip_body(body.data(), body.size());
        }
    }
    const std::string head = iot_request_head(act, msg, sid, seq, did, !gz_body.empty());
    ++sid;
    out.tag = "seq_" + std::to_string(seq);
    return append_iot_frame(out, head, gz_body.empty() ? body : gz_body);
}

void req_info::notify(const char *why, int encoding, int32_t seq_override, const char *head, size_t head_len,
                      const char *bdy, size_t body_len)
{
    std::string inflated;
    if (encoding == 1 && bdy && body_len) {
        inflated = gunzip_body(bdy, body_len);
        if (!inflated.empty()) {
            bdy = inflated.data();
            body_len = inflated.size();
        }
    }
    if (callback) {
        yd_cloud_operate_result r{};
        r.head = head;
        r.head_len = int32_t(head_len);
        r.body = bdy;
        r.body_len = int32_t(body_len);
        r.reason = why;
        r.user = user;
        r.seq = seq_override ? seq_override : seq;
        callback(&r);
    } else if (internal_callback) {
        req_result r;
        r.head = head;
        r.head_len = int32_t(head_len);
        r.body = bdy;
        r.body_len = int32_t(body_len);
        r.reason = why;
        r.owner = owner;
        r.seq = seq;
        r.user1 = user1;
        r.user2 = user2;
        internal_callback(&r);
    }
}

// ---------------------------------------------------------------- req_queue

void req_queue::push(uint32_t key, const std::shared_ptr<req_info> &r)
{
    const auto it = m_by_seq.find(r->seq);
    if (it != m_by_seq.end()) {
        if (it->second.first <= key)
            return;
        m_order.erase(it->second);
        m_by_seq.erase(it);
    }
    const order_key k{key, m_pushes++};
    m_order.emplace(k, r);
    m_by_seq.emplace(r->seq, k);
}

req_queue::entry req_queue::top() const
{
    const auto &first = *m_order.begin();
    return {first.first.first, first.second};
}

void req_queue::pop()
{
    const auto first = m_order.begin();
    m_by_seq.erase(first->second->seq);
    m_order.erase(first);
}

void req_queue::erase(int32_t seq)
{
    const auto it = m_by_seq.find(seq);
    if (it == m_by_seq.end())
        return;
    m_order.erase(it->second);
    m_by_seq.erase(it);
}

void req_queue::clear()
{
    m_order.clear();
    m_by_seq.clear();
}

// ---------------------------------------------------------------- manager

std::shared_ptr<client_mng_iot> client_mng_iot::create(const yd_cloud_operate_queue_param *param)
{
    if (!net_pool().running())
        return nullptr;
    auto m = std::make_shared<client_mng_iot>(net_pool().next(), param);
    m->start();
    return m;
}

client_mng_iot::client_mng_iot(io_context &ctx, const yd_cloud_operate_queue_param *param)
    : client_base(ctx, "client_mng_iot"), m_timer(ctx)
{
    std::random_device rd;
    m_gen.seed(rd());
    if (!param || !param->json)
        return;
    m_queue_callback = param->callback;
    m_queue_user = param->user;
    Json::Value cfg;
    if (!parse_json(param->json, std::strlen(param->json), &cfg) || !cfg.isObject())
        return;
    const std::string server = json_text(cfg["server"]);
    if (server.size() < 3)
        return; // not a usable configuration: treated as unreadable
    m_host = server.substr(3);
    m_country = server.substr(0, 2);
    m_port = 443;
    m_app_name = json_text(cfg["app name"]);
    m_server_name = "C." + m_host;
    Json::Value init;
    init["code"] = m_country + m_app_name;
    m_init_body = write_json(init);
    m_config_ok = true;
}

client_mng_iot::~client_mng_iot()
{
    m_timer.cancel();
}

uint32_t client_mng_iot::draw_sid()
{
    std::lock_guard<std::mutex> lock(m_sid_mutex);
    return m_sid_dist(m_gen);
}

std::shared_ptr<req_info> client_mng_iot::make_request(const yd_cloud_operate_call_param *p, const req_param *ip)
{
    auto r = std::make_shared<req_info>();
    if (p) {
        if (!p->msg)
            return nullptr;
        r->msg = p->msg;
        r->body = p->body ? p->body : "";
        r->did = p->did ? p->did : "";
        r->timeout_s = p->timeout_s;
        r->callback = p->callback;
        r->user = p->user;
        r->resend_s = p->resend_s;
    } else if (ip) {
        r->msg = ip->msg;
        r->body = ip->body;
        r->did = ip->did;
        r->timeout_s = ip->timeout_s;
        r->internal_callback = ip->callback;
        r->owner = ip->owner.lock();
        const std::weak_ptr<client_base> none;
        const bool owner_given = none.owner_before(ip->owner) || ip->owner.owner_before(none);
        if (!r->owner && owner_given)
            return nullptr; // the requesting object is already gone
        r->resend_s = ip->resend_s;
        r->user1 = ip->user1;
        r->user2 = ip->user2;
    } else {
        return nullptr;
    }
    if (r->timeout_s < 0)
        r->timeout_s = 0;
    if (r->resend_s < 0)
        r->resend_s = 0;
    r->seq = g_seq.fetch_add(1);
    r->sid = draw_sid();
    r->classify();
    return r;
}

void client_mng_iot::set_uid(std::string uid)
{
    std::lock_guard<std::mutex> lock(m_uid_mutex);
    m_uid.swap(uid);
}

std::string client_mng_iot::uid_copy() const
{
    std::lock_guard<std::mutex> lock(m_uid_mutex);
    return m_uid;
}

void client_mng_iot::start()
{
    YDC_INFO(net, "[{}] <start>, msg:{}, ext:{}", m_log_prefix, "app call <create>", m_server_name);
    auto me = self<client_mng_iot>();
    m_ctx.sync_post(
        [me] {
            auto make = [&](const char *url, const std::string &body) {
                req_param p;
                p.msg = url;
                p.body = body;
                auto r = me->make_request(nullptr, &p);
                if (!r)
                    YDC_ERROR(net, "[{}] <call>, alloc_request_info_err, line:{}", me->m_log_prefix, __LINE__);
                return r;
            };
            me->m_init_iot_req = make("/iot/get_base_info", me->m_init_body);
            me->m_init_once_req = make("/iot/get_base_info", me->m_init_body);
            me->m_usr_sub_req = make("/usr/sub_usr_info", "");
            me->m_dev_sub_req = make("/usr/sub_dev_state", "");
            me->m_running.store(1);
            me->arm_timer();
            if (me->m_config_ok) {
                auto &ds = domain_search::instance();
                const auto area = ds.get_area_code(me->m_host, me->m_app_name, me->m_country).first;
                ds.add(me->m_host, me->m_app_name, area, me->m_country, me);
            }
        },
        "yd_cloud::client_mng_iot::start", __LINE__);
}

void client_mng_iot::stop()
{
    YDC_INFO(net, "[{}] <stop>, msg:{}", m_log_prefix, "app call <destroy>");
    m_running.store(0);
    auto me = self<client_mng_iot>();
    m_ctx.sync_post(
        [me] {
            me->m_iot_status = status_close;
            me->m_once_status = status_close;
            me->m_timer.cancel();
            me->m_iot_queue_requests.clear();
            me->m_once_queue_requests.clear();
            for (auto *q : {&me->m_iot_init_queue, &me->m_login_queue, &me->m_sub_queue, &me->m_iot_msg_queue,
                            &me->m_once_init_queue, &me->m_once_msg_queue})
                q->clear();
            me->m_init_once_req.reset();
            me->m_init_iot_req.reset();
            me->m_login_req.reset();
            me->m_usr_sub_req.reset();
            me->m_dev_sub_req.reset();
            if (me->m_once) {
                me->m_once->stop("app call <destroy>");
                me->m_once->detach();
                me->m_once.reset();
                me->m_once_reopen_tick = k_never;
            }
            me->stop_iot(true, "app call <destroy>", true, 0);
            // What is left gets no callback; drop the records (and the
            // owners they keep alive).
            me->m_requests.clear();
            me->m_punch_requests.clear();
            me->m_deadline_queue.clear();
        },
        "yd_cloud::client_mng_iot::stop", __LINE__);
}

int client_mng_iot::call_impl(const yd_cloud_operate_call_param *param, const req_param *internal)
{
    if (!is_running())
        return 0;
    auto r = make_request(param, internal);
    if (!r) {
        YDC_ERROR(net, "[{}] <call>, alloc_request_info_err, line:{}", m_log_prefix, __LINE__);
        return -7;
    }
    if (!r->found || !m_config_ok) {
        YDC_ERROR(net, "[{}] <call>, not_find_from_map, line:{}", m_log_prefix, __LINE__);
        return -14;
    }
    YDC_INFO(net, "[{}] <call>, seq_{}, url:{}, did:{}, uid:{}, auth:{}", m_log_prefix, r->seq, r->msg, r->did,
             uid_copy(), r->auth);
    auto me = self<client_mng_iot>();
    m_ctx.sync_post(
        [me, r] {
            if (me->is_running())
                me->classify_body(r);
        },
        "yd_cloud::client_mng_iot::call_impl", __LINE__);
    return r->seq;
}

void client_mng_iot::classify_body(const std::shared_ptr<req_info> &r)
{
    switch (r->kind) {
    case req_kind::init:
    case req_kind::sub:
        r->notify(reason::unknown_request, 0, 0, nullptr, 0, nullptr, 0);
        YDC_INFO(net, "[{}] <call>, seq_{}, url:{}, did:{}, yd_cloud_unknown_request", m_log_prefix, r->seq, r->msg,
                 r->did);
        return;
    case req_kind::normal:
        if (!r->auth) {
            m_once_queue_requests.push_back(r);
        } else if (m_login_req) {
            m_iot_queue_requests.push_back(r);
        } else {
            r->notify(reason::login_first, 0, 0, nullptr, 0, nullptr, 0);
            YDC_INFO(net, "[{}] <call>, seq_{}, url:{}, did:{}, yd_cloud_call_login_first", m_log_prefix, r->seq,
                     r->msg, r->did);
            return;
        }
        break;
    case req_kind::login: {
        if (m_login_req) {
            r->notify(reason::already_login, 0, 0, nullptr, 0, nullptr, 0);
            YDC_INFO(net, "[{}] <call>, seq_{}, url:{}, did:{}, yd_cloud_already_had_login", m_log_prefix, r->seq,
                     r->msg, r->did);
            return;
        }
        if (r->msg == "/usr/auth_token") {
            Json::Value body;
            if (!parse_json(r->body.data(), r->body.size(), &body) || !body.isObject()) {
                YDC_ERROR(net, "[{}] <call>, seq_{}, url:{}, did:{}, not_found_uid_in_auth_token", m_log_prefix,
                          r->seq, r->msg, r->did);
                // The caller would otherwise wait for a reply that never comes.
                r->notify(reason::bad_auth_token, 0, 0, nullptr, 0, nullptr, 0);
                return;
            }
            set_uid(json_text(body["uid"]));
        }
        if (!(m_init_iot_req && m_usr_sub_req && m_dev_sub_req)) {
            m_login_req.reset();
            YDC_ERROR(net, "[{}] (init,usr,dev) is null", m_log_prefix);
            r->notify(reason::login_unavailable, 0, 0, nullptr, 0, nullptr, 0);
            return;
        }
        m_login_req = r;
        for (auto *s : {&m_usr_sub_req, &m_dev_sub_req}) {
            (*s)->callback = r->callback;
            (*s)->user = r->user;
            (*s)->internal_callback = r->internal_callback;
            (*s)->owner = r->owner;
        }
        m_last_sub_url = m_dev_sub_req->msg;
        break;
    }
    }
    queue_request(r);
}

void client_mng_iot::queue_request(const std::shared_ptr<req_info> &r)
{
    if (r->did_business)
        YDC_INFO(net, "[{}] <handle_iot_did> did:{}, had_business:{}", m_log_prefix, r->did, 1);
    m_requests[r->seq] = r;
    m_deadline_queue.push(r->timeout_s ? m_tick + uint32_t(r->timeout_s) : k_never, r);
    if (r->punch)
        m_punch_requests[r->seq] = r;
    if (!r->auth) {
        if (m_once) {
            const bool now = m_once_status == status_inited;
            YDC_INFO(net, "[{}] send_once, send_right_now:{}, seq_{}, url:{}, did:{}", m_log_prefix, now, r->seq,
                     r->msg, r->did);
            if (now)
                send_req(m_once, r, &m_once_msg_queue);
        } else {
            YDC_INFO(net, "[{}] send_once, alloc_session_iot, seq_{}, url:{}, did:{}", m_log_prefix, r->seq, r->msg,
                     r->did);
            start_iot(false, "call by first <call>");
        }
    } else {
        if (m_iot) {
            const bool now = m_iot_status == status_subscribed;
            YDC_INFO(net, "[{}] send_iot, send_right_now:{}, seq_{}, url:{}, did:{}", m_log_prefix, now, r->seq,
                     r->msg, r->did);
            if (now)
                send_req(m_iot, r, &m_iot_msg_queue);
        } else {
            YDC_INFO(net, "[{}] send_iot, alloc_session_iot, seq_{}, url:{}, did:{}", m_log_prefix, r->seq, r->msg,
                     r->did);
            start_iot(true, "call by first <call>");
        }
    }
}

bool client_mng_iot::send_req(const std::shared_ptr<session_iot> &s, const std::shared_ptr<req_info> &r,
                              req_queue *q)
{
    buffer b;
    if (r->build_msg(b) != 0)
        return false;
    s->send(std::move(b));
    if (q)
        q->push(m_tick + uint32_t(r->resend_s), r);
    return true;
}

void client_mng_iot::send_all(const std::shared_ptr<session_iot> &s, const std::vector<std::shared_ptr<req_info>> &rs,
                              req_queue *q)
{
    std::deque<buffer> batch;
    for (const auto &r : rs) {
        buffer b;
        if (r->build_msg(b) != 0)
            continue;
        batch.push_back(std::move(b));
        if (q)
            q->push(m_tick + uint32_t(r->resend_s), r);
    }
    s->send_batch(std::move(batch));
}

void client_mng_iot::start_iot(bool iot, const std::string &why)
{
    auto me = self<client_mng_iot>();
    if (iot) {
        if (!m_login_req) {
            YDC_INFO(net, "[{}] <start_iot>, login_req_is_null", m_log_prefix);
            return;
        }
        m_iot = std::make_shared<session_iot>(m_ctx, me, "session_iot");
        if (!m_init_iot_req || !m_usr_sub_req || !m_dev_sub_req) {
            YDC_ERROR(net, "[{}] <call>, alloc_session_iot_err, msg:{}", m_log_prefix, why);
            return;
        }
        for (auto &r : {m_init_iot_req, m_usr_sub_req, m_dev_sub_req}) {
            m_requests.emplace(r->seq, r);
            if (!m_deadline_queue.live(r->seq))
                m_deadline_queue.push(k_never, r);
        }
        m_iot->set_addr(m_host, m_port);
        m_iot->init_tls("", m_server_name);
        m_iot->record_local_ip = true;
        m_iot->start_private(why, m_country, m_app_name);
    } else {
        if (m_once_queue_requests.empty()) {
            YDC_INFO(net, "[{}] <start_iot>, queue_requsts_before_login_is_empty", m_log_prefix);
            return;
        }
        m_once = std::make_shared<session_iot>(m_ctx, me, "session_once");
        if (!m_init_once_req) {
            YDC_ERROR(net, "[{}] <call>, alloc_session_once_err, msg:{}", m_log_prefix, why);
            return;
        }
        m_requests.emplace(m_init_once_req->seq, m_init_once_req);
        if (!m_deadline_queue.live(m_init_once_req->seq))
            m_deadline_queue.push(k_never, m_init_once_req);
        m_once->set_addr(m_host, m_port);
        m_once->init_tls("", m_server_name);
        m_once->start_private(why, m_country, m_app_name);
    }
}

void client_mng_iot::stop_iot(bool iot, const std::string &why, bool drop, uint32_t delay_s)
{
    auto &session = iot ? m_iot : m_once;
    uint32_t &reopen = iot ? m_iot_reopen_tick : m_once_reopen_tick;
    if (iot) {
        for (auto *q : {&m_iot_init_queue, &m_login_queue, &m_sub_queue, &m_iot_msg_queue})
            q->clear();
        if (!m_login_req)
            drop = true;
    } else {
        m_once_init_queue.clear();
        m_once_msg_queue.clear();
        if (m_once_queue_requests.empty())
            drop = true;
    }
    if (session) {
        session->stop(why);
        session->detach();
        if (drop) {
            session.reset();
            reopen = k_never;
        } else {
            reopen = m_tick + delay_s;
        }
    }
    if (iot) {
        if (auto obs = get_iot_observer()) {
            auto me = self<client_mng_iot>();
            if (drop)
                obs->handle_iot_closed(me, why);
            else
                obs->handle_iot_offline(me, why);
        }
    }
    if (is_running() && delay_s == 0 && tick_reached(m_tick, reopen)) {
        reopen = k_never;
        session.reset();
        start_iot(iot, "call by after_seconds is 0");
    }
}

void client_mng_iot::arm_timer()
{
    m_timer.expires_after(std::chrono::milliseconds(1000));
    auto me = self<client_mng_iot>();
    m_timer.async_wait([me](const boost::system::error_code &ec) { me->handle_timer(ec); });
}

void client_mng_iot::handle_timer(const boost::system::error_code &ec)
{
    if (ec || !is_running())
        return;
    ++m_tick;
    if (tick_reached(m_tick, m_iot_reopen_tick)) {
        m_iot_reopen_tick = k_never;
        m_iot.reset();
        start_iot(true, "call by reconnect");
    }
    if (tick_reached(m_tick, m_once_reopen_tick)) {
        m_once_reopen_tick = k_never;
        m_once.reset();
        start_iot(false, "call by reconnect");
    }
    while (!m_deadline_queue.empty() && m_tick >= m_deadline_queue.top().key) {
        auto e = m_deadline_queue.top();
        m_deadline_queue.pop();
        if (e.req) {
            YDC_INFO(net, "[{}] <handle_timer>, timeout, seq_{}", m_log_prefix, e.req->seq);
            cancel_in_loop(e.req->seq, cancel_reason::timeout, true);
        }
    }
    if (m_once) {
        if (m_once_status == status_success)
            handle_resend(m_once, m_once_init_queue, "resend_init");
        else if (m_once_status == status_inited)
            handle_resend(m_once, m_once_msg_queue, "resend_msg");
    }
    if (m_iot) {
        switch (m_iot_status) {
        case status_success: handle_resend(m_iot, m_iot_init_queue, "resend_init"); break;
        case status_inited: handle_resend(m_iot, m_login_queue, "resend_login"); break;
        case status_logined: handle_resend(m_iot, m_sub_queue, "resend_sub"); break;
        case status_subscribed: handle_resend(m_iot, m_iot_msg_queue, "resend_msg"); break;
        default: break;
        }
    }
    if (is_running())
        arm_timer();
}

void client_mng_iot::handle_resend(const std::shared_ptr<session_iot> &s, req_queue &q, const char *label)
{
    std::vector<std::shared_ptr<req_info>> due;
    while (!q.empty() && q.top().key <= m_tick) {
        auto e = q.top();
        q.pop();
        if (e.req)
            due.push_back(e.req);
    }
    for (const auto &r : due) {
        YDC_INFO(net, "[{}] <handle_timer>, {}, url:{}, seq_{}", m_log_prefix, label, r->msg, r->seq);
        send_req(s, r, &q);
    }
}

void client_mng_iot::remove_from(std::list<std::shared_ptr<req_info>> &l, int32_t seq)
{
    // A seq is in a list at most once, and replies come mostly in the order
    // of the list: stop at the match instead of walking the whole list.
    const auto it = std::find_if(l.begin(), l.end(), [seq](const std::shared_ptr<req_info> &r) { return r->seq == seq; });
    if (it != l.end())
        l.erase(it);
}

int client_mng_iot::cancel(int32_t seq)
{
    auto me = self<client_mng_iot>();
    m_ctx.sync_post([me, seq] { me->cancel_in_loop(seq, cancel_reason::app_call, true); },
                    "yd_cloud::client_mng_iot::cancel", __LINE__);
    return 0;
}

void client_mng_iot::cancel_in_loop(int32_t seq, cancel_reason why, bool drop_punch)
{
    std::shared_ptr<req_info> r;
    auto it = m_requests.find(seq);
    if (it != m_requests.end() && it->second && it->second->kind != req_kind::init &&
        it->second->kind != req_kind::sub) {
        r = it->second;
        m_requests.erase(it);
        if (r->did_business)
            YDC_INFO(net, "[{}] <handle_iot_did> did:{}, had_business:{}", m_log_prefix, r->did, 0);
    }
    if (drop_punch)
        m_punch_requests.erase(seq);
    if (!r) {
        YDC_INFO(net, "[{}] <_cancel>, seq_{}, req_info_is_empty, reason:{}", m_log_prefix, seq, cancel_name(why));
        return;
    }
    m_deadline_queue.erase(seq);
    if (r->kind == req_kind::normal) {
        if (r->auth) {
            m_iot_msg_queue.erase(seq);
            remove_from(m_iot_queue_requests, seq);
        } else {
            m_once_msg_queue.erase(seq);
            remove_from(m_once_queue_requests, seq);
        }
    } else if (r->kind == req_kind::login) {
        m_login_req.reset();
        for (auto *s : {&m_usr_sub_req, &m_dev_sub_req}) {
            if (*s) {
                (*s)->callback = nullptr;
                (*s)->user = nullptr;
                (*s)->internal_callback = nullptr;
                (*s)->owner.reset();
            }
        }
        m_login_queue.clear();
        m_sub_queue.clear();
        m_iot_msg_queue.clear();
        auto pending = std::move(m_iot_queue_requests);
        m_iot_queue_requests.clear();
        for (auto &p : pending) {
            // One of these callbacks may have stopped the manager: what is
            // left then gets no callback, as after any stop.
            if (!is_running())
                break;
            m_requests.erase(p->seq);
            m_deadline_queue.erase(p->seq);
            p->notify(why == cancel_reason::timeout ? reason::login_timeout : reason::login_canceled, 0, 0, nullptr, 0,
                      nullptr, 0);
        }
    }
    // Stopped by a callback above (or by a stop under way): the stop tells
    // nobody and closes the sessions itself.
    if (!is_running())
        return;
    if (why == cancel_reason::timeout)
        r->notify(reason::timeout, 0, 0, nullptr, 0, nullptr, 0);
    if (m_once_queue_requests.empty())
        stop_iot(false, "cancel_all_once_msg", true, 1);
    if (!m_login_req)
        stop_iot(true, "cancel_login_msg", true, 1);
    YDC_INFO(net, "[{}] <_cancel>, seq_{}, url:{}, did:{}, reason:{}", m_log_prefix, seq, r->msg, r->did,
             cancel_name(why));
}

void client_mng_iot::queue_notice(const std::string &json)
{
    if (m_queue_callback)
        m_queue_callback(json.c_str(), m_queue_user);
}

void client_mng_iot::send_status(int status)
{
    Json::Value v;
    v["status"] = client_status_name(status);
    queue_notice(write_json(v));
}

int client_mng_iot::handle_net_status(const std::shared_ptr<session_iot> &s, int status)
{
    if (s && s == m_iot) {
        if (status != m_iot_status)
            send_status(status);
        m_iot_status = status;
        switch (status) {
        case status_success:
            if (!m_init_iot_req) {
                YDC_ERROR(net, "[{}] <handle_net_status>, but_init_req_is_null", m_log_prefix);
                return -1;
            }
            send_req(s, m_init_iot_req, &m_iot_init_queue);
            break;
        case status_inited:
            if (!m_login_req) {
                YDC_ERROR(net, "[{}] <handle_net_status>, but_login_req_is_null", m_log_prefix);
                return -1;
            }
            send_req(s, m_login_req, &m_login_queue);
            break;
        case status_logined:
            if (!m_usr_sub_req || !m_dev_sub_req) {
                YDC_ERROR(net, "[{}] <handle_net_status>, but_usr_or_dev_is_null", m_log_prefix);
                return -1;
            }
            send_all(s, {m_usr_sub_req, m_dev_sub_req}, &m_sub_queue);
            break;
        case status_subscribed:
            if (m_iot_queue_requests.empty())
                YDC_INFO(net, "[{}] <handle_net_status>, but_iot_queue_requests_is_empty", m_log_prefix);
            else
                send_all(s, {m_iot_queue_requests.begin(), m_iot_queue_requests.end()}, &m_iot_msg_queue);
            break;
        case status_close:
            stop_iot(true, "recv_client_status::closed", false, 1);
            break;
        default:
            break;
        }
        return 0;
    }
    if (s && s == m_once) {
        m_once_status = status;
        switch (status) {
        case status_success:
            if (!m_init_once_req) {
                YDC_ERROR(net, "[{}] <handle_net_status>, but_init_req_is_null", m_log_prefix);
                return -1;
            }
            send_req(s, m_init_once_req, &m_once_init_queue);
            break;
        case status_inited:
            if (m_once_queue_requests.empty()) {
                YDC_INFO(net, "[{}] <handle_net_status>, but_once_queue_requests_is_empty", m_log_prefix);
                return -1;
            }
            send_all(s, {m_once_queue_requests.begin(), m_once_queue_requests.end()}, &m_once_msg_queue);
            break;
        case status_close:
            m_once_init_queue.clear();
            m_once_msg_queue.clear();
            s->stop("recv_client_status::closed");
            s->detach();
            if (m_once_queue_requests.empty()) {
                m_once.reset();
                m_once_reopen_tick = k_never;
            } else {
                m_once_reopen_tick = m_tick + 1;
            }
            break;
        default:
            break;
        }
        return 0;
    }
    YDC_WARN(net, "[{}] <handle_net_status>, but_not_found_iot", m_log_prefix);
    return -1;
}

int client_mng_iot::dispatch_msg(const std::shared_ptr<session_iot> &s, const iot_frame_view &frame,
                                 bool &message_arrived)
{
    message_arrived = true;
    if (!s || (s != m_iot && s != m_once)) {
        YDC_WARN(net, "[{}] <dispatch_msg>, but_not_found_iot", m_log_prefix);
        return -1;
    }
    const char *head = reinterpret_cast<const char *>(frame.head);
    const char *body = reinterpret_cast<const char *>(frame.body);
    if (frame.head_len == 0 && frame.body_len == 0) {
        YDC_INFO(net, "[{}] <dispatch_msg>, recv_heart_beat", m_log_prefix);
        return 0;
    }
    std::string url, act, ret;
    int32_t seq = 0;
    int encoding = 0;
    if (frame.head_len != 0) {
        iot_head h;
        const int rc = read_iot_head(head, frame.head_len, &h);
        if (rc == -4)
            return -4;
        url = h.msg;
        act = h.act;
        ret = h.ret;
        seq = h.seq;
        if (h.has_encoding) {
            const std::string &enc = h.encoding;
            const int code = global_config::instance().encoding(enc);
            if (code > 0)
                encoding = code;
            else
                YDC_WARN(net, "[{}] <dispatch_msg>, not_support_Content-Encoding, url:{}, act:{}, ret:{}, seq_{}, encode:{}",
                         m_log_prefix, url, act, ret, seq, enc);
        }
        if (url.empty() || act.empty() || ret.empty() || seq == 0) {
            YDC_ERROR(net, "[{}] <dispatch_msg>, json_head_param_error, url:{}, act:{}, ret:{}, seq_{}", m_log_prefix,
                      url, act, ret, seq);
            return -6;
        }
        YDC_INFO(net, "[{}] <dispatch_msg>, recv_success, url:{}, act:{}, ret:{}, seq_{}", m_log_prefix, url, act, ret,
                 seq);
    }
    auto it = m_requests.find(seq);
    if (it == m_requests.end()) {
        auto pit = m_punch_requests.find(seq);
        if (pit != m_punch_requests.end()) {
            auto r = pit->second;
            m_punch_requests.erase(pit);
            r->notify(nullptr, encoding, r->seq, head, frame.head_len, body, frame.body_len);
            YDC_INFO(net, "[{}] <dispatch_msg>, callback_to_app_sub, url:{}, ret:{}, seq_{}", m_log_prefix, url, ret,
                     seq);
        } else {
            YDC_INFO(net, "[{}] <dispatch_msg>, recv_success_but_seq_not_found, url:{}, ret:{}, seq_{}", m_log_prefix,
                     url, ret, seq);
        }
        return 0;
    }
    auto r = it->second;
    if (!r) {
        YDC_INFO(net, "[{}] <dispatch_msg>, recv_success_but_req_info_is_null, url:{}, ret:{}, seq_{}", m_log_prefix,
                 url, ret, seq);
        return 0;
    }
    if (ret == "e_service_unreachable")
        return 0;
    if (r->kind != req_kind::init) {
        const int32_t over = (r->kind == req_kind::sub && m_login_req) ? m_login_req->seq : 0;
        r->notify(nullptr, encoding, over, head, frame.head_len, body, frame.body_len);
        if (r->kind == req_kind::sub && s == m_iot) {
            if (auto obs = get_iot_observer()) {
                iot_push push;
                push.head.assign(head ? head : "", frame.head_len);
                push.body.assign(body ? body : "", frame.body_len);
                push.user = r->user;
                push.seq = over ? over : r->seq;
                obs->handle_iot_status(self<client_mng_iot>(), push, m_uid);
            }
        }
        YDC_INFO(net, "[{}] <dispatch_msg>, callback_to_app, url:{}, ret:{}, seq_{}", m_log_prefix, url, ret, seq);
    }
    switch (r->kind) {
    case req_kind::normal:
        cancel_in_loop(seq, cancel_reason::iot_callback, ret != "ok");
        break;
    case req_kind::init: {
        // An init the server answers with a failure stays queued for its
        // resend, as an unanswered one does: dropping it would leave the
        // session connected, beating its heart, and never signed in.
        if (ret != "ok") {
            YDC_WARN(net, "[{}] <dispatch_msg>, init_failed_resend_later, ret:{}, seq_{}", m_log_prefix, ret, seq);
            break;
        }
        m_deadline_queue.erase(seq);
        (s == m_iot ? m_iot_init_queue : m_once_init_queue).erase(seq);
        {
            int64_t hb = 0, to = 0;
            if (!read_iot_init_reply(body, frame.body_len, &hb, &to))
                return -4;
            const auto clamp_ms = [](int64_t s) -> uint32_t {
                if (s <= 0)
                    return 0;
                return s > 4000000 ? 4000000000u : uint32_t(s * 1000);
            };
            s->set_time_out(0, clamp_ms(hb), clamp_ms(to));
            if (to > 0)
                m_heartbeat_timeout_s = to;
            s->reset_recv_idle();
            s->process_net_status(status_inited);
        }
        break;
    }
    case req_kind::login:
        if (s != m_iot)
            break;
        m_deadline_queue.erase(seq);
        m_login_queue.erase(seq);
        if (ret == "ok") {
            if (url != "/usr/auth_token") {
                Json::Value b;
                if (!parse_json(body, frame.body_len, &b) || !b.isObject())
                    return -4;
                if (!b.isMember("uid") || !b.isMember("terminal_uuid") || !b.isMember("auth_token")) {
                    YDC_ERROR(net, "[{}] <dispatch_msg>, auth response not found [uid,terminal_uuid,auth_token]",
                              m_log_prefix);
                    return -8;
                }
                set_uid(json_text(b["uid"]));
                Json::Value tok;
                tok["uid"] = m_uid;
                tok["terminal_uuid"] = json_text(b["terminal_uuid"]);
                tok["auth_token"] = json_text(b["auth_token"]);
                r->msg = "/usr/auth_token";
                r->body = write_json(tok);
                YDC_INFO(net, "[{}] <dispatch_msg>, update_req_info_with_auth_token, url:{}, ret:{}, seq_{}",
                         m_log_prefix, url, ret, seq);
            }
            s->process_net_status(status_logined);
        }
        break;
    case req_kind::sub:
        if (s != m_iot || m_iot_status == status_subscribed)
            break;
        // Refused, it is sent again at its resend time, as the init is: the
        // session would otherwise stay signed in but never subscribed, with
        // every request of the account's held back behind it.
        if (ret != "ok") {
            YDC_WARN(net, "[{}] <dispatch_msg>, sub_failed_resend_later, url:{}, ret:{}, seq_{}", m_log_prefix, url,
                     ret, seq);
            break;
        }
        m_deadline_queue.erase(seq);
        m_sub_queue.erase(seq);
        if (url == m_last_sub_url)
            s->process_net_status(status_subscribed);
        break;
    }
    return 0;
}

void client_mng_iot::before_enter_background()
{
    auto me = self<client_mng_iot>();
    m_ctx.post_fn([me] {
        if (!me->is_running())
            return;
        me->m_in_background = true;
        me->m_background_since = clock::instance()->steady_ms();
        YDC_INFO(net, "[{}] <before_enter_background>", me->m_log_prefix);
    });
}

void client_mng_iot::after_return_foreground()
{
    auto me = self<client_mng_iot>();
    m_ctx.post_fn([me] {
        if (!me->is_running())
            return;
        int64_t elapsed = 0;
        if (me->m_in_background) {
            me->m_in_background = false;
            elapsed = int64_t((clock::instance()->steady_ms() - me->m_background_since) / 1000) + 5;
        }
        if (me->m_iot && (me->m_iot_status == status_subscribed || me->m_iot_status == status_send_ready) &&
            elapsed <= me->m_heartbeat_timeout_s) {
            buffer hb;
            append_iot_heartbeat(hb);
            me->m_iot->send(std::move(hb));
            YDC_INFO(net, "[{}] <after_return_foreground>", me->m_log_prefix);
            return;
        }
        if (me->m_login_req)
            me->stop_iot(true, "after_return_foreground", false, 0);
    });
}

void client_mng_iot::network_status_changed()
{
    auto me = self<client_mng_iot>();
    m_ctx.post_fn([me] {
        if (me->is_running() && me->m_login_req)
            me->stop_iot(true, "network_status_changed", false, 0);
    });
}

void client_mng_iot::addr_changed()
{
    auto me = self<client_mng_iot>();
    m_ctx.post_fn([me] {
        if (me->is_running() && me->m_login_req && !status_connected(me->m_iot_status))
            me->stop_iot(true, "<domain_search>, addr_changed", false, 0);
    });
}

void client_mng_iot::notify_area_code(const std::string &area, const std::string &country, bool force)
{
    auto &cfg = global_config::instance();
    if (!force && cfg.country_announced(country))
        return;
    cfg.mark_country_announced(country);
    Json::Value v;
    v["area_code"] = area;
    v["country_code"] = country;
    queue_notice(write_json(v));
}

client_mng_iot::snapshot client_mng_iot::take_snapshot()
{
    snapshot out;
    auto me = self<client_mng_iot>();
    m_ctx.sync_post(
        [me, &out] {
            out.iot_status = me->m_iot_status;
            out.once_status = me->m_once_status;
            out.has_iot = bool(me->m_iot);
            out.has_once = bool(me->m_once);
            out.has_login = bool(me->m_login_req);
            out.requests = me->m_requests.size();
            out.iot_pending = me->m_iot_queue_requests.size();
            out.once_pending = me->m_once_queue_requests.size();
            out.punch_pending = me->m_punch_requests.size();
            out.tick = me->m_tick;
            out.heartbeat_timeout_s = me->m_heartbeat_timeout_s;
            out.uid = me->m_uid;
            if (me->m_login_req) {
                out.login_url = me->m_login_req->msg;
                out.login_body = me->m_login_req->body;
            }
            if (me->m_iot) {
                out.iot_heart_beat_ms = me->m_iot->heart_beat_interval();
                out.iot_recv_timeout_ms = me->m_iot->recv_time_out();
            }
        },
        "yd_cloud::client_mng_iot::take_snapshot", __LINE__);
    return out;
}

} // namespace yd_cloud
