// The general tab: what it loads from the ini, the rows customer builds show,
// and its defaults.
#include "config_fixture.h"

#include "device_login_mode.h"
#include "model_settings.h"
#include "widget_config_general.h"
#include "ydcombobox.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

using namespace configtest;

namespace {

class GeneralPage : public ConfigTest {
protected:
    void store(const QString &key, const QVariant &v) { Model_Settings::qsettings()->setValue(key, v); }
};

TEST_F(GeneralPage, LoadsTheStoredValuesAndFallsBackWhereNoItemMatches)
{
    // `language`, `sideBar` and `cpuItem` are places in the lists, not stored values. Mask 1 | 4
    // offers two languages, so a stored 4 gives item 1, while 8 is not offered and gives item 0.
    // An unlisted side bar delay selects nothing (-1), but an unlisted CPU value of 70 falls back
    // to the first item, 85.
    struct Case {
        const char *name;
        QVariantMap stored;
        int language, sideBar, cpuItem, cpuValue;
    } cases[] = {
        {"plain", {}, 0, 0, 0, 85},
        {"language outside the mask", {{"function-customize/LanguageMask", 1 | 4}, {"function-customize/LanguageCurrent", 8}}, 0, 0, 0, 85},
        {"language in the mask", {{"function-customize/LanguageMask", 1 | 4}, {"function-customize/LanguageCurrent", 4}}, 1, 0, 0, 85},
        {"side bar value not listed", {{"gen/sidebarautohide", 15}}, 0, -1, 0, 85},
        {"side bar two minutes", {{"gen/sidebarautohide", 120}}, 0, 6, 0, 85},
        {"cpu 90", {{"gen/cpuThreshold", 90}}, 0, 0, 1, 90},
        {"cpu 70 shows 85", {{"gen/cpuThreshold", 70}}, 0, 0, 0, 85},
    };
    for (const Case &c : cases) {
        // Every case starts from an empty ini, as keys stored by the case before would otherwise
        // still count.
        Model_Settings::qsettings()->clear();
        for (auto it = c.stored.begin(); it != c.stored.end(); ++it)
            store(it.key(), it.value());
        Widget_Config_General page;
        EXPECT_EQ(page.languagecomboBox->currentIndex(), c.language) << c.name;
        EXPECT_EQ(page.m_pComBoxSideBar->currentIndex(), c.sideBar) << c.name;
        EXPECT_EQ(page.m_pComCPU->currentIndex(), c.cpuItem) << c.name;
        EXPECT_EQ(page.cpuThreshold(), c.cpuValue) << c.name;
    }
    store("function-customize/LanguageMask", 1 | 4);
    store("function-customize/LanguageCurrent", 4);
    Widget_Config_General page;
    QString code;
    // The return value is the language's mask bit, and the code is written through the pointer.
    // The item's text is number 348 of the fixture's table.
    EXPECT_EQ(page.selectedLanguage(&code), 4u);
    EXPECT_EQ(code, "RUS");
    EXPECT_EQ(page.languagecomboBox->currentText(), "t348");
}

TEST_F(GeneralPage, CustomerBuildsShowTheirRows)
{
    {
        // This page is built before any flag is set and is gone before the next one, so it shows
        // the plain build.
        Widget_Config_General plain;
        plain.show();
        EXPECT_FALSE(plain.m_pSideBar->isVisible());
        EXPECT_FALSE(plain.m_pRadioBtnMain->isVisible());
        EXPECT_FALSE(plain.m_pRadioBtnMain->isChecked());
        EXPECT_FALSE(plain.liveDefaultStreamChanged()) << "outside the stream build a save leaves the key alone";
        EXPECT_FALSE(plain.spinBox_GPUNumber->isVisible());
        EXPECT_FALSE(plain.AutostartcheckBox->isVisible());
        EXPECT_FALSE(plain.m_pLineRandStr->isVisible());
    }
    // The flags, the stored values and the GPU answer all have to be in place before the page is
    // built.
    setProfile(10);
    setProfile(16);
    setProfile(21);
    store("gen/liveDefaultStream", 0);
    store("gen/gpunumber", 12);
    env.largeGpu = true;
    Widget_Config_General page;
    page.show();
    EXPECT_TRUE(page.m_pSideBar->isVisible());
    EXPECT_TRUE(page.m_pRadioBtnMain->isChecked());
    // A stored stream of 0 selects the main button and is returned unchanged.
    EXPECT_EQ(page.liveDefaultStream(), 0);
    EXPECT_TRUE(page.spinBox_GPUNumber->isVisible());
    EXPECT_EQ(page.gpuNumber(), 12);
    EXPECT_EQ(page.label_num->text(), "0~256");
    EXPECT_TRUE(page.AutostartcheckBox->isVisible());
}

TEST_F(GeneralPage, DeviceLoginModeHidesTheAccountRows)
{
    DeviceLoginMode = 1;
    // The environment reports a large GPU, so the lack of one cannot be what hides the GPU row.
    env.largeGpu = true;
    Widget_Config_General page;
    page.show();
    EXPECT_FALSE(page.logKTimecomboBox->isVisible());
    EXPECT_FALSE(page.logincheckBox->isVisible());
    EXPECT_FALSE(page.devautologincheckBox->isVisible());
    EXPECT_FALSE(page.spinBox_GPUNumber->isVisible()) << "no GPU row in device-login mode";
}

TEST_F(GeneralPage, DefaultsResetTheControlsOnly)
{
    // The stored values differ from the defaults, so a control that is not reset is noticed: the
    // CPU limit has to go from 95 to 85 and the side bar from 300 to -1.
    store("gen/IgnoreAllHddAlarm", true);
    store("gen/logkeepingtime", 2);
    store("gen/sidebarautohide", 300);
    store("gen/autoswitch", false);
    store("gen/cpuThreshold", 95);
    store("function-customize/LanguageMask", 1 | 2 | 8);
    store("function-customize/LanguageCurrent", 8);
    // The default language is bit 2, which is neither the stored one nor the first in the mask, so
    // falling back to the first item would fail.
    store("function-customize/LanguageDefault", 2);
    Widget_Config_General page;
    EXPECT_EQ(page.logKeepingIndex(), 2);
    page.restoreDefaults();
    EXPECT_FALSE(page.IgnoreAllHddAlarmcheckBox->isChecked());
    EXPECT_EQ(page.logKeepingIndex(), 0);
    EXPECT_EQ(page.sideBarDelay(), -1);
    EXPECT_TRUE(page.streamcheckBox->isChecked());
    EXPECT_EQ(page.cpuThreshold(), 85);
    // The code is optional; a null pointer asks for the bit alone.
    EXPECT_EQ(page.selectedLanguage(nullptr), 2u);
    EXPECT_TRUE(page.m_pRadioBtnSub->isChecked());
    // The control already shows 0, but the value read back from the file is still the 2 stored
    // above.
    EXPECT_EQ(storedAfterRestart("gen/logkeepingtime").toInt(), 2) << "nothing written";
}

} // namespace
