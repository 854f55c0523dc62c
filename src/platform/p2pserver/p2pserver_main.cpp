// Stand-in for the maker's P2P server process: it runs until it is ended and
// offers its local HTTP port on 127.0.0.1, answering every request with its
// state as JSON. The port comes from YDP2P_HTTP_PORT (0 or unset: any free
// port); when YDP2P_PORT_FILE names a file, the port is written there once the
// server listens.
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t g_stop = 0;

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

void answer(int fd)
{
    char buf[4096];
    // Read the request head (bounded); the content does not matter.
    std::string head;
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < sizeof buf * 4) {
        if (!waitReadable(fd))
            return;
        const ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            return;
        head.append(buf, size_t(n));
    }
    const std::string body = "{\"status\":\"running\",\"pid\":" + std::to_string(getpid()) + "}";
    const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
        + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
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
    const int port = portEnv ? std::atoi(portEnv) : 0;

    const int s = socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0)
        return 1;
    int one = 1;
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(uint16_t(port));
    if (bind(s, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || listen(s, 16) != 0) {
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
