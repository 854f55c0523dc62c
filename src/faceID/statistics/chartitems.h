#pragma once
// The Qwt pieces every statistics chart shares: the axis that prints texts at
// integer positions, the bar that prints its value above itself, the bar
// chart that colours its bars from a list, the value-axis rule and the
// standard plot and series set-up.

#include "statisticslook.h"

#include <QColor>
#include <QList>
#include <QStringList>
#include <QVector>

#include <qwt_column_symbol.h>
#include <qwt_plot_multi_barchart.h>
#include <qwt_scale_draw.h>

class QwtPlot;
class QwtPlotCurve;
class QwtPlotGrid;
class QwtPlotMarker;

// The value axis of a chart: 0 to `top` in `steps` major steps.
struct ChartValueScale {
    qint64 top = 1;
    qint64 steps = 1;
};
// The axis for a series whose largest value is `largest` (values up to the
// full unsigned 32-bit range: all arithmetic is 64-bit).
ChartValueScale chartValueScale(qint64 largest);
qint64 largestValue(const QVector<qint64> &values);

class DistroScaleDraw : public QwtScaleDraw {
public:
    DistroScaleDraw(const QStringList &labels, bool blackText);
    // The value axis "0", "1", ..., top. The texts are made when drawn, so a
    // top in the billions costs no memory.
    static DistroScaleDraw *numbered(qint64 top, bool blackText);

    QwtText label(double value) const override;

    // The text at the position `value` rounds to (halves upward), empty
    // outside the list.
    QString textAt(double value) const;
    qint64 labelCount() const { return m_numbered ? m_top + 1 : m_labels.size(); }

private:
    QStringList m_labels;
    bool m_blackText = true;
    bool m_numbered = false;
    qint64 m_top = 0;
};

class selfColumnSymbol : public QwtColumnSymbol {
public:
    // A bar that writes `value` above itself; kNoLabel writes nothing (a
    // lower part of a stacked bar).
    static constexpr qint64 kNoLabel = -1;
    selfColumnSymbol(qint64 value, const QColor &colour, bool blackText);

    void draw(QPainter *painter, const QwtColumnRect &rect) const override;

    // Where the value is written for a bar of `bar`: 15 high, 23 above the
    // bar's top, at least 50 wide around the bar's centre.
    static QRect labelRect(const QRectF &bar);
    qint64 value() const { return m_value; }
    QColor colour() const { return palette().color(QPalette::Window); }

private:
    qint64 m_value;
    bool m_blackText;
};

class selfMultiBarChart : public QwtPlotMultiBarChart {
public:
    selfMultiBarChart() = default;

    QList<QColor> colours;
    // A copy of the samples set on the chart (the value labels read it).
    QVector<QVector<double>> values;
    bool blackText = true;
    // The parts of a sample stacked on each other: the top part (the
    // highest with a value) carries the whole bar's value.
    bool stacked = false;

    // The bar colour of a value index beyond the colour list.
    static QColor fallbackColour() { return QColor(240, 240, 240); }

    QwtColumnSymbol *specialSymbol(int sampleIndex, int valueIndex) const override;
};

namespace statchart {

// The plot's title, palette, axes without backbone and ticks, the canvas of
// the colour scheme and the grid (returned, attached, owned by the caller).
QwtPlotGrid *setupPlot(QwtPlot *plot, const QString &title, const StatisticsLook &look);
// A bar chart built as every statistics tab builds it.
selfMultiBarChart *makeBarChart(const StatisticsLook &look);
// The line series, titled "Line Chart".
QwtPlotCurve *makeLineCurve();

// One value per x label position. The value axis follows chartValueScale,
// the x axis runs over the labels.
void buildBars(QwtPlot *plot, selfMultiBarChart *chart, const QVector<qint64> &values, const QStringList &xLabels,
               const StatisticsLook &look);
// One bar per x label position made of the parts of `parts` (one value per
// part, each part in the chart's colour of its place), stacked; the value
// axis follows the bars' totals.
void buildStackedBars(QwtPlot *plot, selfMultiBarChart *chart, const QVector<QVector<qint64>> &parts,
                      const QStringList &xLabels, const StatisticsLook &look);
// `markers` holds the value markers of the previous build: they are detached
// and deleted, and the new ones (one per non-zero value) take their place.
void buildLine(QwtPlot *plot, QwtPlotCurve *curve, QList<QwtPlotMarker *> &markers, const QVector<qint64> &values,
               const QStringList &xLabels, const StatisticsLook &look);
void deleteMarkers(QList<QwtPlotMarker *> &markers);

} // namespace statchart
