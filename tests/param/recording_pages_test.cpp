// The recording pages against the simulated device: recording settings with
// their device-wide head record, the live recording status, and the weekly
// schedules of recorders, cameras and smart recording.
#include "param_sim.h"

#include <QJsonDocument>

using namespace paramtest;

namespace {

// Byte offsets into a record. The byte slots are eight rows of 48, and 348 + 8 * 48 = 732, so the
// word slots start right behind them. In a smart record the slots follow 8 bytes in.
constexpr int kSlotBytes = 348, kSlotWords = 732, kSmartSlots = 8;

class RecordingPages : public ParamSim {
protected:
    using ParamSim::set;
    // A literal converts to both std::string and Json::Value, the two forms this file passes, so
    // this overload settles on the text form. The using line above it is needed because a set
    // declared here would otherwise hide the inherited ones.
    int set(int message, int type, const char *data) { return ParamSim::set(message, type, std::string(data)); }
    // The golden case's "change" array as compact text, ready to be the data of a set. A case
    // without one yields "[]", which is still a valid list.
    std::string changeOf(const QString &golden)
    {
        const QJsonValue change = goldenCase(golden)["change"];
        return QJsonDocument(change.toArray()).toJson(QJsonDocument::Compact).toStdString();
    }
    // Bytes of element `i` of the golden case, the reference for what a page shows and sends.
    QByteArray deviceRecord(const QString &golden, int i)
    {
        return bytesOf(goldenCase(golden)["elements"].toArray()[i]);
    }
    // Reads the newest set in the device's log. A refused set adds no entry, so assert that the
    // set returned 0 first, or these are the records of an earlier one.
    QJsonArray lastSentRecords() { return sets().last().toObject()["records"].toArray(); }
    // The 48 slots of day `d` of the plane at (`offset`, day stride, slot
    // stride, bit) of `rec`.
    static uint64_t dayMask(const QByteArray &rec, int offset, int dayStride, int slotStride, int bit, int d)
    {
        uint64_t m = 0;
        // The slot's byte is picked by the strides plus bit / 8, then the bit within it by bit %
        // 8. For (732, 192, 4, bit 6), day 1, slot 2 the byte is 732 + 192 + 8 = 932 and its bit 6
        // becomes bit 2 of the mask.
        for (int k = 0; k < 48; ++k)
            if (uint8_t(rec[offset + dayStride * d + slotStride * k + bit / 8]) >> (bit % 8) & 1)
                m |= uint64_t(1) << k;
        return m;
    }
    // The pages split a day's 48 slots over two numbers: slots 0 to 31 in `lo`, slots 32 to 47 in
    // `hi`, so `hi` never exceeds 65535.
    static void expectDay(const Json::Value &day, const char *lo, const char *hi, uint64_t mask, const std::string &what)
    {
        EXPECT_EQ(day[lo].asUInt64(), mask & 0xFFFFFFFFu) << what;
        EXPECT_EQ(day[hi].asUInt64(), mask >> 32) << what;
    }
};

// The device keeps one head record, but every channel's object repeats its options. A set
// therefore has several copies to choose from, and "curCh" names the element whose copy is
// written.
TEST_F(RecordingPages, SettingsCarryTheDeviceWideOptionsOfTheChosenChannel)
{
    ASSERT_TRUE(startPages({"rec_config"}));
    ASSERT_EQ(query(519, 1000), 0);
    ASSERT_EQ(answer.size(), 3u);
    for (Json::ArrayIndex ch = 0; ch < 3; ++ch) {
        EXPECT_EQ(answer[ch]["PackTime"].asUInt(), 60u) << "the head record in every channel's object";
        EXPECT_EQ(answer[ch]["RecordMode"].asUInt(), 1u);
        EXPECT_EQ(answer[ch]["ResolutionWidth"].size(), 8u);
    }
    EXPECT_EQ(answer[1]["RecordStreamMode"].asUInt(), 1u);
    EXPECT_EQ(answer[0]["EncTypeList"].asUInt(), 3u);
    EXPECT_EQ(answer[0]["BitrateRange"][2]["item"].asUInt(), 1536u);

    ASSERT_EQ(set(519, 2000, changeOf("rec_config")), 0);
    // The simulator compares each set it receives with the golden case; the last entry belongs to
    // the set just made.
    const QJsonObject check = goldenChecks().last().toObject();
    EXPECT_TRUE(check["match"].toBool()) << QJsonDocument(check).toJson(QJsonDocument::Compact).toStdString();
    ASSERT_EQ(query(519, 1000), 0);
    EXPECT_EQ(answer[2]["PackTime"].asUInt(), 30u) << "the options of element curCh = 1";
    EXPECT_EQ(answer[0]["ResolutionIndex"].asUInt(), 3u);
    EXPECT_EQ(answer[0]["Num"].asUInt(), 4u) << "read only";

    // Without an element at "curCh" the device-wide options go back as
    // read (null: the head of the read), never as zeros.
    const struct {
        // The last row shows the other side of the rule: element 0 is chosen, so the options it
        // leaves out go out as 0. After the size word 08000000 come RecordMode 00, PackTime 05,
        // PreRecordTime 00 and RedundanceRec 01.
        const char *data;
        const char *input;
    } heads[] = {
        {"[]", nullptr},
        {R"([{"curCh": 7, "PackTime": 5}])", nullptr},
        {R"([{"curCh": -1, "PackTime": 5}])", nullptr},
        {R"([{"curCh": 0, "PackTime": 5, "RedundanceRec": 1}])", "0800000000050001"},
    };
    for (const auto &h : heads) {
        // Read anew in each round, because the expected head is built from this answer and earlier
        // sets have already written to the device.
        ASSERT_EQ(query(519, 1000), 0);
        // The head as it travels: a little-endian size word of 8, then one byte for each of the
        // four options in this order.
        const QByteArray read = QByteArray::fromHex("08000000") +
                                QByteArray(1, char(answer[0]["RecordMode"].asUInt())) +
                                QByteArray(1, char(answer[0]["PackTime"].asUInt())) +
                                QByteArray(1, char(answer[0]["PreRecordTime"].asUInt())) +
                                QByteArray(1, char(answer[0]["RedundanceRec"].asUInt()));
        // With all four options at 0, a head kept as read and a head wiped to zeros would be the
        // same bytes, and the comparison below would prove nothing.
        ASSERT_NE(read.mid(4), QByteArray(4, '\0')) << "a head that zeros would change";
        ASSERT_EQ(set(519, 2000, h.data), 0) << h.data;
        EXPECT_EQ(sets().last().toObject()["input"].toString(), h.input ? QString(h.input) : QString(read.toHex()))
            << h.data;
        // All three channel records are sent even though the data holds one element or none.
        EXPECT_EQ(lastSentRecords().size(), 3) << h.data;
    }
    // A "curCh" that is not a number is refused, and so is a list longer than the three channels
    // read.
    EXPECT_EQ(set(519, 2000, R"([{"curCh": "0"}])"), -1);
    EXPECT_EQ(set(519, 2000, "[{}, {}, {}, {}]"), -1);
}

TEST_F(RecordingPages, StatusIsReadOnlyAndShowsChannelsWithoutOneByTheirNumberAlone)
{
    ASSERT_TRUE(startPages({"rec_info"}));
    // Type 1200 asks for defaults. The status page answers it with the current values, which the
    // device's query log confirms.
    ASSERT_EQ(query(702, 1200), 0);
    EXPECT_FALSE(queries().last().toObject()["default"].toBool()) << "there is no default status";
    ASSERT_EQ(answer.size(), 3u);
    EXPECT_EQ(answer[0]["Resolution"].asString(), "1280 x 720");
    EXPECT_EQ(answer[1]["ChnNo"].asUInt(), 1u);
    EXPECT_EQ(answer[1]["Bitrate"].asUInt(), 4097u);
    // An exact list of members: a channel without a status must not show zeros that could pass for
    // one.
    EXPECT_EQ(answer[2].getMemberNames(), std::vector<std::string>{"ch"});
    // Counted first, so that the refusal is shown to happen before anything reaches the device.
    const int before = sets().size();
    EXPECT_EQ(set(702, 2000, "[]"), -1) << "nothing to write";
    EXPECT_EQ(sets().size(), before);
}

TEST_F(RecordingPages, RecorderScheduleRendersEveryPlaneAndWritesOnlyItsBits)
{
    ASSERT_TRUE(startPages({"rec_plan"}));
    ASSERT_EQ(query(520, 1000), 0);
    ASSERT_EQ(answer.size(), 2u);
    EXPECT_TRUE(answer[0].isMember("SmartNormalHour")) << "channel 0 offers smart schedules";
    EXPECT_EQ(answer[0]["SmartAlarmHour"][3]["item"].asInt(), -1);
    EXPECT_FALSE(answer[1].isMember("SmartNormalResolution"));
    EXPECT_EQ(answer[1]["SubNormalHour"].size(), 7u);
    EXPECT_EQ(answer[1]["SubMotionHour"][2]["item"].asInt(), 12);
    const struct {
        // A plane is one bit of each slot. The first four share the byte slots at bits 0, 1, 2 and
        // 7, together the mask 0x87; the last has bit 0 of the 32-bit slots, hence strides of 4
        // and 48 * 4 = 192.
        const char *name, *lo, *hi;
        int offset, dayStride, slotStride, bit;
    } planes[] = {{"Normal", "NormalLo", "NormalHi", kSlotBytes, 48, 1, 0},
                  {"Motion", "MotionLo", "MotionHi", kSlotBytes, 48, 1, 1},
                  {"Alarm", "AlarmLo", "AlarmHi", kSlotBytes, 48, 1, 2},
                  {"Pir", "PirLo", "PirHi", kSlotBytes, 48, 1, 7},
                  {"Intelligent", "IntelligentLo", "IntelligentHi", kSlotWords, 192, 4, 0}};
    const QByteArray device = deviceRecord("rec_plan", 1);
    for (const auto &p : planes)
        for (int d = 0; d < 7; ++d)
            expectDay(answer[1][p.name][d], p.lo, p.hi, dayMask(device, p.offset, p.dayStride, p.slotStride, p.bit, d),
                      std::string(p.name) + " day " + std::to_string(d));

    // Every slot of Monday's normal plane on, two of Tuesday's (a real is cut).
    Json::Value change = answer;
    // 4294967295 sets slots 0 to 31 and 65535 sets slots 32 to 47, which makes all 48.
    change[1]["Normal"][1]["NormalLo"] = Json::UInt(4294967295u);
    change[1]["Normal"][1]["NormalHi"] = 65535;
    change[1]["Normal"][2]["NormalLo"] = 0;
    // Cut to 3, this turns on slots 32 and 33 only, so the mask expected below is 3 << 32.
    change[1]["Normal"][2]["NormalHi"] = 3.9;
    change[0]["ScheduleMode"] = 1;
    change[0]["SmartNormalHour"][0]["item"] = 77;
    change[1]["SmartNormalHour"] = Json::Value(Json::arrayValue);
    ASSERT_EQ(set(520, 2000, change), 0);
    const QJsonArray sent = lastSentRecords();
    ASSERT_EQ(sent.size(), 2);
    const QByteArray r0 = bytesOf(sent[0]), r1 = bytesOf(sent[1]);
    // Offset 156 holds the first SmartNormalHour item. It is written because channel 0 offers
    // smart schedules and ScheduleMode was set to 1.
    EXPECT_EQ(at<int32_t>(r0, 156), 77) << "smart arrays of a smart device in smart mode";
    EXPECT_EQ(int(r1[136]), 1) << "every record says the device offers smart schedules";
    EXPECT_EQ(dayMask(r1, kSlotBytes, 48, 1, 0, 1), (uint64_t(1) << 48) - 1);
    EXPECT_EQ(dayMask(r1, kSlotBytes, 48, 1, 0, 2), uint64_t(3) << 32);
    // 0x78 is what the four planes' 0x87 leaves of a byte. The count of 48 * 8 takes in the eighth
    // row as well.
    for (int k = 0; k < 48 * 8; ++k)
        EXPECT_EQ(uint8_t(r1[kSlotBytes + k]) & 0x78, uint8_t(device[kSlotBytes + k]) & 0x78)
            << "bits of no plane are kept, slot " << k;
    // Days run from 0 to 6, so the eighth row belongs to no day and has to come back byte for
    // byte.
    EXPECT_EQ(r1.mid(kSlotBytes + 48 * 7, 48), device.mid(kSlotBytes + 48 * 7, 48)) << "row 7 is never written";
    ASSERT_EQ(query(520, 1000), 0);
    EXPECT_EQ(answer[1]["Normal"][1]["NormalLo"].asUInt(), 4294967295u);
    EXPECT_EQ(answer[1]["Normal"][1]["NormalHi"].asUInt(), 65535u);
}

TEST_F(RecordingPages, TheSmartScheduleMarkIsTheLastReadDevicesAlone)
{
    ASSERT_TRUE(startPages({"rec_plan"}));
    ASSERT_EQ(query(520, 1000), 0);
    // The same device without smart schedules any more: its next read
    // clears the mark, and a set neither claims them nor writes their arrays.
    QJsonArray plain;
    for (int ch = 0; ch < 2; ++ch) {
        QByteArray r = deviceRecord("rec_plan", ch);
        // Byte 136 is the mark by which a record says that smart schedules are offered.
        r[136] = 0;
        plain << QString::fromLatin1(r.toHex());
    }
    // Swaps the records under the running device, with no new start, so a mark remembered from the
    // first read would show up here.
    configure({{"param_records", QJsonObject{{"520", QJsonObject{{"elements", plain}}}}}});
    ASSERT_EQ(query(520, 1000), 0);
    EXPECT_FALSE(answer[0].isMember("SmartNormalHour"));
    // ScheduleMode 1 is given on purpose: only the cleared mark is left to hold the smart array
    // back.
    ASSERT_EQ(set(520, 2000, R"([{"ScheduleMode": 1, "SmartNormalHour": [{"item": 5}]}])"), 0);
    const QByteArray r0 = bytesOf(lastSentRecords()[0]);
    EXPECT_EQ(int(r0[136]), 0);
    EXPECT_EQ(at<int32_t>(r0, 156), at<int32_t>(deviceRecord("rec_plan", 0), 156));
}

TEST_F(RecordingPages, CameraScheduleSentBackAsReadKeepsEveryPlane)
{
    ASSERT_TRUE(startPages({"rec_plan_ipc"}));
    ASSERT_EQ(query(160825, 1000), 0);
    ASSERT_EQ(answer.size(), 2u);
    EXPECT_TRUE(answer[0].isMember("Sound"));
    EXPECT_FALSE(answer[0].isMember("Intelligent"));
    EXPECT_FALSE(answer[0].isMember("ScheduleMode"));
    ASSERT_EQ(set(160825, 2000, answer), 0);
    const QJsonArray sent = lastSentRecords();
    for (int ch = 0; ch < 2; ++ch) {
        const QByteArray got = bytesOf(sent[ch]), device = deviceRecord("rec_plan_ipc", ch);
        for (int d = 0; d < 7; ++d)
            for (int k = 0; k < 48; ++k) {
                // The same slot in both areas: day 1, slot 3 is byte 348 + 48 + 3 = 399 and word
                // 732 + 192 + 12 = 936.
                const int b = kSlotBytes + 48 * d + k, w = kSlotWords + 192 * d + 4 * k;
                // Unlike the recorder page, this one clears the bits that belong to no plane: only
                // 0x87 survives in the bytes, and only 0x40, the Sound bit, in the words.
                EXPECT_EQ(uint8_t(got[b]), uint8_t(device[b]) & 0x87) << ch << " slot byte " << d << "/" << k;
                EXPECT_EQ(at<uint32_t>(got, w), at<uint32_t>(device, w) & 0x40u) << ch << " slot word " << d << "/" << k;
            }
        EXPECT_EQ(got.left(kSlotBytes), device.left(kSlotBytes)) << "the head of the record as the device sent it";
    }

    // The pairs of key arrays, as the camera page writes them.
    ASSERT_EQ(query(160825, 1000), 0);
    // Here the array index is the day. NormalLo[1] = 1 is slot 0 of day 1, and NormalHi[2] = 65535
    // is slots 32 to 47 of day 2. The two arrays may differ in length; a day absent from one
    // counts as 0 there.
    ASSERT_EQ(set(160825, 2000, R"([{"NormalLo": [0, 1], "NormalHi": [0, 0, 65535], "SoundLo": [4294967295],
                                     "SoundHi": [65535]}])"), 0);
    const QByteArray r0 = bytesOf(lastSentRecords()[0]);
    EXPECT_EQ(dayMask(r0, kSlotBytes, 48, 1, 0, 1), 1u);
    EXPECT_EQ(dayMask(r0, kSlotBytes, 48, 1, 0, 2), uint64_t(65535) << 32);
    EXPECT_EQ(dayMask(r0, kSlotBytes, 48, 1, 0, 0), 0u) << "a missing day of a given plane is off";
    EXPECT_EQ(dayMask(r0, kSlotWords, 192, 4, 6, 0), (uint64_t(1) << 48) - 1);
    // A plane's key must hold an array; a bare number refuses the whole set.
    EXPECT_EQ(set(160825, 2000, R"([{"NormalLo": 5}])"), -1);
}

TEST_F(RecordingPages, SmartScheduleSlotsAreStoredAs3FAndReadByTheirFirstBit)
{
    ASSERT_TRUE(startPages({"rec_plan_smart"}));
    ASSERT_EQ(query(585, 1000), 0);
    // Slots 0, 3, 6 up to 45, the sixteen that are on in day 4 of the golden record.
    uint64_t every3 = 0;
    for (int k = 0; k < 48; k += 3)
        every3 |= uint64_t(1) << k;
    expectDay(answer[1]["Smart"][4], "SmartLo", "SmartHi", every3, "0x3E reads off, 0x01 on");
    Json::Value change = answer;
    change[0]["Smart"][0]["SmartLo"] = 1;
    change[0]["Smart"][0]["SmartHi"] = 0;
    ASSERT_EQ(set(585, 2000, change), 0);
    const QByteArray r0 = bytesOf(lastSentRecords()[0]);
    EXPECT_EQ(uint8_t(r0[kSmartSlots]), 0x3F);
    EXPECT_EQ(uint8_t(r0[kSmartSlots + 1]), 0x00);
    // Byte 8 + 48 + 3 = 59 is slot 3 of day 1, which the change left alone.
    EXPECT_EQ(uint8_t(r0[kSmartSlots + 48 + 3]), 0x3F) << "day 1 as read";
    ASSERT_EQ(query(585, 1000), 0);
    expectDay(answer[0]["Smart"][0], "SmartLo", "SmartHi", 1, "read back");
}

// The recording pages under a device that delivers their records in part,
// and a set for another device than the one read.
TEST_F(RecordingPages, PartialReadsAndReadsOfAnotherDeviceLeaveNothingToSend)
{
    const struct {
        const char *golden;
        int message;
    } cases[] = {{"rec_config", 519}, {"rec_plan", 520}, {"rec_plan_ipc", 160825}, {"rec_plan_smart", 585}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.golden);
        ASSERT_TRUE(startPages({c.golden}));
        // The parameter type comes from the golden case because the device's type number is
        // separate from the page's message id.
        expectPartialAndOtherDevice(c.message, goldenCase(c.golden)["param_type"].toInt(), 1000, 2000, changeOf(c.golden));
        endRound();
    }
}

TEST_F(RecordingPages, SpoiledRecordsGiveAnErrorCodeNeverACrash)
{
    for (const char *how : {"short", "size_word", "size_word_over", "counts", "long", "many", "empty"}) {
        SCOPED_TRACE(how);
        ASSERT_TRUE(startPages({"rec_config", "rec_info", "rec_plan", "rec_plan_smart"},
                               QJsonObject{{"param_spoil", QJsonObject{{"519", how}, {"702", how}, {"520", how},
                                                                       {"585", how}}}}));
        for (int message : {519, 702, 520, 160825, 585}) {
            const int result = query(message, 1000);
            EXPECT_TRUE(result == 0 || result == -1) << message << " " << result;
            // The status page is left out, since it refuses every set.
            if (result == 0 && message != 702) {
                // Only log entries from here on belong to this set. If it is refused there are
                // none, and the loop below checks nothing.
                const int before = sets().size();
                EXPECT_NE(set(message, 2000, answerText), -3) << message;
                // Whatever the device wrote into a size word, what goes out
                // goes out at each record's own size.
                const QJsonArray all = sets();
                for (int i = before; i < all.size(); ++i)
                    for (const QJsonValue &r : all[i].toObject()["records"].toArray())
                        EXPECT_EQ(at<int32_t>(bytesOf(r), 0), bytesOf(r).size()) << message;
            }
        }
        endRound();
    }
}

} // namespace
