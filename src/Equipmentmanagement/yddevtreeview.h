#pragma once
// The tree view of the shared device tree where groups are edited or
// channels picked: a context menu to create, rename and delete groups and
// channels, moves by drag and drop inside the view, the channels under the
// clicked row for its page, and copying ticked channels into a custom group.
//
// A drag carries the dragged item's type and id and the id of the process
// that started it; the drop finds the item again by id in the tree and
// refuses a payload of another process or of an item that is gone.

#include <QList>
#include <QModelIndex>
#include <QStyledItemDelegate>
#include <QTreeView>

#include <functional>
#include <utility>

class DeviceIteminfo;
class QMimeData;
class QMenu;
class QAction;
class ydChannelData;
class ydItemData;
class ydTreeModel;
class ydTreeModelProxy;

class ydDevTreeView : public QTreeView {
    Q_OBJECT
public:
    // The payload type of a drag of this view.
    static const char *const kMimeType;

    explicit ydDevTreeView(QWidget *parent = nullptr);

    // The page's proxy over the shared tree (also set as the view's model).
    void setProxy(ydTreeModelProxy *proxy);
    ydTreeModelProxy *proxy() const { return m_proxy; }
    void setContextMenuEnabled(bool on) { m_menuEnabled = on; }
    QMenu *contextMenu() const { return m_menu; }
    const QList<ydChannelData *> &channelList() const { return m_channels; }
    const QList<ydChannelData *> &exportList() const { return m_export; }
    // The copies of the oldest export still waiting for the database's
    // answer (the answers come in the order of the inserts), handed over: to
    // the tree once stored, or to be freed when the insert failed.
    QList<ydChannelData *> takeExport();

    // The drag payload of a tree item, and the item a payload names (null
    // for another process's payload, a malformed one or an item that is gone).
    static QMimeData *mimeFor(ydItemData *item);
    static ydItemData *itemFromMime(const QMimeData *mime, ydTreeModel *tree);

    // Name entry and confirmation of the group commands; the page's dialogs
    // by default. Tests and pages may replace them.
    using NamePrompt = std::function<bool(const QString &title, const QStringList &taken, const QString &initial,
                                          QString &name)>;
    using Confirm = std::function<bool(int textNo)>;
    void setNamePrompt(NamePrompt p) { m_prompt = std::move(p); }
    void setConfirm(Confirm c) { m_confirm = std::move(c); }

    // Copies the ticked channels (custom-group role) into the current custom
    // group; the insert's completion event goes to `receiver`.
    void exportChannels(QObject *receiver, bool byDevice);

signals:
    void dragInModReq(QModelIndex source, QModelIndex target);
    void showAllchannel(QList<ydChannelData *> channels);
    void showDevChannel(QList<ydChannelData *> channels);
    void showSpeakerDev(DeviceIteminfo *device);
    void StartWaitForDialg();

public slots:
    void clickTreeitem(const QModelIndex &index = QModelIndex());
    void OnTriggeredNewGroup(QModelIndex nindex);
    void OnTriggeredModify(QModelIndex nindex);
    void OnTriggeredDelete(QModelIndex nindex);
    void OnTriggeredNewGroup() { OnTriggeredNewGroup(QModelIndex()); }
    void OnTriggeredModify() { OnTriggeredModify(QModelIndex()); }
    void OnTriggeredDelete() { OnTriggeredDelete(QModelIndex()); }

protected:
    void contextMenuEvent(QContextMenuEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void startDrag(Qt::DropActions actions) override;
    void dragEnterEvent(QDragEnterEvent *e) override;
    void dragMoveEvent(QDragMoveEvent *e) override;
    void dragLeaveEvent(QDragLeaveEvent *e) override;
    void dropEvent(QDropEvent *e) override;

private:
    ydTreeModel *tree() const;
    ydItemData *itemAt(const QModelIndex &proxyIndex) const;
    QModelIndex toTree(const QModelIndex &proxyIndex) const;
    // The item of a command's row (the current row when none is given);
    // null, with the refusal toast when there is no row.
    ydItemData *commandItem(const QModelIndex &given, int refusalText);
    bool dropAllowed(ydItemData *source, ydItemData *target) const;
    void removeSubtree(ydItemData *item);
    void refuse(int textNo);

    ydTreeModelProxy *m_proxy = nullptr;
    bool m_dragging = false;
    bool m_dropAllowed = false;
    bool m_menuEnabled = false;
    QModelIndex m_menuIndex;
    QList<ydChannelData *> m_channels;
    QList<ydChannelData *> m_export;                  // the last export's copies
    QList<QList<ydChannelData *>> m_pendingExports;   // sent, not answered yet
    QMenu *m_menu = nullptr;
    QAction *m_newAction = nullptr;
    QAction *m_modifyAction = nullptr;
    QAction *m_deleteAction = nullptr;
    NamePrompt m_prompt;
    Confirm m_confirm;
};

// Draws the row without the focus frame and a line under the drop target.
class TreeViewLineDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};
