#include "alarmmotion.h"

using namespace paramcodec;

namespace {

constexpr paramcodec::Field kAlarmMotionTail[] = {
    u8("Pirflag", 280).readOnly(),
    u8("SensitivityExNight", 281),
    u8("onlySDexit", 282).readOnly(),
    u8("sendToFTP", 283),
    u8("LightLinkage", 284),
    u8("LoudSpeaker", 285),
    u8("Distance", 286),
    u8("PageBit", 287).readOnly(),
    u8("FtpVideoLink", 288),
    u8("CloudPicUpload", 289),
    u8("CloudVideoUpload", 290),
    u8("FTPUpload", 291),
    u8("Snapshot", 294).optional(),
    u8("HumanDetect", 295).optional(),
};
static_assert(fits(kAlarmMotionTail, 312) && disjoint(kAlarmMotionTail), "motion keys lie between 280 and 312");

} // namespace

AlarmMotion::AlarmMotion() : AlarmAreaPage(Layout{kParamType, kSize, kAlarmMotionTail, false}) {}
