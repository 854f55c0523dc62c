// The local playback record search on a real "Local" database: month marks
// in the calendar, day searches into the cells by window index, drops of one
// channel on one cell, the toasts of refused searches, and the search that
// ends only when every searched cell has put its files on its time line.
#include "date_text.h"
#include "localrecord_fixture.h"

#include "language_text.h"
#include "localplaybackrecordsearch.h"
#include "ydbasecalendar.h"
#include "yddatetimeedit.h"
#include "ydlocalrecordfileinfo.h"
#include "ydrecordfileindex.h"

#include <QApplication>
#include <QFileInfo>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>
#include <functional>

using lrtest::LocalDbTest;
using yd::test::waitUntil;

namespace {

// The year is fixed at 2024, the one SetUp opens the calendar on, so at(3, 15, 9) is 15 March
// 2024, 09:00 local time.
QDateTime at(int month, int day, int h, int m = 0) { return QDateTime(QDate(2024, month, day), QTime(h, m)); }

// A cell as the search sees it. With `deferRepair` it reports its check
// only when the test says so, as a cell still checking its files does.
class FakeCell : public LocalPlaybackSearchCell {
public:
    // The search is held by plain pointer and called back from placeFilesOnTimeLine(), so it has
    // to be alive whenever a cell is asked to place its files.
    FakeCell(LocalPlaybackRecordSearch *s, int window) : search(s), window(window) {}
    // A cell owns the rows handed to addFoundFiles(); whatever it still holds goes with it.
    ~FakeCell() override { qDeleteAll(files); }
    int searchWindowIndex() const override { return window; }
    quint64 searchChannelId() const override { return channel.id; }
    void setSearchChannel(const LocalPbChannel &c) override { channel = c; }
    void setSearchRange(const QDateTime &b, const QDateTime &e) override
    {
        begin = b;
        end = e;
    }
    void clearFiles() override
    {
        // The rows are freed before the list forgets them. The channel is reset too, so a cleared
        // cell reports channel id 0, which the tests read as "shows nothing".
        qDeleteAll(files);
        files.clear();
        channel = {};
    }
    void addFoundFiles(const QList<YdLocalRecordFileInfo *> &rows) override
    {
        // The flag is sticky: one delivery from another thread keeps it set, even when later
        // deliveries come on the GUI thread.
        offGuiThread |= QThread::currentThread() != qApp->thread();
        files += rows;
    }
    int fileCount() const override { return files.size(); }
    bool isPlaying() const override { return playing; }
    void placeFilesOnTimeLine() override
    {
        // Counted before the answer, because cellRepaired() runs inside this call and may end the
        // whole search. With deferRepair the count is the sign that the cell was asked, and the
        // test has to call cellRepaired() itself.
        ++placed;
        if (!deferRepair)
            search->cellRepaired(this);
    }
    // Bare file names in sorted order, so an expected list does not depend on which index job
    // answered first or on the temporary directory.
    QStringList names() const
    {
        QStringList out;
        for (auto *f : files)
            out << QFileInfo(f->filePath).fileName();
        out.sort();
        return out;
    }

    LocalPlaybackRecordSearch *search;
    int window;
    LocalPbChannel channel;
    QDateTime begin, end;
    QList<YdLocalRecordFileInfo *> files;
    bool playing = false, deferRepair = false, offGuiThread = false;
    int placed = 0;
};

// Puts a search between a real calendar widget and four fake cells. Tests write index rows with
// scheduled(), manual() and alarm(), choose channels through `checked` and `refused`, start a
// search, then spin the event loop with waitUntil() until the answers are handled.
class LocalPlaybackSearch : public LocalDbTest {
protected:
    void SetUp() override
    {
        LocalDbTest::SetUp();
        calendar = std::make_unique<YdCalendar>(QDate(2024, 3, 15), nullptr);
        search = std::make_unique<LocalPlaybackRecordSearch>(calendar.get());
        // Window indexes in another order than the grid's, as after swaps.
        for (int w : {2, 0, 3, 1})
            cells.push_back(std::make_unique<FakeCell>(search.get(), w));
        // The list keeps the creation order 2, 0, 3, 1. A search that filled cells by list
        // position would put the first channel in window 2 instead of window 0, and the day search
        // test would fail.
        QList<LocalPlaybackSearchCell *> list;
        for (auto &c : cells)
            list << c.get();
        search->setCells(list);
        // Both callbacks read the fixture's lists when they are called, so a test can change
        // `checked` or `refused` after SetUp and the next search sees it.
        search->setCheckedChannels([this] { return checked; });
        search->setRightCheck([this](const LocalPbChannel &c) { return !refused.contains(c.id); });
        // The last toast is kept outside the fixture; without this a text from an earlier test
        // could pass for one of this test.
        lrtest::clearLastToast();
    }
    void TearDown() override
    {
        // Let the posted jobs answer before the database closes.
        waitUntil([&] { return !search->isBusy(); }, 2000);
        // Cells go before the search they point to, and the search before the calendar it was
        // built on. The wait above has a limit of two seconds, so teardown goes on even if an
        // answer does not come.
        cells.clear();
        search.reset();
        calendar.reset();
        LocalDbTest::TearDown();
    }
    // Looks up by window index, not by position: cell(0) is the second element of `cells`. An
    // index outside 0 to 3 gives null, which the callers do not check for.
    FakeCell *cell(int window)
    {
        for (auto &c : cells)
            if (c->window == window)
                return c.get();
        return nullptr;
    }
    // Adds a ten-minute scheduled recording through the real table class. A failed ASSERT in this
    // helper returns from the helper alone; the test marks itself failed but runs on.
    void scheduled(const QString &name, quint64 channel, const QDateTime &t)
    {
        YdLocalRecordFileInfo r;
        r.channelId = channel;
        r.filePath = dir.write(name, "v");
        // Save times equal the recording's own times, so the row falls on the same day and in the
        // same time range whichever pair a query reads.
        r.saveStartTime = r.startTime = t;
        r.endTime = r.saveTime = t.addSecs(600);
        YdLocalRecordFileInfoTable table;
        ASSERT_TRUE(table.insertFileRecord(&r));
    }
    void manual(const QString &name, quint64 channel, const QDateTime &t)
    {
        const QString f = "yyyyMMdd hh:mm:ss";
        // Manual recordings share one table for all days, unlike the alarm rows below. The three
        // texts go into one arg() call, which fills %2, %3 and %4 in a single pass; %3 and %4 each
        // appear twice, giving the save times the same values as the recording times.
        ASSERT_TRUE(execLocal(QString("INSERT INTO TLocalManualRecordFileInfo (ChannelId, filePath, StartTime, EndTime, "
                                      "SaveStartTime, SaveTime) VALUES (%1, '%2', '%3', '%4', '%3', '%4')")
                                  .arg(channel)
                                  .arg(dir.write(name, "m"), formatDateTime(t, f), formatDateTime(t.addSecs(60), f))));
    }
    void alarm(const QString &name, quint64 channel, const QDateTime &t, int type)
    {
        const QString table = "TLocalAlarmRecordFileInfo_" + formatDateTime(t, "yyyyMMdd");
        const QString f = "yyyyMMdd hh:mm:ss";
        // Alarm recordings have one table per day, named by the start date: 10 March 2024 goes to
        // TLocalAlarmRecordFileInfo_20240310. IF NOT EXISTS lets several alarms of one day share
        // it.
        ASSERT_TRUE(execLocal("CREATE TABLE IF NOT EXISTS " + table +
                              " (ID INTEGER PRIMARY KEY, GroupDevId INTEGER, ChannelId INTEGER, filePath TEXT, "
                              "StartTime TEXT, EndTime TEXT, Factory INTEGER, AlarmType INTEGER, SaveStartTime TEXT, "
                              "SaveTime TEXT, Lock BOOL)"));
        ASSERT_TRUE(execLocal(QString("INSERT INTO %1 (ChannelId, filePath, StartTime, EndTime, AlarmType, "
                                      "SaveStartTime, SaveTime) VALUES (%2, '%3', '%4', '%5', %6, '%4', '%5')")
                                  .arg(table)
                                  .arg(channel)
                                  .arg(dir.write(name, "a"), formatDateTime(t, f), formatDateTime(t.addSecs(60), f))
                                  .arg(type)));
    }
    // Reads the marks from the calendar's day buttons, so the tests check what is displayed and
    // not just the search's own masks. Buttons of the neighbouring months are skipped; otherwise a
    // marked 31st of another month could be taken for a day of this one.
    QList<int> markedDays() const
    {
        QList<int> out;
        for (YdCalendarButton *b : calendar->inner()->dayCells())
            if (b->isMarked() && b->date().month() == calendar->currentDate().month())
                out << b->date().day();
        return out;
    }
    // Asks both flags, because a search that ended must have released the busy state and the
    // search button alike.
    bool idle() const { return !search->isBusy() && search->isSearchEnabled(); }

    // Members are destroyed in reverse order, so cells, search and calendar would go in the same
    // order as in TearDown if that were not reached.
    std::unique_ptr<YdCalendar> calendar;
    std::unique_ptr<LocalPlaybackRecordSearch> search;
    std::vector<std::unique_ptr<FakeCell>> cells;
    // The order matters: a day search gives the first channel here to window 0, the second to
    // window 1, and so on.
    QList<LocalPbChannel> checked;
    QList<quint64> refused;
};

} // namespace

// Covers both century rules: 2000 divides by 400 and keeps 29 February, while 1900 divides by 100
// but not by 400 and ends on the 28th.
TEST(LocalPlaybackMonthRange, TheLastDayFollowsMonthLengthAndLeapYears)
{
    struct Case {
        QDate first, last;
    } cases[] = {
        {QDate(2000, 2, 1), QDate(2000, 2, 29)}, {QDate(2024, 2, 1), QDate(2024, 2, 29)},
        {QDate(1900, 2, 1), QDate(1900, 2, 28)}, {QDate(2023, 2, 1), QDate(2023, 2, 28)},
        {QDate(2024, 4, 1), QDate(2024, 4, 30)}, {QDate(2024, 11, 1), QDate(2024, 11, 30)},
        {QDate(2024, 1, 1), QDate(2024, 1, 31)}, {QDate(2024, 12, 1), QDate(2024, 12, 31)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LocalPlaybackRecordSearch::monthSearchLastDay(c.first), c.last) << c.first.toString().toStdString();
}

TEST_F(LocalPlaybackSearch, MonthMarksOfCheckedChannelsAndTheOtherChannelsDaysAfterAnUncheck)
{
    // 64-bit ids: a channel id above 2^32 must not meet the one below it.
    const quint64 big = (quint64(1) << 32) + 7, small = 7;
    // The first and last day of March test both ends of the month range; the April row just past
    // it must stay out until the calendar moves on.
    scheduled("d/20240301/a.rf", big, at(3, 1, 9));
    scheduled("d/20240331/b.rf", big, at(3, 31, 9));
    scheduled("d/20240401/c.rf", big, at(4, 1, 9)); // next month
    manual("manual/m1.rf", big, at(3, 20, 10));
    alarm("alarm/20240310/z.rf", small, at(3, 10, 8), 1);
    scheduled("d/20240305/s.rf", small, at(3, 5, 9));

    QSignalSpy busy(search.get(), &LocalPlaybackRecordSearch::busyChanged);
    // The channel comes as an argument here and `checked` is still empty; only
    // searchCalendarMonth(), further down, asks the callback for its channels.
    search->monthSearchRequest({big, "big"}, true);
    EXPECT_EQ(markedDays(), QList<int>{20}) << "the manual days show before the posted job answers";
    EXPECT_TRUE(search->isBusy());
    ASSERT_TRUE(waitUntil([&] { return !search->isBusy(); }));
    EXPECT_EQ(markedDays(), (QList<int>{1, 20, 31}));
    // Day d is bit d - 1 of the mask: days 1, 20 and 31 set bits 0, 19 and 30, which makes
    // 0x40080001.
    EXPECT_EQ(search->monthMarks().value(big), (1u << 0) | (1u << 19) | (1u << 30));

    search->monthSearchRequest({small, "small"}, true);
    ASSERT_TRUE(waitUntil([&] { return !search->isBusy(); }));
    EXPECT_EQ(markedDays(), (QList<int>{1, 5, 10, 20, 31}));

    // An uncheck takes effect inside the call, with no job to wait for. The two channels share no
    // day, so 1, 20 and 31 must all vanish while 5 and 10 stay.
    search->monthSearchRequest({big, "big"}, false);
    EXPECT_EQ(markedDays(), (QList<int>{5, 10})) << "only the channel left keeps its days";
    EXPECT_FALSE(search->monthMarks().contains(big));
    // Two checks, each turning busy on and then off, make four signals; the uncheck adds none.
    EXPECT_EQ(busy.count(), 4);

    // Another month: the checked channels are searched again for it.
    checked = {{big, "big"}};
    calendar->setSelectedDate(QDate(2024, 4, 3));
    ASSERT_EQ(calendar->currentDate().month(), 4);
    search->searchCalendarMonth();
    // One answer is expected for each checked channel, and it is counted before the event loop has
    // handled any.
    EXPECT_EQ(search->expectedMonthAnswers(), 1);
    ASSERT_TRUE(waitUntil([&] { return !search->isBusy(); }));
    // Day 1 now stands for the April recording; March's 20 and 31 would show here if the old mask
    // had been kept.
    EXPECT_EQ(markedDays(), QList<int>{1});
}

// The March answer is still out when the calendar moves to May. Accepting it would mark 12 May, a
// day without recordings.
TEST_F(LocalPlaybackSearch, AnAnswerOfAnEarlierMonthNeverMarksTheShownMonth)
{
    scheduled("d/20240312/a.rf", 4, at(3, 12, 9));
    checked = {{4, "four"}};
    search->monthSearchRequest({4, "four"}, true); // posted for March
    calendar->setSelectedDate(QDate(2024, 5, 3));
    search->searchCalendarMonth(); // May: nothing recorded
    ASSERT_TRUE(waitUntil([&] { return !search->isBusy(); }));
    // One more turn of the event loop gives a late March answer the chance to do its damage before
    // the marks are checked.
    QApplication::processEvents();
    EXPECT_TRUE(markedDays().isEmpty());
    // value() gives 0 for a missing channel as well as for an empty mask, so either outcome is
    // accepted.
    EXPECT_EQ(search->monthMarks().value(4), 0u);
}

TEST_F(LocalPlaybackSearch, QuickTreeChecksKeepEveryCheckedChannelsAnswerAndDropAnUncheckedOnes)
{
    scheduled("d/20240302/a.rf", 1, at(3, 2, 9));
    scheduled("d/20240303/b.rf", 2, at(3, 3, 9));
    scheduled("d/20240304/c.rf", 3, at(3, 4, 9));
    // Three checks and an uncheck before any answer was handled.
    search->monthSearchRequest({1, "one"}, true);
    search->monthSearchRequest({2, "two"}, true);
    search->monthSearchRequest({3, "three"}, true);
    // Channel 3 is unchecked while its own answer is under way. That answer must still be counted,
    // or busy would not end, but its day must not be marked.
    search->monthSearchRequest({3, "three"}, false);
    EXPECT_TRUE(search->isBusy()) << "answers are still out";
    ASSERT_TRUE(waitUntil([&] { return !search->isBusy(); }));
    QApplication::processEvents();
    EXPECT_EQ(markedDays(), (QList<int>{2, 3}));
    // Channel 3 has to be absent from the map altogether; an entry with an empty mask would fail
    // here.
    EXPECT_EQ(search->monthMarks().keys(), (QList<quint64>{1, 2}));
}

TEST_F(LocalPlaybackSearch, ADaySearchFillsTheCellsByWindowIndexInCheckOrderFromAllThreeIndexes)
{
    scheduled("d/20240315/s1.rf", 11, at(3, 15, 9));
    // Right channel and right day, but 22:00 lies after the 20:00 end set below, so this row must
    // be filtered by time.
    scheduled("d/20240315/late.rf", 11, at(3, 15, 22)); // outside the times
    manual("manual/m1.rf", 11, at(3, 15, 10));
    alarm("alarm/20240315/a1.rf", 11, at(3, 15, 11), 100);
    scheduled("d/20240315/s2.rf", 12, at(3, 15, 9));
    scheduled("d/20240314/other_day.rf", 12, at(3, 14, 9));
    // A day search is refused while the calendar has no marked day, so a mark is set by hand
    // instead of running a month search first.
    calendar->markRecordDay(QDate(2024, 3, 15));
    calendar->setSelectedDate(QDate(2024, 3, 15));
    search->setDayTimes(QTime(8, 0), QTime(20, 0));
    // Deliberately not in id order: window 0 must get channel 12 and window 1 channel 11, which
    // sorting by id would swap. Channel 13 has no recordings and leads to the toast checked at the
    // end.
    checked = {{12, "twelve"}, {11, "eleven"}, {13, "thirteen"}};

    QSignalSpy finished(search.get(), &LocalPlaybackRecordSearch::searchFinished);
    ASSERT_TRUE(search->searchDay());
    EXPECT_FALSE(search->isSearchEnabled());
    // Read straight after posting, before the event loop can handle an answer and lower the count.
    EXPECT_EQ(search->expectedAnswers(), 3 * 3) << "alarm, scheduled and manual jobs of each channel";
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
    EXPECT_TRUE(idle());
    EXPECT_EQ(cell(0)->channel.id, 12u);
    EXPECT_EQ(cell(1)->channel.id, 11u);
    EXPECT_EQ(cell(2)->channel.id, 13u);
    // Three channels leave the fourth cell unused, so it keeps channel id 0.
    EXPECT_EQ(cell(3)->channel.id, 0u);
    EXPECT_EQ(cell(0)->names(), QStringList{"s2.rf"});
    EXPECT_EQ(cell(1)->names(), (QStringList{"a1.rf", "m1.rf", "s1.rf"}));
    EXPECT_TRUE(cell(2)->files.isEmpty());
    EXPECT_EQ(cell(1)->begin, at(3, 15, 8));
    EXPECT_EQ(cell(1)->end, at(3, 15, 20));
    for (auto &c : cells)
        EXPECT_FALSE(c->offGuiThread) << "rows reach a cell only on the GUI thread";
    EXPECT_EQ(lastToast(), languageText(LocalPlaybackRecordSearch::SomeChannelsEmptyText));
}

TEST_F(LocalPlaybackSearch, ASearchEndsOnlyWhenEveryCellHasAnswered)
{
    scheduled("d/20240315/s1.rf", 21, at(3, 15, 9));
    calendar->markRecordDay(QDate(2024, 3, 15));
    calendar->setSelectedDate(QDate(2024, 3, 15));
    checked = {{20, "empty"}, {21, "full"}};
    // Has to be set before the search starts, since a cell otherwise answers from inside
    // placeFilesOnTimeLine().
    cell(1)->deferRepair = true; // still checking its files

    QSignalSpy finished(search.get(), &LocalPlaybackRecordSearch::searchFinished);
    ASSERT_TRUE(search->searchDay());
    // Waits for the cell to be asked, not for the end of the search, which cannot come before the
    // cellRepaired() call below.
    ASSERT_TRUE(waitUntil([&] { return cell(1)->placed == 1; }));
    EXPECT_EQ(cell(0)->placed, 1);
    EXPECT_EQ(finished.count(), 0) << "the empty cell answered first; the other still loads";
    EXPECT_TRUE(search->isBusy());
    EXPECT_FALSE(search->isSearchEnabled());
    EXPECT_TRUE(lastToast().isEmpty()) << "no 'nothing found' while a cell still checks its files";
    search->cellRepaired(cell(1));
    ASSERT_EQ(finished.count(), 1);
    // The signal's argument tells whether files were found; the search without results in
    // RefusedSearchesSayWhy gets false.
    EXPECT_TRUE(finished.first().first().toBool());
    EXPECT_TRUE(idle());
    search->cellRepaired(cell(1)); // a late second report changes nothing
    EXPECT_EQ(finished.count(), 1);
}

TEST_F(LocalPlaybackSearch, AnswersOfAnEarlierSearchNeverReachTheCells)
{
    scheduled("d/20240315/old.rf", 31, at(3, 15, 9));
    scheduled("d/20240316/new.rf", 31, at(3, 16, 9));
    // One marked day is enough to let a search through: the 16th is searched below without a mark
    // of its own.
    calendar->markRecordDay(QDate(2024, 3, 15));
    calendar->setSelectedDate(QDate(2024, 3, 15));
    checked = {{31, "c"}};
    QSignalSpy finished(search.get(), &LocalPlaybackRecordSearch::searchFinished);
    ASSERT_TRUE(search->searchDay());
    // A second search before the first one's answers were handled.
    calendar->setSelectedDate(QDate(2024, 3, 16));
    // Starting again is allowed while the first search is out. Its answers must be told apart from
    // the new ones, or old.rf would land in the cell or the end be reported twice.
    ASSERT_TRUE(search->searchDay());
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
    QApplication::processEvents();
    EXPECT_EQ(cell(0)->names(), QStringList{"new.rf"});
    EXPECT_EQ(finished.count(), 1);
}

TEST_F(LocalPlaybackSearch, AJobOutlivesItsSearchAndKeepsItsListToItself)
{
    for (int i = 0; i < 50; ++i)
        scheduled(QString("d/20240315/f%1.rf").arg(i), 41, at(3, 15, 1, i));
    calendar->markRecordDay(QDate(2024, 3, 15));
    calendar->setSelectedDate(QDate(2024, 3, 15));
    checked = {{41, "c"}};
    ASSERT_TRUE(search->searchDay());
    // No event has been handled since searchDay(), so the job's answer is still to come when its
    // cells and its search are gone.
    cells.clear();
    search.reset(); // the jobs still run on the database thread
    // A query through the same thread returns after the jobs posted before it.
    EXPECT_TRUE(scalar("SELECT count(*) FROM TLocalRecordFileInfo_20240315").isValid());
    // Delivers whatever the jobs posted; an answer that still reached for the destroyed search or
    // cells would fail here.
    QApplication::processEvents();
    // TearDown calls isBusy() on the search, so there has to be one again.
    search = std::make_unique<LocalPlaybackRecordSearch>(calendar.get());
}

TEST_F(LocalPlaybackSearch, RefusedSearchesSayWhy)
{
    scheduled("d/20240315/s.rf", 51, at(3, 15, 9));
    // Each case breaks one condition of a search that would otherwise start. The loop rebuilds
    // that starting state before every arrange(), so the cases do not depend on each other.
    struct Case {
        const char *what;
        std::function<void()> arrange;
        QString toast;
    } cases[] = {
        {"no channel", [&] { checked.clear(); }, languageText(LocalPlaybackRecordSearch::NoChannelText)},
        {"no marked day", [&] { calendar->clearRecordMarks(); },
         languageText(LocalPlaybackRecordSearch::NoMarkedDayText)},
        {"no selected day", [&] { calendar->setSelectedDates({}); },
         languageText(LocalPlaybackRecordSearch::NoSelectedDayText)},
        {"a cell plays", [&] { cell(3)->playing = true; }, languageText(LocalPlaybackRecordSearch::StopPlaybackText)},
        {"begin not before end", [&] { search->setDayTimes(QTime(10, 0), QTime(10, 0)); },
         languageText(LocalPlaybackRecordSearch::TimeOrderText)},
        {"no right", [&] { refused = {51}; }, "fifty-one " + languageText(LocalPlaybackRecordSearch::NoRightText)},
        // Scheduled records only, of a day without their index table:
        // nothing to search at all.
        {"nothing to search",
         [&] {
             // The mark and the selection both move to the 16th, so the search passes the calendar
             // checks and stops later, where no job can be posted.
             search->setRecordTypes({LocalPlaybackRecordSearch::ScheduledRecords});
             calendar->markRecordDay(QDate(2024, 3, 16));
             calendar->setSelectedDate(QDate(2024, 3, 16));
         },
         languageText(LocalPlaybackRecordSearch::NothingFoundText)},
    };
    for (const Case &c : cases) {
        // Undoes what an earlier arrange() may have changed; the mark and selection below do the
        // same for the cases that cleared them.
        checked = {{51, "fifty-one"}};
        refused.clear();
        for (auto &cl : cells)
            cl->playing = false;
        search->setDayTimes(QTime(0, 0), QTime(23, 59, 59));
        search->setRecordTypes({LocalPlaybackRecordSearch::ScheduledRecords, LocalPlaybackRecordSearch::ManualRecords});
        calendar->markRecordDay(QDate(2024, 3, 15));
        calendar->setSelectedDate(QDate(2024, 3, 15));
        lrtest::clearLastToast();
        // A cell that shows an earlier search's files.
        cell(3)->clearFiles();
        cell(3)->channel = {51, "fifty-one"};
        // An empty row is enough, since it is merely counted. The cell owns it and frees it at its
        // next clearFiles().
        cell(3)->files.append(new YdLocalRecordFileInfo);
        c.arrange();
        // Refusals are decided inside the call: the toast and the idle state are checked at once,
        // without the event loop.
        EXPECT_FALSE(search->searchDay()) << c.what;
        EXPECT_EQ(lastToast(), c.toast) << c.what;
        EXPECT_TRUE(idle()) << c.what;
        // Refused because a cell plays: the playing cell keeps its channel
        // and files, and so does every other cell.
        if (c.toast == languageText(LocalPlaybackRecordSearch::StopPlaybackText)) {
            EXPECT_EQ(cell(3)->fileCount(), 1) << c.what;
            EXPECT_EQ(cell(3)->channel.id, 51u) << c.what;
        }
    }
    // A search that finds nothing says so.
    search->setRecordTypes({LocalPlaybackRecordSearch::ScheduledRecords, LocalPlaybackRecordSearch::ManualRecords});
    // The last case left the selection on the 16th and the types at scheduled alone; both are put
    // back so that there are indexes to search.
    calendar->setSelectedDate(QDate(2024, 3, 15));
    checked = {{52, "none"}};
    QSignalSpy finished(search.get(), &LocalPlaybackRecordSearch::searchFinished);
    lrtest::clearLastToast();
    // Unlike the refusals, this search starts and returns true, because the day's index exists.
    // That channel 52 has no rows is known only when the answers are in.
    ASSERT_TRUE(search->searchDay());
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
    EXPECT_FALSE(finished.first().first().toBool());
    EXPECT_EQ(lastToast(), languageText(LocalPlaybackRecordSearch::NothingFoundText));
}

TEST_F(LocalPlaybackSearch, ADroppedChannelIsSearchedIntoItsCellOnly)
{
    scheduled("d/20240315/s.rf", 61, at(3, 15, 9));
    // No day is marked here: a drop needs a selected day but, unlike searchDay(), no record mark.
    calendar->setSelectedDate(QDate(2024, 3, 15));
    search->setRecordTypes({LocalPlaybackRecordSearch::ScheduledRecords});
    QSignalSpy done(search.get(), &LocalPlaybackRecordSearch::dragSearchDone);

    // One posted job: no busy indicator, the search button stays usable.
    ASSERT_TRUE(search->searchChannelIntoCell({61, "c"}, 2));
    EXPECT_EQ(search->expectedAnswers(), 1);
    EXPECT_FALSE(search->isBusy());
    EXPECT_TRUE(search->isSearchEnabled());
    ASSERT_TRUE(waitUntil([&] { return done.count() == 1; }));
    EXPECT_EQ(done.first().first().toInt(), 2);
    EXPECT_EQ(cell(2)->names(), QStringList{"s.rf"});
    // No day times were set in this test, so the range is the whole selected day, 00:00:00 to
    // 23:59:59.
    EXPECT_EQ(cell(2)->begin, at(3, 15, 0));
    EXPECT_EQ(cell(2)->end, QDateTime(QDate(2024, 3, 15), QTime(23, 59, 59)));
    EXPECT_EQ(cell(0)->placed, 0) << "cells without a channel are not asked";

    // The same channel on another cell: nothing starts.
    EXPECT_FALSE(search->searchChannelIntoCell({61, "c"}, 0));
    EXPECT_EQ(cell(0)->channel.id, 0u);
    EXPECT_FALSE(search->searchChannelIntoCell({62, "d"}, 9)) << "no cell has that window index";

    // With all three indexes the busy indicator covers the grid.
    search->setRecordTypes({LocalPlaybackRecordSearch::ScheduledRecords, LocalPlaybackRecordSearch::ManualRecords});
    ASSERT_TRUE(search->searchChannelIntoCell({63, "e"}, 1));
    // One channel times two chosen record types makes two jobs, against the single one above; this
    // is where the busy state begins to show.
    EXPECT_EQ(search->expectedAnswers(), 2);
    EXPECT_TRUE(search->isBusy());
    EXPECT_FALSE(search->isSearchEnabled());
    ASSERT_TRUE(waitUntil([&] { return idle(); }));
    // dragSearchDone stays at the one signal of the first drop, as channel 63 has no recordings to
    // play.
    EXPECT_EQ(done.count(), 1) << "no files, no play";
}

TEST_F(LocalPlaybackSearch, ADroppedChannelWithoutTheLocalPlaybackRightIsNotSearched)
{
    scheduled("d/20240315/s.rf", 64, at(3, 15, 9));
    calendar->setSelectedDate(QDate(2024, 3, 15));
    refused = {64};
    QSignalSpy reset(search.get(), &LocalPlaybackRecordSearch::resetTimeCtrlBarRequest);
    EXPECT_FALSE(search->searchChannelIntoCell({64, "sixty-four"}, 3));
    EXPECT_EQ(lastToast(), "sixty-four " + languageText(LocalPlaybackRecordSearch::NoRightText));
    // The right is checked before the cell is touched, so the refused channel is not left behind
    // in it.
    EXPECT_EQ(cell(3)->channel.id, 0u);
    EXPECT_EQ(search->expectedAnswers(), 0);
    EXPECT_TRUE(idle());
    // A job's answer would arrive through the event loop, so it is run once before the signal
    // count is trusted.
    QApplication::processEvents();
    EXPECT_EQ(reset.count(), 0) << "no job was posted";
    EXPECT_TRUE(cell(3)->files.isEmpty());
}

// A cell shows the files of one channel: a channel dropped on a cell that
// still holds an earlier search's files replaces them.
TEST_F(LocalPlaybackSearch, AChannelDroppedOnACellWithEarlierFilesReplacesThem)
{
    // Two files for the first channel and one for the second, so a leftover or a merged list shows
    // in the names.
    scheduled("d/20240315/a1.rf", 71, at(3, 15, 9));
    scheduled("d/20240315/a2.rf", 71, at(3, 15, 11));
    scheduled("d/20240315/b.rf", 72, at(3, 15, 10));
    calendar->setSelectedDate(QDate(2024, 3, 15));
    search->setRecordTypes({LocalPlaybackRecordSearch::ScheduledRecords});
    QSignalSpy done(search.get(), &LocalPlaybackRecordSearch::dragSearchDone);
    ASSERT_TRUE(search->searchChannelIntoCell({71, "a"}, 2));
    ASSERT_TRUE(waitUntil([&] { return done.count() == 1; }));
    ASSERT_EQ(cell(2)->names(), (QStringList{"a1.rf", "a2.rf"}));

    // The test does not clear the cell in between; emptying it is the search's part of the drop.
    ASSERT_TRUE(search->searchChannelIntoCell({72, "b"}, 2));
    // The spy counts from the start of the test, so the second drop is done at two.
    ASSERT_TRUE(waitUntil([&] { return done.count() == 2; }));
    EXPECT_EQ(cell(2)->names(), QStringList{"b.rf"});
    EXPECT_EQ(cell(2)->channel.id, 72u);
}
