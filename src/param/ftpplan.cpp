#include "ftpplan.h"

#include "paramshared.h"
#include "ydjson.h"

using namespace paramcodec;
using paramshared::SlotPlane;

namespace {

constexpr Field kFields[] = {u8("PageBit", 392).readOnly()};
static_assert(fits(kFields, FtpPlan::kSize), "FTP schedule record");

// Slot bytes of day row d at 8 + 48 d; bits 5 to 7 belong to no plane.
constexpr uint32_t kSlots = 8;
struct Plane {
    const char *key, *lo, *hi;
    uint8_t bit;
};
constexpr Plane kPlanes[] = {
    {"Normal", "NormalLo", "NormalHi", 0},
    {"Motion", "MotionLo", "MotionHi", 1},
    {"Alarm", "AlarmLo", "AlarmHi", 2},
    // PIR is bit 3 here, where the recording schedule keeps it in bit 7.
    {"Pir", "PirLo", "PirHi", 3},
    {"Intelligent", "IntelligentLo", "IntelligentHi", 4},
};
constexpr SlotPlane plane(const Plane &p) { return SlotPlane{kSlots, 48, 1, p.bit}; }
static_assert(plane(kPlanes[0]).end() <= 392, "FTP schedule planes");

parampage::RecordArrayPage::Layout layout()
{
    parampage::RecordArrayPage::Layout l;
    l.paramType = FtpPlan::kParamType;
    l.recordSize = FtpPlan::kSize;
    l.table = kFields;
    return l;
}

} // namespace

FtpPlan::FtpPlan() : RecordArrayPage(layout()) {}

void FtpPlan::renderMore(size_t, const uint8_t *record, Json::Value &obj)
{
    for (const Plane &p : kPlanes)
        obj[p.key] = paramshared::renderPlane(record, kSize, plane(p), p.lo, p.hi);
}

bool FtpPlan::writeMore(size_t, const Json::Value &element, uint8_t *record)
{
    for (const Plane &p : kPlanes)
        if (!paramshared::writePlane(record, kSize, plane(p), ydjson::at(element, p.key), p.lo, p.hi,
                                     paramshared::PlaneWrite::ReplaceBit))
            return false;
    return true;
}
