// Remote playback and record search of Hikvision devices.

#include "hik_device.h"
#include "playback.h"
#include "vendor_record_index.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

namespace ydhik {

namespace {

struct control_row {
    const char *operation;
    uint32_t code;
    int steps; // sent this many times unless the last operation kept the direction
};
constexpr control_row kControls[] = {
    {"normal", HIK_PLAY_NORMAL, 1},       {"pause", HIK_PLAY_PAUSE, 1},         {"single frame", HIK_PLAY_FRAME, 1},
    {"2 times slower", HIK_PLAY_SLOW, 1}, {"4 times slower", HIK_PLAY_SLOW, 2}, {"8 times slower", HIK_PLAY_SLOW, 3},
    {"16 times slower", HIK_PLAY_SLOW, 4}, {"2 times faster", HIK_PLAY_FAST, 1}, {"4 times faster", HIK_PLAY_FAST, 2},
    {"8 times faster", HIK_PLAY_FAST, 3}, {"16 times faster", HIK_PLAY_FAST, 4},
};

int steps_of(const std::string &operation)
{
    for (const control_row &r : kControls)
        if (operation == r.operation)
            return r.steps;
    return 0;
}

class hik_remote_playback : public hik_base_instance {
public:
    hik_remote_playback(hik_device *d, int32_t id) : hik_base_instance(d), user_id(id) {}
    ~hik_remote_playback() override { stop(); }

    int open(const Json::Value &v, void *win)
    {
        channel = owner->sdk_channel(as_int(v["channel"]));
        window = win;
        const std::string name = as_text(v["record name"]);
        if (!name.empty()) {
            handle = NET_DVR_PlayBackByName(user_id, name.c_str(), window);
            return handle < 0 ? -1 : begin_playing();
        }
        stream_type = stream_type_of(as_text(v["stream type"]));
        fill(record, stream_type);
        if (!read_time(as_text(v["begin time"]), record.begin) || !read_time(as_text(v["end time"]), record.end))
            return -1;
        end_time = record.end;
        handle = NET_DVR_PlayBackByTime_V40(user_id, &record);
        return handle < 0 ? -1 : begin_playing();
    }

    int stop() override
    {
        // A clip still recording ends with the playback, its parts joined.
        if (clip.recording())
            clip.stop(handle);
        return close_playback();
    }

    int seek(const char *json) override
    {
        if (!started || handle < 0) {
            stop();
            return -1;
        }
        leave_playback();
        Json::Value v;
        if (!parse_json(json, v))
            return -3;
        hik_playback_record r{};
        fill(r, stream_type);
        if (!read_time(as_text(v["curDateTime"]), r.begin))
            return -1;
        r.end = end_time;
        handle = NET_DVR_PlayBackByTime_V40(user_id, &r);
        if (handle < 0 || begin_playing() != 0) {
            close_playback();
            return -1;
        }
        restore_playback();
        return 0;
    }

    int play_control(const char *json) override
    {
        Json::Value v;
        if (const int r = read_request(handle >= 0, json, v))
            return r;
        const std::string operation = as_text(v["operation type"]);
        if (operation == last)
            return 0;
        const control_row *row = nullptr;
        for (const control_row &r : kControls)
            if (operation == r.operation)
                row = &r;
        if (!row)
            return -1;
        int count = row->steps;
        // Each step doubles or halves the speed from where it is: further
        // the same way takes the steps in between; back towards normal the
        // same way starts again from normal (one more step went further on).
        bool fromNormal = (row->code == HIK_PLAY_SLOW && contains(last, "faster")) ||
                          (row->code == HIK_PLAY_FAST && contains(last, "slower"));
        if ((row->code == HIK_PLAY_SLOW && contains(last, "slower")) ||
            (row->code == HIK_PLAY_FAST && contains(last, "faster"))) {
            const int before = steps_of(last);
            if (row->steps > before)
                count = row->steps - before;
            else
                fromNormal = true;
        }
        debug_line("play_mode: " + std::to_string(row->code) + " lastplay: " + last + " times: " + std::to_string(count));
        if (fromNormal) {
            NET_DVR_PlayBackControl_V40(handle, HIK_PLAY_NORMAL, nullptr, 0, nullptr, nullptr);
            std::this_thread::sleep_for(std::chrono::milliseconds(200)); // the device settles at normal speed first
        }
        for (int i = 0; i < count; ++i) {
            if (!NET_DVR_PlayBackControl_V40(handle, row->code, nullptr, 0, nullptr, nullptr)) {
                debug_line("play control refused: " + std::to_string(NET_DVR_GetLastError()));
                return -1;
            }
        }
        last = operation;
        return 0;
    }

    int open_sound() override
    {
        if (!started || handle < 0)
            return -1;
        if (sound)
            return 0;
        if (!NET_DVR_PlayBackControl_V40(handle, HIK_PLAY_SOUND_ON, nullptr, 0, nullptr, nullptr))
            return -1;
        sound = true;
        return 0;
    }

    int close_sound() override
    {
        if (!started || handle < 0)
            return -1;
        if (!sound)
            return 0;
        if (!NET_DVR_PlayBackControl_V40(handle, HIK_PLAY_SOUND_OFF, nullptr, 0, nullptr, nullptr))
            return -1;
        sound = false;
        return 0;
    }

    int set_volume(unsigned volume) override
    {
        if (!started || handle < 0 || !sound)
            return -1;
        return NET_DVR_PlayBackControl(handle, HIK_PLAY_VOLUME, uint32_t(uint64_t(volume) * 65535 / 100), nullptr) ? 0
                                                                                                                 : -1;
    }

    int switch_stream(const char *json) override
    {
        if (handle < 0)
            return -1;
        leave_playback();
        Json::Value v;
        if (!parse_json(json, v))
            return -3;
        record.stream_type = stream_type_of(as_text(v["stream type"]));
        stream_type = record.stream_type;
        handle = NET_DVR_PlayBackByTime_V40(user_id, &record);
        if (handle == -1)
            return -1;
        if (begin_playing() != 0) {
            close_playback();
            return -1;
        }
        restore_playback();
        return 0;
    }

    int start_local_record(const char *json) override
    {
        Json::Value v;
        if (const int r = read_request(handle >= 0, json, v))
            return r;
        return clip.start(handle, as_text(v["file name"])) ? 0 : -1;
    }

    int stop_local_record() override { return clip.stop(handle) ? 0 : -1; }

    int capture_picture(const char *json) override
    {
        if (handle < 0)
            return -1;
        return save_player_jpeg(handle, json); // the playback handle serves as the player port
    }

    int played_time_text(char *buffer, int size) override
    {
        hik_time t{};
        if (handle < 0 || !buffer || size <= 0 || !NET_DVR_GetPlayBackOsdTime(handle, &t))
            return -1;
        write_time(buffer, size_t(size), t);
        return 0;
    }

private:
    int close_playback()
    {
        started = false;
        if (handle < 0)
            return -1;
        return NET_DVR_StopPlayBack(handle) ? 0 : -1;
    }

    // A seek or a stream switch opens a new SDK playback, which starts at
    // normal speed, silent and not saving: what the operator chose on the
    // old one is taken over, so that the bar's speed, the sound button and
    // the clip stay true.
    void leave_playback()
    {
        clip.leave(handle);
        close_playback();
    }

    void restore_playback()
    {
        const std::string chosen = last;
        last.clear();
        if (!chosen.empty() && chosen != "normal") {
            const std::string json = "{\"operation type\": \"" + chosen + "\"}";
            play_control(json.c_str());
        }
        if (sound && !NET_DVR_PlayBackControl_V40(handle, HIK_PLAY_SOUND_ON, nullptr, 0, nullptr, nullptr))
            sound = false;
        clip.resume(handle);
    }

    void fill(hik_playback_record &r, uint8_t stream) const
    {
        r.size = sizeof r;
        r.id_size = 72;
        r.channel = uint32_t(channel);
        r.stream_type = stream;
        r.window = window;
    }

    int begin_playing()
    {
        if (!NET_DVR_PlayBackControl_V40(handle, HIK_PLAY_START, nullptr, 0, nullptr, nullptr)) {
            stop();
            return -1;
        }
        started = true;
        return 0;
    }

    const int32_t user_id;
    int32_t handle = -1;
    int channel = 0;
    uint8_t stream_type = 0;
    void *window = nullptr;
    hik_time end_time{};
    bool sound = false;
    hik_playback_record record{};
    saved_clip clip;
    std::string last;
};

uint32_t file_type_of_request(unsigned record_type)
{
    switch (record_type) {
    case 1:
        return 0;
    case 2:
        return 2;
    case 4:
        return 1;
    case 8:
        return 13;
    default:
        return 255;
    }
}

uint32_t type_of_found(uint8_t file_type)
{
    switch (file_type) {
    case 0:
        return 1;
    case 2:
        return 2;
    case 1:
    case 3:
    case 4:
        return 4;
    case 13:
        return 8;
    default:
        return 4294967295u;
    }
}

class hik_search_record : public hik_base_instance {
public:
    hik_search_record(hik_device *d, int32_t id) : hik_base_instance(d), user_id(id) {}
    ~hik_search_record() override { stop(); }

    int run(const char *json, sdk_search_callback day_cb, sdk_search_callback file_cb, void *u)
    {
        hik_search_request request;
        if (const int r = read_search_request(json, request))
            return r;
        stream_type = request.stream_type;
        channel_value = request.channel;
        day_callback = day_cb;
        file_callback = file_cb;
        user = u;
        return file_cb ? by_day(request) : by_month(request);
    }

    int stop() override
    {
        started = false;
        close_find();
        day_callback = nullptr;
        file_callback = nullptr;
        return 0;
    }

    bool is_record_search() const override { return true; }
    size_t found_count() const override { return found.size(); }

    bool find_record(int32_t index, stored_record &out) override
    {
        auto r = found.find(index);
        if (r == found.end())
            return false;
        out = r->second;
        return true;
    }

private:
    // The search has run to its end inside its start: the device's find is
    // released at once. The session stays for the files it found (downloads
    // name them by index) until its device's connection goes.
    void close_find()
    {
        if (find != -1)
            NET_DVR_FindClose_V30(find);
        find = -1;
    }

    int by_day(const hik_search_request &request)
    {
        hik_find_condition c{};
        c.channel = owner->sdk_channel(channel_value);
        c.file_type = request.file_type;
        c.stream_type = stream_type;
        c.begin = request.begin;
        c.end = request.end;
        find = NET_DVR_FindFile_V40(user_id, &c);
        if (find == -1) {
            debug_line("find file error: " + std::to_string(NET_DVR_GetLastError()));
            return -1;
        }
        started = true;
        while (started) {
            hik_find_data data{};
            const int32_t r = NET_DVR_FindNextFile_V40(find, &data);
            if (r == HIK_FIND_FILE) {
                deliver(data);
            } else if (r == HIK_FIND_BUSY) {
                continue;
            } else {
                if (r == HIK_FIND_NONE || r == HIK_FIND_END)
                    file_callback(nullptr, user);
                break;
            }
        }
        close_find();
        return 0;
    }

    void deliver(const hik_find_data &data)
    {
        const int32_t index = int32_t(next_vendor_record_index());
        stored_record rec{};
        std::memcpy(rec.data(), &data, sizeof data);
        std::memcpy(rec.data() + sizeof data, &channel_value, 4);
        found.emplace(index, rec);
        file_callback(found_file_row(data, index).c_str(), user);
    }

    int by_month(const hik_search_request &request)
    {
        const int year = request.year, month = request.month;
        const uint32_t file_type = request.file_type;
        uint8_t days[32] = {};
        if (owner->device_kind() == 4) {
            hik_find_condition_ex c{};
            c.channel = uint32_t(owner->sdk_channel(channel_value) + 1);
            c.file_type = file_type;
            c.stream_type = stream_type;
            c.begin = hik_time{uint32_t(year), uint32_t(month), 1, 0, 0, 0};
            c.end = hik_time{uint32_t(year), uint32_t(month), uint32_t(last_day(year, month)), 23, 59, 59};
            find = NET_DVR_FindFile_V50(user_id, &c);
            if (find == -1)
                return -1;
            started = true;
            while (started) {
                hik_find_data_ex data{};
                const int32_t r = NET_DVR_FindNextFile_V50(find, &data);
                if (r == HIK_FIND_BUSY)
                    continue;
                if (r != HIK_FIND_FILE)
                    break;
                if (const int day = found_day(data, year, month))
                    days[day] = 1;
            }
            close_find();
        } else {
            hik_month_condition c{};
            c.size = sizeof c;
            c.id_size = 72;
            c.channel = uint32_t(owner->sdk_channel(channel_value));
            c.year = uint16_t(year);
            c.month = uint8_t(month);
            c.stream_type = stream_type;
            hik_month_result r{};
            r.size = sizeof r;
            uint32_t status = 0;
            if (!NET_DVR_GetDeviceConfig(user_id, HIK_GET_MONTH_RECORDS, 1, &c, sizeof c, &status, &r, sizeof r)) {
                debug_line("month search error: " + std::to_string(NET_DVR_GetLastError()));
                return -1;
            }
            started = true;
            for (int d = 1; d <= 31; ++d)
                days[d] = r.days[d - 1];
        }
        if (!started || !day_callback)
            return 0;
        for (int d = 1; d <= 31 && started; ++d) {
            if (days[d] != 1)
                continue;
            Json::Value o;
            o["day"] = d;
            day_callback(write_json(o).c_str(), user);
        }
        day_callback(nullptr, user);
        return 0;
    }

    const int32_t user_id;
    std::map<int32_t, stored_record> found;
    int32_t find = -1;
    sdk_search_callback day_callback = nullptr;
    sdk_search_callback file_callback = nullptr;
    void *user = nullptr;
    int32_t channel_value = 0;
    uint8_t stream_type = 0;
};

} // namespace

int last_day(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 31;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

int read_search_request(const char *json, hik_search_request &out)
{
    Json::Value v;
    if (!parse_json(json, v))
        return -3;
    out = hik_search_request{};
    out.stream_type = stream_type_of(as_text(v["stream type"]));
    out.file_type = file_type_of_request(as_uint(v["record type"]));
    const Json::Value &ch = v["channel"];
    if (ch.isString())
        ydw::scan_ints(ch.asString(), "", &out.channel, 1);
    else
        out.channel = as_int(ch);
    // As the device's find takes them: what does not read stays 0.
    const auto times = [](const std::string &text, hik_time &t) {
        int f[6] = {};
        ydw::scan_ints(text, "-- ::", f, 6);
        t = hik_time{uint32_t(f[0]), uint32_t(f[1]), uint32_t(f[2]), uint32_t(f[3]), uint32_t(f[4]), uint32_t(f[5])};
    };
    times(as_text(v["begin time"]), out.begin);
    times(as_text(v["end time"]), out.end);
    int ym[2] = {};
    ydw::scan_ints(as_text(v["time"]), "-", ym, 2);
    out.year = ym[0];
    out.month = ym[1];
    return 0;
}

std::string found_file_row(const hik_find_data &data, int32_t index)
{
    char start[32], stop_text[32];
    write_time(start, sizeof start, data.start);
    write_time(stop_text, sizeof stop_text, data.stop);
    Json::Value o;
    o["index"] = index;
    o["time"] = std::string(start) + " - " + stop_text;
    // Unsigned: a recording of 2 GiB or more used to read as a negative size.
    o["size"] = Json::UInt(data.file_size);
    o["type"] = type_of_found(data.file_type);
    return write_json(o);
}

int found_day(const hik_find_data_ex &data, int year, int month)
{
    if (int(data.start.year) == year && int(data.start.month) == month && data.start.day >= 1 && data.start.day <= 31)
        return int(data.start.day);
    return 0;
}

void *hik_device::start_remote_playback(const char *json, void *window)
{
    return start_opened<hik_remote_playback>(json, window);
}

void *hik_device::start_record_search(const char *json, sdk_search_callback day, sdk_search_callback file, void *u)
{
    auto *s = new hik_search_record(this, user_id);
    if (s->run(json, day, file, u) != 0) {
        delete s;
        return nullptr;
    }
    register_session(s);
    return s;
}

} // namespace ydhik

using namespace ydhik;

extern "C" {

void *hik_api_start_remote_playback(const remote_playback_request *request)
{
    if (!request || !request->context)
        return nullptr;
    return static_cast<hik_device *>(request->context)->start_remote_playback(request->json, request->window);
}

void *hik_api_search_record_by_day(void *context, const char *json, sdk_search_callback callback, void *user)
{
    if (!context || !callback)
        return nullptr;
    return static_cast<hik_device *>(context)->start_record_search(json, nullptr, callback, user);
}

void *hik_api_search_record_by_month(void *context, const char *json, sdk_search_callback callback, void *user)
{
    if (!context || !callback)
        return nullptr;
    return static_cast<hik_device *>(context)->start_record_search(json, callback, nullptr, user);
}

} // extern "C"
