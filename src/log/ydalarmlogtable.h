#pragma once
// TAlarmLog: the alarms that devices reported. Entries are queued on the
// batched writer of the "Alarm" connection, mostly in whole lists.

#include "logsql.h"

#include <QObject>

class YdAlarmLogTable : public QObject {
    Q_OBJECT
public:
    // At most this many records, the newest, come back from one search.
    static constexpr int kMaxSearchRows = 4000;

    explicit YdAlarmLogTable(QObject *parent = nullptr) : QObject(parent) {}

    // The insert of one record with the columns of its column set; empty for
    // a column set other than 1, 2, 4 or 5.
    static LogStatement insertStatement(const YdAlarmLog &log);
    void insertLog(const YdAlarmLog &log);
    // Queues a list of statements of insertStatement in one hand-over.
    static void postAlarmDbJob(const QList<LogStatement> &statements);

    // The statement searchLogs posts (its values bound in order).
    static LogStatement searchStatement(const LogUser *user, const QList<LogChannel> &channels, int type,
                                        const QDateTime &start, const QDateTime &end);
    void searchLogs(const LogUser *user, const QList<LogChannel> &channels, int type, const QDateTime &start,
                    const QDateTime &end, QObject *receiver);
    static LogStatement channelFilter(const QList<LogChannel> &channels, int type);

    static QString logTypeText(int code);
    // The description of a row's content: its code's text, with "started"
    // or "ended" when the row marks the alarm's beginning or end.
    static QString contentText(quint32 content);
    // The content of a channel alarm's row: its code, marked as the alarm's
    // beginning (`state` 1) or end (0); other states leave it unmarked. The
    // marks lie above every content code, so a search by type and the rows
    // written before are unchanged.
    static quint32 contentWithState(quint32 code, int state);

    void deleteBefore(const QDateTime &time);
    void deleteByUser(qint64 userId);
};
