#include "previewtree.h"

#include "previewdrag.h"
#include "previewenv.h"
#include "ydchanneldata.h"
#include "ydtreemodel.h"

#include <QHeaderView>

namespace {
constexpr int kTypeRole = Qt::UserRole + 1;
constexpr int kIdRole = Qt::UserRole + 2;
} // namespace

PreviewTree::PreviewTree(QWidget *parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("PreviewTree"));
    setHeaderHidden(true);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setSelectionMode(QAbstractItemView::SingleSelection);
    ydpreviewdrag::registerTreeDragSource(this);
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item, int) {
        const int type = item->data(0, kTypeRole).toInt();
        const quint64 id = item->data(0, kIdRole).toULongLong();
        if (type == 4) {
            if (ydChannelData *ch = YdPreviewEnv::instance()->findChannelById(id))
                emit clickChannel(ch, 4);
        } else {
            emit clickGroup(id, type);
        }
    });
    // The shared tree is built (or changed) after the page may exist.
    if (ydTreeModel *model = ydTreeModel::instance())
        connect(model, &ydTreeModel::sendrefreshmodelsig, this, &PreviewTree::reload);
    reload();
}

void PreviewTree::reload()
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

QTreeWidgetItem *PreviewTree::itemOfChannel(quint64 channelId) const
{
    for (int i = 0; i < topLevelItemCount(); ++i)
        for (int j = 0; j < topLevelItem(i)->childCount(); ++j)
            if (topLevelItem(i)->child(j)->data(0, kIdRole).toULongLong() == channelId)
                return topLevelItem(i)->child(j);
    return nullptr;
}

QTreeWidgetItem *PreviewTree::itemOfGroup(quint64 groupId) const
{
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (topLevelItem(i)->data(0, kIdRole).toULongLong() == groupId)
            return topLevelItem(i);
    return nullptr;
}

QStringList PreviewTree::mimeTypes() const { return {QLatin1String(ydpreviewdrag::treeFormat())}; }

QMimeData *PreviewTree::mimeData(const QList<QTreeWidgetItem *> items) const
{
    if (items.isEmpty())
        return nullptr;
    return dragPayload(items.first());
}

QMimeData *PreviewTree::dragPayload(const QTreeWidgetItem *item) const
{
    return ydpreviewdrag::makeTreePayload(item->data(0, kTypeRole).toInt(), item->data(0, kIdRole).toULongLong());
}
