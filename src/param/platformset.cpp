#include "platformset.h"

#include "bufferrecord.h"
#include "paramcodec.h"
#include "parampage.h"

using namespace paramcodec;

namespace {

constexpr Field kPlatFields[] = {
    text("PlatPuid", 4, 36).uncut(),
    text("PlatAddr", 40, 36).uncut(),
    u32("PlatPort", 76).shownUnsigned().port(),
    u8("PlatSelect", 80),
    u8("PlatEnable", 81),
    u8("PlatProtocol", 82),
};
static_assert(fits(kPlatFields, PlatformSet::kSize) && disjoint(kPlatFields), "platform record");

void platStampSize(std::array<uint8_t, PlatformSet::kSize> &r)
{
    const int32_t size = PlatformSet::kSize;
    std::memcpy(r.data(), &size, 4);
}

} // namespace

PlatformSet::PlatformSet()
{
    platStampSize(m_record);
}

std::string PlatformSet::query(bool)
{
    if (bufferrecord::read(sessionHandle(), false, kParamType, m_record.data(), kSize, m_deviceBytes) == 0)
        return kErr;
    json = Json::Value(Json::objectValue);
    render(kPlatFields, m_record.data(), kSize, json);
    return replyText(json);
}

int32_t PlatformSet::set(std::string data)
{
    return bufferrecord::writeAndSend(sessionHandle(), kParamType, data, kPlatFields, m_deviceBytes, m_record);
}
