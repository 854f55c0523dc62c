#pragma once
// The Dahua adapter's objects: the process-wide login registry, one
// dh_device per device of login type 2, and the sessions on it. The SDK
// calls go to the Dahua network SDK and play library (our stand-ins here).

#include "dh_api.h"
#include "dhnetsdk.h"
#include "wrapper_context.h"

#include <json/json.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ydh {

using ydw::parse_object;
using ydw::status_json;
using ydw::write_styled;

// Process-wide state: the lock over the login registry and every report.
struct dh_sdk {
    std::recursive_mutex lock;
    std::map<int64_t, struct dh_device *> registry;
};
dh_sdk &sdk();

// The most channels the program keeps for one device; a login that reports
// more is held to this before anything is sized by it.
constexpr int kMaxReportedChannels = 1024;

// A found record as searches keep it: the SDK's record and the channel.
struct found_record {
    dhnet_record_file record;
    int32_t channel;
};

class dh_base_instance {
public:
    explicit dh_base_instance(struct dh_device *device);
    virtual ~dh_base_instance();
    // Whether `instance` is a live session of this adapter: a caller may
    // still hold one that a logout has deleted.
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
    virtual int64_t played_time() { return 0; }
    virtual bool find_record(uint32_t, found_record &) { return false; }
    virtual bool play_next_file() { return false; }
    // A record search, and how many found records it keeps (searches only).
    virtual bool is_record_search() const { return false; }
    virtual size_t found_count() const { return 0; }

    std::atomic<bool> started{false};
    struct dh_device *device;
};

constexpr int kAlarmChannels = 64;

// The alarm states the adapter keeps for each of a device's first channels.
struct dh_alarm_flags {
    uint8_t io = 0, motion = 0, video_loss = 0;
};
using alarm_table = std::array<dh_alarm_flags, kAlarmChannels>;

// The alarm entries ({kind: 0 or 1, "channel": n}) of an alarm message of
// `event` (`length` bytes, none read past them) for a device of `channels`
// channels; the states of the first kAlarmChannels channels are kept in
// `alarms`. An empty list for an event that reports nothing.
Json::Value alarm_entries(int32_t event, const char *data, uint32_t length, int channels, alarm_table &alarms);

struct dh_device {
    std::recursive_mutex session_lock;
    std::map<dh_base_instance *, dh_base_instance *> sessions;
    std::atomic<int64_t> login_handle{0};
    bool started = false;
    void *user = nullptr;
    dhnet_device_info info{};
    sdk_status_callback status = nullptr;
    sdk_message_callback message = nullptr;
    std::string address;
    uint16_t port = 0;
    std::string user_name;
    std::string password;
    std::thread login_thread;
    alarm_table alarms{};
    // The channel states read again after a reconnection, on a thread of
    // their own: cameras may have come or gone while the device was away.
    std::mutex recheck_lock;
    std::thread recheck_thread;
    bool recheck_running = false; // under recheck_lock
    bool recheck_again = false;   // under recheck_lock: a reconnection came meanwhile

    ~dh_device();
    int start_connection(const connection_request &request);
    int stop_connection();
    void login();
    void report_channel_states();
    // Reads the channel states again, outside the SDK's callback (which
    // holds sdk().lock: the read waits up to seconds for the device).
    void recheck_channel_states();
    // Under sdk().lock.
    void report_status(const char *text);
    void on_alarm_message(int32_t event, const char *data, uint32_t length);

    int channel_count() const { return info.channel_count; }
    int device_kind() const;
    std::string device_info_json() const;

    void register_session(dh_base_instance *instance);
    int stop_session(dh_base_instance *instance);
    // The stop of a record search: one that found nothing goes at once; one
    // that found records stays registered, so that playbacks and downloads
    // can still start from them, until the stopped searches of this device
    // keep more than `kept_found_records` records: then the oldest go.
    int stop_record_search(dh_base_instance *search);
    static std::atomic<size_t> kept_found_records;
    std::deque<dh_base_instance *> stopped_searches; // oldest first, under session_lock
    // A found record that a registered search holds under `index`.
    bool find_record(uint32_t index, found_record &out);

    int ptz_control(const char *json);
};

// The sound switch of every session: -1 unless the session is `ready`; 0
// when the sound already is as asked; else the SDK call decides.
template <class Call>
int switch_sound(bool ready, bool &sound, bool on, Call call)
{
    if (!ready)
        return -1;
    if (sound == on)
        return 0;
    if (!call())
        return -1;
    sound = on;
    return 0;
}

// A record search request of the caller as the search runs it: the stream
// ("main stream" 1, "sub stream" 2, anything else 0; "mobile stream" is
// refused), the channel (a number or a text of digits), the month of a
// search by month ("time": "yyyy-mm") or the range of one by day.
struct dh_search_request {
    bool stream_ok = true;
    int32_t stream_mode = 0;
    int channel = 0;
    // Every channel of a "channel" text of several numbers ("1 3 5", the
    // event page's month search), in the order given, each once; the
    // single channel otherwise. A day search takes `channel` alone.
    std::vector<int> channels;
    bool month_ok = false;
    int year = 0;
    int month = 0;
    bool range_ok = false;
    dhnet_time begin{};
    dhnet_time end{};
};
// -3 when `json` is not a JSON object, else 0 with `out` filled.
int read_search_request(const char *json, dh_search_request &out);
// The row a found record is reported as: {"index", "time": "begin - end",
// "size" in bytes, "type"}.
std::string found_record_row(const dhnet_record_file &rec, uint32_t index);

// Login error code to the status text the device object layer knows.
const char *dh_login_status(int code);

// Helpers shared by the session files.
std::string as_text(const Json::Value &v);
int as_int(const Json::Value &v);
// "YYYY-MM-DD hh:mm:ss" into the SDK's time; false when it is not one.
bool read_time(const std::string &text, dhnet_time &out);
// 0 BMP when the name holds ".BMP" or ".bmp" anywhere, else 1 JPEG.
int picture_format(const std::string &name);
// Speed steps of "N times faster/slower": +n fast steps, -n slow steps, 0 none.
bool speed_steps(const std::string &operation, int &steps);

// The local record index unit: microseconds since 1970 (UTC) minus 500 000.
int64_t to_utc_microseconds(const dhnet_time &t);
std::string from_utc_microseconds(uint64_t us); // "yyyy-MM-dd hh:mm:ss"

// The waits of a local playback after a file change (200 ms) and between
// tries of a seek into a new file (50 ms); tests shorten them.
void set_local_playback_waits(std::chrono::milliseconds nextFile, std::chrono::milliseconds seekRetry);

} // namespace ydh
