#pragma once
// Cells of the log table without a focus frame and with a thin line under
// each cell, in the colour and style of the view's own grid (which is off).

#include <QPen>
#include <QStyledItemDelegate>

class QTableView;

class QLineDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit QLineDelegate(QTableView *tableView);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    const QPen &pen() const { return m_pen; }

private:
    QPen m_pen;
};
