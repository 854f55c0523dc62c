// The flood light, sound alarm and audio pages against the simulated device:
// the golden round trip of each, the two views of the flood light's region,
// the alarm outputs of the sound alarm, refusals and spoiled records.

#include "schedule_golden.h"

#include "soundalarm.h"

using namespace scheduletest;

namespace {

// Checks the flood light, sound alarm and audio pages by golden rounds, refusals and exact bytes
// of the records sent. The flood light keeps two views of one region in the same bytes, and the
// device's record, not the JSON, decides which is written. The sound alarm takes the number of its
// outputs from the device information and remembers it in the page object. Tests start a case,
// query it, then set, and call endRound before starting another case.
class DeterrencePages : public GoldenPages {};

TEST_F(DeterrencePages, EachPageReadsChangesAndSendsBackItsGoldenRecords)
{
    roundTrip("deterrence_flood_light", 838);
    endRound();
    roundTrip("deterrence_sound_alarm", 861);
    endRound();
    roundTrip("deterrence_voice", 581);
}

TEST_F(DeterrencePages, RefusedFailedAndSpoiledCallsGiveACode)
{
    // refused1200 is the result expected from a 1200 query that the device refuses: 0 where the
    // defaults call does not report it, -18 for the audio page.
    const struct {
        const char *name;
        int message, refused1200;
        const char *data;
    } cases[] = {
        {"deterrence_flood_light", 838, 0, R"([{"BlockRegion": [1, 2], "RectRegion": {"Rect": [{"x": 1}]}}])"},
        {"deterrence_sound_alarm", 861, 0, R"([{"AlarmOutManager": [1, 1], "RecordChannel": [1]}])"},
        // The audio page reads the current values for both types.
        {"deterrence_voice", 581, -18, R"({"MicInVolume": 1})"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(startCase(c.name).isEmpty());
        refusals(c.message, c.message, -18, c.refused1200, c.data);
        endRound();
        spoiled(c.name, c.message, c.message, c.data);
        endRound();
    }
}

TEST_F(DeterrencePages, TheFloodLightWritesTheRegionViewItsRowsSelect)
{
    const QJsonObject c = startCase("deterrence_flood_light");
    ASSERT_EQ(query(838, 1000), 0);
    ASSERT_EQ(answer.size(), 2u);
    for (const Json::Value &ch : answer) {
        EXPECT_EQ(ch["BlockRegion"].size(), 200u) << "both views, whatever the rows";
        EXPECT_EQ(ch["RectRegion"]["Rect"].size(), 4u);
    }
    // Element 0 is the record in block mode, element 1 the one in rectangle mode; each serves
    // below as the reference for the bytes that must not change.
    const QByteArray block = bytesOf(c["elements"].toArray()[0]);
    const QByteArray rects = bytesOf(c["elements"].toArray()[1]);

    // Ten blocks change bytes 400..409 alone; a missing "SirenType" keeps its
    // byte, a missing "SirenTime" writes 0.
    ASSERT_EQ(set(838, 2000, R"([{"BlockRegion": [1, 1, 1, 1, 1, 1, 1, 1, 1, 1], "MbRow": 200,
                                "RectRegion": {"MotionNum": [9, 9, 9, 9]}},
                               {"RectRegion": {"MotionNum": [4], "Rect": [{"x": -1, "y": 65535}]},
                                "BlockRegion": [7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7]}])"), 0);
    // Both elements also carried data for the view their record does not use, such as four 9s in
    // "MotionNum" for the first, which must not appear in the bytes.
    const QJsonArray sent = sets().last().toObject()["records"].toArray();
    const QByteArray b = bytesOf(sent[0]), r = bytesOf(sent[1]);
    EXPECT_EQ(b.mid(400, 10), QByteArray(10, '\x01'));
    EXPECT_EQ(b.mid(410, 190), block.mid(410, 190)) << "the blocks beyond the array keep their bytes";
    // The set asked for 200 rows, but this byte selects the view and keeps the device's 18.
    EXPECT_EQ(int(b[13]), 18) << "the rows are the device's";
    EXPECT_EQ(int(b[612]), int(block[612])) << "SirenType kept";
    EXPECT_EQ(int(b[609]), 0) << "SirenTime written";
    EXPECT_EQ(r.mid(400, 4).toHex(), QByteArray("04000000")) << "missing rectangle entries write 0";
    // Both views start at offset 400: blocks take 400 to 599, while rectangle mode writes only 400
    // to 439. Here x and y follow the four "MotionNum" bytes as 16-bit values.
    EXPECT_EQ(at<int16_t>(r, 404), -1);
    EXPECT_EQ(at<uint16_t>(r, 406), 0xFFFFu) << "the low 16 bits";
    EXPECT_EQ(r.mid(412, 28), QByteArray(28, '\0'));
    EXPECT_EQ(r.mid(440, 160), rects.mid(440, 160)) << "the blocks are not written in rectangle mode";

    ASSERT_EQ(query(838, 1000), 0);
    EXPECT_EQ(answer[1]["RectRegion"]["Rect"][0]["x"].asInt(), -1);
    // The 65535 written above is FFFF in 16 bits, which reads back as -1.
    EXPECT_EQ(answer[1]["RectRegion"]["Rect"][0]["y"].asInt(), -1) << "rendered signed";
    Json::Value many(Json::arrayValue);
    many.append(Json::Value(Json::objectValue));
    // The first append turns the missing key into an array, and 201 entries are one more than the
    // 200 blocks.
    for (int k = 0; k < 201; ++k)
        many[0]["BlockRegion"].append(1);
    EXPECT_EQ(set(838, 2000, many), -1) << "201 blocks do not fit";
    EXPECT_EQ(set(838, 2000, R"([{"RectRegion": [1]}, {"RectRegion": [1]}])"), -1) << "a region is an object";
}

TEST_F(DeterrencePages, TheSoundAlarmSizesItsAlarmOutputsByTheDevicesCount)
{
    // The record has room for 17 outputs. With 18 the page still shows 17, but a set is refused;
    // with 0 the key is not shown, and a set that names it succeeds without writing any output.
    const struct {
        int outputs;
        bool shown;
        int setResult;
        int written; // bytes of 442.. written by the set
    } cases[] = {
        {0, false, 0, 0},
        {2, true, 0, 2},
        {17, true, 0, 17},
        {18, true, -1, 0}, // more outputs than the record holds: the set is refused
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.outputs);
        const QJsonObject g = startCase("deterrence_sound_alarm", {{"device_info", QJsonObject{{"AlarmOutNum", c.outputs}}}});
        ASSERT_FALSE(g.isEmpty());
        ASSERT_EQ(query(861, 1000), 0);
        EXPECT_EQ(answer[0].isMember("AlarmOutManager"), c.shown);
        if (c.shown) {
            EXPECT_EQ(int(answer[0]["AlarmOutManager"].size()), std::min(c.outputs, 17));
        }
        // The same 17 ones are sent in every case, so the device's count and not the array's
        // length decides how much is written: with 2 outputs, bytes 442 and 443 become 1 and the
        // 15 after them stay as read.
        ASSERT_EQ(set(861, 2000, R"([{"AlarmOutManager": [1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1],
                                     "RecordChannel": [4294967295, 0, 0, 0, 0, 0, 0, 0]}])"), c.setResult);
        if (c.setResult == 0) {
            const QByteArray sent = bytesOf(sets().last().toObject()["records"].toArray()[0]);
            const QByteArray device = bytesOf(g["elements"].toArray()[0]);
            EXPECT_EQ(sent.mid(442, c.written), QByteArray(c.written, '\x01'));
            EXPECT_EQ(sent.mid(442 + c.written, 17 - c.written), device.mid(442 + c.written, 17 - c.written));
            EXPECT_EQ(at<uint32_t>(sent, 408), 0xFFFFFFFFu) << "channels 0..31";
        }
        // Closes the round so that the next case can start the device with its own output count.
        endRound();
    }
}

TEST_F(DeterrencePages, AReadWithoutRecordsKeepsTheLastAlarmOutputCount)
{
    ASSERT_FALSE(startCase("deterrence_sound_alarm", {{"device_info", QJsonObject{{"AlarmOutNum", 3}}}}).isEmpty());
    ASSERT_EQ(query(861, 1000), 0);
    // The device now answers with no records at all, so the second query has nothing to show and
    // must not reset the count of 3 taken by the first.
    configure({{"param_records", QJsonObject{{"861", QJsonObject{{"elements", QJsonArray{}}}}}}});
    ASSERT_EQ(query(861, 1000), 0);
    EXPECT_EQ(answerText, "[]\n");
    // The page object serves every device: the count is its own.
    auto page = ParamPageRegistry::instance().find(861);
    ASSERT_NE(page, nullptr);
    // The cast relies on message 861 being registered with a SoundAlarm page; another class under
    // this number would make it undefined behaviour.
    EXPECT_EQ(static_cast<SoundAlarm *>(page->page.get())->lastAlarmOutCount, 3);
}

} // namespace
