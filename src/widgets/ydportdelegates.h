/*
 * The delegates keep their data in the model under item roles, while the header and the VLAN
 * buttons only emit signals and leave the change to the receiver. Role numbers are reused with
 * different meanings: Qt::UserRole + 1 is an entry's position for two of the delegates and the
 * value's text for the PVID one. A model therefore has to be filled for the delegate that shows
 * it.
 */
#pragma once
// The port tables of the PoE switch configuration: the header whose setting
// columns carry a menu that sets the column for every port, the combo-box
// editors of the setting cells, the VLAN table's edit and delete buttons and
// the PVID combo box of the port PVID table.

#include "ydscenedelegates.h"

#include <QList>
#include <QMap>
#include <QPoint>
#include <QStyledItemDelegate>

class SSPushButton;

class YdPortSwControlHeaderView : public YdMenuHeaderView {
    Q_OBJECT
public:
    // mode: 0 port attributes, 1 long-distance, 2 PoE, 3 mirroring, 4 isolation.
    YdPortSwControlHeaderView(int mode, Qt::Orientation orientation, QWidget *parent = nullptr);

    // Only true has an effect; the entry cannot be shown again through this call.
    void setGigabitHidden(bool hidden);
    int mode() const { return m_mode; }
    // Here menu counts from 0, one less than the header section it belongs to.
    void SelAction(int menu, QAction *action);

signals:
    // Here column is the header section, counted from 1, and entry is the text shown in the menu.
    void ChangeSwStateSig(int column, const QString &entry);

protected:
    bool titleLeavesRoom(int) const override { return true; }
    void beforeMenu(int section) override;

private:
    int m_mode;
    bool m_gigabitHidden = false;
    // Both lists are filled in step and indexed by section minus 1. The menus and actions are
    // children of the header, which deletes them.
    QList<QMenu *> m_menus;
    QList<QMap<QAction *, QString>> m_actions;
};

// Edits column 1 only, and stores the chosen position, not its text.
class ydPOEorLongConfigDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // EntriesRole holds the string list to offer, IndexRole the position chosen in it.
    enum { IndexRole = Qt::UserRole + 1, EntriesRole = Qt::UserRole + 2 };
    explicit ydPOEorLongConfigDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// Edits columns 1 to 4 and, besides storing the position, announces each change while the editor
// is still open.
class ydPropertyConfigDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum { IndexRole = Qt::UserRole + 1, EntriesRole = Qt::UserRole + 2 };
    explicit ydPropertyConfigDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

signals:
    // The index is invalid if its row was removed while the editor was open.
    void changeSetdata(QModelIndex index, int res);
};

class ydRemoteVlanDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum { ButtonColumn = 4 };
    explicit ydRemoteVlanDelegate(QObject *parent = nullptr);
    ~ydRemoteVlanDelegate() override;

    // Button 0 is edit and button 1 is delete.
    static QRect buttonRect(const QRect &cell, int button);
    int pressState() const { return m_pressState; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

signals:
    void ModifyInfo(int row);
    void deleteInfo(int row);

private:
    // Owned here without a parent and used only for painting.
    SSPushButton *m_edit = nullptr;
    SSPushButton *m_delete = nullptr;
    QPoint m_lastPos;
    // Stays -1 until the mouse first acts on a button, then 0 for hovering and 1 for pressed.
    int m_pressState = -1;
};

class ydRemoteVlanPortDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum { ValueRole = Qt::UserRole + 1 };
    explicit ydRemoteVlanPortDelegate(QObject *parent = nullptr);

    // An editor already open keeps its old entries until setEditorData() runs again.
    void setPortList(const QList<int> &values) { m_values = values; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    QList<int> m_values;
};
