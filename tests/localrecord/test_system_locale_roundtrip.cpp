// What one start writes under a Persian system locale, the next start reads
// under an English one: the day tables, the login times, the record index,
// the holidays and the record file names keep Western digits whatever the
// computer's locale. Qt reads the system's locale from the environment when
// the application starts, so each side runs in a child process of this test,
// started with its own LC_ALL.
#include "databasewrap.h"
#include "date_text.h"
#include "dbevents.h"
#include "dbhooks.h"
#include "localfilenames.h"
#include "localrecord_fixture.h"
#include "ydattendanceconfigtable.h"
#include "ydequipmenttable.h"
#include "ydlocalalarmtable.h"
#include "ydlocalrecordfileinfotable.h"
#include "ydusertable.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>

#include <clocale>
#include <memory>

namespace {

constexpr const char *kStepVar = "ZEZ_LOCALE_ROUNDTRIP_STEP";
constexpr const char *kDirVar = "ZEZ_LOCALE_ROUNDTRIP_DIR";
const QDateTime kMoment(QDate(2024, 10, 1), QTime(8, 30, 0));
constexpr qint64 kChannel = 7;
constexpr int kAlarmType = 3;

// Counts the search answers posted to it.
class CountingSink : public QObject {
public:
    int count = 0;

protected:
    void customEvent(QEvent *) override { ++count; }
};

// Collects the day marks answered to it.
class MarksSink : public QObject {
public:
    QList<QList<localflag>> got;

protected:
    void customEvent(QEvent *e) override
    {
        if (auto *d = dynamic_cast<QLocalPbDataEvent *>(e))
            got << d->payload.value<QList<localflag>>();
    }
};

class SystemLocaleRoundTrip : public lrtest::LocalRecordTest {
protected:
    void SetUp() override
    {
        LocalRecordTest::SetUp();
        shared = qEnvironmentVariable(kDirVar);
        if (shared.isEmpty())
            return;
        // Recordings go to the folder both sides share.
        set(settings()->fileVideo, shared + QStringLiteral("/vid"));
        DataBaseWrap::setDatabaseKey("TestKey0123456789abc");
        YdEquipmentTable::setApplicationKey("0123456789abcdef");
        DbHooks::get() = DbHooks();
        DbHooks::get().now = [] { return kMoment; };
        YdLocalRecordFileInfoTable::forgetLastCreatedTable();
    }
    void TearDown() override
    {
        for (const char *c : {"Local", "base"})
            DataBaseWrap::release(QLatin1String(c));
        DbHooks::get() = DbHooks();
        YdLocalRecordFileInfoTable::forgetLastCreatedTable();
        LocalRecordTest::TearDown();
    }
    // The database in the shared folder, from the template on the first side.
    void open(const char *connection, const char *file, bool copy)
    {
        const QString target = shared + QLatin1Char('/') + QLatin1String(file);
        if (copy) {
            const QString tpl = yd::test::binDir() + QStringLiteral("/sqldatabase/") + QLatin1String(file);
            ASSERT_TRUE(QFile::copy(tpl, target)) << tpl.toStdString();
            QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
        DataBaseWrap *w = DataBaseWrap::instance(QLatin1String(connection));
        w->setCreateKey(QLatin1String(connection) == QLatin1String("base"));
        w->open(target);
    }
    QStringList column(const char *connection, const QString &sql)
    {
        QStringList out;
        DataBaseWrap::instance(QLatin1String(connection))->sendSql([&](ydDataBase *db) {
            QSqlQuery q(db->database());
            if (q.exec(sql))
                while (q.next())
                    out << q.value(0).toString();
        });
        return out;
    }
    YdLocalRecordFileRecord *recording(const QString &path) const
    {
        auto *r = new YdLocalRecordFileRecord;
        r->ChannelId = kChannel;
        r->GroupDevId = 9;
        r->AlarmType = kAlarmType;
        r->filePath = path;
        r->StartTime = r->SaveStartTime = kMoment;
        r->EndTime = kMoment.addSecs(60);
        return r;
    }
    void write();
    void readBack();
    void readMarks();
    void readIndex();
    void readUsers();
    void readHolidays();
    void readRecordFile();

    QString shared;
};

YdAttendanceHoliday octoberHoliday()
{
    YdAttendanceHoliday h;
    h.holiday = QStringLiteral("oct");
    h.date = kMoment.date();
    h.days = 7;
    h.holidayType = 1;
    return h;
}

void SystemLocaleRoundTrip::write()
{
    open("Local", "Local.db", true);
    open("base", "base.db", true);

    const LocalFileChannel channel{quint64(kChannel), QStringLiteral("dev"), QStringLiteral("cam"), 0};
    const QString path = makeRecordFilePath(kMoment, channel, localfile::LiveRecord, false);
    ASSERT_FALSE(path.isEmpty());
    QFile video(path);
    ASSERT_TRUE(video.open(QIODevice::WriteOnly)) << path.toStdString();
    video.write("video");
    video.close();
    QFile note(shared + QStringLiteral("/record-path.txt"));
    ASSERT_TRUE(note.open(QIODevice::WriteOnly));
    note.write(path.toUtf8());
    note.close();

    YdLocalAlarmRecordFileInfoTable alarms;
    std::unique_ptr<YdLocalRecordFileRecord> alarm(recording(path));
    ASSERT_TRUE(alarms.insertRecord(alarm.get()));
    YdLocalManualRecordFileInfoTable manual;
    std::unique_ptr<YdLocalRecordFileRecord> kept(recording(path));
    ASSERT_TRUE(manual.insertRecord(kept.get()));

    YdLocalAlarmTable marks;
    marks.markDay(kMoment.date(), kChannel, kAlarmType, 1);

    YdUser user;
    user.Name = QStringLiteral("op");
    user.Type = 1;
    user.Password = QStringLiteral("stored-op");
    ASSERT_TRUE(YdUserTable().insertUser(&user));
    std::unique_ptr<YdUser> logged(
        YdUserTable().recordLogin(QStringLiteral("op"), QStringLiteral("stored-op"), false, false));
    ASSERT_NE(logged, nullptr);

    ASSERT_TRUE(ydAttendanceConfigTable().setHolidays({octoberHoliday()}));
    // The day mark is written by the worker: a query behind it waits for it.
    EXPECT_FALSE(column("Local", QStringLiteral("SELECT name FROM sqlite_master")).isEmpty());
}

void SystemLocaleRoundTrip::readBack()
{
    open("Local", "Local.db", false);
    open("base", "base.db", false);
    // Each part stops at its own first failed assertion only.
    readMarks();
    readIndex();
    readUsers();
    readHolidays();
    readRecordFile();
}

void SystemLocaleRoundTrip::readMarks()
{
    // Day marks: the month table is found by its name.
    EXPECT_TRUE(column("Local", QStringLiteral("SELECT name FROM sqlite_master WHERE name LIKE 'TLocalAlarm2%'"))
                    .contains(QStringLiteral("TLocalAlarm202410")));
    MarksSink sink;
    YdLocalAlarmTable marks;
    marks.queryMonth(kMoment.date(), kChannel, &sink);
    ASSERT_TRUE(yd::test::waitUntil([&] { return !sink.got.isEmpty(); }));
    ASSERT_EQ(sink.got[0].size(), 31);
    EXPECT_TRUE(sink.got[0][0].testBit(1, kAlarmType));
}

void SystemLocaleRoundTrip::readIndex()
{
    // The record index: the day table of the file's folder and both times.
    const QStringList times = column(
        "Local", QStringLiteral("SELECT StartTime||'|'||EndTime FROM TLocalAlarmRecordFileInfo_20241001"));
    EXPECT_EQ(times, QStringList{QStringLiteral("20241001 08:30:00|20241001 08:31:00")});
    YdLocalAlarmRecordFileInfoTable alarms;
    QList<YdLocalRecordFileRecord *> found;
    CountingSink results;
    ASSERT_TRUE(
        alarms.searchFiles({kAlarmType}, kChannel, kMoment.addSecs(-60), kMoment.addSecs(60), &results, &found));
    ASSERT_TRUE(yd::test::waitUntil([&] { return results.count > 0; }));
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0]->StartTime, kMoment);
    EXPECT_EQ(found[0]->EndTime, kMoment.addSecs(60));
    qDeleteAll(found);
    found.clear();
    YdLocalManualRecordFileInfoTable manual;
    manual.searchFilesByDates(&found, kChannel, kMoment.date(), kMoment.date());
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0]->StartTime, kMoment);
    qDeleteAll(found);
}

void SystemLocaleRoundTrip::readUsers()
{
    // Login times sort as times: a later login made here comes first.
    YdUser later;
    later.Name = QStringLiteral("later");
    later.Type = 1;
    later.Password = QStringLiteral("stored-later");
    later.LastLoginTime = QStringLiteral("2024-10-02 09:00:00");
    ASSERT_TRUE(YdUserTable().insertUser(&later));
    EXPECT_EQ(YdUserTable().getUserNamesByLastLogin(), (QStringList{QStringLiteral("later"), QStringLiteral("op")}));
    std::unique_ptr<YdUser> op(YdUserTable().getUserByName(QStringLiteral("op")));
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->LastLoginTime, QStringLiteral("2024-10-01 08:30:00"));
}

void SystemLocaleRoundTrip::readHolidays()
{
    // Holidays: the stored date and the days it covers.
    EXPECT_EQ(column("base", QStringLiteral("SELECT Date FROM TAttendanceHolidaySetting")),
              QStringList{QStringLiteral("2024-10-01")});
    ydAttendanceConfigTable holidays;
    ASSERT_EQ(holidays.holidays().size(), 1);
    EXPECT_EQ(holidays.holidays()[0].date, kMoment.date());
    EXPECT_EQ(holidays.findHoliday(QDate(2024, 10, 3)).holiday, QStringLiteral("oct"));
}

void SystemLocaleRoundTrip::readRecordFile()
{
    // The record file: found where this side looks for it, its time read back.
    const QRegularExpression westernOnly(QStringLiteral("^[\\x20-\\x7e]*$"));
    QFile note(shared + QStringLiteral("/record-path.txt"));
    ASSERT_TRUE(note.open(QIODevice::ReadOnly));
    const QString path = QString::fromUtf8(note.readAll());
    EXPECT_TRUE(westernOnly.match(QFileInfo(path).fileName()).hasMatch()) << path.toStdString();
    EXPECT_EQ(QFileInfo(path).dir().dirName(), QStringLiteral("20241001"));
    EXPECT_EQ(yddb::alarmTableForPath(path), QStringLiteral("TLocalAlarmRecordFileInfo_20241001"));
    EXPECT_TRUE(fileInfoText(path).contains(QStringLiteral("Time:2024-10-01 08:30:00")))
        << fileInfoText(path).toStdString();
    EXPECT_EQ(QFileInfo(path).completeBaseName().section(QLatin1Char('_'), -1), QStringLiteral("20241001083000"));
}

TEST_F(SystemLocaleRoundTrip, WrittenUnderPersianReadUnderEnglish)
{
    const QByteArray step = qgetenv(kStepVar);
    if (step == "write") {
        write();
        return;
    }
    if (step == "read") {
        readBack();
        return;
    }
    yd::test::TempDir folder;
    const struct {
        const char *step, *locale;
    } sides[] = {{"write", "fa_IR.UTF-8"}, {"read", "en_US.UTF-8"}};
    for (const auto &side : sides) {
        // The setup script makes these locales; without them the C library
        // would not switch and the test would show nothing.
        ASSERT_NE(std::setlocale(LC_ALL, side.locale), nullptr) << side.locale << " is missing: run scripts/setup.sh";
        std::setlocale(LC_ALL, "");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LC_ALL"), QLatin1String(side.locale));
        env.insert(QStringLiteral("LANG"), QLatin1String(side.locale));
        env.insert(QLatin1String(kStepVar), QLatin1String(side.step));
        env.insert(QLatin1String(kDirVar), folder.path());
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=SystemLocaleRoundTrip.WrittenUnderPersianReadUnderEnglish")});
        ASSERT_TRUE(child.waitForFinished(60000)); // a guard against a hang, not a wait
        const QByteArray out = child.readAll();
        ASSERT_EQ(child.exitStatus(), QProcess::NormalExit) << side.step << "\n" << out.constData();
        ASSERT_EQ(child.exitCode(), 0) << side.step << " under " << side.locale << "\n" << out.constData();
        EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.constData();
    }
}

} // namespace
