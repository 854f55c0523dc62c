// The three log tables on a real alarm database: inserts with bound values,
// the search conditions by user, channel, type and time, the texts of the
// rows read back, the deletes, and the indexes a search over days uses.
#include "date_text.h"
#include "dbrows.h"
#include "log_fixture.h"

#include "device_login_mode.h"
#include "ydalarmlogtable.h"
#include "ydoperationlogtable.h"
#include "ydsystemlogtable.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSet>

using namespace logtest;

namespace {

const QDateTime kStart(QDate(2024, 3, 1), QTime(0, 0));
const QDateTime kEnd(QDate(2024, 3, 31), QTime(23, 59, 59));

QString at(int day, const QString &time = QStringLiteral("12:00:00"))
{
    return QStringLiteral("2024-03-%1 %2").arg(day, 2, 10, QLatin1Char('0')).arg(time);
}

void addAlarm(LogTest *t, qint64 user, qint64 group, qint64 channel, int type, const QString &time,
              const QString &comment = {}, int content = -1)
{
    YdAlarmLog log;
    log.userId = user;
    log.groupId = group;
    log.groupDeviceId = 900 + group;
    log.groupChannelId = channel;
    log.happenTime = time;
    log.logType = quint8(type);
    log.content = quint32(content < 0 ? type : content);
    log.comment = comment;
    log.columnSet = 5;
    YdAlarmLogTable().insertLog(log);
}

QStringList times(const QList<YdLogBaseClass *> &l)
{
    QStringList out;
    for (auto *r : l)
        out << r->happenTime;
    return out;
}

QList<int> alarmTypes(const QList<YdLogBaseClass *> &l)
{
    QList<int> out;
    for (auto *r : l)
        out << static_cast<YdAlarmLog *>(r)->logType;
    return out;
}

} // namespace

class LogTables : public LogTest {};

TEST_F(LogTables, AlarmColumnSetsWriteTheirColumnsAndNothingForOthers)
{
    struct Case {
        int set;
        bool written;
        QVariant group, device, channel;
    } cases[] = {
        {1, true, QVariant(), QVariant(), QVariant()},
        {2, true, 7, QVariant(), QVariant()},
        {4, true, 7, 8, QVariant()},
        {5, true, 7, 8, 9},
        {0, false, {}, {}, {}},
        {3, false, {}, {}, {}},
        {6, false, {}, {}, {}},
    };
    int rows = 0;
    for (const Case &c : cases) {
        YdAlarmLog log;
        log.userId = 1;
        log.groupId = 7;
        log.groupDeviceId = 8;
        log.groupChannelId = 9;
        log.happenTime = at(1);
        log.logType = 3;
        log.content = quint32(100 + c.set);
        log.comment = QStringLiteral("it's set %1").arg(c.set);
        log.columnSet = c.set;
        EXPECT_EQ(YdAlarmLogTable::insertStatement(log).isEmpty(), !c.written) << c.set;
        YdAlarmLogTable().insertLog(log);
        flush();
        rows += c.written;
        ASSERT_EQ(count(QStringLiteral("TAlarmLog")), rows) << c.set;
        if (!c.written)
            continue;
        const QString where = QStringLiteral(" FROM TAlarmLog WHERE Content = ?");
        const QVariantList v{100 + c.set};
        auto same = [](const QVariant &got, const QVariant &want) {
            return want.isValid() ? got.toLongLong() == want.toLongLong() && !got.isNull() : got.isNull();
        };
        EXPECT_TRUE(same(scalar(QStringLiteral("SELECT GroupID") + where, v), c.group)) << c.set;
        EXPECT_TRUE(same(scalar(QStringLiteral("SELECT GroupDeviceID") + where, v), c.device)) << c.set;
        EXPECT_TRUE(same(scalar(QStringLiteral("SELECT GroupChannelID") + where, v), c.channel)) << c.set;
        EXPECT_EQ(scalar(QStringLiteral("SELECT Comment") + where, v).toString(), log.comment);
    }
}

TEST_F(LogTables, AlarmListOfStatementsIsWrittenInOneHandOverInOrder)
{
    QList<LogStatement> list;
    for (int i = 0; i < 5; ++i) {
        YdAlarmLog log;
        log.userId = 1;
        log.happenTime = at(2 + i);
        log.logType = 3;
        log.content = quint32(i);
        log.columnSet = i == 2 ? 2 : 5; // a different statement in the middle
        list << YdAlarmLogTable::insertStatement(log);
    }
    list.insert(1, LogStatement()); // an entry that is not logged
    YdAlarmLogTable::postAlarmDbJob(list);
    flush();
    EXPECT_EQ(count(QStringLiteral("TAlarmLog")), 5);
    EXPECT_EQ(scalar(QStringLiteral("SELECT group_concat(Content, ',') FROM (SELECT Content FROM TAlarmLog ORDER BY ID)"))
                  .toString(),
              QStringLiteral("0,1,2,3,4"));
}

TEST_F(LogTables, TimeBoundsAreInclusiveToTheSecond)
{
    for (const QString &t : {QStringLiteral("2024-03-10 08:00:00"), QStringLiteral("2024-03-10 07:59:59"),
                             QStringLiteral("2024-03-10 18:00:00"), QStringLiteral("2024-03-10 18:00:01")})
        addAlarm(this, 1, 1, 11, 3, t);
    flush();
    LogSink sink;
    YdAlarmLogTable().searchLogs(nullptr, {}, 3, QDateTime(QDate(2024, 3, 10), QTime(8, 0)),
                                 QDateTime(QDate(2024, 3, 10), QTime(18, 0)), &sink);
    EXPECT_EQ(times(sink.next()), (QStringList{"2024-03-10 18:00:00", "2024-03-10 08:00:00"}));
}

// A normal user reads only his own entries, in every log and whichever
// account he picks in the page's list (which lists every account): picking
// another one finds nothing of it. The super user reads whom he picks.
TEST_F(LogTables, UserConditionFollowsGivenUserElseTheCurrentUsersKind)
{
    for (qint64 u : {1, 2, 3}) {
        addAlarm(this, u, 1, 11, 3, at(int(u)));
        exec(QStringLiteral("INSERT INTO TSystemLog(UserID, HappenTime, LogType, Content) VALUES(?, ?, 5, 5)"),
             {u, at(int(u))});
        exec(QStringLiteral("INSERT INTO TOperationLog(UserID, GroupID, GroupChannelID, HappenTime, LogType, Content) "
                            "VALUES(?, 1, 11, ?, 1, 1)"),
             {u, at(int(u))});
    }
    flush();
    struct Case {
        const char *name;
        LogUser current;
        bool given;
        LogUser givenUser;
        QList<qint64> users;
    } cases[] = {
        {"super user sees all", {1, "admin", 0}, false, {}, {3, 2, 1}},
        {"normal user sees own", {2, "o'neil", 1}, false, {}, {2}},
        {"given user by super user", {1, "admin", 0}, true, {3, "x", 1}, {3}},
        {"super user picked by super user", {1, "admin", 0}, true, {1, "admin", 0}, {1}},
        {"another user picked by a normal user", {2, "o'neil", 1}, true, {3, "x", 1}, {}},
        {"the super user picked by a normal user", {2, "o'neil", 1}, true, {1, "admin", 0}, {}},
        {"himself picked by a normal user", {2, "o'neil", 1}, true, {2, "o'neil", 1}, {2}},
    };
    for (const Case &c : cases) {
        env.user_ = c.current;
        const LogUser *given = c.given ? &c.givenUser : nullptr;
        // One search at a time: a sink waits for the answer after its call.
        LogSink alarms, system, operations;
        QList<qint64> gotAlarms, gotSystem, gotOperations;
        YdAlarmLogTable().searchLogs(given, {}, AlarmLogAllTypes, kStart, kEnd, &alarms);
        for (auto *r : alarms.next())
            gotAlarms << static_cast<YdAlarmLog *>(r)->userId;
        YdSystemLogTable().searchLogs(given, SystemLogAllTypes, kStart, kEnd, &system);
        for (auto *r : system.next())
            gotSystem << static_cast<YdSystemLog *>(r)->userId;
        YdOperationLogTable().searchLogs(given, {}, OperationLogAllTypes, kStart, kEnd, &operations);
        for (auto *r : operations.next())
            gotOperations << static_cast<YdOperationLog *>(r)->userId;
        EXPECT_EQ(gotAlarms, c.users) << c.name << " (alarm log)";
        EXPECT_EQ(gotSystem, c.users) << c.name << " (system log)";
        EXPECT_EQ(gotOperations, c.users) << c.name << " (operation log)";
    }
}

TEST_F(LogTables, AlarmSearchByTypeAndChannels)
{
    // Device 1 holds channels 11 and 12, device 2 holds channel 21.
    env.groups = {{1, QStringLiteral("NVR one")}, {2, QStringLiteral("NVR two")}};
    addAlarm(this, 1, 1, 11, 5, at(1));
    addAlarm(this, 1, 1, 12, 5, at(2));
    addAlarm(this, 1, 1, 12, 30, at(3));
    addAlarm(this, 1, 2, 21, 30, at(4));
    addAlarm(this, 1, 1, 12, 23, at(5));
    addAlarm(this, 1, 1, 12, 37, at(6));
    addAlarm(this, 2, 1, 12, 25, at(7));
    addAlarm(this, 1, 1, 11, 41, at(8));
    flush();
    const LogChannel ch11{11, 1, 901, QStringLiteral("Door")};
    const LogUser normal{2, "o'neil", 1};
    // "Disk exception" (23) and "Device message" (40) find their whole
    // family whoever searches: a normal user, or the super user picking one
    // user, found only the one code, and disk full or connection restored
    // stayed hidden.
    struct Case {
        const char *name;
        bool asNormalUser;
        qint64 picked; // the user picked in the list, 0 for all
        QList<LogChannel> channels;
        int type;
        QList<int> types;
    } cases[] = {
        {"all types: listed channel, and 23..44 of its device", false, 0, {ch11}, 74, {41, 25, 37, 23, 30, 5}},
        {"23 by super user with channels takes 23..36", false, 0, {ch11}, 23, {25, 23, 30}},
        {"23 by a normal user takes 23..36 of his own", true, 0, {ch11}, 23, {25}},
        {"23 by super user picking a user takes 23..36 of that user", false, 1, {ch11}, 23, {23, 30}},
        {"23 without channels takes 23..36", false, 0, {}, 23, {25, 23, 30, 30}},
        {"40 by super user with channels takes 40..43", false, 0, {ch11}, 40, {41}},
        {"40 by super user picking a user takes 40..43", false, 1, {ch11}, 40, {41}},
        {"37 selects by device", false, 0, {ch11}, 37, {37}},
        {"5 selects by channel", false, 0, {ch11}, 5, {5}},
    };
    for (const Case &c : cases) {
        if (c.asNormalUser)
            env.user_ = normal;
        else
            env.user_ = {1, "admin", 0};
        const LogUser picked{c.picked, QStringLiteral("picked"), 0};
        LogSink sink;
        YdAlarmLogTable().searchLogs(c.picked ? &picked : nullptr, c.channels, c.type, kStart, kEnd, &sink);
        EXPECT_EQ(alarmTypes(sink.next()), c.types) << c.name;
    }
}

TEST_F(LogTables, AlarmRowsGetTextsAndNamesOnlyFromTheChannelList)
{
    env.groups = {{1, QStringLiteral("NVR one")}};
    addAlarm(this, 2, 1, 11, 25, at(1), QStringLiteral("disk comment"), 25);
    addAlarm(this, 2, 1, 11, 5, at(2), QStringLiteral("door 'A' opened"), 5);
    addAlarm(this, 9, 1, 12, 5, at(3), QString(), 5);
    addAlarm(this, 2, 1, 11, 4, at(4), QString(), 2); // video loss: its own content text
    flush();
    const LogChannel ch11{11, 1, 901, QStringLiteral("Door")};
    LogSink sink;
    YdAlarmLogTable().searchLogs(nullptr, {ch11}, AlarmLogAllTypes, kStart, kEnd, &sink);
    const auto rows = sink.next();
    ASSERT_EQ(rows.size(), 3);
    struct Want {
        QString type, description, group, channel, user;
    } want[] = {
        {"t661", "t305", "NVR one", "Door", "o'neil"},
        {"t662", "door 'A' opened", "NVR one", "Door", "o'neil"},
        {"t1133", "t407", "NVR one", "Door", "o'neil"},
    };
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rows[i]->typeText, want[i].type) << i;
        EXPECT_EQ(rows[i]->description, want[i].description) << i;
        EXPECT_EQ(rows[i]->groupName, want[i].group) << i;
        EXPECT_EQ(rows[i]->channelName, want[i].channel) << i;
        EXPECT_EQ(rows[i]->userName, want[i].user) << i;
    }
    // Without a channel list no names are filled, the user's included.
    LogSink all;
    YdAlarmLogTable().searchLogs(nullptr, {}, 5, kStart, kEnd, &all);
    const auto plain = all.next();
    ASSERT_EQ(plain.size(), 2);
    EXPECT_EQ(plain[0]->description, QStringLiteral("t662")); // empty comment: content text
    for (auto *r : plain)
        EXPECT_TRUE(r->userName.isEmpty() && r->groupName.isEmpty() && r->channelName.isEmpty());
}

TEST_F(LogTables, AlarmTextsWithSuffixDependOnTheLanguage)
{
    EXPECT_EQ(YdAlarmLogTable::logTypeText(45), QStringLiteral("t2481 t1"));
    EXPECT_EQ(YdAlarmLogTable::contentText(45), QStringLiteral("t2481 t1"));
    EXPECT_EQ(YdAlarmLogTable::contentText(55), QStringLiteral("t916 t1"));
    for (int code : {0, 1, 7, 21, 22, 74, 200}) {
        EXPECT_TRUE(YdAlarmLogTable::logTypeText(code).isEmpty()) << code;
        EXPECT_TRUE(YdAlarmLogTable::contentText(quint32(code)).isEmpty()) << code;
    }
}

TEST_F(LogTables, AlarmSearchDeliversTheNewest4000)
{
    QVector<QVariantList> rows;
    for (int i = 0; i < 4500; ++i)
        rows << QVariantList{1, 1, 901, 11,
                             formatDateTime(QDateTime(QDate(2024, 3, 1), QTime(0, 0)).addSecs(i), "yyyy-MM-dd hh:mm:ss"),
                             3, 3, QString()};
    ydlogsql::alarmConnection()->msgSqlBoundList(
        QStringLiteral("INSERT INTO TAlarmLog(UserID, GroupID, GroupDeviceID, GroupChannelID, HappenTime, LogType, "
                       "Content, Comment) VALUES(?, ?, ?, ?, ?, ?, ?, ?)"),
        rows);
    flush();
    LogSink sink;
    YdAlarmLogTable().searchLogs(nullptr, {}, 3, kStart, kEnd, &sink);
    const auto got = sink.next();
    ASSERT_EQ(got.size(), 4000);
    EXPECT_EQ(got.first()->happenTime, rows.last()[4].toString());
    EXPECT_EQ(got.last()->happenTime, rows[500][4].toString());
    // The rows reach the page in parts: every one once, newest first.
    int misplaced = 0;
    for (int i = 0; i < got.size(); ++i)
        misplaced += got[i]->happenTime != rows[4499 - i][4].toString();
    EXPECT_EQ(misplaced, 0);
}

TEST_F(LogTables, SystemLogoutIsStoredAtOnceOthersAtTheFlush)
{
    // The fixture's connection flushes at its default period, 5000 ms (a
    // period is set before the connection opens, not while its thread runs).
    YdSystemLog in;
    in.userId = 1;
    in.happenTime = at(1);
    in.logType = in.content = 1;
    YdSystemLogTable().insertLog(in);
    YdSystemLog out;
    out.userId = 1;
    out.happenTime = at(2);
    out.logType = 2;
    out.content = 2;
    YdSystemLogTable().insertLog(out);
    EXPECT_EQ(scalar(QStringLiteral("SELECT group_concat(LogType) FROM TSystemLog")).toString(), QStringLiteral("2"));
    flush();
    EXPECT_EQ(count(QStringLiteral("TSystemLog")), 2);
}

TEST_F(LogTables, SystemDescriptions)
{
    exec(QStringLiteral("INSERT INTO TSystemLog(UserID, HappenTime, LogType, Content, Comment) VALUES"
                        "(2, ?, 1, 1, ''), (2, ?, 7, 7, ''), (2, ?, 7, 7, ?), (42, ?, 3, 3, ''), (1, ?, 9, 9, '')"),
         {at(1), at(2), at(3), QStringLiteral("t681: o'neil"), at(4), at(5)});
    LogSink sink;
    YdSystemLogTable().searchLogs(nullptr, SystemLogAllTypes, kStart, kEnd, &sink);
    const auto rows = sink.next();
    ASSERT_EQ(rows.size(), 5);
    const QStringList desc{": ", "t685", "t681: o'neil", "o'neil: ", "o'neil: t2160"};
    const QStringList types{"", "t685", "t631", "t631", "t683"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(rows[i]->typeText, types[i]) << i;
        EXPECT_EQ(rows[i]->description, i == 0 ? "admin: " : i == 1 ? ": t685" : desc[i]) << i;
    }
    LogSink one;
    YdSystemLogTable().searchLogs(nullptr, 7, kStart, kEnd, &one);
    EXPECT_EQ(one.next().size(), 2);
}

// A search of one type gives hundreds of rows that differ only in time: their
// texts are made once per type and user and shared, not built per record;
// every record still reads its own texts.
TEST_F(LogTables, SystemRecordsOfOneTypeAndUserShareTheirTextsNotOneCopyEach)
{
    QVector<QVariantList> rows;
    for (int i = 0; i < 40; ++i) // users 1 and 2 in turns, types 5 and 6 in runs of four
        rows << QVariantList{1 + i % 2, at(1 + i / 10, QStringLiteral("12:%1:00").arg(i % 10, 2, 10, QLatin1Char('0'))),
                             5 + (i / 4) % 2, 0, i == 17 ? QStringLiteral("own words") : QString()};
    ydlogsql::alarmConnection()->msgSqlBoundList(
        YdSystemLogTable::insertStatement(YdSystemLog()).sql, rows);
    flush();
    LogSink sink;
    YdSystemLogTable().searchLogs(nullptr, SystemLogAllTypes, kStart, kEnd, &sink);
    const auto got = sink.next();
    ASSERT_EQ(got.size(), rows.size());
    QHash<QString, const QChar *> typeTexts, descriptions; // per type; per user and type
    int copies = 0;
    for (YdLogBaseClass *b : got) {
        auto *r = static_cast<YdSystemLog *>(b);
        SCOPED_TRACE(r->happenTime.toStdString());
        const QString user = r->userId == 1 ? QStringLiteral("admin") : QStringLiteral("o'neil");
        EXPECT_EQ(r->userName, user);
        EXPECT_EQ(r->typeText, YdSystemLogTable::typeText(r->logType));
        const bool own = r->comment == QStringLiteral("own words");
        EXPECT_EQ(r->description, own ? r->comment : user + ": " + YdSystemLogTable::descriptionText(r->logType));
        const QString type = QString::number(r->logType);
        copies += typeTexts.value(type, r->typeText.constData()) != r->typeText.constData();
        typeTexts.insert(type, r->typeText.constData());
        if (!own) {
            const QString key = user + type;
            copies += descriptions.value(key, r->description.constData()) != r->description.constData();
            descriptions.insert(key, r->description.constData());
        }
    }
    EXPECT_EQ(typeTexts.size(), 2);
    EXPECT_EQ(descriptions.size(), 4);
    EXPECT_EQ(copies, 0) << "texts of equal records are separate copies";
}

TEST_F(LogTables, OperationRoundTripAndSearchRulesByType)
{
    struct Row {
        qint64 group, channel;
        int type, sub;
        QString device;
    } rows[] = {
        {1, -1, 1, 2, "NVR 'one'"}, // device of the listed channel
        {3, -1, 1, 0, "Other"},     // another device
        {3, -1, 2, 1, ""},          // a group
        {1, -1, 4, 5, "NVR 'one'"}, // remote configuration of the device
        {3, -1, 4, 5, "Other"},
        {1, 11, 5, 3, ""},          // live view of the listed channel
        {1, 12, 5, 3, ""},          // of another channel of the device
    };
    int day = 1;
    for (const Row &r : rows) {
        YdOperationLog log;
        log.userId = 2;
        log.userName = QStringLiteral("o'neil");
        log.groupId = r.group;
        log.groupName = QStringLiteral("G%1").arg(r.group);
        log.groupChannelId = r.channel;
        log.channelName = r.channel > 0 ? QStringLiteral("it's ch%1").arg(r.channel) : QString();
        log.deviceName = r.device;
        log.happenTime = at(day++);
        log.logType = quint8(r.type);
        log.content = quint32(r.sub);
        log.comment = QStringLiteral("not shown");
        EXPECT_TRUE(YdOperationLogTable().insertLog(log));
    }
    flush();
    const QList<LogChannel> ch11{{11, 1, 901, "Door"}};
    struct Case {
        int type;
        QList<int> days;
    } cases[] = {{1, {2, 1}}, {2, {3}}, {4, {4}}, {5, {6}}, {13, {6, 4, 1}}};
    for (const Case &c : cases) {
        LogSink sink;
        YdOperationLogTable().searchLogs(nullptr, ch11, c.type, kStart, kEnd, &sink);
        QList<int> days;
        for (auto *r : sink.next())
            days << r->happenTime.mid(8, 2).toInt();
        EXPECT_EQ(days, c.days) << c.type;
    }
    LogSink sink;
    YdOperationLogTable().searchLogs(nullptr, {}, 13, kStart, kEnd, &sink);
    const auto all = sink.next();
    ASSERT_EQ(all.size(), 7);
    EXPECT_EQ(all[6]->description, QStringLiteral("o'neil: t666NVR 'one'"));
    EXPECT_EQ(all[6]->deviceName, QStringLiteral("NVR 'one'"));
    EXPECT_EQ(all[4]->description, QStringLiteral("o'neil: Delete group"));
    EXPECT_EQ(all[1]->channelName, QStringLiteral("it's ch11"));
    EXPECT_EQ(all[1]->description, QStringLiteral("o'neil: t667"));
    EXPECT_EQ(all[1]->typeText, QStringLiteral("t705"));
    EXPECT_EQ(all[1]->comment, QStringLiteral("not shown"));
}

TEST_F(LogTables, OperationDescriptionsTable)
{
    struct Case {
        int type;
        quint32 sub;
        const char *want;
    } cases[] = {
        {1, 0, "t664dev"}, {1, 3, ""},     {2, 2, "Modify group"}, {3, 1, "t671"}, {4, 9, "t678dev"},
        {5, 4, "t668"},    {5, 0, ""},     {6, 5, "t669"},         {6, 3, ""},     {7, 1, "t673"},
        {8, 3, "t674"},    {9, 4, "t677"}, {10, 0, "t679"},        {11, 7, "t476"}, {12, 2, "t682"},
        {12, 3, ""},       {13, 0, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(YdOperationLogTable::operationDescription(c.type, c.sub, QStringLiteral("dev")),
                  QString::fromLatin1(c.want))
            << c.type << "/" << c.sub;
}

TEST_F(LogTables, DeviceLoginModeStoresNoOperationOrSystemEntry)
{
    DeviceLoginMode = 1;
    YdOperationLog op;
    op.happenTime = at(1);
    EXPECT_FALSE(YdOperationLogTable().insertLog(op));
    YdSystemLog sys;
    sys.happenTime = at(1);
    sys.logType = 2;
    YdSystemLogTable().insertLog(sys);
    flush();
    EXPECT_EQ(count(QStringLiteral("TOperationLog")) + count(QStringLiteral("TSystemLog")), 0);
}

TEST_F(LogTables, DeleteBeforeIsInclusiveAndDeleteByUserWaits)
{
    for (const char *table : {"TAlarmLog", "TSystemLog", "TOperationLog"})
        exec(QStringLiteral("INSERT INTO %1(UserID, HappenTime, LogType, Content) VALUES (1, ?, 1, 1), (1, ?, 1, 1), "
                            "(2, ?, 1, 1)")
                 .arg(table),
             {at(5, "10:00:00"), at(5, "10:00:01"), at(1)});
    const QDateTime cut(QDate(2024, 3, 5), QTime(10, 0));
    YdAlarmLogTable().deleteBefore(cut);
    YdSystemLogTable().deleteBefore(cut);
    YdOperationLogTable().deleteBefore(cut);
    for (const char *table : {"TAlarmLog", "TSystemLog", "TOperationLog"})
        EXPECT_EQ(scalar(QStringLiteral("SELECT group_concat(HappenTime) FROM ") + table).toString(),
                  at(5, "10:00:01"))
            << table;
    YdAlarmLogTable().deleteByUser(1);
    EXPECT_EQ(count(QStringLiteral("TAlarmLog")), 0);
    YdSystemLogTable().deleteByUser(2);
    EXPECT_EQ(count(QStringLiteral("TSystemLog")), 1);
    YdOperationLogTable().deleteByUser(1);
    EXPECT_EQ(count(QStringLiteral("TOperationLog")), 0);
}

TEST_F(LogTables, FailingSearchDeliversOneEmptyResult)
{
    addAlarm(this, 1, 1, 11, 3, at(1));
    flush();
    exec(QStringLiteral("DROP TABLE TAlarmLog"));
    LogSink sink;
    YdAlarmLogTable().searchLogs(nullptr, {}, 3, kStart, kEnd, &sink);
    EXPECT_TRUE(sink.next().isEmpty());
    EXPECT_EQ(sink.results.size(), 1);
}

// A search of hundreds of rows reaches its receiver as one answer with every
// row in order; a step that fails after hundreds of rows gives one empty
// answer, and a receiver gone while they are read gets nothing: in both, every
// record made of the rows before is freed.
TEST_F(LogTables, ASearchOfManyRowsAnswersOnceWholeOrEmpty)
{
    const QString numbers = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) ");
    // abs() of the smallest integer fails the step of row 300.
    const QString failing = numbers + QStringLiteral("SELECT i, abs(-9223372036854775508 - i) FROM n");
    const struct {
        const char *what;
        QString sql;
        bool goneAtOnce;
        int delivered; // -1: no answer
    } cases[] = {
        {"every row", numbers + QStringLiteral("SELECT i, 0 FROM n"), false, 1000},
        {"a step failing at row 300", failing, false, 0},
        {"receiver gone", numbers + QStringLiteral("SELECT i, 0 FROM n"), true, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        int made = 0, freed = 0;
        // A record that counts its own end, freed through the base class as
        // the page and the search free them.
        struct Counted : YdSystemLog {
            int *freed = nullptr;
            ~Counted() override { ++*freed; }
        };
        const ydlogsql::RowReader reader = [&](const DbRow &row) {
            auto *r = new Counted;
            r->freed = &freed;
            r->happenTime = row.text(0);
            ++made;
            return r;
        };
        auto *sink = new LogSink;
        ydlogsql::postSearch({c.sql, {1000}}, sink, reader);
        if (c.goneAtOnce) {
            delete sink;
            sink = nullptr;
            // Answers come in order: once a later search is answered, the
            // first one has been handled.
            LogSink later;
            ydlogsql::postSearch({numbers + QStringLiteral("SELECT i FROM n"), {1}}, &later,
                                 [](const DbRow &) { return new YdSystemLog; });
            EXPECT_EQ(later.next().size(), 1);
            EXPECT_EQ(freed, made);
            continue;
        }
        const QList<YdLogBaseClass *> got = sink->next();
        EXPECT_EQ(sink->results.size(), 1);
        ASSERT_EQ(got.size(), c.delivered);
        for (int i = 0; i < got.size(); ++i)
            ASSERT_EQ(got[i]->happenTime, QString::number(i + 1));
        EXPECT_EQ(made - freed, c.delivered);
        delete sink;
        EXPECT_EQ(freed, made);
    }
}

TEST_F(LogTables, ResultForAReceiverThatIsGoneIsDropped)
{
    addAlarm(this, 1, 1, 11, 3, at(1));
    flush();
    auto *gone = new LogSink;
    YdAlarmLogTable().searchLogs(nullptr, {}, 3, kStart, kEnd, gone);
    delete gone;
    LogSink later;
    YdAlarmLogTable().searchLogs(nullptr, {}, 3, kStart, kEnd, &later);
    EXPECT_EQ(later.next().size(), 1); // the first answer went nowhere and freed its records
}

// Every value is bound but the lists of the program's own channel and device
// ids, which are written as numbers: a site's thousands of checked channels
// would pass the database's limit of bound values.
TEST_F(LogTables, SearchesBindEveryValueButTheirIdLists)
{
    const LogUser user{5, QStringLiteral("x' OR 1=1 --"), 1};
    const QList<LogChannel> chans{{11, 1, 0, "a"}, {12, 1, 0, "b"}, {21, 2, 0, "c"}};
    const LogStatement a = YdAlarmLogTable::searchStatement(&user, chans, 74, kStart, kEnd);
    const LogStatement o = YdOperationLogTable::searchStatement(&user, chans, 13, kStart, kEnd);
    const LogStatement s = YdSystemLogTable::searchStatement(&user, 5, kStart, kEnd);
    const QRegularExpression inList(QStringLiteral("IN \\(([^)]*)\\)"));
    for (const LogStatement *st : {&a, &o, &s}) {
        EXPECT_FALSE(st->sql.contains(QStringLiteral("2024"))) << st->sql.toStdString();
        EXPECT_FALSE(st->sql.contains(QRegularExpression(QStringLiteral("= [0-9]")))) << st->sql.toStdString();
        for (auto m = inList.globalMatch(st->sql); m.hasNext();)
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9]+(, [0-9]+)*$")).match(m.next().captured(1)).hasMatch())
                << st->sql.toStdString();
        EXPECT_EQ(st->sql.count(QLatin1Char('?')), st->values.size()) << st->sql.toStdString();
    }
    // Two channels of one device give one group identifier.
    EXPECT_EQ(ydlogsql::groupIds(chans), (QList<qint64>{1, 2}));
    EXPECT_EQ(YdAlarmLogTable::channelFilter({chans[0]}, 5).sql, QStringLiteral("GroupChannelID IN (11) AND GroupID IN (1)"));
}

// A site of a hundred recorders of thirty channels, every channel checked:
// the search finds its rows and names them (it found nothing when each id
// was a bound value, past the database's limit of 999).
TEST_F(LogTables, ASearchOverThousandsOfCheckedChannelsFindsItsRows)
{
    env.groups = {{57, QStringLiteral("NVR 57")}};
    QList<LogChannel> chans;
    for (int g = 1; g <= 100; ++g)
        for (int c = 0; c < 30; ++c)
            chans << LogChannel{g * 100 + c, g, 900 + g, QStringLiteral("CH%1").arg(c + 1)};
    addAlarm(this, 1, 57, 5712, 5, at(1));
    addAlarm(this, 1, 99, 99999, 5, at(2)); // a channel nobody checked
    addAlarm(this, 1, 3, 301, 30, at(3));
    flush();
    for (const int type : {5, int(AlarmLogAllTypes)}) {
        SCOPED_TRACE(type);
        LogSink sink;
        YdAlarmLogTable().searchLogs(nullptr, chans, type, kStart, kEnd, &sink);
        const auto rows = sink.next();
        QStringList got;
        for (const auto *r : rows)
            got << QString::number(static_cast<const YdAlarmLog *>(r)->groupChannelId) + QLatin1Char('/') +
                       static_cast<const YdAlarmLog *>(r)->channelName + QLatin1Char('/') +
                       static_cast<const YdAlarmLog *>(r)->groupName;
        got.sort();
        const QStringList want = type == 5 ? QStringList{"5712/CH13/NVR 57"}
                                           : QStringList{"301/CH2/", "5712/CH13/NVR 57"};
        EXPECT_EQ(got, want);
    }
}

TEST_F(LogTables, SearchesOverDaysUseAnIndexNotAScan)
{
    const QDateTime start(QDate(2024, 3, 1), QTime(0, 0)), end(QDate(2024, 3, 8), QTime(0, 0));
    const LogUser user{2, "o'neil", 1};
    const QList<LogChannel> chans{{11, 1, 0, "a"}};
    const QList<LogStatement> statements{
        YdSystemLogTable::searchStatement(&user, 5, start, end),
        YdSystemLogTable::searchStatement(nullptr, 8, start, end),
        YdSystemLogTable::searchStatement(nullptr, 5, start, end),
        YdOperationLogTable::searchStatement(&user, chans, 5, start, end),
        YdOperationLogTable::searchStatement(nullptr, {}, 13, start, end),
        YdAlarmLogTable::searchStatement(nullptr, chans, 74, start, end),
        YdAlarmLogTable::searchStatement(&user, chans, 3, start, end),
        // A user's every type: the index must still narrow to the range,
        // not walk all of that user's rows since the first entry.
        YdSystemLogTable::searchStatement(&user, 8, start, end),
        YdOperationLogTable::searchStatement(&user, {}, 13, start, end),
        YdOperationLogTable::searchStatement(&user, chans, 1, start, end),
        YdAlarmLogTable::searchStatement(&user, chans, 74, start, end),
    };
    for (const LogStatement &s : statements) {
        const QStringList lines = plan(s);
        ASSERT_FALSE(lines.isEmpty()) << s.sql.toStdString();
        const QString all = lines.join(QLatin1Char('\n'));
        EXPECT_TRUE(all.contains(QStringLiteral("USING INDEX"))) << all.toStdString();
        EXPECT_TRUE(all.contains(QStringLiteral("HappenTime>? AND HappenTime<?"))) << all.toStdString();
        for (const QString &l : lines)
            EXPECT_FALSE(l.startsWith(QStringLiteral("SCAN TABLE")) && !l.contains(QStringLiteral("USING")))
                << all.toStdString();
    }
}

// A search by the channels of one device of a big site, over every type, a
// type kept per device or one type of channels, walks that device's rows of
// the range only (through the time or type index it walked the rows of every
// device of the site): in a
// database made from the template, and in one made before that index, once
// the start-up has added it.
TEST_F(LogTables, ASearchByDevicesWalksOnlyTheirRows)
{
    QList<LogChannel> oneDevice;
    for (int c = 0; c < 32; ++c)
        oneDevice << LogChannel{4100 + c, 41, 941, QStringLiteral("CH%1").arg(c + 1)};
    const struct {
        const char *what;
        LogStatement statement;
    } cases[] = {
        {"alarms, every type", YdAlarmLogTable::searchStatement(nullptr, oneDevice, AlarmLogAllTypes, kStart, kEnd)},
        {"alarms, disk states", YdAlarmLogTable::searchStatement(nullptr, oneDevice, 23, kStart, kEnd)},
        {"alarms, device offline", YdAlarmLogTable::searchStatement(nullptr, oneDevice, 38, kStart, kEnd)},
        {"alarms, one channel type", YdAlarmLogTable::searchStatement(nullptr, oneDevice, 5, kStart, kEnd)},
        {"operations, one channel type", YdOperationLogTable::searchStatement(nullptr, oneDevice, 5, kStart, kEnd)},
        {"operations, every type",
         YdOperationLogTable::searchStatement(nullptr, oneDevice, OperationLogAllTypes, kStart, kEnd)},
    };
    const auto check = [&](const char *database) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(database) + ": " + c.what);
            const QString all = plan(c.statement).join(QLatin1Char('\n'));
            EXPECT_TRUE(all.contains(QStringLiteral("(GroupID=? AND HappenTime>? AND HappenTime<?)"))) << all.toStdString();
            EXPECT_FALSE(all.contains(QStringLiteral("SCAN TABLE"))) << all.toStdString();
        }
    };
    check("template");

    exec(QStringLiteral("DROP INDEX IF EXISTS TAlarmLogGroupTime"));
    exec(QStringLiteral("DROP INDEX IF EXISTS TOperationLogGroupTime"));
    bool added = false;
    ydlogsql::alarmConnection()->sendSql([&](ydDataBase *db) {
        QSqlQuery q(db->database());
        added = ydlogsql::addSearchIndexes(q) && ydlogsql::addSearchIndexes(q); // twice: a later start keeps them
    });
    EXPECT_TRUE(added);
    check("older database");

    // The rows found are the same as before.
    addAlarm(this, 1, 41, 4105, 25, at(2));
    addAlarm(this, 1, 42, 4205, 25, at(3));
    addAlarm(this, 1, 41, 4107, 5, at(4));
    flush();
    LogSink sink;
    YdAlarmLogTable().searchLogs(nullptr, oneDevice, AlarmLogAllTypes, kStart, kEnd, &sink);
    EXPECT_EQ(times(sink.next()), (QStringList{at(4), at(2)}));
    addAlarm(this, 1, 41, 4109, 5, at(5));
    addAlarm(this, 1, 42, 4209, 5, at(6)); // another device's channel
    addAlarm(this, 1, 41, 4108, 6, at(7)); // another type
    flush();
    YdAlarmLogTable().searchLogs(nullptr, oneDevice, 5, kStart, kEnd, &sink);
    EXPECT_EQ(times(sink.next()), (QStringList{at(5), at(4)}));
}
