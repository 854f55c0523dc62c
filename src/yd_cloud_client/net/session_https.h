#pragma once
// One HTTPS GET with a whole-request time-out; the status and body, or an
// error text, go to a callback once.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>

#include "client_base.h"
#include "clock.h"

namespace yd_cloud {

class session_https : public client_base {
public:
    using callback = std::function<void(const std::shared_ptr<session_https> &, int, std::string_view)>;
    // Largest body accepted; a longer reply is a read error.
    static constexpr uint64_t k_body_limit = 1024 * 1024;
    static constexpr int k_timeout_ms = 15000;

    explicit session_https(io_context &ctx);
    ~session_https() override;

    void get(const std::string &host, const std::string &target, callback cb);
    void stop();
    // The port the request goes to (443; the resolve seam may map it).
    static constexpr uint16_t k_port = 443;

private:
    void start_in_loop();
    void on_resolved(const boost::system::error_code &ec, const std::vector<boost::asio::ip::tcp::endpoint> &eps);
    void report(const boost::system::error_code &ec, const std::string &step);
    void stop_in_loop();

    std::string m_host;
    boost::asio::ip::tcp::resolver m_resolver;
    boost::asio::ssl::context m_tls{boost::asio::ssl::context::tls_client};
    std::unique_ptr<boost::beast::ssl_stream<boost::beast::tcp_stream>> m_stream;
    boost::beast::flat_buffer m_buffer;
    boost::beast::http::request<boost::beast::http::empty_body> m_request;
    std::unique_ptr<boost::beast::http::response_parser<boost::beast::http::string_body>> m_parser;
    timer m_timer;
    callback m_callback;
};

} // namespace yd_cloud
