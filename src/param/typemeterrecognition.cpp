#include "typemeterrecognition.h"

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

parampage::RecordArrayPage::Layout typemeterrecognitionLayout()
{
    parampage::RecordArrayPage::Layout l;
    l.paramType = TypeMeterRecognition::kParamType;
    l.recordSize = TypeMeterRecognition::kSize;
    l.table = kMeterFields;
    return l;
}

} // namespace typemeterrecognition_record

TypeMeterRecognition::TypeMeterRecognition() : AnalyticsPage(typemeterrecognition_record::typemeterrecognitionLayout()) {}
