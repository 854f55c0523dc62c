#include "alarmptz.h"

#include "channelrefresh.h"
#include "paramshared.h"

using namespace paramcodec;

namespace {

// Every key is a byte; a set takes it as an unsigned integer and keeps its
// low 8 bits. 255 in the linkage switches: the device does not offer it.
constexpr Field kAlarmPtzFields[] = {
    u8("ChnSwitch", 8).conv(Conv::Unsigned),
    u8("MotionLinkage", 9).conv(Conv::Unsigned),
    u8("IOLinkage", 10).conv(Conv::Unsigned),
    u8("PIRLinkage", 11).conv(Conv::Unsigned),
    u8("IntelliLinkage", 12).conv(Conv::Unsigned),
    // Linkage row r: the PTZ channel to move, the preset to call (0 none),
    // the row on or off.
    array(u8("AlarmLinkagePtzChn", 16), 32).conv(Conv::Unsigned),
    array(u8("LinkagePtzPointIndex", 48), 32).conv(Conv::Unsigned),
    array(u8("AlarmLinkPtzEnable", 80), 32).conv(Conv::Unsigned),
};
static_assert(fits(kAlarmPtzFields, AlarmPtz::kSize), "PTZ linkage record");
static_assert(disjoint(kAlarmPtzFields), "PTZ linkage record");

// Byte 8 + 256c + p: preset p + 1 is defined on PTZ channel c.
constexpr Field kPresets[] = {
    grid(u8("NoChData", 8), 256, 256).readOnly(),
};
static_assert(fits(kPresets, AlarmPtz::kPresetTableSize), "PTZ preset table");

} // namespace

std::string AlarmPtz::query(bool defaults)
{
    std::fill(m_presets.begin(), m_presets.end(), 0);
    const std::string failed = parampage::queryAnswer(
        channelrefresh::readAll(sessionHandle(), defaults, kParamType, m_cache, m_presets.data(), kPresetTableSize),
        defaults);
    if (!failed.empty()) {
        m_cache.clear();
        return failed;
    }
    Json::Value all(Json::arrayValue);
    for (size_t i = 0; i < m_cache.count(); ++i) {
        json = Json::Value(Json::objectValue);
        json["ch"] = Json::Int(i);
        render(kAlarmPtzFields, m_cache.at(i), kSize, json);
        all.append(json);
    }
    Json::Value reply(Json::objectValue);
    reply["AllChData"] = all;
    render(kPresets, m_presets.data(), m_presets.size(), reply);
    return replyText(reply);
}

int32_t AlarmPtz::set(std::string data)
{
    Json::Value v;
    if (!parampage::parseSetData(data, v) || !v.isArray() || v.size() > m_cache.count() || m_cache.empty())
        return 0;
    parampage::RecordCache cache = m_cache;
    for (Json::ArrayIndex j = 0; j < v.size(); ++j)
        if (!write(kAlarmPtzFields, v[j], cache.at(j), kSize))
            return 0;
    cache.stampSizes(kSize);
    m_cache = cache;
    return parampage::sendCache(sessionHandle(), kParamType, m_cache);
}
