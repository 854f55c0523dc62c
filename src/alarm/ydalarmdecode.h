#pragma once
// Readers of the alarm messages devices push: pure functions over the bytes
// and the device's registration. They return what a message says (channel
// states, pending-state writes, data for the device record); the alarm
// handling applies it on its worker. Every length and channel is checked
// here, before anything is read or stored.

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QVector>

// What decoding needs of a logged-in device.
struct AlarmDeviceRegistration {
    int channelCount = 0;
    int analogChannelCount = 0;
    int magicChannelNum = 0;
    int alarmChannelMasks = 0;   // not 0: the binary messages carry per-channel masks
    int deviceType = 0;
    QVector<qint8> channelStatus; // -1 until a message reports the channel
};

namespace yd_alarm {

// Message types of the alarm worker's results for a device record.
enum AlarmMsgType {
    MsgAlarmList = 0,
    MsgChannelStatus = 1,
    MsgDeviceError = 2,
    MsgDiskState = 4,
    MsgChannelAbility = 5,
    MsgCheckUpdate = 6,
    MsgLogInfo = 7,
    MsgAiSnapPicture = 10,
    MsgAutoOpenPreview = 11,
};

// Smallest binary messages of the two layouts.
constexpr int kSingleFormSize = 28;
constexpr int kMaskFormSize = 104;
// Channels the mask form can name.
constexpr int kMaskFormChannels = 288;

// One channel a binary message reports, with the message's sub-type flags.
struct SdkAlarmHit {
    int channel = 0;
    int state = 0;
    unsigned flags = 0;
};

// The channels a binary message of the maker's SDK reports, in channel
// order; only channels the device has. False, with nothing read, when the
// message is shorter than its layout.
bool decodeSdkAlarm(const AlarmDeviceRegistration &reg, const QByteArray &bytes, QVector<SdkAlarmHit> &hits);

// One write into a device's pending alarm states.
struct AlarmStateWrite {
    int channel = 0;
    int kind = 0;
    int state = 0;
    bool drop = false; // the (channel, kind) key is removed instead
};

// Data of a message for the device record, under its message type.
struct AlarmForward {
    int type = 0;
    QJsonObject json;
};

// What an HTTP alarm push ("MsgHttpAlarmInfo") says.
struct HttpAlarmDecoding {
    bool accepted = false;           // it parsed and its "result" was "success"
    QVector<AlarmForward> forwards;  // handed on before the alarm report, in order
    QVector<AlarmStateWrite> writes; // in order
    QJsonArray abilities;            // "channel ability" entries, handed on after the report
    bool statusChanged = false;      // channelStatus differs from the registration's
    QVector<qint8> channelStatus;    // the registration's statuses after the message
};
HttpAlarmDecoding decodeHttpAlarm(const AlarmDeviceRegistration &reg, const QByteArray &json);

// The writes of an "OtherSDKAlarmStatus" message of the Dahua and Hikvision
// adapters; entries of channels the device does not have are skipped. False
// for a parse error or an empty object: no report follows then.
bool decodeOtherSdkAlarm(const AlarmDeviceRegistration &reg, const QByteArray &json,
                         QVector<AlarmStateWrite> &writes);

// The write of one intelligent alarm object; false for an unknown name.
bool intelligentAlarmWrite(const QJsonObject &alarm, int channel, AlarmStateWrite &write);

// The channel index whose HTTP alarm name is `name`, or -1.
int alarmChannelIndex(const AlarmDeviceRegistration &reg, const QString &name);

} // namespace yd_alarm
