/*
 * Draws a button by layering the three frames of a sprite, each with its own opacity. The state
 * machine built at construction writes those opacities through the o1 to o3 properties, whose
 * setters request a repaint, and paintEvent() reads them back. Both constructors and setImage()
 * feed the same image path and frame size, and the sprite is skipped while either is unset.
 */
#include "yd_push_button.h"

#include <QEventTransition>
#include <QPainter>
#include <QPixmap>
#include <QState>
#include <QStateMachine>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

YdPushButton::YdPushButton(const QString &imagePath, const QSize &frameSize, QWidget *parent)
    : QPushButton(parent), m_imagePath(imagePath), m_frameSize(frameSize)
{
    setFixedSize(frameSize);
    setFlat(true);
    setStyleSheet("background-color: rgba(255, 255, 255, 0);");
    buildStateMachine();
    setCursor(Qt::PointingHandCursor);
}

YdPushButton::YdPushButton(QWidget *parent)
    : QPushButton(parent)
{
    setFlat(true);
    setStyleSheet("background-color: rgba(255, 255, 255, 0);");
    buildStateMachine();
}

// Assigning properties on state entry keeps exactly one opacity at 1. start() enters the initial
// state only from the event loop, so the values set first cover a paint before that.
void YdPushButton::buildStateMachine()
{
    m_o1 = 1;
    m_o2 = 0;
    m_o3 = 0;
    m_machine = new QStateMachine(this);
    auto *normal = new QState(m_machine);
    auto *hover = new QState(m_machine);
    auto *pressed = new QState(m_machine);
    const struct { QState *state; double o1, o2, o3; } looks[] = {
        {normal, 1, 0, 0}, {hover, 0, 1, 0}, {pressed, 0, 0, 1}};
    for (const auto &look : looks) {
        look.state->assignProperty(this, "o1", look.o1);
        look.state->assignProperty(this, "o2", look.o2);
        look.state->assignProperty(this, "o3", look.o3);
    }
    // Pressed has no Leave edge: a press dragged off the button keeps its look until the release.
    const struct { QState *from; QEvent::Type event; QState *to; } edges[] = {
        {normal, QEvent::Enter, hover},
        {hover, QEvent::Leave, normal},
        {hover, QEvent::MouseButtonPress, pressed},
        {pressed, QEvent::MouseButtonRelease, hover}};
    for (const auto &edge : edges) {
        auto *transition = new QEventTransition(this, edge.event);
        transition->setTargetState(edge.to);
        edge.from->addTransition(transition);
    }
    m_machine->setInitialState(normal);
    m_machine->start();
}

void YdPushButton::setImage(const QString &imagePath, const QSize &frameSize, const QString &toolTip)
{
    setFixedSize(frameSize);
    m_frameSize = frameSize;
    m_imagePath = imagePath;
    if (!toolTip.isEmpty())
        setToolTip(toolTip);
    update();
}

void YdPushButton::paintEvent(QPaintEvent *event)
{
    if (!m_imagePath.isEmpty() && m_frameSize.isValid()) {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPixmap sprite(m_imagePath);
        const double opacities[] = {m_o1, m_o2, m_o3};
        for (int i = 0; i < 3; ++i) {
            painter.setOpacity(opacities[i]);
            // Frame i starts at i frame widths: with 30x20 frames, i = 2 reads x from 60 to 89. It
            // is scaled to the widget's current size.
            painter.drawPixmap(QRect(0, 0, width(), height()), sprite,
                               QRect(i * m_frameSize.width(), 0, m_frameSize.width(), m_frameSize.height()));
        }
    }
    // Then the button's text and focus. Not the style's pressed panel: it
    // would cover the pressed frame of the sprite.
    Q_UNUSED(event);
    // The sprite's painter went out of scope above, since a widget takes one active painter at a
    // time.
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    painter.drawControl(QStyle::CE_PushButtonLabel, option);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = style()->subElementRect(QStyle::SE_PushButtonFocusRect, &option, this);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}
