#include "csysmaintain.h"

#include "bufferrecord.h"
#include "paramcodec.h"
#include "parampage.h"

using namespace paramcodec;

namespace {

constexpr Field kMaintainFields[] = {
    u8("time_0", 4),
    u8("time_1", 5),
    u8("time_2", 6),
    u8("automaintain", 8),
    u8("maintainperiod1", 9),
    u8("maintainperiod2", 10),
    u8("defaultuserid", 11),
    u8("EnabledUserList", 12).readOnly(),
    u8("EnableUser", 13).readOnly(),
    u8("TimeFormat", 14).readOnly(),
    text("UserName_0", 16, 32).readOnly(),
    text("UserName_1", 48, 32).readOnly(),
    text("UserName_2", 80, 32).readOnly(),
    text("UserName_3", 112, 32).readOnly(),
    text("UserName_4", 144, 32).readOnly(),
    text("UserName_5", 176, 32).readOnly(),
    text("UserName_6", 208, 32).readOnly(),
    u8("IRLed", 272),
};
static_assert(fits(kMaintainFields, CSysMaintain::kSize) && disjoint(kMaintainFields), "maintenance record");

} // namespace

std::string CSysMaintain::query(bool defaults)
{
    if (bufferrecord::read(sessionHandle(), defaults, kParamType, m_record.data(), kSize, m_deviceBytes) == 0)
        return kErr;
    json = Json::Value(Json::objectValue);
    render(kMaintainFields, m_record.data(), m_record.size(), json);
    return replyText(json);
}

int32_t CSysMaintain::set(std::string data)
{
    return bufferrecord::writeAndSend(sessionHandle(), kParamType, data, kMaintainFields, m_deviceBytes, m_record);
}
