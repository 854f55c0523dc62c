#pragma once

// The header and cell flags of the face pages' tables whose first column is
// the check box of the row: centred headers, and only that column checkable.

#include <QList>
#include <QModelIndex>
#include <QStringList>
#include <QVariant>

namespace checkedtable {

inline QVariant headerData(const QStringList &headers, int section, Qt::Orientation orientation, int role)
{
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal)
        return headers.value(section);
    return QVariant();
}

inline Qt::ItemFlags flags(const QModelIndex &index, int checkColumn)
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (index.column() == checkColumn)
        return Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

// The header box's state for `checked` of `rows` rows ticked: 0 none,
// 1 some, 2 all.
inline int headerState(int checked, int rows)
{
    return checked == 0 ? 0 : checked == rows ? 2 : 1;
}

// Sets a row's box state and keeps the list of checked rows in the order
// they were checked; a partly checked state leaves the list as it is.
template <typename Row>
void setRowChecked(Row *row, int state, QList<Row *> &checkedRows)
{
    row->checkState = state;
    if (state == Qt::Checked) {
        if (!checkedRows.contains(row))
            checkedRows.append(row);
    } else if (state == Qt::Unchecked) {
        checkedRows.removeAll(row);
    }
}

// The header box's state for the rows' own box states.
template <typename Row>
int headerStateOf(const QList<Row *> &rows)
{
    int checked = 0;
    for (const Row *r : rows)
        checked += r->checkState == Qt::Checked ? 1 : 0;
    return headerState(checked, rows.size());
}

} // namespace checkedtable
