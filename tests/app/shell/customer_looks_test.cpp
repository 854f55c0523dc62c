// Start-up hands the settings record's customer looks to the AI scene boards
// and the PoE switch pages: what each widget family then shows, for a sample
// of customers and of look flags.

#include "customer_looks.h"

#include "model_settings.h"
#include "settings_sandbox.h"
#include "shell_fixture.h"
#include "switchaccent.h"
#include "vhdvideowidget.h"
#include "ydaisceneattendancedata.h"
#include "ydremoteswitchsettingadvancedconfig.h"
#include "ydremoteswitchsettingsysmain.h"
#include "ydscenelook.h"

#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

QString lineStyle(const char *colour)
{
    return QStringLiteral("border-top: 4px solid %1; background-color: %1;").arg(QLatin1String(colour));
}

// The 4-pixel section line of a switch page.
QString sectionLineStyle(const QWidget &page)
{
    for (const QFrame *f : page.findChildren<QFrame *>())
        if (f->styleSheet().startsWith(QLatin1String("border-top: 4px")))
            return f->styleSheet();
    return QString();
}

TEST(CustomerLooks, StartUpGivesTheBoardsAndSwitchPagesTheRecordLooks)
{
    useProgramTexts();
    const char *const darkBar = "border:1px solid #dddddd;background: #282828;";
    const char *const lightBar = "border:1px solid #808080;background: #f5f7f8;";
    const struct {
        const char *what;
        const char *customerId;
        std::function<void(Model_Settings &)> set;
        const char *tileText;   // attendance totals tile
        const char *buttons;    // board video widget's buttons
        const char *chooser;    // board video widget's channel chooser
        const char *accent;     // switch pages' section lines
        const char *bar;        // switch system page's progress bar
    } cases[] = {
        {"standard build", "trelmark", {}, "color:#ffffff;",
         ".QPushButton{background-color: #182028; border:none}",
         ".Dialog_Base{background-color: #2b3741; border:1px solid #0f4cb2;}", "#336ed3", lightBar},
        {"graphite look, dark style", "trelmark",
         [](Model_Settings &r) { r.graphiteLook = r.switchDarkStyle = true; }, "color:#dddddd;",
         ".QPushButton{background-color: #282828; border:none}",
         ".Dialog_Base{background-color: #535353; border:1px solid #424242;}", "#dddddd", darkBar},
        // Straight after a customer look: nothing of it stays behind.
        {"unknown customer", "no-such-customer", {}, "color:#ffffff;",
         ".QPushButton{background-color: #182028; border:none}",
         ".Dialog_Base{background-color: #2b3741; border:1px solid #0f4cb2;}", "#336ed3", lightBar},
        {"white green look, graphite style", "customer-061",
         [](Model_Settings &r) { r.whiteGreenLook = r.switchGraphiteStyle = true; }, "color:#00b450;",
         ".QPushButton{background-color: #ffffff; border:none}",
         ".Dialog_Base{background-color: #2b3741; border:1px solid #00b450;}", "#16272f", lightBar},
        // A customer row switches its own position; it names no look.
        {"customer row alone", "customer-080", {}, "color:#ffffff;",
         ".QPushButton{background-color: #182028; border:none}",
         ".Dialog_Base{background-color: #2b3741; border:1px solid #0f4cb2;}", "#336ed3", lightBar},
        {"slate look, teal style", "trelmark",
         [](Model_Settings &r) { r.slateLook = r.switchTealStyle = true; }, "color:#ffffff;",
         ".QPushButton{background-color: #42545D; border:none}",
         ".Dialog_Base{background-color: #2b3741; border:1px solid #0f4cb2;}", "#23a4a4", lightBar},
        {"amber look, tan style", "trelmark",
         [](Model_Settings &r) { r.amberLook = r.switchTanStyle = true; }, "color:#ffffff;",
         ".QPushButton{background-color: #182028; border:none}",
         ".Dialog_Base{background-color: #777777; border:1px solid #D2AF1F;}", "#c99580", lightBar},
        // Each widget's own order decides between two set flags.
        {"light orange and white green, lilac and teal", "trelmark",
         [](Model_Settings &r) {
             r.lightOrangeLook = r.whiteGreenLook = true;
             r.switchLilacStyle = r.switchTealStyle = true;
         },
         "color:#000000;", ".QPushButton{background-color: #f0f0f0; border:none}",
         ".Dialog_Base{background-color: #2b3741; border:1px solid #00b450;}", "#8f32d2", lightBar},
        {"tan and dark style", "trelmark", [](Model_Settings &r) { r.switchTanStyle = r.switchDarkStyle = true; },
         "color:#ffffff;", ".QPushButton{background-color: #182028; border:none}",
         ".Dialog_Base{background-color: #2b3741; border:1px solid #0f4cb2;}", "#c99580", darkBar},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SettingsSandbox box;
        Model_Settings record(box.environment());
        record.applyCustomerDefaults(QString::fromLatin1(c.customerId), QStringLiteral("1.0"), true);
        if (c.set)
            c.set(record);
        applyCustomerLooks(record);

        // Compared as plain text, so that a failure prints the styles.
        const auto text = [](const QString &style) { return style.toStdString(); };
        ydAIsceneAttendancedata tile(nullptr, QStringLiteral("Group"));
        EXPECT_EQ(text(tile.swatchLabel()->styleSheet()), c.tileText);
        VHDVideoWidget board;
        EXPECT_EQ(text(board.channelButton()->styleSheet()), c.buttons);
        EXPECT_EQ(text(VHDVideoWidget::chooserStyle()), c.chooser);

        ydRemoteSwitchSettingSysMain system;
        EXPECT_EQ(text(sectionLineStyle(system)), text(lineStyle(c.accent)));
        EXPECT_EQ(text(system.progressBar()->styleSheet()), c.bar);
        ydRemoteSwitchSettingAdvancedConfig advanced;
        // The advanced page draws the pages' teal a shade apart.
        EXPECT_EQ(text(advanced.separator()->styleSheet()),
                  text(lineStyle(qstrcmp(c.accent, "#23a4a4") == 0 ? "#23a3a4" : c.accent)));
    }
    sceneLookFlags() = ydSceneLookFlags();
    yd::sw::switchStyleFlags() = yd::sw::SwitchStyleFlags();
}

} // namespace
