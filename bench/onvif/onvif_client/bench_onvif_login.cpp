// Logs in one simulated recorder with 64 channels (128 profiles) and reports
// the time and the number of SOAP round trips until the session is online,
// against the login of a one-channel camera measured in the same run.

#include "device.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The device simulator as a child process, talked to over its stdin/stdout.
class Sim {
public:
    // The child reads the config from a temporary file and talks over two pipes. The constructor
    // returns only after the child's first output line, or the end of its output, so a child that
    // could not start leaves the port at 0 instead of hanging here.
    explicit Sim(const std::string &config_json) {
        char path[] = "/tmp/bench-onvif-XXXXXX";
        int fd = mkstemp(path);
        m_config = path;
        const std::string cfg = "{\"onvif\": " + config_json + "}";
        if (write(fd, cfg.data(), cfg.size()) < 0)
            std::perror("write");
        close(fd);
        int in[2], out[2];
        if (pipe(in) || pipe(out))
            std::exit(1);
        m_pid = fork();
        if (m_pid == 0) {
            // Only stdin and stdout are redirected; stderr stays shared, so the script's errors
            // appear in the benchmark's own output.
            dup2(in[0], 0);
            dup2(out[1], 1);
            close(in[1]);
            close(out[0]);
            const std::string script = std::string(ZEZ_SOURCE_DIR) + "/tools/devsim/devsim.py";
            execl("/usr/bin/python3", "python3", script.c_str(), "--face", "onvif", "--config", path, nullptr);
            _exit(127);
        }
        // The parent drops the child's ends: with out[1] still open here, line() would never see
        // end of file after the child's exit.
        close(in[0]);
        close(out[1]);
        m_in = fdopen(in[1], "w");
        m_out = fdopen(out[0], "r");
        const std::string ready = line();
        // The searched text is 8 characters long, so atoi starts at the digits: "port": 40123
        // gives 40123.
        const size_t p = ready.find("\"port\": ");
        m_port = p == std::string::npos ? 0 : std::atoi(ready.c_str() + p + 8);
    }
    // No signal is sent. Closing the child's stdin is its only cue to finish, and waitpid blocks
    // until it has exited.
    ~Sim() {
        fclose(m_in);
        fclose(m_out);
        waitpid(m_pid, nullptr, 0);
        unlink(m_config.c_str());
    }
    int port() const { return m_port; }
    // One line out, one line back, so replies stay matched to commands. cmd goes into the JSON
    // unescaped and must hold no quotes or backslashes.
    std::string command(const std::string &cmd) {
        std::fprintf(m_in, "{\"face\": \"onvif\", \"cmd\": \"%s\"}\n", cmd.c_str());
        std::fflush(m_in);
        return line();
    }
    // SOAP requests since the last clear.
    int requests() {
        const std::string reply = command("requests");
        int n = 0;
        for (size_t p = 0; (p = reply.find("\"op\":", p)) != std::string::npos; ++p)
            ++n;
        return n;
    }

private:
    // Returns the line without its newline; at end of file, whatever was read so far, possibly
    // nothing.
    std::string line() {
        std::string s;
        int c;
        while ((c = std::fgetc(m_out)) != EOF && c != '\n')
            s += static_cast<char>(c);
        return s;
    }
    pid_t m_pid = -1;
    FILE *m_in = nullptr;
    FILE *m_out = nullptr;
    std::string m_config;
    int m_port = 0;
};

struct Online {
    std::mutex lock;
    std::condition_variable cv;
    bool online = false;
    // Once set, online stays set: later codes wake the waiter but do not clear it.
    static void status(int code, void *user) {
        auto *self = static_cast<Online *>(user);
        std::lock_guard<std::mutex> g(self->lock);
        if (code == 101)
            self->online = true;
        self->cv.notify_all();
    }
};

struct Result {
    double ms;
    int round_trips;
};

// Clears the simulator's request record first, so the count covers this login alone. The device is
// given the address of the local o, so it is stopped before o goes out of scope.
Result login(Sim &sim) {
    sim.command("clear");
    Online o;
    onvif_connect_param p{};
    p.address = "127.0.0.1";
    p.port = sim.port();
    p.user = "admin";
    p.password = "admin";
    p.user_value = &o;
    p.on_status = &Online::status;
    auto dev = std::make_shared<yd_onvifs::device>();
    const auto t0 = std::chrono::steady_clock::now();
    dev->start(p);
    {
        std::unique_lock<std::mutex> g(o.lock);
        // The predicate is tested before sleeping, so a status that arrived before this wait is
        // not missed.
        o.cv.wait_for(g, std::chrono::seconds(120), [&] { return o.online; });
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    dev->stop();
    // Requests made after the session went online (events) are not part of the login.
    const int n = sim.requests();
    // A time of -1 marks a login that was not online within 120 s; main tests for it.
    return {o.online ? ms : -1, n};
}

// Two profiles per channel: channel 2 gives Profile_201 and Profile_202, both on source VS2.
std::string recorder_profiles(int channels) {
    std::string out = "[";
    for (int c = 1; c <= channels; ++c)
        for (int s = 1; s <= 2; ++s) {
            if (out.size() > 1)
                out += ',';
            out += "{\"token\": \"Profile_" + std::to_string(c * 100 + s) + "\", \"source\": \"VS" + std::to_string(c) + "\"}";
        }
    return out + "]";
}

} // namespace

int main() {
    const int runs = 3;
    // The recorder's process inherits the camera's pipe ends. Locals are destroyed in reverse
    // order, so the recorder exits first and the camera's stdin can then really close.
    Sim camera("{\"auth\": [\"digest\"], \"video_sources\": 1, \"pull_point\": false}");
    Sim recorder("{\"auth\": [\"digest\"], \"video_sources\": 64, \"pull_point\": false, \"profiles\": " +
                 recorder_profiles(64) + "}");
    if (!camera.port() || !recorder.port()) {
        std::fprintf(stderr, "simulator did not start\n");
        return 1;
    }
    // One unmeasured login of each first (code, threads, the simulators'
    // first answers).
    login(camera);
    login(recorder);
    double cam_ms = 0, rec_ms = 0;
    int cam_rt = 0, rec_rt = 0;
    for (int i = 0; i < runs; ++i) {
        const Result c = login(camera);
        const Result r = login(recorder);
        if (c.ms < 0 || r.ms < 0) {
            std::fprintf(stderr, "login did not complete\n");
            return 1;
        }
        cam_ms += c.ms;
        rec_ms += r.ms;
        // Times are summed for a mean, but the round trips are those of the last run.
        cam_rt = c.round_trips;
        rec_rt = r.round_trips;
    }
    cam_ms /= runs;
    rec_ms /= runs;
    std::printf("one-channel camera login:   %8.1f ms, %4d SOAP round trips (reference)\n", cam_ms, cam_rt);
    std::printf("64-channel recorder login:  %8.1f ms, %4d SOAP round trips\n", rec_ms, rec_rt);
    std::printf("bench_onvif_login: 64-channel recorder login %.1f ms, %d SOAP round trips; reference one-channel "
                "camera login %.1f ms, %d round trips; ratio recorder/camera time %.2f, round trips %.2f\n",
                rec_ms, rec_rt, cam_ms, cam_rt, rec_ms / cam_ms, static_cast<double>(rec_rt) / cam_rt);
    return 0;
}
