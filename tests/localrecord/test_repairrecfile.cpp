// The repair of local record files: the start-up repair completes the rows
// left without times in every day table and writes them back; the playback
// check reads and clamps the times of a search's files. A recording process
// killed with SIGKILL leaves a file that still plays and whose row the next
// start completes with the file's own times.
#include "date_text.h"
#include "killed_fork.h"
#include "localrecord_fakedevices.h"
#include "localrecord_fixture.h"
#include "media_fixtures.h"

#include "localfilenames.h"
#include "media_frame.h"
#include "record_file.h"
#include "repairrecfile.h"
#include "yd_clock.h"
#include "ydlocalrecordfileinfo.h"
#include "ydlocalrecordfileinfosmng.h"

#include "databasewrap.h"

#include <QDir>
#include <QFileInfo>
#include <QSemaphore>
#include <QSignalSpy>

#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace repair_test {

using lrtest::FakeDevices;

class RepairRecFile : public lrtest::LocalDbTest {
protected:
    // An open row for a file of `bytes` bytes in the day folder of `day`.
    QString openFile(quint64 channel, const QString &day, const QString &name, qint64 bytes = 200 * 1024)
    {
        const QString path = dir.write("rec/" + day + "/" + name, QByteArray(int(bytes), 'r'));
        delete files.addRecordingFile(RecordChannel{channel, 40, 0}, path);
        return path;
    }
    static QByteArray info(const char *begin, const char *end)
    {
        return QString(R"({"begin time": "%1", "end time": "%2"})").arg(begin, end).toUtf8();
    }
    QString times(const QString &table)
    {
        return scalar("SELECT group_concat(ChannelId || '=' || StartTime || '|' || EndTime, ';') FROM "
                      "(SELECT * FROM " + table + " ORDER BY ID)")
            .toString();
    }
    // Runs the start-up repair to its end.
    void repair(repairRecFile &r)
    {
        QSignalSpy done(&r, &repairRecFile::sendRepairFishToUI);
        r.startStartupRepair();
        ASSERT_TRUE(done.wait(10000));
        EXPECT_EQ(done.size(), 1);
    }

    yd::ManualClock clock{QDateTime(QDate(2024, 3, 12), QTime(8, 0))};
    yd::ScopedClock useClock{clock};
    YdLocalRecordFileInfosMng files;
};

TEST_F(RepairRecFile, WithoutAnIndexTableTheRepairEndsAtOnce)
{
    repairRecFile r;
    QSignalSpy count(&r, &repairRecFile::repairNullFsCount);
    repair(r);
    EXPECT_TRUE(count.isEmpty());
    EXPECT_FALSE(r.workerRunning());
}

// The main window ends its loading only on the repair's end: a damaged
// database whose tables cannot be listed must still end it.
TEST_F(RepairRecFile, ADatabaseThatCannotListItsTablesStillEndsTheRepair)
{
    openFile(1, "20240311", "1_a_20240311100000.rf");
    QFile f(dbPath);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const qint64 size = f.size();
    ASSERT_EQ(f.write(QByteArray(int(size), 'x')), size);
    f.close();
    for (const QString &side : {dbPath + "-wal", dbPath + "-journal"})
        QFile::remove(side);
    ASSERT_FALSE(scalar("SELECT count(*) FROM sqlite_master").isValid());

    repairRecFile r;
    QSignalSpy count(&r, &repairRecFile::repairNullFsCount);
    repair(r);
    EXPECT_TRUE(count.isEmpty());
}

TEST_F(RepairRecFile, OpenRowsOfEveryDayAreRepairedWhereTheFileCanBeRead)
{
    FakeDevices devices;
    const QString a = openFile(1, "20240310", "1_a_20240310100000.rf");
    const QString b = openFile(2, "20240311", "2_b_20240311100000.rf");
    const QString c = openFile(3, "20240311", "3_c_20240311110000.rf");
    // Never collected: too small, a vendor's file, a missing file.
    const QString small = openFile(4, "20240311", "4_d_20240311120000.rf", 102400);
    const QString vendor = openFile(5, "20240311", "5_e_20240311120000_dh.rf");
    const QString gone = openFile(6, "20240311", "6_f_20240311120000.rf");
    QFile::remove(gone);
    for (const QString &p : {small, vendor, gone})
        devices.infoByPath.insert(p, info("2024-03-11 12:00:00", "2024-03-11 12:30:00"));
    devices.infoByPath.insert(a, info("2024-03-10 10:00:01", "2024-03-10 10:29:59"));
    devices.infoByPath.insert(b, "not json");
    devices.infoByPath.insert(c, info("2024-03-11 11:00:00", "2024-03-11 11:30:00"));

    repairRecFile r;
    QSignalSpy count(&r, &repairRecFile::repairNullFsCount);
    QSignalSpy progress(&r, &repairRecFile::repairCurNullFsNumber);
    repair(r);
    ASSERT_EQ(count.size(), 1);
    EXPECT_EQ(count.at(0).at(0).toInt(), 3);
    ASSERT_EQ(progress.size(), 2);
    EXPECT_EQ(progress.at(0).at(0).toInt(), 1);
    EXPECT_EQ(progress.at(1).at(0).toInt(), 2);
    EXPECT_FALSE(r.workerRunning());
    EXPECT_EQ(times("TLocalRecordFileInfo_20240310"), "1=20240310 10:00:01|20240310 10:29:59");
    EXPECT_EQ(times("TLocalRecordFileInfo_20240311"),
              "2=|;3=20240311 11:00:00|20240311 11:30:00;4=|;5=|;6=|");
    EXPECT_EQ(scalar("SELECT SaveTime FROM TLocalRecordFileInfo_20240310").toString(), "20240312 08:00:00");

    // What could not be read is tried again at the next start.
    devices.infoByPath.insert(b, info("2024-03-11 10:00:00", "2024-03-11 10:10:00"));
    repair(r);
    EXPECT_EQ(count.size(), 2);
    EXPECT_EQ(count.at(1).at(0).toInt(), 1);
    EXPECT_EQ(times("TLocalRecordFileInfo_20240311").section(';', 0, 0), "2=20240311 10:00:00|20240311 10:10:00");
}

TEST_F(RepairRecFile, ThePlaybackCheckReadsAndClampsTheTimesOfASearch)
{
    FakeDevices devices;
    const QDateTime rangeBegin(QDate(2024, 3, 11), QTime(0, 0)), rangeEnd(QDate(2024, 3, 11), QTime(23, 59, 59));
    const QDateTime lastSecond(QDate(2024, 3, 11), QTime(23, 59, 59));
    struct Case {
        const char *what;
        QString path;
        QByteArray info; // empty: unreadable
        bool completeBefore;
        QDateTime endBefore;
        bool completeAfter;
        QDateTime startAfter, endAfter;
    } cases[] = {
        {"inside the range", "/r/20240311/1_a_x.rf", info("2024-03-11 10:00:00", "2024-03-11 10:30:00"), false, {},
         true, QDateTime(QDate(2024, 3, 11), QTime(10, 0)), QDateTime(QDate(2024, 3, 11), QTime(10, 30))},
        {"ends on the next day", "/r/20240311/2_b_x.rf", info("2024-03-11 23:50:00", "2024-03-12 00:10:00"), false,
         {}, false, QDateTime(QDate(2024, 3, 11), QTime(23, 50)), lastSecond},
        {"already complete: not read, still clamped", "/r/20240311/3_c_x.rf",
         info("2000-01-01 00:00:00", "2000-01-01 00:00:01"), true, QDateTime(QDate(2024, 3, 13), QTime(1, 0)), true,
         {}, lastSecond},
        {"a vendor's file is not read", "/r/20240311/4_d_x_hik.rf", info("2024-03-11 10:00:00", "2024-03-11 10:30:00"),
         false, {}, false, {}, {}},
        {"unreadable", "/r/20240311/5_e_x.rf", {}, false, {}, false, {}, {}},
    };
    QList<YdLocalRecordFileInfo *> list;
    for (const Case &c : cases) {
        auto *r = new YdLocalRecordFileInfo;
        r->filePath = dir.write(c.path.mid(1), "x");
        r->complete = c.completeBefore;
        r->endTime = c.endBefore;
        r->saveTime = QDateTime(QDate(2024, 3, 14), QTime(9, 0));
        if (!c.info.isEmpty())
            devices.infoByPath.insert(r->filePath, c.info);
        list.append(r);
    }
    repairRecFile repair;
    QSignalSpy done(&repair, &repairRecFile::sendRepairFishToUI);
    repair.repairFileTimes(&list, rangeBegin, rangeEnd);
    ASSERT_TRUE(done.wait(10000));
    EXPECT_FALSE(repair.workerRunning());
    for (int i = 0; i < list.size(); ++i) {
        const Case &c = cases[i];
        EXPECT_EQ(list[i]->complete, c.completeAfter) << c.what;
        EXPECT_EQ(list[i]->startTime, c.startAfter) << c.what;
        EXPECT_EQ(list[i]->endTime, c.endAfter) << c.what;
        EXPECT_EQ(list[i]->saveTime, lastSecond) << c.what;
    }
    qDeleteAll(list);
}

// The frames of the file that a reader gets back, with their times; the
// times of the key frames in `keys`.
std::vector<std::uint64_t> frameTimes(const QString &path, std::vector<std::uint64_t> *keys = nullptr)
{
    std::vector<std::uint64_t> out;
    ydplay::RecordReader reader;
    if (reader.open(path.toStdString()) != ydplay::OpenError::None)
        return out;
    std::vector<std::uint8_t> frame;
    while (reader.readFrame(frame)) {
        ydplay::FrameHeader h;
        if (ydplay::parseFrame(frame.data(), frame.size(), h)) {
            out.push_back(h.playTime());
            if (keys && h.type == 'I')
                keys->push_back(h.playTime());
        }
    }
    return out;
}

TEST_F(RepairRecFile, ARecordingKilledWithSigkillPlaysAndIsRepairedAtTheNextStart)
{
    if (!ydplay_test::haveFfmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    // 8 s of H.264 at 25 frames a second; the recorder has opened its row.
    const std::uint64_t t0 = 1710150000000000ull; // 2024-03-11 09:40:00 as the device layer counts
    const auto frames = ydplay_test::videoClip(2, 200, 25, 25, 640, 360, t0, dir.path());
    ASSERT_FALSE(frames.empty());
    const QString day = formatDateTime(fromUtcMicroseconds(t0), "yyyyMMdd");
    QDir().mkpath(dir.file("rec/" + day));
    const QString path = dir.file("rec/" + day + "/9_Yard_" + day + "094000.rf");
    delete files.addRecordingFile(RecordChannel{9, 40, 0}, path);
    ASSERT_NE(files.openFile(9), nullptr);

    // The recording process writes frames as they come and never gets to
    // finish its file.
    yd::test::killAfter([&] {
        auto *writer = new ydplay::RecordWriter; // never finished
        if (!writer->create(path.toStdString()))
            return false;
        for (const auto &f : frames)
            writer->write(f.data(), f.size());
        return true;
    });
    if (HasFatalFailure())
        return;

    // What reached the disk plays: every whole frame written before the
    // kill is read back, in order.
    const qint64 size = QFileInfo(path).size();
    ASSERT_GT(size, 102400);
    std::size_t whole = 0;
    qint64 offset = 56; // the file header
    for (const auto &f : frames) {
        ydplay::FrameHeader h;
        ASSERT_TRUE(ydplay::parseFrame(f.data(), f.size(), h));
        if (whole == 0 && h.type != 'I')
            continue; // the writer starts at the first key frame
        offset += qint64((f.size() + 7) / 8 * 8);
        if (offset > size)
            break;
        ++whole;
    }
    std::vector<std::uint64_t> keys;
    const std::vector<std::uint64_t> played = frameTimes(path, &keys);
    ASSERT_GT(played.size(), 25u);
    EXPECT_GE(played.size() + 1, whole) << "at most the frame cut by the kill is missing";
    EXPECT_EQ(played.front(), t0);

    // The next start repairs the row with the file's own times: its first
    // frame and, as the player counts a recording's end, its last key frame.
    repairRecFile r;
    QSignalSpy count(&r, &repairRecFile::repairNullFsCount);
    repair(r);
    ASSERT_EQ(count.size(), 1);
    const auto local = [](std::uint64_t us) {
        const QDateTime utc = fromUtcMicroseconds(us);
        return formatDateTime(QDateTime(utc.date(), utc.time()), "yyyyMMdd hh:mm:ss");
    };
    EXPECT_EQ(times("TLocalRecordFileInfo_" + day).toStdString(),
              ("9=" + local(played.front()) + "|" + local(keys.back())).toStdString());
    EXPECT_EQ(QFileInfo(path).size(), size) << "the repair changes no file";
    // A second start finds nothing left to repair.
    repair(r);
    EXPECT_EQ(count.size(), 1);
}

// A recording that the player went on with in numbered parts once a file was
// full, cut by a crash: the first file has its open row, the parts none. The
// next start gives every part that holds media a row of its own, with the
// times the part itself holds; a part cut as soon as it was opened holds
// nothing to play and gets no row, but stays on disk.
TEST_F(RepairRecFile, ARecordingCutByACrashIsListedPartByPart)
{
    if (!ydplay_test::haveFfmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    const std::uint64_t t0 = 1710150000000000ull; // 2024-03-11 09:40:00 as the device layer counts
    const auto frames = ydplay_test::videoClip(2, 300, 25, 25, 960, 540, t0, dir.path());
    ASSERT_EQ(frames.size(), 300u);
    const QString day = formatDateTime(fromUtcMicroseconds(t0), "yyyyMMdd");
    QDir().mkpath(dir.file("rec/" + day));
    const auto local = [](std::uint64_t us) {
        const QDateTime utc = fromUtcMicroseconds(us);
        return formatDateTime(QDateTime(utc.date(), utc.time()), "yyyyMMdd hh:mm:ss");
    };
    // Each part begins at a key frame, as the player switches there.
    struct Written {
        std::size_t from, to; // frames written
        bool closed;          // the player had finished it
    };
    struct Case {
        const char *what;
        quint64 channel;
        std::vector<Written> files;
        std::size_t listed; // how many of the files get a row with times
    } cases[] = {
        {"cut while the last part took frames", 20, {{0, 100, true}, {100, 200, true}, {200, 262, false}}, 3},
        {"cut as the next part was opened", 21, {{0, 150, true}, {150, 300, true}, {300, 300, false}}, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString first = dir.file(QString("rec/%1/%2_Yard_%1094000.rf").arg(day).arg(c.channel));
        delete files.addRecordingFile(RecordChannel{c.channel, 40, 0}, first);
        QStringList paths{first};
        for (std::size_t i = 1; i < c.files.size(); ++i)
            paths << dir.file(QString("rec/%1/%2_Yard_%1094000_%3.rf").arg(day).arg(c.channel).arg(i));
        yd::test::killAfter([&] {
            for (std::size_t i = 0; i < c.files.size(); ++i) {
                auto *writer = new ydplay::RecordWriter; // the cut one is never finished
                if (!writer->create(paths.at(int(i)).toStdString()))
                    return false;
                for (std::size_t f = c.files[i].from; f < c.files[i].to; ++f)
                    writer->write(frames[f].data(), frames[f].size());
                if (c.files[i].closed) {
                    if (!writer->close())
                        return false;
                    delete writer;
                }
            }
            return true;
        });
        if (HasFatalFailure())
            return;
        for (int i = 0; i < int(c.listed); ++i)
            ASSERT_GT(QFileInfo(paths.at(i)).size(), 102400) << paths.at(i).toStdString();

        repairRecFile r;
        QSignalSpy count(&r, &repairRecFile::repairNullFsCount);
        repair(r);
        ASSERT_EQ(count.size(), 1);
        EXPECT_EQ(count.at(0).at(0).toInt(), int(c.listed));
        const QString table = "TLocalRecordFileInfo_" + day;
        for (int i = 0; i < paths.size(); ++i) {
            const QString row = scalar(QString("SELECT ChannelId || '|' || StartTime || '|' || EndTime FROM %1 "
                                               "WHERE filePath = '%2'")
                                           .arg(table, paths.at(i)))
                                    .toString();
            EXPECT_TRUE(QFileInfo::exists(paths.at(i))) << i;
            if (i >= int(c.listed)) {
                EXPECT_TRUE(row.isEmpty()) << i << ": " << row.toStdString();
                continue;
            }
            std::vector<std::uint64_t> keys;
            const std::vector<std::uint64_t> played = frameTimes(paths.at(i), &keys);
            ASSERT_FALSE(played.empty()) << i;
            ydplay::FrameHeader opened;
            const auto &firstFrame = frames[c.files[std::size_t(i)].from];
            ASSERT_TRUE(ydplay::parseFrame(firstFrame.data(), firstFrame.size(), opened));
            EXPECT_EQ(played.front(), opened.playTime()) << i << ": the part plays from where it was opened";
            const QStringList f = row.split('|');
            ASSERT_EQ(f.size(), 3) << i << ": " << row.toStdString();
            EXPECT_EQ(f[0].toULongLong(), c.channel) << i;
            EXPECT_EQ(f[1].toStdString(), local(played.front()).toStdString()) << i;
            // Its end is a frame it holds whole: the last key frame of a cut
            // part, up to the last frame of a finished one.
            EXPECT_GE(f[2].toStdString(), local(keys.back()).toStdString()) << i;
            EXPECT_LE(f[2].toStdString(), local(played.back()).toStdString()) << i;
        }
        // A second start finds nothing left to repair and adds no row twice.
        const int rowsBefore = scalar("SELECT count(*) FROM " + table).toInt();
        repair(r);
        EXPECT_EQ(count.size(), 1);
        EXPECT_EQ(scalar("SELECT count(*) FROM " + table).toInt(), rowsBefore);
    }
}

// The program closed during its start-up while the "Local" queue was still
// busy: the repair object is gone before its collect job runs. The job must
// neither fill the gone object's lists nor post to it; a later repair finds
// the rows as before.
TEST_F(RepairRecFile, AnOwnerGoneBeforeItsCollectRanIsNeitherWrittenNorPostedTo)
{
    openFile(1, "20240311", "1_a_20240311100000.rf");
    DataBaseWrap *local = DataBaseWrap::instance(QStringLiteral("Local"));
    QSemaphore gate;
    local->postSql([&gate](ydDataBase *) { gate.acquire(); });
    auto *gone = new repairRecFile;
    gone->startStartupRepair();
    delete gone;
    gate.release();
    ASSERT_TRUE(local->sendSql([](ydDataBase *) {})) << "the collect behind the gate has run";
    QCoreApplication::processEvents();

    repairRecFile again;
    QSignalSpy count(&again, &repairRecFile::repairNullFsCount);
    repair(again);
    ASSERT_EQ(count.size(), 1);
    EXPECT_EQ(count.first().first().toInt(), 1);
}

} // namespace repair_test
