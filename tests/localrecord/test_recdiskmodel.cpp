// The record disk list: which mounted filesystems become disks, the saved
// list in the user ini, ticks, the current disk and its guard while
// recording.
#include "date_text.h"
#include "localrecord_fixture.h"

#include "localrecordhooks.h"
#include "mount_namespace.h"
#include "timespans.h"
#include "ydlocaldiskinfo.h"
#include "ydlocalrecdiskmodel.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QMutexLocker>
#include <QSettings>
#include <QSignalSpy>

namespace {

// One entry to write into the ini array. An invalid reserved or retain, or an empty mountPoint,
// leaves its key out altogether, which is how a test gets a list with missing values rather than
// empty ones.
struct SavedDisk {
    QString path;
    int status;
    QVariant reserved; // invalid: key left out
    QVariant retain;
    bool custom;
    QString mountPoint;
};

// Points the disk code at a mount table inside the test folder, empty at first, so the disks of
// the machine running the tests do not enter the model. Disks then come from the saved list,
// unless a test fills the table.
class RecordDiskModel : public lrtest::LocalRecordTest {
protected:
    void SetUp() override
    {
        LocalRecordTest::SetUp();
        // The hooks are global, so they go back to their defaults first; doing this after the next
        // line would wipe the recording hook.
        LocalRecordHooks::get() = LocalRecordHooks();
        // The hook reads the member at each call, so a test starts or stops recording by setting
        // the flag, even after the model is built.
        LocalRecordHooks::get().isRecording = [this] { return recording; };
        mountTable = dir.write("mountinfo", "");
        localdisk::setMountInfoPath(mountTable);
    }
    // Undoes SetUp in reverse. The recording hook holds a pointer to this fixture, so it must be
    // gone before the fixture is destroyed.
    void TearDown() override
    {
        localdisk::setMountInfoPath(QString());
        LocalRecordHooks::get() = LocalRecordHooks();
        LocalRecordTest::TearDown();
    }
    // Writes the list in the layout the model reads at construction, so it has to run before the
    // model is created. It does not clear entries left by an earlier, longer list.
    void save(const QList<SavedDisk> &disks)
    {
        QSettings *s = Model_Settings::qsettings();
        s->beginWriteArray("LocalRecordSaveMng");
        for (int i = 0; i < disks.size(); ++i) {
            s->setArrayIndex(i);
            s->setValue("Filepath", disks[i].path);
            s->setValue("status", disks[i].status);
            if (disks[i].reserved.isValid())
                s->setValue("reservedSize", disks[i].reserved);
            if (disks[i].retain.isValid())
                s->setValue("retainSize", disks[i].retain);
            s->setValue("custom", disks[i].custom);
            if (!disks[i].mountPoint.isEmpty())
                s->setValue("mountPoint", disks[i].mountPoint);
        }
        s->endArray();
    }
    // The saved array as "path:status" texts.
    QStringList saved()
    {
        QSettings *s = Model_Settings::qsettings();
        QStringList out;
        const int n = s->beginReadArray("LocalRecordSaveMng");
        for (int i = 0; i < n; ++i) {
            s->setArrayIndex(i);
            out << s->value("Filepath").toString() + ":" + s->value("status").toString();
        }
        s->endArray();
        return out;
    }
    // Takes the path column as a view would see it. The two folder watches in records() have no
    // row, so they do not appear here.
    static QStringList rowPaths(ydLocalRecDiskModel &m)
    {
        QStringList out;
        for (int r = 0; r < m.rowCount(); ++r)
            out << m.data(m.index(r, 2)).toString();
        return out;
    }
    // state is a Qt check state as a number: 0 unticked, 2 ticked. The result of setData is
    // dropped, so a refused tick has to be noticed by its effects.
    static void tick(ydLocalRecDiskModel &m, int row, int state)
    {
        m.setData(m.index(row, 0), state, Qt::CheckStateRole);
    }
    bool recording = false;
    QString mountTable;
};

} // namespace

TEST_F(RecordDiskModel, SavedDisksComeBackWithDefaultsAndDamagedEntriesAreLeftOut)
{
    const QString a = dir.file("a/"), b = dir.file("b/");
    save({
        {a, 2, QVariant(), QVariant(), true, ""},         // no reserve saved: 3072 and "3"
        {b, 1, 100, "0.098", true, ""},
        {"relative/localRecordFile/", 1, 3072, "3.000", false, ""},   // damaged: no absolute path
        {"/mnt/x/localRecordFile/", 9, -5, QString(5000, '9'), false, "/mnt/x/"}, // out of range, text too long
    });
    ydLocalRecDiskModel m;
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // The list is shared under this mutex, so the tests hold it while they touch records() or
    // rows() directly.
    QMutexLocker lock(&diskListMutex);
    // Four entries were saved and the relative one is dropped, which leaves three; from there on
    // the record indexes are one lower than the saved ones.
    ASSERT_EQ(m.records().size(), 5) << "three disks and the two folder watches";
    EXPECT_EQ(m.records()[0].reservedSize, 3072);
    EXPECT_EQ(m.records()[0].retainSize, "3");
    EXPECT_EQ(m.records()[1].reservedSize, 100);
    EXPECT_EQ(m.records()[2].path, "/mnt/x/localRecordFile/");
    // Each bad value is repaired on its own and the entry is kept: status 9 becomes 0, reserve -5
    // becomes the default 3072, and the text of 5000 digits is cut to 24 characters at most. The
    // disk is offline because the mount table is empty.
    EXPECT_EQ(m.records()[2].status, 0);
    EXPECT_EQ(m.records()[2].reservedSize, 3072);
    EXPECT_LE(m.records()[2].retainSize.size(), 24);
    EXPECT_TRUE(m.records()[2].offline);
    EXPECT_EQ(m.records()[3].status, SavePathInfo::FolderWatch);
    EXPECT_EQ(m.records()[3].path, pictureRoot);
    EXPECT_EQ(m.records()[4].path, videoRoot);
    EXPECT_EQ(rowPaths(m), (QStringList{a, b, "/mnt/x/localRecordFile/"}));
    EXPECT_EQ(m.currentPath(), a);
}

TEST_F(RecordDiskModel, ADamagedSavedListIsToldOnceWithTheCountOfEntriesLeftOutOrReset)
{
    const QString a = dir.file("a/");
    // damaged is the expected number of entries, not of toasts. In the second case one path lies
    // outside its mount point and one is relative, so 2. In the third, the bad reserve and the bad
    // status sit in different entries, so again 2.
    struct Case {
        const char *what;
        QList<SavedDisk> disks;
        int damaged;
    } cases[] = {
        {"a sound list", {{a, 2, 100, "3", true, ""}, {"/mnt/y/localRecordFile/", 1, 200, "3", false, "/mnt/y/"}}, 0},
        {"a path outside its mount point and a relative one",
         {{a, 2, 100, "3", true, ""},
          {"/mnt/y/localRecordFile/", 1, 200, "3", false, "/mnt/z/"},
          {"relative/localRecordFile/", 1, 200, "3", false, ""}},
         2},
        {"a reserve and a status that are no numbers",
         {{a, 2, QStringLiteral("lots"), "3", true, ""}, {"/mnt/y/localRecordFile/", 1, 200, "3", false, "/mnt/y/"}},
         2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, keys of the previous case's longer list could stay in the ini beside the
        // new ones.
        Model_Settings::qsettings()->remove("LocalRecordSaveMng");
        save(c.disks);
        // SavedDisk holds the status as an int, so a text status has to be written over the saved
        // one. The lots reserve marks the case that needs it. QSettings numbers array entries from
        // 1 in its keys, so entry 2 is the /mnt/y/ disk.
        if (c.disks.first().reserved == QVariant(QStringLiteral("lots")))
            Model_Settings::qsettings()->setValue("LocalRecordSaveMng/2/status", "current");
        // The toast is global; clearing it lets the sound list prove that no message was shown.
        lrtest::clearLastToast();
        ydLocalRecDiskModel m;
        QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
        EXPECT_EQ(m.damagedSavedEntries(), c.damaged);
        EXPECT_EQ(lastToast(), c.damaged ? QStringLiteral("t3459") : QString());
        // What could be read stays: the chosen folder is still the current path.
        EXPECT_EQ(m.currentPath(), a);
    }
}

TEST_F(RecordDiskModel, TheTableShowsSizesInGiBAndTheDiskInUseWhileRecording)
{
    save({{dir.file("a/"), 2, 3072, "3.000", true, ""}, {dir.file("b/"), 0, 10, "0.010", true, ""}});
    ydLocalRecDiskModel m;
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    {
        QMutexLocker lock(&diskListMutex);
        // Neither folder is a measured disk here, so the sizes are put in by hand. They are in MiB
        // and shown in GiB with three decimals: 10240 / 1024 is 10.000 and 1536 / 1024 is 1.500.
        // Row 1 stays unmeasured on purpose.
        m.rows()[0].totalSizeMB = 10240;
        m.rows()[0].freeSizeMB = 1536;
    }
    EXPECT_EQ(m.columnCount(), 8);
    EXPECT_EQ(m.headerData(2, Qt::Horizontal).toString(), "t1010");
    EXPECT_EQ(m.headerData(0, Qt::Horizontal).toString(), "");
    EXPECT_FALSE(m.headerData(2, Qt::Vertical).isValid());
    EXPECT_EQ(m.data(m.index(0, 1)).toInt(), 1);
    EXPECT_EQ(m.data(m.index(0, 3)).toString(), "10.000");
    EXPECT_EQ(m.data(m.index(0, 4)).toString(), "1.500");
    EXPECT_EQ(m.data(m.index(1, 3)).toString(), "") << "an unmeasured size is empty, not 0.000";
    EXPECT_EQ(m.data(m.index(0, 5)).toString(), "3.000");
    // For editing, column 4 gives the reserve text, although for display it gives the free size.
    EXPECT_EQ(m.data(m.index(1, 4), Qt::EditRole).toString(), "0.010");
    // Status 2, the current disk, reads as ticked.
    EXPECT_EQ(m.data(m.index(0, 0), Qt::CheckStateRole).toInt(), 2);
    EXPECT_EQ(m.data(m.index(1, 0), Qt::CheckStateRole).toInt(), 0);
    EXPECT_FALSE(m.data(m.index(0, 7)).isValid());
    // The last column names the disk in use only while this is set, and only on the current row.
    m.recordingActive = true;
    EXPECT_EQ(m.data(m.index(0, 7)).toString(), "t1015");
    EXPECT_FALSE(m.data(m.index(1, 7)).isValid());
    EXPECT_TRUE(m.flags(m.index(0, 0)) & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(m.flags(m.index(0, 2)) & Qt::ItemIsUserCheckable);
    // A row outside the table must give an invalid value rather than read past the list.
    EXPECT_FALSE(m.data(m.index(9, 2)).isValid());
}

TEST_F(RecordDiskModel, TheFirstTickedRowIsCurrentAndTicksAreSavedWithoutTheWatches)
{
    const QString a = dir.file("a/"), b = dir.file("b/"), c = dir.file("c/");
    save({{a, 0, 1, "0.001", true, ""}, {b, 2, 1, "0.001", true, ""}, {c, 1, 1, "0.001", true, ""}});
    ydLocalRecDiskModel m;
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy header(&m, &ydLocalRecDiskModel::checkStateToHeaderView);
    // The model announces a tick and leaves saving to its owner. This handler plays the owner: it
    // takes the mutex, then applies and saves, so each tick below reaches the ini before setData
    // returns.
    QObject::connect(&m, &ydLocalRecDiskModel::CheckPathModify, &m, [&m] {
        QMutexLocker lock(&diskListMutex);
        m.SaveDiskChangeState();
    });
    recording = true; // a row ticked before the current disk would take its place
    // Row a stands before b, the current disk, so ticking it would make a current. That is refused
    // while recording and the ini stays as it was.
    tick(m, 0, 2);
    EXPECT_EQ(lastToast(), "t1016");
    EXPECT_EQ(saved(), (QStringList{a + ":0", b + ":2", c + ":1"}));
    recording = false;
    // No new tick is needed: the refused one is still in the rows, and this save applies it. Now a
    // is the first ticked row and gets 2, while b drops from 2 to 1.
    m.SaveDiskChangeState();
    EXPECT_EQ(saved(), (QStringList{a + ":2", b + ":1", c + ":1"}));
    EXPECT_EQ(m.currentPath(), a);
    ASSERT_FALSE(header.isEmpty());
    // The header's check box follows the rows: 2 when all are ticked, 1 when only some are.
    EXPECT_EQ(header.last().at(0).toInt(), 2);
    tick(m, 0, 0);
    // Unticking the current disk hands its place to the next ticked row, b.
    EXPECT_EQ(saved(), (QStringList{a + ":0", b + ":2", c + ":1"}));
    EXPECT_EQ(header.last().at(0).toInt(), 1);
    // Acts as a click on the header box, unticking all rows at once. With no disk left the current
    // path is empty and the saved index is -1.
    m.onCheckStateChange(0);
    EXPECT_EQ(saved(), (QStringList{a + ":0", b + ":0", c + ":0"}));
    EXPECT_EQ(m.currentPath(), "");
    EXPECT_EQ(Model_Settings::qsettings()->value("LocalRecordSaveMng/curSavePathInfoIndex").toInt(), -1);
}

TEST_F(RecordDiskModel, TheCurrentDiskCannotChangeWhileChannelsRecord)
{
    const QString a = dir.file("a/"), b = dir.file("b/");
    save({{a, 2, 1, "0.001", true, ""}, {b, 1, 1, "0.001", true, ""}});
    ydLocalRecDiskModel m;
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    recording = true;
    // Each edit changes the current disk's row in a different way, and all three must be refused
    // while recording.
    struct Edit {
        const char *what;
        std::function<void(SavePathRow &)> change;
    } edits[] = {
        {"untick", [](SavePathRow &r) { r.checkState = 0; }},
        {"move", [&](SavePathRow &r) { r.path = dir.file("elsewhere/"); }},
        {"reserve", [](SavePathRow &r) { r.reservedSize = 5; }},
    };
    for (const Edit &e : edits) {
        QMutexLocker lock(&diskListMutex);
        // Kept so that the row can be put back at the end of the pass; otherwise each edit would
        // be judged together with the ones before it.
        const SavePathRow before = m.rows()[0];
        e.change(m.rows()[0]);
        // A refusal is complete: neither the ini nor records() takes up any part of the change,
        // which stays in rows() alone.
        EXPECT_FALSE(m.applyRows()) << e.what;
        EXPECT_EQ(lastToast(), "t1016") << e.what;
        EXPECT_EQ(saved(), (QStringList{a + ":2", b + ":1"})) << e.what << ": the ini is unchanged";
        EXPECT_EQ(m.records()[0].status, SavePathInfo::Current) << e.what;
        m.rows()[0] = before;
    }
    recording = false;
    // The lock taken in the loop is released at the end of each pass, so it can be taken again
    // here. The same untick now succeeds, and b, saved with status 1, moves up.
    QMutexLocker lock(&diskListMutex);
    m.rows()[0].checkState = 0;
    EXPECT_TRUE(m.applyRows());
    EXPECT_EQ(m.currentPath(), b);
}

TEST_F(RecordDiskModel, ThePlaceholderFolderIsNeverTickedNotEvenByTickAll)
{
    LocalRecordHooks::get().customRecordPathEnabled = [] { return true; };
    save({{dir.file("a/"), 0, 1, "0.001", true, ""}});
    LocalRecordHooks::get().customRecordPathEnabled = [] { return true; };
    ydLocalRecDiskModel withFolder;
    EXPECT_EQ(rowPaths(withFolder), QStringList{dir.file("a/")}) << "a saved chosen folder takes the placeholder's place";
    // With no saved folder left, the model built next has to fall back to the placeholder row.
    Model_Settings::qsettings()->remove("LocalRecordSaveMng");

    ydLocalRecDiskModel m;
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(rowPaths(m), QStringList{"t3292"});
    QSignalSpy modified(&m, &ydLocalRecDiskModel::CheckPathModify);
    // The refusal comes before any signal, so an owner listening for changes has nothing to save.
    EXPECT_FALSE(m.setData(m.index(0, 0), 2, Qt::CheckStateRole));
    EXPECT_EQ(lastToast(), "t3293");
    EXPECT_EQ(modified.count(), 0);
    // Ticking all still announces a change, but passes over the placeholder, whose box stays
    // empty.
    m.onCheckStateChange(2);
    EXPECT_EQ(modified.count(), 1);
    EXPECT_EQ(m.data(m.index(0, 0), Qt::CheckStateRole).toInt(), 0);
}

TEST_F(RecordDiskModel, MountedDisksAreListedMeasuredAndAnUnmountedOneStaysSaved)
{
    LR_RUN_IN_MOUNT_NAMESPACE();
    const QString small = dir.file("small"), big = dir.file("big"), tiny = dir.file("tiny"), ram = dir.file("ram");
    QString why;
    // The calls stop at the first one refused, and its reason goes into the skip message.
    if (!lrtest::mountExt4Image(dir.file("small.img"), small, 160, &why) ||
        !lrtest::mountExt4Image(dir.file("big.img"), big, 4400, &why) ||
        !lrtest::mountExt4Image(dir.file("tiny.img"), tiny, 60, &why) || !lrtest::mountTmpfs(ram, 300 * 1024, &why))
        GTEST_SKIP() << "mounting refused: " << why.toStdString();
    // Only the test's own filesystems make up the machine.
    QFile real("/proc/self/mountinfo");
    ASSERT_TRUE(real.open(QIODevice::ReadOnly));
    QByteArray mine;
    // The test's mounts lie under its own folder, so the folder's path picks out their lines and
    // drops the machine's other filesystems.
    for (const QByteArray &line : real.readAll().split('\n'))
        if (line.contains(dir.path().toUtf8()))
            mine += line + "\n";
    QFile table(mountTable);
    ASSERT_TRUE(table.open(QIODevice::WriteOnly));
    table.write(mine);
    // Closing writes the table out before the model reads it by path, and lets the same QFile be
    // opened again later.
    table.close();

    quint64 smallFree = 0, total = 0;
    // Measured before the model is built, since the reserve expected below is this very number.
    ASSERT_TRUE(YdLocalDiskInfo::instance()->getDiskSpaceMB(small + "/", total, smallFree));
    {
        ydLocalRecDiskModel m;
        QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
        QMutexLocker lock(&diskListMutex);
        EXPECT_EQ(rowPaths(m), (QStringList{small + "/localRecordFile/", big + "/localRecordFile/"}))
            << "no RAM disk and nothing under 100 MiB";
        const SavePathInfo &s = m.records()[0];
        // The usual reserve of 3072 does not fit on this disk, so the reserve becomes all that is
        // free. With 140 MiB free, for example, it would be 140, shown as 0.137. Nothing is then
        // left to record into, hence hasSpace 0.
        EXPECT_EQ(s.reservedSize, qint64(smallFree)) << "a small disk keeps all it has free";
        EXPECT_EQ(s.retainSize, QString::number(double(smallFree) / 1024, 'f', 3));
        EXPECT_EQ(s.hasSpace, 0);
        EXPECT_FALSE(s.isSystemDrive);
        EXPECT_EQ(s.mountRoot, small + "/");
        const SavePathInfo &b = m.records()[1];
        // This disk has more than 3072 MiB free, so it takes the usual reserve and still has
        // space.
        EXPECT_EQ(b.reservedSize, 3072);
        EXPECT_EQ(b.retainSize, "3.000");
        EXPECT_EQ(b.hasSpace, 1);
        EXPECT_GT(b.totalSizeMB, 4000u);
        m.rows()[0].checkState = 2;
        m.rows()[1].checkState = 2;
        // Saves both ticks to the ini, which is all the second model below has to remember the
        // small disk by.
        ASSERT_TRUE(m.applyRows());
    }
    // Unmounted, the disk is offline: it keeps its place, its tick and its reserve.
    ASSERT_TRUE(lrtest::unmount(small));
    QByteArray left;
    // The path is matched with a space on each side, as a whole field of the line, so a longer
    // path that merely begins with it is not removed. The empty piece after the last line break is
    // dropped too.
    for (const QByteArray &line : mine.split('\n'))
        if (!line.isEmpty() && !line.contains((" " + small + " ").toUtf8()))
            left += line + "\n";
    ASSERT_TRUE(table.open(QIODevice::WriteOnly | QIODevice::Truncate));
    table.write(left);
    table.close();
    {
        ydLocalRecDiskModel m;
        QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
        QMutexLocker lock(&diskListMutex);
        // The unmounted disk comes from the saved list and the big one from both sources, yet the
        // order is unchanged and the big disk is not listed twice.
        ASSERT_EQ(rowPaths(m), (QStringList{small + "/localRecordFile/", big + "/localRecordFile/"}));
        EXPECT_TRUE(m.records()[0].offline);
        EXPECT_EQ(m.records()[0].status, SavePathInfo::Current);
        EXPECT_EQ(m.records()[0].reservedSize, qint64(smallFree));
        EXPECT_EQ(m.records()[0].totalSizeMB, 0u);
        EXPECT_FALSE(m.records()[1].offline);
        // The status column tells the operator which disk is gone.
        EXPECT_EQ(m.data(m.index(0, 7)).toString(), "t1627");
        EXPECT_EQ(m.data(m.index(1, 7)).toString(), QString());
        // Saving again while the disk is away must not drop it or hand its place to the big disk.
        ASSERT_TRUE(m.applyRows());
        EXPECT_EQ(saved(), (QStringList{small + "/localRecordFile/:2", big + "/localRecordFile/:1"}));
    }
    lrtest::unmount(big);
    lrtest::unmount(tiny);
    lrtest::unmount(ram);
}

TEST(TimeSpans, SpansThatOverlapOrLieAMinuteApartAreJoined)
{
    // Builds a span from two clock texts, keeping the table below readable.
    auto sp = [](const char *b, const char *e) {
        return TimeSegment{parseTime(b, "hh:mm"), parseTime(e, "hh:mm")};
    };
    // In the chain case 02:00-03:00 and 01:00-02:30 give 01:00-03:00, which then takes in
    // 02:45-05:00. In the absorbed case 02:00-03:00 bridges two spans that did not touch before.
    // 23:59 needs its own case because a QTime one minute later wraps to 00:00. Spans with an end
    // at or before their begin are dropped.
    struct Case {
        const char *name;
        QList<TimeSegment> in, out;
    } cases[] = {
        {"empty", {}, {}},
        {"one", {sp("01:00", "02:00")}, {sp("01:00", "02:00")}},
        {"a minute apart", {sp("08:00", "09:00"), sp("09:01", "10:00")}, {sp("08:00", "10:00")}},
        {"two minutes apart", {sp("08:00", "09:00"), sp("09:02", "10:00")}, {sp("08:00", "09:00"), sp("09:02", "10:00")}},
        {"chain found again", {sp("02:00", "03:00"), sp("01:00", "02:30"), sp("02:45", "05:00")}, {sp("01:00", "05:00")}},
        {"absorbed later joins earlier", {sp("01:00", "02:00"), sp("03:00", "04:00"), sp("02:00", "03:00")},
         {sp("01:00", "04:00")}},
        {"23:59 not widened", {sp("20:00", "23:59"), sp("23:30", "23:59")}, {sp("20:00", "23:59")}},
        {"empty span dropped", {sp("01:00", "02:00"), sp("10:00", "10:00")}, {sp("01:00", "02:00")}},
        {"reversed first dropped", {sp("11:00", "10:30"), sp("01:00", "02:00")}, {sp("01:00", "02:00")}},
        {"order kept", {sp("15:00", "16:00"), sp("01:00", "02:00")}, {sp("15:00", "16:00"), sp("01:00", "02:00")}},
    };
    // The lists are compared in order, so the result must keep the order of the input and not be
    // sorted by time.
    for (const Case &c : cases)
        EXPECT_EQ(mergeTimeSpans(c.in), c.out) << c.name;
}
