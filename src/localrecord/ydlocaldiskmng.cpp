/*
 * Runs a periodic pass over the record list it shares with the disk model. Under diskListMutex it
 * measures the disks, changes the records' statuses and loads candidate recordings from the index;
 * the deletions and path changes follow once the lock is released. Two cached lists hold the
 * candidates, one for overwriting when every disk is at its reserve and one for retention. Both
 * end in delOldVideoFile, which empties them so that a later pass asks the index again. The alarm
 * folders are cleaned apart from that, driven by the low folder that checkDisks reports.
 */
#include "ydlocaldiskmng.h"

#include "app_utils.h"
#include "date_text.h"
#include "device_login_mode.h"
#include "localrecordhooks.h"
#include "model_settings.h"
#include "ydlocaldiskinfo.h"
#include "ydlocalrecdiskmodel.h"
#include "ydlocalrecordfileinfosmng.h"
#include "ydlocalrecordfileinfotable.h"
#include "ydrecordfileindex.h"
#include "yd_clock.h"
#include "yddiskworkthread.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>

namespace {

// The setting is named by a pointer to member, such as &Model_Settings::fileDiskFree; the fallback
// is returned while there is no settings object.
int intSetting(SettingEntry Model_Settings::*entry, int fallback)
{
    Model_Settings *s = Model_Settings::instance();
    return s ? settingIntValue(s->*entry) : fallback;
}

bool boolSetting(SettingEntry Model_Settings::*entry, bool fallback)
{
    Model_Settings *s = Model_Settings::instance();
    return s ? readBoolSetting(s->*entry) : fallback;
}

QString textSetting(SettingEntry Model_Settings::*entry)
{
    Model_Settings *s = Model_Settings::instance();
    return s ? read_setting_string(s->*entry) : QString();
}

QDate today() { return yd::Clock::instance().now().date(); }

// Where a record's free space is measured.
QString measureRoot(const SavePathInfo &rec)
{
    // The stored mount root comes first; records without one, such as custom folders, are measured
    // on the drive that driveRoot finds for their path.
    if (!rec.mountRoot.isEmpty())
        return rec.mountRoot;
    return localdisk::driveRoot(rec.path);
}

bool mounted(const QString &root, const QList<MountedVolume> &volumes)
{
    for (const MountedVolume &v : volumes) {
        // Record roots end in "/" and mount points do not: "/mnt/a" is compared as "/mnt/a/",
        // while "/" stays as it is instead of becoming "//".
        const QString p = v.mountPoint == QLatin1String("/") ? v.mountPoint : v.mountPoint + QLatin1Char('/');
        if (p == root)
            return true;
    }
    return false;
}

// The canonical form of `root` with a final "/"; empty when it does not exist.
QString canonicalRoot(const QString &root)
{
    const QString c = QFileInfo(root).canonicalFilePath();
    if (c.isEmpty())
        return QString();
    // The final "/" makes the prefix test in regularFileInside stop at a folder border:
    // "/mnt/a/rec/" does not match "/mnt/a/rec2/x.mp4", which "/mnt/a/rec" would.
    return c.endsWith(QLatin1Char('/')) ? c : c + QLatin1Char('/');
}

// A regular file (not a link) whose real place lies inside one of `roots`.
bool regularFileInside(const QString &path, const QStringList &roots)
{
    const QFileInfo info(path);
    // isFile() follows links, so a link to a file would pass it; the link needs its own test.
    if (info.isSymLink() || !info.isFile())
        return false;
    // Links among the parent folders are resolved here, so a path that leaves a root through a
    // linked folder fails the prefix test below.
    const QString real = info.canonicalFilePath();
    if (real.isEmpty())
        return false;
    for (const QString &r : roots) {
        const QString c = canonicalRoot(r);
        // A root that does not exist gives an empty string, and every path starts with that;
        // without the first test such a root would admit any file.
        if (!c.isEmpty() && real.startsWith(c))
            return true;
    }
    return false;
}

// The picture beside an alarm recording: its two- or three-letter extension
// replaced by "png".
QString alarmPicturePath(const QString &path)
{
    const QString ext = path.section(QLatin1Char('.'), -1);
    // For "/v/a.mp4" the last 3 characters are cut and "png" is added, giving "/v/a.png". For
    // "/v/a.h264" the length is 4, so the path comes back unchanged.
    if (ext.size() == 2 || ext.size() == 3)
        return path.left(path.size() - ext.size()) + QStringLiteral("png");
    return path;
}

} // namespace

ydLocalDiskMng *ydLocalDiskMng::instance()
{
    // Built at the first call and held by a plain pointer, so it is not destroyed with the static
    // objects at program exit.
    static ydLocalDiskMng *job = new ydLocalDiskMng;
    return job;
}

ydLocalDiskMng::ydLocalDiskMng(QObject *parent) : QObject(parent) {}

ydLocalDiskMng::~ydLocalDiskMng()
{
    // The worker ends first, because its job reads and fills the lists deleted below. m_files is
    // left alone: it was handed in, and only the manager made by files() is owned.
    if (m_worker)
        m_worker->exitThread();
    qDeleteAll(m_overwriteFiles);
    qDeleteAll(m_retentionFiles);
    delete m_ownFiles;
}

ydLocalRecDiskModel *ydLocalDiskMng::model() const { return m_model ? m_model : ydLocalRecDiskModel::instance(); }

YdLocalRecordFileInfosMng *ydLocalDiskMng::files()
{
    // A manager handed in through setFileManager wins; otherwise one is made at the first need and
    // kept for later runs.
    if (m_files)
        return m_files;
    if (!m_ownFiles)
        m_ownFiles = new YdLocalRecordFileInfosMng;
    return m_ownFiles;
}

void ydLocalDiskMng::start()
{
    if (!m_worker)
        m_worker = new ydDiskWorkThreadWrap(this);
    if (m_worker->isRunning())
        return;
    m_worker->startWork(kIntervalMs, [this] { runDiskJob(); }, true);
}

void ydLocalDiskMng::stop()
{
    if (m_worker && m_worker->isRunning())
        m_worker->exitThread();
}

// Empty when no record is current, for example after the current disk was lost and no other could
// take over.
QString ydLocalDiskMng::currentRecordPath() const
{
    for (const SavePathInfo &rec : model()->records())
        if (rec.status == SavePathInfo::Current)
            return rec.path;
    return QString();
}

// The locked half only decides and keeps the results in local variables; the second half acts on
// them. Moving delOldVideoFile into the locked half would deadlock, because markDiskHasSpace locks
// the non-recursive diskListMutex itself.
void ydLocalDiskMng::runDiskJob()
{
    ydLocalRecDiskModel *m = model();
    QStringList fullRoots;
    QString fullFolder, newPath;
    bool overwriteDue = false, retentionDue = false, allFull = false, recording = false, noDiskLeft = false;
    int keep = 0;
    {
        QMutexLocker lock(&diskListMutex);
        // Copied so that deleteRecordedFile can check paths later without the lock. Unused disks
        // are included, so old recordings on an unticked disk can still be removed.
        m_recordRoots.clear();
        for (const SavePathInfo &rec : m->records())
            if (rec.status != SavePathInfo::FolderWatch && !rec.path.isEmpty())
                m_recordRoots << rec.path;
        allFull = checkDisks(&fullRoots, &fullFolder);
        keep = intSetting(&Model_Settings::localRecordOverwriteIndex, 0);
        if (allFull) {
            // A list loaded earlier but not yet due is kept, which spares a query to the index at
            // every run.
            if (m_overwriteFiles.isEmpty()) {
                m_overwriteIds.clear();
                m_overwriteTable = files()->oldestExpiredDayOnDrives(&m_overwriteFiles, 0, fullRoots, &m_allUnlocked);
            }
            // With 0 or -1 a loaded list is due at once. With a positive value the first file must
            // have reached its age: saved on 1 March with keep 7, it is due from 8 March on.
            if (keep == 0 || keep == -1)
                overwriteDue = !m_overwriteFiles.isEmpty();
            else
                overwriteDue = !m_overwriteFiles.isEmpty() &&
                               m_overwriteFiles.first()->saveTime.date().addDays(keep) <= today();
        } else {
            // Re-arms the stop signal, so that it is sent again the next time every disk fills up.
            m_stopAnnounced = false;
            // The whole list has been measured before a successor is looked for, so hasSpace and
            // offline are up to date. The disk just lost has hasSpace 0 and cannot be picked
            // again; the first match in list order wins.
            if (refreshDiskSpace()) {
                for (SavePathInfo &rec : m->records()) {
                    if (rec.status == SavePathInfo::Standby && rec.hasSpace == 1 && !rec.offline) {
                        rec.status = SavePathInfo::Current;
                        newPath = rec.path;
                        break;
                    }
                }
                // The current disk went offline and no other disk can take
                // over: recording stops instead of going on into the folder
                // the disk was mounted on.
                noDiskLeft = newPath.isEmpty();
            }
            if (keep > 0) {
                if (m_retentionTable.isEmpty() ||
                    YdLocalRecordFileInfoTable::isDatedTableExpired(m_retentionTable, keep)) {
                    // Files, ids and table name are replaced together, since the ids only have a
                    // meaning in the table the files came from.
                    qDeleteAll(m_retentionFiles);
                    m_retentionFiles.clear();
                    m_retentionIds.clear();
                    m_retentionTable = files()->oldestExpiredDay(&m_retentionFiles, keep, &m_allUnlocked);
                }
                // A file never closed has no date and is due first.
                retentionDue = !m_retentionFiles.isEmpty() &&
                               (m_retentionFiles.first()->saveTime.isNull() ||
                                m_retentionFiles.first()->saveTime.date().addDays(keep) < today());
            }
        }
        recording = LocalRecordHooks::get().recording();
        m->recordingActive = recording;
    }
    // Told once the lock is released: a receiver on this thread may take it.
    if (m_sizesChanged) {
        m_sizesChanged = false;
        emit m->UpdataFreesize();
    }
    emit m->SendRecordStatus(recording);
    if (overwriteDue) {
        // newPath is empty whenever every disk is full, so a failed overwrite stops recording.
        // That is also the outcome for -1, for which delOldVideoFile removes nothing and returns
        // false.
        if (!delOldVideoFile(m_overwriteFiles, m_overwriteIds, m_overwriteTable, m_allUnlocked))
            emit diskPathChange(newPath);
    } else if (allFull && (keep == 0 || keep == -1) && !m_stopAnnounced) {
        // Every disk is full and nothing can be overwritten: recording stops.
        m_stopAnnounced = true;
        emit diskPathChange(QString());
    }
    if (noDiskLeft)
        emit diskPathChange(QString());
    if (retentionDue)
        delOldVideoFile(m_retentionFiles, m_retentionIds, m_retentionTable, m_allUnlocked);
    if (!newPath.isEmpty())
        emit diskPathChange(newPath);
    if (!fullFolder.isEmpty()) {
        cleanAlarmRecordFiles(fullFolder);
        cleanAlarmCaptures(fullFolder);
        // Measured again after the cleaning, so the flags drop as soon as enough room was made.
        // With the setting at 3000, exactly 3000 MB free still counts as full and 3001 does not.
        const quint64 free = YdLocalDiskInfo::instance()->getFreeSpaceMB(localdisk::driveRoot(fullFolder));
        setFolderFullFlags(fullFolder, quint64(qMax(0, intSetting(&Model_Settings::fileDiskFree, 3000))) >= free);
    } else {
        setFolderFullFlags(QString(), false);
    }
}

// Callers hold diskListMutex, because the offline flags of the records are changed here. fullRoots
// receives the record paths of the full disks, not their mount points.
bool ydLocalDiskMng::checkDisks(QStringList *fullRoots, QString *fullFolder)
{
    YdLocalDiskInfo *info = YdLocalDiskInfo::instance();
    const QList<MountedVolume> volumes = localdisk::mountedVolumes();
    // qMax keeps a negative setting from turning into a huge unsigned number that would report
    // every folder as full.
    const quint64 diskFree = quint64(qMax(0, intSetting(&Model_Settings::fileDiskFree, 3000)));
    const bool announce = boolSetting(&Model_Settings::fileIsSetDiskFree, true);
    int recordingDisks = 0, full = 0;
    for (SavePathInfo &rec : model()->records()) {
        if (rec.status == SavePathInfo::FolderWatch) {
            if (rec.path.isEmpty())
                continue;
            const quint64 free = info->getFreeSpaceMB(localdisk::driveRoot(rec.path));
            // When both watched folders are low, the later one replaces the earlier in fullFolder,
            // so one folder per run is cleaned.
            if (diskFree >= free) {
                *fullFolder = rec.path;
                if (announce)
                    emit diskFullReq(rec.path);
            }
            continue;
        }
        if (!rec.custom) {
            const bool offline = !mounted(rec.mountRoot, volumes);
            // The disk table says so at its next refresh.
            m_sizesChanged = m_sizesChanged || offline != rec.offline;
            rec.offline = offline;
        }
        if (rec.status != SavePathInfo::Standby && rec.status != SavePathInfo::Current)
            continue;
        // An unmounted disk is offline, not full: it is left out.
        if (rec.offline)
            continue;
        ++recordingDisks;
        const quint64 free = info->getFreeSpaceMB(measureRoot(rec));
        // Free space equal to the reserve already counts as full. refreshDiskSpace uses the exact
        // opposite test, so the two agree at the border.
        if (rec.reservedSize >= qint64(free)) {
            fullRoots->append(rec.path);
            ++full;
        }
    }
    // Without the first test a list with no mounted, ticked disk would give 0 == 0 and be taken
    // for full, which would start overwriting.
    return recordingDisks > 0 && full == recordingDisks;
}

// True when the current disk was put back to standby; the caller then has to name a successor. It
// is not called while every disk is full, so the current disk keeps its status during overwriting.
bool ydLocalDiskMng::refreshDiskSpace()
{
    // Counts 1, 2, 0, 1, 2, 0: the sizes for the table are taken over at every third call, about 9
    // seconds apart, while hasSpace is renewed at each call.
    m_refreshCounter = m_refreshCounter < 2 ? m_refreshCounter + 1 : 0;
    YdLocalDiskInfo *info = YdLocalDiskInfo::instance();
    bool currentLost = false, sizesChanged = false;
    for (SavePathInfo &rec : model()->records()) {
        if (rec.status == SavePathInfo::FolderWatch)
            continue;
        if (rec.offline) {
            rec.hasSpace = 0;
            if (rec.status == SavePathInfo::Current) {
                // Standby and not Unused, so the disk stays ticked and can be chosen again once it
                // has space.
                rec.status = SavePathInfo::Standby;
                currentLost = true;
            }
            continue;
        }
        const quint64 free = info->getFreeSpaceMB(measureRoot(rec));
        if (m_refreshCounter == 0 && !rec.custom) {
            rec.freeSizeMB = free;
            sizesChanged = true;
        }
        if (rec.reservedSize < qint64(free)) {
            rec.hasSpace = 1;
        } else {
            rec.hasSpace = 0;
            if (rec.status == SavePathInfo::Current) {
                rec.status = SavePathInfo::Standby;
                currentLost = true;
            }
        }
    }
    m_sizesChanged = m_sizesChanged || sizesChanged;
    return currentLost;
}

// Removes what it may from one day's list, then the matching rows, and at last the day's table and
// folder. False makes the overwrite path stop recording. Entries that remain are deleted at the
// end, so no pointer from the list may be kept beyond this call.
bool ydLocalDiskMng::delOldVideoFile(QList<YdLocalRecordFileInfo *> &list, QList<qint64> &ids, const QString &table,
                                     bool dropAllowed)
{
    if (list.isEmpty())
        return false;
    if (!list.first()) {
        qDebug() << "delOldVideoFile:" << list.size();
        return false;
    }
    const int keep = intSetting(&Model_Settings::localRecordOverwriteIndex, 0);
    const QString firstPath = list.first()->filePath;
    bool result = false, isToday = false;
    // No age is checked here: files go from the front until one per recording channel is removed,
    // and at least one. With 4 channels and 10 files, 4 go and the other 6 keep their rows.
    if (keep == 0) {
        // The day is what follows the first underscore: "rec_20240301" gives "20240301". Today's
        // table must survive even when it is empty, since new recordings belong to the same day.
        const QDate day = parseDate(table.section(QLatin1Char('_'), 1), QStringLiteral("yyyyMMdd"));
        isToday = day.isValid() && day == today();
        const int limit = qMax(1, LocalRecordHooks::get().recordingChannels());
        int removed = 0;
        for (int i = 0; i < list.size() && removed < limit;) {
            YdLocalRecordFileInfo *r = list.at(i);
            const bool exists = QFileInfo::exists(r->filePath);
            const bool gone = !exists && localdisk::fileGoneFromMountedDisk(r->filePath);
            if (gone || (exists && deleteRecordedFile(*r))) {
                ids << qint64(r->id);
                // takeAt moves the next entry to place i, so i advances only when nothing was
                // taken out.
                delete list.takeAt(i);
                result = true;
                ++removed;
                continue;
            }
            ++i;
        }
    } else if (keep > 0) {
        for (int i = 0; i < list.size();) {
            YdLocalRecordFileInfo *r = list.at(i);
            r->filePath.replace(QLatin1Char('\\'), QLatin1Char('/'));
            const bool exists = QFileInfo::exists(r->filePath);
            if (!exists) {
                if (localdisk::fileGoneFromMountedDisk(r->filePath)) {
                    ids << qint64(r->id);
                    delete list.takeAt(i);
                    continue;
                }
                ++i; // on a disk that is not mounted: kept with its row
                continue;
            }
            // With keep 7 on 10 March, a file saved on the 3rd goes and one saved on the 4th
            // stays. A file without a save time is not held back.
            if (!r->saveTime.isNull() && r->saveTime.date().addDays(keep) > today()) {
                ++i;
                continue;
            }
            if (deleteRecordedFile(*r)) {
                ids << qint64(r->id);
                delete list.takeAt(i);
                // Room was made: the caller keeps recording on this disk.
                result = true;
                continue;
            }
            ++i;
        }
    }
    // Rows go after their files. If the program ends in between, a row is left whose file is
    // missing, and a later run clears it; the other order would leave files the index no longer
    // knows.
    if (!ids.isEmpty())
        files()->deleteFileRecords(table, ids);
    // The day goes only when nothing of it is left: rows of a disk that is
    // not mounted now, or of a disk no longer ticked, keep their table.
    if (list.isEmpty() && !isToday && dropAllowed && YdLocalRecordFileInfoTable().rowCount(table) == 0) {
        files()->dropDayTable(table);
        const QString dayFolder = firstPath.left(firstPath.lastIndexOf(QLatin1Char('/')));
        const QString parent = dayFolder.left(dayFolder.lastIndexOf(QLatin1Char('/')));
        if (!parent.isEmpty() && QFileInfo(parent).isDir()) {
            // rmdir removes an empty folder only, so a file the index does not know keeps the
            // folder in place.
            const bool removed = QDir(parent).rmdir(dayFolder.mid(parent.size() + 1));
            qDebug() << "remove dir:" << dayFolder << "r:" << removed;
        }
    }
    ids.clear();
    qDeleteAll(list);
    list.clear();
    return result;
}

bool ydLocalDiskMng::deleteInside(const QString &path, const QStringList &roots)
{
    if (!regularFileInside(path, roots))
        return false;
    if (!QFile::remove(QFileInfo(path).canonicalFilePath()))
        return false;
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    // The dot counts only after the last "/": "/r/2024.03/clip" has its last dot in a folder name,
    // so its picture is "/r/2024.03/clip.png".
    const QString picture = (dot > path.lastIndexOf(QLatin1Char('/')) ? path.left(dot) : path) + QStringLiteral(".png");
    if (regularFileInside(picture, roots))
        QFile::remove(picture);
    return true;
}

bool ydLocalDiskMng::deleteRecordedFile(const YdLocalRecordFileInfo &record)
{
    if (!QFileInfo::exists(record.filePath))
        return false;
    // Only what lies inside a record folder goes, whatever the index says.
    if (!deleteInside(record.filePath, m_recordRoots)) {
        qDebug() << "not removed, outside the record folders:" << record.filePath;
        return false;
    }
    markDiskHasSpace(record.filePath);
    return true;
}

// The record folder lies two levels above the file: "/mnt/a/localRecordFile/20240301/x.mp4" gives
// "/mnt/a/localRecordFile", which is compared with and without a final "/". Call it without
// holding diskListMutex.
void ydLocalDiskMng::markDiskHasSpace(const QString &filePath)
{
    QString path = filePath;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString dayFolder = path.left(path.lastIndexOf(QLatin1Char('/')));
    const QString recordFolder = dayFolder.left(dayFolder.lastIndexOf(QLatin1Char('/')));
    QMutexLocker lock(&diskListMutex);
    bool current = false;
    for (const SavePathInfo &rec : model()->records())
        current = current || rec.status == SavePathInfo::Current;
    for (SavePathInfo &rec : model()->records()) {
        QString p = rec.path;
        p.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (p != recordFolder && p != recordFolder + QLatin1Char('/'))
            continue;
        // Set without measuring; the next refreshDiskSpace replaces it with a measured value.
        rec.hasSpace = 1;
        // A standby disk moves up only when no disk is current, so a deletion cannot lead to two
        // current disks.
        if (!current && rec.status == SavePathInfo::Standby) {
            rec.status = SavePathInfo::Current;
            current = true;
        }
    }
}

void ydLocalDiskMng::cleanAlarmRecordFiles(const QString &folder)
{
    const int keep = intSetting(&Model_Settings::fileVideoStorageTime, 365);
    // The batch grows with the number of alarm channels: 4 channels give a limit of 8 for each of
    // the two folders.
    const int limit = 2 * LocalRecordHooks::get().alarmRecordChannels();
    Model_Settings *s = Model_Settings::instance();
    const QString video = s ? s->videoPath() : QString();
    if (video.isEmpty())
        return;
    // Alarm recordings lie in the video folder's "Alarm Record" folder, and
    // the alarm periods downloaded from the devices, indexed with them, in
    // its "Download Record" folder; only these folders are cleaned, and only
    // when they are on the full disk. The operator's own downloads there
    // have no alarm row and stay.
    const QString base = QDir::cleanPath(video);
    for (const QString &root : {base + QStringLiteral("/Alarm Record/"), base + QStringLiteral("/Download Record/")}) {
        if (!localdisk::sameDrive(root, folder))
            continue;
        YdLocalAlarmRecordFileInfoTable index;
        const QStringList paths = index.removeOldestFiles(keep, root, limit);
        for (const QString &path : paths) {
            if (QFileInfo::exists(path)) {
                const bool ok = regularFileInside(path, {root}) && QFile::remove(path);
                qDebug() << (ok ? "File deleted : " : "Failed to delete file : ") << path;
            } else {
                qDebug() << "File does not exist : " << path;
            }
            // The picture is looked for even when the recording is already missing, so that it
            // does not stay behind alone.
            const QString picture = alarmPicturePath(path);
            if (QFileInfo::exists(picture)) {
                const bool ok = regularFileInside(picture, {root}) && QFile::remove(picture);
                qDebug() << (ok ? "filepng deleted : " : "Failed to delete filepng : ") << picture;
            } else {
                qDebug() << "filepng does not exist : " << picture;
            }
        }
    }
}

void ydLocalDiskMng::cleanAlarmCaptures(const QString &folder)
{
    QString pictures = textSetting(&Model_Settings::filePicture);
    if (DeviceLoginMode != 0) {
        const QString device = textSetting(&Model_Settings::fileDevicePicture);
        if (device.contains(folder))
            pictures = device;
    }
    if (pictures.isEmpty())
        return;
    if (!pictures.endsWith(QLatin1Char('/')))
        pictures += QLatin1Char('/');
    const QString captures = pictures + QStringLiteral("Alarm Capture");
    const QFileInfo capturesInfo(captures);
    // A link is refused because the recursive removal below would work in the folder it points to.
    if (!capturesInfo.isDir() || capturesInfo.isSymLink())
        return;
    const int keep = intSetting(&Model_Settings::fileVideoStorageTime, 365);
    const QFileInfoList days =
        QDir(captures).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo &d : days) {
        const QDate day = parseDate(d.fileName(), QStringLiteral("yyyyMMdd"));
        // Folders not named by a date stay. With keep 365, "20240101" is kept up to 31 December
        // 2024 and removed from the next day on.
        if (!day.isValid() || day.addDays(keep) >= today())
            continue;
        if (QDir(d.absoluteFilePath()).removeRecursively())
            qInfo() << "remove success" << d.absoluteFilePath();
    }
}

void ydLocalDiskMng::setFolderFullFlags(const QString &folder, bool full)
{
    const bool enabled = boolSetting(&Model_Settings::fileIsSetDiskFree, true);
    RecordPathFlags &f = recordPathFlags();
    // Cleared before the tests, so a flag outlasts neither the shortage that set it nor the
    // switching off of the setting.
    f.videoFull = false;
    f.pictureFull = false;
    f.deviceVideoFull = false;
    f.devicePictureFull = false;
    if (folder.isEmpty() || !full || !enabled)
        return;
    // One low folder means that its whole drive is low, so every save folder on the same drive
    // gets its flag.
    auto onDrive = [&](SettingEntry Model_Settings::*entry) {
        const QString setting = textSetting(entry);
        return !setting.isEmpty() && localdisk::sameDrive(setting, folder);
    };
    f.videoFull = onDrive(&Model_Settings::fileVideo);
    f.pictureFull = onDrive(&Model_Settings::filePicture);
    f.deviceVideoFull = onDrive(&Model_Settings::fileDeviceVideo);
    f.devicePictureFull = onDrive(&Model_Settings::fileDevicePicture);
}
