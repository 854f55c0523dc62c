#include "capturejh.h"

#include "arraylayout.h"
#include "paramshared.h"
#include "ydjson.h"

using namespace paramcodec;

namespace {

constexpr uint32_t kCaptureJhGrid = 8;

struct CapturePlane {
    const char *key, *lo, *hi;
    uint8_t bit;
};
// In the order a set writes them, each replacing its own bit: bits 4 to 6,
// which no plane shows, go back as the device sent them.
constexpr CapturePlane kPlanes[] = {
    {"Normal", "NormalLo", "NormalHi", 0},
    {"Motion", "MotionLo", "MotionHi", 1},
    {"Intelligent", "IntelligentLo", "IntelligentHi", 3},
    {"Alarm", "AlarmLo", "AlarmHi", 2},
    {"Pir", "PirLo", "PirHi", 7},
};
static_assert(paramshared::WeekSlotGrid::layer(kCaptureJhGrid, 0).end() <= 344, "the grid's seven days end before the eighth row");

// Bit 0 set: the device offers the "Normal" plane.
constexpr Field kCaptureJhFields[] = {
    u8("PageBit", 392).readOnly(),
};
static_assert(fits(kCaptureJhFields, CaptureJh::kSize), "snapshot schedule record");

} // namespace

CaptureJh::CaptureJh() : RecordArrayPage(arraylayout::plain(kParamType, kSize, kCaptureJhFields)) {}

void CaptureJh::renderMore(size_t, const uint8_t *record, Json::Value &obj)
{
    for (const CapturePlane &p : kPlanes)
        obj[p.key] = paramshared::renderPlane(record, kSize, paramshared::WeekSlotGrid::layer(kCaptureJhGrid, p.bit), p.lo, p.hi);
}

bool CaptureJh::writeMore(size_t, const Json::Value &element, uint8_t *record)
{
    for (const CapturePlane &p : kPlanes)
        if (!paramshared::writePlane(record, kSize, paramshared::WeekSlotGrid::layer(kCaptureJhGrid, p.bit),
                                     ydjson::at(element, p.key), p.lo, p.hi, paramshared::PlaneWrite::ReplaceBit))
            return false;
    return true;
}
