/*
 * Draws an on/off switch as a styled frame with a label for its knob. A left press flips the state
 * at once and slides the knob for 100 ms; when the slide finishes, changeStatus settles the look
 * and emits statusChange. setStatus takes the same final step without the slide.
 */
#include "ydalarmconfigbtn.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPropertyAnimation>

namespace {

const char kBaseStyle[] = "border-radius: 10px;border: 0px;";

} // namespace

QString YdAlarmConfigBtn::trackStyle(bool on, bool enabled)
{
    const char *colour = on ? (enabled ? "background-color: rgba(51,97,211,255)" : "background-color: rgba(34,68,157,255)")
                            : (enabled ? "background-color: rgba(184,184,184,255)"
                                       : "background-color: rgba(136,136,136,255)");
    return QLatin1String(kBaseStyle) + QLatin1String(colour);
}

QString YdAlarmConfigBtn::knobStyle(bool enabled)
{
    return enabled ? QStringLiteral("border-radius: 8px;border: 0px;background-color: rgba(255,255,255,255);")
                   : QStringLiteral("border-radius: 8px;border: 0px;background-color: rgba(217,217,217,255);");
}

YdAlarmConfigBtn::YdAlarmConfigBtn(QWidget *parent)
    : QFrame(parent)
{
    setFixedSize(47, 20);
    setAttribute(Qt::WA_LayoutUsesWidgetRect);
    m_knob = new QLabel(this);
    m_knob->setStyleSheet(knobStyle(true));
    m_knob->setGeometry(knobRect(false));
    setStyleSheet(trackStyle(false, true));
    m_anim = new QPropertyAnimation(m_knob, "geometry", this);
    connect(m_anim, &QPropertyAnimation::finished, this, &YdAlarmConfigBtn::changeStatus);
}

// statusChange is emitted even when the value is the one already held, so a caller that wants a
// silent set has to block signals.
void YdAlarmConfigBtn::setStatus(bool on)
{
    m_status = on;
    changeStatus();
}

void YdAlarmConfigBtn::changeStatus()
{
    setStyleSheet(trackStyle(m_status, m_enabledLook));
    m_knob->setGeometry(knobRect(m_status));
    emit statusChange(m_status);
}

// The look is stored because changeStatus restyles the track later and needs it; setDisabled also
// keeps mouse presses from reaching the switch.
void YdAlarmConfigBtn::setBtnEnabled(bool enabled)
{
    m_enabledLook = enabled;
    m_knob->setStyleSheet(knobStyle(enabled));
    setStyleSheet(trackStyle(m_status, enabled));
    setDisabled(!enabled);
}

void YdAlarmConfigBtn::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    // A press during a slide reverses from wherever the knob is; the
    // interrupted slide announces nothing.
    if (m_anim->state() == QAbstractAnimation::Running) {
        const QSignalBlocker block(m_anim);
        m_anim->stop();
    }
    m_status = !m_status;
    // Starting at the present geometry lets a reversed slide continue without a jump. During the
    // slide getStatus already returns the new value, while the track colour changes only at the
    // end.
    m_anim->setStartValue(m_knob->geometry());
    m_anim->setEndValue(knobRect(m_status));
    m_anim->setDuration(100);
    m_anim->start();
}
