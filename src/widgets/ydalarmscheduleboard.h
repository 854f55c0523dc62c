#pragma once
// The day row of the weekly schedule editor: 48 half-hour cells painted or
// erased by dragging, the frame that adds the day label, the spelled-out
// periods and the row buttons, and the small start/end time dialog.

#include "widget_dialogbase.h"

#include <QFrame>
#include <QMap>
#include <QPixmap>
#include <QTime>

class QLabel;
class QPushButton;
class QTimeEdit;

class YdAlarmScheduleBoard : public QFrame {
    Q_OBJECT
public:
    enum { CellCount = 48 };
    explicit YdAlarmScheduleBoard(QWidget *parent = nullptr);
    ~YdAlarmScheduleBoard() override;

    char *schedule() const { return m_schedule; }
    void setPaintMode(bool select) { m_paintMode = select; }
    bool paintMode() const { return m_paintMode; }

    void setRange(const QTime &start, const QTime &end);
    void selectAll();
    void clearAll();
    void reverse();
    void redraw();

    // The run list of a day schedule: start of each run of selected cells to
    // the start of the cell after it ("23:59" when it reaches the day's end).
    static QMap<QString, QString> runsOf(const char *schedule);
    // The cells a run list stands for; false when an entry is no run of this
    // form (a time that is not on a half hour, or an end before its start).
    static bool cellsFromRuns(const QMap<QString, QString> &runs, char *schedule);
    // The periods as the frame's label spells them.
    static QString runsText(const QMap<QString, QString> &runs);

    QColor selectedColor() const { return m_selected; }
    QColor unselectedColor() const { return m_unselected; }
    QColor bandColor() const { return m_band; }
    double unit() const { return m_unit; }

signals:
    void changeTime(QMap<QString, QString> times);

protected:
    void resizeEvent(QResizeEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    bool m_paintMode = true;
    QColor m_selected{0, 150, 30, 255};
    QColor m_unselected{155, 170, 178, 255};
    QColor m_band{0, 85, 255, 155};
    QColor m_pen{0, 0, 0, 255};
    QPixmap m_pixmap;
    char *m_schedule = nullptr;
    QPoint m_press;
    QPoint m_drag;
    bool m_pressing = false;
    int m_width = 0;
    int m_height = 0;
    double m_unit = 0;
    double m_half = 0;
};

class YdAlarmScheduleFrame : public QFrame {
    Q_OBJECT
public:
    explicit YdAlarmScheduleFrame(QWidget *parent = nullptr);

    const char *schedule() const { return m_board->schedule(); }
    char *setSchedule(const char *day);
    void setDayText(const QString &text);
    void setPaintMode(bool select) { m_board->setPaintMode(select); }

    YdAlarmScheduleBoard *board() const { return m_board; }
    QLabel *timesLabel() const { return m_times; }
    QPushButton *inputButton() const { return m_input; }
    QPushButton *selectAllButton() const { return m_all; }
    QPushButton *reverseButton() const { return m_reverse; }
    QPushButton *clearButton() const { return m_clear; }

public slots:
    void Input(const QTime &startTime, const QTime &endTime) { m_board->setRange(startTime, endTime); }
    void SelectAll() { m_board->selectAll(); }
    void Reverse() { m_board->reverse(); }
    void ClearAll() { m_board->clearAll(); }

private:
    void askExactTimes();

    YdAlarmScheduleBoard *m_board = nullptr;
    QLabel *m_day = nullptr;
    QLabel *m_times = nullptr;
    QPushButton *m_input = nullptr;
    QPushButton *m_all = nullptr;
    QPushButton *m_reverse = nullptr;
    QPushButton *m_clear = nullptr;
};

class Widget_SchduleTime : public Widget_DialogBase {
    Q_OBJECT
public:
    explicit Widget_SchduleTime(QWidget *parent = nullptr);

    void times(QTime &start, QTime &end) const;
    QTimeEdit *startEdit() const { return m_start; }
    QTimeEdit *endEdit() const { return m_end; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

private:
    QTimeEdit *m_start = nullptr;
    QTimeEdit *m_end = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
};
