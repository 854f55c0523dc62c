#include "devsim_process.h"
#include "test_cert.h"
#include "test_support.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QCoreApplication>
#include <QHostAddress>
#include <QJsonArray>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {
// The echo face at `port` sends back what it is sent, and counts the link.
void expectEchoes(yd::test::DevSimProcess &sim, quint16 port)
{
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(s.waitForConnected(5000));
    s.write("ping");
    ASSERT_TRUE(s.waitForReadyRead(5000));
    EXPECT_EQ(s.readAll(), QByteArray("ping"));
    EXPECT_EQ(sim.command("echo", "count").value("count").toInt(), 1);
}
} // namespace

// The simulator must come up, report its ports, answer control commands and
// stop when the test lets go of it.
TEST(DevSim, StartsAnswersAndStops)
{
    yd::test::DevSimProcess sim;
    ASSERT_TRUE(sim.start({"echo"})) << sim.error().toStdString();
    const quint16 port = sim.port("echo");
    ASSERT_NE(port, 0);

    expectEchoes(sim, port);
    EXPECT_TRUE(sim.command("echo", "no-such").contains("error"));
    EXPECT_TRUE(sim.command("no-face", "count").contains("error"));

    sim.stop();
    EXPECT_FALSE(sim.running());
}

// A test's simulators end with it: closing their input ends them at once,
// web servers and all. A suite stops hundreds of them; a stop that waited
// for its servers' next look at a shutdown request (half a second apart)
// cost each suite its share of those half-seconds, with the cores idle.
TEST(DevSim, EndsSoonAfterItsInputCloses)
{
    constexpr int kRuns = 10;
    qint64 stopping = 0;
    for (int i = 0; i < kRuns; ++i) {
        yd::test::DevSimProcess sim;
        ASSERT_TRUE(sim.start({"http_api"})) << sim.error().toStdString();
        ASSERT_NE(sim.port("http_api"), 0);
        // Its web server is serving: it answers a request.
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, sim.port("http_api"));
        ASSERT_TRUE(s.waitForConnected(5000));
        s.write("GET /API/none HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
        ASSERT_TRUE(s.waitForReadyRead(5000));
        EXPECT_TRUE(s.readAll().startsWith("HTTP/1."));
        s.close();
        QElapsedTimer t;
        t.start();
        sim.stop();
        stopping += t.elapsed();
        EXPECT_FALSE(sim.running());
    }
    // With looks half a second apart the ten stops took 2.5 s on average,
    // and under 1.5 s hardly once in a few hundred runs; each now takes
    // what the interpreter needs to end.
    EXPECT_LT(stopping, 1500) << "ms for " << kRuns << " stops";
}

// The simulator's modules are compiled once for all its starts, into the
// build tree, even where the environment turns writing bytecode off.
TEST(DevSim, KeepsItsCompiledModulesInTheBuildTree)
{
    const QByteArray saved = qgetenv("PYTHONDONTWRITEBYTECODE");
    qputenv("PYTHONDONTWRITEBYTECODE", "1");
    // A folder of this test's own: what it finds there, this start wrote.
    yd::test::TempDir dir;
    const QString folder = dir.file("bytecode");
    yd::test::DevSimProcess::setBytecodeFolder(folder);
    {
        yd::test::DevSimProcess sim;
        const bool started = sim.start({"echo"});
        sim.stop();
        yd::test::DevSimProcess::setBytecodeFolder({});
        if (saved.isNull())
            qunsetenv("PYTHONDONTWRITEBYTECODE");
        else
            qputenv("PYTHONDONTWRITEBYTECODE", saved);
        ASSERT_TRUE(started) << sim.error().toStdString();
    }
    QStringList compiled;
    QDirIterator it(folder, {"echo.*.pyc"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        compiled << it.next();
    ASSERT_EQ(compiled.size(), 1) << folder.toStdString();
    // Under the folder, the module's own path.
    EXPECT_EQ(compiled.first().section('/', 0, -2), folder + yd::test::sourceDir() + "/tools/devsim/faces");
    EXPECT_TRUE(QDir(yd::test::DevSimProcess::bytecodeFolder()).absolutePath().startsWith(
        QDir(yd::test::binDir() + "/..").absolutePath()))
        << "by default in the build tree";
}

namespace {

// The parent of process `pid`, from /proc (0 when it is gone).
qint64 parentOf(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray stat = f.readAll();
    // "pid (name) state ppid ...": the name may hold spaces and parentheses.
    const QList<QByteArray> rest = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    return rest.size() > 1 ? rest.at(1).toLongLong() : 0;
}

bool refuses(quint16 port)
{
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    return !s.waitForConnected(5000) && s.error() == QAbstractSocket::ConnectionRefusedError;
}

// A way a simulator may be started, and whether it is then the server's child.
struct StartWay {
    const char *name;
    std::function<void(yd::test::DevSimProcess &)> prepare;
    bool forked;
};

// The ways both simulators start: through the server, with no server at the
// socket named, and under a launcher.
std::vector<StartWay> startWays(const yd::test::TempDir &own)
{
    return {
        {"the server", [](yd::test::DevSimProcess &) {}, true},
        {"no server at the named socket",
         [&own](yd::test::DevSimProcess &) {
             qputenv(yd::test::DevSimProcess::forkServerVariable(), own.file("none.sock").toLocal8Bit());
         },
         false},
        {"a launcher", [](yd::test::DevSimProcess &sim) { sim.setLauncher({"/usr/bin/env"}); }, false},
    };
}

} // namespace

// With a fork server named in the environment, a simulator is its child;
// without one, under a launcher, or with an environment that starts the
// interpreter differently, it is an interpreter of the test's own. Either
// way it serves, answers, and stops or dies as a device that loses power.
class DevSimForkServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_saved = qgetenv(yd::test::DevSimProcess::forkServerVariable());
        m_socket = m_dir.file("fork.sock");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("PYTHONDONTWRITEBYTECODE");
        env.insert("PYTHONPYCACHEPREFIX", yd::test::DevSimProcess::bytecodeFolder());
        m_server.setProcessEnvironment(env);
        m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_server.start("/usr/bin/python3",
                       {"-S", yd::test::sourceDir() + "/tools/devsim/forkserver.py", m_socket});
        QElapsedTimer t;
        t.start();
        while (!m_server.canReadLine() && m_server.state() != QProcess::NotRunning && t.elapsed() < 30000)
            m_server.waitForReadyRead(1000);
        ASSERT_EQ(m_server.readLine(), QByteArray("READY\n"));
        qputenv(yd::test::DevSimProcess::forkServerVariable(), m_socket.toLocal8Bit());
    }
    void TearDown() override
    {
        if (m_saved.isNull())
            qunsetenv(yd::test::DevSimProcess::forkServerVariable());
        else
            qputenv(yd::test::DevSimProcess::forkServerVariable(), m_saved);
        m_server.terminate();
        m_server.waitForFinished(10000);
    }

    yd::test::TempDir m_dir;
    QString m_socket;
    QProcess m_server;
    QByteArray m_saved;
};

TEST_F(DevSimForkServer, StartsWhereItCanAndBehavesTheSameEitherWay)
{
    yd::test::TempDir own;
    std::vector<StartWay> cases = startWays(own);
    cases.push_back({"a bytecode folder of its own",
                     [&](yd::test::DevSimProcess &) { yd::test::DevSimProcess::setBytecodeFolder(own.file("bytecode")); },
                     false});
    for (const StartWay &c : cases) {
        for (const bool killed : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (killed ? ", killed" : ", stopped"));
            qputenv(yd::test::DevSimProcess::forkServerVariable(), m_socket.toLocal8Bit());
            yd::test::DevSimProcess sim;
            c.prepare(sim);
            const bool started = sim.start({"echo", "http_api"});
            yd::test::DevSimProcess::setBytecodeFolder({});
            ASSERT_TRUE(started) << sim.error().toStdString();
            EXPECT_EQ(sim.forked(), c.forked);
            ASSERT_GT(sim.pid(), 0);
            const QJsonObject process = sim.command("echo", "process", {{"env", QJsonArray{"ZEZ_FORK_PROBE"}}});
            EXPECT_EQ(process.value("pid").toVariant().toLongLong(), sim.pid());
            // The launcher (env) runs the interpreter in its own place.
            EXPECT_EQ(parentOf(sim.pid()),
                      c.forked ? m_server.processId() : qint64(QCoreApplication::applicationPid()));
            EXPECT_EQ(QDir(process.value("cwd").toString()).canonicalPath(), QDir::current().canonicalPath());
            const quint16 echo = sim.port("echo");
            const quint16 web = sim.port("http_api");
            ASSERT_NE(echo, 0);
            ASSERT_NE(web, 0);
            expectEchoes(sim, echo);
            EXPECT_TRUE(sim.running());
            if (killed)
                sim.kill();
            else
                sim.stop();
            EXPECT_FALSE(sim.running());
            EXPECT_EQ(sim.pid(), 0);
            // Its ports are closed once the call returns: a dead device.
            EXPECT_TRUE(refuses(echo));
            EXPECT_TRUE(refuses(web));
        }
    }
}

// The environment a test program has when the simulator starts is the
// simulator's, whether forked or not.
TEST_F(DevSimForkServer, HandsTheTestsEnvironmentToItsChild)
{
    qputenv("ZEZ_FORK_PROBE", "first");
    yd::test::DevSimProcess first;
    ASSERT_TRUE(first.start({"echo"})) << first.error().toStdString();
    qputenv("ZEZ_FORK_PROBE", "second");
    yd::test::DevSimProcess second;
    ASSERT_TRUE(second.start({"echo"})) << second.error().toStdString();
    qunsetenv("ZEZ_FORK_PROBE");
    EXPECT_TRUE(first.forked());
    EXPECT_TRUE(second.forked());
    const QJsonObject args{{"env", QJsonArray{"ZEZ_FORK_PROBE"}}};
    const QJsonObject a = first.command("echo", "process", args);
    const QJsonObject b = second.command("echo", "process", args);
    EXPECT_EQ(a.value("env").toObject().value("ZEZ_FORK_PROBE").toString(), "first");
    EXPECT_EQ(b.value("env").toObject().value("ZEZ_FORK_PROBE").toString(), "second");
    EXPECT_NE(a.value("random").toString(), b.value("random").toString()) << "one random sequence for both";
}

// A simulator whose server goes ends with it, and its test sees the end.
TEST_F(DevSimForkServer, EndsWhenItsServerDies)
{
    yd::test::DevSimProcess sim;
    const quint16 port = sim.startFace("echo");
    ASSERT_NE(port, 0);
    ASSERT_TRUE(sim.forked());
    m_server.kill();
    ASSERT_TRUE(m_server.waitForFinished(10000));
    // Its stdout ends as it does: the command gets no answer, and then
    // nothing listens on its port.
    EXPECT_TRUE(sim.command("echo", "count").isEmpty());
    EXPECT_TRUE(refuses(port));
    // With no server to report its end, the connection's end (the child held
    // it too) tells it: a stop sees it at once instead of waiting out its
    // limit and killing.
    QElapsedTimer t;
    t.start();
    sim.stop();
    EXPECT_LT(t.elapsed(), 4000);
    EXPECT_FALSE(sim.running());
    // The next start, with no server to ask, starts an interpreter.
    yd::test::DevSimProcess next;
    ASSERT_NE(next.startFace("echo"), 0);
    EXPECT_FALSE(next.forked());
}

// The cloud-platform simulator starts as the device simulator does: the
// server's child where it can be, an interpreter of its own otherwise; either
// way it reports its ports, serves TLS with the certificate it was given,
// answers its commands, and its ports close when it stops.
TEST_F(DevSimForkServer, CloudSimulatorStartsWhereItCanAndServesEitherWay)
{
    yd::test::TempDir own;
    QString error;
    ASSERT_TRUE(yd::test::writeSelfSignedCert(own.file("c.pem"), own.file("c.key"), -1, 30, "iot.test", &error))
        << error.toStdString();
    const QSslCertificate cert = QSslCertificate::fromPath(own.file("c.pem")).value(0);
    const std::vector<StartWay> cases = startWays(own);
    for (const StartWay &c : cases) {
        SCOPED_TRACE(c.name);
        qputenv(yd::test::DevSimProcess::forkServerVariable(), m_socket.toLocal8Bit());
        yd::test::DevSimProcess sim;
        c.prepare(sim);
        ASSERT_TRUE(sim.startProgram(yd::test::sourceDir() + "/tools/cloudsim/cloudsim.py",
                                     {"--cert", own.file("c.pem"), "--key", own.file("c.key")}))
            << sim.error().toStdString();
        EXPECT_EQ(sim.forked(), c.forked);
        EXPECT_EQ(parentOf(sim.pid()), c.forked ? m_server.processId() : qint64(QCoreApplication::applicationPid()));
        const quint16 https = quint16(sim.ready().value("https").toInt());
        const quint16 iot = quint16(sim.ready().value("iot").toInt());
        ASSERT_NE(https, 0);
        ASSERT_NE(iot, 0);
        QSslSocket tls;
        QSslConfiguration conf = tls.sslConfiguration();
        conf.setCaCertificates({cert});
        tls.setSslConfiguration(conf);
        tls.connectToHostEncrypted("127.0.0.1", iot);
        EXPECT_TRUE(tls.waitForEncrypted(10000)) << tls.errorString().toStdString();
        tls.disconnectFromHost();
        // Counted once its side of the handshake is through, which may be
        // after this side's.
        EXPECT_TRUE(yd::test::waitUntil(
            [&] { return sim.request({{"cmd", "stats"}}).value("connections_total").toInt() == 1; }, 10000));
        EXPECT_EQ(sim.request({{"cmd", "no_such"}}), QJsonObject({{"error", "unknown command"}}));
        sim.stop();
        EXPECT_FALSE(sim.running());
        EXPECT_TRUE(refuses(https));
        EXPECT_TRUE(refuses(iot));
    }
}
