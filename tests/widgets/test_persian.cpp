// Persian calendar arithmetic, checked against the day cases we know and
// against ICU's Persian calendar over two centuries of days; date texts in
// both directions; setting readers and localized date text.
#include "date_text.h"
#include "test_env.h"

#include "persiandate.h"
#include "settingreaders.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <memory>
#include <unicode/calendar.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

namespace {

struct DayCase {
    QDate gregorian;
    PersianDate persian;
};

// GoogleTest finds this overload by the argument's type and uses it to describe the parameter, so
// a failing case is named by its date.
void PrintTo(const DayCase &c, std::ostream *os)
{
    *os << c.gregorian.toString(Qt::ISODate).toStdString();
}

class PersianDays : public ::testing::TestWithParam<DayCase> {};

// Checks both directions on one pair, so an error in one conversion cannot be hidden by a matching
// error in the other.
TEST_P(PersianDays, ConvertsBothWays)
{
    const DayCase c = GetParam();
    EXPECT_EQ(toPersianDate(c.gregorian), c.persian);
    EXPECT_EQ(fromPersianDate(c.persian), c.gregorian);
}

// The cases sit around new year. 1402 is a common year and ends on 12-29, the day before
// 1403-01-01; 1403 is a leap year, so 2025-03-20 is still 1403-12-30 and 1404 starts a day later.
INSTANTIATE_TEST_SUITE_P(Known, PersianDays,
                         ::testing::Values(DayCase{QDate(2024, 3, 20), PersianDate(1403, 1, 1)},
                                           DayCase{QDate(2024, 3, 19), PersianDate(1402, 12, 29)},
                                           DayCase{QDate(2025, 3, 20), PersianDate(1403, 12, 30)},
                                           DayCase{QDate(2025, 3, 21), PersianDate(1404, 1, 1)},
                                           DayCase{QDate(2024, 12, 21), PersianDate(1403, 10, 1)},
                                           DayCase{QDate(2000, 1, 1), PersianDate(1378, 10, 11)},
                                           DayCase{QDate(2050, 12, 31), PersianDate(1429, 10, 10)}));

// ICU's Persian calendar as an independent oracle.
class IcuPersian {
public:
    IcuPersian()
    {
        UErrorCode err = U_ZERO_ERROR;
        // createInstance takes ownership of the zone it is given, while getGMT() returns one that
        // belongs to ICU, hence the clone. The calendar keyword in the locale selects the Persian
        // calendar.
        m_cal.reset(icu::Calendar::createInstance(icu::TimeZone::getGMT()->clone(),
                                                  icu::Locale("en_US@calendar=persian"), err));
        m_ok = U_SUCCESS(err) && m_cal;
    }
    bool ok() const { return m_ok; }
    // Not const, because reading a date means setting the calendar's time first. One object can
    // serve many days, since each call sets the time anew.
    PersianDate of(const QDate &d)
    {
        UErrorCode err = U_ZERO_ERROR;
        // Noon UTC, read by a calendar in GMT, lies twelve hours from either end of the day, so
        // the date cannot slip to a neighbour.
        const UDate ms = double(QDateTime(d, QTime(12, 0), Qt::UTC).toMSecsSinceEpoch());
        m_cal->setTime(ms, err);
        const int y = m_cal->get(UCAL_EXTENDED_YEAR, err);
        // ICU counts months from 0, PersianDate from 1.
        const int m = m_cal->get(UCAL_MONTH, err) + 1;
        const int day = m_cal->get(UCAL_DATE, err);
        // ICU calls do nothing once the error code holds a failure, so a single check after the
        // last call covers the four above.
        return U_SUCCESS(err) ? PersianDate(y, m, day) : PersianDate();
    }

private:
    std::unique_ptr<icu::Calendar> m_cal;
    bool m_ok = false;
};

TEST(PersianCalendar, AgreesWithIcuOverTwoCenturiesOfDays)
{
    IcuPersian icu;
    ASSERT_TRUE(icu.ok());
    int mismatches = 0;
    QString firstMismatch;
    // Both ends are included, about 73,000 days in all. Stepping by single days crosses each month
    // and year end in the range.
    for (QDate d(1925, 3, 21); d <= QDate(2125, 3, 20); d = d.addDays(1)) {
        const PersianDate ours = toPersianDate(d);
        const PersianDate theirs = icu.of(d);
        // A day also counts as wrong if our own result does not convert back to it, even when ICU
        // agrees.
        if (!(ours == theirs) || fromPersianDate(ours) != d) {
            // The old count is tested, so the text is built for the first mismatch alone. One
            // message with a total is easier to read than thousands of failures.
            if (!mismatches++)
                firstMismatch = d.toString(Qt::ISODate) + QStringLiteral(" ours %1-%2-%3 icu %4-%5-%6")
                                                             .arg(ours.year()).arg(ours.month()).arg(ours.day())
                                                             .arg(theirs.year()).arg(theirs.month()).arg(theirs.day());
        }
    }
    EXPECT_EQ(mismatches, 0) << firstMismatch.toStdString();
}

TEST(PersianCalendar, LeapYearsAgreeWithTheDayCountAndWithIcu)
{
    IcuPersian icu;
    ASSERT_TRUE(icu.ok());
    QList<int> leaps;
    for (int y = 1395; y <= 1414; ++y)
        if (isPersianLeapYear(y))
            leaps << y;
    // The gaps are four years except from 1403 to 1408, which is five. A plain every-fourth-year
    // rule would give 1407 and fail here.
    EXPECT_EQ(leaps, (QList<int>{1395, 1399, 1403, 1408, 1412}));
    for (int y = 1300; y <= 1500; ++y) {
        // A leap year's Esfand 30 is a day of its own; in a common year it
        // falls on the first of the next year.
        const QDate esfand30 = fromPersianDate(y, 12, 30);
        // For 1404 the way out gives 2026-03-21 and the way back gives 1405-01-01, so the dates
        // differ and the year counts as common. For 1403 the date comes back unchanged.
        const PersianDate back = toPersianDate(esfand30);
        EXPECT_EQ(back == PersianDate(y, 12, 30), isPersianLeapYear(y)) << y;
        EXPECT_EQ(icu.of(esfand30) == PersianDate(y, 12, 30), isPersianLeapYear(y)) << y;
        // The month length has to follow the same leap rule as the conversions; otherwise
        // addMonths could clamp to a day that the conversions move into the next year.
        EXPECT_EQ(PersianDate(y, 12, 1).daysInMonth(), isPersianLeapYear(y) ? 30 : 29) << y;
    }
    // An overflowing day 30 is carried into the next year rather than refused, so two Persian
    // dates give the same Gregorian day.
    EXPECT_EQ(fromPersianDate(1404, 12, 30), QDate(2026, 3, 21));
    EXPECT_EQ(fromPersianDate(1405, 1, 1), QDate(2026, 3, 21));
    // Zero and negative years are answered with false.
    EXPECT_FALSE(isPersianLeapYear(0));
    EXPECT_FALSE(isPersianLeapYear(-32));
}

TEST(PersianCalendar, MonthLengthsAndWeekdays)
{
    // A month outside 1 to 12 has no days. The zero lets a caller tell it from a real month.
    EXPECT_EQ(PersianDate(1403, 0, 1).daysInMonth(), 0);
    EXPECT_EQ(PersianDate(1403, 13, 1).daysInMonth(), 0);
    EXPECT_EQ(PersianDate(1403, 6, 1).daysInMonth(), 31);
    EXPECT_EQ(PersianDate(1403, 7, 1).daysInMonth(), 30);
    // Weekdays follow the Gregorian days: Saturday 0 .. Friday 6.
    for (QDate d(2024, 3, 16); d < QDate(2024, 4, 20); d = d.addDays(1))
        EXPECT_EQ(toPersianDate(d).dayOfWeek(), (d.dayOfWeek() + 1) % 7) << d.toString().toStdString();
}

struct AddCase {
    PersianDate from;
    int months;
    PersianDate to;
};

void PrintTo(const AddCase &c, std::ostream *os)
{
    *os << c.from.year() << "_" << c.from.month() << "_" << c.from.day() << "_plus" << c.months;
}

class PersianAddMonths : public ::testing::TestWithParam<AddCase> {};

// The day is kept where the target month has it and otherwise lowered to that month's last day; it
// does not spill into the month after.
TEST_P(PersianAddMonths, ClampsTheDayToTheTargetMonth)
{
    const AddCase c = GetParam();
    EXPECT_EQ(c.from.addMonths(c.months), c.to);
}

// Month 6 has 31 days and month 7 has 30, so 06-31 plus one becomes 07-30. Going back 13 months
// from 1403-01 crosses two year starts and lands in 1401-12. Zero months must leave 05-31 as it
// is.
INSTANTIATE_TEST_SUITE_P(Cases, PersianAddMonths,
                         ::testing::Values(AddCase{PersianDate(1403, 6, 31), 1, PersianDate(1403, 7, 30)},
                                           AddCase{PersianDate(1403, 12, 30), 12, PersianDate(1404, 12, 29)},
                                           AddCase{PersianDate(1403, 1, 10), -1, PersianDate(1402, 12, 10)},
                                           AddCase{PersianDate(1403, 1, 10), -13, PersianDate(1401, 12, 10)},
                                           AddCase{PersianDate(1402, 11, 30), 1, PersianDate(1402, 12, 29)},
                                           AddCase{PersianDate(1403, 5, 31), 0, PersianDate(1403, 5, 31)},
                                           AddCase{PersianDate(1403, 12, 5), 1, PersianDate(1404, 1, 5)}));

TEST(PersianCalendar, NthWeekdayOfMonth)
{
    // Farvardin 1, 1403 is a Wednesday.
    EXPECT_EQ(PersianDate(1403, 1, 1).dayOfWeek(), 4);
    // The third argument is a weekday from 1 for Saturday to 7 for Friday, the fourth is which
    // occurrence. Day 1 is a Wednesday, so the first Saturday comes three days later, on day 4.
    EXPECT_EQ(nthWeekdayOfPersianMonth(1403, 1, 1, 1), 4);
    EXPECT_EQ(nthWeekdayOfPersianMonth(1403, 1, 5, 1), 1); // Wednesday itself
    // The fourth Saturday is 4 + 3 * 7 = 25. A fifth would be day 32 of a 31-day month, so the
    // next call gives -1.
    EXPECT_EQ(nthWeekdayOfPersianMonth(1403, 1, 1, 4), 25);
    EXPECT_EQ(nthWeekdayOfPersianMonth(1403, 1, 1, 5), -1);
    EXPECT_EQ(nthWeekdayOfPersianMonth(1403, 13, 1, 1), -1);
    EXPECT_EQ(nthWeekdayOfPersianMonth(0, 1, 1, 1), -1);
    // Every answer is the asked weekday.
    for (int wd = 1; wd <= 7; ++wd) {
        const int d = nthWeekdayOfPersianMonth(1403, 7, wd, 2);
        // A second occurrence falls on days 8 to 14. The assert also stops the test before a -1
        // could be used as a day.
        ASSERT_GT(d, 7);
        // dayOfWeek() counts from 0 and the argument from 1, hence the minus one.
        EXPECT_EQ(PersianDate(1403, 7, d).dayOfWeek(), wd - 1);
    }
}

// A format, a Gregorian text in it and the Persian text expected back. The pointers refer to
// string literals, so copies of a case stay valid.
struct TextCase {
    const char *format;
    const char *gregorian;
    const char *persian;
};

void PrintTo(const TextCase &c, std::ostream *os)
{
    *os << c.gregorian;
}

class PersianText : public ::testing::TestWithParam<TextCase> {};

TEST_P(PersianText, RewritesInTheSameFormat)
{
    const TextCase c = GetParam();
    EXPECT_EQ(toPersianDateText(QString::fromLatin1(c.gregorian), QString::fromLatin1(c.format)),
              QString::fromLatin1(c.persian));
}

// With single-letter fields the length may change: 2024-3-5 becomes 1402-12-15, two characters
// longer. A two-digit year stays at two digits, so 1403 is written as 03.
INSTANTIATE_TEST_SUITE_P(Formats, PersianText,
                         ::testing::Values(TextCase{"yyyy-MM-dd hh:mm:ss", "2024-03-20 10:15:00", "1403-01-01 10:15:00"},
                                           TextCase{"yyyy-M-d", "2024-3-5", "1402-12-15"},
                                           TextCase{"yyyy-M-d", "2024-10-5", "1403-7-14"},
                                           TextCase{"yyyy-M-d", "2024-12-25", "1403-10-5"},
                                           TextCase{"MM/dd/yy", "03/20/24", "01/01/03"},
                                           TextCase{"MM/dd/yy", "12/25/24", "10/05/03"},
                                           TextCase{"dd/MM/yyyy", "20/03/2024", "01/01/1403"}));

// A text that is not one of its format gets no numbers of an invalid date
// spliced in ("-621-01--78"): the date it holds in the format's date form or
// in the stored form is converted in place, anything else stays as it came.
INSTANTIATE_TEST_SUITE_P(
    NotOfTheFormat, PersianText,
    ::testing::Values(
        // A backup row whose begin time carries the summer-time mark.
        TextCase{"yyyy-MM-dd hh:mm:ss", "2024-03-31 DST1-02:30:00", "1403-01-12 DST1-02:30:00"},
        // A device log time read with another page's format.
        TextCase{"MM/dd/yyyy hh:mm:ss", "2024-03-20 10:15:00", "1403-01-01 10:15:00"},
        TextCase{"dd/MM/yyyy hh:mm", "20/03/2024 --:--", "01/01/1403 --:--"},
        // An hour that the summer-time change skips in some zones.
        TextCase{"yyyy-MM-dd hh:mm:ss", "2024-03-10 02:30:00", "1402-12-20 02:30:00"},
        TextCase{"yyyy-MM-dd hh:mm:ss", "", ""},
        TextCase{"yyyy-MM-dd", "not a date", "not a date"},
        TextCase{"yyyy-MM-dd hh:mm:ss", "2024-02-30 10:00:00", "2024-02-30 10:00:00"},
        TextCase{"MM/dd/yy", "13/45/24", "13/45/24"},
        TextCase{"yyyy-M-d", "2024-3-5 DST", "2024-3-5 DST"}));

TEST(PersianText, GregorianTextFromPersian)
{
    EXPECT_EQ(toGregorianDateText(QStringLiteral("1403-01-01 10:15:00"), QStringLiteral("yyyy-MM-dd hh:mm:ss")),
              QStringLiteral("2024-03-20 10:15:00"));
    EXPECT_EQ(toGregorianDateText(QStringLiteral("1403/12/30"), QStringLiteral("yyyy/MM/dd")),
              QStringLiteral("2025/03/20"));
    // Going back is refused for a format without two-digit month and day fields, and the refusal
    // is a null string rather than the input text.
    EXPECT_TRUE(toGregorianDateText(QStringLiteral("1403-1-1"), QStringLiteral("yyyy-M-d")).isNull());
    // Round trip over a year of days in a fixed-width format.
    for (QDate d(2024, 1, 1); d < QDate(2025, 1, 1); d = d.addDays(1)) {
        // The texts have a fixed width, so comparing strings is enough to compare dates. 2024 is a
        // leap year, so February 29 is among the days tried.
        const QString g = formatDate(d, QStringLiteral("yyyy-MM-dd"));
        EXPECT_EQ(toGregorianDateText(toPersianDateText(g, QStringLiteral("yyyy-MM-dd")), QStringLiteral("yyyy-MM-dd")), g);
    }
}

// ---- setting readers ----

TEST(SettingReaders, MissingNumericAndTextValues)
{
    TestWidgetsEnv env;
    EXPECT_EQ(settingIntValue(sidebarAutoHideKey()), -1);
    env.settings()->setValue(sidebarAutoHideKey().key, 12);
    EXPECT_EQ(settingIntValue(sidebarAutoHideKey()), 12);
    env.settings()->setValue(sidebarAutoHideKey().key, QStringLiteral("soon"));
    // The default of -1 stands in for a missing value only. A stored text that is not a number
    // reads as 0, which the side bar takes as hiding at once.
    EXPECT_EQ(settingIntValue(sidebarAutoHideKey()), 0);
    EXPECT_EQ(settingUIntValue(languageSettingKey()), 1u);
    env.setLanguageMask(UiLanguagePersian);
    EXPECT_EQ(settingUIntValue(languageSettingKey()), unsigned(UiLanguagePersian));
}

TEST(SettingReaders, DateTextFollowsTheUiLanguage)
{
    TestWidgetsEnv env;
    const QString g = QStringLiteral("2024-03-20");
    const QString fmt = QStringLiteral("yyyy-MM-dd");
    EXPECT_EQ(localizedDateText(g, fmt), g);
    // Without the Persian language the text passes through unchanged in this direction too, even
    // though it looks like a Persian date.
    EXPECT_EQ(delocalizedDateText(QStringLiteral("1403-01-01"), fmt), QStringLiteral("1403-01-01"));
    env.setLanguageMask(UiLanguagePersian);
    EXPECT_EQ(localizedDateText(g, fmt), toPersianDateText(g, fmt));
    // Checked against the literal as well as against toPersianDateText above, so a fault shared by
    // both functions would still be noticed.
    EXPECT_EQ(localizedDateText(g, fmt), QStringLiteral("1403-01-01"));
    EXPECT_EQ(delocalizedDateText(QStringLiteral("1403-01-01"), fmt), g);
    // The null result for a variable-width format comes through here as well, so a caller has to
    // be ready for it when the language is Persian.
    EXPECT_TRUE(delocalizedDateText(QStringLiteral("1403-1-1"), QStringLiteral("yyyy-M-d")).isNull());
    // A value another page has just written is seen at once.
    env.setLanguageMask(UiLanguageEnglish);
    EXPECT_EQ(localizedDateText(g, fmt), g);
}

} // namespace

namespace {

// Texts that do not fit their format (typed by hand, cut short) must not
// break the rewriting, whatever comes back.
TEST(PersianText, MalformedTextsAreHandledWithoutFault)
{
    // The fixed seed produces the same 2000 texts in each run, so a failure can be repeated.
    QRandomGenerator rng(31337);
    // Besides usable formats the list holds a lone day field and an empty format, so the functions
    // also meet formats that do not describe a whole date.
    const QStringList formats = {QStringLiteral("yyyy-MM-dd"), QStringLiteral("yyyy-M-d"), QStringLiteral("MM/dd/yy"),
                                 QStringLiteral("dd/MM/yyyy hh:mm"), QStringLiteral("d"), QString()};
    // Digits and separators make texts that come close to real dates. The letters y, M and d can
    // make a text look like a format itself.
    const QString alphabet = QStringLiteral("0123456789-/: yMd");
    for (int n = 0; n < 2000; ++n) {
        QString text;
        // The upper bound is excluded, so lengths run from 0 to 21 and empty texts are tried too.
        const int len = rng.bounded(0, 22);
        for (int i = 0; i < len; ++i)
            text += alphabet.at(rng.bounded(alphabet.size()));
        const QString &format = formats.at(rng.bounded(formats.size()));
        const QString persian = toPersianDateText(text, format);
        const QString gregorian = toGregorianDateText(text, format);
        // Rewriting may lengthen a text, as when a one-digit month becomes 10, but by no more than
        // eight characters.
        EXPECT_LE(persian.size(), text.size() + 8);
        // Converting back needs yyyy, MM and dd all present. MM/dd/yy lacks the four-digit year
        // and yyyy-M-d the two-digit fields, so both must give null whatever the text is. For the
        // other formats the result is left open.
        if (!format.contains(QLatin1String("yyyy")) || !format.contains(QLatin1String("MM"))
            || !format.contains(QLatin1String("dd"))) {
            EXPECT_TRUE(gregorian.isNull());
        }
    }
}

} // namespace
