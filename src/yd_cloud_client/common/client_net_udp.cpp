#include "client_net_udp.h"

#include <sys/socket.h>
#include <netinet/in.h>

#include <boost/asio/ip/multicast.hpp>
#include <cstring>

#include "log.h"
#include "net_resolve.h"

namespace yd_cloud {

using udp = boost::asio::ip::udp;

client_net<udp>::client_net(io_context &ctx, const std::string &did, bool log_enabled)
    : client_net_core(ctx, did, "session_stun", log_enabled), m_resolver(ctx), m_socket(ctx)
{
}

client_net<udp>::~client_net() = default;

void client_net<udp>::set_remote_endpoint(const udp::endpoint &ep)
{
    m_remote_endpoint = ep;
    m_log_addr = mask_addr(ep.address().to_string(), ep.port());
}

void client_net<udp>::start_in_loop()
{
    m_running.store(1);
    process_net_status(status_connecting);
    m_recv_idle_ms = 0;
    arm_timer();
    if (m_remote_endpoint.port() != 0 || m_host.empty()) {
        open_socket();
        return;
    }
    auto me = self<client_net<udp>>();
    auto resolved = [me](const boost::system::error_code &ec, const std::vector<udp::endpoint> &eps) {
        me->m_recv_idle_ms = 0;
        if (me->is_running() && !ec && !eps.empty() && me->m_socket_usable) {
            me->set_remote_endpoint(eps.front());
            me->open_socket();
        } else if (me->is_running()) {
            me->stop_in_loop("<async_resolve> err", ec, 0);
        }
    };
    if (auto ep = resolve_override(m_host, uint16_t(m_port))) {
        std::vector<udp::endpoint> eps{udp::endpoint(ep->address(), ep->port())};
        m_ctx.post_fn([resolved, eps] { resolved({}, eps); });
        return;
    }
    m_resolver.async_resolve(m_host, std::to_string(m_port),
                             [resolved](const boost::system::error_code &ec, udp::resolver::results_type res) {
                                 std::vector<udp::endpoint> eps;
                                 for (const auto &r : res)
                                     eps.push_back(r.endpoint());
                                 resolved(ec, eps);
                             });
}

void client_net<udp>::open_socket()
{
    boost::system::error_code ec;
    if (!m_bound) {
        m_socket.open(m_remote_endpoint.address().is_v4() ? udp::v4() : udp::v6(), ec);
        if (ec)
            return stop_in_loop("open error", ec, 0);
        m_socket.bind(m_local_endpoint, ec);
        if (ec)
            return stop_in_loop("bind error", ec, 0);
        m_bound = true;
        m_local_port = m_socket.local_endpoint(ec).port();
    }
    if (m_host == "255.255.255.255") {
        m_socket.set_option(boost::asio::socket_base::broadcast(true), ec);
        if (ec)
            return stop_in_loop("set broadcast error", ec, 0);
    } else if (m_remote_endpoint.address().is_v4() && m_remote_endpoint.address().to_v4().is_multicast()) {
        const auto group = m_remote_endpoint.address().to_v4();
        const auto local = m_local_endpoint.address().is_v4() ? m_local_endpoint.address().to_v4()
                                                              : boost::asio::ip::address_v4::any();
        m_socket.set_option(boost::asio::ip::multicast::join_group(group, local), ec);
        if (ec)
            return stop_in_loop("join_group error", ec, 0);
        m_socket.set_option(boost::asio::ip::multicast::outbound_interface(local), ec);
        if (ec)
            return stop_in_loop("outbound_interface error", ec, 0);
        m_socket.set_option(boost::asio::ip::multicast::enable_loopback(false), ec);
        if (ec)
            return stop_in_loop("enable_loopback error", ec, 0);
    }
    session_started();
}

void client_net<udp>::session_started()
{
    if (m_session_state != 0)
        return;
    if (!usable({})) {
        // A socket closed before the start (ports collected ahead, then
        // given back) ends the session here rather than at the next tick.
        if (is_running()) {
            m_session_state = -1;
            stop_in_loop("<start_session> err", {}, 0);
        }
        return;
    }
    m_session_state = 1;
    if (process_net_status(status_success) != 0) {
        m_session_state = -1;
        return;
    }
    buffer first;
    if (packer(first) != 0) {
        m_session_state = -1;
        return stop_in_loop("buffer <packer> err", {}, 0);
    }
    if (first.readable())
        send(std::move(first));
    if (is_running())
        next_receive();
}

bool client_net<udp>::grow_recv_buffer()
{
    if (m_recv_buffer.data && m_recv_buffer.writable() >= recv_min_free)
        return true;
    if (m_recv_buffer.reserve(recv_grow_size) == 0)
        return true;
    m_session_state = -1;
    stop_in_loop("buffer <resize> err", {}, 0);
    return false;
}

void client_net<udp>::next_receive()
{
    auto me = self<client_net<udp>>();
    if (batch_recv) {
        if (!m_non_blocking) {
            boost::system::error_code ec;
            m_socket.non_blocking(true, ec);
            m_non_blocking = true;
        }
        m_socket.async_wait(udp::socket::wait_read,
                            [me](const boost::system::error_code &ec) { me->on_readable(ec); });
        return;
    }
    if (!grow_recv_buffer())
        return;
    m_socket.async_receive_from(boost::asio::buffer(m_recv_buffer.write_ptr(), m_recv_buffer.writable()),
                                m_sender_endpoint,
                                [me](const boost::system::error_code &ec, size_t n) { me->on_received(ec, n); });
}

void client_net<udp>::on_received(const boost::system::error_code &ec, size_t n)
{
    if (m_session_state == -1)
        return;
    if (ec || !usable(ec)) {
        if (!is_running())
            return;
        // A late error about another peer (an ICMP reply to an earlier probe)
        // does not end the session.
        if (m_sender_endpoint == m_remote_endpoint || !m_socket_usable || !ec) {
            m_session_state = -1;
            return stop_in_loop("<start_session> err", ec, 0);
        }
        return next_receive();
    }
    m_recv_buffer.write_pos += n;
    bool arrived = false;
    const int r = unpacker_from(m_recv_buffer, arrived, m_sender_endpoint);
    if (r != 0) {
        m_session_state = -1;
        return stop_in_loop("<unpacker> err", ec, r);
    }
    if (arrived)
        m_recv_idle_ms = 0;
    if (is_running())
        next_receive();
}

void client_net<udp>::on_readable(const boost::system::error_code &ec)
{
    if (m_session_state == -1)
        return;
    if (!usable(ec)) {
        if (is_running()) {
            m_session_state = -1;
            stop_in_loop("<start_session> err", ec, 0);
        }
        return;
    }
    for (;;) {
        if (!grow_recv_buffer())
            return;
        if (m_recv_buffer.writable() <= batch_header_size)
            break;
        uint8_t *record = m_recv_buffer.write_ptr();
        sockaddr_in6 from{};
        static_assert(sizeof(from) == batch_addr_size, "the record holds the larger socket address form");
        socklen_t from_len = sizeof(from);
        const ssize_t got = ::recvfrom(m_socket.native_handle(), record + batch_header_size,
                                       m_recv_buffer.writable() - batch_header_size, MSG_DONTWAIT,
                                       reinterpret_cast<sockaddr *>(&from), &from_len);
        if (got <= 0)
            break;
        const uint32_t addr_size = batch_addr_size, length = uint32_t(got);
        std::memset(record, 0, 8);
        std::memcpy(record + 8, &addr_size, 4);
        std::memcpy(record + 12, &from, batch_addr_size);
        std::memcpy(record + 40, &length, 4);
        m_recv_buffer.write_pos += batch_header_size + size_t(got);
    }
    if (m_recv_buffer.readable()) {
        bool arrived = false;
        const int r = unpacker_batch(m_recv_buffer, arrived);
        if (r != 0) {
            m_session_state = -1;
            return stop_in_loop("<unpacker> err", ec, r);
        }
        if (arrived)
            m_recv_idle_ms = 0;
    }
    if (is_running())
        next_receive();
}

void client_net<udp>::send(buffer buf)
{
    if (!is_running() || !status_connected(m_status) || buf.readable() == 0)
        return;
    m_send_queue.push_back(std::move(buf));
    if (!m_sending)
        handle_send({}, false);
}

void client_net<udp>::handle_send(const boost::system::error_code &ec, bool done_one)
{
    m_sending = false;
    if (!usable(ec)) {
        if (is_running())
            stop_in_loop("<handle_send> err", ec, 0);
        return;
    }
    if (done_one && !m_send_queue.empty())
        m_send_queue.pop_front();
    while (!m_send_queue.empty() && m_send_queue.front().readable() == 0)
        m_send_queue.pop_front();
    if (m_send_queue.empty())
        return;
    const buffer &front = m_send_queue.front();
    udp::endpoint to;
    if (front.endpoint.port() != 0)
        to = front.endpoint;
    else if (m_remote_endpoint.port() != 0)
        to = m_remote_endpoint;
    else
        return stop_in_loop("udp send addr empty", {}, 0);
    m_sending = true;
    auto me = self<client_net<udp>>();
    m_socket.async_send_to(boost::asio::buffer(front.read_ptr(), front.readable()), to,
                           [me](const boost::system::error_code &wec, size_t) { me->handle_send(wec, true); });
}

void client_net<udp>::stop_in_loop(const std::string &msg, const boost::system::error_code &ec, int ret)
{
    begin_stop(msg, ec, ret);
    m_resolver.cancel();
    if (m_socket.is_open()) {
        m_socket_usable = false;
        boost::system::error_code ign;
        m_socket.shutdown(udp::socket::shutdown_both, ign);
        m_socket.close(ign);
    }
    end_stop();
}

uint16_t client_net<udp>::force_close_socket()
{
    uint16_t port = 0;
    auto me = self<client_net<udp>>();
    m_ctx.sync_post(
        [me, &port] {
            if (me->m_socket.is_open()) {
                me->m_socket_usable = false;
                boost::system::error_code ign;
                me->m_socket.shutdown(udp::socket::shutdown_both, ign);
                me->m_socket.close(ign);
            }
            port = me->m_local_port;
            me->m_local_port = 0;
        },
        __func__, __LINE__);
    return port;
}

uint16_t client_net<udp>::bind_port(uint16_t port)
{
    if (m_bound)
        return 0;
    m_local_endpoint.port(port);
    boost::system::error_code ec;
    m_socket.open(m_local_endpoint.address().is_v4() ? udp::v4() : udp::v6(), ec);
    if (ec)
        return 0;
    m_socket.bind(m_local_endpoint, ec);
    if (ec) {
        boost::system::error_code ign;
        m_socket.close(ign);
        return 0;
    }
    m_bound = true;
    m_local_port = m_socket.local_endpoint(ec).port();
    return m_local_port;
}

uint16_t client_net<udp>::bind_port_sync(uint16_t port)
{
    uint16_t got = 0;
    auto me = self<client_net<udp>>();
    m_ctx.sync_post([me, port, &got] { got = me->bind_port(port); }, __func__, __LINE__);
    return got;
}

int client_net<udp>::receive_buffer_size()
{
    boost::asio::socket_base::receive_buffer_size option;
    boost::system::error_code ec;
    m_socket.get_option(option, ec);
    return ec ? 0 : option.value();
}

void client_net<udp>::set_receive_buffer_size(int bytes)
{
    boost::system::error_code ec;
    m_socket.set_option(boost::asio::socket_base::receive_buffer_size(bytes), ec);
}

} // namespace yd_cloud
