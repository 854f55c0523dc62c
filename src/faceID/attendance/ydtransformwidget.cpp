#include "ydtransformwidget.h"

#include <QPainter>
#include <QPropertyAnimation>
#include <QTransform>

namespace {
constexpr int kWidth = 350;
constexpr int kHeight = 510;
constexpr int kTurnMs = 2000;
} // namespace

ydTransformWidget::ydTransformWidget(QWidget *parent) : QWidget(parent)
{
    setFixedSize(kWidth, kHeight);
    m_animation = new QPropertyAnimation(this, "tranformY", this);
    m_animation->setDuration(kTurnMs);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(360.0);
    m_animation->setEasingCurve(QEasingCurve::InCurve);
    // Every finished turn reverses the next one: 0 -> 360, then 360 -> 0.
    connect(m_animation, &QPropertyAnimation::finished, this, [this] {
        m_animation->setDirection(m_animation->direction() == QAbstractAnimation::Forward ? QAbstractAnimation::Backward
                                                                                         : QAbstractAnimation::Forward);
    });
}

void ydTransformWidget::setFrontWidget(QWidget *w)
{
    if (w)
        m_pages.insert(QStringLiteral("front"), w);
}

void ydTransformWidget::setBackWidget(QWidget *w)
{
    if (w)
        m_pages.insert(QStringLiteral("back"), w);
}

void ydTransformWidget::setTranformY(double angle)
{
    if (angle != m_tranformY) {
        m_tranformY = angle;
        emit tranformYChanged();
    }
    update();
}

void ydTransformWidget::startAnimation()
{
    if (m_animation->state() != QAbstractAnimation::Running)
        m_animation->start();
}

QString ydTransformWidget::shownPage() const
{
    const double a = m_tranformY;
    const bool back = (a > 90 && a < 180) || (a > 270 && a < 360);
    return back ? QStringLiteral("back") : QStringLiteral("front");
}

void ydTransformWidget::paintEvent(QPaintEvent *e)
{
    QWidget *page = m_pages.value(shownPage());
    if (page) {
        QPainter painter(this);
        painter.setWindow(0, 0, kWidth, kHeight);
        QTransform t;
        t.translate(page->width() / 2.0, 0);
        t.rotate(m_tranformY, Qt::YAxis);
        t.translate(-page->width() / 2.0, 0);
        painter.setTransform(t);
        page->render(&painter, QPoint(0, 0), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
        painter.end();
    }
    QWidget::paintEvent(e);
}
