#pragma once
// What an operator sees of a window, checked control by control: a visible
// label, button, check box, radio button, tab or group box must show a text
// or a picture, a menu entry a text or an icon, a message box its message,
// and a button without a text a tool tip that says what it does.

#include <QString>
#include <QStringList>

class QAbstractItemView;
class QImage;
class QMenu;
class QRect;
class QWidget;

namespace walk {

// The problems of the visible controls under `root`, one line each:
// "<where> <path>: <what is missing>", the path made of the object names
// (or class names) from `root` down to the control.
QStringList emptyControls(QWidget *root, const QString &where);

// The problems of a menu's visible entries, and of its submenus' entries.
QStringList emptyMenuEntries(QMenu *menu, const QString &where);

// The problems of the cells a view shows (its first rows, each column), as
// its delegates paint them: "<where> <view> cell (row, column): ...". A cell
// must draw the text or the picture its model gives it, and what a delegate
// draws of its own (a button in a row) must carry a text or a picture: a
// frame alone says nothing. Cells with an editor widget of their own are
// the widgets' (emptyControls).
QStringList emptyCells(QAbstractItemView *view, const QString &where);

// The hidden picture buttons delegates paint their cells' buttons with
// (buttons of no parent, never shown, whose style sheet names their
// picture) that would paint no picture, the one they were given missing:
// "<where> cell button <its picture>: ...". Each is reported once.
QStringList emptyCellButtons(const QString &where);

// The entries of the combo boxes under `root` with neither text nor icon:
// what their drop-down lists would show empty.
QStringList emptyComboEntries(QWidget *root, const QString &where);

// True when the widget paints anything besides its background: a picture
// from a style sheet or drawn by the widget itself.
bool paintsSomething(QWidget *w);

// Texts under `root` that stand out from their background by less than the
// least readable contrast (4.5:1), measured on the grabbed window: "<where>
// <path>: text #rrggbb on #rrggbb, contrast r:1". Disabled controls are left
// out, as the contrast rules leave out inactive ones.
// `covered` (when given) gets the painted texts of which the operator sees
// only a part: under another control, or cut by the edge of what paints
// them ("<where> <path> \"<text>\": <shown> of <whole> px shown").
QStringList lowContrastTexts(QWidget *root, const QString &where, QStringList *covered = nullptr);

// Labels, buttons, check boxes and combo boxes under `root` whose contents
// rect is smaller than their text needs (its advance plus the style's
// margins), and elided texts ("...") without a tool tip holding the whole
// text.
QStringList clippedTexts(QWidget *root, const QString &where);

// Controls under `root` that a parent cuts: part of them lies outside what
// their parents show (a scroll area's viewport scrolls, it does not cut):
// "<where> <path>: <w>x<h>, <shown w>x<shown h> of it shown".
QStringList cutControls(QWidget *root, const QString &where);

// Check boxes and radio buttons under `root` whose box or circle stands out
// from the ground around it by less than a control must (3:1): an
// unticked box the operator cannot find.
QStringList faintIndicators(QWidget *root, const QString &where);

// Empty when the window of `w` lies wholly on its screen's free area; else
// where it lies and the area.
QString offScreen(QWidget *w);

// Empty when the operator can close the shown window `w`: a title-bar close
// button, a visible close, cancel or OK button, or Esc. Esc is tried last
// (it closes the window when it can); otherwise the window stays shown.
QString unclosable(QWidget *w);

// True when `after` (the parent grabbed once the dialog closed) still shows
// the dialog `dialog` over `area`: most of the area holds the dialog's
// pixels where the parent grabbed before the dialog (`before`) held others.
bool stillShowsDialog(const QImage &before, const QImage &dialog, const QImage &after, const QRect &area);

// "a/b/QLabel" style path of `w` below `root`.
QString pathOf(QWidget *w, QWidget *root);

// Lets the event loop run what was left for it (queued calls, zero-length
// timers, the layouts, repaints and deferred deletes they ask for) and what
// that leaves in turn, until a round of the loop finds nothing more: what a
// press opens without a timer of its own is open when it returns, and when
// the press opened nothing it returns at once instead of after a fixed
// pause. Work that never stops coming (a video that plays) ends it after
// `mostRounds` rounds. True when a round found nothing left.
bool settle(int mostRounds = 16);

} // namespace walk
