#include "typemeterrecognition.h"

#include "arraylayout.h"

namespace typemeterrecognition_record {

using namespace paramcodec;

constexpr Field kMeterFields[] = {
    i32("left", 8),
    i32("top", 12),
    i32("width", 16),
    i32("height", 20),
    i32("begangle", 24),
    i32("anglescale", 28),
    i32("initv", 32),
    i32("valuescale", 36),
    i8("Enable", 40),
};
static_assert(fits(kMeterFields, TypeMeterRecognition::kSize) && disjoint(kMeterFields), "meter record is 48 bytes");

} // namespace typemeterrecognition_record

TypeMeterRecognition::TypeMeterRecognition()
    : AnalyticsPage(arraylayout::plain(kParamType, kSize, typemeterrecognition_record::kMeterFields))
{
}
