#include "alarmplan.h"

#include "arraylayout.h"
#include "paramshared.h"
#include "ydjson.h"

#include <string>


namespace {

constexpr uint32_t kAlarmPlanGrid = 8;
constexpr int kLayers = 8;
static_assert(paramshared::WeekSlotGrid::layer(kAlarmPlanGrid, 0).end() <= 344, "the grid's seven days end before the eighth row");

std::string layerKey(int bit) { return "Alarm" + std::to_string(bit + 1); }

} // namespace

AlarmPlan::AlarmPlan() : RecordArrayPage(arraylayout::plain(kParamType, kSize, {})) {}

void AlarmPlan::renderMore(size_t, const uint8_t *record, Json::Value &obj)
{
    for (int b = 0; b < kLayers; ++b)
        obj[layerKey(b)] = paramshared::renderPlane(record, kSize, paramshared::WeekSlotGrid::layer(kAlarmPlanGrid, uint8_t(b)), "AlarmLo", "AlarmHi");
}

bool AlarmPlan::writeMore(size_t, const Json::Value &element, uint8_t *record)
{
    // Layer 1 rewrites every slot byte; the later layers add their bits.
    for (int b = 0; b < kLayers; ++b) {
        const std::string key = layerKey(b);
        const Json::Value &week = ydjson::at(element, key);
        if (!paramshared::writePlane(record, kSize, paramshared::WeekSlotGrid::layer(kAlarmPlanGrid, uint8_t(b)), week, "AlarmLo", "AlarmHi",
                        b == 0 ? paramshared::PlaneWrite::RewriteSlot : paramshared::PlaneWrite::ReplaceBit))
            return false;
    }
    return true;
}
