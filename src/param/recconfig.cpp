#include "recconfig.h"

#include "encodestream.h"
#include "ydjson.h"

using namespace paramrec;

namespace {

using Record = paramrec::RecordArray<RecConfig::kSize>::Record;

enum class Write { Required, Optional, No };
struct Byte {
    const char *key;
    size_t offset;
    Write write;
};
constexpr Byte kBytes[] = {
    {"ChnCloseOrOpen", 8, Write::Required},   {"RecordStreamMode", 9, Write::Required},
    {"PreRecSwitch", 10, Write::Required},    {"RecordAudioEnable", 11, Write::Required},
    {"Num", 108, Write::No},                  {"ResolutionIndex", 109, Write::Required},
    {"OffLineRecSwitch", 111, Write::Required}, {"Audio", 112, Write::Optional},
    {"EncTypeList", 113, Write::No},          {"EncTypeVal", 114, Write::Optional},
    {"pageBit", 115, Write::No},
};
constexpr size_t kCapabilities = 12;
// The head record's options, bytes 4 to 7.
const char *const kHeaderKeys[] = {"RecordMode", "PackTime", "PreRecordTime", "RedundanceRec"};
constexpr size_t kHeaderFirst = 4;

bool writeElement(const Json::Value &v, Record &r)
{
    if (!v.isObject())
        return false;
    for (const Byte &b : kBytes) {
        if (b.write == Write::No || (b.write == Write::Optional && !ydjson::present(v, b.key)))
            continue;
        int64_t n;
        if (!intOf(v, b.key, n))
            return false;
        r[b.offset] = uint8_t(n);
    }
    return true;
}

} // namespace

void RecConfig::onHeader(const void *record, void *user)
{
    std::memcpy(static_cast<RecConfig *>(user)->m_header.data(), record, kHeaderSize);
}

void RecConfig::onElement(const void *record, void *user)
{
    RecordArray<kSize>::append(record, &static_cast<RecConfig *>(user)->m_cache);
}

std::string RecConfig::query(bool defaults)
{
    m_header.fill(0);
    m_cache.records.clear();
    m_cache.owner = nullptr;
    const ChannelMask mask = allChannels();
    ParamRequest r{};
    r.ParamType = kParamType;
    r.Input = &mask;
    r.HeadSize = kHeaderSize;
    r.HeadCallback = &RecConfig::onHeader;
    r.ElementSize = kSize;
    r.ElementCallback = &RecConfig::onElement;
    r.User = this;
    const int result = defaults ? YdNetQueryDefaultParam(sessionHandle(), &r, YDNET_DEFAULT_PARAM_CODE)
                                : YdNetQueryParam(sessionHandle(), &r);
    const std::string failed = readFailure(result, defaults);
    if (!failed.empty())
        return failed;
    m_cache.owner = context;
    Json::Value arr(Json::arrayValue);
    for (size_t i = 0; i < m_cache.records.size(); ++i) {
        const Record &rec = m_cache.records[i];
        Json::Value o(Json::objectValue);
        o["ch"] = Json::UInt(i);
        for (size_t k = 0; k < std::size(kHeaderKeys); ++k)
            o[kHeaderKeys[k]] = Json::UInt(m_header[kHeaderFirst + k]);
        for (const Byte &b : kBytes)
            o[b.key] = Json::UInt(rec[b.offset]);
        encodestream::renderCapabilities(rec.data() + kCapabilities, o);
        arr.append(o);
    }
    return replyText(arr);
}

int32_t RecConfig::set(std::string data)
{
    Json::Value v;
    if (!parseSetData(data, v) || !v.isArray() || !m_cache.writableFor(context, v.size()))
        return 0;
    auto records = m_cache.records;
    for (Json::ArrayIndex j = 0; j < v.size(); ++j)
        if (!writeElement(v[j], records[j]))
            return 0;
    // The device-wide options of the channel the operator was on; an
    // element that is not there gives zeros.
    int64_t current = 0;
    if (v.size() > 0 && !intOf(v[0], "curCh", current))
        return 0;
    std::array<unsigned char, kHeaderSize> header{};
    const Json::Value &from = current >= 0 ? ydjson::at(v, Json::ArrayIndex(uint32_t(current))) : Json::Value();
    const Json::Value options = from.isObject() ? from : Json::Value(Json::objectValue);
    for (size_t k = 0; k < std::size(kHeaderKeys); ++k) {
        int64_t n;
        if (!intOf(options, kHeaderKeys[k], n))
            return 0;
        header[kHeaderFirst + k] = uint8_t(n);
    }
    put<int32_t>(header.data(), 0, kHeaderSize);
    for (Record &rec : records)
        put<int32_t>(rec.data(), 0, kSize);
    m_cache.records = records;
    m_header = header;
    ParamRequest r{};
    r.ParamType = kParamType;
    r.Input = m_header.data();
    r.Data = m_cache.records.empty() ? nullptr : m_cache.records.data();
    r.Count = int64_t(m_cache.records.size());
    return setAnswer(YdNetSetParam(sessionHandle(), &r));
}
