// 100,000 log rows through the batched writer of a connection, against raw
// SQLite C API inserts (one prepared statement, one transaction per batch)
// on the same engine and the same kind of file, in the same run.
#include "databasewrap.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

namespace {

constexpr int kRows = 100000;
constexpr int kBatch = 1000;
const char *const kCreate = "CREATE TABLE TSystemLog(ID INTEGER PRIMARY KEY AUTOINCREMENT, UserID INTEGER, Type INTEGER, "
                            "Time TEXT, Content TEXT)";
const char *const kInsert = "INSERT INTO TSystemLog(UserID, Type, Time, Content) VALUES(?, ?, ?, ?)";

QString content(int i) { return QStringLiteral("user admin logged in from console, entry %1").arg(i); }
QString timeText(int i) { return QDateTime::fromSecsSinceEpoch(1700000000 + i).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")); }

double rawSqlite(const QString &path)
{
    sqlite3 *db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_exec(db, kCreate, nullptr, nullptr, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, kInsert, -1, &st, nullptr);
    QElapsedTimer t;
    t.start();
    for (int b = 0; b < kRows / kBatch; ++b) {
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (int i = b * kBatch; i < (b + 1) * kBatch; ++i) {
            const QByteArray tm = timeText(i).toUtf8(), c = content(i).toUtf8();
            sqlite3_bind_int64(st, 1, 1);
            sqlite3_bind_int(st, 2, i % 8);
            sqlite3_bind_text(st, 3, tm.constData(), tm.size(), SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 4, c.constData(), c.size(), SQLITE_TRANSIENT);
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

double batchedWriter(const QString &name, const QString &path, bool bound)
{
    DataBaseWrap *w = DataBaseWrap::instance(name);
    w->open(path);
    w->sendSql([](ydDataBase *db) { db->exec(QString::fromLatin1(kCreate)); });
    QElapsedTimer t;
    t.start();
    for (int b = 0; b < kRows / kBatch; ++b) {
        for (int i = b * kBatch; i < (b + 1) * kBatch; ++i) {
            if (bound) {
                w->msgSqlBound(QString::fromLatin1(kInsert), {1, i % 8, timeText(i), content(i)});
            } else {
                // The text form the log writers used: values pasted into SQL.
                QString c = content(i);
                c.replace(QLatin1Char('\''), QLatin1String("''"));
                w->msgSql(QStringLiteral("INSERT INTO TSystemLog(UserID, Type, Time, Content) VALUES(1, %1, '%2', '%3')")
                              .arg(i % 8)
                              .arg(timeText(i), c));
            }
        }
        w->sendSql(sqlCallback()); // one transaction per batch, as the reference
    }
    const double s = t.nsecsElapsed() / 1e9;
    int rows = 0;
    w->sendSql([&rows](ydDataBase *db) {
        if (db->exec(QStringLiteral("SELECT count(*) FROM TSystemLog")) && db->query()->next())
            rows = db->query()->value(0).toInt();
    });
    DataBaseWrap::release(name);
    if (rows != kRows)
        std::fprintf(stderr, "%s wrote %d rows instead of %d\n", qPrintable(name), rows, kRows);
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    QTemporaryDir dir;
    const double raw = rawSqlite(dir.filePath("raw.db"));
    const double bound = batchedWriter(QStringLiteral("Alarm"), dir.filePath("bound.db"), true);
    const double text = batchedWriter(QStringLiteral("Alarm2"), dir.filePath("text.db"), false);
    std::printf("rows: %d in batches of %d (one transaction per batch)\n", kRows, kBatch);
    std::printf("raw sqlite3 C API:               %8.3f s  %10.0f rows/s\n", raw, kRows / raw);
    std::printf("batched writer, bound values:    %8.3f s  %10.0f rows/s  ratio to raw %.2f\n", bound, kRows / bound,
                (kRows / bound) / (kRows / raw));
    std::printf("batched writer, SQL text rows:   %8.3f s  %10.0f rows/s  ratio to raw %.2f\n", text, kRows / text,
                (kRows / text) / (kRows / raw));
    return 0;
}
