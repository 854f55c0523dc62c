// Live preview, PTZ and the PTZ preset parameters of Hikvision devices.

#include "hik_device.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace ydhik {

namespace {

struct ptz_row {
    const char *operation;
    uint32_t command;
};
constexpr ptz_row kPtzCommands[] = {
    {"zoom in", 11},   {"zoom out", 12},  {"focus near", 13}, {"focus far", 14},  {"iris open", 15},
    {"iris close", 16}, {"up", 21},        {"down", 22},       {"left", 23},       {"right", 24},
    {"up left", 25},   {"up right", 26},  {"down left", 27},  {"down right", 28}, {"auto scan", 29},
};

class hik_preview : public hik_base_instance {
public:
    hik_preview(hik_device *d, int32_t id) : hik_base_instance(d), user_id(id) {}
    ~hik_preview() override
    {
        if (handle >= 0) {
            NET_DVR_StopRealPlay(handle);
            owner->forget_preview(handle);
        }
    }

    int open(const Json::Value &v, void *window)
    {
        const std::string type = as_text(v["stream type"]);
        if (type == "mobile stream")
            return -1;
        uint32_t stream = stream_type_of(type); // "mobile stream" was refused above
        if (!NET_DVR_SetCapturePictureMode(1))
            return -1;
        const int channel = owner->sdk_channel(int(as_uint(v["channel"])));
        record.channel = channel;
        if (channel > 32) {
            if (as_int(v["play mode"]) == 4096)
                stream = owner->channel_has_substream(user_id, channel) ? 1 : 0;
            else if (stream == 1 && !owner->channel_has_substream(user_id, channel))
                return -1;
        }
        record.stream_type = stream;
        record.window = window;
        record.blocked = 1;
        if (window)
            record.display_buffers = 4;
        handle = NET_DVR_RealPlay_V40(user_id, &record, nullptr, nullptr);
        owner->note_preview(channel, handle);
        if (handle == -1) {
            started = false;
            return -1;
        }
        started = true;
        return 0;
    }

    int stop() override
    {
        // A recording still under way ends with the stream: its parts are
        // put together, so that nothing recorded is left behind in pieces.
        if (clip.recording())
            clip.stop(handle);
        close_stream();
        return 0;
    }

    // The recording and the sound belong to the SDK's stream, which a switch
    // replaces: both are carried over to the new one, so that the cell goes
    // on recording one clip and hearing the channel.
    int switch_stream(const char *json) override
    {
        Json::Value v;
        if (const int r = read_request(handle >= 0, json, v))
            return r;
        const uint32_t stream = stream_type_of(as_text(v["stream type"]));
        if (stream == record.stream_type)
            return 0;
        record.stream_type = stream;
        clip.leave(handle);
        const bool had_sound = sound;
        if (sound)
            NET_DVR_CloseSound();
        sound = false;
        close_stream();
        handle = NET_DVR_RealPlay_V40(user_id, &record, nullptr, nullptr);
        owner->note_preview(record.channel, handle);
        if (handle == -1) {
            debug_line("play err: " + std::to_string(NET_DVR_GetLastError()));
            return -1;
        }
        clip.resume(handle);
        if (had_sound)
            sound = NET_DVR_OpenSound(handle) != 0;
        return 0;
    }

    int capture_picture(const char *json) override
    {
        Json::Value v;
        if (const int r = read_request(handle >= 0, json, v))
            return r;
        return NET_DVR_CapturePicture(handle, as_text(v["picture name"]).c_str()) ? 0 : -1;
    }

    int start_local_record(const char *json) override
    {
        if (clip.recording())
            stop_local_record();
        Json::Value v;
        if (const int r = read_request(handle != -1, json, v))
            return r;
        return clip.start(handle, as_text(v["file name"])) ? 0 : -1;
    }

    int stop_local_record() override { return clip.stop(handle) ? 0 : -1; }

    int open_sound() override
    {
        if (!started || handle < 0)
            return -1;
        if (sound)
            return 0;
        if (!NET_DVR_OpenSound(handle))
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
        if (!NET_DVR_CloseSound())
            return -1;
        sound = false;
        return 0;
    }

private:
    void close_stream()
    {
        if (handle >= 0) {
            NET_DVR_StopRealPlay(handle);
            owner->forget_preview(handle);
            handle = -1;
        }
    }

    const int32_t user_id;
    int32_t handle = -1;
    saved_clip clip;
    bool sound = false;
    hik_preview_record record{};
};

} // namespace

void *hik_device::start_preview(const char *json, void *window)
{
    return start_opened<hik_preview>(json, window);
}

void hik_device::note_preview(int channel, int32_t handle)
{
    if (handle < 0)
        return;
    std::lock_guard<std::mutex> lock(preview_lock);
    channel_previews[channel].push_back(handle);
}

void hik_device::forget_preview(int32_t handle)
{
    std::lock_guard<std::mutex> lock(preview_lock);
    for (auto it = channel_previews.begin(); it != channel_previews.end();) {
        std::vector<int32_t> &handles = it->second;
        handles.erase(std::remove(handles.begin(), handles.end(), handle), handles.end());
        it = handles.empty() ? channel_previews.erase(it) : std::next(it);
    }
}

int32_t hik_device::preview_of(int channel)
{
    std::lock_guard<std::mutex> lock(preview_lock);
    const auto it = channel_previews.find(channel);
    return it == channel_previews.end() ? -1 : it->second.back();
}

int hik_device::ptz_control(const char *json)
{
    Json::Value v;
    if (!parse_json(json, v))
        return -3;
    if (int32_t(as_uint(v["channel"])) < 0)
        return -1;
    const int32_t handle = preview_of(sdk_channel(int(as_uint(v["channel"]))));
    if (handle < 0)
        return -1;
    const std::string operation = as_text(v["operation"]);
    const std::string type = as_text(v["ptz type"]);
    if (type == "normal") {
        const uint32_t stop = as_text(v["flag"]) == "stop" ? 1 : 0;
        const int speed = as_int(v["speed"]);
        for (const ptz_row &row : kPtzCommands) {
            if (operation != row.operation)
                continue;
            const int ok = speed >= 2 ? NET_DVR_PTZControlWithSpeed(handle, row.command, stop, uint32_t(speed))
                                      : NET_DVR_PTZControl(handle, row.command, stop);
            return ok ? 0 : -1;
        }
        return -1;
    }
    if (type == "preset") {
        const int n = as_int(v["index"]) + 1;
        if (operation == "call")
            return NET_DVR_PTZPreset(handle, 39, uint32_t(n)) ? 0 : -1;
        if (operation == "set" || operation == "clear") {
            const bool set = operation == "set";
            if (!NET_DVR_PTZPreset(handle, set ? 8 : 9, uint32_t(n)))
                return -1;
            NET_DVR_PTZCruise(handle, set ? 30 : 33, 1, uint8_t(n), uint16_t(n));
            return 0;
        }
        return -1;
    }
    if (type == "ptzcruise" || type == "cruise") {
        NET_DVR_PTZCruise(handle, as_text(v["flag"]) == "start" ? 37 : 38, 1, 0, 0);
        return -12;
    }
    return -12;
}

int hik_device::get_ptz_preset(const char *json, char *buffer, int size)
{
    Json::Value v;
    if (!parse_json(json, v))
        return -3;
    if (as_text(v["type"]) != "PTZPreset" || !buffer || size <= 0)
        return -1;
    uint32_t returned = 0;
    return NET_DVR_GetDVRConfig(user_id, HIK_GET_PRESETS, sdk_channel(as_int(v["channel"])), buffer, uint32_t(size),
                                &returned)
               ? 0
               : -1;
}

int hik_device::set_ptz_preset(const char *json, const void *preset)
{
    Json::Value v;
    if (!parse_json(json, v))
        return -3;
    if (as_text(v["type"]) != "PTZPreset" || !preset)
        return -1;
    uint8_t copy[kHikPresetRecordSize];
    std::memcpy(copy, preset, sizeof copy);
    return NET_DVR_SetDVRConfig(user_id, HIK_SET_PRESETS, sdk_channel(as_int(v["channel"])), copy, sizeof copy) ? 0
                                                                                                              : -1;
}

} // namespace ydhik

using namespace ydhik;

extern "C" {

void *hik_api_start_preview(const preview_request *request)
{
    if (!request || !request->context)
        return nullptr;
    return static_cast<hik_device *>(request->context)->start_preview(request->json, request->window);
}

int hik_api_ptz_control(void *context, const char *json)
{
    return context ? static_cast<hik_device *>(context)->ptz_control(json) : -4;
}

int hik_api_query_vendor_param(void *context, const char *request, char *buffer, int size)
{
    return context ? static_cast<hik_device *>(context)->get_ptz_preset(request, buffer, size) : -4;
}

int hik_api_set_vendor_param(void *context, const char *request, void *preset)
{
    return context ? static_cast<hik_device *>(context)->set_ptz_preset(request, preset) : -4;
}

} // extern "C"
