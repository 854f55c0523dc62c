#include "session_turn_mng.h"

#include <algorithm>

#include <fmt/format.h>

#include "client_mng_iot.h"
#include "json_util.h"
#include "iot_exchange.h"
#include "log.h"
#include "session_stun_mng.h"

namespace yd_cloud {

namespace {

constexpr const char *k_relay_url = "/iot/p2p/relay";
constexpr const char *k_relay_log_url = "/iot/p2p/relay/log";

// A number of the relay reply that is there but negative, not whole or no
// number at all leaves nothing sound to read: the whole body is refused
// rather than read as 0 (a start delay or time-out of 0 means "at once").
template <class T> bool turn_number_usable(const Json::Value &obj, const char *key)
{
    const Json::Value *v = ydjson::present(obj, key);
    T out{};
    return !v || ydjson::to_int<T>(*v, out);
}

bool turn_numbers_usable(const Json::Value &body)
{
    for (const char *k : {"create_time", "free_heartbeat_time", "free_heartbeat_timeout", "work_heartbeat_time",
                          "work_heartbeat_timeout"})
        if (!turn_number_usable<uint32_t>(body, k))
            return false;
    if (!turn_number_usable<uint64_t>(body, "random"))
        return false;
    const Json::Value &list = ydjson::at(body, "server_list");
    for (Json::ArrayIndex i = 0; i < ydjson::items(list); ++i) {
        const Json::Value &e = ydjson::at(list, i);
        if (!turn_number_usable<uint32_t>(e, "port") || !turn_number_usable<uint32_t>(e, "time"))
            return false;
    }
    return true;
}

} // namespace

std::string read_relay_reply(const std::string &head_text, const std::string &body_text, int32_t seq,
                             int32_t expected_seq, const std::string &log_prefix, p2p_turn_config &config)
{
    std::string failure = check_iot_reply(head_text, body_text, seq, expected_seq);
    if (!failure.empty())
        return failure;
    Json::Value body;
    if (!parse_json(body_text.data(), body_text.size(), &body) || !body.isObject() || !turn_numbers_usable(body))
        return "<iot_sess_callback>, parse_json_body_error";
    // Read into a copy: a refused reply leaves the settings as they were.
    p2p_turn_config fresh = config;
    if (!fresh.init_iot_config(log_prefix, body))
        return "<iot_sess_callback>, <init_turn_info> failed";
    config = std::move(fresh);
    return std::string();
}

session_turn_mng_impl::session_turn_mng_impl(io_context &ctx, const std::string &did,
                                             std::weak_ptr<client_mng_iot> iot, uint32_t unique_id)
    : client_base(ctx, did, "session_turn_mng", unique_id, true), m_did_copy(did), m_iot(std::move(iot)),
      m_unique(unique_id), m_iot_timer(ctx), m_pair_timer(ctx), m_config(std::make_shared<p2p_turn_config>())
{
}

session_turn_mng_impl::~session_turn_mng_impl()
{
    if (m_iot_timer_armed)
        m_iot_timer.cancel();
    if (m_pair_timer_armed)
        m_pair_timer.cancel();
}

std::shared_ptr<session_turn_mng> session_turn_mng_impl::make(const p2p_manager_args &args)
{
    if (!args.ctx)
        return nullptr;
    return std::make_shared<session_turn_mng_impl>(*args.ctx, args.did, args.iot, args.serial);
}

// ---- public operations: log and post ----------------------------------------

void session_turn_mng_impl::start(const std::string &msg)
{
    YDC_INFO(net, "[{}] <start>, msg:{}", m_log_prefix, msg);
    auto me = self<session_turn_mng_impl>();
    post_guarded(me, "start_in_loop", [me, msg] { me->start_in_loop(msg); });
}

void session_turn_mng_impl::stop(const std::string &msg)
{
    YDC_INFO(net, "[{}] <stop>, msg:{}", m_log_prefix, msg);
    auto me = self<session_turn_mng_impl>();
    post_guarded(me, "stop_in_loop", [me, msg] { me->stop_in_loop(msg); });
}

void session_turn_mng_impl::start_business(const std::string &msg, const p2p_task &task)
{
    YDC_INFO(net, "[{}] <start_business>, msg:{}", m_log_prefix, msg);
    auto me = self<session_turn_mng_impl>();
    post_guarded(me, "start_business_in_loop", [me, task] {
        if (!me->is_running())
            return;
        if (!me->m_turn) {
            me->notify_fail("<start_business_in_loop>, but_turn_is_null");
            return;
        }
        me->m_turn->start_business_in_loop(task);
    });
}

std::string session_turn_mng_impl::get_uuid()
{
    std::lock_guard<std::mutex> lock(m_uuid_lock);
    return m_config ? m_config->uuid : std::string();
}

void session_turn_mng_impl::send_end(uint32_t ptcp, const std::string &uuid)
{
    auto me = self<session_turn_mng_impl>();
    post_guarded(me, "send_end", [me, ptcp, uuid] {
        if (me->is_running() && me->m_turn)
            me->m_turn->send_end(ptcp, uuid);
    });
}

void session_turn_mng_impl::after_return_foreground()
{
    auto me = self<session_turn_mng_impl>();
    post_guarded(me, "after_return_foreground", [me] {
        if (me->is_running() && me->m_turn)
            me->m_turn->after_return_foreground();
    });
}

void session_turn_mng_impl::request_more_packet(uint32_t)
{
    auto me = self<session_turn_mng_impl>();
    post_guarded(me, "request_more_packet", [me] {
        if (me->is_running() && me->m_turn)
            me->m_turn->request_more_packet();
    });
}

void session_turn_mng_impl::send_talk_data(const uint8_t *data, size_t length, uint32_t)
{
    if (!data || length == 0)
        return;
    // The frame goes out after the caller's buffer may be gone: copied now,
    // with the room in front that the channel prefix takes.
    auto buf = std::make_shared<buffer>();
    if (buf->reserve(channel_msg_header + length) != 0)
        return;
    buf->read_pos = buf->write_pos = channel_msg_header;
    if (buf->append(data, length) != 0)
        return;
    auto me = self<session_turn_mng_impl>();
    post_guarded(me, "send_talk_data", [me, buf] {
        if (!me->is_running() || !me->m_turn || !me->m_turn->paired() || !me->m_turn->business_started())
            return;
        me->m_turn->send_talk(std::move(*buf));
    });
}

// ---- start and stop ------------------------------------------------------------

void session_turn_mng_impl::add_event(const char *msg)
{
    m_iot_log.append(iot_step_event(msg, m_start_ms));
}

void session_turn_mng_impl::start_in_loop(const std::string &msg)
{
    m_running.exchange(1);
    m_started = true;
    m_start_ms = clock::instance()->steady_ms();
    start_iot(msg);
}

void session_turn_mng_impl::start_iot(const std::string &msg)
{
    YDC_INFO(net, "[{}] <start_iot>, msg:{}", m_log_prefix, msg);
    auto iot = m_iot.lock();
    if (!iot || !m_config) {
        YDC_ERROR(net, "[{}] <start_iot>, msg:{}, but_iot_or_util_is_null", m_log_prefix, msg);
        notify_fail("<start_iot>, but_iot_is_null");
        return;
    }
    std::weak_ptr<session_turn_mng_impl> weak = self<session_turn_mng_impl>();
    req_param req;
    req.msg = k_relay_url;
    req.did = m_did_copy;
    // Held weakly: a reply that comes after the manager is gone is dropped.
    req.callback = [weak](const req_result *r) {
        if (auto me = weak.lock())
            me->iot_sess_callback(r);
    };
    m_iot_seq = iot->call_impl(nullptr, &req);
    if (m_iot_seq < 1) {
        m_iot_seq = 0;
        YDC_ERROR(net, "[{}] <start_iot>, msg:{}, buf_operate_id_is_0", m_log_prefix, msg);
        notify_fail("<start_iot>, buf_operate_id_is_0");
        return;
    }
    m_iot_timer_armed = true;
    m_iot_timer.expires_after(std::chrono::milliseconds(k_iot_timeout_ms));
    auto me = self<session_turn_mng_impl>();
    m_iot_timer.async_wait([me](const boost::system::error_code &ec) {
        guarded_step(me->m_log_prefix, "iot_timer", [&] { me->on_iot_timer(ec); });
    });
}

void session_turn_mng_impl::stop_in_loop(const std::string &msg)
{
    m_running.exchange(0);
    m_started = false;
    disarm(m_iot_timer, m_iot_timer_armed);
    disarm(m_pair_timer, m_pair_timer_armed);
    stop_iot(msg);
    stop_p2p(msg);
}

void session_turn_mng_impl::stop_iot(const std::string &msg)
{
    YDC_INFO(net, "[{}] <stop_iot>, msg:{}", m_log_prefix, msg);
    cancel_iot_request(m_iot, m_iot_seq);
}

void session_turn_mng_impl::stop_p2p(const std::string &msg)
{
    YDC_INFO(net, "[{}] <stop_p2p>, msg:{}", m_log_prefix, msg);
    if (m_turn)
        m_turn->stop(msg);
    for (auto &t : m_turns)
        if (t)
            t->stop(msg);
    m_turn.reset();
    m_turns.clear();
}

// ---- "/iot/p2p/relay" ---------------------------------------------------------------

void session_turn_mng_impl::iot_sess_callback(const req_result *r)
{
    // On the IoT manager's thread: copy what is needed and move over.
    if (!r || !is_running())
        return;
    auto me = self<session_turn_mng_impl>();
    post_guarded(me, "iot_sess_callback", [me, reply = copy_iot_reply(*r)] {
        if (reply.failure.empty())
            me->handle_reply(reply.head, reply.body, reply.seq);
        else
            me->notify_fail(reply.failure);
    });
}

void session_turn_mng_impl::handle_reply(const std::string &head, const std::string &body, int32_t seq)
{
    std::string failure;
    {
        std::lock_guard<std::mutex> lock(m_uuid_lock);
        failure = read_relay_reply(head, body, seq, m_iot_seq, m_log_prefix, *m_config);
    }
    if (!failure.empty()) {
        notify_fail(failure);
        return;
    }
    add_event("recv_iot_list");
    start_p2p("<iot_sess_callback>, sucess");
}

void session_turn_mng_impl::on_iot_timer(const boost::system::error_code &ec)
{
    // A wait that came due just as the relay reply cancelled it completes
    // without an error all the same: the mark says whether it still counts.
    const bool armed = m_iot_timer_armed;
    m_iot_timer_armed = false;
    if (ec == boost::asio::error::operation_aborted || !armed || !is_running())
        return;
    if (ec) {
        notify_fail(fmt::format("timer_iot_get_list_time_had_error, ec:{}", ec.message()));
        return;
    }
    add_event("iot_timeout");
    const std::string text = fmt::format("timer_get_list_time_timeout:{}", k_iot_timeout_ms);
    handle_log_fail(nullptr);
    notify_fail(text);
}

void session_turn_mng_impl::start_p2p(const std::string &msg)
{
    if (m_p2p_started) {
        YDC_WARN(net, "[{}] call <start_p2p> again, msg:{}", m_log_prefix, msg);
        return;
    }
    m_p2p_started = true;
    YDC_INFO(net, "[{}] <start_p2p>, msg:{}", m_log_prefix, msg);
    if (m_config->server_list.empty()) {
        YDC_ERROR(net, "[{}] <start_p2p>, but_server_list_is_empty", m_log_prefix);
        notify_fail("<start_p2p>, but_server_list_is_empty");
        return;
    }
    const auto &list = m_config->server_list;
    m_turns.assign(list.size(), nullptr);
    std::weak_ptr<turn_status_sink> me_weak = self<session_turn_mng_impl>();
    uint32_t longest = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        auto s = std::make_shared<session_turn>(m_ctx, m_did_copy, me_weak, m_start_ms);
        s->set_addr(list[i].ip, int(uint16_t(list[i].port)));
        s->prepare_pair(m_config);
        m_turns[i] = s;
        s->start_pair(m_config->create_time, list[i].time);
        longest = std::max(longest, list[i].time);
    }
    disarm(m_iot_timer, m_iot_timer_armed);
    // The attempt lasts as long as its slowest server may take: with the
    // last server's delay alone an earlier, later-starting server would be
    // cut off before its own pairing time ran out.
    m_pair_timeout_ms = uint32_t(std::min<uint64_t>(uint64_t(m_config->create_time) + longest, 0xFFFFFFFFu));
    m_pair_timer_armed = true;
    m_pair_timer.expires_after(std::chrono::milliseconds(m_pair_timeout_ms));
    auto me = self<session_turn_mng_impl>();
    m_pair_timer.async_wait([me](const boost::system::error_code &ec) {
        guarded_step(me->m_log_prefix, "pair_timer", [&] { me->on_pair_timer(ec); });
    });
}

void session_turn_mng_impl::on_pair_timer(const boost::system::error_code &ec)
{
    // Likewise after the first success cancelled it: the winner stays.
    const bool armed = m_pair_timer_armed;
    m_pair_timer_armed = false;
    if (ec == boost::asio::error::operation_aborted || !armed || !is_running())
        return;
    if (ec) {
        notify_fail(fmt::format("timer_create_time_had_error, ec:{}", ec.message()));
        return;
    }
    add_event("pair_timeout");
    if (!m_config->server_list.empty())
        m_iot_log.append(server_list_event(m_config->server_list));
    const std::string text = fmt::format("timer_create_time_timeout:{}", m_config->create_time);
    handle_log_fail(nullptr);
    notify_fail(text);
}

// ---- session outcomes ------------------------------------------------------------

int32_t session_turn_mng_impl::handle_turn_status(const turn_session_status &st)
{
    if (!is_running())
        return -33;
    if (st.status == pm_all_end) {
        notify_status({"file_all_end", pm_all_end, st.net, st.conn_id, st.last_frame});
        return 0;
    }
    if (st.status == pm_success) {
        if (m_turn)
            return -34;
        handle_log_success();
        const std::string text =
            fmt::format("other_one:{} =is_win=, {}", static_cast<const void *>(st.session), p2p_addr_kind_name(st.kind));
        bool found = false;
        for (auto &slot : m_turns) {
            if (!slot)
                continue;
            if (slot.get() == st.session) {
                m_turn = std::move(slot);
                found = true;
            } else {
                slot->stop(text);
            }
            slot.reset();
        }
        if (!found)
            return -35;
        const int32_t r = notify_status({text, pm_success, st.net, st.conn_id, st.last_frame});
        if (r != 0) {
            m_turn->stop("turn_notify_success_to_stream_net_failed");
            m_turn.reset();
        }
        return r;
    }
    if (!m_turn && st.session)
        handle_log_fail(st.session);
    bool held = false;
    for (auto &slot : m_turns)
        if (slot && slot.get() == st.session) {
            slot.reset();
            held = true;
        }
    if (!held && m_turn && m_turn.get() == st.session)
        m_turn.reset();
    if (m_turn)
        return 0;
    for (const auto &slot : m_turns)
        if (slot)
            return 0;
    handle_log_fail(nullptr);
    notify_status({"all_turns_failed", st.status, st.net, st.conn_id, st.last_frame});
    return 0;
}

int32_t session_turn_mng_impl::notify_fail(const std::string &msg)
{
    p2p_notify n;
    n.msg = msg;
    n.status = pm_fail;
    return notify_status(n);
}

int32_t session_turn_mng_impl::notify_status(const p2p_notify &n)
{
    YDC_INFO(net, "[{}] <notify_status>, status:{}, msg:{}", m_log_prefix, port_map_status_name(n.status), n.msg);
    if (!is_running() || !m_started)
        return -1;
    if (n.status == pm_fail) {
        stop_in_loop(n.msg);
    } else if (n.status == pm_success && m_pair_timer_armed) {
        m_pair_timer.cancel();
        m_pair_timer_armed = false;
    }
    port_map_status st;
    st.is_turn = true;
    st.conn_id = n.conn_id;
    st.ptcp = 0;
    st.status = n.status;
    st.manager = static_cast<const session_turn_mng *>(this);
    st.slot_id = m_unique;
    st.net = n.net;
    st.did = m_did_copy;
    st.last_frame_info = n.last_frame;
    st.msg = n.msg;
    return p2p_util::instance().handle_port_map_status(st);
}

// ---- step report -------------------------------------------------------------------

void session_turn_mng_impl::collect(session_turn &s)
{
    if (!s.pairs().empty())
        m_turn_logs.emplace(&s, s.pairs());
    s.pairs().clear();
}

void session_turn_mng_impl::handle_log_success()
{
    if (!is_running() || m_log_sent)
        return;
    m_log_collected = true;
    for (auto &t : m_turns)
        if (t)
            collect(*t);
    if (m_config->report_log && m_iot.lock()) {
        send_log("ok");
        // The pairing values stay out of the log.
        YDC_INFO(net, "[{}] <handle_log_success>, uuid:{}", m_log_prefix, m_config->uuid);
    }
}

void session_turn_mng_impl::handle_log_fail(session_turn *s)
{
    if (!is_running() || m_log_sent)
        return;
    if (s) {
        m_log_collected = true;
        collect(*s);
        return;
    }
    if (!m_config->report_log)
        return;
    if (!m_log_collected) {
        m_log_collected = true;
        for (auto &t : m_turns)
            if (t)
                collect(*t);
    }
    if (m_iot.lock()) {
        send_log("fail");
        YDC_INFO(net, "[{}] <handle_log_fail>, uuid:{}", m_log_prefix, m_config->uuid);
    }
}

void session_turn_mng_impl::send_log(const char *result)
{
    auto iot = m_iot.lock();
    if (!iot)
        return;
    Json::Value turn(Json::arrayValue);
    for (const auto &per_session : m_turn_logs)
        for (const auto &entry : per_session.second)
            turn.append(entry.second.json);
    Json::Value status(Json::objectValue);
    status["iot"] = std::move(m_iot_log);
    status["turn"] = std::move(turn);
    m_iot_log = Json::Value(Json::arrayValue);
    m_log_sent = true;
    post_step_log(*iot, k_relay_log_url, m_config->uuid, result, std::move(status));
}

} // namespace yd_cloud
