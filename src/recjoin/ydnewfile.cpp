#include "ydnewfile.h"

#include "content_hash.h"
#include "file_sync.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace recjoin {

std::atomic<bool> ydNewFile::s_shutdown{false};

ydNewFile::ydNewFile(QObject *parent) : QObject(parent) {}

ydNewFile::~ydNewFile() = default;

QString ydNewFile::partPath(const QString &dst)
{
    return dst + QStringLiteral(".recjoin-part");
}

bool ydNewFile::fail(const QString &why)
{
    m_error = why;
    return false;
}

// Everything that can be refused is refused before a byte is written.
bool ydNewFile::checkSources(const QStringList &srcFiles, const QString &dst, QVector<quint64> &sizes)
{
    const int n = srcFiles.size();
    if (n == 0)
        return fail(QStringLiteral("no sources"));
    if (n > kComvMaxSources)
        return fail(QStringLiteral("%1 sources, the entry list holds at most %2").arg(n).arg(kComvMaxSources));
    const QFileInfo dstInfo(dst);
    const QString dstAbs = QDir::cleanPath(dstInfo.absoluteFilePath());
    const QString partAbs = QDir::cleanPath(QFileInfo(partPath(dst)).absoluteFilePath());
    const FileIdentity dstId = fileIdentity(dst);
    const FileIdentity partId = fileIdentity(partPath(dst));
    if (dstInfo.isDir())
        return fail(QStringLiteral("destination is a folder"));
    sizes.clear();
    for (const QString &src : srcFiles) {
        const QFileInfo info(src);
        if (!info.isFile())
            return fail(QStringLiteral("source is not a regular file: %1").arg(src));
        const QString abs = QDir::cleanPath(info.absoluteFilePath());
        const FileIdentity id = fileIdentity(src);
        if (abs == dstAbs || abs == partAbs || id == dstId || id == partId)
            return fail(QStringLiteral("destination is one of the sources: %1").arg(src));
        if (quint64(info.size()) > kComvMaxSourceSize)
            return fail(QStringLiteral("source of %1 bytes does not fit the 32-bit size field: %2").arg(info.size()).arg(src));
        sizes.append(quint64(info.size()));
    }
    return true;
}

// The most restrictive permission bits of the sources: those every source has.
mode_t ydNewFile::sourcesMode(const QStringList &srcFiles)
{
    mode_t mode = 0666;
    for (const QString &src : srcFiles) {
        struct stat st;
        if (::stat(QFile::encodeName(src).constData(), &st) == 0)
            mode &= st.st_mode & 0666;
        else
            mode &= 0600;
    }
    return mode;
}

bool ydNewFile::writeNewFileList(const QStringList &srcFiles, const QString &dst, bool encry)
{
    m_error.clear();
    m_copied = 0;
    QVector<quint64> plannedSizes;
    if (!checkSources(srcFiles, dst, plannedSizes))
        return false;

    const int n = srcFiles.size();
    const quint64 headerLen = comvHeaderLength(n);
    const QString part = partPath(dst);
    const QByteArray partName = QFile::encodeName(part);
    // A part file left by an interrupted merge is ours to replace; anything
    // else under that name (a link planted by someone else, a folder) is
    // refused, and the new one is created exclusively without following
    // links, so no other file is ever written through it.
    struct stat old;
    if (::lstat(partName.constData(), &old) == 0) {
        if (!S_ISREG(old.st_mode) || old.st_uid != ::geteuid())
            return fail(QStringLiteral("%1 exists and is not a part file of ours").arg(part));
        if (::unlink(partName.constData()) != 0)
            return fail(QStringLiteral("cannot remove the old %1: %2").arg(part, QString::fromLocal8Bit(std::strerror(errno))));
    }
    const mode_t mode = sourcesMode(srcFiles);
    const int fd = ::open(partName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0)
        return fail(QStringLiteral("cannot create %1: %2").arg(part, QString::fromLocal8Bit(std::strerror(errno))));
    // Exactly the sources' mode, whatever the umask: the container is no
    // more readable than the recordings it holds.
    if (::fchmod(fd, mode) != 0 || !m_file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        QFile::remove(part);
        return fail(QStringLiteral("cannot open %1").arg(part));
    }
    auto abandon = [this, &part](const QString &why) {
        m_file.close();
        QFile::remove(part);
        return fail(why);
    };
    if (!m_file.seek(qint64(headerLen)))
        return abandon(QStringLiteral("cannot seek past the header"));

    QVector<ComvEntry> entries(n);
    QVector<quint64> hashes(n);
    quint64 offset = headerLen;
    for (int i = 0; i < n; ++i) {
        const QString &src = srcFiles[i];
        ComvEntry &e = entries[i];
        e.kindBySuffix = kindBySuffix(src);
        e.kindByContent = comv_unknown;
        e.encrypted = encry;
        // The size as the file system reports it just before the copy.
        const qint64 size = QFileInfo(src).size();
        if (size < 0 || quint64(size) > kComvMaxSourceSize)
            return abandon(QStringLiteral("source size changed to %1: %2").arg(size).arg(src));
        e.size = quint64(size);
        if (!appendSourceFile(src, e.size, e.kindByContent, hashes[i])) {
            qDebug() << "file writefile errno name:" << src << "filesize:" << size;
            return abandon(m_error.isEmpty() ? QStringLiteral("cannot append %1").arg(src) : m_error);
        }
        e.offset = offset;
        offset += e.size;
        qDebug() << "file name:" << src << "filesize:" << size << "pos:" << e.offset;
    }

    m_header = buildComvHeader(entries);
    if (quint64(m_header.size()) != headerLen)
        return abandon(QStringLiteral("the entries cannot be described"));
    if (!m_file.seek(0) || m_file.write(m_header) != m_header.size())
        return abandon(QStringLiteral("cannot write the header: %1").arg(m_file.errorString()));
    if (!syncFile(m_file))
        return abandon(QStringLiteral("cannot flush the container to the disk: %1").arg(m_file.errorString()));
    m_file.close();
    if (m_file.error() != QFileDevice::NoError)
        return abandon(QStringLiteral("cannot close the container: %1").arg(m_file.errorString()));

    if (!verifyContainer(part, entries, hashes)) {
        QFile::remove(part);
        return false;
    }
    if (!replaceFile(part, dst)) {
        QFile::remove(part);
        return fail(QStringLiteral("cannot rename %1 to %2").arg(part, dst));
    }
    if (!syncDirectory(QFileInfo(dst).absolutePath())) {
        // The container is in place but its name may not survive a power
        // cut: take it back out so the sources are kept.
        QFile::remove(dst);
        return fail(QStringLiteral("cannot make the new name durable: %1").arg(dst));
    }
    qDebug() << "writeNewfileList finished.";
    return true;
}

bool ydNewFile::appendSourceFile(const QString &src, quint64 expectedSize, uint8_t &kindByContentOut,
                                 quint64 &hashOut)
{
    QFile in(src);
    // Read only: a merge never needs to write to a recording.
    if (!in.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot open source %1: %2").arg(src, in.errorString()));
    const QDateTime modifiedBefore = in.fileTime(QFileDevice::FileModificationTime);
    if (quint64(in.size()) != expectedSize)
        return fail(QStringLiteral("source %1 changed size before the copy").arg(src));
    if (m_buffer.size() != kCopyChunk)
        m_buffer = QByteArray(int(kCopyChunk), '\0');

    ContentHash hash;
    quint64 remaining = expectedSize;
    bool first = true;
    while (remaining > 0) {
        if (cancelled())
            return fail(QStringLiteral("merge cancelled"));
        const qint64 want = qint64(qMin<quint64>(remaining, quint64(kCopyChunk)));
        const qint64 got = in.read(m_buffer.data(), want);
        if (got < 0)
            return fail(QStringLiteral("cannot read source %1: %2").arg(src, in.errorString()));
        if (got == 0)
            return fail(QStringLiteral("source %1 ended %2 bytes early").arg(src).arg(remaining));
        if (first) {
            kindByContentOut = kindByContent(m_buffer.constData(), size_t(got));
            first = false;
        }
        hash.update(m_buffer.constData(), size_t(got));
        if (m_file.write(m_buffer.constData(), got) != got)
            return fail(QStringLiteral("short write to the container: %1").arg(m_file.errorString()));
        remaining -= quint64(got);
        m_copied += quint64(got);
        if (m_observer)
            m_observer(m_copied);
    }
    // A recording still being written (or cut) while it was copied would
    // leave bytes that the container does not hold.
    char probe;
    if (in.read(&probe, 1) != 0 || quint64(in.size()) != expectedSize
        || in.fileTime(QFileDevice::FileModificationTime) != modifiedBefore)
        return fail(QStringLiteral("source %1 changed while it was copied").arg(src));
    hashOut = hash.finish();
    return true;
}

bool ydNewFile::verifyContainer(const QString &path, const QVector<ComvEntry> &entries, const QVector<quint64> &hashes)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot reopen the container to check it: %1").arg(f.errorString()));
    const QByteArray head = f.read(qint64(comvHeaderLength(entries.size())));
    const ComvParse parsed = parseComvHeader(head.constData(), size_t(head.size()));
    if (!parsed.ok || parsed.entries.size() != entries.size() || quint64(f.size()) != parsed.totalSize)
        return fail(QStringLiteral("the container read back is not well formed"));
    for (int i = 0; i < entries.size(); ++i) {
        const ComvEntry &a = parsed.entries[i];
        const ComvEntry &b = entries[i];
        if (a.size != b.size || a.offset != b.offset || a.kindBySuffix != b.kindBySuffix
            || a.kindByContent != b.kindByContent || a.encrypted != b.encrypted)
            return fail(QStringLiteral("entry %1 read back differs").arg(i));
        if (!f.seek(qint64(a.offset)))
            return fail(QStringLiteral("cannot seek in the container"));
        ContentHash hash;
        quint64 remaining = a.size;
        while (remaining > 0) {
            if (cancelled())
                return fail(QStringLiteral("merge cancelled"));
            const qint64 got = f.read(m_buffer.data(), qint64(qMin<quint64>(remaining, quint64(kCopyChunk))));
            if (got <= 0)
                return fail(QStringLiteral("cannot read the container back"));
            hash.update(m_buffer.constData(), size_t(got));
            remaining -= quint64(got);
        }
        if (hash.finish() != hashes[i])
            return fail(QStringLiteral("the bytes of source %1 read back differ").arg(i));
    }
    return true;
}

} // namespace recjoin
