// N simultaneous 4 Mbit/s H.264 streams from the GStreamer RTSP server, received
// by our RTSP client and, as the reference, by ffmpeg (-c copy -f null) in the
// same run. Prints CPU seconds per received megabyte for both and their ratio.
#include "client.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

double cpu_seconds(int who)
{
    rusage u{};
    getrusage(who, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

pid_t spawn(const std::vector<std::string> &args, int err_fd = -1)
{
    std::vector<char *> argv;
    for (const auto &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    if (err_fd >= 0)
        posix_spawn_file_actions_adddup2(&fa, err_fd, 2);
    else
        posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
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
        const std::string script = std::string(ZEZ_SOURCE_DIR) + "/tools/rtspsim/rtspsim.py";
        std::vector<std::string> args = {"/usr/bin/python3", script, "--kbps", "4000", "--width", "1280",
                                         "--height", "720", "--pattern", "smpte"};
        std::vector<char *> argv;
        for (auto &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0)
            return false;
        posix_spawn_file_actions_destroy(&fa);
        close(out[1]);
        close(in[0]);
        to_stdin = in[1];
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
        }).detach();
        return std::sscanf(text.c_str(), "PORT %d", &port) == 1;
    }
    ~server()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

struct result {
    double cpu = 0;
    double mbytes = 0;
};

// Starts one client and waits until its stream flows, so that the server's
// shared media is prepared before the measured clients arrive.
std::shared_ptr<rtsp::client> warm_up(int port, std::atomic<uint64_t> &bytes)
{
    rtsp::connect_param p;
    p.host = "127.0.0.1";
    p.port = std::to_string(port);
    p.path = "/h264";
    p.on_frames = [&bytes](const hl::frame_record &f) {
        for (const auto &v : f)
            bytes += v.size;
    };
    auto c = std::make_shared<rtsp::client>();
    c->start(p);
    for (int i = 0; i < 200 && bytes.load() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return c;
}

result run_ours(int port, int streams, double seconds)
{
    std::atomic<uint64_t> bytes{0};
    std::vector<std::shared_ptr<rtsp::client>> clients;
    clients.push_back(warm_up(port, bytes)); // the first of the measured streams
    const uint64_t bytes0 = bytes.load();
    const double cpu0 = cpu_seconds(RUSAGE_SELF);
    for (int i = 1; i < streams; ++i) {
        rtsp::connect_param p;
        p.host = "127.0.0.1";
        p.port = std::to_string(port);
        p.path = "/h264";
        p.channel = static_cast<uint8_t>(i);
        p.on_frames = [&bytes](const hl::frame_record &f) {
            uint64_t n = 0;
            for (const auto &v : f)
                n += v.size;
            bytes += n;
        };
        auto c = std::make_shared<rtsp::client>();
        c->start(p);
        clients.push_back(c);
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    for (auto &c : clients)
        c->stop();
    const double cpu = cpu_seconds(RUSAGE_SELF) - cpu0;
    return {cpu, (bytes.load() - bytes0) / 1e6};
}

result run_ffmpeg(int port, int streams, double seconds)
{
    std::atomic<uint64_t> warm_bytes{0};
    auto keeper = warm_up(port, warm_bytes); // not measured: keeps the media prepared
    const double cpu0 = cpu_seconds(RUSAGE_CHILDREN);
    std::vector<std::pair<pid_t, int>> procs;
    const std::string url = "rtsp://127.0.0.1:" + std::to_string(port) + "/h264";
    for (int i = 0; i < streams; ++i) {
        int fds[2];
        if (pipe(fds))
            break;
        pid_t pid = spawn({"/usr/bin/ffmpeg", "-nostdin", "-nostats", "-loglevel", "info", "-rtsp_transport", "tcp",
                           "-analyzeduration", "1000000", "-i", url, "-c", "copy", "-f", "null", "-"},
                          fds[1]);
        close(fds[1]);
        procs.emplace_back(pid, fds[0]);
    }
    std::vector<std::string> outputs(procs.size());
    std::vector<std::thread> readers;
    for (size_t i = 0; i < procs.size(); ++i)
        readers.emplace_back([&, i] {
            char b[4096];
            ssize_t n;
            while ((n = read(procs[i].second, b, sizeof b)) > 0)
                outputs[i].append(b, static_cast<size_t>(n));
        });
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    for (auto &p : procs)
        kill(p.first, SIGINT);
    for (auto &p : procs)
        waitpid(p.first, nullptr, 0);
    for (auto &t : readers)
        t.join();
    double mbytes = 0;
    for (const auto &o : outputs) {
        // The closing summary: "video:<n>kB audio:<n>kB ..."
        auto at = o.rfind("video:");
        if (at != std::string::npos)
            mbytes += std::atof(o.c_str() + at + 6) * 1024 / 1e6;
        at = o.rfind("audio:");
        if (at != std::string::npos)
            mbytes += std::atof(o.c_str() + at + 6) * 1024 / 1e6;
    }
    for (auto &p : procs)
        close(p.second);
    keeper->stop();
    return {cpu_seconds(RUSAGE_CHILDREN) - cpu0, mbytes};
}

} // namespace

int main(int argc, char **argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 15.0;
    std::freopen("/dev/null", "w", stdout); // the client's diagnostic lines
    FILE *out = fdopen(dup(2), "w");
    std::fprintf(out, "streams  ours: CPU s  MB  CPU s/MB | ffmpeg: CPU s  MB  CPU s/MB | ratio ours/ffmpeg\n");
    for (int n : {16, 64}) {
        // A fresh server for every run: the GStreamer server does not always
        // survive a run with many clients.
        result a, b;
        {
            server s;
            if (!s.start())
                return 1;
            a = run_ours(s.port, n, seconds);
        }
        {
            server s;
            if (!s.start())
                return 1;
            b = run_ffmpeg(s.port, n, seconds);
        }
        const double ra = a.mbytes > 0 ? a.cpu / a.mbytes : 0, rb = b.mbytes > 0 ? b.cpu / b.mbytes : 0;
        std::fprintf(out, "%7d  %9.2f %6.1f %9.4f | %13.2f %6.1f %9.4f | %.3f\n", n, a.cpu, a.mbytes, ra, b.cpu,
                     b.mbytes, rb, rb > 0 ? ra / rb : 0.0);
        std::fflush(out);
    }
    return 0;
}
