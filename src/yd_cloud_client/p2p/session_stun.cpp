#include "session_stun.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>
#include <exception>

#include <fmt/format.h>
#include <openssl/crypto.h>

#include "json_util.h"
#include "log.h"

namespace yd_cloud {

namespace {

using udp = boost::asio::ip::udp;

// What a receive or status step throws must not leave the socket's
// handler: the step fails with this result instead (the session stops).
constexpr int32_t k_exception_result = -7;

uint32_t endpoint_ipv4_le(const udp::endpoint &ep)
{
    if (!ep.address().is_v4())
        return 0;
    const auto b = ep.address().to_v4().to_bytes();
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

uint64_t endpoint_key(const udp::endpoint &ep)
{
    return ep.address().is_v4() ? stun_msg::address_key(endpoint_ipv4_le(ep), ep.port()) : 0;
}

udp::endpoint endpoint_of(uint32_t ipv4_le, uint16_t port)
{
    const boost::asio::ip::address_v4::bytes_type b{uint8_t(ipv4_le), uint8_t(ipv4_le >> 8), uint8_t(ipv4_le >> 16),
                                                    uint8_t(ipv4_le >> 24)};
    return udp::endpoint(boost::asio::ip::address_v4(b), port);
}

std::string addr_text(const std::string &ip, uint16_t port)
{
    return fmt::format("{}:{}", ip, port);
}

std::string addr_text(const udp::endpoint &ep)
{
    return addr_text(ep.address().to_string(), ep.port());
}

// Addresses the platform listed for the device or the punch servers
// reported: the attempt's uuid may go there. An address the session only
// heard from (a null probe, a synack about somebody else) could be
// anybody's.
bool is_listed_kind(int32_t kind)
{
    return kind == addr_local_candidate || kind == addr_stun_candidate;
}

bool same_uuid(const std::string &a, const std::string &b)
{
    return !a.empty() && a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

} // namespace

session_stun::session_stun(io_context &ctx, const std::string &did, std::weak_ptr<session_stun_mng_impl> mng,
                           uint64_t start_ms, bool is_fd0, bool is_easy)
    : client_net_udp(ctx, did, is_fd0), m_is_fd0(is_fd0), m_mng(std::move(mng)),
      m_start_ms(start_ms), m_syn_timer(ctx), m_verify_timer(ctx)
{
    recv_min_free = 1536;
    recv_grow_size = 1536;
    m_last_heartbeat_log = clock::instance()->steady_ms();
}

session_stun::~session_stun()
{
    if (m_ptcp)
        m_ptcp->stop();
}

std::shared_ptr<stun_session> session_stun::make(io_context &ctx, const std::string &did,
                                                 const std::weak_ptr<session_stun_mng_impl> &mng, uint64_t start_ms,
                                                 bool is_first, bool is_easy)
{
    return std::make_shared<session_stun>(ctx, did, mng, start_ms, is_first, is_easy);
}

uint32_t session_stun::elapsed_ms() const
{
    const uint64_t now = clock::instance()->steady_ms();
    return now >= m_start_ms ? uint32_t(now - m_start_ms) : 0;
}

// ---- what the manager calls -----------------------------------------------------

uint16_t session_stun::bind(uint16_t port)
{
    return bind_port(port);
}

uint16_t session_stun::force_close_socket()
{
    return client_net_udp::force_close_socket();
}

void session_stun::start(const std::string &msg, bool is_dispatch)
{
    client_net_core::start(msg, is_dispatch);
}

void session_stun::stop(const std::string &msg, int32_t)
{
    client_net_core::stop(msg, false);
}

void session_stun::set_stun_config(const std::shared_ptr<p2p_stun_config> &config)
{
    if (!config)
        return;
    if (config->marks.size() != config->server_list.size())
        config->marks.resize(config->server_list.size());
    if (m_is_fd0)
        for (const auto &s : config->server_list)
            report(addr_text(s.ip, uint16_t(s.port)), addr_stun_server);
    m_config = config;
    set_time_out(config->create_time, config->heartbeat_time, config->client_heartbeat_timeout);
}

void session_stun::report(const std::string &address, int32_t kind)
{
    auto &r = records[address];
    r.json["host"] = address;
    r.json["state"] = "pair wait";
    if (kind != addr_stun_server)
        r.json["type"] = p2p_addr_kind_name(kind);
    r.kind = kind;
}

int32_t session_stun::set_local_candidate(const Json::Value &body)
{
    const Json::Value &list = body.isObject() ? body["candidate"] : Json::Value::nullSingleton();
    if (list.isArray()) {
        for (const auto &el : list) {
            if (m_candidates.size() >= k_max_candidates)
                break;
            const std::string ip = el.isObject() ? ydjson::text_or(el["ip"]) : std::string();
            // A number outside the port range names no port (its low 16
            // bits would name a port nobody listed).
            const uint32_t raw = el.isObject() ? ydjson::int_or<uint32_t>(el["port"], 0) : 0;
            const uint16_t port = raw <= 0xFFFF ? uint16_t(raw) : 0;
            const uint64_t key = stun_msg::address_key(ip, port);
            if (key == 0 || m_candidates.count(key) || m_batch_candidates.count(key))
                continue;
            m_candidates[key] = candidate_info{ip, port, addr_local_candidate, 0, 0, 0};
            report(addr_text(ip, port), addr_local_candidate);
        }
    }
    int32_t ret = 0;
    if (!m_candidates.empty() && !m_syn_armed) {
        ret = send_syn();
        if (ret == 0)
            start_punch_timer(punch_timer::syn, k_syn_interval_ms);
    }
    YDC_INFO(net, "[{}] <set_local_candidate>, ret:{}", m_log_prefix, ret);
    return ret;
}

int32_t session_stun::send_probe(const p2p_batch_addr &addr, int32_t kind, uint32_t index)
{
    if (!socket_is_open() || !status_connected(status()))
        return -1;
    if (addr.port == 0)
        return 0;
    const uint64_t key = stun_msg::address_key(addr.ipv4, addr.port);
    auto it = m_batch_candidates.find(key);
    if (it == m_batch_candidates.end()) {
        if (m_batch_candidates.size() >= k_max_batch_candidates)
            return 0;
        m_batch_candidates[key] =
            candidate_info{stun_msg::ipv4_text(addr.ipv4), addr.port, kind, index, elapsed_ms(), 1};
    } else {
        ++it->second.times;
    }
    send_to(stun_msg::make_syn(socket_id(), addr.ipv4, addr.port, m_config ? m_config->uuid : std::string()),
            endpoint_of(addr.ipv4, addr.port));
    return 0;
}

void session_stun::after_return_foreground()
{
    if (!m_success)
        return;
    send_to(stun_msg::make_heartbeat(), remote_endpoint());
    YDC_INFO(net, "[{}] <after_return_foreground>", m_log_prefix);
}

void session_stun::set_recv_buffer_size(uint32_t bytes)
{
    set_receive_buffer_size(int(std::min<uint32_t>(bytes, 0x7FFFFFFF)));
}

// ---- sending ----------------------------------------------------------------------

void session_stun::send_to(const std::vector<uint8_t> &bytes, const udp::endpoint &to)
{
    buffer b;
    if (b.append(bytes.data(), bytes.size()) != 0)
        return;
    b.endpoint = to;
    send(std::move(b));
}

int session_stun::packer(buffer &)
{
    if (!m_is_fd0)
        return 0;
    if (!m_verify_armed && m_config && !m_config->server_list.empty()) {
        const int32_t r = send_verify_code();
        if (r != 0)
            return r;
        start_punch_timer(punch_timer::verify, next_retransmit());
    }
    if (!m_syn_armed && !m_candidates.empty() && send_syn() == 0)
        start_punch_timer(punch_timer::syn, k_syn_interval_ms);
    return 0;
}

int session_stun::packer_heart_beat(buffer &buf, uint32_t, uint32_t)
{
    if (!m_success)
        return 0;
    const auto hb = stun_msg::make_heartbeat();
    return buf.append(hb.data(), hb.size()) == 0 ? 0 : -7;
}

uint32_t session_stun::next_retransmit()
{
    if (!m_config || m_config->retransmit.empty())
        return k_verify_default_ms;
    const auto &list = m_config->retransmit;
    if (m_retransmit_index < list.size())
        return list[m_retransmit_index++];
    return list.back();
}

int32_t session_stun::send_verify_code()
{
    if (!socket_is_open() || !m_config || m_config->server_list.empty())
        return -1;
    if (m_config->marks.size() < m_config->server_list.size())
        m_config->marks.resize(m_config->server_list.size());
    const uint32_t first = m_config->retransmit.empty() ? 50 : m_config->retransmit.front();
    const auto code = stun_msg::make_verify_code(first, m_config->pair_timeout, m_config->random);
    for (size_t i = 0; i < m_config->server_list.size(); ++i) {
        if (i < m_config->marks.size() && m_config->marks[i].ok)
            continue;
        const auto &s = m_config->server_list[i];
        if (s.port > 0xFFFF)
            continue; // not a port: never sent to
        uint32_t ip = 0;
        stun_msg::parse_ipv4(s.ip, ip); // an address that does not parse goes to 0.0.0.0
        send_to(code, endpoint_of(ip, uint16_t(s.port)));
        const std::string text = addr_text(s.ip, uint16_t(s.port));
        auto rec = records.find(text);
        if (rec != records.end() && !m_report_flags[text].verify) {
            m_report_flags[text].verify = true;
            rec->second.json["send_verify_code"] = Json::UInt(elapsed_ms());
        }
    }
    return 0;
}

int32_t session_stun::send_syn()
{
    if (!socket_is_open())
        return -1;
    const std::string uuid = m_config ? m_config->uuid : std::string();
    const uint32_t id = socket_id();
    for (auto &e : m_candidates) {
        candidate_info &c = e.second;
        if (c.port == 0)
            continue;
        if (c.send_syn == 0) {
            c.send_syn = elapsed_ms();
            ++c.times;
        }
        const uint32_t ip = uint32_t(e.first & 0xFFFFFFFFu);
        // A sender only heard from is probed without the uuid: it proves the
        // attempt only by knowing it (see handle_synack).
        send_to(stun_msg::make_syn(id, ip, c.port, is_listed_kind(c.kind) ? uuid : std::string()),
                endpoint_of(ip, c.port));
    }
    return 0;
}

void session_stun::start_punch_timer(punch_timer which, uint32_t ms)
{
    timer &t = which == punch_timer::syn ? m_syn_timer : m_verify_timer;
    (which == punch_timer::syn ? m_syn_armed : m_verify_armed) = true;
    t.expires_after(std::chrono::milliseconds(ms));
    auto me = self<session_stun>();
    t.async_wait([me, which](const boost::system::error_code &ec) {
        try {
            me->handle_punch_timer(which, ec);
        } catch (const std::exception &e) {
            YDC_ERROR(net, "[{}] <handle_punch_timer>, exception:{}", me->m_log_prefix, e.what());
        }
    });
}

void session_stun::handle_punch_timer(punch_timer which, const boost::system::error_code &ec)
{
    // Not "running": the device's candidates may come before the socket
    // starts, and syns go on from then on (a stop closes the socket).
    if (!socket_is_open() || ec || m_success)
        return;
    if (which == punch_timer::syn) {
        send_syn();
        start_punch_timer(punch_timer::syn, k_syn_interval_ms);
        return;
    }
    if (m_config && m_config->all_ok)
        return;
    send_verify_code();
    start_punch_timer(punch_timer::verify, next_retransmit());
}

// ---- receiving ---------------------------------------------------------------------

int session_stun::unpacker_from(buffer &buf, bool &arrived, const udp::endpoint &sender)
{
    int32_t r;
    try {
        r = unpacker_udp_msg(buf.read_ptr(), buf.readable(), sender, arrived);
    } catch (const std::exception &e) {
        YDC_ERROR(net, "[{}] <unpacker_from>, exception:{}", m_log_prefix, e.what());
        r = k_exception_result;
    }
    buf.read_pos = buf.write_pos = 0;
    return r;
}

int session_stun::unpacker_batch(buffer &buf, bool &arrived)
{
    // The peer's pseudo-TCP segments of a batch go to the multiplexer as one
    // batch (it groups them by conversation and lets each conversation put
    // its send path off to its last datagram); any other message first lets
    // the segments before it through, so the order of the datagrams holds.
    m_rx_segments.clear();
    m_collect_segments = true;
    auto hand_over = [this]() -> int32_t {
        if (m_rx_segments.empty())
            return 0;
        int32_t r = 0;
        try {
            if (m_ptcp)
                m_ptcp->notify_packet(m_rx_segments);
        } catch (const std::exception &e) {
            YDC_ERROR(net, "[{}] <unpacker_batch>, exception:{}", m_log_prefix, e.what());
            r = k_exception_result;
        }
        m_rx_segments.clear();
        return r;
    };
    int32_t r = for_each_record(buf, [&](const uint8_t *data, size_t size, const udp::endpoint &sender) -> int {
        if (size == 0 || data[0] != stun_msg::ptcp_data) {
            if (const int32_t h = hand_over())
                return h;
        }
        try {
            return unpacker_udp_msg(data, size, sender, arrived);
        } catch (const std::exception &e) {
            YDC_ERROR(net, "[{}] <unpacker_batch>, exception:{}", m_log_prefix, e.what());
            return k_exception_result;
        }
    });
    m_collect_segments = false;
    const int32_t h = hand_over();
    if (r == 0)
        r = h;
    buf.read_pos = buf.write_pos = 0;
    return r;
}

int32_t session_stun::unpacker_udp_msg(const uint8_t *data, size_t size, const udp::endpoint &sender, bool &arrived)
{
    if (!socket_is_open())
        return -33;
    stun_msg::view v;
    const int pr = stun_msg::read_prefix(data, size, v);
    // Anybody can send this socket anything: a datagram that cannot be one
    // of ours is dropped, never taken as the end of the punching or of the
    // path that carries the streams.
    if (pr == -1)
        return drop("short", size, sender);
    if (pr < 0)
        return drop("length_too_large", size, sender);
    if (pr == 1)
        return 0; // cut short: ignored
    // Once paired, only the peer keeps the path alive: a stranger's
    // heartbeats must not hold a path whose device has gone.
    const bool counts = !m_success || sender == remote_endpoint();
    switch (v.type) {
    case stun_msg::heartbeat: {
        if (!counts)
            return drop("heartbeat_not_from_peer", size, sender);
        arrived = true;
        const uint64_t now = clock::instance()->steady_ms();
        if (now - m_last_heartbeat_log >= k_heartbeat_log_ms) {
            YDC_INFO(net, "[{}] <dispatch_msg> recv_heartbeat", m_log_prefix);
            m_last_heartbeat_log = now;
        }
        return 0;
    }
    case stun_msg::null_probe:
        // Only the sender matters: a device whose NAT maps it elsewhere than
        // the punch servers saw shows up here, and is probed from now on.
        if (m_success || m_candidates.count(endpoint_key(sender)))
            return 0;
        add_sender(sender, m_is_fd0 ? addr_fd0_null : addr_fdx_null);
        YDC_INFO(net, "[{}] <dispatch_msg> recv_null", m_log_prefix);
        return 0;
    case stun_msg::synack: {
        arrived = counts;
        if (m_success)
            return 0;
        const int32_t r = handle_synack(v, sender);
        if (r != 0) {
            YDC_ERROR(net, "[{}] <dispatch_msg> handle_synack failed, ret:{}", m_log_prefix, r);
            return r;
        }
        YDC_INFO(net, "[{}] <dispatch_msg> recv_synack", m_log_prefix);
        return 0;
    }
    case stun_msg::ptcp_data:
        // Pseudo-TCP segments are taken from the peer alone.
        if (!m_success || !m_ptcp || sender != remote_endpoint())
            return 0;
        arrived = true;
        YDC_DEBUG(net, "[{}] send <udp::recvfrom> data to ptcp, size:{}", m_log_prefix, size);
        if (m_collect_segments)
            m_rx_segments.push_back(yd_ptcp::packet_range{v.body, v.available});
        else
            m_ptcp->notify_packet({yd_ptcp::packet_range{v.body, v.available}});
        return 0;
    case stun_msg::server_ok: {
        if (m_success)
            return 0;
        bool newly = false;
        const int32_t r = handle_ok(sender, newly);
        if (r != 0) // a batch socket, or no settings yet: nobody's ok is ours
            return drop(r == -47 ? "ok_on_batch_socket" : "ok_before_settings", size, sender);
        if (newly)
            YDC_INFO(net, "[{}] <dispatch_msg> recv_ok", m_log_prefix);
        return 0;
    }
    case stun_msg::server_candidate: {
        if (m_success)
            return 0;
        bool newly = false, from_server = false;
        const int32_t r = handle_candidate(v, sender, newly, from_server);
        if (r != 0)
            return drop(r == -48 ? "candidate_on_batch_socket" : "candidate_before_settings", size, sender);
        if (newly)
            YDC_INFO(net, "[{}] <dispatch_msg> recv_candidate", m_log_prefix);
        // The acknowledgement carries the attempt's value: it goes to the
        // configured punch servers only.
        if (from_server)
            send_to(stun_msg::make_candidate_ack(m_config->random), sender);
        return 0;
    }
    default:
        YDC_LOG(net, trace, "[{}] <unpacker_udp_msg>, recv_unknown_type:{}", m_log_prefix, int(v.type));
        return 0;
    }
}

int32_t session_stun::drop(const char *why, size_t size, const udp::endpoint &sender)
{
    ++m_dropped;
    YDC_DEBUG(net, "[{}] <unpacker_udp_msg>, dropped:{}, size:{}, from:{}, count:{}", m_log_prefix, why, size,
              mask_addr(sender.address().to_string(), sender.port()), m_dropped);
    return 0;
}

int session_stun::server_index(const udp::endpoint &sender)
{
    if (!m_config)
        return -1;
    // A later settings reply may have appended servers: every server has
    // its marks before one is looked at.
    if (m_config->marks.size() < m_config->server_list.size())
        m_config->marks.resize(m_config->server_list.size());
    const uint64_t key = endpoint_key(sender);
    for (size_t i = 0; i < m_config->server_list.size(); ++i) {
        const auto &s = m_config->server_list[i];
        if (key != 0 && stun_msg::address_key(s.ip, uint16_t(s.port)) == key && (s.port >> 16) == 0)
            return int(i);
    }
    return -1;
}

int32_t session_stun::handle_ok(const udp::endpoint &sender, bool &newly)
{
    if (!m_config)
        return -49;
    if (!m_is_fd0)
        return -47;
    const int i = server_index(sender);
    if (i < 0)
        return 0;
    const auto &s = m_config->server_list[size_t(i)];
    const std::string text = addr_text(s.ip, uint16_t(s.port));
    auto rec = records.find(text);
    if (rec != records.end() && !m_report_flags[text].ok) {
        m_report_flags[text].ok = true;
        rec->second.json["recv_ok"] = Json::UInt(elapsed_ms());
    }
    auto &mk = m_config->marks[size_t(i)];
    if (!mk.ok) {
        mk.ok = true;
        newly = true;
        bool all = true;
        for (const auto &x : m_config->marks)
            all = all && x.ok;
        if (all)
            m_config->all_ok = true;
    }
    return 0;
}

int32_t session_stun::handle_candidate(const stun_msg::view &v, const udp::endpoint &sender, bool &newly,
                                       bool &from_server)
{
    if (!m_config)
        return -49;
    if (!m_is_fd0)
        return -48;
    const int i = server_index(sender);
    from_server = i >= 0;
    if (m_config->all_candidates || i < 0)
        return 0;
    stun_msg::candidate_body c;
    if (!stun_msg::read_candidate(v, c))
        return 0; // too short to hold the addresses: ignored
    const std::string first_ip = stun_msg::ipv4_text(c.first_ipv4_le);
    const std::string second_ip = stun_msg::ipv4_text(c.second_ipv4_le);
    const auto &s = m_config->server_list[size_t(i)];
    const std::string text = addr_text(s.ip, uint16_t(s.port));
    auto rec = records.find(text);
    if (rec != records.end() && !m_report_flags[text].candidate) {
        m_report_flags[text].candidate = true;
        rec->second.json["recv_candidate"] = Json::UInt(elapsed_ms());
        rec->second.json["state"] = "pair wait";
        rec->second.json["candidate"] = addr_text(second_ip, c.second_port);
    }
    auto &mk = m_config->marks[size_t(i)];
    bool changed = false;
    if (!mk.ok) {
        mk.ok = true;
        changed = true;
    }
    if (!mk.candidate) {
        mk.candidate = true;
        newly = changed = true;
        handle_stun_candidate(second_ip, c.second_port);
        mk.first_ip = first_ip;
        mk.first_port = c.first_port;
        mk.second_ip = second_ip;
        mk.second_port = c.second_port;
    }
    if (changed) {
        bool all_ok = true, all_cand = true;
        for (const auto &x : m_config->marks) {
            all_ok = all_ok && x.ok;
            all_cand = all_cand && x.candidate;
        }
        if (all_ok)
            m_config->all_ok = true;
        if (all_cand) {
            m_config->all_candidates = true;
            check_stop_batch();
        }
    }
    return 0;
}

int32_t session_stun::handle_stun_candidate(const std::string &ip, uint16_t port)
{
    if (!m_config)
        return -49;
    auto mng = m_mng.lock();
    size_t answered = 0;
    bool same_address = false;
    uint32_t ipv4 = 0;
    stun_msg::parse_ipv4(ip, ipv4);
    const uint64_t key = stun_msg::address_key(ip, port);
    auto in_list = [&](const std::vector<p2p_batch_addr> &l) {
        for (const auto &a : l)
            if (a.ip == ip && a.port == port)
                return true;
        return false;
    };
    for (const auto &mk : m_config->marks) {
        if (!mk.candidate)
            continue;
        ++answered;
        if (mk.second_ip != ip)
            continue;
        same_address = true;
        if (mk.second_port == port) {
            if (!m_candidates.count(key) && !m_batch_candidates.count(key))
                add_candidate(ip, port, addr_stun_candidate);
            if (!in_list(m_config->batch_fd_list))
                m_config->batch_fd_list.push_back({ip, port, ipv4});
            if (!m_config->batch_fd_started && !m_config->batch_fd_list.empty()) {
                m_config->batch_fd_started = true;
                if (mng)
                    mng->notify_start_batch_fd();
            }
        } else {
            if (!in_list(m_config->batch_port_list))
                m_config->batch_port_list.push_back({ip, port, ipv4});
            if (!m_config->batch_port_started && !m_config->batch_port_list.empty()) {
                m_config->batch_port_started = true;
                if (mng)
                    mng->notify_start_batch_port();
            }
        }
    }
    // `answered` counts this server too (its flag is already set).
    if (!same_address && answered >= 2 && !m_candidates.count(key) && !m_batch_candidates.count(key))
        add_candidate(ip, port, addr_stun_candidate);
    return 0;
}

int32_t session_stun::check_stop_batch()
{
    if (!m_config)
        return -49;
    if (!m_config->batch_fd_list.empty() || m_config->server_list.size() < 2)
        return 0;
    for (size_t a = 0; a < m_config->marks.size(); ++a)
        for (size_t b = a + 1; b < m_config->marks.size(); ++b) {
            const auto &x = m_config->marks[a], &y = m_config->marks[b];
            if (x.candidate && y.candidate && x.first_ip == y.first_ip && x.first_port == y.first_port) {
                if (auto mng = m_mng.lock())
                    mng->notify_stop_batch();
                return 0;
            }
        }
    return 0;
}

int32_t session_stun::add_candidate(const std::string &ip, uint16_t port, int32_t kind)
{
    const uint64_t key = stun_msg::address_key(ip, port);
    if (key == 0)
        return 0;
    if (!m_candidates.count(key) && m_candidates.size() >= k_max_candidates) {
        // Past the bound an address is only noted: strangers cannot make
        // the socket probe any number of addresses.
        const std::string text = addr_text(ip, port);
        if (records.size() < k_max_candidates * 4 && !records.count(text))
            report(text, kind);
        return 0;
    }
    // A known address keeps its record and its report (its kind says how
    // it was first learned).
    if (m_candidates.emplace(key, candidate_info{ip, port, kind, 0, 0, 0}).second)
        report(addr_text(ip, port), kind);
    if (m_syn_armed)
        return 0;
    const int32_t r = send_syn();
    if (r == 0)
        start_punch_timer(punch_timer::syn, k_syn_interval_ms);
    return r;
}

void session_stun::add_sender(const udp::endpoint &sender, int32_t kind)
{
    if (sender.address().is_v4())
        add_candidate(sender.address().to_string(), sender.port(), kind);
}

int32_t session_stun::handle_synack(const stun_msg::view &v, const udp::endpoint &sender)
{
    stun_msg::synack_body s;
    if (!stun_msg::read_synack(v, s))
        return 0; // too short: ignored
    const std::string attempt = m_config ? m_config->uuid : std::string();
    // A device may answer with the bare 10 bytes; one that echoes a uuid
    // must echo this attempt's, else it answers another attempt.
    if (!s.uuid.empty() && !same_uuid(s.uuid, attempt))
        return 0;
    const bool proven = same_uuid(s.uuid, attempt);
    const uint64_t echoed = stun_msg::address_key(s.ipv4_le, s.port);
    const auto cand = echoed != 0 ? m_candidates.find(echoed) : m_candidates.end();
    const bool known_candidate = cand != m_candidates.end();
    const bool known_batch = echoed != 0 && m_batch_candidates.count(echoed) != 0;
    const int32_t heard = m_is_fd0 ? addr_fd0_synack : addr_fdx_synack;
    // An answer about an address nobody listed: its sender is probed.
    if (!known_candidate && !known_batch) {
        add_sender(sender, heard);
        return 0;
    }
    if (s.socket_id != socket_id())
        return 0; // another socket's syn to a known address
    // The answer to one of our syns. A bare synack proves nothing the syn
    // did not carry, so it pairs only from the address it was sent to, and
    // only when the platform or the punch servers named that address. Any
    // other sender (a NAT that maps the device's answer elsewhere, an
    // address heard from) is the peer only when it proves the attempt with
    // its uuid, which went to listed addresses alone: one null probe must
    // not let a stranger pose as the device. Otherwise the sender is probed
    // (without the uuid) and pairs once it proves itself.
    const bool listed = known_batch || (known_candidate && is_listed_kind(cand->second.kind));
    if (!proven && !(listed && endpoint_key(sender) == echoed)) {
        add_sender(sender, heard);
        return 0;
    }
    const char *tag = m_is_fd0 ? (known_candidate ? "fd0_candidate_recv_syn_ack" : "fd0_batch_port_recv_syn_ack")
                               : (known_candidate ? "fdx_candidate_recv_syn_ack" : "fdx_batch_fd_recv_syn_ack");
    select_this_stun(sender, tag, known_candidate);
    return 0;
}

int32_t session_stun::select_this_stun(const udp::endpoint &sender, const char *tag, bool known_candidate)
{
    const std::string s = addr_text(sender);
    const uint64_t key = endpoint_key(sender);
    const candidate_info *c = nullptr;
    if (known_candidate) {
        auto rec = records.find(s);
        if (rec != records.end())
            rec->second.json["state"] = "pair ok";
        auto it = m_candidates.find(key);
        if (it != m_candidates.end())
            c = &it->second;
    } else {
        auto it = m_batch_candidates.find(key);
        if (it != m_batch_candidates.end())
            c = &it->second;
    }
    m_chosen_kind = c ? c->kind : 0;
    const uint32_t now = elapsed_ms();
    summary = Json::Value(Json::objectValue);
    summary["choose_candidate"] = s;
    summary["ok_time"] = Json::UInt(now);
    summary["type"] = c ? p2p_addr_kind_name(c->kind) : "unknown";
    summary["number"] = Json::UInt(c ? c->number : 0);
    summary["random_times"] = Json::UInt(c ? c->times : 0);
    summary["send_syn"] = Json::UInt(c ? c->send_syn : 0);
    summary["recv_synack"] = Json::UInt(now);
    summary["send_keepalive"] = Json::UInt(now);
    m_log_enabled = true;
    std::weak_ptr<session_stun> weak = self<session_stun>();
    // Settings without "mtu_size" read 0, which would leave every
    // conversation without room for one byte: the default stands in.
    const uint32_t mtu_setting = m_config && m_config->mtu_size != 0 ? m_config->mtu_size : 1400;
    const uint16_t mtu = uint16_t(std::min<uint32_t>(mtu_setting, 0xFFFF));
    try {
        m_ptcp = std::make_shared<yd_ptcp::ptcp_io>(m_ctx, mtu, [weak](uint32_t conv, yd_ptcp::ptcp_state st) {
            if (auto me = weak.lock())
                me->ptcp_notify_cb_type_fun(conv, st, false);
        });
    } catch (const std::exception &) {
        m_ptcp.reset();
    }
    if (!m_ptcp) {
        YDC_ERROR(net, "[{}] ptcp:{}, <select_this_stun>, msg:{}, ret:{}", m_log_prefix, nullptr, tag, -1);
        return -1;
    }
    m_ptcp->_send_cb = [weak](hl::shared_buffer &seg, std::function<void(bool)> done) {
        if (auto me = weak.lock())
            me->ptcp_send_cb_type_fun(seg, std::move(done));
    };
    set_remote_endpoint(sender);
    batch_recv = true;
    if (m_config && m_config->recv_buf_per_stream != 0)
        set_recv_buffer_size(m_config->recv_buf_per_stream);
    const int ret = process_net_status(status_send_ready);
    YDC_INFO(net, "[{}] ptcp:{}, <select_this_stun>, msg:{}, ret:{}", m_log_prefix,
             static_cast<const void *>(m_ptcp.get()), tag, ret);
    return ret;
}

// ---- status -------------------------------------------------------------------------

int session_stun::handle_net_status(int status)
{
    if (status == status_send_ready) {
        auto mng = m_mng.lock();
        if (!mng)
            return -1;
        int32_t r;
        try {
            r = mng->notify_stun_status(pm_success, this, m_chosen_kind, std::nullopt);
        } catch (const std::exception &e) {
            YDC_ERROR(net, "[{}] <handle_net_status>, exception:{}", m_log_prefix, e.what());
            r = k_exception_result;
        }
        if (r == 0) {
            m_success = true;
            ready = true;
            send_to(stun_msg::make_heartbeat(), remote_endpoint());
        }
        return r;
    }
    if (status == status_close) {
        m_success = false;
        // A closed session lets go of its timers (and of itself) at once.
        // Every conversation is closed before the multiplexer stops; the
        // streams' last frames go to the manager with the close.
        auto resume = stop_channels();
        if (m_ptcp) {
            m_ptcp->stop();
            m_ptcp.reset();
        }
        report_close(std::move(resume));
    }
    return 0;
}

void session_stun::report_close(std::optional<last_frame_map> resume)
{
    if (m_close_reported)
        return;
    m_close_reported = true;
    // Posted: the manager may be the one stopping this session.
    std::weak_ptr<session_stun_mng_impl> weak = m_mng;
    auto me = self<session_stun>();
    m_ctx.post_fn([weak, me, resume] {
        try {
            if (auto mng = weak.lock())
                mng->notify_stun_status(pm_fail, me.get(), me->m_chosen_kind, resume);
        } catch (const std::exception &e) {
            YDC_ERROR(net, "[{}] <report_close>, exception:{}", me->m_log_prefix, e.what());
        }
    });
}

// ---- pseudo-TCP on the punched path ---------------------------------------------------

void session_stun::ptcp_send_cb_type_fun(hl::shared_buffer &segment, std::function<void(bool)> done)
{
    YDC_DEBUG(net, "[{}] call udp::sendto, count:{}", m_log_prefix, segment.size);
    if (segment.size != 0 && segment.data) {
        buffer b;
        const uint8_t prefix[5] = {stun_msg::ptcp_data, 0, 0, 0, 0};
        if (b.append(prefix, 5) == 0 && b.append(segment.data, segment.size) == 0)
            send(std::move(b));
    }
    if (done)
        m_ctx.post_fn([done] { done(true); });
}

} // namespace yd_cloud
