// Checked JSON reads: hostile documents and values of the wrong type or
// range are refused with a reason, never an exception.
#include "ydjson.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> g_logged;
void capture(const std::string &reason)
{
    g_logged.push_back(reason);
}

struct LogCapture {
    LogCapture()
    {
        g_logged.clear();
        ydjson::set_log_sink(&capture);
    }
    ~LogCapture() { ydjson::set_log_sink(nullptr); }
};

Json::Value parsed(const std::string &text)
{
    Json::Value v;
    EXPECT_TRUE(ydjson::parse(text, v)) << text;
    return v;
}

} // namespace

TEST(YdJsonParse, DeepNestingIsRefusedWithAReasonInsteadOfThrowing)
{
    struct Case {
        std::string text;
        bool ok;
    } cases[] = {
        {std::string(1001, '[') + std::string(1001, ']'), false},
        {std::string(5000, '{'), false},
        {std::string(64, '[') + std::string(64, ']'), true},
        {std::string(65, '[') + std::string(65, ']'), false},
        // Brackets inside strings (escaped quotes included) do not count.
        {"{\"a\":\"" + std::string(2000, '[') + "\\\"" + std::string(2000, '{') + "\"}", true},
        {"{\"a\":", false},
        {"", false},
    };
    for (const Case &c : cases) {
        Json::Value v(42);
        std::string why;
        EXPECT_EQ(ydjson::parse(c.text, v, &why), c.ok) << c.text.substr(0, 30);
        if (!c.ok) {
            EXPECT_FALSE(why.empty());
            EXPECT_TRUE(v.isNull());
        }
    }
}

TEST(YdJsonParse, ObjectParseRefusesOtherDocuments)
{
    Json::Value v;
    EXPECT_TRUE(ydjson::parse_object(std::string("{\"a\":1}"), v));
    EXPECT_EQ(v["a"].asInt(), 1);
    std::string why;
    EXPECT_FALSE(ydjson::parse_object(std::string("[1]"), v, &why));
    EXPECT_EQ(why, "not an object");
    EXPECT_FALSE(ydjson::parse_object(nullptr, 0, v));
}

TEST(YdJsonConvert, IntegersAreCheckedForTypeAndRange)
{
    struct Case {
        const char *json;
        bool asInt32;
        int32_t i32;
        bool asUInt32;
        bool asInt64;
        bool asUInt64;
    } cases[] = {
        {"5", true, 5, true, true, true},
        {"-1", true, -1, false, true, false},
        {"4294967296", false, 0, false, true, true},            // 2^32
        {"4294967295", false, 0, true, true, true},             // 2^32-1
        {"18446744073709551615", false, 0, false, false, true}, // 2^64-1
        {"-9223372036854775808", false, 0, false, true, false},
        {"15398046511104", false, 0, false, true, true},
        {"1e10", false, 0, false, true, true},
        {"1e30", false, 0, false, false, false},
        {"-1.5", false, 0, false, false, false},
        {"3.0", true, 3, true, true, true},
        {"\"4\"", false, 0, false, false, false},
        {"true", false, 0, false, false, false},
        {"null", false, 0, false, false, false},
        {"[1]", false, 0, false, false, false},
        {"{}", false, 0, false, false, false},
    };
    for (const Case &c : cases) {
        const Json::Value v = parsed(c.json);
        int32_t i32 = 77;
        EXPECT_EQ(ydjson::to_int(v, i32), c.asInt32) << c.json;
        EXPECT_EQ(i32, c.asInt32 ? c.i32 : 77) << c.json;
        uint32_t u32 = 0;
        EXPECT_EQ(ydjson::to_int(v, u32), c.asUInt32) << c.json;
        int64_t i64 = 0;
        EXPECT_EQ(ydjson::to_int64(v, i64), c.asInt64) << c.json;
        uint64_t u64 = 0;
        EXPECT_EQ(ydjson::to_uint64(v, u64), c.asUInt64) << c.json;
    }
    uint64_t u64 = 0;
    ASSERT_TRUE(ydjson::to_uint64(parsed("18446744073709551615"), u64));
    EXPECT_EQ(u64, UINT64_MAX);
    int port = 0;
    EXPECT_FALSE(ydjson::to_int(parsed("0"), port, 1, 65535));
    EXPECT_FALSE(ydjson::to_int(parsed("65536"), port, 1, 65535));
    EXPECT_TRUE(ydjson::to_int(parsed("65535"), port, 1, 65535));
    EXPECT_EQ(port, 65535);
}

TEST(YdJsonConvert, LenientReadsFallBackOnEveryWrongType)
{
    const Json::Value doc = parsed(R"({"s":"x","n":12,"big":1e30,"b":true,"a":[1],"o":{},"z":null})");
    struct Case {
        const char *key;
        int intOr;
        std::string textOr;
        std::string stringOr;
        bool flagOr;
    } cases[] = {
        {"s", -9, "x", "x", false},   {"n", 12, "12", "", true},   {"big", -9, "1e+30", "", true},
        {"b", -9, "true", "", true}, {"a", -9, "", "", false},    {"o", -9, "", "", false},
        {"z", -9, "", "", false},    {"absent", -9, "", "", false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ydjson::int_or(doc[c.key], -9), c.intOr) << c.key;
        EXPECT_EQ(ydjson::text_or(doc[c.key]), c.textOr) << c.key;
        EXPECT_EQ(ydjson::string_or(doc[c.key]), c.stringOr) << c.key;
        EXPECT_EQ(ydjson::flag_or(doc[c.key]), c.flagOr) << c.key;
    }
}

TEST(YdJsonGet, WrongMembersReturnTheCallersCodeAndLogWhy)
{
    LogCapture log;
    const Json::Value doc =
        parsed(R"({"num":"4","render":"yes","ch":-1,"big":18446744073709551615,"ok":7,"flag":true,"name":"cam"})");
    int n = 99;
    EXPECT_EQ(ydjson::get_int(doc, "num", n, -3, "startup"), -3);
    EXPECT_EQ(n, 99);
    ASSERT_EQ(g_logged.size(), 1u);
    EXPECT_NE(g_logged[0].find("startup: \"num\" is the string \"4\""), std::string::npos) << g_logged[0];

    bool b = false;
    EXPECT_EQ(ydjson::get_bool(doc, "render", b, -3, "startup"), -3);
    uint32_t ch = 5;
    EXPECT_EQ(ydjson::get_int(doc, "ch", ch, -2, "ptz"), -2);
    EXPECT_EQ(ydjson::get_int(doc, "big", ch, -2, "ptz"), -2);
    EXPECT_EQ(ch, 5u);
    EXPECT_EQ(g_logged.size(), 4u);

    EXPECT_EQ(ydjson::get_int(doc, "ok", n, -3, "startup"), 0);
    EXPECT_EQ(n, 7);
    EXPECT_EQ(ydjson::get_int(doc, "ok", n, -3, "startup", 0, 5), -3);
    EXPECT_EQ(ydjson::get_bool(doc, "flag", b, -3, "startup"), 0);
    EXPECT_TRUE(b);
    std::string s;
    EXPECT_EQ(ydjson::get_string(doc, "name", s, -1, "x"), 0);
    EXPECT_EQ(s, "cam");
    EXPECT_EQ(ydjson::get_string(doc, "ok", s, -1, "x"), -1);

    // Absent members: untouched and accepted unless required.
    g_logged.clear();
    n = 3;
    EXPECT_EQ(ydjson::get_int(doc, "absent", n, -3, "startup"), 0);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(ydjson::get_int(doc, "absent", n, -3, "startup", true), -3);
    EXPECT_EQ(ydjson::get_string(parsed("[1]"), "name", s, -1, "x", true), -1);
    EXPECT_EQ(g_logged.size(), 2u);
}

TEST(YdJsonAt, StepsIntoValuesOfAnyKindWithoutThrowing)
{
    const Json::Value doc = parsed(R"({"data":{"channel_param":5,"list":[{"ch":1},7]},"s":"x"})");
    EXPECT_TRUE(ydjson::at(ydjson::at(doc, "data"), "channel_param").isInt());
    // jsoncpp's operator[] throws on each of these.
    EXPECT_TRUE(ydjson::at(ydjson::at(ydjson::at(doc, "data"), "channel_param"), "items").isNull());
    EXPECT_TRUE(ydjson::at(doc["s"], 0).isNull());
    const Json::Value &list = ydjson::at(ydjson::at(doc, "data"), "list");
    EXPECT_EQ(ydjson::items(list), 2u);
    EXPECT_EQ(ydjson::at(ydjson::at(list, 0), "ch").asInt(), 1);
    EXPECT_TRUE(ydjson::at(ydjson::at(list, 1), "ch").isNull());
    EXPECT_TRUE(ydjson::at(list, 2).isNull());
    EXPECT_TRUE(ydjson::at(list, -1).isNull());
    EXPECT_EQ(ydjson::items(doc), 0u);
}

TEST(YdJsonRefusal, APasswordsValueNeverReachesTheLog)
{
    LogCapture log;
    const Json::Value obj = parsed(R"({"UserPW": 123456, "FtpLoginPwd": [7], "CheckCurPsw": true, "Port": "x"})");
    std::string text;
    int n = 0;
    bool b = false;
    EXPECT_EQ(ydjson::get_string(obj, "UserPW", text, -3, "camera"), -3);
    EXPECT_EQ(ydjson::get_string(obj, "FtpLoginPwd", text, -3, "ftp"), -3);
    EXPECT_EQ(ydjson::get_int(obj, "CheckCurPsw", n, -3, "user"), -3);
    EXPECT_EQ(ydjson::get_bool(obj, "Port", b, -3, "net"), -3);
    ASSERT_EQ(g_logged.size(), 4u);
    EXPECT_EQ(g_logged[0].find("123456"), std::string::npos) << g_logged[0];
    EXPECT_NE(g_logged[0].find("\"UserPW\""), std::string::npos) << "the key is named";
    EXPECT_EQ(g_logged[2].find("true"), std::string::npos) << g_logged[2];
    EXPECT_NE(g_logged[3].find("\"x\""), std::string::npos) << "other values are still shown";
    EXPECT_TRUE(ydjson::secret_key("SendEmailPW"));
    EXPECT_FALSE(ydjson::secret_key("PowerMode"));
}
