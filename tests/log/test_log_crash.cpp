// The program killed while it writes its logs: at the next start the alarm
// database opens, is intact, and holds every round of entries whose flush
// had returned, each whole (its system entry, its operation entry and all
// of its alarm storm), and at most the one round in flight besides.
#include "databasewrap.h"
#include "killed_child.h"
#include "test_support.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

constexpr int kStormRows = 3000;

struct KillMoment {
    const char *name;
    const char *line; // the announcement the kill follows
    int count;        // its how-manieth
};

// Queued but not flushed; in the flush's transaction; after a few rounds.
const KillMoment kMoments[] = {
    {"queued", "at queued", 2},
    {"flushing", "at flushing", 2},
    {"flushing later", "at flushing", 4},
    {"just saved", "saved", 3},
};

struct RoundCounts {
    qint64 system = 0, operation = 0, alarms = 0;
};

// What the alarm database holds, read as the next start opens it: through
// the program's connection of that name.
QMap<int, RoundCounts> readRounds(const QString &path, QString *integrity)
{
    QMap<int, RoundCounts> rounds;
    // A new start has nothing queued: rows another case of this process left
    // for a connection of that name that it never opened would otherwise be
    // written into this database first.
    DataBaseWrap::release(QStringLiteral("Alarm"));
    DataBaseWrap *w = DataBaseWrap::instance(QStringLiteral("Alarm"));
    w->setCreateKey(false);
    w->open(path);
    w->sendSql([&](ydDataBase *db) {
        QSqlQuery q(db->database());
        if (q.exec(QStringLiteral("PRAGMA integrity_check")) && q.next())
            *integrity = q.value(0).toString();
        if (q.exec(QStringLiteral("SELECT Comment, count(*) FROM TSystemLog GROUP BY Comment")))
            while (q.next())
                rounds[q.value(0).toString().mid(6).toInt()].system = q.value(1).toLongLong();
        if (q.exec(QStringLiteral("SELECT GroupID, count(*) FROM TOperationLog GROUP BY GroupID")))
            while (q.next())
                rounds[q.value(0).toInt()].operation = q.value(1).toLongLong();
        if (q.exec(QStringLiteral("SELECT GroupID, count(*) FROM TAlarmLog GROUP BY GroupID")))
            while (q.next())
                rounds[q.value(0).toInt()].alarms = q.value(1).toLongLong();
    });
    DataBaseWrap::release(QStringLiteral("Alarm"));
    return rounds;
}

} // namespace

TEST(LogCrashTest, KilledWriterKeepsEverySavedRoundWhole)
{
    yd::test::TempDir dir;
    const QString path = dir.file(QStringLiteral("Alarm.db"));
    int lastSaved = 0;
    // One database through every kill, as one installation restarted again
    // and again: each start goes on from what the last one left.
    for (const KillMoment &m : kMoments) {
        SCOPED_TRACE(m.name);
        yd::test::KilledChild child;
        ASSERT_TRUE(child.start(QStringLiteral("log_crash_child"), {path, QString::number(kStormRows)}));
        ASSERT_TRUE(child.killAtLine(QString::fromLatin1(m.line), m.count)) << child.errors().constData();
        ASSERT_TRUE(child.killedBySignal()) << child.errors().constData();
        for (const QString &n : child.announced(QStringLiteral("saved")))
            lastSaved = qMax(lastSaved, n.toInt());

        QString integrity;
        const QMap<int, RoundCounts> rounds = readRounds(path, &integrity);
        EXPECT_EQ(integrity, QStringLiteral("ok"));
        int present = 0;
        for (auto it = rounds.begin(); it != rounds.end(); ++it) {
            EXPECT_EQ(it.key(), present + 1) << "a round is missing before " << it.key();
            present = it.key();
            EXPECT_EQ(it->system, 1) << "round " << it.key();
            EXPECT_EQ(it->operation, 1) << "round " << it.key();
            EXPECT_EQ(it->alarms, kStormRows) << "round " << it.key() << " is partial";
        }
        EXPECT_GE(present, lastSaved) << "a round reported saved is lost";
        EXPECT_LE(present, lastSaved + 1);
        lastSaved = present;
    }
}
