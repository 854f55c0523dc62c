#include "gb28181.h"

#include "bufferrecord.h"
#include "paramcodec.h"
#include "parampage.h"

using namespace paramcodec;

namespace {

constexpr Field kGbFields[] = {
    u32("server_port", 4).shownUnsigned().port(),
    text("server_ip", 8, 32).uncut(),
    text("server_id", 40, 64).uncut(),
    text("device_id", 104, 64).uncut(),
    texts("channel_nvr_id", 168, 64, 64),
    text("pwd", 4264, 32).uncut(),
    text("alarm_id", 4296, 32).uncut(),
    u8("enableflag", 4328),
    u8("transprotocol", 4329),
    u32("local_port", 4332).shownUnsigned().port(),
};
static_assert(fits(kGbFields, GB28181::kSize) && disjoint(kGbFields), "GB/T 28181 record");

} // namespace

std::string GB28181::query(bool defaults)
{
    if (bufferrecord::read(sessionHandle(), defaults, kParamType, m_record.data(), kSize, m_deviceBytes) == 0)
        return kErr;
    json = Json::Value(Json::objectValue);
    render(kGbFields, m_record.data(), kSize, json);
    return replyText(json);
}

int32_t GB28181::set(std::string data)
{
    return bufferrecord::writeAndSend(sessionHandle(), kParamType, data, kGbFields, m_deviceBytes, m_record);
}
