#include "session_https.h"

#include <boost/asio/connect.hpp>

#include "log.h"
#include "net_resolve.h"
#include "ssl_context_manager.h"

namespace yd_cloud {

namespace http = boost::beast::http;
using tcp = boost::asio::ip::tcp;

session_https::session_https(io_context &ctx)
    : client_base(ctx, "domain_search"), m_resolver(ctx), m_timer(ctx)
{
}

session_https::~session_https()
{
    m_timer.cancel();
}

void session_https::get(const std::string &host, const std::string &target, callback cb)
{
    m_request.version(11);
    m_request.method(http::verb::get);
    m_request.target(target);
    m_request.set(http::field::host, host);
    m_request.set(http::field::user_agent, "Boost.Beast/266");
    m_host = host;
    m_callback = std::move(cb);
    m_running.store(1);
    auto me = self<session_https>();
    m_ctx.post_fn([me] { me->start_in_loop(); });
}

void session_https::stop()
{
    m_running.store(0);
    auto me = self<session_https>();
    m_ctx.post_fn([me] { me->stop_in_loop(); });
}

void session_https::stop_in_loop()
{
    m_timer.cancel();
    m_resolver.cancel();
    boost::system::error_code ign;
    if (m_stream)
        boost::beast::get_lowest_layer(*m_stream).socket().close(ign);
}

void session_https::start_in_loop()
{
    if (!is_running())
        return;
    auto me = self<session_https>();
    // The TLS context is complete before the connection's TLS object is made
    // from it, so the trust store, verify callback and minimum version hold.
    const std::string ca = ssl_context_manager::instance().ca_bundle();
    init_ssl_context(m_tls, m_host, ca.data(), ca.size());
    m_stream = std::make_unique<boost::beast::ssl_stream<boost::beast::tcp_stream>>(m_ctx, m_tls);
    m_timer.expires_after(std::chrono::milliseconds(k_timeout_ms));
    m_timer.async_wait([me](const boost::system::error_code &ec) {
        if (!ec && me->is_running())
            me->report({}, "tiemout");
    });
    if (auto ep = resolve_override(m_host, k_port)) {
        std::vector<tcp::endpoint> eps{*ep};
        m_ctx.post_fn([me, eps] { me->on_resolved({}, eps); });
        return;
    }
    m_resolver.async_resolve(m_host, "443", [me](const boost::system::error_code &ec, tcp::resolver::results_type r) {
        std::vector<tcp::endpoint> eps;
        for (const auto &e : r)
            eps.push_back(e.endpoint());
        me->on_resolved(ec, eps);
    });
}

void session_https::on_resolved(const boost::system::error_code &ec, const std::vector<tcp::endpoint> &eps)
{
    if (!is_running())
        return;
    if (ec || eps.empty()) {
        report(ec ? ec : boost::asio::error::host_not_found, "resolve_err");
        return;
    }
    auto me = self<session_https>();
    boost::beast::get_lowest_layer(*m_stream).async_connect(eps, [me](const boost::system::error_code &cec,
                                                                       const tcp::endpoint &) {
        if (!me->is_running())
            return;
        if (cec) {
            me->report(cec, "connect_err");
            return;
        }
        SSL *ssl = me->m_stream->native_handle();
        if (!SSL_set_tlsext_host_name(ssl, me->m_host.c_str())) {
            me->report({}, "add_sni_err");
            return;
        }
        me->m_stream->async_handshake(boost::asio::ssl::stream_base::client, [me](const boost::system::error_code &hec) {
            if (!me->is_running())
                return;
            if (hec) {
                me->report(hec, "handshake_err");
                return;
            }
            http::async_write(*me->m_stream, me->m_request, [me](const boost::system::error_code &wec, size_t) {
                if (!me->is_running())
                    return;
                if (wec) {
                    me->report(wec, "write_err");
                    return;
                }
                me->m_parser = std::make_unique<http::response_parser<http::string_body>>();
                me->m_parser->body_limit(k_body_limit);
                http::async_read(*me->m_stream, me->m_buffer, *me->m_parser,
                                 [me](const boost::system::error_code &rec, size_t) {
                                     if (!me->is_running())
                                         return;
                                     if (rec) {
                                         me->report(rec, "read_err");
                                         return;
                                     }
                                     const auto &res = me->m_parser->get();
                                     const unsigned code = res.result_int();
                                     if (code == 200) {
                                         if (me->m_callback) {
                                             auto cb = std::move(me->m_callback);
                                             me->m_callback = nullptr;
                                             cb(me, 200, res.body());
                                         }
                                     } else {
                                         me->report({}, fmt::format("http_res_not_200, code:{}", code));
                                     }
                                     me->m_stream->async_shutdown([me](const boost::system::error_code &) {});
                                 });
            });
        });
    });
}

void session_https::report(const boost::system::error_code &ec, const std::string &step)
{
    if (!is_running())
        return;
    if (m_callback) {
        const std::string text = ec ? fmt::format("ec:{}, msg:{}", ec.message(), step) : step;
        auto cb = std::move(m_callback);
        m_callback = nullptr;
        cb(self<session_https>(), 0, text);
    }
    stop();
}

} // namespace yd_cloud
