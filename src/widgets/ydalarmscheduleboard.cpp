/*
 * Shows one day as a strip of half-hour cells that the mouse can paint, with a frame that adds a
 * day label, a text of the selected times and buttons, and a small form for typing a range. The
 * cells live in one char array owned by the board. Whatever changes them through the board ends in
 * redraw(), which renders them into a pixmap and emits the resulting runs; paintEvent() only
 * copies that pixmap and adds the drag band. The static functions convert between cells, start and
 * end times, and display text.
 */
#include "ydalarmscheduleboard.h"

#include "date_text.h"
#include "dialog_base.h"
#include "widgets_env.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSpacerItem>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <cstring>

namespace {

// Cell 17 gives "08:30". The zero padding makes the texts sort in time order, which the maps of
// runs depend on.
QString cellTime(int k)
{
    return QStringLiteral("%1:%2").arg(k / 2, 2, 10, QLatin1Char('0')).arg(k % 2 ? QStringLiteral("30") : QStringLiteral("00"));
}

// Cell of a "hh:mm" time on a half hour, -1 for any other text.
int cellOfTime(const QString &text)
{
    const QTime t = parseTime(text, QStringLiteral("hh:mm"));
    if (!t.isValid() || (t.minute() != 0 && t.minute() != 30))
        return -1;
    // "13:30" gives cell 27.
    return t.hour() * 2 + t.minute() / 30;
}

} // namespace

YdAlarmScheduleBoard::YdAlarmScheduleBoard(QWidget *parent)
    : QFrame(parent)
{
    setFixedSize(780, 40);
    setCursor(Qt::IBeamCursor);
    const ThemeFlags theme = wTheme();
    // The dark theme is tested first and wins if both flags are set.
    if (theme.darkTheme) {
        m_unselected = QColor(40, 40, 40, 255);
        m_pen = QColor(221, 221, 221, 200);
    } else if (theme.accentTheme) {
        m_selected = QColor(101, 213, 75, 255);
        m_band = QColor(255, 152, 82, 155);
    }
    m_schedule = new char[CellCount];
    std::memset(m_schedule, 0, CellCount);
}

YdAlarmScheduleBoard::~YdAlarmScheduleBoard()
{
    delete[] m_schedule;
}

// Only bit 0 of a cell counts. Each run maps its start to the time after its last cell: cells 16
// to 19 give "08:00" to "10:00".
QMap<QString, QString> YdAlarmScheduleBoard::runsOf(const char *s)
{
    QMap<QString, QString> runs;
    int start = -1;
    for (int k = 0; k < CellCount; ++k) {
        const bool on = s[k] & 1;
        if (on && start < 0)
            start = k;
        if (!on && start >= 0) {
            runs.insert(cellTime(start), cellTime(k));
            start = -1;
        }
    }
    // A run that reaches the end of the day has no clear cell to close it, so it is closed here
    // with "23:59", which cellsFromRuns() accepts as the end of the day.
    if (start >= 0)
        runs.insert(cellTime(start), QStringLiteral("23:59"));
    return runs;
}

bool YdAlarmScheduleBoard::cellsFromRuns(const QMap<QString, QString> &runs, char *schedule)
{
    // Worked out in a local array, so the caller's schedule stays untouched when a run is
    // rejected. Overlapping runs merge, and an empty map clears the day.
    char cells[CellCount] = {};
    for (auto it = runs.cbegin(); it != runs.cend(); ++it) {
        const int first = cellOfTime(it.key());
        const int end = it.value() == QLatin1String("23:59") ? CellCount : cellOfTime(it.value());
        // Rejects bad texts, which give -1, as well as ends at or before their start.
        if (first < 0 || end <= first)
            return false;
        std::memset(cells + first, 1, size_t(end - first));
    }
    std::memcpy(schedule, cells, CellCount);
    return true;
}

QString YdAlarmScheduleBoard::runsText(const QMap<QString, QString> &runs)
{
    if (runs.isEmpty())
        return QString();
    QString text;
    for (auto it = runs.cbegin(); it != runs.cend(); ++it)
        text += it.key() + QLatin1Char('-') + it.value() + QStringLiteral(", ");
    text.chop(2);
    // Four runs take 50 characters and fit; a fifth makes 63 and is cut to 60 plus the dots.
    if (text.size() > 60)
        text = text.left(60) + QStringLiteral("...");
    return text;
}

// Adds to the selection without clearing other cells. The cell in which the end lies is set as
// well: 08:00 to 09:59 sets cells 16 to 19. An end before the start sets nothing.
void YdAlarmScheduleBoard::setRange(const QTime &start, const QTime &end)
{
    const int first = start.hour() * 2 + start.minute() / 30;
    const int last = end.hour() * 2 + end.minute() / 30;
    // An invalid QTime has hour -1 and would give a negative index, hence the lower bound.
    for (int k = qMax(0, first); k <= last && k < CellCount; ++k)
        m_schedule[k] = 1;
    redraw();
}

void YdAlarmScheduleBoard::selectAll()
{
    std::memset(m_schedule, 1, CellCount);
    redraw();
}

void YdAlarmScheduleBoard::clearAll()
{
    std::memset(m_schedule, 0, CellCount);
    redraw();
}

void YdAlarmScheduleBoard::reverse()
{
    for (int k = 0; k < CellCount; ++k)
        m_schedule[k] = (m_schedule[k] & 1) ? 0 : 1;
    redraw();
}

void YdAlarmScheduleBoard::redraw()
{
    // Before the first resize event there is no pixmap, so changes made until then alter the cells
    // without drawing or emitting; resizeEvent() catches up on both.
    if (!m_schedule || m_pixmap.isNull())
        return;
    m_pixmap.fill(QColor(0, 0, 0, 0));
    QPainter p(&m_pixmap);
    p.setPen(Qt::NoPen);
    const int h = m_height;
    // At a width of 780 the unit is 30 and a cell 15 pixels, so cell 17 starts at x 285.
    for (int k = 0; k < CellCount; ++k)
        p.fillRect(QRect(int(k * m_half + m_unit), 0, int(m_half), h), (m_schedule[k] & 1) ? m_selected : m_unselected);
    p.fillRect(QRect(0, 0, int(m_unit), h), m_unselected);
    p.fillRect(QRect(int(25 * m_unit), 0, int(m_unit), h), m_unselected);
    // Sent on every redraw, a resize included. The painter is still open on the pixmap, so a
    // directly connected slot must not lead back into redraw().
    emit changeTime(runsOf(m_schedule));

    p.setPen(m_pen);
    for (int i = 0; i <= 24; ++i) {
        const int x = int((i + 1) * m_unit);
        // Even hours get long ticks with a gap for the number: at height 40 they run from 0 to 13
        // and from 26 to 40.
        if (i % 2 == 0) {
            p.drawLine(x, 0, x, h / 3);
            p.drawLine(x, 2 * (h / 3), x, h);
            p.drawText(QPoint(x - 2, h / 2 + 3), QString::number(i));
        } else {
            p.drawLine(x, 0, x, h / 6);
            p.drawLine(x, 5 * (h / 6), x, h);
        }
    }
    p.end();
    update();
}

void YdAlarmScheduleBoard::resizeEvent(QResizeEvent *e)
{
    QFrame::resizeEvent(e);
    m_width = width();
    m_height = height();
    // 24 hours plus one unit of margin on each side. Drawing and mouse handling both take their
    // scale from here.
    m_unit = m_width / 26.0;
    m_half = m_unit * 0.5;
    m_pixmap = QPixmap(size());
    redraw();
}

void YdAlarmScheduleBoard::paintEvent(QPaintEvent *e)
{
    if (m_pixmap.isNull())
        return;
    QFrame::paintEvent(e);
    QPainter p(this);
    p.drawPixmap(0, 0, m_pixmap);
    // A null point stands for no press or no drag, so the band appears only once the mouse has
    // moved with the button down.
    if (!m_press.isNull() && !m_drag.isNull()) {
        const int lo = qMin(m_press.x(), m_drag.x());
        const int hi = qMax(m_press.x(), m_drag.x());
        p.setPen(Qt::NoPen);
        p.fillRect(QRect(lo, 0, hi - lo, height()), m_band);
    }
}

void YdAlarmScheduleBoard::mousePressEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton) {
        m_press = e->pos();
        m_drag = QPoint(); // a drag is this press's own
        m_pressing = true;
    }
    QFrame::mousePressEvent(e);
}

void YdAlarmScheduleBoard::mouseMoveEvent(QMouseEvent *e)
{
    if (m_pressing) {
        m_drag = e->pos();
        // A drag wholly inside the left margin shows no band, and mouseReleaseEvent() applies the
        // same test and paints nothing.
        if (m_press.x() < m_unit && m_drag.x() < m_unit)
            return;
        update();
    }
    QFrame::mouseMoveEvent(e);
}

void YdAlarmScheduleBoard::mouseReleaseEvent(QMouseEvent *e)
{
    // Every release ends the press, also one that paints nothing: points
    // kept from a drag inside the margin made a later plain click paint
    // from that drag's end.
    const QPoint press = m_press, drag = m_drag;
    m_press = QPoint();
    m_drag = QPoint();
    m_pressing = false;
    if ((press.x() < m_unit && drag.x() < m_unit) || press.isNull() || drag.isNull()) {
        update();
        QFrame::mouseReleaseEvent(e);
        return;
    }
    const double lo = qMin(press.x(), drag.x());
    const double hi = qMax(press.x(), drag.x());
    int first = int((lo - m_unit) / m_half);
    // The added 1.0 makes the end exclusive while keeping the cell under the pointer. A drag from
    // x 100 to 140 gives first 4 and last 8, so cells 4 to 7 are painted.
    int last = int((hi - m_unit) / m_half + 1.0);
    // A drag may begin or end in a margin; the limits keep the loop inside the array.
    first = qMax(first, 0);
    last = qMin(last, int(CellCount));
    for (int k = first; k < last; ++k)
        m_schedule[k] = m_paintMode ? 1 : 0;
    redraw();
    QFrame::mouseReleaseEvent(e);
}

YdAlarmScheduleFrame::YdAlarmScheduleFrame(QWidget *parent)
    : QFrame(parent)
{
    m_board = new YdAlarmScheduleBoard(this);
    m_board->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_day = new QLabel(this);
    m_day->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_day->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_times = new QLabel(this);

    auto *row1 = new QHBoxLayout;
    row1->addWidget(m_day);
    row1->addWidget(m_board);
    row1->setContentsMargins(9, 0, 9, 0);

    auto *row2 = new QHBoxLayout;
    row2->addItem(new QSpacerItem(40, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    row2->addWidget(m_times);
    row2->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    // Each call appends to the row, so the order of the calls below is the order on screen.
    auto button = [&](int text) {
        auto *b = new QPushButton(wText(text), this);
        b->setObjectName(QStringLiteral("tablebtn"));
        b->setAttribute(Qt::WA_LayoutUsesWidgetRect);
        row2->addWidget(b);
        return b;
    };
    m_input = button(2458);
    m_all = button(227);
    m_reverse = button(1025);
    m_clear = button(1265);
    row2->setContentsMargins(9, 0, 9, 0);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addLayout(row1);
    outer->addLayout(row2);

    m_input->hide();
    connect(m_input, &QPushButton::clicked, this, &YdAlarmScheduleFrame::askExactTimes);
    connect(m_all, &QPushButton::clicked, this, &YdAlarmScheduleFrame::SelectAll);
    connect(m_reverse, &QPushButton::clicked, this, &YdAlarmScheduleFrame::Reverse);
    connect(m_clear, &QPushButton::clicked, this, &YdAlarmScheduleFrame::ClearAll);
    connect(m_board, &YdAlarmScheduleBoard::changeTime, m_board,
            [this](const QMap<QString, QString> &runs) { m_times->setText(YdAlarmScheduleBoard::runsText(runs)); });
}

// Copies CellCount bytes, so the source must hold that many. It doesn't redraw: picture and times
// text follow at the next redraw(). The returned pointer is the board's own array and ends with
// the board.
char *YdAlarmScheduleFrame::setSchedule(const char *day)
{
    std::memcpy(m_board->schedule(), day, YdAlarmScheduleBoard::CellCount);
    return m_board->schedule();
}

void YdAlarmScheduleFrame::setDayText(const QString &text)
{
    m_day->setText(text);
}

void YdAlarmScheduleFrame::askExactTimes()
{
    auto *content = new Widget_SchduleTime;
    Dialog_Base dialog(content, wText(2450), this);
    // 0 is the result that the form's OK button asks for, unlike QDialog, where 0 means rejected.
    if (dialog.exec() != 0)
        return;
    QTime start, end;
    content->times(start, end);
    m_board->setRange(start, end);
}

Widget_SchduleTime::Widget_SchduleTime(QWidget *parent)
    : Widget_DialogBase(parent)
{
    // Creates a labelled row and hands the new edit back through the reference, which fills
    // m_start and m_end.
    auto field = [this](int text, const QTime &preset, QTimeEdit *&edit) {
        auto *row = new QHBoxLayout;
        row->addWidget(new QLabel(wText(text), this));
        edit = new QTimeEdit(preset, this);
        edit->setDisplayFormat(QStringLiteral("hh:mm"));
        edit->setMinimumSize(200, 35);
        row->addWidget(edit);
        return row;
    };
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(9);
    layout->addLayout(field(264, QTime(0, 0), m_start));
    // With the preset 00:00 and 23:59 left as they are, OK selects the whole day.
    layout->addLayout(field(77, QTime(23, 59), m_end));
    auto *buttons = new QHBoxLayout;
    m_ok = new QPushButton(wText(715), this);
    m_cancel = new QPushButton(wText(28), this);
    m_ok->setMinimumSize(70, 30);
    m_cancel->setMinimumSize(70, 30);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(m_ok, &QPushButton::clicked, this, [this] { emit doneRequest(ResultType(0), nullptr); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { emit doneRequest(ResultType(-1), nullptr); });
}

void Widget_SchduleTime::times(QTime &start, QTime &end) const
{
    start = m_start->time();
    end = m_end->time();
}
