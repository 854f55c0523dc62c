#pragma once
// What the picture export writes to disk: picture files under names made
// safe for the chosen folder, the licence-plate snapshot record, and the
// plate lists (short and detailed, CSV and xlsx).

#include "lpinfo.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

#include <atomic>
#include <functional>

struct PlateSnapshotRecord {
    int channel = 0;
    int groupId = 0;
    int type = 0;
    int direction = 0;
    quint32 endTime = 0;
    quint32 snapshotId = 0;
    quint32 startTime = 0;
    QString matchedPlate;
    QString plate;
    QString channelName;
    QString uuid;
    QByteArray background;
    QByteArray picture;

    // One element of "SnapedObjInfo"; missing keys give 0 or empty.
    static PlateSnapshotRecord fromJson(const QJsonObject &o);
};

namespace faceexport {

// Picture key of a record by export kind (0 faces, 1 objects, 2 playback
// pictures, 3 face-library members); empty for any other kind.
QString pictureKey(int exportKind, const QJsonObject &record);

// A name from device data ("Name!@Age!@Sex", plate numbers) as a base file
// name: no folder parts, separators, control or reserved characters; never
// empty, "." or "..".
QString safeBaseName(const QString &name);
// "folder/base.ext" when no such file exists, else the first free
// "folder/base(2).ext", "folder/base(3).ext"...: nothing is overwritten.
QString freePath(const QString &folder, const QString &base, const QString &extension);
// Saves the picture bytes in the format of the path's suffix; false when
// the bytes are no picture or the file cannot be written.
bool savePicture(const QByteArray &picture, const QString &path);
// Copies a local picture file to `path` in the format of its suffix (a
// copied JPEG saved as ".bmp" is a BMP); a file already in that format
// keeps its bytes.
bool copyPicture(const QString &source, const QString &path);

// One CSV field: quoted, inner quotes doubled, a leading = + - @ (or tab,
// carriage return) neutralised so a spreadsheet does not run it.
QString csvField(const QString &value);

// Plate colour and direction words of the detailed lists.
QString plateColourName(int colour);
QString directionName(int direction);

// Group id -> group name out of the device's plate groups.
QMap<int, QString> groupNames(const QList<QJsonObject> &groups);

struct PlateListInput {
    QList<PlateSnapshotRecord> snapshots;
    QMap<QString, LPInfo> infos;    // detailed lists: library entries by plate
    QMap<int, QString> groups;      // detailed lists: group names by id
    std::atomic<bool> *stop = nullptr; // xlsx writers: checked before each row
    std::function<void(int done)> rowWritten; // detailed xlsx: after each row
};

enum class ListResult { Written, Failed, Stopped };

// The short lists (number, start time, plate) and the detailed ones (18
// columns, the snapshot picture in the xlsx); both give the device's own
// wall-clock times, as the plate pages show them.
// `path` is the file written, truncated when it exists.
ListResult writePlateCsv(const PlateListInput &in, const QString &path);
ListResult writePlateXlsx(const PlateListInput &in, const QString &path);
ListResult writePlateDetailCsv(const PlateListInput &in, const QString &path);
ListResult writePlateDetailXlsx(const PlateListInput &in, const QString &path);

} // namespace faceexport
