#include "ydlineitem.h"

#include "ydrectitem.h"

#include <QPainter>
#include <QPainterPath>

ydLineItem::ydLineItem(const QPoint &start, const QPoint &end, QGraphicsItem *parent)
    : QGraphicsItem(parent), m_rect(rectOf(start, end)), m_start(start), m_end(end)
{
    m_timer.setParent(this);
    m_timer.setInterval(kStepMs);
    connect(&m_timer, &QTimer::timeout, this, &ydLineItem::paintAnimation);
}

QRectF ydLineItem::rectOf(const QPoint &s, const QPoint &e)
{
    if (s.x() < e.x())
        return QRectF(s.x(), s.y(), e.x() - s.x(), e.y() - s.y());
    if (s.x() > e.x())
        return QRectF(e.x(), s.y(), s.x() - e.x(), e.y() - s.y());
    return QRectF(s.x() - 10, s.y(), 20, e.y() - s.y());
}

void ydLineItem::setPoints(const QPoint &start, const QPoint &end)
{
    if (start == m_start && end == m_end)
        return;
    prepareGeometryChange();
    m_start = start;
    m_end = end;
    m_rect = rectOf(start, end);
    m_bounding = QRectF();
    update();
}

void ydLineItem::startAnimation()
{
    m_arrow = m_end.y();
    m_animating = true;
    m_timer.start();
}

void ydLineItem::paintAnimation()
{
    m_arrow -= kStep;
    // Compared as unsigned: a position that ran below zero wraps as well.
    if (uint(m_arrow) < uint(m_start.y()))
        m_arrow = m_end.y();
    update();
}

QRectF ydLineItem::boundingRect() const
{
    if (m_bounding.isNull())
        m_bounding = m_rect;
    return m_bounding;
}

void ydLineItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    const int m = (m_start.y() + m_end.y()) / 2;
    QPainterPath path(m_start);
    path.cubicTo(QPointF(m_start.x(), m), QPointF(m_end.x(), m), m_end);
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(QPen(topoNormalColour(), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(path);
    if (m_animating) {
        const QColor green(0, 180, 0, 255);
        const QPointF arrow[3] = {QPointF(m_start.x(), m_arrow), QPointF(m_start.x() - 10, m_arrow + 10),
                                  QPointF(m_start.x() + 10, m_arrow + 10)};
        painter->setPen(QPen(green, 1));
        painter->setBrush(green);
        painter->drawPolygon(arrow, 3);
    }
}

void ydLineItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    QGraphicsItem::mousePressEvent(event);
}

void ydLineItem::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    QGraphicsItem::mouseMoveEvent(event);
}

void ydLineItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    QGraphicsItem::mouseReleaseEvent(event);
}

void ydLineItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *)
{
}
