#include "client_net.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/write.hpp>
#include <cstring>

#include "global_config.h"
#include "log.h"
#include "net_resolve.h"
#include "ssl_context_manager.h"

namespace yd_cloud {

const char *client_status_name(int status)
{
    switch (status) {
    case 0: return "uninitialized";
    case 1: return "connecting";
    case 2: return "success";
    case 3: return "inited";
    case 4: return "logined";
    case 5: return "subscribed";
    case 6: return "send_ready";
    case 7: return "close";
    default: return "unknown";
    }
}

std::string mask_addr(const std::string &host, int port)
{
    size_t first = host.find('.');
    size_t last = host.rfind('.');
    if (first == std::string::npos) {
        first = host.find(':');
        last = host.rfind(':');
    }
    std::string out;
    if (first != std::string::npos && last != std::string::npos && first < last)
        out = host.substr(0, first) + "***" + host.substr(last + 1);
    else
        out = "null";
    return out + "_" + std::to_string(port);
}

using tcp = boost::asio::ip::tcp;

client_net_core::client_net_core(io_context &ctx, const std::string &did, const std::string &type_name,
                                 bool log_enabled)
    : client_base(ctx, did, type_name, 0, log_enabled), m_timer(ctx)
{
}

client_net_core::~client_net_core()
{
    m_timer.cancel();
}

void client_net_core::set_addr(const std::string &host, int port)
{
    m_host = host;
    m_port = port;
    m_log_addr = mask_addr(host, port);
}

client_net<tcp>::client_net(io_context &ctx, const std::string &did, const std::string &type_name)
    : client_net_core(ctx, did, type_name, true), m_resolver(ctx), m_socket(ctx)
{
}

client_net<tcp>::~client_net() = default;

void client_net<tcp>::set_remote_endpoint(const tcp::endpoint &ep)
{
    m_remote_endpoint = ep;
    m_log_addr = mask_addr(ep.address().to_string(), ep.port());
}

void client_net_core::set_time_out(uint32_t conn_ms, uint32_t heart_beat_ms, uint32_t recv_ms)
{
    auto apply = [](uint32_t &cur, uint32_t v) {
        if (v == 0 || v == cur)
            return;
        cur = v < 1000 ? 1000 : v;
    };
    apply(m_conn_time_out, conn_ms);
    apply(m_heart_beat_interval, heart_beat_ms);
    apply(m_recv_time_out, recv_ms);
    m_recv_idle_ms = 0;
}

void client_net<tcp>::init_tls(const std::string &extension, const std::string &server_name)
{
    if (m_tls_stream)
        return;
    const std::string ca = ssl_context_manager::instance().ca_bundle();
    init_ssl_context(m_tls_context, m_host, ca.data(), ca.size());
    add_client_extension(m_tls_context, extension);
    m_tls_stream = std::make_unique<boost::asio::ssl::stream<tcp::socket &>>(m_socket, m_tls_context);
    m_server_name = server_name.empty() ? m_host : server_name;
    SSL_set_tlsext_host_name(m_tls_stream->native_handle(), m_server_name.c_str());
}

void client_net_core::start(const std::string &msg, bool is_dispatch)
{
    YDC_INFO(net, "[{}] <start>, msg:{}, is_dispatch:{}, log_ip:{}", m_log_prefix, msg, is_dispatch, m_log_addr);
    auto me = self<client_net_core>();
    if (is_dispatch)
        m_ctx.dispatch_fn([me] { me->start_in_loop(); });
    else
        m_ctx.post_fn([me] { me->start_in_loop(); });
}

void client_net_core::stop(const std::string &msg, bool is_dispatch)
{
    YDC_INFO(net, "[{}] <stop>, msg:{}", m_log_prefix, msg);
    auto me = self<client_net_core>();
    auto fn = [me] { me->stop_in_loop("call <stop>", {}, 0); };
    if (is_dispatch)
        m_ctx.dispatch_fn(fn);
    else
        m_ctx.post_fn(fn);
}

void client_net_core::arm_timer()
{
    m_timer.expires_after(std::chrono::milliseconds(1000));
    m_timer_armed = true;
    auto me = self<client_net_core>();
    m_timer.async_wait([me](const boost::system::error_code &ec) { me->handle_timer(ec); });
}

void client_net<tcp>::start_in_loop()
{
    m_running.store(1);
    process_net_status(status_connecting);
    m_recv_idle_ms = 0;
    arm_timer();
    if (m_remote_endpoint.port() != 0) {
        auto me = self<client_net<tcp>>();
        m_socket.async_connect(m_remote_endpoint,
                               [me](const boost::system::error_code &ec) { me->on_connected(ec, false); });
        return;
    }
    if (m_host.empty())
        return;
    if (auto ep = resolve_override(m_host, uint16_t(m_port))) {
        auto me = self<client_net<tcp>>();
        std::vector<tcp::endpoint> eps{*ep};
        m_ctx.post_fn([me, eps] { me->on_resolved({}, eps); });
        return;
    }
    auto me = self<client_net<tcp>>();
    m_resolver.async_resolve(m_host, std::to_string(m_port),
                             [me](const boost::system::error_code &ec, tcp::resolver::results_type res) {
                                 std::vector<tcp::endpoint> eps;
                                 for (const auto &r : res)
                                     eps.push_back(r.endpoint());
                                 me->on_resolved(ec, eps);
                             });
}

void client_net<tcp>::on_resolved(const boost::system::error_code &ec, const std::vector<tcp::endpoint> &eps)
{
    m_recv_idle_ms = 0;
    if (is_running() && !ec && !eps.empty() && m_socket_usable) {
        auto me = self<client_net<tcp>>();
        boost::asio::async_connect(m_socket, eps,
                                   [me](const boost::system::error_code &cec, const tcp::endpoint &ep) {
                                       if (!cec)
                                           me->m_remote_endpoint = ep;
                                       me->on_connected(cec, true);
                                   });
    } else if (is_running()) {
        stop_in_loop("<async_resolve> err", ec, 0);
    }
}

void client_net<tcp>::on_connected(const boost::system::error_code &ec, bool)
{
    m_recv_idle_ms = 0;
    if (record_local_ip && !ec) {
        boost::system::error_code lec;
        auto local = m_socket.local_endpoint(lec);
        if (!lec)
            global_config::instance().set_local_ip(local.address().to_string());
    }
    if (usable(ec)) {
        if (m_tls_stream) {
            auto me = self<client_net<tcp>>();
            m_tls_stream->async_handshake(boost::asio::ssl::stream_base::client,
                                          [me](const boost::system::error_code &hec) {
                                              if (me->usable(hec))
                                                  me->start_session(hec, 0);
                                              else if (me->is_running())
                                                  me->stop_in_loop("<handle_handshake> err", hec, 0);
                                          });
        } else {
            start_session(ec, 0);
        }
    } else if (is_running()) {
        stop_in_loop("<async_connect> err", ec, 0);
    }
}

void client_net<tcp>::start_session(const boost::system::error_code &ec, size_t n)
{
    if (m_session_state == -1)
        return;
    if (!usable(ec)) {
        if (is_running())
            stop_in_loop("<start_session> err", ec, 0);
        return;
    }
    if (m_session_state == 0) {
        m_session_state = 1;
        if (process_net_status(status_success) != 0) {
            m_session_state = -1;
            return;
        }
        buffer first;
        const int r = packer(first);
        if (r != 0) {
            m_session_state = -1;
            stop_in_loop("buffer <packer> err", ec, r);
            return;
        }
        if (first.readable())
            send(std::move(first));
        if (!is_running())
            return;
    } else {
        m_recv_buffer.write_pos += n;
        bool arrived = false;
        const int r = unpacker(m_recv_buffer, arrived);
        if (r != 0) {
            m_session_state = -1;
            stop_in_loop("<unpacker> err", ec, r);
            return;
        }
        if (arrived)
            m_recv_idle_ms = 0;
        if (!is_running())
            return;
    }
    if (m_recv_buffer.writable() < recv_min_free || !m_recv_buffer.data) {
        if (m_recv_buffer.reserve(recv_grow_size) != 0) {
            m_session_state = -1;
            stop_in_loop("buffer <resize> err", ec, -7);
            return;
        }
    }
    auto me = self<client_net<tcp>>();
    auto space = boost::asio::buffer(m_recv_buffer.write_ptr(), m_recv_buffer.writable());
    auto done = [me](const boost::system::error_code &rec, size_t got) { me->start_session(rec, got); };
    if (m_tls_stream)
        m_tls_stream->async_read_some(space, done);
    else
        m_socket.async_read_some(space, done);
}

void client_net<tcp>::send(buffer buf)
{
    if (!is_running() || !status_connected(m_status) || buf.readable() == 0)
        return;
    m_send_queue.push_back(std::move(buf));
    if (!m_sending)
        handle_send({}, -1);
}

void client_net<tcp>::send_batch(std::deque<buffer> bufs)
{
    if (!is_running() || !status_connected(m_status) || bufs.empty())
        return;
    for (auto &b : bufs)
        m_send_queue.push_back(std::move(b));
    if (!m_sending)
        handle_send({}, -1);
}

void client_net<tcp>::handle_send(const boost::system::error_code &ec, int64_t n)
{
    m_sending = false;
    if (usable(ec)) {
        if (n != -1) {
            // The write just finished covered the first m_in_flight buffers.
            for (size_t i = 0; i < m_in_flight && !m_send_queue.empty(); ++i) {
                if (!m_send_queue.front().tag.empty())
                    YDC_INFO(none, "[{}] async_write:{}", m_log_prefix, m_send_queue.front().tag);
                m_send_queue.pop_front();
            }
        }
        m_in_flight = 0;
        while (!m_send_queue.empty() && m_send_queue.front().readable() == 0)
            m_send_queue.pop_front();
        if (m_send_queue.empty())
            return;
        m_sending = true;
        auto me = self<client_net<tcp>>();
        auto done = [me](const boost::system::error_code &wec, size_t w) { me->handle_send(wec, int64_t(w)); };
        // Buffers queued while the previous write was out leave together in
        // one write (one TLS record, one system call) instead of one each.
        size_t count = 1, bytes = m_send_queue.front().readable();
        while (count < m_send_queue.size() && bytes + m_send_queue[count].readable() <= k_coalesce_limit)
            bytes += m_send_queue[count++].readable();
        m_in_flight = count;
        boost::asio::const_buffer data;
        if (count == 1) {
            const buffer &front = m_send_queue.front();
            data = boost::asio::buffer(front.read_ptr(), front.readable());
        } else {
            m_coalesced.resize(bytes);
            uint8_t *out = m_coalesced.data();
            for (size_t i = 0; i < count; ++i) {
                const buffer &b = m_send_queue[i];
                std::memcpy(out, b.read_ptr(), b.readable());
                out += b.readable();
            }
            data = boost::asio::buffer(m_coalesced.data(), bytes);
        }
        if (m_tls_stream)
            boost::asio::async_write(*m_tls_stream, data, done);
        else
            boost::asio::async_write(m_socket, data, done);
    } else if (is_running()) {
        stop_in_loop("<handle_send> err", ec, 0);
    }
}

void client_net_core::handle_timer(const boost::system::error_code &ec)
{
    m_timer_armed = false;
    if (usable(ec)) {
        m_recv_idle_ms += 1000;
        m_elapsed_ms += 1000;
        if (status_connected(m_status)) {
            if (m_recv_idle_ms > m_recv_time_out) {
                stop_in_loop("recv_time_out", ec, 0);
                return;
            }
            if (m_heart_beat_interval && m_elapsed_ms % m_heart_beat_interval == 0) {
                buffer hb;
                if (packer_heart_beat(hb, m_recv_idle_ms, m_elapsed_ms) != 0) {
                    stop_in_loop("packer_heart_beat error", {}, 0);
                    return;
                }
                if (hb.readable())
                    send_heart_beat(std::move(hb));
            }
        } else if (m_recv_idle_ms > m_conn_time_out) {
            stop_in_loop("conn_time_out", ec, 0);
            return;
        }
        if (is_running())
            arm_timer();
    } else if (is_running() && ec != boost::asio::error::operation_aborted) {
        stop_in_loop("<handle_timer> err", ec, 0);
    }
}

int client_net_core::process_net_status(int status)
{
    if (status == m_status || (!is_running() && !m_start_pending))
        return 0;
    m_status = status;
    const int result = handle_net_status(status);
    YDC_INFO(net, "[{}] <process_net_status>, status:{}, <handle_net_status> err:{}", m_log_prefix,
             client_status_name(status), result);
    if (result != 0)
        stop_in_loop("stop by <handle_net_status>", {}, 0);
    return result;
}

void client_net_core::begin_stop(const std::string &msg, const boost::system::error_code &ec, int ret)
{
    YDC_INFO(net, "[{}] <stop_in_loop>, msg:{}, ec:{}, ret:{}", m_log_prefix, msg, ec.message(), ret);
    if (m_last_stop_reason.empty())
        m_last_stop_reason = msg;
    process_net_status(status_close);
    m_running.store(0);
}

void client_net_core::end_stop()
{
    if (m_timer_armed) {
        m_timer.cancel();
        m_timer_armed = false;
    }
}

void client_net<tcp>::stop_in_loop(const std::string &msg, const boost::system::error_code &ec, int ret)
{
    begin_stop(msg, ec, ret);
    m_resolver.cancel();
    if (m_socket.is_open()) {
        m_socket_usable = false;
        boost::system::error_code ign;
        m_socket.shutdown(tcp::socket::shutdown_both, ign);
        m_socket.close(ign);
    }
    end_stop();
}

} // namespace yd_cloud
