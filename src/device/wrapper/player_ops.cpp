// Operations on the player of a session (sound, snapshots, local recording,
// time, view, fisheye, overlays) and the time range of a record file.

#include "player_ops.h"
#include "wrapper_context.h"

#include "date_text.h"
#include "ydplay.h"
#include "fisheye.h"

#include <cstring>
#include <ctime>
#include <map>
#include "ydjson.h"

namespace ydw {

int render_proportion_code(const std::string &text)
{
    if (text == "picture proportion") return 1;
    if (text == "4:3 proportion") return 2;
    if (text == "16:9 proportion") return 3;
    return 0;
}

int fisheye_mouse_code(const std::string &text)
{
    static const std::map<std::string, int> codes = {{"mouse move", 0}, {"mouse wheel", 1}, {"mouse lbutton down", 2},
                                                     {"mouse lbutton up", 3}, {"mouse lbutton dbclick", 4},
                                                     {"mouse rbutton dbclick", 5}};
    auto it = codes.find(text);
    return it == codes.end() ? -1 : it->second;
}

int fisheye_direction_code(const std::string &text)
{
    static const std::map<std::string, int> codes = {{"left", 0}, {"right", 1}, {"up", 2}, {"down", 3},
                                                     {"up left", 4}, {"up right", 5}, {"down left", 6},
                                                     {"down right", 7}, {"zoom in", 8}, {"zoom out", 9},
                                                     {"auto scan", 10}};
    auto it = codes.find(text);
    return it == codes.end() ? -1 : it->second;
}

// The player's times are the frames' times: the device's clock.
std::string played_time_text(uint64_t microseconds)
{
    return deviceClockText(microseconds);
}

int file_open_result_code(int openResult)
{
    switch (openResult) {
    case -6: return -16;
    case -5: return -15;
    case -4: return -10;
    case -3: return -9;
    case -2: return -8;
    default: return -2;
    }
}

} // namespace ydw

using namespace ydw;

namespace {

YdPlayPort port_of(void *instance)
{
    return static_cast<base_instance *>(instance)->player_port;
}

std::string text_of(const Json::Value &v, const char *key)
{
    return ydjson::string_or(v[key]);
}

// A path goes on to the player as C text: one holding a NUL would be cut
// there, and the player would write another (shorter) file than was asked
// for, over whatever has that name. Such a path is refused instead.
bool whole_as_c_text(const std::string &path)
{
    return path.find('\0') == std::string::npos;
}

// The checks every JSON-driven player operation makes, in the order that
// decides its result: no instance -5, bad JSON -3, no player -1; 0 when the
// operation may go on with `v`.
int player_request(void *i, const char *json, Json::Value &v)
{
    if (!i)
        return -5;
    if (!parse_object(json, v))
        return -3;
    return port_of(i) ? 0 : -1;
}

// The draw and colour calls forward to the instance's player when it has one;
// an instance without a player accepts them and does nothing.
template <typename Fn, typename... Args>
int forward_to_player(void *i, Fn fn, Args... args)
{
    if (!i)
        return -5;
    if (port_of(i))
        fn(port_of(i), args...);
    return 0;
}

} // namespace

extern "C" {

int wrapper_play_open_sound(void *i)
{
    if (!i)
        return -5;
    return port_of(i) && YdPlayOpenSound(port_of(i), 0, 0, 0) == 0 ? 0 : -1;
}

int wrapper_play_close_sound(void *i)
{
    if (!i)
        return -5;
    return port_of(i) && YdPlayCloseSound(port_of(i), 0, 0, 0) == 0 ? 0 : -1;
}

int wrapper_play_set_volume(void *i, unsigned volume)
{
    if (!i)
        return -5;
    return port_of(i) && YdPlaySetPlayVolume_s(port_of(i), volume) == 0 ? 0 : -1;
}

int wrapper_play_get_volume(void *i)
{
    if (!i)
        return -5;
    return port_of(i) ? YdPlayGetPlayVolume_s(port_of(i)) : -1;
}

int wrapper_play_capture_picture(void *i, const char *json)
{
    Json::Value v;
    if (const int refused = player_request(i, json, v))
        return refused;
    const std::string picture = text_of(v, "picture name");
    if (!whole_as_c_text(picture))
        return -1;
    return YdPlayCapturePicture(port_of(i), picture.c_str()) == 0 ? 0 : -1;
}

int wrapper_play_start_local_record(void *i, const char *json)
{
    Json::Value v;
    if (const int refused = player_request(i, json, v))
        return refused;
    const std::string file = text_of(v, "file name");
    const std::string picture = text_of(v, "picture name");
    const std::string password = text_of(v, "password");
    if (!whole_as_c_text(file) || !whole_as_c_text(picture))
        return -1;
    YdPlayLocalRecordInfo info;
    std::memset(&info, 0, sizeof info);
    info.file_name = file.c_str();
    info.picture_name = picture.c_str();
    info.max_file_size = ydjson::int_or<int>(ydjson::at(v, "max single file size"), 0);
    info.password = password.empty() ? nullptr : password.c_str();
    return YdPlayStartlocalrecordFileEx(port_of(i), &info) == 0 ? 0 : -1;
}

int wrapper_play_stop_local_record(void *i, uint64_t *result)
{
    if (!i)
        return -5;
    if (!port_of(i))
        return -1;
    uint64_t local[2] = {0, 0};
    uint64_t *out = result ? result : local;
    return YdPlayStoplocalrecord(port_of(i), &out[0], &out[1]) == 0 ? 0 : -1;
}

int wrapper_play_switch_record_file(void *i, const char *json)
{
    Json::Value v;
    if (const int refused = player_request(i, json, v))
        return refused;
    const std::string file = text_of(v, "file name");
    const std::string password = text_of(v, "password");
    YdPlaySwitchRecordInfo info;
    std::memset(&info, 0, sizeof info);
    info.file_name = file.c_str();
    info.password = password.empty() ? nullptr : password.c_str();
    return YdPlaySwitchRecordFileV1(port_of(i), &info) == 0 ? 0 : -1;
}

int wrapper_get_played_time_text(void *i, char *buffer, int size)
{
    if (!i)
        return -5;
    if (!port_of(i))
        return -1;
    const uint64_t t = YdPlayGetCurPlayedTime(port_of(i));
    if (t == 0 || !buffer || size <= 0)
        return -1;
    std::memset(buffer, 0, size_t(size));
    std::snprintf(buffer, size_t(size), "%s", played_time_text(t).c_str());
    return 0;
}

uint64_t wrapper_get_played_time(void *i)
{
    if (!i || !port_of(i))
        return 0;
    const uint64_t t = YdPlayGetCurPlayedTime(port_of(i));
    return t ? (t + 500) / 1000 : 0;
}

int wrapper_play_set_view_area(void *i, float left, float top, float rightCut, float bottomCut)
{
    if (!i)
        return -5;
    if (!port_of(i))
        return 0;
    int w = 0, h = 0;
    YdPlayGetPlayPicSize(port_of(i), &w, &h);
    if (w && h)
        YdPlayAdjustViewArea(port_of(i), int(float(w) * left), int((1.0f - rightCut) * float(w)), int(float(h) * top),
                             int((1.0f - bottomCut) * float(h)));
    return 0;
}

int wrapper_play_set_render_proportion(void *i, const char *json)
{
    Json::Value v;
    if (const int refused = player_request(i, json, v))
        return refused;
    YdPlayRenderActualProportion(port_of(i), render_proportion_code(text_of(v, "proportion")));
    return 0;
}

// The pages choose a display combination (0-12 ceiling, 13-24 desktop,
// 25-32 wall, 33-40 tilt mount; 41 none); our player's dewarping draws one
// of its five views. Each combination gets the view closest to it: the
// plain circle, a panorama (360 for ceiling and desktop mounts and the
// cylinder, 180 for the others), one virtual view (VR) or several.
int fisheye_view_of_combination(unsigned combination)
{
    enum : int { Circle = FISHEYE_MODE_ORIGINAL, P360 = FISHEYE_MODE_PANORAMA_360,
                 P180 = FISHEYE_MODE_PANORAMA_180, One = FISHEYE_MODE_PTZ, Many = FISHEYE_MODE_QUAD_PTZ };
    static const int views[41] = {
        // ceiling: circle, VR, cylinder, 360, 180, 2 views, 4 views, 360 + 1/3/6/8 views, 3, 8 views
        Circle, One, P360, P360, P180, Many, Many, P360, P360, P360, P360, Many, Many,
        // desktop: circle, VR, cylinder, 360, 180, 4 views, 360 + 1/3/6/8 views, 3, 8 views
        Circle, One, P360, P360, P180, Many, P360, P360, P360, P360, Many, Many,
        // wall: circle, VR, panorama, 4 views, 180 + 3/8 views, 3, 8 views
        Circle, One, P180, Many, P180, P180, Many, Many,
        // tilt: as the wall
        Circle, One, P180, Many, P180, P180, Many, Many};
    if (combination == unsigned(FISHEYE_MODE_OFF))
        return FISHEYE_MODE_OFF;
    return combination < 41 ? views[combination] : -1;
}

int wrapper_play_set_fisheye_mode(void *i, unsigned mode)
{
    if (!i)
        return -5;
    if (!port_of(i))
        return -1;
    const int view = fisheye_view_of_combination(mode);
    if (view < 0)
        return -1;
    // The player's answer is the caller's: a refused mode stays refused.
    return YdPlayFishSetMode(port_of(i), unsigned(view));
}

int wrapper_play_fisheye_mouse(void *i, const char *json)
{
    if (!i)
        return -5;
    Json::Value v;
    if (!parse_object(json, v))
        return -3;
    const int action = fisheye_mouse_code(text_of(v, "mouse flag"));
    if (action < 0)
        return -3;
    if (!port_of(i))
        return -1;
    YdPlayFishControlInfo info;
    std::memset(&info, 0, sizeof info);
    info.mouse_control = 1;
    info.action = action;
    info.x_or_speed = v["mouse x"].isNumeric() ? v["mouse x"].asFloat() : 0.0f;
    info.y_or_zoom = v["mouse y"].isNumeric() ? v["mouse y"].asFloat() : 0.0f;
    info.mouse_delta = v["mouse delta"].isNumeric() ? v["mouse delta"].asFloat() : 0.0f;
    YdPlayFishControl(port_of(i), &info);
    return 0;
}

int wrapper_play_fisheye_ptz(void *i, const char *json)
{
    if (!i)
        return -5;
    Json::Value v;
    if (!parse_object(json, v))
        return -3;
    const std::string op = text_of(v, "operation");
    const int direction = fisheye_direction_code(op);
    if (direction < 0)
        return -3;
    if (!port_of(i))
        return -1;
    YdPlayFishControlInfo info;
    std::memset(&info, 0, sizeof info);
    info.mouse_control = 0;
    info.action = direction;
    info.x_or_speed = float(ydjson::int_or<int>(ydjson::at(v, "speed"), 0)) / 10.0f;
    info.y_or_zoom = op == "zoom out" ? -1.0f : op == "zoom in" ? 1.0f : 0.0f;
    info.start = text_of(v, "flag") == "start" ? 1 : 0;
    YdPlayFishControl(port_of(i), &info);
    return 0;
}

int wrapper_play_set_color(void *i, const float *rgb3, int lineWidth)
{
    return forward_to_player(i, YdPlaySetColor, rgb3, lineWidth);
}

int wrapper_play_draw_line(void *i, const float *line4, int lineWidth)
{
    return forward_to_player(i, YdPlayDrawLine, line4, lineWidth);
}

int wrapper_play_draw_rect(void *i, const float *rect4, int lineWidth)
{
    return forward_to_player(i, YdPlayDrawRect, rect4, lineWidth);
}

int wrapper_play_draw_solid_rect(void *i, const float *rect4, float alpha)
{
    return forward_to_player(i, YdPlayDrawSolidRect, rect4, alpha);
}

int wrapper_play_draw_hollow_circle(void *i, const float *circle3, int lineWidth)
{
    return forward_to_player(i, YdPlayDrawHollowCircle, circle3, lineWidth);
}

int wrapper_play_draw_text(void *i, const char *text, const float *position2)
{
    return forward_to_player(i, YdPlayDrawText, text, position2);
}

int wrapper_play_draw_picture(void *i, int pictureId, const float *rect4, float alpha)
{
    return forward_to_player(i, YdPlayDrawPicture, pictureId, rect4, alpha);
}

int wrapper_play_upload_picture(void *i, const uint8_t *data, unsigned length)
{
    if (!i || !port_of(i))
        return 0;
    const int id = YdPlayUploadPictureFromMemory(port_of(i), data, length, 0);
    return id > 0 ? id : 0;
}

int wrapper_play_delete_picture(void *i, int pictureId)
{
    return forward_to_player(i, YdPlayDeletePicture, pictureId, 0);
}

int wrapper_play_register_draw_callback(void *i, sdk_draw_callback callback, void *user)
{
    return forward_to_player(i, YdPlayRegisterSdkwrapperDrawCallback, reinterpret_cast<YdPlayDrawCallback>(callback), user);
}

int wrapper_play_lost(void *i)
{
    if (!i)
        return -5;
    if (!port_of(i))
        return -1;
    char buf[256] = {0};
    YdPlayLostPlay(port_of(i), buf);
    return 0;
}

int wrapper_play_reset(void *i)
{
    if (!i)
        return -5;
    if (!port_of(i))
        return -1;
    char buf[256] = {0};
    YdPlayResetPlay(port_of(i), buf);
    return 0;
}

int wrapper_play_clear_flag(void)
{
    YdPlayClearFlag(1);
    return 0;
}

int wrapper_get_file_time_range(const file_time_range_request *request)
{
    if (!request || !request->json)
        return -1;
    Json::Value v;
    if (!parse_object(request->json, v))
        return -1;
    std::string path = text_of(v, "filename");
    if (path.empty())
        path = text_of(v, "file_name");
    if (path.empty())
        path = text_of(v, "file name");
    const std::string password = text_of(v, "password");
    YdPlayFileEntry entry;
    std::memset(&entry, 0, sizeof entry);
    // Paths and passwords longer than their fields are refused, not cut.
    if (path.size() >= sizeof entry.path || password.size() >= sizeof entry.password)
        return -1;
    const YdPlayPort player = YdPlayCreatePlayInstance(YDPLAY_KIND_FILE);
    if (!player)
        return -1;
    std::memcpy(entry.path, path.data(), path.size());
    std::memcpy(entry.password, password.data(), password.size());
    entry.comv_index = ydjson::int_or<int>(ydjson::at(v, "comv_index"), 0);
    YdPlayFileList list;
    std::memset(&list, 0, sizeof list);
    list.entries = &entry;
    list.count = 1;
    int result;
    const int opened = YdPlayNewOpenPlayFileListExV1(player, &list);
    if (opened == 0) {
        uint64_t begin = 0, end = 0;
        YdPlayGetPlayFileTimeRange(player, &begin, &end);
        YdPlayClosePlayFile(player);
        Json::Value out(Json::objectValue);
        out["begin time"] = played_time_text(begin);
        out["end time"] = played_time_text(end);
        out["begin time millisecond"] = Json::UInt64((begin + 500) / 1000);
        out["end time millisecond"] = Json::UInt64((end + 500) / 1000);
        const std::string text = write_styled(out);
        if (!text.empty() && request->buffer && request->size > 0 && text.size() < size_t(request->size)) {
            std::memcpy(request->buffer, text.c_str(), text.size() + 1);
            result = 0;
        } else {
            result = -6;
        }
    } else {
        result = file_open_result_code(opened);
    }
    YdPlayDestroyPlayInstance(player);
    return result;
}

} // extern "C"
