// The holiday calendars: navigation within the date limits, the cell layout
// of Gregorian and Persian months, holiday names by one-off and yearly rules,
// clicks and the mouse wheel.
#include "test_env.h"

#include "ydholidaycalendar.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// The first day counts among `days`: a record from May 1 with 3 days names May 1, 2 and 3.
HolidayRecord holiday(const QString &name, QDate first, int days, bool yearly)
{
    HolidayRecord h;
    h.name = name;
    h.firstDate = first;
    h.days = days;
    h.yearly = yearly;
    return h;
}

TEST(HolidayCalendar, MonthAndYearStepsStayWithinTheLimits)
{
    // The constructor installs this object as the widgets environment and the destructor
    // uninstalls it, so it is declared before the calendar and outlives it.
    TestWidgetsEnv env;
    YdNormalHolidayCalendar cal(QDate(2024, 3, 31));
    QSignalSpy changed(&cal, &YdBaseHolidayCalendar::dateChanged);
    // April has no 31st, so the day is cut to 30. Stepping back starts from that 30 and gives
    // March 30: the earlier 31 is not remembered.
    QTest::mouseClick(cal.arrow(1), Qt::LeftButton);
    EXPECT_EQ(cal.currentDate(), QDate(2024, 4, 30));
    QTest::mouseClick(cal.arrow(0), Qt::LeftButton);
    EXPECT_EQ(cal.currentDate(), QDate(2024, 3, 30));
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(changed.last().at(0).toDate(), QDate(2024, 3, 30));
    // A step across a limit is dropped whole, not clamped: back from January 2000 would be
    // December 1999, and a year on from June 2050 would be 2051.
    cal.setCurrentDate(QDate(2000, 1, 15));
    cal.ToPrevMonth();
    EXPECT_EQ(cal.currentDate(), QDate(2000, 1, 15));
    cal.setCurrentDate(QDate(2050, 6, 1));
    cal.ToNextYear();
    EXPECT_EQ(cal.currentDate(), QDate(2050, 6, 1));
    cal.setCurrentDate(QDate(2051, 1, 1)); // beyond the limit: ignored
    EXPECT_EQ(cal.currentDate(), QDate(2050, 6, 1));
    EXPECT_EQ(cal.yearLabel()->text(), QStringLiteral("2050"));
    EXPECT_EQ(cal.monthLabel()->text(), QStringLiteral("text#514"));
}

TEST(HolidayCalendar, GregorianCellsStartOnSundayWithNeighbouringMonths)
{
    TestWidgetsEnv env;
    struct Case {
        QDate date;
        int firstCell;
    };
    // September 2024 begins on a Sunday (second row); May 2024 on a Wednesday.
    for (const Case &c : {Case{QDate(2024, 9, 10), 7}, Case{QDate(2024, 5, 2), 3}}) {
        // The first cell's index equals Qt's dayOfWeek(): Wednesday is 3 and Sunday is 7. A month
        // starting on Sunday therefore has a full row of the previous month above it.
        YdNormalHolidayCalendar cal(c.date);
        const QDate first(c.date.year(), c.date.month(), 1);
        EXPECT_EQ(cal.cell(c.firstCell)->date(), first);
        EXPECT_EQ(cal.cell(c.firstCell - 1)->date(), first.addDays(-1));
        EXPECT_EQ(cal.cell(c.firstCell - 1)->state(), 3);
        // State 2 marks the current date and 3 a day of a neighbouring month. September 10 is at 7
        // + 10 - 1 = cell 16.
        EXPECT_EQ(cal.cell(c.firstCell + c.date.day() - 1)->state(), 2);
        const int last = c.firstCell + first.daysInMonth() - 1;
        EXPECT_EQ(cal.cell(last + 1)->date(), first.addMonths(1));
        EXPECT_EQ(cal.cell(last + 1)->state(), 3);
        for (int i = c.firstCell; i <= last; ++i) {
            const QDate d = cal.cell(i)->date();
            // The current date is left out because its state 2 takes the place of the weekday (0)
            // or weekend (1) state.
            if (d != c.date) {
                EXPECT_EQ(cal.cell(i)->state(), d.dayOfWeek() >= 6 ? 1 : 0) << d.toString().toStdString();
            }
        }
    }
}

TEST(HolidayCalendar, HolidaysNameTheirDaysByOneOffAndYearlyRules)
{
    TestWidgetsEnv env;
    YdNormalHolidayCalendar cal(QDate(2024, 5, 10));
    // List order matters, since Labour and Second both cover May 2. Eve runs over the end of the
    // year, and Leap has a start date that most years lack.
    cal.setHolidays({holiday(QStringLiteral("Labour"), QDate(2024, 5, 1), 3, false),
                     holiday(QStringLiteral("Eve"), QDate(2020, 12, 31), 2, true),
                     holiday(QStringLiteral("Leap"), QDate(2020, 2, 29), 1, true),
                     holiday(QStringLiteral("Second"), QDate(2024, 5, 2), 1, false),
                     holiday(QStringLiteral("Future"), QDate(2030, 7, 1), 1, true)});
    struct Case {
        QDate day;
        const char *name;
    };
    // A yearly rule repeats from its first date onwards. January 1, 2024 belongs to the Eve that
    // began on December 31, 2023, while January 1, 2020 would need one from 2019, before the rule
    // starts. Leap does not slide to March 1 in 2023.
    const Case cases[] = {
        {QDate(2024, 5, 1), "Labour"},  {QDate(2024, 5, 2), "Labour"}, // the first in the list wins
        {QDate(2024, 5, 3), "Labour"},  {QDate(2024, 5, 4), ""},
        {QDate(2025, 5, 1), ""},        {QDate(2023, 12, 31), "Eve"},
        {QDate(2024, 1, 1), "Eve"},     {QDate(2024, 1, 2), ""},
        {QDate(2019, 12, 31), ""},      {QDate(2020, 1, 1), ""},
        {QDate(2024, 2, 29), "Leap"},   {QDate(2023, 3, 1), ""},
        {QDate(2029, 7, 1), ""},        {QDate(2030, 7, 1), "Future"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(cal.holidayName(c.day), QLatin1String(c.name)) << c.day.toString(Qt::ISODate).toStdString();
    // May 2024 begins on a Wednesday: May 1 is cell 3.
    EXPECT_EQ(cal.cell(3)->holidayName(), QStringLiteral("Labour"));
    // Cell 6 is May 4, the day after Labour's last.
    EXPECT_EQ(cal.cell(6)->holidayName(), QString());
    // Names are given to the days of the shown month only.
    EXPECT_TRUE(cal.cell(2)->holidayName().isEmpty());
}

TEST(HolidayCalendar, ClicksOnNeighbouringDaysMoveAndTheWheelOnlyCountsOverCells)
{
    TestWidgetsEnv env;
    YdNormalHolidayCalendar cal(QDate(2024, 5, 10));
    cal.show();
    QTest::mouseClick(cal.cell(0), Qt::LeftButton); // April 28
    EXPECT_EQ(cal.currentDate(), QDate(2024, 4, 28));
    // The event goes to the calendar itself with the position mapped into its coordinates, so the
    // calendar has to work out from the position whether a cell is under the pointer.
    auto wheel = [&](QWidget *over, int delta) {
        const QPoint p = over->mapTo(&cal, over->rect().center());
        QWheelEvent e(p, over->mapToGlobal(over->rect().center()), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&cal, &e);
    };
    // A positive delta goes one month back and a negative one a month forward, keeping day 28.
    wheel(cal.cell(20), 120);
    EXPECT_EQ(cal.currentDate(), QDate(2024, 3, 28));
    wheel(cal.cell(20), -120);
    EXPECT_EQ(cal.currentDate(), QDate(2024, 4, 28));
    // Both turns point the same way, so they could not cancel out if either were counted.
    wheel(cal.weekLabel(3), -120);
    wheel(cal.titleBar(), -120);
    EXPECT_EQ(cal.currentDate(), QDate(2024, 4, 28));
}

TEST(HolidayCalendar, PersianMonthsReadRightToLeftFromSaturday)
{
    TestWidgetsEnv env;
    // The language mask has to be stored before the wrapper is built, as it decides which inner
    // calendar the wrapper holds; mask 1 at the end of the test gives the Gregorian one.
    env.setLanguageMask(0x200000);
    YdHolidayCalendar wrapper(fromPersianDate(1403, 1, 10));
    auto *cal = qobject_cast<YdPersianHolidayCalendar *>(wrapper.inner());
    ASSERT_TRUE(cal);
    // Farvardin 1403 begins on a Wednesday: day 1 is logical cell 4.
    EXPECT_EQ(cal->cell(4)->date(), fromPersianDate(1403, 1, 1));
    // Asserted, not just expected, because the next line dereferences the pointer.
    ASSERT_TRUE(cal->cell(4)->persianDate());
    EXPECT_EQ(cal->cell(4)->persianDate()->day(), 1);
    EXPECT_EQ(cal->cell(3)->state(), 3);
    EXPECT_EQ(cal->weekLabel(0)->text(), QStringLiteral("text#1219"));
    EXPECT_EQ(cal->yearLabel()->text(), QStringLiteral("1403"));
    // Logical cell 0 is the top-right one.
    wrapper.show();
    // Lets pending layout events run, so that the cells have their final x positions before they
    // are compared.
    QCoreApplication::processEvents();
    EXPECT_GT(cal->cell(0)->x(), cal->cell(6)->x());
    QSignalSpy relayed(&wrapper, &YdHolidayCalendar::dateChanged);
    cal->ToNextMonth(); // Ordibehesht 1403 begins on a Saturday: no leading cells
    EXPECT_EQ(cal->cell(0)->date(), fromPersianDate(1403, 2, 1));
    EXPECT_EQ(toPersianDate(wrapper.currentDate()).month(), 2);
    // The step was made on the inner calendar, so this signal reached the spy through the wrapper,
    // and just once.
    EXPECT_EQ(relayed.count(), 1);
    EXPECT_EQ(cal->cell(0)->state(), 0);
    // With day 1 in cell 0, day 7 is in cell 6, the last column. Friday alone carries the weekend
    // state here, unlike Saturday and Sunday in the Gregorian calendar.
    const QDate friday = fromPersianDate(1403, 2, 7);
    ASSERT_EQ(friday.dayOfWeek(), 5);
    EXPECT_EQ(cal->cell(6)->state(), 1);

    env.setLanguageMask(1);
    YdHolidayCalendar plain(QDate(2024, 5, 1));
    EXPECT_TRUE(qobject_cast<YdNormalHolidayCalendar *>(plain.inner()));
}

} // namespace
