#pragma once
// Statements on the tour tables "TCruisePlan", "TView" and "TViewChannel".
// Stateless: callers make one for each use. Every statement waits for the
// database thread. Changes that touch several rows (a task with its windows,
// a plan with its tasks) run as one transaction: on failure nothing is kept
// and the object's ID stays as it was.

#include "ydview.h"

#include <QObject>

class ydDataBase;

class YdViewTable : public QObject {
public:
    // Single statements.
    bool insertView(YdView *view);
    bool insertViewChannels(YdView *view);
    bool updateView(YdView *view);
    // Deletes the view's window rows, then inserts the current ones.
    bool updateViewChannels(YdView *view);
    void loadViews(QList<YdView *> &list, qint64 planId);
    void loadViewChannels(ViewChannelMap &map, qint64 viewId);

    // A new task with its windows, in one transaction.
    bool storeNewView(YdView *view);
    // A changed task (row and windows), in one transaction.
    bool storeChangedView(YdView *view);
    // A task and its windows (the schema cascades); false when it failed.
    bool deleteView(qint64 id);
    bool deleteViewsOfPlan(qint64 planId);

    // The same steps on a connection already inside a job.
    static bool insertViewRow(ydDataBase *db, YdView *view);
    static bool insertChannelRows(ydDataBase *db, const YdView *view);
    static bool updateViewRow(ydDataBase *db, const YdView *view);
    static bool deleteChannelRows(ydDataBase *db, qint64 viewId);
    static bool deleteViewRowsOfPlan(ydDataBase *db, qint64 planId);
};

class YdCruisePlanTable : public QObject {
public:
    bool insertPlan(YdCruisePlan *plan);
    bool updatePlanName(YdCruisePlan *plan);
    // The plan with its tasks and their windows; false when it failed.
    bool deletePlan(qint64 id);
    void loadPlans(QList<YdCruisePlan *> &list);
};
