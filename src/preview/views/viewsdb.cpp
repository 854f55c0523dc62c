/*
 * Hands work to the "base" connection as a callable and brings its bool result back to the waiting
 * caller. runAtomically puts a transaction around the callable and leaves the rest to runWaiting.
 * insertRows only builds the statement text; execBound prepares it, binds the values and runs it.
 */
#include "viewsdb.h"

#include "databasewrap.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace ydviews {

bool runWaiting(const std::function<bool(ydDataBase *)> &work)
{
    bool ok = false;
    const bool ran = DataBaseWrap::instance(QStringLiteral("base"))->sendSql([&](ydDataBase *db) { ok = work(db); });
    return ran && ok;
}

bool runAtomically(const std::function<bool(ydDataBase *)> &work)
{
    return runWaiting([&](ydDataBase *db) {
        if (!db->exec(QStringLiteral("BEGIN IMMEDIATE")))
            return false;
        bool ok = false;
        try {
            // A false from the work skips COMMIT, and a failing COMMIT also ends in the rollback
            // below.
            ok = work(db) && db->exec(QStringLiteral("COMMIT"));
        } catch (...) {
            // Rolled back before the exception travels on, so that it leaves no transaction open
            // on the connection.
            db->rollbackOpen();
            throw;
        }
        if (!ok)
            db->rollbackOpen();
        return ok;
    });
}

bool execBound(ydDataBase *db, const QString &sql, const QVariantList &values, QVariant *lastId)
{
    QSqlQuery q(db->database());
    if (!q.prepare(sql)) {
        qDebug() << "sql errno:" << q.lastError().text();
        return false;
    }
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec()) {
        qDebug() << "sql errno:" << q.lastError().text();
        return false;
    }
    if (lastId)
        *lastId = q.lastInsertId();
    return true;
}

bool insertRows(ydDataBase *db, const QString &head, int columns, const QVariantList &values)
{
    if (values.isEmpty())
        return true;
    QStringList marks;
    for (int i = 0; i < columns; ++i)
        marks << QStringLiteral("?");
    const QString row = QLatin1Char('(') + marks.join(QLatin1Char(',')) + QLatin1Char(')');
    QStringList rows;
    // Six values in three columns give (?,?,?),(?,?,?); the number of values must be a multiple of
    // columns, or marks and bound values no longer match.
    for (int i = 0; i < values.size() / columns; ++i)
        rows << row;
    return execBound(db, head + rows.join(QLatin1Char(',')), values);
}

bool execQuery(QSqlQuery &q, const QString &sql)
{
    if (sql.isEmpty() ? q.exec() : q.exec(sql))
        return true;
    qDebug() << "sql errno:" << q.lastError().text();
    return false;
}

} // namespace ydviews
