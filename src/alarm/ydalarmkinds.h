#pragma once
// The alarm kind code set shared by the whole alarm road: the kind of an alarm
// state, of an alarm row and of an alarm log entry, and the bit index of the
// 128-bit trigger sets of the channel linkage records. Also the lookup tables
// the decoders use to turn device messages into kinds.

#include <QString>

namespace yd_alarm {

// Kinds run from 0 to 57.
constexpr int kAlarmKindCount = 58;

enum AlarmKind : int {
    KindMotion = 0,
    KindIo = 1,
    KindVideoLoss = 2,
    KindDisk = 3,
    KindPid = 5,
    KindLcd = 6,
    KindSod = 7,
    KindPir = 8,
    KindVideoTamper = 9,
    KindPd = 10,
    KindFd = 11,
    KindCc = 12,
    KindChannelMode = 13,
    KindSound = 14,
    KindDeviceLog = 15,
    KindChannelTree = 16,
    KindConnectionLost = 17,
    KindPedestrian = 18,
    KindPlate = 34,
    KindFace = 35,
    KindRecord = 41,
};

// The key a report entry carries for the kind, or null for a kind without one.
const char *alarmKindJsonKey(int kind);
// The kind whose report key is `key`, or -1.
int alarmKindForJsonKey(const QString &key);
// False for the kinds that end only when the device reports them off (video
// loss, disk, record): the 90 s end leaves them alone.
bool alarmEndsByTimeout(int kind);

// The kind a binary message of the maker's SDK reports: by its message code,
// and for code 251 by its sub-type flags. -1 when the message reports none.
int sdkAlarmKind(int code, unsigned flags);
// Every message code the binary decoder knows.
const int *sdkAlarmCodes(int *count);

// The kind of an intelligent alarm by its "int_subtype" name (compared
// ignoring case), or -1.
int intelligentAlarmKind(const QString &name);

// A channel's connection status from its "connect_status" text, ignoring
// case: 1 online, 0 offline, 3 sleep, 4 connecting, 5 privacy mode, -1 (255)
// for "NotConfigured" and anything unknown.
qint8 channelConnectStatus(const QString &text);

// The name a device gives channel `index` in its HTTP alarm messages.
QString alarmChannelName(int index, int channelCount, int analogChannelCount, int magicChannelNum, int deviceType);

} // namespace yd_alarm
