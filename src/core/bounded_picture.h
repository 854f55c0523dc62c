#pragma once
// Pictures from outside (device replies and snapshots, alarm, face and plate
// pictures, maps and face library files the operator imports) are decoded
// only after their header's size has been read and found within a bound: a
// small file can claim a size that would take gigabytes and seconds of the
// GUI thread to decode. Qt 5's reader has no allocation limit of its own, so
// the size is checked here, and the picture is decoded once.

#include <QByteArray>
#include <QImage>
#include <QString>

class QIODevice;

namespace boundedpicture {

// The widest or tallest picture decoded: past any camera or map picture the
// client shows, and within what a QPixmap can be drawn from.
constexpr int kMaxPictureSide = 16384;
// The most pixels decoded: 8192 x 8192, 256 MiB as 32-bit pixels, which is
// the most one outside picture may cost.
constexpr qint64 kMaxPicturePixels = qint64(8192) * 8192;
// The largest file a picture within the bound comes in: its pixels
// uncompressed at 32 bits (a BMP), with room for headers and chunks. A
// picture file the operator picks is refused past it before it is read.
constexpr qint64 kMaxPictureFileBytes = kMaxPicturePixels * 4 + (qint64(1) << 20);

enum class Refusal {
    None,        // decoded
    Empty,       // no bytes, no file or a file that cannot be opened
    Unreadable,  // no known picture format, or the header gives no size
    TooLarge,    // the header claims more than the bound
    Broken,      // the header was fine but the picture data did not decode
};

struct Result {
    QImage image;
    Refusal refusal = Refusal::Empty;
    QSize claimedSize;   // from the header, when it could be read
    // Why the picture was refused, for the log; empty when decoded.
    QString reason() const;
    bool ok() const { return refusal == Refusal::None; }
};

// Whether a header's size is within the bound.
bool withinBound(const QSize &size);

// Reads the size from the header first and decodes only a picture within the
// bound. `format` names the kind when the caller knows it (as
// QImage::loadFromData's format), else it is guessed from the content.
// `what` names the picture in the log line written when one is refused (an
// empty picture is refused without a log line).
// A valid `atMost` decodes a larger picture scaled down to fit within it, its
// aspect kept (a JPEG is decoded at the smaller size, not decoded whole and
// then scaled): what a thumbnail keeps is the size it shows, not the
// camera's. The bound applies to the size the header claims either way.
Result decode(const QByteArray &bytes, const char *what, const char *format = nullptr, QSize atMost = QSize());
Result decodeFile(const QString &path, const char *what, const char *format = nullptr, QSize atMost = QSize());
Result decodeDevice(QIODevice *device, const char *what, const char *format = nullptr, QSize atMost = QSize());

// The decoded picture, or a null one when refused.
inline QImage read(const QByteArray &bytes, const char *what, const char *format = nullptr, QSize atMost = QSize())
{
    return decode(bytes, what, format, atMost).image;
}
inline QImage readFile(const QString &path, const char *what, const char *format = nullptr, QSize atMost = QSize())
{
    return decodeFile(path, what, format, atMost).image;
}

// How many pictures have been decoded (not refused) in this process: lets a
// test show that a widget decodes its picture once, not at each repaint.
quint64 decodeCount();

} // namespace boundedpicture
