#include "csystemid.h"

#include "paramcodec.h"
#include "parampage.h"

using namespace paramcodec;

namespace {

constexpr Field kFields[] = {
    u32("systemID", 4).conv(Conv::Unsigned).shownUnsigned(),
};
static_assert(fits(kFields, CSystemID::kSize), "system id record");

} // namespace

std::string CSystemID::query(bool)
{
    m_readFor = nullptr;
    m_record.fill(0);
    const int32_t size = kSize;
    std::memcpy(m_record.data(), &size, 4);
    const int result = parampage::queryBuffer(sessionHandle(), false, kParamType, m_record.data(), kSize);
    if (result == 0)
        return kErr;
    // A refused read renders the zeros it holds, and leaves nothing of the
    // device that a set could send back.
    m_readFor = result == 2 ? nullptr : context;
    json = Json::Value(Json::objectValue);
    render(kFields, m_record.data(), m_record.size(), json);
    return replyText(json);
}

int32_t CSystemID::set(std::string data)
{
    Json::Value v;
    auto record = m_record;
    if (!parampage::parseSetData(data, v) || m_readFor != context || !write(kFields, v, record.data(), record.size()))
        return 0;
    const int32_t size = kSize;
    std::memcpy(record.data(), &size, 4);
    m_record = record;
    return parampage::sendSingle(sessionHandle(), kParamType, m_record.data());
}
