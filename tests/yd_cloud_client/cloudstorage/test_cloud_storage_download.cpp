// A cloud-storage download through the client facade: the facade makes the
// cloud-storage client and the download stream, the engine fetches H.264
// segments from nginx, the stream writes them to a file, and ffprobe reads
// back every frame.
#include <algorithm>
#include <ctime>
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>

#include <fmt/format.h>

#include <thread>

#include "client_wrapper.h"
#include "clock.h"
#include "cloud_storage_net.h"
#include "cloud_test_env.h"
#include "cs_nginx_site.h"
#include "cs_video_segments.h"
#include "io_pool.h"
#include "memory_window.h"
#include "record_test_util.h"
#include "stream_install.h"
#include "stream_play.h"
#include "test_stream_loop.h"
#include "test_support.h"
#include "yd_cloud_window.h"
#include "yd_cloud_lifecycle.h"
#include "ydjson.h"

using namespace yd_cloud;

namespace {

struct texts {
    std::mutex m;
    std::vector<std::string> items;
    static void status(const char *json, void *user)
    {
        Json::Value v;
        ydjson::parse_object(json, v);
        auto *me = static_cast<texts *>(user);
        std::lock_guard<std::mutex> lock(me->m);
        me->items.push_back(ydjson::text_or(v["status"]));
    }
    static void search(const yd_cloud_operate_result *r)
    {
        auto *me = static_cast<texts *>(r->user);
        std::lock_guard<std::mutex> lock(me->m);
        me->items.push_back(r->body ? std::string(r->body, size_t(r->body_len)) : std::string("failed"));
    }
    bool has(const std::string &t)
    {
        std::lock_guard<std::mutex> lock(m);
        return std::find(items.begin(), items.end(), t) != items.end();
    }
    size_t size()
    {
        std::lock_guard<std::mutex> lock(m);
        return items.size();
    }
    size_t count(const std::string &t)
    {
        std::lock_guard<std::mutex> lock(m);
        return size_t(std::count(items.begin(), items.end(), t));
    }
};

class CloudStorageFacade : public ::testing::Test {
protected:
    explicit CloudStorageFacade(int frame_count = 40, int gop_size = 10) : frames(frame_count), gop(gop_size) {}
    void SetUp() override
    {
        ASSERT_TRUE(ydc_test::test_certs().error.isEmpty());
        ydc_test::trust_test_ca();
        segs = cs_test::h264_segments(dir, frames, gop, s_time);
        ASSERT_EQ(segs.size(), size_t(frames / gop));
        for (const auto &s : segs)
            site.add(QString::fromStdString("cid/0/" + s.name), QByteArray::fromStdString(s.file));
        ASSERT_TRUE(site.start("127.0.0.1", 0, true)) << site.error().toStdString();
        port = site.port();
        ydc_test::point_platform_at(port);

        const std::string init = fmt::format(R"({{"cache_directory": "{}"}})", dir.path("cache"));
        const yd_cloud_init_param ip{init.c_str()};
        ASSERT_EQ(client_init(&ip), 0);
        install_stream_kinds();
        // The platform: one recording of four segments.
        auto platform = [port = port, segs = segs, s_time = s_time](const std::weak_ptr<cs_net> &weak, const std::string &path,
                                              const std::string &body, uint64_t u1, uint64_t u2, int32_t seq) {
            Json::Value req, out(Json::objectValue);
            ydjson::parse_object(body, req);
            if (path == "/usr/get_cloud_storage_msg") {
                Json::Value m;
                m["id"] = 42;
                m["folder"] = "cid/0/";
                m["s_time"] = Json::UInt64(s_time);
                m["e_time"] = Json::UInt64(s_time + segs.size());
                out["msgs"].append(m);
            } else if (path == "/usr/get_msg_index") {
                Json::Value e;
                e["id"] = 42;
                for (const auto &s : segs)
                    e["index"][s.name] = s.index_value();
                out["indexs"].append(e);
            } else {
                for (const auto &o : req["files"]["42"])
                    out["files"]["42"].append(fmt::format("https://cs.iot.test:{}/{}?X-Signature=1", port, o.asString()));
            }
            cs_iot_reply r;
            r.head = R"({"ret":"ok"})";
            r.body = Json::writeString(Json::StreamWriterBuilder(), out);
            r.seq = seq;
            r.user1 = u1;
            r.user2 = u2;
            if (auto n = weak.lock())
                n->iot_sess_callback(r);
        };
        old = set_cloud_storage_factory([&](io_context &ctx, void *caller) -> std::shared_ptr<cloud_storage_net> {
            auto n = std::make_shared<cs_net>(ctx, caller);
            std::weak_ptr<cs_net> weak = n;
            auto seq = std::make_shared<std::atomic<int32_t>>(0);
            n->set_iot(
                [weak, seq, platform](const std::string &path, const std::string &body, uint64_t u1, uint64_t u2) {
                    const int32_t s = ++*seq;
                    platform(weak, path, body, u1, u2, s);
                    return s;
                },
                nullptr);
            return n;
        });

        client = std::make_shared<client_impl>(net_pool().next());
        const std::string range = fmt::format(R"({{"cloud_id":"cid","channel":0,"begin time":"{}","end time":"{}"}})",
                                              local_text(s_time), local_text(s_time + 3600));
        const yd_cloud_start_param create{range.c_str(), {}};
        ASSERT_EQ(client->start(&caller, &create), 0);
        const yd_cloud_start_param search{"{}", {reinterpret_cast<void *>(&texts::search), &found}};
        ASSERT_EQ(client->start_search(&search), 0);
        ASSERT_TRUE(yd::test::waitUntil([&] { return found.size() == 1; }, 5000));
    }
    void TearDown() override
    {
        if (client)
            client->stop();
        set_cloud_storage_factory(old);
        client.reset();
        client_uninit(nullptr);
        ydc_test::clear_platform_override();
    }
    // The application gives cloud-storage times as its own local times.
    static std::string local_text(uint64_t seconds)
    {
        const time_t t = time_t(seconds);
        struct tm shown {};
        localtime_r(&t, &shown);
        char text[32];
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &shown);
        return text;
    }
    // The segment names nginx served so far, in order.
    std::vector<std::string> served() { return site.served("cid/0/"); }

    record_test::temp_dir dir;
    const int frames, gop;
    const uint64_t s_time = 1800000000;
    std::vector<cs_test::video_segment> segs;
    cs_test::NginxSite site;
    quint16 port = 0;
    cloud_storage_factory old;
    std::shared_ptr<client_impl> client;
    int caller = 0;
    texts found, status;
};

TEST_F(CloudStorageFacade, ADownloadByTimeWritesAFileThatFfprobeReads)
{
    const std::string file = dir.path("cloud.mp4");
    const std::string json = fmt::format(R"({{"begin time":"{}","end time":"{}","file name":"{}"}})",
                                         local_text(s_time), local_text(s_time + 3600), file);
    const yd_cloud_start_param down{json.c_str(), {reinterpret_cast<void *>(&texts::status), &status}};
    ASSERT_EQ(client->start_download(&down, false), 0);
    EXPECT_NE(client->start_download(&down, false), 0) << "one download at a time";
    EXPECT_TRUE(yd::test::waitUntil([&] { return status.has("download ok"); }, 20000));
    EXPECT_TRUE(status.has("network frame arrieved"));
    EXPECT_FALSE(status.has("download failed"));
    client->stop();

    const auto packets = record_test::probe_packets(file, "v");
    EXPECT_EQ(packets.size(), size_t(frames)) << "every frame reads back";
    EXPECT_EQ(std::count_if(packets.begin(), packets.end(), [](const auto &p) { return p.key; }), frames / gop);
}

TEST_F(CloudStorageFacade, PlaybackSeeksByRestartingTheEngineAtTheSegmentOfTheNewTime)
{
    const yd_cloud_start_param play{"{}", {nullptr, reinterpret_cast<void *>(&texts::status), &status}};
    ASSERT_EQ(client->start_playback(&play), 0);
    ASSERT_TRUE(yd::test::waitUntil([&] { return status.has("file net end"); }, 20000));
    // The server logs a fetch when it ends, and the engine fetches in
    // parallel: which segments were served counts, not the order they ended.
    const auto sorted = [](std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    const auto first = served();
    EXPECT_EQ(sorted(first), (std::vector<std::string>{"0.seg", "1.seg", "2.seg", "3.seg"}));
    // Two seconds in: the third segment and the one after it.
    ASSERT_EQ(client->seek_by_time(local_text(s_time + 2).c_str()), 0);
    ASSERT_TRUE(yd::test::waitUntil([&] { return served().size() == first.size() + 2; }, 10000));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // A fetch cut short on a loaded machine is fetched again: which segments
    // the seek asked for counts, not how many times.
    const auto all = served();
    std::vector<std::string> after = sorted(std::vector<std::string>(all.begin() + long(first.size()), all.end()));
    after.erase(std::unique(after.begin(), after.end()), after.end());
    EXPECT_EQ(after, (std::vector<std::string>{"2.seg", "3.seg"}));
}

// A longer recording of the same kind (ten segments of twelve pictures,
// 40 ms apart), for the pace of each play mode.
class CloudStoragePace : public CloudStorageFacade {
protected:
    CloudStoragePace() : CloudStorageFacade(120, 12) {}
};

TEST_F(CloudStoragePace, PlaybackShowsEveryPictureInOrderAtThePaceOfEachPlayMode)
{
    // The stream, the engine and its HTTP clients are made on the manual
    // clock: pictures come only as it is moved.
    const cloud_test::manual_time manual;
    const auto clk = manual.clock;
    cloud_test::memory_window view;
    yd_cloud_window &window = view.rec;

    const yd_cloud_start_param play{"{}", {&window, reinterpret_cast<void *>(&texts::status), &status}};
    ASSERT_EQ(client->start_playback(&play), 0);
    auto shown = client->play();
    auto *s = dynamic_cast<stream_play *>(shown.get());
    ASSERT_NE(s, nullptr);
    // The fetches wait on no clock: the stream's queue fills up to where it
    // holds the engine back (the rest comes as the pictures drain it), and
    // the first picture shows at once.
    ASSERT_TRUE(yd::test::waitUntil([&] { return s->queued_frames() >= stream_play::low_water; }, 20000));
    const int64_t t0 = int64_t(s_time) * 1000;
    ASSERT_TRUE(yd::test::waitUntil([&] { return s->get_current_time_millisecond() == t0; }, 10000));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(status.count("file net end"), 0u) << "the last segment waits until the queue has drained";

    // Moves the clock 10 ms at a time until the next picture shows; each
    // step settles first (every timer that came due has been armed again
    // and no decode is under way). The milliseconds that took and how far
    // the play time moved; -1 past the limit.
    auto next = [&](int limit) -> std::pair<int, int64_t> {
        const int64_t before = s->get_current_time_millisecond();
        for (int ms = 10; ms <= limit; ms += 10) {
            const size_t armed = clk->pending();
            clk->advance(10);
            yd::test::waitUntil([&] { return clk->pending() >= armed && !s->decode_in_flight(); }, 1000);
            const int64_t now = s->get_current_time_millisecond();
            if (now != before)
                return {ms, now - before};
        }
        return {-1, 0};
    };
    struct phase {
        const char *mode;     // switched to before the pictures are counted
        int pictures;         // counted after the first one of the phase
        int interval;         // ms of clock between two pictures
        int64_t advance;      // ms of play time between two pictures
        bool refetch;         // the engine starts anew from the time shown
    } phases[] = {
        {nullptr, 8, 40, 40, false},          // normal: every picture, 40 ms apart
        {"2 times slower", 8, 80, 40, false}, // every picture, half as fast
        {"fast2", 8, 20, 40, false},          // every picture, twice as fast
        {"fast4", 4, 120, 480, true},         // only the key frames (fetched by range), four times as fast
        {"fast8", 2, 60, 480, false},         // the same fetching, eight times as fast
    };
    for (const phase &ph : phases) {
        SCOPED_TRACE(ph.mode ? ph.mode : "normal");
        if (ph.mode) {
            const std::string json = std::string(R"({"operation type":")") + ph.mode + "\"}";
            const size_t ends = status.count("file net end");
            ASSERT_EQ(client->set_play_mode(json.c_str()), 0);
            // fast4 fetches anew, each segment's key frame only: its
            // pictures are counted once they have all come.
            if (ph.refetch) {
                ASSERT_TRUE(yd::test::waitUntil([&] { return status.count("file net end") == ends + 1; }, 20000));
            }
        }
        // The picture already timed keeps its time; the new pace counts
        // from the one after it.
        ASSERT_GT(next(1000).first, 0);
        for (int k = 0; k < ph.pictures; ++k) {
            const auto got = next(1000);
            EXPECT_EQ(got.first, ph.interval) << "picture " << k;
            EXPECT_EQ(got.second, ph.advance) << "picture " << k;
        }
        if (!ph.mode) {
            // Drained below its low-water mark, the stream asked for the rest.
            EXPECT_TRUE(yd::test::waitUntil([&] { return status.count("file net end") == 1; }, 10000));
        }
    }
    EXPECT_GT(__atomic_load_n(&window.presented, __ATOMIC_ACQUIRE), 0u) << "the pictures were drawn on the window";
}

} // namespace
