// Connections with their worker threads: jobs, batches, release, failures.
#include "db_fixture.h"

#include <QSqlQuery>
#include <stdexcept>

using namespace dbtest;

namespace {
class WrapTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        openFile("w", dir.file("w.db"));
        ASSERT_TRUE(execOn("w", "CREATE TABLE t(a TEXT UNIQUE)"));
    }
    int rows() { return scalar("w", "SELECT count(*) FROM t").toInt(); }
};
} // namespace

TEST_F(WrapTest, BatchedStatementsCommitTogetherAndAFailingOneDoesNotStopTheRest)
{
    DataBaseWrap *w = DataBaseWrap::instance("w");
    w->msgSql("INSERT INTO t VALUES('a')");
    w->msgSqlList({"INSERT INTO t VALUES('b')", "INSERT INTO t VALUES('a')", "INSERT INTO nowhere VALUES(1)",
                   "INSERT INTO t VALUES('c')"});
    w->msgSqlBound("INSERT INTO t VALUES(?)", {QStringLiteral("it's'); DROP TABLE t; --")});
    EXPECT_EQ(rows(), 0); // nothing before the flush
    ASSERT_TRUE(w->sendSql(sqlCallback()));
    EXPECT_EQ(rows(), 4);
    EXPECT_EQ(scalar("w", "SELECT count(*) FROM t WHERE a LIKE 'it''s%'").toInt(), 1);
    EXPECT_FALSE(scalar("w", "SELECT sqlite_version()").isNull());
}

TEST_F(WrapTest, AThrowingJobRollsBackAndReportsFailure)
{
    DataBaseWrap *w = DataBaseWrap::instance("w");
    const bool ok = w->sendSql([](ydDataBase *db) {
        SqlTransaction t(db);
        db->exec("INSERT INTO t VALUES('half')");
        throw std::runtime_error("job broke");
    });
    EXPECT_FALSE(ok);
    EXPECT_EQ(rows(), 0);
    // A throwing job that began its own transaction without a guard.
    EXPECT_FALSE(w->sendSql([](ydDataBase *db) {
        db->exec("BEGIN IMMEDIATE");
        db->exec("INSERT INTO t VALUES('raw')");
        throw 42;
    }));
    EXPECT_EQ(rows(), 0);
    // The connection is usable afterwards, not stuck in a transaction.
    bool inTx = true;
    EXPECT_TRUE(w->sendSql([&](ydDataBase *db) { inTx = db->inTransaction(); }));
    EXPECT_FALSE(inTx);
    EXPECT_TRUE(execOn("w", "INSERT INTO t VALUES('after')"));
    EXPECT_EQ(rows(), 1);
}

TEST_F(WrapTest, GuardCommitsWhatSucceeded)
{
    EXPECT_TRUE(DataBaseWrap::instance("w")->sendSql([](ydDataBase *db) {
        SqlTransaction t(db);
        EXPECT_TRUE(t.began());
        db->exec("INSERT INTO t VALUES('x')");
        EXPECT_FALSE(db->exec("INSERT INTO t VALUES('x')"));
        db->exec("INSERT INTO t VALUES('y')");
    }));
    EXPECT_EQ(rows(), 2);
}

TEST_F(WrapTest, ReleaseWritesABatchQueuedJustBefore)
{
    DataBaseWrap::instance("w")->msgSql("INSERT INTO t VALUES('last')");
    DataBaseWrap::release("w");
    opened.removeAll("w");
    openFile("w", dir.file("w.db"));
    EXPECT_EQ(rows(), 1);
}

TEST_F(WrapTest, ReleaseOfUnknownNameIsHarmlessAndAReleasedNameStartsAfresh)
{
    DataBaseWrap::release("never-registered");
    DataBaseWrap::release("w");
    opened.removeAll("w");
    DataBaseWrap *fresh = DataBaseWrap::instance("w");
    EXPECT_FALSE(fresh->isRunning());
    // A blocking job on a connection that is not running fails at once
    // instead of waiting forever.
    EXPECT_FALSE(fresh->sendSql([](ydDataBase *) {}));
    DataBaseWrap::release("w");
}

TEST_F(DbTest, TheFlushTimerCommitsBatchesWithoutAFlushRequest)
{
    DataBaseWrap *w = DataBaseWrap::instance("t");
    w->setFlushInterval(10);
    openFile("t", dir.file("t.db"));
    ASSERT_TRUE(execOn("t", "CREATE TABLE t(a)"));
    w->msgSql("INSERT INTO t VALUES(1)");
    w->msgSqlBound("INSERT INTO t VALUES(?)", {2});
    EXPECT_TRUE(yd::test::waitUntil([&] { return scalar("t", "SELECT count(*) FROM t").toInt() == 2; }, 5000));
    w->msgSql("INSERT INTO t VALUES(3)"); // the timer keeps running
    EXPECT_TRUE(yd::test::waitUntil([&] { return scalar("t", "SELECT count(*) FROM t").toInt() == 3; }, 5000));
}

TEST_F(WrapTest, QueuedJobsRunInOrderOnTheDatabaseThread)
{
    DataBaseWrap *w = DataBaseWrap::instance("w");
    QList<int> order;
    for (int i = 0; i < 20; ++i)
        w->postSql([&order, i](ydDataBase *) { order << i; });
    w->sendSql([&order](ydDataBase *) { order << 100; });
    ASSERT_EQ(order.size(), 21);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(order[i], i);
}

TEST_F(DbTest, AConnectionThatFailedToOpenFailsSoftly)
{
    DataBaseWrap::setDatabaseKey("WrongKey0123456789ab");
    const QString path = dir.file("enc.db");
    {
        DataBaseWrap::setDatabaseKey(kKey);
        openFile("base", path);
        ASSERT_TRUE(execOn("base", "CREATE TABLE x(a)"));
        DataBaseWrap::release("base");
        opened.clear();
    }
    DataBaseWrap::setDatabaseKey("WrongKey0123456789ab");
    openFile("base", path);
    bool ran = false, execOk = true, next = true;
    EXPECT_TRUE(DataBaseWrap::instance("base")->sendSql([&](ydDataBase *db) {
        ran = true;
        execOk = db->exec("SELECT * FROM x");
        next = db->query()->next();
    }));
    EXPECT_TRUE(ran);
    EXPECT_FALSE(execOk);
    EXPECT_FALSE(next);
}

TEST(PostDataBaseEventTest, FormsOfTheEvent)
{
    EventSink sink;
    QObject item;
    postDataBaseEvent(1030, 3, true, nullptr, "x");
    postDataBaseEvent(1031, 4, false, &sink, "12", {&item});
    postDataBaseEvent(1032, 4, true, &sink, "12");
    postDataBaseEvent(1030, 1, true, &sink);
    ASSERT_TRUE(yd::test::waitUntil([&] { return sink.got.size() >= 3; }));
    ASSERT_EQ(sink.got.size(), 3);
    EXPECT_EQ(sink.got[0].type, 1031);
    EXPECT_EQ(sink.got[0].items, 1);
    EXPECT_TRUE(sink.got[0].text.isEmpty());
    EXPECT_FALSE(sink.got[0].ok);
    EXPECT_EQ(sink.got[1].text, QStringLiteral("12"));
    EXPECT_EQ(sink.got[2].status, 1);
}
