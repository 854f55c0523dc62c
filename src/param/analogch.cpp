#include "analogch.h"

#include "channelrefresh.h"

#include <algorithm>
#include <cstring>

using namespace paramcodec;

namespace {

constexpr paramcodec::Field kAnalogChFields[] = {
    text("ChnName", 8, 20).readOnly(),
    u8("Status", 28),
    u8("NewNameFlag", 31).readOnly(),
    text("ExtendChnNameMask", 32, 64).readOnly(),
};
static_assert(fits(kAnalogChFields, AnalogCh::kSize) && disjoint(kAnalogChFields), "analog channel record is 96 bytes");

size_t analogChCount(const void *context, size_t cached)
{
    return std::min<size_t>(parampage::deviceFields(context).analogChannelCount, cached);
}

} // namespace

AnalogCh::AnalogCh() : m_cache(kSize) {}

std::string AnalogCh::query(bool defaults)
{
    // A refusal of the default read counts as read: what came is answered.
    const std::string failed =
        parampage::queryAnswer(channelrefresh::readAll(sessionHandle(), defaults, kParamType, m_cache), defaults);
    if (!failed.empty())
        return failed;
    Json::Value arr(Json::arrayValue);
    for (size_t i = 0; i < analogChCount(context, m_cache.count()); ++i) {
        json = Json::Value(Json::objectValue);
        json["ch"] = Json::UInt(i);
        render(kAnalogChFields, m_cache.at(i), kSize, json);
        arr.append(json);
    }
    return replyText(arr);
}

int32_t AnalogCh::set(std::string data)
{
    Json::Value v;
    // More elements than cached records name channels the read never saw;
    // those from the analog channel count on are skipped.
    if (!parampage::parseSetData(data, v) || !v.isArray() || m_cache.empty() || v.size() > m_cache.count())
        return 0;
    // The record size goes back as the device wrote it, and the network SDK
    // walks the array by the first one's: a record of another size would make
    // it read past the cache.
    for (size_t i = 0; i < m_cache.count(); ++i) {
        int32_t size;
        std::memcpy(&size, m_cache.at(i), sizeof size);
        if (size != int32_t(kSize))
            return 0;
    }
    std::vector<uint8_t> records = m_cache.bytes();
    const size_t n = std::min<size_t>(v.size(), analogChCount(context, m_cache.count()));
    for (size_t j = 0; j < n; ++j)
        if (!write(kAnalogChFields, v[Json::ArrayIndex(j)], records.data() + j * kSize, kSize))
            return 0;
    m_cache.bytes() = records;
    return parampage::sendCache(sessionHandle(), kParamType, m_cache);
}
