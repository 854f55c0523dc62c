#include "sysparamserial.h"

#include "bufferrecord.h"
#include "paramcodec.h"
#include "parampage.h"

using namespace paramcodec;

namespace {

constexpr Field kSerialFields[] = {
    u8("Protocol", 4).conv(Conv::Unsigned),
    u8("Baudrate", 5).conv(Conv::Unsigned),
    u8("DataBit", 6).conv(Conv::Unsigned),
    u8("StopBit", 7).conv(Conv::Unsigned),
    u8("Check", 8).conv(Conv::Unsigned),
    u8("KbSwitch", 9).conv(Conv::Unsigned),
    u8("FlowCtrl", 10).conv(Conv::Unsigned),
};
static_assert(fits(kSerialFields, SysParamSerial::kSize), "serial port record");

} // namespace

std::string SysParamSerial::query(bool defaults)
{
    if (bufferrecord::read(sessionHandle(), defaults, kParamType, m_record.data(), kSize, m_deviceBytes) == 0)
        return kErr;
    json = Json::Value(Json::objectValue);
    render(kSerialFields, m_record.data(), m_record.size(), json);
    return replyText(json);
}

int32_t SysParamSerial::set(std::string data)
{
    return bufferrecord::writeAndSend(sessionHandle(), kParamType, data, kSerialFields, m_deviceBytes, m_record);
}
