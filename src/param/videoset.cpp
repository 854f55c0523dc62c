#include "videoset.h"

#include "recordarray.h"
#include "ydjson.h"
#include "ydplay.h"

#include <algorithm>

using namespace paramrec;

namespace {

constexpr size_t kChannelWord = 4;
constexpr size_t kDefaultsByte = 12;
constexpr size_t kModeFlags = 14;    // bits 0-1 ColorMode, 2-5 DisplayRule, 6 ShowDefault
constexpr size_t kBalanceFlags = 15; // bits 0-1 LoadBalancing
constexpr size_t kSunRise = 88, kSunSet = 92;

struct Byte {
    const char *key;
    size_t offset;
};
// The plain bytes every channel's answer holds, in the order it renders them.
constexpr Byte kDayBytes[] = {{"Chroma", 8}, {"Brightness", 9}, {"contrast", 10}, {"saturation", 11},
                              {"Sharpness", 13}, {"Gamma", 16}};
constexpr Byte kSecondBytes[] = {{"Chroma2", 17}, {"Brightness2", 18}, {"contrast2", 19}, {"saturation2", 20},
                                 {"Sharpness2", 21}};

// The per-channel set's keys that write one byte, and where.
struct KeyByte {
    int32_t key;
    const char *name;
    size_t offset;
};
constexpr KeyByte kKeyBytes[] = {
    {VideoSet::KeyBrightness, "Brightness", 9},   {VideoSet::KeyContrast, "contrast", 10},
    {VideoSet::KeySaturation, "saturation", 11},  {VideoSet::KeyChroma, "Chroma", 8},
    {VideoSet::KeySharpness, "Sharpness", 13},    {VideoSet::KeyGamma, "Gamma", 16},
    {VideoSet::KeyBrightness2, "ColorBright2", 18}, {VideoSet::KeyContrast2, "contrast2", 19},
    {VideoSet::KeySaturation2, "saturation2", 20}, {VideoSet::KeyChroma2, "Chroma2", 17},
    {VideoSet::KeySharpness2, "Sharpness2", 21},
};

Json::Value timeOf(const VideoSet::Record &r, size_t at)
{
    Json::Value t(Json::objectValue);
    t["Hour"] = Json::UInt(r[at]);
    t["Minute"] = Json::UInt(r[at + 1]);
    t["Second"] = Json::UInt(r[at + 2]);
    return t;
}

// Every channel's answer: the two sets, the display flags and the sun times.
Json::Value arrayObject(const VideoSet::Record &r)
{
    Json::Value o(Json::objectValue);
    for (const Byte &b : kDayBytes)
        o[b.key] = Json::UInt(r[b.offset]);
    for (const Byte &b : kSecondBytes)
        o[b.key] = Json::UInt(r[b.offset]);
    o["DisplayRule"] = Json::UInt(r[kModeFlags] >> 2 & 0x0F);
    o["ShowDefault"] = Json::UInt(r[kModeFlags] >> 6 & 0x01);
    o["SunRiseTime"] = timeOf(r, kSunRise);
    o["SunSetTime"] = timeOf(r, kSunSet);
    return o;
}

// The hour and minute of a sun time, each only when the data carries it: a
// set that does not name them keeps the device's switch times.
bool writeTime(const Json::Value &v, const char *key, VideoSet::Record &r, size_t at)
{
    const Json::Value *t = ydjson::present(v, key);
    if (!t)
        return true;
    if (!t->isObject())
        return false;
    const char *parts[] = {"Hour", "Minute"};
    for (size_t i = 0; i < 2; ++i) {
        if (!ydjson::present(*t, parts[i]))
            continue;
        int64_t n;
        if (!intOf(*t, parts[i], n))
            return false;
        r[at + i] = uint8_t(n);
    }
    return true;
}

bool writeSunTimes(const Json::Value &v, VideoSet::Record &r)
{
    return writeTime(v, "SunRiseTime", r, kSunRise) && writeTime(v, "SunSetTime", r, kSunSet);
}

// Writes one element of an every-channel set into `r`; false, with `r` in
// part written, for a value of the wrong kind.
bool writeElement(const Json::Value &v, VideoSet::Record &r)
{
    if (!v.isObject())
        return false;
    int64_t n;
    for (const Byte &b : kDayBytes) {
        if (!intOf(v, b.key, n))
            return false;
        r[b.offset] = uint8_t(n);
    }
    for (const Byte &b : kSecondBytes) {
        if (!intOf(v, b.key, n))
            return false;
        r[b.offset] = uint8_t(n);
    }
    if (!writeSunTimes(v, r))
        return false;
    put<int32_t>(r.data(), 0, VideoSet::kSize);
    return true;
}

// The channel word of a per-channel set: 1 << n below 32, else n - 65536.
uint32_t channelWord(int32_t n) { return n < 32 ? 1u << n : uint32_t(n - 65536); }

} // namespace

void VideoSet::onSingle(const void *record, void *user)
{
    auto *self = static_cast<VideoSet *>(user);
    std::memcpy(self->m_single.data(), record, kSize);
    self->m_singleDelivered = true;
}

std::string VideoSet::query(bool defaults)
{
    const int result = m_cache.read(context, sessionHandle(), kParamType, allChannels(), defaults);
    const std::string failed = readFailure(result, defaults);
    if (!failed.empty())
        return failed;
    Json::Value arr(Json::arrayValue);
    for (const Record &rec : m_cache.records)
        arr.append(arrayObject(rec));
    return replyText(arr);
}

std::string VideoSet::queryIndex(int32_t index)
{
    m_single.fill(0);
    put<int32_t>(m_single.data(), 0, kSize);
    m_singleOwner = nullptr;
    m_singleChannel = -1;
    m_singleDelivered = false;
    const ChannelMask mask = channelMask(index);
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
    m_singleOwner = context;
    m_singleChannel = index;
    const Record &s = m_single;
    json = Json::Value(Json::objectValue);
    json["Chroma"] = Json::UInt(s[8]);
    json["Brightness"] = Json::UInt(s[9]);
    json["contrast"] = Json::UInt(s[10]);
    json["saturation"] = Json::UInt(s[11]);
    json["sound"] = YdPlayGetPlayVolume();
    json["DisplayRule"] = Json::UInt(s[kModeFlags] >> 2 & 0x0F);
    json["ShowDefault"] = Json::UInt(s[kModeFlags] >> 6 & 0x01);
    json["Sharpness"] = Json::UInt(s[13]);
    json["ColorMode"] = Json::UInt(s[kModeFlags] & 0x03);
    json["Gamma"] = Json::UInt(s[16]);
    return replyText(json);
}

int32_t VideoSet::set(std::string data)
{
    Json::Value v;
    // Only records read from this device go back to it, and only as many
    // elements as it has records.
    if (!parseSetData(data, v) || !v.isArray() || !m_cache.writableFor(context, v.size()))
        return 0;
    auto records = m_cache.records;
    for (Json::ArrayIndex j = 0; j < v.size(); ++j)
        if (!writeElement(v[j], records[j]))
            return 0;
    m_cache.records = records;
    return m_cache.send(sessionHandle(), kParamType);
}

int32_t VideoSet::setIndex(int32_t index, std::string data)
{
    Json::Value v;
    // The record sent is the one read for this device and channel: another
    // channel's (or device's) values would overwrite this one's.
    if (!m_singleOwner || m_singleOwner != context || m_singleChannel != index || !parseSetData(data, v) ||
        !v.isObject())
        return 0;
    int64_t key;
    if (!intOf(v, "key", key))
        return 0;
    Record single = m_single;
    put<int32_t>(single.data(), 0, kSize);
    single[kDefaultsByte] = 0;
    int64_t n = 0;
    bool volume = false;
    if (key == KeyDefaults) {
        single[kDefaultsByte] = 1;
    } else if (key == KeyLoadBalancing) {
        if (!intOf(v, "LoadBalancing", n))
            return 0;
        single[kBalanceFlags] = uint8_t((single[kBalanceFlags] & ~0x03u) | (uint8_t(n) & 0x03u));
    } else if (key == KeyVolume) {
        // The volume comes as "sound", as the query answers it; callers that
        // send the slider's value in "Chroma" are still understood.
        const char *from = ydjson::present(v, "sound") ? "sound" : "Chroma";
        if (!intOf(v, from, n))
            return 0;
        volume = true;
        n = std::clamp<int64_t>(n, 0, kVolumeMax);
    } else {
        for (const KeyByte &k : kKeyBytes) {
            if (k.key != key)
                continue;
            if (!intOf(v, k.name, n))
                return 0;
            single[k.offset] = uint8_t(n);
        }
    }
    if (!writeSunTimes(v, single))
        return 0;
    put<uint32_t>(single.data(), kChannelWord, channelWord(index));
    if (volume)
        YdPlaySetPlayVolume(int(n));
    m_single = single;
    ParamRequest r{};
    r.ParamType = kParamType;
    r.Data = m_single.data();
    r.Count = 1;
    return setAnswer(YdNetSetParam(sessionHandle(), &r));
}
