/*
 * Draws recorded spans as coloured bars under a zoomable day scale and turns clicks on them into
 * seek requests. The view is a start time, a pixel offset and a range of ticks, which zooming, the
 * arrow buttons and dragging the scale change together; painting and mouse handling convert
 * between pixels and time from that same state. Each row has its own spans and marker, while
 * synchronous mode shows one shared marker. Spans should be added to a row in time order, since
 * painting and some range checks rely on it. A click sends SendChangePos() on release, and the
 * marker itself moves only through setPlayTime() or setRowActive().
 */
#include "widget_localplayback_timectrl.h"

#include "app_utils.h"
#include "language_text.h"
#include "model_settings.h"
#include "skin_paths.h"
#include "ydclientsvgpushbtn.h"

#include <QDebug>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

namespace {
constexpr int kWindowText = 310;
constexpr int kPreviousTip = 784, kNextTip = 785, kFinerTip = 319, kCoarserTip = 316;

// The two numbers must multiply to 1440, the minutes of a day, as in 15 times 96. Otherwise the
// tick range would not match the clock times.
struct ZoomStep {
    int minutesPerTick;
    int ticksPerDay;
};
// Indexed by m_zoom, from the coarsest step at 0 to the finest at 5. The zoom buttons and the drag
// check use these limits as plain numbers.
const ZoomStep kLadder[6] = {{120, 12}, {60, 24}, {30, 48}, {15, 96}, {10, 144}, {5, 288}};

YdClientSvgPushBtn *timeButton(QWidget *parent, const char *picture, int tip)
{
    auto *b = new YdClientSvgPushBtn(parent);
    b->setFixedSize(20, 20);
    b->setImage(imagePath(QLatin1String(picture)), QString(), 4, 2);
    b->setToolTip(languageText(tip));
    return b;
}

// A time that was never set counts as midnight.
int secondsOfDay(const QTime &t) { return t.isValid() ? t.msecsSinceStartOfDay() / 1000 : 0; }

QString hms(const QTime &t)
{
    return QString::asprintf("%02d:%02d:%02d", t.hour(), t.minute(), t.second());
}
} // namespace

Widget_LocalPlayback_TimeCtrl::Widget_LocalPlayback_TimeCtrl(QWidget *parent) : QWidget(parent)
{
    // The row count is fixed here; a limit from settings outside 1..64 is
    // not believed.
    int rows = Model_Settings::maxPlaybackChannels();
    if (rows < 1 || rows > 64)
        rows = 16;
    m_rows.resize(rows);
    // Without tracking, move events arrive only with a button pressed, and the hover time and
    // cursor shapes would not follow the pointer.
    setMouseTracking(true);
    setMinimumHeight(135);
    m_rowFont = QFont(QStringLiteral("Arial"), 10);
    m_rowFont.setPixelSize(12);
    m_prev = timeButton(this, "playback/LeftTimeline", kPreviousTip);
    m_next = timeButton(this, "playback/RightTimeline", kNextTip);
    m_finer = timeButton(this, "playback/Zoom+Timeline", kFinerTip);
    m_coarser = timeButton(this, "playback/Zoom-Timeline", kCoarserTip);
    // The slot names do not match the direction of time: btnNext() on the left button moves to
    // earlier times, btnForward() on the right one to later times.
    connect(m_prev, &QPushButton::clicked, this, &Widget_LocalPlayback_TimeCtrl::btnNext);
    connect(m_next, &QPushButton::clicked, this, &Widget_LocalPlayback_TimeCtrl::btnForward);
    // Likewise btnZoomOut() leads to finer ticks and btnZoomIn() to coarser ones.
    connect(m_finer, &QPushButton::clicked, this, &Widget_LocalPlayback_TimeCtrl::btnZoomOut);
    connect(m_coarser, &QPushButton::clicked, this, &Widget_LocalPlayback_TimeCtrl::btnZoomIn);
}

Widget_LocalPlayback_TimeCtrl::~Widget_LocalPlayback_TimeCtrl() = default;

// Spans are kept in the order they are added, without sorting. isTimeInRow() takes the first and
// last as the row's limits, and paintSpans() drops a span that does not end after the one before.
// Rows outside the list are ignored.
void Widget_LocalPlayback_TimeCtrl::addSpan(int row, const TimelineSegment &span)
{
    if (row < 0 || row >= m_rows.size())
        return;
    m_rows[row].spans.append(span);
    update();
}

void Widget_LocalPlayback_TimeCtrl::clearRow(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    // Only the spans go; the row's marker and its active mark stay as they were.
    m_rows[row].spans.clear();
    update();
}

int Widget_LocalPlayback_TimeCtrl::spanCount(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows[row].spans.size() : 0;
}

// Tests the stretch from the first span's begin to the last span's end, by time of day. Gaps count
// as inside: with 08:00 to 09:00 and 10:00 to 11:00, 09:30 gives true.
bool Widget_LocalPlayback_TimeCtrl::isTimeInRow(int row, const QTime &t) const
{
    if (row < 0 || row >= m_rows.size() || m_rows[row].spans.isEmpty())
        return false;
    const QDateTime b = devTimeToDateTime(m_rows[row].spans.first().begin);
    const QDateTime e = devTimeToDateTime(m_rows[row].spans.last().end);
    if (!b.isValid() || !e.isValid())
        return false;
    return b.time() <= t && t <= e.time();
}

// The row must be valid even for the synchronous time, although that time is stored once for all
// rows. An impossible time such as 24:00:00 leaves the marker where it was.
void Widget_LocalPlayback_TimeCtrl::setPlayTime(int row, int h, int m, int s, bool synchronous)
{
    if (row < 0 || row >= m_rows.size())
        return;
    const QTime t(h, m, s);
    if (!t.isValid())
        return;
    if (synchronous)
        m_syncTime = t;
    else
        m_rows[row].position = t;
    update();
}

// In synchronous use, active switches the whole widget between one shared marker and one per row.
// Starting and stopping both put the marker back to 00:00:00.
void Widget_LocalPlayback_TimeCtrl::setRowActive(int row, bool active, bool synchronous)
{
    if (synchronous)
        m_synchronous = active;
    else if (row >= 0 && row < m_rows.size())
        m_rows[row].active = active ? 1 : 0;
    if (row >= 0 && row < m_rows.size()) {
        if (synchronous)
            m_syncTime = QTime(0, 0, 0);
        else
            m_rows[row].position = QTime(0, 0, 0);
    }
    update();
}

void Widget_LocalPlayback_TimeCtrl::setRowMode(int mode)
{
    m_rowMode = mode;
    if (mode == 4) {
        // Four-row mode shows rows 0 to 3 only, so a current row beyond them would be invisible.
        if (m_currentRow >= 4)
            m_currentRow = 0;
        setFixedHeight(kScaleHeight + 4 * kRowHeight);
    } else {
        setFixedHeight(kScaleHeight + kRowHeight);
    }
}

// Gives the time at the left edge of the scale. m_viewStart belongs to the first tick, which a
// drag may have moved to the right. With 08:00, 15-minute ticks of 60 pixels and an offset of 30,
// the edge is at 07:52:30.
int Widget_LocalPlayback_TimeCtrl::viewStartSeconds() const
{
    const double s = m_viewStart.hour() * 3600.0 + m_viewStart.minute() * 60.0 -
                     double(m_subTickOffset) / m_pixelsPerTick * m_minutesPerTick * 60.0;
    return int(s + 0.5);
}

int Widget_LocalPlayback_TimeCtrl::rowAt(const QPoint &p) const
{
    for (int r = 0; r < m_rows.size(); ++r) {
        const QRect rect(kLabelWidth, kScaleHeight + r * kRowHeight, width() - kLabelWidth - m_rightMargin, kRowHeight);
        if (rect.contains(p))
            return r;
    }
    return -1;
}

bool Widget_LocalPlayback_TimeCtrl::timeAtX(int x, QTime &t) const
{
    if (x < kLabelWidth || x > kLabelWidth + kVisibleTicks * m_pixelsPerTick)
        return false;
    // The factor 720 covers 12 ticks of 60 seconds, so it fits kVisibleTicks only while that is
    // 12. With 15-minute ticks of 60 pixels, 90 pixels make 1350 seconds, or 22:30 after the edge.
    const int secs = viewStartSeconds() +
                     (x - kLabelWidth) * m_minutesPerTick * 720 / (kVisibleTicks * m_pixelsPerTick);
    t = QTime(0, 0).addSecs(secs);
    return true;
}

int Widget_LocalPlayback_TimeCtrl::xOfTime(const QTime &t) const
{
    const int rel = secondsOfDay(t) - viewStartSeconds();
    const int s = m_minutesPerTick * 60;
    // Whole ticks and the remainder are scaled separately. With the edge at 08:00 and 15-minute
    // ticks of 60 pixels, 08:20 gives 20 + 60 = 80. Times before the edge come out negative, and
    // kLabelWidth is left for the caller to add.
    const double x = double(rel % s) / s * m_pixelsPerTick + double(m_pixelsPerTick) * (rel / s);
    return int(x >= 0 ? x + 0.5 : x - 0.5);
}

QStringList Widget_LocalPlayback_TimeCtrl::scaleLabels() const
{
    QStringList out;
    // Once the scale is shifted right, the last tick would lie beyond its end, so one label fewer
    // is made.
    const int last = m_subTickOffset <= 0 ? kVisibleTicks : kVisibleTicks - 1;
    const int start = m_viewStart.hour() * 60 + m_viewStart.minute();
    for (int j = 0; j <= last; ++j) {
        const int minutes = start + j * m_minutesPerTick;
        out << QString::asprintf("%02d:%02d", (minutes / 60) % 24, minutes % 60);
    }
    return out;
}

void Widget_LocalPlayback_TimeCtrl::applyZoomLevel()
{
    m_minutesPerTick = kLadder[m_zoom].minutesPerTick;
    m_totalTicks = kLadder[m_zoom].ticksPerDay;
    // The view is placed around the shared marker or the current row's marker, not around the
    // middle of the old view.
    const QTime ref = m_synchronous ? m_syncTime : m_rows.value(m_currentRow).position;
    qDebug() << "Widget_LocalPlayback_TimeCtrl::ZoomChange" << "CurIndexTime:" << ref;
    const int m = secondsOfDay(ref) / 60, e = m_minutesPerTick;
    m_subTickOffset = 0;
    // If the visible stretch fits into the day, the view starts at the tick holding the marker:
    // 10:20 with 15-minute ticks gives tick 41 and 10:15. Otherwise it is pushed back to end at
    // midnight, so it never runs past the last tick.
    if (m + kVisibleTicks * e <= 1440) {
        m_firstTick = m / e;
        m_lastTick = m_firstTick + kVisibleTicks;
        m_viewStart = QTime(m / 60, (m % 60) - (m % 60) % e);
    } else {
        m_lastTick = m_totalTicks;
        m_firstTick = m_totalTicks - kVisibleTicks;
        const int start = 1440 - kVisibleTicks * e;
        m_viewStart = QTime(start / 60, start % 60);
    }
}

void Widget_LocalPlayback_TimeCtrl::btnZoomIn()
{
    if (m_zoom <= 0)
        return;
    --m_zoom;
    applyZoomLevel();
    update();
}

void Widget_LocalPlayback_TimeCtrl::btnZoomOut()
{
    if (m_zoom >= 5)
        return;
    ++m_zoom;
    applyZoomLevel();
    // In synchronous mode the finer view is moved on towards the last clicked time.
    if (m_synchronous)
        followMarker();
    update();
}

// Scrolls until the ninth tick reaches m_lastClicked or the day ends. With 5-minute ticks from
// 10:00 and a click at 11:00, three steps bring the start to 10:15. Each step raises m_lastTick,
// so the loop comes to an end.
void Widget_LocalPlayback_TimeCtrl::followMarker()
{
    for (;;) {
        const int minutes = m_viewStart.hour() * 60 + m_viewStart.minute() + 9 * m_minutesPerTick;
        const QTime nine((minutes / 60) % 24, minutes % 60);
        if (!(nine < m_lastClicked) || m_lastTick >= m_totalTicks)
            break;
        btnForward();
    }
}

// Start time and both tick numbers must move together. There is no limit check here, so callers
// first make sure that the day goes on.
void Widget_LocalPlayback_TimeCtrl::stepForward()
{
    m_viewStart = m_viewStart.addSecs(m_minutesPerTick * 60);
    ++m_firstTick;
    ++m_lastTick;
}

void Widget_LocalPlayback_TimeCtrl::stepBack()
{
    m_viewStart = m_viewStart.addSecs(-m_minutesPerTick * 60);
    --m_firstTick;
    --m_lastTick;
}

void Widget_LocalPlayback_TimeCtrl::btnForward()
{
    if (m_lastTick >= m_totalTicks)
        return;
    stepForward();
    // Keeps the offset below one tick width.
    m_subTickOffset %= m_pixelsPerTick;
    update();
}

void Widget_LocalPlayback_TimeCtrl::btnNext()
{
    if (m_firstTick <= 0)
        return;
    stepBack();
    m_subTickOffset %= m_pixelsPerTick;
    update();
}

void Widget_LocalPlayback_TimeCtrl::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // The width must not reach 0, because times are computed by dividing by it. The remainder of
    // the integer division goes into the right margin, so scale and margin still fill the widget.
    m_pixelsPerTick = qMax(1, (width() - 200) / kVisibleTicks);
    m_rightMargin = width() - kVisibleTicks * m_pixelsPerTick - kLabelWidth;
    const int y = (kScaleHeight - 20) / 2;
    m_prev->move(80, y);
    const int nextX = rect().right() - 65;
    m_next->move(nextX, y);
    m_finer->move(nextX + 24, y);
    m_coarser->move(nextX + 48, y);
}

QRect Widget_LocalPlayback_TimeCtrl::scaleRect() const
{
    return QRect(kLabelWidth, 0, width() - kLabelWidth - m_rightMargin, kScaleHeight);
}

QRect Widget_LocalPlayback_TimeCtrl::rowsRect() const
{
    return QRect(kLabelWidth, kScaleHeight, width() - kLabelWidth - m_rightMargin, kRowHeight * m_rows.size());
}

// Looks at all spans, so their order does not matter here. Unreadable ends are skipped, and with
// none left the result is an invalid time, which the caller must check.
QTime Widget_LocalPlayback_TimeCtrl::spansEnd(const QList<TimelineSegment> &spans) const
{
    QTime latest;
    for (const TimelineSegment &s : spans) {
        const QDateTime e = devTimeToDateTime(s.end);
        if (e.isValid() && (!latest.isValid() || e.time() > latest))
            latest = e.time();
    }
    return latest;
}

void Widget_LocalPlayback_TimeCtrl::setCursorShape(Qt::CursorShape shape)
{
    // Called on every mouse move, so an unchanged shape is not set again.
    if (m_cursorShape == int(shape))
        return;
    m_cursorShape = int(shape);
    setCursor(shape);
}

void Widget_LocalPlayback_TimeCtrl::paintMarker(QPainter &p, int x, int y, int length, const QColor &colour)
{
    p.setPen(QPen(colour, 1));
    p.drawLine(x, y, x, y + length - 5);
    const QPixmap pointer(imagePath(QStringLiteral("playback/Pointer")));
    p.drawPixmap(QRect(x - 4, y - 5, 9, 5), pointer);
}

void Widget_LocalPlayback_TimeCtrl::paintSpans(QPainter &p, int shown, const Row &row)
{
    int lastRight = 0, lastPriority = 1;
    QDateTime lastEnd;
    const int scaleWidth = kVisibleTicks * m_pixelsPerTick;
    for (int i = 0; i < row.spans.size(); ++i) {
        const TimelineSegment &s = row.spans.at(i);
        QDateTime b = devTimeToDateTime(s.begin);
        const QDateTime e = devTimeToDateTime(s.end);
        if (!b.isValid() || !e.isValid() || e < b)
            continue; // a reversed or unreadable span would paint its gap
        // A span that ends no later than the one before is dropped, and an overlapping one is cut.
        // After 08:00 to 09:00, a span from 08:30 to 09:30 is painted from 09:00.
        if (lastEnd.isValid()) {
            if (!(e > lastEnd))
                continue;
            if (b < lastEnd)
                b = lastEnd;
        }
        const int priority = recordTypePriority(s.recordType);
        int left = xOfTime(b.time()) + kLabelWidth;
        int right = qMin(xOfTime(e.time()), scaleWidth) + kLabelWidth;
        // A span shorter than a pixel still gets one, so it stays visible at coarse zoom.
        if (right == left)
            ++right;
        if (left < kLabelWidth)
            left = kLabelWidth;
        // Rounding and the one-pixel minimum can still make neighbours overlap on screen. The
        // lower priority then gives way; an equal or higher one paints over.
        if (left < lastRight && priority < lastPriority)
            left = lastRight;
        lastEnd = e;
        // False for spans outside the visible part, whose clipped edges meet or cross. They still
        // count for lastEnd, but not for the pixel overlap.
        if (right > left) {
            p.fillRect(QRect(left, kScaleHeight + shown * kRowHeight, right - left, 20), s.colour);
            lastRight = right;
            lastPriority = priority;
        }
    }
}

void Widget_LocalPlayback_TimeCtrl::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(QRect(0, 0, width(), kScaleHeight), m_scaleBackground);
    p.fillRect(QRect(0, kScaleHeight, width(), height() - kScaleHeight), m_rowsBackground);

    const int shownRows = m_rowMode == 4 ? qMin(4, m_rows.size()) : 1;
    // Maps a drawn line to its row: the same number in four-row mode, otherwise always the current
    // row.
    auto rowOf = [&](int i) { return m_rowMode == 4 ? i : m_currentRow; };

    p.setFont(m_rowFont);
    for (int i = 0; i < shownRows; ++i) {
        const int r = rowOf(i);
        const QString label =
            QStringLiteral("%1 %2").arg(languageText(kWindowText)).arg(r + 1, 2, 10, QLatin1Char('0'));
        const bool current = m_rowMode != 4 || r == m_currentRow;
        // The current window's name in a red that reads on the light rows.
        p.setPen(current ? QColor(192, 0, 0) : m_labelText);
        p.drawText(QRect(0, kScaleHeight + i * kRowHeight, kLabelWidth, 20), Qt::AlignCenter, label);
        // This is the empty bar; the spans are painted over it further down, and the markers after
        // them so that they stay on top.
        p.fillRect(QRect(kLabelWidth, kScaleHeight + i * kRowHeight, width() - kLabelWidth, 20), m_tickPen);
    }

    QFont small = font();
    small.setPixelSize(10);
    p.setFont(small);
    const QStringList labels = scaleLabels();
    for (int j = 0; j < labels.size(); ++j) {
        const int x = j * m_pixelsPerTick + m_subTickOffset + kLabelWidth, y = kScaleHeight - 6;
        p.setPen(QPen(m_scaleTextPen, 2));
        p.drawText(QRect(x - 15, y - 12, 31, 10), Qt::AlignCenter, labels.at(j));
        if (j > 0) {
            p.setPen(QPen(m_tickPen, 1));
            p.drawLine(x, y, x, y + 5);
        }
    }
    if (!m_hoverText.isEmpty()) {
        p.setPen(QPen(QColor(31, 78, 106), 1));
        p.drawText(QRect(m_pointer.x() - 30, 0, 60, 10), Qt::AlignCenter, m_hoverText);
    }

    for (int i = 0; i < shownRows; ++i)
        paintSpans(p, i, m_rows.at(rowOf(i)));

    const int xMax = width() - m_rightMargin;
    if (!m_synchronous) {
        for (int i = 0; i < shownRows; ++i) {
            const Row &row = m_rows.at(rowOf(i));
            if (!row.active)
                continue;
            const int x = xOfTime(row.position) + kLabelWidth;
            // A marker outside the visible stretch is left out instead of being drawn over the
            // labels or the margin.
            if (x >= kLabelWidth && x < xMax)
                paintMarker(p, x, kScaleHeight + (m_rowMode == 4 ? i : 0) * kRowHeight + 2, kRowHeight - 4, Qt::black);
        }
        if (m_pressMarker)
            paintMarker(p, kLabelWidth + m_pressX, kScaleHeight + m_pressedRow * kRowHeight + 2, 21, Qt::red);
    } else {
        const int x = xOfTime(m_syncTime) + kLabelWidth;
        if (x >= kLabelWidth && x < xMax)
            paintMarker(p, x, kScaleHeight + 2, rect().bottom() - 2, Qt::white);
        if (m_pressMarker)
            paintMarker(p, kLabelWidth + m_pressX, kScaleHeight, rect().bottom(), Qt::red);
    }
}

void Widget_LocalPlayback_TimeCtrl::mouseMoveEvent(QMouseEvent *e)
{
    m_pointer = e->pos();
    if (scaleRect().contains(m_pointer)) {
        setCursorShape(Qt::OpenHandCursor);
        // At zoom 0 the scale already covers the day, so there is nothing to drag.
        if (m_pressedInScale && m_zoom != 0) {
            const int dx = m_pointer.x() - m_prevPointer.x();
            const int offset = m_subTickOffset + dx;
            bool endHere;
            if (dx > 0) {
                // Dragging right shows earlier times. With 60-pixel ticks, an offset of 50 and a
                // move of 20 make 70, so the view steps back one tick and keeps 10. At the start
                // of the day the offset is held at 0.
                if (offset > m_pixelsPerTick && m_firstTick > 0) {
                    stepBack();
                    m_subTickOffset = offset % m_pixelsPerTick;
                } else {
                    m_subTickOffset = m_firstTick > 0 ? offset : 0;
                }
                endHere = m_firstTick > 0;
            } else {
                // Dragging left mirrors this: offset 5 and a move of -20 make -15, so the view
                // steps forward and the offset becomes 45.
                if (offset < 0 && m_lastTick < m_totalTicks) {
                    stepForward();
                    m_subTickOffset = (m_pixelsPerTick + offset) % m_pixelsPerTick;
                } else if (offset >= 0) {
                    m_subTickOffset = offset;
                }
                endHere = m_lastTick < m_totalTicks;
            }
            // While the day goes on in this direction, the drag ends here and the hover text is
            // not updated.
            if (endHere) {
                m_prevPointer = m_pointer;
                update();
                return;
            }
        }
    } else if (rowsRect().contains(m_pointer)) {
        setCursorShape(Qt::PointingHandCursor);
        if (m_pressedInRows) {
            m_pressX = m_pointer.x() - kLabelWidth;
            // With a marker per row, the red one shows only while the pointer is on the row that
            // was pressed.
            if (!m_synchronous)
                m_pressMarker = rowAt(m_pointer) == m_pressedRow;
        }
    } else {
        setCursorShape(Qt::ArrowCursor);
        // Leaving both areas cancels a press on the rows, so a later release sends no seek. A
        // press on the scale lasts until the release.
        m_pressedInRows = false;
        m_pressMarker = false;
    }
    QTime t;
    m_hoverText = timeAtX(m_pointer.x(), t) ? hms(t) : QString();
    m_prevPointer = m_pointer;
    update();
}

void Widget_LocalPlayback_TimeCtrl::mousePressEvent(QMouseEvent *e)
{
    m_pointer = m_prevPointer = e->pos();
    if (scaleRect().contains(e->pos())) {
        m_pressedInScale = true;
    } else if (rowsRect().contains(e->pos())) {
        m_pressedInRows = true;
        m_pressedRow = rowAt(e->pos());
        if (!m_synchronous && m_pressedRow < 0)
            return;
        m_pressMarker = true;
        m_pressX = e->pos().x() - kLabelWidth;
    }
    update();
}

void Widget_LocalPlayback_TimeCtrl::mouseReleaseEvent(QMouseEvent *e)
{
    m_pointer = e->pos();
    if (m_pressedInRows && rowsRect().contains(m_pointer)) {
        QTime clicked;
        if (m_synchronous) {
            if (timeAtX(m_pointer.x(), clicked)) {
                // Kept even if no seek follows, because followMarker() scrolls towards it.
                m_lastClicked = clicked;
                QTime limit;
                // The group can play until the latest recording of all rows ends, so that is the
                // limit. Only each row's last span is read, which relies on their order.
                for (const Row &row : qAsConst(m_rows)) {
                    if (row.spans.isEmpty())
                        continue;
                    const QDateTime end = devTimeToDateTime(row.spans.last().end);
                    if (end.isValid() && (!limit.isValid() || end.time() > limit))
                        limit = end.time();
                }
                if (limit.isValid() && clicked < limit)
                    emit SendChangePos(clicked, m_pressedRow);
            }
        } else if (rowAt(m_pointer) == m_pressedRow && timeAtX(m_pointer.x(), clicked)) {
            m_lastClicked = clicked;
            QTime limit;
            int target = -1;
            if (m_rowMode == 4) {
                if (m_pressedRow >= 0 && m_pressedRow < m_rows.size() && !m_rows[m_pressedRow].spans.isEmpty()) {
                    limit = spansEnd(m_rows[m_pressedRow].spans);
                    target = m_pressedRow;
                }
            } else if (m_pressedRow == 0 && m_currentRow >= 0 && m_currentRow < m_rows.size() &&
                       !m_rows[m_currentRow].spans.isEmpty()) {
                limit = spansEnd(m_rows[m_currentRow].spans);
                target = m_currentRow;
            }
            // Times at or after the end of the recordings are not sent. A click in a gap before
            // that end is sent as it is.
            if (target >= 0 && limit.isValid() && clicked < limit)
                emit SendChangePos(clicked, target);
        }
    }
    setCursorShape(Qt::ArrowCursor);
    m_pressedInScale = m_pressedInRows = m_pressMarker = false;
    update();
}

void Widget_LocalPlayback_TimeCtrl::leaveEvent(QEvent *e)
{
    QWidget::leaveEvent(e);
    // No more move events come once the pointer has left, so the hover time would otherwise stay
    // on the scale.
    m_hoverText.clear();
    update();
}
