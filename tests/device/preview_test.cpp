// Live preview through the facade: frames from the simulated device reach the
// player and are decoded; states reach the caller; no state after the stop.

#include "device_fixture.h"

#include "preview.h"

#include <QFileInfo>
#include <QWidget>
#include <cstring>

using namespace devtest;
using yd::test::waitUntil;

namespace {

struct Pictures {
    std::atomic<int> count{0};
    std::atomic<int> width{0};
    std::atomic<int> height{0};
    static void cb(const YdPlayPicture *p, void *user)
    {
        auto *s = static_cast<Pictures *>(user);
        s->width = p->width;
        s->height = p->height;
        s->count++;
    }
};

// What the preview's caller receives; `user` of both callbacks.
struct Caller : StatusCaller<Caller> {
    Pictures pics;
    static void onPicture(const YdPlayPicture *p, void *user)
    {
        auto *c = static_cast<Caller *>(user);
        if (c->stopped)
            c->late++;
        Pictures::cb(p, &c->pics);
    }
};

class Preview : public SimDevice {
protected:
    void *open(Caller &caller, const std::string &json, bool picture = true, void *window = nullptr)
    {
        preview_request r{};
        r.context = context;
        r.json = json.c_str();
        r.window = window;
        r.status = &Caller::onStatus;
        r.user = &caller;
        r.picture = picture ? reinterpret_cast<void *>(&Caller::onPicture) : nullptr;
        return sdk_start_preview(0, &r);
    }
};

TEST_F(Preview, FramesArriveAndAreDecoded)
{
    ASSERT_TRUE(startSim({{"size", "160x120"}}));
    ASSERT_TRUE(login());
    Caller caller;
    void *p = open(caller, "{\"channel\": 1, \"stream type\": \"sub stream\", \"auto connect\": true}");
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(waitUntil([&] { return caller.pics.count >= 5; }, 20000)) << "decoded pictures";
    EXPECT_EQ(caller.pics.width.load(), 160);
    EXPECT_EQ(caller.pics.height.load(), 120);
    EXPECT_TRUE(caller.rec.sawStatus("start open stream"));
    EXPECT_TRUE(caller.rec.sawStatus("open stream success"));
    EXPECT_TRUE(caller.rec.sawStatus("network frame arrieved"));
    const QJsonArray reqs = stats().value("stream_requests").toArray();
    ASSERT_EQ(reqs.size(), 1);
    EXPECT_EQ(reqs.at(0).toObject().value("channel").toInt(), 1);
    EXPECT_EQ(reqs.at(0).toObject().value("stream").toInt(), 1);
    EXPECT_EQ(sdk_stop_preview(0, p), 0);
    caller.stopped = true;
    ASSERT_TRUE(waitUntil([&] { return stats().value("streams").toInt() == 0; }));
    EXPECT_EQ(caller.late.load(), 0);
}

TEST_F(Preview, H265FramesDecodeIntoAWindow)
{
    ASSERT_TRUE(startSim({{"codec", "h265"}, {"size", "176x144"}}));
    ASSERT_TRUE(login());
    QWidget cell;
    cell.resize(176, 144);
    cell.show();
    Caller caller;
    void *p = open(caller, "{\"channel\": 0}", false, reinterpret_cast<void *>(cell.winId()));
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(waitUntil([&] { return caller.rec.sawStatus("render picture"); }, 20000));
    EXPECT_FALSE(caller.rec.sawStatus("create decoder failed"));
    EXPECT_EQ(sdk_stop_preview(0, p), 0);
}

TEST_F(Preview, SwitchingStreamReopensOnlyOnChange)
{
    ASSERT_TRUE(startSim());
    ASSERT_TRUE(login());
    Caller caller;
    void *p = open(caller, "{\"channel\": 0, \"stream type\": \"main stream\"}");
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(waitUntil([&] { return stats().value("streams_opened").toInt() == 1; }));
    EXPECT_EQ(sdk_switch_stream(0, p, "{\"stream type\": \"Main Stream\"}"), 0) << "unknown texts mean main";
    EXPECT_EQ(sdk_switch_stream(0, p, "[1]"), -3);
    EXPECT_EQ(sdk_switch_stream(0, p, "{\"stream type\": \"zero channel stream\"}"), 0);
    ASSERT_TRUE(waitUntil([&] { return stats().value("streams_opened").toInt() == 2; }));
    EXPECT_EQ(stats().value("stream_requests").toArray().last().toObject().value("stream").toInt(), 4);
    EXPECT_EQ(sdk_switch_stream(0, p, "{\"stream type\": \"zero stream\"}"), 0);
    EXPECT_EQ(stats().value("streams_opened").toInt(), 2) << "the same code keeps the stream";
    EXPECT_EQ(sdk_stop_preview(0, p), 0);
}

TEST_F(Preview, RefusedStreamsReportTheirReason)
{
    struct Case {
        QJsonObject config;
        const char *json;
        const char *status;
    } cases[] = {
        {{{"max_streams", 0}}, "{\"channel\": 0}", "max preivew number"},
        {{{"channels", 2}}, "{\"channel\": 5}", "open stream failed"},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(startSim(c.config));
        context = nullptr;
        rec.clear();
        ASSERT_TRUE(login());
        Caller caller;
        void *p = open(caller, c.json);
        ASSERT_NE(p, nullptr) << "the start is accepted; the device answers later";
        EXPECT_TRUE(waitUntil([&] { return caller.rec.sawStatus(c.status); })) << c.status;
        EXPECT_EQ(sdk_stop_preview(0, p), 0);
        endRound();
    }
}

TEST_F(Preview, BadRequestsCreateNothing)
{
    ASSERT_TRUE(startSim());
    ASSERT_TRUE(login());
    Caller caller;
    // A channel past 2^31-1 would wrap to a negative channel in the request.
    for (const char *bad : {"[1]", "{\"channel\": \"3\"}", "{\"channel\": -1}", "{\"channel\": 4294967295}",
                            "{\"channel\": 2147483648}", "{\"auto connect\": 1}", "{"})
        EXPECT_EQ(open(caller, bad), nullptr) << bad;
    EXPECT_EQ(stats().value("streams_opened").toInt(), 0);
}

TEST_F(Preview, LogoutStopsRunningPreviews)
{
    ASSERT_TRUE(startSim());
    ASSERT_TRUE(login());
    Caller a, b;
    ASSERT_NE(open(a, "{\"channel\": 0}"), nullptr);
    ASSERT_NE(open(b, "{\"channel\": 1}"), nullptr);
    ASSERT_TRUE(waitUntil([&] { return stats().value("streams").toInt() == 2; }));
    EXPECT_EQ(sdk_stop_connection(0, context), 0);
    a.stopped = true;
    b.stopped = true;
    ASSERT_TRUE(waitUntil([&] { return stats().value("streams").toInt() == 0 && stats().value("controls").toInt() == 0; }));
    EXPECT_EQ(a.late + b.late, 0);
}

TEST_F(Preview, NoStateOrPictureAfterStopReturns)
{
    // Start and stop while frames and states are flowing, many times: once
    // a stop has returned, nothing may reach its caller.
    ASSERT_TRUE(startSim({{"fps", 50}}));
    ASSERT_TRUE(login());
    int late = 0;
    int withPictures = 0;
    for (int round = 0; round < 20; ++round) {
        Caller caller;
        void *p = open(caller, "{\"channel\": 0}");
        ASSERT_NE(p, nullptr);
        if (round % 2)
            waitUntil([&] { return caller.pics.count > 0; }, 10000);
        else
            waitUntil([&] { return caller.rec.sawStatus("open stream success"); }, 10000);
        ASSERT_EQ(sdk_stop_preview(0, p), 0);
        caller.stopped = true;
        withPictures += caller.pics.count > 0;
        late += caller.late;
    }
    EXPECT_EQ(late, 0);
    EXPECT_GT(withPictures, 0);
}

TEST(PreviewTables, StreamCodesAndStatusTexts)
{
    const std::pair<const char *, int> streams[] = {{"main stream", 0}, {"sub stream", 1}, {"mobile stream", 2},
                                                    {"zero stream", 4}, {"zero channel stream", 4}, {"fourth stream", 6},
                                                    {"Sub Stream", 0}, {"", 0}};
    for (const auto &s : streams)
        EXPECT_EQ(ydw::preview_stream_code(s.first), s.second) << s.first;
    for (int silent : {200, 205, 206, 207, 1})
        EXPECT_EQ(ydw::preview_network_text(silent), nullptr) << silent;
    EXPECT_STREQ(ydw::preview_network_text(204), "preivew closed");
    EXPECT_STREQ(ydw::preview_network_text(308), "not enough bandwidth");
    EXPECT_STREQ(ydw::preview_player_text(99), "unknown error");
    EXPECT_STREQ(ydw::preview_player_text(40), "render picture");
}

} // namespace

namespace {

TEST(PlayerTables, TextsAndCodes)
{
    const uint64_t second = 1700000000ull * 1000000;
    EXPECT_EQ(ydw::played_time_text(second + 499999), ydw::played_time_text(second));
    EXPECT_NE(ydw::played_time_text(second + 500000), ydw::played_time_text(second));
    EXPECT_EQ(ydw::played_time_text(0), "1970-01-01 00:00:00");
    EXPECT_EQ(ydw::played_time_text(86400ull * 1000000 + 3723ull * 1000000), "1970-01-02 01:02:03");
    const std::pair<const char *, int> proportions[] = {{"full window", 0}, {"picture proportion", 1},
                                                        {"4:3 proportion", 2}, {"16:9 proportion", 3}, {"16:10", 0}};
    for (const auto &p : proportions)
        EXPECT_EQ(ydw::render_proportion_code(p.first), p.second) << p.first;
    EXPECT_EQ(ydw::fisheye_direction_code("auto scan"), 10);
    EXPECT_EQ(ydw::fisheye_direction_code("sideways"), -1);
    EXPECT_EQ(ydw::fisheye_mouse_code("mouse rbutton dbclick"), 5);
    EXPECT_EQ(ydw::fisheye_mouse_code("mouse"), -1);
    const std::pair<int, int> opens[] = {{-6, -16}, {-5, -15}, {-4, -10}, {-3, -9}, {-2, -8}, {-1, -2}, {-7, -2}};
    for (const auto &o : opens)
        EXPECT_EQ(ydw::file_open_result_code(o.first), o.second) << o.first;
}

TEST_F(Preview, PlayerOperationsOnALivePicture)
{
    ASSERT_TRUE(startSim());
    ASSERT_TRUE(login());
    yd::test::TempDir dir;
    Caller caller;
    void *p = open(caller, "{\"channel\": 0}");
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(waitUntil([&] { return caller.pics.count >= 3; }, 20000));

    const std::string shot = dir.file("shot.jpg").toStdString();
    EXPECT_EQ(sdk_play_capture_picture(0, p, ("{\"picture name\": \"" + shot + "\"}").c_str()), 0);
    EXPECT_GT(QFileInfo(QString::fromStdString(shot)).size(), 0);
    EXPECT_EQ(sdk_play_capture_picture(0, p, "{"), -3);

    EXPECT_EQ(sdk_play_set_volume(0, p, 40), 0);
    EXPECT_EQ(sdk_play_get_volume(0, p), 40);

    EXPECT_GT(sdk_get_played_time(0, p), 0u);
    char text[32];
    ASSERT_EQ(sdk_get_played_time_text(0, p, text, sizeof text), 0);
    EXPECT_EQ(std::strlen(text), 19u);

    EXPECT_EQ(sdk_play_set_render_proportion(0, p, "{\"proportion\": \"odd\"}"), 0);
    EXPECT_EQ(sdk_play_fisheye_ptz(0, p, "{\"operation\": \"zoom in\", \"speed\": 5, \"flag\": \"start\"}"), 0);
    EXPECT_EQ(sdk_play_fisheye_ptz(0, p, "{\"operation\": \"sideways\"}"), -3);
    EXPECT_EQ(sdk_play_fisheye_mouse(0, p, "{\"mouse flag\": \"mouse move\", \"mouse x\": 0.5}"), 0);
    EXPECT_EQ(sdk_play_set_view_area(0, p, 0.1f, 0.1f, 0.1f, 0.1f), 0);

    // A path holding a NUL would reach the player cut there: it is refused,
    // and nothing is written under the part before the NUL.
    const std::string cut = dir.file("cut").toStdString();
    EXPECT_EQ(sdk_play_capture_picture(0, p, ("{\"picture name\": \"" + cut + "\\u0000.jpg\"}").c_str()), -1);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(cut)));
    const std::string whole = dir.file("whole.rec").toStdString();
    for (const std::string &json : {"{\"file name\": \"" + cut + "\\u0000.rec\"}",
                                    "{\"file name\": \"" + whole + "\", \"picture name\": \"" + cut + "\\u0000.jpg\"}"}) {
        const int started = sdk_play_start_local_record(0, p, json.c_str());
        EXPECT_EQ(started, -1) << json;
        if (started == 0) {
            const int at = caller.pics.count;
            waitUntil([&] { return caller.pics.count >= at + 10; }, 20000);
            sdk_play_stop_local_record(0, p, nullptr);
        }
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(cut))) << json;
    }

    const std::string file = dir.file("manual.rec").toStdString();
    ASSERT_EQ(sdk_play_start_local_record(0, p, ("{\"file name\": \"" + file + "\"}").c_str()), 0);
    const int before = caller.pics.count;
    ASSERT_TRUE(waitUntil([&] { return caller.pics.count >= before + 40; }, 20000)) << "more than one key frame interval";
    uint64_t times[2] = {0, 0};
    ASSERT_EQ(sdk_play_stop_local_record(0, p, times), 0);
    EXPECT_GT(times[1], times[0]);
    EXPECT_EQ(sdk_stop_preview(0, p), 0);

    // The recorded file's time range.
    char range[512];
    file_time_range_request r{nullptr, range, int(sizeof range)};
    const std::string req = "{\"filename\": \"" + file + "\"}";
    r.json = req.c_str();
    ASSERT_EQ(wrapper_get_file_time_range(&r), 0);
    const Json::Value v = parse(range);
    const uint64_t beginMs = v["begin time millisecond"].asUInt64();
    EXPECT_GE(v["end time millisecond"].asUInt64(), beginMs);
    EXPECT_LE(beginMs > times[0] / 1000 ? beginMs - times[0] / 1000 : times[0] / 1000 - beginMs, 1000u)
        << "the file begins with the recording";
    EXPECT_EQ(v["begin time"].asString().size(), 19u);
    const std::string missing = "{\"file name\": \"" + dir.file("none.rec").toStdString() + "\"}";
    r.json = missing.c_str();
    EXPECT_LT(wrapper_get_file_time_range(&r), 0);
    r.json = "{";
    EXPECT_EQ(wrapper_get_file_time_range(&r), -1);
}

TEST(PlayerOps, SessionsWithoutAPlayerRefuse)
{
    // A record search has no player.
    ydw::wrapper_device_context ctx;
    struct NoPlayer : ydw::base_instance {
        using base_instance::base_instance;
        int stop() override { return 0; }
    } s(&ctx, "search_record");
    EXPECT_EQ(sdk_play_open_sound(0, &s), -1);
    EXPECT_EQ(sdk_play_get_volume(0, &s), -1);
    EXPECT_EQ(sdk_play_capture_picture(0, &s, "{}"), -1);
    EXPECT_EQ(sdk_play_capture_picture(0, &s, "[]"), -3) << "the request is read first";
    EXPECT_EQ(sdk_get_played_time(0, &s), 0u);
    EXPECT_EQ(sdk_play_set_view_area(0, &s, 0, 0, 0, 0), 0);
    EXPECT_EQ(sdk_play_draw_line(0, &s, nullptr, 1), 0) << "drawing is skipped";
    EXPECT_EQ(sdk_play_upload_picture(0, &s, nullptr, 0), 0);
    EXPECT_EQ(sdk_play_lost(0, &s), -1);
    EXPECT_EQ(sdk_play_open_sound(0, nullptr), -5);
    EXPECT_EQ(sdk_get_played_time(2, &s), 0u);
    EXPECT_EQ(sdk_play_upload_picture(3, &s, nullptr, 0), 0);
    EXPECT_EQ(sdk_play_open_sound(4, &s), -1);
    EXPECT_EQ(sdk_play_clear_flag(0), 0);
}

} // namespace
