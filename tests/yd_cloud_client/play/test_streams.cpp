// The playing streams over their core: pacing by time stamps and play mode
// (on the manual clock), live catch-up, the drop policy, status texts, the
// play time, the recording tap, the local file reader with its batches and
// its seek, and the facade around a cloud-storage download. Video is real
// H.264 made by ffmpeg and drawn into memory windows.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <future>
#include <functional>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "client_wrapper.h"
#include "clock.h"
#include "json_util.h"
#include "log.h"
#include "media_pool.h"
#include "idle_stun_mng.h"
#include "p2p_managers.h"
#include "p2p_types.h"
#include "record_test_util.h"
#include "recorder.h"
#include "stream_net.h"
#include "p2p/transport_stand_in.h"
#include "stream_download.h"
#include "stream_install.h"
#include "stream_kinds.h"
#include "stream_play.h"
#include "memory_window.h"
#include "stream_test_util.h"
#include "test_stream_loop.h"
#include "yd_cloud_window.h"
#include "yd_cloud_lifecycle.h"
#include "io_pool.h"

using namespace yd_cloud;
using cloud_test::eventually;
using cloud_test::manual_time;
using cloud_test::memory_window;
using namespace stream_test;

namespace {

// H.264 made once for the whole program: 176x144, a key frame every 5.
const std::vector<record_test::media_unit> &h264_units()
{
    static record_test::temp_dir dir;
    static const std::vector<record_test::media_unit> units = record_test::make_video(dir, "libx264", 20, 5, 176, 144);
    return units;
}

// Frame `i` of the H.264 stream, 40 ms apart.
yd_frame video(size_t i, uint64_t step_us = 40000)
{
    const auto &u = h264_units().at(i);
    return media_frame(u.key ? 'I' : 'P', uint32_t(i + 1), (i + 1) * step_us, u.payload);
}

} // namespace

// ---- pacing rules ------------------------------------------------------------------------

TEST(StreamPacing, IntervalFollowsModeGapAndLiveBacklog)
{
    struct row {
        const char *what;
        int64_t interval;
        bool key_only, live;
        int32_t mode;
        int64_t backlog;
        int64_t expected;
    };
    const row rows[] = {
        {"normal", 40, false, false, 1, -1, 40},
        {"16 times slower", 40, false, false, 4, -1, 640},
        {"2 times slower", 40, false, false, 7, -1, 80},
        {"2 times faster", 40, false, false, 8, -1, 20},
        {"16 times faster", 4000, true, false, 11, -1, 250},
        {"reverse as is", 40, true, false, 12, -1, 40},
        {"8 times reverse", 400, true, false, 15, -1, 50},
        {"gap of 5 s shown as 40 ms", 5000, false, false, 1, -1, 40},
        {"key frames only: 20 s gap kept, then scaled", 20000, true, false, 9, -1, 5000},
        {"key frames only: beyond 20 s clamped", 20001, true, false, 9, -1, 10},
        {"live below 500 ms", 40, false, true, 1, 499, 40},
        {"live 600 ms at 95 %", 40, false, true, 1, 600, 38},
        {"live 800 ms at 85 %", 40, false, true, 1, 800, 34},
        {"live from 1000 ms at 75 %", 40, false, true, 1, 1000, 30},
        {"live ignores the speed", 40, false, true, 4, -1, 40},
        {"unknown mode unchanged", 40, false, false, 99, -1, 40},
    };
    for (const row &r : rows)
        EXPECT_EQ(stream_play::pace_interval(r.interval, r.key_only, r.live, r.mode, r.backlog), r.expected) << r.what;
}

TEST(StreamPacing, FullQueueKeepsOnlyKeyFramesOfItsOlderHalf)
{
    // 251 events (one above the live mark): the first 125 hold two key
    // frames and a 'V'; audio, 'P' and events go, the later half stays.
    std::deque<yd_frame> q;
    for (int i = 0; i < 251; ++i) {
        uint8_t t = i % 3 == 0 ? 'A' : 'P';
        if (i == 10 || i == 70)
            t = 'I';
        if (i == 40)
            t = 'V';
        if (i == 20) {
            q.push_back(event(batch_done));
            continue;
        }
        q.push_back(media_frame(t, uint32_t(i), uint64_t(i), junk(4)));
    }
    EXPECT_EQ(stream_play::thin_input(q), 122u);
    ASSERT_EQ(q.size(), 129u);
    EXPECT_EQ(yd_frame_header::from(q[0].data()).sequence(), 10u);
    EXPECT_EQ(yd_frame_header::from(q[1].data()).sequence(), 40u);
    EXPECT_EQ(yd_frame_header::from(q[2].data()).sequence(), 70u);
    EXPECT_EQ(yd_frame_header::from(q[3].data()).sequence(), 125u);
}

TEST(StreamPacing, SeekTimeReadsTheZoneTheTimeIsReportedIn)
{
    const char *old = std::getenv("TZ");
    const std::string saved = old ? old : "";
    for (const char *zone : {"UTC", "Asia/Shanghai", "America/New_York", "Europe/Berlin"}) {
        setenv("TZ", zone, 1);
        tzset();
        for (int64_t secs : {int64_t(1700000000), int64_t(1719835200), int64_t(4102444800)}) { // 2100: past 2038
            const std::string text = usec_to_time_string(secs * 1000000);
            EXPECT_EQ(time_string_to_usec(text), uint64_t(secs) * 1000000u) << zone << " " << text;
        }
    }
    EXPECT_EQ(time_string_to_usec("not a time"), 0u);
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

// ---- the core on its loop -----------------------------------------------------------------

class StreamCore : public ::testing::Test {
protected:
    void SetUp() override { h264_units(); }

    // Moves the manual clock on `step` ms at a time until the stream shows
    // its next picture; the milliseconds that took (-1 past `limit`), and in
    // `advanced` how far the play time moved. Each step settles first: the
    // render chain waits on its timer again (one chain per stream: nothing
    // of it is in flight) and the decoder has caught up.
    int ms_to_next(manual_clock &clk, stream_play &s, int step, int limit, int64_t *advanced = nullptr)
    {
        auto settle = [&] {
            EXPECT_TRUE(eventually([&] {
                loop.drain();
                return clk.pending() > 0 && !s.decode_in_flight();
            }));
        };
        settle();
        const int64_t before = s.get_current_time_millisecond();
        for (int ms = step; ms <= limit; ms += step) {
            clk.advance(uint64_t(step));
            settle();
            const int64_t now = s.get_current_time_millisecond();
            if (now != before) {
                if (advanced)
                    *advanced = now - before;
                return ms;
            }
        }
        return -1;
    }

    cloud_test::loop loop;
    status_log log;
    memory_window window;
};

TEST_F(StreamCore, PicturesFollowTheirTimeStampsAndTheSpeed)
{
    manual_time mt;
    auto s = std::make_shared<stream_remote>(loop.ctx, kind_remote, params_with(&log, &window.rec));
    p2p_device_info dev;
    dev.did = "DEV1";
    dev.channel = 3;
    ASSERT_EQ(s->start(Json::Value(Json::objectValue), dev), 0);
    EXPECT_EQ(s->unique_id(), "remote_3");
    s->input_frame(event(first_data));
    for (size_t i = 0; i < 12; ++i)
        s->input_frame(video(i));
    ASSERT_TRUE(eventually([&] { return s->get_current_time_millisecond() != 0; }));
    EXPECT_TRUE(eventually([&] { return window.presented() > 0; }));

    // Steps of 10 ms of the manual clock: the milliseconds until the next
    // picture shows; pictures come one by one, in order.
    auto next = [&](int limit) {
        int64_t advanced = 0;
        const int ms = ms_to_next(*mt.clock, *s, 10, limit, &advanced);
        if (ms > 0) {
            EXPECT_EQ(advanced, 40) << "one picture on";
        }
        return ms;
    };
    EXPECT_EQ(next(200), 40);
    EXPECT_EQ(next(200), 40);

    // A new speed counts from the next picture on: the one already timed
    // keeps its time.
    s->set_play_mode(4, 1); // 16 times slower
    loop.drain();
    EXPECT_EQ(next(200), 40);
    EXPECT_EQ(next(1000), 640);

    s->set_play_mode(2, 4); // pause: repainted, never advanced
    loop.drain();
    const uint64_t painted = window.presented();
    EXPECT_EQ(next(400), -1);
    EXPECT_GT(window.presented(), painted + 5);

    s->set_play_mode(3, 2); // one picture, then paused again
    loop.drain();
    EXPECT_GE(next(200), 0);
    EXPECT_EQ(next(400), -1);
    EXPECT_EQ(s->play_mode(), 2);

    // 2 times faster: late after the pause, the next picture comes with the
    // next repaint at the latest; then they are paced.
    s->set_play_mode(8, 2);
    loop.drain();
    const int first = next(200);
    EXPECT_GE(first, 10);
    EXPECT_LE(first, 40);
    EXPECT_EQ(next(200), 20);
    EXPECT_EQ(next(200), 20);
    s->stop(Json::Value());
}

TEST_F(StreamCore, PlayTimeNeedsTheFirstDataNoticeAndStopClearsIt)
{
    auto s = std::make_shared<stream_live>(loop.ctx, kind_live, params_with(&log, &window.rec));
    p2p_device_info dev;
    dev.channel = 0;
    ASSERT_EQ(s->start(Json::Value(Json::objectValue), dev), 0);
    for (size_t i = 0; i < 5; ++i)
        s->input_frame(video(i));
    ASSERT_TRUE(eventually([&] { return window.presented() >= 3; }));
    char buf[32];
    EXPECT_EQ(s->get_current_time(buf, sizeof buf), -1) << "no time before the source's first-data notice";
    EXPECT_EQ(s->get_current_time_millisecond(), 0);

    s->input_frame(event(first_data));
    for (size_t i = 5; i < 10; ++i)
        s->input_frame(video(i));
    ASSERT_TRUE(eventually([&] { return s->get_current_time_millisecond() != 0; }));
    EXPECT_TRUE(log.wait_for("network frame arrieved"));
    const int64_t ms = s->get_current_time_millisecond();
    // Pictures decoded before the notice may be the first to give the time.
    EXPECT_GE(ms, int64_t((k_base_time + 40000) / 1000));
    EXPECT_LE(ms, int64_t((k_base_time + 10 * 40000) / 1000));
    ASSERT_EQ(s->get_current_time(buf, 20), 0);
    EXPECT_EQ(std::string(buf), usec_to_time_string(ms * 1000));
    EXPECT_EQ(s->get_current_time(buf, 19), -10) << "19 characters and the zero do not fit in 19 bytes";

    // A picture with pixels was drawn into the caller's memory.
    bool drawn = false;
    for (uint32_t p : window.pixels)
        drawn |= p != 0;
    EXPECT_TRUE(drawn);

    s->stop(Json::Value());
    EXPECT_EQ(s->get_current_time_millisecond(), 0);
    EXPECT_EQ(s->get_current_time(buf, sizeof buf), -1);
}

TEST_F(StreamCore, APictureDecodedFromBeforeAClearIsNotShownAfterIt)
{
    auto s = std::make_shared<stream_live>(loop.ctx, kind_live, params_with(&log, &window.rec));
    ASSERT_EQ(s->start(Json::Value(Json::objectValue), p2p_device_info()), 0);
    s->input_frame(event(first_data));
    s->input_frame(video(0));
    ASSERT_TRUE(eventually([&] { return s->get_current_time_millisecond() != 0; }));

    // Every worker of the media pool held: the next frame's decode waits
    // there while the source restarts (a seek, a new speed).
    std::promise<void> gate;
    std::shared_future<void> held = gate.get_future().share();
    std::atomic<int> holding{0};
    for (size_t i = 0; i < media_worker_pool::thread_count; ++i)
        media_pool().post([held, &holding] {
            ++holding;
            held.wait();
        });
    ASSERT_TRUE(eventually([&] { return holding.load() == int(media_worker_pool::thread_count); }));
    s->input_frame(video(5));
    ASSERT_TRUE(eventually([&] {
        loop.drain();
        return s->decode_in_flight();
    }));
    s->clear_decode_frame();
    s->input_frame(event(first_data));
    loop.drain();
    EXPECT_EQ(s->get_current_time_millisecond(), 0);

    gate.set_value();
    ASSERT_TRUE(eventually([&] {
        loop.drain();
        return !s->decode_in_flight();
    }));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    loop.drain();
    EXPECT_EQ(s->get_current_time_millisecond(), 0) << "the picture of a frame from before the clear was shown";
    s->stop(Json::Value());
}

TEST_F(StreamCore, APictureDueBeforeAClearGivesNoPlayTimeAfterIt)
{
    manual_time mt;
    auto s = std::make_shared<stream_live>(loop.ctx, kind_live, params_with(&log, &window.rec));
    ASSERT_EQ(s->start(Json::Value(Json::objectValue), p2p_device_info()), 0);
    // Paused before the first picture: both pictures wait decoded.
    s->set_play_mode(2, 1);
    s->input_frame(event(first_data));
    s->input_frame(video(0));
    s->input_frame(video(1));
    ASSERT_TRUE(eventually([&] {
        loop.drain();
        return s->queued_frames() == 0 && !s->decode_in_flight();
    }));
    // On again: the first is shown at once, the second waits 40 ms on the
    // timer.
    s->set_play_mode(1, 2);
    ASSERT_TRUE(eventually([&] {
        loop.drain();
        return s->get_current_time_millisecond() != 0 && mt.clock->pending() > 0;
    }));
    const uint64_t drawn = window.presented();

    // The source restarts while that picture is due.
    s->clear_decode_frame();
    s->input_frame(event(first_data));
    loop.drain();
    mt.clock->advance(40);
    ASSERT_TRUE(eventually([&] { return window.presented() > drawn; }));
    loop.drain();
    EXPECT_EQ(s->get_current_time_millisecond(), 0) << "a picture taken before the restart gave the play time";
    s->stop(Json::Value());
}

TEST_F(StreamCore, EndOfDataIsToldWhenItArrivesAndWhenItIsReached)
{
    auto s = std::make_shared<stream_remote>(loop.ctx, kind_remote, params_with(&log));
    ASSERT_EQ(s->start(Json::Value(Json::objectValue), p2p_device_info()), 0);
    s->input_frame(event(first_data));
    for (size_t i = 0; i < 6; ++i)
        s->input_frame(video(i));
    s->input_frame(event(end_of_data));
    ASSERT_TRUE(log.wait_for("file play end"));
    const auto texts = log.snapshot();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], "network frame arrieved");
    EXPECT_EQ(texts[1], "file net end");
    EXPECT_EQ(texts[2], "file play end");

    // Zero-length frames are dropped; events after stop are released unread.
    s->input_frame(media_frame('I', 1, 1, {}));
    s->stop(Json::Value());
    s->input_frame(event(end_of_data));
    loop.drain();
    EXPECT_EQ(log.count("file net end"), 1u);
    EXPECT_EQ(s->queued_frames(), 0u);
}

TEST_F(StreamCore, AudioReachesThePumpOnlyWithSoundOpenAtNormalSpeed)
{
    // No window and no sound device: what counts is whether the pump made
    // its playback device for the frames. The null back end is this case's alone.
    struct null_sound { null_sound() { setenv("YD_CLOUD_AUDIO", "null", 1); } ~null_sound() { unsetenv("YD_CLOUD_AUDIO"); } } sound;
    auto s = std::make_shared<stream_live>(loop.ctx, kind_live, params_with(&log));
    ASSERT_EQ(s->start(Json::Value(Json::objectValue), p2p_device_info()), 0);
    auto audio = [&](uint32_t n) {
        yd_frame f = media_frame('A', n, n * 20000, std::vector<uint8_t>(160, 0xD5));
        uint8_t *h = f.data();
        yd_frame_header::put(h, yd_frame_header::off_sample_rate, 4, 8000);
        h[yd_frame_header::off_channels] = 1;
        h[yd_frame_header::off_bits] = 16;
        return f;
    };
    // The device is made on the stream's loop: asked there, after what was
    // posted before.
    auto played = [&] {
        std::promise<bool> made;
        loop.ctx.post_fn([&] { made.set_value(s->audio().playback_device() != nullptr); });
        return made.get_future().get();
    };
    // Frames are taken as video decoding pulls them: a video frame behind
    // the audio pulls it through.
    s->input_frame(audio(1));
    s->input_frame(video(0));
    ASSERT_TRUE(eventually([&] { return s->queued_frames() == 0; }));
    EXPECT_FALSE(played()) << "sound closed: dropped";

    ASSERT_EQ(s->open_sound(), 0);
    s->set_play_mode(2, 1);
    s->input_frame(audio(2));
    s->input_frame(video(1));
    ASSERT_TRUE(eventually([&] { return s->queued_frames() == 0; }));
    EXPECT_FALSE(played()) << "paused: dropped";

    s->set_play_mode(1, 2);
    s->input_frame(audio(3));
    s->input_frame(video(2));
    EXPECT_TRUE(eventually(played));
    s->stop(Json::Value());
}

TEST_F(StreamCore, RecordingBeginsAtAKeyFrameAndReadsBack)
{
    record_test::temp_dir dir;
    auto s = std::make_shared<stream_live>(loop.ctx, kind_live, params_with(&log));
    ASSERT_EQ(s->start(Json::Value(Json::objectValue), p2p_device_info()), 0);

    // The recorder's refusals reach the caller at once.
    const std::string blocker = dir.path("plain_file");
    std::fclose(std::fopen(blocker.c_str(), "w"));
    struct refused {
        std::string json;
        int32_t code;
    };
    const refused refusals[] = {
        {"{\"file name\": \"" + dir.path("no_extension") + "\"}", recorder::error_no_extension},
        {"{}", recorder::error_no_extension},
        {"{\"file name\": \"" + blocker + "/x.ydf\"}", recorder::error_directory},
        // A folder of that name: the file could never be made.
        {"{\"file name\": \"" + dir.path("folder.ydf") + "\"}", recorder::error_open},
    };
    ASSERT_TRUE(std::filesystem::create_directory(dir.path("folder.ydf")));
    for (const refused &r : refusals) {
        yd_cloud_callback_param bad{r.json.c_str(), nullptr, nullptr};
        EXPECT_EQ(s->start_record(&bad), r.code) << r.json;
    }
    yd_cloud_callback_param broken{"{not json", nullptr, nullptr};
    EXPECT_EQ(s->start_record(&broken), -3);

    struct c {
        const char *what;
        std::vector<uint8_t> types; // fed before the recording starts, then after
        std::vector<uint8_t> after;
        std::vector<uint8_t> expected; // frame types read back
        bool first_decode_only;
    };
    const c cases[] = {
        {"'P' frames wait for the next key frame", {'I'}, {'P', 'P', 'I', 'P'}, {'I', 'P'}, false},
        {"a 'V' frame starts with the kept key frame", {'I', 'P'}, {'V', 'P'}, {'I', 'V', 'P'}, true},
    };
    uint32_t seq = 1;
    int n = 0;
    for (const c &k : cases) {
        for (uint8_t t : k.types) {
            s->input_frame(media_frame(t, seq, uint64_t(seq) * 40000, junk(100)));
            ++seq;
        }
        ASSERT_TRUE(eventually([&] { return s->queued_frames() == 0; }));
        const std::string path = dir.path("rec" + std::to_string(n++) + ".ydf");
        const std::string json = "{\"file name\": \"" + path + "\"}";
        yd_cloud_callback_param rec{json.c_str(), nullptr, nullptr};
        ASSERT_EQ(s->start_record(&rec), 0) << k.what;
        for (uint8_t t : k.after) {
            s->input_frame(media_frame(t, seq, uint64_t(seq) * 40000, junk(100)));
            ++seq;
        }
        loop.drain();
        ASSERT_EQ(s->stop_record(), 0);

        recorder rd;
        ASSERT_EQ(rd.open(path.c_str(), nullptr, 0, true), 0) << k.what;
        std::vector<uint8_t> got;
        bool first_flag = false;
        for (;;) {
            yd_frame f = rd.read_frame();
            if (f.type != media)
                break;
            if (got.empty())
                first_flag = (f.data()[yd_frame_header::off_flags] & yd_frame_header::flag_decode_only) != 0;
            got.push_back(f.data()[yd_frame_header::off_frame_type]);
        }
        EXPECT_EQ(got, k.expected) << k.what;
        EXPECT_EQ(first_flag, k.first_decode_only) << k.what;
    }
    s->stop(Json::Value());
}

// ---- the local file -------------------------------------------------------------------------

class LocalStream : public StreamCore {
protected:
    // A private record file of `frames` undecodable key frames, 40 ms apart.
    std::string write_file(int frames)
    {
        const std::string path = dir.path("local.ydf");
        recorder w;
        EXPECT_EQ(w.open(path.c_str(), nullptr, 0, false), 0);
        for (int i = 0; i < frames; ++i)
            EXPECT_EQ(w.write_frame(media_frame('I', uint32_t(i + 1), uint64_t(i) * 40000, junk(64))), 0);
        w.close();
        return path;
    }
    std::shared_ptr<stream_local> start_local(const std::string &json, int32_t *result)
    {
        auto s = std::make_shared<stream_local>(loop.ctx, params_with(&log));
        owner = std::make_shared<client_impl>(loop.ctx);
        s->set_owner(owner);
        Json::Value v;
        EXPECT_TRUE(parse_json(json.c_str(), &v));
        *result = s->start(v, p2p_device_info());
        return s;
    }
    record_test::temp_dir dir;
    std::shared_ptr<client_impl> owner;
};

TEST_F(LocalStream, FileIsReadInBatchesToItsEnd)
{
    const std::string path = write_file(450);
    int32_t r = 1;
    auto s = start_local("{\"file name\": \"" + path + "\"}", &r);
    ASSERT_EQ(r, 0);
    EXPECT_EQ(s->unique_id(), "local_0");
    // Without the batch handshake the reader would stop after 200 frames.
    ASSERT_TRUE(log.wait_for("file play end"));
    EXPECT_EQ(log.count("network frame arrieved"), 1u);
    EXPECT_EQ(log.count("file net end"), 1u);

    // A seek reads again from the new place and tells its first data again.
    ASSERT_EQ(s->seek_by_time(usec_to_time_string(int64_t(k_base_time))), 0);
    EXPECT_TRUE(log.wait_for("network frame arrieved", 2));
    EXPECT_TRUE(log.wait_for("file play end", 2));
    s->stop(Json::Value());
}

TEST_F(LocalStream, StartResultsAndSyncMembers)
{
    const std::string path = write_file(10);
    struct c {
        std::string json;
        int32_t expected;
    };
    const c cases[] = {
        {"{}", recorder::error_no_extension},
        {"{\"file name\": \"" + dir.path("missing.ydf") + "\"}", recorder::error_no_file},
        {"{\"file name\": \"" + path + "\", \"sync play\": true}", 0},
    };
    for (const c &k : cases) {
        int32_t r = 1;
        auto s = start_local(k.json, &r);
        EXPECT_EQ(r, k.expected) << k.json;
        if (r == 0) {
            EXPECT_TRUE(s->sync_member());
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            EXPECT_EQ(log.count("network frame arrieved"), 0u) << "a sync member is opened but never read";
            EXPECT_FALSE(s->is_running());
        }
        s->stop(Json::Value());
    }
}

// ---- the kinds the facade makes ----------------------------------------------------------------

TEST(StreamKinds, FactoryMakesEachKind)
{
    cloud_test::loop loop;
    struct c {
        int32_t kind;
        const char *type; // null: not made
    };
    const c cases[] = {{kind_live, "stream_live"},         {kind_local, "stream_local"},
                       {kind_remote, "stream_remote"},     {kind_remote_cs, "stream_remote"},
                       {kind_sync, "stream_sync"},         {kind_download_file, "stream_download"},
                       {kind_download_time, "stream_download"}, {kind_talk_device, "stream_talk"},
                       {kind_talk_channel, "stream_talk"}, {42, nullptr}};
    for (const c &k : cases) {
        auto s = make_stream_of_kind(loop.ctx, stream_params(), k.kind);
        if (!k.type) {
            EXPECT_EQ(s, nullptr) << k.kind;
            continue;
        }
        ASSERT_NE(s, nullptr) << k.kind;
        EXPECT_EQ(s->type_name(), k.type);
        EXPECT_EQ(s->kind(), k.kind);
    }
    auto sync = make_stream_of_kind(loop.ctx, stream_params(), kind_sync);
    char buf[32];
    EXPECT_EQ(sync->get_current_time(buf, sizeof buf), -1);
    EXPECT_EQ(sync->seek_by_time("2024-01-01 00:00:00"), -1);
    EXPECT_EQ(sync->switch_stream_type("main"), -1);
    EXPECT_EQ(sync->set_play_mode(1, 1), -1);
    EXPECT_EQ(sync->open_sound(), -17);
}

// ---- the facade around a cloud-storage download ------------------------------------------------

namespace {

// A cloud-storage transport that only counts what the facade asks of it.
struct counting_cloud : cloud_storage_net {
    using cloud_storage_net::cloud_storage_net;
    int32_t start(const Json::Value &) override { return 0; }
    int32_t start_search(void *, void *) override { return 0; }
    int32_t stop_search() override { return 0; }
    int32_t start_playback(const Json::Value &, const std::shared_ptr<stream_base> &, const std::string &) override
    {
        return 0;
    }
    int32_t start_download(const Json::Value &, const std::shared_ptr<stream_base> &s, const std::string &) override
    {
        fed.push_back(s);
        return 0;
    }
    int32_t stop_playback(const std::string &) override { return 0; }
    int32_t stop_download() override { return 0; }
    int32_t stop() override { return 0; }
    int32_t set_play_mode(int32_t) override { return 0; }
    void notify_net_frame_status(int32_t kind) override
    {
        std::lock_guard<std::mutex> lock(m);
        kinds.push_back(kind);
    }
    std::vector<int32_t> woken()
    {
        std::lock_guard<std::mutex> lock(m);
        return kinds;
    }
    std::vector<std::shared_ptr<stream_base>> fed;
    std::mutex m;
    std::vector<int32_t> kinds;
};

} // namespace

TEST(CloudDownloadFacade, ASecondDownloadIsRefusedWhileOneRuns)
{
    cloud_test::loop loop;
    record_test::temp_dir dir;
    status_log log;
    std::shared_ptr<counting_cloud> cloud;
    auto old_cloud = set_cloud_storage_factory([&](io_context &ctx, void *caller) {
        cloud = std::make_shared<counting_cloud>(ctx, caller);
        return cloud;
    });
    auto old_streams = set_stream_factory(&make_stream_of_kind);

    auto facade = std::make_shared<client_impl>(loop.ctx);
    int caller = 0;
    const yd_cloud_start_param create{R"({"cloud_id":"C1","channel":2})", {}};
    ASSERT_EQ(facade->start(&caller, &create), 0);
    const std::string json = "{\"file name\": \"" + dir.path("cs.ydf") + "\"}";
    const yd_cloud_start_param dl{json.c_str(), {reinterpret_cast<void *>(&status_log::callback), &log}};
    ASSERT_EQ(facade->start_download(&dl, true), 0);
    const auto first = facade->download();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->kind(), kind_download_file);

    EXPECT_EQ(facade->start_download(&dl, false), -15);
    EXPECT_EQ(facade->download(), first) << "the running download keeps its stream";
    EXPECT_EQ(cloud->fed.size(), 1u) << "the engine was not started a second time";

    // The engine's quota is done: the download asks it for more at once.
    loop.drain();
    first->input_frame(event(batch_done));
    loop.drain();
    EXPECT_EQ(cloud->woken(), (std::vector<int32_t>{kind_download_file}));

    EXPECT_EQ(facade->stop_download(), 0);
    EXPECT_EQ(facade->start_download(&dl, false), 0) << "after a stop a new download may start";
    EXPECT_EQ(facade->download()->kind(), kind_download_time);
    EXPECT_EQ(facade->stop(), 0);
    set_cloud_storage_factory(old_cloud);
    set_stream_factory(old_streams);
}

namespace {
// Holds the file reader when it hands on its first end of data, until the
// test lets it go.
struct gated_local : stream_local {
    using stream_local::stream_local;
    void input_frame(yd_frame &&frame) override
    {
        if (frame.type == end_of_data && !gated.exchange(true)) {
            reached.set_value();
            release.wait();
        }
        stream_local::input_frame(std::move(frame));
    }
    std::atomic<bool> gated{false};
    std::promise<void> reached;
    std::shared_future<void> release;
};
} // namespace

TEST_F(LocalStream, SeekDropsWhatTheReaderStillHadInHand)
{
    // The reader has the file's end in hand when the seek comes: the seek
    // waits for it, and that end must not be told after the seek.
    const std::string path = write_file(20);
    auto s = std::make_shared<gated_local>(loop.ctx, params_with(&log));
    std::promise<void> go;
    s->release = go.get_future().share();
    owner = std::make_shared<client_impl>(loop.ctx);
    s->set_owner(owner);
    Json::Value v;
    v["file name"] = path;
    ASSERT_EQ(s->start(v, p2p_device_info()), 0);
    s->reached.get_future().wait();

    int32_t seek_result = 1;
    std::thread seeker([&] { seek_result = s->seek_by_time(usec_to_time_string(int64_t(k_base_time + 400000))); });
    // Long enough for the seek to be waiting on the reader.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    go.set_value();
    seeker.join();
    ASSERT_EQ(seek_result, 0);
    ASSERT_TRUE(log.wait_for("file play end"));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    loop.drain();
    EXPECT_EQ(log.count("file net end"), 1u) << "the end read before the seek was told after it";
    EXPECT_EQ(log.count("file play end"), 1u);
    EXPECT_EQ(log.count("network frame arrieved"), 2u);
    s->stop(Json::Value());
}

TEST_F(LocalStream, SeekPlaysOnFromTheTimeAsked)
{
    // Four seconds of real H.264 at 40 ms, a key frame every 5; played at
    // its own pace, a seek to second 3 shows second 3 long before playing
    // could reach it.
    const std::string path = dir.path("h264.ydf");
    {
        recorder w;
        ASSERT_EQ(w.open(path.c_str(), nullptr, 0, false), 0);
        const auto &units = h264_units();
        for (size_t i = 0; i < 100; ++i) {
            const auto &u = units[i % units.size()];
            ASSERT_EQ(w.write_frame(media_frame(u.key ? 'I' : 'P', uint32_t(i + 1), i * 40000, u.payload)), 0);
        }
        w.close();
    }
    memory_window shown_in;
    auto s = std::make_shared<stream_local>(loop.ctx, params_with(&log, &shown_in.rec));
    owner = std::make_shared<client_impl>(loop.ctx);
    s->set_owner(owner);
    Json::Value v;
    v["file name"] = path;
    ASSERT_EQ(s->start(v, p2p_device_info()), 0);
    ASSERT_TRUE(eventually([&] { return s->get_current_time_millisecond() != 0; }));

    const uint64_t target = k_base_time + 3000000;
    const int64_t before_seek_ms = s->get_current_time_millisecond();
    ASSERT_LT(before_seek_ms, int64_t(k_base_time / 1000 + 1000));
    ASSERT_EQ(s->seek_by_time(usec_to_time_string(int64_t(target))), 0);
    // Within two seconds: playing on from where it was could not get there.
    EXPECT_TRUE(eventually([&] { return s->get_current_time_millisecond() >= int64_t(target / 1000); }, 2000))
        << "at " << s->get_current_time_millisecond() << ", before the seek " << before_seek_ms;
    EXPECT_TRUE(log.wait_for("network frame arrieved", 2));
    s->stop(Json::Value());
}

TEST_F(StreamCore, CoverIsRepaintedUntilTheFirstPictureAndGivesNoTime)
{
    manual_time mt;
    const std::vector<uint8_t> bmp = record_test::solid_bmp(64, 48, 250, 20, 20);
    stream_params p = params_with(&log, &window.rec);
    p.cover_bitmap = bmp.data();
    p.cover_bitmap_size = int32_t(bmp.size());
    auto s = std::make_shared<stream_live>(loop.ctx, kind_live, p);
    ASSERT_EQ(s->start(Json::Value(Json::objectValue), p2p_device_info()), 0);
    s->input_frame(event(first_data));
    loop.drain();
    ASSERT_TRUE(eventually([&] {
        mt.clock->advance(10);
        return window.presented() >= 1;
    }));
    const uint32_t mid = window.pixels[size_t(72) * 176 + 88];
    EXPECT_GT((mid >> 16) & 0xFF, 200u) << "the cover's red";
    EXPECT_LT((mid >> 8) & 0xFF, 80u);
    const uint64_t first = window.presented();
    for (int i = 0; i < 4; ++i) {
        mt.clock->advance(40);
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
    EXPECT_GE(window.presented(), first + 3) << "repainted every 40 ms";
    EXPECT_EQ(s->get_current_time_millisecond(), 0) << "a cover is no play time";
    char buf[32];
    EXPECT_EQ(s->get_current_time(buf, sizeof buf), -1);
    auto picture = s->get_current_picture();
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(picture->empty()) << "a capture never takes the cover";

    s->input_frame(video(0));
    ASSERT_TRUE(eventually([&] {
        mt.clock->advance(10);
        return s->get_current_time_millisecond() != 0;
    }));
    EXPECT_FALSE(s->get_current_picture()->empty());
    s->stop(Json::Value());
}

TEST_F(StreamCore, LiveStatisticsCountEachSecondOfVideo)
{
    manual_time mt;
    auto s = std::make_shared<stream_live>(loop.ctx, kind_live, params_with(&log));
    ASSERT_EQ(s->start(Json::Value(Json::objectValue), p2p_device_info()), 0);
    char info[128];
    ASSERT_EQ(s->get_net_stream_info(info, sizeof info), 0);
    EXPECT_STREQ(info, R"({"frame rate": 0, "bit rate": 0, "width": 0, "height": 0})");
    mt.clock->advance(1); // a window never starts at the clock's zero
    // 25 video frames of 460 bytes (with their headers) 42 ms apart, audio
    // beside them: the 25th is past the second and publishes.
    for (uint32_t i = 0; i < 25; ++i) {
        s->input_frame(media_frame('P', i + 1, i * 40000, junk(420), 640, 360));
        s->input_frame(media_frame('A', i + 1, i * 40000, junk(100)));
        loop.drain();
        if (i < 24)
            mt.clock->advance(42);
    }
    ASSERT_EQ(s->get_net_stream_info(info, sizeof info), 0);
    Json::Value v;
    ASSERT_TRUE(parse_json(info, &v)) << info;
    EXPECT_EQ(v["frame rate"].asInt(), 25);
    EXPECT_EQ(v["bit rate"].asInt(), int(25.0 * 460 * 8 * 1000.0 / (24 * 42)));
    EXPECT_EQ(v["width"].asInt(), 640);
    EXPECT_EQ(v["height"].asInt(), 360);
    char small[16];
    ASSERT_EQ(s->get_net_stream_info(small, sizeof small), 0);
    EXPECT_STREQ(small, "") << "a text that does not fit leaves an empty buffer";
    s->stop(Json::Value());

    // Other kinds keep no statistics.
    auto r = std::make_shared<stream_remote>(loop.ctx, kind_remote, params_with(&log));
    ASSERT_EQ(r->start(Json::Value(Json::objectValue), p2p_device_info()), 0);
    for (uint32_t i = 0; i < 5; ++i) {
        r->input_frame(media_frame('P', i + 1, i * 40000, junk(420), 640, 360));
        loop.drain();
        mt.clock->advance(400);
    }
    ASSERT_EQ(r->get_net_stream_info(info, sizeof info), 0);
    EXPECT_STREQ(info, R"({"frame rate": 0, "bit rate": 0, "width": 0, "height": 0})");
    r->stop(Json::Value());
}

// ---- asking the source for more ---------------------------------------------------------------

namespace {

struct counting_path : ydc_test::idle_stun_mng {
    void request_more_packet(uint32_t conn_id) override { asked.push_back(conn_id); }
    std::vector<uint32_t> asked; // on the transport's loop only
};

struct counting_relay : session_turn_mng {
    void start(const std::string &) override {}
    void stop(const std::string &) override {}
    void start_business(const std::string &, const p2p_task &) override {}
    std::string get_uuid() override { return "r"; }
    void send_end(uint32_t, const std::string &) override {}
    void after_return_foreground() override {}
    void request_more_packet(uint32_t conn_id) override { asked.push_back(conn_id); }
    std::vector<uint32_t> asked; // on the transport's loop only
};

} // namespace

TEST(SourcePacing, TransportAsksItsPathForMoreOnlyWhileRunningAndBound)
{
    cloud_test::loop loop;
    static int caller;
    auto net = std::make_shared<stream_net>(loop.ctx, &caller, kind_remote);
    auto path = std::make_shared<counting_path>();
    // A binding serves a transport with a stream only.
    auto stream = std::make_shared<transport_test::recording_stream>(loop.ctx, kind_remote);
    net->set_stream(stream);
    net->request_more_packet();
    loop.drain();
    p2p_device_info dev;
    dev.did = "D1";
    ASSERT_EQ(net->start(R"({"msg_id":"m1","stream type":"main","begin time":"1","end time":"2"})", dev, "test"), 0);
    net->request_more_packet(); // running, not bound yet
    loop.drain();
    EXPECT_TRUE(path->asked.empty());
    net->bind_p2p(std::shared_ptr<session_stun_mng>(path), 0);
    net->request_more_packet();
    loop.drain();
    EXPECT_EQ(path->asked, (std::vector<uint32_t>{net->serial()}));

    // The path ended and a relay took over: the relay is asked instead.
    auto relay = std::make_shared<counting_relay>();
    net->unbind_p2p(false);
    net->bind_p2p(std::shared_ptr<session_turn_mng>(relay), 0);
    net->request_more_packet();
    loop.drain();
    EXPECT_EQ(relay->asked, (std::vector<uint32_t>{net->serial()}));
    EXPECT_EQ(path->asked.size(), 1u);

    net->stop("test");
    net->request_more_packet();
    loop.drain();
    EXPECT_EQ(path->asked.size() + relay->asked.size(), 2u) << "a stopped transport asks nothing";
}

TEST(SourcePacing, CloudPlaybackAsksTheEngineAgainOnceItsQueueDrained)
{
    cloud_test::loop loop;
    std::shared_ptr<counting_cloud> cloud;
    auto old_cloud = set_cloud_storage_factory([&](io_context &ctx, void *caller) {
        cloud = std::make_shared<counting_cloud>(ctx, caller);
        return cloud;
    });
    auto old_streams = set_stream_factory(&make_stream_of_kind);
    auto facade = std::make_shared<client_impl>(loop.ctx);
    int caller = 0;
    status_log log;
    const yd_cloud_start_param create{R"({"cloud_id":"C1","channel":2})", {}};
    ASSERT_EQ(facade->start(&caller, &create), 0);
    const yd_cloud_start_param play{"{}", {nullptr, reinterpret_cast<void *>(&status_log::callback), &log}};
    ASSERT_EQ(facade->start_playback(&play), 0);
    auto stream = facade->play();
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->unique_id(), "remote_cs_2");
    loop.drain();

    // The engine's quota is done while few frames wait: asked again at once.
    for (uint32_t i = 0; i < 3; ++i)
        stream->input_frame(media_frame('P', i + 1, i * 40000, junk(10)));
    stream->input_frame(event(batch_done));
    ASSERT_TRUE(eventually([&] {
        loop.drain();
        return !cloud->woken().empty();
    }));
    EXPECT_EQ(cloud->woken(), (std::vector<int32_t>{kind_remote_cs}));
    EXPECT_EQ(facade->stop(), 0);
    set_cloud_storage_factory(old_cloud);
    set_stream_factory(old_streams);
}

TEST_F(StreamCore, StopFromTheStatusCallbackDoesNotHang)
{
    // An application that stops the stream when it hears the end of play:
    // the callback runs on the stream loop.
    struct stopper {
        static void callback(const char *json, void *user)
        {
            auto *self = static_cast<stopper *>(user);
            if (std::strstr(json, "file play end")) {
                self->stream->stop(Json::Value());
                self->stopped = true;
            }
        }
        std::shared_ptr<stream_base> stream;
        std::atomic<bool> stopped{false};
    } app;
    stream_params p;
    p.window = &window.rec;
    p.status_callback = reinterpret_cast<void *>(&stopper::callback);
    p.user = &app;
    auto s = std::make_shared<stream_remote>(loop.ctx, kind_remote, p);
    app.stream = s;
    ASSERT_EQ(s->start(Json::Value(Json::objectValue), p2p_device_info()), 0);
    for (size_t i = 0; i < 4; ++i)
        s->input_frame(video(i));
    s->input_frame(event(end_of_data));
    ASSERT_TRUE(eventually([&] { return app.stopped.load(); }));
    loop.drain();
    EXPECT_FALSE(s->is_running());
    app.stream.reset();
}

// A decode or draw step on the media pool holds its stream; when a test's
// loop goes while such a step still runs, the step frees the stream (and
// its timer, which needs the loop's context) only after the loop: the loop
// must wait for it.
TEST(StreamLoop, AStepOnTheMediaPoolStillHoldingAStreamEndsBeforeTheLoopGoes)
{
    status_log log;
    std::promise<void> taken;
    std::weak_ptr<stream_live> left;
    {
        cloud_test::loop loop;
        auto s = std::make_shared<stream_live>(loop.ctx, kind_live, params_with(&log));
        left = s;
        media_pool().post([s, &taken]() mutable {
            taken.set_value();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        });
        taken.get_future().wait();
        s.reset();
    }
    EXPECT_TRUE(left.expired());
}

// An application that stops its streams after shutting the library down:
// the stream's loop has ended (at once when it had nothing to do, by force
// after the grace time when the stream was drawing), and the stop must
// still finish, on the caller's thread, without waiting for the loop.
TEST(StreamStopAfterShutDown, StopReturnsWhenTheStreamLoopHasEnded)
{
    h264_units();
    struct row {
        const char *what;
        size_t frames;   // fed before the shut-down
        bool forced;     // the loop had to be stopped by force
    } rows[] = {{"idle stream", 0, false}, {"stream drawing pictures", 8, true}};
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        status_log log;
        memory_window window;
        // The next picture's wait on the manual clock keeps the drawing
        // stream's loop busy through the grace time.
        manual_time mt;
        set_uninit_grace_ms(200);
        ASSERT_EQ(client_init(nullptr), 0);
        yd_cloud::io_context &stream_loop = play_pool().next();
        auto s = std::make_shared<stream_live>(stream_loop, kind_live, params_with(&log, &window.rec));
        ASSERT_EQ(s->start(Json::Value(Json::objectValue), p2p_device_info()), 0);
        ASSERT_TRUE(eventually([&] { return s->is_running(); }));
        for (size_t i = 0; i < r.frames; ++i)
            s->input_frame(video(i));
        if (r.frames) {
            // The wait must be the stream's own: the library's P2P loop keeps
            // a timer on the same clock from its start on, and a picture is
            // drawn on the media pool while the stream's loop may hold
            // nothing at all.
            ASSERT_TRUE(eventually([&] { return window.presented() > 0 && mt.clock->pending(stream_loop) > 0; }))
                << "nothing drawn";
        }
        EXPECT_EQ(client_uninit(nullptr), 0);
        EXPECT_EQ(last_uninit_forced() > 0, r.forced);

        // Stopped from another thread; a stop that never returns leaves that
        // thread behind, holding the stream.
        auto done = std::make_shared<std::promise<void>>();
        std::future<void> returned = done->get_future();
        std::thread([s, done]() mutable {
            s->stop(Json::Value());
            s.reset();
            done->set_value();
        }).detach();
        ASSERT_EQ(returned.wait_for(std::chrono::seconds(5)), std::future_status::ready) << "stop hangs";
        EXPECT_FALSE(s->is_running());
        EXPECT_EQ(s->get_current_time_millisecond(), 0) << "the stop step ran";

        // The next start of the library runs what the ended loop still held.
        set_uninit_grace_ms(2000);
        ASSERT_EQ(client_init(nullptr), 0);
        s.reset();
        EXPECT_EQ(client_uninit(nullptr), 0);
        EXPECT_EQ(last_uninit_forced(), 0);
    }
}

TEST_F(StreamCore, PlayResumesAfterAPauseThatCameBeforeTheFirstPicture)
{
    auto s = std::make_shared<stream_live>(loop.ctx, kind_live, params_with(&log, &window.rec));
    ASSERT_EQ(s->start(Json::Value(Json::objectValue), p2p_device_info()), 0);
    s->set_play_mode(2, 1);
    for (size_t i = 0; i < 4; ++i)
        s->input_frame(video(i));
    // Two pictures decoded ahead, nothing on screen yet: the stream waits.
    ASSERT_TRUE(eventually([&] {
        loop.drain();
        return s->queued_frames() == 2 && !s->decode_in_flight();
    }));
    EXPECT_EQ(window.presented(), 0u);
    s->set_play_mode(1, 2);
    EXPECT_TRUE(eventually([&] { return window.presented() > 0; }));
    EXPECT_TRUE(eventually([&] { return s->queued_frames() == 0; })) << "and goes on through the rest";
    s->stop(Json::Value());
}

// A stop that comes before the stream loop has run the start's step (the
// facade stops a stream at once when its transport refuses to start) leaves
// the stream stopped: nothing it is handed afterwards reaches the caller.
TEST(StreamKinds, AStopBeforeTheStartStepRanLeavesTheStreamStopped)
{
    cloud_test::loop loop;
    record_test::temp_dir dir;
    struct c {
        const char *what;
        std::function<std::shared_ptr<stream_base>(status_log *)> make;
        std::string json;
    };
    const c cases[] = {
        {"live", [&](status_log *log) { return std::make_shared<stream_live>(loop.ctx, kind_live, params_with(log)); },
         "{}"},
        {"download",
         [&](status_log *log) { return std::make_shared<stream_download>(loop.ctx, kind_download_time, params_with(log)); },
         "{\"file name\": \"" + dir.path("d.ydf") + "\", \"total_size\": 1000}"},
    };
    for (const c &k : cases) {
        status_log log;
        auto s = k.make(&log);
        std::promise<void> gate;
        std::shared_future<void> held = gate.get_future().share();
        loop.ctx.post_fn([held] { held.wait(); });
        Json::Value v;
        ASSERT_TRUE(parse_json(k.json.c_str(), &v));
        ASSERT_EQ(s->start(v, p2p_device_info()), 0) << k.what;
        // The stop waits for its own step, which the loop runs after the
        // start's.
        std::thread stopper([&] { EXPECT_EQ(s->stop(Json::Value()), 0) << k.what; });
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        gate.set_value();
        stopper.join();
        loop.drain();
        EXPECT_FALSE(s->is_running()) << k.what;
        s->input_frame(event(first_data));
        loop.drain();
        EXPECT_EQ(log.count("network frame arrieved"), 0u) << k.what;
    }
}

// The caller may take the file the moment its stop returns (move it, read
// it): a recording and a download are finished by then, also while the
// stream loop is busy. MP4 has its index written only at the close.
TEST(StreamKinds, AStopReturnsWithTheFileFinished)
{
    cloud_test::loop loop;
    record_test::temp_dir dir;
    struct c {
        const char *what;
        std::function<std::shared_ptr<stream_base>(status_log *)> make;
        std::string json;
        bool record; // the file comes from start_record, not from the start
    };
    const std::string recorded = dir.path("recorded.mp4"), downloaded = dir.path("downloaded.mp4");
    const c cases[] = {
        {"live recording",
         [&](status_log *log) { return std::make_shared<stream_live>(loop.ctx, kind_live, params_with(log)); }, "{}",
         true},
        {"download",
         [&](status_log *log) { return std::make_shared<stream_download>(loop.ctx, kind_download_time, params_with(log)); },
         "{\"file name\": \"" + downloaded + "\", \"total_size\": 100000}", false},
    };
    for (const c &k : cases) {
        status_log log;
        auto s = k.make(&log);
        Json::Value v;
        ASSERT_TRUE(parse_json(k.json.c_str(), &v));
        ASSERT_EQ(s->start(v, p2p_device_info()), 0) << k.what;
        const std::string path = k.record ? recorded : downloaded;
        if (k.record) {
            // Paused before the first picture: nothing is drawn, so no draw
            // holds the stop up either.
            s->set_play_mode(2, 1);
            const std::string rec_json = "{\"file name\": \"" + path + "\"}";
            yd_cloud_callback_param rec{rec_json.c_str(), nullptr, nullptr};
            ASSERT_EQ(s->start_record(&rec), 0);
        }
        loop.drain();
        for (size_t i = 0; i < 5; ++i)
            s->input_frame(video(i));
        loop.drain();

        std::promise<void> gate;
        std::shared_future<void> held = gate.get_future().share();
        loop.ctx.post_fn([held] { held.wait(); });
        int32_t opened = 1;
        size_t frames = 0;
        std::thread stopper([&] {
            s->stop(Json::Value());
            recorder rd;
            opened = rd.open(path.c_str(), nullptr, 0, true);
            for (yd_frame f = rd.read_frame(); opened == 0 && f.type == media; f = rd.read_frame())
                ++frames;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        gate.set_value();
        stopper.join();
        EXPECT_EQ(opened, 0) << k.what;
        EXPECT_EQ(frames, 5u) << k.what;
    }
}

TEST(StreamKinds, HardwareDecodingCanBeTurnedOffAtTheStart)
{
    cloud_test::loop loop;
    struct c {
        int32_t kind;
        const char *json;
        int32_t mode;
    };
    const c cases[] = {
        {kind_live, "{}", hardware_first},
        {kind_live, R"({"disable hardware decode": true})", software_only},
        {kind_remote, R"({"disable hardware decode": true})", software_only},
        {kind_remote_cs, R"({"disable hardware decode": false})", hardware_first},
    };
    for (const c &k : cases) {
        auto s = std::static_pointer_cast<stream_play>(make_stream_of_kind(loop.ctx, stream_params(), k.kind));
        Json::Value v;
        ASSERT_TRUE(parse_json(k.json, &v));
        ASSERT_EQ(s->start(v, p2p_device_info()), 0);
        EXPECT_EQ(s->slot().mode(), k.mode) << k.kind << " " << k.json;
        s->stop(Json::Value());
    }
}

TEST_F(StreamCore, LiveViewCatchesUpOnABacklog)
{
    manual_time mt;
    auto s = std::make_shared<stream_live>(loop.ctx, kind_live, params_with(&log, &window.rec));
    ASSERT_EQ(s->start(Json::Value(Json::objectValue), p2p_device_info()), 0);
    s->input_frame(event(first_data));
    // 30 frames 40 ms apart arrive at once: 1.2 s behind the newest.
    const auto &units = h264_units();
    for (size_t i = 0; i < 30; ++i) {
        const auto &u = units[i % units.size()];
        s->input_frame(media_frame(u.key ? 'I' : 'P', uint32_t(i + 1), (i + 1) * 40000, u.payload));
    }
    ASSERT_TRUE(eventually([&] { return s->get_current_time_millisecond() != 0; }));
    // The second picture may wait for the decoder's start; from the third
    // on, a backlog from 1000 ms is shown at 75 % of the frame interval, from
    // 750 ms at 85 % (each picture shown takes 40 ms off the backlog).
    EXPECT_GT(ms_to_next(*mt.clock, *s, 1, 100), 0);
    std::vector<int> got;
    for (int k = 0; k < 7; ++k)
        got.push_back(ms_to_next(*mt.clock, *s, 1, 100));
    EXPECT_EQ(got, (std::vector<int>{30, 30, 30, 30, 34, 34, 34}));
    s->stop(Json::Value());
}

// The device id of a started stream reaches the log lines of its decoder and
// of both windows' renderers, also when the start switched the decoder to
// software (the slot is replaced then).
TEST_F(StreamCore, TheDeviceIdIsInTheDecoderAndRendererLogLines)
{
    struct row {
        const char *what;
        int32_t kind;
        bool software;
        const char *did;
    } rows[] = {
        {"live view", kind_live, false, "LOGDID-LIVE"},
        {"live view, software decoding", kind_live, true, "LOGDID-SOFT"},
        {"remote playback", kind_remote, false, "LOGDID-REMOTE"},
    };
    for (const row &r : rows) {
        library_log lg;
        memory_window second;
        std::weak_ptr<stream_live> left;
        {
            stream_params p = params_with(&log, &window.rec);
            p.second_window = &second.rec;
            p.split_percent = 50;
            std::shared_ptr<stream_live> s;
            if (r.kind == kind_live)
                s = std::make_shared<stream_live>(loop.ctx, kind_live, p);
            else
                s = std::make_shared<stream_remote>(loop.ctx, kind_remote, p);
            left = s;
            p2p_device_info dev;
            dev.did = r.did;
            Json::Value start(Json::objectValue);
            start["disable hardware decode"] = r.software;
            ASSERT_EQ(s->start(start, dev), 0) << r.what;
            const uint64_t shown = window.presented();
            s->input_frame(event(first_data));
            for (size_t i = 0; i < 5; ++i)
                s->input_frame(video(i));
            ASSERT_TRUE(eventually([&] { return window.presented() > shown && second.presented() > 0; })) << r.what;
            EXPECT_EQ(s->slot().mode(), r.software ? software_only : hardware_first) << r.what;
            s->stop(Json::Value());
        }
        ASSERT_TRUE(eventually([&] {
            loop.drain();
            return left.expired();
        })) << r.what;
        const std::string text = lg.text();
        const std::string did = std::string("did:") + r.did;
        EXPECT_EQ(occurrences(text, did + ", type:decoder_ffmpeg] destroy"), 1u) << r.what;
        EXPECT_EQ(occurrences(text, did + ", type:video_ddraw] destroy"), 2u) << r.what << ": both windows";
        EXPECT_EQ(occurrences(text, "did:empty, type:decoder_ffmpeg] destroy"), 0u) << r.what;
        EXPECT_EQ(occurrences(text, "did:empty, type:video_ddraw] destroy"), 0u) << r.what;
    }
}
