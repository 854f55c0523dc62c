// The RTSP client against the real GStreamer RTSP server: codecs, Basic and
// Digest authentication, the HTTP tunnel and reconnecting.
#include "client.h"
#include "io_pool.h"
#include "media_fixture.h"
#include "rtsp_server_fixture.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QProcess>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <mutex>

using namespace rtsp;
using rtsp_test::media_kind;

namespace {

// Collects what one client reports, so that a test can wait on counts and then check the stored
// frames. The client's callbacks may run on pool threads while the test polls, so every access
// during a run goes through `lock`. The callbacks that make() builds hold a bare pointer to the
// recorder, which must therefore outlive the client's last call; the tests declare it before the
// client and stop the client before they read the vectors.
struct recorder {
    std::mutex lock;
    std::vector<std::vector<uint8_t>> video, audio;
    std::vector<int> states;
    std::vector<stream_param> params;

    connect_param make(int port, const std::string &path, const std::string &user = "",
                       const std::string &password = "", int transport = transport_tcp, bool audio_on = true)
    {
        connect_param p;
        p.host = "127.0.0.1";
        p.port = std::to_string(port);
        p.path = path;
        p.user = user;
        p.password = password;
        p.transport = transport;
        p.audio = audio_on;
        // expect_decodable looks for this same number in byte 6 of every video header.
        p.channel = 3;
        p.on_connect_state = std::make_shared<std::function<void(client::connect_state)>>(
            [this](client::connect_state s) {
                std::lock_guard<std::mutex> g(lock);
                states.push_back(s);
            });
        p.on_stream_param = std::make_shared<std::function<void(stream_param)>>([this](stream_param sp) {
            std::lock_guard<std::mutex> g(lock);
            params.push_back(sp);
        });
        // Byte 4 of the 40-byte header tells the kind: 'A' is audio, and whatever else comes is
        // stored as video. The views are joined before the lock is taken, so that the copying does
        // not hold up a polling test.
        p.on_frames = [this](const hl::frame_record &f) {
            auto bytes = rtsp_test::join(f);
            std::lock_guard<std::mutex> g(lock);
            (bytes[4] == 'A' ? audio : video).push_back(std::move(bytes));
        };
        return p;
    }
    size_t video_count()
    {
        std::lock_guard<std::mutex> g(lock);
        return video.size();
    }
    size_t audio_count()
    {
        std::lock_guard<std::mutex> g(lock);
        return audio.size();
    }
    // Counts how often a state was reported over the whole run, not whether it holds now: two
    // RTSP_CONNECT_SUCC reports mean that the client connected a second time.
    int count_state(int s)
    {
        std::lock_guard<std::mutex> g(lock);
        return static_cast<int>(std::count(states.begin(), states.end(), s));
    }
};

// Reads a little-endian 32-bit header field: the bytes 40 01 00 00 (hex) give 0x40 + 0x100 = 320.
// Each byte is widened first, since a byte of 0x80 or more shifted by 24 would not fit a signed
// int.
uint32_t le32(const uint8_t *p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }

// Checks the header of every recorded video frame and runs the payloads, in order, through one
// decoder. It takes r.lock itself, and so do the recorder's counters, so a caller that already
// holds the lock would deadlock. A failed ASSERT leaves only this function; the calling test goes
// on.
void expect_decodable(recorder &r, media_kind kind, const char *what)
{
    std::lock_guard<std::mutex> g(r.lock);
    rtsp_test::video_decoder dec(kind);
    ASSERT_FALSE(r.video.empty()) << what;
    // The decoder starts with no reference picture, so the first frame delivered has to be a key
    // frame.
    EXPECT_EQ(r.video[0][4], 'I') << what;
    for (size_t i = 0; i < r.video.size(); ++i) {
        const auto &f = r.video[i];
        // The length field counts the payload without the header: a record of 1040 bytes must say
        // 1000.
        ASSERT_EQ(le32(&f[12]), f.size() - 40) << what;
        // Only the low seven bits are compared with the channel given in recorder::make.
        EXPECT_EQ(f[6] & 0x7F, 3) << "channel number in the header";
        EXPECT_EQ(f[36], 25) << "frame rate in the header";
        EXPECT_TRUE(dec.feed(f.data() + 40, f.size() - 40)) << what << ": frame " << i << " does not decode";
    }
    // Each feed must succeed, but up to two pictures may be missing from the count, since a
    // decoder can hold some back: 12 frames need at least 10 pictures. The cast to int keeps the
    // subtraction from wrapping when fewer than two frames were recorded.
    EXPECT_GE(dec.decoded(), int(r.video.size()) - 2) << what;
    EXPECT_EQ(dec.width(), 320) << what;
    EXPECT_EQ(dec.height(), 240) << what;
}

// Base of all the live tests. It shortens the reconnect delays in the settings that clients of
// this process share, so that a retry falls well within the seconds a test waits.
class RtspClientLive : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings().reconnect_delay = std::chrono::milliseconds(300);
        settings().fast_reconnect_delay = std::chrono::milliseconds(100);
    }
};

} // namespace

namespace {
// One stream of the test server and what must come out of it. `audio` is read only when
// audio_codec is not negative, so the value the video-only rows give there has no effect.
struct CodecCase {
    const char *name;
    const char *path;
    media_kind video;
    int audio_codec; // -1: no audio track
    media_kind audio;
};
class RtspClientCodecs : public RtspClientLive, public ::testing::WithParamInterface<CodecCase> {};
} // namespace

// Plays one path of the real server until enough frames have come, then checks pictures, headers,
// the reported picture size and, where there is a track, the sound.
TEST_P(RtspClientCodecs, StreamsDecodableFrames)
{
    const auto &c = GetParam();
    rtsp_test::rtsp_server server;
    ASSERT_TRUE(server.start());
    recorder rec;
    auto cl = std::make_shared<client>();
    cl->start(rec.make(server.port(), c.path));
    const bool got = yd::test::waitUntil(
        [&] { return rec.video_count() >= 12 && (c.audio_codec < 0 || rec.audio_count() >= 5); }, 8000);
    // Stopped before the ASSERT, because a failing ASSERT leaves the test at once.
    cl->stop();
    ASSERT_TRUE(got) << c.path << ": video " << rec.video_count() << ", audio " << rec.audio_count();
    // Exactly one successful connection: frames gathered over a reconnect would not prove that the
    // stream holds.
    EXPECT_EQ(rec.count_state(client::RTSP_CONNECT_SUCC), 1) << c.path;
    expect_decodable(rec, c.video, c.path);
    // Taken only now, since count_state and expect_decodable above lock the same mutex.
    std::lock_guard<std::mutex> g(rec.lock);
    ASSERT_FALSE(rec.params.empty());
    // JPEG learns its size from the first frame, so the last report counts.
    const auto video_param = std::find_if(rec.params.rbegin(), rec.params.rend(), [](const stream_param &p) { return p.media == 0; });
    // The search runs from the newest report backwards, so this is the last one with media 0, and
    // rend() means there was none.
    ASSERT_NE(video_param, rec.params.rend());
    EXPECT_EQ(video_param->width, 320) << c.path;
    EXPECT_EQ(video_param->height, 240) << c.path;
    if (c.audio_codec >= 0) {
        for (const auto &f : rec.audio) {
            EXPECT_EQ(f[5], c.audio_codec) << c.path;
            // AAC data follows the 40-byte header directly, while G.711 records carry four more
            // bytes before the samples: a G.711 record of 204 bytes hands 160 to the decoder.
            const size_t skip = c.audio_codec == audio_aac ? 40 : 44;
            // The sample rate comes from the record's own header, bytes 32 to 35, so a wrong rate
            // there reaches the decoder too.
            EXPECT_GT(rtsp_test::decode_audio(c.audio, f.data() + skip, f.size() - skip, static_cast<int>(le32(&f[32]))),
                      0)
                << c.path;
        }
    }
}

// The lambda makes `name` the suffix of the test's name, so names must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Live, RtspClientCodecs,
                         ::testing::Values(CodecCase{"h264", "/h264", media_kind::h264, -1, media_kind::aac},
                                           CodecCase{"h265", "/h265", media_kind::h265, -1, media_kind::aac},
                                           CodecCase{"mjpeg", "/mjpeg", media_kind::mjpeg, -1, media_kind::aac},
                                           CodecCase{"h264_aac", "/h264aac", media_kind::h264, audio_aac, media_kind::aac},
                                           CodecCase{"h264_pcma", "/h264pcma", media_kind::h264, audio_pcma, media_kind::pcma},
                                           CodecCase{"h264_pcmu", "/h264pcmu", media_kind::h264, audio_pcmu, media_kind::pcmu}),
                         [](const auto &info) { return std::string(info.param.name); });

namespace {
// One login attempt: how the server asks, what the client offers and over which transport. `ok`
// tells whether frames must come or the client must give up with RTSP_CONNECT_ERR_USRPSW.
struct AuthCase {
    const char *name;
    const char *server_auth;
    const char *password;
    int transport;
    bool ok;
    bool basic_allowed = false; // the operator let this device take Basic on plain links
};
class RtspClientAuth : public RtspClientLive, public ::testing::WithParamInterface<AuthCase> {};
} // namespace

// The server's account stays the same for all cases, admin with pw-1; only the client's password,
// the transport and the leave to use Basic vary.
TEST_P(RtspClientAuth, CredentialsAndTransport)
{
    const auto &c = GetParam();
    rtsp_test::rtsp_server server({"--auth", c.server_auth, "--user", "admin", "--password", "pw-1"});
    ASSERT_TRUE(server.start()) << c.name;
    recorder rec;
    auto cl = std::make_shared<client>();
    connect_param p = rec.make(server.port(), "/h264", "admin", c.password, c.transport);
    p.basic_allowed = c.basic_allowed;
    cl->start(p);
    if (c.ok) {
        EXPECT_TRUE(yd::test::waitUntil([&] { return rec.video_count() >= 8; }, 8000)) << c.name;
        cl->stop();
        expect_decodable(rec, media_kind::h264, c.name);
    } else {
        // A wrong password and a Basic challenge the client may not answer must both show as this
        // same state.
        EXPECT_TRUE(yd::test::waitUntil([&] { return rec.count_state(client::RTSP_CONNECT_ERR_USRPSW) > 0; }, 8000))
            << c.name;
        // Fetched while the client still runs, so that the number of connection attempts can be
        // read after stop().
        auto impl = cl->impl();
        cl->stop();
        // Refused credentials end the client: no reconnect.
        EXPECT_EQ(impl->processes_started(), 1) << c.name;
        EXPECT_EQ(rec.video_count(), 0u);
    }
}

// The two basic_not_allowed rows carry the right password and must still fail: what stops them is
// basic_allowed, left at its default of false, on a link without TLS.
INSTANTIATE_TEST_SUITE_P(Live, RtspClientAuth,
                         ::testing::Values(AuthCase{"digest", "digest", "pw-1", transport_tcp, true},
                                           AuthCase{"basic_allowed", "basic", "pw-1", transport_tcp, true, true},
                                           AuthCase{"basic_not_allowed", "basic", "pw-1", transport_tcp, false},
                                           AuthCase{"http_tunnel_basic_not_allowed", "basic", "pw-1", transport_http,
                                                    false},
                                           AuthCase{"wrong_password", "digest", "nope", transport_tcp, false},
                                           AuthCase{"http_tunnel_digest", "digest", "pw-1", transport_http, true},
                                           AuthCase{"http_tunnel_open", "none", "", transport_http, true}),
                         [](const auto &info) { return std::string(info.param.name); });

// Kills the server in mid-stream, starts it again on the same port and expects the same client
// object to find its way back without a new start().
TEST_F(RtspClientLive, ReconnectsAfterTheServerRestarts)
{
    rtsp_test::rtsp_server server;
    ASSERT_TRUE(server.start());
    // Kept because the client goes on asking for this port, so the second server has to be given
    // the same one instead of a free one.
    const int port = server.port();
    recorder rec;
    auto cl = std::make_shared<client>();
    cl->start(rec.make(port, "/h264"));
    ASSERT_TRUE(yd::test::waitUntil([&] { return rec.video_count() >= 5; }, 8000));
    server.kill();
    // The loss must be reported before the server returns; otherwise the wait further down could
    // not tell a reconnect from a stream that never broke.
    ASSERT_TRUE(yd::test::waitUntil([&] { return rec.count_state(client::RTSP_CONNECT_ERR_NET) > 0; }, 8000));
    // Counted after the loss was reported, so the five further frames asked for below are new
    // ones.
    const size_t before = rec.video_count();
    ASSERT_TRUE(server.start(port));
    EXPECT_TRUE(yd::test::waitUntil([&] { return rec.count_state(client::RTSP_CONNECT_SUCC) >= 2 && rec.video_count() >= before + 5; }, 10000));
    auto impl = cl->impl();
    cl->stop();
    // At least two and not exactly two, since attempts made while the server was still starting
    // may count as well.
    EXPECT_GE(impl->processes_started(), 2);
    // Every frame of both sessions decodes (the second session starts with a key frame).
    std::lock_guard<std::mutex> g(rec.lock);
    // One decoder takes the frames of both sessions without a reset, so a second session that
    // began in mid-picture would show up as a decoding error.
    rtsp_test::video_decoder dec(media_kind::h264);
    for (const auto &f : rec.video)
        EXPECT_TRUE(dec.feed(f.data() + 40, f.size() - 40));
}

// A tunnel that fails is retried over plain RTSP on the RTSP port, not on
// the tunnel's own: that is the web server's (80), which never speaks RTSP,
// and the retry failed every 5 s for ever. The test moves the RTSP port (554
// by default) to a free one of its own.
TEST_F(RtspClientLive, FailedTunnelFallsBackToTcpOnTheRtspPort)
{
    // Asks a freshly built client_settings and not the shared settings(), so it checks the
    // built-in default whatever earlier tests have set.
    EXPECT_EQ(client_settings{}.tunnel_fallback_port, "554");
    rtsp_test::rtsp_server server;
    ASSERT_TRUE(server.start());
    // Points the shared fallback port at the test server for the length of this test. `saved` is
    // initialised before the constructor's body overwrites the setting, and the destructor puts it
    // back even when an ASSERT leaves the test early.
    struct fallback_port {
        std::string saved = settings().tunnel_fallback_port;
        explicit fallback_port(int port) { settings().tunnel_fallback_port = std::to_string(port); }
        ~fallback_port() { settings().tunnel_fallback_port = saved; }
    } rtsp_port(server.port());
    // The tunnel's port: nothing listens there, the tunnel fails.
    const int tunnel_port = yd::test::freeTcpPort();
    recorder rec;
    auto cl = std::make_shared<client>();
    cl->start(rec.make(tunnel_port, "/h264", "", "", transport_http));
    auto impl = cl->impl();
    // The first attempt is the tunnel and the second its retry, so transport and port are looked
    // at only once two have been started.
    ASSERT_TRUE(yd::test::waitUntil([&] { return impl->processes_started() >= 2; }, 5000));
    EXPECT_EQ(impl->current_transport(), transport_tcp);
    EXPECT_EQ(impl->current_port(), std::to_string(server.port()));
    // Frames prove that the fallback reached the RTSP server and was not merely set up.
    EXPECT_TRUE(yd::test::waitUntil([&] { return rec.video_count() >= 3; }, 8000));
    cl->stop();
}

namespace {
// This process's sockets connected to `port`, each with whether it is closed on exec.
std::vector<bool> sockets_to(int port)
{
    // Linux shows each open descriptor of the process as an entry named by its number in
    // /proc/self/fd. Links to sockets lead to no path in the file system, which is why the filter
    // needs QDir::System to list them.
    std::vector<bool> out;
    QDir fds("/proc/self/fd");
    for (const QString &name : fds.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        const int fd = name.toInt();
        sockaddr_in peer{};
        socklen_t len = sizeof peer;
        // getpeername fails for plain files, pipes and sockets that are not connected, which drops
        // them here. The port is in network byte order and is turned round before the comparison.
        if (getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &len) != 0 || peer.sin_family != AF_INET ||
            ntohs(peer.sin_port) != port)
            continue;
        // With FD_CLOEXEC set the kernel closes the descriptor at exec, so a program started by
        // this process never holds the camera's connection.
        out.push_back((fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0);
    }
    return out;
}
} // namespace

// Looks at the descriptors of a running stream, once over plain TCP and once through the HTTP
// tunnel, because the two open their connections in different ways.
TEST_F(RtspClientLive, CameraConnectionsAreNotInheritedByChildProcesses)
{
    rtsp_test::rtsp_server server;
    ASSERT_TRUE(server.start());
    for (int transport : {int(transport_tcp), int(transport_http)}) {
        recorder rec;
        auto cl = std::make_shared<client>();
        cl->start(rec.make(server.port(), "/h264", "", "", transport));
        ASSERT_TRUE(yd::test::waitUntil([&] { return rec.video_count() >= 3; }, 8000)) << transport;
        // Taken while the stream runs; after stop() there may be no connection left to look at.
        const auto sockets = sockets_to(server.port());
        cl->stop();
        // Without this check an empty list would skip the loop below and the test would pass
        // having looked at nothing.
        ASSERT_FALSE(sockets.empty()) << transport;
        for (bool cloexec : sockets)
            EXPECT_TRUE(cloexec) << "transport " << transport;
    }
}

namespace {
// A self-signed certificate for 127.0.0.1, made at test time.
bool make_test_certificate(const yd::test::TempDir &dir, QString &cert, QString &combined)
{
    // `cert` is the certificate alone, which the client can use as its CA file because it is
    // self-signed. `combined` adds the private key, as the server needs both. The two are of use
    // only when the function returns true.
    cert = dir.file("cert.pem");
    const QString key = dir.file("key.pem");
    QProcess p;
    p.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert, "-subj",
                        "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-days", "1"});
    // waitForFinished is also false when openssl could not be started, so a machine without it
    // fails here and not later in the TLS handshake.
    if (!p.waitForFinished(20000) || p.exitCode() != 0)
        return false;
    QFile c(cert), k(key);
    if (!c.open(QIODevice::ReadOnly) || !k.open(QIODevice::ReadOnly))
        return false;
    combined = dir.write("combined.pem", c.readAll() + k.readAll());
    return true;
}
} // namespace

// The same server and certificate are tried twice; only the CA file the client is given differs,
// so the outcome depends on verification alone.
TEST_F(RtspClientLive, HttpsTunnelVerifiesTheServer)
{
    yd::test::TempDir dir;
    QString cert, combined;
    ASSERT_TRUE(make_test_certificate(dir, cert, combined));
    rtsp_test::rtsp_server server({"--tls-cert", combined});
    ASSERT_TRUE(server.start());
    struct Case {
        const char *name;
        std::string ca;
        bool ok;
    } cases[] = {
        {"trusted certificate", cert.toStdString(), true},
        {"unknown issuer", "/nonexistent-ca.pem", false},
    };
    for (const auto &c : cases) {
        // Set before the client starts, so that its handshake finds this case's CA file.
        settings().tls_ca_file = c.ca;
        recorder rec;
        auto cl = std::make_shared<client>();
        cl->start(rec.make(server.port(), "/h264", "", "", transport_https));
        if (c.ok) {
            EXPECT_TRUE(yd::test::waitUntil([&] { return rec.video_count() >= 5; }, 8000)) << c.name;
            cl->stop();
            expect_decodable(rec, media_kind::h264, c.name);
        } else {
            // A certificate that does not verify counts as a network error and not as refused
            // credentials; the client must report it without delivering a single frame.
            EXPECT_TRUE(yd::test::waitUntil([&] { return rec.count_state(client::RTSP_CONNECT_ERR_NET) > 0; }, 8000))
                << c.name;
            cl->stop();
            EXPECT_EQ(rec.video_count(), 0u) << c.name;
        }
    }
    // The setting is shared by the whole process, so it is cleared for the tests that come after.
    settings().tls_ca_file.clear();
}

// Inside TLS a Basic challenge is answered without the operator's leave:
// the password travels encrypted to the verified server.
TEST_F(RtspClientLive, BasicInsideTlsIsAnswered)
{
    // basic_allowed keeps its default here. The same default makes the basic_not_allowed cases of
    // RtspClientAuth fail, so TLS is what makes the difference.
    yd::test::TempDir dir;
    QString cert, combined;
    ASSERT_TRUE(make_test_certificate(dir, cert, combined));
    rtsp_test::rtsp_server server({"--tls-cert", combined, "--auth", "basic", "--user", "admin", "--password", "pw-1"});
    ASSERT_TRUE(server.start());
    settings().tls_ca_file = cert.toStdString();
    recorder rec;
    auto cl = std::make_shared<client>();
    cl->start(rec.make(server.port(), "/h264", "admin", "pw-1", transport_https));
    EXPECT_TRUE(yd::test::waitUntil([&] { return rec.video_count() >= 5; }, 8000));
    cl->stop();
    EXPECT_EQ(rec.count_state(client::RTSP_CONNECT_ERR_USRPSW), 0);
    settings().tls_ca_file.clear();
}

namespace {
// A scripted RTSP peer: answers each request with the canned answer for its
// method (CSeq copied), so that a test can make a server misbehave on purpose.
class scripted_peer : public QObject {
public:
    // method -> status line and headers (without CSeq); empty: no answer at all
    std::map<std::string, std::string> answers;
    // answers for the requests whose first line holds the key (a track's
    // control URL, say), before those by method
    std::map<std::string, std::string> answers_by_line;
    // Everything received, in order of arrival: request methods, and "RTCP-video" or "RTCP" for
    // interleaved packets.
    std::vector<std::string> methods;
    // Interleaved packets are not kept here, so an index fits both this list and `methods` only up
    // to the first such packet.
    std::vector<std::string> requests; // whole, as received
    // Called once for each PLAY, straight after its answer was written, also when that answer is a
    // refusal.
    std::function<void(QTcpSocket *)> after_play; // what the "camera" streams after PLAY

    size_t count(const std::string &m) const { return static_cast<size_t>(std::count(methods.begin(), methods.end(), m)); }

    // Port 0 lets the system choose, so peers never collide; port() tells which one it was.
    scripted_peer() { server_.listen(QHostAddress::LocalHost, 0); connect(&server_, &QTcpServer::newConnection, this, [this] { accept(); }); }
    int port() const { return server_.serverPort(); }

private:
    void accept()
    {
        // One newConnection signal may stand for several waiting connections, hence the loop.
        while (QTcpSocket *s = server_.nextPendingConnection()) {
            // Each connection has its own buffer, kept alive by the lambda, so that a
            // half-received request of one connection never mixes with another's bytes.
            auto buf = std::make_shared<QByteArray>();
            connect(s, &QTcpSocket::readyRead, this, [this, s, buf] {
                *buf += s->readAll();
                int end;
                // TCP keeps no message borders: one readyRead may bring part of a request or
                // several at once. The loop handles all that is complete and leaves the rest in
                // the buffer for the next signal.
                for (;;) {
                    // A '$' at the start marks an interleaved binary packet. It has to be tested
                    // before the search for a blank line, since binary data could hold those four
                    // bytes by chance.
                    if (!buf->isEmpty() && buf->at(0) == '$') {
                        if (buf->size() < 4)
                            break;
                        // The length is big-endian and leaves out the four bytes before it: 00 34
                        // (hex) is 52, so 56 bytes must be there before the packet is taken.
                        const int len = (uint8_t(buf->at(2)) << 8) | uint8_t(buf->at(3));
                        if (buf->size() < 4 + len)
                            break;
                        // The scripted SETUP answers give the first track the channels 0-1, so
                        // channel 1 carries the video's RTCP.
                        methods.push_back(buf->at(1) == 1 ? "RTCP-video" : "RTCP");
                        buf->remove(0, 4 + len);
                        continue;
                    }
                    // A request is taken to end at its blank line; a body after it would be read
                    // as the start of the next request.
                    if ((end = buf->indexOf("\r\n\r\n")) < 0)
                        break;
                    const std::string req = buf->left(end + 4).toStdString();
                    buf->remove(0, end + 4);
                    const std::string method = req.substr(0, req.find(' '));
                    methods.push_back(method);
                    requests.push_back(req);
                    std::string cseq = "0";
                    // The number is handed back unchanged, because a client matches answers to
                    // requests by CSeq.
                    auto at = req.find("CSeq: ");
                    if (at != std::string::npos)
                        cseq = req.substr(at + 6, req.find("\r\n", at) - at - 6);
                    // The lookup by method comes first and the loop below replaces it on a match
                    // in the request line. If several keys match, the last in the map's order
                    // wins.
                    auto it = answers.find(method);
                    const std::string line = req.substr(0, req.find("\r\n"));
                    for (auto by = answers_by_line.begin(); by != answers_by_line.end(); ++by)
                        if (line.find(by->first) != std::string::npos)
                            it = by;
                    // An empty answer leaves the request open and the connection up, which is how
                    // the tests stage a camera that has gone silent. A method without any entry
                    // gets a 501 instead.
                    if (it != answers.end() && it->second.empty())
                        continue; // a camera that never answers this request
                    std::string head = it == answers.end() ? "RTSP/1.0 501 Not Implemented\r\n" : it->second;
                    // A canned answer may hold a body after a blank line. The cut keeps the line
                    // end of the last header and drops the blank line, so that CSeq and
                    // Content-Length can still be added: of "A: b", blank line, "xy", the head
                    // keeps "A: b" with its line end and the body is "xy".
                    auto split = head.find("\r\n\r\n");
                    std::string body = split == std::string::npos ? "" : head.substr(split + 4);
                    if (split != std::string::npos)
                        head = head.substr(0, split + 2);
                    // Works only because every canned head ends with a line break; without it CSeq
                    // would run into the last header.
                    std::string msg = head + "CSeq: " + cseq + "\r\n";
                    if (!body.empty())
                        msg += "Content-Length: " + std::to_string(body.size()) + "\r\n";
                    msg += "\r\n" + body;
                    s->write(msg.data(), static_cast<qint64>(msg.size()));
                    if (method == "PLAY" && after_play)
                        after_play(s);
                }
            });
        }
    }
    QTcpServer server_;
};
} // namespace

// Everything up to SETUP succeeds, so the client holds a session when PLAY is refused; it must
// report an error and never a connection.
TEST_F(RtspClientLive, RefusedPlayEndsTheSession)
{
    scripted_peer peer;
    const std::string sdp = "v=0\r\nm=video 0 RTP/AVP 96\r\na=rtpmap:96 H264/90000\r\na=control:trackID=0\r\n";
    peer.answers["OPTIONS"] = "RTSP/1.0 200 OK\r\nPublic: OPTIONS, DESCRIBE, SETUP, PLAY, TEARDOWN\r\n";
    peer.answers["DESCRIBE"] = "RTSP/1.0 200 OK\r\nContent-Type: application/sdp\r\n\r\n" + sdp;
    peer.answers["SETUP"] = "RTSP/1.0 200 OK\r\nSession: 12345678;timeout=60\r\nTransport: RTP/AVP/TCP;unicast;interleaved=0-1\r\n";
    peer.answers["PLAY"] = "RTSP/1.0 454 Session Not Found\r\n";
    recorder rec;
    auto cl = std::make_shared<client>();
    cl->start(rec.make(peer.port(), "/x"));
    EXPECT_TRUE(yd::test::waitUntil([&] { return rec.count_state(client::RTSP_CONNECT_ERR_NET) > 0; }, 5000));
    cl->stop();
    EXPECT_EQ(rec.count_state(client::RTSP_CONNECT_SUCC), 0) << "a refused PLAY is not a session";
    // Guards the index below. The order is OPTIONS, DESCRIBE, SETUP, PLAY, so PLAY is number 3
    // counted from 0.
    ASSERT_GE(peer.methods.size(), 4u);
    EXPECT_EQ(peer.methods[3], "PLAY");
}

// Each case spoils one answer of an otherwise working peer and names the number of requests the
// client may send, the one with the bad answer included.
TEST_F(RtspClientLive, MisbehavingAnswersEndTheSession)
{
    const std::string sdp = "v=0\r\nm=video 0 RTP/AVP 96\r\na=rtpmap:96 H264/90000\r\na=control:trackID=0\r\n";
    struct Case {
        const char *name;
        std::string method, answer;
        size_t requests; // requests the peer sees before the session ends
    } cases[] = {
        {"answer larger than the receive buffer", "DESCRIBE",
         "RTSP/1.0 200 OK\r\nContent-Type: application/sdp\r\n\r\n" + sdp + std::string(210000, 'x'), 2},
        {"answer that is not RTSP", "DESCRIBE", "HTTP/1.0 200 OK\r\n", 2},
        {"setup without session", "SETUP", "RTSP/1.0 200 OK\r\nTransport: RTP/AVP/TCP;interleaved=0-1\r\n", 3},
        {"options without the needed methods", "OPTIONS", "RTSP/1.0 200 OK\r\nPublic: OPTIONS\r\n", 1},
    };
    for (const auto &c : cases) {
        scripted_peer peer;
        peer.answers["OPTIONS"] = "RTSP/1.0 200 OK\r\nPublic: OPTIONS, DESCRIBE, SETUP, PLAY, TEARDOWN\r\n";
        peer.answers["DESCRIBE"] = "RTSP/1.0 200 OK\r\nContent-Type: application/sdp\r\n\r\n" + sdp;
        peer.answers["SETUP"] = "RTSP/1.0 200 OK\r\nSession: 1;timeout=60\r\nTransport: RTP/AVP/TCP;interleaved=0-1\r\n";
        // Must follow the good answers above, one of which it replaces.
        peer.answers[c.method] = c.answer;
        recorder rec;
        auto cl = std::make_shared<client>();
        cl->start(rec.make(peer.port(), "/x"));
        EXPECT_TRUE(yd::test::waitUntil([&] { return rec.count_state(client::RTSP_CONNECT_ERR_NET) > 0; }, 5000))
            << c.name;
        // Follows the error at once, as the peer would also count the OPTIONS of a retry and the
        // exact comparison below would fail.
        cl->stop();
        EXPECT_EQ(rec.count_state(client::RTSP_CONNECT_SUCC), 0) << c.name;
        EXPECT_EQ(peer.methods.size(), c.requests) << c.name;
    }
}

namespace {
// Frames a packet for the RTSP connection: '$', channel, 16-bit big-endian length. A packet of
// 60012 bytes gets the length bytes EA 6C (hex). More than 65535 bytes cannot be expressed.
std::string interleaved(uint8_t channel, const std::vector<uint8_t> &rtp)
{
    std::string out{'$', static_cast<char>(channel), static_cast<char>(rtp.size() >> 8), static_cast<char>(rtp.size())};
    out.append(rtp.begin(), rtp.end());
    return out;
}
// Builds an RTP packet with the plain 12-byte header: version 2, then marker and payload type 96
// in one byte (E0 hex with the marker, 60 without), sequence number, timestamp and the fixed
// source 1.2.3.4. Type 96 is the one the scripted session description maps to H264.
std::vector<uint8_t> rtp_packet(uint16_t seq, uint32_t ts, bool marker, const std::vector<uint8_t> &payload)
{
    std::vector<uint8_t> p{0x80, static_cast<uint8_t>((marker ? 0x80 : 0) | 96), uint8_t(seq >> 8), uint8_t(seq),
                           uint8_t(ts >> 24), uint8_t(ts >> 16), uint8_t(ts >> 8), uint8_t(ts), 1, 2, 3, 4};
    p.insert(p.end(), payload.begin(), payload.end());
    return p;
}
// Gives the peer a complete, well-behaved H.264 session. `public_methods` is what OPTIONS
// announces, from which the client picks its keep-alive. A test that wants a fault overwrites
// single answers afterwards.
void script_h264(scripted_peer &peer, const std::string &public_methods)
{
    const std::string sdp = "v=0\r\nm=video 0 RTP/AVP 96\r\na=rtpmap:96 H264/90000\r\na=control:trackID=0\r\n";
    peer.answers["OPTIONS"] = "RTSP/1.0 200 OK\r\nPublic: " + public_methods + "\r\n";
    peer.answers["DESCRIBE"] = "RTSP/1.0 200 OK\r\nContent-Type: application/sdp\r\n\r\n" + sdp;
    peer.answers["SETUP"] = "RTSP/1.0 200 OK\r\nSession: 77;timeout=30\r\nTransport: RTP/AVP/TCP;interleaved=0-1\r\n";
    peer.answers["PLAY"] = "RTSP/1.0 200 OK\r\n";
    peer.answers["GET_PARAMETER"] = "RTSP/1.0 200 OK\r\n";
    peer.answers["SET_PARAMETER"] = "RTSP/1.0 200 OK\r\n";
}
// Copies all shared settings when made and puts them back when it goes out of scope, also after a
// failed ASSERT. It has to be declared before the test changes any of them.
struct timing_guard {
    rtsp::client_settings saved = rtsp::settings();
    ~timing_guard() { rtsp::settings() = saved; }
};
} // namespace

// Runs a session in which no media ever arrives and counts what the client sends to keep it alive.
// The peer announces different methods in each case, and the client must choose accordingly.
TEST_F(RtspClientLive, KeepAliveByRequestOrRtcp)
{
    timing_guard timing;
    settings().keepalive_second = std::chrono::milliseconds(10); // 11 "seconds" = 110 ms
    settings().rtcp_interval = std::chrono::milliseconds(100);
    settings().watchdog_tick = std::chrono::milliseconds(1000);
    struct Case {
        const char *name;
        std::string public_methods;
        uint32_t heartbeat;
        std::string expect;
    } cases[] = {
        {"get_parameter", "OPTIONS, DESCRIBE, SETUP, PLAY, GET_PARAMETER", heartbeat_rtsp, "GET_PARAMETER"},
        {"set_parameter preferred", "OPTIONS, DESCRIBE, SETUP, PLAY, GET_PARAMETER, SET_PARAMETER", heartbeat_rtsp,
         "SET_PARAMETER"},
        {"rtcp reports", "OPTIONS, DESCRIBE, SETUP, PLAY", heartbeat_rtcp, "RTCP-video"},
    };
    for (const auto &c : cases) {
        scripted_peer peer;
        script_h264(peer, c.public_methods);
        recorder rec;
        auto p = rec.make(peer.port(), "/x");
        p.heartbeat = c.heartbeat;
        auto cl = std::make_shared<client>();
        cl->start(p);
        // Three of them, so that the keep-alive is seen to repeat; at some 110 ms each that takes
        // well under a second of the five allowed.
        EXPECT_TRUE(yd::test::waitUntil([&] { return peer.count(c.expect) >= 3; }, 5000)) << c.name;
        cl->stop();
        // Still one connection: the keep-alives did not come from a client that had to reconnect.
        EXPECT_EQ(rec.count_state(client::RTSP_CONNECT_SUCC), 1) << c.name;
    }
}

TEST_F(RtspClientLive, FrameLargerThanTwoMebibytesEndsTheSession)
{
    scripted_peer peer;
    script_h264(peer, "OPTIONS, DESCRIBE, SETUP, PLAY");
    // One IDR frame that never ends: FU-A start, then middle fragments, ~2.3 MiB in all.
    peer.after_play = [](QTcpSocket *s) {
        // The first two bytes are the FU-A header. 7C (hex) names a fragment, type 28; 85 is the
        // start bit with type 5, an IDR slice. With 05 the start bit is gone and the end bit is
        // never set, so the frame stays open.
        std::vector<uint8_t> payload(60000, 0x55);
        payload[0] = 0x7C;
        payload[1] = 0x85;
        std::string data = interleaved(0, rtp_packet(0, 1000, false, payload));
        payload[1] = 0x05;
        // Sequence numbers run on and the timestamp stays at 1000, so all 40 packets belong to one
        // frame: 40 x 59998 bytes of slice data are 2399920, above the 2097152 of two mebibytes.
        for (uint16_t i = 1; i < 40; ++i)
            data += interleaved(0, rtp_packet(i, 1000, false, payload));
        s->write(data.data(), static_cast<qint64>(data.size()));
    };
    recorder rec;
    auto cl = std::make_shared<client>();
    cl->start(rec.make(peer.port(), "/x"));
    EXPECT_TRUE(yd::test::waitUntil([&] { return rec.count_state(client::RTSP_CONNECT_ERR_NET) > 0; }, 8000));
    cl->stop();
    // The oversized frame must not be delivered in part either.
    EXPECT_EQ(rec.video_count(), 0u);
}

// Each request of the connection refused by the camera, or never answered:
// the session ends with a network error, is never reported up, and sends no
// request after the one that failed.
TEST_F(RtspClientLive, RefusedOrUnansweredRequestsEndTheSession)
{
    timing_guard timing;
    // A short tick, as the cases with no answer have to be noticed within the 5 s waited below.
    rtsp::settings().watchdog_tick = std::chrono::milliseconds(20);
    struct Case {
        const char *name;
        std::string method, answer;
        // The place of the failing request in the connection, counted from 1: DESCRIBE is 2, so
        // methods[1] must be DESCRIBE.
        size_t requests;
    } cases[] = {
        {"options refused", "OPTIONS", "RTSP/1.0 500 Internal Server Error\r\n", 1},
        {"describe refused", "DESCRIBE", "RTSP/1.0 500 Internal Server Error\r\n", 2},
        {"setup refused", "SETUP", "RTSP/1.0 461 Unsupported Transport\r\n", 3},
        {"options unanswered", "OPTIONS", "", 1},
        {"describe unanswered", "DESCRIBE", "", 2},
        {"setup unanswered", "SETUP", "", 3},
        {"play unanswered", "PLAY", "", 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        scripted_peer peer;
        script_h264(peer, "OPTIONS, DESCRIBE, SETUP, PLAY, TEARDOWN");
        // Replaces one good answer by a refusal or by an empty text, on which the peer stays
        // silent.
        peer.answers[c.method] = c.answer;
        recorder rec;
        auto cl = std::make_shared<client>();
        cl->start(rec.make(peer.port(), "/x"));
        EXPECT_TRUE(yd::test::waitUntil([&] { return rec.count_state(client::RTSP_CONNECT_ERR_NET) > 0; }, 5000));
        cl->stop();
        EXPECT_EQ(rec.count_state(client::RTSP_CONNECT_SUCC), 0);
        // At least, since a retry may have reached the peer before stop(); the check below then
        // accepts only an OPTIONS as the next request.
        ASSERT_GE(peer.methods.size(), c.requests);
        EXPECT_EQ(peer.methods[c.requests - 1], c.method);
        // No request follows the failed one on that connection.
        if (peer.methods.size() > c.requests) {
            EXPECT_EQ(peer.methods[c.requests], "OPTIONS") << "only a new connection starts again";
        }
    }
}

// A camera that lists an audio track but will not set it up (its audio is
// switched off, or the channel has no microphone): the picture still plays,
// on the video's session, and no audio is looked for.
TEST_F(RtspClientLive, ARefusedAudioTrackLeavesTheVideoPlaying)
{
    // Real encoded pictures are needed here, as the frames are decoded at the end.
    const auto media = rtsp_test::make_rtp_media(media_kind::h264, 12, 320, 240, 1200);
    std::string sdp = media.sdp;
    ASSERT_NE(sdp.find("m=video"), std::string::npos);
    // Attributes belong to the m= line before them. The first control line therefore still goes to
    // the muxer's video section, and the second to the audio track added after it.
    sdp += "a=control:trackID=0\r\nm=audio 0 RTP/AVP 8\r\na=rtpmap:8 PCMA/8000\r\na=control:trackID=1\r\n";
    struct Case {
        const char *name;
        std::string audio_answer;
    } cases[] = {
        {"refused", "RTSP/1.0 461 Unsupported Transport\r\n"},
        {"server error", "RTSP/1.0 500 Internal Server Error\r\n"},
        {"no session given", "RTSP/1.0 200 OK\r\nTransport: RTP/AVP/TCP;unicast;interleaved=2-3\r\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        scripted_peer peer;
        peer.answers["OPTIONS"] = "RTSP/1.0 200 OK\r\nPublic: OPTIONS, DESCRIBE, SETUP, PLAY, TEARDOWN\r\n";
        peer.answers["DESCRIBE"] = "RTSP/1.0 200 OK\r\nContent-Type: application/sdp\r\n\r\n" + sdp;
        peer.answers["SETUP"] =
            "RTSP/1.0 200 OK\r\nSession: 4242;timeout=60\r\nTransport: RTP/AVP/TCP;unicast;interleaved=0-1\r\n";
        // Matched against the request line, so only the SETUP of the audio track gets this answer;
        // the video's SETUP falls through to the answer by method.
        peer.answers_by_line["trackID=1"] = c.audio_answer;
        peer.answers["PLAY"] = "RTSP/1.0 200 OK\r\n";
        peer.after_play = [&media](QTcpSocket *s) {
            std::string data;
            for (const auto &p : media.packets) {
                // The muxer's sender reports go on the RTCP channel.
                const bool rtcp = p.size() > 1 && p[1] >= 200 && p[1] <= 204;
                // RTCP packet types fill the whole second byte, 200 to 204. An RTP packet of type
                // 96 has 96 there, or 224 with the marker, so the two cannot be confused.
                const auto framed = rtsp_test::interleave(p, rtcp ? 1 : 0);
                data.append(framed.begin(), framed.end());
            }
            s->write(data.data(), static_cast<qint64>(data.size()));
        };
        recorder rec;
        auto cl = std::make_shared<client>();
        cl->start(rec.make(peer.port(), "/x"));
        // Ten of the twelve pictures are enough, as the peer sends nothing after the last one that
        // would have to push it out.
        EXPECT_TRUE(yd::test::waitUntil([&] { return rec.video_count() >= 10; }, 5000)) << rec.video_count();
        cl->stop();
        EXPECT_EQ(rec.count_state(client::RTSP_CONNECT_SUCC), 1);
        // The refused track must not count as a failure of the session, not even one the client
        // recovers from.
        EXPECT_EQ(rec.count_state(client::RTSP_CONNECT_ERR_NET), 0);
        EXPECT_EQ(rec.audio_count(), 0u);
        // Makes sure the indices below exist: OPTIONS, DESCRIBE, two SETUPs and PLAY.
        ASSERT_GE(peer.methods.size(), 5u);
        EXPECT_EQ(peer.methods[2], "SETUP");
        EXPECT_EQ(peer.methods[3], "SETUP");
        EXPECT_EQ(peer.methods[4], "PLAY");
        // No interleaved packet precedes PLAY, so requests[4] is the request of methods[4]. It
        // must carry the session of the video's SETUP, although the audio answer came later.
        EXPECT_NE(peer.requests[4].find("Session: 4242"), std::string::npos) << peer.requests[4];
        rtsp_test::video_decoder dec(media_kind::h264);
        std::lock_guard<std::mutex> g(rec.lock);
        for (const auto &f : rec.video)
            EXPECT_TRUE(dec.feed(f.data() + 40, f.size() - 40));
        // Accepted input alone could still yield no picture, so at least one must really come out.
        EXPECT_GT(dec.decoded(), 0);
    }
}
