// The names of stream kinds and play modes, the shared frame block and the
// play-status notices a stream sends to the application.

#include <gtest/gtest.h>

#include <cstring>
#include <future>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "stream_base.h"
#include "test_stream_loop.h"
#include "yd_frame.h"

using namespace yd_cloud;

TEST(StreamNames, KindsAndPlayModesByNumberWithUnknownOutside)
{
    const struct {
        int32_t n;
        const char *kind, *mode;
    } rows[] = {
        {0, "unknown", "unknown"},     {1, "live", "normal"},          {2, "local", "pause"},
        {3, "remote", "single_frame"}, {4, "remote_cs", "slow16"},     {5, "sync", "slow8"},
        {6, "talk_device", "slow4"},   {7, "talk_channel", "slow2"},   {8, "download_file", "fast2"},
        {9, "download_time", "fast4"}, {10, "unknown", "fast8"},       {11, "unknown", "fast16"},
        {12, "unknown", "reverse"},    {16, "unknown", "reverse16"},   {17, "unknown", "unknown"},
        {-1, "unknown", "unknown"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.n);
        EXPECT_STREQ(stream_kind_name(r.n), r.kind);
        EXPECT_STREQ(play_mode_name(r.n), r.mode);
    }
}

TEST(YdFrame, InitSizeGivesAMediaFrameOfThatCapacityWithNothingFilled)
{
    for (uint64_t n : {0ull, 1ull, 40ull, 65536ull}) {
        SCOPED_TRACE(n);
        yd_frame f;
        EXPECT_TRUE(f.empty());
        ASSERT_EQ(f.init_size(n), 0);
        EXPECT_FALSE(f.empty());
        EXPECT_EQ(f.type, frame_event_kind::media);
        EXPECT_EQ(f.capacity, n);
        EXPECT_EQ(f.size, 0u);
        EXPECT_EQ(f.use_count(), 1);
        // The frame bytes start behind the count; the whole capacity and the
        // room after it are writable (ASan catches an overrun here).
        ASSERT_EQ(f.data(), f.buffer + 8);
        std::memset(f.data(), 0xA5, size_t(n + 68));
    }
}

TEST(YdFrame, ALengthThatCannotBeAllocatedGivesMinus7AndNoBuffer)
{
    for (uint64_t n : {std::numeric_limits<uint64_t>::max(), std::numeric_limits<uint64_t>::max() - 75,
                       uint64_t(std::numeric_limits<std::ptrdiff_t>::max())}) {
        SCOPED_TRACE(n);
        yd_frame f;
        f.type = frame_event_kind::progress;
        f.value = 30;
        f.capacity = 5;
        f.size = 3;
        EXPECT_EQ(f.init_size(n), -7);
        EXPECT_TRUE(f.empty());
        EXPECT_EQ(f.data(), nullptr);
        EXPECT_EQ(f.type, frame_event_kind::progress);
        EXPECT_EQ(f.capacity, 5u);
        EXPECT_EQ(f.size, 3u);
    }
}

TEST(YdFrame, CopiesShareTheBlockThatOutlivesWhicheverIsResetFirst)
{
    for (bool reset_original_first : {true, false}) {
        SCOPED_TRACE(reset_original_first);
        yd_frame a;
        ASSERT_EQ(a.init_size(100), 0);
        std::memcpy(a.data(), "YDFm", 4);
        a.size = 4;
        a.value = 9;
        yd_frame b;
        b = a;
        EXPECT_EQ(b.buffer, a.buffer);
        EXPECT_EQ(a.use_count(), 2);
        EXPECT_EQ(b.type, a.type);
        EXPECT_EQ(b.value, 9);
        EXPECT_EQ(b.capacity, 100u);
        EXPECT_EQ(b.size, 4u);
        yd_frame c(b);
        EXPECT_EQ(c.use_count(), 3);
        yd_frame &first = reset_original_first ? a : c;
        yd_frame &kept = reset_original_first ? c : a;
        first.reset();
        EXPECT_TRUE(first.empty());
        EXPECT_EQ(first.type, 0);
        EXPECT_EQ(first.capacity, 0u);
        EXPECT_EQ(kept.use_count(), 2);
        b.reset();
        EXPECT_EQ(kept.use_count(), 1);
        EXPECT_EQ(std::memcmp(kept.data(), "YDFm", 4), 0);
    }
}

TEST(YdFrame, AssigningReplacesTheOldBlockAndSelfAssignmentChangesNothing)
{
    yd_frame a, b;
    ASSERT_EQ(a.init_size(10), 0);
    ASSERT_EQ(b.init_size(20), 0);
    yd_frame keep_b(b);
    b = a; // b's old block keeps one holder: keep_b
    EXPECT_EQ(keep_b.use_count(), 1);
    EXPECT_EQ(a.use_count(), 2);
    EXPECT_EQ(b.capacity, 10u);

    const yd_frame &alias = a;
    a = alias;
    EXPECT_EQ(a.use_count(), 2);
    EXPECT_EQ(a.capacity, 10u);

    // Assigning a frame that is the last other holder of the same block.
    b = a;
    EXPECT_EQ(a.use_count(), 2);

    // Re-sizing a frame releases its old block.
    yd_frame c(a);
    EXPECT_EQ(a.use_count(), 3);
    ASSERT_EQ(c.init_size(5), 0);
    EXPECT_EQ(a.use_count(), 2);
    EXPECT_EQ(c.use_count(), 1);
}

TEST(YdFrame, MoveLeavesTheSourceEmpty)
{
    yd_frame a;
    ASSERT_EQ(a.init_size(64), 0);
    a.size = 40;
    a.value = 2;
    uint8_t *block = a.buffer;
    yd_frame b(std::move(a));
    yd_frame c;
    ASSERT_EQ(c.init_size(8), 0);
    c = std::move(b);
    for (const yd_frame *src : {&a, &b}) {
        EXPECT_TRUE(src->empty());
        EXPECT_EQ(src->type, 0);
        EXPECT_EQ(src->value, 0);
        EXPECT_EQ(src->capacity, 0u);
        EXPECT_EQ(src->size, 0u);
    }
    EXPECT_EQ(c.buffer, block);
    EXPECT_EQ(c.use_count(), 1);
    EXPECT_EQ(c.size, 40u);
    EXPECT_EQ(c.value, 2);
}

TEST(YdFrame, CopiesMadeAndDroppedOnManyThreadsFreeTheBlockOnce)
{
    yd_frame f;
    ASSERT_EQ(f.init_size(1000), 0);
    std::vector<std::thread> ts;
    for (int t = 0; t < 4; ++t)
        ts.emplace_back([&f] {
            for (int i = 0; i < 20000; ++i) {
                yd_frame c(f);
                yd_frame d;
                d = c;
            }
        });
    for (auto &t : ts)
        t.join();
    EXPECT_EQ(f.use_count(), 1);
}

namespace {

struct status_rec {
    std::mutex m;
    std::vector<std::string> texts;
    std::vector<void *> users;
    std::vector<std::thread::id> threads;
};

void on_status(const char *json, void *user)
{
    auto *r = static_cast<status_rec *>(user);
    std::lock_guard<std::mutex> l(r->m);
    r->texts.push_back(json);
    r->users.push_back(user);
    r->threads.push_back(std::this_thread::get_id());
}

class probe_stream : public stream_base {
public:
    probe_stream(io_context &ctx, const stream_params &p) : stream_base(ctx, kind_live, "stream_live", p) {}
    int32_t start(const Json::Value &, const p2p_device_info &) override
    {
        set_running(true);
        return 0;
    }
    int32_t stop(const Json::Value &) override
    {
        set_running(false);
        return 0;
    }
    void input_frame(yd_frame &&) override {}
};

using cloud_test::loop;

} // namespace

TEST(PlayStatus, OneCompactLineWithTheMembersTheCodeAndPercentCall)
{
    const struct {
        const char *text;
        int32_t percent, code;
        const char *json;
    } rows[] = {
        {"file net end", -1, 0, R"({"status":"file net end"})"},
        {"download percent", 45, 0, R"({"percent":45,"status":"download percent"})"},
        {"download percent", 0, 0, R"({"percent":0,"status":"download percent"})"},
        {"device refused", -1, 4, R"({"error_code":"device refused","status":"device refused"})"},
        {"device refused", 7, 4, R"({"error_code":"device refused","percent":7,"status":"device refused"})"},
        {"say \"hi\"", -5, 1, R"({"status":"say \"hi\""})"},
    };
    io_context ctx;
    status_rec rec;
    stream_params p;
    p.status_callback = reinterpret_cast<void *>(&on_status);
    p.user = &rec;
    auto s = std::make_shared<probe_stream>(ctx, p);
    s->start({}, {});
    for (const auto &r : rows)
        s->notify_play_status(r.text, r.percent, r.code);
    ASSERT_EQ(rec.texts.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(rec.texts[i], rows[i].json);
        EXPECT_EQ(rec.users[i], &rec);
        EXPECT_EQ(rec.threads[i], std::this_thread::get_id());
    }
}

TEST(PlayStatus, NothingIsSentWhileStoppedOrWithoutACallback)
{
    io_context ctx;
    status_rec rec;
    stream_params with_cb;
    with_cb.status_callback = reinterpret_cast<void *>(&on_status);
    with_cb.user = &rec;
    auto never_started = std::make_shared<probe_stream>(ctx, with_cb);
    never_started->notify_play_status("success", -1, 0);
    auto stopped = std::make_shared<probe_stream>(ctx, with_cb);
    stopped->start({}, {});
    stopped->stop({});
    stopped->notify_play_status("success", -1, 0);
    stream_params no_cb;
    no_cb.user = &rec;
    auto silent = std::make_shared<probe_stream>(ctx, no_cb);
    silent->start({}, {});
    silent->notify_play_status("success", -1, 0);
    EXPECT_TRUE(rec.texts.empty());
}

TEST(PlayStatus, NetStatusIsPostedToTheStreamLoopAndNamed)
{
    loop l;
    status_rec rec;
    stream_params p;
    p.status_callback = reinterpret_cast<void *>(&on_status);
    p.user = &rec;
    auto s = std::make_shared<probe_stream>(l.ctx, p);
    s->start({}, {});
    for (int32_t st : {1, 4, 2, 0, 3, -1})
        s->notify_net_status(st);
    l.drain();
    std::lock_guard<std::mutex> g(rec.m);
    EXPECT_EQ(rec.texts, (std::vector<std::string>{R"({"status":"connecting"})", R"({"status":"success"})",
                                                   R"({"status":"close"})"}));
    for (const auto &t : rec.threads)
        EXPECT_EQ(t, l.thread.get_id());
}

TEST(PlayStatus, NetStatusOfAStreamNotHeldSharedIsRefused)
{
    io_context ctx;
    stream_params p;
    probe_stream s(ctx, p);
    EXPECT_THROW(s.notify_net_status(1), std::bad_weak_ptr);
}
