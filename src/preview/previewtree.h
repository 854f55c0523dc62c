#pragma once
// The device tree of the live page's side panel: a view of the shared
// group/device/channel tree through the page's filter proxy. A double click
// on a channel (or a channel dragged onto the wall) opens it; every other
// operator action on a row becomes one of two signals with an action code.
// Custom groups and their channels are rearranged by drag and drop inside
// the tree; the rows show hover buttons (rename a channel, synchronise a
// device's channel names, log a device in or out) that the row delegate
// paints from the hover marks kept in the shared model.
//
// A drag carries the dragged item's kind and id; the wall resolves it only
// for drags started by this program's own trees.

#include <QModelIndex>
#include <QMap>
#include <QPersistentModelIndex>
#include <QPoint>
#include <QPointer>
#include <QTreeView>

#include <functional>

class DeviceIteminfo;
class QAction;
class QDrag;
class QMenu;
class ydChannelData;
class ydGroupData;
class ydItemData;
class ydTreeModel;
class ydTreeModelProxy;

// Action codes of the tree's signals.
namespace PreviewTreeAction {
enum : int {
    OpenAll = 0,
    CloseAll = 1,
    Talk = 2,
    MobileDevice = 3,
    Unused = 4,
    Playback = 5,
    SyncNames = 6,
    ManualAlarm = 7,
    Select = 8,
    Open = 9,
    RemoteConfig = 10,
    DeviceInfo = 11,
    LoginLogout = 12,
    ShowGroup = 13,
    HideGroup = 14,
};
}

class PreviewTree : public QTreeView {
    Q_OBJECT
public:
    explicit PreviewTree(QWidget *parent = nullptr);

    // The page's proxy over the shared tree (also the view's model).
    void setProxyModel(ydTreeModelProxy *proxy);
    ydTreeModelProxy *proxyModel() const;
    ydTreeModel *treeModel() const;

    // The device menu of a group row (codes as the signals carry them).
    // prepareMenu fills it for the row under `pos` (viewport coordinates):
    // false, and no menu, on a channel, the default group, an offline device
    // or while a view tour runs (with its toast).
    bool prepareMenu(const QPoint &pos);
    // The menu is made when first asked for (the first right click on a
    // group row, or a look-up of its entries): a tree that is only looked at
    // never builds its rows.
    QAction *menuAction(int code) const
    {
        ensureMenu();
        return m_actions.value(code);
    }
    QMenu *contextMenu() const { return ensureMenu(); }
    // The device of the last menu (null for a custom group).
    DeviceIteminfo *menuDevice() const;
    // "MobileDevEnable" as last read for the menu's device (0 or 1; -1
    // while this device has not answered).
    int mobileDevState = 0;

    // The proxy row of an item of the shared tree (invalid when filtered out).
    QModelIndex proxyIndexOf(ydItemData *item) const;
    // The index whose rename editor the right row button opened.
    QModelIndex editedIndex() const { return m_editIndex; }

    // The drag runs through this (tests replace the platform's drag loop).
    using DragRunner = std::function<Qt::DropAction(QDrag *)>;
    static void setDragRunner(DragRunner runner);

signals:
    void clickGroup(ydGroupData *pGroup, int type);
    void clickChannel(ydChannelData *pChannel, int type);
    // Source and target are indexes of the shared tree, not of the proxy.
    void dragInModReq(QModelIndex source, QModelIndex target);

public slots:
    void clickedIndex(QModelIndex index, int functype);
    // A menu entry: its code on the view's current row.
    void clickedIndex();
    void closeEditRes(QModelIndex index);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void buildMenu();
    QMenu *ensureMenu() const;
    QModelIndex toSource(const QModelIndex &proxyIndex) const;
    void updateHover(const QPoint &pos);
    void startTreeDrag(const QModelIndex &proxyIndex);
    // The custom-group rules of a move inside the tree.
    bool moveAllowed(const QModelIndex &source, const QModelIndex &target) const;
    // The drag in progress is this tree's own (started here, its payload
    // naming the dragged row).
    bool ownDrag(const QDropEvent *event) const;
    void setMenuDevice(DeviceIteminfo *device);
    // Asks the menu's device whether its mobile-device switch is on; the
    // answer sets mobileDevState and the entry's text.
    void readMobileDevState(DeviceIteminfo *device);
    void showMobileDevState(bool on);

    QPointer<ydTreeModelProxy> m_proxy;
    bool m_pressed = false;
    bool m_dropAllowed = false;
    QPoint m_pressPos;
    QMenu *m_menu = nullptr;
    QMap<int, QAction *> m_actions;
    QPersistentModelIndex m_editIndex;
    // The shared tree's index of the item this tree is dragging, while the
    // drag runs.
    QPersistentModelIndex m_dragSource;
    QPointer<DeviceIteminfo> m_menuDevice;
};
