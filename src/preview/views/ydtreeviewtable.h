#pragma once
// The folders and saved views of the live page's view tree ("TTreeGroup")
// and the windows of each view ("TTreeChannel"). Every statement waits for
// the database thread; a change that writes several rows runs as one
// transaction, so that a failure keeps none of it and leaves the item's ID
// as it was.

#include "ydview.h"

#include <QList>
#include <QObject>

class ydDataBase;

class ydTreeItem : public QObject {
public:
    ydTreeItem() = default;
    ~ydTreeItem() override;
    ydTreeItem(const ydTreeItem &) = delete;
    ydTreeItem &operator=(const ydTreeItem &) = delete;

    enum Type { View = 0, Folder = 1 };

    qint64 ID = 0;
    QString Name;
    qint64 ParentID = 0;
    QString Path;
    int ScreenIndex = 0;
    int type = View;
    ViewChannelMap channels;

    // Owned children, in order; the folder that holds this item.
    QList<ydTreeItem *> children;
    ydTreeItem *parentItem = nullptr;

    void addChild(ydTreeItem *item);
    ydTreeItem *child(int row) const;
    void removeChildById(ydTreeItem *item);
    int row() const;
    // This item and everything under it, parents first.
    QList<ydTreeItem *> subtree();
};

class YdTreeViewTable : public QObject {
public:
    QList<ydTreeItem *> loadItems();
    void loadChannels(ViewChannelMap &map, qint64 id);
    bool insertItem(ydTreeItem *item);
    bool updateItem(ydTreeItem *item);
    bool insertChannels(ydTreeItem *item);
    // Old windows out, current ones in (one transaction).
    bool replaceChannels(ydTreeItem *item);

    // A new item with its windows, in one transaction.
    bool storeNewItem(ydTreeItem *item);
    // A changed item (row and windows), in one transaction.
    bool storeChangedItem(ydTreeItem *item);
    // The rows of the items and their windows, in one transaction.
    bool deleteItems(const QList<qint64> &ids);

    static bool insertItemRow(ydDataBase *db, ydTreeItem *item);
    static bool insertChannelRows(ydDataBase *db, const ydTreeItem *item);
    static bool updateItemRow(ydDataBase *db, const ydTreeItem *item);
    static bool deleteChannelRows(ydDataBase *db, qint64 id);
};
