// A local playback cell's file list: the times of incomplete recordings read
// from real record files off the GUI thread, ends cut at the searched day,
// spans on the cell's time-line row in record-type colours, and a list that
// the check never touches (dropped or grown while it runs).
#include "date_text.h"
#include "localrecord_fixture.h"

#include "localplaybackcellfiles.h"
#include "localrecordhooks.h"
#include "media_fixtures.h"
#include "record_file.h"
#include "widget_localplayback_timectrl.h"
#include "ydlocalrecordfileinfo.h"

#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

using lrtest::LocalRecordTest;
using yd::test::waitUntil;

namespace {

class CellFiles : public LocalRecordTest {
protected:
    // A real recording of `seconds` from `start`, its frames stamped as a
    // device stamps them: with its clock showing start's date and time.
    QString recording(const QString &name, const QDateTime &start, int seconds)
    {
        const QString path = dir.file(name);
        const auto frames = ydplay_test::videoClip(2, seconds * 25 + 1, 25, 25, 160, 120,
                                                   quint64(deviceClockSeconds(start)) * 1000000, dir.path());
        ydplay::RecordWriter w;
        EXPECT_TRUE(w.create(path.toStdString()));
        for (const auto &f : frames)
            w.write(f.data(), f.size());
        EXPECT_TRUE(w.close());
        return path;
    }
    static YdLocalRecordFileInfo *row(const QString &path, const QDateTime &start, const QDateTime &end,
                                      int recordType = 41)
    {
        auto *r = new YdLocalRecordFileInfo;
        r->filePath = path;
        r->saveStartTime = start.isValid() ? start : QDateTime(QDate(2024, 3, 15), QTime(0, 0));
        r->startTime = start;
        r->endTime = end;
        r->complete = start.isValid() && end.isValid();
        r->recordType = recordType;
        return r;
    }
    static QDateTime local(int h, int m, int s = 0) { return QDateTime(QDate(2024, 3, 15), QTime(h, m, s)); }
};

} // namespace

TEST(LocalPlaybackSpanKinds, RecordTypesMapToKindsAndColours)
{
    struct Case {
        int recordType, code;
        QRgb colour;
    } cases[] = {
        {-1, 1, 0xff008000},     {0, 4, 0xffffff00},      {1, 8, 0xffff3737},  {8, 0x10000, 0xff9e33ff},
        {40, 0x40000, 0xff7ac943}, {46, 3, 0xfffc6989},   {47, 3, 0xfffc6989}, {41, 128, 0xff00b4ff},
        {12345, 128, 0xff00b4ff},
    };
    for (const Case &c : cases) {
        const auto k = LocalPlaybackCellFiles::spanKindOf(c.recordType);
        EXPECT_EQ(k.code, c.code) << c.recordType;
        EXPECT_EQ(k.colour.rgba(), c.colour) << c.recordType;
    }
    // The brand look draws alarm recordings in plain red; nothing else moves.
    const LocalRecordLooks saved = LocalRecordLooks::get();
    LocalRecordLooks::get().brandAlarmRed = true;
    for (const Case &c : cases)
        EXPECT_EQ(LocalPlaybackCellFiles::spanKindOf(c.recordType).colour.rgba(),
                  c.recordType == 1 ? 0xffff0000 : c.colour)
            << c.recordType;
    LocalRecordLooks::get() = saved;
}

TEST_F(CellFiles, IncompleteRecordingsGetTheirFilesTimesAndEndsStopAtTheSearchedDay)
{
    if (!ydplay_test::haveFfmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    const QString real = recording("own_open.rf", local(10, 0), 4);
    const QString garbage = dir.write("garbage.rf", QByteArray(64, 'g'));
    const QString outside = recording("own_outside.rf", local(21, 0), 2);
    Widget_LocalPlayback_TimeCtrl line;
    LocalPlaybackCellFiles files;
    files.setWindowIndex(2);
    files.setTimeCtrl(&line);
    const QDateTime fileStart = local(10, 0);
    files.setSearchRange(fileStart.addSecs(-3600), fileStart.addSecs(3600));
    QSignalSpy finished(&files, &LocalPlaybackCellFiles::repairFileFinish);
    QSignalSpy play(&files, &LocalPlaybackCellFiles::doDragSearchPlay);
    files.setDragSearchPending(true);
    files.addFoundFiles({row(dir.write("late_done.rf", "x"), fileStart.addSecs(1800),
                             QDateTime(fileStart.date().addDays(1), QTime(1, 0)), 40),
                         row(real, {}, {}), row(garbage, {}, {}), row(outside, {}, {})});
    files.resetTimeCtrlBarRespone();
    EXPECT_TRUE(files.isChecking());
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
    EXPECT_FALSE(files.isChecking());
    ASSERT_EQ(files.fileCount(), 4);
    // Ordered by their start key; the incomplete rows keep their save-start.
    const YdLocalRecordFileInfo *opened = nullptr, *late = nullptr;
    for (auto *f : files.files()) {
        if (f->filePath == real)
            opened = f;
        if (f->filePath.endsWith("late_done.rf"))
            late = f;
        if (f->filePath == garbage || f->filePath == outside) {
            EXPECT_FALSE(f->complete) << f->filePath.toStdString();
        }
    }
    ASSERT_TRUE(opened && late);
    EXPECT_TRUE(opened->complete);
    EXPECT_EQ(opened->startTime, fileStart);
    EXPECT_EQ(opened->endTime, fileStart.addSecs(4));
    EXPECT_EQ(late->endTime, QDateTime(fileStart.date(), QTime(23, 59, 59))) << "cut at the searched day";
    EXPECT_EQ(files.placedCount(), 2);
    EXPECT_EQ(line.spanCount(2), 2);
    EXPECT_TRUE(line.isTimeInRow(2, fileStart.addSecs(2).time()));
    EXPECT_TRUE(files.hasFiles());
    ASSERT_EQ(play.count(), 1);
    EXPECT_EQ(play.first().first().toInt(), 2);

    files.clearFiles();
    EXPECT_EQ(line.spanCount(2), 0);
    EXPECT_EQ(files.fileCount(), 0);
    EXPECT_FALSE(files.hasFiles());
    files.resetTimeCtrlBarRespone();
    EXPECT_EQ(finished.count(), 2) << "a cell without files answers at once";
}

// Recordings of the two summer-time change days get their files' times and
// are drawn: the device's clock is read by its fields, and a time in the
// hour the local clock skips shows past the skip. Read through the local
// clock such a time was invalid: the file stayed incomplete, off the line.
TEST_F(CellFiles, RecordingsOfSummerTimeChangeDaysGetTheirFilesTimesAndAreDrawn)
{
    if (!ydplay_test::haveFfmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    yd::test::ScopedTimeZone zone("America/St_Johns"); // 02:00 becomes 03:00 on 2026-03-08, 01:00 on 2026-11-01
    const struct {
        const char *what;
        QDate day;
        QTime begin;              // the device's clock at the first frame; the file lasts 2 s
        QTime shownBegin, shownEnd; // the local times the cell gives it
    } cases[] = {
        {"into the skipped hour", QDate(2026, 3, 8), QTime(1, 59, 59), QTime(1, 59, 59), QTime(3, 0, 1)},
        {"inside the skipped hour", QDate(2026, 3, 8), QTime(2, 30), QTime(3, 30), QTime(3, 30, 2)},
        {"in the hour shown twice", QDate(2026, 11, 1), QTime(1, 30), QTime(1, 30), QTime(1, 30, 2)},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = recording(QString("dst%1.rf").arg(++n), deviceClock(c.day, c.begin), 2);
        Widget_LocalPlayback_TimeCtrl line;
        LocalPlaybackCellFiles files;
        files.setTimeCtrl(&line);
        files.setSearchRange(QDateTime(c.day, QTime(0, 0)), QDateTime(c.day, QTime(23, 59, 59)));
        QSignalSpy finished(&files, &LocalPlaybackCellFiles::repairFileFinish);
        auto *r = row(path, {}, {});
        r->saveStartTime = QDateTime(c.day, QTime(0, 0));
        files.addFoundFiles({r});
        files.resetTimeCtrlBarRespone();
        ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
        ASSERT_EQ(files.fileCount(), 1);
        const YdLocalRecordFileInfo *f = files.files().first();
        EXPECT_TRUE(f->complete);
        EXPECT_EQ(f->startTime, QDateTime(c.day, c.shownBegin));
        EXPECT_EQ(f->endTime, QDateTime(c.day, c.shownEnd));
        EXPECT_EQ(files.placedCount(), 1);
        EXPECT_TRUE(line.isTimeInRow(0, c.shownBegin.addSecs(1))) << "drawn on the time line";
    }
}

TEST_F(CellFiles, AListDroppedOrGrownWhileItsCheckRunsIsNeverTouchedByTheCheck)
{
    Widget_LocalPlayback_TimeCtrl line;
    LocalPlaybackCellFiles files;
    files.setTimeCtrl(&line);
    files.setSearchRange(local(0, 0), local(23, 59, 59));
    QSignalSpy finished(&files, &LocalPlaybackCellFiles::repairFileFinish);
    QList<YdLocalRecordFileInfo *> many;
    for (int i = 0; i < 200; ++i)
        many << row(dir.write(QString("f%1.rf").arg(i), QByteArray(64, 'g')), {}, {});
    many << row(dir.write("done.rf", "x"), local(9, 0), local(9, 10));
    files.addFoundFiles(many);
    files.resetTimeCtrlBarRespone();
    ASSERT_TRUE(files.isChecking());
    // Rows that come during the check wait for its end.
    files.addFoundFiles({row(dir.write("later.rf", "x"), local(11, 0), local(11, 5))});
    EXPECT_EQ(files.fileCount(), 201);
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
    EXPECT_EQ(files.fileCount(), 202);
    EXPECT_EQ(line.spanCount(0), 2) << "the rows that waited join the list before it is placed";
    EXPECT_TRUE(line.isTimeInRow(0, QTime(11, 5)));

    // Dropped during a check: the check's answer is void.
    files.clearFiles();
    files.addFoundFiles(many = {row(dir.write("g.rf", QByteArray(64, 'g')), {}, {}),
                                row(dir.write("d.rf", "x"), local(9, 0), local(9, 10))});
    files.resetTimeCtrlBarRespone();
    files.clearFiles();
    EXPECT_FALSE(files.isChecking());
    QTest::qWait(200);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(line.spanCount(0), 0);
    files.resetTimeCtrlBarRespone();
    EXPECT_EQ(finished.count(), 2);
}

// A cell closed while its check runs: the check finishes on the pool and
// answers no one (no event reaches the list that is gone).
TEST_F(CellFiles, AListGoneWhileItsCheckRunsIsAnsweredByNoOne)
{
    Widget_LocalPlayback_TimeCtrl line;
    QList<YdLocalRecordFileInfo *> many;
    for (int i = 0; i < 200; ++i)
        many << row(dir.write(QString("f%1.rf").arg(i), QByteArray(64, 'g')), {}, {});
    many << row(dir.write("done.rf", "x"), local(9, 0), local(9, 10));
    {
        LocalPlaybackCellFiles files;
        files.setTimeCtrl(&line);
        files.setSearchRange(local(0, 0), local(23, 59, 59));
        files.addFoundFiles(many);
        files.resetTimeCtrlBarRespone();
        ASSERT_TRUE(files.isChecking());
    }
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(line.spanCount(0), 0);
}

TEST_F(CellFiles, OtherVendorsFilesAreShownWithoutACheck)
{
    Widget_LocalPlayback_TimeCtrl line;
    LocalPlaybackCellFiles files;
    files.setTimeCtrl(&line);
    files.setLoginType(1);
    QSignalSpy finished(&files, &LocalPlaybackCellFiles::repairFileFinish);
    files.addFoundFiles({row(dir.write("cam_hik.rf", "x"), local(9, 0), local(9, 10), 0),
                         row(dir.write("cam2_hik.rf", "x"), {}, {})});
    files.resetTimeCtrlBarRespone();
    EXPECT_EQ(finished.count(), 1) << "placed at once";
    EXPECT_FALSE(files.isChecking());
    EXPECT_EQ(line.spanCount(0), 1);
}
