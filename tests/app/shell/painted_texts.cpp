#include "painted_texts.h"

#include <QtWidgets/private/qwidget_p.h>

#include <QCoreApplication>
#include <QFontInfo>
#include <QOpenGLWidget>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainterPath>
#include <QRegion>
#include <QTextItem>
#include <QTransform>
#include <QWidget>

#include <climits>
#include <optional>

namespace walk {

namespace {

// Takes down the texts of a painting with the pen, font, transform and clip
// they were drawn with; every other drawing is left to the pixels.
class TextRecorderEngine final : public RecordingEngine {
public:
    QList<PaintedText> texts;

    bool begin(QPaintDevice *) override
    {
        m_transform = QTransform();
        m_clip.reset();
        return true;
    }

    void updateState(const QPaintEngineState &state) override
    {
        const QPaintEngine::DirtyFlags dirty = state.state();
        if (dirty & DirtyTransform)
            m_transform = state.transform();
        if (dirty & DirtyPen)
            m_pen = state.pen().color();
        if (dirty & DirtyFont)
            m_font = state.font();
        if (dirty & DirtyClipEnabled && !state.isClipEnabled())
            m_clip.reset();
        if (dirty & DirtyClipRegion)
            clipTo(state.clipOperation(), m_transform.map(state.clipRegion()));
        if (dirty & DirtyClipPath)
            clipTo(state.clipOperation(), QRegion(m_transform.map(state.clipPath()).boundingRect().toAlignedRect()));
    }

    void drawTextItem(const QPointF &p, const QTextItem &item) override
    {
        const QString text = item.text().trimmed();
        if (text.isEmpty())
            return;
        const QRectF logical(p.x(), p.y() - item.ascent(), item.width(), item.ascent() + item.descent());
        const QRect whole = m_transform.mapRect(logical).toAlignedRect();
        QRect rect = whole;
        if (m_clip)
            rect = (QRegion(rect) & *m_clip).boundingRect();
        if (rect.width() < 2 || rect.height() < 2)
            return;
        texts << PaintedText{text, rect, whole, m_pen, item.font()};
    }

private:
    void clipTo(Qt::ClipOperation op, const QRegion &region)
    {
        if (op == Qt::NoClip)
            m_clip.reset();
        else if (op == Qt::IntersectClip && m_clip)
            m_clip = *m_clip & region;
        else
            m_clip = region;
    }

    QTransform m_transform;
    QColor m_pen;
    QFont m_font;
    std::optional<QRegion> m_clip;
};

// A widget whose picture comes from a window or a surface of its own: a
// paint event sent to it draws nothing of what the operator sees.
bool paintsElsewhere(const QWidget *w)
{
    return w->testAttribute(Qt::WA_PaintOnScreen) || (w->internalWinId() && !w->isWindow()) ||
           qobject_cast<const QOpenGLWidget *>(w) || w->inherits("QQuickWidget");
}

} // namespace

QList<PaintedText> paintedTexts(QWidget *w)
{
    if (!w || paintsElsewhere(w) || w->width() < 1 || w->height() < 1)
        return {};
    RecordingDevice<TextRecorderEngine> recorder(w->size());
    QWidgetPrivate *d = QWidgetPrivate::get(w);
    d->setRedirected(&recorder, QPoint());
    QPaintEvent event(w->rect());
    QCoreApplication::sendEvent(w, &event);
    d->restoreRedirected();
    return recorder.engine().texts;
}

int recordingMetric(QPaintDevice::PaintDeviceMetric m, const QSize &size)
{
    switch (m) {
    case QPaintDevice::PdmWidth: return size.width();
    case QPaintDevice::PdmHeight: return size.height();
    case QPaintDevice::PdmWidthMM: return size.width() * 254 / 960;
    case QPaintDevice::PdmHeightMM: return size.height() * 254 / 960;
    case QPaintDevice::PdmNumColors: return INT_MAX;
    case QPaintDevice::PdmDepth: return 32;
    case QPaintDevice::PdmDpiX:
    case QPaintDevice::PdmDpiY:
    case QPaintDevice::PdmPhysicalDpiX:
    case QPaintDevice::PdmPhysicalDpiY: return 96;
    case QPaintDevice::PdmDevicePixelRatio: return 1;
    case QPaintDevice::PdmDevicePixelRatioScaled: return 1;
    }
    return 0;
}

bool isLargeText(const QFont &font)
{
    const int pixels = QFontInfo(font).pixelSize();
    return pixels >= 24 || (pixels >= 19 && font.weight() >= QFont::Bold);
}

} // namespace walk
