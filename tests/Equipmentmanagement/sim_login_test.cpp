// Device records logged in to simulated devices of the SDK protocol over
// loopback: success, refusals, connection loss and return, logout.
#include "record_fixture.h"

#include "devevents.h"
#include "language_text.h"
#include "deviceeventrelay.h"
#include "ydchanneldata.h"
#include "yddev.h"
#include "yddevparamwrap.h"
#include "yddevregistry.h"
#include "yddevthread.h"

#include <QJsonArray>
#include <QMutex>
#include <QPointer>
#include <QSignalSpy>

#include <memory>

namespace {

using rectest::SimRecordTest;
using yd::test::waitUntil;

// Records the statuses a record passes through.
struct StatusTrail {
    explicit StatusTrail(DeviceIteminfo &d)
    {
        QObject::connect(&d, &DeviceIteminfo::sendConnectStatus, &d,
                         [this](int status, bool, int) { seen << status; });
    }
    bool saw(int s) const { return seen.contains(s); }
    QList<int> seen;
};

// Logs a record set up for the simulator in, with the 4 channels the
// simulator's device has, and waits until it is connected.
::testing::AssertionResult loginWithFourChannels(DeviceIteminfo &d)
{
    d.m_channelNum = 4;
    d.login(true, true, QString());
    if (waitUntil([&] { return d.m_connStatus == 1; }))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "not connected, status " << d.m_connStatus;
}

TEST_F(SimRecordTest, LoginSucceedsAndLogsOut)
{
    ASSERT_TRUE(startSim(QJsonObject{{"kind", "nvr"}, {"channels", 4}}));
    DeviceIteminfo d(true);
    setUpRecord(d);
    d.m_channelNum = 4; // the stored channels match: no channel rows to write
    QSignalSpy success(&d, &DeviceIteminfo::loginSuccess);
    StatusTrail trail(d);

    d.login(true, true, QString());
    ASSERT_NE(d.connection(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return d.m_connStatus == 1; }));
    EXPECT_EQ(success.count(), 1);
    EXPECT_TRUE(d.m_loggedIn);
    EXPECT_TRUE(d.m_secondLogin);
    EXPECT_EQ(d.m_onlineState, 0);
    EXPECT_EQ(d.m_devType, 3);
    EXPECT_EQ(d.m_channelNum, 4u);
    EXPECT_FALSE(d.m_loginTime.isEmpty());
    EXPECT_EQ(d.m_mac, "00-11-22-33-44-55");
    EXPECT_TRUE(d.m_offlineAlarmArmed);
    EXPECT_FALSE(d.m_offlineAnnounced);
    EXPECT_EQ(env.watchdogConnects, 1);
    EXPECT_GE(env.onlineAnnouncements, 1);
    EXPECT_TRUE(trail.saw(1));
    EXPECT_EQ(d.paramWrap()->abilities.size(), 4);

    // A second login while logged in creates no second device object.
    ydDev *conn = d.connection();
    d.login(true, true, QString());
    EXPECT_EQ(d.connection(), conn);

    d.logout(false, false, true, true);
    EXPECT_EQ(d.connection(), nullptr);
    EXPECT_EQ(d.m_connStatus, -1);
    EXPECT_FALSE(d.m_loggedIn);
    EXPECT_EQ(d.m_onlineState, 1);
    ASSERT_TRUE(waitUntil([&] { return worker.done() == worker.posted(); }));
    EXPECT_EQ(worker.posted(), 1);
    EXPECT_FALSE(yd_dev_is_registered(conn));
    // A second logout finds no device object and posts nothing.
    d.logout(false, false, true, true);
    EXPECT_EQ(worker.posted(), 1);
}

TEST_F(SimRecordTest, FaceCapableDeviceSubscribesToAiAlarmsUntilLogout)
{
    // Bit 6 of the first ability word: face configuration.
    ASSERT_TRUE(startSim(QJsonObject{{"device_info", QJsonObject{{"ControlBitArray0", 0x40}}}}));
    DeviceIteminfo d(true);
    setUpRecord(d);
    QSignalSpy faceAlarm(&d, &DeviceIteminfo::supportFaceAlarm);
    ASSERT_TRUE(loginWithFourChannels(d));
    EXPECT_TRUE(d.m_supportFaceOp);
    EXPECT_EQ(env.faceSessionsOpened, 1);
    EXPECT_EQ(d.m_faceAlarmSession, &env.faceSessionToken);
    EXPECT_EQ(faceAlarm.count(), 1);
    d.logout(false, false, true, true);
    // The alarm subscription, then the face parameter session that the
    // information query opened for the face-capable device.
    ASSERT_EQ(env.faceSessionsClosed.size(), 2);
    EXPECT_EQ(env.faceSessionsClosed[0].first, &env.faceSessionToken);
    EXPECT_FALSE(env.faceSessionsClosed[0].second);
    EXPECT_TRUE(env.faceSessionsClosed[1].second);
    EXPECT_EQ(d.m_faceAlarmSession, nullptr);
    EXPECT_EQ(d.m_httpClientSession, nullptr);
}

TEST_F(SimRecordTest, WrongPasswordEndsTheLoginWithStatus5)
{
    ASSERT_TRUE(startSim());
    DeviceIteminfo d(true);
    setUpRecord(d, "wrong");
    d.login(true, true, QString());
    ASSERT_TRUE(waitUntil([&] { return d.m_connStatus == 5; }));
    EXPECT_EQ(d.connection(), nullptr);
    EXPECT_FALSE(d.m_loggedIn);
    // No retry follows: once the device object is gone the simulator sees
    // no further logins, and the status stays.
    ASSERT_TRUE(waitUntil([&] { return worker.done() == worker.posted(); }));
    EXPECT_EQ(worker.posted(), 1);
    const int failed = sim.command("sdk", "stats")["failed_logins"].toInt();
    waitUntil([] { return false; }, 300);
    EXPECT_EQ(sim.command("sdk", "stats")["failed_logins"].toInt(), failed);
    EXPECT_EQ(d.m_connStatus, 5);
}

TEST_F(SimRecordTest, RefusalsByCode)
{
    // The program's texts, which the refusals name.
    if (!languageTextTable() || languageTextTable()->count <= 2800)
        loadLanguageTable(yd::test::binDir() + "/Language/ENU.xml");
    // Login answer codes of the simulated device, the status they end in
    // and the reason the operator reads (0: not looked at here).
    const struct { int loginCode; int status; bool endsLogin; int reason; } cases[] = {
        {113, 12, true, 0},     // address locked (a count-down text)
        {153, 16, true, 1745},  // login failed or blocked
        {110, 9, true, 301},    // user disabled
        {106, 6, true, 313},    // no right
        {107, 7, false, 0},     // address filtered: the SDK keeps trying
        // A web interface version the client cannot use: it used to be no
        // status at all, the device showed "connecting" for ever.
        {158, 20, true, 3507},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(startSim(QJsonObject{{"login_code", c.loginCode}}));
        DeviceIteminfo d(true);
        setUpRecord(d);
        // The trail, not a look at the status between turns: where the SDK
        // keeps trying, the refusal's status lasts only until the attempt's
        // close, and on a loaded machine both can arrive in one turn.
        StatusTrail trail(d);
        d.login(true, true, QString());
        ASSERT_TRUE(waitUntil([&] { return trail.saw(c.status); })) << c.loginCode;
        EXPECT_EQ(d.connection() == nullptr, c.endsLogin) << c.loginCode;
        if (c.endsLogin) {
            EXPECT_EQ(d.m_connStatus, c.status) << c.loginCode;
        }
        if (c.reason) {
            EXPECT_FALSE(languageText(c.reason).isEmpty()) << c.reason;
            EXPECT_EQ(d.failureText(), languageText(c.reason)) << c.loginCode;
        }
        d.logout(false, false, true, true);
        sim.stop();
    }
}

TEST_F(SimRecordTest, OfflineWhenNothingAnswers)
{
    const quint16 closed = yd::test::closedTcpPort();
    DeviceIteminfo d(true);
    setUpRecord(d);
    d.m_mediaPort = closed;
    d.m_port = closed;
    StatusTrail trail(d);
    d.login(true, true, QString());
    ASSERT_TRUE(waitUntil([&] { return d.m_connStatus == 2; }));
    EXPECT_TRUE(trail.saw(0));
    EXPECT_NE(d.connection(), nullptr); // the SDK keeps trying
    d.logout(false, false, true, true);
}

TEST_F(SimRecordTest, ReconnectsWhenTheDeviceComesBack)
{
    ASSERT_TRUE(startSim());
    DeviceIteminfo d(true);
    setUpRecord(d);
    ASSERT_TRUE(loginWithFourChannels(d));

    sim.kill();
    ASSERT_TRUE(waitUntil([&] { return d.m_connStatus == 2; }));
    EXPECT_FALSE(d.m_loggedIn);
    EXPECT_EQ(d.m_onlineState, 2);
    ASSERT_EQ(env.alarms.size(), 1);
    EXPECT_EQ(env.alarms[0].kind, 17);
    EXPECT_EQ(env.offlineAnnouncements, 1);

    ASSERT_TRUE(restartSim());
    ASSERT_TRUE(waitUntil([&] { return d.m_connStatus == 1; }));
    EXPECT_TRUE(d.m_loggedIn);
    EXPECT_EQ(d.m_closeCount, 0);
    EXPECT_EQ(d.m_onlineState, 0);
    d.logout(false, false, true, true);
}

TEST_F(SimRecordTest, TooManyUsersHoldsWhileRefusedAndGoesOfflineWhenGone)
{
    ASSERT_TRUE(startSim(QJsonObject{{"login_code", 108}}));
    DeviceIteminfo d(true);
    setUpRecord(d);
    d.login(true, true, QString());
    ASSERT_TRUE(waitUntil([&] { return d.m_connStatus == 8; }));
    StatusTrail trail(d);
    // Several more refused attempts: the status stays 8.
    ASSERT_TRUE(waitUntil([&] { return sim.command("sdk", "stats")["failed_logins"].toInt() >= 5; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(d.m_connStatus, 8);
    EXPECT_TRUE(trail.seen.isEmpty());

    sim.kill();
    ASSERT_TRUE(waitUntil([&] { return d.m_connStatus == 2; }));
    d.logout(false, false, true, true);
}

TEST_F(SimRecordTest, TokenAndCookieStayOutOfEventsAndLogs)
{
    static QMutex logMu;
    static QStringList logLines;
    logLines.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &m) {
        QMutexLocker g(&logMu);
        logLines << m;
    });
    const QString token = "TOKEN-5ecret-71d2";
    const QString cookie = "session=C00KIE-9a7f";
    ASSERT_TRUE(startSim(QJsonObject{{"login_code", 151},
                                     {"device_info_text", "{\"result\":\"success\",\"data\":{\"dev_type\":5}}"}},
                         QJsonObject(), true));
    const int httpPort = sim.port("http_api");
    // The device reports its web API on the simulator's HTTP face.
    sim.command("sdk", "set",
                QJsonObject{{"config", QJsonObject{{"http_info", QJsonObject{{"token", token},
                                                                            {"cookie", cookie},
                                                                            {"protocol", "http"},
                                                                            {"real_port", httpPort},
                                                                            {"ip", "127.0.0.1"},
                                                                            {"port", httpPort}}}}}});
    DeviceIteminfo d(true);
    setUpRecord(d);
    d.m_channelNum = 4;
    QStringList eventTexts;
    struct Filter : QObject {
        QStringList *out;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (int(e->type()) == 1000)
                *out << QString::fromUtf8(static_cast<QDevDataEvent *>(e)->payload());
            return false;
        }
    } filter;
    filter.out = &eventTexts;
    d.installEventFilter(&filter);

    d.login(true, true, QString());
    const bool online = waitUntil([&] { return d.m_connStatus == 1; });
    // Login success asks the device its pages, OSD range, base information
    // and account settings, one request at a time.
    const QStringList wanted{"/API/Login/DevicePage/Get", "/API/ChannelConfig/OSD/Range",
                             "/API/SystemInfo/Base/Get", "/API/SystemConfig/User/Get"};
    QJsonArray requests;
    const bool asked = waitUntil([&] {
        requests = sim.command("http_api", "requests")["requests"].toArray();
        QStringList paths;
        for (const QJsonValue &r : requests)
            paths << r.toObject()["path"].toString();
        for (const QString &w : wanted)
            if (!paths.contains(w))
                return false;
        return true;
    });
    d.logout(false, false, true, true);
    waitUntil([&] { return worker.done() == worker.posted(); });
    qInstallMessageHandler(previous);
    ASSERT_TRUE(online);

    EXPECT_TRUE(asked) << QJsonDocument(requests).toJson().left(2000).toStdString()
                       << logLines.filter("DeviceIteminfo").join("\n").left(3000).toStdString();
    for (const QJsonValue &r : requests) {
        const QJsonObject h = r.toObject()["headers"].toObject();
        if (r.toObject()["path"].toString() == "/API/Web/Logout")
            continue;
        EXPECT_EQ(h["X-csrftoken"].toString(), token) << r.toObject()["path"].toString().toStdString();
        EXPECT_EQ(h["Cookie"].toString(), cookie);
    }
    EXPECT_EQ(d.m_token, token);
    EXPECT_EQ(d.m_cookie, cookie);
    EXPECT_EQ(d.m_webPort, httpPort);
    EXPECT_EQ(d.m_portType, 0);
    ASSERT_FALSE(eventTexts.isEmpty());
    for (const QString &t : eventTexts) {
        EXPECT_FALSE(t.contains(token)) << t.toStdString();
        EXPECT_FALSE(t.contains("C00KIE")) << t.toStdString();
    }
    QMutexLocker g(&logMu);
    ASSERT_FALSE(logLines.isEmpty());
    for (const QString &l : logLines) {
        EXPECT_FALSE(l.contains(token)) << l.toStdString();
        EXPECT_FALSE(l.contains("C00KIE")) << l.toStdString();
    }
}

TEST_F(SimRecordTest, LogoutWhileCallbacksAreInFlight)
{
    ASSERT_TRUE(startSim());
    DeviceIteminfo d(true);
    setUpRecord(d);
    d.m_channelNum = 4;
    // Log in and out again and again while the SDK is still reporting the
    // previous connection; late reports find no device object and are dropped.
    for (int i = 0; i < 20; ++i) {
        d.login(true, true, QString());
        if (i % 2)
            waitUntil([&] { return d.m_connStatus == 1; });
        d.logout(false, false, true, true);
        EXPECT_EQ(d.connection(), nullptr);
    }
    ASSERT_TRUE(waitUntil([&] { return worker.done() == worker.posted(); }));
    EXPECT_EQ(worker.posted(), 20);
    // Whatever was still queued for the record is dropped.
    QCoreApplication::processEvents();
    EXPECT_EQ(d.m_connStatus, -1);
    EXPECT_FALSE(d.m_loggedIn);
    // The record logs in normally afterwards.
    d.login(true, true, QString());
    ASSERT_TRUE(waitUntil([&] { return d.m_connStatus == 1; }));
    d.logout(false, false, true, true);
}

TEST_F(SimRecordTest, RecordDeletedBeforeItsDeviceObjectGetsNoLateReports)
{
    ASSERT_TRUE(startSim());
    worker.hold(true); // the device worker thread is busy: the device object outlives the record
    auto d = std::make_unique<DeviceIteminfo>(true);
    setUpRecord(*d);
    ASSERT_TRUE(loginWithFourChannels(*d));
    ydDev *conn = d->connection();
    d->logout(false, false, true, true);
    d.reset();
    // The device keeps reporting to the logged-out device object.
    sim.command("sdk", "kick");
    waitUntil([] { return false; }, 300);
    EXPECT_TRUE(yd_dev_is_registered(conn));
    worker.hold(false);
    ASSERT_TRUE(waitUntil([&] { return worker.done() == worker.posted(); }));
    EXPECT_FALSE(yd_dev_is_registered(conn));
    QCoreApplication::processEvents();
}

TEST_F(SimRecordTest, ReportsOfTheLoggedOutDeviceObjectDoNotReachTheNextLogin)
{
    ASSERT_TRUE(startSim());
    worker.hold(true);
    DeviceIteminfo d(true);
    setUpRecord(d);
    ASSERT_TRUE(loginWithFourChannels(d));
    d.logout(false, false, true, true);
    // The next login's device points at a port where nothing answers; the
    // old device object is still connected to the simulator.
    d.m_mediaPort = yd::test::closedTcpPort();
    StatusTrail trail(d);
    d.login(true, true, QString());
    sim.command("sdk", "kick"); // the old connection drops and comes back
    ASSERT_TRUE(waitUntil([&] { return d.m_connStatus == 2; }));
    waitUntil([] { return false; }, 300);
    EXPECT_FALSE(trail.saw(1)); // no "success" of the old device object
    EXPECT_NE(d.m_connStatus, 1);
    worker.hold(false);
    d.logout(false, false, true, true);
}

TEST_F(SimRecordTest, P2pServerRestartLogsP2pDevicesInAgain)
{
    ASSERT_TRUE(startSim());
    // An address login ignores the restart.
    DeviceIteminfo a(true);
    setUpRecord(a);
    ASSERT_TRUE(loginWithFourChannels(a));
    ydDev *first = a.connection();
    a.ResetLoginDev();
    EXPECT_EQ(a.connection(), first);

    // A P2P login logs out and in again with the address it reported.
    DeviceIteminfo p(true);
    setUpRecord(p);
    p.m_p2pType = 1;
    p.m_p2pId = "127.0.0.1";
    ASSERT_TRUE(loginWithFourChannels(p));
    EXPECT_EQ(env.watchdogConnects, 2);
    ydDev *before = p.connection();
    const int posted = worker.posted();
    p.ResetLoginDev();
    EXPECT_EQ(worker.posted(), posted + 1);
    EXPECT_NE(p.connection(), nullptr);
    EXPECT_EQ(p.m_connStatus, -1);
    ASSERT_TRUE(waitUntil([&] { return p.m_connStatus == 1; }));
    EXPECT_NE(p.connection(), before);
    p.logout(false, false, true, true);
    a.logout(false, false, true, true);
}

TEST_F(SimRecordTest, LogoutWhileQuittingLeavesTheDeviceObject)
{
    ASSERT_TRUE(startSim());
    DeviceIteminfo d(true);
    setUpRecord(d);
    ASSERT_TRUE(loginWithFourChannels(d));
    ydDev *conn = d.connection();
    DeviceRecordEnv::setQuitting(true);
    d.logout(false, false, true, true);
    EXPECT_EQ(d.connection(), nullptr);
    EXPECT_EQ(worker.posted(), 0);
    EXPECT_TRUE(yd_dev_is_registered(conn));
    // The program releases the SDK as a whole at exit; here the test does it.
    devBase *b = conn;
    yd_dev_destroy(&b);
    // Logging in while quitting creates nothing.
    d.login(true, true, QString());
    EXPECT_EQ(d.connection(), nullptr);
}

// A login's relay is freed once its device object is gone: after the
// worker's destroy job, and also when that job was dropped because the
// program quits and the device object is destroyed later (at the release of
// the SDKs). While the device object lives, the relay stays for its reports.
TEST_F(SimRecordTest, ALoginsRelayIsFreedWithItsDeviceObject)
{
    ASSERT_TRUE(startSim());
    const struct {
        const char *name;
        bool quitting;
    } cases[] = {{"logout", false}, {"logout while quitting", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        DeviceRecordEnv::setQuitting(false);
        DeviceIteminfo d(true);
        setUpRecord(d);
        ASSERT_TRUE(loginWithFourChannels(d));
        QPointer<QObject> relay(d.eventRelay());
        ASSERT_FALSE(relay.isNull());
        ydDev *conn = d.connection();
        DeviceRecordEnv::setQuitting(c.quitting);
        d.logout(false, false, true, true);
        EXPECT_EQ(d.eventRelay(), nullptr);
        if (c.quitting) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_FALSE(relay.isNull()) << "freed while its device object may still report";
            devBase *b = conn;
            yd_dev_destroy(&b);
        }
        EXPECT_TRUE(waitUntil([&] { return relay.isNull(); }));
    }
}

TEST_F(SimRecordTest, IpcWithOneChannelAndZeroChannel)
{
    // Kind 0 with one channel is an IPC; a zero channel adds one channel.
    ASSERT_TRUE(startSim(QJsonObject{{"channels", 1},
                                     {"device_info", QJsonObject{{"dev_type", 0}, {"ChannelNum", 1}}}}));
    DeviceLoginMode = 1; // channel records of the record itself, no database
    DeviceIteminfo d(true);
    setUpRecord(d);
    QSignalSpy preview(&d, &DeviceIteminfo::openPreviewForDevLogin);
    d.login(true, true, QString());
    ASSERT_TRUE(waitUntil([&] { return d.m_connStatus == 1; }));
    EXPECT_EQ(d.m_devType, 4);
    EXPECT_TRUE(d.isIpc());
    EXPECT_EQ(d.m_channelNum, 1u);
    ASSERT_EQ(d.m_channels.size(), 1);
    EXPECT_EQ(d.m_channels[0]->listVideoState, 0); // an IPC channel is online with the login
    EXPECT_TRUE(d.m_channels[0]->online);
    EXPECT_GE(preview.count(), 1);
    ASSERT_FALSE(env.served.isEmpty());
    EXPECT_EQ(env.served.last().second, DeviceRecordEnv::ServedBySdk);

    d.logout(false, false, true, true);
    EXPECT_EQ(d.m_channels[0]->listVideoState, 1);
    EXPECT_FALSE(d.m_channels[0]->online);
}

TEST_F(SimRecordTest, ZeroChannelCountsAsOneMoreChannel)
{
    ASSERT_TRUE(startSim(QJsonObject{{"channels", 8},
                                     {"device_info", QJsonObject{{"ChannelNum", 8},
                                                                 {"u8", QJsonObject{{"247", 2}}}}}}));
    DeviceLoginMode = 1;
    DeviceIteminfo d(true);
    setUpRecord(d);
    d.login(true, true, QString());
    ASSERT_TRUE(waitUntil([&] { return d.m_connStatus == 1; }));
    EXPECT_EQ(d.m_channelNum, 9u);
    ASSERT_EQ(d.m_channels.size(), 9);
    EXPECT_EQ(d.m_channels.last()->name(), "Zero Ch");
    EXPECT_EQ(d.m_loginInfo["ChannelNum"].toInt(), 9);
    d.logout(false, false, true, true);
}

TEST_F(SimRecordTest, DeviceLoginModeCancelsTheFactoryPassword)
{
    // The device reports an administrator login (byte 173 of its record).
    ASSERT_TRUE(startSim(QJsonObject{{"password", "12345678"},
                                     {"device_info", QJsonObject{{"u8", QJsonObject{{"173", 1}}}}}}));
    DeviceRecordConfig saved = DeviceRecordEnv::config();
    DeviceRecordEnv::config().relayMode = true;
    DeviceRecordEnv::config().factoryDefaultPassword = "12345678";
    DeviceLoginMode = 1;
    for (const char *password : {"12345678", "another"}) {
        sim.command("sdk", "set", QJsonObject{{"config", QJsonObject{{"password", password}}}});
        DeviceIteminfo d(true);
        setUpRecord(d, password);
        d.m_channelNum = 4;
        QSignalSpy cancel(&d, &DeviceIteminfo::devLoginCancel);
        d.login(true, true, QString());
        const bool factory = QLatin1String(password) == QLatin1String("12345678");
        if (factory) {
            EXPECT_TRUE(waitUntil([&] { return cancel.count() > 0; })) << password;
            EXPECT_NE(d.m_connStatus, 1);
            EXPECT_FALSE(d.m_loggedIn);
        } else {
            EXPECT_TRUE(waitUntil([&] { return d.m_connStatus == 1; })) << password;
            EXPECT_EQ(cancel.count(), 0);
        }
        d.logout(false, false, true, true);
    }
    DeviceRecordEnv::config() = saved;
}

} // namespace

namespace {

// Without an environment of its own the record hands its device object to
// the program's device worker thread.
// The default environment, without the P2P server watchdog (whose first use
// starts the P2P server process).
class NoWatchdogEnv : public DeviceRecordEnv {
public:
    void connectP2pWatchdog(DeviceIteminfo *) override {}
};

TEST(DeviceRecordWorker, LogoutDestroysTheDeviceObjectOnTheWorkerThread)
{
    YdNetStandInSetRetryInterval(50);
    NoWatchdogEnv env;
    DeviceRecordEnv::install(&env);
    yd::test::DevSimProcess sim;
    ASSERT_TRUE(sim.start({"sdk"}, QJsonObject{{"sdk", QJsonObject()}}));
    DeviceIteminfo d(true);
    d.m_address = "127.0.0.1";
    d.m_loginPortType = 2;
    d.m_mediaPort = sim.port("sdk");
    d.m_user = "admin";
    d.m_password = "admin";
    d.m_channelNum = 4;
    d.login(true, true, QString());
    ASSERT_TRUE(yd::test::waitUntil([&] { return d.m_connStatus == 1; }));
    ydDev *conn = d.connection();
    d.logout(false, false, true, true);
    EXPECT_TRUE(yd::test::waitUntil([&] { return !yd_dev_is_registered(conn); }));
    EXPECT_NE(DeviceRecordEnv::instance()->devThread(), nullptr);
    EXPECT_TRUE(DeviceRecordEnv::instance()->devThread()->isRunning());
    DeviceRecordEnv::install(nullptr);
}

} // namespace

namespace {

// The environment that records the record's calls but opens and closes the
// AI alarm subscription on the real device object.
class RealFaceEnv : public rectest::RecordingEnv {
public:
    void *openFaceAlarmReport(DeviceIteminfo *d) override { return DeviceRecordEnv::openFaceAlarmReport(d); }
    void closeFaceSession(DeviceIteminfo *d, void *s, bool checked) override
    {
        DeviceRecordEnv::closeFaceSession(d, s, checked);
    }
};

TEST_F(SimRecordTest, AiAlarmSubscriptionIsASessionOfTheDeviceObject)
{
    ASSERT_TRUE(startSim(QJsonObject{{"device_info", QJsonObject{{"ControlBitArray0", 0x40}}}}));
    RealFaceEnv faceEnv;
    faceEnv.worker = &worker;
    DeviceRecordEnv::install(&faceEnv);
    DeviceIteminfo d(true);
    setUpRecord(d);
    d.m_channelNum = 4;
    const int before = yd_dev_session_count();
    d.login(true, true, QString());
    ASSERT_TRUE(waitUntil([&] { return d.m_connStatus == 1; }));
    const bool opened = d.m_faceAlarmSession != nullptr;
    const int during = yd_dev_session_count();
    d.logout(false, false, true, true);
    const int after = yd_dev_session_count();
    DeviceRecordEnv::install(&env);
    ASSERT_TRUE(opened);
    // The alarm subscription and the face parameter session of the
    // information query are open while logged in; logout closes both.
    EXPECT_EQ(during, before + 2);
    EXPECT_EQ(after, before);
    EXPECT_EQ(d.m_faceAlarmSession, nullptr);
    EXPECT_EQ(d.m_httpClientSession, nullptr);
}

} // namespace
