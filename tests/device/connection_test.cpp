// Device login, status, reports and device information through the facade,
// against the simulated device.

#include "device_fixture.h"

#include "wrapper_connection.h"
#include "wrapper_context.h"

#include <cctype>
#include <cstring>

using namespace devtest;
using yd::test::waitUntil;

namespace {

class Connection : public SimDevice {};

TEST_F(Connection, LoginReportsConnectingThenSuccessAndReadsTheDevice)
{
    ASSERT_TRUE(startSim({{"kind", "nvr"}, {"channels", 8}}));
    ASSERT_TRUE(login());
    const auto texts = rec.statusTexts();
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts.front(), "connecting");
    EXPECT_EQ(sdk_get_channel_count(0, context), 8);
    EXPECT_EQ(sdk_get_device_type(0, context), 3);
    EXPECT_EQ(sdk_get_analog_channel_count(0, context), 0);
}

TEST_F(Connection, OemLoginTypesBehaveAsTheMakersOwn)
{
    ASSERT_TRUE(startSim({{"kind", "ipc"}, {"channels", 1}}));
    ASSERT_TRUE(login(7));
    EXPECT_EQ(sdk_get_channel_count(6, context), 1);
    EXPECT_EQ(sdk_get_device_type(7, context), 4);
}

TEST_F(Connection, WrongPasswordIsReportedAndTheLoginIsRetriedBySdk)
{
    ASSERT_TRUE(startSim());
    ASSERT_TRUE(login(0, "wrong", false));
    ASSERT_TRUE(waitUntil([&] { return rec.countStatus("user or password error") >= 2; }));
    EXPECT_FALSE(rec.sawStatus("success"));
    EXPECT_EQ(sdk_get_channel_count(0, context), 0);
    EXPECT_GE(stats().value("failed_logins").toInt(), 2);
}

TEST_F(Connection, StatusFollowsTheDeviceGoingAwayAndComingBack)
{
    ASSERT_TRUE(startSim({{"channels", 2}}));
    ASSERT_TRUE(login());
    rec.clear();
    sim.kill();
    ASSERT_TRUE(waitUntil([&] { return rec.sawStatus("close"); }));
    ASSERT_TRUE(waitUntil([&] { return rec.countStatus("close") >= 3; })) << "the SDK keeps trying";
    EXPECT_FALSE(rec.sawStatus("success"));
    ASSERT_TRUE(restartSim());
    ASSERT_TRUE(waitUntil([&] { return rec.sawStatus("success"); }));
    EXPECT_EQ(sdk_get_channel_count(0, context), 2);
}

TEST_F(Connection, LogoutEndsTheConnectionAndNoStatusFollows)
{
    ASSERT_TRUE(startSim());
    ASSERT_TRUE(login());
    ASSERT_EQ(sdk_stop_connection(0, context), 0);
    const size_t before = rec.statusTexts().size();
    ASSERT_TRUE(waitUntil([&] { return stats().value("controls").toInt() == 0; }));
    sim.command("sdk", "status", {{"status", QJsonObject{{"code", 102}}}});
    EXPECT_EQ(rec.statusTexts().size(), before);
}

TEST_F(Connection, ModeReportsFollowTheNextSuccess)
{
    ASSERT_TRUE(startSim());
    ASSERT_TRUE(login());
    auto send = [&](QJsonObject status) { sim.command("sdk", "status", {{"status", status}}); };
    auto lastTwo = [&] {
        std::lock_guard<std::mutex> g(rec.mu);
        return std::make_pair(parse(rec.statuses[rec.statuses.size() - 2]), parse(rec.statuses.back()));
    };
    rec.clear();
    send({{"code", 121}, {"vid", 7}, {"pid", 8}, {"gid", 9}});
    send({{"code", 105}}); // no text: nothing is sent
    send({{"code", 101}});
    ASSERT_TRUE(waitUntil([&] { return rec.statusTexts().size() >= 2; }));
    auto two = lastTwo();
    EXPECT_EQ(two.first["status"].asString(), "success");
    EXPECT_EQ(two.second["status"].asString(), "p2p mode");
    EXPECT_EQ(two.second["vid"].asInt(), 7);
    EXPECT_EQ(two.second["gid"].asInt(), 9);
    EXPECT_EQ(rec.statusTexts().size(), 2u);
    rec.clear();
    send({{"code", 156}});
    send({{"code", 101}});
    send({{"code", 112}, {"http_body", "{\"why\":1}"}});
    ASSERT_TRUE(waitUntil([&] { return rec.statusTexts().size() >= 2; }));
    const auto texts = rec.statusTexts();
    ASSERT_EQ(texts.size(), 2u) << "no mode message after 156";
    EXPECT_EQ(texts[0], "success");
    EXPECT_EQ(texts[1], "force close brower");
    EXPECT_EQ(lastTwo().second["http_body"].asString(), "{\"why\":1}");
}

TEST_F(Connection, IpcLoginMarksEveryChannelOnline)
{
    ASSERT_TRUE(startSim({{"kind", "ipc"}, {"channels", 4}}));
    ASSERT_TRUE(login());
    ASSERT_TRUE(waitUntil([&] { return !rec.messagesNamed("YdSDKChannelStatusEx").empty(); }));
    const Json::Value plain = parse(rec.messagesNamed("YdSDKChannelStatus").at(0));
    ASSERT_EQ(plain.size(), 4u);
    EXPECT_TRUE(plain[0]["online"].asBool());
    const Json::Value ex = parse(rec.messagesNamed("YdSDKChannelStatusEx").at(0));
    ASSERT_EQ(ex["channel status"].size(), 4u);
    EXPECT_EQ(ex["channel status"][3]["online"].asInt(), 1);
    // An IPC is asked for 610 only.
    ASSERT_TRUE(waitUntil([&] { return stats().value("simple_cmds").toArray().size() >= 1; }));
    EXPECT_EQ(stats().value("simple_cmds").toArray().at(0).toArray().at(1).toInt(), 610);
}

TEST_F(Connection, RecorderLoginAsksForChannelStatusAndUsesTheAnswer)
{
    // Channel 1 offline (status 7), channel 2 sleeping on a channel that can sleep.
    QJsonArray chans{QJsonObject{{"state", 2}}, QJsonObject{{"state", 7}},
                     QJsonObject{{"state", 3}, {"abilities", 0x2000000}}};
    ASSERT_TRUE(startSim({{"kind", "nvr"}, {"channels", 3}, {"channel_status", chans}}));
    ASSERT_TRUE(login());
    ASSERT_TRUE(waitUntil([&] { return !rec.messagesNamed("YdSDKChannelStatusEx").empty(); }));
    EXPECT_TRUE(rec.messagesNamed("YdSDKChannelStatus").empty());
    const Json::Value ex = parse(rec.messagesNamed("YdSDKChannelStatusEx").at(0));
    ASSERT_EQ(ex["channel status"].size(), 3u);
    EXPECT_EQ(ex["channel status"][0]["online"].asInt(), 1);
    EXPECT_EQ(ex["channel status"][1]["online"].asInt(), 0);
    EXPECT_EQ(ex["channel status"][2]["online"].asInt(), 3);
    ASSERT_TRUE(waitUntil([&] { return stats().value("simple_cmds").toArray().size() >= 2; }));
    const QJsonArray cmds = stats().value("simple_cmds").toArray();
    EXPECT_EQ(cmds.at(0).toArray().at(1).toInt(), 611);
    EXPECT_EQ(cmds.at(1).toArray().at(1).toInt(), 610);
}

TEST_F(Connection, DisabledAutoRequestsSendNoChannelStatusRequests)
{
    ASSERT_TRUE(startSim({{"kind", "nvr"}, {"channels", 2}}));
    context = sdk_create_device_context(0);
    const std::string json = loginJson("admin", ", \"disable auto send msg\": true");
    ASSERT_EQ(sdk_start_connection(0, context, json.c_str(), &Recorder::onStatus, &Recorder::onMessage,
                                   &Recorder::onReport, &rec), 0);
    ASSERT_TRUE(waitUntil([&] { return rec.sawStatus("success"); }));
    // A request sent after the login proves the order: nothing came before it.
    simple_cmd_record cmd{890, 999, nullptr, 0, 0};
    ASSERT_EQ(sdk_send_simple_cmd(0, context, &cmd), 0);
    ASSERT_TRUE(waitUntil([&] { return stats().value("simple_cmds").toArray().size() >= 1; }));
    EXPECT_EQ(stats().value("simple_cmds").toArray().at(0).toArray().at(1).toInt(), 999);
}

TEST_F(Connection, BadLoginJsonIsRefused)
{
    context = sdk_create_device_context(0);
    for (const char *bad : {"[1, 2]", "{\"ip or id\": ", "", "\"text\""})
        EXPECT_EQ(sdk_start_connection(0, context, bad, &Recorder::onStatus, nullptr, nullptr, &rec), -3) << bad;
    EXPECT_EQ(sdk_start_connection(0, context, nullptr, &Recorder::onStatus, nullptr, nullptr, &rec), -3);
}

// ---- reports -------------------------------------------------------------------------

struct ReportCase {
    const char *name;
    const char *kind;      // device kind
    int channels;
    QJsonObject deviceInfo;
    QJsonObject report;
    const char *message;   // expected message name, or "" for none
    std::vector<int> online; // expected channel values of the message
};

void PrintTo(const ReportCase &c, std::ostream *os)
{
    *os << c.name;
}

class Reports : public SimDevice, public ::testing::WithParamInterface<ReportCase> {};

TEST_P(Reports, ReachTheCallerAsMessages)
{
    const ReportCase &c = GetParam();
    ASSERT_TRUE(startSim({{"kind", c.kind}, {"channels", c.channels}, {"device_info", c.deviceInfo},
                          {"channel_status", QJsonArray{}}}));
    ASSERT_TRUE(login());
    // Every kind sends one channel status message after login (from the
    // answer to its channel status request, or at once for an IPC).
    ASSERT_TRUE(waitUntil([&] { return !rec.messagesNamed("YdSDKChannelStatusEx").empty(); }));
    // Its raw report comes after the message; a probe report marks the end.
    sim.command("sdk", "report", {{"report", QJsonObject{{"kind", 65504}, {"text", "{}"}}}});
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard<std::mutex> g(rec.mu);
        return !rec.reports.empty() && rec.reports.back().first == 65504;
    }));
    rec.clear();
    const int kind = c.report.value("kind").toInt();
    ASSERT_EQ(sim.command("sdk", "report", {{"report", c.report}}).value("sent").toInt(), 1);
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard<std::mutex> g(rec.mu);
        return !rec.reports.empty();
    })) << "every report also reaches the raw report callback";
    {
        // The device's thread may append more reports meanwhile.
        std::lock_guard<std::mutex> g(rec.mu);
        EXPECT_EQ(rec.reports.at(0).first, kind);
    }
    if (std::string(c.message).empty()) {
        // Reports are handled in order: once a later one has produced its
        // message, the first one has produced all it will.
        sim.command("sdk", "report", {{"report", QJsonObject{{"kind", 65504}, {"text", "{}"}}}});
        ASSERT_TRUE(waitUntil([&] { return !rec.messagesNamed("MsgHttpLoginRangeInfo").empty(); }));
        std::lock_guard<std::mutex> g(rec.mu);
        EXPECT_EQ(rec.messages.size(), 1u) << rec.messages.at(0).first;
        return;
    }
    ASSERT_TRUE(waitUntil([&] { return !rec.messagesNamed(c.message).empty(); }));
    if (c.online.empty())
        return;
    const Json::Value msg = parse(rec.messagesNamed(c.message).at(0));
    ASSERT_EQ(msg["channel status"].size(), c.online.size());
    for (size_t i = 0; i < c.online.size(); ++i)
        EXPECT_EQ(msg["channel status"][Json::ArrayIndex(i)]["online"].asInt(), c.online[i]) << "channel " << i;
}

const ReportCase kReportCases[] = {
    {"NvrStatusUp", "nvr", 3, {}, {{"kind", 190}, {"channel", 2}, {"status", 2}}, "YdSDKChannelStatusEx", {0, 0, 1}},
    {"NvrStatusDown", "nvr", 3, {}, {{"kind", 190}, {"channel", 2}, {"status", 7}}, "YdSDKChannelStatusEx", {0, 0, 0}},
    {"NvrStatusOutOfRange", "nvr", 3, {}, {{"kind", 190}, {"channel", 3}, {"status", 2}}, "", {}},
    {"NvrStatusMinusOne", "nvr", 3, {}, {{"kind", 190}, {"channel", 1}, {"status", -1}}, "", {}},
    {"IpcStatusNeedsLayoutBit", "ipc", 1, {}, {{"kind", 190}, {"channel", 0}, {"status", 2}}, "", {}},
    {"LongLayoutOnIpc", "ipc", 2, {{"u8", QJsonObject{{"247", 4}}}}, {{"kind", 190}, {"channel", 0}, {"status", 7}},
     "YdSDKChannelStatusEx", {1, 1}},
    {"DvrVideoLossTakesAnalogChannelOffline", "dvr", 2, {{"AnalogChNum", 2}},
     {{"kind", 189}, {"mask", QJsonArray{1}}, {"loss", QJsonArray{1}}}, "YdSDKChannelStatusEx", {0, 0}},
    {"DvrVideoBackBringsItOnline", "dvr", 2, {{"AnalogChNum", 2}},
     {{"kind", 189}, {"mask", QJsonArray{1}}, {"loss", QJsonArray{}}}, "YdSDKChannelStatusEx", {0, 1}},
    {"VideoLossOnIpcIsIgnored", "ipc", 2, {}, {{"kind", 189}, {"mask", QJsonArray{1}}, {"loss", QJsonArray{1}}}, "", {}},
    {"SwitchAlarm", "nvr", 1, {}, {{"kind", 65503}, {"text", "{\"a\":1}"}}, "YdSDKSwitchAlarmStatusEx", {}},
    {"AlarmJson", "nvr", 1, {}, {{"kind", 287}, {"text", "{\"alarm\":1}"}}, "MsgAlarmJsonInfo", {}},
    {"LoginRange", "nvr", 1, {}, {{"kind", 65504}, {"text", "{}"}}, "MsgHttpLoginRangeInfo", {}},
    {"HttpAlarm", "nvr", 1, {}, {{"kind", 65502}, {"text", "{\"data\":{\"x\":1}}"}}, "MsgHttpAlarmInfo", {}},
    {"HttpAlarmWithArrayDataIsDropped", "nvr", 1, {}, {{"kind", 65502}, {"text", "{\"data\":[1]}"}}, "", {}},
    {"ChannelInfoPrivacyMode", "nvr", 2, {},
     {{"kind", 65501},
      {"text", "{\"data\":{\"channel_param\":{\"items\":[{\"connect_status\":\"Online\"},{\"connect_status\":\"Privacy_Mode\"}]}}}"}},
     "YdSDKChannelStatusEx", {1, 5}},
};

INSTANTIATE_TEST_SUITE_P(Device, Reports, ::testing::ValuesIn(kReportCases),
                         [](const ::testing::TestParamInfo<ReportCase> &i) { return std::string(i.param.name); });

// ---- device information JSON -------------------------------------------------------------

class DeviceInfo : public SimDevice {
protected:
    Json::Value info()
    {
        std::vector<char> buf(0x200000);
        EXPECT_EQ(sdk_get_device_info(0, context, buf.data(), int(buf.size())), 0);
        return parse(buf.data());
    }
};

TEST_F(DeviceInfo, CarriesWhatTheDeviceReported)
{
    QJsonObject di{{"DevVer", "V9.9"}, {"UiType", 52}, {"p2pId", "-notanid"}, {"AnalogChNum", 2},
                   {"u8", QJsonObject{{"229", 2}, {"232", 0x32}}}, {"ControlBit2", 0x80}};
    ASSERT_TRUE(startSim({{"kind", "dvr"}, {"channels", 255}, {"device_info", di}}));
    ASSERT_TRUE(login());
    const Json::Value v = info();
    EXPECT_EQ(v["DevVer"].asString(), "V9.9");
    EXPECT_EQ(v["ChannelNum"].asInt(), 256) << "a channel byte of 255 counts 256";
    EXPECT_EQ(v["UiType"].asInt(), 50);
    EXPECT_TRUE(v["UI52Type"].asBool());
    EXPECT_EQ(v["p2pId"].asString(), "");
    EXPECT_EQ(v["AnalogChNum"].asInt(), 2);
    EXPECT_EQ(v["PtzHiddenFlag"].asInt(), 1);
    EXPECT_EQ(v["PtzSupported"].asInt(), 1);
    EXPECT_EQ(v["NvrFlag"].asInt(), 3);
    EXPECT_EQ(v["ControlBit2"].asUInt(), 0x80u);
    EXPECT_EQ(v["dev_type"].asUInt64(), uint64_t(6) << 40);
    EXPECT_EQ(v["HighType"].asUInt(), 6u << 8);
    EXPECT_FALSE(v.isMember("http_api_version"));
    EXPECT_FALSE(v.isMember("autoOpenPreview")) << "no HTTP document for an SDK login";
    EXPECT_TRUE(v["ZeroChFlag"].isInt());
}

// The logged-in account's own rights reach the device information by name.
// The simulator's account is the device's administrator: every operation on
// every channel unless the test names fewer; a mask array longer than its
// eight words does not spill into the next one.
TEST_F(DeviceInfo, AccountRightsArriveByName)
{
    const uint32_t all = 0xFFFFFFFFu;
    const std::vector<uint32_t> allWords(8, all);
    const struct {
        const char *what;
        QJsonObject rights;
        int preview, playback, backup, ptz;
        uint32_t previewMask, playbackMask;
        std::vector<uint32_t> previewEx, ptzEx;
    } cases[] = {
        {"administrator by default", {}, 1, 1, 1, 1, all, all, allWords, allWords},
        {"fewer rights",
         {{"UserPreview", 0}, {"UserBackup", 0}, {"PreviewChannel", 5}, {"PtzControlChannel_Ex", QJsonArray{1, 2}},
          {"PreviewChannel_EX", QJsonArray{7, 7, 7, 7, 7, 7, 7, 7, 7, 7}}},
         0, 1, 0, 1, 5, all, std::vector<uint32_t>(8, 7), {1, 2, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(startSim({{"channels", 40}, {"device_info", c.rights}}));
        ASSERT_TRUE(login());
        const Json::Value v = info();
        EXPECT_EQ(v["UserPreview"].asInt(), c.preview);
        EXPECT_EQ(v["UserPlayBack"].asInt(), c.playback);
        EXPECT_EQ(v["UserBackup"].asInt(), c.backup);
        EXPECT_EQ(v["UserPtzControl"].asInt(), c.ptz);
        EXPECT_EQ(v["PreviewChannel"].asUInt(), c.previewMask);
        EXPECT_EQ(v["PlayBackChannel"].asUInt(), c.playbackMask);
        EXPECT_EQ(v["BackupChannel"].asUInt(), all);
        EXPECT_EQ(v["PtzControlChannel"].asUInt(), all);
        auto words = [&](const char *key) {
            std::vector<uint32_t> out;
            for (const Json::Value &w : v[key])
                out.push_back(w.asUInt());
            return out;
        };
        EXPECT_EQ(words("PreviewChannel_EX"), c.previewEx);
        EXPECT_EQ(words("PlayBackChannel_EX"), allWords);
        EXPECT_EQ(words("BackupChannel_EX"), allWords);
        EXPECT_EQ(words("PtzControlChannel_Ex"), c.ptzEx);
        endRound();
    }
}

TEST_F(DeviceInfo, BufferMustHoldTheWholeText)
{
    ASSERT_TRUE(startSim({{"device_info", QJsonObject{{"http_api_version", "1.2"}, {"https_port", 443}}}}));
    ASSERT_TRUE(login());
    std::vector<char> big(0x200000);
    ASSERT_EQ(sdk_get_device_info(0, context, big.data(), int(big.size())), 0);
    const int length = int(std::strlen(big.data()));
    EXPECT_EQ(parse(big.data())["https_port"].asUInt(), 443u);
    std::vector<char> exact(size_t(length) + 1, 'x');
    EXPECT_EQ(sdk_get_device_info(0, context, exact.data(), length + 1), 0);
    EXPECT_EQ(std::string(exact.data()), std::string(big.data()));
    std::vector<char> small(size_t(length), 'x');
    EXPECT_EQ(sdk_get_device_info(0, context, small.data(), length), -6);
    EXPECT_EQ(small[0], 'x') << "a refused buffer is left as it was";
}

TEST_F(DeviceInfo, HttpDocumentOfAnApiLoginIsMerged)
{
    const char *doc = "{\"data\":{\"channel_num\":3,\"device_type\":\"API-NVR\",\"support_zero_chn\":true,"
                      "\"talkback\":\"TalkFull\",\"magic_channel\":[1,2]}}";
    ASSERT_TRUE(startSim({{"login_code", 151}, {"device_info_text", doc},
                          {"http_info", QJsonObject{{"ip", "127.0.0.1"}, {"port", 80}, {"token", "t0k"}}}}));
    ASSERT_TRUE(login());
    const Json::Value v = info();
    EXPECT_EQ(v["device_type"].asString(), "API-NVR");
    EXPECT_TRUE(v["ZeroChFlag"].isBool());
    EXPECT_TRUE(v["ZeroChFlag"].asBool());
    EXPECT_EQ(v["magic_channel_num"].asInt(), 2);
    EXPECT_TRUE(v["autoOpenPreview"].asBool()) << "missing means true";
    EXPECT_EQ(v["ChannelNum"].asInt(), 3) << "channel count from the document";
    // The success message carries the login information.
    const auto statuses = rec.statusTexts();
    Json::Value success;
    {
        std::lock_guard<std::mutex> g(rec.mu);
        for (const auto &s : rec.statuses)
            if (parse(s)["status"].asString() == "success")
                success = parse(s);
    }
    EXPECT_TRUE(success["info"]["isApiDev"].asBool());
    EXPECT_EQ(success["info"]["token"].asString(), "t0k");
}

// The model a device of the HTTP API reports in its record stays when its
// document names none; only a model the document names replaces it.
struct ModelCase {
    const char *what;
    const char *document;
    const char *model;
};
void PrintTo(const ModelCase &c, std::ostream *os)
{
    *os << c.what;
}
class DeviceModel : public DeviceInfo, public ::testing::WithParamInterface<ModelCase> {};

TEST_P(DeviceModel, OfAnApiLogin)
{
    const ModelCase &c = GetParam();
    ASSERT_TRUE(startSim({{"login_code", 151}, {"device_info_text", c.document},
                          {"device_info", QJsonObject{{"device_type", "REC-8"}}},
                          {"http_info", QJsonObject{{"ip", "127.0.0.1"}, {"port", 80}}}}));
    ASSERT_TRUE(login());
    EXPECT_EQ(info()["device_type"].asString(), c.model);
}

const ModelCase kModelCases[] = {
    {"named", "{\"data\":{\"device_type\":\"API-NVR\"}}", "API-NVR"},
    {"missing", "{\"data\":{\"channel_num\":3}}", "REC-8"},
    {"empty", "{\"data\":{\"device_type\":\"\"}}", "REC-8"},
    {"not a text", "{\"data\":{\"device_type\":7}}", "REC-8"},
    {"no data", "{}", "REC-8"},
    {"not JSON", "not json", "REC-8"},
};
INSTANTIATE_TEST_SUITE_P(Device, DeviceModel, ::testing::ValuesIn(kModelCases),
                         [](const ::testing::TestParamInfo<ModelCase> &i) {
                             std::string n = i.param.what;
                             for (char &ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return n;
                         });

TEST(DeviceInfoNoLogin, BeforeLoginTheRecordIsZero)
{
    void *ctx = sdk_create_device_context(0);
    std::vector<char> buf(0x200000);
    ASSERT_EQ(sdk_get_device_info(0, ctx, buf.data(), int(buf.size())), 0);
    const Json::Value v = parse(buf.data());
    EXPECT_EQ(v["ChannelNum"].asInt(), 0);
    EXPECT_EQ(v["DevVer"].asString(), "");
    sdk_destroy_device_context(0, ctx);
}

// ---- connection record details ----------------------------------------------------------

TEST(LoginRecord, ProtocolModeFromTheLoginJson)
{
    struct Case {
        const char *json;
        int mode;
        bool real;
    } cases[] = {
        {"{\"protocol\": \"auto\"}", 7, false},       {"{\"real_protocol\": \"auto\"}", 7, false},
        {"{\"real_protocol\": \"https\"}", 4, true},  {"{\"protocol\": \"http\"}", 2, false},
        {"{\"protocol\": \"http,https\"}", 6, false}, {"{\"protocol\": \"media,http\"}", 3, false},
        {"{\"enable_http_check\": true}", 7, false},  {"{\"enable_http_check\": false}", 1, false},
        {"{}", 0, false},
    };
    for (const auto &c : cases) {
        bool real = true;
        EXPECT_EQ(ydw::protocol_mode(parse(c.json), real), c.mode) << c.json;
        EXPECT_EQ(real, c.real) << c.json;
    }
    EXPECT_EQ(ydw::p2p_kind("ddns"), 23);
    EXPECT_EQ(ydw::p2p_kind(""), 0);
    EXPECT_EQ(ydw::p2p_kind("DDNS"), 0);
}

} // namespace
