#include "netvpn.h"

using namespace paramcodec;

namespace {

constexpr uint32_t kVpnSize = 392;
constexpr Field kVpnFields[] = {
    u8("VpnSwitch", 4),
    u8("VpnTlsKeySwitch", 5),
    u8("VpnNetDev", 6),
    u8("VpnProtocol", 7),
    u32("VpnPort", 8).port(),
    text("VpnServerIP", 16, 32).uncut(),
    text("VpnUserName", 48, 32).uncut(),
    text("VpnPassword", 80, 32).uncut(),
    text("VpnCipher", 112, 16).uncut(),
    text("VpnAddOptions", 128, 256).uncut(),
    u8("VpnCompLzo", 384),
};
static_assert(fits(kVpnFields, kVpnSize) && disjoint(kVpnFields), "VPN record");

} // namespace

NetVPN::NetVPN()
    : SingleRecordPage({872, kVpnSize, Read::Single, Defaults::AsCurrent, Table(kVpnFields)})
{
}
