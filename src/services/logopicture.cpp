#include "logopicture.h"

#include <QImage>
#include <QPainter>

LogoPicture::LogoPicture(QWidget *parent)
    : QWidget(parent)
{
}

void LogoPicture::setPicturePath(const QString &path)
{
    m_path = path;
    update();
}

void LogoPicture::setPictureBytes(const QByteArray &bytes)
{
    m_bytes = bytes;
    update();
}

void LogoPicture::paintEvent(QPaintEvent *)
{
    QImage img;
    if (!m_path.isEmpty())
        img.load(m_path);
    else if (!m_bytes.isEmpty())
        img.loadFromData(m_bytes);
    if (img.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(rect(), img);
}
