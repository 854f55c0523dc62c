// The firmware check of a device record logged in through the maker's SDK,
// end to end against the simulated device: the FTP road (remote test 626)
// and the HTTP road (simple query 615 answered by report 615).
#include "record_fixture.h"

#include "deviceapienv.h"
#include "language_text.h"
#include "yddev.h"
#include "yddevparamwrap.h"

#include <QJsonArray>

namespace {

using yd::test::waitUntil;

// The device reports an administrator login (byte 173) and FTP upgrade
// support (bit 6 of byte 231); or HTTP upgrade support (bit 25 of its first
// control word).
const QJsonObject kFtpUpgradeDevice{{"u8", QJsonObject{{"173", 1}, {"231", 0x40}}}};
const QJsonObject kHttpUpgradeDevice{{"ControlBit", 1 << 25}};

// The FTP road's answer in its common form: `file` non-zero when the
// server holds a new firmware file.
QJsonObject ftpAnswer(int file)
{
    return {{"msgType", "getFtpUpgradeInfo"}, {"data", QJsonObject{{"NewFtpUpgradeFile", file}}}};
}

// Records the dialogs; the SDK road is the real one.
struct UpgradeApiEnv : DeviceApiEnv {
    QList<UpgradeDialogSpec> dialogs;
    int hides = 0;
    void hideWaiting() override { ++hides; }
    int runUpgradeDialog(DeviceIteminfo *, const UpgradeDialogSpec &spec) override
    {
        dialogs << spec;
        return 0;
    }
};

class SdkUpgradeCheckTest : public rectest::SimRecordTest {
protected:
    void SetUp() override
    {
        SimRecordTest::SetUp();
        static bool loaded = false;
        if (!loaded) {
            loadLanguageTable(yd::test::binDir() + "/Language/ENU.xml");
            loaded = true;
        }
        DeviceApiEnv::install(&api);
        YdDevParamWrap::settings() = YdCapabilitySettings();
        DeviceIteminfo::firmwareCheckSlot() = QDateTime();
    }
    void TearDown() override
    {
        SimRecordTest::TearDown();
        DeviceApiEnv::install(nullptr);
    }
    // Logs the record in; the record then checks its firmware by itself.
    bool loginRecord(DeviceIteminfo &d)
    {
        setUpRecord(d);
        d.m_channelNum = 4;
        d.login(true, true, QString());
        return waitUntil([&] { return d.m_connStatus == 1; });
    }
    QJsonArray firmwareTests()
    {
        QJsonArray out;
        for (const QJsonValue &t : sim.command("sdk", "stats")["remote_tests"].toArray())
            if (t.toObject()["type"].toInt() == 626)
                out << t;
        return out;
    }
    // Simple query 615 as the device takes it: main command 890, sub command 615.
    int upgradeQueries()
    {
        int n = 0;
        for (const QJsonValue &c : sim.command("sdk", "stats")["simple_cmds"].toArray())
            n += c.toArray().at(0).toInt() == 890 && c.toArray().at(1).toInt() == 615;
        return n;
    }
    // Waits for the answer of a check: the record stores it.
    bool answered(DeviceIteminfo &d)
    {
        return waitUntil([&] { return !d.m_upgrade.upgradeInfo.isEmpty(); });
    }

    UpgradeApiEnv api;
};

TEST_F(SdkUpgradeCheckTest, FtpRoadAsksTheDeviceWithRemoteTest626)
{
    ASSERT_TRUE(startSim(QJsonObject{{"device_info", kFtpUpgradeDevice}, {"firmware_status", 1}}));
    DeviceIteminfo d(true);
    ASSERT_TRUE(loginRecord(d));

    // The automatic check after login: the device's status 1 says the server
    // holds a new firmware file. The answer is stored in its common form, the
    // test is closed, the notice shows the new firmware, no dialog opens.
    ASSERT_TRUE(answered(d));
    const QJsonArray tests = firmwareTests();
    ASSERT_EQ(tests.size(), 1);
    EXPECT_EQ(tests[0].toObject()["input_hex"].toString(), "");
    EXPECT_EQ(tests[0].toObject()["timeout"].toInt(), 12000);
    EXPECT_EQ(upgradeQueries(), 0);
    EXPECT_EQ(d.m_upgrade.upgradeInfo, ftpAnswer(1));
    EXPECT_EQ(d.m_upgradeInfoKind, 0);
    EXPECT_EQ(d.m_ftpUpgradeState, 1);
    EXPECT_FALSE(d.m_upgrade.checkPending);
    EXPECT_EQ(d.m_upgrade.session, nullptr);
    EXPECT_TRUE(api.dialogs.isEmpty());

    // A check the user starts: the same road; the answer is no
    // "getFtpUpgradeInfo" message announcing a firmware file, so the dialog
    // shows that there is nothing new.
    d.m_upgrade.upgradeInfo = QJsonObject();
    sim.command("sdk", "set", QJsonObject{{"config", QJsonObject{{"firmware_status", 0}}}});
    ASSERT_TRUE(DeviceApiEnv::instance()->startSdkUpgradeCheck(&d, false));
    EXPECT_NE(d.m_upgrade.session, nullptr);
    EXPECT_FALSE(d.m_upgrade.checkPending);
    ASSERT_TRUE(answered(d));
    EXPECT_EQ(d.m_upgrade.upgradeInfo, ftpAnswer(0));
    EXPECT_EQ(d.m_upgrade.session, nullptr);
    EXPECT_EQ(firmwareTests().size(), 2);
    ASSERT_EQ(api.dialogs.size(), 1);
    EXPECT_EQ(api.dialogs[0].layout, 0);
    EXPECT_TRUE(api.dialogs[0].progressPage);
    EXPECT_EQ(api.dialogs[0].progressText, languageText(533));
    EXPECT_GE(api.hides, 1);
    EXPECT_EQ(d.m_ftpUpgradeState, 2);

    // A check while the device is away is not started.
    sim.kill();
    ASSERT_TRUE(waitUntil([&] { return d.m_connStatus == 2; }));
    EXPECT_FALSE(DeviceApiEnv::instance()->startSdkUpgradeCheck(&d, true));
    EXPECT_EQ(d.m_upgrade.session, nullptr);
    EXPECT_FALSE(d.m_upgrade.checkPending);
    d.logout(false, false, true, true);
}

TEST_F(SdkUpgradeCheckTest, HttpRoadAsksForReport615)
{
    ASSERT_TRUE(startSim(QJsonObject{{"device_info", kHttpUpgradeDevice}}));
    DeviceIteminfo d(true);
    ASSERT_TRUE(loginRecord(d));
    // The automatic check after login, answered with the device's own version.
    ASSERT_TRUE(answered(d));
    EXPECT_EQ(upgradeQueries(), 1);
    EXPECT_TRUE(firmwareTests().isEmpty());
    EXPECT_EQ(d.m_upgrade.upgradeInfo["OldVersion"].toString(), "V5.1.0");
    EXPECT_EQ(d.m_upgrade.upgradeInfo["NewVersion"].toString(), "V5.1.0");
    EXPECT_EQ(d.m_upgradeInfoKind, 1);
    EXPECT_EQ(d.m_ftpUpgradeState, 2);
    EXPECT_TRUE(api.dialogs.isEmpty());

    const QJsonObject newer{{"OldVersion", "V1.0.0"}, {"NewVersion", "V1.1.0"}, {"model", "SIM-NVR"},
                            {"message", "fixes"}};
    const QJsonObject same{{"OldVersion", "V1.1.0"}, {"NewVersion", "V1.1.0"}};
    const QJsonObject unknown{{"OldVersion", ""}, {"NewVersion", ""}};
    const struct {
        const char *what;
        QJsonObject report;
        bool automatic;
        int notice;
        bool dialog;
    } cases[] = {
        {"new firmware, automatic: only the notice", newer, true, 1, false},
        {"nothing new, automatic: nothing shown", same, true, 2, false},
        {"new firmware, the user's check: the versions", newer, false, 2, true},
        {"nothing new, the user's check: the progress page", same, false, 2, true},
        {"no versions reported: nothing to show", unknown, false, 2, false},
    };
    int queries = upgradeQueries();
    for (const auto &c : cases) {
        sim.command("sdk", "set", QJsonObject{{"config", QJsonObject{{"upgrade_info", c.report}}}});
        d.m_upgrade.upgradeInfo = QJsonObject();
        d.m_ftpUpgradeState = 0;
        api.dialogs.clear();
        ASSERT_TRUE(DeviceApiEnv::instance()->startSdkUpgradeCheck(&d, c.automatic)) << c.what;
        EXPECT_EQ(d.m_upgrade.checkPending, c.automatic) << c.what;
        ASSERT_TRUE(answered(d)) << c.what;
        EXPECT_EQ(upgradeQueries(), ++queries) << c.what;
        EXPECT_FALSE(d.m_upgrade.checkPending) << c.what;
        EXPECT_EQ(d.m_upgrade.upgradeInfo["OldVersion"].toString(), c.report["OldVersion"].toString()) << c.what;
        EXPECT_EQ(d.m_upgrade.upgradeInfo["NewVersion"].toString(), c.report["NewVersion"].toString()) << c.what;
        EXPECT_EQ(d.m_ftpUpgradeState, c.notice) << c.what;
        ASSERT_EQ(api.dialogs.size(), c.dialog ? 1 : 0) << c.what;
    }
    // The dialogs of the user's checks (cases 3 and 4 again, to read them).
    sim.command("sdk", "set", QJsonObject{{"config", QJsonObject{{"upgrade_info", newer}}}});
    api.dialogs.clear();
    d.m_upgrade.upgradeInfo = QJsonObject();
    ASSERT_TRUE(DeviceApiEnv::instance()->startSdkUpgradeCheck(&d, false));
    ASSERT_TRUE(answered(d));
    ASSERT_EQ(api.dialogs.size(), 1);
    EXPECT_FALSE(api.dialogs[0].progressPage);
    EXPECT_EQ(api.dialogs[0].model, languageText(554) + "SIM-NVR");
    EXPECT_EQ(api.dialogs[0].oldVersion, languageText(555) + "V1.0.0");
    EXPECT_EQ(api.dialogs[0].newVersion, languageText(556) + "V1.1.0");
    EXPECT_EQ(api.dialogs[0].message, "fixes");

    sim.command("sdk", "set", QJsonObject{{"config", QJsonObject{{"upgrade_info", same}}}});
    api.dialogs.clear();
    d.m_upgrade.upgradeInfo = QJsonObject();
    ASSERT_TRUE(DeviceApiEnv::instance()->startSdkUpgradeCheck(&d, false));
    ASSERT_TRUE(answered(d));
    ASSERT_EQ(api.dialogs.size(), 1);
    EXPECT_TRUE(api.dialogs[0].progressPage);
    EXPECT_EQ(api.dialogs[0].progressText, languageText(553));
    d.logout(false, false, true, true);
}

// Once the automatic check had answered, the operator's check of a device on
// the SDK port (the list row's upgrade button, also when it shows the
// new-firmware notice) asked nothing: the request was only for the web API.
TEST_F(SdkUpgradeCheckTest, TheOperatorsCheckAfterTheAutomaticOneAsksTheDeviceAgain)
{
    const QJsonObject newer{{"OldVersion", "V1.0.0"}, {"NewVersion", "V1.1.0"}, {"model", "SIM-NVR"}};
    const struct {
        const char *road;
        QJsonObject config;
        int notice; // after the automatic check
    } cases[] = {
        {"HTTP road (report 615)", QJsonObject{{"device_info", kHttpUpgradeDevice}, {"upgrade_info", newer}}, 1},
        {"FTP road (remote test 626)", QJsonObject{{"device_info", kFtpUpgradeDevice}, {"firmware_status", 1}}, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.road);
        ASSERT_TRUE(startSim(c.config));
        DeviceIteminfo d(true);
        ASSERT_TRUE(loginRecord(d));
        ASSERT_TRUE(answered(d));
        ASSERT_FALSE(d.m_upgrade.checkPending);
        EXPECT_EQ(d.m_ftpUpgradeState, c.notice);
        const int asked = upgradeQueries() + firmwareTests().size();
        api.dialogs.clear();
        d.m_upgrade.upgradeInfo = QJsonObject();

        // What the row's button does: no check to take over, so a new one.
        ASSERT_EQ(d.checkFirmwareUpgrade(false), 0);
        EXPECT_TRUE(d.requestUpgradeCheck(false, 235));
        ASSERT_TRUE(answered(d));
        EXPECT_EQ(upgradeQueries() + firmwareTests().size(), asked + 1);
        EXPECT_EQ(api.dialogs.size(), 1) << "the operator's check shows its answer";
        EXPECT_EQ(d.m_upgrade.session, nullptr);
        d.logout(false, false, true, true);
        sim.stop();
    }
}

TEST_F(SdkUpgradeCheckTest, DeviceWithoutOnlineUpgradeIsNotAsked)
{
    ASSERT_TRUE(startSim());
    DeviceIteminfo d(true);
    ASSERT_TRUE(loginRecord(d));
    EXPECT_FALSE(DeviceApiEnv::instance()->startSdkUpgradeCheck(&d, true));
    EXPECT_FALSE(d.m_upgrade.checkPending);
    EXPECT_EQ(d.m_upgrade.session, nullptr);
    EXPECT_TRUE(firmwareTests().isEmpty());
    EXPECT_EQ(upgradeQueries(), 0);
    d.logout(false, false, true, true);
}

} // namespace
