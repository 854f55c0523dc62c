// The playback time line: time/pixel mapping at every zoom, zoom and move
// steps, segment painting with overlaps and priorities, the end of records,
// record tests, row bounds and the compact form.
#include "timeline_fixture.h"

#include <QScrollBar>
#include <QSignalSpy>

namespace {
using namespace timeline_test;

// The 200 px beside the scale hold the row labels' side and the buttons: with 1400 px, (1400 -
// 200) / 12 gives 100 px a division. The right-hand buttons are tied to the width and stand 24 px
// apart, 20 px of button and 4 px of gap.
TEST_F(TimelineTest, HeadGeometryFollowsTheWidth)
{
    EXPECT_EQ(head()->width(), kWidth);
    EXPECT_EQ(head()->pixelsPerDivision(), 100);
    EXPECT_EQ(head()->leftButton()->geometry(), QRect(86, 5, 20, 20));
    EXPECT_EQ(head()->rightButton()->geometry(), QRect(kWidth - 1 - 68, 5, 20, 20));
    EXPECT_EQ(head()->zoomInButton()->geometry().x(), kWidth - 1 - 68 + 24);
    EXPECT_EQ(head()->zoomOutButton()->geometry().x(), kWidth - 1 - 68 + 48);
    for (auto *b : {head()->leftButton(), head()->rightButton(), head()->zoomInButton(), head()->zoomOutButton()})
        EXPECT_FALSE(b->toolTip().isEmpty());
}

// The x here counts from the start of the scale, not from the control's left edge, so 0 is the
// view's first pixel.
struct MapCase {
    int level;
    QTime around;
    QTime t;
    int x; // timeToPos
};

// The result is relative to the view. At level 1 around 15:00 the view is held at 12:00, so 15:00
// gives 300. At level 3 a pixel is 9 seconds, so 10:30:09 in a view from 10:15 gives 100 + 1 =
// 101. Times outside are not cut off: 1200 is one past the last scale pixel, and earlier times are
// negative.
TEST_F(TimelineTest, TimeToPixelAtEveryZoom)
{
    const MapCase cases[] = {
        {0, QTime(0, 0), QTime(0, 0, 0), 0},         {0, QTime(0, 0), QTime(2, 0, 0), 100},
        {0, QTime(0, 0), QTime(1, 0, 0), 50},        {0, QTime(0, 0), QTime(0, 1, 12), 1},
        {0, QTime(0, 0), QTime(12, 0, 0), 600},      {0, QTime(0, 0), QTime(23, 59, 59), 1199},
        {1, QTime(9, 0), QTime(9, 0, 0), 0},         {1, QTime(9, 0), QTime(9, 36, 0), 60},
        {1, QTime(15, 0), QTime(15, 0, 0), 300},     {1, QTime(15, 0), QTime(15, 36, 0), 360},
        {1, QTime(23, 30), QTime(12, 0, 0), 0},      {1, QTime(23, 30), QTime(23, 59, 59), 1199},
        {3, QTime(10, 20), QTime(10, 15, 0), 0},     {3, QTime(10, 20), QTime(10, 30, 9), 101},
        {4, QTime(13, 47), QTime(13, 40, 0), 0},     {4, QTime(13, 47), QTime(15, 40, 0), 1200},
        {5, QTime(9, 10), QTime(9, 12, 30), 50},     {5, QTime(9, 10), QTime(10, 10, 0), 1200},
        // Before the view: negative, truncated towards zero per division.
        {5, QTime(9, 10), QTime(9, 0, 0), -200},     {5, QTime(9, 10), QTime(9, 9, 0), -20},
    };
    for (const MapCase &c : cases) {
        // The time only places the view. The level and that time together decide the first
        // division, and every expected x is measured from it.
        zoomTo(c.level, c.around);
        EXPECT_EQ(head()->timeToPos(c.t.hour(), c.t.minute(), c.t.second()), c.x)
            << c.level << " " << c.t.toString().toStdString();
    }
}

// Unlike the x of MapCase, this one is a position in the head and includes the 120 px before the
// scale.
struct PosCase {
    int level;
    QTime around;
    int x;
    bool ok;
    QTime t;
};

// The scale takes in x 120 to 1319; 119 and 1320 are refused. At level 2 a pixel is 18 seconds and
// the view around 18:05 begins at 18:00, so x 1319 reads 18:00 + 1199 * 18 s = 23:59:42.
TEST_F(TimelineTest, PixelToTimeOnlyOnTheScale)
{
    const PosCase cases[] = {
        {0, QTime(0, 0), 120, true, QTime(0, 0, 0)},   {0, QTime(0, 0), 170, true, QTime(1, 0, 0)},
        {0, QTime(0, 0), 1319, true, QTime(23, 58, 48)}, {0, QTime(0, 0), 119, false, QTime(0, 0, 0)},
        {0, QTime(0, 0), 1320, false, QTime(0, 0, 0)}, {0, QTime(0, 0), -5, false, QTime(0, 0, 0)},
        {5, QTime(9, 10), 170, true, QTime(9, 12, 30)}, {5, QTime(9, 10), 121, true, QTime(9, 10, 3)},
        {2, QTime(18, 5), 1319, true, QTime(23, 59, 42)},
    };
    for (const PosCase &c : cases) {
        zoomTo(c.level, c.around);
        // Started at 00:00:00 for each case, the value the refused positions expect, so a time
        // written on failure would show.
        QTime t(0, 0, 0);
        EXPECT_EQ(head()->posToTime(c.x, t), c.ok) << c.x;
        EXPECT_EQ(t, c.t) << c.level << " x " << c.x;
    }
}

struct ZoomCase {
    int level;
    QTime ref;
    int first;
    int last;
    QTime view;
};

// The first division is the one holding the reference time, but no later than the count less 12,
// so that the view is always full. 13:47 at ten minutes a division gives 827 / 10 = 82, or 13:40.
// 23:58 at five minutes would give 287 and is held at 288 - 12 = 276, or 23:00.
TEST_F(TimelineTest, ZoomLevelPlacesTheViewAroundTheReferenceTime)
{
    const ZoomCase cases[] = {
        {0, QTime(10, 0), 0, 12, QTime(0, 0)},     {0, QTime(0, 0), 0, 12, QTime(0, 0)},
        {1, QTime(23, 30), 12, 24, QTime(12, 0)},  {1, QTime(2, 30), 2, 14, QTime(2, 0)},
        {2, QTime(10, 20), 20, 32, QTime(10, 0)},  {3, QTime(0, 7), 0, 12, QTime(0, 0)},
        {4, QTime(13, 47), 82, 94, QTime(13, 40)}, {5, QTime(23, 58), 276, 288, QTime(23, 0)},
        {5, QTime(9, 12), 110, 122, QTime(9, 10)}, {5, QTime(23, 0), 276, 288, QTime(23, 0)},
    };
    for (const ZoomCase &c : cases) {
        zoomTo(c.level, c.ref);
        EXPECT_EQ(head()->minutesPerDivision(), ydTimeHeadWidge::minutesPerDivisionAt(c.level));
        // A day has 1440 minutes and each level's step divides it evenly, so the last division
        // ends exactly at midnight.
        EXPECT_EQ(head()->divisionCount(), 1440 / head()->minutesPerDivision());
        EXPECT_EQ(head()->firstDivision(), c.first) << c.level << " " << c.ref.toString().toStdString();
        EXPECT_EQ(head()->lastDivision(), c.last) << c.level;
        EXPECT_EQ(head()->viewTime(), c.view) << c.level;
        // Zooming puts the view on a division boundary, so the ruler has no offset afterwards.
        // Only panning by pixels can leave one.
        EXPECT_EQ(head()->rulerBeginPos(), 0);
    }
}

TEST_F(TimelineTest, SyncModeZoomsAroundTheCommonTime)
{
    tl->setPlayState(0, true, true);
    tl->setCurTime(0, 20, 10, 0, true);
    // Row 0's own time is moved far from the common one. Zooming around it would begin the view at
    // 03:00, while 20:10 gives 12:00, the latest start at this level.
    tl->setCurTime(0, 3, 0, 0, false);
    // The two head calls are made directly, because zoomTo() would set the row's time once more.
    head()->setZoomLevel(1);
    head()->applyZoomLevel();
    EXPECT_EQ(head()->viewTime(), QTime(12, 0));
    // With -1 the sync mode answers the common time, not the selected row's 03:00.
    EXPECT_EQ(tl->curTime(-1), QTime(20, 10, 0));
}

TEST_F(TimelineTest, ZoomButtonsStepOneLevelAndStopAtTheEnds)
{
    QSignalSpy refresh(head(), &ydTimeHeadWidge::SendRefreshSig);
    zoomTo(0, QTime(10, 0));
    // At level 0 this call changes nothing, while a click on zoomInButton() from the same level
    // raises it below, so the two are not the same step.
    head()->btnZoomIn();
    EXPECT_EQ(head()->zoomLevel(), 0);
    // The finer picture zooms in.
    for (int level = 1; level <= 5; ++level) {
        QTest::mouseClick(head()->zoomInButton(), Qt::LeftButton);
        EXPECT_EQ(head()->zoomLevel(), level);
    }
    // The five clicks above each changed the level, so the spy is emptied to count only the click
    // at the end of the range.
    refresh.clear();
    QTest::mouseClick(head()->zoomInButton(), Qt::LeftButton);
    EXPECT_EQ(head()->zoomLevel(), 5);
    EXPECT_EQ(refresh.count(), 0);
    EXPECT_EQ(head()->viewTime(), QTime(10, 0));
    QTest::mouseClick(head()->zoomOutButton(), Qt::LeftButton);
    EXPECT_EQ(head()->zoomLevel(), 4);
    EXPECT_EQ(head()->minutesPerDivision(), 10);
}

// At level 1 the day has 24 divisions and 12 are in view, so the first one can be 0 to 12. A click
// beyond either end is ignored and leaves nothing to undo: after the extra click at 12:00, one
// step left gives 11:00.
TEST_F(TimelineTest, MoveButtonsStepOneDivisionWithinTheDay)
{
    zoomTo(1, QTime(0, 0));
    QTest::mouseClick(head()->leftButton(), Qt::LeftButton);
    EXPECT_EQ(head()->viewTime(), QTime(0, 0));
    EXPECT_EQ(head()->firstDivision(), 0);
    for (int i = 1; i <= 12; ++i) {
        QTest::mouseClick(head()->rightButton(), Qt::LeftButton);
        EXPECT_EQ(head()->viewTime(), QTime(i, 0));
        EXPECT_EQ(head()->firstDivision(), i);
        EXPECT_EQ(head()->lastDivision(), i + 12);
    }
    QTest::mouseClick(head()->rightButton(), Qt::LeftButton);
    EXPECT_EQ(head()->viewTime(), QTime(12, 0));
    QTest::mouseClick(head()->leftButton(), Qt::LeftButton);
    EXPECT_EQ(head()->viewTime(), QTime(11, 0));
    EXPECT_EQ(head()->firstDivision(), 11);
}

// ---- painting

const QColor kA(200, 0, 0);
const QColor kB(0, 0, 200);
// The empty scale of a row in the standard colours, expected wherever no segment is painted.
const QColor kScale(199, 214, 222);

// Two segments added in this order and what the row must then show. A second one whose begin is 0
// is not added, which is how the last case tests a single segment.
struct PaintCase {
    const char *what;
    TimelineSegment first;
    TimelineSegment second;
    // Pixel columns of the row and the colour each must show.
    QList<QPair<int, QColor>> expect;
};

// Where two segments overlap, the one added first keeps its pixels. 11:00 to 11:30 is x 670 to
// 695, yet 690 still shows the first colour. A partly covered segment appears only from the first
// one's end, here x 720. The priority does not follow the size of the number: type 1 ranks below
// 4, while 2 ranks above it.
TEST_F(TimelineTest, OverlappingSegmentsPaintByOrderAndPriority)
{
    const PaintCase cases[] = {
        {"second inside first", segment(QTime(10, 0), QTime(12, 0), kA), segment(QTime(11, 0), QTime(11, 30), kB),
         {{620, kA}, {690, kA}, {720, kA}, {721, kScale}}},
        {"second overlaps first", segment(QTime(10, 0), QTime(12, 0), kA), segment(QTime(11, 0), QTime(13, 0), kB),
         {{620, kA}, {719, kA}, {721, kB}, {769, kB}, {771, kScale}}},
        // A segment shorter than a pixel is 2 px wide; a lower-priority next
        // one starts at its right edge, a higher one paints over it.
        {"short then lower", segment(QTime(10, 0), QTime(10, 0, 30), kA, 4),
         segment(QTime(10, 0, 30), QTime(10, 30), kB, 1), {{619, kScale}, {620, kA}, {621, kB}, {640, kB}, {650, kScale}}},
        {"short then higher", segment(QTime(10, 0), QTime(10, 0, 30), kA, 4),
         segment(QTime(10, 0, 30), QTime(10, 30), kB, 2), {{620, kB}, {621, kB}}},
        {"short alone", segment(QTime(10, 0), QTime(10, 0, 30), kA, 4), TimelineSegment(),
         {{620, kA}, {621, kA}, {622, kScale}}},
    };
    for (const PaintCase &c : cases) {
        // The row keeps its segments between cases, so it has to be emptied or earlier ones would
        // cover the new.
        tl->clearRecords(0);
        // The type argument is 1 in every case, so the difference between the lower and the higher
        // case comes from the recordType inside the segment.
        tl->setRecordInfo(0, c.first, 1, {}, 7);
        if (c.second.begin)
            tl->setRecordInfo(0, c.second, 1, {}, 7);
        const QImage img = row(0)->grab().toImage();
        for (const auto &e : c.expect)
            EXPECT_EQ(QColor(img.pixel(e.first, 10)), e.second) << c.what << " x " << e.first;
    }
}

TEST_F(TimelineTest, SegmentsOutsideTheViewOrWithBadTimesPaintNothing)
{
    // The view is 09:10 to 10:10 with 20 px a minute, so the segment from 01:00 to 02:00 lies
    // wholly before it.
    zoomTo(5, QTime(9, 10));
    TimelineSegment bad = segment(QTime(9, 20), QTime(9, 30), kB);
    // Only the end is spoiled. The begin stays a valid time inside the view, so the end alone has
    // to make the segment drop out.
    bad.end = 0xFFFFFFFFFFFFFFFFull; // month 255: not a date
    tl->setRecordInfo(0, segment(QTime(1, 0), QTime(2, 0), kA), 1, {}, 1);
    tl->setRecordInfo(0, bad, 1, {}, 1);
    // Added after the bad segment and still painted, so a bad one is passed over without stopping
    // the painting of those behind it.
    tl->setRecordInfo(0, segment(QTime(9, 0), QTime(9, 15), kA), 1, {}, 1);
    const QImage img = row(0)->grab().toImage();
    // Clipped at the scale's left end, ends at 09:15 (x 220).
    EXPECT_EQ(QColor(img.pixel(120, 10)), kA);
    EXPECT_EQ(QColor(img.pixel(219, 10)), kA);
    EXPECT_EQ(QColor(img.pixel(250, 10)), kScale);
    // The segment whose end is no date (09:20..09:30, x 320..370) is left out.
    EXPECT_EQ(QColor(img.pixel(340, 10)), kScale);
}

// 06:00 is 300 px into the scale, so the line is looked for at x 420, on top of a segment that
// covers it.
TEST_F(TimelineTest, PlayingRowShowsItsCurrentTimeLine)
{
    tl->setRecordInfo(0, segment(QTime(0, 0), QTime(23, 0), kA), 1, {}, 1);
    tl->setCurTime(0, 6, 0, 0, false);
    EXPECT_NE(rowPixel(0, 420), QColor(0, 43, 54));
    tl->setPlayState(0, true, false);
    // The row draws the line itself only with the first flag true and the second false. With both
    // true it leaves it to the control's common line.
    EXPECT_EQ(rowPixel(0, 420), QColor(0, 43, 54));
    // Sync mode draws one common mark instead.
    tl->setPlayState(0, true, true);
    EXPECT_NE(rowPixel(0, 420), QColor(0, 43, 54));
}

// ---- current time and the end of records

TEST_F(TimelineTest, EndOfRecordsFoundWhenReportsJumpPastTheEndMinute)
{
    tl->setRecordEndCheck(true);
    tl->setRecordInfo(2, segment(QTime(9, 0), QTime(10, 0), kA), 1, {}, 1);
    tl->setRecordInfo(2, segment(QTime(10, 5), QTime(10, 15, 30), kA), 1, {}, 1);
    QSignalSpy out(tl.get(), &Widget_Playback_TimeCtrl::RecfileOutOfBounds);
    const struct {
        QTime t;
        bool emitted;
    } cases[] = {
        {QTime(10, 15, 29), false}, {QTime(10, 15, 30), true}, {QTime(10, 15, 45), true},
        // Fast playback reports once a few seconds: a report in a later
        // minute has passed the end too.
        {QTime(10, 16, 5), true}, {QTime(11, 40, 0), true}, {QTime(9, 30, 0), false},
    };
    // Follows the last accepted time, because a refused one must leave exactly that value in the
    // row.
    QTime stored = tl->curTime(2);
    for (const auto &c : cases) {
        out.clear();
        tl->setCurTime(2, c.t.hour(), c.t.minute(), c.t.second(), false);
        EXPECT_EQ(out.count(), c.emitted ? 1 : 0) << c.t.toString().toStdString();
        if (c.emitted) {
            EXPECT_EQ(out.at(0).at(0).toInt(), 2);
            EXPECT_EQ(tl->curTime(2), stored);
        } else {
            stored = c.t;
            EXPECT_EQ(tl->curTime(2), c.t);
        }
    }
}

TEST_F(TimelineTest, EndOfRecordsCheckNeedsAFlagAndSegments)
{
    QSignalSpy out(tl.get(), &Widget_Playback_TimeCtrl::RecfileOutOfBounds);
    tl->setRecordInfo(0, segment(QTime(9, 0), QTime(10, 0), kA), 1, {}, 1);
    // The check is off until it is asked for, so a time an hour after the last record is simply
    // stored.
    tl->setCurTime(0, 11, 0, 0, false);
    EXPECT_EQ(tl->curTime(0), QTime(11, 0));
    // Single-row mode also turns the end check on, without setRecordEndCheck().
    tl->setSingleRow(true);
    tl->setCurTime(1, 11, 0, 0, false); // no segments: stored
    EXPECT_EQ(tl->curTime(1), QTime(11, 0));
    tl->setCurTime(0, 10, 0, 0, false);
    // The spy was never cleared, so the one signal must come from the last call: neither the
    // unchecked row nor the one without segments sent any.
    EXPECT_EQ(out.count(), 1);
}

// Both ends of a record belong to it: 10:00 and 13:00:00 count, 13:00:01 does not, and neither
// does the gap at 11:30.
TEST_F(TimelineTest, HasRecordAtTestsTheSegments)
{
    EXPECT_FALSE(tl->hasRecordAt(0, QTime(10, 0)));
    tl->setRecordInfo(0, segment(QTime(10, 0), QTime(11, 0), kA), 1, {}, 1);
    tl->setRecordInfo(0, segment(QTime(12, 0), QTime(13, 0), kA), 1, {}, 1);
    const struct {
        QTime t;
        bool has;
    } cases[] = {
        {QTime(10, 30), true}, {QTime(11, 30), false}, {QTime(9, 0), false},   {QTime(12, 0), true},
        {QTime(13, 0), true},  {QTime(13, 0, 1), false}, {QTime(10, 0), true}, {QTime(23, 0), false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(tl->hasRecordAt(0, c.t), c.has) << c.t.toString().toStdString();
        // -1 is the selected row (row 0).
        EXPECT_EQ(tl->hasRecordAt(-1, c.t), c.has);
    }
    // -1 is resolved at each call, so after the selection moves to the empty row 1 the same
    // question gets another answer.
    tl->setCurrentRow(1);
    EXPECT_FALSE(tl->hasRecordAt(-1, QTime(10, 30)));
    // A record running past midnight covers the rest of the day.
    tl->setRecordInfo(1, [] {
        // The helper puts both ends on one day, so the end on the following day is set afterwards.
        // The date has to count in the comparison, or 01:00 would seem to lie before 23:00.
        TimelineSegment s = segment(QTime(23, 0), QTime(0, 0), kA);
        s.end = packDevTime(QDateTime(kDay.addDays(1), QTime(1, 0)));
        return s;
    }(), 1, {}, 1);
    EXPECT_TRUE(tl->hasRecordAt(1, QTime(23, 59, 59)));
}

// Writers ignore a bad index and readers answer with an empty value: 0, a null pointer, 00:00:00
// or false. Callers that take the list, the row info or the session have to test for null.
TEST_F(TimelineTest, RowIndexOutsideTheRowsChangesNothing)
{
    ASSERT_EQ(tl->rowCount(), 16);
    QSignalSpy out(tl.get(), &Widget_Playback_TimeCtrl::RecfileOutOfBounds);
    tl->setRecordEndCheck(true);
    // -1 is left out of this list because some readers take it as the selected row.
    for (int bad : {16, 17, -2, -100}) {
        tl->setRecordInfo(bad, segment(QTime(1, 0), QTime(2, 0), kA), 1, {}, 1);
        tl->setCurTime(bad, 5, 0, 0, false);
        tl->setPlayState(bad, true, false);
        tl->clearRecords(bad);
        EXPECT_EQ(tl->recordCount(bad), 0) << bad;
        EXPECT_EQ(tl->recordList(bad), nullptr);
        EXPECT_EQ(tl->rowInfo(bad), nullptr);
        EXPECT_EQ(tl->recordSession(bad), nullptr);
        EXPECT_EQ(tl->curTime(bad), QTime(0, 0, 0));
        EXPECT_FALSE(tl->hasRecordAt(bad, QTime(1, 30)));
    }
    // -1 is not a row for the writers.
    tl->setRecordInfo(-1, segment(QTime(1, 0), QTime(2, 0), kA), 1, {}, 1);
    // Row 0 is selected, so a writer that resolved -1 like the readers would have left a record
    // there.
    for (int r = 0; r < 16; ++r)
        EXPECT_EQ(tl->recordCount(r), 0);
    EXPECT_EQ(out.count(), 0);
}

TEST_F(TimelineTest, RowsKeepTheirOwnCopiesAndTheLastSession)
{
    TimelineSegment s = segment(QTime(1, 0), QTime(2, 0), kA, 4);
    tl->setRecordInfo(3, s, 4, {1, 2, 3, 4}, 0x1122334455667788ull);
    // The caller's segment is changed after the call, and the row must still hold the old colour
    // and begin.
    s.colour = kB;
    s.begin = 0;
    // A second call appends its segment but replaces the session, type and type array, since a row
    // keeps one of each for all its segments.
    tl->setRecordInfo(3, segment(QTime(3, 0), QTime(4, 0), kB), 8, {5, 6, 7, 8}, 42);
    ASSERT_EQ(tl->recordCount(3), 2);
    EXPECT_EQ(tl->recordList(3)->at(0).colour, kA);
    EXPECT_EQ(tl->recordList(3)->at(0).begin, packDevTime(QDateTime(kDay, QTime(1, 0))));
    EXPECT_EQ(*tl->recordSession(3), 42u);
    EXPECT_EQ(tl->rowInfo(3)->recordType, 8);
    EXPECT_EQ(tl->rowInfo(3)->newTypes, (std::array<int, 4>{5, 6, 7, 8}));
    tl->clearRecords(3);
    EXPECT_EQ(tl->recordCount(3), 0);
}

TEST_F(TimelineTest, CompactFormShowsOnlyTheSelectedRow)
{
    EXPECT_EQ(tl->height(), 150);
    // One scroll step is the height of a row, so the list moves by whole rows. The 16 rows are
    // taller than the row area, which is why the bar has a range at all.
    EXPECT_EQ(tl->rowArea()->verticalScrollBar()->singleStep(), 30);
    EXPECT_GT(tl->rowArea()->verticalScrollBar()->maximum(), 0);
    tl->setCurrentRow(2);
    tl->setExpanded(false);
    // The compact height is the 30 px head and one 30 px row.
    EXPECT_EQ(tl->height(), 60);
    for (int r = 0; r < 16; ++r)
        EXPECT_EQ(row(r)->isVisible(), r == 2) << r;
    // Changing the selection in the compact form has to swap the shown row at once, without
    // another call to setExpanded().
    tl->setCurrentRow(5);
    EXPECT_TRUE(row(5)->isVisible());
    EXPECT_FALSE(row(2)->isVisible());
    tl->setExpanded(true);
    EXPECT_EQ(tl->height(), 150);
    for (int r = 0; r < 16; ++r)
        EXPECT_FALSE(row(r)->isHidden());
    tl->setCurrentRow(40);
    // The selected row is stored without a range check, so 40 is kept although there are 16 rows.
    // Reading through -1 then falls under the rule for bad indexes and gives 00:00:00.
    EXPECT_EQ(tl->currentRow(), 40);
    EXPECT_EQ(tl->curTime(-1), QTime(0, 0, 0));
}

TEST_F(TimelineTest, RowCountComesFromTheSettings)
{
    // The rows are created with the control, so a changed setting takes effect only for a newly
    // made one.
    Model_Settings::setMaxPlaybackChannels(4);
    make();
    EXPECT_EQ(tl->rowCount(), 4);
    EXPECT_EQ(tl->row(4), nullptr);
    // The setting outlives the control, so it is put back for whatever runs next.
    Model_Settings::setMaxPlaybackChannels(16);
}

// A build with more than 32 playback windows: each row's check is its own.
TEST_F(TimelineTest, EveryRowsCheckIsItsOwnPastThirtyTwo)
{
    Model_Settings::setMaxPlaybackChannels(64);
    make();
    ASSERT_EQ(tl->rowCount(), 64);
    for (int r : {0, 33, 63})
        row(r)->selectionBox()->setChecked(true);
    // Each 1 is made 64 bits wide before the shift, as shifting an int by 33 or 63 is undefined.
    EXPECT_EQ(tl->checkedRowMask(), quint64(1) | quint64(1) << 33 | quint64(1) << 63);
    Model_Settings::setMaxPlaybackChannels(16);
}

struct SchemeCase {
    const char *name;
    PlaybackControlFlags flags;
    QColor background;
    QColor rowScale;
    QColor headText;
};

// Graphite wins over light text, and light text over lilac. Beige changes only the row scale and
// keeps the standard background and head text. Silver with lilac gives a grey background with a
// lilac scale.
TEST_F(TimelineTest, ColourSchemesTakeTheFirstSetFlag)
{
    // Starts from default flags each time, so a case has just the flags it names and takes none
    // over from the one before.
    auto with = [](auto set) {
        PlaybackControlFlags f;
        set(f);
        return f;
    };
    const SchemeCase cases[] = {
        {"standard", PlaybackControlFlags(), QColor(245, 247, 248), QColor(199, 214, 222), QColor(129, 120, 171)},
        {"graphite", with([](auto &f) { f.themeGraphite = true; f.lightTableText = true; }), QColor(119, 119, 119),
         QColor(65, 67, 69), QColor(177, 177, 177)},
        {"light text", with([](auto &f) { f.lightTableText = true; f.themeLilac = true; }), QColor(83, 83, 83),
         QColor(40, 40, 40), QColor(221, 221, 221)},
        {"silver lilac", with([](auto &f) { f.themeSilver = true; f.themeLilac = true; }), QColor(185, 185, 185),
         QColor(216, 202, 226), QColor(129, 120, 171)},
        {"beige", with([](auto &f) { f.themeBeige = true; }), QColor(245, 247, 248), QColor(216, 157, 131),
         QColor(129, 120, 171)},
    };
    for (const SchemeCase &c : cases) {
        // The flags are shared by the whole process and have to be set before make(), so that the
        // new control is built with them.
        playbackControlFlags() = c.flags;
        make();
        EXPECT_EQ(tl->palette().color(QPalette::Window), c.background) << c.name;
        // Row 0 has no records, so x 1000 shows the bare scale.
        EXPECT_EQ(rowPixel(0, 1000), c.rowScale) << c.name;
        EXPECT_EQ(timelineColours().headText, c.headText) << c.name;
        EXPECT_EQ(tl->rowArea()->frameShape(), QFrame::NoFrame);
    }
}

} // namespace
