#pragma once
// One ONVIF device session: login and keep-alive thread, event thread, and
// the operations the exported functions run on a logged-in device.

#include "notify_listener.h"
#include "nvc_api.h"
#include "rtsp_live.h"
#include "yd_onvifs_types.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>

namespace yd_onvifs {

// The periods of a session. Tests shorten them; the library uses the defaults.
struct session_timing {
    std::chrono::milliseconds login_period{8000};  // keep-alive and retry wait
    std::chrono::milliseconds event_period{5000};  // pull and renewal wait
    std::chrono::milliseconds probe_timeout{5000}; // TCP reachability probe
    std::chrono::milliseconds call_timeout{5000};  // a call's opening, sending and answer (whole seconds)
};

class device : public nvc_notification_sink,
               public notification_target,
               public std::enable_shared_from_this<device> {
public:
    explicit device(session_timing timing = {});
    ~device() override;

    void start(const onvif_connect_param &param);
    void stop();
    void reconnect();

    bool online() const { return m_online.load() != 0; }
    bool running() const { return m_running.load() != 0; }

    // Operations of a logged-in session.
    bool get_info(void *buffer, int size);
    bool get_services(onvif_services *out);
    bool get_date_time(nvc_date_time *out);
    // Fetches a snapshot of the channel's profile and writes it to `path`
    // (none: only fetched). True when a whole picture arrived and was stored.
    bool capture(int channel, const char *path);
    bool report_channel_status();
    std::string stream_uri(int channel, int stream);
    int stop_search_record(int id);
    // Maps the caller's PTZ command onto the PTZ dispatcher; 1 on success.
    int ptz_control(int command, onvif_ptz_param *param);
    int rtsp_port();
    // Streams: a live preview or playback stream gets an id from 2 up; an
    // RTSP-live session holds its one stream under id 1.
    int32_t start_preview(const onvif_preview_param &param);
    // `channel` from 0 plays the channel's recording (below); a negative
    // one the device's first recording. The record's times go to the device
    // as they are: ONVIF reads them as UTC.
    int32_t play_by_time(const onvif_playback_param &param, int channel = -1);
    // Whether `channel` (from 0) has a recording the device replays: 0 none,
    // 1 one whose times the device did not tell, 2 one from `earliest` to
    // `latest` (seconds since 1970, UTC).
    int channel_recording(int channel, int64_t &earliest, int64_t &latest);
    bool start_rtsp_live(const onvif_rtsp_live_param &param);
    // Stops the stream with that id and forgets it; ids below 1 do nothing.
    void stop_stream(int32_t id);
    // Stops and forgets every stream of the session.
    void stop_streams();
    // Hands a caller's command to every stream; the streams go on unchanged.
    void stream_command(const void *command);
    // The same, for a caller that already holds the context (parameter adapters).
    int rtsp_port_unlocked(const nvc_dev *ctx) const;
    // The exported parameter calls: 0 query, 1 extended query, 2 set.
    bool param_call(int which, void *record);

    // Notifications, from the pull (event thread) or the listener (io thread).
    void on_notification(const char *topic, size_t topic_len, const char *message, size_t message_len) override;

    // Runs `fn` with the device context while no refresh or disconnection can
    // release it; returns `fallback` when the session has no context.
    template <typename Fn, typename R> R with_context(Fn fn, R fallback) {
        std::shared_lock<std::shared_mutex> g(m_context_lock);
        if (!m_nvc)
            return fallback;
        return fn(m_nvc);
    }
    const std::string &address() const { return m_address; }
    const std::string &local_address() const { return m_local_address; }

    // The channel count: video sources, or profiles when there are none.
    int channel_count_locked() const;

private:
    // The replay address of the recording of `channel` (a negative one: the
    // device's first recording) and the first and last moments the device
    // tells for it (UTC seconds, 0 where it did not tell); false when the
    // device has none to replay.
    bool find_recording(int channel, std::string &uri, int64_t span[2]);

    // What the stream bridges ask of the session (address, credentials,
    // stream URIs); reached through an aliasing reference to the session.
    class stream_owner : public rtsp_owner {
    public:
        explicit stream_owner(device &d) : m_device(d) {}
        std::string address() const override;
        int port() const override;
        std::string user() const override;
        std::string password() const override;
        std::string stream_uri(int channel, int stream) const override;
        bool basic_allowed() const override;

    private:
        device &m_device;
    };
    std::weak_ptr<rtsp_owner> owner_ref();
    void add_stream(int32_t id, std::shared_ptr<rtsp_base> bridge);

    void login_thread();
    bool login(int *error);
    bool probe_local_address(std::string *out);
    void disconnect(int code);
    void start_event_thread(bool start, uint8_t policy, uint8_t pull);
    void event_thread(uint8_t policy, uint8_t pull);
    bool channels_changed();
    void reset_fresh_channels();
    // 0, or the code of the call that failed (401: credentials refused).
    int read_media(nvc_dev *dev);
    int read_profiles(nvc_dev *dev);
    int fetch_stream_uris(nvc_dev *dev);
    void wait_login();
    void wait_event();
    void stop_event_thread();
    void join_event_thread();
    void report_status(int code);
    // The profile index whose picture stands for `channel`; -1 for none.
    // The caller holds the context lock.
    int capture_profile_locked(int channel) const;
    // The channel whose streams come from the video source (or its
    // configuration) named `token`; -1 for none. The caller holds the locks.
    int channel_of_source_locked(const std::string &token) const;

    // The library's io thread and listener that this session's threads use:
    // held for the session's whole life (declared first, it goes last), so
    // that a stop still ending after the process's statics have gone (the
    // program's exit does not wait on a camera for long) ends on them whole.
    const std::shared_ptr<library_state> m_library = library();
    // Lock order: listener subscriber lock, then m_lock, then m_context_lock,
    // then m_search_lock.
    // A stream bridge's own lock comes after m_lock (stream commands); bridges
    // are started and stopped outside m_lock, as they ask the session for
    // their address, credentials and stream URI.
    mutable std::mutex m_lock;
    // Held shared by callers that use the device context (and its profile
    // table), exclusive while the login thread releases or rebuilds them.
    mutable std::shared_mutex m_context_lock;
    // Held (inside the shared context lock) by a playback start while it runs
    // the recording search, whose lists live in the context.
    std::mutex m_search_lock;
    session_timing m_timing;
    int32_t m_serial;
    std::string m_address;
    int32_t m_port = -1;
    std::string m_user, m_password;
    bool m_basic_allowed = false;
    void *m_user_value = nullptr;
    data_callback m_on_data = nullptr;
    status_callback m_on_status = nullptr;
    onvif_device_info m_info{};
    std::atomic<uint8_t> m_online{0};
    std::atomic<uint8_t> m_running{0};
    std::thread m_login_thread;
    std::thread m_event_thread;
    // Serialises starting and joining the event thread: the login thread (a
    // lost device, a new login) and the caller's stop may both want to end it,
    // and a thread is joined once.
    std::mutex m_event_thread_lock;
    nvc_dev *m_nvc = nullptr;
    char m_media_caps[2] = {0, 0};
    nvc_date_time m_date_time{};
    soap *m_pull_soap = nullptr;
    int32_t m_prefer_media2 = 1;
    int32_t m_profile_snapshot = 0;
    std::atomic<int32_t> m_next_stream_id{1};
    std::map<int32_t, std::shared_ptr<rtsp_base>> m_stream_map;
    std::string m_local_address;
    stream_owner m_stream_owner{*this};
    std::mutex m_login_wait_lock;
    std::condition_variable m_login_wait;
    std::mutex m_event_wait_lock;
    std::condition_variable m_event_wait;
};

// Parses one notification message into an alarm record; returns the alarm
// code, or 0 when the topic is not an alarm or the time does not read.
int parse_notification(const char *topic, size_t topic_len, const char *message, size_t message_len, onvif_alarm *out);

// The token of the video source an event message names in its source items
// (VideoSourceToken, VideoSourceConfigurationToken or Source); empty for none.
std::string notification_source(const char *message, size_t message_len);

// A playback time as the caller's playback record carries it.
using playback_time = onvif_record_time;
static_assert(sizeof(playback_time) == 8, "playback time");

// The device's replay URI with its start and end times replaced by the
// caller's (UTC, marked "Z" as ONVIF reads them, written without leading
// zeros); empty when the URI lacks the markers or its times do not read.
std::string rewrite_replay_uri(const std::string &uri, const playback_time &start, const playback_time &end);

// The recording of `channel` among `count` recordings whose sources are
// `sources`: the one recording the channel's video source `token`; when no
// recording names any source of the device (`device_sources`, `source_count`),
// the recording at the channel's position. -1 for none.
int recording_of_channel(int channel, const char *token, const char (*sources)[64], int count,
                         const char (*device_sources)[64], int source_count);

// The channel status report text for the filled flags of the current table.
std::string channel_status_json(const nvc_dev *dev, int channel_count);

} // namespace yd_onvifs
