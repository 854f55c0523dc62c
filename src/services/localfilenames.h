#pragma once
// Names and folders of every picture and recording the program writes to the
// local disk: the root folder from the settings, a category folder by type
// code, a day folder, and a file name carrying the channel's record id, the
// kind, the device and channel names, a random identifier and the time. The
// file search, the result grid and the save-as conversion read the same
// names back (channel id from the first field, kind from the second, time
// from the last). Free functions; only the per-second stamp sequence has
// state, and any thread may call them.

#include <QDateTime>
#include <QString>
#include <QStringList>

// What a file name needs of a channel and its device.
struct LocalFileChannel {
    quint64 id = 0;        // the channel's record id (TGroupChannel "ID")
    QString deviceName;    // empty when the device is unknown
    QString name;          // the channel's name
    int loginType = -1;    // the device's login type; -1 when the device is unknown
};

namespace localfile {
// Type codes of the naming calls: odd codes are recordings (video root), even
// codes pictures (picture root).
enum TypeCode : int {
    LiveCapture = 2,
    LiveRecord = 5,
    PlaybackCapture = 8,
    PlaybackRecord = 17,
    TimeCapture = 32,
    TimeRecord = 65,
    AlarmRecord = 129,
    DownloadRecord = 257,
    VideoCapture = 512,
    VideoRecord = 1025,
    LocalPlaybackCapture = 8192,
    AlarmCapture = 0x40000,
};
// Longest device or channel name field, in UTF-8 bytes: with the other
// fields a name stays well below the 255 bytes a Linux file name may hold.
constexpr int kMaxNameFieldBytes = 60;
} // namespace localfile

// The folder for `typeCode` on the day of `time`, created with its missing
// parents; empty when it cannot be created. Sets *kindIndex for a known code.
// subFolder -1: none; otherwise a folder named by the number below the day.
QString makeCaptureFolder(const QDateTime &time, int typeCode, int *kindIndex, int subFolder = -1);
// Folder + "/" + base name (no extension); empty when there is no folder.
QString makeFileBaseName(const QDateTime &time, const LocalFileChannel &channel, int typeCode, bool unique,
                         int subFolder = -1);
// Base name + picture extension (".jpg" for alarm captures and Hikvision
// devices, else the file/CaptureType setting).
QString makeCaptureFilePath(const QDateTime &time, const LocalFileChannel &channel, int typeCode, bool unique,
                            int subFolder = -1);
// Base name with native separators + the extension the file/RecordType setting names.
QString makeRecordFilePath(const QDateTime &time, const LocalFileChannel &channel, int typeCode, bool unique);
// The same base without an extension, for downloads.
QString makeDownloadFileBase(const QDateTime &time, const LocalFileChannel &channel, int typeCode, bool unique);

// ".rf", ".lf", ".avi" or ".mp4"; -1 reads the file/RecordType setting.
QString recordFileExtension(int recordType = -1);
// ".jpg", ".bmp" or ".png" by the file/CaptureType setting.
QString captureFileExtension();
// "_" + "yyyyMMddhhmmss", or "_yyyyMMddhhmmss_zzz" for the second and later
// names within one second.
QString uniqueTimeStamp(const QDateTime &time);
// A snapshot of a local file that is playing, named by `timeText` and not
// yet taken ("_001" and on after the first of one second); empty when the
// file does not exist, the time is not one or the folder cannot be made.
QString playbackSnapshotPath(const QString &sourceFile, const QString &timeText);

// The microsecond numbers of the device layer and the record index: the
// fields read as UTC, seconds x 1000000 - 500000, and back, to whole seconds.
qint64 toUtcMicroseconds(QDateTime dateTime);
QDateTime fromUtcMicroseconds(quint64 us);

QStringList pictureExtensions();
QStringList videoExtensions();
QStringList documentExtensions();
bool isPictureFile(const QString &name);
bool isVideoFile(const QString &name);
QString pictureNameFilter();
QString videoNameFilter();
// The companion picture of a recording: the path up to its last "." and
// "jpg" or "png".
QString coverPicturePath(const QString &path, bool jpg);
// The tool tip of a local file: its kind, time, folder and name; empty for a
// missing file or a name of fewer than four "_" fields.
QString fileInfoText(const QString &path);
// The kind name of a kind index; "UNKNOWN_TYPE" outside 0..11.
QString localFileKindName(int kindIndex);
