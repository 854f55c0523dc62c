// Devices of login type 3 through the facade: the ONVIF adapter over our own
// ONVIF library, against the simulator's ONVIF face and, for live video, the
// GStreamer RTSP server.

#include "onvif_fixture.h"

#include "onvif_api.h"
#include "onvif_device.h"
#include "yd_onvifs.h"
#include "ydplay.h"
#include "yddev.h"
#include "yddevregistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <cstdlib>
#include <cstring>

using namespace devtest;
using yd::test::waitUntil;

using namespace onviftest;

TEST_F(OnvifRoad, LoginReportsTheDeviceLikeAMakersDevice)
{
    struct Case {
        int channels;
        uint32_t lowType;
        uint32_t highType;
        int deviceType;
    } cases[] = {{1, 0x00010100, 0x4B480401, 4}, {3, 0x00120105, 0x59640305, 3}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.channels);
        sim.stop();
        rec.clear();
        // The camera holds its login answer until the "before" state is read.
        ASSERT_TRUE(startSim({{"video_sources", c.channels},
                              {"firmware", "V2.3.4"},
                              {"serial", "SN-77"},
                              {"gate", QJsonObject{{"GetNetworkProtocols", "login"}}}}));
        if (context)
            sdk_destroy_device_context(kOnvif, context);
        EXPECT_EQ(sdk_get_device_type(kOnvif, nullptr), -1);
        ASSERT_EQ(login(), 0);
        ASSERT_TRUE(waitUntil([&] { return ops().contains("GetNetworkProtocols"); }, 10000));
        EXPECT_EQ(sdk_get_device_type(kOnvif, context), 0) << "before the device answered";
        onvifCmd("open_gate", {{"gate", "login"}});
        ASSERT_TRUE(loggedIn());
        EXPECT_EQ(sdk_get_device_type(kOnvif, context), c.deviceType);
        EXPECT_EQ(sdk_get_channel_count(kOnvif, context), c.channels);
        EXPECT_EQ(sdk_get_analog_channel_count(kOnvif, context), 0);

        std::vector<char> info(65536);
        ASSERT_EQ(sdk_get_device_info(kOnvif, context, info.data(), int(info.size())), 0);
        const Json::Value v = parse(info.data());
        EXPECT_EQ(v["LowType"].asUInt(), c.lowType);
        EXPECT_EQ(v["HighType"].asUInt(), c.highType);
        EXPECT_EQ(v["ChannelNum"].asInt(), c.channels);
        EXPECT_EQ(v["DevVer"].asString(), "V2.3.4");
        EXPECT_EQ(v["SerialNumber"].asString(), "SN-77");
        EXPECT_EQ(v["device_type"].asString(), "SIM-CAM");
        EXPECT_EQ(v["UserPreview"].asInt(), 15);
        EXPECT_EQ(v["PreviewChannel"].asUInt(), 0x0F0F0F0Fu);
        EXPECT_FALSE(v.isMember("dev_type"));
        // The text needs room for its terminating zero.
        const int length = int(std::strlen(info.data()));
        EXPECT_EQ(sdk_get_device_info(kOnvif, context, info.data(), length), -6);
        EXPECT_EQ(sdk_get_device_info(kOnvif, context, info.data(), length + 1), 0);

        ASSERT_TRUE(waitUntil([&] { return !rec.messagesNamed("YdSDKChannelStatusEx").empty(); }));
        const Json::Value online = parse(rec.messagesNamed("YdSDKChannelStatus").at(0));
        ASSERT_TRUE(online.isArray());
        ASSERT_EQ(online.size(), Json::ArrayIndex(c.channels));
        EXPECT_TRUE(online[0]["online"].asBool());
        const Json::Value states = parse(rec.messagesNamed("YdSDKChannelStatusEx").at(0))["channel status"];
        ASSERT_EQ(states.size(), Json::ArrayIndex(c.channels));
        EXPECT_EQ(states[c.channels - 1]["online"].asInt(), 1);

        char abilities[256] = {};
        ASSERT_EQ(sdk_query_abilities(kOnvif, context, abilities, sizeof abilities), 0);
        const Json::Value a = parse(std::string(abilities));
        EXPECT_TRUE(a.isMember("FirmwareUpgrade"));
        EXPECT_TRUE(a["SupportOSD"].asBool());
        const unsigned exact = unsigned(std::strlen(abilities));
        EXPECT_EQ(sdk_query_abilities(kOnvif, context, abilities, exact), 0);
        EXPECT_EQ(sdk_query_abilities(kOnvif, context, abilities, exact - 1), -6);
    }
}

TEST_F(OnvifRoad, MotionEventsBecomeAlarmMessages)
{
    ASSERT_TRUE(startSim({{"video_sources", 2}}));
    ASSERT_EQ(login(), 0);
    ASSERT_TRUE(loggedIn());
    const QJsonArray events{
        QJsonObject{{"topic", "tns1:VideoSource/MotionAlarm"}, {"utc", "2024-05-06T07:08:09Z"}, {"value", "true"}},
        // Not a motion event: no alarm message.
        QJsonObject{{"topic", "tns1:VideoSource/SignalLoss"}, {"utc", "2024-05-06T07:08:10Z"}, {"value", "true"}},
        QJsonObject{{"topic", "tns1:VideoSource/MotionAlarm"}, {"utc", "2024-05-06T07:08:11Z"}, {"value", "false"}}};
    onvifCmd("notify", {{"messages", events}});
    ASSERT_TRUE(waitUntil([&] { return rec.messagesNamed("OtherSDKAlarmStatus").size() >= 2; }, 10000));
    std::vector<int> motion;
    for (const std::string &text : rec.messagesNamed("OtherSDKAlarmStatus")) {
        const Json::Value v = parse(text)["data"];
        ASSERT_EQ(v.size(), 1u) << text;
        EXPECT_TRUE(v[0].isMember("channel"));
        motion.push_back(v[0]["motion"].asInt());
    }
    EXPECT_EQ(motion.size(), 2u);
    EXPECT_NE(std::find(motion.begin(), motion.end(), 1), motion.end());
    EXPECT_NE(std::find(motion.begin(), motion.end(), 0), motion.end());
}

TEST_F(OnvifRoad, BadRequestsAndNullContexts)
{
    void *c = sdk_create_device_context(kOnvif);
    ASSERT_NE(c, nullptr);
    struct Case {
        const char *name;
        int result;
        int expected;
    } cases[] = {
        {"login text not JSON", sdk_start_connection(kOnvif, c, "{bad", nullptr, nullptr, nullptr, nullptr), -3},
        {"login text an array", sdk_start_connection(kOnvif, c, "[1]", nullptr, nullptr, nullptr, nullptr), -3},
        {"login without context", sdk_start_connection(kOnvif, nullptr, "{}", nullptr, nullptr, nullptr, nullptr), -4},
        {"stop without context", sdk_stop_connection(kOnvif, nullptr), -4},
        {"channel count without context", sdk_get_channel_count(kOnvif, nullptr), -1},
        {"abilities while logged out", sdk_query_abilities(kOnvif, c, nullptr, 0), -1},
        {"PTZ while logged out", sdk_ptz_control(kOnvif, c, "{\"ptz type\": \"normal\", \"operation\": \"up\"}"), -1},
        {"PTZ text not JSON", sdk_ptz_control(kOnvif, c, "up"), -3},
        {"PTZ without context", sdk_ptz_control(kOnvif, nullptr, "{}"), -4},
        {"snapshot while logged out", sdk_capture_from_device(kOnvif, c, "{\"channel\": 0}"), -13},
        {"parameter query while logged out", sdk_query_param(kOnvif, c, "{\"type\": \"BaseParam\"}", nullptr, 0), -1},
        {"parameter set while logged out", sdk_set_param(kOnvif, c, "{\"type\": \"Reboot\"}", nullptr), -1},
        {"parameter query not JSON", sdk_query_vendor_param(kOnvif, c, "x", nullptr, 0), -3},
        {"stop of no preview", sdk_stop_preview(kOnvif, nullptr), -5},
        {"sound of no preview", sdk_play_open_sound(kOnvif, nullptr), -5},
        // Only a playback seeks; the library has no speed control.
        {"seek without a session", sdk_play_seek(kOnvif, nullptr, "{}"), -5},
        {"play control is not served", sdk_play_control(kOnvif, nullptr, "{}"), -1},
        {"LAN search without callback", sdk_start_lan_search(kOnvif, "{}", nullptr, nullptr), -1},
        {"talk is not served", sdk_start_talk(kOnvif, c, "{}", nullptr, nullptr) == nullptr ? -1 : 0, -1},
    };
    for (const Case &k : cases)
        EXPECT_EQ(k.result, k.expected) << k.name;
    EXPECT_EQ(sdk_get_played_time(kOnvif, nullptr), 0u);
    EXPECT_EQ(sdk_destroy_device_context(kOnvif, c), 0);
    EXPECT_EQ(sdk_destroy_device_context(kOnvif, nullptr), 0);
}

TEST_F(OnvifRoad, WrongPasswordIsRefusedAndNeverLogsIn)
{
    ASSERT_TRUE(startSim({{"auth", QJsonArray{"digest"}}, {"unauth_status", 401}}));
    ASSERT_EQ(login("not-the-password"), 0);
    ASSERT_TRUE(waitUntil([&] { return rec.countStatus("user or password error") >= 2; }, 10000));
    EXPECT_FALSE(rec.sawStatus("success"));
    // Each refusal closes the attempt.
    EXPECT_GE(rec.countStatus("close"), 1u);
    EXPECT_EQ(sdk_stop_connection(kOnvif, context), 0);
    // The password never reaches the caller.
    for (const auto &s : rec.statuses)
        EXPECT_EQ(s.find("not-the-password"), std::string::npos);
}

TEST_F(OnvifRoad, LostDeviceReportsCloseAndLogsInAgain)
{
    ASSERT_TRUE(startSim());
    ASSERT_EQ(login(), 0);
    ASSERT_TRUE(loggedIn());
    rec.clear();
    onvifCmd("set", {{"values", QJsonObject{{"fail", QJsonObject{{"GetServices", QJsonArray{500}}}}}}});
    ASSERT_TRUE(waitUntil([&] { return rec.sawStatus("close"); }, 10000));
    ASSERT_TRUE(waitUntil([&] { return rec.sawStatus("success"); }, 10000));
    const auto texts = rec.statusTexts();
    const auto close = std::find(texts.begin(), texts.end(), "close");
    EXPECT_NE(std::find(close, texts.end(), "connecting"), texts.end()) << "a new attempt follows the loss";
    // Logged out, nothing more arrives.
    EXPECT_EQ(sdk_stop_connection(kOnvif, context), 0);
    rec.clear();
    onvifCmd("set", {{"values", QJsonObject{{"fail", QJsonObject{{"GetServices", QJsonArray{500}}}}}}});
    EXPECT_TRUE(rec.statusTexts().empty());
}

// The device list asks for the device's type, channels and record while the
// login thread is still waiting for the camera: it reads the empty record,
// and once the camera has answered the whole one, never one half written.
TEST_F(OnvifRoad, TheDeviceRecordReadDuringALoginIsEmptyThenWhole)
{
    ASSERT_TRUE(startSim({{"video_sources", 3}}));
    onvifCmd("set", {{"values", QJsonObject{{"gate", QJsonObject{{"GetNetworkProtocols", "login"}}}}}});
    ASSERT_EQ(login(), 0);
    ASSERT_TRUE(waitUntil([&] { return ops().contains("GetNetworkProtocols"); }, 10000));
    std::vector<char> info(65536);
    EXPECT_EQ(sdk_get_device_type(kOnvif, context), 0);
    EXPECT_EQ(sdk_get_channel_count(kOnvif, context), 0);
    ASSERT_EQ(sdk_get_device_info(kOnvif, context, info.data(), int(info.size())), 0);
    onvifCmd("open_gate", {{"gate", "login"}});
    ASSERT_TRUE(loggedIn());
    EXPECT_EQ(sdk_get_device_type(kOnvif, context), 3);
    EXPECT_EQ(sdk_get_channel_count(kOnvif, context), 3);
    onvifCmd("set", {{"values", QJsonObject{{"gate", QJsonObject()}}}});
}

// A second camera holds the answer the library reads the device record from
// once it is logged in: what the program reads of the first camera's record
// meanwhile comes at once, not after the other camera's answer.
TEST_F(OnvifRoad, ReadingADevicesRecordWaitsOnNoOtherCamera)
{
    ASSERT_TRUE(startSim({{"video_sources", 3}}));
    ASSERT_EQ(login(), 0);
    ASSERT_TRUE(loggedIn());

    yd::test::DevSimProcess slow;
    ASSERT_TRUE(slow.start({"onvif"}, {{"onvif", QJsonObject{{"video_sources", 1}, {"profiles", profiles(1)}}}}));
    Recorder slowRec;
    void *slowContext = sdk_create_device_context(kOnvif);
    const std::string json = "{\"ip or id\": \"127.0.0.1\", \"media port\": " + std::to_string(slow.port("onvif")) +
                             ", \"user\": \"admin\", \"password\": \"admin\"}";
    slow.command("onvif", "set", {{"values", QJsonObject{{"gate", QJsonObject{{"GetNetworkInterfaces", "info"}}}}}});
    ASSERT_EQ(sdk_start_connection(kOnvif, slowContext, json.c_str(), &Recorder::onStatus, &Recorder::onMessage,
                                   nullptr, &slowRec),
              0);
    auto slowOps = [&] {
        QStringList out;
        for (const auto &r : slow.command("onvif", "requests").value("requests").toArray())
            out << r.toObject().value("op").toString();
        return out;
    };
    ASSERT_TRUE(waitUntil([&] { return slowOps().contains("GetNetworkInterfaces"); }, 10000));

    std::vector<char> info(65536);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(sdk_get_channel_count(kOnvif, context), 3);
    EXPECT_EQ(sdk_get_device_type(kOnvif, context), 3);
    EXPECT_EQ(sdk_get_device_info(kOnvif, context, info.data(), int(info.size())), 0);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(took).count(), 1000);

    slow.command("onvif", "open_gate", {{"gate", "info"}});
    EXPECT_EQ(sdk_destroy_device_context(kOnvif, slowContext), 0);
}

// The operator logs out, or the device record goes, while the camera is in
// the middle of a login answer the library cannot interrupt: the stop
// returns at once, and what the login still learns reaches no one.
TEST_F(OnvifRoad, AStopDuringALoginAnswerReturnsAtOnceAndNothingIsReportedAfterIt)
{
    ASSERT_TRUE(startSim());
    const struct {
        const char *what;
        bool destroy;
    } cases[] = {{"logout", false}, {"device record gone", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        onvifCmd("set", {{"values", QJsonObject{{"gate", QJsonObject{{"GetNetworkProtocols", "login"}}}}}});
        onvifCmd("clear");
        rec.clear();
        ASSERT_EQ(login(), 0);
        ASSERT_TRUE(waitUntil([&] { return ops().contains("GetNetworkProtocols"); }, 10000));
        const auto begun = std::chrono::steady_clock::now();
        if (c.destroy) {
            EXPECT_EQ(sdk_destroy_device_context(kOnvif, context), 0);
            context = nullptr;
        } else {
            EXPECT_EQ(sdk_stop_connection(kOnvif, context), 0);
        }
        const auto took = std::chrono::steady_clock::now() - begun;
        EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(took).count(), 200);
        rec.clear();
        // The answer comes; the login goes on to its end on its own thread.
        onvifCmd("open_gate", {{"gate", "login"}});
        onvif_api_settle_stops();
        EXPECT_TRUE(rec.statuses.empty()) << rec.statuses.front();
        EXPECT_TRUE(rec.messages.empty());
        if (context) {
            EXPECT_EQ(sdk_destroy_device_context(kOnvif, context), 0);
            context = nullptr;
        }
    }
    // A login after them is served as ever.
    onvifCmd("set", {{"values", QJsonObject{{"gate", QJsonObject()}}}});
    rec.clear();
    ASSERT_EQ(login(), 0);
    EXPECT_TRUE(loggedIn());
}

// A camera that holds its answer (silent up to the socket time-out) or keeps
// it trickling for good: the library's stop of the connection cuts the call
// short and ends at once; the wait for the stops (the program's exit, which
// waits a few seconds at most) finds them ended.
TEST_F(OnvifRoad, AStopEndsAtOnceWhileTheCameraHoldsOrTricklesItsAnswer)
{
    ASSERT_TRUE(startSim());
    for (const char *hold : {"gate", "trickle"}) {
        SCOPED_TRACE(hold);
        onvifCmd("set", {{"values", QJsonObject{{hold, QJsonObject{{"GetNetworkProtocols", "held"}}}}}});
        onvifCmd("clear");
        ASSERT_EQ(login(), 0);
        ASSERT_TRUE(waitUntil([&] { return ops().contains("GetNetworkProtocols"); }, 10000));
        EXPECT_EQ(sdk_stop_connection(kOnvif, context), 0);
        rec.clear();
        const auto begun = std::chrono::steady_clock::now();
        EXPECT_EQ(onvif_api_settle_stops_for(2000), 1) << "the stop still waits on the camera";
        const auto took = std::chrono::steady_clock::now() - begun;
        EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(took).count(), 2000);
        EXPECT_TRUE(rec.statuses.empty()) << rec.statuses.front();
        onvifCmd("open_gate", {{"gate", "held"}});
        onvifCmd("set", {{"values", QJsonObject{{hold, QJsonObject()}}}});
        EXPECT_EQ(sdk_destroy_device_context(kOnvif, context), 0);
        context = nullptr;
    }
    // A login after them is served as ever.
    rec.clear();
    ASSERT_EQ(login(), 0);
    EXPECT_TRUE(loggedIn());
}

// The program's exit right after a logout from a camera that keeps its
// answer trickling: the exit ends, and the process ends cleanly. Run as a
// program of its own.
TEST(OnvifExitChild, LogsOutOfAHeldCameraAndExits)
{
    const QByteArray port = qgetenv("ZEZ_ONVIF_EXIT_CHILD_PORT");
    if (port.isEmpty())
        GTEST_SKIP() << "started by OnvifRoad.TheExitEndsWhileAStopWaitsOnACameraThatNeverFinishesItsAnswer";
    Recorder rec;
    void *context = sdk_create_device_context(kOnvif);
    const std::string json = "{\"ip or id\": \"127.0.0.1\", \"media port\": " + port.toStdString() +
                             ", \"user\": \"admin\", \"password\": \"admin\"}";
    ASSERT_EQ(sdk_start_connection(kOnvif, context, json.c_str(), &Recorder::onStatus, &Recorder::onMessage, nullptr,
                                   &rec),
              0);
    // The parent tells when the camera holds the login's answer, or that it
    // never did; the wait is the parent's, however long the machine's load
    // makes it, or until the parent's end.
    const QString ready = qEnvironmentVariable("ZEZ_ONVIF_EXIT_CHILD_READY");
    const QString giveUp = qEnvironmentVariable("ZEZ_ONVIF_EXIT_CHILD_GIVE_UP");
    const pid_t parent = ::getppid();
    while (!QFileInfo::exists(ready) && !QFileInfo::exists(giveUp) && ::getppid() == parent)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(QFileInfo::exists(ready)) << "the parent gave up";
    EXPECT_EQ(sdk_stop_connection(kOnvif, context), 0);
    std::printf("stopped, exiting\n");
    std::fflush(stdout);
    std::exit(0);
}

TEST_F(OnvifRoad, TheExitEndsWhileAStopWaitsOnACameraThatNeverFinishesItsAnswer)
{
    ASSERT_TRUE(startSim({{"trickle", QJsonObject{{"GetNetworkProtocols", "held"}}}}));
    yd::test::TempDir dir;
    const QString ready = dir.file("ready");
    const QString giveUp = dir.file("give up");
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ZEZ_ONVIF_EXIT_CHILD_PORT", QString::number(sim.port("onvif")));
    env.insert("ZEZ_ONVIF_EXIT_CHILD_READY", ready);
    env.insert("ZEZ_ONVIF_EXIT_CHILD_GIVE_UP", giveUp);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=OnvifExitChild.*"});
    ASSERT_TRUE(child.waitForStarted());
    // Each wait ends on what it waits for or on the child's end; its limit
    // only guards against a child that hangs, as a loaded machine slows the
    // child's start, its login and its exit without bound.
    const auto ended = [&] { return child.state() == QProcess::NotRunning; };
    const bool held = waitUntil([&] { return ended() || ops().contains("GetNetworkProtocols"); }, 90000) && !ended();
    QFile(held ? ready : giveUp).open(QIODevice::WriteOnly);
    // What the camera saw, for a failure's report.
    const QString seen = ops().join(' ');
    const bool finished = child.waitForFinished(90000);
    const QByteArray out = child.readAll();
    if (!finished) {
        child.kill();
        child.waitForFinished();
    }
    onvifCmd("open_gate", {{"gate", "held"}});
    ASSERT_TRUE(held) << "the login never reached the camera\ncamera saw: " << seen.toStdString() << "\n"
                      << out.toStdString();
    ASSERT_TRUE(finished) << "the exit waits on the camera\n" << out.toStdString();
    EXPECT_TRUE(out.contains("stopped, exiting")) << out.toStdString();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << out.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
}

namespace {

// Whether a connection to the local `port` waits in its opening now.
bool openingAConnectionTo(uint16_t port)
{
    QFile table("/proc/net/tcp");
    if (!table.open(QIODevice::ReadOnly))
        return false;
    table.readLine(); // the heading
    while (!table.atEnd()) {
        const QList<QByteArray> f = table.readLine().simplified().split(' ');
        if (f.size() < 4)
            continue;
        const QList<QByteArray> remote = f.at(2).split(':');
        bool ok = false;
        if (remote.size() == 2 && remote.at(1).toUInt(&ok, 16) == port && ok && f.at(3) == "02")
            return true; // SYN_SENT
    }
    return false;
}

std::atomic<int64_t> g_exitBegunMs{0};
char g_lateFile[4096];
pid_t g_lateParent = 0;

int64_t steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The exit's steps after the library's process-wide objects (and whatever
// else was set up after this was registered) have been destroyed: they take
// longer than what the library still does.
void lateExitSteps()
{
    if (g_exitBegunMs.load() == 0) {
        // The child failed before its exit: its failure says why.
        std::printf("the exit never began\n");
        std::fflush(stdout);
        return;
    }
    std::printf("exit wait %lld ms, stop left %d\n", static_cast<long long>(steadyMs() - g_exitBegunMs.load()),
                onvif_api_settle_stops_for(0) ? 0 : 1);
    std::fflush(stdout);
    if (g_lateFile[0]) {
        // Until the parent has seen the session go on working.
        std::printf("late exit steps\n");
        std::fflush(stdout);
        // Plain calls: Qt's own objects may be gone by now. The parent's
        // word ends the wait however long the load makes it, or the parent's
        // end.
        while (::access(g_lateFile, F_OK) != 0 && ::getppid() == g_lateParent)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::printf("late exit steps ended\n");
    } else {
        // Until the camera refuses the opening, when the parent has seen the
        // exit's wait end without it.
        onvif_api_settle_stops();
        std::printf("left stop ended\n");
    }
    std::fflush(stdout);
}

} // namespace

// The program's exit while the library still works: a logout's stop still
// opening a connection to a camera that stopped taking them, or a session
// never stopped that goes on renewing its event subscription; the rest of
// the exit outlasts them. Run as a program of its own.
TEST(OnvifExitChild, ExitsWhileTheLibraryStillWorks)
{
    const QByteArray port = qgetenv("ZEZ_ONVIF_LATE_CHILD_PORT");
    if (port.isEmpty())
        GTEST_SKIP() << "started by OnvifRoad.TheExitEndsCleanlyWhileTheLibraryStillWorks";
    const bool stop = qgetenv("ZEZ_ONVIF_LATE_CHILD_MODE") == "stop";
    if (!stop)
        std::snprintf(g_lateFile, sizeof g_lateFile, "%s", qgetenv("ZEZ_ONVIF_LATE_CHILD_LATE").constData());
    // Registered before the library's first use, so it runs after the
    // library's process-wide objects have been destroyed.
    std::atexit(lateExitSteps);
    Recorder rec;
    void *context = sdk_create_device_context(kOnvif);
    // A failure before the exit frees the session: it shows as itself, not
    // as the leak of what the exit was to outlast.
    struct Session {
        void *context;
        ~Session() { sdk_destroy_device_context(kOnvif, context); }
    } session{context};
    const std::string json = "{\"ip or id\": \"127.0.0.1\", \"media port\": " + port.toStdString() +
                             ", \"user\": \"admin\", \"password\": \"admin\"}";
    ASSERT_EQ(sdk_start_connection(kOnvif, context, json.c_str(), &Recorder::onStatus, &Recorder::onMessage, nullptr,
                                   &rec),
              0);
    // The parent says when the library's work has reached the state the exit
    // is to meet, or that it never did; the wait is the parent's, however
    // long the machine's load makes it.
    const QString ready = qEnvironmentVariable("ZEZ_ONVIF_LATE_CHILD_READY");
    const QString giveUp = qEnvironmentVariable("ZEZ_ONVIF_LATE_CHILD_GIVE_UP");
    const pid_t parent = ::getppid();
    g_lateParent = parent;
    while (!QFileInfo::exists(ready) && !QFileInfo::exists(giveUp) && ::getppid() == parent)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(QFileInfo::exists(ready)) << "the parent gave up";
    if (stop) {
        EXPECT_EQ(sdk_stop_connection(kOnvif, context), 0);
    }
    std::printf("exiting\n");
    std::fflush(stdout);
    g_exitBegunMs = steadyMs();
    std::exit(0);
}

TEST_F(OnvifRoad, TheExitEndsCleanlyWhileTheLibraryStillWorks)
{
    const struct {
        const char *what;
        // Logged out at the exit, while the camera no longer takes
        // connections; else the session is never stopped.
        bool stop;
    } cases[] = {{"a stop still opening a connection", true}, {"a session still renewing", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        sim.stop();
        // Events pushed to the program; with the stop, the first renewal's
        // answer is held until the camera has stopped taking connections,
        // and the next renewal's opening lasts until the camera refuses it
        // after the exit's wait.
        QJsonObject config{{"pull_point", false}};
        if (c.stop)
            config.insert("gate", QJsonObject{{"Renew", "renew"}});
        ASSERT_TRUE(startSim(config));
        const auto port = uint16_t(sim.port("onvif"));
        yd::test::TempDir dir;
        const QString ready = dir.file("ready");
        const QString late = dir.file("late");
        const QString giveUp = dir.file("give up");
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ZEZ_ONVIF_LATE_CHILD_PORT", QString::number(port));
        env.insert("ZEZ_ONVIF_LATE_CHILD_MODE", c.stop ? "stop" : "running");
        env.insert("ZEZ_ONVIF_LATE_CHILD_READY", ready);
        env.insert("ZEZ_ONVIF_LATE_CHILD_LATE", late);
        env.insert("ZEZ_ONVIF_LATE_CHILD_GIVE_UP", giveUp);
        // The camera's silence outlasts every wait of the test: the held
        // answer and the opening end when the test says, not on a time-out
        // that a loaded machine reaches first.
        if (c.stop)
            env.insert("ZEZ_ONVIF_CALL_TIMEOUT_MS", "60000");
        env.insert("ZEZ_ONVIF_EVENT_PERIOD_MS", "100");
        // No keep-alive within the test: the renewals alone reach the camera.
        env.insert("ZEZ_ONVIF_LOGIN_PERIOD_MS", "60000");
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=OnvifExitChild.*"});
        ASSERT_TRUE(child.waitForStarted());
        QByteArray out;
        // Each wait ends on what it waits for or on the child's end; its
        // limit only guards against a child that hangs, as a loaded machine
        // slows the child's start, its login and its renewals without bound.
        const auto ended = [&] { return child.state() == QProcess::NotRunning; };
        bool working = waitUntil([&] { return ended() || ops().contains("Renew"); }, 90000) && !ended();
        if (working && c.stop) {
            EXPECT_GT(onvifCmd("hold_connects").value("held").toInt(), 0);
            onvifCmd("open_gate", {{"gate", "renew"}});
            // Within the renewal's own 60-second wait for the camera.
            working = waitUntil([&] { return ended() || openingAConnectionTo(port); }, 45000) && !ended();
        }
        QFile(working ? ready : giveUp).open(QIODevice::WriteOnly);
        if (working && c.stop) {
            // The exit's wait ends with the stop still opening; then the
            // camera refuses the opening, and the stop ends.
            working = waitUntil(
                [&] {
                    child.waitForReadyRead(20);
                    out += child.readAll();
                    return out.contains("stop left") || child.state() == QProcess::NotRunning;
                },
                30000);
            onvifCmd("refuse_connects");
        }
        if (working && !c.stop) {
            // The exit has reached its late steps: the session renews on.
            working = waitUntil(
                [&] {
                    child.waitForReadyRead(20);
                    out += child.readAll();
                    return out.contains("late exit steps") || child.state() == QProcess::NotRunning;
                },
                20000);
            onvifCmd("clear");
            working = working && waitUntil([&] { return ended() || ops().count("Renew") >= 2; }, 30000) && !ended();
            QFile(late).open(QIODevice::WriteOnly);
        }
        // What the camera saw, for a failure's report.
        const QString seen = ops().join(' ');
        const bool finished = child.waitForFinished(30000);
        out += child.readAll();
        if (!finished) {
            child.kill();
            child.waitForFinished();
        }
        ASSERT_TRUE(working) << "the library's work never reached the exit\ncamera saw: " << seen.toStdString()
                             << "\n"
                             << out.toStdString();
        ASSERT_TRUE(finished) << out.toStdString();
        EXPECT_TRUE(out.contains("exiting")) << out.toStdString();
        // The exit's own wait kept its bound.
        const QRegularExpressionMatch m = QRegularExpression("exit wait (\\d+) ms, stop left (\\d)").match(out);
        ASSERT_TRUE(m.hasMatch()) << out.toStdString();
        EXPECT_LT(m.captured(1).toInt(), 4000) << out.toStdString();
        if (c.stop) {
            EXPECT_EQ(m.captured(2), "1") << "the stop ended within the exit's wait\n" << out.toStdString();
            // The stop then ended on what it held.
            EXPECT_TRUE(out.contains("left stop ended")) << out.toStdString();
        } else {
            EXPECT_TRUE(out.contains("late exit steps ended")) << out.toStdString();
        }
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << out.toStdString();
        EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    }
}

TEST_F(OnvifRoad, LivePreviewIsDecodedByThePlayer)
{
    rtsp_test::rtsp_server server;
    ASSERT_TRUE(server.start());
    const QString uri = QString("rtsp://127.0.0.1:%1/h264").arg(server.port());
    ASSERT_TRUE(startSim({{"stream_uris", QJsonObject{{"Profile_1", uri}}}}));
    ASSERT_EQ(login(), 0);
    ASSERT_TRUE(loggedIn());

    Viewer viewer;
    void *p = startPreview(viewer);
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(waitUntil([&] { return viewer.pics.count >= 5; }, 15000)) << "decoded pictures";
    EXPECT_EQ(viewer.pics.width.load(), 320);
    EXPECT_EQ(viewer.pics.height.load(), 240);
    EXPECT_TRUE(viewer.rec.sawStatus("open stream success"));

    // Player operations on the session.
    EXPECT_EQ(sdk_switch_stream(kOnvif, p, "{\"stream type\": \"main stream\"}"), -1) << "already playing";
    EXPECT_EQ(sdk_switch_stream(kOnvif, p, "[]"), -3);
    EXPECT_EQ(sdk_play_set_volume(kOnvif, p, 50), -1);
    EXPECT_EQ(sdk_play_stop_local_record(kOnvif, p, nullptr), -1) << "not recording";
    EXPECT_EQ(sdk_play_set_view_area(kOnvif, p, 0.1f, 0.1f, 0.1f, 0.1f), 0);
    char played[64] = {};
    EXPECT_EQ(sdk_get_played_time_text(kOnvif, p, played, sizeof played), 0);
    EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$").match(played).hasMatch()) << played;
    const QString shot = QDir::temp().filePath(QString("onvif_preview_%1.jpg").arg(::getpid()));
    EXPECT_EQ(sdk_play_capture_picture(kOnvif, p, ("{\"picture name\": \"" + shot.toStdString() + "\"}").c_str()), 0);
    EXPECT_TRUE(waitUntil([&] { return QFileInfo(shot).size() > 0; }, 5000));
    QFile::remove(shot);

    // A second login stops the preview first: nothing reaches the viewer after.
    EXPECT_EQ(sdk_stop_preview(kOnvif, p), 0);
    viewer.stopped = true;
    EXPECT_EQ(viewer.late.load(), 0);
}

// The sub stream of a camera with one media profile, or the mobile stream
// of one with two, has no address: the cell was given a preview that never
// opened and never said so. The caller is told the stream failed to open.
TEST_F(OnvifRoad, AStreamTheCameraHasNoProfileForReportsAFailedOpen)
{
    rtsp_test::rtsp_server server;
    ASSERT_TRUE(server.start());
    const QString uri = QString("rtsp://127.0.0.1:%1/h264").arg(server.port());
    struct Case {
        const char *name;
        int profiles;
        const char *stream;
    } cases[] = {
        {"sub stream of a one-profile camera", 1, "sub stream"},
        {"mobile stream of a two-profile camera", 2, "mobile stream"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QJsonArray list;
        QJsonObject uris;
        for (int i = 0; i < c.profiles; ++i) {
            const QString token = QString("P%1").arg(i);
            list.append(QJsonObject{{"token", token}, {"source", "VS1"}});
            uris.insert(token, uri);
        }
        ASSERT_TRUE(startSim({{"profiles", list}, {"stream_uris", uris}}));
        ASSERT_EQ(login(), 0);
        ASSERT_TRUE(loggedIn());
        Viewer viewer;
        const std::string json = std::string("{\"channel\": 0, \"stream type\": \"") + c.stream + "\"}";
        void *p = startPreview(viewer, json.c_str());
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(waitUntil([&] { return viewer.rec.sawStatus("open stream failed"); }, 8000));
        EXPECT_EQ(viewer.pics.count, 0);
        EXPECT_FALSE(viewer.rec.sawStatus("open stream success"));
        endPreviewCase(viewer, p);
    }
}

// A camera whose RTSP server asks for Basic gets the password (in clear on
// this link) only when the device's login says the operator allowed it.
TEST_F(OnvifRoad, ABasicOnlyStreamPlaysOnlyWhereTheLoginAllowsBasic)
{
    rtsp_test::rtsp_server server({"--auth", "basic", "--user", "admin", "--password", "admin"});
    ASSERT_TRUE(server.start());
    const QString uri = QString("rtsp://127.0.0.1:%1/h264").arg(server.port());
    struct Case {
        const char *name;
        std::string extra;
        bool plays;
    } cases[] = {
        {"not allowed (the default)", "", false},
        {"not allowed", ", \"basic_auth_allowed\": false", false},
        {"allowed", ", \"basic_auth_allowed\": true", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(startSim({{"stream_uris", QJsonObject{{"Profile_1", uri}}}}));
        ASSERT_EQ(login("admin", c.extra), 0);
        ASSERT_TRUE(loggedIn());
        Viewer viewer;
        void *p = startPreview(viewer);
        ASSERT_NE(p, nullptr);
        // A refused stream ends at its first challenge: a few seconds show it.
        EXPECT_EQ(waitUntil([&] { return viewer.pics.count >= 3; }, c.plays ? 15000 : 4000), c.plays);
        EXPECT_EQ(viewer.rec.sawStatus("open stream success"), c.plays);
        endPreviewCase(viewer, p);
    }
}

TEST_F(OnvifRoad, SwitchingTheStreamKeepsThePlayer)
{
    rtsp_test::rtsp_server server;
    ASSERT_TRUE(server.start());
    const QString main = QString("rtsp://127.0.0.1:%1/h264").arg(server.port());
    QJsonArray twoProfiles{QJsonObject{{"token", "Main"}, {"source", "VS1"}}, QJsonObject{{"token", "Sub"}, {"source", "VS1"}}};
    ASSERT_TRUE(startSim({{"profiles", twoProfiles}, {"stream_uris", QJsonObject{{"Main", main}, {"Sub", main}}}}));
    ASSERT_EQ(login(), 0);
    ASSERT_TRUE(loggedIn());
    Viewer viewer;
    void *p = startPreview(viewer, "{\"channel\": 0, \"stream type\": \"Sub Stream\"}"); // letter case differs: main
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(waitUntil([&] { return viewer.pics.count >= 2; }, 15000));
    onvifCmd("clear");
    ASSERT_EQ(sdk_switch_stream(kOnvif, p, "{\"stream type\": \"sub stream\"}"), 0);
    const int before = viewer.pics.count;
    ASSERT_TRUE(waitUntil([&] { return viewer.pics.count >= before + 3; }, 15000)) << "pictures after the switch";
    // A logout stops every preview of the device.
    EXPECT_EQ(sdk_stop_connection(kOnvif, context), 0);
    viewer.stopped = true;
    EXPECT_EQ(viewer.late.load(), 0);
    EXPECT_EQ(sdk_stop_preview(kOnvif, p), 0) << "an instance its device already dropped is left alone";
}

TEST_F(OnvifRoad, PtzMovesAndPresetsReachTheDevice)
{
    ASSERT_TRUE(startSim({{"presets", QJsonArray{}}}));
    ASSERT_EQ(login(), 0);
    ASSERT_TRUE(loggedIn());
    onvifCmd("clear");

    EXPECT_EQ(sdk_ptz_control(kOnvif, context,
                              "{\"ptz type\": \"normal\", \"operation\": \"up\", \"flag\": \"start\", \"channel\": 0, \"speed\": 5}"),
              0);
    EXPECT_EQ(sdk_ptz_control(kOnvif, context,
                              "{\"ptz type\": \"normal\", \"operation\": \"up\", \"flag\": \"stop\", \"channel\": 0, \"speed\": 5}"),
              0);
    EXPECT_EQ(ptzCommands(), (QStringList{"ContinuousMove", "Stop"}));
    EXPECT_EQ(sdk_ptz_control(kOnvif, context, "{\"ptz type\": \"normal\", \"operation\": \"home\"}"), -1);
    EXPECT_EQ(sdk_ptz_control(kOnvif, context, "{\"ptz type\": \"zoom\", \"operation\": \"up\"}"), -1);
    EXPECT_EQ(ptzCommands().size(), 2) << "refused operations send nothing";

    // Set preset 3: the device assigns a token, which a later call uses.
    onvifCmd("clear");
    EXPECT_EQ(sdk_ptz_control(kOnvif, context,
                              "{\"ptz type\": \"preset\", \"operation\": \"set\", \"channel\": 0, \"index\": 3, \"name\": \"Gate\"}"),
              0);
    EXPECT_EQ(ptzCommands(), QStringList{"SetPreset"});
    QRegularExpression nameRe("PresetName>Gate<");
    EXPECT_TRUE(nameRe.match(lastBody("SetPreset")).hasMatch()) << lastBody("SetPreset").toStdString();
    onvifCmd("clear");
    EXPECT_EQ(sdk_ptz_control(kOnvif, context, "{\"ptz type\": \"preset\", \"operation\": \"call\", \"channel\": 0, \"index\": 3}"), 0);
    ASSERT_EQ(ptzCommands(), QStringList{"GotoPreset"});
    const QRegularExpressionMatch token = QRegularExpression("PresetToken>(\\d+)<").match(lastBody("GotoPreset"));
    ASSERT_TRUE(token.hasMatch()) << lastBody("GotoPreset").toStdString();
    EXPECT_NE(token.captured(1), "10000") << "the device's token, not the placeholder";

    // Setting the same index again removes the old preset on the device first.
    onvifCmd("clear");
    EXPECT_EQ(sdk_ptz_control(kOnvif, context, "{\"ptz type\": \"preset\", \"operation\": \"set\", \"channel\": 0, \"index\": 3}"), 0);
    EXPECT_EQ(ptzCommands(), (QStringList{"RemovePreset", "SetPreset"}));
    EXPECT_TRUE(lastBody("RemovePreset").contains(token.captured(1)));

    // A preset the adapter never set is called with the "no token" value.
    onvifCmd("clear");
    sdk_ptz_control(kOnvif, context, "{\"ptz type\": \"preset\", \"operation\": \"call\", \"channel\": 0, \"index\": 9}");
    EXPECT_TRUE(lastBody("GotoPreset").contains("10000")) << lastBody("GotoPreset").toStdString();
    EXPECT_EQ(sdk_ptz_control(kOnvif, context, "{\"ptz type\": \"preset\", \"operation\": \"call\", \"channel\": -1}"), -1);

    // Clearing forgets the device's token: a later call goes out without it.
    onvifCmd("clear");
    EXPECT_EQ(sdk_ptz_control(kOnvif, context, "{\"ptz type\": \"preset\", \"operation\": \"clear\", \"channel\": 0, \"index\": 3}"), 0);
    EXPECT_EQ(ptzCommands(), QStringList{"RemovePreset"});
    onvifCmd("clear");
    sdk_ptz_control(kOnvif, context, "{\"ptz type\": \"preset\", \"operation\": \"call\", \"channel\": 0, \"index\": 3}");
    EXPECT_TRUE(lastBody("GotoPreset").contains("10000")) << lastBody("GotoPreset").toStdString();
}

// Each camera of a recorder numbers its presets from 1 with tokens of its own:
// setting preset 1 on one camera neither removes nor takes over the preset 1
// of another (the memory used to be keyed by the index alone).
TEST_F(OnvifRoad, PresetTokensAreKeptPerChannel)
{
    ASSERT_TRUE(startSim({{"video_sources", 2}, {"presets", QJsonArray{}}}));
    ASSERT_EQ(login(), 0);
    ASSERT_TRUE(loggedIn());
    const auto preset = [&](const char *operation, int channel, int index) {
        return sdk_ptz_control(kOnvif, context,
                               QString(R"({"ptz type": "preset", "operation": "%1", "channel": %2, "index": %3})")
                                   .arg(operation)
                                   .arg(channel)
                                   .arg(index)
                                   .toUtf8()
                                   .constData());
    };
    const auto tokenOf = [&](const char *command) {
        return QRegularExpression("PresetToken>(\\d+)<").match(lastBody(command)).captured(1);
    };
    onvifCmd("clear");
    ASSERT_EQ(preset("set", 0, 1), 0);
    ASSERT_EQ(preset("call", 0, 1), 0);
    const QString first = tokenOf("GotoPreset");
    ASSERT_FALSE(first.isEmpty());
    ASSERT_NE(first, "10000");

    onvifCmd("clear");
    ASSERT_EQ(preset("set", 1, 1), 0);
    EXPECT_EQ(ptzCommands(), QStringList{"SetPreset"}) << "nothing of the other camera is removed";
    onvifCmd("clear");
    ASSERT_EQ(preset("call", 1, 1), 0);
    const QString second = tokenOf("GotoPreset");
    EXPECT_FALSE(second.isEmpty());
    EXPECT_NE(second, "10000") << "the second camera's own token";

    onvifCmd("clear");
    ASSERT_EQ(preset("clear all", 1, 0), 0);
    onvifCmd("clear");
    ASSERT_EQ(preset("call", 0, 1), 0);
    EXPECT_EQ(tokenOf("GotoPreset"), first) << "the first camera keeps its token after the second's are cleared";
    onvifCmd("clear");
    ASSERT_EQ(preset("call", 1, 1), 0);
    EXPECT_EQ(tokenOf("GotoPreset"), "10000") << "the cleared camera has none";
}

// A cruise names its channel as an unsigned number: a negative one is refused
// before anything reaches the device, never run on channel 0 instead.
TEST_F(OnvifRoad, CruiseOnANegativeChannelIsRefused)
{
    ASSERT_TRUE(startSim());
    ASSERT_EQ(login(), 0);
    ASSERT_TRUE(loggedIn());
    for (const char *type : {"cruise", "ptzcruise"}) {
        SCOPED_TRACE(type);
        onvifCmd("clear");
        const std::string json = std::string("{\"ptz type\": \"") + type +
                                 "\", \"flag\": \"start\", \"channel\": -1, \"speed\": 3, \"time\": 5}";
        EXPECT_EQ(sdk_ptz_control(kOnvif, context, json.c_str()), -1);
        // The keep-alive may talk to the device meanwhile; no tour request may.
        EXPECT_TRUE(ops().filter("Tour").isEmpty()) << ops().join(",").toStdString();
    }
}

TEST_F(OnvifRoad, DeviceSnapshotIsStoredByTheLibrary)
{
    ASSERT_TRUE(startSim({{"snapshot", "JPEG-FROM-CAMERA"}}));
    ASSERT_EQ(login(), 0);
    ASSERT_TRUE(loggedIn());
    const QString shot = QDir::temp().filePath(QString("onvif_device_snapshot_%1.jpg").arg(::getpid()));
    const std::string json = "{\"channel\": 0, \"picture name\": \"" + shot.toStdString() + "\"}";
    EXPECT_EQ(sdk_capture_from_device(kOnvif, context, json.c_str()), 0);
    QFile f(shot);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("JPEG-FROM-CAMERA"));
    f.remove();
    // A device that cannot give a picture is reported as a failure, not success.
    onvifCmd("set", {{"values", QJsonObject{{"fail", QJsonObject{{"GetSnapshotUri", QJsonArray{500, 500}}}}}}});
    EXPECT_EQ(sdk_capture_from_device(kOnvif, context, json.c_str()), -1);
    EXPECT_FALSE(QFileInfo::exists(shot));
    EXPECT_EQ(sdk_capture_from_device(kOnvif, context, "[0]"), -3);
}

// A channel that is not an integer in 0..2^31-1 is a parameter error for the
// snapshot and the live view alike; it was read as channel 0 (or wrapped to
// -1), so the picture came from another camera.
TEST_F(OnvifRoad, SnapshotAndPreviewOutsideTheChannelRangeAreRefused)
{
    ASSERT_TRUE(startSim({{"snapshot", "JPEG-FROM-CAMERA"}}));
    ASSERT_EQ(login(), 0);
    ASSERT_TRUE(loggedIn());
    const QString shot = QDir::temp().filePath(QString("onvif_bad_channel_%1.jpg").arg(::getpid()));
    for (const char *channel : {"-1", "4294967296", "4294967295", "18446744073709551615", "\"0\"", "1.5"}) {
        SCOPED_TRACE(channel);
        onvifCmd("clear");
        const std::string json =
            std::string("{\"channel\": ") + channel + ", \"picture name\": \"" + shot.toStdString() + "\"}";
        EXPECT_EQ(sdk_capture_from_device(kOnvif, context, json.c_str()), -3);
        EXPECT_FALSE(QFileInfo::exists(shot));
        EXPECT_TRUE(ops().filter("Snapshot").isEmpty()) << ops().join(",").toStdString();

        Viewer viewer;
        preview_request r{};
        r.context = context;
        const std::string previewJson = std::string("{\"channel\": ") + channel + "}";
        r.json = previewJson.c_str();
        r.status = &Viewer::onStatus;
        r.user = &viewer;
        void *p = sdk_start_preview(kOnvif, &r);
        EXPECT_EQ(p, nullptr);
        if (p)
            sdk_stop_preview(kOnvif, p);
        viewer.stopped = true;
    }
    QFile::remove(shot);
}

TEST_F(OnvifRoad, ParameterGroupsMapToTheMakersKeys)
{
    ASSERT_TRUE(startSim({{"firmware", "V9.8"}, {"serial", "SER-1"}, {"mac", "00:11:22:33:44:55"}}));
    ASSERT_EQ(login(), 0);
    ASSERT_TRUE(loggedIn());

    int result = 0;
    const Json::Value base = parse(query("{\"flag\": 0, \"type\": \"BaseParam\"}", 65536, &result))["data"];
    ASSERT_EQ(result, 0);
    EXPECT_EQ(base["SoftwareVer"].asString(), "V9.8");
    EXPECT_EQ(base["SerialNumberEX"].asString(), "SER-1");
    EXPECT_TRUE(base["WebPort"].isIntegral());
    for (const char *key : {"DeviceName", "MacAddr", "HardwareVer", "IpAddr"})
        EXPECT_TRUE(base[key].isString()) << key;

    const Json::Value net = parse(query("{\"flag\": 1, \"type\": \"NetworkParam\"}", 65536, &result))["data"];
    ASSERT_EQ(result, 0);
    EXPECT_EQ(net["IPAddr"].asString(), "192.168.1.64");
    EXPECT_EQ(net["NetMask"].asString(), "255.255.255.0");
    EXPECT_EQ(net["GateWay"].asString(), "192.168.1.1");
    EXPECT_EQ(net["dns1"].asString(), "192.168.1.1");

    // Kinds the library has no query for, or the wrong road for a group.
    query("{\"flag\": 0, \"type\": \"NetworkParam\"}", 65536, &result);
    EXPECT_EQ(result, -1);
    query("{\"flag\": 1, \"type\": \"GeneralParam\"}", 65536, &result);
    EXPECT_EQ(result, -1);

    // The reply fits a buffer exactly as long as the text; one byte less is refused.
    const std::string text = query("{\"flag\": 0, \"type\": \"BaseParam\"}");
    ASSERT_FALSE(text.empty());
    std::string exact(text.size(), '\0');
    EXPECT_EQ(sdk_query_param(kOnvif, context, "{\"flag\": 0, \"type\": \"BaseParam\"}", &exact[0], int(exact.size())), 0);
    EXPECT_EQ(exact, text);
    EXPECT_EQ(sdk_query_param(kOnvif, context, "{\"flag\": 0, \"type\": \"BaseParam\"}", &exact[0], int(exact.size()) - 1), -6);

    // Sets: the address bytes are cut to 8 bits, the reboot needs no keys.
    onvifCmd("clear");
    EXPECT_EQ(sdk_set_param(kOnvif, context,
                            "{\"type\": \"NetworkParam\", \"IPAddr\": \"10.0.0.300\", \"NetMask\": \"255.255.0.0\", "
                            "\"GateWay\": \"10.0.0.1\", \"dns1\": \"10.0.0.2\", \"Port\": 80, \"WebPort\": 80, \"NetworkMode\": 1}",
                            nullptr),
              0);
    const QString sent = lastBody("SetNetworkInterfaces");
    EXPECT_TRUE(sent.contains("10.0.0.44")) << sent.toStdString();
    EXPECT_TRUE(QRegularExpression("PrefixLength>16<").match(sent).hasMatch()) << "255.255.0.0 is sent as its length";
    // Which addressing a set asks for: "EnableDHCP" decides when the request
    // carries it (a wired static set has NetworkMode 0 on other roads, and used to
    // switch the camera to DHCP); without it NetworkMode 1 is static, 0 DHCP.
    const struct {
        const char *keys;
        bool dhcp;
    } modes[] = {
        {"\"NetworkMode\": 0, \"EnableDHCP\": 0", false},
        {"\"NetworkMode\": 1, \"EnableDHCP\": 0", false},
        {"\"NetworkMode\": 1, \"EnableDHCP\": 1", true},
        {"\"NetworkMode\": 1", false},
        {"\"NetworkMode\": 0", true},
    };
    for (const auto &m : modes) {
        onvifCmd("clear");
        EXPECT_EQ(sdk_set_param(kOnvif, context,
                                (std::string("{\"type\": \"NetworkParam\", \"IPAddr\": \"10.0.0.44\", "
                                             "\"NetMask\": \"255.255.0.0\", \"GateWay\": \"10.0.0.1\", "
                                             "\"dns1\": \"10.0.0.2\", \"Port\": 80, \"WebPort\": 80, ") +
                                 m.keys + "}")
                                    .c_str(),
                                nullptr),
                  0)
            << m.keys;
        const QString body = lastBody("SetNetworkInterfaces");
        EXPECT_TRUE(QRegularExpression(m.dhcp ? "DHCP>true<" : "DHCP>false<").match(body).hasMatch())
            << m.keys << "\n"
            << body.toStdString();
    }

    onvifCmd("clear");
    EXPECT_EQ(sdk_set_vendor_param(kOnvif, context, "{\"type\": \"Reboot\"}", nullptr), 0);
    EXPECT_TRUE(ops().contains("SystemReboot")) << ops().join(",").toStdString();
    EXPECT_EQ(sdk_set_param(kOnvif, context, "{\"type\": \"Nothing\"}", nullptr), -1);
}

namespace {

// A client namespace and a device namespace joined by a veth pair
// (10.78.0.1 and 10.78.0.2), removed at the end.
struct NamespacePair {
    const QString client = QString("zez-onvifad-%1").arg(::getpid());
    const QString device = client + "-dev";
    bool ok = false;
    static bool ip(const QStringList &args)
    {
        QProcess p;
        p.start("ip", args);
        return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    bool in(const QString &ns, const QStringList &args) { return ip(QStringList{"netns", "exec", ns, "ip"} + args); }
    NamespacePair()
    {
        ip({"netns", "del", client});
        ip({"netns", "del", device});
        ok = ip({"netns", "add", client}) && ip({"netns", "add", device}) &&
             in(client, {"link", "add", "veth0", "type", "veth", "peer", "name", "veth1", "netns", device}) &&
             in(client, {"addr", "add", "10.78.0.1/24", "dev", "veth0"}) &&
             in(device, {"addr", "add", "10.78.0.2/24", "dev", "veth1"}) && in(client, {"link", "set", "veth0", "up"}) &&
             in(device, {"link", "set", "veth1", "up"}) && in(client, {"link", "set", "lo", "up"}) &&
             in(device, {"link", "set", "lo", "up"});
    }
    ~NamespacePair()
    {
        ip({"netns", "del", client});
        ip({"netns", "del", device});
    }
};

} // namespace

TEST(OnvifRoadSearch, WsDiscoveryFindsRenderAsLanSearchResults)
{
    NamespacePair ns;
    if (!ns.ok)
        GTEST_SKIP() << "network namespaces are not permitted here";
    yd::test::DevSimProcess sim;
    sim.setLauncher({"ip", "netns", "exec", ns.device});
    const QJsonObject config{
        {"interface", "10.78.0.2"},
        {"devices", QJsonArray{QJsonObject{{"epr", "urn:uuid:11111111-2222-3333-4444-a0b1c2d3e4f5"},
                                           {"xaddrs", "http://10.78.0.2:8080/onvif/device_service"},
                                           {"scopes", "onvif://www.onvif.org/name/CamA onvif://www.onvif.org/manufacturer/ZEZ"}}}}};
    ASSERT_TRUE(sim.start({"wsdiscovery"}, {{"wsdiscovery", config}}));

    Recorder found;
    std::thread searcher([&] {
        // The library's search threads take the namespace of the thread that starts them.
        const int fd = ::open(("/var/run/netns/" + ns.client.toStdString()).c_str(), O_RDONLY);
        if (fd < 0 || ::setns(fd, CLONE_NEWNET) != 0) {
            if (fd >= 0)
                ::close(fd);
            return;
        }
        ::close(fd);
        YdOnvifSetSearchTimeout(1, 1, 2);
        EXPECT_EQ(sdk_start_lan_search(kOnvif, "{}", &Recorder::onResult, &found), 0);
        waitUntil([&] { return found.searchEnded(); }, 20000);
        EXPECT_EQ(sdk_stop_lan_search(kOnvif), 0);
        YdOnvifSetSearchTimeout(5, 5, 5);
    });
    searcher.join();
    ASSERT_TRUE(found.searchEnded());
    std::lock_guard<std::mutex> g(found.mu);
    ASSERT_EQ(found.results.size(), 2u) << "one device and the end of the search";
    const Json::Value v = parse(found.results[0]);
    EXPECT_EQ(v["ip"].asString(), "10.78.0.2");
    EXPECT_EQ(v["web port"].asUInt(), 8080u);
    EXPECT_EQ(v["mac addr"].asString(), "a0-b1-c2-d3-e4-f5");
    EXPECT_EQ(v["manufacture"].asString(), "ZEZ");
    EXPECT_EQ(v["p2p id"].asString(), "");
    EXPECT_TRUE(v["network mode"].isString());
}

// A found device's texts are read within their own fields: a text that fills
// its field ends there and never runs into the number that follows it.
TEST(OnvifLanRecord, TextsStayWithinTheirFields)
{
    unsigned char rec[452] = {};
    auto put = [&](size_t off, const std::string &text) { std::memcpy(rec + off, text.data(), text.size()); };
    const std::string version(36, 'V'), name(36, 'N'), type(28, 'T');
    put(128, type);
    put(164, version);
    put(200, "1234"); // device id, not reported for ONVIF finds
    put(204, name);
    put(240, "a0-b1-c2-d3-e4-f5");
    put(282, "-P2P");
    const Json::Value v = parse(ydo::lan_search_json(rec));
    struct Case {
        const char *key;
        std::string expected;
    } cases[] = {
        {"device type", type}, {"device version", version}, {"device name", name},
        {"mac addr", "a0-b1-c2-d3-e4-f5"}, {"p2p id", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(v[c.key].asString(), c.expected) << c.key;
    EXPECT_FALSE(v.isMember("device id"));
}

// The same device-object code as the maker's devices serves a camera of
// login type 3: login result, device information and a live view.
TEST_F(OnvifRoad, DeviceObjectOfLoginType3LogsInAndPlays)
{
    rtsp_test::rtsp_server server;
    ASSERT_TRUE(server.start());
    const QString uri = QString("rtsp://127.0.0.1:%1/h264").arg(server.port());
    ASSERT_TRUE(startSim({{"video_sources", 2}, {"stream_uris", QJsonObject{{"Profile_1", uri}, {"Profile_2", uri}}}}));
    AlarmRecorder alarms;
    yd_dev_set_alarm_handling(&alarms);
    EventSink sink;
    ydDev *d = yd_dev_create(kOnvif);
    ydLoginParam login;
    login.receiver = &sink;
    login.user = &sink;
    login.json = QString("{\"ip or id\": \"127.0.0.1\", \"media port\": %1, \"user\": \"admin\", \"password\": \"admin\"}")
                     .arg(sim.port("onvif"))
                     .toUtf8();
    login.deviceKey = 33;
    ASSERT_EQ(d->login(login), 0);
    auto sawLogin = [&](const QString &status) {
        for (const auto &e : sink.ofType(DevEventType::LoginResult))
            if (QJsonDocument::fromJson(e.payload).object().value("status").toString() == status)
                return true;
        return false;
    };
    ASSERT_TRUE(waitUntil([&] { return sawLogin("success"); }, 10000));
    for (const auto &e : sink.ofType(DevEventType::LoginResult))
        EXPECT_FALSE(e.payload.contains("admin")) << "no credentials in login events";
    int channels = -2, analog = -2;
    EXPECT_TRUE(d->getChannelCounts(&channels, &analog));
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(analog, 0);
    EXPECT_EQ(d->getDeviceType(), 3);
    QJsonObject info;
    EXPECT_TRUE(d->getDeviceInfo(info));
    EXPECT_EQ(info.value("device_type").toString(), "SIM-CAM");

    // The player calls back with the device layer's own user value.
    static std::atomic<int> pictures{0};
    struct Count {
        static void cb(const YdPlayPicture *, void *) { ++pictures; }
    };
    ydSessionParam p;
    p.receiver = &sink;
    p.user = &alarms;
    p.json = "{\"channel\": 1, \"stream type\": \"main stream\", \"auto connect\": true}";
    p.picture = reinterpret_cast<void *>(&Count::cb);
    void *h = d->openPreview(p);
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(waitUntil([&] { return pictures >= 5; }, 15000)) << "decoded pictures of channel 2";
    bool sawOpen = false;
    for (const auto &e : sink.ofType(DevEventType::PreviewStatus))
        sawOpen = sawOpen || QJsonDocument::fromJson(e.payload).object().value("status").toString() == "open stream success";
    EXPECT_TRUE(sawOpen);
    d->closePreview(h);
    EXPECT_FALSE(yd_dev_session_exists(h));
    devBase *b = d;
    yd_dev_destroy(&b);
    alarms.release();
    yd_dev_set_alarm_handling(nullptr);
}
