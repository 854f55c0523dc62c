/*
 * Finds which mounted filesystem a path lies on and how large and how free it is. The mount table
 * text is parsed into volumes, each keyed by a packed device number; paths are matched to them by
 * packing the device number that stat gives in the same way. A path need not exist for this
 * matching: its nearest existing ancestor stands in for it. Nothing is cached, so each query reads
 * the table or the filesystem again and sees disks mounted since. The one piece of shared state is
 * the table's file name, guarded by a mutex.
 */
#include "ydlocaldiskinfo.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

namespace {

// Filesystems of the kernel's own that never hold recordings.
const char *const kPseudoTypes[] = {
    "proc",       "sysfs",     "devtmpfs", "devpts",      "cgroup",   "cgroup2",   "securityfs", "debugfs",
    "tracefs",    "pstore",    "bpf",      "mqueue",      "hugetlbfs", "configfs", "fusectl",    "autofs",
    "binfmt_misc", "efivarfs", "rpc_pipefs", "nsfs",      "selinuxfs", "ramfs",    "nfsd",       "fuse.gvfsd-fuse",
    "fuse.portal", "squashfs",
};
const char *const kRemoteTypes[] = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "9p", "fuse.sshfs", "ceph", "glusterfs"};

bool inList(const QString &type, const char *const *list, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (type == QLatin1String(list[i]))
            return true;
    return false;
}

// Keeps major and minor in separate halves so that different pairs never collide: 8:1 becomes (8
// << 32) | 1 = 34359738369. Both the mount table and the stat results must pass through here, or
// they would not compare equal.
quint64 packDevice(quint64 major, quint64 minor) { return (major << 32) | minor; }

// "\040" and the other octal escapes of the mount table.
QString unescape(const QByteArray &field)
{
    QByteArray out;
    out.reserve(field.size());
    for (int i = 0; i < field.size(); ++i) {
        // Needs three more bytes after the backslash. "\040" gives 32, a space, and i skips the
        // three digits; "\400" would be 256, fits no byte, and stays as literal text.
        if (field.at(i) == '\\' && i + 3 < field.size()) {
            const QByteArray oct = field.mid(i + 1, 3);
            bool ok = false;
            const int v = oct.toInt(&ok, 8);
            if (ok && oct.size() == 3 && v < 256) {
                out += char(v);
                i += 3;
                continue;
            }
        }
        out += field.at(i);
    }
    return QString::fromUtf8(out);
}

// Whether the block device of `source` reports itself removable.
bool removableSource(const QString &source)
{
    if (!source.startsWith(QLatin1String("/dev/")))
        return false;
    // The canonical path turns a link under /dev into the kernel's device name, which is what
    // /sys/class/block is indexed by. It is empty when the device node does not exist.
    QString name = QFileInfo(source).canonicalFilePath().section(QLatin1Char('/'), -1);
    if (name.isEmpty() || name.contains(QLatin1String("..")))
        return false;
    // The first try uses the name as it is, the second the disk behind a partition: "sda1" becomes
    // "sda", and "nvme0n1p2" loses its "2" and then the "p" to become "nvme0n1".
    for (int tries = 0; tries < 2 && !name.isEmpty(); ++tries) {
        QFile f(QStringLiteral("/sys/class/block/%1/removable").arg(name));
        if (f.open(QIODevice::ReadOnly))
            return f.read(4).trimmed() == "1";
        // A partition: ask its disk (the name without the trailing number).
        while (!name.isEmpty() && name.back().isDigit())
            name.chop(1);
        if (name.endsWith(QLatin1Char('p')))
            name.chop(1);
    }
    return false;
}

// The filesystem type decides first; sysfs is asked only for what remains, and a source that can't
// be identified there counts as Fixed.
int driveTypeOf(const QString &fsType, const QString &source)
{
    if (fsType == QLatin1String("tmpfs"))
        return localdisk::RamDisk;
    if (fsType == QLatin1String("iso9660") || fsType == QLatin1String("udf"))
        return localdisk::CdRom;
    if (inList(fsType, kRemoteTypes, sizeof kRemoteTypes / sizeof kRemoteTypes[0]))
        return localdisk::Remote;
    if (removableSource(source))
        return localdisk::Removable;
    return localdisk::Fixed;
}

QMutex &mountInfoMutex()
{
    static QMutex m;
    return m;
}
// Returns a reference to the shared string, so callers must hold mountInfoMutex() for as long as
// they use it.
QString &mountInfoPath()
{
    static QString p;
    return p;
}

// The device of the nearest existing folder on the way up from `path`, its
// canonical form, and what lies below it; false when nothing exists.
bool nearestExisting(const QString &path, quint64 *device, QString *canonical, QString *rest)
{
    QString p = QDir::cleanPath(path);
    QString tail;
    // Climbs one folder per round, moving the dropped name to the front of tail. With only "/data"
    // present, "/data/rec/day1" ends with canonical "/data" and rest "rec/day1". The guard bounds
    // the climb.
    for (int guard = 0; guard < 4096; ++guard) {
        struct stat st {};
        if (::stat(QFile::encodeName(p).constData(), &st) == 0) {
            if (device)
                *device = packDevice(major(st.st_dev), minor(st.st_dev));
            if (canonical)
                *canonical = QFileInfo(p).canonicalFilePath();
            if (rest)
                *rest = tail;
            return true;
        }
        if (p == QLatin1String("/") || p.isEmpty())
            return false;
        const int cut = p.lastIndexOf(QLatin1Char('/'));
        tail = p.mid(cut + 1) + (tail.isEmpty() ? QString() : QLatin1Char('/') + tail);
        // A cut at 0 means the parent is the root, and left(0) would give an empty path instead of
        // "/".
        p = cut <= 0 ? QStringLiteral("/") : p.left(cut);
    }
    return false;
}

bool underMount(const QString &path, const QString &mount)
{
    if (mount == QLatin1String("/"))
        return path.startsWith(QLatin1Char('/'));
    // The added slash keeps "/data2/x" from counting as below "/data". The root has its own case
    // above because it already ends in a slash.
    return path == mount || path.startsWith(mount + QLatin1Char('/'));
}

} // namespace

namespace localdisk {

QList<MountedVolume> parseMountInfo(const QByteArray &text)
{
    struct Entry {
        MountedVolume v;
        bool wholeFs;
    };
    QList<Entry> entries;
    int lines = 0;
    for (const QByteArray &rawLine : text.split('\n')) {
        // Counts every line, also the empty and rejected ones, so the limit bounds the work and
        // not just the result.
        if (++lines > kMaxMountEntries)
            break;
        if (rawLine.isEmpty() || rawLine.size() > kMaxMountLineBytes)
            continue;
        // Splitting on spaces before unescaping is what keeps mount points with spaces whole,
        // since the table writes those as "\040".
        const QList<QByteArray> f = rawLine.split(' ');
        const int dash = f.indexOf("-");
        // Six fixed fields come first, then a varying number of optional ones up to a lone "-",
        // then type, source and options. That makes 10 fields at least, with the dash at index 6
        // or later; the type and source are therefore found relative to the dash.
        if (f.size() < 10 || dash < 6 || dash + 2 >= f.size())
            continue;
        const QList<QByteArray> mm = f.at(2).split(':');
        bool okMajor = false, okMinor = false;
        const quint64 maj = mm.value(0).toULongLong(&okMajor), min = mm.value(1).toULongLong(&okMinor);
        if (mm.size() != 2 || !okMajor || !okMinor)
            continue;
        Entry e;
        e.v.mountPoint = QDir::cleanPath(unescape(f.at(4)));
        e.v.fsType = unescape(f.at(dash + 1));
        e.v.source = unescape(f.at(dash + 2));
        e.v.deviceId = packDevice(maj, min);
        // Field 3 is the folder of the filesystem that is mounted here; anything but "/" is a bind
        // mount or subvolume showing only a part.
        e.wholeFs = f.at(3) == "/";
        if (!e.v.mountPoint.startsWith(QLatin1Char('/')))
            continue;
        if (inList(e.v.fsType, kPseudoTypes, sizeof kPseudoTypes / sizeof kPseudoTypes[0]))
            continue;
        entries << e;
    }
    // One entry per filesystem: its first mount of the whole filesystem, else
    // its first mount; mounts of single files are no disks.
    QList<MountedVolume> out;
    QSet<quint64> seen;
    for (int i = 0; i < entries.size(); ++i) {
        const quint64 dev = entries.at(i).v.deviceId;
        if (seen.contains(dev))
            continue;
        int best = -1;
        for (int j = i; j < entries.size(); ++j) {
            const Entry &c = entries.at(j);
            if (c.v.deviceId != dev)
                continue;
            // Drops mounts on single files, but keeps a mount point that doesn't exist on this
            // machine, so a table text from elsewhere still parses.
            if (QFileInfo::exists(c.v.mountPoint) && !QFileInfo(c.v.mountPoint).isDir())
                continue;
            // A whole mount replaces a partial one, never another whole one: with "/sub" on /a,
            // then "/" on /b and on /c, /b wins.
            if (best < 0 || (c.wholeFs && !entries.at(best).wholeFs))
                best = j;
        }
        // Marked even when no mount qualified, so later rows of the same device are not scanned
        // again.
        seen.insert(dev);
        if (best < 0)
            continue;
        MountedVolume v = entries.at(best).v;
        v.driveType = driveTypeOf(v.fsType, v.source);
        out << v;
    }
    return out;
}

void setMountInfoPath(const QString &path)
{
    QMutexLocker l(&mountInfoMutex());
    mountInfoPath() = path;
}

QList<MountedVolume> mountedVolumes()
{
    QString path;
    {
        QMutexLocker l(&mountInfoMutex());
        // The name is copied under the lock and the file is read after it is released, so slow
        // reading doesn't hold up setMountInfoPath().
        path = mountInfoPath().isEmpty() ? QStringLiteral("/proc/self/mountinfo") : mountInfoPath();
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return parseMountInfo(f.read(qint64(kMaxMountLineBytes) * 64));
}

QString systemRoot() { return QStringLiteral("/"); }

QString driveRoot(const QString &path)
{
    if (path.isEmpty() || !path.startsWith(QLatin1Char('/')))
        return QString();
    quint64 device = 0;
    QString canonical, rest;
    const QList<MountedVolume> volumes = mountedVolumes();
    // Matching by device number also gets paths right that reach another disk through a symbolic
    // link, where comparing text would not.
    if (nearestExisting(path, &device, &canonical, &rest)) {
        for (const MountedVolume &v : volumes)
            if (v.deviceId == device)
                return v.mountPoint == QLatin1String("/") ? v.mountPoint : v.mountPoint + QLatin1Char('/');
    }
    // Not a filesystem of the list: the longest mount point above the path.
    const QString clean = QDir::cleanPath(canonical.isEmpty() ? path : canonical);
    QString best;
    // Every mount above the path matches, "/" included, so the longest must win: for "/data/x"
    // that is "/data" over "/". With no volumes at all the answer falls back to the system root.
    for (const MountedVolume &v : volumes)
        if (underMount(clean, v.mountPoint) && v.mountPoint.size() > best.size())
            best = v.mountPoint;
    if (best.isEmpty())
        return systemRoot();
    return best == QLatin1String("/") ? best : best + QLatin1Char('/');
}

bool sameDrive(const QString &a, const QString &b)
{
    if (!a.startsWith(QLatin1Char('/')) || !b.startsWith(QLatin1Char('/')))
        return false;
    quint64 da = 0, db = 0;
    // Compares devices directly without the mount table, so it also works for filesystems that the
    // volume list leaves out. Folders not yet created are judged by their nearest existing
    // ancestor.
    if (!nearestExisting(a, &da, nullptr, nullptr) || !nearestExisting(b, &db, nullptr, nullptr))
        return false;
    return da == db;
}

bool fileGoneFromMountedDisk(const QString &filePath)
{
    const QFileInfo file(filePath);
    // exists() follows links and is false for a dangling one; the extra test keeps such a link
    // from being reported as gone.
    if (file.exists() || file.isSymLink())
        return false;
    // Goes up two levels, "/rec/day1/a.avi" to "/rec", so a file whose day folder was removed as
    // well still counts as gone. The record folder's presence is taken as the sign that the disk
    // is there.
    const QString recordFolder = QFileInfo(file.absolutePath()).absolutePath();
    return QFileInfo(recordFolder).isDir();
}

} // namespace localdisk

YdLocalDiskInfo *YdLocalDiskInfo::instance()
{
    // Created on first use and never deleted, so the pointer stays valid until the process ends.
    static YdLocalDiskInfo *info = new YdLocalDiskInfo;
    return info;
}

quint64 YdLocalDiskInfo::getFreeSpaceMB(const QString &path)
{
    quint64 free = 0;
    return readFreeSpaceMB(path, &free) ? free : 0;
}

bool YdLocalDiskInfo::readFreeSpaceMB(const QString &path, quint64 *free)
{
    // The path goes to statvfs as given and so must exist, unlike in getDiskSpaceMB(), which asks
    // the drive root.
    struct statvfs s {};
    if (path.isEmpty() || ::statvfs(QFile::encodeName(path).constData(), &s) != 0) {
        qDebug() << "ERROR: Call to statvfs() failed." << path;
        return false;
    }
    *free = (quint64(s.f_bavail) * quint64(s.f_frsize)) >> 20;
    return true;
}

bool YdLocalDiskInfo::getDiskSpaceMB(const QString &path, quint64 &total, quint64 &free)
{
    const QString root = localdisk::driveRoot(path);
    struct statvfs s {};
    if (root.isEmpty() || ::statvfs(QFile::encodeName(root).constData(), &s) != 0) {
        qDebug() << "ERROR: Call to statvfs() failed." << path;
        return false;
    }
    // Block counts are in units of f_frsize; widening before the multiplication avoids overflow
    // where these types are 32 bits. 262144 blocks of 4096 bytes give 1024 MiB, and a remainder
    // below one MiB is dropped.
    total = (quint64(s.f_blocks) * quint64(s.f_frsize)) >> 20;
    free = (quint64(s.f_bavail) * quint64(s.f_frsize)) >> 20;
    return true;
}
