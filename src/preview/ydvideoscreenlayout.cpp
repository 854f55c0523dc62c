#include "ydvideoscreenlayout.h"

#include "ydcustomscreen.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPointer>

YdVideoScreenLayout::YdVideoScreenLayout(int rows, int columns, QObject *parent)
    : QObject(parent), m_rows(quint8(rows)), m_columns(quint8(columns)),
      m_spans(rows * columns, char(1)), m_builtRows(quint8(rows)), m_builtColumns(quint8(columns))
{
}

int YdVideoScreenLayout::spanAt(int row, int column) const
{
    if (row < 0 || column < 0 || row >= m_builtRows || column >= m_builtColumns)
        return 0;
    return quint8(m_spans.at(row * m_builtColumns + column));
}

bool YdVideoScreenLayout::mergeCells(int r, int c, int n)
{
    const int rows = m_builtRows, columns = m_builtColumns;
    if (r < 0 || c < 0 || r >= rows || c >= columns)
        return false;
    const int s = spanAt(r, c);
    if (s < 1 || s >= n || r + n > rows || c + n > columns)
        return false;
    QByteArray copy = m_spans;
    auto at = [&](int row, int col) -> char & { return copy.data()[row * columns + col]; };
    for (int k = s; k < n; ++k) {
        for (int j = 0; j < k; ++j) {
            if (at(r + j, c + k) != 1 || at(r + k, c + j) != 1)
                return false;
            at(r + j, c + k) = 0;
            at(r + k, c + j) = 0;
        }
        if (at(r + k, c + k) != 1)
            return false;
        at(r + k, c + k) = 0;
    }
    at(r, c) = char(n);
    m_spans = copy;
    return true;
}

int YdVideoScreenLayout::windowCount() const
{
    int n = 0;
    if (m_isCustom) {
        for (const ScreenCell &c : m_customCells)
            n += c.value != 0;
    } else {
        for (char b : m_spans)
            n += b != 0;
    }
    return n;
}

bool YdVideoScreenLayout::setCustomCells(const QList<ScreenCell> &cells, int rows, int columns)
{
    CustomScreenLayout candidate;
    candidate.rows = rows;
    candidate.columns = columns;
    candidate.cells = cells;
    const QString problem = YdScreenLayoutFile::checkGrid(candidate);
    if (!problem.isEmpty()) {
        qWarning() << "custom layout refused:" << problem;
        return false;
    }
    m_customCells = cells;
    m_rows = quint8(rows);
    m_columns = quint8(columns);
    m_isCustom = true;
    return true;
}

const ScreenCell *YdVideoScreenLayout::customAt(int row, int column) const
{
    if (!m_isCustom || row < 0 || column < 0 || row >= m_rows || column >= m_columns)
        return nullptr;
    const int i = row * m_columns + column;
    return i < m_customCells.size() ? &m_customCells.at(i) : nullptr;
}

int YdVideoScreenLayout::customCellValue(int row, int column) const
{
    const ScreenCell *c = customAt(row, column);
    return c ? c->value : 0;
}

int YdVideoScreenLayout::customRowSpan(int row, int column) const
{
    const ScreenCell *c = customAt(row, column);
    return c ? c->rowSpan : 0;
}

int YdVideoScreenLayout::customColumnSpan(int row, int column) const
{
    const ScreenCell *c = customAt(row, column);
    return c ? c->columnSpan : 0;
}

QList<YdVideoScreenLayout::Window> YdVideoScreenLayout::windows() const
{
    QList<Window> out;
    for (int r = 0; r < m_rows; ++r) {
        for (int c = 0; c < m_columns; ++c) {
            if (m_isCustom) {
                if (customCellValue(r, c) != 0)
                    out.append({r, c, customRowSpan(r, c), customColumnSpan(r, c)});
            } else {
                const int v = spanAt(r, c);
                if (v != 0)
                    out.append({r, c, v, v});
            }
        }
    }
    return out;
}

YdVideoScreenLayoutManager::YdVideoScreenLayoutManager(QObject *parent, bool plainSixGrid) : QObject(parent)
{
    struct Merge {
        int r, c, n;
    };
    struct Row {
        int rows, columns;
        QList<Merge> merges;
    };
    const QList<Row> table = {
        {1, 1, {}},
        {2, 2, {}},
        plainSixGrid ? Row{2, 3, {}} : Row{3, 3, {{0, 0, 2}}},
        {4, 4, {{0, 0, 3}}},
        {3, 3, {}},
        {4, 4, {{0, 0, 2}, {0, 2, 2}}},
        {5, 5, {{0, 0, 4}}},
        {4, 4, {{1, 1, 2}}},
        {5, 5, {{0, 0, 2}, {0, 2, 2}, {2, 0, 2}, {2, 2, 2}}},
        {5, 5, {{0, 0, 3}, {0, 3, 2}}},
        {4, 4, {}},
        {5, 5, {{0, 0, 3}}},
        {5, 5, {{0, 0, 2}, {0, 2, 2}}},
        {5, 5, {{0, 0, 2}}},
        {5, 5, {}},
        {7, 7, {{0, 0, 2}, {0, 2, 2}, {2, 0, 2}, {2, 2, 3}}},
        {6, 8, {}},
        {8, 8, {}},
        {12, 12, {{0, 0, 3}, {0, 3, 3}}},
        {5, 7, {}},
        {7, 8, {}},
        {3, 3, {}},
        {4, 4, {}},
        {5, 5, {}},
        {6, 6, {}},
        {7, 7, {}},
    };
    for (const Row &row : table) {
        auto *layout = new YdVideoScreenLayout(row.rows, row.columns, this);
        for (const Merge &m : row.merges)
            layout->mergeCells(m.r, m.c, m.n);
        m_layouts.append(layout);
    }
}

YdVideoScreenLayoutManager *YdVideoScreenLayoutManager::instance()
{
    static QPointer<YdVideoScreenLayoutManager> manager;
    if (!manager) {
        manager = new YdVideoScreenLayoutManager();
        ydcustomcutwidget::setLayoutSink(manager);
        if (QCoreApplication::instance())
            QObject::connect(QCoreApplication::instance(), &QObject::destroyed, [] { delete manager.data(); });
    }
    return manager;
}

YdVideoScreenLayout *YdVideoScreenLayoutManager::layoutAt(int index) const
{
    return index >= 0 && index < m_layouts.size() ? m_layouts.at(index) : nullptr;
}

int YdVideoScreenLayoutManager::applyCustomLayouts(const YdScreenLayoutFile::ReadResult &file)
{
    m_problems = file.problems;
    int applied = 0;
    for (const CustomScreenLayout &l : file.layouts) {
        YdVideoScreenLayout *layout = layoutAt(l.index);
        if (layout && layout->setCustomCells(l.cells, l.rows, l.columns)) {
            m_customNames.insert(l.index, l.name);
            ++applied;
        }
    }
    for (const QString &p : m_problems)
        qWarning().noquote() << "screen.xml:" << p;
    return applied;
}

int YdVideoScreenLayoutManager::loadCustomLayoutFile(const QString &path)
{
    return applyCustomLayouts(YdScreenLayoutFile::read(path));
}

YdVideoScreenLayoutManager::~YdVideoScreenLayoutManager()
{
    if (ydcustomcutwidget::layoutSink() == this)
        ydcustomcutwidget::setLayoutSink(nullptr);
}

void YdVideoScreenLayoutManager::setCustomCells(int index, const QList<ScreenCell> &cells, int rows, int columns)
{
    YdVideoScreenLayout *layout = index >= YdScreenLayoutFile::kFirstCustomIndex ? layoutAt(index) : nullptr;
    if (!layout || !layout->setCustomCells(cells, rows, columns)) {
        qWarning() << "custom layout" << index << "refused:" << rows << "x" << columns << "with" << cells.size()
                   << "cells";
        return;
    }
    ++m_sinkApplied;
    const ydCustomScreen *record = customScreens().value(index, nullptr);
    m_customNames.insert(index, record ? record->name : m_customNames.value(index));
}

int YdVideoScreenLayoutManager::readEditorLayoutFile()
{
    // Only the application-wide manager hears the editor's registry.
    if (ydcustomcutwidget::layoutSink() != this)
        return 0;
    m_sinkApplied = 0;
    m_problems = ydcustomcutwidget::loadLayoutFile().problems;
    return m_sinkApplied;
}

int YdVideoScreenLayoutManager::applyEditedLayouts()
{
    int applied = 0;
    QMap<int, QString> names;
    const QMap<int, ydCustomScreen *> &registry = customScreens();
    for (auto it = registry.cbegin(); it != registry.cend(); ++it) {
        YdVideoScreenLayout *layout = layoutAt(it.key());
        const ydCustomScreen *canvas = it.value();
        if (!layout || !canvas || it.key() < YdScreenLayoutFile::kFirstCustomIndex)
            continue;
        int rows = 0, columns = 0;
        canvas->getSize(rows, columns);
        if (layout->setCustomCells(canvas->cells, rows, columns)) {
            names.insert(it.key(), canvas->name);
            ++applied;
        } else {
            qWarning() << "edited custom layout" << it.key() << "refused";
        }
    }
    m_customNames = names;
    return applied;
}
