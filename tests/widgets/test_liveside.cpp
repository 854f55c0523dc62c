// Side widgets of the live and crowd-control pages: the light pop-up against
// a device record's replies, the occupancy strip and the auto-hiding side bar.
#include "test_env.h"

#include "ydclientsvgpushbtn.h"
#include "yddocksidebar.h"
#include "ydlightwidget.h"

#include <QCursor>
#include <QGridLayout>
#include <QLabel>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

// A device record as the light pop-up sees it: the reply signal alone.
class FakeLightDevice : public QObject {
    Q_OBJECT
signals:
    void SendHttpLightInfo(int index, QJsonObject obj, int res);
};

namespace {

// One captured post. The device pointer is kept for comparing addresses, which is how the tests
// tell which device a Get or Set was meant for.
struct Request {
    QObject *device;
    QString path;
    QJsonObject body;
    int index;
};

// Two pop-ups of different light types share one fake device, and what they would send lands in
// requests. The tests emit the device's reply signal by hand and call the timer slots directly, so
// nothing here waits for real time.
class LightPopup : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The poster is set on the class, not on one pop-up, so white and red both write to the
        // same list in the order they post. Returning true reports the post as accepted.
        YdLightWidget::setRequestPoster([this](QObject *d, const QString &path, const QJsonObject &body, int index, int timeout) {
            EXPECT_EQ(timeout, 20);
            requests.append({d, path, body, index});
            return true;
        });
        // The type decides which reply a pop-up listens to and which field it reads: type 0 uses
        // index 245 and bright_time, type 1 uses index 246 and velmor_bright_time.
        white.setLightType(0);
        red.setLightType(1);
    }
    // The installed lambda captures the fixture, so it has to be dropped before the fixture is
    // destroyed. Left in place, a later post would write into a dead list.
    void TearDown() override { YdLightWidget::setRequestPoster({}); }
    // Builds a reply with two channels. CH1 carries both durations plus an unrelated key that a
    // later Set has to send back unchanged; CH2 has a single duration of 9, so reading the wrong
    // channel shows up as a wrong value.
    static QJsonObject reply(int white, int red, int status = 200)
    {
        QJsonObject ch1{{QStringLiteral("bright_time"), white}, {QStringLiteral("velmor_bright_time"), red},
                        {QStringLiteral("other"), QStringLiteral("kept")}};
        QJsonObject ch2{{QStringLiteral("bright_time"), 9}};
        return {{QStringLiteral("htt_status"), status},
                {QStringLiteral("data"),
                 QJsonObject{{QStringLiteral("channel_info"), QJsonObject{{QStringLiteral("CH1"), ch1}, {QStringLiteral("CH2"), ch2}}}}}};
    }
    // Members are built in this order and destroyed in reverse, so the environment exists before
    // the widgets and outlives them, and requests outlives both pop-ups.
    TestWidgetsEnv env;
    QList<Request> requests;
    FakeLightDevice device;
    YdLightWidget white;
    YdLightWidget red;
};

TEST_F(LightPopup, AttachingQueriesByTypeAndRepliesFillTheRightSlider)
{
    EXPECT_EQ(white.secondsLabel()->text(), QStringLiteral("5 s"));
    EXPECT_FALSE(white.slider()->isEnabled());
    // Attaching posts the Get at once. White attaches first, so requests[0] is white's query and
    // requests[1] is red's.
    white.attachChannel(&device, 0);
    red.attachChannel(&device, 0);
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].path, QStringLiteral("/API/AlarmConfig/Deterrence/Get"));
    EXPECT_EQ(requests[0].index, 245);
    EXPECT_EQ(requests[1].index, 246);
    EXPECT_EQ(requests[0].body.value(QStringLiteral("data")).toObject().value(QStringLiteral("page_type")).toString(),
              QStringLiteral("ChannelConfig"));

    // Both pop-ups are attached to this device and so both see the signal. Index 246 is red's, so
    // red takes 30 from velmor_bright_time and not the 40 of bright_time.
    emit device.SendHttpLightInfo(246, reply(40, 30), 0);
    EXPECT_EQ(red.slider()->value(), 30);
    EXPECT_TRUE(red.slider()->isEnabled());
    EXPECT_EQ(red.secondsLabel()->text(), QStringLiteral("30s"));
    EXPECT_FALSE(white.slider()->isEnabled()); // the other type's slider stays
    EXPECT_FALSE(white.config().isEmpty());    // but its config follows the reply

    emit device.SendHttpLightInfo(245, reply(40, 30, 500), 0); // refused status
    EXPECT_FALSE(white.slider()->isEnabled());
    emit device.SendHttpLightInfo(245, reply(40, 30), 0);
    EXPECT_EQ(white.slider()->value(), 40);
    // A duration of zero is an accepted reply, yet it disables the slider that the 40 before it
    // had enabled.
    emit device.SendHttpLightInfo(245, reply(0, 30), 0);
    EXPECT_FALSE(white.slider()->isEnabled());
}

TEST_F(LightPopup, SliderWritesOnceAfterItRestsWithTheDurationChanged)
{
    white.attachChannel(&device, 0);
    emit device.SendHttpLightInfo(245, reply(5, 30), 0);
    // Drops the Get posted by attaching, so that whatever is in the list from here on comes from
    // the slider.
    requests.clear();
    // Three moves in a row update the label straight away but post nothing; they leave one pending
    // 800 ms timer, and the value sent later is the last one, 60.
    for (int v : {20, 40, 60})
        white.slider()->setValue(v);
    EXPECT_EQ(white.secondsLabel()->text(), QStringLiteral("60s"));
    EXPECT_TRUE(white.sendTimer()->isActive());
    EXPECT_EQ(white.sendTimer()->interval(), 800);
    EXPECT_TRUE(requests.isEmpty());
    white.onTimeout(); // the slider has rested
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].path, QStringLiteral("/API/AlarmConfig/Deterrence/Set"));
    EXPECT_EQ(requests[0].index, 247);
    const QJsonObject ch1 = requests[0].body.value(QStringLiteral("data")).toObject().value(QStringLiteral("channel_info"))
                                .toObject().value(QStringLiteral("CH1")).toObject();
    // The Set carries the whole CH1 object of the last reply with one field replaced: bright_time
    // goes from 5 to 60, while red's 30 and the unrelated key stay. Sending the changed field
    // alone would fail the two checks below.
    EXPECT_EQ(ch1.value(QStringLiteral("bright_time")).toInt(), 60);
    EXPECT_EQ(ch1.value(QStringLiteral("velmor_bright_time")).toInt(), 30);
    EXPECT_EQ(ch1.value(QStringLiteral("other")).toString(), QStringLiteral("kept"));
}

TEST_F(LightPopup, ChannelsBeyondTheReplyAndDetachedPopupsSendNothing)
{
    // The reply describes channels CH1 and CH2, so index 5 finds no entry. The slider then stays
    // disabled, and a timeout has no settings to write back.
    white.attachChannel(&device, 5);
    emit device.SendHttpLightInfo(245, reply(40, 30), 0);
    EXPECT_FALSE(white.slider()->isEnabled());
    requests.clear();
    white.onTimeout();
    EXPECT_TRUE(requests.isEmpty());
    white.show();
    white.close(); // hides and detaches
    EXPECT_FALSE(white.isVisible());
    white.onTimeout();
    EXPECT_TRUE(requests.isEmpty());
    emit device.SendHttpLightInfo(245, reply(40, 30), 0);
    EXPECT_FALSE(white.slider()->isEnabled());
}

TEST_F(LightPopup, SwitchTurnsTheLightOnAndTheDurationTurnsItOff)
{
    QSignalSpy light(&red, &YdLightWidget::openLight);
    red.show();
    QTest::mouseClick(red.switchButton(), Qt::LeftButton); // no duration yet: no auto-off
    ASSERT_EQ(light.count(), 1);
    // The signal carries the new state and the light type, here on and type 1 for red.
    EXPECT_EQ(light.at(0), (QList<QVariant>{true, 1}));
    EXPECT_FALSE(red.offTimer()->isActive());
    QTest::mouseClick(red.switchButton(), Qt::LeftButton);
    EXPECT_EQ(red.switchIcon(), QStringLiteral("preview/Light_off"));

    red.attachChannel(&device, 0);
    // The light is off again after the second click. This reply supplies the 30 seconds that the
    // next switch-on turns into a 30 * 1000 = 30000 ms off timer.
    emit device.SendHttpLightInfo(246, reply(40, 30), 0);
    QTest::mouseClick(red.switchButton(), Qt::LeftButton);
    EXPECT_EQ(red.switchIcon(), QStringLiteral("preview/Light_on"));
    ASSERT_TRUE(red.offTimer()->isActive());
    EXPECT_EQ(red.offTimer()->interval(), 30000);
    // Called directly in place of waiting. It has to announce the switch-off through openLight,
    // not just change the icon.
    red.autoOff(); // the thirty seconds ran out
    EXPECT_EQ(light.last(), (QList<QVariant>{false, 1}));
    EXPECT_FALSE(red.isLightOn());
    EXPECT_EQ(red.switchIcon(), QStringLiteral("preview/Light_off"));
}

// Moved to another device's channel, the pop-up edits nothing of the last
// one's: its slider waits for this channel's own settings (a query that
// fails leaves it so), a duration moved on the last channel goes to that
// channel, and the last channel's count never switches the new one off.
TEST_F(LightPopup, MovedToAnotherDeviceItKeepsNothingOfTheLastOne)
{
    FakeLightDevice other;
    QSignalSpy light(&white, &YdLightWidget::openLight);
    white.attachChannel(&device, 0);
    emit device.SendHttpLightInfo(245, reply(40, 30), 0);
    QTest::mouseClick(white.switchButton(), Qt::LeftButton);
    ASSERT_TRUE(white.offTimer()->isActive());
    // Leaves a send pending for the old channel while its light is on, so the move below has both
    // an unsent duration and a running off timer to deal with.
    white.slider()->setValue(50); // moved, not yet sent
    requests.clear();

    white.attachChannel(&other, 1);
    // The order matters: the pending Set for the old device goes out before the Get for the new
    // one. Once the config is cleared there would be nothing left to build that Set from.
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].device, &device) << "the moved duration goes to its own device";
    EXPECT_EQ(requests[0].path, QStringLiteral("/API/AlarmConfig/Deterrence/Set"));
    EXPECT_EQ(requests[1].device, &other);
    EXPECT_EQ(requests[1].path, QStringLiteral("/API/AlarmConfig/Deterrence/Get"));
    EXPECT_FALSE(white.offTimer()->isActive());
    EXPECT_FALSE(white.slider()->isEnabled());
    EXPECT_TRUE(white.config().isEmpty());
    emit other.SendHttpLightInfo(245, reply(40, 30, 500), 0); // its query fails
    EXPECT_FALSE(white.slider()->isEnabled());
    requests.clear();
    // Disabling a slider blocks user input but not setValue, so the value really changes here. The
    // empty config is what has to keep the timeout from posting.
    white.slider()->setValue(70);
    white.onTimeout();
    EXPECT_TRUE(requests.isEmpty()) << "nothing of the first device is written to the second";
    // The one signal is the click made on the first device. Moving away stops the off timer
    // without announcing a switch-off.
    EXPECT_EQ(light.count(), 1) << "only the operator's switch";
}

// ---- occupancy strip ------------------------------------------------------

TEST(OccupancyStrip, ShowsTheCountsAndReportsThemOnLeftOrRightClick)
{
    TestWidgetsEnv env;
    ydDisplayNumbar bar;
    displayNumbar n;
    n.AvailableCnt = 5;
    n.EnterCnt = 12;
    n.ExitCnt = 7;
    n.StayCnt = 5;
    // The type and group are set along with the counts because the click signal has to hand back
    // the complete record, not just the numbers on the labels.
    n.ObjType = 2;
    n.GroupId = 99;
    bar.setNumber(n);
    EXPECT_EQ(bar.numberLabel(1)->text(), QStringLiteral("12"));
    EXPECT_EQ(bar.numberLabel(3)->text(), QStringLiteral("5"));
    EXPECT_EQ(bar.captionLabel(0)->text(), QStringLiteral("text#1514"));
    bar.show();
    QSignalSpy clicked(&bar, &ydDisplayNumbar::sendTonumber);
    // The middle button goes first, so the count of one after the right click also proves that
    // this click added nothing.
    QTest::mouseClick(&bar, Qt::MiddleButton);
    EXPECT_EQ(clicked.count(), 0);
    QTest::mouseClick(&bar, Qt::RightButton);
    ASSERT_EQ(clicked.count(), 1);
    // value() gives a default-constructed record if the argument holds another type, so the field
    // checks below also cover the signal's argument type.
    const auto got = clicked.at(0).at(0).value<displayNumbar>();
    EXPECT_EQ(got.GroupId, 99);
    EXPECT_EQ(got.ObjType, 2);
    EXPECT_EQ(got.EnterCnt, 12);
}

TEST(OccupancyStrip, CompactModeKeepsEnterAndExitAndModeZeroRestoresAll)
{
    TestWidgetsEnv env;
    ydDisplayNumbar bar;
    bar.show();
    bar.setCompact(1);
    int r, c, rs, cs;
    // Pairs are numbered 0 to 3, with enter at 1 and exit at 2. With pair 0 gone, exit moves from
    // column 2 to column 1.
    bar.grid()->getItemPosition(bar.grid()->indexOf(bar.numberLabel(2)), &r, &c, &rs, &cs);
    EXPECT_EQ(c, 1);
    // An index of -1 means the label has left the grid altogether; hiding it alone would keep its
    // place in the layout.
    EXPECT_EQ(bar.grid()->indexOf(bar.numberLabel(0)), -1);
    EXPECT_FALSE(bar.numberLabel(0)->isVisible());
    bar.setCompact(0);
    for (int pair = 0; pair < 4; ++pair) {
        bar.grid()->getItemPosition(bar.grid()->indexOf(bar.captionLabel(pair)), &r, &c, &rs, &cs);
        // QPoint takes the column first, so pair 2's caption is expected at column 2, row 1. A
        // pair left in its compact position fails here.
        EXPECT_EQ(QPoint(c, r), QPoint(pair, 1));
        EXPECT_TRUE(bar.numberLabel(pair)->isVisible());
    }
}

// ---- auto-hiding side bar -------------------------------------------------

class SideBar : public ::testing::Test {
protected:
    // Writes the delay in seconds before showing the bar, because showing already acts on it: 3
    // arms the timer, 0 hides the panel at once and -1 leaves it alone. The panel pointer is null
    // until this has run.
    void start(int delay)
    {
        env.settings()->setValue(QStringLiteral("gen/sidebarautohide"), delay);
        panel = new QWidget;
        bar.setContentWidget(panel);
        bar.resize(300, 400);
        bar.show();
    }
    // sendEvent delivers before it returns, so a test can check the result on the next line, and
    // the event may live on the stack.
    void send(QEvent::Type t)
    {
        QEvent e(t);
        QCoreApplication::sendEvent(&bar, &e);
    }
    TestWidgetsEnv env;
    YdDockSideBar bar;
    QWidget *panel = nullptr;
};

TEST_F(SideBar, DelayHidesLaterAndEntryRestartsTheTimer)
{
    start(3);
    EXPECT_TRUE(bar.hideTimer()->isActive()); // armed when shown
    send(QEvent::Leave);
    EXPECT_EQ(bar.hideTimer()->interval(), 3000);
    EXPECT_TRUE(panel->isVisible());
    send(QEvent::Enter);
    EXPECT_TRUE(bar.hideTimer()->isActive());
    // The bar is 300 by 400, so a point 2000 pixels from its corner is outside it. With the cursor
    // over the bar, the timeout would restart the timer instead of hiding the panel.
    QCursor::setPos(bar.mapToGlobal(QPoint(2000, 2000)));
    bar.hideTimeout(); // ran out with the cursor away
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(bar.toggleIcon(), QStringLiteral("preview/show"));
    send(QEvent::Enter);
    EXPECT_TRUE(panel->isVisible());
}

TEST_F(SideBar, TimerRunningOutOverTheBarRestartsInsteadOfHiding)
{
    start(3);
    const QPoint inside = bar.mapToGlobal(bar.rect().center());
    QCursor::setPos(inside);
    if (QCursor::pos() != inside)
        GTEST_SKIP() << "this platform does not move the cursor";
    // Stopped first, so that an active timer at the end can only have been started by hideTimeout
    // itself.
    bar.hideTimer()->stop();
    bar.hideTimeout();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(bar.hideTimer()->isActive());
}

TEST_F(SideBar, ZeroHidesAtOnceAndShowsOnEntry)
{
    start(0);
    EXPECT_FALSE(panel->isVisible()); // hidden when the bar is shown
    send(QEvent::Enter);
    EXPECT_TRUE(panel->isVisible());
    send(QEvent::Leave);
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(SideBar, DefaultLeavesItToTheToggleWhichStopsTheTimer)
{
    start(-1);
    send(QEvent::Leave);
    EXPECT_FALSE(bar.hideTimer()->isActive());
    EXPECT_TRUE(panel->isVisible());
    // Even a timeout that arrives anyway must not hide the panel while the setting is -1.
    bar.hideTimeout();
    EXPECT_TRUE(panel->isVisible());
    QTest::mouseClick(bar.toggleButton(), Qt::LeftButton);
    EXPECT_FALSE(panel->isVisible());
    QTest::mouseClick(bar.toggleButton(), Qt::LeftButton);
    EXPECT_TRUE(panel->isVisible());

    env.settings()->setValue(QStringLiteral("gen/sidebarautohide"), 5); // read again each time
    send(QEvent::Leave);
    ASSERT_TRUE(bar.hideTimer()->isActive());
    // This click hides the panel, and the pending automatic hide is dropped with it.
    QTest::mouseClick(bar.toggleButton(), Qt::LeftButton);
    EXPECT_FALSE(bar.hideTimer()->isActive());
    EXPECT_EQ(YdDockSideBar::toggleStyle(), QStringLiteral("background-color: rgb(166, 191, 205); border:0px;"));
    // The style is worked out on each call, so changing the flag shows up without rebuilding the
    // bar.
    env.flags.greyTheme = true;
    EXPECT_EQ(YdDockSideBar::toggleStyle(), QStringLiteral("background-color: rgb(65, 67, 69); border:0px;"));
}

} // namespace

#include "test_liveside.moc"
