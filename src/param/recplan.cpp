#include "recplan.h"

#include "paramcodec.h"
#include "paramshared.h"
#include "recreadcache.h"
#include "ydjson.h"

#include <vector>

using namespace paramcodec;
using paramshared::RecScheduleRecord;
using paramshared::SlotPlane;

namespace {

// The smart schedule mode that writes the smart arrays.
constexpr int64_t kRecPlanSmartMode = 1;

constexpr Field kRecPlanFields[] = {
    u8("SmartScheduleEnable", 136).readOnly(),
    u8("ScheduleMode", 137).readOnly(), // written by hand: it decides the smart arrays
    u8("onlySDexit", 138).readOnly(),
    u8("PageBit", 139).readOnly(),
    items(i32("SubNormalHour", 220), 7),
    items(i32("SubMotionHour", 252), 7),
};
// Offered only by devices with smart schedules.
constexpr Field kRecPlanSmartFields[] = {
    items(u8("SmartNormalResolution", 140), 7),
    items(u8("SmartAlarmResolution", 148), 7),
    items(i32("SmartNormalHour", 156), 7),
    items(i32("SmartAlarmHour", 188), 7),
};
static_assert(fits(kRecPlanFields, RecScheduleRecord::kSize) && fits(kRecPlanSmartFields, RecScheduleRecord::kSize),
              "recording schedule record");

struct RecPlanPlane {
    const char *name, *lo, *hi;
    SlotPlane plane;
};
const RecPlanPlane kRecPlanPlanes[] = {
    {"Normal", "NormalLo", "NormalHi", RecScheduleRecord::bytePlane(0)},
    {"Motion", "MotionLo", "MotionHi", RecScheduleRecord::bytePlane(1)},
    {"Alarm", "AlarmLo", "AlarmHi", RecScheduleRecord::bytePlane(2)},
    {"Pir", "PirLo", "PirHi", RecScheduleRecord::bytePlane(7)},
    {"Intelligent", "IntelligentLo", "IntelligentHi", RecScheduleRecord::wordPlane(0)},
};

constexpr size_t kRecPlanSmartEnable = offsetof(RecScheduleRecord, smartScheduleEnable);
constexpr size_t kRecPlanScheduleMode = offsetof(RecScheduleRecord, scheduleMode);

} // namespace

std::string RecPlan::query(bool defaults)
{
    // The mark belongs to the device of this read alone.
    smartScheduleSeen = 0;
    const std::string failed = recpages::readAll(m_cache, sessionHandle(), kParamType, defaults);
    if (!failed.empty())
        return failed;
    Json::Value arr(Json::arrayValue);
    for (size_t i = 0; i < m_cache.count(); ++i) {
        const uint8_t *r = m_cache.at(i);
        Json::Value o(Json::objectValue);
        o["ch"] = Json::UInt(i);
        render(kRecPlanFields, r, kSize, o);
        if (r[kRecPlanSmartEnable] != 0) {
            smartScheduleSeen = 1;
            render(kRecPlanSmartFields, r, kSize, o);
        }
        for (const RecPlanPlane &p : kRecPlanPlanes)
            o[p.name] = paramshared::renderPlane(r, kSize, p.plane, p.lo, p.hi);
        arr.append(o);
    }
    return replyText(arr);
}

int32_t RecPlan::set(std::string data)
{
    Json::Value v;
    if (!parampage::parseSetData(data, v) || !v.isArray() || v.size() > m_cache.count())
        return 0;
    std::vector<uint8_t> bytes = m_cache.bytes();
    for (Json::ArrayIndex i = 0; i < v.size(); ++i) {
        const Json::Value &e = v[i];
        uint8_t *r = bytes.data() + i * kSize;
        int64_t mode;
        if (!e.isObject() || !convert(ydjson::present(e, "ScheduleMode"), Conv::Integer, mode) ||
            !inFieldRange("ScheduleMode", mode, 0, 255))
            return 0;
        r[kRecPlanScheduleMode] = uint8_t(mode);
        if (smartScheduleSeen == 1 && uint8_t(mode) == kRecPlanSmartMode && !write(kRecPlanSmartFields, e, r, kSize))
            return 0;
        if (!write(kRecPlanFields, e, r, kSize))
            return 0;
        for (const RecPlanPlane &p : kRecPlanPlanes)
            if (!paramshared::writePlane(r, kSize, p.plane, ydjson::at(e, p.name), p.lo, p.hi,
                                         paramshared::PlaneWrite::ReplaceBit))
                return 0;
        r[kRecPlanSmartEnable] = smartScheduleSeen;
    }
    m_cache.bytes() = bytes;
    m_cache.stampSizes(kSize);
    return parampage::sendCache(sessionHandle(), kParamType, m_cache);
}
