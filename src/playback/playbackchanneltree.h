#pragma once
// What the playback tabs' channel trees share: the name filter and the
// double click that opens or closes a row holding channels; and the skin of
// the device-login mode's channel boxes, which stand in for the tree.

#include <QModelIndex>
#include <QString>

class QTreeView;
class QWidget;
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

// The grey and dark skins give the frame of the channel boxes their own
// background; the other skins leave it to the style sheet.
void skinLoginChannelFrame(QWidget *frame);

} // namespace yd::playback
