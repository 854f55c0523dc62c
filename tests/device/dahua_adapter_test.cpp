// Devices of login type 2 through the facade: the Dahua adapter over our
// stand-in of the Dahua SDK, driven by a scenario of devices whose live
// streams and recordings are media files ffmpeg makes here.

#include "device_fixture.h"
#include "session_fixture.h"

#include "dh_api.h"
#include "dh_device.h"
#include "dhnetsdk.h"
#include "dhsim.h"
#include "yddev.h"
#include "yddevregistry.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

using namespace devtest;
using yd::test::waitUntil;

namespace {

// The login type that the facade functions take as their first argument, and that yd_dev_create
// takes too. The result codes, device kinds and stream numbers expected below are those of this
// type.
constexpr int kDahua = 2;
// The scenario's device is filed under this address. start() logs in to it, and dhsim_set_online,
// dhsim_raise_event and dhsim_ptz_state pick the device by it, so scenario and requests have to
// share the one constant.
const char *const kIp = "10.20.30.40";
// The port on which the scenario's device takes logins. A login to kPort + 1 is expected to end in
// "connect fail", which is why start() has the port as a parameter.
constexpr int kPort = 37777;

// Counts the decoded pictures and keeps the size of the last one. The fields are atomic because a
// test polls them in waitUntil while observe may be running on another thread.
struct DahuaPictures {
    std::atomic<int> count{0};
    std::atomic<int> width{0};
    std::atomic<int> height{0};
    // Needed where several playbacks share one fixture. In the test of files that are gone, the
    // second case ends with a width of 352; without the reset the third case's wait for 352 would
    // pass before its own playback had shown anything.
    void reset()
    {
        count = 0;
        width = 0;
        height = 0;
    }
    // A static function with the counters behind the user pointer, as the simulator takes a plain
    // function pointer. The first argument is ignored, so pictures of sessions that run side by
    // side, such as a preview and a playback, raise the same count.
    static void observe(int64_t, int w, int h, void *user)
    {
        auto *p = static_cast<DahuaPictures *>(user);
        // The size is stored before the count goes up. A test that has seen the count rise
        // therefore reads the size of that picture or of a newer one, not the zeros from before.
        p->width = w;
        p->height = h;
        p->count++;
    }
};

bool makeClip(const QString &file, const char *size, double seconds, int gop = 25)
{
    QProcess p;
    p.start("ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                       QString("testsrc=size=%1:rate=25").arg(size), "-t", QString::number(seconds), "-c:v",
                       "libx264", "-bf", "0", "-g", QString::number(gop), "-pix_fmt", "yuv420p", "-f", "mpegts", file});
    // The order matters: waitForFinished is false when ffmpeg did not start or ran past 60
    // seconds, and the exit code means something just for a process that has finished. The size
    // check catches a run that ended with 0 but wrote nothing.
    return p.waitForFinished(60000) && p.exitCode() == 0 && QFileInfo(file).size() > 0;
}

// The clips shared by the tests of DahuaRoad. The three paths lie inside dir, so the object has to
// live as long as a scenario names them.
struct Media {
    yd::test::TempDir dir;
    QString live, recA, recB;
    // True once all three clips have been made. SetUp skips the tests while it is false, so a
    // machine with an ffmpeg that lacks the encoder skips them instead of failing.
    bool ok = false;
};

// Made in SetUpTestSuite and kept until the process ends. It stays null when no ffmpeg is found,
// so SetUp tests the pointer before it looks at ok.
Media *g_media = nullptr;

// A picture observer and call-log reader over the stand-in.
class DahuaRoad : public ::testing::Test {
protected:
    // Encoding is slow, so it happens once for the suite and not per test. The check of g_media
    // also keeps a repeated run in the same process from making the clips again.
    static void SetUpTestSuite()
    {
        if (g_media || QStandardPaths::findExecutable("ffmpeg").isEmpty())
            return;
        g_media = new Media;
        // The three clips differ in size, so the width in pics tells which one is on screen: 320
        // is the live stream, 352 is recA and 176 is recB. A new clip needs a width of its own to
        // be told apart.
        g_media->live = g_media->dir.file("live.ts");
        g_media->recA = g_media->dir.file("rec_a.ts");
        g_media->recB = g_media->dir.file("rec_b.ts");
        // The live clip has a key picture at least every 5 pictures, a fifth of a second, so a new
        // stream or a local recording soon finds one to begin with. The records last 0.6 seconds,
        // so playbacks reach their end quickly, and a seek to second 30 lies past the end.
        g_media->ok = makeClip(g_media->live, "320x240", 2, 5) && makeClip(g_media->recA, "352x288", 0.6) &&
                      makeClip(g_media->recB, "176x144", 0.6);
        // This setting and the chunk size below belong to the process, not to a test. They are
        // made once here, so a test that changes one has to put it back, as the test of the large
        // download does with 8192.
        ydh::set_local_playback_waits(std::chrono::milliseconds(0), std::chrono::milliseconds(1));
        dhsim_set_download_chunk(8192);
    }

    // When this skips or an ASSERT in it fails, googletest leaves out the test body but still runs
    // TearDown, which therefore has to cope with a null context.
    void SetUp() override
    {
        if (!g_media || !g_media->ok)
            GTEST_SKIP() << "ffmpeg cannot make the media";
        // device() reads the clip paths from g_media, so this has to follow the check above. The
        // scenario is loaded anew for each test, because many tests replace it with a changed one.
        ASSERT_TRUE(load(device()));
        dhsim_set_picture_observer(&DahuaPictures::observe, &pics);
        // Last step of the set-up, so that a test that counts calls, such as "exactly one login",
        // starts from an empty log.
        dhsim_clear_calls();
    }

    // Runs after failed and skipped tests as well. The context is null in tests that make no
    // connection, such as those of local playback and LAN search, and then there is nothing to
    // destroy.
    void TearDown() override
    {
        if (context) {
            // The context goes while rec and pics still exist, as its connection was started with
            // the address of rec and its sessions may still deliver pictures.
            EXPECT_EQ(sdk_destroy_device_context(kDahua, context), 0);
        }
        context = nullptr;
        // The simulator holds the address of pics, a member of this fixture object. Without this
        // line a later picture would be written into an object that is gone.
        dhsim_set_picture_observer(nullptr, nullptr);
    }

    // One entry of the scenario's "records" list. The type comes back unchanged in the "type" of a
    // search row: the first record of device() has 3, and the search test expects 3 there.
    static QJsonObject record(int channel, const char *begin, const char *end, const QString &file, int type = 0)
    {
        return QJsonObject{{"channel", channel}, {"begin", begin}, {"end", end}, {"file", file}, {"type", type}};
    }

    // The scenario's one device: two channels, the second without camera.
    QJsonObject device()
    {
        // The tests lean on these numbers: device type 20 is reported as kind 4 and "IPC", camera
        // state 2 as online and 0 as offline. Each record claims one full second while its clip
        // lasts 0.6, and channel 0 has records on days 1 and 31, the two ends of the month.
        return QJsonObject{
            {"ip", kIp},
            {"port", kPort},
            {"user", "admin"},
            {"password", "s3cret-pw"},
            {"channels", 2},
            {"device type", 20},
            {"alarm in", 4},
            {"alarm out", 2},
            {"camera states", QJsonArray{2, 0}},
            {"live", g_media->live},
            {"records", QJsonArray{record(0, "2026-12-01 10:00:00", "2026-12-01 10:00:01", g_media->recA, 3),
                                   record(0, "2026-12-31 08:00:00", "2026-12-31 08:00:01", g_media->recB),
                                   record(1, "2026-12-01 11:00:00", "2026-12-01 11:00:01", g_media->recA)}},
        };
    }

    // Replaces the scenario, with dev first and the devices of more after it. It may be called
    // while a login is open: the search test swaps the records that way, and the reconnect test
    // changes the cameras of a device that is offline.
    bool load(const QJsonObject &dev, const QJsonArray &more = {})
    {
        QJsonArray devices{dev};
        for (const auto &d : more)
            devices.append(d);
        const QByteArray text = QJsonDocument(QJsonObject{{"devices", devices}}).toJson(QJsonDocument::Compact);
        return dhsim_load(text.constData());
    }

    // Makes the context on the first call and uses it again later, so a second call restarts the
    // connection of the same context. A result of 0 means just that the attempt began; a refused
    // login also gives 0, and its reason arrives in rec as a status.
    int start(const std::string &password = "s3cret-pw", const std::string &user = "admin", int port = kPort)
    {
        if (!context)
            context = sdk_create_device_context(kDahua);
        // The values are pasted in without escaping, so user and password must not hold quotes or
        // backslashes.
        const std::string json = std::string("{\"ip or id\": \"") + kIp + "\", \"media port\": " +
                                 std::to_string(port) + ", \"user\": \"" + user + "\", \"password\": \"" + password +
                                 "\"}";
        return sdk_start_connection(kDahua, context, json.c_str(), &Recorder::onStatus, &Recorder::onMessage, nullptr,
                                    &rec);
    }
    // Waits for two reports, as the channel states arrive as a message apart from the "success"
    // status. Entries left in rec by an earlier login satisfy both waits at once, so a test that
    // needs the new login's own reports clears rec first.
    bool login()
    {
        return start() == 0 && waitUntil([&] { return rec.sawStatus("success"); }) &&
               waitUntil([&] { return !rec.messagesNamed("YdSDKChannelStatusEx").empty(); });
    }

    // The stand-in's calls of one name since the last clear.
    std::vector<Json::Value> calls(const std::string &name)
    {
        // Stays empty when no such call was made. Tests that read back() or front() of the result
        // therefore depend on the call having happened, and some use an empty result to prove that
        // nothing was sent.
        std::vector<Json::Value> out;
        // The parsed log needs a name of its own: log["calls"] refers into it, and a temporary in
        // the loop head would be gone before the first pass.
        const Json::Value log = parse(dhsim_calls());
        for (const Json::Value &c : log["calls"])
            if (c["call"].asString() == name)
                out.push_back(c);
        return out;
    }
    // The names of the stand-in's calls since the last clear, in order.
    std::vector<std::string> callNames()
    {
        std::vector<std::string> out;
        const Json::Value log = parse(dhsim_calls());
        for (const Json::Value &c : log["calls"])
            out.push_back(c["call"].asString());
        return out;
    }
    // The state of the simulated camera (moving, position, presets), not the log of calls. With it
    // the tests can tell a command that had its effect from one that was just sent.
    Json::Value ptzState(int channel) { return parse(dhsim_ptz_state(kIp, channel)); }

    // Runs one day search to its end and returns its rows without the end marker. The default
    // range is the month that holds the records of device(). The search is already stopped when
    // the rows are returned, yet their indexes can still be played and downloaded while the device
    // keeps that search's records.
    std::vector<Json::Value> dayRows(int channel, const char *begin = "2026-12-01 00:00:00",
                                     const char *end = "2026-12-31 23:59:59")
    {
        Recorder found;
        const std::string json = "{\"channel\": " + std::to_string(channel) + ", \"begin time\": \"" + begin +
                                 "\", \"end time\": \"" + end + "\"}";
        void *s = sdk_search_record_by_day(kDahua, context, json.c_str(), &Recorder::onResult, &found);
        EXPECT_NE(s, nullptr);
        // Checked without a wait: the rows and the empty text that ends them have come before the
        // start returns. That is also why a local Recorder is enough here.
        EXPECT_TRUE(found.searchEnded()) << "a search reports inside the call";
        // The search was given the address of found, so it is stopped before found goes out of
        // scope.
        EXPECT_EQ(sdk_stop_record_search(kDahua, s), 0);
        std::vector<Json::Value> out;
        for (const std::string &r : found.results)
            if (!r.empty())
                out.push_back(parse(r));
        return out;
    }

    // Play-control requests in turn, each with the SDK calls it must make.
    struct ControlCase {
        const char *op;
        int result;
        // The whole call log that the request must leave, in order. An empty list means that the
        // request was answered without a call to the SDK.
        std::vector<std::string> sent;
    };
    // The cases of one list build on each other, since the playback remembers its speed: a speed
    // asked for twice sends its steps the first time and nothing the second. Reordering or
    // removing a case changes what the following ones must send.
    void checkControls(void *playback, const std::vector<ControlCase> &cases)
    {
        for (const auto &c : cases) {
            SCOPED_TRACE(c.op);
            dhsim_clear_calls();
            const std::string json = std::string("{\"operation type\": \"") + c.op + "\"}";
            EXPECT_EQ(sdk_play_control(kDahua, playback, json.c_str()), c.result);
            // Compares the full log and not just the presence of a call, so an additional, missing
            // or swapped step fails too.
            EXPECT_EQ(callNames(), c.sent);
        }
    }

    // Receives the statuses and messages of the connection that start() opens. It collects over
    // the whole test, so tests clear it before a phase whose reports they count.
    Recorder rec;
    DahuaPictures pics;
    // Null until start() or a test creates it. TearDown destroys what is stored here, so a test
    // that needs a context of its own puts it here and not in a local.
    void *context = nullptr;
};

// ---- sessions ----------------------------------------------------------------------

TEST_F(DahuaRoad, LoginReportsChannelStatesAndDeviceInformation)
{
    ASSERT_TRUE(login());
    // Compares the whole list, so a second "success" or a "connect fail" before it would fail,
    // which sawStatus would let pass.
    EXPECT_EQ(rec.statusTexts(), std::vector<std::string>{"success"});
    const Json::Value channels = parse(rec.messagesNamed("YdSDKChannelStatusEx").front())["channel status"];
    ASSERT_EQ(channels.size(), 2u);
    EXPECT_EQ(channels[0]["online"].asInt(), 1);
    EXPECT_EQ(channels[1]["online"].asInt(), 0) << "a camera state other than connected is offline";
    char info[256];
    ASSERT_EQ(sdk_get_device_info(kDahua, context, info, sizeof info), 0);
    const Json::Value v = parse(info);
    EXPECT_EQ(v["AlarmInNum"].asInt(), 4);
    EXPECT_EQ(v["AlarmOutNum"].asInt(), 2);
    EXPECT_EQ(v["ChannelNum"].asInt(), 2);
    EXPECT_EQ(v["device_type"].asString(), "IPC");
    // Eight bytes cannot hold the JSON text. The call answers with -6, an error of its own,
    // distinct from the -4 for a null context.
    EXPECT_EQ(sdk_get_device_info(kDahua, context, info, 8), -6);
    EXPECT_EQ(sdk_get_device_type(kDahua, context), 4);
    EXPECT_EQ(sdk_get_channel_count(kDahua, context), 2);
    EXPECT_EQ(sdk_get_analog_channel_count(kDahua, context), 0);
    const auto logins = calls("login");
    // One start makes one login call; a silent retry would show up here as a second entry.
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0]["port"].asInt(), kPort);
    EXPECT_EQ(sdk_stop_connection(kDahua, context), 0);
    // Read right after the stop without waiting, so the logout has to happen inside
    // sdk_stop_connection. The context itself outlives the stop and is destroyed in TearDown.
    EXPECT_EQ(calls("logout").size(), 1u);
    EXPECT_EQ(sdk_stop_connection(kDahua, context), -1) << "no login left to end";
}

// A login that reports 100 million channels once sized a vector of channel
// states by it and took the program down; the count is held to the
// program's limit (and a negative one to none) before anything is sized.
TEST_F(DahuaRoad, ReportedChannelCountIsHeldToTheProgramsLimit)
{
    // The first row lies far past the limit, the second just one past it, which catches a
    // comparison that is off by one, and -5 has to become 0.
    struct Case {
        int reported, used;
    } cases[] = {{100000000, ydh::kMaxReportedChannels}, {ydh::kMaxReportedChannels + 1, ydh::kMaxReportedChannels},
                 {-5, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reported);
        QJsonObject dev = device();
        dev["channels"] = c.reported;
        ASSERT_TRUE(load(dev));
        rec.clear();
        // start() and not login(): with a used count of 0 the test expects no particular channel
        // message, and login() would wait for one. The wait for the message comes further down,
        // for counts above 0.
        ASSERT_EQ(start(), 0);
        ASSERT_TRUE(waitUntil([&] { return rec.sawStatus("success"); }));
        EXPECT_EQ(sdk_get_channel_count(kDahua, context), c.used);
        char info[256];
        ASSERT_EQ(sdk_get_device_info(kDahua, context, info, sizeof info), 0);
        EXPECT_EQ(parse(info)["ChannelNum"].asInt(), c.used);
        if (c.used) {
            ASSERT_TRUE(waitUntil([&] { return !rec.messagesNamed("YdSDKChannelStatusEx").empty(); }));
            // The message lists as many channels as the count that is used, so the limit holds for
            // the list of states as well as for the number reported.
            EXPECT_EQ(parse(rec.messagesNamed("YdSDKChannelStatusEx").front())["channel status"].size(),
                      Json::ArrayIndex(c.used));
        }
        EXPECT_EQ(sdk_stop_connection(kDahua, context), 0);
    }
}

TEST_F(DahuaRoad, RefusedLoginsReportTheirReason)
{
    struct Case {
        const char *user;
        const char *password;
        int port;
        int forcedError; // -1: none; -2: the login fails with code 0
        const char *status;
    } cases[] = {
        {"admin", "wrong", kPort, -1, "user or password error"},
        {"nobody", "s3cret-pw", kPort, -1, "user or password error"},
        {"admin", "s3cret-pw", kPort + 1, -1, "connect fail"},
        {"admin", "s3cret-pw", kPort, 6, "user disabled"},
        {"admin", "s3cret-pw", kPort, 10, "max user"},
        {"admin", "s3cret-pw", kPort, 13, "user no right"},
        {"admin", "s3cret-pw", kPort, 4, "unknown error"},
        {"admin", "s3cret-pw", kPort, 777, "unknown error"},
        {"admin", "s3cret-pw", kPort, -2, "unknown error"}, // no handle, yet no error code
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status + std::string(" ") + std::to_string(c.forcedError));
        QJsonObject dev = device();
        // -1 and -2 leave "login error" out of the scenario. With -2 the next line sets "login
        // without handle" instead, so the login fails while the error code says 0.
        if (c.forcedError >= 0)
            dev["login error"] = c.forcedError;
        dev["login without handle"] = c.forcedError == -2;
        ASSERT_TRUE(load(dev));
        rec.clear();
        // The start still returns 0 for a login that is going to be refused. The refusal shows
        // just in the status that follows.
        ASSERT_EQ(start(c.password, c.user, c.port), 0);
        ASSERT_TRUE(waitUntil([&] { return !rec.statusTexts().empty(); }));
        // Exactly one status for each refusal. Codes without a text of their own, here 4, 777 and
        // 0, end in "unknown error".
        EXPECT_EQ(rec.statusTexts(), std::vector<std::string>{c.status});
        EXPECT_TRUE(rec.messagesNamed("YdSDKChannelStatusEx").empty());
        EXPECT_EQ(sdk_stop_connection(kDahua, context), -1) << "never logged in";
    }
    // The log has not been cleared since SetUp, so it covers the login attempts of all the cases
    // above.
    const std::string log = dhsim_calls();
    EXPECT_EQ(log.find("s3cret-pw"), std::string::npos) << "credentials stay out of every log";
    // Text that does not parse gives -3 and a null context -4. These are answered by the return
    // value, in contrast to the refusals above, which come as a status.
    EXPECT_EQ(sdk_start_connection(kDahua, context, "not json", &Recorder::onStatus, nullptr, nullptr, &rec), -3);
    EXPECT_EQ(sdk_start_connection(kDahua, nullptr, "{}", &Recorder::onStatus, nullptr, nullptr, &rec), -4);
}

TEST_F(DahuaRoad, DeviceTypeCodeGivesKindAndName)
{
    char info[256];
    // Created by hand so that the device can be asked before it has ever logged in: it then calls
    // itself "DVR" and has no channels. start() finds the context set and goes on with it.
    context = sdk_create_device_context(kDahua);
    ASSERT_EQ(sdk_get_device_info(kDahua, context, info, sizeof info), 0);
    EXPECT_EQ(parse(info)["device_type"].asString(), "DVR") << "before the first login";
    EXPECT_EQ(sdk_get_channel_count(kDahua, context), 0);
    // Kind and name are separate results. Codes 31 and 46 share the name "NVR" but have kinds 0
    // and 3, while 31 and 5 share kind 0 but have different names, so neither can be worked out
    // from the other.
    const struct {
        int code;
        int kind;
        const char *name;
    } cases[] = {{20, 4, "IPC"}, {28, 6, "HYDVR"}, {31, 0, "NVR"}, {46, 3, "NVR"}, {5, 0, "DVR"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        QJsonObject dev = device();
        dev["device type"] = c.code;
        ASSERT_TRUE(load(dev));
        rec.clear();
        // From the second case on this is a login on top of an open one, without a stop between
        // them. The cleared rec makes sure that the waits see the new login, not the old one with
        // the former device type.
        ASSERT_TRUE(login());
        EXPECT_EQ(sdk_get_device_type(kDahua, context), c.kind);
        ASSERT_EQ(sdk_get_device_info(kDahua, context, info, sizeof info), 0);
        EXPECT_EQ(parse(info)["device_type"].asString(), c.name);
    }
    // With a null context the functions whose result is a number of their own answer -1, the
    // others -4.
    EXPECT_EQ(sdk_get_device_type(kDahua, nullptr), -1);
    EXPECT_EQ(sdk_get_channel_count(kDahua, nullptr), -1);
    EXPECT_EQ(sdk_get_device_info(kDahua, nullptr, info, sizeof info), -4);
    EXPECT_EQ(sdk_stop_connection(kDahua, nullptr), -4);
    EXPECT_EQ(sdk_destroy_device_context(kDahua, nullptr), -4) << "no device was destroyed";
}

TEST_F(DahuaRoad, DeviceThatDropsOffReportsItAndComesBack)
{
    ASSERT_TRUE(login());
    dhsim_set_online(kIp, false);
    ASSERT_TRUE(waitUntil([&] { return rec.sawStatus("connect fail"); }));
    dhsim_set_online(kIp, true);
    // The reconnect is reported with the same text as the login, so the test has to count to two;
    // sawStatus would be satisfied by the first one.
    ASSERT_TRUE(waitUntil([&] { return rec.countStatus("success") == 2; }));
    EXPECT_EQ(rec.statusTexts(), (std::vector<std::string>{"success", "connect fail", "success"}));
    // After the stop nothing of the old login reaches the caller any more.
    EXPECT_EQ(sdk_stop_connection(kDahua, context), 0);
    rec.clear();
    dhsim_set_online(kIp, false);
    // One byte per channel: motion on both. The event is raised after the stop, and line by line
    // the old connection is offered a drop, an alarm and a return, none of which may reach rec.
    const uint8_t motion[2] = {1, 1};
    dhsim_raise_event(kIp, DH_MOTION_ALARM_EX, motion, 2);
    dhsim_set_online(kIp, true);
    ASSERT_TRUE(login()); // a second login of the same context
    // rec was cleared after the stop, so a single "success" shows that it belongs to the second
    // login and that the drop and return in between left no trace.
    EXPECT_EQ(rec.statusTexts(), std::vector<std::string>{"success"});
    EXPECT_TRUE(rec.messagesNamed("OtherSDKAlarmStatus").empty());
}

// A recorder that drops off while its cameras change: after the reconnect the
// channel states are those of now, not those of the first login.
TEST_F(DahuaRoad, ChannelStatesAreReadAgainAfterAReconnect)
{
    ASSERT_TRUE(login());
    dhsim_set_online(kIp, false);
    ASSERT_TRUE(waitUntil([&] { return rec.sawStatus("connect fail"); }));
    // During the outage the first camera is unplugged and the second one comes.
    QJsonObject changed = device();
    // The states of the two cameras change places, so an answer remembered from the first login
    // would be wrong for both channels.
    changed["camera states"] = QJsonArray{0, 2};
    changed["online"] = false; // still off the network
    ASSERT_TRUE(load(changed));
    dhsim_set_online(kIp, true);
    // Waits for the second message and not for the second "success", as the status can arrive
    // before the states have been read again.
    ASSERT_TRUE(waitUntil([&] { return rec.messagesNamed("YdSDKChannelStatusEx").size() == 2; }))
        << "the channel states were not read again";
    EXPECT_EQ(rec.statusTexts(), (std::vector<std::string>{"success", "connect fail", "success"}));
    // The message of the reconnect is the last one; front() would still be the list of the first
    // login.
    const Json::Value channels = parse(rec.messagesNamed("YdSDKChannelStatusEx").back())["channel status"];
    ASSERT_EQ(channels.size(), 2u);
    EXPECT_EQ(channels[0]["online"].asInt(), 0);
    EXPECT_EQ(channels[1]["online"].asInt(), 1);
    // Nothing of the reconnect reaches the caller after the stop.
    EXPECT_EQ(sdk_stop_connection(kDahua, context), 0);
    rec.clear();
    dhsim_set_online(kIp, false);
    dhsim_set_online(kIp, true);
    // A check that something does not happen has to sit out its whole limit, so the limit is kept
    // at 200.
    EXPECT_FALSE(waitUntil([&] { return !rec.messagesNamed("YdSDKChannelStatusEx").empty(); }, 200));
}

TEST_F(DahuaRoad, AlarmEventsBecomeChannelAlarmStates)
{
    ASSERT_TRUE(login());
    // What "action" means differs between the events, as the cases show: 1 in a front disconnect
    // gives "video loss" 0, 1 in a motion event gives "motion" 1, and 2 in a video loss gives
    // "video loss" 0.
    dhnet_front_disconnect_alarm front{};
    front.channel = 1;
    front.action = 1;
    dhnet_motion_event motion{};
    motion.channel = 0;
    motion.action = 1;
    dhnet_video_loss_alarm lossEnded{};
    lossEnded.action = 2;
    lossEnded.channel = 1;
    // Channel 2 is the first one past the two channels of the device, so no message may come of
    // it.
    dhnet_video_loss_alarm lossOutside{};
    lossOutside.channel = 2;
    // Three bytes for a device with two channels: as alarm inputs they become two entries, 1 and
    // 0, and the third is dropped. With a length of 1 just channel 0 is reported, and from the
    // second byte on they read as 0 and 1.
    const uint8_t threeInputs[3] = {1, 0, 1};
    const struct {
        int event;
        const void *data;
        uint32_t length;
        const char *expected; // the "data" list, or null for no message
    } cases[] = {
        {DH_ALARM_ALARM_EX, threeInputs, 3, R"([{"io":1,"channel":0},{"io":0,"channel":1}])"},
        {DH_MOTION_ALARM_EX, threeInputs, 1, R"([{"motion":1,"channel":0}])"},
        {DH_VIDEOLOST_ALARM_EX, threeInputs + 1, 2, R"([{"video loss":0,"channel":0},{"video loss":1,"channel":1}])"},
        {DH_ALARM_FRONTDISCONNECT, &front, sizeof front, R"([{"video loss":0,"channel":1}])"},
        {DH_EVENT_MOTIONDETECT, &motion, sizeof motion, R"([{"motion":1,"channel":0}])"},
        {DH_ALARM_VIDEO_LOSS, &lossEnded, sizeof lossEnded, R"([{"video loss":0,"channel":1}])"},
        {DH_ALARM_VIDEO_LOSS, &lossOutside, sizeof lossOutside, nullptr},
        {DH_SHELTER_ALARM_EX, nullptr, 0, nullptr},
        {DH_DISKFULL_ALARM_EX, nullptr, 0, nullptr},
        {DH_DISKERROR_ALARM_EX, nullptr, 0, nullptr},
        {0x9999, threeInputs, 3, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.event);
        rec.clear();
        dhsim_raise_event(kIp, c.event, c.data, c.length);
        // Events arrive in order: a marker after the case shows that the case is done.
        const uint8_t marker[2] = {0, 0};
        // Both channels without motion is a list that none of the cases expects, so the marker
        // cannot be mistaken for the message of a case.
        dhsim_raise_event(kIp, DH_MOTION_ALARM_EX, marker, 2);
        ASSERT_TRUE(waitUntil([&] {
            for (const auto &m : rec.messagesNamed("OtherSDKAlarmStatus"))
                if (parse(m)["data"] == parse(R"([{"motion":0,"channel":0},{"motion":0,"channel":1}])"))
                    return true;
            return false;
        }));
        const auto got = rec.messagesNamed("OtherSDKAlarmStatus");
        // The marker accounts for one message. A case with an expected list makes two, and one
        // without leaves the marker alone, so a message too many is noticed as well.
        ASSERT_EQ(got.size(), c.expected ? 2u : 1u);
        if (c.expected) {
            // The first entry is the case's own, because the marker was raised after it.
            EXPECT_EQ(parse(got[0])["data"], parse(c.expected));
        }
    }
}

// ---- live preview and PTZ ---------------------------------------------------------------

TEST_F(DahuaRoad, LivePreviewDecodesTheChannelsPictures)
{
    ASSERT_TRUE(login());
    preview_request req{};
    req.context = context;
    req.json = "{\"channel\": 0, \"stream type\": \"sub stream\"}";
    void *p = sdk_start_preview(kDahua, &req);
    ASSERT_NE(p, nullptr);
    // More than ten pictures, so the stream is running and has not just delivered its first key
    // picture. The size checked next is that of the live clip.
    ASSERT_TRUE(waitUntil([&] { return pics.count > 10; }));
    EXPECT_EQ(pics.width, 320);
    EXPECT_EQ(pics.height, 240);
    // The "sub stream" asks the SDK for kind 3. The switches below start from that kind.
    EXPECT_EQ(calls("real play").back()["type"].asInt(), 3);

    // Stream switches: the same kind restarts nothing; mobile is refused.
    struct Switch {
        const char *type;
        int result;
        int newKind; // -1: no new stream
    } switches[] = {{"sub stream", 0, -1}, {"main stream", 0, 2}, {"mobile stream", -1, -1}, {"", 0, 0}};
    // In turn: sub is already running, so 0 and no call; main starts kind 2; mobile is refused
    // with -1 and main goes on; an empty type starts kind 0, as the running kind is 2. The order
    // of the rows decides which of them need a new stream.
    for (const auto &s : switches) {
        SCOPED_TRACE(s.type);
        dhsim_clear_calls();
        const std::string json = std::string("{\"stream type\": \"") + s.type + "\"}";
        EXPECT_EQ(sdk_switch_stream(kDahua, p, json.c_str()), s.result);
        const auto plays = calls("real play");
        ASSERT_EQ(plays.size(), s.newKind < 0 ? 0u : 1u);
        if (s.newKind >= 0) {
            EXPECT_EQ(plays[0]["type"].asInt(), s.newKind);
        }
    }
    EXPECT_EQ(sdk_switch_stream(kDahua, p, "nope"), -3);
    // The new stream shows pictures before a snapshot can take one.
    const int switched = pics.count;
    // Waiting for the size would prove nothing here, since the streams all come from the same
    // clip. The count has to rise past its value after the last switch.
    ASSERT_TRUE(waitUntil([&] { return pics.count > switched + 2; }));

    // Snapshots: BMP when the name holds .bmp or .BMP anywhere, else JPEG.
    yd::test::TempDir dir;
    const struct {
        const char *name;
        int format;
    } shots[] = {{"a.bmp", 0}, {"b.jpg", 1}, {"c", 1}, {"d.BMP.jpg", 0}};
    for (const auto &s : shots) {
        dhsim_clear_calls();
        const std::string json = "{\"picture name\": \"" + dir.file(s.name).toStdString() + "\"}";
        EXPECT_EQ(sdk_play_capture_picture(kDahua, p, json.c_str()), 0) << s.name;
        EXPECT_EQ(calls("capture").back()["format"].asInt(), s.format) << s.name;
        // No wait before this check: the picture file has to be complete when the capture call
        // returns.
        EXPECT_TRUE(QFileInfo(dir.file(s.name)).size() > 0) << s.name;
    }

    // A local recording of the stream is a file ffprobe reads.
    const QString saved = dir.file("saved.h264");
    const std::string recJson = "{\"file name\": \"" + saved.toStdString() + "\"}";
    EXPECT_EQ(sdk_play_start_local_record(kDahua, p, recJson.c_str()), 0);
    // The stream has a key picture at least every fifth picture, so more than 15 further pictures
    // contain several of them, and the recording has one to begin with.
    const int before = pics.count;
    // Long enough for key pictures (every fifth) to be saved.
    ASSERT_TRUE(waitUntil([&] { return pics.count > before + 15; }));
    // A value that no result would produce by chance. If it is still 77 afterwards, the call has
    // not written to the pointer.
    uint64_t untouched = 77;
    EXPECT_EQ(sdk_play_stop_local_record(kDahua, p, &untouched), 0);
    EXPECT_EQ(untouched, 77u) << "the record is not passed to a Dahua session";
    EXPECT_EQ(sdk_play_stop_local_record(kDahua, p, nullptr), -1) << "no recording runs";
    // probeVideo gives codec, width and height in one text, so the saved file has to hold the live
    // stream itself and not just some bytes.
    EXPECT_EQ(probeVideo(saved), "h264,320,240");

    // Opening the sound twice gives 0 both times, and a single close is enough for the two. Asking
    // for the volume answers -1 with the sound closed.
    EXPECT_EQ(sdk_play_open_sound(kDahua, p), 0);
    EXPECT_EQ(sdk_play_open_sound(kDahua, p), 0);
    EXPECT_EQ(sdk_play_close_sound(kDahua, p), 0);
    EXPECT_EQ(sdk_play_get_volume(kDahua, p), -1);
    EXPECT_EQ(sdk_play_seek(kDahua, p, "{}"), -1) << "a live stream has nothing to seek";

    // No picture after the stop has returned.
    EXPECT_EQ(sdk_stop_preview(kDahua, p), 0);
    // Taken after the stop has returned. A picture still on its way at that moment would raise the
    // count and fail the comparison after the next login.
    const int atStop = pics.count;
    dhsim_clear_calls();
    EXPECT_EQ(sdk_stop_preview(kDahua, p), -5) << "the session is gone";
    ASSERT_TRUE(login()); // restarts the connection: takes some time, no pictures come
    EXPECT_EQ(pics.count, atStop);

    // Three different grounds for refusal: a stream type that is not supported, JSON that is an
    // array and not an object, and a channel past the two of the device. Each is answered with a
    // null session.
    const struct {
        const char *json;
    } refused[] = {{"{\"channel\": 0, \"stream type\": \"mobile stream\"}"}, {"[]"}, {"{\"channel\": 5}"}};
    for (const auto &r : refused) {
        req.json = r.json;
        EXPECT_EQ(sdk_start_preview(kDahua, &req), nullptr) << r.json;
    }
    req.context = nullptr;
    req.json = "{}";
    EXPECT_EQ(sdk_start_preview(kDahua, &req), nullptr);
}

TEST_F(DahuaRoad, PtzMovesAndPresetsReachTheDevice)
{
    // With a context that has not logged in yet the answer is -1; the null context at the end of
    // the test gives -4.
    context = sdk_create_device_context(kDahua);
    EXPECT_EQ(sdk_ptz_control(kDahua, context, R"({"channel": 0, "ptz type": "normal", "operation": "up"})"), -1)
        << "not logged in";
    ASSERT_TRUE(login());
    auto ptz = [&](const std::string &json) { return sdk_ptz_control(kDahua, context, json.c_str()); };
    // Works on channel 1 although its camera is offline in the scenario; the PTZ requests are
    // passed on regardless.
    auto move = [&](const char *op, const char *flag) {
        return ptz(std::string(R"({"channel": 1, "ptz type": "normal", "speed": 5, "operation": ")") + op +
                   R"(", "flag": ")" + flag + "\"}");
    };
    // index is the row number of the panel, counted from 0. What the device receives is read from
    // "p2" in the log.
    auto preset = [&](const char *op, int index) {
        return ptz(std::string(R"({"channel": 1, "ptz type": "preset", "operation": ")") + op +
                   R"(", "index": )" + std::to_string(index) + "}");
    };
    EXPECT_EQ(move("left", "start"), 0);
    Json::Value last = calls("ptz").back();
    EXPECT_EQ(last["command"].asInt(), 2);
    EXPECT_EQ(last["stop"].asInt(), 0);
    EXPECT_TRUE(ptzState(1)["moving"].asBool());
    EXPECT_EQ(move("left", "stop"), 0);
    // Stopping repeats the command of the movement with the stop mark set: "left" is command 2
    // both times, with stop 0 and then 1.
    last = calls("ptz").back();
    EXPECT_EQ(last["command"].asInt(), 2);
    EXPECT_EQ(last["stop"].asInt(), 1);
    EXPECT_FALSE(ptzState(1)["moving"].asBool());

    EXPECT_EQ(move("up right", "start"), 0);
    EXPECT_EQ(calls("ptz").back()["command"].asInt(), 0x21);
    // The panel numbers its preset rows from 0; the device, like its own web
    // page and the other makers' devices, numbers presets from 1.
    EXPECT_EQ(preset("set", 4), 0);
    last = calls("ptz").back();
    EXPECT_EQ(last["command"].asInt(), 11);
    EXPECT_EQ(last["p2"].asInt(), 5) << "the panel's fifth row is the device's preset 5";
    // The position is kept at the moment the preset is set. The two moves that follow change it,
    // so that calling the preset has a place to return from; without them the later comparison
    // would pass even if the call did nothing.
    const Json::Value atPreset = ptzState(1)["position"];
    EXPECT_EQ(move("zoom in", "start"), 0);
    EXPECT_EQ(move("down left", "start"), 0);
    EXPECT_NE(ptzState(1)["position"], atPreset);
    EXPECT_EQ(preset("call", 4), 0);
    EXPECT_EQ(ptzState(1)["position"], atPreset) << "the device went back to the preset";
    EXPECT_EQ(ptzState(1)["called preset"].asInt(), 5);
    EXPECT_EQ(preset("clear", 4), 0);
    EXPECT_EQ(preset("call", 4), -1) << "the device refuses a cleared preset";
    EXPECT_EQ(preset("set", 0), 0) << "the panel's first row is the device's preset 1";
    EXPECT_EQ(calls("ptz").back()["p2"].asInt(), 1);
    EXPECT_TRUE(ptzState(1)["presets"].isMember("1"));

    // Emptied here so that the check after the next five requests covers just those.
    dhsim_clear_calls();
    EXPECT_EQ(move("scan line", "start"), -1);
    EXPECT_EQ(ptz(R"({"channel": 1, "ptz type": "fisheye", "operation": "up"})"), -1);
    EXPECT_EQ(ptz(R"({"channel": -1, "ptz type": "normal", "operation": "up"})"), -1);
    EXPECT_EQ(preset("set", -1), -1) << "the panel has no row before its first";
    // The number sent is the row plus one, and 2147483647 is the largest int, so adding one would
    // overflow. The request has to be turned down before the addition.
    EXPECT_EQ(preset("call", 2147483647), -1) << "no preset past the last number";
    EXPECT_TRUE(calls("ptz").empty()) << "refused requests send nothing";
    // Differs from an unknown movement, which sends nothing: an unknown preset operation does
    // reach the SDK, with command -1, and the refusal is what comes back.
    EXPECT_EQ(preset("go", 1), -1);
    EXPECT_EQ(calls("ptz").back()["command"].asInt(), -1);
    EXPECT_EQ(ptz("not json"), -3);
    EXPECT_EQ(sdk_ptz_control(kDahua, nullptr, "{}"), -4);
}

// ---- searches, playback, downloads ---------------------------------------------------------

TEST_F(DahuaRoad, RecordSearchReportsDaysAndRecords)
{
    ASSERT_TRUE(login());
    Recorder month;
    // The channel is given as a text here and as a number in dayRows; both forms are accepted. The
    // search stays open to the end of the test, so the recorder month, whose address it was given,
    // has to live as long.
    void *m = sdk_search_record_by_month(kDahua, context, R"({"channel": "0", "time": "2026-12", "stream type": "main stream"})",
                                         &Recorder::onResult, &month);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(month.results.size(), 3u);
    EXPECT_EQ(parse(month.results[0])["day"].asInt(), 1);
    EXPECT_EQ(parse(month.results[1])["day"].asInt(), 31);
    EXPECT_EQ(month.results[2], "") << "then the end of results";
    // The stream type of the request goes to the device as a mode before the query: "main stream"
    // is value 1.
    EXPECT_EQ(calls("set device mode").back()["value"].asInt(), 1);

    const auto rows = dayRows(0);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["time"].asString(), "2026-12-01 10:00:00 - 2026-12-01 10:00:01");
    EXPECT_EQ(rows[0]["type"].asInt(), 3);
    // The SDK gives sizes in whole KB, so the last partial KB is lost: a file of 100000 bytes has
    // 97 KB and is reported as 97 * 1024 = 99328.
    EXPECT_EQ(rows[0]["size"].asUInt(), QFileInfo(g_media->recA).size() / 1024 * 1024);
    // Within a search the indexes run on by one per row. They are the handle by which playbacks
    // and downloads find a row again.
    EXPECT_EQ(rows[1]["index"].asUInt(), rows[0]["index"].asUInt() + 1);
    // Sizes are KB times 1024, in 64 bits (a record of 4 GiB used to wrap to 2 MiB).
    QJsonObject sized = device();
    QJsonArray records;
    // 2 MiB and 4 GiB + 2 MiB. Cut to 32 bits, both would read 2097152, so the first row is the
    // control for the second. The values are doubles because the larger one does not fit a 32-bit
    // int.
    for (double bytes : {2048.0 * 1024, 4294967296.0 + 2048.0 * 1024}) {
        QJsonObject r = record(2, "2026-12-02 10:00:00", "2026-12-02 10:00:01", g_media->recA);
        r["size"] = bytes;
        records.append(r);
    }
    sized["records"] = records;
    // Channel 2 is the third channel, so the scenario has to have three for a search on it to be
    // accepted.
    sized["channels"] = 3;
    ASSERT_TRUE(load(sized));
    const auto sizedRows = dayRows(2);
    ASSERT_EQ(sizedRows.size(), 2u);
    EXPECT_EQ(sizedRows[0]["size"].asUInt64(), 2097152u);
    EXPECT_EQ(sizedRows[1]["size"].asUInt64(), 4294967296u + 2097152u);
    // Back to the usual scenario, as the next search expects the one record of channel 1.
    ASSERT_TRUE(load(device()));

    const auto again = dayRows(1);
    ASSERT_EQ(again.size(), 1u);
    // If the last row of the first search had index n, the two sized records took n + 1 and n + 2,
    // so the next search begins at n + 3.
    EXPECT_EQ(again[0]["index"].asUInt(), rows[1]["index"].asUInt() + 3) << "indexes continue across searches";
    EXPECT_EQ(calls("find file").back()["channel"].asInt(), 1);

    Recorder refused;
    // A stream type that is not supported, an array in place of an object, and times that are
    // none. The third one also lacks "time", so the month search has to refuse it as well.
    const char *bad[] = {R"({"channel": 0, "time": "2026-12", "stream type": "mobile stream"})", "[1]",
                         R"({"channel": 0, "begin time": "yesterday", "end time": "today"})"};
    for (const char *json : bad) {
        EXPECT_EQ(sdk_search_record_by_day(kDahua, context, json, &Recorder::onResult, &refused), nullptr) << json;
        EXPECT_EQ(sdk_search_record_by_month(kDahua, context, json, &Recorder::onResult, &refused), nullptr) << json;
    }
    EXPECT_TRUE(refused.results.empty()) << "a refused search sends no end of results";
    // The month search has stayed open through the other searches and can still be stopped, so a
    // new search does not end an older one.
    EXPECT_EQ(sdk_stop_record_search(kDahua, m), 0);
    EXPECT_EQ(sdk_stop_record_search(kDahua, nullptr), -5);
}

// The event page asks one month search for several channels ("1 3 5"): the
// calendar marks the days of every one of them, each channel asked once.
TEST_F(DahuaRoad, MonthSearchOfSeveralChannelsMarksTheDaysOfEach)
{
    QJsonObject dev = device();
    dev["channels"] = 4;
    // The November record of channel 3 must not mark a day in December, although its day, 20, is
    // the same as that of the December record. Channel 2 has no record at all.
    dev["records"] = QJsonArray{record(0, "2026-12-01 10:00:00", "2026-12-01 10:00:01", g_media->recA),
                                record(1, "2026-12-15 10:00:00", "2026-12-15 10:00:01", g_media->recA),
                                record(3, "2026-12-20 10:00:00", "2026-12-20 10:00:01", g_media->recA),
                                record(3, "2026-11-20 10:00:00", "2026-11-20 10:00:01", g_media->recA)};
    ASSERT_TRUE(load(dev));
    ASSERT_TRUE(login());
    const struct {
        const char *channel;
        std::vector<int> days;
        std::vector<int> asked;
    } cases[] = {
        {R"("0 1 3")", {1, 15, 20}, {0, 1, 3}},
        {R"("3 1 3")", {15, 20}, {3, 1}},
        {R"("1")", {15}, {1}},
        {"3", {20}, {3}},
        {R"("2")", {}, {2}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.channel);
        dhsim_clear_calls();
        Recorder month;
        // The channel is inserted as it stands, so the quotes in the cases are part of the JSON
        // and decide whether it is a text or a number.
        const std::string json = std::string(R"({"channel": )") + c.channel + R"(, "time": "2026-12"})";
        void *m = sdk_search_record_by_month(kDahua, context, json.c_str(), &Recorder::onResult, &month);
        ASSERT_NE(m, nullptr);
        std::vector<int> days;
        for (const std::string &r : month.results)
            if (!r.empty())
                days.push_back(parse(r)["day"].asInt());
        EXPECT_EQ(days, c.days);
        // An ASSERT, as back() on an empty vector in the next check would be undefined.
        ASSERT_FALSE(month.results.empty());
        EXPECT_EQ(month.results.back(), "") << "then the end of results";
        std::vector<int> asked;
        for (const Json::Value &q : calls("query record status"))
            asked.push_back(q["channel"].asInt());
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(sdk_stop_record_search(kDahua, m), 0);
    }
}

// The channels of a month search: every number of a text, each once, up to
// the first piece that is none; the one number otherwise.
TEST(DahuaSearchRequest, MonthChannelsAreEveryNumberOfTheText)
{
    // Reading stops at the first piece that is no number or does not fit an int, so "7 x 8" and "7
    // 99999999999 8" both give just 7; the 8 behind it is not reached. With no number at all the
    // list holds the single channel 0. In each case channel equals the first entry of the list.
    const struct {
        const char *json;
        int channel;
        std::vector<int> channels;
    } cases[] = {
        {R"({"channel": "1 3 5"})", 1, {1, 3, 5}},
        {R"({"channel": "5 3 5 1"})", 5, {5, 3, 1}},
        {R"({"channel": " 2  4"})", 2, {2, 4}},
        {R"({"channel": "7 x 8"})", 7, {7}},
        {R"({"channel": "7 99999999999 8"})", 7, {7}},
        {R"({"channel": "none"})", 0, {0}},
        {R"({"channel": 6})", 6, {6}},
        {R"({})", 0, {0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.json);
        // A fresh object for each case, so no value can be left over from the case before.
        ydh::dh_search_request r;
        ASSERT_EQ(ydh::read_search_request(c.json, r), 0);
        EXPECT_EQ(r.channel, c.channel);
        EXPECT_EQ(r.channels, c.channels);
    }
}

// The caller's search request as the search reads it: a channel or month
// past an int is none (converting 1e10 was undefined, and a text's ten
// digits ran past an int in its conversion too).
TEST(DahuaSearchRequest, ChannelsAndMonthsPastAnIntAreNone)
{
    struct Case {
        const char *json;
        // 0 for a request that could be read, -3 when the text is no JSON object. A single
        // unusable value does not give -3; it clears the matching flag or leaves the channel at 0.
        int result;
        bool streamOk;
        int stream;
        // 2.9 is cut to 2, and "12x" is read up to the letter as 12. 4294967297 is 2 to the power
        // of 32 plus 1: narrowed to 32 bits it would pass for channel 1, but 0 is expected.
        int channel;
        // A leading blank and a month of one digit are accepted, as in " 2026-1". A year without a
        // month, or a part that does not fit an int, makes the month invalid without failing the
        // request.
        bool monthOk;
        int year, month;
        // True just when both times can be read; "today" as the end spoils the range even though
        // the begin is fine.
        bool rangeOk;
    } cases[] = {
        {R"({"channel": 3, "time": "2026-12", "stream type": "sub stream"})", 0, true, 2, 3, true, 2026, 12, false},
        {R"({"channel": "7", "time": " 2026-1"})", 0, true, 0, 7, true, 2026, 1, false},
        {R"({"channel": 2.9, "stream type": "main stream"})", 0, true, 1, 2, false, 0, 0, false},
        {R"({"channel": 1e10})", 0, true, 0, 0, false, 0, 0, false},
        {R"({"channel": -1e10})", 0, true, 0, 0, false, 0, 0, false},
        {R"({"channel": 1e400})", -3, true, 0, 0, false, 0, 0, false},
        {R"({"channel": 4294967297})", 0, true, 0, 0, false, 0, 0, false},
        {R"({"channel": "99999999999"})", 0, true, 0, 0, false, 0, 0, false},
        {R"({"channel": "12x"})", 0, true, 0, 12, false, 0, 0, false},
        {R"({"time": "99999999999-12"})", 0, true, 0, 0, false, 0, 0, false},
        {R"({"time": "2026-99999999999"})", 0, true, 0, 0, false, 0, 0, false},
        {R"({"time": "2026"})", 0, true, 0, 0, false, 0, 0, false},
        {R"({"stream type": "mobile stream"})", 0, false, 0, 0, false, 0, 0, false},
        {R"({"begin time": "2026-12-01 10:00:00", "end time": "2026-12-01 11:00:00"})", 0, true, 0, 0, false, 0, 0,
         true},
        {R"({"begin time": "2026-12-01 10:00:00", "end time": "today"})", 0, true, 0, 0, false, 0, 0, false},
        {"[1]", -3, true, 0, 0, false, 0, 0, false},
        {"not json", -3, true, 0, 0, false, 0, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        ydh::dh_search_request r;
        ASSERT_EQ(ydh::read_search_request(c.json, r), c.result);
        // After -3 the fields are not compared, as a request that could not be read promises
        // nothing about them.
        if (c.result != 0)
            continue;
        EXPECT_EQ(r.stream_ok, c.streamOk);
        EXPECT_EQ(r.stream_mode, c.stream);
        EXPECT_EQ(r.channel, c.channel);
        EXPECT_EQ(r.month_ok, c.monthOk);
        // Year and month count just when month_ok is set, so they are left unchecked otherwise.
        if (c.monthOk) {
            EXPECT_EQ(r.year, c.year);
            EXPECT_EQ(r.month, c.month);
        }
        EXPECT_EQ(r.range_ok, c.rangeOk);
    }
}

// Collects the statuses of a playback. Tests set stopped once the session has ended and then
// expect late to be 0, which is how they notice a report after the stop.
struct PlaybackCaller : StatusCaller<PlaybackCaller> {};

// A remote playback of `context` whose messages go to `caller`.
void *startRemotePlayback(void *context, const char *json, PlaybackCaller &caller)
{
    // The request is a local and lasts just for the call, while caller has to live until the
    // playback is stopped, because its address stays with the session as the user value.
    remote_playback_request req{};
    req.context = context;
    req.json = json;
    req.status = &PlaybackCaller::onStatus;
    req.user = &caller;
    return sdk_start_remote_playback(kDahua, &req);
}

// What a stopped search keeps: a month search or a day search that found
// nothing goes at its stop; one with records stays, so that its files can
// still be played, until the device's stopped searches keep more records
// than allowed; then the oldest go and their files no longer play.
TEST_F(DahuaRoad, StoppedSearchesKeepTheirRecordsOnlyWhileTheyAreFew)
{
    ASSERT_TRUE(login());
    // A setting shared by all devices of the process, so the old value is kept and put back at the
    // end for the tests that follow.
    const size_t budget = ydh::dh_device::kept_found_records;
    // With an allowance of 3, one stopped search of 2 records fits and a second makes 4, which is
    // one too many, so the first one has to go.
    ydh::dh_device::kept_found_records = 3; // each day search below finds 2
    struct Search {
        const char *json;
        bool month;
    };
    // The two kinds that have nothing to keep: a month search, whose results are days and not
    // files, and a day search over a day without records.
    const Search searches[] = {
        {R"({"channel": "0", "time": "2026-12", "stream type": "main stream"})", true},
        {R"({"channel": 0, "begin time": "2025-01-01 00:00:00", "end time": "2025-01-01 23:59:59"})", false},
    };
    for (const Search &c : searches) {
        Recorder r;
        void *s = c.month ? sdk_search_record_by_month(kDahua, context, c.json, &Recorder::onResult, &r)
                          : sdk_search_record_by_day(kDahua, context, c.json, &Recorder::onResult, &r);
        ASSERT_NE(s, nullptr) << c.json;
        EXPECT_EQ(sdk_stop_record_search(kDahua, s), 0);
        // Looks the handle up among the live instances, which does not follow the pointer; the
        // object behind it is expected to be gone.
        EXPECT_FALSE(ydh::dh_base_instance::live(s)) << "kept after its stop: " << c.json;
        EXPECT_EQ(sdk_stop_record_search(kDahua, s), -5) << "a second stop finds nothing";
    }

    // Tells whether a row can still be played, by starting a remote playback with its index. A
    // playback that starts is stopped at once, before caller and json go out of scope.
    const auto plays = [&](const Json::Value &row) {
        const std::string json = "{\"index\": " + std::to_string(row["index"].asUInt()) +
                                 ", \"channel\": 0, \"record name\": \"rec_a.ts\"}";
        PlaybackCaller caller;
        remote_playback_request req{};
        req.context = context;
        req.json = json.c_str();
        req.status = &PlaybackCaller::onStatus;
        req.user = &caller;
        void *p = sdk_start_remote_playback(kDahua, &req);
        if (p) {
            EXPECT_EQ(sdk_stop_playback(kDahua, p), 0);
        }
        return p != nullptr;
    };
    const auto first = dayRows(0);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_TRUE(plays(first[1])) << "a stopped search's files still play";
    // The limit is applied when this second search is stopped, inside dayRows: 2 kept records and
    // 2 new ones exceed 3.
    const auto second = dayRows(0);
    ASSERT_EQ(second.size(), 2u);
    // The oldest search is dropped first, so the row that belongs to it no longer starts a
    // playback, while both rows of the newer search still do.
    EXPECT_FALSE(plays(first[0])) << "the oldest search was kept beyond the allowance";
    EXPECT_TRUE(plays(second[0]));
    EXPECT_TRUE(plays(second[1]));
    ydh::dh_device::kept_found_records = budget;
}



TEST_F(DahuaRoad, RemotePlaybackPlaysFoundFilesAndRanges)
{
    ASSERT_TRUE(login());
    const auto rows = dayRows(0);
    ASSERT_EQ(rows.size(), 2u);

    // A found file plays to its end.
    PlaybackCaller caller;
    // The index names a row that dayRows found; its search has already been stopped, so this also
    // relies on stopped searches keeping their records.
    const std::string byFile = "{\"index\": " + std::to_string(rows[0]["index"].asUInt()) +
                               ", \"channel\": 0, \"record name\": \"rec_a.ts\"}";
    remote_playback_request req{};
    req.context = context;
    req.json = byFile.c_str();
    req.status = &PlaybackCaller::onStatus;
    req.user = &caller;
    void *p = sdk_start_remote_playback(kDahua, &req);
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(waitUntil([&] { return caller.rec.sawStatus("file play end"); }));
    // The clip has about 15 pictures. At least 10 are asked for, so that the test does not hang on
    // the last few.
    EXPECT_GE(pics.count, 10);
    EXPECT_EQ(pics.width, 352);
    EXPECT_EQ(pics.height, 288);
    EXPECT_EQ(sdk_stop_playback(kDahua, p), 0);

    // By time: seek, speed, snapshot and the time shown.
    req.json = R"({"channel": 0, "begin time": "2026-12-01 10:00:00", "end time": "2026-12-01 10:00:01"})";
    p = sdk_start_remote_playback(kDahua, &req);
    ASSERT_NE(p, nullptr);
    // Paused first, so that the recording of 0.6 seconds does not run to its end while the seeks
    // are tried.
    EXPECT_EQ(sdk_play_control(kDahua, p, R"({"operation type": "pause"})"), 0);
    // The offset counts seconds from the start date-time; a time before it
    // plays from the start, and a time that is none seeks nowhere.
    const struct {
        const char *json;
        int64_t offset; // -1: no seek sent
        int result;     // the recording lasts less than a second
    } seeks[] = {{R"({"curDateTime": "2026-12-01 10:00:00"})", 0, 0},
                 {R"({"curDateTime": "2026-12-01 10:00:30"})", 30, -1},
                 {R"({"curDateTime": "2026-12-02 10:00:00"})", 86400, -1},
                 {R"({"curDateTime": "2020-01-01 10:01:00"})", 0, 0},
                 {R"({"curDateTime": "soon"})", -1, -1}};
    // The offset is the wanted time minus the begin of the range: 10:00:30 gives 30, the same time
    // a day later 86400, and a time in 2020 is held to 0. The seek is sent even when it lies past
    // the end of the recording; the -1 is then the answer of the SDK.
    for (const auto &k : seeks) {
        SCOPED_TRACE(k.json);
        dhsim_clear_calls();
        EXPECT_EQ(sdk_play_seek(kDahua, p, k.json), k.result);
        const auto sent = calls("seek");
        // Tells a refusal by the SDK, which leaves one seek in the log, from a text that is no
        // time, which leaves none.
        ASSERT_EQ(sent.size(), k.offset < 0 ? 0u : 1u);
        if (k.offset >= 0)
            EXPECT_EQ(sent.back()["offset"].asInt64(), k.offset);
    }
    EXPECT_EQ(sdk_play_seek(kDahua, p, "x"), -3);
    char shown[32] = {0};
    EXPECT_EQ(sdk_get_played_time_text(kDahua, p, shown, sizeof shown), 0);
    // The last seek that succeeded went to offset 0, and the playback is paused, so the time shown
    // is the begin of the range.
    EXPECT_EQ(std::string(shown), "2026-12-01 10:00:00");
    EXPECT_EQ(sdk_get_played_time(kDahua, p), 0u) << "no local recording runs";
    yd::test::TempDir dir;
    const std::string saved = "{\"file name\": \"" + dir.file("part.h264").toStdString() + "\"}";
    EXPECT_EQ(sdk_play_start_local_record(kDahua, p, saved.c_str()), 0);
    // The count for 2026-12-01 10:00:00 without any shift for a time zone: 1796083200 for midnight
    // plus 36000 for ten hours.
    EXPECT_EQ(sdk_get_played_time(kDahua, p), 1796119200u) << "the time shown, in seconds since 1970";
    EXPECT_EQ(sdk_play_stop_local_record(kDahua, p, nullptr), 0);

    // A change of speed goes back to normal and then takes its steps, one for each doubling: "4
    // times faster" is two fast steps. Repeating the speed sends nothing. "single frame" and
    // "backwards" are refused without a call and give the same answer when asked again.
    const std::vector<ControlCase> controls = {
        {"2 times slower", 0, {"normal", "slow"}},
        {"4 times faster", 0, {"normal", "fast", "fast"}},
        {"4 times faster", 0, {}},
        {"16 times slower", 0, {"normal", "slow", "slow", "slow", "slow", "slow", "slow", "slow", "slow"}},
        {"single frame", -1, {}},
        {"single frame", -1, {}},
        {"backwards", -19, {}},
        {"backwards", -19, {}},
        {"normal", 0, {"normal"}},
    };
    checkControls(p, controls);
    EXPECT_EQ(sdk_play_control(kDahua, p, "x"), -3);
    EXPECT_EQ(sdk_stop_playback(kDahua, p), 0);
    EXPECT_EQ(sdk_stop_playback(kDahua, p), -5);

    // An index no search holds with a record name: the SDK gets a zeroed record and refuses.
    req.json = R"({"index": 999999, "record name": "x"})";
    EXPECT_EQ(sdk_start_remote_playback(kDahua, &req), nullptr);
    // A range without an end is refused, as is a request with neither a usable index nor a full
    // range.
    req.json = R"({"channel": 0, "begin time": "2026-12-01 10:00:00"})";
    EXPECT_EQ(sdk_start_remote_playback(kDahua, &req), nullptr);
}

// An instant playback just after midnight, from 23:57 to 00:02: the slider
// dragged to 00:01 seeks four minutes in. And a device that takes no fast
// step: "2 times faster" fails each time it is chosen, never answered as done.
TEST_F(DahuaRoad, PlaybackAcrossMidnightSeeksAndRefusedSpeedsStayRefused)
{
    QJsonObject dev = device();
    dev["records"] = QJsonArray{record(0, "2026-12-02 00:01:00", "2026-12-02 00:01:01", g_media->recA)};
    // The device refuses the first fast step already, while slow steps still work.
    dev["fast steps"] = 0;
    ASSERT_TRUE(load(dev));
    ASSERT_TRUE(login());
    PlaybackCaller caller;
    void *p = startRemotePlayback(
        context, R"({"channel": 0, "begin time": "2026-12-01 23:57:00", "end time": "2026-12-02 00:02:00"})", caller);
    ASSERT_NE(p, nullptr);
    dhsim_clear_calls();
    EXPECT_EQ(sdk_play_seek(kDahua, p, R"({"curDateTime": "2026-12-02 00:01:00"})"), 0);
    ASSERT_EQ(calls("seek").size(), 1u);
    // Three minutes to midnight and one after it make 240 seconds. Taking just the times of day
    // would give 00:01 minus 23:57, a negative number, and would seek to the start.
    EXPECT_EQ(calls("seek").back()["offset"].asInt64(), 240);

    // A speed counts as set just when its steps succeeded. The refused "2 times faster" is
    // therefore tried again in full the second time, whereas the repeated "2 times slower" sends
    // nothing.
    const std::vector<ControlCase> controls = {
        {"2 times faster", -1, {"normal", "fast"}},
        {"2 times faster", -1, {"normal", "fast"}},
        {"2 times slower", 0, {"normal", "slow"}},
        {"2 times slower", 0, {}},
        {"2 times faster", -1, {"normal", "fast"}},
        {"normal", 0, {"normal"}},
    };
    checkControls(p, controls);
    EXPECT_EQ(sdk_stop_playback(kDahua, p), 0);
}

// Does for downloads what PlaybackCaller does for playbacks, and reports() returns the parsed
// status texts in the order of their arrival.
struct DownloadCaller : StatusCaller<DownloadCaller> {};

TEST_F(DahuaRoad, DownloadsWriteFilesFfprobeReads)
{
    ASSERT_TRUE(login());
    const auto rows = dayRows(0);
    ASSERT_EQ(rows.size(), 2u);
    yd::test::TempDir dir;
    // Both ways name the row by its index; the download by time needs begin and end in addition,
    // which extra adds inside the JSON object.
    const struct {
        bool byTime;
        const char *extra;
        const char *probe;
    } cases[] = {{false, "", "h264,352,288"},
                 {true, R"(, "begin time": "2026-12-01 10:00:00", "end time": "2026-12-01 10:00:01")", "h264,352,288"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.byTime);
        DownloadCaller caller;
        const QString file = dir.file(c.byTime ? "by_time.ts" : "by_file.ts");
        const std::string json = "{\"index\": " + std::to_string(rows[0]["index"].asUInt()) + ", \"file name\": \"" +
                                 file.toStdString() + "\"" + c.extra + "}";
        void *d = c.byTime ? sdk_download_record_by_time(kDahua, context, json.c_str(), &DownloadCaller::onStatus, &caller)
                           : sdk_download_record_file(kDahua, context, json.c_str(), &DownloadCaller::onStatus, &caller);
        ASSERT_NE(d, nullptr);
        ASSERT_TRUE(waitUntil([&] { return caller.rec.sawStatus("download close"); }));
        const auto reports = caller.reports();
        // The smallest complete sequence: one percent, then "download ok", then "download close".
        // The checks below index from the end and need these three.
        ASSERT_GE(reports.size(), 3u);
        int previous = -1;
        // Written as i + 2 < size and not i < size - 2, because the size is unsigned and would
        // wrap for a short list. The loop leaves out the two closing reports.
        for (size_t i = 0; i + 2 < reports.size(); ++i) {
            EXPECT_EQ(reports[i]["status"].asString(), "download percent");
            // previous starts at -1, so that a first report of 0 percent counts as rising.
            EXPECT_GT(reports[i]["percent"].asInt(), previous) << "each percent once, rising";
            previous = reports[i]["percent"].asInt();
        }
        EXPECT_EQ(reports[reports.size() - 2]["status"].asString(), "download ok");
        EXPECT_EQ(reports.back()["percent"].asInt(), 100);
        // The file is probed after "download close", when nothing more is written to it.
        EXPECT_EQ(probeVideo(file), c.probe);
        EXPECT_EQ(sdk_stop_download(kDahua, d), 0);
        // Set after the stop has returned. A report that came later would be counted in late.
        caller.stopped = true;
        EXPECT_EQ(caller.late, 0);
    }
    DownloadCaller nobody;
    // An index that no search has given out, a text that is no JSON, and an empty file name. None
    // of them starts a download.
    const char *refused[] = {R"({"index": 999999, "file name": "/tmp/x"})", "nope",
                             "{\"index\": 11, \"file name\": \"\"}"};
    for (const char *json : refused)
        EXPECT_EQ(sdk_download_record_file(kDahua, context, json, &DownloadCaller::onStatus, &nobody), nullptr) << json;
    // The index is valid here, so the missing times are the reason that the download by time is
    // refused.
    const std::string noTimes = "{\"index\": " + std::to_string(rows[0]["index"].asUInt()) + ", \"file name\": \"" +
                                dir.file("x.ts").toStdString() + "\"}";
    EXPECT_EQ(sdk_download_record_by_time(kDahua, context, noTimes.c_str(), &DownloadCaller::onStatus, &nobody), nullptr);
    EXPECT_EQ(sdk_stop_download(kDahua, nullptr), -5);
}

// A download of 47 GiB: the SDK's positions are KB, and 100 times them used to
// wrap in 32 bits past 41 GiB, so the percent fell back near the end.
TEST_F(DahuaRoad, DownloadOfTensOfGiBReportsRisingPercents)
{
    ASSERT_TRUE(login());
    const auto rows = dayRows(0);
    ASSERT_FALSE(rows.empty());
    yd::test::TempDir dir;
    DownloadCaller caller;
    // 50000000 KB are about 47.7 GiB. A hundred times that is 5000000000, more than the 4294967295
    // that 32 bits can hold.
    dhsim_set_download_reported_kb(50000000u);
    // Smaller pieces than usual mean more position reports, so the percents near the end of the
    // download are seen too.
    dhsim_set_download_chunk(1024);
    const std::string json = "{\"index\": " + std::to_string(rows[0]["index"].asUInt()) + ", \"file name\": \"" +
                             dir.file("big.ts").toStdString() + "\"}";
    void *d = sdk_download_record_file(kDahua, context, json.c_str(), &DownloadCaller::onStatus, &caller);
    // Both settings are put back before the first ASSERT that could leave the test. The test
    // relies on the download having taken them at its start.
    dhsim_set_download_reported_kb(0);
    dhsim_set_download_chunk(8192);
    ASSERT_NE(d, nullptr);
    // Many small pieces take longer than the usual download, so the wait has a larger limit.
    ASSERT_TRUE(waitUntil([&] { return caller.rec.sawStatus("download close"); }, 30000));
    EXPECT_EQ(sdk_stop_download(kDahua, d), 0);
    const auto reports = caller.reports();
    ASSERT_GE(reports.size(), 3u);
    int previous = -1;
    for (size_t i = 0; i + 2 < reports.size(); ++i) {
        EXPECT_EQ(reports[i]["status"].asString(), "download percent");
        EXPECT_GT(reports[i]["percent"].asInt(), previous) << "report " << i;
        previous = reports[i]["percent"].asInt();
    }
    // A 32-bit product would wrap from position 42949673 KB on, which is between 85 and 86 percent
    // of 50000000. A last percent of 85 or more, reached without a fall, shows that the arithmetic
    // holds beyond that point.
    EXPECT_GE(previous, 85) << "the percents run on past the 41 GiB mark";
    EXPECT_EQ(reports[reports.size() - 2]["status"].asString(), "download ok");
}

// A caller whose "download ok" is still being handled when the stop comes: the
// stop waits for it, and the "download close" of the same report must still
// carry the caller's user value (the stop used to clear it first).
struct HeldDownloadCaller {
    // The callback finds its object through this pointer and not through user, because user is the
    // very value being tested: it has to be recorded even if it came as null.
    static HeldDownloadCaller *current;
    std::mutex mu;
    std::vector<std::pair<std::string, void *>> seen;
    // A handshake between two threads: the callback sets inOk when it is inside "download ok", and
    // the test sets stopping when it is about to call the stop.
    std::atomic<bool> inOk{false}, stopping{false};
    static void onStatus(const char *json, void *user)
    {
        HeldDownloadCaller *c = current;
        const std::string status = parse(json ? json : "")["status"].asString();
        {
            // The lock is held just for the entry and given back before the wait below, so that
            // holding the callback does not hold the mutex.
            std::lock_guard<std::mutex> g(c->mu);
            c->seen.emplace_back(status, user);
        }
        if (status != "download ok")
            return;
        c->inOk = true;
        // The SDK's thread: a plain wait, no event loop here.
        for (int i = 0; i < 500 && !c->stopping; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // stopping is set just before the stop is called. The additional 300 milliseconds let the
        // stop begin while this report is still being handled.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
};
HeldDownloadCaller *HeldDownloadCaller::current = nullptr;

TEST_F(DahuaRoad, StopDuringTheLastDownloadReportKeepsItsUserValue)
{
    ASSERT_TRUE(login());
    const auto rows = dayRows(0);
    ASSERT_FALSE(rows.empty());
    yd::test::TempDir dir;
    HeldDownloadCaller caller;
    // Set before the download starts, as the first report may come at once on another thread.
    HeldDownloadCaller::current = &caller;
    const std::string json = "{\"index\": " + std::to_string(rows[0]["index"].asUInt()) + ", \"file name\": \"" +
                             dir.file("held.ts").toStdString() + "\"}";
    void *d = sdk_download_record_file(kDahua, context, json.c_str(), &HeldDownloadCaller::onStatus, &caller);
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(waitUntil([&] { return caller.inOk.load(); }));
    // Has to come before the stop: the stop waits for the callback, and the callback waits for
    // this flag, so the other order would cost the full five seconds.
    caller.stopping = true;
    EXPECT_EQ(sdk_stop_download(kDahua, d), 0);
    std::lock_guard<std::mutex> g(caller.mu);
    ASSERT_GE(caller.seen.size(), 2u);
    EXPECT_EQ(caller.seen.back().first, "download close");
    // Goes through the percents, the "download ok" and the "download close" alike; the last one is
    // delivered while the stop is already waiting.
    for (const auto &s : caller.seen)
        EXPECT_EQ(s.second, &caller) << s.first;
    HeldDownloadCaller::current = nullptr;
}

TEST_F(DahuaRoad, LocalPlaybackWalksAFileList)
{
    PlaybackCaller caller;
    // The times are microseconds since 1970. Each entry covers one second, and the second begins
    // where the first ends, at 10:00:01. No login is needed for local files, so context stays
    // null.
    const std::string list = "{\"file list\": [{\"path\": \"" + g_media->recA.toStdString() +
                             "\", \"begin time\": 1796119200000000, \"end time\": 1796119201000000}, {\"path\": \"" +
                             g_media->recB.toStdString() +
                             "\", \"begin time\": 1796119201000000, \"end time\": 1796119202000000}]}";
    local_playback_request req{};
    req.json = list.c_str();
    req.status = &PlaybackCaller::onStatus;
    req.user = &caller;
    void *p = sdk_start_local_playback(kDahua, &req, nullptr);
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(waitUntil([&] { return pics.count > 0; }));
    char shown[32] = {0};
    // The time text may not be there yet when the first picture is, so the call is repeated until
    // it returns 0.
    ASSERT_TRUE(waitUntil([&] { return sdk_get_played_time_text(kDahua, p, shown, sizeof shown) == 0; }));
    // The first 17 characters reach up to the minutes. The seconds are left out, as the playback
    // runs on while the text is read.
    EXPECT_EQ(std::string(shown).substr(0, 17), "2026-12-01 10:00:") << shown;
    ASSERT_TRUE(waitUntil([&] { return caller.rec.sawStatus("file play next"); }));
    // Still the first file: after "file play next" the list does not advance until the caller asks
    // for it.
    EXPECT_EQ(pics.width, 352);
    // The next file opens in the mode the operator chose: paused here.
    EXPECT_EQ(sdk_play_control(kDahua, p, R"({"operation type": "pause"})"), 0);
    dhsim_clear_calls();
    // False is not a failure here. The second file has been opened, as the calls "play" and
    // "pause" in the log and the width of 176 further down show.
    EXPECT_TRUE(dh_api_play_next_file(p) == false);
    EXPECT_EQ(callNames(), (std::vector<std::string>{"play", "pause"}));
    // Lets the second file, which opened paused, run; otherwise "file play end" would not come.
    EXPECT_EQ(sdk_play_control(kDahua, p, R"({"operation type": "normal"})"), 0);
    ASSERT_TRUE(waitUntil([&] { return caller.rec.sawStatus("file play end"); }));
    EXPECT_EQ(pics.width, 176) << "the second file played";

    // A date-time seeks into the file that holds it: back to the first file,
    // half a second in (the index unit counts half a second early).
    dhsim_clear_calls();
    // 10:00:01 is the end of the first entry and the begin of the second, and the first one is
    // taken. The text is a bare date-time here, not JSON.
    EXPECT_EQ(sdk_play_seek(kDahua, p, "2026-12-01 10:00:01"), 0);
    EXPECT_EQ(calls("set played time").back()["ms"].asUInt(), 500u);
    EXPECT_TRUE(waitUntil([&] { return pics.width == 352; })) << "the first file plays again";
    // A time outside the list is refused.
    EXPECT_EQ(sdk_play_seek(kDahua, p, "2027-01-01 00:00:00"), -1);
    dhsim_clear_calls();
    EXPECT_EQ(sdk_play_seek(kDahua, p, "0"), 0) << "whole seconds into the current file";
    EXPECT_EQ(calls("set played time").back()["ms"].asUInt(), 0u);

    // Speed changes: crossing from faster to slower plays at normal speed first.
    const std::vector<ControlCase> controls = {
        {"4 times faster", 0, {"play", "fast", "fast"}},
        {"2 times slower", 0, {"play", "play", "slow"}},
        {"2 times slower", 0, {}},
        {"single frame", 0, {"one frame"}},
        {"pause", 0, {"play", "pause"}},
        {"sideways", -1, {}},
        {"normal", 0, {"play"}},
    };
    checkControls(p, controls);
    EXPECT_EQ(sdk_stop_playback(kDahua, p), 0);

    // One file: its end is the end.
    PlaybackCaller single;
    // A single "file name" in place of a list. There is no next file, so "file play end" comes at
    // once after the last picture, without "file play next".
    const std::string one = "{\"file name\": \"" + g_media->recB.toStdString() + "\"}";
    req.json = one.c_str();
    req.user = &single;
    p = sdk_start_local_playback(kDahua, &req, nullptr);
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(waitUntil([&] { return single.rec.sawStatus("file play end"); }));
    EXPECT_EQ(sdk_stop_playback(kDahua, p), 0);
    single.stopped = true;

    const std::string missing = "{\"file name\": \"/no/such/file.ts\"}";
    req.json = missing.c_str();
    EXPECT_EQ(sdk_start_local_playback(kDahua, &req, nullptr), nullptr);
    req.json = "{\"file list\": []}";
    EXPECT_EQ(sdk_start_local_playback(kDahua, &req, nullptr), nullptr);
    // Read some calls after the stop, which gives a stray report time to arrive.
    EXPECT_EQ(single.late, 0);

    // List entries that are not objects read as entries without a path: they
    // do not open, and the first entry that does starts the playback.
    const std::string odd = "{\"file list\": [1, \"x\", [2], {\"path\": 7, \"begin time\": -5}, {\"path\": \"" +
                            g_media->recB.toStdString() + "\"}]}";
    req.json = odd.c_str();
    PlaybackCaller oddCaller;
    req.user = &oddCaller;
    void *odds = nullptr;
    // The entries of the wrong kind must not end in an exception out of the facade, even though a
    // number or a text has no "path" to read.
    EXPECT_NO_THROW(odds = sdk_start_local_playback(kDahua, &req, nullptr));
    ASSERT_NE(odds, nullptr);
    ASSERT_TRUE(waitUntil([&] { return oddCaller.rec.sawStatus("file play end"); })) << "the last entry played";
    EXPECT_EQ(sdk_stop_playback(kDahua, odds), 0);
}

// A file of the list can be gone since the list was made (the disk job
// overwrote it, or it was deleted by hand): the playback goes on with the next
// file that opens, and ends as after the last file when none does.
TEST_F(DahuaRoad, LocalPlaybackPassesOverFilesThatAreGone)
{
    const QString gone = g_media->dir.file("gone.ts");
    // Entry number i covers second i: entry 0 runs from 10:00:00 to 10:00:01, entry 1 from there
    // to 10:00:02. The times are in microseconds.
    const auto entry = [](const QString &path, int second) {
        const uint64_t t = 1796119200000000ull + uint64_t(second) * 1000000u; // 2026-12-01 10:00:00 on
        return "{\"path\": \"" + path.toStdString() + "\", \"begin time\": " + std::to_string(t) +
               ", \"end time\": " + std::to_string(t + 1000000u) + "}";
    };
    struct Case {
        const char *name;
        std::vector<QString> paths;
        const char *seek; // empty: the caller asks for the next file after "file play next"
        bool plays;       // the file after the one that is gone plays
    } cases[] = {
        {"next file gone, one after it", {g_media->recA, gone, g_media->recB}, "", true},
        {"next file gone, the last", {g_media->recA, gone}, "", false},
        {"seek into a file that is gone", {g_media->recA, gone, g_media->recB}, "2026-12-01 10:00:02", true},
        {"seek into the last file, gone", {g_media->recA, gone}, "2026-12-01 10:00:02", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string list = "{\"file list\": [";
        for (size_t i = 0; i < c.paths.size(); ++i)
            list += (i ? ", " : "") + entry(c.paths[i], int(i));
        list += "]}";
        PlaybackCaller caller;
        local_playback_request req{};
        req.json = list.c_str();
        req.status = &PlaybackCaller::onStatus;
        req.user = &caller;
        // The cases share pics, and the waits below look for a width that an earlier case may have
        // left behind.
        pics.reset();
        void *p = sdk_start_local_playback(kDahua, &req, nullptr);
        ASSERT_NE(p, nullptr);
        ASSERT_TRUE(waitUntil([&] { return pics.width == 352; }));
        if (*c.seek) {
            // The time 10:00:02 ends entry 1, the file that is gone, and begins entry 2. As with
            // 10:00:01 in the test before, the earlier entry is taken; it does not open, so the
            // seek answers -1, and the playback then passes on to entry 2 if there is one.
            EXPECT_EQ(sdk_play_seek(kDahua, p, c.seek), -1) << "the time asked for is in no file that opens";
        } else {
            ASSERT_TRUE(waitUntil([&] { return caller.rec.sawStatus("file play next"); }));
            // The result is false whether or not a further file opens, so the test tells the two
            // apart by the width and not by this value.
            EXPECT_FALSE(dh_api_play_next_file(p));
        }
        if (c.plays) {
            EXPECT_TRUE(waitUntil([&] { return pics.width == 176; })) << "the file after it plays";
        }
        // Expected in all four cases: after the last file that plays, or straight away when none
        // is left that opens.
        EXPECT_TRUE(waitUntil([&] { return caller.rec.sawStatus("file play end"); })) << "the list ends";
        EXPECT_EQ(sdk_stop_playback(kDahua, p), 0);
        caller.stopped = true;
        EXPECT_EQ(caller.late, 0);
    }
}

TEST_F(DahuaRoad, ConnectionRestartEndsEverySessionOfTheDevice)
{
    ASSERT_TRUE(login());
    const auto rows = dayRows(0);
    ASSERT_FALSE(rows.empty());
    preview_request live{};
    live.context = context;
    live.json = "{\"channel\": 0}";
    void *preview = sdk_start_preview(kDahua, &live);
    PlaybackCaller caller;
    void *playback = startRemotePlayback(
        context, R"({"channel": 0, "begin time": "2026-12-01 10:00:00", "end time": "2026-12-01 10:00:01"})", caller);
    ASSERT_NE(preview, nullptr);
    ASSERT_NE(playback, nullptr);
    // The preview and the playback share one picture count, so this shows that pictures arrive,
    // not from which of them.
    ASSERT_TRUE(waitUntil([&] { return pics.count > 5; }));

    // A second start without a stop: the first login's sessions end first.
    rec.clear();
    // login() starts the connection of the existing context again. The rec.clear() before it keeps
    // the "success" of the first login from satisfying the wait.
    ASSERT_TRUE(login());
    caller.stopped = true;
    // Taken after the new login, when the old sessions have ended. The comparison at the end of
    // the test would notice one that still runs.
    const int after = pics.count;
    EXPECT_EQ(sdk_stop_preview(kDahua, preview), -5) << "the session was deleted with the old login";
    EXPECT_EQ(sdk_stop_playback(kDahua, playback), -5);
    EXPECT_EQ(sdk_play_open_sound(kDahua, playback), -5);
    // One logout for the restart: the old login was ended once and the new one is still open.
    EXPECT_EQ(calls("logout").size(), 1u);
    // The old search went too: its rows are no longer found.
    const std::string json = "{\"index\": " + std::to_string(rows[0]["index"].asUInt()) + ", \"file name\": \"/tmp/x\"}";
    // Null for callback and user is enough, since the row is unknown and the request is refused
    // before there is anything to report.
    EXPECT_EQ(sdk_download_record_file(kDahua, context, json.c_str(), nullptr, nullptr), nullptr);
    EXPECT_EQ(sdk_stop_connection(kDahua, context), 0);
    EXPECT_EQ(pics.count, after) << "no picture after the sessions ended";
    EXPECT_EQ(caller.late, 0);
}

// The device-object code of the maker's devices serves a Dahua device too:
// login result, channel states, alarms and a live view.
TEST_F(DahuaRoad, DeviceObjectOfLoginType2LogsInAndPlays)
{
    // Its address is handed to the alarm handling, which is not tied to the device. It therefore
    // has to be taken back after the device is gone and before this local ends.
    AlarmRecorder alarms;
    yd_dev_set_alarm_handling(&alarms);
    EventSink sink;
    ydDev *d = yd_dev_create(kDahua);
    ydLoginParam login;
    login.receiver = &sink;
    login.user = &sink;
    login.json = QString("{\"ip or id\": \"%1\", \"media port\": %2, \"user\": \"admin\", \"password\": \"s3cret-pw\"}")
                     .arg(kIp)
                     .arg(kPort)
                     .toUtf8();
    login.deviceKey = 52;
    ASSERT_EQ(d->login(login), 0);
    // The device object delivers its events through Qt's event queue. sendPostedEvents hands over
    // what is queued for this thread before the sink is read, so each poll sees the newest state.
    auto events = [&](int type) {
        QCoreApplication::sendPostedEvents();
        return sink.ofType(type);
    };
    ASSERT_TRUE(waitUntil([&] { return !events(DevEventType::LoginResult).empty(); }));
    const auto results = events(DevEventType::LoginResult);
    EXPECT_EQ(QJsonDocument::fromJson(results.front().payload).object().value("status").toString(), "success");
    // Goes through all login events so far, not just the first.
    for (const auto &e : results)
        EXPECT_FALSE(e.payload.contains("s3cret-pw")) << "no credentials in login events";
    // Start values that differ from both expected counts, so an output left untouched is noticed.
    int channels = -2, analog = -2;
    EXPECT_TRUE(d->getChannelCounts(&channels, &analog));
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(analog, 0);
    EXPECT_EQ(d->getDeviceType(), 4);
    QJsonObject info;
    EXPECT_TRUE(d->getDeviceInfo(info));
    EXPECT_EQ(info.value("device_type").toString(), "IPC");

    // Alarms go to the alarm handling with code 0. The login thread starts
    // listening for them just after it reported the success, so the alarm
    // is raised again until the device took one.
    const uint8_t motion[2] = {0, 1};
    QElapsedTimer sinceRaised;
    ASSERT_TRUE(waitUntil([&] {
        // The timer is invalid before its first start, so the first poll raises the alarm at once.
        // After that at least 50 milliseconds lie between two alarms, however often the condition
        // is polled.
        if (!sinceRaised.isValid() || sinceRaised.elapsed() >= 50) {
            dhsim_raise_event(kIp, DH_MOTION_ALARM_EX, motion, 2);
            sinceRaised.start();
        }
        // The alarms come in on another thread, so the list is read under the recorder's mutex,
        // here and in the block below.
        std::lock_guard<std::mutex> g(alarms.mu);
        return !alarms.alarms.empty();
    }));
    {
        std::lock_guard<std::mutex> g(alarms.mu);
        EXPECT_EQ(alarms.alarms.front().first, 0);
        EXPECT_EQ(parse(alarms.alarms.front().second.toStdString())["data"][1]["motion"].asInt(), 1);
    }

    ydSessionParam p;
    p.receiver = &sink;
    p.user = &alarms;
    p.json = "{\"channel\": 0, \"stream type\": \"main stream\"}";
    void *h = d->openPreview(p);
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(waitUntil([&] { return pics.count >= 5; })) << "decoded pictures of channel 1";
    d->closePreview(h);
    // The handle is looked up after the close and has to be unknown by then.
    EXPECT_FALSE(yd_dev_session_exists(h));
    // yd_dev_destroy takes the address of a base pointer, and a ydDev ** does not convert to a
    // devBase **, so a variable of the base type is needed.
    devBase *b = d;
    yd_dev_destroy(&b);
    alarms.release();
    yd_dev_set_alarm_handling(nullptr);
}

// ---- LAN search --------------------------------------------------------------------------

struct SearchCaller {
    // Guards texts: the answers can arrive on another thread while the test polls found() and
    // ended().
    std::mutex mu;
    std::vector<std::string> texts; // "" for the end of a search
    static void onResult(const char *text, void *user)
    {
        auto *c = static_cast<SearchCaller *>(user);
        std::lock_guard<std::mutex> g(c->mu);
        // A null text is stored as "" and so counts as the end of a search too.
        c->texts.push_back(text ? text : "");
    }
    // Returns parsed copies made under the lock, so the caller can go through them while further
    // answers arrive.
    std::vector<Json::Value> found()
    {
        std::lock_guard<std::mutex> g(mu);
        std::vector<Json::Value> out;
        for (const auto &t : texts)
            if (!t.empty())
                out.push_back(parse(t));
        return out;
    }
    // Looks at the last entry alone. An answer that came after the end marker would make this
    // false again.
    bool ended()
    {
        std::lock_guard<std::mutex> g(mu);
        return !texts.empty() && texts.back().empty();
    }
};

TEST_F(DahuaRoad, LanSearchReportsEachDeviceOncePerSearch)
{
    QJsonObject dev = device();
    // The device announces itself three times, so a search without a memory of what it has
    // reported would give three rows.
    dev["lan"] = QJsonObject{{"announce", 3},      {"netmask", "255.255.255.0"}, {"mac", "00:11:22:33:44:55"},
                             {"device type", "IPC-HFW"}, {"dhcp", true},       {"version", "2.800"},
                             {"name", "gate"},      {"http port", 80}};
    const QJsonObject v6{{"ip", "fe80::1"}, {"port", kPort}, {"lan", QJsonObject{{"announce", 2}}}};
    ASSERT_TRUE(load(dev, QJsonArray{v6}));
    SearchCaller caller;
    // The second round shows that this memory belongs to one search: a device seen in the first
    // round has to be reported again.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        {
            std::lock_guard<std::mutex> g(caller.mu);
            // Without clearing, the end marker of the first round would satisfy the wait of the
            // second.
            caller.texts.clear();
        }
        ASSERT_EQ(sdk_start_lan_search(kDahua, nullptr, &SearchCaller::onResult, &caller), 0);
        ASSERT_TRUE(waitUntil([&] { return caller.ended(); }));
        const auto found = caller.found();
        ASSERT_EQ(found.size(), 1u) << "announced three times, reported once; the IPv6 address not at all";
        const Json::Value &f = found[0];
        EXPECT_EQ(f["ip"].asString(), kIp);
        EXPECT_EQ(f["media port"].asInt(), kPort);
        EXPECT_EQ(f["netmask"].asString(), "255.255.255.0");
        EXPECT_EQ(f["mac addr"].asString(), "00:11:22:33:44:55");
        EXPECT_EQ(f["device type"].asString(), "IPC-HFW");
        EXPECT_EQ(f["network mode"].asString(), "dhcp");
        EXPECT_EQ(f["device version"].asString(), "2.800");
        EXPECT_EQ(f["device name"].asString(), "gate");
        EXPECT_EQ(f["web port"].asInt(), 80);
        EXPECT_EQ(f["channel number"].asInt(), 1);
        EXPECT_EQ(sdk_stop_lan_search(kDahua), 0);
    }
    EXPECT_EQ(sdk_stop_lan_search(kDahua), 0) << "nothing runs";
    // Both the callback and the user value are required, and without either the start answers -1.
    // The request text, by contrast, may be null, as in the searches above.
    EXPECT_EQ(sdk_start_lan_search(kDahua, "{}", nullptr, &caller), -1);
    EXPECT_EQ(sdk_start_lan_search(kDahua, "{}", &SearchCaller::onResult, nullptr), -1);
}

// A device that never stops announcing itself is still answering while a
// search stops; that late answer must not count as seen by the next search,
// whether it follows a stop or restarts a running search.
// New cameras all answer from the factory address: each is reported once, so
// that the page (one row per MAC) shows every one of them.
TEST_F(DahuaRoad, LanSearchTellsApartDevicesAtTheSameAddress)
{
    // The outer "ip" keeps the devices apart in the scenario; the "ip" inside "lan" is the one
    // they announce, and it is the same for all three. Just the MAC and the name tell the answers
    // apart.
    const auto fresh = [](const char *ip, const char *mac, const char *name) {
        return QJsonObject{{"ip", ip},
                           {"port", kPort},
                           {"lan", QJsonObject{{"ip", "192.168.1.108"}, {"mac", mac}, {"name", name}, {"announce", 2}}}};
    };
    ASSERT_TRUE(load(device(), QJsonArray{fresh("10.0.0.1", "3c:ef:8c:00:00:01", "first"),
                                          fresh("10.0.0.2", "3c:ef:8c:00:00:02", "second"),
                                          fresh("10.0.0.3", "3c:ef:8c:00:00:03", "third")}));
    SearchCaller caller;
    ASSERT_EQ(sdk_start_lan_search(kDahua, nullptr, &SearchCaller::onResult, &caller), 0);
    ASSERT_TRUE(waitUntil([&] { return caller.ended(); }));
    // A multiset, as a set would swallow the second report of a device, and "each once" is what is
    // being tested.
    std::multiset<std::string> macs;
    for (const Json::Value &f : caller.found()) {
        EXPECT_EQ(f["ip"].asString(), "192.168.1.108");
        macs.insert(f["mac addr"].asString());
    }
    EXPECT_EQ(macs, (std::multiset<std::string>{"3c:ef:8c:00:00:01", "3c:ef:8c:00:00:02", "3c:ef:8c:00:00:03"}))
        << "each once, however often it answers";
    EXPECT_EQ(sdk_stop_lan_search(kDahua), 0);
}

TEST_F(DahuaRoad, AnswerArrivingDuringAStopDoesNotHideTheDeviceFromTheNextSearch)
{
    QJsonObject dev = device();
    // So many announcements that the device is still answering whenever a search is stopped or
    // restarted.
    dev["lan"] = QJsonObject{{"announce", 1000000000}};
    ASSERT_TRUE(load(dev));
    // Callers outlive every search: a restarted search's predecessor still runs.
    std::vector<std::unique_ptr<SearchCaller>> callers;
    // Stops the search that may still run when an ASSERT leaves the test early. It is declared
    // after callers and so is destroyed before them, while the objects the search reports to still
    // exist.
    struct StopAtEnd {
        ~StopAtEnd() { sdk_stop_lan_search(kDahua); }
    } stopAtEnd;
    // In the first mode each round is stopped before the next begins; in the second the next start
    // comes upon a search that is still running. Five rounds each give a late answer several
    // chances to fall into the gap.
    for (const bool restartWhileRunning : {false, true}) {
        SCOPED_TRACE(restartWhileRunning ? "restarted while running" : "stopped, then started");
        for (int round = 0; round < 5; ++round) {
            SCOPED_TRACE(round);
            // Held by pointer, so that the address given to a search stays valid when the vector
            // grows.
            callers.push_back(std::make_unique<SearchCaller>());
            SearchCaller &caller = *callers.back();
            ASSERT_EQ(sdk_start_lan_search(kDahua, nullptr, &SearchCaller::onResult, &caller), 0);
            // The end of the search is not waited for. One row is enough to show that the device
            // was not taken for one already reported.
            ASSERT_TRUE(waitUntil([&] { return caller.found().size() == 1; }, 2000))
                << "the device was not reported by this search";
            if (!restartWhileRunning) {
                ASSERT_EQ(sdk_stop_lan_search(kDahua), 0);
            }
        }
    }
    // The last round of the second mode leaves its search running, so this stop ends it, and the
    // next one finds nothing and still gives 0.
    EXPECT_EQ(sdk_stop_lan_search(kDahua), 0);
    EXPECT_EQ(sdk_stop_lan_search(kDahua), 0) << "nothing runs";
}

} // namespace
