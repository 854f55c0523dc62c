#include "session_stun_mng.h"

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

#include "client_mng_iot.h"
#include "global_config.h"
#include "iot_exchange.h"
#include "json_util.h"
#include "log.h"
#include "session_stun.h"

namespace yd_cloud {

namespace {

std::mutex g_maker_mutex;
stun_session_maker g_default_maker;

} // namespace

const char *p2p_addr_kind_name(int32_t kind)
{
    static const char *const names[] = {"turn_server",     "stun_server",   "turn_candidate",  "local_candidate",
                                        "stun_candidate",  "fd0_null_addr", "fd0_synack_addr", "fdx_null_addr",
                                        "fdx_synack_addr", "batch_port_addr", "batch_fd_addr"};
    return (kind >= 1 && kind <= 11) ? names[kind - 1] : "unknown";
}

session_stun_mng_impl::session_stun_mng_impl(io_context &ctx, const std::string &did,
                                             std::weak_ptr<client_mng_iot> iot, uint32_t unique_id,
                                             bool is_easy_stun, bool support_easy_stun)
    : client_base(ctx, did, "session_stun_mng", unique_id, true), m_did_copy(did), m_iot(std::move(iot)),
      m_unique(unique_id), m_iot_timer(ctx), m_pair_timer(ctx), m_batch_timer(ctx),
      m_config(std::make_shared<p2p_stun_config>()), m_is_easy_stun(is_easy_stun),
      m_support_easy_stun(support_easy_stun)
{
    std::lock_guard<std::mutex> lock(g_maker_mutex);
    m_maker = g_default_maker ? g_default_maker : stun_session_maker(&session_stun::make);
}

session_stun_mng_impl::~session_stun_mng_impl()
{
    return_token_once();
}

std::shared_ptr<session_stun_mng> session_stun_mng_impl::make(const p2p_manager_args &args)
{
    if (!args.ctx)
        return nullptr;
    return std::make_shared<session_stun_mng_impl>(*args.ctx, args.did, args.iot, args.serial, args.easy_stun,
                                                   args.support_easy_stun);
}

void session_stun_mng_impl::set_default_session_maker(stun_session_maker maker)
{
    std::lock_guard<std::mutex> lock(g_maker_mutex);
    g_default_maker = std::move(maker);
}

// ---- public operations: log and post ----------------------------------------

void session_stun_mng_impl::start(const std::string &msg)
{
    YDC_INFO(net, "[{}] <start>, msg:{}", m_log_prefix, msg);
    auto me = self<session_stun_mng_impl>();
    post_guarded(me, "start_in_loop", [me, msg] { me->start_in_loop(msg); });
}

void session_stun_mng_impl::stop(const std::string &msg, uint32_t conn_id)
{
    YDC_INFO(net, "[{}] <stop>, msg:{}, conn_id:{}", m_log_prefix, msg, conn_id);
    auto me = self<session_stun_mng_impl>();
    post_guarded(me, "stop_in_loop", [me, msg, conn_id] { me->stop_in_loop(msg, conn_id); });
}

void session_stun_mng_impl::start_business(const std::string &msg, const p2p_task &task,
                                           const std::string &turn_uuid)
{
    YDC_INFO(net, "[{}] <start_business>, msg:{}", m_log_prefix, msg);
    auto me = self<session_stun_mng_impl>();
    post_guarded(me, "start_business_in_loop",
                 [me, msg, task, turn_uuid] { me->start_business_in_loop(msg, task, turn_uuid); });
}

void session_stun_mng_impl::request_more_packet(uint32_t conn_id)
{
    auto me = self<session_stun_mng_impl>();
    post_guarded(me, "request_more_packet", [me, conn_id] {
        if (me->is_running() && me->m_winner)
            me->m_winner->request_more_packet(conn_id);
    });
}

void session_stun_mng_impl::stop_cache_msg(uint32_t conn_id)
{
    auto me = self<session_stun_mng_impl>();
    post_guarded(me, "stop_cache_msg", [me, conn_id] {
        if (me->is_running() && me->m_winner)
            me->m_winner->stop_cache_msg(conn_id);
    });
}

void session_stun_mng_impl::after_return_foreground()
{
    auto me = self<session_stun_mng_impl>();
    post_guarded(me, "after_return_foreground", [me] {
        if (me->is_running() && me->m_winner)
            me->m_winner->after_return_foreground();
    });
}

void session_stun_mng_impl::send_talk_data(const uint8_t *data, size_t length, uint32_t conn_id)
{
    if (!data || length == 0)
        return;
    // The caller's bytes are copied here, with room in front for the message
    // prefix that framing writes.
    auto buf = std::make_shared<buffer>();
    if (buf->reserve(length + 5) != 0)
        return;
    buf->read_pos = buf->write_pos = 5;
    std::memcpy(buf->write_ptr(), data, length);
    buf->write_pos += length;
    auto me = self<session_stun_mng_impl>();
    post_guarded(me, "send_talk_data", [me, buf, conn_id] {
        if (!me->is_running() || !me->m_winner)
            return;
        stun_session &w = *me->m_winner;
        if (!w.ready || !w.channel_open(conn_id))
            return;
        w.send_talk(conn_id, *buf);
    });
}

// ---- stream counts ------------------------------------------------------------

void session_stun_mng_impl::add_stream_count(uint32_t id, const std::string &msg)
{
    size_t count;
    {
        std::lock_guard<std::mutex> lock(m_stream_lock);
        YDC_INFO(net, "[{}] <add_stream_count>, id:{}, count:{}, msg:{}", m_log_prefix, id, m_stream_ids.size() + 1,
                 msg);
        m_stream_ids.insert(id);
        count = m_stream_ids.size();
    }
    if (!is_running())
        return;
    auto me = self<session_stun_mng_impl>();
    post_guarded(me, "add_stream_count", [me, id, count] { me->resize_recv_buffer(id, count); });
}

void session_stun_mng_impl::del_stream_count(uint32_t id, const std::string &msg)
{
    size_t count = 0;
    {
        std::lock_guard<std::mutex> lock(m_stream_lock);
        if (m_stream_ids.count(id)) {
            YDC_INFO(net, "[{}] <del_stream_count>, id:{}, count:{}, msg:{}", m_log_prefix, id,
                     m_stream_ids.size() - 1, msg);
            m_stream_ids.erase(id);
            count = m_stream_ids.size();
        }
    }
    if (!is_running())
        return;
    auto me = self<session_stun_mng_impl>();
    post_guarded(me, "del_stream_count", [me, id, count] {
        // The last stream leaving keeps the buffer as it was.
        if (count != 0)
            me->resize_recv_buffer(id, count);
    });
}

bool session_stun_mng_impl::can_add_stream()
{
    std::lock_guard<std::mutex> lock(m_stream_lock);
    return m_stream_ids.size() < size_t(m_max_streams.load());
}

void session_stun_mng_impl::resize_recv_buffer(uint32_t id, size_t count)
{
    if (!is_running() || !m_winner || !m_config)
        return;
    const uint64_t wanted = uint64_t(m_config->recv_buf_per_stream) * count;
    // The socket option is an int; the kernel caps it further.
    const uint32_t set = uint32_t(std::min<uint64_t>(wanted, 0x7FFFFFFF));
    if (set != 0 && m_winner->socket_open())
        m_winner->set_recv_buffer_size(set);
    YDC_INFO(net, "[{}] <add_stream_count>, id:{}, count:{}, set:{}-get:{}", m_log_prefix, id, count, set,
             m_winner->recv_buffer_size());
}

// ---- start, token, stop ---------------------------------------------------------

void session_stun_mng_impl::start_in_loop(const std::string &msg)
{
    m_running.store(1);
    m_started = true;
    if (m_is_easy_stun && !m_support_easy_stun) {
        YDC_ERROR(net, "[{}] <start_in_loop>, msg:{}, but_not_support_easy_stun", m_log_prefix, msg);
        notify_status(pm_fail, "<start_in_loop>, but_not_support_easy_stun");
    }
    std::weak_ptr<session_stun_mng_impl> weak = self<session_stun_mng_impl>();
    punch_start req;
    req.start = [weak]() -> int32_t {
        auto me = weak.lock();
        return me ? me->iot_token_callback() : -1;
    };
    req.manager = weak;
    req.serial = m_unique;
    m_token_requested = true;
    p2p_util::instance().add_punch_start(std::move(req), m_is_easy_stun);
    YDC_INFO(net, "[{}] token, borrow, ret:{}", m_log_prefix, 0);
}

int32_t session_stun_mng_impl::iot_token_callback()
{
    // Runs inside the registry's dispatch, on whichever thread dispatches.
    // A manager that no longer runs declines before it borrows the pool: it
    // may have given back what it held already and would keep the ports.
    if (!is_running()) {
        YDC_INFO(net, "[{}] token, callback, port_num:{}, is_easy_stun:{}", m_log_prefix, 0, m_is_easy_stun);
        return -33;
    }
    {
        std::lock_guard<std::mutex> lock(global_config::instance().port_tokens_mutex);
        auto &pool = global_config::instance().port_tokens;
        for (uint64_t p : pool)
            if (p > 0 && p <= 0xFFFF)
                m_ports.insert(uint16_t(p));
        pool.clear();
    }
    YDC_INFO(net, "[{}] token, callback, port_num:{}, is_easy_stun:{}", m_log_prefix, m_ports.size(),
             m_is_easy_stun);
    auto me = self<session_stun_mng_impl>();
    post_guarded(me, "start_iot", [me] {
        if (!me->is_running())
            return;
        me->m_start_ms = clock::instance()->steady_ms();
        me->start_iot();
    });
    return 0;
}

void session_stun_mng_impl::collect_port(stun_session &s)
{
    const uint16_t port = s.force_close_socket();
    if (port != 0)
        m_ports.insert(port);
}

void session_stun_mng_impl::return_token_once()
{
    if (m_token_returned)
        return;
    m_token_returned = true;
    for (auto &e : m_batch_sessions)
        if (e.second.session)
            collect_port(*e.second.session);
    const size_t n = m_ports.size();
    if (!m_ports.empty()) {
        std::lock_guard<std::mutex> lock(global_config::instance().port_tokens_mutex);
        for (uint16_t p : m_ports)
            global_config::instance().port_tokens.insert(p);
        m_ports.clear();
    }
    if (m_token_requested)
        p2p_util::instance().release_punch_slot(m_unique, m_is_easy_stun);
    YDC_INFO(net, "[{}] token, return, port_num:{}", m_log_prefix, n);
}

void session_stun_mng_impl::stop_in_loop(const std::string &msg, uint32_t conn_id)
{
    if (conn_id != 0) {
        if (m_winner)
            m_winner->stop_channel(msg, conn_id);
        return;
    }
    m_running.store(0);
    m_started = false;
    disarm(m_iot_timer, m_iot_timer_armed);
    disarm(m_pair_timer, m_pair_timer_armed);
    disarm(m_batch_timer, m_batch_timer_armed);
    stop_iot(msg);
    stop_p2p(msg);
}

void session_stun_mng_impl::stop_iot(const std::string &msg)
{
    YDC_INFO(net, "[{}] <stop_iot>, msg:{}", m_log_prefix, msg);
    cancel_iot_request(m_iot, m_seq);
}

void session_stun_mng_impl::stop_p2p(const std::string &msg)
{
    YDC_INFO(net, "[{}] <stop_p2p>, msg:{}", m_log_prefix, msg);
    if (m_winner)
        m_winner->stop(msg, 0);
    if (m_first && m_first != m_winner)
        m_first->stop(msg, 0);
    stop_batch_sessions(msg, 0);
    m_winner.reset();
    m_first.reset();
    m_fd_cursor_started = false;
}

// Stops every batch session but the winner, returning their ports to the
// pool, and forgets them.
void session_stun_mng_impl::stop_batch_sessions(const std::string &why, int32_t code)
{
    for (auto &e : m_batch_sessions) {
        if (!e.second.session || e.second.session == m_winner)
            continue;
        collect_port(*e.second.session);
        e.second.session->stop(why, code);
    }
    m_batch_sessions.clear();
}

std::shared_ptr<stun_session> session_stun_mng_impl::make_session(bool is_first)
{
    if (!m_maker)
        return nullptr;
    return m_maker(m_ctx, m_did_copy, self<session_stun_mng_impl>(), m_start_ms, is_first, m_is_easy_stun);
}

uint16_t session_stun_mng_impl::bind_first()
{
    if (m_first_port != 0 && m_first)
        return m_first_port;
    m_first = make_session(true);
    if (!m_first)
        return 0;
    m_first_port = m_first->bind(0);
    return m_first_port;
}

// ---- sessions' reports ------------------------------------------------------------

int32_t session_stun_mng_impl::notify_stun_status(int32_t status, stun_session *session, int32_t kind,
                                                  const std::optional<last_frame_map> &last_frames)
{
    if (!is_running())
        return -33;
    if (status == pm_all_end) {
        notify_status(pm_all_end, "file_all_end");
        return 0;
    }
    if (status == pm_success) {
        if (m_winner)
            return -34;
        handle_log_success();
        std::string message;
        auto batch = m_batch_sessions.find(session);
        if (session && batch != m_batch_sessions.end() && batch->second.session) {
            message = fmt::format("fdx:{} =is_win=, {}", static_cast<const void *>(session), p2p_addr_kind_name(kind));
            m_winner = std::move(batch->second.session);
            stop_batch_sessions(message, 0);
            m_fd_cursor_started = false;
            m_ports.erase(m_winner->bound_port());
            if (m_first) {
                m_first->stop(message, 0);
                m_first.reset();
            }
        } else if (session && session == m_first.get()) {
            message = fmt::format("fd0:{} =is_win=, {}", static_cast<const void *>(session), p2p_addr_kind_name(kind));
            m_winner = std::move(m_first);
            stop_batch_sessions(message, 0);
            m_fd_cursor_started = false;
        } else {
            return -35;
        }
        const int32_t r = notify_status(pm_success, message);
        if (r != 0) {
            const std::string why = "stun_notify_success_to_stream_net_failed";
            stop_batch_sessions(why, 0);
            if (m_first) {
                m_first->stop(why, 0);
                m_first.reset();
            }
            m_winner.reset();
        }
        return r;
    }
    // A session failed.
    if (!m_winner)
        handle_log_fail(session);
    auto batch = m_batch_sessions.find(session);
    if (session && batch != m_batch_sessions.end()) {
        if (batch->second.session)
            collect_port(*batch->second.session);
        if (m_fd_cursor_started && m_fd_cursor == batch)
            ++m_fd_cursor;
        m_batch_sessions.erase(batch);
    } else if (session && session == m_first.get()) {
        m_first.reset();
    } else if (session && session == m_winner.get()) {
        m_winner.reset();
    }
    if (m_winner)
        return 0;
    handle_log_fail(nullptr);
    notify_status(status, "all_stuns_failed", 0, last_frames);
    return 0;
}

int32_t session_stun_mng_impl::notify_status(int32_t status, const std::string &msg, uint32_t after_try,
                                             const std::optional<last_frame_map> &last_frames)
{
    return_token_once();
    YDC_INFO(net, "[{}] <notify_status>, status:{}, msg:{}", m_log_prefix, port_map_status_name(status), msg);
    if (!is_running() || !m_started)
        return -1;
    if (status == pm_fail) {
        stop_in_loop(msg, 0);
    } else if (status == pm_success) {
        disarm(m_pair_timer, m_pair_timer_armed);
        disarm(m_batch_timer, m_batch_timer_armed);
    }
    port_map_status st;
    st.is_turn = false;
    st.conn_id = 0;
    st.ptcp = 0;
    st.status = status;
    st.manager = static_cast<const session_stun_mng *>(this);
    st.slot_id = m_unique;
    st.net = nullptr;
    st.did = m_did_copy;
    st.msg = msg;
    st.after_try = after_try;
    st.uuid = m_config ? m_config->uuid : std::string();
    st.last_frame_infos = last_frames;
    st.is_easy_stun = m_is_easy_stun;
    return p2p_util::instance().handle_port_map_status(st);
}

void session_stun_mng_impl::start_business_in_loop(const std::string &msg, const p2p_task &task,
                                                   const std::string &turn_uuid)
{
    if (!is_running())
        return;
    if (m_winner && m_winner->start_channel(msg, task, turn_uuid) == 0)
        return;
    // The failure is the stream's: the path and its other streams go on.
    notify_channel_status(m_winner ? "<start_business_in_loop>, but_start_channel_failed"
                                   : "<start_business_in_loop>, but_stun_is_null",
                          pm_fail, const_cast<stream_net *>(task.net), task.conn_id, 0, std::nullopt);
}

} // namespace yd_cloud
