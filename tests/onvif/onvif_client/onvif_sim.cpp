#include "onvif_sim.h"

#include "test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace onvif_test {

bool OnvifSim::start(const QJsonObject &config)
{
    const bool ok = m_sim.start({"onvif"}, QJsonObject{{"onvif", config}});
    EXPECT_TRUE(ok) << m_sim.error().toStdString();
    return ok;
}

QStringList OnvifSim::ops()
{
    QStringList out;
    for (const auto &r : requests())
        out << r.toObject().value("op").toString();
    return out;
}

QStringList OnvifSim::auths(const QString &op)
{
    QStringList out;
    for (const auto &r : requests())
        if (r.toObject().value("op").toString() == op)
            out << r.toObject().value("auth").toString();
    return out;
}

nvc_dev *OnvifSim::open(const char *user, const char *password, int *error)
{
    nvc_dev_open_param p{};
    p.port = port();
    p.timeout = 3;
    std::strcpy(p.address, "127.0.0.1");
    nvc_copy(p.user, user);
    nvc_copy(p.password, password);
    int err = 0;
    nvc_dev *dev = nvc_dev_open(&p, &err);
    if (error)
        *error = err;
    return dev;
}

bool OpenedDevice::open(const QJsonObject &config, bool profiles)
{
    if (!sim.start(config))
        return false;
    dev = sim.open();
    return dev && (!profiles || NVC_Get_profiles(dev) == 0);
}

RecordingListener::RecordingListener(const char *address, Kind kind)
    : m_kind(kind)
{
    m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    inet_pton(AF_INET, address, &a.sin_addr);
    socklen_t len = sizeof a;
    if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(m_fd, 8) != 0 ||
        ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&a), &len) != 0) {
        ADD_FAILURE() << "cannot listen on " << address;
        return;
    }
    m_port = ntohs(a.sin_port);
    m_thread = std::thread([this] { serve(); });
}

RecordingListener::~RecordingListener()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_fd >= 0)
        ::close(m_fd);
}

std::string RecordingListener::received()
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_received;
}

void RecordingListener::serve()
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

void RecordingListener::converse(int fd)
{
    auto say = [fd](const char *text) { return ::send(fd, text, std::strlen(text), MSG_NOSIGNAL) >= 0; };
    if (m_kind == Ftp && !say("220 ready\r\n"))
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
        pending.append(buf, size_t(n));
        if (m_kind == Http) {
            if (pending.find("\r\n\r\n") == std::string::npos)
                continue;
            say("HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Digest realm=\"elsewhere\", "
                "nonce=\"0123456789abcdef\", qop=\"auth\"\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            return;
        }
        size_t eol;
        while ((eol = pending.find("\r\n")) != std::string::npos) {
            const std::string line = pending.substr(0, eol);
            pending.erase(0, eol + 2);
            if (line.compare(0, 4, "USER") == 0)
                say("331 password please\r\n");
            else if (line.compare(0, 4, "PASS") == 0)
                say("530 refused\r\n");
            else
                say("500 unknown\r\n");
        }
    }
}

QString schemaDir()
{
    QStringList candidates;
    if (qEnvironmentVariableIsSet("ZEZ_ONVIF_SCHEMAS"))
        candidates << qEnvironmentVariable("ZEZ_ONVIF_SCHEMAS");
    candidates << yd::test::sourceDir() + "/../shared/onvif" << yd::test::sourceDir() + "/../../shared/onvif";
    for (const QString &c : candidates)
        if (QFileInfo::exists(c + "/catalog.xml"))
            return QDir(c).absolutePath();
    return {};
}

void expectValidBodies(OnvifSim &sim)
{
    const QString dir = schemaDir();
    if (dir.isEmpty())
        return;
    QJsonArray bodies;
    QStringList ops;
    for (const auto &r : sim.requests()) {
        bodies.append(r.toObject().value("body"));
        ops << r.toObject().value("op").toString();
    }
    if (bodies.isEmpty())
        return;
    QProcess p;
    p.start("/usr/bin/python3", {yd::test::sourceDir() + "/tools/devsim/onvif_validate.py", dir});
    ASSERT_TRUE(p.waitForStarted());
    p.write(QJsonDocument(bodies).toJson(QJsonDocument::Compact));
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(60000));
    const QJsonArray results = QJsonDocument::fromJson(p.readAllStandardOutput()).array();
    ASSERT_EQ(results.size(), bodies.size()) << p.readAllStandardError().toStdString();
    for (int i = 0; i < results.size(); ++i) {
        const QJsonObject r = results[i].toObject();
        EXPECT_TRUE(r.value("ok").toBool()) << ops[i].toStdString() << ": " << r.value("error").toString().toStdString()
                                            << "\n" << bodies[i].toString().toStdString();
    }
}

} // namespace onvif_test
