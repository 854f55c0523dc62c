// Local record file indexes and the per-day marks.
#include "db_fixture.h"
#include "date_text.h"
#include "dbhooks.h"
#include "ydlocalalarmtable.h"
#include "ydlocalrecordfileinfotable.h"

#include <QFile>

using namespace dbtest;

namespace {
// The tests' fixed clock. It decides which day table counts as today's and which end time an
// unfinished recording gets at shut-down.
const QDateTime kNow(QDate(2024, 3, 10), QTime(12, 0, 0));

// Gives each test a database made from the Local template, a fixed clock and a list of the
// channels the code reports through its hook.
class LocalRecordsTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // This state belongs to the class and outlives a single test, while the database is new
        // each time. A table name remembered from an earlier test would stand for a table that the
        // new file does not have.
        YdLocalAlarmRecordFileInfoTable::forgetLastCreatedTable();
        DbHooks::get().now = [] { return kNow; };
        // The hook captures the fixture, so it may be called only while this test object lives.
        DbHooks::get().addAlarmOrManualChannel = [this](quint64 ch) { registered << ch; };
        openFromTemplate("Local", "Local.db");
    }
    // A record file on disk in a day folder.
    YdLocalRecordFileRecord *recording(qint64 channel, const QString &day, const QString &name, bool onDisk = true)
    {
        // The tests leave a record passed to addRecordingFile to the index and do not delete it. A
        // record passed to insertRecord stays with the caller.
        auto *r = new YdLocalRecordFileRecord;
        r->ChannelId = channel;
        r->GroupDevId = 9;
        r->AlarmType = 3;
        // With onDisk false only the path is built and nothing is written, which gives an index
        // row whose file does not exist.
        r->filePath = onDisk ? dir.write("disk1/" + day + "/" + name, "video") : dir.file("disk1/" + day + "/" + name);
        return r;
    }
    QList<qint64> registered;
};

// A time in March 2024, the month of the fixed clock: t(10, 8, 5) is 08:05 on the 10th.
QDateTime t(int day, int h, int m = 0) { return QDateTime(QDate(2024, 3, day), QTime(h, m)); }
} // namespace

TEST(LocalRecordNamesTest, TableNamesComeOnlyFromValidDayFolders)
{
    struct Case {
        QString path, table;
    };
    // The day is taken from the folder directly above the file name and must be eight digits that
    // form a real date; otherwise the result is an empty name. 20240230 has the right shape but
    // fails because February has no 30th. Both kinds of slash separate folders, even mixed in one
    // path.
    const Case cases[] = {
        {"/mnt/disk1/20240310/ch1.mp4", "TLocalAlarmRecordFileInfo_20240310"},
        {"/mnt/disk1/20240230/ch1.mp4", ""},                   // no such day
        {"/mnt/disk1/2024031/ch1.mp4", ""},                    // not eight digits
        {"/mnt/x; DROP TABLE y/ch1.mp4", ""},                  // never pasted into SQL
        {"C:\\rec\\20240310\\ch1.mp4", "TLocalAlarmRecordFileInfo_20240310"}, // a Windows path
        {"C:\\rec/20240230\\ch1.mp4", ""},                       // mixed, no such day
        {"ch1.mp4", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(yddb::alarmTableForPath(c.path), c.table) << c.path.toStdString();
    EXPECT_TRUE(yddb::isDatedAlarmTableName("TLocalAlarmRecordFileInfo_20240310"));
    EXPECT_FALSE(yddb::isDatedAlarmTableName("TLocalAlarmRecordFileInfo_2024031x"));
    // A valid name followed by more text is refused too, so the check covers the whole name and
    // not just its beginning. That matters because the name becomes part of an SQL statement.
    EXPECT_FALSE(yddb::isDatedAlarmTableName("TLocalAlarmRecordFileInfo_20240310 x"));
}

TEST_F(LocalRecordsTest, AlarmRecordingIsStoredWhenBothMediaTimesAreKnown)
{
    YdLocalAlarmRecordFileInfoTable idx;
    idx.addRecordingFile(recording(5, "20240310", "a.mp4"));
    // The first device time becomes the start and leaves the recording open, hence false. The
    // second becomes the end, which completes and stores the row.
    EXPECT_FALSE(idx.setDevCurTimeForRecord(5, t(10, 8)));
    EXPECT_TRUE(idx.setDevCurTimeForRecord(5, t(10, 8, 5)));
    EXPECT_EQ(idx.openCount(), 0);
    // The stored recording's channel has been reported through the hook, once.
    EXPECT_EQ(registered, QList<qint64>{5});
    EXPECT_EQ(scalar("Local", "SELECT StartTime||'|'||EndTime FROM TLocalAlarmRecordFileInfo_20240310").toString(),
              QStringLiteral("20240310 08:00:00|20240310 08:05:00"));

    // Started with StartTime set: the first device time completes it.
    auto *r = recording(6, "20240310", "b.mp4");
    // With the start already known, the next device time is taken as the end, so a single call is
    // enough.
    r->StartTime = t(10, 9);
    idx.addRecordingFile(r);
    EXPECT_TRUE(idx.setDevCurTimeForRecord(6, t(10, 9, 1)));

    // Ended without a start: nothing stored, nothing left open.
    idx.addRecordingFile(recording(7, "20240310", "c.mp4"));
    // No device time ever arrived for channel 7, so there is no start to store. The table keeps
    // the two rows of channels 5 and 6.
    idx.finishRecordingFile(7);
    EXPECT_EQ(idx.openCount(), 0);
    EXPECT_EQ(scalar("Local", "SELECT count(*) FROM TLocalAlarmRecordFileInfo_20240310").toInt(), 2);
}

TEST_F(LocalRecordsTest, AlarmSearchUsesStartDayTableAndDropsRowsOfMissingFiles)
{
    YdLocalAlarmRecordFileInfoTable idx;
    struct Row {
        const char *name;
        QDateTime saveStart;
        bool onDisk;
    };
    // Seen from the search window 09:00 to 11:00: one file inside it, one starting exactly at its
    // end, and one inside it whose file is not on disk.
    const Row rows[] = {{"in.mp4", t(10, 10), true}, {"atEnd.mp4", t(10, 11), true}, {"gone.mp4", t(10, 10, 30), false}};
    for (const Row &row : rows) {
        YdLocalRecordFileRecord *r = recording(5, "20240310", row.name, row.onDisk);
        r->StartTime = r->SaveStartTime = row.saveStart;
        r->EndTime = row.saveStart.addSecs(60);
        ASSERT_TRUE(idx.insertRecord(r));
        // insertRecord has finished with the record when it returns, so the test can delete it at
        // once.
        delete r;
    }
    QList<YdLocalRecordFileRecord *> results;
    EventSink sink;
    // The table is chosen by the day the search starts on, and no recording of the 11th was ever
    // stored.
    EXPECT_FALSE(idx.searchFiles({3}, 5, t(11, 0), t(11, 23), &sink, &results)); // no table for that day
    ASSERT_TRUE(idx.searchFiles({3, 4}, 5, t(10, 9), t(10, 11), &sink, &results));
    // The worker fills the result list, so it may be read only after the event has arrived.
    ASSERT_TRUE(waitEvents(sink, 1));
    EXPECT_EQ(sink.got[0].type, 1047);
    EXPECT_EQ(sink.got[0].id, 5);
    ASSERT_EQ(results.size(), 1); // [start, end): the file starting at end is out
    EXPECT_TRUE(results[0]->filePath.endsWith("in.mp4"));
    qDeleteAll(results);
    // Three rows went in and two remain: the search itself deleted the row of the file it could
    // not find. atEnd.mp4 was outside the window and stays indexed.
    EXPECT_EQ(scalar("Local", "SELECT count(*) FROM TLocalAlarmRecordFileInfo_20240310").toInt(), 2);

    // Locking and the oldest-files removal.
    const qint64 lockedId = scalar("Local", "SELECT ID FROM TLocalAlarmRecordFileInfo_20240310 WHERE filePath LIKE '%in.mp4'").toLongLong();
    EXPECT_TRUE(idx.setFilesLock(QDate(2024, 3, 10), {lockedId}, true));
    // An empty id list is a success that changes nothing.
    EXPECT_TRUE(idx.setFilesLock(QDate(2024, 3, 10), {}, true));
    // Both remaining files lie on disk1, but in.mp4 is locked, so only atEnd.mp4 is removed
    // although the limit of 10 would allow more.
    const QStringList removed = idx.removeOldestFiles(0, dir.file("disk1"), 10);
    ASSERT_EQ(removed.size(), 1);
    EXPECT_TRUE(removed[0].endsWith("atEnd.mp4"));
    EXPECT_TRUE(idx.removeOldestFiles(0, dir.file("disk2"), 10).isEmpty());
    EXPECT_TRUE(idx.removeOldestFiles(0, dir.file("disk1"), 10).isEmpty()); // the locked one stays
}

TEST_F(LocalRecordsTest, DatedTableExpiry)
{
    YdLocalAlarmRecordFileInfoTable idx;
    struct Case {
        QDate today;
        int keep;
        bool expired;
    };
    // The table is dated 1 January and expires once its age in days reaches the number to keep.
    // With 7 to keep, 7 January gives age 6 and it stays; 8 January gives age 7 and it goes.
    // Keeping 0 expires it on its own day, and a negative number keeps it forever.
    const Case cases[] = {{QDate(2024, 1, 7), 7, false}, {QDate(2024, 1, 8), 7, true}, {QDate(2024, 1, 1), 0, true},
                          {QDate(2030, 1, 1), -1, false}};
    for (const Case &c : cases) {
        DbHooks::get().now = [&c] { return QDateTime(c.today, QTime(1, 0)); };
        QDate d;
        EXPECT_EQ(idx.isDatedTableExpired("TLocalAlarmRecordFileInfo_20240101", c.keep, &d), c.expired)
            << c.today.toString().toStdString() << " keep " << c.keep;
        // The date is handed back in every case, also when the table has not expired.
        EXPECT_EQ(d, QDate(2024, 1, 1));
    }
    // A name without a date never counts as expired, and the date pointer may be null.
    EXPECT_FALSE(idx.isDatedTableExpired("", 0, nullptr));
}

TEST_F(LocalRecordsTest, ManualIndexSearchIncludesBothEndsAndShutdownSavesOpenRecordings)
{
    YdLocalManualRecordFileInfoTable idx;
    for (int i = 0; i < 3; ++i) {
        YdLocalRecordFileRecord *r = recording(8, "20240310", QString("m%1.mp4").arg(i));
        // The recordings start at 10:00, 11:00 and 12:00. The search from 10:00 to 11:00 below
        // finds two of them, because here the end of the range belongs to it, unlike in the alarm
        // search.
        r->StartTime = r->SaveStartTime = t(10, 10 + i);
        idx.addRecordingFile(r);
        idx.finishRecordingFile(8, t(10, 10 + i, 30));
    }
    QList<YdLocalRecordFileRecord *> results;
    EventSink sink;
    ASSERT_TRUE(idx.searchFiles(&results, 8, t(10, 10), t(10, 11), &sink));
    ASSERT_TRUE(waitEvents(sink, 1));
    EXPECT_EQ(results.size(), 2);
    // recording() sets the type to 3; the manual index returns its own type 40 whatever the record
    // said.
    for (auto *r : results)
        EXPECT_EQ(r->AlarmType, 40);
    qDeleteAll(results);
    results.clear();
    // The search by dates fills the list before it returns, so no event is awaited. It covers
    // whole days and finds all three.
    idx.searchFilesByDates(&results, 8, QDate(2024, 3, 10), QDate(2024, 3, 10));
    EXPECT_EQ(results.size(), 3);
    qDeleteAll(results);

    for (int ch = 20; ch < 23; ++ch) {
        YdLocalRecordFileRecord *r = recording(ch, "20240310", QString("open%1.mp4").arg(ch));
        r->StartTime = t(10, 12);
        idx.addRecordingFile(r);
    }
    idx.saveOpenRecords();
    EXPECT_EQ(idx.openCount(), 0);
    // The open recordings end at the fixed clock time. The earlier ones ended at half past the
    // hour, so the condition counts only the three saved here.
    EXPECT_EQ(scalar("Local", "SELECT count(*) FROM TLocalManualRecordFileInfo WHERE EndTime = '20240310 12:00:00'").toInt(), 3);
}

TEST_F(LocalRecordsTest, DayMarksSetAndClearSingleBits)
{
    YdLocalAlarmTable marks;
    // The arguments are day, channel, mark type and kind, where kind 1 stands for recordings and 0
    // for pictures. The types go up to 127, beyond a single 64-bit column.
    marks.markDay(QDate(2024, 2, 10), 5, 70, 1);
    marks.markDay(QDate(2024, 2, 10), 5, 3, 1);
    marks.markDay(QDate(2024, 2, 10), 5, 40, 1);
    marks.markDay(QDate(2024, 2, 10), 5, 3, 0);
    marks.markDay(QDate(2024, 2, 11), 5, 41, 1); // NULL column of an existing row
    marks.endRecordMark(5, 3);                    // never begun: nothing
    EventSink sink;
    marks.queryMonth(QDate(2024, 2, 1), 5, &sink);
    ASSERT_TRUE(waitEvents(sink, 1));
    EXPECT_EQ(sink.got[0].type, 1048);
    // The list has one entry for each day of the month, so index 9 is the 10th.
    QList<localflag> days = sink.got[0].payload.value<QList<localflag>>();
    ASSERT_EQ(days.size(), 29); // leap February
    EXPECT_TRUE(days[9].testBit(1, 70));
    // Each kind takes 16 bytes of the 32. Kind 1 starts at byte 16, and type 70 lies in byte 70 /
    // 8 = 8 of it at bit 70 % 8 = 6, which gives byte 24 with the value 1 << 6.
    EXPECT_EQ(days[9].bytes[24], 1 << 6);
    EXPECT_TRUE(days[9].testBit(1, 3));
    EXPECT_TRUE(days[9].testBit(0, 3));
    EXPECT_TRUE(days[10].testBit(1, 41));
    // One mark fills a single byte, so 31 of the 32 stay zero; the day without marks below has all
    // 32 at zero.
    EXPECT_EQ(std::count(days[10].bytes.begin(), days[10].bytes.end(), 0), 31);
    EXPECT_EQ(std::count(days[0].bytes.begin(), days[0].bytes.end(), 0), 32);

    marks.clearDayMarks(QDate(2024, 2, 10), 0);
    marks.clearDayMarks(QDate(), 0); // ignored
    EventSink after;
    marks.queryMonth(QDate(2024, 2, 1), 5, &after);
    ASSERT_TRUE(waitEvents(after, 1));
    days = after.got[0].payload.value<QList<localflag>>();
    EXPECT_FALSE(days[9].testBit(1, 3)); // alarm mark gone
    EXPECT_TRUE(days[9].testBit(1, 40)); // manual kept
    EXPECT_TRUE(days[9].testBit(1, 70)); // types 64-127 kept
    EXPECT_TRUE(days[9].testBit(0, 3));  // pictures kept

    // The mask is a pair of 64-bit words, for types 0 to 63 and 64 to 127. Bit 6 of the second
    // word is type 64 + 6 = 70, and the final 1 selects recordings.
    marks.clearChannelDayMarks(QDate(2024, 2, 10), {5}, {0, quint64(1) << 6}, 1);
    EventSink third;
    marks.queryMonth(QDate(2024, 2, 1), 5, &third);
    ASSERT_TRUE(waitEvents(third, 1));
    days = third.got[0].payload.value<QList<localflag>>();
    EXPECT_FALSE(days[9].testBit(1, 70));
    EventSink none;
    marks.queryMonth(QDate(2023, 1, 1), 5, &none);
    ASSERT_TRUE(waitEvents(none, 1));
    // A month without any row is answered with an empty list, not with 31 empty days, so a
    // receiver must not index into it unchecked.
    EXPECT_TRUE(none.got[0].payload.value<QList<localflag>>().isEmpty());
}

TEST_F(LocalRecordsTest, AMonthAnswerForAReceiverThatIsGoneIsDropped)
{
    YdLocalAlarmTable marks;
    marks.markDay(QDate(2024, 2, 10), 5, 40, 0);
    auto *gone = new EventSink;
    EventSink kept;
    // The first receiver is deleted while its query waits on the worker.
    marks.queryMonth(QDate(2024, 2, 1), 5, gone);
    delete gone;
    marks.queryMonth(QDate(2024, 2, 1), 5, &kept);
    // The second query was queued after the first, so its answer shows that the worker got past
    // the deleted receiver.
    ASSERT_TRUE(waitEvents(kept, 1));
    ASSERT_EQ(kept.got.size(), 1);
    EXPECT_TRUE(kept.got[0].payload.value<QList<localflag>>().at(9).testBit(0, 40));
}

TEST_F(LocalRecordsTest, MediaTimesFromTheFileAndShutdownOfAlarmRecordings)
{
    // Files of the program's own format carry their media times.
    DbHooks::get().recordFileVendor = [](const QString &path) { return path.endsWith(".own") ? 0 : 1; };
    // The hook returns 07:00 to 07:10 while the device reports 08:00, so the stored row shows
    // which source was used.
    DbHooks::get().readRecordFileTimes = [](const QString &, QDateTime *b, QDateTime *e) {
        *b = t(10, 7);
        *e = t(10, 7, 10);
        return true;
    };
    YdLocalAlarmRecordFileInfoTable idx;
    YdLocalRecordFileRecord *own = recording(1, "20240310", "a.own");
    own->SaveStartTime = t(10, 8);
    idx.addRecordingFile(own);
    EXPECT_FALSE(idx.setDevCurTimeForRecord(1, t(10, 8))); // start only
    EXPECT_TRUE(idx.setDevCurTimeForRecord(1, t(10, 8, 1)));
    // Start and end come from the file. The save time is SaveStartTime plus the media length:
    // 08:00 and ten minutes make 08:10.
    EXPECT_EQ(scalar("Local", "SELECT StartTime||'|'||EndTime||'|'||SaveTime FROM TLocalAlarmRecordFileInfo_20240310").toString(),
              QStringLiteral("20240310 07:00:00|20240310 07:10:00|20240310 08:10:00"));

    // At shut-down each open recording goes into the day table of its own
    // file (one began before midnight, one after), in one job; a missing end
    // becomes now.
    for (int ch : {4, 9}) {
        YdLocalRecordFileRecord *r = recording(ch, ch == 9 ? "20240309" : "20240310", QString("open%1.mp4").arg(ch));
        // Both recordings begin on the 9th at 23:00, yet channel 4 has its file in the folder of
        // the 10th. The day table must therefore follow the path and not the start time.
        r->StartTime = t(9, 23);
        idx.addRecordingFile(r);
    }
    // A null record is ignored and must not upset the saving that follows.
    idx.addRecordingFile(nullptr);
    idx.saveOpenRecords();
    EXPECT_EQ(idx.openCount(), 0);
    EXPECT_EQ(scalar("Local", "SELECT group_concat(ChannelId) FROM TLocalAlarmRecordFileInfo_20240309 WHERE EndTime = '20240310 12:00:00'").toString(),
              QStringLiteral("9"));
    EXPECT_EQ(scalar("Local", "SELECT group_concat(ChannelId) FROM TLocalAlarmRecordFileInfo_20240310 WHERE EndTime = '20240310 12:00:00'").toString(),
              QStringLiteral("4"));
    EXPECT_EQ(registered.count(4) + registered.count(9), 2);
}

TEST_F(LocalRecordsTest, RemovedDayTablesClearTheirAlarmMarks)
{
    YdLocalAlarmTable marks;
    // The index reaches the day marks only through this hook. The lambda refers to a local object,
    // so marks has to outlive its use by idx.
    DbHooks::get().dayMarks = [&marks] { return &marks; };
    YdLocalAlarmRecordFileInfoTable idx;
    marks.beginRecordMark(QDate(2024, 3, 5), 2, 9);
    marks.endRecordMark(2, 11); // alarm kinds end with the kind they began with
    marks.markDay(QDate(2024, 3, 5), 2, 40, 1);
    EventSink before;
    marks.queryMonth(QDate(2024, 3, 1), 2, &before);
    ASSERT_TRUE(waitEvents(before, 1));
    // The 5th has index 4. value() gives an empty flag set when the list is too short, so a
    // failure shows in the checks and does not crash the test.
    const localflag marked = before.got[0].payload.value<QList<localflag>>().value(4);
    EXPECT_TRUE(marked.testBit(1, 9));
    EXPECT_FALSE(marked.testBit(1, 11));
    // The signal is raised by hand with only a table name, so the day to clear must be worked out
    // from the date in that name.
    emit idx.removeFinished({"TLocalAlarmRecordFileInfo_20240305"});
    EventSink sink;
    marks.queryMonth(QDate(2024, 3, 1), 2, &sink);
    ASSERT_TRUE(waitEvents(sink, 1));
    const QList<localflag> days = sink.got[0].payload.value<QList<localflag>>();
    ASSERT_EQ(days.size(), 31);
    EXPECT_FALSE(days[4].testBit(1, 9));
    EXPECT_FALSE(days[4].testBit(1, 11));
    // Type 40 marks manual recordings, which are not stored in the dated alarm tables, so it
    // survives their removal.
    EXPECT_TRUE(days[4].testBit(1, 40));
}

// The disk clean-up removes the oldest alarm files: a day whose files are all
// gone loses its alarm marks in the calendars, a day that still indexes a
// file (locked, on another disk, or beyond today's limit) keeps them. The
// removal used to leave every mark, so the calendar offered days whose
// recordings were deleted.
TEST_F(LocalRecordsTest, RemovingTheLastFilesOfADayClearsItsAlarmMarks)
{
    YdLocalAlarmTable marks;
    DbHooks::get().dayMarks = [&marks] { return &marks; };
    YdLocalAlarmRecordFileInfoTable idx;
    QList<QStringList> announced;
    // Collects each announcement with the names of the removed tables; the list is emptied before
    // each case.
    QObject::connect(&idx, &YdLocalAlarmRecordFileInfoTable::removeFinished,
                     [&announced](const QStringList &t) { announced << t; });
    struct File {
        QString disk;
        bool locked;
    };
    struct Case {
        const char *what;
        int day; // of March 2024; the clock says the 10th
        QList<File> files;
        int removed;
        // Whether the alarm mark is gone afterwards. It goes together with the announcement, so
        // the same flag also says whether a signal is expected.
        bool marksCleared;
    };
    // Oldest day first: each run takes the oldest day with unlocked files on
    // disk1, and what the earlier cases leave is never such a file.
    const Case cases[] = {
        {"all files of the day removed", 3, {{"disk1", false}, {"disk1", false}}, 2, true},
        {"a locked file stays", 4, {{"disk1", false}, {"disk1", true}}, 1, false},
        {"a file on another disk stays", 5, {{"disk1", false}, {"disk2", false}}, 1, false},
        {"today's table gives at most the limit", 10, {{"disk1", false}, {"disk1", false}, {"disk1", false}}, 2, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QDate day(2024, 3, c.day);
        const QString folder = formatDate(day, QStringLiteral("yyyyMMdd"));
        int n = 0;
        for (const File &f : c.files) {
            YdLocalRecordFileRecord r;
            r.ChannelId = 2;
            r.AlarmType = 9;
            r.Lock = f.locked;
            r.filePath = dir.write(f.disk + "/" + folder + QString("/f%1.mp4").arg(++n), "video");
            // The files start one minute apart, at 08:01, 08:02 and so on, which gives them a
            // definite order of age.
            r.StartTime = r.SaveStartTime = QDateTime(day, QTime(8, n));
            r.EndTime = r.SaveTime = r.StartTime.addSecs(30);
            ASSERT_TRUE(idx.insertRecord(&r));
        }
        // Each day gets an alarm mark and a manual mark, so the check can tell clearing the alarm
        // types from wiping the whole day.
        marks.markDay(day, 2, 9, 1);
        marks.markDay(day, 2, YdLocalAlarmTable::ManualType, 1);
        announced.clear();
        // At most two files go in each run. The 3rd loses both its files and so its table, while
        // the 10th is today by the fixed clock and keeps one file of three, and with it its mark.
        EXPECT_EQ(idx.removeOldestFiles(0, dir.file("disk1"), 2).size(), c.removed);
        EXPECT_EQ(announced.size(), c.marksCleared ? 1 : 0);
        EventSink sink;
        // Any day of the month may be passed; the answer still begins with the 1st, hence the
        // index c.day - 1.
        marks.queryMonth(day, 2, &sink);
        ASSERT_TRUE(waitEvents(sink, 1));
        const localflag f = sink.got[0].payload.value<QList<localflag>>().value(c.day - 1);
        EXPECT_EQ(f.testBit(1, 9), !c.marksCleared);
        EXPECT_TRUE(f.testBit(1, YdLocalAlarmTable::ManualType)) << "manual marks are not the alarm files'";
    }
}
