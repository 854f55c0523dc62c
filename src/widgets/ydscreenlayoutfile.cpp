#include "ydscreenlayoutfile.h"

#include <QDomDocument>
#include <QFile>
#include <QMap>
#include <QSaveFile>
#include <QFileInfo>
#include <QDir>
#include <QVector>

#include <algorithm>

namespace {

// A decimal attribute; missing or unreadable reads as 0.
int intAttribute(const QDomElement &e, const char *name)
{
    bool ok = false;
    const int v = e.attribute(QLatin1String(name)).toInt(&ok, 10);
    return ok ? v : 0;
}

} // namespace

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
    ReadResult result;
    QDomDocument doc;
    QString error;
    int line = 0, column = 0;
    if (!doc.setContent(bytes, &error, &line, &column)) {
        result.problems << QStringLiteral("not a layout document (line %1, column %2: %3)")
                               .arg(line).arg(column).arg(error);
        return result;
    }
    result.fileOk = true;
    QMap<int, CustomScreenLayout> byIndex;
    const QDomNodeList children = doc.documentElement().childNodes();
    for (int i = 0; i < children.count(); ++i) {
        const QDomElement e = children.at(i).toElement();
        if (e.isNull() || e.tagName() != QLatin1String("screenName"))
            continue;
        CustomScreenLayout layout;
        layout.index = kFirstCustomIndex + i;
        const QString id = e.attribute(QStringLiteral("ScreenID"));
        bool ok = false;
        const int explicitIndex = id.toInt(&ok, 10);
        if (!id.isEmpty() && ok && explicitIndex > 0)
            layout.index = explicitIndex;
        layout.name = e.attribute(QStringLiteral("name"));
        layout.rows = intAttribute(e, "row");
        layout.columns = intAttribute(e, "colum");
        // Stop collecting cells once there are more than any grid can hold:
        // a damaged file must not make us allocate without bound.
        const int cellLimit = kMaxSide * kMaxSide + 1;
        for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
            if (c.tagName() == QLatin1String("elementScreen")) {
                if (layout.cells.size() >= cellLimit)
                    continue;
                ScreenCell cell;
                cell.value = intAttribute(c, "value");
                cell.rowSpan = intAttribute(c, "rowSpan");
                cell.columnSpan = intAttribute(c, "columnSpan");
                cell.right_line = intAttribute(c, "right_line");
                cell.buttom_line = intAttribute(c, "buttom_line");
                cell.rectangle = QRect(intAttribute(c, "Rect_x"), intAttribute(c, "Rect_y"),
                                       intAttribute(c, "Rect_w"), intAttribute(c, "Rect_h"));
                layout.cells.append(cell);
            } else if (c.tagName() == QLatin1String("elementSelScreen")) {
                if (layout.selections.size() >= cellLimit)
                    continue;
                layout.selections.append({intAttribute(c, "SelRect_left_top"), intAttribute(c, "SelRect_right_bottom")});
            }
        }
        if (layout.index > 25)
            continue; // beyond the layout table: skipped as the file format says
        const QString problem = check(layout);
        if (!problem.isEmpty()) {
            result.problems << problem;
            continue;
        }
        byIndex.insert(layout.index, layout);
    }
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
    if (f.size() > kMaxBytes) {
        ReadResult r;
        r.problems << QStringLiteral("%1 is too large for a layout file").arg(path);
        return r;
    }
    return parse(f.readAll());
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
