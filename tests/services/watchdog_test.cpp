#include "test_support.h"
#include "yddoublecheckpross.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QHostAddress>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/types.h>

namespace {

QString serverPath() { return yd::test::binDir() + "/YDP2PServer"; }

bool processGone(qint64 pid)
{
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray s = stat.readAll();
    const int close = s.lastIndexOf(')');
    return close > 0 && s.size() > close + 2 && (s[close + 2] == 'Z' || s[close + 2] == 'X');
}


TEST(WatchdogBackoff, DelaysGrowAndAreCapped)
{
    const int expected[] = {0, 500, 1000, 2000, 4000, 8000, 16000, 30000, 30000};
    for (int n = 0; n < 9; ++n)
        EXPECT_EQ(ydDoublecheckPross::restartDelayMs(n), expected[n]) << n;
}

TEST(Watchdog, KeepsOneServerAndRestartsAKilledOne)
{
    yd::test::TempDir dir;
    qputenv("YDP2P_PORT_FILE", dir.file("port").toLocal8Bit());
    ydDoublecheckPross dog(serverPath());
    qunsetenv("YDP2P_PORT_FILE");
    QSignalSpy relogin(&dog, &ydDoublecheckPross::sendResetLoginP2PSig);
    ASSERT_TRUE(yd::test::waitUntil([&] { return relogin.count() == 1 && QFile::exists(dir.file("port")); }));
    const qint64 first = dog.serverPid();
    dog.StartPross();
    EXPECT_EQ(dog.serverPid(), first) << "no second instance";

    // The server answers on its local port.
    QFile portFile(dir.file("port"));
    ASSERT_TRUE(portFile.open(QIODevice::ReadOnly));
    const int port = portFile.readAll().trimmed().toInt();
    QNetworkAccessManager nam;
    QNetworkReply *r = nam.get(QNetworkRequest(QUrl(QString("http://127.0.0.1:%1/status").arg(port))));
    ASSERT_TRUE(yd::test::waitUntil([&] { return r->isFinished(); }));
    EXPECT_TRUE(r->readAll().contains("\"running\""));
    r->deleteLater();

    ::kill(pid_t(first), SIGKILL);
    ASSERT_TRUE(yd::test::waitUntil([&] { return relogin.count() == 2; })) << "restarted at once";
    EXPECT_NE(dog.serverPid(), first);
    EXPECT_EQ(dog.shortRunsInARow(), 1);

    const qint64 second = dog.serverPid();
    dog.ExitCurP2pPross();
    EXPECT_EQ(dog.state(), QProcess::NotRunning);
    EXPECT_TRUE(yd::test::waitUntil([&] { return processGone(second); }));
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(relogin.count(), 2) << "stopped for good";
    dog.StartPross();
    EXPECT_EQ(dog.state(), QProcess::NotRunning);
}

TEST(Watchdog, ServerThatKeepsDyingIsRestartedWithAPause)
{
    ydDoublecheckPross dog("/bin/false");
    QSignalSpy starts(&dog, &ydDoublecheckPross::sendResetLoginP2PSig);
    ASSERT_TRUE(yd::test::waitUntil([&] { return dog.restartPending(); }));
    EXPECT_EQ(starts.count(), 2) << "the first restart is immediate, the next one waits";
    EXPECT_EQ(dog.shortRunsInARow(), 2);
    dog.ExitCurP2pPross();
    EXPECT_FALSE(dog.restartPending());
}

TEST(Watchdog, MissingServerIsNotRestartedInALoop)
{
    ydDoublecheckPross dog(serverPath() + "-missing");
    QSignalSpy relogin(&dog, &ydDoublecheckPross::sendResetLoginP2PSig);
    ASSERT_TRUE(yd::test::waitUntil([&] { return dog.state() == QProcess::NotRunning; }));
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(dog.state(), QProcess::NotRunning);
    EXPECT_EQ(relogin.count(), 0);
    EXPECT_FALSE(dog.restartPending());
}

// The server ends at once on SIGTERM or SIGINT: while it waits for a
// connection, and while a client is connected that sends nothing.
TEST(P2pServer, EndsPromptlyOnTerminationSignals)
{
    struct {
        int signal;
        bool idleClient;
    } cases[] = {{SIGTERM, false}, {SIGINT, false}, {SIGTERM, true}, {SIGINT, true}};
    for (const auto &c : cases) {
        yd::test::TempDir dir;
        QProcess server;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("YDP2P_PORT_FILE", dir.file("port"));
        server.setProcessEnvironment(env);
        server.start(serverPath(), QStringList());
        ASSERT_TRUE(server.waitForStarted(yd::test::kProcessStartGuardMs));
        ASSERT_TRUE(yd::test::waitUntil([&] { return QFile::exists(dir.file("port")); }));
        QTcpSocket client;
        if (c.idleClient) {
            QFile portFile(dir.file("port"));
            ASSERT_TRUE(portFile.open(QIODevice::ReadOnly));
            client.connectToHost(QHostAddress::LocalHost, quint16(portFile.readAll().trimmed().toInt()));
            ASSERT_TRUE(client.waitForConnected(5000));
        }
        ::kill(pid_t(server.processId()), c.signal);
        EXPECT_TRUE(server.waitForFinished(3000)) << "signal " << c.signal << " idle client " << c.idleClient;
        EXPECT_EQ(server.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(server.exitCode(), 0);
        if (server.state() != QProcess::NotRunning) {
            server.kill();
            server.waitForFinished(5000);
        }
    }
}

TEST(Watchdog, ServerDiesWithTheProgram)
{
    QProcess host;
    host.start(yd::test::binDir() + "/p2p_watchdog_host", {serverPath()});
    ASSERT_TRUE(host.waitForStarted(yd::test::kProcessStartGuardMs));
    ASSERT_TRUE(yd::test::waitUntil([&] { return host.canReadLine(); }));
    const QByteArray line = host.readLine().trimmed();
    ASSERT_TRUE(line.startsWith("SERVER "));
    const qint64 server = line.mid(7).toLongLong();
    ASSERT_GT(server, 0);
    EXPECT_FALSE(processGone(server));
    ::kill(pid_t(host.processId()), SIGKILL); // as the task manager would
    host.waitForFinished(5000);
    EXPECT_TRUE(yd::test::waitUntil([&] { return processGone(server); }));
}

} // namespace
