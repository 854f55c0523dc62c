/*
 * Turns the gestures handed in by the playback window into marked cells of the motion mask and
 * paints them over the picture. A gesture runs through pressAt, dragTo and releaseGesture; its two
 * points stay in pixels until the release converts them into cells. A release without a drag marks
 * nothing and emits systree, which the window takes as its selection. The cell size follows from
 * the size given to setGridSize, so that must match the picture.
 */
#include "widget_playback_smartrect.h"

#include <QPainter>

#include <algorithm>
#include <cstdlib>

widget_playback_SmartRect::widget_playback_SmartRect(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("widget_playback_SmartRect"));
    // The grid lies over the picture as a window of its own; the presses
    // over it belong to the playback window below, which hands them on.
    // Only some window systems let clicks through transparent pixels.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowTransparentForInput);
    setWindowOpacity(0.7);
    setAttribute(Qt::WA_TranslucentBackground);
    resize(400, 300);
    setWindowTitle(QStringLiteral("Form"));
    recompute();
}

// At 400 x 300 a cell is 399 / 22 = 18 by 300 / 15 = 20 pixels. The last column gets 400 - 396 - 2
// = 2 pixels more and the last row 300 - 300 - 2 = -2, which keeps its lower line inside the
// picture.
void widget_playback_SmartRect::recompute()
{
    m_cellW = (m_size.width() - 1) / kColumns;
    m_cellH = m_size.height() / kRows;
    m_extraW = m_size.width() - kColumns * m_cellW - 2;
    m_extraH = m_size.height() - kRows * m_cellH - 2;
}

// The points of a running drag belong to the old size and are dropped. The marks stay, since they
// are kept by cell and not by pixel.
void widget_playback_SmartRect::setGridSize(const QSize &size)
{
    m_press = QPoint(0, 0);
    m_current = QPoint(0, 0);
    m_size = size;
    recompute();
}

void widget_playback_SmartRect::pressAt(const QPoint &point)
{
    m_pressing = true;
    m_press = point;
}

void widget_playback_SmartRect::dragTo(const QPoint &point)
{
    // A hand that shakes by a pixel does not start a drag.
    if (std::abs(point.x() - m_press.x()) < 2 && std::abs(point.y() - m_press.y()) < 2)
        return;
    if (point == m_current)
        return;
    if (m_pressing) {
        m_current = QPoint(std::clamp(point.x(), 0, m_size.width()), std::clamp(point.y(), 0, m_size.height()));
        m_dragged = true;
    }
    update();
}

void widget_playback_SmartRect::releaseGesture()
{
    m_pressing = false;
    if (!m_dragged) {
        emit systree();
        return;
    }
    m_dragged = false;
    // A resize during the drag has put both points to zero; without a move since then there is no
    // area to mark.
    if (m_press == QPoint(0, 0) && m_current == QPoint(0, 0))
        return;
    if (m_cellW > 0 && m_cellH > 0) {
        const int firstCol = std::max(0, std::min(m_press.x(), m_current.x()) / m_cellW);
        const int firstRow = std::max(0, std::min(m_press.y(), m_current.y()) / m_cellH);
        // The end is one past the last cell touched. At 400 x 300 a drag from (20, 25) to (60, 45)
        // marks columns 1 to 3 and rows 1 and 2. A point on the right edge gives 400 / 18 + 1 =
        // 23, which is cut to 22.
        const int endCol = std::min(kColumns, std::max(m_press.x(), m_current.x()) / m_cellW + 1);
        const int endRow = std::min(kRows, std::max(m_press.y(), m_current.y()) / m_cellH + 1);
        for (int row = firstRow; row < endRow; ++row)
            for (int col = firstCol; col < endCol; ++col)
                m_mask[size_t(row)] |= 1u << col;
    }
    m_press = QPoint(0, 0);
    m_current = QPoint(0, 0);
    update();
}

void widget_playback_SmartRect::clearRect()
{
    m_mask.fill(0);
    update();
}

void widget_playback_SmartRect::paintEvent(QPaintEvent *event)
{
    {
        // The inner block ends this painter before the base class paints, because a widget takes
        // one active painter at a time.
        QPainter p(this);
        p.setPen(QPen(QColor(QStringLiteral("#ff0000")), 1, Qt::SolidLine));
        p.setBrush(Qt::NoBrush);
        for (int i = 0; i < kRows; ++i)
            for (int j = 0; j < kColumns; ++j) {
                if (!(m_mask[size_t(i)] & (1u << j)))
                    continue;
                const int w = m_cellW + (j == kColumns - 1 ? m_extraW : 0);
                const int h = m_cellH + (i == kRows - 1 ? m_extraH : 0);
                p.drawRect(j * m_cellW, i * m_cellH, w, h);
            }
        if (m_dragged && m_press != QPoint(0, 0) && m_current != QPoint(0, 0)) {
            p.setBrush(QColor(QStringLiteral("#ff0000")));
            p.drawRect(std::min(m_press.x(), m_current.x()), std::min(m_press.y(), m_current.y()),
                       std::abs(m_press.x() - m_current.x()), std::abs(m_press.y() - m_current.y()));
        }
    }
    QFrame::paintEvent(event);
}
