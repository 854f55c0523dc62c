#pragma once
// The large month calendar of the attendance holiday page: 42 day cells
// under month and year arrows, each showing its day and the name of the
// configured holiday that covers it. A Gregorian and a Persian variant, and
// the wrapper that picks one by the UI language.

#include "persiandate.h"

#include <QDate>
#include <QFrame>
#include <QList>
#include <QPushButton>
#include <memory>

class QLabel;
class QToolButton;

// One configured holiday, as the attendance holiday page keeps it.
struct HolidayRecord {
    QString name;
    int days = 1;
    int type = 0;
    int grade = 0;
    QDate firstDate;
    bool yearly = false;
    bool persian = false; // comes back on the Persian calendar's months
};

class YdHolidayCalendarButton : public QPushButton {
    Q_OBJECT
public:
    explicit YdHolidayCalendarButton(QWidget *parent = nullptr);

    void setDate(const QDate &date);
    void setPersian(bool persian);
    void setState(int state);
    void setHolidayName(const QString &name);

    QDate date() const { return m_date; }
    int state() const { return m_state; }
    QString holidayName() const { return m_name; }
    const PersianDate *persianDate() const { return m_persian.get(); }

    bool assigned = false;
    int index = 0;

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    QString m_name;
    QDate m_date;
    std::unique_ptr<PersianDate> m_persian;
    int m_state = -1;
};

class YdBaseHolidayCalendar : public QFrame {
    Q_OBJECT
public:
    YdBaseHolidayCalendar(const QDate &date, QWidget *parent = nullptr);

    QDate currentDate() const { return m_current; }
    void setCurrentDate(const QDate &date);
    void setHolidays(const QList<HolidayRecord> &holidays);
    QString holidayName(const QDate &day) const;

    // Cell `index` in logical order (0 to 41).
    YdHolidayCalendarButton *cell(int index) const { return m_cells.at(index); }
    QLabel *monthLabel() const { return m_month; }
    QLabel *yearLabel() const { return m_year; }
    QLabel *weekLabel(int column) const { return m_week.at(column); }
    QToolButton *arrow(int i) const { return m_arrows[i]; } // month left, month right, year left, year right
    QWidget *titleBar() const { return m_title; }

    static QDate minimumDate() { return QDate(2000, 1, 1); }
    static QDate maximumDate() { return QDate(2050, 12, 31); }

public slots:
    virtual void refresh();
    virtual void ToPrevMonth();
    virtual void ToNextMonth();
    virtual void ToPrevYear();
    virtual void ToNextYear();
    void currentDateChanged();

signals:
    void dateChanged(QDate date);

protected:
    virtual void connectSignals() = 0;
    void wheelEvent(QWheelEvent *e) override;
    // Moves to `date` when it lies within the limits.
    void moveTo(const QDate &date);
    // Fills the cells: days of the shown month from cell `first`, the
    // current day, weekend test, neighbouring months.
    void fillCells(int first, int daysInMonth, const std::function<QDate(int day)> &dayDate,
                   const std::function<QDate(int back)> &previousDay, const std::function<QDate(int day)> &nextDay,
                   int currentDay, const std::function<bool(const QDate &)> &weekend);

    QDate m_current;
    QList<QString> m_monthNames;
    QList<YdHolidayCalendarButton *> m_cells;
    QList<QLabel *> m_week;
    QList<HolidayRecord> m_holidays;
    QLabel *m_month = nullptr;
    QLabel *m_year = nullptr;
    QToolButton *m_arrows[4] = {};
    QWidget *m_title = nullptr;
};

class YdNormalHolidayCalendar : public YdBaseHolidayCalendar {
    Q_OBJECT
public:
    YdNormalHolidayCalendar(const QDate &date, QWidget *parent = nullptr);

protected:
    void connectSignals() override;
};

class YdPersianHolidayCalendar : public YdBaseHolidayCalendar {
    Q_OBJECT
public:
    YdPersianHolidayCalendar(const QDate &date, QWidget *parent = nullptr);

public slots:
    void refresh() override;
    void ToPrevMonth() override;
    void ToNextMonth() override;
    void ToPrevYear() override;
    void ToNextYear() override;

protected:
    void connectSignals() override;

private:
    void step(int months);
};

class YdHolidayCalendar : public QWidget {
    Q_OBJECT
public:
    YdHolidayCalendar(const QDate &date, QWidget *parent = nullptr);

    QDate currentDate() const { return m_inner->currentDate(); }
    void setCurrentDate(const QDate &date) { m_inner->setCurrentDate(date); }
    void setHolidays(const QList<HolidayRecord> &holidays) { m_inner->setHolidays(holidays); }
    YdBaseHolidayCalendar *inner() const { return m_inner; }

signals:
    void dateChanged(QDate date);

private:
    YdBaseHolidayCalendar *m_inner = nullptr;
};
