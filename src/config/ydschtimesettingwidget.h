#pragma once
// Edits the recording time ranges of one day of the weekly local recording
// schedule (up to eight rows) and the days the result goes to.

#include "timespans.h"
#include "widget_dialogbase.h"

#include <QList>

class QCheckBox;
class QPushButton;
class QTimeEdit;

class ydSchTimeItem : public QWidget {
    Q_OBJECT
public:
    ydSchTimeItem(int row, const TimeSegment &range, bool checked, QWidget *parent = nullptr);
    TimeSegment timeRange() const;
    bool isChecked() const;

    int m_row;
    QCheckBox *m_check;
    QTimeEdit *m_begin, *m_end;
    TimeSegment m_initial;
    bool m_initialChecked;
};

class ydSchTimeSettingWidget : public Widget_DialogBase {
    Q_OBJECT
public:
    static constexpr int kRows = 8;
    ydSchTimeSettingWidget(int day, const QList<TimeSegment> &ranges, QWidget *parent = nullptr);

    QList<int> selectedDays() const { return m_selectedDays; }

    int m_day;
    QList<ydSchTimeItem *> m_items;
    QList<QPushButton *> m_dayButtons;
    QPushButton *m_save, *m_cancel;
    QList<TimeSegment> timeRanges;

public slots:
    void SaveConfigSlot();
    void CancelConfigSlot();

private:
    QList<int> m_selectedDays;
};

// Makes the week schedule board's day buttons open this editor in a
// frameless modal dialog.
void installScheduleTimeEditor();
