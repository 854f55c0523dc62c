// Talk, P2P tunnel, face subscriptions, LAN search and network edit of the
// network SDK stand-in, over the simulated SDK protocol (PROTOCOL.md).
//
// Every session runs on a thread of its own; its stop closes its sockets and
// joins that thread, so no callback runs after the stop has returned (a stop
// from inside the session's own callback returns at once and the session
// ends after that callback).

#include "handle_table.h"
#include "ydnet.h"
#include "ydnet_session.h"
#include "ydnet_link.h"
#include "ydnet_wire.h"
#include "ydnet_messages.h"
#include "ydnet_proof.h"

#include <json/json.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>
#include "ydjson.h"

namespace ydnet {
namespace {

enum NetMsg : uint16_t {
    kMedia = 8,
    kStreamStatus = 9,
    kTalkOpen = 11,
    kTalkReply = 12,
    kAlarmOpen = 13,
    kAlarmReply = 14,
    kAlarmData = 15,
    kAlarmParam = 16,
    kTunnelOpen = 17,
    kTunnelReply = 18,
    kLanSearch = 19,
    kLanSearchReply = 20,
    kNetEdit = 21,
    kNetEditReply = 22,
    kP2PHello = 23,
    kP2PHelloReply = 24,
};

constexpr int kDefaultSearchPort = 9610;

using ydnet::makeAddress;

// "a.b.c.d:port".
bool makeAddress(const std::string &hostPort, sockaddr_in &sa)
{
    const size_t colon = hostPort.rfind(':');
    if (colon == std::string::npos)
        return false;
    const std::string port = hostPort.substr(colon + 1);
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos)
        return false;
    return makeAddress(hostPort.substr(0, colon), std::stol(port), sa, true);
}

std::string fieldText(const char *field, size_t width)
{
    return std::string(field, strnlen(field, width));
}

// Opens a link to the device of a connection and asks for one of its
// services, proving the password (openProved); the reply's "code", or -1
// when the device could not be reached.
int openDeviceLink(SocketLink &link, const ConnectionLogin &login, uint16_t open, uint16_t reply, const Json::Value &request)
{
    sockaddr_in sa;
    Message msg;
    if (!makeAddress(login.ip, login.port, sa, true) || !link.connectTo(sa, 3000) ||
        !openProved(link, open, request, login, msg))
        return -1;
    Json::Value v;
    if (msg.type != reply || !parseJsonObject(msg.body, v))
        return -1;
    return ydjson::int_or<int>(ydjson::at(v, "code"), -1);
}

// A session on a link of its own to the device of a logged-in connection
// (talk, face subscriptions): stop() cuts the link and ends the thread; data
// goes out only while the device has accepted the link.
class DeviceLinkSession {
public:
    explicit DeviceLinkSession(ConnectionLogin login) : m_login(std::move(login)) {}
    virtual ~DeviceLinkSession() = default;

    void stop()
    {
        m_stopping = true;
        m_link.closeNow();
        endThread(m_thread);
    }

protected:
    bool sendWhileOpen(uint16_t type, const char *data, unsigned length)
    {
        return m_open && !m_stopping && m_link.sendMessage(type, std::string(data, length));
    }
    // A state to the caller's status callback, unless the session is stopping.
    void report(void (*status)(int code, void *user), int code, void *user)
    {
        if (!m_stopping && status)
            status(code, user);
    }

    ConnectionLogin m_login;
    SocketLink m_link;
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_open{false};
    std::thread m_thread;
};

// ---- talk --------------------------------------------------------------------------

class Talk : public DeviceLinkSession, public std::enable_shared_from_this<Talk> {
public:
    Talk(ConnectionLogin login, const YdNetDualtalkRecord &r) : DeviceLinkSession(std::move(login)), m_rec(r) {}

    void start()
    {
        auto self = shared_from_this();
        m_thread = std::thread([self] { self->run(); });
    }
    bool send(const char *data, unsigned length) { return sendWhileOpen(kMedia, data, length); }

private:
    void status(int code) { report(m_rec.status, code, m_rec.user); }
    void run()
    {
        Json::Value open;
        open["channel"] = m_rec.channel;
        open["half duplex"] = m_rec.flagA != 0 && m_rec.flagB == 0;
        open["full duplex"] = m_rec.flagB != 0;
        open["analogue audio"] = m_rec.flagC != 0;
        const int code = openDeviceLink(m_link, m_login, kTalkOpen, kTalkReply, open);
        if (code != 202) {
            if (code > 0 && code != YDNET_TALK_CLOSED)
                status(code);
            status(YDNET_TALK_CLOSED);
            return;
        }
        m_open = true;
        Message msg;
        while (!m_stopping && m_link.receive(msg)) {
            if (msg.type == kMedia) {
                if (!m_stopping && m_rec.audio)
                    m_rec.audio(msg.body.data(), unsigned(msg.body.size()), m_rec.user, 0);
            } else if (msg.type == kStreamStatus) {
                Json::Value v;
                if (!parseJsonObject(msg.body, v))
                    continue;
                if (v["text"].isString()) {
                    const std::string text = ydjson::text_or(ydjson::at(v, "text"));
                    if (!m_stopping && m_rec.text)
                        m_rec.text(text.c_str(), m_rec.user);
                } else if (v["code"].isInt()) {
                    status(ydjson::int_or<int>(ydjson::at(v, "code"), 0));
                }
            }
        }
        m_open = false;
        status(YDNET_TALK_CLOSED);
    }

    YdNetDualtalkRecord m_rec;
};

// ---- face subscriptions -------------------------------------------------------------

class Alarm : public DeviceLinkSession, public std::enable_shared_from_this<Alarm> {
public:
    Alarm(ConnectionLogin login, const YdNetAlarmSubscribeRecord &r, bool reports)
        : DeviceLinkSession(std::move(login)), m_rec(r), m_reports(reports)
    {
    }
    void start()
    {
        auto self = shared_from_this();
        m_thread = std::thread([self] { self->run(); });
    }
    // Only the parameter subscription carries the caller's messages.
    bool send(const char *data, unsigned length) { return !m_reports && sendWhileOpen(kAlarmParam, data, length); }

private:
    void status(int code) { report(m_rec.status, code, m_rec.user); }
    void run()
    {
        Json::Value open;
        open["kind"] = m_reports ? "report" : "param";
        const int code = openDeviceLink(m_link, m_login, kAlarmOpen, kAlarmReply, open);
        if (code != 1) {
            status(2);
            return;
        }
        m_open = true;
        status(1);
        Message msg;
        while (!m_stopping && m_link.receive(msg)) {
            if (msg.type != kAlarmData || m_stopping)
                continue;
            if (m_reports) {
                // Two header bytes (report type, version), then the report.
                if (msg.body.size() < 2 || !m_rec.report)
                    continue;
                const auto *header = reinterpret_cast<const unsigned char *>(msg.body.data());
                m_rec.report(msg.body.data() + 2, unsigned(msg.body.size() - 2), header, m_rec.user);
            } else if (m_rec.answer) {
                m_rec.answer(msg.body.data(), unsigned(msg.body.size()), m_rec.user, 0);
            }
        }
        m_open = false;
        status(2);
    }

    YdNetAlarmSubscribeRecord m_rec;
    const bool m_reports;
};

// ---- P2P tunnel ---------------------------------------------------------------------------

std::mutex g_p2pMu;
std::string g_p2pServer; // "a.b.c.d:port" of the main P2P server, empty when none

// ---- P2P progress -------------------------------------------------------------------------

const char kP2PConnecting[] = "P2P server connecting";
const char kP2PSuccess[] = "P2P server connect success";
const char kP2PFailed[] = "P2P server connect failed";
constexpr int kP2PCheckMs = 3000;

// True when the P2P server at `sa` answers a hello within `timeoutMs`.
bool p2pServerAnswers(const sockaddr_in &sa, int timeoutMs)
{
    auto link = std::make_shared<SocketLink>();
    std::mutex mu;
    std::condition_variable cv;
    bool done = false, answered = false;
    std::thread exchange([&] {
        Message msg;
        const bool ok = link->connectTo(sa, timeoutMs) && link->sendMessage(kP2PHello, "{}") && link->receive(msg) &&
                        msg.type == kP2PHelloReply;
        std::lock_guard<std::mutex> g(mu);
        done = true;
        answered = ok;
        cv.notify_all();
    });
    {
        std::unique_lock<std::mutex> g(mu);
        if (!cv.wait_for(g, std::chrono::milliseconds(timeoutMs), [&] { return done; }))
            link->closeNow(); // a server that took the link but never answers
    }
    exchange.join();
    return answered;
}

// The process-wide P2P service state and its reports. Lives to the end of
// the process, as does its checking thread.
class P2PProgress {
public:
    static P2PProgress &instance()
    {
        static P2PProgress *p = new P2PProgress;
        return *p;
    }

    void setCallback(YdNetP2PProcessCallback callback, void *user)
    {
        std::lock_guard<std::mutex> g(m_reportMu);
        m_callback = callback;
        m_user = user;
    }

    // A new main server (empty: none): the state is unknown until checked.
    void newServer(const std::string &server)
    {
        std::lock_guard<std::mutex> g(m_mu);
        ++m_generation;
        m_state = Unknown;
        if (server.empty())
            return;
        m_job = server;
        m_hasJob = true;
        if (!m_threadStarted) {
            m_threadStarted = true;
            std::thread([this] { run(); }).detach();
        }
        m_cv.notify_all();
    }

    // A tunnel is about to ask the main server.
    void attempt()
    {
        std::lock_guard<std::mutex> g(m_mu);
        if (m_state != Online)
            report(kP2PConnecting);
    }
    // What that tunnel found.
    void outcome(bool answered)
    {
        std::lock_guard<std::mutex> g(m_mu);
        settle(answered);
    }

    bool idle()
    {
        std::lock_guard<std::mutex> g(m_mu);
        return !m_hasJob && !m_checking;
    }

private:
    enum State { Unknown, Online, Offline };

    // Under m_mu.
    void settle(bool answered)
    {
        if (answered && m_state != Online)
            report(kP2PSuccess);
        else if (!answered)
            report(kP2PFailed);
        m_state = answered ? Online : Offline;
    }
    void report(const char *text)
    {
        std::lock_guard<std::mutex> g(m_reportMu);
        if (m_callback)
            m_callback(text, m_user);
    }

    void run()
    {
        std::unique_lock<std::mutex> g(m_mu);
        for (;;) {
            m_cv.wait(g, [this] { return m_hasJob; });
            const std::string server = m_job;
            const uint64_t generation = m_generation;
            m_hasJob = false;
            m_checking = true;
            report(kP2PConnecting);
            g.unlock();
            sockaddr_in sa;
            const bool answered = makeAddress(server, sa) && p2pServerAnswers(sa, kP2PCheckMs);
            g.lock();
            // A newer server makes this outcome moot.
            if (generation == m_generation)
                settle(answered);
            m_checking = false;
        }
    }

    std::mutex m_mu; // state and jobs; taken before m_reportMu
    std::condition_variable m_cv;
    State m_state = Unknown;
    uint64_t m_generation = 0;
    std::string m_job;
    bool m_hasJob = false;
    bool m_checking = false;
    bool m_threadStarted = false;
    std::mutex m_reportMu;
    YdNetP2PProcessCallback m_callback = nullptr;
    void *m_user = nullptr;
};

class Tunnel : public std::enable_shared_from_this<Tunnel> {
public:
    Tunnel(const YdNetTunnelRecord &r, sockaddr_in target, bool direct, bool viaMainServer)
        : m_id(r.ipOrId ? r.ipOrId : ""), m_port(r.mediaPort), m_kind(r.p2pKind), m_target(target),
          m_direct(direct), m_viaMainServer(viaMainServer), m_callback(r.status), m_user(r.user)
    {
    }
    ~Tunnel()
    {
        if (m_listener >= 0)
            ::close(m_listener);
    }

    bool listen()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (m_listener < 0)
            return false;
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof sa;
        if (::bind(m_listener, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0 || ::listen(m_listener, 8) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&sa), &len) != 0)
            return false;
        m_localPort = ntohs(sa.sin_port);
        return true;
    }
    void start()
    {
        auto self = shared_from_this();
        m_thread = std::thread([self] { self->run(); });
    }
    void stop()
    {
        m_stopping = true;
        std::vector<std::thread> pumps;
        {
            std::lock_guard<std::mutex> g(m_mu);
            for (auto &link : m_links)
                link->closeNow();
            pumps.swap(m_pumps);
        }
        endThread(m_thread);
        for (auto &t : pumps)
            endThread(t);
    }

private:
    void report(int state, int port = 0)
    {
        if (m_stopping || !m_callback)
            return;
        YdNetTunnelStatus st{};
        st.state = state;
        st.port = port;
        st.user = m_user;
        m_callback(&st);
    }

    std::shared_ptr<SocketLink> track(std::shared_ptr<SocketLink> link)
    {
        std::lock_guard<std::mutex> g(m_mu);
        if (m_stopping)
            link->closeNow();
        m_links.push_back(link);
        return link;
    }

    // The device's port, directly or through the P2P server; null when it
    // cannot be reached. `probe` only asks whether it can. `serverAnswered`
    // (when given) tells whether the P2P server answered at all.
    std::shared_ptr<SocketLink> openUpstream(bool probe, bool *serverAnswered = nullptr)
    {
        auto link = track(std::make_shared<SocketLink>());
        if (!link->connectTo(m_target, 3000))
            return nullptr;
        if (m_direct)
            return link;
        Json::Value open;
        open["id"] = m_id;
        open["port"] = m_port;
        open["kind"] = m_kind;
        open["probe"] = probe;
        Message msg;
        Json::Value v;
        if (!link->sendMessage(kTunnelOpen, compactJson(open)) || !link->receive(msg) || msg.type != kTunnelReply)
            return nullptr;
        if (serverAnswered)
            *serverAnswered = true;
        if (!parseJsonObject(msg.body, v) || ydjson::int_or<int>(ydjson::at(v, "code"), 0) != YDNET_TUNNEL_OPEN)
            return nullptr;
        return link;
    }

    void run()
    {
        report(YDNET_TUNNEL_CONNECTING);
        if (m_viaMainServer)
            P2PProgress::instance().attempt();
        bool serverAnswered = false;
        auto probe = openUpstream(true, &serverAnswered);
        // A tunnel stopped meanwhile says nothing about the server.
        if (m_viaMainServer && !m_stopping)
            P2PProgress::instance().outcome(serverAnswered);
        if (!probe) {
            report(YDNET_TUNNEL_FAILED);
            return;
        }
        probe->closeNow();
        report(YDNET_TUNNEL_OPEN, m_localPort);
        while (!m_stopping) {
            pollfd p{m_listener, POLLIN, 0};
            if (::poll(&p, 1, 200) <= 0)
                continue;
            const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            auto client = track(std::make_shared<SocketLink>());
            client->adopt(fd);
            std::lock_guard<std::mutex> g(m_mu);
            if (m_stopping) {
                client->closeNow();
                break;
            }
            auto self = shared_from_this();
            m_pumps.emplace_back([self, client] { self->carry(client); });
        }
    }

    // Carries one local connection to the device and back.
    void carry(std::shared_ptr<SocketLink> client)
    {
        auto upstream = openUpstream(false);
        if (!upstream) {
            client->closeNow();
            report(YDNET_TUNNEL_LOST);
            return;
        }
        std::thread back([client, upstream] {
            char buf[16384];
            size_t n;
            while ((n = upstream->readSome(buf, sizeof buf)) > 0)
                if (!client->sendRaw(buf, n))
                    break;
            client->closeNow();
            upstream->closeNow();
        });
        char buf[16384];
        size_t n;
        while ((n = client->readSome(buf, sizeof buf)) > 0)
            if (!upstream->sendRaw(buf, n))
                break;
        client->closeNow();
        upstream->closeNow();
        back.join();
    }

    std::string m_id;
    int32_t m_port;
    int32_t m_kind;
    sockaddr_in m_target;
    bool m_direct;
    bool m_viaMainServer;
    YdNetTunnelStatusCallback m_callback;
    void *m_user;
    int m_listener = -1;
    int m_localPort = 0;
    std::atomic<bool> m_stopping{false};
    std::mutex m_mu;
    std::vector<std::shared_ptr<SocketLink>> m_links;
    std::vector<std::thread> m_pumps;
    std::thread m_thread;
};

// ---- LAN search and network edit ------------------------------------------------------------

// Reads the JSON answers of the types `types` that arrive on the UDP socket
// `fd` within `windowMs` (only those sent from `from`, when given), each to
// `take` (type, body, parsed body), until `take` returns true. Datagrams of
// another type or sender, cut short or not JSON are passed over.
template <class Take>
void receiveReplies(int fd, int windowMs, std::initializer_list<uint16_t> types, const sockaddr_in *from, Take take)
{
    using clock = std::chrono::steady_clock;
    const auto end = clock::now() + std::chrono::milliseconds(windowMs);
    std::vector<char> buf(65536);
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - clock::now()).count();
        if (left <= 0)
            return;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, int(left)) <= 0)
            continue;
        sockaddr_in sender{};
        socklen_t senderLen = sizeof sender;
        const ssize_t n = ::recvfrom(fd, buf.data(), buf.size(), 0, reinterpret_cast<sockaddr *>(&sender), &senderLen);
        if (n < ssize_t(kHeaderSize))
            continue;
        if (from && (sender.sin_addr.s_addr != from->sin_addr.s_addr || sender.sin_port != from->sin_port))
            continue;
        const HeaderInfo h = decodeHeader(reinterpret_cast<const unsigned char *>(buf.data()));
        if (!h.ok || std::find(types.begin(), types.end(), h.type) == types.end() ||
            h.length != size_t(n) - kHeaderSize)
            continue;
        const std::string body(buf.data() + kHeaderSize, h.length);
        Json::Value v;
        if (!parseJsonObject(body, v))
            continue;
        if (take(h.type, body, v))
            return;
    }
}

std::mutex g_searchMu;
std::string g_searchAddress = "255.255.255.255";
int g_searchPort = kDefaultSearchPort;
std::atomic<int> g_searchWindowMs{3000};
// The most devices one search reports: made-up answers flooding the search
// window must not grow its list without bound. Tests lower it.
constexpr int kMaxLanSearchDevices = 4096;
std::atomic<int> g_searchLimit{kMaxLanSearchDevices};

struct SearchTarget {
    std::string address;
    int port;
};
SearchTarget searchTarget()
{
    std::lock_guard<std::mutex> g(g_searchMu);
    return {g_searchAddress, g_searchPort};
}

int udpSocket()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    return fd;
}

// One search: asks, collects the answers for the search window, then ends.
class Search {
public:
    Search(YdNetSearchResultCallback cb, void *context, uint8_t oem, std::vector<sockaddr_in> targets)
        : m_cb(cb), m_context(context), m_oem(oem), m_targets(std::move(targets))
    {
    }
    void run()
    {
        const int fd = udpSocket();
        if (fd >= 0) {
            Json::Value ask;
            ask["oem"] = m_oem;
            const std::string datagram = encodeMessage(kLanSearch, 0, compactJson(ask));
            for (const sockaddr_in &to : m_targets)
                ::sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr *>(&to), sizeof to);
            collect(fd);
            ::close(fd);
        }
        if (m_cb)
            m_cb(nullptr, m_context, 0, 0);
    }

private:
    void collect(int fd)
    {
        std::set<std::string> seen;
        bool full = false;
        receiveReplies(fd, g_searchWindowMs.load(), {kLanSearchReply}, nullptr,
                       [&](uint16_t, const std::string &, const Json::Value &device) {
            // A device that answers twice (broadcast and probe) is reported once.
            YdNetLanSearchRecord record;
            if (!ydnet::readLanSearchReply(device, record))
                return false;
            const std::string key = ydjson::text_or(ydjson::at(device, "mac addr")) + "/" + ydjson::text_or(ydjson::at(device, "ip"));
            if (seen.size() >= size_t(g_searchLimit.load()) && !seen.count(key)) {
                if (!full)
                    std::fprintf(stderr, "ydnet: more than %d devices answered one LAN search; the rest are passed over\n",
                                 g_searchLimit.load());
                full = true;
                return false;
            }
            if (seen.insert(key).second) {
                if (m_cb)
                    m_cb(&record, m_context, 0, 0);
            }
            return false;
        });
    }

    YdNetSearchResultCallback m_cb;
    void *m_context;
    uint8_t m_oem;
    std::vector<sockaddr_in> m_targets;
};

int startSearch(YdNetSearchResultCallback cb, void *context, uint8_t oem, std::vector<sockaddr_in> targets)
{
    if (!cb || targets.empty())
        return 0;
    auto search = std::make_shared<Search>(cb, context, oem, std::move(targets));
    // The maker's search cannot be stopped: it ends by itself after its window.
    std::thread([search] { search->run(); }).detach();
    return 1;
}

// One datagram to `to`.
bool sendDatagram(int fd, const sockaddr_in &to, uint16_t type, const std::string &body)
{
    const std::string datagram = encodeMessage(type, 0, body);
    return ::sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr *>(&to), sizeof to) ==
           ssize_t(datagram.size());
}

// Answers a device's challenge to the network edit `edit` with the proof of
// `password`; false (nothing sent) for a challenge that is not sound.
bool proveEdit(int fd, const sockaddr_in &to, const std::string &challenge, const std::string &password,
               const std::string &edit, const std::string &mac)
{
    Challenge c;
    if (!readChallenge(challenge, c)) {
        char where[INET_ADDRSTRLEN] = "";
        ::inet_ntop(AF_INET, &to.sin_addr, where, sizeof where);
        logUnsoundChallenge(where);
        return false;
    }
    Json::Value proof;
    proof["mac addr"] = mac;
    proof["nonce"] = hexText(c.nonce.data(), c.nonce.size());
    proof["proof"] = proofHex(c, password, kNetEdit, edit);
    return sendDatagram(fd, to, kProof, compactJson(proof));
}

// An address of one host: not 0.0.0.0, not multicast, not the broadcast
// address or the reserved range above it.
bool unicastAddress(const uint8_t a[4])
{
    return (a[0] | a[1] | a[2] | a[3]) != 0 && a[0] < 224;
}

std::string dotted(const uint8_t a[4])
{
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", a[0], a[1], a[2], a[3]);
    return text;
}

// Handles of the sessions, numbers into these tables.
std::mutex g_netMu;
std::map<uint64_t, std::shared_ptr<Talk>> g_talks;
std::map<uint64_t, std::shared_ptr<Alarm>> g_alarms;
std::map<uint64_t, std::shared_ptr<Tunnel>> g_tunnels;
uint64_t g_nextNetHandle = 1;

// Enters a new session of this file and starts it.
template <class T>
uint64_t enter(std::map<uint64_t, std::shared_ptr<T>> &table, std::shared_ptr<T> session)
{
    return startByHandle(g_netMu, table, g_nextNetHandle, std::move(session));
}

template <class T>
std::shared_ptr<T> find(std::map<uint64_t, std::shared_ptr<T>> &table, const void *handle)
{
    std::lock_guard<std::mutex> g(g_netMu);
    auto it = table.find(uint64_t(reinterpret_cast<uintptr_t>(handle)));
    return it == table.end() ? nullptr : it->second;
}

template <class T>
int stopPointerHandle(std::map<uint64_t, std::shared_ptr<T>> &table, void **handle)
{
    if (!handle || !*handle)
        return 0;
    uint64_t h = uint64_t(reinterpret_cast<uintptr_t>(*handle));
    *handle = nullptr;
    return stopByHandle(g_netMu, table, &h);
}

void *asPointer(uint64_t h)
{
    return reinterpret_cast<void *>(uintptr_t(h));
}

void *startAlarm(uint64_t handle, const YdNetAlarmSubscribeRecord *record, bool reports)
{
    ConnectionLogin login;
    if (!record || !connectionLogin(handle, login))
        return nullptr;
    return asPointer(enter(g_alarms, std::make_shared<Alarm>(login, *record, reports)));
}

} // namespace

void rememberP2PServer(const void *record528)
{
    if (!record528)
        return;
    const auto *bytes = static_cast<const char *>(record528);
    const std::string address = fieldText(bytes, 128);
    int32_t port;
    std::memcpy(&port, bytes + 128, 4);
    std::string server = (!address.empty() && port > 0) ? address + ":" + std::to_string(port) : std::string();
    {
        std::lock_guard<std::mutex> g(g_p2pMu);
        g_p2pServer = server;
    }
    P2PProgress::instance().newServer(server);
}

} // namespace ydnet

using namespace ydnet;

extern "C" {

void *YdNetStartDualtalk(uint64_t handle, const YdNetDualtalkRecord *record)
{
    ConnectionLogin login;
    if (!record || !connectionLogin(handle, login))
        return nullptr;
    return asPointer(enter(g_talks, std::make_shared<Talk>(login, *record)));
}

int YdNetSendDualtalkData(void *talk, const char *data, unsigned length)
{
    if (!data || length == 0)
        return 0;
    auto t = find(g_talks, talk);
    return t && t->send(data, length) ? 1 : 0;
}

int YdNetStopDualtalk(void **talk)
{
    return stopPointerHandle(g_talks, talk);
}

uint64_t YdNetStartP2PTunnel(const YdNetTunnelRecord *record)
{
    if (!record || !record->ipOrId || !*record->ipOrId)
        return 0;
    sockaddr_in target;
    const bool direct = record->p2pKind == 0;
    bool viaMainServer = false;
    if (direct) {
        if (!makeAddress(record->ipOrId, record->mediaPort, target, true))
            return 0;
    } else {
        std::string server = record->ddnsServer ? record->ddnsServer : "";
        if (server.empty()) {
            std::lock_guard<std::mutex> g(g_p2pMu);
            server = g_p2pServer;
            viaMainServer = true;
        }
        if (record->mediaPort < 1 || record->mediaPort > 65535 || !makeAddress(server, target))
            return 0;
    }
    auto t = std::make_shared<Tunnel>(*record, target, direct, viaMainServer);
    if (!t->listen())
        return 0;
    return enter(g_tunnels, t);
}

int YdNetStopP2PTunnel(uint64_t *handle)
{
    return stopByHandle(g_netMu, g_tunnels, handle);
}

int YdNetRegisterP2PProcessCallback(YdNetP2PProcessCallback callback, void *user)
{
    P2PProgress::instance().setCallback(callback, user);
    return 1;
}

int YdNetStandInP2PProgressIdle(void)
{
    return P2PProgress::instance().idle() ? 1 : 0;
}

void *YdNetStartAlarmRequestInfo(uint64_t handle, const YdNetAlarmSubscribeRecord *record)
{
    return startAlarm(handle, record, true);
}

void *YdNetStartAlarmParamInfo(uint64_t handle, const YdNetAlarmSubscribeRecord *record)
{
    return startAlarm(handle, record, false);
}

int YdNetSendAlarmParamJson(void *subscription, const YdNetAlarmMessageRecord *record)
{
    if (!record || !record->data || record->length == 0)
        return 0;
    auto a = find(g_alarms, subscription);
    return a && a->send(record->data, record->length) ? 1 : 0;
}

int YdNetStopAlarmRequestInfo(void **subscription)
{
    return stopPointerHandle(g_alarms, subscription);
}

int YdNetStopAlarmParamInfo(void **subscription)
{
    return stopPointerHandle(g_alarms, subscription);
}

int YdNetSearchDev(const YdNetSearchRecord *record)
{
    if (!record)
        return 0;
    const SearchTarget t = searchTarget();
    sockaddr_in to;
    if (!makeAddress(t.address, t.port, to, true))
        return 0;
    return startSearch(record->callback, record->context, record->oemCode, {to});
}

int YdNetSearchDevPoint2Point(const YdNetSearchPointRecord *record)
{
    if (!record)
        return 0;
    in_addr first{}, last{};
    const std::string from = fieldText(record->startIp, sizeof record->startIp);
    const std::string to = fieldText(record->stopIp, sizeof record->stopIp);
    if (inet_pton(AF_INET, from.c_str(), &first) != 1 || inet_pton(AF_INET, to.c_str(), &last) != 1)
        return 0;
    const uint32_t a = ntohl(first.s_addr), b = ntohl(last.s_addr);
    if (a == 0 || a > b || b - a >= 1024)
        return 0;
    const int port = searchTarget().port;
    std::vector<sockaddr_in> targets;
    for (uint32_t ip = a;; ++ip) {
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(uint16_t(port));
        sa.sin_addr.s_addr = htonl(ip);
        targets.push_back(sa);
        if (ip == b)
            break;
    }
    return startSearch(record->callback, record->context, record->oemCode, std::move(targets));
}

int YdNetSetNewDevInfoEx(const YdNetDeviceNetworkRecord *r)
{
    if (!r)
        return 0;
    if (!unicastAddress(r->originalIp) || r->mediaPort < 1 || r->mediaPort > 65535 || r->webPort < 1 ||
        r->webPort > 65535)
        return 0;
    // The edit goes to the device's own address, never to the LAN's
    // broadcast address, and proves the password (answering the device's
    // challenge) instead of carrying it.
    sockaddr_in to;
    if (!makeAddress(dotted(r->originalIp), searchTarget().port, to, true))
        return 0;
    const std::string mac = fieldText(r->macAddr, sizeof r->macAddr);
    Json::Value edit;
    edit["user"] = fieldText(r->user, sizeof r->user);
    edit["original ip"] = dotted(r->originalIp);
    edit["change ip"] = dotted(r->changeIp);
    edit["netmask"] = dotted(r->netmask);
    edit["gateway"] = dotted(r->gateway);
    edit["dns1"] = dotted(r->dns1);
    edit["dns2"] = dotted(r->dns2);
    edit["mac addr"] = mac;
    edit["device type ull"] = Json::UInt64(r->deviceTypeUll);
    edit["media port"] = r->mediaPort;
    edit["web port"] = r->webPort;
    edit["network mode"] = r->mode == 1 ? "pppoe" : r->mode == 2 ? "static" : "dhcp";
    edit["point to point"] = r->pointToPoint != 0;
    const std::string body = compactJson(edit);
    // Without SO_BROADCAST: the kernel refuses to send to a broadcast address.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    const int windowMs = std::max(1000, g_searchWindowMs.load());
    int result = 0;
    if (sendDatagram(fd, to, kNetEdit, body)) {
        // The device answers with a challenge (or at once, a refusal), then
        // with its answer to the proof.
        const std::string password = fieldText(r->password, sizeof r->password);
        bool proved = false;
        receiveReplies(fd, windowMs, {kChallenge, kNetEditReply}, &to,
                       [&](uint16_t type, const std::string &text, const Json::Value &v) {
                           if (type == kNetEditReply) {
                               const int answer = ydnet::readNetEditReply(v, mac);
                               if (answer < 0)
                                   return false; // another device's answer
                               result = answer;
                               return true;
                           }
                           // One challenge, of this device.
                           if (proved || ydjson::string_or(ydjson::at(v, "mac addr")) != mac)
                               return false;
                           proved = proveEdit(fd, to, text, password, body, mac);
                           return !proved;
                       });
    }
    ::close(fd);
    return result;
}

void YdNetStandInSetSearchTarget(const char *address, int port)
{
    std::lock_guard<std::mutex> g(g_searchMu);
    g_searchAddress = address && *address ? address : "255.255.255.255";
    g_searchPort = port > 0 && port <= 65535 ? port : kDefaultSearchPort;
}

void YdNetStandInSetSearchWindow(int milliseconds)
{
    g_searchWindowMs = std::max(1, milliseconds);
}

void YdNetStandInSetSearchLimit(int devices)
{
    g_searchLimit = devices > 0 ? std::min(devices, kMaxLanSearchDevices) : kMaxLanSearchDevices;
}

} // extern "C"
