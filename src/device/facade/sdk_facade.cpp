#include "sdk_facade.h"

#include "dh_api.h"
#include "hik_api.h"
#include "onvif_api.h"

#include <atomic>

// Dispatch only: no state but the context observer, no lock, the caller's thread. Each operation
// compares the mapped login type with the families it serves and returns the
// value its table gives for an unsupported type otherwise.

namespace {
bool maker(int loginType)
{
    return map_login_type(loginType) == family_maker;
}

bool onvif(int loginType)
{
    return map_login_type(loginType) == family_onvif;
}

bool dahua(int loginType)
{
    return map_login_type(loginType) == family_dahua;
}

bool hik(int loginType)
{
    return map_login_type(loginType) == family_hik;
}
std::atomic<void (*)(void *)> g_contextCreated{nullptr};

void *created(void *context)
{
    if (auto *observer = g_contextCreated.load(); observer && context)
        observer(context);
    return context;
}
} // namespace

extern "C" {

void sdk_set_context_created_observer(void (*observer)(void *context))
{
    g_contextCreated.store(observer);
}

int map_login_type(int loginType)
{
    return (loginType == 6 || loginType == 7) ? 0 : loginType;
}

int sdk_init(int loginType, const char *json)
{
    return maker(loginType) ? wrapper_init(json) : -1;
}

void *sdk_create_device_context(int loginType)
{
    if (hik(loginType))
        return created(hik_api_create_device_context());
    if (dahua(loginType))
        return created(dh_api_create_device_context());
    if (onvif(loginType))
        return created(onvif_api_create_device_context());
    return maker(loginType) ? created(wrapper_create_device_context()) : nullptr;
}

int sdk_destroy_device_context(int loginType, void *context)
{
    if (hik(loginType))
        return hik_api_destroy_device_context(context);
    if (dahua(loginType))
        return dh_api_destroy_device_context(context);
    if (onvif(loginType))
        return onvif_api_destroy_device_context(context);
    return maker(loginType) ? wrapper_destroy_device_context(context) : -1;
}

int sdk_start_connection(int loginType, void *context, const char *json, sdk_status_callback status,
                         sdk_message_callback message, sdk_alarm_callback alarm, void *user)
{
    if (!maker(loginType) && !onvif(loginType) && !dahua(loginType) && !hik(loginType))
        return -1;
    connection_request request{};
    request.context = context;
    request.json = json;
    request.status = status;
    request.message = message;
    request.alarm = alarm;
    request.user = user;
    if (hik(loginType))
        return hik_api_start_connection(&request);
    if (dahua(loginType))
        return dh_api_start_connection(&request);
    return onvif(loginType) ? onvif_api_start_connection(&request) : wrapper_start_connection(&request);
}

int sdk_stop_connection(int loginType, void *context)
{
    if (hik(loginType))
        return hik_api_stop_connection(context);
    if (dahua(loginType))
        return dh_api_stop_connection(context);
    if (onvif(loginType))
        return onvif_api_stop_connection(context);
    return maker(loginType) ? wrapper_stop_connection(context) : -1;
}

int sdk_reset_connection(int loginType, void *context, uint64_t a, uint64_t b)
{
    return maker(loginType) ? wrapper_reset_connection(context, a, b) : -1;
}

int sdk_get_device_info(int loginType, void *context, char *buffer, int size)
{
    if (hik(loginType))
        return hik_api_get_device_info(context, buffer, size);
    if (dahua(loginType))
        return dh_api_get_device_info(context, buffer, size);
    if (onvif(loginType))
        return onvif_api_get_device_info(context, buffer, size);
    return maker(loginType) ? wrapper_get_device_info(context, buffer, size) : -1;
}

int sdk_get_device_type(int loginType, void *context)
{
    if (hik(loginType))
        return hik_api_get_device_type(context);
    if (dahua(loginType))
        return dh_api_get_device_type(context);
    if (onvif(loginType))
        return onvif_api_get_device_type(context);
    return maker(loginType) ? wrapper_get_device_type(context) : -1;
}

int sdk_get_channel_count(int loginType, void *context)
{
    if (hik(loginType))
        return hik_api_get_channel_count(context);
    if (dahua(loginType))
        return dh_api_get_channel_count(context);
    if (onvif(loginType))
        return onvif_api_get_channel_count(context);
    return maker(loginType) ? wrapper_get_channel_count(context) : -1;
}

int sdk_get_analog_channel_count(int loginType, void *context)
{
    if (hik(loginType))
        return hik_api_get_analog_channel_count(context);
    const int family = map_login_type(loginType);
    if (family == family_maker)
        return wrapper_get_analog_channel_count(context);
    if (family == family_dahua || family == family_onvif)
        return 0;
    return -1;
}

int sdk_query_abilities(int loginType, void *context, char *buffer, unsigned size)
{
    return onvif(loginType) ? onvif_api_query_abilities(context, buffer, size) : -1; // the ONVIF adapter only
}

int sdk_query_param(int loginType, void *context, const char *request, char *buffer, int size)
{
    if (onvif(loginType))
        return onvif_api_query_param(context, request, buffer, size);
    return maker(loginType) ? wrapper_query_param(context, request, buffer, size) : -1;
}

int sdk_query_vendor_param(int loginType, void *context, const void *request, char *buffer, int size)
{
    if (hik(loginType))
        return hik_api_query_vendor_param(context, static_cast<const char *>(request), buffer, size);
    // Not served by the maker's SDK; for ONVIF the same as a parameter query.
    return onvif(loginType) ? onvif_api_query_param(context, static_cast<const char *>(request), buffer, size) : -1;
}

int sdk_set_param(int loginType, void *context, const char *request, const char *data)
{
    if (onvif(loginType))
        return onvif_api_set_param(context, request);
    return maker(loginType) ? wrapper_set_param(context, request, data) : -1;
}

int sdk_set_vendor_param(int loginType, void *context, const char *request, void *result)
{
    if (hik(loginType))
        return hik_api_set_vendor_param(context, request, result);
    // Not served by the maker's SDK; for ONVIF the same as a parameter set.
    return onvif(loginType) ? onvif_api_set_param(context, request) : -1;
}

int sdk_query_temporary_param(int loginType, void *context, const temporary_param_request *request)
{
    return maker(loginType) ? wrapper_query_temporary_param(context, request) : -1;
}

int sdk_send_simple_cmd(int loginType, void *context, const simple_cmd_record *record)
{
    if (hik(loginType))
        return hik_api_send_simple_cmd(context, record);
    return maker(loginType) ? wrapper_send_simple_cmd(context, record) : -1;
}

uint32_t sdk_start_async_query_param(int loginType, void *context, const async_param_record *record)
{
    return maker(loginType) ? wrapper_start_async_query_param(context, record) : 0;
}

uint32_t sdk_start_async_set_param(int loginType, void *context, const async_param_record *record)
{
    return maker(loginType) ? wrapper_start_async_set_param(context, record) : 0;
}

int sdk_stop_async_param(int loginType, void *context, uint32_t request)
{
    return maker(loginType) ? wrapper_stop_async_param(context, request) : -1;
}

int sdk_start_remote_test(int loginType, void *context, int kind, const char *json, sdk_remote_test_callback callback, void *user)
{
    return maker(loginType) ? wrapper_start_remote_test(context, kind, json, callback, user) : -1;
}

int sdk_ptz_control(int loginType, void *context, const char *json)
{
    if (hik(loginType))
        return hik_api_ptz_control(context, json);
    if (dahua(loginType))
        return dh_api_ptz_control(context, json);
    if (onvif(loginType))
        return onvif_api_ptz_control(context, json);
    return maker(loginType) ? wrapper_ptz_control(context, json) : -1;
}

int sdk_capture_from_device(int loginType, void *context, const char *json)
{
    if (onvif(loginType))
        return onvif_api_capture_from_device(context, json);
    return maker(loginType) ? wrapper_capture_from_device(context, json) : -1;
}

void *sdk_start_preview(int loginType, const preview_request *request)
{
    if (hik(loginType))
        return hik_api_start_preview(request);
    if (dahua(loginType))
        return dh_api_start_preview(request);
    if (onvif(loginType))
        return onvif_api_start_preview(request);
    return maker(loginType) ? wrapper_start_preview(request) : nullptr;
}

int sdk_stop_preview(int loginType, void *instance)
{
    if (hik(loginType))
        return hik_api_stop_device_session(instance);
    if (dahua(loginType))
        return dh_api_stop_preview(instance);
    if (onvif(loginType))
        return onvif_api_stop_preview(instance);
    return maker(loginType) ? wrapper_stop_instance(instance) : -1;
}

int sdk_stop_playback(int loginType, void *instance)
{
    if (hik(loginType))
        return hik_api_stop_session(instance);
    if (dahua(loginType))
        return dh_api_stop_playback(instance);
    if (onvif(loginType))
        return onvif_api_stop_playback(instance);
    return maker(loginType) ? wrapper_stop_playback(instance) : -1;
}

int sdk_is_sync_member(int loginType, void *instance)
{
    return maker(loginType) ? wrapper_is_sync_member(instance) : 0;
}

void *sdk_search_record_by_day(int loginType, void *context, const char *json, sdk_search_callback callback, void *user)
{
    if (hik(loginType))
        return hik_api_search_record_by_day(context, json, callback, user);
    if (dahua(loginType))
        return dh_api_search_record_by_day(context, json, callback, user);
    if (onvif(loginType))
        return onvif_api_search_record_by_day(context, json, callback, user);
    return maker(loginType) ? wrapper_search_record_by_day(context, json, callback, user) : nullptr;
}

void *sdk_search_record_by_month(int loginType, void *context, const char *json, sdk_search_callback callback, void *user)
{
    if (hik(loginType))
        return hik_api_search_record_by_month(context, json, callback, user);
    if (dahua(loginType))
        return dh_api_search_record_by_month(context, json, callback, user);
    return maker(loginType) ? wrapper_search_record_by_month(context, json, callback, user) : nullptr;
}

int sdk_stop_record_search(int loginType, void *instance)
{
    if (hik(loginType))
        return hik_api_stop_record_search(instance);
    if (dahua(loginType))
        return dh_api_stop_record_search(instance);
    if (onvif(loginType))
        return onvif_api_stop_record_search(instance);
    return maker(loginType) ? wrapper_stop_instance(instance) : -1;
}

void *sdk_start_upgrade(int loginType, void *context, const char *json, sdk_upgrade_status_callback callback, void *user)
{
    return maker(loginType) ? wrapper_start_upgrade(context, json, callback, user) : nullptr;
}

int sdk_stop_download(int loginType, void *instance)
{
    if (hik(loginType))
        return hik_api_stop_device_session(instance);
    if (dahua(loginType))
        return dh_api_stop_download(instance);
    if (onvif(loginType))
        return onvif_api_stop_download(instance);
    return maker(loginType) ? wrapper_stop_instance(instance) : -1;
}

int sdk_send_instance_message(int loginType, void *instance, const void *data, unsigned length)
{
    return maker(loginType) ? wrapper_send_instance_message(instance, data, length) : -1;
}

int sdk_stop_instance(int loginType, void *instance)
{
    return maker(loginType) ? wrapper_stop_instance(instance) : -1;
}

int sdk_release_standalone_instance(int loginType, void *instance)
{
    return maker(loginType) ? sdk_stop_standalone_instance(instance) : -1;
}

int sdk_switch_stream(int loginType, void *instance, const char *json)
{
    if (hik(loginType))
        return hik_api_switch_stream(instance, json);
    if (dahua(loginType))
        return dh_api_switch_stream(instance, json);
    if (onvif(loginType))
        return onvif_api_switch_stream(instance, json);
    return maker(loginType) ? wrapper_switch_stream(instance, json) : -1;
}

int sdk_play_seek(int loginType, void *instance, const char *json)
{
    if (hik(loginType))
        return hik_api_play_seek(instance, json);
    if (dahua(loginType))
        return dh_api_play_seek(instance, json);
    // An ONVIF playback seeks by replaying again from the asked time.
    if (onvif(loginType))
        return onvif_api_play_seek(instance, json);
    return maker(loginType) ? wrapper_play_seek(instance, json) : -1;
}

int sdk_play_control(int loginType, void *instance, const char *json)
{
    if (hik(loginType))
        return hik_api_play_control(instance, json);
    if (dahua(loginType))
        return dh_api_play_control(instance, json);
    // The ONVIF library has no pause or speed for a replay: not served.
    return maker(loginType) ? wrapper_play_control(instance, json) : -1;
}

int sdk_play_next_file(int loginType, void *instance)
{
    if (hik(loginType))
        return hik_api_play_next_file(instance) ? 1 : 0;
    if (dahua(loginType))
        return dh_api_play_next_file(instance) ? 1 : 0;
    return 0;
}

// ---- playback, download and file conversion ----------------------------------

void *sdk_start_remote_playback(int loginType, const remote_playback_request *request)
{
    if (hik(loginType))
        return hik_api_start_remote_playback(request);
    if (dahua(loginType))
        return dh_api_start_remote_playback(request);
    if (onvif(loginType))
        return onvif_api_start_remote_playback(request);
    return maker(loginType) ? wrapper_start_remote_playback(request) : nullptr;
}

void *sdk_start_sync_playback(int loginType, const sync_playback_request *request)
{
    return maker(loginType) ? wrapper_start_sync_playback(request) : nullptr;
}

void *sdk_start_local_playback(int loginType, const local_playback_request *request, int *error)
{
    if (hik(loginType))
        return hik_api_start_local_playback(request);
    if (dahua(loginType))
        return dh_api_start_local_playback(request, error);
    return maker(loginType) ? wrapper_start_local_playback(request, error) : nullptr;
}

void *sdk_download_record_file(int loginType, void *context, const char *json, sdk_status_callback status, void *user)
{
    if (hik(loginType))
        return hik_api_download_record_file(context, json, status, user);
    if (dahua(loginType))
        return dh_api_download_record_file(context, json, status, user);
    if (onvif(loginType))
        return onvif_api_download_record_file(context, json, status, user);
    return maker(loginType) ? wrapper_download_record_file(context, json, status, user) : nullptr;
}

void *sdk_download_record_by_time(int loginType, void *context, const char *json, sdk_status_callback status, void *user)
{
    if (hik(loginType))
        return hik_api_download_record_by_time(context, json, status, user);
    if (dahua(loginType))
        return dh_api_download_record_by_time(context, json, status, user);
    if (onvif(loginType))
        return onvif_api_download_record_by_time(context, json, status, user);
    return maker(loginType) ? wrapper_download_record_by_time(context, json, status, user) : nullptr;
}

void *sdk_convert_file(int loginType, const char *json, sdk_status_callback progress, void *user)
{
    return maker(loginType) ? wrapper_convert_file(json, progress, user) : nullptr;
}

// ---- talk, P2P tunnel, face sessions, LAN search and network edit ---------------

void *sdk_start_talk(int loginType, void *context, const char *json, sdk_status_callback callback, void *user)
{
    return maker(loginType) ? wrapper_start_talk(context, json, callback, user) : nullptr;
}

void *sdk_start_p2p_tunnel(int loginType, const char *json, sdk_status_callback callback, void *user)
{
    return maker(loginType) ? wrapper_start_p2p_tunnel(json, callback, user) : nullptr;
}

void *sdk_start_face_alarm_report(int loginType, const face_session_request *request)
{
    return maker(loginType) ? wrapper_start_face_alarm_report(request) : nullptr;
}

void *sdk_start_face_remote_param(int loginType, const face_session_request *request)
{
    return maker(loginType) ? wrapper_start_face_remote_param(request) : nullptr;
}

int sdk_start_lan_search(int loginType, const char *json, sdk_search_callback callback, void *user)
{
    if (hik(loginType))
        return hik_api_start_lan_search(json, callback, user);
    if (dahua(loginType))
        return dh_api_start_lan_search(json, callback, user);
    if (onvif(loginType))
        return onvif_api_start_lan_search(json, callback, user);
    return maker(loginType) ? wrapper_start_lan_search(json, callback, user) : -1;
}

int sdk_stop_lan_search(int loginType)
{
    if (hik(loginType))
        return hik_api_stop_lan_search();
    if (dahua(loginType))
        return dh_api_stop_lan_search();
    // The maker's search ends by itself.
    if (!onvif(loginType))
        return -1;
    onvif_api_stop_lan_search();
    return 0;
}

int sdk_set_device_network_info(int loginType, const char *json)
{
    return maker(loginType) ? wrapper_set_device_network_info(json) : -1;
}

int sdk_play_open_sound(int loginType, void *instance)
{
    if (hik(loginType))
        return hik_api_play_open_sound(instance);
    if (dahua(loginType))
        return dh_api_play_open_sound(instance);
    if (onvif(loginType))
        return onvif_api_play_open_sound(instance);
    return maker(loginType) ? wrapper_play_open_sound(instance) : -1;
}

int sdk_play_close_sound(int loginType, void *instance)
{
    if (hik(loginType))
        return hik_api_play_close_sound(instance);
    if (dahua(loginType))
        return dh_api_play_close_sound(instance);
    if (onvif(loginType))
        return onvif_api_play_close_sound(instance);
    return maker(loginType) ? wrapper_play_close_sound(instance) : -1;
}

int sdk_play_set_volume(int loginType, void *instance, unsigned volume)
{
    if (hik(loginType))
        return hik_api_play_set_volume(instance, volume);
    if (dahua(loginType))
        return dh_api_play_set_volume(instance, volume);
    if (onvif(loginType))
        return onvif_api_play_set_volume(instance, volume);
    return maker(loginType) ? wrapper_play_set_volume(instance, volume) : -1;
}

int sdk_play_get_volume(int loginType, void *instance)
{
    // The vendor players' volume is not read back.
    if (dahua(loginType))
        return -1;
    return maker(loginType) ? wrapper_play_get_volume(instance) : -1;
}

int sdk_play_capture_picture(int loginType, void *instance, const char *json)
{
    if (hik(loginType))
        return hik_api_play_capture_picture(instance, json);
    if (dahua(loginType))
        return dh_api_play_capture_picture(instance, json);
    if (onvif(loginType))
        return onvif_api_play_capture_picture(instance, json);
    return maker(loginType) ? wrapper_play_capture_picture(instance, json) : -1;
}

int sdk_play_start_local_record(int loginType, void *instance, const char *json)
{
    if (hik(loginType))
        return hik_api_play_start_local_record(instance, json);
    if (dahua(loginType))
        return dh_api_play_start_local_record(instance, json);
    if (onvif(loginType))
        return onvif_api_play_start_local_record(instance, json);
    return maker(loginType) ? wrapper_play_start_local_record(instance, json) : -1;
}

int sdk_play_stop_local_record(int loginType, void *instance, uint64_t *result)
{
    // The Dahua and Hikvision sessions do not fill the caller's file-result record.
    if (dahua(loginType))
        return dh_api_play_stop_local_record(instance);
    if (hik(loginType))
        return hik_api_play_stop_local_record(instance);
    if (onvif(loginType))
        return onvif_api_play_stop_local_record(instance, result);
    return maker(loginType) ? wrapper_play_stop_local_record(instance, result) : -1;
}

int sdk_play_switch_record_file(int loginType, void *instance, const char *json)
{
    return maker(loginType) ? wrapper_play_switch_record_file(instance, json) : -1;
}

int sdk_get_played_time_text(int loginType, void *instance, char *buffer, int size)
{
    if (hik(loginType))
        return hik_api_get_played_time_text(instance, buffer, size);
    if (dahua(loginType))
        return dh_api_get_played_time_text(instance, buffer, size);
    if (onvif(loginType))
        return onvif_api_get_played_time_text(instance, buffer, size);
    return maker(loginType) ? wrapper_get_played_time_text(instance, buffer, size) : -1;
}

uint64_t sdk_get_played_time(int loginType, void *instance)
{
    if (dahua(loginType))
        return dh_api_get_played_time(instance);
    return maker(loginType) ? wrapper_get_played_time(instance) : 0;
}

int sdk_play_set_view_area(int loginType, void *instance, float left, float top, float rightCut, float bottomCut)
{
    if (onvif(loginType))
        return onvif_api_play_set_view_area(instance, left, top, rightCut, bottomCut);
    return maker(loginType) ? wrapper_play_set_view_area(instance, left, top, rightCut, bottomCut) : -1;
}

int sdk_play_set_render_proportion(int loginType, void *instance, const char *json)
{
    return maker(loginType) ? wrapper_play_set_render_proportion(instance, json) : -1;
}

int sdk_play_set_fisheye_mode(int loginType, void *instance, unsigned mode)
{
    return maker(loginType) ? wrapper_play_set_fisheye_mode(instance, mode) : -1;
}

int sdk_play_fisheye_mouse(int loginType, void *instance, const char *json)
{
    return maker(loginType) ? wrapper_play_fisheye_mouse(instance, json) : -1;
}

int sdk_play_fisheye_ptz(int loginType, void *instance, const char *json)
{
    return maker(loginType) ? wrapper_play_fisheye_ptz(instance, json) : -1;
}

int sdk_play_set_color(int loginType, void *instance, const float *rgb3, int lineWidth)
{
    if (onvif(loginType))
        return onvif_api_play_set_color(instance, rgb3, lineWidth);
    return maker(loginType) ? wrapper_play_set_color(instance, rgb3, lineWidth) : -1;
}

int sdk_play_draw_line(int loginType, void *instance, const float *line4, int lineWidth)
{
    return maker(loginType) ? wrapper_play_draw_line(instance, line4, lineWidth) : -1;
}

int sdk_play_draw_rect(int loginType, void *instance, const float *rect4, int lineWidth)
{
    if (onvif(loginType))
        return onvif_api_play_draw_rect(instance, rect4, lineWidth);
    return maker(loginType) ? wrapper_play_draw_rect(instance, rect4, lineWidth) : -1;
}

int sdk_play_draw_solid_rect(int loginType, void *instance, const float *rect4, float alpha)
{
    return maker(loginType) ? wrapper_play_draw_solid_rect(instance, rect4, alpha) : -1;
}

int sdk_play_draw_hollow_circle(int loginType, void *instance, const float *circle3, int lineWidth)
{
    return maker(loginType) ? wrapper_play_draw_hollow_circle(instance, circle3, lineWidth) : -1;
}

int sdk_play_draw_text(int loginType, void *instance, const char *text, const float *position2)
{
    return maker(loginType) ? wrapper_play_draw_text(instance, text, position2) : -1;
}

int sdk_play_upload_picture(int loginType, void *instance, const uint8_t *data, unsigned length)
{
    return maker(loginType) ? wrapper_play_upload_picture(instance, data, length) : 0;
}

int sdk_play_draw_picture(int loginType, void *instance, int pictureId, const float *rect4, float alpha)
{
    return maker(loginType) ? wrapper_play_draw_picture(instance, pictureId, rect4, alpha) : -1;
}

int sdk_play_delete_picture(int loginType, void *instance, int pictureId)
{
    return maker(loginType) ? wrapper_play_delete_picture(instance, pictureId) : -1;
}

int sdk_play_register_draw_callback(int loginType, void *instance, sdk_draw_callback callback, void *user)
{
    return maker(loginType) ? wrapper_play_register_draw_callback(instance, callback, user) : -1;
}

int sdk_play_lost(int loginType, void *instance)
{
    return maker(loginType) ? wrapper_play_lost(instance) : -1;
}

int sdk_play_reset(int loginType, void *instance)
{
    return maker(loginType) ? wrapper_play_reset(instance) : -1;
}

int sdk_play_clear_flag(int loginType)
{
    return maker(loginType) ? wrapper_play_clear_flag() : -1;
}

} // extern "C"
