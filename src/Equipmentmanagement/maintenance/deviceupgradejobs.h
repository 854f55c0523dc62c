#pragma once
// The firmware upgrade of the device records: each record gets one upgrade
// job (a child that lives as long as the record), filled from its login data
// and wired to the record's progress and status slots. The program's device
// API environment forwards its upgrade calls here.

#include "upgradebase.h"

#include <QString>

class DeviceIteminfo;
class batchUpgrade;

namespace devupgrade {

// The task of a device's upgrade from its login data; `filePath` decides
// the firmware kind of cameras upgraded through the SDK.
UpgradeTask taskFor(const DeviceIteminfo &device, const QString &filePath);
// The device's job; created (and wired to the record) on first use.
batchUpgrade *jobOf(DeviceIteminfo *device);
// Starts the device's upgrade with the firmware at `filePath`; false, with
// nothing started, when the file cannot be used.
bool startDeviceUpgrade(DeviceIteminfo *device, const QString &filePath);
void stopDeviceUpgrade(DeviceIteminfo *device);
// The batch has ended: the shared firmware file is released.
void releaseUpgradeFile();

} // namespace devupgrade
