#pragma once
// The playback core of every stream that shows video in a window (live,
// local file, device and cloud-storage playback): frame events are queued
// on the stream loop, audio goes to the audio pump in queue order, video is
// decoded on the media pool (one decode at a time, at most two pictures
// ahead), the pictures are paced by their time stamps and the play mode and
// drawn on the media pool (one draw at a time), incoming frames are recorded
// on request, and the play time and the live statistics are kept.

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include <json/json.h>

#include "audio_wrapper.h"
#include "clock.h"
#include "decoder_base.h"
#include "recorder.h"
#include "render_group.h"
#include "stream_base.h"
#include "yd_frame.h"
#include "yd_picture.h"

namespace yd_cloud {

class stream_play : public stream_base {
public:
    static constexpr uint64_t low_water = 100;
    static constexpr uint64_t decoded_limit = 2;
    // The repaint period of a still picture (pause, cover, nothing new).
    static constexpr int64_t repaint_ms = 40;

    stream_play(io_context &ctx, int32_t kind, const std::string &type_name, const stream_params &params);
    ~stream_play() override;

    using stream_base::start;
    using stream_base::stop;
    // Posts the start step and returns.
    void start();
    // Clears the running flag, posts the stop step and returns once no
    // decode or draw of this stream is in flight any more.
    void stop();

    void clear_decode_frame() override;
    void input_frame(yd_frame &&frame) override;
    int32_t set_play_mode(int32_t mode, int32_t previous) override;

    // The per-stream operations the core answers itself.
    int32_t open_sound() override;
    int32_t close_sound() override;
    int32_t start_record(const yd_cloud_callback_param *record) override;
    int32_t stop_record() override;
    int32_t get_current_time(char *buffer, int32_t length) override;
    int64_t get_current_time_millisecond() override;
    int32_t get_net_stream_info(char *buffer, int32_t length) override;
    std::shared_ptr<yd_picture> get_current_picture() override;

    // Pictures, windows, fisheye, sound level and overlays (stream_view.cpp).
    int32_t capture_picture_v1(const yd_cloud_callback_param *record) override;
    int32_t capture_picture(const char *path) override;
    // The owner switches the stream type itself.
    int32_t switch_stream_type(const std::string &) override { return -1; }
    int32_t set_video_proportion(const char *json) override;
    int32_t set_fishsye_mode(int32_t mode) override;
    int32_t fisheye_mouse_control(const char *json) override;
    int32_t fisheye_ptz_control(const char *json) override;
    bool window_in_zoom_status(const void *record) override;
    int32_t adjust_window_split_percent(const void *record) override;
    int32_t adjust_render_frame_rect(const float *rect) override;
    int32_t set_volume(int32_t volume) override;
    int32_t get_volume() override;
    int32_t set_mute_on() override;
    int32_t set_mute_off() override;
    int32_t set_color(const float *rgb) override;
    int32_t draw_line(const float *lines, int32_t count) override;
    int32_t draw_rect(const float *rects, int32_t count) override;
    int32_t draw_solid_rect(const float *rects, int32_t count, float alpha) override;
    int32_t draw_hollow_circle(const float *circles, int32_t count) override;
    int32_t draw_text(const char *text, const float *rect) override;
    int64_t upload_picture_from_memory(const uint8_t *bytes, int32_t length) override;
    int32_t delete_picture(int32_t id) override;
    int32_t draw_picture(int32_t id, const float *rect, float alpha) override;

    // The control records of the fisheye library made from the caller's
    // JSON: 0, or -3 when it does not parse or names no known action.
    static int32_t mouse_control_record(const char *json, FishEyeControl &out);
    static int32_t ptz_control_record(const char *json, FishEyeControl &out);
    // "proportion" words: anything unknown fills the window.
    static int32_t proportion_code(const std::string &word);

    // The file reader of the local stream; nothing for the others.
    virtual void start_read() = 0;
    virtual void stop_read() = 0;
    virtual void request_data(int32_t kind) { (void)kind; }

    // The time one picture stays on screen: `interval_ms` between its time
    // stamp and the next one's, as the play mode (or for live view the
    // backlog of queued video, -1 when unknown) makes it.
    static int64_t pace_interval(int64_t interval_ms, bool key_frames_only, bool live, int32_t mode,
                                 int64_t backlog_ms);
    // The drop policy of a full queue: the older half keeps only its key
    // frames. Returns how many events went.
    static size_t thin_input(std::deque<yd_frame> &queue);

    uint64_t input_high_water() const { return m_input_high_water; }
    decode_slot &slot() { return m_decode_slot; }
    render_group &renders() { return m_render_group; }
    audio_wrapper &audio() { return m_audio; }
    bool key_frames_only() const { return m_key_frames_only.load(); }
    // Queue sizes as the stream loop last left them, and whether a decode is
    // on the pool (tests).
    size_t queued_frames() const { return m_queued.load(); }
    bool decode_in_flight() const { return m_decoding.load(); }

protected:
    // The decoder's mode for the kinds that let the caller turn off
    // hardware decoding.
    void set_decoder_mode(int32_t mode)
    {
        decode_slot next(mode);
        next.set_did(m_decode_slot.did());
        m_decode_slot = std::move(next);
    }
    // The device id into the log prefixes of the decoder, both windows'
    // renderers and the audio pump, so their lines tell which device's
    // stream they belong to.
    void hand_did_to_parts(const std::string &did)
    {
        m_decode_slot.set_did(did);
        m_render_group.set_did(did);
        m_audio.set_did(did);
    }
    // The input step itself, for a kind that posts its events to the stream
    // loop on its own terms (on the stream loop only).
    void input_on_loop(yd_frame &frame) { input_step(frame); }

private:
    void start_step(uint32_t stops);
    void stop_step();
    void input_step(yd_frame &frame);
    void take_media(yd_frame &frame);
    bool take_next_frame(yd_frame &out);
    void wake_source();
    void decode_next();
    void decode_on_pool(yd_frame frame, uint32_t clears);
    void on_decoded(yd_picture picture, yd_frame key, uint32_t clears);
    void schedule_render();
    int64_t adjust_interval(int64_t interval_ms) const;
    void render_after(yd_picture picture, int64_t delay_ms, bool is_new);
    void render_on_pool(const yd_picture &picture, bool is_new, uint32_t clears);
    void render_video_picture(const yd_picture &picture, bool is_new);
    void record_frame(const yd_frame &frame);
    void count_statistics(const yd_frame_header &h);
    void clear_recording();
    void update_queued() { m_queued.store(m_input_frames.size()); }
    int64_t now_ns() const;
    template <class F> void post_on_pool(F &&fn);
    // The current picture shared on the stream loop; empty for the cover.
    yd_picture copy_current_picture(const char *fun, int line);
    // Runs `fn` on the playback device of the audio pump on the stream
    // loop, where the pump makes and remakes it; `none` before it exists.
    template <class F> int32_t with_playback_device(int32_t none, F &&fn);
    // Runs `fn` on the main window's window renderer, `none` without one.
    template <class F>
    auto with_main_renderer(F &&fn, decltype(fn(std::declval<video_ddraw &>())) none)
        -> decltype(fn(std::declval<video_ddraw &>()));

    timer m_render_timer;
    const uint64_t m_input_high_water;
    std::deque<yd_frame> m_input_frames;
    std::deque<yd_picture> m_decoded_pictures;
    std::atomic<bool> m_decoding{false};
    std::atomic<bool> m_render_scheduled{false};
    bool m_source_paused = false;
    // Touched on the stream loop only: the decode step hands a new key frame
    // back with its picture.
    yd_frame m_key_frame;
    yd_picture m_cover_picture;
    yd_picture m_current_picture;
    int64_t m_next_render_deadline = 0;
    std::atomic<uint64_t> m_current_time_stamp{0};
    std::atomic<uint64_t> m_current_time{0};
    // Used by one decode at a time (the `decoding` flag).
    decode_slot m_decode_slot;
    render_group m_render_group;
    audio_wrapper m_audio;
    std::unique_ptr<recorder> m_recorder;
    std::atomic<bool> m_key_frames_only{false};
    bool m_sound_open = false;
    bool m_recording = false;
    std::string m_record_file_name;
    std::string m_record_picture_name;
    int32_t m_record_max_file_size = 0;
    void *m_record_progress_callback = nullptr;
    void *m_record_progress_user = nullptr;
    std::atomic<bool> m_first_data_seen{false};
    std::atomic<bool> m_time_pending{true};
    std::mutex m_time_lock;
    bool m_has_time = false;
    std::atomic<bool> m_first_video_logged{false};

    int64_t m_stats_window_start = 0;
    uint32_t m_stats_frames = 0;
    uint32_t m_stats_bytes = 0;
    mutable std::mutex m_stats_lock;
    uint32_t m_frame_rate = 0;
    int32_t m_bit_rate = 0;
    uint16_t m_video_width = 0;
    uint16_t m_video_height = 0;

    std::atomic<size_t> m_queued{0};
    // Counts the stops, so that a start's step that runs after a later stop
    // leaves the stream stopped.
    std::atomic<uint32_t> m_stops{0};
    // Counts the clears of the queues (and the stops), so that a picture
    // decoded from a frame taken before one is not shown after it, and one
    // taken for drawing before it does not give the play time after it.
    std::atomic<uint32_t> m_clears{0};
};

// The time range of a record file opened for reading, into `out` as
// "begin time", "end time" (local time texts) and "begin time millisecond",
// "end time millisecond": 0, or -21 without a file or time range.
int32_t record_file_time_info(recorder &file, Json::Value &out);
// The same written as text into `buffer`: 0, -21, or -10 when the text is
// empty or does not fit with its terminating zero.
int32_t copy_record_file_time(recorder &file, char *buffer, int32_t length);

} // namespace yd_cloud
