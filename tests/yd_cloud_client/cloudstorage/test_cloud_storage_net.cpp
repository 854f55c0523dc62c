// The cloud-storage client hands every operation to its own io context.
// These tests run that context on a thread of their own and look at the
// client's members only from steps posted to it.

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <future>
#include <map>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/executor_work_guard.hpp>

#include "clock.h"
#include "cloud_storage_http_pool.h"
#include "cloud_storage_net.h"
#include "io_pool.h"
#include "test_support.h"
#include "ydjson.h"

using namespace yd_cloud;

namespace {

// An io context on its own thread, and a way to read state on it.
class loop_thread {
public:
    loop_thread() : m_guard(boost::asio::make_work_guard(ctx)), m_thread([this] { ctx.run(); }) {}
    ~loop_thread()
    {
        m_guard.reset();
        m_thread.join();
    }
    template <class F> auto on_loop(F f) -> decltype(f())
    {
        std::packaged_task<decltype(f())()> task(std::move(f));
        auto fut = task.get_future();
        ctx.post_fn([&task] { task(); });
        return fut.get();
    }
    // Holds the loop until the returned promise is set.
    std::shared_ptr<std::promise<void>> block()
    {
        auto gate = std::make_shared<std::promise<void>>();
        auto fut = std::make_shared<std::shared_future<void>>(gate->get_future().share());
        ctx.post_fn([fut] { fut->wait(); });
        return gate;
    }
    io_context ctx;

private:
    boost::asio::executor_work_guard<io_context::executor_type> m_guard;
    std::thread m_thread;
};

// A stream that keeps only the types of what it is handed; these tests
// look at the client's routing, not at delivery.
class quiet_stream : public stream_base {
public:
    quiet_stream(io_context &ctx, int32_t kind) : stream_base(ctx, kind, "quiet", stream_params()) {}
    int32_t start(const Json::Value &, const p2p_device_info &) override { return 0; }
    int32_t stop(const Json::Value &) override { return 0; }
    void input_frame(yd_frame &&frame) override
    {
        yd_frame gone(std::move(frame));
        std::lock_guard<std::mutex> lock(m_mutex);
        m_types.push_back(gone.type);
    }
    std::vector<int32_t> types()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_types;
    }

private:
    std::mutex m_mutex;
    std::vector<int32_t> m_types;
};

io_context &stream_loop()
{
    static io_context never_run;
    return never_run;
}

std::shared_ptr<stream_base> play_stream() { return std::make_shared<quiet_stream>(stream_loop(), kind_remote_cs); }
std::shared_ptr<stream_base> down_stream() { return std::make_shared<quiet_stream>(stream_loop(), kind_download_time); }

Json::Value js(const std::string &text)
{
    Json::Value v;
    ydjson::parse(text, v);
    return v;
}

struct sent {
    std::string path;
    Json::Value body;
    uint64_t user1, user2;
    int32_t seq;
};

struct iot_log {
    std::mutex m;
    std::vector<sent> calls;
    std::vector<int32_t> cancelled;
    int32_t result = 0; // 0: hand out sequence numbers from `next`
    int32_t next = 100;
};

// Counts what the client routes to it; its start can be made to fail.
class probe_engine : public cloud_storage_impl {
public:
    using cloud_storage_impl::cloud_storage_impl;
    int start(const std::string &msg, const std::string &b, const std::string &e) override
    {
        begin = b;
        end = e;
        if (fail)
            return fail;
        return cloud_storage_impl::start(msg, b, e);
    }
    void notify_net_frame_status(int status) override
    {
        ++resumes;
        cloud_storage_impl::notify_net_frame_status(status);
    }
    int fail = 0;
    int resumes = 0;
    std::string begin, end;
};

// What a search callback was handed.
struct search_seen {
    std::mutex m;
    std::vector<std::string> heads, bodies, errors;
    std::vector<int32_t> seqs;
    std::vector<void *> users;
    static void cb(const yd_cloud_operate_result *r)
    {
        auto *me = static_cast<search_seen *>(r->user);
        std::lock_guard<std::mutex> lock(me->m);
        me->heads.push_back(r->head ? std::string(r->head, size_t(r->head_len)) : "<none>");
        me->bodies.push_back(r->body ? std::string(r->body, size_t(r->body_len)) : "<none>");
        me->errors.push_back(r->reason ? r->reason : "");
        me->seqs.push_back(r->seq);
        me->users.push_back(r->user);
    }
};

struct fixture : ::testing::Test {
    loop_thread loop;
    iot_log iot;
    std::atomic<int> made{0};
    int fail_next = 0;
    std::shared_ptr<cs_net> net = std::make_shared<cs_net>(loop.ctx);

    void SetUp() override
    {
        net->set_iot(
            [this](const std::string &path, const std::string &body, uint64_t u1, uint64_t u2) -> int32_t {
                std::lock_guard<std::mutex> lock(iot.m);
                const int32_t seq = iot.result != 0 ? iot.result : iot.next++;
                iot.calls.push_back({path, js(body), u1, u2, seq});
                return seq;
            },
            [this](int32_t no) {
                std::lock_guard<std::mutex> lock(iot.m);
                iot.cancelled.push_back(no);
            });
        net->set_engine_factory([this](io_context &c, std::shared_ptr<cs_net> n, std::shared_ptr<stream_base> s,
                                       std::shared_ptr<cloud_storage_http_pool> p, cs_params &params,
                                       cs_record_list &files, cs_id_index &ids) {
            ++made;
            auto e = std::make_shared<probe_engine>(c, std::move(n), std::move(s), std::move(p), params, files, ids);
            e->fail = fail_next;
            return e;
        });
    }
    void TearDown() override
    {
        if (net && net->is_running())
            net->stop();
    }
    void start_net()
    {
        ASSERT_EQ(net->start(js(R"({"cloud_id":"cid7","channel":2,"begin time":"2026-01-01 00:00:00",)"
                                R"("end time":"2026-01-01 01:00:00","record type":1})")),
                  0);
    }
    // A reply as the request manager hands it over, processed on the loop.
    void reply(int32_t seq, const std::string &body, const std::string &head = R"({"ret":"ok"})", uint64_t u1 = 0,
               uint64_t u2 = 0)
    {
        cs_iot_reply r;
        r.head = head;
        r.body = body;
        r.seq = seq;
        r.user1 = u1;
        r.user2 = u2;
        net->iot_sess_callback(r);
        loop.on_loop([] { return 0; });
    }
    sent last_call()
    {
        std::lock_guard<std::mutex> lock(iot.m);
        return iot.calls.empty() ? sent{} : iot.calls.back();
    }
    size_t call_count()
    {
        std::lock_guard<std::mutex> lock(iot.m);
        return iot.calls.size();
    }
    // Records m0..m{n-1} with ids 10, 11, ..., one hour apart from 00:00.
    void start_with_records(size_t n = 3)
    {
        start_net();
        search_records(n);
    }
    // A search that finds those records (none of them indexed yet).
    void search_records(size_t n)
    {
        ASSERT_EQ(net->start_search(nullptr, nullptr), 0);
        Json::Value msgs(Json::arrayValue);
        for (size_t i = n; i-- > 0;) {
            Json::Value m;
            m["id"] = Json::UInt64(10 + i);
            m["folder"] = "f" + std::to_string(i) + "/";
            m["s_time"] = Json::UInt64(1767225600 + 600 * i);
            m["e_time"] = Json::UInt64(1767225600 + 600 * i + 300);
            msgs.append(m);
        }
        Json::Value body;
        body["msgs"] = msgs;
        reply(last_call().seq, Json::writeString(Json::StreamWriterBuilder(), body));
        ASSERT_EQ(loop.on_loop([&] { return net->record_count(); }), n);
    }
    std::shared_ptr<probe_engine> engine(bool playback)
    {
        return loop.on_loop([&] {
            return std::static_pointer_cast<probe_engine>(playback ? net->playback_engine() : net->download_engine());
        });
    }
    const Json::Value times = js(R"({"begin time":"2026-01-01 00:00:00","end time":"2026-01-01 00:20:00"})");
};

using CloudStorageNet = fixture;

TEST_F(CloudStorageNet, EveryGatedOperationRefusesWhenNotRunningAndPostsNothing)
{
    // Never started, then started and stopped: both are "not running".
    for (int round = 0; round < 2; ++round) {
        if (round == 1) {
            start_with_records();
            net->stop();
        }
        SCOPED_TRACE(round);
        const size_t calls = call_count();
        EXPECT_EQ(net->start_search(nullptr, nullptr), -33);
        EXPECT_EQ(net->stop_search(), -33);
        EXPECT_EQ(net->start_playback(times, play_stream(), "t"), -33);
        EXPECT_EQ(net->stop_playback("t"), -33);
        EXPECT_EQ(net->start_download(times, down_stream(), "t"), -33);
        EXPECT_EQ(net->stop_download(), -33);
        EXPECT_EQ(net->set_play_mode(9), -33);
        EXPECT_EQ(net->start_download(js("{}"), down_stream(), "t"), -8) << "checked before the running flag";
        net->notify_net_frame_status(4);
        EXPECT_EQ(made.load(), 0);
        EXPECT_EQ(call_count(), calls);
    }
}

TEST_F(CloudStorageNet, StartTakesIdentityAndCopiesTheCreationIntoEveryRecord)
{
    start_net();
    EXPECT_TRUE(net->is_running());
    EXPECT_EQ(net->unique_id(), "unknown_2");
    EXPECT_EQ(net->did(), "cid7");
    loop.on_loop([&] {
        for (const cs_params *p : {&net->base_params(), &net->playback_params(), &net->download_params()}) {
            EXPECT_EQ(p->cloud_id, "cid7");
            EXPECT_EQ(p->channel, 2);
            EXPECT_EQ(p->begin_time, "2026-01-01 00:00:00");
            EXPECT_EQ(p->second_end_time, "2026-01-01 01:00:00");
            EXPECT_EQ(p->record_type, Json::Value(1));
            EXPECT_EQ(p->play_mode, 1);
            EXPECT_EQ(p->file_id, 0u);
        }
        return 0;
    });
}

TEST_F(CloudStorageNet, TimeTextsAreReadAsUtcBeyond2038)
{
    struct row {
        const char *text;
        int64_t usec;
    } rows[] = {
        {"1970-01-01 00:00:00", 0},
        {"2000-02-29 12:00:00", 951825600000000},
        {"2024-01-01 00:00:00", 1704067200000000},
        {"2024-1-1 0:0:0", 1704067200000000},
        {"2038-01-19 03:14:08", 2147483648000000},
        {"2100-03-01 00:00:00", 4107542400000000},
        {"2024-13-01 00:00:00", 0},
        {"not a time", 0},
    };
    for (const row &r : rows)
        EXPECT_EQ(cloud_storage::time_string_to_usec(r.text), r.usec) << r.text;
}

TEST_F(CloudStorageNet, SearchBodyRepliesAndTheFoundList)
{
    start_net();
    search_seen seen;
    ASSERT_EQ(net->start_search(reinterpret_cast<void *>(&search_seen::cb), &seen), 0);
    const sent req = last_call();
    EXPECT_EQ(req.path, "/usr/get_cloud_storage_msg");
    EXPECT_EQ(req.body["begin_time"].asUInt64(), 1767225600u);
    EXPECT_EQ(req.body["end_time"].asUInt64(), 1767229200u);
    EXPECT_EQ(req.body["type"], Json::Value(1));
    EXPECT_EQ(req.body["nch_cloud_id"], js(R"([{"cid7":[2]}])"));
    EXPECT_EQ(loop.on_loop([&] { return net->pending_searches(); }), 1u);

    // Replies that fail reach the callback as a failure and leave the list;
    // so does a request that timed out on its way (a reply without head).
    struct bad {
        const char *head;
        const char *body;
    } bads[] = {{"not json", R"({"msgs":[{"id":1}]})"},
                {R"({"ret":"fail"})", R"({"msgs":[{"id":1}]})"},
                {R"({"ret":"ok"})", "{broken"},
                {"", R"({"msgs":[{"id":1}]})"}};
    const size_t n_bad = sizeof bads / sizeof bads[0];
    for (const bad &b : bads) {
        ASSERT_EQ(net->start_search(reinterpret_cast<void *>(&search_seen::cb), &seen), 0);
        reply(last_call().seq, b.body, b.head);
    }
    ASSERT_EQ(seen.errors.size(), n_bad);
    for (size_t i = 0; i < n_bad; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(seen.errors[i].empty());
        EXPECT_EQ(seen.heads[i], "<none>");
        EXPECT_EQ(seen.bodies[i], "<none>");
        EXPECT_EQ(seen.users[i], &seen);
    }
    EXPECT_EQ(loop.on_loop([&] { return net->record_count(); }), 0u);

    // A good reply: the list holds the records in reverse order; a repeated
    // id keeps the position filled first.
    ASSERT_EQ(net->start_search(reinterpret_cast<void *>(&search_seen::cb), &seen), 0);
    const int32_t seq = last_call().seq;
    const std::string body = R"({"msgs":[{"id":5,"folder":"a/","s_time":100,"e_time":160},)"
                             R"({"id":6,"folder":"b/","s_time":90,"e_time":30},)"
                             R"({"id":5,"folder":"c/","s_time":10,"e_time":20}]})";
    reply(seq, body);
    ASSERT_EQ(seen.heads.size(), n_bad + 1);
    EXPECT_EQ(seen.heads.back(), R"({"ret":"ok"})");
    EXPECT_EQ(seen.bodies.back(), body);
    EXPECT_TRUE(seen.errors.back().empty());
    EXPECT_EQ(seen.seqs.back(), seq);
    loop.on_loop([&] {
        const cs_record_list &l = net->records();
        EXPECT_EQ(l.size(), 3u);
        if (l.size() == 3) {
            EXPECT_EQ(l[0].folder, "c/");
            EXPECT_EQ(l[1].id, 6u);
            EXPECT_EQ(l[1].duration, 60000u) << "the difference either way";
            EXPECT_EQ(l[2].folder, "a/");
        }
        EXPECT_EQ(net->record_ids().at(5), 0);
        EXPECT_EQ(net->record_ids().at(6), 1);
        EXPECT_EQ(net->pending_searches(), 1u) << "the first search is still unanswered";
        return 0;
    });
    // A reply to nothing pending changes nothing.
    reply(seq, R"({"msgs":[{"id":9}]})");
    EXPECT_EQ(seen.heads.size(), n_bad + 1);
    EXPECT_EQ(loop.on_loop([&] { return net->record_count(); }), 3u);
}

TEST_F(CloudStorageNet, IndexAndAddressRequestsAndTheirReplies)
{
    start_with_records(3);
    auto calls_to = [&](const std::string &path) {
        std::lock_guard<std::mutex> lock(iot.m);
        std::vector<sent> out;
        for (const auto &c : iot.calls)
            if (c.path == path)
                out.push_back(c);
        return out;
    };
    ASSERT_EQ(net->start_playback(times, play_stream(), "t"), 0);
    // A batch is ten seconds of media: one five-minute record.
    auto segs = calls_to("/usr/get_msg_index");
    ASSERT_EQ(segs.size(), 1u);
    EXPECT_EQ(segs[0].body, js(R"({"ids":[10]})"));
    EXPECT_EQ(segs[0].user1, 0u);
    EXPECT_EQ(segs[0].user2, 0u);
    // A refused reply is a failure the engine hears of: it asks again.
    reply(segs[0].seq, "{}", R"({"ret":"busy"})", 0, 0);
    ASSERT_TRUE(yd::test::waitUntil([&] { return calls_to("/usr/get_msg_index").size() == 2; }, 3000));
    segs = calls_to("/usr/get_msg_index");
    EXPECT_EQ(segs[1].body, segs[0].body);
    // Bad values are skipped; an unknown id is dropped.
    reply(segs[1].seq,
          R"({"indexs":[{"id":10,"is_end":true,"index":{"0.seg":"100_1767225600_0","1.seg":"5_6",)"
          R"("2.seg":"7_8_x","3.seg":"200_1767225750_1"}},{"id":99,"index":{"0.seg":"1_2_3"}}]})",
          R"({"ret":"ok"})", 0, 0);
    loop.on_loop([&] {
        const cloud_storage_msg &m = net->records()[0];
        EXPECT_TRUE(m.index_present);
        EXPECT_TRUE(m.is_end);
        EXPECT_EQ(m.segs.size(), 2u);
        if (m.segs.size() == 2) {
            EXPECT_EQ(m.segs[1].name, "3.seg");
            EXPECT_EQ(m.segs[1].a, 200u);
            EXPECT_EQ(m.segs[1].b, 1767225750u);
            EXPECT_EQ(m.segs[1].c, 1u);
        }
        EXPECT_EQ(m.avg_seg_ms, 150000) << "300 s over two segments";
        EXPECT_EQ(m.seg_names.at("3.seg"), 1);
        EXPECT_FALSE(net->records()[1].index_present);
        return 0;
    });
    // A playback asks for addresses as soon as a batch is indexed, each
    // object named with its record's folder.
    ASSERT_TRUE(yd::test::waitUntil([&] { return !calls_to("/usr/get_presigned_url").empty(); }, 3000));
    sent sign = calls_to("/usr/get_presigned_url")[0];
    EXPECT_EQ(sign.body, js(R"({"files":{"10":["f0/0.seg","f0/3.seg"]}})"));
    // Too few addresses sign nothing; the engine asks again.
    reply(sign.seq, R"({"files":{"10":["u0"],"":[],"77":["w"]}})", R"({"ret":"ok"})", sign.user1, sign.user2);
    loop.on_loop([&] {
        EXPECT_FALSE(net->records()[0].urls_present);
        return 0;
    });
    ASSERT_TRUE(yd::test::waitUntil([&] { return calls_to("/usr/get_presigned_url").size() == 2; }, 3000));
    sign = calls_to("/usr/get_presigned_url")[1];
    reply(sign.seq, R"({"files":{"10":["u0","u1"]}})", R"({"ret":"ok"})", sign.user1, sign.user2);
    loop.on_loop([&] {
        EXPECT_TRUE(net->records()[0].urls_present);
        EXPECT_EQ(net->records()[0].segs[1].url, "u1");
        return 0;
    });
}

TEST_F(CloudStorageNet, EngineSlotsAndTheSharedPool)
{
    start_net();
    EXPECT_EQ(net->start_playback(times, play_stream(), "t"), -55) << "no search results";
    EXPECT_EQ(made.load(), 0);
    net->stop();
    net = std::make_shared<cs_net>(loop.ctx);
    SetUp();
    start_with_records();
    EXPECT_EQ(net->start_playback(js(R"({"operation type":"fast2"})"), play_stream(), "t"), 0);
    EXPECT_EQ(net->start_playback(times, play_stream(), "t"), -53);
    EXPECT_EQ(net->start_download(js(R"({"begin time":"x"})"), down_stream(), "t"), -8) << "one time is no range";
    EXPECT_EQ(net->start_download(js(R"({"id":11})"), down_stream(), "t"), 0);
    EXPECT_EQ(net->start_download(times, down_stream(), "t"), -54);
    EXPECT_EQ(net->start_search(nullptr, nullptr), -53) << "the list stays under running engines";
    EXPECT_EQ(made.load(), 2);
    loop.on_loop([&] {
        auto pool = net->pool();
        EXPECT_TRUE(pool);
        if (pool) {
            EXPECT_EQ(pool->type_name(), "cs_https_pool");
            EXPECT_EQ(pool->did(), "cid7");
        }
        EXPECT_EQ(net->playback_params().play_mode, 8);
        EXPECT_EQ(net->download_params().file_id, 11u);
        EXPECT_EQ(net->playback_engine()->unique_id(), "remote_cs_2");
        EXPECT_EQ(net->playback_engine()->speed().look_ahead, 10000);
        EXPECT_EQ(net->records().size(), 3u);
        return 0;
    });

    // Stopping the playback leaves the download and the pool; a new playback
    // shares the same pool.
    auto old = engine(true);
    EXPECT_EQ(net->stop_playback("bye"), 0);
    EXPECT_FALSE(old->is_running());
    EXPECT_FALSE(old->has_stream()) << "a stopped engine lets go of its stream";
    auto pool_before = loop.on_loop([&] { return net->pool(); });
    EXPECT_EQ(net->start_search(nullptr, nullptr), -54) << "the download still runs";
    EXPECT_EQ(net->stop_playback("again"), 0) << "no engine: still released";
    EXPECT_EQ(net->start_playback(times, play_stream(), "t"), 0);
    EXPECT_EQ(loop.on_loop([&] { return net->pool(); }), pool_before);

    // Stop takes down both engines and the pool.
    auto play = engine(true);
    auto down = engine(false);
    EXPECT_EQ(net->stop(), 0);
    EXPECT_FALSE(play->is_running());
    EXPECT_FALSE(down->is_running());
    loop.on_loop([&] {
        EXPECT_FALSE(net->playback_engine());
        EXPECT_FALSE(net->download_engine());
        EXPECT_FALSE(net->pool());
        return 0;
    });
    EXPECT_EQ(net->stop_playback("late"), -33);
}

TEST_F(CloudStorageNet, FailedEngineStartLeavesTheSlotEmpty)
{
    start_with_records();
    for (bool playback : {true, false}) {
        SCOPED_TRACE(playback);
        fail_next = -57;
        auto start = [&] {
            return playback ? net->start_playback(times, play_stream(), "t")
                            : net->start_download(times, down_stream(), "t");
        };
        EXPECT_EQ(start(), -57);
        loop.on_loop([&] {
            EXPECT_FALSE(playback ? net->playback_engine() : net->download_engine());
            return 0;
        });
        fail_next = 0;
        EXPECT_EQ(start(), 0) << "the slot is free for a new try";
    }
}

TEST_F(CloudStorageNet, PlayModeReachesOnlyARunningPlaybackWithAStream)
{
    start_with_records();
    ASSERT_EQ(net->start_playback(times, play_stream(), "t"), 0);
    ASSERT_EQ(net->start_download(times, down_stream(), "t"), 0);
    struct row {
        int32_t mode;
        int64_t factor; // of the normal limits
        bool all;
    };
    // Modes without limits of their own keep the last ones.
    const row rows[] = {{9, 4, false}, {1, 1, true},  {11, 16, false},
                        {8, 2, true},  {10, 8, false}, {2, 8, false}, {13, 8, false}};
    for (const row &r : rows) {
        SCOPED_TRACE(r.mode);
        EXPECT_EQ(net->set_play_mode(r.mode), 0);
        loop.on_loop([&] {
            auto l = net->playback_engine()->speed();
            EXPECT_EQ(net->playback_params().play_mode, r.mode);
            EXPECT_EQ(l.look_ahead, 5000 * r.factor);
            EXPECT_EQ(l.batch, 10000 * r.factor);
            EXPECT_EQ(l.in_flight, 10000 * r.factor);
            EXPECT_EQ(l.quota, 1000 * r.factor);
            EXPECT_EQ(l.all_frames, r.all);
            EXPECT_EQ(net->download_params().play_mode, 1) << "the download is never touched";
            EXPECT_EQ(net->download_engine()->speed().look_ahead, 5000);
            return 0;
        });
    }
    // A stopped playback hears nothing.
    ASSERT_EQ(net->stop_playback("t"), 0);
    EXPECT_EQ(net->set_play_mode(9), 0);
    EXPECT_EQ(loop.on_loop([&] { return net->playback_params().play_mode; }), 13) << "the last mode set";
}

TEST_F(CloudStorageNet, EmptyRangeIsOfferedToBothEnginesWithoutARequest)
{
    start_with_records();
    ASSERT_EQ(net->start_playback(times, play_stream(), "t"), 0);
    ASSERT_EQ(net->start_download(times, down_stream(), "t"), 0);
    const size_t calls = call_count();
    EXPECT_EQ(net->get_seg(5, 4, 1), 0);
    EXPECT_EQ(net->get_sign(7, 6, 1), 0);
    loop.on_loop([] { return 0; });
    EXPECT_EQ(call_count(), calls);
    // Positions outside the list are refused rather than read.
    loop.on_loop([&] {
        EXPECT_EQ(net->get_seg(1, 3, 1), -56);
        EXPECT_EQ(net->get_sign(-1, 0, 1), -56);
        return 0;
    });
    EXPECT_EQ(call_count(), calls);
    iot.result = -1;
    EXPECT_EQ(loop.on_loop([&] { return net->get_seg(0, 0, 1); }), -56) << "a refused IoT call";
}

TEST_F(CloudStorageNet, QueuedStepKeepsAFreedClientAlive)
{
    start_with_records();
    std::weak_ptr<cs_net> watch = net;
    auto gate = loop.block();
    EXPECT_EQ(net->get_sign(3, 2, 1), 0);
    net->notify_net_frame_status(4);
    net.reset(); // the handle lets go while the steps wait
    EXPECT_FALSE(watch.expired());
    gate->set_value();
    loop.on_loop([] { return 0; });
    EXPECT_TRUE(watch.expired()) << "released once its steps ran";
}

TEST_F(CloudStorageNet, SearchRequestsAndTheirCancellation)
{
    start_net();
    search_seen seen;
    EXPECT_EQ(net->start_search(nullptr, nullptr), 0);
    EXPECT_EQ(net->start_search(reinterpret_cast<void *>(&search_seen::cb), &seen), 0);
    ASSERT_EQ(call_count(), 2u);
    EXPECT_EQ(iot.calls[1].body, iot.calls[0].body) << "a search runs on the keys given at start";
    // Both pending replies reach the current callback and fill the list.
    reply(iot.calls[0].seq, R"({"msgs":[{"id":1,"s_time":1,"e_time":2}]})");
    EXPECT_EQ(seen.seqs, std::vector<int32_t>{iot.calls[0].seq});
    EXPECT_EQ(loop.on_loop([&] { return net->record_count(); }), 1u);
    EXPECT_EQ(net->start_search(reinterpret_cast<void *>(&search_seen::cb), &seen), 0);
    EXPECT_EQ(loop.on_loop([&] { return net->record_count(); }), 0u) << "a new search empties the list";
    EXPECT_EQ(net->stop_search(), 0);
    loop.on_loop([&] {
        EXPECT_EQ(net->pending_searches(), 0u);
        EXPECT_EQ(net->search_callback_value(), nullptr);
        return 0;
    });
    EXPECT_EQ(iot.cancelled, (std::vector<int32_t>{iot.calls[1].seq, iot.calls[2].seq}));
    reply(iot.calls[1].seq, R"({"msgs":[{"id":1}]})");
    EXPECT_EQ(seen.seqs.size(), 1u) << "a cancelled search tells nothing";
    iot.result = -4;
    EXPECT_EQ(net->start_search(nullptr, nullptr), -56);

    auto bare = std::make_shared<cs_net>(loop.ctx);
    ASSERT_EQ(bare->start(js("{}")), 0);
    EXPECT_EQ(bare->start_search(nullptr, nullptr), -11) << "no IoT client";
    EXPECT_EQ(bare->start_playback(times, play_stream(), "t"), -11);
    EXPECT_EQ(bare->start_download(times, down_stream(), "t"), -11);
    EXPECT_EQ(bare->get_seg(0, 0, 1), -11);
    bare->stop();

    // A manager that is gone counts as none.
    auto gone = std::make_shared<cs_net>(loop.ctx);
    gone->set_iot([](const std::string &, const std::string &, uint64_t, uint64_t) { return 1; }, nullptr,
                  [] { return false; });
    ASSERT_EQ(gone->start(js("{}")), 0);
    EXPECT_EQ(gone->start_search(nullptr, nullptr), -11);
    gone->stop();
}

TEST_F(CloudStorageNet, FrameStatusResumesTheEngineOfItsKind)
{
    start_with_records();
    ASSERT_EQ(net->start_playback(times, play_stream(), "t"), 0);
    ASSERT_EQ(net->start_download(times, down_stream(), "t"), 0);
    auto play = engine(true), down = engine(false);
    struct row {
        int32_t kind;
        int play, down; // resumes afterwards
    };
    const row rows[] = {{4, 1, 0}, {8, 1, 1}, {9, 1, 2}, {3, 1, 2}, {0, 1, 2}};
    for (const row &r : rows) {
        SCOPED_TRACE(r.kind);
        net->notify_net_frame_status(r.kind);
        loop.on_loop([&] {
            EXPECT_EQ(play->resumes, r.play);
            EXPECT_EQ(down->resumes, r.down);
            return 0;
        });
    }
}

TEST_F(CloudStorageNet, LateSearchReplyLeavesTheListUnderARunningEngine)
{
    start_net();
    ASSERT_EQ(net->start_search(nullptr, nullptr), 0);
    const int32_t early = last_call().seq;
    ASSERT_EQ(net->start_search(nullptr, nullptr), 0);
    reply(last_call().seq, R"({"msgs":[{"id":1,"s_time":1767225600,"e_time":1767226000}]})");
    ASSERT_EQ(net->start_download(times, down_stream(), "t"), 0);
    reply(early, R"({"msgs":[{"id":7},{"id":8}]})");
    loop.on_loop([&] {
        EXPECT_EQ(net->record_count(), 1u);
        EXPECT_EQ(net->records()[0].id, 1u);
        return 0;
    });
}

TEST_F(CloudStorageNet, AReplyForAStoppedPlaybackMovesNoOtherEngine)
{
    // The operator leaves a playback while its index or address request is
    // under way and starts another one; the first one's reply comes late.
    // It must not be taken as the new engine's answer.
    struct row {
        const char *what;
        bool sign; // the late reply answers an address request
    } rows[] = {{"a late index reply", false}, {"a late address reply", true}};
    start_net();
    const Json::Value second =
        js(R"({"begin time":"2026-01-01 00:10:00","end time":"2026-01-01 00:14:00"})"); // record 11 only
    // Each record's replies: its index, and the address of its segment.
    struct replies {
        const char *index, *address;
    };
    const replies record10{R"({"indexs":[{"id":10,"index":{"0.seg":"100_1767225600_0"}}]})",
                           R"({"files":{"10":["https://127.0.0.1:9/f0/0.seg"]}})"};
    const replies record11{R"({"indexs":[{"id":11,"index":{"0.seg":"100_1767226200_0"}}]})",
                           R"({"files":{"11":["https://127.0.0.1:9/f1/0.seg"]}})"};
    const auto answer = [&](const sent &call, const replies &record, bool address) {
        reply(call.seq, address ? record.address : record.index, R"({"ret":"ok"})", call.user1, call.user2);
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        search_records(3);
        ASSERT_EQ(net->start_playback(times, play_stream(), "t"), 0);
        sent early = last_call();
        ASSERT_EQ(early.path, "/usr/get_msg_index");
        if (r.sign) {
            answer(early, record10, false);
            early = last_call();
            ASSERT_EQ(early.path, "/usr/get_presigned_url");
        }
        ASSERT_EQ(net->stop_playback("moved on"), 0);
        ASSERT_EQ(net->start_playback(second, play_stream(), "t"), 0);
        sent own = last_call();
        ASSERT_EQ(own.path, "/usr/get_msg_index");
        EXPECT_EQ(own.body, js(R"({"ids":[11]})"));
        if (r.sign) {
            answer(own, record11, false);
            own = last_call();
            ASSERT_EQ(own.path, "/usr/get_presigned_url");
        }
        auto e = engine(true);
        const int32_t waits_for = loop.on_loop([&] { return r.sign ? e->sign_request_id() : e->seg_request_id(); });
        const size_t seen = call_count();
        answer(early, record10, r.sign);
        loop.on_loop([&] {
            EXPECT_EQ(r.sign ? e->sign_request_id() : e->seg_request_id(), waits_for) << "still waits for its own";
            EXPECT_EQ(e->read_requests(), 0u) << "nothing fetched";
            const cloud_storage_msg &own_record = net->records()[1];
            EXPECT_FALSE(r.sign ? own_record.urls_present : own_record.index_present);
            return 0;
        });
        EXPECT_EQ(call_count(), seen) << "the late reply set nothing off";
        // Its own reply moves it on.
        answer(own, record11, r.sign);
        if (r.sign)
            EXPECT_GT(loop.on_loop([&] { return e->read_requests(); }), 0u);
        else
            EXPECT_EQ(last_call().path, "/usr/get_presigned_url");
        ASSERT_EQ(net->stop_playback("next row"), 0);
    }
}

TEST_F(CloudStorageNet, ASecondSearchReplyLeavesNothingOfTheFirstUnderItsPositions)
{
    start_net();
    ASSERT_EQ(net->start_search(nullptr, nullptr), 0);
    const int32_t early = last_call().seq;
    ASSERT_EQ(net->start_search(nullptr, nullptr), 0);
    const int32_t late = last_call().seq;
    // The first reply's records get an index before the second reply comes.
    reply(early, R"({"msgs":[{"id":3,"s_time":30,"e_time":40},{"id":2,"s_time":20,"e_time":30},)"
                 R"({"id":1,"s_time":10,"e_time":20}]})");
    ASSERT_EQ(loop.on_loop([&] { return net->get_seg(0, 2, 5); }), 0);
    const sent seg = last_call();
    reply(seg.seq,
          R"({"indexs":[{"id":1,"index":{"0.seg":"1_10_0"}},{"id":2,"index":{"0.seg":"1_20_0"}},)"
          R"({"id":3,"index":{"0.seg":"1_30_0"}}]})",
          R"({"ret":"ok"})", seg.user1, seg.user2);
    ASSERT_TRUE(loop.on_loop([&] { return bool(net->records()[0].index_present); }));
    // The second reply holds other records, and record 2 again.
    reply(late, R"({"msgs":[{"id":2,"s_time":20,"e_time":30},{"id":8,"s_time":80,"e_time":90}]})");
    loop.on_loop([&] {
        const cs_record_list &l = net->records();
        EXPECT_EQ(l.size(), 2u);
        if (l.size() != 2)
            return 0;
        EXPECT_EQ(l[0].id, 8u);
        EXPECT_FALSE(l[0].index_present) << "record 8 was never indexed";
        EXPECT_TRUE(l[0].segs.empty());
        EXPECT_EQ(l[1].id, 2u);
        // Every id the index still knows names the record at its position.
        for (const auto &kv : net->record_ids()) {
            SCOPED_TRACE(kv.first);
            if (kv.second < 0 || size_t(kv.second) >= l.size())
                ADD_FAILURE() << "position " << kv.second << " is outside the list";
            else
                EXPECT_EQ(l[size_t(kv.second)].id, kv.first);
        }
        EXPECT_EQ(net->record_ids().count(8), 1u);
        EXPECT_EQ(net->record_ids().count(2), 1u);
        return 0;
    });
}

TEST_F(CloudStorageNet, ARecordIndexedWithoutSegmentsCountsAsSignedAndPlaybackMovesOn)
{
    start_with_records(3);
    auto calls_to = [&](const std::string &path) {
        std::lock_guard<std::mutex> lock(iot.m);
        std::vector<sent> out;
        for (const auto &c : iot.calls)
            if (c.path == path)
                out.push_back(c);
        return out;
    };
    ASSERT_EQ(net->start_playback(times, play_stream(), "t"), 0);
    auto segs = calls_to("/usr/get_msg_index");
    ASSERT_EQ(segs.size(), 1u);
    ASSERT_EQ(segs[0].body, js(R"({"ids":[10]})"));
    // The platform knows record 10 but none of its values is a segment.
    reply(segs[0].seq, R"({"indexs":[{"id":10,"index":{"0.seg":"bad"}}]})", R"({"ret":"ok"})", 0, 0);
    ASSERT_TRUE(yd::test::waitUntil([&] { return !calls_to("/usr/get_presigned_url").empty(); }, 3000));
    const sent sign = calls_to("/usr/get_presigned_url")[0];
    EXPECT_TRUE(sign.body["files"].isNull()) << "nothing to sign is still asked";
    reply(sign.seq, R"({"files":null})", R"({"ret":"ok"})", sign.user1, sign.user2);
    loop.on_loop([&] {
        EXPECT_TRUE(net->records()[0].urls_present) << "every one of its segments has an address";
        return 0;
    });
    // The playback goes on with the next record instead of asking for the
    // same empty batch again and again.
    ASSERT_TRUE(yd::test::waitUntil([&] { return calls_to("/usr/get_msg_index").size() == 2; }, 3000));
    EXPECT_EQ(calls_to("/usr/get_msg_index")[1].body, js(R"({"ids":[11]})"));
    EXPECT_EQ(calls_to("/usr/get_presigned_url").size(), 1u);
}

// Two searches out at once: the second reply is the whole list, with none
// of the first one's indexes, addresses or ids left in it.
TEST_F(CloudStorageNet, EachSearchReplyReplacesTheWholeList)
{
    start_net();
    ASSERT_EQ(net->start_search(nullptr, nullptr), 0);
    const int32_t first = last_call().seq;
    ASSERT_EQ(net->start_search(nullptr, nullptr), 0);
    const int32_t second = last_call().seq;
    reply(first, R"({"msgs":[{"id":12,"s_time":200,"e_time":260},{"id":11,"s_time":100,"e_time":160}]})");
    int rc = -1;
    loop.on_loop([&] { return rc = net->get_seg(0, 1, 1); });
    ASSERT_EQ(rc, 0);
    const sent seg = last_call();
    reply(seg.seq, R"({"indexs":[{"id":11,"index":{"0.seg":"1_2_3"}},{"id":12,"index":{"0.seg":"4_5_6"}}]})",
          R"({"ret":"ok"})", seg.user1, seg.user2);
    ASSERT_EQ(loop.on_loop([&] { return net->records()[0].segs.size(); }), 1u);

    reply(second, R"({"msgs":[{"id":20,"s_time":300,"e_time":330}]})");
    loop.on_loop([&] {
        EXPECT_EQ(net->record_count(), 1u);
        const cloud_storage_msg &m = net->records()[0];
        EXPECT_EQ(m.id, 20u);
        EXPECT_FALSE(m.index_present) << "no index was read for record 20";
        EXPECT_TRUE(m.segs.empty());
        EXPECT_TRUE(m.seg_names.empty());
        EXPECT_EQ(net->record_ids().size(), 1u);
        EXPECT_EQ(net->record_ids().count(11), 0u);
        EXPECT_EQ(net->record_ids().at(20), 0);
        return 0;
    });
    // An index for a record of the first list finds nothing to fill.
    loop.on_loop([&] { return rc = net->get_seg(0, 0, 2); });
    const sent again = last_call();
    reply(again.seq, R"({"indexs":[{"id":11,"index":{"0.seg":"7_8_9"}}]})", R"({"ret":"ok"})", again.user1,
          again.user2);
    EXPECT_FALSE(loop.on_loop([&] { return bool(net->records()[0].index_present); }));
}

// Record spans from outside seconds, in milliseconds, and the mean segment
// length from them: a span beyond what milliseconds hold stays the largest
// value instead of wrapping to a short one.
TEST_F(CloudStorageNet, RecordSpansAndSegmentMeansStayInRange)
{
    struct row {
        uint64_t s_time, e_time;
        int segs;
        uint64_t duration;
        int64_t mean;
    } rows[] = {
        {100, 160, 2, 60000, 30000},
        {160, 100, 3, 60000, 20000},
        {0, UINT64_MAX / 1000, 1, UINT64_MAX / 1000 * 1000, INT64_MAX},
        {0, UINT64_MAX / 1000 + 1, 1, UINT64_MAX, INT64_MAX},
        {UINT64_MAX, 0, 4, UINT64_MAX, int64_t(UINT64_MAX / 4)},
    };
    start_net();
    for (const row &r : rows) {
        SCOPED_TRACE(std::to_string(r.s_time) + ".." + std::to_string(r.e_time));
        ASSERT_EQ(net->start_search(nullptr, nullptr), 0);
        reply(last_call().seq, R"({"msgs":[{"id":5,"s_time":)" + std::to_string(r.s_time) + R"(,"e_time":)" +
                                   std::to_string(r.e_time) + "}]}");
        ASSERT_EQ(loop.on_loop([&] { return net->record_count(); }), 1u);
        EXPECT_EQ(loop.on_loop([&] { return net->records()[0].duration; }), r.duration);
        std::string index;
        for (int k = 0; k < r.segs; ++k)
            index += (k ? "," : "") + std::string("\"") + std::to_string(k) + R"(.seg":"1_2_3")";
        int rc = -1;
        loop.on_loop([&] { return rc = net->get_seg(0, 0, 1); });
        ASSERT_EQ(rc, 0);
        const sent seg = last_call();
        reply(seg.seq, R"({"indexs":[{"id":5,"index":{)" + index + "}}]}", R"({"ret":"ok"})", seg.user1, seg.user2);
        EXPECT_EQ(loop.on_loop([&] { return net->records()[0].avg_seg_ms; }), r.mean);
    }
}

// A server that takes connections and never answers: fetches to it stay
// under way, so that only the test says how a fetch of a guessed segment
// ended.
class silent_server {
public:
    silent_server()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        if (m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 && ::listen(m_fd, 128) == 0 &&
            ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&a), &n) == 0)
            port = ntohs(a.sin_port);
    }
    ~silent_server()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    uint16_t port = 0;

private:
    int m_fd = -1;
};

// The one record found is the last of its event and holds no segment: an
// engine passes it without a fetch and goes straight on to the records it
// guesses after it. The engines' timers and HTTP clients follow a manual
// clock that never moves, so nothing is retried or timed out behind the
// test's back.
class CloudStorageNetGuessed : public fixture {
protected:
    void SetUp() override
    {
        clock::set_instance(clk);
        fixture::SetUp();
        ASSERT_NE(silent.port, 0);
        start_with_records(1);
    }
    void TearDown() override
    {
        fixture::TearDown();
        clock::set_instance(nullptr);
    }
    static bool asks_for_guessed(const sent &c)
    {
        if (c.path != "/usr/get_presigned_url" || !c.body["files"].isObject())
            return false;
        for (const auto &name : c.body["files"].getMemberNames())
            if (std::stoull(name) > k_cs_synthetic_base)
                return true;
        return false;
    }
    // Starts an engine and answers its platform requests until it asks for
    // the addresses of guessed records: that request, unanswered.
    sent start_until_guessed(bool playback, std::shared_ptr<stream_base> s = nullptr)
    {
        size_t seen = call_count();
        if (!s)
            s = playback ? play_stream() : down_stream();
        EXPECT_EQ(playback ? net->start_playback(times, s, "t") : net->start_download(times, s, "t"), 0);
        while (yd::test::waitUntil([&] { return call_count() > seen; }, 3000)) {
            std::vector<sent> fresh;
            {
                std::lock_guard<std::mutex> lock(iot.m);
                fresh.assign(iot.calls.begin() + long(seen), iot.calls.end());
            }
            seen += fresh.size();
            for (const sent &c : fresh) {
                if (asks_for_guessed(c))
                    return c;
                const std::string body = c.path == "/usr/get_msg_index"
                                             ? R"({"indexs":[{"id":10,"is_end":true,"index":{}}]})"
                                             : R"({"files":null})";
                reply(c.seq, body, R"({"ret":"ok"})", c.user1, c.user2);
            }
        }
        ADD_FAILURE() << "no request for the addresses of guessed records";
        return {};
    }
    // The next request after `seen` requests.
    sent next_call(size_t seen)
    {
        EXPECT_TRUE(yd::test::waitUntil([&] { return call_count() > seen; }, 3000));
        std::lock_guard<std::mutex> lock(iot.m);
        return iot.calls.size() > seen ? iot.calls[seen] : sent{};
    }
    // Addresses on the silent server for every object a request names.
    std::map<std::string, std::vector<std::string>> addresses(const sent &c, const std::string &tag) const
    {
        std::map<std::string, std::vector<std::string>> out;
        for (const auto &name : c.body["files"].getMemberNames())
            for (const auto &object : c.body["files"][name])
                out[name].push_back("https://127.0.0.1:" + std::to_string(silent.port) + "/" + tag + "/" +
                                    object.asString());
        return out;
    }
    static std::string reply_body(const std::map<std::string, std::vector<std::string>> &urls)
    {
        Json::Value files(Json::objectValue);
        for (const auto &kv : urls)
            for (const auto &u : kv.second)
                files[kv.first].append(u);
        Json::Value body;
        body["files"] = files;
        return Json::writeString(Json::StreamWriterBuilder(), body);
    }
    // The addresses an engine holds for its first guessed record.
    std::vector<std::string> first_guessed(const std::shared_ptr<probe_engine> &e)
    {
        return loop.on_loop([&] {
            std::vector<std::string> out;
            if (!e->extension_list().empty())
                for (const auto &s : e->extension_list()[0].segs)
                    out.push_back(s.url);
            return out;
        });
    }
    std::shared_ptr<manual_clock> clk = std::make_shared<manual_clock>();
    silent_server silent;
};

TEST_F(CloudStorageNetGuessed, AddressesOfGuessedRecordsReachOnlyTheEngineThatAskedForThem)
{
    // Both engines guess the same continuation, under the same synthetic ids.
    const sent play_ask = start_until_guessed(true);
    const sent down_ask = start_until_guessed(false);
    ASSERT_TRUE(asks_for_guessed(play_ask));
    ASSERT_TRUE(asks_for_guessed(down_ask));
    ASSERT_EQ(play_ask.body, down_ask.body);
    ASSERT_EQ(play_ask.body["files"].size(), 1u) << "a batch of one guessed record";
    const std::string id = play_ask.body["files"].getMemberNames()[0];
    auto play = engine(true), down = engine(false);
    const std::vector<std::string> unsigned_urls(10);
    ASSERT_EQ(first_guessed(play), unsigned_urls);

    // A batch reply signs the records of the engine that asked, not the
    // other's records of the same ids.
    auto down_urls = addresses(down_ask, "down")[id];
    reply(down_ask.seq, reply_body(addresses(down_ask, "down")), R"({"ret":"ok"})", down_ask.user1, down_ask.user2);
    EXPECT_EQ(first_guessed(down), down_urls);
    EXPECT_EQ(first_guessed(play), unsigned_urls);
    auto play_urls = addresses(play_ask, "play")[id];
    reply(play_ask.seq, reply_body(addresses(play_ask, "play")), R"({"ret":"ok"})", play_ask.user1, play_ask.user2);
    EXPECT_EQ(first_guessed(play), play_urls);
    EXPECT_EQ(first_guessed(down), down_urls);

    // Each engine now fetches its guessed segments. A refused address (403)
    // is signed afresh by its synthetic id, and the fresh addresses, too,
    // reach only the engine that asked.
    struct row {
        const char *what;
        std::shared_ptr<probe_engine> asker;
        std::vector<std::string> *asker_urls, *other_urls;
        std::shared_ptr<probe_engine> other;
    } rows[] = {{"the playback asks", play, &play_urls, &down_urls, down},
                {"the download asks", down, &down_urls, &play_urls, play}};
    int round = 0;
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        ASSERT_GT(loop.on_loop([&] { return r.asker->read_requests(); }), 0u);
        const size_t seen = call_count();
        loop.on_loop([&] {
            cs_callback_data refused;
            refused.http_code = 403;
            refused.read_index = 1;
            r.asker->handle_data(refused);
            return 0;
        });
        const sent again = next_call(seen);
        ASSERT_TRUE(asks_for_guessed(again));
        EXPECT_EQ(again.body, play_ask.body) << "the refused read's guessed record, by its synthetic id";
        const auto fresh = addresses(again, "fresh" + std::to_string(round++));
        reply(again.seq, reply_body(fresh), R"({"ret":"ok"})", again.user1, again.user2);
        *r.asker_urls = fresh.at(id);
        EXPECT_EQ(first_guessed(r.asker), *r.asker_urls);
        EXPECT_EQ(first_guessed(r.other), *r.other_urls);
    }
}

TEST_F(CloudStorageNetGuessed, AReplyThatSignsNoneOfTheGuessedRecordsAsksForThemAgain)
{
    // The found records before the guessed ones are all signed; a reply that
    // signs none of the guessed records asked for is a failed one, however
    // the found records stand, and the same records are asked for again
    // rather than skipped for good.
    struct row {
        const char *what;
        std::string body; // {} for the synthetic id of the request
    } rows[] = {
        {"no record", R"({"files":{}})"},
        {"no files", R"({"files":null})"},
        {"nine addresses for ten segments", R"({"files":{"{}":["a","b","c","d","e","f","g","h","i"]}})"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        const sent ask = start_until_guessed(true);
        ASSERT_TRUE(asks_for_guessed(ask));
        std::string body = r.body;
        const auto hole = body.find("{}\"");
        if (hole != std::string::npos)
            body.replace(hole, 2, ask.body["files"].getMemberNames()[0]);
        const size_t seen = call_count();
        reply(ask.seq, body, R"({"ret":"ok"})", ask.user1, ask.user2);
        // Asked again after a pause on the retry timer, not at once.
        for (int k = 0; k < 3; ++k)
            loop.on_loop([] { return 0; });
        EXPECT_EQ(call_count(), seen);
        clk->advance(1000);
        const sent again = next_call(seen);
        EXPECT_EQ(again.body, ask.body);
        auto play = engine(true);
        EXPECT_EQ(first_guessed(play), std::vector<std::string>(10));
        ASSERT_EQ(net->stop_playback("t"), 0);
    }
}

TEST_F(CloudStorageNetGuessed, GuessedRecordsThatAreNeverSignedEndTheDataAfterTheLastTry)
{
    // The platform keeps refusing to sign the guessed continuation: it is
    // asked again after one, two and three seconds, and after the fourth
    // refusal the data ends where the found records ended (the guess is no
    // recording that was lost).
    auto s = std::make_shared<quiet_stream>(stream_loop(), kind_remote_cs);
    sent ask = start_until_guessed(true, s);
    ASSERT_TRUE(asks_for_guessed(ask));
    auto play = engine(true);
    auto tick = [&] {
        const uint64_t before = loop.on_loop([&] { return play->timer_ticks(); });
        clk->advance(1000);
        EXPECT_TRUE(yd::test::waitUntil([&] { return loop.on_loop([&] { return play->timer_ticks(); }) > before; }));
    };
    for (uint32_t k = 1; k <= cloud_storage_impl::k_max_request_failures; ++k) {
        SCOPED_TRACE(k);
        const size_t seen = call_count();
        reply(ask.seq, R"({"files":{}})", R"({"ret":"ok"})", ask.user1, ask.user2);
        if (k == cloud_storage_impl::k_max_request_failures)
            break;
        for (uint32_t t = 1; t < k; ++t)
            tick();
        loop.on_loop([] { return 0; });
        EXPECT_EQ(call_count(), seen) << "no try before its time";
        tick();
        ask = next_call(seen);
        ASSERT_TRUE(asks_for_guessed(ask));
    }
    const size_t seen = call_count();
    ASSERT_TRUE(yd::test::waitUntil([&] { return loop.on_loop([&] { return play->end_reported(); }); }));
    const std::vector<int32_t> types = s->types();
    ASSERT_FALSE(types.empty());
    EXPECT_EQ(types.back(), end_of_data);
    for (int t = 0; t < 5; ++t)
        tick();
    EXPECT_EQ(call_count(), seen) << "nothing more is asked for";
}

TEST(CloudStorageNetEndedLoop, WaitingOperationsDoNotHangOnAnEndedLoop)
{
    io_context ctx; // never run: its loop has ended before it began
    ctx.stop();
    auto net = std::make_shared<cs_net>(ctx);
    ASSERT_EQ(net->start(js(R"({"cloud_id":"c","channel":1})")), 0);
    EXPECT_EQ(net->stop_playback("t"), 0);
    EXPECT_EQ(net->stop(), 0);
}

TEST(CloudStorageNetEndedLoop, AStepQueuedWhenAForcedStopEndsTheLoopStillRunsAndReleasesItsCaller)
{
    // The pool's forced stop at shut-down ends a loop whose thread is still
    // in a long handler; a stop of the client queued behind it (and one made
    // after the stop) must still run its step, after that handler, and return.
    struct state {
        io_pool pool{1};
        std::shared_ptr<cs_net> net;
        std::atomic<bool> inside{false}, release{false};
        std::atomic<int> returned{0}, beside{0};
        std::thread stopper;
    };
    auto *st = new state; // left behind if a caller hangs
    st->pool.start();
    st->net = std::make_shared<cs_net>(st->pool.at(0));
    ASSERT_EQ(st->net->start(js(R"({"cloud_id":"c","channel":1})")), 0);
    st->pool.at(0).post_fn([st] {
        st->inside = true;
        while (!st->release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        st->inside = false;
    });
    while (!st->inside)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    auto caller = [st] {
        // The step of stop_search reads the engines' state; it must not run
        // beside the handler that still holds the loop.
        st->net->stop_search();
        if (st->inside)
            ++st->beside;
        ++st->returned;
    };
    std::thread(caller).detach();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    st->stopper = std::thread([st] { st->pool.stop(0); });
    while (!st->pool.at(0).stopped())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::thread(caller).detach();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    st->release = true;
    for (int i = 0; i < 300 && st->returned < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(st->returned.load(), 2) << "a waiting operation hangs on a loop that a forced stop ended";
    st->stopper.join();
    EXPECT_EQ(st->beside.load(), 0) << "a step ran while the loop's last handler still ran";
    EXPECT_EQ(st->net->stop(), 0);
    st->net.reset();
    delete st;
}

} // namespace
