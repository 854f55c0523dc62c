// Conversion of the legacy binary face report into the faces and objects
// messages the AI pages read. The report comes from the device: every length
// in it is checked against the data before it is used.

#include "face_session.h"
#include "wrapper_context.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace ydw {

std::string base64_encode(const unsigned char *data, size_t length)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((length + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= length; i += 3) {
        const uint32_t n = uint32_t(data[i]) << 16 | uint32_t(data[i + 1]) << 8 | data[i + 2];
        out += alphabet[n >> 18 & 63];
        out += alphabet[n >> 12 & 63];
        out += alphabet[n >> 6 & 63];
        out += alphabet[n & 63];
    }
    if (length - i == 1) {
        const uint32_t n = uint32_t(data[i]) << 16;
        out += alphabet[n >> 18 & 63];
        out += alphabet[n >> 12 & 63];
        out += "==";
    } else if (length - i == 2) {
        const uint32_t n = uint32_t(data[i]) << 16 | uint32_t(data[i + 1]) << 8;
        out += alphabet[n >> 18 & 63];
        out += alphabet[n >> 12 & 63];
        out += alphabet[n >> 6 & 63];
        out += '=';
    }
    return out;
}

uint32_t face_time_value(uint16_t yearField, uint8_t month, uint8_t day, uint8_t hour, uint8_t minute, uint8_t second)
{
    uint32_t y = 2000u + yearField;
    uint32_t m = uint32_t(month) - 2u; // wraps below zero, as the formula's unsigned arithmetic does
    if (int32_t(m) <= 0) {
        m += 12u;
        y -= 1u;
    }
    const uint32_t days = y / 4u - y / 100u + y / 400u + 367u * m / 12u + day + 365u * y - 719499u;
    return ((days * 24u + hour) * 60u + minute) * 60u + second;
}

namespace {

constexpr size_t kFixedRead = 112;

uint32_t u32(const unsigned char *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
int32_t i32(const unsigned char *p)
{
    return int32_t(u32(p));
}
uint16_t u16(const unsigned char *p)
{
    return uint16_t(p[0] | p[1] << 8);
}
float f32(const unsigned char *p)
{
    const uint32_t bits = u32(p);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// A float attribute truncated toward zero, then read as a signed byte.
int attributeAt(const unsigned char *fixed, size_t offset)
{
    const float f = f32(fixed + offset);
    if (!std::isfinite(f))
        return 0;
    const double t = std::trunc(double(f));
    const int64_t whole = t >= 9.2e18 ? INT64_MAX : t <= -9.2e18 ? INT64_MIN : int64_t(t);
    return int(int8_t(uint8_t(uint64_t(whole) & 0xff)));
}

// A part of the report: offset and length, or absent.
struct block {
    size_t offset = 0;
    size_t length = 0;
    bool present() const { return length != 0; }
};

struct item {
    unsigned char fixed[kFixedRead] = {0};
    block first, second, feature, fourth;
};

// Reads a block of `declared` bytes at `pos`; absent for 0 or a negative
// length; false when it runs past the data.
bool take_block(int32_t declared, size_t &pos, size_t length, block &out)
{
    out = block{};
    if (declared <= 0)
        return true;
    if (size_t(declared) > length - pos)
        return false;
    out.offset = pos;
    out.length = size_t(declared);
    pos += size_t(declared);
    return true;
}

std::string header_json(int type, unsigned version)
{
    Json::Value h(Json::objectValue);
    h["report type"] = type;
    h["version"] = version;
    return write_styled(h);
}

int object_type(int kind, int sub)
{
    switch (sub) {
    case 0: return kind;
    case 1: return (kind == 3 || kind == 4) ? kind : 7;
    case 2: return kind == 3 ? 5 : kind == 4 ? 6 : 7;
    default: return 7;
    }
}

} // namespace

int convert_face_report(const unsigned char *data, size_t length, const face_message_sink &deliver)
{
    if (!data || length < 11)
        return 0;
    const size_t headerLength = u32(data);
    const int32_t count = i32(data + 4);
    const unsigned version = u16(data + 8);
    const bool scene = data[10] != 0;
    if (headerLength > length || version < 2)
        return 0;
    const int64_t regular = int64_t(count) - (scene ? 1 : 0);
    // Every item needs at least its 4-byte length field: a count the data
    // cannot hold is a short report.
    const int64_t room = int64_t((length - headerLength) / 4);
    if (regular < 0 || regular + (scene ? 1 : 0) > room)
        return 0;

    std::vector<item> items(static_cast<size_t>(regular));
    size_t pos = headerLength;
    for (item &it : items) {
        if (length - pos < 4)
            return 0;
        const size_t fixedLength = u32(data + pos);
        if (fixedLength < 4 || fixedLength > length - pos)
            return 0;
        std::memcpy(it.fixed, data + pos, std::min(fixedLength, kFixedRead));
        pos += fixedLength;
        if (!take_block(i32(it.fixed + 8), pos, length, it.first) ||
            !take_block(i32(it.fixed + 12), pos, length, it.second))
            return 0;
        if (version >= 3 && !take_block(i32(it.fixed + 64), pos, length, it.feature))
            return 0;
        if (version >= 4 && !take_block(i32(it.fixed + 68), pos, length, it.fourth))
            return 0;
    }
    block scenePicture;
    if (scene) {
        if (length - pos < 4)
            return 0;
        const size_t fixedLength = u32(data + pos);
        if (fixedLength < 12 || fixedLength > length - pos)
            return 0;
        const int32_t pictureLength = i32(data + pos + 8);
        pos += fixedLength;
        if (!take_block(pictureLength, pos, length, scenePicture))
            return 0;
    }

    auto encode = [&](const block &b) { return base64_encode(data + b.offset, b.length); };
    Json::Value faces(Json::arrayValue), objects(Json::arrayValue);
    for (const item &it : items) {
        const unsigned char *f = it.fixed;
        const uint32_t start = face_time_value(u16(f + 36), f[38], f[39], f[40], f[41], f[42]);
        uint32_t end = face_time_value(u16(f + 44), f[46], f[47], f[48], f[49], f[50]);
        // No end time (all its fields zero, which the formula would turn into
        // 1999-11-30) reads as the start time, like an end that computes to 0.
        const bool noEnd = u16(f + 44) == 0 && !(f[46] | f[47] | f[48] | f[49] | f[50]);
        if (end == 0 || noEnd)
            end = start;
        const int kind = f[54];
        Json::Value e(Json::objectValue);
        e["SnapId"] = Json::UInt(u32(f + 16));
        e["Chn"] = i32(f + 4);
        e["StartTime"] = Json::UInt(start);
        e["EndTime"] = Json::UInt(end);
        const block &background = it.fourth.present() ? it.fourth : scenePicture;
        if (kind == 0) {
            e["Score"] = int(f[56]);
            if (version >= 5) {
                Json::Value a(Json::objectValue);
                a["Age"] = attributeAt(f, 72);
                a["Beauty"] = attributeAt(f, 76);
                a["Race"] = attributeAt(f, 92);
                a["Expression"] = attributeAt(f, 96);
                a["Gender"] = attributeAt(f, 100);
                a["GlassType"] = attributeAt(f, 104);
                a["MouthMask"] = attributeAt(f, 108);
                a["bFAttr"] = true;
                e["FaceAttr"] = a;
            }
            if (it.first.present())
                e["Image2"] = encode(it.first);
            if (it.second.present())
                e["Image3"] = encode(it.second);
            if (background.present())
                e["Image4"] = encode(background);
            if (it.feature.present())
                e["Feature"] = base64_encode(data + it.feature.offset, it.feature.length / 4 * 4);
            faces.append(e);
        } else {
            e["Type"] = object_type(kind, f[57]);
            if (kind <= 6) {
                if (it.first.present())
                    e["ObjectImage"] = encode(it.first);
                if (background.present())
                    e["Background"] = encode(background);
            } else if (scenePicture.present()) {
                e["Background"] = encode(scenePicture);
            }
            objects.append(e);
        }
    }

    int delivered = 0;
    if (!faces.empty()) {
        Json::Value body(Json::objectValue);
        body["FaceInfo"] = faces;
        deliver(write_styled(body), header_json(1, version));
        ++delivered;
    }
    if (!objects.empty()) {
        Json::Value body(Json::objectValue);
        body["SnapedObjInfo"] = objects;
        deliver(write_styled(body), header_json(2, version));
        ++delivered;
    }
    return delivered;
}

} // namespace ydw
