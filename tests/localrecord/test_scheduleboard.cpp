// The week schedule board and its frame, driven by real mouse events: cells
// toggle in the current mode only, the day's spans follow the painted runs,
// a ninth span is refused, and the day buttons open the installed editor.
#include "localrecord_fixture.h"

#include "language_text.h"
#include "mouse_drag.h"
#include "localrecordhooks.h"
#include "ydscheduleboard.h"

#include <QDir>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace schedule_board_test {

// Shorthand for the span bounds below. A half-hour cell k starts at k * 30 minutes, so hm(5, 30)
// is the start of cell 11.
QTime hm(int h, int m) { return QTime(h, m); }

// A board of 10-pixel cells: 48 x 7 cells plus the closing line.
class ScheduleBoard : public lrtest::LocalRecordTest {
protected:
    void SetUp() override
    {
        LocalRecordTest::SetUp();
        board = std::make_unique<ydScheduleBoard>(3);
        board->resize(481, 71);
        board->show();
        QCoreApplication::sendPostedEvents();
        board->setSchedule(grid.data(), {});
    }
    // The board is a widget and goes before the base fixture is torn down, the reverse of the
    // order in SetUp.
    void TearDown() override
    {
        board.reset();
        LocalRecordTest::TearDown();
    }
    // Maps a day (row) and a half hour (column) to widget pixels: day 2, cell 47 gives (475, 25).
    // The offset of 5 keeps the point off the cell borders and means it is never the null point,
    // which QTest would replace by the widget's centre.
    static QPoint cellCentre(int day, int cell) { return QPoint(cell * 10 + 5, day * 10 + 5); }
    void click(int day, int cell) { QTest::mouseClick(board.get(), Qt::LeftButton, {}, cellCentre(day, cell)); }
    // The grid is stored day after day with 48 bytes each. Bit 0 of a byte belongs to mode 0 and
    // bit 1 to mode 1, so a cell set in both reads 3.
    quint8 byte(int day, int cell) const { return board->grid()[day * 48 + cell]; }
    // Reads the board's own picture rather than a screen grab, so a cell not painted in the
    // current mode shows as alpha 0.
    QColor pixel(int day, int cell) const { return board->picture().toImage().pixelColor(cellCentre(day, cell)); }

    std::array<quint8, 336> grid{};
    std::unique_ptr<ydScheduleBoard> board;
};

TEST_F(ScheduleBoard, ClickTogglesOneCellAndItsSpan)
{
    QSignalSpy changed(board.get(), &ydScheduleBoard::ChangeSchedule);
    // The last cell of a day: index 2 * 48 + 47 = 143. Its span ends at 23:59 because QTime has no
    // 24:00.
    click(2, 47);
    EXPECT_EQ(board->grid()[143], 1);
    EXPECT_EQ(board->daySegments(2), QList<TimeSegment>({{hm(23, 30), hm(23, 59)}}));
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(pixel(2, 47), QColor(0, 150, 30));
    click(2, 47);
    EXPECT_EQ(board->grid()[143], 0);
    EXPECT_TRUE(board->daySegments(2).isEmpty());
    EXPECT_EQ(changed.size(), 2);
    EXPECT_EQ(std::count(board->grid(), board->grid() + 336, 0), 336);
}

TEST_F(ScheduleBoard, DragFlipsEachCellOnItsOwn)
{
    // Cells 11 and 12 cover 5:30 to 6:30, and the span handed over with the grid says the same.
    // The drag over cells 10 to 13 then inverts each one: 0110 becomes 1001, which leaves two
    // separate half hours.
    grid[size_t(3 * 48 + 11)] = 1;
    grid[size_t(3 * 48 + 12)] = 1;
    board->setSchedule(grid.data(), {{3, {{hm(5, 30), hm(6, 30)}}}});
    yd::test::mouseDrag(board.get(), cellCentre(3, 10), cellCentre(3, 13));
    EXPECT_EQ(byte(3, 10), 1);
    EXPECT_EQ(byte(3, 11), 0);
    EXPECT_EQ(byte(3, 12), 0);
    EXPECT_EQ(byte(3, 13), 1);
    EXPECT_EQ(board->daySegments(3), QList<TimeSegment>({{hm(5, 0), hm(5, 30)}, {hm(6, 30), hm(7, 0)}}));
    // A drag over two days paints both.
    yd::test::mouseDrag(board.get(), cellCentre(5, 0), cellCentre(6, 1));
    for (int day : {5, 6})
        EXPECT_EQ(board->daySegments(day), QList<TimeSegment>({{hm(0, 0), hm(1, 0)}})) << day;
}

TEST_F(ScheduleBoard, NinthSpanOfADayIsRefused)
{
    // Every second cell from 0 to 14 gives eight half hours that do not touch, the most spans a
    // day can hold.
    for (int k = 0; k < 16; k += 2)
        click(1, k);
    ASSERT_EQ(board->daySegments(1).size(), 8);
    // Created after the eight clicks, so it counts only the drag and not the preparation.
    QSignalSpy changed(board.get(), &ydScheduleBoard::ChangeSchedule);
    // One drag over two days: the full day stays, the other is painted.
    yd::test::mouseDrag(board.get(), cellCentre(1, 20), cellCentre(2, 20));
    EXPECT_EQ(byte(1, 20), 0);
    EXPECT_EQ(board->daySegments(1).size(), 8);
    EXPECT_EQ(byte(2, 20), 1);
    EXPECT_EQ(lastToast(), "t2944");
    EXPECT_EQ(changed.size(), 1);
    // Joining two spans still fits.
    click(1, 1);
    // Cell 1 closes the gap between cells 0 and 2, so 0:00 to 0:30 and 1:00 to 1:30 merge into
    // 0:00 to 1:30 and eight spans become seven. The limit applies to the resulting spans, not to
    // the number of painted cells.
    EXPECT_EQ(board->daySegments(1).size(), 7);
    EXPECT_EQ(board->daySegments(1).first(), TimeSegment({hm(0, 0), hm(1, 30)}));
}

TEST_F(ScheduleBoard, EachModeEditsAndShowsOnlyItsOwnBit)
{
    click(0, 4);
    board->setMode(1);
    EXPECT_EQ(pixel(0, 4).alpha(), 0);
    // Cell 4 already holds bit 0 from the first mode, so this click adds bit 1 and gives 3, while
    // the empty cell 5 becomes 2. The later click on cell 4 removes bit 1 again and leaves 1.
    click(0, 4);
    click(0, 5);
    EXPECT_EQ(byte(0, 4), 3);
    EXPECT_EQ(byte(0, 5), 2);
    EXPECT_EQ(pixel(0, 5), QColor(200, 0, 0));
    click(0, 4);
    EXPECT_EQ(byte(0, 4), 1);
    // Nothing done in mode 1 may have set the mode 0 bit elsewhere; only cell 4 was clicked in
    // mode 0.
    for (int i = 0; i < 336; ++i)
        if (i != 4) {
            EXPECT_EQ(board->grid()[i] & 1, 0) << i;
        }
    board->setMode(0);
    EXPECT_EQ(pixel(0, 4), QColor(0, 150, 30));
    EXPECT_EQ(pixel(0, 5).alpha(), 0);
}

TEST_F(ScheduleBoard, ClicksThatChangeNothing)
{
    QSignalSpy changed(board.get(), &ydScheduleBoard::ChangeSchedule);
    QTest::mouseClick(board.get(), Qt::RightButton, {}, cellCentre(0, 3));
    // QTest takes a null point for the centre: send the corner's events.
    for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        // The last button argument is the state after the event: the left button is held after a
        // press, and none after a release.
        QMouseEvent e(t, QPointF(0, 0), Qt::LeftButton, t == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                      Qt::NoModifier);
        QCoreApplication::sendEvent(board.get(), &e);
    }
    EXPECT_EQ(std::count(board->grid(), board->grid() + 336, 0), 336);
    EXPECT_EQ(changed.size(), 1); // the left release at (0, 0) still tells
}

TEST_F(ScheduleBoard, ExactSpansMarkTheCellsTheyTouch)
{
    // The expected cells are those the span overlaps, with the end excluded: 8:10 to 10:00 touches
    // cell 16 (from 8:00) through cell 19 (to 10:00), but not cell 20. An empty span marks no
    // cell.
    struct Case {
        const char *name;
        QList<TimeSegment> spans;
        int first, last; // cells set, -1: none
    };
    const Case cases[] = {
        {"part of a half hour", {{hm(8, 10), hm(10, 0)}}, 16, 19},
        {"to the end of the day", {{hm(23, 0), hm(23, 59)}}, 46, 47},
        {"empty span", {{hm(9, 0), hm(9, 0)}}, -1, -1},
    };
    for (const Case &c : cases) {
        board->setSchedule(grid.data(), {});
        board->applyDaySegments(c.spans, {2, 4});
        for (int day : {2, 4}) {
            // The spans come back to the minute: 8:10 is not rounded to the 8:00 at which its
            // first cell begins.
            EXPECT_EQ(board->daySegments(day), c.spans) << c.name;
            for (int k = 0; k < 48; ++k)
                EXPECT_EQ(byte(day, k), (k >= c.first && k <= c.last) ? 1 : 0) << c.name << " cell " << k;
        }
        // Both days receive the same cells, hence twice the number; every other byte of the week
        // must still be 0.
        const int set = c.first < 0 ? 0 : c.last - c.first + 1;
        EXPECT_EQ(std::count(board->grid(), board->grid() + 336, 0), 336 - 2 * set) << c.name;
    }
}

class ScheduleFrame : public lrtest::LocalRecordTest {
protected:
    void TearDown() override
    {
        // The factory is static and outlives the frame, and the one installed below refers to
        // locals of its test. It is cleared here so that no later frame can call it.
        ydScheduleFrame::setTimeEditorFactory({});
        LocalRecordTest::TearDown();
    }
};

TEST_F(ScheduleFrame, DayButtonOpensTheInstalledEditor)
{
    ydScheduleFrame frame;
    frame.resize(600, 300);
    frame.show();
    std::array<quint8, 336> grid{};
    grid[size_t(4 * 48 + 2)] = 3; // both modes; an applied edit clears only the normal bit
    frame.setSchedule(grid.data(), {{4, {{hm(1, 0), hm(1, 30)}}}});
    struct Call {
        int day;
        QList<TimeSegment> segments;
    };
    QList<Call> calls;
    // The factory captures this by reference, so each case changes the editor's reply without
    // installing a new factory.
    ScheduleTimeEditorResult answer;
    ydScheduleFrame::setTimeEditorFactory([&](QWidget *parent, int day, const QList<TimeSegment> &segments) {
        EXPECT_EQ(parent, &frame);
        calls << Call{day, segments};
        return answer;
    });
    struct Case {
        const char *name;
        bool accepted;
        QList<int> days;
        bool applies;
    };
    // The order matters because the frame is not reset between cases: the two that must change
    // nothing come first, so the grid is still as it was set when the applied one runs.
    const Case cases[] = {
        {"cancelled", false, {4}, false},
        {"accepted without days", true, {}, false},
        {"accepted", true, {4, 6}, true},
    };
    for (const Case &c : cases) {
        answer = {c.accepted, {{hm(8, 10), hm(10, 0)}}, c.days};
        QTest::mouseClick(frame.dayButton(4), Qt::LeftButton);
        // Checked before calls.last(), which must not be called on an empty list.
        ASSERT_FALSE(calls.isEmpty()) << c.name;
        EXPECT_EQ(calls.last().day, 4) << c.name;
        const auto *g = frame.grid();
        // Cells 16 and 19 are the first and last that 8:10 to 10:00 touches. One is read on day 4
        // and the other on day 6, since the answer names both days although the button belongs to
        // day 4.
        EXPECT_EQ(g[4 * 48 + 16] & 1, c.applies ? 1 : 0) << c.name;
        EXPECT_EQ(g[6 * 48 + 19] & 1, c.applies ? 1 : 0) << c.name;
        // Cell 2 lies outside the new span, so the applied edit drops its normal bit (3 becomes 2)
        // and keeps the other mode's bit.
        EXPECT_EQ(g[4 * 48 + 2], c.applies ? 2 : 3) << c.name;
    }
    EXPECT_EQ(calls.first().segments, QList<TimeSegment>({{hm(1, 0), hm(1, 30)}}));
    EXPECT_EQ(frame.segments().value(6), QList<TimeSegment>({{hm(8, 10), hm(10, 0)}}));
    EXPECT_EQ(frame.segments().size(), 8); // days 0 to 7
}

TEST_F(ScheduleFrame, ScreenshotWithBothModesPainted)
{
    ydScheduleFrame frame;
    frame.setStyleSheet("background: white;");
    frame.resize(700, 260);
    frame.show();
    std::array<quint8, 336> grid{};
    frame.setSchedule(grid.data(), {});
    QCoreApplication::sendPostedEvents();
    ydScheduleBoard *b = frame.board();
    // The frame's layout decides the board's size here, so the cell centre is worked out from the
    // board's own measures instead of the 10 pixels of the other fixture.
    const auto cell = [b](int day, int k) {
        return QPoint(int((k + 0.5f) * b->cellWidth), int((day + 0.5f) * b->rowPitch));
    };
    // Paints 8:00 to 18:00 on days 1 to 5 in mode 0, then 0:00 to 4:00 on all seven days in mode
    // 1. The blocks do not overlap, so each checked byte holds a single bit.
    yd::test::mouseDrag(b, cell(1, 16), cell(5, 35));
    b->setMode(1);
    yd::test::mouseDrag(b, cell(0, 0), cell(6, 7));
    EXPECT_EQ(frame.grid()[1 * 48 + 16], 1);
    EXPECT_EQ(frame.grid()[0], 2);
    // The picture shows the day names of the English table; the numbered
    // texts of the other tests come back afterwards.
    loadLanguageTable(yd::test::sourceDir() + "/src/core/data/Language/ENU.xml");
    // The board is still in mode 1 here, so this grab shows the second block; the normal one is
    // grabbed after the switch back to mode 0.
    const QImage alarm = frame.grab().toImage();
    frame.setMode(0);
    const QImage normal = frame.grab().toImage();
    // Static, so the directory and the table written into it last until the program ends, beyond
    // this test.
    static yd::test::TempDir texts;
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<resources>\n";
    // Each text is its own number, which is how a toast can be compared with "t2944" in the
    // ninth-span test.
    for (int i = 0; i < 4000; ++i) // past the last text number
        xml += "<string>t" + QByteArray::number(i) + "</string>\n";
    loadLanguageTable(texts.write("lang.xml", xml + "</resources>\n"));
    QImage both(alarm.width(), alarm.height() * 2, QImage::Format_ARGB32);
    both.fill(Qt::white);
    QPainter p(&both);
    p.drawImage(0, 0, normal);
    p.drawImage(0, alarm.height(), alarm);
    // Painting has to be finished before the image it draws on is saved.
    p.end();
    const QString dirPath = yd::test::binDir() + "/../screenshots/localrecord";
    QDir().mkpath(dirPath);
    EXPECT_TRUE(both.save(dirPath + "/schedule_board_modes.png"));
}


// The customer looks of the board: the normal recording's colour and the
// frame's ruler lines.
TEST_F(ScheduleBoard, TheCustomerLooksColourTheNormalRecordingAndTheRuler)
{
    struct Case {
        const char *name;
        bool customPath, slate;
        QColor normal, ruler;
    } cases[] = {
        {"standard", false, false, QColor(0, 150, 30), QColor(72, 72, 72, 200)},
        {"custom record path", true, false, QColor(101, 213, 75), QColor(72, 72, 72, 200)},
        {"slate", false, true, QColor(0, 150, 30), QColor(221, 221, 221, 200)},
    };
    // The looks are one shared object that the loop writes to; this copy is put back after the
    // loop.
    const LocalRecordLooks saved = LocalRecordLooks::get();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LocalRecordLooks::get().customPath = c.customPath;
        LocalRecordLooks::get().slateTheme = c.slate;
        board->setSchedule(grid.data(), {});
        click(3, 10);
        EXPECT_EQ(pixel(3, 10), c.normal);
        click(3, 10);
        // The ruler's tick at the first hour mark, on a white frame.
        ydScheduleFrame frame;
        // The frame is built anew in each case, after the looks were set, and on white so that any
        // other colour near the mark belongs to the ruler.
        frame.setStyleSheet("background: white;");
        frame.resize(700, 260);
        frame.show();
        QCoreApplication::sendPostedEvents();
        const QImage shot = frame.grab().toImage();
        // The first mark stands over the board's left edge, right of the
        // day names.
        const int x = frame.findChild<ydScheduleBoard *>()->geometry().left();
        QColor seen;
        // Looks down the rows until one holds a pixel that is not white; one column to either side
        // allows for rounding of the mark's position.
        for (int y = 20; y <= 30 && !seen.isValid(); ++y)
            for (int dx = -1; dx <= 1; ++dx)
                if (shot.pixelColor(x + dx, y) != QColor(Qt::white))
                    seen = shot.pixelColor(x + dx, y);
        ASSERT_TRUE(seen.isValid());
        // Drawn with alpha 200 over white.
        const auto over = [](int c) { return (c * 200 + 255 * 55 + 127) / 255; };
        EXPECT_NEAR(seen.red(), over(c.ruler.red()), 3);
        EXPECT_NEAR(seen.green(), over(c.ruler.green()), 3);
    }
    LocalRecordLooks::get() = saved;
}

} // namespace schedule_board_test
