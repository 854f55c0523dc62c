// Device reports as the network SDK hands them to the connection: malformed
// JSON and reports that change the channel count must neither throw nor read
// outside the channel tables.

#include "wrapper_connection.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<std::string> g_messages;
void keepMessage(const char *kind, const char *text, void *)
{
    g_messages.push_back(std::string(kind) + ":" + (text ? text : ""));
}
void ignoreReport(int, const char *, unsigned, void *) {}

struct WrapperReport : ::testing::Test {
    ydw::wrapper_connection c;
    void SetUp() override
    {
        g_messages.clear();
        asKind(ydw::kind_nvr);
        c.started = true;
        c.message_cb = &keepMessage;
        c.report_cb = &ignoreReport;
    }
    void asKind(int kind)
    {
        const uint64_t type = uint64_t(kind) << 40;
        std::memcpy(c.device_info.data(), &type, 8);
    }
    void report(int kind, const std::string &body) { c.on_report(kind, body.data(), unsigned(body.size())); }
};

TEST_F(WrapperReport, MalformedJsonReportsAreRefusedNotThrownOn)
{
    const std::string deep = "{\"data\":" + std::string(1001, '[') + std::string(1001, ']') + "}";
    struct Case {
        int kind;
        std::string body;
    } cases[] = {
        {65500, R"({"data":{"channel_num":15398046511104,"talkback":"TalkHalf"}})"},
        {65500, R"({"data":{"support_ai_pic_report":1e10}})"},
        {65500, R"({"data":{"dev_type":-1.5}})"},
        {65500, R"({"data":{"analog_channel_num":"4","preview_num":[1]}})"},
        {65501, R"({"data":{"channel_param":5}})"},
        {65501, R"({"data":{"channel_param":{"items":[1]}}})"},
        {65501, R"({"data":{"channel_param":{"items":[{"connect_status":5,"ability":"Ptz"}]}}})"},
        {65500, deep},
        {65500, std::string(1001, '[') + std::string(1001, ']')},
    };
    for (const Case &k : cases) {
        EXPECT_NO_THROW(report(k.kind, k.body)) << k.body.substr(0, 80);
        if (&k == &cases[0]) {
            // The huge count is held at the table size; the talk flag still counts.
            EXPECT_EQ(c.channel_count, ydw::kMaxChannels);
            EXPECT_TRUE(c.talk_half);
        }
    }
    EXPECT_FALSE(c.channel_flags[0][ydw::flag_ptz]) << "an ability that is not a list grants nothing";
}

TEST_F(WrapperReport, ChannelCountRaisedAfterTheStatusTableIsNotReadPastTheTable)
{
    // The status table is sized for one channel; the count then rises to 256
    // and channel 200 reports "online" (2).
    c.channel_count = 1;
    std::vector<unsigned char> table(4 + ydw::kChannelStatusElement, 0);
    const uint32_t element = uint32_t(ydw::kChannelStatusElement);
    std::memcpy(table.data(), &element, 4);
    c.on_report(611, reinterpret_cast<const char *>(table.data()), unsigned(table.size()));
    ASSERT_EQ(c.channel_abilities.size(), 1u);
    report(65500, R"({"data":{"channel_num":256,"dev_type":3298534883328}})"); // still a recorder
    ASSERT_EQ(c.channel_count, 256);
    unsigned char status[8];
    const uint32_t channel = 200, online = 2;
    std::memcpy(status, &channel, 4);
    std::memcpy(status + 4, &online, 4);
    c.device_info[247] = 0x04; // flat layout
    c.on_report(190, reinterpret_cast<const char *>(status), sizeof status);
    EXPECT_EQ(c.online[200], 1);
    EXPECT_EQ(c.channel_online_state(200, 2), 1);
    EXPECT_EQ(c.channel_online_state(255, 3), 1);
}

} // namespace
