#pragma once
// Front functions of the ONVIF adapter: the facade hands every call for
// login type 3 to one of these. They reach the ONVIF library only through its
// exported functions.

#include "playback_api.h"
#include "wrapper_api.h"

extern "C" {

// ---- device context and connection --------------------------------------------
void *onvif_api_create_device_context(void);
int onvif_api_destroy_device_context(void *context);
int onvif_api_start_connection(const connection_request *request);
int onvif_api_stop_connection(void *context);
// Waits until the library connections that logouts handed over have ended.
void onvif_api_settle_stops(void);
// The same, for at most `milliseconds`: 1 when every one has ended, else 0
// (a stop cuts the camera's answer of the moment short, but may still wait on
// what only the library's socket time-outs end, such as a connection being
// opened to a camera that does not answer).
int onvif_api_settle_stops_for(int milliseconds);
// What the program's exit waits for the stops (a few seconds); 1 when they
// have ended and the library may be released, else 0: the stops left then
// keep the library's state to themselves (each session holds its io thread
// and listener, which the last to end frees), and end with the process.
int onvif_api_settle_stops_at_exit(void);
// Releases the library once, if the adapter started it (its first login or
// search does; the program's start does not load it): the stops still out
// are settled first, and when they do not end the library is kept and ends
// with the process. 1 when released now, else 0. Later calls do nothing;
// the process's exit makes the same call, registered as the library starts.
int onvif_api_release_library(void);
int onvif_api_get_device_info(void *context, char *buffer, int size);
int onvif_api_get_device_type(void *context);
int onvif_api_get_channel_count(void *context);
int onvif_api_query_abilities(void *context, char *buffer, unsigned size);

// ---- live preview and the player operations on it -------------------------------
void *onvif_api_start_preview(const preview_request *request);
int onvif_api_stop_preview(void *instance);
int onvif_api_switch_stream(void *instance, const char *json);
int onvif_api_play_open_sound(void *instance);
int onvif_api_play_close_sound(void *instance);
int onvif_api_play_set_volume(void *instance, unsigned volume);
int onvif_api_play_capture_picture(void *instance, const char *json);
int onvif_api_play_start_local_record(void *instance, const char *json);
int onvif_api_play_stop_local_record(void *instance, uint64_t *result);
int onvif_api_get_played_time_text(void *instance, char *buffer, int size);
int onvif_api_play_set_view_area(void *instance, float left, float top, float rightCut, float bottomCut);
int onvif_api_play_set_color(void *instance, const float *rgb3, int lineWidth);
int onvif_api_play_draw_rect(void *instance, const float *rect4, int lineWidth);

// ---- recordings: record search, remote playback, download ----------------------
void *onvif_api_search_record_by_day(void *context, const char *json, sdk_search_callback callback, void *user);
int onvif_api_stop_record_search(void *instance);
void *onvif_api_start_remote_playback(const remote_playback_request *request);
int onvif_api_stop_playback(void *instance);
int onvif_api_play_seek(void *instance, const char *json);
void *onvif_api_download_record_file(void *context, const char *json, sdk_status_callback status, void *user);
void *onvif_api_download_record_by_time(void *context, const char *json, sdk_status_callback status, void *user);
int onvif_api_stop_download(void *instance);

// ---- PTZ, snapshot by the device, LAN search -------------------------------------
int onvif_api_ptz_control(void *context, const char *json);
int onvif_api_capture_from_device(void *context, const char *json);
int onvif_api_start_lan_search(const char *json, sdk_search_callback callback, void *user);
void onvif_api_stop_lan_search(void);

// ---- parameters ------------------------------------------------------------------
int onvif_api_query_param(void *context, const char *request, char *buffer, int size);
int onvif_api_set_param(void *context, const char *request);

} // extern "C"
