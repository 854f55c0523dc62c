#include "alarmio.h"

using namespace paramcodec;

namespace {

constexpr Field kAlarmIOFields[] = {
    u32("StructSize", 0).readOnly(),
    u8("IoAlarmSet", 8),
    u8("AlarmOut", 9),
    u8("AlarmOutTime", 10),
    u8("BuzzerMooTime", 11),
    u32("RecordChannel", 12).conv(Conv::Number),
    u8("RecordDelayTime", 16),
    u8("ShowMessage", 17),
    u8("SendEmail", 18),
    u8("FullScreen", 19),
    // Rendered only on devices with several outputs, and written only where
    // rendered: a device with one output keeps the selection no caller saw.
    array(u8("AlarmOutManager", 20), 16).countFrom(CountFrom::Limit0).shownAbove(1).writtenAbove(1),
    u8("Record", 36),
    u8("AlarmIO", 37),
    u8("FtpLink", 38),
    u8("c2CloudNotify", 39).optional(),
    array(u32("RecordChannel_EX", 40), 8),
    u8("PushSwitch", 72),
    u8("sendToFTP", 73),
    u8("FtpVideoLink", 74),
    u8("CloudPicUpload", 75),
    u8("CloudVideoUpload", 76),
    u8("FTPUpload", 77),
    u8("Snapshot", 78).optional(),
};
static_assert(fits(kAlarmIOFields, AlarmIO::kSize) && disjoint(kAlarmIOFields), "alarm input record");

parampage::RecordArrayPage::Layout alarmIOLayout()
{
    parampage::RecordArrayPage::Layout l;
    l.paramType = AlarmIO::kParamType;
    l.ipcParamType = AlarmIO::kIpcParamType;
    l.recordSize = AlarmIO::kSize;
    l.table = kAlarmIOFields;
    return l;
}

} // namespace

AlarmIO::AlarmIO() : RecordArrayPage(alarmIOLayout()) {}

Limits AlarmIO::renderLimits()
{
    alarmOutCountSeen = parampage::deviceFields(context).alarmOutCount;
    return Limits(alarmOutCountSeen);
}

Limits AlarmIO::writeLimits()
{
    return Limits(alarmOutCountSeen);
}
