#pragma once
// Persian (Jalali) calendar arithmetic on the 33-year cycle, and the rewriting
// of date texts between the Gregorian and the Persian calendar. Everything the
// program stores and sends stays Gregorian; only what the operator sees or
// types is Persian.

#include <QDate>
#include <QString>

class PersianDate {
public:
    PersianDate() = default;
    PersianDate(int year, int month, int day)
        : m_year(year), m_month(month), m_day(day)
    {
    }

    int year() const { return m_year; }
    int month() const { return m_month; }
    int day() const { return m_day; }
    void setYear(int year) { m_year = year; }

    // 0 for a month outside 1..12.
    int daysInMonth() const;
    // 0 Saturday .. 6 Friday; -1 when the day has no Gregorian counterpart.
    int dayOfWeek() const;
    PersianDate addMonths(int months) const;

    bool operator==(const PersianDate &o) const
    {
        return m_year == o.m_year && m_month == o.m_month && m_day == o.m_day;
    }

private:
    int m_year = 0;
    int m_month = 0;
    int m_day = 0;
};

// Whether the interface language is Persian: dates are shown, and entered,
// in the Persian calendar.
bool interfaceIsPersian();

void gregorianToPersian(int gy, int gm, int gd, int &jy, int &jm, int &jd);
void persianToGregorian(int jy, int jm, int jd, int &gy, int &gm, int &gd);
bool isPersianLeapYear(int year);
PersianDate toPersianDate(const QDate &date);
QDate fromPersianDate(const PersianDate &date);
QDate fromPersianDate(int year, int month, int day);
// Day of the month of the n-th `weekday` (1 Saturday .. 7 Friday), or -1.
int nthWeekdayOfPersianMonth(int year, int month, int weekday, int n);
// Rewrites a Gregorian date text written with `format` as the Persian date.
QString toPersianDateText(const QString &text, const QString &format);
// The reverse; a null string when the format lacks "yyyy", "MM" or "dd".
QString toGregorianDateText(const QString &text, const QString &format);
