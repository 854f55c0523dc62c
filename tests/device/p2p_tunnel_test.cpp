// P2P tunnels through the facade: directly to an address, and by P2P
// identifier through the simulated P2P server; the local port they report
// carries data to the device's port (an echo server here) and back.

#include "device_fixture.h"

#include "p2p_tunnel.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace devtest;
using yd::test::waitUntil;

namespace {

struct TunnelCaller : StatusCaller<TunnelCaller> {
    // The local port of the "success" message, 0 before it.
    int port()
    {
        std::lock_guard<std::mutex> g(rec.mu);
        for (const auto &s : rec.statuses) {
            const Json::Value v = parse(s);
            if (v["status"].asString() == "success")
                return v["port"].asInt();
        }
        return 0;
    }
};

// Sends `text` through 127.0.0.1:port and reads as many bytes back.
std::string echoThrough(int port, const std::string &text)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(uint16_t(port));
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string got;
    if (::connect(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) == 0 &&
        ::send(fd, text.data(), text.size(), MSG_NOSIGNAL) == ssize_t(text.size())) {
        char buf[4096];
        while (got.size() < text.size()) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 5000) != 1)
                break;
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            got.append(buf, size_t(n));
        }
    }
    ::close(fd);
    return got;
}

class Tunnel : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim.start({"echo", "sdk_p2p"})) << sim.error().toStdString();
        echoPort = sim.port("echo");
        serverPort = sim.port("sdk_p2p");
        QJsonObject dev{{"ip", "127.0.0.1"}, {"ports", QJsonObject{{"80", int(echoPort)}}}};
        sim.command("sdk_p2p", "set", {{"devices", QJsonObject{{"SIMP2P0001", dev}}}});
    }
    std::string idRequest(const std::string &id, const std::string &server) const
    {
        return "{\"ip or id\": \"" + id + "\", \"media port\": 80, \"p2p type\": \"ydvv\", \"ddns id server addr\": \"" +
               server + "\"}";
    }
    std::string server() const { return "127.0.0.1:" + std::to_string(serverPort); }

    yd::test::DevSimProcess sim;
    quint16 echoPort = 0, serverPort = 0;
};

TEST_F(Tunnel, DirectTunnelCarriesData)
{
    TunnelCaller caller;
    const std::string json = "{\"ip or id\": \"127.0.0.1\", \"media port\": " + std::to_string(echoPort) +
                             ", \"p2p type\": \"IP\"}";
    void *t = sdk_start_p2p_tunnel(7, json.c_str(), &TunnelCaller::onStatus, &caller);
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(waitUntil([&] { return caller.port() != 0; }));
    EXPECT_EQ(caller.rec.statusTexts().front(), "connecting");
    const std::string text(100000, 'x');
    EXPECT_EQ(echoThrough(caller.port(), "hello tunnel"), "hello tunnel");
    EXPECT_EQ(echoThrough(caller.port(), text), text);
    EXPECT_EQ(sdk_release_standalone_instance(0, t), 0);
    caller.stopped = true;
    EXPECT_EQ(caller.late.load(), 0);
}

TEST_F(Tunnel, IdentifierTunnelGoesThroughTheP2PServer)
{
    TunnelCaller caller;
    void *t = sdk_start_p2p_tunnel(0, idRequest("SIMP2P0001", server()).c_str(), &TunnelCaller::onStatus, &caller);
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(waitUntil([&] { return caller.port() != 0; }));
    // Two connections through one tunnel, one after the other.
    EXPECT_EQ(echoThrough(caller.port(), "first"), "first");
    EXPECT_EQ(echoThrough(caller.port(), "second one"), "second one");
    const QJsonObject st = sim.command("sdk_p2p", "stats");
    EXPECT_EQ(st.value("probes").toInt(), 1);
    EXPECT_EQ(st.value("tunnels").toInt(), 2);
    EXPECT_GE(st.value("bytes").toInt(), 2 * 15);
    EXPECT_EQ(sdk_stop_standalone_instance(t), 0);
}

TEST_F(Tunnel, DeviceLostAfterOpeningIsPassedOn)
{
    TunnelCaller caller;
    void *t = sdk_start_p2p_tunnel(0, idRequest("SIMP2P0001", server()).c_str(), &TunnelCaller::onStatus, &caller);
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(waitUntil([&] { return caller.port() != 0; }));
    sim.command("sdk_p2p", "set", {{"devices", QJsonObject{}}}); // the device leaves the P2P server
    EXPECT_EQ(echoThrough(caller.port(), "anyone?"), "");
    ASSERT_TRUE(waitUntil([&] { return caller.rec.sawStatus("close"); }));
    EXPECT_EQ(caller.rec.statusTexts(), (std::vector<std::string>{"connecting", "success", "close"}));
    // The tunnel keeps its port: once the device is back, a new connection is carried.
    sim.command("sdk_p2p", "set",
                {{"devices", QJsonObject{{"SIMP2P0001", QJsonObject{{"ip", "127.0.0.1"},
                                                                    {"ports", QJsonObject{{"80", int(echoPort)}}}}}}}});
    EXPECT_EQ(echoThrough(caller.port(), "back"), "back");
    EXPECT_EQ(sdk_release_standalone_instance(0, t), 0);
}

TEST_F(Tunnel, StartUpP2PServerServesTunnelsWithoutOne)
{
    const std::string init = "{\"vv main server addr\": \"127.0.0.1\", \"vv main server port\": " +
                             std::to_string(serverPort) + "}";
    ASSERT_EQ(sdk_init(0, init.c_str()), 0);
    TunnelCaller caller;
    void *t = sdk_start_p2p_tunnel(0, idRequest("SIMP2P0001", "").c_str(), &TunnelCaller::onStatus, &caller);
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(waitUntil([&] { return caller.port() != 0; }));
    EXPECT_EQ(echoThrough(caller.port(), "via start-up"), "via start-up");
    EXPECT_EQ(sdk_release_standalone_instance(0, t), 0);
}

TEST_F(Tunnel, UnknownDeviceCloses)
{
    TunnelCaller caller;
    void *t = sdk_start_p2p_tunnel(0, idRequest("NOSUCHID", server()).c_str(), &TunnelCaller::onStatus, &caller);
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(waitUntil([&] { return caller.rec.sawStatus("close"); }));
    EXPECT_EQ(caller.rec.statusTexts(), (std::vector<std::string>{"connecting", "close"}));
    EXPECT_EQ(sim.command("sdk_p2p", "stats").value("refused").toInt(), 1);
    EXPECT_EQ(sdk_release_standalone_instance(0, t), 0);
}

TEST_F(Tunnel, RefusedRequests)
{
    TunnelCaller caller;
    for (const std::string &bad : {
             std::string("not json"), std::string("[]"),
             // Only dotted IPv4 with a port from 1 to 65535; nothing goes to 0.0.0.0.
             std::string("{\"ip or id\": \"999.1.1.1\", \"media port\": 80, \"p2p type\": \"ip\"}"),
             std::string("{\"ip or id\": \"0.0.0.0\", \"media port\": 80, \"p2p type\": \"ip\"}"),
             std::string("{\"ip or id\": \"127.0.0.1\", \"media port\": 0, \"p2p type\": \"ip\"}"),
             std::string("{\"ip or id\": \"127.0.0.1\", \"media port\": 70000}"),
             std::string("{\"ip or id\": \"localhost\", \"media port\": 80}"),
             std::string("{\"ip or id\": \"\", \"media port\": 80}"),
             idRequest("SIMP2P0001", "127.0.0.1"), idRequest("SIMP2P0001", "127.0.0.1:0"),
             idRequest("SIMP2P0001", "host:80")})
        EXPECT_EQ(sdk_start_p2p_tunnel(0, bad.c_str(), &TunnelCaller::onStatus, &caller), nullptr) << bad;
    EXPECT_EQ(sdk_start_p2p_tunnel(1, idRequest("SIMP2P0001", server()).c_str(), &TunnelCaller::onStatus, &caller),
              nullptr);
    EXPECT_TRUE(caller.rec.statuses.empty());
    EXPECT_EQ(sdk_release_standalone_instance(0, nullptr), -5);
}

TEST_F(Tunnel, NoCallbackAfterRelease)
{
    for (int i = 0; i < 20; ++i) {
        TunnelCaller caller;
        void *t = sdk_start_p2p_tunnel(0, idRequest(i % 3 ? "SIMP2P0001" : "NOSUCHID", server()).c_str(),
                                       &TunnelCaller::onStatus, &caller);
        ASSERT_NE(t, nullptr);
        if (i % 4 == 0)
            waitUntil([&] { return caller.port() != 0 || caller.rec.sawStatus("close"); });
        EXPECT_EQ(sdk_release_standalone_instance(0, t), 0);
        caller.stopped = true;
        EXPECT_EQ(caller.late.load(), 0) << "cycle " << i;
    }
}

TEST(TunnelStatus, Messages)
{
    EXPECT_EQ(parse(ydw::tunnel_status_message(101, 51234)), parse("{\"port\": 51234, \"status\": \"success\"}"));
    EXPECT_EQ(parse(ydw::tunnel_status_message(0, 9)), parse("{\"status\": \"connecting\"}"));
    for (int code : {2, 3, 4})
        EXPECT_EQ(parse(ydw::tunnel_status_message(code, 0)), parse("{\"status\": \"close\"}")) << code;
    for (int code : {1, 5, 100, -1})
        EXPECT_EQ(parse(ydw::tunnel_status_message(code, 7)), parse("{\"status\": \"\"}")) << code;
}

} // namespace
