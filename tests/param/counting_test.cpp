// The counting, meter, analytics display, analytics schedule, analytics
// tuning and face-capture pages against the simulated device: each page's
// golden round (the schedule on each kind of device), sets beyond the
// records' room, and refused, failed and spoiled answers.

#include "analytics_golden.h"

using namespace analyticstest;

namespace {

// Runs the counting and analytics pages through golden rounds taken from a table, then checks the
// length of their arrays, sets that must be refused, and the codes for bad device answers. Tests
// first start the pages they need, query them, and build their set data from copies of those
// answers, because answer holds only the latest one. A round is closed with endRound before other
// pages or another kind of device are started.
const QJsonObject kDvrUi49{{"kind", "dvr"}, {"device_info", QJsonObject{{"UiType", 49}}}};

// Message 522 has five rows because its golden case depends on the device: a DVR with UiType 49
// and an IPC have cases of their own, while UiType 50 and 52 share the case of the row without
// device settings.
const GoldenRow kCountingRows[] = {
    {"counting_cross", 707, false, {}},
    {"counting_meter", 724, false, {}},
    {"counting_show", 708, true, {}},
    {"counting_plan_nvr", 522, false, {}},
    // The newer user interfaces of a DVR keep the plane where the recorders do.
    {"counting_plan_nvr", 522, false, QJsonObject{{"kind", "dvr"}, {"device_info", QJsonObject{{"UiType", 50}}}}},
    {"counting_plan_nvr", 522, false, QJsonObject{{"kind", "dvr"}, {"device_info", QJsonObject{{"UiType", 52}}}}},
    {"counting_plan_dvr49", 522, false, kDvrUi49},
    {"counting_plan_ipc", 522, false, QJsonObject{{"kind", "ipc"}}},
    {"counting_user", 826, false, {}},
    {"counting_face_capture", 817, true, {}},
};

class CountingPages : public AnalyticsGolden {};

TEST_F(CountingPages, EachPageReadsChangesAndWritesBackItsGoldenRecords)
{
    for (const GoldenRow &row : kCountingRows) {
        runRound(row);
        endRound();
    }
}

TEST_F(CountingPages, RecordsShowEveryEntryOfTheirArraysAndEveryDayOfTheirPlanes)
{
    ASSERT_TRUE(startPages({"counting_cross", "counting_user", "counting_plan_nvr"}));
    ASSERT_EQ(query(707, 1000), 0);
    // Each check has to follow its own query directly, since the next query replaces the answer it
    // looks at.
    expectFullArrays({{"RuleLine", 32, 0}, {"RecordChannel_EX", 8, 0}, {"AlarmOutManager", 4, 0},
                      {"AlarmOutManagerEx", 3, 32}});
    ASSERT_EQ(query(826, 1000), 0);
    expectFullArrays({{"SnapShotFrame", 2, 0}});
    ASSERT_EQ(query(522, 1000), 0);
    // A plane shows seven days although its record holds eight rows of slots; the eighth row must
    // survive a set, which the next test checks.
    expectFullArrays({{"Intelligent", 7, 0}, {"AI_FD", 7, 0}, {"AI_PD", 7, 0}, {"aiIntelligent", 7, 0}});
    for (const Json::Value &day : answer[0]["AI_FD"])
        EXPECT_LE(day["AI_FDHi"].asUInt(), 65535u) << "the high key holds 16 slots";
}

TEST_F(CountingPages, SetsBeyondTheRecordsRoomOrOfTheWrongKindSendNothing)
{
    ASSERT_TRUE(startPages({"counting_cross", "counting_user", "counting_plan_nvr", "counting_meter"}));
    ASSERT_EQ(query(707, 1000), 0);
    const Json::Value cross = answer;
    ASSERT_EQ(query(826, 1000), 0);
    const Json::Value user = answer;
    ASSERT_EQ(query(522, 1000), 0);
    const Json::Value plan = answer;
    ASSERT_EQ(query(724, 1000), 0);
    const Json::Value meter = answer;

    // The page data is taken by value, so the answer read stays intact for the other cases and
    // each case has a single fault, in element 0.
    auto with = [](Json::Value d, const char *key, const Json::Value &v) {
        d[0][key] = v;
        return d;
    };
    // Repeats the first entry, which is valid in itself, so that the length is the only fault:
    // four alarm outputs become five, 32 lines become 33.
    auto longer = [](Json::Value d, const char *key) {
        d[0][key].append(d[0][key][0]);
        return d;
    };
    Json::Value badDay = plan;
    badDay[0]["AI_PD"][3]["AI_PDLow"] = "all";
    Json::Value tooMany = meter;
    tooMany.append(meter[0]);
    Json::Value wideRect = user;
    wideRect[0]["Rect"]["w"] = "wide";
    Json::Value hugeRect = user;
    // The side has 16 bits, at most 65535; the low 16 bits of 70000 are 70000 - 65536 = 4464.
    hugeRect[0]["Rect"]["w"] = 70000; // went out as 4464
    const struct {
        const char *what;
        int message;
        Json::Value data;
    } refused[] = {
        {"5 alarm outputs", 707, longer(cross, "AlarmOutManager")},
        {"33 lines", 707, longer(cross, "RuleLine")},
        {"9 channel masks", 707, longer(cross, "RecordChannel_EX")},
        {"3 snapshot frames", 826, longer(user, "SnapShotFrame")},
        {"a rectangle that is a number", 826, with(user, "Rect", 5)},
        {"a text in the rectangle", 826, wideRect},
        {"a rectangle side its 16 bits cannot hold", 826, hugeRect},
        {"a negative snapshot mode", 826, with(user, "SnapShotMode", -1)},
        {"a plane that is an object", 522, with(plan, "Intelligent", Json::Value(Json::objectValue))},
        {"a day of the wrong kind", 522, badDay},
        {"more elements than records", 724, tooMany},
        {"a text for a number", 724, with(meter, "left", "3")},
    };
    for (const auto &c : refused)
        EXPECT_EQ(set(c.message, 2000, c.data), -1) << c.what;
    // The list covers all twelve cases together: one record sent by any of them would show here.
    EXPECT_TRUE(sets().isEmpty());

    // A plane left out turns its slots off; the other bits stay as read.
    Json::Value noPlane = plan;
    // Only element 1 loses the plane, so its record is the one compared below.
    noPlane[1].removeMember("AI_PD");
    ASSERT_EQ(set(522, 2000, noPlane), 0);
    ASSERT_EQ(sets().size(), 1);
    const QByteArray sent = bytesOf(sets()[0].toObject()["records"].toArray()[1]);
    const QByteArray read = bytesOf(goldenCase("counting_plan_nvr")["elements"].toArray()[1]);
    for (int d = 0; d < 8; ++d)
        for (int k = 0; k < 48; ++k) {
            // A day takes 48 slots of 4 bytes, that is 192 bytes: day 1, slot 2 lies at 732 + 192
            // + 8 = 932. "AI_PD" is the bit of value 4, so a slot read as 0F must go out as 0B,
            // while the row with d = 7 goes out unchanged.
            const int off = 732 + 192 * d + 4 * k;
            const uint32_t want = d < 7 ? at<uint32_t>(read, off) & ~4u : at<uint32_t>(read, off);
            ASSERT_EQ(at<uint32_t>(sent, off), want) << "day " << d << " slot " << k;
        }
}

TEST_F(CountingPages, RefusedFailedAndSpoiledAnswersGiveTheirCodes)
{
    ASSERT_TRUE(startPages({"counting_cross", "counting_meter", "counting_plan_nvr", "counting_user"}));
    // The two numbers of an entry need not be equal: page 522 goes with 520.
    expectRefusalsAndSpoils({{707, 707}, {724, 724}, {522, 520}, {826, 826}});
    expectUnansweredTypes({{707, 707}, {724, 724}, {522, 520}, {826, 826}});
    endRound();
    // These two pages run in a round of their own; they are also the two rows marked true in
    // kCountingRows.
    ASSERT_TRUE(startPages({"counting_show", "counting_face_capture"}));
    expectRefusalsAndSpoils({{708, 708, false}, {817, 817}}, true);
    expectUnansweredTypes({{708, 708, false}, {817, 817}});
}

} // namespace
