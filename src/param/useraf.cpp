#include "useraf.h"

#include "paramrecord.h"

using namespace paramrec;

namespace {

constexpr size_t kChannelWord = 4;
const char *const kKeys[] = {"AFMode", "PowerMode", "TDNAFSwitch"}; // bytes 8, 9, 10
constexpr size_t kFirstKey = 8;

Json::Value keysOf(const UserAF::Record &r)
{
    Json::Value o(Json::objectValue);
    for (size_t i = 0; i < std::size(kKeys); ++i)
        o[kKeys[i]] = Json::UInt(r[kFirstKey + i]);
    return o;
}

// Writes the three keys of `v` into `r`; false (and `r` unchanged) for a
// value that is not an integer.
bool writeKeys(const Json::Value &v, UserAF::Record &r)
{
    int64_t n[std::size(kKeys)];
    for (size_t i = 0; i < std::size(kKeys); ++i)
        if (!byteOf(v, kKeys[i], n[i]))
            return false;
    for (size_t i = 0; i < std::size(kKeys); ++i)
        r[kFirstKey + i] = uint8_t(n[i]);
    put<int32_t>(r.data(), 0, UserAF::kSize);
    return true;
}

// The channel word of a per-channel set: 1 << n below 32, else n - 65536.
uint32_t channelWord(int32_t n) { return n < 32 ? 1u << n : uint32_t(n - 65536); }

} // namespace

void UserAF::onElement(const void *record, void *user)
{
    Record r;
    std::memcpy(r.data(), record, kSize);
    static_cast<UserAF *>(user)->m_cache.push_back(r);
}

void UserAF::onSingle(const void *record, void *user)
{
    auto *self = static_cast<UserAF *>(user);
    std::memcpy(self->m_single.data(), record, kSize);
    self->m_singleDelivered = true;
}

std::string UserAF::ask(int channel)
{
    const ChannelMask mask = channel < 0 ? allChannels() : channelMask(channel);
    ParamRequest r{};
    r.ParamType = kParamType;
    r.Input = &mask;
    r.ElementSize = kSize;
    r.ElementCallback = channel < 0 ? &UserAF::onElement : &UserAF::onSingle;
    r.User = this;
    const int result = YdNetQueryParam(sessionHandle(), &r);
    return result == 2 ? kNoRight : result == 0 ? kErr : std::string();
}

std::string UserAF::query(bool)
{
    m_cache.clear();
    m_cacheOwner = nullptr;
    const std::string failed = ask(-1);
    if (!failed.empty()) {
        m_cache.clear();
        return failed;
    }
    m_cacheOwner = context;
    Json::Value arr(Json::arrayValue);
    for (const Record &r : m_cache)
        arr.append(keysOf(r));
    return replyText(arr);
}

std::string UserAF::queryIndex(int32_t index)
{
    m_single.fill(0);
    m_singleOwner = nullptr;
    m_singleChannel = -1;
    m_singleDelivered = false;
    // Nothing of the device is left in the zeroed record after a refused or
    // failed read, nor when the device sent no record for the channel.
    const std::string failed = ask(index);
    if (!failed.empty())
        return failed;
    if (!m_singleDelivered)
        return kErr;
    m_singleOwner = context;
    m_singleChannel = index;
    json = keysOf(m_single);
    json["chn"] = index;
    return replyText(json);
}

int32_t UserAF::set(std::string data)
{
    Json::Value v;
    // Only records read from this device go back to it, one element each.
    if (!parseSetData(data, v) || !v.isArray() || !m_cacheOwner || m_cacheOwner != context ||
        v.size() > m_cache.size())
        return 0;
    std::vector<Record> cache = m_cache;
    for (Json::ArrayIndex j = 0; j < v.size(); ++j)
        if (!writeKeys(v[j], cache[j]))
            return 0;
    m_cache = cache;
    // The SDK walks the array at the first record's size word, which the
    // device wrote: every record goes out as the 32 bytes it is.
    for (Record &rec : m_cache)
        put<int32_t>(rec.data(), 0, kSize);
    ParamRequest r{};
    r.ParamType = kParamType;
    r.Data = m_cache.empty() ? nullptr : m_cache.data();
    r.Count = int64_t(m_cache.size());
    return setAnswer(YdNetSetParam(sessionHandle(), &r));
}

int32_t UserAF::setIndex(int32_t index, std::string data)
{
    Json::Value v;
    Record single = m_single;
    // The record sent is the one read for this device and channel.
    if (!m_singleOwner || m_singleOwner != context || m_singleChannel != index || !parseSetData(data, v) ||
        !writeKeys(v, single))
        return 0;
    put<uint32_t>(single.data(), kChannelWord, channelWord(index));
    m_single = single;
    ParamRequest r{};
    r.ParamType = kParamType;
    r.Data = m_single.data();
    r.Count = 1;
    return setAnswer(YdNetSetParam(sessionHandle(), &r));
}
