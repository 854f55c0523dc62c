#ifndef YD_CLOUD_CLIENT_H
#define YD_CLOUD_CLIENT_H
/* The cloud library's outside interface: flat C functions, opaque handles,
 * caller-owned parameter blocks and callbacks made on library threads.
 * Results are yd_cloud_error_code values: 0 success, failures negative. */

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32)
#define YD_CLOUD_API __declspec(dllexport)
#else
#define YD_CLOUD_API __attribute__((visibility("default")))
#endif

typedef int32_t yd_cloud_error_code;

struct yd_cloud_init_param {
    const char *json;
};

struct yd_cloud_operate_result {
    const char *head;
    int32_t head_len;
    const char *body;
    int32_t body_len;
    const char *reason;
    void *user;
    int32_t seq;
    char reserved[260];
};

typedef void (*yd_cloud_operate_callback)(const struct yd_cloud_operate_result *);
typedef void (*yd_cloud_queue_callback)(const char *json, void *user);

struct yd_cloud_operate_queue_param {
    const char *json;
    yd_cloud_queue_callback callback;
    void *user;
};

struct yd_cloud_operate_call_param {
    const char *msg;
    const char *body;
    const char *did;
    int32_t timeout_s;
    yd_cloud_operate_callback callback;
    void *user;
    int32_t resend_s;
};

/* json, callback (its signature belongs to the function taking the block),
 * user value handed back unchanged. */
struct yd_cloud_callback_param {
    const char *json;
    void *callback;
    void *user;
};

/* Member 0 the JSON text, then up to eight pointer-size members. */
struct yd_cloud_start_param {
    const char *json;
    void *members[8];
};

typedef void (*yd_cloud_search_callback)(const char *json, void *user);

/* Handed, with the block's user value, to the callback of
 * yd_cloud_get_file_info: the file's time range as JSON text and, when asked
 * for, an encoded cover picture. Valid during the call only. */
struct yd_cloud_file_info {
    const char *info;
    const void *cover;
    uint64_t cover_size;
    uint8_t reserved[256];
};
typedef void (*yd_cloud_file_info_callback)(const struct yd_cloud_file_info *info, void *user);

typedef struct yd_cloud_handle_cell *yd_cloud_handle;

YD_CLOUD_API int32_t yd_cloud_adjust_render_frame_rect(yd_cloud_handle h, const void *rect);
YD_CLOUD_API int32_t yd_cloud_adjust_window_split_percent(yd_cloud_handle h, const void *record);
YD_CLOUD_API int32_t yd_cloud_after_return_foreground(void);
YD_CLOUD_API int32_t yd_cloud_before_enter_background(void);
YD_CLOUD_API int32_t yd_cloud_capture_picture(yd_cloud_handle h, const char *file_name);
YD_CLOUD_API int32_t yd_cloud_capture_picture_v1(yd_cloud_handle h, const struct yd_cloud_callback_param *block);
YD_CLOUD_API int32_t yd_cloud_client_init(const struct yd_cloud_init_param *param);
YD_CLOUD_API int32_t yd_cloud_client_uninit(const struct yd_cloud_init_param *param);
YD_CLOUD_API int32_t yd_cloud_close_sound(yd_cloud_handle h);
YD_CLOUD_API int32_t yd_cloud_close_talk_record(yd_cloud_handle h);
YD_CLOUD_API int32_t yd_cloud_delete_picture(yd_cloud_handle h, int32_t picture_id);
YD_CLOUD_API int32_t yd_cloud_draw_hollow_circle(yd_cloud_handle h, const void *circles, int32_t count);
YD_CLOUD_API int32_t yd_cloud_draw_line(yd_cloud_handle h, const void *lines, int32_t count);
YD_CLOUD_API int32_t yd_cloud_draw_picture(yd_cloud_handle h, int32_t picture_id, const void *rect, float opacity);
YD_CLOUD_API int32_t yd_cloud_draw_rect(yd_cloud_handle h, const void *rects, int32_t count);
YD_CLOUD_API int32_t yd_cloud_draw_solid_rect(yd_cloud_handle h, const void *rects, int32_t count, float opacity);
YD_CLOUD_API int32_t yd_cloud_draw_text(yd_cloud_handle h, const char *text, const void *rect);
YD_CLOUD_API int32_t yd_cloud_fisheye_mouse_control(yd_cloud_handle h, const char *json);
YD_CLOUD_API int32_t yd_cloud_fisheye_ptz_control(yd_cloud_handle h, const char *json);
YD_CLOUD_API int32_t yd_cloud_get_current_time(yd_cloud_handle h, char *buffer, int32_t length);
YD_CLOUD_API int64_t yd_cloud_get_current_time_millisecond(yd_cloud_handle h);
YD_CLOUD_API int32_t yd_cloud_get_file_info(const struct yd_cloud_callback_param *block);
YD_CLOUD_API int32_t yd_cloud_get_file_time(const char *path, char *buffer, int32_t length);
YD_CLOUD_API int32_t yd_cloud_get_net_stream_info(yd_cloud_handle h, char *buffer, int32_t length);
YD_CLOUD_API int32_t yd_cloud_get_volume(yd_cloud_handle h);
YD_CLOUD_API int32_t yd_cloud_network_status_changed(void);
YD_CLOUD_API int32_t yd_cloud_open_sound(yd_cloud_handle h);
YD_CLOUD_API int32_t yd_cloud_open_talk_record(yd_cloud_handle h);
YD_CLOUD_API int32_t yd_cloud_operate_call(yd_cloud_handle queue, const struct yd_cloud_operate_call_param *param);
YD_CLOUD_API int32_t yd_cloud_operate_cancel(yd_cloud_handle queue, int32_t seq);
YD_CLOUD_API yd_cloud_handle yd_cloud_operate_queue_create(const struct yd_cloud_operate_queue_param *param);
YD_CLOUD_API int32_t yd_cloud_operate_queue_destroy(yd_cloud_handle queue);
YD_CLOUD_API int32_t yd_cloud_register_msg(const char *json);
YD_CLOUD_API int32_t yd_cloud_sdk_version(char *buffer, int32_t length);
YD_CLOUD_API int32_t yd_cloud_seek_by_time(yd_cloud_handle h, const char *begin_time);
YD_CLOUD_API int32_t yd_cloud_send_talk_data(yd_cloud_handle h, const void *data, int32_t length);
YD_CLOUD_API int32_t yd_cloud_set_color(yd_cloud_handle h, const void *colour);
YD_CLOUD_API int32_t yd_cloud_set_fishsye_mode(yd_cloud_handle h, int32_t mode);
YD_CLOUD_API int32_t yd_cloud_set_log_level(const char *json);
YD_CLOUD_API int32_t yd_cloud_set_mute_off(yd_cloud_handle h);
YD_CLOUD_API int32_t yd_cloud_set_mute_on(yd_cloud_handle h);
YD_CLOUD_API int32_t yd_cloud_set_play_mode(yd_cloud_handle h, const char *json);
YD_CLOUD_API int32_t yd_cloud_set_video_proportion(yd_cloud_handle h, const char *json);
YD_CLOUD_API int32_t yd_cloud_set_volume(yd_cloud_handle h, int32_t volume);
YD_CLOUD_API void *yd_cloud_start_async_capture_picture(yd_cloud_handle h, const struct yd_cloud_callback_param *block);
YD_CLOUD_API yd_cloud_handle yd_cloud_start_download_by_file(void *caller, const struct yd_cloud_start_param *param);
YD_CLOUD_API yd_cloud_handle yd_cloud_start_download_by_time(void *caller, const struct yd_cloud_start_param *param);
YD_CLOUD_API yd_cloud_handle yd_cloud_start_local_playback(const struct yd_cloud_start_param *param);
YD_CLOUD_API yd_cloud_handle yd_cloud_start_multi_search(const struct yd_cloud_callback_param *block);
YD_CLOUD_API yd_cloud_handle yd_cloud_start_preview(void *caller, const struct yd_cloud_start_param *param);
YD_CLOUD_API int32_t yd_cloud_start_record(yd_cloud_handle h, const struct yd_cloud_callback_param *block);
YD_CLOUD_API yd_cloud_handle yd_cloud_start_remote_playback(void *caller, const struct yd_cloud_start_param *param);
YD_CLOUD_API int32_t yd_cloud_start_send_talk_data(yd_cloud_handle h);
YD_CLOUD_API yd_cloud_handle yd_cloud_start_sync_playback(const struct yd_cloud_start_param *param);
YD_CLOUD_API yd_cloud_handle yd_cloud_start_talk_to_channel(void *caller, const struct yd_cloud_start_param *param);
YD_CLOUD_API yd_cloud_handle yd_cloud_start_talk_to_device(void *caller, const struct yd_cloud_start_param *param);
YD_CLOUD_API int32_t yd_cloud_stop_async_capture_picture(void *worker);
YD_CLOUD_API int32_t yd_cloud_stop_download(yd_cloud_handle h);
YD_CLOUD_API int32_t yd_cloud_stop_multi_search(yd_cloud_handle h);
YD_CLOUD_API int32_t yd_cloud_stop_playback(yd_cloud_handle h);
YD_CLOUD_API int32_t yd_cloud_stop_preview(yd_cloud_handle h);
YD_CLOUD_API int32_t yd_cloud_stop_record(yd_cloud_handle h);
YD_CLOUD_API int32_t yd_cloud_stop_send_talk_data(yd_cloud_handle h);
YD_CLOUD_API int32_t yd_cloud_stop_talk(yd_cloud_handle h);
YD_CLOUD_API yd_cloud_handle yd_cloud_storage_create(void *caller, const struct yd_cloud_start_param *param);
YD_CLOUD_API int32_t yd_cloud_storage_destroy(yd_cloud_handle h);
YD_CLOUD_API int32_t yd_cloud_storage_start_download_by_file(yd_cloud_handle h, const struct yd_cloud_start_param *p);
YD_CLOUD_API int32_t yd_cloud_storage_start_download_by_time(yd_cloud_handle h, const struct yd_cloud_start_param *p);
YD_CLOUD_API int32_t yd_cloud_storage_start_playback(yd_cloud_handle h, const struct yd_cloud_start_param *p);
YD_CLOUD_API int32_t yd_cloud_storage_start_search(yd_cloud_handle h, const struct yd_cloud_start_param *p);
YD_CLOUD_API int32_t yd_cloud_storage_stop_download(yd_cloud_handle h);
YD_CLOUD_API int32_t yd_cloud_storage_stop_playback(yd_cloud_handle h);
YD_CLOUD_API int32_t yd_cloud_storage_stop_search(yd_cloud_handle h);
YD_CLOUD_API int32_t yd_cloud_switch_stream_type(yd_cloud_handle h, const char *json);
YD_CLOUD_API int32_t yd_cloud_talk_voice_change(yd_cloud_handle h, const struct yd_cloud_callback_param *block);
YD_CLOUD_API int32_t yd_cloud_upload_picture_from_memory(yd_cloud_handle h, const void *data, int32_t size);
YD_CLOUD_API bool yd_cloud_window_in_zoom_status(yd_cloud_handle h);
YD_CLOUD_API bool yd_cloud_window_in_zoom_status_v1(yd_cloud_handle h, const void *zoom);

#ifdef __cplusplus
}
#endif

#endif
