#include "date_text.h"

#include "model_settings.h"
#include "settings_sandbox.h"

#include <QTimeZone>
#include <gtest/gtest.h>

#include "test_support.h"

#include <QCoreApplication>
#include <QProcess>

#include <memory>
#include <vector>

namespace {

TEST(DateText, FixedLocaleWhateverTheDefault)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(formatDate(QDate(2024, 3, 5), "ddd MMM d yyyy"), QString("Tue Mar 5 2024"));
    EXPECT_EQ(formatDateTime(QDateTime(QDate(2024, 12, 1), QTime(13, 4, 5)), "dddd, MMMM d hh:mm:ss AP"),
              QString("Sunday, December 1 01:04:05 PM"));
    EXPECT_EQ(formatTime(QTime(7, 8, 9), "h:mm ap"), QString("7:08 am"));
    EXPECT_EQ(formatTime(QTime(7, 8, 9), ""), QString("07:08:09"));
    QLocale::setDefault(before);
}

// Qt's own date texts follow the system's locale, which Qt reads from the
// environment when the program starts: each locale runs in a child process of
// this test, started with it.
TEST(DateText, WesternDigitsBothWaysUnderAnySystemLocale)
{
    const QDateTime moment(QDate(2024, 10, 1), QTime(8, 30, 5));
    if (qEnvironmentVariableIsSet("ZEZ_DATE_TEXT_LOCALE_CHILD")) {
        const QString fmt = QStringLiteral("yyyy-MM-dd hh:mm:ss");
        EXPECT_EQ(formatDateTime(moment, fmt), QStringLiteral("2024-10-01 08:30:05"));
        EXPECT_EQ(formatDate(moment.date(), "yyyyMMdd"), QStringLiteral("20241001"));
        EXPECT_EQ(formatTime(moment.time(), "hh:mm"), QStringLiteral("08:30"));
        EXPECT_EQ(parseDateTime(QStringLiteral("2024-10-01 08:30:05"), fmt), moment);
        EXPECT_EQ(parseDate(QStringLiteral("20241001"), "yyyyMMdd"), moment.date());
        EXPECT_EQ(parseTime(QStringLiteral("08:30"), "hh:mm"), QTime(8, 30));
        EXPECT_FALSE(parseDate(QStringLiteral("2024-13-01"), "yyyy-MM-dd").isValid());
        // The child really runs under the locale: Qt's own text differs.
        EXPECT_NE(moment.toString(fmt), formatDateTime(moment, fmt)) << QLocale::system().name().toStdString();
        return;
    }
    for (const char *locale : {"fa_IR.UTF-8", "ar_EG.UTF-8"}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LC_ALL", locale);
        env.insert("LANG", locale);
        env.insert("ZEZ_DATE_TEXT_LOCALE_CHILD", "1");
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=DateText.WesternDigitsBothWaysUnderAnySystemLocale")});
        ASSERT_TRUE(child.waitForFinished(30000)); // a guard against a hang, not a wait
        const QByteArray out = child.readAll();
        EXPECT_EQ(child.exitCode(), 0) << locale << "\n" << out.constData();
        EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.constData();
    }
}

TEST(DateText, SubtractStaysOnTheSameDay)
{
    const QDateTime t(QDate(2024, 3, 5), QTime(0, 0, 30));
    const struct { int seconds; QTime expected; } cases[] = {
        {60, QTime(0, 0, 0)}, {10, QTime(0, 0, 20)}, {30, QTime(0, 0, 0)}, {0, QTime(0, 0, 30)},
        {-30, QTime(0, 1, 0)}, {86400 * 3, QTime(0, 0, 0)}};
    for (const auto &c : cases) {
        const QDateTime r = subtractSecondsSameDay(t, c.seconds);
        EXPECT_EQ(r.date(), t.date()) << c.seconds;
        EXPECT_EQ(r.time(), c.expected) << c.seconds;
        EXPECT_EQ(r.timeSpec(), t.timeSpec());
    }
    const QDateTime utc(QDate(2024, 3, 5), QTime(0, 0, 5), Qt::UTC);
    EXPECT_EQ(subtractSecondsSameDay(utc, 10), QDateTime(QDate(2024, 3, 5), QTime(0, 0), Qt::UTC));
    EXPECT_FALSE(subtractSecondsSameDay(QDateTime(), 5).isValid());
    // Where summer time begins at midnight (Santiago, 2024-09-08: 00:00 is
    // skipped to 01:00) the day begins at 01:00, a valid moment.
    const QTimeZone santiago("America/Santiago");
    ASSERT_TRUE(santiago.isValid());
    const QDateTime early(QDate(2024, 9, 8), QTime(1, 0, 5), santiago);
    const QDateTime start = subtractSecondsSameDay(early, 10);
    ASSERT_TRUE(start.isValid());
    EXPECT_EQ(start.date(), early.date());
    EXPECT_EQ(start.time(), QTime(1, 0));
    EXPECT_EQ(start.toSecsSinceEpoch(), early.toSecsSinceEpoch() - 5);
}

// A device's clock is read by its fields: none of the local zone's changes
// skips, doubles or moves them. In the zone of each case the spring change
// skips the hour named (St John's, Tehran until 2022, Berlin).
TEST(DeviceClock, TextsInTheLocallySkippedHourReadAndEnterLocalTimeInTheirOrder)
{
    const QString format = QStringLiteral("yyyy-MM-dd hh:mm:ss");
    const struct {
        const char *zone;
        QDate day;
        QTime skipped, after; // a time the local clock skips, and the first it shows after the skip
        int gapSeconds;
    } cases[] = {
        {"America/St_Johns", QDate(2026, 3, 8), QTime(2, 30), QTime(3, 0), 3600},
        {"Asia/Tehran", QDate(2021, 3, 22), QTime(0, 15), QTime(1, 0), 3600},
        {"Europe/Berlin", QDate(2026, 3, 29), QTime(2, 59, 59), QTime(3, 0), 3600},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.zone);
        yd::test::ScopedTimeZone zone(c.zone);
        const QString text = formatDate(c.day, "yyyy-MM-dd") + " " + formatTime(c.skipped, "hh:mm:ss");
        ASSERT_FALSE(parseDateTime(text, format).isValid()) << "the case's time is not skipped in its zone";
        const QDateTime wall = parseDeviceClock(text, format);
        ASSERT_TRUE(wall.isValid()) << text.toStdString();
        EXPECT_EQ(wall.date(), c.day);
        EXPECT_EQ(wall.time(), c.skipped);
        EXPECT_EQ(formatDateTime(wall, format), text) << "written back as it came";

        // Into local time: as far past the skip as the fields are past its
        // start, between the local times around it.
        const QDateTime local = deviceClockAsLocal(wall);
        ASSERT_TRUE(local.isValid());
        EXPECT_EQ(local.timeSpec(), Qt::LocalTime);
        EXPECT_EQ(local.time(), c.skipped.addSecs(c.gapSeconds));
        const QDateTime shownBefore = QDateTime(c.day, c.after).addSecs(-1);
        const QDateTime shownAfter = QDateTime(c.day, c.after).addSecs(c.gapSeconds);
        EXPECT_LT(shownBefore, local);
        EXPECT_LE(local, shownAfter);
        // A length on the device clock is the difference of its fields.
        EXPECT_EQ(deviceClock(c.day, QTime(0, 0)).secsTo(wall), QTime(0, 0).secsTo(c.skipped));
    }
}

// Outside a skipped hour a device clock enters local time with its fields,
// and a local time is asked of a device with its fields, in every zone and
// on both change days; seconds since 1970 are the fields counted as UTC.
TEST(DeviceClock, FieldsPassBetweenTheDeviceClockAndLocalTimeUnchanged)
{
    const struct {
        const char *zone;
        QDateTime fields; // taken as a device clock
    } cases[] = {
        {"UTC", QDateTime(QDate(2026, 3, 7), QTime(8, 0))},
        {"Asia/Tehran", QDateTime(QDate(2026, 3, 20), QTime(23, 59, 59))},
        {"America/St_Johns", QDateTime(QDate(2026, 3, 8), QTime(1, 59, 59))},
        {"America/St_Johns", QDateTime(QDate(2026, 3, 8), QTime(3, 0))},
        {"America/St_Johns", QDateTime(QDate(2026, 11, 1), QTime(1, 30))}, // shown twice
        {"America/New_York", QDateTime(QDate(2026, 11, 1), QTime(0, 30))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.fields.toString(Qt::ISODate).toStdString());
        yd::test::ScopedTimeZone zone(c.zone);
        const QDateTime wall = deviceClock(c.fields.date(), c.fields.time());
        const QDateTime local = deviceClockAsLocal(wall);
        EXPECT_EQ(local.date(), wall.date());
        EXPECT_EQ(local.time(), wall.time());
        EXPECT_EQ(localAsDeviceClock(local), wall);
        const qint64 seconds = QDate(1970, 1, 1).daysTo(wall.date()) * 86400 + QTime(0, 0).secsTo(wall.time());
        EXPECT_EQ(deviceClockSeconds(wall), seconds);
        EXPECT_EQ(deviceClockSeconds(local), seconds) << "by its fields, whatever its spec";
        EXPECT_EQ(deviceClockFromSeconds(seconds), wall);
        EXPECT_EQ(deviceClockFromMicroseconds(quint64(seconds) * 1000000 + 499999), wall);
        EXPECT_EQ(deviceClockFromMicroseconds(quint64(seconds) * 1000000 + 500000), wall.addSecs(1));
    }
    EXPECT_FALSE(parseDeviceClock("2026-02-30 10:00:00", "yyyy-MM-dd hh:mm:ss").isValid());
    EXPECT_FALSE(parseDeviceClock("soon", "yyyy-MM-dd hh:mm:ss").isValid());
    EXPECT_FALSE(deviceClockAsLocal(QDateTime()).isValid());
    EXPECT_FALSE(localAsDeviceClock(QDateTime()).isValid());
}

// Runs against the process-wide record, whose language entry it sets through
// the shared store in a sandbox.
TEST(DateText, PersianCalendarOnlyForPersianInterface)
{
    SettingsSandbox box;
    Model_Settings *record = sandboxedInstance();
    ASSERT_NE(record, nullptr);
    const QDate date(2024, 3, 5);

    Model_Settings::qsettings()->setValue(record->customizeLanguageCurrent.key, 1);
    EXPECT_EQ(formatDateForLanguage(date, "yyyy-MM-dd"), QString("2024-03-05"));

    Model_Settings::qsettings()->setValue(record->customizeLanguageCurrent.key, 0x200000);
    // 5 March 2024 is 15 Esfand 1402.
    EXPECT_EQ(formatDateForLanguage(date, "yyyy-MM-dd"), QString("1402-12-15"));
    EXPECT_EQ(formatDateTimeForLanguage(QDateTime(date, QTime(10, 20, 30)), "yyyy/MM/dd hh:mm:ss"),
              QString("1402/12/15 10:20:30"));

    setPersianCalendarConverter([](const QString &text, const QString &) { return "conv:" + text; });
    EXPECT_EQ(formatDateForLanguage(date, "yyyy-MM-dd"), QString("conv:2024-03-05"));
    setPersianCalendarConverter(nullptr);
    Model_Settings::qsettings()->remove(record->customizeLanguageCurrent.key);
}

// Threads that write the first date texts of a process at the same moment
// all get whole texts. The race is in the first use only, so every run is a
// process of its own; it showed in a few runs out of a hundred, so many runs
// are made, three at a time.
TEST(DateText, ThreadsWritingTheFirstDateTextsAtOnceAllGetWholeTexts)
{
    constexpr int kRuns = 240, kAtOnce = 3;
    int failed = 0;
    QByteArray firstErrors;
    for (int done = 0; done < kRuns; done += kAtOnce) {
        std::vector<std::unique_ptr<QProcess>> runs;
        for (int k = 0; k < kAtOnce; ++k) {
            runs.push_back(std::make_unique<QProcess>());
            runs.back()->start(yd::test::binDir() + QStringLiteral("/first_dates_probe"), QStringList());
        }
        for (auto &p : runs) {
            ASSERT_TRUE(p->waitForFinished(20000)); // a guard against a hang, not a wait
            if (p->exitStatus() != QProcess::NormalExit || p->exitCode() != 0) {
                if (!failed)
                    firstErrors = p->readAllStandardError();
                ++failed;
            }
        }
    }
    EXPECT_EQ(failed, 0) << firstErrors.constData();
}

} // namespace
