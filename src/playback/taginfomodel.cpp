/*
 * Serves a list of tag records as a table, one row per record, with texts under DisplayRole and
 * the states of three button columns under UserRole. Changes to the list go through a model reset,
 * while a changed button state sends dataChanged for its cell alone. The states live in the
 * records themselves, so setTags replaces them along with the rows.
 */
#include "taginfomodel.h"

#include "language_text.h"
#include "settingreaders.h"

namespace {
// Text ids in column order; their count also fixes columnCount().
constexpr int kHeaderTexts[] = {154, 1674, 751, 1233, 482, 2173, 919, 54};
}

tagInfoModel::tagInfoModel(QObject *parent) : QAbstractTableModel(parent)
{
    // Resolved once here, so the headers keep the language in force at construction.
    for (int id : kHeaderTexts)
        m_headers << languageText(id);
}

void tagInfoModel::setTags(const QList<TagRecord> &tags)
{
    beginResetModel();
    m_tags = tags;
    endResetModel();
}

TagRecord tagInfoModel::tagAt(int row) const { return row >= 0 && row < m_tags.size() ? m_tags.at(row) : TagRecord(); }

// First row with this tagIndex, or -1. The index is a key of the record and does not follow its
// row.
int tagInfoModel::rowOfTag(int tagIndex) const
{
    for (int i = 0; i < m_tags.size(); ++i)
        if (m_tags.at(i).tagIndex == tagIndex)
            return i;
    return -1;
}

void tagInfoModel::renameTag(int tagIndex, const QString &name)
{
    beginResetModel();
    const int row = rowOfTag(tagIndex);
    if (row >= 0)
        m_tags[row].Tag_name = name;
    endResetModel();
}

// A reset rather than a row removal: the rows below move up and their displayed numbers change
// too. An unknown tagIndex removes nothing but still resets.
void tagInfoModel::removeTag(int tagIndex)
{
    beginResetModel();
    const int row = rowOfTag(tagIndex);
    if (row >= 0)
        m_tags.removeAt(row);
    endResetModel();
}

// Points into m_tags, so use the result before the list changes; null for cells without a button.
qint32 *tagInfoModel::stateOf(const QModelIndex &cell)
{
    if (!cell.isValid() || cell.row() >= m_tags.size())
        return nullptr;
    TagRecord &t = m_tags[cell.row()];
    switch (cell.column()) {
    case PlayColumn: return &t.playState;
    case RenameColumn: return &t.renameState;
    case DeleteColumn: return &t.deleteState;
    default: return nullptr;
    }
}

void tagInfoModel::clearButtonStates()
{
    for (int row = 0; row < m_tags.size(); ++row)
        for (int column : {int(PlayColumn), int(RenameColumn), int(DeleteColumn)}) {
            const QModelIndex cell = index(row, column);
            qint32 *s = stateOf(cell);
            if (*s != -1) {
                *s = -1;
                emit dataChanged(cell, cell);
            }
        }
}

// Touches this cell alone; an unchanged state emits nothing, which spares repaints.
void tagInfoModel::setHoverState(const QModelIndex &cell, int state)
{
    qint32 *s = stateOf(cell);
    if (!s || *s == state)
        return;
    *s = state;
    emit dataChanged(cell, cell);
}

void tagInfoModel::setPressState(const QModelIndex &cell, int state)
{
    qint32 *s = stateOf(cell);
    if (!s)
        return;
    // Going from a cell in state 0 to one in -1 with state 0 clears the first, then sets the
    // second. A button in state 1 going to 0 skips the clearing.
    if (*s != 1 && state != 1) {
        // At most one button is "under the mouse": a new hover clears the others.
        if (*s == 0)
            return;
        clearButtonStates();
    }
    *s = state;
    emit dataChanged(cell, cell);
}

int tagInfoModel::rowCount(const QModelIndex &) const { return m_tags.size(); }

int tagInfoModel::columnCount(const QModelIndex &) const { return m_headers.size(); }

QVariant tagInfoModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    if (index.row() >= m_tags.size())
        return {};
    const TagRecord &t = m_tags.at(index.row());
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        // Counted from the current position, so row 0 shows 1.
        case NumberColumn: return index.row() + 1;
        case NameColumn: return t.Tag_name;
        case ChannelColumn: return t.channel;
        case DateColumn: return localizedDateText(t.Tag_date, QStringLiteral("MM/dd/yyyy"));
        case TimeColumn: return t.Tag_time;
        default: return {};
        }
    }
    if (role == Qt::UserRole) {
        switch (index.column()) {
        case PlayColumn: return t.playState;
        case RenameColumn: return t.renameState;
        case DeleteColumn: return t.deleteState;
        default: return {};
        }
    }
    return {};
}

QVariant tagInfoModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_headers.size())
        return m_headers.at(section);
    return {};
}

Qt::ItemFlags tagInfoModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}
