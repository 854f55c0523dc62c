#pragma once
// The device tree of the live page's side panel, until the shared tree model
// of the device list takes over: groups with their channels, from the
// preview environment. A drag of a row carries the row's kind and id (never
// a model index or a pointer), and a double click opens the row on the wall.

#include <QMap>
#include <QTreeWidget>

class QMenu;
class ydChannelData;

class PreviewTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit PreviewTree(QWidget *parent = nullptr);
    // Rebuilds the rows from the environment's groups and channels.
    void reload();
    QTreeWidgetItem *itemOfChannel(quint64 channelId) const;
    // A row's kind (3 group or device, 4 channel) and id.
    static int itemType(const QTreeWidgetItem *item);
    static quint64 itemId(const QTreeWidgetItem *item);
    QTreeWidgetItem *itemOfGroup(quint64 groupId) const;
    // The drag payload of a row (kind and id).
    QMimeData *dragPayload(const QTreeWidgetItem *item) const;

    // The device menu of a group row: the entries by action code (0 open
    // all, 1 close all, 2 talk, 3 mobile device, 5 playback, 6 sync names,
    // 7 manual alarm, 10 remote configuration, 11 device information, 13
    // and 14 group display). False (and no menu) for a channel row, an
    // offline device or while a tour runs (with its toast).
    bool prepareMenu(QTreeWidgetItem *item);
    QAction *menuAction(int code) const { return m_actions.value(code); }
    QMenu *contextMenu() const { return m_menu; }

signals:
    void clickChannel(ydChannelData *channel, int type);
    void clickGroup(quint64 groupId, int type);
    // An entry of the device menu was chosen for a group.
    void groupCommand(quint64 groupId, int code);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    QMimeData *mimeData(const QList<QTreeWidgetItem *> items) const override;
    QStringList mimeTypes() const override;
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction | Qt::CopyAction; }

private:
    void buildMenu();
    QMenu *m_menu = nullptr;
    QMap<int, QAction *> m_actions;
    quint64 m_menuGroup = 0;
};
