// The network SDK stand-in on its own: framing, refused addresses, no
// callback after a stop, also when the stop comes from inside a callback,
// and the end mark of a recording played to the end of its range.

#include "devsim_process.h"
#include "test_support.h"

#include "ydnet.h"
#include "ydnet_wire.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

using yd::test::waitUntil;

namespace {

TEST(YdNetWire, HeaderRoundTripAndRefusals)
{
    const std::string msg = ydnet::encodeMessage(5, 77, "{\"a\":1}");
    ASSERT_EQ(msg.size(), ydnet::kHeaderSize + 7);
    const auto h = ydnet::decodeHeader(reinterpret_cast<const unsigned char *>(msg.data()));
    EXPECT_TRUE(h.ok);
    EXPECT_EQ(h.type, 5);
    EXPECT_EQ(h.id, 77u);
    EXPECT_EQ(h.length, 7u);

    std::string bad = msg;
    bad[0] = 'X';
    EXPECT_FALSE(ydnet::decodeHeader(reinterpret_cast<const unsigned char *>(bad.data())).ok) << "magic";
    std::string huge = msg;
    const uint32_t len = ydnet::kMaxBody + 1;
    std::memcpy(&huge[12], &len, 4);
    EXPECT_FALSE(ydnet::decodeHeader(reinterpret_cast<const unsigned char *>(huge.data())).ok) << "length";
}

TEST(YdNetWire, HexTextsOfBinaryRecords)
{
    const unsigned char bytes[] = {0x00, 0x7f, 0x80, 0xff, 0x1a};
    EXPECT_EQ(ydnet::hexText(bytes, sizeof bytes), "007f80ff1a");
    std::string back;
    ASSERT_TRUE(ydnet::hexBytes("007F80ff1A", back)) << "either case";
    EXPECT_EQ(back, std::string(reinterpret_cast<const char *>(bytes), sizeof bytes));
    struct Case {
        const char *hex;
        bool ok;
    };
    // A cut record or a stray character is refused, never passed on shortened.
    for (const Case &c : {Case{"", true}, Case{"0", false}, Case{"abc", false}, Case{"0g", false},
                          Case{"12 4", false}, Case{"-1", false}})
        EXPECT_EQ(ydnet::hexBytes(c.hex, back), c.ok) << c.hex;
}

TEST(YdNetWire, RecordWritesStayInsideTheRecord)
{
    unsigned char rec[16];
    std::memset(rec, 0xaa, sizeof rec);
    ydnet::putText(rec, sizeof rec, 4, 6, "abcdefghij");
    EXPECT_STREQ(reinterpret_cast<const char *>(rec + 4), "abcde") << "cut to the field, zero-terminated";
    EXPECT_EQ(rec[10], 0xaa);
    ydnet::putU32(rec, sizeof rec, 14, 0xffffffff); // would run past the end
    EXPECT_EQ(rec[14], 0xaa);
    ydnet::putU16(rec, sizeof rec, 14, 0x0102);
    EXPECT_EQ(rec[14], 0x02);
    EXPECT_EQ(rec[15], 0x01);
}

struct Sink {
    std::mutex mu;
    std::vector<int> codes;
    std::atomic<bool> stopped{false};
    std::atomic<int> late{0};
    uint64_t *selfHandle = nullptr;
    void add(int code)
    {
        if (stopped)
            late++;
        std::lock_guard<std::mutex> g(mu);
        codes.push_back(code);
    }
    size_t count(int code)
    {
        std::lock_guard<std::mutex> g(mu);
        return size_t(std::count(codes.begin(), codes.end(), code));
    }
    static int status(int code, const void *, void *user)
    {
        static_cast<Sink *>(user)->add(code);
        return 0;
    }
};

YdNetLoginRecord loginRecord(const char *ip, int port, Sink *sink)
{
    YdNetLoginRecord r;
    std::memset(&r, 0, sizeof r);
    r.ipOrId = ip;
    r.port = port;
    r.user = "admin";
    r.password = "admin";
    r.userData = sink;
    r.status = &Sink::status;
    return r;
}

class YdNetSim : public ::testing::Test {
protected:
    void SetUp() override
    {
        YdNetStandInSetRetryInterval(20);
        ASSERT_TRUE(sim.startOrFail({"sdk"}));
        port = sim.port("sdk");
    }
    yd::test::DevSimProcess sim;
    int port = 0;
};

TEST_F(YdNetSim, MalformedAddressesAreRefusedNotSentAnywhere)
{
    for (const char *ip : {"127.0.0", "999.1.1.1", "localhost", "", "127.0.0.1 "}) {
        Sink sink;
        YdNetLoginRecord r = loginRecord(ip, port, &sink);
        uint64_t h = YdNetConnectionStartV1(&r);
        ASSERT_NE(h, 0u) << "the SDK accepts the start and reports the failures";
        ASSERT_TRUE(waitUntil([&] { return sink.count(2) >= 2; })) << ip;
        EXPECT_EQ(sink.count(101), 0u) << ip;
        YdNetConnectionStop(&h);
        EXPECT_EQ(h, 0u);
    }
    Sink sink;
    YdNetLoginRecord r = loginRecord("127.0.0.1", 0, &sink);
    uint64_t h = YdNetConnectionStartV1(&r);
    ASSERT_TRUE(waitUntil([&] { return sink.count(2) >= 1; }));
    YdNetConnectionStop(&h);
    EXPECT_EQ(sim.command("sdk", "stats").value("logins").toInt() + sim.command("sdk", "stats").value("failed_logins").toInt(), 0);
}

TEST_F(YdNetSim, NoStatusAfterStopEvenWhileTheLinkChurns)
{
    for (int round = 0; round < 15; ++round) {
        Sink sink;
        YdNetLoginRecord r = loginRecord("127.0.0.1", port, &sink);
        uint64_t h = YdNetConnectionStartV1(&r);
        if (round % 3 == 1)
            waitUntil([&] { return sink.count(101) > 0; }, 5000);
        if (round % 3 == 2) {
            waitUntil([&] { return sink.count(101) > 0; }, 5000);
            sim.command("sdk", "kick");
        }
        YdNetConnectionStop(&h);
        sink.stopped = true;
        EXPECT_EQ(sink.late.load(), 0) << round;
    }
}

// A stop called from inside the stream's own callback returns at once; the
// stream ends after that callback and reports nothing more.
struct StreamSink {
    std::atomic<int> frames{0};
    std::atomic<int> afterStop{0};
    std::atomic<bool> stopped{false};
    void *handle = nullptr;
    uint64_t connection = 0;
    std::mutex mu;
    static void frame(const char *data, unsigned length, void *user, int64_t)
    {
        auto *s = static_cast<StreamSink *>(user);
        if (s->stopped) {
            s->afterStop++;
            return;
        }
        ASSERT_GE(length, 40u);
        EXPECT_EQ(std::memcmp(data, "YDFm", 4), 0);
        uint32_t payload;
        std::memcpy(&payload, data + 12, 4);
        EXPECT_EQ(payload + 40, length);
        if (++s->frames == 3) {
            {
                std::lock_guard<std::mutex> g(s->mu);
                YdNetStopPreview(s->connection, &s->handle);
            }
            // The last touch of the sink: the test may end as soon as it sees
            // this, while the stream's own thread is still on its way out.
            s->stopped = true;
        }
    }
    static void status(int, void *user)
    {
        auto *s = static_cast<StreamSink *>(user);
        if (s->stopped)
            s->afterStop++;
    }
};

TEST_F(YdNetSim, StreamStoppedFromItsOwnFrameCallback)
{
    Sink sink;
    YdNetLoginRecord r = loginRecord("127.0.0.1", port, &sink);
    uint64_t h = YdNetConnectionStartV1(&r);
    ASSERT_TRUE(waitUntil([&] { return sink.count(101) > 0; }));
    StreamSink s;
    s.connection = h;
    YdNetPreviewRecord p;
    std::memset(&p, 0, sizeof p);
    p.channel = 0;
    p.frame = &StreamSink::frame;
    p.status = &StreamSink::status;
    p.user = &s;
    {
        std::lock_guard<std::mutex> g(s.mu);
        s.handle = YdNetStartPreviewV1(h, &p);
        ASSERT_NE(s.handle, nullptr);
    }
    ASSERT_TRUE(waitUntil([&] { return s.stopped.load(); }, 20000));
    EXPECT_EQ(s.handle, nullptr);
    ASSERT_TRUE(waitUntil([&] { return sim.command("sdk", "stats").value("streams").toInt() == 0; }));
    EXPECT_EQ(s.afterStop.load(), 0);
    YdNetConnectionStop(&h);
}

// The connection's stop runs on one thread (the device object going) while
// the stop of one of its requests runs on another (the window that asked
// closing), and the request's answer is in its callback right then: the
// request's stop still returns only after that callback, so that its caller
// may free what the callback uses.
struct HeldAnswer {
    std::atomic<bool> entered{false};
    std::atomic<bool> release{false};
    std::atomic<bool> requestStopped{false};
    std::atomic<int> stoppedBeforeTheCallbackEnded{0};
    static void callback(const char *, unsigned, void *user)
    {
        auto *a = static_cast<HeldAnswer *>(user);
        a->entered = true;
        // On the connection's own thread: no event loop here.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!a->release && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        if (a->requestStopped)
            a->stoppedBeforeTheCallbackEnded++;
    }
};

TEST_F(YdNetSim, ARequestsStopWaitsForItsCallbackWhileTheConnectionStops)
{
    Sink sink;
    YdNetLoginRecord r = loginRecord("127.0.0.1", port, &sink);
    uint64_t h = YdNetConnectionStartV1(&r);
    ASSERT_TRUE(waitUntil([&] { return sink.count(101) > 0; }));
    HeldAnswer answer;
    const std::string json = R"({"message":"anything"})";
    YdNetAsyncParamRecord rec;
    std::memset(&rec, 0, sizeof rec);
    rec.command = 1;
    rec.json = json.c_str();
    rec.jsonLength = int32_t(json.size());
    rec.callback = &HeldAnswer::callback;
    rec.user = &answer;
    const uint32_t request = YdNetAsyncStartQueryParamJson(h, &rec);
    ASSERT_NE(request, 0u);
    ASSERT_TRUE(waitUntil([&] { return answer.entered.load(); }));

    const uint64_t connection = h;
    std::thread connectionStop([&h] { YdNetConnectionStop(&h); });
    // Out of the table: the connection's stop is under way.
    ASSERT_TRUE(waitUntil([&] { return YdNetResetConnection(connection, 0, 0) == 0; }));
    std::thread requestStop([&] {
        YdNetAsyncStopQueryParamJson(connection, request);
        answer.requestStopped = true;
    });
    // Given time to return early, the request's stop keeps waiting.
    waitUntil([&] { return answer.requestStopped.load(); }, 500);
    answer.release = true;
    requestStop.join();
    connectionStop.join();
    EXPECT_EQ(answer.stoppedBeforeTheCallbackEnded.load(), 0);
    EXPECT_EQ(h, 0u);
}

TEST_F(YdNetSim, RequestsNeedALoggedInConnection)
{
    YdNetMonthQuery q;
    std::memset(&q, 0, sizeof q);
    EXPECT_EQ(YdNetAsyncQueryRecordFileByMonthV1(12345, &q), 0u) << "unknown handle";
    Sink sink;
    YdNetLoginRecord r = loginRecord("127.0.0.1", port, &sink);
    r.password = "wrong";
    uint64_t h = YdNetConnectionStartV1(&r);
    ASSERT_TRUE(waitUntil([&] { return sink.count(104) > 0; }));
    EXPECT_EQ(YdNetAsyncQueryRecordFileByMonthV1(h, &q), 0u) << "not logged in";
    unsigned char info[YDNET_DEVICE_INFO_SIZE];
    EXPECT_EQ(YdNetGetDevInfo(h, info, sizeof info), 0);
    YdNetDayQuery d;
    std::memset(&d, 0, sizeof d);
    d.resultRequest = 9;
    EXPECT_EQ(YdNetAsyncQueryRecordFileByDayV1(h, &d), 0u) << "unknown result format";
    YdNetConnectionStop(&h);
}

// A device's reports as the SDK's report callback gets them: the records laid
// out from their JSON, the bytes of a hex text, a text as it is; a
// malformed report and one that carries nothing are not reported. A channel
// list item that is not a channel number marks no channel, and a list that is
// no list marks none.
struct Reports {
    std::mutex mu;
    std::vector<std::pair<int, std::string>> got;
    static int report(int kind, const char *data, unsigned length, void *user)
    {
        auto *r = static_cast<Reports *>(user);
        std::lock_guard<std::mutex> g(r->mu);
        r->got.emplace_back(kind, std::string(data, length));
        return 0;
    }
    size_t count()
    {
        std::lock_guard<std::mutex> g(mu);
        return got.size();
    }
};

TEST_F(YdNetSim, DeviceReportsReachTheCallbackLaidOut)
{
    Sink sink;
    Reports reports;
    YdNetLoginRecord r = loginRecord("127.0.0.1", port, &sink);
    r.report = &Reports::report;
    r.userData = &reports;
    // Sink::status reads its user data: the report's user is the same one.
    r.status = nullptr;
    uint64_t h = YdNetConnectionStartV1(&r);
    unsigned char info[YDNET_DEVICE_INFO_SIZE];
    ASSERT_TRUE(waitUntil([&] { return YdNetGetDevInfo(h, info, sizeof info) != 0; }));
    const int channels = info[166];
    ASSERT_GT(channels, 0);
    auto words = [](const std::vector<std::pair<int, uint32_t>> &set, size_t size) {
        std::string rec(size, '\0');
        for (const auto &w : set)
            std::memcpy(&rec[size_t(w.first) * 4], &w.second, 4);
        return rec;
    };
    std::string status611(size_t(channels) * 312, '\0');
    const uint32_t element = 312;
    std::memcpy(&status611[0], &element, 4);
    std::memcpy(&status611[16], "Gate", 4);
    status611[8 + 28] = 2;
    status611[8 + 37] = 1;
    std::memcpy(&status611[8 + 48], "Gate", 4); // the channels the report does not list stay empty
    struct Case {
        const char *name;
        const char *report;
        bool reported;
        int kind;
        std::string bytes;
    } const cases[] = {
        {"video loss", R"({"kind":189,"mask":[0,33,255],"loss":[1]})", true, 189,
         words({{0, 1u}, {7, 1u << 1}, {13, 1u << 31}, {1, 1u << 1}}, 616)},
        {"video loss of no channel", R"({"kind":189,"mask":["x",null,1.5,-1,256],"loss":{"a":3}})", true, 189,
         std::string(616, '\0')},
        {"channel status", R"({"kind":190,"channel":3,"status":1})", true, 190, words({{0, 3u}, {1, 1u}}, 36)},
        {"remote channel status", R"({"kind":611,"channels":[{"name":"Gate","state":2}]})", true, 611, status611},
        {"a text", R"({"kind":287,"text":"hello"})", true, 287, "hello"},
        {"hex bytes", R"({"kind":65500,"hex":"00ff10"})", true, 65500, std::string("\x00\xff\x10", 3)},
        {"malformed hex", R"({"kind":65500,"hex":"0g"})", false, 0, ""},
        {"odd hex", R"({"kind":65500,"hex":"abc"})", false, 0, ""},
        {"nothing to report", R"({"kind":5})", false, 0, ""},
    };
    size_t expected = 0;
    for (const Case &c : cases) {
        const QJsonObject report = QJsonDocument::fromJson(c.report).object();
        sim.command("sdk", "report", QJsonObject{{"report", report}});
        // A marker after each case tells that the device's report was read.
        sim.command("sdk", "report", QJsonObject{{"report", QJsonObject{{"kind", 1}, {"text", c.name}}}});
        expected += c.reported ? 2 : 1;
        ASSERT_TRUE(waitUntil([&] { return reports.count() >= expected; })) << c.name;
        std::lock_guard<std::mutex> g(reports.mu);
        ASSERT_EQ(reports.got.size(), expected) << c.name;
        EXPECT_EQ(reports.got.back(), std::make_pair(1, std::string(c.name))) << c.name;
        if (c.reported) {
            EXPECT_EQ(reports.got[expected - 2].first, c.kind) << c.name;
            EXPECT_EQ(reports.got[expected - 2].second, c.bytes) << c.name;
        }
    }
    YdNetConnectionStop(&h);
}

// What a record play hands its caller, in order: frame types and status
// codes in one list ("E" for the end mark, "s302" for a status).
struct RecordPlaySink {
    std::mutex mu;
    std::vector<std::string> events;
    std::vector<std::string> endMarks; // the end marks' whole bytes
    int refuseEnds = 0;                // end marks to refuse before taking one
    static int frame(const char *data, unsigned length, void *user, int64_t)
    {
        auto *s = static_cast<RecordPlaySink *>(user);
        std::lock_guard<std::mutex> g(s->mu);
        if (length < 40 || std::memcmp(data, "YDFm", 4) != 0) {
            s->events.push_back("bad");
            return 1;
        }
        const char type = data[4];
        if (type == 'E') {
            if (s->refuseEnds > 0) {
                --s->refuseEnds;
                s->events.push_back("refused E");
                return 0;
            }
            s->endMarks.emplace_back(data, length);
        }
        if (s->events.empty() || s->events.back() != std::string(1, type))
            s->events.push_back(std::string(1, type));
        return 1;
    }
    static void status(int code, void *user)
    {
        auto *s = static_cast<RecordPlaySink *>(user);
        std::lock_guard<std::mutex> g(s->mu);
        s->events.push_back("s" + std::to_string(code));
    }
    bool saw(const std::string &e)
    {
        std::lock_guard<std::mutex> g(mu);
        return std::find(events.begin(), events.end(), e) != events.end();
    }
};

TEST_F(YdNetSim, ARangePlayedToItsEndEndsWithAnEndMarkBeforeItsStatus)
{
    QJsonArray records;
    for (int ch : {0, 1})
        records.append(QJsonObject{{"channel", ch}, {"begin", "2026-12-01 10:00:00"},
                                   {"end", "2026-12-01 10:00:02"}, {"type", 1}});
    sim.command("sdk", "set", QJsonObject{{"config", QJsonObject{{"records", records},
                                                                 {"play_status", QJsonObject{{"1", 306}}}}}});
    Sink sink;
    YdNetLoginRecord r = loginRecord("127.0.0.1", port, &sink);
    uint64_t h = YdNetConnectionStartV1(&r);
    ASSERT_TRUE(waitUntil([&] { return sink.count(101) > 0; }));
    struct Case {
        const char *name;
        uint32_t channel;
        int refuseEnds;
        bool ends; // an end mark is taken
        std::vector<std::string> tail; // the last events of the play
    };
    const Case cases[] = {
        {"the whole range", 0, 0, true, {"A", "E", "s302"}},
        {"a player that is full when the end comes takes it later", 0, 2, true, {"A", "refused E", "refused E", "E", "s302"}},
        {"a device that ends early sends no end mark", 1, 0, false, {"s306", "s300"}},
    };
    for (const Case &c : cases) {
        RecordPlaySink s;
        s.refuseEnds = c.refuseEnds;
        YdNetRecordPlayRecord p;
        std::memset(&p, 0, sizeof p);
        p.channel = c.channel;
        p.begin = sdk_date_time{2026, 12, 1, 10, 0, 0, 0};
        p.end = sdk_date_time{2026, 12, 1, 10, 0, 2, 0};
        p.frame = &RecordPlaySink::frame;
        p.status = &RecordPlaySink::status;
        p.user = &s;
        uint64_t play = YdNetStartRecordPlayV2(h, &p);
        ASSERT_NE(play, 0u) << c.name;
        ASSERT_TRUE(waitUntil([&] { return s.saw(c.tail.back()); }, 20000)) << c.name;
        YdNetStopRecordPlay(&play);
        std::lock_guard<std::mutex> g(s.mu);
        ASSERT_GE(s.events.size(), c.tail.size()) << c.name;
        EXPECT_EQ(std::vector<std::string>(s.events.end() - c.tail.size(), s.events.end()), c.tail) << c.name;
        EXPECT_EQ(std::count(s.events.begin(), s.events.end(), "E"), c.ends ? 1 : 0) << c.name;
        EXPECT_TRUE(std::count(s.events.begin(), s.events.end(), "I") > 0) << c.name << ": pictures came first";
        for (const std::string &mark : s.endMarks) {
            ASSERT_EQ(mark.size(), 40u) << c.name << ": a header without payload";
            EXPECT_EQ(uint8_t(mark[6]), c.channel) << c.name;
            EXPECT_EQ(mark.substr(8), std::string(32, '\0')) << c.name << ": no sequence, length or times";
        }
    }
    YdNetConnectionStop(&h);
}

// A frame the player turns away is offered again when data is asked for, not
// by polling: without an ask it waits far longer than a picture's time.
TEST_F(YdNetSim, ARefusedFrameWaitsForTheAskForData)
{
    QJsonArray records;
    records.append(QJsonObject{{"channel", 0}, {"begin", "2026-12-01 10:00:00"},
                               {"end", "2026-12-01 10:00:02"}, {"type", 1}});
    sim.command("sdk", "set", QJsonObject{{"config", QJsonObject{{"records", records}}}});
    Sink sink;
    YdNetLoginRecord r = loginRecord("127.0.0.1", port, &sink);
    uint64_t h = YdNetConnectionStartV1(&r);
    ASSERT_TRUE(waitUntil([&] { return sink.count(101) > 0; }));
    // Refuses the first frame once, and notes when it was offered.
    struct Refusing {
        std::mutex mu;
        std::vector<std::chrono::steady_clock::time_point> offers;
        static int frame(const char *, unsigned, void *user, int64_t)
        {
            auto *s = static_cast<Refusing *>(user);
            std::lock_guard<std::mutex> g(s->mu);
            if (s->offers.size() < 2)
                s->offers.push_back(std::chrono::steady_clock::now());
            return s->offers.size() == 1 ? 0 : 1;
        }
        size_t count()
        {
            std::lock_guard<std::mutex> g(mu);
            return offers.size();
        }
    };
    using ms = std::chrono::milliseconds;
    struct Case {
        const char *name;
        int askAfterMs; // -1: never asked
        ms earliest, latest; // of the second offer, after the first
    };
    // An ask soon after the refusal leaves the long wait most of its time:
    // the offer it brings is timed from the ask, so a loaded machine that is
    // late to ask does not make the answer look late.
    const Case cases[] = {
        {"never asked: offered again only after the long wait", -1, ms(300), ms(5000)},
        {"asked: offered again at once", 20, ms(0), ms(250)},
    };
    for (const Case &c : cases) {
        Refusing s;
        YdNetRecordPlayRecord p;
        std::memset(&p, 0, sizeof p);
        p.channel = 0;
        p.begin = sdk_date_time{2026, 12, 1, 10, 0, 0, 0};
        p.end = sdk_date_time{2026, 12, 1, 10, 0, 2, 0};
        p.frame = &Refusing::frame;
        p.user = &s;
        uint64_t play = YdNetStartRecordPlayV2(h, &p);
        ASSERT_NE(play, 0u) << c.name;
        ASSERT_TRUE(waitUntil([&] { return s.count() >= 1; }, 20000)) << c.name;
        std::chrono::steady_clock::time_point asked{};
        if (c.askAfterMs >= 0) {
            std::this_thread::sleep_for(ms(c.askAfterMs));
            asked = std::chrono::steady_clock::now();
            EXPECT_EQ(YdNetReqRecordData(play, nullptr, 0, 0), 1) << c.name;
        }
        ASSERT_TRUE(waitUntil([&] { return s.count() >= 2; }, 10000)) << c.name;
        YdNetStopRecordPlay(&play);
        std::lock_guard<std::mutex> g(s.mu);
        const auto gap = std::chrono::duration_cast<ms>(s.offers[1] - (c.askAfterMs >= 0 ? asked : s.offers[0]));
        EXPECT_GE(gap.count(), c.earliest.count()) << c.name;
        EXPECT_LE(gap.count(), c.latest.count()) << c.name;
    }
    EXPECT_EQ(YdNetReqRecordData(987654321, nullptr, 0, 0), 0) << "an unknown play";
    YdNetConnectionStop(&h);
}

} // namespace
