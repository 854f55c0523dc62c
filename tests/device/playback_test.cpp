// Remote, local and synchronous playback through the facade against the
// simulated device: seeks land on the asked second (read from the decoded
// pictures' times), speeds restart the device stream only when the device
// must send differently, and no state arrives after a stop returns.

#include "device_fixture.h"

#include "playback.h"

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>
#include <cstring>
#include <thread>

using namespace devtest;
using yd::test::waitUntil;

namespace {

constexpr const char *kDay = "2026-12-01";

// Seconds since 1970 of a "yyyy-mm-dd hh:mm:ss" text read as UTC, in ms.
int64_t ms(const std::string &text)
{
    QDateTime t = QDateTime::fromString(QString::fromStdString(text), "yyyy-MM-dd HH:mm:ss");
    t.setTimeZone(QTimeZone::utc());
    return t.toMSecsSinceEpoch();
}

std::string at(const char *clock)
{
    return std::string(kDay) + " " + clock;
}

// What a playback's caller receives.
struct Caller {
    Recorder rec;
    std::atomic<bool> stopped{false};
    std::atomic<int> late{0};
    static void onStatus(const char *json, void *user)
    {
        auto *c = static_cast<Caller *>(user);
        if (c->stopped)
            c->late++;
        Recorder::onStatus(json, &c->rec);
    }
};

// Times and sizes of the pictures a player shows.
struct Pictures {
    std::mutex mu;
    std::vector<uint64_t> times;
    int width = 0, height = 0;
    static void cb(const YdPlayPicture *p, void *user)
    {
        auto *s = static_cast<Pictures *>(user);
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
    void watch(void *instance)
    {
        YdPlayPictureInfo info;
        std::memset(&info, 0, sizeof info);
        info.callback = &Pictures::cb;
        info.user = this;
        YdPlayRegisterPictureCallback(static_cast<ydw::base_instance *>(instance)->player_port, &info);
    }
};

class Playback : public SimDevice {
protected:
    // A device whose channels 0 and 1 recorded 10:00:00 to 10:10:00.
    bool startDevice(const char *codec = "h264", int speedKind = 0, bool reverse = true)
    {
        QJsonArray records;
        for (int ch : {0, 1})
            records.append(QJsonObject{{"channel", ch}, {"begin", QString::fromStdString(at("10:00:00"))},
                                       {"end", QString::fromStdString(at("10:10:00"))}, {"type", 1},
                                       {"codec", codec}});
        QJsonObject info{{"u8", QJsonObject{{"282", speedKind}}}, {"ControlBit2", reverse ? 2 : 0}};
        return startSim({{"records", records}, {"device_info", info}, {"codec", codec}});
    }

    void *open(Caller &caller, const std::string &json, sdk_frame_callback frame = nullptr)
    {
        remote_playback_request r{};
        r.context = context;
        r.json = json.c_str();
        r.status = &Caller::onStatus;
        r.user = &caller;
        r.frame = frame;
        return sdk_start_remote_playback(0, &r);
    }

    static std::string request(int channel, const char *begin = "10:00:00", const std::string &extra = "")
    {
        return "{\"channel\": " + std::to_string(channel) + ", \"begin time\": \"" + at(begin) +
               "\", \"end time\": \"" + at("10:10:00") + "\"" + extra + "}";
    }

    static int64_t played(void *instance) { return int64_t(sdk_get_played_time(0, instance)); }

    // Waits until the shown time lies in [from, from + span).
    static bool landsAt(void *instance, int64_t from, int64_t span = 2000, int timeoutMs = 20000)
    {
        return waitUntil([&] {
            const int64_t t = played(instance);
            return t >= from && t < from + span;
        }, timeoutMs);
    }

    QJsonArray recordPlays() { return stats().value("record_plays").toArray(); }
};

TEST_F(Playback, SeeksLandOnTheAskedSecondForEveryCodec)
{
    for (const char *codec : {"h264", "h265"}) {
        SCOPED_TRACE(codec);
        ASSERT_TRUE(startDevice(codec));
        ASSERT_TRUE(login());
        Caller caller;
        void *p = open(caller, request(0));
        ASSERT_NE(p, nullptr);
        Pictures pics;
        pics.watch(p);
        ASSERT_TRUE(landsAt(p, ms(at("10:00:00")))) << played(p);
        EXPECT_TRUE(waitUntil([&] { return caller.rec.sawStatus("network frame arrieved"); }));
        EXPECT_TRUE(caller.rec.sawStatus("start open stream"));
        EXPECT_TRUE(caller.rec.sawStatus("open stream success"));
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
            EXPECT_EQ(last.value("end").toString().toStdString(), at("23:59:59"));
        }
        char text[64] = {0};
        ASSERT_EQ(sdk_get_played_time_text(0, p, text, sizeof text), 0);
        EXPECT_EQ(std::string(text).substr(0, 16), at("10:01"));
        // Arguments it refuses leave it playing.
        EXPECT_EQ(sdk_play_seek(0, p, "{\"curDateTime\": \"2026-12-01T10:00:00\"}"), -1);
        EXPECT_EQ(sdk_play_seek(0, p, "not json"), -3);
        EXPECT_EQ(sdk_stop_playback(0, p), 0);
        sdk_destroy_device_context(0, context);
        context = nullptr;
        sim.stop();
        rec.clear();
    }
}

TEST_F(Playback, StatusMessagesCarryTheChannel)
{
    ASSERT_TRUE(startDevice());
    ASSERT_TRUE(login());
    Caller caller;
    void *p = open(caller, request(1));
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(waitUntil([&] { return caller.rec.sawStatus("open stream success"); }));
    std::lock_guard<std::mutex> g(caller.rec.mu);
    const Json::Value v = parse(caller.rec.statuses.front());
    EXPECT_EQ(v["channel"].asUInt(), 1u);
    EXPECT_EQ(v["status"].asString(), "start open stream");
}

TEST_F(Playback, RangeWithoutRecordingsReportsNoData)
{
    ASSERT_TRUE(startDevice());
    ASSERT_TRUE(login());
    Caller caller;
    void *p = open(caller, "{\"channel\": 0, \"begin time\": \"2026-12-02 08:00:00\", \"end time\": \"2026-12-02 09:00:00\"}");
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(waitUntil([&] { return caller.rec.sawStatus("record no data"); }));
    EXPECT_EQ(sdk_stop_playback(0, p), 0);
}

TEST_F(Playback, SpeedAndPauseChangeThePaceWithoutANewStreamOnSimpleDevices)
{
    ASSERT_TRUE(startDevice("h264", 0));
    ASSERT_TRUE(login());
    Caller caller;
    void *p = open(caller, request(0));
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(landsAt(p, ms(at("10:00:00"))));

    ASSERT_EQ(sdk_play_control(0, p, "{\"operation type\": \"4 times faster\"}"), 0);
    const int64_t from = played(p);
    const auto wall = std::chrono::steady_clock::now();
    ASSERT_TRUE(waitUntil([&] { return played(p) >= from + 4000; }, 20000));
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - wall);
    EXPECT_LT(took.count(), 3000) << "four seconds of recording should pass in about one";

    ASSERT_EQ(sdk_play_control(0, p, "{\"operation type\": \"pause\"}"), 0);
    const int64_t paused = played(p);
    EXPECT_FALSE(waitUntil([&] { return played(p) > paused + 400; }, 800)) << "a paused player stands still";
    ASSERT_EQ(sdk_play_control(0, p, "{\"operation type\": \"normal\"}"), 0);
    EXPECT_TRUE(waitUntil([&] { return played(p) > paused + 500; }));

    EXPECT_EQ(recordPlays().size(), 1) << "speed-play kind 0 never restarts the device stream";
    EXPECT_EQ(sdk_play_control(0, p, "{\"operation type\": \"3 times faster\"}"), -1);
    EXPECT_EQ(sdk_play_control(0, p, "[1]"), -3);
    EXPECT_EQ(sdk_stop_playback(0, p), 0);
}

TEST_F(Playback, FastAndReversePlayRestartTheDeviceStreamWithItsSpeedValue)
{
    ASSERT_TRUE(startDevice("h264", 2));
    ASSERT_TRUE(login());
    Caller caller;
    void *p = open(caller, request(0, "10:04:00"));
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(landsAt(p, ms(at("10:04:00"))));

    struct Step {
        const char *operation;
        int playsAfter;   // device streams opened so far
        int speed;        // speed value of the last one
    };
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
        const QJsonArray plays = recordPlays();
        ASSERT_EQ(plays.size(), s.playsAfter);
        EXPECT_EQ(plays.last().toObject().value("speed").toInt(), s.speed);
    }
    // In reverse the device sends key frames backwards: the shown time falls.
    const int64_t before = played(p);
    EXPECT_TRUE(waitUntil([&] { const int64_t t = played(p); return t > 0 && t < before - 3000; }, 20000))
        << "shown " << played(p) << " from " << before;
    EXPECT_EQ(sdk_stop_playback(0, p), 0);
}

TEST_F(Playback, ReverseNeedsTheDevicesAbility)
{
    ASSERT_TRUE(startDevice("h264", 2, false));
    ASSERT_TRUE(login());
    Caller caller;
    void *p = open(caller, request(0));
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(waitUntil([&] { return recordPlays().size() == 1; }));
    EXPECT_EQ(sdk_play_control(0, p, "{\"operation type\": \"1 times reverse\"}"), -19);
    auto *session = static_cast<ydw::remote_playback *>(p);
    EXPECT_EQ(session->current_play_code, 1) << "the refused reverse changed nothing";
    EXPECT_FALSE(session->reverse_mode);
    EXPECT_EQ(sdk_stop_playback(0, p), 0);
}

// The caller's frame callback decides whether the player sees the frame.
struct FrameGate {
    static std::atomic<int> answer;
    static std::atomic<int> seen;
    static int cb(const char *, unsigned, void *, int64_t)
    {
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
    Caller caller;
    FrameGate::answer = 0; // taken, not shown
    FrameGate::seen = 0;
    void *p = open(caller, request(0), &FrameGate::cb);
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(waitUntil([&] { return FrameGate::seen > 30; }));
    EXPECT_EQ(played(p), 0) << "frames the caller took are not shown";
    FrameGate::answer = 1; // on to the player
    EXPECT_TRUE(waitUntil([&] { return played(p) > 0; }));
    EXPECT_EQ(sdk_stop_playback(0, p), 0);
}

TEST_F(Playback, RequestsAreCheckedBeforeAnythingStarts)
{
    ASSERT_TRUE(startDevice());
    ASSERT_TRUE(login());
    Caller caller;
    const char *refused[] = {
        "not json",
        "{\"channel\": \"one\"}",
        "{\"channel\": 0, \"begin time\": \"2026-12-01 10:00\", \"end time\": \"" "2026-12-01 10:10:00\"}",
    };
    for (const char *json : refused) {
        SCOPED_TRACE(json);
        EXPECT_EQ(open(caller, json), nullptr);
    }
    remote_playback_request none{};
    none.json = "{}";
    EXPECT_EQ(sdk_start_remote_playback(0, &none), nullptr);
    EXPECT_EQ(sdk_start_remote_playback(4, &none), nullptr);
    EXPECT_EQ(recordPlays().size(), 0);
}

TEST_F(Playback, NoStatusArrivesAfterStopReturns)
{
    ASSERT_TRUE(startDevice());
    ASSERT_TRUE(login());
    for (int i = 0; i < 30; ++i) {
        Caller caller;
        void *p = open(caller, request(i % 2, "10:00:00"));
        ASSERT_NE(p, nullptr);
        if (i % 3 == 0)
            waitUntil([&] { return caller.rec.sawStatus("network frame arrieved"); }, 5000);
        if (i % 3 == 1)
            sdk_play_seek(0, p, "{\"curDateTime\": \"2026-12-01 10:03:00\"}");
        ASSERT_EQ(sdk_stop_playback(0, p), 0);
        caller.stopped = true;
        // Whatever was in flight has finished by now; nothing may follow.
        EXPECT_EQ(caller.late.load(), 0) << "cycle " << i;
    }
    // Sessions the logout ends report nothing afterwards either.
    Caller a, b;
    ASSERT_NE(open(a, request(0)), nullptr);
    ASSERT_NE(open(b, request(1)), nullptr);
    waitUntil([&] { return a.rec.sawStatus("network frame arrieved") && b.rec.sawStatus("network frame arrieved"); });
    ASSERT_EQ(sdk_stop_connection(0, context), 0);
    a.stopped = b.stopped = true;
    EXPECT_EQ(a.late + b.late, 0);
}

// ---- pure tables -----------------------------------------------------------------

TEST(PlaybackTables, DateTextsAreReadFieldByField)
{
    struct Case {
        const char *text;
        int result;
        int y, mo, d, h, mi, s;
    };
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
    EXPECT_EQ(ydw::local_seek_microseconds("2024-03-05 10:20:30"), 1709634030000000LL);
    EXPECT_EQ(ydw::local_seek_microseconds("1970-01-01 00:00:01"), 1000000LL);
    EXPECT_EQ(ydw::local_seek_microseconds("2038-01-19 03:14:07"), 2147483647000000LL);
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
        EXPECT_EQ(ydw::needs_stream_restart(c.to, c.from, c.kind, c.strategy, c.inUse), c.restart);
        EXPECT_EQ(ydw::device_speed_value(c.to, c.kind, c.strategy, c.inUse), c.speed);
    }
}

TEST(PlaybackTables, StatusTextsOfEachSessionKind)
{
    EXPECT_EQ(ydw::record_play_status_text(302), nullptr);
    EXPECT_STREQ(ydw::record_play_status_text(312), "unknown error");
    EXPECT_STREQ(ydw::record_play_status_text(300), "preivew closed");
    EXPECT_STREQ(ydw::remote_player_text(36), "unknown error");
    EXPECT_STREQ(ydw::local_player_text(36), "decode failed");
    EXPECT_STREQ(ydw::group_player_text(21), "create decoder failed");
}

} // namespace
