#pragma once
// Front functions of the Hikvision adapter: the facade hands every call for
// login type 1 to one of these. They check the handles and call the device
// and session objects of hik_device.h.

#include "playback_api.h"
#include "wrapper_api.h"

extern "C" {

// ---- device context and connection --------------------------------------------
void *hik_api_create_device_context(void);
int hik_api_destroy_device_context(void *context);
int hik_api_start_connection(const connection_request *request);
int hik_api_stop_connection(void *context);
int hik_api_get_device_info(void *context, char *buffer, int size);
int hik_api_get_device_type(void *context);
int hik_api_get_channel_count(void *context);
int hik_api_get_analog_channel_count(void *context);
int hik_api_send_simple_cmd(void *context, const simple_cmd_record *record);

// ---- live preview, PTZ and preset parameters -------------------------------------
void *hik_api_start_preview(const preview_request *request);
int hik_api_ptz_control(void *context, const char *json);
int hik_api_query_vendor_param(void *context, const char *request, char *buffer, int size);
int hik_api_set_vendor_param(void *context, const char *request, void *preset);

// ---- playback, record search and download ------------------------------------------
void *hik_api_start_remote_playback(const remote_playback_request *request);
void *hik_api_start_local_playback(const local_playback_request *request);
// Length of a Hikvision record file as {"begin time millisecond": 0,
// "end time millisecond": whole seconds}: 0, -1 unreadable, -6 no room.
int hik_api_get_file_info(const char *path, char *buffer, int size);
void *hik_api_search_record_by_day(void *context, const char *json, sdk_search_callback callback, void *user);
void *hik_api_search_record_by_month(void *context, const char *json, sdk_search_callback callback, void *user);
int hik_api_stop_record_search(void *instance);
void *hik_api_download_record_file(void *context, const char *json, sdk_status_callback status, void *user);
void *hik_api_download_record_by_time(void *context, const char *json, sdk_status_callback status, void *user);

// ---- session stop and the operations of a session ---------------------------------
// Preview, remote playback and download: through their device; local playback
// stands alone.
int hik_api_stop_session(void *instance);
// Preview and download stops go through the session's device; a session without
// one (a local playback) is refused with -5 and keeps running.
int hik_api_stop_device_session(void *instance);
int hik_api_switch_stream(void *instance, const char *json);
int hik_api_play_seek(void *instance, const char *json);
int hik_api_play_control(void *instance, const char *json);
int hik_api_play_open_sound(void *instance);
int hik_api_play_close_sound(void *instance);
int hik_api_play_set_volume(void *instance, unsigned volume);
int hik_api_play_capture_picture(void *instance, const char *json);
int hik_api_play_start_local_record(void *instance, const char *json);
int hik_api_play_stop_local_record(void *instance);
int hik_api_get_played_time_text(void *instance, char *buffer, int size);
// The device object's request for the next file of a local file list.
int hik_api_play_next_file(void *instance);

// ---- LAN search ----------------------------------------------------------------------
int hik_api_start_lan_search(const char *json, sdk_search_callback callback, void *user);
int hik_api_stop_lan_search(void);

} // extern "C"
