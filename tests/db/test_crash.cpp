// A writer killed in the middle of batched writes leaves a database that
// opens, is intact and holds exactly the batches that were committed.
#include "db_fixture.h"
#include "sqlcipherdriver.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <csignal>

using namespace dbtest;

// Twenty rounds work on one database file. In each, a child process writes batches and prints a
// line for each, the test kills it after one to three lines, then opens the file itself and
// compares the stored batches with the announced ones. The count found in one round is the lower
// bound for the next, so a batch lost later on would show too.
TEST(CrashSafetyTest, KilledWriterLeavesOnlyWholeCommittedBatches)
{
    yd::test::TempDir dir;
    const QString path = dir.file("base.db");
    int lastAnnounced = 0;
    for (int round = 0; round < 20; ++round) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ZEZ_TEST_DB_KEY", kKey);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(yd::test::binDir() + "/db_crash_child", {path});
        ASSERT_TRUE(child.waitForStarted(5000));
        // Kill after a varying number of committed batches, while the next
        // one is being written.
        const int wanted = 1 + round % 3;
        // wanted cycles through 1, 2, 3: round 4 gives 1 + 4 % 3 = 2. Output can arrive in pieces,
        // so newlines are counted, and a half-received line does not count yet.
        int seen = 0;
        QByteArray out;
        while (seen < wanted) {
            ASSERT_TRUE(child.waitForReadyRead(10000)) << "round " << round << ": " << child.readAllStandardError().constData();
            out += child.readAllStandardOutput();
            seen = out.count('\n');
        }
        ::kill(pid_t(child.processId()), SIGKILL);
        child.waitForFinished(5000);
        // Lines still in the pipe when the child died are collected here; without them
        // lastAnnounced would be too low and the upper bound below could fail.
        out += child.readAllStandardOutput();
        for (const QByteArray &line : out.split('\n'))
            if (!line.trimmed().isEmpty())
                lastAnnounced = qMax(lastAnnounced, line.trimmed().toInt());

        SqlCipherDriver::registerDriver();
        const QString name = QStringLiteral("crash%1").arg(round);
        {
            // The inner scope destroys the query and the connection object before removeDatabase,
            // which Qt requires to be called with neither in use.
            QSqlDatabase db = QSqlDatabase::addDatabase(SqlCipherDriver::kName, name);
            db.setDatabaseName(path);
            db.setPassword(kKey);
            db.setConnectOptions("QSQLITE_USE_CIPHER=sqlcipher");
            ASSERT_TRUE(db.open()) << "round " << round;
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec("PRAGMA integrity_check") && q.next());
            EXPECT_EQ(q.value(0).toString(), QStringLiteral("ok")) << "round " << round;
            ASSERT_TRUE(q.exec("SELECT batch, count(*) FROM batch_rows GROUP BY batch ORDER BY batch"));
            int expected = 1;
            while (q.next()) {
                // Batches must be numbered 1, 2, 3 and so on, so a gap fails here even if the
                // total would fit.
                EXPECT_EQ(q.value(0).toInt(), expected) << "round " << round;
                EXPECT_EQ(q.value(1).toInt(), 200) << "batch " << expected << " is partial";
                ++expected;
            }
            const int present = expected - 1;
            // Every announced batch is there; at most the one in flight more.
            EXPECT_GE(present, lastAnnounced) << "round " << round;
            EXPECT_LE(present, lastAnnounced + 1) << "round " << round;
            // A batch can be committed before its line gets out. With 5 announced and 6 found, 6
            // becomes the floor for the next round.
            lastAnnounced = present;
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
}
