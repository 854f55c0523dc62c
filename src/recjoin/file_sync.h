#pragma once
// Durability helpers: a container is only taken as written once its bytes
// and its directory entry have reached the disk.

#include <QString>

class QFileDevice;

namespace recjoin {

// Flushes Qt's buffer and the system's cache of an open file to the disk.
bool syncFile(QFileDevice &file);
// Makes a rename or a new file inside `dirPath` durable (no-op where the
// system has no such call).
bool syncDirectory(const QString &dirPath);
// Renames `from` to `to`, replacing `to` when it exists, in one step.
bool replaceFile(const QString &from, const QString &to);

// Identity of a file on its file system (device and inode, or volume and
// file index), so that two names of one file are seen as the same.
struct FileIdentity {
    bool valid = false;
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const FileIdentity &o) const { return valid && o.valid && device == o.device && inode == o.inode; }
};
FileIdentity fileIdentity(const QString &path);

} // namespace recjoin
