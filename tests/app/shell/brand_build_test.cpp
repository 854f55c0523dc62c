// The brand build is one customer profile flag of the settings record: the
// alarm pages, the PTZ window, the playback controls and their record
// colours all follow it, and "build/" keys a settings file may carry do
// not make a build half the brand build.

#include "alarmcustomerflags.h"
#include "model_settings.h"
#include "playbackcontrolsenv.h"
#include "ptzenv.h"
#include "recordcolours.h"
#include "settings_sandbox.h"

#include <QSettings>
#include <gtest/gtest.h>

namespace {

class BrandBuildTest : public ::testing::Test {
protected:
    void SetUp() override { record = sandboxedInstance(); saved = record->customerProfileFlag[kFlag]; }
    void TearDown() override { record->customerProfileFlag[kFlag] = saved; }
    static constexpr int kFlag = Model_Settings::kBrandProfileFlag;
    SettingsSandbox settingsFile;
    Model_Settings *record = nullptr;
    quint8 saved = 0;
};

TEST_F(BrandBuildTest, EveryPartFollowsTheProfileFlagAlone)
{
    const QStringList oldKeys{"build/mivra", "build/mivraBuild", "build/customerMivra"};
    const struct {
        const char *what;
        bool flag, keysStored;
    } cases[] = {
        {"standard build", false, false},
        {"brand build", true, false},
        {"standard build whose settings file carries brand keys", false, true},
        {"brand build whose settings file says otherwise", true, false},
    };
    YdPtzEnv ptz; // the program's own PTZ environment
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        record->customerProfileFlag[kFlag] = c.flag ? 1 : 0;
        QSettings *store = Model_Settings::qsettings();
        for (const QString &key : oldKeys) {
            if (c.keysStored)
                store->setValue(key, true);
            else if (c.flag)
                store->setValue(key, false);
            else
                store->remove(key);
        }
        EXPECT_EQ(Model_Settings::isBrandBuild(), c.flag);
        EXPECT_EQ(alarmCustomerFlags().customerMivra, c.flag) << "alarm event page and alarm pages";
        EXPECT_EQ(ptz.buildFlag(PtzBuildFlag::Mivra), c.flag) << "PTZ lens buttons";
        EXPECT_EQ(playbackBrandBuild(), c.flag) << "playback panels";
        // Record type 2 is deep blue in the brand build, normal green elsewhere.
        EXPECT_EQ(recordTypeColor(2, RecordSubTypes{}) == RecordColour::DeepBlue, c.flag) << "record colours";
    }
}

} // namespace
