#pragma once
// What the device/channel tree view (YdTreeView) asks of the tree model it
// shows: where the mouse is, for the model's painting, and the ids and kinds
// of its items, for drags. The shared tree model of the device list
// implements it; the view only knows this interface.

#include <QModelIndex>
#include <QtGlobal>

class YdTreeHoverModel {
public:
    virtual ~YdTreeHoverModel() = default;
    // The source-model row under the mouse (invalid: none).
    virtual void setHoverIndex(const QModelIndex &sourceIndex) = 0;
    // The group under the mouse, -1 when it is no group or a plain folder.
    virtual void setHoverGroupId(int id) = 0;
    // How far right of the view's rectangle the hover area reaches, in pixels.
    virtual int hoverOffset() const = 0;
    // 3 group (a device's own group included), 4 channel, 9 none.
    virtual int treeItemType(const QModelIndex &sourceIndex) const = 0;
    // A group's id and kind (-1 for other items).
    virtual int groupIdOf(const QModelIndex &sourceIndex) const = 0;
    virtual int groupKindOf(const QModelIndex &sourceIndex) const = 0;
    // The stable id a drag carries, by which a drop finds the item again, or
    // learns that it is gone.
    virtual quint64 itemIdOf(const QModelIndex &sourceIndex) const = 0;
};
