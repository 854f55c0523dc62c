/*
 * Computes the labels of a channel's cross-counting report and the JSON bodies and paths used to
 * request it. The functions keep no state, so the caller has to pass the same report type and date
 * to the labels, the row texts and the request for them to describe the same buckets. Label i of
 * timeLabels() and row i of rowLabel() stand for the same bucket.
 */
#include "crossreport.h"

#include "date_text.h"
#include "language_text.h"

namespace crossreport {

QStringList timeLabels(int reportType, const QDate &date)
{
    QStringList labels;
    switch (reportType) {
    case Daily:
        for (int h = 0; h < 24; ++h)
            labels << QString::number(h);
        break;
    case Weekly: {
        // Qt counts Monday as 1 and Sunday as 7, so Thursday 9 May 2024 goes back three days to 6
        // May and the labels run from "5.6" to "5.12".
        const QDate monday = date.addDays(1 - date.dayOfWeek());
        for (int i = 0; i < 7; ++i) {
            const QDate d = monday.addDays(i);
            labels << QStringLiteral("%1.%2").arg(d.month()).arg(d.day());
        }
        break;
    }
    case Monthly: {
        const QDate first(date.year(), date.month(), 1);
        // One month on and one day back gives the month's length, leap years included: February
        // 2024 yields 29.
        const int last = first.addMonths(1).addDays(-1).day();
        for (int day = 1; day <= last; ++day)
            labels << QString::number(day);
        break;
    }
    // Annual has no case of its own here; a report type outside the enum gets the twelve months
    // too.
    default:
        for (int m = 1; m <= 12; ++m)
            labels << QString::number(m);
        break;
    }
    return labels;
}

int rowHeaderText(int reportType)
{
    switch (reportType) {
    case Daily:
        return 1630;
    case Weekly:
        return 911;
    case Monthly:
        return 912;
    default:
        return 1359;
    }
}

namespace {

QString weekdayName(int dayOfWeek)
{
    switch (dayOfWeek) {
    case 1: return languageText(1215);
    case 2: return languageText(1216);
    case 3: return languageText(1217);
    case 4: return languageText(1218);
    case 5: return languageText(1219);
    case 6: return languageText(1220);
    // Takes 7, Sunday, whose text number comes before Monday's.
    default: return languageText(1214);
    }
}

} // namespace

QString rowLabel(int reportType, const QDate &date, int row)
{
    const int n = row + 1;
    switch (reportType) {
    case Daily:
        return QStringLiteral("%1:00-%2:59").arg(row).arg(row);
    case Weekly: {
        // The same Monday-based week as in timeLabels(): row 0 is Monday, and row 6 is Sunday.
        const QDate d = date.addDays(row - date.dayOfWeek() + 1);
        return weekdayName(d.dayOfWeek()) + QLatin1Char('(') + formatDate(d, QStringLiteral("M.dd")) +
               QLatin1Char(')');
    }
    case Monthly:
        // The row's number is written into the pattern and the date supplies year and month: row 4
        // in May 2024 asks for "yyyy-MM-05", shown as 2024-05-05.
        return formatDate(date, (n <= 9 ? QStringLiteral("yyyy-MM-0%1") : QStringLiteral("yyyy-MM-%1")).arg(n));
    default:
        return formatDate(date, (n <= 9 ? QStringLiteral("yyyy-0%1") : QStringLiteral("yyyy-%1")).arg(n));
    }
}

QString configPath(int pageKind)
{
    return pageKind == IntelligentAnalysis ? QStringLiteral("/API/Intelligent/IntelligentAnalysis/Get")
                                           : QStringLiteral("/API/AI/CCStatistics/Get");
}

QString statisticsPath(int pageKind)
{
    return pageKind == IntelligentAnalysis ? QStringLiteral("/API/Intelligent/IntelligentAnalysis/Set")
                                           : QStringLiteral("/API/AI/CCStatistics/Set");
}

QJsonObject configBody()
{
    return QJsonObject{{"version", "1.0"}, {"data", QJsonObject{{"page_type", "ChannelConfig"}}}};
}

QJsonObject statisticsBody(const QString &channelKey, int pageKind, int direction, int reportType,
                           int detectionType, bool ipcDevice, const QDate &date)
{
    QString cross;
    // The wording depends on the page kind, so body and path have to be made with the same one.
    // Any direction other than In counts as out.
    if (pageKind == IntelligentAnalysis)
        cross = direction == In ? QStringLiteral("Number of in") : QStringLiteral("Number of out");
    else
        cross = direction == In ? QStringLiteral("Cross In") : QStringLiteral("Cross Out");
    static const char *const kReports[] = {"Daily report", "Weekly report", "Monthly report", "Annual report"};
    static const char *const kDetections[] = {"Person", "Motion", "Vehicle"};
    // The names stand in the order of ReportType. Clamping keeps the index inside the array: 7
    // asks for the annual report, -1 for the daily one.
    const QString report = QLatin1String(kReports[qBound(0, reportType, 3)]);
    QString detection;
    if (detectionType >= 0 && detectionType < 3)
        detection = QLatin1String(kDetections[detectionType]);
    else
        detection = ipcDevice ? QStringLiteral("Non-Vehicle") : QStringLiteral("Non-motorized Vehicle");
    const QJsonObject channel{{"cross_type", cross},
                              {"report_type", report},
                              {"detection_type", detection},
                              {"search_date", formatDate(date, QStringLiteral("yyyy-MM-dd"))}};
    // The channel key is a property name inside channel_info, not a value.
    return QJsonObject{{"version", "1.0"}, {"data", QJsonObject{{"channel_info", QJsonObject{{channelKey, channel}}}}}};
}

} // namespace crossreport
