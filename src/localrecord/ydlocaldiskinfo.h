#pragma once
// Size and free space of the filesystems that local recordings and pictures
// go to. A "disk" is a mounted filesystem: the list comes from the mount table
// of the process (pseudo filesystems left out), sizes from statvfs, in MiB
// (bytes shifted right by 20). The system disk is the one that holds "/";
// two paths are on the same disk when they lie on the same filesystem.

#include <QList>
#include <QObject>
#include <QString>

// One mounted filesystem.
struct MountedVolume {
    QString mountPoint;   // absolute, without a final "/" (except "/" itself)
    QString fsType;
    QString source;
    quint64 deviceId = 0; // major:minor of the filesystem, as one number
    int driveType = 3;    // as the record disk list sorts drives, see localdisk::DriveType
};

namespace localdisk {

enum DriveType : int { Unknown = 0, Removable = 2, Fixed = 3, Remote = 4, CdRom = 5, RamDisk = 6 };

// Longest mount table line and most entries read: the table is outside text.
constexpr int kMaxMountLineBytes = 8192;
constexpr int kMaxMountEntries = 4096;

// The filesystems of a mount table text (the /proc/<pid>/mountinfo form),
// pseudo filesystems and mounts of single files left out, one entry per
// filesystem (its first mount of the whole filesystem, else its first
// mount), in table order.
QList<MountedVolume> parseMountInfo(const QByteArray &text);
// The mounted filesystems of this process, read from /proc/self/mountinfo
// (another file when a test set one).
QList<MountedVolume> mountedVolumes();
void setMountInfoPath(const QString &path); // empty: /proc/self/mountinfo

// The mount point of the filesystem that holds `path` (which need not exist
// yet), followed by "/"; empty for a relative or empty path.
QString driveRoot(const QString &path);
// True when both paths lie on one mounted filesystem.
bool sameDrive(const QString &a, const QString &b);
// The drive root of the system disk: "/".
QString systemRoot();
// A recorded file ("<record folder>/<day>/<name>") is gone from a disk that
// is there: the file is missing but its record folder exists. A file of an
// unmounted disk is not gone, and its index row stays.
bool fileGoneFromMountedDisk(const QString &filePath);

} // namespace localdisk

class YdLocalDiskInfo : public QObject {
    Q_OBJECT
public:
    static YdLocalDiskInfo *instance();

    // All free bytes of the filesystem holding `path` (not only those
    // available to this user), in MiB; 0 when the query fails.
    quint64 getFreeSpaceMB(const QString &path);
    // The same, false (output untouched) when the query fails: a volume
    // that is full reads 0 as well.
    bool readFreeSpaceMB(const QString &path, quint64 *free);
    // Total and free size of the filesystem of `path`'s drive root; false
    // (outputs untouched) when the query fails.
    bool getDiskSpaceMB(const QString &path, quint64 &total, quint64 &free);

private:
    YdLocalDiskInfo() = default;
};
