// Live, playback and RTSP-live streams through the exported functions: the
// simulated ONVIF device hands out stream and replay URIs that point at the
// GStreamer RTSP server started by the test.

#include "callback_recorder.h"
#include "media_fixture.h"
#include "onvif_sim.h"
#include "rtsp_server_fixture.h"
#include "test_support.h"
#include "yd_onvifs.h"

#include <QDateTime>
#include <QTcpServer>
#include <QTcpSocket>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

using namespace onvif_test;

namespace {

// What one stream hands to the caller's callbacks. After `closed` is set (the
// stop function returned) every callback counts as late.
struct StreamSink {
    std::mutex lock;
    std::vector<std::vector<uint8_t>> frames;
    std::vector<int> codes;
    std::atomic<bool> closed{false};
    std::atomic<int> late{0};
    std::atomic<int> bad_length{0};

    static void onFrame(const void *frame, unsigned size, void *user) {
        auto *s = static_cast<StreamSink *>(user);
        if (s->closed)
            ++s->late;
        const auto *p = static_cast<const uint8_t *>(frame);
        uint32_t payload = 0;
        if (size >= 40)
            std::memcpy(&payload, p + 12, 4);
        if (size < 40 || size != payload + 40u)
            ++s->bad_length;
        std::lock_guard<std::mutex> g(s->lock);
        s->frames.emplace_back(p, p + size);
    }
    static void onStatus(int code, void *user) {
        auto *s = static_cast<StreamSink *>(user);
        if (s->closed)
            ++s->late;
        std::lock_guard<std::mutex> g(s->lock);
        s->codes.push_back(code);
    }
    size_t frameCount() {
        std::lock_guard<std::mutex> g(lock);
        return frames.size();
    }
    bool hasCode(int code) {
        std::lock_guard<std::mutex> g(lock);
        return std::find(codes.begin(), codes.end(), code) != codes.end();
    }
    std::vector<int> codeCopy() {
        std::lock_guard<std::mutex> g(lock);
        return codes;
    }
    onvif_preview_param preview(int channel, uint8_t stream) {
        onvif_preview_param p{};
        p.channel = channel;
        p.stream = stream;
        p.on_frame = &StreamSink::onFrame;
        p.on_status = &StreamSink::onStatus;
        p.user_value = this;
        return p;
    }
    // Every received H.264 frame decodes; at least one picture comes out.
    void expectDecodable() {
        std::lock_guard<std::mutex> g(lock);
        rtsp_test::video_decoder dec(rtsp_test::media_kind::h264);
        for (const auto &f : frames) {
            ASSERT_GE(f.size(), 40u);
            EXPECT_EQ(std::memcmp(f.data(), "YDFm", 4), 0);
            EXPECT_TRUE(dec.feed(f.data() + 40, f.size() - 40));
        }
        EXPECT_GT(dec.decoded(), 0);
        EXPECT_EQ(dec.width(), 320);
        EXPECT_EQ(dec.height(), 240);
    }
};

std::string rtspUrl(int port, const char *path) { return "rtsp://127.0.0.1:" + std::to_string(port) + path; }

QJsonObject oneChannelCamera(const std::string &stream_uri) {
    return {{"auth", QJsonArray{"digest"}},
            {"video_sources", 1},
            {"profiles", QJsonArray{QJsonObject{{"token", "Profile_1"}, {"source", "VS1"}}}},
            {"stream_uris", QJsonObject{{"Profile_1", QString::fromStdString(stream_uri)}}},
            {"recordings", QJsonArray{"Rec1"}}};
}

// Logs a session in on the simulator; the test fails when it does not come online.
session_handle *loggedIn(OnvifSim &sim, Recorder &rec, onvif_connect_param &p) {
    p = rec.param("127.0.0.1", sim.port());
    session_handle *h = YdOnvifConnectionStart(&p);
    EXPECT_NE(h, nullptr);
    EXPECT_TRUE(rec.waitFor([&] { return rec.statuses.size() >= 2; }));
    EXPECT_EQ(rec.statusCopy(), (std::vector<int>{0, 101}));
    return h;
}

// A camera: its RTSP server (digest login, admin with `rtsp_password`), the
// simulated ONVIF device naming the server's "/h264" stream (with what `more`
// adds to its configuration, given the server's port) and a session logged in
// on the device. The test stops the session itself, before its sinks go.
struct Camera {
    rtsp_test::rtsp_server server;
    OnvifSim sim;
    Recorder rec;
    onvif_connect_param cp;
    session_handle *h = nullptr;
    explicit Camera(const char *rtsp_password)
        : server({"--auth", "digest", "--user", "admin", "--password", rtsp_password}) {}
    bool start(const std::function<void(QJsonObject &, int)> &more = {}) {
        if (!server.start())
            return false;
        QJsonObject cfg = oneChannelCamera(rtspUrl(server.port(), "/h264"));
        if (more)
            more(cfg, server.port());
        if (!sim.start(cfg))
            return false;
        h = loggedIn(sim, rec, cp);
        return h != nullptr;
    }
};

// A simulated camera whose live stream no test plays, and a session logged
// in on it. The test stops the session itself.
struct SessionOnSim {
    OnvifSim sim;
    Recorder rec;
    onvif_connect_param cp;
    session_handle *h = nullptr;
    bool start() {
        if (!sim.start(oneChannelCamera("rtsp://127.0.0.1:1/unused")))
            return false;
        h = loggedIn(sim, rec, cp);
        return h != nullptr;
    }
};

const onvif_record_time kStart{2024, 3, 5, 8, 9, 10, 0};
const onvif_record_time kEnd{2024, 3, 5, 9, 0, 0, 0};

} // namespace

TEST(Streams, InitSetsUpTheFramePool) {
    testing::internal::CaptureStdout();
    const int result = YdOnvifInit();
    std::fflush(stdout);
    const std::string out = testing::internal::GetCapturedStdout();
    YdOnvifRelease();
    EXPECT_EQ(result, 1);
    EXPECT_NE(out.find("[yd_buffer::allocator::init]"), std::string::npos) << out;
    EXPECT_NE(out.find("size = 33554432"), std::string::npos) << out;
}

// A session that is not online still hands out stream ids; without a device
// context no stream opens (each preview's caller is told it failed, 203) and
// no playback can be looked up.
TEST(Streams, OfflineSessionGivesIdsButOpensNothing) {
    Library lib;
    Recorder rec;
    const onvif_connect_param cp = rec.param("127.0.0.1", yd::test::closedTcpPort());
    session_handle *h = YdOnvifConnectionStart(&cp);
    ASSERT_NE(h, nullptr);
    StreamSink s;
    const onvif_preview_param p = s.preview(0, 0);
    EXPECT_EQ(YdOnvifStartPreview(&h, &p), 2);
    EXPECT_EQ(YdOnvifStartPreview(&h, &p), 3);
    onvif_playback_param pb{};
    pb.start = kStart;
    pb.end = kEnd;
    pb.on_frame = &StreamSink::onFrame;
    pb.user_value = &s;
    EXPECT_EQ(YdOnvifPlayRecordByTime(&h, &pb), 0);
    // The login attempt ends (0, then 2) while the streams open nothing.
    ASSERT_TRUE(rec.waitFor([&] { return rec.statuses.size() >= 2; }));
    EXPECT_EQ(rec.statusCopy(), (std::vector<int>{0, 2}));
    EXPECT_TRUE(yd::test::waitUntil([&] { return s.codeCopy().size() >= 2; }, 5000));
    EXPECT_TRUE(YdOnvifStopPlayRecord(&h, 3));
    YdOnvifConnectionStop(&h);
    s.closed = true;
    EXPECT_EQ(s.frameCount(), 0u);
    EXPECT_EQ(s.codeCopy(), (std::vector<int>{203, 203}));
}

TEST(Streams, PreviewFramesDecodeAndStopEndsTheCallbacks) {
    Library lib;
    Camera cam("admin");
    ASSERT_TRUE(cam.start());
    session_handle *&h = cam.h;

    StreamSink first, beyond, second;
    const onvif_preview_param p1 = first.preview(0, 0);
    EXPECT_EQ(YdOnvifStartPreview(&h, &p1), 2);
    // A channel the device does not have: an id, but the stream never opens,
    // and its caller hears so (203) instead of waiting for ever.
    const onvif_preview_param p3 = beyond.preview(3, 0);
    EXPECT_EQ(YdOnvifStartPreview(&h, &p3), 3);
    ASSERT_TRUE(yd::test::waitUntil([&] { return first.frameCount() >= 10 && first.hasCode(202); }, 8000));
    EXPECT_EQ(YdOnvifSetRTSPLiveCommand(&h, &first), 1);

    YdOnvifStopPreview(&h, 0);
    YdOnvifStopPreview(&h, -1);
    YdOnvifStopPreview(&h, 99);
    YdOnvifStopPreview(&h, 2);
    first.closed = true;
    const size_t delivered = first.frameCount();

    // The second stream runs long enough for a stray callback of the first to show.
    const onvif_preview_param p2 = second.preview(0, 0);
    EXPECT_EQ(YdOnvifStartPreview(&h, &p2), 4);
    ASSERT_TRUE(yd::test::waitUntil([&] { return second.frameCount() >= 10; }, 8000));
    YdOnvifConnectionStop(&h);
    second.closed = true;
    EXPECT_EQ(h, nullptr);

    EXPECT_EQ(first.late, 0);
    EXPECT_EQ(first.frameCount(), delivered);
    EXPECT_EQ(second.late, 0);
    EXPECT_EQ(first.bad_length, 0);
    EXPECT_EQ(beyond.frameCount(), 0u);
    EXPECT_EQ(beyond.codeCopy(), std::vector<int>{203});
    first.expectDecodable();
    second.expectDecodable();
}

TEST(Streams, PreviewReportsRefusedCredentials) {
    Library lib;
    // The camera's RTSP server wants another password than its ONVIF service.
    Camera cam("other");
    ASSERT_TRUE(cam.start());
    session_handle *&h = cam.h;
    StreamSink s;
    const onvif_preview_param p = s.preview(0, 0);
    EXPECT_EQ(YdOnvifStartPreview(&h, &p), 2);
    EXPECT_TRUE(yd::test::waitUntil([&] { return s.hasCode(104); }, 8000));
    YdOnvifConnectionStop(&h);
    EXPECT_EQ(s.frameCount(), 0u);
    EXPECT_FALSE(s.hasCode(202));
}

// A camera whose RTSP server asks for Basic (the password in clear on this
// link) gets it only when the operator allowed it for the device, which the
// connection record says. A stream URI naming another host (127.0.0.2) still
// plays from the device's own address, and that host, asking the same, gets
// no credentials whatever the device allows.
TEST(Streams, BasicOnlyWhereAllowedAndNeverToAnotherHost) {
    Library lib;
    rtsp_test::rtsp_server server({"--auth", "basic", "--user", "admin", "--password", "admin"});
    ASSERT_TRUE(server.start());
    rtsp_test::challenging_peer other("127.0.0.2", server.port(), "Basic realm=\"elsewhere\"");
    ASSERT_TRUE(other.listening());
    struct Case {
        const char *name;
        const char *uri_host;
        uint8_t basic_allowed;
        int code; // 202 open, 104 refused
    } cases[] = {
        {"Basic not allowed", "127.0.0.1", 0, 104},
        {"Basic allowed", "127.0.0.1", 1, 202},
        {"another host named, Basic allowed", "127.0.0.2", 1, 202},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OnvifSim sim;
        const std::string uri = "rtsp://" + std::string(c.uri_host) + ":" + std::to_string(server.port()) + "/h264";
        ASSERT_TRUE(sim.start(oneChannelCamera(uri)));
        Recorder rec;
        onvif_connect_param cp = rec.param("127.0.0.1", sim.port());
        cp.basic_allowed = c.basic_allowed;
        session_handle *h = YdOnvifConnectionStart(&cp);
        ASSERT_NE(h, nullptr);
        ASSERT_TRUE(rec.waitFor([&] { return rec.statuses.size() >= 2; }));
        StreamSink s;
        const onvif_preview_param p = s.preview(0, 0);
        EXPECT_EQ(YdOnvifStartPreview(&h, &p), 2);
        EXPECT_TRUE(yd::test::waitUntil([&] { return s.hasCode(c.code) && (c.code != 202 || s.frameCount() >= 5); },
                                        8000));
        YdOnvifConnectionStop(&h);
        s.closed = true;
        EXPECT_EQ(s.hasCode(104), c.code == 104);
        EXPECT_EQ(s.frameCount() > 0, c.code == 202);
    }
    EXPECT_GT(other.connections(), 0) << "the other host was raced";
    EXPECT_EQ(other.received().find("Authorization"), std::string::npos) << other.received();
}

TEST(Streams, RtspLiveOpensTheUrlWithTheGivenCredentials) {
    Library lib;
    rtsp_test::rtsp_server server({"--auth", "digest", "--user", "viewer", "--password", "right"});
    ASSERT_TRUE(server.start());
    struct Case {
        const char *password;
        int final_code; // 202 open, 104 refused
        bool frames;
    };
    const Case cases[] = {{"right", 202, true}, {"wrong", 104, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.password);
        StreamSink s;
        // The URL names another port: the record's port is the one used.
        const std::string url = rtspUrl(1, "/h264");
        onvif_rtsp_live_param p{};
        p.url = url.c_str();
        p.port = static_cast<uint16_t>(server.port());
        p.user = "viewer";
        p.password = c.password;
        p.on_frame = &StreamSink::onFrame;
        p.on_status = &StreamSink::onStatus;
        p.user_value = &s;
        session_handle *h = YdOnvifStartRtspLive(&p);
        ASSERT_NE(h, nullptr);
        {
            const std::vector<int> codes = s.codeCopy();
            ASSERT_FALSE(codes.empty());
            EXPECT_EQ(codes[0], 201); // reported before the start returns
        }
        ASSERT_TRUE(yd::test::waitUntil(
            [&] { return s.hasCode(c.final_code) && (!c.frames || s.frameCount() >= 5); }, 8000));
        EXPECT_EQ(YdOnvifSetRTSPLiveCommand(&h, &s), 1);
        YdOnvifStopRtspLive(&h);
        s.closed = true;
        EXPECT_EQ(h, nullptr);
        YdOnvifStopRtspLive(&h);
        if (c.frames) {
            s.expectDecodable();
        } else {
            EXPECT_EQ(s.frameCount(), 0u);
            EXPECT_FALSE(s.hasCode(202));
        }
        EXPECT_EQ(s.bad_length, 0);
    }
    EXPECT_EQ(YdOnvifStartRtspLive(nullptr), nullptr);
}

TEST(Streams, PlaybackPlaysTheReplayUriOfTheRequestedTimes) {
    Library lib;
    Camera cam("admin");
    ASSERT_TRUE(cam.start([](QJsonObject &cfg, int port) {
        cfg["replay_uri"] =
            QString::fromStdString(rtspUrl(port, "/h264?a=1&starttime=2024-01-01T00:00:00Z&endtime=2024-01-01T23:59:59Z"));
    }));
    session_handle *&h = cam.h;

    StreamSink s;
    onvif_playback_param p{};
    p.start = kStart;
    p.end = kEnd;
    p.on_frame = &StreamSink::onFrame;
    p.on_status = &StreamSink::onStatus;
    p.user_value = &s;
    EXPECT_EQ(YdOnvifPlayRecordByTime(&h, nullptr), 0);
    const int id = YdOnvifPlayRecordByTime(&h, &p);
    EXPECT_EQ(id, 2);
    // A playback stream learns its stream parameters (324), not live states.
    ASSERT_TRUE(yd::test::waitUntil([&] { return s.frameCount() >= 10 && s.hasCode(324); }, 8000));
    EXPECT_FALSE(s.hasCode(202));
    EXPECT_TRUE(YdOnvifStopPlayRecord(&h, id));
    s.closed = true;
    EXPECT_TRUE(YdOnvifStopPlayRecord(&h, id)); // gone already: still true
    EXPECT_FALSE(YdOnvifStopPlayRecord(&h, 0));
    const size_t delivered = s.frameCount();
    YdOnvifConnectionStop(&h);
    EXPECT_FALSE(YdOnvifStopPlayRecord(&h, id));
    EXPECT_EQ(s.late, 0);
    EXPECT_EQ(s.frameCount(), delivered);
    EXPECT_EQ(s.bad_length, 0);
    s.expectDecodable();
}

// The replay URI the device gives is rewritten with the caller's times; a
// scripted RTSP peer shows what the library asks for.
TEST(Streams, PlaybackRewritesTheReplayTimes) {
    Library lib;
    QTcpServer peer;
    ASSERT_TRUE(peer.listen(QHostAddress::LocalHost, 0));
    const std::string base = rtspUrl(peer.serverPort(), "/replay/x");
    struct Case {
        std::string replay_uri;
        QString fail_op;      // an operation the device fails, or empty
        std::string expected; // the URI the library opens; empty: no stream
    };
    const Case cases[] = {
        {base + "?a=1&starttime=2024-01-01T00:00:00Z&endtime=2024-01-01T23:59:59Z", "",
         base + "?a=1&starttime=2024-3-5T8:9:10Z&endtime=2024-3-5T9:0:0Z"},
        // Whatever follows the end time is dropped.
        {base + "?b=2&starttime=2023-12-31T22:00:00Z&endtime=2024-01-01T01:00:00Z&speed=2", "",
         base + "?b=2&starttime=2024-3-5T8:9:10Z&endtime=2024-3-5T9:0:0Z"},
        // The start marker is looked for with its leading "&".
        {base + "?starttime=2024-01-01T00:00:00Z&endtime=2024-01-01T23:59:59Z", "", ""},
        {base + "?a=1&starttime=2024-01-01T00:00:00Z", "", ""},
        {base + "?a=1&endtime=2024-01-01T00:00:00Z", "", ""},
        {base + "?a=1&starttime=now&endtime=2024-01-01T23:59:59Z", "", ""},
        {base + "?a=1&starttime=2024-01-01T00:00:00Z&endtime=2024-01-01T23:59:59Z", "FindRecordings", ""},
        {base + "?a=1&starttime=2024-01-01T00:00:00Z&endtime=2024-01-01T23:59:59Z", "GetRecordingSearchResults", ""},
        {base + "?a=1&starttime=2024-01-01T00:00:00Z&endtime=2024-01-01T23:59:59Z", "GetReplayUri", ""},
    };
    SessionOnSim cam;
    ASSERT_TRUE(cam.start());
    OnvifSim &sim = cam.sim;
    session_handle *&h = cam.h;
    int next_id = 2;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.replay_uri);
        sim.set({{"replay_uri", QString::fromStdString(c.replay_uri)},
                 {"fail", c.fail_op.isEmpty() ? QJsonObject{}
                                              : QJsonObject{{c.fail_op, QJsonArray{500, 500, 500, 500}}}}});
        StreamSink s;
        onvif_playback_param p{};
        p.start = kStart;
        p.end = kEnd;
        p.on_frame = &StreamSink::onFrame;
        p.user_value = &s;
        const int id = YdOnvifPlayRecordByTime(&h, &p);
        if (c.expected.empty()) {
            EXPECT_EQ(id, 0);
            EXPECT_FALSE(peer.hasPendingConnections());
            continue;
        }
        EXPECT_EQ(id, next_id++);
        QByteArray request;
        QTcpSocket *sock = nullptr;
        ASSERT_TRUE(yd::test::waitUntil([&] {
            if (!sock && peer.hasPendingConnections())
                sock = peer.nextPendingConnection();
            if (sock)
                request += sock->readAll();
            return request.contains("\r\n\r\n");
        }));
        // The first request names the rewritten URI.
        const QByteArray line = request.left(request.indexOf("\r\n"));
        EXPECT_EQ(line.toStdString(), "OPTIONS " + c.expected + " RTSP/1.0");
        EXPECT_TRUE(YdOnvifStopPlayRecord(&h, id));
        delete sock;
    }
    YdOnvifConnectionStop(&h);
}

// Playback starts from several threads of the caller on one session (a record
// search, a playback and a download at once) each run the recording search;
// its results are replaced by each search while the device's recording list
// changes between them. Every start must find a replay URI of its own search.
TEST(Streams, OverlappingPlaybackStartsOnOneSessionEachFindTheirReplay) {
    Library lib;
    const int closed = yd::test::closedTcpPort();
    OnvifSim sim;
    QJsonObject cfg = oneChannelCamera("rtsp://127.0.0.1:1/unused");
    cfg["replay_uri"] = QString::fromStdString(
        rtspUrl(closed, "/replay?a=1&starttime=2024-01-01T00:00:00Z&endtime=2024-01-01T23:59:59Z"));
    ASSERT_TRUE(sim.start(cfg));
    Recorder rec;
    onvif_connect_param cp;
    session_handle *h = loggedIn(sim, rec, cp);
    ASSERT_NE(h, nullptr);
    constexpr int kRounds = 40;
    std::atomic<int> zero_ids{0};
    auto player = [&] {
        StreamSink s;
        for (int i = 0; i < kRounds; ++i) {
            onvif_playback_param p{};
            p.start = kStart;
            p.end = kEnd;
            p.on_frame = &StreamSink::onFrame;
            p.user_value = &s;
            const int id = YdOnvifPlayRecordByTime(&h, &p);
            if (id == 0)
                ++zero_ids;
            YdOnvifStopPlayRecord(&h, id);
        }
        s.closed = true;
    };
    std::atomic<int> running{2};
    std::thread a([&] { player(); --running; }), b([&] { player(); --running; });
    // The simulator is driven from this thread only, while the players run.
    for (int i = 0; running > 0; ++i)
        sim.set({{"recordings", i % 2 ? QJsonArray{"Rec1"} : QJsonArray{"Rec1", "Rec2", "Rec3"}}});
    a.join();
    b.join();
    EXPECT_EQ(zero_ids, 0);
    YdOnvifConnectionStop(&h);
}

// A device that answers the replay address of only some of its recordings:
// the first recording plays when its address arrived, and nothing plays when
// that one is missing.
TEST(Streams, PlaybackWhenOnlySomeReplayAddressesArrive) {
    Library lib;
    QTcpServer peer;
    ASSERT_TRUE(peer.listen(QHostAddress::LocalHost, 0));
    OnvifSim sim;
    QJsonObject cfg = oneChannelCamera("rtsp://127.0.0.1:1/unused");
    cfg["recordings"] = QJsonArray{"Rec1", "Rec2", "Rec3"};
    cfg["replay_uri"] = QString::fromStdString(
        rtspUrl(peer.serverPort(), "/replay?a=1&starttime=2024-01-01T00:00:00Z&endtime=2024-01-01T23:59:59Z"));
    ASSERT_TRUE(sim.start(cfg));
    Recorder rec;
    onvif_connect_param cp;
    session_handle *h = loggedIn(sim, rec, cp);
    ASSERT_NE(h, nullptr);
    struct Case {
        const char *name;
        QJsonArray replay_answers; // per recording: null answers, a number fails
        bool plays;
    } cases[] = {
        {"a later one fails", QJsonArray{QJsonValue(), 500, QJsonValue()}, true},
        {"the last one fails", QJsonArray{QJsonValue(), QJsonValue(), 500}, true},
        {"the first one fails", QJsonArray{500, QJsonValue(), QJsonValue()}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sim.set({{"fail", QJsonObject{{"GetReplayUri", c.replay_answers}}}});
        StreamSink s;
        onvif_playback_param p{};
        p.start = kStart;
        p.end = kEnd;
        p.on_frame = &StreamSink::onFrame;
        p.user_value = &s;
        const int id = YdOnvifPlayRecordByTime(&h, &p);
        EXPECT_EQ(id != 0, c.plays);
        if (c.plays) {
            EXPECT_TRUE(yd::test::waitUntil([&] { return peer.hasPendingConnections(); }));
        } else {
            EXPECT_FALSE(peer.hasPendingConnections());
        }
        YdOnvifStopPlayRecord(&h, id);
        while (QTcpSocket *sock = peer.nextPendingConnection())
            delete sock;
    }
    YdOnvifConnectionStop(&h);
}

// What a channel's recording holds, as the device's recording search tells
// it: the first and last moments as instants, whatever offset the device
// writes them with; nothing for a channel whose recording cannot be replayed.
TEST(Streams, ChannelRecordingTellsTheMomentsItHoldsAsInstants) {
    Library lib;
    const qint64 first = QDateTime(QDate(2024, 3, 5), QTime(8, 0), Qt::UTC).toSecsSinceEpoch();
    const qint64 last = first + 3600;
    const QString replay = "rtsp://127.0.0.1:1/r?a=1&starttime=2024-01-01T00:00:00Z&endtime=2024-01-01T23:59:59Z";
    SessionOnSim cam;
    ASSERT_TRUE(cam.start());
    OnvifSim &sim = cam.sim;
    session_handle *&h = cam.h;
    const auto recording = [&](QJsonObject more) {
        more.insert("token", "Rec1");
        more.insert("source", "VS1");
        if (!more.contains("replay_uri"))
            more.insert("replay_uri", replay);
        return QJsonArray{more};
    };
    struct Case {
        const char *name;
        QJsonArray recordings;
        int channel;
        int result;
        qint64 earliest, latest;
    } cases[] = {
        {"in UTC", recording({{"earliest", first}, {"latest", last}}), 0, 2, first, last},
        {"east of UTC", recording({{"earliest", first}, {"latest", last}, {"time_offset", 12600}}), 0, 2, first, last},
        {"west of UTC", recording({{"earliest", first}, {"latest", last}, {"time_offset", -9000}}), 0, 2, first, last},
        {"no times", recording({}), 0, 1, 0, 0},
        {"only the first", recording({{"earliest", first}}), 0, 1, 0, 0},
        {"not the channel's", recording({{"earliest", first}, {"latest", last}}), 1, 0, 0, 0},
        {"a replay address without times", recording({{"replay_uri", "rtsp://127.0.0.1:1/r"}}), 0, 0, 0, 0},
        {"no recordings", QJsonArray{}, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sim.set({{"recordings", c.recordings}});
        int64_t earliest = -1, latest = -1;
        EXPECT_EQ(YdOnvifGetChannelRecording(&h, c.channel, &earliest, &latest), c.result);
        EXPECT_EQ(earliest, c.earliest);
        EXPECT_EQ(latest, c.latest);
    }
    session_handle *none = nullptr;
    int64_t earliest = -1, latest = -1;
    EXPECT_EQ(YdOnvifGetChannelRecording(&none, 0, &earliest, &latest), 0);
    EXPECT_EQ(earliest, 0);
    EXPECT_EQ(latest, 0);
    EXPECT_EQ(YdOnvifGetChannelRecording(&h, -1, nullptr, nullptr), 0);
    YdOnvifConnectionStop(&h);
}

// A recorder with a recording per camera that keeps one search open at a
// time: every channel finds its own recording, again and again, because each
// search asks for all recordings and is ended once read.
TEST(Streams, EveryChannelOfARecorderFindsItsRecording) {
    Library lib;
    const QString replay = "rtsp://127.0.0.1:1/r?a=1&starttime=2024-01-01T00:00:00Z&endtime=2024-01-01T23:59:59Z";
    QJsonArray profiles, recordings;
    for (int i = 1; i <= 3; ++i) {
        profiles << QJsonObject{{"token", QString("Profile_%1").arg(i)}, {"source", QString("VS%1").arg(i)}};
        recordings << QJsonObject{{"token", QString("Rec%1").arg(i)}, {"source", QString("VS%1").arg(i)},
                                  {"replay_uri", replay}, {"earliest", 1000 * i}, {"latest", 1000 * i + 500}};
    }
    OnvifSim sim;
    ASSERT_TRUE(sim.start({{"video_sources", 3}, {"profiles", profiles}, {"recordings", recordings},
                           {"search_sessions", 1}, {"search_batch", 2}}));
    Recorder rec;
    onvif_connect_param cp;
    session_handle *h = loggedIn(sim, rec, cp);
    ASSERT_NE(h, nullptr);
    for (int round = 0; round < 2; ++round)
        for (int channel = 0; channel < 3; ++channel) {
            SCOPED_TRACE(testing::Message() << "round " << round << ", channel " << channel);
            int64_t earliest = -1, latest = -1;
            EXPECT_EQ(YdOnvifGetChannelRecording(&h, channel, &earliest, &latest), 2);
            EXPECT_EQ(earliest, 1000 * (channel + 1));
            EXPECT_EQ(latest, 1000 * (channel + 1) + 500);
        }
    EXPECT_EQ(sim.ops().filter("FindRecordings").size(), 6);
    EXPECT_EQ(sim.ops().filter("EndSearch").size(), 6);
    YdOnvifConnectionStop(&h);
}
