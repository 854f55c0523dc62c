#include "recplansmart.h"

#include "paramshared.h"
#include "recreadcache.h"
#include "ydjson.h"

#include <vector>

namespace {

constexpr paramshared::SlotPlane kRecPlanSmartPlane{8, 48, 1, 0};
// What the device keeps in a slot byte that is on.
constexpr uint32_t kRecPlanSmartSlotOn = 0x3F;

} // namespace

std::string RecPlanSmart::query(bool defaults)
{
    const std::string failed = recpages::readAll(m_cache, sessionHandle(), kParamType, defaults);
    if (!failed.empty())
        return failed;
    Json::Value arr(Json::arrayValue);
    for (size_t i = 0; i < m_cache.count(); ++i) {
        Json::Value o(Json::objectValue);
        o["ch"] = Json::UInt(i);
        o["Smart"] = paramshared::renderPlane(m_cache.at(i), kSize, kRecPlanSmartPlane, "SmartLo", "SmartHi");
        arr.append(o);
    }
    return replyText(arr);
}

int32_t RecPlanSmart::set(std::string data)
{
    Json::Value v;
    if (!parampage::parseSetData(data, v) || !v.isArray() || v.size() > m_cache.count())
        return 0;
    std::vector<uint8_t> bytes = m_cache.bytes();
    for (Json::ArrayIndex i = 0; i < v.size(); ++i)
        if (!v[i].isObject() ||
            !paramshared::writePlane(bytes.data() + i * kSize, kSize, kRecPlanSmartPlane, ydjson::at(v[i], "Smart"),
                                     "SmartLo", "SmartHi", paramshared::PlaneWrite::Value, kRecPlanSmartSlotOn))
            return 0;
    m_cache.bytes() = bytes;
    m_cache.stampSizes(kSize);
    return parampage::sendCache(sessionHandle(), kParamType, m_cache);
}
