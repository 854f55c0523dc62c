// The alarm dock's bar driven by clicks: sound and pop-up choices stored and
// handed to the distributor, hide and maximise during a smart search and
// while maximised, the urgent flash, the pop-up mode menu (full screen even
// after a cancelled dialog), and the full-screen settings page's tiles and
// sizes.
#include "widget_statusbar.h"

#include "devmsgdistributor.h"
#include "language_text.h"
#include "widgets_env.h"
#include "test_support.h"
#include "theme_widgets_env.h"
#include "ydclientsvgpushbtn.h"

#include <QAction>
#include <QDir>
#include <QLayout>
#include <QImage>
#include <QApplication>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include "english_texts.h"

#include <QApplication>
#include <QMenu>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Runs a real Widget_StatusBar and the full-screen settings page with simulated clicks, and reads
// the results back from signals, icons, captions and rendered pixels. The hooks join the bar to
// the fixture: the bar reads its settings from the stored members and writes its changes back to
// them, while toasts and requests for the settings page are only recorded. A test therefore sets
// the members or hooks first, builds a bar with makeBar, acts on it and compares. The page tests
// build YdFullScreenParamSetting directly on an ini file in the temporary directory.
class AlarmBar : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each entry holds its own position in the table, counted from 0, so an expected text such
        // as "t1261" tells which entry the bar asked for.
        QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<resources>\n";
        // Every text the bar shows, the newest too.
        for (int i = 0; i < 4000; ++i)
            xml += "<string>t" + QByteArray::number(i) + "</string>\n";
        xml += "</resources>\n";
        loadLanguageTable(dir.write(QStringLiteral("lang.xml"), xml));
        // The hooks capture the fixture and not the values, so a member changed between two bars
        // is seen without setting the hooks again.
        hooks.soundSetting = [this] { return storedSound; };
        hooks.storeSound = [this](bool on) { storedSound = on; };
        hooks.popupModeSetting = [this] { return storedMode; };
        hooks.storePopupMode = [this](int m) { storedMode = m; };
        hooks.deviceLoginMode = [this] { return loginMode; };
        hooks.toast = [this](const QString &t) { toasts << t; };
        // Counts the request where a modal page would run, so triggering the menu action returns
        // at once and leaves no dialog to close.
        hooks.runFullScreenSettings = [this](QWidget *) { ++settingsRuns; };
        hooks.distributor = [this] { return &distributor; };
    }
    // The bar takes the hooks as they stand at this call, so a test changes them beforehand. It is
    // shown because isVisible() is false for the buttons of a hidden window.
    std::unique_ptr<Widget_StatusBar> makeBar(bool autoHide = true, bool listHidden = false)
    {
        auto bar = std::make_unique<Widget_StatusBar>(autoHide, listHidden, nullptr, hooks);
        bar->show();
        return bar;
    }

    yd::test::TempDir dir;
    StatusBarHooks hooks;
    // Owned by the fixture, so it outlives the bars, which are locals of the test bodies.
    DevMsgDistributor distributor;
    // Tests that set nothing start from sound off and pop-up mode 1; the sound button test needs
    // this start for its first click to switch the sound on.
    bool storedSound = false, loginMode = false;
    int storedMode = 1, settingsRuns = 0;
    QStringList toasts;
};

TEST_F(AlarmBar, StartsFromTheSettingsAndTellsTheDistributor)
{
    struct Case {
        bool sound;
        int mode;
        bool login;
        bool popupOn;
        int checkedAction;
    };
    // The last two rows are the edge cases. Login mode switches the pop-up off although mode 2
    // stays checked in the menu; the unknown mode 7 counts as on, yet checks action 0.
    const Case cases[] = {
        {true, 1, false, true, 1}, {false, 0, false, false, 0}, {false, 2, false, true, 2},
        {true, 2, true, false, 2}, {false, 7, false, true, 0},
    };
    for (const Case &c : cases) {
        storedSound = c.sound;
        storedMode = c.mode;
        loginMode = c.login;
        // The distributor starts with the opposite of both expected values, so the later match can
        // only come from building the bar and not from a state left by the previous case.
        distributor.setSoundEnabled(!c.sound);
        distributor.setPopupEnabled(!c.popupOn);
        auto bar = makeBar();
        EXPECT_EQ(bar->soundOn(), c.sound);
        EXPECT_EQ(bar->popupOn(), c.popupOn) << c.mode << c.login;
        EXPECT_EQ(distributor.canPlaySound(), c.sound);
        EXPECT_EQ(distributor.popupEnabled(), c.popupOn);
        EXPECT_EQ(bar->iconOf(bar->popupButton()), c.popupOn ? "AlarmPopupOn" : "AlarmPopupOff");
        // The tool tip is empty exactly when login mode is on.
        EXPECT_EQ(bar->popupButton()->toolTip().isEmpty(), c.login);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(bar->popupActions()[i]->isChecked(), i == c.checkedAction) << c.mode << " action " << i;
    }
}

TEST_F(AlarmBar, SoundButtonTogglesStoresAndReports)
{
    auto bar = makeBar();
    // Attached after the bar is built, so the count covers the two toggles alone.
    QSignalSpy spy(bar.get(), &Widget_StatusBar::AlarmSoundClicked);
    QTest::mouseClick(bar->soundButton(), Qt::LeftButton);
    EXPECT_TRUE(storedSound);
    EXPECT_EQ(bar->iconOf(bar->soundButton()), "AlarmSoundOn");
    bar->btnAlarmSoundClicked(); // the F11 hot key
    EXPECT_FALSE(storedSound);
    EXPECT_EQ(bar->iconOf(bar->soundButton()), "AlarmSoundOff");
    // Stops the test here if a signal is missing, since at(1) below needs two entries. Each signal
    // carries the new state: true for the click, false for the hot key.
    ASSERT_EQ(spy.count(), 2);
    EXPECT_TRUE(spy.at(0).at(0).toBool());
    EXPECT_FALSE(spy.at(1).at(0).toBool());
}

// Goes through three states on one bar: smart search on, smart search off, maximised. The counts
// carry over from one state to the next, so the order of the blocks matters.
TEST_F(AlarmBar, SmartSearchAndMaximisedListGuardTheButtons)
{
    auto bar = makeBar(true, false);
    QSignalSpy hide(bar.get(), &Widget_StatusBar::HideClicked);
    QSignalSpy max(bar.get(), &Widget_StatusBar::MaxClicked);
    QSignalSpy alarm(bar.get(), &Widget_StatusBar::AlarmClicked);
    QSignalSpy event(bar.get(), &Widget_StatusBar::EventClicked);

    bar->smartPalyBackResp(true);
    // The casts give the buttons one common type, which the braced list needs for the loop.
    for (QAbstractButton *b : {static_cast<QAbstractButton *>(bar->alarmButton()),
                               static_cast<QAbstractButton *>(bar->hideButton()),
                               static_cast<QAbstractButton *>(bar->maxButton())})
        QTest::mouseClick(b, Qt::LeftButton);
    bar->btnMaxClicked(); // the F6 hot key
    // Three clicks and one hot key call give four toasts, all with the same text.
    EXPECT_EQ(toasts, (QStringList{"t1261", "t1261", "t1261", "t1261"}));
    // Counts can't be negative, so a sum of 0 proves that none of the three signals went out.
    EXPECT_EQ(hide.count() + max.count() + alarm.count(), 0);
    // Auto-hide is switched on for this bar, so it is the running search that holds this request
    // back.
    bar->setAutoHide(true);
    EXPECT_EQ(hide.count(), 0);
    bar->btnEventClicked(); // still works
    EXPECT_EQ(event.count(), 1);
    EXPECT_FALSE(bar->isListHidden());

    bar->smartPalyBackResp(false);
    bar->btnMaxClicked();
    EXPECT_EQ(max.count(), 1);
    // The list is open at this point, so the alarm button collapses it. The signal count is 1
    // because the click made during the search sent nothing.
    QTest::mouseClick(bar->alarmButton(), Qt::LeftButton);
    EXPECT_TRUE(bar->isListHidden());
    EXPECT_EQ(bar->iconOf(bar->hideButton()), "AlarmOpen");
    EXPECT_EQ(alarm.count(), 1);

    // Maximised: Alarm and Event leave the list as it is, auto-hide is ignored.
    bar->setMaximized(true);
    bar->setMaxButtonsVisible(false);
    EXPECT_TRUE(bar->restoreButton()->isVisible());
    EXPECT_FALSE(bar->maxButton()->isVisible());
    // Earlier steps have already sent hide signals, so the checks below compare with this count
    // and not with 0.
    const int hides = hide.count();
    QTest::mouseClick(bar->alarmButton(), Qt::LeftButton);
    bar->btnEventClicked();
    bar->setAutoHide(false);
    EXPECT_TRUE(bar->isListHidden());
    EXPECT_EQ(hide.count(), hides);
    // The alarm click still sends its signal while maximised, which makes 1 + 1 = 2; only the
    // list's state is left alone.
    EXPECT_EQ(alarm.count(), 2);

    // setHide reports even an unchanged value.
    bar->setHide(true);
    bar->setHide(true);
    EXPECT_EQ(hide.count(), hides + 2);
}

TEST_F(AlarmBar, AutoHideFollowsTheButton)
{
    auto bar = makeBar(false, false);
    QSignalSpy hide(bar.get(), &Widget_StatusBar::HideClicked);
    // The same call is made twice in this test, before and after the button is clicked, so the
    // different outcome comes from the switch alone.
    bar->setAutoHide(true); // auto-hide off: ignored
    EXPECT_EQ(hide.count(), 0);
    QSignalSpy autoHide(bar.get(), &Widget_StatusBar::AutoHideClicked);
    QTest::mouseClick(bar->autoHideButton(), Qt::LeftButton);
    ASSERT_EQ(autoHide.count(), 1);
    EXPECT_TRUE(autoHide.at(0).at(0).toBool());
    EXPECT_EQ(bar->iconOf(bar->autoHideButton()), "AutoHide");
    // Now the request goes through and collapses the list, which makeBar left open.
    bar->setAutoHide(true);
    EXPECT_TRUE(bar->isListHidden());
}

TEST_F(AlarmBar, UrgentButtonFlashesUntilClicked)
{
    auto bar = makeBar();
    QSignalSpy open(bar.get(), &Widget_StatusBar::OpenUrgentAlarm);
    // A second start while flashing must be harmless: the timer stays active with its interval of
    // 1000 ms.
    bar->StartUrgentFlash();
    bar->StartUrgentFlash();
    ASSERT_TRUE(bar->flashTimer().isActive());
    EXPECT_EQ(bar->flashTimer().interval(), 1000);
    // The accessor gives a const reference, and the test has to fire the timer itself to avoid
    // waiting a second for each tick.
    auto *timer = const_cast<QTimer *>(&bar->flashTimer());
    // An odd number of ticks leaves the button lit, so the click below has something to switch
    // off.
    for (bool lit : {true, false, true}) { // each tick toggles the icon
        // QTimer::timeout is a private signal that can't be emitted from here, so it is invoked by
        // name. The direct connection runs it before the expectations are checked.
        QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection);
        EXPECT_EQ(bar->urgentFlashOn(), lit);
        EXPECT_EQ(bar->iconOf(bar->urgentButton()), lit ? "AlarmGraphicsOn" : "AlarmGraphicsOff");
    }
    QTest::mouseClick(bar->urgentButton(), Qt::LeftButton);
    EXPECT_FALSE(bar->flashTimer().isActive());
    EXPECT_FALSE(bar->urgentFlashOn());
    EXPECT_EQ(bar->iconOf(bar->urgentButton()), "AlarmGraphicsOff");
    EXPECT_EQ(open.count(), 1);
}

// Alarms that arrive while the list is collapsed show on the bar: the alarm
// button counts them and blinks until the operator opens or clears the
// list; a list in view (open, or maximised into its tab) counts nothing.
TEST_F(AlarmBar, AlarmsWhileTheListIsHiddenAreCountedOnTheAlarmButtonUntilItOpens)
{
    // The caption without a count; two alarms turn it into this text followed by " (2)".
    const QString plain = languageText(1);
    struct Case {
        const char *name;
        // One way for the operator to see or clear the list. Each must reset the count, the
        // caption, the lit state and the timer together.
        std::function<void(Widget_StatusBar &)> open;
    };
    const Case cases[] = {
        {"alarm button", [](Widget_StatusBar &b) { QTest::mouseClick(b.alarmButton(), Qt::LeftButton); }},
        {"hide button", [](Widget_StatusBar &b) { QTest::mouseClick(b.hideButton(), Qt::LeftButton); }},
        {"event button", [](Widget_StatusBar &b) { b.btnEventClicked(); }},
        {"clear button", [](Widget_StatusBar &b) { QTest::mouseClick(b.clearButton(), Qt::LeftButton); }},
        {"dock expands", [](Widget_StatusBar &b) { b.setHide(false); }},
    };
    for (const Case &c : cases) {
        // Every case gets a new bar with the list collapsed, so no count is left over from the
        // case before.
        auto bar = makeBar(false, true);
        ASSERT_TRUE(bar->isListHidden()) << c.name;
        EXPECT_EQ(bar->alarmButton()->text(), plain) << c.name;
        bar->noteNewAlarm();
        bar->noteNewAlarm();
        EXPECT_EQ(bar->unseenAlarms(), 2) << c.name;
        EXPECT_EQ(bar->alarmButton()->text(), plain + QStringLiteral(" (2)")) << c.name;
        EXPECT_TRUE(bar->alarmButtonLit()) << c.name;
        EXPECT_TRUE(bar->alarmFlashTimer().isActive()) << c.name;
        // The lit state is also set on the button as a property, which must agree with
        // alarmButtonLit().
        EXPECT_EQ(bar->alarmButton()->property("alarmLit").toBool(), true) << c.name;
        c.open(*bar);
        EXPECT_EQ(bar->unseenAlarms(), 0) << c.name;
        EXPECT_EQ(bar->alarmButton()->text(), plain) << c.name;
        EXPECT_FALSE(bar->alarmButtonLit()) << c.name;
        EXPECT_FALSE(bar->alarmFlashTimer().isActive()) << c.name;
    }

    // In view: nothing to count.
    auto open = makeBar(false, false);
    open->noteNewAlarm();
    EXPECT_EQ(open->unseenAlarms(), 0);
    EXPECT_EQ(open->alarmButton()->text(), plain);
    EXPECT_FALSE(open->alarmFlashTimer().isActive());
    // This bar was built with its list collapsed, so the maximised state has to override that flag
    // for the alarm to stay uncounted.
    auto maximised = makeBar(false, true);
    maximised->setMaximized(true);
    maximised->noteNewAlarm();
    EXPECT_EQ(maximised->unseenAlarms(), 0);
}

TEST_F(AlarmBar, PopupModeMenuStoresTheModeAndChecksOneAction)
{
    storedMode = 1;
    auto bar = makeBar();
    const bool popupBefore = bar->popupOn();
    struct Case {
        int action;
        const char *icon;
        // A running total and not a count per case, since the fixture's counter isn't reset inside
        // the loop.
        int settingsRuns;
    };
    // Starting from mode 1, the order 0, 2, 1 makes every trigger a real change. Only action 2
    // asks for the settings page, so the total goes 0, 1, 1.
    const Case cases[] = {{0, "AlarmPopupOff", 0}, {2, "AlarmPopupOn", 1}, {1, "AlarmPopupOn", 1}};
    for (const Case &c : cases) {
        bar->popupActions()[c.action]->trigger();
        EXPECT_EQ(storedMode, c.action);
        EXPECT_EQ(settingsRuns, c.settingsRuns);
        EXPECT_EQ(bar->iconOf(bar->popupButton()), c.icon);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(bar->popupActions()[i]->isChecked(), i == c.action) << c.action << " " << i;
    }
    EXPECT_EQ(bar->popupOn(), popupBefore); // the list reads the mode per alarm
    bar->SwitchPopMode();                   // not from a menu action: nothing
    EXPECT_EQ(storedMode, 1);
}

// The pop-up switch names its mode beside its arrow and says in its tool tip
// what the modes do; a mode chosen in its menu renames it.
TEST_F(AlarmBar, ThePopupSwitchNamesItsModeAndWhatTheModesDo)
{
    // Comes before the first bar, because the captions expected here are English words and not the
    // numbered texts loaded in SetUp.
    yd::test::EnglishTexts english;
    const struct {
        int mode;
        const char *shown;
    } cases[] = {{0, "Pop-up: Close"}, {1, "Pop-up: Open"}, {2, "Pop-up: Full screen"}};
    for (const auto &c : cases) {
        storedMode = c.mode;
        auto bar = makeBar();
        bar->setPopupButtonVisible(true);
        EXPECT_EQ(bar->popupButton()->text(), c.shown);
        EXPECT_EQ(bar->popupButton()->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
        for (const char *mode : {"Close", "Open", "Full screen"})
            EXPECT_TRUE(bar->popupButton()->toolTip().contains(mode)) << mode;
    }
    // Starts from Close so that picking action 1 in the menu changes both the stored mode and the
    // caption.
    storedMode = 0;
    auto bar = makeBar();
    bar->setPopupButtonVisible(true);
    // The click on the button opens the menu, which runs its own event loop until it closes. The
    // timer is therefore queued first and fires inside that loop, where it can find the menu and
    // pick an entry.
    QTimer::singleShot(0, [&bar] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(bar->popupActions()[1]).center());
    });
    QTest::mouseClick(bar->popupButton(), Qt::LeftButton);
    EXPECT_EQ(storedMode, 1);
    EXPECT_EQ(bar->popupButton()->text(), "Pop-up: Open");
}

TEST_F(AlarmBar, FullScreenPageTilesAndSizes)
{
    QSettings settings(dir.path() + "/s.ini", QSettings::IniFormat);
    struct Case {
        // The input is the number of screens, the stored position and the current screen; the
        // page's width and the selected tile are the expected result.
        int screens, stored, current, width, selected;
    };
    // A stored position is used only if that screen exists. With 3 screens, 2 selects tile 2, but
    // 5 is out of range and falls back to the current screen 1, as -1 falls back to 3 in the last
    // row.
    const Case cases[] = {{1, -1, 0, 300, 0}, {3, 2, 0, 350, 2}, {3, 5, 1, 350, 1}, {4, -1, 3, 454, 3}};
    for (const Case &c : cases) {
        settings.setValue("function-customize/AlarmPopupPosition", c.stored);
        YdFullScreenParamSetting page(&settings, c.screens, c.current);
        EXPECT_EQ(page.width(), c.width) << c.screens;
        EXPECT_EQ(page.height(), 300);
        ASSERT_EQ(page.tiles().size(), c.screens);
        // Tiles are keyed by screen index from 0 but labelled from 1, so key 2 shows "3". The
        // selected tile is also the larger one.
        for (auto it = page.tiles().begin(); it != page.tiles().end(); ++it) {
            EXPECT_EQ(it.value()->isSelected(), it.key() == c.selected) << c.screens << " tile " << it.key();
            EXPECT_EQ(it.value()->size(), it.key() == c.selected ? QSize(115, 95) : QSize(95, 75));
            EXPECT_EQ(it.value()->text(), QString::number(it.key() + 1));
        }
    }

    // Nothing is stored, so tile 0 starts selected as the current screen and the click on tile 1
    // has to move the selection.
    settings.setValue("function-customize/AlarmPopupPosition", -1);
    YdFullScreenParamSetting page(&settings, 3, 0);
    page.show();
    QSignalSpy finished(&page, &YdFullScreenParamSetting::finished);
    QTest::mouseClick(page.tiles()[1], Qt::LeftButton);
    EXPECT_TRUE(page.tiles()[1]->isSelected());
    EXPECT_FALSE(page.tiles()[0]->isSelected());
    page.spinBox()->setValue(500); // bounded to 300
    // Cancel reports -1 and leaves the stored position alone, although tile 1 is already selected
    // on the page.
    QTest::mouseClick(page.cancelButton(), Qt::LeftButton);
    EXPECT_EQ(settings.value("function-customize/AlarmPopupPosition").toInt(), -1);
    // The same page still holds tile 1 and the bounded time after the cancel, so OK stores both
    // and reports the tile's index.
    QTest::mouseClick(page.okButton(), Qt::LeftButton);
    EXPECT_EQ(settings.value("function-customize/AlarmPopupTIME").toInt(), 300);
    EXPECT_EQ(settings.value("function-customize/AlarmPopupPosition").toInt(), 1);
    ASSERT_EQ(finished.count(), 2);
    EXPECT_EQ(finished.at(0).at(0).toInt(), -1);
    EXPECT_EQ(finished.at(1).at(0).toInt(), 1);
}

TEST_F(AlarmBar, TheTopBorderIsDrawnOnlyForTheBuildThatAsksForIt)
{
    for (bool border : {false, true}) {
        // Set before makeBar, since the bar gets its hooks when it is built.
        hooks.topBorder = [border] { return border; };
        auto bar = makeBar();
        EXPECT_EQ(bar->styleSheet(),
                  border ? QStringLiteral("Widget_StatusBar{border-top:2px solid #344C61;}") : QString())
            << border;
        bar->resize(400, 30);
        const QImage shot = bar->grab().toImage();
        // The line runs along the top two rows, clear of the buttons.
        const QColor top = shot.pixelColor(shot.width() / 2, 0);
        // Checks both directions at once: the top pixel must have the border colour when the
        // border is asked for, and must differ from it otherwise.
        EXPECT_EQ(top == QColor(0x34, 0x4C, 0x61), border) << border << " " << top.name().toStdString();
    }
}

TEST_F(AlarmBar, TheChosenScreenTileTakesTheThemesColours)
{
    // The theme flags of a customer build, as the widgets read them.
    yd::test::ThemeWidgetsEnv env(QStringLiteral("t"));
    QSettings settings(dir.path() + "/tiles.ini", QSettings::IniFormat);
    // The pages below are built with screen 0 as the current one, so the stored 1 makes tile 1 the
    // chosen tile and tile 0 the plain one.
    settings.setValue("function-customize/AlarmPopupPosition", 1);
    struct Case {
        const char *theme;
        // Names the single flag to set for this theme; null leaves all flags at their defaults.
        bool ThemeFlags::*flag;
        const char *background, *text;
    } cases[] = {
        {"standard", nullptr, "#0f4cb2", "#f5f7f8"},
        // A light theme has no tile colours of its own.
        {"light", &ThemeFlags::lightTheme, "#0f4cb2", "#f5f7f8"},
        {"dark", &ThemeFlags::darkTheme, "#282828", "#dddddd"},
        {"lavender", &ThemeFlags::lavenderTheme, "#7414b8", "#f5f7f8"},
        {"accent", &ThemeFlags::accentTheme, "#f36c21", "#f5f7f8"},
    };
    // The screen's number is drawn in the text colour: the solid inside of
    // its strokes has exactly that colour.
    const auto textPixels = [](const QImage &shot, const QColor &text) {
        // Counts exact matches only, so the blended pixels at the edges of the strokes don't add
        // to it.
        int n = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                n += shot.pixelColor(x, y) == text;
        return n;
    };
    const auto sheet = [](const char *background, const char *text) {
        return QStringLiteral("QLabel{background: %1;color: %2;font-size: 60px;}").arg(background, text);
    };
    for (const Case &c : cases) {
        // Resets the flags first, otherwise the theme of the previous case would still be on.
        env.flags = ThemeFlags();
        if (c.flag)
            env.flags.*c.flag = true;
        YdFullScreenParamSetting page(&settings, 2, 0);
        ASSERT_EQ(page.tiles().size(), 2);
        EXPECT_EQ(page.tiles()[1]->styleSheet(), sheet(c.background, c.text)) << c.theme;
        // The other screens keep the plain grey, whatever the theme.
        EXPECT_EQ(page.tiles()[0]->styleSheet(), sheet("#969696", "#000000")) << c.theme;
        // What the operator sees in the middle of the chosen tile.
        page.show();
        const QImage shot = page.tiles()[1]->grab().toImage();
        // A point near the corner lies clear of the number, so it shows the tile's background.
        EXPECT_EQ(shot.pixelColor(4, 4), QColor(c.background)) << c.theme;
        EXPECT_GT(textPixels(shot, QColor(c.text)), 20) << c.theme << ": the number is not drawn in " << c.text;
        const QImage plain = page.tiles()[0]->grab().toImage();
        EXPECT_EQ(plain.size(), QSize(95, 75)) << c.theme;
        EXPECT_EQ(plain.pixelColor(4, 4), QColor("#969696")) << c.theme;
        EXPECT_GT(textPixels(plain, QColor("#000000")), 20) << c.theme;
        EXPECT_EQ(shot.size(), QSize(115, 95)) << c.theme;
    }
}

TEST_F(AlarmBar, ButtonsSitInTheirOrderAroundTheStretch)
{
    auto bar = makeBar();
    bar->setPopupButtonVisible(true);
    bar->resize(600, 30);
    // Applies the layout at once; the positions read below would otherwise depend on events not
    // yet handled.
    bar->layout()->activate();
    // The expected order from left to right. The event and restore buttons are left out because
    // they are hidden in this state.
    const QList<QWidget *> order{bar->alarmButton(), bar->clearButton(),    bar->soundButton(), bar->popupButton(),
                                 bar->urgentButton(), bar->autoHideButton(), bar->maxButton(),   bar->hideButton()};
    for (int i = 1; i < order.size(); ++i)
        EXPECT_LT(order[i - 1]->x(), order[i]->x()) << "button " << i;
    EXPECT_FALSE(bar->eventButton()->isVisible());
    EXPECT_FALSE(bar->restoreButton()->isVisible());
    // The stretch pushes the window buttons to the right edge.
    EXPECT_GT(bar->autoHideButton()->x() - bar->urgentButton()->geometry().right(), 200);
    // QRect::right() is the last pixel inside the rectangle. At a width of 600 the button ends at
    // 600 - 1 - 5 = 594, which leaves a margin of 5 pixels.
    EXPECT_EQ(bar->hideButton()->geometry().right(), bar->width() - 1 - 5);
    const QImage shot = bar->grab().toImage();
    // QImage::save doesn't create directories, so the path has to exist first.
    QDir().mkpath(yd::test::binDir() + QStringLiteral("/../screenshots/alarm"));
    EXPECT_TRUE(shot.save(yd::test::binDir() + QStringLiteral("/../screenshots/alarm/alarm_status_bar.png")));
    EXPECT_EQ(shot.height(), 30);
}

} // namespace
