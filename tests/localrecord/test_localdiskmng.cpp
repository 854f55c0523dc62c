// The disk job on real small filesystems of the test's own: failover at the
// reserve, overwrite of the oldest files, retention, the folder watches and
// their full flags, an unmounted disk, and what may be removed at all.
#include "localrecord_fixture.h"

#include "app_utils.h"
#include "localrecordhooks.h"
#include "mount_namespace.h"
#include "ydlocaldiskinfo.h"
#include "ydlocaldiskmng.h"
#include "ydlocalrecdiskmodel.h"
#include "ydlocalrecordfileinfosmng.h"
#include "ydrecordfileindex.h"
#include "yd_clock.h"
#include "yddiskworkthread.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSettings>
#include <QSignalSpy>
#include <atomic>

using yd::test::waitUntil;

namespace {

// Fixture for the disk job. A test writes its disk list to the settings, lays down files with
// their rows, calls makeJob() and then runs runDiskJob() by hand, so each run finishes before the
// checks that follow it. Only the last test starts the worker thread. Free space is real: tests
// that need a full disk mount a small tmpfs and fill it.
class DiskJob : public lrtest::LocalDbTest {
protected:
    void SetUp() override
    {
        LocalDbTest::SetUp();
        LocalRecordHooks::get() = LocalRecordHooks();
        // The hooks read recordingChannels when they are called, so a test may set it after SetUp.
        // They capture the fixture, which is why TearDown replaces them before the fixture goes
        // away.
        LocalRecordHooks::get().isRecording = [this] { return recordingChannels > 0; };
        LocalRecordHooks::get().recordingCount = [this] { return recordingChannels; };
        LocalRecordHooks::get().countAlarmRecordChannels = [] { return 1; };
        // Starts with an empty mount table. Tests that mount something fill it through
        // useOwnMounts().
        mountTable = dir.write("mountinfo", "");
        localdisk::setMountInfoPath(mountTable);
        // The full flags are reached through a shared accessor, not held by the job, so they are
        // cleared on both sides of a test; otherwise one test's full folder could block captures
        // in the next.
        recordPathFlags().pictureFull = false;
        recordPathFlags().videoFull = false;
        set(settings()->fileDiskFree, 1); // the folder watches stay quiet unless a test says otherwise
    }
    void TearDown() override
    {
        // Unmounts what is still listed. A test that unmounts a disk itself takes it out of the
        // list first, so no mount is released twice here.
        for (const QString &m : qAsConst(mounts))
            lrtest::unmount(m);
        localdisk::setMountInfoPath(QString());
        LocalRecordHooks::get() = LocalRecordHooks();
        recordPathFlags().pictureFull = false;
        recordPathFlags().videoFull = false;
        LocalDbTest::TearDown();
    }
    // The mount table lists the test's own filesystems only.
    void useOwnMounts()
    {
        // Copies the lines of this process's mount table that mention the test directory. The copy
        // is a snapshot: call this again after each mount or unmount, or the job goes on seeing
        // the old state.
        QFile real("/proc/self/mountinfo");
        ASSERT_TRUE(real.open(QIODevice::ReadOnly));
        QByteArray mine;
        // Splitting takes the newline off each line, so it is put back when a line is kept.
        for (const QByteArray &line : real.readAll().split('\n'))
            if (line.contains(dir.path().toUtf8()))
                mine += line + "\n";
        QFile table(mountTable);
        // Truncation matters on the second call: after an unmount the table is shorter, and
        // leftover lines would still show the disk as mounted.
        ASSERT_TRUE(table.open(QIODevice::WriteOnly | QIODevice::Truncate));
        table.write(mine);
    }
    // One entry of the saved disk list. status is 2 for the disk recorded on and 1 for a standby
    // disk; reserve is compared with free MiB. The defaults let a test without a mount write just
    // path, status, reserve and custom.
    struct Disk {
        QString path;
        int status;
        qint64 reserve;
        bool custom = false;
        QString mountPoint = {};
    };
    // Writes the list the job will work from, so it comes before makeJob() in each test. The array
    // size is not passed: QSettings derives it from the highest index written.
    void saveDisks(const QList<Disk> &disks)
    {
        QSettings *s = Model_Settings::qsettings();
        s->beginWriteArray("LocalRecordSaveMng");
        for (int i = 0; i < disks.size(); ++i) {
            s->setArrayIndex(i);
            s->setValue("Filepath", disks[i].path);
            s->setValue("status", disks[i].status);
            s->setValue("reservedSize", disks[i].reserve);
            s->setValue("retainSize", "0.010");
            s->setValue("custom", disks[i].custom);
            // The key is written only when there is a mount point, so an entry without one stays
            // distinct from one whose value is blank.
            if (!disks[i].mountPoint.isEmpty())
                s->setValue("mountPoint", disks[i].mountPoint);
        }
        s->endArray();
    }
    // The disk model and the job over the saved disks.
    void makeJob()
    {
        // The job gets plain pointers to the model and the file manager, so both must outlive it.
        // Call this once per test: a second call would destroy the first model while the first job
        // still points to it.
        model = std::make_unique<ydLocalRecDiskModel>();
        job = std::make_unique<ydLocalDiskMng>();
        job->setDiskModel(model.get());
        job->setFileManager(&files);
    }
    int status(int i)
    {
        // The lock covers this one read, because the job's worker may change the list from another
        // thread.
        QMutexLocker l(&diskListMutex);
        return model->records()[i].status;
    }
    // A closed recording of `mib` MiB with its row.
    quint64 recording(const QString &path, int mib, const QDateTime &saved, bool locked = false)
    {
        // Makes the day folder first, since opening a file for writing does not create its
        // directories.
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // Writes real bytes so that free space truly drops: 20 << 20 is 20,971,520 bytes, or 20
        // MiB. Closing the file before its row is inserted ensures the job finds the full size on
        // disk.
        f.write(QByteArray(mib << 20, 'v'));
        f.close();
        YdLocalRecordFileInfo r;
        r.channelId = 1;
        r.filePath = path;
        r.saveStartTime = saved.addSecs(-60);
        r.startTime = r.saveStartTime;
        r.endTime = saved;
        r.saveTime = saved;
        r.locked = locked;
        EXPECT_TRUE(YdLocalRecordFileInfoTable().insertFileRecord(&r));
        return r.id;
    }
    // Counts the rows of one day's table, with the day given as yyyyMMdd. Whether a day was
    // dropped is asked through tableExists() instead, because an emptied table can remain with
    // zero rows.
    int rows(const QString &day) { return scalar("SELECT count(*) FROM TLocalRecordFileInfo_" + day).toInt(); }
    bool mountOrSkip(const QString &folder, int mib)
    {
        // GTEST_SKIP only leaves the function it stands in, so this helper returns false with the
        // reason in skipReason and the test does the skipping. The size goes to the mount in KiB:
        // 120 MiB becomes 122,880. Only a mount that succeeded is listed for TearDown.
        QString why;
        if (lrtest::mountTmpfs(folder, qint64(mib) * 1024, &why)) {
            mounts << folder;
            return true;
        }
        skipReason = why;
        return false;
    }

    // Sets what the hooks report and, when disks are full, how many files one run may remove.
    int recordingChannels = 0;
    QString mountTable, skipReason;
    QStringList mounts;
    // "Today" is 2024-03-20 until a test moves the clock, so day tables and file ages do not
    // depend on the real date. useClock is declared after clock and so is destroyed before it.
    yd::ManualClock clock{QDateTime(QDate(2024, 3, 20), QTime(12, 0))};
    yd::ScopedClock useClock{clock};
    YdLocalRecordFileInfosMng files;
    // Members are destroyed in reverse order: the job goes first, then the model and the file
    // manager it points to.
    std::unique_ptr<ydLocalRecDiskModel> model;
    std::unique_ptr<ydLocalDiskMng> job;
};

// Save times are whole hours in March 2024, the month of the manual clock.
QDateTime on(int day, int h) { return QDateTime(QDate(2024, 3, day), QTime(h, 0)); }

} // namespace

TEST_F(DiskJob, RecordingMovesToTheStandbyDiskWhenTheCurrentOneReachesItsReserve)
{
    LR_RUN_IN_MOUNT_NAMESPACE();
    const QString a = dir.file("a"), b = dir.file("b");
    if (!mountOrSkip(a, 120) || !mountOrSkip(b, 120))
        GTEST_SKIP() << "mounting refused: " << skipReason.toStdString();
    useOwnMounts();
    // Both disks keep 100 of 120 MiB in reserve, so about 20 MiB can be used before the job must
    // move on.
    saveDisks({{a + "/localRecordFile/", 2, 100, false, a + "/"}, {b + "/localRecordFile/", 1, 100, false, b + "/"}});
    makeJob();
    QSignalSpy moves(job.get(), &ydLocalDiskMng::diskPathChange);
    job->runDiskJob();
    EXPECT_EQ(moves.count(), 0) << "120 MiB free is above the reserve";
    recording(a + "/localRecordFile/20240320/x.rf", 20, on(20, 11)); // below 100 MiB free: at the reserve
    job->runDiskJob();
    ASSERT_EQ(moves.count(), 1);
    EXPECT_EQ(moves.first().at(0).toString(), b + "/localRecordFile/");
    EXPECT_EQ(status(0), SavePathInfo::Standby);
    EXPECT_EQ(status(1), SavePathInfo::Current);
    {
        QMutexLocker l(&diskListMutex);
        EXPECT_EQ(job->currentRecordPath(), b + "/localRecordFile/");
    }
    EXPECT_EQ(rows("20240320"), 1) << "nothing is removed while a disk has room";

    // Stored free sizes follow every third run, and the table's rows with them.
    QSignalSpy sizes(model.get(), &ydLocalRecDiskModel::UpdataFreesize);
    recording(b + "/localRecordFile/20240320/y.rf", 10, on(20, 12));
    // The size update comes once in any three consecutive runs, so exactly one is counted here
    // although two runs went before. y.rf is already written, so whichever run updates the size
    // includes it.
    for (int run = 0; run < 3; ++run)
        job->runDiskJob();
    EXPECT_EQ(sizes.count(), 1);
    quint64 total = 0, free = 0;
    ASSERT_TRUE(YdLocalDiskInfo::instance()->getDiskSpaceMB(b + "/", total, free));
    // Column 4 shows the free size in GiB with three decimals: about 110 MiB free gives 110 / 1024
    // = 0.107.
    EXPECT_EQ(model->data(model->index(1, 4)).toString(), QString::number(double(free) / 1024, 'f', 3));
}

TEST_F(DiskJob, WhenEveryDiskIsFullTheOldestUnlockedFilesGoOnePerRecordingChannel)
{
    LR_RUN_IN_MOUNT_NAMESPACE();
    const QString a = dir.file("a");
    if (!mountOrSkip(a, 120))
        GTEST_SKIP() << "mounting refused: " << skipReason.toStdString();
    useOwnMounts();
    const QString root = a + "/localRecordFile/";
    // The files below take 24 MiB with the copied picture, which leaves about 96 MiB, under the
    // reserve of 100. Removing a.rf, a.png and b.rf gives back 12 MiB, so about 108 MiB are free
    // and the second run has no reason to remove more.
    saveDisks({{root, 2, 100, false, a + "/"}});
    set(settings()->localRecordOverwriteIndex, 0);
    recordingChannels = 2;
    const QString day = root + "20240310/";
    recording(day + "locked.rf", 4, on(10, 8), true);
    recording(day + "a.rf", 4, on(10, 9));
    QFile(day + "a.rf").copy(day + "a.png");
    recording(day + "b.rf", 4, on(10, 10));
    recording(day + "c.rf", 4, on(10, 11));
    // The index names a link to a file outside the record folders: it is never removed.
    const QString victim = dir.write("outside/victim.rf", "keep me");
    ASSERT_TRUE(QFile::link(victim, day + "link.rf"));
    YdLocalRecordFileInfo link;
    link.filePath = day + "link.rf";
    // Saved at 07:00, before all the others, so the link comes first in age order. It must be
    // passed over without using up one of the two removals, or b.rf would survive.
    link.saveTime = on(10, 7);
    ASSERT_TRUE(YdLocalRecordFileInfoTable().insertFileRecord(&link));
    recording(root + "20240311/d.rf", 4, on(11, 9));
    makeJob();
    QSignalSpy moves(job.get(), &ydLocalDiskMng::diskPathChange);

    job->runDiskJob();
    EXPECT_TRUE(QFileInfo::exists(victim));
    EXPECT_TRUE(QFileInfo(day + "link.rf").isSymLink());
    EXPECT_FALSE(QFileInfo::exists(day + "a.rf"));
    EXPECT_FALSE(QFileInfo::exists(day + "a.png")) << "the recording's picture goes with it";
    EXPECT_FALSE(QFileInfo::exists(day + "b.rf"));
    EXPECT_TRUE(QFileInfo::exists(day + "c.rf")) << "two recording channels: two files per run";
    // Five rows went in. Those of a.rf and b.rf are gone; the locked file, c.rf and the link keep
    // theirs.
    EXPECT_EQ(rows("20240310"), 3);
    EXPECT_EQ(moves.count(), 0);

    job->runDiskJob(); // room again above the reserve: nothing more goes
    EXPECT_TRUE(QFileInfo::exists(day + "c.rf"));
    EXPECT_TRUE(QFileInfo::exists(day + "locked.rf"));
    EXPECT_TRUE(QFileInfo::exists(victim));
    EXPECT_TRUE(YdLocalRecordFileInfoTable().tableExists("TLocalRecordFileInfo_20240310"))
        << "a day with a locked file is never dropped";
}

TEST_F(DiskJob, AnEmptiedDayIsDroppedWithItsFolderButNeverToday)
{
    LR_RUN_IN_MOUNT_NAMESPACE();
    const QString a = dir.file("a");
    if (!mountOrSkip(a, 120))
        GTEST_SKIP() << "mounting refused: " << skipReason.toStdString();
    useOwnMounts();
    const QString root = a + "/localRecordFile/";
    // With 119 of 120 MiB reserved, the three small files already make the disk full, and removing
    // both files of 03-10 still leaves it below the reserve. That forces the next run to turn to
    // today's file.
    saveDisks({{root, 2, 119, false, a + "/"}});
    set(settings()->localRecordOverwriteIndex, 0);
    recordingChannels = 4;
    recording(root + "20240310/old1.rf", 3, on(10, 8));
    recording(root + "20240310/old2.rf", 3, on(10, 9));
    recording(root + "20240320/today.rf", 3, on(20, 9));
    makeJob();
    job->runDiskJob();
    EXPECT_FALSE(YdLocalRecordFileInfoTable().tableExists("TLocalRecordFileInfo_20240310"));
    EXPECT_FALSE(QFileInfo::exists(root + "20240310")) << "the emptied day folder goes";
    job->runDiskJob();
    EXPECT_FALSE(QFileInfo::exists(root + "20240320/today.rf"));
    EXPECT_TRUE(YdLocalRecordFileInfoTable().tableExists("TLocalRecordFileInfo_20240320"));
    EXPECT_EQ(rows("20240320"), 0);

    // Nothing left to overwrite: recording stops, said once.
    QSignalSpy moves(job.get(), &ydLocalDiskMng::diskPathChange);
    // The filler is locked, so the disk is full again with no file that may go. Two runs follow to
    // show that the stop is signalled by the first and not repeated by the second.
    recording(root + "20240320/filler.rf", 8, on(20, 10), true);
    job->runDiskJob();
    job->runDiskJob();
    ASSERT_EQ(moves.count(), 1);
    EXPECT_EQ(moves.first().at(0).toString(), "");
}

TEST_F(DiskJob, FullDisksWithAKeepPeriodLoseOnlyFilesPastItAndStopOnlyWhenNothingWent)
{
    LR_RUN_IN_MOUNT_NAMESPACE();
    const QString a = dir.file("a");
    if (!mountOrSkip(a, 120))
        GTEST_SKIP() << "mounting refused: " << skipReason.toStdString();
    useOwnMounts();
    const QString root = a + "/localRecordFile/";
    // The 11 MiB of recordings leave about 109 MiB, under the reserve of 110. Once old.rf goes,
    // about 114 MiB are free and the disk is no longer full.
    saveDisks({{root, 2, 110, false, a + "/"}});
    set(settings()->localRecordOverwriteIndex, 5);
    recording(root + "20240310/old.rf", 5, on(10, 9));
    recording(root + "20240313/young.rf", 3, on(13, 9));
    recording(root + "20240313/young2.rf", 3, on(13, 10));
    makeJob();
    QSignalSpy moves(job.get(), &ydLocalDiskMng::diskPathChange);
    clock.setWall(QDateTime(QDate(2024, 3, 14), QTime(23, 0)));
    job->runDiskJob();
    EXPECT_EQ(moves.count(), 0) << "while the oldest file is younger nothing goes and nothing is said";
    EXPECT_TRUE(QFileInfo::exists(root + "20240310/old.rf"));

    // Calendar days count, not hours: old.rf was saved on 03-10 at 09:00, and at 00:01 on 03-15 it
    // is under five full days old, yet it goes.
    clock.setWall(QDateTime(QDate(2024, 3, 15), QTime(0, 1)));
    job->runDiskJob();
    EXPECT_FALSE(QFileInfo::exists(root + "20240310/old.rf"));
    EXPECT_TRUE(QFileInfo::exists(root + "20240313/young.rf"));
    EXPECT_EQ(moves.count(), 0) << "room was made: recording goes on, no disk-full stop";
    EXPECT_EQ(status(0), 2) << "the disk stays the one recorded on";
    EXPECT_FALSE(YdLocalRecordFileInfoTable().tableExists("TLocalRecordFileInfo_20240310"));
    job->runDiskJob();
    EXPECT_EQ(moves.count(), 0);

    // Full again, and the only file past its days cannot go (a link out of
    // the record folders): now recording stops.
    {
        // The inner scope closes the file, so its 6 MiB are on the disk before the next run. Free
        // space falls from about 114 to 108 MiB, below the reserve again.
        QFile filler(a + "/filler");
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        filler.write(QByteArray(6 << 20, 'f'));
    }
    const QString victim = dir.write("outside/victim.rf", "keep me");
    QDir().mkpath(root + "20240311");
    ASSERT_TRUE(QFile::link(victim, root + "20240311/link.rf"));
    YdLocalRecordFileInfo link;
    link.filePath = root + "20240311/link.rf";
    link.saveTime = on(11, 9);
    ASSERT_TRUE(YdLocalRecordFileInfoTable().insertFileRecord(&link));
    // On 03-17 the two young files, saved on 03-13, are four days old and still protected. Only
    // the link of 03-11 is past its five days.
    clock.setWall(QDateTime(QDate(2024, 3, 17), QTime(12, 0)));
    job->runDiskJob();
    EXPECT_TRUE(QFileInfo::exists(victim));
    ASSERT_EQ(moves.count(), 1);
    EXPECT_EQ(moves.first().at(0).toString(), "") << "nothing could be removed: recording stops";
}

TEST_F(DiskJob, RetentionRemovesFilesPastTheirDaysAndKeepsRowsOfAnUnmountedDisk)
{
    const QString root = dir.file("rec/");
    const QString gone = dir.file("unplugged/localRecordFile/");
    saveDisks({{root, 2, 0, true}});
    set(settings()->localRecordOverwriteIndex, 30);
    recording(root + "20240315/due.rf", 1, on(15, 10));
    // Saved just after midnight on 03-17 but filed in the folder of 03-15. Its row is counted in
    // the 20240315 table, so the folder in the path decides the day table, not the save time.
    recording(root + "20240315/late.rf", 1, QDateTime(QDate(2024, 3, 17), QTime(0, 10)));
    YdLocalRecordFileInfo away; // on a disk that is not there now
    away.filePath = gone + "20240315/away.rf";
    away.saveTime = on(15, 9);
    ASSERT_TRUE(YdLocalRecordFileInfoTable().insertFileRecord(&away));
    makeJob();

    // At this hour due.rf is 30 days and 13 hours old and still kept; it goes just after the next
    // midnight.
    clock.setWall(QDateTime(QDate(2024, 4, 14), QTime(23, 0)));
    job->runDiskJob();
    EXPECT_TRUE(QFileInfo::exists(root + "20240315/due.rf")) << "saved 03-15: kept on 04-14";
    clock.setWall(QDateTime(QDate(2024, 4, 15), QTime(0, 1)));
    job->runDiskJob();
    EXPECT_FALSE(QFileInfo::exists(root + "20240315/due.rf")) << "and removed from 04-15 on";
    EXPECT_TRUE(QFileInfo::exists(root + "20240315/late.rf"));
    EXPECT_EQ(scalar("SELECT count(*) FROM TLocalRecordFileInfo_20240315 WHERE filePath LIKE '%away.rf'").toInt(), 1)
        << "the row of a file on an unmounted disk stays";
    EXPECT_EQ(rows("20240315"), 2);
    clock.setWall(QDateTime(QDate(2024, 4, 16), QTime(0, 1)));
    job->runDiskJob();
    EXPECT_FALSE(QFileInfo::exists(root + "20240315/late.rf"));
    EXPECT_TRUE(YdLocalRecordFileInfoTable().tableExists("TLocalRecordFileInfo_20240315"))
        << "kept while the unmounted disk's row is in it";
}

TEST_F(DiskJob, AnUnmountedCurrentDiskIsOfflineNotFull)
{
    LR_RUN_IN_MOUNT_NAMESPACE();
    const QString a = dir.file("a"), b = dir.file("b");
    if (!mountOrSkip(a, 120) || !mountOrSkip(b, 120))
        GTEST_SKIP() << "mounting refused: " << skipReason.toStdString();
    useOwnMounts();
    saveDisks({{a + "/localRecordFile/", 2, 100, false, a + "/"}, {b + "/localRecordFile/", 1, 100, false, b + "/"}});
    set(settings()->localRecordOverwriteIndex, 0);
    // Both files have the same day and save time, so their rows share one table and age cannot
    // decide between them later; only the state of their disk can.
    recording(a + "/localRecordFile/20240310/x.rf", 2, on(10, 9));
    recording(b + "/localRecordFile/20240310/y.rf", 2, on(10, 9));
    makeJob();
    QSignalSpy moves(job.get(), &ydLocalDiskMng::diskPathChange);
    // The job already exists when the disk goes, so it has to notice the change from the rewritten
    // mount table during a run.
    ASSERT_TRUE(lrtest::unmount(a));
    mounts.removeAll(a);
    useOwnMounts();
    job->runDiskJob();
    ASSERT_EQ(moves.count(), 1);
    EXPECT_EQ(moves.first().at(0).toString(), b + "/localRecordFile/");
    {
        QMutexLocker l(&diskListMutex);
        EXPECT_TRUE(model->records()[0].offline);
    }
    EXPECT_EQ(status(0), SavePathInfo::Standby);
    EXPECT_EQ(rows("20240310"), 2) << "rows of the unmounted disk stay";
    // The disk table's status column says which disk went offline, once the
    // job's size report reaches it.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(model->data(model->index(0, 7)).toString(), "t1627");
    EXPECT_EQ(model->data(model->index(1, 7)).toString(), QString());
    // The other disk fills up: it is the only one to overwrite on.
    recording(b + "/localRecordFile/20240311/z.rf", 30, on(11, 9));
    // z.rf leaves about 88 MiB on the second disk, under its reserve. y.rf goes although
    // recordingChannels is still 0, and x.rf keeps its row because its disk is offline.
    job->runDiskJob();
    EXPECT_FALSE(QFileInfo::exists(b + "/localRecordFile/20240310/y.rf"));
    EXPECT_EQ(rows("20240310"), 1);
    EXPECT_EQ(scalar("SELECT count(*) FROM TLocalRecordFileInfo_20240310 WHERE filePath LIKE '%x.rf'").toInt(), 1);
}

// The only record disk is unplugged: recording is told to stop once, rather
// than going on into the folder the disk was mounted on.
TEST_F(DiskJob, AnUnmountedSoleDiskStopsRecordingOnce)
{
    LR_RUN_IN_MOUNT_NAMESPACE();
    const QString a = dir.file("a");
    if (!mountOrSkip(a, 120))
        GTEST_SKIP() << "mounting refused: " << skipReason.toStdString();
    useOwnMounts();
    saveDisks({{a + "/localRecordFile/", 2, 100, false, a + "/"}});
    set(settings()->localRecordOverwriteIndex, 0);
    recording(a + "/localRecordFile/20240310/x.rf", 2, on(10, 9));
    makeJob();
    QSignalSpy moves(job.get(), &ydLocalDiskMng::diskPathChange);
    // A first run with the disk present shows that the later signal comes from the unmount and not
    // from the setup.
    job->runDiskJob();
    EXPECT_EQ(moves.count(), 0) << "mounted, with room";
    ASSERT_TRUE(lrtest::unmount(a));
    mounts.removeAll(a);
    useOwnMounts();
    job->runDiskJob();
    ASSERT_EQ(moves.count(), 1);
    EXPECT_EQ(moves.first().at(0).toString(), QString());
    EXPECT_EQ(status(0), SavePathInfo::Standby);
    job->runDiskJob();
    EXPECT_EQ(moves.count(), 1) << "said once";
    EXPECT_EQ(rows("20240310"), 1) << "rows of the unmounted disk stay";
}

TEST_F(DiskJob, ALowFolderIsAnnouncedCleanedAndBlocksSnapshotsAndManualRecording)
{
    LR_RUN_IN_MOUNT_NAMESPACE();
    const QString media = dir.file("media");
    if (!mountOrSkip(media, 40))
        GTEST_SKIP() << "mounting refused: " << skipReason.toStdString();
    useOwnMounts();
    set(settings()->filePicture, media + "/pic");
    set(settings()->fileVideo, media + "/vid");
    set(settings()->fileDiskFree, 30);
    set(settings()->fileVideoStorageTime, 5);
    const QString captures = media + "/pic/Alarm Capture/";
    // These files are written after the mount; made earlier, they would lie hidden beneath it.
    // With today at 03-20 and five days kept, 20240301 is expired and 20240318 is not.
    dir.write("media/pic/Alarm Capture/20240301/7/a.jpg", "x");
    dir.write("media/pic/Alarm Capture/20240318/7/b.jpg", "x");
    dir.write("media/pic/Alarm Capture/misc/c.jpg", "x");
    const QString keepOut = dir.write("elsewhere/20240101/d.jpg", "keep");
    // The link's name looks like an expired day folder, so only the check for links keeps the
    // cleaning from reaching the file behind it.
    ASSERT_TRUE(QFile::link(dir.file("elsewhere/20240101"), captures + "20240102"));
    // Alarm recordings: one in the alarm folder, one named outside it.
    const QString alarmFile = dir.write("media/vid/Alarm Record/20240301/1_6_a.mp4", "x");
    dir.write("media/vid/Alarm Record/20240301/1_6_a.png", "x");
    const QString manual = dir.write("media/vid/Manual Record/20240301/1_1_m.mp4", "x");
    // An alarm period downloaded from the device, indexed as an alarm
    // recording, and an operator's own download beside it without a row.
    const QString alarmDownload = dir.write("media/vid/Download Record/20240301/1_8_dl.rf", "x");
    const QString ownDownload = dir.write("media/vid/Download Record/20240301/1_8_own.rf", "x");
    ASSERT_TRUE(execLocal("CREATE TABLE TLocalAlarmRecordFileInfo_20240301 (ID INTEGER PRIMARY KEY AUTOINCREMENT, "
                          "GroupDevId INTEGER, ChannelId INTEGER, filePath TEXT, StartTime TEXT, EndTime TEXT, "
                          "Factory INTEGER, AlarmType INTEGER, SaveStartTime TEXT, SaveTime TEXT, Lock BOOL)"));
    // The manual recording gets a row here as well, which shows that a row alone is not enough for
    // removal: the folder counts too.
    for (const QString &p : {alarmFile, manual, alarmDownload})
        ASSERT_TRUE(execLocal(QString("INSERT INTO TLocalAlarmRecordFileInfo_20240301 (filePath, Lock) VALUES ('%1', 0)").arg(p)));
    QFile fill(media + "/fill");
    ASSERT_TRUE(fill.open(QIODevice::WriteOnly));
    // The picture and video folders share this filesystem, so one filler brings both below the
    // limit. The files cleaned away hold one byte each and cannot lift free space back over 30
    // MiB.
    fill.write(QByteArray(15 << 20, 'f')); // 25 MiB free: at or below 30
    fill.close();
    // With no record disks saved, only the folder watches and the cleaning have work to do.
    saveDisks({});
    makeJob();
    QSignalSpy full(job.get(), &ydLocalDiskMng::diskFullReq);

    set(settings()->fileIsSetDiskFree, false);
    // With the free-space setting off, the low folder is neither announced nor blocked. The
    // expired files go already in this run, so the removal checks further down hold for both runs
    // together.
    job->runDiskJob();
    EXPECT_EQ(full.count(), 0);
    EXPECT_FALSE(isCaptureBlocked());
    EXPECT_FALSE(QFileInfo::exists(captures + "20240301")) << "the cleaning runs all the same";

    set(settings()->fileIsSetDiskFree, true);
    job->runDiskJob();
    EXPECT_GE(full.count(), 1);
    // Both folders are low, and the video folder is the one reported last.
    EXPECT_EQ(full.last().at(0).toString(), media + "/vid");
    EXPECT_TRUE(isCaptureBlocked());
    EXPECT_TRUE(isRecordBlocked());
    EXPECT_TRUE(QFileInfo::exists(captures + "20240318/7/b.jpg")) << "younger than 5 days";
    EXPECT_TRUE(QFileInfo::exists(captures + "misc/c.jpg")) << "not a day folder";
    EXPECT_TRUE(QFileInfo::exists(keepOut)) << "a linked folder leads outside";
    EXPECT_FALSE(QFileInfo::exists(alarmFile));
    EXPECT_FALSE(QFileInfo::exists(media + "/vid/Alarm Record/20240301/1_6_a.png"));
    EXPECT_TRUE(QFileInfo::exists(manual)) << "only alarm folders are cleaned";
    EXPECT_FALSE(QFileInfo::exists(alarmDownload)) << "an expired alarm-period download goes too";
    EXPECT_TRUE(QFileInfo::exists(ownDownload)) << "not an alarm recording";

    // With the filler gone, nearly all 40 MiB are free again, and a single run is enough to lift
    // both blocks.
    QFile::remove(media + "/fill");
    job->runDiskJob();
    EXPECT_FALSE(isCaptureBlocked());
    EXPECT_FALSE(isRecordBlocked());
}

TEST_F(DiskJob, TheWorkerRunsTheJobAtOnceAndReportsTheRecordingState)
{
    saveDisks({{dir.file("rec/"), 2, 0, true}});
    recordingChannels = 1;
    // The recorder's lock is taken inside the disk lock, never the other way.
    std::atomic<int> askedWithoutDiskLock{0};
    LocalRecordHooks::get().isRecording = [&] {
        // tryLock succeeds only when nobody holds the disk lock, so a success means the job asked
        // for the recording state without it. The lock is released at once so the worker is not
        // held up.
        if (diskListMutex.tryLock()) {
            diskListMutex.unlock();
            ++askedWithoutDiskLock;
        }
        return true;
    };
    makeJob();
    // Emitted on the worker: counted there, read here.
    std::atomic<int> reports{0}, recordingReports{0};
    // A direct connection runs the lambda on the emitting thread, so reports are counted without
    // the test running an event loop.
    QObject::connect(model.get(), &ydLocalRecDiskModel::SendRecordStatus, model.get(),
                     [&](bool on) {
                         ++reports;
                         if (on)
                             ++recordingReports;
                     },
                     Qt::DirectConnection);
    job->start();
    ASSERT_TRUE(waitUntil([&] { return reports.load() >= 1; }));
    // Equal counts mean that no report said recording was off.
    EXPECT_EQ(recordingReports.load(), reports.load());
    // The worker is stopped before the last checks, so the counter is final and no hook call can
    // touch the local variables afterwards.
    job->stop();
    EXPECT_FALSE(job->worker()->isRunning());
    EXPECT_EQ(askedWithoutDiskLock.load(), 0);
    QMutexLocker l(&diskListMutex);
    EXPECT_TRUE(model->recordingActive);
}
