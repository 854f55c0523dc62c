#include "floodlight.h"

#include "arraylayout.h"
#include "paramshared.h"
#include "recordrun.h"
#include "ydjson.h"

using namespace paramcodec;

namespace {

constexpr uint32_t kFloodSchedule = 16;
constexpr uint32_t kMbRow = 13;
// Block rows the device uses to say that the region is given as rectangles.
constexpr uint8_t kRectRowsFirst = 200, kRectRowsLast = 202;
constexpr uint32_t kRegion = 400, kRects = 404, kRectSize = 8;
constexpr int kRectCount = 4;

constexpr Field kFloodLightFields[] = {
    u8("BrightTime", 8),
    u8("FloodLightMode", 9), // 1: strobe
    u8("FloodLightValue", 10),
    u8("FloodLightSwitch", 11),
    u8("StrobeFrequency", 12),
    u8("MbRow", 13).readOnly(),
    u8("MbCol", 14).readOnly(),
    u8("Sensitivity", 15),
    // Both views of the region are shown; a set writes the one "MbRow" selects.
    array(u8("BlockRegion", kRegion), 200).readOnly(),
    u8("AlarmOutTime", 600),
    u8("RecordDelayTime", 601),
    u8("EmailLink", 602),
    u8("RecordSwitch", 603),
    u8("AlarmOut", 604),
    u8("SensitivityExNight", 605),
    u8("loudAlarmLink", 606),
    u8("SirenSwitch", 607),
    u8("SirenValue", 608),
    u8("SirenTime", 609),
    u8("ColorImageCtrl", 611),
    u8("SirenType", 612).optional(),
    u8("PageBit", 613).readOnly(), // which controls the device offers
    u8("WirelessLightMode", 614),
    u8("RedBlueLightSwitch", 615).optional(),
    u8("RedBlueLightTime", 616).optional(),
};
static_assert(fits(kFloodLightFields, FloodLight::kSize), "flood light record");
static_assert(paramshared::WeekSlotGrid::flag(kFloodSchedule).end() <= 352, "the schedule's seven days end before the eighth row");

// Block mode: as many bytes as the JSON array holds.
constexpr Field kBlocks[] = {
    array(u8("BlockRegion", kRegion), 200).given(),
};
// Rectangle mode, within "RectRegion".
constexpr Field kRectRegion[] = {
    array(u8("MotionNum", kRegion), kRectCount),
    array(u8("Sensitivities", 436), kRectCount),
};
static_assert(fits(kRectRegion, FloodLight::kSize), "flood light record");
// One rectangle, from its own first byte; 0xFFFF reads as -1.
constexpr Field kFloodRectFields[] = {
    i16("x", 0).shownSigned(), i16("y", 2).shownSigned(), i16("w", 4).shownSigned(), i16("h", 6).shownSigned(),
};
static_assert(fits(kFloodRectFields, kRectSize) && kRects + kRectCount * kRectSize <= 436, "rectangles lie between 404 and 436");

} // namespace

FloodLight::FloodLight() : RecordArrayPage(arraylayout::plain(kParamType, kSize, kFloodLightFields)) {}

void FloodLight::renderMore(size_t, const uint8_t *record, Json::Value &obj)
{
    obj["Flood"] = paramshared::renderPlane(record, kSize, paramshared::WeekSlotGrid::flag(kFloodSchedule), "FloodLo", "FloodHi");
    Json::Value region(Json::objectValue);
    render(kRectRegion, record, kSize, region);
    region["Rect"] = recordrun::render(kFloodRectFields, record + kRects, kRectCount, kRectSize);
    obj["RectRegion"] = region;
}

bool FloodLight::writeMore(size_t, const Json::Value &element, uint8_t *record)
{
    if (!paramshared::writePlane(record, kSize, paramshared::WeekSlotGrid::flag(kFloodSchedule), ydjson::at(element, "Flood"), "FloodLo", "FloodHi",
                    paramshared::PlaneWrite::Flag))
        return false;
    // The cached record's rows (as the device sent them) choose the view.
    const uint8_t rows = record[kMbRow];
    if (rows < kRectRowsFirst || rows > kRectRowsLast)
        return write(kBlocks, element, record, kSize);
    const Json::Value &region = ydjson::at(element, "RectRegion");
    if (!region.isNull() && !region.isObject())
        return false;
    if (!write(kRectRegion, region, record, kSize))
        return false;
    const Json::Value &rects = ydjson::at(region, "Rect");
    if (!rects.isNull() && !rects.isArray())
        return false;
    return recordrun::write(kFloodRectFields, rects, record + kRects, kRectCount, kRectSize);
}
