// The chart items of the statistics views: the value-axis rule, the axis
// texts at integer positions, the bar value labels and colours, and bar and
// line charts drawn offscreen and read back by their pixels.
#include "statistics_support.h"

#include "chartitems.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_grid.h>
#include <qwt_plot_marker.h>
#include <qwt_scale_div.h>
#include <qwt_scale_map.h>

#include <memory>

using namespace statisticstest;

namespace {

// In the positive rows the step is top divided by steps, and steps is the largest value over that
// step, rounded down, plus two. For 7 the step is 2, 7/2 gives 3, so 5 steps reach 10. For 1234
// the step is 200, 1234/200 gives 6, so 8 steps reach 1600. The tallest bar therefore always ends
// at least one full step under the top.
TEST(ChartValueScaleTest, TopAndStepsFollowTheLargestValue)
{
    // The pairs 20/21 and 100/101 sit on either side of a change of step: 2 becomes 5, and 10
    // becomes 20. Zero and negative input share the smallest scale, one step from 0 to 1, so an
    // axis never has an empty range.
    const struct {
        qint64 largest, top, steps;
    } cases[] = {
        {7, 10, 5},     {20, 24, 12},   {21, 30, 6},   {51, 70, 7},     {100, 120, 12},
        {101, 140, 7},  {1234, 1600, 8}, {0, 1, 1},    {-5, 1, 1},      {1, 4, 2},
        // Counts are unsigned 32-bit: the top of the largest one passes
        // the 32-bit range and must not wrap.
        {4294967295LL, 5000000000LL, 10},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.largest);
        const ChartValueScale s = chartValueScale(c.largest);
        EXPECT_EQ(s.top, c.top);
        EXPECT_EQ(s.steps, c.steps);
    }
    // An empty list counts as 0, which chartValueScale turns into the 0 to 1 axis, so a chart
    // without values needs no special case.
    EXPECT_EQ(largestValue({}), 0);
    EXPECT_EQ(largestValue({3, 9, 2}), 9);
}

// A position is moved to an integer by adding a half and rounding down. So 2.5 becomes 3 and reads
// "d", while -0.5 becomes 0 and reads "a", where std::round would give -1. Positions that land on
// -1 or on 4, one past the four labels, give empty text.
TEST(DistroScaleDrawTest, PositionsRoundHalvesUpToTheirLabel)
{
    DistroScaleDraw d({"a", "b", "c", "d"}, true);
    const struct {
        double at;
        const char *text;
    } cases[] = {{2.5, "d"}, {-0.5, "a"}, {-0.6, ""}, {0.49, "a"}, {1.5, "c"}, {3.4, "d"}, {3.5, ""}, {100, ""}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.at);
        EXPECT_EQ(d.textAt(c.at), QString::fromLatin1(c.text));
        // Qwt asks for label() when it draws, so the text must agree with textAt() at each
        // position, the empty ones included.
        EXPECT_EQ(d.label(c.at).text(), QString::fromLatin1(c.text));
    }
    EXPECT_EQ(d.label(1).color(), QColor(Qt::black));
    // The second argument picks the text colour: true gives black, false gives white.
    DistroScaleDraw white({"a"}, false);
    EXPECT_EQ(white.label(0).color(), QColor(255, 255, 255));
    // Ticks and backbone are off, labels stand left of their tick.
    EXPECT_EQ(d.tickLength(QwtScaleDiv::MajorTick), 0);
    EXPECT_FALSE(d.hasComponent(QwtAbstractScaleDraw::Backbone));
    EXPECT_EQ(d.labelAlignment(), Qt::Alignment(Qt::AlignLeft));
}

TEST(DistroScaleDrawTest, NumberedAxisLabelsEveryIntegerUpToTheTopWithoutAList)
{
    // The top here is 5000000000, so the axis has 5000000001 labels. The text has to be made from
    // the position on request, since a list of that many strings could not be held in memory. A
    // top cut to 32 bits would show up as 705032704.
    const qint64 top = chartValueScale(4294967295LL).top;
    std::unique_ptr<DistroScaleDraw> d(DistroScaleDraw::numbered(top, true));
    EXPECT_EQ(d->labelCount(), top + 1);
    EXPECT_EQ(d->textAt(0), "0");
    EXPECT_EQ(d->textAt(double(top)), QString::number(top));
    // Half the top is 2500000000, which is past the signed 32-bit range, so this fails if the
    // position goes through an int on its way to the text.
    EXPECT_EQ(d->textAt(double(top) / 2), QString::number(top / 2));
    EXPECT_EQ(d->textAt(double(top) + 1), "");
    EXPECT_EQ(d->textAt(-1), "");
}

// The label box starts 23 pixels above the bar and is 15 high, which leaves 8 free pixels between
// them. A bar at y 200 has its label from 177 up to 192.
TEST(ColumnSymbolTest, ValueLabelSitsAboveTheBarAndIsAtLeastFiftyWide)
{
    // A bar of width 46 is the turning point, as 46 + 4 is exactly 50. For the bar of width 20 the
    // left edge is 100 - (25 - 12) = 87. Both halves are integer divisions, so the centre can be a
    // pixel off.
    const struct {
        QRectF bar;
        QRect label;
    } cases[] = {
        // Wide bars: the label is 4 wider than the bar.
        {QRectF(100, 200, 80, 50), QRect(100, 177, 84, 15)},
        {QRectF(10.7, 40.2, 46, 10), QRect(10, 17, 50, 15)},
        // Narrow bars get 50 pixels around their centre.
        {QRectF(100, 200, 20, 50), QRect(100 - (25 - 24 / 2), 177, 50, 15)},
        {QRectF(300, 90, 1, 5), QRect(300 - (25 - 5 / 2), 67, 50, 15)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bar.width());
        const QRect l = selfColumnSymbol::labelRect(c.bar);
        EXPECT_EQ(l, c.label);
        EXPECT_GE(l.width(), 50);
        // Centred on the bar for the narrow ones.
        if (c.bar.width() < 46) {
            // Integer halving and QRect's own rounding of its centre shift the label a little. The
            // bar of width 20 has its centre at 110 and its label at 111, hence a tolerance
            // instead of equality.
            EXPECT_LE(std::abs(l.center().x() - int(c.bar.center().x())), 2);
        }
    }
}

TEST(MultiBarChartTest, BarsTakeTheirListColourOrTheGreyBeyondIt)
{
    selfMultiBarChart chart;
    chart.colours = {QColor(1, 2, 3), QColor(4, 5, 6)};
    // The outer index is the sample, a place on the x axis, and the inner one is the value within
    // it. Colours are taken by the inner index, so both samples start with the first colour.
    chart.values = {{7.9, 8.2, 9}, {4294967295.0}};
    chart.blackText = false;
    const struct {
        int sample, value;
        QColor colour;
        // The printed number is cut, not rounded: 7.9 prints as 7. Sample 3 does not exist in the
        // values and still gets a symbol, with 0 printed.
        qint64 printed;
    } cases[] = {{0, 0, QColor(1, 2, 3), 7}, {0, 1, QColor(4, 5, 6), 8}, {0, 2, QColor(240, 240, 240), 9},
                 {1, 0, QColor(1, 2, 3), 4294967295LL}, {3, 0, QColor(1, 2, 3), 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sample * 10 + c.value);
        // Each call hands back a new symbol that the caller has to delete, so the test holds it in
        // a unique_ptr.
        std::unique_ptr<QwtColumnSymbol> s(chart.specialSymbol(c.sample, c.value));
        auto *own = dynamic_cast<selfColumnSymbol *>(s.get());
        ASSERT_TRUE(own);
        EXPECT_EQ(own->colour(), c.colour);
        EXPECT_EQ(own->value(), c.printed);
        EXPECT_EQ(own->style(), QwtColumnSymbol::Box);
    }
}

// Stacked, a bar's parts keep their colours and its top part (the highest
// with a value) carries the whole bar's value; the parts below it write
// nothing, and an empty bar writes its 0 once.
TEST(MultiBarChartTest, AStackedBarWritesItsTotalAboveItsTopPart)
{
    selfMultiBarChart chart;
    chart.stacked = true;
    chart.colours = {QColor(1, 2, 3), QColor(4, 5, 6), QColor(7, 8, 9)};
    // The first bar adds up to 7 and its last part is empty, so the label belongs to index 1. In
    // the third bar the empty part lies in the middle and index 2 carries the 7. The bar of zeros
    // falls back to index 0.
    chart.values = {{3, 4, 0}, {0, 0, 0}, {2, 0, 5}};
    const struct {
        int sample, value;
        // An unlabelled part needs a value of its own, because 0 is a number that an empty bar
        // does print.
        qint64 printed;
    } cases[] = {{0, 0, selfColumnSymbol::kNoLabel}, {0, 1, 7}, {0, 2, selfColumnSymbol::kNoLabel},
                 {1, 0, 0}, {1, 1, selfColumnSymbol::kNoLabel},
                 {2, 0, selfColumnSymbol::kNoLabel}, {2, 2, 7}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sample * 10 + c.value);
        std::unique_ptr<QwtColumnSymbol> s(chart.specialSymbol(c.sample, c.value));
        auto *own = dynamic_cast<selfColumnSymbol *>(s.get());
        ASSERT_TRUE(own);
        EXPECT_EQ(own->colour(), chart.colours.at(c.value));
        EXPECT_EQ(own->value(), c.printed);
    }
}

class ChartDrawTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        plot = std::make_unique<QwtPlot>();
        plot->resize(640, 360);
        grid = statchart::setupPlot(plot.get(), "Counts", StatisticsLook());
    }
    // The chart items go before the plot. A QwtPlot deletes the items still attached to it unless
    // told otherwise, while an item deleted first detaches itself. Turning the order round could
    // free an item twice. Tests that make no bars or curve leave null pointers, which delete
    // accepts.
    void TearDown() override
    {
        delete bars;
        delete curve;
        statchart::deleteMarkers(markers);
        delete grid;
        plot.reset();
    }
    QImage canvasImage()
    {
        // The plot gets its final layout only once it is shown and its events are handled. rowOf()
        // and columnOf() use the canvas map, so they match the picture only when called after
        // canvasImage().
        plot->show();
        plot->replot();
        QCoreApplication::processEvents();
        return plot->canvas()->grab().toImage();
    }
    // Canvas pixel row of a value.
    int rowOf(double v) const { return int(plot->canvasMap(QwtPlot::yLeft).transform(v)); }
    int columnOf(double x) const { return int(plot->canvasMap(QwtPlot::xBottom).transform(x)); }

    std::unique_ptr<QwtPlot> plot;
    QwtPlotGrid *grid = nullptr;
    selfMultiBarChart *bars = nullptr;
    QwtPlotCurve *curve = nullptr;
    QList<QwtPlotMarker *> markers;
};

TEST_F(ChartDrawTest, BarsRiseToTheirValuesOnAScaledAxis)
{
    const StatisticsLook look;
    bars = statchart::makeBarChart(look);
    const QVector<qint64> values = {3, 7, 0, 5, 1};
    const QStringList labels = {"0", "1", "2", "3", "4"};
    statchart::buildBars(plot.get(), bars, values, labels, look);
    const ChartValueScale scale = chartValueScale(largestValue(values));

    // The axes: 0 to the top in its steps, the x axis over the labels.
    const QwtScaleDiv y = plot->axisScaleDiv(QwtPlot::yLeft);
    EXPECT_EQ(y.lowerBound(), 0);
    EXPECT_EQ(y.upperBound(), double(scale.top));
    // The largest value is 7, so the axis runs to 10 in 5 steps, with 6 major ticks at 0, 2, 4, 6,
    // 8 and 10. Ticks number one more than steps because both ends have one.
    EXPECT_EQ(y.ticks(QwtScaleDiv::MajorTick).size(), scale.steps + 1);
    EXPECT_EQ(plot->axisScaleDiv(QwtPlot::xBottom).upperBound(), labels.size() - 1);
    auto *xDraw = dynamic_cast<const DistroScaleDraw *>(plot->axisScaleDraw(QwtPlot::xBottom));
    ASSERT_TRUE(xDraw);
    EXPECT_EQ(xDraw->textAt(3), "3");
    auto *yDraw = dynamic_cast<const DistroScaleDraw *>(plot->axisScaleDraw(QwtPlot::yLeft));
    ASSERT_TRUE(yDraw);
    EXPECT_EQ(yDraw->labelCount(), scale.top + 1);
    EXPECT_EQ(bars->values.size(), values.size());

    const QImage img = canvasImage();
    saveShot(plot->grab(), "statistics_bar_chart.png");
    const QColor blue(0, 155, 255);
    for (int i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(i);
        const int x = columnOf(i);
        const int base = rowOf(0);
        // A zero bar has no height, so the column just above the axis must still show something
        // other than the bar colour.
        if (values[i] == 0) {
            EXPECT_NE(img.pixelColor(x, base - 3), blue);
            continue;
        }
        // Pixel rows grow downwards, so top + 2 lies inside the bar and top - 4 outside it. The
        // small offsets absorb rounding of the value's row, and 4 stays within the 8 free pixels
        // under the value label.
        const int top = rowOf(double(values[i]));
        // Filled from just below its top down to the axis, nothing just above.
        EXPECT_EQ(img.pixelColor(x, top + 2), blue);
        EXPECT_EQ(img.pixelColor(x, (top + base) / 2), blue);
        EXPECT_NE(img.pixelColor(x, top - 4), blue);
    }
    // Grid lines lie on the value axis' major ticks, between the bars.
    const int between = (columnOf(0) + columnOf(1)) / 2;
    for (double tick : y.ticks(QwtScaleDiv::MajorTick)) {
        // These two ticks are the bounds of the axis, so their lines fall on the edge of the
        // canvas.
        if (tick == 0 || tick == y.upperBound())
            continue;
        SCOPED_TRACE(tick);
        EXPECT_EQ(img.pixelColor(between, rowOf(tick)), QColor(204, 204, 204));
    }
    EXPECT_EQ(img.pixelColor(between, (rowOf(y.ticks(QwtScaleDiv::MajorTick)[0]) +
                                       rowOf(y.ticks(QwtScaleDiv::MajorTick)[1])) / 2),
              QColor(245, 246, 247));
}

TEST_F(ChartDrawTest, ABarOfAGivenIndexBeyondTheColourListIsGrey)
{
    StatisticsLook look;
    bars = statchart::makeBarChart(look);
    // The list is emptied after makeBarChart() and before buildBars(), so this also requires that
    // buildBars() does not fill it again.
    bars->colours.clear();
    statchart::buildBars(plot.get(), bars, {6}, {"0"}, look);
    const QImage img = canvasImage();
    EXPECT_EQ(img.pixelColor(columnOf(0), (rowOf(6) + rowOf(0)) / 2), selfMultiBarChart::fallbackColour());
}

TEST_F(ChartDrawTest, LineMarksEveryNonZeroValueAndReplacesOldMarks)
{
    StatisticsLook look;
    look.partnerVariant = true;
    curve = statchart::makeLineCurve();
    EXPECT_EQ(curve->title().text(), "Line Chart");
    statchart::buildLine(plot.get(), curve, markers, {4, 0, 9, 0, 2}, {"a", "b", "c", "d", "e"}, look);
    // Only 4, 9 and 2 get a mark, so the second mark is the one at x 2. The curve still holds all
    // five points, since it has to come down to the axis at the zeros.
    ASSERT_EQ(markers.size(), 3);
    EXPECT_EQ(markers[1]->value(), QPointF(2, 9));
    EXPECT_EQ(markers[1]->label().text(), "9");
    EXPECT_EQ(curve->dataSize(), 5u);
    EXPECT_EQ(curve->pen().color(), QColor(248, 48, 0));
    EXPECT_EQ(curve->pen().width(), 3);

    const QImage img = canvasImage();
    saveShot(plot->grab(), "statistics_line_chart.png");
    // The line passes through the point of the largest value.
    EXPECT_TRUE(nearColour(img, QPoint(columnOf(2), rowOf(9)), QColor(248, 48, 0), 3));

    // All zero: no marks, the axis from 0 to 1.
    statchart::buildLine(plot.get(), curve, markers, {0, 0}, {"a", "b"}, look);
    EXPECT_TRUE(markers.isEmpty());
    EXPECT_EQ(plot->axisScaleDiv(QwtPlot::yLeft).upperBound(), 1);
    EXPECT_EQ(plot->axisScaleDiv(QwtPlot::yLeft).ticks(QwtScaleDiv::MajorTick).size(), 2);
}

TEST(ChartLookTest, CanvasFollowsTheColourScheme)
{
    // The grey scheme wins over the dark one for the canvas and the title: with both set, the
    // canvas is the grey one and the title keeps an unset colour. The text colour looks at the
    // dark flag alone.
    const struct {
        bool grey, dark;
        QColor canvas;
        QColor title;
    } cases[] = {{false, false, QColor(245, 246, 247), QColor()},
                 {true, false, QColor(119, 119, 119), QColor()},
                 {false, true, QColor(83, 83, 83), QColor(221, 221, 221)},
                 {true, true, QColor(119, 119, 119), QColor()}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.canvas.name().toStdString());
        QwtPlot plot;
        StatisticsLook look;
        look.greyScheme = c.grey;
        look.darkScheme = c.dark;
        // The grid is declared after the plot and so is destroyed before it, while the plot it is
        // attached to still exists.
        std::unique_ptr<QwtPlotGrid> grid(statchart::setupPlot(&plot, "T", look));
        EXPECT_EQ(plot.canvasBackground().color(), c.canvas);
        EXPECT_EQ(plot.title().color(), c.title);
        EXPECT_EQ(plot.title().font().pixelSize(), 18);
        EXPECT_EQ(grid->majorPen().color(), QColor(204, 204, 204));
        EXPECT_EQ(look.blackText(), !c.dark);
    }
}

} // namespace
