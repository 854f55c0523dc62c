#pragma once
// Paths of the skin's pictures and style sheets. Code names a picture by its
// skin-relative base name ("common/CustomDialog/info") and asks these functions
// for the path; resource paths are never written by hand.

#include <QColor>
#include <QIcon>
#include <QString>

class QApplication;

// The one skin compiled into the program.
extern const QString skinName;

// Kinds of skin resource.
enum SkinResourceKind {
    SkinPng = 0,   // ":/png/res/<skin>/png/<name>.png"
    SkinIcon = 1,  // ":/icon/res/<skin>/icon/<name>.icon"
    SkinQss = 2,   // ":/qss/res/<skin>/<name>.qss"
    SkinGif = 3,   // PNG folder, ".gif"
    SkinBmp = 4,   // PNG folder, ".bmp"
    SkinSvg = 5,   // PNG folder, ".svg"
};

// Path of `name` for `kind` (0 to 5), with the kind's extension when
// `withExtension`; any other kind gives the empty string.
QString skinResourcePath(const QString &name, int kind, bool withExtension = true);

// PNG picture path. `fileType` is accepted for callers that pass a type hint
// and ignored: the result is always the PNG path.
QString imagePath(const QString &name, bool withExtension = true, const QString &fileType = QString());
QString svgImagePath(const QString &name, bool withExtension = true);
QString bmpImagePath(const QString &name, bool withExtension = true);
QString gifImagePath(const QString &name, bool withExtension = true);

// A picture that a "skin" folder beside the program may replace: that file when
// it exists, else the PNG resource path of `name` (no extension added; the name
// normally carries its own).
QString skinFilePath(const QString &name);
QIcon skinIcon(const QString &name);

// The skin's look for the whole program: its style sheet, and the colours no
// style sheet can name, those of the links in rich texts and in the lists,
// chosen to read on the skin's dark panels.
void applySkin(QApplication &app);
// The link colour of the skin (4.5:1 at least on its panels and lists).
QColor skinLinkColour();
