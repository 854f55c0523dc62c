#pragma once
// Rows of a streamed select (ydDataBase::selectRows): read straight off the
// engine's statement while it is stepped, or copied off it to be read later.

#include <QString>
#include <vector>

struct sqlite3_stmt;

// One row of a streamed select, read straight off the engine's statement
// (no QVariant, no copy of the result set); valid only inside the callback
// that receives it.
// The same reads work on a row copied into DbRows.
class DbRow {
public:
    explicit DbRow(sqlite3_stmt *st) : m_st(st) {}
    int columnCount() const;
    bool isNull(int column) const;
    // The engine's integer value of the column (0 for NULL).
    qint64 integer(int column) const;
    // The column as text; a null string for NULL.
    QString text(int column) const;

private:
    friend class DbRows;
    struct Cell {
        qint64 integer = 0;
        QString text; // the engine's text, but for integers (made when read)
        int type = 0; // the engine's type code
    };
    DbRow(const Cell *cells, int count) : m_st(nullptr), m_cells(cells), m_count(count) {}
    sqlite3_stmt *m_st;
    const Cell *m_cells = nullptr;
    int m_count = 0;
};

// Rows copied off a streamed select, to be read later, on another thread
// (the reads give what they gave on the statement).
class DbRows {
public:
    void append(const DbRow &row);
    int size() const { return m_columns ? int(m_cells.size()) / m_columns : 0; }
    DbRow at(int i) const { return DbRow(m_cells.data() + size_t(i) * size_t(m_columns), m_columns); }
    void clear() { m_cells.clear(); }

private:
    std::vector<DbRow::Cell> m_cells;
    int m_columns = 0;
};
