// The alarm schedule, e-mail schedule, PTZ linkage and status report pages
// against the simulated device: the golden round trip of each, the grid
// quirks of the schedules, refusals and spoiled records.

#include "schedule_golden.h"

#include "paramshared.h"

using namespace scheduletest;

namespace {

class SchedulePages : public GoldenPages {
protected:
    // One day of a plane in a reply.
    static std::pair<uint64_t, uint64_t> day(const Json::Value &plane, int d, const char *lo, const char *hi)
    {
        return {plane[d][lo].asUInt64(), plane[d][hi].asUInt64()};
    }
};

TEST_F(SchedulePages, EachPageReadsChangesAndSendsBackItsGoldenRecords)
{
    const struct {
        const char *name;
        int message;
    } cases[] = {
        {"schedule_alarm_plan", 716},
        {"schedule_email_plan", 578},
        {"schedule_alarm_ptz", 814},
        {"schedule_vorn_report", 810},
    };
    for (const auto &c : cases) {
        roundTrip(c.name, c.message);
        endRound();
    }
}

TEST_F(SchedulePages, RefusedAndFailedCallsGiveTheirCodes)
{
    const struct {
        const char *name;
        int message, refused1000, refused1200;
        const char *data;
    } cases[] = {
        {"schedule_alarm_plan", 716, -18, 0, "[]"},
        {"schedule_email_plan", 578, -18, 0, "[]"},
        {"schedule_alarm_ptz", 814, -18, 0, "[]"},
        // The report has one read for both types and counts 2 as read.
        {"schedule_vorn_report", 810, 0, 0, R"({"Port1": 1})"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(startCase(c.name).isEmpty());
        refusals(c.message, c.message, c.refused1000, c.refused1200, c.data);
        endRound();
    }
}

TEST_F(SchedulePages, SpoiledRecordsGiveACodeNeverACrash)
{
    const struct {
        const char *name;
        int message;
        const char *data;
    } cases[] = {
        {"schedule_alarm_plan", 716, R"([{"Alarm1": [{"AlarmLo": 1}]}])"},
        {"schedule_email_plan", 578, R"([{"Event": [{"EventLo": 1}]}])"},
        {"schedule_alarm_ptz", 814, R"([{"ChnSwitch": 1}])"},
        {"schedule_vorn_report", 810, R"({"Port1": 1})"},
    };
    for (const auto &c : cases) {
        spoiled(c.name, c.message, c.message, c.data);
        endRound();
    }
}

TEST_F(SchedulePages, DaySlotMasksKeepFortyEightSlotsAndCutRealsTowardZero)
{
    ASSERT_FALSE(startCase("schedule_alarm_plan").isEmpty());
    ASSERT_EQ(query(716, 1000), 0);
    const Json::Value first = answer;
    const struct {
        Json::Value hi;
        uint64_t slotsAbove31; // slots 32..47 on after the set, as bits 0..15
    } cases[] = {
        {Json::Value(65535), 0xFFFF},
        {Json::Value(3.9), 3},         // a real is cut toward zero
        {Json::Value(65536), 0},       // bits beyond slot 47 are dropped
        {Json::Value(Json::UInt64(0x1FFFF0001ull)), 1}, // only the low 32 bits of the high key count
    };
    for (const auto &c : cases) {
        Json::Value data = first;
        data[0]["Alarm2"][3]["AlarmLo"] = Json::UInt64(0x1FFFFFFFFull); // low 32 bits kept
        data[0]["Alarm2"][3]["AlarmHi"] = c.hi;
        ASSERT_EQ(set(716, 2000, data), 0) << ydw::write_compact(c.hi);
        ASSERT_EQ(query(716, 1000), 0);
        EXPECT_EQ(day(answer[0]["Alarm2"], 3, "AlarmLo", "AlarmHi"), std::make_pair(uint64_t(0xFFFFFFFF), c.slotsAbove31))
            << ydw::write_compact(c.hi);
    }
    EXPECT_EQ(set(716, 2000, R"([{"Alarm2": [{"AlarmLo": "all"}]}])"), -1) << "a day key of the wrong kind";
    EXPECT_EQ(set(716, 2000, R"([{"Alarm2": {"AlarmLo": 1}}])"), -1) << "a plane is an array of days";
}

TEST_F(SchedulePages, AnAlarmPlanElementWithoutItsFirstLayerClearsItAndKeepsWritingTheOthers)
{
    const QJsonObject c = startCase("schedule_alarm_plan");
    ASSERT_EQ(query(716, 1000), 0);
    Json::Value data = answer;
    data[1].removeMember("Alarm1");
    ASSERT_EQ(set(716, 2000, data), 0);
    const QByteArray sent = bytesOf(sets().last().toObject()["records"].toArray()[1]);
    const QByteArray device = bytesOf(c["elements"].toArray()[1]);
    for (int i = 8; i < 8 + 336; ++i)
        ASSERT_EQ(uint8_t(sent[i]), uint8_t(device[i]) & 0xFE) << "slot byte " << i;
    EXPECT_EQ(sent.mid(344), device.mid(344)) << "the eighth day row is never written";

    ASSERT_EQ(set(716, 2000, "[]"), 0);
    const QJsonArray records = sets().last().toObject()["records"].toArray();
    ASSERT_EQ(records.size(), 2) << "every cached record goes out";
    EXPECT_EQ(bytesOf(records[0]), bytesOf(c["elements"].toArray()[0]));

    const int before = sets().size();
    EXPECT_EQ(set(716, 2000, "[{}, {}, {}]"), -1) << "more elements than the device has records";
    EXPECT_EQ(set(716, 2000, R"({"Alarm1": []})"), -1) << "the data is an array";
    EXPECT_EQ(set(716, 2000, "null"), -1);
    EXPECT_EQ(sets().size(), before);
}

// The exception schedule is the device's one, shown in every channel's
// object. It was taken from the first object alone: an edit made in another
// channel's object was dropped with success reported, and a set of no
// objects (or a first object without it) turned it off. Bit 7 of the slot
// bytes, which no plane shows, was cleared by every set.
TEST_F(SchedulePages, EmailPlanWritesPirForBothItsKeysAndTakesTheExceptionScheduleWhereItWasEdited)
{
    const QJsonObject c = startCase("schedule_email_plan");
    ASSERT_EQ(query(578, 1000), 0);
    ASSERT_EQ(answer.size(), 2u);
    EXPECT_EQ(ydw::write_compact(answer[0]["Event"]), ydw::write_compact(answer[1]["Event"])) << "one exception schedule for the device";
    for (int d = 0; d < 7; ++d)
        EXPECT_EQ(day(answer[0]["VEKAlarm2"], d, "AlarmLo", "AlarmHi"), day(answer[0]["Pir"], d, "PirLo", "PirHi"))
            << "the same bit, day " << d;

    Json::Value data = answer;
    for (int d = 0; d < 7; ++d) {
        data[0]["Pir"][d]["PirLo"] = 0;
        data[0]["Pir"][d]["PirHi"] = 0;
        data[0]["VEKAlarm2"][d]["AlarmLo"] = Json::UInt(0xFFFFFFFF);
        data[0]["VEKAlarm2"][d]["AlarmHi"] = 0xFFFF;
        data[1]["Event"][d]["EventLo"] = Json::UInt(0xFFFFFFFF); // edited in the second channel's object
    }
    ASSERT_EQ(set(578, 2000, data), 0);
    const QJsonObject sent = sets().last().toObject();
    const QByteArray rec = bytesOf(sent["records"].toArray()[0]);
    const QByteArray deviceRec = bytesOf(c["elements"].toArray()[0]);
    for (int i = 8; i < 8 + 336; ++i) {
        ASSERT_EQ(uint8_t(rec[i]) & 0x20, 0) << "bit 5 from Pir (off), byte " << i;
        ASSERT_EQ(uint8_t(rec[i]) & 0x80, uint8_t(deviceRec[i]) & 0x80) << "bit 7 as the device sent it, byte " << i;
    }
    const QByteArray head = bytesOf(sent["input"]);
    ASSERT_EQ(head.size(), 1924);
    const QByteArray deviceHead = bytesOf(c["head"]);
    for (int i = 4; i < 340; ++i)
        ASSERT_EQ(uint8_t(head[i]), (i - 4) % 48 < 32 ? 1 : uint8_t(deviceHead[i]) & 1) << "flag byte " << i;
    EXPECT_EQ(head.mid(340), deviceHead.mid(340)) << "the kept part of the head";

    ASSERT_EQ(query(578, 1000), 0);
    for (int d = 0; d < 7; ++d)
        EXPECT_EQ(day(answer[0]["VEKAlarm2"], d, "AlarmLo", "AlarmHi"), std::make_pair(uint64_t(0), uint64_t(0)));

    const int before = sets().size();
    EXPECT_EQ(set(578, 2000, "[5]"), -1) << "an element is an object";
    EXPECT_EQ(set(578, 2000, R"([{"Event": {"EventLo": 1}}])"), -1) << "a plane is an array of days";
    EXPECT_EQ(sets().size(), before);

    // Objects without the schedule, or none at all, leave it as it is.
    for (const char *text : {"[]", "[{}]", R"([{"Event": null}, {}])"}) {
        ASSERT_EQ(set(578, 2000, text), 0) << text;
        const QJsonObject kept = sets().last().toObject();
        EXPECT_EQ(bytesOf(kept["input"]).mid(4), head.mid(4)) << text << ": the exception schedule as it was";
        EXPECT_EQ(kept["records"].toArray().size(), 2);
    }
    // The same edit in two objects is one edit; two different edits are refused.
    ASSERT_EQ(query(578, 1000), 0);
    data = answer;
    data[0]["Event"][0]["EventHi"] = 1;
    data[1]["Event"][0]["EventHi"] = 1;
    ASSERT_EQ(set(578, 2000, data), 0);
    EXPECT_EQ(uint8_t(bytesOf(sets().last().toObject()["input"])[4 + 32]), 1) << "Sunday slot 32";
    ASSERT_EQ(query(578, 1000), 0);
    data = answer;
    data[0]["Event"][1]["EventHi"] = 1;
    data[1]["Event"][2]["EventHi"] = 1;
    const int beforeBoth = sets().size();
    EXPECT_EQ(set(578, 2000, data), -1);
    EXPECT_EQ(sets().size(), beforeBoth);
}

TEST_F(SchedulePages, ADeviceWithoutRecordsOrPresetTableAnswersEmptyListsAndZeros)
{
    ASSERT_TRUE(startPages({}, {{"param_records", QJsonObject{{"578", QJsonObject{{"elements", QJsonArray{}}}},
                                                             {"814", QJsonObject{{"elements", QJsonArray{}}}}}}}));
    ASSERT_EQ(query(578, 1000), 0);
    EXPECT_EQ(answerText, "[]\n") << "no records: the exception schedule does not show";
    EXPECT_EQ(set(578, 2000, "[]"), -1) << "nothing cached to send";
    ASSERT_EQ(query(814, 1000), 0);
    EXPECT_TRUE(answer["AllChData"].isArray() && answer["AllChData"].empty());
    ASSERT_EQ(answer["NoChData"].size(), 256u);
    for (const Json::Value &row : answer["NoChData"]) {
        ASSERT_EQ(row.size(), 256u);
        for (const Json::Value &p : row)
            ASSERT_EQ(p.asInt(), 0);
    }
}

TEST_F(SchedulePages, PtzLinkageSendsOnlyTheChannelRecordsAndRefusesWhatAByteCannotHold)
{
    const QJsonObject c = startCase("schedule_alarm_ptz");
    ASSERT_EQ(query(814, 1000), 0);
    const QByteArray presets = bytesOf(c["head"]);
    EXPECT_EQ(answer["NoChData"][1][254].asUInt(), uint8_t(presets[8 + 256 + 254]));
    EXPECT_EQ(answer["NoChData"][255][255].asUInt(), uint8_t(presets[8 + 256 * 255 + 255]));
    Json::Value data = answer["AllChData"];
    data[0]["ChnSwitch"] = 257;
    const int setsBefore = sets().size();
    EXPECT_EQ(set(814, 2000, data), -1) << "a byte cannot hold 257: it went out as 1";
    EXPECT_EQ(sets().size(), setsBefore) << "nothing is sent";
    data[0]["ChnSwitch"] = 1;
    data[0]["AlarmLinkPtzEnable"] = Json::Value(Json::arrayValue); // missing entries write 0
    data[0]["AlarmLinkPtzEnable"].append(1);
    ASSERT_EQ(set(814, 2000, data), 0);
    const QJsonObject sent = sets().last().toObject();
    EXPECT_TRUE(sent["input"].toString().isEmpty()) << "the preset table is not sent";
    const QByteArray rec = bytesOf(sent["records"].toArray()[0]);
    EXPECT_EQ(int(rec[8]), 1);
    EXPECT_EQ(int(rec[80]), 1);
    for (int r = 1; r < 32; ++r)
        EXPECT_EQ(int(rec[80 + r]), 0) << r;
    EXPECT_EQ(set(814, 2000, R"([{"ChnSwitch": -1}])"), -1) << "the keys are unsigned";
    EXPECT_EQ(set(814, 2000, R"({"AllChData": []})"), -1) << "the set takes the channel array, not the reply";
}

TEST_F(SchedulePages, StatusReportTextsFillTheirFieldsAndTheEnableByteReadsSigned)
{
    const QJsonObject c = startCase("schedule_vorn_report");
    ASSERT_EQ(query(810, 1000), 0);
    EXPECT_EQ(answer["ReportIpAddr1"].asString(), "10.1.2.3");
    EXPECT_EQ(answer["EnableReport"].asInt(), 1);
    const std::string longAddress(70, 'a');
    Json::Value data = answer;
    data["ReportIpAddr1"] = longAddress;
    data["EnableReport"] = 255;
    data.removeMember("Port2"); // every key is written: a missing one writes 0
    ASSERT_EQ(set(810, 2000, data), 0);
    const QByteArray sent = bytesOf(sets().last().toObject()["records"].toArray()[0]);
    ASSERT_EQ(sent.size(), 160);
    EXPECT_EQ(sent.mid(4, 64), QByteArray(64, 'a')) << "64 bytes, no terminating zero";
    EXPECT_EQ(at<uint32_t>(sent, 136), 0u);
    ASSERT_EQ(query(810, 1000), 0);
    EXPECT_EQ(answer["ReportIpAddr1"].asString(), std::string(64, 'a'));
    EXPECT_EQ(answer["EnableReport"].asInt(), -1) << "a stored 255";
    EXPECT_EQ(set(810, 2000, R"({"Port1": "80"})"), -1) << "a port of the wrong kind";
    // The read sent back unchanged writes the same byte again.
    ASSERT_EQ(set(810, 2000, answer), 0) << "a stored 255 goes back as read";
    EXPECT_EQ(uint8_t(bytesOf(sets().last().toObject()["records"].toArray()[0])[149]), 0xFFu);
    EXPECT_EQ(queries().last().toObject()["form"].toString(), "buffer");
}

} // namespace
