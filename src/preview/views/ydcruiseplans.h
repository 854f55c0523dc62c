#pragma once
// The application-wide registry of view tour plans, loaded from the database
// at start-up. Every change is written first and reaches the objects in
// memory only when the database took it, so that a failed write leaves both
// as they were. Plans that a running tour uses are locked against changes
// (cruisePlanRunCounts).

#include "ydview.h"

#include <QObject>

class YdCruisePlans : public QObject {
    Q_OBJECT
public:
    // Loads the plans; an empty table gets the default plan.
    explicit YdCruisePlans(QObject *parent = nullptr);
    ~YdCruisePlans() override;

    // The program's registry, made (and loaded) on first use; install()
    // replaces it (tests, a restart) and deletes the old one.
    static YdCruisePlans *instance();
    static void install(YdCruisePlans *plans);
    static void reset() { install(nullptr); }

    // Owned, in load and insertion order.
    QList<YdCruisePlan *> plans;
    YdCruisePlan *planById(qint64 id) const;
    // A plan is locked while a tour runs it.
    static bool planInUse(qint64 id);

    // Takes the plan on success (op 0 follows); false keeps it the caller's.
    bool addPlan(YdCruisePlan *plan);
    // Gives the plan a new name; on failure the plan keeps the old one and
    // nothing is announced.
    bool renamePlan(YdCruisePlan *plan, const QString &name);
    // The plan with its tasks; removed (op 2 first) only when the database
    // took the delete.
    bool deletePlan(qint64 id);

    // Tasks of a plan. A new task goes to the end of the plan (taken on
    // success); a change copies `edited` into `view` once stored; a deleted
    // task is destroyed.
    bool addView(YdCruisePlan *plan, YdView *view);
    bool changeView(YdView *view, const YdView &edited);
    bool deleteView(YdCruisePlan *plan, YdView *view);

signals:
    // 0 added (name), 1 name changed (new name), 2 deleted (empty name).
    void planOPReq(qint64 id, QString name, int op);

private:
    void load();
};
