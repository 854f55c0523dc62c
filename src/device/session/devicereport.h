#pragma once
// Readers of the device reports: the binary status reports of the maker's
// SDK (event 1007) and the JSON messages that carry alarm lists, disk alarms
// and firmware information. Pure functions over a byte buffer or a JSON
// object: devices are outside input, so every reader checks sizes and counts
// before it reads, and refuses a report it cannot read whole, with the reason
// in `error`.

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>
#include <vector>

namespace devreport {

// Codes of the binary reports the device record handles.
enum Code : int {
    LoginLockOut = 113,
    ChannelStatus = 190,
    FtpUpgradeProgress = 203,
    DiskState = 213,
    PtzCameraState = 253,
    GroupParamChange = 257,
    FloodLight = 258,
    AllChannelBits = 610,
    ChannelRecords = 611,
    UpgradeInfo = 615,
};

// Fixed size of a report (a longer one is cut, a shorter one zero-extended
// up to it); 0 for the reports that are read whole (190, 611); -1 for codes
// that are not read at all.
int fixedSize(int code);
// Bytes a report must have for its fields to be read: a shorter one is
// refused rather than read from zeros it never carried.
int minimumSize(int code, bool alarmChannelLayout = false);

// Reports that turn into one JSON object (113, 203, 213, 253, 257, 258, 615),
// with the keys in the documented order. Nothing for any other code or a
// report that is too short.
std::optional<QJsonObject> readJsonReport(int code, const char *bytes, int length, QString *error = nullptr);

// Report 190: one channel's status. The layout depends on whether the device
// reports alarm channels ("GetAlarmChns" of the login reply).
struct ChannelStatusReport {
    int channel = 0;
    quint8 state = 0;
    quint8 recording = 0;       // alarm-channel layout only
    quint32 abilityBits = 0;
    qint32 reportValue = 0;
    quint8 reportByte = 0;
    quint8 sdkAbility52 = 0;    // alarm-channel layout only
    char names[2][16] = {};     // alarm-channel layout only
};
std::optional<ChannelStatusReport> readChannelStatus(const char *bytes, int length, bool alarmChannelLayout,
                                                     QString *error = nullptr);

// Report 610: alarm and record bits of all channels.
struct ChannelBits {
    bool hasRecording = false;  // the report carries the record byte of this channel
    quint8 recording = 0;
    quint8 motion = 0, alarmIo = 0, pir = 0, maskBit = 0;
};
struct AllChannelsReport {
    std::vector<ChannelBits> channels;  // one per channel asked for (one for an IPC)
    quint8 reportFlag = 0;
    quint8 zeroChannelState = 0;        // byte 335: state of a recorder's zero channel
    quint32 videoLossBits = 0;          // channels 0-31
};
// Channels above the report's 256-channel tables are left out.
std::optional<AllChannelsReport> readAllChannels(const char *bytes, int length, int channelCount, bool ipc,
                                                 QString *error = nullptr);

// Report 611: one record per channel, each starting with its own size.
struct ChannelRecord {
    quint8 state = 0;
    quint8 videoLoss = 0;
    quint8 reportByte = 0;
    qint32 reportValue = 0;
    quint32 abilityBits = 0;
    quint8 autoConnect = 0;
    quint8 sdkAbility52 = 0;
    char names[2][16] = {};
};
// At most `maxRecords` records. A record size of 0, one too small for the
// fields, larger than the report, or records whose sizes disagree refuse the
// report.
std::optional<std::vector<ChannelRecord>> readChannelRecords(const char *bytes, int length, int maxRecords,
                                                             QString *error = nullptr);

// Disk alarm message {"hdd_alarm_type", "hdd_alarm_info"}: the disk state
// code and whether the type reports the disk as fine.
struct HddAlarm {
    int state = 255;
    bool ok = false;
};
HddAlarm readHddAlarm(const QJsonObject &json);

// Firmware information message -> the upgrade information object.
QJsonObject readFirmwareInfo(const QJsonObject &json);

// Alarm list message {"alarm time", "alarm list": [...]}: what it reports
// and what it changes on the channel records, in the order of the message.
struct AlarmAction {
    enum What {
        Report,            // an alarm of kind `kind` for the alarm distributor
        SetAlarmIo,        // channel record changes
        SetVideoLoss,
        SetMotion,
        SetPir,
        SetRecording,
        VideoLossNotice,   // value != 0: lost
    } what;
    int kind;              // alarm kind (Report only)
    int channel;
    int value;
};
struct AlarmList {
    QDateTime time;
    std::vector<AlarmAction> actions;
    bool recordingChanged = false;
};
// Elements whose "channel" is negative, not a whole number or not below
// `channelCount` are skipped; an element without "channel" is channel 0.
AlarmList readAlarmList(const QJsonObject &json, int channelCount);

} // namespace devreport
