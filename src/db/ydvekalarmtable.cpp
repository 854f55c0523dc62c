/*
 * Stores alarms and the commands that belong to them in two tables of base.db, linked by
 * vekalarmid. Inserts, deleteCommands and alarmDetail use sendSql and report directly to the
 * caller. Alarm deletes and updates are posted with copied values, and get_kommandTable is posted
 * too but answers with an event. The batch methods run inside one SqlTransaction and carry on
 * after a failed statement.
 */
#include "ydvekalarmtable.h"

#include "databasewrap.h"
#include "dbevents.h"
#include "dbquery.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>

namespace {
} // namespace

// A failed row is logged and skipped while the rest go on. If the second of three alarms fails,
// *count is 2, the result is false and that alarm keeps its old ID. An empty list gives true and
// 0.
bool YdVEKAlarmTable::insertAlarms(const QList<YdVEKAlarm *> &alarms, int *count)
{
    *count = 0;
    bool all = true;
    yddb::baseDb()->sendSql([&](ydDataBase *db) {
        SqlTransaction t(db);
        QSqlQuery q(db->database());
        q.prepare(QStringLiteral("INSERT INTO TVEKalarm( detail, command, num, type) VALUES (:detail,:command,:num,:type)"));
        for (YdVEKAlarm *a : alarms) {
            q.bindValue(0, a->detail);
            q.bindValue(1, a->command);
            q.bindValue(2, a->num);
            q.bindValue(3, a->type);
            if (!q.exec()) {
                qDebug() << "sql errno:" << q.lastError().text();
                all = false;
                continue;
            }
            a->ID = q.lastInsertId().toLongLong();
            ++*count;
        }
    });
    return all;
}

// There is no return value: failed inserts show as *count being smaller than the list. An empty
// list returns early, without the signal.
void YdVEKAlarmTable::insertCommands(const QList<YdVEKAlarm *> &commands, int *count)
{
    *count = 0;
    if (commands.isEmpty())
        return;
    yddb::baseDb()->sendSql([&](ydDataBase *db) {
        {
            // The inner block ends the transaction's scope before the signal is emitted, so slots
            // that run directly don't execute inside it.
            SqlTransaction t(db);
            QSqlQuery q(db->database());
            q.prepare(QStringLiteral(
                "INSERT INTO TVEKkommand( command, autoDescribe, vekalarmid) VALUES (:command,:autoDescribe,:vekalarmid)"));
            for (YdVEKAlarm *c : commands) {
                q.bindValue(0, c->command);
                q.bindValue(1, c->autoDescribe ? 1 : 0);
                q.bindValue(2, c->vekalarmid);
                if (q.exec()) {
                    c->ID = q.lastInsertId().toLongLong();
                    ++*count;
                }
            }
        }
        emit del_alarmList();
    });
}

// Deletes by vekalarmid, not by the record's own ID, so one record removes all commands of its
// alarm. *count rises per record, not per deleted row: two records of alarm 7 give 2, although the
// first delete already removed everything.
bool YdVEKAlarmTable::deleteCommands(const QList<YdVEKAlarm *> &records, int *count)
{
    *count = 0;
    bool all = true;
    yddb::baseDb()->sendSql([&](ydDataBase *db) {
        SqlTransaction t(db);
        QSqlQuery q(db->database());
        // SQLite ignores case in table names, so this is the table that insertCommands fills.
        q.prepare(QStringLiteral("DELETE FROM TVEKKommand WHERE vekalarmid = :vekalarmid"));
        for (YdVEKAlarm *r : records) {
            q.bindValue(0, r->vekalarmid);
            if (!q.exec())
                all = false;
            ++*count;
        }
    });
    return all;
}

void YdVEKAlarmTable::deleteAlarms(QList<YdVEKAlarm *> alarms)
{
    // The ids are taken now: the records are the caller's and need not live
    // until the worker runs the deletes.
    QList<qint64> ids;
    for (const YdVEKAlarm *a : alarms)
        ids.append(a->ID);
    yddb::baseDb()->postSql([ids](ydDataBase *db) {
        SqlTransaction t(db);
        yddb::deleteRowsById(db, QStringLiteral("TVEKalarm"), ids);
    });
}

void YdVEKAlarmTable::updateAlarm(QList<YdVEKAlarm *> alarms)
{
    // The values are taken now: the records are the caller's and need not
    // live until the worker runs the updates.
    struct Row {
        qint64 id;
        QString detail, command;
        qint32 num, type;
    };
    QList<Row> rows;
    for (const YdVEKAlarm *a : alarms)
        rows.append({a->ID, a->detail, a->command, a->num, a->type});
    // The rows are captured by value, so the job depends on nothing of the caller's. Nothing is
    // reported back.
    yddb::baseDb()->postSql([rows](ydDataBase *db) {
        SqlTransaction t(db);
        QSqlQuery q(db->database());
        q.prepare(QStringLiteral("UPDATE TVEKalarm SET detail = :detail,command = :command,num = :num,type = :type WHERE id = :id"));
        for (const Row &a : rows) {
            q.bindValue(0, a.detail);
            q.bindValue(1, a.command);
            q.bindValue(2, a.num);
            q.bindValue(3, a.type);
            // The id is the fifth placeholder because WHERE follows the four SET values.
            q.bindValue(4, a.id);
            q.exec();
        }
    });
}

// An empty result can mean an empty detail, an unknown id or a failed query.
QString YdVEKAlarmTable::alarmDetail(qint64 alarmId)
{
    QString detail;
    yddb::baseDb()->sendSql([&](ydDataBase *db) {
        QSqlQuery q(db->database());
        q.prepare(QStringLiteral("SELECT detail FROM TVEKalarm WHERE ID = :ID"));
        q.bindValue(0, alarmId);
        if (q.exec() && q.last())
            detail = q.value(0).toString();
    });
    return detail;
}

// Results and receiver are used later, when the job runs, so both must live until then. Each path
// posts one event, and it comes after the last append, so the receiver should read the list once
// the event has arrived. The records are new objects for the list's owner to delete.
void YdVEKAlarmTable::get_kommandTable(QList<YdVEKAlarm *> *results, QObject *receiver, qint64 alarmId)
{
    yddb::baseDb()->postSql([results, receiver, alarmId](ydDataBase *db) {
        // A dialog waits for the answer: without the database it is a
        // failed one, not none.
        if (!db->database().isOpen()) {
            postDataBaseEvent(DbEventType::RelayBoxCommands, DbStatus::Loaded, false, receiver);
            return;
        }
        QSqlQuery q(db->database());
        const QString sql = QStringLiteral(
            "SELECT ID,command,autoDescribe,vekalarmid FROM TVEKkommand WHERE vekalarmid = :id ORDER BY id ASC");
        qDebug() << "insert kommand str" << sql << alarmId;
        q.prepare(sql);
        q.bindValue(0, alarmId);
        const bool ok = q.exec();
        // A failed query skips the loop, so the list stays unchanged and the event carries false;
        // an alarm without commands also adds nothing but carries true.
        while (ok && q.next()) {
            auto *c = new YdVEKAlarm;
            c->ID = q.value(0).toLongLong();
            c->command = q.value(1).toString();
            c->autoDescribe = q.value(2).toInt() != 0;
            c->vekalarmid = q.value(3).toLongLong();
            results->append(c);
        }
        postDataBaseEvent(DbEventType::RelayBoxCommands, DbStatus::Loaded, ok, receiver);
    });
}
