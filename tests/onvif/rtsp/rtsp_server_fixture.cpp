#include "rtsp_server_fixture.h"

#include "test_support.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace rtsp_test {

rtsp_server::rtsp_server(QStringList args) : args_(std::move(args)) {}

rtsp_server::~rtsp_server() { kill(); }

bool rtsp_server::start(int port)
{
    kill();
    proc_ = std::make_unique<QProcess>();
    QStringList a{yd::test::sourceDir() + "/tools/rtspsim/rtspsim.py", "--port", QString::number(port)};
    a << args_;
    proc_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    proc_->start("/usr/bin/python3", a);
    if (!proc_->waitForStarted(yd::test::kProcessStartGuardMs))
        return false;
    // Python, GStreamer and the media pipeline load in well under a second on
    // a quiet machine, but took over 13 s on two cores with the suite running
    // beside them: the wait ends as soon as the port is printed.
    QByteArray out;
    const bool up = yd::test::waitUntil(
        [&] {
            out += proc_->readAllStandardOutput();
            return out.contains("PORT ") && out.indexOf('\n', out.indexOf("PORT ")) > 0;
        },
        45000);
    if (!up)
        return false;
    const int at = out.indexOf("PORT ") + 5;
    port_ = out.mid(at, out.indexOf('\n', at) - at).trimmed().toInt();
    return port_ > 0;
}

long rtsp_server::talk_bytes()
{
    if (!proc_)
        return talk_;
    const QByteArray out = proc_->readAllStandardOutput();
    for (const QByteArray &line : out.split('\n'))
        if (line.startsWith("TALK "))
            talk_ = line.mid(5).trimmed().toLong();
    return talk_;
}

void rtsp_server::kill()
{
    if (!proc_)
        return;
    // Closing its input ends the server cleanly (it removes its talk file);
    // a server that does not go in time is killed.
    proc_->closeWriteChannel();
    if (!proc_->waitForFinished(3000)) {
        proc_->kill();
        proc_->waitForFinished(5000);
    }
    proc_.reset();
}

challenging_peer::challenging_peer(const char *address, int port, std::string challenge)
    : challenge_(std::move(challenge))
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    socklen_t len = sizeof a;
    if (fd < 0 || ::inet_pton(AF_INET, address, &a.sin_addr) != 1 ||
        ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(fd, 8) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) != 0) {
        if (fd >= 0)
            ::close(fd);
        return;
    }
    fd_ = fd;
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { serve(); });
}

challenging_peer::~challenging_peer()
{
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    if (fd_ >= 0)
        ::close(fd_);
}

std::string challenging_peer::received()
{
    std::lock_guard<std::mutex> g(lock_);
    return received_;
}

void challenging_peer::serve()
{
    while (!stop_) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const int fd = ::accept(fd_, nullptr, nullptr);
        if (fd < 0)
            continue;
        ++connections_;
        converse(fd);
        ::close(fd);
    }
}

void challenging_peer::converse(int fd)
{
    // One conversation lasts at most a few seconds, whatever the client does.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::string pending;
    char buf[4096];
    while (!stop_ && std::chrono::steady_clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            return;
        {
            std::lock_guard<std::mutex> g(lock_);
            received_.append(buf, size_t(n));
        }
        pending.append(buf, size_t(n));
        size_t head_end;
        while ((head_end = pending.find("\r\n\r\n")) != std::string::npos) {
            const std::string head = pending.substr(0, head_end);
            pending.erase(0, head_end + 4);
            std::string cseq = "0";
            const auto at = head.find("CSeq:");
            if (at != std::string::npos) {
                const auto b = head.find_first_not_of(' ', at + 5);
                cseq = head.substr(b, head.find("\r\n", b) - b);
            }
            const std::string answer = "RTSP/1.0 401 Unauthorized\r\nCSeq: " + cseq +
                                       "\r\nWWW-Authenticate: " + challenge_ + "\r\nContent-Length: 0\r\n\r\n";
            if (::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL) < 0)
                return;
        }
    }
}

} // namespace rtsp_test
