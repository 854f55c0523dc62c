#pragma once
// How the view and tour tables reach the main database: every statement runs
// on the "base" connection's thread; a change that writes several rows runs
// as one transaction, so that a failure keeps none of it.

#include <QString>
#include <QVariantList>

#include <functional>

class ydDataBase;
class QSqlQuery;

namespace ydviews {

// Runs `work` on the database thread and waits; its result, false when the
// connection is not running.
bool runWaiting(const std::function<bool(ydDataBase *)> &work);
// The same inside BEGIN ... COMMIT; any failure rolls everything back.
bool runAtomically(const std::function<bool(ydDataBase *)> &work);
// One prepared statement with values bound by position; a failure writes
// "sql errno:" and the driver's text to the debug output.
bool execBound(ydDataBase *db, const QString &sql, const QVariantList &values, QVariant *lastId = nullptr);

// One INSERT of many rows: `head` is "INSERT INTO T(a, b, ...) VALUES" and
// `values` holds `columns` values per row, all bound as parameters.
bool insertRows(ydDataBase *db, const QString &head, int columns, const QVariantList &values);
// Runs a prepared query (or `sql` on it), logging a failure the same way.
bool execQuery(QSqlQuery &q, const QString &sql = QString());

} // namespace ydviews
