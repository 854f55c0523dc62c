#pragma once
// The custom layout file "screen.xml": the five wall layouts the operator
// draws in the custom layout editor. One reader and one writer serve both the
// editor and the live wall. The reader is a pure function over the file's
// bytes and checks every layout before it is handed out: a grid whose cell
// count is not rows x columns, a window that leaves the grid or overlaps
// another, or a layout index outside the custom range is refused with a
// reason, so nothing downstream ever indexes past the cell list.

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

// One grid cell of a custom layout (row-major).
struct ScreenCell {
    qint32 value = 1;       // 1: top-left cell of a window; 0: covered by a merged window
    qint32 rowSpan = 1;     // window height in cells (top-left cells)
    qint32 columnSpan = 1;  // window width in cells (top-left cells)
    qint32 right_line = 0;  // editor hint: right edge inside a merged window
    qint32 buttom_line = 0; // editor hint: bottom edge inside a merged window
    QRect rectangle;        // position on the editor canvas
};

// A merged block drawn in the editor: top-left and bottom-right cell indices.
struct ScreenSelection {
    int topLeft = 0;
    int bottomRight = 0;
};

struct CustomScreenLayout {
    int index = 21;         // layout index, 21 to 25
    QString name;
    int rows = 0;
    int columns = 0;
    QList<ScreenCell> cells;
    QList<ScreenSelection> selections;
};

class YdScreenLayoutFile {
public:
    static constexpr int kFirstCustomIndex = 21;
    static constexpr int kLastCustomIndex = 25;
    static constexpr int kMaxSide = 16;     // rows and columns a layout may have
    // Root, layout, cell: a deeper element is not of this format.
    static constexpr int kMaxDepth = 3;
    // Refused layouts reported one by one; the rest as a count.
    static constexpr int kMaxProblems = 16;

    struct ReadResult {
        bool fileOk = false;                // the document could be read at all
        QList<CustomScreenLayout> layouts;  // the layouts that passed the checks
        QStringList problems;               // one line per refused layout or file fault
    };

    // Parses the file's bytes. A later layout with the same index replaces an
    // earlier one. Never throws, never indexes past what it read. A document
    // that is not XML, declares entities or nests deeper than the format is
    // refused as a whole (fileOk false, no layouts).
    static ReadResult parse(const QByteArray &bytes);
    // The document for `layouts`: layouts below index 26, ascending; an empty
    // list gives an empty document.
    static QByteArray serialize(QList<CustomScreenLayout> layouts);
    // Empty when the layout can be shown; else why not.
    static QString check(const CustomScreenLayout &layout);
    // The grid part of check(): cell count, values, spans, overlaps.
    static QString checkGrid(const CustomScreenLayout &layout);

    // "screen.xml" beside the user settings file.
    static QString pathBesideSettings(const QString &userIniPath);
    // Reads the file; one refused as a whole is renamed to setAsidePath()
    // so that the next start does not meet it again.
    static ReadResult read(const QString &path);
    static QString setAsidePath(const QString &path);
    // Replaces the file; false when it cannot be written.
    static bool write(const QString &path, const QList<CustomScreenLayout> &layouts);
};
