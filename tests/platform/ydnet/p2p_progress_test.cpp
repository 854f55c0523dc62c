// The stand-in's P2P progress reports against the simulated P2P server and
// against a port where nothing listens: their texts, their order, and who
// receives them.

#include "devsim_process.h"
#include "test_support.h"

#include "ydnet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

using yd::test::waitUntil;
using Texts = std::vector<std::string>;

const std::string kConnecting = "P2P server connecting";
const std::string kSuccess = "P2P server connect success";
const std::string kFailed = "P2P server connect failed";

class TextSink {
public:
    static void callback(const char *text, void *user)
    {
        auto *self = static_cast<TextSink *>(user);
        std::lock_guard<std::mutex> g(self->m_mu);
        self->m_texts.push_back(text ? text : "");
    }
    Texts texts()
    {
        std::lock_guard<std::mutex> g(m_mu);
        return m_texts;
    }
    size_t count() { return texts().size(); }

private:
    std::mutex m_mu;
    Texts m_texts;
};

// Tunnel states reported to the caller of one tunnel.
class TunnelSink {
public:
    static void callback(const YdNetTunnelStatus *st)
    {
        auto *self = static_cast<TunnelSink *>(st->user);
        std::lock_guard<std::mutex> g(self->m_mu);
        self->m_states.push_back(st->state);
    }
    bool saw(int state)
    {
        std::lock_guard<std::mutex> g(m_mu);
        for (int s : m_states)
            if (s == state)
                return true;
        return false;
    }

private:
    std::mutex m_mu;
    std::vector<int> m_states;
};

class P2PProgress : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(startServer(0)); }
    void TearDown() override
    {
        YdNetRegisterP2PProcessCallback(nullptr, nullptr);
        waitUntil([] { return YdNetStandInP2PProgressIdle() == 1; });
    }
    bool startServer(quint16 port)
    {
        serverPort = sim.startFace("sdk_p2p", QJsonObject{{"port", int(port)}});
        return serverPort != 0;
    }
    // The start-up's P2P server information: main server address at 0, port at 128.
    static void initServer(quint16 port)
    {
        char rec[YDNET_P2P_SERVER_INFO_SIZE] = {};
        std::strcpy(rec, "127.0.0.1");
        const int32_t p = port;
        std::memcpy(rec + 128, &p, 4);
        YdNetInitP2PServerInfo(rec);
    }
    // A tunnel through the main server to a device the server does not know.
    static void tunnelOnce()
    {
        TunnelSink sink;
        YdNetTunnelRecord rec{};
        rec.ipOrId = "NOSUCHDEVICE";
        rec.mediaPort = 80;
        rec.p2pKind = 1;
        rec.status = &TunnelSink::callback;
        rec.user = &sink;
        uint64_t h = YdNetStartP2PTunnel(&rec);
        ASSERT_NE(h, 0u);
        ASSERT_TRUE(waitUntil([&] { return sink.saw(YDNET_TUNNEL_FAILED); }));
        YdNetStopP2PTunnel(&h);
    }
    int hellos() { return sim.command("sdk_p2p", "stats").value("hellos").toInt(); }

    yd::test::DevSimProcess sim;
    quint16 serverPort = 0;
};

TEST_F(P2PProgress, StartUpReportsConnectingThenTheOutcome)
{
    const struct {
        bool listening;
        Texts texts;
    } cases[] = {
        {true, {kConnecting, kSuccess}},
        {false, {kConnecting, kFailed}},
    };
    for (const auto &c : cases) {
        TextSink sink;
        YdNetRegisterP2PProcessCallback(&TextSink::callback, &sink);
        const int before = hellos();
        initServer(c.listening ? serverPort : yd::test::closedTcpPort());
        ASSERT_TRUE(waitUntil([&] { return YdNetStandInP2PProgressIdle() == 1 && sink.count() >= 2; }));
        EXPECT_EQ(sink.texts(), c.texts) << c.listening;
        EXPECT_EQ(hellos(), before + (c.listening ? 1 : 0));
    }
}

TEST_F(P2PProgress, TunnelsReportWhenTheServerComesAndGoes)
{
    TextSink sink;
    YdNetRegisterP2PProcessCallback(&TextSink::callback, &sink);
    initServer(serverPort);
    ASSERT_TRUE(waitUntil([&] { return sink.count() == 2; }));

    // The server is up and answers (it refuses the unknown device): nothing new.
    tunnelOnce();
    EXPECT_EQ(sink.texts(), (Texts{kConnecting, kSuccess}));

    // The server goes: the next tunnel finds it gone, and so does the one after.
    const quint16 port = serverPort;
    sim.stop();
    tunnelOnce();
    EXPECT_EQ(sink.texts(), (Texts{kConnecting, kSuccess, kFailed}));
    tunnelOnce();
    EXPECT_EQ(sink.texts(), (Texts{kConnecting, kSuccess, kFailed, kConnecting, kFailed}));

    // Back on its port: connecting, then success.
    ASSERT_TRUE(startServer(port));
    tunnelOnce();
    EXPECT_EQ(sink.texts(), (Texts{kConnecting, kSuccess, kFailed, kConnecting, kFailed, kConnecting, kSuccess}));
}

TEST_F(P2PProgress, ReregistrationReplacesAndNullStops)
{
    TextSink first, second;
    YdNetRegisterP2PProcessCallback(&TextSink::callback, &first);
    initServer(serverPort);
    ASSERT_TRUE(waitUntil([&] { return first.count() == 2; }));

    YdNetRegisterP2PProcessCallback(&TextSink::callback, &second);
    initServer(serverPort);
    ASSERT_TRUE(waitUntil([&] { return second.count() == 2; }));
    EXPECT_EQ(first.count(), 2u);

    YdNetRegisterP2PProcessCallback(nullptr, nullptr);
    const int before = hellos();
    initServer(serverPort);
    ASSERT_TRUE(waitUntil([&] { return YdNetStandInP2PProgressIdle() == 1 && hellos() == before + 1; }));
    EXPECT_EQ(first.count(), 2u);
    EXPECT_EQ(second.count(), 2u);

    // No main server: nothing to reach, nothing reported.
    YdNetRegisterP2PProcessCallback(&TextSink::callback, &second);
    char none[YDNET_P2P_SERVER_INFO_SIZE] = {};
    YdNetInitP2PServerInfo(none);
    EXPECT_EQ(YdNetStandInP2PProgressIdle(), 1);
    EXPECT_EQ(second.count(), 2u);
}

} // namespace
