#include "csysinfbase.h"

#include "paramcodec.h"
#include "parampage.h"
#include "ydjson.h"

#include <cstdio>

using namespace paramcodec;

namespace {

constexpr Field kInfoInfo[] = {
    u32("StructSize", 0).readOnly().shownUnsigned(),
    text("DeviceName", 4, 36).optional(),
    u32("DeviceID", 40).optional().shownUnsigned(),
    u8("TvSystem", 44).readOnly(),
    text("DeviceType", 45, 36).readOnly(),
    text("MacAddr", 81, 36).readOnly(),
    text("SoftwareVer", 117, 36).readOnly(),
    text("HardwareVer", 153, 36).readOnly(),
    text("IEVer", 189, 36).readOnly(),
    text("IpAddr", 225, 19).readOnly(),
    u32("MobilePort", 244).readOnly().shownUnsigned(),
    u32("Port", 248).readOnly().shownUnsigned(),
    u32("WebPort", 252).readOnly().shownUnsigned(),
    text("DdnsHostStatus", 256, 35).readOnly(),
    u8("DdnsHostStatusFirst", 256).readOnly(),
    text("HddStatus", 292, 36).readOnly(),
    text("P2pKeyID", 328, 12).readOnly(),
    text("P2pUID", 340, 45).readOnly(),
    text("AgentVer", 385, 16).readOnly(),
    text("DongleVer", 401, 32).readOnly(),
    text("SerialNumber", 433, 17).readOnly(),
    u8("DdnsEnabled", 450).readOnly(),
    u8("DhcpEnabled", 451).readOnly(),
    u8("UpnpEnabled", 452).readOnly(),
    text("WifiIPAddr", 453, 16).readOnly(),
    u8("EnableWifi", 469).readOnly(),
    u8("UseIPV6", 470).readOnly(),
    u8("P2PSwitchFlag", 471).readOnly(),
    u8("DrivesNumber", 472).readOnly(),
    text("DomainName", 473, 36).readOnly(),
    text("AgentType", 509, 8).readOnly(),
    text("SerialNumberEX", 517, 32).readOnly(),
    text("WifiVer", 549, 36).readOnly(),
    text("NetMask", 585, 16).readOnly(),
    text("IPv6Addr", 617, 43).readOnly(),
    u32("ClientExtPort", 660).readOnly().shownUnsigned(),
    u32("WebExtPort", 664).readOnly().shownUnsigned(),
    u32("MobileExtPort", 668).readOnly().shownUnsigned(),
    u8("PageBit", 675).readOnly(),
    text("UseUPNP", 676, 16).readOnly(),
    u32("HttpsIntPort", 692).readOnly().shownUnsigned(),
    u32("HttpsExtPort", 696).readOnly().shownUnsigned(),
};
static_assert(fits(kInfoInfo, CSysInfBase::kSize), "device information record");

constexpr size_t kInfoZipDdns = 291;
constexpr uint8_t kInfoZipDdnsOn = 0xAA; // the device's marker of its own DDNS service
constexpr size_t kInfoGateway = 601;

constexpr Field kInfoExt[] = {
    text("DeviceIDEx", 8, 32).readOnly(),
    text("AFVersion", 40, 16).readOnly(),
    u8("P2PSwitch", 56).optional(),
    text("c0Model", 57, 15).readOnly(),
    text("NVRVersion", 72, 64).readOnly(),
    text("INTModelVersion", 136, 72).readOnly(),
};
static_assert(fits(kInfoExt, CSysInfBase::kExtSize), "extended device information record");

bool infoGiven(const Json::Value &v, const char *key)
{
    const Json::Value *m = ydjson::present(v, key);
    return m && !m->isNull();
}

template <size_t N>
int infoQueryRecord(uint64_t session, int32_t paramType, std::array<uint8_t, N> &rec)
{
    rec.fill(0);
    const int32_t size = int32_t(N);
    std::memcpy(rec.data(), &size, 4);
    return parampage::queryBuffer(session, false, paramType, rec.data(), size);
}

} // namespace

std::string CSysInfBase::queryWithData(std::string data)
{
    m_deviceBytes = false;
    m_extAsked = m_extRead = false;
    const uint64_t session = sessionHandle();
    const int result = infoQueryRecord(session, kParamType, m_info);
    if (result == 0)
        return kErr;
    json = Json::Value(Json::objectValue);
    render(kInfoInfo, m_info.data(), m_info.size(), json);
    json["IsZIPDDNS"] = m_info[kInfoZipDdns] == kInfoZipDdnsOn;
    char gateway[16];
    std::snprintf(gateway, sizeof gateway, "%03d.%03d.%03d.%03d", m_info[kInfoGateway], m_info[kInfoGateway + 1],
                  m_info[kInfoGateway + 2], m_info[kInfoGateway + 3]);
    json["GateWay"] = gateway;

    Json::Value request;
    if (!ydjson::parse(data, request))
        return kErr;
    // A refused read renders the zeros it holds, which never go back.
    m_deviceBytes = result != 2;
    // The P2P UID goes back exactly as the device sent it: a name or id
    // write must never cost the device its P2P identity, whatever
    // characters the UID holds.
    m_extAsked = ydjson::flag_or(ydjson::at(request, "bQuerySecondParam"), false);
    const int ext = m_extAsked ? infoQueryRecord(session, kExtParamType, m_ext) : 0;
    if (ext != 0) {
        m_extRead = ext != 2;
        render(kInfoExt, m_ext.data(), m_ext.size(), json);
    }
    return replyText(json);
}

int32_t CSysInfBase::set(std::string data)
{
    Json::Value v;
    if (!parampage::parseSetData(data, v) || !v.isObject())
        return 0;
    const bool info = infoGiven(v, "DeviceID") || infoGiven(v, "DeviceName");
    const bool ext = infoGiven(v, "P2PSwitch");
    // The P2P switch lives in the second record: without its read there is
    // nothing to write it into, and answering done would leave P2P as it was.
    if (ext && !m_extAsked)
        return 0;
    if (!info && !ext)
        return 1;
    if ((info && !m_deviceBytes) || (ext && !m_extRead))
        return 0;
    auto infoRec = m_info;
    auto extRec = m_ext;
    if (!write(kInfoInfo, v, infoRec.data(), infoRec.size()) || !write(kInfoExt, v, extRec.data(), extRec.size()))
        return 0;
    // The SDK takes each record at its size word, whatever the device left in it.
    const int32_t infoSize = kSize, extSize = kExtSize;
    std::memcpy(infoRec.data(), &infoSize, 4);
    std::memcpy(extRec.data(), &extSize, 4);
    m_info = infoRec;
    m_ext = extRec;
    const uint64_t session = sessionHandle();
    bool allDone = true;
    if (info) {
        const int32_t r = parampage::sendSingle(session, kParamType, m_info.data());
        if (r == 2)
            return 2;
        allDone = allDone && r != 0;
    }
    if (ext) {
        const int32_t r = parampage::sendSingle(session, kExtParamType, m_ext.data());
        if (r == 2)
            return 2;
        allDone = allDone && r != 0;
    }
    return allDone ? 1 : 0;
}
