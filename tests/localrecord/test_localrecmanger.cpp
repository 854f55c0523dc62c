// The local record page: the overwrite choice and its setting, start and
// stop of the ticked channels with their refusals, the disk row editor,
// column widths, the record-all key, and the screenshots of the page.
#include "localrecord_fakedevices.h"
#include "localrecord_fixture.h"

#include "localrecoperatmodel.h"
#include "localrecordhooks.h"
#include "localrecordschedulemodelmng.h"
#include "services_env.h"
#include "yd_clock.h"
#include "ydchanneldata.h"
#include "ydcombobox.h"
#include "yddiskworkthread.h"
#include "ydequipmentheadview.h"
#include "ydlocaldiskmng.h"
#include "ydlocalrecdiskmodel.h"
#include "ydlocalrecmanger.h"
#include "ydlocalrecordfileinfosmng.h"
#include "ydlocalrecordoperator.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QMutexLocker>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <atomic>

namespace recmanger_test {

using lrtest::FakeDevices;

class RecManagerPage : public lrtest::LocalDbTest {
protected:
    void SetUp() override
    {
        LocalDbTest::SetUp();
        diskJob.setDiskModel(&disks);
        model.setScheduleManager(&schedules);
    }
    void TearDown() override
    {
        yd::services::setCustomerFlagLookup({});
        localRecordDiskRowEditor() = nullptr;
        LocalDbTest::TearDown();
    }
    void enrol(quint64 id, int check)
    {
        setLocalRecordMarks(devices.addChannel(id, QString("ch%1").arg(id), 0), LocalRecordMarks{kNoStrategy, check, false});
        model.setChannelStatus(id, LocalRecStatus::Enrolled);
    }
    // Makes `path` the current disk.
    void currentDisk(const QString &path)
    {
        QMutexLocker lock(&diskListMutex);
        SavePathInfo info;
        info.path = path;
        info.status = SavePathInfo::Current;
        info.custom = true;
        disks.records().append(info);
    }
    QVariant storedOverwrite() { return Model_Settings::qsettings()->value("localRecord/overwriteIndex"); }
    void shoot(QWidget &w, const QString &name)
    {
        const QString folder = yd::test::binDir() + "/../screenshots/localrecord";
        QDir().mkpath(folder);
        w.grab().save(folder + "/" + name + ".png");
    }

    yd::ManualClock clock{QDateTime(QDate(2024, 3, 11), QTime(10, 0))};
    yd::ScopedClock useClock{clock};
    FakeDevices devices;
    localrecordscheduleModelMng schedules;
    LocalRecOperatModel model;
    LocalRecShowModel show;
    YdLocalRecordFileInfosMng files;
    YdLocalRecordOperator op{&model, &show, &schedules, &files};
    ydLocalRecDiskModel disks;
    ydLocalDiskMng diskJob;
};

TEST_F(RecManagerPage, TheOverwriteChoiceShowsTheSettingAndWritesOnlyAChoice)
{
    struct Case {
        bool flag;
        int stored;
        int items;
        int selected; // -1 none
    } cases[] = {{false, 0, 10, 1}, {true, 0, 11, 1}, {false, 5, 10, -1}, {false, 30, 10, 6}, {true, 2, 11, 3}};
    for (const Case &c : cases) {
        yd::services::setCustomerFlagLookup([flag = c.flag](int) { return flag; });
        set(settings()->localRecordOverwriteIndex, c.stored);
        ydLocalRecManger page(nullptr, &model, &disks, &diskJob);
        EXPECT_EQ(page.overwriteChoice()->count(), c.items) << c.stored;
        EXPECT_EQ(page.overwriteChoice()->currentIndex(), c.selected) << c.stored;
        EXPECT_EQ(storedOverwrite().toInt(), c.stored) << "opening the page writes nothing";
    }
    ydLocalRecManger page(nullptr, &model, &disks, &diskJob);
    page.overwriteChoice()->setCurrentIndex(0);
    EXPECT_EQ(storedOverwrite().toInt(), -1);
    page.overwriteChoice()->setCurrentIndex(page.overwriteChoice()->count() - 1);
    EXPECT_EQ(storedOverwrite().toInt(), 365);
}

// Style sheets and the page's own lookups find the two tables by name.
TEST_F(RecManagerPage, TheTablesCarryTheirObjectNames)
{
    ydLocalRecManger page(nullptr, &model, &disks, &diskJob);
    const struct {
        const char *name;
        QTableView *table;
    } cases[] = {{"m_pTableDisk", page.diskTable()}, {"m_pTableRecord", page.recordTable()}};
    for (const auto &c : cases)
        EXPECT_EQ(page.findChild<QTableView *>(c.name), c.table) << c.name;
}

TEST_F(RecManagerPage, StartNeedsADiskAndATickAndStartsTheTickedChannels)
{
    enrol(1, 2);
    enrol(2, 0);
    ydLocalRecManger page(nullptr, &model, &disks, &diskJob);
    page.resize(900, 600);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    EXPECT_EQ(page.recordHeader()->checkState(), 1);

    page.startButton()->click();
    EXPECT_EQ(lastToast(), "t1021");
    EXPECT_EQ(model.startedCount(), 0);

    currentDisk(dir.file("rec"));
    page.recordHeader()->onCheckStateChangeToTable(0);
    lrtest::clearLastToast();
    page.startButton()->click();
    EXPECT_EQ(lastToast(), "t2237");
    EXPECT_EQ(model.startedCount(), 0);

    page.recordHeader()->onCheckStateChangeToTable(1);
    page.startButton()->click();
    EXPECT_EQ(model.startedCount(), 1);
    EXPECT_EQ(model.statusOf(1), LocalRecStatus::Waiting);
    EXPECT_EQ(model.recordRootPath(), dir.file("rec"));
    EXPECT_EQ(page.recordTable()->model()->index(0, 5).data().toString(), "t1057");
    shoot(page, "manager");
}

TEST_F(RecManagerPage, StopKeepsBothButtonsOffUntilTheStopHasRun)
{
    enrol(1, 2);
    ydLocalRecManger page(nullptr, &model, &disks, &diskJob);
    lrtest::clearLastToast();
    page.recordHeader()->onCheckStateChangeToTable(0);
    page.stopButton()->click();
    EXPECT_EQ(lastToast(), "t2237");
    EXPECT_TRUE(page.stopButton()->isEnabled());

    // The recorder's worker runs the stop: until then both buttons stay off.
    op.startScheduler(&diskJob, &disks);
    // The worker announces the end; counted on this thread, after the page's
    // own handler (connected first), so the count is read where it is kept.
    int completions = 0;
    QObject::connect(&model, &LocalRecOperatModel::StopRecordComplete, &page, [&completions] { ++completions; });
    page.recordHeader()->onCheckStateChangeToTable(2);
    {
        std::lock_guard<std::recursive_mutex> hold(model.recordLock());
        page.stopButton()->click();
        EXPECT_FALSE(page.startButton()->isEnabled());
        EXPECT_FALSE(page.stopButton()->isEnabled());
    }
    // The completion may come before a wait could start: poll for it.
    ASSERT_TRUE(yd::test::waitUntil([&] { return completions > 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(page.startButton()->isEnabled());
    EXPECT_TRUE(page.stopButton()->isEnabled());
    op.worker()->exitThread();
}

// The recorder's runs read every row's marks on its worker, under the record
// lock; rows ticked and unticked on the page while a run goes on are written
// under the same lock, and the run still answers for the started row.
TEST_F(RecManagerPage, RowsTickedWhileTheRecorderRunsAreWrittenUnderTheRecordLock)
{
    setLocalRecordMarks(devices.addChannel(1, "ch1", 0), LocalRecordMarks{kNoStrategy, 2, true});
    model.setChannelStatus(1, LocalRecStatus::Enrolled);
    enrol(2, 0);
    std::atomic<bool> answered{false};
    QObject::connect(&op, &YdLocalRecordOperator::localRecordStatusChanegeReq, &model,
                     [&answered](quint64 id, int status) {
                         if (id == 1 && status == LocalRecStatus::OutsideSchedule)
                             answered = true;
                     });
    op.startScheduler(&diskJob, &disks);
    int state = 0;
    QElapsedTimer waited;
    waited.start();
    // Ticks go on until the worker's first run has answered.
    while (!answered && waited.elapsed() < 20000) {
        state = state ? 0 : 2;
        ASSERT_TRUE(model.setData(model.index(1, 0), state, Qt::CheckStateRole));
        model.onCheckStateChange(state);
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(answered) << "the run outside every schedule answers for the started row";
    for (int row = 0; row < 2; ++row)
        EXPECT_EQ(localRecordMarksOf(model.channelAt(row)).checkState, state) << row;
    op.worker()->exitThread();
}

TEST_F(RecManagerPage, RecordingDisablesTheDiskChoices)
{
    ydLocalRecManger page(nullptr, &model, &disks, &diskJob);
    emit disks.SendRecordStatus(true);
    EXPECT_EQ(page.infoLabel()->text(), "t2018");
    EXPECT_TRUE(page.infoLabel()->isVisibleTo(&page));
    EXPECT_FALSE(page.diskTable()->isEnabled());
    EXPECT_FALSE(page.overwriteChoice()->isEnabled());
    emit disks.SendRecordStatus(false);
    EXPECT_EQ(page.infoLabel()->text(), "");
    EXPECT_FALSE(page.infoLabel()->isVisibleTo(&page));
    EXPECT_TRUE(page.diskTable()->isEnabled());
}

TEST_F(RecManagerPage, TheEditButtonOpensTheRowEditorAndSavesOnlyWhenAccepted)
{
    {
        QMutexLocker lock(&diskListMutex);
        disks.rows().append(SavePathRow{});
        disks.rows().last().path = "/old/";
    }
    ydLocalRecManger page(nullptr, &model, &disks, &diskJob);
    set(settings()->localRecordOverwriteIndex, 7);
    int calls = 0;
    int result = 0;
    localRecordDiskRowEditor() = [&](SavePathRow *row, ydLocalRecDiskModel *m, QWidget *parent) {
        ++calls;
        EXPECT_EQ(m, &disks);
        EXPECT_EQ(parent, &page);
        row->path = "/new/";
        return result;
    };
    page.overwriteChoice()->blockSignals(true);
    page.overwriteChoice()->setCurrentIndex(page.overwriteChoice()->findData(30));
    page.overwriteChoice()->blockSignals(false);
    page.ModifyVideoPath(5);
    EXPECT_EQ(calls, 0) << "no such row";
    page.ModifyVideoPath(0);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(storedOverwrite().toInt(), 7) << "a cancelled dialog stores nothing";
    result = 1;
    page.ModifyVideoPath(0);
    EXPECT_EQ(storedOverwrite().toInt(), 30);
}

// The dialog edited the table row itself: when the disk list refused the
// current disk's new reserve while channels recorded, the table went on
// showing the reserve and path that were never stored, and the next
// unrelated apply stored them. An accepted edit of another row goes through.
TEST_F(RecManagerPage, ARowEditTheDiskListRefusesLeavesTheRowAsItWas)
{
    const struct {
        const char *name;
        bool recording;
        int row;   // 0 is the current disk
        bool applied;
    } cases[] = {
        {"the current disk while recording", true, 0, false},
        {"the current disk when idle", false, 0, true},
        {"an unused disk while recording", true, 1, true},
    };
    const std::function<bool()> saved = LocalRecordHooks::get().isRecording;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        {
            QMutexLocker lock(&diskListMutex);
            disks.records().clear();
            disks.rows().clear();
            for (int i = 0; i < 2; ++i) {
                SavePathInfo info;
                info.path = QString("/disk%1/localRecordFile/").arg(i);
                info.status = i == 0 ? SavePathInfo::Current : SavePathInfo::Unused;
                info.reservedSize = 1024;
                info.retainSize = "1.000";
                disks.records().append(info);
                SavePathRow row;
                row.path = info.path;
                row.reservedSize = 1024;
                row.retainSize = "1.000";
                row.checkState = i == 0 ? 2 : 0;
                row.inUse = i == 0 ? 1 : 0;
                disks.rows().append(row);
            }
        }
        LocalRecordHooks::get().isRecording = [&c] { return c.recording; };
        ydLocalRecManger page(nullptr, &model, &disks, &diskJob);
        localRecordDiskRowEditor() = [](SavePathRow *row, ydLocalRecDiskModel *, QWidget *) {
            row->reservedSize = 5120;
            row->retainSize = "5.000";
            row->path += "new/";
            return 1;
        };
        lrtest::clearLastToast();
        page.ModifyVideoPath(c.row);
        const QString oldPath = QString("/disk%1/localRecordFile/").arg(c.row);
        QMutexLocker lock(&diskListMutex);
        const SavePathRow &row = disks.rows().at(c.row);
        const SavePathInfo &rec = disks.records().at(c.row);
        EXPECT_EQ(row.reservedSize, c.applied ? 5120 : 1024);
        EXPECT_EQ(row.retainSize, c.applied ? "5.000" : "1.000");
        EXPECT_EQ(row.path, c.applied ? oldPath + "new/" : oldPath);
        EXPECT_EQ(rec.reservedSize, row.reservedSize) << "the table shows what the disk list holds";
        EXPECT_EQ(rec.path, row.path);
        EXPECT_EQ(lastToast(), c.applied ? "" : "t1016") << "a refusal is told";
    }
    LocalRecordHooks::get().isRecording = saved;
}

TEST_F(RecManagerPage, ColumnsBeyondTheFourthShareTheRestOfTheWidth)
{
    ydLocalRecManger page(nullptr, &model, &disks, &diskJob);
    page.resize(2004, 600);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    page.resize(2004, 601);
    QCoreApplication::processEvents();
    QTableView *t = page.diskTable();
    const int w = t->width();
    const int expected[] = {20, 40, 150, 150, (w - 360) / 5, (w - 360) / 5, (w - 360) / 5};
    for (int c = 0; c < 7; ++c)
        EXPECT_EQ(t->columnWidth(c), expected[c]) << c;
}

TEST_F(RecManagerPage, TheRecordAllKeyTicksEverythingAndFlipsOnlyWhenItsStartIsTaken)
{
    auto *manager = new ydLocalRecManger(nullptr, &model, &disks, &diskJob);
    ydLocalRecordSchedule page(nullptr, manager);
    page.toggleRecordAll();
    EXPECT_EQ(lastToast(), "t1361") << "no channel to record";
    EXPECT_FALSE(page.recordAllFlag());

    enrol(1, 0);
    enrol(2, 0);
    lrtest::clearLastToast();
    page.toggleRecordAll();
    EXPECT_FALSE(page.recordAllFlag()) << "a refused start changes nothing";
    EXPECT_EQ(lastToast(), "t1021") << "no current disk";
    EXPECT_EQ(manager->recordHeader()->checkState(), 2);
    EXPECT_EQ(localRecordMarksOf(devices.findChannel(2)).checkState, 2);

    currentDisk(dir.file("rec"));
    page.toggleRecordAll();
    EXPECT_TRUE(page.recordAllFlag()) << "the press after a refused start starts";
    EXPECT_EQ(model.startedCount(), 2);
    page.toggleRecordAll();
    EXPECT_FALSE(page.recordAllFlag()) << "and the next stops";
    EXPECT_EQ(page.tabs()->tabText(0), "t840");
    EXPECT_EQ(page.tabs()->tabBar()->objectName(), "tabbar");
}

// The customer looks of the page: the first set one, in their order, picks
// the background; the dark one also writes the tab labels white.
TEST_F(RecManagerPage, TheCustomerLooksPickTheBackgroundInTheirOrder)
{
    struct Case {
        const char *name;
        LocalRecordLooks looks;
        QColor background;
        bool whiteLabels;
    };
    const auto looks = [](bool alarm, bool ai, bool dark, bool slate) {
        LocalRecordLooks l;
        l.deviceAlarmRecord = alarm;
        l.aiPopupDetails = ai;
        l.darkTheme = dark;
        l.slateTheme = slate;
        return l;
    };
    const Case cases[] = {
        {"standard", looks(false, false, false, false), QColor(245, 247, 248), false},
        {"device alarm recording", looks(true, true, true, true), QColor(119, 119, 119), true},
        {"AI pop-up details", looks(false, true, true, true), QColor(185, 185, 185), true},
        {"dark", looks(false, false, true, true), QColor(73, 73, 73), true},
        {"slate", looks(false, false, false, true), QColor(83, 83, 83), false},
    };
    const LocalRecordLooks saved = LocalRecordLooks::get();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LocalRecordLooks::get() = c.looks;
        auto *manager = new ydLocalRecManger(nullptr, &model, &disks, &diskJob);
        ydLocalRecordSchedule page(nullptr, manager);
        EXPECT_EQ(page.palette().color(QPalette::Window), c.background);
        EXPECT_EQ(page.tabs()->styleSheet().contains("QLabel{color:#ffffff;}"), c.whiteLabels);
    }
    LocalRecordLooks::get() = saved;
}

} // namespace recmanger_test
