#pragma once
// Steps the table classes take the same way on a connection's worker thread.

#include "databasewrap.h"

#include <QDebug>
#include <QList>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

namespace yddb {

// Runs a prepared query; false, with the error logged, when it fails.
inline bool execLogged(QSqlQuery &q)
{
    if (q.exec())
        return true;
    qDebug() << "sql errno:" << q.lastError().text();
    return false;
}

// Deletes the rows of `table` whose ID is in `ids`, one statement each: a
// failed delete is logged and the others still run; false when any failed.
// `table` is one of ours or a name checked before, never outside text. The
// caller holds a transaction when it wants one.
template <class Id>
bool deleteRowsById(ydDataBase *db, const QString &table, const QList<Id> &ids)
{
    QSqlQuery q(db->database());
    q.prepare(QStringLiteral("DELETE FROM %1 WHERE ID = :ID").arg(table));
    bool ok = true;
    for (const Id id : ids) {
        q.bindValue(QStringLiteral(":ID"), id);
        ok = execLogged(q) && ok;
    }
    return ok;
}

} // namespace yddb
