#include "recinfo.h"

#include "paramrecord.h"
#include "recreadcache.h"

#include <cstdio>

using namespace paramrec;

std::string RecInfo::query(bool)
{
    // There is no default status: a defaults request reads the current one.
    const std::string failed = recpages::readAll(m_cache, sessionHandle(), kParamType, false);
    if (!failed.empty())
        return failed;
    Json::Value arr(Json::arrayValue);
    for (size_t i = 0; i < m_cache.count(); ++i) {
        const unsigned char *r = m_cache.at(i);
        Json::Value o(Json::objectValue);
        o["ch"] = Json::UInt(i);
        // A channel the device has no status for carries its number alone.
        if (get<int32_t>(r, 4) != 0) {
            o["ChnNo"] = Json::UInt(i);
            o["RecStatus"] = Json::UInt(r[8]);
            o["RecType"] = Json::UInt(r[9]);
            o["Fps"] = Json::UInt(r[10]);
            o["Bitrate"] = Json::UInt(get<uint32_t>(r, 12));
            char resolution[32];
            std::snprintf(resolution, sizeof resolution, "%d x %d", int(get<uint16_t>(r, 16)),
                          int(get<uint16_t>(r, 18)));
            o["Resolution"] = resolution;
            o["RecStreamMode"] = Json::UInt(r[20]);
            o["RecordSwitch"] = Json::UInt(r[21]);
        }
        arr.append(o);
    }
    return replyText(arr);
}

int32_t RecInfo::set(std::string)
{
    return 0;
}
