#include "ptzschedule.h"

#include "arraylayout.h"
#include "paramshared.h"
#include "ydjson.h"

using namespace paramcodec;
using paramshared::SlotPlane;

namespace {

constexpr Field kPtzPlanFields[] = {
    u32("Recovertime", 1544).shownUnsigned(),
    u8("CruiseSwhich", 1548),
};
static_assert(fits(kPtzPlanFields, PtzSchedule::kSize), "PTZ schedule record");

// Slot words of day row d at 8 + 192 d; bit j is action j.
constexpr uint32_t kPtzPlanSlots = 8;
constexpr int kPtzPlanActions = 8;
const char *const kPtzPlanActionKeys[kPtzPlanActions] = {"PTZ0", "PTZ1", "PTZ2", "PTZ3", "PTZ4", "PTZ5", "PTZ6", "PTZ7"};
constexpr SlotPlane ptzPlanPlane(int j) { return SlotPlane{kPtzPlanSlots, 192, 4, uint8_t(j)}; }
static_assert(ptzPlanPlane(0).end() <= 1544, "PTZ schedule planes");

} // namespace

PtzSchedule::PtzSchedule() : RecordArrayPage(arraylayout::plain(kParamType, kSize, kPtzPlanFields)) {}

void PtzSchedule::renderMore(size_t, const uint8_t *record, Json::Value &obj)
{
    for (int j = 0; j < kPtzPlanActions; ++j)
        obj[kPtzPlanActionKeys[j]] = paramshared::renderPlane(record, kSize, ptzPlanPlane(j), "PTZLo", "PTZHi");
}

bool PtzSchedule::writeMore(size_t, const Json::Value &element, uint8_t *record)
{
    // The first action rewrites each used slot word, so that a word holds
    // the eight action bits and nothing else.
    for (int j = 0; j < kPtzPlanActions; ++j)
        if (!paramshared::writePlane(record, kSize, ptzPlanPlane(j), ydjson::at(element, kPtzPlanActionKeys[j]), "PTZLo", "PTZHi",
                                     j == 0 ? paramshared::PlaneWrite::RewriteSlot
                                            : paramshared::PlaneWrite::ReplaceBit))
            return false;
    return true;
}
