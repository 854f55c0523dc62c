// N simultaneous 4 Mbit/s H.264 streams from the GStreamer RTSP server, received
// by our RTSP client and, as the reference, by ffmpeg
// (-rtsp_transport tcp -i URL -c copy -f null -) in the same run. Prints CPU
// seconds per received megabyte for both and their ratio.
//
// Both sides are measured the same way, over a steady window that starts only
// once every stream flows (ffmpeg has finished probing and reports frames):
// CPU from getrusage (ours) or /proc/<pid>/stat (each ffmpeg), received bytes
// from the kernel's TCP counters of the connections to the servers (ss), so
// that connection set-up, process start-up and probing stay out of the figures.
//
// The GStreamer 1.22 server can abort when many clients start one shared media
// at the same moment, so each server process carries at most 16 streams of
// one shared media that a first client prepares, and the other clients join
// one by one.
#include "client.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

using namespace std::chrono_literals;
using steady = std::chrono::steady_clock;

constexpr int streams_per_server = 16;

double self_cpu()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// User + system CPU seconds of another process (fields 14 and 15 of its stat line).
double proc_cpu(pid_t pid)
{
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(f, line);
    const auto close = line.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream rest(line.substr(close + 2));
    std::string field;
    unsigned long long ut = 0, st = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14)
            ut = std::stoull(field);
        if (i == 15)
            st = std::stoull(field);
    }
    return double(ut + st) / double(sysconf(_SC_CLK_TCK));
}

std::string loadavg()
{
    std::ifstream f("/proc/loadavg");
    std::string a, b, c;
    f >> a >> b >> c;
    return a + " " + b + " " + c;
}

// Received bytes per connection, by the connection's local address.
using tcp_counts = std::map<std::string, uint64_t>;

struct tcp_delta {
    uint64_t bytes = 0;
    int flowing = 0; // connections open at both ends of the window that received something
};

tcp_delta window_delta(const tcp_counts &before, const tcp_counts &after)
{
    tcp_delta d;
    for (const auto &[conn, bytes] : after) {
        auto it = before.find(conn);
        if (it == before.end() || bytes <= it->second)
            continue;
        d.bytes += bytes - it->second;
        ++d.flowing;
    }
    return d;
}

// Bytes received so far on the established TCP connections of the given
// processes to the given server ports, from the kernel's counters (ss).
tcp_counts tcp_received(const std::set<int> &ports, const std::set<pid_t> &pids)
{
    tcp_counts t;
    FILE *p = popen("ss -tinpH state established 2>/dev/null", "r");
    if (!p)
        return t;
    char buf[4096];
    bool take = false;
    std::string conn;
    while (std::fgets(buf, sizeof buf, p)) {
        std::string line(buf);
        if (line.find("users:((") != std::string::npos) {
            // "<recv-q> <send-q> <local addr:port> <peer addr:port> users:(("name",pid=N,fd=M))"
            std::istringstream in(line);
            std::string rq, sq, local, peer;
            in >> rq >> sq >> local >> peer;
            const int port = std::atoi(peer.c_str() + peer.rfind(':') + 1);
            // A socket may be listed with several processes (ss and its shell
            // inherit ours while they run): any of them may be the owner.
            take = false;
            for (auto at = line.find("pid="); at != std::string::npos; at = line.find("pid=", at + 4))
                take = take || pids.count(std::atoi(line.c_str() + at + 4));
            // Children inherit our sockets too: a socket listed with our own
            // process is ours, whoever else holds it.
            if (!pids.count(getpid()) && line.find("pid=" + std::to_string(getpid()) + ",") != std::string::npos)
                take = false;
            take = take && ports.count(port);
            conn = local;
            continue;
        }
        const auto at = line.find("bytes_received:");
        if (take && at != std::string::npos) {
            t[conn] = std::strtoull(line.c_str() + at + 15, nullptr, 10);
            take = false;
        }
    }
    pclose(p);
    if (getenv("BENCH_DEBUG"))
        std::fprintf(stderr, "ss: %zu connections of %zu pids\n", t.size(), pids.size());
    return t;
}

pid_t spawn(const std::vector<std::string> &args, int out_fd)
{
    std::vector<char *> argv;
    for (const auto &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out_fd, 1);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    return pid;
}

struct server {
    pid_t pid = -1;
    int port = 0;
    int to_stdin = -1;
    bool start()
    {
        int out[2], in[2];
        if (pipe(out) || pipe(in))
            return false;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        posix_spawn_file_actions_adddup2(&fa, in[0], 0);
        posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
        const std::string script = std::string(ZEZ_SOURCE_DIR) + "/tools/rtspsim/rtspsim.py";
        std::vector<std::string> args = {"/usr/bin/python3", script, "--kbps", "4000", "--width", "1280",
                                         "--height", "720", "--pattern", "smpte"};
        std::vector<char *> argv;
        for (auto &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const bool ok = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&fa);
        close(out[1]);
        close(in[0]);
        to_stdin = in[1];
        if (!ok)
            return false;
        std::string text;
        char buf[256];
        while (text.find('\n') == std::string::npos) {
            ssize_t n = read(out[0], buf, sizeof buf);
            if (n <= 0)
                return false;
            text.append(buf, static_cast<size_t>(n));
        }
        // Keep draining the server's output so it never blocks.
        std::thread([fd = out[0]] {
            char b[256];
            while (read(fd, b, sizeof b) > 0) {
            }
            close(fd);
        }).detach();
        return std::sscanf(text.c_str(), "PORT %d", &port) == 1;
    }
    bool alive() const { return pid > 0 && kill(pid, 0) == 0 && waitpid(pid, nullptr, WNOHANG) == 0; }
    ~server()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        if (to_stdin >= 0)
            close(to_stdin);
    }
};

// One server process per 16 streams.
struct server_set {
    std::vector<std::unique_ptr<server>> servers;
    std::set<int> ports;
    bool start(int streams)
    {
        const int count = (streams + streams_per_server - 1) / streams_per_server;
        for (int i = 0; i < count; ++i) {
            servers.push_back(std::make_unique<server>());
            if (!servers.back()->start())
                return false;
            ports.insert(servers.back()->port);
        }
        return true;
    }
    int alive() const
    {
        return int(std::count_if(servers.begin(), servers.end(), [](const auto &s) { return s->alive(); }));
    }
};

struct our_stream {
    std::shared_ptr<rtsp::client> client;
    std::atomic<uint64_t> bytes{0};
};

std::unique_ptr<our_stream> start_ours(int port, uint8_t channel)
{
    auto s = std::make_unique<our_stream>();
    rtsp::connect_param p;
    p.host = "127.0.0.1";
    p.port = std::to_string(port);
    p.path = "/h264";
    p.channel = channel;
    auto *counter = &s->bytes;
    p.on_frames = [counter](const hl::frame_record &f) {
        uint64_t n = 0;
        for (const auto &v : f)
            n += v.size;
        *counter += n;
    };
    s->client = std::make_shared<rtsp::client>();
    s->client->start(p);
    return s;
}

template <class Pred>
bool wait_for(Pred pred, std::chrono::seconds limit)
{
    const auto until = steady::now() + limit;
    while (!pred()) {
        if (steady::now() > until)
            return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

// Starts the first client of every server and waits until its stream flows,
// so that each server's shared media is prepared before the others join.
std::vector<std::unique_ptr<our_stream>> prepare_media(const server_set &set)
{
    std::vector<std::unique_ptr<our_stream>> first;
    for (const auto &s : set.servers)
        first.push_back(start_ours(s->port, 0));
    wait_for([&] { return std::all_of(first.begin(), first.end(), [](const auto &f) { return f->bytes > 0; }); },
             20s);
    return first;
}

struct result {
    double cpu = 0;
    double mbytes = 0;
    int flowing = 0;    // streams counted in the window
    int servers_alive = 0;
    std::string load;   // load average when the window closed
};

result run_ours(int streams, double seconds)
{
    result r;
    server_set set;
    if (!set.start(streams))
        return r;
    auto clients = prepare_media(set); // the first measured stream of every server
    for (int i = int(clients.size()); i < streams; ++i) {
        auto it = set.servers.begin() + (i % set.servers.size());
        clients.push_back(start_ours((*it)->port, static_cast<uint8_t>(i)));
        std::this_thread::sleep_for(30ms);
    }
    wait_for([&] { return std::all_of(clients.begin(), clients.end(), [](const auto &c) { return c->bytes > 0; }); },
             30s);
    std::this_thread::sleep_for(1s);
    const std::set<pid_t> self = {getpid()};
    const auto b0 = tcp_received(set.ports, self);
    const double c0 = self_cpu();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double c1 = self_cpu();
    const auto b1 = tcp_received(set.ports, self);
    r.load = loadavg();
    r.servers_alive = set.alive();
    for (auto &c : clients)
        c->client->stop();
    r.cpu = c1 - c0;
    const auto d = window_delta(b0, b1);
    r.mbytes = double(d.bytes) / 1e6;
    r.flowing = d.flowing;
    return r;
}

struct ffmpeg_proc {
    pid_t pid = -1;
    int out = -1;
    std::atomic<long> frames{0};
    std::thread reader;
};

result run_ffmpeg(int streams, double seconds)
{
    result r;
    server_set set;
    if (!set.start(streams))
        return r;
    auto keepers = prepare_media(set); // not measured: keeps each shared media prepared
    std::vector<std::unique_ptr<ffmpeg_proc>> procs;
    for (int i = 0; i < streams; ++i) {
        const int port = set.servers[i % set.servers.size()]->port;
        const std::string url = "rtsp://127.0.0.1:" + std::to_string(port) + "/h264";
        int fds[2];
        if (pipe(fds))
            break;
        auto p = std::make_unique<ffmpeg_proc>();
        // The reference command, with its progress report on stdout so that
        // the window opens only once every ffmpeg is past probing.
        p->pid = spawn({"/usr/bin/ffmpeg", "-nostdin", "-loglevel", "error", "-progress", "pipe:1", "-stats_period",
                        "0.5", "-rtsp_transport", "tcp", "-i", url, "-c", "copy", "-f", "null", "-"},
                       fds[1]);
        close(fds[1]);
        p->out = fds[0];
        auto *raw = p.get();
        p->reader = std::thread([raw] {
            std::string text;
            char b[4096];
            ssize_t n;
            while ((n = read(raw->out, b, sizeof b)) > 0) {
                text.append(b, static_cast<size_t>(n));
                size_t at;
                while ((at = text.find('\n')) != std::string::npos) {
                    if (text.compare(0, 6, "frame=") == 0)
                        raw->frames = std::atol(text.c_str() + 6);
                    text.erase(0, at + 1);
                }
            }
        });
        procs.push_back(std::move(p));
        std::this_thread::sleep_for(100ms); // staggered: no herd of DESCRIBE/SETUP/PLAY
    }
    wait_for([&] { return std::all_of(procs.begin(), procs.end(), [](const auto &p) { return p->frames > 0; }); },
             40s);
    std::this_thread::sleep_for(1s);
    std::set<pid_t> pids;
    for (const auto &p : procs)
        pids.insert(p->pid);
    auto cpu = [&] {
        double sum = 0;
        for (pid_t pid : pids)
            sum += proc_cpu(pid);
        return sum;
    };
    const auto b0 = tcp_received(set.ports, pids);
    const double c0 = cpu();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double c1 = cpu();
    const auto b1 = tcp_received(set.ports, pids);
    r.load = loadavg();
    r.servers_alive = set.alive();
    for (auto &p : procs)
        kill(p->pid, SIGINT);
    for (auto &p : procs) {
        waitpid(p->pid, nullptr, 0);
        p->reader.join();
        close(p->out);
    }
    for (auto &k : keepers)
        k->client->stop();
    r.cpu = c1 - c0;
    const auto d = window_delta(b0, b1);
    r.mbytes = double(d.bytes) / 1e6;
    r.flowing = d.flowing;
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 15.0;
    std::vector<int> counts;
    for (int i = 2; i < argc; ++i)
        counts.push_back(std::atoi(argv[i]));
    if (counts.empty())
        counts = {16, 64};
    std::freopen("/dev/null", "w", stdout); // the client's diagnostic lines
    FILE *out = fdopen(dup(2), "w");
    std::fprintf(out, "window %.0f s per side, %ld cores, load before: %s\n", seconds, sysconf(_SC_NPROCESSORS_ONLN),
                 loadavg().c_str());
    std::fprintf(out, "streams | ours: flowing CPU s   MB  CPU s/MB | ffmpeg: flowing CPU s   MB  CPU s/MB | ratio "
                      "ours/ffmpeg | load (ours; ffmpeg)\n");
    int rc = 0;
    std::string final_line = "bench_rtsp_streams: CPU s per received MB, ours / reference ffmpeg receiving the same "
                             "streams:";
    for (int n : counts) {
        const result a = run_ours(n, seconds);
        const result b = run_ffmpeg(n, seconds);
        const double ra = a.mbytes > 0 ? a.cpu / a.mbytes : 0, rb = b.mbytes > 0 ? b.cpu / b.mbytes : 0;
        std::fprintf(out, "%7d | %13d %6.2f %6.1f %8.4f | %15d %6.2f %6.1f %8.4f | %17.3f | %s; %s\n", n, a.flowing,
                     a.cpu, a.mbytes, ra, b.flowing, b.cpu, b.mbytes, rb, rb > 0 ? ra / rb : 0.0, a.load.c_str(),
                     b.load.c_str());
        if (a.flowing < n || b.flowing < n)
            std::fprintf(out, "        not every stream flowed through the window (servers alive: %d; %d)\n",
                         a.servers_alive, b.servers_alive);
        std::fflush(out);
        char part[160];
        std::snprintf(part, sizeof part, "%s %d streams %.4f / %.4f, ratio %.2f", n == counts.front() ? "" : ";", n,
                      ra, rb, rb > 0 ? ra / rb : 0.0);
        final_line += part;
        if (ra <= 0 || rb <= 0)
            rc = 1; // no figure at all; fewer streams than asked is reported above
    }
    std::fprintf(out, "%s\n", final_line.c_str());
    return rc;
}
