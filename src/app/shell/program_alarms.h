#pragma once
// The alarm rows' view of the program: device and channel names, the alarm
// log writer and the device log texts. Installed once at start-up.

#include <QDateTime>
#include <QList>

class DevMsgDistributor;
class DeviceRecordEnv;
class DeviceIteminfo;
class ydDataBase;
struct YdChannelRecord;

namespace yd::shell {

// Installs the rows' view and hands the device layer's alarm messages to the
// alarm handling (made here, on the GUI thread).
void installProgramAlarms();
// The alarm configuration page (page 7).
void installAlarmPages();

// The device records' view of the program: the device list and tree's, plus
// the alarm handling's worker started before each login and the default
// linkage records of new channels.
DeviceRecordEnv *programRecordEnv();

// The distributor's view of the device list, the live cells and the alarm
// log. Until the live alarm list joins, each entry is made into its row only
// for the alarm log.
void setupDistributor(DevMsgDistributor *distributor);
// Entries of the channel tree (channel alarms of kind 16).
void pushTreeAlarm(DeviceIteminfo *device, int kind, int channel, int state, const QDateTime &time);

// A device deleted from the list: its alarm states and its cached entries go.
void forgetDeviceAlarmStates(quint64 deviceId);
void forgetDeviceAlarmEntries(DeviceIteminfo *device);

// Default linkage records of new channels and their devices; inside a job
// on the "Alarm" connection.
void addDefaultAlarmConfigs(ydDataBase *db, const QList<YdChannelRecord> &channels);

} // namespace yd::shell
