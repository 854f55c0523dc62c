// PTZ control and a snapshot taken by the device: one-shot operations on a
// logged-in device, no session.

#include "ptz_capture.h"
#include "wrapper_context.h"

#include "ydnet.h"

#include <QDebug>

#include <cstdint>
#include <cstring>
#include <map>
#include "ydjson.h"

namespace ydw {

// Each entry holds the code for an older PTZ first and for a newer one second. A newer PTZ has one
// code for both zoom directions (103) and one for both focus directions (104), so there the code
// alone does not give the direction; ptz_action_value supplies it.
int ptz_normal_code(const std::string &operation, bool newPtz)
{
    static const std::map<std::string, std::pair<int, int>> codes = {
        {"up", {1, 1}},           {"down", {2, 2}},           {"left", {3, 3}},         {"right", {4, 4}},
        {"up left", {5, 5}},      {"up right", {6, 6}},       {"down left", {7, 7}},    {"down right", {8, 8}},
        {"zoom in", {11, 103}},   {"zoom out", {12, 103}},    {"focus near", {13, 104}}, {"focus far", {14, 104}},
        {"iris open", {15, 15}},  {"iris close", {16, 16}},   {"auto scan", {21, 105}}, {"scan line", {51, 51}},
        {"restore", {100, 100}},  {"zoom position", {101, 101}}, {"focus position", {102, 102}},
        {"auto focus", {105, 105}}, {"refresh", {107, 107}},
    };
    auto it = codes.find(operation);
    if (it == codes.end())
        return -1;
    return newPtz ? it->second.second : it->second.first;
}

// Gives the value that goes with the code. On a newer PTZ, "zoom in" with "start" is code 103 with
// value 1, "zoom out" with "start" is 103 with 0, and stopping either is 103 with 2. An older PTZ
// has separate codes, so 0 for start and 1 for stop are enough.
int ptz_action_value(const std::string &operation, const std::string &flag, bool newPtz)
{
    // Any flag other than "start", a missing one included, means stop, so a movement begins only
    // on an explicit request.
    const bool start = flag == "start";
    if (!newPtz)
        return start ? 0 : 1;
    if (operation == "zoom in" || operation == "focus far")
        return start ? 1 : 2;
    return start ? 0 : 2;
}

} // namespace ydw

using namespace ydw;

namespace {

struct ptz_record {
    uint32_t w[11];
};
// YdNetPTZControl gets the record by address and without a length, so a change of its size would
// not show up at the call; this check makes it a build error.
static_assert(sizeof(ptz_record) == 44, "PTZ command record is 44 bytes");

// A missing key counts as 0 and succeeds; false is kept for a value that is present but does not
// fit.
bool read_u32(const Json::Value &v, const char *key, uint32_t &out)
{
    const Json::Value &x = v[key];
    if (x.isNull()) {
        out = 0;
        return true;
    }
    // A 32-bit field, signed or unsigned; a wider value is a parameter error,
    // not cut down to its low bits (2^32 would drive channel 0).
    int64_t wide = 0;
    if (!ydjson::to_int(x, wide, int64_t(INT32_MIN), int64_t(UINT32_MAX))) {
        ydjson::refuse("ptz request", key, "is " + ydjson::describe(x) + ", not a 32-bit integer", 0);
        return false;
    }
    // Negative numbers keep their bit pattern: -1 is stored as 4294967295. That is why the caller
    // looks at the sign of the channel itself.
    out = uint32_t(wide);
    return true;
}

std::string text(const Json::Value &v, const char *key)
{
    return ydjson::string_or(v[key]);
}

// The SDK's 1 is success and 2 is missing rights; whatever else it returns, 0 included, becomes
// -1.
int sdk_result(int r)
{
    return r == 1 ? 0 : r == 2 ? -18 : -1;
}

} // namespace

// Reads the fields common to all types, then takes the branch of the "ptz type". Each branch
// returns by itself; a type that fits none, or that its branch does not accept for this PTZ
// generation, reaches the parameter error at the end.
extern "C" int wrapper_ptz_control(void *context, const char *json)
{
    if (!context)
        return -4;
    auto *c = static_cast<wrapper_device_context *>(context);
    const char *name = c->connection.name.c_str();
    Json::Value v;
    if (!parse_object(json, v)) {
        print_message("[%s] call <ptz_control start> error:yd_parse_json_error\n", name);
        return -3;
    }
    int ptzVersion;
    {
        // device_info is read under its lock, and the one byte is copied out so that the lock is
        // free again before the slow SDK calls.
        std::lock_guard<std::mutex> g(c->connection.info_lock);
        ptzVersion = c->connection.device_info[452];
    }
    const bool newPtz = ptzVersion != 0;
    const std::string type = text(v, "ptz type");
    qDebug() << "ptz_control" << "version:" << ptzVersion << json;
    const uint64_t handle = c->connection.handle;
    auto paramError = [&] {
        print_message("[%s] call <ptz_control start> error:yd_parse_ptz_param_error\n", name);
        return -12;
    };
    // All four numbers are checked whatever the type, so a wrong "index" also refuses a "normal"
    // command that does not use it.
    uint32_t channel = 0, speed = 0, time = 0, index = 0;
    if (!read_u32(v, "channel", channel) || !read_u32(v, "speed", speed) || !read_u32(v, "time", time) ||
        !read_u32(v, "index", index))
        return paramError(); // a value of the wrong type is not converted
    // read_u32 accepts the full unsigned range, so 2147483648 arrives here and counts as negative,
    // just as -1 does.
    const bool negative = int32_t(channel) < 0;
    ptz_record rec{};
    rec.w[0] = channel;

    if (type == "normal") {
        const std::string op = text(v, "operation");
        const int code = ptz_normal_code(op, newPtz);
        if (negative || code < 0 || !handle)
            return paramError();
        rec.w[1] = uint32_t(ptz_action_value(op, text(v, "flag"), newPtz));
        rec.w[2] = speed;
        const int r = YdNetPTZControl(handle, code, &rec);
        print_message("[%s] call <ptz_control start normal> result:%s\n", name, r ? "success" : "fail");
        return sdk_result(r);
    }
    if (type == "preset" && !newPtz) {
        const std::string op = text(v, "operation");
        const int code = op == "set" ? 91 : op == "clear" ? 92 : op == "call" ? 93 : -1;
        if (negative || code < 0 || !handle)
            return paramError();
        // Presets count from 0 in the JSON and from 1 in the command: index 0 is sent as 1.
        rec.w[1] = uint32_t(int32_t(index) + 1);
        rec.w[2] = time;
        qDebug() << "ptz_control preset" << "time:" << time << "preset:" << int32_t(index) + 1;
        const int r = YdNetPTZControl(handle, code, &rec);
        print_message("[%s] call <ptz_control start preset> result:%s\n", name, r ? "success" : "fail");
        return sdk_result(r);
    }
    if (type == "cruise" && !newPtz) {
        if (negative || !handle)
            return paramError();
        // The default is the reverse of the "normal" type: only "stop" stops, and a missing flag
        // starts the cruise.
        rec.w[1] = text(v, "flag") == "stop" ? 1 : 0;
        rec.w[2] = 1;
        rec.w[3] = time;
        rec.w[4] = speed;
        qDebug() << "ptz_control cruise" << "time:" << time;
        const int r = YdNetPTZControl(handle, 51, &rec);
        print_message("[%s] call <ptz_control start cruise> result:%s\n", name, r ? "success" : "fail");
        return sdk_result(r);
    }
    // Works in two steps on both PTZ generations: unless the flag is "stop", the tour with its
    // presets is sent first, and then the command that runs or stops it. If the device does not
    // take the tour, the function returns without the second step.
    if (type == "ptzcruise") {
        const std::string flag = text(v, "flag");
        const uint32_t stop = flag == "stop" ? 1 : 0;
        if (negative || !handle)
            return paramError();
        uint32_t count = 0;
        if (!read_u32(v, "PpCount", count))
            return paramError();
        if (stop == 0) {
            // Layout: channel in bytes 0 to 3, the number 1 in bytes 4 to 7, then single bytes for
            // count, time and the fixed 50, and the presets from byte 12. The limit of 32 presets
            // fills the buffer exactly: the last one goes into byte 12 + 31 = 43.
            unsigned char tour[44] = {0};
            std::memcpy(tour, &channel, 4);
            const uint32_t one = 1;
            std::memcpy(tour + 4, &one, 4);
            tour[8] = uint8_t(count);
            tour[9] = uint8_t(time);
            tour[10] = 50;
            const Json::Value &presets = v["Ppsarray"];
            if (presets.isArray())
                for (Json::ArrayIndex i = 0; i < presets.size() && i < 32; ++i)
                    tour[12 + i] = uint8_t(ydjson::int_or<uint64_t>(presets[i], 0u));
            qDebug() << "ptz_control ptzcruise" << "time:" << time << "count:" << count;
            const int r = YdNetPTZControl(handle, 53, tour);
            if (r != 1)
                return r == 2 ? -18 : -1;
        }
        ptz_record second{};
        second.w[0] = channel;
        int code;
        // "start" runs the tour with code 54. Other flags use code 51, as the "cruise" type does:
        // "stop" sends 1 in the second word, and any other text sends 0 after the tour was stored.
        if (flag == "start") {
            code = 54;
            second.w[1] = 1;
        } else {
            code = 51;
            second.w[1] = stop;
            second.w[2] = 1;
        }
        const int r = YdNetPTZControl(handle, code, &second);
        print_message("[%s] call <ptz_control start cruise> result:%s\n", name, r ? "success" : "fail");
        return sdk_result(r);
    }
    return paramError();
}

// The JSON is checked before the login, so a bad request on a device that is not logged in gives
// -3 and not -13.
extern "C" int wrapper_capture_from_device(void *context, const char *json)
{
    if (!context)
        return -4;
    auto *c = static_cast<wrapper_device_context *>(context);
    Json::Value v;
    if (!parse_object(json, v)) {
        print_message("[%s] call <capture_from_device> error:yd_parse_json_error\n", c->connection.name.c_str());
        return -3;
    }
    // The channel is a record field of 32 bits read as signed by the device:
    // anything outside 0..2^31-1 is refused rather than wrapped.
    int32_t channel = 0;
    if (ydjson::get_int(v, "channel", channel, -3, "capture request", 0, INT32_MAX)) {
        print_message("[%s] call <capture_from_device> error:yd_parse_json_error\n", c->connection.name.c_str());
        return -3;
    }
    const std::string picture = text(v, "picture name");
    if (!c->connection.handle) {
        print_message("[%s ch:%d] call <capture_from_device> error:yd_need_login_first\n", c->connection.name.c_str(),
                      int(channel));
        return -13;
    }
    YdNetCaptureRecord rec;
    std::memset(&rec, 0, sizeof rec);
    rec.channel = uint32_t(channel);
    // At most 259 bytes are copied, so a name of 300 bytes is cut. strncpy adds no terminator to a
    // cut name; the end of the text then rests on the zeros written by the memset above.
    std::strncpy(rec.pictureName, picture.c_str(), 259);
    rec.eight = 8;
    // The result is only tested for zero, so unlike PTZ control a lack of rights has no code of
    // its own here.
    return YdNetCapture(c->connection.handle, &rec) ? 0 : -1;
}
