#pragma once
// Playback sessions of the maker's SDK: a recording on the device (remote),
// local record files, and a synchronous group of such sessions.

#include "playback_api.h"
#include "session_helpers.h"
#include "wrapper_context.h"

#include "ydnet.h"
#include "ydplay.h"

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace ydw {

// Hooks a playback's player up to its session: the player's messages and
// texts come back to `self`; the caller's draw, zoom and player callbacks
// are registered when the request carries them (the zoom notification goes
// through `onZoom`, which forwards to the caller's zoom callback).
template <class Request>
void attach_player_callbacks(YdPlayPort player, void *self, const Request &r,
                             void (*onMessage)(int, void *, int64_t, int64_t),
                             void (*onText)(const char *, void *),
                             void (*onZoom)(const YdPlayZoomRect *, void *))
{
    YdPlaySetCallbackMessageEx(player, onMessage, self);
    YdPlayTextMessageInfo text;
    std::memset(&text, 0, sizeof text);
    text.callback = onText;
    text.user = self;
    YdPlaySetCallbackMessageV1(player, &text);
    if (r.draw)
        YdPlayRegisterSdkwrapperDrawCallback(player, reinterpret_cast<YdPlayDrawCallback>(r.draw), r.user);
    if (r.zoom) {
        YdPlayZoomInfo zi;
        std::memset(&zi, 0, sizeof zi);
        zi.callback = onZoom;
        zi.user = self;
        YdPlaySetZoomCallback(player, &zi);
    }
    if (r.player[0] || r.player[1] || r.player[2] || r.player[3]) {
        YdPlayManyCallbacks many;
        std::memset(&many, 0, sizeof many);
        many.user = r.user;
        for (int i = 0; i < 4; ++i)
            many.callback[i] = reinterpret_cast<YdPlayGenericCallback>(r.player[i]);
        YdPlayRegisterManyCallbacks(player, &many);
    }
}

// A key that is absent or null, or holds the given type.
inline bool json_optional_is(const Json::Value &v, bool (Json::Value::*is)() const)
{
    return v.isNull() || (v.*is)();
}

// ---- shared tables -------------------------------------------------------------

// "year-month-day hour:minute:second" into the SDK's date record; -1 for an
// empty text or one without both dashes, the space and both colons. Fields are
// read like atoi and cut to their widths; no range check.
int parse_date_time(const std::string &text, sdk_date_time &out);
// Reads up to `count` integers of `text` as sscanf reads "%d-%d-%d %d:%d:%d"
// with `separators` "-- ::" between them (a blank separator takes any run of
// blanks, none too; each number may have leading blanks and a sign), without
// its undefined overflow: a number of more than nine digits is not read and
// ends the scan. Returns how many numbers were read; the others of `out` are
// left alone.
int scan_ints(const std::string &text, const char *separators, int *out, int count);
// "operation type" text to its play code; 0 when the text is not in the table.
// Reverse texts only when `withReverse`.
int play_code_of(const std::string &text, bool withReverse);
// The play code a play-control request's "operation type" asks for: -3 for
// a text that is not a JSON object, -1 for an operation outside the table,
// otherwise 0 with `code` set.
int read_play_code(const char *json, bool withReverse, int &code);
bool is_reverse_code(int code);
bool is_normal_code(int code);
bool is_fast_code(int code, unsigned strategy);
// Speed value sent to the device for a play code under speed-play kind k;
// codes 3 and 48 keep `inUse`.
int device_speed_value(int code, int k, unsigned strategy, int inUse);
// Whether moving from play code `o` to `n` needs a new device stream.
bool needs_stream_restart(int n, int o, int k, unsigned strategy, int inUse);
// "%d-%d-%d %d:%d:%d" read as if UTC, in microseconds; -1 for a year
// outside 1970 to 9999 or a negative field.
int64_t local_seek_microseconds(const std::string &text);
// The player's zoom record as the zoom message JSON.
std::string zoom_json(const YdPlayZoomRect &zoom);

// The player's zoom notification of a playback session (`self`), passed to
// the caller's zoom callback as JSON while the session runs. Like the
// session's other texts it is forwarded under the session's lock, under
// which the stop clears the callback.
template <class Session>
void forward_zoom(const YdPlayZoomRect *zoom, void *self)
{
    auto *s = static_cast<Session *>(self);
    if (zoom)
        forward_text(*s, s->zoom_cb, s->user, zoom_json(*zoom).c_str());
}

// ---- remote playback ------------------------------------------------------------

class remote_playback : public base_instance {
public:
    explicit remote_playback(wrapper_device_context *context);
    ~remote_playback() override;

    int start(const remote_playback_request &request);
    int stop() override;
    int switch_stream(const char *json) override;
    int seek(const char *json) override;
    int play_control(const char *json) override;
    int start_network_stream() override;
    int stop_network_stream() override;
    bool is_sync_member() override { return sync_member; }
    void leave_registry() override;
    int detach() override;
    int request_record_data(const void *data, int64_t a, int64_t b) override;

    uint64_t login_handle = 0;
    YdNetRecordPlayRecord request;
    int current_play_code = 1;
    int speed_in_use = 0;
    // Read by the SDKs' threads (frames, requests for data) while the
    // caller's thread restarts or stops them.
    std::atomic<YdPlayPort> player{0};
    std::atomic<uint64_t> record_play{0};
    int32_t channel = 0;
    sdk_status_callback status_cb = nullptr;
    sdk_status_callback zoom_cb = nullptr;
    sdk_frame_callback frame_cb = nullptr;
    void *user = nullptr;
    bool sync_member = false;
    unsigned strategy = 0;
    std::recursive_mutex stream_lock;     // the device stream and the player during their stop
    bool reverse_mode = false;
    bool disable_hardware_decode = false;
    std::string record_type_list;

private:
    void send_status(const char *text);
    int effective_kind();
    bool reverse_ability();
    int player_mode_for(int code);
    // Checks a seek or stream switch: -1 without a device stream or player,
    // -3 for a text that is not a JSON object, otherwise 0 with `v` read.
    int read_stream_request(const char *json, Json::Value &v);
    // Stops the device stream and clears the player's frames for a restart.
    void drop_stream_for_restart();
    int restart_stream();
    void release_player_and_stream();
    void stop_record_play();

    static int on_frame(const char *data, unsigned length, void *self, int64_t extra);
    static void on_play_status(int code, void *self);
    static void on_play_message(const char *text, void *self);
    static void on_player_message(int code, void *self, int64_t a, int64_t b);
    static void on_player_text(const char *text, void *self);
};

// Status texts of the record-play codes (null: nothing is sent) and of the
// player's message codes of a remote playback.
const char *record_play_status_text(int code);
const char *remote_player_text(int code);

// ---- local file playback ------------------------------------------------------------

class local_playback : public base_instance {
public:
    local_playback();
    ~local_playback() override;

    int start(const local_playback_request &request);
    int stop() override;
    int seek(const char *text) override;
    int play_control(const char *json) override;
    int seek_key_frame(int64_t file, int64_t key, int64_t reserved) override;
    bool is_sync_member() override { return sync_member; }

    YdPlayPort player = 0;
    sdk_status_callback status_cb = nullptr;
    sdk_status_callback zoom_cb = nullptr;
    void *user = nullptr;
    bool sync_member = false;
    bool disable_hardware_decode = false;
    unsigned strategy = 0;

private:
    void send_status(const char *text);
    void release_player();
    static void on_player_message(int code, void *self, int64_t a, int64_t b);
    static void on_player_text(const char *text, void *self);
};

const char *local_player_text(int code);

// ---- synchronous playback ------------------------------------------------------------

class sync_playback : public base_instance {
public:
    sync_playback();
    ~sync_playback() override;

    int start(const sync_playback_request &request);
    int stop() override { return stop_group(false); }
    int seek(const char *text) override;
    int play_control(const char *json) override;
    int add_sync_member(base_instance *member) override;
    int remove_sync_member(base_instance *member) override;

    // Stops the group; with keepMembers its members are stopped and taken
    // out of their registries but not deleted.
    int stop_group(bool keepMembers);

    YdPlayPort player = 0;
    std::vector<base_instance *> members;
    std::set<base_instance *> synchronised;
    sdk_status_callback status_cb = nullptr;
    void *user = nullptr;

private:
    static void on_group_message(int code, void *self, int64_t a, int64_t b);
    // A seek of the group restarts every member's device stream, each a stop
    // that waits for its link's thread and a start: on the caller's (GUI)
    // thread sixteen of them stalled it. They run on a thread of the group's,
    // the members side by side; seeks asked meanwhile come down to the last
    // one, and the stop waits for the seek running.
    void seek_loop();
    void end_seeks();
    std::vector<base_instance *> members_now();
    std::mutex members_mu; // members, between the caller's thread and the seek thread
    std::mutex seek_mu;
    std::condition_variable seek_cv;
    std::thread seek_thread;
    std::string seek_text;
    bool seek_wanted = false;
    bool seek_quit = false;
};

const char *group_player_text(int code);

} // namespace ydw
