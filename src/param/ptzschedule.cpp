#include "ptzschedule.h"

#include "paramshared.h"
#include "ydjson.h"

using namespace paramcodec;
using paramshared::SlotPlane;

namespace {

constexpr Field kFields[] = {
    u32("Recovertime", 1544).shownUnsigned(),
    u8("CruiseSwhich", 1548),
};
static_assert(fits(kFields, PtzSchedule::kSize), "PTZ schedule record");

// Slot words of day row d at 8 + 192 d; bit j is action j.
constexpr uint32_t kSlots = 8;
constexpr int kActions = 8;
const char *const kActionKeys[kActions] = {"PTZ0", "PTZ1", "PTZ2", "PTZ3", "PTZ4", "PTZ5", "PTZ6", "PTZ7"};
constexpr SlotPlane plane(int j) { return SlotPlane{kSlots, 192, 4, uint8_t(j)}; }
static_assert(plane(0).end() <= 1544, "PTZ schedule planes");

parampage::RecordArrayPage::Layout layout()
{
    parampage::RecordArrayPage::Layout l;
    l.paramType = PtzSchedule::kParamType;
    l.recordSize = PtzSchedule::kSize;
    l.table = kFields;
    return l;
}

} // namespace

PtzSchedule::PtzSchedule() : RecordArrayPage(layout()) {}

void PtzSchedule::renderMore(size_t, const uint8_t *record, Json::Value &obj)
{
    for (int j = 0; j < kActions; ++j)
        obj[kActionKeys[j]] = paramshared::renderPlane(record, kSize, plane(j), "PTZLo", "PTZHi");
}

bool PtzSchedule::writeMore(size_t, const Json::Value &element, uint8_t *record)
{
    // The first action rewrites each used slot word, so that a word holds
    // the eight action bits and nothing else.
    for (int j = 0; j < kActions; ++j)
        if (!paramshared::writePlane(record, kSize, plane(j), ydjson::at(element, kActionKeys[j]), "PTZLo", "PTZHi",
                                     j == 0 ? paramshared::PlaneWrite::RewriteSlot
                                            : paramshared::PlaneWrite::ReplaceBit))
            return false;
    return true;
}
