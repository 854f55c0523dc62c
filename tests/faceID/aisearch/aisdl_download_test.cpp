// The event recording download: how an event's window is narrowed to the
// record files found and its bytes estimated, the file names (inside the
// chosen folder whatever the device is called); against the simulated
// recorder: one search per channel over its events, one task per event in
// the playback page's backup queue whose files ffprobe reads, refused rights
// and unknown channels, nothing found, a search that never ends, the
// device's logout and a missing playback page. The process runs away from
// UTC: event times are seconds since 1970 shown as UTC wall-clock times.

#include "../../playback/playback_fixture.h"

#include "aisearchhooks.h"
#include "devevents.h"
#include "deviceiteminfo.h"
#include "language_text.h"
#include "playbackbackupqueue.h"
#include "playbackcontrolsenv.h"
#include "playbackdownloadevents.h"
#include "widget_playback.h"
#include "ydbackupfacerecordwidget.h"
#include "ydchanneldata.h"
#include "ydcombobox.h"
#include "ydpbbackuprecordmodel.h"
#include "ydplayvideobackupwidget.h"
#include "widget_dialogbase.h"

#include <QDialog>
#include <QLabel>

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace playbacktest;
using yd::test::waitUntil;

namespace {

// Runs as a static initialiser, before main and so before a test can build a local time; tzset
// makes the C library take the new TZ up. Tehran is 3 h 30 min ahead of UTC in December, so a
// place that mixes local and UTC time shifts by 12600 seconds and misses the exact times compared
// below.
const bool kAisDlDownloadZone = [] {
    qputenv("TZ", "Asia/Tehran");
    tzset();
    // The dialogs end with a result the spies read.
    qRegisterMetaType<ResultType>("ResultType");
    return true;
}();

// The texts of the language file the program ships.
void aisdlDownloadTexts()
{
    // The function-local static loads the table on the first call; later calls from other tests in
    // the same process find it already there.
    static const bool loaded = [] {
        loadLanguageTable(yd::test::binDir() + "/Language/ENU.xml");
        return true;
    }();
    (void)loaded;
}

QString dlShots()
{
    const QString d = yd::test::binDir() + "/../screenshots/aisearch";
    QDir().mkpath(d);
    return QDir(d).absolutePath();
}

// Parses with the dialog's own wallClock, so expected times have the same time spec as those the
// dialog computes and compare equal without conversion.
QDateTime dlWall(const char *text) { return YdBackupFaceRecordWidget::wallClock(QLatin1String(text)); }

// The number an event record would carry for this wall-clock text; the tests add plain seconds to
// it to make later moments.
qint64 dlEpoch(const char *text) { return dlWall(text).toSecsSinceEpoch(); }

// The size is the whole file's; clipToFiles divides it by time, as if the bytes were spread evenly
// from begin to end.
FoundRecordFile dlFile(const char *begin, const char *end, quint32 size)
{
    FoundRecordFile f;
    f.begin = dlWall(begin);
    f.end = dlWall(end);
    f.size = size;
    return f;
}

TEST(EventDownloadClip, AWindowTakesTheShareOfEachFileItMeets)
{
    struct Case {
        const char *name;
        const char *begin, *end;
        QList<FoundRecordFile> files;
        quint64 estimate;
        const char *narrowedBegin, *narrowedEnd;
    };
    // The share is size times overlap over file length. The 900-byte file from 09:50 to 10:05 has
    // 5 of its 15 minutes inside, giving 300. With two files, 1 of 2 minutes of 120 gives 60, and
    // 2 of 12 minutes of 720 gives 120. The last two rows differ although both estimate 0: with no
    // file met the window stays as it was, while a file that just touches its begin narrows it to
    // zero length at 10:00:00.
    const QList<Case> cases{
        {"a file wholly inside counts whole", "2026-12-01 10:00:00", "2026-12-01 10:10:00",
         {dlFile("2026-12-01 10:02:00", "2026-12-01 10:05:00", 1800)}, 1800, "2026-12-01 10:02:00",
         "2026-12-01 10:05:00"},
        {"a file from before ending inside: its share", "2026-12-01 10:00:00", "2026-12-01 10:10:00",
         {dlFile("2026-12-01 09:50:00", "2026-12-01 10:05:00", 900)}, 300, "2026-12-01 10:00:00",
         "2026-12-01 10:05:00"},
        {"a window inside a long file", "2026-12-01 10:04:50", "2026-12-01 10:05:10",
         {dlFile("2026-12-01 10:00:00", "2026-12-01 10:10:00", 600 * 50000)}, 20 * 50000, "2026-12-01 10:04:50",
         "2026-12-01 10:05:10"},
        {"two files: both shares, the hull of both", "2026-12-01 10:00:00", "2026-12-01 10:10:00",
         {dlFile("2026-12-01 09:59:00", "2026-12-01 10:01:00", 120), dlFile("2026-12-01 10:08:00",
                                                                            "2026-12-01 10:20:00", 720)},
         60 + 120, "2026-12-01 10:00:00", "2026-12-01 10:10:00"},
        {"starting with the window and ending inside counts whole", "2026-12-01 10:00:00", "2026-12-01 10:10:00",
         {dlFile("2026-12-01 10:00:00", "2026-12-01 10:03:00", 77)}, 77, "2026-12-01 10:00:00",
         "2026-12-01 10:03:00"},
        {"no file meets the window: unchanged", "2026-12-01 12:00:00", "2026-12-01 12:00:20",
         {dlFile("2026-12-01 10:00:00", "2026-12-01 10:10:00", 600)}, 0, "2026-12-01 12:00:00",
         "2026-12-01 12:00:20"},
        {"a file ending where the window begins adds nothing", "2026-12-01 10:00:00", "2026-12-01 10:10:00",
         {dlFile("2026-12-01 09:50:00", "2026-12-01 10:00:00", 500)}, 0, "2026-12-01 10:00:00",
         "2026-12-01 10:00:00"},
    };
    for (const Case &c : cases) {
        // Both ends are in-out arguments that clipToFiles overwrites, so they are built afresh for
        // every case; the estimate is the return value.
        QDateTime b = dlWall(c.begin), e = dlWall(c.end);
        EXPECT_EQ(YdBackupFaceRecordWidget::clipToFiles(b, e, c.files), c.estimate) << c.name;
        EXPECT_EQ(b, dlWall(c.narrowedBegin)) << c.name;
        EXPECT_EQ(e, dlWall(c.narrowedEnd)) << c.name;
    }
}

TEST(EventDownloadNames, NamesCarryChannelDeviceAndWindowAndStayInTheFolder)
{
    const QDateTime b = dlWall("2026-12-01 10:04:50"), e = dlWall("2026-12-01 10:05:10");
    struct Case {
        const char *channel, *device;
        int format;
        const char *pattern;
    };
    // A name is channel, device, begin, end and 32 hex digits joined by underscores; an empty
    // device drops out together with its underscore. Formats 0, 1 and 2 end in rf, avi and mp4.
    // Hyphens and slashes are removed, and the dots this brings together shrink to one:
    // "../../etc/cron.d/x" becomes ".etccron.dx". The last channel literal is split because a hex
    // escape takes in every hex digit after it, so "\x01a" would be one character instead of two.
    const Case cases[] = {
        {"CH 01-A", "NVR-2", 1, "^CH 01A_NVR2_20261201 100450_20261201 100510_[0-9a-f]{32}\\.avi$"},
        {"gate", "", 2, "^gate_20261201 100450_20261201 100510_[0-9a-f]{32}\\.mp4$"},
        {"gate", "hall", 0, "^gate_hall_20261201 100450_20261201 100510_[0-9a-f]{32}\\.rf$"},
        {"../../etc/cron.d/x", "..\\..\\boot", 2, "^\\.etccron\\.dx_\\.boot_20261201 100450_"},
        // A NUL would cut the name short; no control character or character
        // a file name cannot hold gets through.
        {"g\x01" "a\x7f" "t<e>|*?\"\n", "n\tv\rr", 2, "^gate_nvr_20261201 100450_20261201 100510_[0-9a-f]{32}\\.mp4$"},
    };
    // Collects the names so that the count after the loop shows no two cases gave the same one.
    QSet<QString> names;
    for (const Case &c : cases) {
        const QString name = YdBackupFaceRecordWidget::taskFileName(c.channel, c.device, b, e, c.format);
        EXPECT_TRUE(QRegularExpression(c.pattern).match(name).hasMatch()) << name.toStdString();
        EXPECT_FALSE(name.contains('/')) << name.toStdString();
        EXPECT_FALSE(name.contains('\\')) << name.toStdString();
        EXPECT_FALSE(name.contains("..")) << name.toStdString();
        names << name;
    }
    EXPECT_EQ(names.size(), int(sizeof cases / sizeof cases[0]));
    // Identical arguments must still differ, which leaves the 32 hex digits to tell the names
    // apart. Without them, two tasks for the same camera and window would write to one file.
    EXPECT_NE(YdBackupFaceRecordWidget::taskFileName("a", "b", b, e, 2),
              YdBackupFaceRecordWidget::taskFileName("a", "b", b, e, 2))
        << "every task has a file of its own";

    yd::test::TempDir dir;
    // The folder's own spelling may vary: "/./" is resolved and both calls give the same absolute
    // path. The file part may not: a name that climbs out with ".." or goes down into a subfolder
    // gives an empty path, which a caller has to take as a refusal.
    EXPECT_EQ(YdBackupFaceRecordWidget::pathInFolder(dir.path(), "x.mp4"), QDir(dir.path()).absoluteFilePath("x.mp4"));
    EXPECT_EQ(YdBackupFaceRecordWidget::pathInFolder(dir.path() + "/./", "x.mp4"),
              QDir(dir.path()).absoluteFilePath("x.mp4"));
    EXPECT_TRUE(YdBackupFaceRecordWidget::pathInFolder(dir.path(), "../x.mp4").isEmpty());
    EXPECT_TRUE(YdBackupFaceRecordWidget::pathInFolder(dir.path(), "sub/x.mp4").isEmpty());
}

// ---- against the simulated recorder ----------------------------------------------------


class EventDownloadSim : public PlaybackSim {
protected:
    // Two channels; channel 0 recorded 10:00:00 to 10:10:00 and 12:00:00 to
    // 12:00:12 on 2026-12-01, channel 1 10:00:00 to 10:10:00.
    bool start(QJsonObject extra = {})
    {
        aisdlDownloadTexts();
        pbEnv.folder = dir.path();
        // Replaces a "records" entry the caller may have put in extra; other keys pass through.
        // Every size is the length in seconds times 50000, so an estimate can be checked as window
        // seconds times 50000 wherever the window lies inside a recording.
        extra["records"] = QJsonArray{
            QJsonObject{{"channel", 0}, {"begin", "2026-12-01 10:00:00"}, {"end", "2026-12-01 10:10:00"}, {"type", 1},
                        {"size", 600 * 50000}},
            QJsonObject{{"channel", 0}, {"begin", "2026-12-01 12:00:00"}, {"end", "2026-12-01 12:00:12"}, {"type", 1},
                        {"size", 12 * 50000}},
            QJsonObject{{"channel", 1}, {"begin", "2026-12-01 10:00:00"}, {"end", "2026-12-01 10:10:00"}, {"type", 1},
                        {"size", 600 * 50000}}};
        extra["download_max_seconds"] = 600;
        if (!startDevice(2, extra))
            return false;
        // Both channels lead to the one device, as the dialog is given a single device for events
        // of either channel.
        pbEnv.deviceFor[channel(0)] = device.get();
        pbEnv.deviceFor[channel(1)] = device.get();
        buildTree();
        // The page is looked up when the hook is called, not here, so start() may run before
        // makePage(). A test that never calls makePage() hands out null.
        YdBackupFaceRecordWidget::Hooks::get().openPlaybackPage = [this]() -> QWidget * { return page.get(); };
        return true;
    }
    void TearDown() override
    {
        // The hook captures this fixture, so it is cleared before anything is destroyed; left in
        // place it would point at a dead object in the next test. The dialog goes next, then the
        // page, and the base teardown runs last because the dialog was built on the device's raw
        // pointer.
        YdBackupFaceRecordWidget::Hooks::get().openPlaybackPage = nullptr;
        dialog.reset();
        page.reset();
        PlaybackSim::TearDown();
    }
    void makePage()
    {
        // The backup tab's type and the tree hook are set first, so that both are in place when
        // the page is constructed.
        ydPlayVideoBackupWidget::install();
        Widget_Playback::hooks().tree = [this] { return tree.get(); };
        page = std::make_unique<Widget_Playback>();
        page->resize(1273, 832);
        page->show();
    }
    ydPBBackupRecordModel *queue() const
    {
        // Gives null when there is no page or when the backup tab is not a
        // ydPlayVideoBackupWidget. The model belongs to the page's side, so the pointer must not
        // be kept beyond the page.
        auto *backup = page ? dynamic_cast<ydPlayVideoBackupWidget *>(page->tabOfText(Widget_Playback::kTextBackup))
                            : nullptr;
        return backup ? backup->queue()->model() : nullptr;
    }
    QJsonObject item(int chn, const QJsonValue &start, const QJsonValue &end)
    {
        // Times are taken as JSON values so that a test can pass a number or a decimal text. The
        // channel must be 0 or 1, since its name is read from the tree; tests with other channels
        // build the object by hand.
        return QJsonObject{{"Chn", chn}, {"StrChn", channel(chn)->name()}, {"StartTime", start}, {"EndTime", end}};
    }
    // Opens the dialog on the items and presses OK with MP4 into the test's folder.
    QSignalSpy *open(const QList<QJsonObject> &items, int format = 2)
    {
        // Assigning the new dialog destroys the one from an earlier call, so pointers or
        // references into that dialog end here.
        dialog = std::make_unique<YdBackupFaceRecordWidget>(items, device.get());
        dialog->show();
        // The spy has to be attached before OK is pressed: with a device that has no connection
        // the dialog ends inside the click itself, and a later spy would miss it.
        done = std::make_unique<QSignalSpy>(dialog.get(), &Widget_DialogBase::doneRequest);
        // The folder goes in as the first entry and is then selected explicitly, so the download
        // does not depend on what the box offered before.
        dialog->folderBox()->insertItem(0, dir.path());
        dialog->folderBox()->setCurrentIndex(0);
        dialog->formatButton(format)->setChecked(true);
        QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
        return done.get();
    }
    // Runs the event loop until the dialog has reported an end. Without it no reply from the
    // recorder would be delivered, so checks placed before this call see the state right after the
    // click.
    bool ended() { return waitUntil([&] { return done->count() > 0; }, 30000); }
    // The first argument of the first end signal: 1 when tasks were handed over, 0 when the dialog
    // ended without any. The value -99 stands for no end so far and keeps that case apart from 0.
    int result() const { return done->isEmpty() ? -99 : done->first().at(0).toInt(); }

    std::unique_ptr<Widget_Playback> page;
    std::unique_ptr<YdBackupFaceRecordWidget> dialog;
    std::unique_ptr<QSignalSpy> done;
};

TEST_F(EventDownloadSim, OneSearchPerChannelAndOneDownloadPerEventReadBackByFfprobe)
{
    ASSERT_TRUE(start());
    makePage();
    ASSERT_NE(queue(), nullptr);
    // Two events of channel 0 five minutes apart, one of channel 1; the
    // first event's times come as text, the others as numbers.
    const qint64 a = dlEpoch("2026-12-01 10:02:00"), b = dlEpoch("2026-12-01 10:07:00");
    const qint64 c = dlEpoch("2026-12-01 10:04:00");
    open({item(0, QString::number(a), QString::number(a + 2)), item(0, double(b), double(b)),
          item(1, double(c), double(c + 1))});
    // Checked before the event loop runs: the click itself has to lock the inputs, or a second OK
    // could start the searches again. Cancel stays usable.
    EXPECT_FALSE(dialog->okButton()->isEnabled());
    EXPECT_FALSE(dialog->folderBox()->isEnabled());
    EXPECT_TRUE(dialog->cancelButton()->isEnabled());
    EXPECT_EQ(dialog->openSearches(), 2) << "one search per channel";
    ASSERT_EQ(dialog->channelRecords().size(), 2);
    // The search of a channel runs from its earliest padded begin to its latest padded end.
    // Channel 0 therefore covers 10:01:50 to 10:07:10 in one go, including the minutes between its
    // two events.
    EXPECT_EQ(dialog->channelRecords().value(0).begin, dlWall("2026-12-01 10:01:50"));
    EXPECT_EQ(dialog->channelRecords().value(0).end, dlWall("2026-12-01 10:07:10"));
    ASSERT_EQ(dialog->itemRecords().size(), 3);
    EXPECT_EQ(dialog->itemRecords().at(0).begin, dlWall("2026-12-01 10:01:50")) << "a decimal text reads as a number";
    EXPECT_EQ(dialog->itemRecords().at(0).end, dlWall("2026-12-01 10:02:12"));

    ASSERT_TRUE(ended());
    EXPECT_EQ(result(), 1);
    EXPECT_EQ(dialog->openSearches(), 0) << "the searches are stopped";
    // A reference into the dialog, valid as long as this dialog lives; the loops below rely on it
    // while the downloads run.
    const QList<RecordBackupTask> &tasks = dialog->handedTasks();
    ASSERT_EQ(tasks.size(), 3);
    const struct {
        int channel;
        const char *begin, *end;
    } windows[] = {{0, "2026-12-01 10:01:50", "2026-12-01 10:02:12"},
                   {0, "2026-12-01 10:06:50", "2026-12-01 10:07:10"},
                   {1, "2026-12-01 10:03:50", "2026-12-01 10:04:11"}};
    // Tasks come in the order of the events. The windows lie wholly inside the recordings and so
    // are not narrowed: the first is 22 seconds long and is estimated at 22 * 50000 = 1100000
    // bytes.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(tasks.at(i).channelNumber, windows[i].channel) << i;
        EXPECT_EQ(tasks.at(i).begin, dlWall(windows[i].begin)) << i;
        EXPECT_EQ(tasks.at(i).end, dlWall(windows[i].end)) << i;
        EXPECT_EQ(tasks.at(i).size, quint64(tasks.at(i).begin.secsTo(tasks.at(i).end)) * 50000u) << i;
        EXPECT_EQ(QFileInfo(tasks.at(i).targetPath).absolutePath(), QDir(dir.path()).absolutePath()) << i;
        EXPECT_TRUE(tasks.at(i).targetPath.endsWith(".mp4")) << i;
        EXPECT_EQ(tasks.at(i).recordTypeBits, -1);
        EXPECT_EQ(tasks.at(i).extendedTypes, QJsonArray{-1});
    }
    EXPECT_EQ(page->tabWidget()->tabText(page->tabWidget()->currentIndex()), languageText(Widget_Playback::kTextBackup))
        << "the backup list is shown";
    ydPBBackupRecordModel *m = queue();
    ASSERT_EQ(m->rowCount(), 3);
    for (int row = 0; row < 3; ++row) {
        // Waits for any final state and compares afterwards, so a failed download is reported at
        // once instead of using up the 90 seconds.
        ASSERT_TRUE(waitUntil([&] { return DownloadState::isEnd(m->task(row)->state); }, 90000)) << row;
        EXPECT_EQ(m->task(row)->state, DownloadState::Finished) << row;
        const VideoProbe p = probeVideo(tasks.at(row).targetPath);
        EXPECT_EQ(p.codec, "h264") << row;
        // The lengths expected are 22, 20 and 21 seconds; the tolerance leaves room for a cut that
        // does not fall exactly on the requested second.
        EXPECT_NEAR(p.duration, tasks.at(row).begin.secsTo(tasks.at(row).end), 1.5) << row;
    }
    // Asks the recorder what it was told to send, which catches extra downloads, or a wrong begin,
    // that the finished files alone would not show.
    const QJsonArray downloads = sim.command("sdk", "stats").value("downloads").toArray();
    ASSERT_EQ(downloads.size(), 3);
    EXPECT_EQ(downloads.at(1).toObject().value("begin").toString(), "2026-12-01 10:06:50");
}

TEST_F(EventDownloadSim, RefusedAndUnknownChannelsAndEmptyWindowsGiveNoTask)
{
    ASSERT_TRUE(start());
    makePage();
    struct Case {
        const char *name;
        QList<PlaybackRight> denied;
        int chn;
        const char *at;
        int toast;            // the text shown; 0 none of these
        bool refusedToast;
    };
    // The first three are refused and name the channel in a toast. The last passes the rights but
    // lies hours after channel 1's recording, which ended at 10:10, so its search comes back empty
    // and text 151 is shown.
    const QList<Case> cases{
        {"no download right", {PlaybackRight::Download}, 0, "2026-12-01 10:05:00", 0, true},
        {"no playback right", {PlaybackRight::Playback}, 0, "2026-12-01 10:05:00", 0, true},
        {"a channel the device does not have", {}, 5, "2026-12-01 10:05:00", 0, true},
        {"no recording around the event", {}, 1, "2026-12-01 15:00:00", 151, false},
    };
    for (const Case &c : cases) {
        // Toasts pile up in the shared environment; without clearing, a text from an earlier case
        // would satisfy this one or break its check that text 151 is absent.
        pbEnv.toasts.clear();
        pbEnv.denied = c.denied;
        QJsonObject it{{"Chn", c.chn}, {"StrChn", QString("cam %1").arg(c.chn)},
                       {"StartTime", double(dlEpoch(c.at))}, {"EndTime", double(dlEpoch(c.at))}};
        open({it});
        ASSERT_TRUE(ended()) << c.name;
        EXPECT_EQ(result(), 0) << c.name;
        if (c.refusedToast) {
            // The refusal carries the tree's name for channels 0 and 1. Channel 5 has no entry
            // there, so the event's own "cam 5" is expected.
            const QString expected = languageText(2426).arg(c.chn < 2 ? channel(c.chn)->name() : QString("cam %1").arg(c.chn));
            EXPECT_TRUE(pbEnv.sawToast(expected)) << c.name;
            EXPECT_FALSE(pbEnv.sawToast(languageText(151))) << c.name << ": the refusal was said";
        }
        if (c.toast) {
            EXPECT_TRUE(pbEnv.sawToast(languageText(c.toast))) << c.name;
        }
        EXPECT_EQ(queue()->rowCount(), 0) << c.name;
        EXPECT_EQ(dialog->openSearches(), 0) << c.name;
    }
    // An empty folder is said and nothing starts.
    pbEnv.denied.clear();
    pbEnv.toasts.clear();
    // The shared spy still belongs to the previous dialog, so this dialog gets one of its own. The
    // rights were cleared above, which leaves the empty folder as the reason to stop.
    dialog = std::make_unique<YdBackupFaceRecordWidget>(QList<QJsonObject>{item(0, 1, 2)}, device.get());
    QSignalSpy ends(dialog.get(), &Widget_DialogBase::doneRequest);
    dialog->folderBox()->insertItem(0, QString());
    dialog->folderBox()->setCurrentIndex(0);
    QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    EXPECT_TRUE(pbEnv.sawToast(languageText(2416)));
    // OK stays enabled and no end is signalled, so the user can pick a folder and try again in the
    // same dialog.
    EXPECT_TRUE(dialog->okButton()->isEnabled());
    EXPECT_EQ(ends.count(), 0);
}

TEST_F(EventDownloadSim, ASearchThatNeverEndsTimesOutWithWhatArrived)
{
    // Channel 1's search never reports its end, so the dialog can finish by its timeout alone.
    ASSERT_TRUE(start({{"search_silent_channels", QJsonArray{1}}}));
    makePage();
    const qint64 a = dlEpoch("2026-12-01 10:05:00");
    dialog = std::make_unique<YdBackupFaceRecordWidget>(
        QList<QJsonObject>{item(0, double(a), double(a)), item(1, double(a), double(a))}, device.get());
    // Has to be set before OK starts the searches, which is why this test does not use open().
    // Three seconds is well under the 30 that ended() waits.
    dialog->setSearchTimeoutMs(3000);
    done = std::make_unique<QSignalSpy>(dialog.get(), &Widget_DialogBase::doneRequest);
    dialog->folderBox()->insertItem(0, dir.path());
    dialog->folderBox()->setCurrentIndex(0);
    dialog->formatButton(2)->setChecked(true);
    QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    EXPECT_EQ(dialog->openSearches(), 2);
    ASSERT_TRUE(ended());
    EXPECT_EQ(result(), 1);
    ASSERT_EQ(dialog->handedTasks().size(), 1) << "the silent channel found nothing";
    EXPECT_EQ(dialog->handedTasks().first().channelNumber, 0);
    EXPECT_EQ(dialog->openSearches(), 0) << "the silent search is stopped too";
    EXPECT_EQ(sim.command("sdk", "stats").value("silent_searches").toArray(), QJsonArray{1});
}

// Hands the dialog each end of a search (an event without text) as the
// given text instead, as a device that ends with an empty object would.
class DlEndAsText : public QObject {
public:
    explicit DlEndAsText(const char *text) : m_text(text) {}
    int replaced = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The type is tested first, so the cast is reached just for events of the matching kind.
        // An event with text carries results and passes through. The replacement carries text as
        // well, so it is not caught again when it arrives here, and the exchange cannot loop.
        if (int(event->type()) != DevEventType::RecordSearchByDay || static_cast<QDevDataEvent *>(event)->data)
            return false;
        ++replaced;
        // The event queue takes ownership of the posted event. The user value is carried over from
        // the original, so the dialog can still tell which search has ended.
        QCoreApplication::postEvent(watched, new QDevDataEvent(DevEventType::RecordSearchByDay, m_text.constData(),
                                                               static_cast<QDevDataEvent *>(event)->user));
        // Swallows the original; if it got through, the search would end by the ordinary way and
        // the text form would not be tested.
        return true;
    }

private:
    QByteArray m_text;
};

// Face and object records carry no camera name: their files and rows are
// named by the tree's name of the channel; a plate record keeps its own.
TEST_F(EventDownloadSim, EveryEventIsNamedByItsCamera)
{
    ASSERT_TRUE(start());
    makePage();
    struct Case {
        const char *what;
        int chn;
        QString strChn;   // empty: the record has none
        QString name;
    };
    const QList<Case> cases{
        {"a snapped face", 0, QString(), channel(0)->name()},
        {"a snapped person", 1, QString(), channel(1)->name()},
        {"a plate naming its camera", 0, "Gate", "Gate"},
    };
    // With an empty name the prefix check below would shrink to a leading underscore and say
    // nothing about the camera.
    ASSERT_FALSE(channel(0)->name().isEmpty());
    QList<QJsonObject> items;
    const qint64 a = dlEpoch("2026-12-01 10:05:00");
    for (const Case &c : cases) {
        QJsonObject it{{"Chn", c.chn}, {"StartTime", double(a)}, {"EndTime", double(a + 2)}};
        // The key is left out altogether rather than set to an empty text, as in a record that has
        // no camera name.
        if (!c.strChn.isEmpty())
            it.insert("StrChn", c.strChn);
        items << it;
    }
    open(items);
    ASSERT_TRUE(ended());
    ASSERT_EQ(result(), 1);
    const QList<RecordBackupTask> &tasks = dialog->handedTasks();
    ASSERT_EQ(tasks.size(), cases.size());
    ydPBBackupRecordModel *m = queue();
    ASSERT_EQ(m->rowCount(), cases.size());
    for (int i = 0; i < cases.size(); ++i) {
        const Case &c = cases.at(i);
        // The name has to agree in three places: the task, the start of the file name and the
        // queue's row. The file name check compares the raw name, so it needs names free of
        // characters that taskFileName drops, such as hyphens.
        EXPECT_EQ(tasks.at(i).channelName, c.name) << c.what;
        EXPECT_TRUE(QFileInfo(tasks.at(i).targetPath).fileName().startsWith(c.name + "_")) << c.what << " "
            << tasks.at(i).targetPath.toStdString();
        EXPECT_EQ(m->task(i)->channelName, c.name) << c.what;
    }
}

TEST_F(EventDownloadSim, AnEmptyObjectEndsASearch)
{
    ASSERT_TRUE(start());
    makePage();
    const qint64 a = dlEpoch("2026-12-01 10:05:00");
    // An object with spaces inside and around it and an empty array must count as an end just as
    // "{}" does.
    for (const char *endText : {"{}", " { } ", "[]"}) {
        dialog = std::make_unique<YdBackupFaceRecordWidget>(
            QList<QJsonObject>{item(0, double(a), double(a)), item(1, double(a), double(a))}, device.get());
        // Far beyond the wait below: only the ends themselves may finish it.
        dialog->setSearchTimeoutMs(120000);
        DlEndAsText filter(endText);
        dialog->installEventFilter(&filter);
        done = std::make_unique<QSignalSpy>(dialog.get(), &Widget_DialogBase::doneRequest);
        dialog->folderBox()->insertItem(0, dir.path());
        dialog->folderBox()->setCurrentIndex(0);
        dialog->formatButton(2)->setChecked(true);
        QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
        EXPECT_EQ(dialog->openSearches(), 2) << endText;
        ASSERT_TRUE(ended()) << endText;
        // One end for each of the two channels. A lower count would mean a search finished without
        // the replaced text, and the case would prove nothing.
        EXPECT_EQ(filter.replaced, 2) << endText;
        EXPECT_EQ(result(), 1) << endText;
        EXPECT_EQ(dialog->handedTasks().size(), 2) << endText;
        EXPECT_EQ(dialog->openSearches(), 0) << endText;
        // The filter is a local of this loop pass while the dialog lives on into the next, so it
        // is taken off before it goes out of scope.
        dialog->removeEventFilter(&filter);
    }
}

TEST_F(EventDownloadSim, LogoutCancelAndAMissingPlaybackPageEndWithoutTasks)
{
    // Channel 0 stays silent, so the dialog is sure to be still searching when the logout or the
    // cancel comes.
    ASSERT_TRUE(start({{"search_silent_channels", QJsonArray{0}}}));
    const qint64 a = dlEpoch("2026-12-01 10:05:00");
    // A channel's logout leaves the dialog open; the device's ends it.
    open({item(0, double(a), double(a))});
    EXPECT_EQ(dialog->openSearches(), 1);
    // Emitted directly on the device, so the dialog reacts within the call and the count can be
    // read on the next line. Second argument 3 stands for one channel, -1 for the whole device.
    emit device->DevLogout(qulonglong(device->m_id), 3);
    EXPECT_EQ(done->count(), 0);
    emit device->DevLogout(qulonglong(device->m_id), -1);
    ASSERT_EQ(done->count(), 1);
    EXPECT_EQ(result(), 0);
    EXPECT_TRUE(pbEnv.sawToast(languageText(1720)));
    EXPECT_EQ(dialog->openSearches(), 0);

    // Cancel while searching ends with 0; closing stops the search.
    open({item(0, double(a), double(a))});
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    ASSERT_EQ(done->count(), 1);
    EXPECT_EQ(result(), 0);
    dialog.reset();

    // Found recordings but no playback page to take them: a failure.
    sim.command("sdk", "set", {{"config", QJsonObject{{"search_silent_channels", QJsonArray{}}}}});
    pbEnv.toasts.clear();
    YdBackupFaceRecordWidget::Hooks::get().openPlaybackPage = [] { return nullptr; };
    open({item(0, double(a), double(a))});
    ASSERT_TRUE(ended());
    EXPECT_EQ(result(), 0);
    EXPECT_TRUE(dialog->handedTasks().isEmpty());
    EXPECT_TRUE(pbEnv.sawToast(languageText(2263)));

    // A device without its connection starts no search: nothing found.
    dialog.reset();
    // The wait matters because the connection need not be gone when logout() returns, and a dialog
    // opened too early would still start a search.
    device->logout();
    ASSERT_TRUE(waitUntil([&] { return device->connection() == nullptr; }, 10000));
    pbEnv.toasts.clear();
    open({item(0, double(a), double(a))});
    // No event loop has run since the click: with no search to wait for, the dialog ends at once,
    // and no channel window was recorded.
    ASSERT_EQ(done->count(), 1);
    EXPECT_EQ(result(), 0);
    EXPECT_EQ(dialog->openSearches(), 0);
    EXPECT_TRUE(dialog->channelRecords().isEmpty());
    EXPECT_TRUE(pbEnv.sawToast(languageText(151)));
}

// The reduced-AI edition, whose device names its AI playback stream,
// searches and downloads that stream; the other customer switch does not.
TEST_F(EventDownloadSim, TheDevicesAiPlaybackStreamIsSearchedInThatEdition)
{
    ASSERT_TRUE(start());
    makePage();
    // The switches are global to the process. A destructor resets them even when an ASSERT leaves
    // the test early, so later tests do not run in the wrong edition.
    struct Restore {
        ~Restore()
        {
            playbackControlFlags().customerKoral = false;
            AiSearchSwitches::get().customerReducedAi = false;
        }
    } restore;
    struct Case {
        const char *what;
        bool reducedAi;
        bool otherCustomer;
        int streamType;   // the device's AI playback stream
        int wantSub;
    };
    // The sub stream is expected in just one row: it takes both the reduced-AI switch and a device
    // that names stream 1. Either condition alone gives 0.
    const Case cases[] = {
        {"standard edition", false, false, 1, 0},
        {"reduced-AI edition", true, false, 1, 1},
        {"reduced-AI edition, no AI stream named", true, false, 0, 0},
        {"the other customer switch", false, true, 1, 0},
    };
    const qint64 a = dlEpoch("2026-12-01 10:05:00");
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        AiSearchSwitches::get().customerReducedAi = c.reducedAi;
        playbackControlFlags().customerKoral = c.otherCustomer;
        device->m_aiPlaybackStreamType = c.streamType;
        // Every case moves its event on by a minute, from 10:05 to 10:08, so the windows differ
        // while staying inside the recording that ends at 10:10.
        open({item(0, double(a + n * 60), double(a + n * 60))});
        ++n;
        ASSERT_TRUE(ended());
        EXPECT_EQ(result(), 1);
        // The flag used for the search and the stream in the task are checked together; if they
        // differed, the download would ask for a stream that was not the one searched.
        EXPECT_EQ(dialog->subStreamFlag(), c.wantSub);
        ASSERT_EQ(dialog->handedTasks().size(), 1);
        EXPECT_EQ(dialog->handedTasks().first().streamType, c.wantSub);
    }
}

// Our own record format asks whether to protect the files before the tasks
// join the queue; declining queues them without a password.
TEST_F(EventDownloadSim, ThePrivateFormatAsksForProtectionFirst)
{
    ASSERT_TRUE(start());
    makePage();
    QStringList asked;
    // Stands in for the user on modal dialogs: it notes the question of a confirm box and declines
    // with -1. A dialog without such a box is declined too but leaves no entry in the list.
    pbEnv.answer = [&](QDialog *d) {
        if (auto *box = d->findChild<Widget_ConfirmBox *>())
            asked << box->messageLabel()->text();
        return -1;
    };
    const qint64 a = dlEpoch("2026-12-01 10:05:00");
    open({item(0, double(a), double(a))}, 0);
    ASSERT_TRUE(ended());
    EXPECT_EQ(result(), 1);
    // Compares the whole list, so a second question would fail as well as a missing one.
    EXPECT_EQ(asked, QStringList{languageText(2399)});
    ASSERT_EQ(queue()->rowCount(), 1);
    EXPECT_TRUE(queue()->task(0)->targetPath.endsWith(".rf"));
    EXPECT_TRUE(queue()->task(0)->password.isEmpty());
    EXPECT_EQ(queue()->task(0)->kind, 1) << "downloaded by time";
}

TEST_F(EventDownloadSim, TheFormShowsItsChoicesAndTheSavedFormat)
{
    ASSERT_TRUE(start());
    // A plain local dialog, as nothing is started here; the event's times 1 and 2 are arbitrary.
    YdBackupFaceRecordWidget w({item(0, 1, 2)}, device.get());
    w.resize(482, 232);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QStringList offsets;
    // Joins the shown text with the stored seconds, so an entry whose label and value disagree,
    // such as 1Min with a value other than 60, is caught.
    for (int i = 0; i < w.preBox()->count(); ++i)
        offsets << QString("%1=%2").arg(w.preBox()->itemText(i)).arg(w.preBox()->itemData(i).toInt());
    EXPECT_EQ(offsets, (QStringList{"5s=5", "10s=10", "30s=30", "1Min=60", "2Min=120"}));
    // These defaults are what the padded windows in the other tests are computed from; changing
    // them shifts those expected times.
    EXPECT_EQ(w.preBox()->currentData().toInt(), 10);
    EXPECT_EQ(w.postBox()->currentData().toInt(), 10);
    EXPECT_EQ(w.okButton()->text(), languageText(715));
    EXPECT_EQ(w.cancelButton()->text(), languageText(28));
    EXPECT_FALSE(w.tipsLabel()->text().isEmpty());
    EXPECT_TRUE(w.tipsLabel()->wordWrap());
    EXPECT_TRUE(w.grab().save(QDir(dlShots()).filePath("event_download.png")));
}

} // namespace
