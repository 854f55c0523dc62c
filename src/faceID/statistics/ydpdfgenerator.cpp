/*
 * Writes A4 reports with a title, two rules and a picture, followed by either two columns of
 * pictures or a table. Every report starts in the same helper, which opens the file and leaves a
 * running y below the picture. That y is passed by reference through the placing and table
 * methods; it is a position on the current page and goes back to 0 whenever one of them starts a
 * new page. Each step returns a result code, and the first one other than Written ends the report.
 */
#include "ydpdfgenerator.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QMarginsF>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <climits>
#include <memory>

namespace {

constexpr int kTitleTop = 40;
constexpr int kTitleHeight = 100;
constexpr int kFirstRule = 200;
constexpr int kSecondRule = 218;
constexpr int kPictureTop = 360;
constexpr int kMinimumPixelSize = 9;

// One report in the making: the file, the writer on it and the painter on
// the writer. They are torn down painter first, file last.
struct Report {
    QFile file;
    std::unique_ptr<QPdfWriter> writer;
    std::unique_ptr<QPainter> painter;
    int width = 0;
    int height = 0;

    ~Report()
    {
        // The painter must end while its writer still exists, and the writer needs the open file
        // to finish the document. After a failed open both pointers are null and only the file is
        // left to close.
        if (painter && painter->isActive())
            painter->end();
        painter.reset();
        writer.reset();
        file.close();
    }
};

// Opens the file and draws what every report starts with: the title, the
// two rules and the chart picture. Leaves `y` below the picture.
int openReport(Report &r, const QString &path, const QString &title, const QPixmap &picture, int &y)
{
    r.file.setFileName(path);
    if (!r.file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return ydPDFGenerator::CannotOpen;
    r.writer = std::make_unique<QPdfWriter>(&r.file);
    r.writer->setPageSize(QPageSize(QPageSize::A4));
    r.writer->setResolution(ydPDFGenerator::kResolution);
    r.writer->setPageMargins(QMarginsF(20, 30, 20, 30));
    r.painter = std::make_unique<QPainter>(r.writer.get());
    // Read after page size, resolution and margins are set, since the viewport depends on all
    // three. The later positions are in these device units.
    r.width = r.painter->viewport().width();
    r.height = r.painter->viewport().height();

    QFont titleFont(QApplication::font().family());
    titleFont.setWeight(60);
    titleFont.setPixelSize(86);
    r.painter->setFont(titleFont);
    ydPDFGenerator::drawFittedText(r.painter.get(), QRect(0, kTitleTop, r.width, kTitleHeight),
                                   Qt::AlignHCenter | Qt::AlignVCenter, title);
    r.painter->save();
    r.painter->setPen(QPen(Qt::black, 5));
    r.painter->drawLine(0, kFirstRule, r.width, kFirstRule);
    r.painter->drawLine(0, kSecondRule, r.width, kSecondRule);
    r.painter->restore();

    y = kPictureTop;
    bool newPage = false;
    return ydPDFGenerator::placePixmap(r.painter.get(), r.writer.get(), y, newPage, picture,
                                       QRect(0, 0, r.width, r.height), 0, 1.0);
}

} // namespace

int ydPDFGenerator::writePicturePdf(const QString &path, const QString &title, const QPixmap &picture)
{
    return writePdf(path, title, picture, PdfExtras());
}

int ydPDFGenerator::writePdf(const QString &path, const QString &title, const QPixmap &picture,
                             const PdfExtras &extras)
{
    Report r;
    int y = 0;
    const int head = openReport(r, path, title, picture, y);
    if (head != Written)
        return head;
    // The right-hand picture belongs to the two-column part, so it too is left out when the list
    // is empty.
    if (extras.pictures.isEmpty())
        return Written;
    const int y0 = y + 100;
    y = y0;
    bool newPage = false;
    const int half = r.width / 2;
    int result = placePixmap(r.painter.get(), r.writer.get(), y, newPage, extras.rightPicture,
                             QRect(half, 0, r.width - half, r.height), 0, 1.0);
    if (result != Written)
        return result;
    // The left column starts level with the right-half picture.
    y = newPage ? 0 : y0;
    for (const QPixmap &p : extras.pictures) {
        result = placePixmap(r.painter.get(), r.writer.get(), y, newPage, p, QRect(0, 0, half, r.height), 0, 1.0);
        if (result != Written)
            return result;
    }
    return Written;
}

int ydPDFGenerator::writeTablePdf(const QString &path, const QString &title, const QPixmap &picture,
                                  const QStringList &headers, const QStringList &cells)
{
    Report r;
    int y = 0;
    const int head = openReport(r, path, title, picture, y);
    if (head != Written)
        return head;
    y += 130;
    QFont font(QApplication::font().family());
    font.setWeight(50);
    font.setPixelSize(42);
    // At least one column, so cells without headers are written one per row.
    const int columns = qMax(1, headers.size());
    int result = drawTable(r.painter.get(), r.writer.get(), y, headers, columns, 80, font, headerFill());
    if (result != Written)
        return result;
    // y now lies just below the header row, so the cells join on to it. The invalid colour leaves
    // them unfilled, and the headers are not repeated on later pages.
    return drawTable(r.painter.get(), r.writer.get(), y, cells, columns, 80, font, QColor());
}

// Lowers the pixel size step by step until the text fits the rectangle on one line or, by
// estimate, on several. At 9 pixels it gives up, so very long text may still be too large.
QFont ydPDFGenerator::fittedFont(const QFont &start, QPaintDevice *device, const QRect &rect, const QString &text,
                                 bool *wrap)
{
    QFont f = start;
    bool wraps = false;
    // A font set in points reports -1 here; its height on this device becomes the starting pixel
    // size.
    if (f.pixelSize() <= 0)
        f.setPixelSize(QFontMetrics(f, device).height());
    do {
        const QFontMetrics fm(f, device);
        if (rect.height() < fm.height()) {
            f.setPixelSize(f.pixelSize() - 1);
            // In a do-while loop this jumps to the condition, so the lower limit is still checked.
            continue;
        }
        const int b = fm.boundingRect(text).width();
        if (b <= rect.width())
            break;
        // Counts the lines the height can hold: with a height of 100, a line height of 45 and no
        // leading, 55 / 45 + 1 = 2.
        const int lines = (rect.height() - fm.height()) / qMax(1, fm.leading() + fm.height()) + 1;
        int needed = b / lines;
        if (lines > 1) {
            wraps = true;
            // Word wrapping leaves lines partly empty, so a fifth is added: a text 600 wide on two
            // lines needs 360, not 300.
            needed = int(double(b) / lines * 1.2);
        }
        if (needed <= rect.width())
            break;
        f.setPixelSize(f.pixelSize() - 1);
    } while (f.pixelSize() > kMinimumPixelSize);
    // Applies when the starting font was already smaller than the limit.
    if (f.pixelSize() < kMinimumPixelSize)
        f.setPixelSize(kMinimumPixelSize);
    if (wrap)
        *wrap = wraps;
    return f;
}

void ydPDFGenerator::drawFittedText(QPainter *painter, const QRect &rect, int flags, const QString &text)
{
    const QFont before = painter->font();
    bool wrap = false;
    // Measured on the painter's own device, so the sizes match the report's resolution. The
    // earlier font is put back afterwards; otherwise one long table cell would shrink all the
    // cells after it.
    painter->setFont(fittedFont(before, painter->device(), rect, text, &wrap));
    painter->drawText(rect, flags | (wrap ? Qt::TextWordWrap : 0), text);
    painter->setFont(before);
}

QSize ydPDFGenerator::fittedPictureSize(const QSize &size, const QSize &area, double factor)
{
    if (size.isEmpty() || area.isEmpty())
        return size;
    QSize s = size;
    const int wanted = int(area.width() * factor);
    // Widens a narrow picture first; the huge second bound leaves the width as the only limit. In
    // an area of 1000 x 1200 with factor 1, 300 x 200 becomes 1000 x 666.
    if (s.width() < area.width() * factor)
        s = s.scaled(wanted, INT_MAX / 4, Qt::KeepAspectRatio);
    // The side that overshoots more decides the reduction: 300 x 600 was widened to 1000 x 2000 in
    // that area, so the height rules and the result is 600 x 1200.
    const double rw = double(s.width()) / area.width();
    const double rh = double(s.height()) / area.height();
    if (rw >= rh && rw > 1)
        s = s.scaled(area.width(), INT_MAX / 4, Qt::KeepAspectRatio);
    else if (rh > rw && rh > 1)
        s = s.scaled(INT_MAX / 4, area.height(), Qt::KeepAspectRatio);
    return s;
}

int ydPDFGenerator::placePixmap(QPainter *painter, QPdfWriter *writer, int &y, bool &newPage, const QPixmap &picture,
                                const QRect &area, int alignment, double factor)
{
    QPixmap p = picture;
    const QSize size = fittedPictureSize(p.size(), area.size(), factor);
    if (!p.isNull() && size != p.size())
        p = p.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // The area's height is taken as the page height and its top is not used. With height 1200 and
    // y at 360, a picture 1000 high does not fit into the remaining 840 and moves to a new page.
    if (area.height() - y < p.height()) {
        if (!writer->newPage())
            return CannotAddPage;
        // Only ever set, not cleared, so the caller has to start it as false.
        newPage = true;
        y = 0;
    }
    int x = area.left();
    // 2 aligns right, 1 aligns left, and any other value centres: a picture 300 wide in an area
    // from 500 to 1000 starts at 600.
    if (alignment == 2)
        x += area.width() - p.width();
    else if (alignment != 1)
        x += (area.width() - p.width()) / 2;
    painter->drawPixmap(x, y, p);
    y += p.height();
    return Written;
}

int ydPDFGenerator::drawTable(QPainter *painter, QPdfWriter *writer, int &y, const QStringList &texts, int columns,
                              int rowHeight, const QFont &font, const QColor &fill)
{
    painter->save();
    painter->setFont(font);
    painter->setPen(QPen(Qt::black, 2, Qt::SolidLine));
    if (fill.isValid())
        painter->setBrush(fill);
    const int height = painter->viewport().height();
    const int w = painter->viewport().width() / qMax(1, columns);
    for (int i = 0; i < texts.size(); ++i) {
        const int c = i % qMax(1, columns);
        // y moves on when a new row begins, not after each cell: with three columns, index 3 opens
        // the second row.
        if (c == 0 && i > 0)
            y += rowHeight;
        // y is constant within a row, so only a row's first cell can cause the break and rows are
        // not split. With page height 1000 and row height 80, a row at 960 goes to the next page.
        if (height < y + rowHeight) {
            if (!writer->newPage()) {
                // The saved state must be restored on this early return too, to keep save and
                // restore paired.
                painter->restore();
                return CannotAddPage;
            }
            y = 0;
        }
        const QRect cell(c * w, y, w, rowHeight);
        painter->drawRect(cell);
        drawFittedText(painter, cell, Qt::AlignHCenter | Qt::AlignVCenter, texts.at(i));
    }
    // Steps past the last row, even a partly filled one, so the next table starts below it;
    // without texts y stays unchanged.
    if (!texts.isEmpty())
        y += rowHeight;
    painter->restore();
    return Written;
}
