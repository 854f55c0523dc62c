// The talk stream over the file back end of the sound devices: what its
// audio pump encodes reaches the transport, which hands it to a punched
// path of the test's own; the two talk modes, the microphone switch, the
// voice change, application sound, the events of its source, and the floor
// of a half-duplex talk taken through a facade; and the frames crossing a
// relay of the simulated platform to its simulated device.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "record_test_util.h"
#include "audio_codec.h"
#include "audio_converter.h"
#include "client_wrapper.h"
#include "clock.h"
#include "idle_stun_mng.h"
#include "p2p_managers.h"
#include "relay_fixture.h"
#include "session_p2p_util.h"
#include "stream_install.h"
#include "stream_net.h"
#include "stream_talk.h"
#include "test_stream_loop.h"
#include "yd_cloud_lifecycle.h"
#include "ydjson.h"

using namespace yd_cloud;
using H = yd_frame_header;

namespace {

struct talk_dir : record_test::temp_dir {
    talk_dir() : temp_dir("ydc_talk") {}
};

// The microphone: a capture file in the sound back end's folder.
int16_t talk_mic_sample(size_t i) { return int16_t(int((i * 37) % 20000) - 10000); }

// Writes the microphone file first and then names the folder in the environment, so a device
// opened afterwards finds its samples. The default 96000 samples are 12 s at 8000 Hz. The folder
// must outlive this object.
struct talk_back_end {
    explicit talk_back_end(const talk_dir &d, size_t samples = 96000)
    {
        std::ofstream f(d.path("capture.pcm"), std::ios::binary);
        for (size_t i = 0; i < samples; ++i) {
            const int16_t s = talk_mic_sample(i);
            // Samples are stored low byte first whatever the host's order: -10000 is 0xD8F0 and is
            // written as F0 D8.
            const char b[2] = {char(s & 0xFF), char((s >> 8) & 0xFF)};
            f.write(b, 2);
        }
        setenv("YD_CLOUD_AUDIO", ("file:" + d.dir).c_str(), 1);
    }
    // The variable belongs to the whole process, so it is removed here or later tests would
    // inherit a folder that is gone.
    ~talk_back_end() { unsetenv("YD_CLOUD_AUDIO"); }
};

// Polls every 5 ms until the condition holds or the time is up. The steady clock keeps the
// deadline unaffected by changes of the wall clock.
bool talk_eventually(const std::function<bool()> &f, int ms = 3000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        if (f())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // One last look after the deadline catches a condition that came true during the final sleep.
    return f();
}

// One frame from the device: audio of `codec`, or another frame type.
yd_frame device_frame(uint8_t codec, uint8_t type = H::type_audio, size_t payload = 480)
{
    yd_frame f;
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not compile in
    // a function that returns a frame.
    EXPECT_EQ(f.init_size(H::size + payload), 0);
    H h;
    h.set_magic();
    h.set_frame_type(type);
    h.set_codec(codec);
    h.set_payload_length(uint32_t(payload));
    // With the default 480 one-byte codes at 8000 Hz the frame holds 60 ms of sound, which decodes
    // to 960 bytes of 16-bit PCM. A caller that needs another rate or channel count rewrites the
    // header afterwards.
    h.set_sample_rate(8000);
    h.set_channels(1);
    h.set_bits_per_sample(16);
    h.set_unit_length(uint16_t(payload));
    std::copy(h.bytes, h.bytes + H::size, f.data());
    // The codes run from 64 to 213 and change from byte to byte, so a lost or reordered piece
    // shows up when the played sound is compared.
    for (size_t i = 0; i < payload; ++i)
        f.data()[H::size + i] = uint8_t(0x40 + (i * 7) % 150);
    f.size = H::size + payload;
    return f;
}

yd_frame stream_event(int32_t kind)
{
    // An event has no header and no payload: its kind is in the frame object's own type field, not
    // in the header's type byte that device_frame fills.
    yd_frame f;
    f.type = kind;
    return f;
}

// The punched path the transport is bound to: what would go to the device.
struct talk_path : ydc_test::idle_stun_mng {
    // Keeps a copy of the bytes, since nothing here says the caller's buffer lives on after the
    // call. The lock lets frames arrive while the test thread is reading.
    void send_talk_data(const uint8_t *data, size_t length, uint32_t) override
    {
        std::lock_guard<std::mutex> l(m);
        sent.emplace_back(data, data + length);
    }
    std::vector<std::vector<uint8_t>> frames()
    {
        // The result is a copy taken under the lock, so a test can walk it at leisure while the
        // pump keeps adding frames.
        std::lock_guard<std::mutex> l(m);
        return sent;
    }
    size_t count()
    {
        std::lock_guard<std::mutex> l(m);
        return sent.size();
    }
    // Guards sent; each method above takes it.
    std::mutex m;
    std::vector<std::vector<uint8_t>> sent;
};

// A talk stream whose owner's transport is the test's.
class owned_talk : public stream_talk {
public:
    using stream_talk::stream_talk;
    // Stays null until the test sets it. It must be set before the talk is started, because the
    // audio pump may run from then on and needs somewhere to send.
    std::shared_ptr<stream_net> net;

protected:
    std::shared_ptr<stream_net> talk_transport() override { return net; }
};

// Collects status texts in the order they are told. The stream gets the static function and this
// object's address as two plain pointers, so the log must exist for as long as the stream can
// report.
struct talk_status_log {
    static void callback(const char *json, void *user)
    {
        auto *self = static_cast<talk_status_log *>(user);
        std::lock_guard<std::mutex> l(self->m);
        // The text is copied into a string, so the log does not depend on how long the stream
        // keeps its own.
        self->texts.push_back(json);
    }
    std::vector<std::string> all()
    {
        std::lock_guard<std::mutex> l(m);
        return texts;
    }
    std::mutex m;
    std::vector<std::string> texts;
};

// Share of the payload bytes that are the A-law code of silence.
double silent_share(const std::vector<uint8_t> &frame)
{
    const uint8_t quiet = alaw_compress(0);
    size_t n = 0;
    // Counting starts behind the header, whose bytes could equal the silence code by chance and
    // say nothing about sound.
    for (size_t i = H::size; i < frame.size(); ++i)
        n += frame[i] == quiet;
    // A frame with no payload yields 0 instead of a division by zero.
    return frame.size() > H::size ? double(n) / double(frame.size() - H::size) : 0.0;
}

// Runs a real talk stream and a real transport on a loop each, with only the far end replaced by
// talk_path. Tests feed the stream through input_frame and read the result from path, and they
// call settle before looking at anything the loops do in between.
class TalkStream : public ::testing::Test {
protected:
    // Brings up the transport, binds it to path, hands it to the stream and only then starts the
    // stream. The result is also kept in the fixture, so TearDown can stop a talk whose test ended
    // early on a failed assertion.
    std::shared_ptr<owned_talk> start(const std::string &json, int32_t kind = kind_talk_device)
    {
        stream_params p;
        // The parameter is an untyped pointer, so the stream has to call it with exactly the
        // signature of talk_status_log::callback.
        p.status_callback = reinterpret_cast<void *>(&talk_status_log::callback);
        p.user = &log;
        p.to_channel = kind == kind_talk_channel;
        auto s = std::make_shared<owned_talk>(stream_loop.ctx, kind, p);
        net = std::make_shared<stream_net>(net_loop.ctx, &caller, kind);
        net->set_stream(s);
        p2p_device_info dev;
        dev.did = "D1";
        // A talk to the device as a whole has no channel, written as -1 in an unsigned field; it
        // appears as 4294967295 in the stream's id.
        dev.channel = kind == kind_talk_device ? uint32_t(-1) : 2;
        EXPECT_EQ(net->start(json, dev, "test"), 0);
        net->bind_p2p(std::shared_ptr<session_stun_mng>(path), 0);
        // Lets the transport's loop finish what the start and the binding left on it, so the talk
        // begins with a bound path.
        net_loop.drain();
        // Must come before the stream's start: a half-duplex talk makes its capture device in that
        // call and will ask for the transport.
        s->net = net;
        Json::Value v;
        EXPECT_TRUE(ydjson::parse(json, v)) << json;
        EXPECT_EQ(s->start(v, dev), 0);
        talk = s;
        return s;
    }
    // The talk is stopped first because it sends into the transport. This also has to happen
    // before the members are destroyed, as the log its callback writes to goes before the talk
    // does. The checks allow for tests that have already stopped either one.
    void TearDown() override
    {
        if (talk)
            talk->stop(Json::Value());
        if (net && net->is_running())
            net->stop("test end");
    }
    void settle()
    {
        // The stream's loop goes first, since work there can hand frames to the transport's loop,
        // which is drained second.
        stream_loop.drain();
        net_loop.drain();
    }
    // Frames sent after a pause in which none could have been made.
    size_t count_after_quiet()
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        // Draining after the pause brings frames still queued on the loops into the count, so an
        // unchanged number means that nothing was made.
        settle();
        return path->count();
    }

    // The folder is declared before the back end, which reads its path, and so it is also removed
    // after it.
    talk_dir dir;
    talk_back_end back{dir};
    // Declared ahead of the transport and the stream so that both loops are destroyed after the
    // objects that run on them.
    cloud_test::loop net_loop, stream_loop;
    // Replaced by tests that run several cases. That has to happen before start, which binds
    // whatever path is current.
    std::shared_ptr<talk_path> path = std::make_shared<talk_path>();
    std::shared_ptr<stream_net> net;
    std::shared_ptr<owned_talk> talk;
    talk_status_log log;
    int caller = 0;
};

} // namespace

// Two gates stand between the microphone and the device: the capture_start event opens the
// microphone, and taking the floor opens the transport. The test opens them one at a time and
// expects no frame until both are open.
TEST_F(TalkStream, HalfDuplexCapturesOnlyOnTheCaptureStartAndSendsWhileTheFloorIsHeld)
{
    auto s = start(R"({"msg_id":"m","talk mode":"half duplex"})");
    EXPECT_EQ(s->unique_id(), "talk_device_4294967295");
    EXPECT_NE(s->log_prefix().find("talk_device_4294967295"), std::string::npos) << s->log_prefix();
    EXPECT_NE(s->audio().log_prefix().find("did:D1, type:stream_talk"), std::string::npos);
    // Unlike a full-duplex talk, this one has its capture device straight after the start, though
    // not yet capturing.
    ASSERT_NE(s->audio().capture_device(), nullptr);
    for (int i = 0; i < 3; ++i)
        s->input_frame(device_frame(frame_codec::alaw));
    settle();
    EXPECT_EQ(s->audio().playback_device(), nullptr) << "a half-duplex talk plays nothing";
    EXPECT_FALSE(s->audio().capture_device()->capturing());
    EXPECT_EQ(count_after_quiet(), 0u) << "nothing captured before the capture start";

    s->input_frame(stream_event(capture_start));
    settle();
    EXPECT_TRUE(s->audio().capture_device()->capturing());
    EXPECT_EQ(count_after_quiet(), 0u) << "the transport holds frames back until the floor is taken";

    ASSERT_EQ(net->start_send_talk_data(), 0);
    ASSERT_TRUE(talk_eventually([&] { return path->count() >= 4; }));
    ASSERT_EQ(net->stop_send_talk_data(), 0);
    // The first quiet count absorbs frames that were in flight when the floor was given back; the
    // second one must then equal it.
    const size_t held = count_after_quiet();
    EXPECT_EQ(count_after_quiet(), held) << "nothing after the floor was given back";

    const auto frames = path->frames();
    uint32_t previous = 0;
    for (const auto &f : frames) {
        ASSERT_EQ(f.size(), 1008u);
        const H h = H::from(f.data());
        EXPECT_TRUE(h.is_audio());
        EXPECT_EQ(h.codec(), frame_codec::alaw);
        EXPECT_EQ(h.sample_rate(), 8000u) << "the rate asked at the start, 8000 when none";
        // Zero means no frame seen yet, so the run may begin at any number but must continue
        // without a gap.
        if (previous) {
            EXPECT_EQ(h.sequence(), previous + 1);
        }
        previous = h.sequence();
        EXPECT_LT(silent_share(f), 0.1) << "microphone sound";
    }
}

// A half-duplex talk captures at the rate asked at its start, 8000 Hz when
// none or 0 is asked, and says so in every frame it sends.
TEST_F(TalkStream, HalfDuplexSendsAtTheAskedSampleRate)
{
    const struct {
        const char *json;
        uint32_t rate;
    } cases[] = {
        {R"({"msg_id":"m","talk mode":"half duplex","sample rate":16000})", 16000},
        {R"({"msg_id":"m","talk mode":"half duplex","sample rate":0})", 8000},
        {R"({"msg_id":"m","talk mode":"half duplex"})", 8000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.json);
        // A new path makes each case count from zero and keeps the frames of the rate before out
        // of the checks.
        path = std::make_shared<talk_path>();
        auto s = start(c.json);
        s->input_frame(stream_event(capture_start));
        ASSERT_EQ(net->start_send_talk_data(), 0);
        ASSERT_TRUE(talk_eventually([&] { return path->count() >= 2; }));
        for (const auto &f : path->frames()) {
            const H h = H::from(f.data());
            EXPECT_EQ(h.sample_rate(), c.rate);
            EXPECT_EQ(h.channels(), 1u);
            EXPECT_EQ(h.bits_per_sample(), 16u);
            EXPECT_EQ(h.codec(), frame_codec::alaw);
        }
        // Stops the talk before its transport, then drops the reference so that TearDown does not
        // stop the same talk again.
        s->stop(Json::Value());
        net->stop("next case");
        talk.reset();
    }
}

// Without a half-duplex mode the stream waits for the device: the first audio frame decides the
// codec, and both sound devices are made from it. Echo cancelling options must not change that,
// and a disabled recording still makes the capture device but never starts it.
TEST_F(TalkStream, FullDuplexOpensOnTheFirstDeviceFrameAndAnswersInItsCodec)
{
    const struct {
        const char *json;
        uint8_t codec;
        bool microphone; // frames are captured and sent
    } cases[] = {
        {R"({"msg_id":"m"})", frame_codec::alaw, true},
        {R"({"msg_id":"m","talk mode":"full duplex"})", frame_codec::ulaw, true},
        {R"({"msg_id":"m"})", frame_codec::aac, true},
        {R"({"msg_id":"m","enable aec":true})", frame_codec::alaw, true},
        {R"({"msg_id":"m","enable aec":true,"enable yd aec":true})", frame_codec::alaw, true},
        {R"({"msg_id":"m","disable record":true,"enable aec":true})", frame_codec::alaw, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.json) + " codec " + std::to_string(c.codec));
        path = std::make_shared<talk_path>();
        auto s = start(c.json);
        EXPECT_EQ(s->audio().capture_device(), nullptr) << "nothing made before the first frame";
        EXPECT_EQ(count_after_quiet(), 0u);
        s->input_frame(device_frame(c.codec));
        // The frame is handled on the stream's loop, so the devices can be looked at only after it
        // has drained.
        settle();
        ASSERT_NE(s->audio().playback_device(), nullptr) << "the device's audio is played";
        ASSERT_NE(s->audio().capture_device(), nullptr);
        EXPECT_EQ(s->audio().capture_device()->capturing(), c.microphone);
        if (c.microphone) {
            ASSERT_TRUE(talk_eventually([&] { return path->count() >= 2; }));
            for (const auto &f : path->frames())
                EXPECT_EQ(H::from(f.data()).codec(), c.codec);
            EXPECT_EQ(H::from(path->frames()[0].data()).sequence(), 2u) << "the first frame sent is number 2";
        } else {
            EXPECT_EQ(count_after_quiet(), 0u);
        }
        s->stop(Json::Value());
        // Checked right after stop, which must not return while the capture thread still runs.
        EXPECT_FALSE(s->audio().capture_thread_running());
        net->stop("next case");
        talk.reset();
    }
}

// The device's sound is played in whole blocks of 960 bytes of PCM: a
// short frame (a device's 320 A-law codes decode to 640 bytes) plays
// nothing until a later frame completes a block, and the frame that opens
// the talk is played like any other, in order, not lost to the devices
// being made.
TEST_F(TalkStream, FullDuplexPlaysTheDevicesSoundInWholeBlocksFromItsFirstFrame)
{
    const struct {
        const char *name;
        std::vector<size_t> codes; // A-law codes per device frame
        size_t blocks_played;
        size_t left; // PCM bytes waiting for the next frame
    } cases[] = {
        {"one short frame waits for the next", {320}, 0, 640},
        {"a second short frame completes a block", {320, 320}, 1, 320},
        {"three short frames give two blocks", {320, 320, 320}, 2, 0},
        {"a first frame of a whole block is played", {480}, 1, 0},
        {"ten short frames", std::vector<size_t>(10, 320), 6, 640},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        path = std::make_shared<talk_path>();
        // The folder is shared by all cases, so the sound played in the one before would otherwise
        // be counted here.
        std::remove(dir.path("play.pcm").c_str());
        auto s = start(R"({"msg_id":"m","talk mode":"full duplex"})");
        std::vector<int16_t> expected;
        for (size_t n : c.codes) {
            yd_frame f = device_frame(frame_codec::alaw, H::type_audio, n);
            // The expected samples are worked out before the frame is moved into the stream, after
            // which its data may no longer be read.
            for (size_t i = 0; i < n; ++i)
                expected.push_back(alaw_expand(f.data()[H::size + i]));
            s->input_frame(std::move(f));
        }
        settle();
        ASSERT_NE(s->audio().playback_device(), nullptr) << "the first frame made the playback device";
        EXPECT_EQ(s->audio().pending_play_bytes(), c.left);
        const size_t want = c.blocks_played * 960;
        // Opening at the end makes the position equal to the file's size; a file that does not
        // exist yet counts as empty.
        const auto played_size = [&] {
            std::ifstream in(dir.path("play.pcm"), std::ios::binary | std::ios::ate);
            return in ? size_t(in.tellg()) : size_t(0);
        };
        if (want) {
            ASSERT_TRUE(talk_eventually([&] { return played_size() >= want; })) << played_size();
        }
        // A block written too many would be played within its 60 ms.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        // The talk is stopped before the file is read, so the comparison sees its final content.
        s->stop(Json::Value());
        net->stop("next case");
        talk.reset();
        std::ifstream in(dir.path("play.pcm"), std::ios::binary);
        const std::vector<uint8_t> played((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Fatal on purpose: the loop below indexes both lists by this size. A partial block
        // written at the stop would show here as well.
        ASSERT_EQ(played.size(), want);
        // Joins the bytes low first. They are held unsigned, so a low byte above 127 does not
        // spread its sign over the high byte.
        for (size_t i = 0; i < want / 2; ++i)
            ASSERT_EQ(int16_t(played[2 * i] | (played[2 * i + 1] << 8)), expected[i]) << "sample " << i;
    }
}

// Closing the record mutes the talk without stopping its flow: frames keep the same size and go on
// arriving, but carry silence until the record is opened again.
TEST_F(TalkStream, ClosedTalkRecordSendsSilenceAtTheSameRate)
{
    auto s = start(R"({"msg_id":"m"})");
    s->input_frame(device_frame(frame_codec::alaw));
    ASSERT_TRUE(talk_eventually([&] { return path->count() >= 2; }));
    EXPECT_EQ(s->close_talk_record(), 0);
    // Frames encoded before the switch may still be on their way.
    size_t from = path->count() + 1;
    // The limit lies one past the count, which skips one more frame that may mix sound from both
    // sides of the switch. With 5 frames sent, from is 6: frame 5 is ignored and at least frames 6
    // to 8 are checked.
    ASSERT_TRUE(talk_eventually([&] { return path->count() >= from + 3; }));
    auto frames = path->frames();
    for (size_t i = from; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].size(), frames[0].size());
        EXPECT_GT(silent_share(frames[i]), 0.9) << i;
    }
    EXPECT_EQ(s->open_talk_record(), 0);
    from = path->count() + 1;
    // The same margin applies on the way back, as the first frame after reopening may still hold
    // silence.
    ASSERT_TRUE(talk_eventually([&] { return path->count() >= from + 2; }));
    frames = path->frames();
    for (size_t i = from; i < frames.size(); ++i)
        EXPECT_LT(silent_share(frames[i]), 0.1) << i;
}

// The microphone is disabled so that every frame sent here must come from application sound. The
// voice changes are tried twice, once while the talk runs and once after it has stopped.
TEST_F(TalkStream, VoiceChangeAndApplicationSoundAnswerByTheRunningState)
{
    auto s = start(R"({"msg_id":"m","disable record":true})");
    auto change = [&](const char *json) {
        const yd_cloud_callback_param p{json, nullptr, nullptr};
        return s->talk_voice_change(&p);
    };
    // The order of the rows matters: old_uncle is set again before the malformed ones, so that the
    // fall from 1 to 0 proves the first of them really stored no change.
    const struct {
        const char *json;
        int32_t running, stopped;
        int32_t mode; // stored while running; -1: unchanged
    } cases[] = {
        {R"({"mode":"old_uncle"})", 0, -33, 1},
        {R"({"mode":"little_girl"})", 0, -33, 2},
        {R"({"mode":"robot"})", 0, -33, 0},
        {R"({"mode":"little_girl"})", 0, -33, 2},
        {R"({})", 0, -33, 0},
        // Valid JSON that holds no mode text: no mode, never a crash.
        {R"({"mode":"old_uncle"})", 0, -33, 1},
        {R"(["old_uncle"])", 0, -33, 0},
        {R"({"mode":["old_uncle"]})", 0, -33, 0},
        {R"({"mode":1})", 0, -33, 0},
        {"not json", -3, -3, -1},
        {nullptr, -3, -3, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.json ? c.json : "(no text)");
        // Remembered for the rows marked -1, where a refused call must leave the mode as it was.
        const int32_t before = s->audio().voice_mode();
        EXPECT_EQ(change(c.json), c.running);
        settle();
        EXPECT_EQ(s->audio().voice_mode(), c.mode < 0 ? before : c.mode);
    }
    EXPECT_EQ(s->talk_voice_change(nullptr), -3);

    // Application sound before the first device frame: taken and lost.
    const std::vector<int16_t> pcm(8000, 1200);
    const auto *bytes = reinterpret_cast<const uint8_t *>(pcm.data());
    // The answer is 0 although no encoder exists yet; the size is given in bytes, 16000 for the
    // 8000 samples.
    EXPECT_EQ(s->send_talk_data(bytes, int32_t(pcm.size() * 2)), 0);
    s->input_frame(device_frame(frame_codec::alaw));
    EXPECT_EQ(count_after_quiet(), 0u) << "the microphone is off and the early sound is gone";
    // Now the capture thread runs: pushed sound is encoded and sent.
    EXPECT_EQ(s->send_talk_data(bytes, int32_t(pcm.size() * 2)), 0);
    ASSERT_TRUE(talk_eventually([&] { return path->count() >= 2; }));
    EXPECT_EQ(H::from(path->frames()[0].data()).codec(), frame_codec::alaw);
    const uint8_t code = alaw_compress(1200);
    EXPECT_NE(std::find(path->frames()[0].begin() + H::size, path->frames()[0].end(), code),
              path->frames()[0].end());

    EXPECT_EQ(s->stop(Json::Value()), 0);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.json ? c.json : "(no text)");
        // A missing or unreadable text answers -3 even now, so the text is judged before the
        // running state, which answers -33.
        EXPECT_EQ(change(c.json), c.stopped);
    }
    EXPECT_EQ(s->audio().voice_mode(), 0) << "the last mode set is kept across the stop";
    EXPECT_EQ(s->send_talk_data(bytes, 2), -33);
    talk.reset();
}

// Events the source puts among the frames reach the owner as status texts, in the order in which
// they came in.
TEST_F(TalkStream, SourceEventsBecomeStatusesOnlyWhileRunning)
{
    auto s = start(R"({"msg_id":"m","channel":2})", kind_talk_channel);
    EXPECT_EQ(s->unique_id(), "talk_channel_2");
    s->input_frame(device_frame(frame_codec::alaw, 'I')); // video: dropped
    s->input_frame(stream_event(first_data));
    s->input_frame(stream_event(end_of_data));
    settle();
    EXPECT_EQ(s->audio().playback_device(), nullptr) << "only audio frames are played";
    EXPECT_EQ(log.all(), (std::vector<std::string>{R"({"status":"network frame arrieved"})",
                                                    R"({"status":"file net end"})"}));
    s->stop(Json::Value());
    s->input_frame(stream_event(first_data));
    settle();
    EXPECT_EQ(log.all().size(), 2u) << "a stopped talk tells nothing";
    talk.reset();
}

// ---- through a facade ------------------------------------------------------------------------

class TalkFacade : public ::testing::Test {
protected:
    // Brings the client up as an application would and gives it a device list that names D1, so
    // that a facade can start a talk to that device by its id.
    void SetUp() override
    {
        // Sets a clock that really advances, whatever an earlier test in the process installed.
        clock::set_instance(std::make_shared<real_clock>());
        set_uninit_grace_ms(2000);
        ASSERT_EQ(client_init(nullptr), 0);
        // The factory is shared by the whole process, so the old one is kept and put back in
        // TearDown.
        old_factory = set_stream_factory(&make_stream_of_kind);
        const iot_push list{R"({"msg":"/usr/sub_usr_info","ret":"ok"})",
                            R"({"devs":[{"did":"D1","cloud_id":"c","KI":"a2V5","dev_info":{"device_info":)"
                            R"({"stream_encryption":["AES-128-CBC"]},"channel_info":[)"
                            R"({"channel":"1","stream_encryption":["AES-128-CBC"]}]}}]})"};
        ASSERT_EQ(p2p_util::instance().handle_iot_status(nullptr, &list, "u"), 0);
    }
    void TearDown() override
    {
        set_stream_factory(old_factory);
        client_uninit(nullptr);
    }
    talk_dir dir;
    talk_back_end back{dir};
    stream_factory old_factory;
    int caller = 0;
};

// Here one call opens both gates of a half-duplex talk: talk_floor marks the transport as sending
// and also starts the microphone.
TEST_F(TalkFacade, TakingTheFloorOpensTheMicrophoneOfAHalfDuplexTalk)
{
    auto f = client_impl::create();
    ASSERT_NE(f, nullptr);
    const yd_cloud_start_param p{R"({"did":"D1","msg_id":"m","talk mode":"half duplex"})", {}};
    ASSERT_EQ(f->start(start_kind::talk_to_device, &caller, &p), 0);
    auto s = std::dynamic_pointer_cast<stream_talk>(f->play());
    ASSERT_NE(s, nullptr);
    ASSERT_NE(f->net(), nullptr);
    ASSERT_NE(s->audio().capture_device(), nullptr);
    EXPECT_FALSE(s->audio().capture_device()->capturing());

    EXPECT_EQ(talk_floor(*f, true), 0);
    EXPECT_TRUE(f->net()->current_binding().send_now);
    // The transport's mark is already set when the call returns, but the microphone is opened a
    // little later, hence the wait.
    EXPECT_TRUE(talk_eventually([&] { return s->audio().capture_device()->capturing(); }));
    EXPECT_EQ(talk_floor(*f, true), 0) << "the floor taken twice";
    EXPECT_EQ(talk_floor(*f, false), 0);
    EXPECT_FALSE(f->net()->current_binding().send_now);
    EXPECT_TRUE(s->audio().capture_device()->capturing()) << "the microphone stays open for the next turn";
    EXPECT_EQ(f->stop(), 0);
    EXPECT_FALSE(s->audio().capture_thread_running());

    // A facade without transport has no floor to hold.
    auto idle = client_impl::create();
    EXPECT_EQ(talk_floor(*idle, true), -16);
    EXPECT_EQ(talk_floor(*idle, false), -16);
}

// A start the transport refuses leaves no talk behind: the stream that was
// already started (a half-duplex one has its capture thread) is stopped and
// released.
TEST_F(TalkFacade, ATalkTheTransportRefusesIsStoppedAndReleased)
{
    // The refused requests are a half-duplex talk to a channel and a talk mode the transport does
    // not know.
    const struct {
        start_kind kind;
        const char *json;
    } cases[] = {
        {start_kind::talk_to_channel, R"({"did":"D1","msg_id":"m","talk mode":"half duplex"})"},
        {start_kind::talk_to_device, R"({"did":"D1","msg_id":"m","talk mode":"analogue audio"})"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.json);
        std::shared_ptr<stream_base> made;
        // Wraps the normal factory to keep a second reference, without which the stream could not
        // be examined once the facade has let go of it.
        set_stream_factory([&](io_context &ctx, const stream_params &p, int32_t kind) {
            made = make_stream_of_kind(ctx, p, kind);
            return made;
        });
        auto f = client_impl::create();
        ASSERT_NE(f, nullptr);
        const yd_cloud_start_param p{c.json, {}};
        EXPECT_EQ(f->start(c.kind, &caller, &p), -42);
        // After a refused start the facade holds neither half of the talk.
        EXPECT_EQ(f->play(), nullptr);
        EXPECT_EQ(f->net(), nullptr);
        auto s = std::dynamic_pointer_cast<stream_talk>(made);
        ASSERT_NE(s, nullptr);
        EXPECT_FALSE(s->is_running());
        EXPECT_FALSE(s->audio().capture_thread_running());
        EXPECT_EQ(s->send_talk_data(reinterpret_cast<const uint8_t *>("ab"), 2), -33);
    }
}

// ---- to the simulated device across a relay ------------------------------------------------

namespace {

// The talk's transport as the facade leaves it after its start: running,
// feeding the talk stream, its request filled in.
class talk_net : public stream_net {
public:
    // The transport's own start is not called here, so the running mark is set by hand. The owner
    // pointer is the bare value 1, which is no object's address and must not be followed.
    talk_net(io_context &ctx, int32_t kind) : stream_net(ctx, reinterpret_cast<void *>(1), kind) { m_running = 1; }
};

// Connects the same kind of talk stream to a relay manager, so the frames pass through the real
// transport and a simulated relay before they are read back from the relay's log.
class TalkToDevice : public ydc_test::RelayFixture {
protected:
    void SetUp() override
    {
        RelayFixture::SetUp();
        // A failed assertion in the base's SetUp leaves only that function, so the failure is
        // checked here before going on without a relay.
        if (HasFatalFailure())
            return;
        iot = signed_in_iot();
        ASSERT_TRUE(iot);
    }
    // Goes from the sender outwards: the talk, its transport, and last the relay they use.
    void TearDown() override
    {
        if (talk)
            talk->stop(Json::Value());
        if (net && net->is_running())
            net->stop("test end");
        RelayFixture::TearDown();
    }
    // Asks the simulator repeatedly for the message types its device has received, until the
    // wanted one is among them or the wait gives up.
    bool device_got(int type)
    {
        return yd::test::waitUntil([&] {
            const QJsonArray r =
                sim.command("relay_site", QJsonObject{{"op", "device_log"}, {"device", 0}}).value("received").toArray();
            for (const auto &t : r)
                if (t.toInt() == type)
                    return true;
            return false;
        });
    }
    // The headers of the talk frames the relay carried, in order, with the
    // length of each frame.
    std::vector<std::pair<H, int>> carried()
    {
        std::vector<std::pair<H, int>> out;
        for (const auto &m : relay_messages(0)) {
            const QJsonObject o = m.toObject();
            if (o.value("type").toInt() != channel_msg_type::frame)
                continue;
            const QByteArray head = QByteArray::fromHex(o.value("hex").toString().toLatin1());
            // A record shorter than a header is passed over, because reading a header from it
            // would run past its bytes.
            if (head.size() < int(H::size))
                continue;
            // The frame's length comes from the relay's own record and not from the number of
            // bytes in the hex text.
            out.emplace_back(H::from(reinterpret_cast<const uint8_t *>(head.constData())), o.value("length").toInt());
        }
        return out;
    }

    talk_dir dir;
    talk_back_end back{dir};
    cloud_test::loop net_loop, stream_loop;
    std::shared_ptr<client_mng_iot> iot;
    std::shared_ptr<talk_net> net;
    std::shared_ptr<owned_talk> talk;
};

} // namespace

TEST_F(TalkToDevice, MicrophoneFramesOfAlawCrossTheRelayNumberedFromTwo)
{
    const std::vector<int> ports = start_relays(QJsonArray{QJsonObject{{"two_legs", true}}});
    sim.command("relay_site", QJsonObject{{"op", "device"}, {"server", 0}});
    set_relay_replies({{"ok", relay_body(ports, {0}, R"(,"create_time":5000)")}});
    auto m = make_manager_for(iot);
    m->start("test");
    // The manager must have reported success before a talk can be put on it, so its first status
    // is awaited.
    const auto st = wait_statuses(1);
    ASSERT_EQ(st.size(), 1u);
    ASSERT_EQ(st[0].status, pm_success);

    stream_params p;
    talk = std::make_shared<owned_talk>(stream_loop.ctx, kind_talk_device, p);
    net = std::make_shared<talk_net>(net_loop.ctx, kind_talk_device);
    net->set_stream(talk);
    // Fills in by hand what a facade's start would have worked out. The talk mode has to agree
    // with the one in the JSON given to the stream further down.
    stream_net_info info;
    info.kind = kind_talk_device;
    info.did = k_did;
    info.channel = uint32_t(-1);
    info.uid = "u-100";
    info.stream_key = std::string(40, 'k');
    info.stream_encryption = {1};
    info.talk_mode = "full duplex";
    net->set_stream_net_info(info);
    p2p_task task;
    task.did = k_did;
    // The task carries the transport's serial as its connection id, along with shared references
    // to the transport and the stream.
    task.conn_id = net->serial();
    task.net = net.get();
    task.net_ref = net;
    task.stream_ref = talk;
    m->start_business("talk", task);
    // The request goes ahead of the sound: the transport is bound and the talk started only once
    // the device has received it.
    ASSERT_TRUE(device_got(channel_msg_type::dual_talk)) << "the talk request reached the device";
    net->bind_p2p(std::shared_ptr<session_turn_mng>(m), 0);
    talk->net = net;
    p2p_device_info dev;
    dev.did = k_did;
    dev.channel = uint32_t(-1);
    Json::Value json;
    ASSERT_TRUE(ydjson::parse(R"({"msg_id":"m","talk mode":"full duplex"})", json));
    ASSERT_EQ(talk->start(json, dev), 0);

    // The device's first audio frame opens the talk.
    talk->input_frame(device_frame(frame_codec::alaw));
    ASSERT_TRUE(device_got(channel_msg_type::frame));
    ASSERT_TRUE(yd::test::waitUntil([&] { return carried().size() >= 3; }));
    const auto frames = carried();
    for (size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(i);
        const H &h = frames[i].first;
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(h.bytes), 4), "YDFm");
        // On the wire the type byte carries the cipher's mark (AES-128).
        EXPECT_EQ(h.frame_type(), uint8_t('B'));
        // The codec can still be read in the header on the wire, and the length checks below hold
        // for the frame as the relay carried it.
        EXPECT_EQ(h.codec(), frame_codec::alaw);
        EXPECT_EQ(frames[i].second, 1008);
        EXPECT_EQ(h.payload_length(), 1008u - H::size);
        // Numbering starts at 2 and has no gaps: the third frame carried, at index 2, must be
        // number 4.
        EXPECT_EQ(h.sequence(), uint32_t(i + 2));
    }
}

// What the talk sends must be the microphone in the codec its header names:
// decoding a sent frame with that codec gives back a run of microphone
// samples (G.711 within its quantisation), or sound at all (AAC).
TEST_F(TalkStream, SentFramesDecodeToTheMicrophoneInTheirCodec)
{
    const uint8_t codecs[] = {frame_codec::alaw, frame_codec::ulaw, frame_codec::aac};
    for (const uint8_t codec : codecs) {
        SCOPED_TRACE(int(codec));
        path = std::make_shared<talk_path>();
        auto s = start(R"({"msg_id":"m"})");
        s->input_frame(device_frame(codec));
        ASSERT_TRUE(talk_eventually([&] { return path->count() >= 4; }));
        // Stopping first lets the test decode a settled set of frames.
        s->stop(Json::Value());
        // One decoder takes all frames of a case in the order they were sent, as AAC decoding
        // depends on the frames before.
        audio_converter decoder(codec);
        int peak = 0;
        for (const auto &bytes : path->frames()) {
            yd_frame f;
            ASSERT_EQ(f.init_size(bytes.size()), 0);
            std::copy(bytes.begin(), bytes.end(), f.data());
            f.size = bytes.size();
            buffer pcm;
            ASSERT_EQ(decoder.decode_to_pcm(f, pcm), audio_converter::ok);
            const auto *d = reinterpret_cast<const int16_t *>(pcm.read_ptr());
            const size_t n = pcm.readable() / 2;
            if (codec == frame_codec::aac) {
                // Lossy: the microphone's loudness must come back, not its
                // samples.
                for (size_t i = 0; i < n; ++i)
                    peak = std::max(peak, std::abs(int(d[i])));
                continue;
            }
            // Ensures that the comparison of 64 samples below stays inside the decoded sound.
            ASSERT_GE(n, 100u);
            // Where in the microphone file this run starts.
            bool found = false;
            // Tries each starting point in the microphone file; the bound keeps the whole run
            // within its 96000 samples.
            for (size_t k = 0; k < 96000 - n && !found; ++k) {
                size_t j = 0;
                // The allowed error grows with loudness as G.711 steps do: 501 for a sample of
                // 8000, but only 1 for a sample of 0. Neighbouring samples differ by just 37, so
                // this recognises the microphone's ramp, not its exact position.
                while (j < 64 && std::abs(int(d[j]) - int(talk_mic_sample(k + j))) <=
                                     1 + std::abs(int(talk_mic_sample(k + j))) / 16)
                    ++j;
                found = j == 64;
            }
            EXPECT_TRUE(found) << "a sent frame that is not the microphone";
        }
        if (codec == frame_codec::aac) {
            // The peak is taken over all frames, since single AAC frames may be quiet, above all
            // at the start. The microphone itself reaches 10000.
            EXPECT_GT(peak, 3000) << "AAC frames that carry no sound";
        }
        net->stop("next case");
        talk.reset();
    }
}

// A device frame in another format remakes the devices and the encoder: what
// is sent afterwards follows the new format.
TEST_F(TalkStream, AnotherDeviceFormatReopensTheTalkInIt)
{
    // Each row differs from the opening format, A-law at 8000 Hz with one channel, in a single
    // field, so a change of codec, rate or channels alone must be noticed.
    const struct {
        uint8_t codec;
        uint32_t rate;
        uint8_t channels;
    } cases[] = {
        {frame_codec::ulaw, 8000, 1},
        {frame_codec::alaw, 16000, 1},
        {frame_codec::alaw, 8000, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.codec) + " " + std::to_string(c.rate) + " " + std::to_string(c.channels));
        path = std::make_shared<talk_path>();
        auto s = start(R"({"msg_id":"m"})");
        s->input_frame(device_frame(frame_codec::alaw));
        ASSERT_TRUE(talk_eventually([&] { return path->count() >= 2; }));
        yd_frame next = device_frame(c.codec);
        // The header is edited as a separate object and then copied back over the frame; the
        // payload bytes stay as they were.
        H h = H::from(next.data());
        h.set_sample_rate(c.rate);
        h.set_channels(c.channels);
        std::copy(h.bytes, h.bytes + H::size, next.data());
        s->input_frame(std::move(next));
        // Handles the new format before the count is taken, so the two frames awaited next come
        // from the remade devices.
        settle();
        const size_t from = path->count();
        ASSERT_TRUE(talk_eventually([&] { return path->count() >= from + 2; }));
        const auto frames = path->frames();
        // Only the newest frame is checked, because the list still begins with frames in the
        // opening format.
        const H last = H::from(frames.back().data());
        EXPECT_EQ(last.codec(), c.codec);
        EXPECT_EQ(last.sample_rate(), c.rate);
        EXPECT_EQ(last.channels(), c.channels);
        EXPECT_TRUE(s->audio().capture_device()->capturing());
        s->stop(Json::Value());
        net->stop("next case");
        talk.reset();
    }
}
