/*
 * Supplies the texts for numeric operation codes and the paired name and text lists of the log
 * sub-types. Both come from range tables that map runs of consecutive numbers to runs of language
 * text numbers. Operation texts are cached by buildDeviceLogTexts, which must run before
 * deviceLogText can return anything but empty strings, and again for the cache to pick up changed
 * language texts. Sub-type lists are not cached: deviceLogSubTypes asks for the texts anew at each
 * call.
 */
#include "devicelogtexts.h"

#include "language_text.h"

#include <iterator>

namespace {

// Consecutive codes (or rows) whose text numbers rise with them.
struct TextRange {
    // Both ends are included, and a number n in the range has text firstText + n - first. With
    // {13, 74, 365}, code 15 gives 365 + 15 - 13 = 367. A range of one number has first equal to
    // last.
    int first, last, firstText;
};

// Operation code -> text number.
const TextRange kOperationTexts[] = {
    {0, 10, 354},   {11, 11, 144},   {12, 12, 146},  {13, 74, 365},   {75, 75, 184},     {76, 76, 427},
    {77, 77, 177},  {78, 78, 428},   {79, 79, 84},   {80, 80, 429},   {81, 81, 34},      {82, 101, 430},
    {102, 102, 189}, {103, 103, 188}, {104, 112, 450}, {113, 114, 1145}, {115, 127, 1321},
};
// Codes run from 0 to 127. A range added to the operation table needs this raised as well, or the
// assertion in buildDeviceLogTexts fails.
constexpr int kOperationCount = 128;

// Sub-type row (1-based; row 0 is "All") -> text number.
const TextRange kSubTypeTexts[] = {
    {1, 146, 2041},   {147, 147, 916},  {148, 153, 2688}, {154, 155, 2712}, {156, 167, 3084},
    {168, 168, 685},  {169, 169, 109},  {170, 170, 3115}, {171, 171, 915},  {172, 172, 917},
    {173, 173, 1491}, {174, 177, 1294}, {178, 203, 2630}, {204, 204, 2064}, {205, 205, 3128},
    {206, 206, 2070}, {207, 207, 2072}, {208, 208, 3129}, {209, 209, 2079}, {210, 210, 3130},
    {211, 211, 30},   {212, 212, 2094}, {213, 214, 3131}, {215, 215, 2054}, {216, 217, 3133},
    {218, 218, 2093}, {219, 267, 3135}, {268, 268, 3130}, {269, 290, 3184},
};

// The names as devices send them (compared exactly), rows 1 to 290.
const char *const kSubTypeNames[] = {
    "SystemStartup", "Shutdown", "Reboot", "SystemMaintain", "Update", "ChangeTime", "Ntp", "RECParameters",
    "ScheduleRecord", "MainstreamSettings", "NetworkSettings", "SubstreamSettings", "EmailSetting", "DdnsSettings",
    "ColorSettings", "DisplaySettings", "VideoSettings", "VideoCover", "Motion", "I/O", "HddSettings", "PtzSettings",
    "SerialPort", "NtpSettings", "DstSettings", "GeneralSetup", "MultiUser", "Maintenance", "AbnormalSettings",
    "EmailSchedual", "RtspSettings", "IntelligentSchedual", "IpcChannel", "FtpSettings", "ImageControl",
    "MobileStream", "ProtocolConfigure", "CaptureSettings", "CaptureSchedule", "IntelligentSettings",
    "IntelligentSettings2", "IntelligentSettings3", "IntelligentSettings4", "IntelligentSettings5",
    "IntelligentSettings6", "AlarmLinkagePTZ", "CloudStorage", "PirAlarmSettings", "AlarmStream", "IpcPreviewCtrl",
    "IPV6", "ProtocolInfo", "HttpsSettings", "DeterrenceSettings", "SdSetting", "OdSetting", "FtpSchedual",
    "IpFilter", "AlarmSchedule", "EmailTest", "ExportParam", "ImportParam", "LoadDefault", "IpcReboot", "IpcExport",
    "IpcImport", "IpcLoadDefault", "IpcUpgrade", "SearchLog", "ChannelAdd", "ChannelDelete", "Modify", "IpcSearch",
    "PtzControl", "ManualAlarm", "BackupLog", "CrosscountSearch", "DefaultImgControl", "DefaultColor",
    "IpcChannelDelete", "DisplaySettings", "PlatformSettings", "ChannelModify", "AbnormalSettings", "PosAdd",
    "PosDelete", "PosModify", "PosSettings", "SmartHomeSettings", "VersionSettings", "SNMPSettings", "MotionStart",
    "MotionEnd", "IoAlarmStart", "IoAlarmEnd", "VideoLoss", "PidStart", "PidEnd", "LcdStart", "LcdEnd", "SodStart",
    "SodEnd", "PirStart", "PirEnd", "PdStart", "PdEnd", "FdStart", "FdEnd", "CcStart", "CcEnd", "CdStart", "CdEnd",
    "QdStart", "QdEnd", "ShellBroken", "SdStart", "SdEnd", "OdStart", "OdEnd", "Login", "Logout", "AddUser",
    "DeleteUser", "ModifyUser", "LockScreen", "Unlock", "UsernameError", "PasswordError", "ScheduleRecordStart",
    "ManualRecordStart", "RecordStop", "RecordSearch", "Playback", "RecordBackup", "PictureSearch",
    "PicturePlayback", "PictureBackup", "ManulCapture", "InstantPlayback", "FormatHDD", "NoSpaceOnDisk", "DiskError",
    "Auto", "HddPartitionChanged", "HddSmart", "Stranger", "Human", "SensorStart", "SensorEnd", "PersonStart",
    "PersonEnd", "FdFrStart", "FdFrEnd", "Pd/Hd&VdStart", "Pd/Hd&VdEnd", "IntrusionStart", "IntrusionEnd",
    "RegionEntranceStart", "RegionEntranceEnd", "RegionExitingStart", "RegionExitingEnd", "Pd&VdStart", "Pd&VdEnd",
    "LpdStart", "LpdEnd", "RsdStart", "RsdEnd", "Lock", "Intelligent", "MaintenanceSettings", "Human & Vehicle",
    "Vehicle", "Pedestrian", "Perimeter Intrusion[Motor Vehicle]", "Perimeter Intrusion[Pedestrian]",
    "Line Crossing[Pedestrian]", "Line Crossing[Motor Vehicle]", "Intrusion", "Region Entrance", "Region Exiting",
    "Intrusion[Pedestrian]", "Intrusion[Motor Vehicle]", "Intrusion[Non-motorized Vehicle]",
    "RegionEntrance[Pedestrian]", "Region Entrance[Motor Vehicle]", "Region Entrance[Non-motorized Vehicle]",
    "RegionExiting[Pedestrian]", "Region Exiting[Motor Vehicle]", "Region Exiting[Non-motorized Vehicle]",
    "Face Detection", "Pedestrian & Vehicle", "Perimeter Intrusion", "Line Crossing", "Cross Counting", "Heat Map",
    "Crowd Density", "Queue Length", "License Plate", "Rare Sound", "Object Detection", "Sound Detection",
    "Video Tampering", "Face Features", "NTP", "FanAbnormal", "EmailSchedule", "IntelligentSchedule",
    "AudioSettings", "CaptureSchedual", "EventPush", "Capture", "Deterrence", "AISchedule", "FTP", "DDNS", "PPPOE",
    "SNMP", "HTTPS", "Audio", "Siren", "Hd&VdStart", "Hd&VdEnd", "FrStart", "FrEnd", "PidMotionStart",
    "PidMotionEnd", "PidHumanStart", "PidHumanEnd", "PidVehicleStart", "PidVehicleEnd", "LcdMotionStart",
    "LcdMotionEnd", "LcdHumanStart", "LcdHumanEnd", "LcdVehicleStart", "LcdVehicleEnd", "SodLegencyStart",
    "SodLegencyEnd", "SodLostStart", "SodLostEnd", "Pd&VdHumanStart", "Pd&VdHumanEnd", "Pd&VdVehicleStart",
    "Pd&VdVehicleEnd", "VqaStart", "VqaEnd", "LDHumanStart", "LDHumanEnd", "LDVehicleStart", "LDVehicleEnd",
    "TDBlockStart", "TDBlockEnd", "TDSceneStart", "TDSceneEnd", "TDExposureStart", "TDExposureEnd", "TfdtStart",
    "TfdtEnd", "TmsStart", "TmsEnd", "TmsrStart", "TmsrEnd", "NetworkDown", "NetworkConnect", "NetworkError",
    "NetworkChangeMode", "License Plate Detection", "EventPush", "LowBattery", "FormatRAID", "RAIDCreate",
    "RAIDDelete", "RAIDRebuildStart", "RAIDRebuildEnd", "AddHotDisk", "RemoveHotDisk", "ThermalStart", "ThermalEnd",
    "FAttrStart", "FAttrEnd", "DisarmingModify", "EventPushPlatform", "CombinationAlarm", "VoicePrompts",
    "RTMPModify", "Exception", "SysUpgrade", "RoiModify", "GB28181Modify", "Developer",
};
// Names are found by position alone, so a lost entry would shift every later name against its
// text. The check also catches a missing comma, which would join two neighbouring strings into
// one. It cannot see two entries swapped. Some names, such as "DisplaySettings" and "EventPush",
// stand in more than one row, so a name does not always identify its row.
static_assert(std::size(kSubTypeNames) == 290, "one name per sub-type row");

// Text of row 0, which stands outside the range table.
constexpr int kAllText = 14;

// The one cache shared by the builder and the lookup. It is created at the first call and stays
// empty until buildDeviceLogTexts fills it.
QStringList &operationTexts()
{
    static QStringList texts;
    return texts;
}

} // namespace

// Appends the texts in table order, so a text's place in the list becomes its operation code. This
// works only while the ranges start at 0, ascend and leave no gap or overlap; a missing code would
// move all later texts down by one.
void buildDeviceLogTexts()
{
    QStringList &texts = operationTexts();
    // Without clearing, a second run would append its texts behind the old ones, and lookups would
    // go on finding the old ones.
    texts.clear();
    for (const TextRange &r : kOperationTexts)
        for (int i = r.first; i <= r.last; ++i)
            texts << languageText(r.firstText + i - r.first);
    // Compares the total alone and only in builds with assertions enabled; a gap and an overlap of
    // equal size would cancel out unnoticed.
    Q_ASSERT(texts.size() == kOperationCount);
}

// An index outside the list, such as the -1 that the parsers pass for a missing operation code,
// gives an empty string instead of failing.
QString deviceLogText(int index)
{
    return operationTexts().value(index);
}

// Adds to both lists without clearing them. The same index in both belongs to one sub-type, and it
// equals the row number only when the lists arrive empty. A full run adds 291 entries to each:
// "All" and the 290 named rows.
void deviceLogSubTypes(QStringList &names, QStringList &texts)
{
    names << QStringLiteral("All");
    texts << languageText(kAllText);
    for (const TextRange &r : kSubTypeTexts)
        for (int row = r.first; row <= r.last; ++row) {
            // Rows count from 1 but the name array from 0, hence the - 1. Row 150 takes the name
            // at index 149 and, from the range {148, 153, 2688}, text 2688 + 150 - 148 = 2690. The
            // ranges must therefore stay within 1 to 290, since a row beyond that would read
            // outside the array.
            names << QString::fromUtf8(kSubTypeNames[row - 1]);
            texts << languageText(r.firstText + row - r.first);
        }
}
