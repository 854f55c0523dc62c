// The session to a device on a switch port against the simulated device:
// the local check through the P2P server stand-in, the login through a
// device object, the upgrade over the web API (salted proof, token, raw
// upload) and through the SDK, and how refusals and lost logins end.
#include "switch_subdevice_fixture.h"

#include "devevents.h"
#include "devicerecordenv.h"
#include "yddevregistry.h"
#include "ydswsubhttpobj.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>

using namespace subdevtest;
using yd::test::waitUntil;

namespace {

// Posts a login status report to the session as the device layer does.
void postLoginReport(YdSubDevInfo &s, const QJsonObject &report)
{
    const QByteArray text = QJsonDocument(report).toJson(QJsonDocument::Compact);
    QCoreApplication::postEvent(&s, new QDevDataEvent(DevEventType::LoginResult, text.constData(), &s));
    QCoreApplication::processEvents();
}

struct WebUpgradeCase {
    const char *name;
    WebAccess access;
    bool compressedTokenRequest; // the token request body went through gzip
};

class SubDeviceSession : public SubDeviceSim {};

TEST_F(SubDeviceSession, UpgradesOverTheWebApiWithTheSaltedProofUnlessInsideTls)
{
    // Over plain HTTP the password never goes in clear, also when the
    // device does not ask for protection; inside TLS it may.
    const WebUpgradeCase cases[] = {
        {"http, unprotected", {false, false, false}, false},
        {"http, protected, gzip", {false, true, true}, true},
        {"https, unprotected, gzip", {true, false, true}, true},
        {"https, protected", {true, true, false}, false},
    };
    const QByteArray firmware = subFirmware(300 * 1024);
    for (const WebUpgradeCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A slow link: the progress climbs while the upload is under way.
        ASSERT_TRUE(startWeb(QJsonObject{{"read_pause", 0.25}}));
        ASSERT_TRUE(startSdk(151, c.access));
        ASSERT_TRUE(startP2p(webPort(false), sdkPort()));
        auto s = session(webPort(false));
        QList<int> progress;
        QObject::connect(s.get(), &YdSubDevInfo::sendUpdateModel, [&] {
            if (s->m_status == YdSubDevInfo::Upgrading)
                progress << s->m_progress;
        });
        QSignalSpy updates(s.get(), &YdSubDevInfo::sendUpdateModel);
        s->httpCheck();
        ASSERT_TRUE(waitUntil([&] { return s->m_port == sdkPort(); })) << "the check gives the media port";
        EXPECT_GE(updates.count(), 1);
        EXPECT_EQ(s->checkRecord().ipAddress, "127.0.0.1");

        upgrade(*s, firmware);
        ASSERT_TRUE(waitEnded(*s));
        EXPECT_EQ(s->m_status, YdSubDevInfo::UpgradeDone);
        EXPECT_EQ(s->m_progress, 100);
        EXPECT_EQ(s->m_protocol, c.access.https ? 1 : 0);
        EXPECT_EQ(s->m_loginPort, webPort(c.access.https)) << "requests go where the login report says";

        const QJsonObject state = upgradeState();
        const QJsonArray uploads = state.value("uploads").toArray();
        ASSERT_EQ(uploads.size(), 1);
        EXPECT_EQ(uploads[0].toObject().value("sha256").toString(), subSha256(firmware));
        EXPECT_TRUE(uploads[0].toObject().value("complete").toBool());
        const bool clearAllowed = c.access.https && !c.access.passwordEnc;
        EXPECT_EQ(state.value("clear_passwords").toInt(), clearAllowed ? 1 : 0);
        EXPECT_EQ(webRequests("/API/Maintenance/TransKey/Get").size(), clearAllowed ? 0 : 1);

        const QList<QJsonObject> token = webRequests("/API/Maintenance/SystemUpgrade/Token");
        ASSERT_EQ(token.size(), 1);
        const QJsonObject headers = token[0].value("headers").toObject();
        EXPECT_EQ(headers.value("X-csrftoken").toString(), "csrf-sub-1");
        EXPECT_EQ(headers.value("Cookie").toString(), "session=sub-1");
        EXPECT_EQ(token[0].value("raw_gzip").toBool(), c.compressedTokenRequest);
        EXPECT_EQ(headers.contains("Content-Encoding"), c.compressedTokenRequest);
        const QJsonObject data =
            QJsonDocument::fromJson(token[0].value("body").toString().toUtf8()).object().value("data").toObject();
        EXPECT_EQ(data.value("file_name").toString(), "ipc_fw.bin");
        EXPECT_EQ(data.value("file_size").toInt(), firmware.size());
        ASSERT_EQ(data.value("upgrade_head").toArray().size(), 1024);
        EXPECT_EQ(data.value("upgrade_head").toArray().at(1023).toInt(), int(quint8(firmware.at(1023))));
        EXPECT_EQ(data.contains("secondary_authentication"), clearAllowed);
        EXPECT_EQ(data.contains("base_secondary_authentication"), !clearAllowed);
        const QList<QJsonObject> upload = webRequests("/API/Maintenance/SystemUpgrade/Upgrade");
        ASSERT_EQ(upload.size(), 1);
        EXPECT_FALSE(upload[0].value("headers").toObject().contains("Content-Encoding"));

        ASSERT_FALSE(progress.isEmpty()) << "the bar moves during the upload";
        for (int i = 1; i < progress.size(); ++i)
            EXPECT_EQ(progress[i], progress[i - 1] + 1);
        EXPECT_LE(progress.last(), 99);

        s.reset();
        p2p.terminate();
        p2p.waitForFinished(5000);
        sdk.stop();
        web.stop();
    }
}

TEST_F(SubDeviceSession, TwoCamerasOnOneSwitchUpgradeAtOnce)
{
    yd::test::DevSimProcess web2, sdk2;
    ASSERT_TRUE(startWeb());
    ASSERT_TRUE(startSdk(151, {false, true, false}));
    ASSERT_TRUE(startWebOn(web2, {}));
    ASSERT_TRUE(startSdkOn(sdk2, web2, 151, {true, false, true}, {}));
    auto first = session(sdkPort());
    auto second = session(sdk2.port("sdk"));
    second->m_name = "cam-on-port-3";
    const QByteArray a = subFirmware(64 * 1024), b = subFirmware(96 * 1024);
    upgrade(*first, a);
    upgrade(*second, b);
    EXPECT_TRUE(first->inLoginPhase() && second->inLoginPhase()) << "both under way together";
    ASSERT_TRUE(waitEnded(*first) && waitEnded(*second));
    EXPECT_EQ(first->m_status, YdSubDevInfo::UpgradeDone);
    EXPECT_EQ(second->m_status, YdSubDevInfo::UpgradeDone);
    const QJsonArray one = upgradeState().value("uploads").toArray();
    const QJsonArray two = web2.command("http_api", "upgrade").value("uploads").toArray();
    ASSERT_EQ(one.size(), 1);
    ASSERT_EQ(two.size(), 1);
    EXPECT_EQ(one[0].toObject().value("sha256").toString(), subSha256(a));
    EXPECT_EQ(two[0].toObject().value("sha256").toString(), subSha256(b));
}

TEST_F(SubDeviceSession, DeviceRefusalsEndAsFailureCodes)
{
    struct Case {
        const char *name;
        QJsonObject upgrade;
        int status;
        int uploads; // uploads the device saw
    };
    const Case cases[] = {
        {"token refused: invalid file", {{"token_error", "file_invalid"}}, YdSubDevInfo::FileInvalid, 0},
        {"token refused: memory", {{"token_error", "lack_memory"}}, YdSubDevInfo::LackMemory, 0},
        {"token refused: unknown code", {{"token_error", "flash_worn_out"}}, YdSubDevInfo::UpgradeFailed, 0},
        {"upload refused: size", {{"upload_error", "size_error"}}, YdSubDevInfo::SizeError, 1},
        {"200 without a token", {{"token_data", QJsonObject{{"note", "no token"}}}}, YdSubDevInfo::UpgradeFailed, 0},
        {"device closes the upload", {{"drop_after", 4096}}, YdSubDevInfo::UpgradeFailed, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(startWeb(c.upgrade));
        ASSERT_TRUE(startSdk(151, {false, true, false}));
        auto s = session(sdkPort());
        upgrade(*s, subFirmware(128 * 1024));
        ASSERT_TRUE(waitEnded(*s));
        EXPECT_EQ(s->m_status, c.status);
        EXPECT_EQ(s->m_progress, 0);
        EXPECT_FALSE(s->progressTimer()->isActive());
        // Qt may send an upload again once over a fresh connection when the
        // device dropped the first.
        const int uploads = upgradeState().value("uploads").toArray().size();
        if (c.uploads == 0)
            EXPECT_EQ(uploads, 0);
        else
            EXPECT_GE(uploads, c.uploads);
        s.reset();
        sdk.stop();
        web.stop();
    }
}

TEST_F(SubDeviceSession, EmptyKeyReplyStopsWithoutSendingThePassword)
{
    for (const bool https : {false, true}) {
        SCOPED_TRACE(https ? "https" : "http");
        ASSERT_TRUE(startWeb());
        ASSERT_TRUE(startSdk(151, {https, true, false}));
        webMode("/API/Maintenance/TransKey/Get",
                {{"mode", "reply"}, {"body", QJsonObject{{"result", "success"}, {"data", QJsonObject{{"Key_lists", QJsonArray{}}}}}}});
        auto s = session(sdkPort());
        upgrade(*s, subFirmware(8 * 1024));
        ASSERT_TRUE(waitEnded(*s));
        EXPECT_EQ(s->m_status, YdSubDevInfo::UpgradeFailed);
        EXPECT_TRUE(webRequests("/API/Maintenance/SystemUpgrade/Token").isEmpty()) << "no downgrade to the clear password";
        EXPECT_EQ(upgradeState().value("clear_passwords").toInt(), 0);
        s.reset();
        sdk.stop();
        web.stop();
    }
}

TEST_F(SubDeviceSession, WrongPasswordEndsTheLoginAndSendsNothing)
{
    ASSERT_TRUE(startWeb());
    ASSERT_TRUE(startSdk(104));
    auto s = session(sdkPort());
    upgrade(*s, subFirmware(4096));
    ASSERT_TRUE(waitEnded(*s));
    EXPECT_EQ(s->m_status, YdSubDevInfo::BadPassword);
    EXPECT_FALSE(s->inLoginPhase());
    EXPECT_TRUE(s->hasDevice()) << "kept until the next start";
    EXPECT_TRUE(webRequests("/API/Maintenance/TransKey/Get").isEmpty());
    // A later "success" of the same device object starts nothing.
    postLoginReport(*s, {{"status", "success"}});
    QTest::qWait(300);
    EXPECT_EQ(s->m_status, YdSubDevInfo::BadPassword);
}

TEST_F(SubDeviceSession, ShortOrBusyStartsAreRefused)
{
    // A file shorter than the head the token request announces.
    {
        auto s = session(1);
        QSignalSpy updates(s.get(), &YdSubDevInfo::sendUpdateModel);
        upgrade(*s, subFirmware(1023));
        EXPECT_EQ(s->m_status, YdSubDevInfo::FileError);
        EXPECT_EQ(updates.count(), 1);
        EXPECT_FALSE(s->hasDevice()) << "no login for a file that is no firmware";
    }
    // A device that accepts the connection but never answers: the login
    // stays under way.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    auto s = session(silent.serverPort());
    upgrade(*s, subFirmware(2048));
    ASSERT_TRUE(s->inLoginPhase());
    setToast(QString());
    upgrade(*s, subFirmware(4096));
    EXPECT_EQ(toast(), languageText(1835));
    EXPECT_EQ(s->m_fileSize, 2048) << "a refused start leaves the file of the running one";
    // Once the login has ended, a session whose upgrade is running refuses too.
    postLoginReport(*s, {{"status", "user or password error"}});
    ASSERT_FALSE(s->inLoginPhase());
    s->m_status = YdSubDevInfo::Upgrading;
    setToast(QString());
    upgrade(*s, subFirmware(4096));
    EXPECT_EQ(toast(), languageText(1834));
    EXPECT_EQ(s->m_fileSize, 2048);
}

// A second Upgrade press while the SDK transfer runs (logged in, before or
// between its progress reports) is refused: the transfer goes on to its end
// with the first file, and the device sees one upload.
TEST_F(SubDeviceSession, UpgradePressedAgainDuringTheSdkTransferIsRefused)
{
    ASSERT_TRUE(startSdk(101, {}, {{"upgrade_result", 391}}));
    auto s = session(sdkPort());
    const QByteArray firmware = subFirmware(2 * 1024 * 1024);
    int pressed = 0;
    QString refusal;
    QObject::connect(s.get(), &YdSubDevInfo::sendUpdateModel, s.get(), [&] {
        if (pressed > 0 || s->m_status != YdSubDevInfo::LoggedIn || !s->hasDevice())
            return;
        ++pressed;
        setToast(QString());
        const QByteArray other = subFirmware(4096);
        s->startUpgrade("admin", kDevicePassword, dir.write("other_fw.bin", other), "other_fw.bin", other,
                        other.size());
        refusal = toast();
    });
    upgrade(*s, firmware);
    ASSERT_TRUE(waitEnded(*s));
    EXPECT_EQ(pressed, 1);
    EXPECT_EQ(refusal, languageText(1834));
    EXPECT_EQ(s->m_status, YdSubDevInfo::UpgradeDone);
    EXPECT_EQ(s->m_fileSize, firmware.size());
    EXPECT_EQ(s->m_fileName, QStringLiteral("ipc_fw.bin"));
    const QJsonArray ups = sdk.command("sdk", "stats").value("upgrades").toArray();
    ASSERT_EQ(ups.size(), 1);
    EXPECT_EQ(ups[0].toObject().value("size").toInt(), firmware.size());
}

TEST_F(SubDeviceSession, LoginReportsDuringTheLogin)
{
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    // Only a third "close" in a row ends the login; "connecting" starts the count again.
    {
        auto s = session(silent.serverPort());
        upgrade(*s, subFirmware(2048));
        ASSERT_TRUE(waitUntil([&] { return s->m_status == YdSubDevInfo::Connecting; }));
        const struct {
            const char *status;
            int expected;
        } steps[] = {{"close", 1}, {"close", 1}, {"connecting", 1}, {"close", 1}, {"close", 1}, {"close", 16}};
        for (const auto &step : steps) {
            SCOPED_TRACE(step.status);
            postLoginReport(*s, {{"status", step.status}});
            EXPECT_EQ(s->m_status, step.expected);
        }
        EXPECT_FALSE(s->inLoginPhase());
    }
    // No final status in time: connection failed, the device object goes.
    {
        auto s = session(silent.serverPort());
        s->loginTimer()->setInterval(300);
        upgrade(*s, subFirmware(2048));
        ASSERT_TRUE(waitUntil([&] { return s->m_status == YdSubDevInfo::ConnectFailed; }));
        EXPECT_FALSE(s->hasDevice());
        EXPECT_EQ(s->m_protocol, 2);
        EXPECT_FALSE(s->inLoginPhase());
    }
    // A "success" without web access data goes to the SDK; a device object
    // that is not connected gives no upgrade handle: that is a failure, not
    // a session left at "logged in".
    {
        auto s = session(silent.serverPort());
        upgrade(*s, subFirmware(2048));
        ASSERT_TRUE(waitUntil([&] { return s->m_status == YdSubDevInfo::Connecting; }));
        postLoginReport(*s, {{"status", "success"}, {"info", QJsonObject()}});
        EXPECT_EQ(s->m_protocol, 2);
        EXPECT_FALSE(s->hasSdkUpgrade());
        EXPECT_EQ(s->m_status, YdSubDevInfo::UpgradeFailed);
    }
}

TEST_F(SubDeviceSession, SessionGoneWhileItsDeviceStillReports)
{
    // Nothing listens: the device object reports "connecting" and "close"
    // every retry (50 ms here) while it is destroyed on the worker thread.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 dead = probe.serverPort();
    probe.close();
    QList<const devBase *> devices;
    for (int round = 0; round < 5; ++round) {
        auto s = session(dead);
        upgrade(*s, subFirmware(2048));
        devices << s->device();
        QTest::qWait(60 + 20 * round);
        s.reset();
    }
    // The worker thread ends every device object; their late reports found
    // no freed session on the way.
    EXPECT_TRUE(waitUntil([&] {
        for (const devBase *d : devices)
            if (yd_dev_is_registered(d))
                return false;
        return true;
    }));
}

// The relay a session's device object reports to is freed once that device
// object is gone: after the worker destroyed it, and also when the program
// quits (the worker's job is dropped then) and the device object is
// destroyed later, at the release of the SDKs. Until then it stays.
TEST_F(SubDeviceSession, ASessionsRelayIsFreedWithItsDeviceObject)
{
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 dead = probe.serverPort();
    probe.close();
    const struct {
        const char *name;
        bool quitting;
    } cases[] = {{"session ended", false}, {"session ended while quitting", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto s = session(dead);
        upgrade(*s, subFirmware(2048));
        QPointer<QObject> relay(s->eventRelay());
        ASSERT_FALSE(relay.isNull());
        auto *device = const_cast<devBase *>(s->device());
        DeviceRecordEnv::setQuitting(c.quitting);
        s.reset();
        DeviceRecordEnv::setQuitting(false);
        if (c.quitting) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_FALSE(relay.isNull()) << "freed while its device object may still report";
            EXPECT_TRUE(yd_dev_is_registered(device));
            yd_dev_destroy(&device);
        }
        EXPECT_TRUE(waitUntil([&] { return relay.isNull(); }));
    }
}

TEST_F(SubDeviceSession, AnAnswerThatComesAfterTheSessionWentGoesNowhere)
{
    // The operator closes the upgrade dialog while the device still thinks:
    // its late answer must not carry the upgrade on.
    const struct {
        const char *what;
        const char *held; // the request whose answer comes late
        const char *next; // what that answer would have led to
    } cases[] = {
        {"key", "/API/Maintenance/TransKey/Get", "/API/Maintenance/SystemUpgrade/Token"},
        {"token", "/API/Maintenance/SystemUpgrade/Token", "/API/Maintenance/SystemUpgrade/Upgrade"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(startWeb());
        ASSERT_TRUE(startSdk(151, {false, true, false}));
        const QString gate = QString("late-") + c.what;
        webMode(c.held, {{"mode", "auto"}, {"gate", gate}});
        auto s = session(sdkPort());
        QPointer<YdSubDevInfo> watched(s.get());
        upgrade(*s, subFirmware(8 * 1024));
        ASSERT_TRUE(waitUntil([&] { return webRequests(c.held).size() == 1; }));
        s.reset();
        web.command("http_api", "open_gate", {{"gate", gate}});
        ASSERT_TRUE(waitUntil([&] {
            const QJsonObject r = webRequests(c.held).value(0);
            return r.contains("done") || r.contains("write_failed");
        }));
        QTest::qWait(200);
        EXPECT_TRUE(webRequests(c.next).isEmpty());
        EXPECT_TRUE(upgradeState().value("uploads").toArray().isEmpty());
        EXPECT_FALSE(watched);
        sdk.stop();
        web.stop();
    }
}

TEST_F(SubDeviceSession, UpgradesThroughTheSdkWithoutWebAccess)
{
    struct Case {
        const char *name;
        int result; // what the device answers at the end of the upload
        int status;
    };
    const Case cases[] = {{"accepted", 391, YdSubDevInfo::UpgradeDone},
                          {"same version", 397, YdSubDevInfo::VersionSame},
                          {"wrong version", 395, YdSubDevInfo::VersionError}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // ControlBitArray word 1 with the SRP-6 bit.
        ASSERT_TRUE(startSdk(101, {}, {{"upgrade_result", c.result}, {"device_info", QJsonObject{{"u32", QJsonObject{{"556", 256}}}}}}));
        auto s = session(sdkPort());
        const QByteArray firmware = subFirmware(200 * 1024);
        upgrade(*s, firmware);
        ASSERT_TRUE(waitEnded(*s));
        EXPECT_EQ(s->m_status, c.status);
        EXPECT_EQ(s->m_protocol, 2);
        EXPECT_EQ(YdSubDevInfo::sdkFileType(s->m_deviceInfo), "srp6");
        const QJsonArray ups = sdk.command("sdk", "stats").value("upgrades").toArray();
        ASSERT_EQ(ups.size(), 1);
        EXPECT_EQ(ups[0].toObject().value("size").toInt(), firmware.size());
        EXPECT_EQ(ups[0].toObject().value("kind").toInt(), 7) << "the SRP-6 kind";
        s.reset();
        sdk.stop();
    }
}

TEST(SubDeviceSessionRules, SdkFileTypeByControlBits)
{
    const struct {
        QJsonValue bits;
        const char *type;
    } cases[] = {{QJsonValue(), "srp6"},
                 {QJsonArray{}, "srp6"},
                 {QJsonArray{5}, "normal"},
                 {QJsonArray{5, 256}, "srp6"},
                 {QJsonArray{0, 0x1ff}, "srp6"},
                 {QJsonArray{0, 0xff}, "normal"}};
    for (const auto &c : cases) {
        QJsonObject info;
        if (!c.bits.isUndefined() && !c.bits.isNull())
            info["ControlBitArray"] = c.bits;
        EXPECT_EQ(YdSubDevInfo::sdkFileType(info), c.type) << QJsonDocument(info).toJson().constData();
    }
}

TEST(SubDeviceSessionRules, LoginJsonCutsTheAddressAndCarriesTheMediaPort)
{
    YdSubDevInfo s;
    s.m_address = QString(50, QLatin1Char('a'));
    s.m_port = 34567;
    s.m_UserName = QStringLiteral("admin");
    s.m_devpassWord = QStringLiteral("pw\"with quote");
    const QJsonObject o = QJsonDocument::fromJson(s.loginJson()).object();
    EXPECT_EQ(o.value("ip or id").toString(), QString(40, QLatin1Char('a')));
    EXPECT_EQ(o.value("media port").toInt(), 34567);
    EXPECT_EQ(o.value("password").toString(), s.m_devpassWord);
    EXPECT_EQ(o.value("p2p type").toString(), "ip");
    EXPECT_TRUE(o.value("enable_http_check").toBool());
    EXPECT_EQ(o.value("oem type").toString(), "default");
}

TEST(SubDeviceSessionRules, TokenRequestHeadIsPaddedAndCarriesOneAuthentication)
{
    YdSubDevInfo s;
    s.m_fileContent = QByteArray("\xff\x01", 2);
    s.m_fileName = QStringLiteral("f.bin");
    s.m_fileSize = 2;
    s.m_devpassWord = QStringLiteral("pw");
    const QJsonObject plain = s.tokenRequest({}, false).value("data").toObject();
    const QJsonArray head = plain.value("upgrade_head").toArray();
    ASSERT_EQ(head.size(), 1024);
    EXPECT_EQ(head.at(0).toInt(), 255);
    EXPECT_EQ(head.at(1).toInt(), 1);
    EXPECT_EQ(head.at(2).toInt(), 0);
    EXPECT_EQ(plain.value("secondary_authentication").toString(), "pw");
    const QJsonObject sealed = s.tokenRequest({{"seq", 3}, {"cipher", "abc"}}, true).value("data").toObject();
    EXPECT_FALSE(sealed.contains("secondary_authentication"));
    EXPECT_EQ(sealed.value("base_secondary_authentication").toObject().value("seq").toInt(), 3);
}

TEST_F(SubDeviceSession, CheckRepliesThatChangeNothing)
{
    // Media port 0: the port stays, the table still refreshes.
    ASSERT_TRUE(startWeb());
    ASSERT_TRUE(startP2p(webPort(false), 0));
    {
        auto s = session(webPort(false));
        QSignalSpy updates(s.get(), &YdSubDevInfo::sendUpdateModel);
        s->httpCheck();
        ASSERT_TRUE(updates.wait(10000));
        EXPECT_EQ(s->m_port, webPort(false));
        EXPECT_FALSE(s->checkRetryTimer()->isActive());
    }
    // A device that does not answer: the stand-in says so, no port.
    {
        auto s = session(1);
        QSignalSpy updates(s.get(), &YdSubDevInfo::sendUpdateModel);
        s->httpCheck();
        EXPECT_FALSE(updates.wait(1200));
        EXPECT_EQ(s->m_port, 1);
    }
    // No P2P server at all: nothing changes, the check is tried again later.
    p2p.terminate();
    p2p.waitForFinished(5000);
    {
        auto s = session(webPort(false));
        QSignalSpy updates(s.get(), &YdSubDevInfo::sendUpdateModel);
        s->httpCheck();
        ASSERT_TRUE(waitUntil([&] { return s->checkRetryTimer()->isActive(); }, 20000));
        EXPECT_EQ(updates.count(), 0);
        EXPECT_EQ(s->m_port, webPort(false));
    }
}

} // namespace

namespace {

void postUpgradeReport(YdSubDevInfo &s, const QByteArray &text)
{
    QCoreApplication::postEvent(&s, new QDevDataEvent(DevEventType::UpgradeProgress, text.constData(), &s));
    QCoreApplication::processEvents();
}

TEST_F(SubDeviceSession, SdkReportsAndLoginTextsMapToTheirCodes)
{
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    // Each final login text ends the login with its own code.
    const struct {
        const char *text;
        int code;
    } logins[] = {{"login_failed_or_block", 3}, {"unknown error", 4}, {"user logined", 5},
                  {"user or password error", 6}, {"user no right", 7}, {"ip filter", 8}, {"max user", 9},
                  {"http have login", 9}, {"user disabled", 10}, {"force change password", 11},
                  {"force close brower", 12}, {"forbidden ip", 13}, {"disable media in auto mode", 14},
                  {"illegal_param", 15}, {"connect fail", 16}, {"first_login_flag", 17}};
    for (const auto &l : logins) {
        SCOPED_TRACE(l.text);
        auto s = session(silent.serverPort());
        upgrade(*s, subFirmware(2048));
        ASSERT_TRUE(s->inLoginPhase());
        postLoginReport(*s, {{"status", "no such state"}});
        EXPECT_TRUE(s->inLoginPhase()) << "an unknown text changes nothing";
        postLoginReport(*s, {{"status", l.text}});
        EXPECT_EQ(s->m_status, l.code);
        EXPECT_FALSE(s->inLoginPhase());
        EXPECT_FALSE(s->loginTimer()->isActive());
    }

    // The SDK upgrade's reports, in a row on one session whose login has
    // ended: each sets its code, or changes nothing.
    auto s = session(silent.serverPort());
    upgrade(*s, subFirmware(2048));
    postLoginReport(*s, {{"status", "user or password error"}});
    ASSERT_TRUE(s->hasDevice());
    const struct {
        QByteArray report;
        int status;
        int progress;
    } steps[] = {
        {R"({"status":"percent","percent":0,"channel":0})", 6, 0},
        {R"({"status":"percent","percent":37,"channel":0})", 19, 37},
        {R"({"status":"write flash progress"})", 19, 37},
        {R"({"status":"something new"})", 19, 37},
        {R"(["status","upgrade ok"])", 19, 37},
        {"not json", 19, 37},
        {R"({"status":"version same"})", 27, 0},
        {R"({"status":"upgrade close"})", 28, 0},
        {R"({"status":"read file error"})", 23, 0},
        {R"({"status":"invalid file"})", 26, 0},
        {R"({"status":"version error"})", 29, 0},
        {R"({"status":"language error"})", 30, 0},
        {R"({"status":"user interface"})", 21, 0},
        {R"({"status":"unknown error"})", 31, 0},
        {R"({"status":"upgrade ok"})", 18, 100},
    };
    for (const auto &st : steps) {
        SCOPED_TRACE(st.report.constData());
        postUpgradeReport(*s, st.report);
        EXPECT_EQ(s->m_status, st.status);
        EXPECT_EQ(s->m_progress, st.progress);
    }
}

} // namespace
