#pragma once
// Which days a holiday covers. One rule for the attendance calculation, the
// holiday page and its calendar, so that the days the operator sees marked
// are the days counted as holidays.
//
// A holiday runs `days` days from its first date. A yearly one comes back on
// the same month and day of every later year, for as many days; a span that
// starts late in December runs on into January, so a day is tested against
// the span starting in its own year and the one starting in the year before.
// A span is kept only in a year every one of whose days can take: a holiday
// with 29 February does not come back in a common year. The first span is the
// holiday as entered and always counts.

#include <QDate>

namespace holidayspan {

// `date` with the year `year`, its own month and day; invalid for
// 29 February in a common year.
inline QDate moveToYear(const QDate &date, int year)
{
    return date.isValid() ? QDate(year, date.month(), date.day()) : QDate();
}

// The first day of the span of a yearly holiday that starts in `year`;
// invalid before its first year and in a year that cannot take one of its
// days.
inline QDate yearlyStart(const QDate &first, int days, int year)
{
    if (!first.isValid() || year < first.year())
        return QDate();
    if (year == first.year())
        return first;
    // Each day moves by the same number of years: a day of the span that
    // falls in the next year moves to the next year of `year`.
    const int years = year - first.year();
    for (int i = 0; i < days; ++i) {
        const QDate d = first.addDays(i);
        if (!moveToYear(d, d.year() + years).isValid())
            return QDate();
    }
    return moveToYear(first, year);
}

// Whether the holiday covers `day`.
inline bool covers(const QDate &first, int days, bool yearly, const QDate &day)
{
    if (!first.isValid() || !day.isValid() || days < 1)
        return false;
    const auto within = [&](const QDate &start) {
        return start.isValid() && start <= day && start.daysTo(day) < days;
    };
    if (!yearly)
        return within(first);
    return within(yearlyStart(first, days, day.year())) || within(yearlyStart(first, days, day.year() - 1));
}

// Whether one of the holiday's days falls in `year`.
inline bool touchesYear(const QDate &first, int days, bool yearly, int year)
{
    if (!first.isValid() || days < 1)
        return false;
    const auto reaches = [&](const QDate &start) {
        return start.isValid() && start.year() <= year && start.addDays(days - 1).year() >= year;
    };
    if (!yearly)
        return reaches(first);
    return reaches(yearlyStart(first, days, year)) || reaches(yearlyStart(first, days, year - 1));
}

} // namespace holidayspan
