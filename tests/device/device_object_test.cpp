// The device object against the simulated device: login results and reports
// as events, the HTTP API session secrets kept out of events, sessions and
// their bookkeeping, late callbacks after a close or a logout, and local
// playback sessions over a live picture.

#include "device_fixture.h"
#include "session_fixture.h"

#include "localsession.h"
#include "ydplay.h"
#include "yddev.h"
#include "yddevregistry.h"
#include "yddevthread.h"
#include "yddevwrap.h"
#include "wrapper_api.h"
#include "wrapper_context.h"

#include <QCoreApplication>
#include <QImage>
#include <thread>
#include <QJsonDocument>

using namespace devtest;
using yd::test::waitUntil;

namespace {

// Drives one device object per test against the simulator. A test starts the simulator, logs a
// device in, polls for what arrives in `sink` (posted events) and `alarms` (registrations and
// alarm codes), and destroys the device itself. The login goes through `ydDev` and not through the
// base fixture's `login()`, so `context` stays null and the base teardown just stops the
// simulator.
class DeviceObject : public SimDevice {
protected:
    // The recorder has to be in place before a device logs in, because a successful login
    // registers with whatever handling is set then.
    void SetUp() override { yd_dev_set_alarm_handling(&alarms); }

    // A registered device object logging in to the simulator.
    ydDev *loginDevice(const std::string &password = "admin", quint64 key = 77)
    {
        // The simulator must be running already: `loginJson` writes its port into the request.
        ydDev *d = yd_dev_create(0);
        ydLoginParam p;
        p.receiver = &sink;
        p.user = &sink;
        p.json = QByteArray::fromStdString(loginJson(password));
        p.deviceKey = key;
        // A method that returns a value cannot use the ASSERT macros, which return void, so a
        // failed login is recorded and the test goes on to its own waits.
        EXPECT_EQ(d->login(p), 0);
        return d;
    }
    bool waitLoginStatus(const QString &status)
    {
        // Looks through the results received so far, not just the newest, since other states such
        // as "connecting" are reported as login results too and may come before or after the
        // wanted one.
        return waitUntil([&] {
            for (const auto &e : sink.ofType(DevEventType::LoginResult))
                if (QJsonDocument::fromJson(e.payload).object().value("status").toString() == status)
                    return true;
            return false;
        });
    }
    void destroy(ydDev *&d)
    {
        // A `ydDev **` does not convert to a `devBase **`, so the address of a base pointer copy
        // is passed. The caller's own pointer is cleared through the reference and cannot be used
        // again by mistake.
        devBase *b = d;
        yd_dev_destroy(&b);
        d = nullptr;
    }
    void TearDown() override
    {
        // The order matters when a test ends early: first let go a callback that may still be
        // held, then take the recorder out of the process-wide setting while it still exists, then
        // stop the simulator.
        alarms.release();
        yd_dev_set_alarm_handling(nullptr);
        SimDevice::TearDown();
    }

    EventSink sink;
    AlarmRecorder alarms;
};

TEST_F(DeviceObject, LoginSuccessRegistersWithTheAlarmHandlingAndReachesTheRecord)
{
    ASSERT_TRUE(startSim({{"channels", 4}, {"device_info", QJsonObject{{"ChannelNum", 4}}}}));
    ydDev *d = loginDevice();
    ASSERT_TRUE(waitLoginStatus("success"));
    const auto results = sink.ofType(DevEventType::LoginResult);
    EXPECT_EQ(results.back().user, &sink);
    // The registration gets its own wait, because seeing the login event does not prove that the
    // alarm handling has been told yet.
    ASSERT_TRUE(waitUntil([&] { return alarms.registrationCount() == 1; }));
    {
        // Registrations are recorded from another thread, so they are read under the recorder's
        // lock. The block gives the lock back before the device is used again.
        std::lock_guard<std::mutex> g(alarms.mu);
        EXPECT_EQ(alarms.registrations[0].key, 77u);
        EXPECT_EQ(alarms.registrations[0].channels, 4);
        EXPECT_EQ(alarms.registrations[0].deviceType, d->getDeviceType());
    }
    QJsonObject info;
    EXPECT_TRUE(d->getDeviceInfo(info));
    EXPECT_FALSE(info.isEmpty());
    // The start value -2 is no count the test expects, so an output left unwritten shows up in the
    // comparison with 4.
    int channels = -2, analog = -2;
    EXPECT_TRUE(d->getChannelCounts(&channels, &analog));
    EXPECT_EQ(channels, 4);
    destroy(d);
}

TEST_F(DeviceObject, SimpleCommandCarriesTheValueAsMainCommand)
{
    ASSERT_TRUE(startSim());
    ydDev *d = loginDevice();
    ASSERT_TRUE(waitLoginStatus("success"));
    // Records from before the command are skipped by index: if the login already left one, the
    // search below starts at index 1.
    const int before = stats().value("simple_cmds").toArray().size();
    EXPECT_EQ(d->simpleCommand(999, 890, nullptr, 0), 0);
    // The login's own status query (main command 890 too, sub command 611)
    // may still be going out beside it: ours is the record of 890 and 999,
    // in whichever order it carries them.
    QJsonArray ours;
    // Either order of the pair ends the wait, so swapped values fail in the comparisons below with
    // a clear message instead of as a timeout. `ours` is set inside the condition and read only
    // after it held.
    ASSERT_TRUE(waitUntil([&] {
        const QJsonArray all = stats().value("simple_cmds").toArray();
        for (int i = before; i < all.size(); ++i) {
            const QJsonArray r = all.at(i).toArray();
            const int a = r.at(0).toInt(), b = r.at(1).toInt();
            if ((a == 890 && b == 999) || (a == 999 && b == 890))
                ours = r;
        }
        return !ours.isEmpty();
    }));
    EXPECT_EQ(ours.at(0).toInt(), 890) << "the value goes as the main command";
    EXPECT_EQ(ours.at(1).toInt(), 999);
    destroy(d);
}

TEST_F(DeviceObject, RefusedLoginIsReportedWithoutRegistration)
{
    ASSERT_TRUE(startSim());
    ydDev *d = loginDevice("wrong");
    ASSERT_TRUE(waitUntil([&] { return !sink.ofType(DevEventType::LoginResult).empty(); }));
    // "connecting" is a state on the way and not the answer to the login, so the test waits for a
    // different status before it checks that there was no success and no registration.
    ASSERT_TRUE(waitUntil([&] {
        for (const auto &e : sink.ofType(DevEventType::LoginResult))
            if (QJsonDocument::fromJson(e.payload).object().value("status").toString() != "connecting")
                return true;
        return false;
    }));
    for (const auto &e : sink.ofType(DevEventType::LoginResult))
        EXPECT_NE(QJsonDocument::fromJson(e.payload).object().value("status").toString(), "success");
    EXPECT_EQ(alarms.registrationCount(), 0u);
    destroy(d);
}

TEST_F(DeviceObject, HttpApiTokenAndCookieStayOutOfTheLoginEvent)
{
    ASSERT_TRUE(startSim({{"login_code", 151},
                          {"http_info", QJsonObject{{"ip", "127.0.0.1"}, {"port", 80}, {"token", "t0k-secret"},
                                                    {"cookie", "session=c00kie"}}}}));
    ydDev *d = loginDevice();
    ASSERT_TRUE(waitLoginStatus("success"));
    // The raw payload bytes of each login event are searched, not one JSON field, so a secret is
    // found at whatever depth it sits and also in an event before the last.
    for (const auto &e : sink.ofType(DevEventType::LoginResult)) {
        EXPECT_FALSE(e.payload.contains("t0k-secret")) << e.payload.constData();
        EXPECT_FALSE(e.payload.contains("c00kie")) << e.payload.constData();
    }
    const QJsonObject last =
        QJsonDocument::fromJson(sink.ofType(DevEventType::LoginResult).back().payload).object();
    EXPECT_TRUE(last.value("info").toObject().value("isApiDev").toBool()) << "the rest of the login information stays";
    // The secrets are withheld from the event only; code that needs them asks the device object
    // directly.
    QString token, cookie;
    ASSERT_TRUE(d->httpCredentials(&token, &cookie));
    EXPECT_EQ(token, "t0k-secret");
    EXPECT_EQ(cookie, "session=c00kie");
    destroy(d);
}

TEST_F(DeviceObject, DeviceReportsArriveAsEventsOrAtTheAlarmHandling)
{
    ASSERT_TRUE(startSim());
    ydDev *d = loginDevice();
    ASSERT_TRUE(waitLoginStatus("success"));
    // The three kinds take two routes: 113 and 615 are expected as device events, 861 at the alarm
    // handling. A "sent" of 1 means the report went out once.
    for (int kind : {113, 861, 615})
        ASSERT_EQ(sim.command("sdk", "report", {{"report", QJsonObject{{"kind", kind}, {"text", "abc"}}}})
                      .value("sent").toInt(), 1);
    // Besides the channel status report (611) that the device sends after login.
    auto reports = sink.ofType(DevEventType::DeviceReport);
    ASSERT_TRUE(waitUntil([&] {
        // The list is rebuilt on each poll; without the clear, the same events would be added
        // again and the size could pass 2.
        reports.clear();
        for (const auto &e : sink.ofType(DevEventType::DeviceReport))
            if (e.alarmType != 611)
                reports.push_back(e);
        return reports.size() == 2;
    }));
    // The events are expected in the order they were sent, with 861 not among them.
    EXPECT_EQ(reports[0].alarmType, 113);
    EXPECT_EQ(reports[0].payload, QByteArray("abc"));
    EXPECT_EQ(reports[0].device, d);
    EXPECT_EQ(reports[1].alarmType, 615);
    ASSERT_TRUE(waitUntil([&] {
        const auto codes = alarms.alarmCodes();
        return std::find(codes.begin(), codes.end(), 861) != codes.end();
    }));
    destroy(d);
}

TEST_F(DeviceObject, ParameterRepliesArriveAsDeviceEvents)
{
    ASSERT_TRUE(startSim());
    // The parameter pages are another subsystem's: the test registers one page.
    ydw::set_param_entries(
        [](void *, const char *request, char *buffer, int size) {
            std::snprintf(buffer, size_t(size), "{\"echo\": %s}", request);
            return 0;
        },
        [](void *, const char *, const char *) { return 0; });
    ydDev *d = loginDevice();
    ASSERT_TRUE(waitLoginStatus("success"));
    d->queryParam("{\"message\": \"page\"}", 321, &sink);
    d->setParam("{\"message\": \"page\"}", "{}", 322, &sink);
    // The query was issued before the set, so once the reply to the set is here the reply to the
    // query is expected too and is checked without a wait of its own.
    ASSERT_TRUE(waitUntil([&] { return sink.ofType(DevEventType::ParamSet).size() == 1; }));
    const auto q = sink.ofType(DevEventType::ParamQuery);
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].msgId, 321);
    EXPECT_EQ(q[0].result, 0);
    EXPECT_EQ(QJsonDocument::fromJson(q[0].payload).object().value("echo").toObject().value("message").toString(), "page");
    EXPECT_EQ(sink.ofType(DevEventType::ParamSet)[0].msgId, 322);
    // `sink` ends with this test, so it is withdrawn as a receiver first. The entries are not tied
    // to a device and would otherwise stay installed for later tests.
    ydDevWrap::instance()->removeReceiver(&sink);
    ydw::set_param_entries(nullptr, nullptr);
    destroy(d);
}

// The parameter framework installs its entries while the threads that ask
// devices may already be asking (a page's query on the message worker).
TEST(ParamEntries, AreInstalledWhileAnotherThreadQueries)
{
    ydw::wrapper_device_context context;
    std::atomic<bool> stop{false};
    std::atomic<int> answered{0};
    std::thread asker([&] {
        char buffer[64];
        while (!stop)
            if (wrapper_query_param(&context, "{\"message\": 1}", buffer, sizeof buffer) == 7)
                ++answered;
    });
    ydw::set_param_entries([](void *, const char *, char *, int) { return 7; },
                           [](void *, const char *, const char *) { return 0; });
    ASSERT_TRUE(waitUntil([&] { return answered > 0; }));
    // The entries are removed while the other thread is still asking, so removal is exercised
    // against running queries as well as installation. The join then comes before the locals that
    // thread uses go away.
    ydw::set_param_entries(nullptr, nullptr);
    stop = true;
    asker.join();
}

TEST_F(DeviceObject, UpgradeProgressArrivesUntilTheUpgradeIsFreed)
{
    ASSERT_TRUE(startSim());
    ydDev *d = loginDevice();
    ASSERT_TRUE(waitLoginStatus("success"));
    yd::test::TempDir dir;
    const QString file = dir.write("fw.bin", QByteArray(60000, '\x5a'));
    ydUpgradeParam p;
    p.json = QJsonDocument(QJsonObject{{"file name", file}, {"file type", "normal"}, {"channel", ""}}).toJson();
    p.receiver = &sink;
    // A user pointer different from the receiver shows that the event carries `user` and not
    // `receiver`.
    p.user = &alarms;
    ydUpgradeContext *u = d->startUpgrade(p);
    ASSERT_NE(u, nullptr);
    ASSERT_TRUE(waitUntil([&] {
        for (const auto &e : sink.ofType(DevEventType::UpgradeProgress))
            if (QJsonDocument::fromJson(e.payload).object().value("status").toString() == "upgrade ok")
                return true;
        return false;
    }, 20000));
    EXPECT_EQ(sink.ofType(DevEventType::UpgradeProgress)[0].user, &alarms);
    // The upgrade is freed before its device is destroyed; the second call covers a null context.
    d->freeUpgrade(u);
    d->freeUpgrade(nullptr);
    // A remote test that the SDK refuses (no test runner here) leaves nothing behind.
    ydRemoteTestParam t;
    t.code = 5;
    t.receiver = &sink;
    EXPECT_EQ(d->startRemoteTest(t), nullptr);
    destroy(d);
}

// Operations on a handle that is not an open session never reach the SDK and
// answer with their refusal values.
TEST_F(DeviceObject, UnregisteredHandlesAreRefused)
{
    ASSERT_TRUE(startSim());
    ydDev *d = loginDevice();
    // A real address that was not registered as a session: the calls have to refuse it by looking
    // it up, since a null check would let it through.
    int notASession = 0;
    void *h = &notASession;
    std::pair<quint64, quint64> times{5, 6};
    struct Case {
        const char *op;
        std::function<qint64()> call;
        // The results are widened to qint64 so that one table holds calls with different return
        // types. Refusals differ by operation, and 0 is also what `enableSound` or `setVolume`
        // return on an open session, so the value alone does not tell a caller that the handle was
        // known.
        qint64 refused;
    } cases[] = {
        {"startLocalRecord", [&] { return d->startLocalRecord(h, "{}"); }, -1},
        {"stopLocalRecord", [&] { return d->stopLocalRecord(h); }, 0},
        {"stopLocalRecordWithInfo", [&] { return d->stopLocalRecordWithInfo(h, times); }, 0},
        {"switchLocalRecordFile", [&] { return d->switchLocalRecordFile(h, "{}"); }, 0},
        {"switchStreamType", [&] { return d->switchStreamType(h, "{}"); }, 0},
        {"setPlayMode", [&] { return d->setPlayMode(h, "{}"); }, 0},
        {"enableSound", [&] { return d->enableSound(h, 1); }, 0},
        {"setVolume", [&] { return d->setVolume(h, 3); }, 0},
        {"getVolume", [&] { return d->getVolume(h); }, 0},
        {"setDisplayProportion", [&] { return d->setDisplayProportion(h, "{}"); }, 0},
        {"getPlayedTimeMs", [&] { return qint64(d->getPlayedTimeMs(h)); }, 0},
        {"seek", [&] { return d->seek(h, "{}"); }, 0},
        {"setFisheyeMode", [&] { return d->setFisheyeMode(h, 1); }, 0},
        {"sendSessionData", [&] { return d->sendSessionData(h, "x", 1); }, -1},
        {"deletePicture", [&] { return d->deletePicture(h, 1); }, 0},
        {"registerDrawCallback", [&] { return d->registerDrawCallback(h, nullptr, nullptr); }, 0},
        {"lostPlay", [&] { return d->lostPlay(h); }, -1},
        {"resetPlay", [&] { return d->resetPlay(h); }, -1},
        {"uploadPictures", [&] { return qint64(d->uploadPictures(h, {QImage(4, 4, QImage::Format_RGB32)}).size()); }, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.call(), c.refused) << c.op;
    EXPECT_EQ(times, (std::pair<quint64, quint64>{5, 6})) << "the out pair stays as it was";
    d->closePreview(h); // nothing to close
    d->stopRecordSearch(h);
    destroy(d);
}

TEST_F(DeviceObject, MissingDeviceInformationLeavesTheObjectAlone)
{
    // A login type no SDK family serves has no device information at all.
    ydDev *d = yd_dev_create(99);
    // The object is filled beforehand to show that a failed call neither clears it nor adds to it.
    QJsonObject info{{"kept", 1}};
    EXPECT_FALSE(d->getDeviceInfo(info));
    EXPECT_EQ(info, QJsonObject({{"kept", 1}}));
    destroy(d);
}

TEST_F(DeviceObject, LiveViewStatusAndPlayerOperationsWhileOpen)
{
    ASSERT_TRUE(startSim({{"size", "160x120"}}));
    ydDev *d = loginDevice();
    ASSERT_TRUE(waitLoginStatus("success"));
    ydSessionParam p;
    p.receiver = &sink;
    p.user = &alarms;
    p.json = "{\"channel\": 1, \"stream type\": \"sub stream\", \"auto connect\": true}";
    // A function of a local struct cannot use the test's automatic variables, so the counter is
    // static. It is atomic because pictures are counted and read on different threads.
    static std::atomic<int> pictures{0};
    struct Pictures {
        static void cb(const YdPlayPicture *, void *) { ++pictures; }
    };
    p.picture = reinterpret_cast<void *>(&Pictures::cb);
    void *h = d->openPreview(p);
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(yd_dev_session_exists(h));
    bool video = false;
    yd_dev_has_open_video(d, &video);
    EXPECT_TRUE(video);
    ASSERT_TRUE(waitUntil([&] {
        // The status is compared letter by letter, so the spelling has to stay as it is or the
        // wait runs out.
        for (const auto &e : sink.ofType(DevEventType::PreviewStatus))
            if (QJsonDocument::fromJson(e.payload).object().value("status").toString() == "network frame arrieved")
                return true;
        return false;
    }, 20000));
    EXPECT_EQ(sink.ofType(DevEventType::PreviewStatus)[0].user, &alarms);
    EXPECT_EQ(d->enableSound(h, 1), 0);
    EXPECT_EQ(d->enableSound(h, 2), 0) << "any other value closes the sound";
    EXPECT_EQ(d->setVolume(h, 50), 0);

    // The same picture as a local session: forwarding while registered.
    local_session_register(h);
    EXPECT_TRUE(local_session_exists(h));
    // Both sides make the same call, one through the device object and one straight to the player,
    // so the test needs no fixed result value.
    EXPECT_EQ(d->setDisplayProportion(h, "{\"proportion\": \"full\"}"), sdk_play_set_render_proportion(0, h, "{\"proportion\": \"full\"}"))
        << "a registered session reaches the player";
    EXPECT_EQ(local_session_enable_sound(3, h, 2), 0) << "any non-zero value opens the sound, ONVIF through the maker's player";
    EXPECT_EQ(local_session_set_volume(3, h, 20), 0);
    yd::test::TempDir dir;
    const std::string file = dir.file("local.rec").toStdString();
    ASSERT_EQ(local_session_start_record(3, h, ("{\"file name\": \"" + file + "\"}").c_str()), 0);
    // More than one key frame interval of pictures goes into the file.
    const int before = pictures;
    ASSERT_TRUE(waitUntil([&] { return pictures >= before + 40; }, 20000));
    std::pair<quint64, quint64> times{0, 0};
    ASSERT_EQ(d->stopLocalRecordWithInfo(h, times), 0);
    EXPECT_GE(times.second, times.first);

    // Unregistering the local session leaves the preview alone (login type
    // 99: no player stops it); a close always answers -1.
    EXPECT_EQ(local_session_close(99, h), -1);
    EXPECT_FALSE(local_session_exists(h));
    EXPECT_EQ(local_session_set_volume(0, h, 20), -1);
    // Proportion answers 0 for an unregistered handle where volume answers -1, as in the table of
    // refusals in the next test.
    EXPECT_EQ(local_session_set_proportion(0, h, "{}"), 0);

    // The count covers the sessions of the whole process, so the test compares it with the value
    // before the close and not with zero.
    const int sessions = yd_dev_session_count();
    d->closePreview(h);
    EXPECT_EQ(yd_dev_session_count(), sessions - 1);
    EXPECT_FALSE(yd_dev_session_exists(h));
    d->closePreview(h); // a second close reaches nothing
    video = false;
    yd_dev_has_open_video(d, &video);
    EXPECT_FALSE(video);

    // The recording's time range, once its player has stopped.
    char range[512];
    ASSERT_EQ(record_file_get_info(3, file.c_str(), range, sizeof range, ""), 0) << "an ONVIF device's file through the maker's player";
    // A time such as "2026-12-01 10:00:00" has 19 characters: 10 for the date, a space and 8 for
    // the time.
    EXPECT_EQ(QJsonDocument::fromJson(range).object().value("begin time").toString().size(), 19);
    // Sixteen bytes cannot hold even one of the two times, so the call has to report the short
    // buffer with -6.
    char tiny[16];
    EXPECT_EQ(record_file_get_info(0, file.c_str(), tiny, sizeof tiny, ""), -6);
    EXPECT_EQ(record_file_get_info(1, file.c_str(), range, sizeof range, ""), -1);
    EXPECT_LT(record_file_get_info(0, (file + ".none").c_str(), range, sizeof range, ""), 0);

    destroy(d);
}

TEST_F(DeviceObject, LocalSessionForwardingRefusesUnknownHandles)
{
    int notASession = 0;
    void *h = &notASession;
    struct Case {
        const char *op;
        std::function<int()> call;
        int refused;
    } cases[] = {
        {"get_played_time", [&] { char b[32]; return local_session_get_played_time(0, h, b, 32); }, -1},
        {"capture", [&] { return local_session_capture(0, h, "{}"); }, -1},
        {"reset_play", [&] { return local_session_reset_play(0, h); }, -1},
        {"adjust_view_area", [&] { const float a[4] = {}; return local_session_adjust_view_area(0, h, a); }, -1},
        {"fish_set_mode", [&] { return local_session_fish_set_mode(0, h, 1); }, -1},
        {"set_play_mode", [&] { return local_session_set_play_mode(0, h, "{}"); }, -1},
        {"enable_sound", [&] { return local_session_enable_sound(0, h, 1); }, -1},
        {"set_volume", [&] { return local_session_set_volume(0, h, 1); }, -1},
        {"fish_control", [&] { return local_session_fish_control(0, h, "{}"); }, -1},
        {"start_record", [&] { return local_session_start_record(0, h, "{}"); }, -1},
        {"stop_record", [&] { return local_session_stop_record(0, h); }, -1},
        {"set_proportion", [&] { return local_session_set_proportion(0, h, "{}"); }, 0},
        {"seek", [&] { return local_session_seek(0, h, "{}"); }, -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.call(), c.refused) << c.op;
    EXPECT_FALSE(local_session_exists(nullptr));
    local_session_register(nullptr);
    EXPECT_FALSE(local_session_exists(nullptr));
    // A status text for a context that is not registered posts nothing.
    ydSessionContext stray(&sink, nullptr, nullptr, DevEventType::LocalPlaybackStatus, nullptr);
    local_session_status_callback("{\"status\": \"late\"}", &stray);
    local_session_status_callback("{}", nullptr);
    // Delivers what is queued for this thread; without it the check for an empty sink would pass
    // even if an event had been posted.
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(sink.got.empty());
}

// Record searches stopped while their answers are on the way: after the stop
// returned, no further event of that search is posted.
TEST_F(DeviceObject, NoSessionEventAfterItsClose)
{
    QJsonArray records;
    // Forty half-hour records on one day: 0 to 23 fill the hours 00 to 23, then 24 to 39 repeat 00
    // to 15. Record 27, for example, runs from 03:00:00 to 03:30:00.
    for (int i = 0; i < 40; ++i)
        records.append(QJsonObject{{"channel", 0}, {"begin", QString("2024-02-03 %1:00:00").arg(i % 24, 2, 10, QChar('0'))},
                                   {"end", QString("2024-02-03 %1:30:00").arg(i % 24, 2, 10, QChar('0'))}});
    ASSERT_TRUE(startSim({{"records", records}}));
    ydDev *d = loginDevice();
    ASSERT_TRUE(waitLoginStatus("success"));
    const int sessions = yd_dev_session_count();
    int withResults = 0;
    for (int round = 0; round < 30; ++round) {
        // A made-up pointer value, different in each round, that serves only as a tag to tell the
        // events of one search from those of the others.
        void *user = reinterpret_cast<void *>(quintptr(0x1000 + round));
        ydTaskParam t;
        t.receiver = &sink;
        t.user = user;
        t.json = "{\"channel\": 0, \"begin time\": \"2024-02-03 00:00:00\", \"end time\": \"2024-02-03 23:59:59\"}";
        void *h = d->searchRecordByDay(t);
        ASSERT_NE(h, nullptr);
        // Odd rounds stop after a first result, or after two seconds without one; even rounds stop
        // at once. That puts the stop at different points of the answer.
        if (round % 2)
            waitUntil([&] { return sink.count(DevEventType::RecordSearchByDay, user) > 0; }, 2000);
        d->stopRecordSearch(h);
        QCoreApplication::sendPostedEvents(); // everything posted before the stop returned
        // Counted after the queue is delivered, so events posted in time are not taken for late
        // ones.
        const size_t atStop = sink.count(DevEventType::RecordSearchByDay, user);
        withResults += atStop > 0;
        // A later search on the same connection proves the stopped search's
        // answer has been read by now.
        ydTaskParam probe;
        probe.receiver = &sink;
        probe.user = &probe;
        probe.json = "{\"time\": \"2024-1\"}";
        void *p = d->searchRecordByMonth(probe);
        ASSERT_TRUE(waitUntil([&] {
            for (const auto &e : sink.ofType(DevEventType::RecordSearchByMonth))
                if (e.user == &probe && !e.hasData)
                    return true; // the end of the search: no payload
            return false;
        }));
        d->stopRecordSearch(p);
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(sink.count(DevEventType::RecordSearchByDay, user), atStop) << "round " << round;
        // `probe` may get the same address in the next round, and an old end event left here would
        // then end that round's wait before its own search was answered.
        sink.got.clear();
    }
    // Without a round that had results before its stop, the comparisons above could hold simply
    // because no search was answered.
    EXPECT_GT(withResults, 0);
    EXPECT_EQ(yd_dev_session_count(), sessions);
    destroy(d);
}

// Logout while the login callback is still handling "success": the
// destruction waits for it, the result is delivered once, nothing follows.
TEST_F(DeviceObject, LogoutWhileTheLoginCallbackIsInFlight)
{
    ASSERT_TRUE(startSim());
    // The destruction blocks while the login callback is held, so it runs on a worker thread and
    // leaves this one free to release the callback.
    ydDevThread worker;
    for (int round = 0; round < 5; ++round) {
        sink.got.clear();
        {
            // The hold is set before the login starts, so the callback cannot slip through. Old
            // registrations are dropped for the new round.
            std::lock_guard<std::mutex> g(alarms.mu);
            alarms.hold = true;
            alarms.registrations.clear();
        }
        ydDev *d = loginDevice();
        {
            std::unique_lock<std::mutex> g(alarms.mu);
            ASSERT_TRUE(alarms.cv.wait_for(g, std::chrono::seconds(10), [&] { return alarms.holding; }));
        }
        // The login callback now holds the device lock inside its "success" handling.
        std::atomic<bool> destroyed{false};
        worker.postDestroyDevice(d);
        // Queued behind the destruction, so the flag is set once that has finished. The assignment
        // yields true, which becomes the work's result 1. The wait below also keeps the flag alive
        // until the worker has written it.
        worker.postWork([&](QSharedPointer<ydconRef>) { return int(destroyed = true); });
        EXPECT_FALSE(destroyed) << "the destruction cannot finish while the callback runs";
        alarms.release();
        ASSERT_TRUE(waitUntil([&] { return destroyed.load(); }));
        QCoreApplication::sendPostedEvents();
        size_t successes = 0;
        for (const auto &e : sink.ofType(DevEventType::LoginResult))
            successes += QJsonDocument::fromJson(e.payload).object().value("status").toString() == "success";
        EXPECT_EQ(successes, 1u) << "round " << round;
        // Taken after the queue is delivered, so anything beyond this number came after the
        // logout.
        const size_t events = sink.got.size();
        // Reports sent after the logout find no device object.
        sim.command("sdk", "report", {{"report", QJsonObject{{"kind", 113}, {"text", "late"}}}});
        ASSERT_TRUE(waitUntil([&] { return stats().value("controls").toInt() == 0; }));
        QCoreApplication::processEvents();
        EXPECT_EQ(sink.got.size(), events);
        // Runs only if the count grew, and then names each extra event.
        for (size_t i = events; i < sink.got.size(); ++i)
            ADD_FAILURE() << "late event " << sink.got[i].type << " " << sink.got[i].alarmType << " " << sink.got[i].payload.constData();
    }
}

} // namespace
