#include "ieeex.h"

using namespace paramcodec;

namespace {

constexpr uint32_t kIeeeSize = 104;
constexpr Field kIeeeFields[] = {
    u8("Ieee8021xSwitch", 4),
    u32("EapolVersion", 36),
    text("EapId", 40, 32).uncut(),
    text("Password", 72, 32).uncut(),
};
static_assert(fits(kIeeeFields, kIeeeSize) && disjoint(kIeeeFields), "802.1X record");

} // namespace

IEEEX::IEEEX()
    : SingleRecordPage({819, kIeeeSize, Read::Single, Defaults::AsCurrent, Table(kIeeeFields)})
{
}
