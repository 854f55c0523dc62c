// The pie chart of the statistics views: slice spans and the legend beside
// the pie, its place in the widget, what a repaint shows by its pixels, and
// the Total / Average modes with the owner's averages.
#include "statistics_support.h"

#include "model_settings.h"
#include "ydhollowpiechart.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

using namespace statisticstest;

namespace {

using Values = QMap<quint64, double>;

class PieChartTest : public ::testing::Test {
protected:
    // The shared body of the repaint test, run once per style sheet. It returns void because the
    // ASSERT macros need that, and a failed ASSERT leaves only this call, so the caller still goes
    // on and resets the sheet.
    static void repaintDrawsSlicesAndLegendInKeyOrder();
    static void SetUpTestSuite()
    {
        // Runs once, before the first test of the suite. The captions of the form are compared
        // with languageText later on.
        loadTexts();
        // QSignalSpy records signal arguments by their meta type, and getAverage carries this map.
        qRegisterMetaType<QMap<quint64, double>>();
    }
};

TEST_F(PieChartTest, SlicesShareTheCircleByTheirTruncatedCounts)
{
    // Spans are in sixteenths of a degree, 5760 to the full circle. Counts 3 and 1 give 5760 * 3 /
    // 4 = 4320 and then 1440, starting where the first slice ends. In the third case 2.9, 0.7 and
    // 2.2 are cut to 2, 0 and 2, so the shares are taken of 4, and key 1 gets no slice at all.
    const struct {
        Values values;
        QList<QPair<int, int>> slices; // start, span
    } cases[] = {
        {{{0, 3}, {1, 1}}, {{0, 4320}, {4320, 1440}}},
        {{{0, 1}, {1, 1}, {2, 1}}, {{0, 1920}, {1920, 1920}, {3840, 1920}}},
        // Fractions below 1 draw nothing; the others share the circle.
        {{{0, 2.9}, {1, 0.7}, {2, 2.2}}, {{0, 2880}, {2880, 2880}}},
        // A key order, not an insertion order.
        {{{9, 1}, {2, 3}}, {{0, 4320}, {4320, 1440}}},
    };
    for (const auto &c : cases) {
        ydHollowPieChart chart;
        // The total passed here is 0 and the slices still share the circle: their spans come from
        // the values alone.
        chart.setPieData(c.values, 0, true);
        // The layout is worked out for a given rectangle, so the chart need not be shown or
        // resized.
        const auto layout = chart.layoutFor(QRect(0, 0, 400, 300));
        ASSERT_EQ(layout.slices.size(), c.slices.size());
        int covered = 0;
        for (int i = 0; i < c.slices.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(layout.slices[i].start, c.slices[i].first);
            EXPECT_EQ(layout.slices[i].span, c.slices[i].second);
            EXPECT_FALSE(layout.slices[i].disc);
            covered += layout.slices[i].span;
        }
        // An upper limit: spans adding up to more than the circle would overlap.
        EXPECT_LE(covered, 5760);
    }
}

TEST_F(PieChartTest, NothingToShareShowsTheGreyDiscAndOneLegendLine)
{
    ydHollowPieChart chart;
    // A single count of zero leaves nothing to divide by, so one full grey disc stands in for the
    // slices while the legend keeps its line.
    chart.setPieData({{0, 0.0}}, 0, true);
    const auto layout = chart.layoutFor(QRect(0, 0, 400, 300));
    ASSERT_EQ(layout.slices.size(), 1);
    EXPECT_TRUE(layout.slices[0].disc);
    EXPECT_EQ(layout.slices[0].colour, ydHollowPieChart::emptyColour());
    EXPECT_EQ(layout.slices[0].span, 5760);
    ASSERT_EQ(layout.legend.size(), 1);
    // The label shows the key plus one, with the count in brackets, so key 0 reads as 1.
    EXPECT_EQ(layout.legend[0].text, "1(0)");

    // An empty map changes nothing.
    chart.setPieData({}, 5, true);
    // The call with the empty map is ignored as a whole: the earlier values stay, and the total
    // stays 0 instead of becoming 5.
    EXPECT_EQ(chart.values(), Values({{0, 0.0}}));
    EXPECT_EQ(chart.total(), 0);
}

TEST_F(PieChartTest, PieAndLegendArePlacedByTheWidgetWidth)
{
    // The diameter steps from 200 to 300 at a width of 500. Without a legend the pie is centred.
    // With one it moves left to make room: from 500 on, a quarter of the free width lies before
    // it, (600 - 300) / 4 = 75, and below that an eighth, (499 - 200) / 8 = 37 rounded down. The
    // last two cases sit on either side of the step.
    const struct {
        int width;
        bool legend;
        QRect pie;
    } cases[] = {{400, true, QRect(25, 50, 200, 200)},  {600, true, QRect(75, 0, 300, 300)},
                 {400, false, QRect(100, 50, 200, 200)}, {600, false, QRect(150, 0, 300, 300)},
                 {499, true, QRect(37, 50, 200, 200)},   {500, true, QRect(50, 0, 300, 300)}};
    for (const auto &c : cases) {
        // Width and legend flag in one number: 4991 is a width of 499 with the legend.
        SCOPED_TRACE(c.width * 10 + c.legend);
        ydHollowPieChart chart;
        chart.setLegendVisible(c.legend);
        chart.setPieData({{0, 2}, {1, 5}}, 0, true);
        const auto layout = chart.layoutFor(QRect(0, 0, c.width, 300));
        EXPECT_EQ(layout.pie, c.pie);
        EXPECT_EQ(layout.legend.size(), c.legend ? 2 : 0);
    }
}

TEST_F(PieChartTest, RepaintDrawsSlicesAndLegendInKeyOrder)
{
    // Bare, and under a skin whose sheet gives every widget a ground of its
    // own (the dark skin's first rule): the pie is still what shows.
    for (const char *sheet : {"", "QWidget { background-color: #1e2522; color: #e6ece9; }"}) {
        SCOPED_TRACE(sheet);
        // The sheet is set on the application, so it reaches the chart that the helper creates
        // afterwards.
        qApp->setStyleSheet(QLatin1String(sheet));
        repaintDrawsSlicesAndLegendInKeyOrder();
    }
    // The sheet would outlive this test and could change the palettes and colours that later tests
    // in the same process compare.
    qApp->setStyleSheet(QString());
}

void PieChartTest::repaintDrawsSlicesAndLegendInKeyOrder()
{
    ydHollowPieChart chart;
    // Colours are handed out by position in key order, not by key: key 1 takes the first and key 5
    // the second. The third is left over with two slices.
    const QList<QColor> colours = {QColor(220, 30, 30), QColor(30, 60, 220), QColor(250, 200, 0)};
    chart.setColors(colours);
    chart.m_sliceWord = "G";
    chart.setTitle("Enter");
    chart.resize(400, 300);
    // The keys are given in descending order on purpose; QMap sorts them, so key 1 comes first.
    chart.setPieData({{5, 1}, {1, 3}}, 4, true);
    chart.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
    const QImage img = chart.grab().toImage();
    saveShot(chart.grab(), "statistics_pie_chart.png");
    const auto layout = chart.layoutFor(chart.rect());
    // Samples are taken at 0.6 of the radius, away from both the centre and the rim. The sine is
    // subtracted because y grows downwards while the angles run counter-clockwise. With the pie at
    // (25, 50) and 200 wide, the centre is (125, 150) and r is 60, so 45 degrees lands on (167,
    // 107).
    const QPointF centre = QRectF(layout.pie).center();
    const double r = layout.pie.width() / 2.0 * 0.6;
    const auto at = [&](double degrees) {
        const double a = degrees * 3.14159265358979 / 180;
        return QPoint(int(centre.x() + r * std::cos(a)), int(centre.y() - r * std::sin(a)));
    };
    // Key 1 (3 of 4) spans 0..270 degrees counter-clockwise, key 5 the rest.
    EXPECT_TRUE(closeTo(img.pixelColor(at(45)), colours[0], 4));
    EXPECT_TRUE(closeTo(img.pixelColor(at(200)), colours[0], 4));
    EXPECT_TRUE(closeTo(img.pixelColor(at(315)), colours[1], 4));
    // Legend swatches one under the other in key order, with their labels.
    ASSERT_EQ(layout.legend.size(), 2);
    // The slice word, the key plus one and the count: key 1 with 3 becomes G2(3).
    EXPECT_EQ(layout.legend[0].text, "G2(3)");
    EXPECT_EQ(layout.legend[1].text, "G6(1)");
    EXPECT_LT(layout.legend[0].swatch.y(), layout.legend[1].swatch.y());
    EXPECT_TRUE(closeTo(img.pixelColor(layout.legend[0].swatch.center()), colours[0], 2));
    EXPECT_TRUE(closeTo(img.pixelColor(layout.legend[1].swatch.center()), colours[1], 2));
    // The title label in the corner, the buttons in the other.
    EXPECT_EQ(chart.form().m_pLabTitle->pos(), QPoint(5, 0));
    EXPECT_EQ(chart.form().m_widget->geometry().bottomRight(), chart.form().m_pPieChart->rect().bottomRight());
    // A point at the left edge, outside the pie, must keep the chart's own ground. The sheet's
    // #1e2522 is (30, 37, 34), which differs by 5 or 6 in each channel, so a tolerance of 2 tells
    // them apart.
    EXPECT_TRUE(closeTo(img.pixelColor(2, img.height() / 2), QColor(24, 32, 40), 2));
}

// A chart without a title (the face statistics' pie) shows no empty title
// label over the pie; a title brings the label back.
TEST_F(PieChartTest, TheTitleLabelShowsOnlyWithATitle)
{
    ydHollowPieChart chart;
    chart.resize(400, 300);
    chart.setPieData({{1, 2}}, 2, true);
    // isVisible is true only when the parents are shown too, so the chart has to be on screen
    // before the titles are changed.
    chart.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
    const struct {
        const char *title;
        bool shown;
    } cases[] = {{"", false}, {"Enter", true}, {"", false}};
    for (const auto &c : cases) {
        chart.setTitle(c.title);
        EXPECT_EQ(chart.form().m_pLabTitle->isVisible(), c.shown) << "title \"" << c.title << "\"";
        EXPECT_EQ(chart.form().m_pLabTitle->text(), QString(c.title));
    }
}

TEST_F(PieChartTest, AverageModeAsksTheOwnerAndShowsWhatItHandsBack)
{
    ydHollowPieChart chart;
    QSignalSpy asked(&chart, &ydHollowPieChart::getAverage);
    Values askedFor;
    // Plays the owner: it divides the counts by the total and hands the averages back from within
    // the signal. The map arrives by value, so dividing it leaves askedFor with the original
    // counts. Passing false marks the values as a result to show; the stored counts stay as they
    // are and no further request follows, which would otherwise call this handler again without
    // end.
    QObject::connect(&chart, &ydHollowPieChart::getAverage, &chart, [&chart, &askedFor](Values v, double total) {
        askedFor = v;
        for (auto it = v.begin(); it != v.end(); ++it)
            it.value() = it.value() / total;
        chart.setPieData(v, total, false);
    });
    const Values counts{{0, 30}, {1, 60}};
    chart.setPieData(counts, 3, true);
    EXPECT_EQ(asked.count(), 0); // Total is checked
    EXPECT_EQ(chart.values(), counts);

    // The connection is direct, so the averages, 30 / 3 = 10 and 60 / 3 = 20, are in place when
    // click returns.
    chart.form().m_pBtnAverage->click();
    ASSERT_EQ(asked.count(), 1);
    EXPECT_EQ(askedFor, counts);
    EXPECT_EQ(asked.last().at(1).toDouble(), 3);
    EXPECT_EQ(chart.values(), Values({{0, 10}, {1, 20}}));
    EXPECT_EQ(chart.storedValues(), counts);

    // New counts in average mode are averaged at once.
    chart.setPieData({{0, 9}}, 3, true);
    EXPECT_EQ(asked.count(), 2);
    EXPECT_EQ(chart.values(), Values({{0, 3}}));

    // Going back to Total takes the 9 from the stored counts, not the displayed 3, and needs no
    // request to the owner.
    chart.form().m_pBtnTotal->click();
    EXPECT_EQ(chart.values(), Values({{0, 9}}));
    EXPECT_EQ(asked.count(), 2);
}

TEST_F(PieChartTest, AverageOnlyShowsStoredValuesAndAsksNothing)
{
    ydHollowPieChart chart;
    QSignalSpy asked(&chart, &ydHollowPieChart::getAverage);
    chart.showAverageOnly();
    // The chart is not shown in this test, so isVisible would be false for any of its parts;
    // isHidden tells whether the button itself was hidden.
    EXPECT_TRUE(chart.form().m_pBtnTotal->isHidden());
    EXPECT_TRUE(chart.form().m_pBtnAverage->isChecked());
    // The values are taken as averages already: a total of 2 is given, yet 4 and 2 are shown
    // undivided.
    chart.setPieData({{0, 4}, {3, 2}}, 2, true);
    EXPECT_EQ(chart.values(), Values({{0, 4}, {3, 2}}));
    chart.form().m_pBtnAverage->click();
    EXPECT_EQ(chart.values(), Values({{0, 4}, {3, 2}}));
    EXPECT_EQ(asked.count(), 0);

    chart.applyStaticStyle();
    EXPECT_TRUE(chart.form().m_pBtnAverage->isHidden());
    // White is the still ground only while all four scheme flags are off.
    EXPECT_EQ(chart.palette().color(QPalette::Window), QColor(Qt::white));
}

TEST_F(PieChartTest, BackgroundsFollowTheColourSchemeInTheirOrder)
{
    Model_Settings *settings = Model_Settings::instance();
    ASSERT_TRUE(settings);
    struct Flags {
        bool grey, lightGrey, darkGrey, dark;
    };
    // The first flag that applies wins. The live ground asks grey, dark grey, then dark, and
    // ignores light grey; the still ground asks grey, light grey, dark grey, then dark. With all
    // but grey set, live is therefore 73 and still 185. The button sheet follows the live order
    // and is empty for grey and dark grey.
    const struct {
        Flags flags;
        QColor live, still;
        const char *buttons;
    } cases[] = {
        {{false, false, false, false}, QColor(24, 32, 40), QColor(Qt::white), "color:#ffffff"},
        {{true, true, true, true}, QColor(119, 119, 119), QColor(119, 119, 119), ""},
        {{false, true, false, false}, QColor(24, 32, 40), QColor(185, 185, 185), "color:#ffffff"},
        {{false, true, true, true}, QColor(73, 73, 73), QColor(185, 185, 185), ""},
        {{false, false, true, true}, QColor(73, 73, 73), QColor(73, 73, 73), ""},
        {{false, false, false, true}, QColor(83, 83, 83), QColor(40, 40, 40), "color:#dddddd"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.live.name().toStdString() + c.still.name().toStdString());
        // The flags are set before the chart is built because its ground is checked straight after
        // construction. A new chart is used per case, since applyStaticStyle changes the one it is
        // called on.
        settings->greyScheme = c.flags.grey;
        settings->lightGreyScheme = c.flags.lightGrey;
        settings->darkGreyScheme = c.flags.darkGrey;
        settings->darkScheme = c.flags.dark;
        ydHollowPieChart chart;
        EXPECT_EQ(chart.palette().color(QPalette::Window), c.live);
        EXPECT_EQ(chart.form().m_pBtnAverage->styleSheet(), c.buttons);
        chart.applyStaticStyle();
        EXPECT_EQ(chart.palette().color(QPalette::Window), c.still);
    }
    // The settings object is shared by the whole process, and other tests here expect the colours
    // of the plain scheme.
    settings->greyScheme = settings->lightGreyScheme = settings->darkGreyScheme = settings->darkScheme = false;
}

TEST_F(PieChartTest, FormHoldsItsNamedParts)
{
    ydHollowPieChart chart;
    const auto &f = chart.form();
    EXPECT_EQ(f.m_pBtnTotal->text(), languageText(1535));
    EXPECT_EQ(f.m_pBtnAverage->text(), languageText(1536));
    // Guards the comparison above, which would also hold if both texts were empty.
    EXPECT_FALSE(f.m_pBtnAverage->text().isEmpty());
    EXPECT_TRUE(f.m_pBtnTotal->isChecked());
    EXPECT_EQ(f.m_pLabTitle->styleSheet(), "font-size: 25px;");
    EXPECT_EQ(f.m_pBtnTotal->styleSheet(), "color:#ffffff");
    EXPECT_EQ(f.m_pLabTitle->minimumWidth(), 180);
    // The casts give the braced list a single element type, which the range loop needs to deduce
    // it.
    for (QObject *o : {static_cast<QObject *>(f.m_pPieChart), static_cast<QObject *>(f.m_widget),
                       static_cast<QObject *>(f.m_pBtnTotal), static_cast<QObject *>(f.m_pBtnAverage),
                       static_cast<QObject *>(f.m_pLabTitle)})
        EXPECT_FALSE(o->objectName().isEmpty());
}

} // namespace
