#pragma once
// What the client facade needs of a stream object and of a cloud-storage
// transport. The stream kinds themselves (playback, talk, download) and the
// cloud-storage transport belong to the media layer; it plugs them in
// through the factories below. Until it does, no stream or cloud-storage
// object can be made, and the starts report that (-7).

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include <json/json.h>

#include "client_base.h"
#include "stream_net_info.h"
#include "yd_cloud_client.h"
#include "yd_frame.h"
#include "yd_picture.h"

namespace yd_cloud {

class client_impl;

enum stream_kind : int32_t {
    kind_live = 1,
    kind_local = 2,
    kind_remote = 3,
    kind_remote_cs = 4,
    kind_sync = 5,
    kind_talk_device = 6,
    kind_talk_channel = 7,
    kind_download_file = 8,
    kind_download_time = 9,
};

// What a stream is given by its owner when it is made: filled from the
// caller's start record (and the surface sizes from the start JSON), copied
// whole into the stream and never changed afterwards. Members a stream kind
// does not take from its caller stay zero.
struct stream_params {
    // Carried for the caller's surfaces; no stream operation reads them.
    int32_t surface_width = 0;
    int32_t surface_height = 0;
    int32_t surface_width_second = 0;
    int32_t surface_height_second = 0;
    bool cloud_storage = false; // fed by the cloud-storage engine
    bool to_channel = false;    // a talk to one channel
    bool by_file = false;       // a download of one record file
    void *window = nullptr;
    void *status_callback = nullptr; // void (*)(const char *json, void *user)
    void *user = nullptr;
    void *second_window = nullptr;
    int32_t split_percent = 0; // the main window's share of the picture height
    void *draw_callback = nullptr;
    const void *cover_bitmap = nullptr; // a 24-bit BMP image in memory
    int32_t cover_bitmap_size = 0;
};

// The base of every stream object. Its virtual operations are what the
// per-stream exports and the owner call; a stream kind answers those it
// does not override with the defaults below (-17: not supported by this
// object). Operations come on the caller's thread; their steps run on the
// stream's io context (its stream loop).
class stream_base : public client_base {
public:
    static constexpr int32_t not_supported = -17;

    stream_base(io_context &ctx, int32_t kind, const std::string &type_name, const stream_params &params)
        : client_base(ctx, type_name), m_params(params), m_kind(kind)
    {
    }
    ~stream_base() override;

    int32_t kind() const { return m_kind; }
    // Set by a local stream whose start makes it a member of a synchronous
    // playback: the owner then refuses the time, seek, stream-type and
    // play-mode calls for it.
    bool sync_member() const { return m_sync_member.load(); }
    int32_t play_mode() const { return m_play_mode.load(); }
    const stream_params &params() const { return m_params; }

    // 0: started; any other value makes the owner stop and drop the stream.
    virtual int32_t start(const Json::Value &json, const p2p_device_info &dev) = 0;
    // Called with an empty value before the owner lets the stream go.
    virtual int32_t stop(const Json::Value &json) = 0;
    // Drops the frames queued for decoding; returns once they are gone.
    virtual void clear_decode_frame() {}
    // A frame event from the stream's source; the caller's frame is left
    // empty.
    virtual void input_frame(yd_frame &&frame) = 0;
    virtual int32_t open_sound() { return not_supported; }
    virtual int32_t close_sound() { return not_supported; }
    virtual int32_t open_talk_record() { return not_supported; }
    virtual int32_t close_talk_record() { return not_supported; }
    virtual int32_t talk_voice_change(const yd_cloud_callback_param *) { return not_supported; }
    virtual int32_t start_record(const yd_cloud_callback_param *) { return not_supported; }
    virtual int32_t stop_record() { return not_supported; }
    virtual int32_t capture_picture_v1(const yd_cloud_callback_param *) { return not_supported; }
    virtual int32_t capture_picture(const char *) { return not_supported; }
    virtual int32_t get_current_time(char *, int32_t) { return not_supported; }
    virtual int64_t get_current_time_millisecond() { return 0; }
    virtual int32_t seek_by_time(const std::string &) { return not_supported; }
    virtual int32_t switch_stream_type(const std::string &) { return not_supported; }
    // The owner hands the mode it leaves beside the new one.
    virtual int32_t set_play_mode(int32_t, int32_t) { return not_supported; }
    virtual int32_t set_video_proportion(const char *) { return not_supported; }
    virtual int32_t set_fishsye_mode(int32_t) { return not_supported; }
    virtual int32_t fisheye_mouse_control(const char *) { return not_supported; }
    virtual int32_t fisheye_ptz_control(const char *) { return not_supported; }
    // `record` may be null (the plain export): the main window is meant.
    virtual bool window_in_zoom_status(const void *) { return false; }
    virtual int32_t get_net_stream_info(char *, int32_t) { return not_supported; }
    virtual int32_t adjust_window_split_percent(const void *) { return -1; }
    // The picture on show, sharing its pixels; empty when there is none.
    virtual std::shared_ptr<yd_picture> get_current_picture() { return nullptr; }
    // {left, top, right, bottom} as fractions of the picture.
    virtual int32_t adjust_render_frame_rect(const float *) { return not_supported; }
    virtual int32_t set_volume(int32_t) { return not_supported; }
    virtual int32_t get_volume() { return 0; }
    virtual int32_t set_mute_on() { return not_supported; }
    virtual int32_t set_mute_off() { return not_supported; }
    virtual int32_t set_color(const float *) { return not_supported; }
    virtual int32_t draw_line(const float *, int32_t) { return not_supported; }
    virtual int32_t draw_rect(const float *, int32_t) { return not_supported; }
    virtual int32_t draw_solid_rect(const float *, int32_t, float) { return not_supported; }
    virtual int32_t draw_hollow_circle(const float *, int32_t) { return not_supported; }
    virtual int32_t draw_text(const char *, const float *) { return not_supported; }
    virtual int64_t upload_picture_from_memory(const uint8_t *, int32_t) { return 0; }
    virtual int32_t delete_picture(int32_t) { return not_supported; }
    virtual int32_t draw_picture(int32_t, const float *, float) { return not_supported; }
    virtual int32_t send_talk_data(const uint8_t *, int32_t) { return not_supported; }

    // Tells the application one status on the calling thread, as one line
    // of JSON {"error_code" (code 4 only), "percent" (when >= 0), "status"};
    // nothing while the stream is stopped or has no status callback.
    void notify_play_status(const std::string &status, int32_t percent, int32_t code);
    // Moves a network status (`net_status`) onto the stream's own loop,
    // where it becomes "connecting", "success" or "close". The stream must
    // be held by a shared pointer.
    void notify_net_status(int32_t status);

    // The owner sets itself when it starts the stream and clears itself when
    // it stops it; the stream never keeps it alive.
    void set_owner(const std::weak_ptr<client_impl> &owner)
    {
        std::lock_guard<std::mutex> lock(m_owner_mutex);
        m_owner = owner;
    }
    std::shared_ptr<client_impl> owner() const
    {
        std::lock_guard<std::mutex> lock(m_owner_mutex);
        return m_owner.lock();
    }

    // The name a start gives the stream: the kind's text and the channel,
    // printed unsigned so that a talk to the device itself (channel -1)
    // reads talk_device_4294967295.
    std::string identity_text(const p2p_device_info &dev) const;
    // Unique id and device id from the target (each kept when empty or
    // "empty").
    void set_identity(const p2p_device_info &dev);

protected:
    // Streams set it while they run; status reports go out only then.
    void set_running(bool on) { m_running.store(on ? 1 : 0); }
    void set_sync_member(bool on) { m_sync_member.store(on); }
    void set_play_mode_value(int32_t mode) { m_play_mode.store(mode); }

    // Runs `fn` on the stream loop later; the step holds the stream, so the
    // object outlives its owner's last reference until the step has run.
    // The stream must be held by a shared pointer.
    template <class F> void post_step(F &&fn)
    {
        std::shared_ptr<stream_base> me = self<stream_base>();
        ctx().post_fn([me, fn = std::forward<F>(fn)]() mutable { fn(); });
    }
    // Runs `fn` on the stream loop and returns once it has run (at once on
    // the loop itself); `fun` and `line` name the caller in the log.
    template <class F> void sync_step(F &&fn, const char *fun, int line) { ctx().sync_post(fn, fun, line); }

private:
    const stream_params m_params;
    const int32_t m_kind;
    std::atomic<bool> m_sync_member{false};
    std::atomic<int32_t> m_play_mode{1};
    mutable std::mutex m_owner_mutex;
    std::weak_ptr<client_impl> m_owner;
};

// The transport of a cloud-storage handle.
class cloud_storage_net : public client_base {
public:
    cloud_storage_net(io_context &ctx, void *caller_value)
        : client_base(ctx, "cloud_storage_net"), m_caller_value(caller_value)
    {
    }
    cloud_storage_net(io_context &ctx, void *caller_value, const std::string &type_name)
        : client_base(ctx, type_name), m_caller_value(caller_value)
    {
    }
    void *caller_value() const { return m_caller_value; }

    virtual int32_t start(const Json::Value &json) = 0;
    virtual int32_t start_search(void *callback, void *user) = 0;
    virtual int32_t stop_search() = 0;
    virtual int32_t start_playback(const Json::Value &json, const std::shared_ptr<stream_base> &stream,
                                   const std::string &reason) = 0;
    virtual int32_t start_download(const Json::Value &json, const std::shared_ptr<stream_base> &stream,
                                   const std::string &reason) = 0;
    virtual int32_t stop_playback(const std::string &reason) = 0;
    virtual int32_t stop_download() = 0;
    virtual int32_t stop() = 0;
    virtual int32_t set_play_mode(int32_t mode) = 0;
    // A stream of this kind drained its queue and wants the engine to
    // deliver again.
    virtual void notify_net_frame_status(int32_t kind) { (void)kind; }

private:
    void *m_caller_value;
};

using stream_factory =
    std::function<std::shared_ptr<stream_base>(io_context &ctx, const stream_params &params, int32_t kind)>;
using cloud_storage_factory = std::function<std::shared_ptr<cloud_storage_net>(io_context &ctx, void *caller)>;

// Installs the makers (an empty function makes nothing); returns the old one.
stream_factory set_stream_factory(stream_factory f);
cloud_storage_factory set_cloud_storage_factory(cloud_storage_factory f);
std::shared_ptr<stream_base> make_stream(io_context &ctx, const stream_params &params, int32_t kind);
std::shared_ptr<cloud_storage_net> make_cloud_storage_net(io_context &ctx, void *caller);

} // namespace yd_cloud
