#include "test_support.h"

#include "event_wait.h"
#include "test_clock.h"

#include <algorithm>
#include <ctime>
#include <map>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <memory>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QThread>
#include <QTimer>

namespace yd::test {

TempDir::TempDir() : m_dir(QDir::tempPath() + "/zez-test-XXXXXX") {}

QString TempDir::write(const QString &name, const QByteArray &data) const
{
    const QString p = file(name);
    QDir().mkpath(QFileInfo(p).absolutePath());
    QFile f(p);
    if (f.open(QIODevice::WriteOnly))
        f.write(data);
    return p;
}

QString sourceDir()
{
    const QByteArray env = qgetenv("ZEZ_SOURCE_DIR");
    return env.isEmpty() ? QStringLiteral(ZEZ_SOURCE_DIR_DEFAULT) : QString::fromLocal8Bit(env);
}

QString binDir()
{
    const QByteArray env = qgetenv("ZEZ_BIN_DIR");
    return env.isEmpty() ? QStringLiteral(ZEZ_BIN_DIR_DEFAULT) : QString::fromLocal8Bit(env);
}

ScopedTimeZone::ScopedTimeZone(const char *zone)
    : m_old(qgetenv("TZ")), m_had(qEnvironmentVariableIsSet("TZ"))
{
    qputenv("TZ", zone);
    tzset();
}

ScopedTimeZone::~ScopedTimeZone()
{
    if (m_had)
        qputenv("TZ", m_old);
    else
        qunsetenv("TZ");
    tzset();
}

QStringList sqliteArgs(const QString &file, const QString &sql, const QStringList &options)
{
    return QStringList{QStringLiteral("-cmd"), QStringLiteral(".timeout 10000")} + options + QStringList{file, sql};
}

namespace {
thread_local int waitTickMs = 1;
} // namespace

WaitTick::WaitTick(int ms)
    : m_saved(waitTickMs)
{
    waitTickMs = qMax(1, ms);
}

WaitTick::~WaitTick() { waitTickMs = m_saved; }

bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    // Between events the wait sleeps: it spun before, and a suite waiting on
    // a simulator took a whole core from the simulator and the suites beside
    // it. A condition that no event of this thread announces (another
    // thread's flag, a file) is still looked at every millisecond, which the
    // timer's events wake the loop for (every WaitTick's milliseconds under
    // one). A thread without an event loop sleeps that long instead.
    if (QAbstractEventDispatcher::instance()) {
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        tick.start(waitTickMs);
        return zez::processEventsUntil(done, std::max(0, timeoutMs)) || done();
    }
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return done();
        QThread::msleep(waitTickMs);
    }
    return true;
}

bool waitUntilAsking(const std::function<bool()> &ask, int everyMs, int timeoutMs)
{
    QElapsedTimer asked;
    bool skipped = false;
    const bool seen = waitUntil([&] {
        if (asked.isValid() && asked.elapsed() < everyMs) {
            skipped = true;
            return false;
        }
        skipped = false;
        asked.start();
        return ask();
    }, timeoutMs);
    return seen || (skipped && ask());
}

quint16 freeTcpPort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

namespace {
// A socket of `type` bound to a loopback port, kept open on purpose until the
// process ends (the port stays ours); 0 when none could be had.
quint16 boundLoopbackPort(int type)
{
    const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) != 0) {
        ::close(fd);
        return 0;
    }
    return ntohs(a.sin_port);
}
} // namespace

quint16 closedTcpPort()
{
    return boundLoopbackPort(SOCK_STREAM);
}

quint16 closedUdpPort()
{
    return boundLoopbackPort(SOCK_DGRAM);
}

namespace {
QNetworkAccessManager *g_processManager = nullptr;

void dropProcessManager()
{
    delete g_processManager;
    g_processManager = nullptr;
}
} // namespace

QNetworkAccessManager *processNetworkManager()
{
    if (!g_processManager) {
        g_processManager = new QNetworkAccessManager;
        // Run while the application object still stands, before Qt's own
        // teardown: the manager stops its thread and waits for it.
        qAddPostRoutine(dropProcessManager);
    }
    return g_processManager;
}

yd::ShiftedClock &clockOn(const QDate &day)
{
    static auto *clocks = new std::map<qint64, std::unique_ptr<yd::ShiftedClock>>;
    std::unique_ptr<yd::ShiftedClock> &clock = (*clocks)[day.toJulianDay()];
    if (!clock)
        clock = std::make_unique<yd::ShiftedClock>(QDateTime(day, QTime(12, 0)));
    return *clock;
}

} // namespace yd::test
