// The small live frame of the alarm screens and the switch topology, against
// the simulated device: its sizes, switching and closing channels, the
// hover bar and its buttons by the user's rights, and the log of a stop.

#include "devctl_fixture.h"

#include "language_text.h"
#include "previewvideo.h"
#include "ydclientsvgpushbtn.h"
#include "ydpreviewvideoforemap.h"
#include "ydvideocontrolbar.h"

#include <QLabel>
#include <QLayout>
#include <QTest>

using namespace devctltest;

namespace {

// Each test gets a fresh start of the simulated device with three channels, and builds its own
// frame on one of them or on none. Streams open asynchronously, so the tests wait for the video's
// session before they judge anything that depends on playing. Hovering is played with sent events,
// and stops are counted in the fixture's log, where a test compares the count before and after a
// step.
class EmapFrame : public DevCtlSim {
protected:
    void SetUp() override
    {
        DevCtlSim::SetUp();
        // A fatal failure here makes GoogleTest skip the test body, so no test indexes channels
        // that were never set up.
        ASSERT_TRUE(startDevice(3));
    }
    // Counts every entry containing "stop " so far, so callers take a baseline first and compare
    // the difference.
    int stopLogs() const { return int(env.logs.filter(QStringLiteral("stop ")).size()); }
    // sendEvent delivers before it returns, so the bar can be checked on the next line without
    // waiting.
    void enter(QWidget *w)
    {
        QEvent e(QEvent::Enter);
        QCoreApplication::sendEvent(w, &e);
    }
    void leave(QWidget *w)
    {
        QEvent e(QEvent::Leave);
        QCoreApplication::sendEvent(w, &e);
    }
};

TEST_F(EmapFrame, SizesByStyleAndEnlargeToggles)
{
    // A default QSize is -1 by -1 and thus invalid; it marks the alarm style, which has no fixed
    // size.
    struct Case { bool small, alarm; QSize size; int margin; bool title; };
    const Case cases[] = {
        {true, false, {352, 288}, 3, false},
        {false, false, {400, 300}, 3, false},
        {false, true, {}, 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.margin);
        YdPreviewVideoForEmap f(nullptr, nullptr, c.small, c.alarm);
        if (c.size.isValid()) {
            EXPECT_EQ(f.minimumSize(), c.size);
            EXPECT_EQ(f.maximumSize(), c.size);
        } else {
            // This is Qt's default maximum, meaning that the frame set no upper limit.
            EXPECT_EQ(f.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
        }
        EXPECT_EQ(f.layout()->contentsMargins().left(), c.margin);
        // The frame is not shown in this loop, so isVisible() would be false for every child;
        // isVisibleTo() tells what would appear once it is shown.
        EXPECT_EQ(f.titleLabel()->isVisibleTo(&f), c.title);
        EXPECT_FALSE(f.controlBar()->stopButton()->isVisibleTo(&f));
        EXPECT_FALSE(f.controlBar()->fullScreenButton()->isVisibleTo(&f));
        EXPECT_EQ(f.controlBar()->objectName(), "EMappreviewBar");
    }
    YdPreviewVideoForEmap f(nullptr, nullptr, true, false);
    f.enlargeWidget();
    EXPECT_EQ(f.maximumSize(), QSize(800, 600));
    f.enlargeWidget();
    // The second call goes to 400 by 300, not back to the 352 by 288 the small style started with.
    EXPECT_EQ(f.maximumSize(), QSize(400, 300));
    // An empty frame's bar is placed but not shown.
    f.show();
    enter(&f);
    EXPECT_FALSE(f.controlBar()->isVisible());
    // For a frame of 400 by 300 the bar sits at (1, 270) and is 397 wide.
    EXPECT_EQ(f.controlBar()->pos(), QPoint(1, f.height() - 30));
    EXPECT_EQ(f.controlBar()->width(), f.width() - 3);
}

TEST_F(EmapFrame, ChannelsSwitchStopAndClose)
{
    // Held by pointer so that the test can destroy the frame with reset() and read the log
    // afterwards.
    auto frame = std::make_unique<YdPreviewVideoForEmap>(channels[0], nullptr, false, true);
    frame->resize(400, 300);
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    ASSERT_TRUE(waitFor([&] { return frame->video()->session() != nullptr; }, 20000));
    EXPECT_EQ(frame->titleLabel()->text(), channels[0]->name());
    void *session = frame->video()->session();
    // The channel already shown: the stream goes on.
    frame->setChannel(channels[0]);
    EXPECT_EQ(frame->video()->session(), session);

    frame->setChannel(channels[1]);
    EXPECT_EQ(frame->channel(), channels[1]);
    EXPECT_EQ(frame->titleLabel()->text(), channels[1]->name());
    // A session alone could still be the previous channel's, so the video's channel is checked
    // with it.
    ASSERT_TRUE(waitFor([&] { return frame->video()->session() && frame->video()->channel() == channels[1]; },
                        20000));

    // The bar shows while hovered, only with a channel.
    enter(frame.get());
    EXPECT_TRUE(frame->controlBar()->isVisible());
    leave(frame.get());
    EXPECT_FALSE(frame->controlBar()->isVisible());

    // A null channel stops the video, keeping title and channel.
    frame->setChannel(nullptr);
    // The video's channel and the frame's are separate: only the first is cleared here.
    EXPECT_EQ(frame->video()->channel(), nullptr);
    EXPECT_EQ(frame->channel(), channels[1]);
    EXPECT_EQ(frame->titleLabel()->text(), channels[1]->name());

    frame->setChannel(channels[2]);
    // Another channel's close leaves the frame as it is.
    frame->closeChannel(channels[0]);
    EXPECT_EQ(frame->channel(), channels[2]);
    EXPECT_TRUE(frame->video());
    // Kept for later use.
    frame->closeChannel(channels[2], true);
    // With true the video widget survives, so the setChannel below can play in it again.
    EXPECT_EQ(frame->channel(), nullptr);
    EXPECT_TRUE(frame->video());
    EXPECT_FALSE(frame->titleLabel()->isVisible());
    frame->setChannel(channels[0]);
    enter(frame.get());
    frame->closeChannel(channels[0], false);
    // With false the video widget goes too, and the calls that follow run with video() null.
    EXPECT_EQ(frame->video(), nullptr);
    // The released widget is gone for good; the bar acts on nothing.
    frame->setChannel(channels[1]);
    frame->stopPreview();
    frame->setChannel(nullptr);
    EXPECT_EQ(frame->channel(), nullptr);
    frame->controlBar()->snapshotButton()->click();
    frame->controlBar()->magnifierButton()->click();
    frame->controlBar()->updateButtons();
    EXPECT_FALSE(frame->controlBar()->snapshotButton()->isEnabled());
    // Nothing is playing any more, so destroying the frame must add no stop entry.
    const int logs = stopLogs();
    frame.reset();
    EXPECT_EQ(stopLogs(), logs);
}

TEST_F(EmapFrame, DeletingAPlayingFrameStopsAndLogsOnce)
{
    auto frame = std::make_unique<YdPreviewVideoForEmap>(channels[1], nullptr, true, false);
    frame->show();
    ASSERT_TRUE(waitFor([&] { return frame->video()->session() != nullptr; }, 20000));
    frame->stopPreview();
    // Unlike setChannel(nullptr), stopPreview also clears the frame's channel.
    EXPECT_EQ(frame->channel(), nullptr);
    EXPECT_FALSE(frame->controlBar()->isVisible());
    frame->setChannel(channels[1]);
    ASSERT_TRUE(waitFor([&] { return frame->video()->session() != nullptr; }, 20000));
    // Taken after the restart, so that the stop above is not counted with the one from the
    // destructor.
    const int logs = stopLogs();
    frame.reset();
    EXPECT_EQ(stopLogs(), logs + 1);
}

TEST_F(EmapFrame, BarButtonsFollowRightsAndState)
{
    auto frame = std::make_unique<YdPreviewVideoForEmap>(channels[0], nullptr, false, false);
    frame->show();
    ASSERT_TRUE(waitFor([&] { return frame->video()->session() != nullptr; }, 20000));
    YdVideoControlBar *bar = frame->controlBar();
    bar->updateButtons();
    EXPECT_TRUE(bar->snapshotButton()->isEnabled());
    EXPECT_TRUE(bar->recordButton()->isEnabled());
    for (YdClientSvgPushBtn *b : {bar->stopButton(), bar->snapshotButton(), bar->recordButton(),
                                  bar->magnifierButton(), bar->fullScreenButton()}) {
        EXPECT_EQ(b->size(), QSize(24, 24));
        EXPECT_FALSE(b->toolTip().isEmpty());
        EXPECT_EQ(b->objectName(), "previewCtrBtn");
    }
    EXPECT_TRUE(bar->magnifierButton()->isCheckable());
    bar->recordButton()->click();
    EXPECT_TRUE(frame->video()->manualRecordOn());
    EXPECT_EQ(bar->recordIcon(), "playback/Controlbar_recording");
    bar->recordButton()->click();
    EXPECT_FALSE(frame->video()->manualRecordOn());
    EXPECT_EQ(bar->recordIcon(), "playback/Controlbar_record");

    // Without the tool rights: disabled, and a click only says so.
    env.useRestrictedUser({}, {channels[0]->row.ID});
    // The user changed while the frame was playing, so the buttons are brought up to date
    // explicitly.
    bar->updateButtons();
    EXPECT_FALSE(bar->snapshotButton()->isEnabled());
    EXPECT_FALSE(bar->recordButton()->isEnabled());
    // A disabled button ignores click(), so the slots are invoked by name to reach the rights
    // check behind them.
    QMetaObject::invokeMethod(bar, "doStartOrStopRecord");
    QMetaObject::invokeMethod(bar, "doStartCapture");
    EXPECT_FALSE(frame->video()->manualRecordOn());
    // One failure message is expected from each of the two slots, hence at least 2.
    EXPECT_GE(int(std::count_if(env.toasts.begin(), env.toasts.end(),
                                [](const auto &t) { return t.text == languageText(180) && !t.success; })),
              2);
}

} // namespace
