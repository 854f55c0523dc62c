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
    bool addAlarms(const QList<YdVEKAlarm *> &alarms, int *count);
    void insertCommands(const QList<YdVEKAlarm *> &commands, int *count);
    bool deleteCommands(const QList<YdVEKAlarm *> &records, int *count);
    void deleteAlarms(QList<YdVEKAlarm *> alarms);
    void updateAlarm(QList<YdVEKAlarm *> alarms);
    QString alarmDetail(qint64 alarmId);
    void get_kommandTable(QList<YdVEKAlarm *> *results, QObject *receiver, qint64 alarmId);

signals:
    void del_alarmList();
};
