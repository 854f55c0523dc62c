#pragma once
// The per-installation secrets every program of the installation opens its
// data with: the program itself, and the tools that write a profile for it.

#include <QString>

class QSettings;

namespace yd::services {

// Loads (or makes, on a first start) the per-installation secrets kept in
// `folder`, readable by the owner alone: the database key, the stored-password
// key, and the device certificate pins. False when a key cannot be had.
bool loadInstallationKeys(const QString &folder);

// After restored data were put in place: takes the stored-password key they
// brought (the "password.key" of `folder`) into use, sealing the sealed
// values of `settings` (this installation's own) again under it. False when
// the key file does not read.
bool adoptRestoredPasswordKey(const QString &folder, QSettings *settings);

} // namespace yd::services
