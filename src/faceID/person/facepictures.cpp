#include "facepictures.h"

#include "aisearchstate.h"
#include "ydfiledialog.h"

#include <QBuffer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

// One flag with the AI search's picker flag.
int &selDevPicEngine = facePickFlag;

namespace facepic {

namespace {

bool boundedPicture(QIODevice *device)
{
    QImageReader reader(device);
    const QSize size = reader.size();
    return size.isValid() && size.width() <= kMaxPictureSide && size.height() <= kMaxPictureSide;
}

} // namespace

QString pictureFileFilter()
{
    QString filter;
    for (const char *suffix : {"jpg", "jpeg", "png"})
        filter += QStringLiteral("*.") + QLatin1String(suffix) + QLatin1Char(' ');
    return filter;
}

QStringList choosePictureFiles(QWidget *parent, const QString &objectName)
{
    YdMacFileDialog dialog(parent, QString(), lastUsedFolder(), pictureFileFilter());
    dialog.setObjectName(objectName);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
}

QByteArray boundedFileBytes(const QString &path)
{
    QFile f(path);
    if (f.size() <= kMaxPictureFileBytes && f.open(QIODevice::ReadOnly))
        return f.readAll();
    return {};
}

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
