#include "facepictures.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

QString lastPictureFolder;
int selDevPicEngine = 0;

namespace facepic {

namespace {

bool boundedPicture(QIODevice *device)
{
    QImageReader reader(device);
    const QSize size = reader.size();
    return size.isValid() && size.width() <= kMaxPictureSide && size.height() <= kMaxPictureSide;
}

} // namespace

QByteArray pictureBytes(const QJsonValue &base64)
{
    if (!base64.isString())
        return {};
    const QString text = base64.toString();
    if (text.isEmpty() || text.size() > kMaxPictureBase64)
        return {};
    QByteArray bytes = QByteArray::fromBase64(text.toLatin1());
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    if (!boundedPicture(&buffer))
        return {};
    return bytes;
}

QString pictureFileBase64(const QString &path)
{
    QFile file(path);
    if (file.size() > kMaxPictureFileBytes || !file.open(QIODevice::ReadOnly) || !boundedPicture(&file))
        return {};
    file.seek(0);
    QImage image;
    if (!image.load(&file, nullptr))
        return {};
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    const QByteArray format = QFileInfo(path).suffix().toLower().toLatin1();
    if (!image.save(&buffer, format.isEmpty() ? nullptr : format.constData()))
        return {};
    return QString::fromLatin1(out.toBase64());
}

DevicePicker &devicePicker()
{
    static DevicePicker picker;
    return picker;
}

} // namespace facepic
