#pragma once
// The alarm rows' view of the program: device and channel names, the alarm
// log writer and the device log texts. Installed once at start-up.

#include <QList>

class DeviceRecordEnv;
class ydDataBase;
struct YdChannelRecord;

namespace yd::shell {

// Installs the rows' view and hands the device layer's alarm messages to the
// alarm handling (made here, on the GUI thread).
void installProgramAlarms();

// The device records' view of the program: the device list and tree's, plus
// the alarm handling's worker started before each login and the default
// linkage records of new channels.
DeviceRecordEnv *programRecordEnv();

// Default linkage records of new channels and their devices; inside a job
// on the "Alarm" connection.
void addDefaultAlarmConfigs(ydDataBase *db, const QList<YdChannelRecord> &channels);

} // namespace yd::shell
