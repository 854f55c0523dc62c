// Mouse on the time line: picking a time on a row, panning the head, the
// wheel zoom, the hover time, the sync press line, and the clip selection
// with its marks and row boxes. Real mouse and wheel events only.
#include "date_text.h"
#include "mouse_drag.h"
#include "timeline_fixture.h"

#include <QCheckBox>
#include <QDir>
#include <QScrollBar>
#include <QSignalSpy>

namespace {
using namespace timeline_test;

const QColor kGreen(0, 128, 0);

// Adds nothing to the shared fixture: it gives the mouse tests a suite of their own and is the
// base of ClipMarksTest, which starts with a clip selection already made.
class TimelineMouseTest : public TimelineTest {};

// One click on row 1: x is in the row's own pixels, and t is compared only when emitted is true,
// so the refused cases leave it invalid.
struct PickCase {
    int x;
    bool emitted;
    QTime t;
};

// At the coarsest zoom one pixel is 72 seconds, so x 670 is (670 - 120) * 72 = 39600 s = 11:00:00.
// That time lies in the gap between the records and is still picked: the limits are the first
// begin and the last end, and both are excluded.
TEST_F(TimelineMouseTest, ClickOnARowPicksATimeStrictlyInsideItsRecords)
{
    tl->setRecordInfo(1, segment(QTime(10, 0), QTime(11, 0), kGreen), 1, {}, 1);
    tl->setRecordInfo(1, segment(QTime(11, 30), QTime(12, 0), kGreen), 1, {}, 1);
    QSignalSpy picked(tl.get(), &Widget_Playback_TimeCtrl::SendChangePos);
    const PickCase cases[] = {
        {670, true, QTime(11, 0, 0)},  // between the two records: inside first begin .. last end
        {645, true, QTime(10, 30, 0)},
        {620, false, QTime()},          // exactly the first begin
        {720, false, QTime()},          // exactly the last end
        {800, false, QTime()},          // after
        {100, false, QTime()},          // left of the scale: 00:00:00
    };
    for (const PickCase &c : cases) {
        picked.clear();
        // Each case may have moved the row's time, so the value to compare a refused click with is
        // taken anew before the click.
        const QTime before = tl->curTime(1);
        QTest::mouseClick(row(1), Qt::LeftButton, {}, QPoint(c.x, 12));
        // The arguments are read with at(0) below, which must not run on an empty spy, so a wrong
        // count ends the test here.
        ASSERT_EQ(picked.count(), c.emitted ? 1 : 0) << c.x;
        if (c.emitted) {
            EXPECT_EQ(picked.at(0).at(0).toTime(), c.t);
            EXPECT_EQ(picked.at(0).at(1).toInt(), 1);
            EXPECT_TRUE(picked.at(0).at(2).toBool());
            // The click also stores the picked time in the row, and does not only report it
            // through the signal.
            EXPECT_EQ(tl->curTime(1), c.t);
        } else {
            EXPECT_EQ(tl->curTime(1), before);
        }
    }
    // A row without records and any row in clip mode pick nothing.
    picked.clear();
    QTest::mouseClick(row(2), Qt::LeftButton, {}, QPoint(670, 12));
    tl->setClipMode(true);
    // The same x was picked on this row as 11:00:00 above, so only the clip mode can be what
    // refuses it now.
    QTest::mouseClick(row(1), Qt::LeftButton, {}, QPoint(670, 12));
    EXPECT_EQ(picked.count(), 0);
}

// Row 0 has no records here and still shows the line, so the press line does not depend on whether
// the click could pick a time.
TEST_F(TimelineMouseTest, RowShowsTheRedPressLineWhileHeld)
{
    QTest::mousePress(row(0), Qt::LeftButton, {}, QPoint(400, 12));
    EXPECT_TRUE(row(0)->isPressed());
    EXPECT_EQ(rowPixel(0, 400, 5), QColor(Qt::red));
    QTest::mouseRelease(row(0), Qt::LeftButton, {}, QPoint(400, 12));
    EXPECT_FALSE(row(0)->isPressed());
    EXPECT_NE(rowPixel(0, 400, 5), QColor(Qt::red));
}

TEST_F(TimelineMouseTest, CursorIsAHandOverTheScalesOutsideClipMode)
{
    // Qt drops a move without a held button when the widget does not track the mouse, so this step
    // also needs mouse tracking to be on in the row.
    sendMove(row(0), QPoint(500, 10));
    EXPECT_EQ(row(0)->cursor().shape(), Qt::PointingHandCursor);
    sendMove(row(0), QPoint(60, 10));
    EXPECT_EQ(row(0)->cursor().shape(), Qt::ArrowCursor);
    sendMove(head(), QPoint(500, 10));
    // Over the head the cursor is read from the whole control, not from the head, while a row
    // carries its own.
    EXPECT_EQ(tl->cursor().shape(), Qt::OpenHandCursor);
    tl->setClipMode(true);
    sendMove(row(0), QPoint(500, 10));
    EXPECT_EQ(row(0)->cursor().shape(), Qt::ArrowCursor);
    sendMove(head(), QPoint(500, 10));
    EXPECT_EQ(tl->cursor().shape(), Qt::ArrowCursor);
}

// Rows and head write to one common hover text: x 670 on a row is 550 px * 72 s = 11:00:00, and x
// 121 on the head is a single pixel, 72 s = 00:01:12.
TEST_F(TimelineMouseTest, HoverTextFollowsTheMouseAndGoesOnLeave)
{
    sendMove(row(3), QPoint(670, 10));
    EXPECT_EQ(tl->hoverText(), QStringLiteral("11:00:00"));
    sendMove(head(), QPoint(121, 10));
    EXPECT_EQ(tl->hoverText(), QStringLiteral("00:01:12"));
    sendMove(row(3), QPoint(50, 10)); // left of the scale: kept
    EXPECT_EQ(tl->hoverText(), QStringLiteral("00:01:12"));
    // The leave event goes to the control itself. Moving left of the scale inside a row does not
    // clear the text, as the step before shows.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(tl.get(), &leave);
    EXPECT_TRUE(tl->hoverText().isEmpty());
}

struct WheelCase {
    int from;
    int delta;
    int to;
};

// Only a delta above zero raises the level: the case {2, 0, 1} shows that a turn of 0 counts as a
// step down. The levels run from 0 to 5 and a turn past either end changes nothing.
TEST_F(TimelineMouseTest, WheelOverTheRowsZoomsAndNeverScrolls)
{
    const WheelCase cases[] = {{0, 120, 1}, {1, 120, 2}, {5, 120, 5}, {3, -120, 2}, {0, -120, 0}, {2, 0, 1}};
    QScrollBar *bar = tl->rowArea()->verticalScrollBar();
    for (const WheelCase &c : cases) {
        zoomTo(c.from, QTime(12, 0));
        // From the top only a turn with a negative delta could scroll, so the bar is put back to 0
        // and those cases would show a value above 0 if the wheel reached it.
        bar->setValue(0);
        // Made after zoomTo(), so that a refresh caused by the preparation is not counted with the
        // wheel's own.
        QSignalSpy refresh(head(), &ydTimeHeadWidge::SendRefreshSig);
        sendWheel(row(1), QPoint(600, 10), c.delta);
        EXPECT_EQ(head()->zoomLevel(), c.to) << c.from << " " << c.delta;
        EXPECT_EQ(bar->value(), 0);
        // The refresh signal must come exactly when the level changed: at the ends, {5, 120, 5}
        // and {0, -120, 0}, there is none.
        EXPECT_EQ(refresh.isEmpty(), c.from == c.to);
    }
    // In clip mode the view is frozen: the marks stay on their times.
    zoomTo(0, QTime(12, 0));
    tl->setCurTime(0, 10, 0, 0, false);
    tl->setClipMode(true);
    tl->startClipSelection();
    // Both points are taken before the wheel turns and compared with the bars afterwards. A zoom
    // would have moved 10:00 to another pixel.
    const QPoint start = tl->clipStartPoint(), end = tl->clipEndPoint();
    QSignalSpy refresh(head(), &ydTimeHeadWidge::SendRefreshSig);
    // One turn goes through a row and one straight to the control, so both ways in have to respect
    // the clip mode.
    for (QWidget *w : {static_cast<QWidget *>(row(1)), static_cast<QWidget *>(tl.get())})
        sendWheel(w, QPoint(600, 10), 120);
    EXPECT_EQ(head()->zoomLevel(), 0);
    EXPECT_TRUE(refresh.isEmpty());
    EXPECT_EQ(tl->startBar()->x(), start.x());
    EXPECT_EQ(tl->endBar()->x(), end.x());
    EXPECT_EQ(start.x(), 120 + 10 * 50) << "10:00 at level 0";
    EXPECT_EQ(tl->clipStartTime(), QTime(10, 0, 0));
}

TEST_F(TimelineMouseTest, DraggingTheHeadPansByTheDraggedTime)
{
    // Coarsest zoom: nothing moves.
    yd::test::mouseDrag(head(), QPoint(600, 15), QPoint(400, 15));
    // At level 0 the twelve divisions of two hours hold the whole day, so there is no later time
    // to pan to.
    EXPECT_EQ(head()->viewBeginSecs(), 0);
    // One hour per 100 px: 30 px left = 18 minutes later.
    zoomTo(1, QTime(0, 0));
    yd::test::mouseDrag(head(), QPoint(600, 15), QPoint(570, 15));
    EXPECT_EQ(head()->viewBeginSecs(), 18 * 60);
    // The view begins at 00:18, inside division 0, and the first division is the next one whose
    // mark is in view: 01:00, which stands 70 px into the scale.
    EXPECT_EQ(head()->firstDivision(), 1);
    // At the day's first division a drag right stays at 00:00.
    zoomTo(1, QTime(0, 0));
    yd::test::mouseDrag(head(), QPoint(400, 15), QPoint(460, 15));
    // The ruler offset must stay 0 as well, or the marks would be drawn shifted although the view
    // still begins at 00:00.
    EXPECT_EQ(head()->rulerBeginPos(), 0);
    EXPECT_EQ(head()->viewBeginSecs(), 0);
    // From 02:00, 30 px right = 18 minutes earlier.
    zoomTo(1, QTime(2, 0));
    yd::test::mouseDrag(head(), QPoint(400, 15), QPoint(430, 15));
    EXPECT_EQ(head()->viewBeginSecs(), 2 * 3600 - 18 * 60);
    // The rows follow the head: a time keeps its place under the mouse.
    QTime t(0, 0, 0);
    // The view now begins at 01:42 and 30 px are 18 minutes, so x 150 reads 02:00. A position off
    // the scale returns false, hence the assert before the time is compared.
    ASSERT_TRUE(head()->posToTime(120 + 30, t));
    EXPECT_EQ(t, QTime(2, 0));
    // In clip mode the head cannot be dragged.
    tl->setClipMode(true);
    // The view begins at 01:42 here, so a drag of 100 px to the left has room for another hour and
    // would show if it were let through.
    const int before = head()->viewBeginSecs();
    yd::test::mouseDrag(head(), QPoint(400, 15), QPoint(300, 15));
    EXPECT_EQ(head()->viewBeginSecs(), before);
}

TEST_F(TimelineMouseTest, SyncPressLineFollowsTheHeldMouse)
{
    // With both flags true the control is in sync mode. When the first is false, as further down,
    // no common line is shown although the second is still true.
    tl->setPlayState(0, true, true);
    QTest::mousePress(row(0), Qt::LeftButton, {}, QPoint(300, 10));
    EXPECT_TRUE(tl->pressLine()->isVisible());
    // The line is placed in the control's coordinates, not the row's: it starts 30 px down, below
    // the head, and covers the remaining 120 px of the 150.
    EXPECT_EQ(tl->pressLine()->geometry(), QRect(300, 30, 1, 120));
    // The move has to carry the left button in its button state. Without it this would be a plain
    // hover, not a drag of the held line.
    sendMove(row(0), QPoint(350, 10), Qt::LeftButton);
    EXPECT_EQ(tl->pressLine()->x(), 350);
    QTest::mouseRelease(row(0), Qt::LeftButton, {}, QPoint(350, 10));
    EXPECT_FALSE(tl->pressLine()->isVisible());
    // Left of the scale no line.
    QTest::mousePress(row(0), Qt::LeftButton, {}, QPoint(60, 10));
    EXPECT_FALSE(tl->pressLine()->isVisible());
    QTest::mouseRelease(row(0), Qt::LeftButton, {}, QPoint(60, 10));
    // Outside sync mode no line either.
    tl->setPlayState(0, false, true);
    QTest::mousePress(row(0), Qt::LeftButton, {}, QPoint(300, 10));
    EXPECT_FALSE(tl->pressLine()->isVisible());
    QTest::mouseRelease(row(0), Qt::LeftButton, {}, QPoint(300, 10));
}

TEST_F(TimelineMouseTest, SyncModeShowsOneCommonTimeLine)
{
    tl->setPlayState(0, true, true);
    // The last argument true sets the common time of the sync mode instead of row 0's own. 12:00
    // is 600 px into the scale, so the line is expected at 720.
    tl->setCurTime(0, 12, 0, 0, true);
    tl->update();
    // update() only asks for a later paint, while grab() paints at once, so the line is checked
    // after a paint that knows the new state.
    tl->grab();
    EXPECT_TRUE(tl->currentTimeLine()->isVisible());
    EXPECT_EQ(tl->currentTimeLine()->geometry(), QRect(720, 30, 1, 120));
    tl->setPlayState(0, false, true);
    tl->grab();
    EXPECT_FALSE(tl->currentTimeLine()->isVisible());
}

// ---- clip selection

struct ClipCase {
    QTime cur;
    const char *start;
    const char *end;
};

// The end is the start plus 30 minutes, held at 23:59:59 so that the clip stays in its day:
// 23:45:00 would give 00:15 of the next day and is cut, while 23:29:59 reaches the limit exactly.
TEST_F(TimelineMouseTest, ClipMarksStartAtTheCurrentTimeAndEndHalfAnHourLater)
{
    const ClipCase cases[] = {
        {QTime(10, 0, 0), "10:00:00", "10:30:00"},  {QTime(23, 45, 0), "23:45:00", "23:59:59"},
        {QTime(23, 29, 58), "23:29:58", "23:59:58"}, {QTime(23, 29, 59), "23:29:59", "23:59:59"},
        {QTime(0, 0, 0), "00:00:00", "00:30:00"},   {QTime(9, 45, 7), "09:45:07", "10:15:07"},
    };
    for (const ClipCase &c : cases) {
        // Leaves the clip mode of the case before, so every case enters it afresh. The current
        // time has to be set before startClipSelection(), which takes the start mark from it.
        tl->reset();
        tl->setCurTime(0, c.cur.hour(), c.cur.minute(), c.cur.second(), false);
        tl->setClipMode(true);
        tl->startClipSelection();
        EXPECT_EQ(tl->clipStartText(), QLatin1String(c.start));
        EXPECT_EQ(tl->clipEndText(), QLatin1String(c.end));
        EXPECT_EQ(tl->clipStartTime(), parseTime(QLatin1String(c.start), "hh:mm:ss"));
        EXPECT_TRUE(tl->startBar()->isVisible());
        EXPECT_TRUE(tl->endBar()->isVisible());
        EXPECT_EQ(tl->startBar()->x(), tl->clipStartPoint().x());
    }
    // Belongs to the last case of the table. 45 minutes are 37.5 px cut to 37 and the 7 seconds
    // are less than a pixel, so x is 120 + 450 + 37 = 607.
    EXPECT_EQ(tl->clipStartPoint().x(), 120 + 9 * 50 + 45 * 50 / 60 + 0); // 09:45:07 at level 0
}

TEST_F(TimelineMouseTest, ClipSelectionScrollsSoTheViewEndsWellAfterTheCurrentTime)
{
    zoomTo(5, QTime(9, 0));
    // At level 5 the view is one hour, 09:00 to 10:00, so a current time of 10:00 sits on its
    // right end and the half-hour clip would lie outside.
    ASSERT_EQ(head()->viewTime(), QTime(9, 0));
    tl->setCurTime(0, 10, 0, 0, false);
    tl->setClipMode(true);
    tl->startClipSelection();
    // The view moved on by 40 minutes to 09:40 .. 10:40 and now holds both marks, 10:00 and 10:30.
    EXPECT_EQ(head()->viewBeginSecs(), 9 * 3600 + 40 * 60);
    // The current time before the view: back until the view holds it.
    zoomTo(5, QTime(15, 0));
    tl->setCurTime(0, 14, 2, 0, false);
    tl->startClipSelection();
    // It begins one division before the division holding 14:02.
    EXPECT_EQ(head()->viewBeginSecs(), 13 * 3600 + 55 * 60);
}

// Entering the clip mode shows the boxes with row 0 checked and disables the head's buttons. It
// sets no marks or times, which come only with startClipSelection(), and reset() takes all of it
// back.
TEST_F(TimelineMouseTest, ClipModeBoxesAndButtons)
{
    tl->setClipMode(true);
    EXPECT_FALSE(head()->zoomInButton()->isEnabled());
    EXPECT_FALSE(head()->leftButton()->isEnabled());
    for (int r = 0; r < 4; ++r)
        EXPECT_TRUE(row(r)->selectionBox()->isVisible());
    EXPECT_EQ(tl->checkedRowMask(), 1);
    QTest::mouseClick(row(3)->selectionBox(), Qt::LeftButton);
    // Bit r of the mask stands for row r, so rows 0 and 3 give 0b1001.
    EXPECT_EQ(tl->checkedRowMask(), 0b1001);
    // Row 15 is scrolled out of the row area at first, and the click needs its box to lie inside
    // the window.
    tl->rowArea()->ensureWidgetVisible(row(15));
    QTest::mouseClick(row(15)->selectionBox(), Qt::LeftButton);
    EXPECT_EQ(tl->checkedRowMask(), 0b1000000000001001);
    EXPECT_FALSE(tl->clipStartTime().isValid());
    tl->reset();
    EXPECT_FALSE(tl->clipMode());
    EXPECT_EQ(tl->checkedRowMask(), 0);
    EXPECT_TRUE(head()->zoomInButton()->isEnabled());
    for (int r = 0; r < 16; ++r)
        EXPECT_FALSE(row(r)->selectionBox()->isVisible());
    EXPECT_FALSE(tl->startBar()->isVisible());
    EXPECT_TRUE(tl->clipStartText().isEmpty());
    EXPECT_FALSE(tl->clipEndTime().isValid());
}

// Marks at 10:00 (x 620) and 10:30 (x 645) at the coarsest zoom.
class ClipMarksTest : public TimelineMouseTest {
protected:
    void SetUp() override
    {
        // The base creates the control, so it has to run first. The steps after it keep the order
        // time, mode, selection, because the marks are computed from the current time.
        TimelineMouseTest::SetUp();
        tl->setCurTime(0, 10, 0, 0, false);
        tl->setClipMode(true);
        tl->startClipSelection();
        tl->grab(); // painting places the hit rectangles
    }
    // Press in the control's coordinates through the row under it.
    void drag(const QPoint &from, const QPoint &to)
    {
        QWidget *r = row(0);
        // The marks are given in the control's coordinates but the mouse events go to the row, so
        // the row's origin is subtracted from both points.
        const QPoint off = r->mapTo(tl.get(), QPoint(0, 0));
        yd::test::mouseDrag(r, from - off, to - off);
        tl->grab();
    }
};

TEST_F(ClipMarksTest, DraggingTheEndMarkRightReadsTheTimeUnderTheMouse)
{
    // The rectangle spans x 641 to 655 around the bar at 645. The press at 646 is inside, and the
    // press at 621 used for the start mark is not.
    ASSERT_EQ(tl->endMarkHitRect(), QRect(641, 25, 15, 125));
    drag(QPoint(646, 45), QPoint(900, 45));
    EXPECT_EQ(tl->clipEndText(), QStringLiteral("15:36:00"));
    EXPECT_EQ(tl->clipEndPoint().x(), 900);
    EXPECT_EQ(tl->endBar()->x(), 900);
    EXPECT_EQ(tl->clipStartText(), QStringLiteral("10:00:00"));
}

// x 500 would read 07:36, before the start at 10:00. The text keeps the last allowed time, and for
// the bar only its order is tested, not its pixel.
TEST_F(ClipMarksTest, EndMarkStopsRightOfTheStartMark)
{
    drag(QPoint(646, 45), QPoint(500, 45));
    EXPECT_EQ(tl->clipEndText(), QStringLiteral("10:30:00"));
    EXPECT_GT(tl->clipEndPoint().x(), tl->clipStartPoint().x());
}

TEST_F(ClipMarksTest, StartMarkMayPassTheEndMark)
{
    // Unlike the end mark, the start mark is not held back: 650 px * 72 s = 13:00:00 lies after
    // the end, so code that uses the two times cannot rely on start before end.
    drag(QPoint(621, 45), QPoint(770, 45));
    EXPECT_EQ(tl->clipStartText(), QStringLiteral("13:00:00"));
    EXPECT_EQ(tl->clipEndText(), QStringLiteral("10:30:00"));
    EXPECT_EQ(tl->startBar()->x(), 770);
}

TEST_F(ClipMarksTest, MarksStayInsideTheRowArea)
{
    drag(QPoint(646, 45), QPoint(kWidth - 10, 45));
    // The scale is the width less 200 px, so its last pixel is 120 + 1200 - 1 = 1319, although the
    // mouse went on to 1390.
    EXPECT_EQ(tl->clipEndPoint().x(), 120 + (kWidth - 200) - 1);
    // The text keeps the last time read over the scale.
    EXPECT_FALSE(tl->clipEndText().isEmpty());
}

TEST_F(ClipMarksTest, PressWhereBothMarksOverlapMovesBoth)
{
    // 400 px wide: 16 px a division, the half-hour clip is 4 px long and
    // the two hit rectangles overlap.
    tl->reset();
    // The scale shrinks to 200 px, and 200 / 12 is cut to 16 px a division, or 8 px an hour: 10:00
    // falls on 120 + 80 = 200 and 10:30 on 204.
    tl->resize(400, 150);
    QApplication::processEvents();
    ASSERT_EQ(head()->pixelsPerDivision(), 16);
    tl->setClipMode(true);
    tl->startClipSelection();
    tl->grab();
    ASSERT_EQ(tl->clipStartPoint().x(), 200);
    ASSERT_EQ(tl->clipEndPoint().x(), 204);
    ASSERT_TRUE(tl->startMarkHitRect().intersects(tl->endMarkHitRect()));
    drag(QPoint(202, 60), QPoint(280, 60));
    EXPECT_EQ(tl->clipStartPoint().x(), 280);
    EXPECT_EQ(tl->clipEndPoint().x(), 280);
    EXPECT_EQ(tl->clipStartText(), tl->clipEndText());
    EXPECT_EQ(tl->clipStartText(), QStringLiteral("20:00:00")); // 10 divisions of 2 h
}

TEST_F(ClipMarksTest, PressAwayFromTheMarksMovesNothing)
{
    drag(QPoint(900, 45), QPoint(1000, 45));
    EXPECT_EQ(tl->clipStartText(), QStringLiteral("10:00:00"));
    EXPECT_EQ(tl->clipEndText(), QStringLiteral("10:30:00"));
}

// ---- pictures

TEST_F(TimelineMouseTest, Screenshots)
{
    const QString dir = yd::test::binDir() + QStringLiteral("/../screenshots/playback");
    // Saving an image does not create missing folders, so the path is made first.
    QDir().mkpath(dir);
    const QColor motion(0xFF, 0xFF, 0x00), alarm(0xFF, 0x37, 0x37), smart(0x00, 0xB4, 0xFF);
    // In time order, as a day search answers.
    for (int r = 0; r < 4; ++r) {
        // The times shift with r to make the four rows differ, within limits: the second segment
        // ends at 06:55 at the latest, before 07:00, and 30 - 3 * 7 leaves the last end at 20:09,
        // still a valid minute.
        tl->setRecordInfo(r, segment(QTime(0, 30), QTime(6, 0), kGreen), 1, {}, 1);
        tl->setRecordInfo(r, segment(QTime(6, 0), QTime(6, 40 + r * 5), motion, 4), 4, {}, 1);
        tl->setRecordInfo(r, segment(QTime(7, 0), QTime(9, 10 * r), kGreen), 1, {}, 1);
        tl->setRecordInfo(r, segment(QTime(9, 10 * r), QTime(9, 10 * r + 8), alarm, 8), 8, {}, 1);
        tl->setRecordInfo(r, segment(QTime(9, 10 * r + 8), QTime(13, 0), kGreen), 1, {}, 1);
        tl->setRecordInfo(r, segment(QTime(14, 0), QTime(16, 0), kGreen), 1, {}, 1);
        tl->setRecordInfo(r, segment(QTime(16, 0), QTime(16, 20), smart, 16), 16, {}, 1);
        tl->setRecordInfo(r, segment(QTime(16, 20), QTime(20, 30 - r * 7), kGreen), 1, {}, 1);
        tl->setPlayState(r, true, false);
        tl->setCurTime(r, 9 + r, 5 * r, 0, false);
    }
    sendMove(row(0), QPoint(700, 10));
    QImage whole = tl->grab().toImage();
    EXPECT_TRUE(whole.save(dir + QStringLiteral("/timeline_day.png")));
    // zoomTo() works on the selected row, so row 0 is selected before its time becomes the middle
    // of the zoom.
    tl->setCurrentRow(0);
    zoomTo(4, QTime(9, 0));
    sendMove(row(1), QPoint(500, 10));
    QImage zoomed = tl->grab().toImage();
    EXPECT_TRUE(zoomed.save(dir + QStringLiteral("/timeline_zoomed.png")));
    // The pictures are not compared with stored ones. The only check between them is that zooming
    // changed what is painted.
    EXPECT_NE(whole, zoomed);
    tl->setCurTime(0, 9, 20, 0, false);
    tl->setClipMode(true);
    tl->startClipSelection();
    EXPECT_TRUE(tl->grab().toImage().save(dir + QStringLiteral("/timeline_clip.png")));
}

} // namespace
