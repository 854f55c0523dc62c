#pragma once
// A plain tree of the shared tree's channel groups and their channels, for
// dialogs that pick channels by dragging them (the view editor): one row per
// group that holds channels, its channels below. A drag of a row carries the
// row's kind and id (never a model index or a pointer).

#include <QTreeWidget>

#include <functional>

class QDrag;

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
    // Drags a row out with its picture (what a press and move on it does).
    void dragRow(QTreeWidgetItem *item);
    // Puts the shared records' state icons on the rows again.
    void refreshIcons();
    // Runs the row drags (the drag loop by default; tests hand the drag on
    // themselves, the offscreen platform has no drag loop).
    using DragRunner = std::function<Qt::DropAction(QDrag *)>;
    static void setDragRunner(DragRunner runner);

protected:
    QMimeData *mimeData(const QList<QTreeWidgetItem *> items) const override;
    QStringList mimeTypes() const override;
    void startDrag(Qt::DropActions supportedActions) override;
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction | Qt::CopyAction; }
};
