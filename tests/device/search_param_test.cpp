// Record search and parameter sessions through the facade against the
// simulated device, and the pure helpers of the record search.

#include "device_fixture.h"

#include "search_record.h"

#include <algorithm>
#include <cstring>

using namespace devtest;
using yd::test::waitUntil;

namespace {

QJsonArray sampleRecords()
{
    return QJsonArray{
        QJsonObject{{"channel", 1}, {"begin", "2024-02-03 08:00:00"}, {"end", "2024-02-03 09:00:00"}, {"type", 1},
                    {"size", 1000}, {"record id", 7}, {"new type", QJsonArray{5, 0, 7, 0}}, {"type name", "md"},
                    {"lock", true}, {"record_type_arr", QJsonArray{"motion", "alarm"}}},
        QJsonObject{{"channel", 1}, {"begin", "2024-02-03 10:00:00"}, {"end", "2024-02-03 10:30:00"}, {"type", 2},
                    {"size", 2000}},
        QJsonObject{{"channel", 1}, {"begin", "2024-02-17 00:00:00"}, {"end", "2024-02-17 01:00:00"}},
        QJsonObject{{"channel", 2}, {"begin", "2024-02-20 00:00:00"}, {"end", "2024-02-20 01:00:00"}},
        QJsonObject{{"channel", 1}, {"begin", "2024-03-01 00:00:00"}, {"end", "2024-03-01 01:00:00"}},
    };
}

class RecordSearch : public SimDevice {
protected:
    std::vector<Json::Value> results()
    {
        std::lock_guard<std::mutex> g(rec.mu);
        std::vector<Json::Value> out;
        for (const auto &r : rec.results)
            if (!r.empty())
                out.push_back(parse(r));
        return out;
    }
    void *search(bool month, const std::string &json)
    {
        return month ? sdk_search_record_by_month(0, context, json.c_str(), &Recorder::onResult, &rec)
                     : sdk_search_record_by_day(0, context, json.c_str(), &Recorder::onResult, &rec);
    }
};

TEST_F(RecordSearch, MonthReportsTheDaysWithRecordings)
{
    ASSERT_TRUE(startSim({{"records", sampleRecords()}}));
    ASSERT_TRUE(login());
    struct Case {
        const char *channel;
        std::vector<int> days;
    } cases[] = {{"1", {3, 17}}, {"2", {20}}, {"all", {3, 17, 20}}, {"3", {}}, {"1 2", {3, 17, 20}}};
    for (const auto &c : cases) {
        rec.clear();
        void *s = search(true, std::string("{\"time\": \"2024-2\", \"channel\": \"") + c.channel + "\"}");
        ASSERT_NE(s, nullptr);
        ASSERT_TRUE(waitUntil([&] { return rec.searchEnded(); })) << c.channel;
        std::vector<int> days;
        for (const auto &r : results())
            days.push_back(r["day"].asInt());
        EXPECT_EQ(days, c.days) << c.channel;
        EXPECT_EQ(sdk_stop_record_search(0, s), 0);
    }
}

TEST_F(RecordSearch, DayReportsEachRecordingAndItsCopyByNumber)
{
    ASSERT_TRUE(startSim({{"records", sampleRecords()}}));
    ASSERT_TRUE(login());
    const size_t copiesBefore = wrapper_record_copy_count();
    void *s = search(false, "{\"channel\": 1, \"begin time\": \"2024-02-03 00:00:00\", \"end time\": "
                            "\"2024-02-03 23:59:59\", \"stream type\": \"sub stream\"}");
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(waitUntil([&] { return rec.searchEnded(); }));
    const auto r = results();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0]["time"].asString(), "2024-02-03 08:00:00 - 2024-02-03 09:00:00");
    EXPECT_EQ(r[0]["size"].asUInt(), 1000u);
    EXPECT_EQ(r[0]["union flag"].asInt(), 1);
    EXPECT_FALSE(r[0].isMember("record id")) << "format 1 has no record id";
    EXPECT_EQ(r[0]["New type"].size(), 4u);
    EXPECT_NE(r[0]["index"].asUInt(), r[1]["index"].asUInt());
    EXPECT_EQ(wrapper_record_copy_count(), copiesBefore + 2);
    // "rsp" names a kept copy: channel, stream, then the record as received.
    unsigned char block[128] = {0};
    size_t length = 0;
    ASSERT_TRUE(wrapper_take_record_copy(r[0]["rsp"].asUInt64(), block, sizeof block, &length));
    EXPECT_EQ(length, 64u);
    int32_t head[2];
    std::memcpy(head, block, 8);
    EXPECT_EQ(head[0], 1);
    EXPECT_EQ(head[1], 1);
    YdNetRecordFormat1 f;
    std::memcpy(&f, block + 8, 56);
    EXPECT_EQ(f.size, 1000u);
    EXPECT_EQ(f.begin.hour, 8);
    // A row can be downloaded again: reading does not use the copy up.
    unsigned char again[128] = {0};
    ASSERT_TRUE(wrapper_take_record_copy(r[0]["rsp"].asUInt64(), again, sizeof again, &length)) << "read twice";
    EXPECT_EQ(std::memcmp(block, again, 64), 0);
    EXPECT_TRUE(wrapper_release_record_copy(r[1]["rsp"].asUInt64()));
    EXPECT_FALSE(wrapper_take_record_copy(0xdeadbeef, block, sizeof block, &length));
    EXPECT_EQ(sdk_stop_record_search(0, s), 0);
}

class RecordCopies : public RecordSearch {
protected:
    std::vector<Json::Value> rows(int channel, const std::string &extra = "")
    {
        rec.clear();
        void *s = search(false, "{\"channel\": " + std::to_string(channel) +
                                    ", \"begin time\": \"2024-02-01 00:00:00\", \"end time\": \"2024-02-29 23:59:59\"" +
                                    extra + "}");
        EXPECT_NE(s, nullptr);
        EXPECT_TRUE(waitUntil([&] { return rec.searchEnded(); }));
        EXPECT_EQ(sdk_stop_record_search(0, s), 0);
        return results();
    }
    static bool readable(const Json::Value &row)
    {
        unsigned char block[128];
        size_t length = 0;
        return wrapper_take_record_copy(row["rsp"].asUInt64(), block, sizeof block, &length);
    }
    static std::vector<uint32_t> indexes(const std::vector<Json::Value> &rows)
    {
        std::vector<uint32_t> out;
        for (const auto &r : rows)
            out.push_back(r["index"].asUInt());
        return out;
    }
    void TearDown() override
    {
        ydw::set_record_copy_limits(ydw::record_copy_limits{});
        RecordSearch::TearDown();
    }
};

TEST_F(RecordCopies, OtherSearchesOfTheChannelLeaveEarlierRowsReadable)
{
    ASSERT_TRUE(startSim({{"records", sampleRecords()}}));
    ASSERT_TRUE(login());
    const size_t before = wrapper_record_copy_count();
    const auto first = rows(1);
    const auto other = rows(2);
    const auto again = rows(1);
    const auto layout2 = rows(1, ", \"count\": 5");
    ASSERT_EQ(first.size(), 3u);
    ASSERT_FALSE(other.empty());
    for (const auto *list : {&first, &other, &again, &layout2})
        for (const auto &row : *list)
            EXPECT_TRUE(readable(row)) << row.toStyledString();
    EXPECT_EQ(wrapper_record_copy_count(), before + first.size() + other.size() + again.size() + layout2.size());
    // Each search hands out copies of its own; the index names the recording
    // of one layout on one channel, whichever search found it.
    EXPECT_NE(first[0]["rsp"].asUInt64(), again[0]["rsp"].asUInt64());
    EXPECT_EQ(indexes(first), indexes(again));
    EXPECT_NE(indexes(first), indexes(layout2)) << "the layout is part of what is hashed";
    EXPECT_NE(indexes(first)[0], indexes(other)[0]);
}

TEST_F(RecordCopies, ACopyEndsWithItsLastHolderOrTheLogout)
{
    ASSERT_TRUE(startSim({{"records", sampleRecords()}}));
    ASSERT_TRUE(login());
    const size_t before = wrapper_record_copy_count();
    const auto first = rows(1);
    ASSERT_EQ(first.size(), 3u);
    // A second holder shares row 0: its copy stays until both released it.
    EXPECT_TRUE(wrapper_share_record_copy(first[0]["rsp"].asUInt64()));
    EXPECT_TRUE(wrapper_release_record_copy(first[0]["rsp"].asUInt64()));
    EXPECT_TRUE(readable(first[0]));
    EXPECT_TRUE(wrapper_release_record_copy(first[0]["rsp"].asUInt64()));
    EXPECT_FALSE(readable(first[0]));
    EXPECT_FALSE(wrapper_release_record_copy(first[0]["rsp"].asUInt64())) << "released once too often";
    EXPECT_FALSE(wrapper_share_record_copy(first[0]["rsp"].asUInt64()));
    EXPECT_TRUE(readable(first[1]));
    EXPECT_EQ(wrapper_record_copy_count(), before + 2);

    // Logging out ends every row of the device, shared or not.
    EXPECT_TRUE(wrapper_share_record_copy(first[1]["rsp"].asUInt64()));
    EXPECT_EQ(sdk_stop_connection(0, context), 0);
    EXPECT_FALSE(readable(first[1]));
    EXPECT_FALSE(readable(first[2]));
    EXPECT_EQ(wrapper_record_copy_count(), before);
}

TEST_F(RecordCopies, DeviceReportsKeepABoundedNumberOfCopies)
{
    ASSERT_TRUE(startSim({{"records", sampleRecords()}}));
    ASSERT_TRUE(login());
    ydw::set_record_copy_limits(ydw::record_copy_limits{2, 3});
    const size_t before = wrapper_record_copy_count();
    // Three recordings of channel 1 in February: one list gives two rows.
    const auto first = rows(1);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_TRUE(rec.searchEnded());
    const auto second = rows(1);
    ASSERT_EQ(second.size(), 2u);
    // Four copies asked for, three kept: the oldest went.
    EXPECT_EQ(wrapper_record_copy_count(), before + 3);
    EXPECT_FALSE(readable(first[0]));
    EXPECT_TRUE(readable(first[1]));
    EXPECT_TRUE(readable(second[0]));
    EXPECT_TRUE(readable(second[1]));
    EXPECT_EQ(sdk_stop_connection(0, context), 0);
    EXPECT_EQ(wrapper_record_copy_count(), before);
}

TEST_F(RecordSearch, ResultFormatFollowsTheRequest)
{
    ASSERT_TRUE(startSim({{"records", sampleRecords()}}));
    ASSERT_TRUE(login());
    const std::string range = "\"channel\": 1, \"begin time\": \"2024-02-03 08:00:00\", \"end time\": \"2024-02-03 08:30:00\"";
    rec.clear();
    void *s2 = search(false, "{" + range + ", \"count\": 5}");
    ASSERT_TRUE(waitUntil([&] { return rec.searchEnded(); }));
    auto r = results();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0]["union flag"].asInt(), 2);
    EXPECT_EQ(r[0]["record id"].asInt(), 7);
    EXPECT_EQ(r[0]["new str record type"].asString(), "md");
    EXPECT_TRUE(r[0]["lock"].asBool());
    EXPECT_FALSE(r[0].isMember("record type arr"));
    wrapper_release_record_copy(r[0]["rsp"].asUInt64());
    sdk_stop_record_search(0, s2);

    rec.clear();
    void *s3 = search(false, "{" + range + ", \"count\": 5, \"fusion type\": 1}");
    ASSERT_TRUE(waitUntil([&] { return rec.searchEnded(); }));
    r = results();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0]["union flag"].asInt(), 3);
    ASSERT_EQ(r[0]["New type"].size(), 3u) << "trimmed after the last value that is not 0";
    EXPECT_EQ(r[0]["New type"][2].asUInt(), 7u);
    ASSERT_EQ(r[0]["record type arr"].size(), 2u);
    EXPECT_EQ(r[0]["record type arr"][1].asString(), "alarm");
    wrapper_release_record_copy(r[0]["rsp"].asUInt64());
    sdk_stop_record_search(0, s3);
}

// A refusal is the search's whole answer: it is said, and the search ends
// at once, so that the page shows why instead of waiting for its time-out.
// A channel the recorder does not refuse keeps its rows.
TEST_F(RecordSearch, ARefusedSearchSaysNoAuthorityAndEndsAtOnce)
{
    const char *day = "\"begin time\": \"2024-02-03 00:00:00\", \"end time\": \"2024-02-03 23:59:59\"";
    struct Case {
        const char *name;
        QJsonObject config;
        bool month;
        std::string request;
        bool refused;
        size_t rows;
    } cases[] = {
        {"month refused", {{"no_authority", true}}, true, "{\"time\": \"2024-2\"}", true, 0},
        {"day refused", {{"no_authority", true}}, false, std::string("{\"channel\": 1, ") + day + "}", true, 0},
        {"the day of a refused channel", {{"no_authority_channels", QJsonArray{1}}}, false,
         std::string("{\"channel\": 1, ") + day + "}", true, 0},
        {"the day of a channel not refused", {{"no_authority_channels", QJsonArray{2}}}, false,
         std::string("{\"channel\": 1, ") + day + "}", false, 2},
        {"a late refusal", {{"no_authority_channels", QJsonArray{1}}, {"search_late_ms", QJsonObject{{"1", 300}}}},
         false, std::string("{\"channel\": 1, ") + day + "}", true, 0},
    };
    for (const Case &c : cases) {
        QJsonObject config = c.config;
        config["records"] = sampleRecords();
        ASSERT_TRUE(startSim(config)) << c.name;
        ASSERT_TRUE(login()) << c.name;
        rec.clear();
        void *s = search(c.month, c.request);
        ASSERT_NE(s, nullptr) << c.name;
        ASSERT_TRUE(waitUntil([&] { return rec.searchEnded(); }, 5000)) << c.name << ": the search never ended";
        const auto r = results();
        if (c.refused) {
            ASSERT_EQ(r.size(), 1u) << c.name;
            EXPECT_EQ(r.at(0)["status"].asString(), "no authority") << c.name;
        } else {
            EXPECT_EQ(r.size(), c.rows) << c.name;
            for (const auto &row : r) {
                EXPECT_FALSE(row.isMember("status")) << c.name;
                if (row.isMember("rsp"))
                    wrapper_release_record_copy(row["rsp"].asUInt64());
            }
        }
        {
            std::lock_guard<std::mutex> g(rec.mu);
            EXPECT_EQ(std::count(rec.results.begin(), rec.results.end(), std::string()), 1) << c.name << ": one end";
        }
        EXPECT_EQ(sdk_stop_record_search(0, s), 0) << c.name;
        endRound();
    }
}

TEST_F(RecordSearch, BadRequestsOpenNothing)
{
    ASSERT_TRUE(startSim());
    ASSERT_TRUE(login());
    EXPECT_EQ(search(true, "[1]"), nullptr);
    EXPECT_EQ(search(true, "{\"channel\": \"1\"}"), nullptr) << "no month";
    EXPECT_EQ(search(false, "{\"channel\": 1}"), nullptr) << "no time range";
    EXPECT_EQ(sdk_search_record_by_day(0, nullptr, "{}", &Recorder::onResult, &rec), nullptr);
    EXPECT_EQ(sdk_search_record_by_day(4, context, "{}", &Recorder::onResult, &rec), nullptr);
}

TEST_F(RecordSearch, NoCallbackAfterStopReturns)
{
    // Searches stopped while their answers are on the way: once the stop has
    // returned, no result may reach the caller.
    QJsonArray many;
    for (int i = 0; i < 200; ++i)
        many.append(QJsonObject{{"channel", 0}, {"begin", QString("2024-02-03 %1:00:00").arg(i % 24, 2, 10, QChar('0'))},
                                {"end", "2024-02-03 23:59:59"}, {"size", i}});
    ASSERT_TRUE(startSim({{"records", many}}));
    ASSERT_TRUE(login());
    struct Guard {
        std::atomic<bool> stopped{false};
        std::atomic<int> late{0};
        std::atomic<int> calls{0};
        static void cb(const char *, void *u)
        {
            auto *g = static_cast<Guard *>(u);
            g->calls++;
            if (g->stopped)
                g->late++;
        }
    };
    int withResults = 0;
    for (int round = 0; round < 30; ++round) {
        Guard g;
        void *s = sdk_search_record_by_day(0, context, "{\"channel\": 0, \"begin time\": \"2024-02-03 00:00:00\", "
                                                       "\"end time\": \"2024-02-03 23:59:59\"}", &Guard::cb, &g);
        ASSERT_NE(s, nullptr);
        if (round % 2)
            waitUntil([&] { return g.calls > 0; }, 2000);
        ASSERT_EQ(sdk_stop_record_search(0, s), 0);
        g.stopped = true;
        withResults += g.calls > 0;
        // A later request on the same connection proves that the stopped
        // search's answer has been read by now.
        Recorder probe;
        void *p = sdk_search_record_by_month(0, context, "{\"time\": \"2024-1\"}", &Recorder::onResult, &probe);
        ASSERT_TRUE(waitUntil([&] { return probe.searchEnded(); }));
        sdk_stop_record_search(0, p);
        EXPECT_EQ(g.late.load(), 0) << "round " << round;
    }
    EXPECT_GT(withResults, 0);
    // Copies handed out by the delivered results are the receiver's; drop them.
}

TEST(RecordSearchHelpers, MonthEndsAndChannelBits)
{
    struct Case {
        int year, month, last;
    } ends[] = {{2024, 2, 29}, {2023, 2, 28}, {1900, 2, 28}, {2000, 2, 29}, {2024, 4, 30}, {2024, 12, 31}, {2024, 1, 31}};
    for (const auto &c : ends)
        EXPECT_EQ(ydw::last_day_of_month(c.year, c.month), c.last) << c.year << "-" << c.month;

    struct Bits {
        const char *text;
        std::vector<int> set;
        bool all;
    } bits[] = {{"", {}, true}, {"all", {}, true}, {"1 3", {1, 3}, false}, {"1 3 ", {0, 1, 3}, false}, {"300", {}, false},
                {"255", {255}, false}};
    for (const auto &b : bits) {
        uint32_t w[8];
        ydw::month_channel_bits(b.text, w);
        std::vector<int> set;
        for (int ch = 0; ch < 256; ++ch)
            if (w[ch / 32] & (1u << (ch % 32)))
                set.push_back(ch);
        if (b.all)
            EXPECT_EQ(set.size(), 256u) << b.text;
        else
            EXPECT_EQ(set, b.set) << b.text;
    }
    const sdk_date_time t = ydw::read_date_time("2024-2-29 23:59:58");
    EXPECT_EQ(t.year, 2024);
    EXPECT_EQ(t.month, 2);
    EXPECT_EQ(t.day, 29);
    EXPECT_EQ(t.second, 58);
    // Reference values of the 32-bit x86 MurmurHash3.
    EXPECT_EQ(ydw::murmur3_32("", 0, 0), 0u);
    EXPECT_EQ(ydw::murmur3_32("", 0, 1), 0x514E28B7u);
    EXPECT_EQ(ydw::murmur3_32("\xff\xff\xff\xff", 4, 0), 0x76293B50u);
    EXPECT_EQ(ydw::murmur3_32("\x21\x43\x65\x87", 4, 0x5082EDEE), 0x2362F9DEu);
    EXPECT_EQ(ydw::murmur3_32("\x21\x43\x65", 3, 0), 0x7E4A8634u);
}

// ---- parameter sessions ----------------------------------------------------------------

class Params : public SimDevice {};

struct AsyncSink {
    std::mutex mu;
    std::vector<std::string> answers;
    static void cb(const char *data, unsigned length, void *user)
    {
        auto *s = static_cast<AsyncSink *>(user);
        std::lock_guard<std::mutex> g(s->mu);
        s->answers.emplace_back(data, length);
    }
    size_t size()
    {
        std::lock_guard<std::mutex> g(mu);
        return answers.size();
    }
};

TEST_F(Params, AsynchronousSetThenQueryReadsTheValueBack)
{
    ASSERT_TRUE(startSim({{"params", QJsonObject{{"osd", QJsonObject{{"title", "gate"}}}}}}));
    ASSERT_TRUE(login());
    AsyncSink sink;
    const std::string set = "{\"message\":\"osd\",\"data\":{\"title\":\"door\"}}";
    async_param_record r{};
    r.command = 429;
    r.json = set.c_str();
    r.json_length = int32_t(set.size());
    r.callback = &AsyncSink::cb;
    r.user = &sink;
    const uint32_t setId = sdk_start_async_set_param(0, context, &r);
    ASSERT_NE(setId, 0u);
    ASSERT_TRUE(waitUntil([&] { return sink.size() == 1; }));
    EXPECT_EQ(parse(sink.answers[0])["result"].asString(), "success");
    EXPECT_EQ(sdk_stop_async_param(0, context, setId), 0);

    const std::string query = "{\"message\":\"osd\"}";
    r.json = query.c_str();
    r.json_length = int32_t(query.size());
    const uint32_t queryId = sdk_start_async_query_param(0, context, &r);
    ASSERT_NE(queryId, 0u);
    ASSERT_TRUE(waitUntil([&] { return sink.size() == 2; }));
    EXPECT_EQ(parse(sink.answers[1])["data"]["title"].asString(), "door");
    EXPECT_EQ(sdk_stop_async_param(0, context, queryId), 0);
    EXPECT_EQ(stats().value("param_sets").toInt(), 1);
}

TEST_F(Params, RequestsWithoutAConnectionOrHandleAreRefused)
{
    context = sdk_create_device_context(0);
    async_param_record r{};
    r.json = "{}";
    r.json_length = 2;
    EXPECT_EQ(sdk_start_async_query_param(0, context, &r), 0u) << "no connection";
    EXPECT_EQ(sdk_start_async_query_param(1, context, &r), 0u) << "other families";
    EXPECT_EQ(sdk_start_async_query_param(0, nullptr, &r), 0u);
    EXPECT_EQ(sdk_stop_async_param(0, context, 0), -5);
    EXPECT_EQ(sdk_stop_async_param(0, nullptr, 3), -5);
    EXPECT_EQ(sdk_stop_async_param(0, context, 3), -1) << "no connection";
    EXPECT_EQ(sdk_stop_async_param(2, context, 3), -1);
    temporary_param_request t{};
    EXPECT_EQ(sdk_query_temporary_param(0, context, &t), 0) << "a missing connection is not reported";
    EXPECT_EQ(sdk_query_temporary_param(0, nullptr, &t), -4);
    simple_cmd_record cmd{890, 611, nullptr, 0, 0};
    EXPECT_EQ(sdk_send_simple_cmd(0, context, &cmd), 0);
    EXPECT_EQ(sdk_send_simple_cmd(0, nullptr, &cmd), -4);
}

TEST_F(Params, TemporaryQueryWritesTheAnswerDuringTheCall)
{
    ASSERT_TRUE(startSim({{"temp_params", QJsonObject{{"890:700", "{\"relay\":1}"}}}}));
    ASSERT_TRUE(login());
    char reply[64];
    std::memset(reply, 'x', sizeof reply);
    temporary_param_request t{};
    t.main_cmd = 890;
    t.sub_cmd = 700;
    t.reply = reply;
    t.reply_size = sizeof reply;
    t.data = "ignored";
    t.data_length = 0;
    ASSERT_EQ(sdk_query_temporary_param(0, context, &t), 0);
    EXPECT_STREQ(reply, "{\"relay\":1}");
    // A reply that does not fit is cut to the buffer.
    char tiny[5];
    t.reply = tiny;
    t.reply_size = sizeof tiny;
    ASSERT_EQ(sdk_query_temporary_param(0, context, &t), 0);
    EXPECT_STREQ(tiny, "{\"re");
}

TEST_F(Params, RemoteTestWithoutAHandlerIsNotStarted)
{
    context = sdk_create_device_context(0);
    EXPECT_EQ(sdk_start_remote_test(0, context, 5, "{\"a\":", nullptr, nullptr), -3);
    EXPECT_EQ(sdk_start_remote_test(0, context, 5, "{\"a\":1}", nullptr, nullptr), -1);
    EXPECT_EQ(sdk_start_remote_test(0, nullptr, 5, "{}", nullptr, nullptr), -4);
    EXPECT_EQ(sdk_start_remote_test(3, context, 5, "{}", nullptr, nullptr), -1);
}

} // namespace
