#include "ydswitchbtn.h"
#include "outside_text.h"

#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QStyle>

namespace {
const char *const kHover = "hover";
const char *const kSelected = "selected";
const char *const kPressed = "pressed";
} // namespace

const char *ydSwitchBtn::selectedLabelStyle() { return "color: #336ed3;"; }
const char *ydSwitchBtn::unselectedLabelStyle() { return "color: #9fc3d6;background-color: rgba(0, 0, 0, 0);"; }
const char *ydSwitchBtn::hoverLabelStyle() { return "color: #5c9ae0;background-color: rgba(0, 0, 0, 0);"; }
const char *ydSwitchBtn::leaveLabelStyle() { return "color: #9fc3dc;background-color: rgba(0, 0, 0, 0);"; }

ydSwitchBtn::ydSwitchBtn(QWidget *parent) : QFrame(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("ydSwitchBtn"));
    resize(155, 35);
    auto *grid = new QGridLayout(this);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("m_pLabName"));
    grid->addWidget(m_label, 0, 0);
    setProperty(kHover, false);
    setProperty(kSelected, false);
    setProperty(kPressed, false);
    m_selected = false;
    setSelected(false, false);
}

void ydSwitchBtn::setName(const QString &name)
{
    setPlainLabelText(m_label, name);
    m_name = name;
}

void ydSwitchBtn::setHoverColourMode(int on) { m_labelHover = on != 0; }

void ydSwitchBtn::updateBtnName(int total)
{
    if (isHidden())
        return;
    setPlainLabelText(m_label, QStringLiteral("%1[%2]").arg(m_name).arg(total));
}

void ydSwitchBtn::repolish()
{
    style()->unpolish(this);
    style()->polish(this);
    update();
}

void ydSwitchBtn::setSelected(bool selected, bool force)
{
    m_selected = selected;
    const bool shown = property(kSelected).toBool();
    if (selected) {
        if (shown && !force)
            return;
        setProperty(kSelected, true);
        m_label->setStyleSheet(QLatin1String(selectedLabelStyle()));
    } else {
        if (!shown && !force)
            return;
        setProperty(kSelected, false);
        m_label->setStyleSheet(QLatin1String(unselectedLabelStyle()));
    }
    repolish();
}

void ydSwitchBtn::enterEvent(QEvent *event)
{
    if (!m_labelHover) {
        if (property(kHover).toBool())
            return;
        setProperty(kHover, true);
    } else if (!m_selected) {
        m_label->setStyleSheet(QLatin1String(hoverLabelStyle()));
    }
    repolish();
    QFrame::enterEvent(event);
}

void ydSwitchBtn::leaveEvent(QEvent *event)
{
    if (!m_labelHover || m_selected) {
        if (!property(kHover).toBool())
            return;
        setProperty(kHover, false);
    } else {
        m_label->setStyleSheet(QLatin1String(leaveLabelStyle()));
    }
    repolish();
    QFrame::leaveEvent(event);
}

void ydSwitchBtn::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (property(kPressed).toBool())
        return;
    m_pressedInside = true;
    setProperty(kPressed, true);
    repolish();
    QFrame::mousePressEvent(event);
}

void ydSwitchBtn::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (!property(kPressed).toBool())
        return;
    setProperty(kPressed, false);
    repolish();
    QFrame::mouseReleaseEvent(event);
    if (m_pressedInside) {
        m_pressedInside = false;
        emit btnClicked();
    }
}
