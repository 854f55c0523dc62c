/*
 * Turns lists of counts into Qwt bar, stacked-bar and line charts. A plot is prepared once by
 * setupPlot(); each build function then converts its values to samples, attaches the series and
 * ends in finishAxes(), which derives both axes and replots. For bars, the samples are also copied
 * into the chart, because specialSymbol() reads that copy while Qwt paints to decide each bar's
 * colour and the number above it. Samples and copy therefore have to change together, as
 * showSamples() does.
 */
#include "chartitems.h"

#include <QApplication>
#include <QPainter>
#include <QPen>

#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_grid.h>
#include <qwt_plot_layout.h>
#include <qwt_plot_marker.h>
#include <qwt_text.h>

#include <cmath>

// Divides by ten until at most two digits or 100 remain, picks a unit of 2, 5 or 10, and scales
// back. For 1234, m becomes 12 with p = 2, so steps = 12 / 2 + 2 = 8 and top = 2 * 8 * 100 = 1600,
// a step of 200. The two extra steps keep the top above the largest value, even after the digits
// lost in the division, and leave room for the number over the bar.
ChartValueScale chartValueScale(qint64 largest)
{
    qint64 m = largest > 0 ? largest : 0;
    int p = 0;
    while (m > 100) {
        m /= 10;
        ++p;
    }
    ChartValueScale s;
    // With no positive value the default axis of 0 to 1 in one step stays, so the division top /
    // steps in finishAxes() never meets a zero.
    if (m <= 0)
        return s;
    qint64 unit = 0;
    if (m <= 20) {
        s.steps = m / 2 + 2;
        unit = 2;
    } else if (m <= 50) {
        s.steps = m / 5 + 2;
        unit = 5;
    } else {
        s.steps = m / 10 + 2;
        unit = 10;
    }
    // The top can exceed 32 bits: 4294967295 reduces to 42 with p = 8, which gives 10 steps of 5
    // and a top of 5000000000.
    s.top = qint64(double(unit * s.steps) * std::pow(10.0, p));
    return s;
}

qint64 largestValue(const QVector<qint64> &values)
{
    // Starting at 0 makes an empty list, or one with negative values alone, yield 0.
    qint64 m = 0;
    for (qint64 v : values)
        m = qMax(m, v);
    return m;
}

// ---- DistroScaleDraw ----

DistroScaleDraw::DistroScaleDraw(const QStringList &labels, bool blackText) : m_labels(labels), m_blackText(blackText)
{
    // Zero tick lengths and no backbone leave just the texts of the axis visible.
    setTickLength(QwtScaleDiv::MinorTick, 0);
    setTickLength(QwtScaleDiv::MediumTick, 0);
    setTickLength(QwtScaleDiv::MajorTick, 0);
    enableComponent(QwtAbstractScaleDraw::Backbone, false);
    setLabelRotation(0);
    setLabelAlignment(Qt::AlignLeft);
}

// The caller owns the returned object until it hands it to a plot, which then deletes it with the
// axis.
DistroScaleDraw *DistroScaleDraw::numbered(qint64 top, bool blackText)
{
    auto *d = new DistroScaleDraw(QStringList(), blackText);
    d->m_numbered = true;
    d->m_top = top;
    return d;
}

QString DistroScaleDraw::textAt(double value) const
{
    const double r = std::floor(value + 0.5);
    // The finite test is needed for NaN, which would pass both range comparisons and then be
    // converted to an integer, which is undefined. A value of 2.5 reads position 3, -0.5 still
    // reads 0, and -0.6 gives an empty text.
    if (!std::isfinite(r) || r < 0 || r >= double(labelCount()))
        return QString();
    const qint64 i = qint64(r);
    return m_numbered ? QString::number(i) : m_labels.at(int(i));
}

QwtText DistroScaleDraw::label(double value) const
{
    QwtText t(textAt(value));
    t.setColor(m_blackText ? QColor(Qt::black) : QColor(255, 255, 255));
    return t;
}

// ---- selfColumnSymbol ----

selfColumnSymbol::selfColumnSymbol(qint64 value, const QColor &colour, bool blackText)
    : QwtColumnSymbol(QwtColumnSymbol::NoStyle), m_value(value), m_blackText(blackText)
{
    setLineWidth(0);
    setFrameStyle(QwtColumnSymbol::Plain);
    // The colour lives in the palette alone; colour() reads it back from the window role.
    setPalette(QPalette(colour));
    setStyle(QwtColumnSymbol::Box);
}

QRect selfColumnSymbol::labelRect(const QRectF &r)
{
    QRect l(int(r.left()), int(r.top() - 23), int(r.width() + 4), 15);
    // Widens a narrow label to 50 around its own middle. A bar at x = 100 with width 20 starts as
    // x 100, width 24, moves left by 25 - 12 = 13 to x 87 and then gets width 50. The move has to
    // come first, since it uses the old width.
    if (l.width() < 50) {
        l.moveLeft(l.x() - (25 - l.width() / 2));
        l.setWidth(50);
    }
    return l;
}

void selfColumnSymbol::draw(QPainter *painter, const QwtColumnRect &rect) const
{
    painter->save();
    QwtColumnSymbol::draw(painter, rect);
    if (m_value == kNoLabel) {
        painter->restore();
        return;
    }
    const QRect l = labelRect(rect.toRect());
    painter->setPen(m_blackText ? QColor(Qt::black) : QColor(Qt::white));
    painter->setBrush(Qt::black);
    painter->drawText(l, Qt::AlignTop | Qt::AlignHCenter, QStringLiteral("%1").arg(m_value));
    painter->restore();
}

// ---- selfMultiBarChart ----

QwtColumnSymbol *selfMultiBarChart::specialSymbol(int sampleIndex, int valueIndex) const
{
    // Qwt asks for a symbol for each bar it paints and deletes it afterwards, so each call has to
    // return a new object and never a shared one.
    const QColor colour = valueIndex >= 0 && valueIndex < colours.size() ? colours.at(valueIndex) : fallbackColour();
    qint64 v = 0;
    const bool known = sampleIndex >= 0 && sampleIndex < values.size() && valueIndex >= 0 &&
                       valueIndex < values.at(sampleIndex).size();
    if (known && stacked) {
        // The whole bar's value above its top part; zero parts have no height.
        const QVector<double> &parts = values.at(sampleIndex);
        // Finds the highest part with a value. Parts 3, 5, 0 give top = 1, so index 1 is labelled
        // 8 and the others get no label. When all parts are zero, top stays -1 and index 0 carries
        // the label 0.
        int top = -1;
        for (int i = 0; i < parts.size(); ++i)
            if (parts.at(i) != 0)
                top = i;
        if (valueIndex != top && !(top < 0 && valueIndex == 0))
            return new selfColumnSymbol(selfColumnSymbol::kNoLabel, colour, blackText);
        for (double part : parts)
            v += qint64(part);
    } else if (known) {
        v = qint64(values.at(sampleIndex).at(valueIndex));
    }
    return new selfColumnSymbol(v, colour, blackText);
}

// ---- standard set-up ----

namespace statchart {

namespace {

void finishAxes(QwtPlot *plot, const QVector<qint64> &values, const QStringList &xLabels, bool blackText)
{
    const ChartValueScale scale = chartValueScale(largestValue(values));
    // The division is exact, because top is steps times a power-of-ten multiple of the unit; the
    // last major step thus falls on the top.
    plot->setAxisScale(QwtPlot::yLeft, 0, double(scale.top), double(scale.top / scale.steps));
    plot->setAxisScaleDraw(QwtPlot::yLeft, DistroScaleDraw::numbered(scale.top, blackText));
    // Positions run from 0 to the last label's index; qMax keeps the range at 0 to 0 when there
    // are no labels.
    plot->setAxisScale(QwtPlot::xBottom, 0, qMax(0, xLabels.size() - 1), 1);
    plot->setAxisScaleDraw(QwtPlot::xBottom, new DistroScaleDraw(xLabels, blackText));
    plot->plotLayout()->setAlignCanvasToScales(false);
    for (int axis = 0; axis < QwtPlot::axisCnt; ++axis)
        plot->plotLayout()->setCanvasMargin(5, axis);
    plot->updateAxes();
    plot->updateCanvasMargins();
    plot->replot();
}

// The bars' samples on the chart and in its copy, the canvas of the colour
// scheme and the axes for bars up to the largest of `heights`.
void showSamples(QwtPlot *plot, selfMultiBarChart *chart, const QVector<QVector<double>> &samples,
                 const QVector<qint64> &heights, const QStringList &xLabels, const StatisticsLook &look)
{
    // Both copies are set before finishAxes() replots, so the labels match the bars being drawn.
    chart->setSamples(samples);
    chart->values = samples;
    if (look.greyScheme)
        plot->setCanvasBackground(QColor(119, 119, 119));
    else if (look.darkScheme)
        plot->setCanvasBackground(QColor(83, 83, 83));
    finishAxes(plot, heights, xLabels, look.blackText());
}

} // namespace

QwtPlotGrid *setupPlot(QwtPlot *plot, const QString &title, const StatisticsLook &look)
{
    QwtText t(title);
    QFont font(QApplication::font().family());
    font.setWeight(75);
    font.setPixelSize(18);
    t.setFont(font);
    plot->setAxisTitle(QwtPlot::xBottom, QString());
    plot->setAxisTitle(QwtPlot::yLeft, QString());
    plot->setPalette(QPalette(Qt::white));
    for (int axis : {int(QwtPlot::xBottom), int(QwtPlot::yLeft)}) {
        plot->axisScaleDraw(axis)->enableComponent(QwtAbstractScaleDraw::Backbone, false);
        plot->axisScaleDraw(axis)->enableComponent(QwtAbstractScaleDraw::Ticks, false);
    }
    // The grey scheme is tested first and wins when both flags are set.
    if (look.greyScheme) {
        plot->canvas()->setPalette(QPalette(QColor(119, 119, 119)));
    } else if (look.darkScheme) {
        plot->canvas()->setPalette(QPalette(QColor(102, 102, 102)));
        plot->setCanvasBackground(QColor(83, 83, 83));
        plot->setPalette(QPalette(QColor(102, 102, 102)));
        t.setColor(QColor(221, 221, 221));
    } else {
        plot->canvas()->setPalette(QPalette(QColor(245, 246, 247)));
    }
    // The plot takes a copy of the text, so font and colour have to be set on it before this call.
    plot->setTitle(t);
    auto *grid = new QwtPlotGrid;
    grid->setPen(QPen(QColor(204, 204, 204), 0, Qt::SolidLine));
    grid->attach(plot);
    return grid;
}

selfMultiBarChart *makeBarChart(const StatisticsLook &look)
{
    auto *chart = new selfMultiBarChart;
    chart->setTitle(QString());
    chart->setLayoutPolicy(QwtPlotAbstractBarChart::AutoAdjustSamples);
    chart->setSpacing(20);
    chart->setMargin(5);
    // One colour serves plain bars. A stacked chart needs an entry for each part, or the parts
    // from index 1 on are drawn in fallbackColour().
    chart->colours = {look.seriesColour()};
    chart->blackText = look.blackText();
    return chart;
}

QwtPlotCurve *makeLineCurve() { return new QwtPlotCurve(QStringLiteral("Line Chart")); }

void buildBars(QwtPlot *plot, selfMultiBarChart *chart, const QVector<qint64> &values, const QStringList &xLabels,
               const StatisticsLook &look)
{
    chart->attach(plot);
    chart->setSymbol(0, new selfColumnSymbol(0, QColor(0, 155, 255), look.blackText()));
    QVector<QVector<double>> samples;
    samples.reserve(values.size());
    for (qint64 v : values)
        samples.append(QVector<double>{double(v)});
    showSamples(plot, chart, samples, values, xLabels, look);
}

void buildStackedBars(QwtPlot *plot, selfMultiBarChart *chart, const QVector<QVector<qint64>> &parts,
                      const QStringList &xLabels, const StatisticsLook &look)
{
    chart->attach(plot);
    // This flag chooses the labels while the style below makes Qwt pile up the parts; both have to
    // be set, or the totals would stand on bars drawn side by side.
    chart->stacked = true;
    chart->setStyle(QwtPlotMultiBarChart::Stacked);
    QVector<QVector<double>> samples;
    QVector<qint64> totals;
    samples.reserve(parts.size());
    // The axis has to follow the height of the whole pile: bars of 3 + 5 and 2 + 0 give totals 8
    // and 2, and the axis goes to 12.
    for (const QVector<qint64> &bar : parts) {
        QVector<double> sample;
        qint64 total = 0;
        for (qint64 v : bar) {
            sample.append(double(v));
            total += v;
        }
        samples.append(sample);
        totals.append(total);
    }
    showSamples(plot, chart, samples, totals, xLabels, look);
}

// By default a plot deletes its attached items when it is destroyed, so this has to run while the
// plot still exists. Clearing the list afterwards leaves no dangling pointers for the next build.
void deleteMarkers(QList<QwtPlotMarker *> &markers)
{
    for (QwtPlotMarker *m : markers) {
        m->detach();
        delete m;
    }
    markers.clear();
}

void buildLine(QwtPlot *plot, QwtPlotCurve *curve, QList<QwtPlotMarker *> &markers, const QVector<qint64> &values,
               const QStringList &xLabels, const StatisticsLook &look)
{
    curve->setRenderHint(QwtPlotItem::RenderAntialiased, true);
    curve->setLegendAttribute(QwtPlotCurve::LegendShowLine, true);
    curve->setPen(look.seriesColour(), 3);
    curve->attach(plot);
    deleteMarkers(markers);
    QVector<QPointF> points;
    points.reserve(values.size());
    for (int i = 0; i < values.size(); ++i) {
        points.append(QPointF(i, double(values.at(i))));
        // A zero stays a point of the line but gets no marker, so `markers` can be shorter than
        // `values`.
        if (values.at(i) == 0)
            continue;
        auto *m = new QwtPlotMarker;
        m->setValue(i, double(values.at(i)));
        // Six significant digits: 123456 is written in full, 1234567 as 1.23457e+06.
        m->setLabel(QwtText(QString::number(double(values.at(i)), 'g', 6)));
        m->setLabelAlignment(Qt::AlignTop | Qt::AlignHCenter);
        m->attach(plot);
        markers.append(m);
    }
    curve->setSamples(points);
    finishAxes(plot, values, xLabels, look.blackText());
}

} // namespace statchart
