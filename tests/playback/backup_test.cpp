// The backup queue against the simulated recorder: downloads by time and of
// found records run one at a time and are read back by ffprobe; the device's
// status codes give their states; a download that dies midway or stalls
// fails, leaves no file that looks complete, and the queue goes on; stop,
// restart, delete and logout; passwords never reach the log; the queue's
// table driven by its buttons.

#include "killed_child.h"
#include "localfilebackupwindow.h"
#include "playback_fixture.h"

#include "app_utils.h"
#include "basicplaybacksearch.h"
#include "devevents.h"
#include "deviceiteminfo.h"
#include "language_text.h"
#include "playbackbackupqueue.h"
#include "playbackdownloadevents.h"
#include "widget_playback_downloadrecord_cut.h"
#include "widget_playback_downloadrecord_file.h"
#include "widget_basic_playback.h"
#include "widget_localplayback_downloadrecord_file.h"
#include "widget_playback.h"
#include "widget_playback_timectrl.h"
#include "yddatetimeedit.h"
#include "yddevparamwrap.h"
#include "ydclientsvgpushbtn.h"
#include "ydchanneldata.h"
#include "ydcombobox.h"
#include "ydeventdownloadwidget.h"
#include "ydpbbackuprecordmodel.h"
#include "ydpbdownloadfilemodel.h"
#include "ydplatedelegates.h"
#include "ydtreemodel.h"
#include "text_contrast.h"

#include <QHeaderView>

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimeEdit>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <malloc.h>
#include <mutex>

using namespace playbacktest;
using yd::test::waitUntil;

namespace {

// Longest wait for a step of the queue, in milliseconds. A wait returns as soon as its condition
// holds, so a passing run does not spend it. The child runs further down also use it as the time
// they stay alive for their parent to kill them.
constexpr int kBackupWaitMs = 60000;


// Messages of the process while a test looks at them.
std::mutex g_backupLogLock;
// Filled by backupCaptureLog and read by the test; both hold g_backupLogLock, since Qt calls a
// message handler on whichever thread logs.
QStringList g_backupLog;
// Qt message handler that keeps the bare text. It passes nothing on to the handler it replaced, so
// messages logged while it is installed are seen in g_backupLog alone.
void backupCaptureLog(QtMsgType, const QMessageLogContext &, const QString &text)
{
    std::lock_guard<std::mutex> g(g_backupLogLock);
    g_backupLog << text;
}

// Fixture with one simulated device and a bare queue model. A test calls start() first, because
// the model and the device mapping are made there. Tests that build a PlaybackBackupQueue use that
// queue's own model and leave the fixture's one empty.
class BackupSim : public PlaybackSim {
protected:
    // Channel 0 recorded 10:00:00 to 10:10:00 and 12:00:00 to 12:00:12.
    bool start(QJsonObject extra = {})
    {
        pbEnv.folder = dir.path();
        // Replaces any "records" the caller passed. Both records hold 50000 bytes a second: 600 s
        // give 30,000,000 bytes and 12 s give 600,000. The size checks of the tests rest on this
        // rate.
        extra["records"] = QJsonArray{
            QJsonObject{{"channel", 0}, {"begin", "2026-12-01 10:00:00"}, {"end", "2026-12-01 10:10:00"}, {"type", 1},
                        {"size", 600 * 50000}},
            QJsonObject{{"channel", 0}, {"begin", "2026-12-01 12:00:00"}, {"end", "2026-12-01 12:00:12"}, {"type", 1},
                        {"size", 12 * 50000}}};
        // A default the caller can override. It equals the length of the longer record, which one
        // test downloads whole and expects back with 600 seconds.
        if (!extra.contains("download_max_seconds"))
            extra["download_max_seconds"] = 600;
        // On failure the model stays null, so callers must stop here; they do so with ASSERT_TRUE.
        if (!startDevice(1, extra))
            return false;
        // Devices are looked up by the address of the channel object. A test that makes its own
        // channel has to add its own entry.
        pbEnv.deviceFor[channel(0)] = device.get();
        model = std::make_unique<ydPBBackupRecordModel>();
        return true;
    }
    void TearDown() override
    {
        // The model and its tasks go first, before the base fixture takes down what they work
        // with.
        model.reset();
        PlaybackSim::TearDown();
    }
    // Builds a clip request over the ten-minute record. That record is its one segment whatever
    // range is asked for, so a range outside 10:00 to 10:10 is a clip without recorded data. The
    // size is the estimated share of the record: 8 of 600 seconds give 400,000 of the 30,000,000
    // bytes.
    YdDownload_Cut clip(const QString &begin, const QString &end)
    {
        YdDownload_Cut c;
        c.channel = channel(0);
        c.beginTime = dateTimeTextToDevTime(begin);
        c.endTime = dateTimeTextToDevTime(end);
        PlaybackRecordSegment s = segment("2026-12-01 10:00:00", "2026-12-01 10:10:00");
        s.unionFlag = 1;
        s.recordType = 1;
        s.rsp.recordSize = 600 * 50000;
        c.segments = {s};
        QDateTime b = devTimeToDateTime(c.beginTime), e = devTimeToDateTime(c.endTime);
        c.size = Widget_Playback_DownloadRecord_Cut::estimateRangeSize(c.segments, b, e);
        return c;
    }
    QString target(const QString &name) const { return dir.path() + "/" + name; }
    // Adds one clip in a call of its own, so the rows follow the order of the calls. The target
    // path must be new to the model, because a path it already has adds no row.
    void addClip(const QString &name, const QString &begin, const QString &end, const QString &password = {})
    {
        model->addRemotePlaybackBackupByTime(ClipMap{{target(name), clip(begin, end)}}, password);
    }
    // Gives -1 for a row without a task, so that a polling condition does not read through a null
    // pointer.
    int state(int row) const { return model->task(row) ? model->task(row)->state : -1; }
    // Waits for one exact state. A task that ends in another state keeps this waiting up to the
    // limit, so tests that expect a failure use waitEnded and compare the state afterwards.
    bool waitState(int row, int s) { return waitUntil([&] { return state(row) == s; }, kBackupWaitMs); }
    bool waitEnded(int row) { return waitUntil([&] { return DownloadState::isEnd(state(row)); }, kBackupWaitMs); }
    QJsonObject stats() { return sim.command("sdk", "stats"); }
    // Counts the downloads the device has been asked for since it started, not those running now.
    // It stays at 2 after both of two downloads were stopped, so it shows whether anything new was
    // requested.
    int opened() { return stats().value("downloads").toArray().size(); }
    // Changes the settings of the simulator while it runs. A new pace also reaches a download
    // under way, while a download already held stays held when "download_hold" is switched off.
    void setConfig(const QJsonObject &config) { sim.command("sdk", "set", {{"config", config}}); }
    QStringList files() const { return QDir(dir.path()).entryList(QDir::Files); }

    // Null until start() has succeeded and again after TearDown(); the helpers above read it
    // without a check.
    std::unique_ptr<ydPBBackupRecordModel> model;
};

} // namespace

// Two clips are added in one call and the first is added again. The device's own counters then
// show that the downloads did not overlap and that the repeated path sent no request.
TEST_F(BackupSim, ClipsDownloadOneAtATimeAndReadBackWhole)
{
    ASSERT_TRUE(start({{"download_chunks", 32}}));
    model->addRemotePlaybackBackupByTime(
        ClipMap{{target("a.mp4"), clip("2026-12-01 10:00:00", "2026-12-01 10:00:08")},
                {target("b.mp4"), clip("2026-12-01 10:01:00", "2026-12-01 10:01:05")}},
        QString());
    // The event loop has not run since the clips were added, so these checks see what the call
    // itself did: two rows, the first one taken up and the second one queued.
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_TRUE(model->isBusy());
    EXPECT_EQ(state(1), DownloadState::Queued);
    // Column 5 is the state in words, taken from the language table.
    EXPECT_EQ(model->data(model->index(1, 5)).toString(), languageText(774));
    // The same paths again add nothing.
    model->addRemotePlaybackBackupByTime(ClipMap{{target("a.mp4"), clip("2026-12-01 10:00:00", "2026-12-01 10:00:08")}},
                                         QString());
    EXPECT_EQ(model->rowCount(), 2);

    ASSERT_TRUE(waitState(0, DownloadState::Finished));
    ASSERT_TRUE(waitState(1, DownloadState::Finished));
    EXPECT_EQ(model->task(0)->progress, 100);
    // The peak counted by the device. Had the second download opened before the first closed, it
    // would be 2.
    EXPECT_EQ(stats().value("downloads_max_active").toInt(), 1);
    EXPECT_EQ(opened(), 2);
    const struct {
        const char *name;
        double seconds;
    } expected[] = {{"a.mp4", 8}, {"b.mp4", 5}};
    for (const auto &e : expected) {
        const VideoProbe p = probeVideo(target(e.name));
        EXPECT_EQ(p.codec, "h264") << e.name;
        EXPECT_NEAR(p.duration, e.seconds, 1.0) << e.name;
        // The notice of a finished download names the full target path, which lets a test tell the
        // notices of several files apart.
        EXPECT_TRUE(pbEnv.sawToast(target(e.name))) << e.name;
    }
    // The plain path comes under its own role in column 7; the delegate draws it as the link to
    // the file.
    EXPECT_EQ(model->data(model->index(0, 7), ydPBBackupRecordModel::kFileLinkRole).toString(), target("a.mp4"));
    EXPECT_FALSE(model->isBusy());
    // The exact list also shows that no partial file is left beside the finished ones.
    EXPECT_EQ(files(), (QStringList{"a.mp4", "b.mp4"}));
    // The request carried the clip's range and its estimated size.
    const QJsonObject first = stats().value("downloads").toArray().first().toObject();
    EXPECT_EQ(first.value("begin").toString(), "2026-12-01 10:00:00");
    EXPECT_EQ(first.value("end").toString(), "2026-12-01 10:00:08");
    // 8 of the record's 600 seconds, so 400,000 of 30,000,000 bytes: the value clip() estimated
    // reaches the device unchanged.
    EXPECT_EQ(first.value("size").toDouble(), 8.0 * 50000);
}

// A finished backup's row as the Backup tab shows it under the skin: its
// "Completed" was black and its path Qt's blue, both on the dark table
// (1.2:1 and 2:1).
TEST_F(BackupSim, AFinishedRowsStateAndPathReadOnTheSkinsTable)
{
    ASSERT_TRUE(start());
    model->addRemotePlaybackBackupByTime(ClipMap{{target("a.mp4"), clip("2026-12-01 10:00:00", "2026-12-01 10:00:03")}},
                                         QString());
    ASSERT_TRUE(waitState(0, DownloadState::Finished));
    // Declared before the view, so the view is destroyed first and the skin lasts as long as the
    // view does.
    yd::test::SkinStyleSheetScope skin;
    ASSERT_TRUE(skin.loaded());
    QTableView view;
    view.setModel(model.get());
    // A view does not take ownership of its delegate; the parent given here is what frees it.
    view.setItemDelegate(new ydPBBackUpRecordDelegate(&view));
    view.verticalHeader()->setDefaultSectionSize(52);
    view.resize(1700, 200);
    for (int c = 0; c < model->columnCount(); ++c)
        view.setColumnWidth(c, 200);
    view.show();
    QCoreApplication::processEvents();
    // Converted to opaque 32-bit pixels, so that the contrast is measured on plain colours without
    // an alpha channel.
    const QImage shot = view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (const int column : {5, 7}) {
        const QRect cell = view.visualRect(model->index(0, column));
        // Measures a band in the middle of the cell, so that grid lines and neighbouring cells
        // stay out of it. A cell 52 high loses 18 at the top and 18 at the bottom, which leaves
        // 16, and 8 at each side.
        const yd::test::MeasuredText m =
            yd::test::measureText(shot, cell.adjusted(8, cell.height() / 2 - 8, -8, -(cell.height() / 2 - 8)));
        EXPECT_GE(m.ratio, kMinTextContrast) << m.describe(QStringLiteral("column %1").arg(column));
    }
}

// Downloads whole records that a search found, instead of a time range. The request then has to
// identify the record to the device, so it needs data from the search result.
TEST_F(BackupSim, AFoundRecordDownloadsThroughItsSearchCopy)
{
    ASSERT_TRUE(start());
    OneWindowDaySearch day(channel(0), QDate(2026, 12, 1));
    ASSERT_TRUE(day.run());
    // A reference into the search object, so clearing it below really empties the list the tasks
    // were made from.
    PlaybackTimeRows &rows = day.rows;
    ASSERT_EQ(rows.recordCount(0), 2);
    // Fixes the order the next call relies on: entry 1 is the 12-second record and entry 0 the
    // ten-minute one.
    ASSERT_EQ(rows.recordList(0).at(1).begin, "2026-12-01 12:00:00");
    // The ten-minute record is the large one.
    model->addRemotePlaybackBackupByFile(channel(0),
                                         RecordFileMap{{target("found-short.avi"), rows.recordList(0).at(1)},
                                                       {target("found-tenminutes.avi"), rows.recordList(0).at(0)}},
                                         0, QString());
    // The tasks keep their own copies: the search list may go.
    rows.clearRecords(0);
    ASSERT_TRUE(waitState(0, DownloadState::Finished)) << state(0);
    ASSERT_TRUE(waitState(1, DownloadState::Finished)) << state(1);
    const struct {
        const char *name;
        double seconds;
    } expected[] = {{"found-short.avi", 12}, {"found-tenminutes.avi", 600}};
    for (const auto &e : expected) {
        const VideoProbe p = probeVideo(target(e.name));
        EXPECT_EQ(p.codec, "h264") << e.name;
        EXPECT_NEAR(p.duration, e.seconds, 1.0) << e.name;
    }
    // The record holds about 30 MB by its listed size, so a file above 1 MiB shows that more than
    // the first pieces arrived.
    EXPECT_GT(QFileInfo(target("found-tenminutes.avi")).size(), 1024 * 1024);
    // Row 0 is the short record, and its begin time is still there after the search list was
    // cleared.
    EXPECT_EQ(model->data(model->index(0, 2)).toString(), "2026-12-01 12:00:00");
    // A request by time would also give a playable file of about this length, so the kind of
    // request is checked for each download.
    for (const QJsonValue &open : stats().value("downloads").toArray())
        EXPECT_EQ(open.toObject().value("by").toString(), "file");
}

// Runs one download for each code and reads the state its row ends in. Two of the codes, 307 and
// 311, share the state DiskError.
TEST_F(BackupSim, DeviceStatusCodesGiveTheirStates)
{
    ASSERT_TRUE(start());
    struct Case {
        int code;
        int state;
    };
    const Case cases[] = {{308, DownloadState::NoBandwidth}, {306, DownloadState::DevicePlayback},
                          {307, DownloadState::DiskError},   {311, DownloadState::DiskError},
                          {292, DownloadState::NoFile},      {310, DownloadState::NoAuthority},
                          {294, DownloadState::StorageError}};
    int row = 0;
    for (const Case &c : cases) {
        // Set before the clip is added, because an idle queue starts a new clip at once and the
        // device must answer that request with the code.
        setConfig({{"download_code", c.code}});
        // A name of its own for each case; a path that is already in the list would add no row and
        // waitEnded would look at nothing new.
        addClip(QString("code%1.mp4").arg(row), "2026-12-01 10:00:00", "2026-12-01 10:00:04");
        ASSERT_TRUE(waitEnded(row)) << c.code;
        EXPECT_EQ(state(row), c.state) << c.code;
        // An error's red.
        EXPECT_EQ(model->data(model->index(row, 5), Qt::ForegroundRole).value<QColor>(),
                  playbackdownloads::stateColour(c.state));
        // Without this the comparison above would also pass if both sides were an unset colour.
        EXPECT_TRUE(playbackdownloads::stateColour(c.state).isValid());
        // The queue is idle again after an error. The next case needs that, since its clip would
        // otherwise wait behind this one.
        EXPECT_FALSE(model->isBusy());
        ++row;
    }
    // Lists every plain file in the folder, so a leftover partial file fails the test as well as a
    // finished one.
    EXPECT_TRUE(files().isEmpty()) << files().join(",").toStdString();
    EXPECT_TRUE(pbEnv.toasts.isEmpty());
}

TEST_F(BackupSim, ADownloadThatDiesMidwayFailsAndTheQueueGoesOn)
{
    ASSERT_TRUE(start({{"download_die", true}, {"download_chunks", 16}}));
    addClip("dies.mp4", "2026-12-01 10:00:00", "2026-12-01 10:00:08");
    // The setting may be changed only after the device has opened the first download. Changed
    // earlier, that download could run through normally and nothing would die.
    ASSERT_TRUE(waitUntil([&] { return opened() == 1; }, kBackupWaitMs));
    setConfig({{"download_die", false}});
    addClip("next.mp4", "2026-12-01 10:02:00", "2026-12-01 10:02:04");
    ASSERT_TRUE(waitEnded(0));
    EXPECT_EQ(state(0), DownloadState::UnknownError);
    // The second clip starts without any button or call of the test, so the end of a failed task
    // must start the next one by itself.
    ASSERT_TRUE(waitState(1, DownloadState::Finished));
    EXPECT_FALSE(QFileInfo::exists(target("dies.mp4")));
    EXPECT_EQ(files(), QStringList{"next.mp4"});
    EXPECT_FALSE(pbEnv.sawToast(target("dies.mp4")));
}

// The device keeps the session open but sends no more, so no report of an end ever comes. The
// model's own time limit has to end the task.
TEST_F(BackupSim, AStalledDownloadFailsAfterTheLimitAndTheNextStarts)
{
    ASSERT_TRUE(start({{"download_hold", true}}));
    // Shortened from the model's default, so that the stall shows well inside the wait limit.
    model->setStallLimitMs(1500);
    addClip("stalls.mp4", "2026-12-01 10:00:00", "2026-12-01 10:00:08");
    ASSERT_TRUE(waitUntil([&] { return state(0) == DownloadState::Running && model->task(0)->progress > 0; },
                          kBackupWaitMs));
    // Midway only the partial name exists: a program killed now leaves no
    // file that looks complete.
    EXPECT_TRUE(QFileInfo::exists(playbackdownloads::partialName(target("stalls.mp4"))));
    EXPECT_FALSE(QFileInfo::exists(target("stalls.mp4")));
    // Meant for the second download. The first stays held, which its failure below confirms.
    setConfig({{"download_hold", false}});
    addClip("after.mp4", "2026-12-01 10:02:00", "2026-12-01 10:02:04");
    EXPECT_EQ(state(1), DownloadState::Queued);
    ASSERT_TRUE(waitEnded(0));
    EXPECT_EQ(state(0), DownloadState::UnknownError);
    ASSERT_TRUE(waitState(1, DownloadState::Finished));
    EXPECT_EQ(files(), QStringList{"after.mp4"});
}

// A slow link: the device reports a new percentage only every second while
// its bytes keep coming, so the reports stay apart longer than the stall
// limit. The task runs on and ends whole; only silence of both the reports
// and the file fails it.
TEST_F(BackupSim, ASlowDownloadWhoseFileGrowsOutlastsTheStallLimit)
{
    // 500 messages of 8 KiB: one percentage every 5 messages.
    QByteArray bytes(500 * 8192, Qt::Uninitialized);
    // The block number is mixed into the pattern because 131 * 8192 is a multiple of 256, so all 8
    // KiB blocks would otherwise be equal. Block 0 starts with byte 0 and block 1 with byte 1, so
    // a lost, doubled or swapped neighbour changes the content.
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 131 + i / 8192) & 0xff);
    const QString source = dir.path() + "/device-recording.bin";
    {
        // The inner scope closes the file, so all bytes are written before the simulator is told
        // to read it.
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    // One block of 8192 bytes every 0.2 s. With 500 blocks a percentage takes 5 of them, about 1
    // s, which is longer than the 600 ms limit set next.
    ASSERT_TRUE(start({{"download_file", source}, {"download_file_chunk", 8192}, {"download_pace", 0.2}}));
    const int limitMs = 600;
    model->setStallLimitMs(limitMs);
    addClip("slow.mp4", "2026-12-01 10:00:00", "2026-12-01 10:00:08");
    // Also true once the task has ended, so a failed download stops the wait at once and the
    // assertion after it reports the percentage it reached.
    const auto reached = [&](int percent) {
        return DownloadState::isEnd(state(0)) ||
               (state(0) == DownloadState::Running && model->task(0)->progress >= percent);
    };
    ASSERT_TRUE(waitUntil([&] { return reached(1); }, kBackupWaitMs));
    QElapsedTimer apart;
    apart.start();
    // From 1 to 3 percent takes two reports, about 2000 ms, against the 2 * 600 = 1200 ms checked
    // below. The task therefore passed gaps between reports in which only the growing file could
    // keep it alive.
    ASSERT_TRUE(waitUntil([&] { return reached(3); }, kBackupWaitMs));
    ASSERT_EQ(state(0), DownloadState::Running) << "failed at " << model->task(0)->progress << "%";
    EXPECT_GT(apart.elapsed(), 2 * limitMs) << "the reports came further apart than the limit";
    EXPECT_TRUE(QFileInfo::exists(playbackdownloads::partialName(target("slow.mp4"))));
    // At the slow pace the remaining 97 percent would need about 97 s, more than the 60 s
    // waitEnded allows, so the rest is sent without pauses.
    setConfig({{"download_pace", 0}});
    ASSERT_TRUE(waitEnded(0));
    EXPECT_EQ(state(0), DownloadState::Finished);
    QFile copy(target("slow.mp4"));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    // Compared inside EXPECT_TRUE so that a failure does not print the 4,096,000 bytes of both
    // sides.
    EXPECT_TRUE(copy.readAll() == bytes);
}

// The program killed in the middle of a download: a child run of this test
// program (the same test, told by the environment) downloads into a folder
// of the parent's and is killed once the device sent half the data. Only the
// partial name is left: nothing looks like a finished recording.
TEST_F(BackupSim, AProgramKilledMidwayLeavesNoFileThatLooksComplete)
{
    // The variable tells the two roles apart: it is unset in the normal run, which goes on as the
    // parent below, and set in the child, which stays in this branch.
    const QString childFolder = qEnvironmentVariable("ZEZ_BACKUP_KILLED_FOLDER");
    if (!childFolder.isEmpty()) {
        ASSERT_TRUE(start({{"download_hold", true}}));
        // The target lies in the parent's folder, because the child's own folders are no place for
        // the parent to look after the kill.
        model->addRemotePlaybackBackupByTime(
            ClipMap{{childFolder + "/killed.mp4", clip("2026-12-01 10:00:00", "2026-12-01 10:00:08")}}, QString());
        ASSERT_TRUE(waitUntil([&] { return state(0) == DownloadState::Running && model->task(0)->progress > 0; },
                              kBackupWaitMs));
        std::printf("DOWNLOADING\n");
        // Output to a pipe is buffered in blocks. Without the flush the word would stay in the
        // child's buffer and the parent would wait in vain.
        std::fflush(stdout);
        waitUntil([] { return false; }, kBackupWaitMs); // until the parent kills it
        FAIL() << "the child was not killed";
    }
    yd::test::TempDir out;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ZEZ_BACKUP_KILLED_FOLDER", out.path());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // The child's temporary files go into a subfolder, so they do not show up when the parent
    // lists the plain files of the folder.
    QDir(out.path()).mkdir("tmp");
    env.insert("TMPDIR", out.path() + "/tmp"); // the child's own folders go with ours
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=BackupSim.AProgramKilledMidwayLeavesNoFileThatLooksComplete"});
    ASSERT_TRUE(child.waitForStarted(20000));
    QByteArray said;
    // The output may arrive in pieces, so it is collected before it is searched. The wait also
    // ends when the child has exited, and the assertion below then shows the end of what it
    // printed.
    ASSERT_TRUE(waitUntil([&] {
        said += child.readAllStandardOutput();
        return said.contains("DOWNLOADING") || child.state() == QProcess::NotRunning;
    }, kBackupWaitMs));
    ASSERT_TRUE(said.contains("DOWNLOADING")) << said.right(2000).toStdString();
    // On Unix this is SIGKILL: no destructor or exit handler of the child runs, so what is on disk
    // is what the download had written by then.
    child.kill();
    ASSERT_TRUE(child.waitForFinished(20000));
    const QString finished = out.path() + "/killed.mp4";
    const QString partial = playbackdownloads::partialName(finished);
    EXPECT_FALSE(QFileInfo::exists(finished));
    // The size of a file that does not exist is 0, so this covers both that the partial file
    // exists and that it has data.
    EXPECT_GT(QFileInfo(partial).size(), 0) << "the data that came stays under the partial name";
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files), QStringList{QFileInfo(partial).fileName()});
}

// Moments at which the program is killed once at least one download was
// reported finished: one more held half-way by the device; one more while
// its data flow; two more finished and a third held.
struct BackupKillMoment {
    const char *name;
    int finishedFirst;  // downloads that finish before the one in flight
    bool hold;          // the device stops sending half-way
};
// The parent passes the index of an entry to the child through the environment. Both are the same
// program, so the index means the same entry in both.
const BackupKillMoment kBackupKillMoments[] = {
    {"held", 1, true},
    {"streaming", 1, false},
    {"held after two", 2, true},
};

// Killed after reporting downloads finished, the program leaves each of them
// whole under its name, and the one in flight at most under its partial name.
TEST_F(BackupSim, KilledAfterFinishedDownloadsKeepsThemWholeAndNoHalfFile)
{
    // Set in the child alone. The child reports what it has done on its standard output, and the
    // parent compares those lines with the files it finds after the kill.
    const QString childFolder = qEnvironmentVariable("ZEZ_BACKUP_KILL_FOLDER");
    if (!childFolder.isEmpty()) {
        const BackupKillMoment &m = kBackupKillMoments[qEnvironmentVariableIntValue("ZEZ_BACKUP_KILL_MOMENT")];
        ASSERT_TRUE(start({{"download_chunks", 64}}));
        int row = 0;
        // Each file is announced after its row is Finished, and the next is added after that. When
        // the loop ends, row is the index of the download in flight.
        for (; row < m.finishedFirst; ++row) {
            const QString name = QString("saved-%1.mp4").arg(row);
            model->addRemotePlaybackBackupByTime(
                ClipMap{{childFolder + "/" + name, clip("2026-12-01 10:00:00", "2026-12-01 10:00:08")}}, QString());
            ASSERT_TRUE(waitState(row, DownloadState::Finished));
            std::printf("saved %s\n", qPrintable(name));
            std::fflush(stdout);
        }
        // Many small messages: the download takes a while, reporting as it goes.
        setConfig({{"download_hold", m.hold}, {"download_chunks", 4000}});
        // A range of eight minutes instead of eight seconds, so that the kill has time to arrive
        // while data still flows.
        model->addRemotePlaybackBackupByTime(
            ClipMap{{childFolder + "/inflight.mp4", clip("2026-12-01 10:00:00", "2026-12-01 10:08:00")}}, QString());
        // Starts below zero so that 0 percent is printed too; after that a line is printed only
        // when the percentage rises.
        int said = -1;
        waitUntil([&] {
            const BackupRecordItem *t = model->task(row);
            if (t && t->state == DownloadState::Running && t->progress > said) {
                said = t->progress;
                std::printf("at inflight.mp4 %d\n", said);
                std::fflush(stdout);
            }
            // In the streaming case the download may finish before the kill arrives. It is then
            // announced like the others, and the parent expects it whole under its name.
            if (t && t->state == DownloadState::Finished) {
                std::printf("saved inflight.mp4\n");
                std::fflush(stdout);
                return true;
            }
            return false;
        }, kBackupWaitMs);
        // Reached when the download finished or did not end in time; the child still has to be
        // alive for the kill.
        waitUntil([] { return false; }, kBackupWaitMs); // until the parent kills it
        FAIL() << "the child was not killed";
    }
    for (int i = 0; i < int(std::size(kBackupKillMoments)); ++i) {
        const BackupKillMoment &m = kBackupKillMoments[i];
        SCOPED_TRACE(m.name);
        // A new folder and a new child for each moment, so files of one case cannot be counted in
        // the next.
        yd::test::TempDir out;
        QDir(out.path()).mkdir("tmp");
        yd::test::KilledChild child;
        ASSERT_TRUE(child.start(QCoreApplication::applicationFilePath(),
                                {"--gtest_filter=BackupSim.KilledAfterFinishedDownloadsKeepsThemWholeAndNoHalfFile"},
                                {{"ZEZ_BACKUP_KILL_FOLDER", out.path()},
                                 {"ZEZ_BACKUP_KILL_MOMENT", QString::number(i)},
                                 {"TMPDIR", out.path() + "/tmp"}}));
        // One progress line of the last download is enough: the earlier files have been announced
        // by then, since the child waits for each of them.
        ASSERT_TRUE(child.killWhen([](const QStringList &lines) {
            return !yd::test::KilledChild::linesStartingWith(lines, "at inflight.mp4").isEmpty();
        }, kBackupWaitMs)) << child.lines().join("\n").toStdString() << child.errors().right(3000).constData();
        // Rules out a child that ended on its own, for example on a failed assertion, which would
        // have run its clean-up.
        ASSERT_TRUE(child.killedBySignal());
        const QStringList saved = child.announced("saved");
        // At least, not exactly: the download in flight counts as well if it finished before the
        // kill.
        ASSERT_GE(saved.size(), m.finishedFirst);
        QStringList expected;
        for (const QString &name : saved) {
            expected << name;
            const VideoProbe p = probeVideo(out.path() + "/" + name);
            EXPECT_EQ(p.codec, QStringLiteral("h264")) << name.toStdString();
            // A lower bound only, because the list can hold both the 8-second clips and the
            // in-flight clip of 480 seconds.
            EXPECT_GT(p.duration, 7.0) << name.toStdString() << " is not whole";
        }
        // Compares in both directions. A file that was not announced must bear the partial name of
        // the download in flight, and each announced file must still be there.
        const QStringList left = QDir(out.path()).entryList(QDir::Files);
        for (const QString &f : left) {
            if (expected.contains(f))
                continue;
            EXPECT_EQ(f, QFileInfo(playbackdownloads::partialName(out.path() + "/inflight.mp4")).fileName())
                << "a file that looks finished but was never reported so";
        }
        for (const QString &name : expected)
            EXPECT_TRUE(left.contains(name)) << name.toStdString() << " reported saved is lost";
    }
}

// Walks one queue through the operator's actions in order. Most checks follow a call without a
// wait, because stopping, deleting and logging out set the states before they return.
TEST_F(BackupSim, StopRestartDeleteAndLogoutGiveTheirStates)
{
    ASSERT_TRUE(start({{"download_hold", true}}));
    addClip("a.mp4", "2026-12-01 10:00:00", "2026-12-01 10:00:04");
    addClip("b.mp4", "2026-12-01 10:01:00", "2026-12-01 10:01:04");
    addClip("c.mp4", "2026-12-01 10:02:00", "2026-12-01 10:02:04");
    // The first download is held by the device, so the other two are still waiting when the stop
    // comes.
    ASSERT_TRUE(waitUntil([&] { return opened() == 1; }, kBackupWaitMs));
    EXPECT_TRUE(model->data(model->index(0, 6), ydPBBackupRecordModel::kStopButtonRole).toBool());
    model->StopSingleRecord(0);
    EXPECT_EQ(state(0), DownloadState::Stopped);
    EXPECT_EQ(model->data(model->index(0, 5)).toString(), languageText(269));
    EXPECT_TRUE(model->isBusy()); // b started
    ASSERT_TRUE(waitUntil([&] { return opened() == 2; }, kBackupWaitMs));
    // Covers both kinds of unfinished row: b runs and c has not begun.
    model->stopAllRecords();
    EXPECT_EQ(state(1), DownloadState::Stopped);
    EXPECT_EQ(state(2), DownloadState::Stopped);
    EXPECT_FALSE(model->isBusy());
    // Time for a download that should not start to reach the device; the count of requests must
    // still be 2 afterwards.
    QTest::qWait(300);
    EXPECT_EQ(opened(), 2);
    // Stopping a running download also removes its partial file.
    EXPECT_TRUE(files().isEmpty()) << files().join(",").toStdString();

    model->startAllRecords();
    EXPECT_TRUE(model->isBusy());
    // Row 0 is taken up first again, so row 1 waits although it was stopped while running.
    EXPECT_EQ(state(1), DownloadState::Queued);
    model->DeleteSingleRecord(2);
    ASSERT_EQ(model->rowCount(), 2);
    // Called with false it clears both remaining rows, though neither has finished and one of them
    // is in flight.
    model->deleteRecords(false);
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_FALSE(model->isBusy());

    setConfig({{"download_hold", false}});
    addClip("done.mp4", "2026-12-01 10:03:00", "2026-12-01 10:03:04");
    ASSERT_TRUE(waitState(0, DownloadState::Finished));
    // Stop leaves a finished row as it is.
    model->StopSingleRecord(0);
    EXPECT_EQ(state(0), DownloadState::Finished);
    setConfig({{"download_hold", true}});
    // The count covers the whole test, so the next wait is measured from here.
    const int before = opened();
    addClip("held.mp4", "2026-12-01 10:04:00", "2026-12-01 10:04:04");
    addClip("waits.mp4", "2026-12-01 10:05:00", "2026-12-01 10:05:04");
    ASSERT_TRUE(waitUntil([&] { return opened() == before + 1; }, kBackupWaitMs));
    model->LogoutRes(qulonglong(device->m_id), 3); // a channel's logout only
    EXPECT_NE(state(1), DownloadState::NotStarted);
    EXPECT_TRUE(model->isBusy());
    // The device's logout reaches the running row and the waiting one in the same call, while the
    // finished row keeps its state.
    device->logout();
    EXPECT_EQ(state(0), DownloadState::Finished);
    EXPECT_EQ(state(1), DownloadState::NotStarted);
    EXPECT_EQ(state(2), DownloadState::NotStarted);
    EXPECT_EQ(model->data(model->index(2, 5)).toString(), languageText(2872));
    EXPECT_FALSE(model->isBusy());
    // Starting again does nothing for a device that is logged out: the row goes neither to Queued
    // nor to Running.
    model->startAllRecords();
    EXPECT_EQ(state(1), DownloadState::NotStarted);
    EXPECT_EQ(files(), QStringList{"done.mp4"});
}

// The device list deletes a device record, and with it its channels and its
// device object, while one of its tasks runs and another waits. The tasks
// keep copies (channel number and name, device id) and a guarded device
// object: nothing reaches the deleted record, channels or object again; the
// running task fails at the stall limit and the waiting one cannot start.
TEST_F(BackupSim, ADeviceDeletedUnderItsRunningAndWaitingTasksIsNeverReachedAgain)
{
    ASSERT_TRUE(start({{"download_hold", true}}));
    model->setStallLimitMs(1500);
    // Channel 0 as the device list holds it, deleted with its device.
    auto *gone = new ydChannelData;
    // A separate channel object with the real channel's data, so that the test can delete it
    // without touching the one the fixture holds.
    gone->row = channel(0)->row;
    gone->row.ID = 1100;
    pbEnv.deviceFor[gone] = device.get();
    const struct {
        const char *name, *begin, *end;
    } clips[] = {{"runs.mp4", "2026-12-01 10:00:00", "2026-12-01 10:00:08"},
                 {"waits.mp4", "2026-12-01 10:01:00", "2026-12-01 10:01:04"}};
    for (const auto &c : clips) {
        YdDownload_Cut cut = clip(c.begin, c.end);
        // clip() has filled in the fixture's channel; both tasks must refer to the object that is
        // deleted below.
        cut.channel = gone;
        model->addRemotePlaybackBackupByTime(ClipMap{{target(c.name), cut}}, QString());
    }
    ASSERT_EQ(model->rowCount(), 2);
    ASSERT_TRUE(waitUntil([&] { return opened() == 1 && state(0) == DownloadState::Running; }, kBackupWaitMs));
    // Taken before the deletion, as the value the table must still show afterwards.
    const QString channelName = model->task(0)->channelName;
    // Freed memory is filled, so that a read through a deleted record finds
    // a wild pointer rather than a stale value (records of their size skip
    // the per-thread cache of freed blocks once that is full).
    std::vector<void *> blocks;
    for (size_t size : {sizeof(DeviceIteminfo), sizeof(ydChannelData)})
        for (int i = 0; i < 8; ++i)
            blocks.push_back(std::malloc(size));
    // Freed in a second loop, after all were allocated; freeing each at once would hand out the
    // same block again. Eight of a size are enough, since glibc's cache keeps 7 by default.
    for (void *b : blocks)
        std::free(b);
    // From here on glibc overwrites memory as it is freed. The setting holds for the whole
    // process, so it is taken back before the test ends.
    mallopt(M_PERTURB, 0xA5);
    // Taken out before the channel is deleted, so that no entry is left under the address of a
    // freed object.
    pbEnv.deviceFor.remove(gone);
    delete gone;
    env.removeDevice(device.get());
    device.reset();
    // The device object goes on the device worker thread.
    EXPECT_TRUE(waitUntil([&] { return model->task(0)->device.isNull(); }, kBackupWaitMs));
    ASSERT_TRUE(waitEnded(0));
    EXPECT_EQ(state(0), DownloadState::UnknownError);
    EXPECT_EQ(state(1), DownloadState::NotStarted) << "no device object to start on";
    EXPECT_FALSE(model->isBusy());
    // The operator's buttons and the table read only the tasks' copies.
    model->startAllRecords();
    model->stopAllRecords();
    // The values are not looked at: reading every cell is the check, since a cell that went
    // through a deleted record would follow a wild pointer.
    for (int row = 0; row < model->rowCount(); ++row)
        for (int column = 0; column < model->columnCount(); ++column)
            model->data(model->index(row, column));
    EXPECT_EQ(model->data(model->index(1, 1)).toString(), channelName);
    model->DeleteSingleRecord(1);
    mallopt(M_PERTURB, 0);
    EXPECT_EQ(model->rowCount(), 1);
    EXPECT_FALSE(QFileInfo::exists(target("runs.mp4")));
    // The stall limit removes the partial file too, although the device object is already gone.
    EXPECT_FALSE(QFileInfo::exists(playbackdownloads::partialName(target("runs.mp4"))));
}

TEST_F(BackupSim, ANameTheDeviceWouldCutIsRefusedAndTheNextRuns)
{
    ASSERT_TRUE(start());
    // The name alone has 264 characters. The row is still added, so the operator sees that this
    // file did not start.
    addClip(QString(260, 'n') + ".mp4", "2026-12-01 10:00:00", "2026-12-01 10:00:04");
    addClip("short.mp4", "2026-12-01 10:00:00", "2026-12-01 10:00:04");
    EXPECT_EQ(state(0), DownloadState::NotStarted);
    ASSERT_TRUE(waitState(1, DownloadState::Finished));
    // One request for two rows: the long name was refused before the device was asked.
    EXPECT_EQ(opened(), 1);
}

TEST_F(BackupSim, PasswordsNeverReachTheLog)
{
    ASSERT_TRUE(start());
    {
        // The lock is released at the end of this scope, before the handler is installed. The
        // handler takes the same mutex, so a message logged on this thread while it is held would
        // block for good.
        std::lock_guard<std::mutex> g(g_backupLogLock);
        g_backupLog.clear();
    }
    QtMessageHandler previous = qInstallMessageHandler(backupCaptureLog);
    addClip("secret.rf", "2026-12-01 10:00:00", "2026-12-01 10:00:04", "Pw-8c1f!x");
    // Kept in a variable instead of asserted here, because an assertion returns from the test and
    // would leave the capturing handler installed.
    const bool ended = waitEnded(0);
    qInstallMessageHandler(previous);
    ASSERT_TRUE(ended);
    EXPECT_EQ(state(0), DownloadState::Finished);
    std::lock_guard<std::mutex> g(g_backupLogLock);
    // Shows that the request was logged and captured. Without this line, a log that missed
    // everything would pass the password check.
    EXPECT_FALSE(g_backupLog.filter("download request").isEmpty());
    EXPECT_TRUE(g_backupLog.filter("Pw-8c1f!x").isEmpty()) << g_backupLog.filter("Pw-8c1f!x").join("\n").toStdString();
    // The device was told that the file has a password.
    EXPECT_TRUE(stats().value("downloads").toArray().first().toObject().value("file password set").toBool());
}

// Drives the queue widget by mouse clicks and checks the model behind it, so the wiring between
// the two is what is tested.
TEST_F(BackupSim, QueueButtonsStopAndRestartAndTheTableShowsIt)
{
    ASSERT_TRUE(start({{"download_hold", true}}));
    PlaybackBackupQueue queue;
    pbEnv.toasts.clear();
    queue.addClips(ClipMap{{target("one.mp4"), clip("2026-12-01 10:00:00", "2026-12-01 10:00:04")},
                           {target("two.mp4"), clip("2026-12-01 10:01:00", "2026-12-01 10:01:04")},
                           {target("three.mp4"), clip("2026-12-01 10:02:00", "2026-12-01 10:02:04")}},
                   false);
    ydPBBackupRecordModel *m = queue.model();
    ASSERT_EQ(m->rowCount(), 3);
    ASSERT_TRUE(waitUntil([&] { return m->task(0)->progress > 0; }, kBackupWaitMs));
    queue.resize(1200, 400);
    queue.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&queue));
    // The StopRow button acts on the selected row. A waiting row is chosen, so the running row 0
    // must go on.
    queue.table()->selectRow(2);
    QTest::mouseClick(queue.button(PlaybackBackupQueue::StopRow), Qt::LeftButton);
    EXPECT_EQ(m->task(2)->state, DownloadState::Stopped);
    EXPECT_EQ(m->task(0)->state, DownloadState::Running);
    QTest::qWait(100);
    queue.grab().save(screenshotDir() + "/backup_queue.png");
    QTest::mouseClick(queue.button(PlaybackBackupQueue::StopAll), Qt::LeftButton);
    EXPECT_EQ(m->task(0)->state, DownloadState::Stopped);
    EXPECT_FALSE(m->isBusy());
    setConfig({{"download_hold", false}});
    // The device must have let go of the held session before the restart. Otherwise the first new
    // download could overlap it and the peak checked at the end would be 2.
    ASSERT_TRUE(waitUntil([&] { return stats().value("downloads_active").toInt() == 0; }, kBackupWaitMs));
    QTest::mouseClick(queue.button(PlaybackBackupQueue::StartAll), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] {
        return m->task(0)->state == DownloadState::Finished && m->task(1)->state == DownloadState::Finished &&
               m->task(2)->state == DownloadState::Finished;
    }, kBackupWaitMs));
    QTest::mouseClick(queue.button(PlaybackBackupQueue::DeleteFinished), Qt::LeftButton);
    EXPECT_EQ(m->rowCount(), 0);
    EXPECT_EQ(stats().value("downloads_max_active").toInt(), 1);
}

// Each row of the queue's table has its own buttons and, once its file is
// in place, a link that opens the file's folder.
TEST_F(BackupSim, QueueRowsStopDeleteAndOpenTheirFinishedFile)
{
    ASSERT_TRUE(start());
    QStringList opened;
    // Collects the paths instead of opening a folder on the desktop. The opener is shared by all
    // delegates and refers to a local list, so it is reset at the end of the test.
    ydPBBackUpRecordDelegate::setFolderOpener([&opened](const QString &p) { opened << p; });
    PlaybackBackupQueue queue;
    QList<int> asked;
    bool agree = false;
    // Answers the question of the queue in place of a dialog and notes the text number it was
    // asked with; agree is read at the time of the question.
    queue.setConfirmation([&](int text) {
        asked << text;
        return agree;
    });
    queue.addClips(ClipMap{{target("done.mp4"), clip("2026-12-01 10:00:00", "2026-12-01 10:00:04")}}, false);
    ydPBBackupRecordModel *m = queue.model();
    const auto rowState = [m](int row) { return m->task(row) ? m->task(row)->state : -1; };
    ASSERT_TRUE(waitUntil([&] { return rowState(0) == DownloadState::Finished; }, kBackupWaitMs));
    setConfig({{"download_hold", true}});
    queue.addClips(ClipMap{{target("runs.mp4"), clip("2026-12-01 10:01:00", "2026-12-01 10:01:04")}}, false);
    ASSERT_TRUE(waitUntil([&] { return rowState(1) == DownloadState::Running && m->task(1)->progress > 0; },
                          kBackupWaitMs));
    queue.resize(1600, 400);
    queue.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&queue));
    QTableView *view = queue.table();
    const auto cell = [&](int row, int column) { return view->visualRect(m->index(row, column)); };
    // Takes a point in viewport coordinates, as visualRect gives them. The rectangles are worked
    // out anew for each click, because the buttons of a row change with its state.
    const auto press = [&](const QPoint &at) {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    };
    // The running row's link is empty; the finished one opens its folder.
    press(cell(1, 7).center());
    EXPECT_TRUE(opened.isEmpty());
    press(cell(0, 7).center());
    EXPECT_EQ(opened, QStringList{target("done.mp4")});
    // The running row's stop button stops it at once.
    press(ydPBBackUpRecordDelegate::buttonRect(cell(1, 6), true, 1).center());
    // With a stop button in the row, button 1 was the one that stopped it. The stopped row has
    // none, so the calls below pass false and button 0 is Delete.
    EXPECT_EQ(rowState(1), DownloadState::Stopped);
    EXPECT_TRUE(asked.isEmpty()) << "stopping a row asks nothing";
    // Delete asks first; refused, the row stays.
    press(ydPBBackUpRecordDelegate::buttonRect(cell(1, 6), false, 0).center());
    EXPECT_EQ(asked, QList<int>{2869});
    ASSERT_EQ(m->rowCount(), 2);
    agree = true;
    press(ydPBBackUpRecordDelegate::buttonRect(cell(1, 6), false, 0).center());
    ASSERT_EQ(m->rowCount(), 1);
    // Deleting takes out the stopped row alone; the finished row moves nowhere and its file stays
    // on disk.
    EXPECT_EQ(m->task(0)->targetPath, target("done.mp4"));
    EXPECT_TRUE(QFileInfo::exists(target("done.mp4")));
    ydPBBackUpRecordDelegate::setFolderOpener({});
}

TEST_F(BackupSim, WithoutTheDownloadRightNothingIsQueued)
{
    ASSERT_TRUE(start());
    PlaybackBackupQueue queue;
    // Denied after the queue was built, so the right has to be asked for when something is added.
    pbEnv.denied << PlaybackRight::Download;
    queue.addClips(ClipMap{{target("no.mp4"), clip("2026-12-01 10:00:00", "2026-12-01 10:00:04")}}, false);
    queue.addRecordFiles(channel(0), RecordFileMap{{target("no.rf"), segment("2026-12-01 10:00:00",
                                                                           "2026-12-01 10:10:00")}},
                         0, false);
    EXPECT_EQ(queue.model()->rowCount(), 0);
    // One notice for each refused call, for clips as well as for found records.
    EXPECT_EQ(pbEnv.toasts.size(), 2);
}

// The basic tab's clip goes through the clip window installed behind its
// confirmation into the page's backup queue, which downloads it.
TEST_F(BackupSim, TheBasicTabsClipLandsInTheQueueAndDownloads)
{
    ASSERT_TRUE(start());
    buildTree();
    // Registers the maker of the Backup tab before the page exists; the cast below fails if the
    // page did not get its tab from there.
    PlaybackBackupQueue::install();
    // The hooks are global and this one captures the fixture, so they are put back to their
    // defaults at the end of the test.
    Widget_Playback::hooks().tree = [this] { return tree.get(); };
    Widget_Playback page;
    page.resize(1273, 832);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    auto *queue = dynamic_cast<PlaybackBackupQueue *>(page.tabOfText(Widget_Playback::kTextBackup));
    ASSERT_NE(queue, nullptr);
    widget_basic_playback *basic = page.basicTab();
    basic->calendar()->setSelectedDate(QDate(2026, 12, 1));
    tree->setData(tree->indexOfItem(channel(0)), 2, YdCheckRole::Playback);
    // The search by day needs a day that has records; the mark shows that the month's answer has
    // arrived.
    ASSERT_TRUE(waitUntil([&] { return basic->calendar()->isSelectedDayMarked(); }, 20000));
    // Connected before the click, so a signal sent at once is counted as well.
    QSignalSpy stops(basic, &widget_basic_playback::basicStopDialog);
    QTest::mouseClick(basic->searchButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return stops.count() > 0; }, 20000));

    int shown = 0;
    // Plays the operator for each dialog that opens. It gives -1 for a dialog without the clip
    // window and 1 when the window has something to download.
    pbEnv.answer = [&](QDialog *dialog) {
        auto *cut = dialog->findChild<Widget_Playback_DownloadRecord_Cut *>();
        if (!cut)
            return -1;
        ++shown;
        cut->setTargetDir(dir.path());
        cut->formatButton(2)->setChecked(true);
        // The time is set with the signals blocked, so the window's handlers do not react to the
        // change; Download then reads the edit. The earlier blocking state is put back afterwards.
        const bool b = cut->endEdit()->blockSignals(true);
        cut->endEdit()->setTime(QTime(10, 0, 6));
        cut->endEdit()->blockSignals(b);
        QTest::mouseClick(cut->downloadButton(), Qt::LeftButton);
        return cut->result().isEmpty() ? -1 : 1;
    };
    // The time cursor gives the beginning of the clip. The first click on the button enters clip
    // mode and the second opens the window, where the end becomes 10:00:06, so the file must last
    // 6 seconds.
    basic->rows()->setCurTime(0, 10, 0, 0, false);
    basic->windows()[0]->setSelected(true);
    QTest::mouseClick(basic->button(widget_basic_playback::ClipVideo), Qt::LeftButton);
    ASSERT_TRUE(basic->clipMode());
    QTest::mouseClick(basic->button(widget_basic_playback::ClipVideo), Qt::LeftButton);
    EXPECT_EQ(shown, 1);
    ydPBBackupRecordModel *m = queue->model();
    ASSERT_EQ(m->rowCount(), 1);
    ASSERT_TRUE(waitUntil([&] { return m->task(0)->state == DownloadState::Finished; }, kBackupWaitMs))
        << m->task(0)->state;
    const QString path = m->task(0)->targetPath;
    EXPECT_TRUE(path.startsWith(dir.path() + "/") && path.endsWith(".mp4")) << path.toStdString();
    const VideoProbe p = probeVideo(path);
    EXPECT_EQ(p.codec, "h264");
    EXPECT_NEAR(p.duration, 6, 1.0);
    // Takes back what the test registered globally, so that later tests do not find its tab maker,
    // its hooks or its dialogs.
    Widget_Playback::setTabMaker(Widget_Playback::kTextBackup, nullptr);
    Widget_Playback::hooks() = PlaybackPageHooks();
    PlaybackDownloadDialogs::install(nullptr);
}

TEST_F(BackupSim, LocalFilesAreConvertedAndABrokenOneFails)
{
    ASSERT_TRUE(start());
    const QString source = target("source.ts");
    QProcess ffmpeg;
    // Makes a real H.264 recording of 3 seconds, 25 pictures a second with a key picture at least
    // every 25, as MPEG-TS. The mux options keep the start of its time stamps from being delayed.
    ffmpeg.start("ffmpeg", {"-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                            "testsrc=size=160x120:rate=25", "-t", "3", "-c:v", "libx264", "-g", "25", "-muxdelay", "0",
                            "-muxpreload", "0", "-f", "mpegts", source});
    ASSERT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0) << ffmpeg.readAllStandardError().constData();
    QFile broken(target("broken.rf"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // Readable but no video, so it gets into the queue and fails only when the converter looks at
    // it.
    broken.write(QByteArray(4096, 'x'));
    broken.close();
    const auto local = [](const QString &path) {
        PlaybackLocalFile f;
        f.filePath = path;
        // The listed times are given to each file alike. They supply the table's begin time; the
        // length of the result is checked on the converted file itself.
        f.StartTime = QDateTime(QDate(2026, 12, 1), QTime(9, 0, 0));
        f.EndTime = QDateTime(QDate(2026, 12, 1), QTime(9, 0, 3));
        return f;
    };
    model->addLocalPlayBackBackupByFile(channel(0), LocalFileMap{{target("a-converted.mp4"), local(source)},
                                                                 {target("b-broken.mp4"), local(broken.fileName())},
                                                                 {target("c-missing.mp4"), local(target("no.ts"))}});
    // A source that cannot be read is not queued.
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->data(model->index(0, 2)).toString(), "2026-12-01 09:00:00");
    ASSERT_TRUE(waitEnded(0));
    EXPECT_EQ(state(0), DownloadState::Finished);
    // The converter refuses a file it cannot read at once.
    ASSERT_TRUE(waitEnded(1));
    // NotStarted and not UnknownError: the conversion never began, unlike a download that broke
    // off.
    EXPECT_EQ(state(1), DownloadState::NotStarted);
    const VideoProbe p = probeVideo(target("a-converted.mp4"));
    EXPECT_EQ(p.codec, "h264");
    EXPECT_NEAR(p.duration, 3, 1.0);
    EXPECT_FALSE(QFileInfo::exists(target("b-broken.mp4")));
    EXPECT_TRUE(QDir(dir.path()).entryList({"*.part*"}, QDir::Files).isEmpty());
    EXPECT_FALSE(pbEnv.sawToast(target("b-broken.mp4")));
}

// Local record mode: Download on a window with local files opens the local
// backup window over them; the files chosen there, keyed by their
// destinations, go to the backup list, and nothing when it is closed.
TEST(LocalFileBackup, TheChosenLocalFilesOfTheWindowGoToTheBackupList)
{
    TestPlaybackEnv env;
    yd::test::TempDir dir;
    PlaybackDownloadWindows windows;
    // Installs a pointer to a local object, so it has to be taken out again before that object
    // goes.
    PlaybackDownloadDialogs::install(&windows);
    // As the program sets it.
    PlaybackDownloadWindows::localFileWindow() = runLocalFileBackupWindow;
    // Does the clean-up in a destructor, so it also runs when an assertion returns early. It is
    // declared after windows and therefore runs before windows is destroyed.
    struct Uninstall {
        ~Uninstall()
        {
            PlaybackDownloadDialogs::install(nullptr);
            PlaybackDownloadWindows::localFileWindow() = nullptr;
        }
    } uninstall;
    ydChannelData channel;
    channel.row.ID = 1000;
    widget_basic_playback tab(nullptr);
    tab.setRecordMode(false);
    Widget_Playback_Video *w = tab.windows().first();
    w->setChannel(&channel);
    // Two files of five minutes each, from 10:00 and from 11:00, listed under the ID of the
    // window's channel.
    for (int i = 0; i < 2; ++i) {
        PlaybackLocalFile f;
        f.channelId = 1000;
        f.filePath = dir.write(QString("rec/ch0_%1.rf").arg(i), QByteArray(4096, 'r'));
        f.StartTime = f.SaveStartTime = QDateTime(QDate(2026, 12, 1), QTime(10 + i, 0, 0));
        f.EndTime = f.SaveTime = f.StartTime.addSecs(300);
        w->localFiles() << f;
    }
    w->setSelected(true);
    const QString out = dir.file("export");
    QDir().mkpath(out);
    // The real free space would make the result depend on the disk, so a fixed value is given for
    // it and the reader kept to be put back.
    const auto savedReader = widget_localplayback_downloadrecord_file::freeSpaceReader();
    widget_localplayback_downloadrecord_file::freeSpaceReader() = [](const QString &) { return quint64(100000); };
    QList<QPair<ydChannelData *, LocalFileMap>> sent;
    QObject::connect(&tab, &widget_basic_playback::SendLocalBackupByFileSig,
                     [&](ydChannelData *ch, LocalFileMap files) { sent.append({ch, files}); });
    // The refused pass comes first, so the list of sent files must still be empty after it and
    // hold one entry after the second.
    for (bool accept : {false, true}) {
        SCOPED_TRACE(accept);
        int shown = 0;
        env.answer = [&](QDialog *frame) {
            auto *content = frame->findChild<widget_localplayback_downloadrecord_file *>();
            if (!content)
                return -1;
            ++shown;
            EXPECT_EQ(content->model()->rowCount(), 2);
            if (!accept)
                return 0;
            content->setDestinationFolder(out);
            // The header's box selects both rows in one click.
            content->headerCheckBox()->click();
            int result = 0;
            // The content widget does not close its frame itself; it signals the result it wants,
            // and this passes the value on as the dialog's answer.
            QObject::connect(content, &Widget_DialogBase::doneRequest, [&result](int r, QObject *) { result = r; });
            content->exportButton()->click();
            return result;
        };
        tab.onBtnDownloadClicked();
        EXPECT_EQ(shown, 1) << "the local backup window opens";
        ASSERT_EQ(sent.count(), accept ? 1 : 0);
    }
    EXPECT_EQ(sent.first().first, &channel);
    const LocalFileMap chosen = sent.first().second;
    ASSERT_EQ(chosen.size(), 2);
    QStringList sources;
    for (auto it = chosen.cbegin(); it != chosen.cend(); ++it) {
        EXPECT_TRUE(it.key().startsWith(out)) << it.key().toStdString();
        sources << it.value().filePath;
    }
    // The map follows the destinations, not the sources, so the sources are sorted before the
    // comparison.
    sources.sort();
    EXPECT_EQ(sources, QStringList({w->localFiles().at(0).filePath, w->localFiles().at(1).filePath}));
    widget_localplayback_downloadrecord_file::freeSpaceReader() = savedReader;
}

// 4 seconds at 50000 bytes are 200,000 bytes, less than the 1,048,576 of one MiB, yet the size
// must come out above 0 so the clip is not taken for empty. The second range lies outside the
// ten-minute record and has to give 0.
TEST_F(BackupSim, AClipUnderOneMiBIsStillOffered)
{
    ASSERT_TRUE(start());
    PlaybackDownloadWindows windows;
    struct Case {
        const char *begin, *end;
        bool offered;
    };
    const Case cases[] = {{"2026-12-01 10:00:00", "2026-12-01 10:00:04", true},
                          {"2026-12-01 11:00:00", "2026-12-01 11:30:00", false}};
    for (const Case &c : cases) {
        QList<YdDownload_Cut> clips{clip(c.begin, c.end)};
        // Cleared so that a size found afterwards can only come from clipSizeMiB, which writes it
        // back into the list.
        clips.first().size = 0;
        EXPECT_EQ(windows.clipSizeMiB(clips) > 0, c.offered) << c.begin;
        EXPECT_EQ(clips.first().size > 0, c.offered) << c.begin;
    }
}

TEST_F(BackupSim, TheFileWindowSaysWhenItsDeviceLogsOut)
{
    ASSERT_TRUE(start());
    Widget_Playback_DownloadRecord_File w;
    w.setDownloadSource(channel(0), {segment("2026-12-01 10:00:00", "2026-12-01 10:10:00")}, 5);
    // The notice is checked straight after the call, so the window has to hear of the logout
    // directly and without polling.
    device->logout();
    EXPECT_TRUE(pbEnv.sawToast(languageText(1720)));
    // The window stays usable with its list.
    EXPECT_EQ(w.model()->rowCount(), 1);
}

// Reports added to a running session of the device, in the order a device
// may send them.
TEST_F(BackupSim, ReportSequencesOfARunningSessionEndItAsTheyMust)
{
    // The device holds its own download, so the outcome of a case is decided by the reports posted
    // below.
    ASSERT_TRUE(start({{"download_hold", true}}));
    struct Case {
        const char *name;
        // Event code and report text. A null QByteArray means a report without any text, which
        // differs from an empty string.
        QList<QPair<int, QByteArray>> reports;
        int state;
        bool fileKept;
        int toasts;
    };
    const QByteArray percent40 = "{\"status\": \"download percent\", \"percent\": 40}";
    // An unknown text leaves the task running, so no file is there yet under the final name. A
    // close after ok does not undo the finish. A conversion report of 150 counts as finished, and
    // the progress shown stops at 100.
    const Case cases[] = {
        {"net error", {{1010, percent40}, {1010, "{\"status\": \"net error\", \"percent\": 40}"}},
         DownloadState::UnknownError, false, 0},
        {"closed before the whole file",
         {{1010, percent40}, {1010, "{\"status\": \"download close\", \"percent\": 40}"}},
         DownloadState::UnknownError, false, 0},
        {"ok then close", {{1010, "{\"status\": \"download ok\", \"percent\": 100}"},
                           {1010, "{\"status\": \"download close\", \"percent\": 100}"}},
         DownloadState::Finished, true, 2},
        {"100 percent", {{1010, "{\"status\": \"download percent\", \"percent\": 100}"}}, DownloadState::Finished, true,
         1},
        {"an unknown text", {{1010, "{\"status\": \"reconnecting\"}"}}, DownloadState::Running, false, 0},
        {"an empty conversion report", {{1035, QByteArray()}}, DownloadState::UnknownError, false, 0},
        {"a conversion report of 150", {{1035, "{\"progress\": 150}"}}, DownloadState::Finished, true, 1},
    };
    int row = 0;
    for (const Case &c : cases) {
        pbEnv.toasts.clear();
        const QString name = QString("seq%1.mp4").arg(row);
        const int before = opened();
        addClip(name, "2026-12-01 10:00:00", "2026-12-01 10:00:08");
        // A report only makes sense for a session that has begun; progress above 0 shows that the
        // task has its context and has received data.
        ASSERT_TRUE(waitUntil([&] { return opened() == before + 1 && model->task(row)->progress > 0; },
                              kBackupWaitMs))
            << c.name;
        // Each posted report carries the pointer kept in the task, which ties it to this row and
        // not to those of earlier cases.
        auto *context = const_cast<void *>(model->task(row)->context);
        // postEvent takes over the events, so they are not deleted here. The null case is spelled
        // out because constData() of a null array still gives a valid pointer to an empty string.
        for (const auto &r : c.reports)
            QCoreApplication::postEvent(model.get(),
                                        new QDevDataEvent(r.first, r.second.isNull() ? nullptr : r.second.constData(),
                                                          context));
        // Delivers all reports of the case in their order before anything is checked.
        QCoreApplication::processEvents();
        EXPECT_EQ(state(row), c.state) << c.name;
        EXPECT_EQ(QFileInfo::exists(target(name)), c.fileKept) << c.name;
        EXPECT_EQ(pbEnv.toasts.size(), c.toasts) << c.name;
        if (c.state == DownloadState::Finished) {
            EXPECT_EQ(model->task(row)->progress, 100) << c.name;
        }
        EXPECT_EQ(model->isBusy(), c.state == DownloadState::Running) << c.name;
        // Ends the case whose task is still running, so the queue is free for the next clip, and
        // its partial file must go with it.
        model->stopAllRecords();
        EXPECT_TRUE(QDir(dir.path()).entryList({"*.part*"}, QDir::Files).isEmpty()) << c.name;
        ++row;
    }
}

// For SDK type 1 the channel is used as a position in the list of abilities: 0 gives 33 and 1
// gives 34. Position 5 is past the end of the two entries, so the number stays 5. It also stays as
// it is without a list and for the types 0 and 2.
TEST(BackupRequests, HikvisionChannelsAreNamedByTheDevicesNumber)
{
    YdDevParamWrap abilities;
    for (int n : {33, 34}) {
        auto *a = new YdDevParamWrap::ChannelAbility;
        a->channelNo = n;
        abilities.abilities.append(a);
    }
    struct Case {
        int sdkType;
        int channel;
        const YdDevParamWrap *abilities;
        qint64 named;
    };
    const Case cases[] = {{1, 1, &abilities, 34}, {1, 0, &abilities, 33}, {1, 5, &abilities, 5},
                          {1, 1, nullptr, 1},     {0, 1, &abilities, 1},  {2, 1, &abilities, 1}};
    for (const Case &c : cases)
        EXPECT_EQ(ydPBBackupRecordModel::requestChannelNumber(c.sdkType, c.channel, c.abilities), c.named)
            << c.sdkType << " " << c.channel;
}

// Event records: a device record downloads through its search copy, a local
// recording is converted; both named by the event tab's backup window.
TEST_F(BackupSim, EventRecordsDownloadFromTheDeviceOrConvertLocally)
{
    ASSERT_TRUE(start());
    Widget_Playback_Video *current = nullptr;
    PlaybackTimeRows rows;
    Widget_Playback_Video window(nullptr, &current);
    window.setWindowIndex(0);
    window.setTimeCtrl(&rows);
    BasicPlaybackSearch search;
    search.setWindows({&window});
    search.setTimeRows(&rows);
    search.setSelectedDate(QDate(2026, 12, 1));
    search.setCurrentMonth(QDate(2026, 12, 1));
    search.setChosenChannels({channel(0)});
    // Created before the search starts, so its end cannot be missed.
    QSignalSpy stops(&search, &BasicPlaybackSearch::basicStopDialog);
    ASSERT_TRUE(search.searchRecFilesByDay());
    ASSERT_TRUE(waitUntil([&] { return stops.count() > 0; }, 20000));
    ASSERT_EQ(rows.recordCount(0), 2);
    const PlaybackRecordSegment found = rows.recordList(0).at(1);

    // Carries over what the search found to identify the record on the device. Date and times are
    // texts in day, month, year order: 01/12/2026 is shown in the queue as 2026-12-01.
    recordInfo onDevice;
    onDevice.index = found.index;
    onDevice.unionFlag = found.unionFlag;
    onDevice.descriptor = found.detail;
    onDevice.copyNumber = found.copyNumber;
    onDevice.size = found.rsp.recordSize;
    onDevice.dateText = "01/12/2026";
    onDevice.beginText = "12:00:00";
    onDevice.endText = "12:00:12";

    const QString source = target("local.ts");
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                            "testsrc=size=160x120:rate=25", "-t", "2", "-c:v", "libx264", "-g", "25", "-muxdelay", "0",
                            "-muxpreload", "0", "-f", "mpegts", source});
    ASSERT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);
    // A local recording is known by its path and needs none of the device's identifiers.
    recordInfo local(0, 0, source);
    local.dateText = "01/12/2026";
    local.beginText = "09:00:00";
    local.endText = "09:00:02";

    PlaybackBackupQueue queue;
    const struct {
        recordInfo record;
        bool remote;
        double seconds;
    } cases[] = {{onDevice, true, 12}, {local, false, 2}};
    int row = 0;
    for (const auto &c : cases) {
        YdEventDownloadWidget w;
        w.remote = c.remote;
        w.setRecords({channel(0)}, {c.record});
        // Leaves the test's folder as the only choice, so the files do not go to a folder the
        // window offers by itself.
        w.folderBox()->clear();
        w.folderBox()->addItem(dir.path());
        w.formatButton(2)->setChecked(true);
        w.btnDownLoadOk();
        ASSERT_EQ(w.result().size(), 1);
        // The same flag that the window worked with decides how the queue gets the file: by a
        // download or by a conversion.
        queue.addEventRecords(w.result(), w.remote);
        ASSERT_EQ(queue.model()->rowCount(), row + 1);
        ydPBBackupRecordModel *m = queue.model();
        ASSERT_TRUE(waitUntil([&] { return DownloadState::isEnd(m->task(row)->state); }, kBackupWaitMs));
        EXPECT_EQ(m->task(row)->state, DownloadState::Finished) << c.remote;
        const VideoProbe p = probeVideo(w.result().first().targetPath);
        EXPECT_EQ(p.codec, "h264") << c.remote;
        EXPECT_NEAR(p.duration, c.seconds, 1.0) << c.remote;
        ++row;
    }
    EXPECT_EQ(queue.model()->data(queue.model()->index(0, 2)).toString(), "2026-12-01 12:00:00");
    // Two rows but one request to the device: the local recording was converted without it.
    EXPECT_EQ(stats().value("downloads").toArray().size(), 1);
}

// The backup page's clip of a channel: narrowed and sized by the clip
// backup window, downloaded by time.
TEST_F(BackupSim, ABackupPageClipDownloadsItsNarrowedRange)
{
    ASSERT_TRUE(start());
    BackupChannelRecord r;
    r.channel = channel(0);
    r.recordTypeBits = 1;
    r.segments = {BackupTimeSegment{QDateTime(QDate(2026, 12, 1), QTime(10, 0, 0)),
                                    QDateTime(QDate(2026, 12, 1), QTime(10, 10, 0)), 600 * 50000, {}}};
    // The window asks for 09:59:00 to 10:00:07; the recording starts at 10:00:00.
    ydCutBackupRecordWidget w(QDateTime(), QDateTime(), QDateTime(QDate(2026, 12, 1), QTime(9, 59, 0)),
                              QDateTime(QDate(2026, 12, 1), QTime(10, 0, 7)), {r});
    w.setTargetDir(dir.path());
    w.formatButton(2)->setChecked(true);
    w.downloadFile();
    const BackupClipMap clips = w.resultMap();
    ASSERT_EQ(clips.size(), 1);
    // The later of the two beginnings counts: 09:59:00 was asked for, but the recording starts at
    // 10:00:00.
    EXPECT_EQ(clips.first().begin.time(), QTime(10, 0, 0));
    // Sized after the narrowing: from 10:00:00 to 10:00:07 are 7 seconds, 350,000 bytes. The 67
    // seconds first asked for would have given far more.
    EXPECT_EQ(clips.first().size, 7u * 50000u);
    PlaybackBackupQueue queue;
    queue.addClipRecords(clips);
    ydPBBackupRecordModel *m = queue.model();
    ASSERT_EQ(m->rowCount(), 1);
    ASSERT_TRUE(waitUntil([&] { return DownloadState::isEnd(m->task(0)->state); }, kBackupWaitMs));
    EXPECT_EQ(m->task(0)->state, DownloadState::Finished);
    const VideoProbe p = probeVideo(clips.firstKey());
    EXPECT_EQ(p.codec, "h264");
    EXPECT_NEAR(p.duration, 7, 1.0);
    const QJsonObject open = stats().value("downloads").toArray().first().toObject();
    // The device is asked for the narrowed beginning, with the record type set on the channel's
    // record above.
    EXPECT_EQ(open.value("begin").toString(), "2026-12-01 10:00:00");
    EXPECT_EQ(open.value("record type").toInt(), 1);
}

// A face record's video: downloaded by time from the device it was found on,
// under the name and channel the record carries; a second entry for the same
// file and a call without a device add nothing.
TEST_F(BackupSim, AFaceRecordsVideoDownloadsFromItsDevice)
{
    ASSERT_TRUE(start());
    FaceVideoBackupInfo face;
    face.channelNumber = 0;
    face.unionFlag = 1;
    face.channelName = "gate";
    face.targetPath = target("face.mp4");
    face.begin = QDateTime(QDate(2026, 12, 1), QTime(10, 0, 2));
    face.end = QDateTime(QDate(2026, 12, 1), QTime(10, 0, 7));
    face.size = 5 * 50000;
    PlaybackBackupQueue queue;
    ydPBBackupRecordModel *m = queue.model();
    // Tried first on an empty model, so a row count of 0 shows that nothing was added.
    m->addFaceVideoBackup(nullptr, {face}, QString());
    EXPECT_EQ(m->rowCount(), 0);
    // The same record twice in one call: the target path decides, so the second finds its path
    // already in the list.
    m->addFaceVideoBackup(device.get(), {face, face}, QString());
    ASSERT_EQ(m->rowCount(), 1);
    EXPECT_EQ(m->data(m->index(0, 1)).toString(), "gate");
    EXPECT_EQ(m->data(m->index(0, 2)).toString(), "2026-12-01 10:00:02");
    // The face record sets no record type, so the request goes out with all 32 type bits set
    // instead of a single one.
    EXPECT_EQ(m->task(0)->recordTypeBits, 0xFFFFFFFFu);
    ASSERT_TRUE(waitUntil([&] { return DownloadState::isEnd(m->task(0)->state); }, kBackupWaitMs));
    EXPECT_EQ(m->task(0)->state, DownloadState::Finished);
    const VideoProbe p = probeVideo(face.targetPath);
    EXPECT_EQ(p.codec, "h264");
    EXPECT_NEAR(p.duration, 5, 1.0);
    // Hides the fixture's opened() inside this test; it is the list of requests itself, not their
    // count.
    const QJsonArray opened = stats().value("downloads").toArray();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first().toObject().value("begin").toString(), "2026-12-01 10:00:02");
}
