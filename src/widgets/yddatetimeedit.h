#pragma once
// The date or date-time field of the search pages with its calendar popup,
// the month calendar in the calendar of the UI language, and the period
// (start and end time) field.

#include "ydlineedit.h"

#include <QDate>
#include <QDateTime>
#include <QFrame>
#include <QListWidget>
#include <QTime>
#include <QWidget>

class QAction;
class QLabel;
class QPushButton;
class QTimeEdit;
class YdBaseCalendar;

class YdCalendar : public QWidget {
    Q_OBJECT
public:
    explicit YdCalendar(QWidget *parent = nullptr);
    YdCalendar(QDate date, QWidget *parent);

    QDate currentDate() const;
    void monthRange(QDate &first, QDate &last) const;
    void setSelectedDate(QDate date);
    void setSelectedDates(QList<QDate> dates);
    QList<QDate> selectedDates() const;
    QDate selectedDate() const;
    void markRecordDay(QDate date);
    void unmarkRecordDay(QDate date);
    void clearRecordMarks();
    bool isSelectedDayMarked() const;
    bool hasMarkedDays() const;

    YdBaseCalendar *inner() const { return m_inner; }
    // See YdBaseCalendar::useDarkPanelColours.
    void useDarkPanelColours();

signals:
    void dateChanged(QDate date);
    void monthChanged(QDate date);

private:
    void build(const QDate &date);
    YdBaseCalendar *m_inner = nullptr;
};

class YdDateTimeEditPopup : public QFrame {
    Q_OBJECT
public:
    explicit YdDateTimeEditPopup(QWidget *parent = nullptr);

    void setDateOnly(bool on);
    YdCalendar *calendar() const { return m_calendar; }
    QListWidget *timeList() const { return m_list; }
    QTimeEdit *timeEdit() const { return m_time; }
    QFrame *sideFrame() const { return m_side; }
    // Monotonic milliseconds of the last hide.
    qint64 lastHideMs() const { return m_lastHideMs; }

signals:
    void currentDateTimeChanged(QDateTime datetime);
    void monthChanged(QDate date);

protected:
    void hideEvent(QHideEvent *e) override;

private slots:
    void currentItemChanged(QListWidgetItem *current, QListWidgetItem *previous);
    void yesResponse();

private:
    QDateTime composed() const;

    bool m_dateOnly = false;
    YdCalendar *m_calendar = nullptr;
    QLabel *m_title = nullptr;
    QListWidget *m_list = nullptr;
    QTimeEdit *m_time = nullptr;
    QFrame *m_side = nullptr;
    QPushButton *m_ok = nullptr;
    qint64 m_lastHideMs = 0;
};

class YdDateTimeEdit : public ydBaseLineEdit {
    Q_OBJECT
public:
    explicit YdDateTimeEdit(QWidget *parent = nullptr);
    ~YdDateTimeEdit() override;

    void setDate(QDate date);
    void setDateTime(QDateTime dateTime);
    void setDateOnly(bool on);
    QDate date() const { return m_date; }
    QDateTime dateTime() const { return m_dateTime; }
    YdCalendar *calendar() const;
    YdDateTimeEditPopup *popup() const { return m_popup; }
    QAction *dropDownAction() const { return m_drop; }
    // Wide enough for the whole date (and time) beside the drop-down action.
    QSize sizeHint() const override;

    void markRecordDay(QDate date);
    void unmarkRecordDay(QDate date);
    void clearRecordMarks();
    bool isSelectedDayMarked() const;

signals:
    void dateChangeEvent(QDateTime endTime);
    void monthChanged(QDate date);

public slots:
    void currentDateTimeChanged(QDateTime datetime);
    void popupShow();

protected:
    // The field takes no typing: a click on it opens the calendar, as its
    // drop-down button does.
    void mousePressEvent(QMouseEvent *e) override;

private:
    bool m_dateOnly = false;
    YdDateTimeEditPopup *m_popup = nullptr;
    QAction *m_drop = nullptr;
    QTime m_time{0, 0, 0};
    QDateTime m_dateTime;
    QDate m_date;
};

// The drop-down list of the record-type combo box: tells when it hides.
class RecordTypeListWidget : public QListWidget {
    Q_OBJECT
public:
    using QListWidget::QListWidget;

signals:
    void listWidgetHide();

protected:
    void hideEvent(QHideEvent *e) override;
};

class periodDateTimePopup : public QFrame {
    Q_OBJECT
public:
    periodDateTimePopup(QWidget *parent, bool withDate);

    YdCalendar *calendar() const { return m_calendar; }
    QTimeEdit *startEdit() const { return m_start; }
    QTimeEdit *endEdit() const { return m_end; }

signals:
    void curTimeChange(QTime start, QTime end);
    void curDateTimeChange(QDateTime start, QDateTime end);
    void periodTimeClose(QTime start, QTime end);
    void periodDateTimeClose(QDateTime start, QDateTime end);

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    void report();

    bool m_withDate;
    QTimeEdit *m_start = nullptr;
    QTimeEdit *m_end = nullptr;
    YdCalendar *m_calendar = nullptr;
};

class periodDateTimeEdit : public ydBaseLineEdit {
    Q_OBJECT
public:
    periodDateTimeEdit(QWidget *parent, bool withDate);
    ~periodDateTimeEdit() override;

    QString startTimeText() const;
    QString endTimeText() const;
    periodDateTimePopup *popup() const { return m_popup; }
    QAction *dropDownAction() const { return m_drop; }
    bool popupOpen() const { return m_popupOpen; }

private:
    void closed(QTime start, QTime end);
    void toggled();

    QTime m_start{0, 0, 0};
    QTime m_end{23, 59, 59};
    QAction *m_drop = nullptr;
    periodDateTimePopup *m_popup = nullptr;
    bool m_popupOpen = false;
    bool m_withDate;
};
