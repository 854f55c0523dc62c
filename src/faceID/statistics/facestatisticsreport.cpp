/*
 * Counts face records into the time buckets of a report and lays the counts out as workbook rows.
 * fillTimeRange() fixes the period and its labels, searchBody() asks for that period, and
 * Tally::start() has to clear the counters before addPage() sorts records in through bucketOf().
 * workbookRows() then reads the finished tally, and gets the bounds of each bucket from
 * bucketStart() and bucketEnd(). Report type, period start and number of buckets have to agree
 * through all these steps.
 */
#include "facestatisticsreport.h"

#include "date_text.h"

#include <QJsonArray>
#include <QTimeZone>

namespace facestatistics {

namespace {
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

// Period bounds come from deviceClock() and record times from deviceClockFromSeconds(); if the two
// used different clocks, records would fall into shifted buckets.
QDateTime utc(const QDate &d, const QTime &t = QTime(0, 0)) { return deviceClock(d, t); }
} // namespace

Period fillTimeRange(int reportType, const QDate &date)
{
    Period p;
    QDate first = date;
    QDate last = date;
    switch (reportType) {
    case Week:
        first = date.addDays(1 - date.dayOfWeek());
        last = date.addDays(7 - date.dayOfWeek());
        for (QDate d = first; d <= last; d = d.addDays(1))
            p.labels << QStringLiteral("%1.%2").arg(d.month()).arg(d.day());
        break;
    case Month:
        first = QDate(date.year(), date.month(), 1);
        last = first.addMonths(1).addDays(-1);
        for (int i = 1; i <= last.day(); ++i)
            p.labels << QString::number(i);
        break;
    case Quarter: {
        // Quarters are numbered from 0: May gives (5 - 1) / 3 = 1, so the period is 1 April to 30
        // June with the labels 4, 5 and 6.
        const int q = (date.month() - 1) / 3;
        first = QDate(date.year(), 3 * q + 1, 1);
        last = first.addMonths(3).addDays(-1);
        for (int m = 3 * q + 1; m <= 3 * q + 3; ++m)
            p.labels << QString::number(m);
        break;
    }
    case Year:
        first = QDate(date.year(), 1, 1);
        last = QDate(date.year(), 12, 31);
        for (int m = 1; m <= 12; ++m)
            p.labels << QString::number(m);
        break;
    default:
        for (int h = 0; h < 24; ++h)
            p.labels << QString::number(h);
        break;
    }
    p.start = utc(first);
    // The end is inclusive, the last second of the last day, which is also what bucketEnd()
    // returns for the final bucket.
    p.end = utc(last, QTime(23, 59, 59));
    return p;
}

// Gives the place within a period without checking that the time lies in it, so the records have
// to come from a search limited to that period. 15 May is bucket 14 of a month and bucket (5 - 1)
// % 3 = 1 of a quarter.
int bucketOf(int reportType, quint32 seconds)
{
    const QDateTime t = deviceClockFromSeconds(qint64(seconds));
    switch (reportType) {
    case Day: return t.time().hour();
    case Week: return t.date().dayOfWeek() - 1;
    case Month: return t.date().day() - 1;
    case Quarter: return (t.date().month() - 1) % 3;
    case Year: return t.date().month() - 1;
    // An unknown type has the 24 hourly labels of fillTimeRange(), so 24 lies just past them and
    // addPage() skips the record.
    default: return 24;
    }
}

// Expects `start` to be the period's first moment. Months are then added to a first day, so no
// date is cut short at the end of a shorter month.
QDateTime bucketStart(int reportType, const QDateTime &start, int b)
{
    switch (reportType) {
    case Week:
    case Month: return start.addDays(b);
    case Quarter:
    case Year: return start.addMonths(b);
    default: return start.addSecs(qint64(b) * 3600);
    }
}

QDateTime bucketEnd(int reportType, const QDateTime &start, int b)
{
    // Working back from the next bucket copes with unequal months: bucket 0 of a quarter starting
    // 1 April ends on 30 April at 23:59:59.
    return bucketStart(reportType, start, b + 1).addSecs(-1);
}

QJsonObject searchBody(const Period &period, const QList<int> &channels, const QList<qint64> &groups)
{
    QJsonArray chn;
    for (int c : channels)
        chn.append(c);
    QJsonArray grp;
    // JSON numbers are doubles here, which hold ids exactly up to 2 to the power of 53.
    for (qint64 g : groups)
        grp.append(double(g));
    return QJsonObject{{QStringLiteral("data"),
                        QJsonObject{{QStringLiteral("Engine"), 1},
                                    {QStringLiteral("StartTime"), formatDateTime(period.start, kTimeFormat)},
                                    {QStringLiteral("EndTime"), formatDateTime(period.end, kTimeFormat)},
                                    {QStringLiteral("Chn"), chn},
                                    {QStringLiteral("Group"), grp}}}};
}

QJsonObject pageBody(int startIndex, int count)
{
    return QJsonObject{{QStringLiteral("data"), QJsonObject{{QStringLiteral("StartIndex"), startIndex},
                                                            {QStringLiteral("Count"), count},
                                                            {QStringLiteral("Engine"), 1}}}};
}

Page Tally::start(int total, int buckets, const QList<qint64> &deviceGroups)
{
    m_total = qMax(0, total);
    m_received = 0;
    m_nextStart = 0;
    m_bucketCounts = QVector<qint64>(buckets, 0);
    m_bucketGroupCounts = QVector<QMap<int, qint64>>(buckets);
    m_groupCounts.clear();
    // Groups known to the device start at 0, so one without any record still gets a column in
    // workbookRows().
    for (qint64 g : deviceGroups)
        m_groupCounts.insert(int(g), 0);
    return Page{0, qMin(m_total, kPageSize)};
}

void Tally::addPage(const QJsonArray &records, int count)
{
    // Raised by the page's count and not by the records sorted in, so a record skipped below is
    // still part of received().
    m_received += qMax(0, count);
    for (const QJsonValue &v : records) {
        const QJsonObject r = v.toObject();
        const double secs = r.value(QLatin1String("Time")).toDouble(0);
        // A negative, oversized or NaN time becomes 0, because converting such a double to quint32
        // is undefined. The record is still counted, in the bucket that second 0 falls into.
        const quint32 t = secs >= 0 && secs <= 4294967295.0 ? quint32(secs) : 0;
        const int b = bucketOf(m_reportType, t);
        if (b < 0 || b >= m_bucketCounts.size())
            continue;
        const int group = r.value(QLatin1String("Group")).toInt();
        ++m_bucketCounts[b];
        // The operator creates a missing entry, which is how a group the device no longer lists
        // enters the counts. A record without a "Group" number counts under 0.
        ++m_groupCounts[group];
        ++m_bucketGroupCounts[b][group];
    }
}

bool Tally::nextPage(Page &page)
{
    const int d = m_nextStart;
    const int t = m_total;
    if (d >= t)
        return false;
    page.startIndex = qMin(d + kPageSize, t);
    page.count = d + kPageSize <= t ? kPageSize : t - d;
    m_nextStart = page.startIndex;
    return true;
}

QList<QVariantList> workbookRows(int reportType, const QDateTime &start, const Tally &tally,
                                 const QList<QPair<qint64, QString>> &groups, const QString &startText,
                                 const QString &endText, const QString &totalText, const QString &unnamedText)
{
    // One list of group columns for the header, the bucket rows and the
    // totals: the device's groups and every group met in the records (a
    // group deleted since still counts), in id order.
    QMap<qint64, QString> columns;
    // Each counted group first gets a placeholder such as the unnamed text followed by " (7)"; the
    // loop over `groups` then overwrites it where a name is known. Swapping the loops would
    // replace the real names with placeholders.
    for (auto it = tally.groupCounts().cbegin(); it != tally.groupCounts().cend(); ++it)
        columns.insert(it.key(), unnamedText + QStringLiteral(" (") + QString::number(it.key()) + QLatin1Char(')'));
    for (const auto &g : groups)
        columns.insert(g.first, g.second);
    QList<QVariantList> rows;
    QVariantList header{startText, endText};
    for (const QString &name : columns)
        header << name;
    // The empty cell sets the total apart from the groups. Header, bucket rows and totals row all
    // have two leading cells, the groups, this gap and the total, so a change to one has to be
    // made in all three.
    header << QVariant() << totalText;
    rows << header;
    for (int b = 0; b < tally.bucketCounts().size(); ++b) {
        QVariantList row{formatDateTime(bucketStart(reportType, start, b), kTimeFormat),
                         formatDateTime(bucketEnd(reportType, start, b), kTimeFormat)};
        for (auto it = columns.cbegin(); it != columns.cend(); ++it)
            row << QVariant(qlonglong(tally.bucketGroupCounts().at(b).value(int(it.key()), 0)));
        row << QVariant() << QVariant(qlonglong(tally.bucketCounts().at(b)));
        rows << row;
    }
    rows << QVariantList();
    QVariantList totals{totalText, QVariant()};
    for (auto it = columns.cbegin(); it != columns.cend(); ++it)
        totals << QVariant(qlonglong(tally.groupCounts().value(int(it.key()), 0)));
    // The grand total is the received count, so it can differ from the sum of the bucket rows when
    // addPage() skipped records.
    totals << QVariant() << QVariant(tally.received());
    rows << totals;
    return rows;
}

} // namespace facestatistics
