#include "lensshade.h"

#include "channelrefresh.h"

#include <algorithm>

using namespace paramcodec;

namespace {

constexpr paramcodec::Field kLensShadeFields[] = {
    u8("ODSwitch", 8),
    u8("Sensitivity", 9),
    u8("EmailLink", 10),
    u8("FtpLink", 11),
    u8("Alarmout", 12),
    u8("LatchTime", 13),
    u8("sendToFTP", 14),
    u8("RecordDelayTime", 15),
    u8("ShowMessage", 16),
    u8("FullScreen", 17),
    u8("RecordSwitch", 18),
    u8("BuzzerMooTime", 19),
    array(u32("RecordChannel", 24), 8).conv(Conv::Number),
    // One entry per alarm output of the device, room for 17.
    array(u8("AlarmOutManager", 56), 17).countFrom(CountFrom::Limit0).shownAbove(0),
    u8("FtpVideoLink", 73),
    u8("CloudPicUpload", 74),
    u8("CloudVideoUpload", 75),
};
static_assert(fits(kLensShadeFields, LensShade::kSize) && disjoint(kLensShadeFields), "lens-cover alarm record is 88 bytes");

} // namespace

LensShade::LensShade() : m_cache(kSize) {}

std::string LensShade::query(bool)
{
    const std::string failed = parampage::queryAnswer(
        channelrefresh::readAll(sessionHandle(), false, kParamType, m_cache), parampage::NoRight::Reported);
    if (!failed.empty())
        return failed;
    Json::Value arr(Json::arrayValue);
    for (size_t i = 0; i < m_cache.count(); ++i) {
        m_alarmOuts = parampage::deviceFields(context).alarmOutCount;
        json = Json::Value(Json::objectValue);
        render(kLensShadeFields, m_cache.at(i), kSize, json, Limits(m_alarmOuts));
        arr.append(json);
    }
    return replyText(arr);
}

int32_t LensShade::set(std::string data)
{
    Json::Value v;
    // More elements than cached records name channels the read never saw.
    if (!parampage::parseSetData(data, v) || !v.isArray() || m_cache.empty() || v.size() > m_cache.count())
        return 0;
    std::vector<uint8_t> records = m_cache.bytes();
    const size_t n = v.size();
    // More alarm outputs than the record has room for fail the write.
    for (size_t j = 0; j < n; ++j)
        if (!write(kLensShadeFields, v[Json::ArrayIndex(j)], records.data() + j * kSize, kSize, Limits(m_alarmOuts)))
            return 0;
    m_cache.bytes() = records;
    m_cache.stampSizes(int32_t(kSize));
    return parampage::sendCache(sessionHandle(), kParamType, m_cache);
}
