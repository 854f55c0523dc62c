#pragma once
// The space heat map over the camera picture: a grid of byte values painted
// as a translucent blue-to-red overlay stretched over the picture, with a
// colour legend below.

#include <QByteArray>
#include <QPixmap>
#include <QRect>
#include <QWidget>

class QLabel;

class ydHeatMapViewer : public QWidget {
public:
    explicit ydHeatMapViewer(QWidget *parent = nullptr);

    void setBackground(const QPixmap &picture);
    void setHeatMapSize(int width, int height);
    // Row-major cell values, width x height of them; anything else clears
    // the overlay.
    void setHeatMapData(const QByteArray &values);

    const QPixmap &ramp() const { return m_ramp; }
    const QPixmap &overlay() const { return m_overlay; }
    const QPixmap &background() const { return m_background; }
    QRect drawingArea() const { return m_area; }

    static constexpr int kRampWidth = 200;
    // The ramp's colour at column `i` (alpha 160).
    static QColor rampColour(int i);
    // The overlay colour of a cell value (transparent up to 12).
    static QColor cellColour(quint8 value);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildLegend();

    QPixmap m_ramp;
    QPixmap m_overlay;
    QPixmap m_background;
    QRect m_area;
    QLabel *m_colourBar = nullptr;
    int m_width = 0;
    int m_height = 0;
};
