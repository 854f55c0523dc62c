#include "qlinedelegate.h"

#include <QApplication>
#include <QPainter>
#include <QTableView>

QLineDelegate::QLineDelegate(QTableView *tableView) : QStyledItemDelegate(tableView)
{
    QStyleOptionViewItem opt;
    const QStyle *style = tableView ? tableView->style() : QApplication::style();
    const int grid = style->styleHint(QStyle::SH_Table_GridLineColor, &opt, tableView);
    m_pen = QPen(QBrush(QColor::fromRgba(QRgb(grid))), 0, tableView ? tableView->gridStyle() : Qt::SolidLine,
                 Qt::SquareCap, Qt::BevelJoin);
    m_pen.setCosmetic(true);
}

void QLineDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt(option);
    opt.state &= ~QStyle::State_HasFocus;
    QStyledItemDelegate::paint(painter, opt, index);
    const QPen old = painter->pen();
    painter->setPen(m_pen);
    painter->drawLine(opt.rect.bottomLeft(), opt.rect.bottomRight());
    painter->setPen(old);
}
