// The IP filter pages against a simulated device holding the golden records
// of tools/devsim/faces/sdk_params_ipfilter.py.

#include "netpages_fixture.h"

using namespace nettest;

namespace {

// Works from the golden records of the "ipfilter" family: a test reads a page, compares the
// answer, writes a change and checks the bytes that reached the simulator. Expected bytes are
// golden records with patches applied, so a byte the page alters without being asked shows up as a
// difference.
class FilterPages : public NetPages {
protected:
    void SetUp() override
    {
        NetPages::SetUp();
        ASSERT_TRUE(startFamily("ipfilter"));
    }
    QByteArray goldenEntry(int i) const { return bytesOf(golden["547"].toObject()["elements"].toArray()[i]); }
    // The records of the device's page 547: {"head", "elements"} as set.
    QJsonObject lastFilterSet()
    {
        const QJsonArray all = sets();
        // Walks back from the newest set, so sets of other parameter types in between don't
        // matter. With no match the empty object yields 0 records, which fails the size checks of
        // the callers.
        for (int i = all.size() - 1; i >= 0; --i)
            if (all[i].toObject()["param_type"].toInt() == 547)
                return all[i].toObject();
        return {};
    }
};

TEST_F(FilterPages, TheListIsInUseUpToItsFirstEmptyEntry)
{
    for (int type : {1000, 1200}) {
        ASSERT_EQ(query(547, type), 0);
        // The device holds five entries but two are answered: the list ends at the third, the
        // first one that is empty, whatever follows it.
        EXPECT_EQ(answer, jsonOf(R"({"Count": 2, "FilterSwitch": 1, "IpInfo": [
            {"IPAddr_0": 192, "IPAddr_1": 168, "IPAddr_2": 1, "IPAddr_3": 10, "Enable": 1},
            {"IPAddr_0": 10, "IPAddr_1": 0, "IPAddr_2": 0, "IPAddr_3": 5, "Enable": 0}]})")) << answerText;
    }
    for (const QJsonValue &q : queries())
        EXPECT_FALSE(q.toObject()["default"].toBool()) << "1200 answers the current values";

    // 900: "ch" 0 asks channels 0 to 15, any other the whole mask.
    ASSERT_EQ(query(547, 900, R"({"ch": 0})"), 0);
    // After a leading 4-byte word come 32 bytes of channel mask. Channels 0 to 15 are bits 0 to 15
    // of its first word, 0xFFFF or 65535, and the other 28 bytes stay 0.
    QByteArray mask = bytesOf(queries().last().toObject()["input"]);
    ASSERT_EQ(mask.size(), 36);
    EXPECT_EQ(word(mask, 4), 65535u);
    EXPECT_EQ(mask.mid(8), QByteArray(28, '\0'));
    ASSERT_EQ(query(547, 900, R"({"ch": 3})"), 0);
    mask = bytesOf(queries().last().toObject()["input"]);
    EXPECT_EQ(mask.mid(4), QByteArray(32, '\xff'));
    // A set writes into the entries of that read as of any other.
    EXPECT_EQ(set(547, 2000, R"({"FilterSwitch": 1, "IpInfo": [{"IPAddr_0": 3}]})"), 0);
    // One address was given, yet all five records go out: a set sends the whole list it last read.
    EXPECT_EQ(lastFilterSet()["records"].toArray().size(), 5);
    for (const char *bad : {"null", "{\"ch\": ", R"({"ch": "x"})"})
        EXPECT_EQ(query(547, 900, bad), -1) << bad;

    // Every entry in use: all are answered; none at all: no "IpInfo".
    QJsonObject records = golden;
    QJsonObject page = records["547"].toObject();
    QJsonArray all = page["elements"].toArray();
    QByteArray third = goldenEntry(2);
    // Byte 8 is the first address byte, and a nonzero value puts the entry in use. With the gap at
    // the third entry closed, the fourth and fifth are reached as well, so the count goes from 2
    // to 5.
    third[8] = 7;
    all[2] = QString::fromLatin1(third.toHex());
    page["elements"] = all;
    records["547"] = page;
    configure({{"param_records", records}});
    ASSERT_EQ(query(547, 1000), 0);
    EXPECT_EQ(answer["Count"].asInt(), 5);
    EXPECT_EQ(answer["IpInfo"].size(), 5u);
    page["elements"] = QJsonArray();
    records["547"] = page;
    configure({{"param_records", records}});
    ASSERT_EQ(query(547, 1000), 0);
    EXPECT_EQ(answer, jsonOf(R"({"Count": 0, "FilterSwitch": 1})"));
}

TEST_F(FilterPages, AWriteChangesTheReadEntriesMarksTheRestEmptyAndSendsThemAll)
{
    ASSERT_EQ(query(547, 1000), 0);
    // "Count" is 9 here on purpose: the two elements of "IpInfo" decide what is written, not this
    // number.
    ASSERT_EQ(set(547, 2000, R"({"FilterSwitch": 0, "Count": 9, "IpInfo": [
        {"IPAddr_0": 1, "IPAddr_1": 2, "IPAddr_2": 3, "IPAddr_3": 4, "Enable": 0},
        {"IPAddr_0": 5, "IPAddr_1": 6, "IPAddr_2": 7, "IPAddr_3": 8, "Enable": 1}]})"),
              0);
    const QJsonObject s = lastFilterSet();
    const QByteArray head = bytesOf(s["input"]);
    ASSERT_EQ(head.size(), 8);
    // The head starts with its own size, 8, followed by the switch in byte 4.
    EXPECT_EQ(word(head, 0), 8u);
    EXPECT_EQ(int(head[4]), 0);
    EXPECT_EQ(head.mid(5), goldenHead(547).mid(5)) << "the switch record's other bytes stay";
    const QJsonArray records = s["records"].toArray();
    ASSERT_EQ(records.size(), 5);
    // Four address bytes at offset 8 and "Enable" at offset 12; the rest of the record must go
    // back as it was read.
    EXPECT_EQ(bytesOf(records[0]).toHex(), patched(goldenEntry(0), {bytesAt(8, QByteArray::fromHex("0102030400"))}).toHex());
    EXPECT_EQ(bytesOf(records[1]).toHex(), patched(goldenEntry(1), {bytesAt(8, QByteArray::fromHex("0506070801"))}).toHex());
    // Entries not named are emptied by zeroing byte 8 alone, the byte a read tests to find the end
    // of the list.
    for (int i = 2; i < 5; ++i)
        EXPECT_EQ(bytesOf(records[i]).toHex(), patched(goldenEntry(i), {u8At(8, 0)}).toHex()) << i;

    // More addresses than the device's list holds: the ones beyond it would
    // be dropped unseen, so the write is refused, names the list and sends
    // nothing.
    ASSERT_EQ(query(547, 1000), 0);
    Json::Value data;
    data["FilterSwitch"] = 1;
    for (int i = 0; i < 6; ++i)
        data["IpInfo"].append(parse(R"({"IPAddr_0": 9, "Enable": 1})"));
    // Counting sets before and after tells a refusal made by the page from one made by the device.
    const int before = sets().size();
    EXPECT_EQ(set(547, 2000, ydw::write_compact(data)), -1);
    EXPECT_EQ(sets().size(), before);
    const Json::Value why = parse(ydw::take_set_refusal());
    EXPECT_EQ(why["key"].asString(), "IpInfo");
    EXPECT_EQ(why["kind"].asString(), "entries");
    EXPECT_EQ(why["value"].asInt(), 6);
    EXPECT_EQ(why["max"].asInt(), 5);
    // Cut from six to five, the same data fits exactly, and the last record must then carry the 9
    // in its first address byte.
    data["IpInfo"].resize(5);
    ASSERT_EQ(set(547, 2000, ydw::write_compact(data)), 0) << "as many as it holds";
    EXPECT_EQ(bytesOf(lastFilterSet()["records"].toArray()[4]).mid(8, 1), QByteArray::fromHex("09"));
    for (const char *bad : {"null", "{\"IpInfo\"", R"({"IpInfo": {}})", R"({"IpInfo": [{"Enable": "on"}]})"})
        EXPECT_EQ(set(547, 2000, bad), -1) << bad;
    // A refusal by the device is -18 for sets and reads alike. It is cleared again below before
    // the plain failure is switched on, which answers -1.
    configure({{"param_refuse", QJsonArray{547}}});
    EXPECT_EQ(set(547, 2000, "{}"), -18);
    EXPECT_EQ(query(547, 1000), -18);
    EXPECT_EQ(query(547, 900, "{}"), -18);
    configure({{"param_refuse", QJsonArray{}}, {"param_fail", QJsonArray{547}}});
    EXPECT_EQ(query(547, 1000), -1);
}

// The filter (a switch record and its entries) and the lists under a device
// that delivers in part, and a set for another device than the one read.
TEST_F(FilterPages, PartialReadsAndReadsOfAnotherDeviceLeaveNothingToSend)
{
    expectPartialAndOtherDevice(547, 547, R"({"FilterSwitch": 1})");
    expectPartialAndOtherDevice(863, 863, "{}");
}

TEST_F(FilterPages, ListsCarryAllSixtyFourEntriesBothWays)
{
    ASSERT_EQ(query(863, 1000), 0);
    EXPECT_EQ(answer["EnableIPFilter"].asInt(), 1);
    EXPECT_EQ(answer["ChooseIPFilter"].asInt(), 2);
    EXPECT_EQ(answer["RestrictedType"].asInt(), 3);
    EXPECT_EQ(answer["BlacklistCount"].asUInt(), 2u);
    EXPECT_EQ(answer["WhitelistCount"].asUInt(), 1u);
    // The counts above are 2 and 1, but here they do not shorten the arrays: all 64 entries are
    // answered, unlike the list of page 547.
    ASSERT_EQ(answer["Blacklist"].size(), 64u);
    ASSERT_EQ(answer["Whitelist"].size(), 64u);
    EXPECT_EQ(answer["Blacklist"][63]["StartIPAddress"][0].asInt(), 63);
    // The last byte of the last entry, 63 + 15 + 100 = 178, shows that no entry or address byte is
    // skipped on the way.
    EXPECT_EQ(answer["Blacklist"][63]["EndIPAddress"][15].asInt(), (63 + 15 + 100) % 256);
    EXPECT_EQ(answer["Whitelist"][1]["IPType"].asInt(), 2);
    ASSERT_EQ(query(863, 1200), 0);
    EXPECT_EQ(answer["WhitelistCount"].asUInt(), 0u) << "the device's defaults";
    EXPECT_TRUE(queries().last().toObject()["default"].toBool());

    // A write without "Whitelist" stores zeros in all its entries.
    ASSERT_EQ(query(863, 1000), 0);
    Json::Value data = answer;
    data.removeMember("Whitelist");
    data["BlacklistCount"] = 64;
    // Four numbers for a 16-byte address: the twelve bytes not given are expected as zeros.
    data["Blacklist"][0]["StartIPAddress"] = parse("[10, 0, 0, 1]");
    data["Blacklist"][0]["IPType"] = 4;
    ASSERT_EQ(set(863, 2000, ydw::write_compact(data)), 0);
    const QByteArray out = sent(863);
    // Offset 8 is the blacklist count and 16 the first blacklist entry; its type byte follows two
    // 16-byte addresses, 16 + 32 = 48.
    std::vector<Patch> patches{u32At(8, 64), bytesAt(16, QByteArray::fromHex("0a000001000000000000000000000000")), u8At(48, 4)};
    QByteArray want = patched(goldenHead(863), patches);
    for (int i = 0; i < 64; ++i)
        want.replace(2576 + 40 * i, 33, QByteArray(33, '\0'));
    EXPECT_EQ(out.toHex(), want.toHex()) << differences(out, want);
    for (const char *bad : {"null", "[", R"({"Blacklist": [{"IPType": -1}]})", R"({"Whitelist": 3})"})
        EXPECT_EQ(set(863, 2000, bad), -1) << bad;
    // The order matters: after a refused read the set fails in the page with -1. Only after a good
    // read does a set get as far as the device, whose refusal is then -18.
    configure({{"param_refuse", QJsonArray{863}}});
    EXPECT_EQ(query(863, 1000), -18) << "a refusal brings no lists to show";
    EXPECT_EQ(set(863, 2000, "{}"), -1) << "nothing read to write into";
    configure({{"param_refuse", QJsonArray{}}});
    ASSERT_EQ(query(863, 1000), 0);
    configure({{"param_refuse", QJsonArray{863}}});
    EXPECT_EQ(set(863, 2000, "{}"), -18);
}

} // namespace
