// The local playback time line, offscreen and driven by mouse events: the
// scale's geometry, the zoom ladder, dragging the scale, clicks that ask to
// seek a window, and what is painted of spans and markers.
#include "localrecord_fixture.h"

#include "timelinesegment.h"
#include "widget_localplayback_timectrl.h"
#include "ydclientsvgpushbtn.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

using lrtest::LocalRecordTest;

namespace {

QDateTime day(int h, int m = 0, int s = 0) { return QDateTime(QDate(2024, 3, 15), QTime(h, m, s)); }

// Packs both ends with packDevTime, the form a segment holds its times in. The order of b and e is
// not checked, and the painting test relies on that to build an empty and a reversed span.
TimelineSegment span(const QDateTime &b, const QDateTime &e, int kind, QColor c)
{
    TimelineSegment s;
    s.begin = packDevTime(b);
    s.end = packDevTime(e);
    s.recordType = kind;
    s.colour = c;
    return s;
}

class LocalTimeLine : public LocalRecordTest {
protected:
    void SetUp() override
    {
        LocalRecordTest::SetUp();
        line = std::make_unique<Widget_LocalPlayback_TimeCtrl>();
        // 100 pixels per tick, the scale from x 120 to 1320.
        line->resize(1400, 130);
        line->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(line.get()));
        // The x positions written out in the tests hold only at this tick width: 12 ticks of 100
        // pixels fill 120 to 1320, which leaves 80 of the 1400 pixels as the right margin.
        ASSERT_EQ(line->pixelsPerTick(), 100);
    }
    void TearDown() override
    {
        line.reset();
        LocalRecordTest::TearDown();
    }
    // Delivers the event at once, without the event queue, so the line's state can be checked on
    // the next statement. A move names no button of its own and carries the held one in `buttons`;
    // a release has to be passed Qt::NoButton there.
    void mouse(QEvent::Type type, QPoint at, Qt::MouseButtons buttons = Qt::LeftButton)
    {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, at, line->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(line.get(), &e);
    }
    // Mouse moves come in small steps, as from a real pointer.
    void drag(int fromX, int toX)
    {
        // Sends neither press nor release, so the caller presses first and may chain several drags
        // under one press. The distance should be a multiple of 10, or the last move stops short
        // of toX: from 600 to 450 gives fifteen moves, 590 down to 450.
        const int step = toX > fromX ? 10 : -10;
        for (int x = fromX + step; step > 0 ? x <= toX : x >= toX; x += step)
            mouse(QEvent::MouseMove, {x, 15});
    }
    void click(QPoint press, QPoint release)
    {
        mouse(QEvent::MouseButtonPress, press);
        mouse(QEvent::MouseMove, release);
        mouse(QEvent::MouseButtonRelease, release, Qt::NoButton);
    }
    // xOfTime counts from the left edge of the scale, while events and pixels use the widget's own
    // x, hence the label width on top. With the whole day shown, 12:00 is at 120 + 600 = 720.
    int xAt(const QTime &t) const { return Widget_LocalPlayback_TimeCtrl::kLabelWidth + line->xOfTime(t); }
    // Rows start at y 30 and are 25 high; the extra 10 lands well inside the row. Row 2 gives y
    // 90, within its 80 to 104.
    static int rowY(int shown) { return 30 + shown * 25 + 10; }
    // Each call renders the widget anew, so it shows the present state without waiting for a paint
    // event. Image and widget coordinates agree only at a device pixel ratio of 1.
    QColor pixel(int x, int y) { return line->grab().toImage().pixelColor(x, y); }

    std::unique_ptr<Widget_LocalPlayback_TimeCtrl> line;
};

} // namespace

TEST_F(LocalTimeLine, PointsMapToTimesAndRowsOnlyInsideTheScale)
{
    // The whole day is 1440 minutes over 1200 pixels, or 72 seconds a pixel: x 121 is 00:01:12 and
    // x 170 is 50 * 72 s = 1:00. The right edge 1320 still counts as inside, and its 24:00 wraps
    // to 00:00 because QTime has no such value.
    struct TimeCase {
        int x;
        bool inside;
        QTime t;
    } times[] = {
        {120, true, QTime(0, 0)},      {170, true, QTime(1, 0)},  {720, true, QTime(12, 0)},
        {121, true, QTime(0, 1, 12)},  {1320, true, QTime(0, 0)}, {119, false, {}},
        {1321, false, {}},
    };
    for (const TimeCase &c : times) {
        QTime t;
        EXPECT_EQ(line->timeAtX(c.x, t), c.inside) << c.x;
        if (c.inside) {
            EXPECT_EQ(t, c.t) << c.x;
        }
    }
    // Row 0 covers y 30 to 54 and the sixteenth row starts at 405, so 430 is past the last one.
    // Row 15 is found although SetUp asked for a height of only 130. Unlike timeAtX, rowAt leaves
    // x 1320 out.
    struct RowCase {
        QPoint p;
        int row;
    } rows[] = {
        {{200, 30}, 0}, {{200, 54}, 0}, {{200, 55}, 1}, {{200, 30 + 15 * 25}, 15},
        {{200, 29}, -1}, {{119, 40}, -1}, {{1319, 40}, 0}, {{1320, 40}, -1}, {{200, 30 + 16 * 25}, -1},
    };
    for (const RowCase &c : rows)
        EXPECT_EQ(line->rowAt(c.p), c.row) << c.p.x() << "," << c.p.y();
    EXPECT_EQ(line->rightMargin(), 80);
    EXPECT_EQ(line->rowCount(), 16);
}

TEST_F(LocalTimeLine, TheZoomLadderCentresOnThePlayedTimeAndEndsTheDayNearMidnight)
{
    // The view starts at the tick holding the played time, but no later than 12 ticks before the
    // day's end. At 15 minutes a tick, 10:37 is minute 637, tick 42, so 10:30. At 10 minutes a
    // tick, 23:00 is tick 138, which is held back to 144 - 12 = 132, so 22:00.
    struct Case {
        QTime played;
        int level, minutesPerTick, totalTicks, firstTick;
        QTime viewStart;
    } cases[] = {
        {QTime(10, 37), 1, 60, 24, 10, QTime(10, 0)},  {QTime(10, 37), 3, 15, 96, 42, QTime(10, 30)},
        {QTime(10, 37), 5, 5, 288, 127, QTime(10, 35)}, {QTime(23, 0), 1, 60, 24, 12, QTime(12, 0)},
        {QTime(23, 0), 4, 10, 144, 132, QTime(22, 0)},  {QTime(0, 0), 2, 30, 48, 0, QTime(0, 0)},
    };
    for (const Case &c : cases) {
        // A fresh line starts at level 0, so the number of clicks below is the level reached.
        line = std::make_unique<Widget_LocalPlayback_TimeCtrl>();
        line->resize(1400, 130);
        line->setRowActive(0, true, false);
        // The played time has to be set before the clicks, since the zoom places the view by it.
        line->setPlayTime(0, c.played.hour(), c.played.minute(), 0, false);
        for (int i = 0; i < c.level; ++i)
            QTest::mouseClick(line->finerButton(), Qt::LeftButton);
        EXPECT_EQ(line->zoomLevel(), c.level);
        EXPECT_EQ(line->minutesPerTick(), c.minutesPerTick) << c.level;
        EXPECT_EQ(line->totalTicks(), c.totalTicks) << c.level;
        EXPECT_EQ(line->firstTick(), c.firstTick) << c.level;
        EXPECT_EQ(line->lastTick(), c.firstTick + 12) << c.level;
        EXPECT_EQ(line->viewStart(), c.viewStart) << c.level;
        EXPECT_LE(line->lastTick(), line->totalTicks());
    }
    // The ends of the ladder.
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(line->finerButton(), Qt::LeftButton);
    // The last case left the line at level 2, so three clicks bring it to 5.
    EXPECT_EQ(line->zoomLevel(), 5);
    for (int i = 0; i < 7; ++i)
        QTest::mouseClick(line->coarserButton(), Qt::LeftButton);
    // Five of the seven clicks use up the ladder; the other two leave the level at 0.
    EXPECT_EQ(line->zoomLevel(), 0);
    EXPECT_EQ(line->viewStart(), QTime(0, 0));
}

TEST_F(LocalTimeLine, TheScaleScrollsByButtonsAndDragsExceptAtTheWholeDay)
{
    const QStringList whole = line->scaleLabels();
    // Twelve ticks of two hours have thirteen edges, and each gets a label.
    ASSERT_EQ(whole.size(), 13);
    EXPECT_EQ(whole.first(), "00:00");
    EXPECT_EQ(whole.at(6), "12:00");
    EXPECT_EQ(whole.last(), "00:00") << "the end of the day";

    // Level 0: neither the buttons nor a drag move the scale.
    QTest::mouseClick(line->nextButton(), Qt::LeftButton);
    mouse(QEvent::MouseButtonPress, {600, 15});
    mouse(QEvent::MouseMove, {400, 15});
    mouse(QEvent::MouseButtonRelease, {400, 15}, Qt::NoButton);
    EXPECT_EQ(line->viewStart(), QTime(0, 0));
    EXPECT_EQ(line->subTickOffset(), 0);

    QTest::mouseClick(line->finerButton(), Qt::LeftButton); // 60 minutes a tick, 00:00 to 12:00
    QTest::mouseClick(line->nextButton(), Qt::LeftButton);
    EXPECT_EQ(line->viewStart(), QTime(1, 0));
    QTest::mouseClick(line->previousButton(), Qt::LeftButton);
    QTest::mouseClick(line->previousButton(), Qt::LeftButton);
    EXPECT_EQ(line->viewStart(), QTime(0, 0)) << "never before the start of the day";
    EXPECT_EQ(line->firstTick(), 0);

    // Dragging left by one and a half ticks moves the view on by as much:
    // whole ticks into the view start, the half into the offset.
    mouse(QEvent::MouseButtonPress, {600, 15});
    drag(600, 450);
    // 150 pixels at 100 pixels a tick are 1.5 ticks of an hour, so the view starts at 01:30, or
    // 5400 seconds.
    EXPECT_EQ(line->viewStartSeconds(), 5400);
    // The first whole tick in view is 02:00, half an hour or 50 pixels right of the left edge. The
    // view ends at 13:30, so the labels run from 02:00 to 13:00.
    EXPECT_EQ(line->firstTick(), 2);
    EXPECT_EQ(line->subTickOffset(), 50);
    EXPECT_EQ(line->scaleLabels().size(), 12) << "a label less while the scale sits between ticks";
    // The button is still down, so this continues the same drag. 200 pixels to the right are two
    // hours, half an hour more than the view can go back, and the rest is dropped.
    drag(450, 650); // back right, past the start of the day
    mouse(QEvent::MouseButtonRelease, {650, 15}, Qt::NoButton);
    EXPECT_EQ(line->viewStart(), QTime(0, 0));
    EXPECT_EQ(line->firstTick(), 0);
    EXPECT_EQ(line->subTickOffset(), 0);
    EXPECT_EQ(line->viewStartSeconds(), 0);
}

TEST_F(LocalTimeLine, AClickAsksToSeekOnlyInsideTheRecordedPartOfItsRow)
{
    line->addSpan(1, span(day(8), day(10), 1, Qt::green));
    line->addSpan(2, span(day(6), day(7), 1, Qt::green));
    QSignalSpy seek(line.get(), &Widget_LocalPlayback_TimeCtrl::SendChangePos);
    // In the third case 06:30 lies inside row 2's span, so only the change of row stops the seek.
    // With one row shown, the click on shown row 0 is tested against the spans of current row 1,
    // and 1 is emitted. In synchronous mode row 3 has no spans, but 09:00 is before the latest end
    // of any row, 10:00, and the clicked row is emitted; 10:30 is after both ends.
    struct Case {
        const char *what;
        bool synchronous;
        int mode, currentRow;
        int pressRow, releaseRow;
        QTime at;
        int emittedRow; // -1: nothing
    } cases[] = {
        {"inside the spans", false, 4, 0, 1, 1, QTime(9, 0), 1},
        {"right of the last end", false, 4, 0, 1, 1, QTime(11, 0), -1},
        {"released on another row", false, 4, 0, 1, 2, QTime(6, 30), -1},
        {"a row without spans", false, 4, 0, 0, 0, QTime(9, 0), -1},
        {"one row: the current row's spans", false, 1, 1, 0, 0, QTime(9, 0), 1},
        {"synchronous: any row, the latest end", true, 4, 0, 3, 3, QTime(9, 0), 3},
        {"synchronous: after every end", true, 4, 0, 2, 2, QTime(10, 30), -1},
    };
    for (const Case &c : cases) {
        // The case's flag goes in as the second argument, the same one that shows and hides row
        // 0's marker in the painting test. Row, current row and mode are set anew each time so
        // that no case inherits from the one before.
        line->setRowActive(0, c.synchronous, true);
        line->setCurrentRow(c.currentRow);
        line->setRowMode(c.mode);
        seek.clear();
        // The exact comparison of times below works because each case's time falls on a whole
        // pixel at 72 seconds a pixel: 09:00 is 450 pixels in.
        const int x = xAt(c.at);
        click({x, rowY(c.pressRow)}, {x, rowY(c.releaseRow)});
        if (c.emittedRow < 0) {
            EXPECT_EQ(seek.count(), 0) << c.what;
            continue;
        }
        ASSERT_EQ(seek.count(), 1) << c.what;
        EXPECT_EQ(seek.first().at(0).toTime(), c.at) << c.what;
        EXPECT_EQ(seek.first().at(1).toInt(), c.emittedRow) << c.what;
        EXPECT_EQ(line->lastClickedTime(), c.at) << c.what;
    }
}

TEST_F(LocalTimeLine, SpansPaintByOrderAndPriorityAndTheMarkerAtThePlayedTime)
{
    const QColor red(255, 0, 0), green(0, 128, 0), blue(0, 0, 255), yellow(255, 255, 0), track(199, 214, 222);
    line->addSpan(0, span(day(8), day(10), 2, red));
    line->addSpan(0, span(day(8, 30), day(9, 30), 0, yellow)); // ends before the red one: skipped
    line->addSpan(0, span(day(9), day(12), 0, green));          // starts under the red one
    line->addSpan(0, span(day(14), day(14), 4, blue));          // no length: one pixel
    line->addSpan(0, span(day(16), day(15), 4, blue));          // reversed: never painted
    // Spans that paint nothing are still stored and counted.
    EXPECT_EQ(line->spanCount(0), 5);
    const int y = rowY(0);
    // Red, yellow and green all cover 09:00, and red and green cover 09:45; the red span wins both
    // times. Green shows only from 10:00 on, where red ends.
    EXPECT_EQ(pixel(xAt(QTime(9, 0)), y), red);
    EXPECT_EQ(pixel(xAt(QTime(9, 45)), y), red);
    EXPECT_EQ(pixel(xAt(QTime(11, 0)), y), green);
    EXPECT_EQ(pixel(xAt(QTime(12, 30)), y), track);
    EXPECT_EQ(pixel(xAt(QTime(14, 0)), y), blue);
    EXPECT_EQ(pixel(xAt(QTime(14, 0)) + 1, y), track);
    EXPECT_EQ(pixel(xAt(QTime(15, 30)), y), track);

    line->setRowActive(0, true, false);
    line->setPlayTime(0, 18, 0, 0, false);
    EXPECT_EQ(pixel(xAt(QTime(18, 0)), y), QColor(Qt::black));
    const QString out = yd::test::binDir() + QStringLiteral("/../screenshots/localrecord");
    // QPixmap::save creates no directories, so the folder has to exist first.
    QDir().mkpath(out);
    EXPECT_TRUE(line->grab().save(out + QStringLiteral("/localplayback_timeline.png")));
    line->setRowActive(0, false, false);
    EXPECT_EQ(pixel(xAt(QTime(18, 0)), y), track);

    struct InRow {
        QTime t;
        bool in;
    } inRow[] = {{QTime(8, 0), true}, {QTime(7, 59, 59), false}, {QTime(15, 0), true}, {QTime(15, 0, 1), false}};
    // The row's range runs from the earliest begin, 08:00, to the latest end, 15:00, both
    // included. That end belongs to the reversed span, so a time can be in the row although
    // nothing is painted there.
    for (const InRow &c : inRow)
        EXPECT_EQ(line->isTimeInRow(0, c.t), c.in) << c.t.toString().toStdString();
    line->clearRow(0);
    EXPECT_EQ(line->spanCount(0), 0);
    EXPECT_FALSE(line->isTimeInRow(0, QTime(9, 0)));
    EXPECT_EQ(pixel(xAt(QTime(9, 0)), y), track);
    line->clearRow(99); // out of range: nothing
}
