/*
 * Sends one search request to the discovery group from a socket per local IPv4 address and passes
 * the devices' replies to a callback until a timer or a caller ends it. start() checks the JSON
 * and posts run_search_start(), which gets sockets and key from init(), arms the receives and the
 * timer, then sends. Timeout and caller both end in stop_search(), where m_searching admits one of
 * them to stop_step(), which closes the sockets and gives the null notice. Nothing clears
 * m_stop_requested, so a session serves one search.
 */
#include "session_multi.h"

#include <algorithm>
#include <chrono>
#include <mutex>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <boost/asio/ip/multicast.hpp>
#include <boost/asio/ip/udp.hpp>

#include "json_util.h"
#include "log.h"
#include "multicast.pb.h"
#include "ydjson.h"

namespace yd_cloud {

namespace {

namespace ip = boost::asio::ip;

std::mutex g_source_lock;
session_multi::address_source g_source;

// The host's IPv4 addresses on interfaces that are up, carry multicast and
// are not loopback, in the order the system lists them. The host's name is
// no guide: a Debian host maps it to 127.0.1.1 in /etc/hosts, and one
// resolved by DNS gives a single address, so a search through the resolver's
// answer would leave on loopback alone and find nothing.
bool interface_addresses(std::vector<ip::address> *out)
{
    ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    for (const ifaddrs *i = list; i; i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET)
            continue;
        if (!(i->ifa_flags & IFF_UP) || !(i->ifa_flags & IFF_MULTICAST) || (i->ifa_flags & IFF_LOOPBACK))
            continue;
        const auto *sin = reinterpret_cast<const sockaddr_in *>(i->ifa_addr);
        out->push_back(ip::address_v4(ntohl(sin->sin_addr.s_addr)));
    }
    freeifaddrs(list);
    return true;
}

bool host_addresses(std::vector<ip::address> *out)
{
    {
        // The source runs with the lock held, so it must not call set_address_source() itself:
        // std::mutex is not recursive.
        std::lock_guard<std::mutex> lock(g_source_lock);
        if (g_source)
            return g_source(out);
    }
    return interface_addresses(out);
}

// An unsigned 32-bit member: absent or null reads as 0, a boolean as 0 or 1,
// a number in range as its whole part; anything else is refused.
bool read_unsigned(const Json::Value &root, const char *key, uint32_t *out)
{
    const Json::Value &v = ydjson::at(root, key);
    // The range test on d keeps the cast defined: 2.9 becomes 2 and 4294967295.5 becomes
    // 4294967295, while 4294967296 would not fit in uint32_t.
    double d = 0;
    if (v.isNull())
        *out = 0;
    else if (v.isBool())
        *out = v.asBool() ? 1u : 0u;
    else if (ydjson::to_int(v, *out))
        return true;
    else if (v.isDouble() && ydjson::to_double(v, d) && d >= 0 && d < 4294967296.0)
        *out = uint32_t(d);
    else
        return false;
    return true;
}

} // namespace

std::vector<boost::asio::ip::address> session_multi::default_addresses()
{
    std::vector<ip::address> out;
    interface_addresses(&out);
    return out;
}

void session_multi::set_address_source(address_source src)
{
    std::lock_guard<std::mutex> lock(g_source_lock);
    g_source = std::move(src);
}

// make_address_v4() throws on text that is not a dotted IPv4 address, so a bad group address fails
// here and not in the search.
session_multi::session_multi(io_context &io, const std::string &group_address)
    : m_io(io),
      m_group_endpoint(ip::make_address_v4(group_address), k_group_port),
      m_search_timer(io),
      m_log_prefix(fmt::format("this:{}, type:{}", static_cast<const void *>(this), "session_multi"))
{
}

session_multi::~session_multi() = default;

int32_t session_multi::start(const multi_search_param *param)
{
    if (!param)
        return -1;
    Json::Value root;
    if (!param->json || !parse_json(param->json, &root))
        return -1;
    if (!root.isObject() && !root.isNull())
        return -1;
    uint32_t delay = 0, time = 0;
    // Both values go to locals first, so a bad "time" leaves the session's fields untouched even
    // when "delay" was good.
    if (!read_unsigned(root, "delay", &delay) || !read_unsigned(root, "time", &time))
        return -1;
    m_delay = delay;
    // Values from 2147483648 up turn negative here: 4294967295 becomes -1, which
    // run_search_start() treats as a zero window.
    m_search_time = int32_t(time);
    m_callback = param->callback;
    m_user = param->user;
    return start_search();
}

int32_t session_multi::start_search()
{
    // The posted step holds the session, which must already be owned by a shared_ptr or
    // shared_from_this() throws. The returned 0 means queued: a later init() failure is logged and
    // brings no callback.
    auto self = shared_from_this();
    m_io.post_fn([self] { self->run_search_start(); });
    return 0;
}

int32_t session_multi::init()
{
    std::vector<ip::address> addresses;
    if (!host_addresses(&addresses))
        return -1;
    for (const ip::address &a : addresses) {
        if (!a.is_v4())
            continue;
        auto s = std::make_shared<socket_entry>(m_io);
        boost::system::error_code ec;
        s->sock.open(ip::udp::v4(), ec);
        if (ec)
            return -1;
        s->sock.set_option(boost::asio::socket_base::reuse_address(true), ec);
        if (ec)
            return -1;
        s->sock.set_option(ip::multicast::enable_loopback(false), ec);
        if (ec)
            return -1;
        // Port 0 lets the system pick a free port for each socket. All bind to the wildcard
        // address, so the outbound interface set below is what ties a socket to its own local
        // address.
        s->sock.bind(ip::udp::endpoint(ip::address_v4::any(), 0), ec);
        if (ec)
            return -1;
        boost::system::error_code if_ec, join_ec;
        s->sock.set_option(ip::multicast::outbound_interface(a.to_v4()), if_ec);
        s->sock.set_option(ip::multicast::join_group(m_group_endpoint.address().to_v4(), a.to_v4()), join_ec);
        if (if_ec || join_ec) {
            YDC_INFO(net, "[{}] <init multi search> join multi group error:{}", m_log_prefix,
                     (join_ec ? join_ec : if_ec).message());
            return -1;
        }
        YDC_INFO(net, "[{}] <init multi search> get native ip:{}", m_log_prefix, a.to_string());
        m_sockets.push_back(std::move(s));
    }
    m_key = search_key::generate();
    if (!m_key)
        return -1;
    m_initialised = true;
    YDC_INFO(net, "[{}] <init multi search> check native sockets num:{}", m_log_prefix, m_sockets.size());
    return 0;
}

void session_multi::run_search_start()
{
    if (m_stop_requested.load())
        return;
    if (!m_initialised) {
        const int32_t r = init();
        if (r != 0) {
            YDC_INFO(net, "[{}] <start multi search> init failed {}", m_log_prefix, r);
            return;
        }
    }
    // With no IPv4 address there is nothing to send from: the search does not begin and no end
    // notice follows.
    if (m_sockets.empty())
        return;

    multicast::Multicast request;
    request.set_public_key(m_key->key_blob_string());
    auto *search = request.mutable_search_device_request();
    search->set_filter_manufacture(false);
    search->set_delay(m_delay);
    const std::string datagram = std::string("\x11\xAA", 2) + request.SerializeAsString();

    m_searching.store(true);
    // A stop on another thread may have come between the check above and
    // here without seeing the search: whichever of the two clears the flag
    // first decides. If it is this start, the search never began and no
    // callback comes; else the stop's own step ends what follows.
    if (m_stop_requested.load() && m_searching.exchange(false))
        return;
    auto self = shared_from_this();
    // Zero or a negative time closes the window at once.
    m_search_timer.expires_after(std::chrono::milliseconds(std::max<int32_t>(m_search_time, 0)));
    // The timer, receive and send handlers each hold self, so the session lives until the last of
    // them has run, even if the caller lets go of it.
    m_search_timer.async_wait([self](const boost::system::error_code &ec) { self->handle_timeout(ec); });
    for (const socket_ptr &s : m_sockets)
        arm_receive(s);
    for (const socket_ptr &s : m_sockets) {
        // async_send_to() does not copy the bytes, so the handler's capture keeps this string
        // alive until the send completes.
        auto copy = std::make_shared<std::string>(datagram);
        s->sock.async_send_to(boost::asio::buffer(*copy), m_group_endpoint,
                              [self, copy](const boost::system::error_code &ec, size_t n) {
                                  self->handle_send_message(copy, ec, n);
                              });
    }
    YDC_INFO(net, "[{}] <start multi search>", m_log_prefix);
}

void session_multi::arm_receive(const socket_ptr &s)
{
    // The handler keeps this buffer and the socket entry, whose sender_slot the receive fills,
    // alive until it has run.
    auto buf = std::make_shared<std::vector<uint8_t>>(k_recv_size, 0);
    auto self = shared_from_this();
    s->sock.async_receive_from(boost::asio::buffer(*buf), s->sender_slot,
                               [self, buf, s](const boost::system::error_code &ec, size_t n) {
                                   self->handle_recv_message(buf, ec, n, s);
                               });
}

void session_multi::handle_recv_message(const std::shared_ptr<std::vector<uint8_t>> &buf,
                                        const boost::system::error_code &ec, size_t bytes, const socket_ptr &s)
{
    if (!m_searching.load() || ec)
        return;
    // The length test guards both byte reads and keeps bytes - 2 from wrapping. A datagram with
    // another prefix is not opened, yet receiving goes on.
    if (bytes >= 2 && (*buf)[0] == 0x11 && (*buf)[1] == 0xAA) {
        int32_t r = 0;
        m_io.sync_post([&] { r = decrypt_message(buf->data() + 2, bytes - 2); }, __func__, __LINE__);
        if (r != 0)
            YDC_INFO(net, "[{}] <handle decrypt message> decrypt message failed ", m_log_prefix);
    }
    YDC_INFO(net, "[{}] <handle multi search message> response from ip:{} port:{}", m_log_prefix,
             s->sender_slot.address().to_string(), s->sender_slot.port());
    // The callback may have stopped the search and closed this socket.
    if (!m_searching.load() || !s->sock.is_open())
        return;
    arm_receive(s);
}

void session_multi::handle_send_message(const std::shared_ptr<std::string> &, const boost::system::error_code &,
                                        size_t)
{
}

void session_multi::handle_timeout(const boost::system::error_code &ec)
{
    // ec is not needed: stop_step() cancels the timer only after m_searching was cleared, so a
    // cancelled wait finds false and does nothing.
    if (m_searching.load())
        stop_search();
}

void session_multi::stop_search()
{
    // Stored before m_searching is read, while the start sets m_searching before it reads this
    // flag, so at least one side sees the other.
    m_stop_requested.store(true);
    // The exchange lets just one caller past, so two stops, or a stop and the timeout, give one
    // end notice between them.
    if (!m_searching.exchange(false))
        return;
    // Waits for the step, so capturing plain this is enough, and the sockets are closed and the
    // notice given on return.
    m_io.sync_post([this] { stop_step(); }, __func__, __LINE__);
}

void session_multi::stop_step()
{
    YDC_INFO(net, "[{}] <stop multi search>", m_log_prefix);
    m_search_timer.cancel();
    for (const socket_ptr &s : m_sockets) {
        if (!s->sock.is_open())
            continue;
        boost::system::error_code ignored;
        s->sock.shutdown(ip::udp::socket::shutdown_both, ignored);
        s->sock.close(ignored);
    }
    m_sockets.clear();
    if (m_callback)
        m_callback(nullptr, m_user);
}

int32_t session_multi::decrypt_message(const uint8_t *data, size_t size)
{
    if (!m_key)
        return open_bad_envelope;
    return yd_cloud::decrypt_message(*m_key, data, size, m_callback, m_user, m_log_prefix);
}

std::vector<uint16_t> session_multi::local_ports()
{
    std::vector<uint16_t> out;
    // m_sockets is changed on the io thread, so it is read there. A port that cannot be read
    // counts as 0, and after a stop the list is empty.
    m_io.sync_post(
        [&] {
            for (const socket_ptr &s : m_sockets) {
                boost::system::error_code ec;
                auto ep = s->sock.local_endpoint(ec);
                out.push_back(ec ? 0 : ep.port());
            }
        },
        __func__, __LINE__);
    return out;
}

} // namespace yd_cloud
