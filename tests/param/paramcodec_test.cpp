// The record codec and the shared pieces: what a field table renders from a
// record and writes back, the conversions and their refusals, the bounds of
// counts and texts, and the week slot planes with their day masks.

#include "paramcodec.h"
#include "paramshared.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <array>
#include <cstring>
#include <vector>

using namespace paramcodec;

namespace {

// Neither the parse result nor the error text is looked at, so the literals have to be well
// formed. The length comes from strlen, which means a JSON text cannot hold a raw NUL.
Json::Value codecJson(const char *text)
{
    Json::Value v;
    Json::CharReaderBuilder b;
    std::string err;
    std::unique_ptr<Json::CharReader> r(b.newCharReader());
    r->parse(text, text + std::strlen(text), &v, &err);
    return v;
}

// One field of each shape, laid over 64 bytes. Bytes 5, 23 and 37 to 39 belong to no field, so a
// test can see whether a write strays into a gap. Offsets follow from the widths: Seg starts at 44
// and a segment is four 16-bit numbers, so its second one starts at 52.
constexpr Field kCodecFields[] = {
    u32("Size", 0).readOnly(),
    i8("Signed", 4),
    u16("Word", 6),
    u32("Mask", 8).conv(Conv::Number),
    i32("Level", 12).shownUnsigned(),
    array(u8("Out", 16), 4).countFrom(CountFrom::Limit0).shownAbove(1),
    items(u8("Item", 20), 3),
    grid(u8("Grid", 24), 2, 3),
    text("Name", 30, 6),
    u8("Opt", 36).optional(),
    f32("Ratio", 40),
    segments("Seg", 44, 2),
    array(u8("Given", 60), 3).given(),
    u8("Unsigned", 63).conv(Conv::Unsigned),
};
constexpr size_t kCodecSize = 64;
static_assert(fits(kCodecFields, kCodecSize) && disjoint(kCodecFields), "test record");
// The last field is one byte at 63, so 64 is the smallest size that fits. With 63 the check has to
// fail, which shows that it compares a field's end and not just its offset.
static_assert(!fits(kCodecFields, kCodecSize - 1), "a field past the record's end is caught");

// A record whose bytes all differ: byte i starts as 0xA0 + i, from 0xA0 up to 0xDF, and none is 0.
// A value read from the wrong offset, a byte written by mistake and a zero written on purpose all
// show. put and get copy with memcpy because the byte array promises no alignment for wider types;
// they check no bounds, so off plus the size of T must stay within 64.
struct CodecRecord {
    std::array<uint8_t, kCodecSize> b;
    CodecRecord()
    {
        for (size_t i = 0; i < b.size(); ++i)
            b[i] = uint8_t(0xA0 + i);
    }
    template <class T>
    void put(size_t off, T v) { std::memcpy(b.data() + off, &v, sizeof v); }
    template <class T>
    T get(size_t off) const { T v; std::memcpy(&v, b.data() + off, sizeof v); return v; }
};

TEST(ParamCodec, RendersEachShapeWithItsSign)
{
    CodecRecord r;
    r.put<uint32_t>(0, 64);
    r.put<int8_t>(4, -3);
    // All bits set: the field is signed, but shownUnsigned turns the -1 into 4294967295.
    r.put<int32_t>(12, -1);
    std::memcpy(r.b.data() + 30, "abcdef", 6); // fills its field: no NUL
    // As a double, 0.3f is about 0.3000000119, so the exact comparison with 0.3 below holds only
    // if rendering rounds.
    r.put<float>(40, 0.3f);
    // Only x1 of the first segment is set. Its other three numbers keep the nonzero fill, so the
    // zeros expected below prove that the whole segment is blanked and not merely x1.
    r.put<int16_t>(44, -1); // an unused segment
    r.put<int16_t>(52, 5);
    r.put<int16_t>(54, -7);
    Json::Value out;
    // The limit of 3 reaches Out through countFrom(Limit0); Item and Grid have fixed counts and
    // ignore it.
    render(kCodecFields, r.b.data(), r.b.size(), out, Limits(3));
    EXPECT_EQ(out["Size"].asUInt(), 64u);
    EXPECT_EQ(out["Signed"].asInt(), -3);
    EXPECT_EQ(out["Level"].asUInt(), 4294967295u) << "a signed word shown unsigned";
    EXPECT_EQ(out["Out"].size(), 3u) << "as many outputs as the limit";
    // Item starts at 20, so entry 2 is byte 22 and shows the fill value 0xA0 + 22.
    EXPECT_EQ(out["Item"][2]["item"].asUInt(), 0xA0u + 22);
    // Grid is stored row by row from 24 with three bytes a row: row 1, column 2 is byte 24 + 3 + 2
    // = 29.
    EXPECT_EQ(out["Grid"][1][2].asUInt(), 0xA0u + 29);
    EXPECT_EQ(out["Name"].asString(), "abcdef") << "a full field ends at its width";
    EXPECT_EQ(out["Ratio"].asDouble(), 0.3) << "a float renders rounded to four places";
    EXPECT_EQ(out["Seg"][0], codecJson(R"({"x1":0,"y1":0,"x2":0,"y2":0})")) << "x1 below 0: unused";
    EXPECT_EQ(out["Seg"][1]["x1"].asInt(), 5);
    EXPECT_EQ(out["Seg"][1]["y1"].asInt(), -7);

    // Out has room for 4 and is shown above 1. A limit of -1 means no limit and gives all 4, 0 and
    // 1 hide the key, 2 gives 2 entries, and 200 is cut to 4.
    const struct {
        int32_t limit;
        bool shown;
        size_t entries;
    } limits[] = {{-1, true, 4}, {0, false, 0}, {1, false, 0}, {2, true, 2}, {200, true, 4}};
    for (const auto &l : limits) {
        Json::Value o;
        render(kCodecFields, r.b.data(), r.b.size(), o, Limits(l.limit));
        // isMember has to be asked before o["Out"], because indexing a non-const Json::Value adds
        // the missing key. A key added that way is null and has size 0, which is what the hidden
        // rows expect.
        EXPECT_EQ(o.isMember("Out"), l.shown) << l.limit;
        EXPECT_EQ(o["Out"].size(), l.entries) << l.limit << ": a count beyond the field is cut to it";
    }
}

TEST(ParamCodec, TextsStopAtTheirNulAndNeverPassTheirField)
{
    // The first and last texts are built with an explicit length; in the first, the NUL after "ab"
    // would otherwise end the string and the bytes behind it would never reach the field.
    const struct {
        std::string bytes;
        std::string text;
    } cases[] = {
        {std::string("ab\0cdef", 7), "ab"},
        {"abcdefgh", "abcdef"},
        {"\xC3\xA9t\xC3", "\xC3\xA9t\xEF\xBF\xBD"}, // a sequence cut by the field's end
        {"\xFF" "a", "\xEF\xBF\xBD" "a"},
        {std::string("\xC0\xAF", 2), "\xEF\xBF\xBD\xEF\xBF\xBD"}, // overlong
    };
    for (const auto &c : cases) {
        char field[6] = {};
        // At most 6 bytes are copied, so "abcdefgh" fills the field and leaves no NUL. readText
        // then has to stop at the width it is given.
        std::memcpy(field, c.bytes.data(), std::min(c.bytes.size(), sizeof field));
        EXPECT_EQ(readText(field, sizeof field), c.text) << c.bytes;
    }
    char field[6];
    // Filled with 'z' so that bytes left over behind a short text would show; a field that started
    // as zeros would pass without being cleared.
    std::memset(field, 'z', sizeof field);
    writeText(field, sizeof field, "ab");
    EXPECT_EQ(std::string(field, 6), std::string("ab\0\0\0\0", 6)) << "the whole field is cleared";
    writeText(field, sizeof field, "0123456789");
    EXPECT_EQ(std::string(field, 6), "012345") << "a long text fills the field without a NUL";
}

// A text longer than its field was cut by bytes, mid-character: a Cyrillic
// channel name one byte too long left half a letter on the device (shown
// there broken, and read back as U+FFFD).
TEST(ParamCodec, ALongTextIsCutAtAWholeCharacter)
{
    // The field is 6 bytes wide. Four letters and a two-byte letter make exactly 6 and are kept;
    // five letters and the same one make 7, so the whole letter is dropped and 5 bytes are stored.
    // The four-byte sign fits behind two letters and is dropped behind three.
    const struct {
        const char *name;
        std::string text;
        std::string stored;
    } cases[] = {
        {"a two-byte letter that just fits", "abcd\xC3\xA9" "f", "abcd\xC3\xA9"},
        {"a two-byte letter split", "abcde\xC3\xA9", "abcde"},
        {"a three-byte sign split after its first byte", "abcde\xE2\x82\xAC", "abcde"},
        {"a three-byte sign split after its second byte", "abcd\xE2\x82\xAC", "abcd"},
        {"a four-byte sign that just fits", "ab\xF0\x9F\x98\x80" "x", "ab\xF0\x9F\x98\x80"},
        {"a four-byte sign split", "abc\xF0\x9F\x98\x80", "abc"},
        {"plain letters", "abcdefgh", "abcdef"},
    };
    for (const auto &c : cases) {
        char field[6];
        std::memset(field, 'z', sizeof field);
        writeText(field, sizeof field, c.text);
        // strnlen is bounded by the field because a text of 6 bytes has no NUL to stop at. For a
        // shorter one it also shows that a NUL follows the last whole character, since the field
        // began as all 'z'.
        EXPECT_EQ(std::string(field, strnlen(field, sizeof field)), c.stored) << c.name;
        EXPECT_EQ(readText(field, sizeof field), c.stored) << c.name << ": read back whole";
    }
    // A 21-letter Cyrillic name (42 bytes) in a 40-byte name field keeps 20 letters.
    std::string name;
    // Each letter takes two bytes, so 21 of them make 42; the 40 bytes kept end exactly between
    // two letters.
    for (int i = 0; i < 21; ++i)
        name += "\xD0\x96";
    char chn[40];
    writeText(chn, sizeof chn, name);
    EXPECT_EQ(readText(chn, sizeof chn), name.substr(0, 40));
}

// An integer its field cannot hold went to the device as its low bits: a
// "Record delay time" of 300 became 44 s with success reported. It is
// refused with the record untouched, and the refusal names the key and the
// range the field shows; a value of either sign the bytes hold is written
// (a device word shown signed may come back unsigned).
TEST(ParamCodec, AnIntegerItsFieldCannotHoldIsRefusedAndNamed)
{
    // The range named is the one the field shows, which is narrower than what it accepts. Word
    // names 0 to 65535, yet -1 is written as 0xFFFF (see the table of held values) and the refusal
    // starts only at -32769, which 16 bits cannot hold with either sign. For an array, grid or
    // segment the key is that of the field, such as "Seg" for a bad x1. A real is cut first: 300.5
    // is reported as 300.
    const struct {
        const char *json;
        const char *key;
        int64_t value, least, most;
    } refused[] = {
        {R"({"Word": 70000})", "Word", 70000, 0, 65535},
        {R"({"Word": 65536})", "Word", 65536, 0, 65535},
        {R"({"Word": -32769})", "Word", -32769, 0, 65535},
        {R"({"Signed": 256})", "Signed", 256, -128, 127},
        {R"({"Signed": -129})", "Signed", -129, -128, 127},
        {R"({"Out": [1, 300]})", "Out", 300, 0, 255},
        {R"({"Item": [{"item": 256}]})", "Item", 256, 0, 255},
        {R"({"Grid": [[0, 0, 999]]})", "Grid", 999, 0, 255},
        {R"({"Seg": [{"x1": 70000}]})", "Seg", 70000, -32768, 32767},
        {R"({"Unsigned": 256})", "Unsigned", 256, 0, 255},
        {R"({"Given": [300.5]})", "Given", 300, 0, 255},
        {R"({"Mask": 4294967296.0})", "Mask", 4294967296LL, 0, 4294967295LL},
    };
    for (const auto &c : refused) {
        CodecRecord r;
        const CodecRecord before = r;
        // The refusal outlives the call that noted it, so it is cleared for each row; otherwise a
        // row that notes nothing could pass on the one before it.
        clearRefusal();
        EXPECT_FALSE(write(kCodecFields, codecJson(c.json), r.b.data(), r.b.size())) << c.json;
        EXPECT_EQ(r.b, before.b) << c.json;
        EXPECT_EQ(lastRefusal().key, c.key) << c.json;
        EXPECT_EQ(lastRefusal().value, c.value) << c.json;
        EXPECT_EQ(lastRefusal().least, c.least) << c.json;
        EXPECT_EQ(lastRefusal().most, c.most) << c.json;
    }
    // Here the bits count, not the number: 255 in the signed byte and 65535 in a segment's signed
    // x1 are stored as they are and would read back as -1. In the Out row the second entry is
    // looked at, byte 17, where -128 becomes 0x80.
    const struct {
        const char *json;
        size_t offset, width;
        uint64_t bits;
    } held[] = {
        {R"({"Word": 65535})", 6, 2, 0xFFFF},   {R"({"Word": -1})", 6, 2, 0xFFFF},
        {R"({"Signed": 255})", 4, 1, 0xFF},     {R"({"Signed": -128})", 4, 1, 0x80},
        {R"({"Out": [255, -128]})", 17, 1, 0x80}, {R"({"Seg": [{"x1": 65535}]})", 44, 2, 0xFFFF},
        {R"({"Mask": 4294967295.0})", 8, 4, 0xFFFFFFFF},
    };
    for (const auto &c : held) {
        CodecRecord r;
        clearRefusal();
        ASSERT_TRUE(write(kCodecFields, codecJson(c.json), r.b.data(), r.b.size())) << c.json;
        // Only the field's width is copied into the low bytes, so the rest must already be 0 for
        // the comparison with bits; this relies on a little-endian host, as the records do.
        uint64_t got = 0;
        std::memcpy(&got, r.b.data() + c.offset, c.width);
        EXPECT_EQ(got, c.bits) << c.json;
        EXPECT_TRUE(lastRefusal().key.empty()) << c.json;
    }
    // The nibbles a page packs itself are named the same way.
    clearRefusal();
    // inFieldRange notes the refusal itself, so a page that packs its own nibbles only has to pass
    // the key and the bounds.
    EXPECT_FALSE(inFieldRange("TimeMode", 16, 0, 15));
    EXPECT_EQ(lastRefusal().key, "TimeMode");
    EXPECT_TRUE(inFieldRange("TimeMode", 15, 0, 15));
}

// A setting narrower than its bytes (a port in four) and a text that must
// not be cut (a server, an account) are refused outside what they take, as
// their kind of refusal; what the device itself holds there goes back as
// read, so that a page read and saved unchanged is not refused.
TEST(ParamCodec, ASettingsRangeAndAnUncutTextRefuseAllButWhatTheDeviceHolds)
{
    // Host has 8 bytes but takes 7 characters, as an uncut text keeps room for its NUL; hence the
    // 7 as the most in the refusals. Port takes 0 to 65535 although its four bytes hold more.
    constexpr Field fields[] = {u32("Port", 4).port(), text("Host", 8, 8).uncut(), u8("Level", 16).within(1, 5)};
    const struct {
        const char *json;
        const char *held; // the bytes 4.. of the record before the write
        bool written;
        Refused kind;
        int64_t value, most;
    } cases[] = {
        {R"({"Port": 65535, "Host": "1234567", "Level": 5})", "", true, Refused::Range, 0, 0},
        {R"({"Port": 65536, "Host": "h", "Level": 1})", "", false, Refused::Range, 65536, 65535},
        {R"({"Port": -1, "Host": "h", "Level": 1})", "", false, Refused::Range, -1, 65535},
        {R"({"Port": 80, "Host": "12345678", "Level": 1})", "", false, Refused::Text, 8, 7},
        {R"({"Port": 80, "Host": "123456789", "Level": 1})", "", false, Refused::Text, 9, 7},
        {R"({"Port": 80, "Host": "h", "Level": 6})", "", false, Refused::Range, 6, 5},
        // The device's own values, given back as read.
        {R"({"Port": 70000, "Host": "12345678", "Level": 0})", "70110100" "3132333435363738" "00", true, Refused::Range,
         0, 0},
    };
    for (const auto &c : cases) {
        // Zeros here mean that the rows with no held bytes start from a device holding port 0, an
        // empty host and level 0, none of which equals the values they expect to be refused.
        std::vector<uint8_t> rec(20, 0);
        // Reads held as pairs of hex digits from byte 4 on, up to the end of the string, so the
        // digits must come in even numbers. In the last row 70 11 01 00 is little-endian
        // 0x00011170, or 70000, the next eight bytes fill Host without a NUL, and the final 00
        // lands on Level at 16. All three are outside their limits and are written only because
        // the record already holds them.
        for (size_t i = 0; c.held[2 * i]; ++i)
            rec[4 + i] = uint8_t(std::stoi(std::string(c.held + 2 * i, 2), nullptr, 16));
        const std::vector<uint8_t> before = rec;
        clearRefusal();
        EXPECT_EQ(write(fields, codecJson(c.json), rec.data(), rec.size()), c.written) << c.json;
        // A row that is written must leave no refusal behind; its kind and numbers are not
        // compared.
        if (c.written) {
            EXPECT_TRUE(lastRefusal().key.empty()) << c.json;
            continue;
        }
        EXPECT_EQ(rec, before) << c.json;
        EXPECT_EQ(lastRefusal().kind, c.kind) << c.json;
        EXPECT_EQ(lastRefusal().value, c.value) << c.json;
        EXPECT_EQ(lastRefusal().most, c.most) << c.json;
    }
    // A text not marked uncut is still cut at a whole character.
    constexpr Field name[] = {text("Name", 0, 4)};
    std::vector<uint8_t> rec(4, 0);
    ASSERT_TRUE(write(name, codecJson(R"({"Name": "abcdef"})"), rec.data(), rec.size()));
    EXPECT_EQ(readText(rec.data(), rec.size()), "abcd");
}

TEST(ParamCodec, WritesConvertValuesAndKeepUnnamedBytes)
{
    CodecRecord r;
    const CodecRecord before = r;
    // The limit of 2 makes Out store the first two of its five entries without refusing the rest.
    // Absent parts differ by shape: missing items and grid rows are written as 0, while a missing
    // segment and the missing entries of the given array keep their bytes.
    ASSERT_TRUE(write(kCodecFields,
                      codecJson(R"({"Size": 9, "Signed": -2, "Word": 65535, "Mask": 4294967295.0, "Level": -5,
                                    "Out": [1, 2, 3, 4, 5], "Item": [{"item": 7}, null], "Grid": [[1, 2, 3]],
                                    "Name": "xy", "Ratio": 0.25, "Seg": [{"x1": -4, "y1": 3, "x2": 2, "y2": 1}],
                                    "Given": [5], "Unsigned": 255})"),
                      r.b.data(), r.b.size(), Limits(2)));
    EXPECT_EQ(r.get<uint32_t>(0), before.get<uint32_t>(0)) << "read only";
    EXPECT_EQ(r.get<int8_t>(4), -2);
    EXPECT_EQ(r.b[5], before.b[5]) << "a byte no field names";
    EXPECT_EQ(r.get<uint16_t>(6), 65535);
    EXPECT_EQ(r.get<uint32_t>(8), 0xFFFFFFFFu) << "a mask written as a real";
    EXPECT_EQ(r.get<int32_t>(12), -5);
    EXPECT_EQ(r.b[16], 1);
    EXPECT_EQ(r.b[17], 2);
    EXPECT_EQ(r.b[18], before.b[18]) << "outputs beyond the limit keep their bytes";
    EXPECT_EQ(r.b[20], 7);
    EXPECT_EQ(r.b[21], 0) << "a null item writes 0";
    EXPECT_EQ(r.b[22], 0) << "a missing item writes 0";
    // Byte 27 is the first of the second grid row (24 + 3); the JSON has only one row.
    EXPECT_EQ(r.b[27], 0) << "a missing grid row writes zeros";
    EXPECT_EQ(std::string(reinterpret_cast<char *>(r.b.data() + 30), 6), std::string("xy\0\0\0\0", 6));
    EXPECT_EQ(r.b[36], before.b[36]) << "an optional key that is absent";
    EXPECT_EQ(r.get<float>(40), 0.25f);
    EXPECT_EQ(r.get<int16_t>(44), -4) << "segments are written as they come";
    EXPECT_EQ(r.get<int16_t>(52), before.get<int16_t>(52)) << "segments beyond the array keep their bytes";
    EXPECT_EQ(r.b[60], 5);
    EXPECT_EQ(r.b[61], before.b[61]) << "a given array writes only its entries";
    EXPECT_EQ(r.b[63], 255);

    // A missing key writes 0; null counts as missing.
    ASSERT_TRUE(write(kCodecFields, codecJson(R"({"Opt": null})"), r.b.data(), r.b.size()));
    EXPECT_EQ(r.get<uint16_t>(6), 0);
    EXPECT_EQ(r.b[36], before.b[36]);
    EXPECT_EQ(r.b[19], 0) << "every output without a limit";
}

TEST(ParamCodec, AValueOfTheWrongKindOrRangeLeavesTheRecordUntouched)
{
    // Three sorts of refusal: the wrong JSON kind at the top, in a field or inside an entry; a
    // number too large for its conversion or for a float; and four entries for Given, which has
    // room for three. Unlike Out, a given array is not cut to its room.
    const char *const refused[] = {
        R"({"Word": "7"})", R"({"Word": [7]})", R"({"Word": {}})", R"({"Word": 4294967296})",
        R"({"Word": -2147483649})", R"({"Word": 3e9})", R"({"Unsigned": -1})", R"({"Unsigned": 5e9})",
        R"({"Mask": "all"})", R"({"Mask": 1e30})", R"({"Out": 3})", R"({"Out": ["a"]})", R"({"Item": [3]})",
        R"({"Item": [{"item": "x"}]})", R"({"Grid": [1]})", R"({"Name": 5})", R"({"Ratio": "x"})",
        R"({"Ratio": 1e300})",
        R"({"Seg": [5]})", R"({"Given": [1, 2, 3, 4]})", R"([1])", R"(5)", R"("text")",
    };
    for (const char *text : refused) {
        CodecRecord r;
        const CodecRecord before = r;
        // A valid key first: nothing of it may land either.
        Json::Value v = codecJson(text);
        // Indexing by key is only possible on an object; on the array, number and text rows
        // jsoncpp would fail before write is called. Signed is byte 4, which starts as 0xA4, so a
        // 1 stored before the bad key was found would show.
        if (v.isObject())
            v["Signed"] = 1;
        EXPECT_FALSE(write(kCodecFields, v, r.b.data(), r.b.size())) << text;
        EXPECT_EQ(r.b, before.b) << text;
    }
    CodecRecord r;
    // The empty object is not what fails, since missing keys just write 0. It is the limit of 5
    // over Out's room of 4: render cuts such a count, write refuses it.
    EXPECT_FALSE(write(kCodecFields, codecJson("{}"), r.b.data(), r.b.size(), Limits(5)))
        << "a count beyond the field fails the write";
    EXPECT_TRUE(write(kCodecFields, codecJson(R"({"Word": true, "Level": 2.9, "Mask": -1})"), r.b.data(), r.b.size()));
    EXPECT_EQ(r.get<uint16_t>(6), 1);
    EXPECT_EQ(r.get<int32_t>(12), 2) << "a real is cut toward zero";
    EXPECT_EQ(r.get<uint32_t>(8), 0xFFFFFFFFu);
}

TEST(ParamCodec, RoundingToDecimals)
{
    // The comparison is exact, so the result must be the very double the decimal literal gives. In
    // the last row -0.0 equals 0.0 in the comparison, so the sign of the zero is not checked.
    const struct {
        double in, out;
    } cases[] = {{double(0.3f), 0.3}, {double(-0.3f), -0.3}, {0.12345, 0.1235}, {0, 0}, {double(1.7f), 1.7},
                 {-0.00004, -0.0}};
    for (const auto &c : cases)
        EXPECT_EQ(roundToDecimals(c.in, 4), c.out) << c.in;
}

TEST(ParamShared, DaySlotMasksRoundTripThroughEachPlaneForm)
{
    using namespace paramshared;
    // With every byte at 0x08, a plane that replaces its own bit must leave bit 3 standing, and
    // one that rewrites the slot must clear it.
    std::vector<uint8_t> rec(RecScheduleRecord::kSize, 0x08); // bit 3: a bit no plane here owns
    // A day has 48 slots: the low key carries 0 to 31 and the high key 32 to 47, so 4294967295
    // with 65535 turns on all of them. 8589934593 is 2 to the 33rd plus 1 and keeps just the 1.
    // Days 4 to 6 are left out of the array and count as off.
    const Json::Value week = codecJson(R"([{"NormalLo": 4294967295, "NormalHi": 65535}, {"NormalLo": 1, "NormalHi": 3.9},
                                           null, {"NormalLo": 8589934593}])");
    ASSERT_TRUE(writePlane(rec.data(), rec.size(), RecScheduleRecord::bytePlane(0), week, "NormalLo", "NormalHi",
                           PlaneWrite::ReplaceBit));
    const Json::Value back = renderPlane(rec.data(), rec.size(), RecScheduleRecord::bytePlane(0), "NormalLo", "NormalHi");
    ASSERT_EQ(back.size(), 7u);
    auto day = [&](int d) { return std::make_pair(back[d]["NormalLo"].asUInt(), back[d]["NormalHi"].asUInt()); };
    EXPECT_EQ(day(0), std::make_pair(4294967295u, 65535u)) << "all 48 slots";
    EXPECT_EQ(day(1), std::make_pair(1u, 3u)) << "a real high key is cut";
    EXPECT_EQ(day(2), std::make_pair(0u, 0u)) << "a null day turns its slots off";
    EXPECT_EQ(back[3]["NormalLo"].asUInt(), 1u) << "the low key keeps its low 32 bits";
    EXPECT_EQ(back[6]["NormalLo"].asUInt(), 0u) << "a missing day";
    EXPECT_EQ(rec[RecScheduleRecord::kSlotBytes], 0x09) << "the other bits are kept";
    EXPECT_EQ(rec[RecScheduleRecord::kSlotBytes + 7 * 48], 0x08) << "row 7 is never written";

    // The same plane in slot words, rewritten whole; and a flag grid.
    ASSERT_TRUE(writePlane(rec.data(), rec.size(), RecScheduleRecord::wordPlane(6), week, "NormalLo", "NormalHi",
                           PlaneWrite::RewriteSlot));
    int32_t w;
    std::memcpy(&w, rec.data() + RecScheduleRecord::kSlotWords, 4);
    // The word began as four 0x08 bytes. RewriteSlot leaves nothing but bit 6, 0x40, where
    // ReplaceBit would have kept the old bits.
    EXPECT_EQ(w, 0x40);
    EXPECT_EQ(renderPlane(rec.data(), rec.size(), RecScheduleRecord::wordPlane(6), "NormalLo", "NormalHi"), back);
    std::vector<uint8_t> grid(8 + WeekSlotGrid::kBytes, 0x7E);
    // A flag grid holds a value per slot: 0x3F where the slot is on and 0 where it is off, over
    // the 0x7E fill. The grid starts at byte 8, so the null day 2 begins at 8 + 48 * 2.
    ASSERT_TRUE(writePlane(grid.data(), grid.size(), WeekSlotGrid::flag(8), week, "NormalLo", "NormalHi",
                           PlaneWrite::Value, 0x3F));
    EXPECT_EQ(grid[8], 0x3F);
    EXPECT_EQ(grid[8 + 48 * 2], 0x00);
    EXPECT_EQ(renderPlane(grid.data(), grid.size(), WeekSlotGrid::flag(8), "NormalLo", "NormalHi"), back);

    // Refusals leave the record as it was; a plane past the record is refused.
    const std::vector<uint8_t> kept = rec;
    for (const char *bad : {R"({"NormalLo": 1})", R"([{"NormalLo": "x"}])", R"([5])"})
        EXPECT_FALSE(writePlane(rec.data(), rec.size(), RecScheduleRecord::bytePlane(0), codecJson(bad), "NormalLo",
                                "NormalHi", PlaneWrite::ReplaceBit))
            << bad;
    EXPECT_EQ(rec, kept);
    // The buffer is long enough, but the size passed is not: seven days of 48 one-byte slots need
    // 336 bytes, more than 300 wherever the plane starts. Rendering such a plane gives no days at
    // all instead of seven empty ones.
    EXPECT_FALSE(writePlane(rec.data(), 300, RecScheduleRecord::bytePlane(0), week, "NormalLo", "NormalHi",
                            PlaneWrite::ReplaceBit));
    EXPECT_EQ(renderPlane(rec.data(), 300, RecScheduleRecord::bytePlane(0), "NormalLo", "NormalHi").size(), 0u);
    // The pairs form: ten arrays of 7 numbers.
    ASSERT_TRUE(writePlaneFromPairs(rec.data(), rec.size(), RecScheduleRecord::bytePlane(7), codecJson("[1, 2]"),
                                    codecJson("[0, 1]"), PlaneWrite::ReplaceBit));
    // Day 1 takes its high number from the second array, where the 1 is bit 0 and so slot 32 of
    // that day: byte 48 + 32, bit 7 for plane 7.
    EXPECT_EQ(rec[RecScheduleRecord::kSlotBytes + 48 + 32] & 0x80, 0x80);
    EXPECT_FALSE(writePlaneFromPairs(rec.data(), rec.size(), RecScheduleRecord::bytePlane(7), codecJson("{}"),
                                     codecJson("[]"), PlaneWrite::ReplaceBit));
}

TEST(ParamShared, ChannelWordsItemsAndCapabilities)
{
    using namespace paramshared;
    EXPECT_EQ(channelWord(0), 1u);
    EXPECT_EQ(channelWord(31), 0x80000000u);
    // Channels 0 to 31 are a bit each in one word. Channel 32 has no bit left and comes as 0xFFFF
    // above its number, 0x20.
    EXPECT_EQ(channelWord(32), 0xFFFF0020u);
    // The size counts itself: 4 bytes for it and 32 for the bits. Channel 9 is bit 1 of byte 1,
    // hence the value 2; channel 256 would need a byte 32, one past the last.
    const ChannelMask m = channelMask(9);
    EXPECT_EQ(m.size, 36);
    EXPECT_EQ(m.bits[1], 2);
    EXPECT_EQ(channelMask(256).bits[31], 0) << "a channel beyond the mask sets nothing";
    EXPECT_EQ(allChannels().bits[31], 0xFF);

    const int64_t values[] = {3, 4};
    EXPECT_EQ(itemArray(values, 2), codecJson(R"([{"item": 3}, {"item": 4}])"));
    int64_t v = -1;
    EXPECT_TRUE(itemAt(codecJson(R"([{"item": 3}])"), 0, Conv::Integer, v));
    EXPECT_EQ(v, 3);
    // An index past the end succeeds and sets v to 0, as a missing entry does in a write; v still
    // holds 3 from the call before, so the 0 is really written. A bare number in the list or an
    // object in its place is refused.
    EXPECT_TRUE(itemAt(codecJson(R"([{"item": 3}])"), 5, Conv::Integer, v));
    EXPECT_EQ(v, 0);
    EXPECT_FALSE(itemAt(codecJson("[3]"), 0, Conv::Integer, v));
    EXPECT_FALSE(itemAt(codecJson("{}"), 0, Conv::Integer, v));

    std::vector<uint8_t> rec(20 + 8 * 12, 0);
    // The bitrate is above 2147483647, so a signed reading would turn negative. The entry is
    // copied to place 1 of 8, one 12-byte step behind the 20-byte head, which also checks the
    // stride.
    EncodeCapability cap{10, 30, {0, 0}, 1920, 1080, 4096000000u};
    std::memcpy(rec.data() + 20 + 12, &cap, sizeof cap);
    Json::Value out;
    renderEncodeCapabilities(rec.data(), rec.size(), 20, out);
    EXPECT_EQ(out["ResolutionHight"].size(), 8u);
    EXPECT_EQ(out["ResolutionWidth"][1]["item"].asUInt(), 1920u);
    EXPECT_EQ(out["FrameRateMax"][1]["item"].asUInt(), 30u);
    EXPECT_EQ(out["BitrateRange"][1]["item"].asUInt(), 4096000000u) << "unsigned";
    // A table of no fields still refuses a value that is not an object, so the kind of the whole
    // value is checked apart from the fields.
    EXPECT_FALSE(write(Table(&kAlarmLinkageHead[0], 0), codecJson("5"), rec.data(), rec.size()));
}

} // namespace
