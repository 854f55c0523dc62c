#include "ydtagdelegate.h"

#include "rowbuttonpainter.h"
#include "sspushbutton.h"
#include "widgets_env.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>

YdModelButtonDelegate::YdModelButtonDelegate(int firstColumn, int lastColumn, QObject *parent, int checkRole, int checkColumn)
    : YdRowCheckDelegate(checkRole, parent, checkColumn)
    , m_first(firstColumn)
    , m_last(lastColumn)
{
}

QRect YdModelButtonDelegate::buttonRect(const QRect &r)
{
    return QRect(r.left() + (r.width() - 25) / 2, r.top() + (r.height() - 25) / 2, 25, 25);
}

void YdModelButtonDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!index.isValid())
        return;
    paintWithoutFocus(this, painter, option, index);
    if (index.column() < m_first || index.column() > m_last)
        return;
    QStyleOptionButton b;
    b.rect = buttonRect(option.rect);
    b.iconSize = QSize(25, 25);
    b.state = QStyle::State_Enabled;
    const int state = index.data(Qt::UserRole).toInt();
    if (state == 0)
        b.state |= QStyle::State_MouseOver;
    else if (state == 1)
        b.state |= QStyle::State_Sunken;
    paintRowButton(painter, buttonFor(index), b);
    m_lastPainted = index;
}

bool YdModelButtonDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                        const QModelIndex &index)
{
    if (!model->flags(index).testFlag(Qt::ItemIsEnabled))
        return false;
    QGuiApplication::restoreOverrideCursor();
    if (toggleRowCheck(event, model, option, index, true))
        return true;
    if (index.column() < m_first || index.column() > m_last)
        return false;
    auto *states = dynamic_cast<YdTagButtonStates *>(model);
    m_eventResult = true;
    const QEvent::Type t = event->type();
    if (!states || (t != QEvent::MouseButtonPress && t != QEvent::MouseButtonRelease && t != QEvent::MouseMove))
        return m_eventResult;
    auto *me = static_cast<QMouseEvent *>(event);
    m_lastPos = me->pos();
    const bool inside = buttonRect(option.rect).contains(me->pos());
    if (t == QEvent::MouseButtonPress) {
        m_eventResult = false; // the view still selects the row
        if (me->button() == Qt::LeftButton && inside)
            states->switchButtonState(index, 1);
    } else if (t == QEvent::MouseButtonRelease) {
        if (me->button() == Qt::LeftButton && inside) {
            states->switchButtonState(index, 0);
            emit SendOperatesig(index.row(), index.column());
        }
    } else if (inside) {
        if (index == m_lastPainted)
            states->setButtonState(index, 0);
        else
            states->switchButtonState(index, 0);
        QGuiApplication::setOverrideCursor(Qt::PointingHandCursor);
    } else if (index == m_lastPainted) {
        states->setButtonState(index, states->normalButtonState());
    } else {
        states->clearButtonStates();
    }
    return m_eventResult;
}

YdTagdelegate::YdTagdelegate(QObject *parent)
    : YdModelButtonDelegate(PlayColumn, DeleteColumn, parent)
{
    const char *pictures[3] = {"playback/TagPlay", "Equipmentmanagement/Edit", "Equipmentmanagement/delete"};
    for (int i = 0; i < 3; ++i)
        m_buttons[i] = makeButton(pictures[i]);
}

YdTagdelegate::~YdTagdelegate()
{
    for (SSPushButton *b : m_buttons)
        delete b;
}

SSPushButton *YdTagdelegate::buttonFor(const QModelIndex &index) const
{
    return m_buttons[index.column() - PlayColumn];
}
