// The STUN manager's exchange with the platform's punch service and the
// result report of the attempt.

#include <fmt/format.h>

#include "client_mng_iot.h"
#include "global_config.h"
#include "iot_exchange.h"
#include "json_util.h"
#include "log.h"
#include "session_stun_mng.h"

namespace yd_cloud {

namespace {

constexpr const char *k_punch_url = "/iot/p2p/punch";
constexpr const char *k_punch_log_url = "/iot/p2p/punch/log";

bool summary_present(const Json::Value &v)
{
    if (v.isNull())
        return false;
    if ((v.isArray() || v.isObject()) && v.empty())
        return false;
    return true;
}

} // namespace

void session_stun_mng_impl::add_event(const char *msg)
{
    m_iot_events.append(iot_step_event(msg, m_start_ms));
}

// ---- "/iot/p2p/punch" ---------------------------------------------------------------

void session_stun_mng_impl::start_iot()
{
    YDC_INFO(net, "[{}] <start_iot>, msg:{}", m_log_prefix, "start_in_loop");
    auto iot = m_iot.lock();
    if (!iot || !m_config) {
        YDC_ERROR(net, "[{}] <start_iot>, msg:{}, but_iot_or_util_is_null", m_log_prefix, "start_in_loop");
        notify_status(pm_fail, "<start_iot>, but_iot_is_null");
        return;
    }
    const std::string local_ip = global_config::instance().local_ip();
    const uint16_t port = bind_first();
    if (port == 0) {
        YDC_ERROR(net, "[{}] <start_iot>, udp_bind_first_failed", m_log_prefix);
        notify_status(pm_fail, "<start_iot>, udp_bind_first_failed");
        return;
    }
    Json::Value cand(Json::objectValue);
    cand["ip"] = local_ip;
    cand["port"] = Json::UInt(port);
    Json::Value body(Json::objectValue);
    body["candidate"] = Json::Value(Json::arrayValue);
    body["candidate"].append(cand);
    body["is_easy_punch"] = m_is_easy_stun;

    std::weak_ptr<session_stun_mng_impl> weak = self<session_stun_mng_impl>();
    req_param req;
    req.msg = k_punch_url;
    req.body = write_json(body);
    req.did = m_did_copy;
    // Held weakly: a late reply finds the manager gone and is dropped.
    req.callback = [weak](const req_result *r) {
        if (auto me = weak.lock())
            me->iot_sess_callback(r);
    };
    m_seq = iot->call_impl(nullptr, &req);
    if (m_seq < 1) {
        YDC_ERROR(net, "[{}] <start_iot>, msg:{}, buf_operate_id_is_0", m_log_prefix, "start_in_loop");
        m_seq = 0;
        notify_status(pm_fail, "<start_iot>, buf_operate_id_is_0");
        return;
    }
    m_iot_timer_armed = true;
    m_iot_timer.expires_after(std::chrono::milliseconds(k_iot_timeout_ms));
    auto me = self<session_stun_mng_impl>();
    m_iot_timer.async_wait([me](const boost::system::error_code &ec) {
        guarded_step(me->m_log_prefix, "iot_timer", [&] { me->on_iot_timer(ec); });
    });
}

void session_stun_mng_impl::iot_sess_callback(const req_result *r)
{
    // On the IoT manager's thread: copy what is needed and move over.
    if (!r || !is_running())
        return;
    auto me = self<session_stun_mng_impl>();
    post_guarded(me, "iot_sess_callback", [me, reply = copy_iot_reply(*r)] {
        if (reply.failure.empty())
            me->handle_reply(reply.head, reply.body, reply.seq);
        else
            me->notify_status(pm_fail, reply.failure);
    });
}

punch_reply read_punch_reply(const std::string &head_text, const std::string &body_text, int32_t seq,
                             int32_t expected_seq)
{
    punch_reply out;
    out.failure = check_iot_reply(head_text, body_text, seq, expected_seq);
    if (!out.failure.empty())
        return out;
    if (!parse_json(body_text.data(), body_text.size(), &out.body) || !out.body.isObject()) {
        out.body = Json::Value();
        out.failure = "<iot_sess_callback>, parse_json_body_error";
        return out;
    }
    if (out.body.isMember("server_list")) {
        out.kind = punch_reply::settings;
    } else if (out.body.isMember("candidate")) {
        out.kind = punch_reply::candidates;
    } else if (out.body.isMember("after_try")) {
        out.kind = punch_reply::after_try;
        // A value that is not a whole number asks for no particular delay.
        out.after_try_value = ydjson::int_or<uint32_t>(out.body["after_try"], 0);
    } else {
        out.kind = punch_reply::unknown;
    }
    return out;
}

void session_stun_mng_impl::handle_reply(const std::string &head_text, const std::string &body_text, int32_t seq)
{
    punch_reply r = read_punch_reply(head_text, body_text, seq, m_seq);
    std::string failure = r.failure;
    uint32_t after_try = 0;
    switch (r.kind) {
    case punch_reply::refused:
        break;
    case punch_reply::settings:
        if (m_config && m_config->init_iot_config(m_log_prefix, r.body)) {
            m_max_streams.store(m_config->max_stream_per_stun);
            add_event("recv_iot_list");
            start_p2p("<iot_sess_callback>, sucess");
        } else {
            failure = "<iot_sess_callback>, <init_stun_info> failed";
        }
        break;
    case punch_reply::candidates:
        if (m_first) {
            add_event("recv_lan_list");
            m_first->set_local_candidate(r.body);
        } else if (m_winner) {
            YDC_INFO(net, "[{}] <iot_sess_callback>, recv_candidate_again", m_log_prefix);
        } else {
            failure = "<iot_sess_callback>, recv_candidate_but_stun_is_null";
        }
        break;
    case punch_reply::after_try:
        if (m_first) {
            after_try = r.after_try_value;
            failure = fmt::format("<iot_sess_callback>, recv_after_try:{}", after_try);
        } else if (m_winner) {
            YDC_INFO(net, "[{}] <iot_sess_callback>, recv_after_try_again", m_log_prefix);
        } else {
            failure = "<iot_sess_callback>, recv_after_try_but_stun_is_null";
        }
        break;
    case punch_reply::unknown:
        failure = "<iot_sess_callback>, no_server_list_or_candidate_in_callback_info";
        break;
    }
    if (!failure.empty())
        notify_status(pm_fail, failure, after_try);
}

void session_stun_mng_impl::start_p2p(const std::string &msg)
{
    if (m_p2p_started) {
        YDC_INFO(net, "[{}] call <start_p2p> again, msg:{}", m_log_prefix, msg);
        return;
    }
    m_p2p_started = true;
    YDC_INFO(net, "[{}] <start_p2p>, msg:{}", m_log_prefix, msg);
    if (!m_config || m_config->server_list.empty() || !m_first) {
        YDC_ERROR(net, "[{}] <start_p2p>, but_server_list_is_empty", m_log_prefix);
        notify_status(pm_fail, "<start_p2p>, but_server_list_is_empty");
        return;
    }
    m_first->set_stun_config(m_config);
    m_first->start("start_pair", false);
    disarm(m_iot_timer, m_iot_timer_armed);
    m_pair_timer_armed = true;
    m_pair_timer.expires_after(std::chrono::milliseconds(m_config->create_time));
    auto me = self<session_stun_mng_impl>();
    m_pair_timer.async_wait([me](const boost::system::error_code &ec) {
        guarded_step(me->m_log_prefix, "pair_timer", [&] { me->on_pair_timer(ec); });
    });
}

void session_stun_mng_impl::on_iot_timer(const boost::system::error_code &ec)
{
    // A wait that came due just as the settings reply cancelled it completes
    // without an error all the same: the mark says whether it still counts.
    if (!is_running() || ec == boost::asio::error::operation_aborted || !m_iot_timer_armed)
        return;
    if (ec) {
        notify_status(pm_fail, fmt::format("timer_iot_get_list_time_had_error, ec:{}", ec.message()));
        return;
    }
    m_iot_timer_armed = false;
    add_event("iot_timeout");
    handle_log_fail(nullptr);
    notify_status(pm_fail, fmt::format("timer_get_list_time_timeout:{}", k_iot_timeout_ms));
}

void session_stun_mng_impl::on_pair_timer(const boost::system::error_code &ec)
{
    // Likewise after a success cancelled it: the winner stays.
    if (!is_running() || ec == boost::asio::error::operation_aborted || !m_pair_timer_armed)
        return;
    if (ec) {
        notify_status(pm_fail, fmt::format("timer_create_time_had_error, ec:{}", ec.message()));
        return;
    }
    m_pair_timer_armed = false;
    add_event("pair_timeout");
    if (m_config && !m_config->server_list.empty())
        m_iot_events.append(server_list_event(m_config->server_list));
    handle_log_fail(nullptr);
    notify_status(pm_fail, fmt::format("timer_create_time_timeout:{}", m_config ? m_config->create_time : 0));
}

// ---- "/iot/p2p/punch/log" -------------------------------------------------------------

void session_stun_mng_impl::gather(stun_session &from, stun_session *as)
{
    if (!from.records.empty())
        m_collected_records.emplace(as, from.records); // an identity already present keeps its entry
    from.records.clear();
    from.summary = Json::Value();
}

void session_stun_mng_impl::handle_log_success()
{
    if (!is_running() || m_log_sent || !m_first)
        return;
    m_records_collected = true;
    auto keep = [this](stun_session &s) {
        if (summary_present(s.summary)) {
            if (!m_summaries.isArray())
                m_summaries = Json::Value(Json::arrayValue);
            m_summaries.append(s.summary);
        }
        gather(s, &s);
    };
    for (auto &e : m_batch_sessions)
        if (e.second.session)
            keep(*e.second.session);
    keep(*m_first);
    if (m_config && m_config->report_log && m_iot.lock()) {
        send_log("ok");
        // The pairing value is a secret of the attempt: only its presence.
        YDC_INFO(net, "[{}] <handle_log_success>, uuid:{}, rand:{}", m_log_prefix, m_config->uuid,
                 m_config->random ? "set" : "none");
    }
}

void session_stun_mng_impl::handle_log_fail(stun_session *session)
{
    if (!is_running() || m_log_sent)
        return;
    if (session) {
        if (m_first) {
            m_records_collected = true;
            gather(*m_first, session);
        }
        return;
    }
    if (!m_config || !m_config->report_log)
        return;
    // The first session failing first is the commonest failure: it is gone
    // by now, but its records were gathered as it ended and still make the
    // report the platform asked for.
    if (!m_records_collected) {
        if (!m_first)
            return;
        m_records_collected = true;
        gather(*m_first, m_first.get());
    }
    if (m_iot.lock()) {
        send_log("fail");
        YDC_INFO(net, "[{}] <handle_log_fail>, uuid:{}, rand:{}", m_log_prefix, m_config->uuid,
                 m_config->random ? "set" : "none");
    }
}

void session_stun_mng_impl::send_log(const char *result)
{
    auto iot = m_iot.lock();
    if (!iot)
        return;
    Json::Value stun(Json::arrayValue), resend(Json::arrayValue);
    for (const auto &per_session : m_collected_records)
        for (const auto &rec : per_session.second)
            (rec.second.kind == addr_stun_server ? stun : resend).append(rec.second.json);
    Json::Value p2p(Json::objectValue);
    p2p["summary"] = std::move(m_summaries);
    p2p["resend_list"] = std::move(resend);
    Json::Value status(Json::objectValue);
    status["iot"] = std::move(m_iot_events);
    status["stun"] = std::move(stun);
    status["p2p"] = std::move(p2p);
    m_iot_events = Json::Value(Json::arrayValue);
    m_summaries = Json::Value();
    m_log_sent = true;
    post_step_log(*iot, k_punch_log_url, m_config->uuid, result, std::move(status));
}

} // namespace yd_cloud
