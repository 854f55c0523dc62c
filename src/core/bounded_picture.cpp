#include "bounded_picture.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QtDebug>

#include <atomic>

namespace boundedpicture {

namespace {

std::atomic<quint64> g_decodes{0};

// Qt's GIF reader gives the first frame's extent as the picture's size but
// draws the frames on the logical screen the header names, which may be far
// larger: a few bytes could claim a small picture and cost a huge one.
QSize gifScreen(QIODevice *device)
{
    const QByteArray head = device ? device->peek(10) : QByteArray();
    if (head.size() < 10 || !(head.startsWith("GIF87a") || head.startsWith("GIF89a")))
        return QSize();
    const auto u16 = [&head](int at) { return int(uchar(head[at])) | (int(uchar(head[at + 1])) << 8); };
    return QSize(u16(6), u16(8));
}

// The size a picture of `claimed` pixels is decoded at within `atMost`: its
// own when it fits or no limit is given, else scaled down with its aspect
// (never below one pixel a side); an invalid size leaves the reader's own.
QSize reducedSize(const QSize &claimed, const QSize &atMost)
{
    if (!atMost.isValid() || atMost.isEmpty() || (claimed.width() <= atMost.width() && claimed.height() <= atMost.height()))
        return QSize();
    return claimed.scaled(atMost, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

Result readFrom(QImageReader &reader, const char *what, QSize atMost)
{
    Result r;
    // As QImage::load: the picture as stored, no orientation applied.
    reader.setAutoTransform(false);
    const QSize screen = gifScreen(reader.device());
    if (!reader.canRead()) {
        r.refusal = Refusal::Unreadable;
    } else {
        r.claimedSize = reader.size();
        if (r.claimedSize.isValid() && screen.isValid())
            r.claimedSize = r.claimedSize.expandedTo(screen);
        if (!r.claimedSize.isValid())
            r.refusal = Refusal::Unreadable;
        else if (!withinBound(r.claimedSize))
            r.refusal = Refusal::TooLarge;
        else {
            reader.setScaledSize(reducedSize(r.claimedSize, atMost));
            if (!reader.read(&r.image) || r.image.isNull()) {
                r.refusal = Refusal::Broken;
            } else if (!withinBound(r.image.size())) {
                // Whatever a reader claimed, what it gave is what is kept.
                r.claimedSize = r.image.size();
                r.refusal = Refusal::TooLarge;
            } else {
                r.refusal = Refusal::None;
            }
        }
    }
    if (r.ok()) {
        g_decodes.fetch_add(1, std::memory_order_relaxed);
    } else {
        r.image = QImage();
        qWarning().noquote() << QStringLiteral("%1 not shown: %2").arg(QLatin1String(what), r.reason());
    }
    return r;
}

} // namespace

QString Result::reason() const
{
    const QString size = claimedSize.isValid()
                             ? QStringLiteral("%1x%2").arg(claimedSize.width()).arg(claimedSize.height())
                             : QString();
    switch (refusal) {
    case Refusal::None:
        return QString();
    case Refusal::Empty:
        return QStringLiteral("no picture");
    case Refusal::Unreadable:
        return QStringLiteral("no picture of a known kind with a readable size");
    case Refusal::TooLarge:
        return QStringLiteral("its header claims %1 pixels, past the bound of %2 per side and %3 in all")
            .arg(size)
            .arg(kMaxPictureSide)
            .arg(kMaxPicturePixels);
    case Refusal::Broken:
        return QStringLiteral("the %1 picture did not decode").arg(size);
    }
    return QString();
}

bool withinBound(const QSize &size)
{
    return size.width() > 0 && size.height() > 0 && size.width() <= kMaxPictureSide
           && size.height() <= kMaxPictureSide && qint64(size.width()) * size.height() <= kMaxPicturePixels;
}

Result decodeDevice(QIODevice *device, const char *what, const char *format, QSize atMost)
{
    if (!device || !device->isReadable())
        return Result{};
    QImageReader reader(device, format);
    return readFrom(reader, what, atMost);
}

Result decode(const QByteArray &bytes, const char *what, const char *format, QSize atMost)
{
    if (bytes.isEmpty())
        return Result{};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return decodeDevice(&buffer, what, format, atMost);
}

Result decodeFile(const QString &path, const char *what, const char *format, QSize atMost)
{
    if (path.isEmpty())
        return Result{};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Result{};
    return decodeDevice(&file, what, format, atMost);
}

quint64 decodeCount() { return g_decodes.load(std::memory_order_relaxed); }

} // namespace boundedpicture
