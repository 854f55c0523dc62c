#pragma once
// An Office Open XML workbook behind one class: written with libxlsxwriter,
// read by a small reader over the zip container. Sheets are added, selected
// and looked up by name; cells are addressed from row 1 and column 1 on the
// selected sheet and hold texts or numbers.

#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

class YdXlsxDocument {
public:
    // An empty workbook; the first write without a sheet adds "Sheet1".
    YdXlsxDocument() = default;
    // The workbook in `path`, read at once; isLoaded() tells whether it could be.
    explicit YdXlsxDocument(const QString &path);

    bool isLoaded() const { return m_loaded; }
    // Adds a sheet and selects it; false when the name is taken or empty.
    bool addSheet(const QString &name);
    bool selectSheet(const QString &name);
    QStringList sheetNames() const;

    // A number (any integer or floating type) is written as a number, anything
    // else as its text.
    void write(int row, int column, const QVariant &value);
    // The cell's value on the selected sheet: a qlonglong for whole numbers, a
    // double for others, a QString for texts; invalid for an absent cell.
    QVariant read(int row, int column) const;

    struct Range {
        int firstRow = 0, lastRow = 0, firstColumn = 0, lastColumn = 0;
        int rowCount() const { return lastRow ? lastRow - firstRow + 1 : 0; }
        int columnCount() const { return lastColumn ? lastColumn - firstColumn + 1 : 0; }
    };
    // The used range of the selected sheet (all zero when it holds no cell).
    Range dimension() const;

    // Writes the workbook to `path`; false when it cannot be saved.
    bool saveAs(const QString &path) const;

private:
    struct Sheet {
        QString name;
        QMap<QPair<int, int>, QVariant> cells;
    };
    Sheet *current();
    bool load(const QString &path);

    QVector<Sheet> m_sheets;
    int m_current = -1;
    bool m_loaded = false;
};
