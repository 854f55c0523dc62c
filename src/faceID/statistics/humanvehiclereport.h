#pragma once
// The object (human and vehicle) count report: the object types a recorder
// counts, the time buckets of a period and the query that asks for them.
// Pure functions; the tab holds the state.

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

namespace humanvehicle {

// Request index of the object statistics query.
constexpr int kStatisticsIndex = 7;
inline QString statisticsPath() { return QStringLiteral("/API/AI/ObjectStatistics/Get"); }

enum ReportType { Day = 0, Week = 1, Month = 2, Quarter = 3, Year = 4 };

struct ObjectType {
    qint64 code;
    int textNumber;
};
// The types offered, in list order: six in every build, eighteen unless the
// build is the partner's (there is no code 10).
QList<ObjectType> objectTypes(bool partnerVariant);

// The period of a report type around `date`: its start, its end (the last
// second) and the x-axis labels, one per bucket.
struct Period {
    QDateTime start;
    QDateTime end;
    QStringList labels;
};
Period periodOf(int reportType, const QDate &date);

// Start and last second of bucket `j` of the period that starts at `start`.
QDateTime bucketStart(int reportType, const QDateTime &start, int j);
QDateTime bucketEnd(int reportType, const QDateTime &start, int j);

// The N + 1 boundaries "yyyy-MM-dd hh:mm:ss" of the period's N buckets.
QStringList timePoints(int reportType, const Period &period);

// {"data": {"Engine": 1, "TimePoints": [...], "Type": [...], "Chn": [...]}}.
QJsonObject statisticsBody(const QStringList &timePoints, const QList<qint64> &types, const QList<int> &channels);

// The reply's "data": "Result" (0 when missing) and the counts.
struct Reply {
    int result = 0;
    QVector<qint64> counts;
};
Reply readReply(const QJsonObject &obj);

} // namespace humanvehicle
