/*
 * Turns the text table of skin pictures into images. parseTable resolves colour and state names
 * while it reads, so a name must be defined above the line that uses it, and each Entry then
 * carries finished colours that render can draw without the table. An invalid QColor means "paint
 * nothing" for backgrounds and panels, and "keep the drawing's colours" for glyphs. Bad lines end
 * up in Table::errors, while a failed drawing gives a null image and an error text.
 */
#include "skin_icon_map.h"

#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QSvgRenderer>

#include <algorithm>

namespace skinicons {

namespace {

// Pictures of the skin are small; anything larger is a typing error.
constexpr int kMaxSide = 1024; // the start window is the largest picture
// Together with kMaxSide this bounds a sprite: 8 frames of 1024 pixels make a picture at most 8192
// wide.
constexpr int kMaxFrames = 8;

// Tries "none", then the named colours, then the hex form. "none" succeeds with an invalid colour,
// so a caller that needs a real colour must test isValid() as well as ok.
QColor parseColour(const QString &text, const QMap<QString, QColor> &named, bool *ok)
{
    *ok = true;
    if (text == QLatin1String("none"))
        return QColor();
    if (named.contains(text))
        return named.value(text);
    static const QRegularExpression hex(QStringLiteral("^#([0-9a-fA-F]{6})([0-9a-fA-F]{2})?$"));
    const auto m = hex.match(text);
    if (!m.hasMatch()) {
        *ok = false;
        return QColor();
    }
    // Qt reads eight hex digits with the alpha first, but the table puts it last, so the two parts
    // are taken separately: #10203080 becomes red 16, green 32, blue 48 with alpha 128.
    QColor c(QLatin1Char('#') + m.captured(1));
    if (!m.captured(2).isEmpty())
        c.setAlpha(m.captured(2).toInt(nullptr, 16));
    return c;
}

QImage renderGlyph(const QString &path, const QSize &size, const QColor &colour, QString *error)
{
    QSvgRenderer svg(path);
    if (!svg.isValid()) {
        *error = QStringLiteral("cannot read %1").arg(path);
        return QImage();
    }
    QImage glyph(size, QImage::Format_ARGB32_Premultiplied);
    glyph.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is returned.
        QPainter p(&glyph);
        p.setRenderHint(QPainter::Antialiasing);
        // Keep the drawing's aspect: centre it in the square.
        QSizeF s = svg.defaultSize();
        // A drawing without a size of its own would make the scale below divide by zero.
        if (s.isEmpty())
            s = QSizeF(size);
        // The smaller ratio makes both sides fit: a 48x24 drawing in a 36x36 box gets k = 0.75, is
        // drawn 36x18 and starts 9 pixels down.
        const double k = std::min(size.width() / s.width(), size.height() / s.height());
        const QSizeF drawn = s * k;
        svg.render(&p, QRectF(QPointF((size.width() - drawn.width()) / 2, (size.height() - drawn.height()) / 2),
                              drawn));
        // Theme drawings come in the theme's colours; the skin wants its own:
        // keep the shape (alpha) and paint it over in one colour. A drawing
        // of ours in several colours (no glyph colour) keeps them.
        if (colour.isValid()) {
            // SourceIn multiplies the colour's alpha by the alpha already drawn, so smooth edges
            // survive and a half-transparent colour gives a half-transparent glyph.
            p.setCompositionMode(QPainter::CompositionMode_SourceIn);
            p.fillRect(glyph.rect(), colour);
        }
    }
    return glyph;
}

} // namespace

Table parseTable(const QString &text)
{
    Table table;
    QMap<QString, QColor> colours;
    QMap<QString, QVector<Frame>> states;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const int lineNo = i + 1;
        const QString line = lines[i];
        // '#' also starts a colour: only a line that begins with it is a comment.
        if (line.trimmed().startsWith(QLatin1Char('#')))
            continue;
        const QStringList words = line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        if (words.isEmpty())
            continue;
        // Only records the message; the caller still has to leave the statement itself.
        auto fail = [&](const QString &why) { table.errors << QStringLiteral("line %1: %2").arg(lineNo).arg(why); };
        if (words[0] == QLatin1String("colour")) {
            bool ok = false;
            // With a wrong word count ok stays false, so the one check below covers that too. The
            // value may be an earlier colour's name, but "none" is refused because it is not
            // valid.
            const QColor c = words.size() == 3 ? parseColour(words[2], colours, &ok) : QColor();
            if (!ok || !c.isValid())
                fail(QStringLiteral("colour wants a name and #rrggbb"));
            else
                colours.insert(words[1], c);
            continue;
        }
        if (words[0] == QLatin1String("states")) {
            QVector<Frame> frames;
            bool good = words.size() >= 3 && words.size() - 2 <= kMaxFrames;
            for (int k = 2; good && k < words.size(); ++k) {
                const QStringList pair = words[k].split(QLatin1Char('/'));
                bool ok1 = false, ok2 = false;
                if (pair.size() != 2) {
                    good = false;
                    break;
                }
                Frame f{parseColour(pair[0], colours, &ok1), parseColour(pair[1], colours, &ok2)};
                // The glyph must be a real colour, while the background may be "none".
                good = ok1 && ok2 && f.glyph.isValid();
                frames << f;
            }
            if (!good)
                fail(QStringLiteral("states wants a name and 1 to %1 FG/BG pairs").arg(kMaxFrames));
            else
                states.insert(words[1], frames);
            continue;
        }
        if (words.size() < 3) {
            fail(QStringLiteral("a picture wants a size and a source"));
            continue;
        }
        Entry e;
        e.picture = words[0];
        e.line = lineNo;
        e.source = words[2];
        const QStringList wh = words[1].split(QLatin1Char('x'));
        // toInt gives 0 for text that is not a number, so "24x" and "axb" fail the range check
        // just as "0x24" does.
        const int w = wh.size() == 2 ? wh[0].toInt() : 0;
        const int h = wh.size() == 2 ? wh[1].toInt() : 0;
        if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide) {
            fail(QStringLiteral("%1: size \"%2\" is not WxH within 1..%3").arg(e.picture, words[1]).arg(kMaxSide));
            continue;
        }
        // The name becomes part of an output path in resourceFile, and ".." could lead out of the
        // skin folder.
        if (e.picture.contains(QLatin1String("..")) || e.picture.startsWith(QLatin1Char('/'))) {
            fail(QStringLiteral("%1: not a skin-relative name").arg(e.picture));
            continue;
        }
        e.frameSize = QSize(w, h);
        // Takes "text" as defined so far, or white; a later definition does not reach back to this
        // entry.
        e.badgeColour = colours.value(QStringLiteral("text"), Qt::white);
        QColor glyph = colours.value(QStringLiteral("text"), Qt::white);
        QString stateSet;
        bool good = true;
        for (int k = 3; k < words.size() && good; ++k) {
            const int eq = words[k].indexOf(QLatin1Char('='));
            const QString key = words[k].left(eq);
            const QString value = words[k].mid(eq + 1);
            // The branches below store the value first and then judge it. That does no harm,
            // because an entry with a bad option is dropped whole. A repeated key overwrites the
            // earlier one.
            bool ok = true;
            if (eq < 1)
                ok = false;
            else if (key == QLatin1String("states"))
                stateSet = value, ok = states.contains(value);
            else if (key == QLatin1String("colour") && value == QLatin1String("own"))
                glyph = QColor(), ok = e.source.startsWith(QLatin1String("own:"));
            else if (key == QLatin1String("colour"))
                glyph = parseColour(value, colours, &ok), ok = ok && glyph.isValid();
            else if (key == QLatin1String("panel"))
                e.panel = parseColour(value, colours, &ok);
            else if (key == QLatin1String("scale"))
                e.scale = value.toDouble(&ok), ok = ok && e.scale > 0.1 && e.scale <= 1.0;
            else if (key == QLatin1String("lift"))
                e.lift = value.toDouble(&ok), ok = ok && e.lift >= 0 && e.lift < 0.5;
            else if (key == QLatin1String("fill"))
                e.fill = parseColour(value, colours, &ok);
            else if (key == QLatin1String("ext"))
                e.extension = value, ok = value == QLatin1String("png") || value == QLatin1String("bmp");
            else if (key == QLatin1String("badge"))
                e.badge = value;
            else if (key == QLatin1String("badgecolour"))
                e.badgeColour = parseColour(value, colours, &ok);
            else if (key == QLatin1String("badgepanel"))
                e.badgePanel = parseColour(value, colours, &ok);
            else
                ok = false;
            if (!ok) {
                fail(QStringLiteral("%1: bad option \"%2\"").arg(e.picture, words[k]));
                good = false;
            }
        }
        if (!good)
            continue;
        // A state set takes precedence over colour=, which counts only for the single frame made
        // here.
        e.frames = stateSet.isEmpty() ? QVector<Frame>{Frame{glyph, QColor()}} : states.value(stateSet);
        table.entries << e;
    }
    return table;
}

QString sourcePath(const QString &source, const QString &themeDir, const QString &ownDir)
{
    if (source.isEmpty() || source.contains(QLatin1String("..")))
        return QString();
    // For example, "own:logo" becomes logo.svg in ownDir.
    if (source.startsWith(QLatin1String("own:")))
        return ownDir + QLatin1Char('/') + source.mid(4) + QStringLiteral(".svg");
    return themeDir + QLatin1Char('/') + source + QStringLiteral(".svg");
}

QImage render(const Entry &entry, const QString &themeDir, const QString &ownDir, QString *error)
{
    const QString path = sourcePath(entry.source, themeDir, ownDir);
    const QString badgePath = entry.badge.isEmpty() ? QString() : sourcePath(entry.badge, themeDir, ownDir);
    for (const QString &p : {path, badgePath}) {
        // A picture without a badge has a null badgePath, which is not a missing file.
        if (p.isNull())
            continue;
        if (!QFile::exists(p)) {
            *error = QStringLiteral("%1 (line %2): %3 does not exist").arg(entry.picture).arg(entry.line).arg(p);
            return QImage();
        }
    }
    const QSize fs = entry.frameSize;
    QImage out(fs.width() * entry.frames.size(), fs.height(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < entry.frames.size(); ++i) {
        const Frame &f = entry.frames[i];
        // Frames lie side by side: with 24x24 frames, frame 2 starts at x = 48. Within a cell the
        // order is fill, background, panel, glyph, badge, each covering what came before.
        const QRectF cell(i * fs.width(), 0, fs.width(), fs.height());
        const double radius = std::min(fs.width(), fs.height()) * 0.12;
        if (entry.fill.isValid())
            p.fillRect(cell, entry.fill);
        if (f.background.isValid()) {
            QPainterPath bg;
            bg.addRoundedRect(cell.adjusted(1, 1, -1, -1), radius, radius);
            p.fillPath(bg, f.background);
        }
        if (entry.panel.isValid()) {
            QPainterPath panel;
            // The panel is inset by 3 pixels and the background by 1, so a rim of the background
            // stays visible around it. Frame 1 uses a lightness factor of 115, frame 2 one of 130.
            panel.addRoundedRect(cell.adjusted(3, 3, -3, -3), radius, radius);
            // A hover sprite frame brightens the panel a little.
            p.fillPath(panel, i == 0 ? entry.panel : entry.panel.lighter(100 + 15 * i));
        }
        // Rounds to the nearest pixel (30 * 0.75 = 22.5 gives 23) and keeps at least 1, since an
        // image of zero size is null and would be taken for a failed drawing.
        const QSize box(std::max(1, int(fs.width() * entry.scale + 0.5)),
                        std::max(1, int(fs.height() * entry.scale + 0.5)));
        QString why;
        const QImage glyph = renderGlyph(path, box, f.glyph, &why);
        if (glyph.isNull()) {
            *error = QStringLiteral("%1 (line %2): %3").arg(entry.picture).arg(entry.line).arg(why);
            return QImage();
        }
        // In a frame 40 high, a scale of 0.75 leaves a margin of 5, and a lift of 0.1 moves the
        // glyph up by 4, to y = 1.
        const QPointF at(cell.x() + (fs.width() - box.width()) / 2.0,
                         (fs.height() - box.height()) / 2.0 - entry.lift * fs.height());
        p.drawImage(at, glyph);
        if (!badgePath.isEmpty()) {
            // The badge square is half the shorter side: a 24x24 frame gives 12, with a glyph of 9
            // inside it, set in by 1.5 on each side.
            const int bs = std::max(4, int(std::min(fs.width(), fs.height()) * 0.5 + 0.5));
            const QRectF br(cell.right() - bs, fs.height() - bs, bs, bs);
            if (entry.badgePanel.isValid()) {
                // Without this the default pen would draw an outline around the disc.
                p.setPen(Qt::NoPen);
                p.setBrush(entry.badgePanel);
                p.drawEllipse(br);
            }
            const int inner = std::max(3, int(bs * 0.75));
            const QImage badge = renderGlyph(badgePath, QSize(inner, inner), entry.badgeColour, &why);
            if (badge.isNull()) {
                *error = QStringLiteral("%1 (line %2): %3").arg(entry.picture).arg(entry.line).arg(why);
                return QImage();
            }
            p.drawImage(br.topLeft() + QPointF((bs - inner) / 2.0, (bs - inner) / 2.0), badge);
        }
    }
    // The painter must let go of the image before it is converted and returned.
    p.end();
    return out.convertToFormat(QImage::Format_ARGB32);
}

QString resourceFile(const Entry &entry)
{
    // The build step uses this text both as the file path below its output folder and as the
    // resource alias. ext=bmp changes only the suffix; the folder stays the same.
    return QStringLiteral("png/res/darkgreen/png/") + entry.picture + QLatin1Char('.') + entry.extension;
}

} // namespace skinicons
