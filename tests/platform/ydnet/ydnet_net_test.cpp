// The stand-in's LAN search and network edit on their own, against a UDP
// socket of the test: what they refuse is never sent, and an edit waits for
// the device's answer.

#include "ydnet.h"
#include "ydnet_wire.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

namespace {

// A "device" on a UDP port of 127.0.0.1.
class UdpDevice {
public:
    UdpDevice()
    {
        m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof sa;
        ::bind(m_fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa);
        ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&sa), &len);
        port = ntohs(sa.sin_port);
    }
    ~UdpDevice() { ::close(m_fd); }

    // The next datagram within `ms`; empty when none came.
    std::string receive(int ms, sockaddr_in *from = nullptr)
    {
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, ms) != 1)
            return {};
        char buf[65536];
        sockaddr_in sa{};
        socklen_t len = sizeof sa;
        const ssize_t n = ::recvfrom(m_fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr *>(&sa), &len);
        if (from)
            *from = sa;
        return n > 0 ? std::string(buf, size_t(n)) : std::string();
    }
    void reply(const sockaddr_in &to, uint16_t type, const std::string &body)
    {
        const std::string d = ydnet::encodeMessage(type, 0, body);
        ::sendto(m_fd, d.data(), d.size(), 0, reinterpret_cast<const sockaddr *>(&to), sizeof to);
    }

    int port = 0;

private:
    int m_fd = -1;
};

Json::Value bodyOf(const std::string &datagram)
{
    Json::Value v;
    Json::CharReaderBuilder b;
    std::string err;
    std::unique_ptr<Json::CharReader> r(b.newCharReader());
    if (datagram.size() >= ydnet::kHeaderSize)
        r->parse(datagram.data() + ydnet::kHeaderSize, datagram.data() + datagram.size(), &v, &err);
    return v;
}

YdNetDeviceNetworkRecord validEdit()
{
    YdNetDeviceNetworkRecord r;
    std::memset(&r, 0, sizeof r);
    std::memcpy(r.tag, "12", 2);
    std::memcpy(r.user, "admin", 5);
    std::memset(r.password, 'p', sizeof r.password); // a full field has no terminator
    const uint8_t original[4] = {127, 0, 0, 1}, change[4] = {192, 168, 7, 9}, mask[4] = {255, 255, 255, 0};
    std::memcpy(r.originalIp, original, 4);
    std::memcpy(r.changeIp, change, 4);
    std::memcpy(r.netmask, mask, 4);
    std::memcpy(r.macAddr, "00:11:22:33:44:55", 17);
    r.mediaPort = 6036;
    r.webPort = 80;
    r.mode = 2;
    r.one225 = 1;
    return r;
}

class StandInSearch : public ::testing::Test {
protected:
    void SetUp() override
    {
        YdNetStandInSetSearchTarget("127.0.0.1", device.port);
        YdNetStandInSetSearchWindow(100);
    }
    void TearDown() override { YdNetStandInSetSearchTarget(nullptr, 0); }
    UdpDevice device;
};

TEST_F(StandInSearch, EditWaitsForTheDevicesAnswer)
{
    std::thread answer([&] {
        sockaddr_in from{};
        const std::string d = device.receive(5000, &from);
        const Json::Value v = bodyOf(d);
        EXPECT_EQ(v["change ip"].asString(), "192.168.7.9");
        EXPECT_EQ(v["netmask"].asString(), "255.255.255.0");
        EXPECT_EQ(v["original ip"].asString(), "127.0.0.1");
        EXPECT_EQ(v["password"].asString(), std::string(64, 'p'));
        EXPECT_EQ(v["network mode"].asString(), "static");
        device.reply(from, 22, "{\"mac addr\": \"00:11:22:33:44:99\", \"result\": 1}"); // another device's answer
        device.reply(from, 22, "{\"mac addr\": \"00:11:22:33:44:55\", \"result\": 1}");
    });
    const YdNetDeviceNetworkRecord r = validEdit();
    EXPECT_EQ(YdNetSetNewDevInfoEx(&r), 1);
    answer.join();
}

TEST_F(StandInSearch, RefusedEditsAndSearchesSendNothing)
{
    YdNetDeviceNetworkRecord r = validEdit();
    std::memset(r.originalIp, 0, 4);
    EXPECT_EQ(YdNetSetNewDevInfoEx(&r), 0);
    r = validEdit();
    r.mediaPort = 0;
    EXPECT_EQ(YdNetSetNewDevInfoEx(&r), 0);
    r = validEdit();
    r.webPort = 65536;
    EXPECT_EQ(YdNetSetNewDevInfoEx(&r), 0);
    EXPECT_EQ(YdNetSetNewDevInfoEx(nullptr), 0);

    auto never = [](const YdNetLanSearchRecord *, void *, int64_t, int64_t) { return 1; };
    YdNetSearchPointRecord p;
    auto range = [&](const char *from, const char *to) {
        std::memset(&p, 0, sizeof p);
        p.callback = never;
        std::strncpy(p.startIp, from, sizeof p.startIp);
        std::strncpy(p.stopIp, to, sizeof p.stopIp);
        return YdNetSearchDevPoint2Point(&p);
    };
    EXPECT_EQ(range("127.0.0.9", "127.0.0.1"), 0);   // reversed
    EXPECT_EQ(range("10.0.0.0", "10.0.4.0"), 0);     // more than 1024 addresses
    EXPECT_EQ(range("0.0.0.0", "0.0.0.3"), 0);       // nothing goes to 0.0.0.0
    EXPECT_EQ(range("127.0.0.1", "127.0.0.1x"), 0);
    std::memset(&p, 0, sizeof p);
    p.callback = never;
    std::memset(p.startIp, '1', sizeof p.startIp); // no terminator
    std::strncpy(p.stopIp, "127.0.0.1", sizeof p.stopIp);
    EXPECT_EQ(YdNetSearchDevPoint2Point(&p), 0);
    YdNetStandInSetSearchTarget("0.0.0.0", device.port);
    YdNetSearchRecord s{};
    s.callback = never;
    EXPECT_EQ(YdNetSearchDev(&s), 0);
    EXPECT_TRUE(device.receive(0).empty());
}

TEST_F(StandInSearch, EditWithoutAnAnswerFails)
{
    const YdNetDeviceNetworkRecord r = validEdit();
    EXPECT_EQ(YdNetSetNewDevInfoEx(&r), 0); // bounded wait: nobody answers
    EXPECT_FALSE(device.receive(0).empty()); // but it was sent
}

} // namespace

// Made-up answers flooding the search window: the search reports at most its
// limit of devices and keeps no more, whatever arrives after.
TEST_F(StandInSearch, AFloodOfAnswersReportsNoMoreThanTheSearchLimit)
{
    YdNetStandInSetSearchWindow(1000);
    YdNetStandInSetSearchLimit(50);
    struct Seen {
        std::mutex mu;
        std::condition_variable cv;
        int found = 0;
        bool ended = false;
    } seen;
    auto count = [](const YdNetLanSearchRecord *r, void *ctx, int64_t, int64_t) {
        auto *s = static_cast<Seen *>(ctx);
        std::lock_guard<std::mutex> g(s->mu);
        if (r)
            ++s->found;
        else
            s->ended = true;
        s->cv.notify_all();
        return 0;
    };
    YdNetSearchRecord s{};
    s.callback = count;
    s.context = &seen;
    ASSERT_NE(YdNetSearchDev(&s), 0);
    sockaddr_in from{};
    ASSERT_FALSE(device.receive(5000, &from).empty());
    for (int i = 0; i < 200; ++i) {
        char body[128];
        std::snprintf(body, sizeof body, "{\"mac addr\": \"00:11:22:33:%02x:%02x\", \"ip\": \"10.1.%d.%d\"}", i / 256,
                      i % 256, i / 256, i % 256);
        device.reply(from, 20, body);
        device.reply(from, 20, body); // the same device again counts once
    }
    std::unique_lock<std::mutex> l(seen.mu);
    ASSERT_TRUE(seen.cv.wait_for(l, std::chrono::seconds(10), [&] { return seen.ended; }));
    EXPECT_EQ(seen.found, 50);
    l.unlock();
    YdNetStandInSetSearchLimit(0);
}
