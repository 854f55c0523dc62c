// What devices and channels can do, from login replies and ability reports.
#include "device_login_mode.h"
#include "yddevparamwrap.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// Text that does not parse gives an empty object, so a typing error in a literal looks like a
// reply without any keys.
QJsonObject json(const char *text) { return QJsonDocument::fromJson(text).object(); }

class CapabilityTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both calls return references to state shared by all YdDevParamWrap objects, and some
        // tests write to it. The global DeviceLoginMode is not reset here, so a test that sets it
        // must put it back.
        YdDevParamWrap::settings() = YdCapabilitySettings();
        YdDevParamWrap::config() = YdCapabilityConfig();
    }
};

} // namespace

TEST_F(CapabilityTest, AlarmInputCountOutsideOneToSixteenIsInvalid)
{
    struct Case {
        int alarmIn;
        bool valid;
    };
    for (Case c : {Case{17, false}, Case{0, false}, Case{1, true}, Case{16, true}}) {
        YdDevParamWrap w;
        // The arguments are the device kind, the login reply, the login type and whether the
        // device is reached through the HTTP API.
        w.init(3, QJsonObject{{"AlarmInNum", c.alarmIn}, {"ChannelNum", 1}}, 0, false);
        EXPECT_EQ(w.alarmInputValid, c.valid) << c.alarmIn;
    }
}

TEST_F(CapabilityTest, InitialChannelStatesAndReInitKeepsRecords)
{
    struct Case {
        const char *what;
        int kind, channels, analog;
        bool zero;
        QList<int> states;
    };
    // Analogue channels, the channel of an IPC and the zero channel start at 2, the state an
    // online report also gives. The other NVR channels start at 0. The zero channel is the last
    // one, index 2 of 3.
    const Case cases[] = {
        {"DVR of analog channels only", 0, 3, 3, false, {2, 2, 2}},
        {"NVR", 3, 3, 0, false, {0, 0, 0}},
        {"IPC", 4, 1, 0, false, {2}},
        {"NVR with zero channel", 3, 3, 0, true, {0, 0, 2}},
    };
    for (const Case &c : cases) {
        YdDevParamWrap w;
        // Has to be set before init(), which gives the channels their first state.
        w.hasZeroChannel = c.zero;
        w.init(c.kind, QJsonObject{{"ChannelNum", c.channels}, {"AnalogChNum", c.analog}}, 0, false);
        QList<int> got;
        for (int i = 0; i < c.channels; ++i)
            got << w.channelState(i);
        EXPECT_EQ(got, c.states) << c.what;
    }
    YdDevParamWrap w;
    w.init(3, json(R"({"ChannelNum": 4})"), 0, false);
    w.abilities[3]->motion = 1;
    w.abilities[1]->recording = 5;
    w.init(3, json(R"({"ChannelNum": 2})"), 0, false);
    EXPECT_EQ(w.abilities.size(), 4);         // extra records kept as they were
    EXPECT_EQ(w.abilities[3]->motion, 1);
    EXPECT_EQ(w.channelStatus(1), 5);         // the recording byte survives
    w.abilities[1]->motion = 1;
    // Channel 3 lay beyond the count of 2 and kept its motion flag. Channel 1 lies within the
    // count of 6, and its flag goes back to 0.
    w.init(3, json(R"({"ChannelNum": 6})"), 0, false);
    EXPECT_EQ(w.abilities.size(), 6);
    EXPECT_EQ(w.abilities[1]->motion, 0);
    EXPECT_EQ(w.abilities[5]->motion, 0);
    EXPECT_EQ(w.channelState(6), -1);         // outside the records
    EXPECT_FALSE(w.supportPtz(-1));
}

TEST_F(CapabilityTest, PasswordSchemeAndControlBits)
{
    struct Case {
        const char *reply;
        const char *scheme;
    };
    // Without array words the scheme is srp6. Otherwise bit 8 of the second word decides: 256 sets
    // it, 255 sets only bits 0 to 7, and an array of one word counts as having it clear.
    const Case cases[] = {{R"({})", "srp6"},
                          {R"({"ControlBitArray": []})", "srp6"},
                          {R"({"ControlBitArray": [5]})", "normal"},
                          {R"({"ControlBitArray": [0, 256]})", "srp6"},
                          {R"({"ControlBitArray": [0, 255]})", "normal"}};
    for (const Case &c : cases) {
        YdDevParamWrap w;
        w.init(3, json(c.reply), 0, false);
        EXPECT_EQ(w.passwordScheme(), QString(c.scheme)) << c.reply;
    }
    YdDevParamWrap w;
    // The first argument of testControlBit() picks the source: 0 is ControlBit, 1 is ControlBit2
    // and 4 is the array, read as one long row of 32-bit words. Bit 139 is word 139 / 32 = 4, bit
    // 139 % 32 = 11, and 2048 is 1 << 11. Bit 32 is bit 0 of word 1, and bit 160 would need a
    // sixth word.
    w.init(3, json(R"({"ControlBit": 4294967295, "ControlBit2": 2, "PageControl2": 8,
                       "ControlBitArray": [2048, 1, 0, 0, 2048]})"), 0, false);
    EXPECT_TRUE(w.testControlBit(0, 31));
    // A single word ends at bit 31. Bit 40 must read as clear even though all 32 bits are set, and
    // must not wrap round to bit 8.
    EXPECT_FALSE(w.testControlBit(0, 40));
    EXPECT_TRUE(w.testControlBit(1, 1));
    EXPECT_FALSE(w.testControlBit(1, 0));
    EXPECT_TRUE(w.testControlBit(4, 11));
    EXPECT_TRUE(w.testControlBit(4, 32));
    EXPECT_TRUE(w.testControlBit(4, 139));
    EXPECT_FALSE(w.testControlBit(4, 160)); // past the array
    EXPECT_TRUE(w.supportIeDownSnap());
    EXPECT_TRUE(w.supportHumanVehicleSearch());
    EXPECT_TRUE(w.supportControlBit139());
    EXPECT_TRUE(w.supportBackwardPlay());
    EXPECT_TRUE(w.supportSmartRecord());
    // PageControl2 is 8, which is bit 3 alone.
    EXPECT_TRUE(w.supportPageControl2Bit3());
}

TEST_F(CapabilityTest, AbilityStringsSetTheFirstMatchingFlag)
{
    struct Case {
        const char *ability;
        // A pointer to member lets each row name the field it expects to be set.
        quint8 YdDevParamWrap::ChannelAbility::*flag; // null: no flag at all
    };
    using A = YdDevParamWrap::ChannelAbility;
    // The order of the rules matters where a text fits several: Ptz_3D also contains Ptz, and
    // fisheyeMainstream also contains Mainstream, yet each may set one flag only.
    const Case cases[] = {
        {"SuperMainstreamX", &A::mainStream},
        {"floodlight", &A::floodLight},
        {"Floodlight2", nullptr}, // equality test: falls through every rule
        {"Ptz_3D", &A::ptz3D},
        {"Ptz", &A::ptz},
        {"ptz", nullptr}, // exact case
        {"fisheyeMainstream", &A::fisheye},
        {"AudioAlarm", &A::audioAlarm},
        {"audioalarm", nullptr},
        {"TalkHalf", &A::talkHalf},
    };
    for (const Case &c : cases) {
        YdDevParamWrap w;
        w.init(3, json(R"({"ChannelNum": 1})"), 0, true);
        w.AnalysisAbilityArray(0, QJsonArray{QString(c.ability)});
        const A &a = *w.abilities[0];
        // Adding up all listed flags shows that no second one was set along with the expected one.
        // A flag added to ChannelAbility has to be added here too, or it goes unchecked.
        const quint8 A::*all[] = {&A::fisheye, &A::faceAlarm, &A::mainStream, &A::subStream, &A::mobileStream, &A::fourthStream,
                                  &A::floodLight, &A::speaker, &A::talkHalf, &A::talkFull, &A::audioAlarm, &A::redBlueLight,
                                  &A::notAutoReconnect, &A::ptz, &A::ptz3D, &A::iris, &A::color};
        int set = 0;
        for (auto f : all)
            set += a.*f;
        EXPECT_EQ(set, c.flag ? 1 : 0) << c.ability;
        if (c.flag) {
            EXPECT_EQ(a.*(c.flag), 1) << c.ability;
        }
    }
    YdDevParamWrap w;
    w.init(3, json(R"({"ChannelNum": 1})"), 0, true);
    w.AnalysisAbilityArray(5, QJsonArray{"Ptz"}); // no such channel: ignored
    // These flags are kept in a list of their own, indexed by channel like abilities.
    w.applyIntelligentAbilities(0, QJsonArray{"heatmap", "CrossCountHeatMap"});
    EXPECT_EQ(w.intelligentAbilities[0]->heatMap, 1);
    EXPECT_EQ(w.intelligentAbilities[0]->crossCount, 1);
}

TEST_F(CapabilityTest, ChannelStatusReportsSignalOnlyOnChange)
{
    YdDevParamWrap w;
    w.init(3, json(R"({"ChannelNum": 3})"), 0, false);
    // Created after init(), so that only signals raised by the reports are counted.
    QSignalSpy spy(&w, &YdDevParamWrap::updateChState);
    // Online 1 becomes state 2, 3 becomes 6, and 9, which has no state of its own, becomes 255.
    // Records are matched by position: dwChannelNo 7 is stored in record 0 and does not select a
    // record. Three changed channels still give one signal.
    const QJsonObject report = json(R"({"channel status": [{"online": 1, "dwChannelNo": 7}, {"online": 3}, {"online": 9}]})");
    w.applyChannelStatus(report);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(w.channelState(0), 2);
    EXPECT_EQ(w.channelState(1), 6);
    EXPECT_EQ(w.channelState(2), 255);
    EXPECT_EQ(w.abilities[0]->channelNo, 7);
    w.applyChannelStatus(report);
    EXPECT_EQ(spy.count(), 1); // nothing changed
    // Re-applied after a new login.
    w.init(3, json(R"({"ChannelNum": 3})"), 0, false);
    // A fresh NVR channel would start at 0, so the 6 shows that the last report outlives init().
    EXPECT_EQ(w.channelState(1), 6);
    // Video loss hides every state but online and sleeping.
    w.abilities[2]->videoLoss = 1;
    // The state was 255. With video loss it reads as -1, while the 6 of channel 1 stays visible
    // below.
    EXPECT_EQ(w.channelState(2), -1);
    w.abilities[1]->videoLoss = 1;
    EXPECT_EQ(w.channelState(1), 6);
}

TEST_F(CapabilityTest, HttpApiChannelParamsAndQueries)
{
    YdDevParamWrap w;
    w.hasZeroChannel = true;
    w.init(3, json(R"({"ChannelNum": 3, "device_type": "N8", "support_record_tag": true, "talkback": "",
                       "support_smart_record": true})"), 0, true);
    QSignalSpy spy(&w, &YdDevParamWrap::updateChState);
    // Items belong to channels by position. The third one says Offline, but index 2 is the zero
    // channel, which keeps state 2 whatever is reported for it.
    w.applyChannelParams(json(R"({"result": "success", "data": {"channel_param": {"items": [
        {"connect_status": "Sleep", "ability": ["TalkFull", "Fisheye"], "abilityEx": {"tag": 0}},
        {"connect_status": "Privacy_Mode", "hide_instant_playback": 1},
        {"connect_status": "Offline"}]}}})"));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(w.channelState(0), 6);
    EXPECT_EQ(w.channelState(1), 7);
    EXPECT_EQ(w.channelState(2), 2); // zero channel
    EXPECT_TRUE(w.supportTalk(0));
    EXPECT_TRUE(w.isFishEye(0));
    EXPECT_FALSE(w.supportRecordTag(0)); // tag 0
    EXPECT_TRUE(w.supportRecordTag(1));  // unknown: the device key
    EXPECT_EQ(w.hideInstantPlayback(1), 1);
    EXPECT_TRUE(w.isZeroChannel(2));
    EXPECT_FALSE(w.supportTalkback());
    EXPECT_TRUE(w.supportSmartRecord());
    EXPECT_FALSE(w.supportAiFlag());
    EXPECT_EQ(w.autoReconnect(0), 1);
    // A reply without success must be dropped before it raises another signal.
    w.applyChannelParams(json(R"({"result": "fail"})"));
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(CapabilityTest, SdkChannelBitsAndBrandAnswers)
{
    YdDevParamWrap w;
    // With 2 analogue channels out of 4, channels 0 and 1 are analogue and 2 and 3 are IP. The
    // single audio input lets only channel 0 of the analogue pair talk.
    w.init(3, json(R"({"ChannelNum": 4, "AnalogChNum": 2, "TalkMode": 4, "AudioNum": 1, "AlarmInNum": 0,
                       "PreviewNum": 0, "ControlBit": 33554432})"), 0, false);
    // Only channel 3 gets ability bits, so channel 2 shows what an IP channel answers without
    // them. Bit 28 is the one for talk.
    w.abilities[3]->abilityBits = (1u << 28) | (1u << 9) | (1u << 1);
    struct Case {
        int ch;
        bool ip, talk, sub;
    };
    for (Case c : {Case{0, false, true, false}, Case{1, false, false, false}, Case{2, true, false, false},
                   Case{3, true, true, true}}) {
        EXPECT_EQ(w.isIpChannel(c.ch), c.ip) << c.ch;
        EXPECT_EQ(w.supportTalk(c.ch), c.talk) << c.ch;
        EXPECT_EQ(w.supportSubStream(c.ch), c.sub) << c.ch;
    }
    EXPECT_TRUE(w.hasAlarmInput()); // from an IP channel's alarm-input bit
    int count = 0;
    // PreviewNum is 0, so the method returns false, yet it still fills in the count, with the 4
    // channels of the device.
    EXPECT_FALSE(w.previewChannelCount(&count));
    EXPECT_EQ(count, 4);
    EXPECT_TRUE(w.supportHttpUpgrade());
    EXPECT_FALSE(w.isListedModel());
    YdDevParamWrap::settings().brand = true;
    EXPECT_TRUE(w.supportHttpUpgrade());
    // The answer changes without a new init(), so it is worked out from the shared settings and
    // config at each call.
    YdDevParamWrap::config().listedModels.insert(QString());
    EXPECT_TRUE(w.isListedModel());
    // LowType with top byte 3 puts the device in the low-type group.
    YdDevParamWrap g;
    // The cast is needed because QJsonValue has no constructor for unsigned values. 3 << 24 is
    // 50331648, which a double holds exactly.
    g.init(3, QJsonObject{{"ChannelNum", 1}, {"LowType", double(3u << 24)}}, 0, false);
    EXPECT_TRUE(g.lowTypeGroupFlag);
    EXPECT_EQ(g.autoReconnect(0), 0);
}

TEST_F(CapabilityTest, PlaybackOptionFollowsPageControlBit11ForMakerSdkDevices)
{
    struct Case {
        int loginType;
        int pageControl;
        bool deviceLogin;
        bool flag, settingsFlag;
    };
    // 0x800 is 1 << 11, the bit in question. For login types 0, 6 and 7 the device's own flag
    // follows it, while type 1 has the flag set with the bit clear. The shared setting becomes
    // false only in the rows with device login, where the bit is clear. The row with type 7 clears
    // the device's flag and leaves the shared setting true.
    const Case cases[] = {{0, 0x800, false, true, true}, {7, 0, false, false, true}, {6, 0, true, false, false},
                          {1, 0, false, true, false}};
    for (const Case &c : cases) {
        // init() writes to the shared settings, so each row starts from fresh ones and does not
        // see the result of the row before.
        YdDevParamWrap::settings() = YdCapabilitySettings();
        YdDevParamWrap::settings().deviceLoginMode = c.deviceLogin;
        YdDevParamWrap w;
        w.init(3, QJsonObject{{"ChannelNum", 1}, {"PageControl", c.pageControl}}, c.loginType, false);
        EXPECT_EQ(w.playbackOptionFlag, c.flag) << c.loginType << " " << c.pageControl;
        EXPECT_EQ(YdDevParamWrap::settings().playbackOption, c.settingsFlag) << c.loginType << " " << c.pageControl;
    }
    // The program logged in to one device: the process flag counts too.
    YdDevParamWrap::settings() = YdCapabilitySettings();
    DeviceLoginMode = 1;
    YdDevParamWrap w;
    w.init(3, QJsonObject{{"ChannelNum", 1}, {"PageControl", 0}}, 6, false);
    // Put back before the expectation, since the fixture does not reset this global.
    DeviceLoginMode = 0;
    EXPECT_FALSE(YdDevParamWrap::settings().playbackOption) << "device-login mode, bit 11 clear";
}

// Login replies and ability reports come from devices: absurd counts, wrong
// types and huge numbers must neither allocate without bound nor overflow.
TEST_F(CapabilityTest, HostileLoginRepliesAreBounded)
{
    struct Case {
        const char *what;
        const char *reply;
        int records;
    };
    // Counts above the limit are cut to kMaxChannels, and negative ones or values of another type,
    // even the text "3", give no records. Converting 1e300 directly to an integer type is
    // undefined in C++, so the range has to be checked while the value is still a double.
    const Case cases[] = {
        {"huge channel count", R"({"ChannelNum": 4000000000, "AnalogChNum": 1e300})", YdDevParamWrap::kMaxChannels},
        {"negative channel count", R"({"ChannelNum": -5})", 0},
        {"channel count as text", R"({"ChannelNum": "3"})", 0},
        {"channel count as object", R"({"ChannelNum": {"n": 3}})", 0},
        {"bit words out of range", R"({"ChannelNum": 1, "ControlBit": 1e300, "PageControl2": -1e300,
                                      "ControlBitArray": [1e300, "x", null, -1]})", 1},
    };
    for (const Case &c : cases) {
        YdDevParamWrap w;
        w.init(3, json(c.reply), 0, false);
        EXPECT_EQ(w.abilities.size(), c.records) << c.what;
        EXPECT_EQ(w.intelligentAbilities.size(), c.records) << c.what;
        // Every query answers without touching anything outside the records.
        for (int i : {-1, 0, c.records, 1 << 30}) {
            // The results do not matter here, only that the calls return. The indexes are the ones
            // just before and just after the records, a very large one, and 0, which is itself
            // outside when there are no records.
            w.supportTalk(i);
            w.isFishEye(i);
            w.autoReconnect(i);
            w.supportRecordTag(i);
            w.reportBit(i, 187);
        }
        w.passwordScheme();
        w.hasAlarmInput();
        // Bit 1 << 30 would lie in word 33554432 of the array, far beyond its end.
        w.testControlBit(4, 1 << 30);
        w.testControlBit(4, -1);
    }
    YdDevParamWrap w;
    w.init(3, json(R"({"ChannelNum": 2})"), 0, true);
    // Each text has the wrong type one level deeper: data, then items, then the entries and the
    // fields inside an entry.
    const char *const bad[] = {
        R"({"result": "success", "data": []})",
        R"({"result": "success", "data": {"channel_param": {"items": {"0": 1}}}})",
        R"({"result": "success", "data": {"channel_param": {"items": [1, "x", {"ability": "Ptz",
            "intelligent_ability": 7, "abilityEx": [], "connect_status": 5}]}}})",
    };
    for (const char *r : bad)
        w.applyChannelParams(json(r));
    w.applyChannelStatus(json(R"({"channel status": "all"})"));
    // Six entries for two channels, some of them not objects: the surplus must neither be written
    // past the records nor add any.
    w.applyChannelStatus(json(R"({"channel status": [null, 3, {"online": "1"}, {}, {}, {}]})"));
    w.applyChannelAbilities(QJsonArray{1, "x", QJsonObject{{"channel", 1e12}}, QJsonObject{{"channel", -3}}});
    EXPECT_EQ(w.abilities.size(), 2);
    // 255 is the state that the unlisted online value 9 led to in the status test above.
    EXPECT_EQ(w.channelState(0), 255);
}

// How a talk opens: the mode text and kind of a channel or of the whole
// device, from the login reply and the channel abilities.
TEST_F(CapabilityTest, TalkModeAndKindOfChannelsAndDevices)
{
    struct Case {
        const char *what;
        int deviceKind;
        const char *reply;
        bool httpApi;
        quint32 bits;          // channel 1's ability bits (SDK devices)
        const char *ability;   // channel 1's ability text (HTTP-API devices)
        int channel;
        const char *text;
        int kind;
    };
    // Channel -1 asks for the device as a whole. For an IP channel bit 28 alone means half duplex,
    // and bits 28 and 29 together full duplex. Channel 1 is the second analogue channel, so it can
    // talk with AudioNum 2 but not with 1. A kind of -1 means no talk. A mode of 9 leaves the text
    // empty, but the recorder keeps its kind 0.
    const Case cases[] = {
        {"ip channel half duplex", 3, R"({"ChannelNum": 2})", false, 1u << 28, "", 1, "half duplex", 1},
        {"ip channel full duplex", 3, R"({"ChannelNum": 2})", false, (1u << 28) | (1u << 29), "", 1, "full duplex", 2},
        {"ip channel without talk", 3, R"({"ChannelNum": 2})", false, 0, "", 1, "", -1},
        {"analogue channel with audio", 6, R"({"ChannelNum": 2, "AnalogChNum": 2, "TalkMode": 4, "AudioNum": 2})",
         false, 0, "", 1, "analogue audio", 4},
        {"analogue channel beyond the audio inputs", 6,
         R"({"ChannelNum": 2, "AnalogChNum": 2, "TalkMode": 4, "AudioNum": 1})", false, 0, "", 1, "", -1},
        {"camera talking both ways", 4, R"({"ChannelNum": 2, "DualtalkShowTag": 1, "TalkMode": 3})", false, 0, "", 1,
         "full duplex", 3},
        {"camera without a talk mode", 4, R"({"ChannelNum": 2, "DualtalkShowTag": 1})", false, 0, "", 1, "", 3},
        {"web API channel half duplex", 3, R"({"ChannelNum": 2})", true, 0, "TalkHalf", 1, "half duplex", 1},
        {"web API channel full duplex", 3, R"({"ChannelNum": 2})", true, 0, "TalkFull", 1, "full duplex", 2},
        {"channel outside the records", 3, R"({"ChannelNum": 2})", false, 1u << 28, "", 5, "", -1},
        {"recorder as a whole", 3, R"({"ChannelNum": 2, "TalkMode": 1})", false, 0, "", -1, "half duplex", 0},
        {"recorder with an old talk", 3, R"({"ChannelNum": 2, "TalkMode": 0})", false, 0, "", -1, "old mode", 0},
        {"camera as a whole", 4, R"({"ChannelNum": 1, "TalkMode": 2})", false, 0, "", -1, "full duplex", 3},
        {"talk mode out of range", 3, R"({"ChannelNum": 1, "TalkMode": 9})", false, 0, "", -1, "", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        YdDevParamWrap w;
        w.init(c.deviceKind, json(c.reply), 0, c.httpApi);
        // Filled in after init(), which makes the records. Replies with a single channel have no
        // record 1 to fill.
        if (w.abilities.size() > 1) {
            w.abilities[1]->abilityBits = c.bits;
            if (*c.ability)
                w.AnalysisAbilityArray(1, QJsonArray{QString::fromLatin1(c.ability)});
        }
        // Values talkMode() does not give itself, so an output it forgets to set shows up, also
        // where there is no talk.
        QString text = QStringLiteral("stale");
        int kind = 99;
        w.talkMode(text, kind, c.channel);
        EXPECT_EQ(text, QString::fromLatin1(c.text));
        EXPECT_EQ(kind, c.kind);
    }
}
