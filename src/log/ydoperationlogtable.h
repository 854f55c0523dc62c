#pragma once
// TOperationLog: what the operator did to devices, groups and channels.

#include "logsql.h"

#include <QObject>

class YdOperationLogTable : public QObject {
    Q_OBJECT
public:
    explicit YdOperationLogTable(QObject *parent = nullptr) : QObject(parent) {}

    static LogStatement insertStatement(const YdOperationLog &log);
    // Queues the entry; false (nothing written) in device-login mode.
    bool insertLog(const YdOperationLog &log);

    static LogStatement searchStatement(const LogUser *user, const QList<LogChannel> &channels, int type,
                                        const QDateTime &start, const QDateTime &end);
    void searchLogs(const LogUser *user, const QList<LogChannel> &channels, int type, const QDateTime &start,
                    const QDateTime &end, QObject *receiver);
    static LogStatement channelFilter(const QList<LogChannel> &channels, int type);

    static QString typeText(int type);
    static QString operationDescription(int type, quint32 subType, const QString &deviceName);

    void deleteBefore(const QDateTime &time);
    void deleteByUser(qint64 userId);
};
