#pragma once
// Base views of the lists: the device/channel tree with its drags and hover
// highlight, the table that tracks the row under the mouse, and the item
// delegate without focus frame whose icon may come from a data role.

#include "ydtreehovermodel.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTreeView>

class QActionGroup;
class QDrag;
class QMimeData;
class ydPopMenuWidget;

// The "DragedIndex" payload of tree drags: a data stream (big-endian) of a
// 32-bit level (2 device, 3 channel) and the 64-bit id of the tree item.
struct TreeDragPayload {
    static constexpr const char *kMimeType = "DragedIndex";
    static constexpr int DeviceLevel = 2;
    static constexpr int ChannelLevel = 3;

    int level = 0;
    quint64 itemId = 0;

    QMimeData *toMimeData() const;
    // False for a missing or malformed payload or an unknown level.
    static bool fromMimeData(const QMimeData *mime, TreeDragPayload &out);
};

// Opens `index` of `view` and, to `depth` levels below it (-1 all), the rows
// that hold rows; the invalid index stands for the top. A row without rows
// is not opened, `index` included: QTreeView::expandRecursively keeps every
// row it reaches as an open row, and at 64,000 channels each later change of
// the filter moved them all, hundreds of milliseconds a keystroke. The view
// lays its rows out once, after the last, not once a row.
void openTreeRows(QTreeView *view, const QModelIndex &index, int depth);

class YdTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit YdTreeView(QWidget *parent = nullptr);

    void setChannelDragEnabled(bool on) { m_channelDrag = on; }
    void setDeviceDragEnabled(bool on) { m_deviceDrag = on; }
    void setProxyModel(QSortFilterProxyModel *proxy) { m_proxy = proxy; }

    ydPopMenuWidget *menu(int i) const { return m_menus[i]; }
    QAction *expandAction() const { return m_expand; }
    QAction *collapseAction() const { return m_collapse; }

    // The drag that a press at `index` of this view would start, or null when
    // the item is not draggable.
    QDrag *makeDrag(const QModelIndex &index);

public slots:
    void expandGroup();
    void collapseGroup();

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void leaveEvent(QEvent *e) override;
    // Runs the drag; tests look at it instead.
    virtual void runDrag(QDrag *drag);

private:
    YdTreeHoverModel *hoverModel() const;

    QPoint m_dragStart;
    bool m_deviceDrag = false;
    bool m_channelDrag = false;
    QPointer<QSortFilterProxyModel> m_proxy;
    ydPopMenuWidget *m_menus[3] = {};
    QActionGroup *m_group = nullptr;
    QAction *m_expand = nullptr;
    QAction *m_collapse = nullptr;
};

class YdTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    int hoverRow = -1;
};

class YdTableView : public QTableView {
    Q_OBJECT
public:
    explicit YdTableView(QWidget *parent = nullptr);
    int hoverRow() const { return m_hoverRow; }

protected:
    void mouseMoveEvent(QMouseEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;
    void leaveEvent(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void setHoverRow(int row);
    void clearHover();
    void repaintRow(int row);

    int m_hoverRow = -1;
};

class YdItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit YdItemDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // Public so that lists and tests can see what will be painted.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};
