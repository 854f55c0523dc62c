#include "stream_play.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>

#include "client_wrapper.h"
#include "json_util.h"
#include "log.h"
#include "media_pool.h"

namespace yd_cloud {

namespace {

uint64_t high_water_of(int32_t kind)
{
    switch (kind) {
    case kind_local: return 800;
    case kind_remote:
    case kind_remote_cs: return 10000;
    default: return 250;
    }
}

yd_frame_header header_of(const yd_frame &f) { return yd_frame_header::from(f.data()); }

bool is_media_with_data(const yd_frame &f) { return f.type == media && !f.empty() && f.size >= yd_frame_header::size; }

uint8_t frame_type_of(const yd_frame &f) { return is_media_with_data(f) ? f.data()[yd_frame_header::off_frame_type] : 0; }

} // namespace

stream_play::stream_play(io_context &ctx, int32_t kind, const std::string &type_name, const stream_params &params)
    : stream_base(ctx, kind, type_name, params), m_render_timer(ctx), m_input_high_water(high_water_of(kind)),
      m_render_group(params.window, reinterpret_cast<draw_callback>(params.draw_callback), params.user,
                     params.second_window, params.split_percent)
{
    if (params.cover_bitmap && params.cover_bitmap_size > 0)
        m_cover_picture = make_cover_picture(static_cast<const uint8_t *>(params.cover_bitmap),
                                             size_t(params.cover_bitmap_size));
}

stream_play::~stream_play()
{
    if (m_recorder)
        m_recorder->close();
}

int64_t stream_play::now_ns() const { return int64_t(clock::instance()->steady_ms()) * 1000000; }

template <class F> void stream_play::post_on_pool(F &&fn)
{
    auto me = self<stream_play>();
    media_pool().post([me, fn = std::forward<F>(fn)]() mutable { fn(*me); });
}

// ---- start and stop --------------------------------------------------------------------

void stream_play::start()
{
    YDC_INFO(play, "[{}] <start>, msg:{}", log_prefix(), "app call <start>");
    m_audio.set_type(type_name());
    const uint32_t stops = m_stops.load();
    post_step([this, stops] { start_step(stops); });
}

void stream_play::start_step(uint32_t stops)
{
    // A stop that came after this start, before the loop got here, wins.
    if (m_stops.load() != stops)
        return;
    m_running.exchange(1);
    start_read();
    if (m_cover_picture.kind == yd_picture::kind_cover && !m_cover_picture.empty()) {
        m_current_picture = m_cover_picture;
        schedule_render();
    }
    if (!m_input_frames.empty())
        decode_next();
}

void stream_play::stop()
{
    YDC_INFO(play, "[{}] <stop>, msg:{}", log_prefix(), "app call <stop>");
    m_stops.fetch_add(1);
    m_running.exchange(0);
    if (ctx().on_own_thread()) {
        // Stopped from a status callback: waiting here would hold up the
        // very loop the decode and draw chains end on. Their steps hold the
        // stream, so it lives until they have run.
        stop_step();
        return;
    }
    // The caller may take the recording the moment we return: the stop step
    // (which closes it) has run by then. On a loop that has ended (the
    // library was shut down, or the loop stopped by force) it runs here, as
    // nothing posted there runs any more.
    auto me = self<stream_play>();
    sync_step([me] { me->stop_step(); }, __func__, __LINE__);
    // The steps already on the pool end quickly once the flag is clear; the
    // group lock is taken once to wait for a draw still in progress. A loop
    // that has ended finishes no decode or draw it had scheduled.
    for (;;) {
        if (ctx().ended() || (!m_decoding.load() && !m_render_scheduled.load())) {
            std::lock_guard<std::mutex> wait_draw(m_render_group.lock());
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
}

void stream_play::stop_step()
{
    ++m_clears;
    stop_read();
    m_render_timer.cancel();
    m_input_frames.clear();
    m_decoded_pictures.clear();
    update_queued();
    m_source_paused = false;
    m_key_frame.reset();
    m_current_picture.release();
    m_current_time_stamp.store(0);
    m_current_time.store(0);
    if (m_recorder) {
        m_recorder->close();
        m_recorder.reset();
    }
    m_sound_open = false;
    clear_recording();
    m_time_pending.store(true);
    m_first_data_seen.store(false);
    {
        std::lock_guard<std::mutex> lock(m_time_lock);
        m_has_time = false;
    }
    m_first_video_logged.store(false);
    m_audio.stop_devices();
}

void stream_play::clear_recording()
{
    m_recording = false;
    m_record_file_name.clear();
    m_record_picture_name.clear();
    m_record_max_file_size = 0;
    m_record_progress_callback = nullptr;
    m_record_progress_user = nullptr;
}

void stream_play::clear_decode_frame()
{
    auto me = self<stream_play>();
    auto step = [me] {
        ++me->m_clears;
        me->m_time_pending.store(true);
        me->m_first_data_seen.store(false);
        {
            std::lock_guard<std::mutex> lock(me->m_time_lock);
            me->m_has_time = false;
        }
        me->m_input_frames.clear();
        me->m_decoded_pictures.clear();
        me->update_queued();
    };
    sync_step(step, "yd_cloud::stream_play::clear_decode_frame", __LINE__);
}

int32_t stream_play::set_play_mode(int32_t mode, int32_t previous)
{
    (void)previous;
    post_step([this, mode] {
        set_play_mode_value(mode);
        if (mode == 1 || mode == 8)
            m_key_frames_only.store(false);
        else if ((mode >= 9 && mode <= 11) || (mode >= 12 && mode <= 16))
            m_key_frames_only.store(true);
        // A pause that came before the first picture ended the render chain
        // with the decoded pictures held back; without a new start here they
        // would wait for ever (nothing else decodes or draws while the
        // pictures ahead are full).
        schedule_render();
    });
    return 0;
}

// ---- input -------------------------------------------------------------------------------

void stream_play::input_frame(yd_frame &&frame)
{
    yd_frame taken(std::move(frame));
    auto me = self<stream_play>();
    ctx().post_fn([me, f = std::move(taken)]() mutable { me->input_step(f); });
}

void stream_play::input_step(yd_frame &frame)
{
    if (!is_running())
        return;
    switch (frame.type) {
    case first_data:
        m_first_data_seen.store(true);
        notify_play_status("network frame arrieved", -1, 0);
        break;
    case end_of_data:
        notify_play_status("file net end", -1, 0);
        m_input_frames.push_back(std::move(frame));
        update_queued();
        decode_next();
        break;
    case batch_done:
        m_source_paused = true;
        if (m_input_frames.size() < low_water) {
            m_source_paused = false;
            wake_source();
        }
        break;
    case media:
        take_media(frame);
        break;
    default:
        break;
    }
}

void stream_play::take_media(yd_frame &frame)
{
    if (!is_media_with_data(frame) || header_of(frame).payload_length() == 0) {
        YDC_WARN(play, "[{}] <input_frame>, but_frame_size_is_zero", log_prefix());
        return;
    }
    const yd_frame_header h = header_of(frame);
    if (kind() == kind_live && h.frame_type() != yd_frame_header::type_audio)
        count_statistics(h);
    record_frame(frame);
    m_input_frames.push_back(std::move(frame));
    if (m_input_frames.size() > m_input_high_water) {
        // Thin the older half to its key frames: what is dropped there could
        // not be shown in time anyway.
        thin_input(m_input_frames);
        YDC_WARN(play, "[{}] ===drop_frame", log_prefix());
    }
    update_queued();
    decode_next();
}

void stream_play::count_statistics(const yd_frame_header &h)
{
    m_stats_bytes += h.payload_length() + 40;
    m_stats_frames += 1;
    const int64_t now = int64_t(clock::instance()->steady_ms());
    if (m_stats_window_start == 0)
        m_stats_window_start = now;
    const int64_t span = now - m_stats_window_start;
    if (span > 1000) {
        std::lock_guard<std::mutex> lock(m_stats_lock);
        m_frame_rate = m_stats_frames;
        m_bit_rate = int32_t(double(uint32_t(m_stats_bytes * 8u)) * 1000.0 / double(span));
        m_video_width = h.width();
        m_video_height = h.height();
        m_stats_frames = 0;
        m_stats_bytes = 0;
        m_stats_window_start = now;
    }
}

bool stream_play::take_next_frame(yd_frame &out)
{
    bool found = false;
    while (!m_input_frames.empty() && !found) {
        yd_frame f = std::move(m_input_frames.front());
        m_input_frames.pop_front();
        if (f.type == media) {
            switch (frame_type_of(f)) {
            case yd_frame_header::type_audio:
                if (m_sound_open && play_mode() == 1)
                    m_audio.render(f);
                break;
            case yd_frame_header::type_key:
            case yd_frame_header::type_virtual_key:
                out = std::move(f);
                found = true;
                break;
            case yd_frame_header::type_other:
                if (!m_key_frames_only.load()) {
                    out = std::move(f);
                    found = true;
                }
                break;
            default:
                break;
            }
        } else if (f.type == end_of_data) {
            notify_play_status("file play end", -1, 0);
        }
    }
    if (m_source_paused && m_input_frames.size() < low_water) {
        m_source_paused = false;
        wake_source();
    }
    update_queued();
    return found;
}

void stream_play::wake_source()
{
    auto owner_ref = owner();
    if (!owner_ref)
        return;
    switch (kind()) {
    case kind_local:
        request_data(2);
        break;
    case kind_remote:
    case kind_remote_cs:
        if (!owner_ref->is_running())
            break;
        if (auto net = owner_ref->net())
            net->request_more_packet();
        else if (auto cs = owner_ref->cloud_net())
            cs->notify_net_frame_status(kind());
        break;
    default:
        break;
    }
}

// ---- decoding ------------------------------------------------------------------------------

void stream_play::decode_next()
{
    if (!is_running() || m_decoded_pictures.size() >= decoded_limit || m_decoding.load())
        return;
    if (m_decoding.exchange(true))
        return;
    yd_frame f;
    if (!take_next_frame(f)) {
        m_decoding.store(false);
        return;
    }
    const uint32_t clears = m_clears.load();
    post_on_pool([f = std::move(f), clears](stream_play &me) mutable { me.decode_on_pool(std::move(f), clears); });
}

void stream_play::decode_on_pool(yd_frame frame, uint32_t clears)
{
    yd_picture picture;
    yd_frame key;
    if (is_running()) {
        // The decoder rewrites the payload in place while it works: a frame
        // that someone else holds too (the recorder's cover picture) is
        // decoded from a copy of our own.
        yd_frame work;
        if (frame.use_count() > 1 && work.init_size(frame.size) == 0) {
            std::memcpy(work.data(), frame.data(), frame.size);
            work.size = frame.size;
        } else {
            work = frame;
        }
        m_decode_slot.decode(work, picture);
        if (frame_type_of(frame) == yd_frame_header::type_key)
            key = std::move(frame);
    }
    auto me = self<stream_play>();
    ctx().post_fn([me, p = std::move(picture), k = std::move(key), clears]() mutable {
        me->on_decoded(std::move(p), std::move(k), clears);
    });
}

void stream_play::on_decoded(yd_picture picture, yd_frame key, uint32_t clears)
{
    if (!key.empty() && is_running())
        m_key_frame = std::move(key);
    m_decoding.store(false);
    // A picture of a frame from before the queues were emptied belongs with
    // the pictures that went then.
    if (!picture.empty() && clears == m_clears.load()) {
        m_decoded_pictures.push_back(std::move(picture));
        schedule_render();
    }
    decode_next();
}

// ---- pacing and drawing ---------------------------------------------------------------------

int64_t stream_play::pace_interval(int64_t interval, bool key_only, bool live, int32_t mode, int64_t backlog_ms)
{
    // A gap in the time stamps (a lost stretch, a jump between recordings)
    // is shown as one ordinary frame interval.
    if (interval > (key_only ? 20000 : 1200))
        interval = 40;
    if (live) {
        // Live view catches up on a backlog instead of following the speed.
        if (backlog_ms >= 1000)
            return interval * 15 / 20;
        if (backlog_ms >= 750)
            return interval * 17 / 20;
        if (backlog_ms >= 500)
            return interval * 19 / 20;
        return interval;
    }
    switch (mode) {
    case 4: return interval * 16;
    case 5: return interval * 8;
    case 6: return interval * 4;
    case 7: return interval * 2;
    case 8:
    case 13: return interval / 2;
    case 9:
    case 14: return interval / 4;
    case 10:
    case 15: return interval / 8;
    case 11:
    case 16: return interval / 16;
    default: return interval;
    }
}

int64_t stream_play::adjust_interval(int64_t interval) const
{
    int64_t backlog = -1;
    if (kind() == kind_live) {
        for (auto it = m_input_frames.rbegin(); it != m_input_frames.rend(); ++it) {
            if (!is_media_with_data(*it) || frame_type_of(*it) == yd_frame_header::type_audio)
                continue;
            const uint64_t ts = header_of(*it).time_stamp();
            const uint64_t cur = m_current_time_stamp.load();
            // Time stamps that went back (a restarted source) leave the pace
            // as it is.
            if (ts != 0 && ts >= cur)
                backlog = int64_t((ts - cur) / 1000);
            break;
        }
    }
    return pace_interval(interval, m_key_frames_only.load(), kind() == kind_live, play_mode(), backlog);
}

size_t stream_play::thin_input(std::deque<yd_frame> &queue)
{
    const size_t half = queue.size() / 2;
    std::deque<yd_frame> kept;
    size_t i = 0;
    for (auto &f : queue) {
        const uint8_t t = frame_type_of(f);
        if (i >= half || t == yd_frame_header::type_key || t == yd_frame_header::type_virtual_key)
            kept.push_back(std::move(f));
        ++i;
    }
    const size_t removed = queue.size() - kept.size();
    queue.swap(kept);
    return removed;
}

void stream_play::schedule_render()
{
    if (!is_running() || m_render_scheduled.exchange(true))
        return;
    if (play_mode() == 2 || m_decoded_pictures.empty()) {
        if (m_current_picture.empty()) {
            m_render_scheduled.store(false);
            return;
        }
        render_after(m_current_picture, repaint_ms, false);
        return;
    }
    const int64_t now = now_ns();
    if (!m_current_picture.empty()) {
        const yd_picture &next = m_decoded_pictures.front();
        const uint64_t a = next.time_stamp, b = m_current_picture.time_stamp;
        int64_t interval = int64_t((a > b ? a - b : b - a) / 1000);
        if (interval == 0)
            interval = 40;
        interval = adjust_interval(interval);
        const int64_t deadline = interval * 1000000 + m_next_render_deadline;
        const int64_t wait = (deadline - now) / 1000000;
        if (wait >= 80) {
            render_after(m_current_picture, repaint_ms, false);
            return;
        }
        m_current_picture = std::move(m_decoded_pictures.front());
        m_decoded_pictures.pop_front();
        m_next_render_deadline = wait >= -2 ? deadline : now;
        decode_next();
        if (play_mode() == 3)
            set_play_mode_value(2);
        render_after(m_current_picture, wait, true);
        return;
    }
    m_current_picture = std::move(m_decoded_pictures.front());
    m_decoded_pictures.pop_front();
    m_next_render_deadline = now;
    decode_next();
    if (play_mode() == 3)
        set_play_mode_value(2);
    render_after(m_current_picture, 0, true);
}

void stream_play::render_after(yd_picture picture, int64_t delay_ms, bool is_new)
{
    const uint32_t clears = m_clears.load();
    if (delay_ms > 3) {
        m_render_timer.expires_after(std::chrono::milliseconds(delay_ms));
        auto me = self<stream_play>();
        m_render_timer.async_wait([me, p = std::move(picture), is_new, clears](const boost::system::error_code &ec) {
            if (me->is_running() && !ec)
                me->post_on_pool([p, is_new, clears](stream_play &s) { s.render_on_pool(p, is_new, clears); });
            else
                me->m_render_scheduled.store(false);
        });
        return;
    }
    post_on_pool([p = std::move(picture), is_new, clears](stream_play &s) { s.render_on_pool(p, is_new, clears); });
}

void stream_play::render_on_pool(const yd_picture &picture, bool is_new, uint32_t clears)
{
    // A picture taken for drawing before the queues were emptied is shown,
    // but it is no news of the delivery that follows.
    render_video_picture(picture, is_new && clears == m_clears.load());
    auto me = self<stream_play>();
    ctx().post_fn([me] {
        me->m_render_scheduled.store(false);
        me->schedule_render();
    });
}

void stream_play::render_video_picture(const yd_picture &picture, bool is_new)
{
    if (!is_running())
        return;
    if (picture.kind != yd_picture::kind_cover) {
        m_current_time_stamp.store(picture.time_stamp);
        m_current_time.store(picture.absolute_time);
        if (is_new && m_time_pending.load() && m_first_data_seen.load()) {
            m_time_pending.store(false);
            std::lock_guard<std::mutex> lock(m_time_lock);
            m_has_time = true;
        }
    }
    if (m_render_group.render(picture) == 0 && !m_first_video_logged.exchange(true))
        YDC_INFO(play, "[{}] render first video", log_prefix());
}

// ---- recording --------------------------------------------------------------------------------

void stream_play::record_frame(const yd_frame &frame)
{
    if (!m_recording)
        return;
    if (m_recorder) {
        m_recorder->write_frame(frame);
        return;
    }
    const uint8_t t = frame_type_of(frame);
    const bool with_key = t == yd_frame_header::type_virtual_key && !m_key_frame.empty();
    if (t != yd_frame_header::type_key && !with_key)
        return;
    m_recorder = std::make_unique<recorder>();
    // A failed open leaves the recorder in place: it refuses every frame
    // until the recording is stopped.
    if (m_recorder->open(m_record_file_name.c_str(), m_record_picture_name.c_str(), m_record_max_file_size, false) !=
        0)
        return;
    m_recorder->progress_callback = reinterpret_cast<record_progress_callback>(m_record_progress_callback);
    m_recorder->progress_user = m_record_progress_user;
    if (with_key) {
        // The file must begin with a picture the decoder can start from; the
        // kept key frame goes first, marked decode-only.
        uint8_t &flags = m_key_frame.data()[yd_frame_header::off_flags];
        const uint8_t saved = flags;
        flags = uint8_t(saved | yd_frame_header::flag_decode_only);
        m_recorder->write_frame(m_key_frame);
        flags = saved;
    }
    m_recorder->write_frame(frame);
}

// ---- per-stream operations ----------------------------------------------------------------------

int32_t stream_play::open_sound()
{
    post_step([this] {
        m_sound_open = true;
        m_audio.start_capture();
    });
    return 0;
}

int32_t stream_play::close_sound()
{
    post_step([this] {
        m_sound_open = false;
        m_audio.stop_devices();
    });
    return 0;
}

int32_t stream_play::start_record(const yd_cloud_callback_param *record)
{
    if (!record)
        return -8;
    Json::Value root;
    if (!record->json || !parse_json(record->json, &root) || !root.isObject())
        return -3;
    std::string file = json_text(ydjson::at(root, "file name"));
    std::string picture = json_text(ydjson::at(root, "picture name"));
    const int32_t size = ydjson::int_or<int32_t>(ydjson::at(root, "max single file size"), 0);
    // What the recorder would refuse at the first key frame is told now, so
    // that a caller does not wait for a file that will never come.
    const int32_t target = recorder::check_write_target(file.c_str());
    if (target != recorder::ok)
        return target;
    // A folder of that name can never be opened as the file.
    std::error_code ec;
    if (std::filesystem::is_directory(std::filesystem::u8path(file), ec))
        return recorder::error_open;
    void *cb = record->callback, *user = record->user;
    post_step([this, file, picture, size, cb, user] {
        m_recording = true;
        m_record_file_name = file;
        m_record_picture_name = picture;
        m_record_max_file_size = size;
        m_record_progress_callback = cb;
        m_record_progress_user = user;
    });
    return 0;
}

int32_t stream_play::stop_record()
{
    auto me = self<stream_play>();
    auto step = [me] {
        me->clear_recording();
        if (me->m_recorder) {
            me->m_recorder->close();
            me->m_recorder.reset();
        }
    };
    sync_step(step, "yd_cloud::stream_play::stop_record", __LINE__);
    return 0;
}

int32_t stream_play::get_current_time(char *buffer, int32_t length)
{
    uint64_t value = 0;
    {
        std::lock_guard<std::mutex> lock(m_time_lock);
        if (m_has_time)
            value = m_current_time.load();
    }
    if (value == 0 || value > uint64_t(INT64_MAX / 2))
        return -1;
    // A device's frames show its own clock; the cloud platform's are UTC
    // instants, told in local time as the application gives them.
    const std::string text = kind() == kind_remote_cs ? usec_to_local_time_string(int64_t(value))
                                                      : usec_to_time_string(int64_t(value));
    if (text.empty())
        return -1;
    if (!buffer || length <= 0 || text.size() >= size_t(length))
        return -10;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return 0;
}

int64_t stream_play::get_current_time_millisecond()
{
    uint64_t value = 0;
    {
        std::lock_guard<std::mutex> lock(m_time_lock);
        if (m_has_time)
            value = m_current_time.load();
    }
    return value == 0 ? 0 : int64_t((value + 500) / 1000);
}

int32_t stream_play::get_net_stream_info(char *buffer, int32_t length)
{
    if (!buffer || length <= 0)
        return -1;
    uint32_t fr;
    int32_t br;
    uint16_t w, h;
    {
        std::lock_guard<std::mutex> lock(m_stats_lock);
        fr = m_frame_rate;
        br = m_bit_rate;
        w = m_video_width;
        h = m_video_height;
    }
    std::memset(buffer, 0, size_t(length));
    const int n = std::snprintf(buffer, size_t(length), "{\"frame rate\": %d, \"bit rate\": %d, \"width\": %d, \"height\": %d}",
                                int(fr), int(br), int(w), int(h));
    if (n < 0 || n >= length)
        std::memset(buffer, 0, size_t(length));
    return 0;
}

std::shared_ptr<yd_picture> stream_play::get_current_picture()
{
    auto out = std::make_shared<yd_picture>();
    auto me = self<stream_play>();
    auto step = [me, &out] {
        if (me->m_current_picture.kind != yd_picture::kind_cover)
            *out = me->m_current_picture;
    };
    sync_step(step, "yd_cloud::stream_play::get_current_picture", __LINE__);
    return out;
}

} // namespace yd_cloud
