#pragma once
// A workbook of text cells written with libxlsxwriter: one worksheet, cells
// addressed from row 1 and column 1, every value a text.

#include <QMap>
#include <QPair>
#include <QString>

class YdXlsxDocument {
public:
    void write(int row, int column, const QString &text) { m_cells.insert({row, column}, text); }
    // Writes the workbook to `path`; false when it cannot be saved.
    bool saveAs(const QString &path) const;

private:
    QMap<QPair<int, int>, QString> m_cells;
};
