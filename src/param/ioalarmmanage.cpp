#include "ioalarmmanage.h"

#include <cstring>

using namespace paramcodec;

namespace {

constexpr Field kIOAlarmManageFields[] = {
    i32("DispatchedFlag", 4).shownUnsigned(),
    array(u8("ChangeDispatched", 16), 16),
    texts("SensorName", 32, 64, 16),
};
static_assert(fits(kIOAlarmManageFields, IOAlarmManage::kSize) && disjoint(kIOAlarmManageFields),
              "sensor names record");

} // namespace

std::string IOAlarmManage::query(bool)
{
    std::memset(m_record.data() + 4, 0, kSize - 4);
    const int32_t size = int32_t(kSize);
    std::memcpy(m_record.data(), &size, 4);
    const int result = parampage::queryBuffer(parampage::deviceFields(context).session, false, kParamType,
                                              m_record.data(), size);
    const std::string failed = parampage::queryAnswer(result, parampage::NoRight::Success);
    if (!failed.empty())
        return failed;
    json = Json::Value(Json::objectValue);
    render(kIOAlarmManageFields, m_record.data(), kSize, json);
    return replyText(json);
}

int32_t IOAlarmManage::set(std::string data)
{
    Json::Value v;
    // Every entry is written: an absent array clears the flags and names.
    if (!parampage::parseSetData(data, v) || !v.isObject() || !write(kIOAlarmManageFields, v, m_record.data(), kSize))
        return 0;
    // The SDK sends as many bytes as the size word says: a word the device
    // spoiled must not carry it past the record.
    const int32_t size = int32_t(kSize);
    std::memcpy(m_record.data(), &size, 4);
    return parampage::sendSingle(parampage::deviceFields(context).session, kParamType, m_record.data());
}
