// The stand-in's LAN search and network edit on their own, against a UDP
// socket of the test: what they refuse is never sent, an edit goes to the
// device's own address with a proof of the password, never the password, and
// waits for the device's answer.

#include "ydnet.h"
#include "ydnet_proof.h"
#include "ydnet_wire.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <condition_variable>
#include <memory>
#include <cstdio>
#include <mutex>
#include <thread>

namespace {

// A "device" on a UDP port of a loopback address (127.0.0.1 unless named;
// any free port unless named).
class UdpDevice {
public:
    explicit UdpDevice(const char *address = "127.0.0.1", int wantedPort = 0)
    {
        m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(uint16_t(wantedPort));
        ::inet_pton(AF_INET, address, &sa.sin_addr);
        socklen_t len = sizeof sa;
        bound = ::bind(m_fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) == 0;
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
    bool bound = false;

private:
    int m_fd = -1;
};

// The challenge a device sends, with a nonce and salt of its own.
ydnet::Challenge freshChallenge(char fill)
{
    ydnet::Challenge c;
    c.nonce = std::string(16, fill);
    c.salt = std::string(16, char(fill + 1));
    c.rounds = ydnet::kMinProofRounds;
    return c;
}

std::string challengeBody(const ydnet::Challenge &c, const std::string &mac)
{
    Json::Value v;
    v["mac addr"] = mac;
    v["nonce"] = ydnet::hexText(c.nonce.data(), c.nonce.size());
    v["salt"] = ydnet::hexText(c.salt.data(), c.salt.size());
    v["rounds"] = c.rounds;
    return ydnet::compactJson(v);
}

// What a device of `password` makes of an edit datagram and the proof that
// followed its challenge `c`: true when the proof is the one of that password
// for that nonce and that edit.
bool proves(const std::string &edit, const std::string &proof, const ydnet::Challenge &c, const std::string &password)
{
    const Json::Value v = [&] {
        Json::Value out;
        Json::CharReaderBuilder b;
        std::string err;
        std::unique_ptr<Json::CharReader> r(b.newCharReader());
        if (proof.size() >= ydnet::kHeaderSize)
            r->parse(proof.data() + ydnet::kHeaderSize, proof.data() + proof.size(), &out, &err);
        return out;
    }();
    std::string given;
    return v["nonce"].asString() == ydnet::hexText(c.nonce.data(), c.nonce.size()) &&
           ydnet::hexBytes(v["proof"].asString(), given) &&
           given == ydnet::proofOf(ydnet::proofKey(password, c.salt, c.rounds), c.nonce, 21,
                                   edit.substr(ydnet::kHeaderSize));
}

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
    const ydnet::Challenge c = freshChallenge('n');
    bool proved = false;
    std::thread answer([&] {
        sockaddr_in from{};
        const std::string d = device.receive(5000, &from);
        const Json::Value v = bodyOf(d);
        EXPECT_EQ(v["change ip"].asString(), "192.168.7.9");
        EXPECT_EQ(v["netmask"].asString(), "255.255.255.0");
        EXPECT_EQ(v["original ip"].asString(), "127.0.0.1");
        EXPECT_EQ(v["user"].asString(), "admin");
        EXPECT_FALSE(v.isMember("password"));
        EXPECT_EQ(v["network mode"].asString(), "static");
        device.reply(from, 25, challengeBody(freshChallenge('x'), "00:11:22:33:44:99")); // another device's
        device.reply(from, 25, challengeBody(c, "00:11:22:33:44:55"));
        const std::string p = device.receive(5000);
        EXPECT_EQ(ydnet::decodeHeader(reinterpret_cast<const unsigned char *>(p.data())).type, 26);
        proved = proves(d, p, c, std::string(64, 'p')); // a full field has no terminator
        device.reply(from, 22, "{\"mac addr\": \"00:11:22:33:44:99\", \"result\": 1}"); // another device's answer
        device.reply(from, 22, "{\"mac addr\": \"00:11:22:33:44:55\", \"result\": 1}");
    });
    const YdNetDeviceNetworkRecord r = validEdit();
    EXPECT_EQ(YdNetSetNewDevInfoEx(&r), 1);
    answer.join();
    EXPECT_TRUE(proved);
}

// The search target is another host: the edit, and the proof after it, go to
// the device's own address alone, and a challenge from elsewhere is not
// answered. A device that answers at once is taken at its word, and was sent
// nothing but the edit.
TEST(StandInEdit, ReachesOnlyTheDevicesAddress)
{
    std::unique_ptr<UdpDevice> other, device;
    for (int attempt = 0; attempt < 20 && !(device && device->bound); ++attempt) {
        other = std::make_unique<UdpDevice>("127.0.0.2");
        ASSERT_TRUE(other->bound) << "127.0.0.2 is a loopback address";
        device = std::make_unique<UdpDevice>("127.0.0.1", other->port); // the same port on the device's address
    }
    ASSERT_TRUE(device->bound);
    YdNetStandInSetSearchTarget("127.0.0.2", other->port);
    YdNetStandInSetSearchWindow(100);
    struct Case {
        const char *name;
        bool challenge; // the device challenges before it answers
        int result;
    } const cases[] = {{"a device that challenges", true, 1}, {"a device that answers at once", false, 1}};
    for (const Case &k : cases) {
        const ydnet::Challenge c = freshChallenge('d');
        std::string proof;
        std::thread answer([&] {
            sockaddr_in from{};
            const std::string d = device->receive(5000, &from);
            ASSERT_FALSE(d.empty()) << k.name;
            if (k.challenge) {
                // Another host's challenge reaches the stand-in's port first.
                other->reply(from, 25, challengeBody(freshChallenge('o'), "00:11:22:33:44:55"));
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                device->reply(from, 25, challengeBody(c, "00:11:22:33:44:55"));
                proof = device->receive(5000);
                EXPECT_TRUE(proves(d, proof, c, std::string(64, 'p'))) << k.name;
            }
            device->reply(from, 22, "{\"mac addr\": \"00:11:22:33:44:55\", \"result\": 1}");
        });
        const YdNetDeviceNetworkRecord r = validEdit();
        EXPECT_EQ(YdNetSetNewDevInfoEx(&r), k.result) << k.name;
        answer.join();
        EXPECT_TRUE(other->receive(200).empty()) << k.name << ": nothing went to the search target";
        EXPECT_TRUE(device->receive(0).empty()) << k.name;
    }
    YdNetStandInSetSearchTarget(nullptr, 0);
}

TEST_F(StandInSearch, RefusedEditsAndSearchesSendNothing)
{
    YdNetDeviceNetworkRecord r = validEdit();
    // A present address that is not one host's: nothing goes to a broadcast
    // or multicast address.
    for (const auto &address : {std::vector<uint8_t>{0, 0, 0, 0}, std::vector<uint8_t>{255, 255, 255, 255},
                                std::vector<uint8_t>{224, 0, 0, 1}, std::vector<uint8_t>{239, 255, 255, 250},
                                std::vector<uint8_t>{240, 0, 0, 1}}) {
        r = validEdit();
        std::memcpy(r.originalIp, address.data(), 4);
        EXPECT_EQ(YdNetSetNewDevInfoEx(&r), 0) << int(address[0]);
    }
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
