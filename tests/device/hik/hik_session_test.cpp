// Hikvision logins, device kinds, channel numbering, alarms and channel
// states through the facade.

#include "hik_fixture.h"

#include "hik_device.h"
#include "test_support.h"

#include <QtGlobal>

#include <cstring>

using namespace hiktest;
using yd::test::waitUntil;

namespace {

// Guards logLines. Qt calls the message handler on whichever thread logs, so the adapter's own
// threads may append while the test runs.
std::mutex logMu;
std::vector<std::string> logLines;
// While installed, this replaces Qt's default output. The lines are kept for the test to search
// and are not printed.
void keepLog(QtMsgType, const QMessageLogContext &, const QString &text)
{
    std::lock_guard<std::mutex> g(logMu);
    logLines.push_back(text.toStdString());
}

} // namespace

// Each row pairs a login with the one status text it must give. The log lines of all four logins
// are gathered along the way and searched for the passwords afterwards.
TEST_F(HikRoad, LoginReportsSuccessOrTheRefusal)
{
    struct Case {
        const char *name;
        std::string password;
        bool activated;
        bool present;
        const char *status;
    } cases[] = {
        {"right password", "12345", true, true, "success"},
        {"wrong password", "wrong-pw", true, true, "password error"},
        {"not activated", "12345", false, true, "need active the device"},
        {"nobody at the address", "12345", true, false, "connect fail"},
    };
    const QtMessageHandler before = qInstallMessageHandler(keepLog);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        hiksdk::device d;
        ASSERT_TRUE(firstLoginAnswer(d, c.present, c.activated, c.password));
        EXPECT_EQ(rec.statusTexts(), std::vector<std::string>{c.status});
        // The expected text also decides the channel count: 4 after "success" and 0 after any
        // refusal.
        const bool ok = std::string(c.status) == "success";
        EXPECT_EQ(sdk_get_channel_count(kHik, context), ok ? 4 : 0);
    }
    // The old handler goes back before logMu is taken below. keepLog locks the same non-recursive
    // mutex, so a line logged by this thread under the lock would block it for good.
    qInstallMessageHandler(before);
    std::lock_guard<std::mutex> g(logMu);
    // Without this check the search below would also pass when nothing had been logged at all.
    EXPECT_FALSE(logLines.empty()) << "the adapter writes its debug lines";
    // Neither the accepted nor the refused password may show up. The search is for plain
    // substrings, so a longer number that contains 12345 would fail it too.
    for (const auto &line : logLines) {
        EXPECT_EQ(line.find("12345"), std::string::npos) << line;
        EXPECT_EQ(line.find("wrong-pw"), std::string::npos) << line;
    }
}

// HCNetSDK answers a login once. A device away when the connection starts (an
// NVR still booting, unplugged, not yet activated) is asked again until it
// answers; refused credentials are not tried again, and a stopped connection
// asks nothing more.
TEST_F(HikRoad, LoginIsAskedAgainUntilTheDeviceAnswers)
{
    // The retry period is a static member shared by every device in the process. It is shortened
    // here so that retries fit into the 300 ms waits below, and put back at the end for the other
    // tests.
    const int period = ydhik::hik_device::login_retry_ms;
    ydhik::hik_device::login_retry_ms = 30;
    struct Case {
        const char *name;
        bool present, activated;
        std::string password;
        const char *first;  // the first answer
        bool comes_back;    // the device is put right after the first answer
        bool asked_again;   // more logins follow the first
        bool stop;          // the connection is stopped after the first answer
    } cases[] = {
        {"away at the start, back later", false, true, "12345", "connect fail", true, true, false},
        {"not activated yet", true, false, "12345", "need active the device", true, true, false},
        {"wrong password", true, true, "wrong-pw", "password error", false, false, false},
        {"stopped while away", false, true, "12345", "connect fail", false, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        hiksdk::device d;
        ASSERT_TRUE(firstLoginAnswer(d, c.present, c.activated, c.password));
        // Only the first status is compared. With a 30 ms period, further attempts may already
        // have added their own texts.
        EXPECT_EQ(rec.statusTexts().front(), c.first);
        if (c.stop) {
            EXPECT_EQ(sdk_stop_connection(kHik, context), 0);
        }
        // Taken after the possible stop, so an attempt made before the stop is not held against
        // it.
        const int after = hiksdk::login_count();
        if (c.comes_back) {
            // One step serves both rows that recover. The absent device gets registered, and the
            // one that was not activated is registered again with the flag set.
            d.activated = true;
            hiksdk::add_device(d);
            ASSERT_TRUE(waitStatus("success")) << "logged in once the device answers";
            EXPECT_EQ(sdk_get_channel_count(kHik, context), 4);
            const int logins = hiksdk::login_count();
            // 300 ms is ten retry periods of 30 ms, so a retry timer still running after the
            // success would show up in the count.
            EXPECT_FALSE(waitUntil([&] { return hiksdk::login_count() > logins; }, 300))
                << "no more attempts after the success";
            // Exactly one login may be open: the failed attempts leave none behind, and the
            // success is not doubled.
            EXPECT_EQ(hiksdk::open_logins(), 1);
        } else {
            // A passing check uses up the whole 300 ms, because the absence of a login can only be
            // seen by waiting.
            EXPECT_FALSE(waitUntil([&] { return hiksdk::login_count() > after; }, 300)) << "nothing asked any more";
        }
        // A stop may come after a second attempt or before it.
        if (!c.stop) {
            // This compares the total count, not a difference, so the counter has to start from
            // zero in each row. One login gives false and two or more give true.
            EXPECT_EQ(hiksdk::login_count() > 1, c.asked_again);
        }
        // Only the wrong password row gets here. After the quiet 300 ms its list must still hold
        // the single refusal.
        if (!c.comes_back && !c.stop) {
            EXPECT_EQ(rec.statusTexts(), std::vector<std::string>{c.first});
        }
        // In the row that was already stopped this is a second stop, which must answer 0 as well.
        EXPECT_EQ(sdk_stop_connection(kHik, context), 0);
    }
    ydhik::hik_device::login_retry_ms = period;
}

// Several codes share a text: 7 and 8 both give "connect fail", while 9, 73, 4 and 99999 all give
// "connect closed". The texts are compared by content, not by pointer.
TEST_F(HikRoad, LoginStatusTextsFollowTheLastError)
{
    struct Case {
        uint32_t error;
        const char *text;
    } cases[] = {{1, "password error"}, {2, "login no right"},       {5, "over max user"},
                 {6, "not support login type"}, {7, "connect fail"}, {8, "connect fail"},
                 {9, "connect closed"}, {73, "connect closed"},      {250, "need active the device"},
                 {4, "connect closed"}, {99999, "connect closed"}};
    for (const Case &c : cases)
        EXPECT_STREQ(ydhik::hik_login_status(c.error), c.text) << c.error;
}

// The kind follows from the two channel counts: only IP channels give NVR, both sorts HYDVR, a
// single analog channel IPC and sixteen of them DVR. An index below the analog count maps to index
// + 1, a later one to 33 + index - analog. With 4 analog channels, index 3 is SDK channel 4 and
// index 4 is SDK channel 33.
TEST_F(HikRoad, DeviceKindAndChannelNumbering)
{
    struct Case {
        int analog, ip;
        const char *name;
        int kind;
        std::vector<std::pair<unsigned, int>> channels; // index -> SDK channel
    } cases[] = {
        {0, 8, "NVR", 3, {{0, 33}, {7, 40}}},
        {4, 4, "HYDVR", 6, {{3, 4}, {4, 33}}},
        {1, 0, "IPC", 4, {{0, 1}}},
        {16, 0, "DVR", 0, {{15, 16}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        hiksdk::reset();
        // The checks made before the first login need a context that has never logged in, so the
        // one used by the previous row is destroyed and a new one is created below.
        if (context)
            sdk_destroy_device_context(kHik, context);
        context = nullptr;
        // Cleared after the old context is gone, so nothing it reported on its way out is left for
        // this row.
        rec.clear();
        hiksdk::device d = nvr(c.analog, c.ip);
        // 77 is none of the kinds in the table (0, 3, 4, 6), so the later checks can tell the
        // login's own type byte from the derived kind.
        d.device_type = 77;
        hiksdk::add_device(d);
        context = sdk_create_device_context(kHik);
        std::vector<char> info(1024);
        ASSERT_EQ(sdk_get_device_info(kHik, context, info.data(), int(info.size())), 0);
        // A context without a login already answers with complete JSON: the kind reads "DVR" and
        // the channel count is 0.
        EXPECT_EQ(parse(info.data())["device_type"].asString(), "DVR") << "before the first login";
        EXPECT_EQ(parse(info.data())["ChannelNum"].asInt(), 0);
        ASSERT_TRUE(loginOk(d));
        // This has to come before the next info call, which switches the answer from 77 to the
        // kind in the table.
        EXPECT_EQ(sdk_get_device_type(kHik, context), 77) << "the login's own type byte until the JSON is built";
        ASSERT_EQ(sdk_get_device_info(kHik, context, info.data(), int(info.size())), 0);
        const Json::Value v = parse(info.data());
        EXPECT_EQ(v["device_type"].asString(), c.name);
        EXPECT_EQ(v["ChannelNum"].asInt(), c.analog + c.ip);
        EXPECT_EQ(v["AnalogChNum"].asInt(), c.analog);
        EXPECT_EQ(v["AlarmInNum"].asInt(), 4);
        EXPECT_EQ(v["AlarmOutNum"].asInt(), 2);
        EXPECT_EQ(v["AudioNum"].asInt(), 1);
        // Same call as before the JSON was built, now with the derived kind: 3 for the NVR row
        // instead of 77.
        EXPECT_EQ(sdk_get_device_type(kHik, context), c.kind);
        EXPECT_EQ(sdk_get_analog_channel_count(kHik, context), c.analog);
        // strlen leaves out the terminating zero, so this size is exactly one byte short of what
        // the text needs.
        const int length = int(std::strlen(info.data()));
        EXPECT_EQ(sdk_get_device_info(kHik, context, info.data(), length), -6) << "no room for the terminating zero";
        // Each preview is stopped before the next one starts, so lastStream refers to the index
        // being checked.
        for (const auto &ch : c.channels) {
            void *p = preview(ch.first);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(lastStream("live").channel, ch.second) << "index " << ch.first;
            EXPECT_EQ(sdk_stop_preview(kHik, p), 0);
        }
    }
}

TEST_F(HikRoad, AlarmsReachTheMessageCallback)
{
    // Builds a record in the second layout: the type in the first four bytes, one flag byte per
    // output from offset 8 and one per channel from offset 168. v30(3, {0, 2}) sets bytes 168 and
    // 170, and channel flag 32 is byte 200.
    auto v30 = [](uint32_t type, std::vector<int> channels, std::vector<int> outputs = {}, uint32_t input = 0) {
        std::vector<uint8_t> r(kHikAlarmV30Size, 0);
        std::memcpy(r.data(), &type, 4);
        std::memcpy(r.data() + kHikAlarmInputAt, &input, 4);
        for (int c : channels)
            r[168 + size_t(c)] = 1;
        for (int o : outputs)
            r[8 + size_t(o)] = 1;
        return r;
    };
    // In the first layout each output flag is a four-byte number, so output 1 fills bytes 12 to
    // 15. The helper sets no channel flags, as its rows are all alarm inputs.
    auto v1 = [](uint32_t type, uint32_t input, std::vector<int> outputs) {
        std::vector<uint8_t> r(kHikAlarmSize, 0);
        std::memcpy(r.data(), &type, 4);
        std::memcpy(r.data() + kHikAlarmInputAt, &input, 4);
        const uint32_t one = 1;
        for (int o : outputs)
            std::memcpy(r.data() + 8 + 4 * size_t(o), &one, 4);
        return r;
    };
    // Channel flags from 32 on belong to digital channels, which are reported after the analog
    // ones: with 4 analog channels, flag 32 becomes channel 4. Input numbers pass through
    // unchanged, and 3 is still reported while 4 is not. Disk full, a record without flags and an
    // unknown command give no message.
    struct Case {
        const char *name;
        int analog, ip;
        int32_t command;
        std::vector<uint8_t> record;
        std::string expected; // the "data" array, compact; empty for no message
    } cases[] = {
        {"motion on an analog device", 4, 0, HIK_MSG_ALARM_V30, v30(3, {0, 2}),
         R"([{"channel":0,"motion":1},{"channel":2,"motion":1}])"},
        {"video loss of a digital channel", 4, 4, HIK_MSG_ALARM_V30, v30(2, {32}), R"([{"channel":4,"video loss":1}])"},
        {"tampering", 4, 0, HIK_MSG_ALARM_V30, v30(6, {1}), R"([{"channel":1,"vt":1}])"},
        // An alarm input is reported by its own number, whichever relays it
        // switched: an NVR's inputs used to come out as negative channels.
        {"alarm input, first layout", 4, 0, HIK_MSG_ALARM, v1(0, 1, {1}), R"([{"channel":1,"io":1}])"},
        {"alarm input of an analog device", 4, 0, HIK_MSG_ALARM_V30, v30(0, {}, {0}, 2), R"([{"channel":2,"io":1}])"},
        {"alarm input of an NVR", 0, 8, HIK_MSG_ALARM_V30, v30(0, {}, {1}, 3), R"([{"channel":3,"io":1}])"},
        {"alarm input, first layout, NVR", 0, 8, HIK_MSG_ALARM, v1(0, 0, {}), R"([{"channel":0,"io":1}])"},
        {"alarm input the device does not have", 0, 8, HIK_MSG_ALARM_V30, v30(0, {}, {0}, 4), ""},
        {"disk full", 4, 0, HIK_MSG_ALARM_V30, v30(1, {0}), ""},
        {"no flag set", 4, 0, HIK_MSG_ALARM_V30, v30(3, {}), ""},
        {"another command", 4, 0, 0x9999, v30(3, {0}), ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        hiksdk::reset();
        rec.clear();
        hiksdk::device d = nvr(c.analog, c.ip);
        hiksdk::add_device(d);
        // The context is kept between the rows. Each login starts the connection again with the
        // channel counts of this row, on which the numbering of the alarms depends.
        ASSERT_TRUE(loginOk(d));
        hiksdk::send_message(d.address, d.port, c.command, c.record);
        // Read without waiting, so the callback has to have run by the time send_message returns.
        const auto got = rec.messagesNamed("OtherSDKAlarmStatus");
        if (c.expected.empty()) {
            EXPECT_TRUE(got.empty());
            continue;
        }
        ASSERT_EQ(got.size(), 1u);
        Json::StreamWriterBuilder w;
        // An empty indentation makes jsoncpp write everything on one line. It also keeps object
        // keys sorted, so "channel" comes first and the text can be compared as a whole.
        w["indentation"] = "";
        EXPECT_EQ(Json::writeString(w, got[0]["data"]), c.expected);
    }
    // A stopped connection hears no more alarms.
    ASSERT_EQ(sdk_stop_connection(kHik, context), 0);
    rec.clear();
    // The same kind of motion record gave a message in the first row, so silence here is due to
    // the stop and not to the record.
    hiksdk::send_message("127.0.0.1", 8000, HIK_MSG_ALARM_V30, v30(3, {0}));
    EXPECT_TRUE(rec.messagesNamed("OtherSDKAlarmStatus").empty());
}

TEST_F(HikRoad, DroppedDeviceReportsItsChannelsAndComesBack)
{
    // Two IP channels and no analog one: indexes 0 and 1 are SDK channels 33 and 34.
    hiksdk::device d = nvr(0, 2);
    d.media.erase(34); // the second camera has no signal
    hiksdk::add_device(d);
    ASSERT_TRUE(loginOk(d));

    simple_cmd_record cmd{};
    // An unserved command is tried first, to show that it returns -1 and sends no message before
    // the served one is sent.
    cmd.main_cmd = 612;
    EXPECT_EQ(sdk_send_simple_cmd(kHik, context, &cmd), -1) << "only the channel state command is served";
    EXPECT_TRUE(rec.messagesNamed("YdSDKChannelStatusEx").empty());
    cmd.main_cmd = 611;
    ASSERT_EQ(sdk_send_simple_cmd(kHik, context, &cmd), 0);
    auto states = rec.messagesNamed("YdSDKChannelStatusEx");
    ASSERT_EQ(states.size(), 1u);
    const Json::Value online = states[0]["channel status"];
    ASSERT_EQ(online.size(), 2u);
    EXPECT_EQ(online[0]["online"].asInt(), 1);
    EXPECT_EQ(online[0]["dwChannelNo"].asInt(), 33);
    EXPECT_EQ(online[1]["online"].asInt(), 0);
    // A channel without a signal keeps its place in the array, so the position still gives the
    // index, but its SDK number is left out.
    EXPECT_FALSE(online[1].isMember("dwChannelNo"));

    void *p = preview(0);
    ASSERT_NE(p, nullptr);
    // The handle is kept because the same stream is watched through the loss and the return of the
    // device.
    const int32_t handle = lastStream("live").handle;
    // Pictures must be flowing before the device is cut off, otherwise the pause below would prove
    // nothing.
    ASSERT_TRUE(hiksdk::wait_pictures(handle, 3, 5000));

    // Cleared so that the message counted next can only come from the device going away.
    rec.clear();
    hiksdk::set_online(d.address, d.port, false);
    states = rec.messagesNamed("YdSDKChannelStatusEx");
    ASSERT_EQ(states.size(), 1u);
    // Both entries are 0, the channel that had no signal before as well as the one that was
    // online.
    for (const auto &e : states[0]["channel status"])
        EXPECT_EQ(e["online"].asInt(), 0);
    // The count is a running total. Asking for three more leaves room for a picture that was
    // already on its way when the device dropped.
    const int stalled = hiksdk::stream(handle).pictures;
    EXPECT_FALSE(hiksdk::wait_pictures(handle, stalled + 3, 300)) << "no pictures while the device is away";

    rec.clear();
    hiksdk::set_online(d.address, d.port, true);
    states = rec.messagesNamed("YdSDKChannelStatusEx");
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states[0]["channel status"][0]["online"].asInt(), 1);
    // The preview was not started again. The old handle has to go on counting from the stalled
    // total.
    EXPECT_TRUE(hiksdk::wait_pictures(handle, stalled + 3, 5000)) << "the picture comes back";
    EXPECT_EQ(sdk_stop_preview(kHik, p), 0);
}

TEST_F(HikRoad, RestartingTheConnectionEndsTheFirstLoginAndItsSessions)
{
    hiksdk::device d = nvr(0, 1);
    hiksdk::add_device(d);
    ASSERT_TRUE(loginOk(d));
    // A preview left open across the restart shows what happens to the sessions of the first
    // start.
    void *p = preview(0);
    ASSERT_NE(p, nullptr);
    const int32_t first = lastStream("live").handle;
    // Drops the first "success", so that it cannot be taken for the answer to the second start.
    rec.clear();
    ASSERT_TRUE(loginOk(d));
    EXPECT_FALSE(hiksdk::stream(first).running) << "the first start's preview was stopped";
    // -5 is the answer for a handle the facade does not know, the same as for a null preview
    // handle.
    EXPECT_EQ(sdk_stop_preview(kHik, p), -5) << "and deleted";
    EXPECT_EQ(hiksdk::login_count(), 2);
    // A bad login text leaves the device stopped.
    EXPECT_EQ(sdk_start_connection(kHik, context, "[1]", &Recorder::onStatus, &Recorder::onMessage, nullptr, &rec), -3);
    EXPECT_EQ(sdk_start_connection(kHik, nullptr, "{}", nullptr, nullptr, nullptr, nullptr), -4);
    EXPECT_EQ(sdk_get_device_type(kHik, nullptr), -1);
    EXPECT_EQ(sdk_get_channel_count(kHik, nullptr), -1);
}

TEST_F(HikRoad, OperationsHikvisionDoesNotServeAnswerTheirFixedResults)
{
    hiksdk::device d = nvr(0, 1);
    hiksdk::add_device(d);
    ASSERT_TRUE(loginOk(d));
    // The play calls below get a live handle, so their -1 means "not served" and cannot be
    // confused with the -5 for a bad handle.
    void *p = preview(0);
    ASSERT_NE(p, nullptr);
    char buffer[64] = {};
    EXPECT_EQ(sdk_init(kHik, "{}"), -1);
    EXPECT_EQ(sdk_query_param(kHik, context, "{}", buffer, sizeof buffer), -1);
    EXPECT_EQ(sdk_set_param(kHik, context, "{}", "{}"), -1);
    EXPECT_EQ(sdk_start_async_query_param(kHik, context, nullptr), 0u);
    EXPECT_EQ(sdk_start_talk(kHik, context, "{}", nullptr, nullptr), nullptr);
    EXPECT_EQ(sdk_play_get_volume(kHik, p), -1);
    EXPECT_EQ(sdk_get_played_time(kHik, p), 0u);
    EXPECT_EQ(sdk_play_seek(kHik, p, "{}"), -1) << "a live preview does not seek";
    EXPECT_EQ(sdk_get_played_time_text(kHik, p, buffer, sizeof buffer), -1);
    // Null handles.
    EXPECT_EQ(sdk_get_device_info(kHik, nullptr, buffer, sizeof buffer), -4);
    EXPECT_EQ(sdk_stop_connection(kHik, nullptr), -4);
    EXPECT_EQ(sdk_get_analog_channel_count(kHik, nullptr), -1);
    EXPECT_EQ(sdk_send_simple_cmd(kHik, nullptr, nullptr), -1);
    EXPECT_EQ(sdk_switch_stream(kHik, nullptr, "{}"), -5);
    EXPECT_EQ(sdk_play_control(kHik, nullptr, "{}"), -5);
    EXPECT_EQ(sdk_play_open_sound(kHik, nullptr), -5);
    EXPECT_EQ(sdk_stop_download(kHik, nullptr), -5);
    EXPECT_EQ(sdk_stop_playback(kHik, nullptr), -5);
    EXPECT_EQ(sdk_destroy_device_context(kHik, nullptr), -4);
    preview_request r{};
    EXPECT_EQ(sdk_start_preview(kHik, &r), nullptr);
    // The preview still stops normally after all the refused calls.
    EXPECT_EQ(sdk_stop_preview(kHik, p), 0);
}

TEST_F(HikRoad, ScenarioTextDescribesTheDevices)
{
    // The path is pasted into the JSON text below as it is, so it must not hold characters that
    // JSON would need escaped, such as a quote.
    const std::string clip = media().live.toStdString();
    const std::string good = R"({"frame interval ms": 5, "devices": [{"address": "127.0.0.2", "port": 8001,
        "password": "pw", "ip channels": 2, "first digital": 33, "media": {"33": ")" + clip + R"("},
        "sub stream": [33], "records": [{"channel": 33, "begin": "2024-01-02 03:04:05",
        "end": "2024-01-02 03:04:08", "name": "f1", "media": ")" + clip + R"(", "type": 1}]}]})";
    std::string why;
    ASSERT_TRUE(hiksdk::load_scenario(good, &why)) << why;
    // This device is never registered. It only carries the address and credentials for logging in
    // to the one the scenario text created.
    hiksdk::device d;
    d.address = "127.0.0.2";
    d.port = 8001;
    d.password = "pw";
    ASSERT_TRUE(loginOk(d));
    EXPECT_EQ(sdk_get_channel_count(kHik, context), 2);
    void *p = preview(0, R"(, "stream type": "sub stream")");
    ASSERT_NE(p, nullptr) << "channel 33 has a sub stream";
    EXPECT_TRUE(hiksdk::wait_pictures(lastStream("live").handle, 2, 5000));
    EXPECT_EQ(preview(1), nullptr) << "channel 34 has no clip";
    // The times are given without leading zeros and still find the record, whose times come back
    // padded. The results are read right after the call returns.
    ASSERT_NE(sdk_search_record_by_day(kHik, context,
                                       R"({"channel": 0, "begin time": "2024-1-2 0:0:0", "end time": "2024-1-2 23:0:0"})",
                                       &Recorder::onResult, &rec),
              nullptr);
    ASSERT_EQ(rec.resultsCopy().size(), 2u);
    EXPECT_EQ(parse(rec.resultsCopy()[0])["time"].asString(), "2024-01-02 03:04:05 - 2024-01-02 03:04:08");
    // The record type 1 of the scenario comes out of the facade as 4.
    EXPECT_EQ(parse(rec.resultsCopy()[0])["type"].asUInt(), 4u);

    // Each text breaks one thing: the root is not an object, the devices are not a list, the port
    // is text, the analog count is 300, a media key is not a number, a record is incomplete, the
    // frame interval is 0.
    const char *bad[] = {
        "[]",
        R"({"devices": {}})",
        R"({"devices": [{"port": "8000"}]})",
        R"({"devices": [{"analog": 300}]})",
        R"({"devices": [{"media": {"one": "x"}}]})",
        R"({"devices": [{"records": [{"begin": "2024-01-02"}]}]})",
        R"({"frame interval ms": 0})",
    };
    for (const char *text : bad) {
        // Cleared for each text, so the reason given for an earlier one cannot satisfy the check.
        why.clear();
        EXPECT_FALSE(hiksdk::load_scenario(text, &why)) << text;
        EXPECT_FALSE(why.empty()) << text;
    }
}

TEST_F(HikRoad, LoginThatAnswersAfterTheStopIsGivenBack)
{
    hiksdk::device d = nvr(0, 1);
    hiksdk::add_device(d);
    // Which comes first, the answer or the stop, depends on timing, so the race is run five times.
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        rec.clear();
        rec.late = 0;
        rec.closed = false;
        const int before = hiksdk::login_count();
        // login returns without waiting for the answer, which lets the stop overtake it. loginOk
        // would wait and remove the race.
        ASSERT_EQ(login(d, d.password), 0);
        ASSERT_EQ(sdk_stop_connection(kHik, context), 0);
        // Set only once the stop has returned. From here on no callback may reach the recorder,
        // and late has to stay 0.
        rec.closed = true;
        // Whether the answer came before or after the stop, no login stays open
        // on the device and nothing reaches the stopped caller.
        ASSERT_TRUE(waitUntil([&] { return hiksdk::login_count() == before + 1; }));
        EXPECT_TRUE(waitUntil([&] { return hiksdk::open_logins() == 0; }));
        EXPECT_EQ(rec.late, 0);
    }
}

TEST_F(HikRoad, AnswerOfAnEarlierLoginDoesNotCountForTheNextOne)
{
    // The connection is started again with a wrong password; the answer of
    // the first start's login arrives only afterwards. It must neither make
    // the device logged in nor report "success" for the second start, and
    // the login it carries must be given back.
    hiksdk::device d = nvr(0, 2);
    hiksdk::add_device(d);
    ASSERT_TRUE(loginOk(d));
    auto *device = static_cast<ydhik::hik_device *>(context);
    // The callback and its user value are taken before the second start, so they are those of the
    // first one.
    const hik_login_callback answer = device->login.callback;
    void *const firstStart = device->login.user_value;
    ASSERT_NE(answer, nullptr);

    // The login the late answer stands for, still open in the SDK.
    hik_login_record sync{};
    std::snprintf(sync.address, sizeof sync.address, "%s", d.address.c_str());
    sync.port = d.port;
    std::snprintf(sync.user, sizeof sync.user, "%s", d.user.c_str());
    std::snprintf(sync.password, sizeof sync.password, "%s", d.password.c_str());
    hik_device_info_ex late{};
    // A second real login is opened with the right password, so the late answer carries an id that
    // is actually open and giving it back can be seen in open_logins.
    const int32_t lateId = NET_DVR_Login_V40(&sync, &late);
    ASSERT_GE(lateId, 0);

    rec.clear();
    ASSERT_EQ(login(d, "wrong-pw"), 0);
    ASSERT_TRUE(waitStatus("password error"));
    // The restart closed the first login and the wrong password opened none, which leaves just the
    // one made by hand.
    ASSERT_EQ(hiksdk::open_logins(), 1) << "only the late answer's login is open";

    // Calls the adapter as the SDK would, with a result of 1 for success but the user value of the
    // first start. It runs on this thread, so the checks can follow without waiting.
    answer(lateId, 1, &late, firstStart);

    EXPECT_EQ(rec.statusTexts(), std::vector<std::string>{"password error"});
    EXPECT_FALSE(device->logged_in.load());
    // -1 is the id of a device that is not logged in; the id of the late answer must not be
    // stored.
    EXPECT_EQ(device->user_id.load(), -1);
    EXPECT_EQ(sdk_get_channel_count(kHik, context), 0);
    EXPECT_EQ(hiksdk::open_logins(), 0) << "the late login is given back";
}
