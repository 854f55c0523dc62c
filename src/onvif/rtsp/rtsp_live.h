#pragma once
// The stream bridge between one media stream of the ONVIF library and the
// caller of its exported functions: opens one (or, when the device's stream
// URI names another host, two racing) RTSP clients, hands every frame to the
// caller's data callback as one contiguous block ("YDFm" header + payload) and
// turns connection events into status codes for the caller's state callback:
//   201 opening (URL live), 202 stream open, 104 credentials rejected,
//   203 link lost (the client reconnects by itself), 209 stream parameters
//   known or an unexpected state, 324 stream parameters of a playback stream.
// A playback stream (a replay of a recording) reports its connection states
// with codes of its own: 304 open, 300 credentials rejected, 305 link lost,
// 303 an unexpected state. Its client never reconnects: a new session would
// replay the range from its start, so 300 and 305 end the replay. When the
// server ends the replay (its RTCP BYE), the data callback first gets an
// end-of-stream marker: no data, length 0. A URL that does not parse opens
// nothing and reports, after the start returned, 305 (open failed) to a
// replay's caller and 203 (stream failed) to a live stream's.
//
// The device session implements `rtsp_owner` and converts the records of its
// exported functions into `bridge_live_param` / `bridge_playback_param`.
// Data callbacks run on the RTSP I/O threads; state callbacks on one
// process-wide callback thread, in posting order (except 201, which runs on
// the caller's thread). Once stop() returns no state callback runs any more:
// stop() waits for one in progress, unless it is called from inside one of
// this bridge's own callbacks.

#include "client.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace yd_onvifs {

using frame_callback = void (*)(const uint8_t *frame, uint32_t length, void *user);
using state_callback = void (*)(int code, void *user);

// What a live stream (device channel or caller URL) needs from the caller's record.
struct bridge_live_param {
    int32_t channel = 0;
    int32_t stream = 0; // 0 main, 1 sub, 2 mobile
    frame_callback on_frame = nullptr;
    state_callback on_state = nullptr;
    void *user = nullptr;
};

// What a recorded stream needs from the caller's record.
struct bridge_playback_param {
    frame_callback on_frame = nullptr;
    state_callback on_state = nullptr;
    void *user = nullptr;
};

// The device session as the bridge sees it.
class rtsp_owner {
public:
    virtual ~rtsp_owner() = default;
    virtual std::string address() const = 0;
    virtual int port() const = 0; // the configured device port; -1 when none
    virtual std::string user() const = 0;
    virtual std::string password() const = 0;
    // The RTSP URI of a channel's stream; empty when the indexes are out of range.
    virtual std::string stream_uri(int channel, int stream) const = 0;
    // The operator let this device answer a Basic challenge outside TLS.
    virtual bool basic_allowed() const { return false; }
};

enum bridge_code : int {
    code_opening = 201,
    code_connected = 202,
    code_credentials = 104,
    code_link_lost = 203,
    code_stream_param = 209,
    code_playback_param = 324,
    code_replay_refused = 300,
    code_replay_other = 303,
    code_replay_open = 304,
    code_replay_lost = 305,
};

class rtsp_base : public std::enable_shared_from_this<rtsp_base> {
public:
    virtual ~rtsp_base() = default;
    virtual void start_playback(const bridge_playback_param &param, const std::string &replay_url) = 0;
    virtual void start_url_live(const bridge_live_param &param, const std::string &url) = 0;
    virtual void start_live(const bridge_live_param &param) = 0;
    virtual void stop() = 0;
    virtual void restart(bool reopen) = 0;
    virtual bool set_command(const void *command) = 0;
    virtual void on_frame_primary(const uint8_t *frame, size_t size) = 0;
    virtual void on_frame_secondary(const uint8_t *frame, size_t size) = 0;
};

class rtsp_live : public rtsp_base {
public:
    explicit rtsp_live(std::weak_ptr<rtsp_owner> owner);
    ~rtsp_live() override;

    void start_playback(const bridge_playback_param &param, const std::string &replay_url) override;
    void start_url_live(const bridge_live_param &param, const std::string &url) override;
    void start_live(const bridge_live_param &param) override;
    void stop() override;
    void restart(bool reopen) override;
    bool set_command(const void *command) override;
    void on_frame_primary(const uint8_t *frame, size_t size) override;
    void on_frame_secondary(const uint8_t *frame, size_t size) override;

    // The device session was lost: the stream stops. A replay is not started
    // again when the session comes back, so it also reports 305 (once, like
    // a lost link of its own) for its caller to learn that it ended.
    void stop_for_lost_session();

    bool is_running() const { return running_; }
    bool dual() const { return dual_; }

private:
    enum class kind { live, url_live, playback };
    void start(kind k, const std::string &given_url);
    // stop() without ending a replay: what a start and a session loss use.
    void halt();
    // The stream has no URL, or it did not parse: 305 for a replay's
    // caller, 203 for a live stream's, unless the caller has stopped or
    // started the bridge again by then.
    void report_unopened(bool replay);
    // The secondary connection of a race goes to the host the stream URI
    // names, which is not the device's: it carries no credentials.
    rtsp::connect_param open_param(const std::string &host, const std::string &port, const std::string &target,
                                   const rtsp_owner &owner, bool secondary);
    void on_frames(const hl::frame_record &frame, bool secondary);
    void deliver(const uint8_t *frame, size_t size, bool secondary);
    void on_connect_state(rtsp::client::connect_state state, bool secondary);
    // A connection learned its stream parameters (`learned`), or the second
    // connection has just won the race and reports what it learned before.
    void on_stream_param(bool secondary, bool learned);
    // The connection has the first picture: what it reported before goes out.
    void on_race_won(bool secondary);

    bool direct_url_ = false;
    bool dual_ = false;
    bool replay_ = false; // started by start_playback: its client does not reconnect
    std::atomic<bool> replay_over_{false}; // a replay's end (300 or 305) was reported
    std::atomic<unsigned> caller_stops_{0}; // stop() calls, a start's included
    bool primary_won_ = false, secondary_won_ = false;
    // The second connection learned its stream parameters; they were reported
    // when it won (under lock_).
    bool secondary_param_known_ = false, secondary_param_reported_ = false;
    // A connection of the race opened before it had won (under lock_).
    bool primary_connected_held_ = false, secondary_connected_held_ = false;
    // A connection of the race failed before either had a picture, since
    // the last 203 of the race (under lock_); the second connection was
    // refused, which ends it.
    bool primary_failed_ = false, secondary_failed_ = false, secondary_refused_ = false;
    std::atomic<bool> running_{false};
    std::weak_ptr<rtsp_owner> owner_;
    std::mutex lock_;
    std::string url_;
    std::shared_ptr<rtsp::client> primary_, secondary_;
    bool saved_ = false;
    std::atomic<bool> connected_{false};
    // Held while a state report is checked and handed to the caller.
    std::mutex state_gate_;
    bridge_live_param live_;
    bridge_playback_param playback_;
    std::vector<uint8_t> buffer_primary_, buffer_secondary_;
};

// Splits an RTSP URL into host, port (empty when absent) and target (path plus "?query").
bool split_rtsp_url(const std::string &url, std::string &host, std::string &port, std::string &target);

} // namespace yd_onvifs
