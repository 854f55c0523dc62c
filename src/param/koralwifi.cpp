#include "koralwifi.h"

using namespace paramcodec;

namespace {

constexpr uint32_t kWifiSize = 56;
constexpr Field kWifiFields[] = {
    u32("channel", 4),
    u8("region", 16),
    // NUL-terminated, running at most to the record's end.
    text("wifiVersion", 17, 39).readOnly(),
};
static_assert(fits(kWifiFields, kWifiSize) && disjoint(kWifiFields), "Wi-Fi channel record");

} // namespace

KoralWifi::KoralWifi()
    : SingleRecordPage({717, kWifiSize, Read::Buffer, Defaults::Own, Table(kWifiFields)})
{
}
