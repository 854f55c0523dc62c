#include "ydslider.h"

#include <QMouseEvent>
#include <QWheelEvent>

ydSlider::ydSlider(QWidget *parent)
    : QSlider(parent)
{
}

int ydSlider::clickPercent(int x, int width)
{
    if (width <= 0)
        return 0;
    return static_cast<int>(static_cast<float>(x * 100.0 / width) + 0.5f);
}

void ydSlider::mouseReleaseEvent(QMouseEvent *e)
{
    // The release reports the clicked place; the slider's own release
    // handling (which would snap to its dragged value) does not run.
    emit sliderClickSig(clickPercent(e->pos().x(), width()));
}

void ydSlider::wheelEvent(QWheelEvent *e)
{
    if (m_wheelDisabled) {
        e->ignore();
        return;
    }
    QSlider::wheelEvent(e);
}
