#include "netdns.h"

using namespace paramcodec;

namespace {

constexpr uint32_t kDnsSize = 304;
constexpr Field kDnsFields[] = {
    text("HostName", 4, 36).uncut(),
    text("UserName", 40, 36).uncut(),
    text("UserPW", 76, 36).uncut(),
    u32("DDNSUseFlag", 112).readOnly(),
    u8("ServerAddr", 116), // a code of the device's, not an address
    u8("UseDDNS", 117),
    u8("c112UseLoginFlag", 119),
    text("DDNSID", 120, 12).uncut(),
    text("P2pKeyID", 132, 36).readOnly(),
    u32("extendDDNS", 168).readOnly(),
    u8("IpType", 172).optional(),
    text("UserUrl", 176, 128).uncut().optional(),
};
static_assert(fits(kDnsFields, kDnsSize) && disjoint(kDnsFields), "DDNS record");

} // namespace

NetDNS::NetDNS()
    : SingleRecordPage({512, kDnsSize, Read::Buffer, Defaults::Own, Table(kDnsFields)})
{
}
