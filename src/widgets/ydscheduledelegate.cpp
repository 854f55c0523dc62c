/*
 * Draws edit and delete buttons in their table columns and turns clicks on them into OperateReq
 * signals. The look of each button lives in the model under ButtonStateRole: mouse events write
 * it, and paint reads it back. Other columns are passed to the row check handling, and disabled
 * cells take no part in either.
 */
#include "ydscheduledelegate.h"

#include "hovercursor.h"
#include "rowbuttonpainter.h"
#include "sspushbutton.h"
#include "widgets_env.h"
#include "ydcheckdelegates.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>

YdScheduleDelegate::YdScheduleDelegate(QObject *parent)
    : YdRowCheckDelegate(Qt::CheckStateRole, parent)
{
    // Both buttons are without a parent and are deleted in the destructor.
    m_edit = new SSPushButton;
    m_edit->setImageStrip(wImage(QStringLiteral("Equipmentmanagement/Edit")), 3, 20, 6, 0);
    m_delete = new SSPushButton;
    m_delete->setImageStrip(wImage(QStringLiteral("Equipmentmanagement/delete")), 3, 20, 6, 0);
}

YdScheduleDelegate::~YdScheduleDelegate()
{
    delete m_edit;
    delete m_delete;
}

QRect YdScheduleDelegate::buttonRect(const QRect &r)
{
    return QRect(r.left() + (r.width() - 25) / 2, r.top() + (r.height() - 25) / 2, 25, 25);
}

void YdScheduleDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!index.isValid())
        return;
    paintWithoutFocus(this, painter, option, index);
    // A row whose button cell is not enabled offers no button there.
    if (!index.flags().testFlag(Qt::ItemIsEnabled))
        return;
    QStyleOptionButton b;
    b.rect = buttonRect(option.rect);
    b.iconSize = m_buttonSize;
    b.state = QStyle::State_Enabled;
    // State 1 means hover, 2 means pressed, and any other value, including missing data read as 0,
    // draws the normal button.
    const int state = index.data(ButtonStateRole).toInt();
    if (state == 1) {
        b.state |= QStyle::State_MouseOver;
        b.state &= ~QStyle::State_Sunken;
    } else if (state == 2) {
        b.state |= QStyle::State_Sunken;
        b.state &= ~QStyle::State_MouseOver;
    }
    if (index.column() == EditColumn)
        paintRowButton(painter, m_edit, b);
    else if (index.column() == DeleteColumn)
        paintRowButton(painter, m_delete, b);
    // Remembers the latest enabled cell painted, so that editorEvent can reset its button when the
    // mouse moves within the cell but off the button.
    m_lastPainted = index;
}

bool YdScheduleDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                     const QModelIndex &index)
{
    if (!index.isValid())
        return false;
    // Runs before the enabled test, so a hand cursor left from a neighbouring button also goes
    // away over a disabled cell.
    hovercursor::hideHand();
    if (!model->flags(index).testFlag(Qt::ItemIsEnabled))
        return false;
    const QEvent::Type t = event->type();
    const bool mouse = t == QEvent::MouseButtonPress || t == QEvent::MouseButtonRelease || t == QEvent::MouseMove;
    if ((index.column() == EditColumn || index.column() == DeleteColumn) && mouse) {
        auto *me = static_cast<QMouseEvent *>(event);
        m_lastPos = me->pos();
        // A model that implements YdButtonStateModel gets the state through that interface; any
        // other model gets it through setData.
        auto *states = dynamic_cast<YdButtonStateModel *>(model);
        auto setState = [&](int s) {
            if (states)
                states->setButtonState(index, s);
            else
                model->setData(index, s, ButtonStateRole);
        };
        const bool inside = buttonRect(option.rect).contains(me->pos());
        if (t == QEvent::MouseButtonPress && me->button() == Qt::LeftButton && inside) {
            setState(2);
        } else if (t == QEvent::MouseButtonRelease && me->button() == Qt::LeftButton && inside) {
            // The state is reset before the signal goes out, because a receiver may remove the row
            // and leave this index stale.
            setState(0);
            emit OperateReq(index.row(), index.column());
        } else if (t == QEvent::MouseMove) {
            if (inside) {
                setState(1);
                hovercursor::showHand(option.widget);
            } else if (index == m_lastPainted) {
                // Reached when the mouse is in the cell but outside the button.
                setState(0);
            } else if (states) {
                states->refreshChangedRows();
            }
        }
        // Button cells end here, so a click on one never reaches the row check handling below.
        return false;
    }
    // The template table's check column needs no checkable flag.
    return toggleRowCheck(event, model, option, index, true, false);
}
