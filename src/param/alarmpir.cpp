#include "alarmpir.h"

using namespace paramcodec;

namespace {

constexpr paramcodec::Field kAlarmPirTail[] = {
    u8("PIRFlag", 280).readOnly(),
    u8("LightLinkage", 283),
    u8("LoudSpeaker", 284),
    u8("FtpVideoLink", 285),
    u8("CloudPicUpload", 286),
    u8("CloudVideoUpload", 287),
    u8("sendToFTP", 288).optional(),
    u8("Snapshot", 289).optional(),
};
static_assert(fits(kAlarmPirTail, 312) && disjoint(kAlarmPirTail), "PIR keys lie between 280 and 312");
static_assert(440 + 8 * 4 == AlarmPIR::kSize, "eight detection points end the record");

} // namespace

AlarmPIR::AlarmPIR() : AlarmAreaPage(Layout{kParamType, kSize, kAlarmPirTail, true}) {}
