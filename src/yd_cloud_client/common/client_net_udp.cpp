#include "client_net_udp.h"

#include <sys/socket.h>
#include <netinet/in.h>

#include <boost/asio/ip/multicast.hpp>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>

#include "log.h"
#include "net_resolve.h"
#include "udp_batch.h"

namespace yd_cloud {

using udp = boost::asio::ip::udp;

namespace {
// Marks a receive hook running (its sends wait for the flush at its end),
// also when the hook throws.
struct in_receive_mark {
    explicit in_receive_mark(bool &flag) : m_flag(flag) { m_flag = true; }
    ~in_receive_mark() { m_flag = false; }
    bool &m_flag;
};

// The batch record header in front of a datagram of `length` bytes.
void write_record_header(uint8_t *at, const sockaddr_in6 &from, size_t length)
{
    const uint32_t addr_size = client_net<udp>::batch_addr_size, n = uint32_t(length);
    std::memset(at, 0, 8);
    std::memcpy(at + 8, &addr_size, 4);
    std::memcpy(at + 12, &from, client_net<udp>::batch_addr_size);
    std::memcpy(at + 40, &n, 4);
}
} // namespace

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
            // The address only: the log lines go on naming the host.
            me->m_remote_endpoint = eps.front();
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
        if (receive_offload != m_offload_on)
            set_offload(receive_offload);
        m_socket.async_wait(udp::socket::wait_read,
                            [me](const boost::system::error_code &ec) { me->on_readable(ec); });
        return;
    }
    // A single receive takes one datagram: coalesced buffers would read as one.
    if (m_offload_on)
        set_offload(false);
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
    int r;
    {
        in_receive_mark mark(m_in_receive);
        r = unpacker_from(m_recv_buffer, arrived, m_sender_endpoint);
    }
    if (r != 0) {
        m_session_state = -1;
        return stop_in_loop("<unpacker> err", ec, r);
    }
    if (arrived)
        m_recv_idle_ms = 0;
    flush_sends();
    if (is_running())
        next_receive();
}

bool client_net<udp>::receive_batch()
{
    const size_t stride = std::max<size_t>(recv_min_free, batch_slot_min);
    size_t slots = std::clamp<size_t>(batch_slot_bytes / stride, 1, udp_batch::k_max_datagrams);
    if (batch_drain_datagrams != 0)
        slots = std::min(slots, batch_drain_datagrams);
    if (m_recv_buffer.writable() < slots * stride && m_recv_buffer.reserve(slots * stride) != 0) {
        m_session_state = -1;
        stop_in_loop("buffer <resize> err", {}, 0);
        return false;
    }
    uint8_t *const base = m_recv_buffer.write_ptr();
    udp_batch::in_slot in[udp_batch::k_max_datagrams];
    for (size_t i = 0; i < slots; ++i) {
        in[i].data = base + i * stride + batch_header_size;
        in[i].room = stride - batch_header_size;
    }
    const int got = udp_batch::receive(int(m_socket.native_handle()), in, slots);
    if (got <= 0)
        return false;
    // The datagrams landed one slot apart; the records follow each other
    // without padding, so each moves down behind the one before.
    uint8_t *out = base;
    for (int i = 0; i < got; ++i) {
        const udp_batch::in_slot &d = in[i];
        // An empty datagram carries nothing; one longer than its slot would
        // be handed on cut short (a pseudo-TCP segment would read as a
        // shorter one): both are dropped like lost datagrams.
        if (d.size == 0 || d.truncated) {
            if (d.truncated && m_log_enabled)
                YDC_DEBUG(net, "[{}] <batch_recv>, datagram over {} bytes dropped", m_log_prefix, d.room);
            continue;
        }
        if (out + batch_header_size != d.data)
            std::memmove(out + batch_header_size, d.data, d.size);
        write_record_header(out, d.from, d.size);
        out += batch_header_size + d.size;
    }
    m_recv_buffer.write_pos += uint64_t(out - base);
    return size_t(got) == slots;
}

bool client_net<udp>::receive_batch_coalesced()
{
    constexpr size_t slots = batch_offload_slots, room = batch_offload_room;
    static_assert(slots <= udp_batch::k_max_datagrams, "one call's slots");
    offload_rest &rest = m_offload_rest;
    if (!rest.pending()) {
        // Cutting a coalesced buffer into records adds a header per
        // datagram, so the buffers land apart from the records and are
        // copied into them.
        if (m_offload_area.size() < slots * room) {
            try {
                m_offload_area.resize(slots * room);
            } catch (const std::bad_alloc &) {
                m_session_state = -1;
                stop_in_loop("buffer <resize> err", {}, 0);
                return false;
            }
        }
        for (size_t i = 0; i < slots; ++i) {
            rest.in[i] = udp_batch::in_slot{};
            rest.in[i].data = m_offload_area.data() + i * room;
            rest.in[i].room = room;
        }
        const int got = udp_batch::receive(int(m_socket.native_handle()), rest.in, slots);
        rest.got = rest.slot = rest.piece = 0;
        if (got <= 0)
            return false;
        rest.got = size_t(got);
        rest.full = rest.got == slots;
        for (size_t i = 0; i < rest.got; ++i) {
            const udp_batch::in_slot &d = rest.in[i];
            rest.count[i] = udp_batch::datagram_count(d);
            // As datagram by datagram, an empty or cut one is dropped like a
            // lost one (of a cut coalesced buffer, the cut one and the rest).
            if (d.truncated && m_log_enabled)
                YDC_DEBUG(net, "[{}] <batch_recv>, buffer over {} bytes cut, {} datagram(s) kept", m_log_prefix,
                          d.room, rest.count[i]);
            if (rest.count[i] > 1)
                m_coalesced.fetch_add(1, std::memory_order_relaxed);
        }
    }
    // This drain's share, from where the last one stopped.
    const size_t limit = batch_drain_datagrams ? batch_drain_datagrams : SIZE_MAX;
    size_t need = 0;
    {
        size_t s = rest.slot, p = rest.piece, taken = 0;
        while (s < rest.got && taken < limit) {
            if (p >= rest.count[s]) {
                ++s;
                p = 0;
                continue;
            }
            need += batch_header_size + udp_batch::datagram_at(rest.in[s], p++).size;
            ++taken;
        }
    }
    if (m_recv_buffer.writable() < need && m_recv_buffer.reserve(std::max(need, slots * room)) != 0) {
        m_session_state = -1;
        stop_in_loop("buffer <resize> err", {}, 0);
        return false;
    }
    uint8_t *const base = m_recv_buffer.write_ptr();
    uint8_t *out = base;
    size_t taken = 0;
    while (rest.slot < rest.got) {
        const udp_batch::in_slot &d = rest.in[rest.slot];
        if (rest.piece >= rest.count[rest.slot]) {
            ++rest.slot;
            rest.piece = 0;
            continue;
        }
        if (taken == limit)
            break;
        const udp_batch::datagram_piece p = udp_batch::datagram_at(d, rest.piece++);
        write_record_header(out, d.from, p.size);
        std::memcpy(out + batch_header_size, d.data + p.offset, p.size);
        out += batch_header_size + p.size;
        ++taken;
    }
    m_recv_buffer.write_pos += uint64_t(out - base);
    return rest.pending() || rest.full;
}

void client_net<udp>::set_offload(bool on)
{
    const int fd = native_socket();
    if (fd < 0)
        return;
    if (udp_batch::set_receive_offload(fd, on)) {
        m_offload_on = on;
        return;
    }
    if (!on)
        return; // stays on; the next single receive asks again
    const int err = errno;
    receive_offload = false;
    if (m_log_enabled)
        YDC_INFO(net, "[{}] <batch_recv>, coalesced receives refused ({}), reading datagram by datagram", m_log_prefix,
                 err);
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
    static_assert(sizeof(sockaddr_in6) == batch_addr_size, "the record holds the larger socket address form");
    // What a coalesced receive left goes first, also when coalescing was
    // switched off since.
    const bool more = (m_offload_on || m_offload_rest.pending()) ? receive_batch_coalesced() : receive_batch();
    if (m_session_state == -1)
        return;
    if (m_recv_buffer.readable()) {
        bool arrived = false;
        int r;
        {
            in_receive_mark mark(m_in_receive);
            r = unpacker_batch(m_recv_buffer, arrived);
        }
        if (r != 0) {
            m_session_state = -1;
            return stop_in_loop("<unpacker> err", ec, r);
        }
        if (arrived)
            m_recv_idle_ms = 0;
    }
    // What handling the batch queued (acknowledgements, the segments they
    // let go) leaves in one call, with what the handlers the batch posted
    // queue (a reader's acknowledgement once it has read, a writer's next
    // segments): after them, instead of a call now and another for theirs.
    if (!m_send_queue.empty() && !m_send_waiting)
        post_flush();
    if (!is_running())
        return;
    if (more) {
        // A full batch: more may wait. Read on after the handlers already
        // queued (the readers of this batch among them), without waiting.
        auto me = self<client_net<udp>>();
        m_ctx.post_fn([me] { me->on_readable({}); });
        return;
    }
    next_receive();
}

int client_net<udp>::for_each_record(buffer &buf, const record_fn &take)
{
    while (buf.readable() >= batch_header_size) {
        const uint8_t *rec = buf.read_ptr();
        uint32_t length = 0;
        std::memcpy(&length, rec + 40, 4);
        if (buf.readable() - batch_header_size < length)
            break;
        sockaddr_in6 from{};
        std::memcpy(&from, rec + 12, batch_addr_size);
        const int r = take(rec + batch_header_size, length, udp_batch::endpoint_of(from));
        buf.read_pos += batch_header_size + length;
        if (r != 0)
            return r;
    }
    return 0;
}

void client_net<udp>::send(buffer buf)
{
    if (!is_running() || !status_connected(m_status) || buf.readable() == 0)
        return;
    m_send_queue.push_back(std::move(buf));
    // A receive handler flushes at its end; any other handler's datagrams
    // leave right after it, together.
    if (m_in_receive || m_send_waiting)
        return;
    post_flush();
}

void client_net<udp>::post_flush()
{
    if (m_flush_posted)
        return;
    m_flush_posted = true;
    auto me = self<client_net<udp>>();
    m_ctx.post_fn([me] {
        me->m_flush_posted = false;
        me->flush_sends();
    });
}

void client_net<udp>::flush_sends()
{
    flush_queue(false);
}

void client_net<udp>::flush_queue(bool stopping)
{
    // Datagrams to one destination of one size (a burst of full segments,
    // the acknowledgements of a batch) go as one run where the kernel takes
    // segmented sends; every datagram is its own run otherwise.
    constexpr size_t k_entries_per_call = 1024;
    udp_batch::out_run runs[udp_batch::k_max_datagrams];
    udp::endpoint to[udp_batch::k_max_datagrams];
    iovec iov[k_entries_per_call];
    while (!m_send_queue.empty() && !m_send_waiting) {
        if (!usable({}))
            return;
        size_t n = 0, entries = 0;
        bool no_addr = false;
        for (auto it = m_send_queue.begin(); it != m_send_queue.end() && entries < k_entries_per_call; ++it) {
            udp::endpoint dest;
            if (it->endpoint.port() != 0)
                dest = it->endpoint;
            else if (m_remote_endpoint.port() != 0)
                dest = m_remote_endpoint;
            else {
                no_addr = true;
                break;
            }
            const size_t size = it->readable();
            udp_batch::out_run *last = n ? &runs[n - 1] : nullptr;
            const bool joins = segmented_send && last && to[n - 1] == dest && last->segment == size &&
                               last->count < udp_batch::k_max_run &&
                               (last->count + 1) * size <= udp_batch::k_max_run_bytes;
            if (!joins) {
                if (n == udp_batch::k_max_datagrams)
                    break;
                to[n] = dest;
                runs[n] = udp_batch::out_run{};
                runs[n].iov = &iov[entries];
                runs[n].segment = uint16_t(std::min<size_t>(size, 0xFFFF));
                runs[n].to = to[n].data();
                runs[n].to_len = socklen_t(to[n].size());
                last = &runs[n++];
            }
            iov[entries].iov_base = const_cast<uint8_t *>(it->read_ptr());
            iov[entries].iov_len = size;
            ++entries;
            ++last->count;
        }
        if (n == 0 && no_addr) {
            if (!stopping)
                stop_in_loop("udp send addr empty", {}, 0);
            return;
        }
        const int sent = udp_batch::send_runs(int(m_socket.native_handle()), runs, n);
        if (sent < 0) {
            const int err = errno;
            if (segmented_send && runs[0].count > 1 && (err == EIO || err == EINVAL || err == EOPNOTSUPP)) {
                // This path (or kernel) refuses segmented sends: one datagram
                // per run from now on.
                segmented_send = false;
                if (m_log_enabled)
                    YDC_INFO(net, "[{}] <flush_sends>, segmented send refused ({}), sending datagram by datagram",
                             m_log_prefix, err);
                continue;
            }
            if (!stopping) {
                const boost::system::error_code ec(err, boost::system::system_category());
                stop_in_loop("<handle_send> err", ec, 0);
            }
            return;
        }
        if (sent == 0) {
            if (stopping)
                return;
            // The socket's buffer is full: the rest waits for room.
            m_send_waiting = true;
            auto me = self<client_net<udp>>();
            m_socket.async_wait(udp::socket::wait_write,
                                [me](const boost::system::error_code &ec) { me->on_writable(ec); });
            return;
        }
        size_t done = 0;
        for (int i = 0; i < sent; ++i)
            done += runs[i].count;
        m_send_queue.erase(m_send_queue.begin(), m_send_queue.begin() + done);
    }
}

void client_net<udp>::on_writable(const boost::system::error_code &ec)
{
    m_send_waiting = false;
    if (!usable(ec)) {
        if (is_running())
            stop_in_loop("<handle_send> err", ec, 0);
        return;
    }
    flush_sends();
}

void client_net<udp>::stop_in_loop(const std::string &msg, const boost::system::error_code &ec, int ret)
{
    // Datagrams the stopping handler queued before the stop still leave, as
    // they did when each was sent at once; what the socket refuses now is
    // dropped.
    flush_queue(true);
    m_send_queue.clear();
    begin_stop(msg, ec, ret);
    m_resolver.cancel();
    if (m_socket.is_open()) {
        m_socket_usable = false;
        boost::system::error_code ign;
        m_socket.shutdown(udp::socket::shutdown_both, ign);
        m_socket.close(ign);
    }
    m_offload_on = false;
    m_offload_rest = offload_rest{};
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
            me->m_offload_on = false;
            me->m_offload_rest = offload_rest{};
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
