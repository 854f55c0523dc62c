#include "ydfacepicwidget.h"

#include "bounded_picture.h"
#include "skin_paths.h"

#include <QPainter>
#include <QRect>
#include <QSizeF>

YdFacePicWidget::YdFacePicWidget(QWidget *parent)
    : QWidget(parent)
{
}

void YdFacePicWidget::setPicData(const QByteArray &bytes)
{
    m_bytes = bytes;
    m_decoded = false;
    update();
}

void YdFacePicWidget::setPicPath(const QString &path)
{
    m_path = path;
    m_decoded = false;
    update();
}

const QImage &YdFacePicWidget::picture()
{
    // Decoded at the first paint after a change and kept: a repaint (each
    // resize, each alarm row passing over it) must not decode again. What is
    // kept is at most twice the size painted: a card paints a camera's
    // picture at a tenth of its side, and two hundred cards kept whole took
    // most of a gigabyte. Grown past that, the widget decodes again.
    const QSize shown = (QSizeF(size()) * devicePixelRatioF()).toSize();
    if (m_decoded && m_keptFor.isValid() && (shown.width() > m_keptFor.width() || shown.height() > m_keptFor.height()))
        m_decoded = false;
    if (!m_decoded) {
        m_decoded = true;
        m_keptFor = shown.isEmpty() ? QSize() : shown * 2;
        const boundedpicture::Result r =
            !m_path.isEmpty() ? boundedpicture::decodeFile(m_path, "alarm picture file", nullptr, m_keptFor)
                              : boundedpicture::decode(m_bytes, "alarm picture", nullptr, m_keptFor);
        m_image = r.image;
        // A picture that fitted whole needs no second decode when the
        // widget grows.
        if (!r.ok() || r.image.size() == r.claimedSize)
            m_keptFor = QSize();
    }
    return m_image;
}

namespace {
bool g_blackEmptyPicture = false;
}

void YdFacePicWidget::setBlackEmptyPicture(bool on) { g_blackEmptyPicture = on; }

QColor YdFacePicWidget::emptyPictureColour() { return g_blackEmptyPicture ? QColor(Qt::black) : QColor(18, 27, 35); }

void YdFacePicWidget::paintEvent(QPaintEvent *)
{
    const QImage &image = picture();
    QPainter p(this);
    if (!image.isNull())
        p.drawImage(rect(), image);
    if (!m_playMark)
        return;
    if (m_bytes.isEmpty()) {
        p.fillRect(rect(), emptyPictureColour());
        return;
    }
    // Bytes that were refused or did not decode show the empty picture under
    // the play button, as no bytes would.
    if (image.isNull())
        p.fillRect(rect(), emptyPictureColour());
    const QImage button(imagePath(QStringLiteral("file/video_playBtn"), true, QStringLiteral("png")));
    if (!button.isNull())
        p.drawImage(QRect(width() / 2 - 19, height() / 2 - 19, 38, 38), button);
}
