/*
 * Paints a check box in section 0 and turns a press on it into a new state, which goes out by
 * signal; a state that comes in from the table is only stored and redrawn, so it raises no signal
 * in return.
 */
#include "ydcheckallheaderview.h"

#include <QApplication>
#include <QCheckBox>
#include <QMouseEvent>
#include <QPainter>

YdCheckAllHeaderView::YdCheckAllHeaderView(Qt::Orientation orientation, QWidget *parent, bool sortable)
    : QHeaderView(orientation, parent)
{
    // Never shown: it only serves as the widget handed to the style when the box is drawn. It has
    // no parent, hence the delete in the destructor.
    m_box = new QCheckBox;
    m_box->setObjectName(QStringLiteral("HeadercheckBox"));
    if (sortable) {
        setSortIndicatorShown(true);
        setSectionsClickable(true);
    }
}

YdCheckAllHeaderView::~YdCheckAllHeaderView()
{
    delete m_box;
}

void YdCheckAllHeaderView::onCheckStateChangeToTable(Qt::CheckState state)
{
    m_state = state;
    updateSection(0);
}

void YdCheckAllHeaderView::mousePressEvent(QMouseEvent *e)
{
    if (visualIndexAt(e->pos().x()) == 0 && boxRect().contains(e->pos())) {
        // A partly checked box becomes checked.
        m_state = m_state == Qt::Checked ? Qt::Unchecked : Qt::Checked;
        updateSection(0);
        emit checkStateChange(m_state);
        // The base class does not see this press, so ticking the box does not also sort by the
        // column.
        return;
    }
    QHeaderView::mousePressEvent(e);
}

void YdCheckAllHeaderView::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    painter->save();
    if (logicalIndex == 0) {
        QStyleOptionButton b;
        b.rect = boxRect();
        b.state = QStyle::State_Enabled;
        b.state |= m_state == Qt::Checked ? QStyle::State_On : m_state == Qt::PartiallyChecked ? QStyle::State_NoChange
                                                                                              : QStyle::State_Off;
        QApplication::style()->drawControl(QStyle::CE_CheckBox, &b, painter, m_box);
    } else {
        QHeaderView::paintSection(painter, rect, logicalIndex);
    }
    painter->restore();
}
