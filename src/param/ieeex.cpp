#include "ieeex.h"

using namespace paramcodec;

namespace {

constexpr uint32_t kSize = 104;
constexpr Field kFields[] = {
    u8("Ieee8021xSwitch", 4),
    u32("EapolVersion", 36),
    text("EapId", 40, 32),
    text("Password", 72, 32),
};
static_assert(fits(kFields, kSize) && disjoint(kFields), "802.1X record");

} // namespace

IEEEX::IEEEX()
    : SingleRecordPage({819, kSize, Read::Single, Defaults::AsCurrent, Resize::BeforeSend, Table(kFields)})
{
}
