#pragma once
// The month calendar showing Persian months, right to left with Saturday at
// the right. Dates that enter or leave it stay Gregorian; the shown date is
// the Gregorian 1st of a month that falls inside the shown Persian month.

#include "ydbasecalendar.h"

class YdPersianCalendar : public YdBaseCalendar {
    Q_OBJECT
public:
    YdPersianCalendar(const QDate &date, QWidget *parent);
    explicit YdPersianCalendar(QWidget *parent = nullptr);

    void monthRange(QDate &first, QDate &last) override;
    void refreshDays(const QDate &month, bool clearMarks) override;
    void onMonthBtnClicked() override;

protected:
    void setWeekLabels() override;
    void connectSignals() override;
    void alignShownDate() override;
    // Marks only days of the shown Persian month (and a selected cell only
    // within that month's range).
    void showMark(const QDate &date) override;

private:
    void init();
    void mirrorCells();
};
