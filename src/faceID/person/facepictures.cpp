#include "facepictures.h"

#include "aisearchstate.h"
#include "language_text.h"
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

constexpr int kTextFileUnreadable = 1120;
constexpr int kTextFilesTooLarge = 3474;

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

PictureFile readPictureFile(const QString &path)
{
    PictureFile out;
    QFile file(path);
    if (file.size() > kMaxPictureFileBytes) {
        out.refusal = PictureFile::TooLarge;
        return out;
    }
    if (!file.open(QIODevice::ReadOnly))
        return out;
    const QSize size = QImageReader(&file).size();
    if (!size.isValid())
        return out;
    if (size.width() > kMaxPictureSide || size.height() > kMaxPictureSide) {
        out.refusal = PictureFile::TooLarge;
        return out;
    }
    file.seek(0);
    QImage image;
    if (!image.load(&file, nullptr))
        return out;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const QByteArray format = QFileInfo(path).suffix().toLower().toLatin1();
    if (!image.save(&buffer, format.isEmpty() ? nullptr : format.constData()) || bytes.isEmpty())
        return out;
    out.refusal = PictureFile::Taken;
    out.base64 = QString::fromLatin1(bytes.toBase64());
    return out;
}

QString pictureFileBase64(const QString &path)
{
    return readPictureFile(path).base64;
}

QString refusalText(const QString &path, PictureFile::Refusal refusal)
{
    switch (refusal) {
    case PictureFile::Taken: return QString();
    case PictureFile::TooLarge: return languageText(kTextFilesTooLarge).arg(QFileInfo(path).fileName());
    case PictureFile::Unreadable: break;
    }
    return languageText(kTextFileUnreadable);
}

PictureFile::Refusal fileBytesRefusal(const QString &path)
{
    QFile file(path);
    if (file.size() > kMaxPictureFileBytes)
        return PictureFile::TooLarge;
    if (!file.open(QIODevice::ReadOnly) || file.size() == 0)
        return PictureFile::Unreadable;
    return PictureFile::Taken;
}

DevicePicker &devicePicker()
{
    static DevicePicker picker;
    return picker;
}

} // namespace facepic
