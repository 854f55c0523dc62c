// The custom layout canvas driven by mouse drags, and the editor around it:
// adding, deleting and switching layouts, and its layout file written, read
// back into the registry and refused when damaged.
#include "test_env.h"
#include "mouse_drag.h"

#include "dialog_base.h"
#include "ydaddcustomlayout.h"
#include "ydcustomcutwidget.h"
#include "ydcustomscreen.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QClipboard>
#include <gtest/gtest.h>

namespace {

const auto drag = yd::test::mouseDrag;

// The parts of a ScreenCell that describe the grid's structure. The rectangle is left out, so
// cells can be compared without regard to pixels; tests that care about pixels check it
// separately.
struct CellFields {
    int value, rowSpan, columnSpan, right_line, buttom_line;
};

// The values are matched to CellFields by position, so their order here has to follow the order of
// its declaration.
CellFields fieldsOf(const ScreenCell &c)
{
    return {c.value, c.rowSpan, c.columnSpan, c.right_line, c.buttom_line};
}

bool operator==(const CellFields &a, const CellFields &b)
{
    return a.value == b.value && a.rowSpan == b.rowSpan && a.columnSpan == b.columnSpan &&
           a.right_line == b.right_line && a.buttom_line == b.buttom_line;
}

// GoogleTest finds this operator through the type's namespace and prints a failing cell as, say,
// {1,2,2,1,1} instead of raw bytes.
std::ostream &operator<<(std::ostream &os, const CellFields &c)
{
    return os << "{" << c.value << "," << c.rowSpan << "," << c.columnSpan << "," << c.right_line << ","
              << c.buttom_line << "}";
}

// A cell that is a window of its own: value 1, one row by one column, no lines inside it.
const CellFields kPlain{1, 1, 1, 0, 0};

// The (row, column) windows of a layout, as the wall reads them.
QList<QPair<int, QRect>> windowsOf(const ydCustomScreen &canvas)
{
    // Cells are stored row by row. In a 3 x 3 grid, index 5 is column 5 % 3 = 2 and row 5 / 3 = 1.
    // The rectangles are in cell units, not pixels, with x as the column.
    int rows = 0, columns = 0;
    canvas.getSize(rows, columns);
    QList<QPair<int, QRect>> out;
    for (int i = 0; i < canvas.cells.size(); ++i) {
        const ScreenCell &c = canvas.cells.at(i);
        // Value 1 marks the top-left cell of a window; cells covered by a larger window have 0 and
        // are passed over.
        if (c.value == 1)
            out.append({i, QRect(i % columns, i / columns, c.columnSpan, c.rowSpan)});
    }
    return out;
}

// Drives a bare canvas without the editor. Each test starts from a fresh, visible 3 x 3 grid with
// no merged areas.
class CanvasTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        canvas.show();
        canvas.resetPixmap();
        // The argument is a position in the size box, not a number of rows: 0 means 3 x 3.
        canvas.setGridSize(0);
    }
    // The drag only selects cells; the merge is a separate call, which in the editor is made
    // through the merge button.
    void mergeDrag(const QPoint &from, const QPoint &to)
    {
        drag(&canvas, from, to);
        canvas.mergeSelection();
    }
    // Every merge must leave a grid the layout file and the wall accept.
    void expectValidGrid()
    {
        // checkGrid() returns a description of what is wrong, so an empty string means the grid is
        // accepted.
        const QString problem = YdScreenLayoutFile::checkGrid(canvas.toLayout());
        EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
    }

    // Declared before the canvas, so the environment is installed before the canvas is built and
    // removed only after it is destroyed.
    TestWidgetsEnv env;
    ydCustomScreen canvas;
};

TEST_F(CanvasTest, GridGeometryOfEachSize)
{
    struct Case {
        int comboIndex;
        QRect first, last;
    };
    // 670 x 450 canvas: the inner 666 x 446 is split in single precision.
    const Case cases[] = {
        {0, QRect(2, 2, 222, 149), QRect(446, 299, 222, 149)},
        {1, QRect(2, 2, 167, 112), QRect(501, 336, 167, 112)},
        {5, QRect(2, 2, 83, 56), QRect(584, 392, 83, 56)},
    };
    // The expected numbers drop the fraction of a position but round a size. With 8 columns, 666 /
    // 8 = 83.25 gives width 83, and the last column starts at 2 + 7 * 83.25 = 584.75, giving 584.
    // With 8 rows, 446 / 8 = 55.75 gives height 56. Neighbouring cells can therefore share a pixel
    // line or leave a gap, which later tests rely on.
    for (const Case &c : cases) {
        canvas.setGridSize(c.comboIndex);
        int rows = 0, columns = 0;
        canvas.getSize(rows, columns);
        // Positions 0 to 5 stand for 3 x 3 to 8 x 8, and the grid is square.
        EXPECT_EQ(rows, c.comboIndex + 3);
        EXPECT_EQ(columns, rows);
        ASSERT_EQ(canvas.cells.size(), rows * columns);
        EXPECT_EQ(canvas.cells.first().rectangle, c.first) << c.comboIndex;
        EXPECT_EQ(canvas.cells.last().rectangle, c.last) << c.comboIndex;
        for (const ScreenCell &cell : canvas.cells)
            EXPECT_EQ(fieldsOf(cell), kPlain);
        EXPECT_TRUE(canvas.areas.isEmpty());
    }
}

TEST_F(CanvasTest, DragAndMergeTopLeftTwoByTwo)
{
    // The points lie in cells 0 and 4, the opposite corners of the block.
    mergeDrag(QPoint(50, 50), QPoint(300, 200));
    // A line flag is 1 where the cell's right or lower edge runs inside the window. Cell 0 has
    // both, cell 1 only the lower one, cell 3 only the right one, and cell 4 none, since its edges
    // are the window's border.
    const CellFields expected[9] = {{1, 2, 2, 1, 1}, {0, 1, 1, 0, 1}, kPlain, {0, 1, 1, 1, 0}, {0, 1, 1, 0, 0},
                                    kPlain,          kPlain,          kPlain, kPlain};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(fieldsOf(canvas.cells.at(i)), expected[i]) << "cell " << i;
    // The anchor keeps the rectangle of its single cell; the size of the window is carried by the
    // spans alone.
    EXPECT_EQ(canvas.cells.at(0).rectangle, QRect(2, 2, 222, 149));
    ASSERT_EQ(canvas.areas.size(), 1);
    EXPECT_EQ(canvas.areas.first().leftTop, 0);
    EXPECT_EQ(canvas.areas.first().rightBottom, 4);
    EXPECT_EQ(canvas.areas.first().cells, QList<int>({0, 1, 3, 4}));
    // A merge uses up the selection, so a second merge without a new drag does nothing.
    EXPECT_FALSE(canvas.hasSelection());

    // The lines inside the window are dashed (black gaps), the others solid.
    const QImage img = canvas.gridPixmap().toImage();
    // Counts the black pixels on n points from `from`, moving by `step`. `from` is a copy, so
    // advancing it does not affect the caller.
    auto blackAlong = [&img](QPoint from, QPoint step, int n) {
        int black = 0;
        for (int k = 0; k < n; ++k, from += step)
            black += img.pixelColor(from) == QColor(Qt::black);
        return black;
    };
    // 224 and 446 are where columns 1 and 2 start, 150 and 299 where rows 1 and 2 start. Each
    // probe begins inside a cell and ends before the next crossing line (10 + 130 = 140, short of
    // 150), so only the line under test is counted.
    EXPECT_GT(blackAlong(QPoint(224, 10), QPoint(0, 1), 130), 20);  // cells 0 | 1
    EXPECT_GT(blackAlong(QPoint(20, 150), QPoint(1, 0), 190), 20);  // cells 0 / 3
    EXPECT_EQ(blackAlong(QPoint(446, 10), QPoint(0, 1), 130), 0);   // cells 1 | 2
    EXPECT_EQ(blackAlong(QPoint(20, 299), QPoint(1, 0), 190), 0);   // cells 3 / 6
}

TEST_F(CanvasTest, DragsPickWholeCellBlocks)
{
    struct Case {
        const char *what;
        int comboIndex;
        QPoint from, to;
        int anchor, rowSpan, columnSpan;
    };
    // The block is the bounding box of the cells at both ends, whatever the direction: from cell 6
    // up to cell 1 gives anchor 0 with 3 rows and 2 columns. On the 3 x 3 grid, row 0 ends at
    // pixel 150 and row 1 starts there, so a drag along y = 150 takes both rows. On the 8 x 8
    // grid, column 3 ends at 333 and column 4 starts at 335, so x = 334 lies in neither and counts
    // as column 3.
    const Case cases[] = {
        {"bottom-right to top-left", 0, QPoint(300, 200), QPoint(50, 50), 0, 2, 2},
        {"within one cell", 0, QPoint(500, 320), QPoint(520, 400), 8, 1, 1},
        {"from the border", 0, QPoint(1, 1), QPoint(300, 200), 0, 2, 2},
        {"beyond the canvas", 0, QPoint(300, 200), QPoint(900, 900), 4, 2, 2},
        {"along the edge two rows share", 0, QPoint(20, 150), QPoint(400, 150), 0, 2, 2},
        {"upwards to the right", 0, QPoint(50, 400), QPoint(300, 50), 0, 3, 2},
        {"on a rounding gap", 5, QPoint(334, 100), QPoint(334, 100), 11, 1, 1},
        {"whole grid", 5, QPoint(5, 5), QPoint(665, 445), 0, 8, 8},
    };
    for (const Case &c : cases) {
        // Setting the size also drops the merged areas, so no case sees the result of the one
        // before.
        canvas.setGridSize(c.comboIndex);
        const int side = c.comboIndex + 3;
        mergeDrag(c.from, c.to);
        SCOPED_TRACE(c.what);
        const ScreenCell &a = canvas.cells.at(c.anchor);
        EXPECT_EQ(a.value, 1);
        EXPECT_EQ(a.rowSpan, c.rowSpan);
        EXPECT_EQ(a.columnSpan, c.columnSpan);
        // Merging a single cell records an area too, one that holds just that cell.
        ASSERT_EQ(canvas.areas.size(), 1);
        EXPECT_EQ(canvas.areas.first().leftTop, c.anchor);
        // The index of the block's bottom-right cell. For anchor 4 with a 2 x 2 block on 3 columns
        // it is 4 + 1 * 3 + 2 - 1 = 8.
        const int last = c.anchor + (c.rowSpan - 1) * side + c.columnSpan - 1;
        EXPECT_EQ(canvas.areas.first().rightBottom, last);
        EXPECT_EQ(canvas.areas.first().cells.size(), c.rowSpan * c.columnSpan);
        // The block's cells give way to one window: 2 x 2 on a 3 x 3 grid leaves 9 - 4 + 1 = 6.
        EXPECT_EQ(windowsOf(canvas).size(), side * side - c.rowSpan * c.columnSpan + 1);
        expectValidGrid();
    }
}

TEST_F(CanvasTest, EveryDragBetweenCellEdgesGivesAValidGrid)
{
    // Drag ends on the edge pixels that neighbouring cells share: each merge
    // must still leave exactly one window per cell.
    for (int comboIndex : {0, 2, 5}) {
        canvas.setGridSize(comboIndex);
        // A copy, because the merges below change the canvas's own cells while the loops still
        // need the rectangles.
        const QList<ScreenCell> grid = canvas.cells;
        // The strides of 2 and 3 thin out the pairs: the 8 x 8 grid still gives 32 * 22 = 704
        // merges. The grid is not reset between them, so each merge also has to cope with whatever
        // windows the earlier ones left.
        for (int i = 0; i < grid.size(); i += 2) {
            for (int j = grid.size() - 1; j >= 0; j -= 3) {
                mergeDrag(grid.at(i).rectangle.bottomRight(), grid.at(j).rectangle.topLeft());
                SCOPED_TRACE(testing::Message() << comboIndex << ": " << i << " to " << j);
                expectValidGrid();
                // Later merges build on this grid, so after the first invalid one they would only
                // repeat the failure.
                if (HasFailure())
                    return;
            }
        }
    }
}

TEST_F(CanvasTest, MergeDissolvesOnlyTheAreasItCovers)
{
    mergeDrag(QPoint(50, 50), QPoint(300, 100));   // cells 0-1
    mergeDrag(QPoint(50, 200), QPoint(300, 250));  // cells 3-4, on the row below
    ASSERT_EQ(canvas.areas.size(), 2);
    // One row by two columns has an inner vertical line but no horizontal one, hence right_line 1
    // and buttom_line 0.
    EXPECT_EQ(fieldsOf(canvas.cells.at(0)), (CellFields{1, 1, 2, 1, 0}));
    EXPECT_EQ(fieldsOf(canvas.cells.at(3)), (CellFields{1, 1, 2, 1, 0}));
    expectValidGrid();

    // Over cells 1, 2, 4, 5: both areas go, their other cells become plain.
    mergeDrag(QPoint(300, 100), QPoint(600, 250));
    ASSERT_EQ(canvas.areas.size(), 1);
    EXPECT_EQ(canvas.areas.first().leftTop, 1);
    // Cells 0 and 3 were anchors two columns wide. Had they kept that span, they would overlap
    // cells 1 and 4, which now belong to the new window.
    EXPECT_EQ(fieldsOf(canvas.cells.at(0)), kPlain);
    EXPECT_EQ(fieldsOf(canvas.cells.at(3)), kPlain);
    EXPECT_EQ(fieldsOf(canvas.cells.at(1)), (CellFields{1, 2, 2, 1, 1}));
    expectValidGrid();
}

TEST_F(CanvasTest, UnmergeAndGridChangeDropAreas)
{
    mergeDrag(QPoint(50, 50), QPoint(300, 200));
    // Nothing selected: unmerge and merge do nothing.
    canvas.unmergeSelection();
    // The earlier merge cleared the selection, so both calls find nothing to work on and the area
    // has to survive them.
    canvas.mergeSelection();
    ASSERT_EQ(canvas.areas.size(), 1);

    // Cell 4 is a covered cell, not the anchor. Touching any cell of an area is enough to dissolve
    // it whole, including the lines and spans of the cells outside the selection.
    drag(&canvas, QPoint(250, 250), QPoint(260, 260)); // inside cell 4 only
    canvas.unmergeSelection();
    EXPECT_TRUE(canvas.areas.isEmpty());
    for (const ScreenCell &c : canvas.cells)
        EXPECT_EQ(fieldsOf(c), kPlain);
    EXPECT_FALSE(canvas.hasSelection());

    // Merged again so that the size change has an area to drop.
    mergeDrag(QPoint(50, 50), QPoint(300, 200));
    canvas.setGridSize(1);
    EXPECT_TRUE(canvas.areas.isEmpty());
    EXPECT_EQ(canvas.cells.size(), 16);
}

TEST_F(CanvasTest, LoadLayoutRebuildsCellsAndAreas)
{
    QList<ScreenCell> stored;
    for (int i = 0; i < 9; ++i) {
        ScreenCell c;
        // A rectangle far outside the canvas would show up in the checks below if the loader
        // copied it instead of computing its own.
        c.rectangle = QRect(1000, 1000, 5, 5); // rectangles are not taken
        stored.append(c);
    }
    // Describes a 2 x 2 window at cell 0: the anchor carries spans and lines, and cells 1, 3 and 4
    // get value 0 as covered.
    stored[0].rowSpan = stored[0].columnSpan = 2;
    stored[0].right_line = stored[0].buttom_line = 1;
    for (int i : {1, 3, 4})
        stored[i].value = 0;
    // Only the two corner indices are filled in; loadLayout() has to work out the cell list and
    // the pixel rectangle from them.
    SelScreen area;
    area.leftTop = 0;
    area.rightBottom = 4;
    SelScreen outside;
    outside.leftTop = 2;
    // A 3 x 3 grid has indices 0 to 8.
    outside.rightBottom = 9; // past the grid: dropped

    // Starts from 6 x 6, so the load has to change the grid size as well as the cells.
    canvas.setGridSize(3);
    ASSERT_TRUE(canvas.loadLayout(stored, QStringLiteral("Hall"), 3, 3, {area, outside}));
    EXPECT_EQ(canvas.name, QStringLiteral("Hall"));
    ASSERT_EQ(canvas.cells.size(), 9);
    EXPECT_EQ(canvas.cells.at(0).rectangle, QRect(2, 2, 222, 149));
    EXPECT_EQ(fieldsOf(canvas.cells.at(0)), (CellFields{1, 2, 2, 1, 1}));
    ASSERT_EQ(canvas.areas.size(), 1);
    EXPECT_EQ(canvas.areas.first().cells, QList<int>({0, 1, 3, 4}));
    // The area runs to the far edge of cell 4: 224 + 222 - 1 = 445 across and 150 + 149 - 1 = 298
    // down.
    EXPECT_EQ(canvas.areas.first().rect, QRect(QPoint(2, 2), QPoint(445, 298)));

    // A shorter stored list leaves the rest plain; an impossible grid is refused.
    ASSERT_TRUE(canvas.loadLayout(stored.mid(0, 2), QStringLiteral("Short"), 2, 2, {}));
    EXPECT_EQ(canvas.cells.size(), 4);
    // Cell 3 has value 0 in the full list but is not among the two entries passed, so it has to
    // come out as a plain window.
    EXPECT_EQ(fieldsOf(canvas.cells.at(3)), kPlain);
    // No rows, no columns, too many rows and a negative count. A refusal has to leave the canvas
    // as it was, so the name and the four cells of the last good load are checked each time.
    for (auto [r, c] : {std::pair<int, int>{0, 3}, {3, 0}, {17, 3}, {-1, 2}}) {
        EXPECT_FALSE(canvas.loadLayout(stored, QStringLiteral("Bad"), r, c, {}));
        EXPECT_EQ(canvas.name, QStringLiteral("Short"));
        EXPECT_EQ(canvas.cells.size(), 4);
    }
}

TEST_F(CanvasTest, WindowsWithoutStoredAreasAreStillDissolved)
{
    // A layout file need not list the editor's merged blocks: a 2 x 2 window
    // at cell 0 arrives with no area. Merging over part of it, or unmerging
    // it, must still leave one window per cell, or the saved layout would be
    // refused when the file is read again.
    QList<ScreenCell> stored;
    for (int i = 0; i < 9; ++i)
        stored.append(ScreenCell());
    // Builds the same 2 x 2 window, described only by spans and values.
    stored[0].rowSpan = stored[0].columnSpan = 2;
    for (int i : {1, 3, 4})
        stored[i].value = 0;

    struct Case {
        const char *what;
        QPoint from, to;
        bool merge;
    };
    // None of the drags touches cell 0, the anchor. The canvas has to find the window from a
    // covered cell: 4, 1 or 3.
    const Case cases[] = {
        {"merge over cells 4 and 5", QPoint(300, 200), QPoint(500, 200), true},
        {"merge over cells 2 and 1", QPoint(500, 50), QPoint(300, 50), true},
        {"unmerge at cell 3", QPoint(50, 200), QPoint(60, 210), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Loaded again for each case, because the previous one has dissolved the window.
        ASSERT_TRUE(canvas.loadLayout(stored, QStringLiteral("Hall"), 3, 3, {}));
        drag(&canvas, c.from, c.to);
        if (c.merge)
            canvas.mergeSelection();
        else
            canvas.unmergeSelection();
        expectValidGrid();
        // With part of its block gone, the anchor has to fall back to a single row. A span left at
        // 2 would claim cells that are now windows of their own.
        EXPECT_EQ(fieldsOf(canvas.cells.at(0)).rowSpan, 1);
    }
}

TEST_F(CanvasTest, DragPaintsBandThenSelectionInThemeColour)
{
    struct Case {
        bool dark;
        QColor colour;
    };
    for (const Case &c : {Case{false, QColor(255, 0, 0)}, Case{true, QColor(190, 42, 66)}}) {
        // The theme is read through the environment, so changing the flag here affects the same
        // canvas without rebuilding it.
        env.flags.darkTheme = c.dark;
        QTest::mousePress(&canvas, Qt::LeftButton, {}, QPoint(50, 50));
        // The move is sent by hand with the left button held and no release after it, which keeps
        // the canvas in the middle of the drag while the band is grabbed.
        QMouseEvent move(QEvent::MouseMove, QPoint(300, 200), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&canvas, &move);
        EXPECT_TRUE(canvas.isDragging());
        const QColor band = canvas.grab().toImage().pixelColor(100, 100);
        EXPECT_GT(band.red(), band.green());
        EXPECT_LT(band.red(), c.colour.red()); // translucent over black
        QTest::mouseRelease(&canvas, Qt::LeftButton, {}, QPoint(300, 200));
        // The drag ended at (300, 200), but the selection has grown to the outer edges of cells 0
        // and 4.
        EXPECT_EQ(canvas.selection(), QRect(QPoint(2, 2), QPoint(445, 298)));
        const QImage after = canvas.grab().toImage();
        // The finished selection is drawn as an opaque outline, so the left edge has the exact
        // theme colour and the inside is black again.
        EXPECT_EQ(after.pixelColor(2, 100), c.colour);
        EXPECT_EQ(after.pixelColor(100, 100), QColor(Qt::black)); // band gone
        // Clears the selection so that the second theme starts without one.
        canvas.unmergeSelection();
    }
}

// ---- the editor and its layout file ----

class EditorTest : public ::testing::Test {
protected:
    // The registry of layouts is shared by all editors and outlives a test, so it is emptied both
    // before and after.
    void SetUp() override { clearCustomScreens(); }
    void TearDown() override
    {
        // The sink is a local object of the test body and already destroyed here. The pointer is
        // shared by all editors and has to be reset before a later load could use it.
        ydcustomcutwidget::setLayoutSink(nullptr);
        clearCustomScreens();
    }

    // Adds a layout through the add button and the name prompt.
    static void addThroughPrompt(ydcustomcutwidget &editor, const QString &name)
    {
        // Clicking the add button blocks in the prompt's modal loop, so the typing has to be
        // queued before the click. The name is captured by copy, as the action runs later from the
        // event loop.
        whenModal([name] {
            // The modal window is the dialog frame; the prompt itself is the frame's content.
            auto *frame = qobject_cast<Dialog_Base *>(QApplication::activeModalWidget());
            ASSERT_NE(frame, nullptr);
            auto *prompt = qobject_cast<YdAddCustomLayout *>(frame->content());
            ASSERT_NE(prompt, nullptr);
            QTest::keyClicks(prompt->nameEdit(), name);
            prompt->okButton()->click();
        });
        // Returns once the prompt is closed, so callers can check the registry straight away.
        editor.addButton()->click();
    }
    // Answers the next confirmation box with yes or cancel.
    static void answerConfirm(bool yes)
    {
        // This has to be called before the click that opens the box, since that click does not
        // return until the box is answered. One call answers one box.
        whenModal([yes] {
            auto *frame = qobject_cast<Dialog_Base *>(QApplication::activeModalWidget());
            ASSERT_NE(frame, nullptr);
            auto *box = qobject_cast<Widget_ConfirmBox *>(frame->content());
            ASSERT_NE(box, nullptr);
            (yes ? box->yesButton() : box->cancelButton())->click();
        });
    }
    // Puts a plain layout straight into the registry, bypassing the prompt. An editor built
    // afterwards picks it up. The record is handed over to the registry and not deleted by the
    // tests.
    static void stock(int index, const QString &name, int comboIndex)
    {
        auto *record = new ydCustomScreen;
        record->index = index;
        record->name = name;
        record->resetPixmap();
        record->setGridSize(comboIndex);
        customScreens().insert(index, record);
    }
    static QByteArray fileBytes()
    {
        QFile f(ydcustomcutwidget::layoutFilePath());
        // An unreadable file and an empty one both give empty bytes, so a test that needs to tell
        // them apart also has to check that the file exists.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void writeFile(const QByteArray &bytes)
    {
        QFile f(ydcustomcutwidget::layoutFilePath());
        // Truncation matters for the shortened files: otherwise the end of the old content would
        // stay behind them. The file is closed when `f` goes out of scope, before any load reads
        // it.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    // Keeps what a load hands over, by layout index. A second delivery for the same index replaces
    // the first, and an empty map means nothing was delivered.
    struct RecordingSink : YdCustomLayoutSink {
        void setCustomCells(int index, const QList<ScreenCell> &cells, int rows, int columns) override
        {
            handed.insert(index, cells);
            sizes.insert(index, {rows, columns});
        }
        QMap<int, QList<ScreenCell>> handed;
        QMap<int, QPair<int, int>> sizes;
    };

    TestWidgetsEnv env;
};

TEST_F(EditorTest, EmptyRegistryStartsWithEditingOff)
{
    ydcustomcutwidget editor;
    EXPECT_EQ(editor.layoutList()->count(), 0);
    for (QWidget *w : std::initializer_list<QWidget *>{editor.mergeButton(), editor.unmergeButton(),
                                                       editor.saveButton(), editor.deleteButton(), editor.canvas()})
        EXPECT_FALSE(w->isEnabled());
    EXPECT_TRUE(editor.addButton()->isEnabled());
    // Even with no layout to edit, the disabled canvas shows a 3 x 3 grid.
    EXPECT_EQ(editor.canvas()->cells.size(), 9);
    EXPECT_EQ(editor.gridSizeBox()->count(), 6);
    EXPECT_EQ(editor.gridSizeBox()->itemText(5), QStringLiteral("8x8"));
    // The name is chosen in the prompt when a layout is added and cannot be typed here.
    EXPECT_TRUE(editor.nameEdit()->isReadOnly());
}

TEST_F(EditorTest, DrawnLayoutIsSavedAndReadBack)
{
    {
        // The editor lives only in this block, so what is read back further down cannot come from
        // its canvas.
        ydcustomcutwidget editor;
        editor.show();
        addThroughPrompt(editor, QStringLiteral("Hall"));
        // The first custom layout gets index 21.
        ASSERT_EQ(customScreens().keys(), QList<int>({21}));
        EXPECT_EQ(editor.layoutList()->count(), 1);
        EXPECT_EQ(editor.nameEdit()->text(), QStringLiteral("Hall"));
        EXPECT_TRUE(editor.mergeButton()->isEnabled());

        drag(editor.canvas(), QPoint(50, 50), QPoint(300, 200));
        QTest::mouseClick(editor.mergeButton(), Qt::LeftButton);
        // The save button commits the canvas to the record and writes the file. The list
        // comparison also proves that a single toast was shown.
        QTest::mouseClick(editor.saveButton(), Qt::LeftButton);
        ASSERT_EQ(env.toasts, QStringList({env.text(1266)}));
        EXPECT_TRUE(env.lastToastSuccess);
        EXPECT_EQ(env.lastToastMs, 3000);
    }

    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(fileBytes()));
    const QDomElement root = doc.documentElement();
    EXPECT_EQ(root.tagName(), QStringLiteral("customScreenConfig"));
    const QDomElement layout = root.firstChildElement(QStringLiteral("screenName"));
    // These names, including the spellings colum and buttom_line, are part of the file format.
    // Changing one would break the reading of existing files.
    const std::pair<const char *, const char *> layoutAttrs[] = {
        {"name", "Hall"}, {"row", "3"}, {"colum", "3"}, {"ScreenID", "21"}};
    for (auto [attr, value] : layoutAttrs)
        EXPECT_EQ(layout.attribute(QLatin1String(attr)), QLatin1String(value)) << attr;
    // Covered cells are written too, with value 0, so the number of elements is rows times
    // columns.
    EXPECT_EQ(layout.elementsByTagName(QStringLiteral("elementScreen")).count(), 9);
    const QDomElement first = layout.firstChildElement(QStringLiteral("elementScreen"));
    const std::pair<const char *, const char *> cellAttrs[] = {
        {"value", "1"},       {"rowSpan", "2"}, {"columnSpan", "2"}, {"right_line", "1"}, {"buttom_line", "1"},
        {"Rect_x", "2"},      {"Rect_y", "2"},  {"Rect_w", "222"},   {"Rect_h", "149"}};
    for (auto [attr, value] : cellAttrs)
        EXPECT_EQ(first.attribute(QLatin1String(attr)), QLatin1String(value)) << attr;
    // A merged area is stored as its two corner indices only; its cell list is rebuilt on loading.
    const QDomElement sel = layout.firstChildElement(QStringLiteral("elementSelScreen"));
    EXPECT_EQ(sel.attribute(QStringLiteral("SelRect_left_top")), QStringLiteral("0"));
    EXPECT_EQ(sel.attribute(QStringLiteral("SelRect_right_bottom")), QStringLiteral("4"));

    // Copied before the registry is cleared, so it can be compared with what the file brings back.
    const QList<ScreenCell> saved = customScreens().value(21)->cells;
    clearCustomScreens();
    // The sink has to be set before the load, which hands it each layout accepted.
    RecordingSink sink;
    ydcustomcutwidget::setLayoutSink(&sink);
    const auto result = ydcustomcutwidget::loadLayoutFile();
    EXPECT_TRUE(result.problems.isEmpty()) << result.problems.join('\n').toStdString();
    ASSERT_EQ(customScreens().keys(), QList<int>({21}));
    const ydCustomScreen *record = customScreens().value(21);
    EXPECT_EQ(record->name, QStringLiteral("Hall"));
    ASSERT_EQ(record->cells.size(), 9);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(fieldsOf(record->cells.at(i)), fieldsOf(saved.at(i))) << i;
        EXPECT_EQ(record->cells.at(i).rectangle, saved.at(i).rectangle) << i;
    }
    ASSERT_EQ(record->areas.size(), 1);
    EXPECT_EQ(record->areas.first().cells, QList<int>({0, 1, 3, 4}));
    ASSERT_EQ(sink.handed.keys(), QList<int>({21}));
    EXPECT_EQ(sink.handed.value(21).size(), 9);
    EXPECT_EQ(sink.sizes.value(21), qMakePair(3, 3));

    // The editor opened again shows the stored layout.
    ydcustomcutwidget editor;
    // A new editor selects the first layout in the registry by itself.
    EXPECT_EQ(editor.currentLayoutIndex(), 21);
    EXPECT_EQ(fieldsOf(editor.canvas()->cells.at(0)), (CellFields{1, 2, 2, 1, 1}));
}

TEST_F(EditorTest, DamagedFileIsRefusedAndRegistryKept)
{
    stock(21, QStringLiteral("Hall"), 0);
    ydcustomcutwidget editor;
    editor.show();
    drag(editor.canvas(), QPoint(50, 50), QPoint(300, 200));
    editor.mergeButton()->click();
    // The file is written from the registry, not from the canvas, so without this commit the merge
    // would be missing from it.
    editor.commitCurrentLayout();
    // The argument asks for a quiet save, hence no toast on the next line.
    ASSERT_TRUE(editor.saveLayoutFile(true));
    EXPECT_TRUE(env.toasts.isEmpty());
    const QByteArray good = fileBytes();
    const QList<ScreenCell> kept = customScreens().value(21)->cells;

    struct Case {
        const char *what;
        QByteArray damaged;
        // True when the XML itself is well formed and only its content is refused.
        bool parsed;
    };
    QByteArray oneCellLess = good;
    // Cuts out the last cell element, from its opening to the end of its `/>`; the 2 is the length
    // of that mark. Eight cells are left for a 3 x 3 layout.
    const int cut = oneCellLess.lastIndexOf("<elementScreen");
    oneCellLess.remove(cut, oneCellLess.indexOf("/>", cut) + 2 - cut);
    QByteArray spanOut = good;
    // Only the anchor has a span of 2, so the replacement hits one cell, which would then need 4
    // rows out of 3.
    spanOut.replace("rowSpan=\"2\"", "rowSpan=\"4\"");
    QByteArray areaOut = good;
    areaOut.replace("SelRect_right_bottom=\"4\"", "SelRect_right_bottom=\"99\"");
    QByteArray uncovered = good;
    // The window now covers only cells 0 and 3, while cells 1 and 4 still have value 0 and belong
    // to no window.
    uncovered.replace("columnSpan=\"2\"", "columnSpan=\"1\"");
    QByteArray fixedIndex = good;
    // Custom layouts are numbered from 21, so 7 is not an index a custom layout may take.
    fixedIndex.replace("ScreenID=\"21\"", "ScreenID=\"7\"");
    const Case cases[] = {
        {"a cell missing", oneCellLess, true},
        {"a span past the grid", spanOut, true},
        {"a merged area past the grid", areaOut, true},
        {"a covered cell without its window", uncovered, true},
        {"a fixed layout's index", fixedIndex, true},
        {"a truncated file", good.left(good.size() / 2), false},
    };
    // One sink for the whole test: the last load below still hands to it, so
    // it must outlive the loop.
    RecordingSink sink;
    ydcustomcutwidget::setLayoutSink(&sink);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(c.damaged);
        // Another layout is on the registry's record until the file says otherwise.
        customScreens().value(21)->setGridSize(1);
        // Emptied for each case, so that anything found afterwards comes from this load.
        sink.handed.clear();
        const auto result = ydcustomcutwidget::loadLayoutFile();
        EXPECT_EQ(result.fileOk, c.parsed);
        EXPECT_FALSE(result.problems.isEmpty());
        // One bad layout is neither repaired nor partly taken: nothing is returned, handed to the
        // sink or put in the registry.
        EXPECT_TRUE(result.layouts.isEmpty());
        EXPECT_TRUE(sink.handed.isEmpty());
        ASSERT_EQ(customScreens().keys(), QList<int>({21}));
        // The 4 x 4 grid set above is still there; a load that replaced the record would have left
        // 9 cells or fewer.
        EXPECT_EQ(customScreens().value(21)->cells.size(), 16);
    }

    // The undamaged file still loads over it.
    writeFile(good);
    // This proves that the refusals came from the damage and not from the state of the registry.
    ydcustomcutwidget::loadLayoutFile();
    ASSERT_EQ(customScreens().value(21)->cells.size(), 9);
    EXPECT_EQ(fieldsOf(customScreens().value(21)->cells.at(0)), fieldsOf(kept.at(0)));
}

TEST_F(EditorTest, SaveOutcomeIsToasted)
{
    // An empty registry writes an empty file, and reading it changes nothing.
    ydcustomcutwidget editor;
    ASSERT_TRUE(editor.saveLayoutFile(false));
    EXPECT_TRUE(fileBytes().isEmpty());
    // Empty bytes alone could also mean a missing file, so its existence is checked as well.
    EXPECT_TRUE(QFile::exists(ydcustomcutwidget::layoutFilePath()));
    ydcustomcutwidget::loadLayoutFile();
    EXPECT_TRUE(customScreens().isEmpty());

    // A directory where the file should be: the save fails, said only when not quiet.
    QFile::remove(ydcustomcutwidget::layoutFilePath());
    // The file just written is removed first, because a directory cannot be created over it. A
    // directory of that name cannot be opened for writing.
    ASSERT_TRUE(QDir().mkpath(ydcustomcutwidget::layoutFilePath()));
    // Drops the toasts of the first save, so that the checks below see only those of the failing
    // ones.
    env.toasts.clear();
    EXPECT_FALSE(editor.saveLayoutFile(true));
    EXPECT_TRUE(env.toasts.isEmpty());
    EXPECT_FALSE(editor.saveLayoutFile(false));
    EXPECT_EQ(env.toasts, QStringList({env.text(2769)}));
    EXPECT_FALSE(env.lastToastSuccess);
}

TEST_F(EditorTest, ReadingWithoutScreenIdNumbersByPosition)
{
    // The file has no ScreenID, rectangles or line flags, yet reads without problems. The first
    // layout becomes 21 and the second 22. In B one window spans both columns, so its second cell
    // has value 0.
    writeFile("<customScreenConfig>"
              "<screenName name=\"A\" row=\"1\" colum=\"1\"><elementScreen value=\"1\" rowSpan=\"1\" columnSpan=\"1\"/></screenName>"
              "<screenName name=\"B\" row=\"1\" colum=\"2\"><elementScreen value=\"1\" rowSpan=\"1\" columnSpan=\"2\"/>"
              "<elementScreen value=\"0\" rowSpan=\"1\" columnSpan=\"1\"/></screenName>"
              "</customScreenConfig>");
    const auto result = ydcustomcutwidget::loadLayoutFile();
    EXPECT_TRUE(result.problems.isEmpty()) << result.problems.join('\n').toStdString();
    ASSERT_EQ(customScreens().keys(), QList<int>({21, 22}));
    EXPECT_EQ(customScreens().value(22)->name, QStringLiteral("B"));
    EXPECT_EQ(customScreens().value(22)->cells.at(0).columnSpan, 2);
}

TEST_F(EditorTest, FiveLayoutsDisableAddUntilOneIsDeleted)
{
    // The grids differ, from 3 x 3 for index 21 to 7 x 7 for 25, so the cell count later shows
    // which layout is on the canvas.
    for (int i = 21; i <= 25; ++i)
        stock(i, QStringLiteral("L%1").arg(i), i - 21);
    ydcustomcutwidget editor;
    EXPECT_EQ(editor.layoutList()->count(), 5);
    EXPECT_FALSE(editor.addButton()->isEnabled());
    EXPECT_EQ(editor.currentLayoutIndex(), 21);

    // Cancelled: nothing goes.
    answerConfirm(false);
    editor.deleteButton()->click();
    EXPECT_EQ(customScreens().size(), 5);

    answerConfirm(true);
    editor.deleteButton()->click();
    EXPECT_EQ(customScreens().keys(), QList<int>({22, 23, 24, 25}));
    EXPECT_EQ(editor.layoutList()->count(), 4);
    EXPECT_TRUE(editor.addButton()->isEnabled());
    // Deleting the current layout moves the editor on to the next one, and the canvas and size box
    // follow it: layout 22 is 4 x 4, position 1 in the box.
    EXPECT_EQ(editor.currentLayoutIndex(), 22);
    EXPECT_EQ(editor.canvas()->cells.size(), 16);
    EXPECT_EQ(editor.gridSizeBox()->currentIndex(), 1);

    // The freed index is the one a new layout takes.
    addThroughPrompt(editor, QStringLiteral("New"));
    // With 22 to 25 taken, 21 is the free index, and the editor switches to the new layout.
    EXPECT_EQ(customScreens().value(21)->name, QStringLiteral("New"));
    EXPECT_EQ(editor.currentLayoutIndex(), 21);
    EXPECT_FALSE(editor.addButton()->isEnabled());

    // Each deletion opens its own confirmation box, so an answer is queued every time round.
    for (int left = 5; left > 0; --left) {
        answerConfirm(true);
        editor.deleteButton()->click();
    }
    EXPECT_TRUE(customScreens().isEmpty());
    EXPECT_FALSE(editor.mergeButton()->isEnabled());
    EXPECT_FALSE(editor.deleteButton()->isEnabled());
    EXPECT_TRUE(editor.addButton()->isEnabled());
}

TEST_F(EditorTest, CanvasEditsLiveUntilCommitted)
{
    stock(21, QStringLiteral("A"), 0);
    stock(22, QStringLiteral("B"), 2);
    ydcustomcutwidget editor;
    // The window needs a real size and has to be shown, because the list items are clicked at
    // their positions on screen.
    editor.resize(900, 600);
    editor.show();
    QListWidget *list = editor.layoutList();
    auto clickItem = [list](int row) {
        // Item rectangles are in the coordinates of the list's viewport, so the click has to go
        // there and not to the list itself.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    };

    drag(editor.canvas(), QPoint(50, 50), QPoint(300, 200));
    editor.mergeButton()->click();
    ASSERT_EQ(editor.canvas()->areas.size(), 1);

    // Another grid size drops the canvas's merges; the record is untouched.
    editor.gridSizeBox()->setCurrentIndex(1);
    EXPECT_EQ(editor.canvas()->cells.size(), 16);
    EXPECT_TRUE(editor.canvas()->areas.isEmpty());
    // The record keeps its 9 cells because the canvas works on its own copy until the edits are
    // committed.
    EXPECT_EQ(customScreens().value(21)->cells.size(), 9);

    // Switching layouts drops unsaved edits.
    clickItem(1);
    EXPECT_EQ(editor.currentLayoutIndex(), 22);
    EXPECT_EQ(editor.nameEdit()->text(), QStringLiteral("B"));
    EXPECT_EQ(editor.gridSizeBox()->currentIndex(), 2);
    clickItem(0);
    // Coming back loads the record again, which knows neither the 4 x 4 size nor the merge.
    EXPECT_EQ(editor.canvas()->cells.size(), 9);
    EXPECT_TRUE(editor.canvas()->areas.isEmpty());

    // Committed edits stay with the record.
    drag(editor.canvas(), QPoint(50, 50), QPoint(300, 200));
    editor.mergeButton()->click();
    editor.commitCurrentLayout();
    // Going to the other layout and back forces the canvas to reload, so the area found afterwards
    // comes from the record.
    clickItem(1);
    clickItem(0);
    ASSERT_EQ(editor.canvas()->areas.size(), 1);
    EXPECT_EQ(customScreens().value(21)->cells.at(0).rowSpan, 2);
    EXPECT_EQ(customScreens().value(21)->areas.first().cells, QList<int>({0, 1, 3, 4}));
}

TEST_F(EditorTest, NamePromptRefusesEmptyDuplicateAndLongNames)
{
    stock(21, QStringLiteral("Hall"), 0);
    struct Case {
        const char *what;
        bool dark, orange;
        QString typed, kept;
        int tip; // 0: accepted
    };
    // Names are compared with regard to case, so "hall" is accepted beside "Hall". The default
    // look keeps four characters and turns "Lobby1" into "Lobb"; the dark and orange looks keep
    // all six.
    const Case cases[] = {
        {"empty", false, false, QString(), QString(), 1182},
        {"duplicate", false, false, QStringLiteral("Hall"), QStringLiteral("Hall"), 1183},
        {"case differs", false, false, QStringLiteral("hall"), QStringLiteral("hall"), 0},
        {"six characters", false, false, QStringLiteral("Lobby1"), QStringLiteral("Lobb"), 0},
        {"six in the dark look", true, false, QStringLiteral("Lobby1"), QStringLiteral("Lobby1"), 0},
        {"six in the orange look", false, true, QStringLiteral("Lobby1"), QStringLiteral("Lobby1"), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The flags are set before the prompt is built, so it sees the look of this case from the
        // start.
        env.flags.darkTheme = c.dark;
        env.flags.orangeTheme = c.orange;
        YdAddCustomLayout prompt;
        QList<int> done;
        QObject::connect(&prompt, &Widget_DialogBase::doneRequest, [&done](ResultType r, QObject *) { done << r; });
        QTest::keyClicks(prompt.nameEdit(), c.typed);
        EXPECT_EQ(prompt.layoutName(), c.kept);
        prompt.okButton()->click();
        if (c.tip) {
            // A refused name shows a tip and sends no doneRequest, so the prompt stays open for
            // another try.
            EXPECT_EQ(prompt.lastTip(), env.text(c.tip));
            EXPECT_EQ(done.count(), 0);
        } else {
            // OK reports result 1 exactly once; cancelling, at the end of the test, reports -1.
            EXPECT_EQ(done, QList<int>({1}));
        }
    }
    // A pasted long name keeps its first four characters as well.
    env.flags = ThemeFlags();
    YdAddCustomLayout prompt;
    // setText() bypasses the keyboard, so the limit has to act on text that arrives in one piece
    // too.
    prompt.nameEdit()->setText(QStringLiteral("Corridor"));
    EXPECT_EQ(prompt.layoutName(), QStringLiteral("Corr"));
    QList<int> done;
    QObject::connect(&prompt, &Widget_DialogBase::doneRequest, [&done](ResultType r, QObject *) { done << r; });
    prompt.cancelButton()->click();
    EXPECT_EQ(done, QList<int>({-1}));
}

// A long paste (a clipboard holding a log) is cut in one step, not one
// nested change per extra character.
TEST_F(EditorTest, LongPastedNameIsCutInOneStep)
{
    YdAddCustomLayout prompt;
    // Counts textChanged, which is emitted again when the prompt replaces the text from within its
    // own handling of a change.
    int changes = 0;
    QObject::connect(prompt.nameEdit(), &QLineEdit::textChanged, [&changes](const QString &) { ++changes; });
    QApplication::clipboard()->setText(QString(3000, QLatin1Char('x')));
    prompt.nameEdit()->paste();
    EXPECT_EQ(prompt.layoutName(), QStringLiteral("xxxx"));
    // Removing one character at a time would take 2996 further changes, each nested in the one
    // before; two are enough for the paste and a single cut.
    EXPECT_LE(changes, 2) << "one change for the paste, one for the cut";
}

} // namespace
