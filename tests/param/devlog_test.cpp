// The device log page: the search record built from the request, the
// entries turned into JSON by main type, and searches of the simulated
// device's own log through the parameter entries.

#include "date_text.h"
#include "device_fixture.h"

#include "devlog.h"
#include "parampageregistry.h"
#include "wrapper_context.h"

#include <QJsonArray>

#include <cstring>

using namespace devtest;

namespace {

// ---- entries and the search record ----------------------------------------

struct EntryBytes {
    // Zero-filled, so every byte a case does not set reads as 0 and short texts end in a NUL
    // without one being written.
    unsigned char b[64] = {};
    // Lays down the header that follows the 8 time bytes: level at 8, main type at 9 and the
    // operation as a little-endian word at 12, so 0x1234 is stored as 0x34, 0x12. The setters
    // below return the entry itself, so a whole record can be built in one expression.
    EntryBytes(int mainType, int operation, int level = 0)
    {
        b[9] = uint8_t(mainType);
        b[8] = uint8_t(level);
        b[12] = uint8_t(operation & 0xFF);
        b[13] = uint8_t(operation >> 8);
    }
    EntryBytes &time(int off, int y, int mo, int d, int h, int mi, int s)
    {
        // Member order is byte order: an unused byte, second, minute, hour, day, month, then the
        // year in the last two bytes. The copy of 8 relies on the struct having no padding.
        const LogTime t{0, uint8_t(s), uint8_t(mi), uint8_t(h), uint8_t(d), uint8_t(mo), uint16_t(y)};
        std::memcpy(b + off, &t, 8);
        return *this;
    }
    EntryBytes &text(int off, const std::string &t)
    {
        // Copies the characters without a terminating NUL. A text shorter than its field is ended
        // by the zeros already there, one that fills it runs on into the next field. The caller
        // keeps off plus the length within 64.
        std::memcpy(b + off, t.data(), t.size());
        return *this;
    }
    EntryBytes &u32(int off, uint32_t v)
    {
        std::memcpy(b + off, &v, 4);
        return *this;
    }
    EntryBytes &byte(int off, uint8_t v)
    {
        b[off] = v;
        return *this;
    }
};

std::vector<std::string> keys(const Json::Value &o)
{
    std::vector<std::string> out = o.getMemberNames();
    // Sorted so that the comparison with a literal list does not depend on the order in which the
    // members are returned.
    std::sort(out.begin(), out.end());
    return out;
}

TEST(DevlogEntries, TheTypeSpecificPartFollowsTheMainType)
{
    using K = std::vector<std::string>;
    // Offsets from 16 on mean different things for each main type: the address text, for example,
    // starts at 44 for type 0, 32 for type 1, 40 for type 3 and 48 for types 4 to 6.
    const struct {
        const char *name;
        EntryBytes entry;
        Json::Value info; // every key of "LogInfo" but "MaxSize"
    } cases[] = {
        {"system", EntryBytes(0, 1).text(16, "admin").time(28, 2024, 5, 1, 1, 2, 3).time(36, 2024, 5, 1, 4, 5, 6)
                                   .text(44, "10.0.0.9"),
         [] { Json::Value v; v["UserName"] = "admin"; v["TimeSrc"] = "2024-05-01 01:02:03";
              v["TimeDst"] = "2024-05-01 04:05:06"; v["IPaddr"] = "10.0.0.9"; return v; }()},
        {"operation", EntryBytes(1, 2).text(16, "operator").text(32, "192.168.1.20"),
         [] { Json::Value v; v["UserName"] = "operator"; v["IPaddr"] = "192.168.1.20"; return v; }()},
        {"alarm", EntryBytes(2, 3).u32(16, 7).byte(20, 1),
         [] { Json::Value v; v["ChnID"] = 7u; v["Record"] = 1u; return v; }()},
        {"account", EntryBytes(3, 4).text(16, "admin").text(28, "guest").text(40, "::1"),
         [] { Json::Value v; v["UserName"] = "admin"; v["DstUser"] = "guest"; v["IPaddr"] = "::1"; return v; }()},
        {"record", EntryBytes(4, 5).text(16, "admin").time(32, 2024, 5, 1, 8, 0, 0).time(40, 2024, 5, 1, 9, 30, 0)
                                   .text(48, "10.1.1.1"),
         [] { Json::Value v; v["UserName"] = "admin"; v["StartTime"] = "2024-05-01 08:00:00";
              v["EndTime"] = "2024-05-01 09:30:00"; v["IPaddr"] = "10.1.1.1"; return v; }()},
        {"storage", EntryBytes(5, 6).text(16, "admin").u32(28, 3000000000u).text(32, "WD-123").byte(47, 0xFE)
                                    .text(48, "10.2.2.2"),
         [] { Json::Value v; v["UserName"] = "admin"; v["HddID"] = 3000000000u; v["SeriorNo"] = "WD-123";
              // Byte 47 holds 0xFE and is expected as -2, so the result is read as a signed byte.
              // The disk number 3000000000 is above the range of a signed 32-bit integer and has
              // to come out unsigned.
              v["Result"] = -2; v["IPaddr"] = "10.2.2.2"; return v; }()},
        {"type 6", EntryBytes(6, 7).text(16, "admin").byte(32, 1).text(48, "10.3.3.3"),
         [] { Json::Value v; v["UserName"] = "admin"; v["Record"] = 1u; v["IPaddr"] = "10.3.3.3"; return v; }()},
        {"type 9", EntryBytes(9, 8).text(16, "raw"), Json::Value(Json::objectValue)},
    };
    for (const auto &c : cases) {
        const Json::Value e = Devlog::entryJson(c.entry.b, 64);
        EXPECT_EQ(keys(e), (K{"Level", "LogInfo", "MainType", "Operation", "time"})) << c.name;
        Json::Value info = e["LogInfo"];
        ASSERT_TRUE(info.isMember("MaxSize")) << c.name;
        // The std::string constructor stops at the first NUL and substr only cuts afterwards, so a
        // new case must leave a zero byte somewhere between 16 and 63.
        EXPECT_EQ(info["MaxSize"].asString(), std::string(reinterpret_cast<const char *>(c.entry.b + 16)).substr(0, 48))
            << c.name << ": the bytes from 16 as text";
        info.removeMember("MaxSize");
        // Json::Value equality also compares the number type, which is why the expected values are
        // written as 7u or 1u and not as plain ints. Type 9 expects an empty object rather than
        // null, because "MaxSize" was its only member.
        EXPECT_EQ(info, c.info) << c.name;
        EXPECT_EQ(e["MainType"].asUInt(), c.entry.b[9]) << c.name;
    }
    const Json::Value alarm = Devlog::entryJson(EntryBytes(2, 0x1234, 3).time(0, 2024, 12, 31, 23, 59, 58).b, 64);
    EXPECT_EQ(alarm["time"].asString(), "2024-12-31 23:59:58");
    EXPECT_EQ(alarm["Operation"].asUInt(), 0x1234u);
    EXPECT_EQ(alarm["Level"].asUInt(), 3u);
}

TEST(DevlogEntries, FieldsAndEntriesAreNeverReadPastTheirEnd)
{
    // A user name that fills its 12 bytes runs into the next field without a NUL.
    EntryBytes full(3, 1);
    // 16 + 12 = 28, so "guest" begins directly behind the last letter. A reader that looked only
    // for a NUL would return "ABCDEFGHIJKLguest".
    full.text(16, "ABCDEFGHIJKL").text(28, "guest");
    EXPECT_EQ(Devlog::entryJson(full.b, 64)["LogInfo"]["UserName"].asString(), "ABCDEFGHIJKL");

    // A short entry reads as padded with zeros; bytes past 64 are not read.
    EntryBytes shortEntry(2, 9);
    shortEntry.u32(16, 5);
    // With a length of 18 only bytes 16 and 17 of the channel number count. They hold 5 and 0, and
    // the two missing bytes are taken as 0.
    const Json::Value cut = Devlog::entryJson(shortEntry.b, 18);
    EXPECT_EQ(cut["LogInfo"]["ChnID"].asUInt(), 5u & 0xFFFF) << "two bytes of the channel word arrive";
    std::vector<unsigned char> longEntry(80, 'z');
    // Only the 16 header bytes are replaced, giving main type 1. Everything behind them stays 'z'
    // with no NUL, so the text can end only at the 64-byte limit: 64 - 16 = 48 characters.
    std::memcpy(longEntry.data(), EntryBytes(1, 1).b, 16);
    const Json::Value big = Devlog::entryJson(longEntry.data(), 80);
    EXPECT_EQ(big["LogInfo"]["MaxSize"].asString(), std::string(48, 'z'));

    // Bytes that are not UTF-8 do not break the answer's JSON.
    EntryBytes odd(1, 1);
    // The literal is split because a hex escape takes in all hex digits that follow, and a, b and
    // c are hex digits.
    odd.text(16, "\xff\xfe" "abc");
    const std::string answer = Devlog::answer(reinterpret_cast<const char *>(odd.b), 1, 64);
    EXPECT_TRUE(parse(answer).isObject()) << answer;
}

TEST(DevlogEntries, MoreEntriesThanAnyAnswerCanHoldFailTheSearch)
{
    // Entries of one byte: a block of a few MiB would claim millions of
    // entries, each built into a JSON object before the answer is refused
    // as too long.
    const int32_t count = Devlog::kMaxEntries + 1;
    // The buffer really holds count entries of one byte, so the refusal is due to the number of
    // entries and not to missing data.
    const std::vector<char> entries(size_t(count), '\0');
    EXPECT_EQ(Devlog::answer(entries.data(), count, 1), CParamBase::kErr);
    // The same buffer with a count of 3 is accepted, which ties the error above to the limit and
    // not to the one-byte size.
    EXPECT_EQ(parse(Devlog::answer(entries.data(), 3, 1))["logArr"].size(), 3u);
}

TEST(DevlogEntries, TheSearchRecordTakesTheRangeAndTypesFromTheData)
{
    Json::Value data;
    const char *names[] = {"year", "month", "day", "hour", "minute", "second"};
    const int start[] = {2024, 5, 1, 0, 0, 0}, end[] = {2024, 5, 2, 0, 0, 0};
    for (int i = 0; i < 6; ++i) {
        // Suffix 1 marks the start of the range and suffix 2 its end.
        data[std::string(names[i]) + "1"] = start[i];
        data[std::string(names[i]) + "2"] = end[i];
    }
    data["MainType"] = 1;
    data["SubType"] = 0;
    LogQuery q;
    ASSERT_TRUE(Devlog::fillQuery(data, q));
    // Looked at as raw bytes because the device receives the record in this layout: start time in
    // bytes 0 to 7, end time in 8 to 15. The end's day is therefore at 8 + 4 = 12 and its month at
    // 8 + 5 = 13.
    const auto *bytes = reinterpret_cast<const unsigned char *>(&q);
    EXPECT_EQ(bytes[6] | bytes[7] << 8, 2024);
    EXPECT_EQ(bytes[14] | bytes[15] << 8, 2024);
    EXPECT_EQ(bytes[13], 5);
    EXPECT_EQ(bytes[12], 2);
    EXPECT_EQ(q.mainType, 1);
    EXPECT_EQ(bytes[0], 0) << "the unused byte";

    Json::Value bad = data;
    bad["MainType"] = "all";
    EXPECT_FALSE(Devlog::fillQuery(bad, q));
    // A value its field cannot hold would search another time: 70000 is
    // not the year 4464, 256 not the month 0.
    for (const char *key : {"year1", "month2", "SubType"}) {
        Json::Value over = data;
        // 70000 - 65536 gives the 4464 named above, and 256 leaves 0 in one byte. 40000 would fit
        // an unsigned 16-bit word, so the limit expected for "SubType" is lower than that.
        over[key] = std::string(key) == "year1" ? 70000 : std::string(key) == "month2" ? 256 : 40000;
        EXPECT_FALSE(Devlog::fillQuery(over, q)) << key;
    }
    Json::Value sparse;
    sparse["MainType"] = 255;
    // q was filled with the year 2024 earlier in this test, so reading 0 below shows that absent
    // keys overwrite old values instead of leaving them.
    ASSERT_TRUE(Devlog::fillQuery(sparse, q)) << "missing values write 0";
    EXPECT_EQ(q.start.year, 0);
    EXPECT_EQ(q.mainType, 255);
}

// ---- searches of the simulated device --------------------------------------

QJsonObject timeObject(const QDateTime &t)
{
    // The key names are those of the search request without the 1 or 2, which lets request() build
    // its keys from this object.
    return {{"year", t.date().year()}, {"month", t.date().month()}, {"day", t.date().day()},
            {"hour", t.time().hour()}, {"minute", t.time().minute()}, {"second", t.time().second()}};
}

QJsonObject logEntry(int mainType, int operation, const QDateTime &when, const QJsonObject &sub = {})
{
    // The simulated device expects the time nested twice, as "time" inside "time".
    return {{"MainType", mainType}, {"Operation", operation}, {"time", QJsonObject{{"time", timeObject(when)}}},
            {"SubInfo", sub}};
}

class DevlogSearch : public SimDevice {
protected:
    // Does not start the simulator: each test passes its own "device_logs" to startSim and logs in
    // afterwards.
    void SetUp() override { param_install(); }
    void TearDown() override
    {
        SimDevice::TearDown();
        // The entries are set through a free function and would outlive the fixture, so they are
        // cleared once the device is down.
        ydw::set_param_entries(nullptr, nullptr);
    }

    // The request of a search over [from, to] for a main type.
    static std::string request(const QDateTime &from, const QDateTime &to, int mainType)
    {
        Json::Value data;
        const QDateTime ends[] = {from, to};
        for (int i = 0; i < 2; ++i) {
            const QJsonObject t = timeObject(ends[i]);
            for (auto it = t.begin(); it != t.end(); ++it)
                data[it.key().toStdString() + std::to_string(i + 1)] = it.value().toInt();
        }
        data["MainType"] = mainType;
        data["SubType"] = 0;
        Json::Value req;
        req["message"] = Devlog::kMessageId;
        req["type"] = 900;
        // The search data travels as JSON text inside a string member, not as a nested object, so
        // it is parsed separately from the request around it.
        req["data"] = data.toStyledString();
        return req.toStyledString();
    }
    int search(const std::string &req)
    {
        // Refilled with zeros for each search, so no text of an earlier answer can be mistaken for
        // the new one.
        buffer.assign(1 << 20, 0);
        return sdk_query_param(0, context, req.c_str(), buffer.data(), int(buffer.size()));
    }

    std::vector<char> buffer;
    const QDateTime day{QDate(2024, 5, 1), QTime(0, 0)};
};

TEST_F(DevlogSearch, TheDevicesEntriesOfTheRangeAndTypeAreAnswered)
{
    QJsonArray log;
    // Operations 10 to 14 at 01:00 to 05:00, all inside the one-day range searched below.
    for (int i = 0; i < 5; ++i)
        log << logEntry(2, 10 + i, day.addSecs(3600 * (i + 1)), {{"ChnID", i}, {"Record", i % 2}});
    // Stamped 02:00 but appended after the alarms. It is expected at index 5 of the search over
    // every type, so the answer keeps the device's order and is not sorted by time.
    log << logEntry(1, 30, day.addSecs(7200), {{"UserName", "admin"}, {"IPaddr", "10.0.0.5"}});
    log << logEntry(2, 40, day.addDays(3)); // outside the range
    ASSERT_TRUE(startSim({{"device_logs", log}}));
    ASSERT_TRUE(login());

    ASSERT_EQ(search(request(day, day.addDays(1), 2)), 0);
    const Json::Value answer = parse(buffer.data());
    ASSERT_EQ(answer["logArr"].size(), 5u) << buffer.data();
    for (Json::ArrayIndex i = 0; i < 5; ++i) {
        const Json::Value &e = answer["logArr"][i];
        EXPECT_EQ(e["time"].asString(),
                  formatDateTime(day.addSecs(3600 * (i + 1)), "yyyy-MM-dd hh:mm:ss").toStdString());
        EXPECT_EQ(e["Operation"].asInt(), int(10 + i));
        EXPECT_EQ(e["MainType"].asInt(), 2);
        EXPECT_EQ(e["LogInfo"]["ChnID"].asUInt(), i);
        EXPECT_EQ(e["LogInfo"]["Record"].asUInt(), i % 2);
    }
    EXPECT_EQ(std::string(buffer.data()).back(), '\n') << "compact JSON and a line feed";

    // Every type: the operation entry comes too, with its user and address.
    ASSERT_EQ(search(request(day, day.addDays(1), 255)), 0);
    const Json::Value all = parse(buffer.data());
    ASSERT_EQ(all["logArr"].size(), 6u);
    EXPECT_EQ(all["logArr"][5]["LogInfo"]["UserName"].asString(), "admin");
    EXPECT_EQ(all["logArr"][5]["LogInfo"]["IPaddr"].asString(), "10.0.0.5");

    // What the device was asked: the search record's bytes.
    const QJsonArray asked = stats()["log_record_queries"].toArray();
    ASSERT_EQ(asked.size(), 2);
    const QByteArray record = QByteArray::fromHex(asked[0].toObject()["hex"].toString().toLatin1());
    // Two times of 8 bytes each, then 8 more bytes that begin with the main type at 16.
    ASSERT_EQ(record.size(), 24);
    EXPECT_EQ(uint8_t(record[6]) | uint8_t(record[7]) << 8, 2024);
    EXPECT_EQ(uint8_t(record[12]), 2) << "end day";
    EXPECT_EQ(uint8_t(record[16]), 2) << "main type";
    EXPECT_EQ(asked[1].toObject()["MainType"].toInt(), 255);
}

TEST_F(DevlogSearch, NothingFoundAnswersSucAndFailuresAnswerErr)
{
    ASSERT_TRUE(startSim({{"device_logs", QJsonArray{logEntry(0, 1, day.addSecs(60))}}}));
    ASSERT_TRUE(login());
    // Nothing in the range: the page answers "suc", which the caller gets as text.
    ASSERT_EQ(search(request(day.addYears(-1), day.addYears(-1).addDays(1), 255)), 0);
    // The text is not JSON, so it is compared as a string instead of going through parse().
    EXPECT_STREQ(buffer.data(), "suc");
    // A device that hands over a batch of no entries instead: the answer
    // object without "logArr".
    sim.command("sdk", "set", QJsonObject{{"config", QJsonObject{{"device_log_empty_batch", true}}}});
    ASSERT_EQ(search(request(day.addYears(-1), day.addYears(-1).addDays(1), 255)), 0);
    EXPECT_STREQ(buffer.data(), "{}\n");
    sim.command("sdk", "set", QJsonObject{{"config", QJsonObject{{"device_log_empty_batch", false}}}});
    // A data text that is not JSON, or not an object: "err", and the device is not asked.
    const int before = stats()["log_record_queries"].toArray().size();
    // The third text is a valid object but carries a word where the main type's number belongs,
    // which fillQuery refuses.
    for (const char *data : {"not json", "[1, 2]", "{\"MainType\": \"alarm\"}"}) {
        Json::Value req;
        req["message"] = Devlog::kMessageId;
        req["type"] = 900;
        req["data"] = data;
        EXPECT_EQ(search(req.toStyledString()), -1) << data;
    }
    EXPECT_EQ(stats()["log_record_queries"].toArray().size(), before);
    // The device refuses the search.
    sim.command("sdk", "set", QJsonObject{{"config", QJsonObject{{"device_log_query_fail", true}}}});
    // The same range and type would find the entry at 00:01, so the -1 comes from the device's
    // refusal and not from an empty result.
    EXPECT_EQ(search(request(day, day.addDays(1), 255)), -1);
}

TEST_F(DevlogSearch, EntriesOfAnotherSizeAreReadAsSixtyFourBytes)
{
    const QJsonArray log{logEntry(1, 5, day.addSecs(60), {{"UserName", "admin"}, {"IPaddr", "192.168.100.200"}})};
    ASSERT_TRUE(startSim({{"device_logs", log}}));
    ASSERT_TRUE(login());
    // One size above and one below 64. The name at 16 and the operation at 12 lie within both.
    for (int size : {80, 40}) {
        sim.command("sdk", "set", QJsonObject{{"config", QJsonObject{{"device_log_entry_size", size}}}});
        ASSERT_EQ(search(request(day, day.addDays(1), 255)), 0) << size;
        const Json::Value e = parse(buffer.data())["logArr"][0];
        EXPECT_EQ(e["LogInfo"]["UserName"].asString(), "admin") << size;
        // A 40-byte entry ends inside the address field.
        EXPECT_EQ(e["LogInfo"]["IPaddr"].asString(), size >= 64 ? "192.168.100.200" : "192.168.") << size;
        EXPECT_EQ(e["Operation"].asInt(), 5) << size;
    }
}

TEST_F(DevlogSearch, ADeviceNotLoggedInFailsTheSearch)
{
    // Replaces the fixture's context, which search() passes on, with a new one that has had no
    // login.
    context = sdk_create_device_context(0);
    EXPECT_EQ(search(request(day, day.addDays(1), 255)), -1);
}

} // namespace
