// The PDF report writer: reports read back by poppler's pdfinfo, pdftotext
// and pdftoppm (page size, title, cells, pages, the header fill and the
// pictures), the fitting of titles and pictures, and a folder that cannot
// take the file.
#include "statistics_support.h"

#include "ydpdfgenerator.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>

using namespace statisticstest;

namespace {

// These flat colours differ widely in at least two channels, so the pixel searches below, with
// their tolerance of 10, cannot take one for another.
const QColor kChartColour(0, 155, 255);
const QColor kLeftColour(230, 40, 40);
const QColor kRightColour(40, 200, 60);

QPixmap solid(int w, int h, const QColor &c)
{
    QPixmap p(w, h);
    p.fill(c);
    return p;
}

// The content checks go through external poppler tools, so they see what another reader makes of
// the file. The fitting tests at the end use plain TEST and still run where those tools are
// missing.
class PdfReportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp, so the first missing tool ends the loop, and gtest then
        // leaves out the test body.
        for (const char *tool : {"pdfinfo", "pdftotext", "pdftoppm"})
            if (!haveTool(tool))
                GTEST_SKIP() << tool << " is missing (poppler-utils)";
    }
    QString info(const QString &pdf) { return runTool("pdfinfo", {pdf}).out; }
    // Gives -1 when pdfinfo prints no page count, for instance because the file could not be read,
    // so a failed run cannot pass for a real number of pages.
    int pages(const QString &pdf)
    {
        const auto m = QRegularExpression("Pages:\\s+(\\d+)").match(info(pdf));
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    }
    // Page 0 means the whole document; otherwise -f and -l with the same number select a single
    // page. The final "-" sends the text to standard output, and -layout keeps the cells of a
    // table row beside each other.
    QString text(const QString &pdf, int page = 0)
    {
        QStringList args{"-layout"};
        if (page > 0)
            args << "-f" << QString::number(page) << "-l" << QString::number(page);
        args << pdf << "-";
        return runTool("pdftotext", args).out;
    }
    // Renders one page at 40 dots per inch, which makes an A4 sheet about 331 by 468 pixels. With
    // -singlefile the output is exactly the prefix plus .png, without a page number added. The
    // prefix depends on the page number alone, so a second report's page 1 replaces the first
    // one's file; the image already returned is in memory and unaffected. A failed run gives a
    // null image.
    QImage page(const QString &pdf, int n, const QString &shot = QString())
    {
        const QString prefix = dir.file(QStringLiteral("page%1").arg(n));
        runTool("pdftoppm", {"-r", "40", "-png", "-f", QString::number(n), "-l", QString::number(n), "-singlefile",
                             pdf, prefix});
        QImage img(prefix + ".png");
        if (!shot.isEmpty())
            img.save(QDir(screenshotDir()).filePath(shot));
        return img;
    }
    // gtest builds a new fixture object for each test, so reports and page images are not shared
    // through this member.
    yd::test::TempDir dir;
};

TEST_F(PdfReportTest, TableReportIsA4WithTitleChartHeaderFillAndCells)
{
    const QString pdf = dir.file("cross.pdf");
    const QStringList headers{"No.", "Time", "Number of in"};
    // The cells form one flat list read row by row, three per row to match the headers. For i = 2
    // the row is "3", "2:00-2:59", "30".
    QStringList cells;
    for (int i = 0; i < 5; ++i)
        cells << QString::number(i + 1) << QStringLiteral("%1:00-%1:59").arg(i) << QString::number(i * 13 + 4);
    ASSERT_EQ(ydPDFGenerator::writeTablePdf(pdf, "Cross counting", solid(800, 400, kChartColour), headers, cells),
              ydPDFGenerator::Written);
    EXPECT_TRUE(info(pdf).contains("(A4)")) << info(pdf).toStdString();
    EXPECT_EQ(pages(pdf), 1);
    const QString t = text(pdf);
    EXPECT_TRUE(t.contains("Cross counting"));
    for (const QString &h : headers)
        EXPECT_TRUE(t.contains(h)) << h.toStdString();
    for (const QString &c : cells)
        EXPECT_TRUE(t.contains(c)) << c.toStdString();
    // Rows are read in order.
    EXPECT_LT(t.indexOf("0:00-0:59"), t.indexOf("4:00-4:59"));

    const QImage img = page(pdf, 1, "statistics_pdf_table_report.png");
    ASSERT_FALSE(img.isNull());
    EXPECT_GT(countColour(img, ydPDFGenerator::headerFill(), 10), 100);
    // The chart is enlarged to the full width: its colour spans nearly all
    // of the page between the margins.
    int widest = 0;
    // Counts the chart-coloured pixels of each pixel row, a match adding 1, and keeps the longest
    // count. On a page 331 pixels wide it has to exceed 264.
    for (int y = 0; y < img.height(); ++y) {
        int n = 0;
        for (int x = 0; x < img.width(); ++x)
            n += closeTo(img.pixelColor(x, y), kChartColour, 10);
        widest = qMax(widest, n);
    }
    EXPECT_GT(widest, img.width() * 8 / 10);
    // The header fill lies below the chart.
    int chartBottom = 0, fillTop = img.height();
    // Sampling every third column is enough because both areas are wide. The starting values alone
    // would satisfy the final comparison, so it relies on the checks above having found both
    // colours.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); x += 3) {
            if (closeTo(img.pixelColor(x, y), kChartColour, 10))
                chartBottom = qMax(chartBottom, y);
            if (closeTo(img.pixelColor(x, y), ydPDFGenerator::headerFill(), 10))
                fillTop = qMin(fillTop, y);
        }
    EXPECT_LT(chartBottom, fillTop);
}

TEST_F(PdfReportTest, LongTableGoesOnOnNewPagesWithTheRowThatDidNotFit)
{
    const QString pdf = dir.file("long.pdf");
    QStringList cells;
    const int rows = 90;
    // The number is padded to three digits, so row 7 is "row007x". The letters around it keep the
    // pattern below from matching anything in the count column.
    for (int i = 0; i < rows; ++i)
        cells << QStringLiteral("row%1x").arg(i, 3, 10, QLatin1Char('0')) << QString::number(i * 7);
    ASSERT_EQ(ydPDFGenerator::writeTablePdf(pdf, "Long", solid(600, 300, kChartColour), {"Name", "Count"}, cells),
              ydPDFGenerator::Written);
    const int n = pages(pdf);
    ASSERT_GE(n, 2);
    // Every row once, the pages carrying consecutive runs of rows.
    int next = 0;
    // The counter next runs on across the pages and is raised once per match, not set from the
    // number read. A lost, repeated or swapped row therefore shows up as a mismatch, and a lost
    // one also leaves the final count below 90.
    for (int p = 1; p <= n; ++p) {
        auto it = QRegularExpression("row(\\d{3})x").globalMatch(text(pdf, p));
        int onPage = 0;
        while (it.hasNext()) {
            EXPECT_EQ(it.next().captured(1).toInt(), next) << "page " << p;
            ++next;
            ++onPage;
        }
        // A page break must not leave a page without rows.
        EXPECT_GT(onPage, 0) << "page " << p;
    }
    EXPECT_EQ(next, rows);
    // The header row is not repeated.
    EXPECT_FALSE(text(pdf, 2).contains("Name"));
    // The counterpart to the check on page 2: it shows that the header can be found in the
    // extracted text at all.
    EXPECT_TRUE(text(pdf, 1).contains("Name"));

    // Only headers: a header row and nothing else.
    const QString headOnly = dir.file("head.pdf");
    ASSERT_EQ(ydPDFGenerator::writeTablePdf(headOnly, "Empty", solid(600, 300, kChartColour), {"Name", "Count"}, {}),
              ydPDFGenerator::Written);
    EXPECT_EQ(pages(headOnly), 1);
    EXPECT_TRUE(text(headOnly).contains("Count"));
}

TEST_F(PdfReportTest, TallPictureIsReducedToThePageAndMovedToANewPage)
{
    const QString pdf = dir.file("tall.pdf");
    // At 1 to 15 the height is what limits this picture. Even at the full height of an A4 page it
    // would be only about 31 pixels wide in the 40 dpi rendering, so the strips below are searched
    // across the whole page width.
    ASSERT_EQ(ydPDFGenerator::writePicturePdf(pdf, "Heat map", solid(400, 6000, kChartColour)),
              ydPDFGenerator::Written);
    // An assertion, because page 2 is rendered and measured next.
    ASSERT_EQ(pages(pdf), 2);
    EXPECT_TRUE(text(pdf, 1).contains("Heat map"));
    const QImage first = page(pdf, 1);
    const QImage second = page(pdf, 2, "statistics_pdf_tall_picture.png");
    EXPECT_EQ(countColour(first, kChartColour, 10), 0);
    // On its page from the top: the first rows already hold it.
    EXPECT_GT(countColour(second, kChartColour, 10, QRect(0, second.height() / 10, second.width(), 2)), 0);
    // Together with the strip at a tenth of the height, this one at eight tenths shows that the
    // picture runs down most of the page and was not just placed at its top.
    EXPECT_GT(countColour(second, kChartColour, 10, QRect(0, second.height() * 8 / 10, second.width(), 2)), 0);
}

TEST_F(PdfReportTest, ExtraPicturesFillTheHalvesOnlyWhenThereAreAny)
{
    const QString with = dir.file("with.pdf");
    ydPDFGenerator::PdfExtras extras;
    // The pictures list goes to the left half and rightPicture to the right. Separate colours let
    // each half be searched for its own picture and for the absence of the other.
    extras.pictures = {solid(300, 200, kLeftColour), solid(300, 200, kLeftColour)};
    extras.rightPicture = solid(300, 300, kRightColour);
    ASSERT_EQ(ydPDFGenerator::writePdf(with, "Faces", solid(800, 300, kChartColour), extras), ydPDFGenerator::Written);
    const QImage img = page(with, 1, "statistics_pdf_extras.png");
    const int half = img.width() / 2;
    EXPECT_GT(countColour(img, kLeftColour, 10, QRect(0, 0, half, img.height())), 0);
    // The two pixels left out beside the middle keep blended edge pixels from counting as the
    // wrong side.
    EXPECT_EQ(countColour(img, kLeftColour, 10, QRect(half + 2, 0, half, img.height())), 0);
    EXPECT_GT(countColour(img, kRightColour, 10, QRect(half, 0, half, img.height())), 0);
    EXPECT_EQ(countColour(img, kRightColour, 10, QRect(0, 0, half - 2, img.height())), 0);
    // The left column starts level with the right picture.
    int leftTop = img.height(), rightTop = img.height();
    // Finds the topmost row of each colour. The comparison after it allows one pixel for rounding
    // at this low resolution.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); x += 2) {
            if (closeTo(img.pixelColor(x, y), kLeftColour, 10))
                leftTop = qMin(leftTop, y);
            if (closeTo(img.pixelColor(x, y), kRightColour, 10))
                rightTop = qMin(rightTop, y);
        }
    EXPECT_LE(std::abs(leftTop - rightTop), 1);

    const QString without = dir.file("without.pdf");
    // Only the list is emptied and rightPicture stays set, so finding none of its colour shows
    // that it is drawn only when the list has entries.
    extras.pictures.clear();
    ASSERT_EQ(ydPDFGenerator::writePdf(without, "Faces", solid(800, 300, kChartColour), extras),
              ydPDFGenerator::Written);
    EXPECT_EQ(countColour(page(without, 1), kRightColour, 10), 0);
}

TEST_F(PdfReportTest, FolderThatCannotTakeTheFileWritesNothing)
{
    // Two folder levels are missing. The writer has to report the failure and must not create
    // either of them.
    const QString pdf = dir.file("missing/folder/report.pdf");
    EXPECT_EQ(ydPDFGenerator::writePicturePdf(pdf, "T", solid(10, 10, kChartColour)), ydPDFGenerator::CannotOpen);
    EXPECT_FALSE(QFileInfo::exists(pdf));
    EXPECT_FALSE(QFileInfo::exists(dir.file("missing")));
}

TEST(PdfFittingTest, PicturesAreFittedToTheArea)
{
    // The scale is the smaller of the width ratio and the height ratio. For 100 by 50 in 2000 by
    // 3000 these are 20 and 60, so 20 gives 2000 by 1000, and a factor of 0.5 halves that. For 400
    // by 6000 they are 5 and 0.5, which gives 200 by 3000.
    const struct {
        QSize picture, area;
        double factor;
        QSize fitted;
    } cases[] = {
        // Narrower than the area: enlarged to its width.
        {{100, 50}, {2000, 3000}, 1.0, {2000, 1000}},
        {{100, 50}, {2000, 3000}, 0.5, {1000, 500}},
        // Wider: reduced to the width.
        {{4000, 1000}, {2000, 3000}, 1.0, {2000, 500}},
        // Taller than the area: reduced to its height.
        {{400, 6000}, {2000, 3000}, 1.0, {200, 3000}},
        // Exactly fitting stays.
        {{2000, 3000}, {2000, 3000}, 1.0, {2000, 3000}},
    };
    for (const auto &c : cases) {
        // Packs the picture size into one number for failure messages: 4006000 stands for 400 by
        // 6000.
        SCOPED_TRACE(c.picture.width() * 10000 + c.picture.height());
        EXPECT_EQ(ydPDFGenerator::fittedPictureSize(c.picture, c.area, c.factor), c.fitted);
    }
}

TEST(PdfFittingTest, LongTitlesShrinkThenWrapButNeverBelowNinePixels)
{
    QImage device(3000, 1000, QImage::Format_RGB32);
    device.setDotsPerMeterX(11811); // 300 dots per inch
    device.setDotsPerMeterY(11811);
    QFont start;
    start.setPixelSize(86);
    const struct {
        QString text;
        QRect rect;
        bool smaller;
        bool wraps;
    } cases[] = {
        {"Short", QRect(0, 0, 2000, 150), false, false},
        {QString(60, QLatin1Char('W')), QRect(0, 0, 2000, 100), true, true},
        {QString(2000, QLatin1Char('W')), QRect(0, 0, 2000, 100), true, true},
        // Lower than the font: shrinks until it fits the height.
        {"Low", QRect(0, 0, 2000, 40), true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.left(10).toStdString());
        // An out parameter: fittedFont returns the size through the font and reports here whether
        // the text has to be broken into lines.
        bool wrap = false;
        const QFont f = ydPDFGenerator::fittedFont(start, &device, c.rect, c.text, &wrap);
        EXPECT_GE(f.pixelSize(), 9);
        EXPECT_EQ(f.pixelSize() < 86, c.smaller);
        EXPECT_EQ(wrap, c.wraps);
        if (!c.smaller)
            continue;
        const QFontMetrics fm(f, &device);
        // At nine pixels shrinking has ended whether or not the text fits, so the line height is
        // held against the rectangle only for larger results.
        if (f.pixelSize() > 9) {
            EXPECT_LE(fm.height(), c.rect.height());
        }
    }
    // The font of the painter is left as it was.
    QPainter p(&device);
    // The painter is declared after the image, so it is destroyed first, while the image it paints
    // on still exists.
    p.setFont(start);
    // The same text and rectangle as the second case above, which does shrink. A painter left with
    // the fitted font would report less than 86.
    ydPDFGenerator::drawFittedText(&p, QRect(0, 0, 2000, 100), Qt::AlignCenter, QString(60, QLatin1Char('W')));
    EXPECT_EQ(p.font().pixelSize(), 86);
}

} // namespace
