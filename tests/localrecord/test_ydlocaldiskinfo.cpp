// Disks as mounted filesystems: the mount table read, sizes and free space
// of real small filesystems, the drive of a path.
#include "mount_namespace.h"
#include "test_support.h"
#include "ydlocaldiskinfo.h"

#include <QDir>
#include <QFile>

namespace {

// Builds one line in the layout of /proc/self/mountinfo: mount id, parent id, device number, root
// inside the filesystem, mount point, options, then after the lone "-" the type, the source and
// the super options.
QByteArray mountLine(int id, const QString &dev, const QString &root, const QString &point, const QString &type,
                     const QString &source)
{
    return QString("%1 1 %2 %3 %4 rw,relatime shared:1 - %5 %6 rw\n")
        .arg(id)
        .arg(dev, root, point, type, source)
        .toUtf8();
}

// Writes the given number of 1 MiB blocks and reports whether every byte was taken, so a full
// filesystem gives false. The flush hands what QFile still buffers to the kernel, so that a
// free-space query made right after the call sees the whole file.
bool fill(const QString &path, qint64 mib)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const QByteArray block(1 << 20, 'x');
    for (qint64 i = 0; i < mib; ++i)
        if (f.write(block) != block.size())
            return false;
    return f.flush();
}

} // namespace

// The table mixes lines that must be kept with lines that must be dropped, and the survivors are
// expected in table order. Sixteen lines go in and five volumes come out.
TEST(DiskMountTable, PseudoFilesystemsAndFileMountsAreNoDisksAndEachFilesystemCountsOnce)
{
    yd::test::TempDir dir;
    const QString file = dir.write("hosts", "x");
    QByteArray table;
    table += mountLine(21, "0:20", "/", "/proc", "proc", "proc");
    table += mountLine(22, "0:21", "/", "/sys", "sysfs", "sysfs");
    table += mountLine(23, "0:24", "/", "/dev/pts", "devpts", "devpts");
    table += mountLine(24, "0:38", "/", "/sys/fs/cgroup/unified", "cgroup2", "cgroup2");
    table += mountLine(27, "254:0", "/", "/", "ext4", "/dev/vda");
    table += mountLine(28, "254:0", "/etc/hosts", file, "ext4", "/dev/vda");          // a file: no disk
    // Device 8:17 appears three times. This line shows only a sub-folder and is passed over, the
    // next one shows the root and is kept, and /mnt/again is then a repeat of a filesystem already
    // counted.
    table += mountLine(29, "8:17", "/records", "/srv/bind", "ext4", "/dev/sdb1");      // bind of a sub-folder
    // The C++ literal holds a backslash followed by 040, the octal form in which mountinfo writes
    // a blank. The expected mount point is the decoded "/mnt/my disk".
    table += mountLine(30, "8:17", "/", "/mnt/my\\040disk", "ext4", "/dev/sdb1");      // its root, escaped blank
    table += mountLine(31, "8:17", "/", "/mnt/again", "ext4", "/dev/sdb1");
    table += mountLine(32, "0:50", "/", "/mnt/ram", "tmpfs", "tmpfs");
    table += mountLine(33, "0:51", "/", "/mnt/nas", "nfs4", "nas:/export");
    table += mountLine(34, "11:0", "/", "/media/cd", "iso9660", "/dev/sr0");
    table += "garbage line\n";
    table += "35 1 x:y / /mnt/bad ext4 rw - ext4 /dev/x rw\n";                        // no device number
    // One byte over the limit, so this is the shortest line that has to be rejected for its
    // length.
    table += QByteArray(localdisk::kMaxMountLineBytes + 1, 'z') + "\n";               // too long
    table += "36 1 9:1 / relative rw - ext4 /dev/md1 rw\n";                           // not absolute

    struct Want {
        QString point, type;
        int driveType;
    } want[] = {
        {"/", "ext4", localdisk::Fixed},
        {"/mnt/my disk", "ext4", localdisk::Fixed},
        {"/mnt/ram", "tmpfs", localdisk::RamDisk},
        {"/mnt/nas", "nfs4", localdisk::Remote},
        {"/media/cd", "iso9660", localdisk::CdRom},
    };
    const QList<MountedVolume> got = localdisk::parseMountInfo(table);
    // Stops the test on a wrong count, because the loop below indexes want by the position in got.
    ASSERT_EQ(got.size(), int(sizeof want / sizeof want[0]));
    for (int i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].mountPoint, want[i].point) << i;
        EXPECT_EQ(got[i].fsType, want[i].type) << i;
        EXPECT_EQ(got[i].driveType, want[i].driveType) << got[i].mountPoint.toStdString();
    }
    // The major number sits in the upper 32 bits and the minor in the lower ones: 8:17 becomes 8 *
    // 4294967296 + 17 = 34359738385.
    EXPECT_EQ(got[1].deviceId, (quint64(8) << 32) | 17);

    // Each line gets a minor number of its own, so none is dropped as a repeat and only the entry
    // limit can shorten the list.
    QByteArray many;
    for (int i = 0; i < localdisk::kMaxMountEntries + 50; ++i)
        many += mountLine(100 + i, QString("0:%1").arg(1000 + i), "/", QString("/m/%1").arg(i), "ext4", "/dev/x");
    EXPECT_EQ(localdisk::parseMountInfo(many).size(), localdisk::kMaxMountEntries);
}

TEST(DiskMountTable, ThisProcessHasItsSystemDiskAndPathsFindTheirFilesystem)
{
    const QList<MountedVolume> volumes = localdisk::mountedVolumes();
    bool hasRoot = false;
    for (const MountedVolume &v : volumes) {
        hasRoot = hasRoot || v.mountPoint == "/";
        EXPECT_NE(v.fsType, "proc");
        EXPECT_NE(v.fsType, "sysfs");
    }
    EXPECT_TRUE(hasRoot);
    EXPECT_EQ(localdisk::systemRoot(), "/");
    EXPECT_EQ(localdisk::driveRoot(""), "");
    EXPECT_EQ(localdisk::driveRoot("relative/path"), "");
    yd::test::TempDir dir;
    // Neither a/b nor the folders after it exist. The answer has to come from the nearest part of
    // the path that does, here the temporary folder itself.
    EXPECT_TRUE(localdisk::sameDrive(dir.file("a/b/not/yet"), dir.path()));
    EXPECT_EQ(localdisk::driveRoot(dir.file("not/yet/made/")), localdisk::driveRoot(dir.path()));
}

TEST(DiskSpace, QueriesThatFailGiveZeroOrFalseAndLeaveTheOutputs)
{
    YdLocalDiskInfo *info = YdLocalDiskInfo::instance();
    EXPECT_EQ(info, YdLocalDiskInfo::instance());
    EXPECT_EQ(info->getFreeSpaceMB("/no/such/folder/anywhere"), 0u);
    EXPECT_EQ(info->getFreeSpaceMB(""), 0u);
    // Odd starting values: had a failed query written zeros, the two checks at the end would
    // notice.
    quint64 total = 7, free = 9;
    EXPECT_FALSE(info->getDiskSpaceMB("no-slash", total, free));
    EXPECT_FALSE(info->getDiskSpaceMB("", total, free));
    EXPECT_EQ(total, 7u);
    EXPECT_EQ(free, 9u);
}

TEST(DiskSpace, SmallFilesystemsReportTheirSizeAndFreeSpaceInMiB)
{
    LR_RUN_IN_MOUNT_NAMESPACE();
    yd::test::TempDir dir;
    const QString ram = dir.file("ram"), odd = dir.file("odd"), ext = dir.file("ext");
    QString why;
    // The sizes are passed in KiB: 150 * 1024 is 150 MiB, and 3072 * 1024 + 512 is 3 GiB plus half
    // a MiB.
    if (!lrtest::mountTmpfs(ram, 150 * 1024, &why) || !lrtest::mountTmpfs(odd, 3072 * 1024 + 512, &why))
        GTEST_SKIP() << "mounting refused: " << why.toStdString();
    YdLocalDiskInfo *info = YdLocalDiskInfo::instance();

    // 3 GiB and 512 KiB free: whole MiB, rounded down.
    EXPECT_EQ(info->getFreeSpaceMB(odd), 3072u);

    quint64 total = 0, free = 0;
    ASSERT_TRUE(info->getDiskSpaceMB(ram + "/localRecordFile/", total, free)) << "the folder need not exist";
    EXPECT_EQ(total, 150u);
    EXPECT_EQ(free, 150u);
    // 40 of the 150 MiB are used up, which leaves the 110 expected below.
    ASSERT_TRUE(fill(ram + "/big", 40));
    EXPECT_EQ(info->getFreeSpaceMB(ram), 110u);
    ASSERT_TRUE(info->getDiskSpaceMB(ram + "/deep/er/", total, free));
    EXPECT_EQ(free, 110u);

    EXPECT_EQ(localdisk::driveRoot(ram + "/localRecordFile/20240101/a.rf"), ram + "/");
    EXPECT_TRUE(localdisk::sameDrive(ram + "/a", ram + "/b/c"));
    EXPECT_FALSE(localdisk::sameDrive(ram + "/a", odd + "/a"));
    // The ram disk is mounted inside the temporary folder, yet a sibling path still belongs to the
    // filesystem that holds the folder.
    EXPECT_FALSE(localdisk::sameDrive(ram + "/a", dir.file("beside")));

    bool listed = false;
    for (const MountedVolume &v : localdisk::mountedVolumes())
        if (v.mountPoint == ram) {
            listed = true;
            EXPECT_EQ(v.driveType, localdisk::RamDisk);
        }
    EXPECT_TRUE(listed);

    // An ext4 image may not be mountable here. In that case only this part is left out, and the
    // tmpfs results above still count.
    if (lrtest::mountExt4Image(dir.file("ext.img"), ext, 120, &why)) {
        bool fixed = false;
        for (const MountedVolume &v : localdisk::mountedVolumes())
            fixed = fixed || (v.mountPoint == ext && v.driveType == localdisk::Fixed);
        EXPECT_TRUE(fixed);
        ASSERT_TRUE(info->getDiskSpaceMB(ext + "/x/", total, free));
        // The filesystem keeps some of its 120 MiB for its own structures, so the total is checked
        // as a range and not as one number.
        EXPECT_GT(total, 90u);
        EXPECT_LE(total, 120u);
        lrtest::unmount(ext);
        // A quarter kept for the superuser: the client, not running as root,
        // can write only the rest, so the rest is what it calls free.
        ASSERT_TRUE(lrtest::mountExt4Image(dir.file("reserved.img"), ext, 120, &why, 25)) << why.toStdString();
        ASSERT_TRUE(info->getDiskSpaceMB(ext + "/x/", total, free));
        // With a total of 110, for example, free may be at most 82 (330 / 4 in whole numbers) and
        // must be above 55. A figure that counted the reserved quarter as free would break the
        // upper bound.
        EXPECT_LE(free, total * 3 / 4);
        EXPECT_GT(free, total / 2);
        EXPECT_EQ(info->getFreeSpaceMB(ext), free);
        lrtest::unmount(ext);
    } else {
        std::cout << "no loop device here: " << why.toStdString() << "\n";
    }

    lrtest::unmount(odd);
    // Unmounted, the folder lies on the disk beneath it again.
    ASSERT_TRUE(lrtest::unmount(ram));
    EXPECT_EQ(localdisk::driveRoot(ram + "/localRecordFile/"), localdisk::driveRoot(dir.path()));
}
