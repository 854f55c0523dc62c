// The local video file player, playing real record files through the device
// layer's local sessions and the player: opening and its failures, the play
// states, speeds, seeking by slider, snapshots, the digital zoom, fisheye
// controls, the status texts, the list and drops, and the main window's frame.

#include "date_text.h"
#include "devevents.h"
#include "localrecord_fixture.h"
#include "localrecordhooks.h"
#include "media_fixtures.h"
#include "playbacksurface.h"
#include "record_file.h"
#include "widget_menu_openvideo.h"
#include "yd_clock.h"
#include "ydclientsvgpushbtn.h"
#include "ydfisheyemodewidget.h"
#include "ydlineedit.h"
#include "ydplay.h"
#include "ydplayerlistitem.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

using lrtest::LocalRecordTest;

namespace {

// The player hands out its begin, end and played times as text in this form. It has whole seconds
// and no zone, so a difference between two of them can be off by up to a second, which the tests'
// bounds allow for.
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
// The clip's first frame: 2023-11-14 22:13:20 UTC.
constexpr quint64 kClipStart = 1700000000000000ull;
// Clips are built with kClipSeconds * 25 + 1 pictures. At 25 a second, 251 pictures have 250 gaps
// of 40 ms, so the last one is stamped exactly ten seconds after the first and the length reads
// 10.
constexpr int kClipSeconds = 10;

// One record file of ten seconds, made once for all tests of the file.
QString clipFile()
{
    // The path stays empty until a clip has been written completely, so a failed attempt is tried
    // again by the next caller and an empty result tells SetUp() to skip. The folder is static as
    // well, because the finished clip has to outlive the single test that made it.
    static QString path;
    static yd::test::TempDir folder;
    if (!path.isEmpty() || !ydplay_test::haveFfmpeg())
        return path;
    const auto frames = ydplay_test::videoClip(2, kClipSeconds * 25 + 1, 25, 25, 320, 240, kClipStart, folder.path());
    const QString rec = folder.file(QStringLiteral("clip.rf"));
    ydplay::RecordWriter w;
    if (!w.create(rec.toStdString()))
        return path;
    for (const auto &f : frames)
        w.write(f.data(), f.size());
    // The path is published only after close() succeeds. A record that could not be finished is
    // therefore not handed to the tests.
    if (w.close())
        path = rec;
    return path;
}

QDateTime utc(const QString &text)
{
    // setTimeSpec() relabels the clock digits without converting them, so the text "2023-11-14
    // 22:13:20" becomes that very moment in UTC whatever zone the machine is in. Converting
    // instead would shift the digits by the local offset and break the comparison with the clip's
    // start.
    QDateTime t = parseDateTime(text, kTimeFormat);
    t.setTimeSpec(Qt::UTC);
    return t;
}

// The fixture gives each test a visible player and a private copy of the shared clip. The base
// class is set up first and torn down last, so the player exists only while the surroundings
// prepared by LocalRecordTest are in place.
class FilePlayerTest : public LocalRecordTest {
protected:
    void SetUp() override
    {
        LocalRecordTest::SetUp();
        clip = clipFile();
        // Skipping here leaves SetUp() before the player is made. TearDown() still runs in that
        // case, and resetting the null pointer there does nothing.
        if (clip.isEmpty())
            GTEST_SKIP() << "ffmpeg is not installed";
        // Each test plays its own copy, so that list paths differ.
        copy = dir.file(QStringLiteral("Dev_Cam_clip.rf"));
        ASSERT_TRUE(QFile::copy(clip, copy));
        player.reset(new Widget_Menu_OpenVideo);
        player->resize(1178, 598);
        // The window must be shown and its events processed before a test starts: the tests read
        // widget sizes, check visibility and send mouse clicks, and these need a finished layout.
        player->show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        player.reset();
        LocalRecordTest::TearDown();
    }

    // Opens the copy and waits until the player reports a played time.
    void openAndWaitForPicture()
    {
        // The second argument asks for playing at once. With false, as other tests use it, the
        // file is only added to the list.
        player->addFile(copy, true);
        ASSERT_TRUE(player->isOpen()) << lastToast().toStdString();
        // OnTimer() is called by hand so that the wait does not depend on the one-second position
        // timer. Since the times are whole seconds, a played time that differs from the begin time
        // means that playback has crossed into a later second, not merely that a file is open.
        ASSERT_TRUE(yd::test::waitUntil([&] {
            player->OnTimer();
            return !player->playedTime().isEmpty() && player->playedTime() != player->beginTime();
        }, 20000));
    }
    qint64 playedSeconds()
    {
        // The played time is refreshed first, otherwise the result could be as old as the last
        // timer tick. A begin time of 22:13:20 and a played time of 22:13:24 give 4.
        player->OnTimer();
        return utc(player->beginTime()).secsTo(utc(player->playedTime()));
    }
    YdClientSvgPushBtn *btn(const char *name) { return player->button(QString::fromLatin1(name)); }
    void postStatus(const QByteArray &json)
    {
        // As the device layer posts it: with the open session's tag.
        QApplication::postEvent(player.get(), new QDevDataEvent(DevEventType::LocalPlaybackStatus, json.constData(),
                                                                player->statusTag()));
        // Posted events normally wait for the event loop. Delivering them here, restricted to this
        // event type, lets a test check the player's reaction on its next line.
        QApplication::sendPostedEvents(player.get(), DevEventType::LocalPlaybackStatus);
    }

    QString clip, copy;
    std::unique_ptr<Widget_Menu_OpenVideo> player;
};

} // namespace

// Walks one file through its whole life, from the idle player through play, pause, resume, faster
// and normal again to stop, and checks the controls after each move.
TEST_F(FilePlayerTest, ARecordingOpensPlayingWithItsTimesAndTheControlsOfEachStateFollow)
{
    // The state codes used throughout the tests are 0 for playing at normal speed, 1 for stopped,
    // 2 for paused and 3 for playing at another speed or by single frames. A new player starts in
    // 1.
    EXPECT_EQ(player->playState(), 1);
    for (const char *name : {"playBtn", "stopBtn", "fastBtn", "slowBtn", "single_stepBtn", "zoomBtn", "captureBtn",
                             "soundBtn", "fishBtn"})
        EXPECT_FALSE(btn(name)->isEnabled()) << name;
    EXPECT_FALSE(player->slider()->isEnabled());
    EXPECT_EQ(btn("playBtn")->objectName(), QStringLiteral("previewCtrBtn"));

    openAndWaitForPicture();
    EXPECT_EQ(player->fileType(), RecordFileOwn);
    EXPECT_TRUE(btn("zoomBtn")->isVisibleTo(player.get()));
    // kClipStart is in microseconds and Qt counts milliseconds, hence the division:
    // 1700000000000000 / 1000 is 1700000000000 ms.
    EXPECT_EQ(utc(player->beginTime()), QDateTime::fromMSecsSinceEpoch(qint64(kClipStart / 1000), Qt::UTC));
    EXPECT_EQ(utc(player->beginTime()).secsTo(utc(player->endTime())), kClipSeconds);
    EXPECT_EQ(player->entryOf(copy)->timeLabel()->text(), QStringLiteral("00:00:10"));
    EXPECT_TRUE(player->videoWidget()->isPlaying());
    EXPECT_TRUE(player->positionTimer()->isActive());
    EXPECT_EQ(player->positionTimer()->interval(), 1000);

    // One row holds an action and what must be true after it. `stop` is the stop button's enabled
    // state, and `others` stands for the remaining buttons and the slider, which are switched
    // together.
    struct StateCase {
        const char *what;
        std::function<void()> act;
        int state;
        const char *playIcon;
        QString playTip;
        bool stop, others;
    };
    // The rows run in order and each starts from the state the previous one left, so they cannot
    // be reordered or dropped singly. While paused, stopping stays possible but the other controls
    // are off. At a changed speed the play button shows the play icon again, because a click then
    // returns to normal speed instead of pausing.
    const StateCase steps[] = {
        {"playing", [] {}, 0, "playback/Controlbar_pause", QStringLiteral("t175"), true, true},
        {"paused by the play button", [&] { btn("playBtn")->click(); }, 2, "playback/Controlbar_play",
         QStringLiteral("t190"), true, false},
        {"resumed", [&] { btn("playBtn")->click(); }, 0, "playback/Controlbar_pause", QStringLiteral("t175"), true, true},
        {"faster", [&] { btn("fastBtn")->click(); }, 3, "playback/Controlbar_play", QStringLiteral("t190"), true, true},
        {"back to normal", [&] { btn("playBtn")->click(); }, 0, "playback/Controlbar_pause", QStringLiteral("t175"), true,
         true},
        {"stopped", [&] { btn("stopBtn")->click(); }, 1, "playback/Controlbar_play", QStringLiteral("t190"), false, false},
    };
    for (const StateCase &c : steps) {
        SCOPED_TRACE(c.what);
        c.act();
        EXPECT_EQ(player->playState(), c.state);
        EXPECT_TRUE(btn("playBtn")->isEnabled());
        EXPECT_EQ(btn("playBtn")->property("iconName").toString(), QString::fromLatin1(c.playIcon));
        EXPECT_EQ(btn("playBtn")->toolTip(), c.playTip);
        EXPECT_EQ(btn("stopBtn")->isEnabled(), c.stop);
        for (const char *name : {"fastBtn", "slowBtn", "single_stepBtn", "zoomBtn", "captureBtn", "soundBtn", "fishBtn"})
            EXPECT_EQ(btn(name)->isEnabled(), c.others) << name;
        EXPECT_EQ(player->slider()->isEnabled(), c.others);
    }
    // The last step was a stop. It must also close the session, put the slider back to 0 and
    // restore speed index 5, so that the next file starts from a clean position at normal speed.
    EXPECT_FALSE(player->isOpen());
    EXPECT_EQ(player->slider()->value(), 0);
    EXPECT_EQ(player->timeLabel()->text(), QStringLiteral("t650"));
    EXPECT_FALSE(player->videoWidget()->isPlaying());
    EXPECT_EQ(player->speedIndex(), 5);
}

// Speed is an index from 1 to 9 with 5 as normal, and each step doubles or halves the rate. Four
// steps up from 5 reach 9, which is x16, and four down reach 1, which is 1/16; a fifth step in
// either direction must change nothing.
TEST_F(FilePlayerTest, SpeedStepsStopAtTheEndsAndASingleFrameStepRestartsFromNormal)
{
    openAndWaitForPicture();
    struct Case {
        const char *what;
        std::vector<std::function<void()>> ops;
        int index;
        QString label;
        int state;
    };
    auto fast = [&] { player->fast(); };
    auto slow = [&] { player->slow(); };
    auto step = [&] { player->single_step(); };
    auto play = [&] { player->play(); };
    // A single frame step sets the index back to 5. So fast, fast, step, fast goes 6, 7, 5, 6 and
    // ends at x2, not at x8. Playing again also returns to 5 and clears the speed label.
    const Case cases[] = {
        {"x2", {fast}, 6, QStringLiteral("x2"), 3},
        {"x16", {fast, fast, fast, fast}, 9, QStringLiteral("x16"), 3},
        {"past x16", {fast, fast, fast, fast, fast}, 9, QStringLiteral("x16"), 3},
        {"1/2", {slow}, 4, QStringLiteral("1/2"), 3},
        {"1/16", {slow, slow, slow, slow}, 1, QStringLiteral("1/16"), 3},
        {"below 1/16", {slow, slow, slow, slow, slow}, 1, QStringLiteral("1/16"), 3},
        {"single frame", {step}, 5, QStringLiteral("t244"), 3},
        {"faster after a single frame", {fast, fast, step, fast}, 6, QStringLiteral("x2"), 3},
        {"slower after a single frame", {slow, step, slow}, 4, QStringLiteral("1/2"), 3},
        {"play after a speed change", {fast, fast, play}, 5, QString(), 0},
        {"play after a single frame", {step, play}, 5, QString(), 0},
    };
    // All cases share one open file. The normal state is restored before and after the operations,
    // and the two assertions stop the test if that failed, since each expected index is counted
    // from 5.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from normal speed, playing.
        if (player->playState() != 0)
            player->play();
        ASSERT_EQ(player->playState(), 0);
        ASSERT_EQ(player->speedIndex(), 5);
        for (const auto &op : c.ops)
            op();
        EXPECT_EQ(player->speedIndex(), c.index);
        EXPECT_EQ(player->speedLabel()->text(), c.label);
        EXPECT_EQ(player->playState(), c.state);
        if (player->playState() != 0)
            player->play();
    }
    // A single frame step leaves the fisheye button off until play.
    player->single_step();
    EXPECT_FALSE(btn("fishBtn")->isEnabled());
    EXPECT_TRUE(player->singleFrame());
}

// Checks the two extremes against the wall clock, then lets the file run out by itself. The stop
// at the end comes from the reported end of the file and not from a call in the test.
TEST_F(FilePlayerTest, PlayedTimeFollowsTheSpeedAndTheFastestSpeedReachesTheEndWhichStops)
{
    openAndWaitForPicture();
    // At 1/16 two wall seconds are an eighth of a media second.
    for (int i = 0; i < 4; ++i)
        player->slow();
    ASSERT_EQ(player->speedIndex(), 1);
    // A short pause lets the new speed take hold before the starting second is read; otherwise
    // some playing at normal speed could be counted in.
    QTest::qWait(300);
    const qint64 before = playedSeconds();
    QTest::qWait(2000);
    // Two seconds at 1/16 advance the file by 0.125 s. The whole-second reading can turn over at
    // most once in that time, so a difference of 1 is still right and 2 is not.
    EXPECT_LE(playedSeconds() - before, 1);
    // At x16 the rest of the ten seconds plays in well under two wall seconds.
    for (int i = 0; i < 8; ++i)
        player->fast();
    // Eight steps up from index 1 give exactly 9.
    ASSERT_EQ(player->speedIndex(), 9);
    QElapsedTimer wall;
    wall.start();
    EXPECT_TRUE(yd::test::waitUntil([&] { return !player->isOpen(); }, 10000)) << "no \"file play end\"";
    // Even the full ten seconds last only 10 / 16 = 0.625 s at x16. The five-second limit leaves
    // room for a slow machine while still noticing a speed that did not take effect.
    EXPECT_LT(wall.elapsed(), 5000);
    EXPECT_EQ(player->playState(), 1);
}

// Covers both ways of seeking, a click that jumps straight to a place and a press, move and
// release. The click goes forward and the drag goes back, so the two results can be told apart.
TEST_F(FilePlayerTest, TheSliderSeeksToTheClickedPlaceAndADragToOneStepPastItsLastPosition)
{
    openAndWaitForPicture();
    const int width = player->slider()->width();
    // A click at 60 % of the slider.
    const int x = width * 6 / 10;
    QTest::mouseClick(player->slider(), Qt::LeftButton, Qt::NoModifier, QPoint(x, player->slider()->height() / 2));
    // The slider counts in thousandths of its width, with integer division. For a width of 707 the
    // click is at x = 424, the value is 424000 / 707 = 599, and the target is 5.99 s cut down to
    // second 5. The test repeats the same truncation so that it holds at any width.
    EXPECT_EQ(player->slider()->value(), x * 1000 / width);
    const qint64 target = qint64(double(x * 1000 / width) / 1000.0 * kClipSeconds);
    ASSERT_TRUE(yd::test::waitUntil([&] { return playedSeconds() >= target; }, 10000));
    // The file goes on playing during the wait, and the reading is in whole seconds, so the
    // position may already be a little past the target.
    EXPECT_LE(playedSeconds(), target + 2);

    // A drag that last reported 199 seeks to 20 %, back in the file.
    player->videoSliderPressed();
    // The position timer rests while the slider is held, so that the regular position update does
    // not pull the handle away from the drag. Releasing it has to start the timer again.
    EXPECT_FALSE(player->positionTimer()->isActive());
    // The signal is emitted directly, since only the last reported position matters here. The
    // release seeks one step beyond it, to 200 of 1000, which is second 2 of the ten.
    emit player->slider()->sliderMoved(199);
    player->videoSliderReleased();
    EXPECT_TRUE(player->positionTimer()->isActive());
    // Playback alone only moves forward, so a position before the earlier target proves that the
    // seek went back. Until it has happened, the lower and upper bounds below would be checked
    // against the old position.
    ASSERT_TRUE(yd::test::waitUntil([&] { return playedSeconds() < target; }, 10000));
    EXPECT_GE(playedSeconds(), 2);
    EXPECT_LE(playedSeconds(), 4);
}

TEST_F(FilePlayerTest, ASnapshotIsAPictureOfThePlayingFileAndFailsWithoutAFile)
{
    openAndWaitForPicture();
    player->capture();
    // After a successful capture the toast text carries the path of the saved picture, and the
    // tests use it to find the file. After a failure the toast holds a message instead.
    const QString shot = lastToast();
    ASSERT_TRUE(shot.contains(QStringLiteral("Manual Capture"))) << shot.toStdString();
    EXPECT_TRUE(QFileInfo(shot).absoluteFilePath().startsWith(QFileInfo(pictureRoot).absoluteFilePath()));
    QImage picture(shot);
    ASSERT_FALSE(picture.isNull());
    // The size is that of the video, 320 x 240, and does not depend on how large the widget draws
    // it.
    EXPECT_EQ(picture.size(), QSize(320, 240));

    player->stop();
    // Stopping leaves the row selected. Clearing the selection as well puts the player in the
    // state where capture() has neither an open file nor a chosen one to work with.
    player->listWidget()->setCurrentItem(nullptr);
    player->capture();
    EXPECT_EQ(lastToast(), QStringLiteral("t657"));
}

// The zoom rectangle is kept in widget pixels of the unzoomed picture, and the view area is the
// same rectangle as fractions of the widget. Both are checked after each drag, together with the
// disappearance of the rubber band.
TEST_F(FilePlayerTest, DraggedZoomRegionsNestAndTinyOrStillDragsFallBack)
{
    // The expected numbers below hold for a widget of exactly 800 x 600, so the size is fixed
    // before the file is opened and asserted again afterwards.
    player->videoWidget()->setFixedSize(800, 600);
    QApplication::processEvents();
    openAndWaitForPicture();
    QWidget *video = player->videoWidget();
    ASSERT_EQ(video->size(), QSize(800, 600));
    btn("zoomBtn")->click();
    ASSERT_TRUE(player->zoomMode());
    EXPECT_FALSE(btn("fishBtn")->isEnabled());

    auto drag = [&](QPoint from, QPoint to) {
        QTest::mousePress(video, Qt::LeftButton, Qt::NoModifier, from);
        // The move event is built by hand so that it reports the left button as held, which is
        // what makes it part of a drag and not a plain hover.
        QMouseEvent move(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(video, &move);
        QTest::mouseRelease(video, Qt::LeftButton, Qt::NoModifier, to);
    };
    struct Case {
        const char *what;
        QPoint from, to;
        QRect zoom;
        QRectF area;
    };
    // Each drag starts from the zoom the previous one left. A QRect's right edge is left + width -
    // 1, so the first region ends at 499 and 449: 100/800 = 0.125, 150/600 = 0.25, 499/800 =
    // 0.62375 and 449/600 = 0.74833. The nested region of 200 x 150 ends at 299 and 299, giving
    // 0.37375 and 0.49833.
    const Case cases[] = {
        {"first region", {100, 150}, {499, 449}, QRect(100, 150, 400, 300), QRectF(QPointF(0.125, 0.25), QPointF(0.62375, 0.7483333))},
        // Half of the widget inside that region is half of the region.
        {"nested", {1, 1}, {400, 300}, QRect(100, 150, 200, 150), QRectF(QPointF(0.125, 0.25), QPointF(0.37375, 0.4983333))},
        // 16 x 16 pixels of the widget are 4 of the region: refused.
        {"nested too small", {400, 300}, {415, 315}, QRect(100, 150, 200, 150), QRectF(QPointF(0.125, 0.25), QPointF(0.37375, 0.4983333))},
        // Three pixels down is too little movement: the whole picture again.
        {"too short", {200, 200}, {300, 203}, QRect(), QRectF(0, 0, 1, 1)},
        {"first region again", {100, 150}, {499, 449}, QRect(100, 150, 400, 300), QRectF(QPointF(0.125, 0.25), QPointF(0.62375, 0.7483333))},
        {"a click", {300, 300}, {300, 300}, QRect(), QRectF(0, 0, 1, 1)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A refused small region keeps the present zoom, while too short a drag or a click returns
        // to the whole picture. That return is why the repeated first region gives its original
        // numbers and is not taken as nested.
        drag(c.from, c.to);
        EXPECT_EQ(player->zoomRect(), c.zoom);
        EXPECT_NEAR(player->lastViewArea().left(), c.area.left(), 1e-4);
        EXPECT_NEAR(player->lastViewArea().top(), c.area.top(), 1e-4);
        EXPECT_NEAR(player->lastViewArea().right(), c.area.right(), 1e-4);
        EXPECT_NEAR(player->lastViewArea().bottom(), c.area.bottom(), 1e-4);
        EXPECT_TRUE(player->dragRect().isNull());
    }
    // Zooming in once more gives the button something to undo: leaving zoom mode must restore the
    // whole picture and hand the fisheye button back.
    drag({100, 150}, {499, 449});
    btn("zoomBtn")->click();
    EXPECT_FALSE(player->zoomMode());
    EXPECT_TRUE(player->zoomRect().isNull());
    EXPECT_EQ(player->lastViewArea(), QRectF(0, 0, 1, 1));
    EXPECT_TRUE(btn("fishBtn")->isEnabled());
}

// Fisheye and zoom exclude each other in both directions. The zoom test checks that the fisheye
// button is off while zooming, and this one checks the opposite case.
TEST_F(FilePlayerTest, TheFisheyePanelTakesTheZoomAndSingleFrameButtonsAwayAndStopHidesIt)
{
    openAndWaitForPicture();
    btn("fishBtn")->click();
    EXPECT_TRUE(player->fisheyeShown());
    EXPECT_TRUE(player->fisheyePanel()->isVisible());
    EXPECT_FALSE(btn("zoomBtn")->isEnabled());
    EXPECT_FALSE(btn("single_stepBtn")->isEnabled());
    // Mouse events on the picture go to the dewarping while the panel shows.
    QTest::mouseClick(player->videoWidget(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 60));
    EXPECT_FALSE(player->zoomMode());
    btn("fishBtn")->click();
    EXPECT_FALSE(player->fisheyePanel()->isVisible());
    EXPECT_TRUE(btn("zoomBtn")->isEnabled());
    EXPECT_TRUE(btn("single_stepBtn")->isEnabled());

    // The panel is opened again so that stop() has to close it. The button's checked state must
    // follow, or its next click would switch the panel the wrong way.
    btn("fishBtn")->click();
    player->stop();
    EXPECT_FALSE(player->fisheyeShown());
    EXPECT_FALSE(player->fisheyePanel()->isVisible());
    EXPECT_FALSE(btn("fishBtn")->isChecked());

    // A second player is made with the option switched off. Its window is shown first, because a
    // child of a hidden window counts as invisible anyway and the check would prove nothing.
    FilePlayerOptions noFisheye;
    noFisheye.fisheyeButton = false;
    Widget_Menu_OpenVideo other(nullptr, noFisheye);
    other.show();
    EXPECT_FALSE(other.button(QStringLiteral("fishBtn"))->isVisible());
}

TEST_F(FilePlayerTest, StatusTextsEndPlaybackOnceAndAFailedCheckForgetsThePassword)
{
    openAndWaitForPicture();
    QListWidgetItem *item = player->itemOf(copy);
    ASSERT_NE(item, nullptr);
    // A landscape picture changes nothing; an unknown status neither.
    postStatus(R"({"status": "{\"frame_info\": {\"width\": 320, \"height\": 240}}"})");
    postStatus(R"({"status": "render picture"})");
    postStatus(R"(not json at all)");
    EXPECT_TRUE(player->isOpen());
    EXPECT_EQ(player->playState(), 0);

    postStatus(R"({"status": "file play end"})");
    EXPECT_FALSE(player->isOpen());
    EXPECT_EQ(player->playState(), 1);
    // A second end after the stop changes nothing.
    postStatus(R"({"status": "file play end"})");
    EXPECT_EQ(player->playState(), 1);

    // The clip plays with a password although it does not need one, which lets the test see the
    // password being stored for the row.
    player->play(item, QStringLiteral("secret-pass"));
    ASSERT_TRUE(player->isOpen());
    EXPECT_EQ(player->storedPassword(item), QStringLiteral("secret-pass"));
    // The failed check ends playback, drops the stored password and marks the row as encrypted
    // with the lock icon. All of this follows from the status alone, so a further attempt cannot
    // silently reuse the password that failed.
    postStatus(R"({"status": "check crc failed"})");
    EXPECT_FALSE(player->isOpen());
    EXPECT_EQ(lastToast(), QStringLiteral("t2396"));
    EXPECT_TRUE(player->storedPassword(item).isEmpty());
    EXPECT_TRUE(player->entryOf(copy)->isEncrypted());
    EXPECT_EQ(player->entryOf(copy)->iconName(), QStringLiteral("playback/playerlockitem"));
}

// Holds back the player's "file play end" reports, as a busy GUI thread
// does, until they are let through.
class EndHolder : public QObject {
public:
    // Returning true swallows the event before the player sees it, and false lets it pass. The
    // type is compared before the cast, because only events of this type are known to be
    // QDevDataEvent objects.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (int(event->type()) != DevEventType::LocalPlaybackStatus)
            return false;
        auto *report = static_cast<QDevDataEvent *>(event);
        if (!report->payload().contains("file play end"))
            return false;
        // The event is destroyed once it has been handled, so its payload and session tag are kept
        // instead of the event. The tag is needed to post the report again as belonging to its own
        // session.
        held.append({report->user, report->payload()});
        return true;
    }
    QList<QPair<void *, QByteArray>> held;
};

// Reproduces a race on purpose: the first file's end is held back, the second file is opened, and
// the old report is then delivered. The player has to recognise by the tag that it belongs to a
// session that is gone.
TEST_F(FilePlayerTest, TheLateEndOfTheFileBeforeDoesNotStopTheNextFile)
{
    const QString second = dir.file(QStringLiteral("Dev_Cam_clip_2.rf"));
    ASSERT_TRUE(QFile::copy(clip, second));
    EndHolder holder;
    player->installEventFilter(&holder);
    openAndWaitForPicture();
    for (int i = 0; i < 4; ++i)
        player->fast();
    // Four steps reach x16, so the end comes quickly. As the report is held, the player still
    // counts as open although the file has run out.
    ASSERT_TRUE(yd::test::waitUntil([&] { return !holder.held.isEmpty(); }, 20000)) << "no end of the first file";
    ASSERT_TRUE(player->isOpen());

    // The operator opens the next file before the first one's end is handled.
    player->addFile(second, false);
    player->itemDoubleClicked(player->itemOf(second));
    ASSERT_TRUE(player->isOpen()) << lastToast().toStdString();
    ASSERT_EQ(player->playState(), 0);
    // The filter has to go before the events are posted again, otherwise it would catch them a
    // second time. It would also hold back the second file's own end, which the last part waits
    // for.
    player->removeEventFilter(&holder);
    // The old tag is used here, not player->statusTag(), which by now names the second file's
    // session and would make the report a valid one.
    for (const auto &late : holder.held)
        QApplication::postEvent(player.get(),
                                new QDevDataEvent(DevEventType::LocalPlaybackStatus, late.second.constData(), late.first));
    QApplication::sendPostedEvents(player.get(), DevEventType::LocalPlaybackStatus);
    EXPECT_TRUE(player->isOpen()) << "the first file's end stopped the second";
    EXPECT_EQ(player->playState(), 0);

    // The second file's own end still stops it.
    for (int i = 0; i < 4; ++i)
        player->fast();
    // This guards against the opposite mistake, ignoring end reports altogether. The second file's
    // report carries the current tag and must still stop the player.
    EXPECT_TRUE(yd::test::waitUntil([&] { return !player->isOpen(); }, 20000)) << "no end of the second file";
    EXPECT_EQ(player->playState(), 1);
}

TEST_F(FilePlayerTest, FilesThatCannotBePlayedSayWhyAndOpenNothing)
{
    struct Case {
        const char *name;
        QByteArray bytes;  // empty: the file is not made
        int kind;
        QString toast;
        bool zoomShown;
    };
    // The kind comes from the leading bytes and the message from the cause: a file that is absent,
    // a bad file with an AVI suffix in either case, or any other bad file. The vendor's mark in
    // hik.mp4 outweighs its suffix and also hides the zoom button, even though the file does not
    // play.
    const Case cases[] = {
        {"missing.rf", QByteArray(), RecordFileUnreadable, QStringLiteral("t1120"), true},
        {"garbage.avi", QByteArray(300, 'x'), RecordFileOwn, QStringLiteral("t653"), true},
        {"garbage.AVI", QByteArray(300, 'x'), RecordFileOwn, QStringLiteral("t653"), true},
        {"garbage.mp4", QByteArray(300, 'x'), RecordFileOwn, QStringLiteral("t654"), true},
        {"short.rf", QByteArray("ALYD"), RecordFileOwn, QStringLiteral("t654"), true},
        {"hik.mp4", QByteArray("IMKH") + QByteArray(300, '\0'), RecordFileHikvision, QStringLiteral("t654"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Several cases expect the same text. Without clearing it, a case that showed no toast at
        // all would pass on the one left by the case before.
        lrtest::clearLastToast();
        const QString path = dir.file(QString::fromLatin1(c.name));
        if (!c.bytes.isEmpty()) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.bytes);
        }
        player->addFile(path, true);
        EXPECT_FALSE(player->isOpen());
        EXPECT_EQ(player->fileType(), c.kind);
        EXPECT_EQ(lastToast(), c.toast);
        EXPECT_EQ(btn("zoomBtn")->isVisibleTo(player.get()), c.zoomShown);
        EXPECT_FALSE(player->videoWidget()->isPlaying());
        EXPECT_EQ(player->playState(), 1);
    }
    // The good file still plays after them.
    player->addFile(copy, false);
    // The failures must leave nothing behind that blocks a later file. Adding and playing are
    // separate steps here, unlike in the cases above.
    player->play(player->itemOf(copy));
    EXPECT_TRUE(player->isOpen());
}

// Follows the list through repeats, search and removal while a file is playing, and checks that
// only the removal of the current row touches playback.
TEST_F(FilePlayerTest, TheListIgnoresRepeatsRemovesRowsAndFindsNamesAfterTyping)
{
    const QString second = dir.file(QStringLiteral("b.rf"));
    ASSERT_TRUE(QFile::copy(clip, second));
    player->addFile(copy, true);
    ASSERT_TRUE(player->isOpen());
    // Adding a path that is already listed makes no second row, so the count is 2 after three
    // calls.
    player->addFile(copy, true);
    player->addFile(second, false);
    EXPECT_EQ(player->listWidget()->count(), 2);
    EXPECT_EQ(player->listedFiles().size(), 2);
    EXPECT_EQ(player->listWidget()->currentItem(), player->itemOf(copy)) << "a new row does not take the playing one's place";
    EXPECT_EQ(player->listWidget()->currentItem()->toolTip(), QFileInfo(copy).absoluteFilePath());
    EXPECT_EQ(player->listWidget()->currentItem()->sizeHint(), QSize(250, 66));

    // Searching waits for the typing to stop.
    player->hideListWidget();
    EXPECT_TRUE(player->searchEdit()->isVisible());
    EXPECT_TRUE(player->listWidget()->isVisible());
    EXPECT_EQ(player->button(QStringLiteral("showOrHideBtn"))->property("iconName").toString(),
              QStringLiteral("playback/LeftTimeline"));
    // The letter b occurs in b.rf but not in Dev_Cam_clip.rf, so exactly one of the two rows
    // should remain. Until the search timer has run out, both are still shown.
    QTest::keyClicks(player->searchEdit(), QStringLiteral("b"));
    EXPECT_TRUE(player->searchTimer()->isActive());
    EXPECT_FALSE(player->itemOf(copy)->isHidden());
    ASSERT_TRUE(yd::test::waitUntil([&] { return !player->searchTimer()->isActive(); }, 5000));
    EXPECT_TRUE(player->itemOf(copy)->isHidden());
    EXPECT_FALSE(player->itemOf(second)->isHidden());
    player->searchEdit()->clear();
    // Searching directly with the emptied field saves waiting for the timer and must bring all
    // rows back.
    player->SearchItem();
    EXPECT_FALSE(player->itemOf(copy)->isHidden());

    // Removing another row leaves playback alone; removing the current row stops it.
    emit player->entryOf(second)->remoteCurItem(player->entryOf(second));
    EXPECT_TRUE(player->isOpen());
    EXPECT_EQ(player->listWidget()->count(), 1);
    emit player->entryOf(copy)->remoteCurItem(player->entryOf(copy));
    EXPECT_FALSE(player->isOpen());
    EXPECT_EQ(player->listWidget()->count(), 0);
    EXPECT_TRUE(player->listedFiles().isEmpty());
}

TEST_F(FilePlayerTest, ADropOnThePictureAddsTheFirstFileWithAPlayableSuffixAndPlaysIt)
{
    const QString upper = dir.file(QStringLiteral("UPPER.MP4"));
    const QString text = dir.file(QStringLiteral("notes.txt"));
    for (const QString &p : {upper, text}) {
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString other = dir.file(QStringLiteral("other.rf"));
    ASSERT_TRUE(QFile::copy(clip, other));
    QMimeData mime;
    // The order of the paths is the test. The text file and the upper-case suffix come first and
    // must be passed over, and of the two playable files only the earlier one may be added. The
    // later one shows that the search ends at the first match.
    mime.setUrls({QUrl::fromLocalFile(text), QUrl::fromLocalFile(upper), QUrl::fromLocalFile(copy),
                  QUrl::fromLocalFile(other)});
    const QPoint inside = player->videoWidget()->geometry().center();
    const QPoint outside = player->videoWidget()->geometry().bottomRight() + QPoint(5, 40);

    // Moves and drops go to the widget that took the drag's entry.
    QDragEnterEvent enter(inside, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(player.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    // Entering the window is accepted as a whole, while moves and drops are judged by their place:
    // outside the picture they are refused and nothing is listed.
    QDragMoveEvent moveOut(outside, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(player.get(), &moveOut);
    EXPECT_FALSE(moveOut.isAccepted());
    QDropEvent dropOut(outside, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(player.get(), &dropOut);
    EXPECT_EQ(player->listWidget()->count(), 0);

    // A drop ends the drag: the next one enters again.
    QDragEnterEvent enterAgain(inside, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(player.get(), &enterAgain);
    QDragMoveEvent moveIn(inside, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(player.get(), &moveIn);
    EXPECT_TRUE(moveIn.isAccepted());
    QDropEvent drop(inside, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(player.get(), &drop);
    EXPECT_EQ(player->listedFiles(), QStringList{copy}) << "full path, first playable suffix, exact case";
    EXPECT_TRUE(player->isOpen());

    QMimeData none;
    // With no playable suffix among the files, the move is refused even over the picture, so the
    // refusal depends on the content as well as on the place.
    none.setUrls({QUrl::fromLocalFile(text), QUrl::fromLocalFile(upper)});
    QDragEnterEvent enterNone(inside, Qt::CopyAction, &none, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(player.get(), &enterNone);
    QDragMoveEvent moveNone(inside, Qt::CopyAction, &none, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(player.get(), &moveNone);
    EXPECT_FALSE(moveNone.isAccepted());
}

TEST_F(FilePlayerTest, TheMainWindowsFrameOpensTheFileAndClosingItStopsAndEmptiesTheList)
{
    QWidget mainWindow;
    mainWindow.resize(1400, 900);
    mainWindow.show();
    // The hook captures the local window by reference. It is cleared again right after use, before
    // the window goes out of scope, so that no later caller reaches a destroyed widget.
    LocalRecordHooks::get().openVideoFile = [&](const QString &path) {
        openFileInPlayer(path, &mainWindow, FilePlayerOptions());
    };
    // Whatever goes wrong below, the frame's modal run ends.
    QTimer::singleShot(30000, [] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<Dialog_Base *>(w))
                d->closeDialog();
    });
    Widget_Menu_OpenVideo *shown = nullptr;
    bool wasOpen = false;
    QString title;
    // The call that opens the file does not return while the frame is open. This zero timer is
    // queued beforehand and fires inside the frame's own event loop, which is the only chance to
    // look at the player while it is shown. Results go into the variables above and are checked
    // after the run.
    QTimer::singleShot(0, [&] {
        auto *frame = qobject_cast<Dialog_Base *>(QApplication::activeModalWidget());
        if (!frame)
            return;
        title = frame->titleBar()->titleLabel()->text();
        shown = qobject_cast<Widget_Menu_OpenVideo *>(frame->content());
        if (!shown) {
            frame->closeDialog();
            return;
        }
        wasOpen = shown->isOpen();
        const QString out = yd::test::binDir() + QStringLiteral("/../screenshots/localrecord");
        QDir().mkpath(out);
        // The result of this wait is not checked, since it only gives the screenshot a picture and
        // a moved slider. The test itself does not depend on it.
        yd::test::waitUntil([&] { shown->OnTimer(); return shown->slider()->value() > 1; }, 5000);
        shown->hideListWidget();
        EXPECT_TRUE(frame->grab().save(out + QStringLiteral("/file_player.png")));
        // Clicking the close button is what ends the modal run and lets the opening call below
        // return.
        frame->titleBar()->closeButton()->click();
    });
    LocalRecordHooks::get().openVideoFile(copy);
    LocalRecordHooks::get().openVideoFile = nullptr;
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(title, QStringLiteral("t2273"));
    EXPECT_TRUE(wasOpen);
    // The player object is still read after the frame has closed, so this relies on closing not
    // destroying it. Closing must have stopped the file and emptied the list.
    EXPECT_FALSE(shown->isOpen());
    EXPECT_EQ(shown->listWidget()->count(), 0);
}

TEST_F(FilePlayerTest, Mp4AndAviFilesFromFfmpegPlayWithTheirLengthSeekAndSnapshot)
{
    struct Case {
        const char *name;
        QStringList codecs;
        QString begin;  // empty: the file names no creation time
    };
    // B-frames are switched off and every 25th picture is a key frame in the H.264 files, which
    // gives a seek a starting point in each second. The third file has no sound track, and only
    // the first names a creation time, which must come back as its begin time.
    const Case cases[] = {
        {"h264_aac.mp4",
         {"-c:v", "libx264", "-preset", "ultrafast", "-bf", "0", "-g", "25", "-pix_fmt", "yuv420p", "-c:a", "aac",
          "-metadata", "creation_time=2024-03-01T10:00:00.000000Z"},
         QStringLiteral("2024-03-01 10:00:00")},
        {"h264_alaw.avi",
         {"-c:v", "libx264", "-preset", "ultrafast", "-bf", "0", "-g", "25", "-pix_fmt", "yuv420p", "-c:a",
          "pcm_alaw"},
         QString()},
        {"mjpeg.avi", {"-c:v", "mjpeg", "-q:v", "5", "-pix_fmt", "yuvj420p", "-an"}, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.file(QString::fromLatin1(c.name));
        QStringList args{"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25", "-f", "lavfi", "-i",
                         "sine=frequency=440:sample_rate=8000", "-t", "6"};
        // The codec options follow the two generated inputs, so ffmpeg applies them to the output
        // file.
        ASSERT_FALSE(ydplay_test::ffmpeg(args + c.codecs, path).isEmpty());
        player->addFile(path, true);
        ASSERT_TRUE(player->isOpen()) << lastToast().toStdString();
        EXPECT_EQ(player->fileType(), RecordFileOwn);
        EXPECT_EQ(utc(player->beginTime()).secsTo(utc(player->endTime())), 6);
        if (!c.begin.isEmpty()) {
            EXPECT_EQ(player->beginTime(), c.begin);
        }
        EXPECT_EQ(player->entryOf(path)->timeLabel()->text(), QStringLiteral("00:00:06"));
        ASSERT_TRUE(yd::test::waitUntil([&] {
            player->OnTimer();
            return player->playedTime() != player->beginTime();
        }, 20000));
        // 500 of 1000 is the middle of six seconds, so the position must reach second 3. Playing
        // goes on during the wait, hence the upper bound of 5.
        player->videoSliderReleased(500);
        ASSERT_TRUE(yd::test::waitUntil([&] { return playedSeconds() >= 3; }, 10000)) << playedSeconds();
        EXPECT_LE(playedSeconds(), 5);
        player->capture();
        const QImage shot(lastToast());
        EXPECT_EQ(shot.size(), QSize(320, 240)) << lastToast().toStdString();
        player->setSoundResp(true);
        // The sound switch is the player's own state and turns on for the silent file too.
        // Stopping has to switch it off again, so the next file starts muted.
        EXPECT_TRUE(player->soundOpen());
        player->stop();
        EXPECT_FALSE(player->soundOpen());
    }
}

TEST_F(FilePlayerTest, ARecordingConvertsToMp4AndAviThatFfprobeReadsWithItsFramesAndLength)
{
    if (QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty())
        GTEST_SKIP() << "ffprobe is not installed";
    for (const char *name : {"saved.mp4", "saved.avi", "saved.AVI"}) {
        SCOPED_TRACE(name);
        const QString target = dir.file(QString::fromLatin1(name));
        const YdPlayPort port = YdPlayCreatePlayInstance(YDPLAY_KIND_FILE);
        ASSERT_NE(port, 0u);
        // The progress callback is a plain function pointer, so its lambda cannot capture and has
        // to reach a static. It is atomic so that the callback may run on another thread, and it
        // is reset for every target.
        static std::atomic<int> last{0};
        last = 0;
        ASSERT_EQ(YdPlayConvertFileStart(port, copy.toUtf8().constData(), target.toUtf8().constData(), nullptr,
                                         [](int progress, void *) {
                                             last = progress;
                                             return 0;
                                         }),
                  0);
        // 100 means finished and -1 failed. Waiting for either lets a failure show at once and not
        // after thirty seconds; the next line then tells the two apart.
        ASSERT_TRUE(yd::test::waitUntil([] { return last == 100 || last == -1; }, 30000));
        EXPECT_EQ(last.load(), 100);
        YdPlayConvertFileStop(port);
        YdPlayDestroyPlayInstance(port);
        QProcess probe;
        // With -count_frames ffprobe decodes the stream and counts the pictures itself, so the
        // result does not rest on what the file's header claims. It writes the count and the
        // duration as JSON strings, which is why they go through toString() below.
        probe.start(QStringLiteral("ffprobe"),
                    {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                     "stream=codec_name,nb_read_frames:format=format_name,duration", "-of", "json", target});
        ASSERT_TRUE(probe.waitForFinished(30000));
        const QJsonObject info = QJsonDocument::fromJson(probe.readAllStandardOutput()).object();
        const QJsonObject stream = info.value("streams").toArray().at(0).toObject();
        EXPECT_EQ(stream.value("codec_name").toString(), QStringLiteral("h264"));
        EXPECT_EQ(stream.value("nb_read_frames").toString().toInt(), kClipSeconds * 25 + 1);
        const QString format = info.value("format").toObject().value("format_name").toString();
        // For an MP4 ffprobe names a whole family of formats, separated by commas, so the text is
        // searched and not compared. The name "saved.AVI" does not end in mp4 and is expected to
        // be an AVI.
        EXPECT_TRUE(format.contains(QString::fromLatin1(name).endsWith("mp4") ? "mp4" : "avi")) << format.toStdString();
        EXPECT_NEAR(info.value("format").toObject().value("duration").toString().toDouble(), kClipSeconds, 0.5);
    }
}

TEST_F(FilePlayerTest, TheSoundOfARecordingGoesIntoItsMp4AndAviCopies)
{
    if (QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty())
        GTEST_SKIP() << "ffprobe is not installed";
    // Ten seconds of AAC at 16 kHz beside the clip's pictures, in time order.
    const QByteArray adts = ydplay_test::ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=16000", "-t",
                                                 QString::number(kClipSeconds), "-c:a", "aac", "-f", "adts"},
                                                dir.file(QStringLiteral("sound.aac")));
    const std::vector<QByteArray> units = ydplay_test::splitAdts(adts);
    // Ten seconds of AAC at 16 kHz make about 156 units of 1024 samples. The check stops the test
    // early if ffmpeg produced little or nothing.
    ASSERT_GT(units.size(), 100u);
    const auto pictures = ydplay_test::videoClip(2, kClipSeconds * 25 + 1, 25, 25, 320, 240, kClipStart, dir.path());
    std::vector<ydplay_test::Bytes> frames;
    std::size_t v = 0, a = 0;
    while (v < pictures.size() || a < units.size()) {
        // One AAC unit of 1024 samples lasts 1024 / 16000 s, which is 64000 microseconds, and a
        // picture at 25 a second lasts 40000.
        const quint64 soundAt = kClipStart + quint64(a) * 64000;
        const quint64 pictureAt = kClipStart + quint64(v) * 40000;
        // Merges the two lists by time, and a picture goes first when both have the same stamp.
        // The record begins with picture 0, sound 0 at 0, picture 1 at 40000, sound 1 at 64000,
        // pictures 2 and 3 at 80000 and 120000, then sound 2 at 128000. When one list is used up,
        // the rest of the other follows.
        if (a < units.size() && (v >= pictures.size() || soundAt < pictureAt)) {
            frames.push_back(ydplay_test::audioFrame(10, quint32(a), soundAt, 16000, units[a], false));
            ++a;
        } else {
            frames.push_back(pictures[v++]);
        }
    }
    const QString rec = dir.file(QStringLiteral("with_sound.rf"));
    {
        ydplay::RecordWriter w;
        ASSERT_TRUE(w.create(rec.toStdString()));
        for (const auto &f : frames)
            w.write(f.data(), f.size());
        ASSERT_TRUE(w.close());
    }
    for (const char *name : {"sound.mp4", "sound.avi"}) {
        SCOPED_TRACE(name);
        const QString target = dir.file(QString::fromLatin1(name));
        const YdPlayPort port = YdPlayCreatePlayInstance(YDPLAY_KIND_FILE);
        static std::atomic<int> last{0};
        last = 0;
        ASSERT_EQ(YdPlayConvertFileStart(port, rec.toUtf8().constData(), target.toUtf8().constData(), nullptr,
                                         [](int progress, void *) {
                                             last = progress;
                                             return 0;
                                         }),
                  0);
        ASSERT_TRUE(yd::test::waitUntil([] { return last == 100 || last == -1; }, 30000));
        EXPECT_EQ(last.load(), 100);
        YdPlayConvertFileStop(port);
        YdPlayDestroyPlayInstance(port);
        QProcess probe;
        probe.start(QStringLiteral("ffprobe"), {"-v", "error", "-count_frames", "-show_entries",
                                                "stream=codec_type,codec_name,nb_read_frames,sample_rate", "-of",
                                                "json", target});
        ASSERT_TRUE(probe.waitForFinished(30000));
        const QJsonArray streams = QJsonDocument::fromJson(probe.readAllStandardOutput()).object().value("streams").toArray();
        ASSERT_EQ(streams.size(), 2);
        QJsonObject video, audio;
        // The streams are sorted by their type and not by position, so their order in the file
        // does not matter.
        for (const QJsonValue &s : streams)
            (s.toObject().value("codec_type").toString() == "audio" ? audio : video) = s.toObject();
        EXPECT_EQ(video.value("nb_read_frames").toString().toInt(), kClipSeconds * 25 + 1);
        EXPECT_EQ(audio.value("codec_name").toString(), QStringLiteral("aac"));
        EXPECT_EQ(audio.value("sample_rate").toString(), QStringLiteral("16000"));
        // Every sound unit from the first picture on.
        EXPECT_GE(audio.value("nb_read_frames").toString().toInt(), int(units.size()) - 2);
    }
}

// Files that start with a vendor's mark are recognised by it and played by that vendor's player,
// whose positions count in seconds instead of wall-clock times.
TEST_F(FilePlayerTest, VendorFilesPlayThroughTheirOwnPlayersWithPositionsInSeconds)
{
    struct Case {
        const char *name;
        QByteArray mark;
        QStringList body;  // ffmpeg's output options for what follows the mark
        int kind;
    };
    const Case cases[] = {
        // The vendor's mark and the rest of its 40-byte header, then a program stream.
        {"hik_record.mp4", QByteArray("IMKH") + QByteArray(36, '\0'),
         {"-c:v", "mpeg2video", "-g", "25", "-f", "vob"}, RecordFileHikvision},
        {"dahua_record.dav", QByteArray("DHAV") + QByteArray(36, '\0'),
         {"-c:v", "libx264", "-preset", "ultrafast", "-bf", "0", "-g", "25", "-pix_fmt", "yuv420p", "-f", "mpegts"},
         RecordFileDahua},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray body = ydplay_test::ffmpeg(
            QStringList{"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25", "-t", "6"} + c.body, dir.file("body.bin"));
        ASSERT_FALSE(body.isEmpty());
        const QString path = dir.file(QString::fromLatin1(c.name));
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.mark + body);
        }
        player->addFile(path, true);
        ASSERT_TRUE(player->isOpen()) << lastToast().toStdString();
        EXPECT_EQ(player->fileType(), c.kind);
        EXPECT_FALSE(btn("zoomBtn")->isVisibleTo(player.get()));
        // The end is the plain number 6 here. The row stores it unchanged in its millisecond field
        // and has no valid length to show, whereas the player's own label works in seconds and
        // shows 00:00:06.
        EXPECT_EQ(player->totalSeconds(), 6u);
        EXPECT_EQ(player->entryOf(path)->timeLabel()->text(), QStringLiteral("invalid File"));
        EXPECT_EQ(player->entryOf(path)->endTimeMs(), 6u) << "the row keeps the vendor's end as told";
        EXPECT_EQ(player->timeLabel()->text(), QStringLiteral("00:00:00/00:00:06"));
        ASSERT_TRUE(yd::test::waitUntil([&] {
            player->OnTimer();
            return player->slider()->value() > 1;
        }, 20000));
        EXPECT_TRUE(player->timeLabel()->text().endsWith(QLatin1String("/00:00:06")));
        // Snapshots are named by the moment taken, in its day folder, and
        // the second does not overwrite the first.
        const QDateTime before = yd::Clock::instance().now();
        QStringList shots;
        for (int i = 0; i < 2; ++i) {
            player->capture();
            shots << lastToast();
        }
        const QDateTime after = yd::Clock::instance().now();
        for (const QString &shot : shots) {
            const QFileInfo info(shot);
            EXPECT_TRUE(info.isFile()) << shot.toStdString();
            const QString day = info.dir().dirName();
            // Both days are accepted because midnight may fall between the two readings.
            EXPECT_TRUE(day == formatDateTime(before, "yyyyMMdd") || day == formatDateTime(after, "yyyyMMdd"))
                << shot.toStdString();
            EXPECT_EQ(info.dir().path(), pictureRoot + "/Manual Capture/" + day);
            const QDateTime named = parseDateTime(info.baseName().left(14), "yyyyMMddhhmmss");
            EXPECT_TRUE(named.isValid()) << shot.toStdString();
            // The name holds whole seconds. A capture at 12:00:00.900 is named 12:00:00, which
            // lies before a `before` of 12:00:00.850, so up to 999 ms have to be allowed.
            EXPECT_GE(named, before.addMSecs(-999));
            EXPECT_LE(named, after);
        }
        // The two captures usually fall into the same second, so the name must hold something
        // beyond the time to keep them apart.
        EXPECT_NE(shots[0], shots[1]);
        player->stop();
        EXPECT_FALSE(player->isOpen());
    }
}

namespace {

// Mean absolute difference of two pictures of one size, per channel value.
double pictureDistance(const QImage &a, const QImage &b)
{
    // Both pictures are brought to 32 bits a pixel first, so that a line can be read as an array
    // of QRgb whatever format the file had.
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    if (x.size() != y.size() || x.isNull())
        return 1e9;
    // Each channel by shifts, not qRed()/qAbs(): the suites' code is not
    // optimised, and nine calls a pixel were most of this suite's time.
    double sum = 0;
    const int width = x.width();
    for (int row = 0; row < x.height(); ++row) {
        const QRgb *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const QRgb *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        qint64 line = 0;
        for (int col = 0; col < width; ++col) {
            const QRgb u = p[col], v = q[col];
            // Shifts of 0, 8 and 16 pick blue, green and red, and the loop ends before the alpha
            // byte. A picture that differs by 10 in every channel therefore has a distance of
            // exactly 10.
            for (int shift = 0; shift < 24; shift += 8) {
                const int d = int((u >> shift) & 0xff) - int((v >> shift) & 0xff);
                line += d < 0 ? -d : d;
            }
        }
        sum += double(line);
    }
    return sum / (3.0 * x.width() * x.height());
}

// The reference frame nearest to `shot`, or -1.
int nearestFrame(const QImage &shot, const QList<QImage> &frames)
{
    int best = -1;
    double bestDistance = 1e9;
    for (int i = 0; i < frames.size(); ++i) {
        const double d = pictureDistance(shot, frames[i]);
        // The comparison is strict, so the earlier of two equally near frames wins. A null shot
        // has distance 1e9 to every frame, which is not below the start value, and the result
        // stays -1.
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

} // namespace

// testsrc draws a moving picture with a frame counter: each single step's
// snapshot is the next frame of the file, found among the frames ffmpeg
// decodes from the same stream; snapshots of playing video move.
TEST_F(FilePlayerTest, EachSingleStepShowsTheNextFrameAndGrabbedPicturesMove)
{
    // The clip gets a folder of its own, because videoClip() leaves its stream there as clip.h264
    // and ffmpeg writes the numbered pictures beside it.
    const QString folder = dir.file("steps");
    QDir().mkpath(folder);
    constexpr int kFrames = 3 * 25;
    const auto units = ydplay_test::videoClip(2, kFrames, 25, 25, 320, 240, kClipStart, folder);
    ASSERT_EQ(int(units.size()), kFrames);
    const QString rec = dir.file("Dev_Cam_steps.rf");
    {
        ydplay::RecordWriter w;
        ASSERT_TRUE(w.create(rec.toStdString()));
        for (const auto &f : units)
            w.write(f.data(), f.size());
        ASSERT_TRUE(w.close());
    }
    // The same stream decoded by ffmpeg, one picture per frame.
    QProcess decode;
    decode.start("ffmpeg", {"-nostdin", "-loglevel", "error", "-i", folder + "/clip.h264", folder + "/f%03d.png"});
    ASSERT_TRUE(decode.waitForFinished(60000) && decode.exitCode() == 0) << decode.readAllStandardError().constData();
    QList<QImage> frames;
    // ffmpeg numbers its pictures from 1 and the list counts from 0, so f001.png is frame 0. If
    // the last one loads, the decoding reached the end of the clip.
    for (int i = 1; i <= kFrames; ++i)
        frames << QImage(QStringLiteral("%1/f%2.png").arg(folder).arg(i, 3, 10, QChar('0')));
    ASSERT_FALSE(frames.last().isNull());

    player->addFile(rec, true);
    ASSERT_TRUE(player->isOpen()) << lastToast().toStdString();
    // The toast is cleared first, so a capture that shows nothing yields a null image and not the
    // picture taken before.
    auto snapshot = [&] {
        lrtest::clearLastToast();
        player->capture();
        return QImage(lastToast());
    };
    // Playing: two pictures grabbed half a second apart differ.
    ASSERT_TRUE(yd::test::waitUntil([&] { return !snapshot().isNull(); }, 20000));
    const int firstPlaying = nearestFrame(snapshot(), frames);
    // Half a second is about twelve frames at normal speed, far enough for the nearest frame to
    // change clearly.
    QTest::qWait(500);
    const int laterPlaying = nearestFrame(snapshot(), frames);
    EXPECT_GT(laterPlaying, firstPlaying) << "the picture moves while the file plays";

    // Single steps: the first stops on some frame, each further one shows
    // the frame after it.
    player->single_step();
    ASSERT_TRUE(player->singleFrame());
    QTest::qWait(200);
    int previous = nearestFrame(snapshot(), frames);
    ASSERT_GE(previous, 0);
    // The frame on which the first step stops depends on how far playback had come. The second
    // condition ends the loop when the clip has no further frame to step to.
    for (int step = 0; step < 4 && previous + 1 < kFrames; ++step) {
        SCOPED_TRACE(step);
        player->single_step();
        QImage shot;
        int now = previous;
        // The step lands when the player has drawn it; nothing moves by itself.
        ASSERT_TRUE(yd::test::waitUntil([&] {
            shot = snapshot();
            now = nearestFrame(shot, frames);
            return now != previous;
        }, 5000)) << "frame " << previous;
        // The wait ends on any change of frame, so this check is the one that notices a skipped or
        // repeated frame.
        EXPECT_EQ(now, previous + 1);
        // The nearest frame might still be a poor match. A mean difference below 8 of 255 levels
        // leaves room for colour conversion but not for another picture.
        EXPECT_LT(pictureDistance(shot, frames[now]), 8.0) << "the snapshot is that frame";
        // If the file were still playing, 300 ms would move it on by seven frames.
        QTest::qWait(300);
        EXPECT_EQ(nearestFrame(snapshot(), frames), now) << "a single frame stays until the next step";
        previous = now;
    }
}

// A clip long enough for the fastest speed to run for two wall seconds.
TEST_F(FilePlayerTest, ThePlayedTimeFollowsEachOfTheNineSpeeds)
{
    const QString folder = dir.file("long");
    QDir().mkpath(folder);
    constexpr int kSeconds = 90;
    // At x16 two seconds of waiting use up 32 seconds of the file, so 90 seconds keep the end well
    // out of reach. The small picture size keeps the work of making and decoding 2251 frames low.
    const auto units = ydplay_test::videoClip(2, kSeconds * 25 + 1, 25, 25, 160, 120, kClipStart, folder);
    ASSERT_FALSE(units.empty());
    const QString rec = dir.file("Dev_Cam_long.rf");
    {
        ydplay::RecordWriter w;
        ASSERT_TRUE(w.create(rec.toStdString()));
        for (const auto &f : units)
            w.write(f.data(), f.size());
        ASSERT_TRUE(w.close());
    }
    player->addFile(rec, true);
    ASSERT_TRUE(player->isOpen()) << lastToast().toStdString();
    ASSERT_TRUE(yd::test::waitUntil([&] {
        player->OnTimer();
        return !player->playedTime().isEmpty();
    }, 20000));
    struct Case {
        int index;   // speed code: 1 = 1/16 ... 5 = normal ... 9 = 16x
        double rate;
    } cases[] = {{1, 1.0 / 16}, {2, 1.0 / 8}, {3, 1.0 / 4}, {4, 1.0 / 2}, {5, 1},
                 {6, 2},        {7, 4},        {8, 8},        {9, 16}};
    // Steps one speed at a time from wherever the index is. The target has to lie between 1 and 9,
    // since fast() and slow() stop changing the index at those ends and the loop would not finish.
    auto setSpeed = [&](int index) {
        while (player->speedIndex() < index)
            player->fast();
        while (player->speedIndex() > index)
            player->slow();
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.index);
        // From the start at normal speed, until the played second turns:
        // then the case's speed, from the start of a second.
        player->videoSliderReleased(0);
        setSpeed(5);
        QTest::qWait(300);
        const qint64 start = playedSeconds();
        // Waiting for the second to turn puts the measurement close to the start of a second. From
        // an unknown place within it, the whole-second readings would be uncertain at both ends.
        ASSERT_TRUE(yd::test::waitUntil([&] { return playedSeconds() != start; }, 3000));
        setSpeed(c.index);
        ASSERT_EQ(player->speedIndex(), c.index);
        const qint64 before = playedSeconds();
        QElapsedTimer wall;
        wall.start();
        QTest::qWait(c.rate < 1 ? 3000 : 2000);
        const qint64 moved = playedSeconds() - before;
        // The expected distance uses the time that really passed, as qWait() may take longer than
        // asked.
        const double expected = c.rate * wall.elapsed() / 1000.0;
        // Whole seconds are read, from the start of one: the run's whole
        // seconds, or one more, with a tenth of slack for the wall's own.
        EXPECT_GE(moved, qint64(std::floor(expected * 0.9))) << "expected " << expected;
        EXPECT_LE(moved, qint64(std::floor(expected * 1.1)) + 1) << "expected " << expected;
    }
}
