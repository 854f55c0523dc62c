#include "ydaiscenewidgetshow.h"

#include "ydaisceneattendancedata.h"
#include "ydaisceneattendancewid.h"
#include "ydattendancescheduleframe.h"

ydAISceneWidgetShow::ydAISceneWidgetShow(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_layout = new YdAttendancelayout(this, -1, -1, -1);
}

void ydAISceneWidgetShow::clearTiles()
{
    for (ydAIsceneAttendancedata *tile : qAsConst(m_tiles)) {
        m_layout->removeWidget(tile);
        delete tile;
    }
    m_tiles.clear();
}

void ydAISceneWidgetShow::clearCards()
{
    for (ydAISceneAttendanceWid *card : qAsConst(m_cards)) {
        m_layout->removeWidget(card);
        delete card;
    }
    m_cards.clear();
}

void ydAISceneWidgetShow::setGroupTotals(const QList<const ydAISceneGroupTotal *> &totals)
{
    clearTiles();
    for (const ydAISceneGroupTotal *t : totals) {
        if (!t)
            continue;
        auto *tile = new ydAIsceneAttendancedata(this, t->groupName);
        tile->setData(t->members, t->attended, t->absent, t->colourIndex);
        m_tiles << tile;
        m_layout->addWidget(tile);
    }
}

void ydAISceneWidgetShow::setRecordCards(const QList<const ydAISceneCardInfo *> &records)
{
    clearCards();
    for (const ydAISceneCardInfo *r : records) {
        if (!r)
            continue;
        auto *card = new ydAISceneAttendanceWid(this);
        card->setRecord(r, ydAISceneAttendanceWid::AttendanceMode);
        card->markDutyTimes(m_onDuty, m_offDuty, m_offDutyPassed);
        m_cards << card;
        m_layout->addWidget(card);
    }
}

void ydAISceneWidgetShow::clearAll()
{
    clearTiles();
    clearCards();
}

void ydAISceneWidgetShow::setDutyTimes(const QTime &onDuty, const QTime &offDuty, bool offDutyPassed)
{
    m_onDuty = onDuty;
    m_offDuty = offDuty;
    m_offDutyPassed = offDutyPassed;
    for (ydAISceneAttendanceWid *card : qAsConst(m_cards))
        card->markDutyTimes(m_onDuty, m_offDuty, m_offDutyPassed);
}
