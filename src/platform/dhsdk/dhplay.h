// Stand-in for the Dahua play library: plays record files saved from Dahua
// streams (downloads and local recordings) into a window through our player
// library. Ports are small numbers; calls on a port that is not taken fail.
// The file-end callback runs on the port's own thread and never after
// dhplay_stop or dhplay_close_file of the port has returned.
#pragma once

#include <cstdint>

extern "C" {

typedef void (*dhplay_file_end_cb)(int32_t port, void *user);

bool dhplay_get_free_port(int32_t *port);
bool dhplay_release_port(int32_t port);
bool dhplay_set_file_end_callback(int32_t port, dhplay_file_end_cb callback, void *user);
bool dhplay_open_file(int32_t port, const char *path);
bool dhplay_close_file(int32_t port);
bool dhplay_play(int32_t port, void *window);
bool dhplay_stop(int32_t port);
bool dhplay_pause(int32_t port, int pause);
bool dhplay_fast(int32_t port);
bool dhplay_slow(int32_t port);
bool dhplay_one_frame(int32_t port);
bool dhplay_sound_on(int32_t port);
bool dhplay_sound_off(int32_t port);
bool dhplay_set_volume(int32_t port, int volume);
uint32_t dhplay_get_played_time(int32_t port);           // milliseconds
// Length in whole seconds of the file opened on the port; 0 when none.
uint32_t dhplay_get_file_time(int32_t port);
bool dhplay_set_played_time(int32_t port, uint32_t ms);
bool dhplay_capture(int32_t port, const char *file, int format); // 0 BMP, 1 JPEG

} // extern "C"
