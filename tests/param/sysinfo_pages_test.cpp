// The identity, disk, maintenance, system id and stream-protocol pages
// against a simulated recorder holding golden records: what each reads, the
// bytes each set sends (the fields it writes at their offsets, every other
// byte as the device sent it), and what a second read shows.

#include "system_pages_fixture.h"

using namespace systempages;

namespace {

class SysInfoPages : public SystemPages {
protected:
    bool startFamily(const QJsonObject &extra = {}) { return start(extra); }
    int readInfo(bool extended)
    {
        return query(502, 900, extended ? R"({"bQuerySecondParam": true})" : R"({"bQuerySecondParam": false})");
    }
};

TEST_F(SysInfoPages, IdentityReadsEveryKeyAndWritesOnlyNameIdAndP2PSwitch)
{
    ASSERT_TRUE(startFamily());
    ASSERT_EQ(readInfo(true), 0);
    const struct {
        const char *key;
        Json::Value value;
    } keys[] = {
        {"StructSize", 700u},         {"DeviceName", "LOBBY-NVR"},   {"DeviceID", 7u},
        {"TvSystem", 1},              {"DeviceType", "NVR-16CH-4K"}, {"IpAddr", "192.168.1.20"},
        {"Port", 6036u},              {"DdnsHostStatus", "online"},  {"DdnsHostStatusFirst", int('o')},
        {"IsZIPDDNS", true},          {"P2pUID", "ABCD-1234-EFGH"},  {"GateWay", "192.168.001.001"},
        {"IPv6Addr", "fe80::1"},      {"UseUPNP", "on"},             {"HttpsExtPort", 8443u},
        {"DrivesNumber", 2},          {"PageBit", 3},                {"SerialNumberEX", "SNX-0001"},
        {"P2PSwitch", 1},             {"DeviceIDEx", "EXT-ID-42"},   {"INTModelVersion", "INT-9"},
    };
    for (const auto &k : keys)
        EXPECT_EQ(js(answer[k.key]), js(k.value)) << k.key;

    Json::Value change = changed(803, changed(502, answer));
    ASSERT_EQ(set(502, 2000, ydw::write_compact(change)), 0);
    expectGoldenMatches(2);
    EXPECT_EQ(bytesOf(lastSet(502)[0]), head(502).text(4, 36, "GATE-NVR").u32(40, 9).b);

    ASSERT_EQ(readInfo(true), 0);
    EXPECT_EQ(js(answer["DeviceName"]), js("GATE-NVR"));
    EXPECT_EQ(js(answer["DeviceID"]), js(9u));
    EXPECT_EQ(js(answer["P2PSwitch"]), js(0));
    EXPECT_EQ(js(answer["IpAddr"]), js("192.168.1.20"));
}

TEST_F(SysInfoPages, IdentityWriteSendsWhatItsKeysAndTheLastReadAskFor)
{
    const struct {
        const char *name;
        bool extended;
        const char *write;
        int sent502, sent803;
        int result = 0;
    } cases[] = {
        {"name only", true, R"({"DeviceName": "A"})", 1, 0},
        {"switch only after an extended read", true, R"({"P2PSwitch": 0})", 0, 1},
        // Nothing to write the switch into: refused, not answered as done
        // with P2P left as it was, also beside a key that could be sent.
        {"switch after a plain read", false, R"({"P2PSwitch": 0})", 0, 0, -1},
        {"switch and name after a plain read", false, R"({"P2PSwitch": 0, "DeviceName": "B"})", 0, 0, -1},
        {"none of the keys", true, R"({"IpAddr": "1.2.3.4", "DeviceName": null})", 0, 0},
        {"all", true, R"({"DeviceID": 3, "P2PSwitch": 1})", 1, 1},
    };
    ASSERT_TRUE(startFamily());
    for (const auto &c : cases) {
        const int before502 = setCount(502), before803 = setCount(803);
        ASSERT_EQ(readInfo(c.extended), 0) << c.name;
        EXPECT_EQ(answer.isMember("P2PSwitch"), c.extended) << c.name;
        EXPECT_EQ(set(502, 2000, c.write), c.result) << c.name;
        EXPECT_EQ(setCount(502) - before502, c.sent502) << c.name;
        EXPECT_EQ(setCount(803) - before803, c.sent803) << c.name;
    }
}

TEST_F(SysInfoPages, NameWriteNeverZeroesAP2PUidOfAnyCharacters)
{
    ASSERT_TRUE(startFamily());
    Bytes info = head(502);
    info.text(340, 45, "ab_cd.ef#1");
    configure({{"param_records", QJsonObject{{"502", QJsonObject{{"head", hexOf(info.b)}}}}}});
    ASSERT_EQ(readInfo(false), 0);
    EXPECT_EQ(js(answer["P2pUID"]), js("ab_cd.ef#1"));
    ASSERT_EQ(set(502, 2000, R"({"DeviceName": "RENAMED"})"), 0);
    EXPECT_EQ(bytesOf(lastSet(502)[0]), Bytes(info.b).text(4, 36, "RENAMED").b);
}

TEST_F(SysInfoPages, DdnsMarkerAndGatewayRenderAsTheDeviceMeansThem)
{
    const struct {
        uint8_t zip;
        uint8_t gw[4];
        bool zipShown;
        const char *gateway;
    } cases[] = {
        {170, {10, 0, 0, 1}, true, "010.000.000.001"},
        {171, {192, 168, 1, 254}, false, "192.168.001.254"},
        {0, {0, 0, 0, 0}, false, "000.000.000.000"},
        {1, {255, 255, 255, 255}, false, "255.255.255.255"},
    };
    ASSERT_TRUE(startFamily());
    for (const auto &c : cases) {
        Bytes info = head(502);
        info.u8(291, c.zip);
        for (int i = 0; i < 4; ++i)
            info.u8(601 + i, c.gw[i]);
        configure({{"param_records", QJsonObject{{"502", QJsonObject{{"head", hexOf(info.b)}}}}}});
        ASSERT_EQ(readInfo(false), 0);
        EXPECT_EQ(js(answer["IsZIPDDNS"].asBool()), js(c.zipShown)) << int(c.zip);
        EXPECT_EQ(js(answer["GateWay"]), js(c.gateway));
    }
}

TEST_F(SysInfoPages, IdentityFailuresSendNothing)
{
    ASSERT_TRUE(startFamily());
    // Data that is not JSON: the record was read, the answer is still a failure.
    EXPECT_EQ(query(502, 900, "not json"), -1);
    EXPECT_EQ(query(502, 900), -1);
    EXPECT_EQ(set(502, 2000, R"({"DeviceName": "X"})"), -1);
    EXPECT_EQ(readInfo(false), 0);
    const struct {
        const char *data;
    } refused[] = {{"null"}, {"{bad"}, {R"({"DeviceID": "seven"})"}, {R"({"DeviceName": 5})"}, {"[1]"}};
    for (const auto &c : refused)
        EXPECT_EQ(set(502, 2000, c.data), -1) << c.data;
    EXPECT_EQ(setCount(502), 0);
    configure({{"param_fail", QJsonArray{502}}});
    EXPECT_EQ(readInfo(false), -1);
    EXPECT_EQ(set(502, 2000, R"({"DeviceName": "X"})"), -1);
    configure({{"param_fail", QJsonArray{}}, {"param_refuse", QJsonArray{502}}});
    // The buffer read knows no refusal: it answers the zeros it holds, which
    // never go back to the device.
    ASSERT_EQ(readInfo(false), 0);
    EXPECT_EQ(js(answer["DeviceName"]), js(""));
    EXPECT_EQ(set(502, 2000, R"({"DeviceName": "X"})"), -1);
    EXPECT_EQ(setCount(502), 0);
    configure({{"param_refuse", QJsonArray{}}});
    ASSERT_EQ(readInfo(false), 0);
    configure({{"param_refuse", QJsonArray{502}}});
    EXPECT_EQ(set(502, 2000, R"({"DeviceName": "X"})"), -18);
}

TEST_F(SysInfoPages, DisksRenderTheirSixtyFourBitSizesInKibibytes)
{
    ASSERT_TRUE(startFamily());
    ASSERT_EQ(query(503, 1000), 0);
    ASSERT_EQ(answer.size(), 2u);
    const Json::Value &big = answer[0], &small = answer[1];
    EXPECT_EQ(big["HddTotalSize"].asUInt64(), 8ull << 30); // 8 TiB
    EXPECT_EQ(big["HddFreeSize"].asUInt64(), 3ull << 30);
    EXPECT_EQ(small["HddTotalSize"].asUInt64(), 1024u);
    EXPECT_EQ(js(small["HddNo"]), js(1));
    EXPECT_EQ(js(big["HddFreeRecord_Min"]), js(200));
    EXPECT_FALSE(big.isMember("ch"));
    for (const Json::Value &d : answer) {
        EXPECT_EQ(js(d["OverWrite"]), js(1));
        EXPECT_EQ(js(d["ESataRecEnable"]), js(0));
        ASSERT_EQ(d["OverWriteList"].size(), 24u);
        EXPECT_EQ(js(d["OverWriteList"][23]), js("ow23"));
    }
    // The request carries no channel mask.
    EXPECT_EQ(queries().last().toObject()["input"].toString(), "");

    ASSERT_EQ(query(503, 1200), 0);
    ASSERT_EQ(answer.size(), 1u);
    EXPECT_EQ(js(answer[0]["ESataRecEnable"]), js(1));

    ASSERT_EQ(query(503, 1000), 0);
    ASSERT_EQ(set(503, 2000, QJsonDocument(golden(503)["change"].toArray()).toJson().toStdString()), 0);
    const QJsonArray sent = lastSet(503);
    ASSERT_EQ(sent.size(), 1); // the device-wide record alone
    EXPECT_EQ(bytesOf(sent[0]), head(503).u8(4, 0).u8(7, 1).b);
    expectGoldenMatches(1);
    ASSERT_EQ(query(503, 1000), 0);
    EXPECT_EQ(js(answer[0]["OverWrite"]), js(0));
    EXPECT_EQ(js(answer[1]["ESataRecEnable"]), js(1));
}

TEST_F(SysInfoPages, DisksAnswersOfAnEmptyRefusedOrFailedDevice)
{
    ASSERT_TRUE(startFamily());
    const QJsonObject noDisks{{"head", golden(503)["head"]}, {"elements", QJsonArray{}}};
    configure({{"param_records", QJsonObject{{"503", noDisks}}}});
    ASSERT_EQ(query(503, 1000), 0);
    EXPECT_EQ(answerText, "[]\n");
    configure({{"param_refuse", QJsonArray{503}}});
    EXPECT_EQ(query(503, 1000), -18);
    EXPECT_EQ(set(503, 2000, R"([{"OverWrite": 0}])"), -1);
    configure({{"param_refuse", QJsonArray{}}, {"param_fail", QJsonArray{503}}});
    EXPECT_EQ(query(503, 1000), -1);
    EXPECT_EQ(query(503, 1200), -1);
    EXPECT_EQ(setCount(503), 0);
}

TEST_F(SysInfoPages, MaintenanceAndSystemIdReadChangeAndSendTheirFields)
{
    ASSERT_TRUE(startFamily());
    ASSERT_EQ(query(525, 1000), 0);
    EXPECT_EQ(js(answer["time_0"]), js(3));
    EXPECT_EQ(js(answer["maintainperiod1"]), js(1));
    EXPECT_EQ(js(answer["EnabledUserList"]), js(0x7F));
    EXPECT_EQ(js(answer["UserName_6"]), js("user6"));
    EXPECT_EQ(js(answer["IRLed"]), js(2));
    // The change sets time_0 and IRLed, and tries the read-only UserName_0 and EnableUser.
    ASSERT_EQ(set(525, 2000, ydw::write_compact(changed(525, answer))), 0);
    EXPECT_EQ(bytesOf(lastSet(525)[0]), head(525).u8(4, 4).u8(272, 0).b);
    ASSERT_EQ(query(525, 1200), 0);
    EXPECT_EQ(js(answer["maintainperiod1"]), js(0));

    ASSERT_EQ(query(558, 1000), 0);
    const std::string current = answerText;
    EXPECT_EQ(js(answer["systemID"]), js(123456u));
    ASSERT_EQ(query(558, 1200), 0);
    EXPECT_EQ(answerText, current);
    EXPECT_FALSE(queries().last().toObject()["default"].toBool());
    ASSERT_EQ(set(558, 2000, ydw::write_compact(changed(558, answer))), 0);
    EXPECT_EQ(bytesOf(lastSet(558)[0]), head(558).u32(4, 0xFFFFFFFF).b);
    // The id is unsigned: a negative one is refused before anything is sent.
    EXPECT_EQ(set(558, 2000, R"({"systemID": -1})"), -1);
    EXPECT_EQ(setCount(558), 1);
    ASSERT_EQ(query(558, 1000), 0);
    EXPECT_EQ(js(answer["systemID"]), js(4294967295u));
}

TEST_F(SysInfoPages, StreamProtocolsWriteEachChannelIntoItsOwnRecord)
{
    ASSERT_TRUE(startFamily());
    ASSERT_EQ(query(589, 1000), 0);
    ASSERT_EQ(answer.size(), 3u);
    EXPECT_EQ(js(answer[2]["ch"]), js(2u));
    EXPECT_EQ(js(answer[2]["MainSourcePath"]), js("rtsp://10.0.0.3/main"));
    EXPECT_EQ(js(answer[0]["ProtocolMask"]), js(3u));
    Json::Value change = answer;
    change[1]["SubPort"] = 8554;
    change[1]["ProtocolName"] = "ONVIF-PROTOCOL-LONG"; // 19 bytes into 16
    change.resize(2);
    ASSERT_EQ(set(589, 2000, ydw::write_compact(change)), 0);
    const QJsonArray sent = lastSet(589);
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(bytesOf(sent[0]), element(589, 0).b);
    EXPECT_EQ(bytesOf(sent[1]), element(589, 1).u32(156, 8554).text(12, 16, "ONVIF-PROTOCOL-L").b);
    EXPECT_EQ(bytesOf(sent[2]), element(589, 2).b);
    expectGoldenMatches(1);
    ASSERT_EQ(query(589, 1000), 0);
    EXPECT_EQ(js(answer[1]["SubPort"]), js(8554u));
    EXPECT_EQ(js(answer[1]["ProtocolName"]), js("ONVIF-PROTOCOL-L"));

    ASSERT_EQ(query(589, 1200), 0);
    EXPECT_EQ(js(answer[0]["ProtocolName"]), js("DEF"));
    // More channels than the device read: the channels it read are
    // written, the rest of the array is left out.
    ASSERT_EQ(query(589, 1000), 0);
    Json::Value four = answer;
    four[0]["MainPort"] = 1001;
    four[2]["MainPort"] = 1003;
    Json::Value extra = four[2];
    extra["ch"] = 3;
    extra["MainPort"] = 1004;
    four.append(extra);
    const int before = setCount(589);
    ASSERT_EQ(set(589, 2000, ydw::write_compact(four)), 0);
    EXPECT_EQ(setCount(589), before + 1);
    const QJsonArray three = lastSet(589);
    ASSERT_EQ(three.size(), 3);
    EXPECT_EQ(bytesOf(three[0]), element(589, 0).u32(28, 1001).b);
    EXPECT_EQ(bytesOf(three[2]), element(589, 2).u32(28, 1003).b);
    // An element that is not an object, within the count, still fails the set.
    Json::Value spoiled = answer;
    spoiled[1] = "channel";
    EXPECT_EQ(set(589, 2000, ydw::write_compact(spoiled)), -1);
    EXPECT_EQ(setCount(589), before + 1);
}

} // namespace
