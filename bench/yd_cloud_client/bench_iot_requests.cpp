// 10,000 signalling requests through one signed-in IoT session of the
// library, and the same 10,000 frames over a bare TLS connection to the same
// simulator (the reference). The simulator answers on one thread and caps
// both sides' throughput, so the headline is the CPU this process spends per
// request (rusage over the round: the library's threads and the caller, or
// the reference's one thread), beside requests per second and p99 latency.
// Each side runs one unmeasured warm-up round on its own connection first,
// then k_rounds measured rounds, of which the one with the least CPU per
// request counts (the machine's other load only ever adds to a round).
// Beside them: the cost of the wait for the manager's thread that every
// call makes (the call returns after its request was classified there), an
// empty function awaited on an idle context of the same pool.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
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

#include <boost/asio/connect.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/ssl.hpp>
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

constexpr int k_requests = 10000;
constexpr int k_rounds = 3;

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
    double p99_ms = 0;
    double cpu_us = 0;    // CPU microseconds per request
    double sys_share = 0; // of that CPU, the kernel's part
    double switches = 0;  // context switches per request
};

figures summarize(std::vector<double> lat_ms, double seconds, const usage &from, const usage &to)
{
    std::sort(lat_ms.begin(), lat_ms.end());
    figures f;
    if (lat_ms.empty())
        return f;
    const double n = double(lat_ms.size());
    const double cpu = (to.user - from.user) + (to.sys - from.sys);
    f.rps = n / seconds;
    f.p99_ms = lat_ms[size_t((n - 1) * 0.99)];
    f.cpu_us = cpu * 1e6 / n;
    f.sys_share = cpu > 0 ? (to.sys - from.sys) / cpu : 0;
    f.switches = double(to.switches - from.switches) / n;
    return f;
}

template <class F> figures best_of(F round)
{
    figures best = round();
    for (int i = 1; i < k_rounds; ++i) {
        const figures f = round();
        if (f.cpu_us > 0 && (best.cpu_us <= 0 || f.cpu_us < best.cpu_us))
            best = f;
    }
    return best;
}

std::string request_frame(int seq, uint32_t sid)
{
    Json::Value head;
    head["act"] = "req";
    head["msg"] = "/usr/get_terminals";
    head["sid"] = sid;
    Json::Value via(Json::arrayValue);
    via.append(seq);
    head["via"] = via;
    buffer b;
    append_iot_frame(b, write_json(head), "{\"page\":1}");
    return std::string(reinterpret_cast<const char *>(b.read_ptr()), b.readable());
}

// The same frames over one bare TLS connection: one writer, one reader.
// With `one_write_each`, every frame goes out in a TLS write of its own (as a
// caller that waits for each request makes the library do); otherwise the
// window's frames leave in one write.
figures reference_run(int port, const std::string &ca, int requests, bool one_write_each)
{
    namespace ssl = boost::asio::ssl;
    boost::asio::io_context io;
    ssl::context ctx(ssl::context::tls_client);
    init_ssl_context(ctx, "iot.test", ca.data(), ca.size());
    ssl::stream<boost::asio::ip::tcp::socket> s(io, ctx);
    s.next_layer().connect({boost::asio::ip::make_address("127.0.0.1"), uint16_t(port)});
    s.handshake(ssl::stream_base::client);
    // One thread (a TLS stream is not shared between threads): write a
    // window of frames, then read their replies.
    constexpr int k_window = 100;
    // The frames are built before the clock starts: the library's caller
    // hands over a message name and a body, not frames.
    std::vector<std::string> frames(size_t(requests) + 1);
    for (int i = 1; i <= requests; ++i)
        frames[size_t(i)] = request_frame(i, uint32_t(i));
    std::vector<clk::time_point> sent(size_t(requests) + 1);
    std::vector<double> lat;
    lat.reserve(size_t(requests));
    const usage u0 = process_usage();
    const auto t0 = clk::now();
    std::string pending;
    char buf[65536];
    for (int first = 1; first <= requests; first += k_window) {
        const int last = std::min(requests, first + k_window - 1);
        if (one_write_each) {
            for (int i = first; i <= last; ++i) {
                sent[i] = clk::now();
                boost::asio::write(s, boost::asio::buffer(frames[size_t(i)]));
            }
        } else {
            std::string out;
            for (int i = first; i <= last; ++i)
                out += frames[size_t(i)];
            const auto now = clk::now();
            for (int i = first; i <= last; ++i)
                sent[i] = now;
            boost::asio::write(s, boost::asio::buffer(out));
        }
        int got = 0;
        while (got < last - first + 1) {
            const size_t n = s.read_some(boost::asio::buffer(buf));
            pending.append(buf, n);
            size_t off = 0;
            while (true) {
                iot_frame_view v;
                if (parse_iot_frame(reinterpret_cast<const uint8_t *>(pending.data() + off), pending.size() - off,
                                    &v) != frame_result::complete)
                    break;
                Json::Value h;
                parse_json(reinterpret_cast<const char *>(v.head), v.head_len, &h);
                const int seq = h["via"][0].asInt();
                if (seq >= 1 && seq <= requests)
                    lat.push_back(std::chrono::duration<double, std::milli>(clk::now() - sent[seq]).count());
                ++got;
                off += size_t(v.total);
            }
            pending.erase(0, off);
        }
    }
    const double secs = std::chrono::duration<double>(clk::now() - t0).count();
    return summarize(lat, secs, u0, process_usage());
}

// `started` is written by the caller before its call and read on the
// manager's thread after the reply; `lat` only on that thread. The caller
// takes no lock per request (the reference takes none either): only the
// last reply takes one, to wake the waiting caller.
struct lib_state {
    std::mutex m;
    std::condition_variable cv;
    std::vector<clk::time_point> started;
    std::vector<double> lat;
    std::atomic<int> done{0};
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
    const size_t i = size_t(reinterpret_cast<uintptr_t>(r->user));
    g_state->lat.push_back(std::chrono::duration<double, std::milli>(now - g_state->started[i]).count());
    if (g_state->done.fetch_add(1) + 1 == g_state->target) {
        std::lock_guard<std::mutex> l(g_state->m);
        g_state->cv.notify_all();
    }
}

// `requests` calls through the signed-in session, answers awaited.
figures library_run(client_mng_iot &mng, lib_state &st, int requests, bool *complete)
{
    {
        std::lock_guard<std::mutex> l(st.m);
        st.started.assign(size_t(requests), clk::time_point());
        st.lat.clear();
        st.lat.reserve(size_t(requests));
        st.done = 0;
        st.target = requests;
    }
    const usage u0 = process_usage();
    const auto t0 = clk::now();
    for (int i = 0; i < requests; ++i) {
        st.started[size_t(i)] = clk::now();
        // A long resend interval: the benchmark measures answers, not resends.
        yd_cloud_operate_call_param p{"/usr/get_terminals", "{\"page\":1}", nullptr, 0, &on_reply,
                                      reinterpret_cast<void *>(uintptr_t(i)), 3600};
        mng.call_impl(&p, nullptr);
    }
    {
        std::unique_lock<std::mutex> l(st.m);
        *complete = st.cv.wait_for(l, std::chrono::seconds(120), [&] { return st.done.load() == requests; });
    }
    const double secs = std::chrono::duration<double>(clk::now() - t0).count();
    const usage u1 = process_usage();
    std::lock_guard<std::mutex> l(st.m);
    return summarize(st.lat, secs, u0, u1);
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

    figures ref, ref_each;
    if (run_ref) {
        reference_run(sim.iot, ca, k_requests / 10, false); // warm-up
        ref = best_of([&] { return reference_run(sim.iot, ca, k_requests, false); });
        reference_run(sim.iot, ca, k_requests / 10, true);
        ref_each = best_of([&] { return reference_run(sim.iot, ca, k_requests, true); });
    }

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
    bool complete = !run_lib;
    figures lib;
    if (run_lib) {
        library_run(*mng, st, k_requests / 10, &complete); // warm-up
        if (complete)
            lib = best_of([&] {
                if (!complete)
                    return figures{}; // replies of the unfinished round may still come
                bool round_complete = false;
                const figures f = library_run(*mng, st, k_requests, &round_complete);
                complete = complete && round_complete;
                return f;
            });
    }
    const double wait_us = run_lib ? wait_alone_us(k_requests) : 0;
    mng->stop();
    mng.reset();
    client_uninit(nullptr);
    std::printf("%d requests through one signed-in session%s\n", k_requests,
                complete ? "" : " (INCOMPLETE)");
    std::printf("  library   : %9.0f requests/s, p99 latency %8.2f ms, %6.1f us CPU per request (%2.0f%% kernel), "
                "%.2f context switches per request\n",
                lib.rps, lib.p99_ms, lib.cpu_us, lib.sys_share * 100, lib.switches);
    std::printf("  reference : %9.0f requests/s, p99 latency %8.2f ms, %6.1f us CPU per request (%2.0f%% kernel), "
                "%.2f context switches per request (bare TLS client, same frames, 100 in flight)\n",
                ref.rps, ref.p99_ms, ref.cpu_us, ref.sys_share * 100, ref.switches);
    std::printf("  bare TLS, one write per frame: %9.0f requests/s, %6.1f us CPU per request (%2.0f%% kernel), %.2f "
                "context switches per request\n",
                ref_each.rps, ref_each.cpu_us, ref_each.sys_share * 100, ref_each.switches);
    std::printf("  the wait for the manager's thread alone (an empty function run there, awaited): %.1f us CPU per "
                "call\n",
                wait_us);
    std::printf("bench_iot_requests: library %.1f us CPU/request, %.0f requests/s, p99 %.2f ms; reference bare TLS "
                "client %.1f us CPU/request, %.0f requests/s, p99 %.2f ms; ratio CPU per request library/bare TLS "
                "%.2f (against one TLS write per frame %.2f; the wait per call alone %.1f us), throughput %.2f, p99 "
                "%.2f%s\n",
                lib.cpu_us, lib.rps, lib.p99_ms, ref.cpu_us, ref.rps, ref.p99_ms,
                ref.cpu_us > 0 ? lib.cpu_us / ref.cpu_us : 0.0, ref_each.cpu_us > 0 ? lib.cpu_us / ref_each.cpu_us : 0.0,
                wait_us, ref.rps > 0 ? lib.rps / ref.rps : 0.0,
                ref.p99_ms > 0 ? lib.p99_ms / ref.p99_ms : 0.0, complete ? "" : " (INCOMPLETE)");
    std::system(("rm -rf " + dir).c_str());
    return complete ? 0 : 1;
}
