// The search tab's result page rules alone: how a page is cut from either
// end of the index, ordered by its start times, the search periods and the
// object codes of the detections and kinds.
#include "ydfaceid_results.h"

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QStringList>
#include <gtest/gtest.h>

// Named: the program builds its test files as one.
namespace pagerules {

// Each record is named by its place in the input, R1 first, so after a cut or a sort the ids still
// tell where each record came from.
QList<QJsonObject> records(const QList<qint64> &times)
{
    QList<QJsonObject> out;
    for (int i = 0; i < times.size(); ++i)
        out << QJsonObject{{"UUId", QString("R%1").arg(i + 1)}, {"StartTime", times.at(i)}};
    return out;
}

QStringList ids(const QList<QJsonObject> &list)
{
    QStringList out;
    for (const QJsonObject &r : list)
        out << r.value("UUId").toString();
    return out;
}

// Both ends are included: 29 to 30 gives R29 and R30. A first above last gives an empty list.
QStringList idRange(int first, int last)
{
    QStringList out;
    for (int i = first; i <= last; ++i)
        out << QString("R%1").arg(i);
    return out;
}


// With 30 records a full page holds 28. Sort 1 counts the offset back from the end but keeps index
// order within the page: offset 0 gives R3 to R30, offset 28 the remaining R1 and R2. An offset
// past the end, such as 56, gives an empty page, and sort 5 cuts as 0 does.
TEST(ResultPageRules, PagesAreCutFromEitherEndOfTheIndex)
{
    QList<qint64> times;
    for (int i = 0; i < 30; ++i)
        times << 1000 + i;
    const QList<QJsonObject> index = records(times);
    struct Case {
        int offset, sort;
        QStringList want;
    } cases[] = {
        {0, 0, idRange(1, 28)},  {28, 0, idRange(29, 30)}, {0, 1, idRange(3, 30)},
        {28, 1, idRange(1, 2)},  {56, 0, {}},              {56, 1, {}},
        {0, 5, idRange(1, 28)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ids(cutResultPage(index, c.offset, c.sort)), c.want) << c.offset << " sort " << c.sort;
    EXPECT_TRUE(cutResultPage({}, 0, 1).isEmpty());
}

// Sort 0 puts the oldest first and 1 the newest; another value, here 7, leaves the page as it
// came.
TEST(ResultPageRules, APageIsOrderedByItsStartTimes)
{
    struct Case {
        QList<qint64> times;
        int sort;
        QStringList want;
    } cases[] = {
        {{300, 100, 400, 200}, 0, {"R2", "R4", "R1", "R3"}},
        {{300, 100, 400, 200}, 1, {"R3", "R1", "R4", "R2"}},
        {{300, 100, 400, 200}, 7, {"R1", "R2", "R3", "R4"}},
        // Equal times keep their order oldest first and trade places newest first.
        {{200, 200}, 0, {"R1", "R2"}},
        {{200, 200}, 1, {"R2", "R1"}},
    };
    for (const Case &c : cases) {
        // The sort works in place, so each case gets its own freshly built page.
        QList<QJsonObject> page = records(c.times);
        sortPageRecords(page, c.sort);
        EXPECT_EQ(ids(page), c.want) << "sort " << c.sort;
    }
    // Seconds past 2^31 are unsigned, not negative.
    QList<QJsonObject> late = records({qint64(3000000000LL), 100});
    // Read as a signed 32-bit number, 3000000000 would become -1294967296 and R1 would wrongly
    // come before R2.
    sortPageRecords(late, 0);
    EXPECT_EQ(ids(late), (QStringList{"R2", "R1"}));
}

// Kind 0 is the single day, 1 the week from Monday to Sunday, 2 the calendar month, with 29 days
// in February 2028.
TEST(ResultPageRules, PeriodsRunFromTheirFirstToTheirLastSecond)
{
    struct Case {
        int kind;
        QDate date, first, last;
    } cases[] = {
        {0, {2026, 12, 16}, {2026, 12, 16}, {2026, 12, 16}},
        {1, {2026, 12, 16}, {2026, 12, 14}, {2026, 12, 20}}, // a Wednesday
        {1, {2026, 12, 20}, {2026, 12, 14}, {2026, 12, 20}}, // a Sunday
        {2, {2026, 12, 16}, {2026, 12, 1}, {2026, 12, 31}},
        {2, {2028, 2, 10}, {2028, 2, 1}, {2028, 2, 29}},
    };
    for (const Case &c : cases) {
        QDateTime start, end;
        searchPeriod(c.kind, c.date, start, end);
        EXPECT_EQ(start, QDateTime(c.first, QTime(0, 0, 0))) << c.kind;
        EXPECT_EQ(end, QDateTime(c.last, QTime(23, 59, 59))) << c.kind;
    }
}

// Codes come in the order human, vehicle, non-motor, and the list comparison depends on it. With
// no kind chosen the list is empty.
TEST(ResultPageRules, ObjectCodesFollowTheDetectionAndTheKinds)
{
    struct Case {
        int detection;
        bool human, vehicle, nonMotor;
        QList<int> want;
    } cases[] = {
        {1, true, true, false, {3, 4}},   {5, true, true, true, {17, 18, 19}}, {2, false, false, true, {9}},
        {0, true, true, true, {1, 2, 7}}, {3, false, true, false, {12}},       {4, true, false, false, {14}},
        {-1, true, false, true, {5, 9}},  {0, false, false, false, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(objectTypeCodes(c.detection, c.human, c.vehicle, c.nonMotor), c.want) << c.detection;
}

} // namespace pagerules
