#include "aiscenepicture.h"

#include <QBuffer>
#include <QDebug>
#include <QImageReader>

namespace aiscenepicture {

QImage decode(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return QImage();
    if (bytes.size() > kMaxEncodedBytes) {
        qDebug() << "aiscene picture refused:" << bytes.size() << "bytes";
        return QImage();
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    // The size is read from the header before any pixel is allocated; a
    // format that cannot say it is not trusted.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kMaxSide || size.height() > kMaxSide
        || qint64(size.width()) * size.height() > kMaxPixels) {
        qDebug() << "aiscene picture refused: size" << size << reader.errorString();
        return QImage();
    }
    QImage image = reader.read();
    if (image.isNull())
        qDebug() << "aiscene picture does not decode:" << reader.errorString();
    return image;
}

} // namespace aiscenepicture
