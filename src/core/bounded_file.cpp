/*
 * Reads a file or device whole into memory, or says why it did not. readFile checks the path, kind
 * and size, then passes the opened file to readDevice, which does the reading and notices a size
 * that no longer fits.
 */
#include "bounded_file.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace boundedfile {

namespace {
constexpr qint64 kChunk = qint64(1) << 20;

Result refused(Refusal why, qint64 size, qint64 maxBytes)
{
    Result r;
    r.refusal = why;
    r.size = size;
    r.maxBytes = maxBytes;
    return r;
}
} // namespace

QString Result::reason() const
{
    switch (refusal) {
    case Refusal::None:
        return QString();
    case Refusal::Missing:
        return QStringLiteral("the file does not exist or cannot be opened");
    case Refusal::NotAFile:
        return QStringLiteral("it is not a regular file");
    case Refusal::TooLarge:
        return QStringLiteral("it holds %1 bytes, more than the %2 a file of its kind may").arg(size).arg(maxBytes);
    case Refusal::ShortRead:
        return QStringLiteral("only %1 of its %2 bytes could be read").arg(bytes.size()).arg(size);
    case Refusal::Changed:
        return QStringLiteral("it grew past its %1 bytes while it was read").arg(size);
    case Refusal::ReadError:
        return QStringLiteral("reading it failed after %1 of its %2 bytes").arg(bytes.size()).arg(size);
    }
    return QString();
}

Result readDevice(QIODevice *device, qint64 expected, qint64 maxBytes)
{
    maxBytes = std::min(maxBytes, kMaxReadBytes);
    if (!device || !device->isReadable())
        return refused(Refusal::Missing, expected, maxBytes);
    // Also keeps the int conversions below in range, since the limit is at most 1 GiB.
    if (expected < 0 || expected > maxBytes)
        return refused(Refusal::TooLarge, expected, maxBytes);
    Result r = refused(Refusal::None, expected, maxBytes);
    r.bytes.resize(int(expected));
    qint64 got = 0;
    while (got < expected) {
        // Each pass asks for at most 1 MiB: 2.5 MiB takes at least three reads, and a shorter read
        // just adds another pass.
        const qint64 n = device->read(r.bytes.data() + got, std::min(kChunk, expected - got));
        if (n < 0) {
            r.bytes.truncate(int(got));
            r.refusal = Refusal::ReadError;
            return r;
        }
        if (n == 0)
            break; // the end came early
        got += n;
    }
    if (got < expected) {
        // Cuts off the part of the buffer that was never filled. The bytes that came are kept, and
        // reason() counts them: 600 of 1000.
        r.bytes.truncate(int(got));
        r.refusal = Refusal::ShortRead;
        return r;
    }
    char more;
    // One byte past the expected end shows growth. An empty file skips the loop and, if this finds
    // nothing, succeeds with no bytes, so callers must test ok(), not the array.
    if (device->read(&more, 1) > 0) {
        r.refusal = Refusal::Changed;
        r.bytes.clear();
    }
    return r;
}

Result readFile(const QString &path, qint64 maxBytes)
{
    maxBytes = std::min(maxBytes, kMaxReadBytes);
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return refused(Refusal::Missing, -1, maxBytes);
    if (!info.isFile())
        return refused(Refusal::NotAFile, -1, maxBytes);
    // An oversized file is refused here without being opened.
    if (info.size() > maxBytes)
        return refused(Refusal::TooLarge, info.size(), maxBytes);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return refused(Refusal::Missing, info.size(), maxBytes);
    // The size of what was opened, which a rename since the look may have
    // replaced.
    return readDevice(&f, f.size(), maxBytes);
}

} // namespace boundedfile
