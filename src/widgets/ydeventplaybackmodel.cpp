/*
 * Holds one page of found recordings for a table view and supplies the buttons drawn in its last
 * three columns. setRecords() copies the records to the heap and owns the copies, while m_checked
 * refers to them by row number, so both lists are replaced together. Checks travel two ways:
 * setData() changes one row and reports the combined state through changeCheckBox(), and
 * changeSubCheckBox() applies one state to the whole page. Hover and press states are stored in
 * the records, and the delegate uses one shared button per column.
 */
#include "ydeventplaybackmodel.h"

#include "settingreaders.h"
#include "sspushbutton.h"
#include "widgets_env.h"
#include "ydcheckdelegates.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>

// ---- model ----

YdEventPlayBackModel::YdEventPlayBackModel(QObject *parent)
    : QAbstractTableModel(parent)
{
    // The empty title belongs to the check column; with the ten captions it makes eleven entries,
    // the number columnCount() returns.
    m_headers << QString();
    for (int id : {154, 751, 481, 1233, 264, 77, 245, 2173, 73, 685})
        m_headers << wText(id);
}

YdEventPlayBackModel::~YdEventPlayBackModel()
{
    qDeleteAll(m_rows);
}

void YdEventPlayBackModel::setRecords(const QList<EventPlaybackRecord> &records, int page)
{
    // The reset opens before the old records are deleted, so views learn of it while the pointers
    // are still valid. The checks go too, because their row numbers would otherwise select
    // unrelated records of the new page.
    beginResetModel();
    m_page = page;
    qDeleteAll(m_rows);
    m_rows.clear();
    m_checked.clear();
    for (const EventPlaybackRecord &r : records)
        m_rows.append(new EventPlaybackRecord(r));
    endResetModel();
    emit changeCheckBox(Qt::Unchecked);
}

EventPlaybackRecord YdEventPlayBackModel::record(int row) const
{
    // A row out of range yields a default record, so callers can't tell it from a real one except
    // by its empty fields.
    return row >= 0 && row < m_rows.size() ? *m_rows.at(row) : EventPlaybackRecord();
}

// The records come out in the order they were checked, not in row order: checking row 4 and then
// row 1 gives 4, 1.
QList<EventPlaybackRecord> YdEventPlayBackModel::checkedRecords() const
{
    QList<EventPlaybackRecord> out;
    for (int row : m_checked)
        out.append(*m_rows.at(row));
    return out;
}

// Appends to both lists without clearing them, one key per record, so lists that arrive with equal
// lengths stay parallel. Checked records without a key are left out, which can make the result
// shorter than checkedRecords().
void YdEventPlayBackModel::checkedKeyedRecords(QStringList &keys, QList<EventPlaybackRecord> &records) const
{
    for (int row : m_checked) {
        const EventPlaybackRecord *r = m_rows.at(row);
        if (r->key.isEmpty())
            continue;
        keys.append(r->key);
        records.append(*r);
    }
}

// Both ids must match to identify a record. The search stops at the first match and repaints its
// lock cell; when nothing matches, nothing changes.
void YdEventPlayBackModel::setLockState(int recordId, int diskEventId, bool locked)
{
    for (int row = 0; row < m_rows.size(); ++row) {
        if (m_rows.at(row)->recordId == recordId && m_rows.at(row)->diskEventId == diskEventId) {
            m_rows.at(row)->locked = locked;
            emit dataChanged(index(row, LockColumn), index(row, LockColumn));
            return;
        }
    }
}

void YdEventPlayBackModel::setLockStateByKey(const QString &key, bool locked)
{
    for (int row = 0; row < m_rows.size(); ++row) {
        if (m_rows.at(row)->key == key) {
            m_rows.at(row)->locked = locked;
            emit dataChanged(index(row, LockColumn), index(row, LockColumn));
            return;
        }
    }
}

// Points into the record itself, so callers read and write the state in place; the method can be
// const because the rows are held by pointer. Null means there is no button at that cell.
quint8 *YdEventPlayBackModel::buttonOf(int row, int column) const
{
    if (row < 0 || row >= m_rows.size())
        return nullptr;
    EventPlaybackRecord *r = m_rows.at(row);
    switch (column) {
    case PlayColumn: return &r->playState;
    case BackupColumn: return &r->backupState;
    case LockColumn: return &r->lockState;
    default: return nullptr;
    }
}

void YdEventPlayBackModel::setButtonState(const QModelIndex &idx, int state)
{
    quint8 *b = buttonOf(idx.row(), idx.column());
    // An unchanged state sends no signal, which spares the view a repaint. Other buttons are left
    // alone here, unlike in setActiveButtonState().
    if (!b || *b == quint8(state))
        return;
    *b = quint8(state);
    emit dataChanged(idx, idx);
}

void YdEventPlayBackModel::setActiveButtonState(const QModelIndex &idx, int state)
{
    quint8 *b = buttonOf(idx.row(), idx.column());
    if (!b)
        return;
    // Neither side being a press means the cursor has moved, so the earlier hovered button must be
    // reset first. Going from play (0) to backup (255), clearing puts play back to 255 and backup
    // then becomes 0. A press or its release touches this cell only.
    if (*b != 1 && state != 1) {
        if (*b == 0)
            return; // already the hovered one
        clearButtonStates();
    }
    *b = quint8(state);
    emit dataChanged(idx, idx);
}

void YdEventPlayBackModel::clearButtonStates()
{
    for (int row = 0; row < m_rows.size(); ++row)
        for (int c : {PlayColumn, BackupColumn, LockColumn}) {
            quint8 *b = buttonOf(row, c);
            // Only buttons that really change are announced, so a hover move repaints a cell or
            // two instead of the whole page.
            if (*b != 255) {
                *b = 255;
                emit dataChanged(index(row, c), index(row, c));
            }
        }
}

int YdEventPlayBackModel::rowCount(const QModelIndex &parent) const
{
    // Rows have no children, so a valid parent gets zero, as Qt expects of a table model.
    return parent.isValid() ? 0 : m_rows.size();
}

int YdEventPlayBackModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 11;
}

QVariant YdEventPlayBackModel::data(const QModelIndex &idx, int role) const
{
    if (!idx.isValid() || idx.row() >= m_rows.size())
        return QVariant();
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignHCenter | Qt::AlignVCenter);
    const EventPlaybackRecord &r = *m_rows.at(idx.row());
    const int c = idx.column();
    if (role == Qt::DisplayRole) {
        switch (c) {
        // Numbering runs on across pages of twenty: page 1 row 0 gives 20 + 0 - 19 = 1, and page 3
        // row 4 gives 60 + 4 - 19 = 45.
        case 1: return m_page * 20 + idx.row() - 19;
        case 2: return QStringLiteral("CH%1").arg(r.channelIndex + 1);
        case 3: return r.name;
        case 4: return localizedDateText(r.dateText, QStringLiteral("dd/MM/yyyy"));
        case 5: return r.startText;
        case 6: return r.endText;
        // The cast keeps the fraction that integer division would drop: 3670016 bytes become
        // 3.50MB.
        case 7: return QString::asprintf("%0.2fMB", double(r.byteCount) / 1048576);
        default: return QVariant();
        }
    }
    if (role == CheckRole && c == CheckColumn)
        return m_checked.contains(idx.row());
    // The column range rules out a null pointer from buttonOf(), so it can be dereferenced
    // directly.
    if (role == Qt::UserRole && c >= PlayColumn && c <= LockColumn)
        return int(*buttonOf(idx.row(), c));
    // This is the record's lock flag, which picks the button's picture; lockState is only the
    // hover or press look.
    if (role == Qt::UserRole + 1 && c == LockColumn)
        return r.locked;
    return QVariant();
}

bool YdEventPlayBackModel::setData(const QModelIndex &idx, const QVariant &value, int role)
{
    if (!idx.isValid() || !value.isValid() || idx.column() != CheckColumn || role != CheckRole
        || idx.row() >= m_rows.size())
        return false;
    if (value.toBool()) {
        // A row must not be listed twice, because the size of this list is compared with the row
        // count below.
        if (!m_checked.contains(idx.row()))
            m_checked.append(idx.row());
    } else {
        m_checked.removeOne(idx.row());
    }
    // With 20 rows, no checks give Unchecked, 7 give PartiallyChecked and 20 give Checked.
    const Qt::CheckState all = m_checked.isEmpty() ? Qt::Unchecked
                               : m_checked.size() == m_rows.size() ? Qt::Checked
                                                                   : Qt::PartiallyChecked;
    emit changeCheckBox(all);
    // The reset makes views read everything again and also drops their selection and current
    // index. The checks survive it because they live in m_checked.
    beginResetModel();
    endResetModel();
    return true;
}

QVariant YdEventPlayBackModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_headers.size())
        return m_headers.at(section);
    return QVariant();
}

Qt::ItemFlags YdEventPlayBackModel::flags(const QModelIndex &idx) const
{
    if (!idx.isValid())
        return QAbstractTableModel::flags(idx);
    if (idx.column() == CheckColumn)
        return Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

// Any state other than Checked clears the page, PartiallyChecked included. changeCheckBox() is not
// emitted, so a header connected in both directions gets no echo of its own change.
void YdEventPlayBackModel::changeSubCheckBox(Qt::CheckState state)
{
    m_checked.clear();
    if (state == Qt::Checked)
        for (int row = 0; row < m_rows.size(); ++row)
            m_checked.append(row);
    // Without rows the lower index would be invalid, so there is nothing to announce.
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, 0), index(m_rows.size() - 1, 0));
}

// ---- delegate ----

YdEventPlayBackDelegate::YdEventPlayBackDelegate(QObject *parent)
    : YdModelButtonDelegate(YdEventPlayBackModel::PlayColumn, YdEventPlayBackModel::LockColumn, parent,
                            YdEventPlayBackModel::CheckRole, YdEventPlayBackModel::CheckColumn)
{
    // One button of each kind serves all rows, and the destructor deletes them.
    m_lock = makeButton("playback/Unlock");
    m_play = makeButton("playback/TagPlay");
    m_backup = makeButton("playback/Backup");
}

YdEventPlayBackDelegate::~YdEventPlayBackDelegate()
{
    delete m_lock;
    delete m_play;
    delete m_backup;
}

// Play and backup use the same picture in every row. The lock button is shared by locked and
// unlocked records, so its picture has to be set on each call, or it would keep the one from the
// row before.
SSPushButton *YdEventPlayBackDelegate::buttonFor(const QModelIndex &index) const
{
    switch (index.column()) {
    case YdEventPlayBackModel::PlayColumn: return m_play;
    case YdEventPlayBackModel::BackupColumn: return m_backup;
    default:
        // The lock button shows whether the record is locked.
        m_lock->setImageStrip(wImage(index.data(Qt::UserRole + 1).toBool() ? QStringLiteral("playback/Lock")
                                                                           : QStringLiteral("playback/Unlock")),
                              3, 20, 6, 0);
        return m_lock;
    }
}
