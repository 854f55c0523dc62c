#pragma once
// The view tree panel of the live page: folders and saved views over the
// application-wide view tree model. A double click (or Open) asks the live
// page to open a view, a drag carries a view onto the wall, and the menu
// creates folders and views (in the view editor), changes and deletes them.
// Every change is stored first; a refused write leaves the tree as it was
// and says so.

#include "ydtreeviewtable.h"

#include <QModelIndex>
#include <QPoint>
#include <QPointer>
#include <QTreeView>

#include <functional>

class QAction;
class ydPopMenuWidget;
class ydTreeItem;
class ydTreeViewModel;

class previewtreelist : public QTreeView {
    Q_OBJECT
public:
    explicit previewtreelist(QWidget *parent = nullptr, ydTreeViewModel *model = nullptr);
    ~previewtreelist() override;

    ydTreeViewModel *viewModel() const { return m_model; }
    ydTreeItem *currentTreeItem() const { return m_current.data(); }
    bool containsItem(ydTreeItem *item) const;
    YdView *workView() const { return m_workView; }

    // Sets the entries' visibility for the item at `index` (the menu acts on
    // it) and returns the menu, not shown.
    ydPopMenuWidget *prepareMenu(const QModelIndex &index);
    // Entries: "open", "new", "newgroup", "alter", "delete".
    QAction *menuAction(const QString &name) const;

    // The payload of a view drag: the dragged item's id.
    QMimeData *dragPayload(const QModelIndex &index) const;

signals:
    void openview(ydTreeItem *item);

public slots:
    void OnTriggeredOpen();
    void OnTriggeredNew();
    void OnTriggeredNewGroup();
    void OnTriggeredAlter();
    void OnTriggeredDelete();
    void onTreeClicked(const QModelIndex &index);
    void onTreeDoubleClicked(const QModelIndex &index);
    // 1 new view from the editor, 3 changed view from the editor, 2 the
    // wall saved as a view. The item is always taken over or deleted.
    void addoralter(ydTreeItem *item, int type);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void openEditor();
    void refused();

    ydTreeViewModel *m_model = nullptr;
    YdView *m_workView = nullptr;
    QPointer<ydTreeItem> m_current;
    QPersistentModelIndex m_menuIndex;
    QPoint m_pressPos;
    ydPopMenuWidget *m_menu = nullptr;
    QMap<QString, QAction *> m_actions;
};
