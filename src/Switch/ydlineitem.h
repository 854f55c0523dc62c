#pragma once
// A link of the topology drawing between a node and one of its children: a
// curve that leaves the parent vertically, runs across at mid height and
// enters the child vertically, with an optional arrow that climbs from the
// child towards the parent.
#include <QGraphicsItem>
#include <QObject>
#include <QPoint>
#include <QTimer>

class ydLineItem : public QObject, public QGraphicsItem {
    Q_OBJECT
    Q_INTERFACES(QGraphicsItem)
public:
    enum { Type = QGraphicsItem::UserType + 2 };
    // One animation step every this many ms, moving the arrow this far.
    static constexpr int kStepMs = 50;
    static constexpr int kStep = 2;

    ydLineItem(const QPoint &start, const QPoint &end, QGraphicsItem *parent = nullptr);

    void setPoints(const QPoint &start, const QPoint &end);
    QPoint startPoint() const { return m_start; }
    QPoint endPoint() const { return m_end; }
    void startAnimation();
    bool animating() const { return m_animating; }
    int arrowPosition() const { return m_arrow; }
    const QTimer &animationTimer() const { return m_timer; }
    QRectF linkRect() const { return m_rect; }

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    int type() const override { return Type; }

public slots:
    void paintAnimation();

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;

private:
    static QRectF rectOf(const QPoint &start, const QPoint &end);

    QRectF m_rect;
    mutable QRectF m_bounding;
    QPoint m_start;
    QPoint m_end;
    QTimer m_timer;
    int m_arrow = 0;
    bool m_animating = false;
};
