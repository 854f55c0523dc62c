#pragma once
// The drawing canvas of the custom layout editor: a square grid in which the
// operator drags a rectangle and merges the cells under it into one video
// window, or dissolves merged areas again. The same class is the stored
// record of each custom layout (never shown); layouts move between records
// and the visible canvas with loadLayout.

#include "ydscreenlayoutfile.h"

#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>

// One merged area of a canvas.
struct SelScreen {
    QRect rect;        // top-left corner of its first cell to bottom-right corner of its last
    QList<int> cells;  // covered cell indexes, row-major
    int leftTop = 0;
    int rightBottom = 0;
};

class ydCustomScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinSide = 3;
    static constexpr int kMaxEditorSide = 8;

    explicit ydCustomScreen(QWidget *parent = nullptr);

    // A new pixmap of the widget's current size.
    void resetPixmap();
    // rows = columns = comboIndex + 3; drops the selection and every area.
    void setGridSize(int comboIndex);
    void getSize(int &rowsOut, int &columnsOut) const
    {
        rowsOut = rows;
        columnsOut = columns;
    }
    // Shows a stored layout: the grid is rebuilt on this canvas's pixmap and
    // the given cells' fields (not their rectangles) and areas are taken.
    // Refuses (false, nothing changes) a grid outside 1 to 16 rows/columns.
    bool loadLayout(QList<ScreenCell> givenCells, const QString &givenName, int givenRows, int givenColumns,
                    QList<SelScreen> givenAreas, const QPixmap &unused = QPixmap());
    void mergeSelection();
    void unmergeSelection();

    // The selection snapped to cell corners; empty when nothing is selected.
    QRect selection() const { return QRect(selTopLeft, selBottomRight); }
    bool hasSelection() const { return selTopLeft != selBottomRight; }
    bool isDragging() const { return dragging; }
    const QPixmap &gridPixmap() const { return pixmap; }
    // The cell size of the current grid (single precision, as drawn).
    float cellHeight() const;
    float cellWidth() const;

    // The layout as the layout file and the wall hold it.
    CustomScreenLayout toLayout() const;

    // Read and set directly by the editor.
    QString name;
    QList<ScreenCell> cells;
    QList<SelScreen> areas;
    int index = YdScreenLayoutFile::kFirstCustomIndex;

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void paintEvent(QPaintEvent *e) override;

private:
    void rebuildGrid();
    void redraw(int anchor);
    void dissolveAreas(const QRect &rect);
    void clearSelection();
    QRect innerRect() const;
    void drawFrame(QPainter &p) const;
    // The cell a drag end picks; a point in no cell (the border, a rounding
    // gap, outside the canvas) picks the nearest cell. -1 without cells.
    int pickCell(const QPoint &point, bool lastMatch) const;

    QPoint pressPos;
    QPoint movePos;
    QPoint selTopLeft;
    QPoint selBottomRight;
    int columns = kMinSide;
    int rows = kMinSide;
    bool dragging = false;
    QPixmap pixmap;
};
