#pragma once
// The PDF reports of the statistics tabs: a title, two rules, the chart
// picture and then a table or further pictures, on A4 pages at 300 dots per
// inch with page breaks where the content does not fit. Each call writes one
// whole file; nothing is kept between calls.

#include <QColor>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QRect>
#include <QStringList>

class QFont;
class QPainter;
class QPaintDevice;
class QPdfWriter;

class ydPDFGenerator : public QObject {
    Q_OBJECT
public:
    enum Result { Written = 1, CannotOpen = 2, CannotAddPage = 3 };

    struct PdfExtras {
        QList<QPixmap> pictures; // stacked in the left half
        QPixmap rightPicture;    // the right half; drawn only with pictures
    };

    static int writePicturePdf(const QString &path, const QString &title, const QPixmap &picture);
    static int writePdf(const QString &path, const QString &title, const QPixmap &picture, const PdfExtras &extras);
    static int writeTablePdf(const QString &path, const QString &title, const QPixmap &picture,
                             const QStringList &headers, const QStringList &cells);

    // The drawing steps. `y` is the page cursor in device pixels of the
    // writer; `newPage` is set whenever placePixmap begins a page.
    static void drawFittedText(QPainter *painter, const QRect &rect, int flags, const QString &text);
    static int placePixmap(QPainter *painter, QPdfWriter *writer, int &y, bool &newPage, const QPixmap &picture,
                           const QRect &area, int alignment, double factor);
    static int drawTable(QPainter *painter, QPdfWriter *writer, int &y, const QStringList &texts, int columns,
                         int rowHeight, const QFont &font, const QColor &fill);

    // The font drawFittedText ends with (never under 9 pixels) and whether it
    // wraps the text.
    static QFont fittedFont(const QFont &start, QPaintDevice *device, const QRect &rect, const QString &text,
                            bool *wrap);
    // The size placePixmap gives a picture of `size` in an area of `area`.
    static QSize fittedPictureSize(const QSize &size, const QSize &area, double factor);

    // Page set-up of every report: resolution and margins.
    static constexpr int kResolution = 300;
    static QColor headerFill() { return QColor(80, 124, 20); }
};
