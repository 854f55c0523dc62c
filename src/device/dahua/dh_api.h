#pragma once
// Front functions of the Dahua adapter: the facade hands every call for
// login type 2 to one of these.

#include "playback_api.h"
#include "wrapper_api.h"

extern "C" {

void *dh_api_create_device_context(void);
int dh_api_destroy_device_context(void *context);
int dh_api_start_connection(const connection_request *request);
int dh_api_stop_connection(void *context);
int dh_api_get_device_info(void *context, char *buffer, int size);
int dh_api_get_device_type(void *context);
int dh_api_get_channel_count(void *context);

int dh_api_ptz_control(void *context, const char *json);
void *dh_api_start_preview(const preview_request *request);
int dh_api_stop_preview(void *instance);

void *dh_api_search_record_by_day(void *context, const char *json, sdk_search_callback callback, void *user);
void *dh_api_search_record_by_month(void *context, const char *json, sdk_search_callback callback, void *user);
int dh_api_stop_record_search(void *instance);
void *dh_api_start_remote_playback(const remote_playback_request *request);
void *dh_api_start_local_playback(const local_playback_request *request, int *error);
// Length of a Dahua record file as {"begin time millisecond": 0,
// "end time millisecond": whole seconds}: 0, -1 unreadable, -6 no room.
int dh_api_get_file_info(const char *path, char *buffer, int size);
int dh_api_stop_playback(void *instance);
void *dh_api_download_record_file(void *context, const char *json, sdk_status_callback status, void *user);
void *dh_api_download_record_by_time(void *context, const char *json, sdk_status_callback status, void *user);
int dh_api_stop_download(void *instance);

int dh_api_switch_stream(void *instance, const char *json);
int dh_api_play_seek(void *instance, const char *json);
int dh_api_play_control(void *instance, const char *json);
int dh_api_play_open_sound(void *instance);
int dh_api_play_close_sound(void *instance);
int dh_api_play_set_volume(void *instance, unsigned volume);
int dh_api_play_capture_picture(void *instance, const char *json);
int dh_api_play_start_local_record(void *instance, const char *json);
int dh_api_play_stop_local_record(void *instance);
int dh_api_get_played_time_text(void *instance, char *buffer, int size);
uint64_t dh_api_get_played_time(void *instance);
// The device object's next-file request of a local playback list.
bool dh_api_play_next_file(void *instance);

int dh_api_start_lan_search(const char *json, sdk_search_callback callback, void *user);
int dh_api_stop_lan_search(void);

} // extern "C"
