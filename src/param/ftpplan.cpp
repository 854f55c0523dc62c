#include "ftpplan.h"

#include "arraylayout.h"
#include "paramshared.h"
#include "ydjson.h"

using namespace paramcodec;
using paramshared::SlotPlane;

namespace {

constexpr Field kFtpPlanFields[] = {u8("PageBit", 392).readOnly()};
static_assert(fits(kFtpPlanFields, FtpPlan::kSize), "FTP schedule record");

// Slot bytes of day row d at 8 + 48 d; bits 5 to 7 belong to no plane.
constexpr uint32_t kFtpPlanSlots = 8;
struct FtpPlanPlane {
    const char *key, *lo, *hi;
    uint8_t bit;
};
constexpr FtpPlanPlane kFtpPlanPlanes[] = {
    {"Normal", "NormalLo", "NormalHi", 0},
    {"Motion", "MotionLo", "MotionHi", 1},
    {"Alarm", "AlarmLo", "AlarmHi", 2},
    // PIR is bit 3 here, where the recording schedule keeps it in bit 7.
    {"Pir", "PirLo", "PirHi", 3},
    {"Intelligent", "IntelligentLo", "IntelligentHi", 4},
};
constexpr SlotPlane ftpPlanPlane(const FtpPlanPlane &p) { return SlotPlane{kFtpPlanSlots, 48, 1, p.bit}; }
static_assert(ftpPlanPlane(kFtpPlanPlanes[0]).end() <= 392, "FTP schedule planes");

} // namespace

FtpPlan::FtpPlan() : RecordArrayPage(arraylayout::plain(kParamType, kSize, kFtpPlanFields)) {}

void FtpPlan::renderMore(size_t, const uint8_t *record, Json::Value &obj)
{
    for (const FtpPlanPlane &p : kFtpPlanPlanes)
        obj[p.key] = paramshared::renderPlane(record, kSize, ftpPlanPlane(p), p.lo, p.hi);
}

bool FtpPlan::writeMore(size_t, const Json::Value &element, uint8_t *record)
{
    for (const FtpPlanPlane &p : kFtpPlanPlanes)
        if (!paramshared::writePlane(record, kSize, ftpPlanPlane(p), ydjson::at(element, p.key), p.lo, p.hi,
                                     paramshared::PlaneWrite::ReplaceBit))
            return false;
    return true;
}
