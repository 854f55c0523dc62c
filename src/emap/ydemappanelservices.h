#pragma once
// The map configuration page's channel tree in the shared tree panel (view
// kind 1): the channel tree through the panel's filter in a map-tree view,
// whose channels are dragged onto a map and whose double click finds a
// channel's map, drawn with the map icons of `YdEmapModelDelege`. (The map
// trees of kind 2 are made by `yd::emap::makeMapTreePanel`.)

#include "ydcustomtreewidget.h"

#include <QPointer>

class YdEmapTreeModel;

class YdEmapPanelServices : public YdTreePanelServices {
public:
    enum ViewKind { ChannelTree = 1 };

    // Installs the services for the channel tree kind; `maps` is the map
    // tree they name (the shared one). Later calls replace the model.
    static void install(YdEmapTreeModel *maps);
    static YdEmapPanelServices *instance();

    YdDeviceTreeFilter *createDeviceTreeFilter(QObject *parent) override;
    QTreeView *createView(int kind, QWidget *parent, QSortFilterProxyModel *model) override;
    QAbstractItemModel *emapTreeModel() override;
    QObject *deviceOf(const QModelIndex &treeIndex, int itemType) override;

private:
    QPointer<YdEmapTreeModel> m_maps;
};
