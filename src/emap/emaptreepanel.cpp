#include "emaptreepanel.h"

#include "ydcheckdelegates.h"
#include "ydcustomtreewidget.h"
#include "ydemaptreemodel.h"
#include "ydtreemodel.h"
#include "ydtreemodelproxy.h"

#include <QPointer>
#include <QTreeView>

namespace emaptree {
namespace {

class MapPanelServices : public YdTreePanelServices {
public:
    YdTreePanelServices *previous = nullptr;
    QPointer<YdEmapTreeModel> model;

    YdDeviceTreeFilter *createDeviceTreeFilter(QObject *parent) override
    {
        if (previous)
            return previous->createDeviceTreeFilter(parent);
        auto *proxy = new ydTreeModelProxy(true, parent);
        if (ydTreeModel *tree = ydTreeModel::instance())
            proxy->setSourceModel(tree);
        return proxy;
    }
    QTreeView *createView(int kind, QWidget *parent, QSortFilterProxyModel *proxy) override
    {
        if (kind == 1 || kind == 2) {
            auto *view = new YdEmapTreeView(parent);
            view->setDragAllowed(false);
            view->setModel(proxy);
            view->attachProxy(proxy, kind);
            view->setItemDelegate(new YdEmapModelDelege(view));
            return view;
        }
        if (previous)
            return previous->createView(kind, parent, proxy);
        auto *view = new QTreeView(parent);
        view->setModel(proxy);
        return view;
    }
    QAbstractItemModel *emapTreeModel() override
    {
        if (model)
            return model.data();
        return previous ? previous->emapTreeModel() : nullptr;
    }
    QObject *deviceOf(const QModelIndex &treeIndex, int itemType) override
    {
        return previous ? previous->deviceOf(treeIndex, itemType) : nullptr;
    }
};

MapPanelServices &services()
{
    static MapPanelServices s;
    return s;
}

} // namespace

void installPanelServices(YdEmapTreeModel *model)
{
    MapPanelServices &s = services();
    s.model = model;
    if (YdTreePanelServices::instance() != &s) {
        s.previous = YdTreePanelServices::instance();
        YdTreePanelServices::install(&s);
    }
}

YdEmapTreeModel *panelModel()
{
    return services().model.data();
}

} // namespace emaptree
