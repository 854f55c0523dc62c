#pragma once
// A drag with the left button held, through the midpoint, as real mouse
// events on one widget.

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTest>

namespace yd::test {

inline void mouseDrag(QWidget *w, const QPoint &from, const QPoint &to)
{
    QTest::mousePress(w, Qt::LeftButton, {}, from);
    for (const QPoint &p : {(from + to) / 2, to}) {
        QMouseEvent move(QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &move);
    }
    QTest::mouseRelease(w, Qt::LeftButton, {}, to);
}

} // namespace yd::test
