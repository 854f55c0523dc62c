// Text of queued log rows comes from devices and operators. Whatever UTF-16
// it holds (unpaired surrogates included), the batch writer's encoder gives
// the UTF-8 of the same characters with an unpaired surrogate as U+FFFD, and
// the row's values come back from the engine exactly as they were queued.
#include "boundrows.h"

#include <QString>
#include <QVariantList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

namespace {

QByteArray expectedUtf8(const std::vector<ushort> &u)
{
    QString fixed;
    for (size_t i = 0; i < u.size(); ++i) {
        const ushort c = u[i];
        if (QChar::isHighSurrogate(c) && i + 1 < u.size() && QChar::isLowSurrogate(u[i + 1])) {
            fixed += QChar(c);
            fixed += QChar(u[++i]);
        } else {
            fixed += QChar::isSurrogate(c) ? QChar(0xFFFD) : QChar(c);
        }
    }
    return fixed.toUtf8();
}

sqlite3_stmt *statement()
{
    static sqlite3_stmt *st = [] {
        sqlite3 *db = nullptr;
        sqlite3_stmt *s = nullptr;
        if (sqlite3_open(":memory:", &db) != SQLITE_OK || sqlite3_prepare_v2(db, "SELECT ?, ?, ?", -1, &s, nullptr) != SQLITE_OK)
            std::abort();
        return s;
    }();
    return st;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<ushort> units(size / 2);
    if (!units.empty())
        std::memcpy(units.data(), data, units.size() * 2);
    const QByteArray want = expectedUtf8(units);

    std::vector<char> out(units.size() * 3 + 1);
    const size_t len = utf16ToUtf8(units.data(), units.size(), out.data());
    if (QByteArray(out.data(), int(len)) != want)
        std::abort();

    // Through the row buffer into the engine, after a row that grew it. The
    // buffer is kept from input to input and emptied, as a writer keeps it
    // from batch to batch.
    const QString text = QString(reinterpret_cast<const QChar *>(units.data()), int(units.size()));
    const QByteArray raw(reinterpret_cast<const char *>(data), int(size));
    const QString filler(int(size % 4096), QLatin1Char('x'));
    static BoundRows rows;
    rows.clear();
    const size_t first = rows.append({QVariant(), raw, filler});
    const size_t at = rows.append({qlonglong(size) - 7, text, raw});
    sqlite3_stmt *st = statement();
    const auto bytes = [st](int col) {
        return QByteArray(static_cast<const char *>(sqlite3_column_blob(st, col)), sqlite3_column_bytes(st, col));
    };
    const auto blobOk = [&](int col) {
        return raw.isNull() ? sqlite3_column_type(st, col) == SQLITE_NULL
                            : sqlite3_column_type(st, col) == SQLITE_BLOB && bytes(col) == raw;
    };
    if (rows.bind(st, at, 3) != SQLITE_OK || sqlite3_step(st) != SQLITE_ROW)
        std::abort();
    const bool textOk = text.isNull() ? sqlite3_column_type(st, 1) == SQLITE_NULL
                                      : sqlite3_column_type(st, 1) == SQLITE_TEXT && bytes(1) == want;
    if (sqlite3_column_int64(st, 0) != qlonglong(size) - 7 || !textOk || !blobOk(2))
        std::abort();
    sqlite3_reset(st);
    // The row before it, bound after it, is still whole.
    if (rows.bind(st, first, 3) != SQLITE_OK || sqlite3_step(st) != SQLITE_ROW)
        std::abort();
    if (sqlite3_column_type(st, 0) != SQLITE_NULL || !blobOk(1) || sqlite3_column_type(st, 2) != SQLITE_TEXT ||
        bytes(2) != filler.toLatin1())
        std::abort();
    sqlite3_reset(st);
    return 0;
}
