// The schedule page: new strategy names and their limit, saving a strategy
// with its interval, week and channel bindings (moved, unbound, stored all
// together), a shown strategy that a click does not reload, and a deletion
// that waits for its confirmation.
#include "localrecord_fixture.h"
#include "tree_fixture.h"

#include "databasewrap.h"
#include "language_text.h"
#include "localrecoperatmodel.h"
#include "localrecordschedulemodelmng.h"
#include "localrecordschedulewidget.h"
#include "ydchanneldata.h"
#include "ydlocalrecordfileinfosmng.h"
#include "ydlocalrecordoperator.h"
#include "ydlocalrecordstrategy.h"
#include "ydrecordfileindex.h"
#include "ydscheduleboard.h"
#include "ydtreemodel.h"
#include "ydtreemodelproxy.h"
#include "ydlineedit.h"
#include "ydviews.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QSqlQuery>
#include <QElapsedTimer>
#include <QTest>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace schedule_page_test {

bool g_confirm = false;
int g_asked = 0;
bool answer(QWidget *)
{
    ++g_asked;
    return g_confirm;
}

class SchedulePage : public treetest::TreeTest {
protected:
    void SetUp() override
    {
        treetest::TreeTest::SetUp();
        lrtest::installLocalEnvironment(localDir, &pictureRoot, &videoRoot);
        // Numbered texts, the strategy name's with its "%1" as the real one.
        QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<resources>\n";
        for (int i = 0; i < 4000; ++i) // past the last text number
            xml += "<string>t" + QByteArray::number(i) + (i == 491 ? "%1" : "") + "</string>\n";
        loadLanguageTable(localDir.write("lang.xml", xml + "</resources>\n"));
        const QString db = localDir.file("Local.db");
        ASSERT_TRUE(QFile::copy(yd::test::binDir() + "/sqldatabase/Local.db", db));
        QFile::setPermissions(db, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        DataBaseWrap *w = DataBaseWrap::instance(QStringLiteral("Local"));
        w->setCreateKey(false);
        w->open(db);
        const quint64 site = addGroupRow(QStringLiteral("Site"), 1);
        addDeviceRows(QStringLiteral("Recorder"), site, 3, 4, &recorderGroup);
        loadAll(false);
        channels = tree->allChannels(2);
        ASSERT_EQ(channels.size(), 3);
        localrecordscheduleWidget::setConfirm(answer);
        g_asked = 0;
    }
    void TearDown() override
    {
        localrecordscheduleWidget::setConfirm(nullptr);
        page.reset();
        DataBaseWrap::release(QStringLiteral("Local"));
        lrtest::leaveLocalEnvironment();
        treetest::TreeTest::TearDown();
    }
    void open()
    {
        page = std::make_unique<localrecordscheduleWidget>(nullptr, tree.get(), &schedules, &operations, &status);
        page->resize(1200, 700);
        page->show();
    }
    QString bindings()
    {
        QString out;
        DataBaseWrap::instance("Local")->sendSql([&](ydDataBase *db) {
            QSqlQuery q(db->database());
            q.exec("SELECT ChannelID, StrategyID FROM TLocalRecordSchedule ORDER BY ChannelID");
            QStringList rows;
            while (q.next())
                rows << q.value(0).toString() + ":" + q.value(1).toString();
            out = rows.join(' ');
        });
        return out;
    }
    QStringList names()
    {
        QStringList out;
        for (int i = 0; i < page->strategyList()->count(); ++i)
            out << page->strategyList()->item(i)->text();
        return out;
    }
    void tick(ydChannelData *c, int state) { tree->setData(tree->modelIndexOf(c), state, YdCheckRole::RecordSchedule); }
    // Saves and waits for the binding job's answer.
    void save()
    {
        QSignalSpy done(&operations, &LocalRecOperatModel::dbSchedulesNotify);
        page->saveButton()->click();
        ASSERT_TRUE(done.wait(5000));
    }

    yd::test::TempDir localDir;
    QString pictureRoot, videoRoot;
    quint64 recorderGroup = 0;
    QList<ydChannelData *> channels;
    localrecordscheduleModelMng schedules;
    LocalRecOperatModel operations;
    LocalRecShowModel status;
    YdLocalRecordFileInfosMng files;
    YdLocalRecordOperator op{&operations, &status, &schedules, &files};
    std::unique_ptr<localrecordscheduleWidget> page;
};

TEST_F(SchedulePage, NewStrategiesTakeTheNextNumberUpToTen)
{
    open();
    ASSERT_EQ(names(), QStringList{"t491-1"}) << "the default strategy";
    const QString base = languageText(491);
    // Two more named by hand: -2 and -5.
    for (int n : {2, 5}) {
        schedules.addStrategy(base.arg("-" + QString::number(n)));
        page->strategyList()->addItem(base.arg("-" + QString::number(n)));
    }
    page->addButton()->click();
    EXPECT_EQ(names().last(), "t491-6");
    EXPECT_EQ(page->strategyList()->currentRow(), 3);
    EXPECT_EQ(page->currentStrategy()->Name, base.arg("-6"));
    while (names().size() < 10)
        page->addButton()->click();
    lrtest::clearLastToast();
    page->addButton()->click();
    EXPECT_EQ(names().size(), 10);
    EXPECT_EQ(lrtest::lastToastText(), languageText(538));
}

TEST_F(SchedulePage, SavingStoresTheStrategyAndMovesTheTickedChannels)
{
    open();
    page->addButton()->click(); // a second strategy, shown
    YdLocalRecordStrategy *first = schedules.strategyAt(0);
    YdLocalRecordStrategy *second = schedules.strategyAt(1);
    ASSERT_EQ(page->currentStrategy(), second);

    // Bind channel 0 to the second strategy with a week of Mondays 08:00-12:00.
    ScheduleDaySegments week;
    week.insert(1, {TimeSegment{QTime(8, 0), QTime(12, 0)}});
    PlanGrid grid{};
    for (int cell = 16; cell < 24; ++cell)
        grid[48 + cell] = 1;
    page->board()->setSchedule(grid.data(), week);
    page->intervalBox()->setValue(60);
    page->streamChoice()->setCurrentIndex(0);
    tick(channels[0], 2);
    save();
    EXPECT_EQ(lrtest::lastToastText(), languageText(972));
    EXPECT_EQ(second->switchFileTime, 60);
    EXPECT_EQ(second->LocalRecordStreamType, 0);
    for (int day = 0; day < 7; ++day)
        EXPECT_EQ(second->daySegments.value(day), week.value(day)) << day;
    EXPECT_EQ(bindings(), QString("%1:%2").arg(channels[0]->id()).arg(second->ID));
    EXPECT_EQ(channels[0]->recordScheduleId, int(second->ID));

    // Shown again, channel 0 moves to the first strategy with channel 1.
    page->strategyList()->setCurrentRow(0);
    page->itemClickRes(page->strategyList()->item(0));
    EXPECT_EQ(page->intervalBox()->value(), first->switchFileTime);
    tick(channels[0], 2);
    tick(channels[1], 2);
    page->intervalBox()->setValue(5);
    save();
    EXPECT_EQ(first->switchFileTime, 5);
    EXPECT_EQ(bindings(), QString("%1:%3 %2:%3").arg(channels[0]->id()).arg(channels[1]->id()).arg(first->ID));

    // Nothing ticked: the strategy's channels are unbound and their rows go.
    tick(channels[0], 0);
    tick(channels[1], 0);
    page->clearButton()->click();
    save();
    EXPECT_EQ(bindings(), QString());
    EXPECT_EQ(channels[0]->recordScheduleId, -1);
    for (const QList<TimeSegment> &day : qAsConst(first->daySegments))
        EXPECT_TRUE(day.isEmpty());
    EXPECT_TRUE(std::all_of(first->plan->begin(), first->plan->end(), [](quint8 v) { return v == 0; }));
}

// A strategy the database refuses to store binds nothing: no channel
// changes its strategy in memory, no binding job runs, no row is written.
TEST_F(SchedulePage, ARefusedStrategyStoreLeavesTheStrategyAndBindingsAsTheyWere)
{
    open();
    YdLocalRecordStrategy *shown = page->currentStrategy();
    ASSERT_NE(shown, nullptr);
    DataBaseWrap::instance("Local")->sendSql([](ydDataBase *db) {
        QSqlQuery q(db->database());
        ASSERT_TRUE(q.exec("CREATE TRIGGER refuse BEFORE UPDATE ON TLocalRecordStrategy "
                           "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    });
    tick(channels[0], 2);
    const int minutes = shown->switchFileTime;
    const int stream = shown->LocalRecordStreamType;
    page->intervalBox()->setValue(minutes + 12);
    QSignalSpy answered(&operations, &LocalRecOperatModel::dbSchedulesNotify);
    page->saveButton()->click();
    EXPECT_EQ(lrtest::lastToastText(), languageText(973));
    EXPECT_EQ(channels[0]->recordScheduleId, -1);
    EXPECT_FALSE(answered.wait(300));
    EXPECT_EQ(bindings(), QString());
    // Neither the strategy nor what the recorder follows took the refused edit.
    EXPECT_EQ(shown->switchFileTime, minutes);
    EXPECT_EQ(shown->LocalRecordStreamType, stream);
    const auto snap = schedules.snapshot();
    ASSERT_TRUE(snap);
    const StrategySchedule *live = localrecordscheduleModelMng::find(*snap, shown->ID);
    ASSERT_NE(live, nullptr);
    EXPECT_EQ(live->switchFileTime, minutes);
    EXPECT_EQ(page->intervalBox()->value(), minutes + 12) << "the operator's edit stays on the page";
}

TEST_F(SchedulePage, ClickingTheShownStrategyKeepsUnsavedEdits)
{
    open();
    page->intervalBox()->setValue(42);
    QListWidget *list = page->strategyList();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(list->item(0)).center());
    EXPECT_EQ(page->intervalBox()->value(), 42);
    EXPECT_EQ(schedules.strategyAt(0)->switchFileTime, 30);
}

TEST_F(SchedulePage, DeletingWaitsForTheConfirmation)
{
    open();
    page->addButton()->click();
    ASSERT_EQ(names().size(), 2);
    g_confirm = false;
    page->deleteButton()->click();
    EXPECT_EQ(g_asked, 1);
    EXPECT_EQ(names().size(), 2);
    EXPECT_EQ(schedules.strategyList().size(), 2);
    g_confirm = true;
    page->deleteButton()->click();
    EXPECT_EQ(names().size(), 1);
    EXPECT_EQ(schedules.strategyList().size(), 1);
    const QString folder = yd::test::binDir() + "/../screenshots/localrecord";
    QDir().mkpath(folder);
    EXPECT_TRUE(page->grab().save(folder + "/schedule_tab.png"));
}

} // namespace schedule_page_test

namespace schedule_page_test {

// The arrow keys move the list's current row without showing its strategy:
// a deletion then deletes that row's strategy and unbinds its channels, not
// those of the strategy still shown.
TEST_F(SchedulePage, ADeletionUnbindsTheChannelsOfTheStrategyItDeletes)
{
    open();
    YdLocalRecordStrategy *first = schedules.strategyAt(0);
    tick(channels[0], 2);
    save();
    ASSERT_EQ(channels[0]->recordScheduleId, int(first->ID));
    page->addButton()->click(); // a second strategy, shown
    tick(channels[1], 2);
    save();
    const quint64 secondId = schedules.strategyAt(1)->ID;
    ASSERT_EQ(channels[1]->recordScheduleId, int(secondId));
    page->strategyList()->setCurrentRow(0);
    page->itemClickRes(page->strategyList()->item(0)); // the first is shown
    page->strategyList()->setCurrentRow(1);            // an arrow key down
    g_confirm = true;
    page->deleteButton()->click();
    EXPECT_EQ(names().size(), 1);
    EXPECT_EQ(schedules.findStrategy(secondId), nullptr) << "the current row's strategy went";
    EXPECT_EQ(channels[0]->recordScheduleId, int(first->ID)) << "the shown strategy keeps its channels";
    EXPECT_EQ(channels[1]->recordScheduleId, -1);
}

// The strategies are loaded again (as at the channels' reload) while the
// page shows one: the page goes on with the reloaded strategy of the same
// ID, and its Save stores there.
TEST_F(SchedulePage, AReloadOfTheStrategiesKeepsTheShownOneUsable)
{
    open();
    page->addButton()->click();
    const quint64 shownId = page->currentStrategy()->ID;
    YdLocalRecordStrategy *before = page->currentStrategy();
    schedules.load(nullptr);
    YdLocalRecordStrategy *reloaded = schedules.findStrategy(shownId);
    ASSERT_NE(reloaded, nullptr);
    ASSERT_NE(reloaded, before) << "the reload made new objects";
    EXPECT_EQ(page->currentStrategy(), reloaded);
    page->intervalBox()->setValue(45);
    save();
    EXPECT_EQ(reloaded->switchFileTime, 45);
    QString stored;
    DataBaseWrap::instance("Local")->sendSql([&](ydDataBase *db) {
        QSqlQuery q(db->database());
        if (q.exec(QString("SELECT switchFileTime FROM TLocalRecordStrategy WHERE ID = %1").arg(shownId)) && q.next())
            stored = q.value(0).toString();
    });
    EXPECT_EQ(stored, "45");
}

// Unbinds a channel through the real recorder, telling the test when the
// page has reached it.
class UnbindingEnv : public treetest::RecordingTreeEnv {
public:
    YdLocalRecordOperator *op = nullptr;
    std::atomic<bool> entered{false};
    void removeChannelRecording(ydChannelData *c) override
    {
        entered = true;
        op->removeChannel(c);
    }
};

// The recorder's job holds the record lock while it goes through its
// channels and reads the strategies for each; a deletion confirmed in the
// middle of such a run must not hold the strategies' lock while it waits
// for the record lock, or both threads wait for ever.
TEST_F(SchedulePage, DeletingAStrategyWhileTheRecorderRunsDoesNotLockUp)
{
    open();
    page->addButton()->click();
    YdLocalRecordStrategy *shown = page->currentStrategy();
    ASSERT_NE(shown, nullptr);
    tick(channels[0], 2);
    save();
    const quint64 shownId = shown->ID;
    ASSERT_EQ(channels[0]->recordScheduleId, int(shownId));

    UnbindingEnv env;
    env.op = &op;
    YdTreeEnv::install(&env);
    std::atomic<bool> held{false};
    bool strategiesFree = false;
    std::thread recorder([&] {
        std::lock_guard<std::recursive_mutex> record(operations.recordLock());
        held = true;
        QElapsedTimer waited;
        waited.start();
        while (!env.entered && waited.elapsed() < 10000)
            std::this_thread::yield();
        // The run's next channel reads the strategies.
        strategiesFree = schedules.mutex.try_lock_for(std::chrono::seconds(2));
        if (strategiesFree) {
            schedules.mutex.unlock();
            EXPECT_TRUE(schedules.snapshot());
        }
    });
    while (!held)
        std::this_thread::yield();
    g_confirm = true;
    page->deleteButton()->click();
    recorder.join();
    YdTreeEnv::install(&tenv);
    EXPECT_TRUE(env.entered);
    EXPECT_TRUE(strategiesFree) << "the page held the strategies while it waited for the recorder";
    EXPECT_EQ(channels[0]->recordScheduleId, -1);
    EXPECT_EQ(schedules.findStrategy(shownId), nullptr);
    EXPECT_EQ(names().size(), 1);
}

TEST_F(SchedulePage, TheFilterOpensOnlyTheGroupsThatHoldMatches)
{
    open();
    YdTreeView *view = page->channelTree();
    view->expandAll();
    ydChannelData *target = channels[1];
    const auto parentShown = [&](ydChannelData *c) {
        const QModelIndex source = tree->modelIndexOf(c).parent();
        return view->isExpanded(page->treeProxy()->mapFromSource(source));
    };
    QTest::keyClicks(page->filterEdit(), target->name());
    EXPECT_TRUE(parentShown(target));
    page->filterEdit()->clear();
    EXPECT_FALSE(parentShown(target)) << "an empty filter leaves the tree collapsed";
}

} // namespace schedule_page_test
