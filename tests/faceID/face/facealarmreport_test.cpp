// The face alarm report panel: the auto-hide timer by pin and full-screen
// state, the setup button by right and login mode, the maximum widths of the
// run's first and later window connections, and the splitter widths on the
// window's maximise and restore requests.

#include "facelist_support.h"

#include "device_login_mode.h"
#include "model_settings.h"
#include "previewfacelist.h"
#include "ydfacealarmreport.h"

#include <QEvent>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace facelisttest;

namespace {

// A program window as the panel sees it: a top-level widget with a title
// bar that asks for maximise and restore.
class FakeTitleBar : public QObject {
    Q_OBJECT
signals:
    // The hook hands this object over as a plain QObject, so the panel can tie itself to the two
    // requests only by their names. Renaming a signal here cuts the connection the splitter test
    // depends on.
    void showMinRequest();
    void showMaxRequest();
};

// It has no Q_OBJECT macro of its own, so the hook in SetUp recognises it with dynamic_cast;
// qobject_cast could not tell it from any other QWidget.
class FakeWindow : public QWidget {
public:
    // Held by value, so it is destroyed before the QWidget base deletes the child widgets. A panel
    // inside the window therefore outlives the title bar for a moment, and Qt drops the signal
    // connections when the bar goes.
    FakeTitleBar bar;
};

class FaceAlarmReportTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { loadTexts(); }
    void SetUp() override
    {
        // Login mode and the first-connection mark are shared by the whole process. Without these
        // two resets the result of a test would depend on which tests ran before it.
        DeviceLoginMode = 0;
        YdFaceAlarmReport::resetFirstConnection();
        // Any widget that is not a FakeWindow gets null, which is how the splitter test shows a
        // panel that stays unconnected.
        FaceListHooks::get().windowTitleBar = [](QWidget *w) -> QObject * {
            auto *win = dynamic_cast<FakeWindow *>(w);
            return win ? &win->bar : nullptr;
        };
    }
    void TearDown() override
    {
        FaceListHooks::get() = FaceListHooks();
        DeviceLoginMode = 0;
    }
    // The event is sent straight to the widget and handled before the call returns, so the timer
    // can be checked on the next line without a real pointer or a shown window.
    static void leave(QWidget &w)
    {
        QEvent e(QEvent::Leave);
        QCoreApplication::sendEvent(&w, &e);
    }
    static void enter(QWidget &w)
    {
        QEvent e(QEvent::Enter);
        QCoreApplication::sendEvent(&w, &e);
    }
};

TEST_F(FaceAlarmReportTest, AutoHideTimerFollowsPinAndFullScreen)
{
    YdFaceAlarmReport panel;
    ASSERT_NE(panel.faceList(), nullptr);
    EXPECT_EQ(panel.faceList()->objectName(), "listWidget");
    EXPECT_EQ(panel.minimumWidth(), 266);
    const QTimer &timer = panel.autoHideTimer();
    EXPECT_TRUE(timer.isSingleShot());

    leave(panel);
    EXPECT_TRUE(timer.isActive()) << "unpinned: leaving starts the timer";
    enter(panel);
    EXPECT_FALSE(timer.isActive()) << "re-entering keeps the panel";

    QSignalSpy layout(&panel, &YdFaceAlarmReport::Adjustlayout);
    // Called by name through the meta-object, so the slot need not be public. Each call flips the
    // pin, and the signal's argument gives the new state: 1 for pinned, 0 for unpinned.
    QMetaObject::invokeMethod(&panel, "SetSolidOrDynamic");
    ASSERT_TRUE(panel.pinned());
    ASSERT_EQ(layout.size(), 1);
    EXPECT_EQ(layout[0][0].toInt(), 1);
    leave(panel);
    EXPECT_FALSE(timer.isActive()) << "a pinned panel stays";

    // Full screen: the timer starts at once and also runs for a pinned panel.
    panel.setFullScreenState(true);
    EXPECT_TRUE(panel.fullScreenMode());
    EXPECT_TRUE(timer.isActive());
    // The panel is still pinned here. Outside full screen the same leave event left the timer idle
    // a few lines above, so the active timer now comes from the full-screen state alone.
    enter(panel);
    leave(panel);
    EXPECT_TRUE(timer.isActive());
    QSignalSpy hide(&panel, &YdFaceAlarmReport::HideFaceReport);
    // The wait runs the event loop, which the timer needs in order to fire. The extra second is
    // slack over the timer's own interval for a busy machine.
    EXPECT_TRUE(hide.wait(YdFaceAlarmReport::kAutoHideMs + 1000));
    panel.setFullScreenMode(true);
    panel.setFullScreenMode(false);
    EXPECT_FALSE(timer.isActive()) << "leaving full screen stops the timer";

    QMetaObject::invokeMethod(&panel, "SetSolidOrDynamic");
    EXPECT_FALSE(panel.pinned());
    EXPECT_EQ(layout.last()[0].toInt(), 0);
}

TEST_F(FaceAlarmReportTest, SetupButtonOnlyForAlarmConfiguratorsOutsideDeviceLogin)
{
    // "hook" tells whether a rights callback is installed at all and "right" what it answers, so
    // an absent callback and a refusal are separate cases with the same result.
    struct Case {
        const char *what;
        int loginMode;
        bool hook, right, shown;
    };
    const Case cases[] = {
        {"configurator", 0, true, true, true},
        {"no right", 0, true, false, false},
        {"no rights known", 0, false, false, false},
        {"device-login mode", 1, true, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        DeviceLoginMode = c.loginMode;
        // Cleared for each case, because the callback of the previous case would otherwise still
        // answer in the "no rights known" case.
        FaceListHooks::get().canConfigureAlarms = nullptr;
        if (c.hook) {
            const bool right = c.right;
            FaceListHooks::get().canConfigureAlarms = [right] { return right; };
        }
        YdFaceAlarmReport panel;
        QToolButton *setup = panel.form().m_pbtnsetup;
        // The panel is never shown, so isVisible() would be false in every case. isHidden()
        // reports only whether the button itself was hidden.
        EXPECT_EQ(!setup->isHidden(), c.shown);
        EXPECT_FALSE(setup->icon().isNull());
        EXPECT_TRUE(panel.form().m_pbtnFix->isHidden());
        QSignalSpy open(&panel, &YdFaceAlarmReport::OpenAlarmConfigReq);
        // click() looks at whether a button is enabled, not whether it is visible. The zero count
        // therefore asks for more than a hidden button: the request must not go out either.
        setup->click();
        EXPECT_EQ(open.size(), c.shown ? 1 : 0);
    }
}

TEST_F(FaceAlarmReportTest, BackgroundFollowsTheFirstSetCustomerLook)
{
    Model_Settings *settings = Model_Settings::instance();
    ASSERT_NE(settings, nullptr);
    bool Model_Settings::*const flags[] = {&Model_Settings::greyLook, &Model_Settings::graphiteLook,
                                           &Model_Settings::violetLook, &Model_Settings::tangerineLook,
                                           &Model_Settings::amberLook};
    struct Case {
        const char *what;
        QList<int> set; // indexes into flags
        QColor colour;
    };
    const Case cases[] = {
        {"standard", {}, QColor(213, 230, 239)},
        {"grey", {0}, QColor(193, 193, 193)},
        {"graphite", {1}, QColor(83, 83, 83)},
        {"violet", {2}, QColor(227, 210, 238)},
        {"tangerine", {3}, QColor(242, 225, 207)},
        {"amber", {4}, QColor(119, 119, 119)},
        {"grey wins over amber", {4, 0}, QColor(193, 193, 193)},
        {"violet wins over tangerine", {3, 2}, QColor(227, 210, 238)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (int i : c.set)
            settings->*flags[i] = true;
        YdFaceAlarmReport panel;
        // The flags are cleared before the checks, so the next case starts from the standard look.
        // The colours that are still expected afterwards must have been taken when the panel was
        // constructed.
        for (auto f : flags)
            settings->*f = false;
        EXPECT_TRUE(panel.autoFillBackground());
        for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            EXPECT_EQ(panel.palette().color(g, QPalette::Window), c.colour);
    }
}

TEST_F(FaceAlarmReportTest, WidthRulesScaleThePartAboveTheMinimum)
{
    struct Case {
        int from, maximised, restored;
    };
    // The numbers fit scaling the part above 266 by 534/274 to maximise and by 274/534 to restore,
    // dropping the fraction. From 400 the part is 134: 261.15 gives 266 + 261 = 527, and 68.76
    // gives 266 + 68 = 334. At 266 nothing is left to scale.
    const Case cases[] = {{540, 800, 406}, {400, 527, 334}, {800, 1306, 540}, {266, 266, 266}};
    for (const Case &c : cases) {
        EXPECT_EQ(YdFaceAlarmReport::maximisedWidth(c.from), c.maximised) << c.from;
        EXPECT_EQ(YdFaceAlarmReport::restoredWidth(c.from), c.restored) << c.from;
    }
}

TEST_F(FaceAlarmReportTest, TitleBarConnectionSetsMaximumWidthsAndResizesTheSplitter)
{
    // The run's first connection allows 800 even in a narrow window.
    FakeWindow narrow;
    narrow.resize(1200, 800);
    auto *splitter = new QSplitter(&narrow);
    splitter->resize(1200, 700);
    splitter->addWidget(new QWidget);
    auto *panel = new YdFaceAlarmReport(splitter);
    splitter->addWidget(panel);
    EXPECT_EQ(panel->connectedWindow(), &narrow);
    EXPECT_EQ(panel->maximumWidth(), 800);

    FakeWindow narrow2;
    narrow2.resize(1280, 800);
    // Declared after its parent window and so destroyed first. In the opposite order the window
    // would delete a panel that lives on the stack.
    YdFaceAlarmReport later(&narrow2);
    EXPECT_EQ(later.maximumWidth(), 540) << "later connections: 540 up to 1280 pixels";
    FakeWindow wide;
    wide.resize(1600, 900);
    YdFaceAlarmReport inWide(&wide);
    EXPECT_EQ(inWide.maximumWidth(), 800);
    QWidget plain;
    YdFaceAlarmReport unconnected(&plain);
    EXPECT_EQ(unconnected.connectedWindow(), nullptr) << "no program window, no connection";

    // Maximise and restore requests of the window's title bar.
    narrow.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&narrow));
    splitter->handle(1)->setEnabled(true);
    // The two sizes and the handle add up to the splitter's 1200 pixels, so the splitter has no
    // surplus to share out and the panel gets exactly 540.
    splitter->setSizes({1200 - 540 - splitter->handleWidth(), 540});
    QTest::qWait(10);
    ASSERT_EQ(panel->width(), 540);
    // The maximum is already 800 from the first connection, so the change to see is the size:
    // maximisedWidth(540) is 800. The restore below returns by restoredWidth(800), which is 540,
    // and lowers the maximum as well.
    emit narrow.bar.showMaxRequest();
    EXPECT_EQ(panel->maximumWidth(), 800);
    EXPECT_EQ(splitter->sizes().last(), 800);
    emit narrow.bar.showMinRequest();
    EXPECT_EQ(panel->maximumWidth(), 540);
    EXPECT_EQ(splitter->sizes().last(), 540);
    // With the handle locked the widths stay.
    splitter->handle(1)->setEnabled(false);
    emit narrow.bar.showMaxRequest();
    EXPECT_EQ(splitter->sizes().last(), 540);
    EXPECT_EQ(panel->maximumWidth(), 540);
}

} // namespace

#include "facealarmreport_test.moc"
