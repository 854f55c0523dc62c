// Signalling requests through one signed-in IoT session of the library,
// against the same requests over one bare TLS connection to the same
// simulator (the reference), both sides held to the same load:
//
//  * closed loop (CPU per request, throughput): 10,000 requests with exactly
//    k_in_flight of them unanswered at any time; each reply lets the next
//    request go. The headline is the CPU this process spends per request
//    (rusage over the round: the library's threads and the caller, or the
//    reference's one thread).
//  * open loop (latency): k_rate_requests requests offered at k_rate per
//    second on a fixed schedule, at most k_in_flight unanswered (a request
//    that finds the window full waits for it). A request's latency runs
//    from its scheduled time to its reply, so a sender that falls behind
//    pays for it; p99 of that.
//
// The reference is one thread on one asio loop with TCP_NODELAY: it builds
// each request's frame when it sends it, with the library's own frame and
// head writers, sends what is due in one write, and reads replies with the
// library's head reader. The library is driven as an application drives it:
// one caller thread calls `call_impl` (which waits for the manager's thread)
// and its reply callback, on the manager's thread, frees the request's
// place in the window, waking the caller only when it waits for one.
// Each side has one unmeasured warm-up round of each kind on its own
// connection; then k_rounds rounds of each kind, the two sides taking turns,
// of which the least CPU per request (closed loop) and the least p99 (open
// loop) count: the machine's other load only ever adds to a round. Every
// round is printed as well.
// Beside them: the cost of the wait for the manager's thread that every
// call makes (the call returns after its request was classified there), an
// empty function awaited on an idle context of the same pool.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/read.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>

#include "buffer.h"
#include "client_mng_iot.h"
#include "io_pool.h"
#include "iot_frame.h"
#include "json_util.h"
#include "net_resolve.h"
#include "ssl_context_manager.h"
#include "yd_cloud_lifecycle.h"

using namespace yd_cloud;
using clk = std::chrono::steady_clock;

namespace {

constexpr int k_requests = 10000;      // closed loop, per round
constexpr int k_in_flight = 100;       // both loops, both sides
constexpr int k_rate = 5000;           // open loop: requests offered per second
constexpr int k_rate_requests = 5000;  // open loop, per round
constexpr int k_rounds = 3;
constexpr const char *k_msg = "/usr/get_terminals";
constexpr const char *k_body = "{\"page\":1}";

std::string read_file(const std::string &p)
{
    std::ifstream f(p);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

struct sim_process {
    pid_t pid = -1;
    FILE *out = nullptr;
    int in_fd = -1;
    int https = 0, iot = 0;

    bool start(const std::string &dir)
    {
        int to_child[2], from_child[2];
        if (pipe(to_child) || pipe(from_child))
            return false;
        pid = fork();
        if (pid == 0) {
            dup2(to_child[0], 0);
            dup2(from_child[1], 1);
            close(to_child[1]);
            close(from_child[0]);
            const std::string script = std::string(ZEZ_SOURCE_DIR) + "/tools/cloudsim/cloudsim.py";
            const std::string cert = dir + "/server.pem", key = dir + "/server.key";
            execl("/usr/bin/python3", "python3", script.c_str(), "--cert", cert.c_str(), "--key", key.c_str(),
                  (char *)nullptr);
            _exit(127);
        }
        close(to_child[0]);
        close(from_child[1]);
        in_fd = to_child[1];
        out = fdopen(from_child[0], "r");
        char line[512];
        if (!fgets(line, sizeof line, out) || std::strncmp(line, "READY ", 6) != 0)
            return false;
        Json::Value v;
        if (!parse_json(line + 6, &v))
            return false;
        https = v["https"].asInt();
        iot = v["iot"].asInt();
        return true;
    }
    std::string command(const std::string &json)
    {
        const std::string l = json + "\n";
        if (write(in_fd, l.data(), l.size()) < 0)
            return {};
        char line[65536];
        return fgets(line, sizeof line, out) ? line : "";
    }
    ~sim_process()
    {
        if (in_fd >= 0)
            close(in_fd);
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        if (out)
            fclose(out);
    }
};

// This process's CPU time (all threads) and its context switches: a wake-up
// across threads shows as a voluntary switch, and costs CPU on both sides.
struct usage {
    double user = 0, sys = 0;
    long switches = 0;
};

usage process_usage()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return {double(u.ru_utime.tv_sec) + double(u.ru_utime.tv_usec) / 1e6,
            double(u.ru_stime.tv_sec) + double(u.ru_stime.tv_usec) / 1e6, u.ru_nvcsw + u.ru_nivcsw};
}

struct figures {
    double rps = 0;
    double p50_ms = 0, p99_ms = 0;
    double cpu_us = 0;    // CPU microseconds per request
    double sys_share = 0; // of that CPU, the kernel's part
    double switches = 0;  // context switches per request
    bool complete = false;
};

figures summarize(std::vector<double> lat_ms, int expected, double seconds, const usage &from, const usage &to)
{
    std::sort(lat_ms.begin(), lat_ms.end());
    figures f;
    if (lat_ms.empty())
        return f;
    const double n = double(lat_ms.size());
    const double cpu = (to.user - from.user) + (to.sys - from.sys);
    f.rps = n / seconds;
    f.p50_ms = lat_ms[size_t((n - 1) * 0.50)];
    f.p99_ms = lat_ms[size_t((n - 1) * 0.99)];
    f.cpu_us = cpu * 1e6 / n;
    f.sys_share = cpu > 0 ? (to.sys - from.sys) / cpu : 0;
    f.switches = double(to.switches - from.switches) / n;
    f.complete = int(lat_ms.size()) == expected;
    return f;
}

void print_round(const char *side, const char *kind, int round, const figures &f)
{
    std::printf("  %-9s %-6s round %d: %8.0f requests/s, p50 %7.2f ms, p99 %7.2f ms, %6.1f us CPU per request "
                "(%2.0f%% kernel), %.2f context switches per request%s\n",
                side, kind, round, f.rps, f.p50_ms, f.p99_ms, f.cpu_us, f.sys_share * 100, f.switches,
                f.complete ? "" : " (INCOMPLETE)");
}

// The open loop's schedule: request i is due at start + i / k_rate.
clk::time_point due_at(clk::time_point start, int i)
{
    return start + std::chrono::nanoseconds(int64_t(i) * 1000000000LL / k_rate);
}

// ------------------------------------------------------------- reference

// One bare TLS connection driven by one thread on its own asio loop.
class reference_client {
public:
    reference_client(int port, const std::string &ca) : m_ctx(boost::asio::ssl::context::tls_client), m_timer(m_io)
    {
        init_ssl_context(m_ctx, "iot.test", ca.data(), ca.size());
        m_stream = std::make_unique<boost::asio::ssl::stream<boost::asio::ip::tcp::socket>>(m_io, m_ctx);
        auto &sock = m_stream->next_layer();
        sock.connect({boost::asio::ip::make_address("127.0.0.1"), uint16_t(port)});
        sock.set_option(boost::asio::ip::tcp::no_delay(true));
        m_stream->handshake(boost::asio::ssl::stream_base::client);
        m_read_buf.resize(65536);
    }

    // `requests` requests; with `open_loop` they are offered on the
    // schedule, otherwise each reply lets the next one go.
    figures run(int requests, bool open_loop)
    {
        m_requests = requests;
        m_open = open_loop;
        m_sent = m_answered = 0;
        m_due.assign(size_t(requests) + 1, clk::time_point());
        m_lat.clear();
        m_lat.reserve(size_t(requests));
        m_io.restart();
        const usage u0 = process_usage();
        m_start = clk::now();
        send_due();
        read();
        m_io.run();
        const double secs = std::chrono::duration<double>(clk::now() - m_start).count();
        return summarize(m_lat, requests, secs, u0, process_usage());
    }

private:
    // Every request that may go now leaves in one write: in the closed loop
    // as many as the window has room for, in the open loop those whose time
    // has come (and that the window has room for); then the timer for the
    // next one.
    void send_due()
    {
        const auto now = clk::now();
        while (m_sent < m_requests && m_sent - m_answered < k_in_flight) {
            const int i = m_sent + 1;
            if (m_open) {
                const auto due = due_at(m_start, i - 1);
                if (due > now) {
                    arm_timer(due);
                    break;
                }
                m_due[size_t(i)] = due;
            } else {
                m_due[size_t(i)] = now;
            }
            append_iot_frame(m_pending, iot_request_head("req", k_msg, uint32_t(i), i, "", false), k_body);
            m_sent = i;
        }
        write();
    }

    void arm_timer(clk::time_point at)
    {
        if (m_timer_armed)
            return;
        m_timer_armed = true;
        m_timer.expires_at(at);
        m_timer.async_wait([this](const boost::system::error_code &ec) {
            m_timer_armed = false;
            if (!ec)
                send_due();
        });
    }

    void write()
    {
        if (m_writing || m_pending.readable() == 0)
            return;
        std::swap(m_pending, m_out);
        m_pending.read_pos = m_pending.write_pos = 0;
        m_writing = true;
        boost::asio::async_write(*m_stream, boost::asio::buffer(m_out.read_ptr(), m_out.readable()),
                                 [this](const boost::system::error_code &ec, size_t) {
                                     m_writing = false;
                                     m_out.read_pos = m_out.write_pos = 0;
                                     if (!ec)
                                         write();
                                 });
    }

    void read()
    {
        m_stream->async_read_some(boost::asio::buffer(m_read_buf), [this](const boost::system::error_code &ec,
                                                                            size_t n) {
            if (ec)
                return;
            m_in.append(m_read_buf.data(), n);
            size_t off = 0;
            while (true) {
                iot_frame_view v;
                if (parse_iot_frame(reinterpret_cast<const uint8_t *>(m_in.data() + off), m_in.size() - off, &v) !=
                    frame_result::complete)
                    break;
                iot_head h;
                if (read_iot_head(reinterpret_cast<const char *>(v.head), v.head_len, &h) == 0 && h.seq >= 1 &&
                    h.seq <= m_sent) {
                    m_lat.push_back(std::chrono::duration<double, std::milli>(clk::now() - m_due[size_t(h.seq)])
                                        .count());
                    ++m_answered;
                }
                off += size_t(v.total);
            }
            m_in.erase(0, off);
            if (m_answered == m_requests) {
                m_timer.cancel();
                return; // the loop ends with no work left
            }
            send_due();
            read();
        });
    }

    boost::asio::io_context m_io{1};
    boost::asio::ssl::context m_ctx;
    std::unique_ptr<boost::asio::ssl::stream<boost::asio::ip::tcp::socket>> m_stream;
    boost::asio::steady_timer m_timer;
    bool m_timer_armed = false, m_writing = false, m_open = false;
    int m_requests = 0, m_sent = 0, m_answered = 0;
    clk::time_point m_start;
    std::vector<clk::time_point> m_due;
    std::vector<double> m_lat;
    buffer m_pending, m_out;
    std::vector<char> m_read_buf;
    std::string m_in;
};

// --------------------------------------------------------------- library

// `due` is written by the caller before its call and read on the manager's
// thread after the reply; `lat` only on that thread. The caller takes a lock
// only when the window is full and it must wait for a place in it; the
// callback takes it only when the caller is waiting, or for the last reply.
struct lib_state {
    std::mutex m;
    std::condition_variable cv;
    std::vector<clk::time_point> due;
    std::vector<double> lat;
    std::atomic<int> answered{0};
    std::atomic<int> in_flight{0};
    std::atomic<bool> waiting{false};
    int target = 0;
    bool signed_in = false;
};
lib_state *g_state = nullptr;

void on_login(const yd_cloud_operate_result *) {}
void on_queue(const char *json, void *)
{
    Json::Value v;
    if (parse_json(json, &v) && json_text(v["status"]) == "subscribed") {
        std::lock_guard<std::mutex> l(g_state->m);
        g_state->signed_in = true;
        g_state->cv.notify_all();
    }
}
void on_reply(const yd_cloud_operate_result *r)
{
    const auto now = clk::now();
    lib_state &st = *g_state;
    const size_t i = size_t(reinterpret_cast<uintptr_t>(r->user));
    st.lat.push_back(std::chrono::duration<double, std::milli>(now - st.due[i]).count());
    st.in_flight.fetch_sub(1);
    if (st.answered.fetch_add(1) + 1 == st.target || st.waiting.load()) {
        std::lock_guard<std::mutex> l(st.m);
        st.cv.notify_all();
    }
}

// `requests` calls through the signed-in session, at most k_in_flight
// unanswered; with `open_loop` each at its scheduled time (or as soon as it
// can when late), otherwise as soon as the window has room.
figures library_run(client_mng_iot &mng, lib_state &st, int requests, bool open_loop)
{
    {
        std::lock_guard<std::mutex> l(st.m);
        st.due.assign(size_t(requests), clk::time_point());
        st.lat.clear();
        st.lat.reserve(size_t(requests));
        st.answered = 0;
        st.in_flight = 0;
        st.target = requests;
    }
    const usage u0 = process_usage();
    const auto t0 = clk::now();
    for (int i = 0; i < requests; ++i) {
        if (open_loop) {
            const auto due = due_at(t0, i);
            std::this_thread::sleep_until(due);
            st.due[size_t(i)] = due;
        }
        if (st.in_flight.load() >= k_in_flight) {
            std::unique_lock<std::mutex> l(st.m);
            st.waiting = true;
            st.cv.wait(l, [&] { return st.in_flight.load() < k_in_flight; });
            st.waiting = false;
        }
        if (!open_loop)
            st.due[size_t(i)] = clk::now();
        st.in_flight.fetch_add(1);
        // A long resend interval: the benchmark measures answers, not resends.
        yd_cloud_operate_call_param p{k_msg, k_body, nullptr, 0, &on_reply, reinterpret_cast<void *>(uintptr_t(i)),
                                      3600};
        mng.call_impl(&p, nullptr);
    }
    bool complete;
    {
        std::unique_lock<std::mutex> l(st.m);
        complete = st.cv.wait_for(l, std::chrono::seconds(120), [&] { return st.answered.load() == requests; });
    }
    const double secs = std::chrono::duration<double>(clk::now() - t0).count();
    const usage u1 = process_usage();
    if (!complete)
        return figures{}; // replies of the unfinished round may still come
    std::lock_guard<std::mutex> l(st.m);
    return summarize(st.lat, requests, secs, u0, u1);
}

// What the wait that every call must make costs on its own: `calls` empty
// functions run on an idle context of the same pool, each awaited by the
// caller (CPU microseconds per call, both threads).
double wait_alone_us(int calls)
{
    io_context &ctx = net_pool().at(0);
    for (int i = 0; i < calls / 10; ++i) // warm-up
        ctx.sync_post([] {}, "bench", __LINE__);
    double best = 0;
    for (int r = 0; r < k_rounds; ++r) {
        const usage u0 = process_usage();
        for (int i = 0; i < calls; ++i)
            ctx.sync_post([] {}, "bench", __LINE__);
        const usage u1 = process_usage();
        const double us = ((u1.user - u0.user) + (u1.sys - u0.sys)) * 1e6 / calls;
        if (r == 0 || us < best)
            best = us;
    }
    return best;
}

struct best_figures {
    figures closed, open;
    bool complete = true;
    void take(const figures &c, const figures &o)
    {
        complete = complete && c.complete && o.complete;
        if (c.complete && (closed.cpu_us <= 0 || c.cpu_us < closed.cpu_us))
            closed = c;
        if (o.complete && (open.p99_ms <= 0 || o.p99_ms < open.p99_ms))
            open = o;
    }
};

double ratio(double a, double b) { return b > 0 ? a / b : 0.0; }

} // namespace

int main(int argc, char **argv)
{
    // "library" or "reference" runs that side alone (for profiling one side).
    const std::string only = argc > 1 ? argv[1] : "";
    const bool run_ref = only != "library", run_lib = only != "reference";
    char tmpl[] = "/tmp/bench_iot_XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    const std::string mk =
        "cd " + dir +
        " && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout ca.key -out ca.pem -days 2 -subj /CN=bench-ca "
        "-addext basicConstraints=critical,CA:TRUE >/dev/null 2>&1"
        " && openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout server.key -out server.csr -subj /CN=iot.test "
        "-addext subjectAltName=DNS:iot.test,DNS:*.iot.test,IP:127.0.0.1 >/dev/null 2>&1"
        " && openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem -days 2 "
        "-copy_extensions copy >/dev/null 2>&1";
    if (std::system(mk.c_str()) != 0) {
        std::fprintf(stderr, "cannot make the test certificates\n");
        return 1;
    }
    const std::string ca = read_file(dir + "/ca.pem");
    sim_process sim;
    if (!sim.start(dir)) {
        std::fprintf(stderr, "cannot start the simulator\n");
        return 1;
    }
    sim.command(R"({"cmd":"set_route","area":"eu","country":"DE","status":200,"body":"{\"ip_list\":[\"127.0.0.1\"],\"port\":)" +
                std::to_string(sim.iot) + R"(}"})");

    const int https = sim.https;
    set_resolve_override([https](const std::string &host, uint16_t port) -> std::optional<boost::asio::ip::tcp::endpoint> {
        if (host.size() < 8 || host.compare(host.size() - 8, 8, "iot.test") != 0)
            return std::nullopt;
        return boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), port == 443 ? https : port);
    });
    ssl_context_manager::instance().set_ca_bundle(ca);
    const std::string cfg = R"({"log_level":"error","cache_directory":")" + dir + "\"}";
    const yd_cloud_init_param ip{cfg.c_str()};
    client_init(&ip);

    lib_state st;
    g_state = &st;
    const yd_cloud_operate_queue_param qp{R"({"server":"DE:iot.test","app name":"app1"})", &on_queue, nullptr};
    auto mng = client_mng_iot::create(&qp);
    yd_cloud_operate_call_param login{"/usr/auth_pwd", R"({"pwd":"secret"})", nullptr, 0, &on_login, nullptr, 0};
    mng->call_impl(&login, nullptr);
    {
        std::unique_lock<std::mutex> l(st.m);
        if (!st.cv.wait_for(l, std::chrono::seconds(20), [&] { return st.signed_in; })) {
            std::fprintf(stderr, "sign-in failed\n");
            return 1;
        }
    }

    std::unique_ptr<reference_client> ref_client;
    best_figures ref, lib;
    if (run_ref) {
        ref_client = std::make_unique<reference_client>(sim.iot, ca);
        ref_client->run(k_requests / 10, false); // warm-up
        ref_client->run(k_rate_requests / 10, true);
    }
    if (run_lib) {
        library_run(*mng, st, k_requests / 10, false); // warm-up
        library_run(*mng, st, k_rate_requests / 10, true);
    }
    std::printf("%d requests per closed-loop round, %d offered at %d/s per open-loop round, %d in flight at most\n",
                k_requests, k_rate_requests, k_rate, k_in_flight);
    for (int r = 1; r <= k_rounds; ++r) {
        if (run_ref) {
            const figures c = ref_client->run(k_requests, false);
            print_round("reference", "closed", r, c);
            const figures o = ref_client->run(k_rate_requests, true);
            print_round("reference", "open", r, o);
            ref.take(c, o);
        }
        if (run_lib && lib.complete) {
            const figures c = library_run(*mng, st, k_requests, false);
            print_round("library", "closed", r, c);
            const figures o = c.complete ? library_run(*mng, st, k_rate_requests, true) : figures{};
            print_round("library", "open", r, o);
            lib.take(c, o);
        }
    }
    ref_client.reset();
    const double wait_us = run_lib ? wait_alone_us(k_requests) : 0;
    mng->stop();
    mng.reset();
    client_uninit(nullptr);
    const bool complete = (!run_lib || lib.complete) && (!run_ref || ref.complete);
    std::printf("  the wait for the manager's thread alone (an empty function run there, awaited): %.1f us CPU per "
                "call\n",
                wait_us);
    std::printf("bench_iot_requests: %d in flight: library %.1f us CPU/request (%.0f requests/s), reference bare TLS "
                "client %.1f us CPU/request (%.0f requests/s); at %d requests/s offered: library p99 %.2f ms, "
                "reference p99 %.2f ms; ratio CPU per request library/bare TLS %.2f, p99 %.2f, throughput %.2f (the "
                "wait per call alone %.1f us)%s\n",
                k_in_flight, lib.closed.cpu_us, lib.closed.rps, ref.closed.cpu_us, ref.closed.rps, k_rate,
                lib.open.p99_ms, ref.open.p99_ms, ratio(lib.closed.cpu_us, ref.closed.cpu_us),
                ratio(lib.open.p99_ms, ref.open.p99_ms), ratio(lib.closed.rps, ref.closed.rps), wait_us,
                complete ? "" : " (INCOMPLETE)");
    std::system(("rm -rf " + dir).c_str());
    return complete ? 0 : 1;
}
