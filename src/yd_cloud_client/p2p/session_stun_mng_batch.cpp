// Batch punching of the STUN manager: probes from the first session to many
// random ports of each address of the batch-port list, and extra sockets
// that each probe every address of the batch-fd list, paced by one timer.

#include <algorithm>
#include <exception>
#include <random>

#include "iot_exchange.h"
#include "log.h"
#include "session_stun_mng.h"

namespace yd_cloud {

namespace {

// Random target ports are drawn from the unprivileged range.
constexpr uint32_t k_batch_port_min = 1024;
constexpr uint32_t k_batch_port_max = 65535;
// The timer never ticks faster than once a millisecond, so the fastest pace
// (1 us) sends a thousand probes a tick; a tick sends no more whatever was
// left over under an earlier, slower pace.
constexpr uint64_t k_max_probes_per_tick = 1000;

// Advances an index over a list of n entries: the first step goes to entry
// 1 (n > 1) and entry 0 closes each pass, which sets `wrapped`.
size_t advance(size_t index, size_t n, bool &wrapped)
{
    wrapped = false;
    if (index == n)
        return 0;
    ++index;
    if (index == n) {
        wrapped = true;
        return 0;
    }
    return index;
}

} // namespace

int32_t session_stun_mng_impl::notify_start_batch_port()
{
    const uint32_t wanted = m_config ? std::min(m_config->times_per_ip, k_max_times_per_ip) : 0;
    const bool list_empty = !m_config || m_config->batch_port_list.empty();
    YDC_INFO(net,
             "[{}] <notify_start_batch_port>, win_stun:{}, had_batch_port_started:{}, batch_port_empty:{}, size:{}",
             m_log_prefix, static_cast<const void *>(m_winner.get()), m_batch_port_started, list_empty, wanted);
    if (m_winner || m_batch_port_started || list_empty || wanted == 0)
        return 0;
    m_batch_port_started = true;
    m_batch_ports.assign(wanted, 0);
    std::random_device seed;
    std::mt19937 gen(seed());
    std::uniform_int_distribution<uint32_t> dist(k_batch_port_min, k_batch_port_max);
    std::set<uint16_t> drawn;
    size_t filled = 0;
    while (is_running() && filled < wanted) {
        const uint16_t p = uint16_t(dist(gen));
        if (!drawn.insert(p).second)
            continue;
        m_batch_ports[filled++] = p;
    }
    if (!m_batch_timer_started) {
        m_batch_timer_started = true;
        start_batch_timer();
    }
    return 0;
}

int32_t session_stun_mng_impl::notify_start_batch_fd()
{
    const uint32_t sockets = m_config ? std::min(m_config->socket_number, k_max_socket_number) : 0;
    const bool list_empty = !m_config || m_config->batch_fd_list.empty();
    YDC_INFO(net, "[{}] <notify_start_batch_fd>, win_stun:{}, had_batch_fd_started:{}, batch_fd_empty:{}, size:{}",
             m_log_prefix, static_cast<const void *>(m_winner.get()), m_batch_fd_started, list_empty, sockets);
    // A stopped manager has stopped its sessions already and would not
    // stop these.
    if (!is_running() || m_winner || m_batch_fd_started || list_empty)
        return 0;
    m_batch_fd_started = true;
    const size_t origin_size = m_ports.size();
    size_t bind_success_size = 0, new_size = 0;
    // Pooled ports are tried first, in order; a port that fails to bind is
    // dropped, so it does not go back to the pool.
    auto cursor = m_ports.begin();
    bool past_end = cursor == m_ports.end();
    for (uint32_t k = 1; k <= sockets; ++k) {
        auto s = make_session(false);
        if (!s)
            continue;
        bool bound = false;
        while (!past_end) {
            const uint16_t port = *cursor;
            if (s->bind(port) != 0) {
                ++bind_success_size;
                ++cursor;
                past_end = cursor == m_ports.end();
                bound = true;
                break;
            }
            cursor = m_ports.erase(cursor);
            past_end = cursor == m_ports.end();
        }
        if (!bound) {
            const uint16_t port = s->bind(0);
            if (port == 0)
                continue;
            ++new_size;
            // Behind the cursor's end: later sockets do not try it.
            m_ports.insert(port);
        }
        s->set_stun_config(m_config);
        s->start("fdx start", true);
        stun_session *id = s.get();
        m_batch_sessions.emplace(id, batch_entry{std::move(s), int32_t(k)});
    }
    YDC_INFO(net, "[{}] notify_start_batch_fd, origin_size:{}, bind_success_size:{}, new_size:{}", m_log_prefix,
             origin_size, bind_success_size, new_size);
    if (!m_batch_timer_started) {
        m_batch_timer_started = true;
        start_batch_timer();
    }
    return 0;
}

int32_t session_stun_mng_impl::notify_stop_batch()
{
    YDC_INFO(net, "[{}] <notify_stop_batch>", m_log_prefix);
    disarm(m_batch_timer, m_batch_timer_armed);
    m_batch_owed_us = 0;
    stop_batch_sessions("<notify_stop_batch>", 1);
    m_fd_cursor_started = false;
    return 0;
}

void session_stun_mng_impl::start_batch_timer()
{
    const uint32_t us = m_config ? m_config->send_packet_us : 0;
    // The library's timers count whole milliseconds: the next tick comes once
    // a probe is owed, and what a tick leaves over is carried to the next, so
    // a pace of 1.5 ms ticks after 2 ms and 1 ms in turn.
    m_batch_tick_ms = us > m_batch_owed_us ? std::max<uint64_t>(1, (us - m_batch_owed_us + 999) / 1000) : 1;
    m_batch_timer_armed = true;
    m_batch_timer.expires_after(std::chrono::milliseconds(m_batch_tick_ms));
    auto me = self<session_stun_mng_impl>();
    m_batch_timer.async_wait([me](const boost::system::error_code &ec) {
        try {
            me->on_batch_timer(ec);
        } catch (const std::exception &e) {
            YDC_ERROR(net, "[{}] <on_batch_timer>, exception:{}", me->m_log_prefix, e.what());
        }
    });
}

void session_stun_mng_impl::on_batch_timer(const boost::system::error_code &ec)
{
    // A cancel clears the mark: an expiry that was already on its way when
    // batch punching stopped (or a session won) sends nothing.
    if (!is_running() || ec || !m_config || !m_batch_timer_armed)
        return;
    m_batch_timer_armed = false;
    p2p_stun_config &cfg = *m_config;
    // One probe per send_packet_us of the tick and what earlier ticks left
    // over; a pace of 0 (absent from the settings) sends one probe per tick.
    uint32_t count = 1;
    if (cfg.send_packet_us != 0) {
        m_batch_owed_us += m_batch_tick_ms * 1000;
        count = uint32_t(std::min<uint64_t>(m_batch_owed_us / cfg.send_packet_us, k_max_probes_per_tick));
        m_batch_owed_us %= cfg.send_packet_us;
    }
    if (m_batch_port_started && !m_batch_ports.empty() && !cfg.batch_port_list.empty() && m_first) {
        for (uint32_t i = 0; i < count; ++i) {
            bool wrapped = false;
            cfg.batch_port_list_index = advance(cfg.batch_port_list_index, cfg.batch_port_list.size(), wrapped);
            if (m_batch_port_index == m_batch_ports.size()) {
                m_batch_port_index = 0;
            } else if (wrapped) {
                if (++m_batch_port_index == m_batch_ports.size())
                    m_batch_port_index = 0;
            }
            p2p_batch_addr a = cfg.batch_port_list[cfg.batch_port_list_index];
            a.port = m_batch_ports[m_batch_port_index];
            m_first->send_probe(a, addr_batch_port, uint32_t(m_batch_port_index));
        }
    }
    if (m_batch_fd_started && !m_batch_fd_done && !m_batch_sessions.empty() && !cfg.batch_fd_list.empty()) {
        for (uint32_t i = 0; i < count; ++i) {
            bool wrapped = false;
            cfg.batch_fd_list_index = advance(cfg.batch_fd_list_index, cfg.batch_fd_list.size(), wrapped);
            if (!m_fd_cursor_started) {
                m_fd_cursor_started = true;
                m_fd_cursor = m_batch_sessions.begin();
            } else if (wrapped && m_fd_cursor != m_batch_sessions.end()) {
                ++m_fd_cursor;
            }
            if (m_fd_cursor == m_batch_sessions.end()) {
                m_batch_fd_done = true;
                break;
            }
            if (m_fd_cursor->second.session)
                m_fd_cursor->second.session->send_probe(cfg.batch_fd_list[cfg.batch_fd_list_index], addr_batch_fd,
                                                        uint32_t(m_fd_cursor->second.index));
        }
    }
    start_batch_timer();
}

} // namespace yd_cloud
