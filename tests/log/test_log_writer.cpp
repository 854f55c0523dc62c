// The log writer: what each kind of entry stores, read back from the tables.
#include "log_fixture.h"

#include "device_login_mode.h"
#include "yd_clock.h"
#include "ydalarmlogtable.h"
#include "ydlog.h"

#include <QSqlQuery>
#include <QSqlRecord>

using namespace logtest;


// Holds time still at 2024-03-20 10:00:05, so a test can compare HappenTime as an exact text. The
// order of the two members matters: scoped is built after clock and destroyed before it, so it
// never refers to a clock that is gone.
class LogWriter : public LogTest {
protected:
    yd::ManualClock clock{QDateTime(QDate(2024, 3, 20), QTime(10, 0, 5))};
    yd::ScopedClock scoped{clock};

    // The last row of `table` as texts (a NULL reads as an empty text).
    QStringList lastRow(const QString &table, const QString &columns)
    {
        QStringList out;
        // The job fills out by reference, which relies on sendSql returning only after the job has
        // run.
        ydlogsql::alarmConnection()->sendSql([&](ydDataBase *db) {
            QSqlQuery q(db->database());
            // Table and column names cannot be bound, so they are pasted in; the highest ID is the
            // newest row. If the query fails or the table is empty, the list stays empty and the
            // comparison in the test fails.
            if (ydlogsql::execBound(q, {QStringLiteral("SELECT %1 FROM %2 ORDER BY ID DESC LIMIT 1").arg(columns, table), {}}) &&
                q.next())
                for (int i = 0; i < q.record().count(); ++i)
                    out << q.value(i).toString();
        });
        return out;
    }
};

TEST_F(LogWriter, OperationEntriesForChannelDeviceAndGroup)
{
    // The apostrophe in the user name would break a statement that pasted it between quotes. Only
    // group 7 is in the tree, which the second entry below depends on.
    env.user_ = {2, QStringLiteral("o'neil"), 1};
    env.groups = {{7, QStringLiteral("NVR 7")}};
    const QString cols = QStringLiteral("UserID, UserName, GroupID, GroupChannelID, GroupName, ChannelName, DeviceName, "
                                        "HappenTime, LogType, Content");
    // Of the channel's numbers, 71 is read back as GroupChannelID and 7 as GroupID. The row is
    // read only after flush().
    YdLog::instance()->logPreviewStart(LogChannel{71, 7, 700, QStringLiteral("Gate")});
    flush();
    EXPECT_EQ(lastRow("TOperationLog", cols),
              (QStringList{"2", "o'neil", "7", "71", "NVR 7", "Gate", "", "2024-03-20 10:00:05", "5", "3"}));

    // A channel whose group is not in the tree keeps its GroupID, no name.
    YdLog::instance()->logChannelDelete(LogChannel{81, 8, 800, QStringLiteral("Lost")});
    flush();
    EXPECT_EQ(lastRow("TOperationLog", cols),
              (QStringList{"2", "o'neil", "8", "81", "", "Lost", "", "2024-03-20 10:00:05", "3", "1"}));

    // A group entry has no channel: GroupChannelID is stored as -1 and ChannelName reads empty.
    YdLog::instance()->logGroupModify(LogGroup{7, QStringLiteral("NVR 7")});
    flush();
    EXPECT_EQ(lastRow("TOperationLog", cols),
              (QStringList{"2", "o'neil", "7", "-1", "NVR 7", "", "", "2024-03-20 10:00:05", "2", "2"}));
}

TEST_F(LogWriter, SystemAndAccountEntries)
{
    // This test sets no user of its own, so the expected UserID 1 is the one the base fixture
    // starts with.
    YdLog::instance()->logLogin();
    YdLog::instance()->logAccountDelete(QStringLiteral("o'neil"));
    flush();
    EXPECT_EQ(lastRow("TSystemLog", "UserID, LogType, Content, Comment"),
              (QStringList{"1", "7", "7", "t681: o'neil"}));
    // One second later than the first two entries: 10:00:05 becomes 10:00:06, which shows that
    // each entry takes the time of its own call.
    clock.advance(1000);
    YdLog::instance()->logLogout(); // stored before the call returns
    EXPECT_EQ(lastRow("TSystemLog", "LogType, HappenTime"), (QStringList{"2", "2024-03-20 10:00:06"}));
    EXPECT_EQ(count(QStringLiteral("TSystemLog")), 3);
}

TEST_F(LogWriter, DeviceLoginModeWritesNoOperationOrSystemEntry)
{
    DeviceLoginMode = 1;
    // The call still reports success although nothing is stored, so a caller cannot tell the mode
    // from the result.
    EXPECT_TRUE(YdLog::instance()->logLogSearch());
    YdLog::instance()->logLogout();
    YdLog::instance()->logPtzControl(LogChannel{1, 1, 1, "a"});
    YdLog::instance()->logGroupAdd(LogGroup{1, "g"});
    YdLog::writeDeviceAlarmLog(qint64(1), 25, clock.now(), QStringLiteral("disk")); // alarms do not look
    flush();
    EXPECT_EQ(count(QStringLiteral("TSystemLog")) + count(QStringLiteral("TOperationLog")), 0);
    EXPECT_EQ(count(QStringLiteral("TAlarmLog")), 1);
}

TEST_F(LogWriter, AlarmKindsMapToCodes)
{
    // The code is read back as LogType and content as Content. They differ only for kind 2 (4 and
    // 2), which shares LogType 4 with kind 9, so Content alone tells those two apart.
    struct Case {
        int kind, code, content;
    } cases[] = {
        {0, 3, 3},   {1, 5, 5},   {2, 4, 2},   {9, 4, 4},   {13, 7, 7},  {14, 6, 6},  {16, 21, 21},
        {17, 44, 44}, {25, 49, 49}, {33, 57, 57}, {34, 58, 58}, {36, 45, 45}, {42, 22, 22}, {47, 73, 73},
        {49, 60, 60}, {57, 68, 68},
    };
    const LogChannel ch{71, 7, 700, QStringLiteral("Gate")};
    const QDateTime t(QDate(2024, 3, 1), QTime(1, 2, 3));
    QList<LogStatement> batch;
    for (const Case &c : cases) {
        const LogStatement s = YdLog::instance()->buildAlarmLog(c.kind, ch, t);
        // An empty statement in the batch would shift the pairing of rows and cases below, so the
        // test stops here.
        ASSERT_FALSE(s.isEmpty()) << c.kind;
        EXPECT_FALSE(s.sql.contains(QStringLiteral("2024"))) << "values are bound";
        batch << s;
    }
    // Kinds without a code, unknown and negative ones included, give an empty statement. They are
    // not added to the batch, so the row count stays that of the cases.
    for (int kind : {3, 4, 15, 24, 40, 41, 48, 58, 99, -1})
        EXPECT_TRUE(YdLog::instance()->buildAlarmLog(kind, ch, t).isEmpty()) << kind;
    YdAlarmLogTable::postAlarmDbJob(batch);
    flush();
    // Rows are read by ascending ID, the order in which the batch was posted, so got[i] belongs to
    // cases[i].
    QVariantList got;
    ydlogsql::alarmConnection()->sendSql([&](ydDataBase *db) {
        QSqlQuery q(db->database());
        ydlogsql::execBound(q, {QStringLiteral("SELECT LogType, Content, GroupID, GroupDeviceID, GroupChannelID, "
                                               "HappenTime FROM TAlarmLog ORDER BY ID"),
                                {}});
        while (q.next())
            got << QVariant(QVariantList{q.value(0), q.value(1), q.value(2), q.value(3), q.value(4), q.value(5)});
    });
    ASSERT_EQ(got.size(), int(std::size(cases)));
    // The expected time is the alarm's own t, not the time of the fixture's clock.
    for (int i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i].toList(), (QVariantList{cases[i].code, cases[i].content, 7, 700, 71, "2024-03-01 01:02:03"}))
            << cases[i].kind;
}

TEST_F(LogWriter, DeviceAlarmEntryUsesColumnSetTwo)
{
    YdLog::writeDeviceAlarmLog(qint64(7), 30, QDateTime(QDate(2024, 3, 2), QTime(3, 4, 5)), QStringLiteral("it's full"));
    flush();
    // lastRow() shows NULL and an empty text alike, so ifnull marks the two columns that must
    // really be NULL. The alarm kind 30 fills both LogType and Content.
    EXPECT_EQ(lastRow("TAlarmLog", "UserID, GroupID, ifnull(GroupDeviceID, 'none'), ifnull(GroupChannelID, 'none'), "
                                   "LogType, Content, Comment"),
              (QStringList{"1", "7", "none", "none", "30", "30", "it's full"}));
}
