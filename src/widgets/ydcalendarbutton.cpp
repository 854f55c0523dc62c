/*
 * Draws one calendar cell: it takes one number from its date, dresses itself with a style sheet
 * built for its state, and paints a corner mark on top. setDate() chooses the number by the cell's
 * kind, from the Persian date while there is one and from the Gregorian date otherwise. The
 * colours and font size are public fields that styleFor() reads at the moment it is called, so set
 * them before setState().
 */
#include "ydcalendarbutton.h"

#include "widgets_env.h"

#include <QPainter>
#include <QPolygon>

namespace {
QString disabledClause(bool otherMonth)
{
    const bool grey = wTheme().greyTheme;
    if (otherMonth)
        return grey ? QStringLiteral("QPushButton:disabled{color:rgb(177,177,177);}")
                    : QStringLiteral("QPushButton:disabled{color:rgb(129,120,137);}");
    return grey ? QStringLiteral("QPushButton:disabled{color:rgb(177,177,177)}")
                : QStringLiteral("QPushButton:disabled{color:rgb(129,120,137)}");
}
} // namespace

YdCalendarButton::YdCalendarButton(int idx, QWidget *parent, int kind)
    : QPushButton(parent)
    , index(idx)
    , m_kind(kind)
{
}

YdCalendarButton::~YdCalendarButton() = default;

void YdCalendarButton::setDate(int year, int month, int day)
{
    setDate(QDate(year, month, day));
}

// For 20 March 2024 without a Persian date, a day cell reads 20, a month cell 3 and a year cell
// 2024. An invalid date then gives 0, as QDate's parts do.
void YdCalendarButton::setDate(const QDate &date)
{
    m_date = date;
    if (m_persian)
        *m_persian = toPersianDate(date);
    int value = 0;
    if (m_persian)
        value = m_kind == DayCell ? m_persian->day() : m_kind == MonthCell ? m_persian->month() : m_persian->year();
    else
        value = m_kind == DayCell ? date.day() : m_kind == MonthCell ? date.month() : date.year();
    setText(QString::number(value));
}

// Converts the date the cell already holds, but leaves the text as it is: the number changes at
// the next setDate(). Turning it on twice keeps the existing Persian date.
void YdCalendarButton::setPersian(bool on)
{
    if (on && !m_persian)
        m_persian = std::make_unique<PersianDate>(m_date.isValid() ? toPersianDate(m_date) : PersianDate(0, 0, 0));
    else if (!on)
        m_persian.reset();
}

// No padding: a cell is a seventh of the calendar's width, and the skin's
// button padding left a two-digit day less room than its text takes.
QString YdCalendarButton::styleFor(int s) const
{
    switch (s) {
    case NormalDay:
        return QStringLiteral("QPushButton{border-color:rgb(135,135,135);border-radius:4px;padding:0px; color:rgb(%1,%2,%3);"
                              "background-color: transparent;font-size:%4px ;}"
                              "QPushButton:hover{background-color: rgb(%5, %6, %7);}")
                   .arg(normalText.red()).arg(normalText.green()).arg(normalText.blue()).arg(fontSize)
                   .arg(hoverBackground.red()).arg(hoverBackground.green()).arg(hoverBackground.blue())
            + disabledClause(false);
    case Weekend:
        return QStringLiteral("QPushButton{border-color:rgb(135,135,135);border-radius:4px;padding:0px;color:rgb(%1,%2,%3);"
                              "background-color: transparent;font-size:%4px ;}"
                              "QPushButton:hover{background-color: rgb(%5, %6, %7);}")
                   .arg(weekendText.red()).arg(weekendText.green()).arg(weekendText.blue()).arg(fontSize)
                   .arg(hoverBackground.red()).arg(hoverBackground.green()).arg(hoverBackground.blue())
            + disabledClause(false);
    // Selected and OtherMonth have no hover rule, so the pointer does not change their background.
    case Selected:
        return QStringLiteral("QPushButton{border-color:rgb(135,135,135);border-radius:4px;padding:0px;"
                              "background-color: rgb(%1,%2,%3);color:rgb(%4,%5,%6);font-size:%7px;}"
                              "QPushButton:disabled{color:rgb(0,0,0);}")
            .arg(selectedBackground.red()).arg(selectedBackground.green()).arg(selectedBackground.blue())
            .arg(selectedText.red()).arg(selectedText.green()).arg(selectedText.blue()).arg(fontSize);
    case OtherMonth:
        return QStringLiteral("QPushButton{border-color:rgb(135,135,135);border-radius:4px;padding:0px;color:rgb(%1,%2,%3);"
                              "background-color: transparent;font-size:%4px;}")
                   .arg(otherMonthText.red()).arg(otherMonthText.green()).arg(otherMonthText.blue()).arg(fontSize)
            + disabledClause(true);
    default:
        return {};
    }
}

// The same state again builds no new sheet, so changed colours need a detour: Unstyled replaces
// the remembered state but keeps the sheet on the cell, and the next setState() with a real state
// builds a fresh one.
void YdCalendarButton::setState(int s)
{
    if (s == m_state)
        return;
    m_state = s;
    if (s != Unstyled)
        setStyleSheet(styleFor(s));
}

void YdCalendarButton::setMarked(bool marked)
{
    m_marked = marked;
    update();
}

void YdCalendarButton::paintEvent(QPaintEvent *e)
{
    // The button goes first, or its background would cover the mark.
    QPushButton::paintEvent(e);
    if (!m_marked)
        return;
    QPainter p(this);
    p.setPen(markColor);
    p.setBrush(markColor);
    const int w = width();
    const int h = height();
    // A triangle in the bottom right corner, a third of each side: a cell of 42 x 30 gets (42,30),
    // (28,30) and (42,20).
    p.drawPolygon(QPolygon({QPoint(w, h), QPoint(w - w / 3, h), QPoint(w, h - h / 3)}));
}
