#include "logopicture.h"

#include "bounded_picture.h"

#include <QPainter>

LogoPicture::LogoPicture(QWidget *parent)
    : QWidget(parent)
{
}

void LogoPicture::setPicturePath(const QString &path)
{
    m_path = path;
    m_decoded = false;
    update();
}

void LogoPicture::setPictureBytes(const QByteArray &bytes)
{
    m_bytes = bytes;
    m_decoded = false;
    update();
}

void LogoPicture::paintEvent(QPaintEvent *)
{
    // Decoded at the first paint after a change, not at each repaint.
    if (!m_decoded) {
        m_decoded = true;
        m_image = !m_path.isEmpty() ? boundedpicture::readFile(m_path, "logo picture file")
                                    : boundedpicture::read(m_bytes, "logo picture");
    }
    if (m_image.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(rect(), m_image);
}
