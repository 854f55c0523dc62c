// Operator accounts in TUser.
#include "db_fixture.h"
#include "ydusertable.h"

using namespace dbtest;

namespace {
class UserTableTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        openFromTemplate("base", "base.db");
    }
    YdUser *make(const QString &name, int type, const QString &last)
    {
        auto *u = new YdUser;
        u->Name = name;
        u->Type = quint8(type);
        u->Password = "stored-" + name;
        u->LastLoginTime = last;
        kept << u;
        EXPECT_TRUE(YdUserTable().insertUser(u));
        return u;
    }
    void TearDown() override
    {
        qDeleteAll(kept);
        DbTest::TearDown();
    }
    QList<YdUser *> kept;
};
} // namespace

TEST_F(UserTableTest, EmptyTable)
{
    YdUserTable t;
    EXPECT_TRUE(t.getAllUsers().isEmpty());
    EXPECT_EQ(t.getAdminUser(), nullptr);
    EXPECT_EQ(t.countUsers(), 0);
}

TEST_F(UserTableTest, DefaultUserIsANormalUserWithEveryRight)
{
    YdUser *u = make("plain", 1, "");
    EXPECT_NE(u->ID, 0);
    EXPECT_EQ(scalar("base", "SELECT Type FROM TUser").toInt(), 1);
    const char *flags[] = {"DeviceOP", "GroupOP", "LogOP", "EmapOP", "LocalRecScheOP", "AlarmConfig", "GetReportOP",
                           "VehicleOP", "FaceOP", "AISearchOP", "DataAnalyzeOP", "TopologyOP", "AttendanceOP",
                           "AISceneOP", "AIConfigOP", "ChangePwdOP", "UploadCloudOP"};
    for (const char *f : flags)
        EXPECT_EQ(scalar("base", QString("SELECT %1 FROM TUser").arg(f)).toInt(), 1) << f;
}

TEST_F(UserTableTest, HostileNamesAreStoredFoundAndDeletedLikeOthers)
{
    const QStringList names = {"o'brien", "x; DROP TABLE TUser; --", "\"quoted\"", "admin' OR '1'='1"};
    for (const QString &n : names)
        make(n, 1, "");
    YdUserTable t;
    for (const QString &n : names) {
        YdUser *found = t.getUserByName(n);
        ASSERT_NE(found, nullptr) << n.toStdString();
        EXPECT_EQ(found->Name, n);
        delete found;
    }
    YdUser *none = t.getUserByNameAndPassword("admin' OR '1'='1", "wrong");
    EXPECT_EQ(none, nullptr);
    t.deleteUserByName(names[1]);
    EXPECT_EQ(t.countUsers(), names.size() - 1);
}

TEST_F(UserTableTest, LoginRecordingAndOrderByLastLogin)
{
    make("never", 1, "");
    make("old", 1, "2024-01-01 10:00:00");
    make("boss", 0, "2024-03-01 10:00:00");
    YdUserTable t;
    EXPECT_EQ(t.getUserNamesByLastLogin(), (QStringList{"boss", "old", "never"}));
    YdUser *admin = t.getAdminUser();
    ASSERT_NE(admin, nullptr);
    EXPECT_EQ(admin->Name, QStringLiteral("boss"));
    delete admin;

    YdUser *u = t.recordLogin("never", "stored-never", true, true);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->LoginTimes, 1);
    EXPECT_EQ(u->LastLoginPwd, u->Password);
    EXPECT_EQ(t.getUserNamesByLastLogin().first(), QStringLiteral("never"));
    // updateUser never changes the type.
    u->Type = 0;
    EXPECT_TRUE(t.updateUser(u));
    EXPECT_EQ(scalar("base", "SELECT Type FROM TUser WHERE Name='never'").toInt(), 1);
    // An account deleted meanwhile saves nothing, and the caller is told.
    YdUser gone(*u);
    gone.ID = 987654;
    EXPECT_FALSE(t.updateUser(&gone));
    delete u;
    EXPECT_EQ(t.recordLogin("never", "bad", false, false), nullptr);

    YdUser copy(*kept.first());
    EXPECT_EQ(copy.checkState, 0);
    EXPECT_EQ(copy.Name, kept.first()->Name);
}
