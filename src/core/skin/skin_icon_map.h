#pragma once
// The table that says which icon-theme picture stands for which skin picture,
// and the drawing of one skin picture from it. The build renders every entry
// into the skin folder; the tests read the same table to check it.
//
// Table syntax (one statement a line, '#' starts a comment):
//   colour NAME #rrggbb[aa]              a named colour of the skin
//   states NAME FG/BG FG/BG ...          the frames of a sprite, left to right;
//                                        FG and BG are colour names, #rrggbb or
//                                        "none" (no background)
//   PICTURE WxH SOURCE [key=value ...]   one skin picture
// SOURCE is a theme file relative to the theme folder without ".svg"
// ("symbolic/actions/window-close-symbolic") or "own:NAME" for a drawing of
// our own (NAME.svg in the own folder). Keys:
//   states=NAME   sprite of that state set (default: one frame)
//   colour=C      glyph colour of a single frame (default: colour "text");
//                 "own" keeps the colours of an own drawing (a picture, not
//                 a glyph)
//   panel=C       rounded panel behind the glyph
//   fill=C        the whole frame in one colour behind everything
//   ext=bmp       write a BMP picture instead of a PNG
//   scale=F       glyph size as a fraction of the frame (default 0.75)
//   lift=F        glyph moved up by F of the frame height (room for a caption)
//   badge=SOURCE  a small second glyph in the lower right corner
//   badgecolour=C colour of the badge glyph (default: colour "text")
//   badgepanel=C  disc behind the badge

#include <QColor>
#include <QImage>
#include <QMap>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>

namespace skinicons {

struct Frame {
    QColor glyph;      // invalid: the drawing's own colours
    QColor background; // invalid: none
};

struct Entry {
    QString picture; // skin-relative base name, e.g. "home/Header/close"
    QSize frameSize;
    QString source;
    QVector<Frame> frames;
    QColor panel; // invalid: none
    QColor fill;  // whole-frame background; invalid: none
    QString extension = QStringLiteral("png");
    double scale = 0.75;
    double lift = 0; // glyph moved up by this fraction of the frame height
    QString badge;
    QColor badgeColour;
    QColor badgePanel;
    int line = 0;
};

struct Table {
    QVector<Entry> entries;
    QStringList errors; // "line N: ..." for every statement that did not parse
};

// Parses the table text. Bad statements are listed in `errors` and skipped.
Table parseTable(const QString &text);

// Path of a source: a theme file under `themeDir` or an own drawing under
// `ownDir`. Empty for a source that is neither form.
QString sourcePath(const QString &source, const QString &themeDir, const QString &ownDir);

// Draws `entry` (all frames side by side). `error` names what is missing when
// a source cannot be read; the result is then a null image.
QImage render(const Entry &entry, const QString &themeDir, const QString &ownDir, QString *error);

// Where the build puts a rendered picture, relative to the resource root.
QString resourceFile(const Entry &entry);

} // namespace skinicons
