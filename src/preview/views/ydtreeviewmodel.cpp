/*
 * Loads all folder and view rows once, links them into a tree by parent ID and answers a Qt view's
 * questions from that tree. Three structures must agree: the flat list items, the tree under root,
 * and names with one name and parent pair per item. An edit goes through the table, then the name
 * list, then refresh(), which resets the model. Each index carries a raw ydTreeItem pointer, so
 * indexes taken before a reset must not be used after it.
 */
#include "ydtreeviewmodel.h"

#include "skin_paths.h"

#include <QCoreApplication>
#include <QPixmap>
#include <QPointer>

namespace {
// A QPointer turns null when the model is destroyed along with the application object, so
// instance() can't hand out a dangling pointer.
QPointer<ydTreeViewModel> g_model;
}

ydTreeViewModel::ydTreeViewModel(QObject *parent) : QAbstractItemModel(parent)
{
    table = new YdTreeViewTable;
    root = new ydTreeItem;
    items = table->loadItems();
    for (ydTreeItem *item : qAsConst(items))
        table->loadChannels(item->channels, item->ID);
    for (ydTreeItem *item : qAsConst(items))
        names << YdNameEntry{item->Name, item->ParentID};
    // Linking needs the complete list, because the rows arrive in no set order and a child may
    // come before its parent.
    for (ydTreeItem *item : qAsConst(items)) {
        if (item->ParentID == 0) {
            root->addChild(item);
            continue;
        }
        ydTreeItem *parentItem = itemById(item->ParentID);
        // A parent chain that leads back to the item (damaged rows) is not attached.
        bool loop = false;
        // With rows 5 (parent 6) and 6 (parent 5), item 5 is attached under 6 first. For item 6
        // the walk then goes 5, 6, meets the item itself and leaves 6 unattached. Without this
        // check subtree() would never end.
        for (ydTreeItem *p = parentItem; p && !loop; p = p->parentItem)
            loop = p == item;
        if (parentItem && !loop)
            parentItem->addChild(item);
    }
    // Items whose parent row is gone are listed but not shown; they belong
    // to no parent, so the model frees them itself.
}

ydTreeViewModel::~ydTreeViewModel()
{
    // Items that are not shown hang under no shown folder: free them apart.
    const QList<ydTreeItem *> shown = root->subtree();
    QList<ydTreeItem *> loose;
    for (ydTreeItem *item : qAsConst(items))
        if (!shown.contains(item))
            loose << item;
    // A loose item can have another loose item as its child. Both are in the list, so the child
    // would be deleted twice if the parent's destructor still saw it.
    for (ydTreeItem *item : qAsConst(loose))
        item->children.clear();
    qDeleteAll(loose);
    // Takes every shown item with it through ~ydTreeItem.
    delete root;
    delete table;
}

ydTreeViewModel *ydTreeViewModel::instance()
{
    if (!g_model)
        g_model = new ydTreeViewModel(QCoreApplication::instance());
    return g_model;
}

void ydTreeViewModel::install(ydTreeViewModel *model)
{
    // Installing null deletes the current model, and the next instance() call loads a new one.
    // Installing the current model again changes nothing.
    if (g_model && g_model != model)
        delete g_model.data();
    g_model = model;
}

ydTreeItem *ydTreeViewModel::itemOf(const QModelIndex &index) const
{
    return index.isValid() ? static_cast<ydTreeItem *>(index.internalPointer()) : nullptr;
}

ydTreeItem *ydTreeViewModel::itemById(qint64 id) const
{
    for (ydTreeItem *item : items)
        if (item->ID == id)
            return item;
    return nullptr;
}

QModelIndex ydTreeViewModel::index(int row, int column, const QModelIndex &parent) const
{
    // Only column 0 has children, and a row past the end gives an invalid index through child().
    if (column != 0 || row < 0 || (parent.isValid() && parent.column() != 0))
        return {};
    ydTreeItem *p = parent.isValid() ? itemOf(parent) : root;
    ydTreeItem *c = p->child(row);
    return c ? createIndex(row, 0, c) : QModelIndex();
}

QModelIndex ydTreeViewModel::parent(const QModelIndex &child) const
{
    ydTreeItem *item = itemOf(child);
    // Items directly under root are top-level for the view. Root itself never gets an index.
    if (!item || !item->parentItem || item->parentItem == root)
        return {};
    return createIndex(item->parentItem->row(), 0, item->parentItem);
}

QModelIndex ydTreeViewModel::indexOf(ydTreeItem *item) const
{
    if (!item || item == root || !item->parentItem)
        return {};
    return createIndex(item->row(), 0, item);
}

int ydTreeViewModel::rowCount(const QModelIndex &parent) const
{
    // An invalid parent has column -1, so it passes this test and is answered with root's
    // children.
    if (parent.column() > 0)
        return 0;
    ydTreeItem *p = parent.isValid() ? itemOf(parent) : root;
    return p->children.size();
}

int ydTreeViewModel::columnCount(const QModelIndex &) const { return 1; }

QVariant ydTreeViewModel::data(const QModelIndex &index, int role) const
{
    ydTreeItem *item = itemOf(index);
    if (!item)
        return {};
    if (role == Qt::DisplayRole)
        return item->Name;
    if (role == Qt::DecorationRole) {
        // Any type other than View gets the folder icon. A missing image is returned as the null
        // pixmap without scaling.
        const QPixmap pm(imagePath(item->type != ydTreeItem::View ? QStringLiteral("model/grp_online")
                                                                   : QStringLiteral("model/ch_online")));
        return pm.isNull() ? pm : pm.scaledToWidth(20);
    }
    return {};
}

Qt::ItemFlags ydTreeViewModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

void ydTreeViewModel::refresh(ydTreeItem *item, int mode)
{
    // A full reset is used for every mode. Mode 1 does nothing else, since the caller has already
    // changed the item.
    beginResetModel();
    if (mode == 0) {
        // The parent is looked up by ParentID, so that must be set before the call. If no such
        // parent is listed, the item joins neither the list nor the tree.
        if (ydTreeItem *p = itemById(item->ParentID)) {
            items << item;
            p->addChild(item);
        }
    } else if (mode == 2) {
        if (item->parentItem)
            item->parentItem->removeChildById(item);
        // The whole branch leaves the flat list, because deleting the item also deletes everything
        // below it.
        for (ydTreeItem *gone : item->subtree())
            items.removeAll(gone);
        item->parentItem = nullptr;
        item->deleteLater();
    }
    endResetModel();
}

void ydTreeViewModel::removeChildNames(qint64 parentId)
{
    // Runs backwards so that removeAt() doesn't shift entries still to be visited.
    for (int i = names.size() - 1; i >= 0; --i)
        if (names.at(i).parentId == parentId)
            names.removeAt(i);
}

void ydTreeViewModel::removeName(qint64 parentId, const QString &name)
{
    names.removeAll(YdNameEntry{name, parentId});
}

bool ydTreeViewModel::addItem(ydTreeItem *parentItem, ydTreeItem *item)
{
    // Root is not in items, so nothing can be added at the top level here. A listed parent also
    // ensures that refresh() finds it by ID.
    if (!parentItem || !contains(parentItem))
        return false;
    item->ParentID = parentItem->ID;
    if (!table->storeNewItem(item))
        return false;
    names << YdNameEntry{item->Name, item->ParentID};
    refresh(item, 0);
    return true;
}

bool ydTreeViewModel::renameItem(ydTreeItem *item, const QString &name)
{
    const QString old = item->Name;
    // updateItem() writes the item's own fields, so the new name has to be in place before the
    // call and is put back if the write fails.
    item->Name = name;
    if (!table->updateItem(item)) {
        item->Name = old;
        return false;
    }
    const int at = names.indexOf(YdNameEntry{old, item->ParentID});
    if (at >= 0)
        names[at].name = name;
    else
        names << YdNameEntry{name, item->ParentID};
    refresh(item, 1);
    return true;
}

bool ydTreeViewModel::changeView(ydTreeItem *view, const QString &name, int screenIndex, const ViewChannelMap &channels)
{
    // The new values go into a temporary item, so the shown view stays untouched until the
    // transaction succeeds. ID, Path, ParentID and type are copied too, as the update writes the
    // whole row.
    ydTreeItem next;
    next.ID = view->ID;
    next.Name = name;
    next.ParentID = view->ParentID;
    next.Path = view->Path;
    next.ScreenIndex = screenIndex;
    next.type = view->type;
    next.channels = channels;
    if (!table->storeChangedItem(&next))
        return false;
    // Must run while view->Name still holds the old name, which is the key of the entry to remove.
    removeName(view->ParentID, view->Name);
    names << YdNameEntry{name, view->ParentID};
    view->Name = name;
    view->ScreenIndex = screenIndex;
    view->channels = channels;
    refresh(view, 1);
    return true;
}

bool ydTreeViewModel::removeItem(ydTreeItem *item)
{
    // Items with parent 0 can't be removed.
    if (!item || !contains(item) || item->ParentID == 0)
        return false;
    // The branch is collected first, since its IDs are needed for the database and its names for
    // the name list, both before refresh() hands the items over for deletion.
    const QList<ydTreeItem *> gone = item->subtree();
    QList<qint64> ids;
    for (ydTreeItem *g : gone)
        ids << g->ID;
    if (!table->deleteItems(ids))
        return false;
    // Every name inside the removed branch is free again.
    for (ydTreeItem *g : gone)
        removeName(g->ParentID, g->Name);
    refresh(item, 2);
    return true;
}
