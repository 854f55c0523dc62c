// The connection status machine fed with status texts directly, and the
// account lock and re-login timers.
#include "record_fixture.h"

#include "devevents.h"
#include "language_text.h"

#include <QSignalSpy>

namespace {

using rectest::RecordTest;

struct Sequence {
    const char *name;
    int start;
    std::vector<const char *> texts;
    int expected;
};

class StatusSequence : public RecordTest, public ::testing::WithParamInterface<Sequence> {};

TEST_P(StatusSequence, EndsInTheExpectedStatus)
{
    const Sequence &s = GetParam();
    DeviceIteminfo d(false);
    d.m_connStatus = s.start;
    for (const char *t : s.texts) {
        if (QLatin1String(t) == QLatin1String("success"))
            d.m_closeCount = 0; // what a processed success leaves
        else
            d.updateInfoByOthers(QString::fromLatin1(t), &d);
    }
    EXPECT_EQ(d.m_connStatus, s.expected) << s.name;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, StatusSequence,
    ::testing::Values(
        Sequence{"two closes stay connecting", 1, {"close", "close"}, 0},
        Sequence{"third close is offline", 1, {"close", "close", "close"}, 2},
        Sequence{"connecting keeps the count", 1, {"close", "connecting", "close", "close"}, 2},
        Sequence{"success resets the count", 1, {"close", "success", "close", "close"}, 0},
        Sequence{"connect fail is offline at once", 1, {"connect fail"}, 2},
        Sequence{"relay mode", 1, {"relay mode"}, 14},
        Sequence{"lan mode", 1, {"lan mode"}, 18},
        Sequence{"p2p mode", 1, {"p2p mode"}, 13},
        Sequence{"unknown text changes nothing", 1, {"no such status", ""}, 1},
        Sequence{"case matters", 1, {"Close", "USER DISABLED"}, 1},
        Sequence{"max user", 0, {"max user"}, 8},
        Sequence{"http have login", 0, {"http have login"}, 8},
        Sequence{"too many users ignores failures", 8, {"connecting", "user or password error", "close"}, 8},
        Sequence{"too many users while the device refuses", 8,
                 {"connecting", "max user", "close", "connecting", "max user", "close", "connecting", "max user",
                  "close"},
                 8},
        Sequence{"too many users goes offline when the device is gone", 8,
                 {"connecting", "close", "connecting", "close", "connecting", "close"}, 2},
        Sequence{"failure codes", 0, {"user disabled"}, 9},
        Sequence{"illegal param", 0, {"illegal_param"}, 17},
        Sequence{"media disabled", 0, {"disable media in auto mode"}, 19}),
    [](const ::testing::TestParamInfo<Sequence> &i) {
        std::string n = i.param.name;
        for (char &c : n)
            if (!isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return n;
    });

TEST_F(RecordTest, FailureCodesEndTheLoginAndKeepTheirCode)
{
    const struct { const char *text; int code; bool ends; } cases[] = {
        {"user or password error", 5, true}, {"user no right", 6, true},   {"user disabled", 9, true},
        {"force close brower", 11, true},    {"forbidden ip", 12, true},   {"login_failed_or_block", 16, true},
        {"disable media in auto mode", 19, true}, {"unknown error", 3, false}, {"user logined", 4, false},
        {"ip filter", 7, false},             {"force change password", 10, false},
        // Hikvision's refusals used to be ignored, leaving the device logged in.
        {"password error", 5, true},         {"login no right", 6, true},
        // A web interface version the client cannot use used to be ignored:
        // "connecting" for ever, no reason.
        {"http api version error", 20, true},
        // Hikvision's other failures used to be ignored too: the device kept
        // the status it had and the operator never saw why.
        {"over max user", 8, false},         {"connect closed", 2, false},
        {"not support login type", 3, false}, {"need active the device", 21, false},
    };
    for (const auto &c : cases) {
        DeviceIteminfo d(false);
        d.m_loggedIn = true;
        const int removalsBefore = env.alarmListRemovals;
        d.updateInfoByOthers(QString::fromLatin1(c.text), &d);
        EXPECT_EQ(d.m_connStatus, c.code) << c.text;
        EXPECT_EQ(env.alarmListRemovals - removalsBefore, c.ends ? 1 : 0) << c.text;
        EXPECT_FALSE(d.m_loggedIn) << c.text;
        EXPECT_EQ(d.m_onlineState, c.ends ? 1 : 2) << c.text;
    }
}

TEST_F(RecordTest, ModeReportsSkipTheOfflineHandling)
{
    for (const char *text : {"relay mode", "lan mode", "p2p mode"}) {
        DeviceIteminfo d(false);
        d.m_connStatus = 1;
        d.m_onlineState = 0;
        d.m_loggedIn = true;
        d.m_offlineAnnounced = false;
        QSignalSpy switchStatus(&d, &DeviceIteminfo::sendSwitchStatus);
        d.updateInfoByOthers(QString::fromLatin1(text), &d);
        EXPECT_EQ(d.m_onlineState, 0) << text;
        EXPECT_TRUE(d.m_loggedIn) << text;
        EXPECT_FALSE(d.m_offlineAnnounced) << text;
        EXPECT_EQ(switchStatus.count(), 0) << text;
    }
    DeviceIteminfo d(false);
    d.updateInfoByOthers(QStringLiteral("relay mode"), &d);
    EXPECT_EQ(d.m_relayMode, 1);
}

TEST_F(RecordTest, ConnectionLossRaisesOneOfflineAlarmAndOneLogEntry)
{
    DeviceIteminfo d(false);
    d.m_connStatus = 1;
    d.m_loggedIn = true;
    d.m_secondLogin = true;
    d.m_offlineAlarmArmed = true;
    d.m_offlineAnnounced = false;
    for (int i = 0; i < 6; ++i)
        d.updateInfoByOthers(QStringLiteral("close"), &d);
    ASSERT_EQ(env.alarms.size(), 1);
    EXPECT_EQ(env.alarms[0].kind, 17);
    EXPECT_EQ(env.alarms[0].channel, 0);
    EXPECT_EQ(env.alarms[0].state, 1);
    // Each close of the logged-in device is logged, until it is offline.
    ASSERT_EQ(env.logInfos.size(), 3);
    EXPECT_EQ(env.logInfos[0]["logInfo"].toObject()["Operation"].toInt(), 19);
    EXPECT_EQ(env.offlineAnnouncements, 1);
    EXPECT_EQ(d.m_connStatus, 2);
}

TEST_F(RecordTest, DeviceLoginModeToastsByCode)
{
    DeviceLoginMode = 1;
    DeviceIteminfo d(false);
    d.m_secondLogin = true;
    d.updateInfoByOthers(QStringLiteral("user or password error"), &d);
    d.updateInfoByOthers(QStringLiteral("unknown error"), &d);
    d.updateInfoByOthers(QStringLiteral("http api version error"), &d);
    // One toast for code 5 (text 484), one for code 20 (its reason); none for code 3.
    EXPECT_EQ(env.toasts.size(), 2);
}

// A language table whose text n is "T<n>", and text 1192 the lock text.
void loadTestTexts(const yd::test::TempDir &dir)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<strings>\n";
    for (int n = 0; n < 2100; ++n)
        xml += n == 1192 ? QByteArray("<string>%1 attempts left, %2 s</string>\n")
                         : "<string>T" + QByteArray::number(n) + "</string>\n";
    xml += "</strings>\n";
    loadLanguageTable(dir.write("ENU.xml", xml));
}

TEST_F(RecordTest, AccountLockCountsDownAndEndsTheLogin)
{
    yd::test::TempDir dir;
    loadTestTexts(dir);
    DeviceIteminfo d(false);
    d.updateDevLoginStatus(QJsonObject{{"loginlimitcount", 3}, {"times", 0}});
    EXPECT_EQ(d.m_lockSeconds, "30");
    EXPECT_EQ(d.m_lockTimer, nullptr);

    d.updateDevLoginStatus(QJsonObject{{"loginlimitcount", 3}, {"times", 2}});
    EXPECT_EQ(d.m_loginLimitCount, "3");
    EXPECT_EQ(d.m_lockSeconds, "2");
    ASSERT_NE(d.m_lockTimer, nullptr);
    EXPECT_TRUE(d.m_lockTimer->isActive());
    d.m_connStatus = 12;
    EXPECT_EQ(d.failureText(), "3 attempts left, 2 s");
    EXPECT_EQ(d.statusText(), "3 attempts left, 2 s");
    d.m_connStatus = 5;
    EXPECT_EQ(d.failureText(), "T302");
    d.m_connStatus = 14;
    EXPECT_EQ(d.statusText(), "T171");
    EXPECT_TRUE(d.failureText().isEmpty());
    d.m_connStatus = 12;
    d.lockTick();
    d.lockTick();
    EXPECT_EQ(d.m_lockSeconds, "0");
    EXPECT_TRUE(d.m_lockTimer->isActive());
    d.lockTick();
    EXPECT_FALSE(d.m_lockTimer->isActive());
    EXPECT_EQ(d.m_lockSeconds, "0");
}

TEST_F(RecordTest, ReloginTimerRunsOnceForTwoStarts)
{
    DeviceIteminfo d(false);
    d.startReloginTimer();
    ASSERT_NE(d.m_reloginTimer, nullptr);
    const int remaining = d.m_reloginTimer->remainingTime();
    d.startReloginTimer();
    EXPECT_TRUE(d.m_reloginTimer->isActive());
    EXPECT_LE(d.m_reloginTimer->remainingTime(), remaining); // not restarted
    EXPECT_TRUE(d.m_reloginTimer->isSingleShot());
    EXPECT_EQ(d.m_reloginTimer->interval(), 3000);
}

TEST_F(RecordTest, LoginRangeFromPushAndFromReply)
{
    DeviceIteminfo d(false);
    const QJsonObject range{{"data", QJsonObject{{"support_recover_password", true},
                                                 {"use_recover_password", false},
                                                 {"password_enc", 1},
                                                 {"device_type", "IPC"},
                                                 {"password", QJsonObject{{"max_len", 32}, {"min_len", 9}}},
                                                 {"set_recover_password_enable", true}}}};
    const QJsonObject push{{"info", QJsonObject{{"login_range_info",
                                                 QString::fromUtf8(QJsonDocument(range).toJson())},
                                                {"real_ip_or_id", "SIMP2P"},
                                                {"ip", "10.0.0.9"},
                                                {"port", 6000}}}};
    d.analyseLoginRangeInfo(push);
    EXPECT_EQ(d.m_realIpOrId, "SIMP2P");
    EXPECT_EQ(d.m_realIp, "10.0.0.9");
    EXPECT_EQ(d.m_realPort, 6000);
    EXPECT_EQ(d.m_supportRecoverPassword, 1);
    EXPECT_EQ(d.m_useRecoverPassword, 0);
    EXPECT_EQ(d.m_passwordEnc, 1);
    EXPECT_TRUE(d.m_ipcByLogin);
    EXPECT_EQ(d.m_passwordMaxLen, 32);
    EXPECT_EQ(d.m_passwordMinLen, 9);
    EXPECT_TRUE(d.m_setRecoverPwdEnable);

    DeviceIteminfo r(false);
    r.analyseLoginRangeInfo(range);
    EXPECT_EQ(r.m_passwordMaxLen, 32);
    EXPECT_TRUE(r.m_ipcByLogin);
}

TEST_F(RecordTest, StatusReportBookkeeping)
{
    DeviceIteminfo d(false);
    d.m_address = "10.1.1.1";
    d.updateLoginInfo(QJsonObject{{"status", "p2p mode"}, {"vid", 0xaa46}, {"pid", 0x3333}, {"gid", 0x3333}});
    EXPECT_EQ(d.m_vpg, "aa46_3333_3333");
    EXPECT_TRUE(d.isSpecialVpg());

    d.updateLoginInfo(QJsonObject{{"status", "success"},
                                  {"info", QJsonObject{{"protocol", "https"},
                                                       {"real_port", 8443},
                                                       {"real_ip_or_id", "10.1.1.1:8443"},
                                                       {"ip", "10.1.1.1"},
                                                       {"port", 8443},
                                                       {"isApiDev", true},
                                                       {"username", "operator"}}}});
    EXPECT_EQ(d.m_loginPortType, 1);
    EXPECT_EQ(d.m_portType, 1);
    EXPECT_EQ(d.m_webPort, 8443);
    EXPECT_EQ(d.m_port, 8443);
    EXPECT_EQ(d.m_realIp, "10.1.1.1:8443");
    EXPECT_EQ(d.m_user, "operator");
    ASSERT_FALSE(env.served.isEmpty());
    EXPECT_EQ(env.served.last().second, DeviceRecordEnv::ServedByHttpApi);

    d.updateLoginInfo(QJsonObject{{"info", QJsonObject{{"protocol", "media"}, {"real_port", 9000}}}});
    EXPECT_EQ(d.m_loginPortType, 2);
    EXPECT_EQ(d.m_mediaPort, 9000);
    EXPECT_EQ(d.m_portType, 2);
}

TEST_F(RecordTest, EventsWithoutADeviceObjectAreDropped)
{
    DeviceIteminfo d(false);
    d.m_connStatus = 5;
    QDevDataEvent ev(1000, "{\"status\": \"close\"}", &d);
    QCoreApplication::sendEvent(&d, &ev);
    EXPECT_EQ(d.m_connStatus, 5);
}

} // namespace
