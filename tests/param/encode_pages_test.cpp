// The stream encoding pages against the simulated device: every channel's
// record read (current values and defaults), changed, sent back byte for
// byte as the golden case expects, and read again.
#include "param_sim.h"

#include <QJsonDocument>

using namespace paramtest;

namespace {

// The login record's ability bit that moves the mobile stream into the
// extended record, and a video standard to show as "TvSystem".
constexpr int kExtendedMobileAbility = 1 << 4;
constexpr int kPalVideoFormat = 1;

class EncodePages : public ParamSim {
protected:
    using ParamSim::set;
    int set(int message, int type, const char *data) { return ParamSim::set(message, type, std::string(data)); }
    std::string changeOf(const QString &golden)
    {
        const QJsonValue change = goldenCase(golden)["change"];
        return (change.isArray() ? QJsonDocument(change.toArray()) : QJsonDocument(change.toObject()))
            .toJson(QJsonDocument::Compact)
            .toStdString();
    }
    // The last golden check matched; its difference otherwise.
    ::testing::AssertionResult lastGoldenMatches()
    {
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
};

// A stream page's change, as the device takes it and as a second read
// shows it.
struct StreamCase {
    const char *name;
    QStringList golden;
    int message;
    QJsonObject device;  // login record fields
    bool defaultsAsked;  // a 1200 query asks the device for its defaults
    int channels;
    std::vector<std::string> present, absent; // keys of channel 0's object
    std::string changedKey;                   // after the set, channel 0 shows
    unsigned changedValue;
};

TEST_F(EncodePages, EveryStreamPageReadsChangesAndSendsItsColumn)
{
    const StreamCase cases[] = {
        {"main", {"encode_main"}, 570, {}, true, 2,
         {"AMRSwitch", "SoleResolutionMode", "OSDSwitch", "pageBit", "reserver4", "UseJPEG", "HideEncType",
          "AudioEncType"},
         {"VideoSwitch", "TvSystem"}, "Fps", 20},
        {"sub", {"encode_sub"}, 571, {}, true, 4,
         {"VideoSwitch", "OSDSwitch", "pageBit", "FrameRateMin", "BitrateRange"},
         {"AMRSwitch", "SoleResolutionMode", "AudioEncType"}, "VideoSwitch", 0},
        {"mobile", {"encode_mobile"}, 572, {{"VideoFormat", kPalVideoFormat}}, true, 2,
         {"VideoSwitch", "AudioEncType", "TvSystem", "pageBit"}, {"AMRSwitch", "rect", "areaSwitch"},
         "AudioEncType", 2},
        {"mobile extended", {"encode_mobile_ex"}, 572,
         {{"VideoFormat", kPalVideoFormat}, {"ControlBit", kExtendedMobileAbility}}, false, 2,
         {"rect", "res_w", "res_h", "areaSwitch", "TvSystem", "AudioEncType"}, {"pageBit", "reserver0"},
         "ResolutionsetIndex", 1},
    };
    for (const StreamCase &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(startPages(c.golden, QJsonObject{{"device_info", c.device}}));
        ASSERT_EQ(query(c.message, 1200), 0);
        EXPECT_EQ(queries().last().toObject()["default"].toBool(), c.defaultsAsked);
        ASSERT_EQ(query(c.message, 1000), 0);
        ASSERT_EQ(answer.size(), Json::ArrayIndex(c.channels));
        for (Json::ArrayIndex ch = 0; ch < answer.size(); ++ch)
            EXPECT_EQ(answer[ch]["ch"].asUInt(), ch);
        const Json::Value &first = answer[0];
        for (const std::string &k : c.present)
            EXPECT_TRUE(first.isMember(k)) << k;
        for (const std::string &k : c.absent)
            EXPECT_FALSE(first.isMember(k)) << k;
        for (const char *k : {"FrameRateMin", "FrameRateMax", "ResolutionWidth", "ResolutionHight", "BitrateRange"}) {
            ASSERT_EQ(first[k].size(), 8u) << k;
            EXPECT_TRUE(first[k][7].isMember("item")) << k;
        }
        EXPECT_EQ(first["ResolutionWidth"][7]["item"].asUInt(), 2560u) << "all eight entries, whatever Num says";
        EXPECT_EQ(first["BitrateRange"][1]["item"].asUInt(), 1024u);
        EXPECT_EQ(first["UseJPEG"].asUInt(), 1u) << "flag byte 3: both flags";
        EXPECT_EQ(first["HideEncType"].asUInt(), 1u);
        if (first.isMember("TvSystem")) {
            EXPECT_EQ(first["TvSystem"].asUInt(), unsigned(kPalVideoFormat));
        }

        ASSERT_EQ(set(c.message, 2000, changeOf(c.golden[0])), 0);
        EXPECT_TRUE(lastGoldenMatches());
        ASSERT_EQ(query(c.message, 1000), 0);
        EXPECT_EQ(answer[0][c.changedKey].asUInt(), c.changedValue);
        endRound();
    }
}

TEST_F(EncodePages, TheExtendedMobileRecordShowsItsRectangleSigned)
{
    ASSERT_TRUE(startPages({"encode_mobile_ex"},
                           QJsonObject{{"device_info", QJsonObject{{"ControlBit", kExtendedMobileAbility}}}}));
    ASSERT_EQ(query(572, 1000), 0);
    EXPECT_EQ(queries().last().toObject()["param_type"].toInt(), 704);
    EXPECT_EQ(answer[0]["rect"]["x"].asInt(), -1) << "0xFFFF";
    EXPECT_EQ(answer[0]["rect"]["w"].asInt(), 200);
    EXPECT_EQ(answer[0]["res_w"].asInt(), 1920);
    // Sent back as read, the rectangle keeps its bytes.
    ASSERT_EQ(set(572, 2000, answer), 0);
    const QByteArray sent = bytesOf(sets().last().toObject()["records"].toArray()[0]);
    const QByteArray read = bytesOf(goldenCase("encode_mobile_ex")["elements"].toArray()[0]);
    constexpr int kRectOffset = 12; // int16 x, y, w, h of the extended record
    EXPECT_EQ(sent.mid(kRectOffset, 8).toHex(), read.mid(kRectOffset, 8).toHex());
    EXPECT_EQ(at<uint16_t>(sent, kRectOffset), 0xFFFFu);
    // A side its 16 bits cannot hold went out as its low bits (70000 as 4464).
    Json::Value huge = answer;
    huge[0]["rect"]["w"] = 70000;
    const int before = sets().size();
    EXPECT_EQ(set(572, 2000, huge), -1);
    EXPECT_EQ(sets().size(), before);
}

// Each stream page under a device that delivers its records in part, and a
// set for another device than the one read. The alarm stream page reads two
// record kinds: either one delivered in part fails the read.
TEST_F(EncodePages, PartialReadsAndReadsOfAnotherDeviceLeaveNothingToSend)
{
    const struct {
        QStringList golden;
        int message;
        int paramType; // the records delivered in part
        QJsonObject device;
    } cases[] = {
        {{"encode_main"}, 570, 570, {}},
        {{"encode_sub"}, 571, 0, {}},
        {{"encode_mobile"}, 572, 0, {{"VideoFormat", kPalVideoFormat}}},
        {{"encode_mobile_ex"}, 572, 704, {{"VideoFormat", kPalVideoFormat}, {"ControlBit", kExtendedMobileAbility}}},
        {{"encode_alarm_stream", "encode_alarm_main"}, 815, 815, {}},
        {{"encode_alarm_stream", "encode_alarm_main"}, 815, 570, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.golden.join(" ").toStdString() + " " + std::to_string(c.paramType));
        ASSERT_TRUE(startPages(c.golden, QJsonObject{{"device_info", c.device}}));
        const int paramType = c.paramType ? c.paramType : goldenCase(c.golden[0])["param_type"].toInt();
        expectPartialAndOtherDevice(c.message, paramType, 1000, 2000, changeOf(c.golden[0]));
        endRound();
    }
}

TEST_F(EncodePages, TheAlarmStreamGoesFirstAndEachRefusalCounts)
{
    ASSERT_TRUE(startPages({"encode_alarm_stream", "encode_alarm_main"}));
    ASSERT_EQ(query(815, 1000), 0);
    ASSERT_EQ(answer.size(), 2u);
    for (const char *key : {"OSDSwitch", "AudioEncType"}) {
        EXPECT_TRUE(answer[0].isMember(key)) << key << " of the main stream";
        EXPECT_TRUE(answer[0]["AlarmStream"].isMember(key)) << key << " of the alarm stream";
    }
    EXPECT_EQ(answer[0]["AlarmStream"]["ch"].asUInt(), 0u);
    EXPECT_EQ(answer[1]["Fps"].asUInt(), 30u) << "the main stream at the top level";
    EXPECT_EQ(answer[1]["AlarmStream"]["Fps"].asUInt(), 10u);
    const QJsonArray asked = queries();
    ASSERT_GE(asked.size(), 2);
    EXPECT_EQ(asked[asked.size() - 2].toObject()["param_type"].toInt(), 815);
    EXPECT_EQ(asked.last().toObject()["param_type"].toInt(), 570);

    ASSERT_EQ(set(815, 2000, changeOf("encode_alarm_stream")), 0);
    const QJsonArray checks = goldenChecks();
    ASSERT_EQ(checks.size(), 2);
    for (const QJsonValue &c : checks)
        EXPECT_TRUE(c.toObject()["match"].toBool())
            << QJsonDocument(c.toObject()).toJson(QJsonDocument::Compact).toStdString();
    EXPECT_EQ(sets()[0].toObject()["param_type"].toInt(), 815);
    EXPECT_EQ(sets()[1].toObject()["param_type"].toInt(), 570);

    // The alarm streams refused: the main streams are not sent.
    ASSERT_EQ(query(815, 1000), 0);
    configure({{"param_fail", QJsonArray{815}}});
    int sent = sets().size();
    EXPECT_EQ(set(815, 2000, "[]"), -1);
    EXPECT_EQ(sets().size(), sent + 1) << "815 only";
    // A refused read of the alarm streams fails at once: no 570 query.
    const int asks = queries().size();
    EXPECT_EQ(query(815, 1000), -1);
    EXPECT_EQ(queries().size(), asks + 1);

    // The main streams refused for lack of rights: no success.
    configure({{"param_fail", QJsonArray{}}});
    ASSERT_EQ(query(815, 1000), 0);
    configure({{"param_refuse", QJsonArray{570}}});
    sent = sets().size();
    EXPECT_EQ(set(815, 2000, "[]"), -18) << "the second call's \"no right\"";
    EXPECT_EQ(sets().size(), sent + 2);
    configure({{"param_refuse", QJsonArray{815}}});
    EXPECT_EQ(query(815, 1000), -18);
}

TEST_F(EncodePages, AChannelWithoutAlarmStreamShowsNoneAndTheSetStaysInsideBothCaches)
{
    ASSERT_TRUE(startPages({"encode_alarm_main"}));
    const QJsonArray one{goldenCase("encode_alarm_stream")["elements"].toArray()[0]};
    configure({{"param_records", QJsonObject{{"815", QJsonObject{{"elements", one}}}}}});
    ASSERT_EQ(query(815, 1000), 0);
    ASSERT_EQ(answer.size(), 2u) << "as many channels as main streams";
    EXPECT_TRUE(answer[0].isMember("AlarmStream"));
    EXPECT_FALSE(answer[1].isMember("AlarmStream"));
    // Every channel's main stream may be saved; the alarm stream only where
    // the device has one (the page could never be saved before).
    Json::Value data = answer;
    data[0]["Fps"] = 15;
    data[1]["Fps"] = 16;
    data[0]["AlarmStream"]["Fps"] = 7;
    ASSERT_EQ(set(815, 2000, data), 0);
    const QJsonArray sentSets = sets();
    ASSERT_GE(sentSets.size(), 2);
    const QJsonArray alarms = sentSets[sentSets.size() - 2].toObject()["records"].toArray();
    const QJsonArray mains = sentSets.last().toObject()["records"].toArray();
    ASSERT_EQ(alarms.size(), 1);
    ASSERT_EQ(mains.size(), 2);
    EXPECT_EQ(uint8_t(bytesOf(alarms[0])[17]), 7);
    EXPECT_EQ(uint8_t(bytesOf(mains[0])[17]), 15);
    EXPECT_EQ(uint8_t(bytesOf(mains[1])[17]), 16);
    const int sent = sets().size();
    data[1]["AlarmStream"] = data[0]["AlarmStream"];
    EXPECT_EQ(set(815, 2000, data), -1) << "no alarm stream record for channel 1";
    EXPECT_EQ(sets().size(), sent);
    // An element without its alarm stream leaves that record as read.
    ASSERT_EQ(set(815, 2000, "[{}]"), 0);
    const QJsonArray last = sets();
    EXPECT_EQ(bytesOf(last[last.size() - 2].toObject()["records"].toArray()[0]).mid(4).toHex(),
              QByteArray(bytesOf(alarms[0])).mid(4).toHex());
}

// The audio codec was written but not shown for the main and alarm
// streams: saving the JSON as read after a bit-rate edit turned AAC (7)
// into G.711 A-law (0). The alarm page showed the main stream's OSD switch
// but never saved it, and zeroed the alarm stream's at every save.
TEST_F(EncodePages, ASaveOfWhatWasReadKeepsTheAudioCodecAndTheOsdSwitches)
{
    constexpr int kAudioEncType = 117, kOsdSwitch = 125, kBitrate = 9;
    ASSERT_TRUE(startPages({"encode_main", "encode_alarm_stream", "encode_alarm_main"}));
    ASSERT_EQ(query(570, 1000), 0);
    const QByteArray main0 = bytesOf(goldenCase("encode_main")["elements"].toArray()[0]);
    ASSERT_EQ(uint8_t(main0[kAudioEncType]), 7) << "the device's codec is AAC";
    EXPECT_EQ(answer[0]["AudioEncType"].asUInt(), 7u);
    Json::Value data = answer;
    data[0]["Bitrate"] = 9;
    ASSERT_EQ(set(570, 2000, data), 0);
    QByteArray sent = bytesOf(sets().last().toObject()["records"].toArray()[0]);
    EXPECT_EQ(uint8_t(sent[kBitrate]), 9);
    EXPECT_EQ(uint8_t(sent[kAudioEncType]), 7) << "still AAC";
    // An element built without the codec keeps it too.
    data[0].removeMember("AudioEncType");
    ASSERT_EQ(set(570, 2000, data), 0);
    EXPECT_EQ(uint8_t(bytesOf(sets().last().toObject()["records"].toArray()[0])[kAudioEncType]), 7);

    // The alarm stream's OSD switch on, its codec AAC.
    QJsonArray alarms = goldenCase("encode_alarm_stream")["elements"].toArray();
    QByteArray alarm0 = bytesOf(alarms[0]);
    alarm0[kOsdSwitch] = 1;
    ASSERT_EQ(uint8_t(alarm0[kAudioEncType]), 7);
    alarms[0] = QString::fromLatin1(alarm0.toHex());
    configure({{"param_records", QJsonObject{{"815", QJsonObject{{"elements", alarms}}}}}});
    ASSERT_EQ(query(815, 1000), 0);
    EXPECT_EQ(answer[0]["AlarmStream"]["OSDSwitch"].asUInt(), 1u);
    const QByteArray alarmMain0 = bytesOf(goldenCase("encode_alarm_main")["elements"].toArray()[0]);
    data = answer;
    data[0]["Bitrate"] = 8;
    const unsigned shownOsd = answer[0]["OSDSwitch"].asUInt();
    data[0]["OSDSwitch"] = shownOsd ? 0 : 1; // the switch the operator sees
    ASSERT_EQ(set(815, 2000, data), 0);
    const QJsonArray all = sets();
    const QByteArray alarmSent = bytesOf(all[all.size() - 2].toObject()["records"].toArray()[0]);
    const QByteArray mainSent = bytesOf(all.last().toObject()["records"].toArray()[0]);
    EXPECT_EQ(uint8_t(mainSent[kOsdSwitch]), shownOsd ? 0 : 1) << "the shown switch is saved";
    EXPECT_EQ(uint8_t(mainSent[kAudioEncType]), uint8_t(alarmMain0[kAudioEncType]));
    EXPECT_EQ(uint8_t(mainSent[kBitrate]), 8);
    EXPECT_EQ(alarmSent.mid(4).toHex(), alarm0.mid(4).toHex()) << "the alarm stream as read, its OSD switch too";
}

TEST_F(EncodePages, SetsThatCannotBeWrittenSendNothing)
{
    ASSERT_TRUE(startPages({"encode_main"}));
    EXPECT_EQ(set(570, 2000, "[{}]"), -1) << "no read of this device yet";
    ASSERT_EQ(query(570, 1000), 0);
    const int sent = sets().size();
    const char *bad[] = {
        "null", "[{\"Fps\": ", "{\"Fps\": 20}", "[{\"Fps\": \"20\"}]", "[{\"Fps\": [20]}]",
        "[{}, {}, {}]", // more elements than the device has channels
        "[{\"Fps\": 4294967296}]",
    };
    for (const char *data : bad)
        EXPECT_EQ(set(570, 2000, data), -1) << data;
    EXPECT_EQ(sets().size(), sent);
    configure({{"param_refuse", QJsonArray{570}}});
    EXPECT_EQ(set(570, 2000, "[]"), -18);
    EXPECT_EQ(query(570, 1000), -18);
    configure({{"param_refuse", QJsonArray{}}, {"param_fail", QJsonArray{570}}});
    EXPECT_EQ(query(570, 1000), -1);
    configure({{"param_fail", QJsonArray{}}, {"param_default_result", QJsonObject{{"570", 2}}}});
    EXPECT_EQ(query(570, 1200), 0) << "a defaults read knows no \"no right\"";
}

TEST_F(EncodePages, SpoiledRecordsGiveAnErrorCodeNeverACrash)
{
    for (const char *how : {"short", "size_word", "counts", "long", "many", "empty"}) {
        SCOPED_TRACE(how);
        ASSERT_TRUE(startPages({"encode_main", "encode_sub", "encode_mobile", "encode_alarm_stream"},
                               QJsonObject{{"param_spoil", QJsonObject{{"570", how}, {"571", how}, {"572", how},
                                                                       {"815", how}}}}));
        for (int message : {570, 571, 572, 815}) {
            const int result = query(message, 1000);
            EXPECT_TRUE(result == 0 || result == -1) << message << " " << result;
            if (result == 0) {
                EXPECT_TRUE(answer.isArray());
                EXPECT_LE(answer.size(), 256u);
                // What was read can be sent back unchanged.
                EXPECT_NE(set(message, 2000, "[]"), -3) << message;
            }
        }
        endRound();
    }
}

} // namespace
