#pragma once
// The per-installation key of the encrypted database: 20 printable
// characters kept in a file that only the owner can read. Nothing of it is
// built into the program.

#include <QByteArray>
#include <QString>

namespace yddb {

constexpr int kDatabaseKeyLength = 20;

// Reads the key file at `path`; creates it with a fresh random key (mode 0600)
// when it does not exist. A key file that others can read is tightened to
// 0600. Returns an empty key (and the reason in `error`) on failure.
QByteArray loadOrCreateDatabaseKey(const QString &path, QString *error = nullptr);

} // namespace yddb
