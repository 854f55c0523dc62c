/*
 * Serves the schedule templates to a table view and keeps the list in step with the store. The
 * model owns its records, whether they come from the start-up list, adoptLoaded or addSchedule,
 * and frees them on deletion or in its destructor. Additions, edits and deletions go through the
 * blocking jobs of ydChannelAlarm and last only if the job succeeds; after a deletion the ids go
 * to resetSchedules. Row check marks are summed up for the header through checkStateToHeaderView,
 * and onCheckStateChange applies one state to all rows.
 */
#include "ydschedulemodel.h"

#include "language_text.h"
#include "ydchannelalarmconfig.h"

#include <cstring>

namespace {
// The model constructed last, or null once that one is gone; an older model still alive does not
// become current again.
YdScheduleModel *g_current = nullptr;

// Clears first, so a grid shorter than the record leaves zeros instead of the cells of the
// previous schedule; bytes beyond the record's size are dropped.
void copyGrid(AlarmScheduleRecord *s, const QByteArray &grid)
{
    s->halfHours.fill(0);
    std::memcpy(s->halfHours.data(), grid.constData(), size_t(qMin(grid.size(), int(s->halfHours.size()))));
}
} // namespace

namespace {
// The templates loaded before any schedule model took them; those no model
// took go with the program.
struct StartupSchedules {
    QList<AlarmScheduleInfo *> list;
    ~StartupSchedules() { qDeleteAll(list); }
};
} // namespace

// Returns the list itself, not a copy: whoever takes the records out must also clear it, or they
// are freed twice.
QList<AlarmScheduleInfo *> &startupScheduleList()
{
    static StartupSchedules schedules;
    return schedules.list;
}

YdScheduleModel::YdScheduleModel(ydChannelAlarm *channelAlarm, QObject *parent)
    : QAbstractTableModel(parent)
    , m_channelAlarm(channelAlarm)
{
    // The header count is the column count: 0 check box, 1 name, 2 edit button, 3 delete button, 4
    // blank. The column numbers in data, flags and setButtonState depend on this order.
    m_headers << QStringLiteral(" ") << languageText(2453) << languageText(919) << languageText(54) << QString();
    m_rows = startupScheduleList();
    startupScheduleList().clear();
    g_current = this;
}

YdScheduleModel::~YdScheduleModel()
{
    // A newer model may have taken the place already, and must stay current when this one goes.
    if (g_current == this)
        g_current = nullptr;
    qDeleteAll(m_rows);
}

YdScheduleModel *YdScheduleModel::current()
{
    return g_current;
}

QModelIndex YdScheduleModel::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() || row < 0 || row >= m_rows.size() || column < 0 || column >= m_headers.size())
        return QModelIndex();
    return createIndex(row, column, m_rows.at(row));
}

int YdScheduleModel::rowCount(const QModelIndex &) const
{
    return m_rows.size();
}

int YdScheduleModel::columnCount(const QModelIndex &) const
{
    return m_headers.size();
}

// Each column answers to its own role only, and every other pairing gives an invalid QVariant. The
// button columns carry their state in ButtonStateRole.
QVariant YdScheduleModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return QVariant();
    const AlarmScheduleInfo *s = m_rows.at(index.row());
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    if (role == Qt::DisplayRole && index.column() == 1)
        return s->Name;
    if (role == Qt::CheckStateRole && index.column() == 0)
        return s->checked ? Qt::Checked : Qt::Unchecked;
    if (role == ButtonStateRole && index.column() == 2)
        return s->editState;
    if (role == ButtonStateRole && index.column() == 3)
        return s->deleteState;
    return QVariant();
}

bool YdScheduleModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole || !index.isValid() || index.row() >= m_rows.size())
        return false;
    // Only Qt::Checked sets the mark; a partially checked value clears it. The header state is
    // worked out afterwards because it counts the stored marks.
    m_rows.at(index.row())->checked = value.toInt() == Qt::Checked;
    emit dataChanged(index, index);
    updateHeaderCheckState();
    return true;
}

QVariant YdScheduleModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_headers.size())
        return m_headers.at(section);
    return QVariant();
}

Qt::ItemFlags YdScheduleModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (index.column() == 0)
        return Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
    // "Never" and "always" arm without reading a template: their edit and
    // delete buttons are not offered.
    if ((index.column() == 2 || index.column() == 3) && index.row() < m_rows.size() &&
        isBuiltIn(m_rows.at(index.row())))
        return Qt::ItemIsSelectable;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

bool YdScheduleModel::isBuiltIn(const AlarmScheduleInfo *s)
{
    return s && (s->ID == kScheduleNever || s->ID == kScheduleAlways);
}

// The record stays the model's, so the pointer holds only until that schedule is deleted or the
// model destroyed. Null when no row has the id.
const AlarmScheduleInfo *YdScheduleModel::find(quint64 id) const
{
    for (const AlarmScheduleInfo *s : m_rows)
        if (s->ID == id)
            return s;
    return nullptr;
}

// The result follows Qt::CheckState: 0 none, 1 some, 2 all. The first two rows are skipped by
// position, so with five rows three count: one or two marks give 1, three give 2.
int YdScheduleModel::headerCheckState() const
{
    // The built-in "OFF" and "ON" rows never count.
    if (m_rows.size() < 3)
        return 0;
    int checked = 0;
    for (int i = 2; i < m_rows.size(); ++i)
        checked += m_rows.at(i)->checked;
    return checked == 0 ? 0 : (checked == m_rows.size() - 2 ? 2 : 1);
}

void YdScheduleModel::updateHeaderCheckState()
{
    emit checkStateToHeaderView(headerCheckState());
}

// Any state but 0 marks every row, the built-in ones included; deleteSelected passes over those by
// id. The header is not signalled from here.
void YdScheduleModel::onCheckStateChange(int state)
{
    beginResetModel();
    for (AlarmScheduleInfo *s : qAsConst(m_rows))
        s->checked = state != 0;
    endResetModel();
}

bool YdScheduleModel::addSchedule(const QString &name, const QByteArray &grid)
{
    auto *s = new AlarmScheduleInfo;
    s->Name = name;
    copyGrid(s, grid);
    // Stored before it is shown: if the insert fails, the record is freed and the views never see
    // it.
    if (!m_channelAlarm || !m_channelAlarm->insertSchedule(s)) {
        delete s;
        return false;
    }
    beginResetModel();
    m_rows.append(s);
    endResetModel();
    updateHeaderCheckState();
    return true;
}

bool YdScheduleModel::modifySchedule(int row, const QString &name, const QByteArray &grid)
{
    // An edit of "never" or "always" would be stored and then ignored by
    // the arming, which answers those two without a template.
    if (row < 0 || row >= m_rows.size() || isBuiltIn(m_rows.at(row)))
        return false;
    AlarmScheduleInfo *s = m_rows.at(row);
    // updateSchedule reads the record itself, so the new values must be in place before the call,
    // and the old ones are kept to undo a failed write.
    const QString oldName = s->Name;
    const auto oldCells = s->halfHours;
    s->Name = name;
    copyGrid(s, grid);
    if (m_channelAlarm && m_channelAlarm->updateSchedule(s)) {
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
        return true;
    }
    // The store keeps the old template: so does the list.
    s->Name = oldName;
    s->halfHours = oldCells;
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    return false;
}

bool YdScheduleModel::deleteSchedule(int row)
{
    // Deleting "always" would turn every always-armed linkage into never,
    // and neither built-in template would ever come back.
    if (row < 0 || row >= m_rows.size() || !m_channelAlarm || isBuiltIn(m_rows.at(row)))
        return false;
    AlarmScheduleInfo *s = m_rows.at(row);
    // The store goes first; when it refuses, the row stays and no linkage is reset.
    if (!m_channelAlarm->deleteSchedule(s))
        return false;
    m_rows.removeAt(row);
    // The id is copied out because the record is freed before resetSchedules needs it.
    const quint64 id = s->ID;
    delete s;
    m_channelAlarm->resetSchedules({id});
    refreshView();
    return true;
}

// Deletes the checked templates one by one, so some may go while others are refused; true means at
// least one went. It emits no model signal itself; refreshView does that.
bool YdScheduleModel::deleteSelected()
{
    m_pendingDeletes.clear();
    for (int i = 0; i < m_rows.size();) {
        AlarmScheduleInfo *s = m_rows.at(i);
        // The delete job stands last in the condition, so it runs only for checked rows that are
        // not built in. A refused row keeps its mark.
        if (s->ID == kScheduleNever || s->ID == kScheduleAlways || !s->checked || !m_channelAlarm ||
            !m_channelAlarm->deleteSchedule(s)) {
            ++i;
            continue;
        }
        // The index stays put, since the next row has moved into this place: after row 2 is taken,
        // the former row 3 is looked at as row 2.
        m_pendingDeletes.append(m_rows.takeAt(i));
    }
    if (m_pendingDeletes.isEmpty())
        return false;
    // The ids are gathered before the records are freed, and all of them go to resetSchedules in
    // one call.
    QList<quint64> ids;
    for (const AlarmScheduleInfo *s : qAsConst(m_pendingDeletes))
        ids.append(s->ID);
    qDeleteAll(m_pendingDeletes);
    m_pendingDeletes.clear();
    m_channelAlarm->resetSchedules(ids);
    return true;
}

void YdScheduleModel::refreshView()
{
    // An empty reset makes the views read everything again, after changes made to m_rows directly.
    beginResetModel();
    endResetModel();
    updateHeaderCheckState();
}

// Puts pressed or hovered buttons back to state 0 and signals just the cells that changed, so the
// rest of the table is not redrawn.
void YdScheduleModel::refreshChangedRows()
{
    for (int i = 0; i < m_rows.size(); ++i) {
        AlarmScheduleInfo *s = m_rows.at(i);
        if (s->editState) {
            s->editState = 0;
            emit dataChanged(index(i, 2), index(i, 2));
        }
        if (s->deleteState) {
            s->deleteState = 0;
            emit dataChanged(index(i, 3), index(i, 3));
        }
    }
}

void YdScheduleModel::setButtonState(const QModelIndex &idx, int state)
{
    if (!idx.isValid() || idx.row() >= m_rows.size())
        return;
    AlarmScheduleInfo *s = m_rows.at(idx.row());
    // Only columns 2 and 3 have a state to keep. An unchanged state returns early and spares a
    // repaint; for other columns the cell is merely signalled.
    int *field = idx.column() == 2 ? &s->editState : idx.column() == 3 ? &s->deleteState : nullptr;
    if (field) {
        if (*field == state)
            return;
        *field = state;
    }
    emit dataChanged(idx, idx);
}

// Takes over every record passed in, so the caller must not use the pointers afterwards. A record
// already in the list wins over a loaded one with the same id: with 1, 2 and 5 held, loading 1, 2,
// 5 and 7 appends 7 and frees the others.
void YdScheduleModel::adoptLoaded(const QList<AlarmScheduleInfo *> &loaded)
{
    QList<AlarmScheduleInfo *> fresh;
    for (AlarmScheduleInfo *s : loaded) {
        if (find(s->ID))
            delete s;
        else
            fresh.append(s);
    }
    // Nothing new means no reset, which would cost the views their selection.
    if (fresh.isEmpty())
        return;
    beginResetModel();
    m_rows.append(fresh);
    endResetModel();
    updateHeaderCheckState();
}
