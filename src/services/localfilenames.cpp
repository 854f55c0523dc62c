#include "localfilenames.h"

#include "app_utils.h"
#include "date_text.h"
#include "language_text.h"
#include "model_msghelper.h"
#include "model_settings.h"
#include "outside_text.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QUuid>

namespace {

// Customer profile position that gives the own record format the extension ".lf".
constexpr int kProfileLfExtension = 1;
constexpr int kDownloadFolderNotSetText = 616;
constexpr int kFileNameText = 742;

struct TypeRow {
    int code;
    const char *folder;
    int kind;
};
const TypeRow kTypeRows[] = {
    {localfile::LiveCapture, "Manual Capture", 0},
    {localfile::LiveRecord, "Manual Record", 1},
    {localfile::PlaybackCapture, "Manual Capture", 2},
    {localfile::PlaybackRecord, "Manual Record", 3},
    {localfile::TimeCapture, "Manual Capture", 4},
    {localfile::TimeRecord, "Manual Record", 5},
    {localfile::AlarmRecord, "Alarm Record", 6},
    {localfile::AlarmCapture, "Alarm Capture", 7},
    {localfile::DownloadRecord, "Download Record", 8},
    {localfile::VideoCapture, "Manual Capture", 9},
    {localfile::VideoRecord, "Manual Record", 10},
    {localfile::LocalPlaybackCapture, "Manual Capture", 11},
};

const char *const kKindNames[] = {"MainView Capture", "MainView Record", "Playback Capture", "Playback Record",
                                  "Time Capture",     "Time Record",     "Alarm Record",     "Alarm Capture",
                                  "Download Record",  "Video Capture",   "Video Record",     "Local Captrue"};

const TypeRow *typeRow(int code)
{
    for (const TypeRow &r : kTypeRows)
        if (r.code == code)
            return &r;
    return nullptr;
}

int settingInt(SettingEntry Model_Settings::*entry, int fallback)
{
    Model_Settings *s = Model_Settings::instance();
    return s ? settingIntValue(s->*entry) : fallback;
}

QString pictureRoot()
{
    Model_Settings *s = Model_Settings::instance();
    return s ? s->picturePath() : QString();
}

QString videoRoot()
{
    Model_Settings *s = Model_Settings::instance();
    return s ? s->videoPath() : QString();
}

QString withSlash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

bool ensureFolder(const QString &folder) { return QFileInfo(folder).isDir() || QDir().mkpath(folder); }

// A device or channel name (they come from the devices) as a field of the
// name: cut to kMaxNameFieldBytes of UTF-8, and every character a file name
// cannot hold made "_" (a NUL would cut the name the file system gets, and
// every such file would share that stub).
QString nameField(const QString &text)
{
    return fileNameField(boundedUtf8(text, localfile::kMaxNameFieldBytes));
}

QString nativeSeparators(QString path)
{
    if (QDir::separator() == QLatin1Char('\\'))
        path.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return path;
}

QMutex &stampTimeMutex()
{
    static QMutex m;
    return m;
}
QMutex &stampSequenceMutex()
{
    static QMutex m;
    return m;
}
QTime &lastStampTime()
{
    static QTime t;
    return t;
}
int &stampSequence()
{
    static int s = 0;
    return s;
}

} // namespace

QString localFileKindName(int kindIndex)
{
    if (kindIndex < 0 || kindIndex >= int(sizeof kKindNames / sizeof kKindNames[0]))
        return QStringLiteral("UNKNOWN_TYPE");
    return QString::fromLatin1(kKindNames[kindIndex]);
}

QString makeCaptureFolder(const QDateTime &time, int typeCode, int *kindIndex, int subFolder)
{
    const QString root = (typeCode & 1) ? videoRoot() : pictureRoot();
    const TypeRow *row = typeRow(typeCode);
    const QString category = row ? QString::fromLatin1(row->folder) : QString();
    if (row && kindIndex)
        *kindIndex = row->kind;
    QString folder;
    const QString target = downloadTargetDir();
    if (typeCode == localfile::DownloadRecord && !target.isNull() && target != videoRoot()) {
        if (target.isEmpty()) {
            if (Model_MsgHelper *m = Model_MsgHelper::instance())
                m->showMessage(languageText(kDownloadFolderNotSetText), false, 0, false, 3000, true);
            return QString();
        }
        folder = target;
    } else {
        folder = withSlash(root) + category;
        folder = withSlash(folder) + formatDateTime(time, QStringLiteral("yyyyMMdd"));
        if (subFolder != -1)
            folder += QLatin1Char('/') + QString::number(subFolder);
    }
    return ensureFolder(folder) ? folder : QString();
}

QString uniqueTimeStamp(const QDateTime &time)
{
    QTime t = time.time();
    t = QTime(t.hour(), t.minute(), t.second());
    QString out = QStringLiteral("_");
    int sequence;
    bool sameSecond;
    {
        QMutexLocker seqLock(&stampSequenceMutex());
        sequence = stampSequence();
    }
    {
        QMutexLocker timeLock(&stampTimeMutex());
        sameSecond = t == lastStampTime();
        if (sequence >= 999 && sameSecond) {
            // The names of this second are used up: borrow the next one.
            sequence = -1;
            t = t.addSecs(1);
            lastStampTime() = t;
        }
    }
    QDateTime stamped(time.date(), t);
    if (sameSecond) {
        ++sequence;
        {
            QMutexLocker seqLock(&stampSequenceMutex());
            stampSequence() = sequence;
        }
        stamped.setTime(t.addMSecs(sequence));
        out += formatDateTime(stamped, sequence != 0 ? QStringLiteral("yyyyMMddhhmmss_zzz")
                                                     : QStringLiteral("yyyyMMddhhmmss"));
    } else {
        {
            QMutexLocker seqLock(&stampSequenceMutex());
            stampSequence() = 0;
        }
        out += formatDateTime(stamped, QStringLiteral("yyyyMMddhhmmss"));
        QMutexLocker timeLock(&stampTimeMutex());
        lastStampTime() = t;
    }
    return out;
}

QString makeFileBaseName(const QDateTime &time, const LocalFileChannel &channel, int typeCode, bool unique,
                         int subFolder)
{
    int kind = 0;
    const QString folder = makeCaptureFolder(time, typeCode, &kind, subFolder);
    if (folder.isEmpty())
        return QString();
    QString name = QString::number(channel.id) + QLatin1Char('_') + QString::number(kind) + QLatin1Char('_') +
                   nameField(channel.deviceName) + QLatin1Char('_') + nameField(channel.name) +
                   QLatin1Char('_') + QUuid::createUuid().toString(QUuid::Id128);
    name += unique ? uniqueTimeStamp(time)
                   : QLatin1Char('_') + formatDateTime(time, QStringLiteral("yyyyMMddhhmmss"));
    return withSlash(folder) + name;
}

QString captureFileExtension()
{
    switch (settingInt(&Model_Settings::fileCaptureType, 2)) {
    case 0:
        return QStringLiteral(".jpg");
    case 1:
        return QStringLiteral(".bmp");
    default:
        return QStringLiteral(".png");
    }
}

QString recordFileExtension(int recordType)
{
    if (recordType == -1)
        recordType = settingInt(&Model_Settings::fileRecordType, 0);
    switch (recordType) {
    case 1:
        return QStringLiteral(".avi");
    case 2:
        return QStringLiteral(".mp4");
    case 0: {
        Model_Settings *s = Model_Settings::instance();
        if (s && s->hasCustomerProfileFlag(kProfileLfExtension))
            return QStringLiteral(".lf");
        return QStringLiteral(".rf");
    }
    default:
        return QStringLiteral(".rf");
    }
}

QString makeCaptureFilePath(const QDateTime &time, const LocalFileChannel &channel, int typeCode, bool unique,
                            int subFolder)
{
    const QString base = makeFileBaseName(time, channel, typeCode, unique, subFolder);
    if (base.isEmpty())
        return QString();
    // Hikvision devices write their snapshots as JPEG whatever is chosen.
    const bool jpg = typeCode == localfile::AlarmCapture || channel.loginType == 1;
    return base + (jpg ? QStringLiteral(".jpg") : captureFileExtension());
}

QString makeRecordFilePath(const QDateTime &time, const LocalFileChannel &channel, int typeCode, bool unique)
{
    const QString base = makeFileBaseName(time, channel, typeCode, unique, -1);
    if (base.isEmpty())
        return QString();
    return nativeSeparators(base) + recordFileExtension(-1);
}

QString makeDownloadFileBase(const QDateTime &time, const LocalFileChannel &channel, int typeCode, bool unique)
{
    return nativeSeparators(makeFileBaseName(time, channel, typeCode, unique, -1));
}

QString playbackSnapshotPath(const QString &sourceFile, const QString &timeText)
{
    if (!QFileInfo::exists(sourceFile))
        return QString();
    const QDateTime t = parseDateTime(timeText, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    // Without a time there is neither a day folder nor a name.
    if (!t.isValid())
        return QString();
    const QString folder =
        withSlash(pictureRoot()) + QStringLiteral("Manual Capture/") + formatDateTime(t, QStringLiteral("yyyyMMdd"));
    if (!ensureFolder(folder))
        return QString();
    // A second picture of the same second gets a number instead of
    // overwriting the first.
    const QString base = folder + QLatin1Char('/') + formatDateTime(t, QStringLiteral("yyyyMMddhhmmss"));
    QString path = base + QStringLiteral(".png");
    for (int n = 1; QFileInfo::exists(path) && n < 1000; ++n)
        path = base + QStringLiteral("_%1.png").arg(n, 3, 10, QLatin1Char('0'));
    return QFileInfo::exists(path) ? QString() : path;
}

qint64 toUtcMicroseconds(QDateTime dateTime)
{
    const quint32 seconds = quint32(deviceClockSeconds(dateTime));
    return qint64(seconds) * 1000000 - 500000;
}

QDateTime fromUtcMicroseconds(quint64 us)
{
    const quint32 seconds = quint32((us + 500000) / 1000000);
    return deviceClockFromSeconds(qint64(seconds));
}

QStringList pictureExtensions()
{
    return {QStringLiteral("jpg"), QStringLiteral("png"), QStringLiteral("bmp"), QStringLiteral("tiff"),
            QStringLiteral("jpeg")};
}

QStringList videoExtensions()
{
    return {QStringLiteral("rf"), QStringLiteral("mp4"), QStringLiteral("avi"), QStringLiteral("lf")};
}

QStringList documentExtensions()
{
    return {QStringLiteral("txt"),  QStringLiteral("xml"), QStringLiteral("xlsx"),
            QStringLiteral("xls"),  QStringLiteral("db"),  QStringLiteral("bin"),
            QStringLiteral("json"), QStringLiteral("csv"), QStringLiteral("pdf")};
}

namespace {
QString extensionOf(const QString &name) { return name.mid(name.lastIndexOf(QLatin1Char('.')) + 1).toLower(); }
QString nameFilter(const QStringList &extensions)
{
    QString out;
    for (const QString &e : extensions)
        out += QStringLiteral("*.") + e + QLatin1Char(' ');
    return out;
}
} // namespace

bool isPictureFile(const QString &name) { return pictureExtensions().contains(extensionOf(name)); }
bool isVideoFile(const QString &name) { return videoExtensions().contains(extensionOf(name)); }
QString pictureNameFilter() { return nameFilter(pictureExtensions()); }
QString videoNameFilter() { return nameFilter(videoExtensions()); }

QString coverPicturePath(const QString &path, bool jpg)
{
    return path.left(path.lastIndexOf(QLatin1Char('.')) + 1) + (jpg ? QStringLiteral("jpg") : QStringLiteral("png"));
}

QString fileInfoText(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QString();
    const QString name = info.fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QStringList fields = (dot < 0 ? name : name.left(dot)).split(QLatin1Char('_'));
    if (fields.size() <= 3)
        return QString();
    QString timeField = fields.last();
    timeField.remove(QLatin1Char('-'));
    const QDateTime t = parseDateTime(timeField, QStringLiteral("yyyyMMddhhmmss"));
    const QString timeText = t.isValid() ? formatDateTime(t, QStringLiteral("yyyy-MM-dd hh:mm:ss")) : QString();
    bool ok = false;
    const int kind = fields.at(1).toInt(&ok);
    return QStringList{QStringLiteral("Type:") + localFileKindName(ok ? kind : -1),
                       QStringLiteral("Time:") + timeText, QStringLiteral("Path:") + info.absolutePath(),
                       languageText(kFileNameText) + name, QStringLiteral("Sharding:false")}
        .join(QLatin1Char('\n'));
}
