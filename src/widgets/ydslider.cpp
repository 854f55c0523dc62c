#include "ydslider.h"

#include <QMouseEvent>
#include <QSignalBlocker>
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
    // The release reports the clicked place, within the slider's ends (a
    // drag can end beyond either).
    emit sliderClickSig(qBound(0, clickPercent(e->pos().x(), width()), 100));
    // The press still ends as the slider's own release ends it: a handle
    // left down makes every later setValue a sliderMoved, and a press on the
    // groove keeps paging the handle until a release stops it. Its signals
    // stay quiet: the click signal is this slider's one report of a release.
    const QSignalBlocker quiet(this);
    QSlider::mouseReleaseEvent(e);
}

void ydSlider::wheelEvent(QWheelEvent *e)
{
    if (m_wheelDisabled) {
        e->ignore();
        return;
    }
    QSlider::wheelEvent(e);
}
