// The maintenance, switch and focus pages against the simulated device: what
// each reads and answers, the records each set sends, and what is kept of
// the device's bytes between a read and a set.

#include "device_fixture.h"

#include "autoupgrade.h"
#include "defaultparam.h"
#include "parampageregistry.h"
#include "paramrecord.h"
#include "switchset.h"
#include "useraf.h"
#include "wrapper_context.h"

#include <QJsonArray>

#include <cstring>

using namespace devtest;

namespace {

// A record as the device keeps it: size word first.
struct Rec {
    QByteArray b;
    // Zero-fills the record and writes its length into bytes 0 to 3, so Rec(48) starts with the
    // word 48 and every byte a test does not set is 0.
    explicit Rec(int size) : b(size, '\0') { put32(0, uint32_t(size)); }
    Rec &put8(int off, uint8_t v) { b[off] = char(v); return *this; }
    // Copied with memcpy, so an unaligned offset is fine and the word lands in host byte order. No
    // setter checks the offset: off plus the width must stay inside the size given to the
    // constructor. put32(0, ...) replaces the size word without resizing the buffer.
    Rec &put32(int off, uint32_t v) { std::memcpy(b.data() + off, &v, 4); return *this; }
    // Copies exactly t.size() bytes and no terminator; a text ends because the bytes after it are
    // still 0. Address octets that contain 00 must come in through fromHex, since a plain literal
    // converts to a QByteArray only up to its first zero byte.
    Rec &text(int off, const QByteArray &t) { std::memcpy(b.data() + off, t.constData(), size_t(t.size())); return *this; }
    QString hex() const { return QString::fromLatin1(b.toHex()); }
};

// A missing or non-string value becomes an empty array instead of an error, so check the size
// before indexing where the record may be absent.
QByteArray bytesOf(const QJsonValue &hex) { return QByteArray::fromHex(hex.toString().toLatin1()); }
// Reads in host byte order, matching put32. There is no bounds check: b must hold at least off + 4
// bytes.
uint32_t word(const QByteArray &b, int off)
{
    uint32_t v = 0;
    std::memcpy(&v, b.constData() + off, 4);
    return v;
}

class MaintenancePages : public SimDevice {
protected:
    void SetUp() override { param_install(); }
    // The base teardown runs first, while the parameter entries are still installed; they are
    // cleared afterwards so that they do not outlive the test.
    void TearDown() override
    {
        SimDevice::TearDown();
        ydw::set_param_entries(nullptr, nullptr);
    }
    // Keys in extra are merged after the records and win over them, even over "param_records".
    // Login is tried only once the simulator has started, and false means that either step failed.
    bool start(const QJsonObject &records, const QJsonObject &extra = {})
    {
        QJsonObject cfg{{"param_records", records}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            cfg[it.key()] = it.value();
        return startSim(cfg) && login();
    }
    // The type selects the operation. In these tests 1000 reads the current values, 1200 the
    // defaults where the page has them, and 2000 sets; on the focus page a small number such as 2
    // is a channel index, for reads and sets alike.
    static std::string header(int message, int type)
    {
        return "{\"message\": " + std::to_string(message) + ", \"type\": " + std::to_string(type) + "}";
    }
    // The result code, with the answer in `answer`.
    int query(int message, int type)
    {
        // Zeroed so that parse gets a terminated string even if the call writes nothing. The
        // answer is replaced on failure too, so nothing of an earlier query remains in it.
        char out[4096] = {};
        const int result = sdk_query_param(0, context, header(message, type).c_str(), out, sizeof out);
        answer = parse(out);
        return result;
    }
    int set(int message, int type, const std::string &data)
    {
        return sdk_set_param(0, context, header(message, type).c_str(), data.c_str());
    }
    // The log covers the whole run of the simulator, oldest first, and a new login does not reset
    // it. Tests therefore take last() for the newest set, or compare the size before and after to
    // show that nothing was sent.
    QJsonArray sets() { return stats()["record_sets"].toArray(); }
    QJsonArray queries() { return stats()["record_queries"].toArray(); }
    // A setting stays in force until it is overwritten, so tests end a refusal or failure by
    // sending an empty array or object for its key. The records survive such a change, but giving
    // "param_records" again replaces them.
    void configure(const QJsonObject &cfg) { sim.command("sdk", "set", QJsonObject{{"config", cfg}}); }

    Json::Value answer;
};

TEST(ParamRecords, ValuesTakeTheIntegerConversionOfTheirJson)
{
    // Fractions are cut toward zero (-2.9 gives -2), and a missing key or null counts as a good 0.
    // Strings, arrays and numbers above 4294967295 are refused; that limit is the largest value of
    // 32 bits, so 4294967296 is the first one out.
    const struct {
        const char *json;
        bool ok;
        int64_t value;
    } cases[] = {
        {R"({"v": 7})", true, 7},
        {R"({"v": -1})", true, -1},
        {R"({"v": 4294967295})", true, 4294967295},
        {R"({"v": true})", true, 1},
        {R"({"v": false})", true, 0},
        {R"({"v": 2.9})", true, 2},
        {R"({"v": -2.9})", true, -2},
        {R"({})", true, 0},
        {R"({"v": null})", true, 0},
        {R"({"v": "7"})", false, 0},
        {R"({"v": [7]})", false, 0},
        {R"({"v": 4294967296})", false, 0},
        {R"({"v": 1e12})", false, 0},
    };
    for (const auto &c : cases) {
        // No case expects -99, so a conversion that reports success without writing n fails the
        // check. After a refusal n is not looked at.
        int64_t n = -99;
        EXPECT_EQ(paramrec::intOf(parse(c.json), "v", n), c.ok) << c.json;
        if (c.ok) {
            EXPECT_EQ(n, c.value) << c.json;
        }
    }
}

TEST_F(MaintenancePages, AutoUpgradeReadsBothSwitchesAndSendsThemBackWithTheDevicesOtherBytes)
{
    // Layout of the 88 bytes: the two switches at 4 and 5, ten bytes that no JSON key names from
    // 6, the device type at 16 and the version at 52. The defaults below hold the switches the
    // other way round, so mixing up the two reads shows.
    Rec current(88);
    current.put8(4, 1).put8(5, 0).text(6, "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a").text(16, "NVR-8CH").text(52, "V5.1.2");
    Rec defaults(88);
    defaults.put8(4, 0).put8(5, 1).text(16, "NVR-8CH").text(52, "V5.1.2");
    ASSERT_TRUE(start({{"556", QJsonObject{{"head", current.hex()}, {"default_head", defaults.hex()}}}}));

    ASSERT_EQ(query(556, 1200), 0);
    EXPECT_EQ(answer["AutoUpgradeEnable"].asUInt(), 0u);
    EXPECT_EQ(answer["AutoUpgradePrompt"].asUInt(), 1u);
    // The current values must be read last, because the set builds on the record of the latest
    // read. The defaults have zeros at 6 to 15, so building on them would fail the byte comparison
    // below.
    ASSERT_EQ(query(556, 1000), 0);
    EXPECT_EQ(answer["AutoUpgradeEnable"].asUInt(), 1u);
    EXPECT_EQ(answer["DeviceType"].asString(), "NVR-8CH");
    EXPECT_EQ(answer["SoftwareVer"].asString(), "V5.1.2");
    ASSERT_EQ(queries().size(), 2);
    EXPECT_TRUE(queries()[0].toObject()["default"].toBool());
    EXPECT_FALSE(queries()[1].toObject()["default"].toBool());

    // The texts in the data are not written; the kept bytes go back as read.
    ASSERT_EQ(set(556, 2000, R"({"AutoUpgradeEnable": 0, "AutoUpgradePrompt": 1, "DeviceType": "X"})"), 0);
    ASSERT_EQ(sets().size(), 1);
    const QByteArray sent = bytesOf(sets()[0].toObject()["records"].toArray()[0]);
    // Only bytes 4 and 5 may differ from what was read: 1, 0 becomes 0, 1. "DeviceType": "X" in
    // the data must leave offset 16 as it was.
    QByteArray expected = current.b;
    expected[4] = 0;
    expected[5] = 1;
    EXPECT_EQ(sent.toHex(), expected.toHex());

    // Refusals and failures.
    for (const char *bad : {"null", "{\"AutoUpgradeEnable\": ", "{\"AutoUpgradeEnable\": \"on\"}"})
        EXPECT_EQ(set(556, 2000, bad), -1) << bad;
    EXPECT_EQ(sets().size(), 1) << "nothing was sent for them";
    // A refusal is an answer with an error code, a failure is no usable answer. The set passes the
    // refusal on as -18, while a failure gives -1 for both read and set.
    configure({{"param_refuse", QJsonArray{556}}});
    EXPECT_EQ(set(556, 2000, R"({"AutoUpgradeEnable": 1})"), -18);
    EXPECT_EQ(query(556, 1000), 0) << "this page counts every answer but 0 as read";
    configure({{"param_refuse", QJsonArray{}}, {"param_fail", QJsonArray{556}}});
    EXPECT_EQ(query(556, 1000), -1);
    EXPECT_EQ(set(556, 2000, R"({"AutoUpgradeEnable": 1})"), -1);
}

TEST_F(MaintenancePages, APageNeverReadRefusesASetRatherThanSendZeros)
{
    // Fresh page objects: the registry's own have been read by other tests.
    ASSERT_TRUE(start({}));
    AutoUpgrade upgrade;
    SwitchSet switchSet;
    UserAF focus;
    // AutoUpgrade and SwitchSet are driven through their common base. UserAF is handled apart
    // because it also has setIndex for a single channel.
    for (CParamBase *page : {static_cast<CParamBase *>(&upgrade), static_cast<CParamBase *>(&switchSet)}) {
        page->context = context;
        // Called directly on the page, the refusal shows as 0, not the -1 that the other tests get
        // through sdk_set_param. The return value alone thus does not prove the refusal; the empty
        // list of sets at the end does.
        EXPECT_EQ(page->set("{}"), 0);
    }
    focus.context = context;
    EXPECT_EQ(focus.setIndex(1, "{}"), 0);
    EXPECT_EQ(focus.set("[{}]"), 0) << "no records cached: nothing to send";
    EXPECT_TRUE(sets().isEmpty());
}

TEST_F(MaintenancePages, DefaultRestoreSendsExactlyTheChosenGroups)
{
    ASSERT_TRUE(start({}));
    // The record is a size word followed by twenty flag bytes, 4 to 23. An unknown key is ignored,
    // and an empty object still sends a record, with every flag 0.
    const struct {
        std::string data;
        int flagByte; // -1: none set
    } cases[] = {
        {R"({"RecordSet_flag": 1})", 5},
        {R"({"DisplaySet_flag": 1})", 4},
        {R"({"Pairing_flag": 1, "Unknown": 1})", 12},
        {R"({})", -1},
    };
    for (const auto &c : cases) {
        // No query comes before this set: the page builds its record from the data alone, unlike
        // the pages that must have read the device first.
        ASSERT_EQ(set(521, 2000, c.data), 0) << c.data;
        const QByteArray sent = bytesOf(sets().last().toObject()["records"].toArray()[0]);
        ASSERT_EQ(sent.size(), 24) << c.data;
        EXPECT_EQ(word(sent, 0), 24u);
        // Every byte after the size word is compared, so a flag written to the wrong offset or a
        // second flag set along with it fails.
        for (int i = 4; i < 24; ++i)
            EXPECT_EQ(int(sent[i]), i == c.flagByte ? 1 : 0) << c.data << " byte " << i;
        EXPECT_EQ(sets().last().toObject()["param_type"].toInt(), 521);
    }
    EXPECT_EQ(query(521, 1000), -1) << "nothing to read";
    const int sent = sets().size();
    EXPECT_EQ(set(521, 2000, R"({"RecordSet_flag": [1]})"), -1);
    EXPECT_EQ(set(521, 2000, "null"), -1);
    EXPECT_EQ(sets().size(), sent);
    configure({{"param_refuse", QJsonArray{521}}});
    EXPECT_EQ(set(521, 2000, R"({"RecordSet_flag": 1})"), -18);
}

TEST_F(MaintenancePages, SwitchSettingsTravelAsOctetsAndKeepTheTransmissionModes)
{
    // Layout of the 48 bytes: address at 4, mask at 8, gateway at 12, sixteen transmission modes
    // from 16, switch mode at 32. Byte 40 belongs to no key and serves as a marker for bytes that
    // must survive a set.
    Rec rec(48);
    rec.text(4, QByteArray::fromHex("c0a8010a")).text(8, QByteArray::fromHex("ffffff00"))
        .text(12, QByteArray::fromHex("c0a80101")).put8(32, 2).put8(40, 0x5a);
    // Sixteen different values, 1 to 16, so a shifted or reordered array is noticed; the last one
    // must read back as 16.
    for (int i = 0; i < 16; ++i)
        rec.put8(16 + i, uint8_t(i + 1));
    ASSERT_TRUE(start({{"713", QJsonObject{{"head", rec.hex()}}}}));

    for (int type : {1000, 1200}) {
        ASSERT_EQ(query(713, type), 0) << type;
        EXPECT_EQ(answer["IPAddr"], parse("[192,168,1,10]")) << type;
        EXPECT_EQ(answer["NetMask"], parse("[255,255,255,0]"));
        EXPECT_EQ(answer["GateWay"], parse("[192,168,1,1]"));
        EXPECT_EQ(answer["TransmissionMode"].size(), 16u);
        EXPECT_EQ(answer["TransmissionMode"][15].asUInt(), 16u);
        EXPECT_EQ(answer["SwitchMode"].asUInt(), 2u);
    }
    EXPECT_FALSE(queries().last().toObject()["default"].toBool()) << "1200 answers the current values";
    EXPECT_EQ(word(bytesOf(queries().last().toObject()["input"]), 0), 48u) << "the record is its own input";

    // A missing gateway writes zeros; the modes in the data are ignored.
    ASSERT_EQ(set(713, 2000, R"({"IPAddr": [10, 0, 0, 2], "NetMask": [255, 0, 0, 0], "SwitchMode": 1,
                                 "TransmissionMode": [9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9]})"), 0);
    const QByteArray sent = bytesOf(sets()[0].toObject()["records"].toArray()[0]);
    ASSERT_EQ(sent.size(), 48);
    EXPECT_EQ(sent.mid(4, 12).toHex(), QByteArray("0a000002ff00000000000000"));
    EXPECT_EQ(sent.mid(16, 16), rec.b.mid(16, 16)) << "the transmission modes as the device sent them";
    EXPECT_EQ(int(sent[32]), 1);
    EXPECT_EQ(int(uint8_t(sent[40])), 0x5a) << "bytes no key names are kept";

    EXPECT_EQ(set(713, 2000, R"({"IPAddr": "10.0.0.2"})"), -1) << "an address is four numbers";
    // Three numbers would leave the fourth 0 (a gateway 192.168.1.0), five
    // drop one; an octet above 255 would be another address.
    const int before = sets().size();
    for (const char *bad : {R"({"GateWay": [192, 168, 1]})", R"({"NetMask": [255, 255, 255, 0, 0]})",
                            R"({"IPAddr": [192, 168, 1, 300]})", R"({"IPAddr": [192, 168, -1, 3]})"})
        EXPECT_EQ(set(713, 2000, bad), -1) << bad;
    EXPECT_EQ(sets().size(), before) << "nothing sent";
    // A good read first, so that the -18 below is the device's refusal and not the page's -1 for
    // having no record.
    ASSERT_EQ(query(713, 1000), 0);
    configure({{"param_refuse", QJsonArray{713}}});
    EXPECT_EQ(set(713, 2000, R"({"SwitchMode": 1})"), -18);
    EXPECT_EQ(query(713, 1000), -18);
    // The device still refuses here, yet the result is -1 and not -18: the page stopped the set
    // before it reached the device. This is why the refused set is tried before the refused read.
    EXPECT_EQ(set(713, 2000, R"({"SwitchMode": 1})"), -1) << "a refused read leaves nothing to write";
    configure({{"param_refuse", QJsonArray{}}, {"param_fail", QJsonArray{713}}});
    EXPECT_EQ(query(713, 1000), -1);
}

TEST_F(MaintenancePages, FocusSettingsPerChannelAndForEveryChannel)
{
    QJsonArray elements;
    // The channel word at 4 is a single bit, 1, 2, 4 and 8 for channels 0 to 3. AFMode, PowerMode
    // and TDNAFSwitch follow at 8, 9 and 10, and byte 20 is a marker that no key names.
    for (int ch = 0; ch < 4; ++ch)
        elements << Rec(32).put32(4, 1u << ch).put8(8, uint8_t(ch)).put8(9, uint8_t(10 + ch)).put8(10, uint8_t(ch % 2))
                        .put8(20, 0x77).hex();
    ASSERT_TRUE(start({{"714", QJsonObject{{"elements", elements}}}}));

    ASSERT_EQ(query(714, 1000), 0);
    ASSERT_EQ(answer.size(), 4u);
    for (Json::ArrayIndex ch = 0; ch < 4; ++ch) {
        // The exact list also shows that "chn" is absent when all channels are read; only the
        // answer for one channel carries it.
        EXPECT_EQ(answer[ch].getMemberNames(), (std::vector<std::string>{"AFMode", "PowerMode", "TDNAFSwitch"}));
        EXPECT_EQ(answer[ch]["PowerMode"].asUInt(), 10 + ch);
    }
    ASSERT_EQ(query(714, 1200), 0);
    EXPECT_FALSE(queries().last().toObject()["default"].toBool()) << "1200 answers the current values";

    ASSERT_EQ(query(714, 2), 0);
    EXPECT_EQ(answer["chn"].asInt(), 2);
    EXPECT_EQ(answer["AFMode"].asUInt(), 2u);
    // The input names the wanted channel by its bit: 1 << 2 is the 4 expected in the word at
    // offset 4.
    const QByteArray mask = bytesOf(queries().last().toObject()["input"]);
    ASSERT_EQ(mask.size(), 36);
    EXPECT_EQ(word(mask, 4), 4u) << "only channel 2 is asked";

    // Every channel: one more element than the device has records is refused, nothing sent.
    ASSERT_EQ(query(714, 1000), 0);
    const int before = sets().size();
    EXPECT_EQ(set(714, 2000, R"([{"AFMode": 5, "PowerMode": 6, "TDNAFSwitch": 1}, {}, {"AFMode": 7},
                               {"AFMode": 8}, {"AFMode": 9}])"), -1);
    EXPECT_EQ(sets().size(), before);
    ASSERT_EQ(set(714, 2000, R"([{"AFMode": 5, "PowerMode": 6, "TDNAFSwitch": 1}, {}, {"AFMode": 7},
                               {"AFMode": 8}])"), 0);
    QJsonArray records = sets().last().toObject()["records"].toArray();
    ASSERT_EQ(records.size(), 4);
    const QByteArray first = bytesOf(records[0]);
    EXPECT_EQ(first.mid(8, 3).toHex(), QByteArray("050601"));
    EXPECT_EQ(int(first[20]), 0x77) << "kept bytes";
    // Channel 1 was read as 01 0b 01, so the zeros are written by the set and not left over from
    // the read.
    EXPECT_EQ(bytesOf(records[1]).mid(8, 3).toHex(), QByteArray("000000")) << "missing keys write 0";
    EXPECT_EQ(int(bytesOf(records[3])[8]), 8);

    // One channel: the channel word names it, and the device takes it.
    ASSERT_EQ(query(714, 2), 0);
    ASSERT_EQ(set(714, 2, R"({"AFMode": 3, "PowerMode": 4, "TDNAFSwitch": 1})"), 0);
    records = sets().last().toObject()["records"].toArray();
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(word(bytesOf(records[0]), 4), 4u);
    ASSERT_EQ(query(714, 2), 0);
    EXPECT_EQ(answer["PowerMode"].asUInt(), 4u);
    const int sent = sets().size();
    // The channel of the set must match that of the last single read. Otherwise channel 3 would
    // receive the kept bytes of channel 2.
    EXPECT_EQ(set(714, 3, R"({"AFMode": 1})"), -1) << "channel 3 was not read: channel 2's record is no base for it";
    EXPECT_EQ(sets().size(), sent);
    // One bit per channel runs out after channel 31, so the word changes form from 32 on. Channel
    // 40 gives 40 - 65536 = -65496, which is 0xFFFF0028 as an unsigned word. Byte 8 holds the
    // channel number, so the AFMode read back tells which record was found.
    QJsonArray many;
    for (int ch = 0; ch < 41; ++ch)
        many << Rec(32).put32(4, ch < 32 ? 1u << ch : uint32_t(ch - 65536)).put8(8, uint8_t(ch)).hex();
    configure({{"param_records", QJsonObject{{"714", QJsonObject{{"elements", many}}}}}});
    ASSERT_EQ(query(714, 40), 0);
    EXPECT_EQ(answer["AFMode"].asUInt(), 40u);
    ASSERT_EQ(set(714, 40, R"({"AFMode": 1})"), 0);
    EXPECT_EQ(word(bytesOf(sets().last().toObject()["records"].toArray()[0]), 4), 0xFFFF0028u)
        << "channels from 32 on: n - 65536";

    EXPECT_EQ(set(714, 2000, R"({"AFMode": 1})"), -1) << "every channel takes an array";
    configure({{"param_refuse", QJsonArray{714}}});
    EXPECT_EQ(query(714, 1000), -18);
    EXPECT_EQ(query(714, 1), -18);
    configure({{"param_refuse", QJsonArray{}}, {"param_fail", QJsonArray{714}}});
    EXPECT_EQ(query(714, 1000), -1);
    EXPECT_EQ(set(714, 2000, "[{}]"), -1) << "the failed read emptied the cache";
}

TEST_F(MaintenancePages, ASetAfterAFailedReadIsRefusedRatherThanSendZeros)
{
    // A failed read leaves the page's record zeroed: a set would send zeros
    // over the bytes the device keeps (upgrade reserve, transmission modes,
    // the rest of the focus record).
    QJsonArray elements;
    for (int ch = 0; ch < 4; ++ch)
        elements << Rec(32).put8(8, 1).put8(20, 0x77).hex();
    ASSERT_TRUE(start({{"556", QJsonObject{{"head", Rec(88).put8(6, 0x42).hex()}}},
                       {"713", QJsonObject{{"head", Rec(48).put8(16, 3).hex()}}},
                       {"714", QJsonObject{{"elements", elements}}}}));
    // The focus page is tested through one channel here, with type 2 for both the read and the
    // set.
    const struct {
        int message, queryType, setType;
        const char *data;
    } cases[] = {
        {556, 1000, 2000, R"({"AutoUpgradeEnable": 1})"},
        {713, 1000, 2000, R"({"SwitchMode": 1})"},
        {714, 2, 2, R"({"AFMode": 1})"},
    };
    for (const auto &c : cases) {
        // This good read gives the page a record, so the failed read that follows has something to
        // discard.
        ASSERT_EQ(query(c.message, c.queryType), 0) << c.message;
        configure({{"param_fail", QJsonArray{c.message}}});
        ASSERT_EQ(query(c.message, c.queryType), -1) << c.message;
        // The device works again before the set, so the -1 can only come from the page having
        // dropped its record.
        configure({{"param_fail", QJsonArray{}}});
        const int sent = sets().size();
        EXPECT_EQ(set(c.message, c.setType, c.data), -1) << c.message;
        EXPECT_EQ(sets().size(), sent) << c.message << ": nothing was sent";
        ASSERT_EQ(query(c.message, c.queryType), 0) << c.message;
        EXPECT_EQ(set(c.message, c.setType, c.data), 0) << c.message << ": a good read allows the set again";
    }
}

TEST_F(MaintenancePages, EveryFocusRecordGoesOutAtItsOwnThirtyTwoBytes)
{
    // The device wrote a size word of its own into its records; a set that
    // changes none of them must still send each as the 32 bytes it is.
    QJsonArray elements;
    // The size word claims 64 while the record is 32 bytes long. Taking the length from that word
    // would run past the record or into the next one.
    for (int ch = 0; ch < 2; ++ch)
        elements << Rec(32).put32(0, 64).put8(8, uint8_t(ch + 1)).hex();
    ASSERT_TRUE(start({{"714", QJsonObject{{"elements", elements}}}}));
    ASSERT_EQ(query(714, 1000), 0);
    // An empty array changes no record, yet both are sent. An element {} would be different: its
    // missing keys write 0.
    ASSERT_EQ(set(714, 2000, "[]"), 0);
    const QJsonArray records = sets().last().toObject()["records"].toArray();
    ASSERT_EQ(records.size(), 2);
    for (int ch = 0; ch < 2; ++ch) {
        const QByteArray r = bytesOf(records[ch]);
        ASSERT_EQ(r.size(), 32) << ch;
        // The values 1 and 2 at byte 8 show that the second record was taken from its own start
        // and not from an offset based on the false size.
        EXPECT_EQ(int(r[8]), ch + 1) << ch;
    }
}

// The upgrade, switch and focus pages under a device that delivers in part
// (one record, then a failure), and a set for another device than the one
// read (the operator moved on): nothing is sent, and the device that read
// still writes.
TEST_F(MaintenancePages, PartialReadsAndReadsOfAnotherDeviceLeaveNothingToSend)
{
    QJsonArray focus;
    for (int ch = 0; ch < 2; ++ch)
        focus << Rec(32).put32(4, 1u << ch).hex();
    ASSERT_TRUE(start({{"556", QJsonObject{{"head", Rec(88).hex()}}}, {"713", QJsonObject{{"head", Rec(48).hex()}}},
                       {"714", QJsonObject{{"elements", focus}}}}));
    const struct {
        int message;
        const char *data;
    } pages[] = {{556, R"({"AutoUpgradeEnable": 1})"}, {713, "{}"}, {714, "[{}, {}]"}};
    for (const auto &p : pages) {
        SCOPED_TRACE(p.message);
        const int before = sets().size();
        configure({{"param_partial", QJsonObject{{QString::number(p.message), 1}}}});
        EXPECT_EQ(query(p.message, 1000), -1);
        // The partial delivery is ended before the set, so the refusal comes from the page and not
        // from the device.
        configure({{"param_partial", QJsonObject()}});
        EXPECT_EQ(set(p.message, 2000, p.data), -1);
        EXPECT_EQ(sets().size(), before);

        ASSERT_EQ(query(p.message, 1000), 0);
        // Login puts the new device into context, so the first one is kept aside to return to it
        // later.
        void *first = context;
        rec.clear();
        ASSERT_TRUE(login());
        void *second = context;
        EXPECT_EQ(set(p.message, 2000, p.data), -1) << "another device's records";
        EXPECT_EQ(sets().size(), before);
        // Switched back before the second context is destroyed, so that context never names a
        // destroyed device and the next page starts on the first.
        context = first;
        sdk_destroy_device_context(0, second);
        // No new read comes before this set: the records read from the first device must survive
        // both the refused set and the end of the second device.
        EXPECT_EQ(set(p.message, 2000, p.data), 0) << "the device that read";
    }
}

} // namespace
