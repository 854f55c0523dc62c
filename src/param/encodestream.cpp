#include "encodestream.h"

#include "paramrecord.h"
#include "ydjson.h"

using namespace paramrec;

namespace encodestream {

namespace {

constexpr unsigned All = Main | Sub | Mobile | AlarmMain | Alarm;
constexpr unsigned Streams = Main | Sub | Mobile; // the pages with page bits and reserves

// Whether a write of a key tests its presence first.
enum class Presence { Always, Optional };

struct Row {
    const char *key;
    size_t offset; // in the 132-byte record
    size_t width;  // 1 or 2, unsigned
    unsigned rendered;
    unsigned written;
    unsigned optional; // of `written`, the columns that write the key only when present
};

constexpr Row kRows[] = {
    {"BitRateMode", 8, 1, All, All, 0},
    {"Bitrate", 9, 1, All, All, 0},
    {"CustomBitrate", 10, 2, All, All, 0},
    {"BitrateType", 12, 1, All, All, 0},
    {"VideoQuality", 13, 1, All, All, 0},
    {"AudioSwitch", 14, 1, All, All, 0},
    {"Num", 15, 1, All, 0, 0},
    {"IFrameInterval", 16, 1, All, All, 0},
    {"Fps", 17, 1, All, All, 0},
    {"ResolutionsetIndex", 18, 1, All, All, 0},
    {"HaveAudio", 19, 1, All, 0, 0},
    {"VideoSwitch", 116, 1, Sub | Mobile, Sub | Mobile, 0},
    {"AudioEncType", 117, 1, Mobile, Main | Mobile | AlarmMain | Alarm, 0},
    {"VideoEncType", 118, 1, All, All, 0},
    {"ProfileLevel", 119, 1, All, All, 0},
    {"UsedEncType", 120, 1, All, All, 0},
    {"AMRSwitch", 121, 1, Main | AlarmMain | Alarm, Main | AlarmMain | Alarm, 0},
    {"SoleResolutionMode", 122, 1, Main | AlarmMain | Alarm, 0, 0},
    {"OSDSwitch", 125, 1, Streams | AlarmMain, Main | Sub | Mobile | Alarm, Mobile},
    {"pageBit", 126, 1, Streams, Streams, Streams},
    {"reserver0", 127, 1, Streams, Streams, Streams},
    {"reserver1", 128, 1, Streams, Streams, Streams},
    {"reserver2", 129, 1, Streams, Streams, Streams},
    {"reserver3", 130, 1, Streams, Streams, Streams},
    {"reserver4", 131, 1, Streams, Streams, Streams},
};
constexpr size_t kFlags = 123; // bit 0 UseJPEG, bit 1 HideEncType
constexpr size_t kCapability = 20, kCapabilityCount = 8, kCapabilitySize = 12;
// The extended record carries the fields up to "OSDSwitch" only.
constexpr size_t kLastExField = 125;
constexpr size_t kResW = 8, kResH = 10, kRect = 12, kAreaSwitch = 152;

// The column whose rows the extended record follows.
unsigned rowColumn(Column c) { return c == MobileEx ? Mobile : c; }

bool inRecord(const Row &row, Column c) { return c != MobileEx || row.offset <= kLastExField; }
size_t shift(Column c) { return c == MobileEx ? kExShift : 0; }

} // namespace

void renderCapabilities(const unsigned char *table, Json::Value &out)
{
    const char *const keys[] = {"FrameRateMin", "FrameRateMax", "ResolutionWidth", "ResolutionHight", "BitrateRange"};
    Json::Value arrays[5];
    for (Json::Value &a : arrays)
        a = Json::Value(Json::arrayValue);
    for (size_t e = 0; e < kCapabilityCount; ++e) {
        const unsigned char *p = table + kCapabilitySize * e;
        const Json::UInt values[] = {p[0], p[1], get<uint16_t>(p, 4), get<uint16_t>(p, 6), get<uint32_t>(p, 8)};
        for (size_t k = 0; k < 5; ++k) {
            Json::Value item(Json::objectValue);
            item["item"] = values[k];
            arrays[k].append(item);
        }
    }
    for (size_t k = 0; k < 5; ++k)
        out[keys[k]] = arrays[k];
}


void render(const unsigned char *record, Column column, Json::Value &out)
{
    const unsigned col = rowColumn(column);
    const size_t s = shift(column);
    for (const Row &row : kRows) {
        if (!(row.rendered & col) || !inRecord(row, column))
            continue;
        const unsigned char *p = record + row.offset + s;
        out[row.key] = Json::UInt(row.width == 2 ? get<uint16_t>(p, 0) : *p);
    }
    out["UseJPEG"] = Json::UInt(record[kFlags + s] & 1u);
    out["HideEncType"] = Json::UInt(record[kFlags + s] >> 1 & 1u);
    renderCapabilities(record + kCapability + s, out);
    if (column == MobileEx) {
        out["res_w"] = Json::Int(get<int16_t>(record, kResW));
        out["res_h"] = Json::Int(get<int16_t>(record, kResH));
        Json::Value rect(Json::objectValue);
        const char *const keys[] = {"x", "y", "w", "h"};
        for (size_t i = 0; i < 4; ++i)
            rect[keys[i]] = Json::Int(get<int16_t>(record, kRect + 2 * i));
        out["rect"] = rect;
        out["areaSwitch"] = Json::UInt(record[kAreaSwitch]);
    }
}

bool write(const Json::Value &v, unsigned char *record, Column column)
{
    if (!v.isObject())
        return false;
    const unsigned col = rowColumn(column);
    const size_t s = shift(column);
    int64_t n;
    for (const Row &row : kRows) {
        if (!(row.written & col) || !inRecord(row, column))
            continue;
        // The extended record writes its "OSDSwitch" whether present or not.
        const bool optional = (row.optional & col) && column != MobileEx;
        if (optional && !ydjson::present(v, row.key))
            continue;
        if (!intOf(v, row.key, n))
            return false;
        unsigned char *p = record + row.offset + s;
        if (row.width == 2)
            put<uint16_t>(p, 0, uint16_t(n));
        else
            *p = uint8_t(n);
    }
    if (column == MobileEx) {
        const Json::Value *rect = ydjson::present(v, "rect");
        if (rect && !rect->isObject())
            return false;
        const Json::Value fields = rect ? *rect : Json::Value(Json::objectValue);
        const char *const keys[] = {"x", "y", "w", "h"};
        for (size_t i = 0; i < 4; ++i) {
            if (!intOf(fields, keys[i], n))
                return false;
            put<uint16_t>(record, kRect + 2 * i, uint16_t(n));
        }
        if (!intOf(v, "areaSwitch", n))
            return false;
        record[kAreaSwitch] = uint8_t(n);
    }
    put<int32_t>(record, 0, column == MobileEx ? kExSize : kSize);
    return true;
}

} // namespace encodestream
