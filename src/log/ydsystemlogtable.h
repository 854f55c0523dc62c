#pragma once
// TSystemLog: what happened to the client itself (log-in, log-out, screen
// lock, log search and backup, account changes).

#include "logsql.h"

#include <QObject>

class YdSystemLogTable : public QObject {
    Q_OBJECT
public:
    explicit YdSystemLogTable(QObject *parent = nullptr) : QObject(parent) {}

    static LogStatement insertStatement(const YdSystemLog &log);
    // Nothing in device-login mode. A log-out is stored before this returns
    // (the program may be closing); the others join the batched writes.
    void insertLog(const YdSystemLog &log);

    static LogStatement searchStatement(const LogUser *user, int type, const QDateTime &start, const QDateTime &end);
    void searchLogs(const LogUser *user, int type, const QDateTime &start, const QDateTime &end, QObject *receiver);

    static QString typeText(int type);
    // The description of a row without comment, after "user name: ".
    static QString descriptionText(int type);

    void deleteBefore(const QDateTime &time);
    void deleteByUser(qint64 userId);
};
