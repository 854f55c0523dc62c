// The stream transport's parameter record: what a start takes from the
// caller's JSON and the device data, and the hand-over between transports.

#include <gtest/gtest.h>

#include "json_util.h"
#include "stream_net.h"

using namespace yd_cloud;

namespace {

p2p_device_info device(int32_t channel)
{
    p2p_device_info d;
    d.did = "dev-1";
    d.channel = channel;
    d.uid = "user-9";
    d.stream_key = std::string("k\0y", 3);
    d.stream_encryption = {1, 2};
    return d;
}

int caller_value_storage;

} // namespace

TEST(StreamNet, StartReadsTheKeysOfEachKindAndRefusesWhatIsMissing)
{
    struct row {
        int32_t kind;
        const char *json;
        bool with_caller;
        int32_t result;
    } rows[] = {
        {1, R"({"msg_id":"m1","stream type":"main"})", true, 0},
        {3, R"({"msg_id":"m1","stream type":"sub","begin time":"10","end time":"20","record type":["all"]})", true, 0},
        {8, R"({"msg_id":"m1","record_id":5,"disk_event_id":7})", true, 0},
        {8, R"({"msg_id":"m1","record_id":5})", true, -41},
        {8, R"({"msg_id":"m1","disk_event_id":7})", true, -41},
        // The kind's own refusal comes before the caller value's.
        {8, R"({"msg_id":"m1","record_id":5})", false, -41},
        // Ids that no 32-bit field holds are refused, not thrown.
        {8, R"({"msg_id":"m1","record_id":3000000000,"disk_event_id":7})", true, -41},
        {8, R"({"msg_id":"m1","record_id":5,"disk_event_id":-1e12})", true, -41},
        {6, R"({"msg_id":"m1","talk mode":"analogue audio"})", true, -42},
        {6, R"({"msg_id":"m1","talk mode":"analogue audio","channel":1})", true, 0},
        {6, R"({"msg_id":"m1","talk mode":"digital"})", true, 0},
        {7, R"({"msg_id":"m1","talk mode":"digital"})", true, -42},
        {2, R"({"msg_id":"m1"})", true, -17},
        {1, R"({"msg_id":"m1"})", false, -8},
        {1, R"({"stream type":"main"})", true, -44},
        {1, R"({"msg_id":""})", true, -44},
        {1, R"({"msg_id":)", true, -3},
    };
    io_context ctx;
    for (const auto &r : rows) {
        SCOPED_TRACE(r.json);
        auto net = std::make_shared<stream_net>(ctx, r.with_caller ? &caller_value_storage : nullptr, r.kind);
        EXPECT_EQ(net->start(r.json, device(3), "app call <start>"), r.result);
        // Running once the queued tunnel start has run, and only then.
        EXPECT_FALSE(net->is_running());
        ctx.restart();
        ctx.poll();
        EXPECT_EQ(net->is_running(), r.result == 0);
    }

    auto net = std::make_shared<stream_net>(ctx, &caller_value_storage, 3);
    ASSERT_EQ(net->start(R"({"msg_id":"m1","stream type":"sub","begin time":"10","end time":"20",)"
                         R"("record type":{"a":[1,2]}})",
                         device(3), "app call <start>"),
              0);
    const stream_net_info i = net->info();
    EXPECT_EQ(i.did, "dev-1");
    EXPECT_EQ(i.uid, "user-9");
    EXPECT_EQ(i.stream_key, std::string("k\0y", 3));
    EXPECT_EQ(i.channel, 3);
    EXPECT_EQ(i.stream_encryption, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(i.msg_id, "m1");
    EXPECT_EQ(i.stream_type, "sub");
    EXPECT_EQ(i.first_begin_time, "10");
    EXPECT_EQ(i.end_time, "20");
    EXPECT_EQ(i.record_type["a"][1].asInt(), 2);
    EXPECT_EQ(i.unique_id, "remote_3");
    EXPECT_EQ(net->unique_id(), "remote_3");
    EXPECT_EQ(net->did(), "dev-1");
}

TEST(StreamNet, HandOverKeepsTheOwnUniqueIdAndCopiesDeeply)
{
    io_context ctx;
    auto old_net = std::make_shared<stream_net>(ctx, &caller_value_storage, 1);
    ASSERT_EQ(old_net->start(R"({"msg_id":"m1","stream type":"main"})", device(2), "app call <start>"), 0);
    stream_net_info rec = old_net->info();
    rec.record_type = Json::Value(Json::arrayValue);
    rec.record_type.append("alarm");
    rec.last_frame_type = 'I';
    rec.last_video_frame_no = 77;
    rec.file_id = 0x1234567890ull;

    // A new transport of a restart has no unique id of its own: it goes on
    // under the one the old transport's start gave the stream.
    auto fresh = std::make_shared<stream_net>(ctx, &caller_value_storage, 1);
    EXPECT_EQ(fresh->set_stream_net_info(rec), 0);
    rec.record_type[0] = "changed";
    rec.msg_id = "changed";
    stream_net_info got = fresh->info();
    EXPECT_EQ(got.unique_id, "live_2");
    EXPECT_EQ(got.msg_id, "m1");
    EXPECT_EQ(got.record_type[0].asString(), "alarm");
    EXPECT_EQ(got.last_video_frame_no, 77u);
    EXPECT_EQ(got.file_id, 0x1234567890ull);

    // Into a started transport: its own id stays.
    rec.unique_id = "other_9";
    EXPECT_EQ(old_net->set_stream_net_info(rec), 0);
    EXPECT_EQ(old_net->info().unique_id, "live_2");
    EXPECT_EQ(old_net->info().msg_id, "changed");
}

TEST(StreamNet, ResumeInfoReplacesOnlyTheContinuityFields)
{
    io_context ctx;
    auto net = std::make_shared<stream_net>(ctx, &caller_value_storage, 1);
    ASSERT_EQ(net->start(R"({"msg_id":"m1","stream type":"main"})", device(0), "app call <start>"), 0);
    EXPECT_EQ(net->set_stream_net_info(std::optional<resume_info>()), 0);
    stream_net_info before = net->info();
    EXPECT_EQ(before.last_frame_type, 48);
    EXPECT_EQ(before.play_mode, 1);

    const resume_info r{3, 9, 'P', 111, 222, 333};
    EXPECT_EQ(net->set_stream_net_info(std::optional<resume_info>(r)), 0);
    const stream_net_info after = net->info();
    EXPECT_EQ(after.kind, 3);
    EXPECT_EQ(after.play_mode, 9);
    EXPECT_EQ(after.last_frame_type, 'P');
    EXPECT_EQ(after.last_key_frame_time, 111u);
    EXPECT_EQ(after.last_video_frame_time, 222u);
    EXPECT_EQ(after.last_video_frame_no, 333u);
    EXPECT_EQ(after.msg_id, "m1");
    EXPECT_EQ(after.unique_id, "live_0");
    EXPECT_EQ(after.stream_type, "main");

    stream_net_info copy = after;
    copy.reset_continuity();
    EXPECT_EQ(copy.last_frame_type, 48);
    EXPECT_EQ(copy.last_video_frame_no, 0u);
    EXPECT_EQ(copy.play_mode, 9);
}

// ---------------------------------------------------------------------------
// Binding: which path a started transport routes a stream's requests to, and
// what the stream's caller is told about it.

#include <chrono>
#include <future>
#include <thread>

#include "p2p/transport_stand_in.h"
#include "idle_stun_mng.h"
#include "p2p_managers.h"
#include "test_stream_loop.h"

namespace {

// What a manager was asked by the transport.
struct transport_route_log {
    std::mutex m;
    std::vector<std::string> calls;
    void add(const std::string &s)
    {
        std::lock_guard<std::mutex> l(m);
        calls.push_back(s);
    }
    std::vector<std::string> all()
    {
        std::lock_guard<std::mutex> l(m);
        return calls;
    }
};

class routed_stun : public ydc_test::idle_stun_mng {
public:
    explicit routed_stun(transport_route_log &log) : m_log(log) {}
    void request_more_packet(uint32_t conn_id) override { m_log.add("stun more " + std::to_string(conn_id)); }
    void send_talk_data(const uint8_t *data, size_t length, uint32_t conn_id) override
    {
        m_log.add("stun talk " + std::string(reinterpret_cast<const char *>(data), length) + " " +
                  std::to_string(conn_id));
    }

private:
    transport_route_log &m_log;
};

class routed_turn : public session_turn_mng {
public:
    explicit routed_turn(transport_route_log &log) : m_log(log) {}
    void start(const std::string &) override {}
    void stop(const std::string &) override {}
    void start_business(const std::string &, const p2p_task &) override {}
    std::string get_uuid() override { return "u"; }
    void send_end(uint32_t, const std::string &) override {}
    void after_return_foreground() override {}
    void request_more_packet(uint32_t) override { m_log.add("turn more"); }
    void send_talk_data(const uint8_t *data, size_t length, uint32_t) override
    {
        m_log.add("turn talk " + std::string(reinterpret_cast<const char *>(data), length));
    }

private:
    transport_route_log &m_log;
};

// A transport started the facade's way on a loop of its own, with a
// recording stream of the library's stream type behind it.
struct started_transport_case {
    cloud_test::loop net_loop, stream_loop;
    transport_route_log log;
    std::shared_ptr<routed_stun> stun = std::make_shared<routed_stun>(log);
    std::shared_ptr<routed_turn> turn = std::make_shared<routed_turn>(log);
    std::shared_ptr<transport_test::recording_stream> stream;
    std::shared_ptr<stream_net> net;

    explicit started_transport_case(int32_t kind, const std::string &json = R"({"msg_id":"m1","talk mode":"full duplex"})")
    {
        stream = std::make_shared<transport_test::recording_stream>(stream_loop.ctx, kind);
        net = std::make_shared<stream_net>(net_loop.ctx, &caller_value_storage, kind);
        net->set_stream(stream);
        EXPECT_EQ(net->start(json, device(1), "app call <start>"), 0);
        settle();
    }
    ~started_transport_case()
    {
        if (net->is_running())
            net->stop("test end");
    }
    // Lets the transport's and then the stream's loop run what was queued.
    void settle()
    {
        net_loop.drain();
        stream_loop.drain();
        net_loop.drain();
        stream_loop.drain();
    }
    std::vector<std::string> routed()
    {
        settle();
        return log.all();
    }
    void talk(const char *text)
    {
        std::string bytes(text);
        net->send_talk_data(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
        // The transport has its own copy: the caller's buffer is reused.
        std::fill(bytes.begin(), bytes.end(), 'x');
    }
};

} // namespace

TEST(StreamTransport, StatusesTellTheCallerWhichPathCarriesTheStream)
{
    using texts = std::vector<std::string>;
    const std::string success = R"({"status":"success"})", relay = R"({"status":"relay mode"})",
                      p2p = R"({"status":"p2p mode"})", close = R"({"status":"close"})",
                      connecting = R"({"status":"connecting"})";
    struct row {
        const char *name;
        std::function<void(started_transport_case &)> act;
        texts want;
    } rows[] = {
        {"relay bound", [](started_transport_case &s) { s.net->bind_p2p(s.turn, 0); }, {success, relay}},
        {"punched path found", [](started_transport_case &s) { s.net->bind_p2p(s.stun, 0); }, {success, p2p}},
        {"punched path came up", [](started_transport_case &s) { s.net->bind_p2p(s.stun, 1); }, {success, p2p}},
        // A stream moved over from the relay ran on: only its mode changes.
        {"moved from the relay",
         [](started_transport_case &s) {
             s.net->bind_p2p(s.turn, 1);
             s.net->bind_p2p(s.stun, 2);
         },
         {success, relay, p2p}},
        {"path ended, tried again",
         [](started_transport_case &s) {
             s.net->bind_p2p(s.turn, 0);
             s.net->unbind_p2p(false);
         },
         {success, relay, close, connecting}},
        {"business refused", [](started_transport_case &s) { s.net->unbind_p2p(true); }, {close}},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        started_transport_case s(kind_live);
        r.act(s);
        s.settle();
        EXPECT_EQ(s.stream->statuses(), r.want);
    }
}

namespace {

// Whether the transport's lock was free when a manager it let go ended.
// The look comes from another thread, as the registry's holder would call
// into the transport; it is waited for a while only, and its own end is
// left to the test's end, so that a lock held for good shows as a failure
// instead of hanging here.
struct end_probe {
    stream_net *net = nullptr;
    std::atomic<int> seen{-1}; // -1 not ended yet, 0 lock free, 1 lock held
    std::vector<std::future<void>> looks;
    void look()
    {
        stream_net *n = net;
        auto f = std::async(std::launch::async, [n] { (void)n->info(); });
        seen = f.wait_for(std::chrono::seconds(5)) == std::future_status::ready ? 0 : 1;
        looks.push_back(std::move(f));
    }
};

struct probing_stun : ydc_test::idle_stun_mng {
    explicit probing_stun(end_probe &p) : probe(p) {}
    ~probing_stun() override { probe.look(); }
    end_probe &probe;
};

struct probing_turn : routed_turn {
    probing_turn(transport_route_log &log, end_probe &p) : routed_turn(log), probe(p) {}
    ~probing_turn() override { probe.look(); }
    end_probe &probe;
};

} // namespace

// A manager may end while the transport lets it go; it must end outside
// the transport's lock, since its end may take the registry's lock, which
// is held around calls into the transport.
TEST(StreamTransport, AManagerLetGoEndsOutsideTheTransportsLock)
{
    struct row {
        const char *name;
        bool relay;
        std::function<void(started_transport_case &)> let_go;
    } rows[] = {
        {"unbound", false, [](started_transport_case &s) { s.net->unbind_p2p(false); }},
        {"replaced by another punched path", false, [](started_transport_case &s) { s.net->bind_p2p(s.stun, 1); }},
        {"transport stopped", false, [](started_transport_case &s) { s.net->stop("app call <stop>"); }},
        {"relay unbound", true, [](started_transport_case &s) { s.net->unbind_p2p(false); }},
        {"relay left for the punched path", true, [](started_transport_case &s) { s.net->turn_switch_to_stun(); }},
        {"relay replaced", true, [](started_transport_case &s) { s.net->bind_p2p(s.turn, 0); }},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        end_probe probe;
        {
            started_transport_case s(kind_live);
            probe.net = s.net.get();
            if (r.relay) {
                auto turn = std::make_shared<probing_turn>(s.log, probe);
                s.net->bind_p2p(turn, 0);
            } else {
                s.net->bind_p2p(std::make_shared<probing_stun>(probe), 0);
            }
            s.settle();
            ASSERT_TRUE(s.net->current_binding().bound);
            r.let_go(s);
            s.settle();
            EXPECT_EQ(probe.seen.load(), 0) << (probe.seen < 0 ? "the manager is still held" : "ended under the lock");
        }
    }
}

TEST(StreamTransport, RequestsAndTalkFramesFollowTheBoundPathPunchedFirst)
{
    struct row {
        const char *name;
        int32_t kind;
        const char *json;
        std::function<void(started_transport_case &)> bind;
        std::vector<std::string> want;
    } rows[] = {
        {"unbound: dropped", kind_talk_device, R"({"msg_id":"m","talk mode":"full duplex"})", [](started_transport_case &) {}, {}},
        {"relay", kind_talk_device, R"({"msg_id":"m","talk mode":"full duplex"})",
         [](started_transport_case &s) { s.net->bind_p2p(s.turn, 0); }, {"turn more", "turn talk hello"}},
        {"punched", kind_talk_device, R"({"msg_id":"m","talk mode":"full duplex"})",
         [](started_transport_case &s) { s.net->bind_p2p(s.stun, 1); }, {"stun more {id}", "stun talk hello {id}"}},
        // During a move both bindings exist: the punched path takes all.
        {"moving", kind_talk_device, R"({"msg_id":"m","talk mode":"full duplex"})",
         [](started_transport_case &s) {
             s.net->bind_p2p(s.turn, 0);
             s.net->bind_p2p(s.stun, 2);
         },
         {"stun more {id}", "stun talk hello {id}"}},
        {"moved, relay acknowledged", kind_talk_device, R"({"msg_id":"m","talk mode":"full duplex"})",
         [](started_transport_case &s) {
             s.net->bind_p2p(s.turn, 0);
             s.net->bind_p2p(s.stun, 2);
             s.net->turn_switch_to_stun();
         },
         {"stun more {id}", "stun talk hello {id}"}},
        {"ended", kind_talk_device, R"({"msg_id":"m","talk mode":"full duplex"})",
         [](started_transport_case &s) {
             s.net->bind_p2p(s.stun, 0);
             s.net->unbind_p2p(false);
         },
         {}},
        // Half duplex: nothing is said until the caller takes the floor.
        {"half duplex, floor not taken", kind_talk_device, R"({"msg_id":"m","talk mode":"half duplex"})",
         [](started_transport_case &s) { s.net->bind_p2p(s.turn, 0); }, {"turn more"}},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        started_transport_case s(r.kind, r.json);
        r.bind(s);
        s.settle();
        s.net->request_more_packet();
        s.settle();
        s.talk("hello");
        std::vector<std::string> want;
        for (std::string w : r.want) {
            const auto at = w.find("{id}");
            if (at != std::string::npos)
                w.replace(at, 4, std::to_string(s.net->serial()));
            want.push_back(w);
        }
        EXPECT_EQ(s.routed(), want);
    }
}

TEST(StreamTransport, HalfDuplexTalkSendsOnlyWhileTheCallerHoldsTheFloor)
{
    struct row {
        const char *mode;
        std::vector<std::string> want;
    } rows[] = {
        {"half duplex", {"turn talk b"}},
        // Full duplex sends from the binding on; start and stop change nothing.
        {"full duplex", {"turn talk a", "turn talk b", "turn talk c"}},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.mode);
        started_transport_case s(kind_talk_channel, std::string(R"({"msg_id":"m","channel":0,"talk mode":")") + r.mode + "\"}");
        s.net->bind_p2p(s.turn, 0);
        s.settle();
        EXPECT_EQ(s.net->current_binding().send_now, std::string(r.mode) != "half duplex")
            << "a binding leaves half duplex silent";
        s.talk("a");
        s.settle();
        EXPECT_EQ(s.net->start_send_talk_data(), 0);
        s.talk("b");
        s.settle();
        EXPECT_EQ(s.net->stop_send_talk_data(), 0);
        s.talk("c");
        EXPECT_EQ(s.routed(), r.want);
    }
}

TEST(StreamTransport, NothingBindsOrRoutesBeforeTheStartRanOrAfterTheStop)
{
    // Stopped: the stream is let go, later bindings and requests go nowhere.
    {
        started_transport_case s(kind_live);
        EXPECT_TRUE(s.net->is_running());
        EXPECT_EQ(s.net->stop("app call <stop>"), 0);
        EXPECT_FALSE(s.net->is_running());
        s.net->bind_p2p(s.turn, 0);
        s.net->request_more_packet();
        s.talk("late");
        EXPECT_EQ(s.routed(), std::vector<std::string>{});
        EXPECT_TRUE(s.stream->statuses().empty());
        EXPECT_FALSE(s.net->current_binding().bound);
        EXPECT_EQ(s.stream.use_count(), 1) << "the transport no longer holds the stream";
    }
    // A stop on the transport's own loop before its queued start ran: the
    // start must not run afterwards and bring the transport back.
    {
        cloud_test::loop l;
        auto net = std::make_shared<stream_net>(l.ctx, &caller_value_storage, kind_live);
        std::promise<void> started_call;
        std::shared_future<void> wait = started_call.get_future().share();
        // Queued before the start's own step: waits for the start call, then
        // stops the transport from the loop itself.
        l.ctx.post_fn([wait, net] {
            wait.wait();
            net->stop("from its own loop");
        });
        ASSERT_EQ(net->start(R"({"msg_id":"m1"})", device(1), "app call <start>"), 0);
        started_call.set_value();
        l.drain();
        EXPECT_FALSE(net->is_running()) << "a start queued before the stop ran after it";
    }
    // Not yet started: a binding finds nobody to serve.
    {
        cloud_test::loop l, sl;
        transport_route_log log;
        auto turn = std::make_shared<routed_turn>(log);
        auto stream = std::make_shared<transport_test::recording_stream>(sl.ctx, kind_live);
        auto net = std::make_shared<stream_net>(l.ctx, &caller_value_storage, kind_live);
        net->set_stream(stream);
        net->bind_p2p(turn, 0);
        l.drain();
        sl.drain();
        EXPECT_FALSE(net->current_binding().bound);
        EXPECT_TRUE(stream->statuses().empty());
    }
}

TEST(StreamTransportRecord, UniqueIdsNameTheKindAndTheChannel)
{
    struct row {
        int32_t kind;
        int32_t channel;
        const char *json;
        const char *want;
    } rows[] = {
        {kind_live, 3, R"({"msg_id":"m"})", "live_3"},
        {kind_talk_channel, 0, R"({"msg_id":"m","channel":0})", "talk_channel_0"},
        {kind_download_time, 2, R"({"msg_id":"m"})", "download_time_2"},
        // Refused for want of a msg_id, but already named.
        {kind_live, 5, R"({"stream type":"main"})", "live_5"},
    };
    io_context ctx;
    for (const auto &r : rows) {
        auto net = std::make_shared<stream_net>(ctx, &caller_value_storage, r.kind);
        net->start(r.json, device(r.channel), "app call <start>");
        EXPECT_EQ(net->unique_id(), r.want);
        EXPECT_EQ(net->did(), "dev-1");
    }
}

// The transport's lines are filed under the P2P source, where a reader of
// the log looks for a stream's path.
#include <fstream>
#include <unistd.h>

#include "log.h"

TEST(StreamTransportRecord, RefusedStartsAndRecordWritesLogUnderTheP2pSource)
{
    const std::string path = ::testing::TempDir() + "stream_net_log_" + std::to_string(getpid()) + ".txt";
    std::remove(path.c_str());
    if (log::instance().active())
        GTEST_SKIP() << "a logger of another test is running";
    log::start(log::instance(), path, 1, 1);
    io_context ctx;
    auto no_caller = std::make_shared<stream_net>(ctx, nullptr, 1);
    EXPECT_EQ(no_caller->start(R"({"msg_id":"m1"})", device(1), "app call <start>"), -8);
    auto no_msg_id = std::make_shared<stream_net>(ctx, &caller_value_storage, 1);
    EXPECT_EQ(no_msg_id->start(R"({"stream type":"main"})", device(1), "app call <start>"), -44);
    no_msg_id->set_stream_net_info(no_msg_id->info());
    no_msg_id->set_stream_net_info(std::optional<resume_info>(resume_info{}));
    log::release(log::instance());
    std::ifstream in(path);
    std::string line;
    int seen = 0;
    while (std::getline(in, line)) {
        if (line.find("<start> error") == std::string::npos && line.find("<set_stream_net_info>") == std::string::npos)
            continue;
        ++seen;
        EXPECT_NE(line.find("[p2p  ]"), std::string::npos) << line;
    }
    std::remove(path.c_str());
    EXPECT_EQ(seen, 4) << "two refusals and two record writes";
}
