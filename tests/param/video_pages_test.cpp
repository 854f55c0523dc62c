// The video pages against the simulated device: colour settings for every
// channel and for one (with the local player's volume), privacy covers,
// regions of interest, video outputs and the zero channel; read, changed,
// sent back byte for byte as the golden case expects, read again.
#include "param_sim.h"

#include "ydplay.h"

#include <QJsonDocument>

using namespace paramtest;

namespace {

// Fixture for the tests below: it turns golden cases into set data and picks out what the last
// call put on the wire. sets(), queries() and goldenChecks() are read at their last entry, so each
// helper speaks of the most recent call and belongs directly after the call it checks.
class VideoPages : public ParamSim {
protected:
    using ParamSim::set;
    // The tests also pass a Json::Value to set, and a literal converts to that as readily as to
    // std::string. This exact match for a literal settles which one is meant and sends it as raw
    // JSON text, so malformed or oddly typed data arrives unchanged.
    int set(int message, int type, const char *data) { return ParamSim::set(message, type, std::string(data)); }
    // The golden change is an array for pages with a record per channel and an object for
    // single-record pages. The kind is tested first because toObject() on an array gives an empty
    // object, which would send a change of nothing.
    std::string changeOf(const QString &golden)
    {
        const QJsonValue change = goldenCase(golden)["change"];
        return (change.isArray() ? QJsonDocument(change.toArray()) : QJsonDocument(change.toObject()))
            .toJson(QJsonDocument::Compact)
            .toStdString();
    }
    ::testing::AssertionResult lastGoldenMatches()
    {
        // An empty list is a failure, so a set that never reached a golden comparison cannot pass
        // as a match. Only the newest check is judged; call this after each set whose bytes
        // matter.
        const QJsonArray checks = goldenChecks();
        if (checks.isEmpty())
            return ::testing::AssertionFailure() << "no golden check";
        const QJsonObject last = checks.last().toObject();
        if (last["match"].toBool())
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << last["case"].toString().toStdString() << ": "
               << QJsonDocument(last["diff"].toObject()).toJson(QJsonDocument::Compact).toStdString();
    }
    // Needs at least one set to have gone out, since last() has no entry to return on an empty
    // array. The index picks the record within that one set.
    QByteArray lastSent(int index = 0) { return bytesOf(sets().last().toObject()["records"].toArray()[index]); }
    QByteArray lastInput() { return bytesOf(queries().last().toObject()["input"]); }
};

TEST_F(VideoPages, ColourOfEveryChannelIsReadChangedAndSentWhole)
{
    ASSERT_TRUE(startPages({"video_colour"}));
    // Type 1200 asks for the defaults and 1000 for the current values. Channel 1 has Chroma 33 in
    // the first and 51 in the second, so an answer taken from the wrong set of records shows.
    ASSERT_EQ(query(508, 1200), 0);
    EXPECT_TRUE(queries().last().toObject()["default"].toBool());
    EXPECT_EQ(answer[1]["Chroma"].asUInt(), 33u);
    ASSERT_EQ(query(508, 1000), 0);
    ASSERT_EQ(answer.size(), 4u);
    const Json::Value &c = answer[1];
    EXPECT_FALSE(c.isMember("ch"));
    EXPECT_FALSE(c.isMember("sound")) << "the volume is the one-channel answer's";
    EXPECT_FALSE(c.isMember("ColorMode"));
    EXPECT_EQ(c["Chroma"].asUInt(), 51u);
    EXPECT_EQ(c["Sharpness2"].asUInt(), 64u);
    EXPECT_EQ(c["DisplayRule"].asUInt(), 5u);
    EXPECT_EQ(c["ShowDefault"].asUInt(), 1u);
    EXPECT_EQ(c["SunRiseTime"]["Second"].asUInt(), 15u);
    EXPECT_EQ(c["SunSetTime"]["Minute"].asUInt(), 45u);

    ASSERT_EQ(set(508, 2000, changeOf("video_colour")), 0);
    EXPECT_TRUE(lastGoldenMatches());
    // The second read shows what the device kept, where the golden check showed only what was
    // sent.
    ASSERT_EQ(query(508, 1000), 0);
    EXPECT_EQ(answer[0]["Gamma"].asUInt(), 75u);
    EXPECT_EQ(answer[0]["SunRiseTime"]["Hour"].asUInt(), 6u) << "sun times the set left out are the device's";
    EXPECT_EQ(answer[1]["SunRiseTime"]["Hour"].asUInt(), 5u);
    EXPECT_EQ(answer[1]["SunRiseTime"]["Second"].asUInt(), 15u) << "a set writes hours and minutes only";
    EXPECT_EQ(answer[1]["SunSetTime"]["Minute"].asUInt(), 45u);
}

TEST_F(VideoPages, OneChannelsColourGoesBackAsThatChannelsRecord)
{
    ASSERT_TRUE(startPages({"video_colour"}));
    ASSERT_EQ(query(508, 3), 0);
    // For this page a small type is the channel number itself. The input's 36 bytes are four
    // leading bytes and then eight 32-bit words with a bit per channel, room for 256; channel 3 is
    // bit 3 of the first word, so 8.
    const QByteArray mask = lastInput();
    ASSERT_EQ(mask.size(), 36);
    EXPECT_EQ(at<uint32_t>(mask, 4), 8u) << "channel 3 alone";
    EXPECT_TRUE(answer.isMember("sound"));
    EXPECT_EQ(answer["ColorMode"].asUInt(), 2u);
    EXPECT_EQ(answer["Chroma"].asUInt(), 53u);
    EXPECT_FALSE(answer.isMember("Chroma2"));
    EXPECT_FALSE(answer.isMember("SunRiseTime"));

    // The expected record starts from the device's own bytes, so any byte the page disturbs beyond
    // the one asked for shows up in the comparison.
    const QByteArray device = bytesOf(goldenCase("video_colour")["elements"].toArray()[3]);
    // Key 1 names Brightness, byte 9, as the value to write. The Chroma of 99 is sent along on
    // purpose and must be ignored.
    ASSERT_EQ(set(508, 3, R"({"key": 1, "Brightness": 60, "Chroma": 99})"), 0);
    QByteArray sent = lastSent();
    ASSERT_EQ(sent.size(), 96);
    QByteArray want = device;
    want[9] = 60;
    EXPECT_EQ(sent.toHex(), want.toHex()) << "only the key's byte changes; the sun times stay the device's";
    ASSERT_EQ(query(508, 3), 0);
    EXPECT_EQ(answer["Brightness"].asUInt(), 60u);

    // Each key writes its own value.
    const struct {
        // Each row is one set, the offset of the byte it should change in the 96-byte record, and
        // the value expected there. Key 6 carries no value and is expected to put 1 in byte 12.
        // Key 8 is given 3 but expects 0xA7, so its byte is not a plain copy of the number. The
        // last row shows that key 1 also takes a sun time, whose hour lands in byte 92.
        const char *data;
        int offset;
        int value;
    } keys[] = {
        {R"({"key": 2, "contrast": 7})", 10, 7},       {R"({"key": 3, "saturation": 8})", 11, 8},
        {R"({"key": 4, "Chroma": 9})", 8, 9},          {R"({"key": 7, "Sharpness": 10})", 13, 10},
        {R"({"key": 9, "Gamma": 11})", 16, 11},        {R"({"key": 10, "ColorBright2": 12})", 18, 12},
        {R"({"key": 11, "contrast2": 13})", 19, 13},   {R"({"key": 12, "saturation2": 14})", 20, 14},
        {R"({"key": 13, "Chroma2": 15})", 17, 15},     {R"({"key": 14, "Sharpness2": 16})", 21, 16},
        {R"({"key": 6})", 12, 1},                      {R"({"key": 8, "LoadBalancing": 3})", 15, 0xA7},
        {R"({"key": 1, "Brightness": 1, "SunSetTime": {"Hour": 23, "Minute": 59}})", 92, 23},
    };
    // There is no query between the rows, so each set has to find its base record still held after
    // the set before it.
    for (const auto &k : keys) {
        ASSERT_EQ(set(508, 3, k.data), 0) << k.data;
        sent = lastSent();
        EXPECT_EQ(int(uint8_t(sent[k.offset])), k.value) << k.data;
        EXPECT_EQ(at<uint32_t>(sent, 4), 8u) << k.data;
        // The rows after key 6 matter most here: they would still carry its 1 in byte 12 if the
        // flag stayed in the held record.
        if (k.offset != 12) {
            EXPECT_EQ(int(sent[12]), 0) << k.data << ": the defaults byte is set by key 6 alone";
        }
    }

    // Another channel's record is no base for this one.
    const int before = sets().size();
    // Channel 3 was the last one read, so a set for channel 2 has no record to start from. It is
    // refused before anything goes out, which the unchanged count of sets confirms.
    EXPECT_EQ(set(508, 2, R"({"key": 1, "Brightness": 1})"), -1);
    EXPECT_EQ(sets().size(), before);
    EXPECT_EQ(set(508, 3, R"({"key": "1"})"), -1) << "a key of the wrong kind";
    EXPECT_EQ(set(508, 3, "null"), -1);
    EXPECT_EQ(sets().size(), before);
}

TEST_F(VideoPages, KeyFiveSetsThePlayersVolumeBoundedAndStillSendsTheRecord)
{
    ASSERT_TRUE(startPages({"video_colour"}));
    ASSERT_EQ(query(508, 0), 0);
    // The rows give the order of choice and the bounds: sound wins over Chroma (30, not 70),
    // Chroma serves when sound is missing (45), and the result is held to 0 to 100, so 250 becomes
    // 100 and -4 becomes 0.
    const struct {
        const char *data;
        int volume;
    } cases[] = {
        {R"({"key": 5, "sound": 30, "Chroma": 70})", 30},
        {R"({"key": 5, "Chroma": 45})", 45},
        {R"({"key": 5, "sound": 250})", 100},
        {R"({"key": 5, "sound": -4})", 0},
    };
    for (const auto &c : cases) {
        const int before = sets().size();
        ASSERT_EQ(set(508, 0, c.data), 0) << c.data;
        EXPECT_EQ(YdPlayGetPlayVolume(), c.volume) << c.data;
        // The volume is local to the player, yet each of these sets still sends exactly one
        // record. Byte 8, which key 4 would write, stays at the 50 that was read.
        EXPECT_EQ(sets().size(), before + 1) << c.data;
        EXPECT_EQ(int(uint8_t(lastSent()[8])), 50) << c.data << ": the volume is no record byte";
    }
    // The answer's sound comes from the player and not from the device: it is 0 after the last row
    // above, and 70 once the player is set directly.
    ASSERT_EQ(query(508, 0), 0);
    EXPECT_EQ(answer["sound"].asInt(), 0);
    YdPlaySetPlayVolume(70);
    ASSERT_EQ(query(508, 0), 0);
    EXPECT_EQ(answer["sound"].asInt(), 70);
}

TEST_F(VideoPages, ChannelsFromThirtyTwoOnAreNamedAsNMinus65536)
{
    // Builds 41 records, channels 0 to 40, each with its size 96 in the first byte and its own
    // channel number as Brightness, so an answer tells which record it came from.
    QJsonArray elements;
    for (int ch = 0; ch < 41; ++ch) {
        QByteArray r(96, '\0');
        r[0] = 96;
        r[9] = char(ch);
        elements << QString::fromLatin1(r.toHex());
    }
    ASSERT_TRUE(startPages({}, QJsonObject{{"param_records", QJsonObject{{"508", QJsonObject{{"elements", elements}}}}}}));
    // Channel 40 is 32 + 8, so the query names it by bit 8 of the second mask word.
    ASSERT_EQ(query(508, 40), 0);
    EXPECT_EQ(at<uint32_t>(lastInput(), 4 + 4), 1u << 8) << "word 1 holds channel 40";
    EXPECT_EQ(answer["Brightness"].asUInt(), 40u);
    ASSERT_EQ(set(508, 40, R"({"key": 1, "Brightness": 2})"), 0);
    // A set has one 32-bit field for the channel, too small for a bit per channel beyond 31.
    // Channel 40 goes as 40 - 65536 = -65496, which is 0xFFFF0028 unsigned, while channel 5 below
    // still goes as the bit 1 << 5 = 32.
    EXPECT_EQ(at<uint32_t>(lastSent(), 4), 0xFFFF0028u);
    ASSERT_EQ(query(508, 5), 0);
    ASSERT_EQ(set(508, 5, R"({"key": 1, "Brightness": 2})"), 0);
    EXPECT_EQ(at<uint32_t>(lastSent(), 4), 32u);
    // The last channel is 40, so 41 is the first number past the end, for the read and for the
    // set.
    EXPECT_EQ(query(508, 41), -1) << "a channel the device has not";
    EXPECT_EQ(set(508, 41, R"({"key": 1})"), -1);
}

TEST_F(VideoPages, CoversFollowTheDevicesShelterMode)
{
    ASSERT_TRUE(startPages({"video_cover"}));
    EXPECT_EQ(query(509, 0), -1) << "one channel needs the every-channel read first";
    // Channel 0 is in mode 0 and channel 1 in mode 1, so this one answer covers both shapes of a
    // cover record.
    ASSERT_EQ(query(509, 1000), 0);
    ASSERT_EQ(answer.size(), 2u);
    EXPECT_EQ(answer[0]["ShelterMode"].asUInt(), 0u);
    EXPECT_EQ(answer[0]["VideoCoverArea"][3]["w"].asInt(), 33);
    EXPECT_EQ(answer[0]["regionSonix"].size(), 48u);
    EXPECT_EQ(answer[0]["regionSonix"][0].asUInt(), 0u);
    EXPECT_EQ(answer[1]["ShelterMode"].asUInt(), 1u);
    EXPECT_EQ(answer[1]["VideoCoverArea"][0]["x"].asInt(), 0) << "mode 1 shows eight zero areas";
    EXPECT_EQ(answer[1]["VideoCoverArea2"][2]["x"].asInt(), -2);
    EXPECT_EQ(answer[1]["resWidth"].asUInt(), 1920u);
    ASSERT_EQ(query(509, 1), 0);
    EXPECT_EQ(answer["ch"].asInt(), 1);
    // Channel 1 alone is bit 1 of the mask, so 2.
    EXPECT_EQ(at<uint32_t>(lastInput(), 4), 2u);
    EXPECT_EQ(query(509, 2), -1) << "beyond the cached channels";

    // The whole page is read again so that the set starts from every channel's current record.
    ASSERT_EQ(query(509, 1000), 0);
    ASSERT_EQ(set(509, 2000, changeOf("video_cover")), 0);
    EXPECT_TRUE(lastGoldenMatches());
    ASSERT_EQ(query(509, 1000), 0);
    EXPECT_EQ(answer[0]["VideoCoverArea"][0]["x"].asInt(), -5);
    EXPECT_EQ(answer[1]["regionSonix"][2].asUInt(), 3u);
    EXPECT_EQ(answer[1]["ShelterMode"].asUInt(), 1u) << "a set never changes the mode";

    const int before = sets().size();
    // Builds an array of nine empty areas, with a comma before each but the first. One area too
    // many refuses the whole set; nothing is cut to eight and sent.
    std::string nine = R"([{"VideoCoverSwitch": 1, "VideoCoverArea": [)";
    for (int k = 0; k < 9; ++k)
        nine += std::string(k ? "," : "") + "{}";
    nine += "]}]";
    EXPECT_EQ(set(509, 2000, nine), -1) << "nine areas for eight";
    EXPECT_EQ(sets().size(), before);
}

// The web UI refreshes the channel the operator picked before he saves the
// whole page, and the live view's colour panel reads one channel of its
// camera on the way: neither read may cost the whole save its read. The
// save was refused (-1, "save failed") after the panel's read of another
// camera.
TEST_F(VideoPages, AWholeSaveFollowsAChannelsRefreshAndAnotherCamerasPanel)
{
    ASSERT_TRUE(startPages({"video_cover", "video_colour"}));
    ASSERT_EQ(query(509, 1000), 0);
    // This read replaces one channel within the covers already held. If it replaced the whole list
    // instead, the set below would have a single channel to work on.
    ASSERT_EQ(query(509, 1), 0);
    ASSERT_EQ(set(509, 2000, changeOf("video_cover")), 0) << "after the refresh of channel 1";
    EXPECT_TRUE(lastGoldenMatches());

    ASSERT_EQ(query(508, 1000), 0);
    // login() puts the new device in context, and query and set act on whatever context holds. The
    // first handle is kept here so that the test can switch back to it.
    void *first = context;
    rec.clear();
    ASSERT_TRUE(login());
    void *panel = context;
    ASSERT_EQ(query(508, 1), 0) << "the colour panel of another camera";
    // The covers held were read from the first camera, so a one-channel read on the second has
    // nothing of its own to refresh and is refused.
    ASSERT_EQ(query(509, 0), -1) << "another camera's channel is not refreshed into the first one's covers";
    context = first;
    // Back on the first camera, its whole colour read still has to be usable although the panel
    // has read channel 1 of another camera since.
    EXPECT_EQ(set(508, 2000, changeOf("video_colour")), 0);
    EXPECT_TRUE(lastGoldenMatches());
    ASSERT_EQ(query(509, 1000), 0);
    EXPECT_EQ(set(509, 2000, changeOf("video_cover")), 0);
    // Context points at the first camera again, so the second login is no longer reachable through
    // the fixture and is released by hand.
    sdk_destroy_device_context(0, panel);
}

TEST_F(VideoPages, RegionsOfInterestOfTheThreeStreams)
{
    ASSERT_TRUE(startPages({"video_roi"}));
    ASSERT_EQ(query(591, 1200), 0);
    EXPECT_FALSE(queries().last().toObject()["default"].toBool()) << "1200 answers the current values";
    // The mask is 7, bits 0 to 2, one for each of the three streams.
    EXPECT_EQ(at<uint32_t>(lastInput(), 4), 7u);
    ASSERT_EQ(answer["data"].size(), 3u);
    EXPECT_EQ(answer["data"][2]["StreamType"].asUInt(), 2u);
    // The same bits read as a signed number would be -16.
    EXPECT_EQ(answer["data"][1]["roi"][7]["Rect_h"].asUInt(), 0xFFFFFFF0u) << "rendered unsigned";
    EXPECT_EQ(answer["data"][0]["Maxfps"].asUInt(), 20u);
    ASSERT_EQ(set(591, 2000, changeOf("video_roi")), 0);
    EXPECT_TRUE(lastGoldenMatches());
    ASSERT_EQ(query(591, 1000), 0);
    EXPECT_EQ(answer["data"][0]["roi"][0]["ROILevel"].asUInt(), 2u);
    EXPECT_EQ(answer["data"][2]["roi"][5]["RoiIndex"].asUInt(), 5u);

    // A device that fails the call after delivering its streams: they are answered.
    configure({{"param_partial", QJsonObject{{"591", 2}}}});
    // The simulated device hands over two streams and then fails the call. Two streams are still
    // an answer, so the result is 0; with none delivered, as configured next, it is -1.
    ASSERT_EQ(query(591, 1000), 0);
    EXPECT_EQ(answer["data"].size(), 2u);
    configure({{"param_partial", QJsonObject{{"591", 0}}}});
    EXPECT_EQ(query(591, 1000), -1);
}

// A set naming the main stream only, on a device of three streams: the sub
// and mobile streams go back as read. Zeros in their place cleared their
// regions and sent them as a second main stream with no frame rate.
TEST_F(VideoPages, ARegionsSetOfTheMainStreamKeepsTheOtherTwo)
{
    ASSERT_TRUE(startPages({"video_roi"}));
    ASSERT_EQ(query(591, 1000), 0);
    ASSERT_EQ(answer["data"].size(), 3u);
    // A copy is needed because each later query overwrites answer.
    const Json::Value read = answer["data"];
    // These two checks guard the test itself: if the fixture's other streams were already zero
    // here, clearing them would go unnoticed.
    ASSERT_NE(read[1]["StreamType"].asUInt(), 0u) << "the fixture's sub stream is no main stream";
    ASSERT_NE(read[2]["Maxfps"].asUInt(), 0u);
    Json::Value main = read[0];
    // Picks a level that differs from the one read, 1 if it was 3 and otherwise 3, so that the set
    // really changes the main stream whatever the fixture holds.
    main["roi"][0]["ROILevel"] = main["roi"][0]["ROILevel"].asUInt() == 3u ? 1 : 3;
    Json::Value data(Json::objectValue);
    data["data"].append(main);
    ASSERT_EQ(set(591, 2000, data), 0);
    ASSERT_EQ(query(591, 1000), 0);
    ASSERT_EQ(answer["data"].size(), 3u);
    EXPECT_EQ(answer["data"][0], main) << "the main stream as sent";
    EXPECT_EQ(answer["data"][1], read[1]) << "the sub stream as read";
    EXPECT_EQ(answer["data"][2], read[2]) << "the mobile stream as read";
}

TEST_F(VideoPages, OutputsAndZeroChannelAreOneRecordEach)
{
    ASSERT_TRUE(startPages({"video_output", "video_zero"}));
    ASSERT_EQ(query(807, 1200), 0);
    EXPECT_FALSE(queries().last().toObject()["default"].toBool());
    // The first word of the input is 1216, the size of the full output record, where the channel
    // pages send a small mask.
    EXPECT_EQ(at<uint32_t>(lastInput(), 0), 1216u) << "the record is its own input";
    ASSERT_EQ(answer["VideoIndex"].size(), 4u);
    EXPECT_EQ(answer["VideoIndex"][3].size(), 256u);
    EXPECT_EQ(answer["VideoIndex"][1][255].asUInt(), 0u);
    EXPECT_EQ(answer["SpotPollFlag"].size(), 8u);
    EXPECT_EQ(answer["SpotOutSplitModeMask"][1].asUInt(), 0xF1u);
    EXPECT_EQ(answer["OutputDevFlag"].asUInt(), 0xABCDu);
    ASSERT_EQ(set(807, 2000, changeOf("video_output")), 0);
    EXPECT_TRUE(lastGoldenMatches());
    ASSERT_EQ(query(807, 1000), 0);
    EXPECT_EQ(answer["VideoIndex"][1][0].asUInt(), 8u);
    // The change does not name IsSpot, so the value that was read has to go back with the rest.
    EXPECT_EQ(answer["IsSpot"].asUInt(), 1u) << "optional and missing: kept";

    ASSERT_EQ(query(601, 1000), 0);
    EXPECT_EQ(answer["ChnName"].asString(), "Zero channel");
    EXPECT_EQ(answer["ChnList"].size(), 256u);
    ASSERT_EQ(set(601, 2000, changeOf("video_zero")), 0);
    EXPECT_TRUE(lastGoldenMatches());
    ASSERT_EQ(query(601, 1000), 0);
    // The name fills its 64-byte field to the end. Reading it as a C string would run on into the
    // next field, so the length has to be bounded by the field.
    EXPECT_EQ(answer["ChnName"].asString(), std::string(64, 'N')) << "64 bytes without NUL";
    EXPECT_EQ(answer["SplitMode"].asUInt(), 9u);
    // A number for a name and a string for a list are refused outright and not converted.
    EXPECT_EQ(set(601, 2000, R"({"ChnName": 5})"), -1);
    EXPECT_EQ(set(601, 2000, R"({"ChnList": "1,2"})"), -1);
}

// The video pages under a device that delivers their records in part (the
// regions of interest answer the streams that came, and nothing when none
// came), and a set for another device than the one read.
TEST_F(VideoPages, PartialReadsAndReadsOfAnotherDeviceLeaveNothingToSend)
{
    // Message 591 is left out because it answers 0 to a partial read, which is the opposite of
    // what these four pages must do.
    const struct {
        const char *golden;
        int message;
    } cases[] = {{"video_colour", 508}, {"video_cover", 509}, {"video_output", 807}, {"video_zero", 601}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.golden);
        ASSERT_TRUE(startPages({c.golden}));
        // The record type comes from the golden case because the simulator is told what to deliver
        // in part by that type and not by the message number.
        expectPartialAndOtherDevice(c.message, goldenCase(c.golden)["param_type"].toInt(), 1000, 2000, changeOf(c.golden));
        endRound();
    }
}

TEST_F(VideoPages, SpoiledRecordsGiveAnErrorCodeNeverACrash)
{
    // One kind of spoiling is applied to all five record types at a time, and each kind gets a
    // fresh device; the trace names the kind when a check fails.
    for (const char *how : {"short", "size_word", "size_word_over", "counts", "long", "many", "empty"}) {
        SCOPED_TRACE(how);
        ASSERT_TRUE(startPages({"video_colour", "video_cover", "video_roi", "video_output", "video_zero"},
                               QJsonObject{{"param_spoil", QJsonObject{{"508", how}, {"509", how}, {"591", how},
                                                                       {"807", how}, {"601", how}}}}));
        for (int message : {508, 509, 591, 807, 601}) {
            const int result = query(message, 1000);
            EXPECT_TRUE(result == 0 || result == -1) << message << " " << result;
        }
        // A device record with a wrong size word goes back at the record's
        // own size, never at the size the device wrote into it.
        for (const auto &single : {std::pair<int, int>{807, 1216}, {601, 352}}) {
            // A read that failed leaves no record to send back, so only the kinds of spoiling that
            // the page accepted are tried with a set.
            if (query(single.first, 1000) != 0)
                continue;
            // An empty object changes nothing, so what goes out is the record as read. Both its
            // length and its size word must be the page's own, 1216 or 352, even where the device
            // wrote another number.
            ASSERT_EQ(set(single.first, 2000, "{}"), 0) << single.first;
            EXPECT_EQ(lastSent().size(), single.second) << single.first;
            EXPECT_EQ(at<int32_t>(lastSent(), 0), single.second) << single.first;
        }
        // The second query runs only when the first did not give 0, so a failing channel read is
        // tried twice in a row.
        for (int type : {0, 1})
            EXPECT_TRUE(query(508, type) == 0 || query(508, type) == -1);
        EXPECT_TRUE(query(509, 0) <= 0);
        endRound();
    }
}

} // namespace
