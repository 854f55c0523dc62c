// The cross-counting report's buckets, row labels and requests.
#include "statistics_support.h"

#include "crossreport.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

using namespace statisticstest;
using namespace crossreport;

namespace {

class CrossReportTest : public ::testing::Test {
protected:
    // The row labels and the expected values both read the language texts, so these are loaded
    // once, before the first test of the suite.
    static void SetUpTestSuite() { loadTexts(); }
};

// Axis labels carry no leading zeros, as in "5.4". All three May dates fall in one week and must
// give the same Monday and Sunday, whether the date is its first day, its last or between. The
// week of 30 December starts on the 28th and ends in the next year, on 3 January. A leap February
// gives 29 buckets.
TEST_F(CrossReportTest, TimeLabelsCoverTheBucketsOfTheReport)
{
    const struct {
        int type;
        QDate date;
        int count;
        const char *first;
        const char *last;
    } cases[] = {
        {Daily, QDate(2026, 5, 6), 24, "0", "23"},
        // The week from its Monday to its Sunday, also across a month end.
        {Weekly, QDate(2026, 5, 6), 7, "5.4", "5.10"},
        {Weekly, QDate(2026, 5, 4), 7, "5.4", "5.10"},
        {Weekly, QDate(2026, 5, 10), 7, "5.4", "5.10"},
        {Weekly, QDate(2026, 12, 30), 7, "12.28", "1.3"},
        {Monthly, QDate(2024, 2, 10), 29, "1", "29"},
        {Monthly, QDate(2026, 2, 10), 28, "1", "28"},
        {Monthly, QDate(2026, 12, 31), 31, "1", "31"},
        {Monthly, QDate(2026, 4, 1), 30, "1", "30"},
        {Annual, QDate(2026, 7, 1), 12, "1", "12"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.date.toString(Qt::ISODate).toStdString() + " " + std::to_string(c.type));
        const QStringList l = timeLabels(c.type, c.date);
        ASSERT_EQ(l.size(), c.count);
        EXPECT_EQ(l.first(), c.first);
        EXPECT_EQ(l.last(), c.last);
    }
    EXPECT_TRUE(timeLabels(Weekly, QDate(2026, 5, 6)).contains("5.6"));
}

// Table labels do pad the day, "5.04" where the axis says "5.4". The weekday texts are numbered
// from Sunday at 1214, while rows run from Monday: row 0 takes 1215, row 5 takes 1220 and row 6
// goes back to 1214. Rows 8 and 9 of the month check the change from one digit to two.
TEST_F(CrossReportTest, RowLabelsNameEachBucket)
{
    const QDate wednesday(2026, 5, 6);
    const struct {
        int type;
        int row;
        QString label;
        // The header is a text number that depends on the report type alone, so rows of one type
        // share it.
        int header;
    } cases[] = {
        {Daily, 0, "0:00-0:59", 1630},
        {Daily, 23, "23:00-23:59", 1630},
        {Weekly, 0, languageText(1215) + "(5.04)", 911},
        {Weekly, 5, languageText(1220) + "(5.09)", 911},
        {Weekly, 6, languageText(1214) + "(5.10)", 911},
        {Monthly, 0, "2026-05-01", 912},
        {Monthly, 8, "2026-05-09", 912},
        {Monthly, 9, "2026-05-10", 912},
        {Monthly, 30, "2026-05-31", 912},
        {Annual, 0, "2026-01", 1359},
        {Annual, 11, "2026-12", 1359},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label.toStdString());
        EXPECT_EQ(rowLabel(c.type, wednesday, c.row), c.label);
        EXPECT_EQ(rowHeaderText(c.type), c.header);
    }
}

// The page kind decides both the path and the wording of the direction: "Number of in" for one
// kind is "Cross In" for the other. The path that ends in Set is the one that asks for the counts.
TEST_F(CrossReportTest, RequestsFollowTheRecordersPageKind)
{
    EXPECT_EQ(configPath(CrossCountStatistics), "/API/AI/CCStatistics/Get");
    EXPECT_EQ(configPath(IntelligentAnalysis), "/API/Intelligent/IntelligentAnalysis/Get");
    EXPECT_EQ(statisticsPath(CrossCountStatistics), "/API/AI/CCStatistics/Set");
    EXPECT_EQ(statisticsPath(IntelligentAnalysis), "/API/Intelligent/IntelligentAnalysis/Set");
    EXPECT_EQ(configBody(), QJsonObject({{"version", "1.0"}, {"data", QJsonObject{{"page_type", "ChannelConfig"}}}}));

    const struct {
        int kind, direction, report, detection;
        // This flag changes only the fourth detection type, from "Non-motorized Vehicle" to
        // "Non-Vehicle". The last two rows differ in nothing else.
        bool ipc;
        const char *cross, *reportText, *detectionText;
    } cases[] = {
        {IntelligentAnalysis, In, Daily, 0, false, "Number of in", "Daily report", "Person"},
        {IntelligentAnalysis, Out, Weekly, 1, false, "Number of out", "Weekly report", "Motion"},
        {CrossCountStatistics, In, Monthly, 2, false, "Cross In", "Monthly report", "Vehicle"},
        {CrossCountStatistics, Out, Annual, 3, false, "Cross Out", "Annual report", "Non-motorized Vehicle"},
        {CrossCountStatistics, Out, Annual, 3, true, "Cross Out", "Annual report", "Non-Vehicle"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.detectionText);
        const QJsonObject body = statisticsBody("IP_CH2", c.kind, c.direction, c.report, c.detection, c.ipc,
                                                QDate(2026, 3, 9));
        EXPECT_EQ(body.value("version").toString(), "1.0");
        const QJsonObject info = body.value("data").toObject().value("channel_info").toObject();
        // The channel key is the name of the object, not a field in it, and a request covers
        // exactly one channel.
        ASSERT_EQ(info.keys(), QStringList{"IP_CH2"});
        const QJsonObject q = info.value("IP_CH2").toObject();
        EXPECT_EQ(q, QJsonObject({{"cross_type", c.cross},
                                  {"report_type", c.reportText},
                                  {"detection_type", c.detectionText},
                                  {"search_date", "2026-03-09"}}));
    }
}

} // namespace
