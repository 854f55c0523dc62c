/*
 * Draws a check box on items from LogSearchCheckRole and toggles that role on a left click inside
 * the box. initStyleOption turns the role's value into the style option, and editorEvent calls it
 * again to locate the box before it writes through the model.
 */
#include "ydlogsearchdelege.h"
#include "readable_text.h"

#include <QApplication>
#include <QMouseEvent>

namespace {
const QString kNoCheckBox = QStringLiteral("UnShowCheckBox");
}

void YdLogSearchDelege::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    if (index.isValid() && option->version >= 4 && option->type == QStyleOption::SO_ViewItem) {
        option->index = index;
        const QVariant v = index.data(LogSearchCheckRole);
        // The text value must be ruled out before toInt(), which would read it as 0 and draw an
        // unchecked box.
        if (v.isValid() && !v.isNull() && v.toString() != kNoCheckBox) {
            option->features |= QStyleOptionViewItem::HasCheckIndicator;
            option->checkState = Qt::CheckState(v.toInt());
        }
    }
    QStyledItemDelegate::initStyleOption(option, index);
    // The model's item colour is meant for a light view; keep it readable
    // on the skin's background.
    makeItemTextReadable(option);
}

bool YdLogSearchDelege::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                    const QModelIndex &index)
{
    if (!index.isValid())
        return false;
    const Qt::ItemFlags flags = model->flags(index);
    if (!(flags & Qt::ItemIsUserCheckable) || !(flags & Qt::ItemIsEnabled) || !(option.state & QStyle::State_Enabled))
        return false;
    const QVariant value = index.data(LogSearchCheckRole);
    if (!value.isValid())
        return false;
    const QEvent::Type t = event->type();
    if (t != QEvent::MouseButtonPress && t != QEvent::MouseButtonRelease && t != QEvent::MouseButtonDblClick)
        return true;
    // The box is measured on an option filled as for painting, so the click area matches the box
    // drawn.
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
    const QRect box = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, opt.widget);
    auto *me = static_cast<QMouseEvent *>(event);
    if (me->button() != Qt::LeftButton || !box.contains(me->pos()))
        return false;
    // Press and double click both toggle, so two fast clicks count as two; a release is only
    // consumed. A partly checked item goes from 1 to 2, then to 0.
    if (t != QEvent::MouseButtonRelease && value.toString() != kNoCheckBox) {
        const int old = value.toInt();
        if (old == 0 || old == 1)
            model->setData(index, 2, LogSearchCheckRole);
        else if (old == 2)
            model->setData(index, 0, LogSearchCheckRole);
    }
    return true;
}
