#pragma once
// The cross-counting report of one channel: its time buckets and their
// labels, the row labels of its table, and the requests that ask a recorder
// for it. Pure functions; the tab holds the state.

#include <QDate>
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace crossreport {

enum ReportType { Daily = 0, Weekly = 1, Monthly = 2, Annual = 3 };
enum Direction { In = 0, Out = 1 };
// How the recorder files its statistics (its menu's "Basic Intelligent" page).
enum PageKind { CrossCountStatistics = 0, IntelligentAnalysis = 1 };

// Request indices of the cross-counting tab.
constexpr int kStatisticsIndex = 3;
constexpr int kConfigIndex = 4;

// The x-axis labels of a report of `date`: 24 hours, the 7 days of its week
// ("5.6"), the days of its month or the 12 months.
QStringList timeLabels(int reportType, const QDate &date);
// The table's second column: its header text number and row i's text.
int rowHeaderText(int reportType);
QString rowLabel(int reportType, const QDate &date, int row);

QString configPath(int pageKind);
QString statisticsPath(int pageKind);
QJsonObject configBody();
// {"version": "1.0", "data": {"channel_info": {key: {...}}}}.
QJsonObject statisticsBody(const QString &channelKey, int pageKind, int direction, int reportType,
                           int detectionType, bool ipcDevice, const QDate &date);

} // namespace crossreport
