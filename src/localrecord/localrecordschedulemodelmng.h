#pragma once
// The application-wide holder of the local recording configuration: the
// recording strategies, the channel bindings and the channels registered for
// alarm and manual recording.
//
// The strategy objects belong to the GUI thread. The recorder's job on its
// worker thread never touches them: it reads an immutable copy of their
// recording members, republished under `mutex` each time the GUI side stores
// a change, so a reload or a deletion cannot free what the job is reading.
// Lock order: the disk lock before the record lock, and this mutex is held
// only to swap lists and copies, never while calling into disk code.

#include "timespans.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QVector>
#include <memory>
#include <mutex>

class QListWidget;
class YdLocalRecordPlan;
class YdLocalRecordStrategy;
class ydAlarmAndManualSchedule;

// What the recorder needs of one strategy, copied.
struct StrategySchedule {
    quint64 id = 0;
    int streamType = 1;
    int recordType = 0;
    int switchFileTime = 30;
    QMap<int, QList<TimeSegment>> daySegments;

    // True when `at` lies in one of its day's spans. A span covers its start
    // to its end inclusive; an end of 23:59 stands for the end of the day and
    // covers up to 23:59:59.999.
    bool recordsAt(const QDateTime &at) const;
    // The same at the program's clock.
    bool recordsNow() const;
};
using StrategySnapshot = QVector<StrategySchedule>;

class localrecordscheduleModelMng : public QObject {
public:
    explicit localrecordscheduleModelMng(QObject *parent = nullptr);
    ~localrecordscheduleModelMng() override;

    // Reloads the three lists; returns when the database has run all three
    // loads. The objects of the previous lists are freed.
    void load(QObject *receiver);
    // GUI thread only.
    YdLocalRecordStrategy *findStrategy(quint64 id) const;
    YdLocalRecordStrategy *strategyAt(int row) const;
    YdLocalRecordStrategy *addStrategy(const QString &name);
    void fillStrategyList(QListWidget *list);
    bool saveStrategy(YdLocalRecordStrategy *strategy);
    bool deleteStrategy(int row);
    void addAlarmOrManualChannel(quint64 channelId, bool enabled);

    // Any thread: the strategies as last stored, taken under `mutex`.
    std::shared_ptr<const StrategySnapshot> snapshot() const;
    // The copy of one strategy of `snap`, or null.
    static const StrategySchedule *find(const StrategySnapshot &snap, quint64 id);

    const QList<YdLocalRecordStrategy *> &strategyList() const { return strategies; }
    const QList<YdLocalRecordPlan *> &schedulePlanList() const { return schedulePlans; }
    const QList<YdLocalRecordPlan *> &alarmManualPlanList() const { return alarmManualPlans; }

    // Guards the lists and the copy while they are swapped. Never held while
    // waiting for another lock: the recorder takes it under the record lock.
    // A lock of the standard library: the thread sanitizer sees its waits,
    // which it cannot in Qt's recursive mutex.
    mutable std::recursive_timed_mutex mutex;

private:
    QList<YdLocalRecordStrategy *> strategies;
    QList<YdLocalRecordPlan *> schedulePlans;
    QList<YdLocalRecordPlan *> alarmManualPlans;
    ydAlarmAndManualSchedule *alarmManualTable = nullptr;
    std::shared_ptr<const StrategySnapshot> m_snapshot;

    // Rebuilds the copy from the strategy objects (GUI thread) and swaps it in.
    void publish();
    YdLocalRecordStrategy *storeNew(const QString &name);
};
