// One page of the log page's search over a big alarm database: 1,000,000
// system log rows written through the batched writer, then a search for one
// user and one type over one week, delivered as a QlogEvent and paged by the
// page's model (30 rows). The reference is the same statement with the same
// values through the raw sqlite3 C API on the same file, in the same run.
// The figure is the median of the ratios of each search of ours to the
// reference's search right after it; the ratio of the two medians is
// printed beside.
#include "bench_log_page.h"
#include "databasewrap.h"
#include "date_text.h"
#include "event_wait.h"
#include "logenv.h"
#include "ydlocallogsmodel.h"
#include "ydsystemlogtable.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

namespace {

constexpr int kRows = 1000000;
constexpr int kChunk = 20000;
constexpr int kRuns = 61;
const QDateTime kFirst(QDate(2024, 1, 1), QTime(0, 0));

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Alarm.db"));
    QFile::copy(QStringLiteral(ZEZ_TEMPLATE_DIR "/Alarm.db"), path);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    DataBaseWrap *w = DataBaseWrap::instance(QStringLiteral("Alarm"));
    w->open(path);

    // A year of entries of five users and seven types.
    QElapsedTimer t;
    t.start();
    const QString insert = YdSystemLogTable::insertStatement(YdSystemLog()).sql;
    for (int c = 0; c < kRows / kChunk; ++c) {
        QVector<QVariantList> rows;
        rows.reserve(kChunk);
        for (int i = c * kChunk; i < (c + 1) * kChunk; ++i)
            rows << QVariantList{1 + i % 5,
                                 formatDateTime(kFirst.addSecs(qint64(i) * 31), QStringLiteral("yyyy-MM-dd hh:mm:ss")),
                                 1 + (i / 5) % 7, 1 + (i / 5) % 7, QString()};
        w->msgSqlBoundList(insert, rows);
        w->sendSql(sqlCallback());
    }
    const double writeS = t.nsecsElapsed() / 1e9;

    const LogUser user{3, QStringLiteral("operator"), 1};
    const QDateTime start(QDate(2024, 6, 3), QTime(0, 0)), end(QDate(2024, 6, 9), QTime(23, 59, 59));
    const LogStatement s = YdSystemLogTable::searchStatement(&user, 5, start, end);

    // The two sides take turns, one search each, so that a change of the
    // machine's state during the run (its clock, other work) falls on both
    // alike: measured one side after the other, three runs gave the
    // reference 0.32 to 0.62 ms and ours 0.53 to 0.67 ms, apart by run.
    std::vector<double> ours, raw;
    int ourRows = 0, rawRows = 0;
    sqlite3 *db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    for (int r = 0; r < kRuns; ++r) {
        {
            benchlog::PageReceiver rec;
            t.restart();
            YdSystemLogTable().searchLogs(&user, 5, start, end, &rec);
            zez::processEventsUntil([&rec] { return rec.got; });
            ours.push_back(t.nsecsElapsed() / 1e6);
            ourRows = rec.rows;
            if (rec.model.rowCount() != std::min(30, ourRows))
                std::fprintf(stderr, "page holds %d rows\n", rec.model.rowCount());
        }
        t.restart();
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, s.sql.toUtf8().constData(), -1, &st, nullptr);
        for (int i = 0; i < s.values.size(); ++i) {
            const QVariant &v = s.values[i];
            if (v.type() == QVariant::String) {
                const QByteArray b = v.toString().toUtf8();
                sqlite3_bind_text(st, i + 1, b.constData(), b.size(), SQLITE_TRANSIENT);
            } else {
                sqlite3_bind_int64(st, i + 1, v.toLongLong());
            }
        }
        std::vector<std::string> rows;
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::string row;
            for (int c = 0; c < 6; ++c)
                if (const unsigned char *txt = sqlite3_column_text(st, c))
                    row += reinterpret_cast<const char *>(txt);
            rows.push_back(std::move(row));
        }
        sqlite3_finalize(st);
        raw.push_back(t.nsecsElapsed() / 1e6);
        rawRows = int(rows.size());
    }
    sqlite3_close(db);
    DataBaseWrap::release(QStringLiteral("Alarm"));

    std::printf("rows written: %d through the batched writer in %.2f s (%.0f rows/s)\n", kRows, writeS, kRows / writeS);
    std::printf("search: one user, one type, one week: %d rows (page of 30 shown)\n", ourRows);
    std::printf("log table search to the page (median of %d): %8.2f ms\n", kRuns, median(ours));
    std::printf("raw sqlite3 C API, same statement (rows %d):  %8.2f ms\n", rawRows, median(raw));
    // Each search of ours against the reference's right after it: a change
    // of the machine's pace between the two halves of a run falls on both
    // sides of each pair, not on one side's median.
    std::vector<double> pairs;
    for (int r = 0; r < kRuns; ++r)
        pairs.push_back(raw[size_t(r)] > 0 ? ours[size_t(r)] / raw[size_t(r)] : 0.0);
    std::printf("paired ratio (median of %d pairs):              %8.2f\n", kRuns, median(pairs));
    std::printf("bench_log_search: search to the page %.2f ms (median of %d), %d rows written at %.0f rows/s; "
                "reference raw sqlite3 C API, same statement, %.2f ms; ratio %.2f (median of the %d paired "
                "ratios); ratio of the medians %.2f\n",
                median(ours), kRuns, kRows, kRows / writeS, median(raw), median(pairs), kRuns,
                median(ours) / median(raw));
    return 0;
}
