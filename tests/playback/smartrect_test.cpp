// The motion-area selector: grid sizes, gestures that mark cells, a click
// that only selects, and what it paints.

#include "widget_playback_smartrect.h"

#include <QImage>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

using Mask = widget_playback_SmartRect::Mask;

// The mask a rectangle of cells would give (columns and rows end-exclusive).
Mask cells(int col0, int col1, int row0, int row1)
{
    // Word r of the mask holds row r and bit c of that word holds column c, so cells(1, 2, 1, 2)
    // sets bit 1 of word 1 (value 2). Rows outside the range stay 0, and an empty range gives an
    // empty mask.
    Mask m{};
    for (int r = row0; r < row1; ++r)
        for (int c = col0; c < col1; ++c)
            m[size_t(r)] |= 1u << c;
    return m;
}

// The first mask is taken by value, so the caller's copy is unchanged by the merge.
Mask unite(Mask a, const Mask &b)
{
    for (size_t i = 0; i < a.size(); ++i)
        a[i] |= b[i];
    return a;
}

// Runs one whole gesture. The release belongs to it: the tests read the mask and count clicks only
// after it.
void drag(widget_playback_SmartRect &s, QPoint from, QPoint to)
{
    s.pressAt(from);
    s.dragTo(to);
    s.releaseGesture();
}

TEST(SmartRect, IsATranslucentFramelessDialogWithAnEmptyMask)
{
    widget_playback_SmartRect s;
    EXPECT_EQ(s.objectName(), "widget_playback_SmartRect");
    // Qt::Dialog is 0x3 because it includes the Qt::Window bit, and the frameless hint is 0x800.
    // The mask drops other flag bits, so only these are compared.
    EXPECT_EQ(int(s.windowFlags() & (Qt::Dialog | Qt::FramelessWindowHint)), 0x803);
    // In 8 bits 0.7 becomes 178/255 (0.698) or 179/255 (0.702), and both lie within the tolerance.
    EXPECT_NEAR(s.windowOpacity(), 0.7, 0.005); // kept in 8 bits
    EXPECT_TRUE(s.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(s.size(), QSize(400, 300));
    EXPECT_EQ(s.mask(), Mask{});
}

TEST(SmartRect, CellSizesFollowTheGridSize)
{
    struct Case {
        QSize size;
        int cellW, cellH, extraW, extraH;
    };
    // The grid has 22 columns and 15 rows, and a cell size is the whole-number quotient. The extra
    // is the remainder less 2: 460 / 22 gives 20, leaving 460 - 440 - 2 = 18. Where nothing
    // remains, as in 300 / 15, the extra is -2, so negative extras are valid.
    const Case cases[] = {
        {{460, 300}, 20, 20, 18, -2},
        {{400, 300}, 18, 20, 2, -2},
        {{1920, 1080}, 87, 72, 4, -2},
        {{23, 15}, 1, 1, -1, -2},
    };
    for (const Case &c : cases) {
        widget_playback_SmartRect s;
        s.setGridSize(c.size);
        EXPECT_EQ(s.cellWidth(), c.cellW) << c.size.width();
        EXPECT_EQ(s.cellHeight(), c.cellH) << c.size.height();
        EXPECT_EQ(s.extraWidth(), c.extraW) << c.size.width();
        EXPECT_EQ(s.extraHeight(), c.extraH) << c.size.height();
    }
}

TEST(SmartRect, DragsMarkTheCellsTheyCover)
{
    struct Case {
        const char *name;
        QPoint from, to;
        Mask mask;
    };
    // 460 x 300: cells of 20 x 20.
    const Case cases[] = {
        {"the whole overlay", {1, 1}, {459, 299}, cells(0, 22, 0, 15)},
        {"one cell", {25, 25}, {35, 35}, cells(1, 2, 1, 2)},
        {"backwards", {35, 35}, {5, 5}, cells(0, 2, 0, 2)},
        {"beyond the right and bottom edge", {410, 250}, {900, 900}, cells(20, 22, 12, 15)},
        {"from an edge cell to the far corner", {0, 5}, {460, 300}, cells(0, 22, 0, 15)},
    };
    // A point maps to a cell by dividing by 20 and clamping to the grid: (410, 250) is column 20,
    // row 12, while (900, 900) ends in column 21, row 14. The start may lie right of or below the
    // end, so "backwards" from (35, 35) to (5, 5) covers columns and rows 0 and 1.
    for (const Case &c : cases) {
        widget_playback_SmartRect s;
        s.setGridSize({460, 300});
        drag(s, c.from, c.to);
        EXPECT_EQ(s.mask(), c.mask) << c.name;
        // The mask has more words than the grid has rows, so words 15 to 17 must stay 0, as must
        // the bits from 22 up in the words in use.
        for (int w = 15; w < 18; ++w)
            EXPECT_EQ(s.mask()[size_t(w)], 0u) << c.name;
        for (int w = 0; w < 15; ++w)
            EXPECT_EQ(s.mask()[size_t(w)] >> 22, 0u) << c.name;
    }
    widget_playback_SmartRect whole;
    whole.setGridSize({460, 300});
    drag(whole, {1, 1}, {459, 299});
    // A full row is 22 set bits: 2^22 - 1 = 4194303.
    EXPECT_EQ(whole.mask()[0], 4194303u);
}

TEST(SmartRect, MarksAddUpUntilCleared)
{
    widget_playback_SmartRect s;
    s.setGridSize({460, 300});
    drag(s, {5, 5}, {45, 45});
    // Columns 300 / 20 = 15 to 330 / 20 = 16 and rows 10 to 11, well apart from the first block,
    // so both must survive in the union.
    drag(s, {300, 200}, {330, 230});
    EXPECT_EQ(s.mask(), unite(cells(0, 3, 0, 3), cells(15, 17, 10, 12)));
    // A drag over marked cells leaves them marked.
    drag(s, {5, 5}, {25, 25});
    EXPECT_EQ(s.mask(), unite(cells(0, 3, 0, 3), cells(15, 17, 10, 12)));
    s.clearRect();
    EXPECT_EQ(s.mask(), Mask{});
}

TEST(SmartRect, AClickOrAShakeSelectsWithoutMarking)
{
    struct Case {
        const char *name;
        QPoint to;
    };
    // A move of up to one pixel on each axis still counts as a click, in either direction.
    const Case cases[] = {{"no move", {5, 5}}, {"one pixel each way", {6, 6}}, {"one pixel back", {4, 4}}};
    for (const Case &c : cases) {
        widget_playback_SmartRect s;
        s.setGridSize({460, 300});
        QSignalSpy clicks(&s, &widget_playback_SmartRect::systree);
        drag(s, {5, 5}, c.to);
        EXPECT_EQ(clicks.count(), 1) << c.name;
        EXPECT_EQ(s.mask(), Mask{}) << c.name;
    }
    // A real drag does not select.
    widget_playback_SmartRect s;
    s.setGridSize({460, 300});
    QSignalSpy clicks(&s, &widget_playback_SmartRect::systree);
    // Three pixels along one axis are enough for a drag, even with no height, and the cell under
    // it is marked.
    drag(s, {5, 5}, {8, 5});
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_EQ(s.mask(), cells(0, 1, 0, 1));
    // A move without a press draws nothing and marks nothing.
    widget_playback_SmartRect idle;
    idle.setGridSize({460, 300});
    idle.dragTo({100, 100});
    EXPECT_FALSE(idle.dragging());
}

TEST(SmartRect, PaintsTheMarkedCellsAsRedOutlines)
{
    widget_playback_SmartRect s;
    s.setAttribute(Qt::WA_TranslucentBackground, false);
    s.setFrameShape(QFrame::NoFrame);
    s.resize(460, 300);
    s.setGridSize({460, 300});
    drag(s, {25, 25}, {35, 35}); // cell (1, 1)
    // This is column 425 / 20 = 21, row 285 / 20 = 14. The last column and row take up the extras,
    // so the right line falls at 420 + 20 + 18 = 458 and the bottom line at 280 + 20 - 2 = 298.
    drag(s, {425, 285}, {430, 292}); // the last cell, wider and lower
    QImage img(460, 300, QImage::Format_ARGB32);
    img.fill(Qt::black);
    s.render(&img);
    const QRgb red = qRgb(255, 0, 0);
    EXPECT_EQ(img.pixel(20, 20), red);
    EXPECT_EQ(img.pixel(40, 40), red);
    EXPECT_EQ(img.pixel(30, 20), red);
    EXPECT_NE(img.pixel(30, 30), red) << "cells are not filled";
    // The last column's cell is 38 pixels wide.
    EXPECT_EQ(img.pixel(420 + 38, 285), red);
    EXPECT_EQ(img.pixel(440, 280 + 18), red);
    EXPECT_NE(img.pixel(440, 285), red);
    // The rubber band is filled while the drag lasts.
    s.pressAt({100, 100});
    // No release yet, so the render below catches the gesture in progress.
    s.dragTo({150, 150});
    img.fill(Qt::black);
    s.render(&img);
    EXPECT_EQ(img.pixel(125, 125), red);
    s.releaseGesture();
    img.fill(Qt::black);
    s.render(&img);
    // The release marked columns and rows 5 to 7. Pixel 125 lies inside the cell from 120 to 140,
    // clear of its lines, so red here could only be a leftover fill.
    EXPECT_NE(img.pixel(125, 125), red) << "after the drag only the outlines stay";
}

} // namespace
