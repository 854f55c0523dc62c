#include "promanage.h"

#include "arraylayout.h"
#include <algorithm>

using namespace paramcodec;

namespace {

constexpr Field kProtocolFields[] = {
    u32("ProtocolMask", 4).shownUnsigned(),
    u8("EnableSubStream", 8),
    text("ProtocolName", 12, 16),
    u32("MainPort", 28).shownUnsigned().port(),
    u8("MainType", 32),
    u8("MainTransmisson", 33),
    text("MainSourcePath", 36, 120).uncut(),
    u32("SubPort", 156).shownUnsigned().port(),
    u8("SubType", 160),
    u8("SubTransmisson", 161),
    text("SubSourcePath", 164, 120).uncut(),
};
static_assert(fits(kProtocolFields, ProManage::kSize) && disjoint(kProtocolFields), "stream protocol record");

} // namespace

ProManage::ProManage() : RecordArrayPage(arraylayout::plain(kParamType, kSize, kProtocolFields)) {}

int32_t ProManage::set(std::string data)
{
    Json::Value v;
    if (!parampage::parseSetData(data, v) || !v.isArray() || m_cache.empty())
        return 0;
    parampage::RecordCache written = m_cache;
    const Json::ArrayIndex n = std::min<Json::ArrayIndex>(v.size(), Json::ArrayIndex(m_cache.count()));
    for (Json::ArrayIndex j = 0; j < n; ++j)
        if (!paramcodec::write(m_layout.table, v[j], written.at(j), written.recordSize()))
            return 0;
    written.stampSizes(kSize);
    m_cache = written;
    return parampage::sendCache(parampage::deviceFields(context).session, kParamType, m_cache);
}
