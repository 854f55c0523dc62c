// The relay's wire pieces that need no connection: cutting messages out of
// received bytes, the pair request's byte layout, the frame fields read off
// a media payload, and the reading of the relay service's reply.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "session_turn.h"
#include "session_turn_mng.h"

using namespace yd_cloud;

namespace {

// Lays out the five bytes that lead a message: the type, then the payload length with its lowest
// byte first. Each cast keeps only the low 8 bits of the shifted value, so 16777210 (0x00FFFFFA)
// becomes FA FF FF 00.
std::vector<uint8_t> relay_prefix(uint8_t type, uint32_t length)
{
    return {type, uint8_t(length), uint8_t(length >> 8), uint8_t(length >> 16), uint8_t(length >> 24)};
}

} // namespace

// Hands over the prefix alone, with no payload byte behind it. A length within the limit therefore
// reads as "wait for more", while a length past it has to be refused from the prefix, before any
// payload is collected.
TEST(RelayWire, DeclaredLengthsAtAndPastTheLimit)
{
    // The last two rows guard the width of the sum. If length plus 5 were worked out in 32 bits,
    // they would come to 4 and 0 and pass as tiny messages.
    struct row {
        uint32_t length;
        int32_t result;
    } rows[] = {
        {16777210u, 0},    // 16,777,215 with the prefix: the largest message
        {16777211u, -28},  // exactly 2^24 with the prefix
        {0xFFFFFFFFu, -28}, // would wrap to 4 in 32 bits
        {0xFFFFFFFBu, -28}, // would wrap to 0 in 32 bits
    };
    for (const row &r : rows) {
        const std::vector<uint8_t> head = relay_prefix(9, r.length);
        const relay_msg_view v = cut_relay_msg(head.data(), head.size());
        // The complete flag is false in every row, so only the result tells a refused message
        // (-28) from one still arriving (0).
        EXPECT_EQ(v.result, r.result) << r.length;
        EXPECT_FALSE(v.complete) << r.length;
    }
}

TEST(RelayWire, TwoWholeMessagesAndThePartOfAThird)
{
    // The messages start at offsets 0, 5 and 13: the first is a bare prefix of 5 bytes, the second
    // takes 5 + 3 = 8.
    std::vector<uint8_t> bytes = relay_prefix(100, 0);
    const std::vector<uint8_t> second = relay_prefix(10, 3);
    bytes.insert(bytes.end(), second.begin(), second.end());
    bytes.insert(bytes.end(), {'a', 'b', 'c'});
    bytes.insert(bytes.end(), {4, 0, 0}); // 3 bytes of a packet end

    relay_msg_view v = cut_relay_msg(bytes.data(), bytes.size());
    ASSERT_TRUE(v.complete);
    EXPECT_EQ(v.type, 100);
    EXPECT_EQ(v.total, 5u);
    v = cut_relay_msg(bytes.data() + 5, bytes.size() - 5);
    ASSERT_TRUE(v.complete);
    EXPECT_EQ(v.type, 10);
    // The payload points at raw bytes without a terminator, so the string is built with the
    // explicit length.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(v.payload), v.length), "abc");
    v = cut_relay_msg(bytes.data() + 13, bytes.size() - 13);
    EXPECT_EQ(v.result, 0);
    EXPECT_FALSE(v.complete) << "fewer than 5 bytes wait for more";

    // Two more zero bytes complete the third prefix as 4, 0, 0, 0, 0. With a length of 0 the
    // message is whole as soon as its prefix is.
    bytes.insert(bytes.end(), {0, 0});
    v = cut_relay_msg(bytes.data() + 13, bytes.size() - 13);
    ASSERT_TRUE(v.complete);
    EXPECT_EQ(v.type, 4);
    EXPECT_EQ(v.length, 0u);
}

TEST(RelayWire, PairRequestLayout)
{
    // The work time-out and the random value have a different value in every byte, so a wrong byte
    // order or a shifted field shows up in the comparison.
    p2p_turn_config c;
    c.work_heartbeat_timeout = 0x01020304u;
    c.create_time = 5000;
    c.random = 0x1122334455667788ull;
    c.free_heartbeat_timeout = 60000;
    c.id = "rid-9";
    buffer b = build_pair_request(c);
    // The fixed part of the payload is 1 + 4 + 4 + 8 + 4 + 4 = 25 bytes, and the five letters of
    // the id bring it to 30. With the prefix the whole request is 35 bytes.
    const std::vector<uint8_t> expected = {
        101, 30, 0, 0, 0,                               // type, payload length 25 + 5
        67,                                             // 'C'
        0x04, 0x03, 0x02, 0x01,                         // work heartbeat time-out
        0x88, 0x13, 0, 0,                               // create time 5000
        0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11, // random
        0x60, 0xEA, 0, 0,                               // free heartbeat time-out 60000
        5, 0, 0, 0,                                     // length of the id
        'r', 'i', 'd', '-', '9'};
    ASSERT_EQ(b.readable(), expected.size());
    EXPECT_EQ(std::vector<uint8_t>(b.read_ptr(), b.read_ptr() + b.readable()), expected);

    // Without an id its length field is still written, so the request shrinks to 5 + 25 = 30 bytes
    // and byte 1, the lowest byte of the payload length, reads 25.
    c.id.clear();
    buffer empty_id = build_pair_request(c);
    ASSERT_EQ(empty_id.readable(), 30u);
    EXPECT_EQ(empty_id.read_ptr()[1], 25);
}

TEST(RelayWire, FrameFieldsAreReadOnlyWhenThePayloadHoldsThem)
{
    // The type is the byte at index 4, so it needs 5 bytes. The number fills indexes 8 to 11, so
    // it needs 12; its bytes 2A 01 00 00 read as 0x12A.
    uint8_t payload[40] = {'Y', 'D', 'F', 'm', 'P', 1, 0, 0, 0x2A, 0x01, 0, 0};
    struct row {
        size_t length;
        bool has_type, has_number;
    } rows[] = {{0, false, false}, {4, false, false}, {5, true, false}, {11, true, false}, {12, true, true},
                {40, true, true}};
    // The array holds 40 bytes in every row, so only the length passed in says where reading must
    // stop. Lengths 4 and 11 each fall one byte short of a field.
    for (const row &r : rows) {
        const relay_frame_marks m = read_relay_frame_marks(payload, r.length);
        EXPECT_EQ(m.has_type, r.has_type) << r.length;
        EXPECT_EQ(m.has_number, r.has_number) << r.length;
        if (m.has_type) {
            EXPECT_EQ(m.frame_type, 'P');
        }
        if (m.has_number) {
            EXPECT_EQ(m.number, 0x12Au);
        }
    }
}

TEST(RelayReply, RefusedRepliesNameTheirReason)
{
    // Used where the fault lies outside the body, so that each such row has a single reason to be
    // refused.
    const std::string good_body =
        R"({"server_list":[{"ip":"127.0.0.1","port":4000,"time":0}],"create_time":3000,"uuid":"u-1"})";
    // The empty body and the outdated request share one failure text. That is why the empty body
    // reports "5-5" although the numbers match; the body length of 0 tells the two cases apart.
    // Among the unusable servers, port 65536 has 0 in its low 16 bits, just like the port given as
    // 0.
    struct row {
        const char *name;
        std::string head, body;
        int32_t seq;
        std::string failure;
    } rows[] = {
        {"head not JSON", "{", good_body, 5, "<iot_sess_callback>, parse_json_head_error"},
        {"ret not ok", R"({"ret":"e_no_relay"})", good_body, 5,
         "<iot_sess_callback>, get_iot_list_cb_ret_error:e_no_relay"},
        {"empty body", R"({"ret":"ok"})", "", 5, "<iot_sess_callback>, seq_is_not_equal:5-5, json_body_len:0"},
        {"earlier request", R"({"ret":"ok"})", good_body, 4,
         "<iot_sess_callback>, seq_is_not_equal:4-5, json_body_len:" + std::to_string(good_body.size())},
        {"body not JSON", R"({"ret":"ok"})", "[1,", 5, "<iot_sess_callback>, parse_json_body_error"},
        {"no server list", R"({"ret":"ok"})", R"({"uuid":"u"})", 5, "<iot_sess_callback>, <init_turn_info> failed"},
        {"no usable server", R"({"ret":"ok"})",
         R"({"server_list":[{"ip":"","port":4000},{"ip":"127.0.0.1","port":0},{"ip":"127.0.0.1","port":65536}]})", 5,
         "<iot_sess_callback>, <init_turn_info> failed"},
        // Numbers that are negative or no numbers at all make the body unusable.
        {"negative start delay", R"({"ret":"ok"})",
         R"({"server_list":[{"ip":"127.0.0.1","port":4000,"time":-1}],"create_time":3000})", 5,
         "<iot_sess_callback>, parse_json_body_error"},
        {"port as text", R"({"ret":"ok"})", R"({"server_list":[{"ip":"127.0.0.1","port":"4000","time":0}]})", 5,
         "<iot_sess_callback>, parse_json_body_error"},
        {"negative create time", R"({"ret":"ok"})",
         R"({"server_list":[{"ip":"127.0.0.1","port":4000,"time":0}],"create_time":-5000})", 5,
         "<iot_sess_callback>, parse_json_body_error"},
        {"heartbeat time-out not whole", R"({"ret":"ok"})",
         R"({"server_list":[{"ip":"127.0.0.1","port":4000}],"work_heartbeat_timeout":2.5})", 5,
         "<iot_sess_callback>, parse_json_body_error"},
        {"random negative", R"({"ret":"ok"})", R"({"server_list":[{"ip":"127.0.0.1","port":4000}],"random":-7})", 5,
         "<iot_sess_callback>, parse_json_body_error"},
    };
    for (const row &r : rows) {
        // Fresh settings for each row, so the checks below see only what this one reply did to
        // them.
        p2p_turn_config c;
        // The reply's own sequence number is the third argument and the current one, 5, the
        // fourth. The return value is the failure text, and an empty text means success.
        EXPECT_EQ(read_relay_reply(r.head, r.body, r.seq, 5, "t", c), r.failure) << r.name;
        EXPECT_TRUE(c.server_list.empty()) << r.name;
        EXPECT_EQ(c.create_time, 5000u) << r.name << ": a refused reply leaves the settings alone";
    }
}

TEST(RelayReply, MissingKeysReadAsEmptyOrTheirDefaultsOnceAServerIsTaken)
{
    p2p_turn_config c;
    // The first server has no address and is passed over, which must not spoil the second. The
    // random value is 2^64 - 1, so it survives only if it is read as an unsigned 64-bit number.
    const std::string body = R"({"server_list":[{"ip":"","port":1},{"ip":"10.0.0.2","port":70000,"time":250}],)"
                             R"("random":18446744073709551615,"id":"pair-id","report_log":true})";
    ASSERT_EQ(read_relay_reply(R"({"ret":"ok"})", body, 3, 3, "t", c), "");
    ASSERT_EQ(c.server_list.size(), 1u);
    EXPECT_EQ(c.server_list[0].ip, "10.0.0.2");
    // Only the low 16 bits of the port are compared: 70000 - 65536 = 4464.
    EXPECT_EQ(uint16_t(c.server_list[0].port), 70000 % 65536);
    EXPECT_EQ(c.server_list[0].time, 250u);
    EXPECT_EQ(c.create_time, 5000u) << "no pairing time keeps the default";
    EXPECT_EQ(c.free_heartbeat_time, 40000u) << "no heartbeat values keep the defaults";
    EXPECT_EQ(c.work_heartbeat_timeout, 5000u);
    EXPECT_TRUE(c.report_log);
    EXPECT_EQ(c.random, 18446744073709551615ull);
    EXPECT_EQ(c.id, "pair-id");
    EXPECT_EQ(c.uuid, "");
}
