// A view tour on a live page with a simulated device: three views cycle on
// the program's clock, each step waits behind the device worker until the
// stops queued before it have run, and the tour locks its plan, pauses with
// the tab and stops with stop-all.

#include "views_fixture.h"

#include "dialog_base.h"
#include "language_text.h"
#include "previewdrag.h"
#include "previewtree.h"
#include "previewtreelist.h"
#include "previewvideo.h"
#include "previewvideoframe.h"
#include "yd_clock.h"
#include "ydcruiseplans.h"
#include "yddevthread.h"
#include "ydpreview.h"
#include "ydpreviewviews.h"
#include "ydtreeviewmodel.h"
#include "ydvideoscreen.h"
#include "ydvideoscreenlayout.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include <future>

using namespace viewstest;
using yd::test::waitUntil;

namespace {

// Adds a database and a hand-driven clock to the live page with its simulated device. Dwell times
// pass only through advance(), so waiting in real time for the worker or the wall never uses up a
// view's time.
class ViewTour : public previewtest::LiveSim {
protected:
    void SetUp() override
    {
        LiveSim::SetUp();
        cruisePlanRunCounts().clear();
        file = dir.file(QStringLiteral("base.db"));
        // The test works on a copy of the template, so the plans and views it writes do not reach
        // other tests.
        copyTemplate(file);
        openBase(file, true);
        // The delay between batches of a view is static. It is cut to 10 ms here and put back to
        // 1000 in TearDown.
        YdVideoScreen::setViewBatchDelayMs(10);
        // The hook has to be there before a page is built, since makePage expects to find the
        // page's YdPreviewViews object right after construction.
        YdPreviewViews::install();
    }
    void TearDown() override
    {
        // The page is destroyed before its hook is withdrawn and the database closed, as it uses
        // both while it lives.
        page.reset();
        YdPreview::setViewsHook(nullptr);
        YdVideoScreen::setViewBatchDelayMs(1000);
        closeBase();
        cruisePlanRunCounts().clear();
        LiveSim::TearDown();
    }
    // A plan "Tour" with three views of `times` seconds.
    YdCruisePlan *makePlan(const QList<int> &times)
    {
        auto *plan = new YdCruisePlan;
        plan->Name = "Tour";
        // The plan and its views are handed over as raw pointers and are not deleted here. The
        // tests go on reading their IDs through them.
        EXPECT_TRUE(YdCruisePlans::instance()->addPlan(plan));
        // Each shape is a layout index and a map from cell to channel ID and stream. The first
        // puts 1000 and 1001 in cells 0 and 1, the second 1002 in cell 0, the third 1003 in cell
        // 3. No channel appears twice, so the wall alone tells which view is shown. There are
        // three shapes, so `times` may hold at most three values.
        const QList<std::pair<int, ViewChannelMap>> shapes = {
            {1, {{0, {1000, 1}}, {1, {1001, 1}}}}, {0, {{0, {1002, 1}}}}, {1, {{3, {1003, 1}}}}};
        for (int i = 0; i < times.size(); ++i) {
            auto *v = new YdView;
            v->Name = QStringLiteral("V%1").arg(i + 1);
            v->ScreenIndex = shapes.at(i).first;
            v->channels = shapes.at(i).second;
            v->Time = times.at(i);
            EXPECT_TRUE(YdCruisePlans::instance()->addView(plan, v));
        }
        return plan;
    }
    void makePage()
    {
        page = std::make_unique<YdPreview>();
        page->resize(1280, 800);
        page->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        views = YdPreviewViews::of(page.get());
        ASSERT_TRUE(views);
    }
    // The channel ids of the wall's cells that hold one, by cell index.
    QMap<int, quint64> wallChannels() const
    {
        QMap<int, quint64> out;
        // The cell index is kept as the key, so empty cells before a channel count: the third view
        // of makePlan reads as {3: 1003}.
        const QList<PreviewVideoFrame *> &cells = page->wall()->cells();
        for (int i = 0; i < cells.size(); ++i)
            if (cells.at(i)->channel())
                out[i] = cells.at(i)->channel()->row.ID;
        return out;
    }
    // The wall shows view `n` (1-based) and its dwell runs.
    bool showing(const YdCruisePlan *plan, int n)
    {
        const YdView *v = plan->views.at(n - 1);
        return waitUntil(
            [&] {
                QMap<int, quint64> want;
                // Only the channel IDs are compared; the stream stored beside each of them is
                // dropped here.
                for (auto it = v->channels.cbegin(); it != v->channels.cend(); ++it)
                    want[int(it.key())] = it.value().first;
                // All three must hold together. The view ID alone does not prove that its channels
                // have reached the cells, and a due time of 0 means that no dwell runs, so a
                // following advance() would have nothing to expire.
                return views->currentTourViewId() == v->ID && wallChannels() == want && views->dwellDueMs() != 0;
            },
            10000);
    }
    void advance(qint64 ms)
    {
        // The clock is moved first and the dwell then checked by hand, so a step that has fallen
        // due starts within this call and does not depend on a real timer.
        clock.advance(ms);
        views->checkDwell();
    }

    QString file;
    yd::ManualClock clock;
    // Declared after the clock it refers to. Members are destroyed in reverse order, so the scope
    // ends while the clock still exists.
    yd::ScopedClock scoped{clock};
    std::unique_ptr<YdPreview> page;
    YdPreviewViews *views = nullptr;
};

} // namespace

TEST_F(ViewTour, ThreeViewsCycleOnTheClockAndEachStepWaitsForTheDeviceWorker)
{
    ASSERT_TRUE(startDevice(4));
    YdCruisePlan *plan = makePlan({10, 20, 30});
    makePage();
    QComboBox *selector = page->tourSelector();
    // The plan is looked up by ID because its position depends on the other plans; the database
    // starts with a default plan.
    selector->setCurrentIndex(selector->findData(plan->ID));
    QTest::mouseClick(views->tourButton(), Qt::LeftButton);
    ASSERT_TRUE(views->tourRunning());
    // The run count is what locks the plan: 1 while the tour runs, and 0 again after it stops.
    EXPECT_EQ(cruisePlanRunCounts().value(plan->ID), 1);
    EXPECT_FALSE(selector->isEnabled());
    EXPECT_FALSE(page->barButton("m_pBtnLayout")->isEnabled());

    ASSERT_TRUE(showing(plan, 1));
    EXPECT_EQ(page->currentLayoutIndex(), 1);
    // The clock stood still while the wall was filling, so the due time can be checked exactly: 10
    // seconds are 10000 ms from now.
    EXPECT_EQ(views->dwellDueMs(), clock.monotonicMs() + 10000) << "the dwell counts from the view's request";
    // One millisecond short of the dwell must change nothing. The next one makes the clock equal
    // to the due time, and that is already enough for the step.
    advance(9999);
    EXPECT_EQ(views->currentTourViewId(), plan->views.at(0)->ID);
    advance(1);
    ASSERT_TRUE(showing(plan, 2));
    EXPECT_EQ(page->currentLayoutIndex(), 0);
    EXPECT_EQ(views->dwellDueMs(), clock.monotonicMs() + 20000);

    // With the device worker busy, the next step's stops are queued behind
    // it and the new view waits for them.
    std::promise<void> release;
    // The job waits on this future and so keeps the device worker busy until set_value(). A shared
    // future is used because it can be copied into the job's lambda, while a plain one can only be
    // moved.
    std::shared_future<void> released = release.get_future().share();
    ASSERT_TRUE(env.devThread());
    env.devThread()->postWork([released](QSharedPointer<ydconRef>) {
        released.wait();
        return 0;
    });
    // The second view's 20 seconds are over, so the step begins, but its stops now stand in the
    // queue behind the blocked job.
    advance(20000);
    // A condition that is never true turns waitUntil into a plain 200 ms pause, long enough for a
    // step that does not wait to show itself.
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(views->currentTourViewId(), plan->views.at(1)->ID) << "the step ran before the stops";
    EXPECT_FALSE(wallChannels().values().contains(1003));
    release.set_value();
    ASSERT_TRUE(showing(plan, 3));
    // The clock did not move while the worker was blocked, so the third view still has its full 30
    // seconds.
    EXPECT_EQ(views->dwellDueMs(), clock.monotonicMs() + 30000);
    advance(30000);
    ASSERT_TRUE(showing(plan, 1)) << "after the last view the first";

    // Views of the view tree are refused while the tour runs.
    ydTreeItem *top = ydTreeViewModel::instance()->itemById(1);
    // The tour is refused its rival before anything is opened, so the top item serves as well as a
    // real view.
    views->openViewDbClick(top);
    EXPECT_TRUE(env.sawToast(languageText(1195)));

    // Stop all ends the tour and unlocks the plan.
    QTest::mouseClick(page->barButton("m_pBtnStopAll"), Qt::LeftButton);
    EXPECT_FALSE(views->tourRunning());
    EXPECT_EQ(cruisePlanRunCounts().value(plan->ID), 0);
    EXPECT_TRUE(selector->isEnabled());
    EXPECT_TRUE(page->barButton("m_pBtnLayout")->isEnabled());
    EXPECT_EQ(views->dwellDueMs(), 0);
}

TEST_F(ViewTour, LeavingTheTabPausesAndReturningReopensTheShownView)
{
    ASSERT_TRUE(startDevice(4));
    YdCruisePlan *plan = makePlan({10, 20, 30});
    makePage();
    page->tourSelector()->setCurrentIndex(page->tourSelector()->findData(plan->ID));
    views->OnSwitchBtnClick();
    ASSERT_TRUE(showing(plan, 1));
    advance(10000);
    ASSERT_TRUE(showing(plan, 2));
    page->suspendOrResume(true);
    EXPECT_TRUE(views->tourPaused());
    EXPECT_EQ(views->dwellDueMs(), 0);
    // A minute is three times the shown view's dwell, so a tour that was not really paused would
    // have moved on.
    advance(60000);
    EXPECT_EQ(views->currentTourViewId(), plan->views.at(1)->ID);
    page->suspendOrResume(false);
    ASSERT_TRUE(showing(plan, 2));
    // The dwell starts anew on return. The minute spent away is not charged to the view, which is
    // again due 20 seconds from now.
    EXPECT_EQ(views->dwellDueMs(), clock.monotonicMs() + 20000);

    // The plan deleted under the tour: it stops at its next step.
    ASSERT_TRUE(YdCruisePlans::instance()->deletePlan(plan->ID));
    // Deleting the plan does not end the tour by itself. The shown view first uses up its 20
    // seconds, and the step that follows finds no plan. The step may wait for the worker, hence
    // the polling below.
    advance(20000);
    ASSERT_TRUE(waitUntil([&] { return !views->tourRunning(); }, 5000));
}

TEST_F(ViewTour, StartingWithoutAPlanOrWithAnEmptyPlanDoesNotRun)
{
    makePage();
    // The default plan has no views: the tour stops at once.
    views->OnSwitchBtnClick();
    EXPECT_FALSE(views->tourRunning());
    // The ID is copied now because the default plan is deleted further down and its object should
    // not be read after that.
    const qint64 defaultId = YdCruisePlans::instance()->plans.first()->ID;
    EXPECT_EQ(cruisePlanRunCounts().value(defaultId), 0);
    // The selector follows the registry: a plan added, renamed, deleted.
    auto *plan = new YdCruisePlan;
    plan->Name = "Added";
    ASSERT_TRUE(YdCruisePlans::instance()->addPlan(plan));
    QComboBox *selector = page->tourSelector();
    // findData gives -1 for an ID that is not in the list, so any index from 0 up means the plan
    // was added.
    EXPECT_GE(selector->findData(plan->ID), 0);
    ASSERT_TRUE(YdCruisePlans::instance()->renamePlan(plan, "Renamed"));
    EXPECT_EQ(selector->itemText(selector->findData(plan->ID)), "Renamed");
    ASSERT_TRUE(YdCruisePlans::instance()->deletePlan(plan->ID));
    ASSERT_TRUE(YdCruisePlans::instance()->deletePlan(defaultId));
    // With the last plan gone the selector falls back to its single placeholder, whose data is -1.
    ASSERT_EQ(selector->count(), 1);
    EXPECT_EQ(selector->itemData(0).toLongLong(), -1);
    // No plan: the operator is told and nothing runs.
    bool told = false;
    // The message is modal and keeps OnSwitchBtnClick from returning. The timer is therefore set
    // before the call, fires inside the dialog's event loop and closes it; set afterwards, it
    // would never run and the test would hang.
    QTimer::singleShot(0, [&] {
        auto *dlg = qobject_cast<Dialog_Base *>(QApplication::activeModalWidget());
        told = dlg && dlg->findChild<QLabel *>() != nullptr;
        if (dlg)
            dlg->done(-1);
    });
    views->OnSwitchBtnClick();
    EXPECT_TRUE(told);
    EXPECT_FALSE(views->tourRunning());
    EXPECT_FALSE(page->wall()->tourRunning());
}

TEST_F(ViewTour, AViewOfTheTreeOpensBehindTheStopsAndAMissingChannelIsLeftOut)
{
    ASSERT_TRUE(startDevice(4));
    // The rows are written by SQL before the page is made; the view is later found in the tree
    // model under ID 7.
    ASSERT_TRUE(
        execBase("INSERT INTO TTreeGroup(ID, Name, ParentID, ScreenIndex, type) VALUES(7, 'Pair', 1, 1, 0)"));
    ASSERT_TRUE(execBase("INSERT INTO TTreeChannel(GroupID, ChID, VideoIndex, ChStream) VALUES(7, 1002, 1, 0)"));
    // The simulated channels are 1000 to 1003, so 4242 belongs to no device. Its window has to
    // stay empty without keeping the rest of the view from opening.
    ASSERT_TRUE(execBase("INSERT INTO TTreeChannel(GroupID, ChID, VideoIndex, ChStream) VALUES(7, 4242, 2, 0)"));
    makePage();
    // The wall is given a channel first, so that opening the view has something to stop.
    page->wall()->openChannels({channel(0)});
    ASSERT_TRUE(waitUntil([&] { return wallChannels().values() == QList<quint64>{1000}; }));
    views->openViewDbClick(ydTreeViewModel::instance()->itemById(7));
    // The whole map is compared. It shows that 1002 is in cell 1, that channel 1000 has left cell
    // 0 and that 4242 took no cell.
    ASSERT_TRUE(waitUntil([&] { return wallChannels() == QMap<int, quint64>{{1, 1002}}; }, 5000));
    EXPECT_EQ(page->currentLayoutIndex(), 1);
    EXPECT_FALSE(views->tourRunning()) << "a view of the tree starts no tour";
    saveScreenshot(page.get(), QStringLiteral("live_page_views.png"));
}

// A view keeps the stream of each window; the live default stream setting
// is for channels opened one by one and must not override the view's choice.
TEST_F(ViewTour, ASavedViewsStreamChoiceWinsOverTheLiveDefaultStream)
{
    ASSERT_TRUE(startDevice(4));
    ASSERT_TRUE(
        execBase("INSERT INTO TTreeGroup(ID, Name, ParentID, ScreenIndex, type) VALUES(7, 'Pair', 1, 1, 0)"));
    ASSERT_TRUE(execBase("INSERT INTO TTreeChannel(GroupID, ChID, VideoIndex, ChStream) VALUES(7, 1001, 0, 0)"));
    ASSERT_TRUE(execBase("INSERT INTO TTreeChannel(GroupID, ChID, VideoIndex, ChStream) VALUES(7, 1002, 1, 1)"));
    // A stored code no stream has: that window opens on the default.
    ASSERT_TRUE(execBase("INSERT INTO TTreeChannel(GroupID, ChID, VideoIndex, ChStream) VALUES(7, 1003, 2, 9)"));
    makePage();
    // Both defaults are tried so that each saved stream disagrees with the setting once: window 1
    // with its 1 when the setting is 0, window 0 with its 0 when it is 1.
    for (const int setting : {0, 1}) {
        SCOPED_TRACE(setting);
        env.settings["gen/liveDefaultStream"] = setting;
        // Both rounds expect the same channels, so without clearing the wall the second wait could
        // be met by what the first round left there.
        page->wall()->stopAllPreview();
        views->openViewDbClick(ydTreeViewModel::instance()->itemById(7));
        const QMap<int, quint64> want{{0, 1001}, {1, 1002}, {2, 1003}};
        ASSERT_TRUE(waitUntil([&] { return wallChannels() == want; }, 5000));
        const QList<PreviewVideoFrame *> &cells = page->wall()->cells();
        // Windows 0 and 1 keep their saved streams. Window 2 was stored with code 9, so it follows
        // the setting, 0 in the first round and 1 in the second.
        const int saved[] = {0, 1, setting};
        for (int i = 0; i < 3; ++i) {
            // Two things are checked: the stream chosen for the channel and the one the cell
            // really opened. They could differ if the default were applied only at opening.
            EXPECT_EQ(ydpreview::streamType(cells.at(i)->channel()), saved[i]) << "window " << i;
            ASSERT_TRUE(waitUntil([&] { return cells.at(i)->video()->streamType() >= 0; }, 5000));
            EXPECT_EQ(cells.at(i)->video()->streamType(), saved[i]) << "window " << i << " opened another stream";
        }
    }
}

TEST_F(ViewTour, TheWallSavedAsAViewReadsBackAndOpensAgain)
{
    ASSERT_TRUE(startDevice(4));
    makePage();
    page->switchScreenLayout(1);
    page->wall()->openChannels({channel(1), channel(3)});
    ASSERT_TRUE(waitUntil([&] { return wallChannels().size() == 2; }));
    const QMap<int, quint64> shown = wallChannels();
    previewtreelist *tree = views->tree();
    ydTreeViewModel *model = ydTreeViewModel::instance();
    // visualRect answers in viewport coordinates, so the click goes to the viewport. It makes the
    // top item current, which is needed before the view is saved.
    const QRect top = tree->visualRect(model->indexOf(model->itemById(1)));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, top.center());
    ASSERT_EQ(tree->currentTreeItem(), model->itemById(1));
    // Saving opens a modal dialog, so the typing is queued before the click on the save button and
    // runs inside the dialog's own event loop.
    QTimer::singleShot(0, [] {
        auto *dlg = qobject_cast<Dialog_Base *>(QApplication::activeModalWidget());
        ASSERT_TRUE(dlg);
        auto *edit = dlg->content()->findChild<QLineEdit *>();
        QTest::keyClicks(edit, "Pair");
        QTest::keyClick(edit, Qt::Key_Return);
        // Return may already have accepted the dialog. The button is pressed only if it is still
        // open.
        if (dlg->isVisible())
            QTest::mouseClick(dlg->content()->findChild<QPushButton *>("tablebtn"), Qt::LeftButton);
    });
    QTest::mouseClick(views->saveViewButton(), Qt::LeftButton);
    ydTreeItem *saved = nullptr;
    // The database chose the ID, so the new view is found by the name typed above.
    for (ydTreeItem *i : model->items)
        if (i->Name == "Pair")
            saved = i;
    ASSERT_TRUE(saved);
    // The ID is kept instead of the pointer, because closing and reopening the database loads the
    // tree items afresh.
    const qint64 id = saved->ID;

    // After a restart the view opens the same channels in the same windows.
    page.reset();
    closeBase();
    openBase(file, false);
    makePage();
    ydTreeItem *again = ydTreeViewModel::instance()->itemById(id);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->ScreenIndex, 1);
    // A drag of the view carries its id, and only from the view tree.
    std::unique_ptr<QMimeData> payload(views->tree()->dragPayload(ydTreeViewModel::instance()->indexOf(again)));
    quint64 dragged = 0;
    QObject stranger;
    // The same payload is tried with two sources. The accepted one is the tree's viewport and not
    // the tree itself, since the viewport is where a drag from an item view begins.
    EXPECT_FALSE(ydpreviewdrag::decodeViewPayload(payload.get(), &stranger, &dragged));
    ASSERT_TRUE(ydpreviewdrag::decodeViewPayload(payload.get(), views->tree()->viewport(), &dragged));
    EXPECT_EQ(dragged, quint64(id));
    views->openViewDbClick(again);
    ASSERT_TRUE(waitUntil([&] { return wallChannels() == shown; }, 5000));
}

TEST_F(ViewTour, TheDeviceTreeOpensNothingWhileATourRuns)
{
    ASSERT_TRUE(startDevice(4));
    buildTree();
    YdCruisePlan *plan = makePlan({10, 20, 30});
    makePage();
    page->tourSelector()->setCurrentIndex(page->tourSelector()->findData(plan->ID));
    views->OnSwitchBtnClick();
    ASSERT_TRUE(showing(plan, 1));
    auto *tree = qobject_cast<PreviewTree *>(page->deviceTreeWidget());
    ASSERT_TRUE(tree);
    // Rows under a collapsed parent have no visible rectangle, so without this the clicks below
    // would miss the channel.
    tree->expandAll();
    // The view shows a proxy model, so the channel has to be turned into a proxy index before its
    // rectangle can be asked for.
    const QModelIndex row = tree->proxyIndexOf(channel(3));
    ASSERT_TRUE(row.isValid());
    const QRect r = tree->visualRect(row);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_TRUE(env.sawToast(languageText(1195)));
    // Leaves 100 ms for an open that was started in spite of the toast to reach the wall.
    waitUntil([] { return false; }, 100);
    EXPECT_FALSE(wallChannels().values().contains(1003));
    // A right click on the device row shows the toast again and no menu.
    env.toasts.clear();
    const QPoint device = tree->visualRect(tree->proxyIndexOf(tree->treeModel()->findGroup(70))).center();
    // QTest's mouse clicks do not produce a context menu event, so one is built and sent by hand.
    // sendEvent returns after it has been handled, so the checks need no wait.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, device, tree->viewport()->mapToGlobal(device));
    QCoreApplication::sendEvent(tree->viewport(), &menu);
    EXPECT_TRUE(env.sawToast(languageText(1195)));
    EXPECT_FALSE(tree->contextMenu()->isVisible());
}

TEST_F(ViewTour, InstantPlaybackOnTheWallRefusesTheTourAndLeavesItsButtonUp)
{
    previewtest::PlaybackTools tools;
    YdPreviewCellTools::install(&tools);
    ASSERT_TRUE(startDevice(4));
    YdCruisePlan *plan = makePlan({10, 20, 30});
    makePage();
    page->tourSelector()->setCurrentIndex(page->tourSelector()->findData(plan->ID));
    page->wall()->openChannels({channel(0)});
    PreviewVideoFrame *cell = page->wall()->cells().at(0);
    // Instant playback is started only when the cell has a live session.
    ASSERT_TRUE(waitUntil([&] { return cell->video()->session() != nullptr; }));
    cell->startInstantPlayback();
    ASSERT_TRUE(PreviewVideoFrame::isInstantPlaybackOpen(cell, true));

    // A real click is needed here: it toggles the checkable button before the tour is refused, and
    // the refusal has to take that back. Calling OnSwitchBtnClick directly would leave the button
    // untouched.
    QTest::mouseClick(views->tourButton(), Qt::LeftButton);
    EXPECT_TRUE(env.sawToast(languageText(1188)));
    EXPECT_FALSE(views->tourRunning());
    EXPECT_EQ(cruisePlanRunCounts().value(plan->ID), 0);
    EXPECT_TRUE(page->tourSelector()->isEnabled());
    EXPECT_FALSE(views->tourButton()->isChecked()) << "the button shows a tour that does not run";
    // The tools object lives on this test's stack, so its pointer is withdrawn before the test
    // returns. The page is destroyed only later, in TearDown.
    YdPreviewCellTools::install(nullptr);
}

TEST_F(ViewTour, AStepOfAStoppedTourDoesNothingWhenTheTourIsStartedAgain)
{
    ASSERT_TRUE(startDevice(4));
    YdCruisePlan *plan = makePlan({10, 20, 30});
    makePage();
    page->tourSelector()->setCurrentIndex(page->tourSelector()->findData(plan->ID));
    QTest::mouseClick(views->tourButton(), Qt::LeftButton);
    ASSERT_TRUE(showing(plan, 1));
    advance(10000);
    ASSERT_TRUE(showing(plan, 2));

    // The step to the third view waits behind a busy device worker while the
    // operator stops the tour and starts it again.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // The worker is held so that the old run's step is still waiting when the tour is stopped and
    // started again.
    env.devThread()->postWork([released](QSharedPointer<ydconRef>) {
        released.wait();
        return 0;
    });
    advance(20000);
    QTest::mouseClick(views->tourButton(), Qt::LeftButton);
    ASSERT_FALSE(views->tourRunning());
    QTest::mouseClick(views->tourButton(), Qt::LeftButton);
    ASSERT_TRUE(views->tourRunning());
    release.set_value();
    // The first view has two channels and the third only one, so a size of 2 waits for the new
    // run's view and is not met by the old step alone.
    ASSERT_TRUE(waitUntil([&] { return views->dwellDueMs() != 0 && wallChannels().size() >= 2; }, 10000));
    // The old step may come through later than the new view, so it gets another 200 ms to show
    // itself before the wall is compared.
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(views->currentTourViewId(), plan->views.at(0)->ID);
    EXPECT_EQ(wallChannels(), (QMap<int, quint64>{{0, 1000}, {1, 1001}})) << "the old run's step opened its view too";
    // Stopping took the count down to 0 and the second start raised it to 1. A stop that did not
    // count would leave 2.
    EXPECT_EQ(cruisePlanRunCounts().value(plan->ID), 1);
}

TEST_F(ViewTour, OnlyTheLastOfTwoViewsOpenedBehindABusyWorkerReachesTheWall)
{
    ASSERT_TRUE(startDevice(4));
    ASSERT_TRUE(execBase("INSERT INTO TTreeGroup(ID, Name, ParentID, ScreenIndex, type) VALUES(7, 'Pair', 1, 1, 0)"));
    ASSERT_TRUE(execBase("INSERT INTO TTreeChannel(GroupID, ChID, VideoIndex, ChStream) VALUES(7, 1000, 0, 0)"));
    ASSERT_TRUE(execBase("INSERT INTO TTreeChannel(GroupID, ChID, VideoIndex, ChStream) VALUES(7, 1001, 1, 0)"));
    ASSERT_TRUE(execBase("INSERT INTO TTreeGroup(ID, Name, ParentID, ScreenIndex, type) VALUES(8, 'Gate', 1, 1, 0)"));
    // The second view uses cell 3, while the first uses cells 0 and 1. As they share no cell,
    // channels of the first would stay visible beside the second instead of being replaced.
    ASSERT_TRUE(execBase("INSERT INTO TTreeChannel(GroupID, ChID, VideoIndex, ChStream) VALUES(8, 1003, 3, 0)"));
    makePage();
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    env.devThread()->postWork([released](QSharedPointer<ydconRef>) {
        released.wait();
        return 0;
    });
    // Both views are asked for while the worker is held, so neither can be placed before the other
    // has been requested.
    views->openViewDbClick(ydTreeViewModel::instance()->itemById(7));
    views->openViewDbClick(ydTreeViewModel::instance()->itemById(8));
    release.set_value();
    ASSERT_TRUE(waitUntil([&] { return wallChannels().contains(3); }, 5000));
    // The wait above ends as soon as cell 3 is filled. The pause gives the first view's channels
    // time to turn up before the whole wall is compared.
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(wallChannels(), (QMap<int, quint64>{{3, 1003}})) << "the first view's channels stayed beside the second's";
}
