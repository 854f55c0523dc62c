/*
 * Draws the items of the speaker trees and handles clicks on their row buttons. editorEvent()
 * notes the mouse position and the pressed flag, and paint() turns both into the look of the
 * buttons; the two share buttonRect(), so the drawn and the clickable areas agree. A click on the
 * first button clears two roles in the model and then emits the signal. Outside icon mode 0 there
 * are no buttons, and initStyleOption() gives items a large icon instead.
 */
#include "speakertreeviewdelegate.h"

#include "rowbuttonpainter.h"
#include "skin_paths.h"
#include "sspushbutton.h"
#include "ydtreemodel.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>

namespace {

// Tree-model roles the delegate reads and writes.
constexpr int kDropLineRole = 357;
// Buttons show just for an item that holds a valid false here; an item without the role counts as
// hidden.
constexpr int kButtonsHiddenRole = 358;
constexpr int kSpeakerCheckRole = 390;
constexpr int kSpeakerPickRole = 391;
constexpr int kItemIconRole = 392;
constexpr QSize kSpeakerIconSize(40, 36);

SSPushButton *stripButton(const char *picture)
{
    auto *b = new SSPushButton;
    b->setImageStrip(imagePath(QLatin1String(picture), true), 3, 20, 6, 0);
    return b;
}

} // namespace

SpeakerTreeViewDelegate::SpeakerTreeViewDelegate(int iconMode, QObject *parent)
    : QStyledItemDelegate(parent), m_iconMode(iconMode)
{
    // Both buttons are created without a parent, so the destructor has to delete them.
    m_editButton = stripButton("Equipmentmanagement/Edit");
    m_deleteButton = stripButton("Equipmentmanagement/delete");
    ydTreeModel::RowButtonGeometry g;
    // The geometry is copied once: a later change in the tree model does not reach this delegate,
    // and without a model the defaults of RowButtonGeometry apply.
    if (ydTreeModel *model = ydTreeModel::instance())
        g = model->rowButtonGeometry();
    m_btnWidth = g.width;
    m_btnHeight = g.height;
    m_btnSpacing = g.spacing;
    m_btnCount = g.count;
    m_btnOffset = g.offset;
}

SpeakerTreeViewDelegate::~SpeakerTreeViewDelegate()
{
    delete m_editButton;
    delete m_deleteButton;
}

QRect SpeakerTreeViewDelegate::buttonRect(const QRect &r, int i) const
{
    // The buttons form a block at the right edge, moved by the offset. For a 200 wide item at 0
    // with two buttons of 20, spacing 4 and offset 0, button 0 starts at 200 - 4 - 40 = 156 and
    // button 1 at 180.
    const int x = r.left() + i * (m_btnWidth + m_btnSpacing) + m_btnOffset + r.width() -
                  (m_btnCount - 1) * m_btnSpacing - m_btnCount * m_btnWidth;
    const int y = r.top() + (r.height() - m_btnHeight) / 2;
    return QRect(x, y, m_btnWidth, m_btnHeight);
}

int SpeakerTreeViewDelegate::buttonAt(const QRect &item, const QPoint &pos) const
{
    for (int i = 0; i < m_btnCount; ++i)
        if (buttonRect(item, i).contains(pos))
            return i;
    // Reached also for a position in the gap between two buttons.
    return -1;
}

void SpeakerTreeViewDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    QStyleOptionViewItem plain(option);
    // Works on a copy without the focus state, so the style draws no focus frame around the item.
    plain.state &= ~QStyle::State_HasFocus;
    QStyledItemDelegate::paint(painter, plain, index);

    const QVariant line = index.data(kDropLineRole);
    if (line.isValid()) {
        painter->save();
        painter->setPen(QPen(Qt::black, 2));
        // True puts the line at the item's top edge, false at its bottom edge; an item without the
        // role gets none.
        const int y = line.toBool() ? option.rect.top() : option.rect.bottom();
        painter->drawLine(option.rect.left(), y, option.rect.right(), y);
        painter->restore();
    }
    const QVariant hidden = index.data(kButtonsHiddenRole);
    if (m_iconMode != 0 || !hidden.isValid() || hidden.toBool())
        return;
    for (int i = 0; i < m_btnCount; ++i) {
        QStyleOptionButton b;
        b.rect = buttonRect(option.rect, i);
        b.state = QStyle::State_Enabled;
        // The start position (-1, -1) lies in no visible button, so nothing looks hovered before
        // the first mouse event.
        if (b.rect.contains(m_lastPos))
            b.state |= m_pressed == 1 ? QStyle::State_Sunken : QStyle::State_MouseOver;
        paintRowButton(painter, m_deleteButton, b);
    }
}

bool SpeakerTreeViewDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                          const QStyleOptionViewItem &option, const QModelIndex &index)
{
    const QEvent::Type t = event->type();
    // This check must come before the cast below, which is valid for mouse events only.
    if (t != QEvent::MouseButtonPress && t != QEvent::MouseButtonRelease && t != QEvent::MouseMove)
        return false;
    auto *me = static_cast<QMouseEvent *>(event);
    // Stored before the other checks, so that a move onto an item without buttons also ends the
    // hover look of the previous one.
    m_lastPos = me->pos();
    if (m_iconMode != 0 || !index.isValid())
        return false;
    const QVariant hidden = index.data(kButtonsHiddenRole);
    if (!hidden.isValid() || hidden.toBool())
        return false;
    const int button = buttonAt(option.rect, me->pos());
    if (button < 0)
        return false;
    if (t == QEvent::MouseButtonPress && me->button() == Qt::LeftButton) {
        m_pressed = 1;
    } else if (t == QEvent::MouseMove) {
        m_pressed = 0;
    } else if (t == QEvent::MouseButtonRelease && me->button() == Qt::LeftButton && button == 0) {
        m_pressed = 0;
        // The channel is neither checked nor picked any more.
        model->setData(index, 0, kSpeakerCheckRole);
        model->setData(index, 0, kSpeakerPickRole);
        // Emitted after both roles are cleared, so directly connected receivers already read the
        // new state.
        emit UpDateSpeakerView();
    }
    return false;
}

void SpeakerTreeViewDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    if (m_iconMode == 0) {
        QStyledItemDelegate::initStyleOption(option, index);
        return;
    }
    if (!index.isValid())
        return;
    // The base class fills the option first; called later, it would overwrite the icon set below.
    QStyledItemDelegate::initStyleOption(option, index);
    const QVariant icon = index.data(kItemIconRole);
    if (!icon.isValid())
        return;
    // Without this flag the style neither draws the icon nor reserves room for it. The size hint
    // is built from the same option, so the icon size also affects the row height.
    option->features |= QStyleOptionViewItem::HasDecoration;
    option->icon = qvariant_cast<QIcon>(icon);
    option->decorationSize = kSpeakerIconSize;
}
