#pragma once

// The header and cell flags of the face pages' tables whose first column is
// the check box of the row: centred headers, and only that column checkable.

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

} // namespace checkedtable
