// bench_ptcp_bulk: bulk data over one pseudo-TCP conversation between two
// UDP sockets on loopback, against libnice's PseudoTcpSocket carrying the
// same bytes over the same kind of path in the same run, and against kernel
// TCP on plain loopback. Both pseudo-TCPs have a 61,440-byte receive window
// without scaling and the same MTU. Three paths:
//
//   - plain loopback;
//   - a relay of our own in this process, holding every datagram 10 ms in
//     each direction (20 ms round trips), without loss;
//   - the same relay dropping 1 % of the datagrams by a seeded draw (the
//     same datagrams, by their order, for both stacks).
//
// For each: throughput and CPU per MiB of each stack, ours/libnice's, and on
// the relay the window/RTT bound (61,440 B / 20 ms) with each stack's share
// of it. Without libnice (pkg-config did not find it at build time) only
// ours runs, and a line says so.
//
// Besides, as before, the lossy case also runs in a network namespace of its
// own (made here with unshare), where one nftables rule drops 1 % of the
// packets in both directions, ours against kernel TCP.
//
// Our side's socket is the punched path's UDP client in its batch mode, as
// the punching session runs it once a peer is chosen: every waiting
// datagram read per wake-up (recvmmsg) and handed to the multiplexer as one
// batch, and what a handler queued sent together at its end (sendmmsg, runs
// of one size as segmented sends). libnice's side is driven as its API asks:
// a thread per socket reading every waiting datagram into
// pseudo_tcp_socket_notify_packet, its clock called when it is due, and its
// packets sent one sendto each.
//
// The relay's own CPU is taken off both stacks' figures. Every byte is
// checked at the receiver, on every transport.

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <arpa/inet.h>
#include <poll.h>
#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <future>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/ip/udp.hpp>

#include "client_net_udp.h"
#include "io_pool.h"
#include "ptcp.h"

#if ZEZ_HAVE_LIBNICE
// By its folder: our own protocol header has the same name.
#include <nice/pseudotcp.h>
#endif

namespace {

using clk = std::chrono::steady_clock;
using boost::asio::ip::udp;

constexpr uint16_t k_mtu = 1400; // the punched path's default
constexpr uint32_t k_conv = 7;

// Runs of one size leave as segmented sends, which loopback carries as one
// packet each: the lossy case sends datagram by datagram, so that its rule
// drops 1 % of the datagrams (as loss on a real path does), not 1 % of runs.
bool g_segmented_send = true;

inline uint8_t byte_at(uint64_t pos) { return uint8_t((pos * 2654435761u) >> 13); }

// The benchmark's own work, one copy for every transport: the bytes of
// [pos, pos + n) into `to`, and how many of the `n` bytes at `from` differ
// from the bytes of [pos, pos + n). Out of line, so that no transport's
// loop is compiled apart from another's (the loops written out in each
// side's handler came out at different costs per byte, and charged one
// stack more for the same bytes).
[[gnu::noinline]] void fill_pattern(uint8_t *to, size_t n, uint64_t pos)
{
    for (size_t i = 0; i < n; ++i)
        to[i] = byte_at(pos + i);
}

[[gnu::noinline]] uint64_t count_wrong(const uint8_t *from, size_t n, uint64_t pos)
{
    uint64_t wrong = 0;
    for (size_t i = 0; i < n; ++i)
        wrong += from[i] != byte_at(pos + i);
    return wrong;
}

double cpu_seconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// What the benchmark's own generation and checking cost per MiB on one
// thread, measured apart: 256 KiB chunks made and checked in turn, as the
// transfers make and check them, the best of three passes over 32 MiB.
double own_work_ms_per_mib()
{
    std::vector<uint8_t> chunk(256 * 1024);
    constexpr uint64_t bytes = 32ull << 20;
    double best = 1e18;
    uint64_t wrong = 0;
    for (int pass = 0; pass < 3; ++pass) {
        timespec t0{}, t1{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t0);
        for (uint64_t pos = 0; pos < bytes; pos += chunk.size()) {
            fill_pattern(chunk.data(), chunk.size(), pos);
            wrong += count_wrong(chunk.data(), chunk.size(), pos);
        }
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t1);
        best = std::min(best, double(t1.tv_sec - t0.tv_sec) * 1e3 + double(t1.tv_nsec - t0.tv_nsec) / 1e6);
    }
    if (wrong)
        std::fprintf(stderr, "the pattern does not check against itself\n");
    return best / double(bytes >> 20);
}

double mono_ns()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

struct result {
    bool ok = false;
    double mib_s = 0;
    double cpu_ms_per_mib = 0;
    uint32_t max_datagram = 0; // the largest datagram the sender sent
    uint64_t forwarded = 0;    // through the relay, both directions
    uint64_t dropped = 0;
};

// Both pseudo-TCPs' receive window (ours is fixed, without scaling; libnice's
// is set to the same) and the relay's round trip.
constexpr uint32_t k_window = yd_ptcp::PTCP_RBUF_SIZE;
constexpr int k_hold_us = 10000; // each direction
constexpr double k_rtt_s = 2 * k_hold_us / 1e6;

sockaddr_in loopback(uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    return a;
}

// A UDP socket on 127.0.0.1 with a free port and 8 MiB buffers; -1 on a fault.
int udp_socket(sockaddr_in &bound)
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return -1;
    bound = loopback(0);
    socklen_t len = sizeof bound;
    const int size = 8 << 20;
    if (bind(fd, reinterpret_cast<sockaddr *>(&bound), sizeof bound) ||
        getsockname(fd, reinterpret_cast<sockaddr *>(&bound), &len)) {
        close(fd);
        return -1;
    }
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    return fd;
}

// A userspace UDP relay between side A and side B on loopback: each side
// sends to its face of the relay, which holds every datagram `hold_us` and
// sends it on from the other face, dropping `loss_per_10000` of them by a
// draw seeded per direction, so that every round of either stack loses the
// same datagrams by their order. One thread; its CPU is read apart, so that
// the stacks' figures leave it out.
class relay {
public:
    relay(uint32_t loss_per_10000, uint32_t seed, int hold_us)
        : m_loss(loss_per_10000), m_seed(seed), m_hold_ns(hold_us * 1000.0)
    {
    }
    ~relay()
    {
        stop();
        for (int fd : m_fd)
            if (fd >= 0)
                close(fd);
    }
    bool open()
    {
        m_fd[0] = udp_socket(m_face[0]);
        m_fd[1] = udp_socket(m_face[1]);
        return m_fd[0] >= 0 && m_fd[1] >= 0;
    }
    // Where side A, and side B, send.
    const sockaddr_in &face_a() const { return m_face[0]; }
    const sockaddr_in &face_b() const { return m_face[1]; }
    void start(const sockaddr_in &a, const sockaddr_in &b)
    {
        m_peer[0] = a;
        m_peer[1] = b;
        m_thread = std::thread([this] { run(); });
        pthread_getcpuclockid(m_thread.native_handle(), &m_clock);
    }
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    // The relay thread's CPU seconds so far (while it runs).
    double cpu_seconds() const
    {
        timespec t{};
        clock_gettime(m_clock, &t);
        return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
    }
    uint64_t forwarded() const { return m_forwarded; }
    // Of them, those side A sent (to B), and those side B sent (to A).
    uint64_t forwarded_from(int side) const { return m_forwarded_from[side & 1]; }
    uint64_t dropped() const { return m_dropped; }
    // Datagrams larger than the MTU: a segmented send that reached the
    // relay unsplit (it would then hold or drop a whole run).
    uint64_t oversize() const { return m_oversize; }

private:
    struct held {
        double due_ns;
        std::vector<uint8_t> bytes;
    };
    void run()
    {
        // queue[d]: received on face d, sent from the other face to the
        // other side, in arrival order (so each direction stays in order).
        std::deque<held> queue[2];
        std::mt19937 draw[2] = {std::mt19937(m_seed), std::mt19937(m_seed + 1)};
        std::vector<uint8_t> buf(65536);
        pollfd in[2] = {{m_fd[0], POLLIN, 0}, {m_fd[1], POLLIN, 0}};
        while (!m_stop) {
            double now = mono_ns();
            double wait_ns = 20e6; // to see a stop
            for (int d = 0; d < 2; ++d) {
                while (!queue[d].empty() && queue[d].front().due_ns <= now) {
                    const held &h = queue[d].front();
                    sendto(m_fd[1 - d], h.bytes.data(), h.bytes.size(), 0,
                           reinterpret_cast<const sockaddr *>(&m_peer[1 - d]), sizeof m_peer[1 - d]);
                    ++m_forwarded;
                    ++m_forwarded_from[d];
                    queue[d].pop_front();
                }
                if (!queue[d].empty())
                    wait_ns = std::min(wait_ns, queue[d].front().due_ns - now);
            }
            const timespec ts{time_t(wait_ns / 1e9), long(std::fmod(wait_ns, 1e9))};
            if (ppoll(in, 2, &ts, nullptr) <= 0)
                continue;
            for (int d = 0; d < 2; ++d) {
                if (!(in[d].revents & POLLIN))
                    continue;
                ssize_t n;
                while ((n = recv(m_fd[d], buf.data(), buf.size(), MSG_DONTWAIT)) > 0) {
                    now = mono_ns();
                    if (n > k_mtu)
                        ++m_oversize;
                    if (m_loss && draw[d]() % 10000 < m_loss) {
                        ++m_dropped;
                        continue;
                    }
                    queue[d].push_back(held{now + m_hold_ns, std::vector<uint8_t>(buf.data(), buf.data() + n)});
                }
            }
        }
    }

    const uint32_t m_loss;
    const uint32_t m_seed;
    const double m_hold_ns;
    int m_fd[2] = {-1, -1};
    sockaddr_in m_face[2]{}, m_peer[2]{};
    std::thread m_thread;
    clockid_t m_clock = CLOCK_THREAD_CPUTIME_ID;
    std::atomic<bool> m_stop{false};
    std::atomic<uint64_t> m_forwarded{0}, m_dropped{0}, m_oversize{0};
    std::atomic<uint64_t> m_forwarded_from[2] = {{0}, {0}};
};

udp::endpoint endpoint_of(const sockaddr_in &a)
{
    return udp::endpoint(boost::asio::ip::address_v4(ntohl(a.sin_addr.s_addr)), ntohs(a.sin_port));
}

sockaddr_in sockaddr_of(const udp::endpoint &e) { return loopback(e.port()); }

// One side of the pseudo-TCP pair: the UDP client in batch mode and a
// multiplexer on one io context, run by one thread.
struct channel : yd_cloud::client_net_udp {
    explicit channel(yd_cloud::io_context &ctx) : yd_cloud::client_net_udp(ctx, "bench", false) {}
    std::shared_ptr<yd_ptcp::ptcp_io> mux;
    std::vector<yd_ptcp::packet_range> batch;

    int packer(yd_cloud::buffer &) override { return 0; }
    int packer_heart_beat(yd_cloud::buffer &, uint32_t, uint32_t) override { return 0; }
    int handle_net_status(int) override { return 0; }
    int unpacker_batch(yd_cloud::buffer &buf, bool &arrived) override
    {
        batch.clear();
        for_each_record(buf, [this](const uint8_t *data, size_t size, const udp::endpoint &) {
            batch.push_back(yd_ptcp::packet_range{data, size});
            return 0;
        });
        if (mux && !batch.empty())
            mux->notify_packet(batch);
        arrived = true;
        buf.read_pos = buf.write_pos = 0;
        return 0;
    }
};

struct side {
    yd_cloud::io_context io;
    std::shared_ptr<channel> ch = std::make_shared<channel>(io);
    udp::endpoint local;
    uint32_t max_datagram = 0; // written on the side's thread, read after it ended

    void open()
    {
        ch->set_local_endpoint(udp::endpoint(boost::asio::ip::make_address("127.0.0.1"), 0));
        // Nothing times out during a round.
        ch->set_time_out(600000, 600000, 600000);
        ch->batch_recv = true;
        ch->segmented_send = g_segmented_send;
        // Bound before its loop runs (so directly), to know the port.
        const uint16_t port = ch->bind_port(0);
        local = udp::endpoint(boost::asio::ip::make_address("127.0.0.1"), port);
        const int fd = ch->native_socket();
        const int size = 8 << 20;
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    }
    void make_mux(yd_ptcp::notify_cb_type on_event)
    {
        ch->mux = std::make_shared<yd_ptcp::ptcp_io>(io, k_mtu, std::move(on_event));
        ch->mux->_send_cb = [this, c = ch.get()](hl::shared_buffer &seg, std::function<void(bool)>) {
            if (!seg.size)
                return;
            max_datagram = std::max(max_datagram, uint32_t(seg.size));
            yd_cloud::buffer b;
            if (b.append(seg.data, size_t(seg.size)) == 0)
                c->send(std::move(b));
        };
    }
    yd_ptcp::ptcp_io &mux() { return *ch->mux; }
};

// A round's figures: `total` bytes moved in `secs` at `cpu` seconds of CPU,
// and what the relay, if any, passed and dropped.
result round_figures(bool ok, uint64_t total, double secs, double cpu, uint32_t max_datagram, relay *via)
{
    result out;
    out.ok = ok;
    const double mib = double(total) / 1048576.0;
    out.mib_s = mib / secs;
    out.cpu_ms_per_mib = cpu * 1000.0 / mib;
    out.max_datagram = max_datagram;
    if (via) {
        out.forwarded = via->forwarded();
        out.dropped = via->dropped();
    }
    return out;
}

// One transfer of `total` bytes from our side A to our side B, straight or
// through `via`.
result ptcp_round(uint64_t total, int limit_s, relay *via = nullptr)
{
    side a, b;
    a.open();
    b.open();
    if (via) {
        via->start(sockaddr_of(a.local), sockaddr_of(b.local));
        a.ch->set_remote_endpoint(endpoint_of(via->face_a()));
        b.ch->set_remote_endpoint(endpoint_of(via->face_b()));
    } else {
        a.ch->set_remote_endpoint(b.local);
        b.ch->set_remote_endpoint(a.local);
    }

    std::vector<uint8_t> chunk(256 * 1024);
    uint64_t sent = 0, received = 0, wrong = 0;
    std::atomic<bool> done{false};
    std::promise<void> finished;

    auto write = [&] {
        while (sent < total) {
            const size_t n = size_t(std::min<uint64_t>(chunk.size(), total - sent));
            fill_pattern(chunk.data(), n, sent);
            const int r = a.mux().send(k_conv, chunk.data(), int(n));
            if (r < 0)
                return;
            sent += n;
            if (r == 0)
                return; // the rest is kept by the conversation; WRITEABLE resumes
        }
    };
    a.make_mux([&](uint32_t, yd_ptcp::ptcp_state ev) {
        if (ev == yd_ptcp::ptcp_state::OPENED || ev == yd_ptcp::ptcp_state::WRITEABLE)
            write();
    });
    std::vector<uint8_t> buf(256 * 1024);
    b.make_mux([&](uint32_t conv, yd_ptcp::ptcp_state ev) {
        if (ev != yd_ptcp::ptcp_state::READABLE)
            return;
        int r;
        while ((r = b.mux().get_data(conv, buf.data(), uint32_t(buf.size()))) > 0) {
            wrong += count_wrong(buf.data(), size_t(r), received);
            received += uint64_t(r);
        }
        if (received >= total && !done.exchange(true))
            finished.set_value();
    });
    auto guard_a = boost::asio::make_work_guard(a.io);
    auto guard_b = boost::asio::make_work_guard(b.io);
    const double c0 = cpu_seconds();
    const double r0 = via ? via->cpu_seconds() : 0;
    const auto t0 = clk::now();
    std::thread ta([&] { a.io.run(); });
    std::thread tb([&] { b.io.run(); });
    a.ch->start("bench", false);
    b.ch->start("bench", false);
    boost::asio::post(a.io, [&] { a.mux().new_ptcp(k_conv); });
    const bool in_time =
        finished.get_future().wait_for(std::chrono::seconds(limit_s)) == std::future_status::ready;
    const double secs = std::chrono::duration<double>(clk::now() - t0).count();
    const double cpu = cpu_seconds() - c0 - (via ? via->cpu_seconds() - r0 : 0);
    std::promise<void> sa, sb;
    boost::asio::post(a.io, [&] {
        a.mux().stop();
        a.ch->stop_in_loop("bench", {}, 0);
        a.ch->mux.reset();
        sa.set_value();
    });
    boost::asio::post(b.io, [&] {
        b.mux().stop();
        b.ch->stop_in_loop("bench", {}, 0);
        b.ch->mux.reset();
        sb.set_value();
    });
    sa.get_future().wait();
    sb.get_future().wait();
    guard_a.reset();
    guard_b.reset();
    a.io.stop();
    b.io.stop();
    ta.join();
    tb.join();
    const bool ok = in_time && received == total && wrong == 0;
    if (!ok)
        std::fprintf(stderr, "pseudo-TCP: %llu of %llu bytes in %.1f s, %llu wrong\n", (unsigned long long)received,
                     (unsigned long long)total, secs, (unsigned long long)wrong);
    const result out = round_figures(ok, total, secs, cpu, a.max_datagram, via);
    if (via && via->oversize())
        std::fprintf(stderr, "pseudo-TCP: %llu datagrams above the MTU reached the relay\n",
                     (unsigned long long)via->oversize());
    return out;
}

result tcp_round(uint64_t total)
{
    const int ls = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (ls < 0 || bind(ls, reinterpret_cast<sockaddr *>(&addr), sizeof addr) || listen(ls, 1) ||
        getsockname(ls, reinterpret_cast<sockaddr *>(&addr), &len)) {
        std::perror("tcp listen");
        return {};
    }
    uint64_t received = 0, wrong = 0;
    const double c0 = cpu_seconds();
    const auto t0 = clk::now();
    std::thread rx([&] {
        const int s = accept(ls, nullptr, nullptr);
        std::vector<uint8_t> buf(256 * 1024);
        while (received < total) {
            const ssize_t r = recv(s, buf.data(), buf.size(), 0);
            if (r <= 0)
                break;
            wrong += count_wrong(buf.data(), size_t(r), received);
            received += uint64_t(r);
        }
        close(s);
    });
    const int c = socket(AF_INET, SOCK_STREAM, 0);
    if (connect(c, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0) {
        std::vector<uint8_t> chunk(256 * 1024);
        uint64_t sent = 0;
        while (sent < total) {
            const size_t n = size_t(std::min<uint64_t>(chunk.size(), total - sent));
            fill_pattern(chunk.data(), n, sent);
            size_t off = 0;
            while (off < n) {
                const ssize_t w = send(c, chunk.data() + off, n - off, 0);
                if (w <= 0)
                    break;
                off += size_t(w);
            }
            if (off < n)
                break;
            sent += n;
        }
    }
    rx.join();
    const double secs = std::chrono::duration<double>(clk::now() - t0).count();
    const double cpu = cpu_seconds() - c0;
    close(c);
    close(ls);
    result out;
    out.ok = received == total && wrong == 0;
    const double mib = double(total) / 1048576.0;
    out.mib_s = mib / secs;
    out.cpu_ms_per_mib = cpu * 1000.0 / mib;
    return out;
}

#if ZEZ_HAVE_LIBNICE
// One side of libnice's pair: its socket, its PseudoTcpSocket and what it
// sends or receives; touched only by the side's own thread while it runs.
struct nice_side {
    int fd = -1;
    sockaddr_in local{}, remote{};
    PseudoTcpSocket *tcp = nullptr;
    uint32_t max_datagram = 0;
    bool closed = false;
    guint32 error = 0;
    // The sender: the bytes of [chunk_start, chunk_start + chunk_len) made
    // once each, handed over as far as the socket takes them.
    bool sender = false;
    uint64_t total = 0, sent = 0, chunk_start = 0;
    size_t chunk_len = 0;
    std::vector<uint8_t> chunk;
    // The receiver.
    uint64_t received = 0, wrong = 0;
    std::vector<uint8_t> buf;
    std::function<void()> on_all_received;

    ~nice_side()
    {
        if (tcp)
            g_object_unref(tcp);
        if (fd >= 0)
            close(fd);
    }
};

void nice_fill(nice_side &s)
{
    while (s.sent < s.total) {
        if (s.sent == s.chunk_start + s.chunk_len) {
            s.chunk_start = s.sent;
            s.chunk_len = size_t(std::min<uint64_t>(s.chunk.size(), s.total - s.sent));
            fill_pattern(s.chunk.data(), s.chunk_len, s.chunk_start);
        }
        const size_t off = size_t(s.sent - s.chunk_start);
        const gint r = pseudo_tcp_socket_send(s.tcp, reinterpret_cast<const char *>(s.chunk.data() + off),
                                              guint32(s.chunk_len - off));
        if (r <= 0)
            return; // full: the writable callback resumes
        s.sent += uint64_t(r);
    }
}

void nice_opened(PseudoTcpSocket *, gpointer user)
{
    auto &s = *static_cast<nice_side *>(user);
    if (s.sender)
        nice_fill(s);
}

void nice_readable(PseudoTcpSocket *tcp, gpointer user)
{
    auto &s = *static_cast<nice_side *>(user);
    gint r;
    while ((r = pseudo_tcp_socket_recv(tcp, reinterpret_cast<char *>(s.buf.data()), s.buf.size())) > 0) {
        s.wrong += count_wrong(s.buf.data(), size_t(r), s.received);
        s.received += uint64_t(r);
    }
    if (s.received >= s.total && s.on_all_received) {
        s.on_all_received();
        s.on_all_received = nullptr;
    }
}

void nice_closed(PseudoTcpSocket *, guint32 error, gpointer user)
{
    auto &s = *static_cast<nice_side *>(user);
    s.closed = true;
    s.error = error;
}

PseudoTcpWriteResult nice_write(PseudoTcpSocket *, const gchar *data, guint32 len, gpointer user)
{
    auto &s = *static_cast<nice_side *>(user);
    s.max_datagram = std::max(s.max_datagram, len);
    // A blocking send: a full socket buffer waits rather than losing the
    // datagram, as our side's sends do.
    const ssize_t n = sendto(s.fd, data, len, 0, reinterpret_cast<const sockaddr *>(&s.remote), sizeof s.remote);
    return n == ssize_t(len) ? WR_SUCCESS : WR_FAIL;
}

// The side's thread: every waiting datagram into the socket, the clock
// whenever it is due, until `stop`.
void nice_loop(nice_side &s, const std::atomic<bool> &stop)
{
    if (s.sender && !pseudo_tcp_socket_connect(s.tcp)) {
        s.closed = true;
        return;
    }
    std::vector<char> datagram(65536);
    pollfd in{s.fd, POLLIN, 0};
    while (!stop) {
        guint64 next = 0;
        if (!pseudo_tcp_socket_get_next_clock(s.tcp, &next))
            break; // closed
        // Its clock is g_get_monotonic_time() in milliseconds, `next` a time
        // on it.
        const guint64 now = guint64(g_get_monotonic_time() / 1000);
        poll(&in, 1, next > now ? int(std::min<guint64>(next - now, 20)) : 0);
        ssize_t n;
        while ((n = recv(s.fd, datagram.data(), datagram.size(), MSG_DONTWAIT)) > 0)
            pseudo_tcp_socket_notify_packet(s.tcp, datagram.data(), guint32(n));
        if (guint64(g_get_monotonic_time() / 1000) >= next)
            pseudo_tcp_socket_notify_clock(s.tcp);
    }
}

bool nice_configure(nice_side &s, PseudoTcpCallbacks &callbacks)
{
    callbacks = PseudoTcpCallbacks{&s, &nice_opened, &nice_readable, &nice_opened, &nice_closed, &nice_write};
    s.tcp = pseudo_tcp_socket_new(k_conv, &callbacks);
    if (!s.tcp)
        return false;
    // The same buffers as ours. Its API has no switch for window scaling;
    // a receive buffer below 64 KiB needs no scale, and on the relay
    // neither stack passing the window/RTT bound shows that none is used.
    g_object_set(s.tcp, "rcv-buf", guint(k_window), "snd-buf", guint(yd_ptcp::PTCP_SBUF_SIZE), nullptr);
    pseudo_tcp_socket_notify_mtu(s.tcp, k_mtu);
    return true;
}

// The settings libnice's sockets run with, as it reports them.
std::string nice_settings()
{
    nice_side s;
    PseudoTcpCallbacks callbacks{};
    if (!nice_configure(s, callbacks))
        return "libnice: no socket";
    guint rcv = 0, snd = 0, ack_delay = 0;
    gboolean no_delay = FALSE;
    g_object_get(s.tcp, "rcv-buf", &rcv, "snd-buf", &snd, "ack-delay", &ack_delay, "no-delay", &no_delay, nullptr);
    char b[256];
    std::snprintf(b, sizeof b, "libnice %s PseudoTcpSocket: rcv-buf %u, snd-buf %u, ack-delay %u ms, no-delay %s, MTU %u",
                  ZEZ_LIBNICE_VERSION, rcv, snd, ack_delay, no_delay ? "on" : "off", unsigned(k_mtu));
    return b;
}

// One transfer of `total` bytes from libnice's side A to its side B,
// straight or through `via`.
result nice_round(uint64_t total, int limit_s, relay *via = nullptr)
{
    nice_side a, b;
    a.fd = udp_socket(a.local);
    b.fd = udp_socket(b.local);
    if (a.fd < 0 || b.fd < 0) {
        std::perror("libnice: udp socket");
        return {};
    }
    if (via) {
        via->start(a.local, b.local);
        a.remote = via->face_a();
        b.remote = via->face_b();
    } else {
        a.remote = b.local;
        b.remote = a.local;
    }
    PseudoTcpCallbacks ca{}, cb{};
    if (!nice_configure(a, ca) || !nice_configure(b, cb)) {
        std::fprintf(stderr, "libnice: no socket\n");
        return {};
    }
    a.sender = true;
    a.total = b.total = total;
    a.chunk.resize(256 * 1024);
    b.buf.resize(256 * 1024);
    std::promise<void> finished;
    b.on_all_received = [&] { finished.set_value(); };
    std::atomic<bool> stop{false};

    const double c0 = cpu_seconds();
    const double r0 = via ? via->cpu_seconds() : 0;
    const auto t0 = clk::now();
    std::thread tb([&] { nice_loop(b, stop); });
    std::thread ta([&] { nice_loop(a, stop); });
    const bool in_time =
        finished.get_future().wait_for(std::chrono::seconds(limit_s)) == std::future_status::ready;
    const double secs = std::chrono::duration<double>(clk::now() - t0).count();
    const double cpu = cpu_seconds() - c0 - (via ? via->cpu_seconds() - r0 : 0);
    stop = true;
    ta.join();
    tb.join();
    const bool ok = in_time && b.received == total && b.wrong == 0 && !a.closed && !b.closed;
    if (!ok)
        std::fprintf(stderr, "libnice: %llu of %llu bytes in %.1f s, %llu wrong, closed %d/%d (error %u/%u)\n",
                     (unsigned long long)b.received, (unsigned long long)total, secs, (unsigned long long)b.wrong,
                     int(a.closed), int(b.closed), a.error, b.error);
    return round_figures(ok, total, secs, cpu, a.max_datagram, via);
}
#endif

// Best throughput of `rounds`, CPU per MiB of that round.
template <class F> result best_of(int rounds, F f)
{
    result best;
    for (int i = 0; i < rounds; ++i) {
        const result r = f();
        if (!r.ok)
            return r;
        if (!best.ok || r.mib_s > best.mib_s)
            best = r;
    }
    return best;
}

bool sh(const std::string &cmd)
{
    const int rc = std::system((cmd + " >/dev/null 2>&1").c_str());
    return rc == 0;
}

// The lossy case, run inside the namespace: loopback up, one rule that
// drops 1 % of what loopback carries (both directions cross it), then both
// transports. Prints one machine line for the parent.
int lossy_child()
{
    g_segmented_send = false;
    if (!sh("ip link set lo up")) {
        std::printf("LOSSY refused loopback\n");
        return 0;
    }
    const uint64_t total = 32ull << 20;
    // The same namespace without the rule first: what the loss alone costs.
    {
        const result p = best_of(2, [&] { return ptcp_round(total, 120); });
        const result t = best_of(2, [&] { return tcp_round(total); });
        std::printf("CLEAN %d %.3f %.3f %.3f %.3f\n", int(p.ok && t.ok), p.mib_s, p.cpu_ms_per_mib, t.mib_s,
                    t.cpu_ms_per_mib);
        std::fflush(stdout);
    }
    if (!sh("nft add table inet ydbench") ||
        !sh("nft 'add chain inet ydbench in { type filter hook input priority 0 ; policy accept ; }'") ||
        !sh("nft add rule inet ydbench in iifname lo numgen random mod 100 == 0 counter drop")) {
        std::printf("LOSSY refused nftables\n");
        return 0;
    }
    const result p = best_of(2, [&] { return ptcp_round(total, 120); });
    const result t = best_of(2, [&] { return tcp_round(total); });
    // What the rule dropped, as evidence that the loss was there.
    unsigned long long dropped = 0;
    if (FILE *f = popen("nft list chain inet ydbench in 2>/dev/null", "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, f))
            if (const char *at = std::strstr(line, "packets "))
                dropped = std::strtoull(at + 8, nullptr, 10);
        pclose(f);
    }
    std::printf("LOSSY %d %.3f %.3f %.3f %.3f %llu\n", int(p.ok && t.ok), p.mib_s, p.cpu_ms_per_mib, t.mib_s,
                t.cpu_ms_per_mib, dropped);
    return 0;
}

struct lossy_figures {
    bool ran = false;
    unsigned long long dropped = 0;
    std::string why;
    std::string clean; // the namespace's own figures without the rule
    result ptcp, tcp;
};

lossy_figures run_lossy(const char *self)
{
    lossy_figures f;
    // A namespace of our own: as root a plain one, otherwise one inside a
    // user namespace that maps us to root.
    const std::string ns = geteuid() == 0 ? "unshare --net" : "unshare --user --map-root-user --net";
    const std::string cmd = ns + " -- " + self + " --lossy-child 2>&1";
    FILE *p = popen(cmd.c_str(), "r");
    if (!p) {
        f.why = "popen failed";
        return f;
    }
    char line[512];
    std::string last;
    while (std::fgets(line, sizeof line, p)) {
        if (std::strncmp(line, "LOSSY", 5) == 0)
            last = line;
        if (std::strncmp(line, "CLEAN", 5) == 0)
            f.clean = line;
    }
    const int rc = pclose(p);
    if (last.empty()) {
        f.why = "network namespace refused (" + ns + " exit " + std::to_string(WEXITSTATUS(rc)) + ")";
        return f;
    }
    int ok = 0;
    if (std::sscanf(last.c_str(), "LOSSY %d %lf %lf %lf %lf %llu", &ok, &f.ptcp.mib_s, &f.ptcp.cpu_ms_per_mib,
                    &f.tcp.mib_s, &f.tcp.cpu_ms_per_mib, &f.dropped) == 6) {
        f.ran = ok != 0;
        f.ptcp.ok = f.tcp.ok = f.ran;
        if (!f.ran)
            f.why = "a transfer failed in the namespace";
    } else {
        f.why = last.substr(6, last.size() - 7);
    }
    return f;
}

// One path's figures of both stacks, as a summary line's text.
std::string pair_text(const result &ours, const result *nice)
{
    char b[512];
    int n = std::snprintf(b, sizeof b, "ours %.2f MiB/s, %.2f ms CPU/MiB (datagrams up to %u B)", ours.mib_s,
                          ours.cpu_ms_per_mib, ours.max_datagram);
    if (!nice)
        n += std::snprintf(b + n, sizeof b - size_t(n), "; libnice not built in (pkg-config found no libnice-dev)");
    else if (!nice->ok)
        n += std::snprintf(b + n, sizeof b - size_t(n), "; libnice's transfer FAILED");
    else
        n += std::snprintf(b + n, sizeof b - size_t(n),
                           "; reference libnice PseudoTcpSocket %.2f MiB/s, %.2f ms CPU/MiB (datagrams up to %u B); "
                           "ours/libnice throughput %.2f, CPU/MiB %.2f",
                           nice->mib_s, nice->cpu_ms_per_mib, nice->max_datagram, ours.mib_s / nice->mib_s,
                           ours.cpu_ms_per_mib / nice->cpu_ms_per_mib);
    return b;
}

// The same pair with the benchmark's own generation and checking (`own` ms
// of CPU per MiB, the same code on both sides) taken off each: the
// transports alone.
std::string alone_text(const result &ours, const result *nice, double own)
{
    char b[512];
    int n = std::snprintf(b, sizeof b, "transports alone (the benchmark's own generation and checking, %.2f ms CPU/MiB "
                          "measured apart, taken off both): ours %.2f ms CPU/MiB", own, ours.cpu_ms_per_mib - own);
    if (nice && nice->ok)
        std::snprintf(b + n, sizeof b - size_t(n), "; reference libnice PseudoTcpSocket %.2f ms CPU/MiB; ours/libnice "
                      "CPU/MiB %.2f", nice->cpu_ms_per_mib - own,
                      (ours.cpu_ms_per_mib - own) / (nice->cpu_ms_per_mib - own));
    return b;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--lossy-child") == 0)
        return lossy_child();
    // `--plain MIB`: one round of each pseudo-TCP over plain loopback alone,
    // small enough to run under an instruction-counting profiler.
    if (argc > 2 && std::strcmp(argv[1], "--plain") == 0) {
        const uint64_t bytes = uint64_t(std::max(1, std::atoi(argv[2]))) << 20;
        const result ours = ptcp_round(bytes, 600);
        result nice;
#if ZEZ_HAVE_LIBNICE
        pseudo_tcp_set_debug_level(PSEUDO_TCP_DEBUG_NONE);
        nice = nice_round(bytes, 600);
        std::printf("plain loopback, %s MiB, one round: %s\n", argv[2], pair_text(ours, &nice).c_str());
        std::printf("  %s\n", alone_text(ours, &nice, own_work_ms_per_mib()).c_str());
#else
        std::printf("plain loopback, %s MiB, one round: %s\n", argv[2], pair_text(ours, nullptr).c_str());
        std::printf("  %s\n", alone_text(ours, nullptr, own_work_ms_per_mib()).c_str());
#endif
        return ours.ok && (nice.ok || !ZEZ_HAVE_LIBNICE) ? 0 : 1;
    }

    // `--relay LOSS MIB SIDE`: one round of one stack (SIDE: ours or
    // libnice) through the relay at LOSS per 10,000 datagrams, for a
    // profiler or a counter of system calls that should see one stack only;
    // with the datagrams each way per MiB (the receiver's are its
    // acknowledgements and window updates).
    if (argc > 4 && std::strcmp(argv[1], "--relay") == 0) {
        const uint32_t loss = uint32_t(std::max(0, std::atoi(argv[2])));
        const uint64_t bytes = uint64_t(std::max(1, std::atoi(argv[3]))) << 20;
        const bool nice_side = std::strcmp(argv[4], "libnice") == 0;
        relay r(loss, 88, k_hold_us);
        if (!r.open()) {
            std::perror("relay");
            return 1;
        }
        result out;
        if (!nice_side) {
            out = ptcp_round(bytes, 300, &r);
        } else {
#if ZEZ_HAVE_LIBNICE
            pseudo_tcp_set_debug_level(PSEUDO_TCP_DEBUG_NONE);
            out = nice_round(bytes, 300, &r);
#else
            std::fprintf(stderr, "libnice not built in\n");
            return 1;
#endif
        }
        const double mib = double(bytes) / 1048576.0;
        std::printf("relay %.2f %% loss, %s MiB, %s: %.2f MiB/s, %.2f ms CPU/MiB; datagrams per MiB: %.0f from the "
                    "sender, %.0f from the receiver; %llu dropped\n",
                    loss / 100.0, argv[3], nice_side ? "libnice" : "ours", out.mib_s, out.cpu_ms_per_mib,
                    double(r.forwarded_from(0)) / mib, double(r.forwarded_from(1)) / mib,
                    (unsigned long long)r.dropped());
        return out.ok ? 0 : 1;
    }

    // Each path's lines as it ends, also through a pipe: the whole run
    // takes minutes.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const uint64_t total = 128ull << 20;
    std::printf("bulk transfer over loopback, MTU %u, receive window %u B (not scaled), every byte checked\n",
                unsigned(k_mtu), unsigned(k_window));
#if ZEZ_HAVE_LIBNICE
    pseudo_tcp_set_debug_level(PSEUDO_TCP_DEBUG_NONE);
    std::printf("%s\n", nice_settings().c_str());
    constexpr bool have_nice = true;
#else
    std::printf("libnice's PseudoTcpSocket: not built in (pkg-config found no libnice-dev at build time): ours "
                "runs alone\n");
    constexpr bool have_nice = false;
#endif
    bool failed = false;
    std::vector<std::string> lines;
    const double own = own_work_ms_per_mib();
    std::printf("the benchmark's own generation and checking (the same code on every transport): %.2f ms CPU/MiB\n",
                own);

    // 1. Plain loopback.
    std::printf("plain loopback, %llu MiB:\n", (unsigned long long)(total >> 20));
    const result p0 = best_of(3, [&] { return ptcp_round(total, 120); });
    const result t0 = best_of(3, [&] { return tcp_round(total); });
    if (!p0.ok || !t0.ok) {
        std::fprintf(stderr, "a transfer at 0 %% loss failed\n");
        return 1;
    }
    result n0;
#if ZEZ_HAVE_LIBNICE
    n0 = best_of(3, [&] { return nice_round(total, 120); });
    failed |= !n0.ok;
#endif
    lines.push_back("plain loopback: " + pair_text(p0, have_nice ? &n0 : nullptr));
    std::printf("  %s\n", lines.back().c_str());
    lines.push_back("plain loopback, " + alone_text(p0, have_nice ? &n0 : nullptr, own));
    std::printf("  %s\n", lines.back().c_str());
    std::printf("  kernel TCP %.1f MiB/s, %.2f ms CPU/MiB\n", t0.mib_s, t0.cpu_ms_per_mib);

    // 2. Through the relay: 20 ms round trips, without loss and with 1 %.
    const double bound = k_window / k_rtt_s / 1048576.0;
    struct relay_path {
        uint32_t loss_per_10000;
        uint64_t total;
    } paths[] = {{0, 16ull << 20}, {100, 8ull << 20}};
    for (const relay_path &path : paths) {
        std::printf("relay holding every datagram %d ms each way, %.0f %% loss, %llu MiB:\n", k_hold_us / 1000,
                    path.loss_per_10000 / 100.0, (unsigned long long)(path.total >> 20));
        // The same seed every round: both stacks lose the same datagrams.
        auto through_relay = [&](auto round) {
            return [&, round] {
                relay r(path.loss_per_10000, 88, k_hold_us);
                if (!r.open()) {
                    std::perror("relay");
                    return result{};
                }
                return round(path.total, 300, &r);
            };
        };
        const result ours = best_of(2, through_relay([](uint64_t n, int limit, relay *r) { return ptcp_round(n, limit, r); }));
        failed |= !ours.ok;
        result nice;
#if ZEZ_HAVE_LIBNICE
        nice = best_of(2, through_relay([](uint64_t n, int limit, relay *r) { return nice_round(n, limit, r); }));
        failed |= !nice.ok;
#endif
        char head[160], tail[256];
        std::snprintf(head, sizeof head, "relay %.0f ms round trips, %.0f %% loss", k_rtt_s * 1000,
                      path.loss_per_10000 / 100.0);
        int n = std::snprintf(tail, sizeof tail, "; window/RTT bound %.2f MiB/s (%u B / %.0f ms): ours %.0f %% of it",
                              bound, unsigned(k_window), k_rtt_s * 1000, 100 * ours.mib_s / bound);
        if (have_nice && nice.ok)
            std::snprintf(tail + n, sizeof tail - size_t(n), ", libnice %.0f %%", 100 * nice.mib_s / bound);
        std::string drops;
        if (path.loss_per_10000) {
            char d[160];
            std::snprintf(d, sizeof d, " (the relay dropped %llu of %llu datagrams in ours' best round", 
                          (unsigned long long)ours.dropped, (unsigned long long)(ours.dropped + ours.forwarded));
            drops = d;
            if (have_nice && nice.ok) {
                std::snprintf(d, sizeof d, ", %llu of %llu in libnice's", (unsigned long long)nice.dropped,
                              (unsigned long long)(nice.dropped + nice.forwarded));
                drops += d;
            }
            drops += ")";
        }
        if (!ours.ok)
            lines.push_back(std::string(head) + ": our transfer FAILED");
        else
            lines.push_back(head + drops + ": " + pair_text(ours, have_nice ? &nice : nullptr) + tail);
        std::printf("  %s\n", lines.back().c_str());
        if (ours.ok) {
            lines.push_back(head + std::string(", ") + alone_text(ours, have_nice ? &nice : nullptr, own));
            std::printf("  %s\n", lines.back().c_str());
        }
    }

    // 3. Kernel TCP, and the lossy case in a namespace of its own.
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    self[n > 0 ? n : 0] = 0;
    const lossy_figures l = run_lossy(self);
    std::string lossy_text;
    {
        int ok = 0;
        result cp, ct;
        if (std::sscanf(l.clean.c_str(), "CLEAN %d %lf %lf %lf %lf", &ok, &cp.mib_s, &cp.cpu_ms_per_mib, &ct.mib_s,
                        &ct.cpu_ms_per_mib) == 5 &&
            ok)
            std::printf("0 %% loss in the namespace, before the rule (datagram by datagram): pseudo-TCP %.1f MiB/s, %.2f ms CPU/MiB; "
                        "kernel TCP %.1f MiB/s, %.2f ms CPU/MiB (ratio %.2f)\n",
                        cp.mib_s, cp.cpu_ms_per_mib, ct.mib_s, ct.cpu_ms_per_mib, cp.mib_s / ct.mib_s);
    }
    if (l.ran) {
        std::printf("1 %% loss (own namespace, nftables drop, %llu packets dropped, datagram by datagram): pseudo-TCP %.1f MiB/s, "
                    "%.2f ms CPU/MiB; kernel TCP %.1f MiB/s, %.2f ms CPU/MiB\n",
                    l.dropped, l.ptcp.mib_s, l.ptcp.cpu_ms_per_mib, l.tcp.mib_s, l.tcp.cpu_ms_per_mib);
        char b[256];
        std::snprintf(b, sizeof b, "; 1%% loss: %.1f vs %.1f MiB/s, ratio %.2f, CPU/MiB ratio %.2f", l.ptcp.mib_s,
                      l.tcp.mib_s, l.ptcp.mib_s / l.tcp.mib_s, l.ptcp.cpu_ms_per_mib / l.tcp.cpu_ms_per_mib);
        lossy_text = b;
    } else {
        std::printf("1 %% loss case skipped: %s\n", l.why.c_str());
        lossy_text = "; 1% loss: skipped (" + l.why + ")";
    }
    {
        char b[512];
        std::snprintf(b, sizeof b,
                      "pseudo-TCP vs kernel TCP: 0%% loss: %.1f vs %.1f MiB/s, ratio %.2f (target >= 0.50), "
                      "CPU/MiB %.2f vs %.2f ms, ratio %.2f%s",
                      p0.mib_s, t0.mib_s, p0.mib_s / t0.mib_s, p0.cpu_ms_per_mib, t0.cpu_ms_per_mib,
                      p0.cpu_ms_per_mib / t0.cpu_ms_per_mib, lossy_text.c_str());
        lines.push_back(b);
    }
    // The summary: scripts/bench.sh repeats the trailing lines that name
    // this benchmark.
    for (const std::string &line : lines)
        std::printf("bench_ptcp_bulk: %s\n", line.c_str());
    if (failed)
        return 1;
    return (l.ran || !l.why.empty()) ? 0 : 1;
}
