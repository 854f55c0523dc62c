// The services' jobs on the database library's "base" connection, against a
// real encrypted database file in a temporary folder.
#include "databasejobs.h"
#include "databasewrap.h"
#include "mailsettingsstore.h"
#include "sqlcipherdriver.h"
#include "storedpassword.h"
#include "yduserforcmslogintable.h"

#include "test_support.h"

#include <QFile>
#include <QSet>
#include <QSqlQuery>
#include <QThread>
#include <QVariant>
#include <gtest/gtest.h>

#include <memory>
#include <mutex>

namespace {

const QByteArray kKey = "TestKey0123456789abc";
const QByteArray kWrongKey = "WrongKey0123456789ab";

// Each test gets its own folder and database file, but the "base" connection and its key are
// reached through static DataBaseWrap calls and so outlive a test. openBase therefore replaces
// both, and TearDown clears both.
class DbJobs : public ::testing::Test {
protected:
    void SetUp() override
    {
        SqlCipherDriver::registerDriver();
        // This key belongs to the stored passwords and is separate from the database key that
        // openBase sets. The mail settings tests need it to seal the password column.
        ASSERT_TRUE(yd::storedpw::setAppKey(QByteArray(16, '\x5a')));
        path = dir.file("base.db");
    }
    void TearDown() override
    {
        // The connection is released here, before the dir member is destroyed and its folder with
        // it.
        DataBaseWrap::release("base");
        DataBaseWrap::setDatabaseKey(QByteArray());
    }
    // Releases first, so that the new key applies to a new connection, and sets the key before
    // open. The result of open is not checked: with a wrong key the tests look for the failure in
    // the jobs that follow.
    void openBase(const QByteArray &key)
    {
        DataBaseWrap::release("base");
        DataBaseWrap::setDatabaseKey(key);
        DataBaseWrap::instance("base")->open(path);
    }
    // Saved CMS-login names, read through the runner; empty when reading failed.
    QStringList names()
    {
        // The job fills this local by reference, which is sound because the call waits for it.
        // Waiting also places the read after jobs queued earlier.
        QStringList out;
        runner(
            [&](QSqlDatabase &db) {
                QSqlQuery q(db);
                if (q.exec("SELECT Name FROM TUserForCMSLogin ORDER BY Name"))
                    while (q.next())
                        out << q.value(0).toString();
            },
            true);
        return out;
    }
    yd::test::TempDir dir;
    QString path;
    // Made once per test, before the first openBase, and used again after the connection is
    // replaced. The tests rely on it reaching the "base" connection that is current at the call.
    DatabaseJobRunner runner = databaseJobRunner();
};

TEST_F(DbJobs, JobsRunInOrderOnTheConnectionThread)
{
    openBase(kKey);
    std::mutex lock;
    QList<int> order;
    QSet<QThread *> threads;
    bool open = false;
    QString driver;
    for (int i = 0; i < 10; ++i)
        runner(
            [&, i](QSqlDatabase &db) {
                // The loop counter is captured by value because a queued job may run after the
                // loop has moved on. The other locals are captured by reference and stay alive,
                // since the blocking job below runs after all ten.
                std::lock_guard<std::mutex> l(lock);
                order << i;
                threads << QThread::currentThread();
                open = db.isOpen();
                driver = db.driverName();
            },
            false);
    runner(
        [&](QSqlDatabase &) {
            std::lock_guard<std::mutex> l(lock);
            order << 100;
            threads << QThread::currentThread();
        },
        true);
    std::lock_guard<std::mutex> l(lock);
    EXPECT_EQ(order, (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 100})) << "a blocking job returns after it ran";
    // ASSERT rather than EXPECT, because the next line dereferences the first element and must not
    // do so on an empty set.
    ASSERT_EQ(threads.size(), 1);
    EXPECT_NE(*threads.begin(), QThread::currentThread());
    EXPECT_TRUE(open);
    EXPECT_EQ(driver, "SQLITECIPHER");
}

TEST_F(DbJobs, SavedCmsUserRemovalOnTheEncryptedFile)
{
    openBase(kKey);
    bool made = false;
    runner(
        [&](QSqlDatabase &db) {
            QSqlQuery q(db);
            made = q.exec("CREATE TABLE TUserForCMSLogin(Name TEXT, Password TEXT)");
            q.prepare("INSERT INTO TUserForCMSLogin VALUES(?, '')");
            for (const char *n : {"alice", "o'brien", "x\" OR 1=1 --", "bob"}) {
                q.addBindValue(QString(n));
                // exec stands first, so each insert runs even after an earlier one failed, while a
                // single failure keeps the flag false to the end.
                made = q.exec() && made;
            }
        },
        true);
    ASSERT_TRUE(made);
    {
        YdUserForCMSLoginTable table(runner);
        // "nobody" matches no row, and "%" shows that names are compared exactly: taken as a LIKE
        // pattern it would also remove alice and bob.
        for (const char *n : {"o'brien", "x\" OR 1=1 --", "nobody", "%"})
            table.removeUser(n);
    }
    // The removals are queued; the blocking read runs after them.
    EXPECT_EQ(names(), (QStringList{"alice", "bob"}));

    DataBaseWrap::release("base");
    // Read after the release, so the connection no longer holds the file. An unencrypted SQLite
    // file begins with the text looked for below.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_FALSE(f.read(16).startsWith("SQLite format 3")) << "the main database is encrypted on disk";
    f.close();

    struct Case {
        QByteArray key;
        QStringList expected;
    };
    // The wrong key comes first on purpose: the right key must still find both names afterwards,
    // so the failed attempt has not changed the file.
    const Case cases[] = {{kWrongKey, {}}, {kKey, {"alice", "bob"}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key.constData());
        openBase(c.key);
        EXPECT_EQ(names(), c.expected);
    }
}

TEST_F(DbJobs, MailSettingsThroughTheConnectionThread)
{
    openBase(kKey);
    SqlMailSettingsStore store(runner);
    struct Loaded {
        bool called = false, ok = false;
        MailInfo info;
        QThread *thread = nullptr;
    };
    auto load = [](SqlMailSettingsStore &from) {
        // Result and mutex are shared with the callback, which runs on another thread and may
        // arrive after the wait has given up. They must not live on this lambda's stack.
        auto got = std::make_shared<Loaded>();
        auto mutex = std::make_shared<std::mutex>();
        from.load([got, mutex](bool ok, MailInfo info) {
            std::lock_guard<std::mutex> l(*mutex);
            got->ok = ok;
            got->info = info;
            got->thread = QThread::currentThread();
            got->called = true;
        });
        EXPECT_TRUE(yd::test::waitUntil([&] {
            std::lock_guard<std::mutex> l(*mutex);
            return got->called;
        }));
        std::lock_guard<std::mutex> l(*mutex);
        return *got;
    };

    Loaded first = load(store);
    ASSERT_TRUE(first.ok) << "the table is made with its default row";
    EXPECT_NE(first.thread, QThread::currentThread());
    EXPECT_FALSE(first.info.enabled);
    EXPECT_EQ(first.info.port, 25);

    MailInfo saved;
    saved.enabled = true;
    saved.interval = 1;
    saved.encryption = 2;
    saved.port = 587;
    saved.server = "o'brien.example";
    saved.userName = "alarm";
    saved.password = "pa'ss\"word";
    saved.sender = "cam@site.test";
    // The empty middle address is kept as a slot of its own: the list read back must equal all
    // three entries, not two.
    saved.receivers = QStringList{"a@site.test", "", "c@site.test"};
    ASSERT_TRUE(store.save(saved));

    QString column;
    runner(
        [&](QSqlDatabase &db) {
            QSqlQuery q(db);
            if (q.exec("SELECT Password FROM EMailTable") && q.next())
                column = q.value(0).toString();
        },
        true);
    EXPECT_TRUE(yd::storedpw::isSealedForm(column)) << column.toStdString();
    EXPECT_FALSE(column.contains("pa'ss"));

    // Read back after the connection was closed and opened again.
    openBase(kKey);
    // A new store on a new connection, so the values can't come from what the first object
    // remembered.
    SqlMailSettingsStore again(runner);
    Loaded back = load(again);
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(back.info.enabled, saved.enabled);
    EXPECT_EQ(back.info.interval, saved.interval);
    EXPECT_EQ(back.info.encryption, saved.encryption);
    EXPECT_EQ(back.info.port, saved.port);
    EXPECT_EQ(back.info.server, saved.server);
    EXPECT_EQ(back.info.userName, saved.userName);
    EXPECT_EQ(back.info.password, saved.password);
    EXPECT_EQ(back.info.sender, saved.sender);
    EXPECT_EQ(back.info.receivers, saved.receivers);
}

// A connection that could not open (wrong key) or never ran reports failure
// to the store's callers instead of success or silence.
TEST_F(DbJobs, MailSettingsFailuresReachTheCaller)
{
    openBase(kKey);
    // Makes the table under the right key first, so the later failure comes from the key and not
    // from a table that was not yet there.
    bool made = false;
    runner(
        [&](QSqlDatabase &db) {
            MailInfo i;
            made = SqlMailSettingsStore::loadFrom(db, i);
        },
        true);
    ASSERT_TRUE(made);
    openBase(kWrongKey);
    SqlMailSettingsStore store(runner);
    std::mutex mutex;
    // loadOk starts as true, so the false expected below has to come from the callback.
    bool called = false, loadOk = true;
    store.load([&](bool ok, MailInfo) {
        std::lock_guard<std::mutex> l(mutex);
        loadOk = ok;
        called = true;
    });
    ASSERT_TRUE(yd::test::waitUntil([&] {
        std::lock_guard<std::mutex> l(mutex);
        return called;
    }));
    EXPECT_FALSE(loadOk);
    EXPECT_FALSE(store.save(MailInfo{}));

    DataBaseWrap::release("base");
    DataBaseWrap::setDatabaseKey(kKey);
    // Released and not opened again: save has to return false here instead of waiting for a job
    // that no thread would run.
    ASSERT_FALSE(DataBaseWrap::instance("base")->isRunning());
    EXPECT_FALSE(store.save(MailInfo{})) << "a connection that is not running saves nothing";
}

} // namespace
