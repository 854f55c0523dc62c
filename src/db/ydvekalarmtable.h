#pragma once
// TVEKalarm and TVEKkommand of base.db: relay-box alarms and their commands.

#include <QList>
#include <QObject>

class YdVEKAlarm : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    qint64 ID = 0;
    QString detail;
    QString command;
    qint32 num = 0;
    qint32 type = 0;
    bool autoDescribe = false;
    qint64 vekalarmid = 0;
    bool flag = false;
};

class YdVEKAlarmTable : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Blocking jobs on the "base" connection. The count is set to 0 first;
    // a failed insert of an entry logs and makes the result false, the next
    // entry follows.
    bool insertAlarms(const QList<YdVEKAlarm *> &alarms, int *count);
    bool addAlarms(const QList<YdVEKAlarm *> &alarms, int *count) { return insertAlarms(alarms, count); }
    void insertCommands(const QList<YdVEKAlarm *> &commands, int *count);
    bool deleteCommands(const QList<YdVEKAlarm *> &records, int *count);
    // Posted jobs: they report nothing, and a failed statement leaves its
    // row as it was.
    void deleteAlarms(QList<YdVEKAlarm *> alarms);
    void updateAlarm(QList<YdVEKAlarm *> alarms);
    QString alarmDetail(qint64 alarmId);
    // Appends the entry's commands (new records the receiver owns) in row
    // order on the worker, then posts event 1057 with whether the select
    // worked; nothing without a database.
    void get_kommandTable(QList<YdVEKAlarm *> *results, QObject *receiver, qint64 alarmId);

signals:
    void del_alarmList();
};
