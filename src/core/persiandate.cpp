#include "persiandate.h"

#include "date_text.h"
#include "model_settings.h"

#include <QDateTime>
#include <QPair>
#include <QRegularExpression>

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

bool interfaceIsPersian()
{
    Model_Settings *record = Model_Settings::instance();
    if (!record)
        return false;
    return settingUIntValue(record->customizeLanguageCurrent) == UiLanguagePersian;
}

bool isPersianLeapYear(int year)
{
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
    int n = days + gd - 80;
    const int cycles = n / kPersianCycleDays;
    int r = n % kPersianCycleDays;
    jy = 979 + 33 * cycles + 4 * (r / kFourYearDays);
    r %= kFourYearDays;
    if (r >= 366) {
        jy += (r - 1) / 365;
        r = (r - 1) % 365;
    }
    int m = 0;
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
    return (g.dayOfWeek() + 1) % 7;
}

PersianDate PersianDate::addMonths(int months) const
{
    int q = months / 12;
    int r = months % 12;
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
    int day = weekday - w + 7 * (n - 1);
    if (weekday < w + 1)
        day += 7;
    const int len = PersianDate(year, month, 1).daysInMonth();
    if (day >= 1 && month >= 1 && month <= 12 && year > 0 && day <= len)
        return day;
    return -1;
}

namespace {

// The text with the Persian day of `g` written over the Gregorian fields
// of `format`, at the format's positions.
QString spliceFromGregorian(const QString &text, const QString &format, const QDate &g)
{
    QString result = text;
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
        if (c == 1 && g.month() >= 10)
            c = 2;
        result.replace(p, c, s);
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

// The Gregorian day a text of `format` holds, invalid when it holds none
// (two-digit years are of this century).
QDate dateOfText(const QString &text, const QString &format)
{
    static const QRegularExpression timeLetters(QStringLiteral("[hHmszaAt]"));
    const bool hasTime = format.contains(timeLetters);
    QDate d = hasTime ? parseDateTime(text, format).date() : parseDate(text, format);
    if (d.isValid() && format.count(QLatin1Char('y')) == 2)
        d = d.addYears(100);
    return d;
}

// The date part of a format ("yyyy-MM-dd" of "yyyy-MM-dd hh:mm:ss"), from
// its first date letter to its last, and where it begins; empty when its
// fields are not all of fixed width (a date part of such a format has no
// fixed place in a text that does not follow the whole format).
QString fixedWidthDatePart(const QString &format, int &at)
{
    static const QRegularExpression dateLetters(QStringLiteral("[yMd]"));
    at = format.indexOf(dateLetters);
    const int last = format.lastIndexOf(dateLetters);
    if (at < 0)
        return QString();
    const QString part = format.mid(at, last - at + 1);
    static const QRegularExpression fixed(QStringLiteral("^(?:yyyy|yy|MM|dd|[^yMdhHmsapAPz'])+$"));
    return fixed.match(part).hasMatch() ? part : QString();
}

// The form the program keeps and the devices send dates in.
const QString kStoredDateForm = QStringLiteral("yyyy-MM-dd");

} // namespace

QString toPersianDateText(const QString &text, const QString &format)
{
    const QDate whole = dateOfText(text, format);
    if (whole.isValid())
        return spliceFromGregorian(text, format, whole);
    // A text that is not one of the format (a time with a summer-time mark,
    // a time a device wrote in another form) is never spliced with the
    // numbers of no date: a date it holds where the format has its date
    // part, in that part's form, or at its beginning in the stored form, is
    // converted in place, and anything else is shown as it came.
    int at = 0;
    const QString part = fixedWidthDatePart(format, at);
    QList<QPair<QString, int>> forms;
    if (!part.isEmpty())
        forms.append({part, at});
    if (part != kStoredDateForm || at != 0)
        forms.append({kStoredDateForm, 0});
    for (const auto &form : qAsConst(forms)) {
        const QString window = text.mid(form.second, form.first.size());
        const QDate g = dateOfText(window, form.first);
        if (g.isValid())
            return text.left(form.second) + spliceFromGregorian(window, form.first, g)
                   + text.mid(form.second + form.first.size());
    }
    return text;
}

QString toGregorianDateText(const QString &text, const QString &format)
{
    const int a = format.indexOf(QLatin1String("yyyy"));
    const int b = format.indexOf(QLatin1String("MM"));
    const int c = format.indexOf(QLatin1String("dd"));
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
