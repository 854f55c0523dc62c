/*
 * Converts dates between the Gregorian and the Persian calendar and rewrites date texts from one
 * to the other. Both directions turn a date into a count of days from a fixed start and split that
 * count again by the leap cycles of the target calendar. The weekday and text functions build on
 * this pair.
 */
#include "persiandate.h"

#include "date_text.h"

#include <QDateTime>

namespace {

constexpr int kPersianMonthDays[12] = {31, 31, 31, 31, 31, 31, 30, 30, 30, 30, 30, 29};
constexpr int kGregorianMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr int kPersianLeapRemainders[8] = {1, 5, 9, 13, 17, 22, 26, 30};

// Days of one 33-year Persian cycle and of the Gregorian cycles.
constexpr int kPersianCycleDays = 12053;
constexpr int kGregorian400Days = 146097;
constexpr int kGregorian100Days = 36524;
constexpr int kFourYearDays = 1461;

} // namespace

bool isPersianLeapYear(int year)
{
    // Eight years in 33 are leap years: 1403 % 33 is 17, which is in the table, so 1403 has 366
    // days.
    const int r = year % 33;
    for (int v : kPersianLeapRemainders)
        if (r == v)
            return true;
    return false;
}

void gregorianToPersian(int gy, int gm, int gd, int &jy, int &jm, int &jd)
{
    const int y = gy - 1600;
    int days = 365 * y + (y + 3) / 4 - (y + 99) / 100 + (y + 399) / 400;
    for (int i = 0; i < gm - 1 && i < 12; ++i)
        days += kGregorianMonthDays[i];
    if (gm >= 3 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0))
        days += 1;
    // Day 0 is 20 March 1600, the first day of Persian year 979; n must not be negative, as / and
    // % truncate toward zero. For 20 March 2024 n is 154863: 12 cycles leave 10227, exactly seven
    // blocks of 1461, so the year is 979 + 396 + 28 = 1403 and r is 0, its first day.
    int n = days + gd - 80;
    const int cycles = n / kPersianCycleDays;
    int r = n % kPersianCycleDays;
    jy = 979 + 33 * cycles + 4 * (r / kFourYearDays);
    r %= kFourYearDays;
    // The first year of a four-year block is the leap one, with 366 days; taking one day off lets
    // the others divide evenly by 365.
    if (r >= 366) {
        jy += (r - 1) / 365;
        r = (r - 1) % 365;
    }
    int m = 0;
    // Stopping at index 11 gives the last month whatever remains, so its 30th day in a leap year
    // needs no entry in the table.
    while (m < 11 && r >= kPersianMonthDays[m]) {
        r -= kPersianMonthDays[m];
        ++m;
    }
    jm = m + 1;
    jd = r + 1;
}

void persianToGregorian(int jy, int jm, int jd, int &gy, int &gm, int &gd)
{
    const int y = jy - 979;
    int days = 365 * y + 8 * (y / 33) + ((y % 33) + 3) / 4;
    for (int i = 0; i < jm - 1 && i < 12; ++i)
        days += kPersianMonthDays[i];
    int n = days + jd + 78;
    gy = 1600 + 400 * (n / kGregorian400Days);
    n %= kGregorian400Days;
    bool leap = true;
    // The first century of a 400-year cycle has 36525 days, the other three 36524, as their
    // opening year is no leap year. Counted from 2000, n = 36525 becomes day 0 of 2100 with leap
    // off. From day 365 on, the day added back restores even blocks of 1461.
    if (n >= 36525) {
        n -= 1;
        gy += 100 * (n / kGregorian100Days);
        n %= kGregorian100Days;
        if (n >= 365)
            n += 1;
        else
            leap = false;
    }
    gy += 4 * (n / kFourYearDays);
    n %= kFourYearDays;
    if (n >= 366) {
        leap = false;
        n -= 1;
        gy += n / 365;
        n %= 365;
    }
    int m = 0;
    while (m < 11) {
        const int len = kGregorianMonthDays[m] + ((m == 1 && leap) ? 1 : 0);
        if (n < len)
            break;
        n -= len;
        ++m;
    }
    gm = m + 1;
    gd = n + 1;
}

PersianDate toPersianDate(const QDate &date)
{
    int y = 0, m = 0, d = 0;
    gregorianToPersian(date.year(), date.month(), date.day(), y, m, d);
    return PersianDate(y, m, d);
}

// A day past the end of its month runs on into the next: day 31 of month 7 gives the same date as
// day 1 of month 8.
QDate fromPersianDate(int year, int month, int day)
{
    int y = 0, m = 0, d = 0;
    persianToGregorian(year, month, day, y, m, d);
    return QDate(y, m, d);
}

QDate fromPersianDate(const PersianDate &date)
{
    return fromPersianDate(date.year(), date.month(), date.day());
}

int PersianDate::daysInMonth() const
{
    if (m_month < 1 || m_month > 12)
        return 0;
    return kPersianMonthDays[m_month - 1] + ((m_month == 12 && isPersianLeapYear(m_year)) ? 1 : 0);
}

int PersianDate::dayOfWeek() const
{
    const QDate g = fromPersianDate(*this);
    if (!g.isValid())
        return -1;
    // Qt counts Monday as 1 and Sunday as 7; here Saturday is 0 and Friday 6. 20 March 2024, a
    // Wednesday, gives (3 + 1) % 7 = 4.
    return (g.dayOfWeek() + 1) % 7;
}

PersianDate PersianDate::addMonths(int months) const
{
    int q = months / 12;
    int r = months % 12;
    // The remainder keeps the sign of months, so the sum can leave 1 to 12 on either side, and one
    // year of carry is enough. 1403/1/31 less one month lands in month 12 of 1402, where the day
    // is cut to 29.
    if (m_month + r <= 0) {
        q -= 1;
        r += 12;
    } else if (m_month + r > 12) {
        q += 1;
        r -= 12;
    }
    const int y = m_year + q;
    const int m = m_month + r;
    int d = m_day;
    if (m >= 7 && m <= 11)
        d = qMin(d, 30);
    else if (m == 12)
        d = qMin(d, isPersianLeapYear(y) ? 30 : 29);
    return PersianDate(y, m, d);
}

int nthWeekdayOfPersianMonth(int year, int month, int weekday, int n)
{
    const int w = PersianDate(year, month, 1).dayOfWeek();
    // weekday runs from 1 for Saturday to 7 for Friday, one more than dayOfWeek() returns. Month 1
    // of 1403 starts with w = 4, so its first Saturday is 1 - 4 + 7 = 4; a fifth would be day 32
    // and gives -1.
    int day = weekday - w + 7 * (n - 1);
    if (weekday < w + 1)
        day += 7;
    const int len = PersianDate(year, month, 1).daysInMonth();
    if (day >= 1 && month >= 1 && month <= 12 && year > 0 && day <= len)
        return day;
    return -1;
}

QString toPersianDateText(const QString &text, const QString &format)
{
    QString result = text;
    QDateTime dt = parseDateTime(text, format);
    // With a two-digit year the parsed date is moved on a century, say 1924 to 2024, before it is
    // converted.
    if (format.count(QLatin1Char('y')) == 2)
        dt = dt.addYears(100);
    const QDate g = dt.date();
    int jy = 0, jm = 0, jd = 0;
    gregorianToPersian(g.year(), g.month(), g.day(), jy, jm, jd);

    int p = format.indexOf(QLatin1String("yy"));
    if (p >= 0) {
        QString s = QString::number(jy);
        const int c = format.count(QLatin1Char('y'));
        if (c == 2)
            s = s.right(2);
        result.replace(p, c, s);
    }
    int shift = 0;
    p = format.indexOf(QLatin1Char('M'));
    if (p >= 0) {
        QString s = QString::number(jm);
        const int mCount = format.count(QLatin1Char('M'));
        int c = mCount;
        if (c == 2)
            s = s.rightJustified(2, QLatin1Char('0'));
        // A single M covers one or two digits of the text; the Gregorian month tells how many to
        // replace. The day below works the same way.
        if (c == 1 && g.month() >= 10)
            c = 2;
        result.replace(p, c, s);
        // Positions come from the format, so a single M replaced by two digits moves a following
        // day one place on. "2024-3-5" with "yyyy-M-d" becomes "1402-12-5", and the day is then
        // replaced at 8 instead of 7, giving "1402-12-15".
        shift = (mCount == 1 && s.size() > 1) ? 1 : 0;
    }
    p = format.indexOf(QLatin1Char('d'));
    if (p >= 0) {
        p += shift;
        QString s = QString::number(jd);
        int c = format.count(QLatin1Char('d'));
        if (c == 2)
            s = s.rightJustified(2, QLatin1Char('0'));
        if (c == 1 && g.day() >= 10)
            c = 2;
        result.replace(p, c, s);
    }
    return result;
}

QString toGregorianDateText(const QString &text, const QString &format)
{
    const int a = format.indexOf(QLatin1String("yyyy"));
    const int b = format.indexOf(QLatin1String("MM"));
    const int c = format.indexOf(QLatin1String("dd"));
    // The format must name all three fields at full width, or the result is a null string. Equal
    // widths keep the offsets valid while the fields are replaced in turn: "1403-01-01" becomes
    // "2024-03-20".
    if (a < 0 || b < 0 || c < 0)
        return QString();
    const int jy = text.mid(a, 4).toInt();
    const int jm = text.mid(b, 2).toInt();
    const int jd = text.mid(c, 2).toInt();
    int gy = 0, gm = 0, gd = 0;
    persianToGregorian(jy, jm, jd, gy, gm, gd);
    QString out = text;
    out.replace(a, 4, QString::number(gy));
    out.replace(b, 2, QString::number(gm).rightJustified(2, QLatin1Char('0')));
    out.replace(c, 2, QString::number(gd).rightJustified(2, QLatin1Char('0')));
    return out;
}
