// Local file search over real folders, and the worker's deletions, copies
// and conversions with the toasts that report them.

#include "app_utils.h"
#include "devevents.h"
#include "filecopyworker.h"
#include "filemanagementwork.h"
#include "localrecord_fixture.h"
#include "localrecordhooks.h"
#include "model_msghelper.h"
#include "widget_popup.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "widget_dialogbase.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QElapsedTimer>
#include <chrono>
#include <sys/stat.h>
#include <thread>

using lrtest::LocalRecordTest;

namespace {

// Creates the parent folders as needed and fills the file with `bytes` copies of 'x'. The file is
// closed when the function returns, so its full size is on disk by then. The absolute path is
// returned because the tests compare it with the paths a search gives.
QString writeFile(const QString &path, qint64 bytes = 100)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(QByteArray(int(bytes), 'x'));
    return QFileInfo(path).absoluteFilePath();
}

// Builds one search request; the times are texts like "2024-03-05 00:00:00". The ids are appended
// through idCount, so clear() has to come first and leave that count at zero.
YdFileSearch request(int kind, int type, const char *from, const char *to, std::initializer_list<quint64> ids,
                     int mode = 0)
{
    YdFileSearch r;
    r.clear();
    r.fileKind = kind;
    r.fileType = type;
    r.searchMode = mode;
    r.startTime = dateTimeTextToDevTime(QString::fromLatin1(from));
    r.endTime = dateTimeTextToDevTime(QString::fromLatin1(to));
    for (quint64 id : ids)
        r.channelIds[r.idCount++] = id;
    return r;
}

// Builds a name with the channel id as first field and the time stamp as last: 12,
// "20240305101500" and "jpg" give 12_2_Dev_Cam_ab12_20240305101500.jpg. The search reads both
// fields back, so their places matter.
QString fileName(quint64 id, const char *stamp, const char *ext)
{
    return QStringLiteral("%1_2_Dev_Cam_ab12_%2.%3").arg(id).arg(QLatin1String(stamp), QLatin1String(ext));
}

// Lays out files as the search expects them, root/category/day/file, below the picture and video
// roots of the base fixture. The helpers return the path of the file they made, ready to be used
// as an expected result.
class FileSearchTest : public LocalRecordTest {
protected:
    QString manualPic(quint64 id, const char *day, const char *stamp)
    {
        return writeFile(pictureRoot + "/Manual Capture/" + day + "/" + fileName(id, stamp, "jpg"));
    }
    // Alarm pictures lie one level deeper than manual ones: the kind number is a folder of its own
    // between day and file, as in Alarm Capture/20240305/6/.
    QString alarmPic(quint64 id, const char *day, int kind, const char *stamp)
    {
        return writeFile(pictureRoot + "/Alarm Capture/" + day + "/" + QString::number(kind) + "/" +
                         fileName(id, stamp, "png"));
    }
    // The default of 20480 bytes is the smallest size the search lists, so a recording made
    // without a size is found.
    QString video(const char *category, quint64 id, const char *day, const char *stamp, qint64 bytes = 20480)
    {
        return writeFile(videoRoot + "/" + category + "/" + day + "/" + fileName(id, stamp, "rf"), bytes);
    }
    // Calls the search directly on the test's thread; the worker and its signals play no part in
    // these tests.
    QStringList search(const YdFileSearch &r) { return searchLocalFiles(r, pictureRoot, videoRoot); }
};

} // namespace

TEST_F(FileSearchTest, PictureCategoriesComeInOrderManualThenChosenAlarmKinds)
{
    const QString manual = manualPic(12, "20240305", "20240305101500");
    const QString kind6 = alarmPic(12, "20240305", 6, "20240305111500");
    const QString kind7 = alarmPic(12, "20240305", 7, "20240305121500");
    manualPic(13, "20240305", "20240305101600");            // another channel
    manualPic(12, "20240306", "20240306101600");            // another day
    // A second file in the same kind folder, one second later, so that a folder with more than one
    // match is covered.
    const QString kind6b = alarmPic(12, "20240305", 6, "20240305111501");

    struct Case {
        const char *what;
        int type;
        std::vector<int> kinds;
        QStringList expected;
    };
    // The kinds matter for type 4: {6} leaves the manual capture out, while {6, 40} brings it in,
    // so 40 in that list selects manual captures.
    const Case cases[] = {
        {"all", 0, {}, {manual, kind6, kind6b, kind7}},
        {"manual", 1, {}, {manual}},
        {"alarm", 3, {}, {kind6, kind6b, kind7}},
        {"kind 6 only", 4, {6}, {kind6, kind6b}},
        {"kind 6 and manual", 4, {6, 40}, {manual, kind6, kind6b}},
        {"downloads are recordings only", 2, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        YdFileSearch r = request(0, c.type, "2024-03-05 00:00:00", "2024-03-05 23:59:59", {12});
        for (int k : c.kinds)
            r.setKind(k);
        QStringList got = search(r);
        // Within a folder the file system decides the order; the categories
        // and kind folders keep theirs.
        QStringList gotManual, gotAlarm;
        // Splitting keeps the relative order within each half. The halves joined again equal the
        // result just when no alarm picture stood before a manual one: {kind6, manual} would come
        // back as {manual, kind6} and fail.
        for (const QString &f : got)
            (f.contains("/Manual Capture/") ? gotManual : gotAlarm) << f;
        ASSERT_EQ(got, gotManual + gotAlarm) << "manual captures come first";
        // After sorting, the lists are compared by content alone; a file listed twice would still
        // fail, since the lengths would differ.
        QStringList sortedGot = got, sortedWant = c.expected;
        sortedGot.sort();
        sortedWant.sort();
        EXPECT_EQ(sortedGot, sortedWant);
    }
}

TEST_F(FileSearchTest, TimeRangeBoundsDayFoldersAndFileStampsInclusively)
{
    // Filed in the day before its stamp: only the folder's day decides whether it is listed.
    const QString misfiled = manualPic(12, "20240304", "20240305120000");
    const QString exact = manualPic(12, "20240305", "20240305140709");
    struct Case {
        const char *from, *to;
        QStringList expected;
    };
    // The day folder and the stamp must both lie in the range. The first row starts on the evening
    // of the 4th, so folder 20240304 counts and the misfiled picture is listed; the second starts
    // at midnight of the 5th and drops it, though its stamp fits. A range of the single second
    // 14:07:09 still finds the exact file, so the folder is compared by day and not by time. The
    // last two rows miss that stamp by one second on either side.
    const Case cases[] = {
        {"2024-03-04 23:59:59", "2024-03-05 23:59:59", {misfiled, exact}},
        {"2024-03-05 00:00:00", "2024-03-05 23:59:59", {exact}},
        {"2024-03-05 14:07:09", "2024-03-05 14:07:09", {exact}},
        {"2024-03-05 00:00:00", "2024-03-05 14:07:08", {}},
        {"2024-03-05 14:07:10", "2024-03-05 23:59:59", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.from) + " .. " + c.to);
        QStringList got = search(request(0, 1, c.from, c.to, {12}));
        got.sort();
        QStringList want = c.expected;
        want.sort();
        EXPECT_EQ(got, want);
    }
}

TEST_F(FileSearchTest, DeletedChannelModeFindsOnlyChannelsNotListed)
{
    const QString kept = manualPic(12, "20240305", "20240305101500");
    const QString gone = manualPic(99, "20240305", "20240305101600");
    const char *from = "2024-03-05 00:00:00", *to = "2024-03-05 23:59:59";
    // Mode 1 turns the id list round: it names the channels to leave out. With {12, 13} the
    // picture of channel 12 is skipped and that of 99 is found.
    EXPECT_EQ(search(request(0, 1, from, to, {12, 13}, 1)), QStringList{gone});
    // An empty list leaves nothing out in mode 1, so both files come back; in mode 0, checked
    // last, the same empty list selects nothing.
    QStringList all = search(request(0, 1, from, to, {}, 1));
    all.sort();
    QStringList want{kept, gone};
    want.sort();
    EXPECT_EQ(all, want);
    EXPECT_TRUE(search(request(0, 1, from, to, {}, 0)).isEmpty());
}

TEST_F(FileSearchTest, ChannelIdsBeyond32BitsAreMatchedWhole)
{
    // 4294967308, whose low 32 bits are 12.
    const quint64 big = (quint64(1) << 32) + 12;
    const QString file = manualPic(big, "20240305", "20240305101500");
    const char *from = "2024-03-05 00:00:00", *to = "2024-03-05 23:59:59";
    EXPECT_EQ(search(request(0, 1, from, to, {big})), QStringList{file});
    // Cut to 32 bits the id would read as 12.
    EXPECT_TRUE(search(request(0, 1, from, to, {12})).isEmpty());
    // The id must also come back whole when it is read from the full path of the file.
    EXPECT_EQ(channelIdOfFile(file), big);
}

TEST_F(FileSearchTest, AnOverlongIdCountReadsOnlyTheIdArray)
{
    const QString file = manualPic(7, "20240305", "20240305101500");
    YdFileSearch r = request(0, 1, "2024-03-05 00:00:00", "2024-03-05 23:59:59", {});
    // Fills every slot with an id of 1000 or more, so channel 7 can match nothing inside the array
    // itself.
    for (int i = 0; i < YdFileSearch::kMaxIds; ++i)
        r.channelIds[i] = 1000 + i;
    // The count claims far more ids than the array holds, so the search has to limit its reading
    // to kMaxIds.
    r.idCount = 0xFFFFFFFFu;
    r.alarmKinds[0] = 7; // right after the array: read as ids it would list channel 7
    EXPECT_TRUE(search(r).isEmpty());
    // The reverse check: in mode 1 a 7 read from beyond the array would count as a listed channel
    // and hide the file, so finding it shows again that reading stopped at the end.
    r.searchMode = 1;
    EXPECT_EQ(search(r), QStringList{file});
}

TEST_F(FileSearchTest, RecordingsNeedAVideoNameAndAtLeast20480Bytes)
{
    // The size limit is inclusive: 20480 bytes are listed, and the next file, one byte smaller, is
    // not. The two files after that are 30000 bytes, so their names alone can rule them out.
    const QString big = video("Manual Record", 12, "20240305", "20240305101500", 20480);
    video("Manual Record", 12, "20240305", "20240305101501", 20479);
    writeFile(videoRoot + "/Manual Record/20240305/" + fileName(12, "20240305101502", "txt"), 30000);
    // A second file within one second gets a sequence field after the stamp: never found.
    writeFile(videoRoot + "/Manual Record/20240305/12_2_Dev_Cam_ab12_20240305101503_001.rf", 30000);
    const QString download = video("Download Record", 12, "20240305", "20240305101600");
    const QString alarm = video("Alarm Record", 12, "20240305", "20240305101700");
    const char *from = "2024-03-05 00:00:00", *to = "2024-03-05 23:59:59";
    struct Case {
        int type;
        QStringList expected;
    };
    // Type 7 is no known category, yet for recordings it finds the same as type 0. Pictures
    // differ: there an unknown type finds nothing.
    const Case cases[] = {
        {1, {big}}, {2, {download}}, {3, {alarm}}, {0, {big, download, alarm}}, {7, {big, download, alarm}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        QStringList got = search(request(1, c.type, from, to, {12}));
        got.sort();
        QStringList want = c.expected;
        want.sort();
        EXPECT_EQ(got, want);
    }
}

TEST_F(FileSearchTest, MissingRootsGiveNothingAndStayMissingWhileMissingCategoriesAreMade)
{
    const char *from = "2024-03-05 00:00:00", *to = "2024-03-05 23:59:59";
    // The fixture must not have made the root already, or the checks below that a search leaves it
    // missing would mean nothing.
    ASSERT_FALSE(QFileInfo::exists(videoRoot));
    EXPECT_TRUE(search(request(1, 1, from, to, {12})).isEmpty());
    EXPECT_TRUE(search(request(0, 0, from, to, {12})).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(videoRoot));
    EXPECT_FALSE(QFileInfo::exists(pictureRoot));

    // With the roots in place, a search creates the category folders it looks into: type 2 makes
    // Download Record, and type 0 for pictures makes both capture folders.
    QDir().mkpath(videoRoot);
    QDir().mkpath(pictureRoot);
    EXPECT_TRUE(search(request(1, 2, from, to, {12})).isEmpty());
    EXPECT_TRUE(QFileInfo(videoRoot + "/Download Record").isDir());
    EXPECT_TRUE(search(request(0, 0, from, to, {12})).isEmpty());
    EXPECT_TRUE(QFileInfo(pictureRoot + "/Manual Capture").isDir());
    EXPECT_TRUE(QFileInfo(pictureRoot + "/Alarm Capture").isDir());
    // An unknown kind or category finds nothing.
    EXPECT_TRUE(search(request(2, 0, from, to, {12})).isEmpty());
    EXPECT_TRUE(search(request(0, 9, from, to, {12})).isEmpty());
}

namespace {

// Stands in for the real converter: it converts nothing, records each call and leaves the progress
// reports to the test. The records live in a State outside the object because the worker takes
// ownership of the converter and may destroy it before the test reads the counts.
class Converter : public FileConverter {
public:
    struct State {
        int starts = 0, stops = 0;
        quint64 channel = 0;
        QByteArray json;
        // Any non-null value will do, as the pointer is never dereferenced here. A test sets it to
        // null to make start() refuse.
        void *handle = reinterpret_cast<void *>(0x51);
        Progress progress = nullptr;
        void *user = nullptr;
    };
    explicit Converter(State *s)
        : m_s(s)
    {
    }
    // Keeps the callback and its user pointer and returns at once, so the test decides when, and
    // on which thread, progress is reported.
    void *start(quint64 channelId, const QByteArray &json, Progress progress, void *user) override
    {
        ++m_s->starts;
        m_s->channel = channelId;
        m_s->json = json;
        m_s->progress = progress;
        m_s->user = user;
        return m_s->handle;
    }
    void stop(void *) override { ++m_s->stops; }

private:
    State *m_s;
};

// Gives the worker tests existing roots and counts how often the busy indicator is shown and
// hidden. The counters are members, so they add up over a whole test unless it resets them.
class FileWorkTest : public LocalRecordTest {
protected:
    void SetUp() override
    {
        LocalRecordTest::SetUp();
        // The hooks capture this fixture, so TearDown has to clear them: one left in place would
        // write into a destroyed object when next called.
        LocalRecordHooks::get().showBusyAt = [this](QPoint p, int s) {
            ++busyShown;
            busyAt = p;
            busySeconds = s;
        };
        LocalRecordHooks::get().hideBusy = [this] { ++busyHidden; };
        // The roots are made up front because not every test creates them through writeFile; the
        // pipe test, for one, needs the video root to exist.
        QDir().mkpath(pictureRoot);
        QDir().mkpath(videoRoot);
    }
    void TearDown() override
    {
        LocalRecordHooks::get().showBusyAt = nullptr;
        LocalRecordHooks::get().hideBusy = nullptr;
        LocalRecordTest::TearDown();
    }
    int busyShown = 0, busyHidden = 0, busySeconds = 0;
    QPoint busyAt;
};

} // namespace

TEST_F(FileWorkTest, ASearchRunsOnTheWorkerUnderTheBusyIndicatorAndEndsIt)
{
    const QString file =
        writeFile(pictureRoot + "/Manual Capture/20240305/" + fileName(12, "20240305101500", "jpg"));
    FileManagementWork work;
    work.setBusyPoint(QPoint(300, 200));
    // The spy is connected before the search starts, so the signal cannot slip by unseen.
    QSignalSpy done(&work, &FileManagementWork::searchFinishedRequest);
    work.search(request(0, 0, "2024-03-05 00:00:00", "2024-03-05 23:59:59", {12}));
    // Checked before the event loop runs again: the indicator and the guard must be up by the time
    // search() returns.
    EXPECT_EQ(busyShown, 1);
    EXPECT_EQ(busyAt, QPoint(300, 200));
    EXPECT_EQ(busySeconds, 30);
    EXPECT_TRUE(work.guard()->isActive());
    ASSERT_TRUE(done.wait(10000));
    EXPECT_EQ(done.first().first().toStringList(), QStringList{file});
    EXPECT_EQ(busyHidden, 1);
    EXPECT_FALSE(work.guard()->isActive());
    // By the time the result has been delivered, the worker thread must have ended as well, not
    // just the indicator.
    EXPECT_FALSE(work.thread_()->isRunning());
}

// A copy that outlasts the guard (a big file to a slow stick) must not
// freeze the client: the guard takes the indicator away and the copy ends
// on its own thread. The source is a pipe that gives its bytes only later.
TEST_F(FileWorkTest, AJobPastTheGuardHidesTheIndicatorWithoutWaitingForIt)
{
    const QString source = videoRoot + "/slow.rf", target = dir.file("slow-copy.rf");
    // Opening a pipe for reading blocks until someone opens it for writing, so the copy hangs for
    // a known time without a large file.
    ASSERT_EQ(::mkfifo(QFile::encodeName(source).constData(), 0600), 0);
    FileManagementWork work;
    work.saveAs({source, target}, true);
    ASSERT_TRUE(work.guard()->isActive());
    // Opens the pipe after 1.5 seconds and writes 1000 bytes. Closing it at the end of the lambda
    // gives the reader its end of file, which lets the copy finish.
    std::thread writer([source] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        QFile pipe(source);
        if (pipe.open(QIODevice::WriteOnly))
            pipe.write(QByteArray(1000, 'v'));
    });
    QTest::qWait(300); // the copy is under way, blocked on the pipe
    QElapsedTimer took;
    took.start();
    // Fires the guard's timeout at once instead of sitting out its interval. The direct connection
    // runs the call in this thread, so the time taken covers whatever the guard's handler does.
    QMetaObject::invokeMethod(work.guard(), "timeout", Qt::DirectConnection);
    const qint64 guardMs = took.elapsed();
    // The limit can tell the two cases apart: after the 300 ms wait the writer still sleeps for
    // about 1200 ms, so a guard that waited for the copy would take longer than 1000 ms.
    EXPECT_LT(guardMs, 1000) << "the guard waited for the copy";
    EXPECT_EQ(busyHidden, 1);
    EXPECT_FALSE(work.guard()->isActive());
    const bool done = yd::test::waitUntil([&] { return !lastToast().isEmpty(); }, 10000);
    // The join must come before the ASSERT: a failed ASSERT returns from the test, and destroying
    // a std::thread that is still joinable ends the whole program.
    writer.join();
    ASSERT_TRUE(done);
    // The copy still reports its target after the guard has fired, so hiding the indicator neither
    // cancels the job nor silences its result.
    EXPECT_EQ(lastToast(), target);
    EXPECT_TRUE(QFileInfo::exists(target));
}

TEST_F(FileWorkTest, SavingSeveralFilesNumbersTheCopiesAndToastsTheFirst)
{
    QStringList list;
    // The sizes 10, 11 and 12 tell the files apart, so the loop at the end can check that each
    // copy number belongs to the right source.
    for (int i = 0; i < 3; ++i)
        list << writeFile(pictureRoot + QStringLiteral("/p%1.png").arg(i), 10 + i);
    const QString folder = dir.file("F");
    QDir().mkpath(folder);
    // The last entry of the list is the target, the others are sources. With several sources it
    // serves as a pattern: x.png becomes x_1.png, x_2.png and x_3.png, and x.png itself is not a
    // name used.
    list << folder + "/x.png";
    FileManagementWork work;
    work.saveAs(list, false);
    // The copies are opened as soon as the toast shows, so it may not appear before the last of
    // them is written.
    ASSERT_TRUE(yd::test::waitUntil([&] { return !lastToast().isEmpty(); }));
    EXPECT_EQ(lastToast(), folder + "/x_1.png");
    for (int i = 0; i < 3; ++i) {
        QFile f(folder + QStringLiteral("/x_%1.png").arg(i + 1));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.size(), 10 + i);
    }
}

// Several files, and pictures, are copied as they are: under another
// extension they would be raw files named as another format, told as saved.
TEST_F(FileWorkTest, SeveralFilesUnderAnotherExtensionAreRefusedAndNothingIsWritten)
{
    const QString folder = dir.file("G");
    QDir().mkpath(folder);
    const QString rf1 = writeFile(videoRoot + "/a.rf", 30000), rf2 = writeFile(videoRoot + "/b.rf", 30000);
    const QString png = writeFile(pictureRoot + "/p.png"), jpg = writeFile(pictureRoot + "/q.jpg");
    struct Case {
        const char *what;
        QStringList list;
        bool video;
    };
    const Case cases[] = {
        {"recordings as mp4", {rf1, rf2, folder + "/clip.mp4"}, true},
        {"pictures as another kind", {png, png, folder + "/shot.bmp"}, false},
        {"one of them differs", {png, jpg, folder + "/shot.png"}, false},
        // Pictures have no converter: one alone is refused as well.
        {"one picture as another kind", {png, folder + "/shot.jpg"}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        lrtest::clearLastToast();
        FileManagementWork work;
        work.saveAs(c.list, c.video);
        // Read straight after saveAs() with no waiting: the refusal is decided in the call itself,
        // before any thread starts.
        EXPECT_EQ(lastToast(), "t3526");
        EXPECT_FALSE(work.thread_()->isRunning()) << "no copy started";
        EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
    }
}

TEST_F(FileWorkTest, AFailedCopyIsReportedAndNeverToastedAsDone)
{
    const QString source = writeFile(videoRoot + "/a.rf", 30000);
    const QString folder = dir.file("F");
    struct Case {
        const char *what;
        QStringList list;
        bool video;
    };
    // This call also creates the folder F, which the other targets in it rely on. Its 5 bytes are
    // what the last check looks for.
    writeFile(folder + "/taken.rf", 5);
    // Blocks the second of three numbered copies: y.png with three sources needs y_1, y_2 and y_3.
    // One failure among them is enough for the failure toast.
    writeFile(folder + "/y_2.png", 5);
    const QString pic = writeFile(pictureRoot + "/p.png");
    const Case cases[] = {
        {"single target exists", {source, folder + "/taken.rf"}, true},
        {"single source missing", {dir.file("nope.rf"), folder + "/new.rf"}, true},
        {"second numbered copy exists", {pic, pic, pic, folder + "/y.png"}, false},
        {"folder missing", {pic, dir.file("nowhere/z.png")}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        lrtest::clearLastToast();
        FileManagementWork work;
        work.saveAs(c.list, c.video);
        ASSERT_TRUE(yd::test::waitUntil([&] { return !lastToast().isEmpty(); }));
        EXPECT_EQ(lastToast(), "t3452");
    }
    QFile taken(folder + "/taken.rf");
    EXPECT_EQ(taken.size(), 5) << "an existing target is never overwritten";
}

TEST_F(FileWorkTest, DeletionAsksFirstAndRemovesOnlyRegularFilesInsideTheFolders)
{
    const QString picture = writeFile(pictureRoot + "/Manual Capture/20240305/a.jpg");
    const QString rec = writeFile(videoRoot + "/Manual Record/20240305/b.rf", 30000);
    // The picture beside b.rf with the same base name. It is not in the list handed over, yet it
    // must go together with its recording.
    const QString cover = writeFile(videoRoot + "/Manual Record/20240305/b.png");
    const QString outside = writeFile(dir.file("elsewhere/c.jpg"));
    // Starts with the picture root as text but leads out of it through "..", so comparing the
    // beginning of the path is not enough.
    const QString dotted = pictureRoot + "/../elsewhere/c.jpg";
    // A link that lies inside the folder while its file lies outside: neither may be deleted.
    const QString link = pictureRoot + "/link.jpg";
    ASSERT_TRUE(QFile::link(outside, link));
    // Here the last part of the path is a regular file and a folder on the way is the link, so
    // checking the file alone would not notice it.
    const QString linkedFolder = pictureRoot + "/linked";
    ASSERT_TRUE(QFile::link(dir.file("elsewhere"), linkedFolder));
    const QString folderItself = pictureRoot + "/Manual Capture";

    FileManagementWork work;
    QStringList asked;
    bool answer = false;
    // Replaces the message box. The answer is captured by reference, so the same worker can be
    // told no first and yes later.
    work.setConfirm([&](const QString &q) {
        asked << q;
        return answer;
    });
    QSignalSpy done(&work, &FileManagementWork::removeFileFinished);
    EXPECT_FALSE(work.confirmAndRemove({picture}, false));
    EXPECT_EQ(asked, QStringList{"t3454"});
    // Gives a deletion that was queued in spite of the no a chance to run, so the checks below
    // would notice it.
    QCoreApplication::processEvents();
    EXPECT_TRUE(QFileInfo::exists(picture)) << "a no leaves the file";
    EXPECT_EQ(done.count(), 0);

    answer = true;
    const QStringList refused{outside, dotted, link, linkedFolder + "/c.jpg", folderItself};
    EXPECT_TRUE(work.confirmAndRemove(QStringList{picture, rec} + refused, true));
    ASSERT_TRUE(done.wait(10000));
    // The signal names the two files that were asked for and removed. The cover goes too but is
    // not named.
    QStringList removed = done.first().first().toStringList();
    removed.sort();
    QStringList want{picture, rec};
    want.sort();
    EXPECT_EQ(removed, want);
    EXPECT_FALSE(QFileInfo::exists(picture));
    EXPECT_FALSE(QFileInfo::exists(rec));
    EXPECT_FALSE(QFileInfo::exists(cover));
    EXPECT_TRUE(QFileInfo::exists(outside));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(QFileInfo(folderItself).isDir());
    // Five entries were refused, and the toast is t3453 even though the other two files were
    // removed.
    EXPECT_EQ(lastToast(), "t3453");
}

TEST_F(FileWorkTest, ADeletionOfFilesAlreadyGoneIsNoFailure)
{
    FileManagementWork work;
    work.setConfirm([](const QString &) { return true; });
    QSignalSpy done(&work, &FileManagementWork::removeFileFinished);
    const QString gone = pictureRoot + "/Manual Capture/20240305/gone.jpg";
    work.confirmAndRemove({gone}, false);
    ASSERT_TRUE(done.wait(10000));
    // A file that no longer exists is reported as removed, so receivers of the signal see it just
    // like one deleted now, and no toast appears.
    EXPECT_EQ(done.first().first().toStringList(), QStringList{gone});
    EXPECT_TRUE(lastToast().isEmpty());
}

TEST_F(FileWorkTest, SavingARecordingUnderAnotherExtensionConvertsIt)
{
    const QString source = writeFile(videoRoot + "/Manual Record/20240305/" + fileName(12, "20240305101500", "rf"));
    const QString target = dir.file("b.mp4");
    struct Case {
        const char *what;
        const char *report; // null: the converter refuses
        bool deletedMode;
        QString toast;
        int stops;
    };
    // The stops column follows the starts: a conversion that began is stopped once, whether it
    // succeeded or not, while a refused one or one in deleted mode has nothing to stop.
    const Case cases[] = {
        {"done", "{\"progress\": 100}", false, target, 1},
        {"failed", "", false, "t613", 1},
        {"unreadable report", "not json", false, "t613", 1},
        {"refused", nullptr, false, "t613", 0},
        {"deleted channels", "{\"progress\": 100}", true, "t614", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        lrtest::clearLastToast();
        Converter::State state;
        if (!c.report)
            state.handle = nullptr;
        FileManagementWork work;
        work.setConverter(std::make_unique<Converter>(&state));
        work.setDeletedMode(c.deletedMode);
        work.saveAs({source, target}, true);
        // The two other cases put up their toast within saveAs(), so they skip the waiting and go
        // straight to the common checks.
        if (c.report && !c.deletedMode) {
            ASSERT_EQ(state.starts, 1);
            // saveAs() is given paths alone; the 12 comes from the first field of the source's
            // file name.
            EXPECT_EQ(state.channel, 12u);
            const QJsonObject o = QJsonDocument::fromJson(state.json).object();
            EXPECT_EQ(o.value("source file").toString(), source);
            EXPECT_EQ(o.value("target file").toString(), target);
            EXPECT_EQ(busyShown, 1);
            // Progress comes on the SDK's thread; a middle value changes nothing.
            std::thread sdk([&] {
                state.progress("{\"progress\": 40}", state.user);
                state.progress(c.report, state.user);
            });
            // Both reports are in before the event loop runs again. The toast then appears while
            // waitUntil waits, so the second report alone must decide the outcome.
            sdk.join();
            ASSERT_TRUE(yd::test::waitUntil([&] { return !lastToast().isEmpty(); }));
        }
        EXPECT_EQ(lastToast(), c.toast);
        EXPECT_EQ(state.stops, c.stops);
        EXPECT_FALSE(work.converting());
        EXPECT_FALSE(QFileInfo::exists(target)) << "a conversion is never a copy";
        // The counter belongs to the fixture and outlives the round; without the reset the next
        // case would count 2 where it expects 1.
        busyShown = 0;
    }
}

TEST_F(FileWorkTest, SavingARecordingUnderItsOwnExtensionCopiesIt)
{
    const QString source = writeFile(videoRoot + "/a.rf", 30000);
    Converter::State state;
    FileManagementWork work;
    work.setConverter(std::make_unique<Converter>(&state));
    work.saveAs({source, dir.file("b.rf")}, true);
    ASSERT_TRUE(yd::test::waitUntil([&] { return !lastToast().isEmpty(); }));
    EXPECT_EQ(lastToast(), dir.file("b.rf"));
    // A converter is set, but from rf to rf it must not be used; the full 30000 bytes show a plain
    // copy.
    EXPECT_EQ(state.starts, 0);
    EXPECT_EQ(QFileInfo(dir.file("b.rf")).size(), 30000);
}

TEST_F(FileWorkTest, AConversionStillRunningIsStoppedWithItsOwner)
{
    const QString source = writeFile(videoRoot + "/" + fileName(5, "20240305101500", "rf"));
    // Declared outside the inner block because it is read after the worker, and the converter with
    // it, is gone.
    Converter::State state;
    {
        FileManagementWork work;
        work.setConverter(std::make_unique<Converter>(&state));
        work.saveAs({source, dir.file("b.avi")}, true);
        ASSERT_TRUE(work.converting());
        // No event loop runs between this report and the end of the block, so the worker is
        // destroyed with the finished report still pending.
        state.progress("{\"progress\": 100}", state.user); // posted, never delivered
    }
    // Exactly one stop: the destructor must end the running conversion, and the pending report
    // must not end it a second time.
    EXPECT_EQ(state.stops, 1);
    // Delivers whatever is still queued. A report that reached past the destroyed worker would
    // show up here as a toast.
    QCoreApplication::processEvents();
    EXPECT_TRUE(lastToast().isEmpty());
}

TEST_F(FileWorkTest, TheDeletionQuestionIsTheYesNoBoxAndOnlyYesDeletes)
{
    const QString picture = writeFile(pictureRoot + "/Manual Capture/20240305/a.jpg");
    FileManagementWork work;
    QSignalSpy done(&work, &FileManagementWork::removeFileFinished);
    // No comes first, since the picture must survive that round for the second one to delete it.
    for (bool yes : {false, true}) {
        SCOPED_TRACE(yes);
        QString question;
        // The box runs its own loop; answer it once it shows.
        QTimer::singleShot(0, [&] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *frame = qobject_cast<Dialog_Base *>(w);
                auto *box = frame ? qobject_cast<Widget_ConfirmBox *>(frame->content()) : nullptr;
                // Skips other windows, and also a box from the first round that is hidden but not
                // yet destroyed.
                if (!box || !frame->isVisible())
                    continue;
                question = box->messageLabel()->text();
                QTest::mouseClick(yes ? box->yesButton() : box->cancelButton(), Qt::LeftButton);
            }
        });
        EXPECT_EQ(work.confirmAndRemove({picture}, false), yes);
        EXPECT_EQ(question, "t3454");
    }
    // Waits for the one deletion, started by the yes, before looking for the file.
    ASSERT_TRUE(done.wait(10000));
    EXPECT_FALSE(QFileInfo::exists(picture));
}
