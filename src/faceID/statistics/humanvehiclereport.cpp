/*
 * Turns a report type and a date into a bucketed count query and reads the reply back. periodOf
 * sets the start and one label per bucket, timePoints turns them into boundary texts, and
 * statisticsBody wraps those with types and channels as JSON. The period's end and the boundary
 * texts both come from bucketStart, so they agree on how long a bucket is. Period doesn't carry
 * its report type, so callers pass it again to timePoints.
 */
#include "humanvehiclereport.h"

#include "date_text.h"
#include "statisticsexchange.h"

#include <QJsonArray>

namespace humanvehicle {

QList<ObjectType> objectTypes(bool partnerVariant)
{
    QList<ObjectType> types = {{1, 1491}, {2, 2199}, {3, 1295}, {4, 1294}, {5, 1296}, {6, 1297}};
    if (partnerVariant)
        return types;
    // Code 10 is skipped, so a code is not its list position plus one throughout: code 11 sits at
    // index 9.
    types += {{7, 2190},  {8, 2196},  {9, 2195},  {11, 2835}, {12, 2838}, {13, 2832},
              {14, 2836}, {15, 2839}, {16, 2833}, {17, 2837}, {18, 2840}, {19, 2834}};
    return types;
}

QDateTime bucketStart(int reportType, const QDateTime &start, int j)
{
    switch (reportType) {
    case Day: return start.addSecs(qint64(j) * 3600);
    case Week:
    case Month: return start.addDays(j);
    default: return start.addMonths(j);
    }
}

QDateTime bucketEnd(int reportType, const QDateTime &start, int j)
{
    // Going through the next bucket's start follows the real month lengths: a month bucket
    // starting on 1 February 2023 ends on 28 February at 23:59:59.
    return bucketStart(reportType, start, j + 1).addSecs(-1);
}

Period periodOf(int reportType, const QDate &date)
{
    Period p;
    QDate first = date;
    int buckets = 0;
    switch (reportType) {
    case Week:
        // dayOfWeek() runs from 1 for Monday to 7 for Sunday, so this steps back to Monday:
        // Wednesday 15 May 2024 moves by 1 - 3 = -2 days to 13 May.
        first = date.addDays(1 - date.dayOfWeek());
        buckets = 7;
        for (int i = 0; i < buckets; ++i) {
            const QDate d = first.addDays(i);
            p.labels << QStringLiteral("%1.%2").arg(d.month()).arg(d.day());
        }
        break;
    case Month:
        first = QDate(date.year(), date.month(), 1);
        buckets = date.daysInMonth();
        for (int i = 1; i <= buckets; ++i)
            p.labels << QString::number(i);
        break;
    case Quarter: {
        // Integer division drops the month's place in its quarter: August gives 7 / 3 * 3 + 1 = 7,
        // hence labels 7, 8 and 9.
        const int firstMonth = (date.month() - 1) / 3 * 3 + 1;
        first = QDate(date.year(), firstMonth, 1);
        buckets = 3;
        for (int i = 0; i < buckets; ++i)
            p.labels << QString::number(firstMonth + i);
        break;
    }
    case Year:
        first = QDate(date.year(), 1, 1);
        buckets = 12;
        for (int i = 1; i <= buckets; ++i)
            p.labels << QString::number(i);
        break;
    default:
        // Resets an unknown type so that bucketEnd below steps by hours, not by its default of
        // months.
        reportType = Day;
        buckets = 24;
        for (int i = 0; i < buckets; ++i)
            p.labels << QString::number(i);
        break;
    }
    // The boundaries are the recorder's wall-clock times: counted in a zone
    // without daylight saving, a day always has its 24 hours from midnight
    // to midnight, whatever the workstation's zone does that day.
    p.start = deviceClock(first, QTime(0, 0, 0));
    p.end = bucketEnd(reportType, p.start, buckets - 1);
    return p;
}

QStringList timePoints(int reportType, const Period &period)
{
    QStringList out;
    for (int i = 0; i <= period.labels.size(); ++i)
        out << formatDateTime(bucketStart(reportType, period.start, i), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    return out;
}

QJsonObject statisticsBody(const QStringList &timePoints, const QList<qint64> &types, const QList<int> &channels)
{
    QJsonArray points;
    for (const QString &t : timePoints)
        points.append(t);
    QJsonArray typeArray;
    for (qint64 t : types)
        typeArray.append(double(t));
    QJsonArray chn;
    for (int c : channels)
        chn.append(c);
    QJsonObject data{{QStringLiteral("Engine"), 1},
                     {QStringLiteral("TimePoints"), points},
                     {QStringLiteral("Type"), typeArray},
                     {QStringLiteral("Chn"), chn}};
    return QJsonObject{{QStringLiteral("data"), data}};
}

Reply readReply(const QJsonObject &obj)
{
    Reply r;
    // A missing "data" becomes an empty object, so the reply then reads as result 0 with no
    // counts.
    const QJsonObject data = obj.value(QLatin1String("data")).toObject();
    r.result = data.value(QLatin1String("Result")).toInt(0);
    r.counts = statistics::readCounts(data.value(QLatin1String("ObjectCount")).toArray());
    return r;
}

} // namespace humanvehicle
