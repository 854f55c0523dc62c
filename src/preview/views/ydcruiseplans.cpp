/*
 * Keeps the tour plans and their views in memory in step with the tables. load() fills the list
 * once, on construction; after that a change goes through a table object first and touches the
 * list or the object only on success. Plan changes are announced with planOPReq, view changes are
 * not.
 */
#include "ydcruiseplans.h"

#include "language_text.h"
#include "previewenv.h"
#include "ydviewtable.h"

#include <QCoreApplication>
#include <QPointer>

namespace {
// Clears itself when the application object destroys its child registry, so no stale pointer
// remains.
QPointer<YdCruisePlans> g_plans;
}

YdCruisePlans::YdCruisePlans(QObject *parent) : QObject(parent) { load(); }

YdCruisePlans::~YdCruisePlans() { qDeleteAll(plans); }

YdCruisePlans *YdCruisePlans::instance()
{
    if (!g_plans)
        g_plans = new YdCruisePlans(QCoreApplication::instance());
    return g_plans;
}

void YdCruisePlans::install(YdCruisePlans *p)
{
    // Installing the registry that is already in place must not delete it.
    if (g_plans && g_plans != p)
        delete g_plans.data();
    g_plans = p;
}

void YdCruisePlans::load()
{
    YdCruisePlanTable planTable;
    QList<YdCruisePlan *> loaded;
    planTable.loadPlans(loaded);
    if (loaded.isEmpty()) {
        auto *plan = new YdCruisePlan;
        plan->bDefault = true;
        plan->Name = YdPreviewEnv::instance()->buildOption(PreviewBuildOption::AltTourWording)
                         ? languageText(2625)
                         : languageText(271) + QLatin1Char('0');
        if (planTable.insertPlan(plan)) {
            plans << plan;
            emit planOPReq(plan->ID, plan->Name, 0);
        } else {
            delete plan;
        }
        return;
    }
    YdViewTable viewTable;
    for (YdCruisePlan *plan : loaded) {
        QList<YdView *> views;
        viewTable.loadViews(views, plan->ID);
        for (YdView *v : views) {
            // The plan owns its own copies, filled with their channels; the loaded originals are
            // deleted after the loop.
            auto *copy = new YdView(*v);
            viewTable.loadViewChannels(copy->channels, copy->ID);
            plan->views << copy;
        }
        qDeleteAll(views);
        plans << plan;
    }
}

YdCruisePlan *YdCruisePlans::planById(qint64 id) const
{
    for (YdCruisePlan *p : plans)
        if (p->ID == id)
            return p;
    return nullptr;
}

// A plan without an entry in the run counts reads as 0, that is, not in use.
bool YdCruisePlans::planInUse(qint64 id) { return cruisePlanRunCounts().value(id, 0) != 0; }

bool YdCruisePlans::addPlan(YdCruisePlan *plan)
{
    if (!YdCruisePlanTable().insertPlan(plan))
        return false;
    plans << plan;
    emit planOPReq(plan->ID, plan->Name, 0);
    return true;
}

bool YdCruisePlans::renamePlan(YdCruisePlan *plan, const QString &name)
{
    const QString old = plan->Name;
    // The table writes the name from the plan object, so it is set before the write and put back
    // on failure.
    plan->Name = name;
    if (!YdCruisePlanTable().updatePlanName(plan)) {
        plan->Name = old;
        return false;
    }
    emit planOPReq(plan->ID, plan->Name, 1);
    return true;
}

bool YdCruisePlans::deletePlan(qint64 id)
{
    YdCruisePlan *plan = planById(id);
    if (!YdCruisePlanTable().deletePlan(id))
        return false;
    // Announced while the plan is still in the list, so a directly connected receiver can still
    // look it up by id.
    emit planOPReq(id, QString(), 2);
    if (plan) {
        plans.removeAll(plan);
        delete plan;
    }
    return true;
}

bool YdCruisePlans::addView(YdCruisePlan *plan, YdView *view)
{
    view->CruisePlanID = plan->ID;
    view->ID = 0;
    if (!YdViewTable().storeNewView(view))
        return false;
    plan->views << view;
    return true;
}

bool YdCruisePlans::changeView(YdView *view, const YdView &edited)
{
    YdView next(edited);
    // Identity comes from the stored view, whatever edited holds: with view 7 of plan 2, an edited
    // copy with ID 0 is still written as 7 in plan 2.
    next.ID = view->ID;
    next.CruisePlanID = view->CruisePlanID;
    if (!YdViewTable().storeChangedView(&next))
        return false;
    view->copyStored(next);
    return true;
}

bool YdCruisePlans::deleteView(YdCruisePlan *plan, YdView *view)
{
    if (!YdViewTable().deleteView(view->ID))
        return false;
    // Taken out of the plan before the delete, so that the list never holds a dead pointer.
    plan->views.removeAll(view);
    delete view;
    return true;
}
