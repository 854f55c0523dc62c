// The purge of old log rows at start-up and at every midnight of the
// injected clock.
#include "date_text.h"
#include "log_fixture.h"

#include "model_settings.h"
#include "yd_clock.h"
#include "ydlogtimer.h"

#include <QSettings>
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
