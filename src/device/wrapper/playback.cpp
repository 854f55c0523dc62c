// Remote playback of a recording on the device: a player draws into the
// caller's window and the network SDK's record-play frames go straight into
// it; speed, direction, seek and stream switch restart the device stream
// when the device has to send differently.

#include "playback.h"
#include "date_text.h"
#include "session_helpers.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <chrono>
#include <thread>
#include "ydjson.h"

namespace ydw {

// ---- shared tables -------------------------------------------------------------

namespace {

// atoi over [p, end): leading blanks, an optional sign, digits.
long read_int(const char *p, const char *end)
{
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v'))
        ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-'))
        negative = *p++ == '-';
    long v = 0;
    while (p < end && *p >= '0' && *p <= '9' && v < 100000000)
        v = v * 10 + (*p++ - '0');
    return negative ? -v : v;
}

struct play_code_row {
    const char *text;
    int code;
};
const play_code_row kPlayCodes[] = {
    {"normal", 1},           {"pause", 3},            {"single frame", 48},    {"2 times slower", 4},
    {"4 times slower", 5},   {"8 times slower", 6},   {"16 times slower", 7},  {"2 times faster", 16},
    {"4 times faster", 17},  {"8 times faster", 18},  {"16 times faster", 19}, {"1 times reverse", 50},
    {"2 times reverse", 51}, {"4 times reverse", 52}, {"8 times reverse", 53}, {"16 times reverse", 54},
};

} // namespace

int parse_date_time(const std::string &text, sdk_date_time &out)
{
    if (text.empty())
        return -1;
    const size_t d1 = text.find('-');
    const size_t d2 = d1 == std::string::npos ? d1 : text.find('-', d1 + 1);
    const size_t sp = d2 == std::string::npos ? d2 : text.find(' ', d2 + 1);
    const size_t c1 = sp == std::string::npos ? sp : text.find(':', sp + 1);
    const size_t c2 = c1 == std::string::npos ? c1 : text.find(':', c1 + 1);
    if (c2 == std::string::npos)
        return -1;
    const char *s = text.c_str();
    const char *e = s + text.size();
    out = sdk_date_time{};
    out.year = uint16_t(read_int(s, s + d1));
    out.month = uint8_t(read_int(s + d1 + 1, s + d2));
    out.day = uint8_t(read_int(s + d2 + 1, s + sp));
    out.hour = uint8_t(read_int(s + sp + 1, s + c1));
    out.minute = uint8_t(read_int(s + c1 + 1, s + c2));
    out.second = uint8_t(read_int(s + c2 + 1, e));
    return 0;
}

int scan_ints(const std::string &text, const char *separators, int *out, int count)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    const char *p = text.c_str();
    const char *const end = p + text.size();
    int read = 0;
    while (read < count) {
        while (p < end && blank(*p))
            ++p;
        const char *q = p;
        if (q < end && (*q == '+' || *q == '-'))
            ++q;
        if (q == end || *q < '0' || *q > '9')
            break;
        const char *digitsEnd = q;
        while (digitsEnd < end && *digitsEnd >= '0' && *digitsEnd <= '9')
            ++digitsEnd;
        // No field of a date or a channel has ten digits; such a number
        // would run past an int.
        if (digitsEnd - q > 9)
            break;
        out[read++] = int(read_int(p, digitsEnd));
        p = digitsEnd;
        if (read == count)
            break;
        const char sep = separators[read - 1];
        if (sep == '\0')
            break;
        if (sep == ' ') {
            while (p < end && blank(*p))
                ++p;
        } else if (p < end && *p == sep) {
            ++p;
        } else {
            break;
        }
    }
    return read;
}

int play_code_of(const std::string &text, bool withReverse)
{
    for (const auto &row : kPlayCodes)
        if (text == row.text)
            return (is_reverse_code(row.code) && !withReverse) ? 0 : row.code;
    return 0;
}

int read_play_code(const char *json, bool withReverse, int &code)
{
    Json::Value v;
    if (!parse_object(json, v))
        return -3;
    const Json::Value &op = v["operation type"];
    code = play_code_of(ydjson::string_or(op), withReverse);
    return code == 0 ? -1 : 0;
}

bool is_reverse_code(int code)
{
    return code >= 50 && code <= 54;
}

bool is_normal_code(int code)
{
    return code == 7 || code == 6 || code == 5 || code == 4 || code == 1 || code == 16;
}

bool is_fast_code(int code, unsigned strategy)
{
    return strategy == 2 ? (code == 18 || code == 19) : (code >= 17 && code <= 19);
}

int device_speed_value(int code, int k, unsigned strategy, int inUse)
{
    if (code == 3 || code == 48)
        return inUse;
    const bool s2 = strategy == 2;
    if (k == 1) {
        switch (code) {
        case 17: return s2 ? 0 : 1;
        case 18: case 19: return 1;
        default: return 0;
        }
    }
    if (k == 2) {
        switch (code) {
        case 17: return s2 ? 0 : 2;
        case 18: return s2 ? 1 : 4;
        case 19: return s2 ? 2 : 5;
        case 50: case 51: return 20;
        case 52: return 21;
        case 53: return 22;
        case 54: return 23;
        default: return 0;
        }
    }
    return 0;
}

bool needs_stream_restart(int n, int o, int k, unsigned strategy, int inUse)
{
    if (n == o || (n == 50 && o == 51) || (n == 51 && o == 50))
        return false;
    auto group = [&](int c) {
        if (is_reverse_code(c)) return 1;
        if (is_normal_code(c)) return 2;
        if (is_fast_code(c, strategy)) return 3;
        return 0;
    };
    if (k > 0 && group(n) && group(o) && group(n) != group(o))
        return true;
    if (k == 2 && ((is_reverse_code(n) && is_reverse_code(o)) || (is_fast_code(n, strategy) && is_fast_code(o, strategy))))
        return true;
    return device_speed_value(n, k, strategy, inUse) != device_speed_value(o, k, strategy, inUse);
}

int64_t local_seek_microseconds(const std::string &text)
{
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s);
    // A year no record file can hold is refused (counting the days up to
    // it year by year would also keep the caller's thread for minutes).
    if (y < 1970 || y > 9999 || mo < 0 || d < 0 || h < 0 || mi < 0 || s < 0)
        return -1;
    static const int kMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    auto leap = [](int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; };
    auto leapsBefore = [](int64_t year) { return (year - 1) / 4 - (year - 1) / 100 + (year - 1) / 400; };
    int64_t days = 365 * int64_t(y - 1970) + leapsBefore(y) - leapsBefore(1970);
    for (int m = 1; m < mo && m <= 12; ++m)
        days += kMonth[m - 1] + (m == 2 && leap(y) ? 1 : 0);
    days += d - 1;
    // 64-bit seconds: the same values up to 2038-01-19 03:14:07, and times
    // after it go on instead of wrapping round to 1901.
    const int64_t seconds = ((days * 24 + h) * 60 + mi) * 60 + s;
    // Day and time fields are taken as they are (a day 32 runs into the next
    // month) but not so far that the microseconds leave 64 bits.
    if (seconds < 0 || seconds > INT64_MAX / 1000000)
        return -1;
    return seconds * 1000000;
}

std::string zoom_json(const YdPlayZoomRect &z)
{
    Json::Value v(Json::objectValue);
    v["picture width"] = z.picture_width;
    v["picture height"] = z.picture_height;
    v["zoom left"] = z.zoom_left;
    v["zoom top"] = z.zoom_top;
    v["zoom width"] = z.zoom_width;
    v["zoom height"] = z.zoom_height;
    return write_styled(v);
}

const char *record_play_status_text(int code)
{
    switch (code) {
    case 300: return "preivew closed";
    case 301: return "record no data";
    case 302: return nullptr;
    case 303: return "start open stream";
    case 304: return "open stream success";
    case 305: return "open stream failed";
    case 306: return "device playback";
    case 307: return "hdd format";
    case 308: return "not enough bandwidth";
    case 309: return "record I frame end";
    case 310: return "no authority";
    case 311: return "modify hdd";
    case 323: return "preview active failed";
    case 324: return "network frame arrieved";
    case 325: return "max playback number";
    default: return "unknown error";
    }
}

const char *remote_player_text(int code)
{
    switch (code) {
    case 11: return "file play end";
    case 21: return "create decoder failed";
    case 31: return "file create failed";
    case 32: return "file write failed";
    case 34: return "fisheye frame";
    case 35: return "normal frame";
    case 40: return "render picture";
    case 41: return "device lost";
    case 42: return "device reset";
    default: return "unknown error";
    }
}

// ---- remote playback ------------------------------------------------------------

namespace {
const char *stream_log_name(const std::string &name)
{
    return name.c_str();
}

uint8_t playback_stream_code(const std::string &text)
{
    if (text == "sub stream") return 1;
    if (text == "mobile stream") return 2;
    if (text == "fourth stream") return 6;
    return 0;
}
} // namespace

remote_playback::remote_playback(wrapper_device_context *ctx) : base_instance(ctx, "remote_playback")
{
    if (ctx)
        login_handle = ctx->connection.handle;
    std::memset(&request, 0, sizeof request);
}

remote_playback::~remote_playback()
{
    stop();
}

void remote_playback::send_status(const char *text)
{
    std::lock_guard<std::recursive_mutex> g(lock);
    if (!running || !text || !*text || !status_cb)
        return;
    Json::Value v(Json::objectValue);
    v["channel"] = Json::UInt(uint32_t(channel));
    v["status"] = text;
    status_cb(write_styled(v).c_str(), user);
}

int remote_playback::effective_kind()
{
    if (strategy == 1 || !context)
        return 0;
    std::lock_guard<std::mutex> g(context->connection.info_lock);
    return context->connection.device_info[282];
}

bool remote_playback::reverse_ability()
{
    if (!context)
        return false;
    std::lock_guard<std::mutex> g(context->connection.info_lock);
    uint32_t word;
    std::memcpy(&word, &context->connection.device_info[500], 4);
    return (word & 2u) != 0;
}

int remote_playback::player_mode_for(int code)
{
    if (code == 3 || code == 48)
        return code;
    if (is_reverse_code(code)) {
        if (!reverse_mode) {
            YdPlaySetPlayModeEx(player, YDPLAY_MODE_REVERSE, strategy);
            reverse_mode = true;
        }
        static const int kModes[] = {1, 16, 17, 18, 19};
        return kModes[code - 50];
    }
    if (reverse_mode) {
        YdPlaySetPlayModeEx(player, YDPLAY_MODE_FORWARD, strategy);
        reverse_mode = false;
    }
    return code;
}

int remote_playback::on_frame(const char *data, unsigned length, void *self, int64_t extra)
{
    auto *s = static_cast<remote_playback *>(self);
    const YdPlayPort port = s->player;
    if (!s->running || !port)
        return 0;
    if (s->frame_cb) {
        const int r = s->frame_cb(data, length, s->user, extra);
        if (r == 2)
            return 0;
        if (r != 1)
            return 1;
    }
    const int r = YdPlayInputNetFrame(port, reinterpret_cast<const uint8_t *>(data), length);
    return r == YDPLAY_E_OUTOFMEMORY ? 0 : 1;
}

void remote_playback::on_play_status(int code, void *self)
{
    static_cast<remote_playback *>(self)->send_status(record_play_status_text(code));
}

void remote_playback::on_play_message(const char *text, void *self)
{
    auto *s = static_cast<remote_playback *>(self);
    forward_text(*s, s->status_cb, s->user, text);
}

void remote_playback::on_player_message(int code, void *self, int64_t a, int64_t b)
{
    auto *s = static_cast<remote_playback *>(self);
    if (code == YDPLAY_MSG_NEED_DATA) {
        const uint64_t h = s->record_play;
        if (h)
            YdNetReqRecordData(h, nullptr, a, b);
        return;
    }
    if (code == 33) {
        // The player gives up: stream and player go. A stop running at the
        // same time already does this (and waits for this thread), so the
        // message yields to it instead of waiting for its lock. Any other
        // holder keeps the lock for a moment only: look again each
        // millisecond, without taking a core while it does.
        while (!s->stream_lock.try_lock()) {
            if (!s->running)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        std::lock_guard<std::recursive_mutex> g(s->stream_lock, std::adopt_lock);
        s->release_player_and_stream();
        return;
    }
    s->send_status(remote_player_text(code));
}

void remote_playback::on_player_text(const char *text, void *self)
{
    if (text)
        static_cast<remote_playback *>(self)->send_status(text);
}

int remote_playback::start(const remote_playback_request &r)
{
    stop();
    Json::Value v;
    const bool parsed = parse_object(r.json, v);
    const Json::Value &chv = v["channel"], &hw = v["disable hardware decode"], &sp = v["sync play"],
                      &stv = v["strategy"], &st = v["stream type"], &bt = v["begin time"], &et = v["end time"],
                      &rt = v["record type"], &rtx = v["record type ex"], &dst = v["dst flag"];
    // A value of another type than the request's is refused like bad JSON.
    if (!parsed || !json_optional_is(chv, &Json::Value::isUInt) || !json_optional_is(hw, &Json::Value::isBool) ||
        !json_optional_is(sp, &Json::Value::isBool) || !json_optional_is(stv, &Json::Value::isUInt) ||
        !json_optional_is(st, &Json::Value::isString) || !json_optional_is(bt, &Json::Value::isString) ||
        !json_optional_is(et, &Json::Value::isString) || !json_optional_is(rt, &Json::Value::isUInt) ||
        !json_optional_is(rtx, &Json::Value::isArray) || !json_optional_is(dst, &Json::Value::isBool)) {
        print_message("[%s] call <remote_playback start> error:yd_parse_json_error\n", device_log_name.c_str());
        return -3;
    }
    // A signed 32-bit field of the request: a larger number would wrap to a
    // negative channel.
    channel = 0;
    if (!chv.isNull() && !ydjson::to_int(chv, channel, 0, INT32_MAX)) {
        print_message("[%s] call <remote_playback start> error:yd_parse_json_error\n", device_log_name.c_str());
        return -3;
    }
    disable_hardware_decode = hw.isBool() && ydjson::flag_or(hw);
    sync_member = sp.isBool() && ydjson::flag_or(sp);
    strategy = stv.isNull() ? 0 : ydjson::int_or<unsigned>(stv, 0u);
    status_cb = r.status;
    frame_cb = r.frame;
    user = r.user;

    player = YdPlayCreatePlayInstance(YDPLAY_KIND_PLAYBACK);
    if (!player)
        return -1;
    player_port = player;
    YdPlaySetCallbackMessageEx(player, &remote_playback::on_player_message, this);
    set_player_window(player, r.window, disable_hardware_decode,
                      device_log_name.empty() ? nullptr : stream_log_name(device_log_name), uint32_t(channel));
    if (r.zoom)
        zoom_cb = r.zoom;
    attach_player_callbacks(player, this, r, &remote_playback::on_player_message, &remote_playback::on_player_text,
                            &forward_zoom<remote_playback>);
    if (!sync_member)
        YdPlayStartPlay(player);

    std::memset(&request, 0, sizeof request);
    request.stream = playback_stream_code(ydjson::string_or(st));
    const std::string begin = ydjson::string_or(bt);
    const std::string end = ydjson::string_or(et);
    if (!begin.empty() && !end.empty()) {
        if (parse_date_time(begin, request.begin) != 0 || parse_date_time(end, request.end) != 0)
            return -1;
        request.begin2 = request.begin;
        request.end2 = request.end;
    }
    request.channel = uint32_t(channel);
    request.recordType = rt.isNull() ? 0 : ydjson::int_or<unsigned>(rt, 0u);
    request.frame = &remote_playback::on_frame;
    request.status = &remote_playback::on_play_status;
    request.message = &remote_playback::on_play_message;
    request.user = this;
    for (Json::ArrayIndex i = 0; i < 4 && rtx.isArray() && i < rtx.size(); ++i)
        request.recordTypeEx[i] = rtx[i].isUInt() ? ydjson::int_or<unsigned>(rtx[i], 0u) : 0;
    request.dst = dst.isNull() ? 0 : ydjson::flag_or(dst) ? 1 : 2;
    if (v["record type arr"].isArray()) {
        record_type_list = write_compact(v["record type arr"]);
        request.recordTypeArr = record_type_list.c_str();
    }

    if (sync_member) {
        running = 1;
        print_message("[%s ch:%d] call <remote_playback start> result:success\n", device_log_name.c_str(), channel);
        return 0;
    }
    // Running goes up first: the stream's first states may come before the
    // start call returns. It is cleared again when the start is refused.
    running = 1;
    {
        std::lock_guard<std::recursive_mutex> g(stream_lock);
        record_play = YdNetStartRecordPlayV2(login_handle, &request);
        speed_in_use = request.speed;
    }
    if (!record_play)
        mark_stopped(*this);
    print_message("[%s ch:%d] call <remote_playback start> result:%s\n", device_log_name.c_str(), channel,
                  record_play ? "success" : "fail");
    return record_play ? 0 : -1;
}

void remote_playback::stop_record_play()
{
    uint64_t handle = record_play.exchange(0);
    if (handle)
        YdNetStopRecordPlay(&handle);
}

void remote_playback::release_player_and_stream()
{
    stop_record_play();
    if (const YdPlayPort port = player.exchange(0)) {
        YdPlayStopPlay(port);
        YdPlayDestroyPlayInstance(port);
        player_port = 0;
    }
}

int remote_playback::stop()
{
    // Nothing open (a new session, or one stopped already): nothing to do or log.
    if (!running && !player && !record_play)
        return 0;
    mark_stopped(*this);
    stop_network_stream();
    {
        std::lock_guard<std::recursive_mutex> g(stream_lock);
        release_player_and_stream();
    }
    current_play_code = 1;
    speed_in_use = 0;
    sync_member = false;
    reverse_mode = false;
    print_message("[%s ch:%d] call <remote_playback stop> result:success\n", device_log_name.c_str(), channel);
    return 0;
}

int remote_playback::start_network_stream()
{
    std::lock_guard<std::recursive_mutex> g(stream_lock);
    if (record_play)
        return 0;
    record_play = YdNetStartRecordPlayV2(login_handle, &request);
    speed_in_use = request.speed;
    return record_play ? 0 : -1;
}

int remote_playback::stop_network_stream()
{
    std::lock_guard<std::recursive_mutex> g(stream_lock);
    stop_record_play();
    return 0;
}

void remote_playback::leave_registry()
{
    if (!context)
        return;
    std::lock_guard<context_lock> g(context->lock);
    context->registry.erase(this);
}

int remote_playback::detach()
{
    mark_stopped(*this);
    return 0;
}

int remote_playback::request_record_data(const void *data, int64_t a, int64_t b)
{
    std::lock_guard<std::recursive_mutex> g(stream_lock);
    if (!record_play)
        return -1;
    YdNetReqRecordData(record_play, data, a, b);
    return 0;
}

void remote_playback::drop_stream_for_restart()
{
    stop_record_play();
    YdPlayClearFrameBuffer(player);
    YdPlayClearFlagEx(player, 1);
}

int remote_playback::restart_stream()
{
    record_play = YdNetStartRecordPlayV2(login_handle, &request);
    speed_in_use = request.speed;
    return record_play ? 0 : -1;
}

namespace {
// The begin time becomes the played time rounded to whole seconds (UTC breakdown).
void set_begin_from_played(YdNetRecordPlayRecord &request, uint64_t t)
{
    if (t == 0)
        return;
    const DeviceClockFields f = deviceClockFields(qint64((t + 500000) / 1000000));
    request.begin.year = uint16_t(f.year);
    request.begin.month = uint8_t(f.month);
    request.begin.day = uint8_t(f.day);
    request.begin.hour = uint8_t(f.hour);
    request.begin.minute = uint8_t(f.minute);
    request.begin.second = uint8_t(f.second);
    request.begin.zero = 0;
}
} // namespace

int remote_playback::play_control(const char *json)
{
    std::lock_guard<std::recursive_mutex> g(stream_lock);
    if (!player)
        return -1;
    int code = 0;
    if (const int bad = read_play_code(json, true, code))
        return bad;
    if (is_reverse_code(code) && !reverse_ability())
        return -19;
    const int k = effective_kind();
    if (needs_stream_restart(code, current_play_code, k, strategy, speed_in_use)) {
        if (code != 3)
            current_play_code = code;
        drop_stream_for_restart();
        const uint64_t t = YdPlayGetCurPlayedTime(player);
        YdPlaySetPlayModeEx(player, player_mode_for(code), strategy);
        set_begin_from_played(request, t);
        const uint8_t previous = request.controlRestart;
        request.controlRestart = 1;
        request.speed = uint8_t(device_speed_value(code, k, strategy, speed_in_use));
        const int result = restart_stream();
        request.controlRestart = previous;
        return result;
    }
    if (code != 3)
        current_play_code = code;
    YdPlaySetPlayModeEx(player, player_mode_for(code), strategy);
    return 0;
}

int remote_playback::read_stream_request(const char *json, Json::Value &v)
{
    if (!record_play || !player)
        return -1;
    return parse_object(json, v) ? 0 : -3;
}

int remote_playback::seek(const char *json)
{
    std::lock_guard<std::recursive_mutex> g(stream_lock);
    Json::Value v;
    if (const int bad = read_stream_request(json, v))
        return bad;
    const Json::Value &t = v["curDateTime"];
    sdk_date_time when;
    if (!t.isString() || parse_date_time(ydjson::text_or(t), when) != 0)
        return -1;
    request.begin = when;
    request.end.hour = 23;
    request.end.minute = 59;
    request.end.second = 59;
    drop_stream_for_restart();
    YdPlayClearTime(player);
    request.speed = uint8_t(device_speed_value(current_play_code, effective_kind(), strategy, speed_in_use));
    const uint8_t previous = request.seekRestart;
    request.seekRestart = 1;
    const int result = restart_stream();
    request.seekRestart = previous;
    return result;
}

int remote_playback::switch_stream(const char *json)
{
    std::lock_guard<std::recursive_mutex> g(stream_lock);
    Json::Value v;
    if (const int bad = read_stream_request(json, v))
        return bad;
    const Json::Value &st = v["stream type"];
    const uint8_t code = playback_stream_code(ydjson::string_or(st));
    if (code == request.stream)
        return 0;
    request.stream = code;
    drop_stream_for_restart();
    set_begin_from_played(request, YdPlayGetCurPlayedTime(player));
    return restart_stream();
}

} // namespace ydw

extern "C" void *wrapper_start_remote_playback(const remote_playback_request *request)
{
    if (!request || !request->context)
        return nullptr;
    auto *c = static_cast<ydw::wrapper_device_context *>(request->context);
    auto *p = new ydw::remote_playback(c);
    return ydw::keep_if_started(c, p, p->start(*request));
}
