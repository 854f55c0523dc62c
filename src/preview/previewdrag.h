#pragma once
// Drag payloads of the live page. A payload names what is dragged by id
// (a cell's drag id, a tree item's kind and id); the drop resolves the id
// only after checking that the drag was started inside this program by one
// of its own drag sources. A drop from another process has no source object
// and is refused, so outside data never becomes a pointer or a model index.

#include <QtGlobal>

class QDropEvent;
class QMimeData;
class QObject;
class PreviewVideoFrame;

namespace ydpreviewdrag {

// "preview-video-drag": a wall cell.
QMimeData *makeCellPayload(quint64 dragId);
// The dragged cell, or null when the payload is not a cell drag of this
// program or the cell is gone.
PreviewVideoFrame *cellOfPayload(const QDropEvent *event);

// "grouptree-drag": an item of the device tree (item type 1 default group,
// 3 group or device, 4 channel, with its id) or, in device-login mode, a
// row of the channel list (type 4, row set).
struct TreeItem {
    bool valid = false;
    int itemType = 9;
    quint64 id = 0;
    int row = -1;
};
QMimeData *makeTreePayload(int itemType, quint64 id, int row = -1);
// Objects that may start tree drags (the device tree, the channel list).
void registerTreeDragSource(QObject *source);
// The dragged item; invalid unless the drag came from a registered source.
TreeItem treeItemOfPayload(const QDropEvent *event);
// The same check on bare data and a claimed source (tests of the rules).
TreeItem decodeTreePayload(const QMimeData *data, const QObject *source);

// "viewtree-drag": a saved view of the view tree, by its id. The source
// must be registered like the tree's (registerTreeDragSource).
QMimeData *makeViewPayload(quint64 viewId);
// False unless the drag came from a registered source with a view payload.
bool viewOfPayload(const QDropEvent *event, quint64 *viewId);
bool decodeViewPayload(const QMimeData *data, const QObject *source, quint64 *viewId);

const char *treeFormat();
const char *viewFormat();

} // namespace ydpreviewdrag
