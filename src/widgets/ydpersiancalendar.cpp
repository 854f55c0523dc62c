/*
 * Fills the day and month cells of the base calendar with Persian dates, converting to and from
 * Gregorian at each step. Setup reverses the cell lists, moves the shown date into the right
 * Persian month and then draws it; the order matters, because drawing relies on both. Afterwards
 * m_shown decides which Persian month is on view, and the selected dates decide which cells are
 * filled as selected.
 */
#include "ydpersiancalendar.h"

#include <QLabel>
#include <QStackedWidget>
#include <QToolButton>

YdPersianCalendar::YdPersianCalendar(const QDate &date, QWidget *parent)
    : YdBaseCalendar(date, parent)
{
    init();
}

YdPersianCalendar::YdPersianCalendar(QWidget *parent)
    : YdBaseCalendar(parent)
{
    init();
}

void YdPersianCalendar::init()
{
    // These virtual calls are made from this class's own constructors, since calls from the base
    // constructor would not reach the overrides here.
    setWeekLabels();
    connectSignals();
    mirrorCells();
    alignShownDate();
    refreshDays(m_shown, true);
}

void YdPersianCalendar::mirrorCells()
{
    // Reverses each row of the list while the widgets stay where they are: in the day grid old
    // cell 6 becomes 0 and old cell 13 becomes 7. List order is then date order, with the earliest
    // day at the right. A second run would undo the first.
    auto mirror = [](QVector<YdCalendarButton *> &cells, int rows, int cols) {
        const QVector<YdCalendarButton *> old = cells;
        cells.clear();
        for (int r = 0; r < rows; ++r)
            for (int c = cols - 1; c >= 0; --c) {
                YdCalendarButton *b = old[r * cols + c];
                b->index = cells.size();
                b->setPersian(true);
                cells.append(b);
            }
    };
    mirror(m_days, 6, 7);
    mirror(m_months, 3, 4);
    mirror(m_years, 4, 3);
}

void YdPersianCalendar::alignShownDate()
{
    if (m_selected.isEmpty())
        return;
    const PersianDate p = toPersianDate(m_selected.first());
    // For 10 May 2024, Persian month 2, a shown May gives 5 - 2 = 3 and stays. For 25 May, month
    // 3, it gives 2, so 1 June becomes the anchor. In January 1 - 10 = -9 wraps to 3.
    int diff = m_shown.month() - p.month();
    if (diff < 0)
        diff += 12;
    // The Gregorian 1st of a month lies in the Persian month three earlier;
    // past the Persian boundary the next 1st is the anchor.
    if (diff != 3)
        m_shown = m_shown.addMonths(1);
}

void YdPersianCalendar::setWeekLabels()
{
    static const char *const initials[7] = {"F", "T", "W", "T", "M", "S", "S"}; // Friday at the left
    for (int i = 0; i < 7; ++i)
        m_weekLabels[i]->setText(QLatin1String(initials[i]));
}

void YdPersianCalendar::connectSignals()
{
    // Right to left: the left arrow goes forward in time.
    connect(m_prev, &QToolButton::clicked, this, &YdBaseCalendar::ToNextMonth);
    connect(m_next, &QToolButton::clicked, this, &YdBaseCalendar::ToPrevMonth);
    connect(m_yearBack, &QToolButton::clicked, this, [this] {
        // A year page holds twelve cells, so one step is twelve years.
        m_yearPageDate = m_yearPageDate.addYears(12);
        changeYearPage(m_yearPageDate);
    });
    connect(m_yearForward, &QToolButton::clicked, this, [this] {
        m_yearPageDate = m_yearPageDate.addYears(-12);
        changeYearPage(m_yearPageDate);
    });
    connectCommon();
}

void YdPersianCalendar::refreshDays(const QDate &m, bool clearMarks)
{
    const PersianDate P = toPersianDate(m);
    beginDaysRefresh(P.year(), P.month(), clearMarks);
    const QDate sel = selectedDate();
    const PersianDate S = sel.isValid() ? toPersianDate(sel) : PersianDate();
    const PersianDate F(P.year(), P.month(), 1);
    // Day 1 goes into cell c, so c has to count from 0 at Saturday. With c = 3 and N = 31, this
    // month takes cells 3 to 33, the previous one 0 to 2 and the next one 34 to 41.
    const int c = F.dayOfWeek();
    const int N = F.daysInMonth();
    auto sameMonth = [](const PersianDate &a, const PersianDate &b) {
        return a.year() == b.year() && a.month() == b.month();
    };

    // Selected days come first, because the loop after this one skips assigned cells. Only one of
    // the three selection blocks can run: the one for the month of selectedDate().
    if (sel.isValid() && sameMonth(S, P))
        for (const QDate &s : qAsConst(m_selected)) {
            const PersianDate ps = toPersianDate(s);
            const int cell = c + ps.day() - 1;
            if (sameMonth(ps, P) && cell >= 0 && cell < 42)
                selectIntoCell(m_days[cell], s);
        }
    for (int k = 1; k <= N; ++k) {
        YdCalendarButton *b = m_days[c + k - 1];
        if (b->assigned)
            continue;
        const QDate day = fromPersianDate(P.year(), P.month(), k);
        b->setDate(day);
        b->setState(day.dayOfWeek() == Qt::Friday ? YdCalendarButton::Weekend : YdCalendarButton::NormalDay);
        b->assigned = true;
    }

    const PersianDate Q = F.addMonths(-1);
    const int G = Q.daysInMonth();
    if (sel.isValid() && sameMonth(S, Q))
        for (const QDate &s : qAsConst(m_selected)) {
            const PersianDate ps = toPersianDate(s);
            // With c = 3 and G = 31, day 31 lands in cell 2 and day 29 in cell 0; day 28 gives -1
            // and is off the grid.
            const int cell = c + ps.day() - G - 1;
            if (sameMonth(ps, Q) && cell >= 0)
                selectIntoCell(m_days[cell], s);
        }
    for (int cell = c - 1, day = G; cell >= 0; --cell, --day)
        showOtherMonthDay(m_days[cell], fromPersianDate(Q.year(), Q.month(), day));

    const PersianDate R = F.addMonths(1);
    // The cells left for the next month: 42 - 31 - 3 = 8, so its days 1 to 8 can be shown.
    const int v = 42 - N - c;
    if (sel.isValid() && sameMonth(S, R))
        for (const QDate &s : qAsConst(m_selected)) {
            const PersianDate ps = toPersianDate(s);
            if (sameMonth(ps, R) && ps.day() <= v)
                selectIntoCell(m_days[c + N + ps.day() - 1], s);
        }
    for (int cell = c + N, day = 1; cell < 42; ++cell, ++day)
        showOtherMonthDay(m_days[cell], fromPersianDate(R.year(), R.month(), day));
    endDaysRefresh();
}

void YdPersianCalendar::monthRange(QDate &first, QDate &last)
{
    const PersianDate P = toPersianDate(m_shown);
    // Both ends are Gregorian and inclusive: an anchor of 1 June 2024 gives 21 May to 20 June.
    first = fromPersianDate(P.year(), P.month(), 1);
    last = fromPersianDate(P.year(), P.month(), P.daysInMonth());
}

void YdPersianCalendar::showMark(const QDate &date)
{
    // Works because the mirrored list runs from the earliest shown day to the latest.
    if (date < m_days.first()->date() || date > m_days.last()->date())
        return;
    QDate first, last;
    monthRange(first, last);
    for (YdCalendarButton *b : qAsConst(m_days)) {
        if (b->date() != date || b->state() == YdCalendarButton::OtherMonth)
            continue;
        if (b->state() != YdCalendarButton::Selected) {
            b->setMarked(true);
            return;
        }
        // The Selected state does not tell which month a cell belongs to, so the range decides.
        if (date >= first && date <= last) {
            b->setMarked(true);
            return;
        }
    }
}

void YdPersianCalendar::onMonthBtnClicked()
{
    m_prev->hide();
    m_next->hide();
    // The Gregorian year in which the Persian year starts. For an anchor of 1 January 2025 this is
    // 2024, not 2025.
    const int j = fromPersianDate(toPersianDate(m_shown).year(), 1, 1).year();
    for (int i = 0; i < m_months.size(); ++i) {
        YdCalendarButton *b = m_months[i];
        // Cell 0 gets 1 April, which lies in Persian month 1, and cell 11 gets 1 March of the
        // following year, in month 12. These are the same kind of anchor as m_shown.
        b->setDate(QDate(j, 1, 1).addMonths(i + 3));
        b->assigned = true;
        b->setState(YdCalendarButton::NormalDay);
    }
    m_stack->setCurrentIndex(2);
}

