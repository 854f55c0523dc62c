/*
 * Maps a day onto pixels, draws the scale with its ticks, and draws the rows that show recordings
 * against it. The mapping rests on the date, the day's width in pixels and the offset of that
 * date's midnight from the left margin. Pans, zooms and resizes change the width or the offset and
 * then go through normalise, which folds whole days into the date, saves the offset for a later
 * resize and emits SendRefreshSig. The rows repaint on that signal, and a picker that owns the
 * scale moves its marks.
 */
#include "ydvideotimeline.h"

#include "date_text.h"
#include "language_text.h"
#include "skin_paths.h"
#include "yd_clock.h"
#include "ydclientsvgpushbtn.h"
#include "ydvideotimecontrol.h"

#include <QMouseEvent>
#include <QPainter>
#include <limits>

namespace {
const int kTimelineSecondsPerDay = 86400;

struct ZoomStep {
    int minutesPerTick;
    int ticksPerDay;
    int factor;
};
// In each step minutesPerTick times ticksPerDay is 1440, and ticksPerDay is 12 times factor, so
// ticks stay a twelfth of the scale apart at every level.
const ZoomStep kZoom[6] = {{120, 12, 1}, {60, 24, 2}, {30, 48, 4}, {15, 96, 8}, {10, 144, 12}, {5, 288, 24}};

YdClientSvgPushBtn *scaleButton(QWidget *parent, const char *picture, int tip)
{
    auto *b = new YdClientSvgPushBtn(parent);
    b->setImage(imagePath(QLatin1String(picture)), QString(), 4, 2);
    b->setToolTip(languageText(tip));
    return b;
}

int clampToInt(qint64 v)
{
    // Far-off times land far off the widget, never wrapped onto it.
    return int(qBound<qint64>(std::numeric_limits<int>::min() / 2, v, std::numeric_limits<int>::max() / 2));
}
} // namespace

int ydVideoTimeLine::zoomFactorAt(int level)
{
    return kZoom[qBound(0, level, 5)].factor;
}

ydVideoTimeLine::ydVideoTimeLine(QWidget *parent)
    : QWidget(parent), m_date(yd::Clock::instance().now().date()), m_owner(dynamic_cast<ydVideoTimeControl *>(parent))
{
    setAttribute(Qt::WA_MouseTracking);
    setFixedHeight(50);
    setMinimumWidth(740);
    setCursor(Qt::PointingHandCursor);
    m_left = scaleButton(this, "playback/LeftTimeline", 784);
    m_right = scaleButton(this, "playback/RightTimeline", 785);
    m_plus = scaleButton(this, "playback/Zoom+Timeline", 319);
    m_minus = scaleButton(this, "playback/Zoom-Timeline", 316);
    // The finer-scale picture goes to the slot named for zooming out.
    connect(m_left, &QPushButton::clicked, this, &ydVideoTimeLine::btnleft);
    connect(m_right, &QPushButton::clicked, this, &ydVideoTimeLine::btnright);
    connect(m_plus, &QPushButton::clicked, this, &ydVideoTimeLine::btnzoomout);
    connect(m_minus, &QPushButton::clicked, this, &ydVideoTimeLine::btnzoomIn);
    setZoomLevel(0);
}

// Works for times outside the shown day too, giving an x off the scale. In a widget 740 px wide at
// factor 1 the day is 500 px, so noon with offset 0 is 120 + 43200 * 500 / 86400 = 370.
int ydVideoTimeLine::timeToX(const QDateTime &t) const
{
    const qint64 s = QDateTime(m_date, QTime(0, 0)).secsTo(t);
    return clampToInt(kMargin + qint64(m_offset) + s * m_dayWidth / kTimelineSecondsPerDay);
}

QDateTime ydVideoTimeLine::xToTime(int x) const
{
    if (!isOnScale(x))
        return QDateTime();
    // The division drops fractions of a second: with a 500 px day a pixel is 172.8 s, so x 121 at
    // offset 0 gives 00:02:52.
    const qint64 s = qint64(x - m_offset - kMargin) * kTimelineSecondsPerDay / m_dayWidth;
    return QDateTime(m_date, QTime(0, 0)).addSecs(s);
}

// Clips the span to the scale and returns false, leaving rect untouched, when nothing of it is in
// view. With a 500 px day at offset 0 in a 740 px widget, 06:00 to 18:00 gives x 245 to 495, and a
// span begun the day before starts at 120.
bool ydVideoTimeLine::segmentRect(const RecordSegment &s, QRectF *rect) const
{
    // A reversed span (bad device data) would paint as the gap between its
    // ends.
    if (!s.begin.isValid() || !s.end.isValid() || s.end < s.begin)
        return false;
    const QDateTime midnight(m_date, QTime(0, 0));
    const double base = kMargin + m_offset;
    const double right = width() - kMargin;
    double x1 = base + double(midnight.secsTo(s.begin)) / kTimelineSecondsPerDay * m_dayWidth;
    if (x1 < kMargin)
        x1 = kMargin;
    if (x1 > right)
        return false;
    double x2 = base + double(midnight.secsTo(s.end)) / kTimelineSecondsPerDay * m_dayWidth;
    if (x2 > right)
        x2 = right;
    if (x2 < kMargin)
        return false;
    *rect = QRectF(QPointF(x1, 0), QPointF(x2, 50));
    return true;
}

// Keeps the offset smaller than one day width in either direction without moving the picture. With
// a 500 px day, offset -750 gives q = -1: the date goes one day on and the offset becomes -250, so
// each midnight stays where it was. Painting relies on this range.
void ydVideoTimeLine::normalise()
{
    const int q = m_offset / m_dayWidth;
    m_date = m_date.addDays(-q);
    m_offset = m_offset % m_dayWidth;
    // The offset is saved together with the scale width it belongs to, since a resize scales one
    // by the other.
    m_savedOffset = m_offset;
    m_savedScaleWidth = width() - 2 * kMargin;
    update();
    emit SendRefreshSig();
}

void ydVideoTimeLine::applyZoomFactor(int factor)
{
    QDateTime anchor;
    int oldX = 0;
    if (m_owner) {
        // The picker's end mark is the fixed point of the zoom, so its x must be taken before
        // m_dayWidth changes.
        anchor = m_owner->endTime();
        if (anchor.isValid())
            oldX = timeToX(anchor);
    }
    m_zoomFactor = factor;
    const int c = scaleWidth();
    if (m_savedScaleWidth == -1)
        m_savedScaleWidth = c;
    m_dayWidth = c * factor;
    // Shifts the scale so that the end mark stays put. Going from a 500 to a 1000 px day, noon
    // would move from 370 to 620, so the offset drops by 250.
    if (anchor.isValid())
        m_offset += oldX - timeToX(anchor);
    else if (m_savedScaleWidth > 0)
        m_offset = int(qint64(c) * m_savedOffset / m_savedScaleWidth);
    normalise();
}

void ydVideoTimeLine::setZoomLevel(int level)
{
    m_zoomLevel = level;
    m_plus->setEnabled(level <= 4);
    m_minus->setEnabled(level > 0);
    const ZoomStep &z = kZoom[qBound(0, level, 5)];
    m_minutesPerTick = z.minutesPerTick;
    m_ticksPerDay = z.ticksPerDay;
    applyZoomFactor(z.factor);
}

void ydVideoTimeLine::btnzoomout()
{
    if (m_zoomLevel < 5)
        setZoomLevel(m_zoomLevel + 1);
}

void ydVideoTimeLine::btnzoomIn()
{
    if (m_zoomLevel > 0)
        setZoomLevel(m_zoomLevel - 1);
}

void ydVideoTimeLine::btnleft()
{
    // A larger offset moves the picture right and brings earlier times into view, here by one
    // tick; whole pixels are used, so 500 / 12 moves it by 41.
    m_offset += m_dayWidth / m_ticksPerDay;
    normalise();
}

void ydVideoTimeLine::btnright()
{
    m_offset -= m_dayWidth / m_ticksPerDay;
    normalise();
}

void ydVideoTimeLine::setDate(const QDate &d)
{
    // Going to factor 1 first means that setZoomLevel(0) below finds the day width unchanged;
    // otherwise it would shift the new date to hold the end mark in place.
    applyZoomFactor(1);
    m_date = d;
    m_offset = 0;
    m_savedOffset = 0;
    setZoomLevel(0);
}

void ydVideoTimeLine::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    const int c = scaleWidth();
    if (m_savedScaleWidth == -1)
        m_savedScaleWidth = c;
    m_dayWidth = c * m_zoomFactor;
    // The offset grows with the scale so that the same time stays at the left edge: -250 on 500 px
    // becomes -500 on 1000 px.
    if (m_savedScaleWidth > 0)
        m_offset = int(qint64(c) * m_savedOffset / m_savedScaleWidth);
    normalise();
    const int y = (4 * height() / 5 - 20) / 2;
    m_left->setGeometry(70, y, 20, 20);
    m_right->setGeometry(width() - 90, y, 20, 20);
    m_plus->setGeometry(width() - 66, y, 20, 20);
    m_minus->setGeometry(width() - 42, y, 20, 20);
}

void ydVideoTimeLine::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QColor back(245, 247, 248);
    p.setPen(back);
    p.setBrush(back);
    p.drawRect(rect());
    // The marks and hours in a violet dark enough to read on the light
    // ground (the head's lighter one stood out from it by 3.7:1).
    p.setPen(QPen(QColor(94, 85, 144), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    p.setBrush(Qt::NoBrush);
    const int h = 4 * height() / 5;
    // Two days of ticks cover the view, because the offset is below one day width and the scale is
    // never wider than a day. A positive offset shows the end of the day before, so the ticks then
    // start a day earlier.
    const int from = m_offset > 0 ? -m_ticksPerDay : 0;
    const int to = m_offset > 0 ? m_ticksPerDay : 2 * m_ticksPerDay;
    const double spacing = double(m_dayWidth) / m_ticksPerDay;
    const double half = double(m_dayWidth) / (2 * m_ticksPerDay);
    const QDateTime midnight(m_date, QTime(0, 0));
    for (int i = from; i <= to; ++i) {
        const double x = kMargin + m_offset + spacing * i;
        if (x < kMargin || x > width() - kMargin)
            continue;
        p.drawLine(QPointF(x, h), QPointF(x, height()));
        const QDateTime t = midnight.addSecs(qint64(i) * m_minutesPerTick * 60);
        QString text = formatDateTime(t, QStringLiteral("hh:mm"));
        // Midnight ticks, including those of the neighbouring days, also carry their month and
        // day.
        if (i % m_ticksPerDay == 0)
            text = QStringLiteral("%1-%2\n%3").arg(t.date().month()).arg(t.date().day()).arg(text);
        p.drawText(QRect(QPoint(int(x - half), 0), QPoint(int(x + half), h)), Qt::AlignCenter, text);
    }
}

void ydVideoTimeLine::mousePressEvent(QMouseEvent *e)
{
    if (e->button() == Qt::RightButton) {
        m_panning = true;
        m_lastPanPos = e->pos();
    }
    // The base handler ignores the event, so it travels on to the parent; that is how a left press
    // on the scale reaches the picker and starts a drag.
    QWidget::mousePressEvent(e);
}

void ydVideoTimeLine::mouseMoveEvent(QMouseEvent *e)
{
    if (m_panning && m_lastPanPos != QPoint(0, 0)) {
        m_offset += e->pos().x() - m_lastPanPos.x();
        normalise();
        m_lastPanPos = e->pos();
    }
    QWidget::mouseMoveEvent(e);
}

void ydVideoTimeLine::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() == Qt::RightButton) {
        m_panning = false;
        m_lastPanPos = QPoint(0, 0);
    }
    QWidget::mouseReleaseEvent(e);
}

void ydVideoTimeLine::mouseDoubleClickEvent(QMouseEvent *e)
{
    // The base handler would treat a double click as another press and let it travel to the
    // parent, where it would start a new interval.
    e->accept();
}

// ---------------------------------------------------------------- row

ydVideoTimeItem::ydVideoTimeItem(int index, ydVideoTimeLine *timeLine, QWidget *parent)
    : QWidget(parent), m_timeLine(timeLine), m_index(index)
{
    setFixedHeight(30);
    setMouseTracking(true);
    // A row's picture depends on the scale's date, offset and zoom, so it repaints whenever these
    // change.
    connect(timeLine, &ydVideoTimeLine::SendRefreshSig, this, QOverload<>::of(&QWidget::update));
}

void ydVideoTimeItem::setRecord(const BackupWindowRecord &record)
{
    m_record = record;
    update();
}

void ydVideoTimeItem::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QColor back(199, 214, 222);
    p.setPen(back);
    p.setBrush(back);
    p.drawRect(rect());
    for (const RecordSegment &s : qAsConst(m_record.segments)) {
        QRectF r;
        if (!m_timeLine->segmentRect(s, &r))
            continue;
        p.setPen(s.colour);
        p.setBrush(s.colour);
        p.drawRect(r);
    }
    p.setPen(Qt::black);
    // Segments are clipped at the left margin, which leaves that strip free for the row's label,
    // counted from 1.
    p.drawText(QRect(0, 0, ydVideoTimeLine::kMargin, height()), Qt::AlignCenter,
               languageText(311).arg(m_index + 1));
}

void ydVideoTimeItem::mouseDoubleClickEvent(QMouseEvent *e)
{
    e->accept();
}
