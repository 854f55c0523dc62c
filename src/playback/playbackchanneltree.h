#pragma once
// What the playback tabs' channel trees share: the name filter and the
// double click that opens or closes a row holding channels.

#include <QModelIndex>
#include <QString>

class QTreeView;
class ydTreeModel;
class ydTreeModelProxy;

namespace yd::playback {

// Shows the channels whose names hold `text` (any letter case, taken as
// plain text) and opens the rows holding them; an empty text shows every
// row, all closed.
void filterChannelTree(ydTreeModelProxy *proxy, QTreeView *view, ydTreeModel *tree, const QString &text);

// A double click opens or closes the row, but not a channel's own row
// (items of kind 4 and 9).
void toggleChannelTreeRow(ydTreeModelProxy *proxy, QTreeView *view, const QModelIndex &index);

} // namespace yd::playback
