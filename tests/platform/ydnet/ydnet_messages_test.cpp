// What devices and LAN hosts send to the network SDK stand-in: members of
// the wrong type or range are refused, never thrown on or cut to fit.

#include "ydjson.h"
#include "ydnet_messages.h"
#include "ydnet_wire.h"

#include <gtest/gtest.h>

#include <json/json.h>

namespace {

void quiet(const std::string &) {}
struct Quiet {
    Quiet() { ydjson::set_log_sink(&quiet); }
    ~Quiet() { ydjson::set_log_sink(nullptr); }
};

} // namespace

TEST(YdNetMessages, LoginReplyWithoutANumericCodeIsAFailedLogin)
{
    Quiet q;
    struct Case {
        const char *body;
        int code;
    } cases[] = {
        {R"({"code":101})", 101}, {R"({"code":"x"})", 2},        {R"({"code":4294967297})", 2},
        {R"({})", 2},             {R"([101])", 2},               {"not json", 2},
        {R"({"code":154.0})", 154},
    };
    for (const Case &c : cases) {
        Json::Value reply;
        EXPECT_EQ(ydnet::readLoginReplyCode(c.body, reply), c.code) << c.body;
    }
}

TEST(YdNetMessages, StatusMessagesWithBadMembersAreDropped)
{
    Quiet q;
    struct Case {
        const char *body;
        bool ok;
        ydnet::StatusMessage::Kind kind;
        int code;
        uint16_t vid;
    } cases[] = {
        {R"({"code":121,"vid":1,"pid":2,"gid":3})", true, ydnet::StatusMessage::Mode, 121, 1},
        {R"({"code":121,"vid":-1})", false, ydnet::StatusMessage::Mode, 121, 0},
        {R"({"code":121,"vid":65536})", false, ydnet::StatusMessage::Mode, 121, 0},
        {R"({"code":5,"http_body":"{}"})", true, ydnet::StatusMessage::Text, 5, 0},
        {R"({"code":5,"http_body":[1]})", false, ydnet::StatusMessage::Text, 5, 0},
        {R"({"code":7})", true, ydnet::StatusMessage::Plain, 7, 0},
        {R"({"code":"7"})", false, ydnet::StatusMessage::Plain, 0, 0},
    };
    for (const Case &c : cases) {
        ydnet::StatusMessage m;
        EXPECT_EQ(ydnet::readStatusMessage(c.body, m), c.ok) << c.body;
        if (c.ok) {
            EXPECT_EQ(m.kind, c.kind) << c.body;
            EXPECT_EQ(m.code, c.code) << c.body;
            EXPECT_EQ(m.mode.vid, c.vid) << c.body;
        }
    }
}

TEST(YdNetMessages, LanRepliesWithBadMembersAreNotReported)
{
    Quiet q;
    struct Case {
        const char *body;
        bool ok;
    } cases[] = {
        {R"({"mac addr":"00:11:22:33:44:55","ip":"1.2.3.4","media port":9000,"web port":80,
             "system time":[2024,1,2,3,4,5],"device type ull":18446744073709551615})", true},
        {R"({"mac addr":[1],"ip":"1.2.3.4"})", false},
        {R"({"mac addr":"m","ip":"1.2.3.4","media port":-1})", false},
        {R"({"mac addr":"m","ip":"1.2.3.4","web port":65536})", false},
        {R"({"mac addr":"m","ip":5})", false},
        {R"({"mac addr":"m","device id":-3})", false},
        {R"({"mac addr":"m","system time":[2024,1,2]})", false},
        {R"({"mac addr":"m","system time":[2024,1,2,3,4,"5"]})", false},
        {R"({"mac addr":"m","net interface":128})", false},
    };
    for (const Case &c : cases) {
        Json::Value v;
        ASSERT_TRUE(ydnet::parseJsonObject(c.body, v)) << c.body;
        YdNetLanSearchRecord r;
        EXPECT_EQ(ydnet::readLanSearchReply(v, r), c.ok) << c.body;
        if (c.ok) {
            EXPECT_EQ(r.mediaPort, 9000u);
            EXPECT_STREQ(r.macAddr, "00:11:22:33:44:55");
            EXPECT_EQ(r.year, 2024);
            // A member of the packed SDK record: read by value, as a
            // reference to it would be misaligned.
            const auto deviceType = r.deviceTypeUll;
            EXPECT_EQ(deviceType, UINT64_MAX);
        }
    }
}

TEST(YdNetMessages, NetworkEditRepliesAnswerOnlyTheirDevice)
{
    Quiet q;
    struct Case {
        const char *body;
        int result;
    } cases[] = {
        {R"({"mac addr":"aa","result":1})", 1},  {R"({"mac addr":"aa","result":0})", 0},
        {R"({"mac addr":"bb","result":1})", -1}, {R"({"mac addr":[1],"result":1})", -1},
        {R"({"mac addr":"aa","result":"1"})", -1}, {R"({"mac addr":"aa","result":4294967297})", -1},
        {R"({"result":1})", -1},
    };
    for (const Case &c : cases) {
        Json::Value v;
        ASSERT_TRUE(ydnet::parseJsonObject(c.body, v)) << c.body;
        EXPECT_EQ(ydnet::readNetEditReply(v, "aa"), c.result) << c.body;
    }
}
