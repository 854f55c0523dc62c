// Devices logged into from the login window before.

#include "login_fixture.h"
#include "yddevforcmslogin.h"
#include "ydequipmenttable.h"

#include <QSqlQuery>

using namespace logintest;

namespace {

// The application key has to be set before a password is written or read, because the stored form
// depends on it. It is a fixed key so that a text sealed by the earlier cipher can stand in a test
// as a constant.
class RecentLoginsTest : public LoginTest {
protected:
    void SetUp() override
    {
        LoginTest::SetUp();
        YdEquipmentTable::setApplicationKey("0123456789abcdef");
    }
    // The caller gets a plain pointer, and addLogin() keeps that very object and not a copy. The
    // test can therefore go on changing the entry through its pointer and then pass it to
    // updateLogin().
    static YdDevForCMSLogin *entry(const QString &ip, int port, const QString &pwd, bool remember)
    {
        auto *e = new YdDevForCMSLogin;
        e->m_ip = ip;
        e->m_port = port;
        e->m_user = QStringLiteral("admin");
        e->m_password = pwd;
        e->m_rememberPwd = remember;
        return e;
    }
};

} // namespace

TEST_F(RecentLoginsTest, AddressAndPortTellEntriesApartAndSurviveARestart)
{
    {
        YdDevForCMSLogins list;
        auto *a = entry(QStringLiteral("10.0.0.5"), 80, QStringLiteral("pw-one"), true);
        a->m_realPort = 8000;
        a->m_webPort = 80;
        a->m_mediaPort = 9000;
        a->m_loginPortType = 2;
        ASSERT_TRUE(list.addLogin(a));
        ASSERT_TRUE(list.addLogin(entry(QStringLiteral("10.0.0.5"), 81, QStringLiteral("pw-two"), false)));
        // The value -9 is none of those expected from the list, so an output that still holds it
        // was surely not written.
        int real = -9, type = -9, web = -9, media = -9;
        EXPECT_TRUE(list.findByAddress(QStringLiteral("10.0.0.5"), 80, &real, &type, &web, &media));
        EXPECT_EQ(real, 8000);
        EXPECT_EQ(type, 2);
        EXPECT_EQ(list.current(), a);
        real = -9;
        EXPECT_FALSE(list.findByAddress(QStringLiteral("10.0.0.5"), 82, &real, &type, &web, &media));
        EXPECT_EQ(real, -9) << "outputs untouched";
        list.resetPorts(QStringLiteral("10.0.0.6"), 80); // no match: nothing changes
        EXPECT_EQ(a->m_realPort, 8000);
        list.resetPorts(QStringLiteral("10.0.0.5"), 80);
        EXPECT_EQ(a->m_realPort, -1);
        EXPECT_EQ(a->m_loginPortType, 3);
        // The order matters: first the marks of earlier logins are cleared, then this entry is
        // written with its own mark. The list read later finds the mark set, so clearing must not
        // undo the flag already set on the object.
        a->m_lastLogin = true;
        EXPECT_TRUE(list.clearLastLogin());
        EXPECT_TRUE(list.updateLogin(a));
    }
    // Passwords are kept encoded, and only when they are to be remembered.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM TDevForCMSLogin WHERE Password LIKE '%pw-%'")).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Password FROM TDevForCMSLogin WHERE Port = 81")).toString(), QString());
    // The first list ended with the block above, so this one has only the database to read from,
    // as after a restart.
    YdDevForCMSLogins again;
    ASSERT_EQ(again.entries().size(), 2);
    EXPECT_EQ(again.entries()[0]->m_password, QStringLiteral("pw-one"));
    EXPECT_EQ(again.entries()[0]->m_realPort, -1);
    EXPECT_TRUE(again.entries()[0]->m_lastLogin);
    EXPECT_TRUE(again.entries()[1]->m_password.isEmpty());
    again.removeLogin(again.entries()[1]->m_id);
    EXPECT_EQ(again.entries().size(), 1);
    // An empty job lets database work already queued by the removal finish before the rows are
    // counted.
    yddb::baseDb()->sendSql([](ydDataBase *) {});
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM TDevForCMSLogin")).toInt(), 1);
}

TEST_F(RecentLoginsTest, OlderTableIsUpgradedOnceAndClearPasswordsAreRead)
{
    ASSERT_TRUE(exec(QStringLiteral("DROP TABLE TDevForCMSLogin")));
    ASSERT_TRUE(exec(QStringLiteral("CREATE TABLE TDevForCMSLogin(ID INTEGER PRIMARY KEY AUTOINCREMENT, IP TEXT, Port "
                                    "INTEGER, User TEXT, Password TEXT, RemeberPwd INTEGER, LastLogin INTEGER)")));
    ASSERT_TRUE(exec(QStringLiteral("INSERT INTO TDevForCMSLogin(IP, Port, User, Password, RemeberPwd, LastLogin) "
                                    "VALUES('old.example', 37777, 'admin', 'clear-old', 1, 1)")));
    int before = 0;
    yddb::baseDb()->sendSql([&](ydDataBase *db) {
        QSqlQuery q(db->database());
        q.exec(QStringLiteral("PRAGMA table_info(TDevForCMSLogin)"));
        while (q.next())
            ++before;
    });
    // The upgrade runs twice because it has to be harmless on a table already upgraded. The first
    // run adds five columns, 7 + 5 = 12, and the second must add none.
    for (int run = 0; run < 2; ++run)
        yddb::baseDb()->sendSql([](ydDataBase *db) {
            QSqlQuery q(db->database());
            YdDevForCMSLoginTable::upgradeSchema(q);
        });
    int after = 0;
    yddb::baseDb()->sendSql([&](ydDataBase *db) {
        QSqlQuery q(db->database());
        q.exec(QStringLiteral("PRAGMA table_info(TDevForCMSLogin)"));
        while (q.next())
            ++after;
    });
    EXPECT_EQ(before, 7);
    EXPECT_EQ(after, 12);
    YdDevForCMSLogins list;
    ASSERT_EQ(list.entries().size(), 1);
    EXPECT_EQ(list.entries()[0]->m_password, QStringLiteral("clear-old"));
    EXPECT_EQ(list.entries()[0]->m_loginPortType, 0) << "added column reads 0 until written";
}

// A remembered password reads in each form it was kept in: the sealed one,
// the earlier cipher's (kept as it wrote it under this key) and clear text
// of older versions; a changed sealed one gives no password, not garbage.
TEST_F(RecentLoginsTest, ARememberedPasswordReadsInEachFormItWasKeptIn)
{
    // One changed character must be noticed. The result has to be an empty password, and the
    // damaged text must not be mistaken for an old clear one and returned as it stands. The choice
    // between A and B guarantees a real change.
    QString changed = YdEquipmentTable::encryptCredential("pw-sealed");
    changed[5] = changed[5] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    const struct {
        const char *what;
        QString column;
        QString password;
    } cases[] = {
        {"sealed", YdEquipmentTable::encryptCredential("pw-sealed"), "pw-sealed"},
        {"the earlier cipher", "hT7F2kiUDIa2Wb8xgZr4DgubFdpLRKD1FR3PxMAfNdU=", "Cam-pw-77"},
        {"clear text", "clear-old", "clear-old"},
        {"a changed sealed text", changed, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // readPassword() gets only the column's text, so it has to tell the forms apart by their
        // content; nothing else says which version wrote the row.
        EXPECT_EQ(YdDevForCMSLoginTable::readPassword(c.column), c.password);
    }
}
