#include "ydemappanelservices.h"

#include "deviceiteminfo.h"
#include "ydchanneldata.h"
#include "ydcheckdelegates.h"
#include "ydemaptreemodel.h"
#include "ydequipmentmodel.h"
#include "ydtreemodel.h"
#include "ydtreemodelproxy.h"

YdEmapPanelServices *YdEmapPanelServices::instance()
{
    static YdEmapPanelServices services;
    return &services;
}

void YdEmapPanelServices::install(YdEmapTreeModel *maps)
{
    YdEmapPanelServices *s = instance();
    s->m_maps = maps;
    YdTreePanelServices::installFor(ChannelTree, s);
}

YdDeviceTreeFilter *YdEmapPanelServices::createDeviceTreeFilter(QObject *parent)
{
    auto *proxy = new ydTreeModelProxy(true, parent);
    if (ydTreeModel *tree = ydTreeModel::instance())
        proxy->setSourceModel(tree);
    return proxy;
}

QTreeView *YdEmapPanelServices::createView(int kind, QWidget *parent, QSortFilterProxyModel *model)
{
    auto *view = new YdEmapTreeView(parent);
    view->setItemDelegate(new YdEmapModelDelege(view));
    view->setModel(model);
    // Mode 1 reports double clicks on channels, any other clicks on maps.
    view->attachProxy(model, kind == ChannelTree ? 1 : 0);
    return view;
}

QAbstractItemModel *YdEmapPanelServices::emapTreeModel()
{
    return m_maps.data();
}

QObject *YdEmapPanelServices::deviceOf(const QModelIndex &treeIndex, int itemType)
{
    ydItemData *item = ydTreeModel::itemOf(treeIndex);
    if (!item)
        return nullptr;
    if (itemType == YdItemType::Channel && item->itemType() == YdItemType::Channel)
        return device_of_channel(static_cast<ydChannelData *>(item));
    if (itemType != YdItemType::Group)
        return nullptr;
    YdEquipmentModel *list = YdEquipmentModel::instance();
    return list ? list->findDeviceByKey(item->id()) : nullptr;
}
