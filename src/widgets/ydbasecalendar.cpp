/*
 * Builds a month calendar in a frame: a title row over a stack of three pages, for days, years and
 * months. The constructor's build() creates the widgets and the palette but leaves the day cells
 * without dates; YdNormalCalendar's init() then labels the columns, connects the buttons and fills
 * the grid. Clicks and setters change two shared values, the selection and the first day of the
 * shown month, and refreshDays() redraws all 42 cells from them. Colour and font setters only mark
 * cells as needing new styling, so a redraw has to follow them. Record marks are kept as dates,
 * apart from the cells that show them.
 */
#include "ydbasecalendar.h"

#include "widgets_env.h"
#include "yd_clock.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

YdBaseCalendar::YdBaseCalendar(const QDate &date, QWidget *parent)
    : QFrame(parent)
{
    build(date);
}

YdBaseCalendar::YdBaseCalendar(QWidget *parent)
    : QFrame(parent)
{
    build(yd::Clock::instance().now().date());
}

// Both constructors end here. The steps depend on each other: setFontSize() and
// applyPaletteVariant() come last because they walk the finished cells and week labels and fill in
// the two style templates set before them.
void YdBaseCalendar::build(const QDate &date)
{
    // 1. The form.
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("YdBaseCalendar"));
    resize(227, 225);
    setMinimumSize(183, 200);
    setMaximumSize(16777215, 250);
    QFont f = font();
    f.setFamily(QStringLiteral("System"));
    setFont(f);
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Raised);
    auto *root = new QVBoxLayout(this);
    root->setObjectName(QStringLiteral("verticalLayout_2"));
    root->setSpacing(2);
    root->setContentsMargins(0, 0, 0, 0);

    auto *title = new QWidget(this);
    title->setObjectName(QStringLiteral("title"));
    title->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    title->setMinimumSize(0, 35);
    title->setMaximumSize(16777215, 28);
    auto *tl = new QHBoxLayout(title);
    tl->setObjectName(QStringLiteral("horizontalLayout_4"));
    tl->setSpacing(6);
    tl->setContentsMargins(6, 6, 6, 6);
    auto makeTitleButton = [&](const char *name) {
        auto *b = new QToolButton(title);
        b->setObjectName(QLatin1String(name));
        b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        b->setMinimumSize(20, 20);
        tl->addWidget(b);
        return b;
    };
    // Each call also adds its button to the title layout, so the order of these four calls is the
    // order from left to right: previous, month, year, next.
    m_prev = makeTitleButton("m_pMonPrevBtn");
    m_monthBtn = makeTitleButton("m_pMonthButton");
    m_yearBtn = makeTitleButton("m_pYearButton");
    m_next = makeTitleButton("m_pMonNextBtn");
    // The arrows show no text: their tool tips say what they do.
    m_prev->setToolTip(wText(3457));
    m_next->setToolTip(wText(3458));
    for (QToolButton *arrow : {m_prev, m_next}) {
        QFont af = arrow->font();
        af.setPointSize(8);
        arrow->setFont(af);
        arrow->setIconSize(QSize(20, 20));
    }
    root->addWidget(title);

    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("stackedWidget"));
    auto *dayPage = new QWidget;
    dayPage->setObjectName(QStringLiteral("page"));
    auto *dayPageLayout = new QVBoxLayout(dayPage);
    dayPageLayout->setObjectName(QStringLiteral("verticalLayout"));
    dayPageLayout->setSpacing(0);
    dayPageLayout->setContentsMargins(3, 3, 3, 3);
    auto *v3 = new QVBoxLayout;
    v3->setObjectName(QStringLiteral("verticalLayout_3"));
    v3->setSpacing(6);
    v3->setContentsMargins(3, 0, 3, 0);
    m_header = new QFrame(dayPage);
    m_header->setObjectName(QStringLiteral("frame"));
    m_header->setFixedHeight(25);
    m_header->setFrameShape(QFrame::StyledPanel);
    m_header->setFrameShadow(QFrame::Raised);
    auto *hl = new QHBoxLayout(m_header);
    hl->setObjectName(QStringLiteral("horizontalLayout_3"));
    hl->setSpacing(0);
    hl->setContentsMargins(0, 0, 0, 0);
    for (int i = 1; i <= 7; ++i) {
        auto *l = new QLabel(m_header);
        l->setObjectName(QStringLiteral("label_%1").arg(i));
        QFont lf = l->font();
        lf.setFamily(QStringLiteral("Arial"));
        l->setFont(lf);
        l->setAlignment(Qt::AlignCenter);
        hl->addWidget(l);
        m_weekLabels << l;
    }
    v3->addWidget(m_header);
    auto *dayGrid = new QGridLayout;
    dayGrid->setObjectName(QStringLiteral("gridLayout"));
    dayGrid->setSpacing(0);
    v3->addLayout(dayGrid);
    dayPageLayout->addLayout(v3);
    dayPageLayout->addSpacing(5);

    // The year and month pages: a grid of picker cells inside a small margin.
    auto pickerPage = [](const char *page, const char *layout, const char *grid, QGridLayout *&cells) {
        // The page has no parent yet; the stacked widget takes ownership when the page is added to
        // it. The grid goes back through the reference parameter because the cells are put in only
        // later.
        auto *w = new QWidget;
        w->setObjectName(QLatin1String(page));
        auto *l = new QVBoxLayout(w);
        l->setObjectName(QLatin1String(layout));
        l->setContentsMargins(3, 3, 3, 3);
        cells = new QGridLayout;
        cells->setObjectName(QLatin1String(grid));
        cells->setSpacing(2);
        l->addLayout(cells);
        return w;
    };
    QGridLayout *yearGrid = nullptr, *monthGrid = nullptr;
    QWidget *yearPage = pickerPage("page_year", "verticalLayout_4", "gridLayout_2", yearGrid);
    QWidget *monthPage = pickerPage("page_month", "verticalLayout_5", "gridLayout_3", monthGrid);

    // The order of insertion gives the page numbers used elsewhere: 0 for days, 1 for years, 2 for
    // months. Another order would send the title buttons to the wrong page.
    m_stack->addWidget(dayPage);
    m_stack->addWidget(yearPage);
    m_stack->addWidget(monthPage);
    root->addWidget(m_stack);
    // Numbered as in QDate::dayOfWeek(), where 7 is Sunday. This must stand before the palette
    // step, which may replace it.
    m_firstDayOfWeek = 7;

    // 2. Selection and shown month.
    m_selected = {date};
    // The shown month is held as its first day, so stepping by months is never clipped. From the
    // 31st of January, addMonths(1) would give the end of February, and a further step would stay
    // on that shortened day.
    m_shown = QDate(date.year(), date.month(), 1);

    // 3. Style templates.
    m_weekLabelStyle = QStringLiteral("QLabel {color: rgb(%1,%2,%3);font:%4px; }");
    m_titleStyle = QStringLiteral("QAbstractButton {color: rgb(%1,%2,%3);font:%4px Arial;border:0px;}QFrame {border:0px;}");
    for (QLabel *l : qAsConst(m_weekLabels))
        l->setObjectName(QStringLiteral("YdCalendar_WeekLabel"));

    // 4. Arrows.
    m_yearBack = new QToolButton(this);
    m_yearForward = new QToolButton(this);
    m_yearBack->setMinimumSize(24, 24);
    m_yearForward->setMinimumSize(24, 24);
    const QIcon left(wImage(QStringLiteral("playback/left")));
    const QIcon right(wImage(QStringLiteral("playback/right")));
    m_yearBack->setIcon(left);
    m_yearForward->setIcon(right);
    m_prev->setIcon(left);
    m_next->setIcon(right);

    // 5. Cells.
    for (int id = 509; id <= 520; ++id)
        m_monthNames << wText(id);
    auto prepare = [](YdCalendarButton *b) {
        b->setAttribute(Qt::WA_LayoutUsesWidgetRect);
        b->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Expanding);
    };
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 7; ++c) {
            // The index equals the cell's position in m_days: row 2, column 3 gives 17.
            // currentDateChanged() relies on it to tell leading cells from trailing ones.
            auto *b = new YdCalendarButton(r * 7 + c, this, YdCalendarButton::DayCell);
            b->setIconSize(QSize(16, 16));
            prepare(b);
            dayGrid->addWidget(b, r, c);
            m_days << b;
        }
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) {
            // Row by row from January: row 1, column 2 has index 6, which onMonthBtnClicked()
            // dates as month 7.
            auto *b = new YdCalendarButton(r * 4 + c, this, YdCalendarButton::MonthCell);
            prepare(b);
            monthGrid->addWidget(b, r, c);
            m_months << b;
        }
    for (int r = 0; r < 4; ++r)
        for (int c = 1; c <= 3; ++c) {
            // Years fill columns 1 to 3 only, leaving columns 0 and 4 for the paging arrows. The
            // subtraction keeps the index starting at 0: row 1, column 1 gives 3.
            auto *b = new YdCalendarButton(r * 3 + c - 1, this, YdCalendarButton::YearCell);
            prepare(b);
            yearGrid->addWidget(b, r, c);
            m_years << b;
        }
    // Each arrow spans the two middle rows of the four, so it sits at half height beside the
    // years.
    yearGrid->addWidget(m_yearBack, 1, 0, 2, 1);
    yearGrid->addWidget(m_yearForward, 1, 4, 2, 1);

    // 6. Day page first; leaving the pages returns to it.
    m_stack->setCurrentIndex(0);
    m_stack->installEventFilter(this);

    // 7, 8. Size and the palette of the build.
    setFontSize(12);
    applyPaletteVariant();
}

// The first flag that is set wins, so the order of the tests matters if several are set. With the
// silver or mint flag alone no branch applies, and the cells keep the colours they were created
// with.
void YdBaseCalendar::applyPaletteVariant()
{
    const ThemeFlags t = wTheme();
    const QColor black(0, 0, 0), red(255, 0, 0), white(255, 255, 255);
    if (t.lightTheme) {
        setDayColors(black, red, white, QColor(173, 173, 173));
    } else if (t.tealTheme) {
        setSelectedBackground(QColor(35, 163, 164));
    } else if (t.charcoalTheme) {
        setDayColors(white, red, white, QColor(173, 173, 173));
        // This has to run before the background rule is appended below: setHeaderColors() replaces
        // the frame's whole style sheet, so in the reverse order the background would be lost.
        setHeaderColors(QColor(193, 193, 193), white);
        setHoverColor(QColor(126, 126, 126));
        // A rule of its own: a bare declaration after the title's rules
        // would make the whole sheet unreadable to Qt, titles and all.
        setStyleSheet(styleSheet() + QStringLiteral("*{background-color:rgb(%1,%2,%3);}").arg(148).arg(148).arg(148));
    } else if (t.greyTheme) {
        setDayColors(black, red, white, QColor(177, 177, 177));
    } else if (t.darkTheme) {
        setDayColors(QColor(221, 221, 221), red, white, QColor(133, 133, 133));
        setHoverColor(QColor(107, 107, 107));
        setSelectedBackground(QColor(171, 171, 171));
        setHeaderColors(QColor(192, 194, 200), QColor(221, 221, 221));
    } else if (t.lavenderTheme) {
        // Moves Monday to the first column. Nothing is redrawn here, because the week labels and
        // the days are filled only after build() has returned, and both read this value.
        m_firstDayOfWeek = 1;
        setHoverColor(QColor(200, 174, 219));
        setSelectedBackground(QColor(107, 3, 179));
        setHeaderColors(QColor(180, 132, 215), black);
    } else if (t.accentTheme) {
        setHoverColor(QColor(255, 152, 82));
        setSelectedBackground(QColor(243, 108, 33));
        setHeaderColors(QColor(255, 152, 82), black);
    } else if (!t.tealTheme && !t.silverTheme && !t.mintTheme) {
        // The standard skin is dark: digits light enough to read on it
        // (4.5:1 at least), the cells' black and red vanished in the date
        // fields' calendars.
        setDayColors(QColor(230, 236, 233), QColor(255, 107, 107), white, QColor(154, 168, 180));
        setHoverColor(QColor(70, 90, 80));
        setSelectedBackground(QColor(37, 102, 166));
        // The month and the year over the days in the skin's text colour:
        // black vanished on the dark panel.
        setHeaderColors(m_headerColor, QColor(230, 236, 233));
    }
}

// Acts only where no listed theme brings its own palette, that is for the standard, silver and
// mint skins; otherwise it returns without touching anything.
void YdBaseCalendar::useDarkPanelColours()
{
    const ThemeFlags t = wTheme();
    if (t.lightTheme || t.tealTheme || t.charcoalTheme || t.greyTheme || t.darkTheme ||
        t.lavenderTheme || t.accentTheme)
        return;
    // The skin's text colour, a red, a grey and the skin's green: each at
    // least 4.5:1 on the dark panel, white on the selection as well.
    const QColor text(230, 236, 233);
    setDayColors(text, QColor(255, 107, 107), QColor(255, 255, 255), QColor(150, 158, 154));
    setHoverColor(QColor(54, 87, 74));
    setSelectedBackground(QColor(30, 120, 80));
    // The present header colour is passed back in, so only the title colour changes.
    setHeaderColors(m_headerColor, text);
    // The colour setters above have left the cells unstyled, so the days are drawn again at once.
    // Passing false keeps the record marks.
    if (m_shown.isValid())
        refreshDays(m_shown, false);
}

namespace {
// Puts the cells in the Unstyled state and drops their claim, so that the next refresh styles them
// with the new values. It draws no days itself: outside construction the caller has to follow with
// refreshDays(), as useDarkPanelColours() does.
void invalidateCells(const QVector<YdCalendarButton *> &cells)
{
    for (YdCalendarButton *b : cells) {
        b->setState(YdCalendarButton::Unstyled);
        b->assigned = false;
    }
}
} // namespace

// The size is in pixels and goes to three places: the cells, the frame's own font, and the style
// sheets of title and week labels, which are rebuilt from m_fontSize.
void YdBaseCalendar::setFontSize(int px)
{
    m_fontSize = px;
    for (const auto *list : {&m_days, &m_months, &m_years}) {
        for (YdCalendarButton *b : *list)
            b->fontSize = px;
        invalidateCells(*list);
    }
    QFont f = font();
    f.setPixelSize(px);
    setFont(f);
    applyHeaderStyles();
}

void YdBaseCalendar::setDayColors(const QColor &normal, const QColor &weekend, const QColor &selectedText,
                                  const QColor &otherMonth)
{
    for (YdCalendarButton *b : qAsConst(m_days)) {
        b->normalText = normal;
        b->weekendText = weekend;
        b->selectedText = selectedText;
        b->otherMonthText = otherMonth;
    }
    // The picker cells take only the normal text colour, since weekend, selected and other-month
    // states are given to day cells alone.
    for (const auto *list : {&m_months, &m_years})
        for (YdCalendarButton *b : *list)
            b->normalText = normal;
    for (const auto *list : {&m_days, &m_months, &m_years})
        invalidateCells(*list);
}

void YdBaseCalendar::setHoverColor(const QColor &c)
{
    for (const auto *list : {&m_days, &m_months, &m_years}) {
        for (YdCalendarButton *b : *list)
            b->hoverBackground = c;
        invalidateCells(*list);
    }
}

void YdBaseCalendar::setSelectedBackground(const QColor &c)
{
    // Only day cells are ever put in the Selected state, so the month and year cells need no
    // selection background.
    for (YdCalendarButton *b : qAsConst(m_days))
        b->selectedBackground = c;
    invalidateCells(m_days);
}

void YdBaseCalendar::setHeaderColors(const QColor &header, const QColor &title)
{
    m_headerColor = header;
    m_titleColor = title;
    applyHeaderStyles();
}

void YdBaseCalendar::applyHeaderStyles()
{
    // The chained arg() calls fill the lowest remaining placeholder each time, so red, green, blue
    // and size must come in this order. A week label with colour 180, 132, 215 at size 12 gets
    // "color: rgb(180,132,215);font:12px;". The call replaces the frame's sheet as a whole,
    // including anything appended to it.
    setStyleSheet(m_titleStyle.arg(m_titleColor.red()).arg(m_titleColor.green()).arg(m_titleColor.blue()).arg(m_fontSize));
    const QString label =
        m_weekLabelStyle.arg(m_headerColor.red()).arg(m_headerColor.green()).arg(m_headerColor.blue()).arg(m_fontSize);
    for (QLabel *l : m_header->findChildren<QLabel *>())
        l->setStyleSheet(label);
}

// Setting assigned claims the cell: the passes of refreshDays() that follow leave its Selected
// state alone.
void YdBaseCalendar::selectIntoCell(YdCalendarButton *cell, const QDate &date)
{
    cell->setDate(date);
    cell->setState(YdCalendarButton::Selected);
    cell->assigned = true;
}

// First step of a redraw. With clearMarks the marked dates themselves are forgotten, as suits a
// change of month; without it only the cells lose their marks, and endDaysRefresh() puts them back
// from the kept dates.
void YdBaseCalendar::beginDaysRefresh(int year, int month, bool clearMarks)
{
    if (clearMarks) {
        clearRecordMarks();
    } else {
        // The cells take new days: the marks go back on at the end, by day.
        for (YdCalendarButton *b : qAsConst(m_days))
            b->setMarked(false);
    }
    m_yearBtn->setText(QString::number(year));
    // The names are stored from 0, so March is entry 2. value() gives an empty text instead of
    // failing when the month is out of range.
    m_monthBtn->setText(m_monthNames.value(month - 1));
    // Frees the cells for the new month. A claim left over from the last redraw would make
    // refreshDays() skip the cell and leave its old date there.
    for (YdCalendarButton *b : qAsConst(m_days))
        b->assigned = false;
}

void YdBaseCalendar::showOtherMonthDay(YdCalendarButton *cell, const QDate &date)
{
    // The date is written even to a claimed cell; it is the same date the selection put there, and
    // the Selected state stays.
    cell->setDate(date);
    if (!cell->assigned) {
        cell->setState(YdCalendarButton::OtherMonth);
        cell->assigned = true;
    }
}

// Last step of a redraw. The picker cells are restyled too, because a colour or font change leaves
// them unstyled. Marks must wait until here, since showMark() finds a cell by its new date.
void YdBaseCalendar::endDaysRefresh()
{
    for (const auto *list : {&m_years, &m_months})
        for (YdCalendarButton *b : *list) {
            b->setState(YdCalendarButton::NormalDay);
            b->assigned = true;
        }
    for (const QDate &d : qAsConst(m_markedDates))
        showMark(d);
}

// Fills the 42 cells in three parts: the month of m, the end of the month before, the start of the
// month after. In each part the selected dates claim their cells first and the plain days take the
// rest. Selected dates are drawn in a part only if selectedDate() itself falls in that month.
void YdBaseCalendar::refreshDays(const QDate &m, bool clearMarks)
{
    beginDaysRefresh(m.year(), m.month(), clearMarks);
    const QDate sel = selectedDate();
    const QDate first(m.year(), m.month(), 1);
    const int dim = first.daysInMonth();
    // lead is the cell of day 1 and runs from 1 to 7, so cell 0 always belongs to the month
    // before. With Sunday first, a month starting on Wednesday gives 3 - 0 = 3, and d = 2 puts day
    // k in cell 2 + k. One starting on Sunday gives 7 - 0 = 7, a full leading week.
    int lead = first.dayOfWeek() - (m_firstDayOfWeek % 7);
    if (lead <= 0)
        lead += 7;
    const int d = lead - 1;
    auto sameMonth = [](const QDate &a, const QDate &b) { return a.year() == b.year() && a.month() == b.month(); };

    if (sel.isValid() && sameMonth(sel, first))
        for (const QDate &s : qAsConst(m_selected))
            if (sameMonth(s, first) && d + s.day() < 42)
                selectIntoCell(m_days[d + s.day()], s);
    for (int k = 1; k <= dim; ++k) {
        YdCalendarButton *b = m_days[d + k];
        if (b->assigned)
            continue;
        const QDate day(m.year(), m.month(), k);
        b->setDate(day);
        b->setState(day.dayOfWeek() >= 6 ? YdCalendarButton::Weekend : YdCalendarButton::NormalDay);
        b->assigned = true;
    }

    const QDate p = first.addMonths(-1);
    const int P = p.daysInMonth();
    // Day s of the month before lies d - P + s cells in. With d = 2 and P = 30, the 28th lands in
    // cell 0, while the 27th gives -1 and is not in the grid.
    if (sel.isValid() && sameMonth(sel, p))
        for (const QDate &s : qAsConst(m_selected))
            if (sameMonth(s, p) && d - P + s.day() >= 0)
                selectIntoCell(m_days[d - P + s.day()], s);
    // Runs backwards from the last day: with d = 2 and 30 days, cells 2, 1 and 0 get the 30th,
    // 29th and 28th.
    for (int c = d, day = P; c >= 0; --c, --day)
        showOtherMonthDay(m_days[c], QDate(p.year(), p.month(), day));

    const QDate n = first.addMonths(1);
    // First cell after the month. With d = 2 and 31 days it is 34, leaving 8 cells for days 1 to
    // 8. As d is at most 6, w is at most 38 and some trailing cells always remain.
    const int w = d + dim + 1;
    const int count = 42 - w;
    if (sel.isValid() && sameMonth(sel, n))
        for (const QDate &s : qAsConst(m_selected))
            if (sameMonth(s, n) && s.day() <= count)
                selectIntoCell(m_days[w + s.day() - 1], s);
    for (int c = w, day = 1; c < 42; ++c, ++day)
        showOtherMonthDay(m_days[c], QDate(n.year(), n.month(), day));
    endDaysRefresh();
}

// The selection and the shown month are set before the redraw, which reads the selection. Record
// marks are kept, and dateChanged goes out even if the date is the same as before.
void YdBaseCalendar::setSelectedDate(const QDate &date)
{
    m_selected = {date};
    m_shown = QDate(date.year(), date.month(), 1);
    alignShownDate();
    refreshDays(date, false);
    emit dateChanged(date);
}

void YdBaseCalendar::setSelectedDates(QList<QDate> dates)
{
    m_selected = dates;
    // An empty list only empties the selection: the shown month and the cells stay as they are,
    // and no signal is sent. Otherwise the first date decides which month is shown.
    if (dates.isEmpty())
        return;
    const QDate first = dates.first();
    m_shown = QDate(first.year(), first.month(), 1);
    alignShownDate();
    refreshDays(first, false);
    emit dateChanged(first);
}

void YdBaseCalendar::markRecordDay(const QDate &date)
{
    if (!date.isValid())
        return;
    // The date is kept even when it lies outside the grid, so it appears once a redraw that keeps
    // marks, such as that of setSelectedDate(), brings it into view.
    m_markedDates.insert(date);
    showMark(date);
}

void YdBaseCalendar::showMark(const QDate &date)
{
    // The cells hold consecutive days, so comparing with the first and last is enough to rule a
    // date out. Days of the neighbouring months in the grid can carry marks too.
    if (date < m_days.first()->date() || date > m_days.last()->date())
        return;
    for (YdCalendarButton *b : qAsConst(m_days))
        if (b->date() == date) {
            b->setMarked(true);
            return;
        }
}

void YdBaseCalendar::unmarkRecordDay(const QDate &date)
{
    m_markedDates.remove(date);
    if (date < m_days.first()->date() || date > m_days.last()->date())
        return;
    for (YdCalendarButton *b : qAsConst(m_days))
        if (b->date() == date) {
            b->setMarked(false);
            return;
        }
}

void YdBaseCalendar::clearRecordMarks()
{
    m_markedDates.clear();
    for (YdCalendarButton *b : qAsConst(m_days))
        b->setMarked(false);
}

bool YdBaseCalendar::hasMarkedDays() const
{
    for (const YdCalendarButton *b : m_days)
        if (b->isMarked())
            return true;
    return false;
}

// Looks only at the first selected date; further dates of a multiple selection do not count.
bool YdBaseCalendar::isSelectedDayMarked() const
{
    if (m_selected.isEmpty())
        return false;
    for (const YdCalendarButton *b : m_days)
        if (b->isMarked() && b->date() == m_selected.first())
            return true;
    return false;
}

// Expects the first day of a month. Old marks are dropped and the grid is filled before the
// signals, so a directly connected slot on monthChanged can call markRecordDay() and find the new
// days in place. The selection does not change, although dateChanged carries the first of the
// month.
void YdBaseCalendar::showMonth(const QDate &first)
{
    m_shown = first;
    refreshDays(m_shown, true);
    emit monthChanged(m_shown);
    emit dateChanged(m_shown);
}

void YdBaseCalendar::ToPrevMonth()
{
    showMonth(m_shown.addMonths(-1));
}

void YdBaseCalendar::ToNextMonth()
{
    showMonth(m_shown.addMonths(1));
}

void YdBaseCalendar::onMonthBtnClicked()
{
    m_prev->hide();
    m_next->hide();
    for (int i = 0; i < m_months.size(); ++i) {
        YdCalendarButton *b = m_months[i];
        // Each cell carries a full date in the shown year, which onMonthChanged() reads back to
        // learn both year and month.
        b->setDate(m_shown.year(), i + 1, 1);
        b->assigned = true;
        b->setState(YdCalendarButton::NormalDay);
    }
    m_stack->setCurrentIndex(2);
}

void YdBaseCalendar::onYearBtnClicked()
{
    m_prev->hide();
    m_next->hide();
    changeYearPage(m_shown);
    m_stack->setCurrentIndex(1);
}

// Shows twelve years with the given one in the seventh cell: 2024 gives 2018 to 2029. Paging by
// twelve therefore continues without gap or overlap, the next page being 2030 to 2041.
void YdBaseCalendar::changeYearPage(QDate date)
{
    for (int i = 0; i < m_years.size(); ++i) {
        YdCalendarButton *b = m_years[i];
        b->setState(YdCalendarButton::Unstyled);
        b->setDate(QDate(date.year() + i - 6, date.month(), date.day()));
        b->assigned = true;
        b->setState(YdCalendarButton::NormalDay);
    }
}

// Works only as a slot of a day cell's click, since the cell comes from sender(); called in any
// other way it does nothing.
void YdBaseCalendar::currentDateChanged()
{
    auto *cell = qobject_cast<YdCalendarButton *>(sender());
    if (!cell)
        return;
    // A copy is taken because the redraw below gives the cell another date when the month changes.
    // The cell's state is read before the redraw for the same reason.
    const QDate day = cell->date();
    m_selected = {day};
    // A day of a neighbouring month, greyed or selected, moves the shown
    // month there: a selected one redrawn without moving it left the title,
    // the month range and the pages' record marks on the month before.
    QDate first, last;
    monthRange(first, last);
    const bool otherMonth = cell->state() == YdCalendarButton::OtherMonth || day < first || day > last;
    if (otherMonth) {
        // For a greyed cell the position decides: days of the month before lie in cells 0 to 6,
        // those of the month after start at cell 29 at the earliest, so 21 separates them. A
        // selected cell has lost the greyed state, so its date is compared with the month's end.
        const bool forward = cell->state() == YdCalendarButton::OtherMonth ? cell->index >= 21 : day > last;
        m_shown = m_shown.addMonths(forward ? 1 : -1);
        refreshDays(day, true);
        emit monthChanged(m_shown);
    } else {
        refreshDays(day, false);
    }
    emit dateChanged(day);
}

// Shared end of a year or month pick: restores the arrows hidden when the picker opened and
// returns to the day page. The result is null when no cell sent the signal, and the callers then
// leave the month unchanged.
YdCalendarButton *YdBaseCalendar::pickedCell()
{
    m_prev->show();
    m_next->show();
    auto *cell = qobject_cast<YdCalendarButton *>(sender());
    if (cell)
        m_stack->setCurrentIndex(0);
    return cell;
}

void YdBaseCalendar::onMonthChanged()
{
    if (YdCalendarButton *cell = pickedCell())
        showMonth(QDate(cell->date().year(), cell->date().month(), 1));
}

void YdBaseCalendar::onYearChanged()
{
    // Only the year is taken from the cell; the month stays the one shown.
    if (YdCalendarButton *cell = pickedCell())
        showMonth(QDate(cell->date().year(), m_shown.month(), 1));
}

bool YdBaseCalendar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_stack && event->type() == QEvent::Leave) {
        // The pointer leaving the stack cancels a pick: the shown month stays and the hidden
        // arrows return. The event is consumed, while all others go on to the base class.
        m_stack->setCurrentIndex(0);
        m_prev->show();
        m_next->show();
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

void YdBaseCalendar::connectCommon()
{
    connect(m_monthBtn, &QToolButton::clicked, this, [this] { onMonthBtnClicked(); });
    connect(m_yearBtn, &QToolButton::clicked, this, &YdBaseCalendar::onYearBtnClicked);
    connect(m_stack, &QStackedWidget::currentChanged, this, [this](int index) {
        // Paging starts from the shown month each time the year page comes up, whatever page was
        // reached the last time.
        if (index == 1)
            m_yearPageDate = m_shown;
    });
    for (YdCalendarButton *b : qAsConst(m_years))
        connect(b, &QPushButton::clicked, this, &YdBaseCalendar::onYearChanged);
    for (YdCalendarButton *b : qAsConst(m_months))
        connect(b, &QPushButton::clicked, this, &YdBaseCalendar::onMonthChanged);
    for (YdCalendarButton *b : qAsConst(m_days))
        connect(b, &QPushButton::clicked, this, &YdBaseCalendar::currentDateChanged);
}

// ---- Gregorian ----

YdNormalCalendar::YdNormalCalendar(const QDate &date, QWidget *parent)
    : YdBaseCalendar(date, parent)
{
    init();
}

YdNormalCalendar::YdNormalCalendar(QWidget *parent)
    : YdBaseCalendar(parent)
{
    init();
}

// Runs after the base constructor, when the palette has settled the first day of the week, which
// both the labels and the grid need. No signal is sent for this first fill.
void YdNormalCalendar::init()
{
    setWeekLabels();
    connectSignals();
    refreshDays(m_shown, true);
}

void YdNormalCalendar::setWeekLabels()
{
    static const char *const initials[7] = {"S", "M", "T", "W", "T", "F", "S"}; // Sunday first
    // The same remainder as in refreshDays(), which keeps labels and columns in step: 7 gives 0
    // and the row S M T W T F S, 1 gives M T W T F S S.
    const int start = m_firstDayOfWeek % 7;
    for (int i = 0; i < 7; ++i)
        m_weekLabels[i]->setText(QLatin1String(initials[(start + i) % 7]));
}

void YdNormalCalendar::monthRange(QDate &first, QDate &last)
{
    first = m_shown;
    // currentDateChanged() compares the clicked day with this range, so both ends belong to the
    // month.
    last = QDate(m_shown.year(), m_shown.month(), m_shown.daysInMonth());
}

void YdNormalCalendar::connectSignals()
{
    connect(m_prev, &QToolButton::clicked, this, &YdBaseCalendar::ToPrevMonth);
    connect(m_next, &QToolButton::clicked, this, &YdBaseCalendar::ToNextMonth);
    connect(m_yearBack, &QToolButton::clicked, this, [this] {
        // The page date moves on its own; the shown month changes only when a year is picked.
        m_yearPageDate = m_yearPageDate.addYears(-12);
        changeYearPage(m_yearPageDate);
    });
    connect(m_yearForward, &QToolButton::clicked, this, [this] {
        m_yearPageDate = m_yearPageDate.addYears(12);
        changeYearPage(m_yearPageDate);
    });
    connectCommon();
}
