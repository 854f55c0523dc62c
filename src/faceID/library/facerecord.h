#pragma once
// One face of a recorder's face library as the device API carries it: a JSON
// object whose keys and types are fixed here for every face page, the record
// of one extra picture, and the replies that carry faces (search count, ids
// by index, whole records by id, extra pictures, add and modify codes).

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

using FaceRecord = QJsonObject;

namespace facerecord {

// Voice-prompt arrays of a face: 12 periods, 12 channel marks, 4 selection
// words; a period without a prompt is marked 255.
constexpr int kVoicePeriods = 12;
constexpr int kVoiceSelWords = 4;
constexpr int kNoPrompt = 255;
// The largest picture file a face takes (bytes): a larger one is refused
// rather than sent.
constexpr qint64 kMaxPictureFileBytes = 8 * 1024 * 1024;

// The integer keys, the text keys and the array keys of a face.
const QList<const char *> &integerKeys();
const QList<const char *> &textKeys();
const QList<const char *> &arrayKeys();

// A key read as a 32-bit integer: 0 when missing, no number, not whole or
// out of range.
int intOf(const QJsonObject &face, const char *key);
// "GrpId", read as a 64-bit integer (0 when unreadable).
qint64 groupIdOf(const QJsonObject &face);

// Whether every key the face carries has its JSON type: the integer keys
// whole numbers, the texts strings, the arrays arrays. `badKey` gets the
// first key that has not.
bool typesValid(const QJsonObject &face, QString *badKey = nullptr);

// "Image1" of picture bytes: standard Base64 with padding, no line breaks,
// the bytes exactly as given.
QString imageOf(const QByteArray &pictureBytes);
// The bytes of a picture file exactly as on disk, base64 as "Image1"; empty
// when the file cannot be read, is empty or is larger than a face takes.
QString imageOfFile(const QString &path);

// The voice-prompt defaults of a face added in bulk (from a folder or from
// several snapshots): 12 whole-day periods, no prompt in any, the local
// output chosen, no own alarm channels.
void bulkAddDefaults(QJsonObject &face);

// What a face may be logged as: its number and group only (names, documents
// and pictures stay out of the logs).
QString logSummary(const QJsonObject &face);

} // namespace facerecord

// One extra picture of a face.
struct ExtFaceInfo {
    qint64 FaceId = 0;
    QString Image; // Base64 of the picture bytes

    static ExtFaceInfo fromJson(const QJsonObject &o);
    QJsonObject toJson() const;
};

namespace facereply {

// "data"."Result" of a reply: the number, or the first element of an array;
// -1 when "data" or "Result" is missing or of another type.
int resultOf(const QJsonObject &reply);
// Whether the reply says success: a "Result" of 0 (or an array whose every
// element is 0). A reply without "Result" is no success.
bool succeeded(const QJsonObject &reply);
// The per-entry codes of an add or modify ("Result" as an array; a single
// number as a one-element list).
QList<int> resultCodes(const QJsonObject &reply);
// The search's "Count" (0 when unreadable or negative).
int searchCount(const QJsonObject &reply);
// The "Id"s of a by-index reply's "FaceInfo", in the device's order; entries
// without a readable "Id" are left out.
QList<qint64> faceIds(const QJsonObject &reply);
// The whole records of a by-id reply's "FaceInfo", in order.
QList<QJsonObject> faces(const QJsonObject &reply);
// The extra pictures: the first "Count" elements of "ExtFaceInfo" (fewer
// when the array is shorter).
QList<ExtFaceInfo> extraPictures(const QJsonObject &reply);

} // namespace facereply
