#include "ssl.h"

using namespace paramcodec;

namespace {

constexpr uint32_t kSslSize = 16;
constexpr Field kSslFields[] = {
    u32("HttpsType", 4),
    u8("HttpsSwitch", 8),
    u32("HttpsPort", 12).port(),
};
static_assert(fits(kSslFields, kSslSize) && disjoint(kSslFields), "HTTPS record");

} // namespace

SSL::SSL() : SingleRecordPage({822, kSslSize, Read::Single, Defaults::AsCurrent, Table(kSslFields)}) {}
