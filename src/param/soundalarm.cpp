#include "soundalarm.h"

#include "arraylayout.h"
#include "paramshared.h"

using namespace paramcodec;

namespace {

constexpr uint32_t kSoundSchedule = 24;

constexpr Field kSoundAlarmFields[] = {
    u8("AudioAlarmSwitch", 8),
    u8("RiseSwitch", 9),
    u8("SoundIntensity", 10),
    u8("RiseSensitivity", 11),
    u8("DeclineSensitivity", 12),
    u8("DeclineSwitch", 13),
    u8("AlarmOut", 14),
    u8("AlarmOutTime", 15),
    u8("RecordSwitch", 16),
    u8("RecordDelayTime", 17),
    u8("EmailLink", 18),
    u8("FtpUploadSwitch", 19),
    u8("AudioInputEnable", 20),
    u8("BuzzerMooTime", 21),
    u8("sendToFTP", 22).optional(),
    u8("Snapshot", 23).optional(),
    // Channel c = bit c mod 32 of word c / 32; a real is cut toward zero.
    array(u32("RecordChannel", 408), 8).conv(Conv::Number).shownUnsigned(),
    u8("ShowMessage", 440),
    u8("FullScreen", 441),
    // One byte per alarm output of the device; absent when it has none.
    array(u8("AlarmOutManager", 442), SoundAlarm::kMaxAlarmOuts).countFrom(CountFrom::Limit0).shownAbove(0).writtenAbove(0),
    u8("FtpVideoLink", 459),
    u8("CloudPicUpload", 460),
    u8("CloudVideoUpload", 461),
};
static_assert(fits(kSoundAlarmFields, SoundAlarm::kSize), "sound alarm record");
static_assert(disjoint(kSoundAlarmFields), "sound alarm record");
static_assert(paramshared::WeekSlotGrid::flag(kSoundSchedule).end() <= 360, "the schedule's seven days end before the eighth row");

} // namespace

SoundAlarm::SoundAlarm() : RecordArrayPage(arraylayout::plain(kParamType, kSize, kSoundAlarmFields)) {}

Limits SoundAlarm::renderLimits()
{
    // A device with more outputs than the record holds shows the ones it
    // holds; a set refuses to write them (writeLimits).
    // The count changes only when a record is rendered.
    if (!m_cache.empty())
        lastAlarmOutCount = parampage::deviceFields(context).alarmOutCount;
    return Limits(lastAlarmOutCount);
}

Limits SoundAlarm::writeLimits()
{
    return Limits(lastAlarmOutCount);
}

void SoundAlarm::renderMore(size_t, const uint8_t *record, Json::Value &obj)
{
    obj["Sound"] = paramshared::renderPlane(record, kSize, paramshared::WeekSlotGrid::flag(kSoundSchedule), "SoundLo", "SoundHi");
}

bool SoundAlarm::writeMore(size_t, const Json::Value &element, uint8_t *record)
{
    static const Json::Value none;
    const Json::Value &week = element.isObject() && element.isMember("Sound") ? element["Sound"] : none;
    return paramshared::writePlane(record, kSize, paramshared::WeekSlotGrid::flag(kSoundSchedule), week, "SoundLo", "SoundHi", paramshared::PlaneWrite::Flag);
}
