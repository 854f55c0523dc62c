// 100,000 log rows through the batched writer of a connection, against raw
// SQLite C API inserts (one prepared statement, one transaction per batch)
// on the same engine and the same kind of file, in the same run.
//
// Every side gets its rows built before the clock starts (the writer its
// lists of values or its SQL texts, the reference its UTF-8 bytes), runs one
// unmeasured warm-up round, and is then timed over several rounds taken in
// turn on fresh files; the best round of each side counts. Each commit waits
// for the disk, which on a busy machine varies more than the inserts do, so
// the CPU time per row (this process: the caller and the writer's thread) is
// printed beside the rate.
#include "databasewrap.h"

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
QString timeText(int i) { return QDateTime::fromSecsSinceEpoch(1700000000 + i).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")); }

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

struct Rows {
    std::vector<QByteArray> time8, content8; // the reference's UTF-8 values
    QVector<QVariantList> bound;             // the writer's bound values
    QVector<QString> text;                   // the writer's SQL texts
};

Rows buildRows(int n)
{
    Rows r;
    r.time8.reserve(size_t(n));
    r.content8.reserve(size_t(n));
    r.bound.reserve(n);
    r.text.reserve(n);
    for (int i = 0; i < n; ++i) {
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
    return r;
}

Took rawSqlite(const QString &path, const Rows &rows, int n)
{
    sqlite3 *db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_exec(db, kCreate, nullptr, nullptr, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, kInsert, -1, &st, nullptr);
    const double c0 = processCpu();
    QElapsedTimer t;
    t.start();
    for (int b = 0; b < n / kBatch; ++b) {
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (int i = b * kBatch; i < (b + 1) * kBatch; ++i) {
            const QByteArray &tm = rows.time8[size_t(i)], &c = rows.content8[size_t(i)];
            sqlite3_bind_int64(st, 1, 1);
            sqlite3_bind_int(st, 2, i % 8);
            sqlite3_bind_text(st, 3, tm.constData(), tm.size(), SQLITE_STATIC);
            sqlite3_bind_text(st, 4, c.constData(), c.size(), SQLITE_STATIC);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    const Took took{t.nsecsElapsed() / 1e9, processCpu() - c0};
    sqlite3_finalize(st);
    sqlite3_close(db);
    return took;
}

Took batchedWriter(const QString &name, const QString &path, const Rows &rows, int n, bool bound)
{
    DataBaseWrap *w = DataBaseWrap::instance(name);
    w->open(path);
    w->sendSql([](ydDataBase *db) { db->exec(QString::fromLatin1(kCreate)); });
    const QString insert = QString::fromLatin1(kInsert);
    const double c0 = processCpu();
    QElapsedTimer t;
    t.start();
    for (int b = 0; b < n / kBatch; ++b) {
        for (int i = b * kBatch; i < (b + 1) * kBatch; ++i) {
            if (bound)
                w->msgSqlBound(insert, rows.bound.at(i));
            else
                w->msgSql(rows.text.at(i));
        }
        w->sendSql(sqlCallback()); // one transaction per batch, as the reference
    }
    const Took took{t.nsecsElapsed() / 1e9, processCpu() - c0};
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
    return took;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    // "raw", "bound" or "text" runs that side alone (for profiling one side).
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const auto runs = [&only](const char *side) { return only.isEmpty() || only == QLatin1String(side); };
    const Rows rows = buildRows(kRows);
    QTemporaryDir dir;
    int file = 0;
    const auto path = [&] { return dir.filePath(QStringLiteral("f%1.db").arg(++file)); };

    // Warm-up: code, allocator and page cache of every side.
    rawSqlite(path(), rows, kRows / 10);
    batchedWriter(QStringLiteral("Alarm"), path(), rows, kRows / 10, true);
    batchedWriter(QStringLiteral("Alarm"), path(), rows, kRows / 10, false);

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
            keepBest(raw, rawSqlite(path(), rows, kRows));
        if (runs("bound"))
            keepBest(bound, batchedWriter(QStringLiteral("Alarm"), path(), rows, kRows, true));
        if (runs("text"))
            keepBest(text, batchedWriter(QStringLiteral("Alarm"), path(), rows, kRows, false));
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
