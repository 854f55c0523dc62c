// Stand-in for the maker's P2P server process: it runs until it is ended and
// offers its local HTTP port on 127.0.0.1, answering every request with its
// state as JSON. The port comes from YDP2P_HTTP_PORT (0: any free port;
// unset: 59528, or any free port when that is taken); when YDP2P_PORT_FILE names a file, the port is written there once the
// server listens.
//
// POST "/Check" {"ip or id", "web port", "p2p type"} asks whether a device
// answers: the stand-in tries a TCP connection to the address and web port
// (IPv4 only, 1 s) and answers {"result": "success", "media_port": n} when it
// connects, {"result": "failed"} otherwise. The media port comes from the file
// YDP2P_CHECK_FILE, lines "address web-port media-port", as the real server
// learns it from the device; a device not listed there answers media port 0.
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <algorithm>
#include <cctype>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t g_stop = 0;

// The local HTTP port of the maker's P2P server process.
constexpr int kLocalHttpPort = 59528;

void onSignal(int) { g_stop = 1; }

// SIGTERM and SIGINT stay blocked except inside waitReadable, which lets them
// in atomically with the wait: a signal can neither slip in between the stop
// test and the wait nor be swallowed by a restarted call.
sigset_t g_waitMask;

bool waitReadable(int fd)
{
    pollfd p{fd, POLLIN, 0};
    while (!g_stop) {
        const int n = ppoll(&p, 1, nullptr, &g_waitMask);
        if (n > 0)
            return true;
        if (n < 0 && errno != EINTR)
            return false;
    }
    return false;
}

// The text of a JSON string member `key` in `body` ("" when absent). Enough
// for the flat requests of the check; no escapes are expected in addresses.
std::string jsonText(const std::string &body, const std::string &key)
{
    const size_t k = body.find("\"" + key + "\"");
    if (k == std::string::npos)
        return {};
    size_t p = body.find(':', k + key.size() + 2);
    if (p == std::string::npos)
        return {};
    p = body.find('"', p);
    if (p == std::string::npos)
        return {};
    const size_t e = body.find('"', p + 1);
    return e == std::string::npos ? std::string() : body.substr(p + 1, e - p - 1);
}

long jsonNumber(const std::string &body, const std::string &key)
{
    const size_t k = body.find("\"" + key + "\"");
    if (k == std::string::npos)
        return -1;
    const size_t p = body.find(':', k + key.size() + 2);
    if (p == std::string::npos)
        return -1;
    char *end = nullptr;
    const long v = std::strtol(body.c_str() + p + 1, &end, 10);
    return end == body.c_str() + p + 1 ? -1 : v;
}

bool reachable(const std::string &ip, long port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    if (port <= 0 || port > 65535 || inet_pton(AF_INET, ip.c_str(), &a.sin_addr) != 1)
        return false;
    a.sin_port = htons(uint16_t(port));
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0)
        return false;
    fcntl(s, F_SETFL, fcntl(s, F_GETFL) | O_NONBLOCK);
    bool ok = connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    if (!ok && errno == EINPROGRESS) {
        pollfd p{s, POLLOUT, 0};
        int err = 0;
        socklen_t len = sizeof err;
        ok = poll(&p, 1, 1000) == 1 && getsockopt(s, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
    }
    close(s);
    return ok;
}

long mediaPortOf(const std::string &ip, long webPort)
{
    const char *file = std::getenv("YDP2P_CHECK_FILE");
    FILE *f = file ? std::fopen(file, "r") : nullptr;
    if (!f)
        return 0;
    char addr[64];
    long web = 0, media = 0, found = 0;
    while (std::fscanf(f, "%63s %ld %ld", addr, &web, &media) == 3)
        if (ip == addr && web == webPort) {
            found = media;
            break;
        }
    std::fclose(f);
    return found;
}

std::string checkReply(const std::string &body)
{
    const std::string ip = jsonText(body, "ip or id");
    const long webPort = jsonNumber(body, "web port");
    if (!reachable(ip, webPort))
        return "{\"result\":\"failed\",\"error_code\":\"device_offline\"}";
    return "{\"result\":\"success\",\"media_port\":" + std::to_string(mediaPortOf(ip, webPort)) + "}";
}

void answer(int fd)
{
    char buf[4096];
    // Read the request head (bounded), then a bounded body.
    std::string head;
    size_t end = std::string::npos;
    while ((end = head.find("\r\n\r\n")) == std::string::npos && head.size() < sizeof buf * 4) {
        if (!waitReadable(fd))
            return;
        const ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            return;
        head.append(buf, size_t(n));
    }
    std::string body;
    if (end != std::string::npos) {
        body = head.substr(end + 4);
        head.resize(end);
    }
    std::string lower = head;
    for (char &c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    size_t length = 0;
    const size_t cl = lower.find("content-length:");
    if (cl != std::string::npos)
        length = size_t(std::strtoul(head.c_str() + cl + 15, nullptr, 10));
    length = std::min<size_t>(length, 65536);
    while (body.size() < length) {
        if (!waitReadable(fd))
            return;
        const ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            return;
        body.append(buf, size_t(n));
    }
    const bool check = head.rfind("POST /Check", 0) == 0
        && (head.size() == 11 || head[11] == ' ' || head[11] == '?');
    const std::string reply_body =
        check ? checkReply(body) : "{\"status\":\"running\",\"pid\":" + std::to_string(getpid()) + "}";
    const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
        + std::to_string(reply_body.size()) + "\r\nConnection: close\r\n\r\n" + reply_body;
    (void)send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
}

} // namespace

int main()
{
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    sigprocmask(SIG_BLOCK, &stopSignals, &g_waitMask);
    sigdelset(&g_waitMask, SIGTERM);
    sigdelset(&g_waitMask, SIGINT);
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0; // no SA_RESTART
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    const char *portEnv = std::getenv("YDP2P_HTTP_PORT");
    // Unset: the maker's local port, which the clients of the check expect;
    // any free port when another process holds it.
    const bool preferred = portEnv == nullptr;
    const int port = portEnv ? std::atoi(portEnv) : kLocalHttpPort;

    const int s = socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0)
        return 1;
    int one = 1;
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(uint16_t(port));
    bool bound = bind(s, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
    if (!bound && preferred) {
        addr.sin_port = 0;
        bound = bind(s, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
    }
    if (!bound || listen(s, 16) != 0) {
        std::perror("YDP2PServer: listen");
        return 1;
    }
    socklen_t len = sizeof addr;
    getsockname(s, reinterpret_cast<sockaddr *>(&addr), &len);
    if (const char *file = std::getenv("YDP2P_PORT_FILE")) {
        const std::string tmp = std::string(file) + ".tmp";
        if (FILE *f = std::fopen(tmp.c_str(), "w")) {
            std::fprintf(f, "%d\n", ntohs(addr.sin_port));
            std::fclose(f);
            std::rename(tmp.c_str(), file);
        }
    }
    while (waitReadable(s)) {
        const int c = accept(s, nullptr, nullptr);
        if (c < 0)
            continue;
        answer(c);
        close(c);
    }
    close(s);
    return 0;
}
