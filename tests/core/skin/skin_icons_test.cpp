// The skin's pictures drawn from the icon theme: the table is whole (every
// source exists, every picture the code names has a picture), and what the
// build drew are real pictures at the sizes the code expects.

#include "skin_icon_map.h"
#include "skin_icons.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace {

const QString kRoot = QStringLiteral(ZEZ_SOURCE_ROOT);
const QString kTheme = QStringLiteral(ZEZ_ICON_THEME_DIR);
const QString kOwn = kRoot + QStringLiteral("/src/core/skin/svg");

skinicons::Table loadTable()
{
    QFile f(kRoot + QStringLiteral("/src/core/skin/icons.map"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
    return skinicons::parseTable(QString::fromUtf8(f.readAll()));
}

QString joined(const QStringList &lines) { return lines.join(QLatin1Char('\n')); }

// The code of a line without its trailing comment: a comment may quote a
// settings key whose group shares its name with a picture folder.
QString withoutComment(const QString &line)
{
    bool quoted = false;
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c == QLatin1Char('\\')) {
            ++i;
            continue;
        }
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (!quoted && c == QLatin1Char('/') && i + 1 < line.size() && line.at(i + 1) == QLatin1Char('/'))
            return line.left(i);
    }
    return line;
}

// Skin pictures compiled in from files of the tree (not drawn from the table),
// by skin-relative name without extension.
QSet<QString> committedPictures()
{
    QSet<QString> names;
    static const QRegularExpression file(QStringLiteral("<file(?: alias=\"[^\"]*\")?>([^<]*)</file>"));
    static const QRegularExpression picture(QStringLiteral("res/darkgreen/png/(.*)\\.(png|svg|gif|bmp)$"));
    QDirIterator it(kRoot + QStringLiteral("/src"), {QStringLiteral("*.qrc")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile qrc(it.next());
        if (!qrc.open(QIODevice::ReadOnly))
            continue;
        const QString dir = QFileInfo(qrc.fileName()).path();
        auto m = file.globalMatch(QString::fromUtf8(qrc.readAll()));
        while (m.hasNext()) {
            const QString rel = m.next().captured(1);
            const auto p = picture.match(rel);
            if (p.hasMatch() && QFileInfo::exists(dir + QLatin1Char('/') + rel))
                names.insert(p.captured(1));
        }
    }
    return names;
}

// Fraction of a frame's pixels in each alpha class.
struct Coverage {
    double clear = 0, partial = 0, solid = 0;
};

Coverage coverage(const QImage &image, const QRect &frame)
{
    Coverage c;
    for (int y = frame.top(); y <= frame.bottom(); ++y)
        for (int x = frame.left(); x <= frame.right(); ++x) {
            const int a = qAlpha(image.pixel(x, y));
            (a == 0 ? c.clear : a == 255 ? c.solid : c.partial) += 1;
        }
    const double n = double(frame.width()) * frame.height();
    c.clear /= n;
    c.partial /= n;
    c.solid /= n;
    return c;
}

// What tells a drawn picture from a generated placeholder tile: some of the
// frame is left clear, there is a shape, and the shape's edges are smoothed
// (a vector drawing), where a tile is hard-edged blocks. Empty when fine.
QString placeholderReason(const QImage &image, const QRect &frame, bool filled)
{
    const Coverage c = coverage(image, frame);
    if (!filled && c.clear < 0.05)
        return QStringLiteral("no clear pixels (%1%)").arg(c.clear * 100, 0, 'f', 1);
    if (c.partial + c.solid < 0.03)
        return QStringLiteral("nearly empty (%1% drawn)").arg((c.partial + c.solid) * 100, 0, 'f', 1);
    if (!filled && c.partial < 0.003)
        return QStringLiteral("hard-edged blocks, no smoothed edge (%1%)").arg(c.partial * 100, 0, 'f', 2);
    return QString();
}

TEST(SkinIconTable, EverySourceExistsAndEveryLineParses)
{
    const skinicons::Table table = loadTable();
    EXPECT_TRUE(table.errors.isEmpty()) << joined(table.errors).toStdString();
    ASSERT_FALSE(table.entries.isEmpty());
    QStringList missing;
    QSet<QString> seen;
    for (const skinicons::Entry &e : table.entries) {
        for (const QString &source : {e.source, e.badge}) {
            if (source.isEmpty())
                continue;
            const QString path = skinicons::sourcePath(source, kTheme, kOwn);
            if (path.isEmpty() || !QFileInfo::exists(path))
                missing << QStringLiteral("icons.map line %1: %2 needs %3, which does not exist")
                               .arg(e.line).arg(e.picture, path.isEmpty() ? source : path);
        }
        if (seen.contains(e.picture))
            missing << QStringLiteral("icons.map line %1: %2 is listed twice").arg(e.line).arg(e.picture);
        seen.insert(e.picture);
    }
    EXPECT_TRUE(missing.isEmpty()) << joined(missing).toStdString();
}

TEST(SkinIconTable, EveryPictureTheCodeNamesHasOne)
{
    const skinicons::Table table = loadTable();
    QSet<QString> mapped;
    for (const skinicons::Entry &e : table.entries)
        mapped.insert(e.picture);
    const QSet<QString> committed = committedPictures();

    // A picture is both drawn and committed: which one the program shows
    // would depend on registration order.
    QStringList twice;
    for (const QString &name : mapped)
        if (committed.contains(name))
            twice << name;
    EXPECT_TRUE(twice.isEmpty()) << "drawn from the table and also committed: " << joined(twice).toStdString();

    // Skin folders are the first parts of every known picture name.
    QSet<QString> folders;
    for (const QString &name : mapped + committed)
        if (name.contains(QLatin1Char('/')))
            folders.insert(name.section(QLatin1Char('/'), 0, 0));
    ASSERT_TRUE(folders.contains(QStringLiteral("home")));

    // Every quoted skin-relative name in the code ("model/ch_online").
    static const QRegularExpression literal(QStringLiteral("\"((?:[A-Za-z0-9_]+/)+[A-Za-z0-9_+\\-]+)\""));
    QStringList unmatched;
    int names = 0;
    QDirIterator it(kRoot + QStringLiteral("/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        // The settings table names its keys by group, and the "file" group
        // shares its name with a picture folder: its keys are no pictures.
        if (f.fileName().endsWith(QLatin1String("/src/core/model_settings.cpp")))
            continue;
        if (!f.open(QIODevice::ReadOnly))
            continue;
        int lineNo = 0;
        while (!f.atEnd()) {
            const QString line = QString::fromUtf8(f.readLine());
            ++lineNo;
            if (line.trimmed().startsWith(QLatin1String("#include")))
                continue;
            auto m = literal.globalMatch(withoutComment(line));
            while (m.hasNext()) {
                const QString name = m.next().captured(1);
                if (!folders.contains(name.section(QLatin1Char('/'), 0, 0)))
                    continue;
                ++names;
                if (!mapped.contains(name) && !committed.contains(name))
                    unmatched << QStringLiteral("%1:%2: \"%3\" has no line in icons.map and no picture file")
                                     .arg(QDir(kRoot).relativeFilePath(f.fileName()))
                                     .arg(lineNo)
                                     .arg(name);
            }
        }
    }
    EXPECT_GT(names, 100); // the scan found the code's pictures at all
    EXPECT_TRUE(unmatched.isEmpty()) << joined(unmatched).toStdString();
}

// A sprite button cuts its picture into frames of the size the code gives:
// a table line with another frame size or another number of states shows
// halves of two frames, or a frame that is never reached.
TEST(SkinIconTable, SpriteFramesDifferFromWhatTheButtonCuts)
{
    const skinicons::Table table = loadTable();
    QHash<QString, const skinicons::Entry *> byName;
    for (const skinicons::Entry &e : table.entries)
        byName.insert(e.picture, &e);

    // The three-frame title-bar button with its frame size, and the
    // four-state strip buttons with their number of states.
    static const QRegularExpression threeFrames(QStringLiteral(
        "YdPushButton\\(imagePath\\(QStringLiteral\\(\"([^\"]+)\"\\)\\),\\s*QSize\\((\\d+),\\s*(\\d+)\\)"));
    static const QRegularExpression strip(QStringLiteral(
        "setImage\\(imagePath\\((?:QStringLiteral|QLatin1String)\\(\"([^\"]+)\"\\)(?:,\\s*true)?\\),\\s*QString\\(\\),\\s*(\\d+),"));
    // The title bar's window buttons are four-state strips made by one helper.
    static const QRegularExpression windowButton(
        QStringLiteral("windowButton\\(this,\\s*QStringLiteral\\(\"([^\"]+)\"\\)"));
    QStringList wrong;
    int calls = 0;
    QDirIterator it(kRoot + QStringLiteral("/src"), {QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QString where = QDir(kRoot).relativeFilePath(f.fileName());
        int lineNo = 0;
        while (!f.atEnd()) {
            const QString line = QString::fromUtf8(f.readLine());
            ++lineNo;
            QSize size;
            int frames = 0;
            QString name;
            if (const auto m = threeFrames.match(line); m.hasMatch()) {
                name = m.captured(1);
                size = QSize(m.captured(2).toInt(), m.captured(3).toInt());
                frames = 3;
            } else if (const auto m = strip.match(line); m.hasMatch()) {
                name = m.captured(1);
                frames = m.captured(2).toInt();
            } else if (const auto m = windowButton.match(line); m.hasMatch()) {
                name = m.captured(1);
                frames = 4;
            } else {
                continue;
            }
            ++calls;
            const skinicons::Entry *e = byName.value(name);
            if (!e)
                continue; // a committed picture, or named by EveryPictureTheCodeNamesHasOne
            if (e->frames.size() != frames)
                wrong << QStringLiteral("%1:%2: \"%3\" is cut into %4 frames, icons.map line %5 draws %6")
                             .arg(where).arg(lineNo).arg(name).arg(frames).arg(e->line).arg(e->frames.size());
            if (size.isValid() && e->frameSize != size)
                wrong << QStringLiteral("%1:%2: \"%3\" has %4x%5 frames, icons.map line %6 draws %7x%8")
                             .arg(where).arg(lineNo).arg(name).arg(size.width()).arg(size.height())
                             .arg(e->line).arg(e->frameSize.width()).arg(e->frameSize.height());
        }
    }
    EXPECT_GT(calls, 5); // the scan found the sprite buttons at all
    EXPECT_TRUE(wrong.isEmpty()) << joined(wrong).toStdString();
}

TEST(SkinIconTable, BadStatementsAreNamedByLine)
{
    const struct {
        const char *text;
        const char *expected;
    } cases[] = {
        {"a/b 0x16 symbolic/x", "line 1: a/b: size \"0x16\""},
        {"a/b 16x9999 symbolic/x", "line 1: a/b: size \"16x9999\""},
        {"colour text #12345\n", "line 1: colour wants"},
        {"\na/b 16x16 symbolic/x states=nothing", "line 2: a/b: bad option \"states=nothing\""},
        {"a/b 16x16 symbolic/x colour=purple", "line 1: a/b: bad option \"colour=purple\""},
        // A theme glyph is always painted in a skin colour; only a drawing of
        // ours may keep its own.
        {"a/b 16x16 symbolic/x colour=own", "line 1: a/b: bad option \"colour=own\""},
        {"a/b 16x16 symbolic/x scale=3", "line 1: a/b: bad option \"scale=3\""},
        {"../etc/x 16x16 symbolic/x", "line 1: ../etc/x: not a skin-relative name"},
        {"states s text/none text", "line 1: states wants"},
        {"a/b 16x16", "line 1: a picture wants"},
    };
    for (const auto &c : cases) {
        const skinicons::Table t = skinicons::parseTable(QString::fromUtf8(c.text));
        ASSERT_EQ(t.errors.size(), 1) << c.text;
        EXPECT_TRUE(t.errors.first().startsWith(QLatin1String(c.expected)))
            << c.text << " -> " << t.errors.first().toStdString();
        EXPECT_TRUE(t.entries.isEmpty()) << c.text;
    }
}

TEST(SkinIconTable, AMissingSourceIsNamedWhenDrawing)
{
    const skinicons::Table t = skinicons::parseTable(
        QStringLiteral("colour text #ffffff\nhome/Header/close 24x24 symbolic/actions/no-such-icon-symbolic\n"));
    ASSERT_EQ(t.entries.size(), 1);
    QString error;
    EXPECT_TRUE(skinicons::render(t.entries.first(), kTheme, kOwn, &error).isNull());
    EXPECT_TRUE(error.contains(QLatin1String("home/Header/close (line 2)"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QLatin1String("no-such-icon-symbolic.svg does not exist"))) << error.toStdString();
}

TEST(SkinIconPictures, DrawnPicturesHaveTheirSizesAndAreNoPlaceholders)
{
    registerSkinIcons();
    const skinicons::Table table = loadTable();
    QStringList wrong;
    for (const skinicons::Entry &e : table.entries) {
        const QString path = QStringLiteral(":/") + skinicons::resourceFile(e);
        const QImage image = QImage(path).convertToFormat(QImage::Format_ARGB32);
        if (image.isNull()) {
            wrong << e.picture + QStringLiteral(": not compiled in (") + path + QLatin1Char(')');
            continue;
        }
        const QSize expected(e.frameSize.width() * e.frames.size(), e.frameSize.height());
        if (image.size() != expected) {
            wrong << QStringLiteral("%1: %2x%3, the code expects %4x%5")
                         .arg(e.picture)
                         .arg(image.width()).arg(image.height())
                         .arg(expected.width()).arg(expected.height());
            continue;
        }
        // A drawing in its own colours (the start window's picture) covers
        // its frame like a filled one; that it is a drawing and not a flat
        // tile shows in its many colours (gradients, smoothed edges).
        const bool ownColours = !e.frames.first().glyph.isValid();
        const bool filled = e.fill.isValid() || ownColours;
        if (ownColours) {
            QSet<QRgb> colours;
            for (int y = 0; y < image.height(); y += 2)
                for (int x = 0; x < image.width(); x += 2)
                    colours.insert(image.pixel(x, y));
            if (colours.size() < 64)
                wrong << QStringLiteral("%1: only %2 colours, a flat tile").arg(e.picture).arg(colours.size());
        }
        QImage previous;
        for (int i = 0; i < e.frames.size(); ++i) {
            const QRect frame(QPoint(i * e.frameSize.width(), 0), e.frameSize);
            const QString why = placeholderReason(image, frame, filled);
            if (!why.isEmpty())
                wrong << QStringLiteral("%1 frame %2: %3").arg(e.picture).arg(i).arg(why);
            // Every state of a sprite must look different, or the state
            // change is invisible.
            const QImage current = image.copy(frame);
            if (i > 0 && current == previous)
                wrong << QStringLiteral("%1 frame %2 looks like frame %3").arg(e.picture).arg(i).arg(i - 1);
            previous = current;
        }
    }
    EXPECT_TRUE(wrong.isEmpty()) << joined(wrong).toStdString();
}

// The check above would catch the generated tiles the skin had before: a
// panel with a blocky number on it.
TEST(SkinIconPictures, TheCheckCatchesANumberedTile)
{
    QImage tile(140, 140, QImage::Format_ARGB32);
    tile.fill(Qt::transparent);
    QPainter p(&tile);
    p.fillRect(4, 6, 132, 128, QColor(0, 153, 176));
    p.fillRect(6, 4, 128, 132, QColor(0, 153, 176));
    // "1" in 8-pixel blocks.
    for (const QRect &r : {QRect(62, 40, 8, 8), QRect(54, 48, 16, 8), QRect(62, 56, 8, 16), QRect(54, 72, 24, 8)})
        p.fillRect(r, Qt::white);
    p.end();
    EXPECT_FALSE(placeholderReason(tile, tile.rect(), false).isEmpty());

    QImage empty(24, 24, QImage::Format_ARGB32);
    empty.fill(Qt::transparent);
    EXPECT_FALSE(placeholderReason(empty, empty.rect(), false).isEmpty());
}

} // namespace
