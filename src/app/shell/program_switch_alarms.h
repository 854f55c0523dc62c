#pragma once
// The program's switch alarm model: made with the other models (normal
// mode), fed by the switches' records, loaded once the device list is in and
// written at the shut-down.

class DeviceIteminfo;
class QJsonObject;
class QObject;
class ydEventHandlingModel;

namespace yd::shell {
// Makes the model with `parent` (once) and connects it to the program.
ydEventHandlingModel *createSwitchAlarmModel(QObject *parent);
// Null before createSwitchAlarmModel and after the model went.
ydEventHandlingModel *switchAlarmModel();
// Deletes the model (a device login after the account mode's models were
// made: that mode has none).
void destroySwitchAlarmModel();
// A switch alarm message of a switch's record (not while quitting, nor for
// a disabled device).
void analyseSwitchAlarm(DeviceIteminfo *device, const QJsonObject &message);
void loadSwitchAlarms();
void removeSwitchAlarms(DeviceIteminfo *device);
void saveSwitchAlarms();
} // namespace yd::shell
