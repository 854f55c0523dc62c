// Dahua live preview and PTZ: the network SDK plays a channel straight into
// the cell's window; PTZ commands go through the device's login.

#include "dh_device.h"

#include <cstring>
#include <limits>

namespace ydh {

namespace {

constexpr int kMainStream = 2;
constexpr int kSubStream = 3;

// The SDK's real-play type of a "stream type"; -1 for one it cannot play.
int stream_kind(const std::string &type, bool atStart)
{
    if (type == "main stream")
        return kMainStream;
    if (type == "sub stream")
        return kSubStream;
    if (type == "mobile stream")
        return -1;
    return atStart ? kMainStream : 0;
}

class dh_preview : public dh_base_instance {
public:
    explicit dh_preview(dh_device *d) : dh_base_instance(d), login(d->login_handle) {}
    ~dh_preview() override
    {
        if (live >= 0)
            dhnet_stop_real_play(live);
    }

    int start(const char *json, void *win)
    {
        Json::Value v;
        if (!parse_object(json, v))
            return -3;
        const int kind = stream_kind(as_text(v["stream type"]), true);
        if (kind < 0)
            return -1;
        channel = as_int(v["channel"]);
        window = win;
        stream = kind;
        live = dhnet_real_play(device->login_handle, channel, window, stream);
        if (live == 0)
            return -1;
        started = true;
        return 0;
    }

    int stop() override
    {
        if (live < 0)
            return -1;
        return dhnet_stop_real_play(live) ? 0 : -1;
    }

    int switch_stream(const char *json) override
    {
        if (live < 0)
            return -1;
        Json::Value v;
        if (!parse_object(json, v))
            return -3;
        const int kind = stream_kind(as_text(v["stream type"]), false);
        if (kind < 0)
            return -1;
        if (kind == stream)
            return 0;
        stream = kind;
        stop();
        live = dhnet_real_play(device->login_handle, channel, window, stream);
        return live != 0 ? 0 : -1;
    }

    int capture_picture(const char *json) override
    {
        if (live < 0)
            return -1;
        Json::Value v;
        if (!parse_object(json, v))
            return -3;
        const std::string name = as_text(v["picture name"]);
        return dhnet_capture(live, name.c_str(), picture_format(name)) ? 0 : -1;
    }

    int start_local_record(const char *json) override
    {
        if (recording)
            stop_local_record();
        if (live == -1)
            return -1;
        Json::Value v;
        if (!parse_object(json, v))
            return -3;
        record_file = as_text(v["file name"]);
        recording = true;
        return dhnet_save_start(live, record_file.c_str()) ? 0 : -1;
    }

    int stop_local_record() override
    {
        if (live == -1 || !recording)
            return -1;
        recording = false;
        return dhnet_save_stop(live) ? 0 : -1;
    }

    int open_sound() override
    {
        return switch_sound(started && live >= 0, sound, true, [&] { return dhnet_sound_on(live); });
    }

    // The SDK's sound-off names no stream: it ends whichever sound is open.
    int close_sound() override
    {
        return switch_sound(started && live >= 0, sound, false, [] { return dhnet_sound_off(); });
    }

private:
    int64_t login;
    int64_t live = -1;
    std::string record_file;
    bool recording = false;
    bool sound = false;
    int channel = 0;
    void *window = nullptr;
    int stream = kMainStream;
};

int normal_command(const std::string &op)
{
    static const struct {
        const char *op;
        int command;
    } table[] = {{"up", 0},          {"down", 1},         {"left", 2},        {"right", 3},
                 {"zoom in", 4},     {"zoom out", 5},     {"focus far", 6},   {"focus near", 7},
                 {"iris open", 8},   {"iris close", 9},   {"auto scan", 13},  {"up left", 0x20},
                 {"up right", 0x21}, {"down left", 0x22}, {"down right", 0x23}};
    for (const auto &row : table)
        if (op == row.op)
            return row.command;
    return -1;
}

int preset_command(const std::string &op)
{
    if (op == "call")
        return 10;
    if (op == "set")
        return 11;
    if (op == "clear")
        return 12;
    return -1;
}

} // namespace

int dh_device::ptz_control(const char *json)
{
    Json::Value v;
    if (!parse_object(json, v))
        return -3;
    const Json::Value &ch = v["channel"];
    const int channel = ch.isNumeric() ? int(int64_t(ch.asDouble())) : 0;
    const int64_t handle = login_handle;
    if (channel < 0 || handle == 0)
        return -1;
    const std::string op = as_text(v["operation"]);
    const std::string type = as_text(v["ptz type"]);
    bool ok = false;
    if (type == "normal") {
        const int command = normal_command(op);
        if (command < 0)
            return -1;
        const int stop = as_text(v["flag"]) == "stop" ? 1 : 0;
        ok = dhnet_ptz(handle, channel, command, 0, 0, 0, stop);
    } else if (type == "preset") {
        // "index" is the panel's row, from 0; the device numbers its presets
        // from 1 (as the other backends are told, and as its own page shows).
        const int row = as_int(v["index"]);
        if (row < 0 || row == std::numeric_limits<int>::max())
            return -1;
        ok = dhnet_ptz(handle, channel, preset_command(op), 0, row + 1, 0, 0);
    } else {
        return -1;
    }
    return ok ? 0 : -1;
}

} // namespace ydh

using namespace ydh;

extern "C" {

void *dh_api_start_preview(const preview_request *request)
{
    if (!request || !request->context)
        return nullptr;
    auto *d = static_cast<dh_device *>(request->context);
    auto *p = new dh_preview(d);
    if (p->start(request->json, request->window) != 0) {
        delete p;
        return nullptr;
    }
    d->register_session(p);
    return p;
}

int dh_api_ptz_control(void *context, const char *json)
{
    return context ? static_cast<dh_device *>(context)->ptz_control(json) : -4;
}

} // extern "C"
