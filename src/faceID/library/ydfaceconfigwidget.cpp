#include "ydfaceconfigwidget.h"

#include "bounded_picture.h"
#include "language_text.h"
#include "ydpopupdialog.h"

#include <QAction>
#include <QCursor>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

namespace {
constexpr int kTextLocal = 739;
constexpr int kTextCaptured = 740;
} // namespace

ydFaceConfigWidget::ydFaceConfigWidget(QWidget *parent) : QWidget(parent)
{
    resize(134, 173);
    setAutoFillBackground(true);
    m_menu = new ydPopMenuWidget(this);
    QAction *local = m_menu->addAction(languageText(kTextLocal));
    local->setData(1);
    QAction *captured = m_menu->addAction(languageText(kTextCaptured));
    captured->setData(2);
    connect(local, &QAction::triggered, this, &ydFaceConfigWidget::getLocalPicture);
    connect(captured, &QAction::triggered, this, &ydFaceConfigWidget::getRemotePicture);
}

void ydFaceConfigWidget::setPicture(const QByteArray &bytes)
{
    m_picture = bytes;
    // Decoded here, once, rather than at each repaint.
    m_image = boundedpicture::read(bytes, "face picture of the group member");
    update();
}

void ydFaceConfigWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton)
        return;
    m_menu->popup(QCursor::pos());
}

void ydFaceConfigWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_image.isNull())
        painter.fillRect(rect(), palette().window());
    else
        painter.drawImage(rect(), m_image);
}
