#include "rtsp.h"

using namespace paramcodec;

namespace {

constexpr Field kFields[] = {
    u32("RtspPort", offsetof(RtspParam, rtspPort)),
    u32("enAuthMode", offsetof(RtspParam, authMode)),
    u32("RtspEnable", offsetof(RtspParam, enable)),
    text("RtspUserName", offsetof(RtspParam, userName), 32),
    text("RtspPassword", offsetof(RtspParam, password), 32),
    u8("Checkflag", offsetof(RtspParam, checkFlag)),
    u8("anonymousLogin", offsetof(RtspParam, anonymousLogin)),
    u8("IpEyeEnable", offsetof(RtspParam, ipEyeEnable)),
};
static_assert(fits(kFields, sizeof(RtspParam)) && disjoint(kFields), "RTSP record");

} // namespace

RTSP::RTSP()
    : SingleRecordPage({kRtspParamType, sizeof(RtspParam), Read::Buffer, Defaults::Own, Resize::BeforeSend,
                        Table(kFields)})
{
}
