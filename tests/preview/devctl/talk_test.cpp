// Whole-device talk from the live page against the simulated device: the
// microphone's audio reaches the device while the talk bar floats over the
// wall, and both stop with the bar's stop button; a refused open changes
// nothing; the bar's place follows the wall.

#include "devctl_fixture.h"

#include "audio_sink.h"
#include "tone_source.h"
#include "language_text.h"
#include "previewtalkwidget.h"
#include "previewvideo.h"
#include "previewvideoframe.h"
#include "ydpreview.h"
#include "ydvideoscreen.h"
#include "ydvolumewidget.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QTest>
#include <QToolButton>


using namespace devctltest;

namespace {

// The empty subclass gives these tests a suite name of their own; the set-up and helpers come from
// the base.
class DeviceTalk : public TalkSim {};

TEST_F(DeviceTalk, AudioReachesTheDeviceUntilTheBarsStopButton)
{
    ASSERT_TRUE(startDevice(1));
    makePage();
    previewTalkWidget *bar = previewTalkWidget::instance();
    // The same command starts a talk when none is open and ends it when one is. The session exists
    // as soon as the call returns, while the device's side follows later and has to be waited for.
    tools.deviceCommand(device.get(), 70, 2);
    ASSERT_NE(ctl->talkSession(device.get()), nullptr);
    EXPECT_TRUE(tools.deviceTalkOpen());
    ASSERT_TRUE(waitFor([&] { return talk().value("talk_frames").toInt() >= 10; }, 15000))
        << "the microphone's audio is counted by the device";
    // Counting frames would also pass with silence or noise. A pitch between 425 and 455 shows
    // that the tone arrives intact.
    EXPECT_NEAR(talk().value("talk_pitch").toInt(), 440, 15);

    ASSERT_TRUE(bar->isBarVisible());
    EXPECT_EQ(bar->barParent(), page->wall());
    EXPECT_EQ(bar->bar()->label()->toolTip(), "sim");
    QTest::qWait(50);
    // The bar is a window of its own over the wall: the picture lays it
    // where the operator sees it.
    QPixmap shot = page->grab();
    QPainter painter(&shot);
    // As a top-level window the bar is missing from the page's grab and its position is global, so
    // it is grabbed separately and mapped into the page.
    painter.drawPixmap(page->mapFromGlobal(bar->bar()->pos()), bar->bar()->grab());
    // The painter must let go of the pixmap before it is saved.
    painter.end();
    shot.save(screenshotPath("talk_bar.png"));

    // The stop takes effect at once in the program: bar, session and tool state are checked
    // without waiting. Only the device's link count needs a wait.
    QTest::mouseClick(bar->bar()->stopButton(), Qt::LeftButton);
    EXPECT_FALSE(bar->isBarVisible());
    EXPECT_EQ(ctl->talkSession(device.get()), nullptr);
    EXPECT_FALSE(tools.deviceTalkOpen());
    ASSERT_TRUE(waitFor([&] { return talk().value("talks").toInt() == 0; })) << "the device's talk link closed";
    // The count is read after the link has closed, so frames still on their way do not look like
    // audio sent after the stop.
    const int frames = talk().value("talk_frames").toInt();
    QTest::qWait(300);
    EXPECT_EQ(talk().value("talk_frames").toInt(), frames) << "no audio after the stop";
}

TEST_F(DeviceTalk, SoundPausesForTheTalkAndTheSameCommandEndsIt)
{
    ASSERT_TRUE(startDevice(1));
    makePage();
    YdVolumeWidget *sound = page->volumePopup();
    sound->setVolumeState(true, 40, 0, 100);
    tools.deviceCommand(device.get(), 70, 2);
    ASSERT_NE(ctl->talkSession(device.get()), nullptr);
    // The talk switches the page's sound off itself and remembers that it was on, so that ending
    // the talk can restore it.
    EXPECT_FALSE(sound->isOn()) << "the live sound makes way for the talk";
    tools.deviceCommand(device.get(), 70, 2);
    EXPECT_EQ(ctl->talkSession(device.get()), nullptr);
    EXPECT_TRUE(sound->isOn()) << "and comes back after it";
    EXPECT_FALSE(previewTalkWidget::instance()->isBarVisible());
    ASSERT_TRUE(waitFor([&] { return talk().value("talks").toInt() == 0; }));
}

// Stopped from the talk bar, a talk that took the sound gives it back
// whole: the cell plays its sound and the page's sound pop-up and button say
// so, so that the next cell selected plays its sound, and the old one stops.
TEST_F(DeviceTalk, TheBarsStopGivesTheSoundBackToThePageAndItsPopup)
{
    ASSERT_TRUE(startDevice(2));
    makePage();
    playAndSelect(2);
    // Both cells need a running session, not only the selected one, because the sound moves to the
    // second cell at the end.
    ASSERT_TRUE(waitFor([&] {
        for (int i = 0; i < 2; ++i)
            if (!page->wall()->cells().at(i)->video()->session())
                return false;
        return true;
    }, 20000));
    YdVolumeWidget *sound = page->volumePopup();
    sound->openOrCloseSound();
    ASSERT_TRUE(sound->isOn());
    PreviewVideoFrame *first = page->wall()->selectedCell();
    ASSERT_TRUE(first->video()->soundOn());
    tools.deviceCommand(device.get(), 70, 2);
    ASSERT_NE(ctl->talkSession(device.get()), nullptr);
    ASSERT_FALSE(sound->isOn());
    QTest::mouseClick(previewTalkWidget::instance()->bar()->stopButton(), Qt::LeftButton);
    EXPECT_EQ(ctl->talkSession(device.get()), nullptr);
    // Three places have to agree again: the cell's own sound, the pop-up's state and the button on
    // the bar. If the pop-up stayed off, the selection below would not carry the sound along.
    EXPECT_TRUE(first->video()->soundOn());
    EXPECT_TRUE(sound->isOn()) << "the pop-up shows the sound on";
    EXPECT_TRUE(page->barButton(QStringLiteral("m_pBtnVolume"))->isChecked());
    PreviewVideoFrame *second = page->wall()->cells().at(1);
    // Selecting another cell moves the sound: the first cell goes silent and the second starts, so
    // one of the two plays at a time.
    page->wall()->setSelectedVideo(second);
    EXPECT_FALSE(first->video()->soundOn());
    EXPECT_TRUE(second->video()->soundOn()) << "the page's sound follows the selection";
}

TEST_F(DeviceTalk, DeviceEndingTheTalkOrAMissingRightLeavesNoTalk)
{
    ASSERT_TRUE(startDevice(1));
    makePage();
    tools.deviceCommand(device.get(), 70, 2);
    ASSERT_NE(ctl->talkSession(device.get()), nullptr);
    // The device must have the link open before it is told to close it; the session alone does not
    // prove that yet.
    ASSERT_TRUE(waitFor([&] { return talk().value("talks").toInt() == 1; }));
    sim.command("sdk", "talk_close");
    // This end comes from the device, so the program learns of it asynchronously and reports it
    // with one toast.
    ASSERT_TRUE(waitFor([&] { return ctl->talkSession(device.get()) == nullptr; }));
    EXPECT_EQ(toastCount(166), 1);
    EXPECT_FALSE(previewTalkWidget::instance()->isBarVisible());
    EXPECT_FALSE(tools.deviceTalkOpen());

    useUserWithoutDeviceRight();
    tools.deviceCommand(device.get(), 70, 2);
    EXPECT_EQ(toastCount(180), 1);
    EXPECT_EQ(ctl->talkSession(device.get()), nullptr);
    // This counter is not reduced when a talk ends. It still holds the 1 from the first talk, and
    // a second open would make it 2.
    EXPECT_EQ(talk().value("talk_opened").toInt(), 1) << "nothing was opened without the right";
}

TEST_F(DeviceTalk, BarSitsCentredAtTheTopOfTheWallAndFollowsItsSize)
{
    QWidget wall;
    wall.resize(1200, 700);
    wall.show();
    // The wall has to be on screen before its global position is taken as the reference.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&wall));
    previewTalkWidget *bar = previewTalkWidget::instance();
    bar->showOver(&wall);
    const QPoint origin = wall.mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(bar->bar()->size(), QSize(300, 38));
    // The bar takes a quarter of the wall's width: 1200 / 4 = 300, which leaves (1200 - 300) / 2 =
    // 450 on each side, 2 pixels below the top.
    EXPECT_EQ(bar->bar()->pos(), origin + QPoint(450, 2));
    wall.resize(800, 700);
    // After the resize the same sums give 800 / 4 = 200 and (800 - 200) / 2 = 300. No wait is
    // needed, as the bar follows within the resize.
    EXPECT_EQ(bar->bar()->size(), QSize(200, 38));
    EXPECT_EQ(bar->bar()->pos(), origin + QPoint(300, 2));
    // The bar outlives this local wall, so it has to give up its parent before the wall is
    // destroyed.
    bar->hideBar();
    EXPECT_EQ(bar->barParent(), nullptr);
}

} // namespace

namespace {

TEST_F(DeviceTalk, HalfDuplexCameraTalkSwitchesItsSirenOffFirst)
{
    env.settings["build/halfDuplexIpcTalk"] = true;
    ASSERT_TRUE(startDevice(1));
    // The device type is changed after the start and before the talk, so the talk finds a camera
    // together with the half duplex setting.
    device->m_devType = 4;
    makePage();
    tools.deviceCommand(device.get(), 70, 2);
    ASSERT_NE(ctl->talkSession(device.get()), nullptr);
    ASSERT_TRUE(waitFor([&] { return !deviceState().value("light_sets").toArray().isEmpty(); }));
    // The first entry is checked because switching the siren off has to be the first thing sent.
    EXPECT_EQ(deviceState().value("light_sets").toArray().first().toObject(),
              (QJsonObject{{"channel", "CH1"}, {"audioAlarm_switch", false}, {"operation_type", "AudioAlarm"}}));
    ASSERT_TRUE(waitFor([&] { return talk().value("talks").toInt() == 1; }));
    tools.deviceCommand(device.get(), 70, 2);
    ASSERT_TRUE(waitFor([&] { return talk().value("talks").toInt() == 0; }));
}

} // namespace

namespace {

TEST_F(DeviceTalk, DeviceLoginModeTalksFromTheControlBar)
{
    // The mode is set before the page is made, so the page is built with it.
    env.loginMode = true;
    ASSERT_TRUE(startDevice(1));
    makePage();
    auto *button = page->findChild<QToolButton *>("m_pBtnDevTalk");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->property("iconName").toString(), "preview/DevTalkOff");
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_NE(ctl->talkSession(device.get()), nullptr);
    EXPECT_EQ(button->property("iconName").toString(), "preview/DevTalkOn");
    ASSERT_TRUE(waitFor([&] { return talk().value("talks").toInt() == 1; }));
    // The talk is stopped from the floating bar, not from the button that started it, so the
    // button's icon has to follow the session and not its own clicks.
    QTest::mouseClick(previewTalkWidget::instance()->bar()->stopButton(), Qt::LeftButton);
    EXPECT_EQ(button->property("iconName").toString(), "preview/DevTalkOff");
    ASSERT_TRUE(waitFor([&] { return talk().value("talks").toInt() == 0; }));
}

} // namespace

namespace {

TEST_F(DeviceTalk, MovingThePageToAnotherWindowEndsItsTalk)
{
    ASSERT_TRUE(startDevice(1));
    makePage();
    tools.deviceCommand(device.get(), 70, 2);
    ASSERT_NE(ctl->talkSession(device.get()), nullptr);
    QWidget otherWindow;
    page->setParent(&otherWindow);
    // Changing the parent ends the talk within the call, so session and bar are checked without a
    // wait.
    EXPECT_EQ(ctl->talkSession(device.get()), nullptr);
    EXPECT_FALSE(previewTalkWidget::instance()->isBarVisible());
    ASSERT_TRUE(waitFor([&] { return talk().value("talks").toInt() == 0; }));
    // The page is taken out again before otherWindow goes out of scope; Qt would otherwise delete
    // it as a child while the fixture still holds it.
    page->setParent(nullptr);
}

} // namespace

namespace {

// The talk link a device opens follows the talk mode it reported at login
// ("TalkMode": 1 half duplex, 2 full duplex, 3 both, 4 analogue audio).
TEST_F(DeviceTalk, TalkLinkFollowsTheDevicesReportedTalkMode)
{
    struct Case {
        int talkMode;
        bool half, full, analogue;
    };
    // 3 (both) is the simulator's own default, which the other talks use.
    const Case cases[] = {{1, true, false, false}, {2, false, true, false}, {4, false, false, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.talkMode);
        // The mode is part of the device information given at the start, since it has to be there
        // when the program logs in.
        ASSERT_TRUE(startDevice(1, true, {{"device_info", QJsonObject{{"TalkMode", c.talkMode}}}}));
        makePage();
        tools.deviceCommand(device.get(), 70, 2);
        ASSERT_NE(ctl->talkSession(device.get()), nullptr);
        ASSERT_TRUE(waitFor([&] { return !talk().value("talk_requests").toArray().isEmpty(); }));
        // The last request is the one this round's talk made, and exactly one of its three flags
        // should be set. Mode 2, for example, gives full duplex alone.
        const QJsonObject open = talk().value("talk_requests").toArray().last().toObject();
        EXPECT_EQ(open.value("half duplex").toBool(), c.half);
        EXPECT_EQ(open.value("full duplex").toBool(), c.full);
        EXPECT_EQ(open.value("analogue audio").toBool(), c.analogue);
        tools.deviceCommand(device.get(), 70, 2);
        ASSERT_TRUE(waitFor([&] { return talk().value("talks").toInt() == 0; }));
        // Each round gets a fresh device and page. The closing SetUp also leaves the fixture ready
        // for the TearDown that GoogleTest runs after the body.
        TearDown();
        SetUp();
    }
}

} // namespace
