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
class TextRecorderEngine final : public QPaintEngine {
public:
    TextRecorderEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    QList<PaintedText> texts;

    bool begin(QPaintDevice *) override
    {
        m_transform = QTransform();
        m_clip.reset();
        return true;
    }
    bool end() override { return true; }
    Type type() const override { return User; }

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

    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawPath(const QPainterPath &) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint *, int, PolygonDrawMode) override {}
    void drawRects(const QRectF *, int) override {}
    void drawRects(const QRect *, int) override {}
    void drawLines(const QLineF *, int) override {}
    void drawLines(const QLine *, int) override {}
    void drawEllipse(const QRectF &) override {}
    void drawPoints(const QPointF *, int) override {}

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

class TextRecorder final : public QPaintDevice {
public:
    explicit TextRecorder(const QSize &size) : m_size(size) {}
    QPaintEngine *paintEngine() const override { return &m_engine; }
    QList<PaintedText> texts() const { return m_engine.texts; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return m_size.width();
        case PdmHeight: return m_size.height();
        case PdmWidthMM: return m_size.width() * 254 / 960;
        case PdmHeightMM: return m_size.height() * 254 / 960;
        case PdmNumColors: return INT_MAX;
        case PdmDepth: return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    QSize m_size;
    mutable TextRecorderEngine m_engine;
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
    TextRecorder recorder(w->size());
    QWidgetPrivate *d = QWidgetPrivate::get(w);
    d->setRedirected(&recorder, QPoint());
    QPaintEvent event(w->rect());
    QCoreApplication::sendEvent(w, &event);
    d->restoreRedirected();
    return recorder.texts();
}

bool isLargeText(const QFont &font)
{
    const int pixels = QFontInfo(font).pixelSize();
    return pixels >= 24 || (pixels >= 19 && font.weight() >= QFont::Bold);
}

} // namespace walk
