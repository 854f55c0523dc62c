// Playback of local record files: one file, or a list the player treats as
// one recording. No device and no network stream: the player reads, decodes
// and draws the files itself.

#include "playback.h"
#include "session_helpers.h"

#include <cstring>
#include <memory>
#include <new>
#include "ydjson.h"

namespace ydw {

const char *local_player_text(int code)
{
    switch (code) {
    case 1: return "net file not enough";
    case 11: return "file play end";
    case 21: return "create decoder failed";
    case 31: return "file create failed";
    case 32: return "file write failed";
    case 34: return "fisheye frame";
    case 35: return "normal frame";
    case 36: return "decode failed";
    case 37: return "check crc failed";
    case 38: return "need password";
    case 39: return "network frame arrieved";
    case 40: return "render picture";
    default: return "unknown error";
    }
}

namespace {

struct open_failure {
    int player_result;
    int start_result;
    const char *line;
};
const open_failure kOpenFailures[] = {
    {-2, -8, "[:] call <local_playback start> error:yd_file_not_found\n"},
    {-3, -9, "[:] call <local_playback start> error:yd_file_access_error\n"},
    {-4, -10, "[:] call <local_playback start> error:yd_need_input_password\n"},
    {-5, -15, "[:] call <local_playback start> error:yd_hk_mp4_file\n"},
    {-6, -16, "[:] call <local_playback start> error:yd_unknown_mp4_file\n"},
    {-7, -21, "[:] call <local_playback start> error:yd_not_passwordorcrc_error\n"},
};

void copy_cut(char *out, size_t room, const std::string &text)
{
    const size_t n = std::min(text.size(), room - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

int parse_failure()
{
    print_message("[:] call <local_playback start> error:yd_parse_json_error\n");
    return -3;
}

} // namespace

local_playback::local_playback() : base_instance(nullptr, "local_playback") {}

local_playback::~local_playback()
{
    if (running || player)
        stop();
}

void local_playback::send_status(const char *text)
{
    forward_status(*this, status_cb, user, text);
}

void local_playback::on_player_message(int code, void *self, int64_t, int64_t)
{
    static_cast<local_playback *>(self)->send_status(local_player_text(code));
}

void local_playback::on_player_text(const char *text, void *self)
{
    if (text)
        static_cast<local_playback *>(self)->send_status(text);
}

int local_playback::start(const local_playback_request &r)
{
    stop();
    Json::Value v;
    if (!parse_object(r.json, v))
        return parse_failure();
    const Json::Value &chv = v["channel"], &hw = v["disable hardware decode"], &sp = v["sync play"],
                      &stv = v["strategy"], &fn = v["file name"], &pw = v["password"], &ci = v["comv_index"],
                      &fl = v["file list"];
    if (!json_optional_is(chv, &Json::Value::isUInt) || !json_optional_is(hw, &Json::Value::isBool) ||
        !json_optional_is(sp, &Json::Value::isBool) || !json_optional_is(stv, &Json::Value::isUInt) ||
        !json_optional_is(fn, &Json::Value::isString) || !json_optional_is(pw, &Json::Value::isString) ||
        !json_optional_is(ci, &Json::Value::isInt) || !json_optional_is(fl, &Json::Value::isArray))
        return parse_failure();
    const std::string fileName = ydjson::string_or(fn);
    if (fileName.empty() && fl.isArray())
        for (const Json::Value &e : fl)
            if (!e.isObject() || !json_optional_is(e["path"], &Json::Value::isString) ||
                !json_optional_is(e["comv_index"], &Json::Value::isInt) ||
                !json_optional_is(e["begin time"], &Json::Value::isUInt64) ||
                !json_optional_is(e["end time"], &Json::Value::isUInt64))
                return parse_failure();
    const uint32_t channel = chv.isNull() ? 0 : ydjson::int_or<unsigned>(chv, 0u);
    disable_hardware_decode = hw.isBool() && ydjson::flag_or(hw);
    sync_member = sp.isBool() && ydjson::flag_or(sp);
    strategy = stv.isNull() ? 0 : ydjson::int_or<unsigned>(stv, 0u);

    player = YdPlayCreatePlayInstance(YDPLAY_KIND_FILE);
    if (!player) {
        print_message("[:] call <local_playback start> result:fail\n");
        return -1;
    }
    player_port = player;
    status_cb = r.status;
    user = r.user;
    set_player_window(player, r.window, disable_hardware_decode, nullptr, channel);
    // The caller draws its selections into each picture of the files too.
    if (r.draw)
        YdPlayRegisterSdkwrapperDrawCallback(player, reinterpret_cast<YdPlayDrawCallback>(r.draw), r.user);

    const std::string password = ydjson::string_or(pw);
    std::unique_ptr<YdPlayFileEntry[]> entries;
    int count = 0;
    if (!fileName.empty()) {
        count = 1;
        entries.reset(new (std::nothrow) YdPlayFileEntry[1]);
        if (entries) {
            std::memset(entries.get(), 0, sizeof(YdPlayFileEntry));
            copy_cut(entries[0].path, sizeof entries[0].path, fileName);
            copy_cut(entries[0].password, sizeof entries[0].password, password);
            entries[0].comv_index = ci.isNull() ? 0 : ydjson::int_or<int>(ci, 0);
        }
    } else {
        count = fl.isArray() ? int(fl.size()) : 0;
        if (count == 0) {
            print_message("[:] call <local_playback start> result:\"file list\" is empty\n");
            return -1;
        }
        entries.reset(new (std::nothrow) YdPlayFileEntry[size_t(count)]);
        if (entries) {
            std::memset(entries.get(), 0, sizeof(YdPlayFileEntry) * size_t(count));
            for (int i = 0; i < count; ++i) {
                const Json::Value &e = fl[Json::ArrayIndex(i)];
                copy_cut(entries[i].path, sizeof entries[i].path, ydjson::string_or(ydjson::at(e, "path")));
                copy_cut(entries[i].password, sizeof entries[i].password, password);
                entries[i].comv_index = e["comv_index"].isNull() ? 0 : ydjson::int_or<int>(ydjson::at(e, "comv_index"), 0);
                entries[i].begin_time = e["begin time"].isNull() ? 0 : ydjson::int_or<uint64_t>(ydjson::at(e, "begin time"), 0u);
                entries[i].end_time = e["end time"].isNull() ? 0 : ydjson::int_or<uint64_t>(ydjson::at(e, "end time"), 0u);
            }
        }
    }
    if (!entries) {
        print_message("[:] call <local_playback start> result:new failed\n");
        return -1;
    }
    YdPlayFileList list;
    std::memset(&list, 0, sizeof list);
    list.entries = entries.get();
    list.count = count;
    const int opened = YdPlayNewOpenPlayFileListExV1(player, &list);
    entries.reset();
    if (opened != 0) {
        for (const auto &f : kOpenFailures)
            if (f.player_result == opened) {
                print_message("%s", f.line);
                return f.start_result;
            }
        print_message("[:] call <local_playback start> error:yd_unknown_error\n");
        return -2;
    }
    if (r.zoom)
        zoom_cb = r.zoom;
    attach_player_callbacks(player, this, r, &local_playback::on_player_message, &local_playback::on_player_text,
                            &forward_zoom<local_playback>);
    // Running goes up before the player starts, so that its first messages
    // (the first picture) reach the caller.
    running = 1;
    if (!sync_member)
        YdPlayStartPlay(player);
    print_message("[:] call <local_playback start> result:success\n");
    return 0;
}

void local_playback::release_player()
{
    if (!player)
        return;
    YdPlayStopPlay(player);
    YdPlayDestroyPlayInstance(player);
    player = 0;
    player_port = 0;
}

int local_playback::stop()
{
    if (!running && !player)
        return 0;
    mark_stopped(*this);
    release_player();
    {
        std::lock_guard<std::recursive_mutex> g(lock);
        status_cb = nullptr;
        zoom_cb = nullptr;
        user = nullptr;
    }
    sync_member = false;
    print_message("[:] call <local_playback stop> result:success\n");
    return 0;
}

int local_playback::seek(const char *text)
{
    if (!player)
        return -1;
    if (!text)
        return -1;
    const int64_t us = local_seek_microseconds(text);
    if (us < 0)
        return -1;
    return YdPlaySetCurPlayedTimeEX(player, uint64_t(us)) == 0 ? 0 : -1;
}

int local_playback::play_control(const char *json)
{
    if (!player)
        return -1;
    int code = 0;
    if (const int bad = read_play_code(json, false, code))
        return bad;
    YdPlaySetPlayModeEx(player, code, strategy);
    return 0;
}

int local_playback::seek_key_frame(int64_t file, int64_t key, int64_t reserved)
{
    if (!player)
        return -1;
    return YdPlaySeekByKeyFrameIndex(player, file, key, reserved) == 0 ? 0 : -1;
}

} // namespace ydw

extern "C" void *wrapper_start_local_playback(const local_playback_request *request, int *error)
{
    int result = -1;
    ydw::local_playback *p = nullptr;
    if (request) {
        p = new ydw::local_playback();
        result = p->start(*request);
        if (result != 0) {
            delete p;
            p = nullptr;
        }
    }
    if (error)
        *error = result;
    return p;
}
