// Gregorian and Persian month calendars: grid placement, selection, marks,
// navigation and the month and year pages.
#include "test_env.h"

#include "ydbasecalendar.h"
#include "ydpersiancalendar.h"

#include <QLabel>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

QStringList weekLabelTexts(const YdBaseCalendar &cal)
{
    QStringList out;
    for (QLabel *l : cal.weekLabels())
        out << l->text();
    return out;
}

// Every grid: 42 consecutive days, the month's days in normal, weekend or
// selected state and the others in the other-month state.
void expectConsistentGrid(const YdBaseCalendar &cal, const QDate &first, const QDate &last, int weekendA,
                          int weekendB)
{
    const auto &cells = cal.dayCells();
    ASSERT_EQ(cells.size(), 42);
    for (int i = 0; i < 42; ++i) {
        const YdCalendarButton *b = cells[i];
        if (i > 0) {
            EXPECT_EQ(cells[i - 1]->date().addDays(1), b->date()) << i;
        }
        const bool inMonth = b->date() >= first && b->date() <= last;
        if (!inMonth) {
            EXPECT_EQ(b->state(), YdCalendarButton::OtherMonth) << i;
        } else if (b->state() != YdCalendarButton::Selected) {
            const int dow = b->date().dayOfWeek();
            EXPECT_EQ(b->state(), (dow == weekendA || dow == weekendB) ? 1 : 0) << i;
        }
    }
}

struct GridCase {
    QDate month;
    bool mondayFirst;
    int cellOfFirst;
};

void PrintTo(const GridCase &c, std::ostream *os)
{
    *os << c.month.toString(Qt::ISODate).toStdString() << (c.mondayFirst ? "_monday" : "_sunday");
}

class GregorianGrid : public ::testing::TestWithParam<GridCase> {};

TEST_P(GregorianGrid, FirstOfMonthSitsAfterItsLeadingDays)
{
    TestWidgetsEnv env;
    const GridCase c = GetParam();
    env.flags.lavenderTheme = c.mondayFirst;
    YdNormalCalendar cal(c.month.addDays(14), nullptr);
    EXPECT_EQ(cal.currentDate(), c.month);
    EXPECT_EQ(cal.dayCells()[c.cellOfFirst]->date(), c.month);
    EXPECT_EQ(cal.dayCells()[c.cellOfFirst]->text(), QStringLiteral("1"));
    QDate first, last;
    cal.monthRange(first, last);
    EXPECT_EQ(first, c.month);
    EXPECT_EQ(last, c.month.addMonths(1).addDays(-1));
    expectConsistentGrid(cal, first, last, 6, 7);
    EXPECT_EQ(cal.dayCells()[c.cellOfFirst + 14]->state(), YdCalendarButton::Selected);
    EXPECT_EQ(cal.yearButton()->text(), QString::number(c.month.year()));
    EXPECT_EQ(cal.monthButton()->text(), env.text(508 + c.month.month()));
}

INSTANTIATE_TEST_SUITE_P(Months, GregorianGrid,
                         ::testing::Values(GridCase{QDate(2024, 9, 1), false, 7}, // begins on a Sunday
                                           GridCase{QDate(2024, 6, 1), false, 6}, // begins on a Saturday
                                           GridCase{QDate(2024, 4, 1), true, 7},  // Monday first, begins on a Monday
                                           GridCase{QDate(2024, 4, 1), false, 1},
                                           GridCase{QDate(2024, 2, 1), false, 4},
                                           GridCase{QDate(2026, 2, 1), false, 7}));

TEST(GregorianCalendar, SeptemberTwentyTwentyFourCells)
{
    TestWidgetsEnv env;
    YdNormalCalendar cal(QDate(2024, 9, 10), nullptr);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(cal.dayCells()[i]->date(), QDate(2024, 8, 25 + i));
        EXPECT_EQ(cal.dayCells()[i]->state(), YdCalendarButton::OtherMonth);
    }
    for (int i = 37; i < 42; ++i)
        EXPECT_EQ(cal.dayCells()[i]->date(), QDate(2024, 10, i - 36));
    EXPECT_EQ(weekLabelTexts(cal), QStringList({"S", "M", "T", "W", "T", "F", "S"}));
}

TEST(GregorianCalendar, MondayFirstHeader)
{
    TestWidgetsEnv env;
    env.flags.lavenderTheme = true;
    YdNormalCalendar cal(QDate(2024, 4, 3), nullptr);
    EXPECT_EQ(cal.firstDayOfWeek(), 1);
    EXPECT_EQ(weekLabelTexts(cal), QStringList({"M", "T", "W", "T", "F", "S", "S"}));
}

TEST(GregorianCalendar, ClickingATrailingDayMovesToTheNextMonth)
{
    TestWidgetsEnv env;
    YdNormalCalendar cal(QDate(2024, 9, 10), nullptr);
    cal.markRecordDay(QDate(2024, 9, 12));
    ASSERT_TRUE(cal.hasMarkedDays());
    QStringList order;
    QDate monthArg, dateArg;
    QObject::connect(&cal, &YdBaseCalendar::monthChanged, [&](QDate d) { order << "month"; monthArg = d; });
    QObject::connect(&cal, &YdBaseCalendar::dateChanged, [&](QDate d) { order << "date"; dateArg = d; });
    cal.dayCells()[39]->click(); // October 3
    EXPECT_EQ(order, QStringList({"month", "date"}));
    EXPECT_EQ(monthArg, QDate(2024, 10, 1));
    EXPECT_EQ(dateArg, QDate(2024, 10, 3));
    EXPECT_EQ(cal.currentDate(), QDate(2024, 10, 1));
    EXPECT_EQ(cal.selectedDate(), QDate(2024, 10, 3));
    EXPECT_FALSE(cal.hasMarkedDays());
    // October 2024 begins on a Tuesday: day 3 is in cell 4.
    EXPECT_EQ(cal.dayCells()[4]->date(), QDate(2024, 10, 3));
    EXPECT_EQ(cal.dayCells()[4]->state(), YdCalendarButton::Selected);

    order.clear();
    cal.dayCells()[0]->click(); // September 29: a leading cell
    EXPECT_EQ(order, QStringList({"month", "date"}));
    EXPECT_EQ(cal.currentDate(), QDate(2024, 9, 1));
}

// A click on a selected day in a leading cell goes to that day's month, as
// a click on a greyed one does: redrawn for that month while the shown month
// stayed, the title and the pages' record marks went apart.
TEST(GregorianCalendar, ClickingASelectedLeadingDayMovesToItsMonth)
{
    TestWidgetsEnv env;
    YdNormalCalendar cal(QDate(2024, 8, 31), nullptr);
    cal.ToNextMonth(); // shows September; August 31 stays selected in cell 6
    ASSERT_EQ(cal.dayCells()[6]->state(), YdCalendarButton::Selected);
    cal.markRecordDay(QDate(2024, 9, 4));
    QStringList order;
    QDate monthArg;
    QObject::connect(&cal, &YdBaseCalendar::monthChanged, [&](QDate d) { order << "month"; monthArg = d; });
    QObject::connect(&cal, &YdBaseCalendar::dateChanged, [&](QDate) { order << "date"; });
    cal.dayCells()[6]->click();
    EXPECT_EQ(order, QStringList({"month", "date"}));
    EXPECT_EQ(monthArg, QDate(2024, 8, 1));
    EXPECT_EQ(cal.currentDate(), QDate(2024, 8, 1));
    EXPECT_EQ(cal.yearButton()->text(), QStringLiteral("2024"));
    EXPECT_EQ(cal.monthButton()->text(), env.text(516)); // August's grid
    EXPECT_FALSE(cal.hasMarkedDays()) << "September's marks are the page's to place again";
    cal.ToNextMonth();
    EXPECT_EQ(cal.currentDate(), QDate(2024, 9, 1));
}

// The days marked, collected from the cells that show them.
QList<QDate> markedDays(const YdBaseCalendar &cal)
{
    QList<QDate> out;
    for (const YdCalendarButton *b : cal.dayCells())
        if (b->isMarked())
            out << b->date();
    return out;
}

// A mark belongs to its day: a grid redrawn for another month (a selection
// set by the page) shows the marks of the days it shows. The backup page
// marks the days of a search that spans two months, then selects the first.
TEST(GregorianCalendar, RecordMarksFollowTheirDaysWhenTheSelectionMovesTheGrid)
{
    TestWidgetsEnv env;
    YdNormalCalendar cal(QDate(2024, 6, 15), nullptr);
    for (const QDate &d : {QDate(2024, 5, 10), QDate(2024, 5, 12), QDate(2024, 6, 3)})
        cal.markRecordDay(d);
    EXPECT_EQ(markedDays(cal), QList<QDate>({QDate(2024, 6, 3)}));
    cal.setSelectedDate(QDate(2024, 5, 10));
    // June 3 shows in May's trailing cells.
    EXPECT_EQ(markedDays(cal), QList<QDate>({QDate(2024, 5, 10), QDate(2024, 5, 12), QDate(2024, 6, 3)}));
    EXPECT_TRUE(cal.isSelectedDayMarked());
    cal.unmarkRecordDay(QDate(2024, 5, 12));
    cal.setSelectedDates({QDate(2024, 6, 20)});
    EXPECT_EQ(markedDays(cal), QList<QDate>({QDate(2024, 6, 3)}));
    cal.setSelectedDate(QDate(2024, 5, 2));
    EXPECT_EQ(markedDays(cal), QList<QDate>({QDate(2024, 5, 10), QDate(2024, 6, 3)}));
    // A month the operator turns to clears them.
    cal.ToNextMonth();
    EXPECT_TRUE(markedDays(cal).isEmpty());
    cal.setSelectedDate(QDate(2024, 5, 10));
    EXPECT_TRUE(markedDays(cal).isEmpty());
}

TEST(GregorianCalendar, ArrowsMoveOneMonthKeepingTheSelection)
{
    TestWidgetsEnv env;
    YdNormalCalendar cal(QDate(2024, 1, 15), nullptr);
    QSignalSpy months(&cal, &YdBaseCalendar::monthChanged);
    cal.prevButton()->click();
    EXPECT_EQ(cal.currentDate(), QDate(2023, 12, 1));
    cal.nextButton()->click();
    cal.nextButton()->click();
    EXPECT_EQ(cal.currentDate(), QDate(2024, 2, 1));
    EXPECT_EQ(months.count(), 3);
    EXPECT_EQ(cal.selectedDate(), QDate(2024, 1, 15));
}

TEST(GregorianCalendar, RecordMarksStayInsideTheShownCells)
{
    TestWidgetsEnv env;
    YdNormalCalendar cal(QDate(2024, 9, 10), nullptr);
    cal.markRecordDay(QDate(2024, 8, 24)); // before cell 0
    cal.markRecordDay(QDate(2024, 10, 6)); // after cell 41
    EXPECT_FALSE(cal.hasMarkedDays());
    cal.markRecordDay(QDate(2024, 8, 25)); // leading cell can be marked
    EXPECT_TRUE(cal.dayCells()[0]->isMarked());
    cal.markRecordDay(QDate(2024, 9, 10));
    EXPECT_TRUE(cal.isSelectedDayMarked());
    cal.unmarkRecordDay(QDate(2024, 9, 10));
    EXPECT_FALSE(cal.isSelectedDayMarked());
    // A new selection in another month shows none of these days, and a
    // selection back in September shows August 25's mark again.
    cal.setSelectedDate(QDate(2024, 11, 5));
    EXPECT_FALSE(cal.hasMarkedDays());
    cal.setSelectedDate(QDate(2024, 9, 12));
    EXPECT_TRUE(cal.dayCells()[0]->isMarked());
    EXPECT_EQ(markedDays(cal).size(), 1);
    cal.clearRecordMarks();
    EXPECT_FALSE(cal.hasMarkedDays());
}

TEST(GregorianCalendar, YearPageShowsTwelveYearsAroundTheShownOne)
{
    TestWidgetsEnv env;
    YdNormalCalendar cal(QDate(2024, 5, 5), nullptr);
    cal.yearButton()->click();
    EXPECT_EQ(cal.pages()->currentIndex(), 1);
    EXPECT_FALSE(cal.prevButton()->isVisibleTo(&cal));
    EXPECT_EQ(cal.yearCells()[6]->text(), QStringLiteral("2024"));
    EXPECT_EQ(cal.yearCells()[0]->text(), QStringLiteral("2018"));
    cal.yearPageForwardButton()->click();
    EXPECT_EQ(cal.yearCells()[6]->text(), QStringLiteral("2036"));
    QSignalSpy months(&cal, &YdBaseCalendar::monthChanged);
    cal.yearCells()[7]->click();
    EXPECT_EQ(cal.currentDate(), QDate(2037, 5, 1));
    EXPECT_EQ(cal.pages()->currentIndex(), 0);
    EXPECT_EQ(months.count(), 1);
}

TEST(GregorianCalendar, MonthPagePicksAMonthAndLeavingItReturnsSilently)
{
    TestWidgetsEnv env;
    YdNormalCalendar cal(QDate(2024, 5, 5), nullptr);
    cal.monthButton()->click();
    EXPECT_EQ(cal.pages()->currentIndex(), 2);
    EXPECT_EQ(cal.monthCells()[10]->text(), QStringLiteral("11"));
    QSignalSpy months(&cal, &YdBaseCalendar::monthChanged);
    QSignalSpy dates(&cal, &YdBaseCalendar::dateChanged);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(cal.pages(), &leave);
    EXPECT_EQ(cal.pages()->currentIndex(), 0);
    EXPECT_TRUE(cal.prevButton()->isVisibleTo(&cal));
    EXPECT_EQ(months.count() + dates.count(), 0);

    cal.monthButton()->click();
    cal.monthCells()[10]->click();
    EXPECT_EQ(cal.currentDate(), QDate(2024, 11, 1));
    EXPECT_EQ(months.count(), 1);
    EXPECT_EQ(dates.count(), 1);
}

TEST(GregorianCalendar, StyleSettersRestyleCellsAtTheNextRefresh)
{
    TestWidgetsEnv env;
    YdNormalCalendar cal(QDate(2024, 9, 10), nullptr);
    cal.setSelectedBackground(QColor(1, 2, 3));
    EXPECT_EQ(cal.dayCells()[16]->state(), YdCalendarButton::Unstyled);
    cal.refreshDays(cal.currentDate(), false);
    EXPECT_TRUE(cal.dayCells()[16]->styleSheet().contains(QStringLiteral("background-color: rgb(1,2,3)")));
}

// ---- Persian ----

class PersianCalendarTest : public ::testing::Test {
protected:
    TestWidgetsEnv env;
};

TEST_F(PersianCalendarTest, FarvardinFourteenOhThreeGrid)
{
    YdPersianCalendar cal(QDate(2024, 3, 25), nullptr);
    EXPECT_EQ(cal.currentDate(), QDate(2024, 4, 1));
    const auto &cells = cal.dayCells();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(toPersianDate(cells[i]->date()), PersianDate(1402, 12, 26 + i));
        EXPECT_EQ(cells[i]->state(), YdCalendarButton::OtherMonth);
    }
    EXPECT_EQ(cells[4]->date(), QDate(2024, 3, 20));
    EXPECT_EQ(cells[4]->text(), QStringLiteral("1"));
    for (int i = 35; i < 42; ++i)
        EXPECT_EQ(toPersianDate(cells[i]->date()), PersianDate(1403, 2, i - 34));
    EXPECT_EQ(cells[9]->state(), YdCalendarButton::Selected); // Farvardin 6
    EXPECT_EQ(cal.yearButton()->text(), QStringLiteral("1403"));
    EXPECT_EQ(cal.monthButton()->text(), env.text(509));
    EXPECT_EQ(weekLabelTexts(cal), QStringList({"F", "T", "W", "T", "M", "S", "S"}));
    QDate first, last;
    cal.monthRange(first, last);
    expectConsistentGrid(cal, first, last, Qt::Friday, Qt::Friday);
    // Logical cell 0 is the top-right one.
    cal.show();
    EXPECT_GT(cells[0]->x(), cells[6]->x());
}

TEST_F(PersianCalendarTest, AnchorStaysWhenTheDayIsBeforeTheBoundary)
{
    YdPersianCalendar cal(QDate(2024, 3, 10), nullptr);
    EXPECT_EQ(cal.currentDate(), QDate(2024, 3, 1));
    EXPECT_EQ(cal.monthButton()->text(), env.text(520));
}

TEST_F(PersianCalendarTest, MonthBeginningOnSaturdayHasNoLeadingCells)
{
    YdPersianCalendar cal(QDate(2024, 4, 25), nullptr); // Ordibehesht 6, 1403
    EXPECT_EQ(toPersianDate(cal.dayCells()[0]->date()), PersianDate(1403, 2, 1));
}

TEST_F(PersianCalendarTest, SelectionInThePreviousMonthWithoutACell)
{
    YdPersianCalendar cal(QDate(2024, 5, 18), nullptr); // Ordibehesht 29
    cal.ToNextMonth(); // Khordad begins on a Tuesday: c = 3
    EXPECT_EQ(cal.dayCells()[0]->state(), YdCalendarButton::Selected);
    cal.setSelectedDate(fromPersianDate(1403, 2, 28));
    cal.ToNextMonth();
    for (const YdCalendarButton *b : cal.dayCells())
        EXPECT_NE(b->state(), YdCalendarButton::Selected);
}

TEST_F(PersianCalendarTest, LeftArrowShowsTheNextMonth)
{
    YdPersianCalendar cal(QDate(2024, 3, 25), nullptr);
    cal.prevButton()->click(); // the left arrow
    EXPECT_EQ(cal.currentDate(), QDate(2024, 5, 1));
    EXPECT_EQ(cal.yearButton()->text(), QStringLiteral("1403"));
    EXPECT_EQ(cal.monthButton()->text(), env.text(510));
    cal.nextButton()->click();
    cal.nextButton()->click();
    EXPECT_EQ(cal.currentDate(), QDate(2024, 3, 1));
    EXPECT_EQ(cal.monthButton()->text(), env.text(520));
}

TEST_F(PersianCalendarTest, MarksOnlyDaysOfTheShownMonth)
{
    YdPersianCalendar cal(QDate(2024, 3, 25), nullptr);
    const QDate leading = cal.dayCells()[0]->date(); // Esfand 26
    cal.markRecordDay(leading);
    EXPECT_FALSE(cal.hasMarkedDays());
    cal.markRecordDay(QDate(2024, 3, 25));
    EXPECT_TRUE(cal.isSelectedDayMarked());
    cal.ToPrevMonth(); // Esfand
    cal.markRecordDay(leading);
    EXPECT_TRUE(cal.hasMarkedDays());
}

// The Persian grid redrawn by a selection in the next Persian month shows
// the marks of its own days, by the Persian rule (days of the shown month
// only); a click on a selected day of a neighbouring month goes there.
TEST_F(PersianCalendarTest, MarksFollowTheirDaysAndASelectedNeighbourDayMovesTheMonth)
{
    YdPersianCalendar cal(QDate(2024, 3, 25), nullptr); // Farvardin 1403
    const QDate farvardin10 = fromPersianDate(1403, 1, 10);
    const QDate ordibehesht3 = fromPersianDate(1403, 2, 3);
    cal.markRecordDay(farvardin10);
    cal.markRecordDay(ordibehesht3); // a trailing cell: not drawn in Farvardin
    EXPECT_EQ(markedDays(cal), QList<QDate>({farvardin10}));
    cal.setSelectedDate(fromPersianDate(1403, 2, 30));
    EXPECT_EQ(markedDays(cal), QList<QDate>({ordibehesht3}));

    cal.ToNextMonth(); // the grid of Khordad; Ordibehesht 30 stays selected
    cal.markRecordDay(fromPersianDate(1403, 3, 5));
    YdCalendarButton *selected = nullptr;
    for (YdCalendarButton *b : cal.dayCells())
        if (b->state() == YdCalendarButton::Selected)
            selected = b;
    ASSERT_NE(selected, nullptr) << "Ordibehesht 30 sits in a leading cell of Khordad";
    QSignalSpy months(&cal, &YdBaseCalendar::monthChanged);
    selected->click();
    EXPECT_EQ(months.count(), 1);
    EXPECT_EQ(cal.monthButton()->text(), env.text(510));
    QDate first, last;
    cal.monthRange(first, last);
    EXPECT_EQ(first, fromPersianDate(1403, 2, 1));
    EXPECT_TRUE(markedDays(cal).isEmpty());
}

TEST_F(PersianCalendarTest, MonthRangeOfDey)
{
    YdPersianCalendar cal(QDate(2024, 12, 25), nullptr);
    EXPECT_EQ(cal.currentDate(), QDate(2025, 1, 1));
    QDate first, last;
    cal.monthRange(first, last);
    EXPECT_EQ(first, QDate(2024, 12, 21));
    EXPECT_EQ(last, QDate(2025, 1, 19));
}

TEST_F(PersianCalendarTest, MonthPageRunsFromFarvardinAtTheTopRight)
{
    YdPersianCalendar cal(QDate(2024, 12, 25), nullptr); // Dey 1403
    cal.monthButton()->click();
    EXPECT_EQ(cal.monthCells()[0]->date(), QDate(2024, 4, 1));
    EXPECT_EQ(cal.monthCells()[0]->text(), QStringLiteral("1"));
    EXPECT_EQ(cal.monthCells()[11]->date(), QDate(2025, 3, 1));
    EXPECT_EQ(cal.monthCells()[11]->text(), QStringLiteral("12"));
    EXPECT_GT(cal.monthCells()[0]->x(), cal.monthCells()[3]->x());
    cal.monthCells()[1]->click(); // Ordibehesht
    EXPECT_EQ(cal.currentDate(), QDate(2024, 5, 1));
    EXPECT_EQ(toPersianDate(cal.dayCells()[0]->date()), PersianDate(1403, 2, 1));
}

TEST_F(PersianCalendarTest, EveryMonthOfTwoYearsIsConsistent)
{
    YdPersianCalendar cal(QDate(2024, 3, 20), nullptr);
    for (int i = 0; i < 24; ++i) {
        QDate first, last;
        cal.monthRange(first, last);
        const PersianDate p = toPersianDate(first);
        EXPECT_EQ(p.day(), 1);
        EXPECT_EQ(toPersianDate(last).month(), p.month());
        EXPECT_EQ(first.daysTo(last) + 1, PersianDate(p.year(), p.month(), 1).daysInMonth());
        expectConsistentGrid(cal, first, last, Qt::Friday, Qt::Friday);
        for (const YdCalendarButton *b : cal.dayCells())
            EXPECT_EQ(b->text(), QString::number(toPersianDate(b->date()).day()));
        cal.ToNextMonth();
    }
}

} // namespace
