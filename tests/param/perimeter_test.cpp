// The perimeter line, perimeter zone and goods-lost pages against the
// simulated device: each page's golden round, the two perimeter pages'
// shared rendering under their own ParamTypes, sets beyond the records'
// room, and refused, failed and spoiled answers.

#include "analytics_golden.h"

using namespace analyticstest;

namespace {

// The number beside the golden case is the page's message; for the line and zone pages it is also
// the param type the device sees on a set, as the second test checks.
const GoldenRow kPerimeterRows[] = {
    {"perimeter_line", 566, false, {}},
    {"perimeter_zone", 703, false, {}},
    {"perimeter_goods", 568, false, {}},
};

class PerimeterPages : public AnalyticsGolden {};

TEST_F(PerimeterPages, EachPageReadsChangesAndWritesBackItsGoldenRecords)
{
    for (const GoldenRow &row : kPerimeterRows) {
        runRound(row);
        endRound();
    }
}

TEST_F(PerimeterPages, LinesAndZonesShareTheirKeysButNotTheirParamType)
{
    ASSERT_TRUE(startPages({"perimeter_line", "perimeter_zone"}));
    ASSERT_EQ(query(566, 1000), 0);
    // Copied because the next query overwrites answer; from there on, answer holds the zones and
    // lines the first page.
    const Json::Value lines = answer;
    ASSERT_EQ(query(703, 1000), 0);
    ASSERT_EQ(lines.size(), answer.size());
    EXPECT_EQ(lines[0].getMemberNames(), answer[0].getMemberNames());
    // Equal key names alone would also hold if both pages read the same records, so the contents
    // must differ as well.
    EXPECT_NE(ydw::write_compact(lines), ydw::write_compact(answer)) << "each page reads its own records";

    // The sets go out in the opposite order to the reads. A param type remembered from the last
    // query or swapped between the pages would show in the order of 703 and 566 below.
    ASSERT_EQ(set(703, 2000, answer), 0);
    ASSERT_EQ(set(566, 2000, lines), 0);
    ASSERT_EQ(sets().size(), 2);
    EXPECT_EQ(sets()[0].toObject()["param_type"].toInt(), 703);
    EXPECT_EQ(sets()[1].toObject()["param_type"].toInt(), 566);
}

TEST_F(PerimeterPages, RulesShowEveryLineRectangleMaskAndOutputOfTheirRecords)
{
    ASSERT_TRUE(startPages({"perimeter_line", "perimeter_goods"}));
    ASSERT_EQ(query(566, 1000), 0);
    // The first number beside a key is how many entries the page shows. For the lines, masks and
    // outputs it is also the most a set may give: the next test adds one to each and is refused.
    expectFullArrays({{"RuleLine", 32, 0}, {"RecordChannel_EX", 8, 0}, {"AlarmOutManager", 4, 0},
                      {"AlarmOutManagerEx", 3, 32}});
    ASSERT_EQ(query(568, 1000), 0);
    expectFullArrays({{"RuleRect", 32, 0}, {"RuleRectEnable", 8, 0}, {"RecordChannel_EX", 8, 0},
                      {"AlarmOutManager", 4, 0}, {"AlarmOutManagerEx", 3, 32}});
}

TEST_F(PerimeterPages, SetsBeyondTheRecordsRoomSendNothing)
{
    // Both pages are read successfully first, since a set after a failed read sends nothing
    // either; the -1 below must come from the data.
    ASSERT_TRUE(startPages({"perimeter_line", "perimeter_goods"}));
    ASSERT_EQ(query(566, 1000), 0);
    const Json::Value lines = answer;
    ASSERT_EQ(query(568, 1000), 0);
    const Json::Value goods = answer;

    // Works on a copy and appends the array's own first entry, so 32 lines become 33 and the added
    // one is of the right kind. Only the count can be the cause of the refusal. The array must not
    // be empty.
    auto longer = [](const Json::Value &element, const char *key) {
        Json::Value d = element;
        d[0][key].append(d[0][key][0]);
        return d;
    };
    Json::Value wrongKind = goods;
    wrongKind[0]["RuleRect"][0]["x1"] = "10";
    // A whole element more than the read gave, while each element by itself is as the page
    // rendered it.
    Json::Value tooMany = goods;
    tooMany.append(goods[0]);
    Json::Value aiChannel = lines;
    aiChannel[0]["AIChannel"] = Json::Value(Json::arrayValue);
    const struct {
        const char *what;
        int message;
        Json::Value data;
    } refused[] = {
        {"33 lines", 566, longer(lines, "RuleLine")},
        {"9 channel masks", 566, longer(lines, "RecordChannel_EX")},
        {"5 alarm outputs", 566, longer(lines, "AlarmOutManager")},
        {"33 rectangles", 568, longer(goods, "RuleRect")},
        {"9 rectangle switches", 568, longer(goods, "RuleRectEnable")},
        {"a text in a rectangle", 568, wrongKind},
        {"an array for a number", 566, aiChannel},
        {"more elements than records", 568, tooMany},
    };
    for (const auto &c : refused)
        EXPECT_EQ(set(c.message, 2000, c.data), -1) << c.what;
    // Looked at once, after all the rows: a single set that reached the device would leave an
    // entry here, even if its call had returned -1.
    EXPECT_TRUE(sets().isEmpty());
}

TEST_F(PerimeterPages, RefusedFailedAndSpoiledAnswersGiveTheirCodes)
{
    ASSERT_TRUE(startPages({"perimeter_line", "perimeter_zone", "perimeter_goods"}));
    expectRefusalsAndSpoils({{566, 566}, {703, 703}, {568, 568}});
    expectUnansweredTypes({{566, 566}, {703, 703}, {568, 568}});
}

} // namespace
