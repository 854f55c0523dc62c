// 100,000 log rows through the batched writer of a connection, against raw
// SQLite C API inserts (one prepared statement, one transaction per batch)
// on the same engine and the same kind of file, in the same run.
//
// Every side gets its rows built before the clock starts (the writer its
// lists of values or its SQL texts, the reference its UTF-8 bytes), runs one
// unmeasured warm-up round, and is then timed over several rounds taken in
// turn on fresh files; the best round of each side counts.
#include "databasewrap.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

namespace {

constexpr int kRows = 100000;
constexpr int kBatch = 1000;
constexpr int kRounds = 3;
const char *const kCreate = "CREATE TABLE TSystemLog(ID INTEGER PRIMARY KEY AUTOINCREMENT, UserID INTEGER, Type INTEGER, "
                            "Time TEXT, Content TEXT)";
const char *const kInsert = "INSERT INTO TSystemLog(UserID, Type, Time, Content) VALUES(?, ?, ?, ?)";

QString content(int i) { return QStringLiteral("user admin logged in from console, entry %1").arg(i); }
QString timeText(int i) { return QDateTime::fromSecsSinceEpoch(1700000000 + i).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")); }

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

double rawSqlite(const QString &path, const Rows &rows, int n)
{
    sqlite3 *db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_exec(db, kCreate, nullptr, nullptr, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, kInsert, -1, &st, nullptr);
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
    const double s = t.nsecsElapsed() / 1e9;
    sqlite3_finalize(st);
    sqlite3_close(db);
    return s;
}

double batchedWriter(const QString &name, const QString &path, const Rows &rows, int n, bool bound)
{
    DataBaseWrap *w = DataBaseWrap::instance(name);
    w->open(path);
    w->sendSql([](ydDataBase *db) { db->exec(QString::fromLatin1(kCreate)); });
    const QString insert = QString::fromLatin1(kInsert);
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
    const double s = t.nsecsElapsed() / 1e9;
    int stored = 0;
    w->sendSql([&stored](ydDataBase *db) {
        if (db->exec(QStringLiteral("SELECT count(*) FROM TSystemLog")) && db->query()->next())
            stored = db->query()->value(0).toInt();
    });
    DataBaseWrap::release(name);
    if (stored != n) {
        std::fprintf(stderr, "%s wrote %d rows instead of %d\n", qPrintable(name), stored, n);
        return -1;
    }
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    const Rows rows = buildRows(kRows);
    QTemporaryDir dir;
    int file = 0;
    const auto path = [&] { return dir.filePath(QStringLiteral("f%1.db").arg(++file)); };

    // Warm-up: code, allocator and page cache of every side.
    rawSqlite(path(), rows, kRows / 10);
    batchedWriter(QStringLiteral("Alarm"), path(), rows, kRows / 10, true);
    batchedWriter(QStringLiteral("Alarm"), path(), rows, kRows / 10, false);

    double raw = 1e9, bound = 1e9, text = 1e9;
    bool ok = true;
    for (int r = 0; r < kRounds; ++r) {
        raw = std::min(raw, rawSqlite(path(), rows, kRows));
        const double b = batchedWriter(QStringLiteral("Alarm"), path(), rows, kRows, true);
        const double t = batchedWriter(QStringLiteral("Alarm"), path(), rows, kRows, false);
        ok = ok && b > 0 && t > 0;
        bound = std::min(bound, b);
        text = std::min(text, t);
    }
    const double rawRate = kRows / raw, boundRate = kRows / bound, textRate = kRows / text;
    std::printf("rows: %d in batches of %d (one transaction per batch), best of %d rounds\n", kRows, kBatch, kRounds);
    std::printf("raw sqlite3 C API:               %8.3f s  %10.0f rows/s\n", raw, rawRate);
    std::printf("batched writer, bound values:    %8.3f s  %10.0f rows/s\n", bound, boundRate);
    std::printf("batched writer, SQL text rows:   %8.3f s  %10.0f rows/s\n", text, textRate);
    std::printf("bench_db_log_writes: bound %.0f rows/s, SQL text %.0f rows/s, reference raw sqlite3 prepared "
                "statement %.0f rows/s; ratio bound/raw %.2f, text/raw %.2f%s\n",
                boundRate, textRate, rawRate, boundRate / rawRate, textRate / rawRate, ok ? "" : " (ROWS MISSING)");
    return ok ? 0 : 1;
}
