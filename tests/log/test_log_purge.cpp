// The purge of old log rows at start-up and at every midnight of the
// injected clock.
#include "date_text.h"
#include "log_fixture.h"

#include "model_settings.h"
#include "yd_clock.h"
#include "ydlogtimer.h"

#include <QSettings>
#include <QTimeZone>
#include <QTimer>

using namespace logtest;

TEST(LogPurgeCutoff, ByKeepingSetting)
{
    const QDateTime now(QDate(2024, 3, 20), QTime(10, 0));
    struct Case {
        int keeping;
        QDate cut;
    } cases[] = {{0, {2024, 3, 14}}, {1, {2024, 3, 6}}, {2, {2024, 2, 20}}, {5, {2024, 3, 14}}, {-1, {2024, 3, 14}}};
    for (const Case &c : cases)
        EXPECT_EQ(logPurgeCutoff(now, c.keeping), QDateTime(c.cut, QTime(0, 0))) << c.keeping;
    EXPECT_EQ(msUntilNextMidnight(now), 14LL * 3600 * 1000);
    EXPECT_EQ(msUntilNextMidnight(QDateTime(QDate(2024, 3, 20), QTime(0, 0, 30))), (24LL * 3600 - 30) * 1000);
    // Part of a second is rounded up: the run falls at or after midnight,
    // never before it (nor is the timer armed for 0 ms).
    struct Wait {
        QTime at;
        qint64 ms;
    } waits[] = {{QTime(23, 59, 59, 500), 1000}, {QTime(10, 0, 0, 700), (14LL * 3600) * 1000},
                 {QTime(23, 59, 59, 999), 1000}, {QTime(0, 0, 0, 1), 24LL * 3600 * 1000}};
    for (const Wait &w : waits) {
        const QDateTime at(QDate(2024, 3, 20), w.at);
        EXPECT_EQ(msUntilNextMidnight(at), w.ms) << formatTime(w.at, "hh:mm:ss.zzz").toStdString();
        EXPECT_GE(at.addMSecs(msUntilNextMidnight(at)), QDateTime(QDate(2024, 3, 21), QTime(0, 0)));
    }
}

// Where summer time starts at midnight, the next midnight does not exist:
// the wait runs to the day's real first moment (01:00), never 0 ms, which
// would purge on every pass of the event loop for a whole day. The clocks are
// those of each zone, whatever zone the test runs in.
TEST(LogPurgeCutoff, AMidnightSummerTimeSkipsWaitsForTheDaysFirstMoment)
{
    struct Case {
        const char *zone;
        QDate day;      // the purge runs at 10:00 of this day
        qint64 hours;   // real hours until the next day begins
        QString nextAt; // that moment on the zone's clock
    } cases[] = {
        {"Africa/Cairo", {2023, 4, 27}, 14, "2023-04-28 01:00:00"},
        {"America/Havana", {2023, 3, 11}, 14, "2023-03-12 01:00:00"},
        {"Asia/Beirut", {2024, 3, 30}, 14, "2024-03-31 01:00:00"},
        // A day the zone skips whole (Samoa, 30 December 2011): the next
        // day that has a first moment.
        {"Pacific/Apia", {2011, 12, 29}, 14, "2011-12-31 00:00:00"},
        // An ordinary day of the same zone.
        {"Africa/Cairo", {2023, 4, 20}, 14, "2023-04-21 00:00:00"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.zone);
        const QTimeZone zone(c.zone);
        ASSERT_TRUE(zone.isValid());
        const QDateTime now(c.day, QTime(10, 0), zone);
        const qint64 ms = msUntilNextMidnight(now);
        EXPECT_EQ(ms, c.hours * 3600 * 1000) << c.day.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(formatDateTime(now.addMSecs(ms), "yyyy-MM-dd hh:mm:ss"), c.nextAt);
    }
    // The purge a week later cuts at that day's first moment, not at an
    // invalid time that would delete nothing.
    const QDateTime weekLater(QDate(2023, 5, 4), QTime(10, 0), QTimeZone("Africa/Cairo"));
    const QDateTime cut = logPurgeCutoff(weekLater, 0);
    ASSERT_TRUE(cut.isValid());
    EXPECT_EQ(formatDateTime(cut, "yyyy-MM-dd hh:mm:ss"), QStringLiteral("2023-04-28 01:00:00"));
}

class LogPurge : public LogTest {
protected:
    void SetUp() override
    {
        LogTest::SetUp();
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.file(QStringLiteral("ini")));
        Model_Settings::resetStore();
    }
    void TearDown() override
    {
        Model_Settings::resetStore();
        LogTest::TearDown();
    }
    void addRows()
    {
        for (const char *table : {"TAlarmLog", "TSystemLog", "TOperationLog"})
            for (const char *t : {"2024-03-06 00:00:00", "2024-03-06 00:00:01", "2024-03-13 23:59:59",
                                  "2024-03-14 00:00:00", "2024-03-14 00:00:01", "2024-03-20 09:00:00"})
                exec(QStringLiteral("INSERT INTO %1(UserID, HappenTime, LogType, Content) VALUES(1, ?, 1, 1)").arg(table),
                     {QString::fromLatin1(t)});
    }
    QString left(const char *table)
    {
        return scalar(QStringLiteral("SELECT group_concat(HappenTime, ',') FROM (SELECT HappenTime FROM %1 "
                                     "ORDER BY HappenTime)")
                          .arg(table))
            .toString();
    }
    yd::ManualClock clock{QDateTime(QDate(2024, 3, 20), QTime(10, 0))};
    yd::ScopedClock scoped{clock};
};

TEST_F(LogPurge, StartUpRunRemovesExactlyTheRowsAtOrBeforeTheCutoff)
{
    struct Case {
        QVariant setting;
        const char *kept;
    } cases[] = {
        {1, "2024-03-06 00:00:01,2024-03-13 23:59:59,2024-03-14 00:00:00,2024-03-14 00:00:01,2024-03-20 09:00:00"},
        {QVariant(), "2024-03-14 00:00:01,2024-03-20 09:00:00"},
        {QStringLiteral("seven"), "2024-03-14 00:00:01,2024-03-20 09:00:00"},
    };
    for (const Case &c : cases) {
        exec(QStringLiteral("DELETE FROM TAlarmLog"));
        exec(QStringLiteral("DELETE FROM TSystemLog"));
        exec(QStringLiteral("DELETE FROM TOperationLog"));
        addRows();
        if (c.setting.isValid())
            Model_Settings::qsettings()->setValue(QStringLiteral("gen/logkeepingtime"), c.setting);
        else
            Model_Settings::qsettings()->remove(QStringLiteral("gen/logkeepingtime"));
        purgeOldLogs();
        for (const char *table : {"TAlarmLog", "TSystemLog", "TOperationLog"})
            EXPECT_EQ(left(table), QString::fromLatin1(c.kept)) << table << " " << c.setting.toString().toStdString();
    }
}

TEST_F(LogPurge, TimerFiresAtMidnightAndRearms)
{
    YdLogTimer timer;
    EXPECT_FALSE(timer.timer()->isActive());
    EXPECT_FALSE(timer.timer()->isSingleShot());
    addRows();
    purgeOldLogs();
    EXPECT_EQ(left("TAlarmLog"), QStringLiteral("2024-03-14 00:00:01,2024-03-20 09:00:00"));
    ASSERT_TRUE(timer.timer()->isActive());
    EXPECT_EQ(timer.timer()->interval(), 14 * 3600 * 1000);

    // The clock reaches midnight; the timer's expiry runs the purge with the
    // new day's cut-off and arms the timer for a whole day.
    clock.advance(qint64(timer.timer()->interval()));
    QMetaObject::invokeMethod(timer.timer(), "timeout");
    EXPECT_EQ(left("TSystemLog"), QStringLiteral("2024-03-20 09:00:00"));
    EXPECT_EQ(timer.timer()->interval(), 24 * 3600 * 1000);
}

TEST_F(LogPurge, StartUpWithinASecondRunsTheMidnightPurgeAfterMidnight)
{
    // Started at 10:00:00.700: the expiry must bring the new day's cut-off
    // and arm the timer for the next day, not fire 0.7 s early with the old
    // cut-off and then spin on a zero interval until midnight.
    clock.advance(700);
    YdLogTimer timer;
    addRows();
    purgeOldLogs();
    clock.advance(qint64(timer.timer()->interval()));
    QMetaObject::invokeMethod(timer.timer(), "timeout");
    EXPECT_EQ(left("TAlarmLog"), QStringLiteral("2024-03-20 09:00:00"));
    EXPECT_GT(timer.timer()->interval(), 23 * 3600 * 1000);
}

// The purge on the eve of a midnight summer time skips arms the timer for
// the day's first moment, and that run arms it for the following midnight:
// never 0 ms.
TEST_F(LogPurge, TheEveOfASkippedMidnightArmsTheTimerForTheDaysFirstMoment)
{
    yd::ManualClock cairo{QDateTime(QDate(2023, 4, 27), QTime(10, 0), QTimeZone("Africa/Cairo"))};
    yd::ScopedClock installed{cairo};
    YdLogTimer timer;
    exec(QStringLiteral("INSERT INTO TAlarmLog(UserID, HappenTime, LogType, Content) VALUES(1, ?, 1, 1)"),
         {QStringLiteral("2023-04-22 09:00:00")});
    purgeOldLogs();
    ASSERT_TRUE(timer.timer()->isActive());
    EXPECT_EQ(timer.timer()->interval(), 14 * 3600 * 1000);
    cairo.advance(qint64(timer.timer()->interval()));
    QMetaObject::invokeMethod(timer.timer(), "timeout");
    EXPECT_EQ(timer.timer()->interval(), 23 * 3600 * 1000) << "01:00 to the next midnight";
    // That run cut at 2023-04-22 00:00: the row of that day stays.
    EXPECT_EQ(left("TAlarmLog"), QStringLiteral("2023-04-22 09:00:00"));
}
