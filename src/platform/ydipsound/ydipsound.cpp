#include "ydipsound.h"

#include "alaw_audio.h"
#include "audio_sink.h"
#include "decoder.h"
#include "rtsp_reply.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kConnectMs = 3000;
constexpr int kReplyMs = 5000;
constexpr std::size_t kMaxReplyHead = 16 * 1024;
constexpr std::size_t kMaxReplyBody = 64 * 1024;
constexpr std::size_t kMaxTalkBacklog = ydipsound::kRate;  // one second of microphone audio
constexpr int kStopCheckMs = 20;  // how long a wait on the socket goes without looking for a close

std::string md5Hex(const std::string &text)
{
    return QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Md5).toHex().toStdString();
}

using ydipsound::RtspReply;

struct PlayRequest {
    std::string path;
    int count = 1;
};

class Link {
public:
    explicit Link(const YdIPsoundTalkParam &p)
        : m_address(p.address), m_port(p.port ? p.port : "554"), m_user(p.user ? p.user : ""),
          m_password(p.password ? p.password : ""), m_path(p.url ? p.url : "/"), m_mode(p.mode),
          m_callback(p.callback), m_context(p.context)
    {
        if (m_path.empty() || m_path[0] != '/')
            m_path.insert(0, 1, '/');
        std::random_device rd;
        m_ssrc = rd();
        m_seq = std::uint16_t(rd());
    }

    void start() { m_thread = std::thread([this] { run(); }); }

    // False when called from the link's own callback: the thread then ends
    // by itself and frees the link.
    bool stop()
    {
        const bool own = m_thread.get_id() == std::this_thread::get_id();
        {
            std::lock_guard<std::mutex> g(m_mu);
            m_stop = true;
            m_selfDelete = own;
        }
        m_cv.notify_all();
        if (own) {
            m_thread.detach();
            return false;
        }
        if (m_thread.joinable())
            m_thread.join();
        return true;
    }

    bool play(const PlayRequest &request)
    {
        if (m_mode != 1)
            return false;
        {
            std::lock_guard<std::mutex> g(m_mu);
            m_plays.clear();
            m_plays.push_back(request);
        }
        m_cv.notify_all();
        return true;
    }

private:
    void report(int code, int v1 = 0, int v2 = 0)
    {
        if (!m_callback || stopping())
            return;
        IPSoundResParam r;
        r.code = code;
        r.value1 = v1;
        r.value2 = v2;
        m_callback(&r, m_context);
    }

    bool stopping()
    {
        std::lock_guard<std::mutex> g(m_mu);
        return m_stop;
    }

    std::string baseUri() const { return "rtsp://" + m_address + ':' + m_port + m_path; }

    // ---- socket ---------------------------------------------------------------

    // Waits up to `ms` for `events` on `fd`, in short slices: the caller of
    // YdIPsoundStopTalk waits for this thread, and must not wait out a
    // speaker that does not answer. False on time-out, close or error.
    bool waitFd(int fd, short events, int ms)
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            if (stopping())
                return false;
            const int left =
                int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
            if (left <= 0)
                return false;
            pollfd p{fd, events, 0};
            const int r = ::poll(&p, 1, std::min(left, kStopCheckMs));
            if (r == 1)
                return true;
            if (r < 0 && errno != EINTR)
                return false;
        }
    }

    bool connectSocket()
    {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo *res = nullptr;
        if (getaddrinfo(m_address.c_str(), m_port.c_str(), &hints, &res) != 0 || !res)
            return false;
        bool ok = false;
        for (addrinfo *a = res; a && !ok; a = a->ai_next) {
            int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
            if (fd < 0)
                continue;
            int r = ::connect(fd, a->ai_addr, a->ai_addrlen);
            if (r < 0 && errno == EINPROGRESS) {
                int err = 0;
                socklen_t len = sizeof err;
                if (waitFd(fd, POLLOUT, kConnectMs) && getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0)
                    r = 0;
            }
            if (r == 0) {
                ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
                m_fd = fd;
                ok = true;
            } else {
                ::close(fd);
            }
        }
        freeaddrinfo(res);
        return ok;
    }

    void closeSocket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

    bool sendAll(const char *data, std::size_t size)
    {
        while (size > 0) {
            // A write that cannot go at once waits; the last one, TEARDOWN
            // after a close, goes only when it can go at once.
            pollfd p{m_fd, POLLOUT, 0};
            if (::poll(&p, 1, 0) != 1 && !waitFd(m_fd, POLLOUT, kReplyMs))
                return false;
            const ssize_t n = ::send(m_fd, data, size, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            data += n;
            size -= std::size_t(n);
        }
        return true;
    }

    // True when the speaker has closed the link (or it broke).
    bool peerGone()
    {
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, 0) != 1)
            return false;
        if (p.revents & (POLLERR | POLLHUP))
            return true;
        char buf[512];
        const ssize_t n = ::recv(m_fd, buf, sizeof buf, MSG_DONTWAIT);  // stray data is dropped
        return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
    }

    // ---- RTSP ---------------------------------------------------------------------

    bool readReply(RtspReply *reply)
    {
        std::string head;
        const auto deadline = Clock::now() + std::chrono::milliseconds(kReplyMs);
        while (head.find("\r\n\r\n") == std::string::npos) {
            if (head.size() > kMaxReplyHead || stopping())
                return false;
            const int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
            if (left <= 0 || !waitFd(m_fd, POLLIN, left))
                return false;
            char c;
            if (::recv(m_fd, &c, 1, 0) != 1)
                return false;
            head += c;
        }
        if (!ydipsound::parseReplyHead(head, reply))
            return false;
        // A body is read and dropped.
        std::size_t body = 0;
        if (!ydipsound::bodyLength(*reply, kMaxReplyBody, &body))
            return false;
        while (body > 0) {
            char buf[1024];
            if (!waitFd(m_fd, POLLIN, kReplyMs))
                return false;
            const ssize_t n = ::recv(m_fd, buf, std::min(body, sizeof buf), 0);
            if (n <= 0)
                return false;
            body -= std::size_t(n);
        }
        return true;
    }

    std::string authorization(const std::string &method, const std::string &uri) const
    {
        if (m_realm.empty())
            return {};
        const std::string ha1 = md5Hex(m_user + ':' + m_realm + ':' + m_password);
        const std::string ha2 = md5Hex(method + ':' + uri);
        return "Authorization: Digest username=\"" + m_user + "\", realm=\"" + m_realm + "\", nonce=\"" + m_nonce +
               "\", uri=\"" + uri + "\", response=\"" + md5Hex(ha1 + ':' + m_nonce + ':' + ha2) + "\"\r\n";
    }

    // Sends a request (answering one Digest challenge); the reply's status
    // or 0 when the link failed.
    int request(const std::string &method, const std::string &uri, const std::string &extra,
                const std::string &body = {}, RtspReply *out = nullptr)
    {
        for (int attempt = 0; attempt < 2; ++attempt) {
            std::string msg = method + ' ' + uri + " RTSP/1.0\r\nCSeq: " + std::to_string(++m_cseq) +
                              "\r\nUser-Agent: YdIPsound\r\n" + authorization(method, uri) + extra;
            if (!m_session.empty())
                msg += "Session: " + m_session + "\r\n";
            if (!body.empty())
                msg += "Content-Type: application/sdp\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
            msg += "\r\n" + body;
            RtspReply reply;
            if (!sendAll(msg.data(), msg.size()) || !readReply(&reply))
                return 0;
            if (reply.status == 401 && attempt == 0 && m_realm.empty()) {
                const std::string challenge = reply.headers["www-authenticate"];
                m_realm = ydipsound::headerParam(challenge, "realm");
                m_nonce = ydipsound::headerParam(challenge, "nonce");
                if (challenge.compare(0, 7, "Digest ") == 0 && !m_realm.empty() && !m_nonce.empty())
                    continue;
            }
            if (out)
                *out = reply;
            return reply.status;
        }
        return 401;
    }

    // OPTIONS, ANNOUNCE, SETUP, RECORD: 1 connected, else the failure code.
    int handshake()
    {
        if (!connectSocket())
            return YdIPsoundConnectFailed;
        const std::string uri = baseUri();
        if (request("OPTIONS", uri, {}) != 200)
            return YdIPsoundConnectFailed;
        const std::string sdp = "v=0\r\no=- 0 0 IN IP4 " + m_address +
                                "\r\ns=YdIPsound\r\nc=IN IP4 " + m_address +
                                "\r\nt=0 0\r\nm=audio 0 RTP/AVP 8\r\na=rtpmap:8 PCMA/8000\r\na=control:streamid=0\r\n";
        int status = request("ANNOUNCE", uri, {}, sdp);
        if (status == 401)
            return YdIPsoundAuthFailed;
        if (status != 200)
            return YdIPsoundConnectFailed;
        RtspReply setup;
        if (request("SETUP", uri + "/streamid=0", "Transport: RTP/AVP/TCP;unicast;interleaved=0-1;mode=record\r\n", {},
                    &setup) != 200)
            return YdIPsoundConnectFailed;
        m_session = setup.headers["session"].substr(0, setup.headers["session"].find(';')).substr(0, 128);
        if (request("RECORD", uri, "Range: npt=0.000-\r\n") != 200)
            return YdIPsoundConnectFailed;
        return YdIPsoundConnected;
    }

    bool sendRtp(const char *payload, std::size_t size, bool marker)
    {
        char packet[4 + 12 + ydipsound::kPacketSamples];
        const std::size_t len = 12 + size;
        packet[0] = '$';
        packet[1] = 0;
        packet[2] = char(len >> 8);
        packet[3] = char(len & 0xff);
        char *h = packet + 4;
        h[0] = char(0x80);
        h[1] = char((marker ? 0x80 : 0) | 8);
        h[2] = char(m_seq >> 8);
        h[3] = char(m_seq & 0xff);
        for (int i = 0; i < 4; ++i) {
            h[4 + i] = char(m_timestamp >> (24 - 8 * i));
            h[8 + i] = char(m_ssrc >> (24 - 8 * i));
        }
        std::memcpy(h + 12, payload, size);
        ++m_seq;
        m_timestamp += std::uint32_t(size);
        return sendAll(packet, 4 + len);
    }

    // ---- the link's thread -----------------------------------------------------------

    void run()
    {
        const int result = handshake();
        report(result);
        if (result == YdIPsoundConnected) {
            const bool ok = m_mode == 0 ? talk() : playFiles();
            if (!ok)
                report(YdIPsoundLinkError);
            else
                request("TEARDOWN", baseUri(), {});
        }
        closeSocket();
        bool self;
        {
            std::lock_guard<std::mutex> g(m_mu);
            self = m_selfDelete;
        }
        if (self)
            delete this;
    }

    // Sends the microphone until the link is closed; false when it broke.
    bool talk()
    {
        std::string backlog;
        ydplay::AudioEncoder encoder;
        encoder.open(ydplay::AudioCodec::Alaw, ydipsound::kRate);
        auto source = ydplay::makeAudioSource(ydipsound::kRate, [&](const std::int16_t *samples, std::size_t count) {
            std::vector<std::vector<std::uint8_t>> units;
            std::lock_guard<std::mutex> g(m_mu);
            if (!encoder.encode(samples, count, units))
                return;
            for (const auto &u : units)
                backlog.append(reinterpret_cast<const char *>(u.data()), u.size());
            if (backlog.size() > kMaxTalkBacklog)  // a stalled link drops the oldest audio
                backlog.erase(0, backlog.size() - kMaxTalkBacklog);
            m_cv.notify_all();
        });
        bool first = true;
        bool ok = true;
        std::unique_lock<std::mutex> g(m_mu);
        while (!m_stop && ok) {
            m_cv.wait_for(g, std::chrono::milliseconds(20));
            std::string chunk;
            const std::size_t whole = backlog.size() / ydipsound::kPacketSamples * ydipsound::kPacketSamples;
            chunk = backlog.substr(0, whole);
            backlog.erase(0, whole);
            g.unlock();
            for (std::size_t at = 0; ok && at < chunk.size(); at += ydipsound::kPacketSamples) {
                ok = sendRtp(chunk.data() + at, ydipsound::kPacketSamples, first);
                first = false;
            }
            ok = ok && !peerGone();
            g.lock();
        }
        g.unlock();
        source.reset();  // its last delivery has run when this returns
        return ok;
    }

    // Plays the files sent to the link, paced in real time; false when the
    // link broke.
    bool playFiles()
    {
        std::unique_lock<std::mutex> g(m_mu);
        while (!m_stop) {
            if (m_plays.empty()) {
                m_cv.wait_for(g, std::chrono::milliseconds(50));
                g.unlock();
                const bool gone = peerGone();
                g.lock();
                if (gone)
                    return false;
                continue;
            }
            const PlayRequest req = m_plays.front();
            m_plays.pop_front();
            g.unlock();
            std::string audio;
            if (!ydipsound::fileToAlaw(req.path, &audio)) {
                report(YdIPsoundPlayDone, 0, -1);
                g.lock();
                continue;
            }
            int done = 0;
            bool replaced = false;
            auto next = Clock::now();
            while ((req.count < 0 || done < req.count) && !replaced) {
                for (std::size_t at = 0; at < audio.size(); at += ydipsound::kPacketSamples) {
                    if (!sendRtp(audio.data() + at, std::min<std::size_t>(ydipsound::kPacketSamples, audio.size() - at),
                                 at == 0))
                        return false;
                    next += std::chrono::milliseconds(20);
                    g.lock();
                    m_cv.wait_until(g, next, [this] { return m_stop || !m_plays.empty(); });
                    replaced = m_stop || !m_plays.empty();
                    g.unlock();
                    if (replaced)
                        break;
                }
                if (replaced)
                    break;
                if (peerGone())
                    return false;
                ++done;
                report(YdIPsoundPlayProgress, done, req.count);
            }
            if (!replaced)
                report(YdIPsoundPlayDone, done, 0);
            g.lock();
        }
        return true;
    }

    const std::string m_address, m_port, m_user, m_password;
    std::string m_path;
    const int m_mode;
    const YdIPsoundResultCallback m_callback;
    void *const m_context;

    std::thread m_thread;
    std::mutex m_mu;
    std::condition_variable m_cv;
    bool m_stop = false;
    bool m_selfDelete = false;
    std::deque<PlayRequest> m_plays;

    int m_fd = -1;
    int m_cseq = 0;
    std::string m_realm, m_nonce, m_session;
    std::uint16_t m_seq = 0;
    std::uint32_t m_timestamp = 0;
    std::uint32_t m_ssrc = 0;
};

// Handles are checked against the open links, so a stale handle is refused
// rather than followed.
std::mutex g_linksMu;
std::map<void *, Link *> g_links;

Link *findLink(void *handle)
{
    std::lock_guard<std::mutex> g(g_linksMu);
    auto it = g_links.find(handle);
    return it == g_links.end() ? nullptr : it->second;
}

bool safeText(const char *text, std::size_t max)
{
    if (!text)
        return false;
    const std::size_t n = ::strnlen(text, max + 1);
    if (n > max)
        return false;
    for (std::size_t i = 0; i < n; ++i)
        if (static_cast<unsigned char>(text[i]) < 0x20)  // no header injection
            return false;
    return true;
}

} // namespace

void *YdIPsoundStartTalk(const YdIPsoundTalkParam *param)
{
    if (!param || (param->mode != 0 && param->mode != 1) || !safeText(param->address, 255) ||
        !*param->address || !safeText(param->user ? param->user : "", 128) ||
        !safeText(param->password ? param->password : "", 128) || !safeText(param->url ? param->url : "/", 1024))
        return nullptr;
    const char *port = param->port ? param->port : "554";
    char *end = nullptr;
    const long p = std::strtol(port, &end, 10);
    if (!end || *end || p <= 0 || p > 65535)
        return nullptr;
    auto *link = new Link(*param);
    {
        std::lock_guard<std::mutex> g(g_linksMu);
        g_links[link] = link;
    }
    link->start();
    return link;
}

int YdIPsoundSendPlayFile(void *handle, const YdIPsoundPlayFileParam *param)
{
    Link *link = findLink(handle);
    if (!link || !param || !param->path || !*param->path || param->playCount == 0)
        return -1;
    return link->play({param->path, param->playCount}) ? 0 : -1;
}

int YdIPsoundStopTalk(void *handle)
{
    Link *link = nullptr;
    {
        std::lock_guard<std::mutex> g(g_linksMu);
        auto it = g_links.find(handle);
        if (it == g_links.end())
            return -1;
        link = it->second;
        g_links.erase(it);
    }
    if (link->stop())
        delete link;
    return 0;
}
