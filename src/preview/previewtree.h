#pragma once
// The device tree of the live page's side panel, until the shared tree model
// of the device list takes over: groups with their channels, from the
// preview environment. A drag of a row carries the row's kind and id (never
// a model index or a pointer), and a double click opens the row on the wall.

#include <QTreeWidget>

class ydChannelData;

class PreviewTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit PreviewTree(QWidget *parent = nullptr);
    // Rebuilds the rows from the environment's groups and channels.
    void reload();
    QTreeWidgetItem *itemOfChannel(quint64 channelId) const;
    QTreeWidgetItem *itemOfGroup(quint64 groupId) const;
    // The drag payload of a row (kind and id).
    QMimeData *dragPayload(const QTreeWidgetItem *item) const;

signals:
    void clickChannel(ydChannelData *channel, int type);
    void clickGroup(quint64 groupId, int type);

protected:
    QMimeData *mimeData(const QList<QTreeWidgetItem *> items) const override;
    QStringList mimeTypes() const override;
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction | Qt::CopyAction; }
};
