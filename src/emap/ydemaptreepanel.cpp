#include "ydemaptreepanel.h"

#include "ydcheckdelegates.h"
#include "ydcustomtreewidget.h"
#include "ydemaptreemodel.h"
#include "ydtreemodel.h"
#include "ydtreemodelproxy.h"

#include <QSortFilterProxyModel>

namespace {

// The services the panel is built with: the map tree and its view are ours,
// everything about devices is asked of the services installed before (or
// answered with the channel tree's own filter when there are none).
class MapTreeServices : public YdTreePanelServices {
public:
    MapTreeServices(YdTreePanelServices *previous, YdEmapTreeModel *emapTree)
        : m_previous(previous), m_emapTree(emapTree)
    {
    }
    YdDeviceTreeFilter *createDeviceTreeFilter(QObject *parent) override
    {
        if (m_previous)
            return m_previous->createDeviceTreeFilter(parent);
        auto *proxy = new ydTreeModelProxy(true, parent);
        if (ydTreeModel *tree = ydTreeModel::instance())
            proxy->setSourceModel(tree);
        return proxy;
    }
    QTreeView *createView(int kind, QWidget *parent, QSortFilterProxyModel *model) override
    {
        if (kind != 2) {
            if (m_previous)
                return m_previous->createView(kind, parent, model);
            auto *view = new QTreeView(parent);
            view->setModel(model);
            return view;
        }
        auto *view = new YdEmapTreeView(parent);
        view->setDragAllowed(false);
        view->setItemDelegate(new YdEmapModelDelege(view));
        view->setModel(model);
        view->attachProxy(model, 0);
        return view;
    }
    QAbstractItemModel *emapTreeModel() override { return m_emapTree; }
    QObject *deviceOf(const QModelIndex &treeIndex, int itemType) override
    {
        return m_previous ? m_previous->deviceOf(treeIndex, itemType) : nullptr;
    }

private:
    YdTreePanelServices *m_previous;
    YdEmapTreeModel *m_emapTree;
};

} // namespace

namespace yd::emap {

ydCustomTreeWidget *makeMapTreePanel(YdEmapTreeModel *emapTree, QWidget *parent)
{
    YdTreePanelServices *previous = YdTreePanelServices::instance();
    MapTreeServices lent(previous, emapTree);
    YdTreePanelServices::install(&lent);
    auto *panel = new ydCustomTreeWidget(0, 2, parent);
    YdTreePanelServices::install(previous);
    return panel;
}

} // namespace yd::emap
