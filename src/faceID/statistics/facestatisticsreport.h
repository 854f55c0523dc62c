#pragma once
// The face statistics of one search: the period and its buckets, the
// requests that ask a recorder for the matching face records page by page,
// and the tally of those records per bucket and face group. The range and
// the buckets use one time spec (UTC), the one the records' times are
// broken down in, so a record never lands in a bucket outside the range
// that asked for it.

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QStringList>
#include <QVariantList>
#include <QVector>

namespace facestatistics {

constexpr int kSearchIndex = 5;
constexpr int kPageIndex = 6;
constexpr int kPageSize = 10000;
inline QString searchPath() { return QStringLiteral("/API/AI/FaceStatistics/Search"); }
inline QString pagePath() { return QStringLiteral("/API/AI/FaceStatistics/Get"); }

enum ReportType { Day = 0, Week = 1, Month = 2, Quarter = 3, Year = 4 };

struct Period {
    QDateTime start; // UTC
    QDateTime end;   // UTC, the last second
    QStringList labels;
};
Period fillTimeRange(int reportType, const QDate &date);

// The bucket of a record time (seconds since 1970, broken down in UTC);
// 24 for an unknown report type.
int bucketOf(int reportType, quint32 seconds);

QDateTime bucketStart(int reportType, const QDateTime &start, int b);
QDateTime bucketEnd(int reportType, const QDateTime &start, int b);

QJsonObject searchBody(const Period &period, const QList<int> &channels, const QList<qint64> &groups);
QJsonObject pageBody(int startIndex, int count);

struct Page {
    int startIndex = 0;
    int count = 0;
};

// The counts of one search as its pages arrive; only counts are kept.
class Tally {
public:
    // A search announced `total` records of the period's buckets; every
    // group of the device starts at 0. Returns the first page to ask for,
    // or a count of 0 when there is nothing to fetch.
    Page start(int total, int buckets, const QList<qint64> &deviceGroups);
    // One page's records ("Time", "Group"), and its "Count".
    void addPage(const QJsonArray &records, int count);
    // The page after the last one asked; false when every record was asked.
    bool nextPage(Page &page);

    int total() const { return m_total; }
    int received() const { return m_received; }
    const QVector<qint64> &bucketCounts() const { return m_bucketCounts; }
    const QMap<int, qint64> &groupCounts() const { return m_groupCounts; }
    const QVector<QMap<int, qint64>> &bucketGroupCounts() const { return m_bucketGroupCounts; }
    void setReportType(int t) { m_reportType = t; }

private:
    int m_reportType = 0;
    int m_total = 0;
    int m_received = 0;
    int m_nextStart = 0;
    QVector<qint64> m_bucketCounts;
    QMap<int, qint64> m_groupCounts;
    QVector<QMap<int, qint64>> m_bucketGroupCounts;
};

// The workbook's rows, row 1 first: the header, one row per bucket, an
// empty row and the totals. `groups` are the searched device's groups
// (id, name); a group met in the records but not among them gets a column
// of its own, headed `unnamedText` and its id.
QList<QVariantList> workbookRows(int reportType, const QDateTime &start, const Tally &tally,
                                 const QList<QPair<qint64, QString>> &groups, const QString &startText,
                                 const QString &endText, const QString &totalText, const QString &unnamedText);

} // namespace facestatistics
