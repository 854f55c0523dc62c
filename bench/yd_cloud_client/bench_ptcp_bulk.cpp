// bench_ptcp_bulk: bulk data over one pseudo-TCP conversation between two
// UDP sockets on loopback, against kernel TCP on the same path in the same
// run: throughput and CPU per MB, at 0 % loss and at 1 % loss. The lossy
// case runs in a network namespace of its own (made here with unshare),
// where one nftables rule drops 1 % of the packets in both directions.
//
// Each side's socket is the punched path's UDP client in its batch mode, as
// the punching session runs it once a peer is chosen: every waiting
// datagram read per wake-up (recvmmsg) and handed to the multiplexer as one
// batch, and what a handler queued sent together at its end (sendmmsg, runs
// of one size as segmented sends).
//
// Every byte is checked at the receiver, on both transports.

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <arpa/inet.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/ip/udp.hpp>

#include "client_net_udp.h"
#include "io_pool.h"
#include "ptcp.h"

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

double cpu_seconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct result {
    bool ok = false;
    double mib_s = 0;
    double cpu_ms_per_mib = 0;
};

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
        ch->mux->_send_cb = [c = ch.get()](hl::shared_buffer &seg, std::function<void(bool)>) {
            if (!seg.size)
                return;
            yd_cloud::buffer b;
            if (b.append(seg.data, size_t(seg.size)) == 0)
                c->send(std::move(b));
        };
    }
    yd_ptcp::ptcp_io &mux() { return *ch->mux; }
};

result ptcp_round(uint64_t total, int limit_s)
{
    side a, b;
    a.open();
    b.open();
    a.ch->set_remote_endpoint(b.local);
    b.ch->set_remote_endpoint(a.local);

    std::vector<uint8_t> chunk(256 * 1024);
    uint64_t sent = 0, received = 0, wrong = 0;
    std::atomic<bool> done{false};
    std::promise<void> finished;

    auto write = [&] {
        while (sent < total) {
            const size_t n = size_t(std::min<uint64_t>(chunk.size(), total - sent));
            for (size_t i = 0; i < n; ++i)
                chunk[i] = byte_at(sent + i);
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
            for (int i = 0; i < r; ++i)
                wrong += buf[size_t(i)] != byte_at(received + uint64_t(i));
            received += uint64_t(r);
        }
        if (received >= total && !done.exchange(true))
            finished.set_value();
    });
    auto guard_a = boost::asio::make_work_guard(a.io);
    auto guard_b = boost::asio::make_work_guard(b.io);
    const double c0 = cpu_seconds();
    const auto t0 = clk::now();
    std::thread ta([&] { a.io.run(); });
    std::thread tb([&] { b.io.run(); });
    a.ch->start("bench", false);
    b.ch->start("bench", false);
    boost::asio::post(a.io, [&] { a.mux().new_ptcp(k_conv); });
    const bool in_time =
        finished.get_future().wait_for(std::chrono::seconds(limit_s)) == std::future_status::ready;
    const double secs = std::chrono::duration<double>(clk::now() - t0).count();
    const double cpu = cpu_seconds() - c0;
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
    result out;
    out.ok = in_time && received == total && wrong == 0;
    if (!out.ok)
        std::fprintf(stderr, "pseudo-TCP: %llu of %llu bytes in %.1f s, %llu wrong\n", (unsigned long long)received,
                     (unsigned long long)total, secs, (unsigned long long)wrong);
    const double mib = double(total) / 1048576.0;
    out.mib_s = mib / secs;
    out.cpu_ms_per_mib = cpu * 1000.0 / mib;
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
            for (ssize_t i = 0; i < r; ++i)
                wrong += buf[size_t(i)] != byte_at(received + uint64_t(i));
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
            for (size_t i = 0; i < n; ++i)
                chunk[i] = byte_at(sent + i);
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

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--lossy-child") == 0)
        return lossy_child();

    const uint64_t total = 128ull << 20;
    std::printf("bulk transfer of %llu MiB over loopback, MTU %u, every byte checked\n",
                (unsigned long long)(total >> 20), unsigned(k_mtu));
    const result p0 = best_of(3, [&] { return ptcp_round(total, 120); });
    const result t0 = best_of(3, [&] { return tcp_round(total); });
    if (!p0.ok || !t0.ok) {
        std::fprintf(stderr, "a transfer at 0 %% loss failed\n");
        return 1;
    }
    std::printf("0 %% loss: pseudo-TCP %.1f MiB/s, %.2f ms CPU/MiB; kernel TCP %.1f MiB/s, %.2f ms CPU/MiB\n",
                p0.mib_s, p0.cpu_ms_per_mib, t0.mib_s, t0.cpu_ms_per_mib);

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
    const double ratio = p0.mib_s / t0.mib_s;
    std::printf("pseudo-TCP vs kernel TCP: 0%% loss: %.1f vs %.1f MiB/s, ratio %.2f (target >= 0.50), "
                "CPU/MiB %.2f vs %.2f ms, ratio %.2f%s\n",
                p0.mib_s, t0.mib_s, ratio, p0.cpu_ms_per_mib, t0.cpu_ms_per_mib,
                p0.cpu_ms_per_mib / t0.cpu_ms_per_mib, lossy_text.c_str());
    return (l.ran || !l.why.empty()) ? 0 : 1;
}
