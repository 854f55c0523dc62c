#pragma once
// The small month calendar: month and year title, a 6 x 7 grid of day cells
// and pages to pick a month or a year. It keeps the selected days and the
// days marked as holding records; each day cell shows the mark of its day. YdNormalCalendar shows Gregorian months;
// YdPersianCalendar (ydpersiancalendar.h) Persian ones.

#include "ydcalendarbutton.h"

#include <QColor>
#include <QDate>
#include <QFrame>
#include <QList>
#include <QSet>
#include <QVector>

class QGridLayout;
class QLabel;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

class YdBaseCalendar : public QFrame {
    Q_OBJECT
public:
    YdBaseCalendar(const QDate &date, QWidget *parent);
    explicit YdBaseCalendar(QWidget *parent = nullptr);

    virtual void setSelectedDate(const QDate &date);
    virtual void setSelectedDates(QList<QDate> dates);
    virtual void monthRange(QDate &first, QDate &last) = 0;
    virtual void markRecordDay(const QDate &date);
    virtual void refreshDays(const QDate &month, bool clearMarks);

    QDate currentDate() const { return m_shown; }
    QDate selectedDate() const { return m_selected.isEmpty() ? QDate() : m_selected.first(); }
    QList<QDate> selectedDates() const { return m_selected; }
    void unmarkRecordDay(const QDate &date);
    void clearRecordMarks();
    bool hasMarkedDays() const;
    bool isSelectedDayMarked() const;

    void setFontSize(int px);
    void setDayColors(const QColor &normal, const QColor &weekend, const QColor &selectedText, const QColor &otherMonth);
    void setHoverColor(const QColor &c);
    void setSelectedBackground(const QColor &c);
    void setHeaderColors(const QColor &header, const QColor &title);
    void applyHeaderStyles();
    // For a calendar on a dark panel of the skin: without a customer look
    // the cells' colours are made for a light panel (black days and title);
    // this gives them light text, a red that reads on the panel and the
    // skin's hover and selection colours instead.
    void useDarkPanelColours();

    int firstDayOfWeek() const { return m_firstDayOfWeek; }
    const QVector<YdCalendarButton *> &dayCells() const { return m_days; }
    const QVector<YdCalendarButton *> &monthCells() const { return m_months; }
    const QVector<YdCalendarButton *> &yearCells() const { return m_years; }
    QStackedWidget *pages() const { return m_stack; }
    QToolButton *prevButton() const { return m_prev; }
    QToolButton *nextButton() const { return m_next; }
    QToolButton *monthButton() const { return m_monthBtn; }
    QToolButton *yearButton() const { return m_yearBtn; }
    QToolButton *yearPageBackButton() const { return m_yearBack; }
    QToolButton *yearPageForwardButton() const { return m_yearForward; }
    QList<QLabel *> weekLabels() const { return m_weekLabels; }

signals:
    void dateChanged(QDate date);
    void monthChanged(QDate date);

public slots:
    void ToPrevMonth();
    void ToNextMonth();
    virtual void onMonthBtnClicked();
    void onYearBtnClicked();
    void changeYearPage(QDate date);
    void currentDateChanged();
    void onMonthChanged();
    void onYearChanged();

protected:
    virtual void setWeekLabels() = 0;
    virtual void connectSignals() = 0;
    bool eventFilter(QObject *watched, QEvent *event) override;

    // Shared wiring of the month button, year button, page change and cells.
    void connectCommon();
    void selectIntoCell(YdCalendarButton *cell, const QDate &date);
    // The steps every calendar's refreshDays takes around its own day
    // layout: the start clears the record marks when asked, shows the
    // year and month texts and frees every day cell; a day of a
    // neighbouring month is greyed unless its cell holds a selected day;
    // the end shows the year and month buttons in their normal state.
    void beginDaysRefresh(int year, int month, bool clearMarks);
    void showOtherMonthDay(YdCalendarButton *cell, const QDate &date);
    void endDaysRefresh();
    // Shows the mark of a marked day on its cell, when the grid shows the
    // day where marks are drawn; the Gregorian calendar draws them on every
    // cell, its leading and trailing ones too.
    virtual void showMark(const QDate &date);
    // Moves the shown month (the 1st of a Gregorian month) to where the
    // calendar shows the selection; nothing for the Gregorian calendar.
    virtual void alignShownDate() {}
    // Shows the month that begins at `first` and announces it.
    void showMonth(const QDate &first);
    // The month or year cell that was clicked, back on the day page.
    YdCalendarButton *pickedCell();

    int m_firstDayOfWeek = 7;
    QStringList m_monthNames;
    QDate m_shown;
    QList<QDate> m_selected;
    // The days marked as holding records, shown or not: a mark belongs to
    // its day, so that a grid redrawn for another month shows the marks of
    // the days it shows, never those of the days the cells held before.
    QSet<QDate> m_markedDates;
    QVector<YdCalendarButton *> m_days;
    QVector<YdCalendarButton *> m_months;
    QVector<YdCalendarButton *> m_years;
    QToolButton *m_yearBack = nullptr;
    QToolButton *m_yearForward = nullptr;
    QDate m_yearPageDate;
    QString m_weekLabelStyle;
    QString m_titleStyle;
    QColor m_headerColor{139, 187, 220};
    QColor m_titleColor{0, 0, 0};
    int m_fontSize = 12;

    QStackedWidget *m_stack = nullptr;
    QToolButton *m_prev = nullptr;
    QToolButton *m_next = nullptr;
    QToolButton *m_monthBtn = nullptr;
    QToolButton *m_yearBtn = nullptr;
    QList<QLabel *> m_weekLabels;
    QFrame *m_header = nullptr;

private:
    void build(const QDate &date);
    void applyPaletteVariant();
};

class YdNormalCalendar : public YdBaseCalendar {
    Q_OBJECT
public:
    YdNormalCalendar(const QDate &date, QWidget *parent);
    explicit YdNormalCalendar(QWidget *parent = nullptr);

    void monthRange(QDate &first, QDate &last) override;

protected:
    void setWeekLabels() override;
    void connectSignals() override;

private:
    void init();
};
