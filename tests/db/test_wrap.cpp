// Connections with their worker threads: jobs, batches, release, failures.
#include <QHash>
#include "db_fixture.h"
#include "dbrows.h"
#include "ydvekalarmtable.h"
#include "thread_handover.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QThread>
#include <QSqlQuery>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <thread>
#include <vector>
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
    DataBaseWrap::instance("w")->msgSqlBound("INSERT INTO t VALUES(?)", {"bound"});
    DataBaseWrap::instance("w")->msgSqlBoundList("INSERT INTO t VALUES(?)", {{"list 1"}, {"list 2"}});
    DataBaseWrap::release("w");
    opened.removeAll("w");
    openFile("w", dir.file("w.db"));
    EXPECT_EQ(rows(), 4);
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

// A caller on another thread finds the connection running, and the
// connection stops before the caller's blocking job is posted: the job is
// refused and answers false at once, where it waited for ever for a thread
// that would never take it. What is asked of the stopped connection later
// is dropped, and nothing of it reaches the gone worker.
TEST_F(WrapTest, ABlockingJobOfAConnectionThatStoppedAfterItsCheckAnswersFalseAtOnce)
{
    DataBaseWrap *w = DataBaseWrap::instance("w");
    w->setBeforeBlockingPost([w] { w->stop(); });
    std::atomic<bool> answered{false};
    bool answer = true;
    std::atomic<bool> ran{false};
    std::thread caller([&] {
        answer = w->sendSql([&](ydDataBase *) { ran = true; });
        answered = true;
    });
    const bool inTime = yd::test::waitUntil([&] { return answered.load(); });
    if (!inTime) {
        // The job waits where nobody takes it; the wrapper's end frees it.
        DataBaseWrap::release("w");
        opened.removeAll("w");
    }
    caller.join();
    ASSERT_TRUE(inTime) << "the blocking job waited for a stopped connection";
    EXPECT_FALSE(answer);
    EXPECT_FALSE(ran);
    EXPECT_FALSE(w->isRunning());

    w->setBeforeBlockingPost(nullptr);
    w->postSql([&](ydDataBase *) { ran = true; });
    w->msgSql("INSERT INTO t VALUES('after the stop')");
    EXPECT_FALSE(w->sendSql([&](ydDataBase *) { ran = true; }));
    EXPECT_FALSE(w->sendSql(sqlCallback()));
    DataBaseWrap::release("w");
    opened.removeAll("w");
    EXPECT_FALSE(ran);
}

// A blocking job asked for on the database thread itself would wait for
// itself: it runs in place, with the answer it would have had from elsewhere.
TEST_F(WrapTest, ABlockingJobAskedOnTheDatabaseThreadItselfRunsInPlace)
{
    struct Case {
        const char *name;
        sqlCallback job;
        bool answer;
    };
    const std::vector<Case> cases = {
        {"job", [](ydDataBase *db) { db->exec("INSERT INTO t VALUES('inner')"); }, true},
        {"throwing job", [](ydDataBase *) { throw std::runtime_error("inner job broke"); }, false},
        {"flush", sqlCallback(), true},
    };
    DataBaseWrap *w = DataBaseWrap::instance("w");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(execOn("w", "DELETE FROM t"));
        bool answer = !c.answer;
        bool onItsThread = false;
        w->postSql([&](ydDataBase *) {
            onItsThread = QThread::currentThread() != QCoreApplication::instance()->thread();
            w->msgSql("INSERT INTO t VALUES('batched')");
            answer = w->sendSql(c.job);
        });
        ASSERT_TRUE(w->sendSql([](ydDataBase *) {}));
        EXPECT_TRUE(onItsThread);
        EXPECT_EQ(answer, c.answer);
        // Only the flush writes the batched row before this test's own flush.
        EXPECT_EQ(scalar("w", "SELECT count(*) FROM t WHERE a = 'batched'").toInt(), c.job ? 0 : 1);
        EXPECT_EQ(scalar("w", "SELECT count(*) FROM t WHERE a = 'inner'").toInt(), c.name == std::string("job") ? 1 : 0);
        ASSERT_TRUE(w->sendSql(sqlCallback()));
    }
}

// Callers on several threads hand plain data to their blocking jobs and read
// back what the jobs wrote, with no lock of their own: the hand-over to the
// database thread and back orders it (the thread sanitizer checks that it can
// see the order).
TEST_F(WrapTest, ABlockingJobSeesWhatItsCallerWroteAndTheCallerWhatTheJobWrote)
{
    DataBaseWrap *w = DataBaseWrap::instance("w");
    constexpr int callers = 4;
    constexpr int rounds = 50;
    long total = 0; // written by the jobs only, one at a time on the database thread
    std::vector<int> wrong(callers, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < callers; ++t)
        threads.emplace_back([&, t] {
            for (int r = 0; r < rounds; ++r) {
                std::vector<int> sent(8, t * 1000 + r);
                std::vector<int> back;
                const bool ok = w->sendSql([&](ydDataBase *) {
                    back = sent;
                    for (int &v : back)
                        ++v;
                    total += 1;
                });
                if (!ok || back != std::vector<int>(8, t * 1000 + r + 1))
                    ++wrong[size_t(t)];
            }
        });
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(wrong, std::vector<int>(callers, 0));
    long seen = -1;
    ASSERT_TRUE(w->sendSql([&](ydDataBase *) { seen = total; }));
    EXPECT_EQ(seen, long(callers) * rounds);
    EXPECT_EQ(total, long(callers) * rounds);
}

// A wrapper asked for by name and never opened (a table read before any
// login) holds no thread: it goes with the program at exit instead of being
// left behind (a leak report at the end of every sanitizer run that read one).
TEST(WrapRegistry, AWrapperNeverOpenedGoesWithTheProgramAtExit)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            DataBaseWrap *w = DataBaseWrap::instance("never-opened");
            QObject::connect(w, &QObject::destroyed, [] { std::fputs("wrapper gone\n", stderr); });
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "wrapper gone");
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
    // A flush request stops the timer; the next batch's first row, whatever
    // its form, starts it again.
    ASSERT_TRUE(w->sendSql(sqlCallback()));
    w->msgSqlBoundList("INSERT INTO t VALUES(?)", {{4}, {5}});
    EXPECT_TRUE(yd::test::waitUntil([&] { return scalar("t", "SELECT count(*) FROM t").toInt() == 5; }, 5000));
    ASSERT_TRUE(w->sendSql(sqlCallback()));
    w->msgSqlBound("INSERT INTO t VALUES(?)", {6});
    EXPECT_TRUE(yd::test::waitUntil([&] { return scalar("t", "SELECT count(*) FROM t").toInt() == 6; }, 5000));
}

// A writer on another thread queues the first row of a batch and only then
// asks for the flush timer; a flush request (a release among them) that runs
// in between must still write that row and the rows queued after it.
TEST_F(DbTest, AFlushRequestWritesRowsWhoseTimerStartHasNotArrivedYet)
{
    DataBaseWork work;
    work.connectionName = QStringLiteral("direct");
    work.path = dir.file("d.db");
    work.createTime();
    ASSERT_TRUE(work.connection()->exec(QStringLiteral("CREATE TABLE t(a)")));
    EXPECT_TRUE(work.appendBoundRow(QStringLiteral("INSERT INTO t VALUES(?)"), {1})); // first: would arm
    EXPECT_FALSE(work.appendText({QStringLiteral("INSERT INTO t VALUES(2)")}));      // later: does not
    work.sendSqlslot(sqlCallback());
    ASSERT_TRUE(work.connection()->exec(QStringLiteral("SELECT count(*) FROM t")));
    ASSERT_TRUE(work.connection()->query()->next());
    EXPECT_EQ(work.connection()->query()->value(0).toInt(), 2);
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

// An answer made on a database thread runs on the GUI thread, in the order
// the answers came, and reads what its worker wrote before; only the posted
// events are delivered here, not the event loop's wake-up (whose descriptor
// the thread sanitizer would take as the hand-over).
TEST(AppThreadCall, CallsFromAnotherThreadRunOnTheAppThreadInOrderWithWhatTheirCallerWrote)
{
    struct Answer {
        QString text;
        std::vector<int> values;
    };
    constexpr int kCalls = 4;
    std::vector<Answer> answers(kCalls);
    std::vector<QString> seen;
    bool allOnAppThread = true;
    const Qt::HANDLE app = QThread::currentThreadId();
    std::thread worker([&] {
        for (int i = 0; i < kCalls; ++i) {
            answers[i].text = QStringLiteral("answer %1").arg(i);
            answers[i].values.assign(size_t(i + 1), i);
            zez::runOnAppThread([&, i] {
                allOnAppThread = allOnAppThread && QThread::currentThreadId() == app;
                seen.push_back(answers[i].text + QLatin1Char('/') + QString::number(answers[i].values.size()));
            });
        }
    });
    QElapsedTimer waited;
    waited.start();
    while (seen.size() < size_t(kCalls) && waited.elapsed() < 10000) {
        QCoreApplication::sendPostedEvents();
        QThread::yieldCurrentThread();
    }
    worker.join();
    EXPECT_TRUE(allOnAppThread);
    EXPECT_EQ(seen, (std::vector<QString>{"answer 0/1", "answer 1/2", "answer 2/3", "answer 3/4"}));
}

// A worker thread of the caller's own runs the calls posted to its target in
// their order, seeing what the caller wrote before each (the thread sanitizer
// checks that it sees the hand-over).
TEST(ThreadCall, CallsToAWorkersTargetRunOnItsThreadInOrderWithWhatTheirCallerWrote)
{
    QThread thread;
    auto *target = new zez::CallTarget;
    target->moveToThread(&thread);
    QObject::connect(&thread, &QThread::finished, target, &QObject::deleteLater);
    thread.start();
    constexpr int kCalls = 4;
    std::vector<std::vector<int>> sent(kCalls);
    std::vector<size_t> sizes, expected; // sizes: written on the worker only
    bool allOnWorker = true;
    std::atomic<int> ran{0};
    for (int i = 0; i < kCalls; ++i) {
        sent[size_t(i)].assign(size_t(i + 1), i);
        expected.push_back(size_t(i + 1));
        zez::runOn(target, [&, i] {
            allOnWorker = allOnWorker && QThread::currentThread() == &thread;
            sizes.push_back(sent[size_t(i)].size());
            ran.fetch_add(1);
        });
    }
    QElapsedTimer waited;
    waited.start();
    while (ran.load() < kCalls && waited.elapsed() < 10000)
        QThread::yieldCurrentThread();
    thread.quit();
    thread.wait();
    EXPECT_TRUE(allOnWorker);
    EXPECT_EQ(sizes, expected);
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

// Rows of a batch flush go through the engine's statements directly; they
// must store exactly what the same values store through a bound job, for
// every kind of value, with two statements taking turns in one batch and a
// second batch reusing the kept statements.
TEST_F(DbTest, BatchedBoundRowsStoreWhatABoundJobStores)
{
    openFile("b", dir.file("b.db"));
    ASSERT_TRUE(execOn("b", "CREATE TABLE job(n INTEGER, v)"));
    ASSERT_TRUE(execOn("b", "CREATE TABLE batch(n INTEGER, v)"));
    ASSERT_TRUE(execOn("b", "CREATE TABLE other(n INTEGER, v)"));
    const QVariantList values{
        QVariant(),                                          // null
        QVariant(QString()),                                 // null text
        QStringLiteral(""),                                  // empty text
        QStringLiteral("plain ascii"),
        QStringLiteral("caf\u00e9 \u76d1\u63a7 \u0416"),      // two- and three-byte forms
        QString::fromUtf8("camera \xF0\x9F\x93\xB7 front"),  // a surrogate pair
        QStringLiteral("it's'); DROP TABLE job; --"),
        QString::fromLatin1("nul\0inside", 10),
        QByteArray("\x00\x01\xFFraw", 6),
        true,
        -7,
        4294967295u,
        qlonglong(-9007199254740993LL),
        2.5,
        QDateTime(QDate(2026, 12, 17), QTime(8, 5, 3, 250), Qt::UTC),
        QDate(2026, 1, 2),
        QVariant(QVariant::Int),                             // typed nulls
        QVariant(QVariant::LongLong),
        QVariant(QVariant::String),
        QVariant(QVariant::ByteArray),
        QVariant(QVariant::Double),
        QVariant(QVariant::DateTime),
        QVariant(QVariant::Date),
        QByteArray(""),                                      // empty, not null
        QByteArray(),                                        // null byte array
        false,
        std::numeric_limits<qulonglong>::max(),
        std::numeric_limits<qlonglong>::min(),
        QVariant::fromValue<short>(-3),
        QVariant::fromValue<uchar>(200),
        0.1f,
        -0.0,
        QTime(23, 59, 58, 7),
        QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::OffsetFromUTC, 3600),
        QChar(0x76d1),
        QStringList{QStringLiteral("one")},
        QStringList{QStringLiteral("a"), QStringLiteral("b")}, // no text form
    };
    DataBaseWrap *w = DataBaseWrap::instance("b");
    ASSERT_TRUE(w->sendSql([&](ydDataBase *db) {
        for (int i = 0; i < values.size(); ++i)
            EXPECT_TRUE(db->execBound("INSERT INTO job VALUES(?, ?)", {i, values[i]})) << i;
    }));
    const QString intoBatch = QStringLiteral("INSERT INTO batch VALUES(?, ?)");
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < values.size(); ++i) {
            // A fresh text object each row as well as the shared one.
            w->msgSqlBound(i % 2 ? intoBatch : QString(intoBatch.constData(), intoBatch.size()),
                           {i + round * 100, values[i]});
            w->msgSqlBound("INSERT INTO other VALUES(?, ?)", {i + round * 100, i});
        }
        ASSERT_TRUE(w->sendSql(sqlCallback()));
    }
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < values.size(); ++i) {
            const QString n = QString::number(i + round * 100);
            EXPECT_EQ(scalar("b", "SELECT typeof(v) FROM batch WHERE n = " + n),
                      scalar("b", QStringLiteral("SELECT typeof(v) FROM job WHERE n = %1").arg(i)))
                << "value " << i << " round " << round;
            EXPECT_EQ(scalar("b", "SELECT hex(v) FROM batch WHERE n = " + n),
                      scalar("b", QStringLiteral("SELECT hex(v) FROM job WHERE n = %1").arg(i)))
                << "value " << i << " round " << round;
            EXPECT_EQ(scalar("b", "SELECT v FROM other WHERE n = " + n).toInt(), i);
        }
    EXPECT_EQ(scalar("b", "SELECT count(*) FROM batch").toInt(), 2 * values.size());

    // An unpaired surrogate is stored as U+FFFD and the text after it kept
    // (the engine's own conversion would swallow the next character).
    w->msgSqlBound(intoBatch, {1000, QString(QChar(0xD800)) + QStringLiteral("x")});
    ASSERT_TRUE(w->sendSql(sqlCallback()));
    EXPECT_EQ(scalar("b", "SELECT hex(v) FROM batch WHERE n = 1000").toString(), "EFBFBD78");
}

// Batched text is converted to UTF-8 with fast paths for runs of eight and of
// four ASCII characters; a character outside ASCII must come out right
// wherever it stands in or after such a run.
TEST_F(DbTest, BatchedTextKeepsEveryCharacterWhereverItStandsInTheText)
{
    openFile("b", dir.file("b.db"));
    ASSERT_TRUE(execOn("b", "CREATE TABLE t(n INTEGER, v)"));
    const struct {
        QString text;
        QByteArray utf8;
    } specials[] = {
        {QStringLiteral("\u00e9"), QByteArray("\xC3\xA9")},
        {QStringLiteral("\u76d1"), QByteArray("\xE7\x9B\x91")},
        {QString::fromUtf8("\xF0\x9F\x93\xB7"), QByteArray("\xF0\x9F\x93\xB7")},
        {QString(QChar(0xDC00)), QByteArray("\xEF\xBF\xBD")}, // unpaired: U+FFFD
        {QStringLiteral("\u007f"), QByteArray("\x7F")},
    };
    DataBaseWrap *w = DataBaseWrap::instance("b");
    QHash<int, QByteArray> expected;
    int n = 0;
    for (const auto &sp : specials)
        for (int len = 0; len <= 19; ++len)
            for (int pos = 0; pos <= len; ++pos) {
                QString prefix, suffix;
                for (int k = 0; k < pos; ++k)
                    prefix += QChar('a' + k);
                for (int k = pos; k < len; ++k)
                    suffix += QChar('A' + k);
                expected[n] = prefix.toLatin1() + sp.utf8 + suffix.toLatin1();
                w->msgSqlBound("INSERT INTO t VALUES(?, ?)", {n, prefix + sp.text + suffix});
                ++n;
            }
    ASSERT_TRUE(w->sendSql(sqlCallback()));
    ASSERT_TRUE(w->sendSql([&](ydDataBase *db) {
        ASSERT_TRUE(db->exec(QStringLiteral("SELECT n, hex(v) FROM t")));
        int rows = 0;
        while (db->query()->next()) {
            ++rows;
            const int k = db->query()->value(0).toInt();
            EXPECT_EQ(db->query()->value(1).toByteArray(), expected.value(k).toHex().toUpper()) << "row " << k;
        }
        EXPECT_EQ(rows, n);
    }));
}

// Values are kept in one buffer per batch that grows while rows come and is
// given back after a burst: every row of a burst far larger than the kept
// storage, queued one by one and as lists, stores its own values, and so do
// the rows of the batch after it.
TEST_F(DbTest, ABurstOfLargeBatchedRowsStoresEveryRowWhole)
{
    openFile("b", dir.file("b.db"));
    ASSERT_TRUE(execOn("b", "CREATE TABLE t(n INTEGER, v, w)"));
    DataBaseWrap *w = DataBaseWrap::instance("b");
    const QString insert = QStringLiteral("INSERT INTO t VALUES(?, ?, ?)");
    const auto text = [](int n) {
        // About 3.6 KB of UTF-8 per row, different in every row.
        return QString::number(n) + QString(1200, QChar(0x76d1)) + QString::number(n * 7);
    };
    const auto blob = [](int n) { return QByteArray(n % 50, char(n)); };
    constexpr int kRows = 2400; // about 8.7 MB in one batch
    QVector<QVariantList> list;
    for (int n = 0; n < kRows; ++n) {
        if (n % 3)
            w->msgSqlBound(insert, {n, text(n), blob(n)});
        else
            list.append({n, text(n), blob(n)});
        if (list.size() == 100) {
            w->msgSqlBoundList(insert, list);
            list.clear();
        }
    }
    w->msgSqlBoundList(insert, list);
    ASSERT_TRUE(w->sendSql(sqlCallback()));
    w->msgSqlBound(insert, {-1, QStringLiteral("after"), QByteArray("x")});
    ASSERT_TRUE(w->sendSql(sqlCallback()));

    int seen = 0;
    ASSERT_TRUE(w->sendSql([&](ydDataBase *db) {
        ASSERT_TRUE(db->exec(QStringLiteral("SELECT n, v, w FROM t")));
        while (db->query()->next()) {
            const int n = db->query()->value(0).toInt();
            ++seen;
            if (n < 0) {
                EXPECT_EQ(db->query()->value(1).toString(), QStringLiteral("after"));
                EXPECT_EQ(db->query()->value(2).toByteArray(), QByteArray("x"));
                continue;
            }
            EXPECT_EQ(db->query()->value(1).toString(), text(n)) << "row " << n;
            EXPECT_EQ(db->query()->value(2).toByteArray(), blob(n)) << "row " << n;
        }
    }));
    EXPECT_EQ(seen, kRows + 1);
    EXPECT_EQ(scalar("b", "SELECT count(DISTINCT n) FROM t").toInt(), kRows + 1);
}

// Text rows, bound rows and lists of bound rows under several statement
// texts run in the order they were queued, in one batch, and a row that fails
// keeps neither the rows before nor the rows after it from running.
TEST_F(DbTest, BatchedRowsOfEveryFormRunInTheOrderTheyWereQueued)
{
    openFile("b", dir.file("b.db"));
    ASSERT_TRUE(execOn("b", "CREATE TABLE s(id INTEGER PRIMARY KEY AUTOINCREMENT, tag TEXT UNIQUE, x)"));
    DataBaseWrap *w = DataBaseWrap::instance("b");
    const QString one = QStringLiteral("INSERT INTO s(tag) VALUES(?)");
    const QString two = QStringLiteral("INSERT INTO s(tag, x) VALUES(?, ?)");
    const QString set = QStringLiteral("UPDATE s SET x = ? WHERE tag = ?");
    w->msgSql("INSERT INTO s(tag) VALUES('t1')");
    w->msgSqlBound(one, {"b1"});
    w->msgSqlBound(one, {"b2"});
    w->msgSqlList({"INSERT INTO s(tag) VALUES('t2')", "UPDATE s SET x = 'first' WHERE tag = 'b1'"});
    w->msgSqlBound(two, {"c1", 1});
    w->msgSqlBound(set, {"second", "b1"}); // after the text row's update
    w->msgSqlBoundList(one, {{"b3"}, {"b1"} /* constraint */, {"b4"}});
    w->msgSqlBound(one, {"b5", 5});          // wrong value count
    w->msgSql("INSERT INTO s(tag) VALUES('t1')"); // constraint
    w->msgSqlBound(two, {"c2", 2});
    w->msgSqlBound(set, {"third", "c2"});    // needs the row just before it
    w->msgSql("UPDATE s SET x = x || '+' WHERE tag = 'c2'");
    w->msgSqlBound(one, {"b6"});
    ASSERT_TRUE(w->sendSql(sqlCallback()));
    EXPECT_EQ(scalar("b", "SELECT group_concat(tag) FROM (SELECT tag FROM s ORDER BY id)").toString(),
              "t1,b1,b2,t2,c1,b3,b4,c2,b6");
    EXPECT_EQ(scalar("b", "SELECT x FROM s WHERE tag = 'b1'").toString(), "second");
    EXPECT_EQ(scalar("b", "SELECT x FROM s WHERE tag = 'c2'").toString(), "third+");
}

// Several threads queue rows while flushes run (asked for and by the timer):
// every row is stored once and whole, whatever batch it landed in.
TEST_F(DbTest, RowsQueuedFromSeveralThreadsDuringFlushesAreStoredOnceAndWhole)
{
    DataBaseWrap *w = DataBaseWrap::instance("m");
    w->setFlushInterval(1);
    openFile("m", dir.file("m.db"));
    ASSERT_TRUE(execOn("m", "PRAGMA synchronous = OFF"));
    ASSERT_TRUE(execOn("m", "CREATE TABLE r(p INTEGER, i INTEGER, v, b, UNIQUE(p, i))"));
    constexpr int kThreads = 4, kRows = 1500;
    const auto text = [](int p, int i) {
        // Lengths from none to a few KB, ASCII and not, so the buffer grows
        // while rows are bound from the other one.
        QString t = QStringLiteral("%1/%2:").arg(p).arg(i);
        t += QString((i * 37) % 700, i % 3 ? QChar('a' + p) : QChar(0x76d1 + p));
        return t + QString::number(i * 13 + p);
    };
    const auto blob = [](int p, int i) { return QByteArray((i * 11) % 90, char(p * 16 + i)); };
    std::atomic<int> running{kThreads};
    // Half of every thread's rows wait for the first asked flush to end, so
    // rows are queued while flushes run however the threads are scheduled (on
    // a loaded machine they could all end before the first flush did).
    std::atomic<int> flushes{0};
    std::vector<std::thread> producers;
    for (int p = 0; p < kThreads; ++p)
        producers.emplace_back([&, p] {
            // A statement text of its own per thread as well as a shared one.
            const QString own = QStringLiteral("INSERT INTO r VALUES(?, ?, ?, ?) -- %1").arg(p);
            const QString shared = QStringLiteral("INSERT INTO r VALUES(?, ?, ?, ?)");
            QVector<QVariantList> list;
            for (int i = 0; i < kRows; ++i) {
                if (i == kRows / 2)
                    while (flushes.load() == 0)
                        std::this_thread::yield();
                const QString v = text(p, i);
                switch (i % 4) {
                case 0:
                    w->msgSqlBound(own, {p, i, v, blob(p, i)});
                    break;
                case 1:
                    w->msgSqlBound(shared, {p, i, v, blob(p, i)});
                    break;
                case 2: {
                    QString quoted = v;
                    quoted.replace('\'', "''");
                    w->msgSql(QStringLiteral("INSERT INTO r VALUES(%1, %2, '%3', X'%4')")
                                  .arg(p)
                                  .arg(i)
                                  .arg(quoted, QString::fromLatin1(blob(p, i).toHex())));
                    break;
                }
                default:
                    list.append({p, i, v, blob(p, i)});
                    if (list.size() == 5) {
                        w->msgSqlBoundList(own, list);
                        list.clear();
                    }
                }
            }
            w->msgSqlBoundList(shared, list);
            --running;
        });
    while (running > 0) {
        EXPECT_TRUE(w->sendSql(sqlCallback()));
        ++flushes;
    }
    for (auto &t : producers)
        t.join();
    ASSERT_TRUE(w->sendSql(sqlCallback()));
    EXPECT_GT(flushes.load(), 1);

    int seen = 0;
    ASSERT_TRUE(w->sendSql([&](ydDataBase *db) {
        ASSERT_TRUE(db->exec(QStringLiteral("SELECT p, i, v, b FROM r")));
        while (db->query()->next()) {
            const int p = db->query()->value(0).toInt(), i = db->query()->value(1).toInt();
            ++seen;
            EXPECT_EQ(db->query()->value(2).toString(), text(p, i)) << p << "/" << i;
            EXPECT_EQ(db->query()->value(3).toByteArray(), blob(p, i)) << p << "/" << i;
        }
    }));
    EXPECT_EQ(seen, kThreads * kRows); // UNIQUE(p, i): none twice
}

TEST_F(DbTest, ABatchedRowThatCannotRunDoesNotStopTheOthers)
{
    openFile("b", dir.file("b.db"));
    ASSERT_TRUE(execOn("b", "CREATE TABLE t(a UNIQUE)"));
    DataBaseWrap *w = DataBaseWrap::instance("b");
    const struct {
        const char *sql;
        QVariantList values;
    } rows[] = {
        {"INSERT INTO t VALUES(?)", {1}},
        {"INSERT INTO t VALUES(?)", {1}},          // constraint
        {"INSERT INTO t VALUES(?)", {1, 2}},       // too many values
        {"INSERT INTO nowhere VALUES(?)", {3}},    // cannot prepare
        {"INSERT INTO t VALUES(?); DELETE FROM t", {4}}, // two statements
        {"INSERT INTO t VALUES(?)", {5}},
    };
    for (const auto &r : rows)
        w->msgSqlBound(QString::fromLatin1(r.sql), r.values);
    ASSERT_TRUE(w->sendSql(sqlCallback()));
    EXPECT_EQ(scalar("b", "SELECT group_concat(a) FROM (SELECT a FROM t ORDER BY a)").toString(), "1,5");
}

// A streamed select reads each value as a bound query reads it back: text in
// every encoding form, NULL as a null text, integers at their limits, reals;
// rows copied off the statement read the same later, on another thread.
TEST_F(DbTest, AStreamedSelectReadsWhatAQueryReads)
{
    openFile("s", dir.file("s.db"));
    ASSERT_TRUE(execOn("s", "CREATE TABLE v(n INTEGER, i INTEGER, t TEXT, r REAL, b BLOB)"));
    const struct {
        QVariant i;
        QVariant t;
        QVariant r;
    } rows[] = {
        {QVariant(), QVariant(), QVariant()},
        {0, QStringLiteral(""), 0.0},
        {-7, QStringLiteral("plain ascii"), 2.5},
        {std::numeric_limits<qlonglong>::max(), QStringLiteral("caf\u00e9 \u76d1\u63a7 \u0416"), 0.1},
        {std::numeric_limits<qlonglong>::min(), QString::fromUtf8("camera \xF0\x9F\x93\xB7 front"), -1e300},
        {4294967295u, QString::fromLatin1("nul\0inside", 10), 1e-7},
        {true, QStringLiteral("42 is a number"), 7.0},
    };
    DataBaseWrap *w = DataBaseWrap::instance("s");
    ASSERT_TRUE(w->sendSql([&](ydDataBase *db) {
        for (int n = 0; n < int(std::size(rows)); ++n)
            EXPECT_TRUE(db->execBound("INSERT INTO v VALUES(?, ?, ?, ?, ?)",
                                      {n, rows[n].i, rows[n].t, rows[n].r, QByteArray("\x01raw", 4)}))
                << n;
    }));
    // What the statement gave, column by column: (isNull, integer, text, bytes).
    struct Read {
        bool null;
        qint64 integer;
        QString text;
        QByteArray bytes;
        bool operator==(const Read &o) const
        {
            return null == o.null && integer == o.integer && text == o.text && text.isNull() == o.text.isNull() &&
                   bytes == o.bytes && bytes.isNull() == o.bytes.isNull();
        }
    };
    auto readAll = [](const DbRow &r) {
        QVector<Read> out;
        for (int c = 0; c < r.columnCount(); ++c)
            out << Read{r.isNull(c), r.integer(c), r.text(c), r.bytes(c)};
        return out;
    };
    QVector<QVector<Read>> streamed;
    DbRows copied;
    ASSERT_TRUE(w->sendSql([&](ydDataBase *db) {
        QSqlQuery q(db->database());
        ASSERT_TRUE(q.exec("SELECT n, i, t, r, b FROM v ORDER BY n"));
        EXPECT_TRUE(db->selectRows("SELECT n, i, t, r, b FROM v WHERE n >= ? ORDER BY n", {0}, [&](const DbRow &r) {
            ASSERT_TRUE(q.next());
            SCOPED_TRACE(streamed.size());
            EXPECT_EQ(r.columnCount(), 5);
            EXPECT_EQ(r.integer(0), streamed.size());
            for (int c : {1, 2}) {
                EXPECT_EQ(r.isNull(c), q.value(c).isNull());
                EXPECT_EQ(r.text(c), q.value(c).toString());
                EXPECT_EQ(r.text(c).isNull(), q.value(c).toString().isNull());
            }
            EXPECT_EQ(r.integer(1), q.value(1).toLongLong());
            // The bytes are what the query's value gives as bytes: a blob's
            // own, another value's text.
            for (int c : {1, 2, 4}) {
                EXPECT_EQ(r.bytes(c), q.value(c).toByteArray()) << c;
                EXPECT_EQ(r.bytes(c).isNull(), q.value(c).toByteArray().isNull()) << c;
            }
            streamed << readAll(r);
            copied.append(r);
        }));
    }));
    ASSERT_EQ(streamed.size(), int(std::size(rows)));
    ASSERT_EQ(copied.size(), streamed.size());
    for (int n = 0; n < copied.size(); ++n) {
        SCOPED_TRACE(n);
        const QVector<Read> later = readAll(copied.at(n));
        ASSERT_EQ(later.size(), streamed[n].size());
        for (int c = 0; c < later.size(); ++c)
            EXPECT_TRUE(later[c] == streamed[n][c]) << "column " << c << ": " << later[c].text.toStdString()
                                                     << " / " << streamed[n][c].text.toStdString();
    }
    // Outside the columns: nothing.
    EXPECT_TRUE(copied.at(0).text(5).isNull());
    EXPECT_TRUE(copied.at(0).bytes(5).isNull());
    EXPECT_EQ(copied.at(0).integer(-1), 0);
}

// The statement of a select is kept per text: a second run binds its own
// values, a schema change in between is followed, a select of the same text
// from inside the rows of another runs on its own statement, and a statement
// that cannot run is reported without a row.
TEST_F(DbTest, AKeptSelectStatementRunsAgainWithNewValuesAndSchemas)
{
    openFile("s", dir.file("s.db"));
    ASSERT_TRUE(execOn("s", "CREATE TABLE t(a INTEGER, b TEXT)"));
    ASSERT_TRUE(execOn("s", "INSERT INTO t VALUES(1, 'one'), (2, 'two'), (3, 'three')"));
    const QString sql = QStringLiteral("SELECT * FROM t WHERE a >= ? ORDER BY a");
    auto texts = [&](ydDataBase *db, int from) {
        QStringList out;
        EXPECT_TRUE(db->selectRows(sql, {from}, [&](const DbRow &r) {
            QStringList cells;
            for (int c = 0; c < r.columnCount(); ++c)
                cells << r.text(c);
            out << cells.join(':');
        }));
        return out;
    };
    DataBaseWrap *w = DataBaseWrap::instance("s");
    ASSERT_TRUE(w->sendSql([&](ydDataBase *db) {
        EXPECT_EQ(texts(db, 2), (QStringList{"2:two", "3:three"}));
        EXPECT_EQ(texts(db, 3), QStringList{"3:three"});
        // "*" now has three columns.
        EXPECT_TRUE(db->exec("ALTER TABLE t ADD COLUMN c TEXT DEFAULT 'x'"));
        EXPECT_EQ(texts(db, 1), (QStringList{"1:one:x", "2:two:x", "3:three:x"}));

        QStringList nested;
        EXPECT_TRUE(db->selectRows(sql, {2}, [&](const DbRow &outer) {
            const QString head = outer.text(1);
            for (const QString &inner : texts(db, int(outer.integer(0))))
                nested << head + '>' + inner;
        }));
        EXPECT_EQ(nested, (QStringList{"two>2:two:x", "two>3:three:x", "three>3:three:x"}));

        int rows = 0;
        const auto count = [&](const DbRow &) { ++rows; };
        EXPECT_FALSE(db->selectRows("SELECT * FROM nowhere", {}, count));
        EXPECT_FALSE(db->selectRows(sql, {}, count));        // a value missing
        EXPECT_FALSE(db->selectRows(sql, {1, 2}, count));    // one too many
        EXPECT_FALSE(db->selectRows(sql + "; DELETE FROM t", {1}, count));
        EXPECT_EQ(rows, 0);
        EXPECT_EQ(texts(db, 3), QStringList{"3:three:x"});
    }));
    EXPECT_EQ(scalar("s", "SELECT count(*) FROM t").toInt(), 3);
}

// A select leaves no read lock behind, also when its rows are stopped by an
// error or by an exception from the code reading them: another connection
// can write the file at once afterwards, and the kept statement runs again.
TEST_F(DbTest, AStreamedSelectLeavesNoReadLock)
{
    const QString path = dir.file("s.db");
    openFile("s", path);
    ASSERT_TRUE(execOn("s", "CREATE TABLE t(a INTEGER)"));
    ASSERT_TRUE(execOn("s", "INSERT INTO t VALUES(1), (2), (3)"));
    openFile("other", path);
    // Without waiting for a lock: a held read lock fails the write at once.
    ASSERT_TRUE(execOn("other", "PRAGMA busy_timeout = 0"));
    DataBaseWrap *w = DataBaseWrap::instance("s");
    const struct {
        const char *sql;
        bool throwing;
        bool ok;
    } cases[] = {
        {"SELECT a FROM t", false, true},
        {"SELECT a, abs(-9223372036854775805 - a) FROM t", false, false}, // an integer overflow at the last row
        {"SELECT a FROM t", true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql + std::string(c.throwing ? " throwing" : ""));
        int rows = 0;
        bool ok = false;
        ASSERT_TRUE(w->sendSql([&](ydDataBase *db) {
            try {
                ok = db->selectRows(c.sql, {}, [&](const DbRow &) {
                    if (++rows == 2 && c.throwing)
                        throw std::runtime_error("reader broke");
                });
            } catch (const std::runtime_error &) {
            }
        }));
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(rows, c.throwing ? 2 : 3 - (c.ok ? 0 : 1));
        EXPECT_TRUE(execOn("other", "BEGIN EXCLUSIVE"));
        EXPECT_TRUE(execOn("other", "COMMIT"));
    }
    int rows = 0;
    ASSERT_TRUE(w->sendSql([&](ydDataBase *db) {
        EXPECT_TRUE(db->selectRows("SELECT a FROM t", {}, [&](const DbRow &) { ++rows; }));
    }));
    EXPECT_EQ(rows, 3);
}

// A relay-box dialog waits for the command list: a base database that could
// not be opened still answers, as a failure.
TEST_F(DbTest, RelayBoxCommandsAnswerAFailureWithoutTheDatabase)
{
    openFile("base", dir.file("no-such-folder/base.db"));
    QList<YdVEKAlarm *> got;
    EventSink sink;
    YdVEKAlarmTable().get_kommandTable(&got, &sink, 1);
    ASSERT_TRUE(waitEvents(sink, 1));
    EXPECT_EQ(sink.got[0].type, 1057);
    EXPECT_FALSE(sink.got[0].ok);
    EXPECT_TRUE(got.isEmpty());
}
