// The FTP upload and timed PTZ schedule pages against a simulated recorder
// holding golden schedules: the planes each reads, the one bit a change
// moves, and the slot bits and bytes that no plane names.

#include "system_pages_fixture.h"

using namespace systempages;

namespace {

constexpr int kFtpPlanSize = 456, kPtzPlanSize = 1560;
int ftpSlot(int day, int slot) { return 8 + 48 * day + slot; }
int ptzSlot(int day, int slot) { return 8 + 192 * day + 4 * slot; }

class FtpPtzSchedulePages : public SystemPages {};

TEST_F(FtpPtzSchedulePages, FtpPlanReadsEachTriggerAsDayMasks)
{
    ASSERT_TRUE(start());
    ASSERT_EQ(query(866, 1000), 0);
    ASSERT_EQ(answer.size(), 2u);
    const struct {
        int ch;
        const char *plane, *lo, *hi;
        int day;
        uint32_t low, high;
    } cases[] = {
        {0, "Normal", "NormalLo", "NormalHi", 0, 0xFFFFFF00u, 0xFu}, // slots 8 to 35
        {0, "Normal", "NormalLo", "NormalHi", 6, 0xFFFFFF00u, 0xFu},
        {0, "Motion", "MotionLo", "MotionHi", 0, 0xAAAAAAAAu, 0xAAAAu},
        {1, "Motion", "MotionLo", "MotionHi", 1, 0xAAAAAAAAu, 0xAAAAu},
        {1, "Motion", "MotionLo", "MotionHi", 0, 0, 0},
        {0, "Alarm", "AlarmLo", "AlarmHi", 6, 0, 0xFF00u},
        {0, "Pir", "PirLo", "PirHi", 1, 0xFu, 0},
        {0, "Intelligent", "IntelligentLo", "IntelligentHi", 3, 0xFFFFFFFFu, 0xFFFFu},
    };
    for (const auto &c : cases) {
        const Json::Value &day = answer[c.ch][c.plane][c.day];
        EXPECT_EQ(day[c.lo].asUInt(), c.low) << c.plane << " day " << c.day;
        EXPECT_EQ(day[c.hi].asUInt(), c.high) << c.plane << " day " << c.day;
    }
    EXPECT_EQ(answer[0][std::string("Pir")].size(), 7u);
    EXPECT_EQ(js(answer[1]["PageBit"]), js(3));
    EXPECT_EQ(js(answer[1]["ch"]), js(1u));
}

TEST_F(FtpPtzSchedulePages, FtpPlanChangeMovesOnlyItsPlanesBit)
{
    ASSERT_TRUE(start());
    ASSERT_EQ(query(866, 1000), 0);
    Json::Value plan = answer;
    // Slot 47 of Saturday turned on for PIR.
    plan[0]["Pir"][6]["PirHi"] = plan[0]["Pir"][6]["PirHi"].asUInt() | 0x8000u;
    plan[0]["PageBit"] = 0; // not written
    ASSERT_EQ(set(866, 2000, ydw::write_compact(plan)), 0);
    expectGoldenMatches(1);
    const QByteArray sent = bytesOf(lastSet(866)[0]);
    const Bytes before = element(866, 0);
    for (int i = 0; i < kFtpPlanSize; ++i)
        if (i != ftpSlot(6, 47)) {
            ASSERT_EQ(uint8_t(sent[i]), before.at(i)) << "byte " << i;
        }
    EXPECT_EQ(uint8_t(sent[ftpSlot(6, 47)]), before.at(ftpSlot(6, 47)) | 0x08);
    ASSERT_EQ(query(866, 1000), 0);
    EXPECT_EQ(answer[0]["Pir"][6]["PirHi"].asUInt() & 0x8000u, 0x8000u);

    // Every trigger off: the bits no plane names (5 to 7) stay as they were.
    resetRecords();
    ASSERT_EQ(query(866, 1000), 0);
    Json::Value off(Json::arrayValue);
    off.append(Json::Value(Json::objectValue));
    ASSERT_EQ(set(866, 2000, ydw::write_compact(off)), 0);
    const Bytes cleared(bytesOf(lastSet(866)[0]));
    for (int d = 0; d < 7; ++d)
        for (int k = 0; k < 48; ++k)
            ASSERT_EQ(cleared.at(ftpSlot(d, k)), before.at(ftpSlot(d, k)) & 0xE0) << d << ":" << k;
    for (int k = 0; k < 48; ++k) // row 7 is the device's
        ASSERT_EQ(cleared.at(ftpSlot(7, k)), before.at(ftpSlot(7, k)));
    EXPECT_EQ(bytesOf(lastSet(866)[1]), element(866, 1).b);
}

TEST_F(FtpPtzSchedulePages, PtzScheduleReadsEightActionsAndTheSwitch)
{
    ASSERT_TRUE(start());
    ASSERT_EQ(query(868, 1000), 0);
    ASSERT_EQ(answer.size(), 2u);
    const Json::Value &ch1 = answer[1];
    EXPECT_EQ(ch1["PTZ0"][0]["PTZLo"].asUInt(), 0x00FFFFFFu);
    EXPECT_EQ(ch1["PTZ0"][0]["PTZHi"].asUInt(), 0u);
    EXPECT_EQ(ch1["PTZ4"][2]["PTZLo"].asUInt(), 0xF000u);
    EXPECT_EQ(ch1["PTZ7"][1]["PTZHi"].asUInt(), 0x8000u);
    EXPECT_EQ(ch1["PTZ7"][0]["PTZHi"].asUInt(), 0u);
    for (int j = 0; j < 8; ++j)
        EXPECT_EQ(ch1["PTZ" + std::to_string(j)].size(), 7u);
    EXPECT_EQ(js(ch1["Recovertime"]), js(300u));
    EXPECT_EQ(js(ch1["CruiseSwhich"]), js(1));
    ASSERT_EQ(query(868, 1200), 0);
    EXPECT_EQ(answer[0]["PTZ0"][0]["PTZLo"].asUInt(), 0u);
}

TEST_F(FtpPtzSchedulePages, PtzScheduleSetLeavesEachSlotWordTheEightActionBits)
{
    const struct {
        const char *name;
        void (*change)(Json::Value &el);
        // The slot word of (day, slot) after the set, from the one before.
        uint32_t (*word)(int day, int slot, uint32_t before);
        uint32_t recover;
    } cases[] = {
        {"read echoed back", [](Json::Value &) {},
         [](int, int, uint32_t w) { return w & 0xFFu; }, 300},
        {"action 0 left out", [](Json::Value &el) { el.removeMember("PTZ0"); },
         [](int, int, uint32_t w) { return w & 0xFEu; }, 300},
        {"action 1 all afternoon of Sunday", [](Json::Value &el) { el["PTZ1"][0]["PTZHi"] = 65535; },
         [](int d, int k, uint32_t w) { return (w & 0xFFu) | (d == 0 && k >= 32 ? 0x2u : 0u); }, 300},
        {"no recovery time", [](Json::Value &el) { el.removeMember("Recovertime"); },
         [](int, int, uint32_t w) { return w & 0xFFu; }, 0},
    };
    ASSERT_TRUE(start());
    for (const auto &c : cases) {
        ASSERT_EQ(query(868, 1000), 0) << c.name;
        Json::Value plan = answer;
        c.change(plan[0]);
        ASSERT_EQ(set(868, 2000, ydw::write_compact(plan)), 0) << c.name;
        const Bytes sent(bytesOf(lastSet(868)[0]));
        const Bytes before = element(868, 0);
        for (int d = 0; d < 7; ++d)
            for (int k = 0; k < 48; ++k)
                ASSERT_EQ(sent.word(ptzSlot(d, k)), c.word(d, k, before.word(ptzSlot(d, k))))
                    << c.name << " " << d << ":" << k;
        for (int k = 0; k < 48; ++k)
            ASSERT_EQ(sent.word(ptzSlot(7, k)), before.word(ptzSlot(7, k))) << c.name;
        EXPECT_EQ(sent.word(1544), c.recover) << c.name;
        for (int i = 1549; i < kPtzPlanSize; ++i)
            ASSERT_EQ(sent.at(i), before.at(i)) << c.name;
        EXPECT_EQ(sent.word(0), uint32_t(kPtzPlanSize));
        resetRecords();
    }
}

TEST_F(FtpPtzSchedulePages, SchedulesSendTheirReadWithAnEmptyArrayAndRefuseWrongKinds)
{
    ASSERT_TRUE(start());
    for (int page : {866, 868}) {
        ASSERT_EQ(query(page, 1000), 0);
        ASSERT_EQ(set(page, 2000, "[]"), 0) << page;
        const QJsonArray sent = lastSet(page);
        ASSERT_EQ(sent.size(), 2);
        EXPECT_EQ(bytesOf(sent[0]), element(page, 0).b) << page;
        EXPECT_EQ(bytesOf(sent[1]), element(page, 1).b) << page;
    }
    const int before = sets().size();
    const struct {
        int page;
        const char *data;
    } refused[] = {
        {866, R"([{"Normal": 5}])"},
        {866, R"([{"Motion": [{"MotionLo": "all"}]}])"},
        {866, R"([{}, {}, {}])"},
        {868, R"([{"PTZ2": [[1]]}])"},
        {868, R"([{"CruiseSwhich": "on"}])"},
        {868, R"({"PTZ0": []})"},
        {868, "null"},
    };
    for (const auto &r : refused) {
        ASSERT_EQ(query(r.page, 1000), 0);
        EXPECT_EQ(set(r.page, 2000, r.data), -1) << r.data;
    }
    EXPECT_EQ(sets().size(), before);
    configure({{"param_refuse", QJsonArray{866}}, {"param_fail", QJsonArray{868}}});
    EXPECT_EQ(query(866, 1000), -18);
    EXPECT_EQ(query(868, 1000), -1);
    EXPECT_EQ(set(866, 2000, "[]"), -1);
}

// Both schedules under a device that delivers their records in part, and a
// set for another device than the one read.
TEST_F(FtpPtzSchedulePages, PartialReadsAndReadsOfAnotherDeviceLeaveNothingToSend)
{
    ASSERT_TRUE(start());
    for (int page : {866, 868})
        expectPartialAndOtherDevice(page, page, 1000, 2000, "[]");
}

} // namespace
