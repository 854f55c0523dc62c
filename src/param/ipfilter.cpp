#include "ipfilter.h"

#include "paramcodec.h"
#include "paramrecord.h"
#include "ydjson.h"

using namespace paramcodec;

namespace {

constexpr uint32_t kIpFilterFilterSwitch = 4, kIpFilterFirstByte = 8;
constexpr Field kIpFilterEntryFields[] = {
    u8("IPAddr_0", 8), u8("IPAddr_1", 9), u8("IPAddr_2", 10), u8("IPAddr_3", 11), u8("Enable", 12),
};
static_assert(fits(kIpFilterEntryFields, IPFilter::kEntrySize) && disjoint(kIpFilterEntryFields), "IP filter entry");

// Channels 0 to 15: what a "ch" of 0 asks for.
ChannelMask firstSixteenIpFilter()
{
    ChannelMask m{};
    m.size = sizeof m;
    m.bits[0] = m.bits[1] = 0xFF;
    return m;
}

} // namespace

IPFilter::IPFilter() = default;

void IPFilter::onSwitch(const void *record, void *user)
{
    std::memcpy(static_cast<IPFilter *>(user)->m_switch.data(), record, kSwitchSize);
}

void IPFilter::onEntry(const void *record, void *user)
{
    Entry e;
    std::memcpy(e.data(), record, kEntrySize);
    static_cast<IPFilter *>(user)->m_entries.push_back(e);
}

std::string IPFilter::read(const ChannelMask &mask)
{
    m_switch.fill(0);
    m_entries.clear();
    ParamRequest r{};
    r.ParamType = kParamType;
    r.Input = &mask;
    r.HeadSize = kSwitchSize;
    r.HeadCallback = &IPFilter::onSwitch;
    r.ElementSize = kEntrySize;
    r.ElementCallback = &IPFilter::onEntry;
    r.User = this;
    const int result = YdNetQueryParam(sessionHandle(), &r);
    if (result == 2)
        return kNoRight;
    if (result == 0)
        return kErr;
    size_t inUse = 0;
    while (inUse < m_entries.size() && m_entries[inUse][kIpFilterFirstByte] != 0)
        ++inUse;
    json = Json::Value(Json::objectValue);
    json["Count"] = Json::UInt(inUse);
    json["FilterSwitch"] = Json::Int(m_switch[kIpFilterFilterSwitch]);
    if (inUse) {
        Json::Value list(Json::arrayValue);
        for (size_t i = 0; i < inUse; ++i) {
            Json::Value e(Json::objectValue);
            render(kIpFilterEntryFields, m_entries[i].data(), kEntrySize, e);
            list.append(e);
        }
        json["IpInfo"] = list;
    }
    return replyText(json);
}

std::string IPFilter::query(bool)
{
    return read(paramrec::allChannels());
}

std::string IPFilter::queryWithData(std::string data)
{
    Json::Value v;
    if (!paramrec::parseSetData(data, v) || !(v.isObject() || v.isNull()))
        return kErr;
    int64_t ch;
    if (!convert(ydjson::present(v, "ch"), Conv::Integer, ch))
        return kErr;
    return read(ch != 0 ? paramrec::allChannels() : firstSixteenIpFilter());
}

int32_t IPFilter::set(std::string data)
{
    Json::Value v;
    if (!paramrec::parseSetData(data, v) || !(v.isObject() || v.isNull()))
        return 0;
    const Json::Value *info = ydjson::present(v, "IpInfo");
    if (info && !info->isArray())
        return 0;
    std::vector<Entry> entries = m_entries;
    // An address beyond the device's list has no entry to go into: sending
    // the others and answering done would drop it unseen.
    if (info && !entriesFit("IpInfo", int64_t(info->size()), int64_t(entries.size())))
        return 0;
    const size_t given = info ? info->size() : 0;
    for (size_t i = 0; i < given; ++i) {
        const Json::Value &e = (*info)[Json::ArrayIndex(i)];
        if (!(e.isObject() || e.isNull()) || !write(kIpFilterEntryFields, e, entries[i].data(), kEntrySize))
            return 0;
    }
    for (size_t i = given; i < entries.size(); ++i)
        entries[i][kIpFilterFirstByte] = 0;
    for (Entry &e : entries)
        paramrec::put<int32_t>(e.data(), 0, int32_t(kEntrySize));
    std::array<uint8_t, kSwitchSize> sw = m_switch;
    int64_t bits;
    if (!convert(ydjson::present(v, "FilterSwitch"), Conv::Integer, bits) || !inFieldRange("FilterSwitch", bits, 0, 255))
        return 0;
    sw[kIpFilterFilterSwitch] = uint8_t(bits);
    paramrec::put<int32_t>(sw.data(), 0, int32_t(kSwitchSize));
    m_entries = std::move(entries);
    m_switch = sw;
    ParamRequest r{};
    r.ParamType = kParamType;
    r.Input = m_switch.data();
    r.Data = m_entries.empty() ? nullptr : m_entries.data();
    r.Count = int64_t(m_entries.size());
    return paramrec::setAnswer(YdNetSetParam(sessionHandle(), &r));
}
