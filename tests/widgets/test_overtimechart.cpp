// The overtime grade chart: grade switches reshape every day, stored periods
// read back, and handles are dragged by real mouse events, one half hour per
// event and never past an enabled neighbour.
#include "test_env.h"

#include "ydattendancescheduleframe.h"

#include <QGuiApplication>
#include <QTest>
#include <QCoreApplication>
#include <gtest/gtest.h>

#include <memory>

namespace {

using Day = std::array<int, 4>;

Day day(const ydAttendanceScheduleFrame &f, int d)
{
    return {f.boundary(d, 0), f.boundary(d, 1), f.boundary(d, 2), f.boundary(d, 3)};
}

void moveTo(ydAttendanceScheduleFrame &f, QPoint p, Qt::MouseButtons buttons = Qt::NoButton)
{
    QMouseEvent e(QEvent::MouseMove, p, Qt::NoButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(&f, &e);
    f.grab(); // a paint: handles are placed where they were last drawn
}

TEST(OvertimeChart, GradesSwitchedOnOneAfterAnotherSplitTheHours)
{
    TestWidgetsEnv env;
    ydAttendanceScheduleFrame f;
    f.applyRule(1, true);
    for (int d = 0; d < 7; ++d)
        EXPECT_EQ(day(f, d), (Day{0, 4, 4, 4}));
    f.applyRule(2, true);
    EXPECT_EQ(day(f, 3), (Day{0, 4, 8, 8}));
    f.applyRule(3, true);
    EXPECT_EQ(day(f, 6), (Day{0, 4, 8, 16}));
    double s = -1, e = -1;
    f.period(3, 7, s, e);
    EXPECT_EQ(s, 4.0);
    EXPECT_EQ(e, 8.0);

    f.applyRule(2, false); // grade 1 takes grade 2's span
    EXPECT_EQ(day(f, 0), (Day{0, 8, 8, 16}));
    f.applyRule(1, false);
    EXPECT_EQ(day(f, 0), (Day{8, 8, 8, 16}));
    f.applyRule(3, false); // the last grade off clears everything
    for (int d = 0; d < 7; ++d)
        EXPECT_EQ(day(f, d), (Day{0, 0, 0, 0}));
}

TEST(OvertimeChart, StoredPeriodsAreCheckedBeforeTheyAreKept)
{
    TestWidgetsEnv env;
    ydAttendanceScheduleFrame f;
    f.setPeriod(2, 3, 1.5, 6);
    EXPECT_EQ(day(f, 2), (Day{0, 3, 12, 0}));
    struct Bad {
        int grade, day;
        double s, e;
    };
    for (const Bad &b : {Bad{2, 3, 6, 1.5}, Bad{2, 3, -1, 2}, Bad{2, 3, 1, 24.5}, Bad{0, 3, 1, 2}, Bad{2, 8, 1, 2}})
        f.setPeriod(b.grade, b.day, b.s, b.e);
    EXPECT_EQ(day(f, 2), (Day{0, 3, 12, 0}));
    double s = 99, e = 99;
    f.period(4, 1, s, e);
    EXPECT_EQ(s, 99.0); // untouched
    f.setGradeEnabled(2, true);
    EXPECT_TRUE(f.gradeEnabled(2));
    EXPECT_EQ(day(f, 2), (Day{0, 3, 12, 0})); // the buffer is not touched
}

class ChartDrag : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int g = 1; g <= 3; ++g)
            f.applyRule(g, true); // every day 0, 4, 8, 16
        f.resize(700, 330);
        f.show();
        f.grab();
    }
    void TearDown() override
    {
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
    }
    QPoint grip(int index) { return f.handlePos(index) + QPoint(0, 4); }
    TestWidgetsEnv env;
    ydAttendanceScheduleFrame f;
};

TEST_F(ChartDrag, HandleMovesOneHalfHourPerEventUpToItsEnabledNeighbour)
{
    moveTo(f, grip(1));
    ASSERT_EQ(f.hoveredHandle(), 1);
    ASSERT_TRUE(QGuiApplication::overrideCursor());
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::SizeHorCursor);
    QTest::mousePress(&f, Qt::LeftButton, {}, grip(1));
    const QPoint far = grip(1) + QPoint(300, 0);
    moveTo(f, far, Qt::LeftButton);
    EXPECT_EQ(f.boundary(0, 1), 5); // one step, however far the mouse went
    for (int i = 0; i < 10; ++i)
        moveTo(f, far, Qt::LeftButton);
    EXPECT_EQ(f.boundary(0, 1), 8); // stops at grade 2's end
    EXPECT_EQ(day(f, 1), (Day{0, 4, 8, 16}));  // other days keep theirs
    moveTo(f, f.handlePos(1) + QPoint(int(f.columnUnit() / 2), 4), Qt::LeftButton); // less than a column: nothing
    EXPECT_EQ(f.boundary(0, 1), 8);
    QTest::mouseRelease(&f, Qt::LeftButton, {}, f.handlePos(1) + QPoint(200, 0));
    EXPECT_EQ(f.hoveredHandle(), -1);
    EXPECT_FALSE(QGuiApplication::overrideCursor());
}

TEST_F(ChartDrag, StackAtTheDaysEndIsPulledApartFromItsLowestHandle)
{
    f.setPeriod(1, 2, 24, 24);
    f.setPeriod(3, 2, 24, 24);
    f.grab();
    moveTo(f, grip(4 + 3));
    EXPECT_EQ(f.hoveredHandle(), 4);
    QTest::mousePress(&f, Qt::LeftButton, {}, grip(4));
    for (int i = 0; i < 3; ++i)
        moveTo(f, grip(4) - QPoint(200, 0), Qt::LeftButton);
    EXPECT_EQ(day(f, 1), (Day{45, 48, 48, 48}));
}

// The resize cursor of a hovered handle is the chart's to give back when
// the mouse leaves it over the handle (the day's end sits on its right
// edge) or the chart goes away meanwhile.
TEST_F(ChartDrag, LeavingOrClosingOverAHandleGivesTheCursorBack)
{
    moveTo(f, grip(1));
    ASSERT_TRUE(QGuiApplication::overrideCursor());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&f, &leave);
    EXPECT_FALSE(QGuiApplication::overrideCursor()) << "left over a handle";
    EXPECT_EQ(f.hoveredHandle(), -1);

    auto closing = std::make_unique<ydAttendanceScheduleFrame>();
    for (int g = 1; g <= 3; ++g)
        closing->applyRule(g, true);
    closing->resize(700, 330);
    closing->show();
    closing->grab();
    moveTo(*closing, closing->handlePos(1) + QPoint(0, 4));
    ASSERT_TRUE(QGuiApplication::overrideCursor());
    closing.reset();
    EXPECT_FALSE(QGuiApplication::overrideCursor()) << "closed while a handle was hovered";
}

TEST_F(ChartDrag, BarsArePaintedInTheirGradeColours)
{
    const QImage shot = f.grab().toImage();
    const QPoint o = f.chartOrigin();
    const float F = f.columnUnit(), u = f.rowUnit();
    for (int g = 1; g <= 3; ++g) {
        const int mid = (f.boundary(0, g - 1) + f.boundary(0, g)) / 2;
        const QPoint p(int(o.x() + mid * F + F / 2) + 1, int(o.y() + 1.5 * u));
        EXPECT_EQ(shot.pixelColor(p), ydAttendanceScheduleFrame::gradeColor(g)) << g;
    }
}

TEST(AttendanceLayout, ReportsNoHeightForWidth)
{
    YdAttendancelayout layout(nullptr, 10, 10, 10);
    EXPECT_FALSE(layout.hasHeightForWidth());
    EXPECT_EQ(layout.minimumSize(), QSize(20, 20));
}

} // namespace
