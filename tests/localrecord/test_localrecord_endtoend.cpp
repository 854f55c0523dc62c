// Scheduled local recording from end to end, offscreen and driven by events:
// a disk ticked and an overwrite period chosen on the record page, a strategy
// painted on the week board with its channels ticked and saved on the
// schedule page, the channels started; a simulated recorder's two channels
// then record through the device records, their device objects and the
// player into the day folder, one file per kind (".mp4", ".avi", ".rf") as
// the configured kind changes between file switches. The files read back
// with ffprobe and the player, their index rows, the day marks and the
// status texts agree.
#include "date_text.h"
#include "localrecord_fixture.h"
#include "media_fixtures.h"
#include "tree_fixture.h"

#include "databasewrap.h"
#include "date_text.h"
#include "devicelocalrecordenv.h"
#include "devsim_process.h"
#include "language_text.h"
#include "localrecoperatmodel.h"
#include "localrecordschedulemodelmng.h"
#include "localrecordschedulewidget.h"
#include "mount_namespace.h"
#include "mouse_drag.h"
#include "yd_clock.h"
#include "ydchanneldata.h"
#include "ydcombobox.h"
#include "yddiskworkthread.h"
#include "ydlocalalarmtable.h"
#include "ydlocaldiskinfo.h"
#include "ydlocaldiskmng.h"
#include "ydlocalrecdiskmodel.h"
#include "ydlocalrecmanger.h"
#include "ydlocalrecordfileinfosmng.h"
#include "ydlocalrecordoperator.h"
#include "ydplay.h"
#include "ydrecordfileindex.h"
#include "ydscheduleboard.h"
#include "ydtreemodel.h"
#include "ydtreemodelproxy.h"
#include "ydviews.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTableView>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace endtoend_test {

using yd::test::waitUntil;

// The wall clock moved on by a set offset; time keeps running.
class OffsetClock final : public yd::Clock {
public:
    qint64 monotonicMs() const override { return m_timer.elapsed() + m_offsetMs; }
    QDateTime now() const override { return QDateTime::currentDateTime().addMSecs(m_offsetMs); }
    void advance(qint64 ms) { m_offsetMs += ms; }

private:
    QElapsedTimer m_timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    // Starts at noon of today, so that the minutes a test moves on never
    // cross midnight into another day's folder and table.
    std::atomic<qint64> m_offsetMs{QDateTime::currentDateTime().msecsTo(QDateTime(QDate::currentDate(), QTime(12, 0)))};
};

// The tree's enrolment of channels goes to the recorder, as in the program.
class RecorderTreeEnv : public treetest::RecordingTreeEnv {
public:
    YdLocalRecordOperator *op = nullptr;
    void addChannelRecording(ydChannelData *c, int status) override
    {
        if (op)
            op->addChannel(c, status);
    }
    void removeChannelRecording(ydChannelData *c) override
    {
        if (op)
            op->removeChannel(c);
    }
};

// The check indicator's centre in a cell of a view.
QPoint indicatorCentre(QAbstractItemView &view, const QModelIndex &index)
{
    QStyleOptionViewItem opt;
    opt.initFrom(view.viewport());
    opt.rect = view.visualRect(index);
    opt.features |= QStyleOptionViewItem::HasCheckIndicator;
    opt.index = index;
    return view.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, view.viewport()).center();
}

void pressIndicator(QAbstractItemView &view, const QModelIndex &index)
{
    const QPoint at = indicatorCentre(view, index);
    QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

struct Probe {
    QString format;
    double duration = 0;
    QString codec;
    int frames = 0;
};
Probe probe(const QString &path)
{
    QProcess p;
    p.start("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                        "format=format_name,duration:stream=codec_name,nb_read_frames", "-of", "json", path});
    Probe out;
    if (!p.waitForFinished(30000))
        return out;
    const QJsonObject o = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    out.format = o.value("format").toObject().value("format_name").toString();
    out.duration = o.value("format").toObject().value("duration").toString().toDouble();
    const QJsonObject s = o.value("streams").toArray().at(0).toObject();
    out.codec = s.value("codec_name").toString();
    out.frames = s.value("nb_read_frames").toString().toInt();
    return out;
}

// Plays a record file to its end in a file player, fast; the pictures shown.
int playToEnd(const QString &path)
{
    struct Seen {
        std::atomic<int> pictures{0};
        std::atomic<bool> ended{false};
        static void onMessage(int code, void *user, std::int64_t, std::int64_t)
        {
            if (code == YDPLAY_MSG_FILE_END)
                static_cast<Seen *>(user)->ended = true;
        }
        static void onPicture(const YdPlayPicture *, void *user) { ++static_cast<Seen *>(user)->pictures; }
    } seen;
    YdPlayFileEntry entry{};
    std::snprintf(entry.path, sizeof entry.path, "%s", path.toUtf8().constData());
    YdPlayFileList list{};
    list.entries = &entry;
    list.count = 1;
    const YdPlayPort port = YdPlayCreatePlayInstance(YDPLAY_KIND_FILE);
    if (YdPlayNewOpenPlayFileListExV1(port, &list) != 0) {
        YdPlayDestroyPlayInstance(port);
        return -1;
    }
    YdPlaySetCallbackMessageEx(port, &Seen::onMessage, &seen);
    YdPlayPictureInfo info{};
    info.callback = &Seen::onPicture;
    info.user = &seen;
    YdPlayRegisterPictureCallback(port, &info);
    YdPlayStartPlay(port);
    YdPlaySetPlayModeEx(port, YDPLAY_MODE_FAST16, 0);
    waitUntil([&] { return seen.ended.load(); }, 30000);
    YdPlayDestroyPlayInstance(port);
    return seen.ended ? seen.pictures.load() : -1;
}

// Converts a record file into MP4 through the player; true when complete.
bool convertToMp4(const QString &source, const QString &target)
{
    struct Progress {
        std::atomic<int> last{-2};
        static int on(int p, void *u)
        {
            static_cast<Progress *>(u)->last = p;
            return 0;
        }
    } progress;
    const YdPlayPort port = YdPlayCreatePlayInstance(YDPLAY_KIND_FILE);
    const bool started = YdPlayConvertFileStart(port, source.toUtf8().constData(), target.toUtf8().constData(),
                                                &progress, &Progress::on) == 0;
    if (started)
        waitUntil([&] { return progress.last == 100 || progress.last == -1; }, 30000);
    YdPlayConvertFileStop(port);
    YdPlayDestroyPlayInstance(port);
    return started && progress.last == 100;
}

class LocalRecordingEndToEnd : public treetest::TreeTest {
protected:
    void SetUp() override
    {
        treetest::TreeTest::SetUp();
        YdTreeEnv::install(&treeEnv);
        lrtest::installLocalEnvironment(localDir, &pictureRoot, &videoRoot);
        YdLocalRecordFileInfoTable::forgetLastCreatedTable();
        const QString db = localDir.file("Local.db");
        ASSERT_TRUE(QFile::copy(yd::test::binDir() + "/sqldatabase/Local.db", db));
        QFile::setPermissions(db, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        DataBaseWrap *w = DataBaseWrap::instance(QStringLiteral("Local"));
        w->setCreateKey(false);
        w->open(db);

        // A recorder of two channels at 1 Mbit/s: a few seconds make files
        // well above the size below which a recording is dropped.
        QJsonObject sdk{{"channels", 2}, {"fps", 25}, {"size", "320x240"}, {"bitrate", simBitrate}, {"seconds", 2}};
        for (auto it = simFaults.constBegin(); it != simFaults.constEnd(); ++it)
            sdk.insert(it.key(), it.value());
        ASSERT_TRUE(sim.startOrFail({"sdk"}, QJsonObject{{"sdk", sdk}}));
        const quint64 site = addGroupRow(QStringLiteral("Site"), 1);
        const qint64 id = addDeviceRows(QStringLiteral("Recorder"), site, 2, 3);
        exec("UPDATE TDevice SET Port=?, MediaPort=? WHERE ID=?", {sim.port("sdk"), sim.port("sdk"), id});
        loadAll(false);
        channels = tree->allChannels(2);
        ASSERT_EQ(channels.size(), 2);
        device = list->allDevices().value(0);
        ASSERT_NE(device, nullptr);
        device->m_user = device->m_password = QStringLiteral("admin");
        device->login(true, true, QString());
        ASSERT_TRUE(waitUntil([&] {
            return device->m_connStatus == 1 && device->channelState(0) == 2 && device->channelState(1) == 2;
        }, 20000)) << "status " << device->m_connStatus;
        clockGuard = std::make_unique<yd::ScopedClock>(clock);

        // The disk: a filesystem of its own in the mount table the disk
        // model reads, at a folder of this test.
        diskRoot = localDir.file("disk");
        QDir().mkpath(diskRoot);
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(diskRoot).constData(), &st), 0);
        mountTable = localDir.write("mountinfo", QString("40 1 %1:%2 / %3 rw,relatime - ext4 /dev/testdisk rw\n")
                                                     .arg(major(st.st_dev))
                                                     .arg(minor(st.st_dev))
                                                     .arg(diskRoot)
                                                     .toUtf8());
        localdisk::setMountInfoPath(mountTable);

        env = std::make_unique<DeviceLocalRecordEnv>([this] { return tree.get(); }, [this] { return &marks; });
        LocalRecordEnv::install(env.get());
        operations.setScheduleManager(&schedules);
        status.setScheduleManager(&schedules);
        treeEnv.op = &op;
        QObject::connect(&op, &YdLocalRecordOperator::localRecordStatusChanegeReq, &operations,
                         &LocalRecOperatModel::localRecordStatusChanegeRes);
        QObject::connect(&op, &YdLocalRecordOperator::InsertChannelInfo, &status, &LocalRecShowModel::InsertRecChnInfo);
        disks = std::make_unique<ydLocalRecDiskModel>();
        diskJob = std::make_unique<ydLocalDiskMng>();
        diskJob->setDiskModel(disks.get());
        diskJob->setFileManager(&files);
    }
    void TearDown() override
    {
        if (op.worker())
            op.worker()->exitThread();
        treeEnv.op = nullptr;
        manager.reset();
        schedule.reset();
        LocalRecordEnv::install(nullptr);
        localdisk::setMountInfoPath(QString());
        for (DeviceIteminfo *d : list ? list->allDevices() : QList<DeviceIteminfo *>())
            if (d->connection())
                d->logout(false, false, true, true);
        clockGuard.reset();
        diskJob.reset();
        disks.reset();
        DataBaseWrap::release(QStringLiteral("Local"));
        YdLocalRecordFileInfoTable::forgetLastCreatedTable();
        lrtest::leaveLocalEnvironment();
        YdTreeEnv::install(&tenv);
        treetest::TreeTest::TearDown();
        sim.stop();
    }
    // The scheduled job's run, as its worker makes it.
    void run()
    {
        std::lock_guard<std::recursive_mutex> lock(operations.recordLock());
        op.checkChannels();
    }
    void setRecordType(int type) { Model_Settings::qsettings()->setValue(QStringLiteral("file/RecordType"), type); }
    QString statusText(int row) { return operations.data(operations.index(row, 5)).toString(); }
    QVariant localScalar(const QString &sql)
    {
        QVariant v;
        DataBaseWrap::instance(QStringLiteral("Local"))->sendSql([&](ydDataBase *db) {
            QSqlQuery q(db->database());
            if (q.exec(sql) && q.next())
                v = q.value(0);
        });
        return v;
    }
    // Lets frames flow into the open files for `ms` (events keep running).
    static void record(int ms) { QTest::qWait(ms); }
    // `c` marked for the schedule `s` and taken onto the record page.
    void enrol(ydChannelData *c, const YdLocalRecordStrategy *s)
    {
        {
            std::lock_guard<std::recursive_mutex> lock(operations.recordLock());
            setLocalRecordMarks(c, LocalRecordMarks{s->ID, 2, true});
        }
        op.addChannel(c, LocalRecStatus::Enrolled);
        QCoreApplication::processEvents();
    }
    // A saved schedule that records the whole week, switching files every
    // 30 minutes; null when it could not be saved.
    YdLocalRecordStrategy *allDayStrategy()
    {
        YdLocalRecordStrategy *s = schedules.addStrategy(QStringLiteral("all day"));
        if (!s)
            return nullptr;
        for (int d = 0; d < 7; ++d)
            s->daySegments.insert(d, {TimeSegment{QTime(0, 0), QTime(23, 59)}});
        s->switchFileTime = 30;
        s->RecordType = 0;
        return schedules.saveStrategy(s) ? s : nullptr;
    }

    int simBitrate = 1024; // kbit/s
    QJsonObject simFaults; // more of the simulated recorder's configuration
    yd::test::TempDir localDir;
    QString pictureRoot, videoRoot, diskRoot, mountTable;
    yd::test::DevSimProcess sim;
    RecorderTreeEnv treeEnv;
    DeviceIteminfo *device = nullptr;
    QList<ydChannelData *> channels;
    OffsetClock clock;
    std::unique_ptr<yd::ScopedClock> clockGuard;
    YdLocalAlarmTable marks;
    std::unique_ptr<DeviceLocalRecordEnv> env;
    localrecordscheduleModelMng schedules;
    LocalRecOperatModel operations;
    LocalRecShowModel status;
    YdLocalRecordFileInfosMng files;
    YdLocalRecordOperator op{&operations, &status, &schedules, &files};
    std::unique_ptr<ydLocalRecDiskModel> disks;
    std::unique_ptr<ydLocalDiskMng> diskJob;
    std::unique_ptr<ydLocalRecManger> manager;
    std::unique_ptr<localrecordscheduleWidget> schedule;
};

TEST_F(LocalRecordingEndToEnd, ScheduledChannelsRecordEveryFileKindAndTheIndexAgreesWithTheFiles)
{
    if (!ydplay_test::haveFfmpeg() || QStandardPaths::findExecutable("ffprobe").isEmpty())
        GTEST_SKIP() << "ffmpeg and ffprobe are needed";
    // The record page: the test's disk ticked, a keep period chosen.
    manager = std::make_unique<ydLocalRecManger>(nullptr, &operations, disks.get(), diskJob.get());
    manager->resize(1000, 600);
    manager->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(manager.get()));
    QTableView *diskTable = manager->diskTable();
    ASSERT_GE(diskTable->model()->rowCount(), 1) << "the mount table holds the test's disk";
    pressIndicator(*diskTable, diskTable->model()->index(0, 0));
    QString recordRoot;
    {
        QMutexLocker lock(&diskListMutex);
        recordRoot = diskJob->currentRecordPath();
    }
    ASSERT_TRUE(recordRoot.startsWith(diskRoot + "/")) << recordRoot.toStdString();
    const int keepBefore = manager->overwriteChoice()->currentIndex();
    manager->overwriteChoice()->setFocus();
    QTest::keyClick(manager->overwriteChoice(), Qt::Key_Down);
    ASSERT_NE(manager->overwriteChoice()->currentIndex(), keepBefore);
    EXPECT_EQ(Model_Settings::qsettings()->value(QStringLiteral("localRecord/overwriteIndex")).toInt(),
              manager->overwriteChoice()->currentData().toInt());

    // The schedule page: the whole week painted, a 5-minute file switch,
    // both channels ticked in the tree, saved.
    schedule = std::make_unique<localrecordscheduleWidget>(nullptr, tree.get(), &schedules, &operations, &status);
    schedule->resize(1200, 700);
    schedule->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(schedule.get()));
    ydScheduleBoard *board = schedule->board()->board();
    const auto cell = [board](int day, int k) {
        return QPoint(int((k + 0.5f) * board->cellWidth), int((day + 0.5f) * board->rowPitch));
    };
    yd::test::mouseDrag(board, cell(0, 0), cell(6, 47));
    for (int day = 0; day < 7; ++day)
        ASSERT_EQ(board->daySegments(day), QList<TimeSegment>({{QTime(0, 0), QTime(23, 59)}})) << day;
    QSpinBox *interval = schedule->intervalBox();
    interval->setFocus();
    interval->selectAll();
    QTest::keyClicks(interval, "5");
    ASSERT_EQ(interval->value(), 5);
    YdTreeView *treeView = schedule->channelTree();
    treeView->expandAll();
    for (ydChannelData *c : channels) {
        const QModelIndex at = schedule->treeProxy()->mapFromSource(tree->modelIndexOf(c));
        ASSERT_TRUE(at.isValid());
        treeView->scrollTo(at);
        pressIndicator(*treeView, at);
    }
    QSignalSpy saved(&operations, &LocalRecOperatModel::dbSchedulesNotify);
    QTest::mouseClick(schedule->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(saved.wait(5000));
    const YdLocalRecordStrategy *strategy = schedule->currentStrategy();
    ASSERT_NE(strategy, nullptr);
    for (ydChannelData *c : channels)
        EXPECT_EQ(quint64(c->recordScheduleId), strategy->ID) << c->name().toStdString();
    ASSERT_EQ(operations.rowCount(), 2) << "both channels enrolled for local recording";
    ASSERT_EQ(status.rowCount(), 2);
    for (int r = 0; r < 2; ++r)
        EXPECT_EQ(status.data(status.index(r, 4)).toString(), strategy->Name);

    // Both ticked and started on the record page. The first file's kind is
    // chosen before: the recorder's own check may start the files as soon as
    // the button is pressed, before the test's first round.
    const QList<int> kinds{2, 1, 0};
    setRecordType(kinds.first());
    op.startScheduler(diskJob.get(), disks.get());
    QTableView *recordTable = manager->recordTable();
    for (int r = 0; r < 2; ++r)
        pressIndicator(*recordTable, recordTable->model()->index(r, 0));
    QTest::mouseClick(manager->startButton(), Qt::LeftButton);
    EXPECT_EQ(operations.startedCount(), 2);

    // Three files per channel, one of each kind, switched after the interval.
    for (int i = 0; i < kinds.size(); ++i) {
        setRecordType(kinds[i]);
        if (i > 0)
            clock.advance(5 * 60 * 1000);
        run();
        QCoreApplication::processEvents();
        for (int r = 0; r < 2; ++r)
            EXPECT_EQ(statusText(r), languageText(1004)) << "file " << i << " row " << r;
        // A file is opened at its stream's first key frame, which a loaded
        // machine may deliver late: each round's files exist before its
        // recording time counts.
        const QString day = recordRoot + formatDate(clock.now().date(), "yyyyMMdd");
        EXPECT_TRUE(waitUntil([&] { return QDir(day).entryList(QDir::Files).size() >= 2 * (i + 1); }, 20000))
            << "file " << i << " opened on both channels";
        record(3000);
    }
    // The recorder's worker announces the stop: counted on this thread,
    // where the count is read.
    int stops = 0;
    QObject here;
    QObject::connect(&operations, &LocalRecOperatModel::StopRecordComplete, &here, [&stops] { ++stops; },
                     Qt::QueuedConnection);
    QTest::mouseClick(manager->stopButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return stops > 0; }, 10000));
    QCoreApplication::processEvents();
    for (int r = 0; r < 2; ++r)
        EXPECT_EQ(statusText(r), languageText(988)) << r;

    // The day folders hold the files; each has its row, with its times.
    const QDate today = clock.now().date();
    const QString dayName = formatDate(today, "yyyyMMdd");
    const QString table = "TLocalRecordFileInfo_" + dayName;
    const QFileInfoList found = QDir(recordRoot + dayName).entryInfoList(QDir::Files, QDir::Name);
    ASSERT_EQ(found.size(), 6) << "three files for each of the two channels";
    EXPECT_EQ(localScalar("SELECT count(*) FROM " + table).toInt(), 6) << "one row per file";
    QMap<QString, int> perKind;
    for (const QFileInfo &f : found) {
        SCOPED_TRACE(f.fileName().toStdString());
        const QString path = f.absoluteFilePath();
        QString quoted = path;
        quoted.replace("'", "''");
        const QString start = localScalar("SELECT StartTime FROM " + table + " WHERE filePath='" + quoted + "'").toString();
        const QString end = localScalar("SELECT EndTime FROM " + table + " WHERE filePath='" + quoted + "'").toString();
        const QDateTime from = parseDateTime(start, "yyyyMMdd hh:mm:ss");
        const QDateTime to = parseDateTime(end, "yyyyMMdd hh:mm:ss");
        ASSERT_TRUE(from.isValid() && to.isValid()) << start.toStdString() << " - " << end.toStdString();
        const double span = from.secsTo(to);
        EXPECT_GE(span, 1);
        const QString ext = f.suffix();
        ++perKind[ext];
        if (ext == "mp4" || ext == "avi") {
            const Probe p = probe(path);
            EXPECT_TRUE(p.format.contains(ext)) << p.format.toStdString();
            EXPECT_EQ(p.codec, "h264");
            EXPECT_GT(p.frames, 25);
            EXPECT_NEAR(p.duration, span, 1.5);
        } else {
            ASSERT_EQ(ext, "rf");
            EXPECT_GT(playToEnd(path), 25) << "the record file plays";
            const QString mp4 = localDir.file(f.completeBaseName() + ".mp4");
            ASSERT_TRUE(convertToMp4(path, mp4));
            const Probe p = probe(mp4);
            EXPECT_EQ(p.codec, "h264");
            EXPECT_GT(p.frames, 25);
            EXPECT_NEAR(p.duration, span, 1.5);
        }
    }
    QStringList names;
    for (const QFileInfo &f : found)
        names << f.fileName();
    EXPECT_EQ(perKind, (QMap<QString, int>{{"avi", 2}, {"mp4", 2}, {"rf", 2}})) << names.join(", ").toStdString();

    // Each channel's day is marked as holding a scheduled recording.
    QCoreApplication::processEvents();
    for (ydChannelData *c : channels) {
        const QByteArray blob = localScalar(QString("SELECT day%1 FROM %2 WHERE ChannelID=%3")
                                                .arg(today.day())
                                                .arg(YdLocalAlarmTable::tableName(today))
                                                .arg(c->id()))
                                    .toByteArray();
        EXPECT_TRUE(localflag::fromBlob(blob).testBit(1, YdLocalAlarmTable::ScheduledType)) << c->id();
    }
}

// A record folder that cannot be made (a file stands where it should be)
// shows the file status on the channel's row and leaves no row behind;
// once the folder can be made, the next run records into it.
TEST_F(LocalRecordingEndToEnd, AFolderThatCannotBeMadeShowsItsStatusUntilItCanBe)
{
    YdLocalRecordStrategy *s = allDayStrategy();
    ASSERT_NE(s, nullptr);
    ydChannelData *c = channels.first();
    enrol(c, s);
    ASSERT_EQ(operations.rowCount(), 1);
    const QString root = diskRoot + "/localRecordFile/";
    const QString blocker = root + formatDate(clock.now().date(), "yyyyMMdd");
    QDir().mkpath(root);
    {
        QFile f(blocker);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    operations.setRecordRootPath(root);
    run();
    QCoreApplication::processEvents();
    EXPECT_EQ(statusText(0), languageText(992));
    EXPECT_TRUE(op.openFilePath(c).isEmpty());

    ASSERT_TRUE(QFile::remove(blocker));
    run();
    QCoreApplication::processEvents();
    EXPECT_EQ(statusText(0), languageText(1004));
    const QString file = op.openFilePath(c);
    ASSERT_TRUE(file.startsWith(blocker + "/")) << file.toStdString();
    record(1500);
    EXPECT_GT(QFileInfo(file).size(), 0) << "frames reach the file";
}

// A record disk that is mounted read-only: what was recorded before stays
// with its row and times; no file can be made, which the channel's row says
// (no row is left for a file that does not exist); once the disk is writable
// again the next run records into it.
TEST_F(LocalRecordingEndToEnd, ARecordDiskMountedReadOnlyShowsItsStatusAndKeepsWhatWasRecorded)
{
    LR_RUN_IN_MOUNT_NAMESPACE();
    QString error;
    if (!lrtest::mountTmpfs(diskRoot, 64 * 1024, &error))
        GTEST_SKIP() << "mounting refused: " << error.toStdString();
    YdLocalRecordStrategy *s = allDayStrategy();
    ASSERT_NE(s, nullptr);
    setRecordType(2);
    ydChannelData *c = channels.first();
    enrol(c, s);
    ASSERT_EQ(operations.rowCount(), 1);
    const QString root = diskRoot + "/localRecordFile/";
    const QString dayFolder = root + formatDate(clock.now().date(), "yyyyMMdd");
    const QString table = "TLocalRecordFileInfo_" + formatDate(clock.now().date(), "yyyyMMdd");
    operations.setRecordRootPath(root);

    // A file recorded while the disk is writable, then closed.
    run();
    QCoreApplication::processEvents();
    ASSERT_EQ(statusText(0), languageText(1004));
    const QString first = op.openFilePath(c);
    ASSERT_TRUE(first.startsWith(dayFolder + "/")) << first.toStdString();
    record(2500);
    {
        std::lock_guard<std::recursive_mutex> lock(operations.recordLock());
        // As a device logout does: the file ends, the session goes.
        op.stopRecordFile(c, LocalRecStatus::Stopped, false, false);
        op.dropSession(c);
    }
    QCoreApplication::processEvents();
    ASSERT_GT(QFileInfo(first).size(), 102400) << "large enough to keep its row";
    ASSERT_EQ(localScalar("SELECT count(*) FROM " + table).toInt(), 1);
    const QString start = localScalar("SELECT StartTime FROM " + table).toString();
    const QString end = localScalar("SELECT EndTime FROM " + table).toString();
    ASSERT_FALSE(start.isEmpty() || end.isEmpty());
    const qint64 firstSize = QFileInfo(first).size();

    // Read-only: the day folder is there, the file cannot be made.
    if (!lrtest::remount(diskRoot, true, &error))
        GTEST_SKIP() << "remounting refused: " << error.toStdString();
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        // The first run opens the live session again, then the start fails.
        EXPECT_TRUE(waitUntil([&] {
            run();
            QCoreApplication::processEvents();
            return statusText(0) == languageText(992);
        }, 10000)) << statusText(0).toStdString();
        EXPECT_TRUE(op.openFilePath(c).isEmpty());
        EXPECT_EQ(QDir(dayFolder).entryList(QDir::Files), QStringList{QFileInfo(first).fileName()});
        EXPECT_EQ(localScalar("SELECT count(*) FROM " + table).toInt(), 1) << "no row for a file never made";
    }
    // What was recorded is untouched.
    EXPECT_EQ(QFileInfo(first).size(), firstSize);
    EXPECT_EQ(localScalar("SELECT StartTime FROM " + table).toString(), start);
    EXPECT_EQ(localScalar("SELECT EndTime FROM " + table).toString(), end);
    const Probe p = probe(first);
    EXPECT_EQ(p.codec, "h264");
    EXPECT_GT(p.frames, 25);

    // Writable again: the next run records.
    ASSERT_TRUE(lrtest::remount(diskRoot, false, &error)) << error.toStdString();
    EXPECT_TRUE(waitUntil([&] {
        run();
        QCoreApplication::processEvents();
        return statusText(0) == languageText(1004);
    }, 10000)) << statusText(0).toStdString();
    const QString second = op.openFilePath(c);
    ASSERT_TRUE(second.startsWith(dayFolder + "/")) << second.toStdString();
    EXPECT_TRUE(waitUntil([&] { return QFileInfo(second).size() > 0; }, 10000)) << "frames reach the file";
}

// A channel name holding a NUL, a path separator and control characters (a
// device's, or one a device list file brought in): each recording of the day
// is made under its own whole name, in the day folder, and none is written
// over another.
TEST_F(LocalRecordingEndToEnd, ANameWithANulAndSeparatorsGivesEachRecordingOfTheDayItsOwnFile)
{
    YdLocalRecordStrategy *s = allDayStrategy();
    ASSERT_NE(s, nullptr);
    setRecordType(2);
    ydChannelData *c = channels.first();
    c->row.Name = QStringLiteral("Gate") + QChar(0) + QStringLiteral("/../x") + QChar(1) + QChar(0x1f) +
                  QChar(0x7f) + QStringLiteral("y");
    enrol(c, s);
    ASSERT_EQ(operations.rowCount(), 1);
    const QString root = diskRoot + "/localRecordFile/";
    const QString dayFolder = root + formatDate(clock.now().date(), QStringLiteral("yyyyMMdd"));
    operations.setRecordRootPath(root);

    QStringList made;
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        if (i > 0)
            clock.advance(60 * 1000);
        EXPECT_TRUE(waitUntil([&] {
            run();
            QCoreApplication::processEvents();
            return statusText(0) == languageText(1004);
        }, 10000)) << statusText(0).toStdString();
        const QString file = op.openFilePath(c);
        ASSERT_EQ(QFileInfo(file).path(), dayFolder) << file.toStdString();
        made << file;
        record(2500);
        {
            std::lock_guard<std::recursive_mutex> lock(operations.recordLock());
            op.stopRecordFile(c, LocalRecStatus::Stopped, false, false);
            op.dropSession(c);
        }
        QCoreApplication::processEvents();
    }
    ASSERT_NE(made.at(0), made.at(1));
    QStringList expected;
    for (const QString &f : made) {
        const QString name = QFileInfo(f).fileName();
        EXPECT_TRUE(name.startsWith(QString::number(c->id()) + "_Gate__.._x___y_")) << name.toStdString();
        EXPECT_TRUE(name.endsWith(".mp4")) << name.toStdString();
        EXPECT_GT(QFileInfo(f).size(), 102400) << name.toStdString();
        expected << name;
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(QDir(dayFolder).entryList(QDir::Files, QDir::Name), expected) << "one file per recording";
}

// A recorder sending 1 MiB a second into files of at most 1 MiB: the player
// goes on in numbered parts, and every part is indexed with its own times,
// so that the local playback search finds the whole recording.
class LocalRecordingParts : public LocalRecordingEndToEnd {
protected:
    LocalRecordingParts() { simBitrate = 8192; }
};

class SearchAnswer : public QObject {
public:
    bool answered = false;

protected:
    void customEvent(QEvent *) override { answered = true; }
};

TEST_F(LocalRecordingParts, AFullFileGoesOnInPartsAndTheSearchFindsEveryPart)
{
    YdLocalRecordStrategy *s = allDayStrategy();
    ASSERT_NE(s, nullptr);
    setRecordType(0);
    op.setMaxFileSizeMb(1);
    ydChannelData *c = channels.first();
    enrol(c, s);
    const QString root = diskRoot + "/localRecordFile/";
    const QDate day = clock.now().date();
    const QString dayFolder = root + formatDate(day, QStringLiteral("yyyyMMdd"));
    operations.setRecordRootPath(root);
    ASSERT_TRUE(waitUntil([&] {
        run();
        QCoreApplication::processEvents();
        return statusText(0) == languageText(1004);
    }, 10000)) << statusText(0).toStdString();
    const QString first = op.openFilePath(c);
    ASSERT_FALSE(first.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return YdLocalRecordOperator::recordingParts(first).size() >= 2; }, 30000))
        << "the recording went on in parts";
    {
        std::lock_guard<std::recursive_mutex> lock(operations.recordLock());
        op.stopRecordFile(c, LocalRecStatus::Stopped, false, false);
        op.dropSession(c);
    }
    QCoreApplication::processEvents();

    // What is on the disk is what the search lists, each part with its times;
    // a part cut before it held 100 KiB stays on disk without a row.
    QStringList onDisk;
    for (const QString &name : QDir(dayFolder).entryList({"*.rf"}, QDir::Files, QDir::Name))
        if (QFileInfo(dayFolder + "/" + name).size() / 1024 > 100)
            onDisk << dayFolder + "/" + name;
    std::sort(onDisk.begin(), onDisk.end());
    ASSERT_GE(onDisk.size(), 2);
    EXPECT_EQ(onDisk.first(), first);
    SearchAnswer answer;
    QList<YdLocalRecordFileInfo *> found;
    ASSERT_TRUE(YdLocalRecordFileInfoTable().searchChannelFiles(c->id(), QDateTime(day, QTime(0, 0)),
                                                                QDateTime(day, QTime(23, 59, 59)), &answer, &found));
    ASSERT_TRUE(waitUntil([&] { return answer.answered; }, 10000));
    QStringList listed;
    std::sort(found.begin(), found.end(),
              [](const YdLocalRecordFileInfo *a, const YdLocalRecordFileInfo *b) { return a->filePath < b->filePath; });
    for (const YdLocalRecordFileInfo *f : found) {
        listed << f->filePath;
        EXPECT_TRUE(f->startTime.isValid() && f->endTime.isValid()) << f->filePath.toStdString();
        EXPECT_LE(f->startTime, f->endTime) << f->filePath.toStdString();
    }
    qDeleteAll(found);
    EXPECT_EQ(listed, onDisk);
}

// The recorder refuses, or answers late, the live streams the recording asks
// for: a refused channel's row says so instead of "recording" and keeps no
// file, the other channel records on, and a stream that opens after its
// channel was stopped records nothing and changes no row.
class LocalRecordingBadDevice : public LocalRecordingEndToEnd, public ::testing::WithParamInterface<const char *> {
protected:
    LocalRecordingBadDevice()
    {
        const QByteArray c = GetParam();
        if (c == "all refused")
            simFaults = QJsonObject{{"stream_codes", QJsonObject{{"0", 203}, {"1", 309}}}};
        else if (c == "one of two refused")
            simFaults = QJsonObject{{"stream_codes", QJsonObject{{"1", 208}}}};
        else if (c == "late answer")
            simFaults = QJsonObject{{"hold_streams", true}};
    }
    // Starts both channels and waits until the first run has opened files.
    void startBoth(YdLocalRecordStrategy *s)
    {
        for (ydChannelData *c : channels)
            enrol(c, s);
        ASSERT_EQ(operations.rowCount(), 2);
        root = diskRoot + "/localRecordFile/";
        dayFolder = root + formatDate(clock.now().date(), QStringLiteral("yyyyMMdd"));
        operations.setRecordRootPath(root);
        run();
        QCoreApplication::processEvents();
        for (ydChannelData *c : channels)
            ASSERT_FALSE(op.openFilePath(c).isEmpty()) << c->name().toStdString();
    }
    int row(ydChannelData *c)
    {
        for (int r = 0; r < operations.rowCount(); ++r)
            if (operations.channelAt(r) == c)
                return r;
        return -1;
    }
    void stop(ydChannelData *c)
    {
        std::lock_guard<std::recursive_mutex> lock(operations.recordLock());
        op.stopRecordFile(c, LocalRecStatus::Stopped, false, false);
        op.dropSession(c);
    }
    int indexRows(ydChannelData *c)
    {
        const QString table = "TLocalRecordFileInfo_" + formatDate(clock.now().date(), QStringLiteral("yyyyMMdd"));
        return localScalar(QString("SELECT count(*) FROM %1 WHERE ChannelId = %2").arg(table).arg(c->id())).toInt();
    }
    QString root, dayFolder;
};

TEST_P(LocalRecordingBadDevice, RefusedAndLateStreamsShowTheirStateAndRecordNothing)
{
    YdLocalRecordStrategy *s = allDayStrategy();
    ASSERT_NE(s, nullptr);
    setRecordType(0);
    const QByteArray c = GetParam();
    ydChannelData *first = channels.at(0), *second = channels.at(1);
    const QString recording = languageText(1004), refused = languageText(990), stopped = languageText(988);
    ASSERT_NO_FATAL_FAILURE(startBoth(s));
    const QString firstFile = op.openFilePath(first), secondFile = op.openFilePath(second);
    if (c == "late answer") {
        // The operator stops the first channel while its stream is held.
        ASSERT_TRUE(waitUntil([&] { return sim.command("sdk", "stats").value("streams_held").toInt() >= 2; }, 20000));
        stop(first);
        QCoreApplication::processEvents();
        EXPECT_EQ(statusText(row(first)), stopped);
        EXPECT_EQ(sim.command("sdk", "release_streams").isEmpty(), false);
        record(2500);
        QCoreApplication::processEvents();
        EXPECT_EQ(statusText(row(first)), stopped) << "the late stream changes nothing";
        EXPECT_EQ(indexRows(first), 0) << "nothing recorded, no row kept";
        EXPECT_FALSE(QFileInfo::exists(firstFile) && QFileInfo(firstFile).size() > 102400);
        EXPECT_EQ(statusText(row(second)), recording) << "the other channel records once its stream opens";
        stop(second);
        EXPECT_EQ(indexRows(second), 1);
        return;
    }
    record(2500);
    QCoreApplication::processEvents();
    const bool firstRefused = c == "all refused";
    EXPECT_EQ(statusText(row(first)), firstRefused ? refused : recording);
    EXPECT_EQ(statusText(row(second)), refused);
    stop(first);
    stop(second);
    QCoreApplication::processEvents();
    EXPECT_EQ(indexRows(first), firstRefused ? 0 : 1);
    EXPECT_EQ(indexRows(second), 0) << "a refused stream keeps no row";
    // Only rows go: the files the recorder opened stay where they are, the
    // refused ones without a frame to play.
    for (const QString &file : {firstFile, secondFile})
        EXPECT_TRUE(QFileInfo::exists(file)) << file.toStdString();
    EXPECT_LE(QFileInfo(secondFile).size(), 102400) << "a refused stream wrote no media";
    if (!firstRefused) {
        EXPECT_GT(QFileInfo(firstFile).size(), 102400);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LocalRecordingBadDevice,
                         ::testing::Values("all refused", "one of two refused", "late answer"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             QString n = QString::fromLatin1(info.param);
                             n.replace(' ', '_');
                             return n.toStdString();
                         });

} // namespace endtoend_test
