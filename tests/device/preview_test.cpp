// Live preview through the facade: frames from the simulated device reach the
// player and are decoded; states reach the caller; no state after the stop.

#include "device_fixture.h"

#include "preview.h"

#include <QWidget>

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
struct Caller {
    Recorder rec;
    Pictures pics;
    std::atomic<bool> stopped{false};
    std::atomic<int> late{0};
    static void onStatus(const char *json, void *user)
    {
        auto *c = static_cast<Caller *>(user);
        if (c->stopped)
            c->late++;
        Recorder::onStatus(json, &c->rec);
    }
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
        sdk_destroy_device_context(0, context);
        context = nullptr;
        sim.stop();
    }
}

TEST_F(Preview, BadRequestsCreateNothing)
{
    ASSERT_TRUE(startSim());
    ASSERT_TRUE(login());
    Caller caller;
    for (const char *bad : {"[1]", "{\"channel\": \"3\"}", "{\"channel\": -1}", "{\"auto connect\": 1}", "{"})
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
