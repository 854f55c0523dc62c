#pragma once
// The flowing container of the attendance board: one totals tile per
// attendance group, then one card per attendance record, wrapping with the
// widget's width. Each call replaces its kind of widgets wholesale; only the
// on-duty and off-duty times last from one call to the next.

#include <QList>
#include <QString>
#include <QTime>
#include <QWidget>

class YdAttendancelayout;
class ydAISceneAttendanceWid;
class ydAIsceneAttendancedata;
struct ydAISceneCardInfo;

// The totals of one attendance group, as the attendance board hands them over.
struct ydAISceneGroupTotal {
    QString groupName;
    int members = 0;
    int attended = 0;
    int absent = 0;
    int colourIndex = -1; // -1: the swatch keeps its colour
};

class ydAISceneWidgetShow : public QWidget {
    Q_OBJECT
public:
    explicit ydAISceneWidgetShow(QWidget *parent = nullptr);

    void setGroupTotals(const QList<const ydAISceneGroupTotal *> &totals);
    void setRecordCards(const QList<const ydAISceneCardInfo *> &records);
    void clearAll();
    // Stores the duty times and marks the cards there are with them; early
    // leaves are marked only once `offDutyPassed` (see the card).
    void setDutyTimes(const QTime &onDuty, const QTime &offDuty, bool offDutyPassed = true);

    QTime onDutyTime() const { return m_onDuty; }
    QTime offDutyTime() const { return m_offDuty; }
    bool offDutyPassed() const { return m_offDutyPassed; }
    YdAttendancelayout *flowLayout() const { return m_layout; }
    const QList<ydAIsceneAttendancedata *> &totalsTiles() const { return m_tiles; }
    const QList<ydAISceneAttendanceWid *> &recordCards() const { return m_cards; }

private:
    void clearTiles();
    void clearCards();

    QTime m_onDuty;
    QTime m_offDuty;
    bool m_offDutyPassed = true;
    YdAttendancelayout *m_layout = nullptr;
    QList<ydAIsceneAttendancedata *> m_tiles;
    QList<ydAISceneAttendanceWid *> m_cards;
};
