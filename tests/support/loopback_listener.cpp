/*
 * One background thread accepts connections and serves them one after another, so a second client
 * waits in the backlog until the first conversation ends. Received bytes go to a log guarded by
 * m_lock, which the test may read meanwhile, and to a per-connection buffer for the answer
 * callback. That callback runs on the server thread, so state it shares with the test needs its
 * own locking.
 */
#include "loopback_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace yd::test {

LoopbackListener::LoopbackListener(const char *address, int port, Answer answer, std::string greeting)
    : m_answer(std::move(answer)), m_greeting(std::move(greeting))
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    socklen_t len = sizeof a;
    // getsockname overwrites `a` with the bound address, turning a requested port 0 into the port
    // the system picked.
    if (fd < 0 || ::inet_pton(AF_INET, address, &a.sin_addr) != 1 ||
        ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(fd, 8) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) != 0) {
        if (fd >= 0)
            ::close(fd);
        return;
    }
    m_fd = fd;
    m_port = ntohs(a.sin_port);
    // Started last, because serve() reads m_fd.
    m_thread = std::thread([this] { serve(); });
}

LoopbackListener::~LoopbackListener()
{
    // The loops check this flag between 50 ms polls; joining before the close keeps the thread
    // from polling a closed descriptor.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_fd >= 0)
        ::close(m_fd);
}

std::string LoopbackListener::received()
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_received;
}

bool LoopbackListener::say(int fd, const std::string &text)
{
    return ::send(fd, text.data(), text.size(), MSG_NOSIGNAL) == ssize_t(text.size());
}

void LoopbackListener::serve()
{
    while (!m_stop) {
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const int fd = ::accept(m_fd, nullptr, nullptr);
        if (fd < 0)
            continue;
        ++m_connections;
        converse(fd);
        ::close(fd);
    }
}

void LoopbackListener::converse(int fd)
{
    if (!m_greeting.empty() && !say(fd, m_greeting))
        return;
    // One conversation lasts at most a few seconds, whatever the client does.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::string pending;
    char buf[4096];
    while (!m_stop && std::chrono::steady_clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            return;
        {
            std::lock_guard<std::mutex> g(m_lock);
            m_received.append(buf, size_t(n));
        }
        // Bytes the callback leaves stay in front: 3 left and 5 new are offered as 8.
        pending.append(buf, size_t(n));
        if (!m_answer(fd, pending))
            return;
    }
}

} // namespace yd::test
