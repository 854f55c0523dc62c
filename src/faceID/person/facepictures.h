#pragma once
// Face pictures as the face dialogs carry them: base64 text in JSON picture
// records, pictures read from files, and the process-wide values the
// picture choosers share.

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class DeviceIteminfo;
class QWidget;

// Sent as "Engine" by the snapshot searches: 1 while a face dialog's
// snapshot picker runs on behalf of an add-face flow (the same flag as the
// AI search's facePickFlag).
extern int &selDevPicEngine;

namespace facepic {

// Pictures in device JSON and in files are bounded before they are decoded:
// a longer text or a larger picture is taken as no picture at all.
constexpr int kMaxPictureBase64 = 12 * 1024 * 1024;
constexpr int kMaxPictureSide = 8192;
constexpr qint64 kMaxPictureFileBytes = 8 * 1024 * 1024;

// The decoded bytes of a base64 picture value; empty when the value is not
// a text, too long, or does not hold a picture of a bounded size.
QByteArray pictureBytes(const QJsonValue &base64);

// A picture file as the face dialogs send it: loaded, saved again in the
// format its suffix names and base64-encoded; no picture when it cannot be
// read or is over the bounds above, and why.
struct PictureFile {
    enum Refusal { Taken, Unreadable, TooLarge };
    Refusal refusal = Unreadable;
    QString base64;
};
PictureFile readPictureFile(const QString &path);
QString pictureFileBase64(const QString &path);
// What the operator is told of a refused picture file (empty when taken).
QString refusalText(const QString &path, PictureFile::Refusal refusal);
// Why the file's bytes cannot be sent as they are (Taken when they can).
PictureFile::Refusal fileBytesRefusal(const QString &path);

// The file dialog filter of the picture choosers: JPEG and PNG files.
QString pictureFileFilter();

// Picture files chosen in the program's file dialog (named `objectName`,
// over `parent`, several at once), opened in the last picture folder; none
// when the operator cancels. The caller moves the folder once it takes them.
QStringList choosePictureFiles(QWidget *parent, const QString &objectName);

// A picture file's bytes as they are sent; empty when it cannot be read or
// is larger than a picture file may be.
QByteArray boundedFileBytes(const QString &path);

// The device picture picker of the captured-picture choice. The AI search
// pages install it; it runs its picker for `device` over `parent` and
// appends the chosen pictures as picture records, true when accepted.
using DevicePicker = std::function<bool(DeviceIteminfo *device, QWidget *parent, QList<QJsonObject> &pictures)>;
DevicePicker &devicePicker();

} // namespace facepic
