#include "csystemid.h"

#include "paramcodec.h"
#include "parampage.h"

using namespace paramcodec;

namespace {

constexpr Field kSysIdFields[] = {
    u32("systemID", 4).conv(Conv::Unsigned).shownUnsigned(),
};
static_assert(fits(kSysIdFields, CSystemID::kSize), "system id record");

} // namespace

std::string CSystemID::query(bool)
{
    m_deviceBytes = false;
    m_record.fill(0);
    const int32_t size = kSize;
    std::memcpy(m_record.data(), &size, 4);
    const int result = parampage::queryBuffer(sessionHandle(), false, kParamType, m_record.data(), kSize);
    if (result == 0)
        return kErr;
    // A refused read renders the zeros it holds, which never go back.
    m_deviceBytes = result != 2;
    json = Json::Value(Json::objectValue);
    render(kSysIdFields, m_record.data(), m_record.size(), json);
    return replyText(json);
}

int32_t CSystemID::set(std::string data)
{
    Json::Value v;
    auto record = m_record;
    if (!parampage::parseSetData(data, v) || !m_deviceBytes || !write(kSysIdFields, v, record.data(), record.size()))
        return 0;
    const int32_t size = kSize;
    std::memcpy(record.data(), &size, 4);
    m_record = record;
    return parampage::sendSingle(sessionHandle(), kParamType, m_record.data());
}
