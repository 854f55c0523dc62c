// The speaker library stand-in against the simulator's IP speaker on
// 127.0.0.1: talk sends the microphone, a file plays its count, the link
// authenticates in its handshake, a dropped link is reported, and nothing is
// reported after the close.

#include "ydipsound.h"
#include "rtsp_reply.h"

#include "audio_sink.h"
#include "devsim_process.h"
#include "test_support.h"
#include "tone_source.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QProcess>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using yd::test::DevSimProcess;
using yd::test::TempDir;
using yd::test::waitUntil;

namespace {

constexpr char kUser[] = "op";
constexpr char kPassword[] = "s3cret:pw";

// What the callback got, from the link's thread.
struct Results {
    // Guards got, which the link's thread appends to while the test thread reads.
    std::mutex mu;
    std::vector<IPSoundResParam> got;
    // A static function, as the library takes a plain function pointer; the Results it belongs to
    // comes back as the context given in open().
    static void callback(IPSoundResParam *r, void *context)
    {
        auto *self = static_cast<Results *>(context);
        std::lock_guard<std::mutex> g(self->mu);
        self->got.push_back(*r);
    }
    // Hands out a copy, so that callers can walk it unlocked while more reports arrive. codes()
    // and has() go through here and must not take mu themselves: a std::mutex locked twice by one
    // thread is undefined behaviour.
    std::vector<IPSoundResParam> all()
    {
        std::lock_guard<std::mutex> g(mu);
        return got;
    }
    std::vector<int> codes()
    {
        std::vector<int> out;
        for (const auto &r : all())
            out.push_back(r.code);
        return out;
    }
    bool has(int code)
    {
        for (const auto &r : all())
            if (r.code == code)
                return true;
        return false;
    }
};

// A tone file made by ffmpeg.
QString makeTone(const TempDir &dir, int hz, double seconds, const QString &name)
{
    const QString out = dir.file(name);
    QProcess p;
    // The file has 16000 samples a second, but the speaker is sent 8000, so playing it includes a
    // conversion: 0.3 s are 4800 samples in the file and 2400 bytes on the link.
    p.start(QStringLiteral("ffmpeg"), {"-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                       QStringLiteral("sine=frequency=%1:duration=%2:sample_rate=16000").arg(hz).arg(seconds),
                                       "-ac", "1", out});
    p.waitForFinished(30000);
    return p.exitCode() == 0 ? out : QString();
}

// Gives each test its own simulated speaker and temporary folder, and a 440 Hz tone in place of
// the microphone. gtest builds a new fixture object for each test, so sessions and request logs
// start afresh.
class IpSound : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The factory is set for the whole process, not for one link, which is why TearDown puts
        // an empty one back.
        ydplay::setAudioSourceFactory([](int rate, ydplay::PcmHandler h) -> std::unique_ptr<ydplay::AudioSource> {
            return std::make_unique<yd::test::ToneSource>(rate, 440.0, std::move(h));
        });
        port = sim.startFace(QStringLiteral("ipspeaker"),
                             QJsonObject{{"user", kUser}, {"password", kPassword}});
        ASSERT_NE(port, 0);
        portText = QByteArray::number(port);
    }
    void TearDown() override { ydplay::setAudioSourceFactory({}); }

    // Returns a handle without waiting for the handshake: even with a wrong password or a port
    // where nobody listens the handle is not null, and the outcome arrives later as a code in
    // `results`. Tests therefore wait for that code before they go on. Mode 0 talks, mode 1 plays
    // files.
    void *open(int mode, Results *results, const char *password = kPassword, const char *portOverride = nullptr)
    {
        YdIPsoundTalkParam p;
        p.address = "127.0.0.1";
        p.port = portOverride ? portOverride : portText.constData();
        p.user = kUser;
        p.password = password;
        p.url = mode == 0 ? "/MainStream?mode=talk" : "/MainStream?mode=play";
        p.mode = mode;
        p.callback = &Results::callback;
        p.context = results;
        return YdIPsoundStartTalk(&p);
    }
    // Asks the simulator anew on each call, so a waitUntil condition built on it sees progress.
    QJsonArray sessions() { return sim.command("ipspeaker", "sessions")["sessions"].toArray(); }

    DevSimProcess sim;
    quint16 port = 0;
    QByteArray portText;
    TempDir dir;
};

TEST_F(IpSound, AFilePlaysItsCountAsWholeAlawPlaysOfItsTone)
{
    const QString tone = makeTone(dir, 600, 0.3, "tone.wav");
    ASSERT_FALSE(tone.isEmpty());
    Results r;
    void *h = open(1, &r);
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(waitUntil([&] { return r.has(YdIPsoundConnected); }));
    // Kept in a variable because play.path only points into it; the bytes of a temporary would be
    // gone before the call below.
    const QByteArray path = tone.toUtf8();
    YdIPsoundPlayFileParam play;
    play.path = path.constData();
    play.playCount = 3;
    ASSERT_EQ(YdIPsoundSendPlayFile(h, &play), 0);
    ASSERT_TRUE(waitUntil([&] { return r.has(YdIPsoundPlayDone); }));
    const auto got = r.all();
    // The order matters: connected, one progress report for each of the three plays, then a single
    // done.
    ASSERT_EQ(r.codes(), (std::vector<int>{1, 101, 101, 101, 100}));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(got[size_t(1 + i)].value1, i + 1) << "plays done so far";
        EXPECT_EQ(got[size_t(1 + i)].value2, 3);
    }
    EXPECT_EQ(got[4].value1, 3);
    EXPECT_EQ(YdIPsoundStopTalk(h), 0);

    // The simulator may notice the end of the link only after YdIPsoundStopTalk has returned, so
    // its record is polled until it says ended.
    ASSERT_TRUE(waitUntil([&] { return sessions().size() == 1 && sessions()[0].toObject()["ended"].toBool(); }));
    const QJsonObject s = sessions()[0].toObject();
    EXPECT_EQ(s["mode"].toString(), "play");
    EXPECT_EQ(s["codec"].toString(), "PCMA");
    EXPECT_EQ(s["plays"].toInt(), 3);
    for (const auto &bytes : s["play_bytes"].toArray())
        EXPECT_EQ(bytes.toInt(), 2400) << "0.3 s of 8000 Hz A-law per play";
    EXPECT_NEAR(s["pitch"].toInt(), 600, 10);
}

TEST_F(IpSound, TalkSendsTheMicrophoneUntilClosed)
{
    Results r;
    void *h = open(0, &r);
    ASSERT_NE(h, nullptr);
    // 4000 bytes are half a second of A-law at 8000 samples a second, which gives the simulator
    // enough tone to measure a pitch.
    ASSERT_TRUE(waitUntil([&] { return !sessions().isEmpty() && sessions()[0].toObject()["bytes"].toInt() >= 4000; }));
    Results none;
    YdIPsoundPlayFileParam play;
    play.path = "/nonexistent.wav";
    EXPECT_EQ(YdIPsoundSendPlayFile(h, &play), -1) << "a talk link plays no files";
    EXPECT_EQ(YdIPsoundStopTalk(h), 0);
    EXPECT_EQ(YdIPsoundStopTalk(h), -1) << "a closed handle is refused, not followed";
    ASSERT_TRUE(waitUntil([&] { return sessions()[0].toObject()["ended"].toBool(); }));
    const QJsonObject s = sessions()[0].toObject();
    EXPECT_EQ(s["mode"].toString(), "talk");
    EXPECT_EQ(s["codec"].toString(), "PCMA");
    EXPECT_NEAR(s["pitch"].toInt(), 440, 10);
    // The refused file leaves no trace in the callback: the connected code is the only report of
    // the whole link.
    EXPECT_EQ(r.codes(), std::vector<int>{1});
}

TEST_F(IpSound, TheLinkAuthenticatesInItsHandshakeAndNeverSendsThePassword)
{
    const quint16 closedPort = yd::test::closedTcpPort();
    const QByteArray closed = QByteArray::number(closedPort);
    struct Case {
        const char *what;
        const char *password;
        const char *port;
        int code;
    } cases[] = {
        {"right password", kPassword, nullptr, YdIPsoundConnected},
        {"wrong password", "guess", nullptr, YdIPsoundAuthFailed},
        {"nobody listening", kPassword, closed.constData(), YdIPsoundConnectFailed},
    };
    for (const Case &c : cases) {
        Results r;
        void *h = open(1, &r, c.password, c.port);
        ASSERT_NE(h, nullptr) << c.what;
        EXPECT_TRUE(waitUntil([&] { return !r.all().empty(); })) << c.what;
        // The whole list is compared, so a wrong password must not show up as a failed connection
        // as well.
        EXPECT_EQ(r.codes(), std::vector<int>{c.code}) << c.what;
        YdIPsoundStopTalk(h);
    }
    const QJsonObject log = sim.command("ipspeaker", "requests");
    // Comes from the wrong password case, and shows that the simulator really checked the
    // credentials.
    EXPECT_GE(log["auth_failures"].toInt(), 1);
    // The bare MD5 of the password must not appear either. It is sought without regard to case, as
    // hex digits can be written both ways.
    const QString md5 = QCryptographicHash::hash(kPassword, QCryptographicHash::Md5).toHex();
    // With an empty log the loop below would pass without having looked at anything.
    ASSERT_FALSE(log["requests"].toArray().isEmpty());
    for (const auto &line : log["requests"].toArray()) {
        EXPECT_FALSE(line.toString().contains(kPassword)) << line.toString().toStdString();
        EXPECT_FALSE(line.toString().contains(md5, Qt::CaseInsensitive)) << line.toString().toStdString();
    }
}

TEST_F(IpSound, ASpeakerDroppedMidPlayIsReportedAndNothingFollowsTheClose)
{
    const QString tone = makeTone(dir, 500, 0.4, "long.wav");
    ASSERT_FALSE(tone.isEmpty());
    Results r;
    void *h = open(1, &r);
    ASSERT_TRUE(waitUntil([&] { return r.has(YdIPsoundConnected); }));
    const QByteArray path = tone.toUtf8();
    YdIPsoundPlayFileParam play;
    play.path = path.constData();
    play.playCount = -1;  // endless
    ASSERT_EQ(YdIPsoundSendPlayFile(h, &play), 0);
    // Waiting for a finished play first makes sure that the speaker drops out while the endless
    // playing is under way.
    ASSERT_TRUE(waitUntil([&] { return r.has(YdIPsoundPlayProgress); }));
    sim.command("ipspeaker", "offline");
    ASSERT_TRUE(waitUntil([&] { return r.has(YdIPsoundLinkError); }));
    YdIPsoundStopTalk(h);
    // Counted after the close. The complete play on the second link then gives a late report of
    // the first one time to arrive before the counts are compared.
    const size_t seen = r.all().size();
    // Once back, a new link plays again; the closed one stays silent.
    sim.command("ipspeaker", "online");
    Results again;
    void *h2 = open(1, &again);
    ASSERT_TRUE(waitUntil([&] { return again.has(YdIPsoundConnected); }));
    play.playCount = 1;
    ASSERT_EQ(YdIPsoundSendPlayFile(h2, &play), 0);
    ASSERT_TRUE(waitUntil([&] { return again.has(YdIPsoundPlayDone); }));
    YdIPsoundStopTalk(h2);
    EXPECT_EQ(r.all().size(), seen);
}

TEST_F(IpSound, UnusableRequestsAreRefused)
{
    Results r;
    // Refused by YdIPsoundStartTalk itself, with null instead of a handle. 70000 is above the
    // highest port, 65535; "55x" must not pass as 55; and a line break in the address would put a
    // line of its own into the request.
    struct Case {
        const char *what;
        const char *address;
        const char *port;
        int mode;
    } cases[] = {
        {"no address", nullptr, "554", 1},
        {"port out of range", "127.0.0.1", "70000", 1},
        {"port not a number", "127.0.0.1", "55x", 1},
        {"unknown mode", "127.0.0.1", "554", 5},
        {"line break in the address", "127.0.0.1\r\nX: y", "554", 1},
    };
    for (const Case &c : cases) {
        YdIPsoundTalkParam p;
        p.address = c.address;
        p.port = c.port;
        p.mode = c.mode;
        p.callback = &Results::callback;
        p.context = &r;
        EXPECT_EQ(YdIPsoundStartTalk(&p), nullptr) << c.what;
    }
    // A file that cannot be read ends its play at once, marked unreadable.
    void *h = open(1, &r);
    ASSERT_TRUE(waitUntil([&] { return r.has(YdIPsoundConnected); }));
    YdIPsoundPlayFileParam play;
    play.path = "/nonexistent/none.wav";
    // The request itself is accepted with 0; that the file is unreadable shows only in the done
    // report, whose value2 is then -1.
    ASSERT_EQ(YdIPsoundSendPlayFile(h, &play), 0);
    ASSERT_TRUE(waitUntil([&] { return r.has(YdIPsoundPlayDone); }));
    EXPECT_EQ(r.all().back().value2, -1);
    YdIPsoundStopTalk(h);
}

// A speaker on 127.0.0.1 that answers every request of one link with the
// status line `status` (and a session for SETUP), whatever was asked.
class ScriptedSpeaker {
public:
    // Leaves `port` empty when the socket cannot be set up, which the test checks before it opens
    // a link. The thread starts last, when the descriptor and the port are already set.
    explicit ScriptedSpeaker(std::string status) : m_status(std::move(status))
    {
        m_server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The zeroed port lets the system choose a free one, which getsockname reads back below.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (m_server < 0 || ::bind(m_server, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
            ::listen(m_server, 1) != 0)
            return;
        socklen_t len = sizeof a;
        ::getsockname(m_server, reinterpret_cast<sockaddr *>(&a), &len);
        port = QByteArray::number(ntohs(a.sin_port));
        m_thread = std::thread([this] { serve(); });
    }
    // The shutdown wakes a thread still waiting in accept, and the descriptor is closed only after
    // the join, so serve() never works on a reused number. A thread already serving a link ends
    // when that link closes, so the link has to be stopped before the speaker is destroyed.
    ~ScriptedSpeaker()
    {
        ::shutdown(m_server, SHUT_RDWR);
        if (m_thread.joinable())
            m_thread.join();
        ::close(m_server);
    }
    QByteArray port;

private:
    void serve()
    {
        const int fd = ::accept(m_server, nullptr, nullptr);
        if (fd < 0)
            return;
        std::string in;
        char c;
        // Read one byte at a time, so that nothing beyond the end of a head is taken by mistake.
        while (::recv(fd, &c, 1, 0) == 1) {
            in += c;
            // A head ends with an empty line. The size is tested first because in.size() - 4 would
            // wrap around for fewer than four bytes.
            if (in.size() < 4 || in.compare(in.size() - 4, 4, "\r\n\r\n") != 0)
                continue;
            // The SDP of the announcement follows its head.
            const std::size_t length = in.find("Content-Length: ");
            // The name with its colon and space is 16 characters long, so the number starts 16
            // after the match. The body is read and dropped, or its bytes would be taken for the
            // start of the next request.
            if (length != std::string::npos) {
                for (int n = std::stoi(in.substr(length + 16)); n > 0 && ::recv(fd, &c, 1, 0) == 1; --n) {
                }
            }
            const std::string reply = "RTSP/1.0 " + m_status + "\r\nCSeq: 1\r\nSession: 77\r\n\r\n";
            // With MSG_NOSIGNAL a link closed by the other side gives an error here instead of a
            // SIGPIPE that would end the test program.
            if (::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL) < 0)
                break;
            in.clear();
        }
        ::close(fd);
    }
    const std::string m_status;
    int m_server = -1;
    std::thread m_thread;
};

// A status is three digits: one longer ran past an int when it was
// converted, and 4294967496 came out as 200, a handshake the speaker never
// agreed to.
TEST_F(IpSound, AStatusThatIsNoThreeDigitNumberFailsTheHandshake)
{
    // 4294967496 is 2^32 + 200 and -4294967096 is 200 - 2^32, so both become 200 when cut to 32
    // bits. "+200" and "200OK" would pass a conversion that takes a sign or stops at the first
    // letter.
    struct Case {
        const char *status;
        int code;
    } cases[] = {
        {"200 OK", YdIPsoundConnected},
        {"200", YdIPsoundConnected},
        {"4294967496 OK", YdIPsoundConnectFailed},
        {"-4294967096 OK", YdIPsoundConnectFailed},
        {"2000 OK", YdIPsoundConnectFailed},
        {"+200 OK", YdIPsoundConnectFailed},
        {"200OK", YdIPsoundConnectFailed},
    };
    for (const Case &c : cases) {
        // A new speaker for each case, as one serves a single link.
        ScriptedSpeaker speaker(c.status);
        ASSERT_FALSE(speaker.port.isEmpty());
        Results r;
        void *h = open(1, &r, kPassword, speaker.port.constData());
        ASSERT_NE(h, nullptr) << c.status;
        EXPECT_TRUE(waitUntil([&] { return !r.all().empty(); })) << c.status;
        EXPECT_EQ(r.codes(), std::vector<int>{c.code}) << c.status;
        // Has to come before the speaker goes out of scope: its destructor waits for the thread,
        // which reads until the link closes.
        YdIPsoundStopTalk(h);
    }
}

TEST(RtspReplyHead, StatusHeadersAndBodyLength)
{
    // Header names match in any case and a repeated one keeps its last value, so 4 and then 5
    // gives 5. A line without a colon is skipped, and text after the empty line is no header. A
    // head that lacks the empty line is refused, as is a second space before the status.
    struct Case {
        const char *head;
        bool ok;
        int status;
        const char *cseq;
    } cases[] = {
        {"RTSP/1.0 200 OK\r\nCSeq: 3\r\n\r\n", true, 200, "3"},
        {"RTSP/1.0 401 Unauthorized\r\ncseq:   4\r\nCSEQ: 5\r\n\r\n", true, 401, "5"},
        {"RTSP/1.0 200\r\n\r\n", true, 200, ""},
        {"RTSP/1.0 200 OK\r\nno colon here\r\nCSeq: 6\r\n\r\nbody: not a header", true, 200, "6"},
        {"RTSP/1.0 200 OK\r\nCSeq: 3\r\n", false, 0, ""},
        {"RTSP/1.0 200 OK", false, 0, ""},
        {"HTTP/1.0 200 OK\r\n\r\n", false, 0, ""},
        {"RTSP/1.0 99999999999 OK\r\n\r\n", false, 0, ""},
        {"RTSP/1.0 4294967496 OK\r\n\r\n", false, 0, ""},
        {"RTSP/1.0 20 OK\r\n\r\n", false, 0, ""},
        {"RTSP/1.0 -20 OK\r\n\r\n", false, 0, ""},
        {"RTSP/1.0  200 OK\r\n\r\n", false, 0, ""},
        {"\r\n\r\n", false, 0, ""},
    };
    for (const Case &c : cases) {
        ydipsound::RtspReply r;
        EXPECT_EQ(ydipsound::parseReplyHead(c.head, &r), c.ok) << c.head;
        if (!c.ok)
            continue;
        EXPECT_EQ(r.status, c.status) << c.head;
        // Names are stored in lower case. A missing header reads as an empty string, which is what
        // the case without CSeq expects.
        EXPECT_EQ(r.headers["cseq"], c.cseq) << c.head;
    }

    // The limit passed below is 65536 and is itself still allowed. No header and an empty value
    // both mean a length of 0, and spaces after the number are ignored.
    struct Length {
        const char *value; // nullptr: no header
        bool ok;
        std::size_t length;
    } lengths[] = {
        {nullptr, true, 0}, {"", true, 0},           {"0", true, 0},        {"120", true, 120},
        {"120  ", true, 120}, {"65536", true, 65536}, {"65537", false, 0},  {"-1", false, 0},
        {"12abc", false, 0}, {"abc", false, 0},       {"99999999999999999999999", false, 0},
    };
    for (const Length &l : lengths) {
        ydipsound::RtspReply r;
        if (l.value)
            r.headers["content-length"] = l.value;
        // Starts at a value that no case expects, so a length of 0 is seen to have been written.
        std::size_t n = 7;
        EXPECT_EQ(ydipsound::bodyLength(r, 65536, &n), l.ok) << (l.value ? l.value : "none");
        if (l.ok)
            EXPECT_EQ(n, l.length) << (l.value ? l.value : "none");
    }

    const std::string challenge = "Digest realm=\"speaker\", nonce=abc123,qop=\"auth\"";
    EXPECT_EQ(ydipsound::headerParam(challenge, "realm"), "speaker");
    EXPECT_EQ(ydipsound::headerParam(challenge, "nonce"), "abc123");
    EXPECT_EQ(ydipsound::headerParam(challenge, "qop"), "auth");
    // A name has to match as a whole, not as the tail of "realm".
    EXPECT_EQ(ydipsound::headerParam(challenge, "ealm"), "");
    // An overlong value counts as missing and is not cut short, whereas the open quote below runs
    // to the end of the text.
    EXPECT_EQ(ydipsound::headerParam("realm=\"" + std::string(300, 'x') + "\"", "realm"), "");
    EXPECT_EQ(ydipsound::headerParam("realm=\"open", "realm"), "open");
}

TEST_F(IpSound, ClosingALinkWhoseSpeakerDoesNotAnswerReturnsAtOnce)
{
    // A speaker whose queue of connections is full: the link's connection
    // attempt gets no answer.
    const int server = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(server, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    // On Linux a backlog of 0 still lets one connection wait. The filler takes that place and is
    // never accepted, so the next attempt hangs.
    ASSERT_EQ(::listen(server, 0), 0);
    socklen_t len = sizeof a;
    ASSERT_EQ(::getsockname(server, reinterpret_cast<sockaddr *>(&a), &len), 0);
    const int filler = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(::connect(filler, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    const QByteArray busyPort = QByteArray::number(ntohs(a.sin_port));

    Results r;
    void *h = open(1, &r, kPassword, busyPort.constData());
    ASSERT_TRUE(h);
    // Started after open(), so that only the close is timed.
    const auto start = std::chrono::steady_clock::now();
    YdIPsoundStopTalk(h);
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(took, 1000) << "the caller waited out the connection attempt";
    EXPECT_TRUE(r.all().empty()) << "nothing is reported after the close";
    ::close(filler);
    ::close(server);
}

} // namespace
