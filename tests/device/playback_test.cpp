// Remote, local and synchronous playback through the facade against the
// simulated device: seeks land on the asked second (read from the decoded
// pictures' times), speeds restart the device stream only when the device
// must send differently, and no state arrives after a stop returns.

#include "date_text.h"
#include "device_fixture.h"

#include "playback.h"
#include "video_surface.h"

#include <QDateTime>
#include <QScopeGuard>
#include <QTimeZone>
#include <QFile>
#include <QProcess>
#include <QWidget>

#include <algorithm>
#include <fstream>
#include <cstring>
#include <future>
#include <thread>

using namespace devtest;
using yd::test::waitUntil;

namespace {

// The call log's lines that name one of `kinds`, without their time prefix.
std::vector<std::string> callLogLines(const std::string &file, std::initializer_list<const char *> kinds)
{
    // The file is read from its start and matching lines keep their order, so a test can compare
    // the result with a literal list. A file that can't be opened fails the first getline and
    // gives an empty list.
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        for (const char *kind : kinds)
            if (line.find(kind) != std::string::npos) {
                const size_t prefix = line.find("] ");
                lines.push_back(prefix == std::string::npos ? line : line.substr(prefix + 2));
                // A line that names two of the kinds is still added once.
                break;
            }
    return lines;
}

// The recordings of the simulated device lie on this day. Some tests spell the day out inside
// their JSON, and the no-data test asks for the following day, so a change here has to be carried
// into those texts too.
constexpr const char *kDay = "2026-12-01";

// Seconds since 1970 of a "yyyy-mm-dd hh:mm:ss" text read as UTC, in ms.
int64_t ms(const std::string &text)
{
    // Setting the zone afterwards keeps the clock reading and only changes what it means, so the
    // result doesn't depend on the zone of the machine that runs the tests. "2026-12-01 10:00:00"
    // becomes 1796119200000.
    QDateTime t = parseDateTime(QString::fromStdString(text), "yyyy-MM-dd HH:mm:ss");
    t.setTimeZone(QTimeZone::utc());
    return t.toMSecsSinceEpoch();
}

// at("10:05:30") gives "2026-12-01 10:05:30". The clock text is appended unchecked, so a shortened
// one such as "10:01" works as a prefix to compare with.
std::string at(const char *clock)
{
    return std::string(kDay) + " " + clock;
}

// What a playback's caller receives.
struct PlaybackCaller : StatusCaller<PlaybackCaller> {};

// Times and sizes of the pictures a player shows.
struct PlaybackPictures {
    // Guards the three fields below. The callback writes them while the test may be reading, so a
    // test that looks at width and height directly has to take this lock itself, as count() does
    // for the times.
    std::mutex mu;
    std::vector<uint64_t> times;
    int width = 0, height = 0;
    static void cb(const YdPlayPicture *p, void *user)
    {
        auto *s = static_cast<PlaybackPictures *>(user);
        std::lock_guard<std::mutex> g(s->mu);
        s->times.push_back(p->absolute_time / 1000);
        s->width = p->width;
        s->height = p->height;
    }
    size_t count()
    {
        std::lock_guard<std::mutex> g(mu);
        return times.size();
    }
    // The player is handed a pointer to this object, so the object must live until the playback
    // has been stopped. It can be called only after the start has returned an instance, because
    // the player's port is read from there.
    void watch(void *instance)
    {
        YdPlayPictureInfo info;
        // Fields of the info that aren't set below stay zero.
        std::memset(&info, 0, sizeof info);
        info.callback = &PlaybackPictures::cb;
        info.user = this;
        YdPlayRegisterPictureCallback(static_cast<ydw::base_instance *>(instance)->player_port, &info);
    }
};

// Fixture for playback against the simulated device. A test starts the device, logs in, opens a
// session for a PlaybackCaller and stops that session before the caller goes out of scope, since
// the session holds the caller's address as its user pointer. What the device was asked for is
// read back through recordPlays(), what the player shows through played().
class Playback : public SimDevice {
protected:
    // A device whose channels 0 and 1 recorded 10:00:00 to 10:10:00.
    bool startDevice(const char *codec = "h264", int speedKind = 0, bool reverse = true)
    {
        // Both channels get the same range, so the synchronous tests can ask two members for the
        // same second and find a recording on each.
        QJsonArray records;
        for (int ch : {0, 1})
            records.append(QJsonObject{{"channel", ch}, {"begin", QString::fromStdString(at("10:00:00"))},
                                       {"end", QString::fromStdString(at("10:10:00"))}, {"type", 1},
                                       {"codec", codec}});
        // speedKind and reverse are the two abilities the speed tests vary. With kind 0 a speed
        // change stays inside the player, with kind 2 it can open a new device stream, and with
        // reverse false the session refuses reverse play with -19.
        QJsonObject info{{"u8", QJsonObject{{"282", speedKind}}}, {"ControlBit2", reverse ? 2 : 0}};
        return startSim({{"records", records}, {"device_info", info}, {"codec", codec}});
    }

    void *open(PlaybackCaller &caller, const std::string &json, sdk_frame_callback frame = nullptr, void *window = nullptr)
    {
        // Zero-initialised, so callbacks and window that a test doesn't pass are null. The request
        // and the text behind r.json are alive only during this call: tests pass request(...) as a
        // temporary, which is gone once open() has returned.
        remote_playback_request r{};
        r.context = context;
        r.json = json.c_str();
        r.status = &PlaybackCaller::onStatus;
        r.user = &caller;
        r.frame = frame;
        r.window = window;
        return sdk_start_remote_playback(0, &r);
    }

    static std::string request(int channel, const char *begin = "10:00:00", const std::string &extra = "")
    {
        // extra is pasted in before the closing brace, so it has to bring its own leading comma,
        // as in ", \"sync play\": true". The end is fixed at 10:10:00, where the recordings of
        // startDevice() end; with startShortDevice() the same request runs past the recording.
        return "{\"channel\": " + std::to_string(channel) + ", \"begin time\": \"" + at(begin) +
               "\", \"end time\": \"" + at("10:10:00") + "\"" + extra + "}";
    }

    // The time is on the same millisecond scale as ms(), so the two can be compared directly. It
    // is 0 as long as no picture has been shown, which the frame callback test relies on.
    static int64_t played(void *instance) { return int64_t(sdk_get_played_time(0, instance)); }

    // Waits until the shown time lies in [from, from + span).
    static bool landsAt(void *instance, int64_t from, int64_t span = 2000, int timeoutMs = 20000)
    {
        // The shown time keeps moving, so it is polled until one sample falls into the window. For
        // 10:05:30 and the default span that is 10:05:30.000 up to but not including 10:05:32.000.
        // The upper bound matters after a seek backwards: the old, later position would satisfy a
        // plain "at least" check at once.
        return waitUntil([&] {
            const int64_t t = played(instance);
            return t >= from && t < from + span;
        }, timeoutMs);
    }

    // Asks the device afresh on each call. An entry stands for one stream the device was asked to
    // open, with its begin, end, stream and speed, so a growing size is how the tests recognise a
    // restart. Entries stay for as long as the device runs, which is why tests with several
    // playbacks compare with a count taken earlier.
    QJsonArray recordPlays() { return stats().value("record_plays").toArray(); }

    // A device whose channels 0 and 1 recorded only 10:00:00 to 10:00:03.
    bool startShortDevice()
    {
        // Three seconds are short enough for a test to wait for the real end of the recording at
        // normal speed.
        QJsonArray records;
        for (int ch : {0, 1})
            records.append(QJsonObject{{"channel", ch}, {"begin", QString::fromStdString(at("10:00:00"))},
                                       {"end", QString::fromStdString(at("10:00:03"))}, {"type", 1}});
        return startSim({{"records", records}});
    }
};

// A round per codec, each with its own device and login. Two things are checked for a seek: that
// the pictures come from the asked second, and that the device was asked for exactly that second.
// The first alone could hide a stream that starts too early and is skipped through.
TEST_F(Playback, SeeksLandOnTheAskedSecondForEveryCodec)
{
    for (const char *codec : {"h264", "h265"}) {
        SCOPED_TRACE(codec);
        ASSERT_TRUE(startDevice(codec));
        ASSERT_TRUE(login());
        PlaybackCaller caller;
        void *p = open(caller, request(0));
        ASSERT_NE(p, nullptr);
        PlaybackPictures pics;
        pics.watch(p);
        // A picture within the first two seconds of the range proves that the whole way from
        // device to player works before any seek is tried.
        ASSERT_TRUE(landsAt(p, ms(at("10:00:00")))) << played(p);
        EXPECT_TRUE(waitUntil([&] { return caller.rec.sawStatus("network frame arrieved"); }));
        // These two aren't waited for: they belong to opening the stream, so they must have been
        // reported by the time a frame has arrived.
        EXPECT_TRUE(caller.rec.sawStatus("start open stream"));
        EXPECT_TRUE(caller.rec.sawStatus("open stream success"));
        ASSERT_TRUE(waitUntil([&] { return pics.count() > 0; }));
        {
            std::lock_guard<std::mutex> g(pics.mu);
            EXPECT_EQ(pics.width, 160);
            EXPECT_EQ(pics.height, 120);
        }
        // Forwards, then backwards: the pictures shown come from the asked second.
        for (const char *target : {"10:05:30", "10:01:07"}) {
            const std::string seek = "{\"curDateTime\": \"" + at(target) + "\"}";
            ASSERT_EQ(sdk_play_seek(0, p, seek.c_str()), 0);
            EXPECT_TRUE(landsAt(p, ms(at(target)))) << target << " shown " << played(p);
            const QJsonObject last = recordPlays().last().toObject();
            EXPECT_EQ(last.value("begin").toString().toStdString(), at(target));
            // The request ended at 10:10:00, but a seek asks the device for everything up to the
            // end of the day.
            EXPECT_EQ(last.value("end").toString().toStdString(), at("23:59:59"));
        }
        char text[64] = {0};
        ASSERT_EQ(sdk_get_played_time_text(0, p, text, sizeof text), 0);
        // The first 16 characters are the date with hour and minute. The seconds are left out
        // because playback has moved on since the seek to 10:01:07; the minute stays right for
        // another 53 seconds of recording.
        EXPECT_EQ(std::string(text).substr(0, 16), at("10:01"));
        // Arguments it refuses leave it playing.
        EXPECT_EQ(sdk_play_seek(0, p, "{\"curDateTime\": \"2026-12-01T10:00:00\"}"), -1);
        // Text that isn't JSON gives -3. The date above is well-formed JSON whose value is refused
        // for its "T" between date and time, which gives -1.
        EXPECT_EQ(sdk_play_seek(0, p, "not json"), -3);
        EXPECT_EQ(sdk_stop_playback(0, p), 0);
        // The next pass of the loop starts a device with the other codec, so this round's has to
        // be ended first.
        endRound();
    }
}

TEST_F(Playback, StatusMessagesCarryTheChannel)
{
    ASSERT_TRUE(startDevice());
    ASSERT_TRUE(login());
    PlaybackCaller caller;
    void *p = open(caller, request(1));
    ASSERT_NE(p, nullptr);
    // Waiting for the later status guarantees that the list isn't empty and that its first entry
    // is the opening one.
    ASSERT_TRUE(waitUntil([&] { return caller.rec.sawStatus("open stream success"); }));
    {
        // The session is still running and may add a status at any moment, so the list is read
        // under its lock.
        std::lock_guard<std::mutex> g(caller.rec.mu);
        const Json::Value v = parse(caller.rec.statuses.front());
        EXPECT_EQ(v["channel"].asUInt(), 1u);
        EXPECT_EQ(v["status"].asString(), "start open stream");
    }
    // The session reports to `caller` until it is stopped, so it stops first.
    EXPECT_EQ(sdk_stop_playback(0, p), 0);
}

// Starts on the sub stream and moves to the main stream in the middle of playing. The new device
// stream has to begin where the viewer was, not at the begin of the request.
TEST_F(Playback, StreamSwitchRestartsAtThePlayedSecond)
{
    ASSERT_TRUE(startDevice());
    ASSERT_TRUE(login());
    PlaybackCaller caller;
    void *p = open(caller, request(0, "10:02:00", ", \"stream type\": \"sub stream\""));
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(landsAt(p, ms(at("10:02:00"))));
    // Two seconds must have been played before the switch. Otherwise a restart at the requested
    // 10:02:00 couldn't be told from a restart at the played position.
    ASSERT_TRUE(waitUntil([&] { return played(p) >= ms(at("10:02:02")); }, 20000));
    EXPECT_EQ(sdk_switch_stream(0, p, "{\"stream type\": \"sub stream\"}"), 0);
    EXPECT_EQ(recordPlays().size(), 1) << "the stream already playing restarts nothing";
    ASSERT_EQ(sdk_switch_stream(0, p, "{\"stream type\": \"zero stream\"}"), 0);
    ASSERT_TRUE(waitUntil([&] { return recordPlays().size() == 2; }));
    const QJsonObject last = recordPlays().last().toObject();
    EXPECT_EQ(last.value("stream").toInt(), 0) << "an unknown stream type is the main stream";
    const int64_t begin = ms(last.value("begin").toString().toStdString());
    // The position had reached at least 10:02:02 when the switch was asked for, so an earlier
    // begin would repeat pictures. The bound of 10:02:10 leaves eight seconds for a slow machine.
    EXPECT_GE(begin, ms(at("10:02:02")));
    EXPECT_LT(begin, ms(at("10:02:10")));
    EXPECT_TRUE(landsAt(p, begin)) << "the picture goes on from where it was";
    EXPECT_EQ(sdk_switch_stream(0, p, "nonsense"), -3);
    EXPECT_EQ(sdk_stop_playback(0, p), 0);
}

// Zoom notifications of the player as JSON; `user` of the zoom callback.
struct Zooms {
    // Zoom notifications are JSON texts like the statuses, so they are collected by the same
    // recorder. The callback steps from this struct to its recorder before passing the text on.
    Recorder rec;
    static void cb(const char *json, void *user) { Recorder::onStatus(json, &static_cast<Zooms *>(user)->rec); }
};

TEST_F(Playback, ZoomNotificationsReachTheZoomCallback)
{
    ASSERT_TRUE(startDevice());
    ASSERT_TRUE(login());
    Zooms zooms;
    const std::string json = request(0);
    // The request is filled in by hand because open() has no zoom callback and sets a
    // PlaybackCaller as user. The status callback stays null here: it would be given the Zooms
    // object as its user and take it for a PlaybackCaller.
    remote_playback_request r{};
    r.context = context;
    r.json = json.c_str();
    r.user = &zooms;
    r.zoom = &Zooms::cb;
    void *p = sdk_start_remote_playback(0, &r);
    ASSERT_NE(p, nullptr);
    // The view area is set only after a picture has been shown, so that the picture size the
    // notification must carry is known to the player.
    ASSERT_TRUE(landsAt(p, ms(at("10:00:00"))));
    ASSERT_EQ(sdk_play_set_view_area(0, p, 0.25f, 0.25f, 0.25f, 0.25f), 0);
    ASSERT_TRUE(waitUntil([&] { std::lock_guard<std::mutex> g(zooms.rec.mu); return !zooms.rec.statuses.empty(); }));
    Json::Value z;
    {
        std::lock_guard<std::mutex> g(zooms.rec.mu);
        // More than one notification may have come in by now; the last one is the one that is
        // looked at.
        z = parse(zooms.rec.statuses.back());
    }
    EXPECT_EQ(z["picture width"].asInt(), 160);
    EXPECT_EQ(z["picture height"].asInt(), 120);
    for (const char *key : {"zoom left", "zoom top", "zoom width", "zoom height"})
        EXPECT_TRUE(z[key].isInt()) << key;
    EXPECT_GT(z["zoom width"].asInt(), 0);
    EXPECT_EQ(sdk_stop_playback(0, p), 0);
}

TEST_F(Playback, PicturesAreDrawnIntoTheCallersWindow)
{
    ASSERT_TRUE(startDevice());
    ASSERT_TRUE(login());
    QWidget cell;
    cell.resize(160, 120);
    cell.show();
    PlaybackCaller caller;
    // winId() gives the widget a native window if it has none yet and returns its handle. The cell
    // is declared before the session and outlives its stop, so the player never draws into a
    // window that is gone.
    void *p = open(caller, request(0), nullptr, reinterpret_cast<void *>(cell.winId()));
    ASSERT_NE(p, nullptr);
    // Looked up again at each poll, because the drawing surface becomes a child of the cell only
    // once the player has made it. Until then the lookup gives null, which the wait below tests
    // before it asks for the number of presented pictures.
    auto surface = [&] { return cell.findChild<ydplay::VideoSurface *>(); };
    EXPECT_TRUE(waitUntil([&] { return surface() && surface()->presented() >= 1; }, 20000));
    EXPECT_EQ(sdk_stop_playback(0, p), 0);
}

TEST_F(Playback, RangeWithoutRecordingsReportsNoData)
{
    ASSERT_TRUE(startDevice());
    ASSERT_TRUE(login());
    PlaybackCaller caller;
    void *p = open(caller, "{\"channel\": 0, \"begin time\": \"2026-12-02 08:00:00\", \"end time\": \"2026-12-02 09:00:00\"}");
    // A range without recordings isn't a failed start: the session exists, reports the lack of
    // data as a status and has to be stopped like any other.
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(waitUntil([&] { return caller.rec.sawStatus("record no data"); }));
    EXPECT_EQ(sdk_stop_playback(0, p), 0);
}

// With speed-play kind 0 the device goes on sending the same stream and the player alone sets the
// pace. The test therefore measures the pace by the shown time and at the end checks that the
// device was asked for one stream in total.
TEST_F(Playback, SpeedAndPauseChangeThePaceWithoutANewStreamOnSimpleDevices)
{
    ASSERT_TRUE(startDevice("h264", 0));
    ASSERT_TRUE(login());
    PlaybackCaller caller;
    void *p = open(caller, request(0));
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(landsAt(p, ms(at("10:00:00"))));

    ASSERT_EQ(sdk_play_control(0, p, "{\"operation type\": \"4 times faster\"}"), 0);
    // Taken after the speed change has returned, so the measured stretch runs at the new speed.
    // Four seconds of recording need about 1000 ms at four times the speed and 4000 ms at normal
    // speed, so the limit of 3000 ms below tells the two apart and still tolerates a slow machine.
    const int64_t from = played(p);
    const auto wall = std::chrono::steady_clock::now();
    ASSERT_TRUE(waitUntil([&] { return played(p) >= from + 4000; }, 20000));
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - wall);
    EXPECT_LT(took.count(), 3000) << "four seconds of recording should pass in about one";

    ASSERT_EQ(sdk_play_control(0, p, "{\"operation type\": \"pause\"}"), 0);
    const int64_t paused = played(p);
    // The wait is expected to time out. In 800 ms a player that ran on would advance by 800 ms at
    // normal speed and by 3200 ms at four times, both beyond the tolerated 400 ms, which leaves
    // room for a picture already on its way.
    EXPECT_FALSE(waitUntil([&] { return played(p) > paused + 400; }, 800)) << "a paused player stands still";
    // "normal" ends the pause and also drops the fourfold speed set before it.
    ASSERT_EQ(sdk_play_control(0, p, "{\"operation type\": \"normal\"}"), 0);
    EXPECT_TRUE(waitUntil([&] { return played(p) > paused + 500; }));

    EXPECT_EQ(recordPlays().size(), 1) << "speed-play kind 0 never restarts the device stream";
    EXPECT_EQ(sdk_play_control(0, p, "{\"operation type\": \"3 times faster\"}"), -1);
    // Valid JSON that isn't an object counts as unreadable and gives -3, while an object naming an
    // operation that doesn't exist gives -1.
    EXPECT_EQ(sdk_play_control(0, p, "[1]"), -3);
    EXPECT_EQ(sdk_stop_playback(0, p), 0);
}

TEST_F(Playback, FastAndReversePlayRestartTheDeviceStreamWithItsSpeedValue)
{
    ASSERT_TRUE(startDevice("h264", 2));
    ASSERT_TRUE(login());
    PlaybackCaller caller;
    void *p = open(caller, request(0, "10:04:00"));
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(landsAt(p, ms(at("10:04:00"))));

    struct Step {
        const char *operation;
        int playsAfter;   // device streams opened so far
        int speed;        // speed value of the last one
    };
    // Opening the session is stream 1. The two fast steps have different speed values, 4 and 5, so
    // each opens another stream. "pause" leaves the stream and its value alone, and "normal" is
    // then compared with the 5 still in use, not with the pause, so it opens stream 4 with 0. The
    // first two reverse steps share value 20 and therefore one stream; the third needs 21 and
    // opens the sixth. The steps depend on their order, since counts and speeds build on the step
    // before.
    const Step steps[] = {
        {"8 times faster", 2, 4},
        {"16 times faster", 3, 5},
        {"pause", 3, 5},
        {"normal", 4, 0},
        {"1 times reverse", 5, 20},
        {"2 times reverse", 5, 20},
        {"4 times reverse", 6, 21},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.operation);
        const std::string json = std::string("{\"operation type\": \"") + s.operation + "\"}";
        ASSERT_EQ(sdk_play_control(0, p, json.c_str()), 0);
        // A restart shows at the device once the stand-in has opened it; one
        // too many shows at the next step's count.
        waitUntil([&] { return recordPlays().size() >= s.playsAfter; }, 5000);
        // One reading serves both checks below, so the count and the last speed belong to the same
        // state of the device.
        const QJsonArray plays = recordPlays();
        ASSERT_EQ(plays.size(), s.playsAfter);
        EXPECT_EQ(plays.last().toObject().value("speed").toInt(), s.speed);
    }
    // In reverse the device sends key frames backwards: the shown time falls.
    const int64_t before = played(p);
    // A time of 0 means that nothing is shown and would count as fallen, so it is excluded. A fall
    // of more than three seconds can't come from jitter between neighbouring pictures.
    EXPECT_TRUE(waitUntil([&] { const int64_t t = played(p); return t > 0 && t < before - 3000; }, 20000))
        << "shown " << played(p) << " from " << before;
    EXPECT_EQ(sdk_stop_playback(0, p), 0);
}

TEST_F(Playback, ReverseNeedsTheDevicesAbility)
{
    ASSERT_TRUE(startDevice("h264", 2, false));
    ASSERT_TRUE(login());
    PlaybackCaller caller;
    void *p = open(caller, request(0));
    ASSERT_NE(p, nullptr);
    // The refusal is tried on a session whose stream is already open, so there is a running state
    // that it could have disturbed.
    ASSERT_TRUE(waitUntil([&] { return recordPlays().size() == 1; }));
    EXPECT_EQ(sdk_play_control(0, p, "{\"operation type\": \"1 times reverse\"}"), -19);
    auto *session = static_cast<ydw::remote_playback *>(p);
    // Code 1 is normal play. The session's own fields are read because a refused reverse must not
    // leave a half-made switch behind that a later speed change would start from.
    EXPECT_EQ(session->current_play_code, 1) << "the refused reverse changed nothing";
    EXPECT_FALSE(session->reverse_mode);
    EXPECT_EQ(sdk_stop_playback(0, p), 0);
}

// The caller's frame callback decides whether the player sees the frame.
struct FrameGate {
    // The members are static, so they carry over from one test to the next and have to be set
    // before a session is opened. They are atomic because the session calls back while the test
    // changes the answer and reads the count.
    static std::atomic<int> answer;
    static std::atomic<int> seen;
    static int cb(const char *, unsigned, void *, int64_t)
    {
        // Counted before the answer is given, so frames that are taken away are counted as well.
        seen++;
        return answer.load();
    }
};
std::atomic<int> FrameGate::answer{1};
std::atomic<int> FrameGate::seen{0};

TEST_F(Playback, FrameCallbackTakesFramesAwayFromThePlayer)
{
    ASSERT_TRUE(startDevice());
    ASSERT_TRUE(login());
    PlaybackCaller caller;
    // Set before the session is opened; otherwise the first frames could reach the player and the
    // check for a shown time of 0 would fail.
    FrameGate::answer = 0; // taken, not shown
    FrameGate::seen = 0;
    void *p = open(caller, request(0), &FrameGate::cb);
    ASSERT_NE(p, nullptr);
    // More than thirty frames have passed through the callback by then, so a shown time of 0 means
    // that they were held back and not that none had arrived.
    ASSERT_TRUE(waitUntil([&] { return FrameGate::seen > 30; }));
    EXPECT_EQ(played(p), 0) << "frames the caller took are not shown";
    FrameGate::answer = 1; // on to the player
    EXPECT_TRUE(waitUntil([&] { return played(p) > 0; }));
    EXPECT_EQ(sdk_stop_playback(0, p), 0);
}

// Refusals have to come back as a null instance at once. The last check makes sure that none of
// them had already asked the device for a stream.
TEST_F(Playback, RequestsAreCheckedBeforeAnythingStarts)
{
    ASSERT_TRUE(startDevice());
    ASSERT_TRUE(login());
    PlaybackCaller caller;
    const char *refused[] = {
        "not json",
        "{\"channel\": \"one\"}",
        "{\"channel\": 4294967295}", // would wrap to channel -1
        "{\"channel\": 0, \"begin time\": \"2026-12-01 10:00\", \"end time\": \"2026-12-01 10:10:00\"}",
    };
    for (const char *json : refused) {
        SCOPED_TRACE(json);
        EXPECT_EQ(open(caller, json), nullptr);
    }
    // A request without a context is refused although its JSON is well-formed, first with login
    // type 0 and then with 4.
    remote_playback_request none{};
    none.json = "{}";
    EXPECT_EQ(sdk_start_remote_playback(0, &none), nullptr);
    EXPECT_EQ(sdk_start_remote_playback(4, &none), nullptr);
    EXPECT_EQ(recordPlays().size(), 0);
}

// The recorder sends a range without pacing and then its end (302, which
// the caller is not told): the end the caller hears is the player's, once
// the last picture of the recording has been shown.
TEST_F(Playback, ARecordingPlayedToItsEndSaysFilePlayEndAfterItsLastPicture)
{
    ASSERT_TRUE(startShortDevice());
    ASSERT_TRUE(login());
    struct Case {
        const char *name;
        const char *end;  // of the asked range
        const char *seek; // null: none
    };
    // The end has to be reported in the same way whether the asked range stops with the recording,
    // runs on for almost ten minutes after it, or was replaced by a seek that asks until 23:59:59.
    const Case cases[] = {
        {"the range ends with the recording", "10:00:03", nullptr},
        {"the range runs past the recording", "10:10:00", nullptr},
        {"a seek asks up to the end of the day and still ends with the recording", "10:00:03", "10:00:01"},
    };
    for (const Case &c : cases) {
        PlaybackCaller caller;
        const std::string json = "{\"channel\": 0, \"begin time\": \"" + at("10:00:00") + "\", \"end time\": \"" +
                                 at(c.end) + "\"}";
        void *p = open(caller, json);
        ASSERT_NE(p, nullptr) << c.name;
        if (c.seek) {
            ASSERT_TRUE(landsAt(p, ms(at("10:00:00")))) << c.name;
            // The device keeps the streams of the earlier cases in its list, so the seek is
            // recognised by growth over this count. It is taken after a picture was shown, when
            // the first stream of this case is already listed.
            const int plays = recordPlays().size();
            ASSERT_EQ(sdk_play_seek(0, p, ("{\"curDateTime\": \"" + at(c.seek) + "\"}").c_str()), 0) << c.name;
            ASSERT_TRUE(waitUntil([&] { return recordPlays().size() > plays; })) << c.name;
            const QJsonObject asked = recordPlays().last().toObject();
            EXPECT_EQ(asked.value("begin").toString().toStdString(), at(c.seek)) << c.name;
            EXPECT_EQ(asked.value("end").toString().toStdString(), at("23:59:59")) << c.name;
        }
        ASSERT_TRUE(waitUntil([&] { return caller.rec.sawStatus("file play end"); }, 20000)) << c.name;
        // The recording covers 10:00:00 to 10:00:03, so its last picture has a time in the last of
        // its three seconds. An end reported while earlier pictures were still waiting to be shown
        // would leave the time below 10:00:02.
        EXPECT_GE(played(p), ms(at("10:00:02"))) << c.name << ": told after the last second was shown";
        EXPECT_LE(played(p), ms(at("10:00:03"))) << c.name;
        EXPECT_EQ(caller.rec.countStatus("file play end"), 1u) << c.name;
        // The end sent by the recorder is code 302, for which the status table has no text. If it
        // were passed on like a code the table doesn't know, the caller would hear "unknown error"
        // here.
        EXPECT_FALSE(caller.rec.sawStatus("unknown error")) << c.name << ": the recorder's end has no text";
        EXPECT_FALSE(caller.rec.sawStatus("preivew closed")) << c.name;
        EXPECT_EQ(sdk_stop_playback(0, p), 0);
    }
}

// Three moments of stopping take turns: after the first frame, right after a seek, and at once
// after the start. With thirty cycles each comes up ten times, spread over both channels. The
// results of the first wait and of the seek are ignored on purpose, since only the stop matters
// here.
TEST_F(Playback, NoStatusArrivesAfterStopReturns)
{
    ASSERT_TRUE(startDevice());
    ASSERT_TRUE(login());
    for (int i = 0; i < 30; ++i) {
        PlaybackCaller caller;
        void *p = open(caller, request(i % 2, "10:00:00"));
        ASSERT_NE(p, nullptr);
        if (i % 3 == 0)
            waitUntil([&] { return caller.rec.sawStatus("network frame arrieved"); }, 5000);
        if (i % 3 == 1)
            sdk_play_seek(0, p, "{\"curDateTime\": \"2026-12-01 10:03:00\"}");
        ASSERT_EQ(sdk_stop_playback(0, p), 0);
        // Set after the stop has returned. From here on a status for this caller would count as
        // late.
        caller.stopped = true;
        // Whatever was in flight has finished by now; nothing may follow.
        EXPECT_EQ(caller.late.load(), 0) << "cycle " << i;
    }
    // Sessions the logout ends report nothing afterwards either.
    PlaybackCaller a, b;
    ASSERT_NE(open(a, request(0)), nullptr);
    ASSERT_NE(open(b, request(1)), nullptr);
    waitUntil([&] { return a.rec.sawStatus("network frame arrieved") && b.rec.sawStatus("network frame arrieved"); });
    // Ends both sessions through the connection; neither gets a stop of its own.
    ASSERT_EQ(sdk_stop_connection(0, context), 0);
    a.stopped = b.stopped = true;
    EXPECT_EQ(a.late + b.late, 0);
}

TEST_F(Playback, CallLogHasOneLinePerStartAndStop)
{
    // The log is opened before the device is started and closed before it is read, so it covers
    // the whole test and is complete when its lines are compared.
    yd::test::TempDir logDir;
    const std::string logFile = logDir.file("YdWrapper.txt").toStdString();
    ASSERT_TRUE(ydw::open_call_log(logFile));
    ASSERT_TRUE(startDevice());
    ASSERT_TRUE(login());
    PlaybackCaller caller, member;
    void *p = open(caller, request(1));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(open(caller, "nonsense"), nullptr);
    void *m = open(member, request(0, "10:00:00", ", \"sync play\": true"));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(sdk_stop_playback(0, p), 0);
    EXPECT_EQ(sdk_stop_playback(0, m), 0); // a sync member without its group is only detached
    EXPECT_EQ(sdk_stop_connection(0, context), 0);
    ydw::close_call_log();
    const std::vector<std::string> lines = callLogLines(logFile, {"remote_playback"});
    // Four lines for three starts and two stops: stopping the sync member writes none, as it is
    // merely detached. The request that couldn't be parsed has no channel, so its line names the
    // address alone.
    const std::vector<std::string> expected = {
        "[127.0.0.1 ch:1] call <remote_playback start> result:success",
        "[127.0.0.1] call <remote_playback start> error:yd_parse_json_error",
        "[127.0.0.1 ch:0] call <remote_playback start> result:success",
        "[127.0.0.1 ch:1] call <remote_playback stop> result:success",
    };
    EXPECT_EQ(lines, expected);
    delete static_cast<ydw::base_instance *>(m); // detached and unregistered: its caller's to free
}

// Sessions without a device have no address, so their lines begin with "[:]". The download belongs
// to the logged-in device and carries address and channel.
TEST_F(Playback, CallLogOfDownloadsConversionsAndStandAloneSessions)
{
    yd::test::TempDir logDir;
    const std::string logFile = logDir.file("YdWrapper.txt").toStdString();
    ASSERT_TRUE(ydw::open_call_log(logFile));
    ASSERT_TRUE(startDevice());
    ASSERT_TRUE(login());
    PlaybackCaller c;
    const std::string download = "{\"channel\": 1, \"union flag\": 2, \"begin time\": \"" + at("10:00:00") +
                                 "\", \"end time\": \"" + at("10:00:02") + "\", \"file name\": \"" +
                                 logDir.file("d.ts").toStdString() + "\"}";
    void *d = sdk_download_record_by_time(0, context, download.c_str(), &PlaybackCaller::onStatus, &c);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(sdk_stop_download(0, d), 0);
    EXPECT_EQ(sdk_convert_file(0, "nonsense", &PlaybackCaller::onStatus, &c), nullptr);
    const std::string missing = "{\"source file\": \"" + logDir.file("none.ts").toStdString() + "\", \"target file\": \"" +
                                logDir.file("none.mp4").toStdString() + "\"}";
    EXPECT_EQ(sdk_convert_file(0, missing.c_str(), &PlaybackCaller::onStatus, &c), nullptr);
    local_playback_request lr{};
    const std::string local = "{\"file name\": \"" + logDir.file("none.ydfile").toStdString() + "\"}";
    lr.json = local.c_str();
    int error = 0;
    EXPECT_EQ(sdk_start_local_playback(0, &lr, &error), nullptr);
    sync_playback_request none{};
    EXPECT_EQ(sdk_start_sync_playback(0, &none), nullptr);
    ydw::close_call_log();
    const std::vector<std::string> lines =
        callLogLines(logFile, {"download_record", "convert_file_type", "local_playback", "sync_playback"});
    // A start refused for its JSON leaves a single line. The starts that failed later, for a
    // missing file or an empty request, are followed by a stop line although they returned null to
    // the caller.
    const std::vector<std::string> expected = {
        "[127.0.0.1 ch:1] call <download_record start> result:success",
        "[127.0.0.1 ch:1] call <download_record stop> result:success",
        "[:] call <convert_file_type start> error:yd_parse_json_error",
        "[:] call <convert_file_type start> result:fail",
        // A failed start leaves its player to the stop that ends the instance.
        "[:] call <convert_file_type stop> result:success",
        "[:] call <local_playback start> error:yd_file_not_found",
        "[:] call <local_playback stop> result:success",
        "[:] call <sync_playback start> result:fail",
        "[:] call <sync_playback stop> result:success",
    };
    EXPECT_EQ(lines, expected);
}

// ---- local file playback ------------------------------------------------------------

class LocalPlayback : public Playback {
protected:
    // Records about three seconds of channel `ch` from `begin` into a record
    // file with the player's local recording; returns its first and last
    // frame times (ms).
    std::pair<int64_t, int64_t> recordFile(const QString &path, int ch = 0, const char *begin = "10:00:00")
    {
        PlaybackCaller c;
        void *p = open(c, request(ch, begin));
        EXPECT_NE(p, nullptr);
        // An ASSERT needs a function that returns void, so the failed start is noted by the EXPECT
        // above and left by hand. The pair returned is then {0, 0}, a range of no length, which
        // fails a caller's check of the recorded length.
        if (!p)
            return {};
        EXPECT_TRUE(landsAt(p, ms(at(begin))));
        // Four times faster: the recording's three seconds take less of the test's time.
        EXPECT_EQ(sdk_play_control(0, p, "{\"operation type\": \"4 times faster\"}"), 0);
        const std::string json = "{\"file name\": \"" + path.toStdString() + "\"}";
        EXPECT_EQ(sdk_play_start_local_record(0, p, json.c_str()), 0);
        const int64_t from = played(p);
        // Three seconds of recording pass in about 750 ms at this speed. The count starts after
        // the local recording was switched on, so the file covers at least this stretch.
        EXPECT_TRUE(waitUntil([&] { return played(p) >= from + 3000; }, 20000));
        uint64_t times[2] = {0, 0};
        EXPECT_EQ(sdk_play_stop_local_record(0, p, times), 0);
        EXPECT_EQ(sdk_stop_playback(0, p), 0);
        // The player gives the times in microseconds; the division brings them to the scale of
        // ms().
        return {int64_t(times[0] / 1000), int64_t(times[1] / 1000)};
    }

    // Stops the playback when a failed assertion leaves the case early: its
    // player would otherwise go on reporting to the case's caller after the
    // caller is gone.
    static auto stopWhenLeft(void *p)
    {
        // Declare the guard after the caller: locals are destroyed in reverse order, so the stop
        // then runs while the caller still exists. A test that reaches its own stop has to dismiss
        // the guard first, or the session would be stopped twice.
        return qScopeGuard([p] { sdk_stop_playback(0, p); });
    }

    // error is filled in by the start. Tests set it to 99 beforehand, a value no expected result
    // uses, so they can tell a written code from an untouched one.
    void *openLocal(PlaybackCaller &c, const std::string &json, int *error)
    {
        local_playback_request r{};
        r.json = json.c_str();
        r.status = &PlaybackCaller::onStatus;
        r.user = &c;
        return sdk_start_local_playback(0, &r, error);
    }

    yd::test::TempDir dir;
};

TEST_F(LocalPlayback, RecordedFilesPlayAndSeekToTheAskedSecond)
{
    ASSERT_TRUE(startDevice());
    ASSERT_TRUE(login());
    const QString file = dir.file("rec.ydfile");
    const auto range = recordFile(file);
    // The seek target below lies up to one second after the first frame, so the file has to be
    // longer than that for the target to be inside it.
    ASSERT_GE(range.second, range.first + 1500);
    PlaybackCaller c;
    int error = 99;
    void *p = openLocal(c, "{\"file name\": \"" + file.toStdString() + "\"}", &error);
    ASSERT_NE(p, nullptr);
    auto stopOnFailure = stopWhenLeft(p);
    EXPECT_EQ(error, 0);
    ASSERT_TRUE(landsAt(p, range.first, 1000));
    // The seek text is a plain date and time, read as the file's own scale.
    const int64_t target = (range.first / 1000 + 1) * 1000;
    const std::string text =
        formatDateTime(QDateTime::fromMSecsSinceEpoch(target, QTimeZone::utc()), "yyyy-MM-dd HH:mm:ss").toStdString();
    ASSERT_EQ(sdk_play_seek(0, p, text.c_str()), 0);
    // The window of one second is narrower than the default, so landing one second too late fails.
    EXPECT_TRUE(landsAt(p, target, 1000)) << text << " shown " << played(p);
    EXPECT_TRUE(waitUntil([&] { return c.rec.sawStatus("file play end"); }, 20000));
    const Json::Value first = parse(c.rec.statuses.front());
    EXPECT_FALSE(first.isMember("channel")) << "local playback reports without a channel";

    // Local playback has no reverse and answers -1, unlike a device session without the ability,
    // which answers -19.
    EXPECT_EQ(sdk_play_control(0, p, "{\"operation type\": \"1 times reverse\"}"), -1);
    EXPECT_EQ(sdk_play_control(0, p, "{\"operation type\": \"2 times faster\"}"), 0);
    EXPECT_EQ(sdk_play_control(0, p, "nonsense"), -3);
    stopOnFailure.dismiss();
    EXPECT_EQ(sdk_stop_playback(0, p), 0);
    c.stopped = true;
    EXPECT_EQ(c.late.load(), 0);
}

// The two files lie about two minutes apart. The list gives the begin and end of each, and a seek
// names a moment on the common time line, not a position within a file.
TEST_F(LocalPlayback, FileListsPlayAsOneRecording)
{
    ASSERT_TRUE(startDevice());
    ASSERT_TRUE(login());
    const QString a = dir.file("a.ydfile"), b = dir.file("b.ydfile");
    const auto ra = recordFile(a, 0, "10:00:00");
    const auto rb = recordFile(b, 0, "10:02:00");
    PlaybackCaller c;
    int error = 99;
    // recordFile() returns milliseconds and the list wants microseconds, hence the factor of 1000.
    const std::string json = "{\"file list\": [{\"path\": \"" + a.toStdString() + "\", \"begin time\": " +
                             std::to_string(ra.first * 1000) + ", \"end time\": " + std::to_string(ra.second * 1000) +
                             "}, {\"path\": \"" + b.toStdString() + "\", \"begin time\": " + std::to_string(rb.first * 1000) +
                             ", \"end time\": " + std::to_string(rb.second * 1000) + "}]}";
    void *p = openLocal(c, json, &error);
    ASSERT_NE(p, nullptr);
    auto stopOnFailure = stopWhenLeft(p);
    ASSERT_EQ(error, 0);
    // A seek into the second file lands there.
    ASSERT_EQ(sdk_play_seek(0, p, (at("10:02:01")).c_str()), 0);
    // The first file ends long before 10:02, so a shown time of 10:02:01 can only come from the
    // second.
    EXPECT_TRUE(landsAt(p, ms(at("10:02:01")), 1000)) << played(p);
    stopOnFailure.dismiss();
    EXPECT_EQ(sdk_stop_playback(0, p), 0);
}

TEST_F(LocalPlayback, OpenFailuresGiveTheirCodes)
{
    QFile notes(dir.file("notes.txt"));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("not a recording, long enough to be read as one\n");
    notes.close();
    QFile mp4(dir.file("clip.mp4"));
    ASSERT_TRUE(mp4.open(QIODevice::WriteOnly));
    // The length of 12 is passed because the text begins with zero bytes, at which a plain C
    // string would end. The literal is split after \x20 because the following "f" is a hex digit
    // and would otherwise be read as part of the escape.
    mp4.write(QByteArray("\0\0\0\x20" "ftypisom", 12) + QByteArray(64, '\0'));
    mp4.close();
    // The codes tell the reasons apart: -8 for a file that doesn't exist, -2 for one that isn't a
    // recording, -16 for the mp4 file, -1 when no file is named, and -3 when the text isn't JSON
    // or a list entry isn't an object.
    struct Case {
        std::string json;
        int error;
    } cases[] = {
        {"{\"file name\": \"" + dir.file("missing.ydfile").toStdString() + "\"}", -8},
        {"{\"file name\": \"" + dir.file("notes.txt").toStdString() + "\"}", -2},
        {"{\"file name\": \"" + dir.file("clip.mp4").toStdString() + "\"}", -16},
        {"{\"file list\": []}", -1},
        {"{}", -1},
        {"nonsense", -3},
        {"{\"file list\": [1]}", -3},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.json);
        PlaybackCaller c;
        int error = 99;
        EXPECT_EQ(openLocal(c, k.json, &error), nullptr);
        EXPECT_EQ(error, k.error);
    }
    int error = 99;
    EXPECT_EQ(sdk_start_local_playback(9, nullptr, &error), nullptr);
    EXPECT_EQ(error, 99) << "an unsupported login type touches nothing";
}

// The recording is made in H.265, so the test also shows that the codec goes into the mp4 file
// unchanged: ffprobe has to name it hevc at the size the device sent.
TEST_F(LocalPlayback, RecordFilesConvertIntoMp4)
{
    ASSERT_TRUE(startDevice("h265"));
    ASSERT_TRUE(login());
    const QString file = dir.file("rec.ydfile"), mp4 = dir.file("rec.mp4");
    recordFile(file);
    ConversionProgress progress;
    const std::string json = "{\"source file\": \"" + file.toStdString() + "\", \"target file\": \"" + mp4.toStdString() + "\"}";
    void *conv = sdk_convert_file(0, json.c_str(), &ConversionProgress::cb, &progress);
    ASSERT_NE(conv, nullptr);
    // -1 is the report of a failure. Waiting for it as well lets a failed conversion end the wait
    // at once instead of after thirty seconds.
    ASSERT_TRUE(waitUntil([&] { return progress.last() == 100 || progress.last() == -1; }, 30000));
    EXPECT_EQ(progress.last(), 100);
    EXPECT_EQ(sdk_release_standalone_instance(0, conv), 0);
    QProcess probe;
    probe.start("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries", "stream=codec_name,width,height",
                            "-of", "csv=p=0", mp4});
    // Also fails when ffprobe can't be started, so the program has to be installed where the tests
    // run.
    ASSERT_TRUE(probe.waitForFinished(30000));
    EXPECT_EQ(probe.readAllStandardOutput().trimmed(), QByteArray("hevc,160,120"));
    // Released at once, again and again: no progress after the release returns.
    for (int i = 0; i < 10; ++i) {
        ConversionProgress p;
        void *c = sdk_convert_file(0, json.c_str(), &ConversionProgress::cb, &p);
        ASSERT_NE(c, nullptr);
        // Odd cycles are released once progress has been reported, even ones right after the
        // start, so the release meets the conversion at different stages.
        if (i % 2)
            waitUntil([&] { return p.last() >= 0; }, 5000);
        ASSERT_EQ(sdk_release_standalone_instance(0, c), 0);
        p.released = true;
        EXPECT_EQ(p.late.load(), 0) << "cycle " << i;
    }
}

// ---- synchronous playback ---------------------------------------------------------------

class SyncPlayback : public LocalPlayback {
protected:
    // The vector is taken by value and its buffer is what r.members points to, so the array exists
    // until the start has returned. An empty vector gives a count of 0, which the start refuses.
    void *group(std::vector<void *> members, PlaybackCaller &c)
    {
        sync_playback_request r{};
        r.members = members.data();
        r.count = int32_t(members.size());
        r.status = &PlaybackCaller::onStatus;
        r.user = &c;
        return sdk_start_sync_playback(0, &r);
    }
    size_t registered()
    {
        // Counts the sessions the device context knows about, under the lock of that context. The
        // context has to be alive, so this can't be called after it was destroyed.
        auto *c = static_cast<ydw::wrapper_device_context *>(context);
        std::lock_guard<ydw::context_lock> g(c->lock);
        return c->registry.size();
    }
};

TEST_F(SyncPlayback, MembersPlayAndSeekTogether)
{
    ASSERT_TRUE(startDevice());
    ASSERT_TRUE(login());
    PlaybackCaller m0, m1, g;
    void *a = open(m0, request(0, "10:00:00", ", \"sync play\": true"));
    void *b = open(m1, request(1, "10:00:00", ", \"sync play\": true"));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // "sync play" makes the start return a session that hasn't asked the device for anything yet.
    // The group's start opens the streams, one for each of the two members.
    EXPECT_EQ(recordPlays().size(), 0) << "members wait for their group";
    EXPECT_EQ(played(a), 0);
    void *grp = group({a, b}, g);
    ASSERT_NE(grp, nullptr);
    ASSERT_TRUE(waitUntil([&] { return recordPlays().size() == 2; }));
    ASSERT_TRUE(landsAt(a, ms(at("10:00:00"))));
    ASSERT_TRUE(landsAt(b, ms(at("10:00:00"))));

    ASSERT_EQ(sdk_play_seek(0, grp, ("{\"curDateTime\": \"" + at("10:03:00") + "\"}").c_str()), 0);
    EXPECT_TRUE(landsAt(a, ms(at("10:03:00"))));
    EXPECT_TRUE(landsAt(b, ms(at("10:03:00"))));
    ASSERT_EQ(sdk_play_control(0, grp, "{\"operation type\": \"4 times faster\"}"), 0);
    const int64_t from = played(a);
    ASSERT_TRUE(waitUntil([&] { return played(a) > from + 3000 && played(b) > from + 3000; }, 20000));
    // The two times are read one after the other, and at four times the speed a short delay
    // between the reads already counts fourfold, so the difference isn't expected to be zero.
    EXPECT_LT(std::abs(played(a) - played(b)), 1500) << "one clock paces both";

    // A group refuses reverse with -1 although this device is able to do it and a single session
    // would accept it.
    EXPECT_EQ(sdk_play_control(0, grp, "{\"operation type\": \"2 times reverse\"}"), -1);
    EXPECT_EQ(sdk_play_control(0, grp, "nonsense"), -3);
    // A member handed to the stop alone only leaves its registry: the group still owns it.
    EXPECT_EQ(sdk_stop_playback(0, a), 0);
    // The one left is the other member; the group itself has no entry in the registry.
    EXPECT_EQ(registered(), 1u);
    EXPECT_EQ(sdk_stop_playback(0, grp), 0);
    EXPECT_EQ(registered(), 0u);
    m0.stopped = m1.stopped = g.stopped = true;
    EXPECT_EQ(m0.late + m1.late + g.late, 0);
}

TEST_F(SyncPlayback, TheGroupEndsWhenEveryMembersRecordingHasEnded)
{
    ASSERT_TRUE(startShortDevice());
    ASSERT_TRUE(login());
    PlaybackCaller m0, m1, g;
    // The windows ask for more than was recorded: the recordings end first.
    void *a = open(m0, request(0, "10:00:00", ", \"sync play\": true"));
    void *b = open(m1, request(1, "10:00:00", ", \"sync play\": true"));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    void *grp = group({a, b}, g);
    ASSERT_NE(grp, nullptr);
    ASSERT_TRUE(waitUntil([&] { return g.rec.sawStatus("file play end"); }, 20000));
    // These aren't waited for: the group may report its end only when both members have reported
    // theirs.
    EXPECT_TRUE(m0.rec.sawStatus("file play end"));
    EXPECT_TRUE(m1.rec.sawStatus("file play end"));
    EXPECT_EQ(g.rec.countStatus("file play end"), 1u);
    const std::vector<Json::Value> told = g.reports();
    ASSERT_FALSE(told.empty());
    // The largest 32-bit value is channel -1 read as unsigned, a number no real channel has.
    EXPECT_EQ(told.back()["channel"].asUInt(), 4294967295u) << "a message of the whole group";
    EXPECT_GE(played(a), ms(at("10:00:02")));
    EXPECT_GE(played(b), ms(at("10:00:02")));
    EXPECT_EQ(sdk_stop_playback(0, grp), 0);
    m0.stopped = m1.stopped = g.stopped = true;
    EXPECT_EQ(m0.late + m1.late + g.late, 0);
}

// A seek of the group restarts each member's device stream; the caller (the
// GUI thread) must not wait for them. A member busy elsewhere (its stream lock
// held) holds up the seek but not its caller; seeks in a row land at the last
// one; a stop right after a seek waits for it and leaves nothing running.
TEST_F(SyncPlayback, SeeksRunOffTheCallersThread)
{
    ASSERT_TRUE(startDevice());
    ASSERT_TRUE(login());
    PlaybackCaller m0, m1, g;
    void *a = open(m0, request(0, "10:00:00", ", \"sync play\": true"));
    void *b = open(m1, request(1, "10:00:00", ", \"sync play\": true"));
    void *grp = group({a, b}, g);
    ASSERT_NE(grp, nullptr);
    ASSERT_TRUE(landsAt(a, ms(at("10:00:00"))));
    ASSERT_TRUE(landsAt(b, ms(at("10:00:00"))));
    const auto seekText = [](const char *clock) { return "{\"curDateTime\": \"" + at(clock) + "\"}"; };

    std::recursive_mutex &busy = static_cast<ydw::remote_playback *>(a)->stream_lock;
    // held tells the test that the lock is taken, release tells the thread to let it go. Without
    // the first signal the seek might run before the lock is held and would prove nothing.
    std::promise<void> held, release;
    std::thread holder([&] {
        std::lock_guard<std::recursive_mutex> lock(busy);
        held.set_value();
        release.get_future().wait();
    });
    held.get_future().wait();
    // Kept in a variable because the asynchronous call uses its characters and may outlast the
    // statement that starts it.
    const std::string to3 = seekText("10:03:00");
    auto call = std::async(std::launch::async, [&] { return sdk_play_seek(0, grp, to3.c_str()); });
    const bool returned = call.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    // The lock is released and the thread joined before the result is asserted. An assertion that
    // left the test earlier would destroy a joinable thread, which ends the program, and a seek
    // that does wait for the lock could never finish.
    release.set_value();
    holder.join();
    ASSERT_TRUE(returned) << "the seek waited for a member's stream";
    EXPECT_EQ(call.get(), 0);
    EXPECT_TRUE(landsAt(a, ms(at("10:03:00"))));
    EXPECT_TRUE(landsAt(b, ms(at("10:03:00"))));

    // The calls return before their seeks are done, so the later ones can overtake the first.
    // Where the members passed through on the way is left open; both must end up at 10:06:00.
    for (const char *clock : {"10:04:00", "10:05:00", "10:06:00"})
        ASSERT_EQ(sdk_play_seek(0, grp, seekText(clock).c_str()), 0);
    EXPECT_TRUE(landsAt(a, ms(at("10:06:00"))));
    EXPECT_TRUE(landsAt(b, ms(at("10:06:00"))));

    // Read when the seeks before have landed, so what is added afterwards belongs to the last
    // seek.
    const int plays = recordPlays().size();
    ASSERT_EQ(sdk_play_seek(0, grp, seekText("10:08:00").c_str()), 0);
    EXPECT_EQ(sdk_stop_playback(0, grp), 0);
    EXPECT_EQ(registered(), 0u);
    m0.stopped = m1.stopped = g.stopped = true;
    // Each member opened at most one stream for the last seek, and nothing
    // of the group speaks after the stop.
    EXPECT_LE(recordPlays().size(), plays + 2);
    EXPECT_EQ(m0.late + m1.late + g.late, 0);
}

TEST_F(SyncPlayback, LocalMembersJoinWithoutADeviceStream)
{
    ASSERT_TRUE(startDevice());
    ASSERT_TRUE(login());
    const QString file = dir.file("local.ydfile");
    recordFile(file);
    // Making the local file has already opened a device stream, so the streams of the group are
    // counted from here.
    const int playsBefore = recordPlays().size();
    PlaybackCaller m0, m1, lc, g;
    int error = 99;
    void *local = openLocal(lc, "{\"file name\": \"" + file.toStdString() + "\", \"sync play\": true}", &error);
    ASSERT_NE(local, nullptr);
    void *a = open(m0, request(0, "10:00:00", ", \"sync play\": true"));
    void *b = open(m1, request(1, "10:00:00", ", \"sync play\": true"));
    void *grp = group({a, local, b}, g);
    ASSERT_NE(grp, nullptr);
    // Three members but two more streams: the local one reads from its file.
    ASSERT_TRUE(waitUntil([&] { return recordPlays().size() == playsBefore + 2; }));
    EXPECT_TRUE(waitUntil([&] { return played(local) > 0 && played(a) > 0 && played(b) > 0; }, 20000));
    // A remote member handed to the stop is detached and answers 0; a local one is refused with -5
    // and stays as it is.
    EXPECT_EQ(sdk_stop_playback(0, local), -5) << "the group owns its local member";
    EXPECT_EQ(sdk_stop_playback(0, grp), 0);
}

TEST_F(SyncPlayback, MembersLeaveAndTheLastOneEndsTheGroup)
{
    ASSERT_TRUE(startDevice());
    ASSERT_TRUE(login());
    PlaybackCaller m0, m1, g;
    void *a = open(m0, request(0, "10:00:00", ", \"sync play\": true"));
    void *b = open(m1, request(1, "10:00:00", ", \"sync play\": true"));
    // The group starts with one member. The other session is open but waits without a stream until
    // it is added.
    auto *grp = static_cast<ydw::sync_playback *>(group({a}, g));
    ASSERT_NE(grp, nullptr);
    auto *ib = static_cast<ydw::base_instance *>(b);
    EXPECT_EQ(grp->add_sync_member(nullptr), -1);
    ASSERT_EQ(grp->add_sync_member(ib), 0);
    // One stream from the group's start and one from the added member.
    ASSERT_TRUE(waitUntil([&] { return recordPlays().size() == 2; })) << "the added member's stream starts";
    EXPECT_TRUE(landsAt(b, ms(at("10:00:00"))));
    // With two synchronised members one leaves the clock but stays owned.
    ASSERT_EQ(grp->remove_sync_member(ib), 0);
    EXPECT_EQ(grp->synchronised.size(), 1u);
    EXPECT_EQ(grp->members.size(), 2u);
    // With one left, the group stops and keeps its members, stopped and unregistered.
    ASSERT_EQ(grp->remove_sync_member(static_cast<ydw::base_instance *>(a)), 0);
    // A port of 0 means that the player is gone. The group object itself is still there, since the
    // test goes on reading it and then hands it to the stop.
    EXPECT_EQ(grp->player, 0u);
    EXPECT_EQ(registered(), 0u);
    EXPECT_EQ(static_cast<ydw::remote_playback *>(a)->player.load(), 0u);
    // The caller's stop of the group then finds it stopped; the kept members go with it.
    EXPECT_EQ(sdk_stop_playback(0, grp), 0);
    m0.stopped = m1.stopped = g.stopped = true;
    EXPECT_EQ(m0.late + m1.late + g.late, 0);
}

TEST_F(SyncPlayback, FailedStartsHandTheirMembersBack)
{
    ASSERT_TRUE(startDevice());
    ASSERT_TRUE(login());
    PlaybackCaller m0, g;
    void *a = open(m0, request(0, "10:00:00", ", \"sync play\": true"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(group({}, g), nullptr);
    // The first entry is valid and is taken before the null one makes the start fail, so the group
    // has to give back a member it already holds.
    EXPECT_EQ(group({a, nullptr}, g), nullptr);
    sync_playback_request none{};
    EXPECT_EQ(sdk_start_sync_playback(0, &none), nullptr);
    EXPECT_EQ(sdk_start_sync_playback(0, nullptr), nullptr);
    EXPECT_EQ(sdk_start_sync_playback(1, &none), nullptr);
    // The member the failed group had taken is its caller's again: its device
    // stream was stopped and its own stop ends and frees it.
    EXPECT_FALSE(static_cast<ydw::remote_playback *>(a)->is_sync_member());
    EXPECT_EQ(static_cast<ydw::remote_playback *>(a)->record_play.load(), 0u);
    EXPECT_EQ(registered(), 1u);
    EXPECT_EQ(sdk_stop_playback(0, a), 0);
    EXPECT_EQ(registered(), 0u);
}

TEST_F(SyncPlayback, LogoutLeavesMembersToTheirGroup)
{
    ASSERT_TRUE(startDevice());
    ASSERT_TRUE(login());
    PlaybackCaller m0, m1, g;
    void *a = open(m0, request(0, "10:00:00", ", \"sync play\": true"));
    void *b = open(m1, request(1, "10:00:00", ", \"sync play\": true"));
    void *grp = group({a, b}, g);
    ASSERT_NE(grp, nullptr);
    ASSERT_TRUE(landsAt(a, ms(at("10:00:00"))));
    ASSERT_EQ(sdk_stop_connection(0, context), 0);
    // Asked before the context is destroyed, since the count is read from it.
    EXPECT_EQ(registered(), 0u);
    // The device object goes after its logout, and its context with it; the
    // group may end later. The members left that context and no longer name
    // it, so ending them touches nothing of the device.
    for (void *member : {a, b})
        EXPECT_EQ(static_cast<ydw::base_instance *>(member)->context, nullptr);
    sdk_destroy_device_context(0, context);
    // Cleared so that nothing later in the fixture uses the destroyed context.
    context = nullptr;
    // The group still holds both members and ends them itself.
    EXPECT_EQ(sdk_stop_playback(0, grp), 0);
    m0.stopped = m1.stopped = g.stopped = true;
    EXPECT_EQ(m0.late + m1.late + g.late, 0);
}

// ---- pure tables -----------------------------------------------------------------

TEST(PlaybackTables, DateTextsAreReadFieldByField)
{
    struct Case {
        const char *text;
        int result;
        int y, mo, d, h, mi, s;
    };
    // The texts show how forgiving the reader is: single digits and a leading blank are accepted,
    // and an unreadable month gives 0 while the text as a whole still succeeds. A missing blank
    // between date and time, missing seconds or an empty text is refused with -1.
    const Case cases[] = {
        {"2024-3-5 10:20:30", 0, 2024, 3, 5, 10, 20, 30},
        {"2024-03-05 7:08:09", 0, 2024, 3, 5, 7, 8, 9},
        {" 2024-x-5 10:20:30", 0, 2024, 0, 5, 10, 20, 30},
        {"2024-03-05T10:20:30", -1, 0, 0, 0, 0, 0, 0},
        {"2024-03-05 10:20", -1, 0, 0, 0, 0, 0, 0},
        {"", -1, 0, 0, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        sdk_date_time t{};
        ASSERT_EQ(ydw::parse_date_time(c.text, t), c.result);
        // What a refused text leaves in the fields isn't laid down, so they aren't compared.
        if (c.result != 0)
            continue;
        EXPECT_EQ(t.year, c.y);
        EXPECT_EQ(t.month, c.mo);
        EXPECT_EQ(t.day, c.d);
        EXPECT_EQ(t.hour, c.h);
        EXPECT_EQ(t.minute, c.mi);
        EXPECT_EQ(t.second, c.s);
        EXPECT_EQ(t.zero, 0);
    }
}

TEST(PlaybackTables, LocalSeekTextsBecomeMicrosecondsAsIfUtc)
{
    // The result is the seconds since 1970 times 1000000, so 00:00:01 on the first day gives
    // 1000000. -1 is the mark for a refused text; a date before 1970 gives it too and not a
    // negative time.
    EXPECT_EQ(ydw::local_seek_microseconds("2024-03-05 10:20:30"), 1709634030000000LL);
    EXPECT_EQ(ydw::local_seek_microseconds("1970-01-01 00:00:01"), 1000000LL);
    EXPECT_EQ(ydw::local_seek_microseconds("2038-01-19 03:14:07"), 2147483647000000LL);
    EXPECT_EQ(ydw::local_seek_microseconds("2038-01-19 03:14:08"), 2147483648000000LL) << "no wrap after 2038";
    EXPECT_EQ(ydw::local_seek_microseconds("2000-02-29 00:00:00"), 951782400000000LL);
    EXPECT_EQ(ydw::local_seek_microseconds("2147483647-01-01 00:00:00"), -1) << "refused at once";
    EXPECT_EQ(ydw::local_seek_microseconds("2024-3-5999999999999999999 10:"), -1) << "no overflow";
    // A day past the end of the month runs on into the next one: 32 January is 1 February.
    EXPECT_EQ(ydw::local_seek_microseconds("2024-01-32 00:00:00"), ydw::local_seek_microseconds("2024-02-01 00:00:00"));
    EXPECT_EQ(ydw::local_seek_microseconds("1969-12-31 23:59:59"), -1);
    // The JSON form that a device session takes for a seek isn't accepted here; a local seek is
    // the bare date and time.
    EXPECT_EQ(ydw::local_seek_microseconds("{\"curDateTime\": \"2026-12-01 10:00:00\"}"), -1);
}

TEST(PlaybackTables, RestartDecisionsFollowTheSpeedPlayKind)
{
    struct Case {
        int from, to, kind;
        unsigned strategy;
        int inUse;
        bool restart;
        int speed; // device speed value of `to`
    };
    // Codes 1 and 3 are normal and pause, 17 to 19 are fast and 50 to 52 reverse. A restart is
    // needed when the device speed value of the new code differs from the one in use: from 18 to
    // 19 it goes from 4 to 5 under kind 2, but stays at 1 under kind 1.
    const Case cases[] = {
        {1, 3, 0, 0, 0, false, 0},     // pause never restarts
        {3, 1, 0, 0, 0, false, 0},
        {1, 18, 2, 0, 0, true, 4},     // normal to fast: other group
        {18, 19, 2, 0, 4, true, 5},    // both fast under kind 2
        {19, 3, 2, 0, 5, false, 5},    // pause keeps the speed in use
        {19, 1, 2, 0, 5, true, 0},
        {1, 18, 1, 0, 0, true, 1},
        {18, 19, 1, 0, 1, false, 1},   // same speed value under kind 1
        {1, 19, 0, 0, 0, false, 0},    // kind 0 (or strategy 1) never restarts
        {1, 17, 2, 2, 0, false, 0},    // strategy 2: "4 times faster" is in no group
        {50, 51, 2, 0, 20, false, 20}, // 1x and 2x reverse share a stream
        {50, 52, 2, 0, 20, true, 21},
        {50, 52, 1, 0, 0, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to) + " kind " + std::to_string(c.kind));
        // Both functions take the new code first; the table lists the old one first, so the order
        // is turned round here.
        EXPECT_EQ(ydw::needs_stream_restart(c.to, c.from, c.kind, c.strategy, c.inUse), c.restart);
        EXPECT_EQ(ydw::device_speed_value(c.to, c.kind, c.strategy, c.inUse), c.speed);
    }
}

TEST(PlaybackTables, StatusTextsOfEachSessionKind)
{
    // The null text is what keeps the recorder's end from the caller; a code without an entry,
    // such as 312, gets a text instead.
    EXPECT_EQ(ydw::record_play_status_text(302), nullptr);
    EXPECT_STREQ(ydw::record_play_status_text(312), "unknown error");
    EXPECT_STREQ(ydw::record_play_status_text(300), "preivew closed");
    // The same player code has a different text for each kind of session: 36 is a failed decode in
    // local playback and unknown in remote playback.
    EXPECT_STREQ(ydw::remote_player_text(36), "unknown error");
    EXPECT_STREQ(ydw::local_player_text(36), "decode failed");
    EXPECT_STREQ(ydw::group_player_text(21), "create decoder failed");
}

} // namespace
