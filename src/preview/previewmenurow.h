#pragma once
// Entries of the live page's context menus: widget rows (icon and text) of a
// fixed size, so that every menu of the page looks and sizes alike.

#include "ydwidgetaction.h"

#include <QSize>
#include <QString>

class QAction;
class QActionGroup;
class QObject;

namespace ydpreview {

// A row with `text`, sized `size` (the icon part height x height, the text
// the rest), owned by `group` (and so exclusive with its other rows).
YdWidgetAction *makeMenuRow(QActionGroup *group, const QString &text, const QSize &size);

// Sets what an entry reads: the row's label and the action's own text, so
// that both the menu and anyone reading the action see the same words.
void setMenuRowText(QAction *entry, const QString &text);

// What the row shows (the action's text for a plain action).
QString menuRowText(const QAction *entry);

} // namespace ydpreview
