// The base every stream object shares: the parameter block it copies, the
// state a new stream starts in, the answers of the operations a stream kind
// leaves alone, the name a start gives it, its owner link, and the steps it
// runs on its stream loop. A small stream of the test's own stands over it.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>

#include "client_wrapper.h"
#include "clock.h"
#include "io_pool.h"
#include "stream_base.h"
#include "test_stream_loop.h"
#include "yd_cloud_lifecycle.h"

using namespace yd_cloud;

namespace {

// Overrides only what every stream kind must give; records what reaches it.
class tiny_stream : public stream_base {
public:
    tiny_stream(io_context &ctx, int32_t kind, const std::string &type, const stream_params &p)
        : stream_base(ctx, kind, type, p)
    {
    }
    int32_t start(const Json::Value &json, const p2p_device_info &dev) override
    {
        set_identity(dev);
        if (json.isObject() && json.isMember("sync member"))
            set_sync_member(json["sync member"].asBool());
        set_running(true);
        seen_owner_at_start = owner();
        return start_result;
    }
    int32_t stop(const Json::Value &) override
    {
        set_running(false);
        return 0;
    }
    void input_frame(yd_frame &&f) override { frames.push_back(std::move(f)); }

    // The protected helpers, as a stream kind's operations use them.
    template <class F> void post(F &&fn) { post_step(std::forward<F>(fn)); }
    template <class F> void sync(F &&fn) { sync_step(fn, "tiny_stream::sync", __LINE__); }
    void mode(int32_t m) { set_play_mode_value(m); }

    int32_t start_result = 0;
    std::shared_ptr<client_impl> seen_owner_at_start;
    std::vector<yd_frame> frames;
};

stream_params full_block()
{
    static const uint8_t bitmap[54] = {'B', 'M'};
    static int window, second, callback, user, draw;
    stream_params p;
    p.surface_width = 640;
    p.surface_height = 480;
    p.surface_width_second = 320;
    p.surface_height_second = 240;
    p.cloud_storage = true;
    p.to_channel = true;
    p.by_file = true;
    p.window = &window;
    p.status_callback = &callback;
    p.user = &user;
    p.second_window = &second;
    p.split_percent = 60;
    p.draw_callback = &draw;
    p.cover_bitmap = bitmap;
    p.cover_bitmap_size = int32_t(sizeof bitmap);
    return p;
}

// Every member of the block, for comparing two blocks member by member.
std::vector<intptr_t> param_members(const stream_params &p)
{
    return {p.surface_width,
            p.surface_height,
            p.surface_width_second,
            p.surface_height_second,
            p.cloud_storage,
            p.to_channel,
            p.by_file,
            reinterpret_cast<intptr_t>(p.window),
            reinterpret_cast<intptr_t>(p.status_callback),
            reinterpret_cast<intptr_t>(p.user),
            reinterpret_cast<intptr_t>(p.second_window),
            p.split_percent,
            reinterpret_cast<intptr_t>(p.draw_callback),
            reinterpret_cast<intptr_t>(p.cover_bitmap),
            p.cover_bitmap_size};
}

using cloud_test::loop;

} // namespace

TEST(StreamBase, CopiesTheWholeParameterBlockAtConstruction)
{
    io_context ctx;
    stream_params caller = full_block();
    const std::vector<intptr_t> given = param_members(caller);
    auto s = std::make_shared<tiny_stream>(ctx, kind_live, "stream_live", caller);
    // The caller's block is its own: changing or dropping it afterwards
    // changes nothing in the stream.
    caller = stream_params();
    EXPECT_EQ(param_members(s->params()), given);
    EXPECT_NE(param_members(s->params()), param_members(stream_params()));
}

TEST(StreamBase, ANewStreamIsStoppedNamelessAndOwnerless)
{
    const struct {
        int32_t kind;
        const char *type;
    } rows[] = {
        {kind_live, "stream_live"},         {kind_local, "stream_local"},       {kind_remote, "stream_remote"},
        {kind_remote_cs, "stream_remote"},  {kind_sync, "stream_sync"},         {kind_talk_device, "stream_talk"},
        {kind_talk_channel, "stream_talk"}, {kind_download_file, "stream_download"},
        {kind_download_time, "stream_download"},
    };
    io_context ctx;
    for (const auto &r : rows) {
        SCOPED_TRACE(r.type);
        auto s = std::make_shared<tiny_stream>(ctx, r.kind, r.type, stream_params());
        EXPECT_EQ(s->kind(), r.kind);
        EXPECT_EQ(s->type_name(), r.type);
        EXPECT_EQ(&s->ctx(), &ctx);
        EXPECT_FALSE(s->is_running());
        EXPECT_FALSE(s->sync_member());
        EXPECT_EQ(s->play_mode(), 1);
        EXPECT_EQ(s->owner(), nullptr);
        EXPECT_EQ(s->did(), "empty");
        EXPECT_EQ(s->unique_id(), "");
    }
}

TEST(StreamBase, OperationsAStreamKindLeavesAloneGiveTheirDefaults)
{
    io_context ctx;
    auto s = std::make_shared<tiny_stream>(ctx, kind_talk_device, "stream_talk", full_block());
    s->start(Json::Value(), p2p_device_info());
    char text[32];
    std::memset(text, 'x', sizeof text);
    const float rect[4] = {0.f, 0.f, 1.f, 1.f};
    const uint8_t bytes[8] = {};
    const yd_cloud_callback_param record{R"({"file name":"a.mp4"})", nullptr, nullptr};
    const struct {
        const char *op;
        std::function<int64_t()> call;
        int64_t want;
    } rows[] = {
        {"open_sound", [&] { return s->open_sound(); }, -17},
        {"close_sound", [&] { return s->close_sound(); }, -17},
        {"open_talk_record", [&] { return s->open_talk_record(); }, -17},
        {"close_talk_record", [&] { return s->close_talk_record(); }, -17},
        {"talk_voice_change", [&] { return s->talk_voice_change(&record); }, -17},
        {"start_record", [&] { return s->start_record(&record); }, -17},
        {"stop_record", [&] { return s->stop_record(); }, -17},
        {"capture_picture_v1", [&] { return s->capture_picture_v1(&record); }, -17},
        {"capture_picture", [&] { return s->capture_picture("/tmp/never.jpg"); }, -17},
        {"get_current_time", [&] { return s->get_current_time(text, int32_t(sizeof text)); }, -17},
        {"get_current_time_millisecond", [&] { return s->get_current_time_millisecond(); }, 0},
        {"seek_by_time", [&] { return s->seek_by_time("2024-01-01 00:00:00"); }, -17},
        {"switch_stream_type", [&] { return s->switch_stream_type("sub"); }, -17},
        {"set_play_mode", [&] { return s->set_play_mode(9, 1); }, -17},
        {"set_video_proportion", [&] { return s->set_video_proportion(R"({"proportion":"full window"})"); }, -17},
        {"set_fishsye_mode", [&] { return s->set_fishsye_mode(41); }, -17},
        {"fisheye_mouse_control", [&] { return s->fisheye_mouse_control("{}"); }, -17},
        {"fisheye_ptz_control", [&] { return s->fisheye_ptz_control("{}"); }, -17},
        {"window_in_zoom_status", [&] { return int64_t(s->window_in_zoom_status(nullptr)); }, 0},
        {"get_net_stream_info", [&] { return s->get_net_stream_info(text, int32_t(sizeof text)); }, -17},
        {"adjust_window_split_percent", [&] { return s->adjust_window_split_percent(&record); }, -1},
        {"get_current_picture", [&] { return int64_t(s->get_current_picture() != nullptr); }, 0},
        {"adjust_render_frame_rect", [&] { return s->adjust_render_frame_rect(rect); }, -17},
        {"set_volume", [&] { return s->set_volume(30); }, -17},
        {"get_volume", [&] { return s->get_volume(); }, 0},
        {"set_mute_on", [&] { return s->set_mute_on(); }, -17},
        {"set_mute_off", [&] { return s->set_mute_off(); }, -17},
        {"set_color", [&] { return s->set_color(rect); }, -17},
        {"draw_line", [&] { return s->draw_line(rect, 1); }, -17},
        {"draw_rect", [&] { return s->draw_rect(rect, 1); }, -17},
        {"draw_solid_rect", [&] { return s->draw_solid_rect(rect, 1, 0.5f); }, -17},
        {"draw_hollow_circle", [&] { return s->draw_hollow_circle(rect, 1); }, -17},
        {"draw_text", [&] { return s->draw_text("hello", rect); }, -17},
        {"upload_picture_from_memory", [&] { return s->upload_picture_from_memory(bytes, 8); }, 0},
        {"delete_picture", [&] { return s->delete_picture(1); }, -17},
        {"draw_picture", [&] { return s->draw_picture(1, rect, 1.f); }, -17},
        {"send_talk_data", [&] { return s->send_talk_data(bytes, 8); }, -17},
    };
    for (const auto &r : rows)
        EXPECT_EQ(r.call(), r.want) << r.op;
    s->clear_decode_frame();
    // A refusal writes nothing into the caller's buffers and changes nothing
    // of the stream.
    EXPECT_EQ(std::string(text, sizeof text), std::string(sizeof text, 'x'));
    EXPECT_EQ(s->play_mode(), 1);
    EXPECT_TRUE(s->is_running());
}

TEST(StreamBase, FramesReachTheStreamMovedIn)
{
    io_context ctx;
    auto s = std::make_shared<tiny_stream>(ctx, kind_live, "stream_live", stream_params());
    yd_frame f;
    ASSERT_EQ(f.init_size(48), 0);
    f.size = 48;
    const uint8_t *block = f.buffer;
    stream_base &base = *s;
    base.input_frame(std::move(f));
    EXPECT_TRUE(f.empty());
    ASSERT_EQ(s->frames.size(), 1u);
    EXPECT_EQ(s->frames[0].buffer, block);
    EXPECT_EQ(s->frames[0].use_count(), 1);
}

TEST(StreamBase, AStartNamesTheStreamByKindAndUnsignedChannel)
{
    const struct {
        int32_t kind;
        const char *did;
        int32_t channel;
        const char *unique_id;
        const char *want_did;
    } rows[] = {
        {kind_remote, "D1", 3, "remote_3", "D1"},
        {kind_local, "D2", 0, "local_0", "D2"},
        {kind_live, "D3", 0, "live_0", "D3"},
        {kind_talk_device, "D4", -1, "talk_device_4294967295", "D4"},
        {kind_talk_channel, "D5", 15, "talk_channel_15", "D5"},
        {kind_remote_cs, "cloud-9", 2, "remote_cs_2", "cloud-9"},
        {42, "D6", 1, "unknown_1", "D6"},
        // No device id, or the placeholder, leaves the device id as it was.
        {kind_live, "", 7, "live_7", "empty"},
        {kind_live, "empty", 7, "live_7", "empty"},
    };
    io_context ctx;
    for (const auto &r : rows) {
        SCOPED_TRACE(r.unique_id);
        auto s = std::make_shared<tiny_stream>(ctx, r.kind, "stream_x", stream_params());
        p2p_device_info dev;
        dev.did = r.did;
        dev.channel = r.channel;
        EXPECT_EQ(s->identity_text(dev), r.unique_id);
        ASSERT_EQ(s->start(Json::Value(), dev), 0);
        EXPECT_EQ(s->unique_id(), r.unique_id);
        EXPECT_EQ(s->did(), r.want_did);
        // Every later log line of the stream carries the new name.
        EXPECT_NE(s->log_prefix().find(r.unique_id), std::string::npos) << s->log_prefix();
    }
}

TEST(StreamBase, PlayModeAndSyncMembershipAreSeenFromOtherThreads)
{
    loop l;
    auto s = std::make_shared<tiny_stream>(l.ctx, kind_local, "stream_local", stream_params());
    Json::Value json(Json::objectValue);
    json["sync member"] = true;
    ASSERT_EQ(s->start(json, p2p_device_info()), 0);
    s->post([s] { s->mode(9); });
    l.drain();
    EXPECT_TRUE(s->sync_member());
    EXPECT_EQ(s->play_mode(), 9);
}

TEST(StreamBase, APostedStepKeepsTheStreamAliveUntilItHasRun)
{
    loop l;
    // Hold the loop so that the step cannot run before the last outside
    // reference is gone.
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    l.ctx.post_fn([opened] { opened.wait(); });

    auto s = std::make_shared<tiny_stream>(l.ctx, kind_live, "stream_live", stream_params());
    std::weak_ptr<tiny_stream> watch = s;
    std::atomic<bool> ran{false};
    std::atomic<bool> alive_in_step{false};
    std::thread::id step_thread;
    tiny_stream *raw = s.get();
    s->post([&, raw] {
        alive_in_step = !watch.expired();
        step_thread = std::this_thread::get_id();
        raw->mode(3); // touches the object: must still be there
        ran = true;
    });
    s.reset();
    EXPECT_FALSE(watch.expired()) << "the step must hold the stream";
    gate.set_value();
    l.drain();
    EXPECT_TRUE(ran);
    EXPECT_TRUE(alive_in_step);
    EXPECT_EQ(step_thread, l.thread.get_id());
    EXPECT_TRUE(watch.expired()) << "the stream goes with the step's reference";
}

TEST(StreamBase, ASynchronousStepRunsOnTheLoopAndReturnsAfterIt)
{
    loop l;
    auto s = std::make_shared<tiny_stream>(l.ctx, kind_live, "stream_live", stream_params());

    // From a caller's thread: the step runs on the loop, and its effect is
    // there when the call returns.
    std::thread::id where;
    int value = 0;
    s->sync([&] {
        where = std::this_thread::get_id();
        value = 1;
    });
    EXPECT_EQ(where, l.thread.get_id());
    EXPECT_EQ(value, 1);

    // From the loop itself: it runs at once instead of waiting for itself.
    std::promise<std::vector<int>> order;
    s->post([&, s] {
        std::vector<int> seen;
        s->sync([&] { seen.push_back(1); });
        seen.push_back(2);
        order.set_value(seen);
    });
    auto done = order.get_future();
    ASSERT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "the loop waited for itself";
    EXPECT_EQ(done.get(), (std::vector<int>{1, 2}));
}

TEST(StreamBase, TheOwnerLinkNeverKeepsTheOwnerAlive)
{
    io_context ctx;
    auto s = std::make_shared<tiny_stream>(ctx, kind_live, "stream_live", stream_params());
    auto owner = std::make_shared<client_impl>(ctx);
    s->set_owner(owner);
    EXPECT_EQ(s->owner(), owner);
    std::weak_ptr<client_impl> watch = owner;
    owner.reset();
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(s->owner(), nullptr);
}

namespace {

// The facade over the test's own streams, on the library's pools.
class StreamBaseOwner : public ::testing::Test {
protected:
    void SetUp() override
    {
        clock::set_instance(std::make_shared<real_clock>());
        set_uninit_grace_ms(2000);
        ASSERT_EQ(client_init(nullptr), 0);
        set_stream_factory([this](io_context &ctx, const stream_params &p, int32_t kind) {
            auto s = std::make_shared<tiny_stream>(ctx, kind, "stream_x", p);
            s->start_result = next_start_result;
            made.push_back(s);
            return s;
        });
    }
    void TearDown() override
    {
        set_stream_factory(nullptr);
        made.clear();
        client_uninit(nullptr);
    }
    int32_t next_start_result = 0;
    std::vector<std::shared_ptr<tiny_stream>> made;
};

} // namespace

TEST_F(StreamBaseOwner, TheOwnerMakesTheStreamOnAPlayLoopAndLinksItForItsLife)
{
    auto f = client_impl::create();
    ASSERT_TRUE(f);
    // The synchronous playback reads no device, so it needs no account.
    yd_cloud_start_param p{nullptr, {reinterpret_cast<void *>(1), nullptr, nullptr}};
    ASSERT_EQ(f->start(start_kind::sync_playback, nullptr, &p), 0);
    ASSERT_EQ(made.size(), 1u);
    auto s = made[0];
    EXPECT_EQ(s->seen_owner_at_start, f) << "the owner links itself before the start";
    bool on_play_pool = false;
    for (size_t i = 0; i < play_pool().size(); ++i)
        on_play_pool = on_play_pool || &play_pool().at(i) == &s->ctx();
    EXPECT_TRUE(on_play_pool);
    EXPECT_EQ(&s->ctx(), &f->ctx());

    // A step of the stream reaches the owner's state through the link.
    std::promise<bool> owner_running;
    s->post([s, &owner_running] {
        auto o = s->owner();
        owner_running.set_value(o && o->is_running());
    });
    EXPECT_TRUE(owner_running.get_future().get());

    EXPECT_EQ(f->stop(), 0);
    EXPECT_EQ(s->owner(), nullptr);
    EXPECT_FALSE(s->is_running());
}

TEST_F(StreamBaseOwner, AFailedStartUnlinksAndDropsTheStream)
{
    next_start_result = -7;
    auto f = client_impl::create();
    ASSERT_TRUE(f);
    yd_cloud_start_param p{nullptr, {reinterpret_cast<void *>(1), nullptr, nullptr}};
    EXPECT_EQ(f->start(start_kind::sync_playback, nullptr, &p), -7);
    ASSERT_EQ(made.size(), 1u);
    std::weak_ptr<tiny_stream> watch = made[0];
    EXPECT_EQ(made[0]->owner(), nullptr);
    EXPECT_FALSE(f->play());
    made.clear();
    EXPECT_TRUE(watch.expired());
}
