// The face, human, intrusion and red-mantle detection pages against the
// simulated device: each page's golden round, the face page's reads of
// another ParamType's defaults, sets refused before anything is sent, and
// device answers that are refused or spoiled.

#include "analytics_golden.h"

using namespace analyticstest;

namespace {

// Checks the detection rule pages by golden rounds, by the length of their arrays, and by sets and
// device answers that must be refused. The face page also has a request that reads the defaults of
// a param type named in its data; like an ordinary read it supplies the records a later set writes
// into, and when it fails nothing is left to write. Tests therefore query first, copy answer
// before the next query replaces it, and count the captured queries and sets to prove whether the
// device was reached.
const GoldenRow kDetectionRows[] = {
    {"detection_face", 706, false, {}},
    {"detection_human", 705, false, {}},
    {"detection_intrusion", 725, false, {}},
    {"detection_red_mantle", 726, false, {}},
};

class DetectionPages : public AnalyticsGolden {};

TEST_F(DetectionPages, EachPageReadsChangesAndWritesBackItsGoldenRecords)
{
    for (const GoldenRow &row : kDetectionRows) {
        runRound(row);
        endRound();
    }
}

TEST_F(DetectionPages, RulesShowEveryRectangleLineMaskAndOutputOfTheirRecords)
{
    ASSERT_TRUE(startPages({"detection_face", "detection_human"}));
    // Both pages must show the same array lengths, so one list serves them, checked right after
    // each query because answer holds only one page.
    for (int page : {706, 705}) {
        SCOPED_TRACE(page);
        ASSERT_EQ(query(page, 1000), 0);
        ASSERT_EQ(answer.size(), 4u);
        expectFullArrays({{"RuleRect", 16, 0}, {"RuleLine", 16, 0}, {"RecordChannel_EX", 8, 0},
                          {"AlarmOutManager", 4, 0}, {"AlarmOutManagerEx", 3, 32}});
    }
}

TEST_F(DetectionPages, FaceRulesReadTheDefaultsOfTheNamedParamType)
{
    ASSERT_TRUE(startPages({"detection_face"}));
    ASSERT_EQ(query(706, 1000), 0);
    // "data" is a text that itself holds JSON, hence the escaped quotes inside the raw literal.
    // The call goes straight to sdk_query_param because the request carries this extra key.
    const char *request = R"({"message": 706, "type": 900, "data": "{\"defaultKind\": 706}"})";
    std::vector<char> out(kReplyBuffer, '\0');
    ASSERT_EQ(sdk_query_param(0, context, request, out.data(), int(out.size())), 0);
    const Json::Value defaults = devtest::parse(out.data());
    ASSERT_EQ(defaults.size(), 4u);
    EXPECT_EQ(defaults[0]["Sensitive"].asInt(), 1) << "the default records";
    EXPECT_EQ(defaults[3]["ch"].asInt(), 3);
    EXPECT_TRUE(defaults[0].isMember("FaceEnhance")) << "rendered as face rules";
    // The device must have been asked for the default records of 706, not the current ones,
    // although the request names its own type 900.
    const QJsonObject asked = queries().last().toObject();
    EXPECT_EQ(asked["param_type"].toInt(), 706);
    EXPECT_TRUE(asked["default"].toBool());
    EXPECT_EQ(asked["code"].toInt(), 217);

    // The read is a whole-page read: a set may follow it and sends what it read.
    ASSERT_EQ(set(706, 2000, "[]"), 0);
    ASSERT_EQ(sets().size(), 1);
    EXPECT_EQ(sets()[0].toObject()["records"].toArray().size(), 4);
    EXPECT_EQ(sets()[0].toObject()["param_type"].toInt(), 706);

    // Baseline for the cases below, which tell a request refused before the device is asked from
    // one that fails at the device.
    const int asks = queries().size();
    const struct {
        const char *data;
        int result;
        bool asks;
    } cases[] = {
        {R"({\"defaultKind\": 705})", -1, true},  // the device has no such page
        {R"({\"defaultKind\": \"706\"})", -1, false},
        {R"({\"defaultKind\": -1})", -1, false},
        {R"(not json)", -1, false},
        {R"([706])", -1, false},
    };
    // The flag adds 0 or 1: only the first case, with 705, reaches the device, so the count rises
    // by one there and then stays the same for the other four.
    int expectedAsks = asks;
    for (const auto &c : cases) {
        // The data goes in unchanged, so each case carries its quotes already escaped for the
        // outer JSON text.
        const std::string req = std::string(R"({"message": 706, "type": 900, "data": ")") + c.data + "\"}";
        EXPECT_EQ(sdk_query_param(0, context, req.c_str(), out.data(), int(out.size())), c.result) << c.data;
        expectedAsks += c.asks;
        EXPECT_EQ(queries().size(), expectedAsks) << c.data;
    }
    // The earlier good read of 706 no longer counts: the same "[]" that returned 0 above is
    // refused now.
    EXPECT_EQ(set(706, 2000, "[]"), -1) << "the last read failed: nothing to write into";
    EXPECT_EQ(sets().size(), 1);
}

TEST_F(DetectionPages, SetsBeyondTheRecordsRoomOrOfTheWrongKindSendNothing)
{
    ASSERT_TRUE(startPages({"detection_face", "detection_intrusion"}));
    ASSERT_EQ(query(706, 1000), 0);
    const Json::Value faces = answer;
    ASSERT_EQ(query(725, 1000), 0);
    const Json::Value regions = answer;

    // Changes a copy of the page as read, so that apart from one key in element 0 every case is
    // valid data.
    auto withFace = [&](const char *key, const Json::Value &v) {
        Json::Value d = faces;
        d[0][key] = v;
        return d;
    };
    auto withRegion = [&](const char *key, const Json::Value &v) {
        Json::Value d = regions;
        d[0][key] = v;
        return d;
    };
    Json::Value seventeen(Json::arrayValue), five(Json::arrayValue), nine(Json::arrayValue),
        aNumber(Json::arrayValue);
    // Copies of a rectangle the device itself sent, so that only their number, one above the room
    // of 16, can be the reason for the refusal.
    for (int i = 0; i < 17; ++i)
        seventeen.append(faces[0]["RuleRect"][0]);
    for (int i = 0; i < 5; ++i)
        five.append(1);
    for (int i = 0; i < 9; ++i)
        nine.append(i);
    // A plain number where the "points" array needs an object with coordinates.
    aNumber.append(5);
    Json::Value tooMany = faces;
    tooMany.append(faces[0]);
    // The count alone is enough for a refusal: "totalPoints" of 17 is rejected although "points"
    // is left as read. The mask of 1e30 is far above the 64-bit maximum of about 1.8e19, and
    // faces[0] is valid as an element but not as the root.
    const struct {
        const char *what;
        int message;
        Json::Value data;
    } refused[] = {
        {"17 rectangles", 706, withFace("RuleRect", seventeen)},
        {"5 alarm outputs", 706, withFace("AlarmOutManager", five)},
        {"9 channel masks", 706, withFace("RecordChannel_EX", nine)},
        {"more elements than records", 706, tooMany},
        {"a text for a number", 706, withFace("Sensitive", "high")},
        {"a mask beyond 64 bits", 706, withFace("RecordChannel", Json::Value(1e30))},
        {"an object for the rectangles", 706, withFace("RuleRect", Json::Value(Json::objectValue))},
        {"an object for the root", 706, faces[0]},
        {"17 points", 725, withRegion("totalPoints", 17)},
        {"a point that is a number", 725, withRegion("points", aNumber)},
        {"a text for a float", 725, withRegion("minPersonConf", "0.5")},
    };
    for (const auto &c : refused)
        EXPECT_EQ(set(c.message, 2000, c.data), -1) << c.what;
    EXPECT_EQ(set(706, 2000, "null"), -1);
    EXPECT_EQ(set(706, 2000, "[{"), -1);
    EXPECT_TRUE(sets().isEmpty()) << "nothing was sent for any of them";

    // A count of no points writes none: the stored ones stay.
    Json::Value noPoints = withRegion("totalPoints", -3);
    // The count is stored as given, -3 at offset 8, while the 128 bytes from offset 12, 16 points
    // of 8 bytes, keep their stored values.
    noPoints.resize(1);
    ASSERT_EQ(set(725, 2000, noPoints), 0);
    ASSERT_EQ(sets().size(), 1);
    const QByteArray stored = bytesOf(goldenCase("detection_intrusion")["elements"].toArray()[0]);
    const QByteArray none = bytesOf(sets()[0].toObject()["records"].toArray()[0]);
    EXPECT_EQ(at<int32_t>(none, 8), -3);
    EXPECT_EQ(none.mid(12, 128).toHex(), stored.mid(12, 128).toHex());

    // 16 points are the region's room; fewer elements than records keep the
    // rest as read.
    Json::Value sixteen(Json::arrayValue);
    // Empty objects are accepted as points and write zeros, so the last point at 12 + 8 * 15 = 132
    // must read 0.
    for (int i = 0; i < 16; ++i)
        sixteen.append(Json::Value(Json::objectValue));
    Json::Value full = withRegion("totalPoints", 16);
    full[0]["points"] = sixteen;
    full.resize(1);
    ASSERT_EQ(set(725, 2000, full), 0);
    ASSERT_EQ(sets().size(), 2);
    const QJsonArray sent = sets()[1].toObject()["records"].toArray();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(at<int32_t>(bytesOf(sent[0]), 8), 16);
    EXPECT_EQ(at<uint32_t>(bytesOf(sent[0]), 12 + 8 * 15), 0u);
    // Only one element was given for two records; the second must go out exactly as the device
    // sent it.
    EXPECT_EQ(bytesOf(sent[1]).toHex(), bytesOf(goldenCase("detection_intrusion")["elements"].toArray()[1]).toHex());
}

TEST_F(DetectionPages, RefusedFailedAndSpoiledAnswersGiveTheirCodes)
{
    ASSERT_TRUE(startPages({"detection_face", "detection_human", "detection_intrusion", "detection_red_mantle"}));
    expectRefusalsAndSpoils({{706, 706}, {705, 705}, {725, 725}, {726, 726}});
    expectUnansweredTypes({{706, 706}, {705, 705}, {725, 725}, {726, 726}});

    // A region that claims more points than its room is refused whole.
    QByteArray region = bytesOf(goldenCase("detection_intrusion")["elements"].toArray()[0]);
    const int32_t seventeen = 17;
    // The point count is the 4-byte integer at offset 8. Only it is changed, so the rest of the
    // record stays the golden one and 17 against a room of 16 is the sole fault.
    std::memcpy(region.data() + 8, &seventeen, 4);
    configure({{"param_records", QJsonObject{{"725", QJsonObject{{"elements", QJsonArray{QString(region.toHex())}}}}}}});
    EXPECT_EQ(query(725, 1000), -1);
    // The failed read leaves no record, so even an empty set is refused.
    EXPECT_EQ(set(725, 2000, "[]"), -1);
}

} // namespace
