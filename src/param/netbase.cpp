#include "netbase.h"

#include "paramcodec.h"
#include "paramrecord.h"
#include "ydjson.h"

using namespace paramcodec;

namespace {

constexpr uint32_t kNetBaseUseIpv6 = 265;

// Every key of the 511 record but the credential texts and the switch-port
// addresses, which a write takes by rules of their own (below). An address
// octet is 0 to 255: its byte would take -1 too and send it as 255.
constexpr Field kNetBaseBase[] = {
    items(u8("IPAddr", 4).within(0, 255), 4),
    items(u8("NetMask", 8).within(0, 255), 4),
    items(u8("GateWay", 12).within(0, 255), 4),
    u32("Port", 16).port(),
    u32("WebPort", 20).port(),
    u8("NetworkMode", 24),
    u8("UseUPNP", 25),
    u16("MobilePort", 26).port(),
    items(u8("dns1", 28).within(0, 255), 4),
    items(u8("dns2", 32).within(0, 255), 4),
    u8("EncodeFlag", 252),
    u8("PPPoEState", 254).readOnly(),
    items(u8("PPPoEIPaddr", 255), 4).readOnly(),
    u8("BandWidth", 259),
    u16("IpKBPort", 262).port(),
    u8("UseIPV6", kNetBaseUseIpv6).readOnly(), // the device's; it decides whether 600 is sent
    u8("EnablePPPOE", 266),
    u8("Enable3G", 267),
    u8("EnableDHCP", 268),
    u8("DownloadSpeed", 269),
    u8("P2Pswitch", 270).optional(),
    u8("Connect_Procotol", 271),
    u8("WifiStation", 272).readOnly(),
    u8("EnableWifi", 273),
    items(u8("WifiIPAdrr", 274).within(0, 255), 4),
    u8("DnsType", 278).optional().conv(Conv::Unsigned),
    u16("ClientAutoExtPort", 364).conv(Conv::Unsigned).port(),
    u16("WebAutoExtPort", 366).conv(Conv::Unsigned).port(),
    array(u8("TransmissionMode", 368), 16).readOnly(),
    u8("SwitchMode", 384).conv(Conv::Unsigned),
    u8("TOEFlag", 385).optional(),
    array(u8("UpnpMapingStrategy", 386), 2).optional().conv(Conv::Unsigned),
    u16("HttpsAutoExtPort", 388).optional().conv(Conv::Unsigned).port(),
    u16("RtspAutoExtPort", 390).optional().conv(Conv::Unsigned).port(),
    text("ExternIP", 400, 16).readOnly(),
    u8("ExternPortStatus", 416).readOnly(),
    u8("ExternWebPortStatus", 417).readOnly(),
    u8("ExternMobilePortStatus", 418).readOnly(),
    u8("ExternRtspPortStatus", 419).readOnly(),
    u8("ExternHttpsPortStatus", 420).readOnly(),
    u8("useUPnPStrategy", 422).readOnly(),
    u8("UPnPAutoSwitch", 423).conv(Conv::Unsigned),
    u32("ClientExtPort", 424).conv(Conv::Unsigned).port(),
    u32("WebExtPort", 428).conv(Conv::Unsigned).port(),
    u32("MobileExtPort", 432).conv(Conv::Unsigned).port(),
    array(u8("UseUPNPsingle", 436), 16),
    u32("HttpsIntPort", 452).conv(Conv::Unsigned).port(),
    u32("HttpsExtPort", 456).conv(Conv::Unsigned).port(),
};
static_assert(fits(kNetBaseBase, NetBase::kBaseSize) && disjoint(kNetBaseBase), "network record");

// The credential texts: rendered always, written by group.
constexpr Field kNetBaseCredentials[] = {
    text("PPPOEuser", 36, 36).uncut(),     text("Password", 72, 36).uncut(),
    text("APN", 108, 36).uncut(),          text("DialCode", 144, 36).uncut(),
    text("WirelessUser", 180, 36).uncut(), text("WirelessPwd", 216, 36).uncut(),
    text("User3G", 280, 36).uncut(),       text("Pwd3G", 316, 36).uncut(),
};
static_assert(fits(kNetBaseCredentials, NetBase::kBaseSize) && disjoint(kNetBaseCredentials), "network credentials");
constexpr Field kNetBasePppoe[] = {kNetBaseCredentials[1], kNetBaseCredentials[0]};
constexpr Field k3gNetBase[] = {kNetBaseCredentials[2], kNetBaseCredentials[3], kNetBaseCredentials[4], kNetBaseCredentials[5], kNetBaseCredentials[6], kNetBaseCredentials[7]};
constexpr Field kNetBaseWireless[] = {kNetBaseCredentials[4], kNetBaseCredentials[5]};

// Written together, and only when "switchIPAddr" is there.
constexpr Field kNetBaseSwitch[] = {
    array(u8("switchIPAddr", 352), 4).conv(Conv::Unsigned),
    array(u8("switchNetMask", 356), 4).conv(Conv::Unsigned),
    array(u8("switchGateWay", 360), 4).conv(Conv::Unsigned),
};
static_assert(fits(kNetBaseSwitch, NetBase::kBaseSize) && disjoint(kNetBaseSwitch), "switch-port addresses");

constexpr Field kNetBaseIpv6[] = {
    i32("prefixlen", 4),
    text("Local_ipv6_addr", 8, 40).uncut(),
    text("Global_ipv6_addr", 48, 40).uncut(),
    text("ipv6_dns_addr", 88, 40).uncut(),
};
static_assert(fits(kNetBaseIpv6, NetBase::kIpv6Size) && disjoint(kNetBaseIpv6), "IPv6 record");

constexpr Field kNetBaseRtsp[] = {
    u32("RtspPort", 4).port(),
    u8("IpEyeEnable", 82),
    u32("RtspExtPort", 84).port(),
};
static_assert(fits(kNetBaseRtsp, NetBase::kRtspSize) && disjoint(kNetBaseRtsp), "RTSP ports");

std::vector<uint8_t> sizedNetBase(uint32_t size)
{
    std::vector<uint8_t> r(size, 0);
    paramrec::put<int32_t>(r.data(), 0, int32_t(size));
    return r;
}

// Whether a result brought the device's record: 0 is a failure, and 2 a
// refusal that the buffer form answers with no bytes.
bool delivered(int result) { return result != 0 && result != 2; }

// Whether `v` names any key of `table`.
bool namesAny(const Table &table, const Json::Value &v)
{
    for (size_t i = 0; i < table.count; ++i)
        if (ydjson::present(v, table.fields[i].key))
            return true;
    return false;
}

} // namespace

NetBase::NetBase() : m_base(sizedNetBase(kBaseSize)), m_ipv6(sizedNetBase(kIpv6Size)), m_rtsp(sizedNetBase(kRtspSize)) {}

int NetBase::read(int32_t type, std::vector<uint8_t> &record, bool defaults)
{
    std::fill(record.begin(), record.end(), 0);
    paramrec::put<int32_t>(record.data(), 0, int32_t(record.size()));
    ParamRequest r{};
    r.ParamType = type;
    r.Data = record.data();
    r.Count = int64_t(record.size());
    return defaults ? YdNetQueryDefaultParamEx(sessionHandle(), &r, YDNET_DEFAULT_PARAM_CODE)
                    : YdNetQueryParamEx(sessionHandle(), &r);
}

std::string NetBase::query(bool defaults)
{
    m_baseRead = m_ipv6Read = m_rtspRead = false;
    const int base = read(kBaseType, m_base, defaults);
    if (base == 0)
        return kErr;
    // A refused read brings no bytes: its zeros are no settings to show (an
    // address 0.0.0.0, DHCP off), the operator lacks the right to see them.
    if (base == 2 && !defaults)
        return kNoRight;
    m_baseRead = delivered(base);
    json = Json::Value(Json::objectValue);
    render(kNetBaseBase, m_base.data(), m_base.size(), json);
    render(kNetBaseCredentials, m_base.data(), m_base.size(), json);
    render(kNetBaseSwitch, m_base.data(), m_base.size(), json);
    // The IPv6 and RTSP values are the current ones, also beside defaults.
    m_ipv6Read = delivered(read(kIpv6Type, m_ipv6, false));
    if (m_ipv6Read)
        render(kNetBaseIpv6, m_ipv6.data(), m_ipv6.size(), json);
    m_rtspRead = delivered(read(kRtspType, m_rtsp, false));
    if (m_rtspRead)
        render(kNetBaseRtsp, m_rtsp.data(), m_rtsp.size(), json);
    return replyText(json);
}

int32_t NetBase::set(std::string data)
{
    Json::Value v;
    if (!paramrec::parseSetData(data, v) || !(v.isObject() || v.isNull()))
        return 0;
    const bool useIpv6 = m_base[kNetBaseUseIpv6] != 0;
    // Zeros of a read that brought nothing would overwrite the device's
    // records; a value for such a record has nothing to be written into.
    if (!m_baseRead || (!m_rtspRead && namesAny(kNetBaseRtsp, v)) ||
        (useIpv6 && !m_ipv6Read && namesAny(kNetBaseIpv6, v)))
        return 0;
    // Every value is checked before the page's records change.
    std::vector<uint8_t> base = m_base, ipv6 = m_ipv6, rtsp = m_rtsp;
    if (!write(kNetBaseBase, v, base.data(), base.size()))
        return 0;
    int64_t curPage;
    if (!convert(ydjson::present(v, "curPage"), Conv::Integer, curPage))
        return 0;
    const uint8_t mode = base[24];
    const Table group = mode == ModePppoe || curPage == PagePppoe       ? Table(kNetBasePppoe)
                        : mode == Mode3g || curPage == Page3g           ? Table(k3gNetBase)
                        : mode == ModeWireless || curPage == PageWireless ? Table(kNetBaseWireless)
                                                                         : Table();
    if (group.count && !write(group, v, base.data(), base.size()))
        return 0;
    if (ydjson::present(v, "switchIPAddr") && !write(kNetBaseSwitch, v, base.data(), base.size()))
        return 0;
    paramrec::put<int32_t>(base.data(), 0, int32_t(kBaseSize));
    const bool sendIpv6 = useIpv6 && m_ipv6Read;
    if (sendIpv6) {
        if (!write(kNetBaseIpv6, v, ipv6.data(), ipv6.size()))
            return 0;
        paramrec::put<int32_t>(ipv6.data(), 0, int32_t(kIpv6Size));
    }
    if (!write(kNetBaseRtsp, v, rtsp.data(), rtsp.size()))
        return 0;
    paramrec::put<int32_t>(rtsp.data(), 0, int32_t(kRtspSize));
    m_base = std::move(base);
    m_ipv6 = std::move(ipv6);
    m_rtsp = std::move(rtsp);

    if (m_rtspRead) {
        const int32_t rtspSent = paramrec::sendRecord(sessionHandle(), kRtspType, m_rtsp.data());
        // A port the device refused or failed to take leaves the rest unsent,
        // so the two records never disagree on what the device runs.
        if (rtspSent != 1)
            return rtspSent;
    }
    // Only the RTSP record's refusal is told apart; the device refusing the
    // network or IPv6 record that follows it fails the write.
    const int32_t baseSent = paramrec::sendRecord(sessionHandle(), kBaseType, m_base.data());
    if (baseSent != 1)
        return 0;
    if (!sendIpv6)
        return 1;
    return paramrec::sendRecord(sessionHandle(), kIpv6Type, m_ipv6.data()) == 1 ? 1 : 0;
}
