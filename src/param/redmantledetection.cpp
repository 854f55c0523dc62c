#include "redmantledetection.h"

#include "arraylayout.h"

namespace redmantledetection_record {

using namespace paramcodec;

constexpr Field kRedMantleFields[] = {
    f32("fImgResizeFactor", 8),
    f32("minCircleConf", 12),
    f32("filterSeconds", 16),
    i32("minFilterSize", 20),
    // Shown as the device's signed word; any 32-bit value is taken back, so
    // what was read can be written again.
    u32("nSkipFrames", 24).shownSigned(),
    f32("bgsUpdateSecondsSlow", 28),
    f32("bgsUpdateSecondsFast", 32),
    f32("fDetectRatioFixed", 36),
    f32("fDetectRatioLosted", 40),
    f32("fDetectRatioOcclusion", 44),
    f32("fDetectRatioNonOcclusion", 48),
    f32("vanishKeepSeconds", 52),
    f32("toFixKeepSeconds", 56),
    f32("occlusionKeepSeconds", 60),
    f32("toMonitorWaitSeconds", 64),
    f32("reinitWaitSeconds", 68),
    i8("Enable", 72),
};
static_assert(fits(kRedMantleFields, RedMantleDetection::kSize) && disjoint(kRedMantleFields), "red mantle record is 80 bytes");

} // namespace redmantledetection_record

RedMantleDetection::RedMantleDetection()
    : AnalyticsPage(arraylayout::plain(kParamType, kSize, redmantledetection_record::kRedMantleFields))
{
}
