#pragma once
// Local playback sessions: recorded files on the local disk (and synchronised
// playback of several) played through the same player as live video, without
// a device object. A session is registered from its open (or
// local_session_register) until local_session_close; player operations reach
// the player only while the handle is registered, and status texts the player
// still reports after the close are dropped.
//
// The registry is guarded by the device lock (yddevregistry.h).

#include "yddevregistry.h"

#include <QList>

class QObject;

// Playback of local record files (the JSON carries the file list and the
// options, as the player takes them).
struct ydLocalPlaybackParam {
    QObject *receiver = nullptr;   // receives the status texts
    void *user = nullptr;          // handed back in them
    QByteArray json;
    void *window = nullptr;
    sdk_status_callback status = nullptr;  // null: local_session_status_callback
    sdk_draw_callback draw = nullptr;
};
// Opens and registers a local playback whose status texts are posted with
// event type `kind`. *error is -1 first, then the player's start result.
void *local_session_open_playback(int loginType, int kind, const ydLocalPlaybackParam &param, int *error);
// Synchronous playback of several opened playback sessions (login type 0).
void *local_session_open_sync_playback(const QList<void *> &handles, int kind, QObject *receiver, void *user);

// Registers a player handle that another part opened (no receiver), so that
// the forwarding functions accept it.
void local_session_register(void *handle);
// Stops the player session (also for an unknown handle), then removes and
// frees its context. Always returns -1.
int local_session_close(int loginType, void *handle);
bool local_session_exists(void *handle);
// Status callback of local playback: posts the text with the context's kind
// to its receiver while the context is registered.
extern "C" void local_session_status_callback(const char *text, void *context);

// Player operations on a registered local session. An ONVIF device's file
// (login type 3) plays through the maker's player (0) where noted in the
// source. An unregistered handle returns -1 (0 for the proportion).
int local_session_draw_rect(int loginType, void *handle, const ydDrawColor &colour, const float *rect4, int width);
int local_session_get_played_time(int loginType, void *handle, char *buffer, int size);
int local_session_capture(int loginType, void *handle, const char *json);
int local_session_reset_play(int loginType, void *handle);
int local_session_adjust_view_area(int loginType, void *handle, const float *area4);
int local_session_fish_set_mode(int loginType, void *handle, unsigned mode);
int local_session_set_play_mode(int loginType, void *handle, const char *json);
// Any non-zero `on` opens the sound, zero closes it.
int local_session_enable_sound(int loginType, void *handle, int on);
int local_session_set_volume(int loginType, void *handle, unsigned volume);
int local_session_fish_control(int loginType, void *handle, const char *json);
int local_session_start_record(int loginType, void *handle, const char *json);
int local_session_stop_record(int loginType, void *handle);
int local_session_set_proportion(int loginType, void *handle, const char *json);
int local_session_seek(int loginType, void *handle, const char *json);
// "file play next" of the Dahua and Hikvision local players: their playback
// goes on with the next file of its list. False for other login types and
// for a handle that is not registered.
bool local_session_vendor_state(int loginType, void *handle);
// Runs `fn` with the user value of a local playback's callback context while
// that context is registered, under the registry's lock; false otherwise.
bool local_session_with_user(void *context, void (*fn)(void *user, void *arg), void *arg);

// Begin and end time of a record file as JSON in `buffer` ({"begin time",
// "end time", "begin time millisecond", "end time millisecond"}); callers
// use 512 bytes. 0 success; -1 bad request, unsupported login type or no
// player; -6 no room; -10 encrypted file without the right password; -8, -9,
// -15, -16, -2 other open failures.
int record_file_get_info(int loginType, const char *fileName, char *buffer, int size, const char *password);

// SDK start-up, once at program start.
int yd_dev_sdk_init(const char *json);
