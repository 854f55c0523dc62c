// P2P progress end to end: the SDK start-up names the simulated P2P server,
// the network SDK reports how reaching it goes, and the registered receiver
// gets each text as event 1051.

#include "device_fixture.h"
#include "session_fixture.h"

#include "p2p_tunnel.h"

#include <QCoreApplication>

using namespace devtest;
using yd::test::waitUntil;

namespace {

class P2pProgressEvents : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(startServer(0)); }
    void TearDown() override
    {
        yd_dev_set_p2p_progress_receiver(nullptr);
        waitUntil([] { return YdNetStandInP2PProgressIdle() == 1; });
    }
    bool startServer(quint16 port)
    {
        serverPort = sim.startFace("sdk_p2p", QJsonObject{{"port", int(port)}});
        return serverPort != 0;
    }
    void startUp()
    {
        const std::string init = "{\"vv main server addr\": \"127.0.0.1\", \"vv main server port\": " +
                                 std::to_string(serverPort) + "}";
        ASSERT_EQ(sdk_init(0, init.c_str()), 0);
    }
    // A P2P tunnel through the start-up's server, until it has given up on
    // a device that nobody knows.
    static void tunnelOnce()
    {
        Recorder rec;
        const std::string json = "{\"ip or id\": \"NOSUCHDEVICE\", \"media port\": 80, \"p2p type\": \"ydvv\"}";
        void *t = sdk_start_p2p_tunnel(0, json.c_str(), &Recorder::onStatus, &rec);
        ASSERT_NE(t, nullptr);
        ASSERT_TRUE(waitUntil([&] { return rec.sawStatus("close"); }));
        EXPECT_EQ(sdk_release_standalone_instance(0, t), 0);
    }
    QStringList texts() const
    {
        QStringList out;
        for (const GotEvent &g : sink.ofType(DevEventType::P2pProgress)) {
            EXPECT_FALSE(g.hasData);
            EXPECT_EQ(g.user, nullptr);
            out << g.name;
        }
        return out;
    }

    yd::test::DevSimProcess sim;
    quint16 serverPort = 0;
    EventSink sink;
};

TEST_F(P2pProgressEvents, ReceiverGetsEachProgressText)
{
    yd_dev_set_p2p_progress_receiver(&sink);
    startUp();
    ASSERT_TRUE(waitUntil([&] { return texts().size() == 2; }));
    EXPECT_EQ(texts(), (QStringList{"P2P server connecting", "P2P server connect success"}));

    // The server goes and comes back: the "success" after the failure is
    // what makes the main window log its P2P devices in again.
    const quint16 port = serverPort;
    sim.stop();
    tunnelOnce();
    ASSERT_TRUE(waitUntil([&] { return texts().size() == 3; }));
    EXPECT_EQ(texts().last(), "P2P server connect failed");
    ASSERT_TRUE(startServer(port));
    tunnelOnce();
    ASSERT_TRUE(waitUntil([&] { return texts().size() == 5; }));
    EXPECT_EQ(texts().mid(3), (QStringList{"P2P server connecting", "P2P server connect success"}));

    // Without a receiver nothing is posted.
    yd_dev_set_p2p_progress_receiver(nullptr);
    const int hellos = sim.command("sdk_p2p", "stats").value("hellos").toInt();
    startUp();
    ASSERT_TRUE(waitUntil([&] {
        return YdNetStandInP2PProgressIdle() == 1 &&
               sim.command("sdk_p2p", "stats").value("hellos").toInt() == hellos + 1;
    }));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(texts().size(), 5);
}

} // namespace
