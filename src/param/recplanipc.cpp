#include "recplanipc.h"

#include "paramshared.h"
#include "recreadcache.h"
#include "ydjson.h"

#include <cstring>
#include <vector>

using paramshared::RecScheduleRecord;
using paramshared::SlotPlane;

namespace {

struct RecPlanIpcPlane {
    const char *name, *lo, *hi;
    SlotPlane plane;
};
const RecPlanIpcPlane kRecPlanIpcPlanes[] = {
    {"Normal", "NormalLo", "NormalHi", RecScheduleRecord::bytePlane(0)},
    {"Motion", "MotionLo", "MotionHi", RecScheduleRecord::bytePlane(1)},
    {"Alarm", "AlarmLo", "AlarmHi", RecScheduleRecord::bytePlane(2)},
    {"Pir", "PirLo", "PirHi", RecScheduleRecord::bytePlane(7)},
    {"Sound", "SoundLo", "SoundHi", RecScheduleRecord::wordPlane(6)},
};
// The bits a camera's schedule keeps: the four planes of the slot byte and
// the sound bit of the slot word; the set clears every other one.
constexpr uint8_t kRecPlanIpcByteBits = 0x87;
constexpr uint32_t kRecPlanIpcWordBits = 1u << 6;

bool writeRecPlanIpcElement(const Json::Value &e, uint8_t *r)
{
    if (!e.isObject())
        return false;
    for (int d = 0; d < paramshared::kDaysPerWeek; ++d)
        for (int k = 0; k < paramshared::kSlotsPerDay; ++k) {
            r[RecScheduleRecord::kSlotBytes + 48 * d + k] &= kRecPlanIpcByteBits;
            uint8_t *w = r + RecScheduleRecord::kSlotWords + 192 * d + 4 * k;
            uint32_t word;
            std::memcpy(&word, w, 4);
            word &= kRecPlanIpcWordBits;
            std::memcpy(w, &word, 4);
        }
    // Each plane as the set's two key arrays, or as the read answered it
    // (7 day objects); a plane in neither form keeps the device's slots, so
    // that a read sent back unchanged changes nothing.
    for (const RecPlanIpcPlane &p : kRecPlanIpcPlanes) {
        const Json::Value *lows = ydjson::present(e, p.lo);
        const Json::Value *highs = ydjson::present(e, p.hi);
        const Json::Value *week = ydjson::present(e, p.name);
        bool ok = true;
        if (lows || highs)
            ok = paramshared::writePlaneFromPairs(r, RecPlanIPC::kSize, p.plane, lows ? *lows : Json::Value(),
                                                  highs ? *highs : Json::Value(), paramshared::PlaneWrite::ReplaceBit);
        else if (week)
            ok = paramshared::writePlane(r, RecPlanIPC::kSize, p.plane, *week, p.lo, p.hi,
                                         paramshared::PlaneWrite::ReplaceBit);
        if (!ok)
            return false;
    }
    return true;
}

} // namespace

std::string RecPlanIPC::query(bool defaults)
{
    const std::string failed = recpages::readAll(m_cache, sessionHandle(), kParamType, defaults);
    if (!failed.empty())
        return failed;
    Json::Value arr(Json::arrayValue);
    for (size_t i = 0; i < m_cache.count(); ++i) {
        Json::Value o(Json::objectValue);
        o["ch"] = Json::UInt(i);
        for (const RecPlanIpcPlane &p : kRecPlanIpcPlanes)
            o[p.name] = paramshared::renderPlane(m_cache.at(i), kSize, p.plane, p.lo, p.hi);
        arr.append(o);
    }
    return replyText(arr);
}

int32_t RecPlanIPC::set(std::string data)
{
    Json::Value v;
    if (!parampage::parseSetData(data, v) || !v.isArray() || v.size() > m_cache.count())
        return 0;
    std::vector<uint8_t> bytes = m_cache.bytes();
    for (Json::ArrayIndex i = 0; i < v.size(); ++i)
        if (!writeRecPlanIpcElement(v[i], bytes.data() + i * kSize))
            return 0;
    m_cache.bytes() = bytes;
    m_cache.stampSizes(kSize);
    return parampage::sendCache(sessionHandle(), kParamType, m_cache);
}
