// Tour plans and their tasks stored in a real main database: the default
// plan, every change read back after a restart, and failed writes that must
// leave the objects, the signals and the rows as they were.

#include "views_fixture.h"

#include "dbupgrade.h"
#include "language_text.h"
#include "ydcruiseplans.h"
#include "ydtreeviewmodel.h"
#include "ydviewtable.h"

#include <QSignalSpy>

using namespace viewstest;

namespace {

// Makes a task that belongs to no plan yet: ID and CruisePlanID are not set here. The caller keeps
// the object until addView() accepts it; after a refusal the caller still has to delete it, as the
// failed-write cases below do.
YdView *makeView(const QString &name, int layout, int time, const ViewChannelMap &channels)
{
    auto *v = new YdView;
    v->Name = name;
    v->ScreenIndex = layout;
    v->Time = time;
    v->channels = channels;
    return v;
}

// What a plan holds, comparable across a restart.
struct PlanShape {
    // Holds copies and no pointers, so a shape taken before restart() can be compared with the
    // objects loaded after it.
    qint64 id;
    QString name;
    bool isDefault;
    // Task id, name, layout, seconds and windows, in that order. The lists compare element by
    // element, so a changed order of plans or tasks counts as a difference too.
    QList<std::tuple<qint64, QString, int, int, ViewChannelMap>> views;
    bool operator==(const PlanShape &o) const
    {
        return id == o.id && name == o.name && isDefault == o.isDefault && views == o.views;
    }
};

QList<PlanShape> shapeOf(const YdCruisePlans *plans)
{
    QList<PlanShape> out;
    for (const YdCruisePlan *p : plans->plans) {
        PlanShape s{p->ID, p->Name, p->bDefault, {}};
        for (const YdView *v : p->views) {
            // Checks each task's link back to its plan in every snapshot. It is EXPECT and not
            // ASSERT because a fatal assertion needs a function that returns void.
            EXPECT_EQ(v->CruisePlanID, p->ID);
            s.views.append({v->ID, v->Name, v->ScreenIndex, v->Time, v->channels});
        }
        out << s;
    }
    return out;
}

} // namespace

class TourPlanData : public ViewsDb {};

TEST_F(TourPlanData, AnEmptyTableGetsOneDefaultPlanOnceAcrossRestarts)
{
    YdCruisePlans *plans = YdCruisePlans::instance();
    ASSERT_EQ(plans->plans.size(), 1);
    const YdCruisePlan *plan = plans->plans.first();
    EXPECT_TRUE(plan->bDefault);
    EXPECT_GT(plan->ID, 0);
    EXPECT_EQ(plan->Name, languageText(271) + "0");
    EXPECT_TRUE(plan->views.isEmpty());
    // The id is copied out because the objects are fetched anew after restart() and the old plan
    // pointer is not used again.
    const qint64 id = plan->ID;
    restart();
    ASSERT_EQ(YdCruisePlans::instance()->plans.size(), 1) << "the default plan is made only for an empty table";
    EXPECT_EQ(YdCruisePlans::instance()->plans.first()->ID, id);
    EXPECT_EQ(count("TCruisePlan"), 1);
}

TEST_F(TourPlanData, PlansAndTasksSavedRenamedEditedAndDeletedReadBackAfterRestart)
{
    YdCruisePlans *plans = YdCruisePlans::instance();
    // The signal carries plan id, name and operation, so argument 2 is the operation: 0 for an
    // added plan here, 2 for a deleted one in the delete test.
    QSignalSpy ops(plans, &YdCruisePlans::planOPReq);
    auto *plan = new YdCruisePlan;
    plan->Name = "Lobby";
    ASSERT_TRUE(plans->addPlan(plan));
    ASSERT_EQ(ops.size(), 1);
    EXPECT_EQ(ops.at(0).at(2).toInt(), 0);

    // The channel map goes from window index to channel id and stream: {3, {1002, 1}} puts channel
    // 1002 with stream 1 into window 3.
    YdView *a = makeView("Doors", 1, 10, {{0, {1001, 0}}, {3, {1002, 1}}});
    YdView *b = makeView("Yard", 5, 20, {});
    YdView *c = makeView("Hall", 10, 30, {{15, {1003, 2}}});
    for (YdView *v : {a, b, c})
        ASSERT_TRUE(plans->addView(plan, v));
    EXPECT_LT(a->ID, b->ID);
    EXPECT_LT(b->ID, c->ID);

    ASSERT_TRUE(plans->renamePlan(plan, "Entrance"));
    // A copy of the stored task, so fields left alone, such as the 10 seconds, keep their values.
    // The new map replaces the old one whole: windows 0 and 3 go, windows 1 and 4 come.
    YdView edited(*a);
    edited.Name = "Doors2";
    edited.ScreenIndex = 2;
    edited.channels = {{1, {1001, 1}}, {4, {1005, 0}}};
    ASSERT_TRUE(plans->changeView(a, edited));
    EXPECT_EQ(a->channels, edited.channels);
    // Read before the delete, since b must not be touched once deleteView() has succeeded.
    const qint64 goneId = b->ID;
    ASSERT_TRUE(plans->deleteView(plan, b));

    const QList<PlanShape> before = shapeOf(plans);
    // Plain ids carry the plan and the last task across the restart; the pointers plan and c stay
    // unused after it.
    const qint64 planId = plan->ID, lastId = c->ID;
    restart();
    EXPECT_EQ(shapeOf(YdCruisePlans::instance()), before);
    EXPECT_EQ(scalar(QString("SELECT COUNT(*) FROM TViewChannel WHERE ViewID = %1").arg(goneId)).toInt(), 0);

    // A new task after the deletion never gets the deleted task's id.
    YdCruisePlan *again = YdCruisePlans::instance()->planById(planId);
    ASSERT_TRUE(again);
    YdView *d = makeView("Late", 0, 5, {});
    ASSERT_TRUE(YdCruisePlans::instance()->addView(again, d));
    // c had the highest id, above that of the deleted b, so an id greater than lastId cannot be
    // the deleted one either.
    EXPECT_GT(d->ID, lastId);
}

TEST_F(TourPlanData, DeletingAPlanRemovesItsTasksAndWindowsAndAnnouncesItFirst)
{
    YdCruisePlans *plans = YdCruisePlans::instance();
    auto *plan = new YdCruisePlan;
    plan->Name = "Night";
    ASSERT_TRUE(plans->addPlan(plan));
    // Two windows give the delete rows to remove at both levels, TView and TViewChannel.
    ASSERT_TRUE(plans->addView(plan, makeView("One", 1, 10, {{0, {1001, 0}}, {1, {1002, 0}}})));
    const qint64 id = plan->ID;
    bool listedAtSignal = false;
    QObject::connect(plans, &YdCruisePlans::planOPReq, [&](qint64 got, QString name, int op) {
        if (op == 2 && got == id) {
            // The lookup runs inside the slot: the plan must still be found while the signal is
            // delivered, and be gone once deletePlan() has returned.
            listedAtSignal = plans->planById(id) != nullptr;
            EXPECT_TRUE(name.isEmpty());
        }
    });
    ASSERT_TRUE(plans->deletePlan(id));
    EXPECT_TRUE(listedAtSignal);
    EXPECT_EQ(plans->planById(id), nullptr);
    EXPECT_EQ(scalar(QString("SELECT COUNT(*) FROM TView WHERE CruisePlanID = %1").arg(id)).toInt(), 0);
    // The whole table can be counted because the deleted plan owned the only windows in this test.
    EXPECT_EQ(count("TViewChannel"), 0);
}

TEST_F(TourPlanData, RowsReadBackAsTheLoadRulesSay)
{
    // Rows written by hand: a plan without tasks, a task without windows,
    // and two window rows for one window (the later one wins).
    ASSERT_TRUE(exec("INSERT INTO TCruisePlan(ID, Name, bDefault) VALUES(7, 'Empty', 0)"));
    ASSERT_TRUE(exec("INSERT INTO TCruisePlan(ID, Name, bDefault) VALUES(8, 'Full', 1)"));
    ASSERT_TRUE(exec("INSERT INTO TView(ID, Name, ScreenIndex, Time, CruisePlanID) VALUES(20, 'Bare', 3, 15, 8)"));
    ASSERT_TRUE(exec("INSERT INTO TView(ID, Name, ScreenIndex, Time, CruisePlanID) VALUES(21, 'Twice', 1, 10, 8)"));
    ASSERT_TRUE(exec("INSERT INTO TViewChannel(ID, ChID, VideoIndex, ViewChStream, ViewID) VALUES(1, 1001, 2, 0, 21)"));
    ASSERT_TRUE(exec("INSERT INTO TViewChannel(ID, ChID, VideoIndex, ViewChStream, ViewID) VALUES(2, 1009, 2, 1, 21)"));
    YdCruisePlans *plans = YdCruisePlans::instance();
    // Two and not three: the default plan is added only to an empty table, and these rows are
    // written before the test first asks for the plans.
    ASSERT_EQ(plans->plans.size(), 2);
    EXPECT_TRUE(plans->planById(7)->views.isEmpty());
    const YdCruisePlan *full = plans->planById(8);
    ASSERT_EQ(full->views.size(), 2);
    EXPECT_TRUE(full->views.at(0)->channels.isEmpty());
    // Rows 1 and 2 both name window 2 of task 21. Row 2 is read later and replaces channel 1001
    // with 1009 on stream 1, so one entry is left.
    EXPECT_EQ(full->views.at(1)->channels, (ViewChannelMap{{2, {1009, 1}}}));
}

TEST_F(TourPlanData, FailedWritesLeaveObjectsSignalsAndRowsAsTheyWere)
{
    YdCruisePlans *plans = YdCruisePlans::instance();
    YdCruisePlan *plan = plans->plans.first();
    YdView *kept = makeView("Kept", 1, 10, {{0, {1001, 0}}});
    ASSERT_TRUE(plans->addView(plan, kept));
    // Created after the successful addView(), so the spy can only collect signals sent by the
    // refused writes.
    QSignalSpy ops(plans, &YdCruisePlans::planOPReq);

    // The table and the operation name the write that is made to fail; change runs the edit and
    // returns what the plan call reported.
    struct Case {
        const char *what;
        const char *table;
        const char *op;
        std::function<bool()> change;
    };
    // Several cases fail below the object being changed: a task at its window rows, a plan at its
    // task rows. Work done before the refusal must then be undone as well. The lambdas capture by
    // reference and run while plan and kept are still alive.
    const QList<Case> cases = {
        {"a new task whose windows are refused", "TViewChannel", "INSERT",
         [&] {
             YdView *v = makeView("New", 1, 10, {{0, {1002, 0}}});
             const bool ok = plans->addView(plan, v);
             // The refusal comes at the window row, so the task may already have been given an id
             // by then; it has to be back at 0.
             EXPECT_EQ(v->ID, 0) << "no id of a rolled-back row";
             if (!ok)
                 delete v;
             return ok;
         }},
        {"a changed task whose windows are refused", "TViewChannel", "INSERT",
         [&] {
             YdView edited(*kept);
             edited.Name = "Changed";
             edited.channels = {{3, {1003, 1}}};
             return plans->changeView(kept, edited);
         }},
        {"a plan name that is refused", "TCruisePlan", "UPDATE", [&] { return plans->renamePlan(plan, "Other"); }},
        {"a plan delete that is refused", "TView", "DELETE", [&] { return plans->deletePlan(plan->ID); }},
        {"a task delete that is refused", "TView", "DELETE", [&] { return plans->deleteView(plan, kept); }},
        {"a new plan that is refused", "TCruisePlan", "INSERT",
         [&] {
             auto *p = new YdCruisePlan;
             p->Name = "Extra";
             const bool ok = plans->addPlan(p);
             if (!ok)
                 delete p;
             return ok;
         }},
    };
    const QList<PlanShape> before = shapeOf(plans);
    const int rows = count("TView") + count("TViewChannel") + count("TCruisePlan");
    for (const Case &c : cases) {
        // Only the one call runs with failing writes. healWrites() follows at once, so the next
        // case starts from a working database.
        failWrites(c.table, c.op);
        EXPECT_FALSE(c.change()) << c.what;
        healWrites();
        EXPECT_EQ(shapeOf(plans), before) << c.what;
        EXPECT_EQ(count("TView") + count("TViewChannel") + count("TCruisePlan"), rows) << c.what;
        EXPECT_EQ(ops.size(), 0) << c.what;
    }
    restart();
    // The loop compared the objects in memory; this compares what the database gives back, so a
    // change that reached only the rows would show here.
    EXPECT_EQ(shapeOf(YdCruisePlans::instance()), before);
}

TEST_F(TourPlanData, ADatabaseFromBeforeTheViewsGetsTheirTablesOnUpgrade)
{
    // Tables that refer to others go first: window rows name a task by ViewID and tasks name a
    // plan by CruisePlanID.
    for (const char *t : {"TViewChannel", "TView", "TCruisePlan", "TTreeChannel", "TTreeGroup"})
        ASSERT_TRUE(exec(QString("DROP TABLE ") + t));
    ASSERT_TRUE(yddb::upgradeBaseDatabase());
    ASSERT_TRUE(yddb::upgradeBaseDatabase()) << "a second run changes nothing";
    YdCruisePlans *plans = YdCruisePlans::instance();
    // The upgrade leaves TCruisePlan empty, so the first use of the plans adds the default one, as
    // in a new database.
    ASSERT_EQ(plans->plans.size(), 1);
    ASSERT_TRUE(plans->addView(plans->plans.first(), makeView("One", 1, 10, {{0, {1001, 0}}})));
    ydTreeViewModel *tree = ydTreeViewModel::instance();
    ASSERT_EQ(tree->items.size(), 1);
    auto *folder = new ydTreeItem;
    folder->type = ydTreeItem::Folder;
    folder->Name = "Site";
    ASSERT_TRUE(tree->addItem(tree->itemById(1), folder));
    // The cascades work on the new tables too.
    ASSERT_TRUE(plans->deletePlan(plans->plans.first()->ID));
    EXPECT_EQ(count("TViewChannel"), 0);
}
