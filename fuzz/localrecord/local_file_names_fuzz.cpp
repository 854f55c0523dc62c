// The local file search lists whatever lies in the picture and video folders:
// folder and file names written by this program from device and channel
// names (which come from the devices), and anything else put there. Whatever
// the names:
// - a capture named for a channel is written under that name and found again
//   by a search for its channel and second, with its channel id and time;
// - a search returns only files that lie in the searched folders and that
//   its rule selects (time field within the range, channel id listed or not
//   as the mode asks, a picture or recording extension, the size of a
//   recording), and every file that rule selects in a day folder of the
//   range;
// - the day table of a file is a day table name of a real date, or none;
// - the mount table reader gives mount points and one entry per filesystem.
// Input: 16 control bytes, then up to four lines: device name, channel name,
// day folder name, file name.
#include "app_utils.h"
#include "date_text.h"
#include "filemanagementwork.h"
#include "localfilenames.h"
#include "model_settings.h"
#include "ydfilesearch.h"
#include "ydlocaldiskinfo.h"
#include "ydrecordfileindex.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

struct Env {
    QTemporaryDir home;
    QString pictureRoot, videoRoot;
};

Env &env()
{
    static Env *e = [] {
        static int argc = 1;
        static char name[] = "fuzz_local_file_names";
        static char *argv[] = {name, nullptr};
        new QCoreApplication(argc, argv);
        auto *made = new Env;
        qputenv("HOME", made->home.path().toLocal8Bit());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, made->home.filePath("config"));
        Model_Settings::setOrganizationName("zezfuzz");
        Model_Settings::setApplicationName("vmsclient");
        Model_Settings *s = Model_Settings::instance();
        if (!s)
            std::abort();
        made->pictureRoot = made->home.filePath("pic");
        made->videoRoot = made->home.filePath("vid");
        Model_Settings::qsettings()->setValue(s->filePicture.key, made->pictureRoot);
        Model_Settings::qsettings()->setValue(s->fileVideo.key, made->videoRoot);
        return made;
    }();
    return *e;
}

// A single path component that a file system can hold.
bool usableName(const QString &name)
{
    const QByteArray native = QFile::encodeName(name);
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !native.contains('\0') && native.size() <= 255;
}

quint64 packed(const QDateTime &t)
{
    return dateTimeTextToDevTime(formatDateTime(t, QStringLiteral("yyyy-MM-dd hh:mm:ss")));
}

// The search's rule for one file name, written out again.
bool selected(const QFileInfo &file, const YdFileSearch &r, const QDateTime &start, const QDateTime &end)
{
    const QString name = file.fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QStringList fields = (dot < 0 ? name : name.left(dot)).split(QLatin1Char('_'));
    QString stamp = fields.last();
    stamp.remove(QLatin1Char('-'));
    const QDateTime t = parseDateTime(stamp, QStringLiteral("yyyyMMddhhmmss"));
    if (!t.isValid() || t < start || t > end)
        return false;
    bool ok = false;
    quint64 id = fields.first().toULongLong(&ok);
    if (!ok)
        id = 0;
    bool listed = false;
    for (int i = 0; i < r.ids(); ++i)
        listed = listed || r.channelIds[i] == id;
    if ((r.searchMode == 0) != listed)
        return false;
    const QString ext = (dot < 0 ? name : name.mid(dot + 1)).toLower();
    if (r.fileKind == 1)
        return videoExtensions().contains(ext) && file.size() >= 20480;
    return pictureExtensions().contains(ext);
}

// The file's folder is the path's last component before the file's own
// name, whatever the day line held before it ("/20240305" and "a/20240305"
// are folders 20240305 too).
void checkTableName(const QString &day, const QString &name)
{
    const QString path = QStringLiteral("/r/") + day + '/' + name;
    const QString table = YdLocalRecordFileInfoTable().tableNameOfFile(path);
    const QString head = path.left(path.lastIndexOf(QLatin1Char('/')));
    const QString folder = head.mid(head.lastIndexOf(QLatin1Char('/')) + 1);
    const QDate date = parseDate(folder, QStringLiteral("yyyyMMdd"));
    bool digits = folder.size() == 8;
    for (QChar c : folder)
        digits = digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    if (!table.isEmpty() && (!YdLocalRecordFileInfoTable::isDayTableName(table) || !digits || !date.isValid() ||
                             !table.endsWith(QLatin1Char('_') + folder)))
        std::abort();
    if (table.isEmpty() && digits && date.isValid())
        std::abort();
}

void checkMountTable(const QByteArray &bytes)
{
    QSet<quint64> devices;
    const QList<MountedVolume> volumes = localdisk::parseMountInfo(bytes);
    if (volumes.size() > localdisk::kMaxMountEntries)
        std::abort();
    for (const MountedVolume &v : volumes) {
        if (!v.mountPoint.startsWith(QLatin1Char('/')) || devices.contains(v.deviceId))
            std::abort();
        devices.insert(v.deviceId);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Env &e = env();
    unsigned char control[16] = {};
    std::memcpy(control, data, size < sizeof control ? size : sizeof control);
    const QByteArray rest = size > sizeof control
                                ? QByteArray(reinterpret_cast<const char *>(data) + sizeof control, int(size - sizeof control))
                                : QByteArray();
    checkMountTable(rest);
    const QList<QByteArray> lines = rest.split('\n');
    auto line = [&](int i) { return i < lines.size() ? QString::fromUtf8(lines.at(i).constData(), lines.at(i).size()) : QString(); };

    QDir(e.pictureRoot).removeRecursively();
    QDir(e.videoRoot).removeRecursively();

    // A capture named for the channel, written and found again.
    quint64 id = 0;
    std::memcpy(&id, control, sizeof id);
    const int second = (control[8] | (control[9] << 8) | ((control[10] & 4) << 14)) % 86400;
    const QDateTime when(QDate(2024, 3, 5), QTime(0, 0).addSecs(second));
    LocalFileChannel channel;
    channel.id = id;
    channel.deviceName = line(0);
    channel.name = line(1);
    const QString capture = makeCaptureFilePath(when, channel, localfile::LiveCapture, false);
    if (capture.isEmpty())
        std::abort();
    QFile out(capture);
    if (!out.open(QIODevice::WriteOnly))
        std::abort(); // a channel whose name cannot be written loses its snapshots
    out.close();
    const QString captureAbs = QFileInfo(capture).absoluteFilePath();
    if (channelIdOfFile(capture) != id)
        std::abort();
    if (!fileInfoText(capture).startsWith(QStringLiteral("Type:MainView Capture\nTime:") +
                                          formatDateTime(when, QStringLiteral("yyyy-MM-dd hh:mm:ss")) + '\n'))
        std::abort();
    YdFileSearch own;
    own.clear();
    own.fileKind = 0;
    own.fileType = 1;
    own.searchMode = 0;
    own.idCount = 1;
    own.channelIds[0] = id;
    own.startTime = own.endTime = packed(when);
    if (searchLocalFiles(own, e.pictureRoot, e.videoRoot) != QStringList{captureAbs})
        std::abort();

    // A file of any name in a day folder of any name.
    const QString day = line(2), name = line(3);
    checkTableName(day, name);
    const bool video = control[10] & 1;
    const QString category = video ? QStringLiteral("/Manual Record/") : QStringLiteral("/Manual Capture/");
    const QString root = video ? e.videoRoot : e.pictureRoot;
    QString placed;
    if (usableName(day) && usableName(name) && QDir().mkpath(root + category + day)) {
        QFile f(root + category + day + '/' + name);
        if (f.open(QIODevice::WriteOnly)) {
            f.resize(control[10] & 2 ? 20480 : 20479);
            placed = QFileInfo(f).absoluteFilePath();
        }
    }

    YdFileSearch r;
    r.clear();
    r.fileKind = video ? 1 : 0;
    r.searchMode = control[11] & 1;
    r.fileType = (control[11] >> 1) % 6;
    r.alarmKinds[0] = control[12] & 1 ? quint64(1) << 40 : 0;
    r.idCount = control[13] % 4;
    bool ok = false;
    const quint64 named = name.section(QLatin1Char('_'), 0, 0).section(QLatin1Char('.'), 0, 0).toULongLong(&ok);
    const quint64 ids[] = {id, ok ? named : 0, 12};
    for (quint32 i = 0; i < r.idCount; ++i)
        r.channelIds[i] = ids[i % 3];
    const QDateTime start = QDateTime(QDate(2024, 3, 5), QTime(0, 0)).addSecs(qint64(qint8(control[14])) * 3600);
    const QDateTime end = start.addSecs(qint64(control[15]) * 3600);
    r.startTime = packed(start);
    r.endTime = packed(end);
    const QStringList found = searchLocalFiles(r, e.pictureRoot, e.videoRoot);
    const QString searchedRoot = QFileInfo(root).canonicalFilePath() + '/';
    for (const QString &f : found) {
        const QFileInfo info(f);
        if (f != captureAbs && f != placed)
            std::abort(); // only what lies there is found
        if (!info.isFile() || !info.canonicalFilePath().startsWith(searchedRoot) || !selected(info, r, start, end))
            std::abort();
    }
    // Completeness: the placed file is found when its folder is a day of the
    // range and the rule selects it.
    const QDate date = parseDate(day, QStringLiteral("yyyyMMdd"));
    const bool manualSearched = r.fileKind == 1 ? (r.fileType == 0 || r.fileType == 1 || r.fileType > 3)
                                                : (r.fileType <= 1 || (r.fileType == 4 && (r.alarmKinds[0] >> 40 & 1)));
    if (!placed.isEmpty() && date.isValid() && manualSearched && QDateTime(date, QTime(23, 59, 59)) >= start &&
        QDateTime(date, QTime(0, 0)) <= end && selected(QFileInfo(placed), r, start, end) && !found.contains(placed))
        std::abort();
    return 0;
}
