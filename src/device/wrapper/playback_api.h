#pragma once
// C interface of the playback, download and conversion sessions of the
// maker's SDK: the request records the device object layer fills and the
// wrapper_ functions behind their facade operations.

#include "wrapper_api.h"

extern "C" {

// Sees every frame of a remote playback before the player: 1 lets it go on
// to the player, 2 refuses it, anything else takes it without showing it.
typedef int (*sdk_frame_callback)(const char *data, unsigned length, void *user, int64_t extra);
// One of the player's four generic callbacks, passed through unchanged.
typedef void *sdk_player_callback;

// Remote playback of a recording on the device. Every field is pointer-sized.
struct remote_playback_request {
    void *context;                      // the device's context
    const char *json;                   // the start request
    void *window;                       // native window the player draws into
    sdk_status_callback status;         // every playback status message
    void *user;                         // handed back with every callback
    sdk_draw_callback draw;             // optional
    sdk_status_callback zoom;           // optional: the player's zoom notifications as JSON
    sdk_player_callback player[4];      // optional, registered together
    sdk_frame_callback frame;           // optional: sees every frame first
};
static_assert(sizeof(remote_playback_request) == 96, "remote playback request: twelve pointers");

// Playback of local record files; no device context.
struct local_playback_request {
    const char *json;
    void *window;
    sdk_status_callback status;
    void *user;
    sdk_draw_callback draw;
    sdk_status_callback zoom;
    sdk_player_callback player[4];
    void *reserved;                     // kept, never used
};
static_assert(sizeof(local_playback_request) == 88, "local playback request: eleven pointers");

// A group of playback sessions started with "sync play".
struct sync_playback_request {
    void **members;                     // remote or local playback instances
    int32_t count;
    int32_t pad;
    sdk_status_callback status;
    void *user;
};
static_assert(sizeof(sync_playback_request) == 32, "synchronous playback request");

void *wrapper_start_remote_playback(const remote_playback_request *request);
void *wrapper_start_sync_playback(const sync_playback_request *request);
// *error receives the start result (0 when started).
void *wrapper_start_local_playback(const local_playback_request *request, int *error);
void *wrapper_download_record_file(void *context, const char *json, sdk_status_callback status, void *user);
void *wrapper_download_record_by_time(void *context, const char *json, sdk_status_callback status, void *user);
// {"source file", "target file"}; progress goes to `progress` as {"progress": n}.
void *wrapper_convert_file(const char *json, sdk_status_callback progress, void *user);

} // extern "C"
