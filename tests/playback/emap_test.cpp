// The map's small playback window and the face events' playback pane in it:
// the border zones and the resizing arithmetic, the range the pane plays,
// and the window over a simulated recorder whose channel 0 recorded
// 2026-12-01 10:00:00 to 10:10:00: a range plays with the slider and the
// times following, pauses, seeks by the slider, stops when hidden or given
// a new range, reports the end of its range (and an empty range a second
// later), and moves and resizes by its borders.

#include "date_text.h"
#include "faceplaybackhooks.h"
#include "playback_fixture.h"

#include "language_text.h"
#include "playbackfacehooks.h"
#include "shown_text.h"
#include "widget_playback_video.h"
#include "ydchanneldata.h"
#include "ydclientsvgpushbtn.h"
#include "ydemapplaybackwidget.h"
#include "yddevregistry.h"
#include "ydfaceplaybackwidget.h"

#include <QDir>
#include <QJsonArray>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

using namespace playbacktest;
using yd::test::waitUntil;

namespace {

QDateTime utc(const char *text)
{
    QDateTime t = parseDateTime(QString::fromLatin1(text), "yyyy-MM-dd hh:mm:ss");
    // setTimeSpec keeps the date and the clock digits and only relabels them as UTC. A conversion
    // such as toUTC would shift them by the local offset, and the tests would then depend on the
    // time zone of the machine.
    t.setTimeSpec(Qt::UTC);
    return t;
}

// ---- pure arithmetic --------------------------------------------------------------------

TEST(EmapWindowBorders, ZonesOfAWindowOf300By225)
{
    struct Case {
        QPoint pos;
        int zone;
    };
    // The zones run clockwise from the left edge: 1 left, 2 top-left, 3 top, 4 top-right, 5 right,
    // 6 bottom-right, 7 bottom, 8 bottom-left, and 0 is the inside. The pairs of neighbouring
    // points pin the exact widths: four pixels at the left and top (0 to 3), three at the right
    // and bottom (297 to 299 and 222 to 224). A corner needs both coordinates in a border, so {3,
    // 221} is still plain left.
    const QList<Case> cases{
        {{0, 0}, 2},     {{3, 3}, 2},     {{4, 4}, 0},     {{3, 100}, 1},   {{0, 224}, 8},   {{3, 222}, 8},
        {{3, 221}, 1},   {{297, 0}, 4},   {{296, 0}, 3},   {{299, 100}, 5}, {{297, 224}, 6}, {{150, 0}, 3},
        {{150, 3}, 3},   {{150, 4}, 0},   {{150, 221}, 0}, {{150, 222}, 7}, {{150, 112}, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(YdEmapPlaybackWidget::borderZone(c.pos, QSize(300, 225)), c.zone) << c.pos.x() << "," << c.pos.y();
}

TEST(EmapWindowBorders, EachZoneMovesItsEdgesAndStopsAtTheMinimumSize)
{
    const QRect start(100, 50, 400, 300);
    const QSize minimum(300, 225);
    struct Case {
        const char *name;
        int zone;
        QPoint delta;
        QRect result;
    };
    // The edge opposite the dragged one must stay put, also at the limit. For "left in" the right
    // side is at 100 + 400 = 500; a delta of 150 would leave a width of 250, so the left edge
    // stops at 500 - 300 = 200. For "top in" the bottom is at 50 + 300 = 350, so the top stops at
    // 350 - 225 = 125. The part of the delta across a single edge is ignored, as the 7 in "left
    // out" shows.
    const QList<Case> cases{
        {"inside moves nothing", 0, {30, 30}, start},
        {"left out", 1, {-20, 7}, QRect(80, 50, 420, 300)},
        {"left in, stops at the minimum width", 1, {150, 0}, QRect(200, 50, 300, 300)},
        {"right out", 5, {25, -9}, QRect(100, 50, 425, 300)},
        {"right in, stops at the minimum width", 5, {-500, 0}, QRect(100, 50, 300, 300)},
        {"top in, stops at the minimum height", 3, {0, 200}, QRect(100, 125, 400, 225)},
        {"bottom out", 7, {5, 40}, QRect(100, 50, 400, 340)},
        {"top-left", 2, {-10, -10}, QRect(90, 40, 410, 310)},
        {"top-right", 4, {10, 10}, QRect(100, 60, 410, 290)},
        {"bottom-right", 6, {40, 30}, QRect(100, 50, 440, 330)},
        {"bottom-left, both limited", 8, {300, -300}, QRect(200, 50, 300, 225)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(YdEmapPlaybackWidget::resizedGeometry(start, c.zone, c.delta, minimum), c.result) << c.name;
}

TEST(FacePlaybackRange, TheRecordedPartOfTheAskedRange)
{
    using Found = YdFacePlaybackWidget::FoundRecord;
    // The rule under test: the earliest begin and the latest end of the records, with one second
    // added to the end, then both cut to the asked range. A last record ending at 10:06:00 gives
    // 10:06:01, while one ending at 10:10:00 would give 10:10:01 and is cut back to 10:10:00. Gaps
    // between records are kept inside the range, as the one from 10:03:00 to 10:05:00.
    struct Case {
        const char *name;
        QList<Found> records;
        const char *begin, *end;
    };
    // Asked: 10:00:00 to 10:10:00.
    const QList<Case> cases{
        {"records cover more", {{utc("2026-12-01 09:00:00"), utc("2026-12-01 11:00:00")}},
         "2026-12-01 10:00:00", "2026-12-01 10:10:00"},
        {"recorded inside, the end one second on",
         {{utc("2026-12-01 10:02:00"), utc("2026-12-01 10:03:00")},
          {utc("2026-12-01 10:05:00"), utc("2026-12-01 10:06:00")}},
         "2026-12-01 10:02:00", "2026-12-01 10:06:01"},
        {"out of order", {{utc("2026-12-01 10:05:00"), utc("2026-12-01 10:06:00")},
                          {utc("2026-12-01 10:01:00"), utc("2026-12-01 10:02:00")}},
         "2026-12-01 10:01:00", "2026-12-01 10:06:01"},
        {"ends at the asked end", {{utc("2026-12-01 10:04:00"), utc("2026-12-01 10:10:00")}},
         "2026-12-01 10:04:00", "2026-12-01 10:10:00"},
    };
    for (const Case &c : cases) {
        // The records are passed in the order of the row, which need not be by time, so taking the
        // first begin and the last end would fail the "out of order" row.
        const auto r = YdFacePlaybackWidget::effectiveRange(c.records, utc("2026-12-01 10:00:00"),
                                                            utc("2026-12-01 10:10:00"));
        EXPECT_EQ(r.first, utc(c.begin)) << c.name;
        EXPECT_EQ(r.second, utc(c.end)) << c.name;
    }
}

// ---- the window over a simulated recorder -------------------------------------------------

class EmapWindow : public PlaybackSim {
protected:
    // The hooks must be in place before the window is built, because its pane comes from them. A
    // failed ASSERT in here skips the test body, but TearDown still runs, possibly with w null.
    void SetUp() override
    {
        PlaybackSim::SetUp();
        installFacePlaybackHooks();
        ASSERT_TRUE(startRecorder());
        w = std::make_unique<YdEmapPlaybackWidget>();
        w->move(100, 100);
        w->show();
        // Waits until the window is really on the screen, since the tests go on to click, paint
        // and map its points to global ones.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    }
    void TearDown() override
    {
        // The window goes first, while the hooks and the simulator it plays from still exist. The
        // hooks are global to the process, so they are emptied too and do not reach the next test.
        w.reset();
        PlaybackFaceHooks::get() = {};
        PlaybackSim::TearDown();
    }
    // The face pages' pane the window embeds.
    YdFacePlaybackWidget *facePane() const { return qobject_cast<YdFacePlaybackWidget *>(w->pane()); }
    // Counts the plays that the simulated recorder received, not what the widgets believe, so it
    // also proves that nothing was asked. A missing list reads as an empty array and counts as 0.
    int recordPlays() { return sim.command("sdk", "stats").value("record_plays").toArray().size(); }
    QJsonObject lastPlay()
    {
        const QJsonArray plays = sim.command("sdk", "stats").value("record_plays").toArray();
        return plays.isEmpty() ? QJsonObject() : plays.last().toObject();
    }
    // Plays [begin, end] of channel 0 and waits until the picture is drawn.
    bool play(const char *begin, const char *end)
    {
        // Setting the channel only prepares the range; the click starts it. Playing alone is not
        // enough to wait for, because callers go on to grab the picture. A timeout returns false,
        // so callers must assert the result.
        w->setPlaybackChannel(channel(0), utc(begin), utc(end));
        QTest::mouseClick(w->playButton(), Qt::LeftButton);
        return waitUntil([&] { return facePane()->isPlaying() && facePane()->drawnFrames() > 0; }, 20000);
    }
    // Where the slider draws its handle now.
    static QRect handleRect(QSlider *s)
    {
        // QSlider keeps its own initStyleOption protected, so the option is filled by hand.
        // initFrom sets only what is common to widgets; without the range and the position below,
        // the style would place the handle for some other value. The rectangle holds for the
        // current value only, so it is taken just before a press.
        QStyleOptionSlider opt;
        opt.initFrom(s);
        opt.orientation = Qt::Horizontal;
        opt.minimum = s->minimum();
        opt.maximum = s->maximum();
        opt.sliderPosition = opt.sliderValue = s->value();
        opt.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
        return s->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, s);
    }
    void mouse(QEvent::Type type, QPoint local, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        // The event goes straight to the window and is handled before sendEvent returns. No child
        // under the point gets a chance at it, and the result can be checked on the next line.
        QMouseEvent e(type, local, w->mapToGlobal(local), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(w.get(), &e);
    }
    // A left-button drag on the window from `from` by `delta`, as the mouse
    // does it: hover, press, move, release.
    void drag(QPoint from, QPoint delta)
    {
        mouse(QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton);
        mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        // The start is fixed in global coordinates before anything moves, since the window slides
        // under the pointer during the drag and local points change their meaning.
        const QPoint globalFrom = w->mapToGlobal(from);
        QMouseEvent m(QEvent::MouseMove, w->mapFromGlobal(globalFrom + delta), globalFrom + delta, Qt::NoButton,
                      Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w.get(), &m);
        // The local point is worked out again, because the move before may have shifted the
        // window. Dragging from (200, 150) by (30, 20) sends the move at local (230, 170); the
        // window then follows by (30, 20), and the release is at local (200, 150) again.
        QMouseEvent r(QEvent::MouseButtonRelease, w->mapFromGlobal(globalFrom + delta), globalFrom + delta,
                      Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w.get(), &r);
    }

    std::unique_ptr<YdEmapPlaybackWidget> w;
};

// Without the face pages' pane (none installed) the window keeps the
// picture's place and has nothing to play: a channel leaves the play button
// off, and play, the ticks and hiding do nothing and ask the recorder nothing.
TEST_F(EmapWindow, WithoutTheFacePagesPaneThereIsNothingToPlay)
{
    // Only a window built after this line is without a pane; the fixture's own window already has
    // one, so the test builds a second window.
    PlaybackFaceHooks::get() = {};
    YdEmapPlaybackWidget bare;
    bare.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bare));
    EXPECT_EQ(bare.pane(), nullptr);
    EXPECT_FALSE(bare.canPlay());
    EXPECT_NE(bare.findChild<QWidget *>("m_Video"), nullptr) << "the picture's place stays";
    bare.setPlaybackChannel(channel(0), utc("2026-12-01 10:00:00"), utc("2026-12-01 10:01:00"));
    EXPECT_FALSE(bare.playButton()->isEnabled());
    // The slots are called directly, because the disabled button would swallow a click and the
    // timer that drives the ticks is not running. Each must cope with the null pane.
    bare.onPlayPauseClicked();
    bare.UpdateBtnState();
    bare.OnUpdateTimeSlot();
    bare.OnTimerTimeout();
    EXPECT_FALSE(bare.playButton()->isEnabled());
    EXPECT_FALSE(bare.slider()->isEnabled());
    EXPECT_FALSE(bare.timer().isActive());
    EXPECT_EQ(bare.playImage(), "playback/Controlbar_play");
    bare.hide();
    EXPECT_EQ(recordPlays(), 0) << "nothing was asked of the recorder";
}

TEST_F(EmapWindow, ItsSetUpAndAnEmptyWindow)
{
    EXPECT_EQ(w->objectName(), "YdEmapPlaybackWidget");
    ASSERT_NE(facePane(), nullptr) << "the installed face pages' pane";
    EXPECT_TRUE(w->canPlay());
    // The whole flag value is compared, so adding or dropping any single window flag fails here.
    EXPECT_EQ(int(w->windowFlags()), 0xC0B);
    EXPECT_EQ(w->minimumSize(), QSize(300, 225));
    EXPECT_EQ(w->hideButton()->objectName(), "m_pBtnClose");
    EXPECT_FALSE(w->hideButton()->icon().isNull()) << "the hide button shows a picture";
    EXPECT_FALSE(facePane()->controlBar()->isVisible()) << "the pane's own controls are hidden";
    // The window handles its dragging and its borders itself, so what covers it must let the mouse
    // through. The drag helper sends its events directly to the window and would not notice a
    // child that takes them, which is why the attributes are checked here.
    EXPECT_TRUE(facePane()->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(facePane()->surface()->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(w->channelLabel()->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(w->playImage(), "playback/Controlbar_play");
    EXPECT_FALSE(w->playButton()->isEnabled());
    EXPECT_FALSE(w->slider()->isEnabled());
    EXPECT_FALSE(w->timer().isActive());
    EXPECT_EQ(w->currentTimeLabel()->text(), "00:00:00");
    EXPECT_EQ(w->totalTimeLabel()->text(), "00:00:00");
    // Measured with the label's own font, so a change of font or of the label's width that would
    // cut off the seconds shows up.
    for (QLabel *l : {w->currentTimeLabel(), w->totalTimeLabel()})
        EXPECT_LE(l->fontMetrics().horizontalAdvance("00:00:00"), l->width()) << "a whole time fits its label";

    // Play without a channel does nothing; the hide button only says so.
    w->onPlayPauseClicked();
    EXPECT_FALSE(facePane()->isSearching());
    EXPECT_FALSE(facePane()->isPlaying());
    // The button emits the signal and leaves the hiding to whoever listens; nobody does here, so
    // the window must still be visible afterwards.
    QSignalSpy hide(w.get(), &YdEmapPlaybackWidget::HideBtnClicked);
    QTest::mouseClick(w->hideButton(), Qt::LeftButton);
    EXPECT_EQ(hide.count(), 1);
    EXPECT_TRUE(w->isVisible());

    w->setPlaybackChannel(channel(0), utc("2026-12-01 10:00:00"), utc("2026-12-01 10:01:00"));
    EXPECT_TRUE(w->playButton()->isEnabled());
    EXPECT_EQ(w->channelLabel()->text(), channel(0)->name());
    EXPECT_FALSE(w->channelLabel()->text().isEmpty());
    // A null channel with invalid times is the way to empty the window: it takes back the play
    // button and the name.
    w->setPlaybackChannel(nullptr, QDateTime(), QDateTime());
    EXPECT_FALSE(w->playButton()->isEnabled());
    EXPECT_TRUE(w->channelLabel()->text().isEmpty());
}

// A channel the device named with markup: the window's label shows the name
// as it is, and painting the window reads no picture the name points at.
TEST_F(EmapWindow, AChannelNamedWithMarkupShowsTheNameAsItsText)
{
    ydChannelData *c = channel(0);
    for (const QString &name : yd::test::markupNames()) {
        SCOPED_TRACE(name.toStdString());
        c->row.Name = name;
        // The label takes its text when the channel is set, so changing the name in the row is not
        // enough and the channel is set anew for each name.
        w->setPlaybackChannel(c, utc("2026-12-01 10:00:00"), utc("2026-12-01 10:01:00"));
        EXPECT_EQ(w->channelLabel()->text(), name);
        ASSERT_TRUE(yd::test::labelsShowLiterally(w.get(), name));
        // A label that took the name for rich text would try to load the picture it names while
        // painting; the time limit catches a paint held up by that.
        EXPECT_LT(yd::test::paintMs(w.get()), 3000);
    }
}

TEST_F(EmapWindow, ARangePlaysWithTheTimesFollowingPausesAndReportsItsEnd)
{
    // Taken before playing and compared at the end, so sessions that are open already do not
    // disturb the check.
    const int sessions = yd_dev_session_count();
    QSignalSpy ended(w.get(), &YdEmapPlaybackWidget::FilePlayEndSig);
    // Asked from before the recording: the window plays from its start.
    ASSERT_TRUE(play("2026-12-01 09:59:50", "2026-12-01 10:00:06"));
    EXPECT_EQ(w->playImage(), "playback/Controlbar_pause");
    EXPECT_TRUE(w->slider()->isEnabled());
    // The total label shows the clock time at which the range ends, not its length.
    EXPECT_EQ(w->totalTimeLabel()->text(), "10:00:06");
    // The slider counts seconds of the range really played: 10:00:00 to 10:00:06 gives 6. Measured
    // from the asked 09:59:50 it would be 16.
    EXPECT_EQ(w->slider()->maximum(), 6);
    EXPECT_EQ(w->rangeBegin(), utc("2026-12-01 10:00:00").toSecsSinceEpoch());
    EXPECT_TRUE(w->timer().isActive());
    EXPECT_EQ(w->timer().interval(), 1000);
    // The recorder's own record of the request shows that the cut range was sent, and not just
    // shown in the window.
    const QJsonObject asked = lastPlay();
    EXPECT_EQ(asked.value("begin").toString(), "2026-12-01 10:00:00");
    EXPECT_EQ(asked.value("end").toString(), "2026-12-01 10:00:06");
    EXPECT_EQ(asked.value("channel").toInt(), 0);

    // The tick shows the played time and its place on the slider.
    ASSERT_TRUE(waitUntil([&] { return w->currentTimeLabel()->text().startsWith("10:00:0"); }, 10000))
        << w->currentTimeLabel()->text().toStdString();
    // The label holds only the time of day, so the date is put back before parsing; a label of
    // 10:00:02 must find the slider at 2. The label and the slider are read without returning to
    // the event loop, so no tick can come between them. The bytes are kept in a variable because
    // constData points into them.
    const QByteArray shown = ("2026-12-01 " + w->currentTimeLabel()->text()).toLatin1();
    EXPECT_EQ(w->slider()->value(), utc("2026-12-01 10:00:00").secsTo(utc(shown.constData())))
        << "the slider stands at the shown time";
    // Saving a picture does not create its directory.
    QDir().mkpath(screenshotDir());
    EXPECT_TRUE(w->grab().save(QDir(screenshotDir()).filePath("emap_playback.png")));

    // Pause and resume by the button.
    QTest::mouseClick(w->playButton(), Qt::LeftButton);
    // No waiting here: pausing and resuming take effect within the click. The button's picture
    // tells what the next click will do, hence the play picture while paused.
    EXPECT_TRUE(facePane()->isPaused());
    EXPECT_EQ(w->playImage(), "playback/Controlbar_play");
    QTest::mouseClick(w->playButton(), Qt::LeftButton);
    EXPECT_FALSE(facePane()->isPaused());
    EXPECT_TRUE(facePane()->isPlaying());
    EXPECT_EQ(w->playImage(), "playback/Controlbar_pause");

    // The device ends the range; the window says so once and resets.
    QSignalSpy fileEnd(facePane(), &YdFacePlaybackWidget::FilePlayEndSignal);
    ASSERT_TRUE(waitUntil([&] { return ended.count() > 0; }, 30000));
    EXPECT_EQ(ended.count(), 1);
    // The window's signal must follow from the pane's end signal, and one of them may give only
    // one of the other.
    EXPECT_EQ(fileEnd.count(), 1) << "the device's end of the range";
    EXPECT_FALSE(ended.at(0).at(0).toBool());
    EXPECT_FALSE(facePane()->isPlaying());
    EXPECT_FALSE(w->timer().isActive());
    // The times and the slider go back as if nothing had played, but the channel and its range are
    // kept, which is why the play button stays on below.
    EXPECT_EQ(w->currentTimeLabel()->text(), "00:00:00");
    EXPECT_EQ(w->totalTimeLabel()->text(), "00:00:00");
    EXPECT_EQ(w->slider()->value(), 0);
    EXPECT_FALSE(w->slider()->isEnabled());
    EXPECT_EQ(w->playImage(), "playback/Controlbar_play");
    EXPECT_TRUE(w->playButton()->isEnabled()) << "the range can be played again";
    // The session may close a little after the pane has stopped, so this is waited for instead of
    // checked at once.
    EXPECT_TRUE(waitUntil([&] { return yd_dev_session_count() == sessions; })) << "the session closed";
    // Lets the event loop run once more, so that a second, queued report would arrive before the
    // count is checked again.
    QTest::qWait(0);
    EXPECT_EQ(ended.count(), 1) << "the end is reported once";
}

TEST_F(EmapWindow, ARangeWithoutRecordingsReportsTheEndASecondLater)
{
    QSignalSpy ended(w.get(), &YdEmapPlaybackWidget::FilePlayEndSig);
    QSignalSpy none(facePane(), &YdFacePlaybackWidget::NoVideoFileSignal);
    // The day after the recorded one, so the search succeeds but finds no rows.
    w->setPlaybackChannel(channel(0), utc("2026-12-02 10:00:00"), utc("2026-12-02 10:10:00"));
    QTest::mouseClick(w->playButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return none.count() > 0; }, 10000));
    // Here the play button goes off, unlike after a range that played to its end, where it stays
    // on for another run.
    EXPECT_FALSE(w->playButton()->isEnabled());
    EXPECT_FALSE(w->slider()->isEnabled());
    EXPECT_FALSE(facePane()->isPlaying());
    EXPECT_TRUE(pbEnv.sawToast(languageText(151)));
    // The pane's signal comes first and the window's own follows after a delay. Checking for 0
    // right after the first is what tells the two apart.
    EXPECT_EQ(ended.count(), 0) << "not at once";
    EXPECT_EQ(recordPlays(), 0) << "nothing was opened";
    ASSERT_TRUE(waitUntil([&] { return ended.count() > 0; }, 5000));
    EXPECT_EQ(ended.count(), 1);
    EXPECT_FALSE(ended.at(0).at(0).toBool());
}

TEST_F(EmapWindow, ANewRangeOrHidingStopsThePlayingOne)
{
    const int sessions = yd_dev_session_count();
    ASSERT_TRUE(play("2026-12-01 10:00:00", "2026-12-01 10:05:00"));
    ASSERT_EQ(recordPlays(), 1);

    // Setting a range while another plays must stop the old one within this call; only the closing
    // of its session is waited for. The new range is not started by itself.
    w->setPlaybackChannel(channel(0), utc("2026-12-01 10:06:00"), utc("2026-12-01 10:08:00"));
    EXPECT_FALSE(facePane()->isPlaying());
    EXPECT_FALSE(w->timer().isActive());
    EXPECT_EQ(w->totalTimeLabel()->text(), "00:00:00");
    EXPECT_TRUE(waitUntil([&] { return yd_dev_session_count() == sessions; }));
    EXPECT_EQ(recordPlays(), 1) << "the new range waits for play";

    QTest::mouseClick(w->playButton(), Qt::LeftButton);
    // The second play must have reached the recorder before lastPlay is read, or it could still
    // return the request of the first range.
    ASSERT_TRUE(waitUntil([&] { return facePane()->isPlaying() && recordPlays() == 2; }, 10000));
    EXPECT_EQ(lastPlay().value("begin").toString(), "2026-12-01 10:06:00");
    EXPECT_EQ(w->totalTimeLabel()->text(), "10:08:00");

    // Created only now, so it sees what hiding does and nothing of the plays before.
    QSignalSpy ended(w.get(), &YdEmapPlaybackWidget::FilePlayEndSig);
    w->hide();
    EXPECT_FALSE(facePane()->isPlaying());
    EXPECT_TRUE(waitUntil([&] { return yd_dev_session_count() == sessions; })) << "hiding closed the session";
    EXPECT_EQ(ended.count(), 0) << "hiding is not the end of the range";
}

TEST_F(EmapWindow, TheSliderSeeksOnReleaseAndIgnoresTheWheel)
{
    QSignalSpy ended(w.get(), &YdEmapPlaybackWidget::FilePlayEndSig);
    ASSERT_TRUE(play("2026-12-01 10:00:00", "2026-12-01 10:05:00"));
    // Five minutes at one step per second.
    ASSERT_EQ(w->slider()->maximum(), 300);
    ASSERT_TRUE(waitUntil([&] { return w->currentTimeLabel()->text() != "00:00:00"; }, 10000));
    QSlider *s = w->slider();

    const int before = s->value();
    // An angle of 120 is one notch of an ordinary wheel, enough to move a plain QSlider. The event
    // is handled before sendEvent returns, so no tick can change the value before the comparison.
    QWheelEvent wheel(QPointF(s->width() / 2, s->height() / 2), s->mapToGlobal(QPoint(s->width() / 2, 0)),
                      QPoint(0, 120), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(s, &wheel);
    EXPECT_EQ(s->value(), before) << "the wheel changes nothing";

    // A press stops the tick; the release at (past) the right end takes the
    // maximum and seeks to the end of the range, which the device soon ends.
    const QRect handle = handleRect(s);
    // QSlider emits sliderPressed only when the press takes the handle. A press beside it would
    // test something else, so the test stops there if the signal is missing.
    QSignalSpy pressed(s, &QSlider::sliderPressed);
    QTest::mousePress(s, Qt::LeftButton, Qt::NoModifier, handle.center());
    ASSERT_EQ(pressed.count(), 1) << "the press took the handle";
    EXPECT_FALSE(w->timer().isActive());
    // No move is sent in between, so the new value must come from the point of the release itself.
    // It lies 40 pixels past the right edge and has to be limited to the maximum of 300.
    QTest::mouseRelease(s, Qt::LeftButton, Qt::NoModifier, QPoint(s->width() + 40, s->height() / 2));
    EXPECT_EQ(s->value(), 300);
    // The release has to start the tick again that the press stopped, or the times would stand
    // still after the seek.
    EXPECT_TRUE(w->timer().isActive());
    // Played without the seek, the range would need about five minutes, so an end within the 20
    // seconds can only come from the seek.
    ASSERT_TRUE(waitUntil([&] { return ended.count() > 0; }, 20000))
        << "a range of five minutes ended within seconds of the seek to its end";
    EXPECT_FALSE(facePane()->isPlaying());
}

// A click on the handle that lets go where it took it moves nothing, and the
// played time goes on: the tick alone tells the end of a range that lies
// inside a longer recording.
TEST_F(EmapWindow, AClickOnTheHandleLeavesTheClockRunning)
{
    // A minute: narrower than the slider, so that every second has its pixel.
    ASSERT_TRUE(play("2026-12-01 10:00:00", "2026-12-01 10:01:00"));
    // Waits for the slider to leave 0, so the handle is taken at a place that playing has reached.
    ASSERT_TRUE(waitUntil([&] { return w->slider()->value() > 0; }, 10000));
    QSlider *s = w->slider();
    // With fewer pixels than values some seconds would have no pixel of their own, and the release
    // below could not hit the handle's value.
    ASSERT_GT(s->width(), s->maximum());
    const QRect handle = handleRect(s);
    QSignalSpy pressed(s, &QSlider::sliderPressed);
    QTest::mousePress(s, Qt::LeftButton, Qt::NoModifier, handle.center());
    ASSERT_EQ(pressed.count(), 1) << "the press took the handle";
    // Read after the press, when the tick is stopped and can no longer change it.
    const int value = s->value();
    // The first pixel that reads as the handle's own value.
    const int x = (value * s->width() + s->maximum() - 1) / s->maximum();
    // For example, with a width of 200, a maximum of 60 and a value of 3, x is (600 + 59) / 60 =
    // 10. Reading it back gives 10 * 60 / 200 = 3, while pixel 9 gives 2.7 and would fall to 2.
    QTest::mouseRelease(s, Qt::LeftButton, Qt::NoModifier, QPoint(x, s->height() / 2));
    ASSERT_EQ(s->value(), value);
    // The tick must start again even though the value did not change. If the restart hung on a
    // seek, the slider would stay where it is and the end would go unreported.
    EXPECT_TRUE(w->timer().isActive());
    EXPECT_TRUE(waitUntil([&] { return s->value() > value; }, 5000)) << "the slider moves on";
}

TEST_F(EmapWindow, MovesByDraggingAndResizesByItsBorders)
{
    // At 400 by 300 the right border starts at x 397 and the bottom one at y 297, so the points at
    // 398 and 298 below lie within them.
    w->setGeometry(100, 100, 400, 300);
    const QRect start = w->geometry();

    // Hovering sets the border's cursor; inside gives the arrow back.
    struct Hover {
        QPoint pos;
        Qt::CursorShape shape;
    };
    const QList<Hover> hovers{{{1, 150}, Qt::SizeHorCursor},   {{398, 150}, Qt::SizeHorCursor},
                              {{1, 1}, Qt::SizeFDiagCursor},   {{398, 298}, Qt::SizeFDiagCursor},
                              {{398, 1}, Qt::SizeBDiagCursor}, {{1, 298}, Qt::SizeBDiagCursor},
                              {{200, 1}, Qt::SizeVerCursor},   {{200, 298}, Qt::SizeVerCursor},
                              {{200, 150}, Qt::ArrowCursor}};
    // The inside point comes last, so the arrow is checked after a border has set another shape.
    for (const Hover &h : hovers) {
        mouse(QEvent::MouseMove, h.pos, Qt::NoButton, Qt::NoButton);
        EXPECT_EQ(w->cursor().shape(), h.shape) << h.pos.x() << "," << h.pos.y();
    }

    // A drag inside moves the window.
    drag(QPoint(200, 150), QPoint(30, 20));
    EXPECT_EQ(w->geometry(), start.translated(30, 20));

    // The left border dragged right stops at the minimum width; the right border stays.
    const QRect moved = w->geometry();
    // The width would shrink to 400 - 150 = 250, so the left edge moves only 100 pixels and the
    // width stays at 300.
    drag(QPoint(1, 150), QPoint(150, 0));
    EXPECT_EQ(w->width(), 300);
    EXPECT_EQ(w->geometry().right(), moved.right());
    EXPECT_EQ(w->geometry().top(), moved.top());

    // The bottom-right corner grows the window.
    const QRect narrow = w->geometry();
    // The window is now 300 by 300, so (298, 298) lies in its bottom-right corner, and the size
    // becomes 300 + 40 by 300 + 30.
    drag(QPoint(298, 298), QPoint(40, 30));
    EXPECT_EQ(w->geometry(), QRect(narrow.topLeft(), QSize(340, 330)));

    // The right button neither moves nor resizes.
    const QRect now = w->geometry();
    // Moves the pointer off the corner that was just dragged, so the press below starts from the
    // inside, where the left button would move the window.
    mouse(QEvent::MouseMove, QPoint(150, 150), Qt::NoButton, Qt::NoButton);
    mouse(QEvent::MouseButtonPress, QPoint(150, 150), Qt::RightButton, Qt::RightButton);
    QMouseEvent m(QEvent::MouseMove, QPoint(200, 200), w->mapToGlobal(QPoint(200, 200)), Qt::NoButton,
                  Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(w.get(), &m);
    EXPECT_EQ(w->geometry(), now);
    EXPECT_TRUE(w->grab().save(QDir(screenshotDir()).filePath("emap_playback_resized.png")));
}

// ---- the pane alone, with its own controls ---------------------------------------------

class FacePane : public PlaybackSim {
protected:
    void SetUp() override
    {
        PlaybackSim::SetUp();
        ASSERT_TRUE(startRecorder());
        // The pane is built directly and not through the hooks, so this fixture installs none.
        pane = std::make_unique<YdFacePlaybackWidget>();
        pane->resize(400, 300);
        pane->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(pane.get()));
    }
    void TearDown() override
    {
        // The pane may still hold a session or a search, so it goes before the simulator does.
        pane.reset();
        PlaybackSim::TearDown();
    }
    std::unique_ptr<YdFacePlaybackWidget> pane;
};

TEST_F(FacePane, ItsOwnButtonsPlayPauseAndStopAndTheDeviceLogoutStopsIt)
{
    const int sessions = yd_dev_session_count();
    EXPECT_TRUE(pane->controlBar()->isVisible());
    for (YdClientSvgPushBtn *b : {pane->playButton(), pane->pauseButton(), pane->stopButton()}) {
        EXPECT_FALSE(b->isEnabled()) << "no channel yet";
        EXPECT_FALSE(b->toolTip().isEmpty());
    }
    // The asked end of 10:20:00 lies past the recording, so the range played ends at the last
    // record plus one second, 10:10:01.
    pane->setPlaybackInfo(channel(0), utc("2026-12-01 10:01:00"), utc("2026-12-01 10:20:00"), QImage());
    EXPECT_TRUE(pane->playButton()->isEnabled());
    EXPECT_FALSE(pane->playedTime().isValid()) << "no session";

    QSignalSpy total(pane.get(), &YdFacePlaybackWidget::UpdateTotalTimeSignal);
    QSignalSpy stopped(pane.get(), &YdFacePlaybackWidget::OnStopPlaySignal);
    QTest::mouseClick(pane->playButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return pane->isPlaying() && pane->drawnFrames() > 0; }, 20000));
    EXPECT_EQ(total.count(), 1);
    EXPECT_EQ(pane->playRange().first, utc("2026-12-01 10:01:00"));
    EXPECT_EQ(pane->playRange().second, utc("2026-12-01 10:10:01")) << "the recording ends at 10:10:00";
    EXPECT_EQ(pane->beginLabel()->text(), "10:01:00");
    EXPECT_EQ(pane->endLabel()->text(), "10:10:01");
    ASSERT_TRUE(waitUntil([&] { return pane->playedTime().isValid(); }, 10000));
    EXPECT_EQ(pane->playedTime().timeSpec(), Qt::UTC);
    // Only a lower bound can be checked, since playing goes on while the test waits.
    EXPECT_GE(pane->playedTime(), utc("2026-12-01 10:01:00"));
    EXPECT_FALSE(pane->playButton()->isEnabled()) << "it plays already";
    EXPECT_TRUE(pane->pauseButton()->isEnabled());
    EXPECT_TRUE(pane->stopButton()->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return pane->surface()->isPlaying(); }, 10000)) << "the player told its first picture";
    EXPECT_TRUE(pane->grab().save(QDir(screenshotDir()).filePath("face_playback_pane.png")));

    QTest::mouseClick(pane->pauseButton(), Qt::LeftButton);
    EXPECT_TRUE(pane->isPaused());
    EXPECT_FALSE(pane->pauseButton()->isEnabled());
    EXPECT_TRUE(pane->playButton()->isEnabled());
    // The same button resumes a paused play as well as starting a new one; neither pausing nor
    // resuming counts as a stop.
    QTest::mouseClick(pane->playButton(), Qt::LeftButton);
    EXPECT_FALSE(pane->isPaused());
    EXPECT_TRUE(pane->isPlaying());

    // A seek lands where it was asked.
    pane->seekTo(utc("2026-12-01 10:08:00"));
    // Playing has only just begun near 10:01:00, so reaching 10:08:00 within 15 seconds takes the
    // seek.
    EXPECT_TRUE(waitUntil([&] { return pane->playedTime() >= utc("2026-12-01 10:08:00"); }, 15000));

    QTest::mouseClick(pane->stopButton(), Qt::LeftButton);
    EXPECT_FALSE(pane->isPlaying());
    EXPECT_EQ(stopped.count(), 1);
    EXPECT_EQ(pane->beginLabel()->text(), "00:00:00");
    EXPECT_EQ(pane->endLabel()->text(), "00:00:00");
    EXPECT_FALSE(pane->playedTime().isValid());
    EXPECT_TRUE(waitUntil([&] { return yd_dev_session_count() == sessions; }));

    // The logout of another device leaves it; its own device's stops it.
    QTest::mouseClick(pane->playButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return pane->isPlaying(); }, 10000));
    // The signal carries the id of the device that logged out, and the pane must compare it with
    // that of its own channel. One id further stands for another device.
    emit device->DevLogout(qulonglong(device->m_id + 1), 0);
    EXPECT_TRUE(pane->isPlaying());
    emit device->DevLogout(qulonglong(device->m_id), 0);
    EXPECT_FALSE(pane->isPlaying());
    // One stop from the button and one from the logout: both report through the same signal, and
    // the logout of the other device added none.
    EXPECT_EQ(stopped.count(), 2);
}

// The tracking may hand the next point while the search of the last one
// still runs: the old search is let go and its rows play nothing.
TEST_F(FacePane, ANewRangeLetsGoOfTheRunningSearch)
{
    // This signal would come from the first, empty day if its result were taken for the new range.
    QSignalSpy none(pane.get(), &YdFacePlaybackWidget::NoVideoFileSignal);
    // The first point's day has no recording; the second's has.
    pane->setPlaybackInfo(channel(0), utc("2026-12-02 10:00:00"), utc("2026-12-02 10:10:00"), QImage());
    pane->OnPlayBtnClick();
    // The search runs on after the click returns. Were it over already, there would be nothing
    // left to let go of and the test would prove nothing.
    ASSERT_TRUE(pane->isSearching());
    pane->setPlaybackInfo(channel(0), utc("2026-12-01 10:02:00"), utc("2026-12-01 10:04:00"), QImage());
    EXPECT_FALSE(pane->isSearching());

    pane->OnPlayBtnClick();
    EXPECT_TRUE(pane->isSearching()) << "the new range is searched";
    // Either outcome ends the wait, so a wrong report of an empty range fails at the next check
    // and not by running into the timeout.
    ASSERT_TRUE(waitUntil([&] { return pane->isPlaying() || none.count() > 0; }, 10000));
    EXPECT_EQ(none.count(), 0) << "the old search's end says nothing of the new range";
    EXPECT_TRUE(pane->isPlaying());
    EXPECT_EQ(pane->playRange().first, utc("2026-12-01 10:02:00"));
    EXPECT_EQ(pane->playRange().second, utc("2026-12-01 10:04:00"));
}

TEST_F(FacePane, NoRightNoSearchAndHiddenControlsLetTheMouseThrough)
{
    pane->setPlaybackInfo(channel(0), utc("2026-12-01 10:01:00"), utc("2026-12-01 10:02:00"), QImage());
    pbEnv.denied << PlaybackRight::Playback;
    QSignalSpy none(pane.get(), &YdFacePlaybackWidget::NoVideoFileSignal);
    QTest::mouseClick(pane->playButton(), Qt::LeftButton);
    // The recording is found, but the right is asked before anything plays.
    ASSERT_TRUE(waitUntil([&] { return !pane->isSearching(); }, 10000));
    EXPECT_FALSE(pane->isPlaying());
    // A null play id shows that no play was opened, not merely that it was stopped again.
    EXPECT_EQ(pane->playId(), nullptr);
    EXPECT_TRUE(pbEnv.sawToast(languageText(252)));
    // A missing right must not be reported as a missing recording, because a listener would take
    // the range for empty.
    EXPECT_EQ(none.count(), 0);

    pane->setControlsVisible(false);
    EXPECT_FALSE(pane->controlBar()->isVisible());
    for (QWidget *c : {static_cast<QWidget *>(pane->surface()), static_cast<QWidget *>(pane->beginLabel()),
                       static_cast<QWidget *>(pane->endLabel())}) {
        // A move without a pressed button reaches a widget only with mouse tracking on, and the
        // window around the pane needs such moves to set its border cursors.
        EXPECT_TRUE(c->testAttribute(Qt::WA_TransparentForMouseEvents));
        EXPECT_TRUE(c->hasMouseTracking());
    }
    pane->setControlsVisible(true);
    EXPECT_TRUE(pane->controlBar()->isVisible());
    // Showing the controls again must also take the attribute back, or the surface would stay deaf
    // to the mouse.
    EXPECT_FALSE(pane->surface()->testAttribute(Qt::WA_TransparentForMouseEvents));
}

} // namespace
