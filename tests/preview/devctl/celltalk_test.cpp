// Talk with a live cell's channel against the simulated device: the request
// follows the channel's talk kind, the microphone's audio reaches the device
// while the talk bar shows the channel, the page's sound makes way for the
// talk and comes back after it, and every way a talk ends (the bar's stop,
// the device's refusal or close, the cell's stream closing) leaves no talk
// behind; a refused or impossible open is shown and changes nothing.

#include "devctl_fixture.h"

#include "language_text.h"
#include "previewtalkwidget.h"
#include "previewvideo.h"
#include "previewvideoframe.h"
#include "ydclientsvgpushbtn.h"
#include "ydpreview.h"
#include "ydvideoscreen.h"
#include "ydvolumewidget.h"

#include <QAction>
#include <QJsonArray>
#include <QTest>
#include <QToolButton>

using namespace devctltest;

namespace {

// Channel abilities: main and sub stream, plus the talk bits of IP channels
// (28 half duplex, 29 full duplex).
constexpr int kStreams = 0x3;
constexpr int kTalkHalf = 1 << 28;
constexpr int kTalkFull = 1 << 29;
// The device's user rights word with sound (bit 9).
constexpr int kSoundRight = 512;

QJsonArray channelStatus(const QList<int> &abilities)
{
    QJsonArray out;
    for (int i = 0; i < abilities.size(); ++i)
        out << QJsonObject{{"state", 2}, {"abilities", abilities.at(i)}, {"name", QStringLiteral("CH%1").arg(i + 1)}};
    return out;
}

class CellTalk : public TalkSim {
protected:
    // A recorder whose channels have the given abilities (and whose login
    // reply carries `info`), reached through the SDK, its page showing every
    // channel in a cell of its own, the first cell selected.
    void startRecorder(const QList<int> &abilities, const QJsonObject &info = {})
    {
        QJsonObject deviceInfo{{"UserSetRight", kSoundRight}};
        for (auto it = info.begin(); it != info.end(); ++it)
            deviceInfo[it.key()] = it.value();
        ASSERT_TRUE(startDevice(abilities.size(), false,
                                {{"channel_status", channelStatus(abilities)}, {"device_info", deviceInfo}}));
        makePage();
        playAndSelect(abilities.size());
        cell = page->wall()->cells().at(0);
        ASSERT_TRUE(waitFor([&] { return cell->video()->isPlaying() && cell->video()->session(); }, 20000));
        page->wall()->setSelectedVideo(cell);
    }
    QJsonObject lastTalkRequest()
    {
        const QJsonArray r = talk().value("talk_requests").toArray();
        return r.isEmpty() ? QJsonObject() : r.last().toObject();
    }
    // The cell menu's talk entry, as the operator picks it.
    void pickTalkEntry()
    {
        page->wall()->setSelectedVideo(cell);
        ASSERT_TRUE(page->wall()->prepareMenu());
        QAction *entry = page->wall()->menuAction(QStringLiteral("talk"));
        ASSERT_TRUE(entry->isVisible() && entry->isEnabled());
        entry->trigger();
    }
    PreviewVideo *video() const { return cell->video(); }

    PreviewVideoFrame *cell = nullptr;
};

TEST_F(CellTalk, MicrophoneReachesTheChannelUntilTheBarsStopAndTheSoundComesBack)
{
    startRecorder({kStreams | kTalkHalf});
    // The operator listens to the cell before talking.
    QTest::mouseClick(page->volumePopup()->soundButton(), Qt::LeftButton);
    ASSERT_TRUE(video()->soundOn());

    pickTalkEntry();
    ASSERT_TRUE(video()->talkOn());
    ASSERT_NE(video()->talkHandle(), nullptr);
    EXPECT_EQ(tools.openChannelTalkCount(), 1);
    EXPECT_FALSE(video()->soundOn()) << "the page's sound makes way for the talk";
    previewTalkWidget *bar = previewTalkWidget::instance();
    ASSERT_TRUE(bar->isBarVisible());
    EXPECT_EQ(bar->channel(), channels.at(0));
    EXPECT_EQ(bar->barParent(), page->wall());

    ASSERT_TRUE(waitFor([&] { return talk().value("talk_frames").toInt() >= 10; }, 15000))
        << "the microphone's audio is counted by the device";
    EXPECT_NEAR(talk().value("talk_pitch").toInt(), 440, 15);
    const QJsonObject open = lastTalkRequest();
    EXPECT_EQ(open.value("channel").toInt(), 0);
    EXPECT_TRUE(open.value("half duplex").toBool());

    QTest::mouseClick(bar->bar()->stopButton(), Qt::LeftButton);
    EXPECT_FALSE(video()->talkOn());
    EXPECT_EQ(video()->talkHandle(), nullptr);
    EXPECT_EQ(tools.openChannelTalkCount(), 0);
    EXPECT_FALSE(bar->isBarVisible());
    EXPECT_TRUE(video()->soundOn()) << "the sound is back once the talk ended";
    ASSERT_TRUE(waitFor([&] { return talk().value("talks").toInt() == 0; })) << "the device's talk link closed";
    EXPECT_TRUE(env.toasts.isEmpty());

    // The same entry opens it again and, picked once more, ends it.
    pickTalkEntry();
    ASSERT_TRUE(video()->talkOn());
    ASSERT_TRUE(waitFor([&] { return talk().value("talks").toInt() == 1; }));
    pickTalkEntry();
    EXPECT_FALSE(video()->talkOn());
    EXPECT_FALSE(bar->isBarVisible());
    ASSERT_TRUE(waitFor([&] { return talk().value("talks").toInt() == 0; }));
    EXPECT_EQ(talk().value("talk_opened").toInt(), 2);
}

TEST_F(CellTalk, ADeviceTalkBegunWithTheSoundOffLeavesItOffWhenTheBarStopsIt)
{
    startRecorder({kStreams | kTalkHalf});
    auto *soundButton = page->volumePopup()->soundButton();
    QToolButton *stop = previewTalkWidget::instance()->bar()->stopButton();
    // A first device talk begun with the sound on, stopped on the bar: the
    // cell's sound comes back directly.
    QTest::mouseClick(soundButton, Qt::LeftButton);
    ASSERT_TRUE(video()->soundOn());
    tools.deviceCommand(device.get(), 70, 2);
    ASSERT_NE(ctl->talkSession(device.get()), nullptr);
    EXPECT_FALSE(video()->soundOn());
    QTest::mouseClick(stop, Qt::LeftButton);
    ASSERT_EQ(ctl->talkSession(device.get()), nullptr);
    ASSERT_TRUE(video()->soundOn());
    const auto volumeIcon = [&] { return page->barButton("m_pBtnVolume")->property("iconName").toString().toStdString(); };
    EXPECT_EQ(volumeIcon(), "preview/sound") << "the page's sound button shows the sound that came back";

    // The operator switches the sound off, then talks with the device again.
    QTest::mouseClick(soundButton, Qt::LeftButton);
    if (video()->soundOn())
        QTest::mouseClick(soundButton, Qt::LeftButton);
    ASSERT_FALSE(video()->soundOn());
    tools.deviceCommand(device.get(), 70, 2);
    ASSERT_NE(ctl->talkSession(device.get()), nullptr);
    stop = previewTalkWidget::instance()->bar()->stopButton();
    QTest::mouseClick(stop, Qt::LeftButton);
    EXPECT_EQ(ctl->talkSession(device.get()), nullptr);
    EXPECT_FALSE(video()->soundOn()) << "the first talk's sound state is not the second's";
    EXPECT_EQ(volumeIcon(), "preview/sound_off");
    ASSERT_TRUE(waitFor([&] { return talk().value("talks").toInt() == 0; }));
}

// The talk request follows the channel's talk kind: IP channels talk
// through the channel-talk road with their own talk mode, an analogue
// channel of a recorder through the device-talk road naming the channel; a
// channel without talk sends nothing. One recorder holds every case: two
// analogue channels (audio on the first only) and two IP channels.
TEST_F(CellTalk, RequestFollowsTheChannelsTalkKind)
{
    startRecorder({kStreams, kStreams, kStreams | kTalkHalf, kStreams | kTalkFull},
                  {{"AnalogChNum", 2}, {"AudioNum", 1}, {"TalkMode", 4}});
    struct Case {
        const char *name;
        int cell;
        bool opens;
        bool half, full, analogue;
    };
    const Case cases[] = {
        {"analogue channel with audio", 0, true, false, false, true},
        {"analogue channel without audio", 1, false, false, false, false},
        {"ip channel half duplex", 2, true, true, false, false},
        {"ip channel full duplex", 3, true, false, true, false},
    };
    int opened = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        cell = page->wall()->cells().at(c.cell);
        ASSERT_EQ(cell->channel(), channels.at(c.cell));
        const int failures = toastCount(166);
        tools.toggleChannelTalk(video());
        if (!c.opens) {
            EXPECT_FALSE(video()->talkOn());
            EXPECT_EQ(toastCount(166), failures + 1);
            EXPECT_EQ(tools.openChannelTalkCount(), 0) << "the count stays as it was";
            EXPECT_FALSE(previewTalkWidget::instance()->isBarVisible());
            QTest::qWait(100);
            EXPECT_EQ(talk().value("talk_opened").toInt(), opened) << "no talk request reached the device";
            continue;
        }
        ++opened;
        ASSERT_TRUE(video()->talkOn());
        ASSERT_TRUE(waitFor([&] { return talk().value("talks").toInt() == 1; }));
        const QJsonObject open = lastTalkRequest();
        EXPECT_EQ(open.value("channel").toInt(), c.cell);
        EXPECT_EQ(open.value("half duplex").toBool(), c.half);
        EXPECT_EQ(open.value("full duplex").toBool(), c.full);
        EXPECT_EQ(open.value("analogue audio").toBool(), c.analogue);
        tools.toggleChannelTalk(video());
        ASSERT_TRUE(waitFor([&] { return talk().value("talks").toInt() == 0; }));
    }
    EXPECT_EQ(talk().value("talk_opened").toInt(), opened);
}

TEST_F(CellTalk, DeviceRefusingOrEndingTheTalkIsShownAndLeavesNoTalk)
{
    enum Way { Refused, ReportsBusy, Closed };
    struct Case {
        const char *name;
        Way way;
        int text;
    };
    const Case cases[] = {{"refused as busy", Refused, 166},
                          {"reports busy", ReportsBusy, 2774},
                          {"closed by the device", Closed, 166}};
    startRecorder({kStreams | kTalkHalf});
    QTest::mouseClick(page->volumePopup()->soundButton(), Qt::LeftButton);
    ASSERT_TRUE(video()->soundOn());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int shown = toastCount(c.text);
        sim.command("sdk", "set", QJsonObject{{"config", QJsonObject{{"talk_busy", c.way == Refused}}}});
        pickTalkEntry();
        ASSERT_TRUE(video()->talkOn()) << "the open itself is accepted; the device answers later";
        if (c.way != Refused) {
            ASSERT_TRUE(waitFor([&] { return talk().value("talks").toInt() == 1; }));
            if (c.way == Closed)
                sim.command("sdk", "talk_close");
            else
                sim.command("sdk", "talk_text", QJsonObject{{"text", R"({"status":"talk busy"})"}});
        }
        ASSERT_TRUE(waitFor([&] { return !video()->talkOn(); }));
        EXPECT_EQ(toastCount(c.text), shown + 1);
        EXPECT_EQ(video()->talkHandle(), nullptr);
        EXPECT_EQ(tools.openChannelTalkCount(), 0);
        EXPECT_FALSE(previewTalkWidget::instance()->isBarVisible());
        EXPECT_TRUE(video()->soundOn()) << "the sound comes back after a talk the device ended";
        ASSERT_TRUE(waitFor([&] { return talk().value("talks").toInt() == 0; }));
    }
}

TEST_F(CellTalk, NoTalkWhileAnotherTalkRunsOrWithoutTheRight)
{
    startRecorder({kStreams | kTalkHalf, kStreams | kTalkHalf});
    // A whole-device talk runs.
    tools.deviceCommand(device.get(), 70, 2);
    ASSERT_TRUE(tools.deviceTalkOpen());
    ASSERT_TRUE(waitFor([&] { return talk().value("talks").toInt() == 1; }));
    tools.toggleChannelTalk(video());
    EXPECT_EQ(toastCount(3434), 1);
    EXPECT_FALSE(video()->talkOn());
    tools.deviceCommand(device.get(), 70, 2);
    ASSERT_FALSE(tools.deviceTalkOpen());
    ASSERT_TRUE(waitFor([&] { return talk().value("talks").toInt() == 0; }));

    // A channel talk of one cell keeps the other cell's talk closed.
    tools.toggleChannelTalk(video());
    ASSERT_TRUE(video()->talkOn());
    ASSERT_TRUE(waitFor([&] { return talk().value("talks").toInt() == 1; }));
    PreviewVideo *other = page->wall()->cells().at(1)->video();
    tools.toggleChannelTalk(other);
    EXPECT_EQ(toastCount(3434), 2);
    EXPECT_FALSE(other->talkOn());
    EXPECT_EQ(tools.openChannelTalkCount(), 1);
    tools.toggleChannelTalk(video());
    ASSERT_FALSE(video()->talkOn());

    // A user who may not view the first channel may not talk with it.
    env.useRestrictedUser({ydpreview::channelId(channels.at(0))}, {});
    tools.toggleChannelTalk(video());
    EXPECT_EQ(toastCount(180), 1);
    EXPECT_FALSE(video()->talkOn());
    QTest::qWait(100);
    EXPECT_EQ(talk().value("talk_opened").toInt(), 2) << "only the device talk and the first cell's reached the device";
}

TEST_F(CellTalk, ClosingTheCellsStreamEndsItsTalk)
{
    startRecorder({kStreams | kTalkFull});
    pickTalkEntry();
    ASSERT_TRUE(video()->talkOn());
    ASSERT_TRUE(waitFor([&] { return talk().value("talks").toInt() == 1; }));
    cell->stopPreview(true);
    EXPECT_FALSE(video()->talkOn());
    EXPECT_EQ(tools.openChannelTalkCount(), 0);
    EXPECT_FALSE(previewTalkWidget::instance()->isBarVisible());
    ASSERT_TRUE(waitFor([&] { return talk().value("talks").toInt() == 0; }));
}

// The main window deletes its live page without closing it first: a cell
// that still talks ends its talk as the wall goes, and the end of the talk
// (which gives the page's sound back) must not reach the half-destroyed
// page, whose sound pop-up is already gone.
TEST_F(CellTalk, PageDeletedWhileACellTalksWithTheSoundOn)
{
    for (const bool loginMode : {false, true}) {
        SCOPED_TRACE(loginMode ? "device-login mode" : "normal mode");
        env.loginMode = loginMode;
        if (!device)
            startRecorder({kStreams | kTalkHalf});
        else {
            makePage();
            playAndSelect(1);
            cell = page->wall()->cells().at(0);
            ASSERT_TRUE(waitFor([&] { return video()->isPlaying() && video()->session(); }, 20000));
        }
        QTest::mouseClick(page->volumePopup()->soundButton(), Qt::LeftButton);
        ASSERT_TRUE(video()->soundOn());
        pickTalkEntry();
        ASSERT_TRUE(video()->talkOn());
        ASSERT_TRUE(waitFor([&] { return talk().value("talks").toInt() == 1; }));

        page.reset();
        cell = nullptr;
        EXPECT_EQ(tools.openChannelTalkCount(), 0);
        EXPECT_FALSE(previewTalkWidget::instance()->isBarVisible());
        ASSERT_TRUE(waitFor([&] { return talk().value("talks").toInt() == 0; })) << "the device's talk link closed";
    }
}

TEST_F(CellTalk, DeviceLoginModeOffersDeviceTalkOnlyWhileNoCellTalks)
{
    env.loginMode = true;
    startRecorder({kStreams | kTalkHalf});
    auto *button = page->findChild<QToolButton *>("m_pBtnDevTalk");
    ASSERT_NE(button, nullptr);
    button->setEnabled(true);
    pickTalkEntry();
    ASSERT_TRUE(video()->talkOn());
    EXPECT_FALSE(button->isEnabled());
    pickTalkEntry();
    ASSERT_FALSE(video()->talkOn());
    EXPECT_TRUE(button->isEnabled());
    ASSERT_TRUE(waitFor([&] { return talk().value("talks").toInt() == 0; }));
}

} // namespace
