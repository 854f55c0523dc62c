#pragma once
// What the three log tables share: statements that carry their bound values,
// the conditions every search is made of, and the jobs that run searches and
// deletes on the "Alarm" connection's worker thread.

#include "logenv.h"
#include "ydlogbaseclass.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>

class QSqlQuery;
class DataBaseWrap;
class DbRow;

// One statement with its values, bound in order to its "?" placeholders.
struct LogStatement {
    QString sql;
    QVariantList values;
    bool isEmpty() const { return sql.isEmpty(); }
};

// The all-types codes of the three searches.
enum LogSearchAllTypes { AlarmLogAllTypes = 74, OperationLogAllTypes = 13, SystemLogAllTypes = 8 };

namespace ydlogsql {

DataBaseWrap *alarmConnection();

// "yyyy-MM-dd hh:mm:ss" in the fixed English (United States) locale.
QString logTime(const QDateTime &t);

// The user condition of a search: a normal user's own entries, and of them
// only the given account's (none when he gives another); for the super user
// the given account's, or nothing when he searches all users.
LogStatement userCondition(const LogUser *given);

// "column IN (?, ?, ...)" over `ids`, one placeholder per identifier.
LogStatement inList(const QString &column, const QList<qint64> &ids);
// The identifiers of the channel items in list order, and the distinct
// group identifiers that hold them in ascending order.
QList<qint64> channelIds(const QList<LogChannel> &channels);
QList<qint64> groupIds(const QList<LogChannel> &channels);

LogStatement timeCondition(const QDateTime &start, const QDateTime &end);

// "SELECT columns FROM table WHERE c1 AND c2 ... ORDER BY HappenTime DESC"
// with the conditions that are not empty, in the order given.
LogStatement selectStatement(const QString &table, const QString &columns, const QList<LogStatement> &conditions,
                             int limit = 0);

// Makes the record of one row of a search (on the GUI thread, from the row
// as the worker read it), or null for a row that gives none.
using RowReader = std::function<YdLogBaseClass *(const DbRow &row)>;
// Posts the search to the "Alarm" connection; its records reach `receiver`
// in one QlogEvent, an empty list marked failed when the statement fails or
// the connection is not there yet. A receiver gone by then gets nothing; without a receiver
// nothing runs.
void postSearch(const LogStatement &statement, QObject *receiver, const RowReader &reader);

// Runs a bound statement on the connection's database; false, logged, on an error.
bool execBound(QSqlQuery &q, const LogStatement &s);

// The two deletes every log table has.
void postDeleteBefore(const QString &table, const QDateTime &time);
void sendDeleteByUser(const QString &table, qint64 userId);

// Account identifier to name, copied on the GUI thread.
QHash<qint64, QString> accountNames();

// Gives an alarm database made before the searches by device had their
// indexes those indexes (the template has them); run on the connection's
// thread before the first search. False when one could not be made.
bool addSearchIndexes(QSqlQuery &q);

} // namespace ydlogsql
