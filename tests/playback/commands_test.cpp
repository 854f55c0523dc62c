// The playback window's commands on a running session of the simulated
// recorder: speed steps, single frame, reverse, sound, proportion, digital
// zoom and region capture, snapshots and local recordings through the
// player, tags; and the snapshot dialog.

#include "playback_fixture.h"

#include "device_fixture.h"
#include "record_fixture.h"
#include "dialog_base.h"
#include "deviceiteminfo.h"
#include "language_text.h"
#include "model_settings.h"
#include "uilanguage.h"
#include "ydchanneldata.h"
#include "yddev.h"
#include "ydplaybackscreenshotpic.h"
#include "ydtagwidget.h"

#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QSignalSpy>
#include <QTest>

using namespace playbacktest;
using yd::test::waitUntil;

namespace {

// A test calls startRecorder() first and then playing(), which hands back null on any failure, so
// the pointer has to be asserted before a command uses it.
class PlaybackCommandsSim : public PlaybackSim {
protected:
    // A playing window of channel 0, current window of its owner.
    Widget_Playback_Video *playing()
    {
        // A second call replaces the earlier OneWindow and destroys its window, so a pointer from
        // a previous playing() must not be used afterwards.
        one = std::make_unique<OneWindow>();
        Widget_Playback_Video *w = one->window.get();
        prepare(w, one->rows);
        w->show();
        w->setSelected(true);
        if (!w->play())
            return nullptr;
        // The recording must really be drawn before the commands act on it.
        if (!waitUntil([&] { return w->videoSurface()->isPlaying(); }, 20000))
            return nullptr;
        return w;
    }
    void TearDown() override
    {
        // TearDown also runs when a test ended before playing(), so `one` may be null. The window
        // is stopped and destroyed before the base fixture takes down what it set up.
        if (one)
            one->window->stop();
        one.reset();
        PlaybackSim::TearDown();
    }
    // sendEvent delivers synchronously: the surface has handled the event when this returns, so a
    // test can check the window's state on the next line without waiting.
    void mouse(Widget_Playback_Video *w, QEvent::Type type, QPoint at)
    {
        // Qt names a causing button only for a press or a release, so a move carries NoButton
        // there; the left button in the held buttons is what makes it a drag.
        QMouseEvent e(type, at, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
        QCoreApplication::sendEvent(w->videoSurface(), &e);
    }
    // One move straight to the end point is enough for a drag. Both points are in the coordinates
    // of the video surface, not of the window.
    void dragOnSurface(Widget_Playback_Video *w, QPoint from, QPoint to)
    {
        mouse(w, QEvent::MouseButtonPress, from);
        mouse(w, QEvent::MouseMove, to);
        mouse(w, QEvent::MouseButtonRelease, to);
    }
    // Owns the window, its time rows and the pointer to the current window. Null until playing()
    // has run.
    std::unique_ptr<OneWindow> one;
};

TEST_F(PlaybackCommandsSim, SpeedStepsCycleAndRestartFromNormal)
{
    ASSERT_TRUE(startRecorder());
    Widget_Playback_Video *w = playing();
    ASSERT_NE(w, nullptr);
    struct Step {
        int (Widget_Playback_Video::*command)();
        const char *label;
    };
    // The rows run in order on one window and each relies on the state the row before left. Past
    // >>16x the next faster step wraps to >>2x, and past >>1/16 the next slower one wraps to
    // >>1/2. A change of direction starts at the first step of the other side: after >>2x a slower
    // step gives >>1/2, not normal speed.
    const Step steps[] = {
        {&Widget_Playback_Video::stepFaster, ">>2x"},   {&Widget_Playback_Video::stepFaster, ">>4x"},
        {&Widget_Playback_Video::stepFaster, ">>8x"},   {&Widget_Playback_Video::stepFaster, ">>16x"},
        {&Widget_Playback_Video::stepFaster, ">>2x"},   {&Widget_Playback_Video::stepSlower, ">>1/2"},
        {&Widget_Playback_Video::stepSlower, ">>1/4"},  {&Widget_Playback_Video::stepSlower, ">>1/8"},
        {&Widget_Playback_Video::stepSlower, ">>1/16"}, {&Widget_Playback_Video::stepSlower, ">>1/2"},
        {&Widget_Playback_Video::stepFaster, ">>2x"},   {&Widget_Playback_Video::stepFaster, ">>4x"},
    };
    for (const Step &s : steps) {
        // A refused command ends the test here, because the labels of all later rows would be off
        // as well.
        ASSERT_EQ((w->*s.command)(), 0) << s.label;
        EXPECT_EQ(w->speedLabel()->text(), s.label);
        EXPECT_EQ(w->m_playState, 1) << s.label;
        EXPECT_EQ(w->m_reverseStep, 0);
    }
    // 5 is the resting value of both step counters, the one a window that never played has too.
    // The table's last rows are faster steps, so the slower counter must be back at it.
    EXPECT_EQ(w->m_slowStep, 5) << "a faster step resets the slower one";
    // After normal play the next faster step is 2x whatever came before.
    ASSERT_EQ(w->resumeNormal(), 0);
    EXPECT_EQ(w->m_playState, 2);
    EXPECT_TRUE(w->speedLabel()->text().isEmpty());
    ASSERT_EQ(w->stepFaster(), 0);
    EXPECT_EQ(w->speedLabel()->text(), ">>2x");
    // The same rule the other way round: from >>2x back to normal, the next slower step is >>1/2.
    ASSERT_EQ(w->resumeNormal(), 0);
    ASSERT_EQ(w->stepSlower(), 0);
    EXPECT_EQ(w->speedLabel()->text(), ">>1/2");
}

TEST_F(PlaybackCommandsSim, SetSpeedAndSingleFrame)
{
    ASSERT_TRUE(startRecorder());
    Widget_Playback_Video *w = playing();
    ASSERT_NE(w, nullptr);
    QSignalSpy speed(w, &Widget_Playback_Video::updateVideoSpeed);
    struct Case {
        int step;
        int stored;
        const char *label;
        int state;
    };
    // setSpeed takes an absolute step, not a move from the current one. Step 2 shows >>1/8 and
    // step 8 shows >>8x; 11 and 0 are refused, so their rows expect what the row of step 8 left
    // behind and must stay after it. Steps 10 and 5 are accepted but show no label.
    const Case cases[] = {{2, 2, ">>1/8", 1}, {8, 8, ">>8x", 1}, {11, 8, ">>8x", 1}, {0, 8, ">>8x", 1},
                          {10, 10, "", 1}, {5, 5, "", 1}};
    for (const Case &c : cases) {
        w->setSpeed(uchar(c.step));
        EXPECT_EQ(w->m_speedStep, c.stored) << c.step;
        EXPECT_EQ(w->speedLabel()->text(), c.label) << c.step;
        EXPECT_EQ(w->m_playState, c.state) << c.step;
    }
    // Refused steps 11 and 0 told nobody.
    EXPECT_EQ(speed.count(), 4);
    // The four signals of the accepted steps 2, 8, 10 and 5 are dropped, so the count below covers
    // the single frames alone.
    speed.clear();
    ASSERT_EQ(w->singleFrame(), 0);
    ASSERT_EQ(w->singleFrame(), 0);
    EXPECT_EQ(w->speedLabel()->text(), ">>>");
    ASSERT_EQ(speed.count(), 1) << "only the first single frame is told";
    // The signal carries 10, a step that has an empty label when setSpeed takes it, while the
    // window itself shows >>> for single frames.
    EXPECT_EQ(speed.first().first().toUInt(), 10u);
    // The next faster step starts from normal again.
    ASSERT_EQ(w->stepFaster(), 0);
    EXPECT_EQ(w->speedLabel()->text(), ">>2x");
}

TEST_F(PlaybackCommandsSim, CommandsOfAClosedWindowDoNothing)
{
    ASSERT_TRUE(startRecorder());
    // This window is prepared but never played. It is a local and not `one`, so it is gone before
    // TearDown, which then finds no window to stop.
    OneWindow closed;
    prepare(closed.window.get(), closed.rows);
    Widget_Playback_Video *w = closed.window.get();
    EXPECT_EQ(w->stepFaster(), -1);
    EXPECT_EQ(w->stepSlower(), -1);
    EXPECT_EQ(w->stepReverse(), -1);
    EXPECT_EQ(w->singleFrame(), -1);
    EXPECT_EQ(w->resumeNormal(), -1);
    EXPECT_EQ(w->capturePicture(), -1);
    // A refused step must not count: had the counters moved, the first step after opening the
    // window would not be >>2x or >>1/2.
    EXPECT_EQ(w->m_fastStep, 5);
    EXPECT_EQ(w->m_slowStep, 5);
    EXPECT_TRUE(w->speedLabel()->text().isEmpty());
    w->OpenOrCloseZoom();
    w->OpenOrCloseScreenShot();
    EXPECT_FALSE(w->m_zoom);
    EXPECT_FALSE(w->m_screenShot);
    // Two toasts in all: the two mode switches return nothing and tell the operator by toast,
    // while the commands above report through their -1 and stay silent.
    ASSERT_EQ(pbEnv.toasts.size(), 2);
    EXPECT_EQ(pbEnv.toasts[0].text, languageText(787));
    EXPECT_EQ(pbEnv.toasts[1].text, languageText(787));
}

TEST_F(PlaybackCommandsSim, ReverseNeedsTheDevicesSupport)
{
    ASSERT_TRUE(startRecorder());
    Widget_Playback_Video *w = playing();
    ASSERT_NE(w, nullptr);
    // The simulated recorder does not report backward play.
    EXPECT_EQ(w->stepReverse(), -1);
    // last() needs a non-empty list, so a missing toast has to end the test here.
    ASSERT_FALSE(pbEnv.toasts.isEmpty());
    EXPECT_EQ(pbEnv.toasts.last().text, languageText(1039));
    // The refusal comes before any state changes: no reverse step is counted and the label stays
    // empty, so playback goes on as it was.
    EXPECT_EQ(w->m_reverseStep, 0);
    EXPECT_TRUE(w->speedLabel()->text().isEmpty());
}

TEST_F(PlaybackCommandsSim, SoundFollowsTheSelection)
{
    ASSERT_TRUE(startRecorder());
    Widget_Playback_Video *w = playing();
    ASSERT_NE(w, nullptr);
    QSignalSpy sound(w, &Widget_Playback_Video::updateVideoSound);
    w->openSound();
    ASSERT_TRUE(w->m_soundOpen);
    ASSERT_EQ(sound.count(), 1);
    EXPECT_TRUE(sound.first().first().toBool());
    // Both windows are given the same pointer to the current window. That shared pointer is how
    // selecting this one reaches the other; with a pointer of its own it would leave the first
    // window's sound open.
    Widget_Playback_Video other(nullptr, &one->current);
    other.setSelected(true);
    EXPECT_FALSE(w->m_soundOpen) << "selecting another window closes the sound";
    EXPECT_TRUE(w->styleSheet().contains("rgb(0,0,0)"));
    // Closing the sound through the selection is signalled like any other change: one signal with
    // true from openSound, then one with false.
    ASSERT_EQ(sound.count(), 2);
    EXPECT_FALSE(sound.last().first().toBool());
}

TEST_F(PlaybackCommandsSim, ProportionRemembersThePreviousOne)
{
    ASSERT_TRUE(startRecorder());
    Widget_Playback_Video *w = playing();
    ASSERT_NE(w, nullptr);
    w->setProportion(2);
    w->setProportion(3);
    EXPECT_EQ(w->m_proportion, 3);
    EXPECT_EQ(w->m_prevProportion, 2);
    // The flag is set by hand, so the test does not depend on the shape of the recorder's stream.
    // From here a request for 0 ends as 1.
    w->m_portrait = true;
    w->setProportion(0);
    EXPECT_EQ(w->m_proportion, 1) << "a portrait stream keeps the picture proportion";
    // Through digital zoom and back each stream keeps its own upright flag.
    for (bool portrait : {false, true}) {
        // Both values go through zoom and back, since zoom changes the proportion on its way in
        // and out and could lose the flag. Afterwards a request for 3 gives 3 with the flag off
        // and 1 with it on.
        w->m_portrait = portrait;
        w->OpenOrCloseZoom();
        ASSERT_TRUE(w->m_zoom);
        w->OpenOrCloseZoom();
        ASSERT_FALSE(w->m_zoom);
        EXPECT_EQ(w->m_portrait, portrait);
        w->setProportion(3);
        EXPECT_EQ(w->m_proportion, portrait ? 1 : 3) << portrait;
    }
}

TEST_F(PlaybackCommandsSim, ZoomAndRegionCaptureExcludeEachOther)
{
    ASSERT_TRUE(startRecorder());
    Widget_Playback_Video *w = playing();
    ASSERT_NE(w, nullptr);
    QSignalSpy switched(w, &Widget_Playback_Video::sendSetScreenShotorZoom);
    QSignalSpy capture(w, &Widget_Playback_Video::pauseOrStartPreview);
    // Written directly and not through setProportion, so the 3 found below in m_prevProportion can
    // only have been put there by entering zoom.
    w->m_proportion = 3;
    w->OpenOrCloseZoom();
    EXPECT_TRUE(w->m_zoom);
    EXPECT_EQ(w->m_proportion, 0) << "zoom plays in the full window";
    EXPECT_EQ(w->m_prevProportion, 3);
    // Qt sets this attribute on a widget that has a cursor of its own, so it tells whether the
    // surface shows the zoom cursor without comparing cursor shapes.
    EXPECT_TRUE(w->videoSurface()->testAttribute(Qt::WA_SetCursor));
    w->OpenOrCloseScreenShot();
    EXPECT_FALSE(w->m_zoom);
    EXPECT_TRUE(w->m_screenShot);
    // The signal is sent when one mode pushes the other out, with 1 for region capture taking over
    // and 2 for zoom taking over. The first zoom replaced nothing, so the count is still 1 here.
    ASSERT_EQ(switched.count(), 1);
    EXPECT_EQ(switched.last().first().toInt(), 1);
    EXPECT_EQ(w->m_proportion, 3) << "leaving zoom restores the proportion";
    w->OpenOrCloseZoom();
    EXPECT_TRUE(w->m_zoom);
    EXPECT_FALSE(w->m_screenShot);
    ASSERT_EQ(switched.count(), 2);
    EXPECT_EQ(switched.last().first().toInt(), 2);
    // Region capture was entered once and left once, which accounts for the two signals; the three
    // zoom changes add none.
    EXPECT_EQ(capture.count(), 2);
    // The stop leaves zoom.
    w->stop();
    EXPECT_FALSE(w->m_zoom);
    EXPECT_FALSE(w->videoSurface()->testAttribute(Qt::WA_SetCursor));
}

TEST_F(PlaybackCommandsSim, ZoomSelectionsNestAndAClickRestoresThePicture)
{
    ASSERT_TRUE(startRecorder());
    Widget_Playback_Video *w = playing();
    ASSERT_NE(w, nullptr);
    w->OpenOrCloseZoom();
    // 3 x 50 pixels never moves the current point: a click.
    dragOnSurface(w, {100, 100}, {103, 150});
    // The area is a null rectangle as long as the whole picture shows.
    EXPECT_TRUE(w->m_zoomArea.isNull());
    QTest::qWait(350);
    dragOnSurface(w, {40, 40}, {240, 200});
    // A QRect built from two points includes both corners, so this area is 201 by 161 pixels and
    // not 200 by 160. The nested zoom below is computed from those sizes.
    EXPECT_EQ(w->m_zoomArea, QRect(QPoint(40, 40), QPoint(240, 200)));
    EXPECT_TRUE(w->m_zoomSelection.isNull()) << "the selection goes once the area is sent";
    QTest::qWait(350);
    // A second drag zooms inside the current area.
    const QRect before = w->m_zoomArea;
    // The surface now shows only the zoomed area, so a drag over it has to be scaled back to the
    // picture. On a surface 402 pixels wide the factor would be 201 / 402 = 0.5.
    const double sx = before.width() / double(w->videoSurface()->width());
    const double sy = before.height() / double(w->videoSurface()->height());
    dragOnSurface(w, {0, 0 + 10}, {200, 150});
    const QRect sel = QRect(QPoint(0, 10), QPoint(200, 150)).normalized();
    // The selection is scaled and then shifted by the corner of the current area. With a factor of
    // 0.5 across, left 0 becomes 40 and width 201 becomes 100. Each product is cut to a whole
    // number on its own, and rounding here instead could miss the window's result by a pixel.
    EXPECT_EQ(w->m_zoomArea, QRect(int(sel.left() * sx + before.left()), int(sel.top() * sy + before.top()),
                                   int(sel.width() * sx), int(sel.height() * sy)));
    QTest::qWait(350);
    // A result below 10 pixels keeps the previous zoom.
    const QRect kept = w->m_zoomArea;
    // The drag covers 11 by 11 pixels of the surface; scaling by the current area is what brings
    // it below 10. It counts as a failed selection and not as a click, which would have cleared
    // the zoom.
    dragOnSurface(w, {50, 50}, {60, 60});
    EXPECT_EQ(w->m_zoomArea, kept);
    QTest::qWait(350);
    // A click restores the whole picture.
    mouse(w, QEvent::MouseButtonPress, {70, 70});
    mouse(w, QEvent::MouseButtonRelease, {70, 70});
    EXPECT_TRUE(w->m_zoomArea.isNull());
}

// The player draws the selection in red into the picture while the
// operator drags it.
TEST_F(PlaybackCommandsSim, TheSelectionIsDrawnIntoThePicture)
{
    ASSERT_TRUE(startRecorder());
    Widget_Playback_Video *w = playing();
    ASSERT_NE(w, nullptr);
    w->OpenOrCloseScreenShot();
    // The button stays down while the picture is polled, because the frame exists only during the
    // drag; the release comes at the end of the test.
    mouse(w, QEvent::MouseButtonPress, {40, 40});
    mouse(w, QEvent::MouseMove, {200, 160});
    // White and black both give a difference of 0 and cyan a negative one, while pure red gives
    // 255. The threshold of 60 leaves room for red that was blended or compressed with the
    // picture.
    auto redAt = [&](const QImage &img, QPoint p) {
        const QColor c(img.pixel(p));
        // Drawn over the picture: much redder than the white or black beneath.
        return c.red() - std::max(c.green(), c.blue()) >= 60;
    };
    // Points of the frame's left edge, over the white and cyan of the test picture.
    ASSERT_TRUE(waitUntil([&] {
        // Each poll grabs a fresh image, since the frame appears only once the player has drawn a
        // picture with it.
        const QImage img = grabSurface(w);
        // The loop looks at 9 heights, from 60 to 140. Each adds at most 1, whichever of the three
        // columns is red, so the line may lie a pixel to either side of 40, and one height may
        // fail.
        int red = 0;
        for (int y = 60; y < 150; y += 10)
            red += redAt(img, QPoint(40, y)) || redAt(img, QPoint(41, y)) || redAt(img, QPoint(39, y));
        return red >= 8;
    }, 10000)) << "the red frame shows";
    // The release opens the snapshot dialog. This answer ends it as Exit does, so the test neither
    // waits for an operator nor saves a picture.
    pbEnv.answer = [](QDialog *) { return -1; };
    mouse(w, QEvent::MouseButtonRelease, {200, 160});
    EXPECT_TRUE(w->m_RectForScreenShot.isNull());
}

TEST_F(PlaybackCommandsSim, RegionCaptureShowsThePictureAndSavesItOnSave)
{
    ASSERT_TRUE(startRecorder());
    Widget_Playback_Video *w = playing();
    ASSERT_NE(w, nullptr);
    w->OpenOrCloseScreenShot();
    int dialogs = 0;
    QSize shown;
    int answer = 0;
    // Called in place of an operator while the dialog is open, the only time its picture can be
    // read. `answer` is captured by reference, so changing the variable later changes the reply to
    // the next dialog without a new handler.
    pbEnv.answer = [&](QDialog *d) {
        ++dialogs;
        auto *frame = qobject_cast<Dialog_Base *>(d);
        auto *content = frame ? qobject_cast<YdPlayBackScreenShotPic *>(frame->content()) : nullptr;
        if (content && !content->pictureLabel()->pixmap(Qt::ReturnByValue).isNull())
            shown = content->pictureLabel()->pixmap(Qt::ReturnByValue).size();
        return answer;
    };
    // 9 x 200 pixels is dropped without a dialog.
    dragOnSurface(w, {10, 10}, {19, 210});
    // A drag that is too narrow must end before the dialog, however tall it is, and still clear
    // its selection.
    EXPECT_EQ(dialogs, 0);
    EXPECT_TRUE(w->m_RectForScreenShot.isNull());
    // Saved.
    pbEnv.toasts.clear();
    dragOnSurface(w, {20, 20}, {160, 120});
    ASSERT_EQ(dialogs, 1);
    EXPECT_EQ(shown, QSize(300, 300)) << "stretched to the label";
    ASSERT_EQ(pbEnv.toasts.size(), 1);
    EXPECT_TRUE(pbEnv.toasts.first().success);
    // The toast's text is the path itself, so loading it as an image shows both that the file
    // exists and that the path is right.
    const QImage saved(pbEnv.toasts.first().text);
    ASSERT_FALSE(saved.isNull()) << pbEnv.toasts.first().text.toStdString();
    EXPECT_EQ(pbEnv.toasts.first().titleKind, 1) << "a saved picture's path, linked to its folder";
    // The drag runs 140 pixels across and 100 down. The saved picture is 4 pixels smaller each
    // way, 136 by 96, which keeps the frame drawn by the player out of it.
    EXPECT_EQ(saved.size(), QSize(136, 96)) << "the red frame is left out";
    EXPECT_EQ(pbEnv.snapshots.size(), 1);
    // Exit keeps nothing; the saved path shows even with the paths hidden.
    answer = -1;
    pbEnv.savePaths = false;
    pbEnv.toasts.clear();
    dragOnSurface(w, {20, 20}, {160, 120});
    EXPECT_EQ(dialogs, 2);
    EXPECT_TRUE(pbEnv.toasts.isEmpty());
    // Paths are still hidden here, yet the save brings its toast. capturePicture differs: with
    // hidden paths it shows none.
    answer = 0;
    dragOnSurface(w, {20, 20}, {160, 120});
    EXPECT_EQ(pbEnv.toasts.size(), 1);
}

TEST_F(PlaybackCommandsSim, SnapshotThroughThePlayer)
{
    ASSERT_TRUE(startRecorder());
    Widget_Playback_Video *w = playing();
    ASSERT_NE(w, nullptr);
    // The snapshot's day is taken from the played time, so the window must be showing one before
    // the command.
    ASSERT_TRUE(waitUntil([&] { return w->timeLabel()->text().startsWith("2026"); }, 10000));
    ASSERT_EQ(w->capturePicture(), 0);
    ASSERT_EQ(pbEnv.toasts.size(), 1);
    const QString path = pbEnv.toasts.first().text;
    // A zero from capturePicture does not yet mean a finished file, so the path is polled until it
    // decodes as an image.
    ASSERT_TRUE(waitUntil([&] { return !QImage(path).isNull(); }, 10000)) << path.toStdString();
    EXPECT_EQ(pbEnv.snapshots, QStringList{"2026-12-01"}) << "the day of the played picture is marked";
    pbEnv.savePaths = false;
    ASSERT_EQ(w->capturePicture(), 0);
    EXPECT_EQ(pbEnv.toasts.size(), 1) << "no toast with the paths hidden";
}

// Under the Persian interface the window's label shows the played time in
// the Persian calendar; the snapshot is still named and its day marked for
// the Gregorian day that played.
TEST_F(PlaybackCommandsSim, APersianInterfacesSnapshotKeepsThePlayedGregorianDay)
{
    ASSERT_TRUE(startRecorder());
    Model_Settings *settings = Model_Settings::instance();
    ASSERT_NE(settings, nullptr);
    // Set before playing() creates the window, so its time label is in the Persian calendar from
    // the start.
    Model_Settings::qsettings()->setValue(settings->customizeLanguageCurrent.key, uint(UiLanguagePersian));
    // Removes the key when the test ends, also after a failed assertion, which returns early.
    // Otherwise the tests that follow would run with Persian labels.
    struct Restore {
        QString key;
        ~Restore() { Model_Settings::qsettings()->remove(key); }
    } restore{settings->customizeLanguageCurrent.key};
    Widget_Playback_Video *w = playing();
    ASSERT_NE(w, nullptr);
    // 2026-12-01 falls in the Persian year 1405.
    ASSERT_TRUE(waitUntil([&] { return w->timeLabel()->text().startsWith("1405-"); }, 10000))
        << w->timeLabel()->text().toStdString();
    // Were the label's text read back as a Gregorian date, the picture would be filed under the
    // year 1405. The day has to come from the played time itself.
    ASSERT_EQ(w->capturePicture(), 0);
    EXPECT_EQ(pbEnv.snapshots, QStringList{"2026-12-01"}) << "the played Gregorian day is marked";
    ASSERT_FALSE(pbEnv.toasts.isEmpty());
    // The test's file names carry the time they were given.
    const QRegularExpressionMatch m = QRegularExpression("snap_\\d+_(\\d+)\\.jpg").match(pbEnv.toasts.last().text);
    ASSERT_TRUE(m.hasMatch()) << pbEnv.toasts.last().text.toStdString();
    EXPECT_EQ(pbEnv.toasts.last().titleKind, 1);
    // The second number in the file name is milliseconds since the epoch, which says the same
    // whatever calendar the interface uses.
    const QDateTime named = QDateTime::fromMSecsSinceEpoch(m.captured(1).toLongLong());
    EXPECT_EQ(named.date(), QDate(2026, 12, 1));
    EXPECT_EQ(named.time().hour(), 10);
}

TEST_F(PlaybackCommandsSim, ARecordingOfThePlayedVideoPlaysInFfprobe)
{
    ASSERT_TRUE(startRecorder());
    Widget_Playback_Video *w = playing();
    ASSERT_NE(w, nullptr);
    QSignalSpy recording(w, &Widget_Playback_Video::updateVideoRecord);
    // One command both starts and stops. The start shows a fixed text, the stop the path of the
    // file, so the order of the two toasts tells which half ran.
    w->toggleRecord();
    ASSERT_TRUE(w->m_recording);
    ASSERT_EQ(pbEnv.recordingsStarted.size(), 1);
    const QString path = pbEnv.recordingsStarted.first();
    EXPECT_EQ(pbEnv.toasts.last().text, languageText(262));
    // Gives the player some seconds of video to write, so that the file has something to probe.
    QTest::qWait(2500);
    w->toggleRecord();
    EXPECT_FALSE(w->m_recording);
    EXPECT_EQ(pbEnv.recordingsFinished, 1);
    EXPECT_EQ(pbEnv.toasts.last().text, path);
    EXPECT_EQ(pbEnv.toasts.last().titleKind, 2) << "a saved video's path, linked to its folder";
    EXPECT_TRUE(channel(0)->row.HasRecord);
    ASSERT_EQ(recording.count(), 2);
    EXPECT_FALSE(devtest::probeVideo(path).isEmpty()) << path.toStdString();
}

// The channel's mark of local recordings is stored with its row, not only
// kept in memory: after a restart the tree reads it from the table.
TEST_F(PlaybackCommandsSim, AStoppedRecordingStoresItsChannelsMark)
{
    ASSERT_TRUE(startRecorder());
    rectest::openMainDatabases(dir);
    struct Release {
        // Runs on every way out of the test, failed assertions included, and closes both databases
        // while the fixture's folder still exists.
        ~Release()
        {
            DataBaseWrap::release("base");
            DataBaseWrap::release("Alarm");
        }
    } release;
    ydChannelData *ch = channel(0);
    // Cleared in memory and inserted as 0 below, so that a mark found later in either place can
    // only come from the stopped recording.
    ch->row.HasRecord = false;
    DataBaseWrap::instance("base")->sendSql([&](ydDataBase *db) {
        QSqlQuery q(db->database());
        q.prepare(QStringLiteral("INSERT INTO TGroupChannel(ID,Name,GroupID,DeviceID,NO,HasRecord) VALUES(?,?,?,?,?,0)"));
        for (const QVariant &v : {QVariant(ch->row.ID), QVariant(ch->row.Name), QVariant(ch->row.GroupID),
                                  QVariant(ch->row.DeviceID), QVariant(ch->row.NO)})
            q.addBindValue(v);
        // An assertion inside a lambda leaves only the lambda, and the test would run on. The
        // check that stored() is 0 catches that case, because a missing row reads as -1.
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    });
    const auto stored = [&] {
        // -1 stands for a failed query or a missing row, apart from the 0 and 1 the column holds.
        int v = -1;
        DataBaseWrap::instance("base")->sendSql([&](ydDataBase *db) {
            QSqlQuery q(db->database());
            q.prepare(QStringLiteral("SELECT HasRecord FROM TGroupChannel WHERE ID=?"));
            q.addBindValue(ch->row.ID);
            if (q.exec() && q.next())
                v = q.value(0).toInt();
        });
        return v;
    };
    ASSERT_EQ(stored(), 0);
    Widget_Playback_Video *w = playing();
    ASSERT_NE(w, nullptr);
    w->toggleRecord();
    ASSERT_TRUE(w->m_recording);
    QTest::qWait(1200);
    w->toggleRecord();
    ASSERT_FALSE(w->m_recording);
    EXPECT_TRUE(ch->row.HasRecord);
    // Read back with a query of its own, since the check above would also pass if only the object
    // in memory had changed.
    EXPECT_EQ(stored(), 1);
}

// A recording whose stop fails keeps what the player wrote, and the
// operator is told where it is.
TEST_F(PlaybackCommandsSim, ARecordingWhoseStopFailsKeepsItsFile)
{
    ASSERT_TRUE(startRecorder());
    Widget_Playback_Video *w = playing();
    ASSERT_NE(w, nullptr);
    w->toggleRecord();
    ASSERT_TRUE(w->m_recording);
    const QString path = pbEnv.recordingsStarted.first();
    QTest::qWait(1500);
    // The player's recording ends behind the window's back: the window's
    // own stop then fails.
    ASSERT_EQ(device->connection()->stopLocalRecord(w->m_session), 0);
    ASSERT_TRUE(QFileInfo::exists(path));
    // Hidden paths silence the toast of a snapshot that went well, but this failure must be told
    // all the same.
    pbEnv.savePaths = false;
    w->toggleRecord();
    // The flag falls although the stop failed; otherwise the next toggle would be another stop and
    // not a new recording.
    EXPECT_FALSE(w->m_recording);
    EXPECT_EQ(pbEnv.recordingsFinished, 0);
    EXPECT_TRUE(QFileInfo::exists(path)) << "the file stays";
    ASSERT_FALSE(pbEnv.toasts.isEmpty());
    EXPECT_FALSE(pbEnv.toasts.last().success);
    EXPECT_TRUE(pbEnv.toasts.last().text.contains(languageText(786)));
    EXPECT_TRUE(pbEnv.toasts.last().text.contains(path)) << "the toast names the file";
}

TEST_F(PlaybackCommandsSim, TagsAreSentAtTheRowsTime)
{
    ASSERT_TRUE(startRecorder());
    Widget_Playback_Video *w = playing();
    ASSERT_NE(w, nullptr);
    // Puts row 0 at 10:04:05. The tag takes this time and not that of the picture playing, so the
    // expected texts are exact.
    one->rows.setCurTime(0, 10, 4, 5, false);
    const QString name = device->channelName(0);
    // With true the tag goes out at once under the name "Tag"; with false the dialog asks for a
    // name first.
    w->addTag(true);
    ASSERT_EQ(pbEnv.tags.size(), 1);
    const QJsonObject data = pbEnv.tags.first().second.value("data").toObject();
    EXPECT_EQ(pbEnv.tags.first().second.value("version").toString(), "1.0");
    EXPECT_EQ(data.value("Tag_name").toString(), "Tag");
    EXPECT_EQ(data.value("channel").toArray(), QJsonArray{name});
    // The request carries the date as month/day/year, while the dialog below shows the same day as
    // 2026/12/01.
    EXPECT_EQ(data.value("Tag_date").toString(), "12/01/2026");
    EXPECT_EQ(data.value("Tag_time").toString(), "10:04:05");
    EXPECT_EQ(data.value("operate").toInt(), 0);
    // The dialog: cancel sends nothing, save sends the typed name.
    QSignalSpy before(w, &Widget_Playback_Video::AddTagSig);
    QString shownTime;
    pbEnv.answer = [&](QDialog *d) {
        auto *tag = qobject_cast<YdTagWidget *>(static_cast<Dialog_Base *>(d)->content());
        shownTime = tag->timeLabel()->text();
        tag->nameEdit()->setText("door");
        return -1;
    };
    // The name was typed, but the dialog ended with -1: no second tag is sent, although AddTagSig
    // had already been emitted.
    w->addTag(false);
    EXPECT_EQ(pbEnv.tags.size(), 1);
    EXPECT_EQ(before.count(), 1);
    EXPECT_EQ(shownTime, "2026/12/01 10:04:05");
    pbEnv.answer = [&](QDialog *d) {
        static_cast<YdTagWidget *>(static_cast<Dialog_Base *>(d)->content())->nameEdit()->setText("door");
        return 0;
    };
    w->addTag(false);
    ASSERT_EQ(pbEnv.tags.size(), 2);
    EXPECT_EQ(pbEnv.tags.last().second.value("data").toObject().value("Tag_name").toString(), "door");

    // The recorder's reply: a good one says nothing more, a failed one (or a
    // device that cannot take the request) says so; no success is shown.
    struct Case {
        const char *name;
        bool refused;
        QJsonObject reply;
        int res;
        bool failed;
    };
    // Success needs both a zero result code and the text "success". An error reply with code 0
    // fails, and so does code -1 with an empty reply. In the last row the request is refused
    // outright, so its reply fields are not used.
    const Case cases[] = {
        {"accepted", false, {{"result", "success"}}, 0, false},
        {"refused by the recorder", false, {{"result", "error"}}, 0, true},
        {"no reply in time", false, {}, -1, true},
        {"no web API", true, {}, 0, true},
    };
    for (const Case &c : cases) {
        pbEnv.toasts.clear();
        pbEnv.tagsRefused = c.refused;
        w->addTag(true);
        // A refused request gets no answer, so its failure toast has to come from addTag itself.
        if (!c.refused)
            emit device->sendAddTagName(139, c.reply, c.res);
        EXPECT_EQ(pbEnv.sawToast(languageText(691)), c.failed) << c.name;
        for (const auto &t : pbEnv.toasts)
            EXPECT_FALSE(t.success) << c.name;
        // A later reply of another request is not this one's.
        pbEnv.toasts.clear();
        // This reply would count as a failure if the window still listened. It stops after the one
        // answer to its request, so a stray reply raises no toast.
        emit device->sendAddTagName(139, {}, -1);
        EXPECT_TRUE(pbEnv.toasts.isEmpty()) << c.name;
    }
    pbEnv.tagsRefused = false;
}

// The file search lists a file by the kind in its name: what a playback
// window saves must be found among the playback files, not the live view's.
TEST(PlaybackWindowFiles, SnapshotsAndRecordingsAreNamedAsPlaybackFiles)
{
    // Only the device lookup is replaced; the paths under test are built by the playback
    // environment's own code.
    struct KnownDevice : YdPlaybackEnv {
        DeviceIteminfo *device = nullptr;
        DeviceIteminfo *deviceOfChannel(const ydChannelData *) override { return device; }
    };
    yd::test::TempDir dir;
    Model_Settings *settings = Model_Settings::instance();
    ASSERT_NE(settings, nullptr);
    QSettings *store = Model_Settings::qsettings();
    // These are the program's stored settings, so their former values are kept and put back. An
    // invalid value means the key did not exist, and it is then removed again.
    const QList<SettingEntry> roots{settings->filePicture, settings->fileVideo};
    QList<QVariant> before;
    for (const SettingEntry &e : roots)
        before << store->value(e.key);
    store->setValue(settings->filePicture.key, dir.file("pic"));
    store->setValue(settings->fileVideo.key, dir.file("vid"));

    DeviceIteminfo device(false);
    device.m_name = "NVR-1";
    device.m_loginType = 0;
    KnownDevice env;
    env.device = &device;
    ydChannelData ch;
    ch.row.ID = 31;
    ch.row.Name = "Yard";
    const QDateTime t(QDate(2026, 12, 1), QTime(10, 4, 5));
    // The parts are channel ID, kind, device name, channel name, 32 hex digits and the time.
    // 2026-12-01 10:04:05 becomes 20261201100405.
    const QRegularExpression name("^31_(\\d+)_(.*)_Yard_[0-9a-f]{32}_20261201100405\\.\\w+$");
    struct Case {
        QString path;
        QString folder;
        QString kind; // 2: playback capture, 3: playback record
    };
    // The paths are built while the settings point to the temporary folder. The settings are
    // restored before the first check on them, so a failed assertion cannot leave them changed.
    const Case cases[] = {
        {env.captureFilePath(t, &ch), dir.file("pic") + "/Manual Capture/20261201", "2"},
        {env.recordFilePath(t, &ch), dir.file("vid") + "/Manual Record/20261201", "3"},
    };
    for (int i = 0; i < roots.size(); ++i) {
        if (before[i].isValid())
            store->setValue(roots[i].key, before[i]);
        else
            store->remove(roots[i].key);
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(QFileInfo(c.path).path(), c.folder);
        const QRegularExpressionMatch m = name.match(QFileInfo(c.path).fileName());
        ASSERT_TRUE(m.hasMatch());
        EXPECT_EQ(m.captured(1), c.kind);
        EXPECT_EQ(m.captured(2), "NVR-1") << "the device the playback environment knows";
    }
}

TEST(SnapshotDialog, SaveAndExitEndItWithTheirResults)
{
    YdPlayBackScreenShotPic pic;
    EXPECT_EQ(pic.objectName(), "YdPlayBackScreenShotPic");
    EXPECT_EQ(pic.maximumWidth(), 318);
    EXPECT_EQ(pic.saveButton()->objectName(), "tablebtn");
    EXPECT_EQ(pic.exitButton()->objectName(), "tablebtn");
    EXPECT_EQ(pic.saveButton()->text(), languageText(221));
    EXPECT_EQ(pic.exitButton()->text(), languageText(938));
    EXPECT_EQ(pic.pictureLabel()->minimumSize(), QSize(300, 300));
    struct Case {
        QPushButton *button;
        int result;
    };
    for (const Case &c : {Case{pic.saveButton(), 0}, Case{pic.exitButton(), -1}}) {
        QList<int> done;
        // Connected and disconnected for each button, because the handler writes to a list that
        // lives for one round only.
        auto link = QObject::connect(&pic, &Widget_DialogBase::doneRequest,
                                     [&done](ResultType r, QObject *) { done << int(r); });
        QTest::mouseClick(c.button, Qt::LeftButton);
        QObject::disconnect(link);
        EXPECT_EQ(done, QList<int>{c.result});
    }
    // Inside its frame: Save ends the dialog with 0, closing the frame with -1.
    auto *content = new YdPlayBackScreenShotPic;
    Dialog_Base frame(content, "snapshot");
    // exec() blocks, so the click is queued first and fires once the dialog's own event loop runs.
    QTimer::singleShot(0, content->saveButton(), [content] { content->saveButton()->click(); });
    EXPECT_EQ(frame.exec(), 0);
    auto *content2 = new YdPlayBackScreenShotPic;
    Dialog_Base frame2(content2, "snapshot");
    QTimer::singleShot(50, &frame2, [&frame2] { frame2.reject(); });
    // QDialog's own reject would give 0, which here means Save. The frame has to turn it into -1,
    // or closing it would keep the picture.
    EXPECT_EQ(frame2.exec(), -1);
}

TEST(SnapshotDialog, APictureIsStretchedToTheLabel)
{
    YdPlayBackScreenShotPic pic;
    // The dialog is never shown and so not laid out; the label gets its size by hand.
    pic.pictureLabel()->resize(300, 300);
    QImage img(40, 10, QImage::Format_RGB32);
    img.fill(Qt::red);
    // The right half becomes blue, so the picture tells left from right. Stretched to 300 by 300,
    // the colours meet at x = 150.
    for (int x = 20; x < 40; ++x)
        for (int y = 0; y < 10; ++y)
            img.setPixel(x, y, qRgb(0, 0, 255));
    pic.setPicture(QPixmap::fromImage(img));
    ASSERT_FALSE(pic.pictureLabel()->pixmap(Qt::ReturnByValue).isNull());
    const QImage shown = pic.pictureLabel()->pixmap(Qt::ReturnByValue).toImage();
    // Keeping the aspect ratio would give 300 by 75. Each pixel is stretched 7.5 times across and
    // 30 times down, so (10, 290) shows source pixel (1, 9), red, and (290, 10) shows (38, 0),
    // blue. Both lie far from the colour border, where smoothing could mix them.
    EXPECT_EQ(shown.size(), QSize(300, 300));
    EXPECT_EQ(QColor(shown.pixel(10, 290)), QColor(Qt::red));
    EXPECT_EQ(QColor(shown.pixel(290, 10)), QColor(Qt::blue));
}

} // namespace
