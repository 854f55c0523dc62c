#include "stream_download.h"

#include "client_wrapper.h"
#include "json_util.h"
#include "log.h"

namespace yd_cloud {

namespace {
// Told instead of "download ok" when the file is not the recording: the
// output file could not be opened, no key frame ever came to begin it, or a
// frame could not be written into it.
constexpr const char *k_download_failed = "download failed";
constexpr int32_t k_status_error = 4;
} // namespace

stream_download::~stream_download()
{
    if (m_recorder)
        m_recorder->close();
}

int32_t stream_download::start(const Json::Value &json, const p2p_device_info &dev)
{
    set_unique_id(identity_text(dev));
    YDC_INFO(play, "[{}] <start>, msg:app call <start>", log_prefix());
    m_file_name = json_text(ydjson::at(json, "file name"));
    m_picture_name = json_text(ydjson::at(json, "picture name"));
    m_max_file_size = ydjson::int_or<int32_t>(ydjson::at(json, "max single file size"), 0);
    if (!params().cloud_storage) {
        m_total_size = ydjson::int_or<uint64_t>(ydjson::at(json, "total_size"), 0);
        if (m_total_size == 0)
            return -40;
    }
    // A stop that comes before the loop has run this step wins.
    const uint32_t stops = m_stops.load();
    post_step([this, stops] {
        if (m_stops.load() == stops)
            m_running.exchange(1);
    });
    return 0;
}

int32_t stream_download::stop(const Json::Value &)
{
    YDC_INFO(play, "[{}] <start>, msg:app call <stop>", log_prefix());
    m_stops.fetch_add(1);
    m_running.exchange(0);
    // The caller may take the file the moment we return, so it is finished
    // here rather than in a step that a busy loop may run later; waiting for
    // the loop instead could hang a caller whose status callback is running.
    finish_file();
    return 0;
}

bool stream_download::finish_file()
{
    std::lock_guard<std::mutex> lock(m_record_lock);
    if (!m_recorder)
        return true;
    const bool finished = m_recorder->close() == recorder::ok;
    m_recorder.reset();
    if (!finished)
        YDC_ERROR(play, "[{}] <finish_file>, but_write_failed, file:{}", log_prefix(), m_file_name);
    return finished;
}

void stream_download::input_frame(yd_frame &&frame)
{
    yd_frame taken(std::move(frame));
    auto me = std::static_pointer_cast<stream_download>(shared_from_this());
    ctx().post_fn([me, f = std::move(taken)]() mutable { me->input_step(f); });
}

void stream_download::input_step(yd_frame &frame)
{
    if (!is_running())
        return;
    switch (frame.type) {
    case media: {
        if (frame.empty() || frame.size < yd_frame_header::size)
            return;
        if (!write_media(frame)) {
            if (m_open_failed)
                YDC_ERROR(play, "[{}] <write_frame>, open:{}", log_prefix(), m_file_name);
            notify_play_status(k_download_failed, -1, k_status_error);
        }
        if (params().cloud_storage)
            return;
        m_received += uint64_t(yd_frame_header::from(frame.data()).payload_length()) + 40;
        const double exact = double(m_received) * 100.0 / double(m_total_size);
        // Compared unclamped: every frame past the announced total tells 100
        // again.
        const int64_t percent = exact >= 2147483647.0 ? 2147483647 : int64_t(exact);
        if (percent != m_last_percent) {
            m_last_percent = int32_t(percent > 100 ? 100 : percent);
            notify_play_status("download percent", m_last_percent, 0);
        }
        break;
    }
    case end_of_data: {
        notify_play_status("download percent", 100, 0);
        notify_play_status("file net end", -1, 0);
        // The file is finished before the caller hears it is there.
        const bool finished = finish_file();
        if (finished && m_written && !m_open_failed && !m_write_failed)
            notify_play_status("download ok", -1, 0);
        else
            notify_play_status(k_download_failed, -1, k_status_error);
        break;
    }
    case batch_done: {
        auto owner_ref = owner();
        if (!owner_ref || !owner_ref->is_running())
            break;
        if (auto net = owner_ref->net())
            net->request_more_packet();
        else if (auto cs = owner_ref->cloud_net())
            cs->notify_net_frame_status(kind());
        break;
    }
    case first_data:
        notify_play_status("network frame arrieved", -1, 0);
        break;
    case progress:
        if (params().cloud_storage)
            notify_play_status("download percent", frame.value, 0);
        break;
    default:
        break;
    }
}

bool stream_download::write_media(const yd_frame &frame)
{
    std::lock_guard<std::mutex> lock(m_record_lock);
    // A stop on the caller's thread may have finished the file while this
    // frame was on its way: it must not begin the file again.
    if (!is_running())
        return true;
    if (m_write_failed)
        return true;
    if (m_recorder)
        return write_to_file(frame);
    // A finished (or refused) output is not begun again by a late frame.
    if (m_written || m_open_failed)
        return true;
    if (frame.data()[yd_frame_header::off_frame_type] != yd_frame_header::type_key)
        return true;
    m_recorder = std::make_unique<recorder>();
    if (m_recorder->open(m_file_name.c_str(), m_picture_name.c_str(), m_max_file_size, false) != 0) {
        m_open_failed = true;
        return false;
    }
    m_written = true;
    return write_to_file(frame);
}

bool stream_download::write_to_file(const yd_frame &frame)
{
    // The day-change report comes back as a write error too, with the frame
    // in the file: only a frame that did not reach it spoils the download.
    if (m_recorder->write_frame(frame) == recorder::ok || !m_recorder->frame_lost())
        return true;
    // Nothing more is written after a lost frame: a file with a hole where
    // the disk was full would look whole to whoever plays it.
    m_write_failed = true;
    YDC_ERROR(play, "[{}] <write_frame>, but_write_failed, file:{}", log_prefix(), m_file_name);
    return false;
}

} // namespace yd_cloud
