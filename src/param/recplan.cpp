#include "recplan.h"

#include "recschedule.h"
#include "ydjson.h"

using namespace paramrec;
using recschedule::Plane;

namespace {

constexpr size_t kSmartEnable = 136, kScheduleMode = 137, kOnlySd = 138, kPageBit = 139;
// The smart schedule mode that writes the smart arrays.
constexpr int64_t kSmartMode = 1;

struct DayArray {
    const char *key;
    size_t offset;
    size_t width; // 1: u8 per day, 4: int32 per day
};
constexpr DayArray kSmartArrays[] = {{"SmartNormalResolution", 140, 1},
                                     {"SmartAlarmResolution", 148, 1},
                                     {"SmartNormalHour", 156, 4},
                                     {"SmartAlarmHour", 188, 4}};
constexpr DayArray kSubArrays[] = {{"SubNormalHour", 220, 4}, {"SubMotionHour", 252, 4}};

constexpr Plane kPlanes[] = {
    {"Normal", "NormalLo", "NormalHi", 348, 1, 48, 0},
    {"Motion", "MotionLo", "MotionHi", 348, 1, 48, 1},
    {"Alarm", "AlarmLo", "AlarmHi", 348, 1, 48, 2},
    {"Pir", "PirLo", "PirHi", 348, 1, 48, 7},
    {"Intelligent", "IntelligentLo", "IntelligentHi", 732, 4, 192, 0},
};

Json::Value items(const unsigned char *r, const DayArray &a)
{
    Json::Value arr(Json::arrayValue);
    for (int d = 0; d < recschedule::kDays; ++d) {
        Json::Value item(Json::objectValue);
        const unsigned char *p = r + a.offset + a.width * size_t(d);
        item["item"] = a.width == 1 ? Json::Value(Json::UInt(*p)) : Json::Value(Json::Int(get<int32_t>(p, 0)));
        arr.append(item);
    }
    return arr;
}

bool writeItems(const Json::Value &v, unsigned char *r, const DayArray &a)
{
    Json::Value arr;
    if (!arrayOf(v, a.key, arr))
        return false;
    for (Json::ArrayIndex d = 0; d < Json::ArrayIndex(recschedule::kDays); ++d) {
        const Json::Value &entry = ydjson::at(arr, d);
        if (!entry.isNull() && !entry.isObject())
            return false;
        int64_t n = 0;
        if (entry.isObject() && !intOf(entry, "item", n))
            return false;
        unsigned char *p = r + a.offset + a.width * size_t(d);
        if (a.width == 1)
            *p = uint8_t(n);
        else
            put<int32_t>(p, 0, int32_t(n));
    }
    return true;
}

bool writePlane(const Json::Value &v, unsigned char *r, const Plane &p)
{
    Json::Value week;
    if (!arrayOf(v, p.name, week))
        return false;
    for (int d = 0; d < recschedule::kDays; ++d) {
        uint64_t mask;
        if (!recschedule::slotsOf(ydjson::at(week, d), p.lo, p.hi, mask))
            return false;
        recschedule::putDaySlots(r, p, d, mask);
    }
    return true;
}

} // namespace

std::string RecPlan::query(bool defaults)
{
    // The mark belongs to the device of this read alone.
    smartScheduleSeen = 0;
    const std::string failed =
        readFailure(m_cache.read(context, sessionHandle(), kParamType, allChannels(), defaults), defaults);
    if (!failed.empty())
        return failed;
    Json::Value arr(Json::arrayValue);
    for (size_t i = 0; i < m_cache.records.size(); ++i) {
        const unsigned char *r = m_cache.records[i].data();
        Json::Value o(Json::objectValue);
        o["ch"] = Json::UInt(i);
        o["SmartScheduleEnable"] = Json::UInt(r[kSmartEnable]);
        o["ScheduleMode"] = Json::UInt(r[kScheduleMode]);
        o["onlySDexit"] = Json::UInt(r[kOnlySd]);
        o["PageBit"] = Json::UInt(r[kPageBit]);
        if (r[kSmartEnable] != 0) {
            smartScheduleSeen = 1;
            for (const DayArray &a : kSmartArrays)
                o[a.key] = items(r, a);
        }
        for (const DayArray &a : kSubArrays)
            o[a.key] = items(r, a);
        for (const Plane &p : kPlanes)
            o[p.name] = recschedule::weekJson(r, p);
        arr.append(o);
    }
    return replyText(arr);
}

int32_t RecPlan::set(std::string data)
{
    Json::Value v;
    if (!parseSetData(data, v) || !v.isArray() || !m_cache.writableFor(context, v.size()))
        return 0;
    auto records = m_cache.records;
    for (Json::ArrayIndex i = 0; i < v.size(); ++i) {
        const Json::Value &e = v[i];
        unsigned char *r = records[i].data();
        int64_t mode;
        if (!e.isObject() || !intOf(e, "ScheduleMode", mode))
            return 0;
        r[kScheduleMode] = uint8_t(mode);
        if (smartScheduleSeen == 1 && uint8_t(mode) == kSmartMode)
            for (const DayArray &a : kSmartArrays)
                if (!writeItems(e, r, a))
                    return 0;
        for (const DayArray &a : kSubArrays)
            if (!writeItems(e, r, a))
                return 0;
        for (const Plane &p : kPlanes)
            if (!writePlane(e, r, p))
                return 0;
        r[kSmartEnable] = smartScheduleSeen;
    }
    m_cache.records = records;
    return m_cache.send(sessionHandle(), kParamType);
}
