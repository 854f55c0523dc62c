/*
 * Draws a push button's face from a style option, through the button's own style or, for a null
 * button, the application's.
 */
#include "rowbuttonpainter.h"

#include <QApplication>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>

void paintRowButton(QPainter *painter, QWidget *button, const QStyleOptionButton &option)
{
    if (!button) {
        QApplication::style()->drawControl(QStyle::CE_PushButton, &option, painter);
        return;
    }
    button->ensurePolished();
    button->style()->drawControl(QStyle::CE_PushButton, &option, painter, button);
}
