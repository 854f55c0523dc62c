// Arming, disks and disk alarms; the firmware check, the online upgrade and
// the upgrade from a file.
#include "deviceapi_test_support.h"

#include "device_login_mode.h"
#include "yd_clock.h"

#include <QTimer>

using namespace apitest;

namespace {

TEST_F(DeviceApiTest, ArmingIsSetAndReadBack)
{
    for (bool newApi : {false, true}) {
        dev->m_supportDisarmNewApi = newApi;
        QSignalSpy refreshed(dev, &DeviceIteminfo::sendGetArmInfo);
        dev->setDisarming(true);
        EXPECT_EQ(dev->m_armState, 1);
        dev->m_armState = -1;
        dev->refreshArmInfo();
        ASSERT_TRUE(settle());
        EXPECT_EQ(dev->m_armState, 1) << newApi;
        EXPECT_EQ(refreshed.count(), 1);
        const QString set = newApi ? "/API/AlarmConfig/IPCDisarming/Set" : "/API/AlarmConfig/Disarming/Set";
        EXPECT_EQ(lastBody(set).value("data").toObject().value(newApi ? "enable" : "disarming").toBool(), true);
    }
    // Only a reply that names the state changes it: null, a failure, a
    // missing key and a wrong type leave the state and tell nobody.
    const struct {
        QJsonObject body;
        const char *mode;
        int state;
        int told;
    } cases[] = {
        {QJsonObject{{"result", "success"}, {"data", QJsonObject{{"disarming", QJsonValue()}}}}, "reply", -1, 0},
        {QJsonObject(), "nonjson", -1, 0},
        {QJsonObject{{"result", "success"}, {"data", "x"}}, "reply", -1, 0},
        {QJsonObject{{"result", "success"}, {"data", QJsonObject()}}, "reply", -1, 0},
        {QJsonObject{{"result", "success"}, {"data", QJsonObject{{"enable", true}}}}, "reply", -1, 0},
        {QJsonObject{{"result", "success"}, {"data", QJsonObject{{"disarming", "no"}}}}, "reply", -1, 0},
        {QJsonObject{{"result", "success"}, {"data", QJsonObject{{"disarming", false}}}}, "reply", 0, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QJsonDocument(c.body).toJson(QJsonDocument::Compact).toStdString());
        dev->m_armState = -1;
        QSignalSpy told(dev, &DeviceIteminfo::sendGetArmInfo);
        QSignalSpy failed(dev, &DeviceIteminfo::sendGetArmInfoFailed);
        mode("/API/AlarmConfig/IPCDisarming/Get", c.mode, {{"body", c.body}});
        dev->refreshArmInfo();
        ASSERT_TRUE(settle());
        EXPECT_EQ(dev->m_armState, c.state);
        EXPECT_EQ(told.count(), c.told);
        EXPECT_EQ(failed.count(), 1 - c.told) << "the asker hears whether the state came";
    }
}

// The device's answer to an arming set is reported: only "success" counts.
TEST_F(DeviceApiTest, TheAnswerToAnArmingSetIsReported)
{
    const struct {
        const char *mode;
        QJsonObject extra;
        bool ok;
    } cases[] = {
        {"auto", {}, true},
        {"reply", {{"body", QJsonObject{{"result", "failed"}}}}, false},
        {"error", {{"status", 500}, {"body", QJsonObject{{"result", "failed"}}}}, false},
        {"nonjson", {}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        mode("/API/AlarmConfig/Disarming/Set", c.mode, c.extra);
        QSignalSpy answered(dev, &DeviceIteminfo::sendSetArmResult);
        dev->setDisarming(true);
        ASSERT_TRUE(settle());
        ASSERT_TRUE(yd::test::waitUntil([&] { return answered.count() == 1; }, 5000));
        EXPECT_EQ(answered.first().first().toBool(), c.ok);
    }
}

// Sets in flight each get their own answer, in the order they were made;
// a set that cannot be sent, or one a logout cut off, fails.
TEST_F(DeviceApiTest, EachArmingSetInFlightGetsItsOwnAnswer)
{
    const QString set = "/API/AlarmConfig/Disarming/Set";
    auto setsReceived = [&] { return int(paths().count(set)); };
    const int before = setsReceived();
    QList<QString> answers;
    mode(set, "auto", {{"delay", 0.3}});
    dev->setDisarming(true, [&](bool ok) { answers << QStringLiteral("disarm=%1").arg(ok); });
    dev->setDisarming(false, [&](bool ok) { answers << QStringLiteral("arm=%1").arg(ok); });
    // The second goes out after the first's answer; the device refuses it.
    ASSERT_TRUE(yd::test::waitUntil([&] { return setsReceived() == before + 1; }, 5000));
    mode(set, "reply", {{"body", QJsonObject{{"result", "failed"}}}});
    ASSERT_TRUE(yd::test::waitUntil([&] { return answers.size() == 2; }, 10000));
    EXPECT_EQ(answers, (QList<QString>{"disarm=1", "arm=0"}));

    // A set still waiting when the device logs out fails; so does one made
    // without the device's HTTP client.
    answers.clear();
    mode(set, "silence");
    dev->setDisarming(true, [&](bool ok) { answers << QStringLiteral("cut=%1").arg(ok); });
    ASSERT_TRUE(yd::test::waitUntil([&] { return setsReceived() == before + 3; }, 5000));
    dev->failPendingArmSets();
    ASSERT_TRUE(yd::test::waitUntil([&] { return answers.size() == 1; }, 5000));
    EXPECT_EQ(answers, (QList<QString>{"cut=0"}));
    DeviceIteminfo offline(false);
    bool answered = false, result = true;
    offline.setDisarming(true, [&](bool ok) {
        answered = true;
        result = ok;
    });
    EXPECT_FALSE(answered) << "never inside the call";
    ASSERT_TRUE(yd::test::waitUntil([&] { return answered; }, 5000));
    EXPECT_FALSE(result);
    EXPECT_EQ(offline.m_armState, 1);
}

TEST_F(DeviceApiTest, DiskInformationTexts)
{
    QSignalSpy info(dev, &DeviceIteminfo::SendHttpDevInfo);
    dev->queryHttpSystemInfo(253);
    ASSERT_TRUE(settle());
    EXPECT_EQ(info.count(), 1);
    EXPECT_EQ(dev->m_diskSpaceText, "2G/4G; ");
    EXPECT_EQ(dev->m_recordTimeText, "2Hour/10Hour; ");
    // No disks, or disks of the wrong shape: the texts stay or read as 0.
    setDevice({{"disks", QJsonArray()}});
    dev->queryHttpSystemInfo(253);
    ASSERT_TRUE(settle());
    EXPECT_EQ(dev->m_diskSpaceText, "2G/4G; ");
    setDevice({{"disks", QJsonArray{"x", QJsonObject{{"free_size", 1e300}, {"total_size", "big"}}}}});
    dev->queryHttpSystemInfo(253);
    ASSERT_TRUE(settle());
    EXPECT_EQ(dev->m_diskSpaceText, "0G/0G; 0G/0G; ") << "a size beyond any disk counts as none";
    for (int code : {230, 231, 232, 233})
        dev->queryHttpSystemInfo(code);
    dev->queryHttpSystemInfo(234);
    ASSERT_TRUE(settle());
    EXPECT_EQ(info.count(), 7);
}

TEST_F(DeviceApiTest, DiskAlarmTextsAndLogTypes)
{
    const struct {
        int kind, status;
        int text, logType;
    } cases[] = {{3, 1, 78, 23}, {4, 1, 3124, 23}, {3, 2, 103, 24}, {4, 2, 3119, 31},
                 {3, 8, 309, 29}, {4, 5, 3121, 34}, {3, 99, 78, 23}};
    for (const auto &c : cases) {
        apiEnv.calls.clear();
        dev->m_devType = c.kind;
        dev->m_name = "Rec";
        dev->addHddAlarm(QJsonObject{{"HddStatus", c.status}, {"HddSN", "SN1"}});
        const QString text = languageText(3125) + "SN1 " + languageText(c.text);
        ASSERT_EQ(apiEnv.of("popup").size(), 1) << c.kind << " " << c.status;
        EXPECT_EQ(apiEnv.of("popup")[0].obj.value("content").toString(), text);
        EXPECT_EQ(apiEnv.of("popup")[0].obj.value("device").toString(), "Rec");
        ASSERT_EQ(apiEnv.of("log").size(), 1);
        EXPECT_EQ(apiEnv.of("log")[0].a, c.logType);
    }
    // From the capability model only statuses above 1 count; its groups refresh.
    apiEnv.calls.clear();
    dev->m_devType = 3;
    dev->onHddAlarm(1, false);
    EXPECT_TRUE(apiEnv.calls.isEmpty());
    dev->m_supportLicensePlate = true;
    dev->onHddAlarm(2, true);
    EXPECT_EQ(apiEnv.of("popup").size(), 1);
    EXPECT_EQ(recEnv.count("plateGroup"), 1);
    // Ignored alarms are still logged; without a pop-up nothing is shown.
    apiEnv.calls.clear();
    setSetting("gen/IgnoreAllHddAlarm", true);
    dev->addHddAlarm(QJsonObject{{"HddStatus", 2}});
    EXPECT_EQ(apiEnv.of("popup").size(), 0);
    EXPECT_EQ(apiEnv.of("log").size(), 1);
}

// The delayed row is the camera's disk row as the first one was: a search of
// the log by the camera's disk type finds every row of the messages.
TEST_F(DeviceApiTest, RepeatedCameraDiskMessagesAreLoggedOncePerQuarterHour)
{
    const struct {
        int status, logType;
    } cases[] = {{0, 30}, {3, 32}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status);
        apiEnv.calls.clear();
        delete dev;
        dev = new DeviceIteminfo(true);
        wire(dev);
        yd::ManualClock clock(QDateTime(QDate(2026, 5, 1), QTime(12, 0)));
        yd::ScopedClock guard(clock);
        dev->m_devType = 4;
        for (int i = 0; i < 3; ++i) {
            dev->addHddAlarm(QJsonObject{{"HddStatus", c.status}, {"HddSN", QString("SN%1").arg(i)}});
            clock.advance(20000);
        }
        EXPECT_EQ(apiEnv.of("popup").size(), 3);
        ASSERT_EQ(apiEnv.of("log").size(), 1); // the first at once
        EXPECT_EQ(apiEnv.of("log")[0].a, c.logType);
        ASSERT_TRUE(dev->m_diskLogTimer->isActive());
        EXPECT_EQ(dev->m_diskLogTimer->interval(), 900000);
        QMetaObject::invokeMethod(dev->m_diskLogTimer, "timeout");
        ASSERT_EQ(apiEnv.of("log").size(), 2);
        const Call late = apiEnv.of("log")[1];
        EXPECT_EQ(late.a, c.logType);
        EXPECT_TRUE(late.obj.value("text").toString().contains("SN2")); // the newest message
        EXPECT_EQ(late.obj.value("time").toString(), QDateTime(QDate(2026, 5, 1), QTime(12, 0, 40)).toString(Qt::ISODate));
    }
}

TEST_F(DeviceApiTest, DiskChangedErrorMessages)
{
    const struct {
        const char *code, *type;
        int text; // 0: nothing at all, -1: empty content
    } cases[] = {{"disk_changed", "offline", 1627}, {"disk_changed", "changed", 1628}, {"disk_changed", "cancel", 1629},
                 {"disk_changed", "other", -1},     {"param_changed", "cancel", 0}};
    for (const auto &c : cases) {
        apiEnv.calls.clear();
        dev->dispatchDeviceMessage(2, QJsonObject{{"error_code", c.code}, {"type", c.type}});
        if (c.text == 0) {
            EXPECT_TRUE(apiEnv.calls.isEmpty()) << c.code;
            continue;
        }
        ASSERT_EQ(apiEnv.of("popup").size(), 1);
        EXPECT_EQ(apiEnv.of("popup")[0].obj.value("content").toString(), c.text > 0 ? languageText(c.text) : QString());
        EXPECT_EQ(apiEnv.of("log")[0].a, 23);
    }
}

class UpgradeTest : public DeviceApiTest {
protected:
    void SetUp() override
    {
        DeviceApiTest::SetUp();
        dev->m_paramWrap->init(3, QJsonObject{{"ChannelNum", 1}, {"support_ftp_upgrade", true}}, 0, true);
    }
};

TEST_F(UpgradeTest, CheckAnswersRaiseTheNoticeOrOpenTheDialog)
{
    struct Case {
        const char *what;
        bool automatic;
        int index;
        QJsonObject upgrade;
        int notice;
        int dialogs;
        const char *progressText; // the dialog's progress page, if any
    };
    const QJsonObject newer{{"cur_version", "V1"}, {"new_version", "V2"}, {"device_type", " NVR "},
                            {"has_new_firmware", true}};
    const QJsonObject same{{"cur_version", "V1"}, {"new_version", "V1"}, {"has_new_firmware", false}};
    const Case cases[] = {
        {"automatic, newer", true, 235, newer, 1, 0, nullptr},
        {"automatic with 171, newer", true, 171, newer, 1, 0, nullptr},
        {"automatic, same", true, 235, same, 2, 0, nullptr},
        {"user, newer", false, 171, newer, 2, 1, nullptr},
        {"user, same", false, 171, same, 2, 1, "553"},
    };
    for (const Case &c : cases) {
        apiEnv.dialogs.clear();
        dev->m_ftpUpgradeState = 0;
        setDevice({{"upgrade", c.upgrade}});
        ASSERT_TRUE(dev->requestUpgradeCheck(c.automatic, c.index)) << c.what;
        EXPECT_EQ(dev->m_upgrade.mode, c.automatic ? 1 : 2);
        ASSERT_TRUE(settle());
        EXPECT_EQ(dev->m_ftpUpgradeState, c.notice) << c.what;
        ASSERT_EQ(apiEnv.dialogs.size(), c.dialogs) << c.what;
        EXPECT_EQ(dev->m_upgrade.upgradeInfo.value("OldVersion").toString(), "V1");
        if (c.dialogs && c.progressText) {
            EXPECT_TRUE(apiEnv.dialogs[0].progressPage);
            EXPECT_EQ(apiEnv.dialogs[0].progressText, languageText(553));
        } else if (c.dialogs) {
            EXPECT_EQ(apiEnv.dialogs[0].model, languageText(554) + "NVR");
            EXPECT_EQ(apiEnv.dialogs[0].newVersion, languageText(556) + "V2");
        }
    }
    // A closed dialog with newer firmware leaves the notice raised.
    apiEnv.dialogResult = -1;
    setDevice({{"upgrade", newer}});
    dev->requestUpgradeCheck(false, 171);
    ASSERT_TRUE(settle());
    EXPECT_EQ(dev->m_ftpUpgradeState, 1);
}

TEST_F(UpgradeTest, CheckFailuresAreShownOnlyForUserChecks)
{
    setDevice({{"upgrade_result", "fail"}, {"upgrade_reason", "CHK_VER_RES_TIMEOUT"}});
    dev->m_upgrade.setUpgradeInfo(QJsonObject{{"x", 1}}, true);
    dev->requestUpgradeCheck(true, 235);
    ASSERT_TRUE(settle());
    EXPECT_EQ(recEnv.count("toast"), 0);
    EXPECT_TRUE(dev->m_upgrade.upgradeInfo.isEmpty());

    dev->requestUpgradeCheck(false, 171);
    ASSERT_TRUE(settle());
    ASSERT_EQ(recEnv.count("toast"), 1);
    EXPECT_EQ(recEnv.calls.last().obj.value("text").toString(), languageText(2345));
    EXPECT_EQ(apiEnv.of("hideWaiting").size(), 1);

    // No FTP upgrade support and no customer path: nothing is sent.
    sim.command("http_api", "clear");
    dev->m_paramWrap->init(3, QJsonObject{{"ChannelNum", 1}}, 0, true);
    EXPECT_FALSE(dev->requestUpgradeCheck(false, 171));
    ASSERT_TRUE(settle());
    EXPECT_TRUE(requests().isEmpty());
    setProfileFlag(DeviceApiEnv::kCustomerFlagBPosition, true);
    EXPECT_TRUE(dev->requestUpgradeCheck(false, 171));
    ASSERT_TRUE(settle());
    EXPECT_EQ(paths(), QStringList{"/API10/Maintenance/FtpUpgrade/Check"});
}

// The user's check waits for its answer: a second click sends nothing (one
// answer, one dialog); once the device answered, even with a failure, the
// next click asks again; a logout forgets the waiting check.
TEST_F(UpgradeTest, AUsersCheckIsSentOnceUntilItsAnswerCame)
{
    const QString check = QStringLiteral("/API/Maintenance/FtpUpgrade/Check");
    const QJsonObject newer{{"cur_version", "V1"}, {"new_version", "V2"}, {"has_new_firmware", true}};
    setDevice({{"upgrade", newer}});
    // The device answers late: the second click meanwhile sends nothing.
    mode(check, "auto", QJsonObject{{"delay", 0.5}});
    EXPECT_TRUE(dev->requestUpgradeCheck(false, 171));
    EXPECT_FALSE(dev->requestUpgradeCheck(false, 171)) << "second click";
    ASSERT_TRUE(settle());
    EXPECT_EQ(paths().count(check), 1);
    EXPECT_EQ(apiEnv.dialogs.size(), 1) << "one answer, one dialog";

    // A failure without a reason is still told; the next click asks again.
    const struct {
        const char *what;
        QJsonObject mode;
    } failures[] = {
        {"HTTP error", QJsonObject{{"mode", "error"}, {"status", 500}, {"body", QJsonObject{}}}},
        {"not JSON", QJsonObject{{"mode", "nonjson"}}},
    };
    for (const auto &f : failures) {
        SCOPED_TRACE(f.what);
        apiEnv.dialogs.clear();
        apiEnv.calls.clear();
        recEnv.calls.clear();
        sim.command("http_api", "clear");
        QJsonObject m = f.mode;
        m.insert("path", check);
        sim.command("http_api", "mode", m);
        EXPECT_TRUE(dev->requestUpgradeCheck(false, 171));
        ASSERT_TRUE(settle());
        ASSERT_EQ(recEnv.count("toast"), 1);
        EXPECT_EQ(recEnv.calls.last().obj.value("text").toString(), languageText(2343));
        EXPECT_EQ(apiEnv.of("hideWaiting").size(), 1);
        EXPECT_TRUE(apiEnv.dialogs.isEmpty());
        EXPECT_TRUE(dev->m_upgrade.upgradeInfo.isEmpty());
        EXPECT_TRUE(dev->requestUpgradeCheck(false, 171));
        ASSERT_TRUE(settle());
        EXPECT_EQ(paths().count(check), 2);
    }
}

// After a login the record checks for firmware by itself, silently; a check
// the operator starts later is the operator's: its failure is told, however
// the device fails. And a later automatic check is silent again.
TEST_F(UpgradeTest, AUsersCheckAfterTheLoginsOwnCheckTellsItsFailure)
{
    const QString check = QStringLiteral("/API/Maintenance/FtpUpgrade/Check");
    const struct {
        const char *what;
        QJsonObject device; // what the device holds for the operator's check
        const char *mode;   // how the check's path answers it (nullptr: as the device holds)
        int text;
    } cases[] = {
        {"refused with a reason", {{"upgrade_result", "fail"}, {"upgrade_reason", "CHK_VER_RES_NETWORKERROR"}}, nullptr,
         373},
        {"HTTP error", {}, "error", 2343},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        sim.command("http_api", "clear");
        setDevice({{"upgrade_result", "success"}, {"upgrade_reason", ""}});
        recEnv.calls.clear();
        apiEnv.calls.clear();
        dev->logout(false, false, false, true);
        dev->m_ftpUpgradeState = 0;
        // The information query of the login starts the automatic check.
        DeviceIteminfo::firmwareCheckSlot() = QDateTime();
        dev->m_needQueryInfo = true;
        bool update = false;
        dev->queryDevInfo(update);
        ASSERT_TRUE(settle());
        ASSERT_EQ(paths().count(check), 1);
        EXPECT_EQ(dev->m_ftpUpgradeState, 1); // newer firmware announced
        EXPECT_EQ(recEnv.count("toast"), 0);

        setDevice(c.device);
        if (c.mode)
            mode(check, c.mode, {{"status", 500}, {"body", QJsonObject{}}});
        ASSERT_TRUE(dev->requestUpgradeCheck(false, 235));
        ASSERT_TRUE(settle());
        ASSERT_EQ(recEnv.count("toast"), 1);
        EXPECT_EQ(recEnv.calls.last().obj.value("text").toString(), languageText(c.text));
        EXPECT_EQ(apiEnv.of("hideWaiting").size(), 1);

        // An automatic check failing afterwards says nothing.
        ASSERT_TRUE(dev->requestUpgradeCheck(true, 235));
        ASSERT_TRUE(settle());
        EXPECT_EQ(recEnv.count("toast"), 1);
    }
}

// The device answers the user's check only after the record logged out (the
// operator moved on): the answer opens nothing and stores nothing.
TEST_F(UpgradeTest, ACheckAnswerAfterTheLogoutLandsNowhere)
{
    const QString check = QStringLiteral("/API/Maintenance/FtpUpgrade/Check");
    setDevice({{"upgrade", QJsonObject{{"cur_version", "V1"}, {"new_version", "V2"}, {"has_new_firmware", true}}}});
    for (const bool automatic : {false, true}) {
        SCOPED_TRACE(automatic ? "automatic" : "user");
        apiEnv.dialogs.clear();
        dev->m_ftpUpgradeState = 0;
        mode(check, "auto", QJsonObject{{"delay", 0.5}});
        ASSERT_TRUE(dev->requestUpgradeCheck(automatic, automatic ? 235 : 171));
        ASSERT_TRUE(yd::test::waitUntil([&] { return paths().contains(check); }));
        dev->logout(false, false, false, true);
        ASSERT_TRUE(yd::test::waitUntil([&] { return dev->m_httpObj->pendingCount() == 0; }));
        EXPECT_TRUE(apiEnv.dialogs.isEmpty());
        EXPECT_EQ(dev->m_ftpUpgradeState, 0);
        EXPECT_TRUE(dev->m_upgrade.upgradeInfo.isEmpty());
        sim.command("http_api", "clear");
    }
}

TEST_F(UpgradeTest, PendingAutomaticCheckBecomesTheUsersCheck)
{
    mode("/API/Maintenance/FtpUpgrade/Check", "silence");
    EXPECT_EQ(dev->checkFirmwareUpgrade(false), 0);
    dev->requestUpgradeCheck(true, 235);
    EXPECT_TRUE(dev->m_autoUpgradeCheck); // set by the automatic check itself
    EXPECT_EQ(dev->checkFirmwareUpgrade(false), 1);
    EXPECT_EQ(dev->m_upgrade.mode, 2);
    EXPECT_FALSE(dev->m_autoUpgradeCheck);
    // From the live view: only with the notice raised and newer firmware stored.
    EXPECT_EQ(dev->checkFirmwareUpgrade(true), 2);
    dev->m_ftpUpgradeState = 1;
    dev->m_upgradeInfoKind = 1;
    dev->m_upgrade.upgradeInfo = QJsonObject{{"OldVersion", "V1"}, {"NewVersion", "V2"}};
    EXPECT_EQ(dev->checkFirmwareUpgrade(true), 2);
    EXPECT_EQ(apiEnv.dialogs.size(), 1);
    EXPECT_EQ(dev->m_ftpUpgradeState, 2); // the dialog took the user's answer
    dev->m_ftpUpgradeState = 1;
    dev->m_upgrade.upgradeInfo = QJsonObject{{"OldVersion", "V1"}, {"NewVersion", "V1"}};
    EXPECT_EQ(dev->checkFirmwareUpgrade(true), 0);
}

TEST_F(UpgradeTest, OnlineUpgradeProvesThePasswordWithTheDeviceSalt)
{
    QSignalSpy follow(dev, &DeviceIteminfo::sendftpUpgradeInfo);
    dev->startUpgrade(true);
    ASSERT_TRUE(yd::test::waitUntil([&] { return dev->m_ftpProgressTimer && dev->m_ftpProgressTimer->isActive(); }));
    ASSERT_TRUE(settle());
    EXPECT_EQ(paths(), (QStringList{"/API/Maintenance/TransKey/Get", "/API/Maintenance/FtpUpgrade/Upgrade"}));
    const QJsonObject auth = lastBody("/API/Maintenance/FtpUpgrade/Upgrade").value("data").toObject();
    EXPECT_TRUE(auth.value("base_secondary_authentication").toObject().contains("cipher"));
    EXPECT_FALSE(QJsonDocument(auth).toJson().contains("Admin123!"));
    // The simulated device checked the proof: the upgrade reply is a success.
    ASSERT_EQ(follow.count(), 2);
    EXPECT_EQ(follow.at(1).at(1).toJsonObject().value("result").toString(), "success");
    dev->getftpUpgradeProgress();
    ASSERT_TRUE(settle());
    EXPECT_EQ(follow.count(), 3);
    EXPECT_EQ(follow.at(2).at(0).toInt(), 234);
    dev->stopftpTimer();
    EXPECT_FALSE(dev->m_ftpProgressTimer->isActive());

    // A wrong password is refused by the device and no progress poll starts.
    dev->m_password = "wrong";
    dev->requestUpgradeKey();
    ASSERT_TRUE(yd::test::waitUntil([&] { return follow.count() == 5; }));
    EXPECT_EQ(follow.at(4).at(1).toJsonObject().value("error_code").toString(), QString("password_error"));
    EXPECT_FALSE(dev->m_ftpProgressTimer->isActive());
}

TEST_F(UpgradeTest, FileUpgradeResultAfterTheDeviceCameBack)
{
    QSignalSpy over(dev, &DeviceIteminfo::upgradeOver);
    apiEnv.jobOpens = false;
    dev->startFileUpgrade("/tmp/none.bin");
    EXPECT_EQ(dev->m_fileUpgradeCode, 2);
    EXPECT_EQ(dev->m_batchUpgradeState, 2);
    EXPECT_EQ(over.count(), 1);

    apiEnv.jobOpens = true;
    const struct {
        const char *after;
        int code;
        bool success;
    } cases[] = {{"V2", 1, true}, {"V1", 5, false}};
    for (const auto &c : cases) {
        dev->m_version = "V1";
        dev->startFileUpgrade("/tmp/fw.bin");
        EXPECT_EQ(dev->m_batchUpgradeState, 1);
        dev->upgradeStatusRsp(0, 12); // not an end
        EXPECT_EQ(dev->m_batchUpgradeState, 1);
        dev->upgradeProgress(0, 100);
        EXPECT_EQ(dev->m_fileUpgradeCode, 19);
        EXPECT_TRUE(dev->m_upgradeTimeoutTimer->isActive());
        dev->m_version = c.after;
        dev->compareVersion();
        EXPECT_EQ(dev->m_fileUpgradeCode, c.code) << c.after;
        EXPECT_EQ(dev->m_fileUpgradeSuccess, c.success);
        EXPECT_EQ(dev->m_batchUpgradeState, 2);
        EXPECT_TRUE(dev->m_upgradeRefreshTimer->isActive());
    }
    // A device that never comes back. Whoever hears upgradeOver, or redraws
    // the row then, reads the final result, not the transfer's.
    dev->startFileUpgrade("/tmp/fw.bin");
    dev->upgradeProgress(0, 100);
    struct Seen {
        int code, progress;
        bool success;
    };
    QList<Seen> atOver;
    const QMetaObject::Connection c = QObject::connect(dev, &DeviceIteminfo::upgradeOver, [&] {
        atOver.append({dev->m_fileUpgradeCode, dev->m_fileUpgradeProgress, dev->m_fileUpgradeSuccess});
    });
    QMetaObject::invokeMethod(dev->m_upgradeTimeoutTimer, "timeout");
    QObject::disconnect(c);
    EXPECT_EQ(dev->m_fileUpgradeCode, 8);
    EXPECT_FALSE(dev->m_fileUpgradeSuccess);
    EXPECT_EQ(dev->m_batchUpgradeState, 2);
    ASSERT_EQ(atOver.size(), 1);
    EXPECT_EQ(atOver[0].code, 8);
    EXPECT_EQ(atOver[0].progress, 0);
    EXPECT_FALSE(atOver[0].success);
}

} // namespace
