#include "previewmenurow.h"

#include "ydwidgetaction.h"

#include <QActionGroup>
#include <QLabel>

namespace ydpreview {

YdWidgetAction *makeMenuRow(QActionGroup *group, const QString &text, const QSize &size)
{
    auto *row = new YdWidgetAction(group);
    group->addAction(row);
    setMenuRowText(row, text);
    row->setItemSize(size);
    return row;
}

void setMenuRowText(QAction *entry, const QString &text)
{
    if (!entry)
        return;
    if (auto *row = qobject_cast<YdWidgetAction *>(entry))
        row->setText(text);
    entry->QAction::setText(text);
}

QString menuRowText(const QAction *entry)
{
    if (auto *row = qobject_cast<const YdWidgetAction *>(entry))
        return row->row()->textLabel()->text();
    return entry ? entry->text() : QString();
}

} // namespace ydpreview
