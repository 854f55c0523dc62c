#include "localsession.h"

#include "devevents.h"
#include "dh_api.h"
#include "hik_api.h"
#include "player_ops.h"
#include "yddevregistry_p.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <vector>

namespace {

// The maker's player plays every local file, ONVIF devices' recordings too.
constexpr int kOnvifLoginType = 3;
int playerLoginType(int loginType)
{
    return loginType == kOnvifLoginType ? 0 : loginType;
}

// Under the device lock: the entry whose value is `handle`.
std::map<ydSessionContext *, void *>::iterator findLocal(void *handle)
{
    auto &s = yddev::registries().localSessions;
    return std::find_if(s.begin(), s.end(), [handle](const auto &e) { return e.second == handle && e.first; });
}

// Under the device lock: whether a synchronous group holds `handle`.
bool localGroupHolds(void *handle)
{
    for (const auto &e : yddev::registries().localSessions)
        if (e.first && e.first->members.contains(handle))
            return true;
    return false;
}

} // namespace

namespace {

void *registerLocal(ydSessionContext *ctx, void *handle)
{
    if (!handle) {
        delete ctx;
        return nullptr;
    }
    auto &r = yddev::registries();
    std::lock_guard<std::mutex> g(r.deviceLock);
    r.localSessions[ctx] = handle;
    return handle;
}

} // namespace

void *local_session_open_playback(int loginType, int kind, const ydLocalPlaybackParam &param, int *error)
{
    if (error)
        *error = -1;
    auto *ctx = new ydSessionContext(param.receiver, param.user, nullptr, kind, nullptr);
    local_playback_request request{};
    request.json = param.json.constData();
    request.window = param.window;
    request.status = param.status ? param.status : &local_session_status_callback;
    request.user = ctx;
    request.draw = param.draw;
    int started = -1;
    void *handle = sdk_start_local_playback(playerLoginType(loginType), &request, &started);
    if (error)
        *error = started;
    return registerLocal(ctx, handle);
}

void *local_session_open_sync_playback(const QList<void *> &handles, int kind, QObject *receiver, void *user)
{
    std::vector<void *> members(handles.begin(), handles.end());
    auto *ctx = new ydSessionContext(receiver, user, nullptr, kind, nullptr);
    sync_playback_request request{};
    request.members = members.data();
    request.count = int32_t(members.size());
    request.status = &local_session_status_callback;
    request.user = ctx;
    void *group = sdk_start_sync_playback(0, &request);
    if (group)
        ctx->members = handles;
    return registerLocal(ctx, group);
}

void local_session_register(void *handle)
{
    if (!handle)
        return;
    auto &r = yddev::registries();
    std::lock_guard<std::mutex> g(r.deviceLock);
    r.localSessions[new ydSessionContext()] = handle;
}

int local_session_close(int loginType, void *handle)
{
    const int type = playerLoginType(loginType);
    // A "sync play" playback is only detached by its stop: a group that
    // holds it ends and frees it with itself, and one that no group took
    // (the player refused the group) is ours to free.
    bool oursAfterStop = false;
    if (handle && sdk_is_sync_member(type, handle)) {
        std::lock_guard<std::mutex> g(yddev::registries().deviceLock);
        oursAfterStop = !localGroupHolds(handle);
    }
    sdk_stop_playback(type, handle);
    if (oursAfterStop)
        sdk_release_standalone_instance(type, handle);
    ydSessionContext *ctx = nullptr;
    {
        auto &r = yddev::registries();
        std::lock_guard<std::mutex> g(r.deviceLock);
        auto it = handle ? findLocal(handle) : r.localSessions.end();
        if (it != r.localSessions.end()) {
            ctx = it->first;
            r.localSessions.erase(it);
        }
    }
    delete ctx;
    return -1;
}

bool local_session_exists(void *handle)
{
    if (handle) {
        auto &r = yddev::registries();
        std::lock_guard<std::mutex> g(r.deviceLock);
        if (findLocal(handle) != r.localSessions.end())
            return true;
    }
    qDebug() << "local ssid not exist:" << handle;
    return false;
}

void local_session_status_callback(const char *text, void *context)
{
    auto *ctx = static_cast<ydSessionContext *>(context);
    if (!ctx)
        return;
    auto &r = yddev::registries();
    std::lock_guard<std::mutex> g(r.deviceLock);
    if (r.localSessions.count(ctx))
        post_dev_data_event(ctx->kind, text, ctx->receiver, ctx->user);
}

int local_session_draw_rect(int loginType, void *handle, const ydDrawColor &colour, const float *rect4, int width)
{
    const int type = playerLoginType(loginType);
    sdk_play_set_color(type, handle, colour.rgb, width);
    return sdk_play_draw_rect(type, handle, rect4, width);
}

int local_session_get_played_time(int loginType, void *handle, char *buffer, int size)
{
    return local_session_exists(handle) ? sdk_get_played_time_text(loginType, handle, buffer, size) : -1;
}

int local_session_capture(int loginType, void *handle, const char *json)
{
    return local_session_exists(handle) ? sdk_play_capture_picture(playerLoginType(loginType), handle, json) : -1;
}

int local_session_reset_play(int loginType, void *handle)
{
    return local_session_exists(handle) ? sdk_play_reset(loginType, handle) : -1;
}

int local_session_adjust_view_area(int loginType, void *handle, const float *area4)
{
    if (!area4 || !local_session_exists(handle))
        return -1;
    return sdk_play_set_view_area(playerLoginType(loginType), handle, area4[0], area4[1], area4[2], area4[3]);
}

int local_session_fish_set_mode(int loginType, void *handle, unsigned mode)
{
    return local_session_exists(handle) ? sdk_play_set_fisheye_mode(loginType, handle, mode) : -1;
}

int local_session_set_play_mode(int loginType, void *handle, const char *json)
{
    return local_session_exists(handle) ? sdk_play_control(playerLoginType(loginType), handle, json) : -1;
}

int local_session_enable_sound(int loginType, void *handle, int on)
{
    if (!local_session_exists(handle))
        return -1;
    const int type = playerLoginType(loginType);
    return on != 0 ? sdk_play_open_sound(type, handle) : sdk_play_close_sound(type, handle);
}

int local_session_set_volume(int loginType, void *handle, unsigned volume)
{
    return local_session_exists(handle) ? sdk_play_set_volume(playerLoginType(loginType), handle, volume) : -1;
}

int local_session_fish_control(int loginType, void *handle, const char *json)
{
    return local_session_exists(handle) ? sdk_play_fisheye_mouse(loginType, handle, json) : -1;
}

int local_session_start_record(int loginType, void *handle, const char *json)
{
    return local_session_exists(handle) ? sdk_play_start_local_record(playerLoginType(loginType), handle, json) : -1;
}

int local_session_stop_record(int loginType, void *handle)
{
    return local_session_exists(handle) ? sdk_play_stop_local_record(playerLoginType(loginType), handle, nullptr) : -1;
}

int local_session_set_proportion(int loginType, void *handle, const char *json)
{
    return local_session_exists(handle) ? sdk_play_set_render_proportion(loginType, handle, json) : 0;
}

int local_session_seek(int loginType, void *handle, const char *json)
{
    return local_session_exists(handle) ? sdk_play_seek(playerLoginType(loginType), handle, json) : -1;
}

int record_file_get_info(int loginType, const char *fileName, char *buffer, int size, const char *password)
{
    // Hikvision and Dahua files are measured by their adapters' players.
    if (map_login_type(loginType) == family_hik)
        return hik_api_get_file_info(fileName, buffer, size);
    if (map_login_type(loginType) == family_dahua)
        return dh_api_get_file_info(fileName, buffer, size);
    if (map_login_type(loginType) != family_maker && loginType != kOnvifLoginType)
        return -1;
    QJsonObject request;
    request.insert(QStringLiteral("filename"), QString::fromUtf8(fileName ? fileName : ""));
    request.insert(QStringLiteral("password"), QString::fromUtf8(password ? password : ""));
    const QByteArray json = QJsonDocument(request).toJson(QJsonDocument::Compact);
    file_time_range_request r{json.constData(), buffer, size};
    return wrapper_get_file_time_range(&r);
}

int yd_dev_sdk_init(const char *json)
{
    return sdk_init(0, json);
}

bool local_session_vendor_state(int loginType, void *handle)
{
    if (!local_session_exists(handle))
        return false;
    return sdk_play_next_file(loginType, handle) != 0;
}

bool local_session_with_user(void *context, void (*fn)(void *user, void *arg), void *arg)
{
    auto *ctx = static_cast<ydSessionContext *>(context);
    if (!ctx || !fn)
        return false;
    auto &r = yddev::registries();
    std::lock_guard<std::mutex> g(r.deviceLock);
    if (!r.localSessions.count(ctx))
        return false;
    fn(ctx->user, arg);
    return true;
}
