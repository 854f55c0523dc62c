#pragma once
// Files the operator picks (map pictures, parameter files, the database the
// cloud copy uploads) are read only after their size has been checked
// against what a file of that kind can be, and a read that comes up short is
// a failure. A plain readAll() of a file of 2 GiB or more gives an empty
// array, and of a file cut while it is read fewer bytes, both without an
// error: either went on as a file read whole.

#include <QByteArray>
#include <QString>

class QIODevice;

namespace boundedfile {

enum class Refusal {
    None,        // read whole
    Missing,     // no such file, or it does not open for reading
    NotAFile,    // a folder, a pipe or a device: nothing a file of a kind is
    TooLarge,    // larger than the kind's limit, refused before a byte is read
    ShortRead,   // fewer bytes came than the file held when it was opened
    Changed,     // more bytes came than the file held: it grew while read
    ReadError,   // the read itself failed
};

struct Result {
    QByteArray bytes;
    Refusal refusal = Refusal::Missing;
    qint64 size = -1;     // the size the file had when it was looked at
    qint64 maxBytes = 0;  // the limit it was read under
    bool ok() const { return refusal == Refusal::None; }
    // Why the file was refused, for the log; empty when read.
    QString reason() const;
};

// The most one read takes: within what one QByteArray holds.
constexpr qint64 kMaxReadBytes = qint64(1) << 30;

// Reads the regular file at `path` whole when it holds at most `maxBytes`
// bytes (capped at kMaxReadBytes).
Result readFile(const QString &path, qint64 maxBytes);
// Reads `expected` bytes of an open `device` (at most `maxBytes`): fewer,
// more or a failing read are refusals. What readFile does once the file is
// open and its size known.
Result readDevice(QIODevice *device, qint64 expected, qint64 maxBytes);

} // namespace boundedfile
