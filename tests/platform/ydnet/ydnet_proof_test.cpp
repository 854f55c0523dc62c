// The password on the stand-in's links to a device: every link proves it
// instead of carrying it. A tap on another host sees every link of a session
// and finds no trace of the password; a host that asks for a weak proof gets
// none; the simulated device takes only the proof of its password for the
// nonce it sent and the bytes that were opened.

#include "devsim_process.h"
#include "test_support.h"

#include "ydnet.h"
#include "ydnet_link.h"
#include "ydnet_proof.h"
#include "ydnet_wire.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <json/json.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using yd::test::waitUntil;

namespace {

const char kPassword[] = "Cam-pw-77";

// A TCP listener on a loopback address; -1 when it cannot be made.
int listenOn(const char *address, int &port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    ::inet_pton(AF_INET, address, &sa.sin_addr);
    socklen_t len = sizeof sa;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0 || ::listen(fd, 16) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&sa), &len) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    port = ntohs(sa.sin_port);
    return fd;
}

// A host between the client and the device (on 127.0.0.2): it carries every
// link it is given to the device on 127.0.0.1 and keeps all the client sent.
class Tap {
public:
    explicit Tap(int devicePort) : m_devicePort(devicePort)
    {
        m_listener = listenOn("127.0.0.2", port);
        if (m_listener >= 0)
            m_accept = std::thread([this] { acceptLoop(); });
    }
    ~Tap()
    {
        m_stopping = true;
        if (m_accept.joinable())
            m_accept.join();
        {
            std::lock_guard<std::mutex> g(m_mu);
            for (int fd : m_fds)
                ::shutdown(fd, SHUT_RDWR);
        }
        for (std::thread &t : m_pumps)
            t.join();
        for (int fd : m_fds)
            ::close(fd);
        if (m_listener >= 0)
            ::close(m_listener);
    }
    bool ok() const { return m_listener >= 0; }
    std::string sent()
    {
        std::lock_guard<std::mutex> g(m_mu);
        return m_sent;
    }
    int links()
    {
        std::lock_guard<std::mutex> g(m_mu);
        return int(m_fds.size() / 2);
    }
    int port = 0;

private:
    void acceptLoop()
    {
        while (!m_stopping) {
            pollfd p{m_listener, POLLIN, 0};
            if (::poll(&p, 1, 50) != 1)
                continue;
            const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            const int device = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in sa{};
            sa.sin_family = AF_INET;
            sa.sin_port = htons(uint16_t(m_devicePort));
            sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (::connect(device, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0) {
                ::close(client);
                ::close(device);
                continue;
            }
            std::lock_guard<std::mutex> g(m_mu);
            m_fds.push_back(client);
            m_fds.push_back(device);
            m_pumps.emplace_back([this, client, device] { pump(client, device, true); });
            m_pumps.emplace_back([this, client, device] { pump(device, client, false); });
        }
    }
    void pump(int from, int to, bool fromClient)
    {
        char buf[16384];
        ssize_t n;
        while ((n = ::recv(from, buf, sizeof buf, 0)) > 0) {
            if (fromClient) {
                std::lock_guard<std::mutex> g(m_mu);
                m_sent.append(buf, size_t(n));
            }
            if (::send(to, buf, size_t(n), MSG_NOSIGNAL) != n)
                break;
        }
        ::shutdown(to, SHUT_RDWR);
        ::shutdown(from, SHUT_RDWR);
    }

    int m_devicePort;
    int m_listener = -1;
    std::atomic<bool> m_stopping{false};
    std::thread m_accept;
    std::mutex m_mu;
    std::vector<int> m_fds;
    std::vector<std::thread> m_pumps;
    std::string m_sent;
};

// The forms in which a password could be read off the wire.
std::vector<std::pair<std::string, std::string>> passwordForms(const std::string &user, const std::string &password)
{
    const QByteArray p = QByteArray::fromStdString(password);
    const QByteArray sha = QCryptographicHash::hash(p, QCryptographicHash::Sha256);
    const QByteArray md5 = QCryptographicHash::hash(p, QCryptographicHash::Md5);
    const QByteArray basic = QByteArray::fromStdString(user + ":" + password).toBase64();
    return {{"the password", password},
            {"its hex", p.toHex().toStdString()},
            {"its upper-case hex", p.toHex().toUpper().toStdString()},
            {"its Base64", p.toBase64().toStdString()},
            {"user:password in Base64", basic.toStdString()},
            {"its SHA-256", sha.toStdString()},
            {"the hex of its SHA-256", sha.toHex().toStdString()},
            {"the hex of its MD5", md5.toHex().toStdString()}};
}

struct Codes {
    std::mutex mu;
    std::vector<int> seen;
    std::atomic<int> audio{0};
    void add(int code)
    {
        std::lock_guard<std::mutex> g(mu);
        seen.push_back(code);
    }
    bool saw(int code)
    {
        std::lock_guard<std::mutex> g(mu);
        return std::find(seen.begin(), seen.end(), code) != seen.end();
    }
    static int login(int code, const void *, void *user)
    {
        static_cast<Codes *>(user)->add(code);
        return 0;
    }
    static void status(int code, void *user) { static_cast<Codes *>(user)->add(code); }
    static void download(int code, uint32_t, int64_t, void *user) { static_cast<Codes *>(user)->add(code); }
    static void frame(const char *, unsigned, void *, int64_t) {}
    static int playFrame(const char *, unsigned, void *, int64_t) { return 1; }
    static void audioFrame(const char *, unsigned, void *user, int64_t) { static_cast<Codes *>(user)->audio++; }
};

YdNetLoginRecord loginRecord(const char *ip, int port, const char *password, Codes *codes)
{
    YdNetLoginRecord r;
    std::memset(&r, 0, sizeof r);
    r.ipOrId = ip;
    r.port = port;
    r.user = "admin";
    r.password = password;
    r.userData = codes;
    r.status = &Codes::login;
    return r;
}

// Every link of one session goes through a tap on 127.0.0.2: the login, a
// live stream, a talk, both face subscriptions, a playback and a download.
// The device takes each (each got its proof through), and the tap holds
// nothing the password could be read from.
TEST(YdNetProof, ATapOnAnotherHostSeesNoPasswordOnAnyLink)
{
    YdNetStandInSetRetryInterval(20);
    yd::test::DevSimProcess sim;
    ASSERT_TRUE(sim.startOrFail({"sdk"}, QJsonObject{{"sdk", QJsonObject{{"password", kPassword}}}}));
    Tap tap(sim.port("sdk"));
    ASSERT_TRUE(tap.ok()) << "no listener on 127.0.0.2";

    Codes login;
    YdNetLoginRecord r = loginRecord("127.0.0.2", tap.port, kPassword, &login);
    uint64_t h = YdNetConnectionStartV1(&r);
    ASSERT_TRUE(waitUntil([&] { return login.saw(101); })) << "logged in through the tap";

    Codes live;
    YdNetPreviewRecord p;
    std::memset(&p, 0, sizeof p);
    p.frame = &Codes::frame;
    p.status = &Codes::status;
    p.user = &live;
    void *stream = YdNetStartPreviewV1(h, &p);
    ASSERT_TRUE(waitUntil([&] { return live.saw(YDNET_STREAM_OPEN); }, 30000));
    YdNetStopPreview(h, &stream);

    Codes talk;
    YdNetDualtalkRecord t;
    std::memset(&t, 0, sizeof t);
    t.audio = &Codes::audioFrame;
    t.status = &Codes::status;
    t.user = &talk;
    void *talking = YdNetStartDualtalk(h, &t);
    ASSERT_NE(talking, nullptr);
    ASSERT_TRUE(waitUntil([&] { return talk.audio > 0; })) << "the device's side of the talk";
    YdNetStopDualtalk(&talking);

    for (bool reports : {true, false}) {
        Codes face;
        YdNetAlarmSubscribeRecord a;
        std::memset(&a, 0, sizeof a);
        a.status = &Codes::status;
        a.user = &face;
        void *sub = reports ? YdNetStartAlarmRequestInfo(h, &a) : YdNetStartAlarmParamInfo(h, &a);
        ASSERT_TRUE(waitUntil([&] { return face.saw(1); })) << reports;
        reports ? YdNetStopAlarmRequestInfo(&sub) : YdNetStopAlarmParamInfo(&sub);
    }

    // No recording in the range: the answers that come after the proof was
    // taken (a refused one would answer 310).
    Codes play;
    YdNetRecordPlayRecord rp;
    std::memset(&rp, 0, sizeof rp);
    rp.begin = sdk_date_time{2026, 12, 1, 10, 0, 0, 0};
    rp.end = sdk_date_time{2026, 12, 1, 10, 0, 2, 0};
    rp.frame = &Codes::playFrame;
    rp.status = &Codes::status;
    rp.user = &play;
    uint64_t playing = YdNetStartRecordPlayV2(h, &rp);
    ASSERT_TRUE(waitUntil([&] { return play.saw(YDNET_PLAY_NO_DATA) || play.saw(YDNET_PLAY_NO_AUTHORITY); }));
    EXPECT_TRUE(play.saw(YDNET_PLAY_NO_DATA));
    YdNetStopRecordPlay(&playing);

    yd::test::TempDir dir;
    Codes download;
    YdNetDownloadTimeRecord d;
    std::memset(&d, 0, sizeof d);
    d.begin = rp.begin;
    d.end = rp.end;
    std::strncpy(d.fileName, dir.file("r.ts").toStdString().c_str(), sizeof d.fileName - 1);
    d.status = &Codes::download;
    d.user = &download;
    uint64_t fetching = YdNetStartDownloadByTime(h, &d);
    ASSERT_TRUE(waitUntil([&] { return download.saw(YDNET_DOWNLOAD_NO_FILE) || download.saw(YDNET_DOWNLOAD_NO_AUTHORITY); }));
    EXPECT_TRUE(download.saw(YDNET_DOWNLOAD_NO_FILE));
    YdNetStopDownloadFile(&fetching);
    YdNetConnectionStop(&h);

    EXPECT_GE(tap.links(), 7);
    const std::string sent = tap.sent();
    for (const auto &form : passwordForms("admin", kPassword))
        EXPECT_EQ(sent.find(form.second), std::string::npos) << form.first << " went through the tap";
    EXPECT_EQ(sent.find("\"password\""), std::string::npos);
    const QJsonObject stats = sim.command("sdk", "stats");
    EXPECT_EQ(stats.value("clear_passwords").toInt(), 0);
    EXPECT_EQ(stats.value("refused_proofs").toInt(), 0);
    EXPECT_GE(stats.value("proofs").toInt(), 7);
}

// A host that is not the device answers the login with a challenge that
// would make a proof cheap to guess the password from, or that is no
// challenge at all: it is sent no proof, and it never saw the password.
TEST(YdNetProof, AWeakChallengeGetsNoProof)
{
    YdNetStandInSetRetryInterval(60000); // one attempt per case
    int port = 0;
    const int listener = listenOn("127.0.0.2", port);
    ASSERT_GE(listener, 0);
    const std::string nonce16(32, 'a'), salt16(32, 'b');
    struct Case {
        const char *name;
        std::string challenge;
    } const cases[] = {
        {"one round", R"({"nonce":")" + nonce16 + R"(","salt":")" + salt16 + R"(","rounds":1})"},
        {"rounds below the floor", R"({"nonce":")" + nonce16 + R"(","salt":")" + salt16 + R"(","rounds":9999})"},
        {"rounds that would stall the client", R"({"nonce":")" + nonce16 + R"(","salt":")" + salt16 + R"(","rounds":200001})"},
        {"rounds as a text", R"({"nonce":")" + nonce16 + R"(","salt":")" + salt16 + R"(","rounds":"20000"})"},
        {"a short nonce", R"({"nonce":")" + std::string(30, 'a') + R"(","salt":")" + salt16 + R"(","rounds":20000})"},
        {"a nonce too long", R"({"nonce":")" + std::string(130, 'a') + R"(","salt":")" + salt16 + R"(","rounds":20000})"},
        {"no salt", R"({"nonce":")" + nonce16 + R"(","rounds":20000})"},
        {"a salt that is not hex", R"({"nonce":")" + nonce16 + R"(","salt":")" + std::string(32, 'z') + R"(","rounds":20000})"},
        {"not an object", "[1]"},
    };
    for (const Case &c : cases) {
        Codes codes;
        YdNetLoginRecord r = loginRecord("127.0.0.2", port, kPassword, &codes);
        uint64_t h = YdNetConnectionStartV1(&r);
        pollfd pf{listener, POLLIN, 0};
        ASSERT_EQ(::poll(&pf, 1, 5000), 1) << c.name;
        const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        ASSERT_GE(fd, 0);
        ydnet::SocketLink link;
        link.adopt(fd);
        ydnet::Message login;
        ASSERT_TRUE(link.receive(login)) << c.name;
        EXPECT_EQ(login.type, 1) << c.name;
        EXPECT_EQ(login.body.find("password"), std::string::npos) << c.name << ": " << login.body;
        for (const auto &form : passwordForms("admin", kPassword))
            EXPECT_EQ(login.body.find(form.second), std::string::npos) << c.name << ": " << form.first;
        ASSERT_TRUE(link.send(ydnet::kChallenge, 0, c.challenge));
        ydnet::Message more;
        EXPECT_FALSE(link.receive(more)) << c.name << ": the client answered with type " << more.type;
        YdNetConnectionStop(&h);
        EXPECT_FALSE(codes.saw(101)) << c.name;
    }
    ::close(listener);
    YdNetStandInSetRetryInterval(1000);
}

// A raw client of the simulated device opens each kind of link: the proof of
// the password opens it; a wrong password, a proof replayed from an earlier
// link, a proof of other bytes, another user, and a password sent in clear
// are all refused.
TEST(YdNetProof, TheDeviceTakesOnlyAFreshProofOfItsPassword)
{
    yd::test::DevSimProcess sim;
    ASSERT_TRUE(sim.startOrFail({"sdk"}, QJsonObject{{"sdk", QJsonObject{{"password", kPassword}}}}));
    const int port = sim.port("sdk");
    struct Opening {
        const char *name;
        uint16_t type, replyType;
        const char *fields; // the opening's JSON members beside "user"
        const char *otherFields; // the same opening of another channel or range
        int taken, refused;
    } const openings[] = {
        {"login", 1, 2, "", R"("channel":1,)", 101, 104},
        {"live stream", 6, 7, R"("channel":0,"stream":0,)", R"("channel":1,"stream":0,)", 202, 309},
        {"talk", 11, 12, R"("channel":0,)", R"("channel":1,)", 202, 309},
        {"face reports", 13, 14, R"("kind":"report",)", R"("kind":"param",)", 1, 2},
        {"playback", 40, 7, R"("channel":0,"begin":"2026-12-01 10:00:00","end":"2026-12-01 10:00:02",)",
         R"("channel":0,"begin":"2026-12-01 10:00:00","end":"2026-12-01 11:00:00",)", 301, 310},
        {"download", 41, 7, R"("by":"time","channel":0,"begin":"2026-12-01 10:00:00","end":"2026-12-01 10:00:02",)",
         R"("by":"time","channel":2,"begin":"2026-12-01 10:00:00","end":"2026-12-01 10:00:02",)", 292, 310},
    };
    auto connect = [&](ydnet::SocketLink &link) {
        sockaddr_in sa;
        return ydnet::makeAddress("127.0.0.1", port, sa, true) && link.connectTo(sa, 3000);
    };
    auto code = [](const ydnet::Message &m) {
        Json::Value v;
        return ydnet::parseJsonObject(m.body, v) && v["code"].isInt() ? v["code"].asInt() : -1;
    };
    for (const Opening &o : openings) {
        const std::string body = std::string("{") + o.fields + R"("user":"admin"})";
        const std::string other = std::string("{") + o.otherFields + R"("user":"admin"})";
        std::string replayed; // the proof of the first link, kept
        struct Attempt {
            const char *name;
            std::string sent;     // the opening's body on the wire
            std::string proved;   // the body the proof is made over
            std::string password; // the proof's password
            bool replay;          // send the first link's proof instead
            bool taken;
        } const attempts[] = {
            {"the proof of the password", body, body, kPassword, false, true},
            {"a wrong password", body, body, "Cam-pw-78", false, false},
            {"the first link's proof on a new link", body, body, kPassword, true, false},
            {"a proof of another opening", other, body, kPassword, false, false},
            {"another user", std::string("{") + o.fields + R"("user":"guest"})",
             std::string("{") + o.fields + R"("user":"guest"})", kPassword, false, false},
        };
        for (const Attempt &a : attempts) {
            ydnet::SocketLink link;
            ASSERT_TRUE(connect(link)) << o.name;
            ydnet::Message m;
            ASSERT_TRUE(link.send(o.type, 0, a.sent) && link.receive(m)) << o.name << ", " << a.name;
            ASSERT_EQ(m.type, ydnet::kChallenge) << o.name << ", " << a.name << ": the device challenges first";
            ydnet::Challenge c;
            ASSERT_TRUE(ydnet::readChallenge(m.body, c)) << m.body;
            const std::string proof = a.replay ? replayed : ydnet::proofBody(c, a.password, o.type, a.proved);
            if (replayed.empty())
                replayed = proof;
            ASSERT_TRUE(link.send(ydnet::kProof, 0, proof) && link.receive(m)) << o.name << ", " << a.name;
            EXPECT_EQ(m.type, o.replyType) << o.name << ", " << a.name;
            EXPECT_EQ(code(m), a.taken ? o.taken : o.refused) << o.name << ", " << a.name;
        }
        // A password in clear is refused at once, even the right one.
        ydnet::SocketLink link;
        ASSERT_TRUE(connect(link));
        ydnet::Message m;
        const std::string clear = std::string("{") + o.fields + R"("password":")" + kPassword + R"(","user":"admin"})";
        ASSERT_TRUE(link.send(o.type, 0, clear) && link.receive(m)) << o.name;
        EXPECT_EQ(m.type, o.replyType) << o.name << ": a refusal, no challenge";
        EXPECT_EQ(code(m), o.refused) << o.name;
    }
    const QJsonObject stats = sim.command("sdk", "stats");
    const int n = int(sizeof openings / sizeof openings[0]);
    EXPECT_EQ(stats.value("clear_passwords").toInt(), n);
    EXPECT_EQ(stats.value("proofs").toInt(), n);
    EXPECT_EQ(stats.value("refused_proofs").toInt(), 4 * n);
}

// The reader of challenges takes only sound ones; a proof holds for one
// nonce, one opening type, one body and one password under one salt and
// round count.
TEST(YdNetProof, ChallengesAndWhatAProofIsBoundTo)
{
    const std::string hex16(32, 'a'), hex64(128, 'b');
    struct Case {
        std::string body;
        bool sound;
    } const cases[] = {
        {R"({"nonce":")" + hex16 + R"(","salt":")" + hex64 + R"(","rounds":10000})", true},
        {R"({"nonce":")" + hex64 + R"(","salt":")" + hex16 + R"(","rounds":200000})", true},
        {R"({"nonce":")" + hex16 + R"(","salt":")" + hex16 + R"(","rounds":10000.0})", true},
        {R"({"nonce":")" + hex16 + R"(","salt":")" + hex16 + R"(","rounds":10000.5})", false},
        {R"({"nonce":")" + hex16 + R"(","salt":")" + hex16 + R"(","rounds":-10000})", false},
        {R"({"nonce":")" + hex16 + R"(","salt":")" + hex16 + R"(","rounds":4294977296})", false},
        {R"({"nonce":")" + hex16 + R"(","salt":")" + hex16 + R"("})", false},
        {R"({"nonce":")" + hex16 + R"(0","salt":")" + hex16 + R"(","rounds":10000})", false},
        {R"({"nonce":")" + hex64 + R"(00","salt":")" + hex16 + R"(","rounds":10000})", false},
        {R"({"nonce":1,"salt":")" + hex16 + R"(","rounds":10000})", false},
        {R"({"salt":")" + hex16 + R"(","rounds":10000})", false},
        {"not json", false},
    };
    for (const Case &c : cases) {
        ydnet::Challenge out;
        EXPECT_EQ(ydnet::readChallenge(c.body, out), c.sound) << c.body;
    }

    const std::string key = ydnet::proofKey(kPassword, std::string(16, 's'), 10000);
    ASSERT_EQ(key.size(), 32u);
    EXPECT_EQ(ydnet::proofKey(kPassword, std::string(16, 's'), 10000), key) << "the same derivation";
    const std::string base = ydnet::proofOf(key, std::string(16, 'n'), 6, R"({"channel":0})");
    ASSERT_EQ(base.size(), 32u);
    const std::string others[] = {
        ydnet::proofOf(key, std::string(16, 'm'), 6, R"({"channel":0})"),
        ydnet::proofOf(key, std::string(16, 'n'), 40, R"({"channel":0})"),
        ydnet::proofOf(key, std::string(16, 'n'), 6, R"({"channel":1})"),
        // The nonce's length is part of what is proved: no bytes move
        // between the nonce and what follows it.
        ydnet::proofOf(key, std::string(17, 'n'), 6, std::string("\x06\x00", 2).substr(1) + R"({"channel":0})"),
        ydnet::proofOf(ydnet::proofKey("Cam-pw-78", std::string(16, 's'), 10000), std::string(16, 'n'), 6,
                       R"({"channel":0})"),
        ydnet::proofOf(ydnet::proofKey(kPassword, std::string(16, 't'), 10000), std::string(16, 'n'), 6,
                       R"({"channel":0})"),
        ydnet::proofOf(ydnet::proofKey(kPassword, std::string(16, 's'), 10001), std::string(16, 'n'), 6,
                       R"({"channel":0})"),
    };
    for (size_t i = 0; i < sizeof others / sizeof others[0]; ++i)
        EXPECT_NE(others[i], base) << i;
}

} // namespace
