#include "csystemid.h"

#include "bufferrecord.h"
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
    if (bufferrecord::read(sessionHandle(), false, kParamType, m_record.data(), kSize, m_deviceBytes) == 0)
        return kErr;
    json = Json::Value(Json::objectValue);
    render(kSysIdFields, m_record.data(), m_record.size(), json);
    return replyText(json);
}

int32_t CSystemID::set(std::string data)
{
    return bufferrecord::writeAndSend(sessionHandle(), kParamType, data, kSysIdFields, m_deviceBytes, m_record);
}
