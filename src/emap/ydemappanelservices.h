#pragma once
// The map pages' trees in the shared tree panel: the channel tree of the
// configuration page (kind 1: channels dragged onto a map, a double click
// finds the channel's map) and the map tree of the monitoring pages (kind 2:
// no drags, a click shows the map). Both draw their items with the map
// icons of `YdEmapModelDelege`.

#include "ydcustomtreewidget.h"

#include <QPointer>

class YdEmapTreeModel;

class YdEmapPanelServices : public YdTreePanelServices {
public:
    enum ViewKind { ChannelTree = 1, MapTree = 2 };

    // Installs the services for both kinds; `maps` is the map tree the
    // kind-2 panels filter (the shared one). Later calls replace the model.
    static void install(YdEmapTreeModel *maps);
    static YdEmapPanelServices *instance();

    YdDeviceTreeFilter *createDeviceTreeFilter(QObject *parent) override;
    QTreeView *createView(int kind, QWidget *parent, QSortFilterProxyModel *model) override;
    QAbstractItemModel *emapTreeModel() override;
    QObject *deviceOf(const QModelIndex &treeIndex, int itemType) override;

private:
    QPointer<YdEmapTreeModel> m_maps;
};
