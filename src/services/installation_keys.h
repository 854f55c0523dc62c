#pragma once
// The per-installation secrets every program of the installation opens its
// data with: the program itself, and the tools that write a profile for it.

#include <QString>

namespace yd::services {

// Loads (or makes, on a first start) the per-installation secrets kept in
// `folder`, readable by the owner alone: the database key, the stored-password
// key, and the device certificate pins. False when a key cannot be had.
bool loadInstallationKeys(const QString &folder);

} // namespace yd::services
