#pragma once
// The asynchronous TCP client, optionally over TLS, under every stream
// connection of the library. It resolves, connects, shakes hands, queues
// outgoing buffers, reads into a growing receive buffer and runs a 1000 ms
// tick for connect and receive time-outs and heartbeats; the subclass gives
// the protocol through its hooks, and a non-zero hook result stops it.

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/stream.hpp>

#include "buffer.h"
#include "client_base.h"
#include "clock.h"

namespace yd_cloud {

enum client_status : int32_t {
    status_uninitialized = 0,
    status_connecting = 1,
    status_success = 2,
    status_inited = 3,
    status_logined = 4,
    status_subscribed = 5,
    status_send_ready = 6,
    status_close = 7,
};
const char *client_status_name(int status);
inline bool status_connected(int s) { return s >= 2 && s <= 6; }

// The log form of an address: "192***10_443", "null_80".
std::string mask_addr(const std::string &host, int port);

// What the TCP and UDP clients share: the address texts of log lines, the
// time settings and the 1000 ms tick with its connect and receive time-outs
// and heartbeats, status reporting, and the first and last steps of a stop.
class client_net_core : public client_base {
public:
    client_net_core(io_context &ctx, const std::string &did, const std::string &type_name, bool log_enabled);
    ~client_net_core() override;

    void set_addr(const std::string &host, int port);
    void set_time_out(uint32_t conn_ms, uint32_t heart_beat_ms, uint32_t recv_ms);
    void start(const std::string &msg, bool is_dispatch);
    // Stops on the object's context, posted (or dispatched).
    void stop(const std::string &msg, bool is_dispatch = false);
    int process_net_status(int status);
    virtual void stop_in_loop(const std::string &msg, const boost::system::error_code &ec, int ret) = 0;

    int status() const { return m_status.load(); }
    const std::string &log_addr() const { return m_log_addr; }
    const std::string &host() const { return m_host; }
    uint32_t conn_time_out() const { return m_conn_time_out; }
    uint32_t heart_beat_interval() const { return m_heart_beat_interval; }
    uint32_t recv_time_out() const { return m_recv_time_out; }
    void reset_recv_idle() { m_recv_idle_ms = 0; }
    const std::string &last_stop_reason() const { return m_last_stop_reason; }

protected:
    virtual int packer_heart_beat(buffer &buf, uint32_t recv_idle_ms, uint32_t elapsed_ms) = 0;
    virtual int handle_net_status(int status) = 0;
    virtual void start_in_loop() = 0;
    // Queues a heartbeat like any other outgoing buffer.
    virtual void send_heart_beat(buffer buf) = 0;

    void arm_timer();
    void handle_timer(const boost::system::error_code &ec);
    // A stop's first steps (log line, reason, close status, running flag)
    // and its last (the timer).
    void begin_stop(const std::string &msg, const boost::system::error_code &ec, int ret);
    void end_stop();
    bool usable(const boost::system::error_code &ec) const { return is_running() && !ec && m_socket_usable; }

    std::string m_host;
    std::string m_log_addr;
    int32_t m_port = 0;
    timer m_timer;
    bool m_timer_armed = false;
    uint32_t m_recv_idle_ms = 0;
    uint32_t m_elapsed_ms = 0;
    bool m_socket_usable = true;
    uint32_t m_conn_time_out = 15000;
    uint32_t m_heart_beat_interval = 10000;
    uint32_t m_recv_time_out = 25000;
    std::string m_last_stop_reason;
};

template <class Proto> class client_net;

template <> class client_net<boost::asio::ip::tcp> : public client_net_core {
public:
    using tcp = boost::asio::ip::tcp;
    client_net(io_context &ctx, const std::string &did, const std::string &type_name);
    ~client_net() override;

    void init_tls(const std::string &extension, const std::string &server_name);
    void send(buffer buf);
    void send_batch(std::deque<buffer> bufs);
    void stop_in_loop(const std::string &msg, const boost::system::error_code &ec, int ret) override;

    const tcp::endpoint &remote_endpoint() const { return m_remote_endpoint; }
    bool tls_enabled() const { return bool(m_tls_stream); }
    std::string tls_server_name() const { return m_server_name; }

    bool record_local_ip = false;
    uint32_t recv_min_free = 0x8000;
    uint32_t recv_grow_size = 0x20000;

protected:
    virtual int packer(buffer &buf) = 0;
    virtual int unpacker(buffer &buf, bool &message_arrived) { return -1; }

    void set_remote_endpoint(const tcp::endpoint &ep);
    // The socket's own address; a default endpoint when it has none.
    tcp::endpoint local_endpoint() const
    {
        boost::system::error_code ec;
        tcp::endpoint ep = m_socket.local_endpoint(ec);
        return ec ? tcp::endpoint() : ep;
    }

private:
    void start_in_loop() override;
    void send_heart_beat(buffer buf) override { send(std::move(buf)); }
    void on_resolved(const boost::system::error_code &ec, const std::vector<tcp::endpoint> &eps);
    void on_connected(const boost::system::error_code &ec, bool range);
    void start_session(const boost::system::error_code &ec, size_t n);
    void handle_send(const boost::system::error_code &ec, int64_t n);

    tcp::endpoint m_remote_endpoint{tcp::v4(), 0};
    tcp::resolver m_resolver;
    tcp::socket m_socket;
    int32_t m_session_state = 0;
    boost::asio::ssl::context m_tls_context{boost::asio::ssl::context::tls_client};
    std::unique_ptr<boost::asio::ssl::stream<tcp::socket &>> m_tls_stream;
    std::string m_server_name;
    bool m_sending = false;
    std::deque<buffer> m_send_queue;
    // Buffers that the write in flight covers, and the bytes of a write that
    // gathers several (the TLS layer writes one contiguous range at a time).
    size_t m_in_flight = 0;
    std::vector<uint8_t> m_coalesced;
    static constexpr size_t k_coalesce_limit = 16 * 1024;
    buffer m_recv_buffer;
};

using client_net_tcp = client_net<boost::asio::ip::tcp>;

} // namespace yd_cloud
