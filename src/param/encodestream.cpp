#include "encodestream.h"

#include "paramcodec.h"
#include "paramshared.h"
#include "wrapper_context.h"
#include "ydjson.h"

#include <cstring>

#include <vector>

using namespace paramcodec;

namespace encodestream {

namespace {

// The keys every column renders and writes, at `s` bytes past their place in
// the 132-byte record.
#define ENCODE_COMMON(s)                                                                                              \
    u8("BitRateMode", 8 + (s)), u8("Bitrate", 9 + (s)), u16("CustomBitrate", 10 + (s)), u8("BitrateType", 12 + (s)), \
        u8("VideoQuality", 13 + (s)), u8("AudioSwitch", 14 + (s)), u8("Num", 15 + (s)).readOnly(),                   \
        u8("IFrameInterval", 16 + (s)), u8("Fps", 17 + (s)), u8("ResolutionsetIndex", 18 + (s)),                     \
        u8("HaveAudio", 19 + (s)).readOnly(), paramshared::encodeCapabilityField(0, 20 + (s)),                       \
        paramshared::encodeCapabilityField(1, 20 + (s)), paramshared::encodeCapabilityField(2, 20 + (s)),            \
        paramshared::encodeCapabilityField(3, 20 + (s)), paramshared::encodeCapabilityField(4, 20 + (s)),            \
        u8("VideoEncType", 118 + (s)), u8("ProfileLevel", 119 + (s)), u8("UsedEncType", 120 + (s))

#define ENCODE_PAGE_BITS                                                                                              \
    u8("pageBit", 126).optional(), u8("reserver0", 127).optional(), u8("reserver1", 128).optional(),                 \
        u8("reserver2", 129).optional(), u8("reserver3", 130).optional(), u8("reserver4", 131).optional()

// The audio codec is shown, and written only when given: an element without
// it (one built before it was shown) keeps the device's codec.
constexpr Field kMainFields[] = {ENCODE_COMMON(0),
                                 u8("AudioEncType", 117).optional(),
                                 u8("AMRSwitch", 121),
                                 u8("SoleResolutionMode", 122).readOnly(),
                                 u8("OSDSwitch", 125),
                                 ENCODE_PAGE_BITS};
constexpr Field kSubFields[] = {ENCODE_COMMON(0), u8("VideoSwitch", 116), u8("OSDSwitch", 125), ENCODE_PAGE_BITS};
constexpr Field kMobileFields[] = {ENCODE_COMMON(0), u8("VideoSwitch", 116), u8("AudioEncType", 117),
                                   u8("OSDSwitch", 125).optional(), ENCODE_PAGE_BITS};
// The alarm page shows each record's "OSDSwitch" and audio codec where it
// read them (the main stream's at the top level, the alarm stream's in
// "AlarmStream") and writes each back into its own record when given.
constexpr Field kAlarmMainFields[] = {ENCODE_COMMON(0), u8("AudioEncType", 117).optional(), u8("AMRSwitch", 121),
                                      u8("SoleResolutionMode", 122).readOnly(), u8("OSDSwitch", 125).optional()};
constexpr Field kAlarmFields[] = {ENCODE_COMMON(0), u8("AudioEncType", 117).optional(), u8("AMRSwitch", 121),
                                  u8("SoleResolutionMode", 122).readOnly(), u8("OSDSwitch", 125).optional()};
// The extended record: the mobile column up to "OSDSwitch" (written
// whether given or not), moved by 20 bytes, with its own keys.
constexpr Field kMobileExFields[] = {ENCODE_COMMON(kExShift),
                                     u8("VideoSwitch", 116 + kExShift),
                                     u8("AudioEncType", 117 + kExShift),
                                     u8("OSDSwitch", 125 + kExShift),
                                     i16("res_w", 8).readOnly(),
                                     i16("res_h", 10).readOnly(),
                                     u8("areaSwitch", 152)};
#undef ENCODE_COMMON
#undef ENCODE_PAGE_BITS

static_assert(fits(kMainFields, kSize), "main stream record");
static_assert(fits(kSubFields, kSize), "sub stream record");
static_assert(fits(kMobileFields, kSize), "mobile stream record");
static_assert(fits(kAlarmMainFields, kSize), "alarm page main stream record");
static_assert(fits(kAlarmFields, kSize), "alarm stream record");
static_assert(fits(kMobileExFields, kExSize), "extended mobile stream record");

constexpr size_t kFlags = 123; // bit 0 UseJPEG, bit 1 HideEncType
constexpr size_t kStreamRect = 12;   // extended record: int16 x, y, w, h
const char *const kRectKeys[] = {"x", "y", "w", "h"};

Table tableOf(Column c)
{
    switch (c) {
    case Main: return kMainFields;
    case Sub: return kSubFields;
    case Mobile: return kMobileFields;
    case AlarmMain: return kAlarmMainFields;
    case Alarm: return kAlarmFields;
    case MobileEx: return kMobileExFields;
    }
    return {};
}

size_t sizeOf(Column c) { return c == MobileEx ? kExSize : kSize; }

} // namespace

void render(const uint8_t *record, Column column, Json::Value &out)
{
    paramcodec::render(tableOf(column), record, sizeOf(column), out);
    const size_t s = column == MobileEx ? kExShift : 0;
    out["UseJPEG"] = Json::UInt(record[kFlags + s] & 1u);
    out["HideEncType"] = Json::UInt(record[kFlags + s] >> 1 & 1u);
    if (column == MobileEx) {
        Json::Value rect(Json::objectValue);
        for (size_t i = 0; i < 4; ++i) {
            int16_t v;
            std::memcpy(&v, record + kStreamRect + 2 * i, 2);
            rect[kRectKeys[i]] = Json::Int(v);
        }
        out["rect"] = rect;
    }
}

bool write(const Json::Value &v, uint8_t *record, Column column)
{
    if (!v.isObject())
        return false;
    const size_t size = sizeOf(column);
    std::vector<uint8_t> copy(record, record + size);
    if (!paramcodec::write(tableOf(column), v, copy.data(), size))
        return false;
    if (column == MobileEx) {
        // The rectangle is shown signed, so a rendered -1 (0xFFFF) must go
        // back as it came: the integer conversion keeps the low 16 bits.
        const Json::Value *rect = ydjson::present(v, "rect");
        if (rect && !rect->isObject())
            return false;
        for (size_t i = 0; i < 4; ++i) {
            int64_t n = 0;
            if (rect && (!paramcodec::convert(ydjson::present(*rect, kRectKeys[i]), Conv::Integer, n) ||
                         !paramcodec::inFieldRange(kRectKeys[i], n, -32768, 65535)))
                return false;
            const uint16_t low = uint16_t(n);
            std::memcpy(copy.data() + kStreamRect + 2 * i, &low, 2);
        }
    }
    const int32_t sizeWord = int32_t(size);
    std::memcpy(copy.data(), &sizeWord, 4);
    std::memcpy(record, copy.data(), size);
    return true;
}

std::string readStreams(parampage::RecordCache &cache, uint64_t session, int32_t paramType, bool defaults,
                        Column column, const Json::Value &tvSystem)
{
    cache.clear();
    const ChannelMask mask = paramshared::allChannels();
    parampage::CallbackQuery q;
    q.paramType = paramType;
    q.input = &mask;
    q.elements = &cache;
    const std::string failed = parampage::queryAnswer(parampage::queryCallback(session, defaults, q), defaults);
    if (!failed.empty()) {
        cache.clear();
        return failed;
    }
    Json::Value arr(Json::arrayValue);
    for (size_t i = 0; i < cache.count(); ++i) {
        Json::Value o(Json::objectValue);
        o["ch"] = Json::UInt(i);
        if (!tvSystem.isNull())
            o["TvSystem"] = tvSystem;
        render(cache.at(i), column, o);
        arr.append(o);
    }
    return ydw::write_compact(arr) + "\n";
}

int32_t writeStreams(parampage::RecordCache &cache, uint64_t session, int32_t paramType, const std::string &data,
                     Column column)
{
    Json::Value v;
    if (!parampage::parseSetData(data, v) || !v.isArray() || v.size() > cache.count())
        return 0;
    std::vector<uint8_t> bytes = cache.bytes();
    for (Json::ArrayIndex j = 0; j < v.size(); ++j)
        if (!write(v[j], bytes.data() + j * cache.recordSize(), column))
            return 0;
    cache.bytes() = bytes;
    cache.stampSizes(int32_t(cache.recordSize()));
    return parampage::sendCache(session, paramType, cache);
}

} // namespace encodestream
