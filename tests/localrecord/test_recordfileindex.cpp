// The per-day index of local recordings on a real "Local" database: table
// names, rows, the oldest days for the disk job, playback queries, repair.
#include "localrecord_fixture.h"

#include "dbevents.h"
#include "ydrecordfileindex.h"
#include "yd_clock.h"

#include <QFile>
#include <QFileInfo>

using lrtest::EventSink;
using lrtest::LocalDbTest;
using yd::test::waitUntil;

namespace {

// Runs the index against a real SQLite database and mostly reads the outcome back with plain SQL,
// so the stored text is checked and not only the return values. The fixture holds one table object
// and a manual clock; row() stores a record, file() puts a real file on disk, and dir.file() only
// builds the path of a file. The first insert of a day creates its table, so row() comes before
// raw SQL on such a table. Searches answer through an event: a test waits for its sink, then reads
// the output list and frees the records itself.
class RecordFileIndex : public LocalDbTest {
protected:
    // A row of `path` with the given times (null: empty text) and lock.
    quint64 row(const QString &path, quint64 channel, const QDateTime &saveStart, const QDateTime &start = {},
                const QDateTime &end = {}, const QDateTime &save = {}, bool locked = false)
    {
        // insertFileRecord() writes the new ID into r. A failed insert is reported here, but the
        // test runs on with whatever ID is returned.
        YdLocalRecordFileInfo r;
        r.channelId = channel;
        r.groupDevId = 3;
        r.factory = 0;
        r.filePath = path;
        r.saveStartTime = saveStart;
        r.startTime = start;
        r.endTime = end;
        r.saveTime = save;
        r.locked = locked;
        EXPECT_TRUE(table.insertFileRecord(&r)) << path.toStdString();
        return r.id;
    }
    QString file(const QString &name, qint64 bytes = 10) { return dir.write(name, QByteArray(int(bytes), 'v')); }
    static QStringList paths(const QList<YdLocalRecordFileInfo *> &l)
    {
        // Only the file names are compared, in list order, because the full paths begin with the
        // test's own directory.
        QStringList out;
        for (auto *r : l)
            out << QFileInfo(r->filePath).fileName();
        return out;
    }
    YdLocalRecordFileInfoTable table;
    // 14 April is 30 days after 15 March, so a table of that day is past a 30-day limit unless a
    // test moves the clock. It is declared before useClock, which refers to it and so has to be
    // destroyed first.
    yd::ManualClock clock{QDateTime(QDate(2024, 4, 14), QTime(12, 0))};
    yd::ScopedClock useClock{clock};
};

QDateTime at(int month, int day, int h, int m = 0, int s = 0) { return QDateTime(QDate(2024, month, day), QTime(h, m, s)); }

} // namespace

TEST(RecordDayTables, OnlyDayFoldersNameATable)
{
    YdLocalRecordFileInfoTable t;
    struct Case {
        QString path, table;
    } cases[] = {
        {"/mnt/d/localRecordFile/20240315/a.rf", "TLocalRecordFileInfo_20240315"},
        {"/20240315/a.rf", "TLocalRecordFileInfo_20240315"},
        {"/mnt/d/localRecordFile/20240230/a.rf", ""},   // no such day
        {"/mnt/d/localRecordFile/2024031/a.rf", ""},    // seven digits
        {"/mnt/d/localRecordFile/2024031x/a.rf", ""},
        {"/mnt/d/x; DROP TABLE TDevice/a.rf", ""},       // never pasted into a statement
        {"a.rf", ""},
    };
    // The name comes from the folder right above the file, and only if its eight digits form a
    // real date; the other paths give an empty name. 20240230 has the right shape but fails as a
    // date.
    for (const Case &c : cases)
        EXPECT_EQ(t.tableNameOfFile(c.path), c.table) << c.path.toStdString();
    EXPECT_TRUE(YdLocalRecordFileInfoTable::isDayTableName("TLocalRecordFileInfo_20240315"));
    // The whole name has to match: trailing text is refused although the front is a valid day
    // table, and so is the alarm index, which has dated tables of its own.
    EXPECT_FALSE(YdLocalRecordFileInfoTable::isDayTableName("TLocalRecordFileInfo_20240315 x"));
    EXPECT_FALSE(YdLocalRecordFileInfoTable::isDayTableName("TLocalAlarmRecordFileInfo_20240315"));
}

TEST(RecordDayTables, ExpiryCountsFromTheTablesDay)
{
    // One second into the day of the limit: 15 March plus 30 days is 14 April, so that table has
    // expired, while 16 March plus 30 days is 15 April and it stays.
    yd::ManualClock clock{QDateTime(QDate(2024, 4, 14), QTime(0, 0, 1))};
    yd::ScopedClock use{clock};
    // A keep of -1 turns expiry off, with or without a readable date. A keep of 0 expires even a
    // day in 2099, and a malformed name counts as expired under a keep of 5, but an empty name
    // does not expire.
    struct Case {
        QString name;
        int keep;
        bool expired;
    } cases[] = {
        {"TLocalRecordFileInfo_20240315", 30, true},  {"TLocalRecordFileInfo_20240316", 30, false},
        {"TLocalRecordFileInfo_20990101", 0, true},   {"TLocalRecordFileInfo_20200101", -1, false},
        {"TLocalRecordFileInfo_garbage", 5, true},    {"TLocalRecordFileInfo_garbage", -1, false},
        {"", 0, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(YdLocalRecordFileInfoTable::isDatedTableExpired(c.name, c.keep), c.expired)
            << c.name.toStdString() << " " << c.keep;
}

TEST_F(RecordFileIndex, AFileGoesIntoTheTableOfItsFolderWithValuesBound)
{
    // The quote in the name would end a string literal if the path were pasted into the INSERT.
    // The path has to come back unchanged, and the manual table has to be there still to answer
    // the count.
    const QString odd = file("d/localRecordFile/20240315/it's'); DROP TABLE TLocalManualRecordFileInfo;--.rf");
    const quint64 id = row(odd, 7, at(3, 15, 10));
    EXPECT_NE(id, 0u);
    EXPECT_EQ(YdLocalRecordFileInfoTable::lastCreatedTable(), "TLocalRecordFileInfo_20240315");
    EXPECT_EQ(scalar("SELECT filePath FROM TLocalRecordFileInfo_20240315").toString(), odd);
    EXPECT_EQ(scalar("SELECT count(*) FROM TLocalManualRecordFileInfo").toInt(), 0);
    // In SQL one NULL operand makes the whole || result NULL, so getting the four bars back also
    // proves that missing times are stored as empty text and not as NULL.
    EXPECT_EQ(scalar("SELECT SaveStartTime || '|' || StartTime || '|' || EndTime || '|' || SaveTime || '|' || Lock "
                     "FROM TLocalRecordFileInfo_20240315")
                  .toString(),
              "20240315 10:00:00||||0");

    YdLocalRecordFileInfo bad;
    // Without a day folder there is no table name, so the insert is refused and the ID stays 0,
    // the mark of a record that has no row.
    bad.filePath = file("d/localRecordFile/notaday/b.rf");
    EXPECT_FALSE(table.insertFileRecord(&bad));
    EXPECT_EQ(bad.id, 0u);
}

TEST_F(RecordFileIndex, TheTableIsCreatedOnTheFirstInsertOfADayOnly)
{
    // The CREATE is skipped while inserts stay with the day table made last. Only the latest name
    // counts, so going from 15 to 16 March and back makes 15 March a new day again.
    row(file("d/20240315/a.rf"), 1, at(3, 15, 9));
    // Dropped behind the index's back: the next insert of that day does not
    // create it again and fails.
    ASSERT_TRUE(execLocal("DROP TABLE TLocalRecordFileInfo_20240315"));
    YdLocalRecordFileInfo r;
    r.filePath = file("d/20240315/b.rf");
    EXPECT_FALSE(table.insertFileRecord(&r));
    // Another day first, then the dropped one: created again.
    row(file("d/20240316/c.rf"), 1, at(3, 16, 9));
    EXPECT_NE(row(file("d/20240315/d.rf"), 1, at(3, 15, 9)), 0u);
}

TEST_F(RecordFileIndex, TimesAreWrittenSinglyOrInOneBatchAndRowsDeleted)
{
    const quint64 a = row(file("d/20240315/a.rf"), 1, at(3, 15, 9));
    const quint64 b = row(file("d/20240315/b.rf"), 1, at(3, 15, 9));
    const quint64 c = row(file("d/20240315/c.rf"), 1, at(3, 15, 9));
    const QString t = "TLocalRecordFileInfo_20240315";
    EXPECT_TRUE(table.updateFileTimes({t, qint64(a), at(3, 15, 9, 0, 1), at(3, 15, 9, 30), at(3, 15, 9, 30, 2), ""}));
    RecordFileEntry eb{t, qint64(b), at(3, 15, 10), at(3, 15, 11), at(3, 15, 11, 0, 1), ""};
    // The bad table name stands between two good entries, so ec is reached only if the batch goes
    // on after a failure. The null end time of ec becomes empty text between the two bars.
    RecordFileEntry bogus{"TLocalRecordFileInfo_x", 1, at(3, 15, 10), at(3, 15, 11), at(3, 15, 11), ""};
    RecordFileEntry ec{t, qint64(c), at(3, 15, 12), QDateTime(), at(3, 15, 13), ""};
    table.updateFileTimesBatch({&eb, &bogus, &ec});
    auto times = [&](quint64 id) {
        return scalar(QString("SELECT StartTime || '|' || EndTime || '|' || SaveTime FROM %1 WHERE ID = %2").arg(t).arg(id))
            .toString();
    };
    EXPECT_EQ(times(a), "20240315 09:00:01|20240315 09:30:00|20240315 09:30:02");
    EXPECT_EQ(times(b), "20240315 10:00:00|20240315 11:00:00|20240315 11:00:01");
    EXPECT_EQ(times(c), "20240315 12:00:00||20240315 13:00:00") << "a failing entry does not stop the batch";
    EXPECT_FALSE(table.updateFileTimes({"TLocalRecordFileInfo_20240399", 1, {}, {}, {}, ""}));

    // The table name and the row ID are enough to delete a row; the times can stay null.
    table.deleteFileRecord({t, qint64(a), {}, {}, {}, ""});
    EXPECT_EQ(scalar("SELECT count(*) FROM " + t).toInt(), 2);

    // An empty ID list gives false here, while setLockState() answers true for one, so callers
    // cannot treat the two results alike.
    EXPECT_FALSE(table.deleteFileRecords(t, {})) << "nothing to delete";
    EXPECT_FALSE(table.deleteFileRecords("TLocalRecordFileInfo_20240101", {1})) << "no such table";
    EXPECT_FALSE(table.deleteFileRecords("TDevice", {1}));
    EXPECT_TRUE(table.deleteFileRecords(t, {qint64(b), qint64(c)}));
    EXPECT_EQ(scalar("SELECT count(*) FROM " + t).toInt(), 0);

    // Dropping works for day tables only: the empty name and the undated manual table are refused.
    EXPECT_FALSE(table.dropTable(""));
    EXPECT_FALSE(table.dropTable("TLocalManualRecordFileInfo"));
    EXPECT_TRUE(table.dropTable(t));
    EXPECT_FALSE(table.tableExists(t));
}

TEST_F(RecordFileIndex, ManyRowsGoInOneCallBeyondTheEnginesBindLimit)
{
    row(dir.file("d/20240315/0.rf"), 1, at(3, 15, 9));
    // row() has made the table and ID 1; the recursive query adds 1199 rows, so the IDs run from 1
    // to 1200. The paths are bare numbers, as the two calls below work by ID.
    ASSERT_TRUE(execLocal("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1199) "
                          "INSERT INTO TLocalRecordFileInfo_20240315 (ChannelId, filePath, Lock) SELECT 1, i, 0 FROM n"));
    QList<qint64> ids;
    for (int i = 1; i <= 1200; ++i)
        ids << i;
    // 1100 IDs are more than the 999 bound values that many SQLite builds allow in one statement.
    // mid(0, 1100) locks IDs 1 to 1100.
    EXPECT_TRUE(table.setLockState(QDate(2024, 3, 15), ids.mid(0, 1100), 1));
    EXPECT_EQ(scalar("SELECT count(*) FROM TLocalRecordFileInfo_20240315 WHERE Lock = 1").toInt(), 1100);
    // mid(100) gives IDs 101 to 1200, again 1100 of them. Those up to 1100 are locked and go all
    // the same: deleteFileRecords() does not spare locked rows, so the choice lies with its
    // caller.
    EXPECT_TRUE(table.deleteFileRecords("TLocalRecordFileInfo_20240315", ids.mid(100)));
    EXPECT_EQ(scalar("SELECT count(*) FROM TLocalRecordFileInfo_20240315").toInt(), 100);
}

TEST_F(RecordFileIndex, TheOldestDayGivesItsUnlockedRowsOnceExpired)
{
    row(file("d/20240315/late.rf"), 1, at(3, 15, 9), {}, {}, at(3, 15, 20));
    row(file("d/20240315/open.rf"), 1, at(3, 15, 9));                         // never closed: first
    row(file("d/20240315/early.rf"), 1, at(3, 15, 9), {}, {}, at(3, 15, 8));
    row(file("d/20240315/kept.rf"), 1, at(3, 15, 9), {}, {}, at(3, 15, 7), true);
    row(file("d/20240316/next.rf"), 1, at(3, 16, 9), {}, {}, at(3, 16, 1));

    QList<YdLocalRecordFileInfo *> out;
    bool allUnlocked = true;
    clock.setWall(QDateTime(QDate(2024, 4, 13), QTime(23, 59)));
    // The name of the oldest table comes back even when it has not expired, so a caller has to
    // look at the list, not at the name, to learn whether there is work.
    EXPECT_EQ(table.oldestDayFiles(30, &out, &allUnlocked), "TLocalRecordFileInfo_20240315");
    EXPECT_TRUE(out.isEmpty()) << "not expired before its 30th day";

    // The limit includes midnight itself: one minute after the call above, the same table gives
    // its rows.
    clock.setWall(QDateTime(QDate(2024, 4, 14), QTime(0, 0)));
    EXPECT_EQ(table.oldestDayFiles(30, &out, &allUnlocked), "TLocalRecordFileInfo_20240315");
    // Rows come by save time, and the empty text of open.rf sorts before 08:00 and 20:00. kept.rf
    // has the earliest time but is locked, so it is left out and turns allUnlocked false. next.rf
    // belongs to a later day and has to wait.
    EXPECT_EQ(paths(out), (QStringList{"open.rf", "early.rf", "late.rf"}));
    EXPECT_FALSE(allUnlocked);
    EXPECT_FALSE(out.first()->complete);
    EXPECT_EQ(out.at(1)->saveTime, at(3, 15, 8));
    qDeleteAll(out);
}

TEST_F(RecordFileIndex, OnFullDisksOnlyRowsUnderTheirRecordFoldersAreCandidates)
{
    // The slash at the end joins the day folder directly and also ends the match: a path under
    // disk10 has a 0 where disk1 has its slash.
    const QString disk1 = dir.file("mnt/disk1/localRecordFile/"), disk10 = dir.file("mnt/disk10/localRecordFile/");
    row(disk10 + "20240310/other.rf", 1, at(3, 10, 9), {}, {}, at(3, 10, 9));  // not a full disk, though it
                                                                               // starts with the same letters
    row(disk1 + "20240310/locked.rf", 1, at(3, 10, 9), {}, {}, at(3, 10, 9), true);
    row(disk1 + "20240311/a.rf", 1, at(3, 11, 9), {}, {}, at(3, 11, 9));
    row(disk10 + "20240311/b.rf", 1, at(3, 11, 9), {}, {}, at(3, 11, 8));
    row(disk1 + "20240312/c.rf", 1, at(3, 12, 9), {}, {}, at(3, 12, 9));

    QList<YdLocalRecordFileInfo *> out;
    bool allUnlocked = true;
    // On 10 March disk1 has only a locked row, so the search moves on to 11 March and stops there,
    // before c.rf. b.rf was saved earlier than a.rf but lies on the other disk. A keep of 0 lets
    // each of these days count as expired.
    EXPECT_EQ(table.oldestDayFilesOnDrives(0, {disk1}, &out, &allUnlocked), "TLocalRecordFileInfo_20240311");
    EXPECT_EQ(paths(out), QStringList{"a.rf"});
    EXPECT_FALSE(allUnlocked) << "the locked row of the day before was met";
    qDeleteAll(out);
    // qDeleteAll() frees the records but leaves their pointers in the list; kept there, they would
    // spoil the empty check and be freed a second time at the end.
    out.clear();

    // No row on the given drives gives an empty name, unlike oldestDayFiles(), which names the
    // oldest table even without rows to offer.
    EXPECT_EQ(table.oldestDayFilesOnDrives(0, {dir.file("mnt/elsewhere")}, &out, &allUnlocked), "");
    EXPECT_TRUE(out.isEmpty());
    // Retention: only tables past their days.
    clock.setWall(QDateTime(QDate(2024, 3, 12), QTime(1, 0)));
    // With a keep of 1, 10 March expires on the 11th and 11 March on the 12th, so both are due at
    // 01:00 on 12 March; the older one with a row on disk10 is taken.
    EXPECT_EQ(table.oldestDayFilesOnDrives(1, {disk10}, &out, &allUnlocked), "TLocalRecordFileInfo_20240310");
    qDeleteAll(out);
}

TEST_F(RecordFileIndex, LockingNeedsRowsAndAnExistingTable)
{
    const quint64 id = row(file("d/20240315/a.rf"), 1, at(3, 15, 9));
    // An empty list succeeds even for a day that has no table; with one ID the same day fails.
    EXPECT_TRUE(table.setLockState(QDate(2024, 3, 20), {}, 1)) << "nothing to do, no statement";
    EXPECT_FALSE(table.setLockState(QDate(2024, 3, 20), {1}, 1)) << "no table of that day";
    EXPECT_TRUE(table.setLockState(QDate(2024, 3, 15), {qint64(id)}, 1));
    EXPECT_EQ(scalar("SELECT Lock FROM TLocalRecordFileInfo_20240315").toInt(), 1);
    EXPECT_TRUE(table.setLockState(QDate(2024, 3, 15), {qint64(id)}, 0));
    EXPECT_EQ(scalar("SELECT Lock FROM TLocalRecordFileInfo_20240315").toInt(), 0);
}

TEST_F(RecordFileIndex, AChannelsFilesOfAnHourAreFoundAndVanishedFilesForgotten)
{
    // The hour includes its start and excludes its end: in.rf begins at 10:00 and is found,
    // edge.rf begins at 11:00 and is not. open.rf is left out because it has no times yet.
    row(file("d/20240315/in.rf"), 5, at(3, 15, 10), at(3, 15, 10), at(3, 15, 10, 30), at(3, 15, 10, 30));
    row(file("d/20240315/edge.rf"), 5, at(3, 15, 11), at(3, 15, 11), at(3, 15, 11, 30), at(3, 15, 11, 30));
    row(file("d/20240315/open.rf"), 5, at(3, 15, 10, 10));
    row(file("d/20240315/other.rf"), 6, at(3, 15, 10, 20), at(3, 15, 10), at(3, 15, 10, 30), at(3, 15, 10, 30));
    // The day folder exists, so a missing file there means that it was removed, and the search
    // deletes its row.
    row(dir.file("d/20240315/gone.rf"), 5, at(3, 15, 10, 40), at(3, 15, 10), at(3, 15, 10, 30), at(3, 15, 10, 30));
    // On a disk that is not mounted now: its record folder is missing too.
    row(dir.file("unplugged/localRecordFile/20240315/away.rf"), 5, at(3, 15, 10, 50), at(3, 15, 10), at(3, 15, 10, 30),
        at(3, 15, 10, 30));

    EventSink sink;
    QList<YdLocalRecordFileInfo *> out;
    EXPECT_FALSE(table.searchChannelFiles(5, at(3, 16, 10), at(3, 16, 11), &sink, &out)) << "no table that day";
    ASSERT_TRUE(table.searchChannelFiles(5, at(3, 15, 10), at(3, 15, 11), &sink, &out));
    ASSERT_TRUE(waitUntil([&] { return !sink.got.isEmpty(); }));
    // One event after two calls: the search that returned false posted none, so a caller must not
    // wait after a false result.
    EXPECT_EQ(sink.got.size(), 1);
    EXPECT_EQ(sink.got.first().type, DbEventType::LocalRecordSearch);
    EXPECT_EQ(sink.got.first().id, 5);
    EXPECT_EQ(paths(out), QStringList{"in.rf"});
    EXPECT_EQ(scalar("SELECT count(*) FROM TLocalRecordFileInfo_20240315 WHERE filePath LIKE '%gone.rf'").toInt(), 0);
    EXPECT_EQ(scalar("SELECT count(*) FROM TLocalRecordFileInfo_20240315 WHERE filePath LIKE '%away.rf'").toInt(), 1)
        << "rows go only for files missing from a disk that is there";
    // Six rows less gone.rf: a row that is merely left out of the result, such as edge.rf or
    // away.rf, stays in the table.
    EXPECT_EQ(scalar("SELECT count(*) FROM TLocalRecordFileInfo_20240315").toInt(), 5);
    qDeleteAll(out);
}

TEST_F(RecordFileIndex, RepairFindsOpenRowsInEveryDayTableNotOnlyTheNewest)
{
    // 102401 bytes is one more than 100 * 1024, the smallest size that is taken; small.rf, with
    // exactly 102400, is left out.
    row(file("d/20240310/old_open.rf", 102401), 1, at(3, 10, 9));
    row(file("d/20240310/old_done.rf", 200000), 1, at(3, 10, 9), at(3, 10, 9), at(3, 10, 10), at(3, 10, 10));
    row(file("d/20240311/small.rf", 102400), 2, at(3, 11, 9));              // not above 100 KiB
    row(file("d/20240311/half.rf", 150000), 2, at(3, 11, 9), at(3, 11, 9)); // end missing
    row(file("d/20240311/cam_hik.rf", 150000), 2, at(3, 11, 9));            // not our own format
    row(dir.file("d/20240311/gone.rf"), 2, at(3, 11, 9));

    EventSink sink;
    QList<YdLocalRecordFileInfo *> out;
    QStringList tables;
    // The result sits in a shared holder until the event arrives; take() then hands over the
    // records and the table names. The event carries ID 0, as this search belongs to no single
    // channel.
    std::shared_ptr<IncompleteFiles> found = table.findIncompleteFiles(&sink);
    ASSERT_TRUE(waitUntil([&] { return !sink.got.isEmpty(); }));
    found->take(&out, &tables);
    EXPECT_EQ(sink.got.first().type, DbEventType::LocalRecordSearch);
    EXPECT_EQ(sink.got.first().id, 0);
    EXPECT_EQ(paths(out), (QStringList{"old_open.rf", "half.rf"}));
    EXPECT_EQ(tables, (QStringList{"TLocalRecordFileInfo_20240310", "TLocalRecordFileInfo_20240311"}));
    for (auto *r : out) {
        EXPECT_FALSE(r->complete);
        // half.rf has a start time in its row, yet the record comes without one, so whoever
        // repairs it has to find both times anew.
        EXPECT_TRUE(r->startTime.isNull());
        EXPECT_NE(r->id, 0u);
    }
    qDeleteAll(out);

    // With no day table at all the event still comes.
    ASSERT_TRUE(execLocal("DROP TABLE TLocalRecordFileInfo_20240310"));
    ASSERT_TRUE(execLocal("DROP TABLE TLocalRecordFileInfo_20240311"));
    EventSink empty;
    QList<YdLocalRecordFileInfo *> none;
    tables.clear();
    found = table.findIncompleteFiles(&empty);
    ASSERT_TRUE(waitUntil([&] { return !empty.got.isEmpty(); }));
    found->take(&none, &tables);
    EXPECT_TRUE(none.isEmpty());
}

TEST_F(RecordFileIndex, TheMonthMaskMarksDaysWithFilesOfAnyIndex)
{
    row(file("d/20240301/a.rf"), 9, at(3, 1, 9));
    row(dir.file("d/20240302/gone.rf"), 9, at(3, 2, 9));   // file vanished: no mark
    row(file("d/20240303/x.rf"), 8, at(3, 3, 9));          // another channel
    row(file("d/20240331/b.rf"), 9, at(3, 31, 9));
    row(file("d/20240401/c.rf"), 9, at(4, 1, 9));          // outside the range
    // Alarm recordings have day tables of their own. The row below has no times, so its day, the
    // 10th, can only come from the names of table and folder.
    ASSERT_TRUE(execLocal("CREATE TABLE TLocalAlarmRecordFileInfo_20240310 (ID INTEGER PRIMARY KEY, GroupDevId "
                          "INTEGER, ChannelId INTEGER, filePath TEXT, StartTime TEXT, EndTime TEXT, Factory INTEGER, "
                          "AlarmType INTEGER, SaveStartTime TEXT, SaveTime TEXT, Lock BOOL)"));
    ASSERT_TRUE(execLocal(QString("INSERT INTO TLocalAlarmRecordFileInfo_20240310 (ChannelId, filePath) VALUES (9, '%1')")
                              .arg(file("alarm/20240310/z.rf"))));
    // The manual table has no date in its name, so the day is taken from StartTime, here the 20th.
    // The empty EndTime does not keep the day from being marked.
    ASSERT_TRUE(execLocal(QString("INSERT INTO TLocalManualRecordFileInfo (ChannelId, filePath, StartTime, EndTime) "
                                  "VALUES (9, '%1', '20240320 10:00:00', '')")
                              .arg(file("manual/m.rf"))));
    EventSink sink;
    table.queryMonthMask(9, QDate(2024, 3, 1), QDate(2024, 3, 31), &sink);
    ASSERT_TRUE(waitUntil([&] { return !sink.got.isEmpty(); }));
    EXPECT_EQ(sink.got.first().type, DbEventType::LocalDayMarks);
    EXPECT_EQ(sink.got.first().id, 9);
    // Day d sets bit d - 1: days 1, 10, 20 and 31 give bits 0, 9, 19 and 30, or 0x40080201. One
    // missing bit points to the index that was not read.
    const quint32 want = (1u << 0) | (1u << 9) | (1u << 19) | (1u << 30);
    EXPECT_EQ(quint32(sink.got.first().value), want);
}
