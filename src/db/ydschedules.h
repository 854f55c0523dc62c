#pragma once
// Channels of alarm and manual local recording (Local.db) and the named
// weekly alarm schedules (Alarm.db).

#include "dbrecords.h"

#include <QList>
#include <QObject>
#include <array>

class ydAlarmAndManualSchedule : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    bool insertPlan(const YdLocalRecordPlanRecord &plan);
    void loadPlans(QList<YdLocalRecordPlanRecord *> *list);
};

struct AlarmScheduleRecord {
    quint64 ID = 0;
    QString Name;
    // 7 days x 48 half hours, Sunday first; a slot is on when its lowest bit is 1.
    std::array<quint8, 336> halfHours{};
    qint32 extra32 = 0;
    qint64 extra64 = 0;

    // The BIGINT of one day (bits 0-47) and back.
    qint64 dayValue(int day) const;
    void setDayValue(int day, qint64 value);
};

class YdAlarmScheduleTable : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // False when the insert failed (the ID is then left unchanged).
    bool addSchedule(AlarmScheduleRecord *schedule);
    bool removeSchedule(quint64 id);
    // False when the update failed or no schedule has that ID.
    bool updateSchedule(const AlarmScheduleRecord *schedule);
    // Posted: fills `list` on the Alarm thread (creates the table with the
    // three default schedules on first use).
    void loadSchedules(QList<AlarmScheduleRecord *> *list);
};
