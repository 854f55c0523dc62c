// The snapshot settings and snapshot schedule pages against the simulated
// device: the golden round trip of each, optional and read-only keys, the
// plane bits of the schedule, refusals and spoiled records.

#include "schedule_golden.h"

using namespace scheduletest;

namespace {

class CapturePages : public GoldenPages {};

TEST_F(CapturePages, EachPageReadsChangesAndSendsBackItsGoldenRecords)
{
    roundTrip("capture_set", 598);
    endRound();
    roundTrip("capture_schedule", 599);
}

TEST_F(CapturePages, RefusedFailedAndSpoiledCallsGiveACode)
{
    for (const auto &c : {std::make_pair("capture_set", 598), std::make_pair("capture_schedule", 599)}) {
        SCOPED_TRACE(c.first);
        ASSERT_FALSE(startCase(c.first).isEmpty());
        refusals(c.second, c.second, -18, 0, "[{}]");
        endRound();
        spoiled(c.first, c.second, c.second, R"([{"ChnEnable": 1, "Normal": []}])");
        endRound();
    }
}

TEST_F(CapturePages, SnapshotSettingsKeepWhatAnElementLeavesOutUnlessTheKeyIsRequired)
{
    const QJsonObject c = startCase("capture_set");
    ASSERT_EQ(query(598, 1000), 0);
    const QByteArray device = bytesOf(c["elements"].toArray()[0]);
    EXPECT_EQ(answer[0]["MainResolutionWidth"][0].asUInt(), at<uint16_t>(device, 20));
    EXPECT_EQ(answer[0]["SubResolutionHeight"][2].asUInt(), at<uint16_t>(device, 82));
    EXPECT_EQ(answer[0]["FileName"].asString(), "CH0_snap");

    // Only the required keys: the optional fields stay as read, the
    // required ones missing write 0.
    ASSERT_EQ(set(598, 2000, R"([{"ChnEnable": 1, "ManualEnable": 1, "StreamType": 1, "AlarmCapInterv": 2,
                                "HideStreamType": 9, "FileName": null}])"), 0);
    const QByteArray sent = bytesOf(sets().last().toObject()["records"].toArray()[0]);
    EXPECT_EQ(sent.mid(8, 5).toHex(), QByteArray("0101010002"));
    EXPECT_EQ(sent.mid(13), device.mid(13)) << "read-only, optional and unnamed bytes as the device sent them";
    EXPECT_EQ(set(598, 2000, R"([{"FileName": 7}])"), -1) << "a file name is a text";
    EXPECT_EQ(set(598, 2000, R"([{"ChnEnable": [1]}])"), -1);
    EXPECT_EQ(set(598, 2000, R"([{}, {}, {}])"), -1) << "more elements than channels";
}

// Bits 4 to 6 of the slot bytes belong to no plane the page shows; every
// save cleared them on every record sent.
TEST_F(CapturePages, AScheduleWithoutItsNormalPlaneTurnsItOffAndWritesTheOthers)
{
    const QJsonObject c = startCase("capture_schedule");
    ASSERT_EQ(query(599, 1000), 0);
    Json::Value data(Json::arrayValue);
    data.append(answer[0]);
    data[0].removeMember("Normal");
    data[0]["Pir"][0]["PirLo"] = 1; // Sunday slot 0
    ASSERT_EQ(set(599, 2000, data), 0);
    const QJsonArray records = sets().last().toObject()["records"].toArray();
    ASSERT_EQ(records.size(), 3);
    EXPECT_EQ(bytesOf(records[2]), bytesOf(c["elements"].toArray()[2])) << "a record without an element goes out unchanged";
    const QByteArray sent = bytesOf(records[0]);
    const QByteArray device = bytesOf(c["elements"].toArray()[0]);
    for (int i = 8; i < 8 + 336; ++i) {
        uint8_t want = uint8_t(device[i]) & 0xFE; // Normal off; Motion, Alarm, Intelligent, Pir and bits 4..6 as read
        if (i == 8)
            want = (want & 0x7F) | 0x80;
        else if (i < 8 + 32)
            want &= 0x7F;
        ASSERT_EQ(uint8_t(sent[i]), want) << "slot byte " << i;
    }
    EXPECT_EQ(sent.mid(344), device.mid(344)) << "eighth row, PageBit and the rest as read";

    ASSERT_EQ(set(599, 2000, "[]"), 0);
    const QJsonArray all = sets().last().toObject()["records"].toArray();
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(bytesOf(all[1]), bytesOf(c["elements"].toArray()[1]));
    EXPECT_EQ(bytesOf(all[0]), sent) << "the cache holds what the last set wrote";
}

} // namespace
