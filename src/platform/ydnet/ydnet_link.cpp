#include "ydnet_link.h"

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
    std::lock_guard<std::mutex> g(m_sendMu);
    size_t done = 0;
    while (done < bytes.size()) {
        const int fd = currentFd();
        if (fd < 0)
            return false;
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, 5000) != 1)
            return false;
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0) {
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            return false;
        }
        done += size_t(n);
    }
    return true;
}

bool SocketLink::sendRaw(const char *data, size_t size)
{
    std::lock_guard<std::mutex> g(m_sendMu);
    size_t done = 0;
    while (done < size) {
        const int fd = currentFd();
        if (fd < 0)
            return false;
        pollfd p{fd, POLLOUT, 0};
        const int pr = ::poll(&p, 1, 200);
        if (pr == 0)
            continue;
        if (pr < 0 && errno == EINTR)
            continue;
        if (pr < 0)
            return false;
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
    msg.body.assign(info.length, '\0');
    return info.length == 0 || readAll(reinterpret_cast<unsigned char *>(&msg.body[0]), info.length);
}

size_t SocketLink::readSome(char *buffer, size_t size)
{
    while (true) {
        const int fd = currentFd();
        if (fd < 0)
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

} // namespace ydnet
