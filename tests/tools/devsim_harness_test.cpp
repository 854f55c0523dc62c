#include "devsim_process.h"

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
