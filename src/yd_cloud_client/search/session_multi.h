#pragma once
// One LAN search: a search datagram through every local IPv4 address to the
// discovery group, the devices' sealed replies opened as they arrive, one
// device report per reply, and one end notice (a null text) when the window
// closes or the caller stops. Everything runs on one io context thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/asio/ip/udp.hpp>

#include "clock.h"
#include "io_pool.h"
#include "sealed_reply.h"

namespace yd_cloud {

struct multi_search_param {
    const char *json;
    multi_search_callback callback;
    void *user;
};

class session_multi : public std::enable_shared_from_this<session_multi> {
public:
    static constexpr uint16_t k_group_port = 9555;
    static constexpr size_t k_recv_size = 2048;

    // Where the host's IPv4 addresses come from; empty = the addresses of
    // the interfaces that are up, multicast-capable and not loopback (see
    // `default_addresses`). Tests put their own list here.
    using address_source = std::function<bool(std::vector<boost::asio::ip::address> *out)>;
    static void set_address_source(address_source src);
    // The addresses a search uses when no source is set, as the calling
    // thread's network sees them.
    static std::vector<boost::asio::ip::address> default_addresses();

    session_multi(io_context &io, const std::string &group_address);
    ~session_multi();

    // Reads "delay" and "time", stores the callback and posts the search
    // start; -1 (nothing stored or posted) for a null block or bad JSON.
    int32_t start(const multi_search_param *param);
    int32_t start_search();
    // Ends a running search; any thread, any number of times.
    void stop_search();
    // Opens one socket per local IPv4 address and makes the key pair.
    int32_t init();
    int32_t decrypt_message(const uint8_t *data, size_t size);

    const std::string &log_prefix() const { return m_log_prefix; }
    // For tests: the session's key and its sockets' local ports (read on io).
    const search_key *key() const { return m_key.get(); }
    std::vector<uint16_t> local_ports();
    uint32_t delay() const { return m_delay; }
    int32_t search_time() const { return m_search_time; }

private:
    struct socket_entry {
        explicit socket_entry(io_context &io) : sock(io) {}
        boost::asio::ip::udp::socket sock;
        boost::asio::ip::udp::endpoint sender_slot;
    };
    using socket_ptr = std::shared_ptr<socket_entry>;

    void run_search_start();
    void arm_receive(const socket_ptr &s);
    void handle_recv_message(const std::shared_ptr<std::vector<uint8_t>> &buf, const boost::system::error_code &ec,
                             size_t bytes, const socket_ptr &s);
    void handle_send_message(const std::shared_ptr<std::string> &copy, const boost::system::error_code &ec,
                             size_t bytes);
    void handle_timeout(const boost::system::error_code &ec);
    void stop_step();

    io_context &m_io;
    boost::asio::ip::udp::endpoint m_group_endpoint;
    timer m_search_timer;
    multi_search_callback m_callback = nullptr;
    void *m_user = nullptr;
    std::unique_ptr<search_key> m_key;
    uint32_t m_delay = 0;
    int32_t m_search_time = 0;
    bool m_initialised = false;
    std::atomic<bool> m_searching{false};
    // Set by the first stop: a search start still queued (or running) on the
    // io thread then does not begin, so nothing reaches the caller after its
    // stop has returned.
    std::atomic<bool> m_stop_requested{false};
    std::string m_log_prefix;
    std::vector<socket_ptr> m_sockets;
};

} // namespace yd_cloud
