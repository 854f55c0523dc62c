#include "yddatetimeedit.h"

#include "date_text.h"
#include "passwordprompts.h"
#include "settingreaders.h"
#include "widgets_env.h"
#include "yd_clock.h"
#include "ydbasecalendar.h"
#include "ydpersiancalendar.h"

#include <QAction>
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {
constexpr int kPopupWidth = 323;
constexpr int kPopupHeight = 238;
constexpr qint64 kReopenGuardMs = 300;
// The field's tip: the date, or the date and time, are chosen in the calendar.
constexpr int kTipDate = 3519, kTipDateTime = 3520;

QSize primaryScreenSize()
{
    QScreen *s = QGuiApplication::primaryScreen();
    return s ? s->size() : QSize(1920, 1080);
}
} // namespace

// ---- YdCalendar ----

YdCalendar::YdCalendar(QWidget *parent)
    : QWidget(parent)
{
    build(yd::Clock::instance().now().date());
}

YdCalendar::YdCalendar(QDate date, QWidget *parent)
    : QWidget(parent)
{
    build(date);
}

void YdCalendar::build(const QDate &date)
{
    if (uiLanguageIsPersian())
        m_inner = new YdPersianCalendar(date, this);
    else
        m_inner = new YdNormalCalendar(date, this);
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    l->addWidget(m_inner);
    connect(m_inner, &YdBaseCalendar::dateChanged, this, &YdCalendar::dateChanged);
    connect(m_inner, &YdBaseCalendar::monthChanged, this, &YdCalendar::monthChanged);
}

QDate YdCalendar::currentDate() const { return m_inner->currentDate(); }
void YdCalendar::monthRange(QDate &first, QDate &last) const { m_inner->monthRange(first, last); }
void YdCalendar::setSelectedDate(QDate date) { m_inner->setSelectedDate(date); }
void YdCalendar::setSelectedDates(QList<QDate> dates) { m_inner->setSelectedDates(dates); }
QList<QDate> YdCalendar::selectedDates() const { return m_inner->selectedDates(); }
QDate YdCalendar::selectedDate() const { return m_inner->selectedDate(); }
void YdCalendar::markRecordDay(QDate date) { m_inner->markRecordDay(date); }
void YdCalendar::unmarkRecordDay(QDate date) { m_inner->unmarkRecordDay(date); }
void YdCalendar::clearRecordMarks() { m_inner->clearRecordMarks(); }
bool YdCalendar::isSelectedDayMarked() const { return m_inner->isSelectedDayMarked(); }
bool YdCalendar::hasMarkedDays() const { return m_inner->hasMarkedDays(); }
void YdCalendar::useDarkPanelColours() { m_inner->useDarkPanelColours(); }

// ---- popup ----

YdDateTimeEditPopup::YdDateTimeEditPopup(QWidget *parent)
    : QFrame(parent)
{
    m_calendar = new YdCalendar(this);
    m_title = new QLabel(wText(201), this);
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setFixedHeight(28);
    m_list = new QListWidget(this);
    m_list->setFocusPolicy(Qt::NoFocus);
    for (int s = 0; s < 24 * 3600; s += 1800)
        m_list->addItem(formatTimeText(QTime(0, 0).addSecs(s), QStringLiteral("hh:mm:ss")));
    m_time = new QTimeEdit(this);
    m_time->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    m_side = new QFrame(this);
    m_side->setObjectName(QStringLiteral("frame"));
    m_side->setFixedHeight(200);
    m_ok = new QPushButton(wText(312), this);
    m_ok->setFixedHeight(25);
    m_ok->setObjectName(QStringLiteral("tablebtn"));
    m_ok->hide();
    connect(m_ok, &QPushButton::clicked, this, &YdDateTimeEditPopup::yesResponse);

    auto *sl = new QVBoxLayout(m_side);
    sl->setContentsMargins(3, 1, 3, 3);
    sl->setSpacing(0);
    sl->addWidget(m_title);
    sl->addWidget(m_list);
    sl->addWidget(m_time);
    auto *row = new QHBoxLayout;
    row->addWidget(m_calendar);
    row->addWidget(m_side);
    auto *row2 = new QHBoxLayout;
    row2->addStretch();
    row2->addWidget(m_ok);
    auto *vl = new QVBoxLayout(this);
    vl->setContentsMargins(4, 4, 4, 4);
    vl->addLayout(row);
    vl->addLayout(row2);

    setFixedSize(kPopupWidth, kPopupHeight);
    setWindowFlags(Qt::Popup);
    setObjectName(QStringLiteral("YdDateTimeEditPopup"));
    m_lastHideMs = yd::Clock::instance().monotonicMs();

    const QSize screen = primaryScreenSize();
    setFixedSize(scaledPromptSize(size(), screen));
    m_side->setFixedHeight(scaledPromptSize(QSize(1, m_side->height()), screen).height());

    connect(m_calendar, &YdCalendar::monthChanged, this, &YdDateTimeEditPopup::monthChanged);
    connect(m_calendar, &YdCalendar::monthChanged, this, &YdDateTimeEditPopup::yesResponse);
    connect(m_calendar, &YdCalendar::dateChanged, this, &YdDateTimeEditPopup::yesResponse);
    connect(m_time, &QTimeEdit::timeChanged, this, &YdDateTimeEditPopup::yesResponse);
    connect(m_list, &QListWidget::currentItemChanged, this, &YdDateTimeEditPopup::currentItemChanged);
}

void YdDateTimeEditPopup::setDateOnly(bool on)
{
    m_dateOnly = on;
}

QDateTime YdDateTimeEditPopup::composed() const
{
    const QDate day = m_calendar->selectedDate();
    if (m_dateOnly)
        return parseDateTime(formatDateText(day, QStringLiteral("yyyy-M-d")), QStringLiteral("yyyy-M-d"));
    const QString text = formatDateText(day, QStringLiteral("yyyy-M-d")) + QLatin1Char(' ')
        + formatTimeText(m_time->time(), QStringLiteral("HH:mm:ss"));
    return parseDateTime(text, QStringLiteral("yyyy-M-d HH:mm:ss"));
}

void YdDateTimeEditPopup::yesResponse()
{
    if (m_calendar->selectedDates().isEmpty())
        return;
    emit currentDateTimeChanged(composed());
}

void YdDateTimeEditPopup::currentItemChanged(QListWidgetItem *current, QListWidgetItem *)
{
    if (!current || m_calendar->selectedDates().isEmpty())
        return;
    const QTime t = parseTime(current->text(), QStringLiteral("HH:mm:ss"));
    const bool blocked = m_time->blockSignals(true);
    m_time->setTime(t);
    m_time->blockSignals(blocked);
    emit currentDateTimeChanged(composed());
}

void YdDateTimeEditPopup::hideEvent(QHideEvent *e)
{
    m_lastHideMs = yd::Clock::instance().monotonicMs();
    QFrame::hideEvent(e);
}

// ---- edit ----

YdDateTimeEdit::YdDateTimeEdit(QWidget *parent)
    : ydBaseLineEdit(parent)
    , m_dateTime(yd::Clock::instance().now())
    , m_date(yd::Clock::instance().now().date())
{
    setReadOnly(true);
    setText(formatDateForUi(m_date, QStringLiteral("yyyy-MM-dd")));
    setTextMargins(0, 0, 0, 0);
    // Typed dates are not taken: the tip says where they are chosen.
    setToolTip(wText(kTipDateTime));
    m_drop = new QAction(QIcon(wSvgImage(QStringLiteral("common/datetime-drop-down"))), QString(), this);
    addAction(m_drop, QLineEdit::TrailingPosition);
    connect(m_drop, &QAction::triggered, this, &YdDateTimeEdit::popupShow);
    m_popup = new YdDateTimeEditPopup(nullptr);
    connect(m_popup, &YdDateTimeEditPopup::currentDateTimeChanged, this, &YdDateTimeEdit::currentDateTimeChanged);
    connect(m_popup, &YdDateTimeEditPopup::monthChanged, this, &YdDateTimeEdit::monthChanged);
}

YdDateTimeEdit::~YdDateTimeEdit()
{
    delete m_popup;
}

YdCalendar *YdDateTimeEdit::calendar() const
{
    return m_popup->calendar();
}

void YdDateTimeEdit::setDate(QDate date)
{
    m_date = date;
    m_dateTime = QDateTime(date, m_dateTime.time());
    setText(formatDateForUi(date, QStringLiteral("yyyy-MM-dd")));
}

void YdDateTimeEdit::setDateTime(QDateTime dateTime)
{
    m_dateTime = dateTime;
    m_date = dateTime.date();
    m_time = dateTime.time();
    setText(formatDateTimeForUi(dateTime, QStringLiteral("yyyy-MM-dd hh:mm:ss")));
}

QSize YdDateTimeEdit::sizeHint() const
{
    // The line edit's own hint is some seventeen average characters and
    // leaves out the drop-down action: given that width, a date and time
    // lose their first digits, as the field scrolls to keep its cursor (at
    // the end) in view.
    const QSize base = ydBaseLineEdit::sizeHint();
    const QFontMetrics fm(font());
    QChar widest = QLatin1Char('0');
    for (char d = '1'; d <= '9'; ++d)
        if (fm.horizontalAdvance(QLatin1Char(d)) > fm.horizontalAdvance(widest))
            widest = QLatin1Char(d);
    QString longest = m_dateOnly ? QStringLiteral("0000-00-00") : QStringLiteral("0000-00-00 00:00:00");
    longest.replace(QLatin1Char('0'), widest);
    int width = qMax(fm.horizontalAdvance(longest), fm.horizontalAdvance(text()));
    // Each trailing action takes a small icon's button and its margin.
    const int icon = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    for (QAction *a : actions())
        if (a->isVisible())
            width += icon + 6 + icon / 4;
    const QMargins text = textMargins();
    const QMargins contents = contentsMargins();
    // Two pixels of the edit's own on each side, and the cursor.
    width += 2 * 2 + text.left() + text.right() + contents.left() + contents.right() + 1;
    QStyleOptionFrame option;
    initStyleOption(&option);
    const int framed = style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(width, base.height()), this).width();
    return QSize(qMax(base.width(), framed), base.height());
}

void YdDateTimeEdit::mousePressEvent(QMouseEvent *e)
{
    ydBaseLineEdit::mousePressEvent(e);
    if (e->button() == Qt::LeftButton)
        popupShow();
}

void YdDateTimeEdit::setDateOnly(bool on)
{
    m_dateOnly = on;
    updateGeometry();
    setToolTip(wText(on ? kTipDate : kTipDateTime));
    if (!on)
        return;
    m_popup->setDateOnly(true);
    m_popup->timeEdit()->hide();
    m_popup->timeList()->hide();
    m_popup->findChild<QLabel *>(QStringLiteral("title"))->hide();
    setText(formatDateForUi(yd::Clock::instance().now().date(), QStringLiteral("yyyy-MM-dd")));
}

void YdDateTimeEdit::popupShow()
{
    if (yd::Clock::instance().monotonicMs() - m_popup->lastHideMs() <= kReopenGuardMs)
        return;
    const QPoint g = mapToGlobal(QPoint(0, 0));
    QRect screen(0, 0, 1920, 1080);
    if (QScreen *s = QGuiApplication::screenAt(g + QPoint(width() / 2, height() / 2)))
        screen = s->availableGeometry();
    else if (QScreen *p = QGuiApplication::primaryScreen())
        screen = p->availableGeometry();
    const QSize size = m_popup->size();
    const int top = g.y() > screen.center().y() ? g.y() + height() - size.height() : g.y();
    const int left = g.x() > screen.center().x() ? g.x() - size.width() : g.x() + width();
    // Beside the field, but never past the screen's edges (a wide field's
    // end may lie near the right edge).
    m_popup->setGeometry(qBound(screen.left(), left, screen.right() + 1 - size.width()),
                         qBound(screen.top(), top, screen.bottom() + 1 - size.height()), size.width(), size.height());
    // The time is set quietly: reporting it with the day still selected in
    // the calendar would overwrite the stored moment with another day.
    const QDateTime stored = m_dateTime;
    QTimeEdit *time = m_popup->timeEdit();
    const bool blocked = time->blockSignals(true);
    time->setTime(stored.time());
    time->blockSignals(blocked);
    m_popup->calendar()->setSelectedDate(stored.date());
    m_popup->show();
    emit monthChanged(m_popup->calendar()->currentDate());
}

void YdDateTimeEdit::currentDateTimeChanged(QDateTime datetime)
{
    m_dateTime = datetime;
    m_date = datetime.date();
    m_time = datetime.time();
    if (m_dateOnly)
        setText(formatDateForUi(m_date, QStringLiteral("yyyy-MM-dd")));
    else
        setText(formatDateTimeForUi(datetime, QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    emit dateChangeEvent(datetime);
}

void YdDateTimeEdit::markRecordDay(QDate date) { calendar()->markRecordDay(date); }
void YdDateTimeEdit::unmarkRecordDay(QDate date) { calendar()->unmarkRecordDay(date); }
void YdDateTimeEdit::clearRecordMarks() { calendar()->clearRecordMarks(); }
bool YdDateTimeEdit::isSelectedDayMarked() const { return calendar()->isSelectedDayMarked(); }

// ---- record-type list ----

void RecordTypeListWidget::hideEvent(QHideEvent *e)
{
    emit listWidgetHide();
    QListWidget::hideEvent(e);
}

// ---- period ----

periodDateTimePopup::periodDateTimePopup(QWidget *parent, bool withDate)
    : QFrame(parent)
    , m_withDate(withDate)
{
    auto *startLabel = new QLabel(wText(264), this);
    auto *endLabel = new QLabel(wText(77), this);
    m_start = new QTimeEdit(QTime(0, 0, 0), this);
    m_end = new QTimeEdit(QTime(23, 59, 59), this);
    for (QTimeEdit *t : {m_start, m_end}) {
        t->setDisplayFormat(QStringLiteral("hh:mm:ss"));
        t->setMinimumHeight(35);
    }
    m_calendar = new YdCalendar(yd::Clock::instance().now().date(), this);
    m_calendar->setSelectedDate(yd::Clock::instance().now().date());
    auto *vl = new QVBoxLayout(this);
    vl->addWidget(m_calendar);
    if (!withDate)
        m_calendar->hide();
    vl->addWidget(startLabel);
    vl->addWidget(m_start);
    vl->addWidget(endLabel);
    vl->addWidget(m_end);
    if (wTheme().noAllRecordType) {
        vl->setContentsMargins(0, 0, 0, 0);
        setStyleSheet(QStringLiteral("periodDateTimePopup{border: 0px;}"));
    }
    setWindowFlag(Qt::Popup, true);
    connect(m_start, &QTimeEdit::dateTimeChanged, this, &periodDateTimePopup::report);
    connect(m_end, &QTimeEdit::dateTimeChanged, this, &periodDateTimePopup::report);
    connect(m_calendar, &YdCalendar::dateChanged, this, &periodDateTimePopup::report);
}

void periodDateTimePopup::report()
{
    const QDate d = m_calendar->selectedDate();
    if (m_withDate)
        emit curDateTimeChange(QDateTime(d, m_start->time()), QDateTime(d, m_end->time()));
    else
        emit curTimeChange(m_start->time(), m_end->time());
}

void periodDateTimePopup::closeEvent(QCloseEvent *e)
{
    const QDate d = m_calendar->selectedDate();
    if (m_withDate)
        emit periodDateTimeClose(QDateTime(d, m_start->time()), QDateTime(d, m_end->time()));
    else
        emit periodTimeClose(m_start->time(), m_end->time());
    QFrame::closeEvent(e);
}

periodDateTimeEdit::periodDateTimeEdit(QWidget *parent, bool withDate)
    : ydBaseLineEdit(parent)
    , m_withDate(withDate)
{
    m_popup = new periodDateTimePopup(nullptr, withDate);
    m_drop = new QAction(QIcon(wSvgImage(QStringLiteral("common/datetime-drop-down"))), QString(), this);
    m_drop->setCheckable(true);
    addAction(m_drop, QLineEdit::TrailingPosition);
    if (!wTheme().noAllRecordType)
        m_popup->setFixedSize(300, withDate ? 400 : 130);
    setReadOnly(true);
    setText(QStringLiteral("%1 -- %2").arg(startTimeText(), endTimeText()));

    auto store = [this](QTime s, QTime e) {
        m_start = s;
        m_end = e;
    };
    connect(m_popup, &periodDateTimePopup::curTimeChange, this, store);
    connect(m_popup, &periodDateTimePopup::curDateTimeChange, this,
            [store](QDateTime s, QDateTime e) { store(s.time(), e.time()); });
    connect(m_popup, &periodDateTimePopup::periodTimeClose, this, &periodDateTimeEdit::closed);
    connect(m_popup, &periodDateTimePopup::periodDateTimeClose, this,
            [this](QDateTime s, QDateTime e) { closed(s.time(), e.time()); });
    connect(m_drop, &QAction::toggled, this, &periodDateTimeEdit::toggled);
}

periodDateTimeEdit::~periodDateTimeEdit()
{
    delete m_popup;
}

QString periodDateTimeEdit::startTimeText() const
{
    return formatTimeText(m_start, QStringLiteral("hh:mm:ss"));
}

QString periodDateTimeEdit::endTimeText() const
{
    return formatTimeText(m_end, QStringLiteral("hh:mm:ss"));
}

void periodDateTimeEdit::closed(QTime start, QTime end)
{
    m_start = start;
    m_end = end;
    setText(QStringLiteral("%1 -- %2").arg(startTimeText(), endTimeText()));
    const QRect mine(parentWidget() ? parentWidget()->mapToGlobal(geometry().topLeft()) : mapToGlobal(QPoint(0, 0)),
                     size());
    // A click on the icon closes the pop-up first; the flag then keeps that
    // click's toggle from opening it again.
    if (!mine.contains(QCursor::pos()))
        m_popupOpen = false;
}

void periodDateTimeEdit::toggled()
{
    if (!parentWidget())
        return;
    const QPoint g = mapToGlobal(QPoint(0, 0));
    m_popup->move(g.x() + width() + 5, g.y() - m_popup->height());
    if (m_popupOpen) {
        m_popupOpen = false;
        return;
    }
    m_popup->show();
    m_popupOpen = true;
}
