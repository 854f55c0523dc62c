/*
 * Shows a grid of cells on a pixmap and lets the user drag over a block to merge or split it. The
 * mouse handlers turn a drag into a selection snapped to whole cells, and mergeSelection or
 * unmergeSelection then consumes it. cells is stored row by row, index r * columns + c, and areas
 * lists the merged blocks by such indexes; both must change together. redraw paints the pixmap
 * from the line flags in the cells, and paintEvent lays the selection over it. The class also
 * serves as a plain record that is filled by loadLayout and read by toLayout.
 */
#include "ydcustomscreen.h"

#include "widgets_env.h"

#include <QDebug>
#include <QMouseEvent>
#include <QPainter>
#include <QSet>

#include <algorithm>
#include <climits>

namespace {

const QColor kLineColour(175, 188, 195);

QPen solidPen()
{
    return QPen(kLineColour, 2, Qt::SolidLine);
}

// For cell borders that lie inside a merged block. Dash lengths count in pen widths, so at width 2
// the pattern gives 10 pixel dashes and 6 pixel gaps.
QPen dashedPen()
{
    QPen pen(kLineColour, 2, Qt::CustomDashLine);
    pen.setDashPattern({5, 3, 5, 3});
    return pen;
}

QColor selectionColour(int alpha)
{
    QColor c = wTheme().darkTheme ? QColor(190, 42, 66) : QColor(255, 0, 0);
    c.setAlpha(alpha);
    return c;
}

// Sets the rectangle and leaves the other fields at ScreenCell's defaults, which is also how
// dissolveAreas turns a merged cell back into a plain one.
ScreenCell defaultCell(const QRect &rectangle)
{
    ScreenCell c;
    c.rectangle = rectangle;
    return c;
}

// Squared distance from a point to a rectangle (0 inside).
qint64 distanceSquared(const QPoint &p, const QRect &r)
{
    // Left 8 and top 9 against the point (5, 5) give dx = 3, dy = 4 and a result of 25. Squares
    // are enough for comparing, so no root is taken.
    const qint64 dx = p.x() < r.left() ? r.left() - p.x() : (p.x() > r.right() ? p.x() - r.right() : 0);
    const qint64 dy = p.y() < r.top() ? r.top() - p.y() : (p.y() > r.bottom() ? p.y() - r.bottom() : 0);
    return dx * dx + dy * dy;
}

} // namespace

ydCustomScreen::ydCustomScreen(QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(670, 450);
}

// Existing cell rectangles still refer to the old pixmap after this, so a setGridSize or
// loadLayout has to follow.
void ydCustomScreen::resetPixmap()
{
    pixmap = QPixmap(size());
    pixmap.fill(Qt::black);
    qDebug() << "Size =" << size();
}

void ydCustomScreen::setGridSize(int comboIndex)
{
    // The clamp also covers index -1, a combo box without a current entry, which gives the
    // smallest grid.
    rows = columns = std::clamp(comboIndex + kMinSide, kMinSide, kMaxEditorSide);
    clearSelection();
    rebuildGrid();
    update();
}

QRect ydCustomScreen::innerRect() const
{
    // A 670 x 450 pixmap leaves 666 x 446 from (2, 2), which keeps the two pixel wide frame line
    // inside the picture.
    return pixmap.rect().adjusted(2, 2, -2, -2);
}

float ydCustomScreen::cellHeight() const
{
    // Needs rows above 0, which setGridSize and loadLayout ensure. The fraction is kept so that
    // rounding errors do not add up across the grid.
    return float(double(innerRect().height()) / rows);
}

float ydCustomScreen::cellWidth() const
{
    return float(double(innerRect().width()) / columns);
}

void ydCustomScreen::drawFrame(QPainter &p) const
{
    p.fillRect(pixmap.rect(), QColor(0, 0, 0));
    p.setPen(solidPen());
    p.drawRect(innerRect());
}

void ydCustomScreen::rebuildGrid()
{
    cells.clear();
    areas.clear();
    // A painter cannot work on a null pixmap, so a record that was never reset gets its pixmap
    // here, before the painter is opened.
    if (pixmap.isNull())
        resetPixmap();
    QPainter p(&pixmap);
    drawFrame(p);
    const QRect inner = innerRect();
    const float h = cellHeight(), w = cellWidth();
    const int roundedH = int(h + 0.5f), roundedW = int(w + 0.5f);
    const float left = float(inner.left()), top = float(inner.top());
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const int x0 = int(left + float(c) * w), x1 = int(left + float(c + 1) * w);
            const int y0 = int(top + float(r) * h), y1 = int(top + float(r + 1) * h);
            if (c + 1 < columns)
                p.drawLine(x1, y0, x1, y1);
            if (r + 1 < rows)
                p.drawLine(x0, y1, x1, y1);
            // Cells start at truncated positions but share one rounded size. With 666 pixels and 4
            // columns, w is 166.5: the cells start at 2, 168, 335 and 501 and are 167 wide, so
            // cell 0 ends on pixel 168, where cell 1 begins, while cell 1 ends at 334, just before
            // cell 2.
            cells.append(defaultCell(QRect(x0, y0, roundedW, roundedH)));
        }
    }
}

// The anchor is the top-left cell of a block just merged, or -1 when no spans are to be set. Spans
// are measured from the current selection, so callers clear the selection only afterwards.
void ydCustomScreen::redraw(int anchor)
{
    QPainter p(&pixmap);
    drawFrame(p);
    const QRect inner = innerRect();
    const float h = cellHeight(), w = cellWidth();
    const float left = float(inner.left()), top = float(inner.top());
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const int i = r * columns + c;
            if (i >= cells.size())
                break;
            const ScreenCell &cell = cells.at(i);
            const int x0 = int(left + float(c) * w), x1 = int(left + float(c + 1) * w);
            const int y0 = int(top + float(r) * h), y1 = int(top + float(r + 1) * h);
            if (c + 1 < columns) {
                p.setPen(cell.right_line != 0 ? dashedPen() : solidPen());
                p.drawLine(x1, y0, x1, y1);
            }
            if (r + 1 < rows) {
                p.setPen(cell.buttom_line != 0 ? dashedPen() : solidPen());
                p.drawLine(x0, y1, x1, y1);
            }
        }
    }
    if (hasSelection() && anchor >= 0 && anchor < cells.size()) {
        const QRect sel = selection();
        // Adding a half before truncating absorbs the odd pixel from rounded cells: a selection
        // 334 pixels wide at w = 166.5 is 2.006 cells and gives a span of 2.
        cells[anchor].rowSpan = int(float(sel.height()) / h + 0.5f);
        cells[anchor].columnSpan = int(float(sel.width()) / w + 0.5f);
    }
}

void ydCustomScreen::clearSelection()
{
    // Collapses both pairs of corners to a point instead of keeping a separate flag.
    pressPos = movePos;
    selTopLeft = selBottomRight;
}

// A pixel shared by two cells matches both. lastMatch picks the later cell, which suits the
// top-left end of a drag, and otherwise the earlier one, which suits the bottom-right end, so a
// drag along the edges of a block does not take in its neighbours.
int ydCustomScreen::pickCell(const QPoint &point, bool lastMatch) const
{
    int found = -1;
    for (int i = 0; i < cells.size(); ++i) {
        if (cells.at(i).rectangle.contains(point)) {
            found = i;
            if (!lastMatch)
                return i;
        }
    }
    if (found >= 0)
        return found;
    // Reached when the point lies on the frame, in a gap or outside the widget, where a drag can
    // end. On equal distances the lower index stays; -1 comes back only when there are no cells.
    qint64 best = LLONG_MAX;
    for (int i = 0; i < cells.size(); ++i) {
        const qint64 d = distanceSquared(point, cells.at(i).rectangle);
        if (d < best) {
            best = d;
            found = i;
        }
    }
    return found;
}

void ydCustomScreen::mousePressEvent(QMouseEvent *e)
{
    pressPos = e->pos();
    movePos = pressPos;
    dragging = true;
    qDebug() << "mouse press:" << pressPos;
}

void ydCustomScreen::mouseMoveEvent(QMouseEvent *e)
{
    if (e->buttons() == Qt::NoButton)
        return;
    movePos = e->pos();
    qDebug() << "mouse move:" << movePos;
    update();
}

void ydCustomScreen::mouseReleaseEvent(QMouseEvent *e)
{
    movePos = e->pos();
    dragging = false;
    // Each axis is swapped on its own, so pressPos ends up top-left for any drag direction: from
    // (300, 200) to (100, 250) becomes (100, 200) to (300, 250). The pickCell calls below rely on
    // that order.
    if (movePos.x() < pressPos.x()) {
        const int x = movePos.x();
        movePos.setX(pressPos.x());
        pressPos.setX(x);
    }
    if (movePos.y() < pressPos.y()) {
        const int y = movePos.y();
        movePos.setY(pressPos.y());
        pressPos.setY(y);
    }
    const int first = pickCell(pressPos, true), last = pickCell(movePos, false);
    if (first >= 0 && last >= 0) {
        // Neighbouring cells share their edge pixel and the rounding leaves
        // one-pixel gaps, so a drag end on a line could name a cell outside
        // the dragged block, or none. The block is taken from the two cells
        // picked, and the drag ends are moved to the centres of its corner
        // cells: a merge then always has exactly one top-left cell.
        const int r0 = std::min(first / columns, last / columns), r1 = std::max(first / columns, last / columns);
        const int c0 = std::min(first % columns, last % columns), c1 = std::max(first % columns, last % columns);
        const QRect &topLeft = cells.at(r0 * columns + c0).rectangle;
        const QRect &bottomRight = cells.at(r1 * columns + c1).rectangle;
        pressPos = topLeft.center();
        movePos = bottomRight.center();
        selTopLeft = topLeft.topLeft();
        selBottomRight = bottomRight.bottomRight();
    }
    update();
    qDebug() << "end press:" << movePos;
}

void ydCustomScreen::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The selection is never painted into the pixmap, so dropping it takes only an update and no
    // redraw.
    p.drawPixmap(0, 0, pixmap);
    if (hasSelection()) {
        p.setPen(QPen(selectionColour(255), 3));
        p.setBrush(Qt::NoBrush);
        p.drawRect(selection());
    }
    if (dragging)
        p.fillRect(QRect(pressPos, movePos).normalized(), selectionColour(100));
    qDebug() << "paint screen";
}

void ydCustomScreen::dissolveAreas(const QRect &rect)
{
    // The cells the rectangle covers: those whose centre lies in it. Edge
    // pixels shared with a neighbouring area do not count, so merging next
    // to an area leaves that area alone.
    QSet<int> covered;
    for (int i = 0; i < cells.size(); ++i) {
        if (rect.contains(cells.at(i).rectangle.center()))
            covered.insert(i);
    }
    for (int a = 0; a < areas.size();) {
        const SelScreen &area = areas.at(a);
        // One covered cell dissolves the whole area, including its cells outside the rectangle. In
        // a grid of 4 columns, a rectangle over cells 5 and 6 also frees 0, 1 and 4 of an area
        // made of 0, 1, 4 and 5.
        const bool hit = std::any_of(area.cells.begin(), area.cells.end(), [&](int i) { return covered.contains(i); });
        if (!hit) {
            ++a;
            continue;
        }
        for (int i : area.cells) {
            if (i >= 0 && i < cells.size())
                cells[i] = defaultCell(cells.at(i).rectangle);
        }
        // The next area moves into position a, so the index is not advanced here.
        areas.removeAt(a);
    }
}

void ydCustomScreen::mergeSelection()
{
    if (!hasSelection())
        return;
    // Has to come before the new area is added: it keeps a cell from belonging to two areas and
    // would otherwise dissolve the new block as well.
    dissolveAreas(selection());
    SelScreen area;
    area.rect = selection();
    // Runs between the centres of the corner cells, so it does not touch neighbours that merely
    // share an edge pixel with the block.
    const QRect dragged(pressPos, movePos);
    int anchor = -1;
    for (int i = 0; i < cells.size(); ++i) {
        ScreenCell &cell = cells[i];
        if (!cell.rectangle.intersects(dragged))
            continue;
        cell.value = 0;
        area.cells.append(i);
        // pressPos is the centre of the top-left cell, so that cell alone gets value 1 and stands
        // for the whole block; the others keep 0.
        if (cell.rectangle.contains(pressPos)) {
            anchor = i;
            area.leftTop = i;
            cell.value = 1;
        }
        // A flag of 1 marks a border inside the block, which redraw dashes. For cells ending at x
        // = 168 and 334 with movePos.x() = 251, the first gets 1 and the second, the block's last
        // column, gets 0.
        cell.right_line = movePos.x() < cell.rectangle.right() ? 0 : 1;
        cell.buttom_line = movePos.y() < cell.rectangle.bottom() ? 0 : 1;
        if (cell.rectangle.contains(movePos)) {
            area.rightBottom = i;
            // The bottom-right cell has the highest index in the block, so no later cell can
            // belong to it.
            break;
        }
    }
    areas.append(area);
    redraw(anchor);
    clearSelection();
    update();
}

void ydCustomScreen::unmergeSelection()
{
    if (!hasSelection())
        return;
    dissolveAreas(selection());
    redraw(-1);
    clearSelection();
    update();
}

// A refused size returns before anything is changed. The lists come by value, so they survive the
// clearing in rebuildGrid even if they are this object's own.
bool ydCustomScreen::loadLayout(QList<ScreenCell> givenCells, const QString &givenName, int givenRows,
                                int givenColumns, QList<SelScreen> givenAreas, const QPixmap &)
{
    const int maxSide = YdScreenLayoutFile::kMaxSide;
    if (givenRows < 1 || givenRows > maxSide || givenColumns < 1 || givenColumns > maxSide) {
        qWarning() << "custom layout" << givenName << "refused:" << givenRows << "x" << givenColumns;
        return false;
    }
    name = givenName;
    rows = givenRows;
    columns = givenColumns;
    clearSelection();
    rebuildGrid();
    // A shorter stored list leaves the remaining cells as plain windows.
    const int n = std::min(givenCells.size(), cells.size());
    for (int i = 0; i < n; ++i) {
        const ScreenCell &from = givenCells.at(i);
        // The rectangle is not copied: it stays the one rebuildGrid computed for this pixmap.
        ScreenCell &to = cells[i];
        to.value = from.value;
        to.rowSpan = from.rowSpan;
        to.columnSpan = from.columnSpan;
        to.right_line = from.right_line;
        to.buttom_line = from.buttom_line;
    }
    const int count = cells.size();
    for (const SelScreen &given : givenAreas) {
        if (given.leftTop < 0 || given.rightBottom < 0 || given.leftTop >= count || given.rightBottom >= count)
            continue;
        SelScreen area;
        area.leftTop = given.leftTop;
        area.rightBottom = given.rightBottom;
        area.rect = QRect(cells.at(given.leftTop).rectangle.topLeft(), cells.at(given.rightBottom).rectangle.bottomRight());
        // With 4 columns, corners 1 and 6 span rows 0 to 1 and columns 1 to 2, which gives cells
        // 1, 2, 5 and 6.
        for (int r = given.leftTop / columns; r <= given.rightBottom / columns; ++r) {
            for (int c = given.leftTop % columns; c <= given.rightBottom % columns; ++c)
                area.cells.append(r * columns + c);
        }
        areas.append(area);
    }
    // The file need not list every merged block (only the editor writes
    // them), so a window no given area covers gets an area from its spans.
    // Without it, a merge over part of that window or an unmerge of it would
    // leave covered cells that belong to no window.
    QSet<int> inAreas;
    for (const SelScreen &area : areas) {
        for (int i : area.cells)
            inAreas.insert(i);
    }
    for (int i = 0; i < count; ++i) {
        const ScreenCell &cell = cells.at(i);
        if (cell.value != 1 || (cell.rowSpan <= 1 && cell.columnSpan <= 1) || inAreas.contains(i))
            continue;
        const int r0 = i / columns, c0 = i % columns;
        // Spans below 1 count as 1, and a span past the edge is cut off: in a 4 x 4 grid, cell 7
        // with rowSpan 2 and columnSpan 3 ends at row 2, column 3, so rightBottom is 11.
        const int r1 = std::min(r0 + std::max(cell.rowSpan, 1), rows) - 1;
        const int c1 = std::min(c0 + std::max(cell.columnSpan, 1), columns) - 1;
        SelScreen area;
        area.leftTop = i;
        area.rightBottom = r1 * columns + c1;
        area.rect = QRect(cell.rectangle.topLeft(), cells.at(area.rightBottom).rectangle.bottomRight());
        for (int r = r0; r <= r1; ++r) {
            for (int c = c0; c <= c1; ++c) {
                area.cells.append(r * columns + c);
                inAreas.insert(r * columns + c);
            }
        }
        areas.append(area);
    }
    dragging = false;
    // Replaces the plain lines from rebuildGrid with those the loaded flags ask for; -1 leaves the
    // loaded spans alone.
    redraw(-1);
    update();
    return true;
}

CustomScreenLayout ydCustomScreen::toLayout() const
{
    CustomScreenLayout layout;
    layout.index = index;
    layout.name = name;
    layout.rows = rows;
    layout.columns = columns;
    layout.cells = cells;
    // Only the corner indexes are handed out; loadLayout restores an area's rectangle and cell
    // list from them.
    for (const SelScreen &area : areas)
        layout.selections.append({area.leftTop, area.rightBottom});
    return layout;
}
