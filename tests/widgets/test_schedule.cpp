// The weekly schedule board: drags paint and erase half-hour cells, the band
// follows the mouse, the run list spells the selection and reads back into
// the same cells; the frame's label and buttons; the exact-time dialog; and
// the schedule template table's delegate.
#include "test_env.h"

#include "dialog_base.h"
#include "ydalarmscheduleboard.h"
#include "ydscheduledelegate.h"

#include <QAbstractItemModelTester>
#include <QLabel>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTimeEdit>
#include <cstring>
#include <gtest/gtest.h>

namespace {

using Cells = std::vector<int>;

// The pointer must lead to CellCount chars, one per half hour; they are flags and not text, so no
// terminator is looked for. Copying them to ints makes a failed comparison print readable numbers.
Cells cells(const char *s)
{
    return Cells(s, s + YdAlarmScheduleBoard::CellCount);
}

// Both ends are included: range(16, 19) is 08:00 up to 10:00, as cell k starts k half hours after
// midnight.
Cells range(int first, int last)
{
    Cells c(48, 0);
    for (int k = first; k <= last; ++k)
        c[size_t(k)] = 1;
    return c;
}

// Input goes straight to the board in its own coordinates. With a 30-pixel left margin and 15
// pixels per cell, the 48 cells cover x from 30 to 749.
class BoardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        board.show(); // the first resize makes the grid
        QCoreApplication::processEvents();
    }
    // A drag with the left button from x0 to x1 through the middle of x.
    void drag(int x0, int x1)
    {
        QTest::mousePress(&board, Qt::LeftButton, {}, QPoint(x0, 20));
        // A move is caused by no button, so the held left button stands in the buttons argument
        // alone; a board that looks for a drag has to read it from there.
        QMouseEvent move(QEvent::MouseMove, QPoint((x0 + x1) / 2, 20), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&board, &move);
        QMouseEvent end(QEvent::MouseMove, QPoint(x1, 20), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&board, &end);
        QTest::mouseRelease(&board, Qt::LeftButton, {}, QPoint(x1, 20));
    }
    // Centre x of cell k at the fixed width (unit 30, cell 15).
    static int cellX(int k) { return 30 + 15 * k + 7; }
    // The environment comes before the board, which reads its colours from the theme flags while
    // it is built.
    TestWidgetsEnv env;
    YdAlarmScheduleBoard board;
};

TEST_F(BoardTest, DragsSelectAndEraseTheCoveredCells)
{
    struct Case {
        bool select;
        int from, to; // x positions
        Cells expected;
    };
    // The last case works on exact edges: it runs from x 90 to 119, cell 4 covers 90 to 104 and
    // cell 5 covers 105 to 119, so both are taken and cell 6 is not. In the fourth case 775 lies
    // beyond the last cell, which ends at 749, and is held to cell 47.
    const Case cases[] = {
        {true, cellX(16), cellX(19), range(16, 19)},
        {true, cellX(19), cellX(16), range(16, 19)}, // right to left
        {true, 5, cellX(2), range(0, 2)},            // from the left margin: cell 0 on
        {true, cellX(45), 775, range(45, 47)},       // into the right margin: through 47
        {true, 2, 20, Cells(48, 0)},                  // wholly in the left margin: nothing
        {true, 30 + 15 * 4, 30 + 15 * 6 - 1, range(4, 5)}, // a band touching a cell takes it
    };
    for (const Case &c : cases) {
        // Drags add to what is already selected, so each case has to start from an empty board.
        board.clearAll();
        board.setPaintMode(c.select);
        drag(c.from, c.to);
        EXPECT_EQ(cells(board.schedule()), c.expected) << c.from << "->" << c.to;
    }
    // Erasing can be seen just on selected cells, so the board is filled first.
    board.selectAll();
    board.setPaintMode(false);
    drag(cellX(10), cellX(12));
    Cells erased(48, 1);
    erased[10] = erased[11] = erased[12] = 0;
    EXPECT_EQ(cells(board.schedule()), erased);
    // 05:00 is cell 10 and 06:00 is cell 12. The end's cell counts, so this sets again exactly the
    // three cells the drag erased.
    board.setRange(QTime(5, 0), QTime(6, 0)); // the range sets cells in erase mode too
    EXPECT_EQ(cells(board.schedule())[10], 1);
    EXPECT_EQ(cells(board.schedule())[12], 1);
}

TEST_F(BoardTest, ClickWithoutMovementChangesNothing)
{
    QTest::mouseClick(&board, Qt::LeftButton, {}, QPoint(cellX(8), 20));
    EXPECT_EQ(cells(board.schedule()), Cells(48, 0));
    // Also after a drag that stayed in the left margin, in either mode: the
    // click is no drag from where that one ended.
    for (bool select : {true, false}) {
        board.setPaintMode(select);
        // Select mode starts from an empty board and erase mode from a full one, so a stray cell
        // changed by the click would show in both.
        select ? board.clearAll() : board.selectAll();
        const Cells before = cells(board.schedule());
        // Both ends lie left of x 30, so this drag covers no cell. If its start were kept, the
        // click on cell 20 would look like a drag from the margin and change cells 0 to 20.
        drag(2, 20);
        QTest::mouseClick(&board, Qt::LeftButton, {}, QPoint(cellX(20), 20));
        EXPECT_EQ(cells(board.schedule()), before) << select;
    }
}

TEST_F(BoardTest, DragPaintsTheBandThenTheCells)
{
    const QPoint start(cellX(10), 20);
    QTest::mousePress(&board, Qt::LeftButton, {}, start);
    QMouseEvent move(QEvent::MouseMove, QPoint(cellX(14), 20), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&board, &move);
    // Taken before the release, when the band is drawn but no cell has been changed yet.
    const QImage during = board.grab().toImage();
    // Colours are read below the hour labels.
    const QColor band = during.pixelColor(cellX(12), 35);
    // The translucent band over an unselected cell, not the cell colour.
    EXPECT_NE(band, board.unselectedColor());
    // The band's tint is compared by its channels and not by an exact colour, since it is blended
    // with the cell beneath.
    EXPECT_GT(band.blue(), band.red());
    EXPECT_EQ(during.pixelColor(cellX(20), 35), board.unselectedColor());

    QTest::mouseRelease(&board, Qt::LeftButton, {}, QPoint(cellX(14), 20));
    const QImage after = board.grab().toImage();
    // Both end cells and one between them, while 9 and 15 just outside must stay clear: a drag
    // takes whole cells and no neighbours.
    for (int k : {10, 12, 14})
        EXPECT_EQ(after.pixelColor(cellX(k), 35), board.selectedColor()) << k;
    EXPECT_EQ(after.pixelColor(cellX(9), 35), board.unselectedColor());
    EXPECT_EQ(after.pixelColor(cellX(15), 35), board.unselectedColor());
    EXPECT_EQ(after.pixelColor(10, 35), board.unselectedColor()); // left margin
}

TEST_F(BoardTest, RangesSelectThroughTheCellOfTheEndTime)
{
    // The spy keeps signal arguments as variants by type name; the map has to be registered under
    // the signal's spelling, or its value could not be read back.
    qRegisterMetaType<QMap<QString, QString>>("QMap<QString,QString>");
    QSignalSpy runs(&board, &YdAlarmScheduleBoard::changeTime);
    board.setRange(QTime(8, 0), QTime(10, 0));
    // 10:00 is the start of cell 20, and that cell is taken whole, so the run reported below ends
    // at 10:30 and not at 10:00.
    EXPECT_EQ(cells(board.schedule()), range(16, 20));
    ASSERT_EQ(runs.count(), 1);
    const auto list = runs.last().at(0).value<QMap<QString, QString>>();
    EXPECT_EQ(list, (QMap<QString, QString>{{QStringLiteral("08:00"), QStringLiteral("10:30")}}));

    board.clearAll();
    board.setRange(QTime(0, 0), QTime(23, 59));
    EXPECT_EQ(cells(board.schedule()), Cells(48, 1));
    // A run through cell 47 would end at 24:00, which is no valid QTime, so its end is written as
    // 23:59.
    EXPECT_EQ(YdAlarmScheduleBoard::runsOf(board.schedule()),
              (QMap<QString, QString>{{QStringLiteral("00:00"), QStringLiteral("23:59")}}));
    board.clearAll();
    // An end before the start selects nothing: it is neither swapped nor carried over midnight.
    board.setRange(QTime(12, 0), QTime(9, 0));
    EXPECT_EQ(cells(board.schedule()), Cells(48, 0));
}

TEST_F(BoardTest, ReverseTwiceGivesTheSameCells)
{
    board.reverse();
    EXPECT_EQ(cells(board.schedule()), Cells(48, 1));
    board.clearAll();
    // Cells 6 to 9, a mixed day; an empty or full board would not show cells being shifted or
    // lost.
    board.setRange(QTime(3, 0), QTime(4, 30));
    const Cells before = cells(board.schedule());
    board.reverse();
    board.reverse();
    EXPECT_EQ(cells(board.schedule()), before);
}

TEST(ScheduleText, RunListReadsBackIntoTheSameCells)
{
    // The fixed seed gives the same 200 days on each run, so the round number in a failure is
    // enough to find the day again.
    QRandomGenerator rng(20240501);
    for (int round = 0; round < 200; ++round) {
        char day[48];
        for (char &c : day)
            c = rng.bounded(3) == 0 ? 1 : 0;
        const auto runs = YdAlarmScheduleBoard::runsOf(day);
        char back[48];
        // 7 is no cell value, so a cell that the reader leaves unwritten is caught. It has to
        // write the zeros between the runs as well as the ones.
        std::memset(back, 7, sizeof back);
        ASSERT_TRUE(YdAlarmScheduleBoard::cellsFromRuns(runs, back));
        ASSERT_EQ(cells(back), cells(day)) << round;
    }
    char day[48] = {};
    // The end of a run is the start of the cell after it: cells 16 to 19 give 08:00 to 10:00. Cell
    // 0 and cell 47 cover both ends of the day, where a run has no neighbour to close it.
    for (int k : {0, 1, 16, 17, 18, 19, 47})
        day[k] = 1;
    EXPECT_EQ(YdAlarmScheduleBoard::runsOf(day),
              (QMap<QString, QString>{{QStringLiteral("00:00"), QStringLiteral("01:00")},
                                      {QStringLiteral("08:00"), QStringLiteral("10:00")},
                                      {QStringLiteral("23:30"), QStringLiteral("23:59")}}));
}

TEST(ScheduleText, DamagedRunListsAreRefusedAndLeaveTheCells)
{
    // In turn: a start off the half-hour grid, an end before its start, a text that is no time,
    // and an hour out of range.
    const QMap<QString, QString> bad[] = {
        {{QStringLiteral("08:15"), QStringLiteral("09:00")}},
        {{QStringLiteral("10:00"), QStringLiteral("09:00")}},
        {{QStringLiteral("xx"), QStringLiteral("09:00")}},
        {{QStringLiteral("08:00"), QStringLiteral("25:00")}},
    };
    for (const auto &runs : bad) {
        char day[48];
        // Starting from a full day shows that the target is not cleared before the list has been
        // found good.
        std::memset(day, 1, sizeof day);
        EXPECT_FALSE(YdAlarmScheduleBoard::cellsFromRuns(runs, day)) << runs.firstKey().toStdString();
        EXPECT_EQ(cells(day), Cells(48, 1));
    }
}

TEST(ScheduleFrame, LabelSpellsThePeriodsAndCutsLongLists)
{
    TestWidgetsEnv env;
    YdAlarmScheduleFrame frame;
    frame.setDayText(QStringLiteral("text#526"));
    frame.show();
    QCoreApplication::processEvents();
    frame.Input(QTime(8, 0), QTime(9, 30));
    frame.Input(QTime(22, 0), QTime(23, 59));
    // 09:30 is the start of cell 19, so the first period is spelled to 10:00; the label shows what
    // was selected, not what was typed in.
    EXPECT_EQ(frame.timesLabel()->text(), QStringLiteral("08:00-10:00, 22:00-23:59"));
    QTest::mouseClick(frame.clearButton(), Qt::LeftButton);
    EXPECT_TRUE(frame.timesLabel()->text().isEmpty());
    // Equal start and end select the one cell they fall in. The gaps between keep the twelve
    // periods apart.
    for (int h = 0; h < 24; h += 2)
        frame.Input(QTime(h, 0), QTime(h, 0));
    // Twelve periods of 11 characters and eleven separators of 2 make 154 characters; the label
    // keeps the first 60 and adds three dots.
    EXPECT_EQ(frame.timesLabel()->text().size(), 63);
    EXPECT_TRUE(frame.timesLabel()->text().endsWith(QLatin1String("...")));
    QTest::mouseClick(frame.selectAllButton(), Qt::LeftButton);
    EXPECT_EQ(cells(frame.schedule()), Cells(48, 1));
    QTest::mouseClick(frame.reverseButton(), Qt::LeftButton);
    EXPECT_EQ(cells(frame.schedule()), Cells(48, 0));
    // isHidden tells whether the button itself was hidden, so this does not depend on the frame
    // being visible.
    EXPECT_TRUE(frame.inputButton()->isHidden());
}

TEST(ScheduleFrame, SetScheduleWaitsForTheNextRedraw)
{
    TestWidgetsEnv env;
    YdAlarmScheduleFrame frame;
    char day[48] = {};
    day[4] = day[5] = 1;
    frame.setSchedule(day); // before showing: the first resize draws it
    frame.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(frame.timesLabel()->text(), QStringLiteral("02:00-03:00"));
    day[40] = 1;
    frame.setSchedule(day);
    // A frame already on screen stores the new cells but keeps the old label. Code that sets a
    // schedule on a shown frame has to redraw the board to bring the two together.
    EXPECT_EQ(frame.timesLabel()->text(), QStringLiteral("02:00-03:00"));
    frame.board()->redraw();
    // Cell 40 starts at 20:00, and being alone it makes a period of half an hour.
    EXPECT_EQ(frame.timesLabel()->text(), QStringLiteral("02:00-03:00, 20:00-20:30"));
}

TEST(ScheduleFrame, DarkAndAccentLooks)
{
    TestWidgetsEnv env;
    // The flag is set before the board is built, and a second board is built for the other look,
    // because the colours are not expected to follow a later change of the flag.
    env.flags.darkTheme = true;
    YdAlarmScheduleBoard dark;
    EXPECT_EQ(dark.unselectedColor(), QColor(40, 40, 40, 255));
    env.flags.darkTheme = false;
    env.flags.accentTheme = true;
    YdAlarmScheduleBoard accent;
    EXPECT_EQ(accent.selectedColor(), QColor(101, 213, 75, 255));
    EXPECT_EQ(accent.bandColor(), QColor(255, 152, 82, 155));
}

TEST(ScheduleTimeDialog, OkHandsTheTimesBackAndCancelEndsWithMinusOne)
{
    TestWidgetsEnv env;
    for (bool ok : {true, false}) {
        // The content is read after exec has returned, so it has to outlive the closing of the
        // dialog.
        auto *content = new Widget_SchduleTime;
        EXPECT_EQ(content->endEdit()->time(), QTime(23, 59));
        Dialog_Base frame(content, QStringLiteral("t"));
        // Set up before exec, which does not return until one of the buttons ends the dialog.
        whenModal([content, ok] {
            content->startEdit()->setTime(QTime(7, 30));
            QTest::mouseClick(ok ? content->okButton() : content->cancelButton(), Qt::LeftButton);
        });
        // OK ends with 0 here, which in QDialog's own codes means rejected; callers must compare
        // with -1 and not test for Accepted.
        EXPECT_EQ(frame.exec(), ok ? 0 : -1);
        QTime s, e;
        // The edited times come back after a cancel too, so the result of exec alone tells whether
        // they are to be used.
        content->times(s, e);
        EXPECT_EQ(s, QTime(7, 30));
        EXPECT_EQ(e, QTime(23, 59));
    }
}

// ---- schedule template table ----------------------------------------------

// A template model that keeps the row buttons' states as the real one does.
class TemplateModel : public QStandardItemModel, public YdButtonStateModel {
public:
    // Column 0 is the check box and column 1 the name; columns 2 and 3 are buttons whose state is
    // kept under UserRole + 1: 0 normal, 1 hovered, 2 pressed.
    TemplateModel()
        : QStandardItemModel(4, 4)
    {
        for (int r = 0; r < 4; ++r) {
            setData(index(r, 0), 0, Qt::CheckStateRole);
            setData(index(r, 1), QStringLiteral("template %1").arg(r));
            setData(index(r, 2), 0, Qt::UserRole + 1);
            setData(index(r, 3), 0, Qt::UserRole + 1);
        }
    }
    void setButtonState(const QModelIndex &i, int state) override
    {
        // Writing just on a change saves a dataChanged signal, and with it a repaint, for mouse
        // moves within one button.
        if (i.data(Qt::UserRole + 1).toInt() != state)
            setData(i, state, Qt::UserRole + 1);
    }
    // Puts both buttons of each row back to 0, which clears a state left on a button the mouse is
    // no longer over.
    void refreshChangedRows() override
    {
        ++refreshes;
        for (int r = 0; r < rowCount(); ++r)
            for (int c : {2, 3})
                setButtonState(index(r, c), 0);
    }
    int refreshes = 0;
};

class TemplateTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        view.setItemDelegate(&delegate);
        view.setModel(&model);
        view.setMouseTracking(true);
        view.resize(500, 250);
        view.show();
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        // Hovering a button leaves an override cursor that belongs to the application and not to
        // the view, so it would last into the next test.
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
    }
    QPoint buttonCentre(int r, int c) { return YdScheduleDelegate::buttonRect(view.visualRect(model.index(r, c))).center(); }
    int state(int r, int c) { return model.index(r, c).data(Qt::UserRole + 1).toInt(); }
    void move(QPoint p)
    {
        QMouseEvent e(QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view.viewport(), &e);
    }
    TestWidgetsEnv env;
    TemplateModel model;
    // Declared after the model, so it watches a finished one and goes before it. In fatal mode a
    // broken model rule ends the run where it happens.
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
    QTableView view;
    YdScheduleDelegate delegate;
};

TEST_F(TemplateTable, ReleaseOnAButtonReportsItEvenAfterAPressElsewhere)
{
    QSignalSpy operate(&delegate, &YdScheduleDelegate::OperateReq);
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, buttonCentre(2, 2));
    EXPECT_EQ(state(2, 2), 2);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, view.visualRect(model.index(2, 1)).center());
    // The release falls in column 1, away from the pressed button, so it reports nothing.
    EXPECT_EQ(operate.count(), 0);
    EXPECT_EQ(state(2, 2), 2); // stays pressed until the mouse moves over a button cell
    move(buttonCentre(1, 3));
    EXPECT_EQ(state(1, 3), 1);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::PointingHandCursor);
    // Pressed beside the button, in the same cell (a view hands a release
    // only to the cell that had the press).
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, view.visualRect(model.index(3, 3)).topLeft() + QPoint(2, 2));
    // Two pixels from the cell's corner is outside the button, so the press leaves its state
    // alone.
    EXPECT_EQ(state(3, 3), 0);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, buttonCentre(3, 3));
    ASSERT_EQ(operate.count(), 1);
    // The row and column of the button under the release are reported, although the press missed
    // it; the release alone decides.
    EXPECT_EQ(operate.at(0), (QList<QVariant>{3, 3}));
    EXPECT_EQ(state(3, 3), 0);
}

TEST_F(TemplateTable, CheckBoxTogglesOnPressOnlyOnTheIndicator)
{
    QStyleOptionViewItem opt;
    opt.initFrom(view.viewport());
    opt.rect = view.visualRect(model.index(1, 0));
    // Without this feature flag the style would reserve no room for the indicator, and the
    // rectangle would be of no use for aiming.
    opt.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect box = view.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, &view);
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, box.center());
    // The press alone has already toggled the box; 2 is Qt::Checked. The release that follows must
    // not toggle it back.
    EXPECT_EQ(model.index(1, 0).data(Qt::CheckStateRole).toInt(), 2);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, box.center());
    // Still in the check box cell but well away from the indicator, so the 2 has to stay.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, opt.rect.bottomRight() - QPoint(3, 3));
    EXPECT_EQ(model.index(1, 0).data(Qt::CheckStateRole).toInt(), 2);
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, box.center());
    EXPECT_EQ(model.index(1, 0).data(Qt::CheckStateRole).toInt(), 0);
}

TEST_F(TemplateTable, DisabledRowsIgnoreTheMouse)
{
    QSignalSpy operate(&delegate, &YdScheduleDelegate::OperateReq);
    // Leaving out ItemIsEnabled is what disables the row; the delegate has to go by the item
    // flags, as the button states are still 0 like those of other rows.
    for (int c = 0; c < 4; ++c)
        model.item(0, c)->setFlags(Qt::ItemIsSelectable);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, buttonCentre(0, 2));
    move(buttonCentre(0, 3));
    EXPECT_EQ(operate.count(), 0);
    EXPECT_EQ(state(0, 2), 0);
    EXPECT_EQ(state(0, 3), 0);
}

} // namespace
