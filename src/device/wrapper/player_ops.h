#pragma once
// Player operations of the wrapper on a session's player, and the time range
// of a record file of the maker's format.

#include "wrapper_api.h"

#include <string>

extern "C" {

struct file_time_range_request {
    const char *json;   // {"filename" | "file_name" | "file name", "password", "comv_index"}
    char *buffer;
    int size;
};

int wrapper_play_open_sound(void *instance);
int wrapper_play_close_sound(void *instance);
int wrapper_play_set_volume(void *instance, unsigned volume);
int wrapper_play_get_volume(void *instance);
int wrapper_play_capture_picture(void *instance, const char *json);
int wrapper_play_start_local_record(void *instance, const char *json);
// result: two 64-bit values (first and last frame time) or null.
int wrapper_play_stop_local_record(void *instance, uint64_t *result);
int wrapper_play_switch_record_file(void *instance, const char *json);
int wrapper_get_played_time_text(void *instance, char *buffer, int size);
uint64_t wrapper_get_played_time(void *instance);
int wrapper_play_set_view_area(void *instance, float left, float top, float rightCut, float bottomCut);
int wrapper_play_set_render_proportion(void *instance, const char *json);
// Our player's dewarping view for a display combination 0-41; -1 for others.
int fisheye_view_of_combination(unsigned combination);
int wrapper_play_set_fisheye_mode(void *instance, unsigned mode);
int wrapper_play_fisheye_mouse(void *instance, const char *json);
int wrapper_play_fisheye_ptz(void *instance, const char *json);
int wrapper_play_set_color(void *instance, const float *rgb3, int lineWidth);
int wrapper_play_draw_line(void *instance, const float *line4, int lineWidth);
int wrapper_play_draw_rect(void *instance, const float *rect4, int lineWidth);
int wrapper_play_draw_solid_rect(void *instance, const float *rect4, float alpha);
int wrapper_play_draw_hollow_circle(void *instance, const float *circle3, int lineWidth);
int wrapper_play_draw_text(void *instance, const char *text, const float *position2);
int wrapper_play_draw_picture(void *instance, int pictureId, const float *rect4, float alpha);
int wrapper_play_upload_picture(void *instance, const uint8_t *data, unsigned length);
int wrapper_play_delete_picture(void *instance, int pictureId);
int wrapper_play_register_draw_callback(void *instance, sdk_draw_callback callback, void *user);
int wrapper_play_lost(void *instance);
int wrapper_play_reset(void *instance);
int wrapper_play_clear_flag(void);
// 0 with the time range JSON in the buffer; -1 bad request or no player;
// -6 no room; -10 encrypted file without its password; -8, -9, -15, -16, -2
// for the other open failures.
int wrapper_get_file_time_range(const file_time_range_request *request);

} // extern "C"

namespace ydw {
int render_proportion_code(const std::string &text);
int fisheye_mouse_code(const std::string &text);      // -1 outside the table
int fisheye_direction_code(const std::string &text);  // -1 outside the table
// (microseconds + 500000) / 1000000 seconds as "%04d-%02d-%02d %02d:%02d:%02d", UTC breakdown.
std::string played_time_text(uint64_t microseconds);
int file_open_result_code(int openResult);
} // namespace ydw
