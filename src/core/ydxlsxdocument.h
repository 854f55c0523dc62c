#pragma once
// An Office Open XML workbook behind one class: written with libxlsxwriter,
// read by a small reader over the zip container. Sheets are added, selected
// and looked up by name; cells are addressed from row 1 and column 1 on the
// selected sheet and hold texts or numbers.

#include <QByteArray>
#include <QImage>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>

class YdXlsxDocument {
public:
    // An empty workbook; the first write without a sheet adds "Sheet1".
    YdXlsxDocument() = default;
    // The workbook in `path`, read at once; isLoaded() tells whether it could be.
    explicit YdXlsxDocument(const QString &path);

    // What the reader accepts of a workbook from outside: a larger or
    // fuller one is refused as a whole (loadError() says why).
    static constexpr qint64 kMaxFileBytes = 64 * 1024 * 1024;
    static constexpr int kMaxMembers = 256;                       // zip members, sheets, relations
    static constexpr qint64 kMaxMemberBytes = 64 * 1024 * 1024;   // one part, inflated
    static constexpr qint64 kMaxTotalBytes = 128 * 1024 * 1024;   // all parts read, inflated
    static constexpr int kMaxSharedStrings = 1000000;
    static constexpr qint64 kMaxTextChars = 64 * 1024 * 1024;     // shared strings together
    static constexpr int kMaxCells = 2000000;

    // Percent of the file read so far, 0 to 100; called on the reading thread.
    using Progress = std::function<void(int percent)>;
    // Reads the workbook in `path`, replacing what the document held. The
    // document is a plain value: it may be read on a worker thread and handed
    // to the GUI thread afterwards.
    bool loadFile(const QString &path, const Progress &progress = Progress());
    // Why the last read failed; empty after a successful one.
    QString loadError() const { return m_error; }
    // The last read was refused because a part declares XML entities.
    bool refusedForEntities() const { return m_entities; }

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

    // A picture anchored at the top left of the cell (PNG, JPEG or BMP
    // bytes, kept as PNG); false when the bytes are no picture or one past
    // the outside picture bound.
    bool insertImage(int row, int column, const QByteArray &picture);
    // The same for a picture the caller has decoded already.
    bool insertImage(int row, int column, const QImage &picture);
    // Column width in characters and row height in points of the selected
    // sheet; false for a cell address outside the sheet.
    bool setColumnWidth(int column, double width);
    bool setRowHeight(int row, double height);
    // The alignment every cell of the selected sheet is written with
    // (Qt::AlignLeft/HCenter/Right combined with AlignTop/VCenter/Bottom).
    void setCellAlignment(Qt::Alignment alignment);

    // Writes the workbook to `path`; false when it cannot be saved.
    bool saveAs(const QString &path) const;

private:
    struct Sheet {
        QString name;
        QMap<QPair<int, int>, QVariant> cells;
        QMap<QPair<int, int>, QByteArray> pictures; // PNG bytes
        QMap<int, double> columnWidths;
        QMap<int, double> rowHeights;
        Qt::Alignment alignment;
    };
    Sheet *current();
    bool load(const QString &path, const Progress &progress);

    QVector<Sheet> m_sheets;
    int m_current = -1;
    bool m_loaded = false;
    QString m_error;
    bool m_entities = false;
};
