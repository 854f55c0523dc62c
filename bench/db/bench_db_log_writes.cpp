// 100,000 log rows through the batched writer of a connection, against raw
// SQLite C API inserts (one prepared statement, one transaction per batch)
// on the same engine, the same kind of file and the same connection set-up
// (foreign keys on, as every connection of ours has them), in the same run.
//
// Every side gets the rows of each batch built just before that batch with
// the clock stopped (the writer its lists of values or its SQL texts, the
// reference its UTF-8 bytes), as a log writer queues a row right after making
// it; only queuing, binding, stepping and committing are timed. Every side
// runs one unmeasured warm-up round and is then timed over several rounds
// taken in turn on fresh files; the best round of each side counts. Each
// commit waits for the disk, which on a busy machine varies more than the
// inserts do, so the CPU time per row (this process: the caller and the
// writer's thread) is printed beside the rate.
#include "databasewrap.h"
#include "date_text.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

namespace {

constexpr int kRows = 100000;
constexpr int kBatch = 1000;
constexpr int kRounds = 5;
const char *const kCreate = "CREATE TABLE TSystemLog(ID INTEGER PRIMARY KEY AUTOINCREMENT, UserID INTEGER, Type INTEGER, "
                            "Time TEXT, Content TEXT)";
const char *const kInsert = "INSERT INTO TSystemLog(UserID, Type, Time, Content) VALUES(?, ?, ?, ?)";

QString content(int i) { return QStringLiteral("user admin logged in from console, entry %1").arg(i); }
QString timeText(int i)
{
    return formatDateTime(QDateTime::fromSecsSinceEpoch(1700000000 + i, Qt::UTC),
                          QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

double processCpu()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Wall seconds and CPU seconds of one round.
struct Took {
    double secs = -1, cpu = 0;
};

// Runs only around the timed parts of a round.
struct Clock {
    Took took{0, 0};
    QElapsedTimer wall;
    double cpu0 = 0;
    void start()
    {
        cpu0 = processCpu();
        wall.start();
    }
    void stop()
    {
        took.secs += wall.nsecsElapsed() / 1e9;
        took.cpu += processCpu() - cpu0;
    }
};

// The rows of one batch, in the form each side takes them.
struct Rows {
    std::vector<QByteArray> time8, content8; // the reference's UTF-8 values
    QVector<QVariantList> bound;             // the writer's bound values
    QVector<QString> text;                   // the writer's SQL texts
};

void buildBatch(Rows &r, int first)
{
    r.time8.clear();
    r.content8.clear();
    r.bound.clear();
    r.text.clear();
    for (int i = first; i < first + kBatch; ++i) {
        const QString tm = timeText(i), c = content(i);
        r.time8.push_back(tm.toUtf8());
        r.content8.push_back(c.toUtf8());
        r.bound.append(QVariantList{1, i % 8, tm, c});
        // The text form the log writers used: values pasted into SQL.
        QString quoted = c;
        quoted.replace(QLatin1Char('\''), QLatin1String("''"));
        r.text.append(QStringLiteral("INSERT INTO TSystemLog(UserID, Type, Time, Content) VALUES(1, %1, '%2', '%3')")
                          .arg(i % 8)
                          .arg(tm, quoted));
    }
}

Took rawSqlite(const QString &path, int n)
{
    sqlite3 *db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_exec(db, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
    sqlite3_exec(db, kCreate, nullptr, nullptr, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, kInsert, -1, &st, nullptr);
    Rows rows;
    Clock clock;
    for (int b = 0; b < n / kBatch; ++b) {
        buildBatch(rows, b * kBatch);
        clock.start();
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (int i = 0; i < kBatch; ++i) {
            const QByteArray &tm = rows.time8[size_t(i)], &c = rows.content8[size_t(i)];
            sqlite3_bind_int64(st, 1, 1);
            sqlite3_bind_int(st, 2, (b * kBatch + i) % 8);
            sqlite3_bind_text(st, 3, tm.constData(), tm.size(), SQLITE_STATIC);
            sqlite3_bind_text(st, 4, c.constData(), c.size(), SQLITE_STATIC);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        clock.stop();
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return clock.took;
}

Took batchedWriter(const QString &name, const QString &path, int n, bool bound)
{
    DataBaseWrap *w = DataBaseWrap::instance(name);
    w->open(path);
    w->sendSql([](ydDataBase *db) { db->exec(QString::fromLatin1(kCreate)); });
    const QString insert = QString::fromLatin1(kInsert);
    Rows rows;
    Clock clock;
    for (int b = 0; b < n / kBatch; ++b) {
        buildBatch(rows, b * kBatch);
        clock.start();
        for (int i = 0; i < kBatch; ++i) {
            if (bound)
                w->msgSqlBound(insert, rows.bound.at(i));
            else
                w->msgSql(rows.text.at(i));
        }
        w->sendSql(sqlCallback()); // one transaction per batch, as the reference
        clock.stop();
    }
    int stored = 0;
    w->sendSql([&stored](ydDataBase *db) {
        if (db->exec(QStringLiteral("SELECT count(*) FROM TSystemLog")) && db->query()->next())
            stored = db->query()->value(0).toInt();
    });
    DataBaseWrap::release(name);
    if (stored != n) {
        std::fprintf(stderr, "%s wrote %d rows instead of %d\n", qPrintable(name), stored, n);
        return {};
    }
    return clock.took;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    // "raw", "bound" or "text" runs that side alone (for profiling one side).
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const auto runs = [&only](const char *side) { return only.isEmpty() || only == QLatin1String(side); };
    QTemporaryDir dir;
    int file = 0;
    const auto path = [&] { return dir.filePath(QStringLiteral("f%1.db").arg(++file)); };

    // Warm-up: code, allocator and page cache of every side.
    rawSqlite(path(), kRows / 10);
    batchedWriter(QStringLiteral("Alarm"), path(), kRows / 10, true);
    batchedWriter(QStringLiteral("Alarm"), path(), kRows / 10, false);

    // Best wall time and best CPU time of each side over the rounds.
    Took raw{1e9, 1e9}, bound{1e9, 1e9}, text{1e9, 1e9};
    bool ok = true;
    const auto keepBest = [&ok](Took &best, const Took &t) {
        ok = ok && t.secs > 0;
        if (t.secs > 0) {
            best.secs = std::min(best.secs, t.secs);
            best.cpu = std::min(best.cpu, t.cpu);
        }
    };
    for (int r = 0; r < kRounds; ++r) {
        if (runs("raw"))
            keepBest(raw, rawSqlite(path(), kRows));
        if (runs("bound"))
            keepBest(bound, batchedWriter(QStringLiteral("Alarm"), path(), kRows, true));
        if (runs("text"))
            keepBest(text, batchedWriter(QStringLiteral("Alarm"), path(), kRows, false));
    }
    const double rawRate = kRows / raw.secs, boundRate = kRows / bound.secs, textRate = kRows / text.secs;
    const auto us = [](const Took &t) { return t.cpu * 1e6 / kRows; };
    std::printf("rows: %d in batches of %d (one transaction per batch), best of %d rounds\n", kRows, kBatch, kRounds);
    std::printf("raw sqlite3 C API:               %8.3f s  %10.0f rows/s  %5.2f us CPU per row\n", raw.secs, rawRate,
                us(raw));
    std::printf("batched writer, bound values:    %8.3f s  %10.0f rows/s  %5.2f us CPU per row\n", bound.secs,
                boundRate, us(bound));
    std::printf("batched writer, SQL text rows:   %8.3f s  %10.0f rows/s  %5.2f us CPU per row\n", text.secs, textRate,
                us(text));
    std::printf("bench_db_log_writes: bound %.0f rows/s (%.2f us CPU/row), SQL text %.0f rows/s (%.2f us CPU/row), "
                "reference raw sqlite3 prepared statement %.0f rows/s (%.2f us CPU/row); ratio bound/raw %.2f "
                "(CPU per row raw/bound %.2f), text/raw %.2f%s\n",
                boundRate, us(bound), textRate, us(text), rawRate, us(raw), boundRate / rawRate, raw.cpu / bound.cpu,
                textRate / rawRate, ok ? "" : " (ROWS MISSING)");
    return ok ? 0 : 1;
}
