#pragma once
// The one codec of the parameter pages. A page describes each record as a
// table of fields (offset, width, sign, JSON key, conversion); `render`
// turns a record into JSON members and `write` turns JSON members back into
// the record. Tables are constexpr, so a page checks at compile time that
// every field lies inside its record:
//
//   constexpr paramcodec::Field kFields[] = {
//       u32("StructSize", 0).readOnly().shownUnsigned(),
//       u8("IoAlarmSet", 8),
//       u32("RecordChannel", 12).conv(Conv::Number),
//       array(u8("AlarmOutManager", 20), 16).countFrom(CountFrom::Limit0),
//       array(u32("RecordChannel_EX", 40), 8),
//       u8("c2CloudNotify", 39).optional(),
//   };
//   static_assert(paramcodec::fits(kFields, 136), "alarm input record");
//
// Bytes that no field names are never touched, so they go back to the device
// as it sent them. Every read is bounded by the record and every count by its
// field; a value of the wrong JSON kind makes `write` fail with the record
// unchanged, before anything is sent.

#include <json/json.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace paramcodec {

// How a field is stored.
enum class Kind : uint8_t { U8, I8, U16, I16, U32, I32, U64, I64, F32, Text };

// How a JSON value becomes the field's bits on write.
enum class Conv : uint8_t {
    // A JSON integer (within -2^31 .. 2^32-1); a real in the int32 range is
    // cut toward zero; true 1, false and null 0.
    Integer,
    // The same, but the value must lie in 0 .. 4294967295.
    Unsigned,
    // The value as a double cut toward zero to 64 bits (channel masks up to
    // 4294967295 written as reals).
    Number,
    // A real (float fields: the double narrowed to float, no rounding).
    Real,
};

// How a field's JSON value is laid out.
enum class Shape : uint8_t {
    Scalar,   // one value
    Array,    // [v0, v1, ...], `count` entries `stride` bytes apart
    Items,    // [{"item": v0}, {"item": v1}, ...]
    Grid,     // [[...], [...]]: `count` rows of `cols` values, row after row
    Texts,    // ["text0", "text1", ...]: `count` text fields of `width` bytes
    Segments, // [{"x1","y1","x2","y2"}, ...]: `count` RuleSegment entries
};

enum class Access : uint8_t {
    ReadWrite, // rendered; written, a missing or null key writes 0
    ReadOnly,  // rendered, never written
    Optional,  // rendered; written only when the key is present and not null
    WriteOnly, // written (a missing key writes 0), never rendered
};

// How an array field is written.
enum class Fill : uint8_t {
    All,   // every entry; entries the JSON array lacks write 0
    Given, // as many entries as the JSON array holds; the rest keep their bytes
};

// How an integer field is rendered.
enum class Show : uint8_t { Natural, Unsigned, Signed };

// Where an array's entry count comes from: its own `count`, or one of the
// call's limits (an alarm output count, a point count ...).
enum class CountFrom : uint8_t { Fixed, Limit0, Limit1 };

struct Field {
    const char *key = nullptr;
    uint32_t offset = 0;
    Kind kind = Kind::U8;
    uint16_t width = 1;     // bytes of one value (a text: the field's size)
    Shape shape = Shape::Scalar;
    uint16_t count = 1;     // entries (rows of a grid)
    uint16_t cols = 0;      // values per grid row
    uint16_t stride = 0;    // bytes from one entry to the next; 0: packed
    Conv conversion = Conv::Integer;
    Access access = Access::ReadWrite;
    Fill fill = Fill::All;
    Show show = Show::Natural;
    CountFrom from = CountFrom::Fixed;
    bool gateShown = false;   // rendered only when the entry count is above minShown
    bool gateWritten = false; // written only when the entry count is above minWritten
    uint8_t minShown = 0;
    uint8_t minWritten = 0;
    // The values the setting takes, narrower than its bytes (a port in four
    // bytes); none when most < least.
    int64_t least = 0, most = -1;
    // A text that is refused rather than cut when it does not fit.
    bool uncutText = false;

    constexpr Field readOnly() const { Field f = *this; f.access = Access::ReadOnly; return f; }
    constexpr Field optional() const { Field f = *this; f.access = Access::Optional; return f; }
    constexpr Field writeOnly() const { Field f = *this; f.access = Access::WriteOnly; return f; }
    constexpr Field conv(Conv c) const { Field f = *this; f.conversion = c; return f; }
    constexpr Field shownUnsigned() const { Field f = *this; f.show = Show::Unsigned; return f; }
    constexpr Field shownSigned() const { Field f = *this; f.show = Show::Signed; return f; }
    constexpr Field given() const { Field f = *this; f.fill = Fill::Given; return f; }
    constexpr Field countFrom(CountFrom c) const { Field f = *this; f.from = c; return f; }
    // Written only within lo .. hi, or as the device holds it.
    constexpr Field within(int64_t lo, int64_t hi) const { Field f = *this; f.least = lo; f.most = hi; return f; }
    constexpr Field port() const { return within(0, 65535); }
    // A text written only whole and with its NUL (or as the device holds
    // it): a server's name, an account or a key cut to its field is another
    // setting, where a shown name cut at a whole character is still a name.
    constexpr Field uncut() const { Field f = *this; f.uncutText = true; return f; }
    // Rendered (written) only when the entry count is above `n`.
    constexpr Field shownAbove(uint8_t n) const { Field f = *this; f.gateShown = true; f.minShown = n; return f; }
    constexpr Field writtenAbove(uint8_t n) const { Field f = *this; f.gateWritten = true; f.minWritten = n; return f; }

    constexpr uint32_t entryStride() const
    {
        return stride ? stride : shape == Shape::Segments ? 8u : width;
    }
    constexpr uint32_t entries() const { return shape == Shape::Grid ? uint32_t(count) * cols : count; }
    // One past the field's last byte.
    constexpr uint32_t end() const
    {
        const uint32_t one = shape == Shape::Segments ? 8u : width;
        return entries() == 0 ? offset : offset + (entries() - 1) * entryStride() + one;
    }
};

// ---- declaring fields -----------------------------------------------------------

constexpr Field scalar(const char *key, uint32_t offset, Kind kind, uint16_t width)
{
    Field f;
    f.key = key;
    f.offset = offset;
    f.kind = kind;
    f.width = width;
    return f;
}
constexpr Field u8(const char *key, uint32_t offset) { return scalar(key, offset, Kind::U8, 1); }
constexpr Field i8(const char *key, uint32_t offset) { return scalar(key, offset, Kind::I8, 1); }
constexpr Field u16(const char *key, uint32_t offset) { return scalar(key, offset, Kind::U16, 2); }
constexpr Field i16(const char *key, uint32_t offset) { return scalar(key, offset, Kind::I16, 2); }
constexpr Field u32(const char *key, uint32_t offset) { return scalar(key, offset, Kind::U32, 4); }
constexpr Field i32(const char *key, uint32_t offset) { return scalar(key, offset, Kind::I32, 4); }
constexpr Field u64(const char *key, uint32_t offset) { return scalar(key, offset, Kind::U64, 8); }
constexpr Field i64(const char *key, uint32_t offset) { return scalar(key, offset, Kind::I64, 8); }
// A float32, rendered as roundToDecimals(x, 4), written as a real.
constexpr Field f32(const char *key, uint32_t offset)
{
    return scalar(key, offset, Kind::F32, 4).conv(Conv::Real);
}
// A fixed-size text field of `width` bytes.
constexpr Field text(const char *key, uint32_t offset, uint16_t width)
{
    return scalar(key, offset, Kind::Text, width);
}

// `n` values of the kind of `f`, `stride` bytes apart (0: packed).
constexpr Field array(Field f, uint16_t n, uint16_t stride = 0)
{
    f.shape = Shape::Array;
    f.count = n;
    f.stride = stride;
    return f;
}
// An item array: `n` objects {"item": value}.
constexpr Field items(Field f, uint16_t n, uint16_t stride = 0)
{
    f.shape = Shape::Items;
    f.count = n;
    f.stride = stride;
    return f;
}
// `rows` arrays of `cols` values, packed row after row.
constexpr Field grid(Field f, uint16_t rows, uint16_t cols)
{
    f.shape = Shape::Grid;
    f.count = rows;
    f.cols = cols;
    return f;
}
// `n` text fields of `width` bytes each, packed.
constexpr Field texts(const char *key, uint32_t offset, uint16_t width, uint16_t n)
{
    Field f = text(key, offset, width);
    f.shape = Shape::Texts;
    f.count = n;
    return f;
}
// `n` RuleSegment entries (8 bytes each). Read: an entry whose x1 is
// negative is rendered as four zeros. Written as given, 16 bits per value,
// as many entries as the JSON array holds.
constexpr Field segments(const char *key, uint32_t offset, uint16_t n)
{
    Field f = scalar(key, offset, Kind::I16, 2);
    f.shape = Shape::Segments;
    f.count = n;
    f.fill = Fill::Given;
    return f;
}

// ---- compile-time checks ------------------------------------------------------------

// Every field lies inside a record of `size` bytes.
template <size_t N>
constexpr bool fits(const Field (&table)[N], size_t size)
{
    for (size_t i = 0; i < N; ++i)
        if (table[i].end() > size || table[i].key == nullptr || table[i].width == 0)
            return false;
    return true;
}

// No two fields share a byte (for tables that describe each byte once).
template <size_t N>
constexpr bool disjoint(const Field (&table)[N])
{
    for (size_t i = 0; i < N; ++i)
        for (size_t j = i + 1; j < N; ++j)
            if (table[i].offset < table[j].end() && table[j].offset < table[i].end())
                return false;
    return true;
}

// ---- the codec ----------------------------------------------------------------------

// A table as the codec takes it.
struct Table {
    const Field *fields = nullptr;
    size_t count = 0;
    constexpr Table() = default;
    constexpr Table(const Field *f, size_t n) : fields(f), count(n) {}
    template <size_t N>
    constexpr Table(const Field (&f)[N]) : fields(f), count(N) {}
};

// Counts a call hands to fields declared countFrom(Limit0 / Limit1). A
// negative limit means the field's own count. On render a limit above the
// field's count is cut to it; on write it fails the write.
struct Limits {
    int32_t limit[2] = {-1, -1};
    Limits() = default;
    explicit Limits(int32_t l0, int32_t l1 = -1) : limit{l0, l1} {}
};

// Renders every readable field of `table` from `record` (`size` bytes) into
// the object `out`, beside the members it already has.
void render(const Table &table, const void *record, size_t size, Json::Value &out, const Limits &limits = Limits());

// Writes the members of `obj` named by the writable fields of `table` into
// `record`. `obj` must be an object (null counts as an empty one). False,
// with `record` unchanged, when a value is of the wrong kind or out of its
// conversion's range, an integer does not fit its field's bytes (signed or
// not: a byte takes -128 .. 255) or lies outside the field's `within`
// range (unless it is the value the record holds), an `uncut` text does not
// fit its field with its NUL (unless it is the text the field holds, a full
// field the device wrote), an array member is not an array, or a limit
// exceeds its field. Other texts longer than their field are cut before the
// character its end would split.
bool write(const Table &table, const Json::Value &obj, void *record, size_t size, const Limits &limits = Limits());

// The last value this thread's writes refused because its field cannot hold
// it; an empty key when none since clearRefusal. The set entry tells the
// operator which value it was.
enum class Refused : uint8_t {
    Range,   // `value` is not in least .. most
    Text,    // a text of `value` bytes, the field holds `most`
    Entries, // `value` entries, the device's list holds `most`
};
struct Refusal {
    std::string key;
    Refused kind = Refused::Range;
    int64_t value = 0;
    int64_t least = 0, most = 0;
};
const Refusal &lastRefusal();
void clearRefusal();
// True when `value` lies in least .. most; else notes the refusal of `key`
// (for values a page packs itself, such as two nibbles in a byte).
bool inFieldRange(const char *key, int64_t value, int64_t least, int64_t most);
// True when `text` fits a field of `width` bytes with its NUL, or is the
// whole `held` field (a full field the device wrote, given back as read;
// null: none); else notes the refusal of `key`.
bool textFits(const char *key, const std::string &text, size_t width, const void *held = nullptr);
// True when `count` entries fit a list of `most`; else notes the refusal of
// `key` (entries the device has no room for).
bool entriesFit(const char *key, int64_t count, int64_t most);
// The refusal as the set entry hands it on: {"key", "kind" ("range",
// "text" or "entries"), "value", "min", "max"}.
Json::Value refusalJson(const Refusal &r);

// One JSON value as the bits of a field under `conv` (sign-extended or not
// as the value is; the caller keeps the low bits its field holds). A null
// pointer (a missing key) gives 0. False for a value of the wrong kind or
// range.
bool convert(const Json::Value *v, Conv conv, int64_t &bits);
// A real for a float field: numbers, true/false and null (0).
bool convertReal(const Json::Value *v, double &out);

// The text of a fixed-size field: the bytes up to the first NUL, never past
// `width`; bytes that are not UTF-8 become U+FFFD.
std::string readText(const void *field, size_t width);
// Clears the whole field and copies at most `width` bytes of `text`, never
// the first bytes of a UTF-8 character alone.
void writeText(void *field, size_t width, const std::string &text);

// floor((x + 5 / 10^(n+1)) * 10^n + e) / 10^n with e = 1e-7 (x >= 0) or
// -1e-7, in double: a float 0.3 renders as 0.3.
double roundToDecimals(double x, int n);

} // namespace paramcodec
