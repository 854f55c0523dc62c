// Dahua record search and remote playback: searches run their whole
// exchange inside the facade call and keep what they found for playbacks
// and downloads; a playback plays by time or a found file into a window.

#include "dh_device.h"
#include "date_text.h"
#include "playback.h"
#include "vendor_record_index.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace ydh {

namespace {

// Fetches of one search by day: no more than the records it keeps.
constexpr int kRecordCap = 1024;
// Channels one month search reads: a device has no more.
constexpr int kMaxMonthChannels = kMaxReportedChannels;

class dh_search_record : public dh_base_instance {
public:
    explicit dh_search_record(dh_device *d) : dh_base_instance(d), login(d->login_handle) {}

    int search(const char *json, sdk_search_callback dayCb, sdk_search_callback recordCb, void *userPtr)
    {
        dh_search_request request;
        if (const int r = read_search_request(json, request))
            return r;
        if (!request.stream_ok)
            return -1;
        stream_mode = request.stream_mode;
        channel = request.channel;
        day_cb = dayCb;
        record_cb = recordCb;
        user = userPtr;
        if (day_cb) {
            if (!request.month_ok)
                return -1;
            if (!dhnet_set_device_mode(login, DHNET_MODE_RECORD_STREAM, &stream_mode))
                return -1;
            // The days of every channel asked for: a calendar over several
            // channels marks a day when any of them recorded on it. Only
            // when no channel answers is the search refused.
            const dhnet_time when{request.year, request.month, 0, 0, 0, 0};
            bool answered = false;
            uint8_t days[31] = {0};
            for (int ch : request.channels) {
                uint8_t status[96] = {0};
                if (!dhnet_query_record_status(login, ch, 0, &when, nullptr, status, 3000))
                    continue;
                answered = true;
                for (int day = 0; day < 31; ++day)
                    days[day] |= status[day];
            }
            if (!answered)
                return -1;
            for (int day = 1; day <= 31; ++day) {
                if (!days[day - 1])
                    continue;
                Json::Value r(Json::objectValue);
                r["day"] = day;
                day_cb(write_styled(r).c_str(), user);
            }
            day_cb(nullptr, user);
            started = true;
            return 0;
        }
        if (!request.range_ok)
            return -1;
        if (!dhnet_set_device_mode(login, DHNET_MODE_RECORD_STREAM, &stream_mode))
            return -1;
        const int64_t find = dhnet_find_file(login, channel, 0, nullptr, &request.begin, &request.end, false, 3000);
        if (!find)
            return -1;
        dhnet_record_file rec{};
        for (int n = 0; n < kRecordCap && dhnet_find_next(find, &rec) > 0; ++n) {
            if (!record_cb)
                continue;
            const uint32_t index = next_vendor_record_index();
            found[index] = found_record{rec, channel};
            record_cb(found_record_row(rec, index).c_str(), user);
        }
        dhnet_find_close(find);
        if (record_cb)
            record_cb(nullptr, user);
        started = true;
        return 0;
    }

    int stop() override
    {
        started = false;
        login = 0;
        day_cb = nullptr;
        record_cb = nullptr;
        user = nullptr;
        stream_mode = 0;
        return 0;
    }

    bool is_record_search() const override { return true; }
    size_t found_count() const override { return found.size(); }

    bool find_record(uint32_t index, found_record &out) override
    {
        auto it = found.find(index);
        if (it == found.end())
            return false;
        out = it->second;
        return true;
    }

private:
    std::map<uint32_t, found_record> found;
    int64_t login;
    sdk_search_callback day_cb = nullptr;
    sdk_search_callback record_cb = nullptr;
    void *user = nullptr;
    int channel = 0;
    int32_t stream_mode = 0;
};

} // namespace

int read_search_request(const char *json, dh_search_request &out)
{
    Json::Value v;
    if (!parse_object(json, v))
        return -3;
    out = dh_search_request{};
    const std::string stream = as_text(v["stream type"]);
    if (stream == "main stream")
        out.stream_mode = 1;
    else if (stream == "sub stream")
        out.stream_mode = 2;
    else if (stream == "mobile stream")
        out.stream_ok = false;
    const Json::Value &ch = v["channel"];
    if (ch.isString()) {
        const std::string text = ch.asString();
        ydw::scan_ints(text, "", &out.channel, 1);
        std::vector<int> numbers(kMaxMonthChannels);
        const int n = ydw::scan_ints(text, std::string(kMaxMonthChannels, ' ').c_str(), numbers.data(),
                                     kMaxMonthChannels);
        for (int i = 0; i < n; ++i)
            if (std::find(out.channels.begin(), out.channels.end(), numbers[size_t(i)]) == out.channels.end())
                out.channels.push_back(numbers[size_t(i)]);
        if (out.channels.empty())
            out.channels.push_back(out.channel);
    } else {
        out.channel = as_int(ch);
        out.channels.push_back(out.channel);
    }
    int ym[2] = {};
    out.month_ok = ydw::scan_ints(as_text(v["time"]), "-", ym, 2) == 2;
    out.year = ym[0];
    out.month = ym[1];
    out.range_ok = read_time(as_text(v["begin time"]), out.begin) && read_time(as_text(v["end time"]), out.end);
    return 0;
}

std::string found_record_row(const dhnet_record_file &rec, uint32_t index)
{
    char time[96];
    std::snprintf(time, sizeof time, "%04d-%02d-%02d %02d:%02d:%02d - %04d-%02d-%02d %02d:%02d:%02d", rec.start.year,
                  rec.start.month, rec.start.day, rec.start.hour, rec.start.minute, rec.start.second, rec.end.year,
                  rec.end.month, rec.end.day, rec.end.hour, rec.end.minute, rec.end.second);
    Json::Value r(Json::objectValue);
    r["index"] = index;
    r["time"] = time;
    // In 64 bits: a recording of 4 GiB or more used to wrap.
    r["size"] = Json::UInt64(uint64_t(rec.size_kb) * 1024u);
    r["type"] = int(rec.record_type);
    return write_styled(r);
}

namespace {

// Seconds of a device wall-clock date-time on one count (differences only).
int64_t wall_seconds(const dhnet_time &w)
{
    return int64_t(deviceClockSeconds(
        DeviceClockFields{int(w.year), int(w.month), int(w.day), int(w.hour), int(w.minute), int(w.second)}));
}

class dh_remote_playback : public dh_base_instance {
public:
    explicit dh_remote_playback(dh_device *d) : dh_base_instance(d), login(d->login_handle) {}
    ~dh_remote_playback() override { stop(); }

    int start(const remote_playback_request &request, const found_record &record)
    {
        Json::Value v;
        if (!parse_object(request.json, v))
            return -3;
        channel = as_int(v["channel"]);
        window = request.window;
        message = request.status;
        user = request.user;
        if (!as_text(v["record name"]).empty()) {
            handle = dhnet_playback_by_file(login, &record.record, window, &on_position, int64_t(intptr_t(this)),
                                            nullptr, 0);
        } else {
            dhnet_time begin{}, end{};
            if (!read_time(as_text(v["begin time"]), begin) || !read_time(as_text(v["end time"]), end))
                return -1;
            start_time = begin;
            handle = dhnet_playback_by_time(login, channel, &begin, &end, window, &on_position,
                                            int64_t(intptr_t(this)), nullptr, 0);
        }
        if (!handle)
            return -1;
        started = true;
        return 0;
    }

    static void on_position(int64_t, uint32_t total, uint32_t played, int64_t self)
    {
        auto *p = reinterpret_cast<dh_remote_playback *>(intptr_t(self));
        std::lock_guard<std::mutex> g(p->position_lock);
        if (total != p->last_total || played != p->last_played) {
            p->last_total = total;
            p->last_played = played;
            ydw::print_message("===========remote_playback_pos_callback_process:%u:%u\n", total, played);
        }
        if (played == DHNET_PLAY_END && p->message)
            p->message(status_json("file play end").c_str(), p->user);
    }

    int seek(const char *json) override
    {
        if (!started || !login || !handle)
            return -1;
        Json::Value v;
        if (!parse_object(json, v))
            return -3;
        dhnet_time t{};
        if (!read_time(as_text(v["curDateTime"]), t))
            return -1;
        // Whole date-times: a range across midnight (23:57 to 00:02) seeks
        // forward to 00:01, not a day back. A time before the start plays
        // from the start.
        const int64_t offset = std::clamp<int64_t>(wall_seconds(t) - wall_seconds(start_time), 0, UINT32_MAX);
        return dhnet_seek_playback(handle, uint32_t(offset), 0) ? 0 : -1;
    }

    int play_control(const char *json) override
    {
        if (!handle)
            return -1;
        Json::Value v;
        if (!parse_object(json, v))
            return -3;
        const std::string op = as_text(v["operation type"]);
        if (op == mode)
            return 0;
        // Only what the device took is remembered: after a refusal the same
        // choice is tried again instead of answered as done, and the speed
        // the device plays at is not known.
        const int result = apply_control(op);
        mode = result == 0 ? op : std::string();
        return result;
    }

    int apply_control(const std::string &op)
    {
        int steps = 0;
        if (op == "normal")
            return dhnet_normal_playback(handle) ? 0 : -1;
        if (op == "pause")
            return dhnet_pause_playback(handle, true) ? 0 : -1;
        if (op == "single frame")
            return -1;
        if (!speed_steps(op, steps))
            return -19;
        if (!dhnet_normal_playback(handle))
            return -1;
        for (int i = 0; i < std::abs(steps); ++i)
            if (!(steps > 0 ? dhnet_fast_playback(handle) : dhnet_slow_playback(handle)))
                return -1;
        return 0;
    }

    int open_sound() override
    {
        return switch_sound(started && handle, sound, true, [&] { return dhnet_sound_on(handle); });
    }

    int close_sound() override
    {
        return switch_sound(started && handle, sound, false, [] { return dhnet_sound_off(); });
    }

    int set_volume(unsigned volume) override
    {
        return started && sound && dhnet_set_volume(handle, int(volume)) ? 0 : -1;
    }

    int start_local_record(const char *json) override
    {
        if (!handle)
            return -1;
        Json::Value v;
        if (!parse_object(json, v))
            return -3;
        if (!dhnet_save_start(handle, as_text(v["file name"]).c_str()))
            return -1;
        recording = true;
        return 0;
    }

    int stop_local_record() override
    {
        if (!handle || !recording)
            return -1;
        recording = false;
        return dhnet_save_stop(handle) ? 0 : -1;
    }

    int capture_picture(const char *json) override
    {
        if (!handle)
            return -1;
        Json::Value v;
        if (!parse_object(json, v))
            return -3;
        const std::string name = as_text(v["picture name"]);
        return dhnet_capture(handle, name.c_str(), picture_format(name)) ? 0 : -1;
    }

    int played_time_text(char *buffer, int size) override
    {
        dhnet_time now{}, from{}, to{};
        if (!handle || !buffer || size <= 0 || !dhnet_playback_osd_time(handle, &now, &from, &to))
            return -1;
        std::snprintf(buffer, size_t(size), "%04d-%02d-%02d %02d:%02d:%02d", now.year, now.month, now.day, now.hour,
                      now.minute, now.second);
        return 0;
    }

    int64_t played_time() override
    {
        dhnet_time now{}, from{}, to{};
        if (!handle || !recording || !dhnet_playback_osd_time(handle, &now, &from, &to))
            return 0;
        // The on-screen time is the device's clock.
        return wall_seconds(now);
    }

    int stop() override
    {
        started = false;
        if (handle && dhnet_stop_playback(handle)) {
            handle = 0;
            return 0;
        }
        return -1;
    }

private:
    int64_t login;
    int64_t handle = 0;
    sdk_status_callback message = nullptr;
    int channel = 0;
    void *user = nullptr;
    void *window = nullptr;
    bool sound = false;
    std::string mode;
    bool recording = false;
    dhnet_time start_time{};
    std::mutex position_lock;
    uint32_t last_total = 0, last_played = 0;
};

void *open_search(void *context, const char *json, sdk_search_callback cb, void *user, bool month)
{
    if (!context)
        return nullptr;
    auto *d = static_cast<dh_device *>(context);
    auto *s = new dh_search_record(d);
    if (s->search(json, month ? cb : nullptr, month ? nullptr : cb, user) != 0) {
        delete s;
        return nullptr;
    }
    d->register_session(s);
    return s;
}

} // namespace

} // namespace ydh

using namespace ydh;

extern "C" {

void *dh_api_search_record_by_day(void *context, const char *json, sdk_search_callback callback, void *user)
{
    return open_search(context, json, callback, user, false);
}

void *dh_api_search_record_by_month(void *context, const char *json, sdk_search_callback callback, void *user)
{
    return open_search(context, json, callback, user, true);
}

void *dh_api_start_remote_playback(const remote_playback_request *request)
{
    if (!request || !request->context)
        return nullptr;
    auto *d = static_cast<dh_device *>(request->context);
    Json::Value v;
    if (!parse_object(request->json, v))
        return nullptr;
    found_record record{};
    d->find_record(uint32_t(as_int(v["index"])), record);
    auto *p = new dh_remote_playback(d);
    if (p->start(*request, record) != 0) {
        delete p;
        return nullptr;
    }
    d->register_session(p);
    return p;
}

} // extern "C"
