#include "switchset.h"

#include "paramrecord.h"

using namespace paramrec;

namespace {

struct Octets {
    const char *key;
    size_t offset;
};
constexpr Octets kAddresses[] = {{"IPAddr", 4}, {"NetMask", 8}, {"GateWay", 12}};
constexpr size_t kModes = 16, kModeCount = 16, kSwitchMode = 32;

} // namespace

void SwitchSet::onRecord(const void *record, void *user)
{
    auto *self = static_cast<SwitchSet *>(user);
    std::memcpy(self->m_record.data(), record, kSize);
}

std::string SwitchSet::query(bool)
{
    m_record.fill(0);
    put<int32_t>(m_record.data(), 0, kSize);
    ParamRequest r{};
    r.ParamType = kParamType;
    r.Input = m_record.data();
    r.HeadSize = kSize;
    r.HeadCallback = &SwitchSet::onRecord;
    r.User = this;
    const int result = YdNetQueryParam(sessionHandle(), &r);
    // A refused or failed read leaves nothing of the device in the zeroed
    // record to send back.
    if (result == 2 || result == 0) {
        m_owner = nullptr;
        return result == 2 ? kNoRight : kErr;
    }
    m_owner = context;
    json = Json::Value(Json::objectValue);
    for (const Octets &a : kAddresses) {
        Json::Value arr(Json::arrayValue);
        for (size_t i = 0; i < 4; ++i)
            arr.append(Json::UInt(m_record[a.offset + i]));
        json[a.key] = arr;
    }
    Json::Value modes(Json::arrayValue);
    for (size_t i = 0; i < kModeCount; ++i)
        modes.append(Json::UInt(m_record[kModes + i]));
    json["TransmissionMode"] = modes;
    json["SwitchMode"] = Json::UInt(m_record[kSwitchMode]);
    return replyText(json);
}

int32_t SwitchSet::set(std::string data)
{
    Json::Value v;
    if (!m_owner || m_owner != context || !parseSetData(data, v))
        return 0;
    // Every value is checked before the record changes.
    auto record = m_record;
    int64_t n;
    if (!byteOf(v, "SwitchMode", n))
        return 0;
    record[kSwitchMode] = uint8_t(n);
    for (const Octets &a : kAddresses) {
        Json::Value arr;
        if (!arrayOf(v, a.key, arr))
            return 0;
        // An address is four octets: three would leave the fourth 0 (a
        // gateway 192.168.1.0), and an octet above 255 another address.
        if (!arr.empty() && arr.size() != 4)
            return 0;
        for (Json::ArrayIndex i = 0; i < 4; ++i) {
            if (!intAtIn(arr, i, a.key, 0, 255, n))
                return 0;
            record[a.offset + i] = uint8_t(n);
        }
    }
    m_record = record;
    // Sent at its own size, whatever size word the device delivered.
    return sendRecord(sessionHandle(), kParamType, m_record);
}
