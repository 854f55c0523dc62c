#pragma once
// The transport of one RTSP conversation: RTSP directly over TCP, or tunnelled
// in HTTP or HTTPS (a GET channel that carries answers and interleaved data,
// a POST channel that carries base64-encoded requests). A watchdog calls the
// owner's timeout callable after ten ticks without received data.
//
// Every operation and completion runs on the owner's strand; completions of a
// stopped connection report nothing (except a direct connect still pending,
// which ends with operation_aborted).

#include "io_pool.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>

#include <functional>
#include <memory>
#include <string>

namespace rtsp::rtsp_client {

class connection_http;

class connection : public std::enable_shared_from_this<connection> {
public:
    using connect_handler = std::function<void(const boost::system::error_code &, bool)>;
    using write_handler = std::function<void(const boost::system::error_code &)>;
    using read_handler = std::function<void(const boost::system::error_code &, size_t)>;

    connection(hl::strand_t strand, uint32_t channel, uint32_t stream, int transport,
               std::function<void()> on_timeout);
    ~connection();

    void connect(const std::string &host, const std::string &port, const std::string &path, connect_handler handler);
    // The buffer must stay valid until the handler runs.
    void send(const void *data, size_t size, write_handler handler);
    void receive(void *data, size_t size, read_handler handler);
    void stop();

    uint16_t local_port() const { return local_port_; }

private:
    void arm_watchdog();

    hl::strand_t strand_;
    bool stopped_ = false;
    int transport_;
    boost::asio::ip::tcp::resolver resolver_;
    boost::asio::ip::tcp::socket socket_;
    boost::asio::steady_timer tick_timer_;
    int tick_count_ = 0;
    const int tick_limit_ = 10;
    std::function<void()> on_timeout_;
    uint32_t channel_, stream_;
    std::shared_ptr<connection_http> tunnel_;
    uint16_t local_port_ = 0;
};

// The HTTP(S) tunnel: its two channels and its step sequence.
class connection_http : public std::enable_shared_from_this<connection_http> {
public:
    class conn_impl;
    connection_http(hl::strand_t strand, uint32_t channel, uint32_t stream);
    ~connection_http();

    void connect(const std::string &host, const std::string &port, const std::string &path, bool use_tls,
                 connection::connect_handler handler);
    void write(const void *data, size_t size, connection::write_handler handler);
    void read(void *data, size_t size, connection::read_handler handler);
    void stop();
    bool stopped() const { return stopped_; }
    const std::string &session_cookie() const { return cookie_; }

private:
    void go(const boost::system::error_code &ec, bool failed);

    hl::strand_t strand_;
    int state_ = 0;
    bool stopped_ = false;
    std::shared_ptr<conn_impl> get_, post_;
    std::string path_;
    std::string cookie_;
    std::string request_;
    connection::connect_handler on_result_;
    uint32_t channel_, stream_;
};

} // namespace rtsp::rtsp_client
