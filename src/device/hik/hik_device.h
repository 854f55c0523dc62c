#pragma once
// The Hikvision adapter's objects: one hik_device per device of login type 1,
// its login through the Hikvision SDK, its sessions, and the adapter's
// process-wide login registry that decides which SDK callbacks still reach
// a device.

#include "hik_api.h"
#include "hiksdk.h"

#include <json/json.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ydhik {

struct hik_device;
bool parse_json(const char *text, Json::Value &out);

// A found record as a download reads it back: the SDK's find data followed by
// the search's channel value.
using stored_record = std::array<uint8_t, sizeof(hik_find_data) + 4>;
static_assert(sizeof(stored_record) == 324, "stored record");

// A local recording of an SDK stream (live or playback) that outlives the
// stream: a stream switch or a seek replaces the SDK's stream under it, and
// the clip goes on into a part of its own, joined to the clip's file when it
// stops (the SDK writes each file anew).
class saved_clip {
public:
    bool recording() const { return on; }
    // Starts saving `handle` into `file`; false when the SDK refused.
    bool start(int32_t handle, const std::string &file);
    // Before the stream goes: what was saved so far is whole in its file.
    void leave(int32_t handle);
    // The stream that replaced it goes on saving, into a new part.
    void resume(int32_t handle);
    // Ends the clip: the saving stops and the parts are joined to its file;
    // false when nothing was recorded, or the stop or the join failed.
    bool stop(int32_t handle);

private:
    bool join();

    std::string file;
    std::vector<std::string> parts; // saved after replacements, in order
    bool on = false, saving = false;
};

// Base of every Hikvision session; an operation a session does not serve
// answers -1 (false for the two record operations).
class hik_base_instance {
public:
    explicit hik_base_instance(hik_device *owner);
    virtual ~hik_base_instance();
    // Whether `instance` is a live session of this adapter. A caller may still
    // hold an instance that a connection restart deleted; the fronts check
    // before they touch it.
    static bool live(void *instance);

    virtual int stop() = 0;
    virtual int seek(const char *) { return -1; }
    virtual int play_control(const char *) { return -1; }
    virtual int open_sound() { return -1; }
    virtual int close_sound() { return -1; }
    virtual int set_volume(unsigned) { return -1; }
    virtual int switch_stream(const char *) { return -1; }
    virtual int start_local_record(const char *) { return -1; }
    virtual int stop_local_record() { return -1; }
    virtual int capture_picture(const char *) { return -1; }
    virtual int played_time_text(char *, int) { return -1; }
    virtual bool find_record(int32_t, stored_record &) { return false; }
    virtual bool play_next_file() { return false; }
    // A record search, and how many found records it keeps (searches only).
    virtual bool is_record_search() const { return false; }
    virtual size_t found_count() const { return 0; }

    hik_device *const owner; // null for a local playback
    std::atomic<bool> started{false};
};

struct hik_device {
    hik_device();
    ~hik_device();
    hik_device(const hik_device &) = delete;
    hik_device &operator=(const hik_device &) = delete;

    // ---- session registry (the session lock is never held while the adapter
    // lock is taken) ----
    std::mutex session_lock;
    std::map<hik_base_instance *, hik_base_instance *> sessions;
    void register_session(hik_base_instance *instance);
    // Removes `instance` from the registry; when it was there, stops and
    // deletes it. 0 either way.
    int stop_session(hik_base_instance *instance);
    // The stop of a record search: one that found nothing goes at once; one
    // that found records stays registered, so that downloads can still start
    // from them, until the stopped searches of this device keep more than
    // `kept_found_records` records: then the oldest go.
    int stop_record_search(hik_base_instance *search);
    static std::atomic<size_t> kept_found_records;
    std::deque<hik_base_instance *> stopped_searches; // oldest first, under session_lock

    // ---- session state ----
    std::atomic<int32_t> user_id{-1};
    int32_t alarm_handle = -1;
    // The live stream each channel's PTZ goes through: the SDK steers the
    // camera of the preview handle it is given, so a command for one channel
    // must not go through another channel's stream.
    std::mutex preview_lock;
    std::map<int, std::vector<int32_t>> channel_previews; // newest last
    void note_preview(int channel, int32_t handle);
    void forget_preview(int32_t handle);
    int32_t preview_of(int channel);
    std::atomic<bool> logged_in{false};
    sdk_status_callback status = nullptr;
    sdk_message_callback message = nullptr;
    void *user = nullptr;
    hik_login_record login{};
    hik_device_info info{};
    uintptr_t login_attempt = 0; // the SDK answer that this start waits for

    int start_connection(const char *json, sdk_status_callback status, sdk_message_callback message, void *user);
    int stop_connection();
    // The SDK answers a login once: a device that was away (off, booting,
    // unplugged) when the connection started is asked again at this period
    // until it answers or the connection stops, as the other backends do.
    // Refused credentials are not tried again (the device would lock the
    // account).
    static std::atomic<int> login_retry_ms;
    void ask_login_again();
    void on_login(int32_t id, const hik_device_info_ex *record);
    void report_login_status(bool success);
    // Sends the entries of an alarm message (alarm_entries) when there are any.
    void report_alarms(const Json::Value &list);
    int report_channel_states();

    std::string device_info_json();
    int device_kind() const;
    int channel_count() const { return info.analog_count + info.ip_count; }
    int sdk_channel(int index) const;
    bool channel_has_substream(int32_t id, int channel);

    // Sessions (hik_preview.cpp, hik_playback.cpp, hik_local.cpp).
    void *start_preview(const char *json, void *window);
    int ptz_control(const char *json);
    int get_ptz_preset(const char *json, char *buffer, int size);
    int set_ptz_preset(const char *json, const void *preset);
    void *start_remote_playback(const char *json, void *window);
    void *start_record_search(const char *json, sdk_search_callback day, sdk_search_callback file, void *user);
    void *start_download(const char *json, sdk_status_callback progress, void *user, bool by_time);

    // Creates a session of type T for this device, stops it once (nothing is
    // open yet) and opens it from the request: registered on success,
    // deleted and null otherwise.
    template <class T>
    void *start_opened(const char *json, void *window)
    {
        auto *session = new T(this, user_id);
        session->stop();
        Json::Value v;
        const int r = parse_json(json, v) ? session->open(v, window) : -3;
        if (r != 0) {
            delete session;
            return nullptr;
        }
        register_session(session);
        return session;
    }

private:
    void stop_sessions();
    void logout();
    void send_login();
    void retry_logins();
    void end_retries();

    std::mutex retry_mu;
    std::condition_variable retry_cv;
    std::thread retry_worker;
    bool retry_due = false, retry_end = false;
};

// Adapter-wide state. Lock order: a device's session lock is never held
// while this lock is taken.
struct hik_sdk {
    std::recursive_mutex lock;
    std::map<hik_device *, int32_t> registry; // device -> SDK user ID, -1 until logged in
    // Login answers still awaited, by the number each login start gives the
    // SDK as its callback value: an answer to an earlier start of the same
    // device is told apart from the one the current start waits for.
    std::map<uintptr_t, hik_device *> attempts;
    uintptr_t last_attempt = 0;
};
hik_sdk &sdk();

// The status text of a failed login by the SDK's last error.
const char *hik_login_status(uint32_t error);
// The device type name of the information JSON and its kind code.
struct device_kind_row {
    const char *name;
    int code;
};
device_kind_row device_kind_of(int analog, int digital);

// Readings of what the SDK hands over, apart from its callbacks.
// The alarm entries ({"channel": n, kind: 1}) of an alarm message of `command`
// (HIK_MSG_ALARM or HIK_MSG_ALARM_V30; `length` bytes, at most the record's
// size read) for a device described by `info`; an empty list for another
// command, an alarm type without a kind or no raised flag.
Json::Value alarm_entries(int32_t command, const char *buffer, uint32_t length, const hik_device_info &info);
// The same from a record already read: `input` is the number of the alarm
// input that fired (type 0), `channel_count` channel flags of `width` bytes.
Json::Value alarm_flag_entries(uint32_t type, uint32_t input, const uint8_t *channels, size_t channel_count,
                               size_t width, const hik_device_info &info);
// The LAN search JSON of one announcement of the discovery library.
std::string lan_search_json(const hik_sadp_device &d);

// JSON shared with the maker's backend: the styled writer of callbacks.
std::string write_json(const Json::Value &v);
bool parse_json(const char *text, Json::Value &out);
// The checks a session operation with a request starts with: -1 when the
// session has nothing open, -3 when `json` is not a JSON object (read into
// `v`), else 0.
inline int read_request(bool open, const char *json, Json::Value &v)
{
    if (!open)
        return -1;
    return parse_json(json, v) ? 0 : -3;
}
// Snapshot of a player through the file player: {"picture name": path}; 0
// when the picture was taken (a file that cannot be written is skipped),
// -1 when there is none, -3 for a request that is not a JSON object.
int save_player_jpeg(int32_t port, const char *json);
int as_int(const Json::Value &v, int def = 0);
unsigned as_uint(const Json::Value &v, unsigned def = 0);
std::string as_text(const Json::Value &v);
// "year-month-day hour:minute:second" into the SDK's time record; false for
// an empty text or one without the two dashes, the space and the two colons.
bool read_time(const std::string &text, hik_time &out);
void write_time(char *buffer, size_t size, const hik_time &t);
// "stream type" to the SDK's stream number: "main stream" and anything
// unlisted 0, "sub stream" 1, "mobile stream" 2.
inline uint8_t stream_type_of(const std::string &type)
{
    if (type == "sub stream")
        return 1;
    return type == "mobile stream" ? 2 : 0;
}
inline bool contains(const std::string &text, const char *part)
{
    return text.find(part) != std::string::npos;
}
// A record search request of the caller ({"channel", "stream type",
// "record type", "begin time", "end time"} by day, {"time": "yyyy-mm"} by
// month) as the device's find takes it. A field that does not read leaves
// its zero (the file type its "any").
struct hik_search_request {
    uint8_t stream_type = 0;
    uint32_t file_type = 255;
    int32_t channel = 0; // as the caller numbers it; a text of digits too
    hik_time begin{};
    hik_time end{};
    int year = 0;
    int month = 0;
};
// -3 when `json` is not a JSON object, else 0 with `out` filled.
int read_search_request(const char *json, hik_search_request &out);
// The row a found file is reported as: {"index", "time": "begin - end",
// "size", "type"}.
std::string found_file_row(const hik_find_data &data, int32_t index);
// The day of the month a camera's found file starts on, 0 when it starts in
// another month than the one searched or on no day of one.
int found_day(const hik_find_data_ex &data, int year, int month);
int last_day(int year, int month);
// A debug line of the adapter (never with a login's credentials).
void debug_line(const std::string &text);

} // namespace ydhik
