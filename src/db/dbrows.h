#pragma once
// Rows of a streamed select (ydDataBase::selectRows): read straight off the
// engine's statement while it is stepped, or copied off it to be read later.

#include <QByteArray>
#include <QString>
#include <string>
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
    // The column's bytes (a blob's as stored, any other value's text); null
    // for NULL.
    QByteArray bytes(int column) const;

private:
    friend class DbRows;
    bool view(int column, const char *&p, int &n, char (&digits)[24]) const;
    // A copied value: the engine's integer value and, but for integers and
    // NULL, where the engine's UTF-8 text of it lies in the rows' one text
    // store (the string is made when the column is read, by the reader).
    struct Cell {
        qint64 integer = 0;
        int type = 0; // the engine's type code
        int bytes = 0;
        size_t offset = 0;
    };
    DbRow(const Cell *cells, int count, const char *text) : m_st(nullptr), m_cells(cells), m_text(text), m_count(count)
    {
    }
    sqlite3_stmt *m_st;
    const Cell *m_cells = nullptr;
    const char *m_text = nullptr;
    int m_count = 0;
};

// Rows copied off a streamed select, to be read later, on another thread
// (the reads give what they gave on the statement). The copy keeps the
// engine's bytes in one store, so copying a row allocates nothing of its own
// and the strings belong to the thread that reads them.
class DbRows {
public:
    void append(const DbRow &row);
    int size() const { return m_columns ? int(m_cells.size()) / m_columns : 0; }
    DbRow at(int i) const { return DbRow(m_cells.data() + size_t(i) * size_t(m_columns), m_columns, m_text.data()); }
    void clear()
    {
        m_cells.clear();
        m_text.clear();
    }

private:
    std::vector<DbRow::Cell> m_cells;
    std::string m_text;
    int m_columns = 0;
};
