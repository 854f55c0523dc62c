/*
 * Shows the device tree through a proxy model and turns clicks, drags and menu commands into tree
 * changes or signals for the pages around it. Events arrive with proxy indexes, which are mapped
 * to the tree model before an item is looked up. A drag carries only an item's type and id, and
 * dragMoveEvent records the permission that dropEvent relies on. Menu commands share m_menuIndex,
 * ask through m_prompt or m_confirm, change the tree and usually finish with clickTreeitem.
 * Exports build channel copies and queue them in m_pendingExports until takeExport hands them
 * over.
 */
#include "yddevtreeview.h"
#include "readable_text.h"

#include "widget_group_add.h"

#include "dialog_base.h"
#include "deviceiteminfo.h"
#include "language_text.h"
#include "widget_dialogbase.h"
#include "ydgroupchtable.h"
#include "ydpopupdialog.h"
#include "ydtreeenv.h"
#include "ydtreemodel.h"
#include "ydtreemodelproxy.h"
#include "ydwidgetaction.h"

#include <QActionGroup>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDataStream>
#include <QDebug>
#include <QDrag>
#include <QHeaderView>
#include <QInputDialog>
#include <QMenu>
#include <QMimeData>
#include <QPainter>

const char *const ydDevTreeView::kMimeType = "application/x-zez-tree-item";

namespace {
// Written first in each payload, and itemFromMime rejects any other value. Raise it when the
// fields or their order change.
constexpr quint32 kPayloadVersion = 1;
constexpr int kDeleteChannelText = 3509;
}

ydDevTreeView::ydDevTreeView(QWidget *parent) : QTreeView(parent)
{
    setIconSize(QSize(21, 21));
    setAnimated(true);
    header()->setStretchLastSection(true);
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setTextElideMode(Qt::ElideRight);
    if (YdTreeEnv::switches().greyStyle)
        setStyleSheet(QStringLiteral("background-color:#777777;"));
    setDragEnabled(true);
    setAcceptDrops(true);
    // Qt's own indicator stays off because dragMoveEvent marks the target row through the model's
    // setDropTarget.
    setDropIndicatorShown(false);
    setDragDropMode(QAbstractItemView::DragDrop);
    connect(this, &QTreeView::clicked, this, [this](const QModelIndex &i) { clickTreeitem(i); });

    // The program's own menu rows, as every other context menu draws them
    // (the plain menu took the system's look on the dark skin).
    m_menu = new ydPopMenuWidget(this);
    // The group is a child of the menu and the parent of the actions, so all of them are destroyed
    // with the menu.
    auto *entries = new QActionGroup(m_menu);
    auto entry = [&](int textNo) {
        auto *a = new YdWidgetAction(entries);
        a->setText(languageText(textNo));
        a->hideIcon();
        a->setItemSize(QSize(240, 35));
        m_menu->addAction(a);
        return a;
    };
    m_newAction = entry(504);
    m_modifyAction = entry(2112);
    m_deleteAction = entry(54);
    // The lambdas read m_menuIndex when triggered, not now, so they act on the row stored by the
    // latest contextMenuEvent.
    connect(m_newAction, &QAction::triggered, this, [this] { OnTriggeredNewGroup(m_menuIndex); });
    connect(m_modifyAction, &QAction::triggered, this, [this] { OnTriggeredModify(m_menuIndex); });
    connect(m_deleteAction, &QAction::triggered, this, [this] { OnTriggeredDelete(m_menuIndex); });

    // Held as a function member, so the command handlers test it for empty before calling. It
    // returns true only when the dialog ends with 1; otherwise name is left untouched.
    m_prompt = [this](const QString &title, const QStringList &taken, const QString &initial, QString &name) {
        auto *ask = new Widget_Group_Add(taken);
        // The title says what the dialog is for; its button adds a new
        // name or edits the one there.
        ask->setNameAndLabel(initial, languageText(initial.isEmpty() ? 720 : 2112), true);
        Dialog_Base dialog(ask, title, this);
        if (dialog.exec() != 1)
            return false;
        name = ask->text();
        return true;
    };
    m_confirm = [this](int textNo) { return askConfirm(languageText(textNo), languageText(57), this); };
}

// Use this rather than setModel alone: tree() and toTree() go through m_proxy, and without it no
// row resolves to an item.
void ydDevTreeView::setProxy(ydTreeModelProxy *proxy)
{
    m_proxy = proxy;
    setModel(proxy);
}

// Null when there is no proxy or its source is not a ydTreeModel, so callers that use the result
// must check it.
ydTreeModel *ydDevTreeView::tree() const
{
    return m_proxy ? qobject_cast<ydTreeModel *>(m_proxy->sourceModel()) : nullptr;
}

// The view's indexes belong to the proxy, while ydTreeModel needs its own. An invalid index stays
// invalid.
QModelIndex ydDevTreeView::toTree(const QModelIndex &proxyIndex) const
{
    return m_proxy && proxyIndex.isValid() ? m_proxy->mapToSource(proxyIndex) : QModelIndex();
}

ydItemData *ydDevTreeView::itemAt(const QModelIndex &proxyIndex) const
{
    return ydTreeModel::itemOf(toTree(proxyIndex));
}

// Resolves the row for a menu command: the given index if valid, otherwise the current row. With
// neither, or without a tree, it shows the refusal and returns null. A non-null result therefore
// also tells the caller that tree() was not null.
ydItemData *ydDevTreeView::commandItem(const QModelIndex &given, int refusalText)
{
    const QModelIndex i = given.isValid() ? given : currentIndex();
    if (!i.isValid() || !tree()) {
        refuse(refusalText);
        return nullptr;
    }
    return itemAt(i); // a row without item: silently nothing
}

void ydDevTreeView::refuse(int textNo)
{
    YdTreeEnv::instance()->showToast(languageText(textNo), false);
}

// ---- drag payload ----

QMimeData *ydDevTreeView::mimeFor(ydItemData *item)
{
    if (!item)
        return nullptr;
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // The casts fix the width of each field. itemFromMime must read the same types in the same
    // order.
    out << kPayloadVersion << qint64(QCoreApplication::applicationPid()) << qint32(item->itemType())
        << quint64(item->id());
    // The caller owns the result; startDrag passes it on to QDrag.
    auto *mime = new QMimeData();
    mime->setData(QString::fromLatin1(kMimeType), bytes);
    return mime;
}

// Turns a payload back into a live item by looking up its id, so an item deleted since the drag
// began gives null rather than a stale pointer.
ydItemData *ydDevTreeView::itemFromMime(const QMimeData *mime, ydTreeModel *tree)
{
    if (!mime || !tree || !mime->hasFormat(QString::fromLatin1(kMimeType)))
        return nullptr;
    QDataStream in(mime->data(QString::fromLatin1(kMimeType)));
    quint32 version = 0;
    qint64 pid = 0;
    qint32 type = 0;
    quint64 id = 0;
    in >> version >> pid >> type >> id;
    // A truncated payload leaves the stream in an error state, which keeps the zero defaults above
    // from being looked up as an id.
    if (in.status() != QDataStream::Ok || version != kPayloadVersion)
        return nullptr;
    // A payload of another program (or another instance of this one) names
    // items of another tree: never resolved here.
    if (pid != qint64(QCoreApplication::applicationPid()))
        return nullptr;
    if (type == YdItemType::Channel)
        return tree->findChannelById(id, 3);
    // The type must match as well as the id, so a payload naming one kind of group never resolves
    // to another kind.
    ydGroupData *g = tree->findGroup(id);
    return g && g->itemType() == type ? g : nullptr;
}

// ---- mouse and drag ----

void ydDevTreeView::mousePressEvent(QMouseEvent *e)
{
    // Set on each press, before any drag exists. The drag handlers take it, or this view being the
    // event's source, as proof of an internal drag.
    m_dragging = true;
    QTreeView::mousePressEvent(e);
}

void ydDevTreeView::mouseReleaseEvent(QMouseEvent *e)
{
    m_dragging = false;
    QTreeView::mouseReleaseEvent(e);
}

void ydDevTreeView::startDrag(Qt::DropActions)
{
    QMimeData *mime = mimeFor(itemAt(currentIndex()));
    if (!mime)
        return;
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    // exec() returns only when the drag has ended. The flag is cleared here because the view may
    // get no release event after a drag.
    drag->exec(Qt::MoveAction);
    m_dragging = false;
}

// Decides whether s may go onto t. A group holds either channels or groups, sibling groups have
// distinct names, and a channel target stands for the group around it.
bool ydDevTreeView::dropAllowed(ydItemData *s, ydItemData *t) const
{
    if (!s || !t)
        return false;
    // Climbs from the target to the root. If A contains B, dropping A onto B visits B, then A, and
    // is refused; otherwise A would become its own descendant.
    for (ydItemData *a = t; a; a = a->parentItem())
        if (a == s)
            return false; // onto itself or into its own subtree
    const bool sChannel = s->itemType() == YdItemType::Channel;
    // The export into a group skips a device channel the group already
    // holds; a drop does not add it either.
    if (sChannel
        && ydTreeModel::holdsDeviceChannel(t->itemType() == YdItemType::Channel ? t->parentItem() : t,
                                           static_cast<ydChannelData *>(s)))
        return false;
    // The children already there decide. One group child refuses a channel, one channel child
    // refuses a group, and an empty group takes either.
    if (t->itemType() != YdItemType::Channel) {
        for (ydItemData *c : t->children()) {
            if (c->itemType() != YdItemType::Channel) {
                if (sChannel)
                    return false;
                // A group dropped onto its present parent also fails here, since it meets its own
                // name among the children.
                if (c->name() == s->name()) {
                    qDebug() << "Do not put the same group name in the same parent organization";
                    return false;
                }
            } else if (!sChannel) {
                return false;
            }
        }
        return true;
    }
    return sChannel;
}

void ydDevTreeView::dragEnterEvent(QDragEnterEvent *e)
{
    // Checks the format only. The payload is resolved on each move, where a target row is known.
    if (e->mimeData() && e->mimeData()->hasFormat(QString::fromLatin1(kMimeType)))
        e->acceptProposedAction();
    else
        e->ignore();
}

void ydDevTreeView::dragMoveEvent(QDragMoveEvent *e)
{
    ydTreeModel *t = tree();
    if (!t)
        return;
    // Cleared before the early return below, so empty space does not inherit the permission of the
    // last row passed.
    m_dropAllowed = false;
    const QModelIndex target = indexAt(e->pos());
    if (!target.isValid())
        return;
    // The old mark goes first, and a row is marked again only if the drop is allowed there.
    t->setDropTarget(QModelIndex());
    ydItemData *source = itemFromMime(e->mimeData(), t);
    ydItemData *targetItem = itemAt(target);
    const bool internal = m_dragging || e->source() == this;
    if (!internal || !source || !targetItem) {
        e->ignore();
    } else if (viewport()->rect().contains(e->pos())) {
        if (dropAllowed(source, targetItem)) {
            e->acceptProposedAction();
            // The model stores its own index, so the proxy index is mapped. dropEvent later
            // requires this mark to be valid.
            t->setDropTarget(toTree(target));
            m_dropAllowed = true;
        } else {
            e->ignore();
        }
    }
    viewport()->update();
}

void ydDevTreeView::dragLeaveEvent(QDragLeaveEvent *e)
{
    // Removes the mark when the drag leaves, so no row stays highlighted.
    if (ydTreeModel *t = tree())
        t->setDropTarget(QModelIndex());
    viewport()->update();
    QTreeView::dragLeaveEvent(e);
}

// Does not move anything itself: it emits dragInModReq and leaves the move to the receiver. The
// permission comes from the last dragMoveEvent, not from a new dropAllowed call.
void ydDevTreeView::dropEvent(QDropEvent *e)
{
    ydTreeModel *t = tree();
    if (!t) {
        e->ignore();
        return;
    }
    const QModelIndex target = toTree(indexAt(e->pos()));
    ydItemData *source = itemFromMime(e->mimeData(), t);
    ydItemData *targetItem = ydTreeModel::itemOf(target);
    const bool internal = m_dragging || e->source() == this;
    // Dropping onto the item's present parent is ignored, as it would change nothing.
    if (!internal || !source || !targetItem || !t->dropTarget().isValid() ||
        !viewport()->rect().contains(e->pos()) || source->parentItem() == targetItem) {
        e->ignore();
    } else {
        qDebug() << "source name:" << source->name() << "target name:" << targetItem->name();
        if (m_dropAllowed) {
            // Both indexes belong to the tree model, not to the proxy. The selection is published
            // afterwards, so a directly connected receiver has already acted by then.
            emit dragInModReq(t->modelIndexOf(source), target);
            clickTreeitem();
            e->acceptProposedAction();
        } else {
            e->ignore();
        }
    }
    // Accepted or ignored, the drop ends the drag, so the mark and the permission must not reach
    // the next one.
    t->setDropTarget(QModelIndex());
    m_dropAllowed = false;
    viewport()->update();
}

// ---- page signals ----

void ydDevTreeView::clickTreeitem(const QModelIndex &)
{
    // The index argument is ignored in favour of the current row, which lets the command handlers
    // call this without one to refresh the pages.
    ydItemData *item = itemAt(currentIndex());
    // The custom root emits nothing, so the pages and m_channels keep the previous selection.
    if (item && item->itemType() == YdItemType::CustomRoot)
        return;
    ydTreeModel *t = tree();
    // Without an item the list is empty, and the two signals below then clear the pages.
    m_channels = t && item ? t->channelsUnderGroup(item, 2) : QList<ydChannelData *>();
    emit showAllchannel(m_channels);
    // For the default group showAllchannel has already carried the full list, while showDevChannel
    // gets an empty one and m_channels ends empty.
    if (item && item->itemType() == YdItemType::DefaultGroup) {
        m_channels.clear();
        emit showDevChannel(m_channels);
    } else {
        emit showDevChannel(m_channels);
    }
    if (!item)
        return;
    // Stays null unless the row is a group with an online device of type 1000. Null is emitted
    // too, so a receiver learns that the earlier speaker no longer applies.
    DeviceIteminfo *speaker = nullptr;
    if (item->itemType() == YdItemType::Group)
        if (DeviceIteminfo *d = static_cast<ydGroupData *>(item)->device())
            if (d->m_devType == 1000 && d->isOnline())
                speaker = d;
    emit showSpeakerDev(speaker);
}

// ---- context menu ----

void ydDevTreeView::contextMenuEvent(QContextMenuEvent *e)
{
    if (!m_menuEnabled)
        return;
    // Kept in a member because the actions use it after this handler has set up the menu.
    m_menuIndex = indexAt(e->pos());
    bool newOn = false, modifyOn = false, deleteOn = false;
    if (!m_menuIndex.isValid()) {
        // On empty space New is offered, and commandItem then falls back to the current row as the
        // parent.
        newOn = true;
    } else if (ydItemData *item = itemAt(m_menuIndex)) {
        switch (item->itemType()) {
        case YdItemType::Group: newOn = modifyOn = deleteOn = true; break;
        case YdItemType::Channel: modifyOn = deleteOn = true; break;
        case YdItemType::CustomRoot: newOn = true; break;
        default: return; // no menu
        }
    } else {
        // A row without an item enables both entries, but commandItem returns null for it, so
        // choosing them does nothing.
        modifyOn = deleteOn = true;
    }
    m_newAction->setEnabled(newOn);
    m_modifyAction->setEnabled(modifyOn);
    m_deleteAction->setEnabled(deleteOn);
    m_menu->popup(e->globalPos());
}

void ydDevTreeView::OnTriggeredNewGroup(QModelIndex nindex)
{
    ydTreeModel *t = tree();
    ydItemData *item = commandItem(nindex, 1724);
    if (!item)
        return;
    if (item->itemType() != YdItemType::CustomRoot && item->itemType() != YdItemType::Group) {
        refuse(1724);
        return;
    }
    // Collects sibling names for the prompt to check against, and stops at the first channel
    // before any dialog opens.
    QStringList taken;
    for (ydItemData *c : item->children()) {
        if (c->itemType() == YdItemType::Channel) {
            refuse(1796); // a group holds either channels or groups
            return;
        }
        taken << c->name();
    }
    QString name;
    if (!m_prompt || !m_prompt(languageText(504), taken, QString(), name))
        return;
    auto *g = new ydGroupData();
    g->setName(name);
    g->parentId = item->id();
    g->groupType = 2;
    g->offline = 0;
    // If addGroup fails, the group still belongs to this method and is deleted; on success it is
    // left to the tree.
    if (!t->addGroup(g, true))
        delete g;
}

void ydDevTreeView::OnTriggeredModify(QModelIndex nindex)
{
    ydTreeModel *t = tree();
    ydItemData *item = commandItem(nindex, 1725);
    if (!item)
        return;
    QStringList taken;
    int title = 0;
    if (item->itemType() == YdItemType::Group) {
        title = 141;
        // The list includes the item's own current name. Channels get an empty list, so their
        // names are not compared with their siblings.
        if (ydItemData *p = item->parentItem())
            for (ydItemData *c : p->children())
                if (c->itemType() != YdItemType::Channel)
                    taken << c->name();
    } else if (item->itemType() == YdItemType::Channel) {
        title = 1063;
    } else {
        refuse(1725);
        return;
    }
    QString name;
    if (!m_prompt || !m_prompt(languageText(title), taken, item->name(), name))
        return;
    const QString old = item->name();
    // The rename calls take only the item, so the new name must be set before storing and the old
    // one kept for restoring.
    item->setName(name);
    const bool stored = item->itemType() == YdItemType::Group ? t->renameGroup(static_cast<ydGroupData *>(item))
                                                              : t->renameChannel(static_cast<ydChannelData *>(item));
    if (!stored) {
        // Not written: the tree keeps showing what the next start shows.
        item->setName(old);
        refuse(1061);
    }
    // Runs after success and failure alike, so the row shows whichever name the item ended up
    // with.
    t->refreshItem(item);
    clickTreeitem();
}

// Removes children before their parent. A group with two channels goes as first channel, second
// channel, group.
void ydDevTreeView::removeSubtree(ydItemData *item)
{
    ydTreeModel *t = tree();
    // Index 0 is taken each time because the list shrinks. The loop ends only if each removal
    // takes the child out of its parent.
    while (item->childCount() > 0)
        removeSubtree(item->childAt(0));
    if (item->itemType() == YdItemType::Channel)
        t->removeChannel(item->id());
    else
        t->removeGroup(item->id());
}

void ydDevTreeView::OnTriggeredDelete(QModelIndex nindex)
{
    ydTreeModel *t = tree();
    ydItemData *item = commandItem(nindex, 1725);
    if (!item)
        return;
    if (item->itemType() == YdItemType::Channel) {
        auto *c = static_cast<ydChannelData *>(item);
        // A channel with no device is left in place without a question or message.
        if (!device_of_channel(c))
            return;
        // Asked like a group's deletion: one click of the menu would
        // otherwise take the channel's name, place and views at once.
        if (!m_confirm || !m_confirm(kDeleteChannelText))
            return;
        t->removeChannel(c->id()); // closes its views and releases its alarms
        clickTreeitem();
        return;
    }
    if (item->itemType() != YdItemType::Group) {
        refuse(1725);
        return;
    }
    if (t->hasChannelsInUse(item)) {
        if (!m_confirm || !m_confirm(250))
            return;
        // Alarms are released while the channels are still in the tree, before removeSubtree takes
        // them out.
        for (ydChannelData *c : t->inUseChannels())
            if (device_of_channel(c))
                YdTreeEnv::instance()->removeChannelAlarms(c);
    } else if (!m_confirm || !m_confirm(59)) {
        return;
    }
    removeSubtree(item);
    clickTreeitem();
}

// ---- export into a custom group ----

void ydDevTreeView::exportChannels(QObject *receiver, bool byDevice)
{
    // Copies the checked channels into the current group, or with byDevice into one subgroup per
    // device name. The copies are not put into the tree here; they are sent to the channel table
    // and wait in m_pendingExports.
    ydTreeModel *t = tree();
    ydItemData *target = itemAt(currentIndex());
    // The custom root is a valid target only with byDevice, since otherwise channels would land
    // directly under it.
    if (!t || !target || target->itemType() == YdItemType::Channel ||
        target->itemType() == YdItemType::DefaultGroup ||
        (target->itemType() == YdItemType::CustomRoot && !byDevice)) {
        refuse(1723);
        return;
    }
    QMap<QString, ydGroupData *> byName;
    QList<ydChannelData *> existing;
    // The target must hold only channels, or only groups with byDevice. Its children then serve as
    // the duplicate list or as the subgroups to reuse.
    for (ydItemData *c : target->children()) {
        const bool channel = c->itemType() == YdItemType::Channel;
        if (!byDevice && !channel) {
            refuse(1795);
            return;
        }
        if (byDevice && channel) {
            refuse(1796);
            return;
        }
        if (channel)
            existing << static_cast<ydChannelData *>(c);
        else
            byName.insert(c->name(), static_cast<ydGroupData *>(c));
    }
    m_export.clear();
    // Copies of earlier exports not answered yet count as being there.
    QList<ydChannelData *> sent;
    for (const QList<ydChannelData *> &batch : qAsConst(m_pendingExports))
        sent << batch;
    const QList<ydChannelData *> all = t->allChannels(2);
    qDebug() << "chNums = " << all.size();
    for (ydChannelData *src : all) {
        if (src->checkState(YdCheckRole::CustomGroup) != 2)
            continue;
        DeviceIteminfo *d = device_of_channel(src);
        // Skipped before the check mark is cleared below, so these channels stay checked.
        if (d && d->m_devType == 7)
            continue;
        ydItemData *dest = target;
        QList<ydChannelData *> dupes = existing;
        if (byDevice) {
            const QString deviceName = ydTreeModel::deviceNameOfChannel(src);
            // New groups enter the map as well, so two checked channels of a device named Hall
            // create one group and share it.
            ydGroupData *g = byName.value(deviceName);
            if (!g) {
                g = new ydGroupData();
                g->setName(deviceName);
                g->parentId = target->id();
                g->groupType = 2;
                g->offline = 0;
                if (!t->addGroup(g, true)) {
                    delete g;
                    continue;
                }
                byName.insert(deviceName, g);
            }
            dest = g;
            dupes.clear();
            for (ydItemData *c : g->children())
                if (c->itemType() == YdItemType::Channel)
                    dupes << static_cast<ydChannelData *>(c);
            // Copies from this run and from unanswered batches are not among the group's children
            // yet, so they are matched by GroupID.
            for (ydChannelData *c : m_export + sent)
                if (c->row.GroupID == g->id())
                    dupes << c;
        } else {
            // All copies of this run go to the same target here, so m_export needs no GroupID
            // test; earlier batches may have had another target.
            dupes << m_export;
            for (ydChannelData *c : qAsConst(sent))
                if (c->row.GroupID == target->id())
                    dupes << c;
        }
        bool duplicate = false;
        // A channel is identified by DeviceID and NO together. Device 5 with NO 1 and NO 2 are two
        // channels; a second 5 with 1 is skipped, whatever its name.
        for (ydChannelData *c : qAsConst(dupes))
            duplicate = duplicate || (c->row.DeviceID == src->row.DeviceID && c->row.NO == src->row.NO);
        if (!duplicate) {
            auto *c = new ydChannelData();
            c->row.DeviceID = src->row.DeviceID;
            c->row.NO = src->row.NO;
            c->row.StreamType = src->row.StreamType;
            c->online = src->online;
            c->deviceName = src->deviceName;
            c->row.GroupID = dest->id();
            c->groupName = dest->name();
            // Short name first, then device name: Gate on device North becomes Gate_North.
            c->row.Name = QStringLiteral("%1_%2")
                              .arg(YdTreeEnv::instance()->channelShortName(src),
                                   ydTreeModel::deviceNameOfChannel(src));
            if (d && d->paramWrap()) {
                const int state = d->channelState(int(src->row.NO));
                // State 2 gives preview status 0, state 6 gives 3 and any other gives 2. Only 2
                // and 6 count as online, replacing the value copied from the source.
                c->m_nPreviewStatus = state == 2 ? 0 : (state == 6 ? 3 : 2);
                c->online = state == 2 || state == 6;
                c->status = d->paramWrap()->channelStatus(int(src->row.NO));
            }
            m_export << c;
        }
        // Unchecks the source even when it was a duplicate, so the next export does not pick it up
        // again.
        t->setData(t->modelIndexOf(src), 0, YdCheckRole::CustomGroup);
    }
    // With nothing new, no batch is queued and no wait is announced, as no answer would follow.
    if (m_export.isEmpty())
        return;
    QList<YdChannelRecord *> rows;
    // The rows point into the copies, so those channel objects must outlive every use of the
    // pointers.
    for (ydChannelData *c : qAsConst(m_export))
        rows << &c->row;
    // Queued before the request goes out, so takeExport finds the batch even if the answer arrives
    // during addChannels.
    m_pendingExports.append(m_export);
    ydgroupChTable().addChannels(rows, receiver);
    viewport()->update();
    emit StartWaitForDialg();
}

QList<ydChannelData *> ydDevTreeView::takeExport()
{
    // Hands out the oldest batch first, so it must be called once per answer and in the order of
    // the requests. With no batch waiting it returns an empty list.
    if (m_pendingExports.isEmpty())
        return {};
    const QList<ydChannelData *> batch = m_pendingExports.takeFirst();
    // m_export holds the newest batch, so it is cleared only once no batch is waiting.
    if (m_pendingExports.isEmpty())
        m_export.clear();
    return batch;
}

// ---- delegate ----

void TreeViewLineDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    // The base call must come first: it fills in the item's colours, which the next step then
    // adjusts.
    QStyledItemDelegate::initStyleOption(option, index);
    // The tree's item colour is meant for a light view; keep it readable on
    // the skin's background.
    makeItemTextReadable(option);
}

void TreeViewLineDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const
{
    QStyleOptionViewItem o(option);
    // Works on a copy because the option is const; dropping the focus state keeps the style from
    // drawing a focus frame.
    o.state &= ~QStyle::State_HasFocus;
    QStyledItemDelegate::paint(painter, o, index);
    // Any valid value under role 357 draws a line along the row's bottom edge; the value itself is
    // not examined. It is drawn after the base paint so the background does not cover it.
    if (index.data(357).isValid()) {
        painter->save();
        painter->setPen(QPen(Qt::black, 2));
        painter->drawLine(o.rect.bottomLeft(), o.rect.bottomRight());
        painter->restore();
    }
}
