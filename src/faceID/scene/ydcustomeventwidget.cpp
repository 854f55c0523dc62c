#include "ydcustomeventwidget.h"

#include <QCloseEvent>

ydCustomEventWidget::ydCustomEventWidget(QWidget *parent, Qt::WindowFlags flags) : QWidget(parent, flags) {}

void ydCustomEventWidget::closeEvent(QCloseEvent *event)
{
    event->ignore();
    hide();
}
