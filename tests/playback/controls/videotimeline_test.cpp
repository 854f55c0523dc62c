// The zoomable day scale of the backup page and its interval picker: time
// and pixel mapping (64-bit at the finest zoom), zoom and pan with the day
// changing under the offset, rows drawing segments, and the interval marks
// driven by real mouse events.
#include "controls_fixture.h"
#include "language_text.h"
#include "mouse_drag.h"
#include "test_support.h"
#include "ydclientsvgpushbtn.h"
#include "ydvideotimecontrol.h"
#include "yd_clock.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <memory>

namespace {

const QDate kDay(2026, 5, 20);

QDateTime at(int h, int m, int s = 0, int dayShift = 0)
{
    return QDateTime(kDay.addDays(dayShift), QTime(h, m, s));
}

// A free-standing scale 960 px wide: 720 px of scale, two minutes a pixel
// at the coarsest zoom.
class VideoTimeLineTest : public PlaybackControlsTest {
protected:
    std::unique_ptr<ydVideoTimeLine> line;
    void SetUp() override
    {
        static const bool texts =
            (loadLanguageTable(yd::test::binDir() + QStringLiteral("/Language/ENU.xml")), true);
        (void)texts;
        line.reset(new ydVideoTimeLine);
        line->resize(960, 50);
        line->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(line.get()));
        line->setDate(kDay);
    }
};

TEST_F(VideoTimeLineTest, NewScaleShowsOneDayWithTheButtonsAtTheEnds)
{
    // A new scale shows the program clock's day.
    yd::ManualClock clock(QDateTime(QDate(2026, 2, 28), QTime(23, 59, 59)));
    yd::Clock::install(&clock);
    ydVideoTimeLine fresh;
    yd::Clock::install(nullptr);
    EXPECT_EQ(fresh.date(), QDate(2026, 2, 28));
    EXPECT_EQ(fresh.height(), 50);
    EXPECT_GE(fresh.minimumWidth(), 740);
    EXPECT_EQ(fresh.zoomLevel(), 0);
    EXPECT_TRUE(fresh.zoomPlusButton()->isEnabled());
    EXPECT_FALSE(fresh.zoomMinusButton()->isEnabled());
    EXPECT_EQ(line->dayWidth(), 720);
    EXPECT_EQ(line->panLeftButton()->geometry(), QRect(70, 10, 20, 20));
    EXPECT_EQ(line->panRightButton()->geometry(), QRect(870, 10, 20, 20));
    EXPECT_EQ(line->zoomPlusButton()->geometry(), QRect(894, 10, 20, 20));
    EXPECT_EQ(line->zoomMinusButton()->geometry(), QRect(918, 10, 20, 20));
    for (auto *b : {line->panLeftButton(), line->panRightButton(), line->zoomPlusButton(), line->zoomMinusButton()})
        EXPECT_FALSE(b->toolTip().isEmpty());
}

TEST_F(VideoTimeLineTest, TimeToPixelAndBack)
{
    const struct {
        QDateTime t;
        int x;
    } toX[] = {
        {at(0, 0), 120},        {at(12, 0), 480},         {at(23, 59, 59), 839}, {at(0, 1, 59), 120},
        {at(0, 2), 121},        {at(23, 0, 0, -1), 90},   {at(1, 0, 0, 1), 870},
    };
    for (const auto &c : toX)
        EXPECT_EQ(line->timeToX(c.t), c.x) << c.t.toString().toStdString();
    const struct {
        int x;
        QDateTime t;
    } toT[] = {
        {120, at(0, 0)}, {480, at(12, 0)}, {840, at(0, 0, 0, 1)}, {121, at(0, 2)},
        {119, QDateTime()}, {841, QDateTime()}, {-3, QDateTime()},
    };
    for (const auto &c : toT) {
        EXPECT_EQ(line->xToTime(c.x), c.t) << c.x;
        EXPECT_EQ(line->isOnScale(c.x), c.t.isValid()) << c.x;
    }
}

TEST_F(VideoTimeLineTest, NoOverflowAtTheFinestZoomOfAWideScale)
{
    line->resize(1400, 50);
    for (int i = 0; i < 5; ++i)
        line->btnzoomout();
    ASSERT_EQ(line->zoomLevel(), 5);
    ASSERT_EQ(line->dayWidth(), 1160 * 24);
    const int base = 120 + line->offset();
    // 86399 s x 27840 px passes 2^31.
    EXPECT_EQ(line->timeToX(at(23, 59, 59)), base + 27839);
    EXPECT_EQ(line->timeToX(at(12, 0)), base + 13920);
    QDateTime back = line->xToTime(1280);
    ASSERT_TRUE(back.isValid());
    EXPECT_EQ(line->timeToX(back), 1280);
}

TEST_F(VideoTimeLineTest, ZoomStepsThroughTheFactorsAndStopsAtTheEnds)
{
    const int factors[] = {1, 2, 4, 8, 12, 24};
    const int minutes[] = {120, 60, 30, 15, 10, 5};
    line->btnzoomIn();
    EXPECT_EQ(line->zoomLevel(), 0);
    for (int level = 1; level <= 5; ++level) {
        QTest::mouseClick(line->zoomPlusButton(), Qt::LeftButton);
        EXPECT_EQ(line->zoomLevel(), level);
        EXPECT_EQ(line->zoomFactor(), factors[level]);
        EXPECT_EQ(line->minutesPerTick(), minutes[level]);
        EXPECT_EQ(line->ticksPerDay() * line->minutesPerTick(), 1440);
        EXPECT_EQ(line->dayWidth(), 720 * factors[level]);
    }
    EXPECT_FALSE(line->zoomPlusButton()->isEnabled());
    line->btnzoomout();
    EXPECT_EQ(line->zoomLevel(), 5);
    QTest::mouseClick(line->zoomMinusButton(), Qt::LeftButton);
    EXPECT_EQ(line->zoomLevel(), 4);
    EXPECT_TRUE(line->zoomPlusButton()->isEnabled());
}

TEST_F(VideoTimeLineTest, PanningAFullDayChangesTheDay)
{
    QSignalSpy refresh(line.get(), &ydVideoTimeLine::SendRefreshSig);
    for (int i = 1; i < 12; ++i) {
        QTest::mouseClick(line->panLeftButton(), Qt::LeftButton);
        EXPECT_EQ(line->offset(), 60 * i);
        EXPECT_EQ(line->date(), kDay);
    }
    QTest::mouseClick(line->panLeftButton(), Qt::LeftButton);
    EXPECT_EQ(line->date(), kDay.addDays(-1));
    EXPECT_EQ(line->offset(), 0);
    EXPECT_EQ(refresh.count(), 12);
    for (int i = 0; i < 24; ++i)
        line->btnright();
    EXPECT_EQ(line->date(), kDay.addDays(1));
    EXPECT_EQ(line->offset(), 0);
    line->btnright();
    EXPECT_EQ(line->offset(), -60);
    EXPECT_EQ(line->xToTime(120), at(2, 0, 0, 1));
}

TEST_F(VideoTimeLineTest, RightButtonDragPans)
{
    QTest::mousePress(line.get(), Qt::RightButton, {}, QPoint(500, 25));
    for (int x : {530, 560}) {
        QMouseEvent move(QEvent::MouseMove, QPoint(x, 25), Qt::NoButton, Qt::RightButton, Qt::NoModifier);
        QApplication::sendEvent(line.get(), &move);
    }
    QTest::mouseRelease(line.get(), Qt::RightButton, {}, QPoint(560, 25));
    EXPECT_EQ(line->offset(), 60);
    EXPECT_EQ(line->xToTime(180), at(0, 0));
    // A move after the release pans no more.
    QMouseEvent move(QEvent::MouseMove, QPoint(700, 25), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(line.get(), &move);
    EXPECT_EQ(line->offset(), 60);
}

TEST_F(VideoTimeLineTest, ResizeKeepsTheOffsetsShareAndSetDateStartsOver)
{
    line->btnleft(); // offset 60 of 720
    line->resize(1200, 50);
    EXPECT_EQ(line->dayWidth(), 960);
    EXPECT_EQ(line->offset(), 80);
    line->btnzoomout();
    line->btnzoomout();
    line->setDate(kDay.addDays(3));
    EXPECT_EQ(line->zoomLevel(), 0);
    EXPECT_EQ(line->offset(), 0);
    EXPECT_EQ(line->xToTime(120), QDateTime(kDay.addDays(3), QTime(0, 0)));
}

TEST_F(VideoTimeLineTest, RowDrawsVisibleSegmentsCutToTheScale)
{
    ydVideoTimeItem row(2, line.get());
    row.resize(960, 30);
    const QColor a(200, 0, 0), b(0, 0, 200), c(0, 160, 0);
    BackupWindowRecord rec;
    RecordSegment s;
    s.begin = at(6, 0);
    s.end = at(12, 0);
    s.colour = a;
    rec.segments << s;
    s.begin = at(22, 0, 0, -1); // from the day before: starts at the scale's left end
    s.end = at(1, 0);
    s.colour = b;
    rec.segments << s;
    s.begin = at(22, 0);
    s.end = at(3, 0, 0, 1); // into the next day: cut at the right end
    s.colour = c;
    rec.segments << s;
    s.begin = at(1, 0, 0, 2);
    s.end = at(2, 0, 0, 2); // wholly after the scale
    s.colour = Qt::magenta;
    rec.segments << s;
    s.begin = at(20, 0);
    s.end = at(8, 0); // reversed: nothing, not the stretch between
    rec.segments << s;
    row.setRecord(rec);
    const QImage img = row.grab().toImage();
    EXPECT_EQ(QColor(img.pixel(390, 15)), a);
    EXPECT_EQ(QColor(img.pixel(250, 15)), QColor(199, 214, 222));
    EXPECT_EQ(QColor(img.pixel(121, 15)), b);
    EXPECT_EQ(QColor(img.pixel(835, 15)), c);
    EXPECT_EQ(QColor(img.pixel(850, 15)), QColor(199, 214, 222));
    for (int x = 0; x < img.width(); ++x)
        ASSERT_NE(QColor(img.pixel(x, 15)), QColor(Qt::magenta)) << x;
    row.clearSegments();
    EXPECT_TRUE(row.record().segments.isEmpty());
}

// ---- the interval picker

class TimeRangeTest : public PlaybackControlsTest {
protected:
    std::unique_ptr<ydVideoTimeControl> ctl;
    void SetUp() override
    {
        static const bool texts =
            (loadLanguageTable(yd::test::binDir() + QStringLiteral("/Language/ENU.xml")), true);
        (void)texts;
        ctl.reset(new ydVideoTimeControl);
        ctl->resize(960, 200);
        ctl->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(ctl.get()));
        ctl->timeLine()->setDate(kDay);
    }
    void move(const QPoint &p, Qt::MouseButtons buttons)
    {
        QMouseEvent e(QEvent::MouseMove, p, ctl->mapToGlobal(p), Qt::NoButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(ctl->timeLine(), &e);
    }
};

TEST_F(TimeRangeTest, MarksAreUnsetUntilTheScaleFirstRefreshes)
{
    ydVideoTimeControl fresh;
    EXPECT_FALSE(fresh.beginTime().isValid());
    EXPECT_FALSE(fresh.endTime().isValid());
    EXPECT_TRUE(fresh.beginLine()->isHidden());
    EXPECT_TRUE(fresh.endLabel()->isHidden());
    EXPECT_EQ(fresh.beginLabel()->objectName(), QStringLiteral("ydRectControlLabel"));
    // Shown, the scale's first refresh puts unset marks on noon of its day.
    QSignalSpy spy(&fresh, &ydVideoTimeControl::SendIntervalSing);
    fresh.resize(960, 200);
    fresh.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&fresh));
    const QDateTime noon(fresh.timeLine()->date(), QTime(12, 0));
    EXPECT_EQ(fresh.beginTime(), noon);
    EXPECT_EQ(fresh.endTime(), noon);
    ASSERT_FALSE(spy.isEmpty());
    EXPECT_EQ(spy.last().at(0).toDateTime(), noon);
}

TEST_F(TimeRangeTest, ClickWithoutMovingSelectsAZeroInterval)
{
    QSignalSpy spy(ctl.get(), &ydVideoTimeControl::SendIntervalSing);
    QTest::mouseClick(ctl->timeLine(), Qt::LeftButton, {}, QPoint(480, 25));
    ASSERT_EQ(spy.count(), 2);
    for (const auto &args : spy) {
        EXPECT_EQ(args.at(0).toDateTime(), at(12, 0));
        EXPECT_EQ(args.at(1).toDateTime(), at(12, 0));
    }
    EXPECT_TRUE(ctl->beginLine()->isVisible());
    EXPECT_FALSE(ctl->endLine()->isVisible());
    EXPECT_EQ(ctl->beginLabel()->text(), QStringLiteral("12:00:00"));
    EXPECT_EQ(ctl->beginLine()->pos(), QPoint(479, 10));
}

TEST_F(TimeRangeTest, DragRightToLeftReportsTheEarlierTimeFirst)
{
    QSignalSpy spy(ctl.get(), &ydVideoTimeControl::SendIntervalSing);
    yd::test::mouseDrag(ctl->timeLine(), QPoint(480, 25), QPoint(360, 25));
    ASSERT_EQ(spy.count(), 2); // the press and the release, nothing while dragging
    EXPECT_EQ(spy.at(1).at(0).toDateTime(), at(8, 0));
    EXPECT_EQ(spy.at(1).at(1).toDateTime(), at(12, 0));
    EXPECT_EQ(ctl->beginTime(), at(12, 0));
    EXPECT_EQ(ctl->endTime(), at(8, 0));
    EXPECT_TRUE(ctl->endLine()->isVisible());
    EXPECT_EQ(ctl->endLabel()->text(), QStringLiteral("08:00:00"));
}

TEST_F(TimeRangeTest, DragOverTheRowsSelectsToo)
{
    QSignalSpy spy(ctl.get(), &ydVideoTimeControl::SendIntervalSing);
    QWidget *r = ctl->row(1);
    const QPoint off = r->mapTo(ctl.get(), QPoint(0, 0));
    yd::test::mouseDrag(r, QPoint(240, 10), QPoint(600, 10));
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(1).at(0).toDateTime(), at(4, 0));
    EXPECT_EQ(spy.at(1).at(1).toDateTime(), at(16, 0));
    EXPECT_EQ(off.x(), 0);
}

TEST_F(TimeRangeTest, ReleaseBeyondTheScaleKeepsTheLastMarkAndEmitsNothing)
{
    QSignalSpy spy(ctl.get(), &ydVideoTimeControl::SendIntervalSing);
    QTest::mousePress(ctl->timeLine(), Qt::LeftButton, {}, QPoint(480, 25));
    move(QPoint(600, 25), Qt::LeftButton);
    move(QPoint(900, 25), Qt::LeftButton);
    QTest::mouseRelease(ctl->timeLine(), Qt::LeftButton, {}, QPoint(900, 25));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(ctl->endX(), 600);
    EXPECT_EQ(ctl->endTime(), at(16, 0));
}

TEST_F(TimeRangeTest, PressOutsideTheScaleOrOnAMarkStartsNothing)
{
    QSignalSpy spy(ctl.get(), &ydVideoTimeControl::SendIntervalSing);
    QTest::mouseClick(ctl->timeLine(), Qt::LeftButton, {}, QPoint(60, 25));
    EXPECT_EQ(spy.count(), 0);
    ctl->setBeginDateTime(at(6, 0), true, false);
    ctl->setEndDateTime(at(9, 0), true, false);
    ASSERT_TRUE(ctl->endLine()->isVisible());
    QTest::mouseClick(ctl->endLine(), Qt::LeftButton, {}, QPoint(1, 20));
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(ctl->beginTime(), at(6, 0));
}

TEST_F(TimeRangeTest, SettersKeepAValidTimeUnlessTold)
{
    QSignalSpy spy(ctl.get(), &ydVideoTimeControl::SendIntervalSing);
    ctl->setBeginDateTime(at(6, 0), true, false);
    EXPECT_EQ(ctl->beginTime(), at(6, 0));
    ctl->setBeginDateTime(at(7, 0), false, false); // set: kept
    EXPECT_EQ(ctl->beginTime(), at(6, 0));
    EXPECT_EQ(ctl->beginX(), 300);
    ctl->setBeginDateTime(at(7, 0), true, true);
    EXPECT_EQ(ctl->beginTime(), at(7, 0));
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(TimeRangeTest, TimeToPointPutsBothMarksOnNoonOfTheShownDay)
{
    ctl->setBeginDateTime(at(6, 0), true, false);
    ctl->setEndDateTime(at(9, 0), true, false);
    ctl->timeLine()->setDate(kDay.addDays(1)); // refresh repositions, keeps the times
    EXPECT_EQ(ctl->beginTime(), at(6, 0));
    EXPECT_FALSE(ctl->beginLine()->isVisible());
    QSignalSpy spy(ctl.get(), &ydVideoTimeControl::SendIntervalSing);
    ctl->TimeToPoint(true, true);
    // Once after each mark: the first pairs the new begin with the old end.
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(0).at(0).toDateTime(), at(9, 0));
    EXPECT_EQ(spy.at(0).at(1).toDateTime(), at(12, 0, 0, 1));
    EXPECT_EQ(spy.at(1).at(0).toDateTime(), at(12, 0, 0, 1));
    EXPECT_EQ(spy.at(1).at(1).toDateTime(), at(12, 0, 0, 1));
    EXPECT_EQ(ctl->beginX(), 480);
    EXPECT_TRUE(ctl->beginLine()->isVisible());
    EXPECT_FALSE(ctl->endLine()->isVisible()); // same pixel
}

TEST_F(TimeRangeTest, ZoomKeepsTheEndMarkOnItsPixel)
{
    ctl->setBeginDateTime(at(10, 0), true, false);
    ctl->setEndDateTime(at(14, 0), true, false);
    const int endX = ctl->endX();
    const int beginX = ctl->beginX();
    for (int i = 0; i < 5; ++i) {
        QTest::mouseClick(ctl->timeLine()->zoomPlusButton(), Qt::LeftButton);
        EXPECT_EQ(ctl->endX(), endX) << i;
        EXPECT_EQ(ctl->timeLine()->xToTime(endX), at(14, 0)) << i;
    }
    EXPECT_NE(ctl->beginX(), beginX);
    // Ten hours before the end at 24x: far left of the scale, hidden.
    EXPECT_FALSE(ctl->beginLine()->isVisible());
    EXPECT_TRUE(ctl->endLine()->isVisible());
}

TEST_F(TimeRangeTest, RowsTakeRecordsByIndexAndHandThemBack)
{
    BackupWindowRecord rec;
    rec.begin = at(1, 0);
    rec.end = at(2, 0);
    rec.value1 = 77;
    rec.text = QStringLiteral("kept");
    rec.array.append(5);
    RecordSegment s;
    s.begin = at(1, 0);
    s.end = at(2, 0);
    s.colour = Qt::green;
    rec.segments << s;
    ctl->setRowRecord(5, rec);
    ctl->setRowRecord(-1, rec);
    EXPECT_TRUE(ctl->rowsWithSegments().isEmpty());
    ctl->setRowRecord(2, rec);
    BackupWindowRecord empty;
    ctl->setRowRecord(0, empty);
    const QList<BackupWindowRecord> got = ctl->rowsWithSegments();
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0].value1, 77);
    EXPECT_EQ(got[0].text, QStringLiteral("kept"));
    EXPECT_EQ(got[0].array, rec.array);
    EXPECT_EQ(got[0].ints[2], 1);
    ctl->clearRows();
    EXPECT_TRUE(ctl->rowsWithSegments().isEmpty());
    EXPECT_EQ(ctl->row(2)->record().value1, 77);
}

TEST_F(TimeRangeTest, Screenshot)
{
    const QColor green(0, 128, 0), motion(0xFF, 0xFF, 0);
    for (int r = 0; r < 4; ++r) {
        BackupWindowRecord rec;
        for (int h = r; h < 22; h += 4) {
            RecordSegment s;
            s.begin = at(h, 0);
            s.end = at(h + 3, 10 * r);
            s.colour = h % 8 == 0 ? motion : green;
            rec.segments << s;
        }
        ctl->setRowRecord(r, rec);
    }
    yd::test::mouseDrag(ctl->timeLine(), QPoint(300, 25), QPoint(500, 25));
    const QString dir = yd::test::binDir() + QStringLiteral("/../screenshots/playback");
    QDir().mkpath(dir);
    EXPECT_TRUE(ctl->grab().save(dir + QStringLiteral("/timerange.png")));
    ctl->timeLine()->btnzoomout();
    ctl->timeLine()->btnzoomout();
    EXPECT_TRUE(ctl->grab().save(dir + QStringLiteral("/timerange_zoomed.png")));
}

} // namespace
