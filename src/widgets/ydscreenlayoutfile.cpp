#include "ydscreenlayoutfile.h"

#include <QDomDocument>
#include <QFile>
#include <QMap>
#include <QSaveFile>
#include <QFileInfo>
#include <QDir>
#include <QVector>
#include <QXmlStreamReader>

#include <algorithm>


QString YdScreenLayoutFile::check(const CustomScreenLayout &layout)
{
    if (layout.index < kFirstCustomIndex || layout.index > kLastCustomIndex)
        return QStringLiteral("layout index %1 is not a custom layout (%2 to %3)")
            .arg(layout.index).arg(kFirstCustomIndex).arg(kLastCustomIndex);
    return checkGrid(layout);
}

QString YdScreenLayoutFile::checkGrid(const CustomScreenLayout &layout)
{
    const int rows = layout.rows, columns = layout.columns;
    if (rows < 1 || rows > kMaxSide || columns < 1 || columns > kMaxSide)
        return QStringLiteral("layout %1: %2 x %3 is not a grid of 1 to %4 rows and columns")
            .arg(layout.index).arg(rows).arg(columns).arg(kMaxSide);
    const int count = rows * columns;
    if (layout.cells.size() != count)
        return QStringLiteral("layout %1: %2 cells for a %3 x %4 grid")
            .arg(layout.index).arg(layout.cells.size()).arg(rows).arg(columns);
    // Which window owns each cell (index of its top-left cell, -1 none).
    QVector<int> owner(count, -1);
    int windows = 0;
    for (int i = 0; i < count; ++i) {
        const ScreenCell &c = layout.cells.at(i);
        if (c.value != 0 && c.value != 1)
            return QStringLiteral("layout %1: cell %2 has value %3").arg(layout.index).arg(i).arg(c.value);
        if (c.value != 1)
            continue;
        const int r = i / columns, col = i % columns;
        if (c.rowSpan < 1 || c.columnSpan < 1 || c.rowSpan > rows - r || c.columnSpan > columns - col)
            return QStringLiteral("layout %1: window at cell %2 spans %3 x %4 outside the grid")
                .arg(layout.index).arg(i).arg(c.rowSpan).arg(c.columnSpan);
        for (int dr = 0; dr < c.rowSpan; ++dr) {
            for (int dc = 0; dc < c.columnSpan; ++dc) {
                const int k = (r + dr) * columns + col + dc;
                if (owner[k] != -1)
                    return QStringLiteral("layout %1: windows at cells %2 and %3 overlap")
                        .arg(layout.index).arg(owner[k]).arg(i);
                if (k != i && layout.cells.at(k).value != 0)
                    return QStringLiteral("layout %1: cell %2 inside the window at cell %3 is not covered")
                        .arg(layout.index).arg(k).arg(i);
                owner[k] = i;
            }
        }
        ++windows;
    }
    for (int i = 0; i < count; ++i) {
        if (owner[i] == -1)
            return QStringLiteral("layout %1: cell %2 belongs to no window").arg(layout.index).arg(i);
    }
    if (windows == 0)
        return QStringLiteral("layout %1 has no window").arg(layout.index);
    for (const ScreenSelection &s : layout.selections) {
        if (s.topLeft < 0 || s.topLeft >= count || s.bottomRight < 0 || s.bottomRight >= count)
            return QStringLiteral("layout %1: merged block %2-%3 outside the grid")
                .arg(layout.index).arg(s.topLeft).arg(s.bottomRight);
    }
    return QString();
}

YdScreenLayoutFile::ReadResult YdScreenLayoutFile::parse(const QByteArray &bytes)
{
    // Read as a stream, never as a tree: the file lies where anyone who can
    // edit the settings can write it, and a tree of deeply nested elements
    // would be built (and torn down) recursively. Nothing of the format lies
    // deeper than a window cell, so a deeper element refuses the file.
    ReadResult result;
    QXmlStreamReader x(bytes);
    QMap<int, CustomScreenLayout> byIndex;
    auto refuse = [&result, &byIndex](const QString &why) {
        byIndex.clear();
        result.fileOk = false;
        result.problems << why;
    };
    int position = 0;        // element children of the root, counted from 0
    int depth = 0;
    CustomScreenLayout layout;
    bool inLayout = false;
    // Stop collecting cells once there are more than any grid can hold: a
    // damaged file must not make us allocate without bound.
    const int cellLimit = kMaxSide * kMaxSide + 1;
    int refusedLayouts = 0;
    while (!x.atEnd()) {
        switch (x.readNext()) {
        case QXmlStreamReader::DTD:
            // The format declares nothing; an entity declared here could
            // expand a small file into gigabytes.
            if (!x.entityDeclarations().isEmpty() || x.text().contains(QLatin1String("<!ENTITY"))) {
                refuse(QStringLiteral("the document declares entities, which a layout file never does"));
                return result;
            }
            break;
        case QXmlStreamReader::StartElement: {
            ++depth;
            if (depth > kMaxDepth) {
                refuse(QStringLiteral("elements nested deeper than a layout file holds (line %1)")
                           .arg(x.lineNumber()));
                return result;
            }
            const QXmlStreamAttributes a = x.attributes();
            auto intAttribute = [&a](const char *name) {
                bool ok = false;
                const int v = a.value(QLatin1String(name)).toInt(&ok, 10);
                return ok ? v : 0;
            };
            if (depth == 2) {
                const int at = position++;
                if (x.name() != QLatin1String("screenName"))
                    break;
                inLayout = true;
                layout = CustomScreenLayout();
                layout.index = kFirstCustomIndex + at;
                const QStringRef id = a.value(QLatin1String("ScreenID"));
                bool ok = false;
                const int explicitIndex = id.toInt(&ok, 10);
                if (!id.isEmpty() && ok && explicitIndex > 0)
                    layout.index = explicitIndex;
                layout.name = a.value(QLatin1String("name")).toString();
                layout.rows = intAttribute("row");
                layout.columns = intAttribute("colum");
            } else if (depth == 3 && inLayout) {
                if (x.name() == QLatin1String("elementScreen")) {
                    if (layout.cells.size() >= cellLimit)
                        break;
                    ScreenCell cell;
                    cell.value = intAttribute("value");
                    cell.rowSpan = intAttribute("rowSpan");
                    cell.columnSpan = intAttribute("columnSpan");
                    cell.right_line = intAttribute("right_line");
                    cell.buttom_line = intAttribute("buttom_line");
                    cell.rectangle = QRect(intAttribute("Rect_x"), intAttribute("Rect_y"), intAttribute("Rect_w"),
                                           intAttribute("Rect_h"));
                    layout.cells.append(cell);
                } else if (x.name() == QLatin1String("elementSelScreen")) {
                    if (layout.selections.size() >= cellLimit)
                        break;
                    layout.selections.append({intAttribute("SelRect_left_top"), intAttribute("SelRect_right_bottom")});
                }
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            if (depth == 2 && inLayout) {
                inLayout = false;
                if (layout.index > kLastCustomIndex)
                    break; // beyond the layout table: skipped as the file format says
                const QString problem = check(layout);
                if (problem.isEmpty())
                    byIndex.insert(layout.index, layout);
                else if (++refusedLayouts <= kMaxProblems)
                    result.problems << problem;
            }
            --depth;
            break;
        default:
            break;
        }
    }
    if (x.hasError()) {
        refuse(QStringLiteral("not a layout document (line %1, column %2: %3)")
                   .arg(x.lineNumber()).arg(x.columnNumber()).arg(x.errorString()));
        return result;
    }
    if (refusedLayouts > kMaxProblems)
        result.problems << QStringLiteral("%1 more layouts refused").arg(refusedLayouts - kMaxProblems);
    result.fileOk = true;
    result.layouts = byIndex.values();
    return result;
}

QByteArray YdScreenLayoutFile::serialize(QList<CustomScreenLayout> layouts)
{
    std::stable_sort(layouts.begin(), layouts.end(),
                     [](const CustomScreenLayout &a, const CustomScreenLayout &b) { return a.index < b.index; });
    QDomDocument doc;
    QDomElement root;
    for (const CustomScreenLayout &l : layouts) {
        if (l.index >= 26)
            continue;
        if (root.isNull()) {
            root = doc.createElement(QStringLiteral("customScreenConfig"));
            doc.appendChild(root);
        }
        QDomElement e = doc.createElement(QStringLiteral("screenName"));
        e.setAttribute(QStringLiteral("name"), l.name);
        e.setAttribute(QStringLiteral("row"), l.rows);
        e.setAttribute(QStringLiteral("colum"), l.columns);
        e.setAttribute(QStringLiteral("ScreenID"), l.index);
        for (const ScreenCell &c : l.cells) {
            QDomElement ce = doc.createElement(QStringLiteral("elementScreen"));
            ce.setAttribute(QStringLiteral("value"), c.value);
            ce.setAttribute(QStringLiteral("rowSpan"), c.rowSpan);
            ce.setAttribute(QStringLiteral("columnSpan"), c.columnSpan);
            ce.setAttribute(QStringLiteral("right_line"), c.right_line);
            ce.setAttribute(QStringLiteral("buttom_line"), c.buttom_line);
            ce.setAttribute(QStringLiteral("Rect_x"), c.rectangle.x());
            ce.setAttribute(QStringLiteral("Rect_y"), c.rectangle.y());
            ce.setAttribute(QStringLiteral("Rect_w"), c.rectangle.width());
            ce.setAttribute(QStringLiteral("Rect_h"), c.rectangle.height());
            e.appendChild(ce);
        }
        for (const ScreenSelection &s : l.selections) {
            QDomElement se = doc.createElement(QStringLiteral("elementSelScreen"));
            se.setAttribute(QStringLiteral("SelRect_left_top"), s.topLeft);
            se.setAttribute(QStringLiteral("SelRect_right_bottom"), s.bottomRight);
            e.appendChild(se);
        }
        root.appendChild(e);
    }
    if (root.isNull())
        return QByteArray();
    return doc.toString(4).toUtf8();
}

QString YdScreenLayoutFile::pathBesideSettings(const QString &userIniPath)
{
    QStringList parts = userIniPath.split(QLatin1Char('/'));
    parts.last() = QStringLiteral("screen.xml");
    return parts.join(QLatin1Char('/'));
}

YdScreenLayoutFile::ReadResult YdScreenLayoutFile::read(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        ReadResult r;
        r.problems << QStringLiteral("cannot open %1: %2").arg(path, f.errorString());
        return r;
    }
    // A layout file is a few kilobytes; a huge one is not ours.
    constexpr qint64 kMaxBytes = 4 * 1024 * 1024;
    ReadResult r;
    if (f.size() > kMaxBytes)
        r.problems << QStringLiteral("%1 is too large for a layout file").arg(path);
    else
        r = parse(f.readAll());
    f.close();
    if (!r.fileOk) {
        // A file that cannot be read as a whole would be refused again at
        // every start: it is moved aside (kept for a look) and the wall
        // starts with its built-in layouts.
        const QString aside = setAsidePath(path);
        QFile::remove(aside);
        if (QFile::rename(path, aside))
            r.problems << QStringLiteral("set aside as %1; the built-in layouts are used").arg(aside);
        else
            r.problems << QStringLiteral("could not set %1 aside").arg(path);
    }
    return r;
}

QString YdScreenLayoutFile::setAsidePath(const QString &path)
{
    return path + QStringLiteral(".bad");
}

bool YdScreenLayoutFile::write(const QString &path, const QList<CustomScreenLayout> &layouts)
{
    // The settings folder may not exist yet on a first start.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray bytes = serialize(layouts);
    if (f.write(bytes) != bytes.size())
        return false;
    return f.commit();
}
