#pragma once
// The one flat road from the device object layer to the device SDKs: every
// operation takes the device's login type first and hands the call to the
// backend of its SDK family: the maker's SDK wrapper (0, 6, 7), the
// Hikvision adapter (1), the Dahua adapter (2) or the ONVIF adapter (3).

#include "face_session.h"
#include "http_client.h"
#include "playback_api.h"
#include "lan_search.h"
#include "p2p_tunnel.h"
#include "player_ops.h"
#include "ptz_capture.h"
#include "talk.h"
#include "upgrade.h"
#include "wrapper_api.h"

extern "C" {

// Login type to SDK family: 6 and 7 (OEM variants) are the maker's SDK (0).
int map_login_type(int loginType);

enum sdk_family { family_maker = 0, family_hik = 1, family_dahua = 2, family_onvif = 3 };

// ---- start-up and device context -------------------------------------------
int sdk_init(int loginType, const char *json);
void *sdk_create_device_context(int loginType);
int sdk_destroy_device_context(int loginType, void *context);
// Told of every context made, on the maker's thread, right after it is
// made: an address the allocator hands out again is a new device's.
void sdk_set_context_created_observer(void (*observer)(void *context));
int sdk_start_connection(int loginType, void *context, const char *json, sdk_status_callback status,
                         sdk_message_callback message, sdk_alarm_callback alarm, void *user);
int sdk_stop_connection(int loginType, void *context);
int sdk_reset_connection(int loginType, void *context, uint64_t a, uint64_t b);
int sdk_get_device_info(int loginType, void *context, char *buffer, int size);
int sdk_get_device_type(int loginType, void *context);
int sdk_get_channel_count(int loginType, void *context);
int sdk_get_analog_channel_count(int loginType, void *context);
int sdk_query_abilities(int loginType, void *context, char *buffer, unsigned size);

// ---- parameters ---------------------------------------------------------------
int sdk_query_param(int loginType, void *context, const char *request, char *buffer, int size);
int sdk_query_vendor_param(int loginType, void *context, const void *request, char *buffer, int size);
int sdk_set_param(int loginType, void *context, const char *request, const char *data);
int sdk_set_vendor_param(int loginType, void *context, const char *request, void *result);
int sdk_query_temporary_param(int loginType, void *context, const temporary_param_request *request);
int sdk_send_simple_cmd(int loginType, void *context, const simple_cmd_record *record);
uint32_t sdk_start_async_query_param(int loginType, void *context, const async_param_record *record);
uint32_t sdk_start_async_set_param(int loginType, void *context, const async_param_record *record);
int sdk_stop_async_param(int loginType, void *context, uint32_t request);
int sdk_ptz_control(int loginType, void *context, const char *json);
int sdk_capture_from_device(int loginType, void *context, const char *json);
int sdk_start_remote_test(int loginType, void *context, int kind, const char *json, sdk_remote_test_callback callback, void *user);

// ---- sessions -------------------------------------------------------------------
void *sdk_start_preview(int loginType, const preview_request *request);
int sdk_stop_preview(int loginType, void *instance);
int sdk_stop_playback(int loginType, void *instance);
// See wrapper_is_sync_member (only the maker's playbacks join groups).
int sdk_is_sync_member(int loginType, void *instance);
void *sdk_search_record_by_day(int loginType, void *context, const char *json, sdk_search_callback callback, void *user);
void *sdk_search_record_by_month(int loginType, void *context, const char *json, sdk_search_callback callback, void *user);
int sdk_stop_record_search(int loginType, void *instance);
int sdk_stop_download(int loginType, void *instance);
void *sdk_start_upgrade(int loginType, void *context, const char *json, sdk_upgrade_status_callback callback, void *user);
int sdk_send_instance_message(int loginType, void *instance, const void *data, unsigned length);
int sdk_stop_instance(int loginType, void *instance);
int sdk_release_standalone_instance(int loginType, void *instance);
int sdk_switch_stream(int loginType, void *instance, const char *json);
int sdk_play_seek(int loginType, void *instance, const char *json);
int sdk_play_control(int loginType, void *instance, const char *json);
// The next file of a Dahua or Hikvision local playback's list; 0 for other login types.
int sdk_play_next_file(int loginType, void *instance);
// Playback, download and file conversion.
void *sdk_start_remote_playback(int loginType, const remote_playback_request *request);
void *sdk_start_sync_playback(int loginType, const sync_playback_request *request);
void *sdk_start_local_playback(int loginType, const local_playback_request *request, int *error);
void *sdk_download_record_file(int loginType, void *context, const char *json, sdk_status_callback status, void *user);
void *sdk_download_record_by_time(int loginType, void *context, const char *json, sdk_status_callback status, void *user);
void *sdk_convert_file(int loginType, const char *json, sdk_status_callback progress, void *user);

// ---- talk, P2P tunnel, face sessions, LAN search and network edit ---------------
void *sdk_start_talk(int loginType, void *context, const char *json, sdk_status_callback callback, void *user);
void *sdk_start_p2p_tunnel(int loginType, const char *json, sdk_status_callback callback, void *user);
void *sdk_start_face_alarm_report(int loginType, const face_session_request *request);
void *sdk_start_face_remote_param(int loginType, const face_session_request *request);
int sdk_start_lan_search(int loginType, const char *json, sdk_search_callback callback, void *user);
int sdk_stop_lan_search(int loginType);
int sdk_set_device_network_info(int loginType, const char *json);


// ---- player operations on a session -------------------------------------------------
int sdk_play_open_sound(int loginType, void *instance);
int sdk_play_close_sound(int loginType, void *instance);
int sdk_play_set_volume(int loginType, void *instance, unsigned volume);
int sdk_play_get_volume(int loginType, void *instance);
int sdk_play_capture_picture(int loginType, void *instance, const char *json);
int sdk_play_start_local_record(int loginType, void *instance, const char *json);
int sdk_play_stop_local_record(int loginType, void *instance, uint64_t *result);
int sdk_play_switch_record_file(int loginType, void *instance, const char *json);
int sdk_get_played_time_text(int loginType, void *instance, char *buffer, int size);
uint64_t sdk_get_played_time(int loginType, void *instance);
int sdk_play_set_view_area(int loginType, void *instance, float left, float top, float rightCut, float bottomCut);
int sdk_play_set_render_proportion(int loginType, void *instance, const char *json);
int sdk_play_set_fisheye_mode(int loginType, void *instance, unsigned mode);
int sdk_play_fisheye_mouse(int loginType, void *instance, const char *json);
int sdk_play_fisheye_ptz(int loginType, void *instance, const char *json);
int sdk_play_set_color(int loginType, void *instance, const float *rgb3, int lineWidth);
int sdk_play_draw_line(int loginType, void *instance, const float *line4, int lineWidth);
int sdk_play_draw_rect(int loginType, void *instance, const float *rect4, int lineWidth);
int sdk_play_draw_solid_rect(int loginType, void *instance, const float *rect4, float alpha);
int sdk_play_draw_hollow_circle(int loginType, void *instance, const float *circle3, int lineWidth);
int sdk_play_draw_text(int loginType, void *instance, const char *text, const float *position2);
int sdk_play_upload_picture(int loginType, void *instance, const uint8_t *data, unsigned length);
int sdk_play_draw_picture(int loginType, void *instance, int pictureId, const float *rect4, float alpha);
int sdk_play_delete_picture(int loginType, void *instance, int pictureId);
int sdk_play_register_draw_callback(int loginType, void *instance, sdk_draw_callback callback, void *user);
int sdk_play_lost(int loginType, void *instance);
int sdk_play_reset(int loginType, void *instance);
int sdk_play_clear_flag(int loginType);

} // extern "C"
