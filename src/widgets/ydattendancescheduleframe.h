#pragma once
// The chart of the attendance overtime rules: for each weekday, the hours of
// overtime split into up to three grades, drawn as coloured bars on a 0 to 24
// hour axis whose boundaries the operator drags in half-hour steps; and the
// flow layout of the AI scene boards.

#include "ydflowlayout.h"

#include <QFrame>
#include <QMap>
#include <QPixmap>

class QLabel;

class ydAttendanceScheduleFrame : public QFrame {
    Q_OBJECT
public:
    explicit ydAttendanceScheduleFrame(QWidget *parent = nullptr);
    ~ydAttendanceScheduleFrame() override;

    void applyRule(int grade, bool on);
    void setGradeEnabled(int grade, bool on);
    bool gradeEnabled(int grade) const;
    // grade 1 to 3, day 1 (Monday) to 7 (Sunday); hours in half-hour steps.
    void setPeriod(int grade, int day, double startHours, double endHours);
    void period(int grade, int day, double &startHours, double &endHours) const;

    // Boundary k (0 to 3) of day d (0 Monday), in half hours.
    int boundary(int day, int k) const { return m_rule[4 * day + k]; }
    int hoveredHandle() const { return m_hovered; }
    // Where handle i (4 x day + k) was drawn last, in widget coordinates.
    QPoint handlePos(int i) const { return m_handles.value(i); }
    float columnUnit() const { return m_colUnit; }
    float rowUnit() const { return m_rowUnit; }
    QPoint chartOrigin() const;
    static QColor gradeColor(int grade);

protected:
    void resizeEvent(QResizeEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void leaveEvent(QEvent *e) override;

private:
    int *value(int day, int k) { return &m_rule[4 * day + k]; }
    int hitHandle(const QPoint &pos, bool lowestFirst) const;
    void drawBackground();
    void dragHandle(int index, const QPoint &pos);
    void restoreSizeCursor();

    QLabel *m_time = nullptr;
    QList<QLabel *> m_days;
    bool m_grade[3] = {false, false, false};
    bool m_pressing = false;
    // The chart set the application's resize cursor and owes its restore.
    bool m_ownsCursor = false;
    bool m_dirty = false;
    int m_hovered = -1;
    int *m_rule = nullptr;
    float m_rowUnit = 0;
    float m_colUnit = 0;
    QPixmap m_background;
    QMap<int, QPoint> m_handles;
};

// The flow layout of a board that reports no height-for-width dependency.
class YdAttendancelayout : public YdFlowlayout {
public:
    using YdFlowlayout::YdFlowlayout;
    bool hasHeightForWidth() const override { return false; }
};
