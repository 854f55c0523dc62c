#include "chninfo.h"

#include "channelrefresh.h"

#include <cstdio>
#include <cstring>

using namespace paramcodec;

namespace {

constexpr paramcodec::Field kChnInfoFields[] = {
    u8("ChnStatus", 8).readOnly(),
    text("ChnAlias", 12, 36).readOnly(),
    u8("NewChnAliasFlag", 95).readOnly(),
    text("ExtendChnAliasMask", 96, 64).readOnly(),
};
static_assert(fits(kChnInfoFields, ChnInfo::kSize) && disjoint(kChnInfoFields), "channel information record is 160 bytes");

constexpr size_t kChnInfoPresent = 4, kChnInfoFlags = 9, kChnInfoStreams = 10, kChnInfoWidths = 48, kChnInfoHeights = 56, kChnInfoRates = 64, kChnInfoFps = 80;
const char *const kChnInfoStreamKeys[] = {"Mainstream", "Substream", "Mobilestream"};

template <class T>
T chnInfoAt(const uint8_t *record, size_t offset)
{
    T v;
    std::memcpy(&v, record + offset, sizeof v);
    return v;
}

Json::Value renderChnInfo(size_t index, const uint8_t *r)
{
    Json::Value o(Json::objectValue);
    o["ch"] = Json::UInt(index);
    if (chnInfoAt<int32_t>(r, kChnInfoPresent) == 0)
        return o; // no channel in this slot
    o["ChnNo"] = Json::UInt(index);
    paramcodec::render(kChnInfoFields, r, ChnInfo::kSize, o);
    o["MotionDetection"] = Json::UInt(r[kChnInfoFlags] & 1);
    o["PrivacyZone"] = Json::UInt(r[kChnInfoFlags] >> 1 & 1);
    for (size_t s = 0; s < 3; ++s) {
        if (!(r[kChnInfoStreams] >> s & 1)) {
            o[kChnInfoStreamKeys[s]] = 0;
            continue;
        }
        char text[256];
        std::snprintf(text, sizeof text, "%d x %d,%dFps,%dKbps", int(chnInfoAt<uint16_t>(r, kChnInfoWidths + 2 * s)),
                      int(chnInfoAt<uint16_t>(r, kChnInfoHeights + 2 * s)), int(r[kChnInfoFps + s]), chnInfoAt<int32_t>(r, kChnInfoRates + 4 * s));
        o[kChnInfoStreamKeys[s]] = text;
    }
    return o;
}

} // namespace

ChnInfo::ChnInfo() : m_cache(kSize) {}

std::string ChnInfo::query(bool)
{
    const std::string failed = parampage::queryAnswer(
        channelrefresh::readAll(sessionHandle(), false, kParamType, m_cache), parampage::NoRight::Reported);
    if (!failed.empty())
        return failed;
    Json::Value arr(Json::arrayValue);
    for (size_t i = 0; i < m_cache.count(); ++i)
        arr.append(renderChnInfo(i, m_cache.at(i)));
    return replyText(arr);
}
