// LAN search and network edit through the facade against simulated devices
// of the maker on a UDP port of 127.0.0.1.

#include "device_fixture.h"

#include "lan_search.h"
#include "ydnet_proof.h"
#include "ydnet_wire.h"

#include <QJsonArray>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

using namespace devtest;
using yd::test::waitUntil;

namespace {

// A device with every field set, so that a search result can be compared as a whole. The 64-bit
// type is 3 * 2^40 = 3298534883328, which a double holds exactly.
QJsonObject lobby()
{
    return QJsonObject{{"ip", "127.0.0.1"},
                       {"host name", "nvr-lobby"},
                       {"netmask", "255.255.255.0"},
                       {"gateway", "127.0.0.254"},
                       {"dns1", "8.8.8.8"},
                       {"dns2", ""},
                       {"media port", 6036},
                       {"web port", 80},
                       {"network mode", "static"},
                       {"device type", "N9000"},
                       {"device type ull", double(uint64_t(3) << 40)},
                       {"device version", "V5.1.0"},
                       {"device id", 12},
                       {"device name", "Lobby"},
                       {"mac addr", "00:11:22:33:44:01"},
                       {"channel number", 16},
                       {"version", 2},
                       {"net interface", -1},
                       {"p2p id", "SIMP2P0001"},
                       {"manufacture", "ZEZ"},
                       {"rtsp port", 554},
                       {"analogy channel number", 4},
                       {"sys_channel_num", 20},
                       {"system time", QJsonArray{2026, 12, 16, 23, 59, 58}},
                       {"password", "lobby-secret"}};
}

// The opposite of the lobby device: most fields are absent, the network mode is not a known word
// and the month is 0, so the clock is not a real date.
QJsonObject garage()
{
    return QJsonObject{{"ip", "127.0.0.1"},
                       {"mac addr", "00:11:22:33:44:02"},
                       {"network mode", "bogus"},
                       {"media port", 6036},
                       {"web port", 80},
                       {"system time", QJsonArray{2026, 0, 1, 0, 0, 0}}};
}

class LanSearch : public ::testing::Test {
protected:
    // Starts the simulator with both devices behind one UDP port, then points the SDK's search at
    // that port and cuts its search window to 300 ms. The target can only be set after the start,
    // when the port is known.
    void SetUp() override
    {
        ASSERT_TRUE(sim.start({"sdk_search"}, QJsonObject{{"sdk_search", QJsonObject{{"devices", QJsonArray{lobby(), garage()}}}}}))
            << sim.error().toStdString();
        port = sim.port("sdk_search");
        YdNetStandInSetSearchTarget("127.0.0.1", port);
        YdNetStandInSetSearchWindow(300);
    }
    // Takes the search target away again, so that it does not outlast the simulator of this test.
    void TearDown() override { YdNetStandInSetSearchTarget(nullptr, 0); }

    // Runs one search to its end; the found devices by MAC address.
    std::map<std::string, Json::Value> search(const std::string &json)
    {
        // The recorder is local and the callbacks write into it, so the function must not return
        // before the end of the search has been reported.
        Recorder rec;
        EXPECT_EQ(sdk_start_lan_search(0, json.c_str(), &Recorder::onResult, &rec), 0);
        EXPECT_TRUE(waitUntil([&] { return rec.searchEnded(); }));
        std::lock_guard<std::mutex> g(rec.mu);
        std::map<std::string, Json::Value> found;
        // The last result is the end mark and is left out. Writing i + 1 < size keeps the loop
        // from running on an empty list, where size - 1 would wrap around.
        for (size_t i = 0; i + 1 < rec.results.size(); ++i) {
            const Json::Value v = parse(rec.results[i]);
            // Keyed by MAC address, so a device that answers twice counts once.
            found[v["mac addr"].asString()] = v;
        }
        return found;
    }
    QJsonObject stats() { return sim.command("sdk_search", "stats"); }
    int edits() { return stats().value("edits").toArray().size(); }

    // The extra fields go after the defaults, and a repeated key replaces the default: with ",
    // \"media port\": 7000" the edit carries 7000 and not 6036. The extra text is either empty or
    // starts with a comma.
    std::string edit(const std::string &fields) const
    {
        return "{\"user\": \"admin\", \"password\": \"lobby-secret\", \"original ip\": \"127.0.0.1\", "
               "\"mac addr\": \"00:11:22:33:44:01\", \"media port\": 6036, \"web port\": 80" +
               fields + "}";
    }

    yd::test::DevSimProcess sim;
    quint16 port = 0;
};

TEST_F(LanSearch, FindsTheSimulatedDevices)
{
    auto found = search("{}");
    ASSERT_EQ(found.size(), 2u);
    // Matches lobby() field by field, except that the clock, given as six numbers, comes back as
    // one text.
    const Json::Value expected = parse(R"({
        "ip": "127.0.0.1", "host name": "nvr-lobby", "netmask": "255.255.255.0", "gateway": "127.0.0.254",
        "dns1": "8.8.8.8", "dns2": "", "media port": 6036, "web port": 80, "network mode": "static",
        "device type": "N9000", "device type ull": 3298534883328, "device version": "V5.1.0", "device id": 12,
        "device name": "Lobby", "mac addr": "00:11:22:33:44:01", "channel number": 16, "version": 2,
        "net interface": -1, "p2p id": "SIMP2P0001", "manufacture": "ZEZ", "rtsp port": 554,
        "analogy channel number": 4, "sys_channel_num": 20, "system time": "2026-12-16 23:59:58"})");
    EXPECT_EQ(found["00:11:22:33:44:01"], expected);
    const Json::Value &garage = found["00:11:22:33:44:02"];
    EXPECT_EQ(garage["network mode"].asString(), "unknown");
    EXPECT_FALSE(garage.isMember("system time"));
    // Fields the device did not set are still present in the result. Only the impossible clock is
    // left out, hence one member fewer.
    EXPECT_EQ(garage.size(), expected.size() - 1);
    // One search has been made, and without an "oem type" it was sent with code 0.
    EXPECT_EQ(stats().value("oem").toArray(), QJsonArray{0});
}

TEST_F(LanSearch, RangeSearchAndOemCodes)
{
    // The three searches cover a full range, an empty stop address and a null start address. Their
    // brands map to the codes 2, 0 and 0, so an unknown brand is searched like the default one.
    EXPECT_EQ(search("{\"start ip\": \"127.0.0.1\", \"stop ip\": \"127.0.0.3\", \"oem type\": \"oem-a\"}").size(), 2u);
    EXPECT_EQ(search("{\"start ip\": \"127.0.0.1\", \"stop ip\": \"\", \"oem type\": \"default\"}").size(), 2u);
    EXPECT_EQ(search("{\"oem type\": \"no such brand\", \"start ip\": null}").size(), 2u);
    EXPECT_EQ(stats().value("oem").toArray(), (QJsonArray{2, 0, 0}));
}

TEST_F(LanSearch, RefusedSearches)
{
    Recorder rec;
    // Text that is not a JSON object gives -3, while an unsupported first argument, as in the
    // third call, gives -1.
    EXPECT_EQ(sdk_start_lan_search(0, "not json", &Recorder::onResult, &rec), -3);
    EXPECT_EQ(sdk_start_lan_search(0, "[1]", &Recorder::onResult, &rec), -3);
    EXPECT_EQ(sdk_start_lan_search(5, "{}", &Recorder::onResult, &rec), -1);
    EXPECT_EQ(sdk_stop_lan_search(0), -1);
    EXPECT_EQ(sdk_stop_lan_search(6), -1);
    // Ranges the SDK refuses: no results and no end come (the start still answers 0).
    for (const char *bad : {"{\"start ip\": \"127.0.0.9\", \"stop ip\": \"127.0.0.1\"}",
                            "{\"start ip\": \"10.0.0.0\", \"stop ip\": \"10.0.255.255\"}",
                            "{\"start ip\": \"127.0.0.1\", \"stop ip\": \"localhost\"}"})
        EXPECT_EQ(sdk_start_lan_search(0, bad, &Recorder::onResult, &rec), 0) << bad;
    // The counter of the simulator shows that none of the refused searches was sent, even though
    // the last three starts answered 0.
    EXPECT_EQ(stats().value("searches").toInt(), 0);
    EXPECT_TRUE(rec.results.empty());
}

TEST_F(LanSearch, NetworkEditChangesADevice)
{
    EXPECT_EQ(sdk_set_device_network_info(0, edit(", \"change ip\": \"127.0.0.9\", \"netmask\": \"255.255.0.0\", "
                                                  "\"gateway\": \"127.0.0.1\", \"dns1\": \"1.1.1.1\", \"network mode\": "
                                                  "\"static\", \"media port\": 7000, \"point to point\": true")
                                                 .c_str()),
              0);
    // The simulator keeps each edit it took, which shows what was really sent and not just that
    // the call succeeded.
    const QJsonObject sent = stats().value("edits").toArray().at(0).toObject();
    EXPECT_EQ(sent.value("netmask").toString(), "255.255.0.0");
    EXPECT_EQ(sent.value("dns2").toString(), "0.0.0.0"); // left unset
    EXPECT_TRUE(sent.value("point to point").toBool());
    // The edit text names no device type, so the field goes out as 0.
    EXPECT_EQ(sent.value("device type ull").toDouble(), 0.0);
    // A new search shows the lasting effect: the lobby device has its new address, mask and port,
    // and the other one is unchanged.
    auto found = search("{}");
    const Json::Value &lobby = found["00:11:22:33:44:01"];
    EXPECT_EQ(lobby["ip"].asString(), "127.0.0.9");
    EXPECT_EQ(lobby["netmask"].asString(), "255.255.0.0");
    EXPECT_EQ(lobby["media port"].asInt(), 7000);
    EXPECT_EQ(found["00:11:22:33:44:02"]["ip"].asString(), "127.0.0.1");

    // The device refuses a wrong password; "Static" with a capital S is DHCP.
    std::string wrong = edit(", \"network mode\": \"dhcp\"");
    // 12 is the length of "lobby-secret", so exactly the password is exchanged.
    wrong.replace(wrong.find("lobby-secret"), 12, "guess");
    EXPECT_EQ(sdk_set_device_network_info(0, wrong.c_str()), -1);
    EXPECT_EQ(sdk_set_device_network_info(
                  0, edit(", \"original ip\": \"127.0.0.9\", \"network mode\": \"Static\", \"point to point\": false").c_str()),
              0);
    const QJsonObject last = stats().value("edits").toArray().last().toObject();
    EXPECT_EQ(last.value("network mode").toString(), "dhcp");
    EXPECT_FALSE(last.value("point to point").toBool());
}

TEST_F(LanSearch, MalformedEditsAreRefusedBeforeSending)
{
    // Each row spoils one thing in an otherwise usable edit: an octet of 256, too few or too many
    // octets, an all-zero or missing new address, a host name, a leading blank, an empty original
    // address, a port of 0, above 65535 or given as text, or no ports at all.
    const std::string bad[] = {
        edit(", \"change ip\": \"127.0.0.9\", \"netmask\": \"255.255.256.0\", \"network mode\": \"static\""),
        edit(", \"change ip\": \"127.0.0.9\", \"netmask\": \"255.255.0\", \"network mode\": \"static\""),
        edit(", \"change ip\": \"1.2.3.4.5\", \"netmask\": \"255.0.0.0\", \"network mode\": \"static\""),
        edit(", \"change ip\": \"0.0.0.0\", \"netmask\": \"255.0.0.0\", \"network mode\": \"static\""),
        edit(", \"netmask\": \"255.0.0.0\", \"network mode\": \"static\""), // no new address
        edit(", \"gateway\": \"gateway.lan\""),
        edit(", \"dns1\": \" 8.8.8.8\""),
        edit(", \"original ip\": \"0.0.0.0\""),
        edit(", \"original ip\": \"\""),
        edit(", \"media port\": 0"),
        edit(", \"web port\": 70000"),
        edit(", \"web port\": \"80\""),
        "{\"user\": \"admin\", \"original ip\": \"127.0.0.1\", \"mac addr\": \"00:11:22:33:44:01\"}", // no ports
    };
    for (const std::string &json : bad)
        EXPECT_EQ(sdk_set_device_network_info(0, json.c_str()), -1) << json;
    // As with the search, unreadable text gives -3. The next call has valid text and fails with -1
    // only because of its first argument.
    EXPECT_EQ(sdk_set_device_network_info(0, "not json"), -3);
    EXPECT_EQ(sdk_set_device_network_info(3, edit("").c_str()), -1);
    // Nothing got as far as the simulator, so the refusals were made on this side.
    EXPECT_EQ(edits(), 0);
}

// A raw client of the simulated devices' edit port: the device takes an edit
// at its own address only, after the proof of its password for the nonce it
// sent; a password in clear, a wrong or replayed proof, and an edit sent to
// another address are refused.
TEST_F(LanSearch, TheDeviceTakesAnEditOnlyWithAFreshProofAtItsAddress)
{
    // The UDP socket is left unconnected, because the test sends to several loopback addresses and
    // has to receive answers from all of them.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    auto to = [&](const char *address) {
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(port);
        ::inet_pton(AF_INET, address, &sa.sin_addr);
        return sa;
    };
    // One datagram holds one whole message, the header followed by the JSON body.
    auto send = [&](const char *address, uint16_t type, const std::string &body) {
        const std::string d = ydnet::encodeMessage(type, 0, body);
        const sockaddr_in sa = to(address);
        ::sendto(fd, d.data(), d.size(), 0, reinterpret_cast<const sockaddr *>(&sa), sizeof sa);
    };
    // The next answer (type and body) within 2 s; type 0 when none came.
    auto next = [&](Json::Value &v) -> int {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 2000) != 1)
            return 0;
        char buf[65536];
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        // Anything shorter than a header is treated as no answer, which also keeps the length
        // passed on below from wrapping around.
        if (n < ssize_t(ydnet::kHeaderSize))
            return 0;
        v = parse(std::string(buf + ydnet::kHeaderSize, size_t(n) - ydnet::kHeaderSize));
        return ydnet::decodeHeader(reinterpret_cast<const unsigned char *>(buf)).type;
    };
    // Unlike the fixture's edit(), which this name hides, the body carries no password. It is
    // added by hand for the one attempt that sends it in clear.
    auto edit = [&](const char *original, const char *change) {
        return std::string(R"({"user":"admin","mac addr":"00:11:22:33:44:01","original ip":")") + original +
               R"(","change ip":")" + change + R"(","network mode":"static","media port":6036,"web port":80})";
    };
    // Asks for an edit and answers the challenge with the proof `password`
    // gives (or with `replay`); the device's answer's "result", -1 for none.
    std::string lastProof;
    auto attempt = [&](const char *address, const std::string &body, const std::string &password,
                       const std::string &replay = {}) {
        Json::Value v;
        // The exchange goes: 21 carries the edit, 25 brings the challenge with its nonce, 26
        // returns the proof and 22 brings the result. A 22 right after the edit means the device
        // decided without asking for a proof.
        send(address, 21, body);
        const int type = next(v);
        if (type == 22)
            return v["result"].asInt();
        if (type != 25)
            return -1;
        ydnet::Challenge c;
        EXPECT_TRUE(ydnet::readChallenge(ydnet::compactJson(v), c));
        EXPECT_EQ(v["mac addr"].asString(), "00:11:22:33:44:01");
        // The proof is computed from the challenge, the password, the message type and the exact
        // edit text, so it fits only this edit and this nonce.
        Json::Value proof = parse(ydnet::proofBody(c, password, 21, body));
        // Only the proof itself is exchanged. The nonce sent along is still the fresh one, so the
        // old proof has to fail against it.
        if (!replay.empty())
            proof["proof"] = replay;
        lastProof = proof["proof"].asString();
        proof["mac addr"] = "00:11:22:33:44:01";
        proof["nonce"] = ydnet::hexText(c.nonce.data(), c.nonce.size());
        send(address, 26, ydnet::compactJson(proof));
        return next(v) == 22 ? v["result"].asInt() : -1;
    };
    // The address as the simulator itself holds it, so a change is confirmed apart from the answer
    // given to the edit. Empty when the device is not listed.
    auto lobbyAddress = [&] {
        for (const QJsonValue &d : stats().value("devices").toArray())
            if (d.toObject().value("mac addr").toString() == "00:11:22:33:44:01")
                return d.toObject().value("ip").toString().toStdString();
        return std::string();
    };

    // A password in clear is refused without a challenge, even the right one.
    std::string clear = edit("127.0.0.1", "127.0.0.5");
    // Position 1 is just after the opening brace, so the password becomes the first member.
    clear.insert(1, R"("password":"lobby-secret",)");
    // 0 is a refusal sent by the device. Silence would give -1, so these checks also show that the
    // device answers.
    EXPECT_EQ(attempt("127.0.0.1", clear, "lobby-secret"), 0);
    EXPECT_EQ(attempt("127.0.0.1", edit("127.0.0.1", "127.0.0.5"), "guess"), 0) << "a wrong password";
    EXPECT_EQ(lobbyAddress(), "127.0.0.1");
    EXPECT_EQ(attempt("127.0.0.1", edit("127.0.0.1", "127.0.0.5"), "lobby-secret"), 1);
    EXPECT_EQ(lobbyAddress(), "127.0.0.5");
    // Copied now, because the following attempts overwrite lastProof.
    const std::string taken = lastProof;
    // The device is at 127.0.0.5 now: the same edit at its old address finds
    // no such device, and at its new one the earlier proof is no use.
    EXPECT_EQ(attempt("127.0.0.1", edit("127.0.0.5", "127.0.0.6"), "lobby-secret"), 0) << "not its address";
    EXPECT_EQ(attempt("127.0.0.5", edit("127.0.0.5", "127.0.0.6"), "lobby-secret", taken), 0) << "a replayed proof";
    EXPECT_EQ(lobbyAddress(), "127.0.0.5");
    EXPECT_EQ(attempt("127.0.0.5", edit("127.0.0.5", "127.0.0.6"), "lobby-secret"), 1) << "a fresh proof";
    EXPECT_EQ(lobbyAddress(), "127.0.0.6");
    const QJsonObject s = stats();
    // Of the six attempts one carried a clear password, two proofs were accepted, and two were
    // refused: the wrong password and the replay. The edit at the wrong address counts in none of
    // the three.
    EXPECT_EQ(s.value("clear_passwords").toInt(), 1);
    EXPECT_EQ(s.value("proofs").toInt(), 2);
    EXPECT_EQ(s.value("refused_proofs").toInt(), 2);
    ::close(fd);
}

// Octets are read as decimal, so "010" is 10 and not 8. Leading zeros are allowed even beyond
// three digits, as in "0004", but the value may not exceed 255. Empty parts, blanks, letters and a
// trailing dot are refused.
TEST(Ipv4Text, Table)
{
    struct Case {
        const char *text;
        int ok;
        uint8_t a, b, c, d;
    } cases[] = {
        {"192.168.1.2", 1, 192, 168, 1, 2}, {"010.1.1.1", 1, 10, 1, 1, 1}, {"0.0.0.0", 1, 0, 0, 0, 0},
        {"255.255.255.255", 1, 255, 255, 255, 255}, {"255.255.256.0", 0, 0, 0, 0, 0}, {"255.255.0", 0, 0, 0, 0, 0}, {"1.2.3.4.5", 0, 0, 0, 0, 0},
        {"1..2.3", 0, 0, 0, 0, 0}, {".1.2.3", 0, 0, 0, 0, 0}, {"1.2.3.", 0, 0, 0, 0, 0}, {"1.2.3.4.", 0, 0, 0, 0, 0}, {"", 0, 0, 0, 0, 0}, {"1.2.3.a", 0, 0, 0, 0, 0}, {" 1.2.3.4", 0, 0, 0, 0, 0},
        {"1.2.3.0004", 1, 1, 2, 3, 4}, {"1.2.3.99999", 0, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        // The output is filled with 9s, a value no accepted row contains, to show that a refused
        // text leaves it untouched.
        uint8_t out[4] = {9, 9, 9, 9};
        EXPECT_EQ(parse_ipv4_text(c.text, out), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{c.a, c.b, c.c, c.d})) << c.text;
        } else {
            EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{9, 9, 9, 9})) << c.text;
        }
    }
    uint8_t out[4];
    EXPECT_EQ(parse_ipv4_text(nullptr, out), 0);
}

TEST(LanSearchRecord, FullFieldsAndClocks)
{
    YdNetLanSearchRecord r;
    std::memset(&r, 0, sizeof r);
    // The name fills its whole field without a terminating zero, so the JSON must stop at the
    // field's 36 characters and not read on into the next member.
    std::memset(r.hostName, 'h', sizeof r.hostName); // no terminator
    // Copies the 8 characters without a terminator. The zero behind them comes from the memset
    // above.
    std::memcpy(r.ip, "10.1.2.3", 8);
    // One past the known modes 0 to 2, so it has to be written as "unknown".
    r.networkMode = 3;
    // Above the range of a signed 64-bit number and too long for a double, so any detour through
    // either type would change it.
    r.deviceTypeUll = 0xfedcba9876543210ull;
    r.analogChannelNumber = -2;
    r.year = 2026;
    r.month = 12;
    r.day = 31;
    r.hour = 23;
    r.minute = 59;
    r.second = 59;
    Json::Value v = parse(ydw::lan_search_record_json(&r));
    EXPECT_EQ(v["host name"].asString(), std::string(36, 'h'));
    EXPECT_EQ(v["ip"].asString(), "10.1.2.3");
    EXPECT_EQ(v["network mode"].asString(), "unknown");
    EXPECT_EQ(v["device type ull"].asUInt64(), 0xfedcba9876543210ull);
    EXPECT_EQ(v["analogy channel number"].asInt(), -2);
    EXPECT_EQ(v["system time"].asString(), "2026-12-31 23:59:59");
    // Each clock breaks one field just outside its range, such as month 0 or 13, hour 24 or second
    // 60. The year 10000 no longer fits four digits.
    struct Clock {
        uint16_t year;
        uint8_t month, day, hour, minute, second;
    } impossible[] = {{2026, 0, 1, 0, 0, 0}, {2026, 13, 1, 0, 0, 0}, {2026, 1, 0, 0, 0, 0}, {2026, 1, 32, 0, 0, 0},
                      {2026, 1, 1, 24, 0, 0}, {2026, 1, 1, 0, 60, 0}, {2026, 1, 1, 0, 0, 60}, {10000, 1, 1, 0, 0, 0}};
    for (const Clock &c : impossible) {
        r.year = c.year;
        r.month = c.month;
        r.day = c.day;
        r.hour = c.hour;
        r.minute = c.minute;
        r.second = c.second;
        v = parse(ydw::lan_search_record_json(&r));
        EXPECT_FALSE(v.isMember("system time")) << int(c.month) << " " << int(c.second);
        // The full record has 24 members, so 23 means that only the clock was dropped.
        EXPECT_EQ(v.size(), 23u);
    }
    // The order is the numbering of the modes: 0 is dhcp, 1 is pppoe and 2 is static.
    const char *modes[] = {"dhcp", "pppoe", "static"};
    for (int mode = 0; mode < 3; ++mode) {
        r.networkMode = mode;
        EXPECT_EQ(parse(ydw::lan_search_record_json(&r))["network mode"].asString(), modes[mode]);
    }
}

} // namespace
