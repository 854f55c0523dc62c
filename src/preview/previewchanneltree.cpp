/*
 * Builds a two-level tree of root groups and their channels and lets one row at a time be dragged
 * out. reload makes the rows from YdPreviewEnv and stores a type and an id in each; refreshIcons,
 * the lookups and the drag payload work from these stored values, not from row positions. The
 * shared ydTreeModel signals when to rebuild the rows or just renew their icons. A drag goes
 * through one program-wide runner, or through QDrag's own exec when none is set.
 */
#include "previewchanneltree.h"

#include "previewdrag.h"
#include "previewenv.h"
#include "skin_paths.h"
#include "ydchanneldata.h"
#include "ydgroupdata.h"
#include "ydtreemodel.h"

#include <QDrag>
#include <QPixmap>

namespace {
// 3 marks a group row and 4 a channel row. Groups and channels are looked up separately, so the
// type is needed to tell what an id refers to.
constexpr int kTypeRole = Qt::UserRole + 1;
constexpr int kIdRole = Qt::UserRole + 2;
// The state icon of the shared tree's rows (online, offline, previewing).
constexpr int kStateIconRole = 360;

PreviewChannelTree::DragRunner &channelTreeDragRunner()
{
    static PreviewChannelTree::DragRunner runner;
    return runner;
}
} // namespace

void PreviewChannelTree::setDragRunner(DragRunner runner) { channelTreeDragRunner() = std::move(runner); }

PreviewChannelTree::PreviewChannelTree(QWidget *parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setSelectionMode(QAbstractItemView::SingleSelection);
    ydpreviewdrag::registerTreeDragSource(this);
    // The shared tree is built (or changed) after the dialog may exist.
    if (ydTreeModel *model = ydTreeModel::instance()) {
        connect(model, &ydTreeModel::sendrefreshmodelsig, this, &PreviewChannelTree::reload);
        // States change in place (a device logs in, a channel opens): the
        // rows follow the shared tree's icons.
        connect(model, &QAbstractItemModel::dataChanged, this, &PreviewChannelTree::refreshIcons);
    }
    reload();
}

// 9 is the answer for no item; a row without the role would give 0.
int PreviewChannelTree::itemType(const QTreeWidgetItem *item) { return item ? item->data(0, kTypeRole).toInt() : 9; }

quint64 PreviewChannelTree::itemId(const QTreeWidgetItem *item)
{
    return item ? item->data(0, kIdRole).toULongLong() : 0;
}

void PreviewChannelTree::reload()
{
    // Deletes the old items, so an item pointer kept from before a reload is no longer valid. The
    // selection goes too, and expandAll below opens groups the user had closed.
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
    refreshIcons();
    expandAll();
}

void PreviewChannelTree::refreshIcons()
{
    YdPreviewEnv *env = YdPreviewEnv::instance();
    ydTreeModel *model = ydTreeModel::instance();
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem *group = topLevelItem(i);
        if (ydGroupData *g = model ? model->findGroup(itemId(group)) : nullptr)
            group->setIcon(0, g->icon(kStateIconRole));
        const QList<ydChannelData *> channels = env->channelsOfGroup(itemId(group));
        for (int j = 0; j < group->childCount(); ++j) {
            QTreeWidgetItem *row = group->child(j);
            // Matched by id, because the group's channels may have changed since the rows were
            // made; a row without a match keeps its icon. setIcon alters this widget's own model,
            // not the shared one, so it does not call refreshIcons again.
            for (ydChannelData *ch : channels)
                if (ydpreview::channelId(ch) == itemId(row)) {
                    row->setIcon(0, ch->icon(kStateIconRole));
                    break;
                }
        }
    }
}

// Replaces Qt's own startDrag, which removes the dragged rows after a move. dragRow ignores the
// result of exec, so the row stays.
void PreviewChannelTree::startDrag(Qt::DropActions) { dragRow(currentItem()); }

void PreviewChannelTree::dragRow(QTreeWidgetItem *item)
{
    if (!item)
        return;
    // Under the pointer: the picture of what is dragged, a group or a
    // channel, as wide as the editor's rows.
    const int type = itemType(item);
    QPixmap picture;
    if (type == 3)
        picture = QPixmap(imagePath(QStringLiteral("model/grp_online"))).scaledToWidth(30);
    else if (type == 4)
        picture = QPixmap(imagePath(QStringLiteral("model/ch_online"))).scaledToWidth(30);
    auto *drag = new QDrag(this);
    drag->setMimeData(dragPayload(item));
    if (!picture.isNull())
        drag->setPixmap(picture);
    if (channelTreeDragRunner())
        channelTreeDragRunner()(drag);
    else
        drag->exec(Qt::MoveAction);
    // Deleted later from the event loop, once the runner or exec has returned; a runner must not
    // delete the drag itself.
    drag->deleteLater();
    setState(NoState);
}

QTreeWidgetItem *PreviewChannelTree::itemOfChannel(quint64 channelId) const
{
    // A channel listed in several groups gives its row in the first of them.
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
    // The item must not be null; dragRow and mimeData check before calling.
    return ydpreviewdrag::makeTreePayload(item->data(0, kTypeRole).toInt(), item->data(0, kIdRole).toULongLong());
}
