/*
 * Turns a grid of bytes into a translucent picture and stretches it over a background. The grid
 * size has to be set before the data, because the data is checked against the stored width and
 * height. One colour ramp serves both the legend, built in the constructor, and the cells, so the
 * two agree. Painting fills the rectangle that the resize handler last computed.
 */
#include "ydheatmapviewer.h"

#include "language_text.h"
#include "statisticslook.h"

#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

ydHeatMapViewer::ydHeatMapViewer(QWidget *parent) : QWidget(parent) { buildLegend(); }

QColor ydHeatMapViewer::rampColour(int i)
{
    // Spreads 200 columns over two blends, blue to green and then green to red: column 0 gives (0,
    // 0, 255), column 100 gives c = 256 and (1, 254, 0), column 199 gives c = 509 and (254, 1, 0).
    const int c = i * 512 / kRampWidth;
    return QColor(qMax(c - 255, 0), c <= 255 ? c : 510 - c, qMax(255 - c, 0), 160);
}

QColor ydHeatMapViewer::cellColour(quint8 value)
{
    if (value <= 12)
        return QColor(0, 0, 0, 0);
    // Value 255 maps to column 199, so the index stays inside the ramp; 13, the lowest value
    // drawn, maps to column 10.
    return rampColour(int(value) * kRampWidth / 256);
}

void ydHeatMapViewer::buildLegend()
{
    QImage ramp(kRampWidth, 10, QImage::Format_ARGB32);
    for (int x = 0; x < kRampWidth; ++x) {
        const QRgb rgba = rampColour(x).rgba();
        for (int y = 0; y < 10; ++y)
            ramp.setPixel(x, y, rgba);
    }
    m_ramp = QPixmap::fromImage(ramp);

    auto *column = new QVBoxLayout(this);
    column->addStretch(1);
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(new QLabel(languageText(1360), this));
    row->addSpacing(10);
    row->addWidget(new QLabel(QStringLiteral("L"), this));
    m_colourBar = new QLabel(this);
    m_colourBar->setPixmap(m_ramp);
    m_colourBar->setScaledContents(true);
    m_colourBar->setMinimumSize(260, 20);
    row->addWidget(m_colourBar);
    row->addWidget(new QLabel(QStringLiteral("H"), this));
    row->addStretch(1);
    column->addLayout(row);
}

void ydHeatMapViewer::setBackground(const QPixmap &picture)
{
    // A null picture leaves the earlier background in place.
    if (picture.isNull())
        return;
    m_background = picture;
    update(m_area);
}

void ydHeatMapViewer::setHeatMapSize(int width, int height)
{
    m_width = width;
    m_height = height;
}

void ydHeatMapViewer::setHeatMapData(const QByteArray &values)
{
    // 64-bit: a width and height from the reply must not overflow the check.
    if (values.isEmpty() || m_width <= 0 || m_height <= 0 || qint64(values.size()) != qint64(m_width) * m_height) {
        m_overlay = QPixmap();
        update(m_area);
        return;
    }
    QImage img(m_width, m_height, QImage::Format_ARGB32);
    for (int k = 0; k < values.size(); ++k)
        img.setPixel(k % m_width, k / m_width, cellColour(quint8(values.at(k))).rgba());
    m_overlay = QPixmap::fromImage(img);
    update(m_area);
}

void ydHeatMapViewer::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (m_background.isNull())
        p.fillRect(m_area, StatisticsLook::current().darkScheme ? QColor(40, 40, 40) : QColor(245, 247, 248));
    else
        p.drawPixmap(m_area, m_background);
    // Set after the background is drawn, so it smooths only the stretched overlay.
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    if (!m_overlay.isNull())
        p.drawPixmap(m_area, m_overlay);
}

void ydHeatMapViewer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Keeps 40 pixels free below for the legend: a height of 300 gives rows 2 to 259.
    m_area = QRect(0, 2, width(), height() - 42);
}
