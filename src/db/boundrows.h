#pragma once
// The bound values of queued batch rows, encoded once when the row is queued
// (while its values are still in the queuing thread's cache) into one growing
// buffer: a type tag and the value, text already as UTF-8. The batch flush
// binds straight from the buffer: no QVariant dispatch, no conversion, no
// copy and no free per row on the database thread.

#include <QVariantList>
#include <cstddef>

struct sqlite3_stmt;

class BoundRows {
public:
    BoundRows() = default;
    ~BoundRows();
    BoundRows(const BoundRows &) = delete;
    BoundRows &operator=(const BoundRows &) = delete;
    void swap(BoundRows &other) noexcept;

    // Appends the values of one row and returns where they start. Values bind
    // as a bound query binds them: null variants (a null text among them) as
    // NULL, byte arrays as blobs, integral types and bool as integers, double
    // and float as reals, date-times as ISO text with milliseconds, anything
    // else as its text.
    size_t append(const QVariantList &values);
    // Binds `count` values stored from `offset` to parameters 1..count of
    // `st`. Text and blobs point into this buffer, which must stay unchanged
    // until the statement has been stepped. Returns the first error code, or
    // SQLITE_OK (0).
    int bind(sqlite3_stmt *st, size_t offset, int count) const;
    // Empties the buffer; its storage is kept for the next rows unless a burst
    // made it large.
    void clear();
    size_t size() const { return m_size; }

private:
    char *m_data = nullptr;
    size_t m_size = 0, m_capacity = 0;
    // Room for `extra` more bytes; returns where they start.
    char *reserve(size_t extra);
};

// UTF-16 to UTF-8 into `out`, which has room for 3 bytes per unit; returns the
// bytes written. An unpaired surrogate becomes U+FFFD (the engine's own
// conversion would swallow the character after it).
size_t utf16ToUtf8(const ushort *src, size_t n, char *out);
