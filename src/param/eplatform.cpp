#include "eplatform.h"

#include "bufferrecord.h"
#include "paramcodec.h"
#include "parampage.h"
#include "paramshared.h"

using namespace paramcodec;

namespace {

constexpr Field kEPlatFields[] = {
    text("device_name", 4, 128),
    text("passwd", 164, 64).uncut(),
    text("device_id", 228, 32).uncut(),
    text("channel_id", 260, 2048).uncut(),
    items(u8("platform_ip", 2308), 4),
    text("platform_id", 2324, 32).uncut(),
    text("scenes_id", 2356, 32).uncut(),
    i32("sip_port", 2388).port(),
    i32("rtsp_port", 2392).port(),
    u8("expire", 2396),
    u16("remotePort", 2398).port(), // a port, 0 .. 65535, never shown signed
};
static_assert(fits(kEPlatFields, EPlatform::kSize) && disjoint(kEPlatFields), "power-grid platform record");

} // namespace

std::string EPlatform::query(bool defaults)
{
    // Nothing of an earlier read stays for a device that sends no record.
    m_record.fill(0);
    const ChannelMask mask = paramshared::allChannels();
    parampage::CallbackQuery q;
    q.paramType = kParamType;
    q.input = &mask;
    q.head = m_record.data();
    q.headSize = kSize;
    const std::string failed = parampage::queryAnswer(parampage::queryCallback(sessionHandle(), defaults, q), defaults);
    if (!failed.empty())
        return failed;
    json = Json::Value(Json::objectValue);
    render(kEPlatFields, m_record.data(), kSize, json);
    return replyText(json);
}

int32_t EPlatform::set(std::string data)
{
    return bufferrecord::writeAndSend(sessionHandle(), kParamType, data, kEPlatFields, true, m_record);
}
