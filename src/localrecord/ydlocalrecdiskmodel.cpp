/*
 * Keeps two parallel lists for the table of recording disks: m_records, the working state shared
 * with the disk job under diskListMutex, and m_rows, the copy that is shown and edited.
 * Construction reads the saved disks, adds newly found volumes and the folder watches, and builds
 * the rows. Edits stay in the rows until applyRows checks them, turns ticks into statuses and
 * saves; free sizes and offline states travel the other way. A row and its record are matched by
 * index alone, so the watches, which have no row, must stay at the end of m_records.
 */
#include "ydlocalrecdiskmodel.h"

#include "language_text.h"
#include "localrecordhooks.h"
#include "model_msghelper.h"
#include "model_settings.h"
#include "ydlocaldiskinfo.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSettings>

QMutex diskListMutex;

namespace {

const char *const kGroup = "LocalRecordSaveMng";
const char *const kRecordFolder = "localRecordFile/";
constexpr int kDamagedListText = 3459, kOfflineText = 1627;
constexpr int kNoFolderChosenText = 3292, kChooseFolderFirstText = 3293, kInUseRecordingText = 1015, kRecordingText = 1016;
const int kHeaderTexts[] = {0, 106, 1010, 1012, 1013, 1014, 2112, 1064};
// A reserve in GiB with three decimals needs far less; the saved text is outside text.
constexpr int kMaxRetainTextLength = 24;

void diskToast(int text)
{
    if (Model_MsgHelper *m = Model_MsgHelper::instance())
        m->showMessage(languageText(text), false, 0, false, 3000, true);
}

QString gibText(qint64 mib) { return QString::number(double(mib) / 1024.0, 'f', 3); }

// Zero shows as an empty cell instead of "0.000"; 1536 gives "1.500".
QString sizeText(quint64 mib) { return mib == 0 ? QString() : QString::number(double(mib) / 1024.0, 'f', 3); }

// The mount point of a drive, written as the records write it: with a final "/".
QString drivePath(const MountedVolume &v)
{
    return v.mountPoint == QLatin1String("/") ? v.mountPoint : v.mountPoint + QLatin1Char('/');
}

bool isMounted(const QString &root, const QList<MountedVolume> &volumes)
{
    for (const MountedVolume &v : volumes)
        if (drivePath(v) == root)
            return true;
    return false;
}

QString folderSetting(bool picture)
{
    Model_Settings *s = Model_Settings::instance();
    if (!s)
        return QString();
    return picture ? s->picturePath() : s->videoPath();
}

} // namespace

ydLocalRecDiskModel *ydLocalRecDiskModel::instance()
{
    static ydLocalRecDiskModel *model = new ydLocalRecDiskModel;
    return model;
}

ydLocalRecDiskModel::ydLocalRecDiskModel(QObject *parent) : QAbstractTableModel(parent)
{
    // An entry of 0 gives an empty header, used for the tick box column.
    for (int t : kHeaderTexts)
        m_headers << (t == 0 ? QString() : languageText(t));
    {
        QMutexLocker lock(&diskListMutex);
        loadDisks();
        buildRows();
    }
    // Told once, outside the disk lock: the operator checks the disks and
    // saves them again; the record files and their rows are not touched.
    if (m_damagedSaved > 0)
        if (Model_MsgHelper *m = Model_MsgHelper::instance())
            m->showMessage(languageText(kDamagedListText).arg(m_damagedSaved), false, 0, false, 3000, true);
    // Must follow buildRows, which sets m_currentPath. The hook also receives an empty path when
    // no disk is current.
    if (LocalRecordHooks::get().setManualRecordPath)
        LocalRecordHooks::get().setManualRecordPath(m_currentPath);
    // The disk job emits this signal on its worker thread. With Qt's default connection type the
    // slot then runs on the model's own thread, where views expect a reset.
    connect(this, &ydLocalRecDiskModel::UpdataFreesize, this, &ydLocalRecDiskModel::UpdataDiskFreesize);
}

int ydLocalRecDiskModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_rows.size(); }

int ydLocalRecDiskModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : ColumnCount; }

Qt::ItemFlags ydLocalRecDiskModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (index.column() == 0)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant ydLocalRecDiskModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_headers.size())
        return m_headers.at(section);
    return QVariant();
}

QVariant ydLocalRecDiskModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size())
        return QVariant();
    const SavePathRow &r = m_rows.at(index.row());
    switch (role) {
    case Qt::CheckStateRole:
        return index.column() == 0 ? QVariant(r.checkState) : QVariant();
    // The reserve text is returned for every column in this role.
    case Qt::EditRole:
        return r.retainSize;
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    case Qt::DisplayRole:
        switch (index.column()) {
        case 1:
            return index.row() + 1;
        case 2:
            return r.path;
        case 3:
            return sizeText(r.totalSizeMB);
        case 4:
            return sizeText(r.freeSizeMB);
        case 5:
            return r.retainSize;
        case 7:
            // Offline wins over in use. The recording text needs both the row's flag and
            // recordingActive, which the disk job sets at each run.
            if (r.offline)
                return languageText(kOfflineText);
            return r.inUse && recordingActive ? QVariant(languageText(kInUseRecordingText)) : QVariant();
        default:
            return QVariant();
        }
    default:
        return QVariant();
    }
}

// Changes the row only; the record and the saved settings follow in applyRows. The row that still
// shows the placeholder text has no folder to record into and refuses the tick.
bool ydLocalRecDiskModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole || !index.isValid() || index.row() >= m_rows.size())
        return false;
    SavePathRow &r = m_rows[index.row()];
    if (r.path == languageText(kNoFolderChosenText)) {
        diskToast(kChooseFolderFirstText);
        return false;
    }
    r.checkState = value.toInt();
    refreshHeaderCheckState();
    emit CheckPathModify();
    return true;
}

void ydLocalRecDiskModel::refreshHeaderCheckState()
{
    int ticked = 0;
    for (const SavePathRow &r : qAsConst(m_rows))
        if (r.checkState == 2)
            ++ticked;
    // The values are Qt's unchecked, partly checked and checked states: 2 of 3 rows ticked give 1.
    // Zero ticks are tested first, because an empty table would otherwise match its row count and
    // show as fully ticked.
    emit checkStateToHeaderView(ticked == 0 ? 0 : (ticked == m_rows.size() ? 2 : 1));
}

void ydLocalRecDiskModel::onCheckStateChange(int state)
{
    const QString placeholder = languageText(kNoFolderChosenText);
    beginResetModel();
    for (SavePathRow &r : m_rows)
        if (r.path != placeholder) // a folder not chosen yet is never ticked
            r.checkState = state;
    endResetModel();
    emit CheckPathModify();
}

// Brings the rows in line after the current disk has changed. Ticks that the operator has not
// applied yet are left alone.
void ydLocalRecDiskModel::syncCurrentDiskFlags()
{
    for (int i = 0; i < m_rows.size() && i < m_records.size(); ++i) {
        // The first watch marks the end of the records that have a row.
        if (m_records.at(i).status == SavePathInfo::FolderWatch)
            break;
        m_rows[i].inUse = m_records.at(i).status == SavePathInfo::Current ? 1 : 0;
        m_rows[i].offline = m_records.at(i).offline;
        if (m_rows[i].inUse)
            m_currentPath = m_records.at(i).path;
    }
    refreshHeaderCheckState();
    beginResetModel();
    endResetModel();
}

void ydLocalRecDiskModel::refreshView()
{
    refreshHeaderCheckState();
    beginResetModel();
    endResetModel();
}

// Works in two passes: the first only compares, so a refusal leaves records, rows and settings as
// they were; the second writes. False means that the change was refused because channels are
// recording.
bool ydLocalRecDiskModel::applyRows()
{
    // Guard: the current disk may not change while channels record: not
    // moved, not resized, not unticked, and no row ticked before it.
    int current = -1, firstTicked = -1;
    bool changed = false;
    for (int i = 0; i < m_records.size() && i < m_rows.size(); ++i) {
        const SavePathInfo &rec = m_records.at(i);
        if (rec.status == SavePathInfo::FolderWatch)
            break;
        const SavePathRow &row = m_rows.at(i);
        if (firstTicked < 0 && row.checkState == 2)
            firstTicked = i;
        if (rec.status != SavePathInfo::Current || current >= 0)
            continue;
        current = i;
        changed = row.path != rec.path || row.reservedSize != rec.reservedSize || row.checkState != 2;
    }
    // The second pass makes the first ticked row current, so that row must be the present current
    // disk. With row 1 current, ticking row 0 gives firstTicked 0 and counts as a change.
    if (current >= 0 && firstTicked != current)
        changed = true;
    if (changed && LocalRecordHooks::get().recording()) {
        diskToast(kRecordingText);
        return false;
    }
    bool first = true;
    // Cleared first, so the path ends up empty when no row is ticked.
    m_currentPath.clear();
    for (int j = 0; j < m_records.size() && j < m_rows.size(); ++j) {
        SavePathInfo &rec = m_records[j];
        if (rec.status == SavePathInfo::FolderWatch)
            break;
        SavePathRow &row = m_rows[j];
        if (row.checkState == 2) {
            // List order is the order of use: with rows 0 and 2 of 3 ticked the statuses become
            // Current, Unused, Standby, and the disk job later searches for a successor in the
            // same order.
            rec.status = first ? SavePathInfo::Current : SavePathInfo::Standby;
            row.inUse = first ? 1 : 0;
            if (first)
                m_currentPath = row.path;
            first = false;
        } else {
            rec.status = SavePathInfo::Unused;
            row.inUse = 0;
        }
        rec.path = row.path;
        rec.reservedSize = row.reservedSize;
        rec.retainSize = row.retainSize;
        // The new reserve is compared with the free size stored last, without measuring again.
        // Equal values mean no space, as in the disk job.
        rec.hasSpace = qint64(rec.freeSizeMB) > rec.reservedSize ? 1 : 0;
    }
    writeSavedDisks();
    refreshHeaderCheckState();
    beginResetModel();
    endResetModel();
    return true;
}

void ydLocalRecDiskModel::SaveDiskChangeState() { applyRows(); }

// The lock covers the copying only. The reset makes views call back into the model and is kept out
// of the locked part.
void ydLocalRecDiskModel::UpdataDiskFreesize()
{
    {
        QMutexLocker lock(&diskListMutex);
        for (int i = 0; i < m_records.size() && i < m_rows.size(); ++i) {
            m_rows[i].freeSizeMB = m_records.at(i).freeSizeMB;
            m_rows[i].offline = m_records.at(i).offline;
        }
    }
    beginResetModel();
    endResetModel();
}

void ydLocalRecDiskModel::updateDiskSizeRsp()
{
    YdLocalDiskInfo *info = YdLocalDiskInfo::instance();
    for (SavePathInfo &rec : m_records) {
        if (rec.custom || rec.offline)
            continue;
        quint64 total = 0, free = 0;
        // A failed measurement, or a total below the minimum, leaves the former values in place.
        // Rows are not touched here; they get the sizes in UpdataDiskFreesize.
        if (info->getDiskSpaceMB(rec.mountRoot.isEmpty() ? rec.path : rec.mountRoot, total, free) &&
            total >= kMinDiskMB) {
            rec.hasSpace = rec.reservedSize < qint64(free) ? 1 : 0;
            rec.freeSizeMB = free;
        }
    }
}

// Treats the settings as possibly damaged. A bad status or reserve is replaced and the entry kept,
// while a disk without a usable path is left out; both are counted for the message in the
// constructor. A disk below kMinDiskMB is left out without being counted.
void ydLocalRecDiskModel::readSavedDisks()
{
    m_records.clear();
    QSettings *s = Model_Settings::qsettings();
    const QList<MountedVolume> volumes = localdisk::mountedVolumes();
    const int size = s->beginReadArray(QLatin1String(kGroup));
    int damaged = 0;
    // The array size comes from the settings as well, so the loop is capped; entries beyond the
    // cap are added to the damaged count after the loop.
    for (int i = 0; i < size && i < kMaxSavedEntries; ++i) {
        s->setArrayIndex(i);
        SavePathInfo rec;
        rec.path = s->value(QStringLiteral("Filepath")).toString();
        rec.custom = s->value(QStringLiteral("custom"), false).toBool();
        bool ok = false;
        bool reset = false;
        // Read as 64 bits and narrowed to int only after the range test, so a huge number cannot
        // wrap into a valid status.
        const qint64 status = s->value(QStringLiteral("status"), 0).toLongLong(&ok);
        if (ok && status >= SavePathInfo::Unused && status <= SavePathInfo::Current) {
            rec.status = int(status);
        } else {
            rec.status = SavePathInfo::Unused;
            reset = true;
        }
        const qint64 reserve = s->value(QStringLiteral("reservedSize"), kDefaultReserveMB).toLongLong(&ok);
        if (ok && reserve >= 0 && reserve < (qint64(1) << 40)) {
            rec.reservedSize = reserve;
        } else {
            rec.reservedSize = kDefaultReserveMB;
            reset = true;
        }
        rec.retainSize = s->value(QStringLiteral("retainSize"), 3).toString().left(kMaxRetainTextLength);
        if (!rec.custom) {
            // A disk is known by its mount point; a path without one is damaged.
            rec.mountRoot = s->value(QStringLiteral("mountPoint")).toString();
            // An entry without a stored mount point gets one derived from its path, and is then
            // checked like the others.
            if (rec.mountRoot.isEmpty())
                rec.mountRoot = localdisk::driveRoot(rec.path);
            // cleanPath resolves ".." before the comparison: "/mnt/a/../b" becomes "/mnt/b" and is
            // refused for the mount point "/mnt/a".
            if (!rec.path.startsWith(QLatin1Char('/')) || rec.mountRoot.isEmpty() ||
                !rec.mountRoot.startsWith(QLatin1Char('/')) || !QDir::cleanPath(rec.path).startsWith(QDir::cleanPath(rec.mountRoot))) {
                ++damaged;
                continue;
            }
            // isMounted and the search in loadDisks compare whole strings, so the root must have
            // the same final "/" that drivePath adds.
            if (!rec.mountRoot.endsWith(QLatin1Char('/')))
                rec.mountRoot += QLatin1Char('/');
            rec.isSystemDrive = rec.mountRoot == localdisk::systemRoot();
            // An unmounted disk is offline: kept, with its choices, not measured.
            rec.offline = !isMounted(rec.mountRoot, volumes);
            if (!rec.offline) {
                quint64 total = 0, free = 0;
                // A mounted disk that cannot be measured stays in the list, with its sizes left at
                // their defaults.
                if (YdLocalDiskInfo::instance()->getDiskSpaceMB(rec.mountRoot, total, free)) {
                    if (total < kMinDiskMB)
                        continue;
                    rec.totalSizeMB = total;
                    rec.freeSizeMB = free;
                    rec.hasSpace = rec.reservedSize < qint64(free) ? 1 : 0;
                }
            }
        }
        if (reset)
            ++damaged;
        m_records << rec;
    }
    s->endArray();
    m_damagedSaved = damaged + qMax(0, size - kMaxSavedEntries);
    if (m_damagedSaved > 0)
        qWarning() << "saved record disks: entries left out or reset:" << m_damagedSaved;
}

// The caller holds diskListMutex. Saved entries come first and keep their order; unknown volumes,
// the custom folder and the watches are appended in that sequence.
void ydLocalRecDiskModel::loadDisks()
{
    readSavedDisks();
    const QList<MountedVolume> volumes = localdisk::mountedVolumes();
    bool anyCustom = false;
    for (const SavePathInfo &rec : qAsConst(m_records))
        anyCustom = anyCustom || rec.custom;
    for (const MountedVolume &v : volumes) {
        const QString root = drivePath(v);
        bool known = false;
        // Compared by mount root and not by path, so a disk whose record folder was changed is not
        // added a second time.
        for (const SavePathInfo &rec : qAsConst(m_records))
            known = known || (!rec.custom && rec.mountRoot == root);
        if (known)
            continue;
        if (v.driveType != localdisk::Removable && v.driveType != localdisk::Fixed && v.driveType != localdisk::Remote)
            continue;
        quint64 total = 0, free = 0;
        if (!YdLocalDiskInfo::instance()->getDiskSpaceMB(root, total, free) || total < kMinDiskMB)
            continue;
        SavePathInfo rec;
        rec.path = root + QLatin1String(kRecordFolder);
        rec.mountRoot = root;
        rec.totalSizeMB = total;
        rec.freeSizeMB = free;
        rec.isSystemDrive = root == localdisk::systemRoot();
        // The system drive gets the default reserve even when less is free. Another disk with no
        // more than the default free gets its whole free size as reserve. Either way hasSpace is 0
        // then, since recording needs more than the reserve.
        rec.reservedSize = rec.isSystemDrive || free > quint64(kDefaultReserveMB) ? kDefaultReserveMB : qint64(free);
        rec.hasSpace = free > quint64(kDefaultReserveMB) ? 1 : 0;
        rec.retainSize = gibText(rec.reservedSize);
        m_records << rec;
    }
    // Added only while no custom folder is saved. The translated text stands in the path, and
    // setData and onCheckStateChange recognise the row by it.
    if (!anyCustom && LocalRecordHooks::get().customPathEnabled()) {
        SavePathInfo rec;
        rec.path = languageText(kNoFolderChosenText);
        rec.custom = true;
        m_records << rec;
    }
    reloadFolderWatches();
}

// Removal works from the end and stops at the last disk, so it relies on the watches being the
// tail of the list. The video watch is added last, which makes it the folder checkDisks reports
// when both are low.
void ydLocalRecDiskModel::reloadFolderWatches()
{
    while (!m_records.isEmpty() && m_records.last().status == SavePathInfo::FolderWatch)
        m_records.removeLast();
    for (bool picture : {true, false}) {
        SavePathInfo watch;
        watch.path = folderSetting(picture);
        watch.status = SavePathInfo::FolderWatch;
        m_records << watch;
    }
}

// Leaving out the watches does not shift the indexes, because they follow the disks: row i belongs
// to record i.
void ydLocalRecDiskModel::buildRows()
{
    m_rows.clear();
    m_currentPath.clear();
    for (const SavePathInfo &rec : qAsConst(m_records)) {
        if (rec.status == SavePathInfo::FolderWatch)
            continue;
        SavePathRow row;
        row.path = rec.path;
        row.totalSizeMB = rec.totalSizeMB;
        row.freeSizeMB = rec.freeSizeMB;
        row.reservedSize = rec.reservedSize;
        row.retainSize = rec.retainSize;
        row.isSystemDrive = rec.isSystemDrive;
        row.custom = rec.custom;
        row.offline = rec.offline;
        row.inUse = rec.status == SavePathInfo::Current ? 1 : 0;
        if (row.inUse && m_currentPath.isEmpty())
            m_currentPath = rec.path;
        // Standby and current both show as ticked, so the tick is restored from the saved status
        // and needs no setting of its own.
        row.checkState = rec.status != SavePathInfo::Unused ? 2 : 0;
        m_rows << row;
    }
}

void ydLocalRecDiskModel::writeSavedDisks()
{
    QSettings *s = Model_Settings::qsettings();
    // Clears the entries of a longer list saved before, which would otherwise stay in the
    // settings. The index key written at the end lies in the same group and goes too.
    s->remove(QLatin1String(kGroup));
    s->beginWriteArray(QLatin1String(kGroup));
    int current = -1;
    for (int i = 0; i < m_records.size(); ++i) {
        const SavePathInfo &rec = m_records.at(i);
        if (rec.status == SavePathInfo::FolderWatch)
            continue;
        // Record indexes can serve as array indexes without gaps, as the skipped watches are at
        // the end.
        s->setArrayIndex(i);
        s->setValue(QStringLiteral("Filepath"), rec.path);
        s->setValue(QStringLiteral("status"), rec.status);
        // Stored as unsigned: a negative reserve would become a huge number that readSavedDisks
        // rejects, so it is saved as 0.
        s->setValue(QStringLiteral("reservedSize"), quint64(qMax<qint64>(0, rec.reservedSize)));
        s->setValue(QStringLiteral("retainSize"), rec.retainSize);
        s->setValue(QStringLiteral("custom"), rec.custom);
        if (!rec.custom)
            s->setValue(QStringLiteral("mountPoint"), rec.mountRoot);
        if (rec.status == SavePathInfo::Current && current < 0)
            current = i;
    }
    s->endArray();
    // Written after endArray, because inside the array the key would get the array's prefix in
    // front of it. -1 means that no disk is current.
    s->setValue(QStringLiteral("LocalRecordSaveMng/curSavePathInfoIndex"), current);
    // Writes the choice out now instead of at a later pass of the event loop, so it is not lost if
    // the program ends abruptly.
    s->sync();
}
