#include "videoset.h"

#include "paramcodec.h"
#include "paramshared.h"
#include "ydjson.h"
#include "ydplay.h"

#include <algorithm>
#include <vector>

using namespace paramcodec;

namespace {

constexpr size_t kVideoSetDefaultsByte = 12;
constexpr size_t kVideoSetModeFlags = 14;    // bits 0-1 ColorMode, 2-5 DisplayRule, 6 ShowDefault
constexpr size_t kVideoSetBalanceFlags = 15; // bits 0-1 LoadBalancing
constexpr size_t kVideoSetSunRise = 88, kVideoSetSunSet = 92;

// Every channel at once: both sets of values.
constexpr Field kVideoSetArrayFields[] = {
    u8("Chroma", 8),       u8("Brightness", 9),   u8("contrast", 10),     u8("saturation", 11),
    u8("Sharpness", 13),   u8("Gamma", 16),       u8("Chroma2", 17),      u8("Brightness2", 18),
    u8("contrast2", 19),   u8("saturation2", 20), u8("Sharpness2", 21),
};
// One channel: the day set only.
constexpr Field kVideoSetChannelFields[] = {
    u8("Chroma", 8).readOnly(),    u8("Brightness", 9).readOnly(), u8("contrast", 10).readOnly(),
    u8("saturation", 11).readOnly(), u8("Sharpness", 13).readOnly(), u8("Gamma", 16).readOnly(),
};
static_assert(fits(kVideoSetArrayFields, VideoSet::kSize) && disjoint(kVideoSetArrayFields), "colour record");
static_assert(fits(kVideoSetChannelFields, VideoSet::kSize), "colour record");

// The per-channel set's keys that write one byte, and where.
struct VideoSetKeyByte {
    int32_t key;
    const char *name;
    size_t offset;
};
constexpr VideoSetKeyByte kVideoSetKeyBytes[] = {
    {VideoSet::KeyBrightness, "Brightness", 9},     {VideoSet::KeyContrast, "contrast", 10},
    {VideoSet::KeySaturation, "saturation", 11},    {VideoSet::KeyChroma, "Chroma", 8},
    {VideoSet::KeySharpness, "Sharpness", 13},      {VideoSet::KeyGamma, "Gamma", 16},
    {VideoSet::KeyBrightness2, "ColorBright2", 18}, {VideoSet::KeyContrast2, "contrast2", 19},
    {VideoSet::KeySaturation2, "saturation2", 20},  {VideoSet::KeyChroma2, "Chroma2", 17},
    {VideoSet::KeySharpness2, "Sharpness2", 21},
};

Json::Value sunTime(const uint8_t *r, size_t at)
{
    Json::Value t(Json::objectValue);
    t["Hour"] = Json::UInt(r[at]);
    t["Minute"] = Json::UInt(r[at + 1]);
    t["Second"] = Json::UInt(r[at + 2]);
    return t;
}

// The hour and minute of a sun time, each only when the data carries it: a
// set that does not name them keeps the device's switch times.
bool writeSunTime(const Json::Value &v, const char *key, uint8_t *r, size_t at)
{
    const Json::Value *t = ydjson::present(v, key);
    if (!t)
        return true;
    if (!t->isObject())
        return false;
    const char *parts[] = {"Hour", "Minute"};
    const int64_t most[] = {23, 59};
    for (size_t i = 0; i < 2; ++i) {
        const Json::Value *part = ydjson::present(*t, parts[i]);
        int64_t n;
        if (!part)
            continue;
        if (!convert(part, Conv::Integer, n) || !inFieldRange(parts[i], n, 0, most[i]))
            return false;
        r[at + i] = uint8_t(n);
    }
    return true;
}

bool writeSunTimes(const Json::Value &v, uint8_t *r)
{
    return writeSunTime(v, "SunRiseTime", r, kVideoSetSunRise) && writeSunTime(v, "SunSetTime", r, kVideoSetSunSet);
}

} // namespace

void VideoSet::onSingle(const void *record, void *user)
{
    auto *self = static_cast<VideoSet *>(user);
    std::memcpy(self->m_single.data(), record, kSize);
    self->m_singleDelivered = true;
}

std::string VideoSet::query(bool defaults)
{
    m_cache.clear();
    const ChannelMask mask = paramshared::allChannels();
    parampage::CallbackQuery q;
    q.paramType = kParamType;
    q.input = &mask;
    q.elements = &m_cache;
    const std::string failed = parampage::queryAnswer(parampage::queryCallback(sessionHandle(), defaults, q), defaults);
    if (!failed.empty()) {
        m_cache.clear();
        return failed;
    }
    Json::Value arr(Json::arrayValue);
    for (size_t i = 0; i < m_cache.count(); ++i) {
        const uint8_t *r = m_cache.at(i);
        Json::Value o(Json::objectValue);
        render(kVideoSetArrayFields, r, kSize, o);
        o["DisplayRule"] = Json::UInt(r[kVideoSetModeFlags] >> 2 & 0x0F);
        o["ShowDefault"] = Json::UInt(r[kVideoSetModeFlags] >> 6 & 0x01);
        o["SunRiseTime"] = sunTime(r, kVideoSetSunRise);
        o["SunSetTime"] = sunTime(r, kVideoSetSunSet);
        arr.append(o);
    }
    return replyText(arr);
}

std::string VideoSet::queryIndex(int32_t index)
{
    m_single.fill(0);
    std::memcpy(m_single.data(), &kSize, 4);
    m_singleDelivered = false;
    const ChannelMask mask = paramshared::channelMask(index);
    ParamRequest r{};
    r.ParamType = kParamType;
    r.Input = &mask;
    r.ElementSize = kSize;
    r.ElementCallback = &VideoSet::onSingle;
    r.User = this;
    const int result = YdNetQueryParam(sessionHandle(), &r);
    if (result == 2)
        return kNoRight;
    // A device that answers without the channel's record has told nothing
    // of it: there is nothing to show, nor to send back later.
    if (result == 0 || !m_singleDelivered)
        return kErr;
    const uint8_t *s = m_single.data();
    json = Json::Value(Json::objectValue);
    render(kVideoSetChannelFields, s, kSize, json);
    json["sound"] = YdPlayGetPlayVolume();
    json["DisplayRule"] = Json::UInt(s[kVideoSetModeFlags] >> 2 & 0x0F);
    json["ShowDefault"] = Json::UInt(s[kVideoSetModeFlags] >> 6 & 0x01);
    json["ColorMode"] = Json::UInt(s[kVideoSetModeFlags] & 0x03);
    return replyText(json);
}

int32_t VideoSet::set(std::string data)
{
    Json::Value v;
    if (!parampage::parseSetData(data, v) || !v.isArray() || v.size() > m_cache.count())
        return 0;
    std::vector<uint8_t> bytes = m_cache.bytes();
    for (Json::ArrayIndex j = 0; j < v.size(); ++j) {
        uint8_t *r = bytes.data() + j * kSize;
        if (!v[j].isObject() || !write(kVideoSetArrayFields, v[j], r, kSize) || !writeSunTimes(v[j], r))
            return 0;
    }
    m_cache.bytes() = bytes;
    m_cache.stampSizes(kSize);
    return parampage::sendCache(sessionHandle(), kParamType, m_cache);
}

int32_t VideoSet::setIndex(int32_t index, std::string data)
{
    Json::Value v;
    if (!m_singleDelivered || !parampage::parseSetData(data, v) || !v.isObject())
        return 0;
    int64_t key;
    if (!convert(ydjson::present(v, "key"), Conv::Integer, key))
        return 0;
    Record single = m_single;
    std::memcpy(single.data(), &kSize, 4);
    single[kVideoSetDefaultsByte] = 0;
    int64_t n = 0;
    bool volume = false;
    if (key == KeyDefaults) {
        single[kVideoSetDefaultsByte] = 1;
    } else if (key == KeyLoadBalancing) {
        if (!convert(ydjson::present(v, "LoadBalancing"), Conv::Integer, n) || !inFieldRange("LoadBalancing", n, 0, 3))
            return 0;
        single[kVideoSetBalanceFlags] = uint8_t((single[kVideoSetBalanceFlags] & ~0x03u) | (uint8_t(n) & 0x03u));
    } else if (key == KeyVolume) {
        // The volume comes as "sound", as the query answers it; callers that
        // send the slider's value in "Chroma" are still understood.
        const char *from = ydjson::present(v, "sound") ? "sound" : "Chroma";
        if (!convert(ydjson::present(v, from), Conv::Integer, n))
            return 0;
        volume = true;
        n = std::clamp<int64_t>(n, 0, kVolumeMax);
    } else {
        for (const VideoSetKeyByte &k : kVideoSetKeyBytes) {
            if (k.key != key)
                continue;
            if (!convert(ydjson::present(v, k.name), Conv::Integer, n) || !inFieldRange(k.name, n, 0, 255))
                return 0;
            single[k.offset] = uint8_t(n);
        }
    }
    if (!writeSunTimes(v, single.data()))
        return 0;
    const uint32_t word = paramshared::channelWord(index);
    std::memcpy(single.data() + paramshared::kChannelWordOffset, &word, 4);
    if (volume)
        YdPlaySetPlayVolume(int(n));
    m_single = single;
    ParamRequest r{};
    r.ParamType = kParamType;
    r.Data = m_single.data();
    r.Count = 1;
    return parampage::setAnswer(YdNetSetParam(sessionHandle(), &r));
}
