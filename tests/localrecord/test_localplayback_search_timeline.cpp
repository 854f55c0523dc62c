// A day search from the "Local" index to the time line: the rows the index
// jobs find go into the cells' file lists, the cells check them against real
// record files, and the search ends once every cell has placed its spans.
#include "date_text.h"
#include "localrecord_fixture.h"

#include "localplaybackcellfiles.h"
#include "localplaybackrecordsearch.h"
#include "media_fixtures.h"
#include "record_file.h"
#include "widget_localplayback_timectrl.h"
#include "yddatetimeedit.h"
#include "ydlocalrecordfileinfo.h"
#include "ydrecordfileindex.h"

#include "language_text.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>

using lrtest::LocalDbTest;
using yd::test::waitUntil;

namespace {

class FilesCell : public LocalPlaybackSearchCell {
public:
    FilesCell(LocalPlaybackRecordSearch *search, Widget_LocalPlayback_TimeCtrl *line, int window)
    {
        files.setWindowIndex(window);
        files.setTimeCtrl(line);
        QObject::connect(&files, &LocalPlaybackCellFiles::repairFileFinish, search,
                         [search, this] { search->cellRepaired(this); });
    }
    int searchWindowIndex() const override { return files.windowIndex(); }
    quint64 searchChannelId() const override { return channel.id; }
    void setSearchChannel(const LocalPbChannel &c) override { channel = c; }
    void setSearchRange(const QDateTime &b, const QDateTime &e) override { files.setSearchRange(b, e); }
    void clearFiles() override
    {
        files.clearFiles();
        channel = {};
    }
    void addFoundFiles(const QList<YdLocalRecordFileInfo *> &rows) override { files.addFoundFiles(rows); }
    int fileCount() const override { return files.placedCount(); }
    bool isPlaying() const override { return false; }
    void placeFilesOnTimeLine() override { files.resetTimeCtrlBarRespone(); }

    LocalPlaybackCellFiles files;
    LocalPbChannel channel;
};

class SearchToTimeLine : public LocalDbTest {};

} // namespace

TEST_F(SearchToTimeLine, FoundFilesAreCheckedAndDrawnBeforeTheSearchEnds)
{
    if (!ydplay_test::haveFfmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    const QDate day(2024, 3, 15);
    const QDateTime t0(day, QTime(10, 0));
    // A recording whose row was never completed: its times come from the file.
    const QString open = dir.file("rec/20240315/cam_open.rf");
    QDir().mkpath(QFileInfo(open).path());
    {
        // Stamped as the device stamps its frames: its clock showing t0.
        const auto frames = ydplay_test::videoClip(2, 51, 25, 25, 160, 120,
                                                   quint64(deviceClockSeconds(t0)) * 1000000, dir.path());
        ydplay::RecordWriter w;
        ASSERT_TRUE(w.create(open.toStdString()));
        for (const auto &f : frames)
            w.write(f.data(), f.size());
        ASSERT_TRUE(w.close());
    }
    // A manual recording still open when the program stopped: its row has
    // no end, so the cell reads the times from the file.
    const QString f = "yyyyMMdd hh:mm:ss";
    ASSERT_TRUE(execLocal(QString("INSERT INTO TLocalManualRecordFileInfo (ChannelId, filePath, StartTime, EndTime, "
                                  "SaveStartTime, SaveTime) VALUES (71, '%1', '', '', '%2', '')")
                              .arg(open, formatDateTime(t0, f))));
    YdLocalRecordFileInfoTable table;
    YdLocalRecordFileInfo done;
    done.channelId = 71;
    done.filePath = dir.write("rec/20240315/cam_done.rf", "x");
    done.saveStartTime = done.startTime = t0.addSecs(3600);
    done.endTime = done.saveTime = t0.addSecs(4200);
    ASSERT_TRUE(table.insertFileRecord(&done));

    YdCalendar calendar(day, nullptr);
    calendar.markRecordDay(day);
    calendar.setSelectedDate(day);
    Widget_LocalPlayback_TimeCtrl line;
    LocalPlaybackRecordSearch search(&calendar);
    FilesCell a(&search, &line, 0), b(&search, &line, 1);
    search.setCells({&a, &b});
    search.setCheckedChannels([] { return QList<LocalPbChannel>{{71, "cam"}, {72, "empty"}}; });
    search.setRecordTypes({LocalPlaybackRecordSearch::ScheduledRecords, LocalPlaybackRecordSearch::ManualRecords});
    QSignalSpy finished(&search, &LocalPlaybackRecordSearch::searchFinished);
    lrtest::clearLastToast();
    ASSERT_TRUE(search.searchDay());
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
    EXPECT_TRUE(finished.first().first().toBool());
    EXPECT_EQ(line.spanCount(0), 2);
    EXPECT_EQ(line.spanCount(1), 0);
    EXPECT_TRUE(line.isTimeInRow(0, QTime(10, 0, 1))) << "the open recording's times read from its file";
    EXPECT_FALSE(line.isTimeInRow(0, QTime(9, 59, 59)));
    EXPECT_TRUE(line.isTimeInRow(0, QTime(11, 5)));
    EXPECT_FALSE(line.isTimeInRow(0, QTime(11, 11)));
    EXPECT_EQ(lastToast(), languageText(LocalPlaybackRecordSearch::SomeChannelsEmptyText));
    EXPECT_TRUE(search.isSearchEnabled());

    // The next search drops the former spans first.
    search.setCheckedChannels([] { return QList<LocalPbChannel>{{72, "empty"}}; });
    ASSERT_TRUE(search.searchDay());
    EXPECT_EQ(line.spanCount(0), 0);
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 2; }));
    EXPECT_EQ(lastToast(), languageText(LocalPlaybackRecordSearch::NothingFoundText));
}
