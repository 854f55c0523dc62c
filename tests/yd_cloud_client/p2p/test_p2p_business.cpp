// The messages that open and steer a stream on the device, the business
// error text, and the status reports posted to the stream.

#include <gtest/gtest.h>

#include <json/json.h>

#include "log.h"
#include "p2p_frame_util.h"

using namespace yd_cloud;
using namespace p2p_test;

namespace {

struct parsed_msg {
    uint8_t type = 0;
    uint32_t length = 0;
    std::string text;
    Json::Value json;
};

parsed_msg parse_msg(const buffer &b)
{
    parsed_msg m;
    EXPECT_GE(b.readable(), 5u);
    if (b.readable() < 5)
        return m;
    m.type = b.read_ptr()[0];
    m.length = uint32_t(rd(b.read_ptr() + 1, 4));
    m.text.assign(reinterpret_cast<const char *>(b.read_ptr() + 5), b.readable() - 5);
    EXPECT_EQ(m.length, m.text.size());
    Json::CharReaderBuilder rb;
    std::string err;
    std::unique_ptr<Json::CharReader> r(rb.newCharReader());
    EXPECT_TRUE(r->parse(m.text.data(), m.text.data() + m.text.size(), &m.json, &err)) << err;
    return m;
}

std::set<std::string> members(const Json::Value &v)
{
    std::set<std::string> s;
    for (const auto &n : v.getMemberNames())
        s.insert(n);
    return s;
}

stream_net_info request(int32_t kind)
{
    stream_net_info r;
    r.kind = kind;
    r.uid = "user-9";
    r.msg_id = "m-1";
    r.channel = 3;
    r.stream_type = "main stream";
    r.talk_mode = "full duplex";
    r.begin_time = "2026-01-02 03:04:05";
    r.end_time = "2026-01-02 04:00:00";
    r.record_type = Json::Value("all");
    r.record_id = 41;
    r.disk_event_id = 42;
    r.stream_key = key_text();
    r.stream_encryption = {1};
    return r;
}

buffer business(const stream_net_info &r, session_p2p_util *keep = nullptr)
{
    session_p2p_util local;
    session_p2p_util &u = keep ? *keep : local;
    u.bind_stream(r, stream_binding{}, "chan");
    return u.build_business_req();
}

TEST(P2pBusinessReq, EachKindSendsItsTypeAndMembers)
{
    const std::set<std::string> timed = {"channel",   "end_time",   "msg",         "msg_id",     "need_frame_num",
                                         "play_speed", "record_type", "start_time", "stream_type", "uid"};
    std::set<std::string> by_file = timed;
    by_file.insert("record_id");
    by_file.insert("disk_event_id");
    const struct {
        int32_t kind;
        std::string talk_mode;
        uint8_t type;
        const char *msg;
        std::set<std::string> names;
    } cases[] = {
        {1, "", 1, "preview", {"channel", "msg", "msg_id", "stream_type", "uid"}},
        {3, "", 2, "playback", timed},
        {8, "", 2, "download", by_file},
        {9, "", 2, "download", timed},
        {6, "full duplex", 6, "dualtalk", {"msg", "msg_id", "talk mode", "uid"}},
        {6, "analogue audio", 6, "dualtalk", {"channel", "msg", "msg_id", "talk mode", "uid"}},
        {7, "full duplex", 6, "dualtalk", {"channel", "msg", "msg_id", "talk mode", "uid"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.kind << " " << c.talk_mode);
        stream_net_info r = request(c.kind);
        r.talk_mode = c.talk_mode;
        const parsed_msg m = parse_msg(business(r));
        EXPECT_EQ(m.type, c.type);
        EXPECT_EQ(members(m.json), c.names);
        EXPECT_EQ(m.json["msg"].asString(), c.msg);
        EXPECT_EQ(m.json["uid"].asString(), r.uid);
        EXPECT_EQ(m.json["msg_id"].asString(), r.msg_id);
        if (c.names.count("channel")) {
            EXPECT_TRUE(m.json["channel"].isUInt());
            EXPECT_EQ(m.json["channel"].asUInt(), 3u);
        }
        if (c.names.count("stream_type")) {
            EXPECT_EQ(m.json["stream_type"].asString(), r.stream_type);
        }
        if (c.names.count("start_time")) {
            EXPECT_EQ(m.json["start_time"].asString(), r.begin_time);
            EXPECT_EQ(m.json["end_time"].asString(), r.end_time);
            EXPECT_EQ(m.json["record_type"], r.record_type);
            EXPECT_TRUE(m.json["need_frame_num"].isInt());
            EXPECT_EQ(m.json["need_frame_num"].asInt(), 200);
            EXPECT_EQ(m.json["play_speed"].asString(), "normal");
        }
        if (c.names.count("record_id")) {
            EXPECT_EQ(m.json["record_id"].asInt(), 41);
            EXPECT_EQ(m.json["disk_event_id"].asInt(), 42);
        }
        if (c.names.count("talk mode")) {
            EXPECT_EQ(m.json["talk mode"].asString(), c.talk_mode);
        }
        // Styled text: members in name order, each on its own tab-indented line.
        std::vector<std::string> lines;
        std::stringstream ss(m.text);
        for (std::string l; std::getline(ss, l);)
            lines.push_back(l);
        ASSERT_EQ(lines.size(), c.names.size() + 2);
        EXPECT_EQ(lines.front(), "{");
        EXPECT_EQ(lines.back(), "}");
        auto name = c.names.begin();
        for (size_t i = 1; i + 1 < lines.size(); ++i, ++name)
            EXPECT_EQ(lines[i].rfind("\t\"" + *name + "\" : ", 0), 0u) << lines[i];
    }
}

TEST(P2pBusinessReq, KindsWithoutARequestGiveAnEmptyBuffer)
{
    for (int32_t kind : {0, 2, 4, 5, 10, -1}) {
        const buffer b = business(request(kind));
        EXPECT_EQ(b.readable(), 0u) << kind;
    }
}

TEST(P2pBusinessReq, ValuesFollowTheRequest)
{
    // Play modes by name, record type kept as given, an unknown mode.
    const struct {
        int32_t mode;
        const char *name;
    } modes[] = {{1, "normal"},  {2, "pause"},  {3, "single_frame"}, {4, "slow16"},   {7, "slow2"},
                 {8, "fast2"},   {11, "fast16"}, {12, "reverse"},     {16, "reverse16"}, {0, "unknown"},
                 {17, "unknown"}};
    for (const auto &m : modes) {
        stream_net_info r = request(3);
        r.play_mode = m.mode;
        EXPECT_EQ(parse_msg(business(r)).json["play_speed"].asString(), m.name) << m.mode;
    }
    stream_net_info r = request(9);
    Json::Value arr(Json::arrayValue);
    arr.append("alarm");
    arr.append(7);
    r.record_type = arr;
    EXPECT_EQ(parse_msg(business(r)).json["record_type"], arr);

    // Talk to device in analogue mode sends the device's channel -1 as u32.
    r = request(6);
    r.talk_mode = "analogue audio";
    r.channel = -1;
    const parsed_msg m = parse_msg(business(r));
    EXPECT_TRUE(m.json["channel"].isUInt());
    EXPECT_EQ(m.json["channel"].asUInt(), 4294967295u);
}

TEST(P2pBusinessReq, InterruptedPlaybackRestartsAtItsLastKeyFrame)
{
    const uint64_t key_time = 1767400000000000ull;
    for (int32_t kind : {3, 8, 9}) {
        SCOPED_TRACE(kind);
        stream_net_info r = request(kind);
        r.last_key_frame_time = key_time;
        r.last_video_frame_time = key_time + 1000000;
        r.last_video_frame_no = 5;
        session_p2p_util u;
        const parsed_msg m = parse_msg(business(r, &u));
        EXPECT_EQ(m.json["start_time"].asString(), usec_to_time_string(int64_t(key_time)));
        EXPECT_NE(m.json["start_time"].asString(), r.begin_time);
        EXPECT_EQ(u.request().begin_time, usec_to_time_string(int64_t(key_time)));
    }
    // A live stream has no start time to move.
    stream_net_info live = request(1);
    live.last_key_frame_time = key_time;
    EXPECT_FALSE(parse_msg(business(live)).json.isMember("start_time"));
}

TEST(P2pBusinessReq, SteeringMessages)
{
    session_p2p_util u;
    stream_net_info r = request(3);
    u.bind_stream(r, stream_binding{}, "chan", std::string("uuid-77"));

    parsed_msg m = parse_msg(u.build_need_frame_req());
    EXPECT_EQ(m.type, 3);
    EXPECT_EQ(members(m.json), (std::set<std::string>{"need_frame_num"}));
    EXPECT_TRUE(m.json["need_frame_num"].isInt());
    EXPECT_EQ(m.json["need_frame_num"].asInt(), 200);

    m = parse_msg(u.build_end_req("relay-1", 4000000000u));
    EXPECT_EQ(m.type, 11);
    EXPECT_EQ(members(m.json), (std::set<std::string>{"conv", "uuid"}));
    EXPECT_EQ(m.json["uuid"].asString(), "relay-1");
    EXPECT_TRUE(m.json["conv"].isUInt());
    EXPECT_EQ(m.json["conv"].asUInt(), 4000000000u);

    m = parse_msg(u.build_switch_req());
    EXPECT_EQ(m.type, 12);
    EXPECT_EQ(members(m.json), (std::set<std::string>{"uuid"}));
    EXPECT_EQ(m.json["uuid"].asString(), "uuid-77");
}

TEST(P2pBusinessReply, ErrorTextOrEmpty)
{
    auto msg = [](const std::string &body, int64_t length_field = -1) {
        bytes b(5 + body.size());
        b[0] = 10;
        le(b, 1, 4, length_field < 0 ? body.size() : uint64_t(length_field));
        std::copy(body.begin(), body.end(), b.begin() + 5);
        return b;
    };
    const struct {
        const char *name;
        bytes m;
        std::string ret;
    } cases[] = {
        {"text", msg("{\"ret\":\"channel_busy\"}"), "channel_busy"},
        {"number", msg("{\"ret\":12}"), "12"},
        {"no ret", msg("{\"code\":1}"), "empty"},
        {"empty ret", msg("{\"ret\":\"\"}"), "empty"},
        {"empty body", msg(""), "empty"},
        {"not JSON", msg("ret=busy"), "empty"},
        {"array", msg("[1,2]"), "empty"},
        {"length beyond the message", msg("{\"ret\":\"x\"}", 400), "empty"},
        {"length 0 with a body", msg("{\"ret\":\"x\"}", 0), "empty"},
        {"header cut", bytes{10, 1, 0}, "empty"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(session_p2p_util::get_business_ret(c.m.data(), c.m.size()), c.ret) << c.name;
    EXPECT_EQ(session_p2p_util::get_business_ret(nullptr, 20), "empty");
}

TEST(P2pBusinessReply, PlayStatusIsPostedToTheStreamLoop)
{
    const struct {
        int32_t code;
        std::vector<std::pair<std::string, int32_t>> reports;
    } cases[] = {
        {1, {{"connecting", 0}, {"busy", 1}}},
        {2, {{"success", 0}, {"busy", 2}}},
        {3, {{"close", 0}, {"busy", 3}}},
        {4, {{"busy", 4}}},
        {0, {{"busy", 0}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        auto s = std::make_shared<recording_stream>();
        session_p2p_util u;
        stream_binding b;
        b.stream = s;
        u.bind_stream(request(1), b, "chan");
        std::string text = "busy";
        u.post_play_status(text, c.code);
        text = "changed"; // the step holds its own copy
        EXPECT_TRUE(s->statuses.empty());
        s->ctx.run();
        ASSERT_EQ(s->statuses.size(), c.reports.size());
        for (size_t i = 0; i < c.reports.size(); ++i) {
            EXPECT_EQ(s->statuses[i].text, c.reports[i].first);
            EXPECT_EQ(s->statuses[i].code, c.reports[i].second);
            EXPECT_LT(s->statuses[i].percent, 0);
        }
    }
    // Without a stream nothing is posted and nothing breaks.
    session_p2p_util none;
    none.post_play_status("x", 2);
}

} // namespace
