#include "zerochannel.h"

#include "ydjson.h"

using namespace paramrec;

namespace {

constexpr size_t kName = 4, kNameSize = 64, kList = 80, kListCount = 256;
struct Byte {
    const char *key;
    size_t offset;
};
constexpr Byte kBytes[] = {{"Position", 68}, {"fps", 69}, {"resolution", 70}, {"zeroChnSwitch", 71},
                           {"bitrate", 72}, {"SplitMode", 73}, {"DwellTime", 74}};

} // namespace

std::string ZeroChannel::query(bool)
{
    const int result = m_record.read(context, sessionHandle(), kParamType);
    const std::string failed = readFailure(result, false);
    if (!failed.empty())
        return failed;
    if (!m_record.delivered)
        return kErr;
    const unsigned char *r = m_record.record.data();
    json = Json::Value(Json::objectValue);
    json["ChnName"] = text(r, kName, kNameSize);
    for (const Byte &b : kBytes)
        json[b.key] = Json::UInt(r[b.offset]);
    Json::Value list(Json::arrayValue);
    for (size_t i = 0; i < kListCount; ++i)
        list.append(Json::UInt(r[kList + i]));
    json["ChnList"] = list;
    return replyText(json);
}

int32_t ZeroChannel::set(std::string data)
{
    Json::Value v;
    if (!m_record.writableFor(context) || !parseSetData(data, v) || !v.isObject())
        return 0;
    auto record = m_record.record;
    unsigned char *r = record.data();
    std::string name;
    if (const Json::Value *n = ydjson::present(v, "ChnName")) {
        if (!n->isString())
            return 0;
        name = n->asString();
    }
    // A name of the field's size or longer fills it without a NUL.
    std::memset(r + kName, 0, kNameSize);
    std::memcpy(r + kName, name.data(), std::min(name.size(), kNameSize));
    int64_t n;
    for (const Byte &b : kBytes) {
        if (!intOf(v, b.key, n))
            return 0;
        r[b.offset] = uint8_t(n);
    }
    Json::Value list;
    if (!arrayOf(v, "ChnList", list) || list.size() > kListCount)
        return 0;
    for (Json::ArrayIndex i = 0; i < kListCount; ++i) {
        if (!intAt(list, i, n))
            return 0;
        r[kList + i] = uint8_t(n);
    }
    m_record.record = record;
    return m_record.send(sessionHandle(), kParamType);
}
