#include "chlive.h"

#include "channelrefresh.h"
#include "ydjson.h"

#include <algorithm>

using namespace paramcodec;

namespace {

constexpr paramcodec::Field kChLiveFields[] = {
    u16("ChnNamePos_X", 8),
    u16("ChnNamePos_Y", 10),
    u16("DateTimePos_X", 12),
    u16("DateTimePos_Y", 14),
    text("ChnName", 16, 40),
    u8("ChnNameFlag", 56),
    u8("PreviewTimeFlag", 57),
    // 58: "TimeMode" and "DateMode" share the byte (below).
    u8("FlickerCtrl", 59),
    u8("DisplayRule", 60),
    u8("Covert", 61),
    u8("Transparent", 62),
    u8("RecTimeFlag", 63),
    u8("AHD_QESwitch", 64),
    u8("NewNameFlag", 65).readOnly(),
    u8("ChnName2Enable", 66).readOnly(),
    u8("NewOsdLenEnable", 67).readOnly(),
    u8("NewChNameStrlen", 68).readOnly(),
    u8("ShowLiveFpsFlag", 70).optional(),
    u8("signalStrength", 71).optional(),
    text("NewChName", 72, 128),
    u16("ChnNamePosX2", 200),
    u16("ChnNamePosY2", 202),
    u16("WaterMaskPosX", 204),
    u16("WaterMaskPosY", 206),
    u8("ShowChnNameFlag2", 208),
    u16("ChnAlarmPosX", 212).optional(),
    u16("ChnAlarmPosY", 214).optional(),
    text("ChnName2", 216, 40),
    u32("MulitRowOsdPosX", 256),
    u32("MulitRowOsdPosY", 260),
    texts("MulitRowOsdContent", 264, 64, 11),
    u8("ShowMulitRowOsdEnable", 968).readOnly(),
    u8("ShowMulitRowOsdFlag", 969),
    u8("TypeAlignment", 970),
    u8("WaterMark", 971),
    u8("FontSize", 972),
    u8("ShowChnAlarmFlag", 973).optional(),
    u8("SupportChnAlarmFlag", 974).readOnly(),
    texts("MulitRowOsdContent2", 976, 64, 9),
    grid(u8("ColorArr", 1552), 4, 4),
};
static_assert(fits(kChLiveFields, ChLive::kSize) && disjoint(kChLiveFields), "OSD record is 1696 bytes");

// The time format in the low nibble of byte 58, the date format in the high.
constexpr size_t kChLiveModes = 58;

} // namespace

ChLive::ChLive() : m_cache(kSize) {}

Json::Value ChLive::render(size_t index, const uint8_t *record) const
{
    Json::Value o(Json::objectValue);
    o["ch"] = Json::UInt(index);
    paramcodec::render(kChLiveFields, record, kSize, o);
    o["TimeMode"] = Json::UInt(record[kChLiveModes] & 0x0F);
    o["DateMode"] = Json::UInt(record[kChLiveModes] >> 4);
    return o;
}

std::string ChLive::query(bool defaults)
{
    m_cacheOf.clear();
    const int result = channelrefresh::readAll(sessionHandle(), defaults, kParamType, m_cache);
    // Both the current and the default read report a refusal.
    const std::string failed = parampage::queryAnswer(result, parampage::NoRight::Reported);
    if (!failed.empty())
        return failed;
    m_cacheOf.take(context, sessionHandle());
    Json::Value arr(Json::arrayValue);
    for (size_t i = 0; i < m_cache.count(); ++i)
        arr.append(render(i, m_cache.at(i)));
    return replyText(arr);
}

std::string ChLive::queryIndex(int32_t index)
{
    std::string failed;
    const uint8_t *record =
        channelrefresh::readIndex(m_cacheOf, context, sessionHandle(), kParamType, index, m_cache, &failed);
    if (!record)
        return failed;
    json = render(size_t(index), record);
    return replyText(json);
}

int32_t ChLive::set(std::string data)
{
    Json::Value v;
    // More elements than cached records name channels the read never saw.
    if (!parampage::parseSetData(data, v) || !v.isArray() || m_cache.empty() || !m_cacheOf.is(context, sessionHandle()) ||
        v.size() > m_cache.count())
        return 0;
    std::vector<uint8_t> records = m_cache.bytes();
    for (size_t j = 0; j < v.size(); ++j) {
        const Json::Value &e = v[Json::ArrayIndex(j)];
        uint8_t *record = records.data() + j * kSize;
        int64_t timeMode = 0, dateMode = 0;
        // Each format has a nibble: a larger one would change the other.
        if (!(e.isObject() || e.isNull()) || !convert(ydjson::present(e, "TimeMode"), Conv::Integer, timeMode) ||
            !inFieldRange("TimeMode", timeMode, 0, 15) ||
            !convert(ydjson::present(e, "DateMode"), Conv::Integer, dateMode) ||
            !inFieldRange("DateMode", dateMode, 0, 15) || !write(kChLiveFields, e, record, kSize))
            return 0;
        record[kChLiveModes] = uint8_t((record[kChLiveModes] & 0xF0) | (timeMode & 0x0F));
        record[kChLiveModes] = uint8_t((record[kChLiveModes] & 0x0F) | ((dateMode << 4) & 0xF0));
    }
    m_cache.bytes() = records;
    m_cache.stampSizes(int32_t(kSize));
    return parampage::sendCache(sessionHandle(), kParamType, m_cache);
}
