#include "logsql.h"

#include "databasewrap.h"
#include "dbrows.h"
#include "date_text.h"
#include "dbquery.h"
#include "thread_handover.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPointer>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <algorithm>
#include <memory>

namespace ydlogsql {

DataBaseWrap *alarmConnection() { return DataBaseWrap::instance(QStringLiteral("Alarm")); }

QString logTime(const QDateTime &t) { return formatDateTime(t, QStringLiteral("yyyy-MM-dd hh:mm:ss")); }

LogStatement userCondition(const LogUser *given)
{
    LogUser cur;
    if (LogEnv::instance()->currentUser(&cur) && cur.type != 0) {
        // A normal user reads his own entries only, whichever account he
        // picks: the page lists every account to every user, and another's
        // pick finds nothing rather than that account's entries.
        if (given && given->id != cur.id)
            return {QStringLiteral("UserID = ? AND UserID = ?"), {cur.id, given->id}};
        return {QStringLiteral("UserID = ?"), {cur.id}};
    }
    if (given)
        return {QStringLiteral("UserID = ?"), {given->id}};
    return {};
}

LogStatement inList(const QString &column, const QList<qint64> &ids)
{
    // The ids are written into the statement as numbers: a site's thousands
    // of checked channels would pass the database's limit of bound values
    // (999), which fails the whole search. They are the program's own
    // integers, so nothing from outside reaches the text.
    LogStatement s;
    QString list;
    list.reserve(ids.size() * 8);
    for (qint64 id : ids) {
        if (!list.isEmpty())
            list += QStringLiteral(", ");
        list += QString::number(id);
    }
    s.sql = column + QStringLiteral(" IN (") + list + QLatin1Char(')');
    return s;
}

QList<qint64> channelIds(const QList<LogChannel> &channels)
{
    QList<qint64> ids;
    for (const LogChannel &c : channels)
        ids << c.id;
    return ids;
}

QList<qint64> groupIds(const QList<LogChannel> &channels)
{
    QSet<qint64> seen;
    QList<qint64> ids;
    for (const LogChannel &c : channels)
        if (!seen.contains(c.groupId)) {
            seen.insert(c.groupId);
            ids << c.groupId;
        }
    std::sort(ids.begin(), ids.end());
    return ids;
}

LogStatement timeCondition(const QDateTime &start, const QDateTime &end)
{
    return {QStringLiteral("HappenTime >= ? AND HappenTime <= ?"), {logTime(start), logTime(end)}};
}

LogStatement selectStatement(const QString &table, const QString &columns, const QList<LogStatement> &conditions,
                             int limit)
{
    LogStatement s;
    QStringList where;
    for (const LogStatement &c : conditions) {
        if (c.isEmpty())
            continue;
        where << c.sql;
        s.values += c.values;
    }
    s.sql = QStringLiteral("SELECT %1 FROM %2").arg(columns, table);
    if (!where.isEmpty())
        s.sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    s.sql += QStringLiteral(" ORDER BY HappenTime DESC");
    if (limit > 0) {
        s.sql += QStringLiteral(" LIMIT ?");
        s.values << limit;
    }
    return s;
}

bool execBound(QSqlQuery &q, const LogStatement &s)
{
    if (!q.prepare(s.sql)) {
        qDebug() << "sql errno:" << q.lastError().text() << "sql :" << s.sql;
        return false;
    }
    for (const QVariant &v : s.values)
        q.addBindValue(v);
    if (q.exec())
        return true;
    qDebug() << "sql errno:" << q.lastError().text() << "sql :" << s.sql;
    return false;
}

void postSearch(const LogStatement &statement, QObject *receiver, const RowReader &reader)
{
    // Read on the GUI thread only: the receiver lives there.
    QPointer<QObject> target(receiver);
    if (!receiver)
        return; // nobody would see the rows
    alarmConnection()->postSql([statement, target, reader](ydDataBase *db) {
        // The worker only copies the rows off the statement; the records are
        // made on the GUI thread, which owns them from then on (no move of
        // every record from thread to thread). A failed step leaves no
        // partial answer.
        auto rows = std::make_shared<DbRows>();
        // No database or a statement that fails is told as such: the page
        // must not show it as a search that found nothing.
        const bool failed =
            !db || !db->selectRows(statement.sql, statement.values, [&](const DbRow &row) { rows->append(row); });
        if (failed)
            rows->clear();
        // The rows reach the GUI thread through the hand-over the thread
        // sanitizer sees (a queued call of Qt's orders them out of its sight).
        zez::runOnAppThread([target, rows, reader, failed] {
            if (!target)
                return;
            QList<YdLogBaseClass *> records;
            records.reserve(rows->size());
            for (int i = 0; i < rows->size(); ++i)
                if (YdLogBaseClass *r = reader(rows->at(i)))
                    records << r;
            // Delivered at once, from this queued call on the receiver's
            // thread: no second pass of the event loop, and no moment
            // in which the receiver could go with the records unfreed.
            QlogEvent answer(QlogEvent::kType, records, target);
            answer.failed = failed;
            QCoreApplication::sendEvent(target, &answer);
        });
    });
}

void postDeleteBefore(const QString &table, const QDateTime &time)
{
    const LogStatement s{QStringLiteral("DELETE FROM %1 WHERE HappenTime <= ?").arg(table), {logTime(time)}};
    alarmConnection()->postSql([s](ydDataBase *db) {
        if (!db)
            return;
        QSqlQuery q(db->database());
        execBound(q, s);
    });
}

void sendDeleteByUser(const QString &table, qint64 userId)
{
    const LogStatement s{QStringLiteral("DELETE FROM %1 WHERE UserID == ?").arg(table), {userId}};
    alarmConnection()->sendSql([s](ydDataBase *db) {
        if (!db)
            return;
        QSqlQuery q(db->database());
        execBound(q, s);
    });
}

QHash<qint64, QString> accountNames()
{
    QHash<qint64, QString> names;
    for (const LogUser &u : LogEnv::instance()->accounts())
        if (!names.contains(u.id))
            names.insert(u.id, u.name);
    return names;
}

bool addSearchIndexes(QSqlQuery &q)
{
    bool ok = true;
    for (const char *table : {"TAlarmLog", "TOperationLog"})
        ok = q.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS %1GroupTime ON %1(GroupID, HappenTime)")
                        .arg(QLatin1String(table)))
             && ok;
    return ok;
}

} // namespace ydlogsql
