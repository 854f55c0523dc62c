// Device sessions: notification parsing, the notification listener, login,
// keep-alive and events, with shortened periods.

#include "callback_recorder.h"
#include "device.h"
#include "notify_listener.h"
#include "onvif_sim.h"
#include "test_support.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>
#include <cstring>
#include <future>
#include <thread>
#include <utility>

using namespace onvif_test;
using namespace std::chrono_literals;

namespace {

std::string message(const char *utc, const char *value, const char *source = "1") {
    return std::string("<wsnt:Message><tt:Message UtcTime=\"") + utc +
           "\" PropertyOperation=\"Changed\"><tt:Source><tt:SimpleItem Name=\"VideoSourceToken\" Value=\"" + source +
           "\"/></tt:Source><tt:Data><tt:SimpleItem Name=\"State\" Value=\"" + value +
           "\"/></tt:Data></tt:Message></wsnt:Message>";
}

yd_onvifs::session_timing fast() {
    yd_onvifs::session_timing t;
    t.login_period = 300ms;
    t.event_period = 100ms;
    t.probe_timeout = 2000ms;
    return t;
}

// A session with the short periods on the simulator at 127.0.0.1, reporting to `rec`.
std::shared_ptr<yd_onvifs::device> startSession(OnvifSim &sim, Recorder &rec) {
    auto dev = std::make_shared<yd_onvifs::device>(fast());
    dev->start(rec.param("127.0.0.1", sim.port()));
    return dev;
}

// Has the simulated device send one motion alarm of `source`; the type and
// channel of the alarm the session then reports, {-1, -1} when none came.
std::pair<int, int> motionAlarm(OnvifSim &sim, Recorder &rec, const char *source) {
    const size_t before = rec.alarms.size();
    sim.command("notify", {{"messages", QJsonArray{QJsonObject{{"topic", "tns1:VideoSource/MotionAlarm"},
                                                               {"utc", "2024-05-06T07:08:09Z"},
                                                               {"source", source}}}}});
    if (!rec.waitFor([&] { return rec.alarms.size() > before; }))
        return {-1, -1};
    std::lock_guard<std::mutex> g(rec.lock);
    return {rec.alarms.back().first, rec.alarms.back().second.channel};
}

// Waits for the first two status reports (the login attempt and its outcome).
bool loggedIn(Recorder &rec) {
    return rec.waitFor([&] { return rec.statuses.size() >= 2; });
}

struct Target : yd_onvifs::notification_target {
    std::mutex lock;
    std::condition_variable cv;
    std::vector<std::pair<std::string, std::string>> got;
    void on_notification(const char *topic, size_t tl, const char *msg, size_t ml) override {
        std::lock_guard<std::mutex> g(lock);
        got.emplace_back(std::string(topic, tl), std::string(msg, ml));
        cv.notify_all();
    }
    bool waitCount(size_t n) {
        std::unique_lock<std::mutex> g(lock);
        return cv.wait_for(g, 5s, [&] { return got.size() >= n; });
    }
};

// Sends `parts` to 127.0.0.1:port one after the other and returns the answer.
std::string post(uint16_t port, const std::vector<std::string> &parts) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval tv{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        ::close(fd);
        return "connect failed";
    }
    for (const auto &p : parts) {
        ::send(fd, p.data(), p.size(), MSG_NOSIGNAL);
        // Let the listener see each part as a read of its own.
        fd_set r;
        FD_ZERO(&r);
        FD_SET(fd, &r);
        timeval small{0, 30000};
        ::select(fd + 1, &r, nullptr, nullptr, &small);
    }
    std::string answer;
    char buf[512];
    ssize_t n;
    while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0)
        answer.append(buf, static_cast<size_t>(n));
    ::close(fd);
    return answer;
}

std::string notifyBody(const std::vector<std::string> &topics) {
    std::string body = "<s:Envelope><s:Body><wsnt:Notify>";
    for (const auto &t : topics)
        body += "<wsnt:NotificationMessage><wsnt:Topic Dialect=\"x\">" + t + "</wsnt:Topic>" +
                message("2024-05-06T07:08:09Z", "true") + "</wsnt:NotificationMessage>";
    return body + "</wsnt:Notify></s:Body></s:Envelope>";
}

// The running listener with `target` registered for 127.0.0.1, the address
// every POST of these tests comes from.
std::shared_ptr<yd_onvifs::notify_listener> listenerFor(const std::shared_ptr<Target> &target) {
    yd_onvifs::io_service_start();
    auto l = yd_onvifs::listener();
    l->start();
    EXPECT_TRUE(l->register_target("127.0.0.1", target));
    return l;
}

// The whole POST of a device that notifies `topics`.
std::string notifyRequest(const std::vector<std::string> &topics) {
    const std::string body = notifyBody(topics);
    return "POST /onvif_notify_server HTTP/1.1\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

} // namespace

TEST(SessionNotification, TopicsTimesAndStatesBecomeAlarms) {
    struct Case {
        const char *topic;
        std::string msg;
        int code;
        int state;
    } cases[] = {
        {"tns1:VideoSource/MotionAlarm", message("2024-05-06T07:08:09Z", "true"), 191, 1},
        {"tns1:VideoSource/MotionAlarm", message("2024-05-06T07:08:09Z", "false"), 191, 0},
        {"tns1:RuleEngine/CellMotionDetector/Motion", message("2024-05-06T07:08:09Z", "true"), 191, 1},
        {"tns1:VideoSource/SignalLoss", message("2024-05-06T07:08:09Z", "true"), 189, 1},
        {"tns1:IntelligentAnalysis/PerimeterAlarm", message("2024-05-06T07:08:09Z", "true"), 215, 1},
        {"tns1:Bright/ImagingService", message("2024-05-06T07:08:09Z", "true"), 207, 1},
        {"tns1:VideoSource/MotionAlarm/Extra", message("2024-05-06T07:08:09Z", "true"), 0, 0},
        {"tns1:VideoSource/MotionAlarm", message("yesterday", "true"), 0, 0},
        {"tns1:VideoSource/MotionAlarm", "<wsnt:Message/>", 0, 0},
    };
    for (const Case &c : cases) {
        onvif_alarm a{};
        EXPECT_EQ(yd_onvifs::parse_notification(c.topic, std::strlen(c.topic), c.msg.data(), c.msg.size(), &a), c.code)
            << c.topic << " " << c.msg;
        if (c.code) {
            EXPECT_EQ(a.state, c.state);
            EXPECT_EQ(a.year, 2024);
            EXPECT_EQ(a.month, 5);
            EXPECT_EQ(a.day, 6);
            EXPECT_EQ(a.hour, 7);
            EXPECT_EQ(a.minute, 8);
            EXPECT_EQ(a.second, 9);
            // The usual source item gives channel 0 (its text starts with a space).
            EXPECT_EQ(a.channel, 0);
        }
    }
    EXPECT_EQ(yd_onvifs::parse_notification("", 0, "x", 1, nullptr), 0);
}

TEST(SessionNotification, RequestFraming) {
    const std::string body = "0123456789";
    struct Case {
        const char *name;
        std::string request;
        size_t capacity;
        yd_onvifs::frame_result expected;
    } cases[] = {
        {"whole", "POST / HTTP/1.1\r\nContent-Length: 10\r\n\r\n" + body, 10240, yd_onvifs::frame_result::complete},
        {"lower-case header", "POST / HTTP/1.1\r\ncontent-length: 10\r\n\r\n" + body, 10240, yd_onvifs::frame_result::complete},
        {"body still coming", "POST / HTTP/1.1\r\nContent-Length: 10\r\n\r\n01234", 10240, yd_onvifs::frame_result::read_more},
        {"headers only, long body coming", "POST / HTTP/1.1\r\nContent-Length: 5000\r\n\r\n", 10240, yd_onvifs::frame_result::read_more},
        {"headers incomplete", "POST / HTTP/1.1\r\nContent-Le", 10240, yd_onvifs::frame_result::read_more},
        {"no length", "POST / HTTP/1.1\r\n\r\n" + body, 10240, yd_onvifs::frame_result::invalid},
        {"zero length", "POST / HTTP/1.1\r\nContent-Length: 0\r\n\r\n", 10240, yd_onvifs::frame_result::invalid},
        {"body longer than length", "POST / HTTP/1.1\r\nContent-Length: 4\r\n\r\n" + body, 10240, yd_onvifs::frame_result::invalid},
        {"body cannot fit", "POST / HTTP/1.1\r\nContent-Length: 20000\r\n\r\n", 10240, yd_onvifs::frame_result::invalid},
        {"full without headers end", std::string(10239, 'a'), 10240, yd_onvifs::frame_result::invalid},
    };
    for (const Case &c : cases) {
        const char *b = nullptr;
        size_t len = 0;
        EXPECT_EQ(yd_onvifs::frame_notify_request(c.request.c_str(), c.request.size(), c.capacity, &b, &len), c.expected)
            << c.name;
        if (c.expected == yd_onvifs::frame_result::complete) {
            EXPECT_EQ(std::string(b, len), body) << c.name;
        }
    }
}

TEST(SessionNotification, SplitKeepsOrderAndWholeMessages) {
    const std::string body = notifyBody({"tns1:A", "tns1:B"});
    auto items = yd_onvifs::split_notifications(body.data(), body.size());
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].first, "tns1:A");
    EXPECT_EQ(items[1].first, "tns1:B");
    EXPECT_EQ(items[0].second.rfind("<wsnt:Message>", 0), 0u);
    EXPECT_NE(items[0].second.find("</wsnt:Message>"), std::string::npos);
}

TEST(SessionNotification, ChannelStatusReport) {
    nvc_dev dev{};
    nvc_capabilities caps{};
    nvc_cap_device d{};
    nvc_channel_entry table[3] = {};
    table[0].filled = 1;
    table[2].filled = 1;
    d.video_source_count = 3;
    d.current_channels = table;
    caps.device = &d;
    dev.capabilities = &caps;
    EXPECT_EQ(yd_onvifs::channel_status_json(&dev, 3), "{\"data\":[{\"ChnStatus\":2},{\"ChnStatus\":0},{\"ChnStatus\":2}]}");
    EXPECT_EQ(yd_onvifs::channel_status_json(nullptr, 2), "{\"data\":[{\"ChnStatus\":0},{\"ChnStatus\":0}]}");
}

TEST(NotifyListener, AnswersEachRequestAcceptsSplitBodiesAndRestarts) {
    auto target = std::make_shared<Target>();
    auto l = listenerFor(target);
    const uint16_t port = l->local_port();
    ASSERT_NE(port, 0);

    const std::string body = notifyBody({"tns1:A", "tns1:B"});
    const std::string head = "POST /onvif_notify_server HTTP/1.1\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    EXPECT_EQ(post(port, {head + body}).rfind("HTTP/1.1 200", 0), 0u);
    ASSERT_TRUE(target->waitCount(2));
    // Headers first and the longer body later: still delivered.
    EXPECT_EQ(post(port, {head, body.substr(0, 100), body.substr(100)}).rfind("HTTP/1.1 200", 0), 0u);
    ASSERT_TRUE(target->waitCount(4));
    EXPECT_EQ(target->got[2].first, "tns1:A");
    // A broken request is answered too, and nothing is dispatched.
    EXPECT_EQ(post(port, {"POST / HTTP/1.1\r\nContent-Length: 0\r\n\r\n"}).rfind("HTTP/1.1 400", 0), 0u);

    // One subscriber going does not stop the others.
    auto other = std::make_shared<Target>();
    ASSERT_TRUE(l->register_target("10.0.0.1", other));
    EXPECT_EQ(l->unregister_target("10.0.0.1"), 1u);

    // Stop and start again: the same port accepts once more.
    l->stop();
    EXPECT_FALSE(l->register_target("10.0.0.2", other));
    l->start();
    ASSERT_TRUE(yd::test::waitUntil([&] { return post(port, {head + body}).rfind("HTTP/1.1 200", 0) == 0; }, 5000));
    ASSERT_TRUE(target->waitCount(6));
    EXPECT_EQ(l->unregister_target("127.0.0.1"), 0u);
}

// A session that ended without unregistering (its subscription failed, or it
// stopped before its first renewal) leaves its address behind; the next
// session for that device must still receive its notifications.
TEST(NotifyListener, ASessionThatIsGoneDoesNotKeepItsAddress) {
    auto gone = std::make_shared<Target>();
    auto l = listenerFor(gone);
    gone.reset();
    auto next = std::make_shared<Target>();
    ASSERT_TRUE(l->register_target("127.0.0.1", next));
    // A living registration is not replaced by a second one.
    auto third = std::make_shared<Target>();
    l->register_target("127.0.0.1", third);

    EXPECT_EQ(post(l->local_port(), {notifyRequest({"tns1:A"})}).rfind("HTTP/1.1 200", 0), 0u);
    EXPECT_TRUE(next->waitCount(1));
    EXPECT_TRUE(third->got.empty());
    EXPECT_EQ(l->unregister_target("127.0.0.1"), 0u);
}

// Connects to 127.0.0.1:port and sends nothing; -1 when the connection fails.
int idleConnection(uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// True when the listener has closed `fd` (end of stream within `ms`).
bool closedByPeer(int fd, int ms) {
    fd_set r;
    FD_ZERO(&r);
    FD_SET(fd, &r);
    timeval tv{ms / 1000, (ms % 1000) * 1000};
    if (::select(fd + 1, &r, nullptr, nullptr, &tv) != 1)
        return false;
    char c;
    return ::recv(fd, &c, 1, 0) <= 0;
}

TEST(NotifyListener, IdleConnectionsAreClosedAndCannotCrowdOutDevices) {
    auto target = std::make_shared<Target>();
    auto l = listenerFor(target);
    l->set_limits(std::chrono::milliseconds(200), 4);
    const uint16_t port = l->local_port();

    // A host opens more connections than the cap and sends nothing.
    std::vector<int> idle;
    for (int i = 0; i < 12; ++i) {
        const int fd = idleConnection(port);
        ASSERT_GE(fd, 0);
        idle.push_back(fd);
    }
    ASSERT_TRUE(yd::test::waitUntil([&] { return l->open_connections() <= 4; }, 5000)) << l->open_connections();
    // The oldest were closed to make room, and a device still gets through.
    EXPECT_TRUE(closedByPeer(idle.front(), 2000));
    EXPECT_EQ(post(port, {notifyRequest({"tns1:A"})}).rfind("HTTP/1.1 200", 0), 0u);
    EXPECT_TRUE(target->waitCount(1));
    // Every idle connection ends by the read time-out, unanswered.
    for (int fd : idle) {
        EXPECT_TRUE(closedByPeer(fd, 3000));
        ::close(fd);
    }
    EXPECT_TRUE(yd::test::waitUntil([&] { return l->open_connections() == 0; }, 3000));

    l->set_limits(yd_onvifs::notify_listener::kReadTimeout, yd_onvifs::notify_listener::kMaxConnections);
    EXPECT_EQ(l->unregister_target("127.0.0.1"), 0u);
}

TEST(Session, LogsInReportsChannelsAndKeepsAlive) {
    OnvifSim sim;
    ASSERT_TRUE(sim.start({{"video_sources", 2}, {"profiles", QJsonArray{QJsonObject{{"token", "Profile_101"}},
                                                                           QJsonObject{{"token", "Profile_102"}},
                                                                           QJsonObject{{"token", "Profile_201"}}}}}));
    Recorder rec;
    auto dev = startSession(sim, rec);
    ASSERT_TRUE(rec.waitFor([&] { return !rec.channel_reports.empty(); }));
    EXPECT_EQ(rec.statusCopy(), (std::vector<int>{0, 101}));
    EXPECT_EQ(rec.channel_reports[0], "{\"data\":[{\"ChnStatus\":2},{\"ChnStatus\":2}]}");
    EXPECT_EQ(dev->stream_uri(0, 1), "rtsp://127.0.0.1:554/stream/Profile_102");
    EXPECT_EQ(dev->stream_uri(1, 0), "rtsp://127.0.0.1:554/stream/Profile_201");
    EXPECT_EQ(dev->stream_uri(1, 1), "");
    EXPECT_EQ(dev->stream_uri(3, 0), "");
    EXPECT_EQ(dev->rtsp_port(), 554);
    EXPECT_EQ(dev->local_address(), "127.0.0.1");
    // A multi-channel device re-reads its profiles on each keep-alive pass.
    ASSERT_TRUE(rec.waitFor([&] { return rec.channel_reports.size() >= 3; }));
    EXPECT_GE(sim.ops().filter("GetProfiles").size(), 2);
    dev->stop();
    EXPECT_FALSE(dev->online());
    const auto before = rec.statusCopy();
    EXPECT_EQ(before, (std::vector<int>{0, 101}));
    expectValidBodies(sim);
}

// The channel count is the device's word: a device that announces millions of
// video sources must not make every keep-alive allocate and report millions
// of channels. No channel beyond the profiles the library reads can ever be
// filled, so the count stops there.
TEST(Session, AnAbsurdVideoSourceCountIsBounded) {
    OnvifSim sim;
    ASSERT_TRUE(sim.start({{"video_sources", 100000}, {"profiles", QJsonArray{QJsonObject{{"token", "Profile_1"}}}}}));
    Recorder rec;
    auto dev = startSession(sim, rec);
    ASSERT_TRUE(rec.waitFor([&] { return !rec.channel_reports.empty(); }));
    dev->stop();
    const std::string report = rec.channel_reports[0];
    const size_t channels = static_cast<size_t>(std::count(report.begin(), report.end(), '{')) - 1;
    EXPECT_EQ(channels, size_t(1024));
    EXPECT_EQ(report.rfind("{\"data\":[{\"ChnStatus\":2},{\"ChnStatus\":0},", 0), 0u);
}

TEST(Session, RefusedCredentialsAndBadAddressesReportAndRetry) {
    struct Case {
        const char *name;
        const char *address;
        const char *password;
        std::vector<int> first;
    } cases[] = {
        {"wrong password", "127.0.0.1", "bad", {0, 104, 2}},
        {"host name", "camera.local", "admin", {0, 2}},
        {"no address", nullptr, "admin", {0, 2}},
    };
    OnvifSim sim;
    ASSERT_TRUE(sim.start({{"auth", QJsonArray{"digest"}}}));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Recorder rec;
        auto dev = std::make_shared<yd_onvifs::device>(fast());
        dev->start(rec.param(c.address, sim.port(), "admin", c.password));
        // The attempt is repeated after the retry period.
        const size_t n = c.first.size();
        ASSERT_TRUE(rec.waitFor([&] { return rec.statuses.size() >= 2 * n; }));
        dev->stop();
        auto s = rec.statusCopy();
        EXPECT_EQ(std::vector<int>(s.begin(), s.begin() + n), c.first);
        EXPECT_EQ(std::vector<int>(s.begin() + n, s.begin() + 2 * n), c.first);
    }
}

// A recorder's login makes one call per profile and channel; over digest
// only the first call is challenged: every later one goes out once, already
// answering the device's nonce (the clock query is open to everyone).
TEST(Session, DigestLoginOfARecorderSendsEveryCallOnce) {
    QJsonArray profiles;
    for (int c = 1; c <= 8; ++c)
        for (int s = 1; s <= 2; ++s)
            profiles.append(QJsonObject{{"token", QString("Profile_%1").arg(c * 100 + s)},
                                        {"source", QString("VS%1").arg(c)}});
    OnvifSim sim;
    ASSERT_TRUE(sim.start({{"auth", QJsonArray{"digest"}}, {"video_sources", 8}, {"pull_point", false},
                           {"profiles", profiles}}));
    Recorder rec;
    auto dev = startSession(sim, rec);
    ASSERT_TRUE(loggedIn(rec));
    dev->stop();
    EXPECT_EQ(rec.statusCopy().at(1), 101);
    QStringList plain;
    int calls = 0;
    for (const auto &r : sim.requests()) {
        const QString op = r.toObject().value("op").toString();
        if (op == "GetSystemDateAndTime")
            continue;
        ++calls;
        if (r.toObject().value("auth").toString() == "none")
            plain << op;
    }
    EXPECT_GT(calls, 16);
    EXPECT_EQ(plain, QStringList{"GetCapabilities"});
}

TEST(Session, LostDeviceIsReportedAndLoggedInAgain) {
    OnvifSim sim;
    ASSERT_TRUE(sim.start());
    Recorder rec;
    auto dev = startSession(sim, rec);
    ASSERT_TRUE(loggedIn(rec));
    sim.set({{"fail", QJsonObject{{"GetServices", QJsonArray{500}}}}});
    ASSERT_TRUE(rec.waitFor([&] { return rec.statuses.size() >= 5; }));
    dev->stop();
    auto s = rec.statusCopy();
    EXPECT_EQ(std::vector<int>(s.begin(), s.begin() + 5), (std::vector<int>{0, 101, 2, 0, 101}));
}

// The camera's account changes while the session is online. GetServices is
// answered to anyone (as cameras do for the calls made before a login), so
// the keep-alive must notice the refusal elsewhere and report the refused
// login (104, then 2) at once, for one channel as for several; a camera whose
// credentials stand stays online.
TEST(Session, CredentialsRefusedWhileOnlineEndTheSession) {
    QJsonArray three;
    for (int c = 1; c <= 3; ++c)
        three.append(QJsonObject{{"token", QString("Profile_%1").arg(c)}, {"source", QString("VS%1").arg(c)}});
    struct Case {
        const char *name;
        int channels;
        const char *password;  // the camera's password once online
    } cases[] = {
        {"one channel, password changed", 1, "changed"},
        {"one channel, password kept", 1, "admin"},
        {"three channels, password changed", 3, "changed"},
        {"three channels, password kept", 3, "admin"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OnvifSim sim;
        QJsonObject config{{"auth", QJsonArray{"digest"}}, {"open_ops", QJsonArray{"GetServices"}}};
        if (c.channels > 1) {
            config["video_sources"] = c.channels;
            config["profiles"] = three;
        }
        ASSERT_TRUE(sim.start(config));
        Recorder rec;
        auto dev = startSession(sim, rec);
        ASSERT_TRUE(loggedIn(rec));
        ASSERT_EQ(rec.statusCopy(), (std::vector<int>{0, 101}));
        sim.set({{"password", c.password}});
        if (std::string(c.password) != "admin") {
            // Well within a few keep-alive periods (300 ms here).
            EXPECT_TRUE(rec.waitFor([&] { return rec.statuses.size() >= 4; }, 3000));
            EXPECT_FALSE(dev->online());
            dev->stop();
            auto s = rec.statusCopy();
            s.resize(4);  // the reports of the next login attempts aside
            EXPECT_EQ(s, (std::vector<int>{0, 101, 104, 2}));
            continue;
        }
        // Several keep-alive passes go by without a report.
        const int passes = sim.ops().count("GetServices");
        ASSERT_TRUE(yd::test::waitUntilAsking([&] { return sim.ops().count("GetServices") >= passes + 3; }, 100, 5000));
        EXPECT_TRUE(dev->online());
        dev->stop();
        EXPECT_EQ(rec.statusCopy(), (std::vector<int>{0, 101}));
    }
}

// The operator stops a session while it is still letting go of a lost
// device: the event thread is unsubscribing from a slow device and the login
// thread waits for it. Both stops must wait for it in turn.
TEST(Session, StopWhileTheLostDeviceIsStillBeingReleased) {
    OnvifSim sim;
    ASSERT_TRUE(sim.start());
    Recorder rec;
    auto dev = startSession(sim, rec);
    ASSERT_TRUE(loggedIn(rec));
    ASSERT_TRUE(yd::test::waitUntil([&] { return sim.ops().contains("PullMessages"); }));
    sim.set({{"fail", QJsonObject{{"GetServices", QJsonArray{500}}}}, {"delay", QJsonObject{{"Unsubscribe", 1}}}});
    ASSERT_TRUE(yd::test::waitUntil([&] { return sim.ops().contains("Unsubscribe"); }));
    // On a thread of its own, so that a stop that never returns fails the test.
    auto stopped = std::make_shared<std::promise<bool>>();
    auto result = stopped->get_future();
    std::thread([dev, stopped] {
        try {
            dev->stop();
            stopped->set_value(true);
        } catch (...) {
            stopped->set_value(false);
        }
    }).detach();
    ASSERT_EQ(result.wait_for(10s), std::future_status::ready) << "stop never returned";
    EXPECT_TRUE(result.get()) << "stop threw";
    EXPECT_FALSE(dev->online());
    const auto s = rec.statusCopy();
    EXPECT_EQ(std::vector<int>(s.begin(), s.begin() + 2), (std::vector<int>{0, 101}));
}

TEST(Session, PulledNotificationsBecomeAlarms) {
    OnvifSim sim;
    ASSERT_TRUE(sim.start());
    Recorder rec;
    auto dev = startSession(sim, rec);
    ASSERT_TRUE(loggedIn(rec));
    // A motion short enough to start and end within one pull, and a signal
    // loss: handed over in the camera's order, so the motion ends "off".
    QJsonArray msgs{QJsonObject{{"topic", "tns1:VideoSource/MotionAlarm"}, {"utc", "2024-05-06T07:08:09Z"}, {"value", "true"}},
                    QJsonObject{{"topic", "tns1:VideoSource/MotionAlarm"}, {"utc", "2024-05-06T07:08:11Z"}, {"value", "false"}},
                    QJsonObject{{"topic", "tns1:VideoSource/SignalLoss"}, {"utc", "2024-05-06T07:08:10Z"}, {"value", "false"}}};
    sim.command("notify", {{"messages", msgs}});
    ASSERT_TRUE(rec.waitFor([&] { return rec.alarms.size() >= 3; }));
    dev->stop();
    EXPECT_EQ(rec.alarms[0].first, 191);
    EXPECT_EQ(rec.alarms[0].second.state, 1);
    EXPECT_EQ(rec.alarms[0].second.second, 9);
    EXPECT_EQ(rec.alarms[1].first, 191);
    EXPECT_EQ(rec.alarms[1].second.state, 0);
    EXPECT_EQ(rec.alarms[2].first, 189);
    EXPECT_EQ(rec.alarms[2].second.state, 0);
    EXPECT_GE(sim.ops().filter("CreatePullPointSubscription").size(), 1);
    EXPECT_EQ(sim.ops().filter("Unsubscribe").size(), 0); // stop ends without unsubscribing
    expectValidBodies(sim);
}

TEST(Session, PushedNotificationsReachTheListenerAndSubscriptionsAreRenewed) {
    for (bool split : {false, true}) {
        SCOPED_TRACE(split ? "headers and body apart" : "one write");
        yd_onvifs::io_service_start();
        yd_onvifs::listener()->start();
        OnvifSim sim;
        ASSERT_TRUE(sim.start({{"pull_point", false}, {"split_notify", split}}));
        Recorder rec;
        auto dev = startSession(sim, rec);
        ASSERT_TRUE(loggedIn(rec));
        ASSERT_TRUE(yd::test::waitUntil([&] {
            return sim.command("events").value("renewals").toArray().size() >= 1;
        }));
        const QString consumer = sim.command("events").value("consumer").toString();
        EXPECT_EQ(consumer, QString("http://127.0.0.1:%1/onvif_notify_server").arg(yd_onvifs::listener()->local_port()));
        // Renewals ask for a real lifetime.
        EXPECT_EQ(sim.command("events").value("renewals").toArray()[0].toString(),
                  QString("PT%1S").arg(kEventRenewTerminationSeconds));
        const QJsonObject r = sim.command("notify",
                                          {{"topic", "tns1:VideoSource/MotionAlarm"}, {"utc", "2024-05-06T07:08:09Z"}});
        EXPECT_TRUE(r.value("reply").toString().startsWith("HTTP/1.1 200")) << r.value("reply").toString().toStdString();
        ASSERT_TRUE(rec.waitFor([&] { return rec.alarms.size() >= 1; }));
        EXPECT_EQ(rec.alarms[0].first, 191);
        dev->stop();
        expectValidBodies(sim);
    }
}

// A camera that drops its event subscription while it stays reachable
// fails every pull or renewal after it: the session makes a new
// subscription, and the camera's alarms come again.
TEST(Session, ASubscriptionTheCameraDroppedIsMadeAnew) {
    for (bool pull : {true, false}) {
        SCOPED_TRACE(pull ? "pull point" : "notifications");
        if (!pull) {
            yd_onvifs::io_service_start();
            yd_onvifs::listener()->start();
        }
        OnvifSim sim;
        ASSERT_TRUE(sim.start({{"pull_point", pull}}));
        Recorder rec;
        auto dev = startSession(sim, rec);
        ASSERT_TRUE(loggedIn(rec));
        const char *made = pull ? "CreatePullPointSubscription" : "Subscribe";
        const char *kept = pull ? "PullMessages" : "Renew";
        ASSERT_TRUE(yd::test::waitUntil([&] { return sim.ops().filter(kept).size() >= 1; }));
        ASSERT_EQ(sim.ops().filter(made).size(), 1u);
        sim.set({{"subscription_gone", true}});
        ASSERT_TRUE(yd::test::waitUntil([&] { return sim.ops().filter(made).size() >= 2; }, 10000))
            << "no new subscription after the camera dropped the first";
        const QJsonObject motion{{"topic", "tns1:VideoSource/MotionAlarm"}, {"utc", "2024-05-06T07:08:09Z"}};
        sim.command("notify", pull ? QJsonObject{{"messages", QJsonArray{motion}}} : motion);
        ASSERT_TRUE(rec.waitFor([&] { return !rec.alarms.empty(); }));
        EXPECT_EQ(rec.alarms[0].first, 191);
        dev->stop();
    }
}

TEST(Session, ChannelChangesAreNoticedByTheKeepAlive) {
    OnvifSim sim;
    const QJsonArray both{QJsonObject{{"token", "Profile_101"}}, QJsonObject{{"token", "Profile_201"}}};
    ASSERT_TRUE(sim.start({{"video_sources", 2}, {"profiles", both}}));
    Recorder rec;
    auto dev = startSession(sim, rec);
    ASSERT_TRUE(rec.waitFor([&] { return !rec.channel_reports.empty(); }));
    EXPECT_EQ(rec.channel_reports[0], "{\"data\":[{\"ChnStatus\":2},{\"ChnStatus\":2}]}");
    // The second camera of the recorder goes away: its channel empties.
    sim.set({{"profiles", QJsonArray{QJsonObject{{"token", "Profile_101"}}}}});
    ASSERT_TRUE(rec.waitFor([&] {
        return rec.channel_reports.back() == "{\"data\":[{\"ChnStatus\":2},{\"ChnStatus\":0}]}";
    }));
    EXPECT_EQ(dev->stream_uri(1, 0), "");
    EXPECT_EQ(dev->stream_uri(0, 0), "rtsp://127.0.0.1:554/stream/Profile_101");
    dev->stop();
}

TEST(Session, HttpsOfferThatFailsKeepsThePlainContext) {
    OnvifSim sim;
    // The device lists HTTPS on a port that does not speak TLS.
    ASSERT_TRUE(sim.start());
    sim.set({{"https_port", sim.port()}});
    Recorder rec;
    auto dev = startSession(sim, rec);
    ASSERT_TRUE(loggedIn(rec));
    EXPECT_EQ(rec.statusCopy(), (std::vector<int>{0, 101}));
    nvc_date_time t{};
    EXPECT_TRUE(dev->get_date_time(&t));
    EXPECT_NE(t.month, 0);
    // A device whose clock query fails is reported as such.
    sim.set({{"fail", QJsonObject{{"GetSystemDateAndTime", QJsonArray{500}}}}});
    EXPECT_FALSE(dev->get_date_time(&t));
    dev->stop();
}

TEST(SessionPlayback, ReplayUriTakesTheCallersTimes) {
    const yd_onvifs::playback_time start{2024, 3, 5, 8, 9, 10, 0}, end{2024, 3, 5, 9, 0, 0, 0};
    struct Case {
        const char *uri;
        const char *expected;
    } cases[] = {
        {"rtsp://d/x?a=1&starttime=2024-01-01T00:00:00Z&endtime=2024-01-01T23:59:59Z",
         "rtsp://d/x?a=1&starttime=2024-3-5T8:9:10Z&endtime=2024-3-5T9:0:0Z"},
        {"rtsp://d/x?a=1&starttime=2024-01-01T00:00:00Z&endtime=2024-01-01T23:59:59Z&tail=1",
         "rtsp://d/x?a=1&starttime=2024-3-5T8:9:10Z&endtime=2024-3-5T9:0:0Z"},
        {"rtsp://d/x?a=1&endtime=2024-01-01T23:59:59Z", ""},
        {"rtsp://d/x?a=1&starttime=2024-01-01T00:00:00Z", ""},
        {"rtsp://d/x?a=1&starttime=soon&endtime=2024-01-01T23:59:59Z", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(yd_onvifs::rewrite_replay_uri(c.uri, start, end), c.expected) << c.uri;
}

// Which recording a channel plays: the one of its video source; by place
// only on a device whose recordings name none of its sources.
TEST(SessionPlayback, AChannelPlaysTheRecordingOfItsVideoSource) {
    const char device[2][64] = {"VS1", "VS2"};
    struct Case {
        const char *what;
        int channel;
        std::vector<std::string> sources; // of the recordings, in the device's order
        int expected;
    } cases[] = {
        {"by source", 1, {"VS2", "VS1"}, 0},
        {"by source, the first channel", 0, {"VS2", "VS1"}, 1},
        {"by place: no sources named", 1, {"", ""}, 1},
        {"by place: sources the device does not have", 1, {"cam-a", "cam-b"}, 1},
        {"by place, beyond the list", 2, {"", ""}, -1},
        {"a named source, not the channel's", 1, {"VS1", ""}, -1},
        {"no recordings", 0, {}, -1},
        {"no channel", -1, {"VS1"}, -1},
    };
    for (const Case &c : cases) {
        std::vector<std::array<char, 64>> sources(c.sources.size());
        for (size_t i = 0; i < c.sources.size(); ++i)
            std::snprintf(sources[i].data(), 64, "%s", c.sources[i].c_str());
        const char *token = c.channel >= 0 && c.channel < 2 ? device[c.channel] : "";
        EXPECT_EQ(yd_onvifs::recording_of_channel(c.channel, token,
                                                  reinterpret_cast<const char(*)[64]>(sources.data()),
                                                  int(sources.size()), device, 2),
                  c.expected)
            << c.what;
    }
}

// A device that keeps its clock to itself, or names no video source count,
// still comes online and streams its first channel.
TEST(Session, DevicesWithoutClockOrVideoSourceCountComeOnline) {
    struct Case {
        const char *name;
        QJsonObject device;
        int channels;
    } cases[] = {
        {"clock query fails", {{"fail", QJsonObject{{"GetSystemDateAndTime", QJsonArray{500, 500, 500, 500, 500, 500}}}}}, 1},
        {"clock needs digest", {{"auth", QJsonArray{"digest"}}, {"clock_auth", true}}, 1},
        {"no video source count, one profile", {{"video_sources", 0}, {"io_only", true}}, 1},
        {"no video source count, main and sub stream",
         {{"video_sources", 0},
          {"profiles", QJsonArray{QJsonObject{{"token", "main"}, {"source", "VS1"}},
                                  QJsonObject{{"token", "sub"}, {"source", "VS1"}}}}},
         1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OnvifSim sim;
        ASSERT_TRUE(sim.start(c.device));
        Recorder rec;
        auto dev = startSession(sim, rec);
        EXPECT_TRUE(rec.waitFor([&] { return !rec.channel_reports.empty() || rec.statuses.size() >= 3; }, 5000));
        EXPECT_EQ(rec.statusCopy(), (std::vector<int>{0, 101}));
        EXPECT_TRUE(dev->online());
        std::string all;
        for (int i = 0; i < c.channels; ++i)
            all += std::string(i ? "," : "") + "{\"ChnStatus\":2}";
        EXPECT_EQ(rec.channel_reports.empty() ? "<none>" : rec.channel_reports[0], "{\"data\":[" + all + "]}");
        EXPECT_NE(dev->stream_uri(0, 0), "");
        dev->stop();
    }
}

// On a recorder an alarm comes from one camera: the video source the event
// names gives the channel the alarm is reported on.
TEST(Session, AlarmsArriveOnTheChannelOfTheirVideoSource) {
    OnvifSim sim;
    ASSERT_TRUE(sim.start({{"video_sources", 3},
                           {"profiles", QJsonArray{QJsonObject{{"token", "Profile_1"}, {"source", "VS1"}},
                                                   QJsonObject{{"token", "Profile_2"}, {"source", "VS2"}},
                                                   QJsonObject{{"token", "Profile_3"}, {"source", "VS3"}}}}}));
    Recorder rec;
    auto dev = startSession(sim, rec);
    ASSERT_TRUE(loggedIn(rec));
    ASSERT_EQ(rec.statusCopy(), (std::vector<int>{0, 101}));
    struct Case {
        const char *source;
        int channel;
    } cases[] = {{"VS2", 1}, {"VS3", 2}, {"VS1", 0}, {"VSC_VS3", 2}, {"Unknown", 0}};
    for (const Case &c : cases)
        EXPECT_EQ(motionAlarm(sim, rec, c.source), std::make_pair(191, c.channel)) << c.source;
    dev->stop();
    // The pure reading of one message names the source, whatever the item's name.
    struct Item {
        std::string message;
        const char *token;
    } items[] = {
        {message("2024-05-06T07:08:09Z", "true", "VS2"), "VS2"},
        {"<tt:Message><tt:Source><tt:SimpleItem Name=\"Source\" Value=\"VS4\"/></tt:Source></tt:Message>", "VS4"},
        {"<tt:Message><tt:Source><tt:SimpleItem Name=\"InputToken\" Value=\"IN1\"/></tt:Source></tt:Message>", ""},
        {"<tt:Message><tt:Data><tt:SimpleItem Name=\"Source\" Value=\"VS4\"/></tt:Data></tt:Message>", ""},
        {"<tt:Message><tt:Source><tt:SimpleItem Name=\"VideoSourceToken\"/><tt:SimpleItem Name=\"Rule\" Value=\"R\"/>"
         "</tt:Source></tt:Message>",
         ""},
    };
    for (const Item &i : items)
        EXPECT_EQ(yd_onvifs::notification_source(i.message.data(), i.message.size()), i.token) << i.message;
}

// Each request of the login on a device that fails it: the session reports
// the failed attempt (0, 2), never online, sends no channel report, and tries
// again.
TEST(Session, LoginOnAFailingDevice) {
    const QJsonArray twoChannels{QJsonObject{{"token", "Profile_1"}, {"source", "VS1"}},
                                 QJsonObject{{"token", "Profile_2"}, {"source", "VS2"}}};
    const QJsonArray always{500, 500, 500, 500, 500, 500, 500, 500};
    struct Case {
        const char *name;
        QString op;
        std::vector<int> statuses; // the first attempts
    } cases[] = {
        {"capabilities", "GetCapabilities", {0, 2, 0, 2}},
        {"service list", "GetServices", {0, 2, 0, 2}},
        {"media capabilities", "GetServiceCapabilities", {0, 2, 0, 2}},
        {"profiles", "GetProfiles", {0, 2, 0, 2}},
        {"stream URIs", "GetStreamUri", {0, 2, 0, 2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OnvifSim sim;
        ASSERT_TRUE(sim.start({{"video_sources", 2}, {"profiles", twoChannels}, {"fail", QJsonObject{{c.op, always}}}}));
        Recorder rec;
        auto dev = startSession(sim, rec);
        EXPECT_TRUE(rec.waitFor([&] { return rec.statuses.size() >= c.statuses.size(); }));
        dev->stop();
        const auto s = rec.statusCopy();
        EXPECT_EQ(std::vector<int>(s.begin(), s.begin() + std::min(s.size(), c.statuses.size())), c.statuses);
        EXPECT_TRUE(rec.channel_reports.empty());
        EXPECT_FALSE(dev->online());
    }
}

// A login step the device answers late, while the operator stops the
// session: stop waits for the answer, which makes nothing online.
TEST(Session, ALateLoginAnswerAfterStopReportsNothing) {
    for (const char *op : {"GetCapabilities", "GetProfiles", "GetStreamUri"}) {
        SCOPED_TRACE(op);
        OnvifSim sim;
        // Long enough for the stop to come well before the answer.
        ASSERT_TRUE(sim.start({{"delay", QJsonObject{{op, 3}}}}));
        Recorder rec;
        auto dev = startSession(sim, rec);
        ASSERT_TRUE(yd::test::waitUntil([&] { return sim.ops().contains(op); }, 5000));
        dev->stop();
        const auto at_stop = rec.statusCopy();
        EXPECT_EQ(std::count(at_stop.begin(), at_stop.end(), 101), 0);
        EXPECT_TRUE(rec.channel_reports.empty());
        EXPECT_FALSE(dev->online());
    }
}

// The event requests of a device that fails them: the session stays online,
// and pulled alarms arrive once the device answers again.
TEST(Session, EventRequestsOnAFailingDevice) {
    struct Case {
        const char *name;
        bool pull;
        QString failed_op;
        bool alarms_arrive;
    } cases[] = {
        {"pull subscription refused", true, "CreatePullPointSubscription", false},
        {"pulls fail for a while", true, "PullMessages", true},
        {"push subscription refused", false, "Subscribe", false},
        {"renewals fail", false, "Renew", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OnvifSim sim;
        ASSERT_TRUE(sim.start({{"pull_point", c.pull}, {"fail", QJsonObject{{c.failed_op, QJsonArray{500, 500}}}}}));
        Recorder rec;
        auto dev = startSession(sim, rec);
        ASSERT_TRUE(loggedIn(rec));
        ASSERT_TRUE(yd::test::waitUntil([&] { return sim.ops().filter(c.failed_op).size() >= 1; }, 5000));
        if (c.alarms_arrive) {
            ASSERT_TRUE(yd::test::waitUntil([&] { return sim.ops().filter(c.failed_op).size() >= 3; }, 5000));
            sim.command("notify", {{"messages", QJsonArray{QJsonObject{{"topic", "tns1:VideoSource/MotionAlarm"},
                                                                       {"utc", "2024-05-06T07:08:09Z"}}}}});
            EXPECT_TRUE(rec.waitFor([&] { return !rec.alarms.empty(); }));
        }
        EXPECT_TRUE(dev->online());
        dev->stop();
        EXPECT_EQ(rec.statusCopy(), (std::vector<int>{0, 101}));
        if (!c.alarms_arrive) {
            EXPECT_TRUE(rec.alarms.empty());
        }
    }
}

// A recorder that names the stream of only some of its cameras: the others
// come online, the silent channel is reported empty, and the keep-alive asks
// again until the device names it.
TEST(Session, ARecorderMissingOneStreamComesOnlineWithTheOthers) {
    QJsonArray secondFails;
    for (int i = 0; i < 40; ++i) {
        secondFails << QJsonValue();
        secondFails << 500;
    }
    OnvifSim sim;
    ASSERT_TRUE(sim.start({{"video_sources", 2},
                           {"profiles", QJsonArray{QJsonObject{{"token", "Profile_1"}, {"source", "VS1"}},
                                                   QJsonObject{{"token", "Profile_2"}, {"source", "VS2"}}}},
                           {"fail", QJsonObject{{"GetStreamUri", secondFails}}}}));
    Recorder rec;
    auto dev = startSession(sim, rec);
    ASSERT_TRUE(rec.waitFor([&] { return !rec.channel_reports.empty() || rec.statuses.size() >= 3; }));
    EXPECT_EQ(rec.statusCopy(), (std::vector<int>{0, 101}));
    ASSERT_FALSE(rec.channel_reports.empty());
    EXPECT_EQ(rec.channel_reports[0], "{\"data\":[{\"ChnStatus\":2},{\"ChnStatus\":0}]}");
    EXPECT_EQ(dev->stream_uri(0, 0), "rtsp://127.0.0.1:554/stream/Profile_1");
    EXPECT_EQ(dev->stream_uri(1, 0), "");
    // The device names the second stream again.
    sim.set({{"fail", QJsonObject{}}});
    EXPECT_TRUE(rec.waitFor([&] {
        return rec.channel_reports.back() == "{\"data\":[{\"ChnStatus\":2},{\"ChnStatus\":2}]}";
    }));
    EXPECT_EQ(dev->stream_uri(1, 0), "rtsp://127.0.0.1:554/stream/Profile_2");
    dev->stop();
    EXPECT_EQ(rec.statusCopy(), (std::vector<int>{0, 101}));
}

// A media2 recorder with one camera that names no stream: every keep-alive
// sees that channel change and swaps in the fresh channel table. Alarms and
// focus commands still find the channel of their video source afterwards.
TEST(Session, AMedia2RecorderKeepsItsVideoSourcesAcrossRefreshes) {
    QJsonArray thirdFails;
    for (int i = 0; i < 60; ++i)
        thirdFails << QJsonValue() << QJsonValue() << 500;
    OnvifSim sim;
    ASSERT_TRUE(sim.start({{"video_sources", 3},
                           {"media2", true},
                           {"profiles", QJsonArray{QJsonObject{{"token", "Profile_1"}, {"source", "VS1"}},
                                                   QJsonObject{{"token", "Profile_2"}, {"source", "VS2"}},
                                                   QJsonObject{{"token", "Profile_3"}, {"source", "VS3"}}}},
                           {"fail", QJsonObject{{"GetStreamUri", thirdFails}}}}));
    Recorder rec;
    auto dev = startSession(sim, rec);
    ASSERT_TRUE(loggedIn(rec));
    ASSERT_EQ(rec.statusCopy(), (std::vector<int>{0, 101}));
    // Two refreshes at least, each with its swap of the tables.
    ASSERT_TRUE(rec.waitFor([&] { return sim.ops().filter("GetProfiles").size() >= 4; }, 8000));
    struct Case {
        const char *source;
        int channel;
    } cases[] = {{"VS2", 1}, {"VSC_VS1", 0}, {"VS1", 0}};
    for (const Case &c : cases)
        EXPECT_EQ(motionAlarm(sim, rec, c.source), std::make_pair(191, c.channel)) << c.source;
    for (int channel : {1, 0}) {
        SCOPED_TRACE(channel);
        sim.clear();
        onvif_ptz_param p{};
        p.channel = channel;
        p.speed = 50;
        dev->ptz_control(14, &p);
        QString token = "<none>";
        for (const auto &r : sim.requests()) {
            const QJsonObject o = r.toObject();
            if (o.value("service").toString() == "imaging" && o.value("op").toString() == "Move")
                token = o.value("body").toString().section("VideoSourceToken>", 1, 1).section('<', 0, 0);
        }
        EXPECT_EQ(token, QString("VS%1").arg(channel + 1));
    }
    dev->stop();
}

// A recorder read through media whose first channel has no camera comes
// online with the cameras it has.
TEST(Session, ARecorderWithoutAFirstCameraComesOnline) {
    OnvifSim sim;
    ASSERT_TRUE(sim.start({{"video_sources", 3},
                           {"profiles", QJsonArray{QJsonObject{{"token", "Profile_2"}, {"source", "VS2"}},
                                                   QJsonObject{{"token", "Profile_3"}, {"source", "VS3"}}}}}));
    Recorder rec;
    auto dev = startSession(sim, rec);
    ASSERT_TRUE(rec.waitFor([&] { return !rec.channel_reports.empty() || rec.statuses.size() >= 3; }));
    EXPECT_EQ(rec.statusCopy(), (std::vector<int>{0, 101}));
    ASSERT_FALSE(rec.channel_reports.empty());
    EXPECT_EQ(rec.channel_reports[0], "{\"data\":[{\"ChnStatus\":0},{\"ChnStatus\":2},{\"ChnStatus\":2}]}");
    EXPECT_EQ(dev->stream_uri(1, 0), "rtsp://127.0.0.1:554/stream/Profile_2");
    EXPECT_EQ(dev->stream_uri(2, 0), "rtsp://127.0.0.1:554/stream/Profile_3");
    dev->stop();
}
