#include "recplansmart.h"

#include "recschedule.h"
#include "ydjson.h"

using namespace paramrec;
using recschedule::Plane;

namespace {

constexpr Plane kSmart = {"Smart", "SmartLo", "SmartHi", 8, 1, 48, 0};
// What the device keeps in a slot byte that is on.
constexpr uint8_t kSlotOn = 0x3F;

} // namespace

std::string RecPlanSmart::query(bool defaults)
{
    const std::string failed =
        readFailure(m_cache.read(context, sessionHandle(), kParamType, allChannels(), defaults), defaults);
    if (!failed.empty())
        return failed;
    Json::Value arr(Json::arrayValue);
    for (size_t i = 0; i < m_cache.records.size(); ++i) {
        Json::Value o(Json::objectValue);
        o["ch"] = Json::UInt(i);
        o[kSmart.name] = recschedule::weekJson(m_cache.records[i].data(), kSmart);
        arr.append(o);
    }
    return replyText(arr);
}

int32_t RecPlanSmart::set(std::string data)
{
    Json::Value v;
    if (!parseSetData(data, v) || !v.isArray() || !m_cache.writableFor(context, v.size()))
        return 0;
    auto records = m_cache.records;
    for (Json::ArrayIndex i = 0; i < v.size(); ++i) {
        Json::Value week;
        if (!v[i].isObject() || !arrayOf(v[i], kSmart.name, week))
            return 0;
        unsigned char *r = records[i].data();
        for (int d = 0; d < recschedule::kDays; ++d) {
            uint64_t mask;
            if (!recschedule::slotsOf(ydjson::at(week, d), kSmart.lo, kSmart.hi, mask))
                return 0;
            for (int k = 0; k < recschedule::kSlots; ++k)
                r[kSmart.offset + kSmart.dayStride * size_t(d) + size_t(k)] = (mask >> k & 1u) ? kSlotOn : 0;
        }
    }
    m_cache.records = records;
    return m_cache.send(sessionHandle(), kParamType);
}
