// The client facade behind stream and cloud-storage handles: what each start
// builds and hands its stream, the order of start and stop, and the
// restarts of the transport on seek, stream type and speed changes. The
// stream kinds and the cloud-storage transport are fakes that record what
// the facade asks of them; the stream transport and the registry are real.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include <QDateTime>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "client_wrapper.h"
#include "clock.h"
#include "date_text.h"
#include "global_config.h"
#include "io_pool.h"
#include "json_util.h"
#include "session_p2p_util.h"
#include "test_support.h"
#include "yd_cloud_lifecycle.h"

using namespace yd_cloud;

namespace {

struct fake_stream : stream_base {
    fake_stream(io_context &ctx, const stream_params &p, int32_t kind) : stream_base(ctx, kind, "fake_stream", p) {}
    int32_t start(const Json::Value &json, const p2p_device_info &d) override
    {
        started_with = json;
        dev = d;
        had_owner_at_start = owner() != nullptr;
        if (json.isObject() && ydjson::at(json, "sync play").asBool())
            set_sync_member(true);
        return start_result;
    }
    int32_t stop(const Json::Value &) override
    {
        ++stops;
        return 0;
    }
    void input_frame(yd_frame &&) override {}
    void clear_decode_frame() override { calls.push_back("clear"); }
    int64_t get_current_time_millisecond() override { return now_ms; }
    // The stream kinds' own answers: only local playback seeks by itself,
    // and no kind switches its stream type without the facade.
    int32_t seek_by_time(const std::string &t) override
    {
        calls.push_back("seek:" + t);
        return kind() == kind_local ? 0 : kind() == kind_sync ? -1 : -17;
    }
    int32_t switch_stream_type(const std::string &t) override
    {
        calls.push_back("type:" + t);
        return kind() <= kind_sync ? -1 : -17;
    }
    int32_t set_play_mode(int32_t mode, int32_t previous) override
    {
        calls.push_back("mode:" + std::to_string(mode));
        previous_modes.push_back(previous);
        return kind() == kind_sync ? -1 : kind() > kind_sync ? -17 : 0;
    }

    int32_t start_result = 0;
    Json::Value started_with;
    p2p_device_info dev;
    bool had_owner_at_start = false;
    int stops = 0;
    int64_t now_ms = 0;
    std::vector<std::string> calls;
    std::vector<int32_t> previous_modes; // beside each mode handed in
};

struct fake_cloud : cloud_storage_net {
    using cloud_storage_net::cloud_storage_net;
    int32_t start(const Json::Value &json) override
    {
        calls.push_back("start:" + ydjson::text_or(ydjson::at(json, "cloud_id")));
        created = json;
        return start_result;
    }
    int32_t start_search(void *cb, void *user) override
    {
        calls.push_back("search");
        search_cb = cb;
        search_user = user;
        return 0;
    }
    int32_t stop_search() override { return 0; }
    int32_t start_playback(const Json::Value &json, const std::shared_ptr<stream_base> &,
                           const std::string &reason) override
    {
        calls.push_back("playback:" + reason);
        requests.push_back(json);
        return playback_result;
    }
    int32_t start_download(const Json::Value &json, const std::shared_ptr<stream_base> &, const std::string &) override
    {
        calls.push_back("download");
        downloads.push_back(json);
        return 0;
    }
    int32_t stop_playback(const std::string &reason) override
    {
        calls.push_back("stop_playback:" + reason);
        return 0;
    }
    int32_t stop_download() override
    {
        calls.push_back("stop_download");
        return 0;
    }
    int32_t stop() override
    {
        calls.push_back("stop");
        return 0;
    }
    int32_t set_play_mode(int32_t mode) override
    {
        calls.push_back("mode:" + std::to_string(mode));
        return 0;
    }
    int32_t start_result = 0;
    int32_t playback_result = 0;
    void *search_cb = nullptr;
    void *search_user = nullptr;
    std::vector<std::string> calls;
    std::vector<Json::Value> requests;
    Json::Value created;                // the create's request
    std::vector<Json::Value> downloads; // each download's request
};

int g_caller;
void *const caller = &g_caller;
void *member(intptr_t v) { return reinterpret_cast<void *>(v); }

class FacadeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Whatever clock an earlier test left behind: the registry's tick
        // must end with the library, not wait out the shut-down grace.
        clock::set_instance(std::make_shared<real_clock>());
        set_uninit_grace_ms(2000);
        ASSERT_EQ(client_init(nullptr), 0);
        set_stream_factory([this](io_context &ctx, const stream_params &p, int32_t kind) {
            ++made;
            auto s = std::make_shared<fake_stream>(ctx, p, kind);
            s->start_result = next_start_result;
            last = s;
            return s;
        });
        set_cloud_storage_factory([this](io_context &ctx, void *c) {
            auto n = std::make_shared<fake_cloud>(ctx, c);
            n->start_result = next_cloud_result;
            cloud = n;
            return n;
        });
    }
    void TearDown() override
    {
        set_stream_factory(nullptr);
        set_cloud_storage_factory(nullptr);
        p2p_util::instance().set_session_factory(nullptr);
        last.reset();
        cloud.reset();
        client_uninit(nullptr);
    }

    // A device of the signed-in account, with the given device_info members.
    static void add_device(const std::string &did, const std::string &device_info,
                           const std::string &channels = "[]")
    {
        const iot_push list{R"({"msg":"/usr/sub_usr_info","ret":"ok"})",
                            R"({"devs":[{"did":")" + did + R"(","cloud_id":"c","KI":"a2V5","dev_info":{"device_info":{)" +
                                device_info + R"(},"channel_info":)" + channels + "}}]}"};
        ASSERT_EQ(p2p_util::instance().handle_iot_status(nullptr, &list, "u"), 0);
    }

    std::shared_ptr<client_impl> started(start_kind k, const char *json, void *const (&m)[8] = no_members)
    {
        auto f = client_impl::create();
        yd_cloud_start_param p{json, {}};
        std::copy(std::begin(m), std::end(m), p.members);
        const int32_t r = f->start(k, caller, &p);
        EXPECT_EQ(r, 0) << json;
        return r == 0 ? f : nullptr;
    }

    static constexpr void *no_members[8] = {};
    int made = 0;
    int32_t next_start_result = 0;
    int32_t next_cloud_result = 0;
    std::shared_ptr<fake_stream> last;
    std::shared_ptr<fake_cloud> cloud;
};

const char *k_remote = R"({"did":"D1","channel":2,"msg_id":"m","stream type":"main",)"
                       R"("begin time":"2024-01-01 00:00:00","end time":"2024-01-02 00:00:00","record type":"all"})";

} // namespace

TEST_F(FacadeTest, EachStartBuildsItsStreamKindTransportAndParameterBlock)
{
    // Channel text "5" is channel index 4.
    add_device("D1", R"("stream_encryption":["AES-128-CBC"])",
               R"([{"channel":"5","stream_encryption":["AES-128-CBC"]}])");
    void *const m[8] = {member(11), member(12), member(13), member(14), member(15), member(16), member(17), member(18)};
    struct row {
        start_kind k;
        const char *json;
        int32_t kind;
        bool transport;
        int32_t channel; // asked of the registry
        // Which members land in window, status_callback, user,
        // second_window, split_percent, draw_callback, cover_bitmap,
        // cover_bitmap_size (0: not filled).
        intptr_t want[8];
        bool talk_channel, by_file;
        bool sizes;
    } rows[] = {
        {start_kind::preview, R"({"did":"D1","channel":3,"msg_id":"m","android_surface_width":640,)"
                              R"("android_surface_height_second":90})",
         kind_live, true, 3, {11, 12, 13, 14, 15, 16, 17, 18}, 0, 0, true},
        {start_kind::remote_playback, k_remote, kind_remote, true, 2, {11, 12, 13, 14, 15, 16, 0, 0}, 0, 0, false},
        {start_kind::local_playback, R"({"did":"D1","android_surface_width":640,"android_surface_height_second":90})",
         kind_local, false, 0, {11, 12, 13, 14, 15, 16, 0, 0}, 0, 0, true},
        {start_kind::download_by_file, R"({"did":"D1","channel":1,"msg_id":"m","record_id":1,"disk_event_id":2})",
         kind_download_file, true, 1, {0, 11, 12, 0, 0, 0, 0, 0}, 0, 1, false},
        {start_kind::download_by_time, R"({"did":"D1","channel":1,"msg_id":"m"})", kind_download_time, true, 1,
         {0, 11, 12, 0, 0, 0, 0, 0}, 0, 0, false},
        {start_kind::talk_to_device, R"({"did":"D1","channel":4,"msg_id":"m","talk mode":"digital"})",
         kind_talk_device, true, -1, {0, 11, 12, 0, 0, 0, 0, 0}, 0, 0, false},
        {start_kind::talk_to_channel, R"({"did":"D1","channel":4,"msg_id":"m","talk mode":"digital"})",
         kind_talk_channel, true, 4, {0, 11, 12, 0, 0, 0, 0, 0}, 1, 0, false},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.json);
        auto f = started(r.k, r.json, m);
        ASSERT_TRUE(f);
        ASSERT_EQ(f->play(), last);
        EXPECT_TRUE(f->is_running());
        EXPECT_EQ(last->kind(), r.kind);
        EXPECT_EQ(f->did(), "D1");
        EXPECT_TRUE(last->had_owner_at_start);
        EXPECT_EQ(last->owner(), f);
        EXPECT_EQ(last->dev.did, "D1");
        EXPECT_EQ(last->dev.channel, r.channel);
        EXPECT_EQ(last->dev.stream_key, "key");
        EXPECT_EQ(bool(f->net()), r.transport);
        if (f->net()) {
            EXPECT_EQ(f->net()->info().caller_value, caller);
            EXPECT_EQ(f->net()->info().kind, r.kind);
            EXPECT_EQ(f->net()->info().channel, r.channel);
        }
        const stream_params &p = last->params();
        const void *got[8] = {p.window, p.status_callback, p.user, p.second_window,
                              member(p.split_percent), p.draw_callback, p.cover_bitmap,
                              member(p.cover_bitmap_size)};
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(got[i], member(r.want[i])) << "field " << i;
        EXPECT_EQ(p.to_channel, r.talk_channel);
        EXPECT_EQ(p.by_file, r.by_file);
        EXPECT_FALSE(p.cloud_storage);
        EXPECT_EQ(p.surface_width, r.sizes ? 640 : 0);
        EXPECT_EQ(p.surface_height_second, r.sizes ? 90 : 0);
        EXPECT_EQ(p.surface_height, 0) << "a missing size is 0";

        auto stream = last;
        auto net = f->net();
        EXPECT_EQ(f->stop(), 0);
        EXPECT_FALSE(f->is_running());
        EXPECT_EQ(stream->stops, 1);
        EXPECT_EQ(stream->owner(), nullptr);
        EXPECT_FALSE(f->play());
        EXPECT_FALSE(f->net());
        if (net) {
            EXPECT_FALSE(net->is_running());
        }
    }
}

TEST_F(FacadeTest, SynchronousPlaybackReadsNoJsonAndNoDevice)
{
    auto f = client_impl::create();
    yd_cloud_start_param p{"not json at all", {member(1), member(2), member(3)}};
    ASSERT_EQ(f->start(start_kind::sync_playback, nullptr, &p), 0);
    EXPECT_EQ(last->kind(), kind_sync);
    EXPECT_TRUE(last->started_with.isNull());
    EXPECT_EQ(last->params().status_callback, member(2));
    EXPECT_EQ(last->params().user, member(3));
    EXPECT_EQ(last->params().window, nullptr);
    EXPECT_FALSE(f->net());
    f->stop();
}

TEST_F(FacadeTest, FailedStartsLeaveNothingBehind)
{
    struct row {
        const char *name;
        start_kind k;
        const char *json;
        int32_t stream_result; // what the stream's start answers
        int32_t want;
        int streams_made;
    } rows[] = {
        {"JSON that does not parse", start_kind::preview, R"({"did":)", 0, -3, 0},
        {"JSON that is no object", start_kind::remote_playback, "[1]", 0, -3, 0},
        {"talk to an unknown device", start_kind::talk_to_device, R"({"did":"nobody","msg_id":"m"})", 0, -8, 0},
        {"talk to a device without ciphers", start_kind::talk_to_channel, R"({"did":"D2","channel":1,"msg_id":"m"})",
         0, -8, 0},
        {"the stream refuses", start_kind::preview, R"({"did":"D1","msg_id":"m"})", -21, -21, 1},
        {"the transport refuses", start_kind::preview, R"({"did":"D1"})", 0, -44, 1},
        {"download by file without its ids", start_kind::download_by_file, R"({"did":"D1","msg_id":"m"})", 0, -41,
         1},
        {"local playback the stream refuses", start_kind::local_playback, R"({})", -5, -5, 1},
    };
    add_device("D2", "");
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        made = 0;
        last.reset();
        next_start_result = r.stream_result;
        auto f = client_impl::create();
        yd_cloud_start_param p{r.json, {}};
        EXPECT_EQ(f->start(r.k, caller, &p), r.want);
        EXPECT_EQ(made, r.streams_made);
        EXPECT_FALSE(f->play());
        EXPECT_FALSE(f->net());
        EXPECT_FALSE(f->is_running());
        if (last) {
            EXPECT_EQ(last->stops, 1) << "a stream that was built is stopped again";
            EXPECT_EQ(last->owner(), nullptr);
        }
    }

    // Without the media layer no stream can be made at all.
    set_stream_factory(nullptr);
    auto f = client_impl::create();
    yd_cloud_start_param p{R"({"did":"D1","msg_id":"m"})", {}};
    EXPECT_EQ(f->start(start_kind::preview, caller, &p), -7);
    EXPECT_EQ(f->start(start_kind::local_playback, caller, &p), -7);
}

TEST_F(FacadeTest, RemotePlaybackTakesTheDevicesSpeedTableOrTheDefault)
{
    add_device("D1", R"("speed_playback":[["normal","fast2"],["fast4"]])");
    auto own = started(start_kind::remote_playback, k_remote);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->speed_playback(), p2p_util::instance().get_device_info("D1", 2).speed_playback);
    EXPECT_EQ(own->speed_playback().at(10), 12);
    own->stop();

    auto unknown = started(start_kind::remote_playback,
                           R"({"did":"D9","msg_id":"m","begin time":"a","end time":"b"})");
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->speed_playback(), client_impl::default_remote_speeds());
    EXPECT_TRUE(last->dev.uid.empty());
    EXPECT_TRUE(last->dev.stream_key.empty());
    unknown->stop();

    auto live = started(start_kind::preview, R"({"did":"D1","msg_id":"m"})");
    EXPECT_TRUE(live->speed_playback().empty()) << "only remote playback keeps a speed table";
    live->stop();
}

TEST_F(FacadeTest, CloudStorageHandleRunsSearchesPlaybacksAndDownloads)
{
    auto f = client_impl::create();
    yd_cloud_start_param create{R"({"cloud_id":"cloud-7","channel":5})", {}};
    ASSERT_EQ(f->start(caller, &create), 0);
    ASSERT_TRUE(cloud);
    EXPECT_EQ(cloud->caller_value(), caller);
    EXPECT_EQ(f->cloud_id(), "cloud-7");
    EXPECT_EQ(f->cloud_channel(), 5);
    EXPECT_EQ(f->did(), "cloud-7");
    EXPECT_TRUE(f->is_running());

    // Searches: the result callback is required; the JSON, when given, must parse.
    struct search_row {
        const char *json;
        void *cb;
        int32_t want;
    } searches[] = {{"{}", nullptr, -8}, {"{", member(5), -3}, {nullptr, member(5), 0}, {"[]", member(5), 0}};
    for (const auto &s : searches) {
        yd_cloud_start_param p{s.json, {s.cb, member(6)}};
        EXPECT_EQ(f->start_search(&p), s.want) << (s.json ? s.json : "null");
    }
    EXPECT_EQ(cloud->search_cb, member(5));
    EXPECT_EQ(cloud->search_user, member(6));

    yd_cloud_start_param no_cb{"{}", {member(1)}};
    EXPECT_EQ(f->start_playback(&no_cb), -8);
    yd_cloud_start_param play{R"({"android_surface_width":320})",
                              {member(1), member(2), member(3), member(4), member(5), member(6), member(7), member(8)}};
    ASSERT_EQ(f->start_playback(&play), 0);
    auto stream = last;
    EXPECT_EQ(f->play(), stream);
    EXPECT_EQ(stream->kind(), kind_remote_cs);
    EXPECT_TRUE(stream->params().cloud_storage);
    EXPECT_EQ(stream->params().surface_width, 320);
    // Windows, status and split come from the caller; a cloud playback has
    // no draw callback and no cover picture even when the record holds them.
    const stream_params &cp = stream->params();
    const void *got[8] = {cp.window, cp.status_callback, cp.user, cp.second_window,
                          member(cp.split_percent), cp.draw_callback, cp.cover_bitmap,
                          member(cp.cover_bitmap_size)};
    const intptr_t want[8] = {1, 2, 3, 4, 5, 0, 0, 0};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(got[i], member(want[i])) << "field " << i;
    EXPECT_EQ(stream->dev.did, "cloud-7");
    EXPECT_EQ(stream->dev.channel, 5);
    EXPECT_EQ(f->speed_playback(), client_impl::default_cloud_speeds());
    EXPECT_EQ(cloud->calls.back(), "playback:app call <start>");

    yd_cloud_start_param dl{"{}", {member(1), member(2)}};
    EXPECT_EQ(f->start_playback(&play), -15);
    EXPECT_EQ(f->start_download(&dl, true), -15);

    EXPECT_EQ(f->stop_playback(), 0);
    EXPECT_EQ(stream->stops, 1);
    EXPECT_FALSE(f->play());
    yd_cloud_start_param dl_missing{"{}", {nullptr}};
    EXPECT_EQ(f->start_download(&dl_missing, true), -8);
    ASSERT_EQ(f->start_download(&dl, true), 0);
    EXPECT_EQ(f->download()->kind(), kind_download_file);
    EXPECT_TRUE(f->download()->params().by_file);
    EXPECT_TRUE(f->download()->params().cloud_storage);

    // A playback the transport refuses (or whose stream does not start)
    // goes alone: the download running beside it keeps its stream, its
    // link to the handle and its engine.
    auto download = std::static_pointer_cast<fake_stream>(f->download());
    struct refusal {
        const char *what;
        int32_t stream_result, transport_result;
    } refusals[] = {{"transport refuses", 0, -30}, {"stream does not start", -9, 0}};
    for (const auto &row : refusals) {
        SCOPED_TRACE(row.what);
        const size_t calls_before = cloud->calls.size();
        next_start_result = row.stream_result;
        cloud->playback_result = row.transport_result;
        EXPECT_EQ(f->start_playback(&play), -1);
        auto refused = last;
        EXPECT_FALSE(f->play());
        EXPECT_EQ(refused->stops, 1) << "the refused playback is stopped";
        EXPECT_EQ(refused->owner(), nullptr);
        EXPECT_EQ(f->download(), download);
        EXPECT_EQ(download->stops, 0);
        EXPECT_EQ(download->owner(), f);
        const std::vector<std::string> since(cloud->calls.begin() + long(calls_before), cloud->calls.end());
        EXPECT_EQ(std::count(since.begin(), since.end(), "stop_download"), 0);
    }
    next_start_result = 0;
    cloud->playback_result = 0;
    // The download ends when the caller stops it.
    EXPECT_EQ(f->stop_download(), 0);
    EXPECT_EQ(download->stops, 1);
    EXPECT_FALSE(f->download());
    EXPECT_EQ(cloud->calls.back(), "stop_download");

    auto net = cloud;
    EXPECT_EQ(f->stop(), 0);
    EXPECT_EQ(net->calls.back(), "stop");
    EXPECT_FALSE(f->cloud_net());
    EXPECT_EQ(f->start_playback(&play), -51);
    yd_cloud_start_param search{nullptr, {member(5)}};
    EXPECT_EQ(f->start_search(&search), -51);
}

TEST_F(FacadeTest, CloudStorageCreateFailures)
{
    auto f = client_impl::create();
    yd_cloud_start_param bad{"{", {}};
    EXPECT_EQ(f->start(caller, &bad), -3);
    EXPECT_FALSE(cloud);
    next_cloud_result = -9;
    yd_cloud_start_param ok{R"({"cloud_id":"x"})", {}};
    EXPECT_EQ(f->start(caller, &ok), -9);
    EXPECT_FALSE(f->is_running());
    set_cloud_storage_factory(nullptr);
    EXPECT_EQ(client_impl::create()->start(caller, &ok), -7);
}

// ---- restarts -----------------------------------------------------------------------------

namespace {
std::string local_second(int64_t ms)
{
    // Rounded to the nearest second, in local time.
    return formatDateTime(QDateTime::fromMSecsSinceEpoch((ms + 500) / 1000 * 1000), "yyyy-MM-dd hh:mm:ss")
        .toStdString();
}
// A device stamps its frames with its own clock counted as if it were UTC,
// and is asked for its recordings on that clock: the shown second's text is
// the time stamp's fields, whatever the zone of this computer.
std::string device_second(int64_t ms)
{
    return formatDateTime(QDateTime::fromMSecsSinceEpoch((ms + 500) / 1000 * 1000, Qt::UTC), "yyyy-MM-dd hh:mm:ss")
        .toStdString();
}
std::string utc_second(int64_t ms)
{
    return formatDateTime(QDateTime::fromMSecsSinceEpoch((ms + 500) / 1000 * 1000, Qt::UTC), "yyyy-MM-dd hh:mm:ss")
        .toStdString();
}

using ZoneScope = yd::test::ScopedTimeZone;
} // namespace

TEST_F(FacadeTest, SeekingARemotePlaybackRestartsItsTransportWithTheNewBeginTime)
{
    add_device("D1", R"("stream_encryption":["AES-128-CBC"])");
    auto f = started(start_kind::remote_playback, k_remote);
    ASSERT_TRUE(f);
    auto old_net = f->net();
    resume_info played;
    played.kind = kind_remote;
    played.last_frame_type = 'P';
    played.last_key_frame_time = 100;
    played.last_video_frame_time = 200;
    played.last_video_frame_no = 7;
    old_net->set_stream_net_info(played);
    const stream_net_info before = old_net->info();

    ASSERT_EQ(f->seek_by_time("2024-01-01 12:00:00"), 0);
    auto net = f->net();
    ASSERT_TRUE(net);
    EXPECT_NE(net, old_net);
    EXPECT_FALSE(old_net->is_running());
    const stream_net_info after = net->info();
    EXPECT_EQ(after.begin_time, "2024-01-01 12:00:00");
    EXPECT_EQ(after.first_begin_time, before.first_begin_time);
    EXPECT_EQ(after.msg_id, before.msg_id);
    EXPECT_EQ(after.did, "D1");
    EXPECT_EQ(after.channel, 2);
    EXPECT_EQ(after.stream_type, "main");
    EXPECT_EQ(after.end_time, before.end_time);
    EXPECT_EQ(after.record_type, before.record_type);
    EXPECT_EQ(after.stream_encryption, before.stream_encryption);
    EXPECT_EQ(after.caller_value, caller);
    EXPECT_EQ(int(after.last_frame_type), 48);
    EXPECT_EQ(after.last_key_frame_time, 0u);
    EXPECT_EQ(after.last_video_frame_time, 0u);
    EXPECT_EQ(after.last_video_frame_no, 0u);
    EXPECT_EQ(last->calls, std::vector<std::string>{"clear"});
    EXPECT_EQ(f->play(), last) << "the stream stays";

    // A second seek stops the transport the first built.
    ASSERT_EQ(f->seek_by_time("2024-01-01 13:00:00"), 0);
    EXPECT_FALSE(net->is_running());
    EXPECT_EQ(f->net()->info().begin_time, "2024-01-01 13:00:00");
    f->stop();
}

TEST_F(FacadeTest, RestartsRefuseWhatTheStreamCannotDo)
{
    add_device("D1", "");
    auto live = started(start_kind::preview, R"({"did":"D1","msg_id":"m","stream type":"main"})");
    EXPECT_EQ(live->seek_by_time("x"), -17) << "a live stream cannot seek";
    EXPECT_EQ(last->calls, std::vector<std::string>{"seek:x"}) << "the stream answered, no restart";
    EXPECT_EQ(live->switch_stream_type(R"({"stream type":""})"), -18);
    EXPECT_EQ(live->switch_stream_type("{"), -3);
    EXPECT_EQ(live->set_play_mode(R"({"operation type":"no such speed"})"), -8);
    EXPECT_EQ(live->set_play_mode("{"), -3);
    live->stop();
    EXPECT_EQ(live->seek_by_time("x"), -16);
    EXPECT_EQ(live->switch_stream_type(R"({"stream type":"sub"})"), -16);
    EXPECT_EQ(live->set_play_mode(R"({"operation type":"normal"})"), -16);

    // A local stream in a synchronous playback is driven by that playback only.
    auto local = started(start_kind::local_playback, R"({"sync play":true})");
    ASSERT_TRUE(local);
    EXPECT_EQ(local->seek_by_time("x"), -18);
    EXPECT_EQ(local->switch_stream_type(R"({"stream type":"sub"})"), -18);
    EXPECT_EQ(local->set_play_mode(R"({"operation type":"normal"})"), -18);
    EXPECT_TRUE(last->calls.empty());
    local->stop();

    // A plain local stream handles them itself.
    auto own = started(start_kind::local_playback, R"({})");
    EXPECT_EQ(own->seek_by_time("2024-01-01 00:00:01"), 0);
    EXPECT_EQ(own->switch_stream_type(R"({"stream type":"sub"})"), -1);
    EXPECT_EQ(own->set_play_mode(R"({"operation type":"4 times slower"})"), 0);
    EXPECT_EQ(last->calls, (std::vector<std::string>{"seek:2024-01-01 00:00:01", "type:sub", "mode:6"}));
    own->stop();
}

// The second shown is asked of the device on its own clock: read through
// this computer's zone (Tehran here), the restart was 3:30 off.
TEST_F(FacadeTest, SwitchingTheStreamTypeContinuesFromTheLastShownSecond)
{
    ZoneScope tehran("Asia/Tehran");
    add_device("D1", "");
    struct row {
        start_kind k;
        const char *json;
        int64_t now_ms;
        bool is_a_date; // else the record keeps its begin time
    } rows[] = {
        {start_kind::preview, R"({"did":"D1","msg_id":"m","stream type":"main"})", 0, false},
        {start_kind::remote_playback, k_remote, 0, false},
        {start_kind::remote_playback, k_remote, 1704110400400, true},
        {start_kind::remote_playback, k_remote, 1704110400600, true},
        // Play times from a device's wild time stamps: no microsecond count
        // of 64 bits holds them, or they lie before 1970.
        {start_kind::remote_playback, k_remote, INT64_MAX, false},
        {start_kind::remote_playback, k_remote, INT64_MAX / 1000, false},
        {start_kind::remote_playback, k_remote, -5000, false},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.now_ms);
        auto f = started(r.k, r.json);
        ASSERT_TRUE(f);
        last->now_ms = r.now_ms;
        const std::string begin = f->net()->info().begin_time;
        ASSERT_EQ(f->switch_stream_type(R"({"stream type":"sub"})"), 0);
        const stream_net_info i = f->net()->info();
        EXPECT_EQ(i.stream_type, "sub");
        EXPECT_EQ(i.begin_time, r.is_a_date ? device_second(r.now_ms) : begin);
        EXPECT_EQ(last->calls, std::vector<std::string>{"clear"});
        f->stop();
    }
}

TEST_F(FacadeTest, SpeedChangesOfARemotePlaybackRestartOnlyWhenTheClassChanges)
{
    ZoneScope stJohns("America/St_Johns");
    // Class 12 for 4, 8 and 16 times faster.
    add_device("D1", R"("speed_playback":[["normal","fast2"],["fast4"]])");
    struct step {
        const char *name;
        int32_t want;
        bool restart;
        int32_t mode, cls;
    } steps[] = {
        {"16 times reverse", -17, false, 1, 1}, // class 0: not supported
        {"2 times faster", 0, false, 8, 1},
        {"pause", 0, false, 8, 1}, // pause keeps the mode and the class
        {"4 times faster", 0, true, 9, 12},
        {"8 times faster", 0, false, 10, 12},
        {"single frame", 0, false, 3, 12},
        {"normal", 0, true, 1, 1},
    };
    auto f = started(start_kind::remote_playback, k_remote);
    ASSERT_TRUE(f);
    for (const auto &s : steps) {
        SCOPED_TRACE(s.name);
        last->calls.clear();
        last->previous_modes.clear();
        last->now_ms = 1704110400000;
        auto net = f->net();
        const int32_t mode_before = f->play_mode();
        const std::string json = std::string(R"({"operation type":")") + s.name + "\"}";
        EXPECT_EQ(f->set_play_mode(json.c_str()), s.want);
        EXPECT_EQ(f->net() != net, s.restart);
        EXPECT_EQ(f->play_mode(), s.mode);
        EXPECT_EQ(f->play_mode_class(), s.cls);
        const int mode = global_config::instance().play_mode(s.name);
        if (s.want != 0)
            EXPECT_TRUE(last->calls.empty());
        else if (s.restart) {
            EXPECT_EQ(last->calls, (std::vector<std::string>{"clear", "mode:" + std::to_string(mode)}));
            EXPECT_EQ(f->net()->info().play_mode, mode);
            EXPECT_EQ(f->net()->info().begin_time, device_second(last->now_ms));
        } else
            EXPECT_EQ(last->calls, std::vector<std::string>{"mode:" + std::to_string(mode)});
        // The stream hears which mode the new one replaces.
        if (s.want == 0) {
            EXPECT_EQ(last->previous_modes, std::vector<int32_t>{mode_before});
        }
    }
    f->stop();
}

// The exports may be called from several threads at once: a seek and a
// stream switch each swap the transport while other threads ask for it.
// Every swap is whole and seen whole (run it under a sanitizer to see the
// race the unlocked swap had).
TEST_F(FacadeTest, TransportSwapsFromSeveralThreadsAreSeenWhole)
{
    add_device("D1", "");
    auto f = started(start_kind::remote_playback, k_remote);
    ASSERT_TRUE(f);
    last->now_ms = 1704110400000;
    constexpr int k_rounds = 300;
    std::atomic<bool> done{false};
    std::atomic<int> failures{0}, seen{0};
    std::vector<std::thread> threads;
    threads.emplace_back([&] {
        for (int i = 0; i < k_rounds; ++i)
            failures += f->seek_by_time(i % 2 ? "2024-01-01 12:00:00" : "2024-01-01 13:00:00") != 0;
    });
    threads.emplace_back([&] {
        for (int i = 0; i < k_rounds; ++i)
            failures += f->switch_stream_type(i % 2 ? R"({"stream type":"sub"})" : R"({"stream type":"main"})") != 0;
    });
    for (int r = 0; r < 2; ++r)
        threads.emplace_back([&] {
            while (!done) {
                auto net = f->net();
                auto play = f->play();
                seen += net && play ? 1 : 0;
            }
        });
    threads[0].join();
    threads[1].join();
    done = true;
    threads[2].join();
    threads[3].join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_GT(seen.load(), 0);
    ASSERT_TRUE(f->net());
    EXPECT_EQ(f->net()->info().stream_type, (k_rounds - 1) % 2 ? "sub" : "main") << "the last switch is not the one kept";
    f->stop();
    EXPECT_FALSE(f->net());
}

TEST_F(FacadeTest, CloudPlaybackRestartsAskTheCloudForANewPlaybackPacedInTheNewMode)
{
    auto f = client_impl::create();
    yd_cloud_start_param create{R"({"cloud_id":"cloud-7"})", {}};
    ASSERT_EQ(f->start(caller, &create), 0);
    yd_cloud_start_param play{"{}", {nullptr, member(2)}};
    ASSERT_EQ(f->start_playback(&play), 0);
    auto c = cloud;

    c->calls.clear();
    // The application seeks by its local time; the engine is asked for the
    // same moment in UTC.
    const int64_t seek_ms = 1709287200000; // 2024-03-01 10:00:00 UTC
    ASSERT_EQ(f->seek_by_time(local_second(seek_ms).c_str()), 0);
    EXPECT_EQ(c->calls, (std::vector<std::string>{"stop_playback:stop_by_seek_by_time",
                                                  "playback:start_by_seek_by_time"}));
    Json::Value want(Json::objectValue);
    want["begin time"] = utc_second(seek_ms);
    EXPECT_EQ(c->requests.back(), want);
    EXPECT_EQ(f->switch_stream_type(R"({"stream type":"sub"})"), -17);

    // Default cloud table: 4, 8 and 16 times faster are class 2.
    struct step {
        const char *name;
        bool restart;
        int64_t now_ms;
    } steps[] = {{"normal", false, 0},
                 {"8 times faster", true, 1709287200000},
                 {"16 times faster", false, 0},
                 {"2 times faster", true, 0}};
    for (const auto &s : steps) {
        SCOPED_TRACE(s.name);
        c->calls.clear();
        last->calls.clear();
        last->now_ms = s.now_ms;
        const std::string json = std::string(R"({"operation type":")") + s.name + "\"}";
        ASSERT_EQ(f->set_play_mode(json.c_str()), 0);
        const int mode = global_config::instance().play_mode(s.name);
        if (s.restart) {
            EXPECT_EQ(c->calls, (std::vector<std::string>{"stop_playback:stop_by_set_play_mode",
                                                          "playback:start_by_set_play_mode"}));
            Json::Value req(Json::objectValue);
            // The engine counts in UTC, as the platform does.
            if (s.now_ms)
                req["begin time"] = utc_second(s.now_ms);
            req["operation type"] = s.name;
            EXPECT_EQ(c->requests.back(), req);
            // The stream takes the new speed for the new engine's frames.
            EXPECT_EQ(last->calls, (std::vector<std::string>{"clear", "mode:" + std::to_string(mode)}));
        } else {
            EXPECT_EQ(c->calls, std::vector<std::string>{"mode:" + std::to_string(mode)});
            EXPECT_EQ(last->calls, std::vector<std::string>{"mode:" + std::to_string(mode)});
        }
    }
    f->stop();
}

// The application is told local play times and seeks by them; the cloud
// engine counts in UTC: a cloud playback's seek and its restart for a new
// play mode hand the engine the same moment in UTC.
TEST_F(FacadeTest, CloudPlaybackRestartsHandTheEngineUtcTimes)
{
    ZoneScope tokyo("Asia/Tokyo"); // UTC+9, no summer time
    auto f = client_impl::create();
    yd_cloud_start_param create{R"({"cloud_id":"cloud-7"})", {}};
    ASSERT_EQ(f->start(caller, &create), 0);
    yd_cloud_start_param play{"{}", {nullptr, member(2)}};
    ASSERT_EQ(f->start_playback(&play), 0);
    auto c = cloud;

    ASSERT_EQ(f->seek_by_time("2024-03-01 19:00:00"), 0);
    EXPECT_EQ(c->requests.back()["begin time"].asString(), "2024-03-01 10:00:00");
    // A text that is no time goes on as it is, for the engine to refuse.
    ASSERT_EQ(f->seek_by_time("soon"), 0);
    EXPECT_EQ(c->requests.back()["begin time"].asString(), "soon");

    // Shown at 2024-03-01 10:00:00 UTC (19:00 in Tokyo): 8 times faster
    // restarts the engine there.
    last->now_ms = 1709287200000;
    ASSERT_EQ(f->set_play_mode(R"({"operation type":"8 times faster"})"), 0);
    EXPECT_EQ(c->requests.back()["begin time"].asString(), "2024-03-01 10:00:00");
    f->stop();
}

// Every cloud-storage time the application gives is a local time, the form
// it is told play and file times in: the create's range (which the search
// and the playbacks default to), a playback's and a download's range and a
// seek all reach the engine as the same moments in UTC, so a caller that
// creates, plays and seeks by one clock lands where it asked.
TEST_F(FacadeTest, CloudStorageTimesOfEveryRequestReachTheEngineInUtc)
{
    ZoneScope tokyo("Asia/Tokyo"); // UTC+9, no summer time
    auto f = client_impl::create();
    yd_cloud_start_param create{R"({"cloud_id":"cloud-7","begin time":"2027-01-15 17:00:00",)"
                                R"("end time":"2027-01-15 18:00:00","record type":1})",
                                {}};
    ASSERT_EQ(f->start(caller, &create), 0);
    auto c = cloud;
    yd_cloud_start_param play{R"({"begin time":"2027-01-15 17:10:00","end time":"2027-01-15 17:20:00"})",
                              {nullptr, member(2)}};
    ASSERT_EQ(f->start_playback(&play), 0);
    ASSERT_EQ(f->seek_by_time("2027-01-15 17:30:00"), 0);
    ASSERT_EQ(f->stop_playback(), 0); // a download waits for the playback to end
    yd_cloud_start_param dl{R"({"begin time":"2027-01-15 17:40:00","end time":"soon","file name":"x.mp4"})",
                            {member(1), member(2)}};
    ASSERT_EQ(f->start_download(&dl, false), 0);
    ASSERT_EQ(c->requests.size(), 2u);
    ASSERT_EQ(c->downloads.size(), 1u);

    const struct {
        const char *what;
        Json::Value got;
        const char *begin, *end; // nullptr: no such key
    } rows[] = {
        {"create", c->created, "2027-01-15 08:00:00", "2027-01-15 09:00:00"},
        {"playback", c->requests[0], "2027-01-15 08:10:00", "2027-01-15 08:20:00"},
        {"seek", c->requests[1], "2027-01-15 08:30:00", nullptr},
        // A text that is no time goes on as it is, for the engine to refuse.
        {"download", c->downloads[0], "2027-01-15 08:40:00", "soon"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(r.got["begin time"].asString(), r.begin);
        if (r.end)
            EXPECT_EQ(r.got["end time"].asString(), r.end);
        else
            EXPECT_FALSE(r.got.isMember("end time"));
    }
    // What is not a time is handed on untouched.
    EXPECT_EQ(c->created["record type"].asInt(), 1);
    EXPECT_EQ(c->created["cloud_id"].asString(), "cloud-7");
    EXPECT_EQ(c->downloads[0]["file name"].asString(), "x.mp4");
    f->stop();
}

// When the clocks go back, one local hour is shown twice: a restart for a
// new play mode must hand the engine the moment shown, not whichever of the
// two moments the local text reads back as.
TEST_F(FacadeTest, CloudPlaybackRestartsInTheRepeatedLocalHourKeepTheMomentShown)
{
    ZoneScope berlin("Europe/Berlin"); // 03:00 summer time becomes 02:00 on 2026-10-25
    auto f = client_impl::create();
    yd_cloud_start_param create{R"({"cloud_id":"cloud-7"})", {}};
    ASSERT_EQ(f->start(caller, &create), 0);
    yd_cloud_start_param play{"{}", {nullptr, member(2)}};
    ASSERT_EQ(f->start_playback(&play), 0);
    auto c = cloud;

    // Another part of the process has just read a local time on the other
    // side of the change: a reading back of the shown text leans to that side.
    const struct {
        int utc_hour; // both show 02:30 on the local clock
        int other_side_local_hour;
        const char *mode;
    } cases[] = {{0, 12, "8 times faster"}, {1, 0, "normal"}, {1, 0, "8 times faster"}, {0, 12, "normal"}};
    for (const auto &k : cases) {
        SCOPED_TRACE(std::string(k.mode) + " at " + std::to_string(k.utc_hour) + ":30 UTC");
        const int64_t ms = QDateTime(QDate(2026, 10, 25), QTime(k.utc_hour, 30), Qt::UTC).toMSecsSinceEpoch();
        ASSERT_EQ(local_second(ms), "2026-10-25 02:30:00");
        struct tm other {};
        other.tm_year = 2026 - 1900;
        other.tm_mon = 9;
        other.tm_mday = 25;
        other.tm_hour = k.other_side_local_hour;
        other.tm_isdst = -1;
        ASSERT_NE(std::mktime(&other), time_t(-1));
        last->now_ms = ms;
        ASSERT_EQ(f->set_play_mode((std::string(R"({"operation type":")") + k.mode + "\"}").c_str()), 0);
        ASSERT_EQ(c->calls.back(), "playback:start_by_set_play_mode");
        EXPECT_EQ(c->requests.back()["begin time"].asString(), utc_second(ms));
    }
    f->stop();
}

// ---- the path request ---------------------------------------------------------------------

namespace {
// Records the path requests the registry hands to the device's task manager.
struct task_recorder : session_p2p {
    using session_p2p::session_p2p;
    struct entry {
        bool add;
        uint32_t conn_id;
        std::shared_ptr<void> stream;
        std::shared_ptr<stream_net> net;
    };
    int32_t add_task(const p2p_task &t) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        log.push_back({true, t.conn_id, t.stream_ref, t.net_ref});
        return 0;
    }
    int32_t remove_task(const p2p_task &t) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        log.push_back({false, t.conn_id, t.stream_ref, t.net_ref});
        return 0;
    }
    std::vector<entry> entries()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return log;
    }
    std::mutex mutex;
    std::vector<entry> log;
};
} // namespace

TEST_F(FacadeTest, EveryTransportAsksTheRegistryForAPathCarryingTheStream)
{
    // The registry makes the session on one of its loops while this thread
    // waits for it: the hand-over goes through a lock.
    std::mutex made_lock;
    std::shared_ptr<task_recorder> made;
    p2p_util::instance().set_session_factory([&](io_context &ctx, const std::string &did) {
        auto r = std::make_shared<task_recorder>(ctx, did);
        std::lock_guard<std::mutex> lock(made_lock);
        made = r;
        return r;
    });
    const auto made_session = [&] {
        std::lock_guard<std::mutex> lock(made_lock);
        return made;
    };
    add_device("D1", "");
    auto f = started(start_kind::remote_playback, k_remote);
    ASSERT_TRUE(f);
    auto first = f->net();
    ASSERT_TRUE(yd::test::waitUntil([&] {
        auto r = made_session();
        return r && r->entries().size() == 1;
    }));
    const std::shared_ptr<task_recorder> rec = made_session();
    ASSERT_EQ(f->seek_by_time("2024-01-01 08:00:00"), 0);
    auto second = f->net();
    auto stream = f->play();
    ASSERT_TRUE(yd::test::waitUntil([&] { return rec->entries().size() == 3; }));
    f->stop();
    ASSERT_TRUE(yd::test::waitUntil([&] { return rec->entries().size() == 4; }));

    const auto e = rec->entries();
    struct want {
        bool add;
        std::shared_ptr<stream_net> net;
    } wants[] = {{true, first}, {false, first}, {true, second}, {false, second}};
    // The stop of the old transport and the start of the new one run on
    // different loops: compare the requests of each transport in order.
    for (const auto &w : wants) {
        SCOPED_TRACE(w.add ? "add" : "remove");
        auto it = std::find_if(e.begin(), e.end(),
                               [&](const task_recorder::entry &x) { return x.add == w.add && x.net == w.net; });
        ASSERT_NE(it, e.end());
        EXPECT_EQ(it->conn_id, w.net->serial());
        if (w.add)
            EXPECT_EQ(it->stream, stream) << "the request keeps the stream alive while a path may feed it";
        else
            EXPECT_EQ(it->stream, nullptr) << "a stopping transport lets its stream go before it leaves the registry";
    }
}

// ---- the exports that reach a facade ----------------------------------------------------------

TEST(FacadeExports, RefuseNullForeignAndOtherKindsOfHandles)
{
    ASSERT_EQ(yd_cloud_client_init(nullptr), 0);
    static char junk[64] = {7};
    const yd_cloud_operate_queue_param qp{"{", nullptr, nullptr};
    yd_cloud_handle queue = yd_cloud_operate_queue_create(&qp); // a live cell of another kind
    ASSERT_NE(queue, nullptr);
    const yd_cloud_start_param block{"{}", {&junk}};
    struct row {
        const char *name;
        std::function<int64_t(yd_cloud_handle)> call;
    } rows[] = {
        {"seek", [](yd_cloud_handle h) { return yd_cloud_seek_by_time(h, "2024-01-01 00:00:00"); }},
        {"switch type", [](yd_cloud_handle h) { return yd_cloud_switch_stream_type(h, R"({"stream type":"sub"})"); }},
        {"play mode", [](yd_cloud_handle h) { return yd_cloud_set_play_mode(h, R"({"operation type":"normal"})"); }},
        {"current time", [](yd_cloud_handle h) {
             char buf[32];
             return yd_cloud_get_current_time(h, buf, sizeof buf);
         }},
        {"cloud playback", [&](yd_cloud_handle h) { return yd_cloud_storage_start_playback(h, &block); }},
        {"cloud download by file", [&](yd_cloud_handle h) { return yd_cloud_storage_start_download_by_file(h, &block); }},
        {"cloud download by time", [&](yd_cloud_handle h) { return yd_cloud_storage_start_download_by_time(h, &block); }},
        {"cloud search", [&](yd_cloud_handle h) { return yd_cloud_storage_start_search(h, &block); }},
        {"cloud stop playback", [](yd_cloud_handle h) { return yd_cloud_storage_stop_playback(h); }},
        {"cloud stop download", [](yd_cloud_handle h) { return yd_cloud_storage_stop_download(h); }},
        {"cloud stop search", [](yd_cloud_handle h) { return yd_cloud_storage_stop_search(h); }},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        for (yd_cloud_handle h : {yd_cloud_handle(nullptr), reinterpret_cast<yd_cloud_handle>(junk), queue})
            EXPECT_EQ(r.call(h), -1);
    }
    EXPECT_EQ(yd_cloud_get_current_time_millisecond(queue), 0);
    EXPECT_EQ(yd_cloud_storage_destroy(queue), 0);
    EXPECT_EQ(yd_cloud_stop_talk(reinterpret_cast<yd_cloud_handle>(junk)), 0);
    EXPECT_EQ(junk[0], 7) << "foreign memory is not written";
    // The queue survived the stops of other kinds.
    const yd_cloud_operate_call_param call{"/usr/get_share_devices", "{}", nullptr, 5, nullptr, nullptr, 0};
    EXPECT_EQ(yd_cloud_operate_call(queue, &call), -14);
    EXPECT_EQ(yd_cloud_operate_queue_destroy(queue), 0);

    // The stream kinds are made; a local playback without its file and a
    // cloud-storage handle without its transport still hand out nothing.
    int caller_value = 0;
    const yd_cloud_start_param good{R"({"did":"D1","channel":1,"msg_id":"m","cloud_id":"c"})",
                                    {&junk, &junk}};
    yd_cloud_handle live = yd_cloud_start_preview(&caller_value, &good);
    EXPECT_NE(live, nullptr);
    EXPECT_EQ(yd_cloud_stop_preview(live), 0);
    EXPECT_EQ(yd_cloud_start_local_playback(&good), nullptr);
    yd_cloud_handle sync = yd_cloud_start_sync_playback(&good);
    EXPECT_NE(sync, nullptr);
    EXPECT_EQ(yd_cloud_stop_playback(sync), 0);
    EXPECT_EQ(yd_cloud_storage_create(&caller_value, &good), nullptr);
    EXPECT_EQ(yd_cloud_client_uninit(nullptr), 0);
}
