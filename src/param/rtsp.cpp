#include "rtsp.h"

using namespace paramcodec;

namespace {

constexpr Field kRtspFields[] = {
    u32("RtspPort", 4).port(),
    u32("enAuthMode", 8),
    u32("RtspEnable", 12),
    text("RtspUserName", 16, 32).uncut(),
    text("RtspPassword", 48, 32).uncut(),
    u8("Checkflag", 80),
    u8("anonymousLogin", 81),
    u8("IpEyeEnable", 82),
};
static_assert(fits(kRtspFields, sizeof(RtspParam)) && disjoint(kRtspFields), "RTSP record");
static_assert(offsetof(RtspParam, userName) == 16 && offsetof(RtspParam, ipEyeEnable) == 82, "RTSP keys at the record's fields");

} // namespace

RTSP::RTSP()
    : SingleRecordPage({kRtspParamType, sizeof(RtspParam), Read::Buffer, Defaults::Own, Table(kRtspFields)})
{
}
