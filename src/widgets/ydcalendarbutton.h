#pragma once
// One cell of the month calendars: a day, a month or a year, styled by state
// and carrying an optional record mark.

#include "persiandate.h"

#include <QColor>
#include <QDate>
#include <QPushButton>
#include <memory>

class YdCalendarButton : public QPushButton {
    Q_OBJECT
public:
    enum Kind { DayCell = 0, MonthCell = 1, YearCell = 2 };
    enum CellState { Unstyled = -1, NormalDay = 0, Weekend = 1, Selected = 2, OtherMonth = 3 };

    YdCalendarButton(int index, QWidget *parent, int kind);
    ~YdCalendarButton() override;

    void setDate(int year, int month, int day);
    void setDate(const QDate &date);
    void setPersian(bool on);
    void setState(int state);
    void setMarked(bool marked);

    int state() const { return m_state; }
    QDate date() const { return m_date; }
    bool isMarked() const { return m_marked; }
    bool isPersian() const { return m_persian != nullptr; }
    const PersianDate *persianDate() const { return m_persian.get(); }
    int kind() const { return m_kind; }

    int index = 0;
    bool assigned = false;
    QColor normalText{0, 0, 0};
    QColor weekendText{255, 0, 0};
    QColor selectedText{255, 255, 255};
    QColor otherMonthText{129, 120, 137};
    QColor hoverBackground{172, 203, 219};
    QColor selectedBackground{59, 146, 201};
    QColor markColor{255, 85, 0};
    int fontSize = 12;

    // The style sheet of a state with the cell's current colours.
    QString styleFor(int state) const;

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    int m_kind;
    bool m_marked = false;
    QDate m_date;
    std::unique_ptr<PersianDate> m_persian;
    int m_state = Unstyled;
};
