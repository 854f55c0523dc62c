#pragma once
// What an operator sees of a window, checked control by control: a visible
// label, button, check box, radio button, tab or group box must show a text
// or a picture, a menu entry a text or an icon, a message box its message,
// and a button without a text a tool tip that says what it does.

#include <QString>
#include <QStringList>

class QMenu;
class QWidget;

namespace walk {

// The problems of the visible controls under `root`, one line each:
// "<where> <path>: <what is missing>", the path made of the object names
// (or class names) from `root` down to the control.
QStringList emptyControls(QWidget *root, const QString &where);

// The problems of a menu's visible entries.
QStringList emptyMenuEntries(QMenu *menu, const QString &where);

// True when the widget paints anything besides its background: a picture
// from a style sheet or drawn by the widget itself.
bool paintsSomething(QWidget *w);

// "a/b/QLabel" style path of `w` below `root`.
QString pathOf(QWidget *w, QWidget *root);

} // namespace walk
