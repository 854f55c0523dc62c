#pragma once
// The week board on which the operator paints when local recording runs:
// seven day rows of 48 half-hour cells, one bit per recording mode (bit 0
// normal, bit 1 alarm), shown and edited one mode at a time, with the time
// spans each day's cells stand for (at most 8 a day). The frame adds the hour
// ruler, the day labels and a button per day that opens the exact-time editor.

#include "timespans.h"

#include <QFrame>
#include <QList>
#include <QMap>
#include <QPixmap>
#include <QPoint>
#include <array>
#include <functional>

class QPushButton;

using ScheduleDaySegments = QMap<int, QList<TimeSegment>>;

// The exact-time editor of one day. It lives above this library, so the
// program installs it (tests install their own): given the day and its spans,
// it returns true when accepted, with the edited spans (merged, sorted) and
// the days they go to.
struct ScheduleTimeEditorResult {
    bool accepted = false;
    QList<TimeSegment> segments;
    QList<int> days;
};
using ScheduleTimeEditorFactory =
    std::function<ScheduleTimeEditorResult(QWidget *parent, int day, const QList<TimeSegment> &segments)>;

class ydScheduleBoard : public QFrame {
    Q_OBJECT
public:
    static constexpr int kDays = 7;
    static constexpr int kCells = 48;
    static constexpr int kMaxSegments = 8;

    ydScheduleBoard(int flags, QWidget *parent = nullptr);

    void setMode(int mode);
    int mode() const { return m_mode; }
    void setSchedule(const quint8 *grid, const ScheduleDaySegments &segments);
    const quint8 *grid() const { return m_grid.data(); }
    QList<TimeSegment> daySegments(int day) const { return m_segments.value(day); }
    const ScheduleDaySegments &segments() const { return m_segments; }
    void applyDaySegments(const QList<TimeSegment> &segments, const QList<int> &days);
    // False (the day unchanged) when the day would hold more than 8 spans.
    bool mergeDaySegments(int day, const QList<TimeSegment> &add, const QList<TimeSegment> &remove);
    void applyDrag();
    void redrawGrid();

    float cellWidth = 0, rowPitch = 0, cellHeight = 0;
    const QPixmap &picture() const { return m_picture; }

signals:
    void ChangeSchedule(quint8 *grid);

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    int m_boardWidth = 0, m_boardHeight = 0;
    QPixmap m_picture;
    QPoint m_press, m_current;
    bool m_hasGrid = false;
    std::array<quint8, kDays * kCells> m_grid{};
    ScheduleDaySegments m_segments;
    int m_mode = 0;
};

class ydScheduleFrame : public QFrame {
    Q_OBJECT
public:
    explicit ydScheduleFrame(QWidget *parent = nullptr);

    void setSchedule(const quint8 *grid, const ScheduleDaySegments &segments);
    void setMode(int mode);
    const quint8 *grid() const { return m_board->grid(); }
    ScheduleDaySegments segments() const { return m_board->segments(); }
    ydScheduleBoard *board() const { return m_board; }
    QPushButton *dayButton(int day) const { return m_buttons.value(day); }

    // The editor the day buttons open; empty: the buttons do nothing.
    static void setTimeEditorFactory(ScheduleTimeEditorFactory factory);

public slots:
    void SetDetailSchedule();

signals:
    void ChangeScheduleReq(quint8 *grid);

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    ydScheduleBoard *m_board;
    QList<QPushButton *> m_buttons;
    QMap<QPushButton *, int> m_buttonDay;
    float m_cellWidth = 0, m_rowPitch = 0;
    // The room left of the board for the day names: the widest of them.
    int m_dayColumn = 30;
};
