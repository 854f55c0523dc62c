// The stream bridge: single and racing connections, status codes, URL forms.
#include "media_fixture.h"
#include "rtsp_live.h"
#include "rtsp_server_fixture.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <boost/asio/post.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

using namespace yd_onvifs;

namespace {

struct fake_owner : rtsp_owner {
    std::string addr = "127.0.0.1";
    int configured_port = -1;
    std::string user_name, pass, uri;
    bool basic = false;
    std::string address() const override { return addr; }
    bool basic_allowed() const override { return basic; }
    int port() const override { return configured_port; }
    std::string user() const override { return user_name; }
    std::string password() const override { return pass; }
    std::string stream_uri(int channel, int stream) const override { return channel == 0 && stream == 0 ? uri : ""; }
};

struct sink {
    std::mutex lock;
    std::vector<std::vector<uint8_t>> frames;
    std::vector<int> codes;
    // End-of-stream markers (no data, length 0), each with the number of
    // state codes reported before it.
    std::vector<size_t> markers;
    static void on_frame(const uint8_t *f, uint32_t len, void *user)
    {
        auto *s = static_cast<sink *>(user);
        std::lock_guard<std::mutex> g(s->lock);
        if (!f && len == 0)
            s->markers.push_back(s->codes.size());
        else
            s->frames.emplace_back(f, f + len);
    }
    static void on_state(int code, void *user)
    {
        auto *s = static_cast<sink *>(user);
        std::lock_guard<std::mutex> g(s->lock);
        s->codes.push_back(code);
    }
    size_t frame_count()
    {
        std::lock_guard<std::mutex> g(lock);
        return frames.size();
    }
    bool has_code(int c)
    {
        std::lock_guard<std::mutex> g(lock);
        return std::find(codes.begin(), codes.end(), c) != codes.end();
    }
    size_t code_count(int c)
    {
        std::lock_guard<std::mutex> g(lock);
        return size_t(std::count(codes.begin(), codes.end(), c));
    }
    bridge_playback_param playback()
    {
        bridge_playback_param p;
        p.on_frame = &sink::on_frame;
        p.on_state = &sink::on_state;
        p.user = this;
        return p;
    }
    bridge_live_param live(int channel = 0)
    {
        bridge_live_param p;
        p.channel = channel;
        p.on_frame = &sink::on_frame;
        p.on_state = &sink::on_state;
        p.user = this;
        return p;
    }
};

// The clients' reconnect delay shortened for the guard's life.
struct short_reconnect {
    std::chrono::milliseconds saved = rtsp::settings().reconnect_delay;
    explicit short_reconnect(int ms) { rtsp::settings().reconnect_delay = std::chrono::milliseconds(ms); }
    ~short_reconnect() { rtsp::settings().reconnect_delay = saved; }
    short_reconnect(const short_reconnect &) = delete;
    short_reconnect &operator=(const short_reconnect &) = delete;
};

void expect_decodable(sink &s)
{
    std::lock_guard<std::mutex> g(s.lock);
    rtsp_test::video_decoder dec(rtsp_test::media_kind::h264);
    for (const auto &f : s.frames) {
        if (f[4] == 'A')
            continue;
        uint32_t len = 0;
        std::memcpy(&len, &f[12], 4);
        ASSERT_EQ(len + 40, f.size());
        EXPECT_TRUE(dec.feed(f.data() + 40, f.size() - 40));
    }
    EXPECT_GT(dec.decoded(), 0);
}

} // namespace

TEST(RtspUrl, SplitForms)
{
    struct Case {
        std::string url;
        bool ok;
        std::string host, port, target;
    } cases[] = {
        {"rtsp://10.0.0.5/Streaming/Channels/101", true, "10.0.0.5", "", "/Streaming/Channels/101"},
        {"rtsp://admin:pw@cam.local:8554/live?channel=1&subtype=0", true, "cam.local", "8554", "/live?channel=1&subtype=0"},
        {"rtsp://[fe80::1]:554/x", true, "fe80::1", "554", "/x"},
        {"rtsp://host", true, "host", "", "/"},
        {"rtsp://host:12a/x", false, "", "", ""},
        {"no scheme", false, "", "", ""},
    };
    for (const auto &c : cases) {
        std::string h, p, t;
        EXPECT_EQ(split_rtsp_url(c.url, h, p, t), c.ok) << c.url;
        if (c.ok) {
            EXPECT_EQ(h, c.host) << c.url;
            EXPECT_EQ(p, c.port) << c.url;
            EXPECT_EQ(t, c.target) << c.url;
        }
    }
}

TEST(RtspBridge, LiveStreamOfADeviceChannel)
{
    rtsp_test::rtsp_server server;
    ASSERT_TRUE(server.start());
    auto owner = std::make_shared<fake_owner>();
    owner->uri = "rtsp://127.0.0.1:" + std::to_string(server.port()) + "/h264pcma";
    sink s;
    auto bridge = std::make_shared<rtsp_live>(owner);
    bridge->start_live(s.live());
    EXPECT_FALSE(bridge->dual());
    EXPECT_TRUE(yd::test::waitUntil([&] { return s.frame_count() >= 10 && s.has_code(code_stream_param); }, 8000));
    EXPECT_TRUE(s.has_code(code_connected));
    EXPECT_TRUE(bridge->set_command(&s));
    EXPECT_FALSE(bridge->set_command(nullptr));
    bridge->stop();
    EXPECT_FALSE(bridge->set_command(&s));
    expect_decodable(s);
}

TEST(RtspBridge, UriOnAnotherHostRacesTwoConnections)
{
    rtsp_test::rtsp_server server;
    ASSERT_TRUE(server.start());
    auto owner = std::make_shared<fake_owner>();
    owner->addr = "127.0.0.1";
    owner->uri = "rtsp://localhost:" + std::to_string(server.port()) + "/h264-unshared";
    sink s;
    auto bridge = std::make_shared<rtsp_live>(owner);
    bridge->start_live(s.live());
    EXPECT_TRUE(bridge->dual());
    EXPECT_TRUE(yd::test::waitUntil([&] { return s.frame_count() >= 10; }, 8000));
    bridge->stop();
    expect_decodable(s);
}

// A stream URI naming another host (127.0.0.2 is loopback too) races a
// second connection there, but the device's credentials stay with the
// device's own address: that host asks for them, by digest or Basic, and gets
// no answer, whatever the device allows. Its refusal is not the device's and
// is not reported; the device's stream plays.
TEST(RtspBridge, TheOtherHostOfARaceGetsNoCredentials)
{
    rtsp_test::rtsp_server server({"--auth", "digest", "--user", "admin", "--password", "Cam-pw-77"});
    ASSERT_TRUE(server.start());
    const std::string port = std::to_string(server.port());
    struct Case {
        const char *name;
        const char *challenge;
        bool basic_allowed;
    } cases[] = {
        {"digest asked", "Digest realm=\"elsewhere\", nonce=\"0123456789abcdef\"", false},
        {"basic asked", "Basic realm=\"elsewhere\"", false},
        {"basic asked of a device allowed basic", "Basic realm=\"elsewhere\"", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The same port on the other host: the first connection takes the
        // URI's port to the device's address.
        rtsp_test::challenging_peer other("127.0.0.2", server.port(), c.challenge);
        ASSERT_TRUE(other.listening());
        auto owner = std::make_shared<fake_owner>();
        owner->user_name = "admin";
        owner->pass = "Cam-pw-77";
        owner->basic = c.basic_allowed;
        owner->uri = "rtsp://127.0.0.2:" + port + "/h264";
        sink s;
        auto bridge = std::make_shared<rtsp_live>(owner);
        bridge->start_live(s.live());
        EXPECT_TRUE(bridge->dual());
        const auto requests = [&] {
            const std::string r = other.received();
            size_t n = 0;
            for (size_t at = r.find("CSeq:"); at != std::string::npos; at = r.find("CSeq:", at + 1))
                ++n;
            return n;
        };
        EXPECT_TRUE(yd::test::waitUntil([&] { return requests() >= 2; }, 8000)) << other.received();
        EXPECT_TRUE(yd::test::waitUntil([&] { return s.frame_count() >= 10 && s.has_code(code_connected); }, 8000));
        bridge->stop();
        const std::string got = other.received();
        EXPECT_EQ(got.find("Authorization"), std::string::npos) << got;
        EXPECT_EQ(got.find("Cam-pw-77"), std::string::npos) << got;
        EXPECT_FALSE(s.has_code(code_credentials));
        expect_decodable(s);
    }
}

// Whichever of the two connections gets the first picture, the caller learns
// that the stream is up and what it carries, and can steer it.
TEST(RtspBridge, TheWinnerOfTheTwoConnectionsReportsItsStream)
{
    rtsp_test::rtsp_server server; // listens on 127.0.0.1 only
    ASSERT_TRUE(server.start());
    const std::string port = std::to_string(server.port());
    struct Case {
        const char *name;
        std::string device_address; // the first connection goes here
        std::string uri_host;       // the second one here
    } cases[] = {
        {"first connection wins", "127.0.0.1", "127.0.0.4"},
        {"second connection wins", "127.0.0.3", "127.0.0.1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto owner = std::make_shared<fake_owner>();
        owner->addr = c.device_address;
        owner->uri = "rtsp://" + c.uri_host + ":" + port + "/h264pcma";
        sink s;
        auto bridge = std::make_shared<rtsp_live>(owner);
        bridge->start_live(s.live());
        EXPECT_TRUE(bridge->dual());
        EXPECT_TRUE(yd::test::waitUntil(
            [&] { return s.frame_count() >= 10 && s.has_code(code_connected) && s.has_code(code_stream_param); },
            8000));
        EXPECT_EQ(s.code_count(code_connected), 1u);
        EXPECT_TRUE(s.has_code(code_stream_param));
        EXPECT_TRUE(bridge->set_command(&s));
        bridge->stop();
        EXPECT_FALSE(bridge->set_command(&s));
        expect_decodable(s);
    }
}

TEST(RtspBridge, UrlLiveUsesTheConfiguredPortAndReportsOpening)
{
    rtsp_test::rtsp_server server;
    ASSERT_TRUE(server.start());
    auto owner = std::make_shared<fake_owner>();
    owner->configured_port = server.port();
    sink s;
    auto bridge = std::make_shared<rtsp_live>(owner);
    // The URL's own port is not used.
    bridge->start_url_live(s.live(), "rtsp://127.0.0.1:1/h264");
    {
        std::lock_guard<std::mutex> g(s.lock);
        ASSERT_FALSE(s.codes.empty());
        EXPECT_EQ(s.codes[0], code_opening);
    }
    EXPECT_TRUE(yd::test::waitUntil([&] { return s.frame_count() >= 5; }, 8000));
    bridge->stop();
}

// Without a port of the caller's, the URL's own port is where the stream is.
TEST(RtspBridge, UrlLiveWithoutAConfiguredPortUsesTheUrlsPort)
{
    rtsp_test::rtsp_server server;
    ASSERT_TRUE(server.start());
    auto owner = std::make_shared<fake_owner>(); // no configured port
    sink s;
    auto bridge = std::make_shared<rtsp_live>(owner);
    bridge->start_url_live(s.live(), "rtsp://127.0.0.1:" + std::to_string(server.port()) + "/h264");
    EXPECT_TRUE(yd::test::waitUntil([&] { return s.frame_count() >= 5 && s.has_code(code_connected); }, 8000));
    bridge->stop();
    EXPECT_TRUE(s.has_code(code_connected));
}

// Refused credentials end a stream for good, live or replayed, and are
// reported once, each with its own code.
TEST(RtspBridge, RejectedCredentialsReport104OrForAReplay300)
{
    rtsp_test::rtsp_server server({"--auth", "digest", "--user", "admin", "--password", "right"});
    ASSERT_TRUE(server.start());
    auto owner = std::make_shared<fake_owner>();
    owner->user_name = "admin";
    owner->pass = "wrong";
    owner->uri = "rtsp://127.0.0.1:" + std::to_string(server.port()) + "/h264";
    for (const bool replay : {false, true}) {
        SCOPED_TRACE(replay ? "replay" : "live");
        const int code = replay ? code_replay_refused : code_credentials;
        sink s;
        auto bridge = std::make_shared<rtsp_live>(owner);
        if (replay)
            bridge->start_playback(s.playback(), owner->uri);
        else
            bridge->start_live(s.live());
        EXPECT_TRUE(yd::test::waitUntil([&] { return s.has_code(code); }, 8000));
        bridge->stop();
        EXPECT_EQ(s.frame_count(), 0u);
        EXPECT_EQ(s.code_count(code), 1u);
    }
}

// A stream the device has no URI for (the sub stream of a one-profile
// camera, the mobile stream of a two-profile one) opens nothing, and its
// caller hears so once, after the start returned: the cell said nothing and
// never opened. A replay without address ends with 305.
TEST(RtspBridge, NoUriOpensNothingAndSaysSo)
{
    struct Case {
        const char *name;
        bool replay;
        int code;
    } cases[] = {
        {"live stream out of the device's range", false, code_link_lost},
        {"replay without address", true, code_replay_lost},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto owner = std::make_shared<fake_owner>();
        sink s;
        auto bridge = std::make_shared<rtsp_live>(owner);
        if (c.replay)
            bridge->start_playback(s.playback(), std::string());
        else
            bridge->start_live(s.live(5)); // channel out of range: no URI
        EXPECT_FALSE(bridge->is_running());
        EXPECT_TRUE(yd::test::waitUntil([&] { return s.has_code(c.code); }, 5000));
        // Nothing more comes.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        bridge->stop();
        std::lock_guard<std::mutex> g(s.lock);
        EXPECT_EQ(s.codes, std::vector<int>{c.code});
        EXPECT_TRUE(s.frames.empty());
    }
}

// A stream URI naming another host races two connections; when neither
// ever gets a picture (the device's RTSP port not forwarded, the other host
// unreachable or asking for credentials it is not given) the caller hears
// 203 each time both have failed, as a single connection's caller does,
// instead of a cell that spins for ever.
TEST(RtspBridge, ARaceBothOfWhoseConnectionsFailReports203)
{
    const short_reconnect delay(200);
    const int port = yd::test::freeTcpPort();
    struct Case {
        const char *name;
        const char *device_address;
        const char *uri_host;
        bool other_challenges;
    } cases[] = {
        {"neither host answers", "127.0.0.3", "127.0.0.4", false},
        {"the other host asks for credentials, the device does not answer", "127.0.0.3", "127.0.0.2", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<rtsp_test::challenging_peer> other;
        if (c.other_challenges) {
            other.reset(new rtsp_test::challenging_peer(c.uri_host, port, "Basic realm=\"elsewhere\""));
            ASSERT_TRUE(other->listening());
        }
        auto owner = std::make_shared<fake_owner>();
        owner->addr = c.device_address;
        owner->user_name = "admin";
        owner->pass = "pw";
        owner->uri = "rtsp://" + std::string(c.uri_host) + ":" + std::to_string(port) + "/h264";
        sink s;
        auto bridge = std::make_shared<rtsp_live>(owner);
        bridge->start_live(s.live());
        EXPECT_TRUE(bridge->dual());
        EXPECT_TRUE(yd::test::waitUntil([&] { return s.code_count(code_link_lost) >= 2; }, 8000));
        bridge->stop();
        EXPECT_FALSE(s.has_code(code_connected));
        EXPECT_FALSE(s.has_code(code_credentials)) << "the other host's refusal is not the device's";
        EXPECT_EQ(s.frame_count(), 0u);
    }
}

namespace {

// A caller whose first state report either stops the bridge itself, or
// blocks until another thread has called a stop of the bridge and then
// watches for a while whether that stop returns under it.
struct reporting_caller {
    std::shared_ptr<rtsp_live> bridge;
    bool stop_inside = false;
    std::atomic<bool> entered{false}, left{false}, stop_called{false}, stop_returned{false};
    std::atomic<bool> returned_under_callback{false};
    std::atomic<int> reports{0}, late{0};
    static void on_state(int, void *user)
    {
        auto *c = static_cast<reporting_caller *>(user);
        if (c->stop_returned)
            ++c->late;
        if (c->reports++ > 0)
            return;
        c->entered = true;
        if (c->stop_inside) {
            c->bridge->stop();
            c->stop_returned = true;
        } else {
            yd::test::waitUntil([c] { return c->stop_called.load(); }, 8000);
            // A stop that does not wait for this report returns well within this.
            if (yd::test::waitUntil([c] { return c->stop_returned.load(); }, 300))
                c->returned_under_callback = true;
        }
        c->left = true;
    }
};

} // namespace

// No state report reaches the caller once stop() has returned: a stop waits
// for a report in progress, and one from inside a report does not wait on itself.
TEST(RtspBridge, StopEndsTheStateReports)
{
    rtsp_test::rtsp_server server;
    ASSERT_TRUE(server.start());
    auto owner = std::make_shared<fake_owner>();
    owner->uri = "rtsp://127.0.0.1:" + std::to_string(server.port()) + "/h264";
    for (const bool inside : {false, true}) {
        SCOPED_TRACE(inside ? "stop from inside a report" : "stop from another thread");
        reporting_caller c;
        c.stop_inside = inside;
        c.bridge = std::make_shared<rtsp_live>(owner);
        bridge_live_param p;
        p.on_state = &reporting_caller::on_state;
        p.user = &c;
        c.bridge->start_live(p);
        ASSERT_TRUE(yd::test::waitUntil([&] { return c.entered.load(); }, 8000));
        if (!inside) {
            std::thread stopper([&] {
                c.stop_called = true;
                c.bridge->stop();
                c.stop_returned = true;
            });
            stopper.join();
        }
        ASSERT_TRUE(yd::test::waitUntil([&] { return c.left.load(); }, 8000));
        EXPECT_FALSE(c.returned_under_callback);
        EXPECT_FALSE(c.bridge->is_running());
        c.bridge->stop();
        EXPECT_EQ(c.reports, 1);
        EXPECT_EQ(c.late, 0);
    }
}

// A lost link: a live stream reconnects and goes on, while a replay reports
// the loss once and stays closed, since a new session would play its range
// from the start again on a fresh time base.
TEST(RtspBridge, LostLinkReconnectsALiveStreamButEndsAReplay)
{
    const short_reconnect delay(50);
    struct Case {
        const char *name;
        bool replay;
        int open_code, lost_code;
    } cases[] = {
        {"live", false, code_connected, code_link_lost},
        {"replay", true, code_replay_open, code_replay_lost},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        rtsp_test::rtsp_server server;
        ASSERT_TRUE(server.start());
        const int port = server.port();
        auto owner = std::make_shared<fake_owner>();
        owner->uri = "rtsp://127.0.0.1:" + std::to_string(port) + "/h264";
        sink s;
        auto bridge = std::make_shared<rtsp_live>(owner);
        if (c.replay)
            bridge->start_playback(s.playback(), owner->uri + "?starttime=2024-3-5T8:0:0Z&endtime=2024-3-5T9:0:0Z");
        else
            bridge->start_live(s.live());
        ASSERT_TRUE(yd::test::waitUntil([&] { return s.frame_count() >= 5 && s.has_code(c.open_code); }, 8000));

        server.kill();
        ASSERT_TRUE(yd::test::waitUntil([&] { return s.has_code(c.lost_code); }, 8000));
        ASSERT_TRUE(server.start(port));
        const size_t before = s.frame_count();
        // Many reconnect delays: a live stream is back well within them.
        EXPECT_EQ(yd::test::waitUntil([&] { return s.frame_count() > before; }, c.replay ? 1000 : 8000), !c.replay);
        bridge->stop();
        if (c.replay) {
            EXPECT_EQ(s.code_count(code_replay_lost), 1u);
            EXPECT_EQ(s.code_count(code_replay_open), 1u) << "opened once, never again";
            EXPECT_FALSE(s.has_code(code_link_lost) || s.has_code(code_connected)) << "no live codes for a replay";
        }
    }
}

namespace {

// A replay's caller that records its reports; with `stop_during_loss` its
// first report waits until the session's loss has begun to stop the bridge,
// then stops the bridge itself, as a caller may at any moment.
struct loss_caller {
    std::shared_ptr<rtsp_live> bridge;
    bool stop_during_loss = false;
    std::atomic<bool> entered{false}, left{false}, stop_returned{false};
    std::atomic<int> lost{0}, late{0};
    static void on_state(int code, void *user)
    {
        auto *c = static_cast<loss_caller *>(user);
        if (c->stop_returned)
            ++c->late;
        if (code == code_replay_lost)
            ++c->lost;
        if (c->entered.exchange(true))
            return;
        if (c->stop_during_loss) {
            yd::test::waitUntil([c] { return !c->bridge->is_running(); }, 8000);
            c->bridge->stop();
            c->stop_returned = true;
        }
        c->left = true;
    }
};

} // namespace

// A replay whose device session is lost reports 305 once; not at all when
// the caller's own stop returned first, even while the loss was under way.
TEST(RtspBridge, ALostSessionEndsAReplayOnceAndNeverAfterItsStop)
{
    rtsp_test::rtsp_server server;
    ASSERT_TRUE(server.start());
    auto owner = std::make_shared<fake_owner>();
    owner->uri = "rtsp://127.0.0.1:" + std::to_string(server.port()) + "/h264";
    for (const bool stop_during_loss : {false, true}) {
        SCOPED_TRACE(stop_during_loss ? "caller stops during the loss" : "nobody stops");
        loss_caller c;
        c.stop_during_loss = stop_during_loss;
        c.bridge = std::make_shared<rtsp_live>(owner);
        bridge_playback_param p;
        p.on_state = &loss_caller::on_state;
        p.user = &c;
        c.bridge->start_playback(p, owner->uri);
        ASSERT_TRUE(yd::test::waitUntil([&] { return c.entered.load(); }, 8000));
        // The device session's thread; it returns once the caller's report has ended.
        std::thread session([&] { c.bridge->stop_for_lost_session(); });
        session.join();
        ASSERT_TRUE(c.left.load());
        c.bridge->stop_for_lost_session(); // a second loss of the same session
        EXPECT_FALSE(c.bridge->is_running());
        c.bridge->stop();
        EXPECT_EQ(c.late.load(), 0) << "a report after the caller's stop returned";
        EXPECT_EQ(c.lost.load(), stop_during_loss ? 0 : 1);
    }
}

// A replay the server ends (an RTCP BYE after its last picture) hands out
// every picture, the last one included, then the end-of-stream marker and
// 305, at once: not after the link's 10 s watchdog.
TEST(RtspBridge, ReplayEndedByTheServerDeliversEveryPictureThenTheEndMarker)
{
    const int pictures = 25;
    rtsp_test::rtsp_server server({"--clip-frames", QString::number(pictures)});
    ASSERT_TRUE(server.start());
    auto owner = std::make_shared<fake_owner>();
    owner->uri = "rtsp://127.0.0.1:" + std::to_string(server.port()) + "/clip";
    sink s;
    auto bridge = std::make_shared<rtsp_live>(owner);
    bridge->start_playback(s.playback(), owner->uri + "?starttime=2024-3-5T8:0:0Z&endtime=2024-3-5T8:0:1Z");
    // The clip lasts one second; the watchdog would take ten after it.
    ASSERT_TRUE(yd::test::waitUntil([&] { return s.has_code(code_replay_lost); }, 6000));
    bridge->stop();
    std::lock_guard<std::mutex> g(s.lock);
    // The server's pipeline loses its first picture while it starts up;
    // every other one arrives, the last included.
    EXPECT_GE(s.frames.size(), size_t(pictures - 1));
    rtsp_test::video_decoder dec(rtsp_test::media_kind::h264);
    for (const auto &f : s.frames)
        EXPECT_TRUE(dec.feed(f.data() + 40, f.size() - 40));
    ASSERT_EQ(s.markers.size(), 1u);
    const auto lost = std::find(s.codes.begin(), s.codes.end(), int(code_replay_lost));
    EXPECT_EQ(s.markers[0], size_t(lost - s.codes.begin())) << "the marker comes right before 305";
    EXPECT_EQ(std::count(s.codes.begin(), s.codes.end(), int(code_replay_lost)), 1);
    EXPECT_EQ(std::count(s.codes.begin(), s.codes.end(), int(code_replay_open)), 1);
}

namespace {

// The three ways a stream starts, each with a URL that does not parse, and
// the failure its caller hears of: a replay's failed open (305), a live
// stream's failure (203).
struct unparsable_start {
    const char *name;
    std::function<void(rtsp_live &, fake_owner &, sink &)> start;
    int failure;
};

std::vector<unparsable_start> unparsable_starts()
{
    const std::string replay = "no scheme?starttime=2024-3-5T8:0:0Z&endtime=2024-3-5T8:0:1Z";
    const std::string bad_port = "rtsp://127.0.0.1:12a/x";
    return {
        {"replay", [=](rtsp_live &b, fake_owner &, sink &s) { b.start_playback(s.playback(), replay); },
         code_replay_lost},
        {"replay, bad port",
         [=](rtsp_live &b, fake_owner &, sink &s) { b.start_playback(s.playback(), bad_port + "?starttime=x"); },
         code_replay_lost},
        {"channel live",
         [=](rtsp_live &b, fake_owner &o, sink &s) {
             o.uri = bad_port;
             b.start_live(s.live());
         },
         code_link_lost},
        {"URL live", [=](rtsp_live &b, fake_owner &, sink &s) { b.start_url_live(s.live(), "no scheme/live"); },
         code_link_lost},
    };
}

} // namespace

// A URL that does not parse opens nothing, and the caller hears of the failure
// once, after the start returned, with no marker: the stream did not end, it
// never began. A URL live stream does not report that it is opening either.
TEST(RtspBridge, UnparsableUrlReportsTheFailedOpen)
{
    for (const unparsable_start &k : unparsable_starts()) {
        SCOPED_TRACE(k.name);
        auto owner = std::make_shared<fake_owner>();
        sink s;
        auto bridge = std::make_shared<rtsp_live>(owner);
        k.start(*bridge, *owner, s);
        EXPECT_FALSE(bridge->is_running());
        ASSERT_TRUE(yd::test::waitUntil([&] { return s.has_code(k.failure); }, 5000));
        bridge->stop();
        std::lock_guard<std::mutex> g(s.lock);
        EXPECT_EQ(s.codes, std::vector<int>{k.failure});
        EXPECT_TRUE(s.frames.empty());
        EXPECT_TRUE(s.markers.empty());
    }
}

// The failed open of an unparsable URL is queued; what happens before it runs
// decides whether it still goes out. The caller's stop or new start voids it
// (a new start brings its own), a loss of the device session does not: the
// stream never opened, so nothing else would tell the caller.
TEST(RtspBridge, QueuedFailedOpenIsVoidOnlyForTheCaller)
{
    struct Case {
        const char *name;
        bool start_again, stop, lose_session;
        size_t failures;
    } cases[] = {
        {"nothing", false, false, false, 1},
        {"the caller stops", false, true, false, 0},
        {"the caller starts again", true, false, false, 1},
        {"the device session is lost", false, false, true, 1},
    };
    for (const unparsable_start &k : unparsable_starts()) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(k.name) + ": " + c.name);
            auto owner = std::make_shared<fake_owner>();
            sink s;
            auto bridge = std::make_shared<rtsp_live>(owner);
            // Hold the bridges' callback thread while the start and what
            // follows it run.
            std::promise<void> held, release;
            auto released = release.get_future().share();
            boost::asio::post(hl::make_global_strand(), [&held, released] {
                held.set_value();
                released.wait();
            });
            held.get_future().wait();
            k.start(*bridge, *owner, s);
            if (c.start_again)
                k.start(*bridge, *owner, s);
            if (c.stop)
                bridge->stop();
            if (c.lose_session)
                bridge->stop_for_lost_session();
            release.set_value();
            // Everything queued before this has run once it does.
            std::promise<void> drained;
            boost::asio::post(hl::make_global_strand(), [&drained] { drained.set_value(); });
            ASSERT_EQ(drained.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
            bridge->stop();
            EXPECT_EQ(s.code_count(k.failure), c.failures);
            std::lock_guard<std::mutex> g(s.lock);
            EXPECT_EQ(s.codes.size(), c.failures);
            EXPECT_TRUE(s.markers.empty());
        }
    }
}
