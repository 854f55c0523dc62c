#include "recconfig.h"

#include "paramcodec.h"
#include "paramshared.h"
#include "recreadcache.h"
#include "ydjson.h"

#include <vector>

using namespace paramcodec;

namespace {

constexpr Field kRecConfigFields[] = {
    u8("ChnCloseOrOpen", 8),
    u8("RecordStreamMode", 9),
    u8("PreRecSwitch", 10),
    u8("RecordAudioEnable", 11),
    paramshared::encodeCapabilityField(0, 12),
    paramshared::encodeCapabilityField(1, 12),
    paramshared::encodeCapabilityField(2, 12),
    paramshared::encodeCapabilityField(3, 12),
    paramshared::encodeCapabilityField(4, 12),
    u8("Num", 108).readOnly(),
    u8("ResolutionIndex", 109),
    u8("OffLineRecSwitch", 111),
    u8("Audio", 112).optional(),
    u8("EncTypeList", 113).readOnly(),
    u8("EncTypeVal", 114).optional(),
    u8("pageBit", 115).readOnly(),
};
static_assert(fits(kRecConfigFields, RecConfig::kSize), "recording settings record");

// The head record's device-wide options.
constexpr Field kRecConfigHeaderFields[] = {
    u8("RecordMode", 4),
    u8("PackTime", 5),
    u8("PreRecordTime", 6),
    u8("RedundanceRec", 7),
};
static_assert(fits(kRecConfigHeaderFields, RecConfig::kHeaderSize), "recording settings head record");

} // namespace

std::string RecConfig::query(bool defaults)
{
    m_header.fill(0);
    const std::string failed =
        recpages::readAll(m_cache, sessionHandle(), kParamType, defaults, m_header.data(), kHeaderSize);
    if (!failed.empty())
        return failed;
    Json::Value arr(Json::arrayValue);
    for (size_t i = 0; i < m_cache.count(); ++i) {
        Json::Value o(Json::objectValue);
        o["ch"] = Json::UInt(i);
        render(kRecConfigHeaderFields, m_header.data(), kHeaderSize, o);
        render(kRecConfigFields, m_cache.at(i), kSize, o);
        arr.append(o);
    }
    return replyText(arr);
}

int32_t RecConfig::set(std::string data)
{
    Json::Value v;
    if (!parampage::parseSetData(data, v) || !v.isArray() || v.size() > m_cache.count())
        return 0;
    std::vector<uint8_t> bytes = m_cache.bytes();
    for (Json::ArrayIndex j = 0; j < v.size(); ++j)
        if (!v[j].isObject() || !write(kRecConfigFields, v[j], bytes.data() + j * kSize, kSize))
            return 0;
    // The device-wide options of the channel the operator was on ("curCh"
    // of the first element). When no element is there (an empty array, a
    // "curCh" past it or negative) they stay as read: zeros would turn the
    // recording mode, pack time and pre-recording off unasked.
    int64_t current = 0;
    if (v.size() > 0 && !convert(ydjson::present(v[0], "curCh"), Conv::Integer, current))
        return 0;
    const Json::Value &from = ydjson::at(v, Json::ArrayIndex(uint32_t(current)));
    std::array<unsigned char, kHeaderSize> header = m_header;
    if (from.isObject() && !write(kRecConfigHeaderFields, from, header.data(), kHeaderSize))
        return 0;
    const int32_t headerSize = kHeaderSize;
    std::memcpy(header.data(), &headerSize, 4);
    m_cache.bytes() = bytes;
    m_cache.stampSizes(kSize);
    m_header = header;
    return parampage::sendCache(sessionHandle(), kParamType, m_cache, m_header.data());
}
