/*
 * Links tree items in memory and moves them to and from the TTreeGroup and TTreeChannel tables.
 * The static row functions each run one kind of statement on a given connection. The public
 * methods combine them inside runWaiting() or, where several rows must change together,
 * runAtomically(). The lambdas capture by reference or pointer, which relies on these calls
 * returning only after the work is done.
 */
#include "ydtreeviewtable.h"

#include "databasewrap.h"
#include "language_text.h"
#include "previewenv.h"
#include "viewsdb.h"

#include <QSqlQuery>

using ydviews::execBound;

// Children are owned through this list, not through QObject parenting. A child deleted by other
// means must be taken out of the list first, or it is deleted twice.
ydTreeItem::~ydTreeItem() { qDeleteAll(children); }

// Doesn't detach the item from an earlier parent, so an item must be unlinked before it is added
// elsewhere.
void ydTreeItem::addChild(ydTreeItem *item)
{
    children << item;
    item->parentItem = this;
}

ydTreeItem *ydTreeItem::child(int row) const { return row >= 0 && row < children.size() ? children.at(row) : nullptr; }

// Matches by ID, not by pointer, and only unlinks: the item is not deleted and its parentItem
// stays set.
void ydTreeItem::removeChildById(ydTreeItem *item)
{
    for (int i = children.size() - 1; i >= 0; --i)
        if (children.at(i)->ID == item->ID)
            children.removeAt(i);
}

// An item without a parent, or one its parent doesn't list, reports row 0 and not -1.
int ydTreeItem::row() const { return parentItem ? std::max(0, int(parentItem->children.indexOf(const_cast<ydTreeItem *>(this)))) : 0; }

QList<ydTreeItem *> ydTreeItem::subtree()
{
    QList<ydTreeItem *> out{this};
    // The list grows while it is walked, level by level. For A with children B and C, and D under
    // B, it goes from A to A, B, C and then A, B, C, D. It ends only if the links contain no
    // cycle.
    for (int i = 0; i < out.size(); ++i)
        out << out.at(i)->children;
    return out;
}

// ---- statements ---------------------------------------------------------------

bool YdTreeViewTable::insertItemRow(ydDataBase *db, ydTreeItem *item)
{
    QVariant id;
    if (!execBound(db, QStringLiteral("INSERT INTO TTreeGroup(Name,ParentID,ScreenIndex,type) VALUES(?,?,?,?)"),
                   {item->Name, item->ParentID, item->ScreenIndex, item->type}, &id))
        return false;
    // The new row's ID goes straight into the item, because the channel rows inserted next need it
    // as their GroupID. Callers put the old ID back on failure.
    item->ID = id.toLongLong();
    return item->ID > 0;
}

bool YdTreeViewTable::insertChannelRows(ydDataBase *db, const ydTreeItem *item)
{
    // A flat list with four values per window in column order. For item 9 with window 0 showing
    // channel 77 on stream 0 and window 2 showing 78 on stream 1, it is 9, 77, 0, 0, 9, 78, 2, 1.
    QVariantList values;
    for (auto it = item->channels.cbegin(); it != item->channels.cend(); ++it)
        values << item->ID << it.value().first << it.key() << it.value().second;
    return ydviews::insertRows(db, QStringLiteral("INSERT INTO TTreeChannel(GroupID, ChID, VideoIndex, ChStream) VALUES"),
                               4, values);
}

// Overwrites every column except the ID, so the item must carry valid values for the fields that
// didn't change too.
bool YdTreeViewTable::updateItemRow(ydDataBase *db, const ydTreeItem *item)
{
    return execBound(
        db, QStringLiteral("UPDATE TTreeGroup SET Name = ?,ParentID = ? ,Path = ?,ScreenIndex = ?,type = ? WHERE ID = ?"),
        {item->Name, item->ParentID, item->Path, item->ScreenIndex, item->type, item->ID});
}

bool YdTreeViewTable::deleteChannelRows(ydDataBase *db, qint64 id)
{
    return execBound(db, QStringLiteral("DELETE FROM TTreeChannel WHERE GroupID = ?"), {id});
}

// A failed query is not reported separately: the caller gets an empty list.
QList<ydTreeItem *> YdTreeViewTable::loadItems()
{
    QList<ydTreeItem *> out;
    ydviews::runWaiting([&out](ydDataBase *db) {
        QSqlQuery q(db->database());
        if (!ydviews::execQuery(q, QStringLiteral("SELECT ID,Name,ParentID,Path,ScreenIndex,type FROM TTreeGroup")))
            return false;
        while (q.next()) {
            auto *item = new ydTreeItem;
            item->ID = q.value(0).toLongLong();
            item->Name = q.value(1).toString();
            item->ParentID = q.value(2).toInt();
            item->Path = q.value(3).toString();
            item->ScreenIndex = q.value(4).toInt();
            item->type = q.value(5).toInt();
            out << item;
        }
        return true;
    });
    // Replaces the name of item 1 in memory only. No row is written here.
    if (YdPreviewEnv::instance()->buildOption(PreviewBuildOption::AltTourWording))
        for (ydTreeItem *item : out)
            if (item->ID == 1)
                item->Name = languageText(2624);
    return out;
}

void YdTreeViewTable::loadChannels(ViewChannelMap &map, qint64 id)
{
    // Cleared before the query, so a failure leaves the map empty and not with old windows.
    map.clear();
    ydviews::runWaiting([&map, id](ydDataBase *db) {
        QSqlQuery q(db->database());
        q.prepare(QStringLiteral("SELECT ChID, VideoIndex, ChStream FROM TTreeChannel WHERE GroupID = ? ORDER BY ID"));
        q.addBindValue(id);
        if (!ydviews::execQuery(q))
            return false;
        // Rows come in ID order, so if two rows name the same window, the one with the higher ID
        // wins.
        while (q.next())
            map[q.value(1).toLongLong()] = qMakePair(q.value(0).toULongLong(), q.value(2).toULongLong());
        return true;
    });
}

bool YdTreeViewTable::insertItem(ydTreeItem *item)
{
    const qint64 before = item->ID;
    if (ydviews::runWaiting([item](ydDataBase *db) { return insertItemRow(db, item); }))
        return true;
    item->ID = before;
    return false;
}

bool YdTreeViewTable::updateItem(ydTreeItem *item)
{
    return ydviews::runWaiting([item](ydDataBase *db) { return updateItemRow(db, item); });
}

bool YdTreeViewTable::insertChannels(ydTreeItem *item)
{
    // Nothing to store counts as success, without going to the database.
    if (item->channels.isEmpty())
        return true;
    return ydviews::runWaiting([item](ydDataBase *db) { return insertChannelRows(db, item); });
}

bool YdTreeViewTable::replaceChannels(ydTreeItem *item)
{
    // Deleting comes first, as otherwise the new rows would be removed as well. The transaction
    // brings the old windows back if the insert fails.
    return ydviews::runAtomically(
        [item](ydDataBase *db) { return deleteChannelRows(db, item->ID) && insertChannelRows(db, item); });
}

bool YdTreeViewTable::storeNewItem(ydTreeItem *item)
{
    const qint64 before = item->ID;
    // The order matters: insertItemRow() sets the ID that insertChannelRows() writes into each
    // window row.
    if (ydviews::runAtomically(
            [item](ydDataBase *db) { return insertItemRow(db, item) && insertChannelRows(db, item); }))
        return true;
    item->ID = before;
    return false;
}

bool YdTreeViewTable::storeChangedItem(ydTreeItem *item)
{
    return ydviews::runAtomically([item](ydDataBase *db) {
        return updateItemRow(db, item) && deleteChannelRows(db, item->ID) && insertChannelRows(db, item);
    });
}

bool YdTreeViewTable::deleteItems(const QList<qint64> &ids)
{
    return ydviews::runAtomically([&ids](ydDataBase *db) {
        // The first failing statement ends the loop with false, which undoes the items already
        // deleted. An empty list succeeds without any statement.
        for (qint64 id : ids)
            if (!deleteChannelRows(db, id) ||
                !execBound(db, QStringLiteral("DELETE FROM TTreeGroup WHERE ID = ?"), {id}))
                return false;
        return true;
    });
}
