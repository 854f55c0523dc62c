#include "ydswitchlistdelegates.h"

#include "ydcheckdelegates.h"
#include "ydlineedit.h"
#include "ydplatedelegates.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

ydDeviceStatusDelegate::ydDeviceStatusDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

QSize ydDeviceStatusDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return QSize(210, 30);
}

void ydDeviceStatusDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QRect r = option.rect;
    painter->save();
    painter->setRenderHints(QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    const QString text = index.data(TextRole).toString();
    const int th = painter->fontMetrics().boundingRect(text).height();
    painter->drawText(QPoint(r.x() + 20, r.y() + r.height() - (r.height() - th) / 2), text);
    if (index.row() == m_selected) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(QBrush(Qt::red));
        painter->drawRect(QRect(r.x(), r.y(), 4, r.height()));
    }
    painter->restore();
}

bool ydDeviceStatusDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                         const QModelIndex &index)
{
    if (event->type() != QEvent::MouseButtonPress)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    auto *me = static_cast<QMouseEvent *>(event);
    if (me->button() != Qt::LeftButton || !option.rect.contains(me->pos()))
        return true;
    // The old row loses its bar.
    const QModelIndex old = model->index(m_selected, 0);
    emit model->dataChanged(old, old);
    m_selected = index.row();
    emit sendPressRowSig(m_selected);
    return true;
}

YdDevUpgradeDelegate::YdDevUpgradeDelegate(QObject *parent)
    : YdRowCheckDelegate(Qt::CheckStateRole, parent)
{
}

void YdDevUpgradeDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!index.isValid())
        return;
    paintWithoutFocus(this, painter, option, index);
    if (index.column() == ProgressColumn) {
        const QVariant v = index.data(ProgressRole);
        if (!v.isNull())
            paintCellProgress(painter, option, v.toInt());
    }
}

bool YdDevUpgradeDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                       const QModelIndex &index)
{
    if (!index.isValid() || !model->flags(index).testFlag(Qt::ItemIsEnabled))
        return false;
    if (QCursor *c = QGuiApplication::overrideCursor(); c && c->shape() != Qt::ArrowCursor)
        QGuiApplication::restoreOverrideCursor();
    if (index.column() == 0 && model->flags(index).testFlag(Qt::ItemIsUserCheckable))
        return toggleRowCheck(event, model, option, index, true);
    if (index.column() == ProgressColumn && event->type() == QEvent::MouseMove) {
        const QString text = index.data(Qt::DisplayRole).toString();
        if (!text.isEmpty())
            QToolTip::showText(static_cast<QMouseEvent *>(event)->globalPos(), text, nullptr, QRect(), 5000);
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

QWidget *YdDevUpgradeDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    if (index.column() != NumberColumn)
        return nullptr;
    auto *edit = new ydBaseLineEdit(parent);
    edit->setFocus(Qt::OtherFocusReason);
    return edit;
}

void YdDevUpgradeDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *edit = qobject_cast<QLineEdit *>(editor); edit && index.column() == NumberColumn)
        edit->setText(QString::number(index.data(Qt::EditRole).toInt()));
}

void YdDevUpgradeDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    if (auto *edit = qobject_cast<QLineEdit *>(editor); edit && index.column() == NumberColumn)
        model->setData(index, edit->text(), Qt::EditRole);
}

void YdDevUpgradeDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &) const
{
    editor->setGeometry(option.rect);
}
