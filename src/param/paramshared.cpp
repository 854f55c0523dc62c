#include "paramshared.h"

#include "ydjson.h"

#include <cstring>
#include <vector>

namespace paramshared {

ChannelMask channelMask(int index)
{
    ChannelMask m{};
    m.size = sizeof m;
    if (index >= 0 && index < 256)
        m.bits[index / 8] = uint8_t(1u << (index % 8));
    return m;
}

ChannelMask allChannels()
{
    ChannelMask m{};
    m.size = sizeof m;
    std::memset(m.bits, 0xFF, sizeof m.bits);
    return m;
}

uint32_t channelWord(int32_t n)
{
    return n >= 0 && n < 32 ? 1u << n : uint32_t(n - 65536);
}

Json::Value itemArray(const int64_t *values, size_t n)
{
    Json::Value arr(Json::arrayValue);
    for (size_t i = 0; i < n; ++i) {
        Json::Value o(Json::objectValue);
        o["item"] = Json::Int64(values[i]);
        arr.append(o);
    }
    return arr;
}

bool itemAt(const Json::Value &items, Json::ArrayIndex k, paramcodec::Conv conv, int64_t &out)
{
    if (items.isNull()) {
        out = 0;
        return true;
    }
    if (!items.isArray())
        return false;
    if (k >= items.size() || items[k].isNull()) {
        out = 0;
        return true;
    }
    const Json::Value &e = items[k];
    if (!e.isObject())
        return false;
    return paramcodec::convert(ydjson::present(e, "item"), conv, out);
}

// ---- week schedules ---------------------------------------------------------------

Json::Value DaySlotMask::toJson(const char *lo, const char *hi) const
{
    Json::Value o(Json::objectValue);
    o[lo] = Json::UInt(uint32_t(mask));
    o[hi] = Json::UInt(uint32_t(mask >> 32));
    return o;
}

namespace {

// The low key: an integer of which the low 32 bits count (a real cut toward
// zero); the high key: a number cut toward zero.
bool keyBits(const Json::Value *v, uint64_t &out)
{
    int64_t bits;
    if (!paramcodec::convert(v, paramcodec::Conv::Number, bits))
        return false;
    out = uint64_t(bits) & 0xFFFFFFFFu;
    return true;
}

} // namespace

bool DaySlotMask::fromJson(const Json::Value &day, const char *lo, const char *hi, DaySlotMask &out)
{
    if (day.isNull()) {
        out.mask = 0;
        return true;
    }
    if (!day.isObject())
        return false;
    uint64_t l, h;
    if (!keyBits(ydjson::present(day, lo), l) || !keyBits(ydjson::present(day, hi), h))
        return false;
    out.mask = (l | h << 32) & kAllSlots;
    return true;
}

namespace {

uint32_t loadSlot(const uint8_t *p, unsigned width)
{
    uint32_t v = 0;
    std::memcpy(&v, p, width);
    return v;
}

void storeSlot(uint8_t *p, unsigned width, uint32_t v) { std::memcpy(p, &v, width); }

bool planeFits(const SlotPlane &plane, size_t size)
{
    return (plane.slotStride == 1 || plane.slotStride == 4) && plane.bit < 8 * plane.slotStride &&
           plane.end() <= size;
}

uint8_t readBit(const SlotPlane &plane) { return plane.bit; }

void writeDay(uint8_t *rec, const SlotPlane &plane, int d, uint64_t mask, PlaneWrite how, uint32_t onValue)
{
    for (int k = 0; k < kSlotsPerDay; ++k) {
        uint8_t *p = rec + plane.offset + d * plane.rowStride + k * plane.slotStride;
        const bool on = mask >> k & 1;
        uint32_t v = loadSlot(p, plane.slotStride);
        const uint32_t bit = 1u << plane.bit;
        switch (how) {
        case PlaneWrite::ReplaceBit:
            v = on ? v | bit : v & ~bit;
            break;
        case PlaneWrite::RewriteSlot:
            v = on ? bit : 0;
            break;
        case PlaneWrite::Flag:
            v = on ? 1 : 0;
            break;
        case PlaneWrite::Value:
            v = on ? onValue : 0;
            break;
        }
        storeSlot(p, plane.slotStride, v);
    }
}

} // namespace

Json::Value renderPlane(const void *record, size_t size, const SlotPlane &plane, const char *lo, const char *hi)
{
    Json::Value week(Json::arrayValue);
    if (!record || !planeFits(plane, size))
        return week;
    const auto *rec = static_cast<const uint8_t *>(record);
    for (int d = 0; d < kDaysPerWeek; ++d) {
        DaySlotMask day;
        for (int k = 0; k < kSlotsPerDay; ++k) {
            const uint32_t v = loadSlot(rec + plane.offset + d * plane.rowStride + k * plane.slotStride, plane.slotStride);
            day.mask |= uint64_t(v >> readBit(plane) & 1) << k;
        }
        week.append(day.toJson(lo, hi));
    }
    return week;
}

bool writePlane(void *record, size_t size, const SlotPlane &plane, const Json::Value &week, const char *lo,
                const char *hi, PlaneWrite how, uint32_t onValue)
{
    if (!record || !planeFits(plane, size) || !(week.isNull() || week.isArray()))
        return false;
    DaySlotMask days[kDaysPerWeek];
    for (int d = 0; d < kDaysPerWeek; ++d) {
        const Json::Value &day = week.isArray() ? ydjson::at(week, d) : Json::Value::nullSingleton();
        if (!DaySlotMask::fromJson(day, lo, hi, days[d]))
            return false;
    }
    for (int d = 0; d < kDaysPerWeek; ++d)
        writeDay(static_cast<uint8_t *>(record), plane, d, days[d].mask, how, onValue);
    return true;
}

bool writePlaneFromPairs(void *record, size_t size, const SlotPlane &plane, const Json::Value &lows,
                         const Json::Value &highs, PlaneWrite how, uint32_t onValue)
{
    if (!record || !planeFits(plane, size) || !(lows.isNull() || lows.isArray()) ||
        !(highs.isNull() || highs.isArray()))
        return false;
    uint64_t days[kDaysPerWeek];
    for (int d = 0; d < kDaysPerWeek; ++d) {
        const Json::Value &l = ydjson::at(lows, d), &h = ydjson::at(highs, d);
        uint64_t lb, hb;
        if (!keyBits(l.isNull() ? nullptr : &l, lb) || !keyBits(h.isNull() ? nullptr : &h, hb))
            return false;
        days[d] = (lb | hb << 32) & kAllSlots;
    }
    for (int d = 0; d < kDaysPerWeek; ++d)
        writeDay(static_cast<uint8_t *>(record), plane, d, days[d], how, onValue);
    return true;
}

void renderEncodeCapabilities(const void *record, size_t size, uint32_t offset, Json::Value &out, uint16_t n)
{
    const paramcodec::Field fields[] = {encodeCapabilityField(0, offset, n), encodeCapabilityField(1, offset, n),
                                        encodeCapabilityField(2, offset, n), encodeCapabilityField(3, offset, n),
                                        encodeCapabilityField(4, offset, n)};
    paramcodec::render(paramcodec::Table(fields), record, size, out);
}

} // namespace paramshared
