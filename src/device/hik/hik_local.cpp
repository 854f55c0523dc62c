// Local file playback through the file player, and record download of
// Hikvision devices.

#include "hik_device.h"
#include "date_text.h"
#include "ydjson.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>
#include <vector>

namespace ydhik {

namespace {

struct speed_row {
    const char *operation;
    int count; // the speed factor: calls of the fast or slow step
    bool faster;
};
constexpr speed_row kSpeeds[] = {
    {"2 times slower", 1, false}, {"4 times slower", 2, false}, {"8 times slower", 4, false},
    {"16 times slower", 8, false}, {"2 times faster", 1, true},  {"4 times faster", 2, true},
    {"8 times faster", 4, true},   {"16 times faster", 8, true},
};

// A date and time as the local record index counts it: microseconds of the
// fields taken as UTC, minus half a second.
bool to_local_time(const std::string &text, int64_t &out)
{
    hik_time t{};
    if (!read_time(text, t))
        return false;
    out = int64_t(deviceClockSeconds(DeviceClockFields{int(t.year), int(t.month), int(t.day), int(t.hour),
                                                       int(t.minute), int(t.second)})) *
              1000000 -
          500000;
    return true;
}

void wait_ms(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

class hik_local_playback : public hik_base_instance {
public:
    hik_local_playback() : hik_base_instance(nullptr) {}
    ~hik_local_playback() override { stop(); }

    int start(const Json::Value &v, void *win, sdk_status_callback cb, void *u)
    {
        if (!PlayM4_GetPort(&port))
            return -1;
        window = win;
        callback = cb;
        user = u;
        PlayM4_SetFileEndCallback(port, on_file_end, this);
        const std::string name = as_text(v["file name"]);
        if (!name.empty()) {
            if (PlayM4_OpenFile(port, name.c_str()) && PlayM4_Play(port, window)) {
                started = true;
                return 0;
            }
            stop();
            return -1;
        }
        const Json::Value &list = v["file list"];
        if (list.isArray()) {
            // Entries come from the caller: anything but an object reads as
            // empty. The whole list is in place before the first file plays,
            // since the player's file-end handler reads it on its own thread.
            for (const Json::Value &e : list)
                files.push_back({ydjson::int_or<uint64_t>(ydjson::at(e, "begin time"), 0),
                                 ydjson::int_or<uint64_t>(ydjson::at(e, "end time"), 0),
                                 ydjson::string_or(ydjson::at(e, "path"))});
            for (size_t i = 0; i < files.size() && !started; ++i) {
                current = int(i);
                if (PlayM4_OpenFile(port, files[i].path.c_str()) && PlayM4_Play(port, window))
                    started = true;
                else
                    PlayM4_CloseFile(port);
            }
        }
        // A list none of whose files opens (the disk gone, the files removed)
        // is no playback: the cell must say it cannot play, not wait on a
        // black picture for a file end that never comes.
        if (!started) {
            stop();
            return -1;
        }
        return 0;
    }

    int stop() override
    {
        started = false;
        current = 0;
        if (port >= 0) {
            PlayM4_Stop(port);
            PlayM4_CloseFile(port);
            PlayM4_FreePort(port);
            port = -1;
        }
        callback = nullptr;
        user = nullptr;
        return 0;
    }

    bool play_next_file() override
    {
        if (!open_from(current + 1)) {
            report_end();
            return false;
        }
        wait_ms(200);
        restore_mode();
        return false;
    }

    int seek(const char *text) override
    {
        if (!started || port < 0 || !text)
            return -1;
        const std::string s = text;
        if (s.find('-') == std::string::npos)
            return PlayM4_SetPlayedTimeEx(port, uint32_t(std::strtoul(s.c_str(), nullptr, 10) * 1000)) ? 0 : -1;
        int64_t t = 0;
        if (!to_local_time(s, t))
            return -1;
        int found = -1;
        for (size_t i = 0; i < files.size() && found < 0; ++i)
            if (int64_t(files[i].begin) <= t && t <= int64_t(files[i].end))
                found = int(i);
        if (found < 0)
            return -1;
        const uint32_t offset = uint32_t((t - int64_t(files[size_t(found)].begin)) / 1000);
        if (found == current.load())
            return PlayM4_SetPlayedTimeEx(port, offset) == 1 ? 0 : -1;
        if (!open_from(found)) {
            report_end();
            return -1;
        }
        if (current != found) {
            // The file holding that time is gone: the playback goes on from
            // the next one there is, but the time asked for was not reached.
            restore_mode();
            return -1;
        }
        for (int i = 0; i < 21; ++i) {
            wait_ms(50);
            if (PlayM4_SetPlayedTimeEx(port, offset)) {
                restore_mode();
                return 0;
            }
        }
        return -1;
    }

    int play_control(const char *json) override
    {
        Json::Value v;
        if (const int r = read_request(started && port >= 0, json, v))
            return r;
        const std::string operation = as_text(v["operation type"]);
        // Each single frame steps one picture further, however often it comes.
        if (operation == last && operation != "single frame")
            return 0;
        const bool faster = contains(operation, "faster"), slower = contains(operation, "slower");
        if ((faster && contains(last, "slower")) || (slower && contains(last, "faster"))) {
            PlayM4_Play(port, window);
            return apply(operation, full_count(operation));
        }
        // Each step doubles or halves the speed from where it is: further the
        // same way takes the steps in between; back towards normal the same
        // way starts again from normal.
        if ((faster && contains(last, "faster")) || (slower && contains(last, "slower"))) {
            const int before = full_count(last), after = full_count(operation);
            if (after > before)
                return apply(operation, after - before);
            PlayM4_Play(port, window);
            return apply(operation, after);
        }
        if ((faster || slower) && (last == "pause" || last == "single frame"))
            PlayM4_Play(port, window); // a pause or stepping is left at normal speed first
        return apply(operation, full_count(operation));
    }

    int open_sound() override
    {
        if (!started || port < 0)
            return -1;
        if (sound)
            return 0;
        if (!PlayM4_PlaySoundShare(port))
            return -1;
        sound = true;
        return 0;
    }

    int close_sound() override
    {
        if (!started || port < 0)
            return -1;
        if (!sound)
            return 0;
        if (!PlayM4_StopSoundShare(port))
            return -1;
        sound = false;
        return 0;
    }

    int capture_picture(const char *json) override
    {
        if (port < 0)
            return -1;
        return save_player_jpeg(port, json);
    }

    int played_time_text(char *buffer, int size) override
    {
        if (port < 0 || !buffer || size <= 0)
            return -1;
        if (files.empty()) {
            const uint32_t ms = PlayM4_GetPlayedTimeEx(port);
            if (ms == 0)
                return -1;
            std::memset(buffer, 0, size_t(size));
            std::snprintf(buffer, size_t(size), "%u", ms / 1000);
            return 0;
        }
        hik_time t{};
        if (!PlayM4_GetSystemTime(port, &t))
            return -1;
        write_time(buffer, size_t(size), t);
        debug_line(std::string("play localtime: ") + buffer);
        return 0;
    }

private:
    struct file_entry {
        uint64_t begin, end;
        std::string path;
    };

    static void on_file_end(int32_t, void *value)
    {
        auto *self = static_cast<hik_local_playback *>(value);
        const sdk_status_callback cb = self->callback;
        if (!cb)
            return;
        const bool last_file = self->files.empty() || self->current >= int(self->files.size()) - 1;
        Json::Value o;
        o["status"] = last_file ? "file play end" : "file play next";
        cb(write_json(o).c_str(), self->user);
    }

    static int full_count(const std::string &operation)
    {
        for (const speed_row &r : kSpeeds)
            if (operation == r.operation)
                return r.count;
        return 1;
    }

    int apply(const std::string &operation, int count)
    {
        // The speed remembered is what the file plays at now: after a pause
        // or normal speed, asking for the earlier speed again is a change.
        if (operation == "normal") {
            PlayM4_Play(port, window);
            last = operation;
            return 0;
        }
        if (operation == "pause") {
            PlayM4_Pause(port, 1);
            last = operation;
            return 0;
        }
        if (operation == "single frame") {
            // The player steps until the next play: remembered like a pause,
            // so that "normal" afterwards is a change and reaches the player.
            PlayM4_OneByOne(port);
            last = operation;
            return 0;
        }
        for (const speed_row &r : kSpeeds) {
            if (operation != r.operation)
                continue;
            for (int i = 0; i < count; ++i)
                if (!(r.faster ? PlayM4_Fast(port) : PlayM4_Slow(port)))
                    return -1;
            last = operation;
            return 0;
        }
        return -1;
    }

    // Opens the list's file at `index`, or the first after it that opens: a
    // file can be gone since the list was made (overwritten, removed by
    // hand). False when none is left.
    bool open_from(int index)
    {
        for (current = index; current < int(files.size()); ++current)
            if (open_current_file())
                return true;
        return false;
    }

    // The speed and sound the operator chose, on the file just opened.
    void restore_mode()
    {
        if (!last.empty() && last != "normal")
            apply(last, full_count(last));
        if (sound)
            PlayM4_PlaySoundShare(port);
    }

    // Nothing more of the list can play: the cell hears what it hears after
    // the last file.
    void report_end()
    {
        if (const sdk_status_callback cb = callback) {
            Json::Value o;
            o["status"] = "file play end";
            cb(write_json(o).c_str(), user);
        }
    }

    bool open_current_file()
    {
        started = false;
        if (port >= 0) {
            if (sound)
                PlayM4_StopSoundShare(port);
            PlayM4_Stop(port);
            PlayM4_CloseFile(port);
            PlayM4_FreePort(port);
            port = -1;
        }
        if (!PlayM4_GetPort(&port))
            return false;
        if (current < 0 || current >= int(files.size()))
            return false;
        if (!PlayM4_SetFileEndCallback(port, on_file_end, this))
            return false;
        if (PlayM4_OpenFile(port, files[size_t(current)].path.c_str()) && PlayM4_Play(port, window)) {
            started = true;
            return true;
        }
        return false;
    }

    int32_t port = -1;
    sdk_status_callback callback = nullptr;
    void *user = nullptr;
    void *window = nullptr;
    bool sound = false;
    std::string last;
    std::vector<file_entry> files;
    std::atomic<int> current{0}; // also read by the file-end handler
};

class hik_download_record : public hik_base_instance {
public:
    hik_download_record(hik_device *d, int32_t id) : hik_base_instance(d), user_id(id) {}
    ~hik_download_record() override { stop(); }

    int start(const Json::Value &v, const stored_record &found, bool by_time, sdk_status_callback cb, void *u)
    {
        const std::string local = as_text(v["file name"]);
        callback = cb;
        user = u;
        if (!by_time) {
            hik_find_data data;
            std::memcpy(&data, found.data(), sizeof data);
            char name[sizeof data.file_name + 1] = {};
            std::memcpy(name, data.file_name, sizeof data.file_name);
            handle = NET_DVR_GetFileByName(user_id, name, local.c_str());
            if (handle == -1)
                return -1;
            const uint32_t speed = 5;
            if (!NET_DVR_PlayBackControl_V40(handle, HIK_PLAY_SET_SPEED, &speed, 4, nullptr, nullptr) ||
                !NET_DVR_PlayBackControl_V40(handle, HIK_PLAY_START, nullptr, 0, nullptr, nullptr))
                return -1;
        } else {
            // The channel of the search that found the record, in the
            // device's numbering: callers name the channel by its place in the
            // tree (the alarm clips) or by the device's own number (the
            // backup page), and only the search knows which camera it asked.
            int32_t searched = 0;
            std::memcpy(&searched, found.data() + sizeof(hik_find_data), sizeof searched);
            hik_play_condition c{};
            c.channel = uint32_t(owner->sdk_channel(searched));
            if (!read_time(as_text(v["begin time"]), c.begin) || !read_time(as_text(v["end time"]), c.end))
                return -1;
            c.download = 1;
            handle = NET_DVR_GetFileByTime_V40(user_id, local.c_str(), &c);
            if (handle == -1)
                return -1;
            const uint32_t speed = 2;
            if (!NET_DVR_PlayBackControl_V40(handle, HIK_PLAY_SET_SPEED, &speed, 4, nullptr, nullptr)) {
                debug_line("download speed refused: " + std::to_string(NET_DVR_GetLastError()));
                return -1;
            }
            if (!NET_DVR_PlayBackControl_V40(handle, HIK_PLAY_START, nullptr, 0, nullptr, nullptr))
                return -1;
        }
        started = true;
        try {
            worker = std::thread([this] { report_progress(); });
        } catch (const std::system_error &) {
            // Still downloading, without progress reports.
        }
        return 0;
    }

    int stop() override
    {
        {
            std::lock_guard<std::mutex> g(mu);
            started = false;
        }
        wake.notify_all();
        if (worker.joinable())
            worker.join();
        int r = -1;
        if (handle != -1) {
            r = NET_DVR_StopGetFile(handle) ? 0 : -1;
            handle = -1;
        }
        callback = nullptr;
        user = nullptr;
        return r;
    }

private:
    void report_progress()
    {
        int32_t reported = 0;
        std::unique_lock<std::mutex> l(mu);
        while (started) {
            const int32_t position = NET_DVR_GetDownloadPos(handle);
            // A negative position is the SDK's failure to answer: a failure
            // like a network error, never progress.
            const bool failed = position > 100 || position < 0;
            if (position != reported) {
                reported = position;
                if (started && callback) {
                    send(failed ? "net error" : position == 100 ? "download ok" : "download percent", position);
                    if (position == 100)
                        send("download close", position);
                }
            }
            if (position >= 100 || failed) {
                started = false;
                break;
            }
            // A short pause between reads instead of a busy loop; stop wakes it.
            wake.wait_for(l, std::chrono::milliseconds(20));
        }
    }

    void send(const char *status, int32_t position)
    {
        Json::Value o;
        o["status"] = status;
        o["percent"] = position;
        callback(write_json(o).c_str(), user);
    }

    const int32_t user_id;
    int32_t handle = -1;
    sdk_status_callback callback = nullptr;
    void *user = nullptr;
    std::thread worker;
    std::mutex mu;
    std::condition_variable wake;
};

} // namespace

void *hik_device::start_download(const char *json, sdk_status_callback progress, void *u, bool by_time)
{
    Json::Value v;
    if (!parse_json(json, v))
        return nullptr;
    const int32_t index = as_int(v["index"]);
    stored_record found{};
    bool have = false;
    {
        std::lock_guard<std::mutex> g(session_lock);
        for (auto &s : sessions)
            if ((have = s.first->find_record(index, found)))
                break;
    }
    if (!have)
        return nullptr;
    auto *d = new hik_download_record(this, user_id);
    d->stop();
    if (d->start(v, found, by_time, progress, u) != 0) {
        delete d;
        return nullptr;
    }
    register_session(d);
    return d;
}

} // namespace ydhik

using namespace ydhik;

extern "C" {

void *hik_api_start_local_playback(const local_playback_request *request)
{
    if (!request)
        return nullptr;
    auto *p = new hik_local_playback;
    p->stop();
    Json::Value v;
    const int r = parse_json(request->json, v) ? p->start(v, request->window, request->status, request->user) : -3;
    if (r != 0) {
        delete p;
        return nullptr;
    }
    return p;
}

int hik_api_get_file_info(const char *path, char *buffer, int size)
{
    if (!path || !buffer || size <= 0)
        return -1;
    int32_t port = -1;
    if (!PlayM4_GetPort(&port))
        return -1;
    uint32_t seconds = 0;
    const bool opened = PlayM4_OpenFile(port, path) != 0;
    if (opened) {
        seconds = PlayM4_GetFileTime(port);
        PlayM4_CloseFile(port);
    }
    PlayM4_FreePort(port);
    if (!opened || seconds == 0)
        return -1;
    Json::Value out(Json::objectValue);
    out["begin time millisecond"] = 0;
    out["end time millisecond"] = Json::UInt(seconds);
    const std::string text = Json::writeString(Json::StreamWriterBuilder(), out);
    if (text.size() >= size_t(size))
        return -6;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return 0;
}

void *hik_api_download_record_file(void *context, const char *json, sdk_status_callback status, void *user)
{
    return context ? static_cast<hik_device *>(context)->start_download(json, status, user, false) : nullptr;
}

void *hik_api_download_record_by_time(void *context, const char *json, sdk_status_callback status, void *user)
{
    return context ? static_cast<hik_device *>(context)->start_download(json, status, user, true) : nullptr;
}

} // extern "C"
