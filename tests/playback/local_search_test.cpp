// The basic tab's search road in local record mode, on a real "Local"
// database: the recorded days of the checked channels marked in the
// calendar, a day search that fills each window's file list and row, the
// end of the search once every window rebuilt its row, and answers of a
// cleared search that never reach a window.

#include "date_text.h"
#include "playback_fixture.h"

#include "basicplaybacksearch.h"
#include "databasewrap.h"
#include "language_text.h"
#include "ydchanneldata.h"
#include "ydlocalrecordfileinfo.h"
#include "ydlocalrecordfileinfotable.h"
#include "ydrecordfileindex.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

using namespace playbacktest;
using yd::test::waitUntil;

namespace {

QDateTime at(int month, int day, int h, int m = 0) { return QDateTime(QDate(2026, month, day), QTime(h, m, 0)); }

class LocalSearch : public PlaybackSim {
protected:
    void SetUp() override
    {
        PlaybackSim::SetUp();
        YdLocalRecordFileInfoTable::forgetLastCreatedTable();
        ASSERT_TRUE(openLocalCopy());
        ASSERT_TRUE(startRecorder(3));
    }
    void TearDown() override
    {
        DataBaseWrap::release(QStringLiteral("Local"));
        YdLocalRecordFileInfoTable::forgetLastCreatedTable();
        PlaybackSim::TearDown();
    }
    // A finished local recording of the channel from `begin` for `minutes`,
    // in the folder of its day; `complete` false leaves its times unwritten.
    void file(int n, const QDateTime &begin, int minutes, bool complete = true)
    {
        YdLocalRecordFileInfo r;
        r.channelId = channel(n)->id();
        r.groupDevId = 1;
        r.filePath = dir.write(QStringLiteral("rec/%1/ch%2_%3.rf")
                                   .arg(formatDateTime(begin, "yyyyMMdd"))
                                   .arg(n)
                                   .arg(formatDateTime(begin, "hhmm")),
                               "not a recording");
        r.saveStartTime = begin;
        if (complete) {
            r.startTime = begin;
            r.endTime = r.saveTime = begin.addSecs(minutes * 60);
        }
        ASSERT_TRUE(YdLocalRecordFileInfoTable().insertFileRecord(&r));
        // As the recording does: its day carries the scheduled kind.
        mark(n, begin.date(), YdLocalAlarmTable::ScheduledType);
    }
    // The kind `type` recorded (set 1) or pictured (set 0) on the day.
    void mark(int n, const QDate &day, int type, int set = 1)
    {
        YdLocalAlarmTable().markDay(day, qint64(channel(n)->id()), type, set);
    }
    void makeWindows(int count)
    {
        for (int i = 0; i < count; ++i) {
            auto w = std::make_unique<Widget_Playback_Video>(nullptr, &current);
            w->setWindowIndex(i);
            w->setTimeCtrl(&rows);
            w->setRecordMode(false);
            // As the tab joins them: the rows are rebuilt on request, and
            // each rebuilt row is counted.
            QObject::connect(&search, &BasicPlaybackSearch::resetTimeCtrlBarRequest, w.get(),
                             &Widget_Playback_Video::resetTimeCtrlBarRespone);
            QObject::connect(w.get(), &Widget_Playback_Video::repairFileFinish, &search,
                             &BasicPlaybackSearch::localRowsRebuilt);
            list << w.get();
            windows.push_back(std::move(w));
        }
        search.setWindows(list);
        search.setTimeRows(&rows);
        search.setRemoteMode(false);
        search.setSelectedDate(QDate(2026, 12, 1));
        search.setCurrentMonth(QDate(2026, 12, 1));
    }
    // Every job queued on the database thread so far has run and posted.
    void drainDatabase()
    {
        DataBaseWrap::instance(QStringLiteral("Local"))->sendSql([](ydDataBase *) {});
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    yd::test::TempDir dir;
    Widget_Playback_Video *current = nullptr;
    PlaybackTimeRows rows;
    std::vector<std::unique_ptr<Widget_Playback_Video>> windows;
    QList<Widget_Playback_Video *> list;
    BasicPlaybackSearch search;
};

TEST_F(LocalSearch, TheDaysFilesOfEachChannelLandOnItsWindowsRow)
{
    file(0, at(12, 1, 10), 5);
    file(0, at(12, 1, 11), 5);
    file(0, at(12, 1, 23, 30), 10);   // ends after the searched end of day
    file(2, at(12, 1, 12), 5);
    file(2, at(12, 2, 12), 5);        // another day
    file(1, at(12, 15, 9), 5);
    makeWindows(4);
    search.setChosenChannels({channel(0), channel(1), channel(2)});
    BasicPlaybackSearch::Options o;
    o.endTime = QTime(23, 0, 0);
    search.setOptions(o);
    QSignalSpy stops(&search, &BasicPlaybackSearch::basicStopDialog);
    QSignalSpy rebuild(&search, &BasicPlaybackSearch::resetTimeCtrlBarRequest);
    ASSERT_TRUE(search.searchRecFilesByDay()) << "channels 0 and 2 have a table that day";
    EXPECT_EQ(search.localWindowCount(), 3);
    ASSERT_TRUE(waitUntil([&] { return stops.count() > 0; }, 20000));
    EXPECT_EQ(rebuild.count(), 1) << "the rows are rebuilt once, when every query answered";
    ASSERT_EQ(rows.recordCount(0), 2);
    EXPECT_EQ(rows.recordList(0).at(0).begin, "2026-12-01 10:00:00");
    EXPECT_EQ(rows.recordList(0).at(1).end, "2026-12-01 11:05:00");
    EXPECT_EQ(list[0]->localFiles().size(), 2);
    EXPECT_EQ(rows.recordCount(1), 0);
    ASSERT_EQ(rows.recordCount(2), 1);
    EXPECT_EQ(list[2]->localFiles().first().channelId, qint64(channel(2)->id()));
    EXPECT_TRUE(list[0]->hasRecords());
    EXPECT_FALSE(list[1]->hasRecords());
    EXPECT_TRUE(list[2]->hasRecords());
    ASSERT_EQ(pbEnv.toasts.size(), 1);
    EXPECT_EQ(pbEnv.toasts.first().text, languageText(153));
    EXPECT_EQ(search.openRequests(), 0);
    EXPECT_FALSE(search.timeoutActive());
}

TEST_F(LocalSearch, TheCalendarMarksTheDaysTheCheckedChannelsRecorded)
{
    file(0, at(12, 1, 10), 5);
    file(0, at(12, 15, 10), 5);
    file(2, at(12, 20, 10), 5);
    file(2, at(11, 20, 10), 5);
    file(1, at(12, 25, 10), 5);   // not checked
    makeWindows(4);
    search.setChosenChannels({channel(0), channel(2)});
    search.searchCalendarRecFilesByMonth();
    EXPECT_EQ(search.startedCount(), 2);
    ASSERT_TRUE(waitUntil([&] { return search.markedDays().size() == 3; }, 20000));
    EXPECT_EQ(search.markedDays(), (QSet<QDate>{QDate(2026, 12, 1), QDate(2026, 12, 15), QDate(2026, 12, 20)}));
    // Unchecking channel 2 takes its day away at once.
    search.searchRecFilesByMonth(channel(2), true, false);
    EXPECT_EQ(search.markedDays(), (QSet<QDate>{QDate(2026, 12, 1), QDate(2026, 12, 15)}));
    // The Persian calendar's month reaches into the month before.
    search.setPersianCalendar(true);
    search.setChosenChannels({channel(2)});
    search.searchCalendarRecFilesByMonth();
    EXPECT_EQ(search.startedCount(), 2);
    ASSERT_TRUE(waitUntil([&] { return search.markedDays().size() == 2; }, 20000));
    EXPECT_EQ(search.markedDays(), (QSet<QDate>{QDate(2026, 11, 20), QDate(2026, 12, 20)}));
    EXPECT_EQ(search.localMonthDays(false).value(channel(2)->id()), 1u << 19);
    // Inside the calendar's shown range only: a Persian month from 22
    // November to 21 December leaves out 20 November and 25 December.
    file(2, at(11, 25, 10), 5);
    file(2, at(12, 25, 10), 5);
    search.setShownRange(QDate(2026, 11, 22), QDate(2026, 12, 21));
    search.searchCalendarRecFilesByMonth();
    ASSERT_TRUE(waitUntil([&] { return search.markedDays().contains(QDate(2026, 11, 25)); }, 20000));
    EXPECT_EQ(search.markedDays(), (QSet<QDate>{QDate(2026, 11, 25), QDate(2026, 12, 20)}));
}

// A day is marked when it recorded a kind the record-type boxes choose:
// the scheduled and manual kinds (bits 41 and 40), the alarm kinds, kinds of
// the second word; a day with pictures only is not a recorded day.
TEST_F(LocalSearch, TheCalendarMarksFollowTheRecordTypeBoxes)
{
    mark(0, QDate(2026, 12, 1), YdLocalAlarmTable::ScheduledType);
    mark(0, QDate(2026, 12, 2), YdLocalAlarmTable::ManualType);
    mark(0, QDate(2026, 12, 3), 0);   // motion
    mark(1, QDate(2026, 12, 4), 70);  // a kind of the second word
    mark(1, QDate(2026, 12, 5), YdLocalAlarmTable::ScheduledType, 0);  // a picture only
    makeWindows(4);
    search.setChosenChannels({channel(0), channel(1)});
    const auto bit = [](int t) { return quint64(1) << t; };
    const struct {
        const char *what;
        std::array<quint64, 2> types;
        QList<int> days;
    } cases[] = {
        {"every kind", {{~quint64(0), ~quint64(0)}}, {1, 2, 3, 4}},
        {"scheduled", {{bit(41), 0}}, {1}},
        {"manual and motion", {{bit(40) | bit(0), 0}}, {2, 3}},
        {"the second word", {{0, bit(6)}}, {4}},
        {"a kind nobody recorded", {{bit(7), 0}}, {}},
        {"no box", {{0, 0}}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        BasicPlaybackSearch::Options o;
        o.localTypes = c.types;
        search.setOptions(o);
        search.searchCalendarRecFilesByMonth();
        ASSERT_EQ(search.openRequests(), 2);
        ASSERT_TRUE(waitUntil([&] { return search.openRequests() == 0; }, 20000)) << "both months answered";
        QSet<QDate> expected;
        for (int d : c.days)
            expected << QDate(2026, 12, d);
        EXPECT_EQ(search.markedDays(), expected);
    }
}

// The day's table lists a file whose times were never written: the
// calendar marks the day, a whole-day search finds nothing to play and
// takes the mark away; a search of part of the day leaves it.
TEST_F(LocalSearch, AWholeDayWithNothingToPlayLosesItsMark)
{
    file(0, at(12, 1, 10), 5, false);
    makeWindows(1);
    search.setChosenChannels({channel(0)});
    const struct {
        const char *what;
        QTime begin, end;
        bool marked;
    } cases[] = {
        {"part of the day", QTime(8, 0, 0), QTime(23, 59, 59), true},
        {"the whole day", QTime(0, 0, 0), QTime(23, 59, 59), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        search.searchCalendarRecFilesByMonth();
        ASSERT_TRUE(waitUntil([&] { return search.markedDays().contains(QDate(2026, 12, 1)); }, 20000));
        BasicPlaybackSearch::Options o;
        o.beginTime = c.begin;
        o.endTime = c.end;
        search.setOptions(o);
        pbEnv.toasts.clear();
        QSignalSpy stops(&search, &BasicPlaybackSearch::basicStopDialog);
        ASSERT_TRUE(search.searchRecFilesByDay());
        ASSERT_TRUE(waitUntil([&] { return stops.count() > 0; }, 20000));
        EXPECT_EQ(rows.recordCount(0), 0);
        ASSERT_EQ(pbEnv.toasts.size(), 1);
        EXPECT_EQ(pbEnv.toasts.first().text, languageText(152));
        EXPECT_EQ(search.markedDays().contains(QDate(2026, 12, 1)), c.marked);
    }
    // The kinds went from the day's record as well: the next month search
    // leaves the day unmarked.
    search.searchCalendarRecFilesByMonth();
    ASSERT_TRUE(waitUntil([&] { return search.openRequests() == 0; }, 20000));
    EXPECT_FALSE(search.markedDays().contains(QDate(2026, 12, 1)));
}

// A channel dropped on a window searches that channel alone: finding
// nothing of the whole day says nothing of the other checked channels, so
// neither the calendar's mark nor any channel's recorded kinds of the day go.
TEST_F(LocalSearch, ADroppedChannelThatFindsNothingLeavesTheDaysMark)
{
    file(0, at(12, 1, 10), 5, false);
    mark(1, QDate(2026, 12, 1), YdLocalAlarmTable::ScheduledType);
    makeWindows(2);
    search.setChosenChannels({channel(0), channel(1)});
    search.searchCalendarRecFilesByMonth();
    ASSERT_TRUE(waitUntil([&] { return search.markedDays().contains(QDate(2026, 12, 1)); }, 20000));
    pbEnv.toasts.clear();
    QSignalSpy stops(&search, &BasicPlaybackSearch::basicStopDialog);
    ASSERT_TRUE(search.searchDropped(channel(0), 0));
    ASSERT_TRUE(waitUntil([&] { return stops.count() > 0; }, 20000));
    EXPECT_EQ(rows.recordCount(0), 0);
    ASSERT_EQ(pbEnv.toasts.size(), 1);
    EXPECT_EQ(pbEnv.toasts.first().text, languageText(152));
    EXPECT_TRUE(search.markedDays().contains(QDate(2026, 12, 1)));
    // The day's records keep their kinds: a new month search marks it again
    // from each of the two channels alone.
    for (int n : {0, 1}) {
        SCOPED_TRACE(n);
        search.setChosenChannels({channel(n)});
        search.searchCalendarRecFilesByMonth();
        ASSERT_TRUE(waitUntil([&] { return search.openRequests() == 0; }, 20000));
        EXPECT_TRUE(search.markedDays().contains(QDate(2026, 12, 1)));
    }
}

// A channel dropped on a window after a search of others: only that window
// reads its files and rebuilds its row; the others' rows stay as they were,
// and the search ends with the dropped window's row, not another's.
TEST_F(LocalSearch, ADroppedChannelRebuildsOnlyItsOwnWindowsRow)
{
    file(0, at(12, 1, 10), 5);
    file(1, at(12, 1, 11), 5);
    file(2, at(12, 1, 12), 5);
    makeWindows(3);
    search.setChosenChannels({channel(0), channel(1)});
    QSignalSpy stops(&search, &BasicPlaybackSearch::basicStopDialog);
    ASSERT_TRUE(search.searchRecFilesByDay());
    ASSERT_TRUE(waitUntil([&] { return stops.count() > 0; }, 20000));
    ASSERT_EQ(rows.recordCount(0), 1);
    ASSERT_EQ(rows.recordCount(1), 1);
    pbEnv.toasts.clear();
    stops.clear();
    QList<Widget_Playback_Video *> found;
    QObject::connect(&search, &BasicPlaybackSearch::droppedChannelFound,
                     [&](Widget_Playback_Video *w) { found << w; });
    ASSERT_TRUE(search.searchDropped(channel(2), 2));
    ASSERT_TRUE(waitUntil([&] { return stops.count() > 0; }, 20000));
    EXPECT_EQ(rows.recordCount(2), 1) << "the row exists when the search ends";
    EXPECT_EQ(found, QList<Widget_Playback_Video *>{list[2]}) << "the dropped window plays, once";
    EXPECT_TRUE(pbEnv.toasts.isEmpty()) << pbEnv.toasts.first().text.toStdString();
    // Nothing rebuilds the other rows later either.
    EXPECT_FALSE(waitUntil([&] { return rows.recordCount(0) != 1 || rows.recordCount(1) != 1; }, 1500));
    EXPECT_EQ(list[0]->localFiles().size(), 1);
}

// A search cleared before its queries answered: their files never reach
// a window, and the next search's answers alone fill it.
TEST_F(LocalSearch, AnswersOfAClearedSearchAreDropped)
{
    file(0, at(12, 1, 10), 5);
    file(0, at(12, 2, 10), 5);
    file(0, at(12, 2, 11), 5);
    makeWindows(1);
    search.setChosenChannels({channel(0)});
    QSignalSpy rebuild(&search, &BasicPlaybackSearch::resetTimeCtrlBarRequest);
    ASSERT_TRUE(search.searchRecFilesByDay());
    search.clearSearchRequests();
    drainDatabase();
    EXPECT_TRUE(list[0]->localFiles().isEmpty()) << "the cleared search's answer came and was dropped";
    EXPECT_EQ(rebuild.count(), 0);

    // A new day searched while the first answer is still on its way.
    QSignalSpy stops(&search, &BasicPlaybackSearch::basicStopDialog);
    ASSERT_TRUE(search.searchRecFilesByDay());
    search.setSelectedDate(QDate(2026, 12, 2));
    ASSERT_TRUE(search.searchRecFilesByDay());
    ASSERT_TRUE(waitUntil([&] { return stops.count() > 0; }, 20000));
    drainDatabase();
    ASSERT_EQ(list[0]->localFiles().size(), 2);
    for (const PlaybackLocalFile &f : list[0]->localFiles())
        EXPECT_TRUE(f.filePath.contains("/20261202/")) << f.filePath.toStdString();
    EXPECT_EQ(rows.recordCount(0), 2);
}

// The record-type boxes choose the kinds searched: 100 the scheduled
// recordings of the index, 200 the manual recordings, and the alarm kinds
// the alarm recordings of those kinds; a window lists what the chosen
// kinds found, each file with its kind.
TEST_F(LocalSearch, TheRecordTypeBoxesChooseTheLocalRecordingsSearched)
{
    file(0, at(12, 1, 10), 5); // scheduled
    auto row = [&](int kind, int hour) {
        YdLocalRecordFileRecord r;
        r.ChannelId = qint64(channel(0)->id());
        r.GroupDevId = 1;
        r.filePath = dir.write(QStringLiteral("rec/20261201/ch0_kind%1.rf").arg(kind), "not a recording");
        r.SaveStartTime = r.StartTime = at(12, 1, hour);
        r.SaveTime = r.EndTime = at(12, 1, hour, 5);
        r.timesValid = true;
        r.AlarmType = kind;
        return r;
    };
    YdLocalRecordFileRecord manual = row(40, 11), motion = row(0, 12), io = row(1, 13);
    ASSERT_TRUE(YdLocalManualRecordFileInfoTable().insertRecord(&manual));
    ASSERT_TRUE(YdLocalAlarmRecordFileInfoTable().insertRecord(&motion));
    ASSERT_TRUE(YdLocalAlarmRecordFileInfoTable().insertRecord(&io));
    makeWindows(1);
    search.setChosenChannels({channel(0)});
    const struct {
        const char *what;
        QList<int> kinds;
        QStringList found; // "<hour> <record type>" of the window's files, by time
    } cases[] = {
        {"scheduled", {100}, {"10 41"}},
        {"manual", {200}, {"11 40"}},
        {"motion", {0}, {"12 0"}},
        {"io and manual", {1, 200}, {"11 40", "13 1"}},
        {"every kind", {400, 200, 100, 0, 1, 8}, {"10 41", "11 40", "12 0", "13 1"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        BasicPlaybackSearch::Options o;
        o.localKinds = c.kinds;
        search.setOptions(o);
        QSignalSpy stops(&search, &BasicPlaybackSearch::basicStopDialog);
        ASSERT_TRUE(search.searchRecFilesByDay());
        ASSERT_TRUE(waitUntil([&] { return stops.count() > 0; }, 20000));
        QList<PlaybackLocalFile> files = list[0]->localFiles();
        std::sort(files.begin(), files.end(),
                  [](const PlaybackLocalFile &a, const PlaybackLocalFile &b) { return a.StartTime < b.StartTime; });
        QStringList found;
        for (const PlaybackLocalFile &f : files)
            found << QStringLiteral("%1 %2").arg(f.StartTime.time().hour()).arg(f.recordType);
        EXPECT_EQ(found, c.found);
        EXPECT_EQ(rows.recordCount(0), c.found.size());
    }
}

} // namespace

// A channel whose device is gone (deleted meanwhile, its row still in a list)
// has no local search either: nothing is asked and its window keeps no row.
TEST_F(LocalSearch, AChannelWithoutItsDeviceIsNotSearched)
{
    file(0, at(12, 1, 10), 5);
    makeWindows(1);
    ydChannelData orphan;
    orphan.row = channel(0)->row;
    orphan.row.DeviceID = 4242;
    search.setOptions(BasicPlaybackSearch::Options{});
    EXPECT_FALSE(search.searchChannel(&orphan, 0, QString()));
    EXPECT_EQ(search.localWindowCount(), 0);
    EXPECT_TRUE(search.searchChannel(channel(0), 0, QString())) << "its own device's channel is searched";
}
