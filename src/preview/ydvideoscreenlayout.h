#pragma once
// The grids of the video wall. A layout is rows x columns cells in which
// square blocks can be merged into one window; the five custom layouts
// (indices 21 to 25) instead carry one record per cell from the custom layout
// file. The manager owns the fixed table of 26 layouts.

#include "ydcustomcutwidget.h"
#include "ydscreenlayoutfile.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QStringList>
#include <QObject>

class YdVideoScreenLayout : public QObject {
    Q_OBJECT
public:
    YdVideoScreenLayout(int rows, int columns, QObject *parent = nullptr);

    void getSize(int &rows, int &columns) const { rows = m_rows; columns = m_columns; }
    int rows() const { return m_rows; }
    int columns() const { return m_columns; }
    // Span byte of a cell: 1 a single window, N the top-left of an N x N
    // window, 0 covered; 0 outside the grid.
    int spanAt(int row, int column) const;
    // Makes the n x n block at (row, column) one window; nothing changes
    // unless the whole block is made of single cells and the old block.
    bool mergeCells(int row, int column, int size);
    int windowCount() const;

    bool isCustom() const { return m_isCustom; }
    // Takes custom cells that passed the layout file's check (the grid must
    // hold rows x columns cells); refuses any other list and keeps the old grid.
    bool setCustomCells(const QList<ScreenCell> &cells, int rows, int columns);
    const QList<ScreenCell> &customCells() const { return m_customCells; }
    // Fields of the custom cell at (row, column); 0 outside the grid.
    int customCellValue(int row, int column) const;
    int customRowSpan(int row, int column) const;
    int customColumnSpan(int row, int column) const;

    // Where each window lies: (row, column, rowSpan, columnSpan) in window
    // order, for either kind of layout.
    struct Window {
        int row, column, rowSpan, columnSpan;
    };
    QList<Window> windows() const;

private:
    const ScreenCell *customAt(int row, int column) const;

    quint8 m_rows;
    quint8 m_columns;
    QByteArray m_spans;
    QList<ScreenCell> m_customCells;
    bool m_isCustom = false;
    // The grid as built, restored when custom cells are taken back.
    quint8 m_builtRows;
    quint8 m_builtColumns;
};

// The manager is the custom layout editor's sink: layouts the editor reads
// from "screen.xml" reach the wall's layouts through it.
class YdVideoScreenLayoutManager : public QObject, public YdCustomLayoutSink {
    Q_OBJECT
public:
    static constexpr int kLayoutCount = 26;

    // `plainSixGrid`: the six-window layout as a plain 2 x 3 grid (a
    // customer build's model stream rules).
    explicit YdVideoScreenLayoutManager(QObject *parent = nullptr, bool plainSixGrid = false);
    ~YdVideoScreenLayoutManager() override;

    static YdVideoScreenLayoutManager *instance();
    YdVideoScreenLayout *layoutAt(int index) const;
    int layoutCount() const { return kLayoutCount; }

    // Gives the custom layouts of a read layout file to their layouts; the
    // file's problems are kept for the caller to show. Returns the number of
    // layouts applied.
    int applyCustomLayouts(const YdScreenLayoutFile::ReadResult &file);
    // Reads "screen.xml" at `path` and applies it; layouts the file refuses
    // stay built-in grids.
    int loadCustomLayoutFile(const QString &path);
    // Reads "screen.xml" through the editor's registry, so that the editor
    // and the wall start from the same records; the application-wide
    // manager is installed as the editor's sink on first use.
    int readEditorLayoutFile();
    // After the editor closed: every layout of the editor's registry takes
    // its canvas's cells. Layouts deleted in the editor keep the cells they
    // had; the names follow the registry.
    int applyEditedLayouts();
    // YdCustomLayoutSink
    void setCustomCells(int index, const QList<ScreenCell> &cells, int rows, int columns) override;
    QStringList lastProblems() const { return m_problems; }
    // The custom layouts that hold custom cells: index -> display name.
    QMap<int, QString> customLayoutNames() const { return m_customNames; }

private:
    QList<YdVideoScreenLayout *> m_layouts;
    QStringList m_problems;
    QMap<int, QString> m_customNames;
    int m_sinkApplied = 0;
};
