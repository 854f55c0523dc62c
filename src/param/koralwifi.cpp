#include "koralwifi.h"

using namespace paramcodec;

namespace {

constexpr uint32_t kSize = 56;
constexpr Field kFields[] = {
    u32("channel", 4),
    u8("region", 16),
    // NUL-terminated, running at most to the record's end.
    text("wifiVersion", 17, 39).readOnly(),
};
static_assert(fits(kFields, kSize) && disjoint(kFields), "Wi-Fi channel record");

} // namespace

KoralWifi::KoralWifi()
    : SingleRecordPage({717, kSize, Read::Buffer, Defaults::Own, Resize::BeforeSend, Table(kFields)})
{
}
