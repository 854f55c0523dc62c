/*
 * Reads and writes tour plans, their tasks and the windows of a task with bound SQL statements.
 * The static row functions work on a connection inside a job that is already running; the other
 * members start such a job themselves, with runWaiting for a single step and runAtomically for
 * steps that must succeed together. A step returns false on failure, so a chain joined with &&
 * stops at the first one that fails. Window rows carry the ID of their task, so a new task row is
 * written before them and they are deleted before it.
 */
#include "ydviewtable.h"

#include "databasewrap.h"
#include "viewsdb.h"

#include <QSqlQuery>

using ydviews::execBound;

// ---- views (tasks) ------------------------------------------------------------

bool YdViewTable::insertViewRow(ydDataBase *db, YdView *view)
{
    QVariant id;
    if (!execBound(db,
                   QStringLiteral("INSERT INTO TView(Name,ScreenIndex, Time, CruisePlanID) VALUES(?,?,?,?)"),
                   {view->Name, view->ScreenIndex, view->Time, view->CruisePlanID}, &id))
        return false;
    // The new key goes into the object at once, because insertChannelRows writes view->ID into the
    // window rows. A caller whose job can still fail has to keep the old ID, as insertView and
    // storeNewView do.
    view->ID = id.toLongLong();
    return view->ID > 0;
}

bool YdViewTable::insertChannelRows(ydDataBase *db, const YdView *view)
{
    QVariantList values;
    // Four values per window, in the column order of the statement: an entry 3 -> {17, 1} of task
    // 5 adds 17, 3, 1, 5.
    for (auto it = view->channels.cbegin(); it != view->channels.cend(); ++it)
        values << it.value().first << it.key() << it.value().second << view->ID;
    return ydviews::insertRows(db, QStringLiteral("INSERT INTO TViewChannel(ChID, VideoIndex, ViewChStream, ViewID) VALUES"),
                               4, values);
}

bool YdViewTable::updateViewRow(ydDataBase *db, const YdView *view)
{
    return execBound(db,
                     QStringLiteral("UPDATE TView SET Name = ?, ScreenIndex = ?, Time = ?, CruisePlanID = ? WHERE ID = ?"),
                     {view->Name, view->ScreenIndex, view->Time, view->CruisePlanID, view->ID});
}

bool YdViewTable::deleteChannelRows(ydDataBase *db, qint64 viewId)
{
    return execBound(db, QStringLiteral("DELETE FROM TViewChannel WHERE ViewID = ?"), {viewId});
}

bool YdViewTable::insertView(YdView *view)
{
    const qint64 before = view->ID;
    const bool ok = ydviews::runWaiting([view](ydDataBase *db) { return insertViewRow(db, view); });
    // insertViewRow may already have overwritten the ID when it reports failure.
    if (!ok)
        view->ID = before;
    return ok;
}

bool YdViewTable::insertViewChannels(YdView *view)
{
    // A task without windows has nothing to store and counts as success.
    if (view->channels.isEmpty())
        return true;
    return ydviews::runWaiting([view](ydDataBase *db) { return insertChannelRows(db, view); });
}

bool YdViewTable::updateView(YdView *view)
{
    return ydviews::runWaiting([view](ydDataBase *db) { return updateViewRow(db, view); });
}

bool YdViewTable::updateViewChannels(YdView *view)
{
    // The delete goes by ViewID and would take new rows as well, so it has to run before the
    // insert.
    return ydviews::runAtomically(
        [view](ydDataBase *db) { return deleteChannelRows(db, view->ID) && insertChannelRows(db, view); });
}

bool YdViewTable::storeNewView(YdView *view)
{
    const qint64 before = view->ID;
    const bool ok = ydviews::runAtomically(
        [view](ydDataBase *db) { return insertViewRow(db, view) && insertChannelRows(db, view); });
    // When the window rows fail after the task row went in, view->ID names a row that was rolled
    // back.
    if (!ok)
        view->ID = before;
    return ok;
}

bool YdViewTable::storeChangedView(YdView *view)
{
    return ydviews::runAtomically([view](ydDataBase *db) {
        return updateViewRow(db, view) && deleteChannelRows(db, view->ID) && insertChannelRows(db, view);
    });
}

bool YdViewTable::deleteView(qint64 id)
{
    // The window rows go with the task (cascade); deleting them here as well
    // keeps a database whose schema lacks the cascade clean.
    return ydviews::runAtomically([id](ydDataBase *db) {
        return deleteChannelRows(db, id) && execBound(db, QStringLiteral("DELETE FROM TView WHERE ID = ?"), {id});
    });
}

bool YdViewTable::deleteViewRowsOfPlan(ydDataBase *db, qint64 planId)
{
    // The subquery finds the windows through TView, so it would match nothing once the tasks are
    // deleted.
    return execBound(db,
                     QStringLiteral("DELETE FROM TViewChannel WHERE ViewID IN "
                                    "(SELECT ID FROM TView WHERE CruisePlanID = ?)"),
                     {planId}) &&
           execBound(db, QStringLiteral("DELETE FROM TView WHERE CruisePlanID = ?"), {planId});
}

bool YdViewTable::deleteViewsOfPlan(qint64 planId)
{
    return ydviews::runAtomically([planId](ydDataBase *db) { return deleteViewRowsOfPlan(db, planId); });
}

void YdViewTable::loadViews(QList<YdView *> &list, qint64 planId)
{
    // Rows gather in a local list and are appended to the caller's, which is not cleared. Nothing
    // here keeps the new objects, so they are the caller's to delete. Their windows are not read;
    // loadViewChannels does that.
    QList<YdView *> loaded;
    ydviews::runWaiting([&loaded, planId](ydDataBase *db) {
        QSqlQuery q(db->database());
        q.prepare(QStringLiteral(
            "SELECT ID, Name, ScreenIndex, CruisePlanID, Time FROM TView WHERE CruisePlanID = ? ORDER BY ID"));
        q.addBindValue(planId);
        if (!ydviews::execQuery(q))
            return false;
        while (q.next()) {
            auto *v = new YdView;
            v->ID = q.value(0).toLongLong();
            v->Name = q.value(1).toString();
            v->ScreenIndex = q.value(2).toInt();
            v->CruisePlanID = q.value(3).toLongLong();
            v->Time = q.value(4).toInt();
            loaded << v;
        }
        return true;
    });
    list << loaded;
}

void YdViewTable::loadViewChannels(ViewChannelMap &map, qint64 viewId)
{
    // Unlike the list loaders this one replaces the content, so a failed query leaves the map
    // empty. If two rows name the same window, the one with the higher ID wins.
    map.clear();
    ydviews::runWaiting([&map, viewId](ydDataBase *db) {
        QSqlQuery q(db->database());
        q.prepare(QStringLiteral(
            "SELECT ChID, VideoIndex, ViewChStream FROM TViewChannel WHERE ViewID = ? ORDER BY ID"));
        q.addBindValue(viewId);
        if (!ydviews::execQuery(q))
            return false;
        while (q.next())
            map[q.value(1).toLongLong()] = qMakePair(q.value(0).toULongLong(), q.value(2).toULongLong());
        return true;
    });
}

// ---- plans --------------------------------------------------------------------

bool YdCruisePlanTable::insertPlan(YdCruisePlan *plan)
{
    // The key waits in a local and reaches the plan only on success, so no old ID has to be
    // restored.
    qint64 id = 0;
    const bool ok = ydviews::runWaiting([plan, &id](ydDataBase *db) {
        QVariant last;
        if (!execBound(db, QStringLiteral("INSERT INTO TCruisePlan(Name, bDefault) VALUES(?, ?)"),
                       {plan->Name, plan->bDefault ? 1 : 0}, &last))
            return false;
        id = last.toLongLong();
        return id > 0;
    });
    if (ok)
        plan->ID = id;
    return ok;
}

bool YdCruisePlanTable::updatePlanName(YdCruisePlan *plan)
{
    return ydviews::runWaiting([plan](ydDataBase *db) {
        return execBound(db, QStringLiteral("UPDATE TCruisePlan SET Name = ? WHERE ID = ?"), {plan->Name, plan->ID});
    });
}

bool YdCruisePlanTable::deletePlan(qint64 id)
{
    return ydviews::runAtomically([id](ydDataBase *db) {
        return YdViewTable::deleteViewRowsOfPlan(db, id) &&
               execBound(db, QStringLiteral("DELETE FROM TCruisePlan WHERE ID = ?"), {id});
    });
}

void YdCruisePlanTable::loadPlans(QList<YdCruisePlan *> &list)
{
    QList<YdCruisePlan *> loaded;
    ydviews::runWaiting([&loaded](ydDataBase *db) {
        QSqlQuery q(db->database());
        if (!ydviews::execQuery(q, QStringLiteral("SELECT ID, Name, bDefault FROM TCruisePlan ORDER BY ID")))
            return false;
        while (q.next()) {
            auto *p = new YdCruisePlan;
            p->ID = q.value(0).toLongLong();
            p->Name = q.value(1).toString();
            p->bDefault = q.value(2).toBool();
            loaded << p;
        }
        return true;
    });
    list << loaded;
}
