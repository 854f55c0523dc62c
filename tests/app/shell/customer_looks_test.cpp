// Start-up hands the settings record's customer looks to the AI scene boards,
// the PoE switch pages and the shared widgets: what each widget family then
// shows, for a sample of customers and of look flags.

#include "customer_looks.h"

#include "model_settings.h"
#include "settings_sandbox.h"
#include "shell_fixture.h"
#include "switchaccent.h"
#include "vhdvideowidget.h"
#include "widgets_env.h"
#include "ydbasecalendar.h"
#include "ydcalendarbutton.h"
#include "yddocksidebar.h"
#include "ydrecordtypewidget.h"
#include "ydaisceneattendancedata.h"
#include "ydremoteswitchsettingadvancedconfig.h"
#include "ydremoteswitchsettingsysmain.h"
#include "ydscenelook.h"

#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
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

// The names of the theme flags that are set, in declaration order.
std::string setThemeFlags(const ThemeFlags &t)
{
    const struct {
        const char *name;
        bool on;
    } flags[] = {{"accent", t.accentTheme},
                 {"charcoal", t.charcoalTheme},
                 {"continuousLabel", t.continuousLabel},
                 {"dark", t.darkTheme},
                 {"extraSmartTypes", t.extraSmartTypes},
                 {"fixedSmartTypes", t.fixedSmartTypes},
                 {"grey", t.greyTheme},
                 {"lavender", t.lavenderTheme},
                 {"light", t.lightTheme},
                 {"mint", t.mintTheme},
                 {"noAllRecordType", t.noAllRecordType},
                 {"orange", t.orangeTheme},
                 {"sage", t.sageTheme},
                 {"silver", t.silverTheme},
                 {"stone", t.stoneTheme},
                 {"teal", t.tealTheme}};
    std::string out;
    for (const auto &f : flags)
        if (f.on)
            out += (out.empty() ? "" : " ") + std::string(f.name);
    return out;
}

std::string rgb(const QColor &c)
{
    return std::to_string(c.red()) + "," + std::to_string(c.green()) + "," + std::to_string(c.blue());
}

// A widget drawn offscreen: the colour of one of its pixels.
QColor drawnColour(QWidget &w, const QPoint &at)
{
    w.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
    return w.grab().toImage().pixelColor(at);
}

// The theme of the shared widgets is the customer's: the customer row of
// default.ini's company name sets its look on the settings record, the
// start-up step hands it to the program's widget environment, and a page
// built then is drawn in that look. Only the standard colours showed before,
// whatever the customer.
TEST(CustomerLooks, StartUpGivesTheSharedWidgetsTheCustomersTheme)
{
    useProgramTexts();
    enum Probe { None, FilterGround, SideBarToggle, CalendarSelection };
    const struct {
        const char *customerId;
        const char *flags;  // the theme flags the widgets then read
        Probe probe;
        QColor colour;      // what the probe shows
    } cases[] = {
        {"customer-040", "grey", FilterGround, QColor(119, 119, 119)},
        {"customer-117", "dark", FilterGround, QColor(83, 83, 83)},
        {"customer-122", "light", FilterGround, QColor(240, 240, 240)},
        {"customer-128", "silver", FilterGround, QColor(234, 234, 234)},
        {"customer-123", "mint", FilterGround, QColor(211, 229, 218)},
        {"customer-121", "lavender", FilterGround, QColor(221, 208, 231)},
        {"customer-114", "accent", FilterGround, QColor(242, 225, 207)},
        {"customer-127", "sage", SideBarToggle, QColor(161, 196, 174)},
        {"customer-131", "stone", SideBarToggle, QColor(135, 135, 135)},
        {"customer-115", "charcoal", SideBarToggle, QColor(126, 126, 126)},
        {"customer-132", "teal", CalendarSelection, QColor(35, 163, 164)},
        {"customer-125", "orange", None, QColor()},
        {"customer-116", "continuousLabel", None, QColor()},
        {"customer-119", "extraSmartTypes", None, QColor()},
        {"customer-120", "fixedSmartTypes", None, QColor()},
        {"customer-124", "noAllRecordType", None, QColor()},
        // The maker's own brand, straight after a look: the standard colours.
        {"trelmark", "", FilterGround, QColor(214, 226, 236)},
        {"trelmark", "", SideBarToggle, QColor(166, 191, 205)},
        {"trelmark", "", CalendarSelection, QColor(37, 102, 166)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.customerId) + " " + c.flags);
        SettingsSandbox box;
        Model_Settings record(box.environment());
        record.applyCustomerDefaults(QString::fromLatin1(c.customerId), QStringLiteral("1.0"), true);
        applyCustomerLooks(record);
        EXPECT_EQ(setThemeFlags(wTheme()), c.flags);

        switch (c.probe) {
        case None:
            break;
        case FilterGround: {
            // The record-type filter fills its ground below its boxes.
            ydRecordTYpeWidget filter;
            filter.resize(240, 701);
            EXPECT_EQ(rgb(drawnColour(filter, QPoint(120, 695))), rgb(c.colour));
            break;
        }
        case SideBarToggle: {
            YdDockSideBar bar;
            bar.setContentWidget(new QWidget);   // the bar takes it
            bar.resize(200, 300);
            QToolButton *toggle = bar.toggleButton();
            bar.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
            EXPECT_EQ(rgb(toggle->grab().toImage().pixelColor(toggle->width() / 2, 2)), rgb(c.colour));
            break;
        }
        case CalendarSelection: {
            YdNormalCalendar calendar(QDate(2024, 9, 10), nullptr);
            const YdCalendarButton *selected = nullptr;
            for (const YdCalendarButton *b : calendar.dayCells())
                if (b->date() == QDate(2024, 9, 10))
                    selected = b;
            ASSERT_NE(selected, nullptr);
            EXPECT_EQ(rgb(selected->selectedBackground), rgb(c.colour));
            break;
        }
        }
    }
    setApplicationTheme(ThemeFlags());
    sceneLookFlags() = ydSceneLookFlags();
    yd::sw::switchStyleFlags() = yd::sw::SwitchStyleFlags();
}

} // namespace
