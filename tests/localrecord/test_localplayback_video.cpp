// A local playback cell playing real record files through the device layer's
// local sessions and the player: opening from the valid files only, stopping,
// the speed ladders, seeks, status texts, the digital zoom, pictures and
// clips, drops, the current cell, a device's logout, and the draw callback
// that never reaches a cell after its session is gone.
#include "date_text.h"
#include "localplayback_fixture.h"

#include "devevents.h"
#include "deviceiteminfo.h"
#include "language_text.h"
#include "playbacksurface.h"
#include "widget_localplayback_timectrl.h"
#include "widget_localplayback_video.h"
#include "ydchanneldata.h"
#include "ydlocalrecordfileinfo.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

#include <cstring>

using lptest::LocalPlaybackTest;
using yd::test::waitUntil;

namespace {

// Must match the text the cell shows for its played time, as played() parses that text back with
// it.
const QString cellTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

// Sets up one cell at window 0 and one channel, with a time line that the cells share, each on the
// row of its window index. Tests that need a second cell put it into `other`, so that TearDown
// deletes it in the right order.
class LocalPlaybackCell : public LocalPlaybackTest {
protected:
    void SetUp() override
    {
        LocalPlaybackTest::SetUp();
        // An empty list means no recordings could be made. The skip then leaves before the line
        // and the cell exist; the test body does not run, but TearDown does and meets null
        // pointers, which reset() accepts.
        files = recordings(2);
        if (files.isEmpty())
            GTEST_SKIP() << "ffmpeg is not installed";
        line.reset(new Widget_LocalPlayback_TimeCtrl);
        line->resize(900, 140);
        channel = addChannel(1);
        cell.reset(newCell(0));
    }
    void TearDown() override
    {
        // The cells hold a plain pointer to the time line, so they have to be deleted before it.
        cell.reset();
        other.reset();
        line.reset();
        LocalPlaybackTest::TearDown();
    }
    // The cell has no parent, so the caller owns it and keeps it in a unique_ptr. `line` must
    // exist by then. All cells made here share `holder`, which makes them cells of one page.
    Widget_LocalPlayback_Video *newCell(int index)
    {
        auto *c = new Widget_LocalPlayback_Video(nullptr, &holder);
        c->setWindowIndex(index);
        c->setTimeCtrl(line.get());
        c->resize(480, 360);
        c->show();
        return c;
    }
    // Gives the cell the two recordings (10:00:00 and 10:01:00, 20 s each)
    // and waits until they are on its time-line row.
    // Without `secondValid` the second row is incomplete and its file gone,
    // so the check cannot give it times.
    void fill(Widget_LocalPlayback_Video *c, bool secondValid = true)
    {
        c->setChannel(channel);
        c->setSearchRange(dayTime(0, 0), dayTime(23, 59, 59));
        c->addFoundFiles({row(files[0], dayTime(10, 0), 20, channel->row.ID),
                          row(secondValid ? files[1] : dir.file("rec/20240315/gone.rf"), dayTime(10, 1), 20,
                              channel->row.ID, secondValid)});
        // The spy is set up before the call because the signal may already come during it. wait()
        // sees only later emissions, hence the look at count() first.
        QSignalSpy placed(c, &Widget_LocalPlayback_Video::repairFileFinish);
        c->resetTimeCtrlBarRespone();
        ASSERT_TRUE(placed.count() > 0 || placed.wait(10000));
    }
    // Opens the cell and waits until it reports a played time.
    void play(Widget_LocalPlayback_Video *c)
    {
        // A failed ASSERT in this helper leaves only the helper, and the calling test goes on.
        c->openLocalPlayback(0);
        ASSERT_TRUE(c->isPlaying());
        // Each poll runs the tick itself, so that the text is refreshed just before it is read. An
        // empty text means that no time has been reported since the cell was opened.
        ASSERT_TRUE(waitUntil([&] {
            c->onPlayTimeTick();
            return !c->playedTimeText().isEmpty();
        }, 20000));
    }
    QDateTime played(Widget_LocalPlayback_Video *c)
    {
        // Without this tick the text could still be the one from an earlier poll.
        c->onPlayTimeTick();
        return parseDateTime(c->playedTimeText(), cellTimeFormat);
    }
    void postStatus(Widget_LocalPlayback_Video *c, const QByteArray &json)
    {
        // The event queue takes ownership of the event. Flushing only this receiver and this event
        // kind has the status handled before the helper returns, while other queued events keep
        // their turn.
        QApplication::postEvent(c, new QDevDataEvent(Widget_LocalPlayback_Video::kStatusKind, json.constData(), c));
        QApplication::sendPostedEvents(c, Widget_LocalPlayback_Video::kStatusKind);
    }

    QStringList files;
    std::unique_ptr<Widget_LocalPlayback_TimeCtrl> line;
    std::unique_ptr<Widget_LocalPlayback_Video> cell, other;
    // Set by addChannel in SetUp and not deleted by this class.
    ydChannelData *channel = nullptr;
};

} // namespace

TEST_F(LocalPlaybackCell, OpensOnTheValidFilesPlaysTheirTimesAndStopsBackToIdle)
{
    fill(cell.get(), false);
    EXPECT_EQ(cell->fileCount(), 1);
    EXPECT_EQ(line->spanCount(0), 1);
    play(cell.get());
    // In these tests the play state reads 2 at normal speed, 1 while paused or after a step on a
    // speed ladder, and 0 when idle.
    EXPECT_EQ(cell->playState(), 2);
    EXPECT_TRUE(cell->speedLabelShown());
    EXPECT_TRUE(cell->renderWidget()->isPlaying());
    // One start is logged per opening; the stop below must add exactly one entry to it.
    EXPECT_EQ(env->logs, QStringList{"start 101"});
    // Only the first file (10:00:00 to 10:00:20) was handed to the player.
    const QDateTime t = played(cell.get());
    EXPECT_GE(t, QDateTime(QDate(2024, 3, 15), QTime(10, 0, 0)));
    EXPECT_LE(t, QDateTime(QDate(2024, 3, 15), QTime(10, 0, 20)));
    EXPECT_EQ(cell->dateTimeText(), cell->playedTimeText());

    cell->stopPlay();
    EXPECT_FALSE(cell->isPlaying());
    EXPECT_EQ(cell->session(), nullptr);
    EXPECT_EQ(cell->playState(), 0);
    EXPECT_FALSE(cell->speedLabelShown());
    // The label falls back to zeros but the played time becomes empty. play() depends on the empty
    // text, or it would take the former session's time for a new one.
    EXPECT_EQ(cell->dateTimeText(), "0000-00-00 00:00:00");
    EXPECT_TRUE(cell->playedTimeText().isEmpty());
    EXPECT_FALSE(cell->renderWidget()->isPlaying());
    EXPECT_EQ(env->logs, (QStringList{"start 101", "stop 101"}));
    // Files stay for the next play.
    EXPECT_TRUE(cell->hasFiles());
}

TEST_F(LocalPlaybackCell, CellsWhoseFilesAreAllInvalidOrMissingOpenNothing)
{
    // The first row is marked invalid although its file exists; the second is marked valid but its
    // file is gone. Either one leaves nothing to open.
    struct Case {
        const char *name;
        bool valid;
        QString path;
    } cases[] = {
        {"no valid file", false, files[0]},
        {"missing file", true, dir.file("rec/20240315/gone.rf")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The rows are not sent through resetTimeCtrlBarRespone here, so openLocalPlayback itself
        // has to turn them down.
        std::unique_ptr<Widget_LocalPlayback_Video> v(newCell(1));
        v->setChannel(channel);
        v->addFoundFiles({row(c.path, dayTime(10, 0), 20, channel->row.ID, c.valid)});
        // Emptied so that the last toast can only come from this opening.
        env->toasts.clear();
        v->openLocalPlayback(0);
        EXPECT_EQ(env->lastToast(), languageText(654)) << "the operator learns why nothing plays";
        EXPECT_FALSE(v->isPlaying());
        EXPECT_EQ(v->session(), nullptr);
        EXPECT_FALSE(v->speedLabelShown());
        EXPECT_EQ(v->playState(), 0);
    }
    // The first cell still plays its own files.
    fill(cell.get());
    play(cell.get());
}

TEST_F(LocalPlaybackCell, SpeedStepsCycleAndASingleFrameRestartsTheLadderOfTheCurrentCell)
{
    fill(cell.get());
    cell->setSelected(true);
    play(cell.get());
    // Index 5 is normal speed, 6 to 9 are 2x to 16x and 4 down to 1 are 1/2 to 1/16. Each ladder
    // wraps to its first rung after the last, so 16x is followed by 2x. Changing direction skips
    // normal speed: slower after 2x gives 1/2.
    struct Step {
        bool faster;
        const char *label;
        int index;
    } steps[] = {
        {true, ">>2x", 6}, {true, ">>4x", 7}, {true, ">>8x", 8}, {true, ">>16x", 9}, {true, ">>2x", 6},
        {false, ">>1/2", 4}, {false, ">>1/4", 3}, {false, ">>1/8", 2}, {false, ">>1/16", 1}, {false, ">>1/2", 4},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.label);
        // Each direction has its own index, so only the one just used is compared.
        ASSERT_EQ(s.faster ? cell->playFaster() : cell->playSlower(), 0);
        EXPECT_EQ(cell->speedText(), s.label);
        EXPECT_EQ(cell->playState(), 1);
        EXPECT_EQ(s.faster ? cell->fastIndex() : cell->slowIndex(), s.index);
    }
    ASSERT_EQ(cell->stepSingleFrame(), 0);
    EXPECT_EQ(cell->speedText(), ">>>");
    ASSERT_EQ(cell->playFaster(), 0);
    EXPECT_EQ(cell->speedText(), ">>2x");
    ASSERT_EQ(cell->stepSingleFrame(), 0);
    ASSERT_EQ(cell->playSlower(), 0);
    // The slow ladder last stood at 1/2 and would otherwise go on to 1/4; the single frame made it
    // start over.
    EXPECT_EQ(cell->speedText(), ">>1/2");

    // Speed indexes outside 1..9 are refused and keep the speed.
    EXPECT_EQ(cell->setSpeedIndex(0), -1);
    EXPECT_EQ(cell->setSpeedIndex(10), -1);
    // speedIndex is kept apart from the ladders: it still reads 5 although playSlower has just
    // shown 1/2.
    EXPECT_EQ(cell->speedIndex(), 5);
    EXPECT_EQ(cell->setSpeedIndex(9), 0);
    // A speed set by index is shown without the arrows that the ladder steps put in front.
    EXPECT_EQ(cell->speedText(), "16x");
    EXPECT_EQ(cell->resumeNormalPlay(), 0);
    EXPECT_EQ(cell->speedText(), "");
    EXPECT_EQ(cell->playState(), 2);

    // The page's restart flag starts the ladder again at 2x.
    ASSERT_EQ(cell->playFaster(), 0);
    ASSERT_EQ(cell->playFaster(), 0);
    // The two steps before reached 4x, so the next would be 8x. The step uses the flag up, and it
    // therefore works once.
    cell->speedStepRestart = true;
    ASSERT_EQ(cell->playFaster(), 0);
    EXPECT_EQ(cell->speedText(), ">>2x");
    EXPECT_FALSE(cell->speedStepRestart);

    cell->stopPlay();
    // Without a session the speed calls return -1.
    EXPECT_EQ(cell->playFaster(), -1);
    EXPECT_EQ(cell->resumeNormalPlay(), -1);
}

TEST_F(LocalPlaybackCell, PlayedTimeRunsFasterAtSixteenTimesAndStopsWhilePaused)
{
    fill(cell.get());
    play(cell.get());
    ASSERT_EQ(cell->setPlayMode("pause"), 0);
    EXPECT_TRUE(cell->isPaused());
    EXPECT_EQ(cell->playState(), 1);
    const QDateTime pausedAt = played(cell.get());
    QTest::qWait(1500);
    // The text has whole seconds only, so a difference of one is allowed.
    EXPECT_LE(pausedAt.secsTo(played(cell.get())), 1);

    ASSERT_EQ(cell->setPlayMode("normal"), 0);
    EXPECT_FALSE(cell->isPaused());
    ASSERT_EQ(cell->setSpeedIndex(9), 0);
    const QDateTime from = played(cell.get());
    QElapsedTimer wall;
    wall.start();
    // Eight seconds of recording would take eight seconds at normal speed.
    ASSERT_TRUE(waitUntil([&] { return from.secsTo(played(cell.get())) >= 8; }, 20000));
    // At sixteen times the speed, eight seconds of recording take about half a second. The limit
    // leaves room for a slow machine and still stays below the eight seconds of normal play.
    EXPECT_LT(wall.elapsed(), 6000);
}

TEST_F(LocalPlaybackCell, SeeksLandInsideTheRowAndARepeatedSeekToTheSameSecondSendsNothing)
{
    fill(cell.get());
    play(cell.get());
    // Outside the row's files nothing is sent.
    EXPECT_EQ(cell->seekToTime(QTime(9, 0, 0)), -1);
    // The row's files reach from 10:00:00 to 10:01:20. A time outside that range returns -1 and is
    // not remembered as the last seek.
    EXPECT_EQ(cell->seekToTime(QTime(11, 0, 0)), -1);
    EXPECT_TRUE(cell->lastSeekText().isEmpty());

    // This second lies in the second recording, so the seek also has to change files.
    ASSERT_EQ(cell->seekToTime(QTime(10, 1, 2)), 0);
    EXPECT_EQ(cell->lastSeekText(), "2024-03-15 10:01:02");
    ASSERT_TRUE(waitUntil([&] { return played(cell.get()) >= QDateTime(QDate(2024, 3, 15), QTime(10, 1, 2)); },
                          10000));
    // The upper limit shows that playback landed near the wanted second; the four seconds cover
    // the time lost in polling.
    EXPECT_LE(played(cell.get()), QDateTime(QDate(2024, 3, 15), QTime(10, 1, 6)));
    // Let it play on; the same second again would jump back if it were sent.
    ASSERT_TRUE(waitUntil([&] { return played(cell.get()) >= QDateTime(QDate(2024, 3, 15), QTime(10, 1, 5)); },
                          10000));
    // The repeated seek returns 0 as well, so the return value cannot tell whether it was sent.
    // Only the played time can: a sent seek would bring it back to about 10:01:02.
    EXPECT_EQ(cell->seekToTime(QTime(10, 1, 2)), 0);
    QTest::qWait(600);
    EXPECT_GE(played(cell.get()), QDateTime(QDate(2024, 3, 15), QTime(10, 1, 5)));
    // Another second is sent.
    ASSERT_EQ(cell->seekToTime(QTime(10, 0, 3)), 0);
    // Playback was past 10:01:05, so a time before 10:00:08 can only come from the jump back.
    ASSERT_TRUE(waitUntil([&] { return played(cell.get()) < QDateTime(QDate(2024, 3, 15), QTime(10, 0, 8)); },
                          10000));
}

// The player's flags cleared by the cell (login types), counted.
static QList<int> lpcell_flagsCleared;
// A plain function has no state of its own, so the login types go into a list at file level, which
// the test empties before each case.
static int lpcell_countFlagClear(int loginType)
{
    lpcell_flagsCleared << loginType;
    return 0;
}

TEST_F(LocalPlaybackCell, StatusTextsEndPlaybackOrAreIgnored)
{
    // `stops` is the state of the cell afterwards and `ends` is the signal to the page. An empty
    // object, text that is not JSON and unknown statuses must leave playback running without a
    // toast.
    struct Case {
        const char *json;
        bool stops;
        bool ends;
        QString toast;
        bool clearsFlag; // the maker player's flag after a decoder it could not make
    } cases[] = {
        {R"({"status":"file play end"})", true, true, QString(), false},
        {R"({"status":"create decoder failed"})", true, true, languageText(1117), true},
        {R"({})", false, false, QString(), false},
        {R"(not json)", false, false, QString(), false},
        {R"({"status":"fisheye frame"})", false, false, QString(), false},
        {R"({"status":"something else"})", false, false, QString(), false},
    };
    fill(cell.get());
    ASSERT_EQ(cell->loginType(), 0) << "a channel of the maker's SDK";
    // The clearer is set on the class, not on this cell, so it has to be taken back at the end or
    // later tests would keep calling it.
    Widget_LocalPlayback_Video::setPlayerFlagClearer(&lpcell_countFlagClear);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        env->toasts.clear();
        lpcell_flagsCleared.clear();
        play(cell.get());
        // Created after play(), so it counts only what the posted status brings about.
        QSignalSpy ended(cell.get(), &Widget_LocalPlayback_Video::curWndPlayFileEnd);
        postStatus(cell.get(), c.json);
        EXPECT_EQ(!cell->isPlaying(), c.stops);
        EXPECT_EQ(ended.count(), c.ends ? 1 : 0);
        EXPECT_EQ(env->lastToast(), c.toast);
        EXPECT_EQ(lpcell_flagsCleared, c.clearsFlag ? QList<int>{0} : QList<int>());
        // Brings the ignored cases back to idle for the next play(). For the cases that ended it
        // is a second stop on an idle cell. The files stay, which is why one fill() serves the
        // whole loop.
        cell->stopPlay();
    }
    Widget_LocalPlayback_Video::setPlayerFlagClearer(nullptr);
}

// Opens the cell's files again as the end of its session is about to be
// delivered: the end is then a late one, of a session closed since.
class ReopenAtTheEnd : public QObject {
public:
    explicit ReopenAtTheEnd(Widget_LocalPlayback_Video *cell)
        : m_cell(cell)
    {
    }
    // Installed on the application, so it sees each event before its receiver does. When the first
    // end passes by, the cell is closed and opened again while that end is still on its way.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The order matters: the cast is valid only once the event kind has been checked. The
        // receiver may be the cell itself or a direct child of it.
        if (reopened || int(event->type()) != Widget_LocalPlayback_Video::kStatusKind ||
            (watched != m_cell && watched->parent() != m_cell) ||
            !static_cast<QDevDataEvent *>(event)->payload().contains("file play end"))
            return false;
        // Set before the cell is touched, because stopping and opening may deliver further events
        // through this filter.
        reopened = true;
        m_cell->stopPlay();
        m_cell->openLocalPlayback(0);
        playingAgain = m_cell->isPlaying();
        return false; // the end goes on to where the player sent it
    }
    bool reopened = false, playingAgain = false;

private:
    Widget_LocalPlayback_Video *m_cell;
};

TEST_F(LocalPlaybackCell, TheLateEndOfAClosedSessionDoesNotStopTheNextOne)
{
    fill(cell.get());
    play(cell.get());
    // At normal speed the two recordings of 20 seconds need 40 seconds, longer than the wait
    // below; at 16x they need about 2.5.
    ASSERT_EQ(cell->setSpeedIndex(9), 0);
    ReopenAtTheEnd reopen(cell.get());
    qApp->installEventFilter(&reopen);
    QSignalSpy ended(cell.get(), &Widget_LocalPlayback_Video::curWndPlayFileEnd);
    ASSERT_TRUE(waitUntil([&] { return reopen.reopened; }, 30000)) << "no end of the first session";
    qApp->removeEventFilter(&reopen);
    ASSERT_TRUE(reopen.playingAgain);
    // If the late end was passed on as another queued event, it is handled here, before the cell
    // is checked.
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(cell->isPlaying()) << "the first session's end stopped the second";
    EXPECT_EQ(ended.count(), 0);

    // The second session's own end still stops it and tells the page.
    ASSERT_EQ(cell->setSpeedIndex(9), 0);
    EXPECT_TRUE(waitUntil([&] { return !cell->isPlaying(); }, 30000));
    EXPECT_EQ(ended.count(), 1);
}

TEST_F(LocalPlaybackCell, TheFisheyeViewCellReportsTheFirstFisheyeFrameOnce)
{
    fill(cell.get());
    // The fisheye view's cell has a time line of its own.
    Widget_LocalPlayback_TimeCtrl viewLine;
    // It has window index 0 like the page's cell. On the shared line both would write to row 0, so
    // it must be given its own line before it gets files.
    other.reset(newCell(0));
    other->setTimeCtrl(&viewLine);
    other->setChannel(channel);
    other->playFisheyeFiles(cell->files());
    ASSERT_TRUE(waitUntil([&] { return other->isPlaying(); }, 10000));
    EXPECT_TRUE(other->isFisheyeViewCell());
    QSignalSpy changed(other.get(), &Widget_LocalPlayback_Video::fisheyeModeFrameChanged);
    for (const char *kind : {"normal frame", "fisheye frame", "fisheye frame", "normal frame", "fisheye frame"})
        postStatus(other.get(), QByteArray(R"({"status":")") + kind + "\"}");
    // Five statuses give two signals, so a status is not reported each time it arrives.
    EXPECT_EQ(changed.count(), 2);
    // The view plays copies: the page cell's list is untouched.
    EXPECT_EQ(cell->files().size(), 2);
    // `viewLine` goes out of scope at the end of this test, before TearDown runs, so the cell that
    // points to it has to be deleted here.
    other.reset();
    EXPECT_EQ(cell->files().size(), 2);
    EXPECT_TRUE(QFileInfo::exists(cell->files().first()->filePath));
    EXPECT_EQ(line->spanCount(0), 2);
}

TEST_F(LocalPlaybackCell, DigitalZoomNestsSelectionsAndFallsBackOnAClickOrATinySelection)
{
    fill(cell.get());
    play(cell.get());
    Widget_Video *v = cell->renderWidget();
    // The move is built by hand so that it carries the left button as held; otherwise it would not
    // count as part of a drag.
    auto drag = [&](QPoint from, QPoint to) {
        QTest::mousePress(v, Qt::LeftButton, Qt::NoModifier, from);
        QMouseEvent move(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(v, &move);
        QTest::mouseRelease(v, Qt::LeftButton, Qt::NoModifier, to);
    };
    cell->toggleDigitalZoom();
    ASSERT_TRUE(cell->digitalZoomOn());
    const QSize size = v->size();
    drag({1, 1}, {size.width() / 2, size.height() / 2});
    const QRect first = cell->zoomRect();
    // The whole picture was shown, so the selection is taken over unchanged. A QRect made from two
    // points includes both corners.
    EXPECT_EQ(first, QRect(QPoint(1, 1), QPoint(size.width() / 2, size.height() / 2)));
    // A selection inside the zoomed picture maps into the first one.
    drag({size.width() / 2, size.height() / 2}, {size.width() - 1, size.height() - 1});
    const QRect nested = cell->zoomRect();
    // The second drag starts in the middle of the widget, so it has to map to the middle of the
    // first selection. With a picture 480 wide, the first selection is 1 to 240 and the nested one
    // starts near 1 + 240 / 2 = 121. The single pixels of slack are for rounding.
    EXPECT_GE(nested.left(), first.width() / 2 - 1);
    EXPECT_LE(nested.right(), first.right() + 1);
    EXPECT_LT(nested.width(), first.width());
    // Too small once mapped: the zoom stays.
    drag({10, 10}, {26, 26});
    // The nested selection is about a quarter of the picture's width, so the 16 pixels dragged are
    // only about 4 once mapped.
    EXPECT_EQ(cell->zoomRect(), nested);
    // A click without movement returns to the whole picture.
    QTest::mouseClick(v, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    // A null rectangle stands for the whole picture.
    EXPECT_TRUE(cell->zoomRect().isNull());
    cell->toggleDigitalZoom();
    EXPECT_FALSE(cell->digitalZoomOn());
}

TEST_F(LocalPlaybackCell, PicturesAndClipsAreWrittenAndReported)
{
    fill(cell.get());
    play(cell.get());
    // Waits until playback is well under way, so that there is a picture to capture.
    ASSERT_TRUE(waitUntil([&] { return played(cell.get()) > QDateTime(QDate(2024, 3, 15), QTime(10, 0, 1)); },
                          10000));
    cell->capturePicture();
    ASSERT_FALSE(env->toasts.isEmpty());
    // The toast's text is the path of the written file; it is kept here because later toasts
    // follow.
    const QString picture = env->toasts.last().text;
    EXPECT_TRUE(env->toasts.last().success) << picture.toStdString();
    EXPECT_TRUE(picture.startsWith(pictureRoot)) << picture.toStdString();
    EXPECT_FALSE(QImage(picture).isNull());
    // The snapshot is reported under the day of the recording, not the day of the test run.
    EXPECT_EQ(env->snapshots, QStringList{"2024-03-15"});

    QSignalSpy record(cell.get(), &Widget_LocalPlayback_Video::updateVideoRecord);
    cell->toggleClipRecord();
    ASSERT_TRUE(cell->clipRecording());
    EXPECT_EQ(env->lastToast(), languageText(262));
    // Read while the clip is running; the start report, the closing toast and the file check are
    // all compared with it.
    const QString clip = cell->clipVideoPath();
    EXPECT_EQ(env->clipsStarted, QStringList{clip});
    QTest::qWait(1500);
    cell->toggleClipRecord();
    EXPECT_FALSE(cell->clipRecording());
    EXPECT_EQ(env->clipsFinished, 1);
    EXPECT_EQ(env->lastToast(), clip);
    EXPECT_GT(QFileInfo(clip).size(), 0);
    // One signal with true at the start and one with false at the end.
    ASSERT_EQ(record.count(), 2);
    EXPECT_TRUE(record.at(0).at(0).toBool());
    EXPECT_FALSE(record.at(1).at(0).toBool());

    // Stopping ends a running clip too.
    cell->toggleClipRecord();
    ASSERT_TRUE(cell->clipRecording());
    cell->stopPlay();
    EXPECT_FALSE(cell->clipRecording());
    EXPECT_EQ(env->clipsFinished, 2);
}

TEST_F(LocalPlaybackCell, DroppedCellsAreSwappedOnlyWhenTheyBelongToTheSamePage)
{
    other.reset(newCell(1));
    YdLocalIndexObject elsewhere;
    // Declared after its own holder, so it is destroyed before it. The different holder is what
    // makes it a cell of another page.
    std::unique_ptr<Widget_LocalPlayback_Video> foreign(new Widget_LocalPlayback_Video(nullptr, &elsewhere));
    QSignalSpy swapped(cell.get(), &Widget_LocalPlayback_Video::changeFramPosition);
    // Accepting and swapping are separate: a cell dropped on itself is accepted but swaps nothing.
    // The source widget and the bytes have to name the same cell, so another cell's bytes are
    // refused even though both cells belong to the page.
    struct Case {
        const char *name;
        QObject *source;
        QByteArray bytes;
        bool accepted;
        int swaps;
    } cases[] = {
        {"a cell of the page", other.get(), other->dragData(), true, 1},
        {"itself", cell.get(), cell->dragData(), true, 0},
        {"a cell of another page", foreign.get(), foreign->dragData(), false, 0},
        {"an id carried by another widget", other.get(), cell->dragData(), false, 0},
        {"no source", nullptr, other->dragData(), false, 0},
        {"short data", other.get(), QByteArray("abc"), false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        swapped.clear();
        EXPECT_EQ(cell->dropCell(c.source, c.bytes), c.accepted);
        EXPECT_EQ(swapped.count(), c.swaps);
    }
    swapped.clear();
    ASSERT_TRUE(cell->dropCell(other.get(), other->dragData()));
    ASSERT_EQ(swapped.count(), 1);
    // The dragged cell comes first, the cell it was dropped on second.
    EXPECT_EQ(swapped.at(0).at(0).value<Widget_LocalPlayback_Video *>(), other.get());
    EXPECT_EQ(swapped.at(0).at(1).value<Widget_LocalPlayback_Video *>(), cell.get());

    // A drop event without a source (from outside the program) is refused.
    swapped.clear();
    QMimeData mime;
    mime.setData(Widget_LocalPlayback_Video::kCellDragMime, other->dragData());
    QDragEnterEvent enter(QPoint(10, 10), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(cell.get(), &enter);
    // The mime type alone is enough to enter. No drag of this program is running, so the event has
    // no source, and that is judged only at the drop.
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(cell.get(), &drop);
    EXPECT_FALSE(drop.isAccepted());
    EXPECT_EQ(swapped.count(), 0);
}

TEST_F(LocalPlaybackCell, SelectingACellMovesTheBorderAndTakesTheSoundFromThePreviousOne)
{
    fill(cell.get());
    other.reset(newCell(1));
    play(cell.get());
    // Both spies are set before the first click, so they also see whatever that click causes.
    QSignalSpy index(other.get(), &Widget_LocalPlayback_Video::curIndexChanged);
    QSignalSpy sound(cell.get(), &Widget_LocalPlayback_Video::updateVideoSound);
    QTest::mouseClick(cell.get(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(holder.m_curWnd, cell.get());
    // The colour in the style sheet is the border: this one for the current cell, black for the
    // others.
    EXPECT_TRUE(cell->styleSheet().contains("255,153,0"));
    ASSERT_EQ(cell->openSound(), 0);
    EXPECT_TRUE(cell->soundOn());

    // The click goes to the other cell, and the previous one is reached through the shared holder:
    // it has to lose both its border and its sound.
    QTest::mouseClick(other.get(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(holder.m_curWnd, other.get());
    ASSERT_EQ(index.count(), 1);
    EXPECT_EQ(index.at(0).at(0).toInt(), 1);
    EXPECT_TRUE(cell->styleSheet().contains("rgb(0,0,0)"));
    EXPECT_FALSE(cell->soundOn());
    // The first signal came from openSound, the second from losing the selection.
    ASSERT_EQ(sound.count(), 2);
    EXPECT_FALSE(sound.at(1).at(0).toBool());
    // Selecting the current cell again emits nothing.
    QTest::mouseClick(other.get(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(index.count(), 1);
    // A deleted current cell leaves no dangling pointer in the holder.
    other.reset();
    EXPECT_EQ(holder.m_curWnd, nullptr);
}

TEST_F(LocalPlaybackCell, ALogoutStopsTheCellsOfThatDeviceOnly)
{
    fill(cell.get());
    ydChannelData *second = addChannel(2);
    other.reset(newCell(1));
    other->setChannel(second);
    // Written out instead of using fill(), because fill() gives the cell the fixture's first
    // channel and both recordings.
    other->addFoundFiles({row(files[1], dayTime(10, 1), 20, second->row.ID)});
    QSignalSpy placed(other.get(), &Widget_LocalPlayback_Video::repairFileFinish);
    other->resetTimeCtrlBarRespone();
    ASSERT_TRUE(placed.count() > 0 || placed.wait(10000));
    play(cell.get());
    play(other.get());

    DeviceIteminfo *device = env->devices.value(channel);
    // The checks follow without any waiting, so the cell has to be stopped by the time the emit
    // returns.
    emit device->DevLogout(quint64(device->m_id), -1);
    EXPECT_FALSE(cell->isPlaying());
    // A logout also drops the files and their spans, whereas stopPlay keeps them for the next
    // play.
    EXPECT_FALSE(cell->hasFiles());
    EXPECT_EQ(line->spanCount(0), 0);
    EXPECT_TRUE(other->isPlaying());
    EXPECT_EQ(line->spanCount(1), 1);
    // Another channel number of the same device leaves a cell of channel 0.
    DeviceIteminfo *secondDevice = env->devices.value(second);
    // The device and the channel number both have to match before a cell is stopped.
    other->stopLocalPlayBackStream(quint64(secondDevice->m_id), 3);
    EXPECT_TRUE(other->isPlaying());
    other->stopLocalPlayBackStream(quint64(secondDevice->m_id), 0);
    EXPECT_FALSE(other->isPlaying());
}

TEST_F(LocalPlaybackCell, NoDrawCallbackReachesACellAfterItsSessionClosedOrTheCellIsGone)
{
    fill(cell.get());
    // Two rounds close the session and keep the cell, which also shows that it can be opened
    // again; the last deletes the cell while it plays.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        play(cell.get());
        // The counter belongs to the class, so it can still be read after the cell is deleted.
        const quint64 before = Widget_LocalPlayback_Video::drawCallbacksReached();
        // At least four more callbacks show that the player is really drawing when the session is
        // closed.
        ASSERT_TRUE(waitUntil([&] { return Widget_LocalPlayback_Video::drawCallbacksReached() > before + 3; }, 10000));
        if (round < 2) {
            cell->stopPlay();
        } else {
            // Deleted while the player draws into it.
            cell.reset();
        }
        // Read straight after the close: by the time stopPlay or the destructor returns, no
        // further callback may get through. The wait then gives a late one time to show up.
        const quint64 after = Widget_LocalPlayback_Video::drawCallbacksReached();
        QTest::qWait(400);
        EXPECT_EQ(Widget_LocalPlayback_Video::drawCallbacksReached(), after);
    }
    // A callback with a context that is no longer registered reaches nothing.
    const quint64 now = Widget_LocalPlayback_Video::drawCallbacksReached();
    // The address of an int is no cell, so drawCallback has to look the context up among the
    // registered ones before using it as one.
    int fake = 0;
    Widget_LocalPlayback_Video::drawCallback(nullptr, &fake);
    EXPECT_EQ(Widget_LocalPlayback_Video::drawCallbacksReached(), now);
}

TEST_F(LocalPlaybackCell, AfterTheFisheyeViewTheCellPlaysOnFromWhereTheViewStopped)
{
    fill(cell.get());
    play(cell.get());
    // Unlike stopPlay, this leaves the cell ready to resume. The resume time is set between this
    // stop and resumeAfterFisheye, which starts from it.
    cell->stopForFisheye();
    EXPECT_FALSE(cell->isPlaying());
    // The view reports where it stopped.
    cell->setResumeTime("2024-03-15 10:00:12");
    cell->resumeAfterFisheye();
    ASSERT_TRUE(cell->isPlaying());
    // The player itself reports the time: the label follows it.
    ASSERT_TRUE(waitUntil([&] {
        // Played from the start of the file, the label would need twelve seconds to get to
        // 10:00:12, longer than the wait, so reaching it in time shows that the resume time was
        // used.
        cell->onPlayTimeTick();
        const QDateTime shown = parseDateTime(cell->dateTimeText(), cellTimeFormat);
        return shown >= QDateTime(QDate(2024, 3, 15), QTime(10, 0, 12)) &&
               shown <= QDateTime(QDate(2024, 3, 15), QTime(10, 0, 16));
    }, 10000)) << cell->dateTimeText().toStdString();
    // Only a cell stopped for the view resumes.
    cell->stopPlay();
    // The resume time set earlier must not start the cell again after an ordinary stop.
    cell->resumeAfterFisheye();
    EXPECT_FALSE(cell->isPlaying());
}
