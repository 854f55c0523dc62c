// The network pages against a simulated device holding the golden records
// of tools/devsim/faces/sdk_params_network.py: what each read answers, for
// current values and for defaults, the bytes each set sends, and the reads
// after it.

#include "netpages_fixture.h"

using namespace nettest;

namespace {

struct NetExpect {
    const char *key;
    const char *json; // the key's value, as JSON text
};

class NetworkPages : public NetPages {
protected:
    void SetUp() override
    {
        NetPages::SetUp();
        ASSERT_TRUE(startFamily("network"));
    }
    void expectKeys(const std::vector<NetExpect> &keys, const std::string &what)
    {
        for (const NetExpect &e : keys)
            EXPECT_EQ(answer[e.key], jsonOf(e.json)) << what << " " << e.key << " in " << answerText;
    }
};

TEST_F(NetworkPages, ReadsRenderEveryKeyFromItsOffsetAndDefaultsWhereThePageHasThem)
{
    const struct {
        int message;
        std::vector<NetExpect> current;
        std::vector<NetExpect> defaults; // empty: 1200 answers like 1000, with current values
    } pages[] = {
        {512,
         {{"HostName", R"("cam.example.net")"}, {"UserName", R"("ddns-user")"}, {"UserPW", R"("ddns-secret")"},
          {"DDNSUseFlag", "7"}, {"ServerAddr", "3"}, {"UseDDNS", "1"}, {"c112UseLoginFlag", "1"},
          {"DDNSID", R"("DDNS-1234")"}, {"P2pKeyID", R"("p2p-key-42")"}, {"extendDDNS", "2"}, {"IpType", "2"},
          {"UserUrl", R"("https://ddns.example.net/update")"}},
         {{"HostName", R"("")"}, {"UserName", R"("ddns-user")"}}},
        {809,
         {{"FilterEnable", "1"}, {"FilterMode", "2"}, {"RowNum", "3"},
          {"RowsData", R"([{"Type": 1, "AddressArr": [0,1,2,3,4,5,6,7]}, {"Type": 2, "AddressArr": [8,9,10,11,12,13,14,15]},
                            {"Type": 3, "AddressArr": [16,17,18,19,20,21,22,23]}])"}},
         {}},
        {872,
         {{"VpnSwitch", "1"}, {"VpnTlsKeySwitch", "0"}, {"VpnNetDev", "2"}, {"VpnProtocol", "1"}, {"VpnPort", "1194"},
          {"VpnServerIP", R"("vpn.example.net")"}, {"VpnUserName", R"("vpn-user")"}, {"VpnPassword", R"("vpn-secret")"},
          {"VpnCipher", R"("AES-256-CBC")"}, {"VpnAddOptions", R"("--persist-key")"}, {"VpnCompLzo", "1"}},
         {}},
        {717, {{"channel", "11"}, {"region", "2"}, {"wifiVersion", R"("wifi-2.4.1")"}}, {{"channel", "1"}}},
        {819,
         {{"Ieee8021xSwitch", "1"}, {"EapolVersion", "2"}, {"EapId", R"("eap-identity")"}, {"Password", R"("eap-secret")"}},
         {}},
        {511,
         {{"IPAddr", R"([{"item":192},{"item":168},{"item":1},{"item":64}])"}, {"Port", "6036"}, {"WebPort", "80"},
          {"NetworkMode", "2"}, {"MobilePort", "6037"}, {"dns2", R"([{"item":8},{"item":8},{"item":4},{"item":4}])"},
          {"PPPOEuser", R"("pppoe-user")"}, {"Password", R"("pppoe-secret")"}, {"APN", R"("internet.apn")"},
          {"WirelessPwd", R"("wl-secret")"}, {"PPPoEIPaddr", R"([{"item":10},{"item":0},{"item":0},{"item":7}])"},
          {"IpKBPort", "9000"}, {"UseIPV6", "1"}, {"EnableDHCP", "1"}, {"P2Pswitch", "1"}, {"WifiStation", "4"},
          {"DnsType", "1"}, {"Pwd3G", R"("secret-3g")"}, {"switchIPAddr", "[10,1,1,2]"},
          {"switchGateWay", "[10,1,0,1]"}, {"WebAutoExtPort", "16080"},
          {"TransmissionMode", "[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16]"}, {"UpnpMapingStrategy", "[3,4]"},
          {"RtspAutoExtPort", "16554"}, {"ExternIP", R"("203.0.113.5")"}, {"ExternHttpsPortStatus", "5"},
          {"UPnPAutoSwitch", "1"}, {"MobileExtPort", "26037"}, {"UseUPNPsingle", "[1,0,1,0,1,0,1,0,1,0,1,0,1,0,1,0]"},
          {"HttpsExtPort", "20443"}, {"prefixlen", "64"}, {"Local_ipv6_addr", R"("fe80::1")"},
          {"ipv6_dns_addr", R"("2001:db8::53")"}, {"RtspPort", "554"}, {"IpEyeEnable", "1"}, {"RtspExtPort", "10554"}},
         // The defaults of 511, beside the current IPv6 and RTSP values.
         {{"IPAddr", R"([{"item":192},{"item":168},{"item":1},{"item":100}])"}, {"Port", "5000"},
          {"Global_ipv6_addr", R"("2001:db8::64")"}, {"RtspPort", "554"}}},
    };
    for (const auto &p : pages) {
        const std::string name = "page " + std::to_string(p.message);
        ASSERT_EQ(query(p.message, 1000), 0) << name;
        EXPECT_TRUE(answer.isObject()) << name;
        EXPECT_FALSE(answer.isMember("ch")) << name;
        expectKeys(p.current, name);
        ASSERT_EQ(query(p.message, 1200), 0) << name;
        expectKeys(p.defaults.empty() ? p.current : p.defaults, name + " defaults");
        EXPECT_EQ(query(p.message, 0), -1) << name << ": no per-index read";
    }
    // Which reads asked for defaults: only the pages that have them, and for
    // 511 only its own record.
    std::map<int, std::vector<bool>> asked;
    for (const QJsonValue &q : queries())
        asked[q.toObject()["param_type"].toInt()].push_back(q.toObject()["default"].toBool());
    EXPECT_EQ(asked[512], (std::vector<bool>{false, true}));
    EXPECT_EQ(asked[809], (std::vector<bool>{false, false}));
    EXPECT_EQ(asked[872], (std::vector<bool>{false, false}));
    EXPECT_EQ(asked[717], (std::vector<bool>{false, true}));
    EXPECT_EQ(asked[511], (std::vector<bool>{false, true}));
    EXPECT_EQ(asked[600], (std::vector<bool>{false, false}));
    EXPECT_EQ(asked[548], (std::vector<bool>{false, false}));
}

TEST_F(NetworkPages, SetsSendTheReadRecordWithOnlyTheirKeysChangedAndReadBackTheNewValues)
{
    const struct {
        int message, paramType;
        const char *data;
        std::vector<Patch> patches;
        std::vector<NetExpect> after;
    } cases[] = {
        {512, 512,
         R"({"HostName": "new.example.net", "UserName": "u2", "UserPW": "p2", "DDNSUseFlag": 99, "ServerAddr": 5,
             "UseDDNS": 0, "c112UseLoginFlag": 0, "DDNSID": "ID-2", "P2pKeyID": "ignored", "extendDDNS": 9})",
         // "IpType" and "UserUrl" absent: kept; read-only keys untouched.
         {textAt(4, 36, "new.example.net"), textAt(40, 36, "u2"), textAt(76, 36, "p2"), u8At(116, 5), u8At(117, 0),
          u8At(119, 0), textAt(120, 12, "ID-2")},
         {{"HostName", R"("new.example.net")"}, {"P2pKeyID", R"("p2p-key-42")"}, {"IpType", "2"},
          {"UserUrl", R"("https://ddns.example.net/update")"}}},
        {512, 512, R"({"IpType": 4, "UserUrl": null, "HostName": "h"})",
         {textAt(4, 36, "h"), textAt(40, 36, ""), textAt(76, 36, ""), u8At(116, 0), u8At(117, 0), u8At(119, 0),
          textAt(120, 12, ""), u8At(172, 4)},
         {{"IpType", "4"}, {"UserUrl", R"("https://ddns.example.net/update")"}}},
        {809, 809,
         R"({"FilterEnable": 0, "FilterMode": 1, "RowNum": 9,
             "RowsData": [{"Type": 7, "AddressArr": [1,2,3,4,5,6,7,8]}, {"Type": 8, "AddressArr": [9]}]})",
         // Two rows now; rows 2 and later keep their bytes.
         {u32At(4, 2), bytesAt(8, QByteArray::fromHex("0102030405060708")), bytesAt(24, QByteArray::fromHex("0900000000000000")),
          u8At(264, 7), u8At(265, 8), u8At(280, 0), u8At(281, 1)},
         {{"RowNum", "2"}, {"RowsData", R"([{"Type": 7, "AddressArr": [1,2,3,4,5,6,7,8]}, {"Type": 8, "AddressArr": [9,0,0,0,0,0,0,0]}])"}}},
        {872, 872,
         R"({"VpnSwitch": 0, "VpnTlsKeySwitch": 1, "VpnNetDev": 3, "VpnProtocol": 2, "VpnPort": 443,
             "VpnServerIP": "10.9.9.9", "VpnUserName": "v", "VpnPassword": "w", "VpnCipher": "c", "VpnAddOptions": "o",
             "VpnCompLzo": 0})",
         {u8At(4, 0), u8At(5, 1), u8At(6, 3), u8At(7, 2), u32At(8, 443), textAt(16, 32, "10.9.9.9"), textAt(48, 32, "v"),
          textAt(80, 32, "w"), textAt(112, 16, "c"), textAt(128, 256, "o"), u8At(384, 0)},
         {{"VpnPort", "443"}, {"VpnServerIP", R"("10.9.9.9")"}}},
        {717, 717, R"({"channel": 6, "region": 1, "wifiVersion": "ignored"})", {u32At(4, 6), u8At(16, 1)},
         {{"channel", "6"}, {"wifiVersion", R"("wifi-2.4.1")"}}},
        {819, 819, R"({"Ieee8021xSwitch": 0, "EapolVersion": -1, "EapId": "id2", "Password": "pw2"})",
         {u8At(4, 0), u32At(36, 0xFFFFFFFFu), textAt(40, 32, "id2"), textAt(72, 32, "pw2")},
         {{"EapolVersion", "4294967295"}, {"EapId", R"("id2")"}}},
    };
    for (const auto &c : cases) {
        const std::string name = std::string("page ") + std::to_string(c.message) + " " + c.data;
        ASSERT_EQ(query(c.message, 1000), 0) << name;
        const QByteArray before = QByteArray::fromHex(
            golden[QString::number(c.paramType)].toObject()["head"].toString().toLatin1());
        const QByteArray last = sent(c.paramType);
        const QByteArray base = last.isEmpty() ? before : last; // a second case starts from the first one's set
        ASSERT_EQ(set(c.message, 2000, c.data), 0) << name;
        const QByteArray out = sent(c.paramType);
        const QByteArray want = patched(base, c.patches);
        EXPECT_EQ(out.toHex(), want.toHex()) << name << ": differs at " << differences(out, want);
        ASSERT_EQ(query(c.message, 1000), 0) << name;
        for (const NetExpect &e : c.after)
            EXPECT_EQ(answer[e.key], jsonOf(e.json)) << name << " " << e.key;
    }
}

TEST_F(NetworkPages, NetFilterTakesItsRowCountFromTheRowsGivenAtMostSixteen)
{
    ASSERT_EQ(query(809, 1000), 0);
    ASSERT_EQ(set(809, 2000, R"({"RowsData": []})"), 0);
    EXPECT_EQ(word(sent(809), 4), 0u);
    ASSERT_EQ(query(809, 1000), 0);
    EXPECT_EQ(answer["RowsData"], Json::Value(Json::arrayValue));
    Json::Value rows(Json::arrayValue);
    for (int i = 0; i < 17; ++i)
        rows.append(parse(R"({"Type": 9, "AddressArr": [1,1,1,1,1,1,1,1]})"));
    Json::Value data;
    data["RowsData"] = rows;
    ASSERT_EQ(set(809, 2000, ydw::write_compact(data)), 0);
    EXPECT_EQ(word(sent(809), 4), 16u);
    // A row count above 16 in a record renders 16 rows.
    QByteArray rec = goldenHead(809);
    const uint32_t many = 40;
    std::memcpy(rec.data() + 4, &many, 4);
    QJsonObject records = golden;
    records["809"] = QJsonObject{{"head", QString::fromLatin1(rec.toHex())}};
    configure({{"param_records", records}});
    ASSERT_EQ(query(809, 1000), 0);
    EXPECT_EQ(answer["RowNum"].asInt(), 40);
    EXPECT_EQ(answer["RowsData"].size(), 16u);
}

TEST_F(NetworkPages, NetBaseWritesOnlyTheCredentialGroupItsModeOrPageNames)
{
    const struct {
        const char *choice;
        std::vector<const char *> written;
    } cases[] = {
        {R"("NetworkMode": 2)", {}},
        {R"("NetworkMode": 1, "curPage": 2)", {"PPPOEuser", "Password"}},
        {R"("NetworkMode": 0, "curPage": 1)", {"PPPOEuser", "Password"}},
        {R"("NetworkMode": 3)", {"APN", "DialCode", "WirelessUser", "WirelessPwd", "User3G", "Pwd3G"}},
        {R"("NetworkMode": 0, "curPage": 2)", {"APN", "DialCode", "WirelessUser", "WirelessPwd", "User3G", "Pwd3G"}},
        {R"("NetworkMode": 4)", {"WirelessUser", "WirelessPwd"}},
        {R"("NetworkMode": 2, "curPage": 3)", {"WirelessUser", "WirelessPwd"}},
    };
    const struct {
        const char *key;
        int offset;
    } credentials[] = {{"PPPOEuser", 36}, {"Password", 72},      {"APN", 108},    {"DialCode", 144},
                       {"WirelessUser", 180}, {"WirelessPwd", 216}, {"User3G", 280}, {"Pwd3G", 316}};
    for (const auto &c : cases) {
        ASSERT_EQ(query(511, 1000), 0);
        const QByteArray before = sent(511).isEmpty() ? goldenHead(511) : sent(511);
        std::string data = std::string("{") + c.choice;
        for (const auto &cred : credentials)
            data += std::string(", \"") + cred.key + "\": \"new-" + cred.key + "\"";
        data += "}";
        ASSERT_EQ(set(511, 2000, data), 0) << data;
        const QByteArray out = sent(511);
        for (const auto &cred : credentials) {
            const bool written = std::find_if(c.written.begin(), c.written.end(), [&](const char *k) {
                                     return std::strcmp(k, cred.key) == 0;
                                 }) != c.written.end();
            const QByteArray want = written ? textAt(cred.offset, 36, QByteArray("new-") + cred.key).bytes
                                            : before.mid(cred.offset, 36);
            EXPECT_EQ(out.mid(cred.offset, 36), want) << c.choice << " " << cred.key;
        }
    }
}

TEST_F(NetworkPages, NetBaseSendsItsThreeRecordsWithTheirRulesAndFailsWhenOneIsNotTaken)
{
    ASSERT_EQ(query(511, 1000), 0);
    const std::string data = R"({"IPAddr": [{"item": 10}, {"item": 0}, {"item": 0}, {"item": 9}], "NetworkMode": 2,
        "Port": 7000, "TransmissionMode": [9,9,9,9,9,9,9,9,9,9,9,9,9,9,9,9], "ExternIP": "1.2.3.4", "UseIPV6": 0,
        "switchNetMask": [1,2,3,4], "prefixlen": 48, "ipv6_dns_addr": "012345678901234567890123456789012345678",
        "RtspPort": 8554, "RtspExtPort": 18554, "IpEyeEnable": 0})";
    ASSERT_EQ(set(511, 2000, data), 0);
    // 548 first, then 511, then 600 (the read's "UseIPV6" is set).
    std::vector<int> order;
    for (const QJsonValue &s : sets())
        order.push_back(s.toObject()["param_type"].toInt());
    EXPECT_EQ(order, (std::vector<int>{548, 511, 600}));
    const QByteArray base = sent(511);
    EXPECT_EQ(base.mid(4, 4), QByteArray::fromHex("0a000009"));
    EXPECT_EQ(word(base, 16), 7000u);
    EXPECT_EQ(base.mid(368, 16), goldenHead(511).mid(368, 16)) << "read-only keys stay";
    EXPECT_EQ(base.mid(400, 16), goldenHead(511).mid(400, 16));
    EXPECT_EQ(int(base[265]), 1) << "UseIPV6 is never taken from the data";
    EXPECT_EQ(base.mid(352, 12), goldenHead(511).mid(352, 12)) << "no switchIPAddr: all three switch addresses stay";
    // Optional keys absent: kept.
    EXPECT_EQ(int(base[270]), 1);
    EXPECT_EQ(base.mid(386, 6), goldenHead(511).mid(386, 6));
    const QByteArray v6 = sent(600);
    EXPECT_EQ(v6.mid(88, 40), QByteArray("012345678901234567890123456789012345678") + QByteArray(1, '\0'))
        << "39 bytes and the NUL";
    EXPECT_EQ(word(v6, 4), 48u);
    const QByteArray rtsp = sent(548);
    EXPECT_EQ(word(rtsp, 4), 8554u);
    EXPECT_EQ(word(rtsp, 84), 18554u);
    EXPECT_EQ(int(rtsp[82]), 0);
    EXPECT_EQ(rtsp.mid(8, 74), goldenHead(548).mid(8, 74)) << "the RTSP page's own fields are not touched";
    ASSERT_EQ(query(511, 1000), 0);
    EXPECT_EQ(answer["ipv6_dns_addr"].asString().size(), 39u);

    // With "switchIPAddr" the three switch addresses are written together.
    ASSERT_EQ(set(511, 2000, R"({"NetworkMode": 2, "switchIPAddr": [1,1,1,1]})"), 0);
    EXPECT_EQ(sent(511).mid(352, 12), QByteArray::fromHex("010101010000000000000000"));

    // A device without IPv6: 600 is neither rendered when its read fails nor sent.
    QByteArray noV6 = goldenHead(511);
    noV6[265] = 0;
    QJsonObject records = golden;
    records["511"] = QJsonObject{{"head", QString::fromLatin1(noV6.toHex())}};
    configure({{"param_records", records}, {"param_fail", QJsonArray{600}}});
    ASSERT_EQ(query(511, 1000), 0);
    EXPECT_FALSE(answer.isMember("prefixlen"));
    EXPECT_TRUE(answer.isMember("RtspPort"));
    const int v6Sets = setsOf(600);
    ASSERT_EQ(set(511, 2000, R"({"NetworkMode": 2})"), 0);
    EXPECT_EQ(setsOf(600), v6Sets);

    // A failed or refused 548 send stops the write: nothing else is sent.
    ASSERT_EQ(query(511, 1000), 0);
    const int baseSets = setsOf(511);
    configure({{"param_fail", QJsonArray{548}}});
    EXPECT_EQ(set(511, 2000, R"({"NetworkMode": 2})"), -1);
    configure({{"param_fail", QJsonArray{}}, {"param_refuse", QJsonArray{548}}});
    EXPECT_EQ(set(511, 2000, R"({"NetworkMode": 2})"), -18);
    EXPECT_EQ(setsOf(511), baseSets);
    // A failed 511 send fails the write.
    configure({{"param_refuse", QJsonArray{}}, {"param_fail", QJsonArray{511}}});
    EXPECT_EQ(set(511, 2000, R"({"NetworkMode": 2})"), -1);
    EXPECT_EQ(query(511, 1000), -1);
}

// The RTSP and IPv6 records are read beside the network record and written
// back with it. When their read failed or was refused, the page holds none of
// the device's bytes for them: a write sends the network record alone (the
// zeros would clear the device's RTSP ports or IPv6 addresses), and a write
// that names one of their keys is refused, as there is nothing to write it into.
TEST_F(NetworkPages, NetBaseNeverSendsBackARecordWhoseReadFailed)
{
    const struct {
        const char *name;
        const char *fault;       // "param_fail" or "param_refuse"
        int paramType;           // the record whose read goes wrong
        const char *shownKey;    // one of its keys, missing from the reply
        const char *ownKey;      // the same key given by the caller
    } cases[] = {
        {"RTSP read failed", "param_fail", 548, "RtspPort", R"("RtspPort": 8554)"},
        {"RTSP read refused", "param_refuse", 548, "RtspExtPort", R"("RtspExtPort": 8555)"},
        {"IPv6 read failed", "param_fail", 600, "prefixlen", R"("prefixlen": 48)"},
        {"IPv6 read refused", "param_refuse", 600, "Global_ipv6_addr", R"("Global_ipv6_addr": "fe80::1")"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        configure({{c.fault, QJsonArray{c.paramType}}});
        ASSERT_EQ(query(511, 1000), 0);
        EXPECT_FALSE(answer.isMember(c.shownKey)) << answerText;
        ASSERT_EQ(answer["UseIPV6"].asInt(), 1) << "the golden record has IPv6 on";
        configure({{"param_fail", QJsonArray{}}, {"param_refuse", QJsonArray{}}});
        const int before = sets().size();
        Json::Value data = answer;
        data["Port"] = 7001;
        ASSERT_EQ(set(511, 2000, ydw::write_compact(data)), 0);
        const QJsonArray all = sets();
        std::vector<int> sentTypes;
        for (int i = before; i < all.size(); ++i)
            sentTypes.push_back(all[i].toObject()["param_type"].toInt());
        const std::vector<int> want = c.paramType == 548 ? std::vector<int>{511, 600} : std::vector<int>{548, 511};
        EXPECT_EQ(sentTypes, want);
        EXPECT_EQ(word(sent(511), 16), 7001u) << "the network record is written";

        // The same read, then a write naming a key of the unread record.
        configure({{c.fault, QJsonArray{c.paramType}}});
        ASSERT_EQ(query(511, 1000), 0);
        configure({{"param_fail", QJsonArray{}}, {"param_refuse", QJsonArray{}}});
        const int beforeOwn = sets().size();
        EXPECT_EQ(set(511, 2000, std::string("{\"Port\": 7002, ") + c.ownKey + "}"), -1);
        EXPECT_EQ(sets().size(), beforeOwn) << "nothing sent";
    }
    // A network record the device refused to hand out holds none of its
    // bytes either: the read says so, and the write is refused with
    // nothing sent.
    configure({{"param_refuse", QJsonArray{511}}});
    ASSERT_EQ(query(511, 1000), -18);
    configure({{"param_refuse", QJsonArray{}}});
    const int before = sets().size();
    EXPECT_EQ(set(511, 2000, R"({"Port": 7003})"), -1);
    EXPECT_EQ(sets().size(), before);
}

// Only a refused RTSP record answers "no right": a refusal of the network
// or IPv6 record that follows it is a failure of the write.
TEST_F(NetworkPages, NetBaseAnswersFailureWhenItsNetworkOrIpv6RecordIsRefused)
{
    const struct {
        int refused;
        int expected;
    } cases[] = {{548, -18}, {511, -1}, {600, -1}};
    for (const auto &c : cases) {
        configure({{"param_refuse", QJsonArray{}}});
        ASSERT_EQ(query(511, 1000), 0) << c.refused;
        ASSERT_EQ(answer["UseIPV6"].asInt(), 1) << "the read's IPv6 byte makes the write send 600";
        configure({{"param_refuse", QJsonArray{c.refused}}});
        EXPECT_EQ(set(511, 2000, R"({"NetworkMode": 2})"), c.expected) << c.refused;
    }
}

// The network pages under a device that delivers in part, and a set for
// another device than the one read.
TEST_F(NetworkPages, PartialReadsAndReadsOfAnotherDeviceLeaveNothingToSend)
{
    const struct {
        int message, paramType;
        const char *data;
    } pages[] = {{511, 511, R"({"NetworkMode": 2})"}, {512, 512, "{}"}, {809, 809, R"({"RowsData": [{}]})"},
                 {872, 872, "{}"}, {717, 717, "{}"}, {819, 819, "{}"}};
    for (const auto &p : pages)
        expectPartialAndOtherDevice(p.message, p.paramType, p.data);
}

TEST_F(NetworkPages, RefusalsAndFailuresAnswerCodesAndSendNothing)
{
    const int pages[] = {511, 512, 809, 872, 717, 819};
    for (int message : pages) {
        ASSERT_EQ(query(message, 1000), 0) << message;
        const int before = sets().size();
        for (const char *bad : {"null", "{\"", "[1]", R"({"VpnPort": "x", "Port": "x", "channel": [1], "UserName": 5,
                                                       "FilterEnable": -1, "Ieee8021xSwitch": {}})"})
            EXPECT_EQ(set(message, 2000, bad), -1) << message << " " << bad;
        EXPECT_EQ(sets().size(), before) << message;
    }
    // Sets refused for lack of rights say so.
    configure({{"param_refuse", QJsonArray{548, 511, 512, 809, 872, 717, 819}}});
    for (int message : pages)
        EXPECT_EQ(set(message, 2000, "{}"), -18) << message;
    // Reads refused say so, the buffer reads too: a refusal brings no
    // bytes, and its zeros (address 0.0.0.0, port 0) are no settings to
    // show. A refused read of the defaults still answers them.
    for (int message : pages)
        EXPECT_EQ(query(message, 1000), -18) << message;
    EXPECT_EQ(query(512, 1200), 0);
    configure({{"param_refuse", QJsonArray{}}, {"param_fail", QJsonArray{511, 512, 809, 872, 717, 819}}});
    for (int message : pages)
        EXPECT_EQ(query(message, 1000), -1) << message;
}

} // namespace
