// The playback window in local record mode: the row built from the local
// record files (time corrections, kinds and colours), and a file recorded
// from the simulated recorder played back through a local session.

#include "playback_fixture.h"

#include "basicplaybackplay.h"
#include "devevents.h"
#include "language_text.h"
#include "date_text.h"
#include "localsession.h"
#include "ydchanneldata.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

using namespace playbacktest;
using yd::test::waitUntil;

namespace {

// The pattern is the one the rows use for their begin and end strings, so a case can write the
// same literal for a file's time and for the time expected in its row.
QDateTime localAt(const char *text) { return parseDateTime(QLatin1String(text), "yyyy-MM-dd hh:mm:ss"); }

// An index entry with no file behind its path. Without `saved` the saved start equals the start,
// so there is no difference to correct and the row keeps the given times. The default type 41 is
// the one the table below pairs with flag 1 and green.
PlaybackLocalFile localFile(const char *start, const char *end, int type = 41, const char *saved = nullptr)
{
    PlaybackLocalFile f;
    f.filePath = QStringLiteral("/nowhere/%1.rf").arg(start);
    f.StartTime = localAt(start);
    f.EndTime = localAt(end);
    f.SaveStartTime = saved ? localAt(saved) : f.StartTime;
    f.recordType = type;
    return f;
}

// Only the environment is shared by the steps of a test. Each case makes its own window and rows,
// so a count of 1 means the file just added and not a leftover of the case before.
class LocalRows : public ::testing::Test {
protected:
    TestPlaybackEnv env;
};

TEST_F(LocalRows, EachFileBecomesASegmentOfItsKind)
{
    struct Case {
        int type;
        quint32 flag;
        QColor colour;
        bool alt;
    };
    // The flag depends on the type alone, the colour also on the device profile: type 1 has flag 8
    // in both of its rows, but its red changes with `alt`. Types 46 and 47 share one flag and one
    // colour.
    const Case cases[] = {
        {0, 4, QColor(255, 255, 0), false},   {1, 8, QColor(255, 55, 55), false}, {1, 8, QColor(255, 0, 0), true},
        {8, 65536, QColor(158, 51, 255), false}, {40, 262144, QColor(122, 201, 67), false},
        {41, 1, QColor(0, 128, 0), false},    {46, 3, QColor(252, 105, 137), false},
        {47, 3, QColor(252, 105, 137), false}, {7, 128, QColor(0, 180, 255), false},
    };
    for (const Case &c : cases) {
        // Written for each case and before the window is made. The environment outlives the case,
        // so the true of the third one would otherwise still hold for those after it.
        env.options[int(PlaybackBuildOption::AltDeviceProfile)] = c.alt;
        OneWindow one;
        one.window->setRecordMode(false);
        one.window->localFiles() << localFile("2026-12-01 08:00:00", "2026-12-01 08:30:00", c.type);
        // Called directly, the slot builds the row at once from the times in the list, so the row
        // can be checked without a wait. The way through resetTimeCtrlBarRespone, used in the next
        // test, reads the files' own times first and needs one.
        EXPECT_TRUE(one.window->repairToUISlot());
        ASSERT_EQ(one.rows.recordCount(0), 1) << c.type;
        const PlaybackRecordSegment s = one.rows.recordList(0).first();
        // The segment carries the flag in its type field, not the file's record type: a file of
        // type 41 shows 1 here, one of type 40 shows 262144.
        EXPECT_EQ(s.rsp.type, c.flag) << c.type;
        EXPECT_EQ(s.colour, c.colour) << c.type;
        EXPECT_EQ(s.begin, "2026-12-01 08:00:00");
        EXPECT_EQ(s.end, "2026-12-01 08:30:00");
    }
}

TEST_F(LocalRows, AFileSavedMoreThanTenSecondsAwayIsShownAtItsSavedTime)
{
    struct Case {
        const char *name;
        const char *saved;
        bool shifted;
        const char *begin, *end;
    };
    // The shift moves both ends by the same amount, so the length stays: saved 12 s later,
    // 08:00:00 to 08:30:00 becomes 08:00:12 to 08:30:12. It works in both directions, and a
    // difference of exactly 10 s is still left alone.
    const Case cases[] = {
        {"12 s later", "2026-12-01 08:00:12", true, "2026-12-01 08:00:12", "2026-12-01 08:30:12"},
        {"12 s earlier", "2026-12-01 07:59:48", true, "2026-12-01 07:59:48", "2026-12-01 08:29:48"},
        {"10 s later", "2026-12-01 08:00:10", false, "2026-12-01 08:00:00", "2026-12-01 08:30:00"},
    };
    for (const Case &c : cases) {
        OneWindow one;
        one.window->setRecordMode(false);
        QSignalSpy exceed(one.window.get(), &Widget_Playback_Video::exceedDay);
        // The spies are connected before the rebuild is asked for. The signal may come during the
        // call or later, and QSignalSpy::wait sees only what is emitted after it starts, so the
        // count is tested first.
        QSignalSpy finished(one.window.get(), &Widget_Playback_Video::repairFileFinish);
        one.window->localFiles() << localFile("2026-12-01 08:00:00", "2026-12-01 08:30:00", 41, c.saved);
        one.window->resetTimeCtrlBarRespone();
        // The files' own times are read first (these files do not exist:
        // their entries keep the times they have).
        ASSERT_TRUE(finished.count() == 1 || finished.wait(5000)) << c.name;
        EXPECT_EQ(exceed.count(), c.shifted ? 1 : 0) << c.name;
        EXPECT_EQ(one.window->timeRepaired(), c.shifted) << c.name;
        EXPECT_EQ(finished.count(), 1) << c.name;
        ASSERT_EQ(one.rows.recordCount(0), 1) << c.name;
        EXPECT_EQ(one.rows.recordList(0).first().begin, c.begin) << c.name;
        EXPECT_EQ(one.rows.recordList(0).first().end, c.end) << c.name;
    }
}

TEST_F(LocalRows, FilesWithoutTimesAreLeftOut)
{
    OneWindow one;
    one.window->setRecordMode(false);
    ydChannelData channel;
    one.window->setChannel(&channel);
    PlaybackLocalFile broken = localFile("2026-12-01 08:00:00", "2026-12-01 08:30:00");
    // A default QDateTime is invalid. One missing end is enough to leave the file out, although
    // its start is good.
    broken.EndTime = QDateTime();
    one.window->localFiles() << broken;
    EXPECT_FALSE(one.window->repairToUISlot());
    EXPECT_EQ(one.rows.recordCount(0), 0);
    EXPECT_FALSE(one.window->play()) << "no valid file, nothing to play";
    // An empty list tells the owner at once.
    one.window->localFiles().clear();
    QSignalSpy finished(one.window.get(), &Widget_Playback_Video::repairFileFinish);
    one.window->resetTimeCtrlBarRespone();
    EXPECT_EQ(finished.count(), 1);
    // A new channel forgets the files, and the reading of their times that
    // was under way comes to nothing.
    one.window->localFiles() << localFile("2026-12-01 08:00:00", "2026-12-01 08:30:00");
    // The spy still holds the signal of the empty list. Cleared, its count speaks only for the
    // rebuild that the new channel is to cancel.
    finished.clear();
    one.window->resetTimeCtrlBarRespone();
    // No event is processed between the request and the new channel, so nothing the reading posts
    // back can have been handled yet. The wait below gives a late answer time to arrive, and it
    // must neither emit the signal nor fill the row.
    one.window->setChannel(&channel);
    EXPECT_TRUE(one.window->localFiles().isEmpty());
    QTest::qWait(500);
    EXPECT_EQ(finished.count(), 0);
    EXPECT_EQ(one.rows.recordCount(0), 0);
}

// Playing needs a real file, so each test first records one from the simulated recorder and then
// hands it to a local window. The helpers use ASSERT macros, which leave only the helper itself;
// callers wrap them in ASSERT_NO_FATAL_FAILURE so that the test ends too.
class LocalPlaybackSim : public PlaybackSim {
protected:
    // A few seconds of the recording, recorded by the player of a remote window.
    void recordFile(QString &path, int ms = 3000)
    {
        ASSERT_TRUE(startRecorder());
        OneWindow remote;
        prepare(remote.window.get(), remote.rows);
        remote.window->show();
        ASSERT_TRUE(remote.window->play());
        ASSERT_TRUE(waitUntil([&] { return remote.window->videoSurface()->isPlaying(); }, 20000));
        remote.window->toggleRecord();
        ASSERT_TRUE(remote.window->m_recording);
        path = pbEnv.recordingsStarted.last();
        QTest::qWait(ms);
        remote.window->stop();
        // The count is compared with exactly 1 and is not reset here, so a test can call this
        // helper once only.
        ASSERT_EQ(pbEnv.recordingsFinished, 1) << "the stop ends the recording";
    }
    // A recording as a local file with the times read from the file itself.
    void recordLocalFile(PlaybackLocalFile &f, int ms = 3000)
    {
        ASSERT_NO_FATAL_FAILURE(recordFile(f.filePath, ms));
        char info[512] = {};
        ASSERT_EQ(record_file_get_info(0, f.filePath.toUtf8().constData(), info, sizeof info, ""), 0);
        const QJsonObject range = QJsonDocument::fromJson(info).object();
        // The UTC date and clock fields are copied unchanged into a date-time of the default local
        // kind, so the machine's time zone moves nothing, and the milliseconds are cut. 1500 ms,
        // for example, gives 1970-01-01 00:00:01.
        auto fields = [&](const char *key) {
            const QDateTime utc =
                QDateTime::fromMSecsSinceEpoch(range.value(key).toVariant().toLongLong(), Qt::UTC);
            return QDateTime(utc.date(), QTime(utc.time().hour(), utc.time().minute(), utc.time().second()));
        };
        f.StartTime = f.SaveStartTime = fields("begin time millisecond");
        f.EndTime = f.SaveTime = fields("end time millisecond");
        ASSERT_TRUE(f.StartTime.isValid() && f.EndTime.isValid());
    }
    // A local window of the first channel set to play the file, with a
    // minute to spare after its end.
    void setUpLocalWindow(Widget_Playback_Video *w, const PlaybackLocalFile &f)
    {
        w->setRecordMode(false);
        // The channel comes before the file: setting a channel empties the window's file list, so
        // a file added earlier would be lost.
        w->setChannel(channel(0));
        w->setPlayParams(formatDateTime(f.StartTime, "yyyy-MM-dd hh:mm:ss"),
                         formatDateTime(f.EndTime.addSecs(60), "yyyy-MM-dd hh:mm:ss"), "main stream", 0, QJsonValue());
        w->localFiles() << f;
    }
};

// Plays the window's files again as the end of its session is about to be
// delivered: the end is then a late one, of a session closed since.
class ReplayAtTheEnd : public QObject {
public:
    explicit ReplayAtTheEnd(Widget_Playback_Video *window)
        : m_window(window)
    {
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The order of the tests matters: the cast to QDevDataEvent is valid only once the type
        // has matched. Installed on the application, the filter sees events of all its objects, so
        // only those for the window or a direct child of it count.
        if (replayed || int(event->type()) != DevEventType::LocalPlaybackStatus ||
            (watched != m_window && watched->parent() != m_window) ||
            !static_cast<QDevDataEvent *>(event)->payload().contains("file play end"))
            return false;
        // Set before the stop and the play, because events they send pass through this filter
        // again. It also lets the second session's end go by untouched.
        replayed = true;
        m_window->stop();
        playingAgain = m_window->play() && m_window->m_open;
        return false; // the end goes on to where the player sent it
    }
    bool replayed = false, playingAgain = false;

private:
    Widget_Playback_Video *m_window;
};

// The capture selection of a local window is drawn in red into the pictures
// of the file, as it is into a device's recording.
TEST_F(LocalPlaybackSim, TheSelectionIsDrawnIntoTheFilesPictures)
{
    QString path;
    // Eight seconds instead of the default three, so that pictures keep coming while the selection
    // is dragged and looked for.
    ASSERT_NO_FATAL_FAILURE(recordFile(path, 8000));
    PlaybackLocalFile f;
    f.filePath = path;
    f.StartTime = f.SaveStartTime = QDateTime(QDate(2026, 12, 1), QTime(10, 0, 0));
    f.EndTime = f.SaveTime = f.StartTime.addSecs(3);
    OneWindow one;
    Widget_Playback_Video *w = one.window.get();
    w->setRecordMode(false);
    w->setChannel(channel(0));
    // The file's frames carry the time they were recorded: the end lies far beyond.
    w->setPlayParams("2026-12-01 10:00:00", "2099-12-31 23:59:59", "main stream", 0, QJsonValue());
    w->localFiles() << f;
    w->show();
    ASSERT_TRUE(w->play());
    // More than eight different colours tell a decoded picture from a plainly filled surface.
    ASSERT_TRUE(waitUntil([&] { return distinctColours(grabSurface(w)) > 8; }, 20000));
    w->OpenOrCloseScreenShot();
    auto mouse = [&](QEvent::Type type, QPoint at) {
        // Qt reports a move with no button of its own and the held ones in the buttons state. The
        // left button there is what makes this move a drag.
        QMouseEvent e(type, at, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
        QCoreApplication::sendEvent(w->videoSurface(), &e);
    };
    mouse(QEvent::MouseButtonPress, {40, 40});
    mouse(QEvent::MouseMove, {200, 160});
    // Red must lead the stronger of green and blue by 60: (200, 100, 120) leads by 80 and counts,
    // while the yellow (200, 190, 40) leads by 10 and does not.
    auto redAt = [](const QImage &img, QPoint p) {
        const QColor c(img.pixel(p));
        return c.red() - std::max(c.green(), c.blue()) >= 60;
    };
    EXPECT_TRUE(waitUntil([&] {
        const QImage img = grabSurface(w);
        int red = 0;
        // Nine points, y 60 to 140, down the left edge of the selection at x 40. A neighbouring
        // column is accepted too, and each height counts once at most. Eight hits are enough, so
        // one point may be blurred by the picture.
        for (int y = 60; y < 150; y += 10)
            red += redAt(img, QPoint(40, y)) || redAt(img, QPoint(41, y)) || redAt(img, QPoint(39, y));
        return red >= 8;
    }, 10000)) << "the red frame shows";
    // Set before the release, which ends the drag, so that a dialog it brings up is answered at
    // once and does not hold the test.
    pbEnv.answer = [](QDialog *) { return -1; };
    mouse(QEvent::MouseButtonRelease, {200, 160});
    w->stop();
}

TEST_F(LocalPlaybackSim, ARecordedFilePlaysInALocalWindow)
{
    QString path;
    ASSERT_NO_FATAL_FAILURE(recordFile(path));
    char info[512] = {};
    ASSERT_EQ(record_file_get_info(0, path.toUtf8().constData(), info, sizeof info, ""), 0) << path.toStdString();
    const QJsonObject range = QJsonDocument::fromJson(info).object();
    auto fields = [&](const char *key) {
        const QDateTime utc = QDateTime::fromMSecsSinceEpoch(range.value(key).toVariant().toLongLong(), Qt::UTC);
        return QDateTime(utc.date(), QTime(utc.time().hour(), utc.time().minute(), utc.time().second()));
    };
    const QDateTime realBegin = fields("begin time millisecond"), realEnd = fields("end time millisecond");
    ASSERT_TRUE(realBegin.isValid() && realEnd.isValid());
    // The index row carries times an hour off; the window reads the file's own.
    PlaybackLocalFile f;
    f.filePath = path;
    // Against the saved start these times are 3600 s off, far over the 10 s limit. Once the file's
    // own times replace them the difference is 0, which is why timeShifted must be false below.
    f.StartTime = realBegin.addSecs(-3600);
    f.EndTime = realEnd.addSecs(-3600);
    f.SaveStartTime = realBegin;
    f.SaveTime = realEnd;

    OneWindow one;
    Widget_Playback_Video *w = one.window.get();
    w->setRecordMode(false);
    w->setChannel(channel(0));
    w->setPlayParams(formatDateTime(realBegin, "yyyy-MM-dd hh:mm:ss"),
                     formatDateTime(realEnd.addSecs(60), "yyyy-MM-dd hh:mm:ss"), "main stream", 0, QJsonValue());
    w->localFiles() << f;
    QSignalSpy rebuilt(w, &Widget_Playback_Video::repairFileFinish);
    w->resetTimeCtrlBarRespone();
    ASSERT_TRUE(rebuilt.count() == 1 || rebuilt.wait(10000));
    ASSERT_EQ(one.rows.recordCount(0), 1);
    EXPECT_EQ(one.rows.recordList(0).first().begin, formatDateTime(realBegin, "yyyy-MM-dd hh:mm:ss"));
    EXPECT_EQ(one.rows.recordList(0).first().end, formatDateTime(realEnd, "yyyy-MM-dd hh:mm:ss"));
    // The times read from the file go back into the window's list as well, not just into the row.
    EXPECT_EQ(w->localFiles().first().StartTime, realBegin);
    EXPECT_FALSE(w->timeShifted()) << "the saved start matches the file once its times are read";
    w->show();
    pbEnv.logs.clear();
    ASSERT_TRUE(w->play());
    EXPECT_TRUE(w->videoSurface()->isPlaying()) << "a local window draws from the start";
    EXPECT_EQ(pbEnv.logs, QStringList{"local start 1000"});
    QImage first;
    ASSERT_TRUE(waitUntil([&] {
        first = grabSurface(w);
        return distinctColours(first) > 8;
    }, 20000));
    ASSERT_TRUE(waitUntil([&] { return w->timeLabel()->text().startsWith(formatDateTime(realBegin, "yyyy-MM-dd")); },
                          10000));
    // Kept before the stop, so that the player can be asked afterwards about the very session that
    // was open.
    void *handle = w->m_session;
    w->stop();
    EXPECT_FALSE(local_session_exists(handle));
    EXPECT_EQ(pbEnv.logs.last(), "local stop 1000");
    // The end of the files stops a local window and tells the owner.
    ASSERT_TRUE(w->play());
    QSignalSpy ended(w, &Widget_Playback_Video::curWndPlayFileEnd);
    // The end is made by hand and sent directly. sendEvent returns after the delivery, so the
    // window's state can be checked on the next line.
    QDevDataEvent end(DevEventType::LocalPlaybackStatus, "{\"status\": \"file play end\"}", w);
    QCoreApplication::sendEvent(w, &end);
    EXPECT_FALSE(w->m_open);
    EXPECT_EQ(ended.count(), 1);
}

TEST_F(LocalPlaybackSim, TheLateEndOfAClosedSessionDoesNotStopTheWindowsNextOne)
{
    PlaybackLocalFile f;
    ASSERT_NO_FATAL_FAILURE(recordLocalFile(f));
    OneWindow one;
    Widget_Playback_Video *w = one.window.get();
    setUpLocalWindow(w, f);
    w->show();
    ReplayAtTheEnd replay(w);
    qApp->installEventFilter(&replay);
    QSignalSpy ended(w, &Widget_Playback_Video::curWndPlayFileEnd);
    ASSERT_TRUE(w->play());
    ASSERT_TRUE(waitUntil([&] { return replay.replayed; }, 30000)) << "no end of the first session";
    qApp->removeEventFilter(&replay);
    ASSERT_TRUE(replay.playingAgain);
    // Delivers whatever is still queued from the first session, so that the checks below come
    // after its late end and not before it.
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(w->m_open) << "the first session's end stopped the second";
    EXPECT_EQ(ended.count(), 0);

    // The second session's own end still stops it and tells the owner.
    EXPECT_TRUE(waitUntil([&] { return !w->m_open; }, 30000)) << "no end of the second session";
    EXPECT_EQ(ended.count(), 1);
}

// Local record mode in sync mode: the windows' local sessions are bound into
// one synchronous session of the local player, which the time line seeks and
// the stop closes with its members.
TEST_F(LocalPlaybackSim, LocalWindowsPlayInOneSynchronousSession)
{
    QString path;
    ASSERT_NO_FATAL_FAILURE(recordFile(path));
    char info[512] = {};
    ASSERT_EQ(record_file_get_info(0, path.toUtf8().constData(), info, sizeof info, ""), 0);
    const QJsonObject range = QJsonDocument::fromJson(info).object();
    auto fields = [&](const char *key) {
        const QDateTime utc = QDateTime::fromMSecsSinceEpoch(range.value(key).toVariant().toLongLong(), Qt::UTC);
        return QDateTime(utc.date(), QTime(utc.time().hour(), utc.time().minute(), utc.time().second()));
    };
    const QDateTime begin = fields("begin time millisecond"), end = fields("end time millisecond");
    ASSERT_TRUE(begin.isValid() && end.isValid());

    Widget_Playback_Video *current = nullptr;
    PlaybackTimeRows rows;
    std::vector<std::unique_ptr<Widget_Playback_Video>> windows;
    QList<Widget_Playback_Video *> list;
    for (int i = 0; i < 2; ++i) {
        auto w = std::make_unique<Widget_Playback_Video>(nullptr, &current);
        w->setWindowIndex(i);
        w->setTimeCtrl(&rows);
        w->setRecordMode(false);
        w->setChannel(channel(0));
        w->setPlayParams(formatDateTime(begin, "yyyy-MM-dd hh:mm:ss"),
                         formatDateTime(end.addSecs(60), "yyyy-MM-dd hh:mm:ss"), "main stream", 0, QJsonValue());
        PlaybackLocalFile f;
        f.filePath = path;
        f.StartTime = f.SaveStartTime = begin;
        f.EndTime = f.SaveTime = end;
        w->localFiles() << f;
        QSignalSpy rebuilt(w.get(), &Widget_Playback_Video::repairFileFinish);
        w->resetTimeCtrlBarRespone();
        ASSERT_TRUE(rebuilt.count() == 1 || rebuilt.wait(10000));
        w->show();
        // The plain pointer is taken before the move, which leaves `w` null. The vector owns the
        // windows, the list only refers to them.
        list << w.get();
        windows.push_back(std::move(w));
    }
    // Declared after the windows and the rows, so it is destroyed before the objects it points to.
    BasicPlaybackPlay play;
    play.setWindows(list);
    play.setTimeRows(&rows);
    play.setSyncMode(true);
    play.setRemoteMode(false);
    play.setSelectedDate(begin.date());
    ASSERT_TRUE(play.playAll());
    void *session = play.syncSession();
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(play.syncDevice(), nullptr) << "no device: the local player binds the sessions";
    EXPECT_TRUE(local_session_exists(session));
    EXPECT_TRUE(play.pollActive());
    // The member handles are collected while the windows are open. After stopAll they show that
    // each member session was closed along with the one that binds them.
    QList<void *> members;
    for (Widget_Playback_Video *w : list) {
        EXPECT_TRUE(w->m_open);
        EXPECT_TRUE(w->m_sync);
        members << w->m_session;
    }
    for (Widget_Playback_Video *w : list)
        ASSERT_TRUE(waitUntil([&] { return distinctColours(grabSurface(w)) > 8; }, 20000));
    // A seek from the time line moves the synchronous session, not a window on its own.
    play.changePlayPos(begin.time().addSecs(1), 0, true);
    // The same handle after the seek: the session was moved, not closed and opened anew.
    EXPECT_EQ(play.syncSession(), session);
    play.stopAll();
    EXPECT_EQ(play.syncSession(), nullptr);
    EXPECT_FALSE(play.pollActive());
    EXPECT_FALSE(local_session_exists(session));
    for (int i = 0; i < list.size(); ++i) {
        EXPECT_FALSE(list[i]->m_open);
        EXPECT_FALSE(local_session_exists(members[i]));
    }
}

// The operator stops and plays again as the local synchronous session's
// files end: the first session's end, delivered after its close, leaves the
// second playing; the second's own end closes it.
TEST_F(LocalPlaybackSim, TheLateEndOfTheLocalSynchronousSessionBeforeLeavesTheNextOnePlaying)
{
    PlaybackLocalFile f;
    ASSERT_NO_FATAL_FAILURE(recordLocalFile(f));
    OneWindow one;
    Widget_Playback_Video *w = one.window.get();
    setUpLocalWindow(w, f);
    QSignalSpy rebuilt(w, &Widget_Playback_Video::repairFileFinish);
    w->resetTimeCtrlBarRespone();
    ASSERT_TRUE(rebuilt.count() == 1 || rebuilt.wait(10000));
    w->show();
    BasicPlaybackPlay play;
    play.setWindows({w});
    play.setTimeRows(&one.rows);
    play.setSyncMode(true);
    play.setRemoteMode(false);
    play.setSelectedDate(f.StartTime.date());
    // Filled from inside the callback. It stays null when the second playAll fails, and the
    // ASSERT_NE below then ends the test before a null session could be taken for a match.
    void *second = nullptr;
    ActBeforeTheEnd again(&play, 1058, [&] {
        play.stopAll();
        if (play.playAll())
            second = play.syncSession();
    });
    ASSERT_TRUE(play.playAll());
    ASSERT_TRUE(waitUntil([&] { return again.acted; }, 30000)) << "no end of the first session";
    ASSERT_NE(second, nullptr);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(play.syncSession(), second) << "the first session's end closed the second";
    EXPECT_TRUE(w->m_open);

    ASSERT_TRUE(waitUntil([&] { return play.syncSession() == nullptr; }, 30000)) << "no end of the second session";
    EXPECT_FALSE(w->m_open);
    EXPECT_FALSE(local_session_exists(second));
}

} // namespace
