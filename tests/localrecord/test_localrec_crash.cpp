// The program killed while it records 16 channels: at the next start the
// local database opens and is intact, the start-up repair has run, every
// file whose times were written before the kill is there, whole, with those
// times, and a file cut by the kill is either repaired to what it really
// holds or left without times (never listed with a length it does not have).
#include "databasewrap.h"
#include "date_text.h"
#include "killed_child.h"
#include "media_frame.h"
#include "record_file.h"
#include "repairrecfile.h"
#include "test_support.h"
#include "yd_clock.h"

#include <QSignalSpy>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace localrec_crash_test {

struct KillMoment {
    const char *name;
    const char *line; // the announcement the kill follows
    int count;        // its how-manieth in this run
};

// While files close one after the other; while the next files take frames
// (the cut falls in a different frame each time); just after a whole round
// was closed.
const KillMoment kMoments[] = {
    {"closing", "saved", 5},
    {"recording", "at frame", 50 + 23},
    {"recording early", "at frame", 50 + 6},
    {"recording late", "at frame", 50 + 41},
    {"closed a round", "saved", 32},
    {"closing late", "saved", 16 + 11},
};

struct Row {
    QString path, start, end;
};

// A device time (microseconds whose UTC fields are the wall time) as the
// index keeps it: to the nearest second.
QString timeText(quint64 us)
{
    return formatDateTime(QDateTime::fromSecsSinceEpoch(qint64((us + 500000) / 1000000), Qt::UTC),
                          QStringLiteral("yyyyMMdd hh:mm:ss"));
}

// The times of the first and the last whole frame a player reads from a
// record file, and the end the file gives itself (what the repair reads);
// false when it does not open as one.
bool playedRange(const QString &path, quint64 *first, quint64 *last, quint64 *claimedEnd)
{
    ydplay::RecordReader reader;
    if (reader.open(path.toStdString()) != ydplay::OpenError::None)
        return false;
    *claimedEnd = reader.endTime();
    std::vector<std::uint8_t> frame;
    *first = *last = 0;
    while (reader.readFrame(frame)) {
        ydplay::FrameHeader h;
        if (!ydplay::parseFrame(frame.data(), frame.size(), h))
            return false;
        if (!*first)
            *first = h.absolute_time;
        *last = h.absolute_time;
    }
    return *first != 0;
}

} // namespace localrec_crash_test

using namespace localrec_crash_test;

TEST(LocalRecordCrashTest, KilledRecorderLeavesWholeFilesAndTruthfulRows)
{
    yd::test::TempDir dir;
    const QString db = dir.file(QStringLiteral("Local.db"));
    const QString root = dir.file(QStringLiteral("rec"));
    QMap<QString, QPair<quint64, quint64>> saved; // path: begin and end reported
    for (const KillMoment &m : kMoments) {
        SCOPED_TRACE(m.name);
        {
            yd::test::KilledChild child;
            ASSERT_TRUE(child.start(QStringLiteral("localrec_crash_child"), {db, root, dir.path()}));
            ASSERT_TRUE(child.killAtLine(QString::fromLatin1(m.line), m.count)) << child.errors().constData();
            ASSERT_TRUE(child.killedBySignal()) << child.errors().constData();
            for (const QString &s : child.announced(QStringLiteral("saved"))) {
                const QStringList f = s.split(QLatin1Char(' '));
                ASSERT_EQ(f.size(), 3) << s.toStdString();
                saved.insert(f[0], {f[1].toULongLong(), f[2].toULongLong()});
            }
        }
        ASSERT_FALSE(saved.isEmpty());

        // The next start: the database opens, then the repair runs.
        yd::ManualClock clock(QDateTime(QDate(2026, 3, 16), QTime(9, 0)));
        yd::ScopedClock useClock(clock);
        DataBaseWrap *w = DataBaseWrap::instance(QStringLiteral("Local"));
        w->setCreateKey(false);
        w->open(db);
        {
            repairRecFile repair;
            QSignalSpy done(&repair, &repairRecFile::sendRepairFishToUI);
            repair.startStartupRepair();
            ASSERT_TRUE(done.wait(30000));
        }
        QString integrity;
        QList<Row> rows;
        w->sendSql([&](ydDataBase *d) {
            QSqlQuery q(d->database());
            if (q.exec(QStringLiteral("PRAGMA integrity_check")) && q.next())
                integrity = q.value(0).toString();
            if (q.exec(QStringLiteral("SELECT filePath, StartTime, EndTime FROM TLocalRecordFileInfo_20260315")))
                while (q.next())
                    rows.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString()});
        });
        DataBaseWrap::release(QStringLiteral("Local"));
        EXPECT_EQ(integrity, QStringLiteral("ok"));

        QMap<QString, Row> byPath;
        for (const Row &r : rows)
            byPath.insert(r.path, r);
        // Every file reported saved keeps its row with the times reported.
        for (auto it = saved.begin(); it != saved.end(); ++it) {
            ASSERT_TRUE(byPath.contains(it.key())) << it.key().toStdString();
            const Row &r = byPath[it.key()];
            EXPECT_EQ(r.start.toStdString(), timeText(it->first).toStdString()) << it.key().toStdString();
            EXPECT_EQ(r.end.toStdString(), timeText(it->second).toStdString()) << it.key().toStdString();
        }
        // A row with times is a file that plays, over just those times.
        int withTimes = 0;
        for (const Row &r : rows) {
            if (r.start.isEmpty() || r.end.isEmpty())
                continue; // not listed as a whole file
            ++withTimes;
            quint64 first = 0, last = 0, claimedEnd = 0;
            ASSERT_TRUE(playedRange(r.path, &first, &last, &claimedEnd))
                << r.path.toStdString() << " " << QFileInfo(r.path).size() << " " << r.start.toStdString() << " "
                << r.end.toStdString();
            EXPECT_LE(claimedEnd, last) << r.path.toStdString() << ": the file claims a frame it does not hold whole";
            // Its start is its first frame; its end one it holds whole (the
            // repair counts to the last key frame, a closed file to its last frame).
            EXPECT_EQ(r.start.toStdString(), timeText(first).toStdString()) << r.path.toStdString();
            EXPECT_GE(r.end.toStdString(), r.start.toStdString()) << r.path.toStdString();
            EXPECT_LE(r.end.toStdString(), timeText(last).toStdString()) << r.path.toStdString();
        }
        EXPECT_GE(withTimes, saved.size());
    }
}
