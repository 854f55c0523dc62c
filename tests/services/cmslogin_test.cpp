/*
 * Drives YdUserForCMSLoginTable::removeUser on a database opened through the SQLITECIPHER driver.
 * The runner handed to the table executes each job inline on the test's connection, so the
 * deletions are finished before the remaining names are read back.
 */
#include "sqlcipherdriver.h"
#include "yduserforcmslogintable.h"

#include "test_support.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>
#include <gtest/gtest.h>

namespace {

// Runs the job at once on the test's own connection (the database worker
// does the same on its thread).
TEST(SavedCmsUsers, RemovesExactlyTheNameGiven)
{
    SqlCipherDriver::registerDriver();
    yd::test::TempDir dir;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("SQLITECIPHER", "cmsusers");
        db.setDatabaseName(dir.file("base.db"));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("CREATE TABLE TUserForCMSLogin(Name TEXT, Password TEXT)"));
        for (const char *n : {"alice", "o'brien", "x\" OR 1=1 --", "bob"})
            q.exec(QString("INSERT INTO TUserForCMSLogin VALUES('%1','')").arg(QString(n).replace("'", "''")));
        int posted = 0;
        YdUserForCMSLoginTable table([&](std::function<void(QSqlDatabase &)> job, bool wait) {
            EXPECT_FALSE(wait) << "removal does not wait";
            ++posted;
            job(db);
        });
        table.removeUser("o'brien");
        table.removeUser("x\" OR 1=1 --");
        // No row has this name, yet a job is still posted: the count reaches 3 while two rows go.
        table.removeUser("nobody");
        EXPECT_EQ(posted, 3);
        QSqlQuery left(db);
        ASSERT_TRUE(left.exec("SELECT Name FROM TUserForCMSLogin ORDER BY Name"));
        QStringList names;
        while (left.next())
            names << left.value(0).toString();
        EXPECT_EQ(names, (QStringList{"alice", "bob"}));
        db.close();
    }
    // Qt wants no live handle or query when a connection is removed, hence the inner scope above.
    QSqlDatabase::removeDatabase("cmsusers");
}

} // namespace
