#include "paramcodec.h"

#include "ydjson.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace paramcodec {

namespace {

constexpr int64_t kInt32Min = -2147483648LL;
constexpr int64_t kUInt32Max = 4294967295LL;

uint64_t loadBits(const uint8_t *p, unsigned width)
{
    uint64_t v = 0;
    std::memcpy(&v, p, width); // little-endian host, as the records are
    return v;
}

void storeBits(uint8_t *p, unsigned width, uint64_t v) { std::memcpy(p, &v, width); }

int64_t signExtend(uint64_t v, unsigned width)
{
    if (width >= 8)
        return int64_t(v);
    const unsigned shift = 64 - 8 * width;
    return int64_t(v << shift) >> shift;
}

bool isSigned(Kind k) { return k == Kind::I8 || k == Kind::I16 || k == Kind::I32 || k == Kind::I64; }

thread_local Refusal t_refusal;

// A value the field's bytes hold whole: what the field renders, signed or
// not (a device word shown signed may be written back as read). Anything
// else would reach the device as its low bits, another value than the one
// given.
bool holds(const Field &f, unsigned width, int64_t bits)
{
    if (width >= 8)
        return true;
    const int64_t span = int64_t(1) << (8 * width);
    if (bits >= -span / 2 && bits < span)
        return true;
    // Told in the range the field shows its values in.
    const bool signedShown = f.show == Show::Natural ? isSigned(f.kind) : f.show == Show::Signed;
    return inFieldRange(f.key, bits, signedShown ? -span / 2 : 0, signedShown ? span / 2 - 1 : span - 1);
}

Json::Value readValue(const Field &f, const uint8_t *p)
{
    switch (f.kind) {
    case Kind::Text:
        return readText(p, f.width);
    case Kind::F32: {
        float x;
        std::memcpy(&x, p, 4);
        return roundToDecimals(double(x), 4);
    }
    case Kind::U64:
        return f.show == Show::Signed ? Json::Value(Json::Int64(loadBits(p, 8))) : Json::Value(Json::UInt64(loadBits(p, 8)));
    case Kind::I64:
        return f.show == Show::Unsigned ? Json::Value(Json::UInt64(loadBits(p, 8))) : Json::Value(Json::Int64(loadBits(p, 8)));
    default:
        break;
    }
    const uint64_t bits = loadBits(p, f.width);
    const bool signedOut = f.show == Show::Natural ? isSigned(f.kind) : f.show == Show::Signed;
    if (signedOut)
        return Json::Value(Json::Int64(signExtend(bits, f.width)));
    return Json::Value(Json::UInt64(bits));
}

// The member `key` of `obj`; null when it is missing or null.
const Json::Value *member(const Json::Value &obj, const char *key) { return ydjson::present(obj, key); }

const Json::Value *entry(const Json::Value *arr, Json::ArrayIndex i)
{
    if (!arr || i >= arr->size())
        return nullptr;
    const Json::Value &v = (*arr)[i];
    return v.isNull() ? nullptr : &v;
}

// The value the field holds now, as it is shown.
int64_t heldValue(const Field &f, const uint8_t *p)
{
    const uint64_t bits = loadBits(p, f.width);
    const bool signedShown = f.show == Show::Natural ? isSigned(f.kind) : f.show == Show::Signed;
    return signedShown ? signExtend(bits, f.width) : int64_t(bits);
}

// A value in the field's own range, or the one the device holds (a device
// that keeps an odd value still takes the other settings of the page).
bool inOwnRange(const Field &f, const uint8_t *p, int64_t value)
{
    if (f.most < f.least || (value >= f.least && value <= f.most) || value == heldValue(f, p))
        return true;
    return inFieldRange(f.key, value, f.least, f.most);
}

bool writeValue(const Field &f, const Json::Value *v, uint8_t *p)
{
    if (f.kind == Kind::Text) {
        if (v && !v->isString())
            return false;
        const std::string text = v ? v->asString() : std::string();
        // A setting cut to its field is another one than the one given (a
        // mail server's name without its last letter), and a full field has
        // no end the device can find.
        if (f.uncutText && !textFits(f.key, text, f.width, p))
            return false;
        writeText(p, f.width, text);
        return true;
    }
    if (f.kind == Kind::F32 || f.conversion == Conv::Real) {
        double d;
        if (!convertReal(v, d))
            return false;
        if (f.kind == Kind::F32) {
            if (std::fabs(d) > double(std::numeric_limits<float>::max()))
                return false; // no float holds it
            const float x = float(d);
            std::memcpy(p, &x, 4);
        } else {
            if (!(d > -9223372036854775808.0 && d < 9223372036854775808.0))
                return false; // beyond any integer field
            if (!holds(f, f.width, int64_t(d)) || !inOwnRange(f, p, int64_t(d)))
                return false;
            storeBits(p, f.width, uint64_t(int64_t(d)));
        }
        return true;
    }
    int64_t bits;
    if (!convert(v, f.conversion, bits) || !holds(f, f.width, bits) || !inOwnRange(f, p, bits))
        return false;
    storeBits(p, f.width, uint64_t(bits));
    return true;
}

// The entries of a field at this call: its own count, or the limit it names.
// -1 on write when the limit exceeds the field.
int32_t entryCount(const Field &f, const Limits &limits, bool forWrite)
{
    if (f.shape == Shape::Scalar)
        return 1;
    if (f.from == CountFrom::Fixed)
        return f.count;
    const int32_t l = limits.limit[f.from == CountFrom::Limit0 ? 0 : 1];
    if (l < 0)
        return f.count;
    if (l > f.count)
        return forWrite ? -1 : f.count;
    return l;
}

void renderField(const Field &f, const uint8_t *rec, int32_t n, Json::Value &out)
{
    const uint8_t *base = rec + f.offset;
    const uint32_t step = f.entryStride();
    switch (f.shape) {
    case Shape::Scalar:
        out[f.key] = readValue(f, base);
        return;
    case Shape::Array:
    case Shape::Texts: {
        Json::Value arr(Json::arrayValue);
        for (int32_t i = 0; i < n; ++i)
            arr.append(readValue(f, base + i * step));
        out[f.key] = arr;
        return;
    }
    case Shape::Items: {
        Json::Value arr(Json::arrayValue);
        for (int32_t i = 0; i < n; ++i) {
            Json::Value o(Json::objectValue);
            o["item"] = readValue(f, base + i * step);
            arr.append(o);
        }
        out[f.key] = arr;
        return;
    }
    case Shape::Grid: {
        Json::Value rows(Json::arrayValue);
        for (int32_t g = 0; g < n; ++g) {
            Json::Value row(Json::arrayValue);
            for (uint32_t k = 0; k < f.cols; ++k)
                row.append(readValue(f, base + (g * f.cols + k) * step));
            rows.append(row);
        }
        out[f.key] = rows;
        return;
    }
    case Shape::Segments: {
        static const char *const keys[] = {"x1", "y1", "x2", "y2"};
        Json::Value arr(Json::arrayValue);
        for (int32_t i = 0; i < n; ++i) {
            const uint8_t *s = base + i * step;
            // A segment the device marks unused (x1 below 0) reads as zeros.
            const bool unused = int16_t(loadBits(s, 2)) < 0;
            Json::Value o(Json::objectValue);
            for (int c = 0; c < 4; ++c)
                o[keys[c]] = unused ? 0 : int(int16_t(loadBits(s + 2 * c, 2)));
            arr.append(o);
        }
        out[f.key] = arr;
        return;
    }
    }
}

bool writeField(const Field &f, const Json::Value *v, uint8_t *rec, int32_t n)
{
    uint8_t *base = rec + f.offset;
    const uint32_t step = f.entryStride();
    if (f.shape == Shape::Scalar)
        return writeValue(f, v, base);
    if (v && !v->isArray())
        return false;
    const Json::ArrayIndex given = v ? v->size() : 0;
    if (f.fill == Fill::Given && given > f.entries() / (f.shape == Shape::Grid ? f.cols : 1))
        return false; // more entries than the field holds
    const int32_t last = f.fill == Fill::Given ? std::min<int32_t>(n, int32_t(given)) : n;
    switch (f.shape) {
    case Shape::Scalar:
        return true;
    case Shape::Array:
    case Shape::Texts:
        for (int32_t i = 0; i < last; ++i)
            if (!writeValue(f, entry(v, Json::ArrayIndex(i)), base + i * step))
                return false;
        return true;
    case Shape::Items:
        for (int32_t i = 0; i < last; ++i) {
            const Json::Value *e = entry(v, Json::ArrayIndex(i));
            if (e && !e->isObject())
                return false;
            if (!writeValue(f, e ? member(*e, "item") : nullptr, base + i * step))
                return false;
        }
        return true;
    case Shape::Grid:
        for (int32_t g = 0; g < last; ++g) {
            const Json::Value *row = entry(v, Json::ArrayIndex(g));
            if (row && !row->isArray())
                return false;
            for (uint32_t k = 0; k < f.cols; ++k)
                if (!writeValue(f, entry(row, k), base + (g * f.cols + k) * step))
                    return false;
        }
        return true;
    case Shape::Segments: {
        static const char *const keys[] = {"x1", "y1", "x2", "y2"};
        for (int32_t i = 0; i < last; ++i) {
            const Json::Value *e = entry(v, Json::ArrayIndex(i));
            if (e && !e->isObject())
                return false;
            for (int c = 0; c < 4; ++c) {
                int64_t bits;
                if (!convert(e ? member(*e, keys[c]) : nullptr, Conv::Integer, bits) || !holds(f, 2, bits))
                    return false;
                storeBits(base + i * step + 2 * c, 2, uint64_t(bits));
            }
        }
        return true;
    }
    }
    return true;
}

} // namespace

void render(const Table &table, const void *record, size_t size, Json::Value &out, const Limits &limits)
{
    if (!record)
        return;
    if (!out.isObject())
        out = Json::Value(Json::objectValue);
    const auto *rec = static_cast<const uint8_t *>(record);
    for (size_t i = 0; i < table.count; ++i) {
        const Field &f = table.fields[i];
        if (f.access == Access::WriteOnly || f.end() > size)
            continue;
        const int32_t n = entryCount(f, limits, false);
        if (f.gateShown && n <= f.minShown)
            continue;
        renderField(f, rec, n, out);
    }
}

bool write(const Table &table, const Json::Value &obj, void *record, size_t size, const Limits &limits)
{
    if (!record || !(obj.isObject() || obj.isNull()))
        return false;
    // Into a copy, so that a value refused half way leaves the record whole.
    std::vector<uint8_t> copy(static_cast<uint8_t *>(record), static_cast<uint8_t *>(record) + size);
    for (size_t i = 0; i < table.count; ++i) {
        const Field &f = table.fields[i];
        if (f.access == Access::ReadOnly)
            continue;
        if (f.end() > size)
            return false;
        const Json::Value *v = member(obj, f.key);
        if (f.access == Access::Optional && !v)
            continue;
        const int32_t n = entryCount(f, limits, true);
        if (n < 0)
            return false; // a count beyond the field's room
        if (f.gateWritten && n <= f.minWritten)
            continue;
        if (!writeField(f, v, copy.data(), n))
            return false;
    }
    std::memcpy(record, copy.data(), size);
    return true;
}

bool convert(const Json::Value *v, Conv conv, int64_t &bits)
{
    if (!v || v->isNull()) {
        bits = 0;
        return true;
    }
    if (v->isBool()) {
        bits = v->asBool() ? 1 : 0;
        return true;
    }
    switch (v->type()) {
    case Json::intValue: {
        const int64_t n = v->asLargestInt();
        if (conv == Conv::Number || conv == Conv::Real) {
            bits = n;
            return true;
        }
        if (n < (conv == Conv::Unsigned ? 0 : kInt32Min) || n > kUInt32Max)
            return false;
        bits = n;
        return true;
    }
    case Json::uintValue: {
        const uint64_t n = v->asLargestUInt();
        if (conv == Conv::Number || conv == Conv::Real) {
            bits = int64_t(n);
            return true;
        }
        if (n > uint64_t(kUInt32Max))
            return false;
        bits = int64_t(n);
        return true;
    }
    case Json::realValue: {
        const double d = v->asDouble();
        double lo, hi;
        switch (conv) {
        case Conv::Integer:
            lo = double(kInt32Min) - 1;
            hi = 2147483648.0;
            break;
        case Conv::Unsigned:
            lo = -1;
            hi = 4294967296.0;
            break;
        default:
            lo = -9223372036854775808.0 - 1025;
            hi = 9223372036854775808.0;
            break;
        }
        if (!(d > lo && d < hi))
            return false;
        bits = int64_t(d); // toward zero
        return true;
    }
    default:
        return false; // a text, an array or an object
    }
}

bool convertReal(const Json::Value *v, double &out)
{
    if (!v || v->isNull()) {
        out = 0;
        return true;
    }
    if (v->isBool()) {
        out = v->asBool() ? 1 : 0;
        return true;
    }
    if (!v->isNumeric())
        return false;
    out = v->asDouble();
    return std::isfinite(out);
}

std::string readText(const void *field, size_t width)
{
    const auto *p = static_cast<const unsigned char *>(field);
    const void *nul = std::memchr(p, 0, width);
    const size_t n = nul ? size_t(static_cast<const unsigned char *>(nul) - p) : width;
    static const char replacement[] = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(n);
    size_t i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        bool ok = len != 0 && i + len <= n;
        for (size_t k = 1; ok && k < len; ++k)
            ok = (p[i + k] & 0xC0) == 0x80;
        if (ok && len > 1) {
            // No overlong forms, surrogates or code points beyond U+10FFFF.
            uint32_t cp = c & (0x7F >> len);
            for (size_t k = 1; k < len; ++k)
                cp = cp << 6 | (p[i + k] & 0x3F);
            static const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
            ok = cp >= least[len] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        }
        if (ok) {
            out.append(reinterpret_cast<const char *>(p + i), len);
            i += len;
        } else {
            out += replacement;
            ++i;
        }
    }
    return out;
}

void writeText(void *field, size_t width, const std::string &text)
{
    std::memset(field, 0, width);
    size_t n = std::min(width, text.size());
    // A text longer than its field is cut before the character the field's
    // end would split: the device shows (and gives back) whole characters.
    // (A character has at most three continuation bytes.)
    const auto continuation = [&text](size_t i) { return (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80; };
    if (n < text.size())
        for (size_t back = 0; back < 3 && n > 0 && continuation(n); ++back)
            --n;
    std::memcpy(field, text.data(), n);
}

namespace {

bool noteRefusal(const char *key, Refused kind, int64_t value, int64_t least, int64_t most)
{
    t_refusal.key = key ? key : "";
    t_refusal.kind = kind;
    t_refusal.value = value;
    t_refusal.least = least;
    t_refusal.most = most;
    return false;
}

} // namespace

bool inFieldRange(const char *key, int64_t value, int64_t least, int64_t most)
{
    return (value >= least && value <= most) || noteRefusal(key, Refused::Range, value, least, most);
}

bool textFits(const char *key, const std::string &text, size_t width, const void *held)
{
    if (text.size() < width || (held && text.size() == width && std::memcmp(held, text.data(), width) == 0))
        return true;
    return noteRefusal(key, Refused::Text, int64_t(text.size()), 0, width ? int64_t(width) - 1 : 0);
}

bool entriesFit(const char *key, int64_t count, int64_t most)
{
    return count <= most || noteRefusal(key, Refused::Entries, count, 0, most);
}

Json::Value refusalJson(const Refusal &r)
{
    static const char *const kinds[] = {"range", "text", "entries"};
    Json::Value why(Json::objectValue);
    why["key"] = r.key;
    why["kind"] = kinds[size_t(r.kind)];
    why["value"] = Json::Int64(r.value);
    why["min"] = Json::Int64(r.least);
    why["max"] = Json::Int64(r.most);
    return why;
}

const Refusal &lastRefusal() { return t_refusal; }

void clearRefusal() { t_refusal = Refusal(); }

double roundToDecimals(double x, int n)
{
    const double e = x >= 0 ? 1e-7 : -1e-7;
    const double scale = std::pow(10.0, n);
    return std::floor((x + 5 / std::pow(10.0, n + 1)) * scale + e) / scale;
}

} // namespace paramcodec
