#include "devsim_process.h"
#include "test_support.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QTcpSocket>

#include <gtest/gtest.h>

// The simulator must come up, report its ports, answer control commands and
// stop when the test lets go of it.
TEST(DevSim, StartsAnswersAndStops)
{
    yd::test::DevSimProcess sim;
    ASSERT_TRUE(sim.start({"echo"})) << sim.error().toStdString();
    const quint16 port = sim.port("echo");
    ASSERT_NE(port, 0);

    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(s.waitForConnected(5000));
    s.write("ping");
    ASSERT_TRUE(s.waitForReadyRead(5000));
    EXPECT_EQ(s.readAll(), QByteArray("ping"));
    EXPECT_EQ(sim.command("echo", "count").value("count").toInt(), 1);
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
