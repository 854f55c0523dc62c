#include "intelligentplan.h"

#include "arraylayout.h"
#include "ydjson.h"

namespace intelligentplan_record {

using paramshared::RecScheduleRecord;

struct Plane {
    const char *key;
    const char *lo;
    const char *hi;
    uint8_t wordBit; // its bit of the slot words
};

// "Intelligent" first: the one plane every device keeps.
const Plane kPlanPlanes[] = {
    {"Intelligent", "IntelligentLow", "IntelligentHi", 0},
    {"AI_FD", "AI_FDLow", "AI_FDHi", 1},
    {"AI_PD", "AI_PDLow", "AI_PDHi", 2},
    {"aiIntelligent", "aiIntelligentLow", "aiIntelligentHi", 3},
};

constexpr int kDeviceKindDvr = 6;
// The user interfaces of the DVRs that keep the plane in the slot words, as
// the recorders do; the older ones keep it in the slot bytes.
constexpr uint8_t kUiTypeWordPlane = 50;
constexpr uint8_t kUiTypeWordPlaneB = 52;

// The "Intelligent" plane: bit 3 of the slot bytes on DVRs of the older user
// interfaces, else bit 0 of the slot words.
paramshared::SlotPlane intelligentPlane(const parampage::DeviceFields &device)
{
    if (device.deviceKind == kDeviceKindDvr && device.uiType != kUiTypeWordPlane && device.uiType != kUiTypeWordPlaneB)
        return RecScheduleRecord::bytePlane(3);
    return RecScheduleRecord::wordPlane(0);
}

} // namespace intelligentplan_record

IntelligentPlan::IntelligentPlan() : AnalyticsPage(arraylayout::plain(kParamType, paramshared::RecScheduleRecord::kSize, {})) {}

void IntelligentPlan::renderMore(size_t, const uint8_t *record, Json::Value &obj)
{
    using namespace intelligentplan_record;
    const parampage::DeviceFields device = parampage::deviceFields(context);
    const bool camera = device.deviceKind == parampage::kDeviceKindIpc;
    for (const Plane &p : kPlanPlanes) {
        if (camera && p.wordBit != 0) {
            Json::Value week(Json::arrayValue);
            for (int d = 0; d < paramshared::kDaysPerWeek; ++d)
                week.append(paramshared::DaySlotMask{}.toJson(p.lo, p.hi));
            obj[p.key] = week;
            continue;
        }
        const paramshared::SlotPlane plane =
            p.wordBit == 0 ? intelligentPlane(device) : RecScheduleRecord::wordPlane(p.wordBit);
        obj[p.key] = paramshared::renderPlane(record, RecScheduleRecord::kSize, plane, p.lo, p.hi);
    }
}

bool IntelligentPlan::writeMore(size_t, const Json::Value &element, uint8_t *record)
{
    using namespace intelligentplan_record;
    if (!(element.isObject() || element.isNull()))
        return false;
    const parampage::DeviceFields device = parampage::deviceFields(context);
    const bool camera = device.deviceKind == parampage::kDeviceKindIpc;
    for (const Plane &p : kPlanPlanes) {
        if (camera && p.wordBit != 0)
            continue; // a camera's slot words keep these bits as read
        const paramshared::SlotPlane plane =
            p.wordBit == 0 ? intelligentPlane(device) : RecScheduleRecord::wordPlane(p.wordBit);
        if (!paramshared::writePlane(record, RecScheduleRecord::kSize, plane, ydjson::at(element, p.key), p.lo, p.hi,
                                     paramshared::PlaneWrite::ReplaceBit))
            return false;
    }
    return true;
}
