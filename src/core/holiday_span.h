#pragma once
// Which days a holiday covers. One rule for the attendance calculation, the
// holiday page and its calendar, so that the days the operator sees marked
// are the days counted as holidays.
//
// A holiday runs `days` days from its first date. A yearly one comes back
// every later year, for as many days, the way it was entered: a holiday of a
// date on the same month and day, a holiday of the n-th weekday of a month on
// that weekday worked out again in each year (the 4th Thursday of November is
// not always the 28th). While the interface is Persian, holidays are entered
// in the Persian calendar, and so they come back on its months and years (1
// Farvardin is not always 20 March). A span that starts late in the year runs
// on into the next, so a day is tested against the spans that start around
// its own year. A span is kept only in a year every one of whose days can
// take: a holiday with 29 February (or 30 Esfand) does not come back in a
// common year, nor a fifth weekday in a month that has only four. The first
// span is the holiday as entered and always counts.

#include "persiandate.h"

#include <QDate>

#include <algorithm>

namespace holidayspan {

// How one holiday comes back.
struct Rule {
    QDate first; // the first day as entered
    int days = 0;
    bool yearly = false;
    bool weekday = false; // the n-th weekday of its month, not a month and day
    bool persian = false; // months and years of the Persian calendar
};

// `date` with the year `year`, its own month and day; invalid for
// 29 February in a common year.
inline QDate moveToYear(const QDate &date, int year)
{
    return date.isValid() ? QDate(year, date.month(), date.day()) : QDate();
}

// Day of the month of the n-th `weekday` (1 Monday .. 7 Sunday) of a
// Gregorian month, or -1.
inline int nthWeekdayOfMonth(int year, int month, int weekday, int n)
{
    const QDate first(year, month, 1);
    if (!first.isValid() || weekday < 1 || weekday > 7 || n < 1)
        return -1;
    const int f = first.dayOfWeek();
    const int day = weekday >= f ? weekday - f + 1 + 7 * (n - 1) : weekday - f + 8 + 7 * (n - 1);
    return QDate(year, month, day).isValid() ? day : -1;
}

// The first day of the holiday's span `k` years after the one entered (k 0:
// the holiday as entered); invalid when that year cannot take it.
inline QDate occurrence(const Rule &r, int k)
{
    if (!r.first.isValid() || r.days < 1 || k < 0 || (k > 0 && !r.yearly))
        return QDate();
    if (k == 0)
        return r.first;
    if (r.persian) {
        const PersianDate p = toPersianDate(r.first);
        if (r.weekday) {
            // Saturday is the first day of the Persian week.
            const int day = nthWeekdayOfPersianMonth(p.year() + k, p.month(), p.dayOfWeek() + 1, (p.day() + 6) / 7);
            return day > 0 ? fromPersianDate(p.year() + k, p.month(), day) : QDate();
        }
        for (int i = 0; i < r.days; ++i) {
            const PersianDate d = toPersianDate(r.first.addDays(i));
            if (d.day() > PersianDate(d.year() + k, d.month(), 1).daysInMonth())
                return QDate();
        }
        return fromPersianDate(p.year() + k, p.month(), p.day());
    }
    const int year = r.first.year() + k;
    if (r.weekday) {
        const int day = nthWeekdayOfMonth(year, r.first.month(), r.first.dayOfWeek(), (r.first.day() + 6) / 7);
        return day > 0 ? QDate(year, r.first.month(), day) : QDate();
    }
    // Each day moves by the same number of years: a day of the span that
    // falls in the next year moves to the next year of `year`.
    for (int i = 0; i < r.days; ++i) {
        const QDate d = r.first.addDays(i);
        if (!moveToYear(d, d.year() + k).isValid())
            return QDate();
    }
    return moveToYear(r.first, year);
}

// Calls `test` with the first day of each span that may cover a day of the
// Gregorian year `year` (its own, and the one before that may run into it),
// in order, until `test` answers true; whether it did. A Persian year, or a
// weekday worked out again, moves a span across the turn of a Gregorian year
// by a few days at most.
template <typename Test>
bool anySpanNear(const Rule &r, int year, Test test)
{
    if (!r.first.isValid() || r.days < 1)
        return false;
    if (!r.yearly)
        return test(r.first);
    const int k0 = year - r.first.year();
    for (int k = std::max(0, k0 - 2); k <= k0 + 1; ++k) {
        const QDate start = occurrence(r, k);
        if (start.isValid() && test(start))
            return true;
    }
    return false;
}

// Whether the holiday covers `day`.
inline bool covers(const Rule &r, const QDate &day)
{
    if (!day.isValid())
        return false;
    return anySpanNear(r, day.year(), [&](const QDate &start) { return start <= day && start.daysTo(day) < r.days; });
}

// Whether one of the holiday's days falls in `year`.
inline bool touchesYear(const Rule &r, int year)
{
    return anySpanNear(r, year, [&](const QDate &start) {
        return start.year() <= year && start.addDays(r.days - 1).year() >= year;
    });
}

// The first day of the holiday's span that starts in `year`; invalid when
// none does.
inline QDate startInYear(const Rule &r, int year)
{
    QDate found;
    anySpanNear(r, year, [&](const QDate &start) {
        if (start.year() == year)
            found = start;
        return found.isValid();
    });
    return found;
}

} // namespace holidayspan
