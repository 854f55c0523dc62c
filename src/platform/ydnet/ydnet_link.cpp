#include "ydnet_link.h"

#include "handle_table.h"
#include "ydnet_proof.h"

#include <fcntl.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace ydnet {

SocketLink::~SocketLink()
{
    if (m_shutDownOnDestroy)
        closeNow();
    if (m_fd >= 0)
        ::close(m_fd);
}

bool SocketLink::connectTo(const sockaddr_in &sa, int timeoutMs)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    {
        std::lock_guard<std::mutex> g(m_mu);
        if (m_closed) {
            ::close(fd);
            return false;
        }
        m_fd = fd;
    }
    const int rc = ::connect(fd, reinterpret_cast<const sockaddr *>(&sa), sizeof sa);
    if (rc != 0 && errno != EINPROGRESS)
        return false;
    if (rc != 0) {
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, timeoutMs) != 1)
            return false;
        int err = 0;
        socklen_t len = sizeof err;
        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
        if (err != 0)
            return false;
    }
    int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return true;
}

void SocketLink::adopt(int fd)
{
    std::lock_guard<std::mutex> g(m_mu);
    if (m_closed) {
        ::close(fd);
        return;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    m_fd = fd;
}

bool SocketLink::send(uint16_t type, uint32_t id, const std::string &body)
{
    const std::string bytes = encodeMessage(type, id, body);
    return writeAll(bytes.data(), bytes.size(), 5000);
}

bool SocketLink::sendRaw(const char *data, size_t size)
{
    return writeAll(data, size, -1);
}

bool SocketLink::writeAll(const char *data, size_t size, int waitMs)
{
    std::lock_guard<std::mutex> g(m_sendMu);
    size_t done = 0;
    while (done < size) {
        const int fd = currentFd();
        if (fd < 0)
            return false;
        pollfd p{fd, POLLOUT, 0};
        // Without a limit the wait goes on in short steps, so that a
        // closeNow() meanwhile is seen.
        const int pr = ::poll(&p, 1, waitMs < 0 ? 200 : waitMs);
        if (pr < 0 && errno == EINTR)
            continue;
        if (pr < 0)
            return false;
        if (pr == 0) {
            if (waitMs < 0)
                continue;
            return false;
        }
        const ssize_t n = ::send(fd, data + done, size - done, MSG_NOSIGNAL);
        if (n <= 0) {
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            return false;
        }
        done += size_t(n);
    }
    return true;
}

bool SocketLink::receive(Message &msg)
{
    unsigned char h[kHeaderSize];
    if (!readAll(h, kHeaderSize))
        return false;
    const HeaderInfo info = decodeHeader(h);
    if (!info.ok)
        return false;
    msg.type = info.type;
    msg.id = info.id;
    // Every byte is read over below: a resize keeps a steady stream's buffer
    // without clearing each frame first.
    msg.body.resize(info.length);
    return info.length == 0 || readAll(reinterpret_cast<unsigned char *>(&msg.body[0]), info.length);
}

size_t SocketLink::readSome(char *buffer, size_t size)
{
    while (true) {
        const int fd = currentFd();
        if (fd < 0)
            return 0;
        // What has already come is taken without a wait (a stream's frames
        // mostly have); the wait goes in short steps so that a closeNow()
        // meanwhile is seen.
        const ssize_t ready = ::recv(fd, buffer, size, MSG_DONTWAIT);
        if (ready > 0)
            return size_t(ready);
        if (ready == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            return 0;
        pollfd pf{fd, POLLIN, 0};
        const int pr = ::poll(&pf, 1, 200);
        if (pr == 0 || (pr < 0 && errno == EINTR))
            continue;
        if (pr < 0)
            return 0;
        const ssize_t r = ::recv(fd, buffer, size, 0);
        if (r > 0)
            return size_t(r);
        if (r < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        return 0;
    }
}

void SocketLink::closeNow()
{
    std::lock_guard<std::mutex> g(m_mu);
    m_closed = true;
    if (m_fd >= 0)
        ::shutdown(m_fd, SHUT_RDWR);
}

int SocketLink::currentFd()
{
    std::lock_guard<std::mutex> g(m_mu);
    return m_closed ? -1 : m_fd;
}

bool SocketLink::readAll(unsigned char *p, size_t n)
{
    size_t done = 0;
    while (done < n) {
        const size_t got = readSome(reinterpret_cast<char *>(p + done), n - done);
        if (got == 0)
            return false;
        done += got;
    }
    return true;
}

void LinkSession::stop()
{
    std::shared_ptr<SocketLink> link;
    {
        std::lock_guard<std::mutex> g(m_mu);
        m_stopping = true;
        link = m_link;
        m_cv.notify_all();
    }
    if (link)
        link->closeNow();
    endThread(m_thread);
}

bool LinkSession::stopping()
{
    std::lock_guard<std::mutex> g(m_mu);
    return m_stopping;
}

bool openProved(SocketLink &link, uint16_t type, Json::Value open, const Endpoint &ep, Message &reply)
{
    open["user"] = ep.user;
    const std::string body = compactJson(open);
    if (!link.send(type, 0, body) || !link.receive(reply))
        return false;
    if (reply.type != kChallenge)
        return true;
    Challenge challenge;
    if (!readChallenge(reply.body, challenge)) {
        logUnsoundChallenge(ep.ip + ":" + std::to_string(ep.port));
        return false;
    }
    return link.send(kProof, 0, proofBody(challenge, ep.password, type, body)) && link.receive(reply);
}

std::shared_ptr<SocketLink> LinkSession::openLink(const Endpoint &ep, uint16_t type, const Json::Value &open,
                                                  Message &reply)
{
    // Only closed, not shut down, when the last holder lets it go.
    auto link = std::make_shared<SocketLink>(false);
    {
        std::lock_guard<std::mutex> g(m_mu);
        if (m_stopping)
            return nullptr;
        m_link = link;
    }
    // A malformed address is refused, never sent to 0.0.0.0.
    sockaddr_in sa;
    if (!makeAddress(ep.ip, ep.port, sa, false) || !link->connectTo(sa, 3000) || !openProved(*link, type, open, ep, reply))
        return nullptr;
    return link;
}

} // namespace ydnet
