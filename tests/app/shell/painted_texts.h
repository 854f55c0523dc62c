#pragma once
// The texts a widget paints, as its own paint event draws them: labels and
// buttons through the style, the cells of an item view through their
// delegates, a chart's value labels, the links of a rich text. Each comes
// with where it lands in the widget (after the painter's transform and
// clip), its pen and its font, so that the walk can read it on the grabbed
// window whatever drew it.

#include <QColor>
#include <QFont>
#include <QList>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QRect>
#include <QString>

class QWidget;

namespace walk {

struct PaintedText {
    QString text;
    QRect rect;     // in the widget's coordinates, cut to the painter's clip
    QRect whole;    // where the whole text would lie, before any clip
    QColor pen;
    QFont font;
};

// The texts `w` itself paints (its children paint their own), from a paint
// event sent to it with its painting redirected to a recorder. Widgets that
// paint through a window of their own (video, GL) give none.
QList<PaintedText> paintedTexts(QWidget *w);

// A paint engine that draws nothing: a recorder of what a painting shows
// takes down the drawings it overrides.
class RecordingEngine : public QPaintEngine {
public:
    RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &) override {}
    Type type() const override { return User; }
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawTextItem(const QPointF &, const QTextItem &) override {}
    void drawPath(const QPainterPath &) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint *, int, PolygonDrawMode) override {}
    void drawRects(const QRectF *, int) override {}
    void drawRects(const QRect *, int) override {}
    void drawLines(const QLineF *, int) override {}
    void drawLines(const QLine *, int) override {}
    void drawEllipse(const QRectF &) override {}
    void drawPoints(const QPointF *, int) override {}
};

// The measures of a recording device of `size` (96 dots per inch).
int recordingMetric(QPaintDevice::PaintDeviceMetric m, const QSize &size);

// A paint device of a widget's size whose painting goes to an engine of its
// own (`Engine`: a recorder of what the painting shows).
template <class Engine>
class RecordingDevice final : public QPaintDevice {
public:
    explicit RecordingDevice(const QSize &size) : m_size(size) {}
    QPaintEngine *paintEngine() const override { return &m_engine; }
    Engine &engine() const { return m_engine; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        return m == PdmDevicePixelRatioScaled ? int(devicePixelRatioFScale()) : recordingMetric(m, m_size);
    }

private:
    QSize m_size;
    mutable Engine m_engine;
};

// True for a text large enough to read at a lower contrast: 18 points, or
// 14 points bold (24 and about 19 pixels on a screen of 96 dots per inch).
bool isLargeText(const QFont &font);

} // namespace walk
