// Hikvision live preview, PTZ and preset parameters through the facade.

#include "hik_fixture.h"

#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>

using namespace hiktest;

// Drives a simulated Hikvision recorder through the sdk_* facade and checks the results against
// what the hiksdk simulation recorded. A test builds a device, registers it, logs in, then opens
// previews whose opaque pointer goes to the playback calls, while PTZ and preset calls take the
// login context plus a JSON channel. The stream handle read from the simulation ties the two sides
// together: it tells which SDK stream a picture, a sound or a PTZ command belongs to. Device setup
// has to come before login, and login before a preview. Negative results are part of the contract,
// so exact codes are compared.
TEST_F(HikRoad, LivePreviewDecodesPicturesAndRecords)
{
    hiksdk::device d = nvr(0, 2);
    hiksdk::add_device(d);
    ASSERT_TRUE(loginOk(d));
    void *p = preview(1, ", \"stream type\": \"main stream\"");
    ASSERT_NE(p, nullptr);
    // This is a snapshot taken at opening. Values that change later, such as the picture size,
    // count and running flag, are read afresh through the handle.
    const hiksdk::stream_info s = lastStream("live");
    // The request counts channels from 0, while the SDK numbers digital channels from 33: with no
    // analog channels, index 1 becomes 33 + 1 = 34.
    EXPECT_EQ(s.channel, 34);
    EXPECT_EQ(s.stream_type, 0u);
    // Pictures arrive asynchronously, so the size below means something only once some have been
    // decoded.
    ASSERT_TRUE(hiksdk::wait_pictures(s.handle, 10, 5000));
    EXPECT_EQ(hiksdk::stream(s.handle).width, 320);
    EXPECT_EQ(hiksdk::stream(s.handle).height, 240);

    const QString picture = tmp.filePath("shot.jpg");
    ASSERT_EQ(sdk_play_capture_picture(kHik, p, ("{\"picture name\": \"" + picture.toStdString() + "\"}").c_str()), 0);
    // The file is opened with no wait in between, so the capture has to be finished on disk when
    // the call returns.
    QFile shot(picture);
    ASSERT_TRUE(shot.open(QIODevice::ReadOnly));
    EXPECT_TRUE(shot.readAll().startsWith("\xFF\xD8")) << "a JPEG picture";
    EXPECT_EQ(probe(picture), "mjpeg,320,240");

    const QString record = tmp.filePath("live.h264");
    ASSERT_EQ(sdk_play_start_local_record(kHik, p, ("{\"file name\": \"" + record.toStdString() + "\"}").c_str()), 0);
    // The wait takes a total, not an increment. Starting from the current count makes it cover 30
    // pictures that arrive during the recording: at 12, it waits for 42.
    const int at = hiksdk::stream(s.handle).pictures;
    ASSERT_TRUE(hiksdk::wait_pictures(s.handle, at + 30, 5000));
    EXPECT_EQ(sdk_play_stop_local_record(kHik, p, nullptr), 0);
    EXPECT_EQ(sdk_play_stop_local_record(kHik, p, nullptr), -1) << "no recording under way";
    EXPECT_EQ(probe(record), "h264,320,240");

    EXPECT_EQ(sdk_play_open_sound(kHik, p), 0);
    EXPECT_EQ(sdk_play_open_sound(kHik, p), 0);
    EXPECT_EQ(sdk_play_close_sound(kHik, p), 0);
    EXPECT_EQ(sdk_play_set_volume(kHik, p, 50), -1) << "a live stream has no volume of its own";
    EXPECT_EQ(sdk_play_capture_picture(kHik, p, "not json"), -3);

    EXPECT_EQ(sdk_stop_preview(kHik, p), 0);
    // A stopped stream can still be looked up by its handle; only its running flag changes.
    EXPECT_FALSE(hiksdk::stream(s.handle).running);
    EXPECT_EQ(sdk_stop_preview(kHik, p), -5) << "a stopped preview is gone";
    EXPECT_EQ(sdk_stop_preview(kHik, nullptr), -5);
}

// First runs a table of start requests against channels with and without a sub stream, then
// switches one open preview between main, sub and mobile.
TEST_F(HikRoad, StreamTypesAtStartAndSwitch)
{
    hiksdk::device d = nvr(1, 2);
    // The media map and the substream list are keyed by SDK channel number, not by request index.
    // With one analog and two digital channels, indexes 0, 1 and 2 are SDK channels 1, 33 and 34,
    // so only index 2 is a digital channel listed with a sub stream.
    d.media[1] = media().live.toStdString();
    d.substream = {34};
    hiksdk::add_device(d);
    ASSERT_TRUE(loginOk(d));
    // Play mode 4096 overrides the requested type: index 1 asks for sub but gets main, where the
    // same request without the mode is refused, and index 2 asks for main but gets sub.
    struct Start {
        const char *name;
        unsigned channel;
        std::string extra;
        int expected; // stream type, or -1 for a refused start
    } starts[] = {
        {"mobile refused", 1, ", \"stream type\": \"mobile stream\"", -1},
        {"unlisted plays main", 1, ", \"stream type\": \"best\"", 0},
        {"analog sub without a check", 0, ", \"stream type\": \"sub stream\"", 1},
        {"digital sub without one", 1, ", \"stream type\": \"sub stream\"", -1},
        {"play mode falls back to main", 1, ", \"stream type\": \"sub stream\", \"play mode\": 4096", 0},
        {"play mode takes the sub stream", 2, ", \"stream type\": \"main stream\", \"play mode\": 4096", 1},
        {"digital sub with one", 2, ", \"stream type\": \"sub stream\"", 1},
    };
    for (const Start &c : starts) {
        SCOPED_TRACE(c.name);
        // Comparing the count shows that a refusal happens before the SDK is asked for a stream,
        // rather than by opening one and closing it again.
        const size_t before = hiksdk::streams().size();
        void *p = preview(c.channel, c.extra);
        if (c.expected < 0) {
            EXPECT_EQ(p, nullptr);
            EXPECT_EQ(hiksdk::streams().size(), before) << "nothing opened";
            continue;
        }
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(lastStream("live").stream_type, uint32_t(c.expected));
        // Stopping here keeps one case's preview from being open during the next.
        EXPECT_EQ(sdk_stop_preview(kHik, p), 0);
    }

    // The simulation is cleared and the changed device registered again, followed by a new login,
    // so the second half shares no streams with the table above.
    hiksdk::reset();
    rec.clear();
    d.sub_media[1] = media().sub.toStdString();
    hiksdk::add_device(d);
    ASSERT_TRUE(loginOk(d));
    // No stream type is given, so this opens the main stream; that is why the first switch below
    // has nothing to do.
    void *p = preview(0);
    ASSERT_NE(p, nullptr);
    const int32_t first = lastStream("live").handle;
    EXPECT_EQ(sdk_switch_stream(kHik, p, "{\"stream type\": \"main stream\"}"), 0);
    EXPECT_EQ(lastStream("live").handle, first) << "the stream already playing is not restarted";
    EXPECT_EQ(sdk_switch_stream(kHik, p, "{\"stream type\": \"sub stream\"}"), 0);
    const hiksdk::stream_info sub = lastStream("live");
    ASSERT_TRUE(hiksdk::wait_pictures(sub.handle, 3, 5000));
    EXPECT_EQ(hiksdk::stream(sub.handle).width, 160) << "the sub stream's own pictures";
    EXPECT_EQ(hiksdk::stream(sub.handle).height, 120);
    EXPECT_EQ(sdk_ptz_control(kHik, context, R"({"ptz type": "normal", "operation": "up"})"), 0)
        << "PTZ follows the switched stream";
    EXPECT_EQ(hiksdk::ptz_calls().back().handle, sub.handle);
    // A mobile stream is accepted as a switch target, although the table above has it refused at
    // the start of a preview.
    EXPECT_EQ(sdk_switch_stream(kHik, p, "{\"stream type\": \"mobile stream\"}"), 0);
    const hiksdk::stream_info mobile = lastStream("live");
    EXPECT_NE(mobile.handle, sub.handle);
    EXPECT_EQ(mobile.stream_type, 2u);
    EXPECT_FALSE(hiksdk::stream(sub.handle).running);
    EXPECT_EQ(sdk_switch_stream(kHik, p, "nope"), -3);
    EXPECT_EQ(sdk_stop_preview(kHik, p), 0);
}

// A stream switch replaces the SDK's stream under the cell: the recording goes
// on into the same clip and the sound with the new stream (a double-click to
// one cell used to leave a stop that was refused, and the clip was deleted).
TEST_F(HikRoad, StreamSwitchCarriesRecordingAndSoundOver)
{
    hiksdk::device d = nvr(1, 0);
    // Key 1 is the SDK number of the analog channel, which the requests call channel 0.
    d.sub_media[1] = media().sub.toStdString();
    hiksdk::add_device(d);
    ASSERT_TRUE(loginOk(d));
    void *p = preview(0, ", \"stream type\": \"sub stream\"");
    ASSERT_NE(p, nullptr);
    const int32_t sub = lastStream("live").handle;
    ASSERT_TRUE(hiksdk::wait_pictures(sub, 3, 5000));
    const QString record = tmp.filePath("switched.h264");
    ASSERT_EQ(sdk_play_start_local_record(kHik, p, ("{\"file name\": \"" + record.toStdString() + "\"}").c_str()), 0);
    ASSERT_EQ(sdk_play_open_sound(kHik, p), 0);
    EXPECT_EQ(hiksdk::sound_stream(), sub);
    // Gives the clip ten more pictures from the sub stream, so there is a first part to find after
    // the switch.
    ASSERT_TRUE(hiksdk::wait_pictures(sub, hiksdk::stream(sub).pictures + 10, 5000));

    ASSERT_EQ(sdk_switch_stream(kHik, p, "{\"stream type\": \"main stream\"}"), 0);
    const int32_t main = lastStream("live").handle;
    ASSERT_NE(main, sub);
    // Measured after the switch but before the stop, this size is the baseline that proves the
    // later pictures were appended and did not replace the first part.
    const qint64 before = QFileInfo(record).size();
    EXPECT_GT(before, 0) << "the part before the switch is whole in the file";
    EXPECT_EQ(hiksdk::sound_stream(), main) << "the sound follows the stream";
    EXPECT_EQ(sdk_play_open_sound(kHik, p), 0) << "the cell opens it again: nothing to do";
    EXPECT_EQ(hiksdk::sound_stream(), main);
    ASSERT_TRUE(hiksdk::wait_pictures(main, 10, 5000));

    EXPECT_EQ(sdk_play_stop_local_record(kHik, p, nullptr), 0) << "the stop after the switch is the clip's end";
    EXPECT_GT(QFileInfo(record).size(), before) << "the main stream's pictures follow in the same clip";
    // Only the codec is compared, since the clip joins pictures from two different streams.
    EXPECT_TRUE(probe(record).startsWith("h264,")) << probe(record).toStdString();
    // The pattern needs a further suffix after the clip's name, so it matches leftover pieces but
    // not the finished clip.
    EXPECT_EQ(QDir(tmp.path()).entryList({"switched.h264.*"}, QDir::Files), QStringList()) << "no part left behind";
    EXPECT_EQ(sdk_play_close_sound(kHik, p), 0);
    // The simulation reports -1 when no stream has its sound open.
    EXPECT_EQ(hiksdk::sound_stream(), -1);

    // A preview stopped while it records still leaves one whole clip.
    const QString second = tmp.filePath("stopped.h264");
    ASSERT_EQ(sdk_play_start_local_record(kHik, p, ("{\"file name\": \"" + second.toStdString() + "\"}").c_str()), 0);
    ASSERT_EQ(sdk_switch_stream(kHik, p, "{\"stream type\": \"sub stream\"}"), 0);
    ASSERT_TRUE(hiksdk::wait_pictures(lastStream("live").handle, 5, 5000));
    // No stop of the recording comes first: ending the preview has to close the clip and join its
    // parts, including the one from before the switch.
    EXPECT_EQ(sdk_stop_preview(kHik, p), 0);
    EXPECT_EQ(QDir(tmp.path()).entryList({"stopped.h264.*"}, QDir::Files), QStringList());
    EXPECT_TRUE(probe(second).startsWith("h264,")) << probe(second).toStdString();
}

// PTZ requests name a channel, not a preview, so the facade has to find the open preview and use
// its stream handle. The test checks this before, during and after a preview.
TEST_F(HikRoad, PtzGoesThroughThePreviewOfItsChannel)
{
    hiksdk::device d = nvr(0, 1);
    hiksdk::add_device(d);
    ASSERT_TRUE(loginOk(d));
    EXPECT_EQ(sdk_ptz_control(kHik, context, R"({"ptz type": "normal", "operation": "left", "speed": 5})"), -1)
        << "no preview yet";
    EXPECT_TRUE(hiksdk::ptz_calls().empty());

    void *p = preview(0);
    ASSERT_NE(p, nullptr);
    const int32_t h = lastStream("live").handle;
    // A row pairs a request with its result and the exact SDK calls, in order. Preset indexes are
    // sent one higher: index 4 goes out as preset 5, and setting it also adds a cruise call with
    // 5. A missing flag acts as a start, and a speed counts only as a JSON number on a start: "9"
    // in quotes gives the plain control call. The cruise rows return -12 even though their SDK
    // call is made. Valid JSON that is not an object, such as [], gives -3 like unparsable text.
    struct Case {
        const char *json;
        int result;
        std::vector<hiksdk::ptz_call> calls;
    } cases[] = {
        {R"({"ptz type": "normal", "operation": "left", "flag": "start", "speed": 5})", 0, {{h, "speed", 23, 0, 5, 0}}},
        {R"({"ptz type": "normal", "operation": "left", "flag": "stop", "speed": 1})", 0, {{h, "control", 23, 1, 0, 0}}},
        {R"({"ptz type": "normal", "operation": "zoom in"})", 0, {{h, "control", 11, 0, 0, 0}}},
        {R"({"ptz type": "normal", "operation": "spin"})", -1, {}},
        {R"({"ptz type": "preset", "operation": "set", "index": 4})", 0, {{h, "preset", 8, 5, 0, 0}, {h, "cruise", 30, 1, 5, 5}}},
        {R"({"ptz type": "preset", "operation": "call", "index": 4})", 0, {{h, "preset", 39, 5, 0, 0}}},
        {R"({"ptz type": "preset", "operation": "clear", "index": 0})", 0, {{h, "preset", 9, 1, 0, 0}, {h, "cruise", 33, 1, 1, 1}}},
        {R"({"ptz type": "preset", "operation": "set", "index": 300})", -1, {}},
        {R"({"ptz type": "preset", "operation": "rename", "index": 1})", -1, {}},
        {R"({"ptz type": "cruise", "flag": "start"})", -12, {{h, "cruise", 37, 1, 0, 0}}},
        {R"({"ptz type": "ptzcruise", "flag": "stop"})", -12, {{h, "cruise", 38, 1, 0, 0}}},
        {R"({"ptz type": "lens", "operation": "left"})", -12, {}},
        {R"({"channel": -1, "ptz type": "normal", "operation": "left"})", -1, {}},
        {R"({"channel": 4294967295, "ptz type": "normal", "operation": "left"})", -1, {}},
        {R"({"channel": "0", "ptz type": "normal", "operation": "left", "speed": "9"})", 0, {{h, "control", 23, 0, 0, 0}}},
        {R"({"channel": 1, "ptz type": "normal", "operation": "left"})", -1, {}}, // no preview of that channel
        {"[]", -3, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        // The call log grows across the cases, so the entries from this position on belong to the
        // current one.
        const size_t before = hiksdk::ptz_calls().size();
        EXPECT_EQ(sdk_ptz_control(kHik, context, c.json), c.result);
        const auto all = hiksdk::ptz_calls();
        // This must end the test on a mismatch, because the loop below indexes the log by the
        // expected count.
        ASSERT_EQ(all.size() - before, c.calls.size());
        for (size_t i = 0; i < c.calls.size(); ++i) {
            const auto &got = all[before + i], &want = c.calls[i];
            EXPECT_EQ(got.handle, want.handle);
            EXPECT_EQ(got.call, want.call);
            EXPECT_EQ(got.command, want.command);
            EXPECT_EQ(got.a, want.a);
            EXPECT_EQ(got.b, want.b);
            EXPECT_EQ(got.c, want.c);
        }
    }
    EXPECT_EQ(sdk_ptz_control(kHik, nullptr, "{}"), -4);
    EXPECT_EQ(sdk_stop_preview(kHik, p), 0);
    EXPECT_EQ(sdk_ptz_control(kHik, context, R"({"ptz type": "normal", "operation": "up"})"), -1)
        << "the channel's preview stopped";
}

// Two channels of one recorder open at once: each cell's PTZ moves its own
// camera, and the one left open still turns once the other closes. Every
// command went through the stream opened last.
TEST_F(HikRoad, EachOpenChannelsPtzMovesItsOwnCamera)
{
    hiksdk::device d = nvr(0, 2);
    hiksdk::add_device(d);
    ASSERT_TRUE(loginOk(d));
    void *first = preview(0);
    ASSERT_NE(first, nullptr);
    const int32_t h0 = lastStream("live").handle;
    void *second = preview(1);
    ASSERT_NE(second, nullptr);
    const int32_t h1 = lastStream("live").handle;
    ASSERT_NE(h0, h1);
    // Channel 0 goes first, while channel 1's stream is the newest, so a lookup that just took the
    // latest stream would fail at once.
    for (const auto &c : {std::make_pair(0, h0), std::make_pair(1, h1)}) {
        const std::string json = R"({"ptz type": "normal", "operation": "up", "channel": )" + std::to_string(c.first) + "}";
        ASSERT_EQ(sdk_ptz_control(kHik, context, json.c_str()), 0);
        EXPECT_EQ(hiksdk::ptz_calls().back().handle, c.second) << "channel " << c.first;
    }
    // Closes the newer preview, so the next command has to reach the older stream that remains.
    EXPECT_EQ(sdk_stop_preview(kHik, second), 0);
    EXPECT_EQ(sdk_ptz_control(kHik, context, R"({"ptz type": "normal", "operation": "up", "channel": 0})"), 0)
        << "the other channel's preview is still open";
    EXPECT_EQ(hiksdk::ptz_calls().back().handle, h0);
    EXPECT_EQ(sdk_stop_preview(kHik, first), 0);
}

TEST_F(HikRoad, PresetParametersRoundTrip)
{
    hiksdk::device d = nvr(0, 2);
    hiksdk::add_device(d);
    ASSERT_TRUE(loginOk(d));
    uint8_t preset[kHikPresetRecordSize];
    // Multiplying by 7 and wrapping at 256 gives neighbouring bytes different values (byte 37 is
    // 259, stored as 3), so shifted or cut data would show up in the comparison.
    for (size_t i = 0; i < sizeof preset; ++i)
        preset[i] = uint8_t(i * 7);
    const char *request = R"({"type": "PTZPreset", "channel": 1})";
    ASSERT_EQ(sdk_set_vendor_param(kHik, context, request, preset), 0);
    // Must hold at least one whole preset record, since the comparisons read that many bytes from
    // it.
    char back[256] = {};
    ASSERT_EQ(sdk_query_vendor_param(kHik, context, request, back, sizeof back), 0);
    EXPECT_EQ(std::memcmp(back, preset, sizeof preset), 0);
    // Reuses the buffer that still holds channel 1's record, so the inequality below also proves
    // that the query overwrote it.
    ASSERT_EQ(sdk_query_vendor_param(kHik, context, R"({"type": "PTZPreset", "channel": 0})", back, sizeof back), 0);
    EXPECT_NE(std::memcmp(back, preset, sizeof preset), 0) << "each channel keeps its own presets";

    // The codes separate the causes: -1 for another parameter type, -3 for text that does not
    // parse and -4 for a null context.
    EXPECT_EQ(sdk_query_vendor_param(kHik, context, R"({"type": "PTZCruise"})", back, sizeof back), -1);
    EXPECT_EQ(sdk_set_vendor_param(kHik, context, R"({"type": "PTZCruise"})", preset), -1);
    EXPECT_EQ(sdk_query_vendor_param(kHik, context, "x", back, sizeof back), -3);
    EXPECT_EQ(sdk_set_vendor_param(kHik, nullptr, request, preset), -4);
}
