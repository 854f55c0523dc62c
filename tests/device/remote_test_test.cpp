// Remote tests of a device context: the input records the simulated device
// receives per test type, the reply records turned into JSON, and the
// extended e-mail test stopped with its kept handle.

#include "device_fixture.h"

#include "param_remote_test.h"
#include "wrapper_context.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace devtest;
using yd::test::waitUntil;

namespace {

std::string bytesOfHex(const QString &hex)
{
    return QByteArray::fromHex(hex.toLatin1()).toStdString();
}

uint32_t word(const std::string &b, size_t off)
{
    uint32_t v = 0;
    for (size_t i = 0; i < 4 && off + i < b.size(); ++i)
        v |= uint32_t(uint8_t(b[off + i])) << (8 * i);
    return v;
}

std::string field(const std::string &b, size_t off, size_t width)
{
    return off + width <= b.size() ? b.substr(off, width) : std::string();
}

// A text field as the device sees it: the text cut at the width, NUL-padded.
std::string padded(const std::string &text, size_t width)
{
    std::string out = text.substr(0, width);
    out.resize(width, '\0');
    return out;
}

// Collects what reaches the remote-test callback.
struct TestReplies {
    std::mutex mu;
    std::vector<std::pair<int, Json::Value>> seen;
    static void onResult(int kind, const char *text, void *user)
    {
        auto *r = static_cast<TestReplies *>(user);
        std::lock_guard<std::mutex> g(r->mu);
        r->seen.emplace_back(kind, parse(text ? text : ""));
    }
    size_t count()
    {
        std::lock_guard<std::mutex> g(mu);
        return seen.size();
    }
    std::vector<Json::Value> of(int kind)
    {
        std::lock_guard<std::mutex> g(mu);
        std::vector<Json::Value> out;
        for (const auto &s : seen)
            if (s.first == kind)
                out.push_back(s.second);
        return out;
    }
};

class RemoteTests : public SimDevice {
protected:
    int start(int type, const std::string &json)
    {
        return sdk_start_remote_test(0, context, type, json.c_str(), &TestReplies::onResult, &replies);
    }
    QJsonArray sent() { return stats()["remote_tests"].toArray(); }
    // The last test the device received, once it has `count` of them.
    QJsonObject lastSent(int count)
    {
        QJsonArray all;
        waitUntil([&] { return (all = sent()).size() >= count; });
        return all.size() >= count ? all[count - 1].toObject() : QJsonObject();
    }
    TestReplies replies;
};

TEST_F(RemoteTests, InputRecordsByTestType)
{
    ASSERT_TRUE(startSim());
    ASSERT_TRUE(login());
    const std::string smtp40 = "smtp.a-rather-long-mail-server.example";
    ASSERT_EQ(smtp40.size(), 38u);
    const std::string smtp = smtp40 + "xx"; // 40 characters
    using Check = std::function<void(const std::string &)>;
    struct Case {
        const char *what;
        int type;
        std::string json;
        size_t size;
        int timeout;
        bool ex;
        Check check;
    } cases[] = {
        {"e-mail test: texts cut at 36, the recipient in both of its fields, absent keys stay 0", 301,
         "{\"SSLSwitch\": 1, \"Port\": 465, \"SMTP\": \"" + smtp + "\", \"RecvEmail\": \"to@example.com\","
         " \"TestType\": 2, \"StopTest\": null, \"username\": \"me\"}",
         308, 60000, true, [&](const std::string &b) {
             EXPECT_EQ(word(b, 0) & 0xffff, 1u);
             EXPECT_EQ(word(b, 2) & 0xffff, 465u);
             EXPECT_EQ(field(b, 4, 36), smtp.substr(0, 36));
             EXPECT_EQ(field(b, 40, 36), padded("", 36));
             EXPECT_EQ(field(b, 76, 36), padded("to@example.com", 36));
             EXPECT_EQ(field(b, 164, 36), padded("to@example.com", 36));
             EXPECT_EQ(uint8_t(b[148]), 2);
             EXPECT_EQ(uint8_t(b[149]), 0);
             EXPECT_EQ(field(b, 272, 36), padded("me", 36));
         }},
        {"long e-mail test: a 40-character server is copied whole", 427,
         "{\"SMTP\": \"" + smtp + "\", \"RecvEmail\": \"to@example.com\", \"RecvEmail_2\": \"cc@example.com\"}", 1044,
         60000, true, [&](const std::string &b) {
             EXPECT_EQ(field(b, 4, 128), padded(smtp, 128));
             EXPECT_EQ(field(b, 260, 128), padded("to@example.com", 128));
             EXPECT_EQ(field(b, 532, 128), padded("to@example.com", 128));
             EXPECT_EQ(field(b, 788, 128), padded("cc@example.com", 128));
         }},
        {"DDNS: the address as an integer, the optional keys only when present", 302,
         "{\"ServerAddr\": 3, \"HostName\": \"cam\", \"UserPW\": \"pw\", \"s8UseDDNS\": 1, \"s8IpType\": null,"
         " \"s8UserUrl\": \"http://ddns.example\"}",
         252, 12000, false, [](const std::string &b) {
             EXPECT_EQ(uint8_t(b[0]), 3);
             EXPECT_EQ(field(b, 1, 36), padded("cam", 36));
             EXPECT_EQ(field(b, 73, 36), padded("pw", 36));
             EXPECT_EQ(uint8_t(b[111]), 1);
             EXPECT_EQ(uint8_t(b[112]), 0);
             EXPECT_EQ(field(b, 124, 128), padded("http://ddns.example", 128));
         }},
        {"disk format", 309, "{\"HddBitmap\": 4, \"ChBitmap\": 4294967295}", 20, 10000, false,
         [](const std::string &b) {
             EXPECT_EQ(word(b, 0), 4u);
             EXPECT_EQ(word(b, 4), 0xffffffffu);
         }},
        {"cloud activation without its message has no input", 321, "{}", 0, 30000, false, nullptr},
        {"cloud activation with its message", 321, "{\"RetMsgInfo\": \"hello\"}", 504, 30000, false,
         [](const std::string &b) { EXPECT_EQ(field(b, 4, 6), std::string("hello\0", 6)); }},
        {"FTP test", 323, "{\"FtpIpAddr\": \"10.0.0.9\", \"FtpPort\": 2121, \"FtpLoginPwd\": \"secret\"}", 128, 60000,
         false, [](const std::string &b) {
             EXPECT_EQ(field(b, 0, 36), padded("10.0.0.9", 36));
             EXPECT_EQ(word(b, 36), 2121u);
             EXPECT_EQ(field(b, 76, 36), padded("secret", 36));
         }},
        {"camera reboot: the extended mask from the first elements, reals cut", 329,
         "{\"ChannelMask\": 3, \"ChannelMask_EX\": [1, 2.7, -1]}", 48, 10000, false, [](const std::string &b) {
             EXPECT_EQ(word(b, 0), 48u);
             EXPECT_EQ(word(b, 4), 3u);
             EXPECT_EQ(word(b, 16), 1u);
             EXPECT_EQ(word(b, 20), 2u);
             EXPECT_EQ(word(b, 24), 0xffffffffu);
             EXPECT_EQ(word(b, 28), 0u);
         }},
        {"maintenance mode 2", 334, "{\"mode\": 2, \"ChannelMask\": 9, \"type\": 4, \"caption\": \"x\"}", 144, 6000,
         false, [](const std::string &b) {
             EXPECT_EQ(word(b, 0), 144u);
             EXPECT_EQ(uint8_t(b[4]), 2);
             EXPECT_EQ(word(b, 8), 9u);
             EXPECT_EQ(uint8_t(b[12]), 4);
         }},
        {"maintenance mode 0", 334, "{\"mode\": 0, \"caption\": \"fan\", \"RepaireType\": 5, \"ErrorType\": 6}", 144,
         6000, false, [](const std::string &b) {
             EXPECT_EQ(field(b, 8, 128), padded("fan", 128));
             EXPECT_EQ(uint8_t(b[136]), 5);
             EXPECT_EQ(uint8_t(b[137]), 6);
         }},
        {"zero-channel status: 32 zero bytes", 336, "{\"anything\": 1}", 32, 10000, false,
         [](const std::string &b) { EXPECT_EQ(b, std::string(32, '\0')); }},
        {"remote check", 337, "{\"ReqType\": 7, \"ReqSubType\": 8}", 32, 10000, false, [](const std::string &b) {
             EXPECT_EQ(uint8_t(b[0]), 7);
             EXPECT_EQ(uint8_t(b[1]), 8);
         }},
        {"address test: cut at 32", 365, "{\"IP\": \"" + std::string(40, '1') + "\"}", 72, 10000, false,
         [](const std::string &b) {
             EXPECT_EQ(field(b, 8, 32), std::string(32, '1'));
             EXPECT_EQ(uint8_t(b[40]), 0);
         }},
        {"join a wireless network", 421, "{\"ssid\": \"office\", \"pskValue\": \"k3y\"}", 236, 60000, false,
         [](const std::string &b) {
             EXPECT_EQ(field(b, 0, 36), padded("office", 36));
             EXPECT_EQ(field(b, 200, 36), padded("k3y", 36));
         }},
        {"channel pairing", 422, "{\"channel\": 5}", 24, 60000, false, [](const std::string &b) {
             EXPECT_EQ(word(b, 0), 24u);
             EXPECT_EQ(word(b, 4), 5u);
         }},
        {"AI request, sub-type 0", 436, "{\"subType\": 0, \"type\": 2}", 16, 12000, false,
         [](const std::string &b) { EXPECT_EQ(word(b, 8), 2u); }},
        {"AI request, sub-type 1 type 3", 436,
         "{\"subType\": 1, \"type\": 3, \"paramAlgName\": \"lpd\", \"algParam\": \"{\\\"a\\\":1}\"}", 261152, 12000,
         false, [](const std::string &b) {
             EXPECT_EQ(word(b, 8), 3u);
             EXPECT_EQ(uint8_t(b[12]), 1);
             EXPECT_EQ(word(b, 16), 7u);
             EXPECT_EQ(field(b, 24, 8), padded("lpd", 8));
             EXPECT_EQ(field(b, 32, 8), padded("{\"a\":1}", 8));
         }},
        {"AI request, sub-type 1 type 1: four mode blocks", 436,
         "{\"subType\": 1, \"type\": 1, \"modeParam\": [{\"type\": 9, \"param\": \"p0\"}, {}, {\"type\": 4}]}",
         261152, 12000, false, [](const std::string &b) {
             EXPECT_EQ(word(b, 20), 9u);
             EXPECT_EQ(field(b, 24, 3), std::string("p0\0", 3));
             EXPECT_EQ(word(b, 540), 0u);
             EXPECT_EQ(word(b, 1060), 4u);
         }},
        {"statistics: the start date split at its dashes", 710,
         "{\"startTime\": \"2024-5-7\", \"alarmType\": 1, \"reportType\": 2, \"censusType\": 3, \"channel\": 6}", 24,
         10000, false, [](const std::string &b) {
             EXPECT_EQ(word(b, 0) & 0xffff, 2024u);
             EXPECT_EQ(uint8_t(b[2]), 5);
             EXPECT_EQ(uint8_t(b[3]), 7);
             EXPECT_EQ(uint8_t(b[16]), 1);
             EXPECT_EQ(uint8_t(b[17]), 2);
             EXPECT_EQ(uint8_t(b[18]), 3);
             EXPECT_EQ(word(b, 20), 6u);
         }},
        {"PIR flags: the mask of every channel", 723, "{}", 36, 10000, false, [](const std::string &b) {
             EXPECT_EQ(word(b, 0), 36u);
             EXPECT_EQ(b.substr(4), std::string(32, '\xff'));
         }},
        {"firmware check", 626, "{}", 0, 12000, false, nullptr},
        {"new e-mail test, extended", 413, "{\"Port\": 25}", 308, 60000, true,
         [](const std::string &b) { EXPECT_EQ(word(b, 2) & 0xffff, 25u); }},
        {"camera defaults: the channel mask", 330, "{\"ChannelMask\": 6}", 48, 10000, false,
         [](const std::string &b) {
             EXPECT_EQ(word(b, 0), 48u);
             EXPECT_EQ(word(b, 4), 6u);
             EXPECT_EQ(word(b, 16), 0u) << "no extended mask without its key";
         }},
        {"add every device", 312, "{}", 0, 10000, false, nullptr},
        {"cloud check", 327, "{}", 0, 6000, false, nullptr},
        {"one-key camera add", 333, "{}", 0, 10000, false, nullptr},
        {"automatic logout", 366, "{}", 0, 30000, false, nullptr},
        {"delete the log", 367, "{}", 0, 10000, false, nullptr},
        {"DDNS id", 403, "{}", 0, 60000, false, nullptr},
        {"wireless scan", 420, "{}", 0, 60000, false, nullptr},
        {"stream bandwidth", 425, "{}", 0, 60000, false, nullptr},
        {"SD card alarm", 438, "{}", 0, 10000, false, nullptr},
        {"reboot waits without limit", 303, "{}", 0, 0, false, nullptr},
    };
    int count = 0;
    for (const auto &c : cases) {
        EXPECT_EQ(start(c.type, c.json), 0) << c.what;
        const QJsonObject got = lastSent(++count);
        ASSERT_EQ(got["type"].toInt(), c.type) << c.what;
        const std::string input = bytesOfHex(got["input_hex"].toString());
        EXPECT_EQ(input.size(), c.size) << c.what;
        EXPECT_EQ(got["timeout"].toInt(), c.timeout) << c.what;
        EXPECT_EQ(got["ex"].toBool(), c.ex) << c.what;
        if (c.check && input.size() == c.size) {
            SCOPED_TRACE(c.what);
            c.check(input);
        }
    }
    // Types no row handles, and an AI sub-type other than 0 and 1, send the
    // all-zero request, which the SDK refuses: the test is not started.
    for (const auto &t : {std::make_pair(999, "{}"), std::make_pair(436, "{\"subType\": 2}")}) {
        EXPECT_EQ(start(t.first, t.second), -1) << t.first;
    }
    EXPECT_EQ(start(309, "not json"), -3);
    EXPECT_EQ(sent().size(), count);
}

TEST_F(RemoteTests, RepliesOfTheSimulatedDevice)
{
    ASSERT_TRUE(startSim({{"firmware_status", 3}, {"check_value", -2}, {"remote_retval", 5},
                          {"remote_msg", "done"}}));
    ASSERT_TRUE(login());
    ASSERT_EQ(start(626, "{}"), 0);
    ASSERT_EQ(start(309, "{\"HddBitmap\": 4}"), 0);
    ASSERT_EQ(start(337, "{\"ReqType\": 7, \"ReqSubType\": 8}"), 0);
    ASSERT_EQ(start(420, "{}"), 0);
    ASSERT_EQ(start(302, "{}"), 0);
    ASSERT_TRUE(waitUntil([&] { return replies.count() >= 7; }));
    auto firmware = replies.of(626);
    ASSERT_EQ(firmware.size(), 1u);
    EXPECT_EQ(firmware[0]["status"].asInt(), 3);
    // The disk format reports its progress until done.
    auto format = replies.of(309);
    ASSERT_EQ(format.size(), 3u);
    EXPECT_EQ(format[0]["HddNO"].asUInt(), 2u);
    EXPECT_EQ(format[1]["Process"].asUInt(), 50u);
    EXPECT_EQ(format[2]["Process"].asUInt(), 100u);
    EXPECT_EQ(format[2]["State"].asUInt(), 0u);
    auto check = replies.of(337);
    ASSERT_EQ(check.size(), 1u);
    EXPECT_EQ(check[0]["MainType"].asUInt(), 7u);
    EXPECT_EQ(check[0]["SubType"].asUInt(), 8u);
    EXPECT_EQ(check[0]["RetValue"].asInt(), -2);
    auto scan = replies.of(420);
    ASSERT_EQ(scan.size(), 1u);
    EXPECT_EQ(scan[0]["COUNT"].asInt(), 2);
    ASSERT_EQ(scan[0]["DATA"].size(), 2u);
    EXPECT_EQ(scan[0]["DATA"][0]["ssid"].asString(), "office");
    EXPECT_EQ(scan[0]["DATA"][1]["security"].asString(), "NONE");
    EXPECT_EQ(scan[0]["DATA"][1]["rssi"].asInt(), -71);
    auto ddns = replies.of(302);
    ASSERT_EQ(ddns.size(), 1u);
    EXPECT_EQ(ddns[0]["RetVal"].asInt(), 5);
    EXPECT_EQ(ddns[0]["RetMsg"].asString(), "done");
}

TEST_F(RemoteTests, RawRepliesThroughTheStandIn)
{
    // A 425 reply longer than its 24 bytes is cut; an empty 425 and 420
    // still report; an empty reply of another type reports nothing.
    std::string bw(40, '\0');
    bw[8] = 100;
    bw[16] = 30;
    bw[24] = 99; // past the record
    const QString hex425 = QString::fromLatin1(QByteArray::fromStdString(bw).toHex());
    ASSERT_TRUE(startSim({{"remote_test_replies",
                           QJsonObject{{"425", QJsonArray{hex425, ""}}, {"420", QJsonArray{""}},
                                       {"367", QJsonArray{"", "0000000009000000"}}}}}));
    ASSERT_TRUE(login());
    ASSERT_EQ(start(425, "{}"), 0);
    ASSERT_EQ(start(420, "{}"), 0);
    ASSERT_EQ(start(367, "{}"), 0);
    ASSERT_TRUE(waitUntil([&] { return replies.of(367).size() == 1; }));
    auto bandwidth = replies.of(425);
    ASSERT_EQ(bandwidth.size(), 2u);
    EXPECT_EQ(bandwidth[0]["TotalBandWidth"].asDouble(), 100.0);
    EXPECT_EQ(bandwidth[0]["UsedBandWidth"].asDouble(), 30.0);
    EXPECT_EQ(bandwidth[1]["TotalBandWidth"].asDouble(), 0.0);
    auto scan = replies.of(420);
    ASSERT_EQ(scan.size(), 1u);
    EXPECT_EQ(scan[0]["COUNT"].asInt(), 0);
    EXPECT_FALSE(scan[0].isMember("DATA"));
    EXPECT_EQ(replies.of(367)[0]["RetVal"].asInt(), 9);
}

TEST_F(RemoteTests, EmailTestIsStoppedWithItsKeptHandle)
{
    ASSERT_TRUE(startSim());
    ASSERT_TRUE(login());
    // A stop before any extended start passes 0.
    ASSERT_EQ(start(412, "{\"StopTest\": 1}"), 0);
    ASSERT_EQ(start(301, "{\"RecvEmail\": \"to@example.com\"}"), 0);
    ASSERT_EQ(start(302, "{}"), 0);
    ASSERT_EQ(start(412, "{\"StopTest\": 1}"), 0);
    QJsonArray stops;
    ASSERT_TRUE(waitUntil([&] { return (stops = stats()["remote_test_stops"].toArray()).size() == 2; }));
    const QJsonArray tests = sent();
    ASSERT_EQ(tests.size(), 2);
    EXPECT_TRUE(tests[0].toObject()["ex"].toBool());
    const int handle = tests[0].toObject()["test"].toInt();
    EXPECT_GT(handle, 0);
    EXPECT_EQ(stops[0].toObject()["test"].toInt(), 0);
    EXPECT_EQ(stops[1].toObject()["test"].toInt(), handle);
    EXPECT_EQ(stops[1].toObject()["type"].toInt(), 412);
    const std::string stopInput = bytesOfHex(stops[1].toObject()["input_hex"].toString());
    ASSERT_EQ(stopInput.size(), 308u);
    EXPECT_EQ(uint8_t(stopInput[149]), 1);
    auto *c = static_cast<ydw::wrapper_device_context *>(context);
    EXPECT_EQ(c->remote_test->exHandle, handle);
}

TEST_F(RemoteTests, AReplyReachesTheCallerThatStartedItsTest)
{
    // The DDNS test's reply comes only after another caller started a disk
    // format: it still goes to the DDNS test's caller, and the format's
    // caller gets only its own replies.
    ASSERT_TRUE(startSim({{"remote_test_hold", true}}));
    ASSERT_TRUE(login());
    TestReplies ddnsCaller;
    ASSERT_EQ(sdk_start_remote_test(0, context, 302, "{}", &TestReplies::onResult, &ddnsCaller), 0);
    ASSERT_TRUE(waitUntil([&] { return sent().size() == 1; }));
    sim.command("sdk", "set", QJsonObject{{"config", QJsonObject{{"remote_test_hold", false}}}});
    ASSERT_EQ(start(309, "{\"HddBitmap\": 1}"), 0);
    ASSERT_TRUE(waitUntil([&] { return replies.of(309).size() == 3 && ddnsCaller.count() == 1; }));
    EXPECT_EQ(ddnsCaller.of(302).size(), 1u);
    EXPECT_EQ(replies.of(302).size(), 0u) << "the later caller never sees the earlier test's reply";
    EXPECT_EQ(replies.count(), 3u);
}

TEST_F(RemoteTests, AValueOfTheWrongKindRefusesTheTestBeforeTheDeviceSeesIt)
{
    ASSERT_TRUE(startSim());
    ASSERT_TRUE(login());
    const struct {
        int type;
        const char *json;
        const char *why;
    } cases[] = {
        {301, R"({"Port": "465"})", "a text where a number belongs"},
        {427, R"({"SMTP": {"host": "mail"}})", "an object where a text belongs"},
        {302, R"({"UserPW": ["pw"]})", "an array where a text belongs"},
        {309, R"({"HddBitmap": {"disk": 1}})", "an object where a number belongs"},
        {321, R"({"RetMsgInfo": {"text": "x"}})", "an object as the message"},
        {329, R"({"ChannelMask_EX": 5})", "a number where an array belongs"},
        {330, R"({"ChannelMask_EX": [1, "2"]})", "a text inside the channel array"},
        {334, R"({"mode": 0, "caption": [1]})", "an array where a caption belongs"},
        {436, R"({"subType": 1, "type": 1, "modeParam": [7]})", "a number where a mode object belongs"},
        {436, R"({"subType": "1"})", "a text as the sub-type"},
        {710, R"({"startTime": ["2024-5-7"]})", "an array as the start date"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(start(c.type, c.json), -1) << c.why;
    // The device received none of them: the first test it sees is the next
    // one, whose numeric password goes out as its text.
    ASSERT_EQ(start(302, R"({"HostName": "cam", "UserPW": 123456})"), 0);
    const QJsonObject first = lastSent(1);
    EXPECT_EQ(first["type"].toInt(), 302);
    EXPECT_EQ(sent().size(), 1);
    const std::string ddns = bytesOfHex(first["input_hex"].toString());
    EXPECT_EQ(field(ddns, 73, 36), padded("123456", 36));
}

TEST_F(RemoteTests, ACallerWhoseStartFailedDoesNotTakeAnEarlierCallersReply)
{
    ASSERT_TRUE(startSim({{"remote_test_hold", true}}));
    ASSERT_TRUE(login());
    TestReplies first;
    ASSERT_EQ(sdk_start_remote_test(0, context, 302, "{}", &TestReplies::onResult, &first), 0);
    ASSERT_TRUE(waitUntil([&] { return sent().size() == 1; }));
    // A second caller of the same test type whose start is refused.
    EXPECT_EQ(start(302, R"({"HostName": [5]})"), -1);
    sim.command("sdk", "set", QJsonObject{{"config", QJsonObject{{"remote_test_hold", false}}}});
    ASSERT_EQ(start(309, "{}"), 0);
    ASSERT_TRUE(waitUntil([&] { return replies.of(309).size() >= 1 && first.count() == 1; }));
    EXPECT_EQ(first.of(302).size(), 1u) << "the reply of the running test goes to the caller that started it";
    EXPECT_EQ(replies.of(302).size(), 0u);
}

TEST_F(RemoteTests, NotLoggedInStartsNothing)
{
    context = sdk_create_device_context(0);
    // No connection: the plain test fails; the extended ones report started
    // whatever the SDK answered.
    EXPECT_EQ(start(626, "{}"), -1);
    EXPECT_EQ(start(301, "{}"), 0);
    EXPECT_EQ(static_cast<ydw::wrapper_device_context *>(context)->remote_test->exHandle, 0);
}

// ---- reply records, given straight to the reply callback -----------------------

struct ReplyCase {
    const char *what;
    int type;
    std::string reply;
    bool reported;
    std::function<void(const Json::Value &)> check;
};

std::string le32(int32_t v)
{
    std::string s(4, '\0');
    std::memcpy(&s[0], &v, 4);
    return s;
}

std::string wifiItem(const std::string &ssid, int32_t rssi)
{
    std::string item(236, '\0');
    item.replace(0, ssid.size(), ssid);
    item.replace(36, 5, "aa:bb");
    item.replace(196, 4, le32(rssi));
    return item;
}

std::string pirRecords(int32_t length, int count, size_t total = 0)
{
    std::string out;
    for (int i = 0; i < count; ++i) {
        std::string rec(size_t(std::max(length, 4)), '\0');
        rec.replace(0, 4, le32(length));
        if (rec.size() > 280)
            rec[280] = char(i + 1);
        out += rec;
    }
    if (total)
        out.resize(total, '\0');
    return out;
}

TEST(RemoteTestReplies, RecordsTurnIntoJsonByType)
{
    const ReplyCase cases[] = {
        {"firmware check", 626, le32(0) + le32(1), true, [](const Json::Value &v) {
             EXPECT_EQ(v["status"].asInt(), 1);
             EXPECT_EQ(v.size(), 1u);
         }},
        {"a short reply leaves the rest zero", 337, std::string("\x07", 1), true, [](const Json::Value &v) {
             EXPECT_EQ(v["MainType"].asUInt(), 7u);
             EXPECT_EQ(v["RetValue"].asInt(), 0);
         }},
        {"signed and unsigned bytes", 321, std::string("\xff\xfe\0\0ok", 6), true, [](const Json::Value &v) {
             EXPECT_EQ(v["InfoFlag"].asInt(), -1);
             EXPECT_EQ(v["ErrCode"].asInt(), -2);
             EXPECT_EQ(v["RetMsg"].asString(), "ok");
         }},
        {"a text filling its field ends with the field", 403, std::string(36, 'D') + le32(-5) + "tail", true,
         [](const Json::Value &v) {
             EXPECT_EQ(v["RetMsg"].asString(), std::string(36, 'D'));
             EXPECT_EQ(v["ErrCode"].asInt(), -5);
         }},
        {"a text filling the whole buffer ends with the buffer", 555, le32(1) + std::string(600, 'x'), true,
         [](const Json::Value &v) {
             EXPECT_EQ(v["RetVal"].asInt(), 1);
             EXPECT_EQ(v["RetMsg"].asString(), std::string(500, 'x'));
         }},
        {"an empty reply of another type reports nothing", 626, "", false, nullptr},
        {"an empty one-key camera add still reports", 333, "", true, [](const Json::Value &v) {
             EXPECT_EQ(v["RetVal"].asInt(), 0);
             EXPECT_EQ(v["RetMsg"].asString(), "");
         }},
        {"an empty bandwidth reply still reports", 425, "", true,
         [](const Json::Value &v) { EXPECT_EQ(v["UsedBandWidth"].asDouble(), 0.0); }},
        {"two networks", 420, wifiItem("home", -50) + wifiItem(std::string(40, 'S'), -80), true,
         [](const Json::Value &v) {
             EXPECT_EQ(v["COUNT"].asInt(), 2);
             ASSERT_EQ(v["DATA"].size(), 2u);
             EXPECT_EQ(v["DATA"][0]["ssid"].asString(), "home");
             EXPECT_EQ(v["DATA"][0]["mac"].asString(), "aa:bb");
             EXPECT_EQ(v["DATA"][0]["rssi"].asInt(), -50);
             // The ssid field has no NUL: it ends at its 36 bytes, not in the next field.
             EXPECT_EQ(v["DATA"][1]["ssid"].asString(), std::string(36, 'S'));
         }},
        {"a partial network item is not read", 420, wifiItem("home", -50) + std::string(100, 'z'), true,
         [](const Json::Value &v) {
             EXPECT_EQ(v["COUNT"].asInt(), 1);
             EXPECT_EQ(v["DATA"].size(), 1u);
         }},
        {"an empty scan", 420, "", true, [](const Json::Value &v) {
             EXPECT_EQ(v["COUNT"].asInt(), 0);
             EXPECT_FALSE(v.isMember("DATA"));
         }},
        {"PIR flags of three records", 723, pirRecords(300, 3), true, [](const Json::Value &v) {
             ASSERT_EQ(v["PirFlag"].size(), 3u);
             EXPECT_EQ(v["PirFlag"][2].asUInt(), 3u);
         }},
        {"PIR: a trailing partial record is not read", 723, pirRecords(300, 2, 700), true,
         [](const Json::Value &v) { EXPECT_EQ(v["PirFlag"].size(), 2u); }},
        {"PIR: record length 0 is rejected, not walked forever", 723, pirRecords(0, 1, 600), false, nullptr},
        {"PIR: a negative record length is rejected", 723, pirRecords(-8, 1, 600), false, nullptr},
        {"PIR: records too short to hold the flag are rejected", 723, pirRecords(100, 6), false, nullptr},
        {"PIR: a record of 280 bytes ends before its flag", 723, pirRecords(280, 2), false, nullptr},
        {"PIR: a record of 281 bytes holds its flag as its last byte", 723, pirRecords(281, 2), true,
         [](const Json::Value &v) {
             ASSERT_EQ(v["PirFlag"].size(), 2u);
             EXPECT_EQ(v["PirFlag"][1].asUInt(), 2u);
         }},
        {"PIR: a record longer than the reply is rejected", 723, pirRecords(300, 1).substr(0, 290), false, nullptr},
        {"PIR: a reply too short for a length", 723, "ab", false, nullptr},
        {"statistics", 710, std::string("\x02\x01\0\0", 4) + le32(6) + le32(11) + std::string(124, '\0') + le32(-3),
         true, [](const Json::Value &v) {
             EXPECT_EQ(v["alarmType"].asUInt(), 2u);
             EXPECT_EQ(v["channel"].asUInt(), 6u);
             ASSERT_EQ(v["report"].size(), 32u);
             EXPECT_EQ(v["report"][0]["item"].asInt(), 11);
             EXPECT_EQ(v["reportExt"][0]["item"].asInt(), -3);
             EXPECT_TRUE(v["filename"].asBool());
         }},
        {"AI status of sub-type 0 type 2", 436,
         le32(0) + le32(0) + le32(2) + le32(0) + le32(2) + le32(0) + "lpd" + std::string(61, '\0') + le32(1), true,
         [](const Json::Value &v) {
             EXPECT_EQ(v["subType"].asUInt(), 0u);
             EXPECT_EQ(v["type"].asInt(), 2);
             EXPECT_EQ(v["alg_num"].asInt(), 2);
             ASSERT_EQ(v["statusParam"].size(), 8u);
             EXPECT_EQ(v["statusParam"][0]["alg_list"].asString(), "lpd");
             EXPECT_EQ(v["statusParam"][0]["alg_status"].asInt(), 1);
         }},
        {"AI reply of sub-type 1 has no type members", 436, le32(0) + le32(0) + le32(0) + std::string("\x01", 1),
         true, [](const Json::Value &v) {
             EXPECT_EQ(v["subType"].asUInt(), 1u);
             EXPECT_FALSE(v.isMember("CtrlAlgName"));
         }},
        {"zero-channel state", 336,
         le32(40) + std::string("\x06\x00\0\0", 4) + std::string("\x05\x07", 2) + std::string(29, '\0') + "\x1f",
         true, [](const Json::Value &v) {
             EXPECT_EQ(v["SplitMode"].asUInt(), 6u);
             EXPECT_EQ(v["PreviewMode"].asUInt(), 0u);
             ASSERT_EQ(v["ChnList"].size(), 32u);
             EXPECT_EQ(v["ChnList"][0].asUInt(), 5u);
             EXPECT_EQ(v["ChnList"][1].asUInt(), 7u);
             EXPECT_EQ(v["ChnList"][31].asUInt(), 31u);
         }},
        {"a zero-channel record cut short is refused, not read as split 0", 336,
         le32(40) + std::string("\x06\x01\0\0", 4) + std::string(31, '\x02'), false, nullptr},
        {"a zero-channel record of its size word only is refused", 336, le32(40), false, nullptr},
        {"automatic logout has no members", 366, "x", true,
         [](const Json::Value &v) { EXPECT_TRUE(v.isObject() && v.empty()); }},
    };
    for (const auto &c : cases) {
        Json::Value v;
        const bool reported = ydw::remote_test_reply_json(c.type, c.reply.data(), int(c.reply.size()), v);
        EXPECT_EQ(reported, c.reported) << c.what;
        if (reported && c.check) {
            SCOPED_TRACE(c.what);
            c.check(v);
        }
    }
    Json::Value v;
    EXPECT_FALSE(ydw::remote_test_reply_json(420, nullptr, 0, v)); // no data at all
}

TEST(RemoteTestReplies, CallbackReachesTheContextsCallbackOnce)
{
    void *context = sdk_create_device_context(0);
    auto *c = static_cast<ydw::wrapper_device_context *>(context);
    TestReplies replies;
    // A start that fails (no connection) started nothing: no reply of that
    // type is taken for its caller's.
    EXPECT_EQ(sdk_start_remote_test(0, context, 626, "{}", &TestReplies::onResult, &replies), -1);
    const std::string reply = le32(0) + le32(4);
    ydw::remote_test_reply_callback(626, reply.data(), int(reply.size()), c->remote_test);
    EXPECT_EQ(replies.count(), 0u);
    // An extended start reports started whatever the SDK answered: its
    // caller hears the replies of its type.
    ASSERT_EQ(sdk_start_remote_test(0, context, 301, "{}", &TestReplies::onResult, &replies), 0);
    const std::string mailReply = le32(4) + "sent";
    // The test type is taken as 16 bits.
    ydw::remote_test_reply_callback(301 + 65536, mailReply.data(), int(mailReply.size()), c->remote_test);
    ydw::remote_test_reply_callback(301, mailReply.data(), int(mailReply.size()), nullptr); // no user: nothing
    EXPECT_EQ(c->remote_test->onTestReply(301, nullptr, 8), 0);
    EXPECT_EQ(c->remote_test->onTestReply(301, mailReply.data(), 0), 0);
    ASSERT_EQ(replies.count(), 1u);
    EXPECT_EQ(replies.of(301)[0]["RetVal"].asInt(), 4);
    EXPECT_EQ(replies.of(301)[0]["RetMsg"].asString(), "sent");
    // Without a device context nothing starts and nothing is reported.
    ydw::CParamRemoteTest orphan(nullptr);
    EXPECT_EQ(orphan.startTest(626, Json::Value(Json::objectValue)), -1);
    EXPECT_EQ(orphan.onTestReply(626, reply.data(), int(reply.size())), 1);
    EXPECT_EQ(replies.count(), 1u);
    sdk_destroy_device_context(0, context);
}

} // namespace
