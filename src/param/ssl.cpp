#include "ssl.h"

using namespace paramcodec;

namespace {

constexpr uint32_t kSize = 16;
constexpr Field kFields[] = {
    u32("HttpsType", 4),
    u8("HttpsSwitch", 8),
    u32("HttpsPort", 12),
};
static_assert(fits(kFields, kSize) && disjoint(kFields), "HTTPS record");

} // namespace

SSL::SSL() : SingleRecordPage({822, kSize, Read::Single, Defaults::AsCurrent, Resize::BeforeSend, Table(kFields)}) {}
