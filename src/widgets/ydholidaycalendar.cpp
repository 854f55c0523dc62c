#include "ydholidaycalendar.h"

#include "holiday_span.h"
#include "settingreaders.h"
#include "widgets_env.h"
#include "yd_clock.h"
#include "ydstylesheet.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

// ---- day cell ----

YdHolidayCalendarButton::YdHolidayCalendarButton(QWidget *parent)
    : QPushButton(parent)
{
}

void YdHolidayCalendarButton::setDate(const QDate &date)
{
    m_date = date;
    if (m_persian)
        *m_persian = toPersianDate(date);
    update();
}

void YdHolidayCalendarButton::setPersian(bool persian)
{
    if (persian && !m_persian)
        m_persian = std::make_unique<PersianDate>(m_date.isValid() ? toPersianDate(m_date) : PersianDate(0, 0, 0));
    else if (!persian)
        m_persian.reset();
}

void YdHolidayCalendarButton::setState(int state)
{
    if (state != m_state) {
        if (YdStyleSheet *sheet = YdStyleSheet::instance())
            sheet->setButtonStyle(QStringLiteral("select_true"), this, state);
        m_state = state;
    }
    update();
}

void YdHolidayCalendarButton::setHolidayName(const QString &name)
{
    m_name = name.isNull() ? QStringLiteral("") : name;
    update();
}

void YdHolidayCalendarButton::paintEvent(QPaintEvent *e)
{
    QPushButton::paintEvent(e);
    if (!m_date.isValid())
        return;
    QPainter p(this);
    if (!m_name.isEmpty() && m_state != 2) {
        p.setPen(Qt::NoPen);
        p.setBrush(wTheme().darkTheme ? QColor(107, 107, 107) : QColor(231, 239, 244));
        p.drawRect(1, 1, width() - 2, height() - 2);
    }
    p.setPen(palette().color(QPalette::ButtonText));
    const QString day = QString::number(m_persian ? m_persian->day() : m_date.day());
    const int h = p.fontMetrics().boundingRect(day).height();
    p.drawText(QPoint(8, h + 8), day);
    if (!m_name.isEmpty()) {
        const QString shown = p.fontMetrics().elidedText(m_name, Qt::ElideRight, width() - 20);
        const QRect b = p.fontMetrics().boundingRect(shown);
        p.drawText(QPoint((width() - b.width()) / 2, (height() - b.height()) / 2 + b.height()), shown);
    }
    if (m_date == yd::Clock::instance().now().date() && m_state != 3) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(135, 135, 135));
        p.drawEllipse(QRect(width() / 2 - 2, height() - 12, 4, 4));
    }
}

// ---- base calendar ----

YdBaseHolidayCalendar::YdBaseHolidayCalendar(const QDate &date, QWidget *parent)
    : QFrame(parent)
    , m_current(date)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("YdBaseHolidayCalendar"));
    resize(368, 101);
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);

    m_title = new QWidget(this);
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_title->setFixedHeight(40);
    auto *titleRow = new QHBoxLayout(m_title);
    titleRow->setObjectName(QStringLiteral("horizontalLayout"));
    titleRow->setSpacing(10);
    titleRow->setContentsMargins(9, 10, titleRow->contentsMargins().right(), 10);
    const char *arrowNames[4] = {"toolButton_monL", "toolButton_monR", "toolButton_yearL", "toolButton_yearR"};
    for (int i = 0; i < 4; ++i) {
        auto *b = new QToolButton(m_title);
        b->setObjectName(QLatin1String(arrowNames[i]));
        b->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Expanding);
        b->setFixedSize(20, 20);
        QFont f = b->font();
        f.setPointSize(8);
        b->setFont(f);
        b->setIconSize(QSize(20, 20));
        b->setIcon(QIcon(wImage(i % 2 == 0 ? QStringLiteral("playback/left") : QStringLiteral("playback/right"))));
        m_arrows[i] = b;
    }
    auto label = [this](const char *name) {
        auto *l = new QLabel(m_title);
        l->setObjectName(QLatin1String(name));
        l->setFont(QFont(QStringLiteral("微软雅黑"), 9, QFont::Normal));
        l->setAlignment(Qt::AlignCenter);
        return l;
    };
    m_month = label("label_mon");
    m_year = label("label_year");
    titleRow->addWidget(m_arrows[0]);
    titleRow->addWidget(m_month);
    titleRow->addWidget(m_arrows[1]);
    titleRow->addWidget(m_arrows[2]);
    titleRow->addWidget(m_year);
    titleRow->addWidget(m_arrows[3]);
    layout->addWidget(m_title);

    auto *frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    auto *grid = new QGridLayout(frame);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    // Sunday first: "label7" then "label1" to "label6".
    for (int c = 0; c < 7; ++c) {
        // texts: 1214-1220
        auto *l = new QLabel(wText(1214 + c), frame);
        l->setObjectName(QStringLiteral("YdHolidayCalendar_WeekLabel"));
        l->setProperty("formName", c == 0 ? QStringLiteral("label7") : QStringLiteral("label%1").arg(c));
        l->setFixedHeight(30);
        l->setAlignment(Qt::AlignCenter);
        grid->addWidget(l, 0, c);
        m_week.append(l);
    }
    for (int i = 0; i < 12; ++i)
        // texts: 509-520
        m_monthNames.append(wText(509 + i));
    for (int i = 0; i < 42; ++i) {
        auto *cellButton = new YdHolidayCalendarButton(frame);
        cellButton->index = i;
        cellButton->setFixedSize(70, 70);
        cellButton->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Expanding);
        grid->addWidget(cellButton, 1 + i / 7, i % 7);
        m_cells.append(cellButton);
    }
    layout->addWidget(frame);
    setFixedWidth(492);
}

void YdBaseHolidayCalendar::setCurrentDate(const QDate &date)
{
    if (date >= minimumDate() && date <= maximumDate()) {
        m_current = date;
        refresh();
    }
}

void YdBaseHolidayCalendar::setHolidays(const QList<HolidayRecord> &holidays)
{
    m_holidays = holidays;
    refresh();
}

QString YdBaseHolidayCalendar::holidayName(const QDate &day) const
{
    for (const HolidayRecord &h : m_holidays) {
        holidayspan::Rule r;
        r.first = h.firstDate;
        r.days = h.days;
        r.yearly = h.yearly;
        r.weekday = h.type == 2; // the n-th weekday of its month
        r.persian = h.persian;
        if (holidayspan::covers(r, day))
            return h.name;
    }
    return QString();
}

void YdBaseHolidayCalendar::moveTo(const QDate &date)
{
    if (!date.isValid() || date < minimumDate() || date > maximumDate())
        return;
    m_current = date;
    refresh();
}

void YdBaseHolidayCalendar::ToPrevMonth()
{
    moveTo(m_current.addMonths(-1));
}

void YdBaseHolidayCalendar::ToNextMonth()
{
    moveTo(m_current.addMonths(1));
}

void YdBaseHolidayCalendar::ToPrevYear()
{
    moveTo(m_current.addYears(-1));
}

void YdBaseHolidayCalendar::ToNextYear()
{
    moveTo(m_current.addYears(1));
}

void YdBaseHolidayCalendar::currentDateChanged()
{
    if (auto *c = qobject_cast<YdHolidayCalendarButton *>(sender()))
        moveTo(c->date());
}

void YdBaseHolidayCalendar::wheelEvent(QWheelEvent *e)
{
    QWidget *under = childAt(e->position().toPoint());
    for (QWidget *w = under; w && w != this; w = w->parentWidget()) {
        if (m_cells.contains(qobject_cast<YdHolidayCalendarButton *>(w))) {
            if (e->angleDelta().y() > 0)
                ToPrevMonth();
            else
                ToNextMonth();
            break;
        }
    }
    QWidget::wheelEvent(e);
}

void YdBaseHolidayCalendar::fillCells(int first, int n, const std::function<QDate(int)> &dayDate,
                                      const std::function<QDate(int)> &previousDay, const std::function<QDate(int)> &nextDay,
                                      int currentDay, const std::function<bool(const QDate &)> &weekend)
{
    for (YdHolidayCalendarButton *c : qAsConst(m_cells)) {
        c->assigned = false;
        c->setHolidayName(QString());
    }
    YdHolidayCalendarButton *today = m_cells.value(first + currentDay - 1);
    if (today) {
        today->setDate(m_current);
        today->setState(2);
        today->assigned = true;
    }
    for (int k = 1; k <= n; ++k) {
        YdHolidayCalendarButton *c = m_cells.value(first + k - 1);
        if (!c || c->assigned)
            continue;
        const QDate d = dayDate(k);
        c->setDate(d);
        c->setState(weekend(d) ? 1 : 0);
        c->assigned = true;
    }
    for (int i = first - 1, back = 0; i >= 0; --i, ++back) {
        YdHolidayCalendarButton *c = m_cells.at(i);
        c->setDate(previousDay(back));
        if (!c->assigned) {
            c->setState(3);
            c->assigned = true;
        }
    }
    for (int i = first + n, k = 1; i < 42; ++i, ++k) {
        YdHolidayCalendarButton *c = m_cells.at(i);
        c->setDate(nextDay(k));
        if (!c->assigned) {
            c->setState(3);
            c->assigned = true;
        }
    }
    for (int i = first; i < first + n && i < 42; ++i) {
        const QString name = holidayName(m_cells.at(i)->date());
        if (!name.isEmpty())
            m_cells.at(i)->setHolidayName(name);
    }
    emit dateChanged(m_current);
}

void YdBaseHolidayCalendar::refresh()
{
    if (!m_current.isValid())
        return;
    m_year->setText(QString::number(m_current.year()));
    m_month->setText(m_monthNames.value(m_current.month() - 1));
    const QDate firstOfMonth(m_current.year(), m_current.month(), 1);
    // Sunday first: a month that begins on a Sunday starts in the second row.
    const int w = firstOfMonth.dayOfWeek();
    fillCells(
        w, firstOfMonth.daysInMonth(), [&](int k) { return QDate(m_current.year(), m_current.month(), k); },
        [&](int back) { return firstOfMonth.addDays(-1 - back); },
        [&](int k) { return firstOfMonth.addMonths(1).addDays(k - 1); }, m_current.day(),
        [](const QDate &d) { return d.dayOfWeek() >= 6; });
}

// ---- Gregorian ----

YdNormalHolidayCalendar::YdNormalHolidayCalendar(const QDate &date, QWidget *parent)
    : YdBaseHolidayCalendar(date, parent)
{
    connectSignals();
    refresh();
}

void YdNormalHolidayCalendar::connectSignals()
{
    connect(m_arrows[0], &QToolButton::clicked, this, &YdBaseHolidayCalendar::ToPrevMonth);
    connect(m_arrows[1], &QToolButton::clicked, this, &YdBaseHolidayCalendar::ToNextMonth);
    connect(m_arrows[2], &QToolButton::clicked, this, &YdBaseHolidayCalendar::ToPrevYear);
    connect(m_arrows[3], &QToolButton::clicked, this, &YdBaseHolidayCalendar::ToNextYear);
    for (YdHolidayCalendarButton *c : qAsConst(m_cells))
        connect(c, &QPushButton::clicked, this, &YdBaseHolidayCalendar::currentDateChanged);
}

// ---- Persian ----

YdPersianHolidayCalendar::YdPersianHolidayCalendar(const QDate &date, QWidget *parent)
    : YdBaseHolidayCalendar(date, parent)
{
    // Friday at the left to Saturday at the right.
    const int texts[7] = {1219, 1218, 1217, 1216, 1215, 1214, 1220};
    for (int c = 0; c < 7; ++c)
        m_week[c]->setText(wText(texts[c]));
    // Each row reads right to left: logical cell 0 is the top-right one.
    QList<YdHolidayCalendarButton *> reordered;
    for (int r = 0; r < 6; ++r)
        for (int c = 6; c >= 0; --c)
            reordered.append(m_cells.at(r * 7 + c));
    m_cells = reordered;
    for (int i = 0; i < 42; ++i) {
        m_cells[i]->index = i;
        m_cells[i]->setPersian(true);
    }
    connectSignals();
    refresh();
}

void YdPersianHolidayCalendar::connectSignals()
{
    connect(m_arrows[0], &QToolButton::clicked, this, &YdBaseHolidayCalendar::ToNextMonth);
    connect(m_arrows[1], &QToolButton::clicked, this, &YdBaseHolidayCalendar::ToPrevMonth);
    connect(m_arrows[2], &QToolButton::clicked, this, &YdBaseHolidayCalendar::ToNextYear);
    connect(m_arrows[3], &QToolButton::clicked, this, &YdBaseHolidayCalendar::ToPrevYear);
    for (YdHolidayCalendarButton *c : qAsConst(m_cells))
        connect(c, &QPushButton::clicked, this, &YdBaseHolidayCalendar::currentDateChanged);
}

void YdPersianHolidayCalendar::step(int months)
{
    const QDate g = fromPersianDate(toPersianDate(m_current).addMonths(months));
    if (months > 0 && maximumDate().isValid() && g > maximumDate())
        return;
    if (months < 0 && minimumDate().isValid() && g < minimumDate())
        return;
    if (!g.isValid())
        return;
    m_current = g;
    refresh();
}

void YdPersianHolidayCalendar::ToPrevMonth() { step(-1); }
void YdPersianHolidayCalendar::ToNextMonth() { step(1); }
void YdPersianHolidayCalendar::ToPrevYear() { step(-12); }
void YdPersianHolidayCalendar::ToNextYear() { step(12); }

void YdPersianHolidayCalendar::refresh()
{
    if (!m_current.isValid())
        return;
    const PersianDate p = toPersianDate(m_current);
    m_year->setText(QString::number(p.year()));
    m_month->setText(m_monthNames.value(p.month() - 1));
    const PersianDate first(p.year(), p.month(), 1);
    const int c = first.dayOfWeek();
    const QDate firstG = fromPersianDate(first);
    const PersianDate next = first.addMonths(1);
    const QDate nextG = fromPersianDate(PersianDate(next.year(), next.month(), 1));
    fillCells(
        c, first.daysInMonth(), [&](int k) { return fromPersianDate(p.year(), p.month(), k); },
        [&](int back) { return firstG.addDays(-1 - back); }, [&](int k) { return nextG.addDays(k - 1); }, p.day(),
        [](const QDate &d) { return d.dayOfWeek() == 5; });
}

// ---- wrapper ----

YdHolidayCalendar::YdHolidayCalendar(const QDate &date, QWidget *parent)
    : QWidget(parent)
{
    const SettingKey language = languageSettingKey();
    const int mask = WidgetsEnv::instance().settings()->value(language.key, language.defaultValue).toInt();
    if (mask == 0x200000)
        m_inner = new YdPersianHolidayCalendar(date, this);
    else
        m_inner = new YdNormalHolidayCalendar(date, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_inner);
    connect(m_inner, &YdBaseHolidayCalendar::dateChanged, this, &YdHolidayCalendar::dateChanged);
}
