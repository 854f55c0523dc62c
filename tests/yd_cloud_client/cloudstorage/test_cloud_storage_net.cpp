// The cloud-storage client hands every operation to its own io context.
// These tests run that context on a thread of their own and look at the
// client's members only from steps posted to it.

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>

#include "cloud_storage_http_pool.h"
#include "cloud_storage_net.h"
#include "io_pool.h"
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

// The engines here are never asked to feed a stream: a non-empty reference
// is all they keep of it.
std::shared_ptr<stream_base> fake_stream()
{
    auto holder = std::make_shared<int>(0);
    return std::shared_ptr<stream_base>(holder, reinterpret_cast<stream_base *>(holder.get()));
}

Json::Value js(const std::string &text)
{
    Json::Value v;
    ydjson::parse_object(text, v);
    return v;
}

struct iot_log {
    std::vector<std::string> paths;
    std::vector<std::string> bodies;
    std::vector<uint32_t> cancelled;
    int result = 0;
    uint32_t next = 100;
};

struct fixture : ::testing::Test {
    loop_thread loop;
    iot_log iot;
    std::atomic<int> made{0};
    std::shared_ptr<cs_net> net = std::make_shared<cs_net>(loop.ctx);

    void SetUp() override
    {
        net->set_iot(
            [this](const std::string &path, const std::string &body, uint32_t &no) {
                iot.paths.push_back(path);
                iot.bodies.push_back(body);
                no = iot.next++;
                return iot.result;
            },
            [this](uint32_t no) { iot.cancelled.push_back(no); });
        net->set_engine_factory([this](io_context &c, std::weak_ptr<cs_net> n,
                                       std::shared_ptr<stream_base> s, std::shared_ptr<cloud_storage_http_pool> p,
                                       const cs_params &params, size_t count) {
            ++made;
            return std::make_shared<cloud_storage_impl>(c, std::move(n), std::move(s), std::move(p), params, count);
        });
    }
    void TearDown() override
    {
        if (net && net->is_running())
            net->stop();
    }
    void start_with_records(size_t n = 3)
    {
        ASSERT_EQ(net->start(js(R"({"cloud_id":"cid7","channel":2,"begin time":"2026-01-01 00:00:00",)"
                                R"("end time":"2026-01-01 01:00:00","record type":1})")),
                  0);
        std::vector<cs_record_entry> list(n);
        for (size_t i = 0; i < n; ++i)
            list[i].msg_id = "m" + std::to_string(i);
        loop.on_loop([&] {
            EXPECT_TRUE(net->take_search_results(list));
            return 0;
        });
    }
    const Json::Value times = js(R"({"begin time":"2026-01-01 00:10:00","end time":"2026-01-01 00:20:00"})");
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
        EXPECT_EQ(net->start_search(nullptr, nullptr), -33);
        EXPECT_EQ(net->stop_search(), -33);
        EXPECT_EQ(net->start_playback(times, fake_stream(), "t"), -33);
        EXPECT_EQ(net->stop_playback("t"), -33);
        EXPECT_EQ(net->start_download(times, fake_stream(), "t"), -33);
        EXPECT_EQ(net->stop_download(), -33);
        EXPECT_EQ(net->set_play_mode(9), -33);
        EXPECT_EQ(net->iot_sess_callback(R"({"request_no":1})"), 0);
        net->notify_net_frame_status(4);
        EXPECT_EQ(made.load(), 0);
        EXPECT_TRUE(iot.paths.empty());
    }
}

TEST_F(CloudStorageNet, StartTakesIdentityAndCopiesSearchIntoBothRecords)
{
    start_with_records();
    EXPECT_TRUE(net->is_running());
    EXPECT_EQ(net->unique_id(), "cs_net_2");
    EXPECT_EQ(net->did(), "cid7");
    loop.on_loop([&] {
        for (const cs_params *p : {&net->playback_params(), &net->download_params()}) {
            EXPECT_EQ(p->cloud_id, "cid7");
            EXPECT_EQ(p->channel, 2);
            EXPECT_EQ(p->begin_time, "2026-01-01 00:00:00");
            EXPECT_EQ(p->end_time, "2026-01-01 01:00:00");
            EXPECT_EQ(p->record_type, 1);
        }
        return 0;
    });
}

TEST_F(CloudStorageNet, EngineSlotsAndTheSharedPool)
{
    ASSERT_EQ(net->start(js(R"({"cloud_id":"cid7","channel":2})")), 0);
    EXPECT_EQ(net->start_playback(times, fake_stream(), "t"), -55) << "no search results";
    EXPECT_EQ(made.load(), 0);
    loop.on_loop([&] {
        EXPECT_FALSE(net->pool());
        EXPECT_TRUE(net->take_search_results({cs_record_entry{"m0", 0, 10}}));
        return 0;
    });
    EXPECT_EQ(net->start_playback(js(R"({"operation type":8})"), fake_stream(), "t"), 0);
    EXPECT_EQ(net->start_playback(times, fake_stream(), "t"), -53);
    EXPECT_EQ(net->start_download(js("{}"), fake_stream(), "t"), -8) << "neither times nor id";
    EXPECT_EQ(net->start_download(js(R"({"id":"f9"})"), fake_stream(), "t"), 0);
    EXPECT_EQ(net->start_download(times, fake_stream(), "t"), -54);
    EXPECT_EQ(made.load(), 2);
    loop.on_loop([&] {
        auto pool = net->pool();
        EXPECT_TRUE(pool);
        if (pool) {
            EXPECT_EQ(pool->type_name(), "cs_https_pool");
            EXPECT_EQ(pool->unique_id(), "cs_net_2");
            EXPECT_EQ(pool->did(), "cid7");
        }
        EXPECT_EQ(net->playback_engine()->play_mode(), 8);
        EXPECT_EQ(net->download_params().file_id, "f9");
        EXPECT_TRUE(net->playback_engine()->has_pool());
        EXPECT_TRUE(net->download_engine()->has_pool());
        return 0;
    });

    // Stopping the playback leaves the download and the pool; a new playback
    // shares the same pool.
    auto old = loop.on_loop([&] { return net->playback_engine(); });
    EXPECT_EQ(net->stop_playback("bye"), 0);
    EXPECT_FALSE(old->is_running());
    EXPECT_FALSE(old->has_pool()) << "a stopped engine lets go of the pool";
    auto pool_before = loop.on_loop([&] { return net->pool(); });
    loop.on_loop([&] {
        EXPECT_FALSE(net->playback_engine());
        EXPECT_TRUE(net->download_engine());
        return 0;
    });
    EXPECT_EQ(net->stop_playback("again"), 0) << "no engine: still released";
    EXPECT_EQ(net->start_playback(times, fake_stream(), "t"), 0);
    loop.on_loop([&] {
        EXPECT_EQ(net->pool(), pool_before);
        return 0;
    });

    // Stop takes down both engines and the pool.
    auto play = loop.on_loop([&] { return net->playback_engine(); });
    auto down = loop.on_loop([&] { return net->download_engine(); });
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

// An engine whose start fails.
class failing_engine : public cloud_storage_impl {
public:
    using cloud_storage_impl::cloud_storage_impl;
    int start() override { return -3; }
};

TEST_F(CloudStorageNet, FailedEngineStartLeavesTheSlotEmpty)
{
    start_with_records();
    bool fail = true;
    net->set_engine_factory([&](io_context &c, std::weak_ptr<cs_net> n, std::shared_ptr<stream_base> s,
                                std::shared_ptr<cloud_storage_http_pool> p, const cs_params &params, size_t count)
                                -> std::shared_ptr<cloud_storage_impl> {
        if (fail)
            return std::make_shared<failing_engine>(c, n, s, p, params, count);
        return std::make_shared<cloud_storage_impl>(c, n, s, p, params, count);
    });
    for (bool playback : {true, false}) {
        SCOPED_TRACE(playback);
        fail = true;
        auto start = [&] {
            return playback ? net->start_playback(times, fake_stream(), "t")
                            : net->start_download(times, fake_stream(), "t");
        };
        EXPECT_EQ(start(), -3);
        loop.on_loop([&] {
            EXPECT_FALSE(playback ? net->playback_engine() : net->download_engine());
            return 0;
        });
        fail = false;
        EXPECT_EQ(start(), 0) << "the slot is free for a new try";
    }
}

TEST_F(CloudStorageNet, PlayModeReachesOnlyARunningPlaybackWithAStream)
{
    start_with_records();
    // Without a stream: nothing changes.
    ASSERT_EQ(net->start_playback(times, nullptr, "t"), 0);
    EXPECT_EQ(net->set_play_mode(10), 0);
    loop.on_loop([&] {
        EXPECT_EQ(net->playback_engine()->play_mode(), 1);
        EXPECT_EQ(net->playback_engine()->limits()[0], 5000);
        return 0;
    });
    ASSERT_EQ(net->stop_playback("t"), 0);
    ASSERT_EQ(net->start_playback(times, fake_stream(), "t"), 0);
    ASSERT_EQ(net->start_download(times, fake_stream(), "t"), 0);

    struct row {
        int32_t mode;
        int32_t stored; // play mode afterwards
        int64_t factor; // of the mode-1 limits
        bool whole;
    };
    // Modes that set no limits still become the reported play mode.
    const row rows[] = {{9, 9, 4, false}, {1, 1, 1, true}, {11, 11, 16, false},
                        {8, 8, 2, true},  {10, 10, 8, false}, {2, 2, 8, false}};
    const int64_t base[4] = {5000, 10000, 10000, 1000};
    for (const row &r : rows) {
        SCOPED_TRACE(r.mode);
        EXPECT_EQ(net->set_play_mode(r.mode), 0);
        loop.on_loop([&] {
            auto e = net->playback_engine();
            EXPECT_EQ(e->play_mode(), r.stored);
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(e->limits()[i], base[i] * r.factor);
            EXPECT_EQ(e->whole_files(), r.whole);
            auto d = net->download_engine();
            EXPECT_EQ(d->play_mode(), 1) << "the download is never touched";
            EXPECT_EQ(d->limits()[0], 5000);
            return 0;
        });
    }
}

TEST_F(CloudStorageNet, EmptyRangeIsOfferedToBothEnginesWithoutARequest)
{
    start_with_records();
    ASSERT_EQ(net->start_playback(times, fake_stream(), "t"), 0);
    ASSERT_EQ(net->start_download(times, fake_stream(), "t"), 0);
    uint32_t play_tag = 0, down_tag = 0;
    loop.on_loop([&] {
        play_tag = net->playback_engine()->next_tag();
        down_tag = net->download_engine()->next_tag();
        down_tag = net->download_engine()->next_tag();
        return 0;
    });
    ASSERT_NE(play_tag, down_tag);
    EXPECT_EQ(net->get_seg(5, 4, play_tag), 0);
    EXPECT_EQ(net->get_sign(7, 6, down_tag), 0);
    EXPECT_EQ(net->get_seg(5, 4, 999), 0);
    loop.on_loop([&] {
        auto p = net->playback_engine(), d = net->download_engine();
        EXPECT_EQ(p->seg_range().count, 1u);
        EXPECT_EQ(p->seg_range().first, 5);
        EXPECT_EQ(p->seg_range().last, 4);
        EXPECT_EQ(p->sign_range().count, 0u);
        EXPECT_EQ(d->seg_range().count, 0u);
        EXPECT_EQ(d->sign_range().count, 1u);
        EXPECT_EQ(d->sign_range().first, 7);
        return 0;
    });
    EXPECT_TRUE(iot.paths.empty());

    // Non-empty ranges ask the IoT service for the entries' ids; a range
    // beyond the list is refused rather than read past its end.
    EXPECT_EQ(net->get_seg(0, 1, play_tag), 0);
    EXPECT_EQ(net->get_sign(2, 2, play_tag), 0);
    EXPECT_EQ(net->get_seg(1, 3, play_tag), -56);
    EXPECT_EQ(net->get_sign(-1, 0, play_tag), -56);
    ASSERT_EQ(iot.paths.size(), 2u);
    EXPECT_EQ(iot.paths[0], "/usr/get_msg_index");
    EXPECT_EQ(iot.bodies[0], R"({"ids":["m0","m1"]})");
    EXPECT_EQ(iot.paths[1], "/usr/get_presigned_url");
    EXPECT_EQ(iot.bodies[1], R"({"files":["m2"]})");
    iot.result = -1;
    EXPECT_EQ(net->get_seg(0, 0, play_tag), -56) << "a failed IoT call";
}

TEST_F(CloudStorageNet, QueuedStepKeepsAFreedClientAlive)
{
    start_with_records();
    ASSERT_EQ(net->start_playback(times, fake_stream(), "t"), 0);
    uint32_t tag = loop.on_loop([&] { return net->playback_engine()->next_tag(); });
    auto engine = loop.on_loop([&] { return net->playback_engine(); });
    std::weak_ptr<cs_net> watch = net;
    auto gate = loop.block();
    EXPECT_EQ(net->get_sign(3, 2, tag), 0);
    net.reset(); // the handle lets go while the step waits
    EXPECT_FALSE(watch.expired());
    gate->set_value();
    loop.on_loop([] { return 0; });
    EXPECT_EQ(engine->sign_range().count, 1u) << "the step ran on a live client";
    EXPECT_TRUE(watch.expired()) << "and released it afterwards";
}

TEST_F(CloudStorageNet, SearchRequestsAndTheirCancellation)
{
    start_with_records();
    EXPECT_EQ(net->start_search(nullptr, nullptr), 0);
    int cb_marker = 0;
    EXPECT_EQ(net->start_search(&cb_marker, nullptr), 0);
    ASSERT_EQ(iot.paths.size(), 2u);
    EXPECT_EQ(iot.paths[0], "/usr/get_cloud_storage_msg");
    EXPECT_EQ(iot.bodies[0], R"({"begin_time":"2026-01-01 00:00:00","end_time":"2026-01-01 01:00:00",)"
                             R"("nch_cloud_id":"cid7","type":1})");
    EXPECT_EQ(iot.bodies[1], iot.bodies[0]) << "a search runs on the keys given at start";
    EXPECT_EQ(loop.on_loop([&] { return net->search_callback(); }), &cb_marker);
    // An answered request is no longer pending; stop_search cancels the rest.
    EXPECT_EQ(net->iot_sess_callback(R"({"request_no":100})"), 0);
    EXPECT_EQ(net->stop_search(), 0);
    // The caller is released before the cancellations, which follow on the loop.
    loop.on_loop([&] {
        EXPECT_TRUE(net->pending_searches().empty());
        return 0;
    });
    EXPECT_EQ(iot.cancelled, std::vector<uint32_t>{101});
    iot.result = -4;
    EXPECT_EQ(net->start_search(nullptr, nullptr), -56);

    auto bare = std::make_shared<cs_net>(loop.ctx);
    ASSERT_EQ(bare->start(js("{}")), 0);
    EXPECT_EQ(bare->start_search(nullptr, nullptr), -11) << "no IoT client";
    EXPECT_EQ(bare->start_playback(times, fake_stream(), "t"), -11);
    EXPECT_EQ(bare->start_download(times, fake_stream(), "t"), -11);
    EXPECT_EQ(bare->get_seg(0, 0, 1), -11);
    bare->stop();
}

TEST_F(CloudStorageNet, FrameStatusResumesTheEngineOfItsKind)
{
    start_with_records();
    ASSERT_EQ(net->start_playback(times, fake_stream(), "t"), 0);
    ASSERT_EQ(net->start_download(times, fake_stream(), "t"), 0);
    struct row {
        int32_t kind;
        uint32_t play, down; // resumes afterwards
    };
    const row rows[] = {{4, 1, 0}, {8, 1, 1}, {9, 1, 2}, {3, 1, 2}, {0, 1, 2}};
    for (const row &r : rows) {
        SCOPED_TRACE(r.kind);
        net->notify_net_frame_status(r.kind);
        loop.on_loop([&] {
            EXPECT_EQ(net->playback_engine()->resumes(), r.play);
            EXPECT_EQ(net->download_engine()->resumes(), r.down);
            return 0;
        });
    }
}

TEST_F(CloudStorageNet, LateSearchReplyLeavesTheListUnderARunningEngine)
{
    start_with_records(3);
    ASSERT_EQ(net->start_download(times, fake_stream(), "t"), 0);
    loop.on_loop([&] {
        EXPECT_FALSE(net->take_search_results({cs_record_entry{"late", 0, 1}}));
        EXPECT_EQ(net->record_count(), 3u);
        return 0;
    });
    // Indexes still refer to the list the engine started on.
    EXPECT_EQ(net->get_seg(2, 2, 1), 0);
    ASSERT_EQ(iot.bodies.size(), 1u);
    EXPECT_EQ(iot.bodies[0], R"({"ids":["m2"]})");
    ASSERT_EQ(net->stop_download(), 0);
    loop.on_loop([&] {
        EXPECT_TRUE(net->take_search_results({cs_record_entry{"new", 0, 1}}));
        EXPECT_EQ(net->record_count(), 1u);
        return 0;
    });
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
