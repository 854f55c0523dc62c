#include "previewchanneltree.h"

#include "previewdrag.h"
#include "previewenv.h"
#include "ydtreemodel.h"

namespace {
constexpr int kTypeRole = Qt::UserRole + 1;
constexpr int kIdRole = Qt::UserRole + 2;
} // namespace

PreviewChannelTree::PreviewChannelTree(QWidget *parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setSelectionMode(QAbstractItemView::SingleSelection);
    ydpreviewdrag::registerTreeDragSource(this);
    // The shared tree is built (or changed) after the dialog may exist.
    if (ydTreeModel *model = ydTreeModel::instance())
        connect(model, &ydTreeModel::sendrefreshmodelsig, this, &PreviewChannelTree::reload);
    reload();
}

int PreviewChannelTree::itemType(const QTreeWidgetItem *item) { return item ? item->data(0, kTypeRole).toInt() : 9; }

quint64 PreviewChannelTree::itemId(const QTreeWidgetItem *item)
{
    return item ? item->data(0, kIdRole).toULongLong() : 0;
}

void PreviewChannelTree::reload()
{
    clear();
    YdPreviewEnv *env = YdPreviewEnv::instance();
    for (quint64 g : env->rootGroups()) {
        auto *group = new QTreeWidgetItem(this);
        const QList<ydChannelData *> channels = env->channelsOfGroup(g);
        group->setText(0, env->groupName(g));
        group->setData(0, kTypeRole, 3);
        group->setData(0, kIdRole, g);
        for (ydChannelData *ch : channels) {
            auto *item = new QTreeWidgetItem(group);
            item->setText(0, ydpreview::channelName(ch));
            item->setData(0, kTypeRole, 4);
            item->setData(0, kIdRole, ydpreview::channelId(ch));
        }
    }
    expandAll();
}

QTreeWidgetItem *PreviewChannelTree::itemOfChannel(quint64 channelId) const
{
    for (int i = 0; i < topLevelItemCount(); ++i)
        for (int j = 0; j < topLevelItem(i)->childCount(); ++j)
            if (topLevelItem(i)->child(j)->data(0, kIdRole).toULongLong() == channelId)
                return topLevelItem(i)->child(j);
    return nullptr;
}

QTreeWidgetItem *PreviewChannelTree::itemOfGroup(quint64 groupId) const
{
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (topLevelItem(i)->data(0, kIdRole).toULongLong() == groupId)
            return topLevelItem(i);
    return nullptr;
}

QStringList PreviewChannelTree::mimeTypes() const { return {QLatin1String(ydpreviewdrag::treeFormat())}; }

QMimeData *PreviewChannelTree::mimeData(const QList<QTreeWidgetItem *> items) const
{
    if (items.isEmpty())
        return nullptr;
    return dragPayload(items.first());
}

QMimeData *PreviewChannelTree::dragPayload(const QTreeWidgetItem *item) const
{
    return ydpreviewdrag::makeTreePayload(item->data(0, kTypeRole).toInt(), item->data(0, kIdRole).toULongLong());
}
