// Buffers, gzip bodies, settings, client identity, io posting, the manual
// clock, the IoT frame parser and the request messages.

#include <gtest/gtest.h>

#include "test_support.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include <unistd.h>
#include <zlib.h>

#include "buffer.h"
#include "client_base.h"
#include "client_mng_iot.h"
#include "client_net.h"
#include "clock.h"
#include "global_config.h"
#include "gzip_body.h"
#include "io_pool.h"
#include "iot_frame.h"
#include "iot_observer.h"
#include "json_util.h"
#include "log.h"

using namespace yd_cloud;

namespace {

std::string pattern(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = char('a' + (i * 7 + i / 13) % 26);
    return s;
}

// Reads the whole file at `path` into `text`; false when it cannot be opened.
bool read_whole_file(const std::string &path, std::string *text)
{
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    char chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;)
        text->append(chunk, n);
    std::fclose(f);
    return true;
}

// An io context with its own thread for tests that need one.
struct ctx_thread {
    io_context ctx;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work{boost::asio::make_work_guard(ctx)};
    std::thread t{[this] { ctx.run(); }};
    ~ctx_thread()
    {
        work.reset();
        ctx.stop();
        t.join();
    }
};

} // namespace

// ------------------------------------------------------------------ buffer

TEST(CloudBuffer, ReserveOnNewBufferTakesTheClassSize)
{
    struct row {
        size_t n;
        uint64_t capacity;
    } rows[] = {{0, 128}, {1, 128}, {129, 192}, {1048576, 1048576}, {1048577, 1048577}, {2000000, 2000000}};
    for (const auto &r : rows) {
        buffer b;
        ASSERT_EQ(b.reserve(r.n), 0) << r.n;
        EXPECT_EQ(b.capacity, r.capacity) << r.n;
        EXPECT_EQ(b.read_pos, 0u);
        EXPECT_EQ(b.write_pos, 0u);
        EXPECT_NE(b.data, nullptr);
    }
}

TEST(CloudBuffer, ReserveCompactsBeforeItGrowsAndKeepsUnreadBytes)
{
    buffer b;
    ASSERT_EQ(b.reserve(128), 0);
    const std::string text = pattern(110);
    std::memcpy(b.data, text.data(), 110);
    b.write_pos = 110;
    b.read_pos = 60; // 50 unread bytes at 60..110
    uint8_t *before = b.data;

    // 18 bytes free at the end plus 60 consumed at the front: room for 70.
    ASSERT_EQ(b.reserve(70), 0);
    EXPECT_EQ(b.data, before) << "compaction must not allocate";
    EXPECT_EQ(b.read_pos, 0u);
    EXPECT_EQ(b.write_pos, 50u);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(b.data), 50), text.substr(60));

    b.read_pos = 0;
    ASSERT_EQ(b.reserve(200), 0); // need 250
    EXPECT_EQ(b.capacity, 256u);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(b.data), 50), text.substr(60));
}

TEST(CloudBuffer, OversizedReserveFailsAndLeavesTheBufferAsItWas)
{
    buffer fresh;
    EXPECT_EQ(fresh.reserve(0x40000000), -7);
    EXPECT_EQ(fresh.data, nullptr);

    buffer b;
    ASSERT_EQ(b.append("hello", 5), 0);
    b.read_pos = 1;
    const auto data = b.data;
    EXPECT_EQ(b.reserve(0x40000000), -7);
    EXPECT_EQ(b.data, data);
    EXPECT_EQ(b.read_pos, 1u);
    EXPECT_EQ(b.write_pos, 5u);
    EXPECT_EQ(b.capacity, 128u);
}

TEST(CloudBuffer, MoveTransfersStorageEndpointAndTag)
{
    buffer a;
    ASSERT_EQ(a.append("0123456789", 10), 0);
    a.tag = "seq_7";
    a.endpoint = boost::asio::ip::udp::endpoint(boost::asio::ip::make_address("10.1.2.3"), 99);
    buffer b(std::move(a));
    EXPECT_EQ(a.data, nullptr);
    EXPECT_EQ(a.capacity, 0u);
    EXPECT_EQ(a.readable(), 0u);
    EXPECT_EQ(b.readable(), 10u);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(b.read_ptr()), 10), "0123456789");
    EXPECT_EQ(b.tag, "seq_7");
    EXPECT_EQ(b.endpoint.port(), 99);
}

// A datagram's buffer (a segment's 1400 bytes, an acknowledgement's 24)
// takes the block the thread's last buffer of its class gave back, without
// the heap; larger classes are not kept, a thread keeps at most 64 blocks of
// a class, and another thread's blocks are its own.
TEST(CloudBuffer, SmallClassBlocksGivenBackAreTakenAgainOnTheSameThread)
{
    struct row {
        size_t bytes;
        size_t capacity;
        bool kept;
    } rows[] = {{24, 128, true}, {1400, 2048, true}, {2048, 2048, true}, {3000, 3072, false}, {70000, 98304, false}};
    // A fresh thread: no other test's blocks in its cache.
    std::thread([&] {
        for (const auto &r : rows) {
            SCOPED_TRACE(r.bytes);
            const std::string text = pattern(r.bytes);
            uint8_t *first = nullptr;
            {
                buffer a;
                ASSERT_EQ(a.append(text.data(), r.bytes), 0);
                EXPECT_EQ(a.capacity, r.capacity);
                first = a.data;
            }
            EXPECT_EQ(buffer_pool::kept_count(r.capacity), r.kept ? 1u : 0u);
            buffer b;
            ASSERT_EQ(b.append(text.data(), r.bytes), 0);
            if (r.kept) {
                EXPECT_EQ(b.data, first);
            }
            EXPECT_EQ(buffer_pool::kept_count(r.capacity), 0u);
            EXPECT_EQ(std::memcmp(b.data, text.data(), r.bytes), 0);
        }
        {
            std::vector<buffer> many(100);
            for (auto &b : many)
                ASSERT_EQ(b.append("x", 1), 0);
        }
        EXPECT_EQ(buffer_pool::kept_count(128), 64u);
        // A buffer that grows gives its small block back.
        buffer g;
        ASSERT_EQ(g.append("y", 1), 0);
        EXPECT_EQ(buffer_pool::kept_count(128), 63u);
        ASSERT_EQ(g.reserve(4000), 0);
        EXPECT_EQ(buffer_pool::kept_count(128), 64u);
        std::thread([] { EXPECT_EQ(buffer_pool::kept_count(128), 0u); }).join();
    }).join();
}

// ------------------------------------------------------------------- gzip

TEST(CloudGzip, RoundTripsAndRefusesWhatIsNotCompressed)
{
    const std::string text = pattern(10000);
    const std::string gz = gzip_body(text.data(), text.size());
    ASSERT_FALSE(gz.empty());
    EXPECT_EQ(uint8_t(gz[0]), 0x1f);
    EXPECT_EQ(uint8_t(gz[1]), 0x8b);
    EXPECT_EQ(gunzip_body(gz.data(), gz.size()), text);

    const std::string empty_gz = gzip_body("", 0);
    EXPECT_EQ(empty_gz.size(), 20u);
    EXPECT_TRUE(gunzip_body(empty_gz.data(), empty_gz.size()).empty());

    EXPECT_TRUE(gunzip_body("", 0).empty());
    EXPECT_TRUE(gunzip_body(text.data(), text.size()).empty()) << "plain bytes are not a stream";
}

TEST(CloudGzip, InflatesZlibStreamsAndKeepsWhatATruncatedStreamGave)
{
    const std::string text = pattern(5000);
    uLongf n = compressBound(uLong(text.size()));
    std::string z(n, '\0');
    ASSERT_EQ(compress(reinterpret_cast<Bytef *>(&z[0]), &n, reinterpret_cast<const Bytef *>(text.data()),
                       uLong(text.size())),
              Z_OK);
    z.resize(n);
    EXPECT_EQ(gunzip_body(z.data(), z.size()), text);

    const std::string gz = gzip_body(text.data(), text.size());
    const std::string partial = gunzip_body(gz.data(), gz.size() / 2);
    EXPECT_LT(partial.size(), text.size());
    EXPECT_EQ(partial, text.substr(0, partial.size()));
}

TEST(CloudGzip, OutputBeyondTheLimitGivesNothing)
{
    // 8 MiB of zeros compress to a few KiB; a 1 MiB limit must refuse them.
    const std::string zeros(8 * 1024 * 1024, '\0');
    const std::string gz = gzip_compress_text(k_gzip_compress_limit, 1, zeros.data(), zeros.size());
    ASSERT_FALSE(gz.empty());
    EXPECT_THROW(gzip_decompress_text(1024 * 1024, gz.data(), gz.size()), std::runtime_error);
    EXPECT_EQ(gzip_decompress_text(64 * 1024 * 1024, gz.data(), gz.size()).size(), zeros.size());
    // A bomb larger than the reply cap is refused by the entry point.
    const std::string big(k_gunzip_reply_limit + 1024, 'x');
    const std::string bomb = gzip_compress_text(k_gzip_compress_limit, 1, big.data(), big.size());
    EXPECT_TRUE(gunzip_body(bomb.data(), bomb.size()).empty());
}

// --------------------------------------------------------------- settings

TEST(CloudSettings, BuiltInRequestTable)
{
    auto &cfg = global_config::instance();
    struct row {
        const char *url;
        bool found, auth;
    } rows[] = {{"/usr/auth_pwd", true, false}, {"/dev/normal", true, true}, {"/usr/get_msg_index", true, true},
                {"/usr/forget_pwd", true, false}, {"/no/such/path", false, false}, {"/DEV/NORMAL", false, false}};
    for (const auto &r : rows) {
        bool auth = !r.auth;
        EXPECT_EQ(cfg.find_request(r.url, &auth), r.found) << r.url;
        if (r.found) {
            EXPECT_EQ(auth, r.auth) << r.url;
        }
    }
}

TEST(CloudSettings, RegisterMsgAddsUpdatesAndSkipsBadRows)
{
    auto &cfg = global_config::instance();
    const size_t before = cfg.request_count();
    EXPECT_EQ(cfg.register_msg(R"([{"msg":"/test/new_path","auth":true}])"), 0);
    bool auth = false;
    ASSERT_TRUE(cfg.find_request("/test/new_path", &auth));
    EXPECT_TRUE(auth);
    EXPECT_EQ(cfg.register_msg(R"([{"msg":"/test/new_path","auth":false}])"), 0);
    ASSERT_TRUE(cfg.find_request("/test/new_path", &auth));
    EXPECT_FALSE(auth);
    EXPECT_EQ(cfg.request_count(), before + 1);

    EXPECT_EQ(cfg.register_msg(R"([{"msg":"","auth":true},{"msg":"/test/no_auth"},{"msg":7,"auth":true}])"), 0);
    EXPECT_FALSE(cfg.find_request("/test/no_auth", nullptr));
    EXPECT_EQ(cfg.register_msg(R"({"msg":"/test/object","auth":true})"), 0) << "not an array: nothing, no failure";
    EXPECT_FALSE(cfg.find_request("/test/object", nullptr));
    EXPECT_EQ(cfg.register_msg("not json"), -3);
    EXPECT_EQ(cfg.register_msg(nullptr), -3);
    EXPECT_EQ(cfg.request_count(), before + 1);
}

TEST(CloudSettings, NameTablesMatchExactly)
{
    auto &cfg = global_config::instance();
    EXPECT_EQ(cfg.play_mode("fast8"), 10);
    EXPECT_EQ(cfg.play_mode("8 times faster"), 10);
    EXPECT_EQ(cfg.play_mode("Fast8"), -1);
    EXPECT_EQ(cfg.play_mode("reverse16"), 16);
    EXPECT_EQ(cfg.cipher("AES-256-CBC"), 2);
    EXPECT_EQ(cfg.cipher("aes-256-cbc"), -1);
    EXPECT_EQ(cfg.encoding("gzip"), 1);
    EXPECT_EQ(cfg.encoding("br"), -1);
}

// ----------------------------------------------------------- client base

namespace {
struct plain_client : client_base {
    plain_client(io_context &c) : client_base(c, "client_impl") {}
    plain_client(io_context &c, uint32_t n) : client_base(c, "", "session_p2p", n, false) {}
};
} // namespace

TEST(CloudClientBase, SerialsAndPrefixes)
{
    io_context ctx;
    const uint32_t next = client_base::peek_next_serial();
    auto a = std::make_shared<plain_client>(ctx);
    auto b = std::make_shared<plain_client>(ctx, 42);
    auto c = std::make_shared<plain_client>(ctx);
    EXPECT_EQ(a->serial(), next);
    EXPECT_EQ(b->serial(), 42u);
    EXPECT_EQ(c->serial(), next + 2) << "a given number still advances the counter";

    const std::string addr = fmt::format("{}", static_cast<const void *>(a.get()));
    EXPECT_EQ(a->log_prefix(), fmt::format("this:{}, did:empty, type:client_impl, unique_id:{}", addr, a->serial()));
    a->set_did("");
    a->set_did("empty");
    EXPECT_EQ(a->did(), "empty");
    a->set_did("DEV123");
    EXPECT_EQ(a->log_prefix(), fmt::format("this:{}, did:DEV123, type:client_impl, unique_id:{}, ", addr, a->serial()));
    a->set_unique_id("live_1");
    EXPECT_EQ(a->log_prefix(),
              fmt::format("this:{}, did:DEV123, type:client_impl, unique_id:{}, live_1", addr, a->serial()));
    EXPECT_FALSE(b->log_enabled());
}

TEST(CloudClientNet, MaskAddrAndStatusNames)
{
    struct row {
        const char *host;
        int port;
        const char *masked;
    } rows[] = {{"192.168.1.10", 443, "192***10_443"}, {"localhost", 80, "null_80"},
                {"fe80::1:2", 9, "fe80***2_9"}, {"a.b", 1, "null_1"}, {"", 0, "null_0"}};
    for (const auto &r : rows)
        EXPECT_EQ(mask_addr(r.host, r.port), r.masked) << r.host;
    EXPECT_STREQ(client_status_name(5), "subscribed");
    EXPECT_STREQ(client_status_name(8), "unknown");
}

// -------------------------------------------------------------- sync_post

TEST(CloudIoContext, SyncPostRunsInlineOnItsOwnThreadAndWaitsElsewhere)
{
    ctx_thread t;
    std::atomic<int> ran{0};
    std::thread::id where;
    t.ctx.sync_post([&] { where = std::this_thread::get_id(); ++ran; }, "test", __LINE__);
    EXPECT_EQ(ran.load(), 1) << "returns only after the function ran";
    EXPECT_EQ(where, t.t.get_id());
    // A call that outlasts the caller's short watch before it sleeps: the
    // caller still returns only after it ran.
    std::atomic<bool> slow_done{false};
    t.ctx.sync_post(
        [&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            slow_done = true;
        },
        "slow", __LINE__);
    EXPECT_TRUE(slow_done.load());

    bool inner_inline = false;
    t.ctx.sync_post(
        [&] {
            bool done = false;
            t.ctx.sync_post([&] { done = true; }, "inner", __LINE__);
            inner_inline = done; // would deadlock if it queued
        },
        "outer", __LINE__);
    EXPECT_TRUE(inner_inline);

    std::vector<int> order;
    std::mutex m;
    std::promise<void> gate;
    auto gate_f = gate.get_future().share();
    t.ctx.post_fn([gate_f] { gate_f.wait(); });
    std::thread a([&] { t.ctx.sync_post([&] { std::lock_guard<std::mutex> l(m); order.push_back(1); }, "a", 1); });
    std::thread b([&] { t.ctx.sync_post([&] { std::lock_guard<std::mutex> l(m); order.push_back(2); }, "b", 2); });
    gate.set_value();
    a.join();
    b.join();
    EXPECT_EQ(order.size(), 2u);
}

TEST(CloudIoContext, SyncPostFromManyThreadsEachReturnsAfterItsOwnFunctionRan)
{
    // The waiters sleep and are woken one by one; a lost wake-up hangs here,
    // a waiter released early sees its flag unset.
    ctx_thread t;
    constexpr int k_threads = 4, k_calls = 2000;
    std::atomic<int> early{0}, total{0};
    std::vector<std::thread> callers;
    for (int i = 0; i < k_threads; ++i)
        callers.emplace_back([&] {
            for (int n = 0; n < k_calls; ++n) {
                bool ran = false;
                t.ctx.sync_post([&] { ran = true; ++total; }, "stress", __LINE__);
                if (!ran)
                    ++early;
            }
        });
    for (auto &c : callers)
        c.join();
    EXPECT_EQ(early.load(), 0);
    EXPECT_EQ(total.load(), k_threads * k_calls);
}

TEST(CloudIoContext, SyncPostCallsTheFunctionItWasGivenWithoutCopies)
{
    // The caller waits, so its function is called where it lies: state kept
    // in the function object is the caller's own afterwards.
    struct counter {
        int *copies;
        int calls = 0;
        explicit counter(int *c) : copies(c) {}
        counter(const counter &o) : copies(o.copies), calls(o.calls) { ++*copies; }
        void operator()() { ++calls; }
    };
    ctx_thread t;
    int copies = 0;
    counter fn(&copies);
    t.ctx.sync_post(fn, "elsewhere", __LINE__);
    t.ctx.sync_post([&] { t.ctx.sync_post(fn, "inline", __LINE__); }, "outer", __LINE__);
    EXPECT_EQ(fn.calls, 2);
    EXPECT_EQ(copies, 0);
}

TEST(CloudIoContext, SyncPostOntoALoopWhosePoolStoppedRunsOnTheCallersThread)
{
    // A manager stopped during the library's shut-down asks a loop that has
    // already ended; waiting for it would hang the shut-down for good.
    struct state {
        io_pool pool{1};
        std::atomic<bool> ran{false}, returned{false};
    };
    auto *st = new state; // left behind if the caller hangs
    st->pool.start();
    st->pool.stop(0);
    std::thread([st] {
        st->pool.at(0).sync_post([st] { st->ran = true; }, "after stop", __LINE__);
        st->returned = true;
    }).detach();
    for (int i = 0; i < 300 && !st->returned; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(st->returned.load()) << "the caller still waits for a loop that has ended";
    EXPECT_TRUE(st->ran.load());
    delete st;
}

TEST(CloudIoContext, SyncPostBesideAForcedStopRunsAfterTheLastHandlerAndReleasesEveryCaller)
{
    // A forced stop marks the loop stopped while a long handler still runs
    // on its thread. A call queued before the stop and one made after it
    // must both run, after that handler and never beside it, and both
    // callers must return.
    struct state {
        io_pool pool{1};
        std::atomic<bool> inside{false}, release{false};
        std::atomic<int> ran{0}, beside{0}, returned{0};
        std::thread stopper;
    };
    auto *st = new state; // left behind if a caller hangs
    st->pool.start();
    st->pool.at(0).post_fn([st] {
        st->inside = true;
        while (!st->release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        st->inside = false;
    });
    while (!st->inside)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    auto caller = [st] {
        st->pool.at(0).sync_post(
            [st] {
                ++st->ran;
                if (st->inside)
                    ++st->beside;
            },
            "beside a forced stop", __LINE__);
        ++st->returned;
    };
    std::thread(caller).detach(); // queued behind the long handler
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    st->stopper = std::thread([st] { st->pool.stop(0); });
    while (!st->pool.at(0).stopped())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::thread(caller).detach(); // the loop is stopped, its thread still busy
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    st->release = true;
    for (int i = 0; i < 300 && st->returned < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(st->returned.load(), 2) << "a caller still waits for a loop that a forced stop ended";
    st->stopper.join();
    EXPECT_EQ(st->ran.load(), 2);
    EXPECT_EQ(st->beside.load(), 0) << "a call ran beside the handler the forced stop interrupted";
    delete st;
}

// ------------------------------------------------------------------ clock

TEST(CloudClock, ManualTimersFireInDeadlineOrderAndCancelAborts)
{
    auto clk = std::make_shared<manual_clock>();
    clock::set_instance(clk);
    ctx_thread t;
    std::vector<std::string> fired;
    std::mutex m;
    auto rec = [&](const char *name) {
        return [&, name](const boost::system::error_code &ec) {
            std::lock_guard<std::mutex> l(m);
            fired.push_back(std::string(name) + (ec ? ":aborted" : ":ok"));
        };
    };
    {
        timer t1(t.ctx), t2(t.ctx), t3(t.ctx);
        t1.expires_after(std::chrono::milliseconds(3000));
        t1.async_wait(rec("t1"));
        t2.expires_after(std::chrono::milliseconds(1000));
        t2.async_wait(rec("t2"));
        t3.expires_after(std::chrono::milliseconds(2000));
        t3.async_wait(rec("t3"));
        EXPECT_EQ(clk->pending(), 3u);
        clk->advance(999);
        t.ctx.sync_post([] {}, "flush", 0);
        EXPECT_TRUE(fired.empty());
        clk->advance(1001); // now 2000: t2 and t3
        t3.cancel();        // already fired: nothing more
        t1.cancel();
        t.ctx.sync_post([] {}, "flush", 0);
    }
    clock::set_instance(nullptr);
    EXPECT_EQ(fired, (std::vector<std::string>{"t2:ok", "t3:ok", "t1:aborted"}));
}

// A test that waits for one loop's timer to be armed asks about that loop:
// the library's other loops keep timers of their own on the same clock.
TEST(CloudClock, ManualWaitsAreCountedPerIoContext)
{
    auto clk = std::make_shared<manual_clock>();
    clock::set_instance(clk);
    {
        boost::asio::io_context a, b;
        timer a1(a), a2(a), b1(b);
        for (timer *t : {&a1, &a2, &b1}) {
            t->expires_after(std::chrono::milliseconds(1000));
            t->async_wait([](const boost::system::error_code &) {});
        }
        EXPECT_EQ(clk->pending(a), 2u);
        EXPECT_EQ(clk->pending(b), 1u);
        a1.cancel();
        EXPECT_EQ(clk->pending(a), 1u);
        clk->advance(1000);
        EXPECT_EQ(clk->pending(a), 0u);
        EXPECT_EQ(clk->pending(b), 0u);
    }
    clock::set_instance(nullptr);
}

// An object waiting on its own timer holds itself through the wait (as the
// library's clients do until their stop). On a real timer that wait goes
// with its io context; on the manual clock it must too, else the object, its
// timer and the clock keep each other alive for good.
TEST(CloudClock, AManualWaitGoesWithItsIoContextAndFreesWhatItsHandlerHeld)
{
    struct waiter {
        explicit waiter(boost::asio::io_context &ctx) : t(ctx) {}
        timer t;
    };
    auto clk = std::make_shared<manual_clock>();
    std::weak_ptr<manual_clock> clock_left = clk;
    clock::set_instance(clk);
    std::weak_ptr<waiter> left;
    {
        boost::asio::io_context ctx;
        auto w = std::make_shared<waiter>(ctx);
        w->t.expires_after(std::chrono::milliseconds(1000));
        w->t.async_wait([w](const boost::system::error_code &) {});
        left = w;
        w.reset();
        EXPECT_EQ(clk->pending(), 1u);
        EXPECT_FALSE(left.expired());
    }
    EXPECT_TRUE(left.expired()) << "the wait outlived its io context";
    EXPECT_EQ(clk->pending(), 0u);
    clock::set_instance(nullptr);
    clk.reset();
    EXPECT_TRUE(clock_left.expired());
}

// The unlocked read keeps a clock per thread: a replaced clock must be seen
// by the thread that replaced it and by one that had already read the old.
TEST(CloudClock, UnlockedReadFollowsEveryReplacementOnEveryThread)
{
    auto first = std::make_shared<manual_clock>();
    first->advance(5000);
    auto second = std::make_shared<manual_clock>();
    second->advance(90000);

    std::mutex m;
    std::condition_variable cv;
    int step = 0;
    std::vector<uint64_t> seen; // by the other thread, one per step
    std::thread other([&] {
        for (int want = 1; want <= 3; ++want) {
            std::unique_lock<std::mutex> l(m);
            cv.wait(l, [&] { return step == want; });
            seen.push_back(clock::now_steady_ms());
            step = -want;
            cv.notify_all();
        }
    });
    auto run_step = [&](int n) {
        std::unique_lock<std::mutex> l(m);
        step = n;
        cv.notify_all();
        cv.wait(l, [&] { return step == -n; });
    };

    clock::set_instance(first);
    EXPECT_EQ(clock::now_steady_ms(), 5000u);
    run_step(1);
    first->advance(7); // the kept clock is the live one, not a copy of its time
    EXPECT_EQ(clock::now_steady_ms(), 5007u);
    clock::set_instance(second);
    EXPECT_EQ(clock::now_steady_ms(), 90000u);
    run_step(2);
    clock::set_instance(nullptr);
    const uint64_t real_before = clock::instance()->steady_ms();
    EXPECT_GE(clock::now_steady_ms(), real_before);
    run_step(3);
    other.join();

    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], 5000u);
    EXPECT_EQ(seen[1], 90000u);
    EXPECT_GE(seen[2], real_before);
}

// ------------------------------------------------------------ iot frames

TEST(CloudIotFrame, ParserCases)
{
    auto hdr = [](uint16_t hl, uint32_t bl) {
        std::string s(8, '\0');
        s[2] = char(hl & 0xff);
        s[3] = char(hl >> 8);
        for (int i = 0; i < 4; ++i)
            s[4 + i] = char((bl >> (8 * i)) & 0xff);
        return s;
    };
    struct row {
        const char *name;
        std::string bytes;
        frame_result expect;
        uint64_t total;
    } rows[] = {
        {"seven bytes", std::string(7, '\0'), frame_result::partial, 0},
        {"heartbeat", hdr(0, 0), frame_result::complete, 8},
        {"head 10 body 100, 50 present", hdr(10, 100) + std::string(42, 'x'), frame_result::partial, 0},
        {"no head, body 5", hdr(0, 5) + "abcde", frame_result::complete, 13},
        {"largest accepted, header only", hdr(0xFFFF, 0xFFFFFF - 8 - 0xFFFF), frame_result::partial, 0},
        {"one byte too large", hdr(0, 0xFFFFFF - 8 + 1), frame_result::too_large, 0},
        {"huge body must not wrap", hdr(0x10, 0xFFFFFFF8u), frame_result::too_large, 0},
    };
    for (const auto &r : rows) {
        iot_frame_view v;
        const auto res = parse_iot_frame(reinterpret_cast<const uint8_t *>(r.bytes.data()), r.bytes.size(), &v);
        EXPECT_EQ(int(res), int(r.expect)) << r.name;
        if (res == frame_result::complete) {
            EXPECT_EQ(v.total, r.total) << r.name;
        }
    }
}

TEST(CloudIotFrame, WrittenFramesParseBackAndHeartbeatIsEightZeros)
{
    buffer b;
    ASSERT_EQ(append_iot_frame(b, R"({"msg":"/x"})", "body!"), 0);
    ASSERT_EQ(append_iot_heartbeat(b), 0);
    iot_frame_view v;
    ASSERT_EQ(parse_iot_frame(b.read_ptr(), b.readable(), &v), frame_result::complete);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(v.head), v.head_len), R"({"msg":"/x"})");
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(v.body), v.body_len), "body!");
    b.read_pos += v.total;
    ASSERT_EQ(b.readable(), 8u);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(b.read_ptr()), 8), std::string(8, '\0'));
    buffer big;
    EXPECT_EQ(append_iot_frame(big, std::string(0x10000, 'h'), ""), -8) << "head longer than its length field";
}

// -------------------------------------------------------------------- log

TEST(CloudIotFrame, ReceivedHeadsAreCheckedNotThrownOn)
{
    struct Case {
        const char *head;
        int rc;
        int32_t seq;
    } cases[] = {
        {R"({"msg":"/x","act":"r","ret":"ok","via":[7,42]})", 0, 42},
        {R"({"msg":"/x","act":"r","ret":"ok","via":[4294967296]})", -6, 0}, // 2^32 is not seq 0
        {R"({"msg":"/x","act":"r","ret":"ok","via":[-2147483648]})", 0, INT32_MIN},
        {R"({"msg":"/x","act":"r","ret":"ok","via":[18446744073709551615]})", -6, 0},
        {R"({"msg":"/x","act":"r","ret":"ok","via":["5"]})", -6, 0},
        {R"({"msg":"/x","act":"r","ret":"ok","via":5})", -6, 0},
        {R"({"msg":["/x"],"act":"r","ret":"ok","via":[5]})", -6, 5},
        {R"({"msg":"/x","act":"r","ret":"ok"})", -6, 0},
        {R"([1])", -4, 0},
        {"{", -4, 0},
    };
    for (const Case &c : cases) {
        iot_head h;
        EXPECT_EQ(read_iot_head(c.head, std::strlen(c.head), &h), c.rc) << c.head;
        EXPECT_EQ(h.seq, c.seq) << c.head;
    }
    const std::string deep = std::string(1001, '[') + std::string(1001, ']');
    iot_head h;
    EXPECT_EQ(read_iot_head(deep.data(), deep.size(), &h), -4);

    int64_t hb = -1, to = -1;
    const std::string init = R"({"max_heartbeat_time":18446744073709551615,"heartbeat_timeout":30})";
    ASSERT_TRUE(read_iot_init_reply(init.data(), init.size(), &hb, &to));
    EXPECT_EQ(hb, 0) << "out of range: not used";
    EXPECT_EQ(to, 30);
    const std::string bad = R"({"max_heartbeat_time":"5","heartbeat_timeout":-1.5})";
    ASSERT_TRUE(read_iot_init_reply(bad.data(), bad.size(), &hb, &to));
    EXPECT_EQ(hb, 0);
    EXPECT_EQ(to, 0);
    EXPECT_FALSE(read_iot_init_reply("[]", 2, &hb, &to));
}

// A frame's time is its source's clock counted as UTC: its text is that
// clock in every zone of this computer (it was read in local time, so a
// device in Tehran was asked for a time 3:30 after the one it stamped). The
// cloud platform's instants are told in local time. Both round to the
// nearest second.
TEST(CloudLog, TimeTextsRoundToTheNearestSecondOnTheirClocks)
{
    for (const char *zone : {"UTC", "Asia/Tehran", "America/St_Johns"}) {
        SCOPED_TRACE(zone);
        yd::test::ScopedTimeZone in_zone(zone);
        EXPECT_EQ(usec_to_time_string(1499999), "1970-01-01 00:00:01");
        EXPECT_EQ(usec_to_time_string(1500000), "1970-01-01 00:00:02");
        // 2026-03-08 02:30:00 on a device clock: an hour St John's skips.
        EXPECT_EQ(usec_to_time_string(1772937000000000), "2026-03-08 02:30:00");
        const time_t one = 1, two = 2;
        struct tm t1 {}, t2 {};
        localtime_r(&one, &t1);
        localtime_r(&two, &t2);
        char a[32], b[32];
        std::strftime(a, sizeof a, "%Y-%m-%d %H:%M:%S", &t1);
        std::strftime(b, sizeof b, "%Y-%m-%d %H:%M:%S", &t2);
        EXPECT_EQ(usec_to_local_time_string(1499999), a);
        EXPECT_EQ(usec_to_local_time_string(1500000), b);
    }
}

// A release right after a burst of lines: every line is in the file
// afterwards, and the writer thread is joined before the loggers and their
// sinks go (the thread sanitizer sees a sink deleted while the writer still
// flushes it otherwise). Many short rounds, as the writer's timing varies.
TEST(CloudLog, ReleaseRightAfterABurstKeepsEveryLineAndEndsTheWriterFirst)
{
    const std::string path = ::testing::TempDir() + "cloud_log_release_" + std::to_string(::getpid()) + ".txt";
    for (int round = 0; round < 100; ++round) {
        SCOPED_TRACE(round);
        std::remove(path.c_str());
        log::start(log::instance(), path, 1, 1);
        ASSERT_TRUE(log::instance().active());
        for (int i = 0; i < 8; ++i)
            YDC_INFO(p2p, "round {} line {}", round, i);
        log::release(log::instance());
        EXPECT_FALSE(log::instance().active());
        std::string text;
        ASSERT_TRUE(read_whole_file(path, &text)) << path;
        for (int i = 0; i < 8; ++i)
            EXPECT_NE(text.find(fmt::format("round {} line {}\n", round, i)), std::string::npos) << i;
    }
    std::remove(path.c_str());
}

// The library's threads go on logging while the log is restarted and shut
// down: each of their lines lands whole in one of the files or is dropped,
// in order within a file, and nothing is left running on a logger that went.
TEST(CloudLog, LinesFromOtherThreadsWhileTheLogRestartsLandWholeOrNotAtAll)
{
    const std::string base = ::testing::TempDir() + "cloud_log_restart_" + std::to_string(::getpid()) + "_";
    constexpr int rounds = 50, per_writer = 600;
    const auto start_round = [&](int round) {
        std::remove((base + std::to_string(round)).c_str());
        log::start(log::instance(), base + std::to_string(round), 1, 1);
    };
    start_round(0);
    std::atomic<bool> stop{false};
    std::atomic<int> done{0};
    std::vector<std::thread> writers;
    for (int w = 0; w < 3; ++w)
        writers.emplace_back([&, w] {
            for (int n = 0; n < per_writer && !stop.load(); ++n)
                YDC_INFO(net, "writer {} line {}", w, n);
            ++done;
        });
    for (int round = 0; round < rounds; ++round) {
        if (round > 0)
            start_round(round);
        // Some lines of each round go out, and the next restart comes while
        // more are on their way.
        const uint64_t before = log::instance().lines_queued();
        while (log::instance().lines_queued() < before + 20 && done.load() < 3)
            std::this_thread::yield();
    }
    log::release(log::instance());
    stop.store(true);
    for (auto &t : writers)
        t.join();
    size_t lines = 0;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        const std::string path = base + std::to_string(round);
        std::string text;
        ASSERT_TRUE(read_whole_file(path, &text)) << path;
        std::remove(path.c_str());
        EXPECT_TRUE(text.empty() || text.back() == '\n') << "a line cut short";
        int last[3] = {-1, -1, -1};
        for (size_t at = 0, end; at < text.size(); at = end + 1) {
            end = text.find('\n', at);
            const std::string line = text.substr(at, end - at);
            const size_t mark = line.find("writer ");
            ASSERT_NE(mark, std::string::npos) << line;
            int w = -1, n = -1;
            ASSERT_EQ(std::sscanf(line.c_str() + mark, "writer %d line %d", &w, &n), 2) << line;
            ASSERT_TRUE(w >= 0 && w < 3) << line;
            EXPECT_GT(n, last[w]) << line;
            last[w] = n;
            ++lines;
        }
    }
    EXPECT_GT(lines, 0u) << "the writers' lines reached the files";
}

// ------------------------------------------------------- request messages

namespace {
struct gzip_devices : iot_observer {
    void handle_iot_status(const std::shared_ptr<client_mng_iot> &, const iot_push &, const std::string &) override {}
    void handle_iot_closed(const std::shared_ptr<client_mng_iot> &, const std::string &) override {}
    void handle_iot_offline(const std::shared_ptr<client_mng_iot> &, const std::string &) override {}
    std::vector<int> device_encodings(const std::string &did) override
    {
        return did == "GZ" ? std::vector<int>{1, 2} : std::vector<int>{2, 1};
    }
};
} // namespace

TEST(CloudIotRequest, MessageHeadIsTheDefaultWriterFormAndSidGrows)
{
    req_info r;
    r.msg = "/dev/normal";
    r.did = "D7";
    r.body = R"({"x":1})";
    r.seq = 5;
    r.sid = 100;
    r.classify();
    EXPECT_TRUE(r.found);
    EXPECT_TRUE(r.auth);
    EXPECT_TRUE(r.dev_normal);
    EXPECT_EQ(r.resend_s, 10);
    buffer b;
    ASSERT_EQ(r.build_msg(b), 0);
    EXPECT_EQ(b.tag, "seq_5");
    EXPECT_EQ(r.sid, 101u);
    iot_frame_view v;
    ASSERT_EQ(parse_iot_frame(b.read_ptr(), b.readable(), &v), frame_result::complete);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(v.head), v.head_len),
              "{\n\t\"act\" : \"req\",\n\t\"did\" : \"D7\",\n\t\"msg\" : \"/dev/normal\",\n\t\"sid\" : 100,\n"
              "\t\"via\" : \n\t[\n\t\t5\n\t]\n}");
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(v.body), v.body_len), r.body);
}

TEST(CloudIotRequest, DirectHeadWriterGivesTheDefaultWriterBytes)
{
    // Every head must be byte for byte what the JSON library's default
    // writer makes of the same members, whether written directly or not.
    struct row {
        const char *act, *msg;
        uint32_t sid;
        int32_t seq;
        std::string did;
        bool gzip;
    } rows[] = {
        {"req", "/usr/get_terminals", 1, 1, "", false},
        {"sub", "/usr/sub_dev_state", 2147483647u, 2147483647, "DEV-1", false},
        {"req", "/dev/normal", 4294967295u, -5, "D7", true},
        {"req", "/dev/normal", 0, 0, "", true},
        {"req", "/a b~", 7, 3, "sp ace", false},
        {"req", "/q\"uote", 7, 3, "back\\slash", false},
        {"req", "/ctl\x01", 7, 3, "tab\t", false},
        {"req", "/dev/normal", 7, 3, "caf\xc3\xa9", true},
        {"req", "/dev/normal", 7, 3, std::string("nul\0x", 5), false},
        {"", "", 9, 9, "", false},
    };
    for (const auto &r : rows) {
        Json::Value head;
        head["act"] = r.act;
        head["msg"] = r.msg;
        head["sid"] = Json::UInt(r.sid);
        Json::Value via(Json::arrayValue);
        via.append(r.seq);
        head["via"] = via;
        if (!r.did.empty())
            head["did"] = r.did;
        if (r.gzip)
            head["Content-Encoding"] = "gzip";
        EXPECT_EQ(iot_request_head(r.act, r.msg, r.sid, r.seq, r.did, r.gzip),
                  Json::writeString(Json::StreamWriterBuilder(), head))
            << r.msg << " did " << r.did;
    }
}

TEST(CloudIotRequest, DevNormalIsCompressedOnlyForDevicesWhoseFirstEncodingIsGzip)
{
    set_iot_observer(std::make_shared<gzip_devices>());
    struct row {
        const char *url, *did;
        bool gz;
    } rows[] = {{"/dev/normal", "GZ", true}, {"/dev/normal", "PLAIN", false}, {"/dev/normal", "", false},
                {"/usr/get_terminals", "GZ", false}};
    for (const auto &c : rows) {
        req_info r;
        r.msg = c.url;
        r.did = c.did;
        r.body = std::string(200, 'b');
        r.seq = 1;
        r.classify();
        buffer b;
        ASSERT_EQ(r.build_msg(b), 0);
        iot_frame_view v;
        ASSERT_EQ(parse_iot_frame(b.read_ptr(), b.readable(), &v), frame_result::complete);
        const std::string head(reinterpret_cast<const char *>(v.head), v.head_len);
        const std::string body(reinterpret_cast<const char *>(v.body), v.body_len);
        EXPECT_EQ(head.find("Content-Encoding") != std::string::npos, c.gz) << c.url << " " << c.did;
        if (c.gz)
            EXPECT_EQ(gunzip_body(body.data(), body.size()), r.body);
        else
            EXPECT_EQ(body, r.body);
    }
    set_iot_observer(nullptr);
}

TEST(CloudIotRequest, ClassificationOverridesTheTable)
{
    struct row {
        const char *url;
        req_kind kind;
        bool found, auth;
        const char *act;
    } rows[] = {{"/usr/auth_token", req_kind::login, true, true, "req"},
                {"/usr/auth_code", req_kind::login, true, true, "req"},
                {"/usr/sub_dev_state", req_kind::sub, true, true, "sub"},
                {"/iot/get_base_info", req_kind::init, true, false, "req"},
                {"/usr/reg", req_kind::normal, true, false, "req"},
                {"/iot/p2p/punch", req_kind::normal, true, true, "req"},
                {"/nope", req_kind::normal, false, false, "req"}};
    for (const auto &c : rows) {
        req_info r;
        r.msg = c.url;
        r.classify();
        EXPECT_EQ(int(r.kind), int(c.kind)) << c.url;
        EXPECT_EQ(r.found, c.found) << c.url;
        EXPECT_EQ(r.auth, c.auth) << c.url;
        EXPECT_EQ(r.act, c.act) << c.url;
        EXPECT_EQ(r.punch, std::string(c.url) == "/iot/p2p/punch") << c.url;
    }
}
