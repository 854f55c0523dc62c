// Dahua local playback of saved record files through the play library, and
// downloads of found records through the network SDK.

#include "dh_device.h"
#include "dhplay.h"
#include "ydjson.h"

#include <QDateTime>
#include <algorithm>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace ydh {

namespace {

// Waits of the play library's file changes; tests shorten them.
std::chrono::milliseconds g_nextFileWait{200};
std::chrono::milliseconds g_seekRetryWait{50};

struct file_entry {
    uint64_t begin = 0, end = 0; // microseconds, local record index unit
    std::string path;
};

class dh_local_playback : public dh_base_instance {
public:
    dh_local_playback() : dh_base_instance(nullptr) {}
    ~dh_local_playback() override { stop(); }

    bool take_port() { return dhplay_get_free_port(&port); }

    int start(const local_playback_request &request)
    {
        Json::Value v;
        if (!parse_object(request.json, v))
            return -3;
        files.clear();
        message = request.status;
        user = request.user;
        const std::string single = as_text(v["file name"]);
        if (!single.empty()) {
            if (dhplay_set_file_end_callback(port, &on_file_end, this) && dhplay_open_file(port, single.c_str()) &&
                dhplay_play(port, request.window)) {
                started = true;
                window = request.window;
                return 0;
            }
            return -1;
        }
        const Json::Value &list = v["file list"];
        if (!list.isArray() || list.size() < 1)
            return -1;
        // The whole list is read before the first file plays: the file-end
        // callback reads it from the player's thread, and a first file that
        // ends at once must see every entry after it ("file play next").
        for (const Json::Value &e : list) {
            // The entries come from the caller: anything but an object reads
            // as an entry without a path, which does not open.
            file_entry f;
            f.begin = ydjson::int_or<uint64_t>(ydjson::at(e, "begin time"), 0);
            f.end = ydjson::int_or<uint64_t>(ydjson::at(e, "end time"), 0);
            f.path = as_text(ydjson::at(e, "path"));
            files.push_back(f);
        }
        for (size_t i = 0; i < files.size() && !started; ++i) {
            current = int(i);
            if (dhplay_set_file_end_callback(port, &on_file_end, this) && dhplay_open_file(port, files[i].path.c_str()) &&
                dhplay_play(port, request.window)) {
                started = true;
                window = request.window;
                current_begin = files[i].begin;
            }
        }
        return started ? 0 : -1;
    }

    static void on_file_end(int32_t, void *self)
    {
        auto *p = static_cast<dh_local_playback *>(self);
        sdk_status_callback cb = p->message;
        if (!cb)
            return;
        const bool last = p->files.empty() || p->current >= int(p->files.size()) - 1;
        ydw::print_message("file end:%d\n", p->current.load());
        cb(status_json(last ? "file play end" : "file play next").c_str(), p->user);
    }

    bool open_current()
    {
        started = false;
        release_port();
        if (!dhplay_get_free_port(&port))
            return false;
        if (current < 0 || current >= int(files.size()))
            return false;
        const file_entry &f = files[size_t(current)];
        if (dhplay_set_file_end_callback(port, &on_file_end, this) && dhplay_open_file(port, f.path.c_str()) &&
            dhplay_play(port, window)) {
            started = true;
            current_begin = f.begin;
            return true;
        }
        return false;
    }

    void restore_mode()
    {
        if (!mode.empty() && mode != "normal") {
            const std::string again = mode;
            mode.clear();
            apply(again);
            mode = again;
        }
        if (sound)
            dhplay_sound_on(port);
    }

    // Opens the list's file at `index`, or the first after it that opens: a
    // file can be gone since the list was made (overwritten by the disk job,
    // deleted by hand). False when none is left.
    bool open_from(int index)
    {
        for (current = index; current < int(files.size()); ++current)
            if (open_current())
                return true;
        return false;
    }

    // Nothing more of the list can play: the caller hears what it hears
    // after the last file, instead of waiting on a picture that never moves.
    void report_end()
    {
        if (sdk_status_callback cb = message)
            cb(status_json("file play end").c_str(), user);
    }

    bool play_next_file() override
    {
        if (!open_from(current + 1)) {
            report_end();
            return false;
        }
        std::this_thread::sleep_for(g_nextFileWait);
        restore_mode();
        return false;
    }

    int seek(const char *text) override
    {
        if (!started || port < 0 || !text)
            return -1;
        const std::string s = text;
        if (s.find('-') == std::string::npos) {
            const unsigned long seconds = std::strtoul(s.c_str(), nullptr, 10);
            return dhplay_set_played_time(port, uint32_t(seconds * 1000u)) ? 0 : -1;
        }
        dhnet_time t{};
        if (!read_time(s, t))
            return -1;
        const int64_t target = to_utc_microseconds(t);
        int found = -1;
        for (size_t i = 0; i < files.size(); ++i) {
            if (int64_t(files[i].begin) <= target && target <= int64_t(files[i].end)) {
                found = int(i);
                break;
            }
        }
        if (found < 0)
            return -1;
        const uint32_t offset = uint32_t((target - int64_t(files[size_t(found)].begin)) / 1000);
        if (found == current) {
            const bool ok = dhplay_set_played_time(port, offset);
            ydw::print_message("seek same file time res:%d\n", int(ok));
            return ok ? 0 : -1;
        }
        if (!open_from(found)) {
            report_end();
            return -1;
        }
        if (current != found) {
            // The file of that time is gone: the playback goes on from the
            // next one there is, but the time asked for was not reached.
            restore_mode();
            return -1;
        }
        bool ok = false;
        for (int i = 0; i < 21 && !ok; ++i) {
            std::this_thread::sleep_for(g_seekRetryWait);
            ok = dhplay_set_played_time(port, offset);
        }
        if (!ok)
            return -1;
        current_begin = files[size_t(found)].begin;
        ydw::print_message("seek new file time res:%d\n", int(ok));
        restore_mode();
        return 0;
    }

    // One row of the play-control table; true when every call was accepted.
    bool apply(const std::string &op)
    {
        int steps = 0;
        if (op == "normal")
            return dhplay_play(port, window);
        if (op == "pause")
            return dhplay_pause(port, 1);
        if (op == "single frame")
            return dhplay_one_frame(port);
        if (!speed_steps(op, steps) || !dhplay_play(port, window))
            return false;
        for (int i = 0; i < std::abs(steps); ++i)
            if (!(steps > 0 ? dhplay_fast(port) : dhplay_slow(port)))
                return false;
        return true;
    }

    int play_control(const char *json) override
    {
        if (!started || port < 0)
            return -1;
        Json::Value v;
        if (!parse_object(json, v))
            return -3;
        const std::string op = as_text(v["operation type"]);
        if (op == mode)
            return 0;
        const bool crossing = (op.find("faster") != std::string::npos && mode.find("slower") != std::string::npos) ||
                              (op.find("slower") != std::string::npos && mode.find("faster") != std::string::npos);
        if (crossing)
            dhplay_play(port, window);
        if (mode == "single frame" && !dhplay_play(port, window))
            return -1;
        if (!apply(op))
            return -1;
        mode = op;
        return 0;
    }

    int open_sound() override
    {
        return switch_sound(started && port >= 0, sound, true, [&] { return dhplay_sound_on(port); });
    }

    int close_sound() override
    {
        return switch_sound(started && port >= 0, sound, false, [&] { return dhplay_sound_off(port); });
    }

    int set_volume(unsigned volume) override
    {
        return started && sound && port >= 0 && dhplay_set_volume(port, int(volume)) ? 0 : -1;
    }

    int capture_picture(const char *json) override
    {
        if (port < 0)
            return -1;
        Json::Value v;
        if (!parse_object(json, v))
            return -3;
        const std::string name = as_text(v["picture name"]);
        return dhplay_capture(port, name.c_str(), picture_format(name)) ? 0 : -1;
    }

    int64_t played_time() override { return port >= 0 ? int64_t(dhplay_get_played_time(port)) : 0; }

    int played_time_text(char *buffer, int size) override
    {
        if (port < 0 || !buffer || size <= 0)
            return -1;
        const uint32_t ms = dhplay_get_played_time(port);
        if (ms == 0)
            return -1;
        std::memset(buffer, 0, size_t(size));
        if (files.empty()) {
            std::snprintf(buffer, size_t(size), "%u", ms / 1000u);
        } else {
            const std::string text = from_utc_microseconds(current_begin + uint64_t(ms) * 1000u);
            std::snprintf(buffer, size_t(size), "%s", text.c_str());
        }
        return 0;
    }

    int stop() override
    {
        // The player first: its stop waits for a file-end report still running,
        // which must find the caller's callback and its user value together.
        started = false;
        const bool released = release_port();
        message = nullptr;
        user = nullptr;
        current = 0;
        current_begin = 0;
        return released ? 0 : -1;
    }

private:
    bool release_port()
    {
        if (port < 0)
            return false;
        if (sound)
            dhplay_sound_off(port);
        dhplay_close_file(port);
        dhplay_stop(port);
        dhplay_release_port(port);
        port = -1;
        return true;
    }

    int32_t port = -1;
    std::atomic<sdk_status_callback> message{nullptr};
    std::atomic<void *> user{nullptr};
    void *window = nullptr;
    bool sound = false;
    std::string mode;
    std::vector<file_entry> files;
    std::atomic<int> current{0};
    uint64_t current_begin = 0;
};

constexpr int kNoPercent = INT_MAX;

class dh_download_record : public dh_base_instance {
public:
    explicit dh_download_record(dh_device *d) : dh_base_instance(d), login(d->login_handle) {}
    ~dh_download_record() override { stop(); }

    int start(const char *json, const found_record &record, bool byTime, sdk_status_callback cb, void *userPtr)
    {
        progress = cb;
        user = userPtr;
        Json::Value v;
        if (!parse_object(json, v))
            return -3;
        const std::string file = as_text(v["file name"]);
        if (file.empty())
            return -1;
        if (!byTime) {
            handle = dhnet_download_by_file(login, &record.record, file.c_str(), &on_progress, int64_t(intptr_t(this)));
        } else {
            dhnet_time begin{}, end{};
            if (!read_time(as_text(v["begin time"]), begin) || !read_time(as_text(v["end time"]), end))
                return -1;
            handle = dhnet_download_by_time(login, record.channel, 0, &begin, &end, file.c_str(), &on_progress,
                                            int64_t(intptr_t(this)));
        }
        started = true;
        return handle ? 0 : -1;
    }

    static void on_progress(int64_t, uint32_t total, uint32_t done, int64_t self)
    {
        auto *d = reinterpret_cast<dh_download_record *>(intptr_t(self));
        sdk_status_callback cb = d->progress;
        // A total of 0 gives no percent; such a report is dropped.
        if (!cb || total == 0)
            return;
        // In 64 bits: positions are KB, and 100 times those of a file over
        // 41 GiB wrapped in 32, so the percent fell back.
        const int percent = int(std::min<uint64_t>(uint64_t(done) * 100u / total, 100u));
        if (percent < 100) {
            if (percent == d->last_percent)
                return;
            d->last_percent = percent;
            cb(report("download percent", percent).c_str(), d->user);
            return;
        }
        cb(report("download ok", 100).c_str(), d->user);
        cb(report("download close", 100).c_str(), d->user);
    }

    int stop() override
    {
        // The SDK first: its stop waits for a progress report still running,
        // which reads the callback and then the user value ("download ok" and
        // "download close" come in one report). Clearing them before left the
        // second half of such a report with a null user value.
        started = false;
        const bool stopped = !handle || dhnet_stop_download(handle);
        progress = nullptr;
        user = nullptr;
        if (!stopped)
            return -1;
        handle = 0;
        last_percent = kNoPercent;
        return 0;
    }

private:
    static std::string report(const char *status, int percent)
    {
        Json::Value v(Json::objectValue);
        v["status"] = status;
        v["percent"] = percent;
        return write_styled(v);
    }

    int64_t login;
    int64_t handle = 0;
    std::atomic<sdk_status_callback> progress{nullptr};
    std::atomic<void *> user{nullptr};
    std::atomic<int> last_percent{kNoPercent};
};

void *open_download(void *context, const char *json, sdk_status_callback status, void *user, bool byTime)
{
    if (!context)
        return nullptr;
    auto *d = static_cast<dh_device *>(context);
    Json::Value v;
    if (!parse_object(json, v))
        return nullptr;
    found_record record{};
    if (!d->find_record(uint32_t(as_int(v["index"])), record))
        return nullptr;
    auto *dl = new dh_download_record(d);
    if (dl->start(json, record, byTime, status, user) != 0) {
        delete dl;
        return nullptr;
    }
    d->register_session(dl);
    return dl;
}

} // namespace

void set_local_playback_waits(std::chrono::milliseconds nextFile, std::chrono::milliseconds seekRetry)
{
    g_nextFileWait = nextFile;
    g_seekRetryWait = seekRetry;
}

} // namespace ydh

using namespace ydh;

extern "C" {

void *dh_api_start_local_playback(const local_playback_request *request, int *)
{
    if (!request)
        return nullptr;
    auto *p = new dh_local_playback;
    if (!p->take_port() || p->start(*request) != 0) {
        delete p;
        return nullptr;
    }
    return p;
}

int dh_api_get_file_info(const char *path, char *buffer, int size)
{
    if (!path || !buffer || size <= 0)
        return -1;
    int32_t port = -1;
    if (!dhplay_get_free_port(&port))
        return -1;
    uint32_t seconds = 0;
    if (dhplay_open_file(port, path)) {
        seconds = dhplay_get_file_time(port);
        dhplay_close_file(port);
    }
    dhplay_release_port(port);
    if (seconds == 0)
        return -1;
    const std::string text = "{\"begin time millisecond\": 0, \"end time millisecond\": " + std::to_string(seconds) + "}";
    if (text.size() >= size_t(size))
        return -6;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return 0;
}

void *dh_api_download_record_file(void *context, const char *json, sdk_status_callback status, void *user)
{
    return open_download(context, json, status, user, false);
}

void *dh_api_download_record_by_time(void *context, const char *json, sdk_status_callback status, void *user)
{
    return open_download(context, json, status, user, true);
}

} // extern "C"
