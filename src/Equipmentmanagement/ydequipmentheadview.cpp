#include "ydequipmentheadview.h"

#include <QCheckBox>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>

YdEquipmentHeadView::YdEquipmentHeadView(int checkColumn, Qt::Orientation orientation, QWidget *parent)
    : QHeaderView(orientation, parent), m_checkColumn(checkColumn), m_styleSource(new QCheckBox())
{
    m_styleSource->setObjectName(QStringLiteral("HeadercheckBox"));
    setSortIndicatorShown(true);
    setSectionsClickable(true);
}

YdEquipmentHeadView::~YdEquipmentHeadView()
{
    delete m_styleSource;
}

QRect YdEquipmentHeadView::checkBoxRect() const
{
    int x = 3;
    for (int s = 0; s < m_checkColumn; ++s)
        x += sectionSize(s);
    return QRect(x - offset(), 9, 13, 13);
}

void YdEquipmentHeadView::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    painter->save();
    if (logicalIndex == m_checkColumn) {
        QStyleOptionButton o;
        o.initFrom(m_styleSource);
        o.rect = checkBoxRect();
        o.state = QStyle::State_Enabled;
        o.state |= m_state == 2 ? QStyle::State_On : (m_state == 1 ? QStyle::State_NoChange : QStyle::State_Off);
        style()->drawControl(QStyle::CE_CheckBox, &o, painter, m_styleSource);
    } else {
        QHeaderView::paintSection(painter, rect, logicalIndex);
    }
    painter->restore();
}

void YdEquipmentHeadView::mousePressEvent(QMouseEvent *e)
{
    if (visualIndexAt(orientation() == Qt::Horizontal ? e->pos().x() : e->pos().y()) == m_checkColumn &&
        checkBoxRect().contains(e->pos())) {
        m_state = m_state == 2 ? 0 : 2;
        updateSection(m_checkColumn);
        emit checkStateChange(m_state);
        return;
    }
    QHeaderView::mousePressEvent(e);
}

void YdEquipmentHeadView::onCheckStateChangeToTable(int state)
{
    m_state = state;
    updateSection(m_checkColumn);
}
