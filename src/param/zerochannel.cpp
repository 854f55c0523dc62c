#include "zerochannel.h"

#include "headrecord.h"
#include "paramcodec.h"

#include <cstring>

using namespace paramcodec;

namespace {

constexpr Field kZeroChannelFields[] = {
    text("ChnName", 4, 64),
    u8("Position", 68).conv(Conv::Unsigned),
    u8("fps", 69).conv(Conv::Unsigned),
    u8("resolution", 70).conv(Conv::Unsigned),
    u8("zeroChnSwitch", 71).conv(Conv::Unsigned),
    u8("bitrate", 72).conv(Conv::Unsigned),
    u8("SplitMode", 73).conv(Conv::Unsigned),
    u8("DwellTime", 74).conv(Conv::Unsigned),
    array(u8("ChnList", 80), 256).conv(Conv::Unsigned),
};
static_assert(fits(kZeroChannelFields, ZeroChannel::kSize) && disjoint(kZeroChannelFields), "zero channel record");

} // namespace

std::string ZeroChannel::query(bool)
{
    const std::string failed =
        headrecord::read(sessionHandle(), kParamType, kZeroChannelFields, m_record.data(), kSize, m_delivered, json);
    return failed.empty() ? replyText(json) : failed;
}

int32_t ZeroChannel::set(std::string data)
{
    return headrecord::writeAndSend(sessionHandle(), kParamType, data, kZeroChannelFields, m_delivered, m_record.data(), kSize);
}
