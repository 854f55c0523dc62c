// Schema upgrades on databases of older releases and the one-time copy of
// the older brand's database.
#include "db_fixture.h"
#include "dbupgrade.h"
#include "ydequipmenttable.h"
#include "ydgroupchtable.h"
#include "ydusertable.h"

#include <QSqlQuery>

using namespace dbtest;

namespace {
class UpgradeTest : public DbTest {
protected:
    QStringList columns(const QString &conn, const QString &table)
    {
        QStringList cols;
        DataBaseWrap::instance(conn)->sendSql([&](ydDataBase *db) {
            QSqlQuery q(db->database());
            q.exec(QString("PRAGMA table_info(%1)").arg(table));
            while (q.next())
                cols << q.value(1).toString();
        });
        return cols;
    }
};
} // namespace

TEST_F(UpgradeTest, OldMainDatabaseGetsEveryLaterColumnWithItsDefault)
{
    const QString path = dir.file("base.db");
    buildFixture(fixtureSql("old_base.sql"), path);
    openFile("base", path, true); // encrypted on this first open
    ASSERT_TRUE(yddb::upgradeBaseDatabase());
    struct Case {
        const char *sql;
        QVariant expect;
    };
    const Case cases[] = {
        {"SELECT group_concat(AnalogNum) FROM TDevice", "0,0"},
        {"SELECT group_concat(WebPort) FROM TDevice", "80,80"},
        {"SELECT group_concat(MediaPort) FROM TDevice", "9000,9000"},
        {"SELECT group_concat(EnableHttpCheck) FROM TDevice", "1,1"},
        {"SELECT group_concat(LoginPortType) FROM TDevice", "3,3"},
        {"SELECT group_concat(CheckSelPortType) FROM TDevice", "0,0"},
        {"SELECT group_concat(AutoLogin) FROM TDevice", "0,0"},
        {"SELECT group_concat(AllowBasicAuth) FROM TDevice", "0,0"},
        {"SELECT count(Version) FROM TDevice", "0"},
        {"SELECT HasRecord FROM TGroupChannel", "1"},
        {"SELECT PreviewFishEyeMode||PlayBackEyeMode||LocalPlayBackEyeMode FROM TGroupChannel", "414141"},
        {"SELECT group_concat(GroupType) FROM TGroup WHERE Name <> 'customgroup'", "1,1,1"},
        {"SELECT group_concat(Path, ' ') FROM (SELECT Path FROM TGroup WHERE ID < 4 ORDER BY ID)", "/1/ /1/2/ /1/2/3/"},
        {"SELECT GroupType FROM TGroup WHERE Name = 'customgroup'", "10"},
        {"SELECT AISearchOP+DataAnalyzeOP+TopologyOP+AttendanceOP+AISceneOP+AIConfigOP+ChangePwdOP+UploadCloudOP FROM TUser", "8"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(scalar("base", c.sql).toString(), c.expect.toString()) << c.sql;

    // Groups added after the upgrade get their Path too.
    ASSERT_TRUE(execOn("base", "INSERT INTO TGroup(Name, parentID) VALUES('new', 3)"));
    EXPECT_EQ(scalar("base", "SELECT Path FROM TGroup WHERE Name = 'new'").toString(),
              QString("/1/2/3/%1/").arg(scalar("base", "SELECT ID FROM TGroup WHERE Name = 'new'").toInt()));
    // A second run changes nothing.
    ASSERT_TRUE(execOn("base", "UPDATE TDevice SET WebPort = 8080"));
    const QStringList before = columns("base", "TDevice");
    ASSERT_TRUE(yddb::upgradeBaseDatabase());
    EXPECT_EQ(columns("base", "TDevice"), before);
    EXPECT_EQ(scalar("base", "SELECT group_concat(WebPort) FROM TDevice").toString(), QStringLiteral("8080,8080"));
    EXPECT_EQ(scalar("base", "SELECT count(*) FROM TGroup WHERE Name = 'customgroup'").toInt(), 1);
}

// The upgrades' column probes ask for no row. The driver keeps every row a
// select gives, so a probe that selected the column read the whole table at
// every start (2,500 alarm-settings rows at 500 devices; the local record
// indexes grow with every recording).
TEST_F(UpgradeTest, AColumnProbeAnswersWithoutReadingTheTable)
{
    openFile("base", dir.file("probe.db"), true);
    ASSERT_TRUE(execOn("base", "CREATE TABLE T(A INTEGER, B TEXT)"));
    ASSERT_TRUE(execOn("base", "INSERT INTO T VALUES(1, 'x'), (2, 'y')"));
    const struct {
        const char *table, *column;
        bool has;
    } cases[] = {{"T", "A", true}, {"T", "B", true}, {"T", "C", false}, {"U", "A", false}};
    DataBaseWrap::instance("base")->sendSql([&](ydDataBase *db) {
        QSqlQuery q(db->database());
        for (const auto &c : cases) {
            EXPECT_EQ(yddb::hasColumn(q, c.table, c.column), c.has) << c.table << "." << c.column;
            EXPECT_FALSE(q.next()) << "a row was read for " << c.table << "." << c.column;
        }
    });
}

TEST_F(UpgradeTest, CurrentTemplateIsLeftUnchangedAndGroupTwoIsRepaired)
{
    openFromTemplate("base", "base.db");
    ASSERT_TRUE(execOn("base", "UPDATE TGroup SET GroupType = 1 WHERE ID = 2"));
    const QStringList before = columns("base", "TDevice") + columns("base", "TUser") + columns("base", "TGroupChannel");
    ASSERT_TRUE(yddb::upgradeBaseDatabase());
    EXPECT_EQ(columns("base", "TDevice") + columns("base", "TUser") + columns("base", "TGroupChannel"), before);
    EXPECT_EQ(scalar("base", "SELECT GroupType FROM TGroup WHERE ID = 2").toInt(), 10);
}

TEST_F(UpgradeTest, OldLocalIndexesGetSaveTimesAndLock)
{
    const QString path = dir.file("Local.db");
    buildFixture(fixtureSql("old_local.sql"), path);
    openFile("Local", path);
    ASSERT_TRUE(yddb::upgradeLocalRecordTables());
    EXPECT_EQ(scalar("Local", "SELECT SaveStartTime||'|'||SaveTime||'|'||Lock FROM TLocalAlarmRecordFileInfo").toString(),
              QStringLiteral("||1"));
    EXPECT_EQ(scalar("Local", "SELECT SaveStartTime||'|'||SaveTime FROM TLocalManualRecordFileInfo").toString(), QStringLiteral("|"));
    EXPECT_FALSE(columns("Local", "TLocalManualRecordFileInfo").contains("Lock"));
}

TEST_F(UpgradeTest, OlderBrandDatabaseIsTakenOverWithItsIds)
{
    openFromTemplate("base", "base.db");
    const QString old = dir.file("koral security.db");
    buildFixture(fixtureSql("koral_security.sql"), old);
    openFile("koral security", old);
    // Credentials as the older installation's cipher wrote them under this key.
    const QString user = "BBMK1+fEXSJUE6EtWgzthgubFdpLRKD1FR3PxMAfNdU=", pass = "hT7F2kiUDIa2Wb8xgZr4DgubFdpLRKD1FR3PxMAfNdU=";
    ASSERT_TRUE(execOn("koral security", QString("UPDATE TDevice SET User='%1', Password='%2' WHERE ID=11").arg(user, pass)));
    // The new installation already holds a user with ID 7: that old user is dropped.
    ASSERT_TRUE(execOn("base", "INSERT INTO TUser(ID, Name, Password, Type) VALUES(7, 'taken', 'p', 1)"));

    yddb::MigrationResult r = yddb::migrateOlderBrandDatabase();
    ASSERT_EQ(r.users.size(), 1);
    EXPECT_EQ(r.users[0]->Name, QStringLiteral("admin"));
    EXPECT_TRUE(r.users[0]->UploadCloudOP);
    EXPECT_EQ(r.groupIdForOld2, 6u);
    EXPECT_EQ(scalar("base", "SELECT Name FROM TGroup WHERE ID = 6").toString(), QStringLiteral("custom"));
    EXPECT_EQ(scalar("base", "SELECT parentID FROM TGroup WHERE ID = 5").toInt(), 6) << "with its old parent group";
    EXPECT_EQ(scalar("base", "SELECT Name FROM TGroup WHERE ID = 1").toString(), QStringLiteral("root")); // never migrated
    EXPECT_EQ(scalar("base", "SELECT GroupID FROM TDevice WHERE ID = 11").toInt(), 6);
    EXPECT_EQ(scalar("base", "SELECT GroupID FROM TDevice WHERE ID = 12").toInt(), 5);
    EXPECT_EQ(scalar("base", "SELECT P2PID FROM TDevice WHERE ID = 12").toString(), QStringLiteral("CLOUD123"));
    // Taken over whole, and kept in the sealed form from then on.
    const QString migrated = scalar("base", "SELECT Password FROM TDevice WHERE ID = 11").toString();
    EXPECT_FALSE(YdEquipmentTable::isEarlierCredentialForm(migrated)) << migrated.toStdString();
    EXPECT_EQ(YdEquipmentTable::decryptCredential(migrated), "Cam-pw-77");
    EXPECT_EQ(YdEquipmentTable::decryptCredential(scalar("base", "SELECT User FROM TDevice WHERE ID = 11").toString()),
              "admin");
    ASSERT_EQ(r.channels.size(), 2);
    EXPECT_EQ(scalar("base", "SELECT GroupID FROM TGroupChannel WHERE ID = 21").toInt(), 6);
    EXPECT_EQ(scalar("base", "SELECT GroupID FROM TGroupChannel WHERE ID = 22").toInt(), 5);
    EXPECT_EQ(scalar("base", "SELECT count(*) FROM TUser WHERE ID = 1 AND Name = 'admin' AND LoginTimes = 5").toInt(), 1);
    qDeleteAll(r.users);
    qDeleteAll(r.channels);
}

// The board scenes: a database made before them gets the table, one made
// before the span columns gets them with their defaults, the rows kept.
TEST_F(UpgradeTest, AttendanceScenesGetTheTableAndTheSpanColumns)
{
    openFromTemplate("base", "base.db");
    const QStringList current = columns("base", "TAttendanceScene");
    ASSERT_TRUE(current.contains("IndexTime"));

    ASSERT_TRUE(execOn("base", "DROP TABLE TAttendanceScene"));
    ASSERT_TRUE(yddb::upgradeBaseDatabase());
    EXPECT_EQ(columns("base", "TAttendanceScene"), current);

    ASSERT_TRUE(execOn("base", "DROP TABLE TAttendanceScene"));
    ASSERT_TRUE(execOn("base", "CREATE TABLE TAttendanceScene(ID INTEGER PRIMARY KEY AUTOINCREMENT, DeviceID INTEGER, "
                               "ThemeName TEXT, GroupIDList TEXT, ChannelIDList TEXT)"));
    ASSERT_TRUE(execOn("base", "INSERT INTO TAttendanceScene(DeviceID, ThemeName, ChannelIDList) VALUES(5, 'hall', '0-2')"));
    ASSERT_TRUE(yddb::upgradeBaseDatabase());
    EXPECT_EQ(columns("base", "TAttendanceScene"), current);
    EXPECT_EQ(scalar("base", "SELECT ChannelIDList||'|'||Type||'|'||StartTime||'|'||EndTime||'|'||IndexTime "
                             "FROM TAttendanceScene WHERE DeviceID = 5").toString(),
              QStringLiteral("0-2|1|||0"));
    // A second run changes nothing.
    ASSERT_TRUE(yddb::upgradeBaseDatabase());
    EXPECT_EQ(columns("base", "TAttendanceScene"), current);
}
