// Byte ranges of segment files served by nginx over HTTPS, read through the
// cloud-storage range client on one kept connection, and the same ranges of
// the same files read by curl on one kept connection (the reference), in the
// same run. Reports both throughputs and their ratio (library / curl); each
// side's best of k_rounds rounds counts. curl's start-up (process, command
// line, TLS handshake on its new connection) is taken off its time: the
// same curl commands, each reading one byte of one file, timed apart (best
// of k_rounds) and subtracted with their bytes, as the library's client
// reuses its kept connection.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/ip/tcp.hpp>

#include "cloud_storage_http_pool.h"
#include "io_pool.h"
#include "net_resolve.h"
#include "ssl_context_manager.h"

using namespace yd_cloud;
using clk = std::chrono::steady_clock;

namespace {

// Main builds a throwaway certificate authority, a server certificate, random files and an nginx
// configuration in a temporary directory, then starts nginx as a child process. One thread runs
// the io_context on which the pool is created, used and stopped; main posts work to it and blocks
// on a promise for the result, so library reads run one after another. Each round times
// library_round, then curl_round with the full ranges, then curl_round with one-byte ranges. The
// byte counts must agree before a round's times are taken. Teardown runs in reverse: pool, loop
// thread, nginx, directory.
constexpr int k_files = 8;
constexpr size_t k_file_size = 4u << 20;
constexpr int k_rounds = 3;
// Offsets of the last byte, inclusive, as in an HTTP Range header: a range from 0 to end holds end
// + 1 bytes. The four ranges are 1, 2, 3 and 4 MiB, so one round over 8 files reads 8 * 10 = 80
// MiB. The last end must stay below k_file_size, or the length checks fail.
const uint64_t k_range_ends[] = {(1u << 20) - 1, (2u << 20) - 1, (3u << 20) - 1, (4u << 20) - 1};
// Must match a name in the server certificate made in main (here through *.iot.test), as well as
// the resolve override and curl's --resolve entry.
const char *k_host = "cs.iot.test";

std::string read_file(const std::string &p)
{
    std::ifstream f(p);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Binding to port 0 lets the system pick an unused port. The acceptor closes on return, which
// leaves the number for nginx to bind.
uint16_t free_port()
{
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor a(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
    return a.local_endpoint().port();
}

// Makes up to 100 attempts 50 ms apart, so about 5 s on loopback, where a refused connect returns
// at once. Each attempt uses a new socket.
bool wait_listening(uint16_t port)
{
    for (int i = 0; i < 100; ++i) {
        boost::asio::io_context io;
        boost::asio::ip::tcp::socket s(io);
        boost::system::error_code ec;
        s.connect({boost::asio::ip::make_address("127.0.0.1"), port}, ec);
        if (!ec)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

std::string url(uint16_t port, int file)
{
    return "https://" + std::string(k_host) + ":" + std::to_string(port) + "/" + std::to_string(file) + ".seg";
}

// Every range of one round through the library: bytes read, or 0 on a fault.
uint64_t library_round(io_context &ctx, const std::shared_ptr<cloud_storage_http_pool> &pool, uint16_t port)
{
    uint64_t total = 0;
    const uint64_t key = cs_pool_key(k_host, port);
    for (uint64_t end : k_range_ends) {
        for (int f = 0; f < k_files; ++f) {
            std::promise<uint64_t> done;
            auto fut = done.get_future();
            // The client is fetched and started on the loop's thread. Capturing locals by
            // reference works because this thread stays in fut.get() until the callback has
            // delivered the result.
            ctx.post_fn([&] {
                auto c = pool->get_http_client(key);
                c->start_get(url(port, f), k_host,
                             [&done, c](const cs_callback_data &d) {
                                 // The status is checked as well as the length: for the 4 MiB
                                 // range, a plain 200 with the whole file would have the right
                                 // length too.
                                 done.set_value(d.http_code == 206 ? d.body_length : 0);
                             },
                             1, end, "");
            });
            const uint64_t got = fut.get();
            if (got != end + 1)
                return 0;
            total += got;
        }
    }
    return total;
}

// One curl process per range end, each reading that range of `files`
// files on one kept connection: bytes read, or 0 on a fault.
uint64_t curl_round(const std::string &dir, uint16_t port, const std::vector<uint64_t> &ends, int files)
{
    uint64_t total = 0;
    for (uint64_t end : ends) {
        // --resolve maps the host to loopback without DNS while the certificate is still checked
        // against the host name. The -w format prints one line with the byte count per transfer,
        // which the loop below parses.
        std::string cmd = "curl -s --cacert " + dir + "/ca.pem --resolve " + k_host + ":" + std::to_string(port) +
                          ":127.0.0.1 -r 0-" + std::to_string(end) + " -w '%{size_download}\\n'";
        // Each -o pairs with one URL, so it is repeated per file; the bodies then stay out of the
        // output being parsed.
        for (int f = 0; f < files; ++f)
            cmd += " -o /dev/null " + url(port, f);
        FILE *p = popen(cmd.c_str(), "r");
        if (!p)
            return 0;
        unsigned long long n = 0;
        int lines = 0;
        while (std::fscanf(p, "%llu", &n) == 1) {
            if (n != end + 1) {
                pclose(p);
                return 0;
            }
            total += n;
            ++lines;
        }
        // Both checks are needed: the lines show how many transfers reported, the exit status
        // whether curl ran and ended well.
        if (pclose(p) != 0 || lines != files)
            return 0;
    }
    return total;
}

} // namespace

int main()
{
    char tmpl[] = "/tmp/bench_cs_XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    // The && chain makes one failed step fail the whole command. The alternative names are put in
    // the signing request, and -copy_extensions carries them into the signed certificate; without
    // it, host name checks would fail.
    const std::string mk =
        "cd " + dir +
        " && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout ca.key -out ca.pem -days 2 -subj /CN=bench-ca "
        "-addext basicConstraints=critical,CA:TRUE >/dev/null 2>&1"
        " && openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout server.key -out server.csr -subj /CN=iot.test "
        "-addext subjectAltName=DNS:iot.test,DNS:*.iot.test,IP:127.0.0.1 >/dev/null 2>&1"
        " && openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem -days 2 "
        "-copy_extensions copy >/dev/null 2>&1 && mkdir site";
    if (std::system(mk.c_str()) != 0) {
        std::fprintf(stderr, "cannot make the test certificates\n");
        return 1;
    }
    // A fixed seed gives the same file contents on every run.
    std::mt19937 gen(11);
    std::vector<char> data(k_file_size);
    for (int f = 0; f < k_files; ++f) {
        for (auto &b : data)
            b = char(gen());
        std::ofstream(dir + "/site/" + std::to_string(f) + ".seg", std::ios::binary).write(data.data(), data.size());
    }
    const uint16_t port = free_port();
    // "daemon off" keeps nginx in the forked process, so the pid from fork is the one to signal
    // and reap. The high keepalive_requests keeps the server from closing the library's connection
    // by request count: 32 requests a round, 96 in all.
    std::ofstream(dir + "/nginx.conf")
        << "daemon off;\npid " << dir << "/nginx.pid;\nerror_log " << dir << "/error.log;\n"
        << "events { worker_connections 64; }\nhttp { access_log off;\n"
        << "  client_body_temp_path " << dir << "; proxy_temp_path " << dir << "; fastcgi_temp_path " << dir
        << "; uwsgi_temp_path " << dir << "; scgi_temp_path " << dir << ";\n"
        << "  server { listen 127.0.0.1:" << port << " ssl; ssl_certificate " << dir << "/server.pem; ssl_certificate_key "
        << dir << "/server.key; root " << dir << "/site; keepalive_requests 100000; } }\n";
    const pid_t nginx = fork();
    if (nginx == 0) {
        execlp("nginx", "nginx", "-p", dir.c_str(), "-c", (dir + "/nginx.conf").c_str(), (char *)nullptr);
        // Reached only if exec fails; _exit leaves without flushing the parent's copied stdio
        // buffers. The parent notices through wait_listening.
        _exit(127);
    }
    int rc = 1;
    if (wait_listening(port)) {
        ssl_context_manager::instance().set_ca_bundle(read_file(dir + "/ca.pem"));
        set_resolve_override([](const std::string &host, uint16_t p) -> std::optional<boost::asio::ip::tcp::endpoint> {
            if (host != k_host)
                return std::nullopt;
            return boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), p);
        });
        io_context ctx;
        // Keeps run() from returning while no request is pending, such as during the curl rounds.
        auto guard = boost::asio::make_work_guard(ctx);
        std::thread loop([&] { ctx.run(); });
        std::shared_ptr<cloud_storage_http_pool> pool;
        {
            // Waiting on the promise also orders the write to pool on the loop's thread before
            // main's later reads of it.
            std::promise<void> made;
            ctx.post_fn([&] {
                pool = std::make_shared<cloud_storage_http_pool>(ctx, "bench", "bench");
                made.set_value();
            });
            made.get_future().wait();
        }
        const std::vector<uint64_t> ends(std::begin(k_range_ends), std::end(k_range_ends));
        // The start-up round: the same processes, one byte of one file each.
        const std::vector<uint64_t> first_bytes(ends.size(), 0);
        double lib_s = 1e9, ref_s = 1e9, startup_s = 1e9;
        uint64_t bytes = 0, startup_bytes = 0;
        bool ok = true;
        for (int r = 0; r < k_rounds && ok; ++r) {
            auto t0 = clk::now();
            const uint64_t lib = library_round(ctx, pool, port);
            const double lib_t = std::chrono::duration<double>(clk::now() - t0).count();
            t0 = clk::now();
            const uint64_t ref = curl_round(dir, port, ends, k_files);
            const double ref_t = std::chrono::duration<double>(clk::now() - t0).count();
            t0 = clk::now();
            startup_bytes = curl_round(dir, port, first_bytes, 1);
            const double startup_t = std::chrono::duration<double>(clk::now() - t0).count();
            ok = lib && ref && lib == ref && startup_bytes == first_bytes.size();
            if (ok) {
                bytes = lib;
                // The minima are taken separately, so the three times may come from different
                // rounds; the byte counts are the same in each good round.
                lib_s = std::min(lib_s, lib_t);
                ref_s = std::min(ref_s, ref_t);
                startup_s = std::min(startup_s, startup_t);
            }
        }
        {
            // Must finish before ctx.stop(), since a function still queued on a stopped context
            // would not run and this wait would not end.
            std::promise<void> stopped;
            ctx.post_fn([&] {
                pool->stop("bench end");
                pool.reset();
                stopped.set_value();
            });
            stopped.get_future().wait();
        }
        guard.reset();
        ctx.stop();
        loop.join();
        // Otherwise the divisor ref_s - startup_s below would be zero or negative.
        if (ok && startup_s >= ref_s) {
            std::fprintf(stderr, "curl's start-up (%.3f s) not below its whole round (%.3f s): no reference\n",
                         startup_s, ref_s);
        } else if (ok) {
            const double best_lib = bytes / lib_s / 1048576.0;
            const double with_startup = bytes / ref_s / 1048576.0;
            // For example, 80 MiB in 0.25 s with 0.05 s of start-up gives 320 MiB/s with it and
            // about 400 MiB/s without.
            const double best_ref = (bytes - startup_bytes) / (ref_s - startup_s) / 1048576.0;
            std::printf("library range client: %.1f MiB/s (%.3f s)\n", best_lib, lib_s);
            std::printf("curl: %.1f MiB/s with its start-up (%.3f s; the figure before it was taken off)\n",
                        with_startup, ref_s);
            std::printf("curl's start-up: %.3f s for %zu processes reading one byte each\n", startup_s,
                        first_bytes.size());
            std::printf("curl: %.1f MiB/s without its start-up\n", best_ref);
            std::printf("bench_cs_range: library range client %.1f MiB/s; reference curl on one kept connection "
                        "%.1f MiB/s, its start-up taken off (%.1f MiB/s with it, ratio %.2f); ratio %.2f "
                        "(target >= 0.90)\n",
                        best_lib, best_ref, with_startup, best_lib / with_startup, best_lib / best_ref);
            // Success means that the figures were obtained; a ratio below the target still returns
            // 0.
            rc = 0;
        } else {
            std::fprintf(stderr, "a read failed or gave the wrong length\n");
        }
    } else {
        std::fprintf(stderr, "nginx did not start\n");
    }
    // Also runs when nginx never listened: a child that has already exited keeps its pid until
    // waitpid reaps it. The directory goes last, as nginx has its files there.
    kill(nginx, SIGTERM);
    waitpid(nginx, nullptr, 0);
    std::system(("rm -rf " + dir).c_str());
    return rc;
}
