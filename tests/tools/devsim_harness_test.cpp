#include "devsim_process.h"

#include <QElapsedTimer>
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
