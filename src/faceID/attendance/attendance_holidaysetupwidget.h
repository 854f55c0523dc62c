#pragma once
// The holiday page of the attendance settings: the whole holiday list (all
// years), shown one year at a time as a table beside a year calendar that
// marks the holiday days and a panel with the holidays of the picked day.
// Each change made on the page (add, modify, delete) is announced, and the
// settings page stores the list then.

#include "ydattendanceconfigtable.h"

#include <QDate>
#include <QList>
#include <QWidget>

class QLabel;
class QScrollArea;
class QSpinBox;
class QTableView;
class QToolButton;
class YdHolidayCalendar;
class YdHolidaySetupDelegate;
class YdHolidaySetupHeaderView;
class YdHolidaySetupModel;

class Attendance_HolidaySetupWidget : public QWidget {
    Q_OBJECT
public:
    explicit Attendance_HolidaySetupWidget(QWidget *parent = nullptr);

    // An empty list changes nothing.
    void setHolidayList(const QList<YdAttendanceHoliday> &list);
    QList<YdAttendanceHoliday> holidayList() const { return m_holidays; }

    // The day in `year` with the month and day of `date`; invalid for
    // 29 February in a year without one.
    static QDate moveToYear(const QDate &date, int year);
    static QList<YdAttendanceHoliday> holidaysOfYear(const QList<YdAttendanceHoliday> &list, int year);
    static QList<YdAttendanceHoliday> holidaysOnDate(const QList<YdAttendanceHoliday> &list, const QDate &date);
    // `list` already holds `h` (and not its previous version).
    static bool hasHolidayConflict(const YdAttendanceHoliday &h, const QList<YdAttendanceHoliday> &list);

    int shownYear() const;
    YdHolidaySetupModel *model() const { return m_model; }
    QTableView *table() const { return tableView; }
    YdHolidayCalendar *calendar() const { return m_calendar; }
    QToolButton *addButton() const { return m_btnAdd; }
    QToolButton *deleteButton() const { return m_btnDelete; }
    QToolButton *showButton() const { return m_btnShow; }
    QToolButton *hintButton() const { return m_labHint2; }
    QScrollArea *detailArea() const { return scrollArea; }
    QLabel *timeLabel() const { return m_labTime; }
    QLabel *detailLabel(int i) const { return m_labDetails[i]; }
    QLabel *nameLabel(int i) const { return m_labHoliday[i]; }

signals:
    // The operator added, changed or deleted holidays (not sent for
    // setHolidayList).
    void holidaysChanged();

public slots:
    void OnBtnShowOrHide();
    void curYearChange(int year);
    void deleteHoliday();
    void addHoliday();
    void modifyHoliday(QString name);
    void calendarDateChange(const QDate &date);
    void clickTableItem(const QModelIndex &index);

private:
    // -1 when the dialog did not end with OK.
    int runHolidayDialog(const YdAttendanceHoliday *current, int title, YdAttendanceHoliday *out);
    void placeHoliday(const YdAttendanceHoliday &h);
    void giveCalendarTheList();
    void showYearRows();
    void selectFirstRow();

    QList<YdAttendanceHoliday> m_holidays;
    YdHolidaySetupModel *m_model = nullptr;
    YdHolidaySetupHeaderView *m_header = nullptr;
    YdHolidaySetupDelegate *m_delegate = nullptr;
    YdHolidayCalendar *m_calendar = nullptr;
    QTableView *tableView = nullptr;
    QSpinBox *m_spinBoxYear = nullptr;
    QToolButton *m_btnAdd = nullptr;
    QToolButton *m_btnDelete = nullptr;
    QToolButton *m_btnShow = nullptr;
    QToolButton *m_labHint2 = nullptr;
    QScrollArea *scrollArea = nullptr;
    QLabel *m_labTime = nullptr;
    QLabel *m_labHint = nullptr;
    QLabel *m_labDetails[4] = {};
    QLabel *m_labHoliday[4] = {};
};
