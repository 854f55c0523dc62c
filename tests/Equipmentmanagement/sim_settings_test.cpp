// The operator's choices in the settings file and the build's customer
// profile reach a record logged in to a simulated device: the record reads
// them from the program's settings store and record when it needs them.
#include "deviceapi_test_support.h"
#include "record_fixture.h"

#include "../core/settings_sandbox.h"
#include "model_settings.h"

#include <optional>

namespace {

using yd::test::waitUntil;

// What the record hands to the alarm pop-up, the alarm log and the SDK road.
struct SettingsApiEnv : DeviceApiEnv {
    QStringList popups;
    int logs = 0;
    int infoQueries = 0;
    QList<int> queriedPages;
    bool hasAlarmPopup() override { return true; }
    void addUrgentAlarm(const QString &, const QString &, const QString &, const QString &content,
                        DeviceIteminfo *) override
    {
        popups << content;
    }
    void writeAlarmLog(DeviceIteminfo *, int, const QDateTime &, const QString &) override { ++logs; }
    void sdkSimpleQuery(DeviceIteminfo *d, int page) override
    {
        ++infoQueries;
        DeviceApiEnv::sdkSimpleQuery(d, page);
    }
    void sdkQueryParam(DeviceIteminfo *d, int page, const QString &json) override
    {
        queriedPages << page;
        DeviceApiEnv::sdkQueryParam(d, page, json);
    }
};

// A setting as a case gives it: absent from the file (its default reads,
// which a customer's build may have changed), or stored.
struct Stored {
    const char *what;
    std::optional<bool> stored;
    bool customerDefault;
};

class SimSettingsTest : public rectest::SimRecordTest {
protected:
    void SetUp() override
    {
        SimRecordTest::SetUp();
        record = sandboxedInstance();
        savedSync = record->genSynchronize.defaultValue;
        savedHdd = record->genIgnoreAllHddAlarm.defaultValue;
        DeviceApiEnv::install(&api);
        DeviceIteminfo::firmwareCheckSlot() = QDateTime();
    }
    void TearDown() override
    {
        SimRecordTest::TearDown();
        DeviceApiEnv::install(nullptr);
        record->genSynchronize.defaultValue = savedSync;
        record->genIgnoreAllHddAlarm.defaultValue = savedHdd;
    }
    void apply(SettingEntry &entry, const Stored &c)
    {
        entry.defaultValue = c.customerDefault;
        if (c.stored)
            Model_Settings::qsettings()->setValue(entry.key, *c.stored);
        else
            Model_Settings::qsettings()->remove(entry.key);
    }
    bool loginRecord(DeviceIteminfo &d)
    {
        setUpRecord(d);
        d.m_channelNum = 4;
        d.login(true, true, QString());
        return waitUntil([&] { return d.m_connStatus == 1 && api.infoQueries > 0; });
    }

    SettingsSandbox settingsFile;
    SettingsApiEnv api;
    Model_Settings *record = nullptr;
    QVariant savedSync, savedHdd;
};

TEST_F(SimSettingsTest, DiskAlarmsOfARecorderFollowTheIgnoreSetting)
{
    ASSERT_TRUE(startSim(QJsonObject{{"kind", "nvr"}, {"channels", 4}}));
    DeviceIteminfo d(true);
    d.m_devType = 3;
    ASSERT_TRUE(loginRecord(d));
    const Stored cases[] = {
        {"not stored", std::nullopt, false},
        {"stored off", false, false},
        {"stored on", true, false},
        {"not stored, the customer's build ignores them", std::nullopt, true},
        {"stored off over the customer's default", false, true},
    };
    for (const Stored &c : cases) {
        apply(record->genIgnoreAllHddAlarm, c);
        const bool ignored = c.stored.value_or(c.customerDefault);
        api.popups.clear();
        const int logs = api.logs;
        // The recorder reports a failed disk: a 44-byte record, the state
        // at 0 and the disk's serial number from 4.
        QString bytes(44, QChar(0));
        bytes[0] = QChar(2);
        bytes.replace(4, 3, QStringLiteral("SN7"));
        const QJsonObject report{{"kind", 213}, {"text", bytes}};
        ASSERT_EQ(sim.command("sdk", "report", {{"report", report}}).value("sent").toInt(), 1) << c.what;
        ASSERT_TRUE(waitUntil([&] { return api.logs > logs; })) << c.what << ": the alarm is logged in any case";
        EXPECT_EQ(api.popups.size(), ignored ? 0 : 1) << c.what;
        if (!api.popups.isEmpty()) {
            EXPECT_TRUE(api.popups.first().contains("SN7")) << c.what;
        }
    }
    d.logout(false, false, true, true);
}

TEST_F(SimSettingsTest, ChannelNamesAreReadAfterLoginWhenTheySynchronise)
{
    ASSERT_TRUE(startSim(QJsonObject{{"kind", "nvr"}, {"channels", 4}}));
    const Stored cases[] = {
        {"not stored", std::nullopt, false},
        {"stored on", true, false},
        {"not stored, the customer's build synchronises", std::nullopt, true},
        {"stored off over the customer's default", false, true},
    };
    constexpr int kOsdPage = 573;
    for (const Stored &c : cases) {
        apply(record->genSynchronize, c);
        api.queriedPages.clear();
        api.infoQueries = 0;
        DeviceIteminfo d(true);
        ASSERT_TRUE(loginRecord(d)) << c.what;
        EXPECT_EQ(api.queriedPages.contains(kOsdPage), c.stored.value_or(c.customerDefault)) << c.what;
        d.logout(false, false, true, true);
    }
}

// The build's customer profile and the UI language, against the device's
// web API.
class ProfileTest : public apitest::DeviceApiTest {
protected:
    void SetUp() override
    {
        DeviceApiTest::SetUp();
        savedLanguage = sandboxedInstance()->languageCode;
    }
    void TearDown() override
    {
        sandboxedInstance()->languageCode = savedLanguage;
        DeviceApiTest::TearDown();
    }
    QString savedLanguage;
};

TEST_F(ProfileTest, FirmwareCheckPathFollowsTheCustomerProfile)
{
    const struct {
        bool a, b;
        const char *path;
    } cases[] = {
        {false, false, "/API/Maintenance/FtpUpgrade/Check"},
        {true, false, "/API/Maintenance/AutoUpgrade/Check"},
        {false, true, "/API10/Maintenance/FtpUpgrade/Check"},
        {true, true, "/API/Maintenance/AutoUpgrade/Check"},
    };
    dev->m_paramWrap->init(3, QJsonObject{{"ChannelNum", 1}, {"support_ftp_upgrade", true}}, 0, true);
    for (const auto &c : cases) {
        setProfileFlag(DeviceApiEnv::kCustomerFlagAPosition, c.a);
        setProfileFlag(DeviceApiEnv::kCustomerFlagBPosition, c.b);
        sim.command("http_api", "clear");
        EXPECT_TRUE(dev->requestUpgradeCheck(false, 171)) << c.path;
        ASSERT_TRUE(settle());
        ASSERT_FALSE(paths().isEmpty()) << c.path;
        EXPECT_EQ(paths().first(), c.path) << c.a << c.b;
    }
}

TEST_F(ProfileTest, UpgradeDialogTextsFollowTheProfileAndTheLanguage)
{
    dev->m_paramWrap->init(3, QJsonObject{{"ChannelNum", 1}, {"support_ftp_upgrade", true}}, 0, true);
    const QJsonObject same{{"cur_version", "V1"}, {"new_version", "V1"}, {"has_new_firmware", false}};
    const QJsonObject notes{{"cur_version", "V1"},
                            {"new_version", "V2"},
                            {"has_new_firmware", true},
                            {"lang_strs", QJsonObject{{"ENU", "english notes"}, {"DEU", "deutsche Hinweise"}}}};
    const struct {
        const char *what;
        bool b;
        const char *language;
        QJsonObject upgrade;
        QString progress, notesText;
    } cases[] = {
        {"latest firmware", false, "ENU", same, languageText(553), QString()},
        {"latest firmware, profile B", true, "ENU", same, languageText(2681), QString()},
        {"notes in the UI language", false, "DEU", notes, QString(), "deutsche Hinweise"},
        {"notes without the UI language", false, "ITA", notes, QString(), "english notes"},
    };
    for (const auto &c : cases) {
        setProfileFlag(DeviceApiEnv::kCustomerFlagBPosition, c.b);
        sandboxedInstance()->languageCode = c.language;
        apiEnv.dialogs.clear();
        dev->m_ftpUpgradeState = 0;
        setDevice({{"upgrade", c.upgrade}});
        ASSERT_TRUE(dev->requestUpgradeCheck(false, 171)) << c.what;
        ASSERT_TRUE(settle());
        ASSERT_EQ(apiEnv.dialogs.size(), 1) << c.what;
        if (!c.progress.isEmpty()) {
            EXPECT_TRUE(apiEnv.dialogs[0].progressPage) << c.what;
            EXPECT_EQ(apiEnv.dialogs[0].progressText, c.progress) << c.what;
        } else {
            EXPECT_EQ(apiEnv.dialogs[0].newVersion, c.notesText) << c.what;
        }
    }
}

} // namespace
