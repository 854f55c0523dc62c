/*
 * Wraps the system calls for flushing, renaming and identifying files, with a Windows and a POSIX
 * branch in each function. To replace a file durably, sync the new file, rename it, then sync the
 * directory that holds it.
 */
#include "file_sync.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>

#ifdef Q_OS_WIN
#include <windows.h>
#include <io.h>
#else
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace recjoin {

bool syncFile(QFileDevice &file)
{
    // Qt's buffer must reach the system first, since the calls below flush only what the system
    // already has.
    if (!file.flush())
        return false;
#ifdef Q_OS_WIN
    return FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(file.handle()))) != 0;
#else
    int rc;
    // A signal can interrupt fsync before it is done, so that case is retried.
    do {
        rc = ::fsync(file.handle());
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
#endif
}

bool syncDirectory(const QString &dirPath)
{
#ifdef Q_OS_WIN
    Q_UNUSED(dirPath);
    return true; // NTFS commits the rename with the file's own flush
#else
    const int fd = ::open(QFile::encodeName(dirPath).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // The result is taken before close, which could change errno.
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL; // some file systems cannot sync a directory
    ::close(fd);
    return ok;
#endif
}

// Both names must be on the same file system; neither branch falls back to copying.
bool replaceFile(const QString &from, const QString &to)
{
#ifdef Q_OS_WIN
    return MoveFileExW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(from).utf16()),
                       reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(to).utf16()),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
#else
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
#endif
}

// Links are followed, so a symbolic link and its target compare equal. On failure the result is
// invalid and equals nothing, not even itself.
FileIdentity fileIdentity(const QString &path)
{
    FileIdentity id;
#ifdef Q_OS_WIN
    // Access 0 asks only for metadata, full sharing tolerates other open handles, and the backup
    // flag lets directories be opened too.
    HANDLE h = CreateFileW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(path).utf16()), 0,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return id;
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandle(h, &info)) {
        id.valid = true;
        id.device = info.dwVolumeSerialNumber;
        id.inode = (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    }
    CloseHandle(h);
#else
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
        id.valid = true;
        id.device = quint64(st.st_dev);
        id.inode = quint64(st.st_ino);
    }
#endif
    return id;
}

} // namespace recjoin
