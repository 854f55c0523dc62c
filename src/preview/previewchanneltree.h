#pragma once
// A plain tree of the shared tree's channel groups and their channels, for
// dialogs that pick channels by dragging them (the view editor): one row per
// group that holds channels, its channels below. A drag of a row carries the
// row's kind and id (never a model index or a pointer).

#include <QTreeWidget>

class PreviewChannelTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit PreviewChannelTree(QWidget *parent = nullptr);
    // Rebuilds the rows from the environment's groups and channels.
    void reload();
    QTreeWidgetItem *itemOfChannel(quint64 channelId) const;
    QTreeWidgetItem *itemOfGroup(quint64 groupId) const;
    // A row's kind (3 group or device, 4 channel) and id.
    static int itemType(const QTreeWidgetItem *item);
    static quint64 itemId(const QTreeWidgetItem *item);
    // The drag payload of a row (kind and id).
    QMimeData *dragPayload(const QTreeWidgetItem *item) const;

protected:
    QMimeData *mimeData(const QList<QTreeWidgetItem *> items) const override;
    QStringList mimeTypes() const override;
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction | Qt::CopyAction; }
};
