// The record file manager: a row when a file opens, its times or its removal
// when the file closes.
#include "localrecord_fixture.h"

#include "date_text.h"

#include "localfilenames.h"
#include "ydchanneldata.h"
#include "ydlocalrecordfileinfosmng.h"
#include "ydrecordfileindex.h"
#include "yd_clock.h"

#include <QFile>
#include <QFileInfo>
#include <memory>

using lrtest::LocalDbTest;

namespace {

class RecordFileManager : public LocalDbTest {
protected:
    QString times(quint64 id, const QString &table = "TLocalRecordFileInfo_20240315")
    {
        return scalar(QString("SELECT StartTime || '|' || EndTime || '|' || SaveTime FROM %1 WHERE ID = %2")
                          .arg(table)
                          .arg(id))
            .toString();
    }
    int rows(const QString &table = "TLocalRecordFileInfo_20240315")
    {
        return scalar("SELECT count(*) FROM " + table).toInt();
    }
    std::unique_ptr<YdLocalRecordFileInfo> open(quint64 channel, const QString &path)
    {
        return std::unique_ptr<YdLocalRecordFileInfo>(mng.addRecordingFile(RecordChannel{channel, 40, 6}, path));
    }
    yd::ManualClock clock{QDateTime(QDate(2024, 3, 15), QTime(9, 0))};
    yd::ScopedClock useClock{clock};
    YdLocalRecordFileInfosMng mng;
};

const QDateTime kStart(QDate(2024, 3, 15), QTime(9, 0, 1)), kEnd(QDate(2024, 3, 15), QTime(9, 30));

} // namespace

TEST_F(RecordFileManager, AnOpenedFileHasARowWithoutTimesAndItsDevice)
{
    const QString path = dir.write("d/20240315/a.rf", "x");
    auto r = open(11, path);
    ASSERT_TRUE(r);
    EXPECT_NE(r->id, 0u);
    EXPECT_EQ(r->groupDevId, 40u);
    EXPECT_EQ(r->factory, 6);
    EXPECT_FALSE(r->complete);
    EXPECT_EQ(r->saveStartTime, clock.now());
    EXPECT_EQ(times(r->id), "||");
    EXPECT_EQ(scalar("SELECT GroupDevId || '|' || ChannelId || '|' || Factory || '|' || SaveStartTime FROM "
                     "TLocalRecordFileInfo_20240315")
                  .toString(),
              "40|11|6|20240315 09:00:00");
    ASSERT_NE(mng.openFile(11), nullptr);
    EXPECT_EQ(mng.openFile(11)->tableName, "TLocalRecordFileInfo_20240315");

    // A file outside a day folder gets no row and no entry.
    auto bad = open(12, dir.write("d/nodate/b.rf", "x"));
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->id, 0u);
    EXPECT_EQ(mng.openFile(12), nullptr);
    EXPECT_EQ(mng.addRecordingFile(static_cast<const ydChannelData *>(nullptr), path), nullptr);
}

TEST_F(RecordFileManager, AClosedFileKeepsItsRowOnlyAbove100KiBAndTheFileIsNeverDeleted)
{
    struct Case {
        qint64 bytes;
        bool onDisk;
        bool keeps;
    } cases[] = {{103423, true, false}, {103424, true, true}, {0, true, false}, {500000, false, false}};
    int n = 0;
    for (const Case &c : cases) {
        const QString name = QString("d/20240315/f%1.rf").arg(n++);
        const QString path = c.onDisk ? dir.write(name, QByteArray(int(c.bytes), 'v')) : dir.file(name);
        auto r = open(20, path);
        mng.finishRecordingFileNow(20, kStart, kEnd);
        const int count = scalar(QString("SELECT count(*) FROM TLocalRecordFileInfo_20240315 WHERE ID = %1").arg(r->id)).toInt();
        EXPECT_EQ(count, c.keeps ? 1 : 0) << c.bytes;
        if (c.keeps) {
            EXPECT_EQ(times(r->id), "20240315 09:00:01|20240315 09:30:00|20240315 09:00:00");
        }
        // Only the row goes: the recording on disk is the operator's, small or not.
        EXPECT_EQ(QFileInfo::exists(path), c.onDisk) << c.bytes;
    }
    EXPECT_EQ(mng.openCount(), 0);
    // A link in the day folder loses its row; neither it nor what it points to is touched.
    const QString target = dir.write("elsewhere/small.rf", "x");
    ASSERT_TRUE(QFile::link(target, dir.file("d/20240315/link.rf")));
    auto link = open(21, dir.file("d/20240315/link.rf"));
    mng.finishRecordingFileNow(21, kStart, kEnd);
    EXPECT_TRUE(QFileInfo::exists(target));
    EXPECT_TRUE(QFileInfo(dir.file("d/20240315/link.rf")).isSymLink());
    EXPECT_EQ(scalar(QString("SELECT count(*) FROM TLocalRecordFileInfo_20240315 WHERE ID = %1").arg(link->id)).toInt(), 0);
}

TEST_F(RecordFileManager, DeferredTimesWaitForTheFlushAndASecondFileReplacesTheFirst)
{
    const QByteArray big(200000, 'v');
    auto first = open(30, dir.write("d/20240315/one.rf", big));
    auto second = open(30, dir.write("d/20240315/two.rf", big)); // the channel moved on without a close
    EXPECT_EQ(mng.openCount(), 1);
    clock.advance(60000);
    mng.finishRecordingFile(30, kStart, kEnd);
    EXPECT_EQ(mng.pendingCount(), 1);
    EXPECT_EQ(times(second->id), "||") << "nothing written before the flush";
    mng.flushFinishedFiles();
    EXPECT_EQ(mng.pendingCount(), 0);
    EXPECT_EQ(times(second->id), "20240315 09:00:01|20240315 09:30:00|20240315 09:01:00");
    EXPECT_EQ(times(first->id), "||") << "the first file's row waits for the start-up repair";
    mng.finishRecordingFile(30, kStart, kEnd); // no open file any more: nothing happens
    EXPECT_EQ(mng.pendingCount(), 0);
    EXPECT_EQ(rows(), 2);
}

TEST_F(RecordFileManager, MicrosecondTimesRoundToTheNearestSecond)
{
    auto r = open(31, dir.write("d/20240315/us.rf", QByteArray(200000, 'v')));
    const quint64 second = quint64(toUtcMicroseconds(QDateTime(QDate(2024, 3, 15), QTime(9, 0, 5)))) + 500000;
    mng.finishRecordingFileNowUs(31, second + 400000, second + 600000);
    EXPECT_EQ(times(r->id), "20240315 09:00:05|20240315 09:00:06|20240315 09:00:00");

    ydChannelData ch; // its device is not in the device list
    ch.row.ID = 32;
    ch.row.DeviceID = 77;
    std::unique_ptr<YdLocalRecordFileInfo> c(mng.addRecordingFile(&ch, dir.write("d/20240315/ch.rf", QByteArray(200000, 'v'))));
    EXPECT_EQ(c->groupDevId, 0u);
    EXPECT_EQ(c->factory, 0);
    EXPECT_EQ(c->channelId, 32u);
    mng.finishRecordingFileUs(&ch, second, second);
    mng.flushFinishedFiles();
    EXPECT_EQ(times(c->id), "20240315 09:00:05|20240315 09:00:05|20240315 09:00:00");
}

// The device's times of a recording on a summer-time change day reach its
// row: one in the hour the local clock skips is moved on past the skip (read
// through the local clock it was an invalid time and the row kept no times),
// and the hour shown twice keeps its fields.
TEST_F(RecordFileManager, DeviceTimesOfSummerTimeChangeDaysReachTheRow)
{
    yd::test::ScopedTimeZone zone("America/St_Johns"); // 02:00 becomes 03:00 on 2026-03-08, 01:00 on 2026-11-01
    const struct {
        QDate day;
        QTime begin, end;             // the device's clock
        const char *indexed;          // the row's start and end
    } cases[] = {
        {QDate(2026, 3, 8), QTime(1, 59, 50), QTime(2, 0, 10), "20260308 01:59:50|20260308 03:00:10"},
        {QDate(2026, 3, 8), QTime(2, 10), QTime(2, 20), "20260308 03:10:00|20260308 03:20:00"},
        {QDate(2026, 11, 1), QTime(1, 10), QTime(1, 50), "20261101 01:10:00|20261101 01:50:00"},
    };
    quint64 channel = 40;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.indexed);
        ++channel;
        auto r = open(channel, dir.write(QString("d/20240315/dst%1.rf").arg(channel), QByteArray(200000, 'v')));
        const auto us = [&](const QTime &t) { return quint64(deviceClockSeconds(deviceClock(c.day, t))) * 1000000; };
        mng.finishRecordingFileNowUs(channel, us(c.begin), us(c.end));
        EXPECT_EQ(times(r->id).toStdString(), std::string(c.indexed) + "|20240315 09:00:00");
    }
}

TEST_F(RecordFileManager, DroppingADayClearsItsTable)
{
    auto r = open(33, dir.write("d/20240315/x.rf", "x"));
    EXPECT_FALSE(mng.dropDayTable("TLocalRecordFileInfo_bad"));
    EXPECT_TRUE(mng.dropDayTable("TLocalRecordFileInfo_20240315"));
    EXPECT_FALSE(YdLocalRecordFileInfoTable().tableExists("TLocalRecordFileInfo_20240315"));
}
