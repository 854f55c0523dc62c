/*
 * Implements starting and stopping for the stream kinds that play, and the file reading behind
 * local playback. A local stream reads in batches: request_data starts a task on the media pool,
 * which posts frames to the stream loop until the batch is full, the file ends or reading is
 * stopped. Seeking stops that task, moves the file position and raises a generation number, by
 * which frames queued from the old place are recognised and dropped.
 */
#include "stream_kinds.h"

#include <cstdio>
#include <ctime>

#include "json_util.h"
#include "log.h"
#include "media_pool.h"

namespace yd_cloud {

// Gives microseconds since 1970: "1970-01-02 00:00:01" is 86401 seconds, so 86401000000. Text
// without all six numbers gives 0, as does a time before 1970.
uint64_t time_string_to_usec(const std::string &text)
{
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s) != 6)
        return 0;
    struct tm t {};
    // struct tm counts years from 1900 and months from 0, so March 2024 is stored as 124 and 2.
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    t.tm_sec = s;
    // On the clock the file's frames were stamped with, as its times are told
    // (usec_to_time_string): no zone of this computer enters it.
    const time_t secs = timegm(&t);
    if (secs == time_t(-1) || secs < 0)
        return 0;
    return uint64_t(int64_t(secs)) * 1000000u;
}

// ---- live and remote -------------------------------------------------------------------------

void stream_live::take_start_options(const Json::Value &json, const p2p_device_info &dev)
{
    set_identity(dev);
    hand_did_to_parts(did());
    if (ydjson::flag_or(ydjson::at(json, "disable hardware decode"), false))
        set_decoder_mode(software_only);
}

int32_t stream_live::start(const Json::Value &json, const p2p_device_info &dev)
{
    // Options come first, so that the decoder mode is chosen before playback starts.
    take_start_options(json, dev);
    stream_play::start();
    return 0;
}

int32_t stream_live::stop(const Json::Value &)
{
    stream_play::stop();
    return 0;
}

// ---- local file --------------------------------------------------------------------------------

stream_local::~stream_local()
{
    if (m_reader)
        m_reader->close();
}

int32_t stream_local::start(const Json::Value &json, const p2p_device_info &dev)
{
    take_start_options(json, dev);
    const std::string file = json_text(ydjson::at(json, "file name"));
    set_sync_member(ydjson::flag_or(ydjson::at(json, "sync play"), false));
    if (m_reader)
        m_reader->close();
    m_reader.reset(new (std::nothrow) recorder);
    if (!m_reader)
        return -7;
    const int32_t r = m_reader->open(file.c_str(), nullptr, 0, true);
    // A member of synchronous playback only has its file opened here and is not started.
    if (r == 0 && !sync_member())
        stream_play::start();
    return r;
}

void stream_local::input_frame(yd_frame &&frame)
{
    // Noted when the frame is posted and compared when the step runs, so a seek in between
    // discards the frame.
    const uint32_t generation = m_read_generation.load();
    yd_frame taken(std::move(frame));
    auto me = self<stream_local>();
    ctx().post_fn([me, generation, f = std::move(taken)]() mutable {
        if (generation == me->m_read_generation.load())
            me->input_on_loop(f);
    });
}

void stream_local::start_read()
{
    // Set before the task is posted, or the loop could see false and end without reading. An
    // earlier task must have finished, since its future is replaced here.
    m_reading.store(true);
    auto done = std::make_shared<std::promise<void>>();
    m_read_task_done = done->get_future().share();
    m_has_read_task = true;
    auto me = self<stream_local>();
    media_pool().post([me, done] { me->read_loop(done); });
}

void stream_local::read_loop(std::shared_ptr<std::promise<void>> done)
{
    int count = 0;
    while (is_running() && m_reading.load() && m_reader) {
        // Announced once ahead of the first frame; seek_by_time clears the flag, so it is
        // announced again from the new place.
        if (!m_first_data_sent.load()) {
            yd_frame first;
            first.type = first_data;
            input_frame(std::move(first));
            m_first_data_sent.store(true);
        }
        yd_frame f = m_reader->read_frame();
        const bool end = f.type == end_of_data;
        input_frame(std::move(f));
        if (end)
            break;
        // With a batch_frames of 25, the 25th frame makes 25 > 24 and ends the batch. The end of
        // the file leaves the loop earlier, without a batch_done.
        if (++count > batch_frames - 1) {
            yd_frame batch;
            batch.type = batch_done;
            input_frame(std::move(batch));
            break;
        }
    }
    // wait_read_task blocks on this with no timeout, so it is set only after the last frame has
    // been handed on.
    done->set_value();
}

void stream_local::wait_read_task()
{
    if (!m_has_read_task)
        return;
    if (m_read_task_done.valid())
        m_read_task_done.wait();
}

void stream_local::stop_read()
{
    // Cleared before waiting, so the loop stops after its current frame rather than finishing the
    // batch. The read task must not call this itself, as it would wait for its own end.
    m_reading.store(false);
    wait_read_task();
}

void stream_local::request_data(int32_t kind)
{
    if (kind != 2)
        return;
    // The previous batch is ended first, so that two tasks do not read from the same reader.
    m_reading.store(false);
    wait_read_task();
    start_read();
}

int32_t stream_local::seek_by_time(const std::string &time_text)
{
    if (!m_reader)
        return -1;
    auto me = self<stream_local>();
    // The step refers to the caller's time_text, so it must have run before this method returns.
    auto step = [me, &time_text] {
        me->m_reading.store(false);
        // Waiting comes before the generation is raised: a frame the task posted after the raise
        // would carry the new number and pass as one from the new place.
        me->wait_read_task();
        // What the reader handed on while we waited is queued behind this
        // step and belongs to the place we leave.
        me->m_read_generation.fetch_add(1);
        if (me->m_reader && me->m_reader->file())
            me->m_reader->file()->seek(time_string_to_usec(time_text));
        me->clear_decode_frame();
        me->m_first_data_sent.store(false);
        // A seek after the end of the file reads again; a stopped stream
        // stays stopped.
        if (me->is_running())
            me->start_read();
    };
    sync_step(step, "yd_cloud::stream_local::seek_by_time", __LINE__);
    // The result of the file's own seek is not passed on, so 0 does not say that the time was
    // found.
    return 0;
}

// ---- synchronous playback handle --------------------------------------------------------------------

int32_t stream_sync::start(const Json::Value &, const p2p_device_info &dev)
{
    set_did(dev.did);
    YDC_INFO(play, "[{}] <start>, msg:app call <start>", log_prefix());
    post_step([this] { set_running(true); });
    return 0;
}

int32_t stream_sync::stop(const Json::Value &)
{
    YDC_INFO(play, "[{}] <start>, msg:app call <stop>", log_prefix());
    return 0;
}

} // namespace yd_cloud
