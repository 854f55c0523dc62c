#pragma once
// The item model of the live page's view tree: folders and saved views
// loaded from the database at start-up, one column, the name with a folder
// or view icon. The change operations write to the database first and touch
// the items, the name list and the shown tree only when the write succeeded.

#include "ydtreeviewtable.h"

#include <QAbstractItemModel>

class ydTreeViewModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit ydTreeViewModel(QObject *parent = nullptr);
    ~ydTreeViewModel() override;

    // The program's model, made (and loaded) on first use; install()
    // replaces it (tests, a restart) and deletes the old one.
    static ydTreeViewModel *instance();
    static void install(ydTreeViewModel *model);

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    ydTreeItem *itemOf(const QModelIndex &index) const;
    QModelIndex indexOf(ydTreeItem *item) const;
    ydTreeItem *itemById(qint64 id) const;
    bool contains(const ydTreeItem *item) const { return items.contains(const_cast<ydTreeItem *>(item)); }
    ydTreeItem *rootItem() const { return root; }

    // 0 insert under the item's parent, 1 changed in place, 2 remove with
    // everything inside (deleted later).
    void refresh(ydTreeItem *item, int mode);
    void removeChildNames(qint64 parentId);
    void removeName(qint64 parentId, const QString &name);

    // Changes stored in one transaction each; false leaves everything as it was.
    // A new folder or view under `parent` (taken on success).
    bool addItem(ydTreeItem *parent, ydTreeItem *item);
    // A folder's new name.
    bool renameItem(ydTreeItem *item, const QString &name);
    // A view's new name, layout and windows.
    bool changeView(ydTreeItem *view, const QString &name, int screenIndex, const ViewChannelMap &channels);
    // The item with everything inside it, rows and windows.
    bool removeItem(ydTreeItem *item);

    YdTreeViewTable *table = nullptr;
    ydTreeItem *root = nullptr;
    QList<ydTreeItem *> items;
    YdNameList names;
};
