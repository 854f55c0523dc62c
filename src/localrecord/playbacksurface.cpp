#include "playbacksurface.h"

#include "playbackenv.h"

#include <QPaintEvent>
#include <QPainter>

Widget_Video::Widget_Video(QWidget *parent) : QWidget(parent) {}

void Widget_Video::setPlaying(bool playing)
{
    m_playing = playing;
    setAttribute(Qt::WA_PaintOnScreen, playing);
    setAttribute(Qt::WA_NoSystemBackground, playing);
    repaint();
}

QPaintEngine *Widget_Video::paintEngine() const { return m_playing ? nullptr : QWidget::paintEngine(); }

QColor Widget_Video::idleColour()
{
    YdPlaybackEnv *env = YdPlaybackEnv::instance();
    if (env->buildOption(PlaybackBuildOption::CustomerProfileE))
        return QColor(0, 0, 0);
    if (env->buildOption(PlaybackBuildOption::CustomerProfileD))
        return QColor(6, 8, 10);
    if (env->buildOption(PlaybackBuildOption::DarkSkin))
        return QColor(77, 77, 77);
    return QColor(0, 0, 0);
}

void Widget_Video::paintEvent(QPaintEvent *event)
{
    if (m_playing)
        return;
    QPainter p(this);
    p.setPen(Qt::NoPen);
    p.fillRect(rect(), idleColour());
    event->accept();
}
