/*
 * Draws a day timeline for playback channels: a head with the hour scale, one row of record
 * segments per channel, and the control that holds them. The head owns the view (zoom level, first
 * visible time, pixel offset) and converts between times and pixels; the rows and the control
 * paint and hit-test through it. Code that changes the view must emit SendRefreshSig afterwards,
 * because the rows repaint on that signal. Mouse events run from head or row up to the control,
 * which handles the hover time, the press line and the two clip marks. In sync mode the control's
 * common time replaces the rows' own times.
 */
#include "widget_playback_timectrl.h"

#include "date_text.h"
#include "language_text.h"
#include "model_settings.h"
#include "playbackcontrolsenv.h"
#include "readable_text.h"
#include "skin_paths.h"
#include "ydclientsvgpushbtn.h"

#include <QCheckBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {
const int kRightReserve = 80;     // head width kept for the right-hand buttons
const int kHeadHeight = 30;
const int kFullHeight = 150;
const int kCompactHeight = 60;
const int kSecondsPerDay = 86400;

// Whole seconds since midnight, milliseconds dropped: 00:01:30.900 gives 90. An invalid time
// counts as midnight.
int secsOf(const QTime &t)
{
    return t.isValid() ? t.msecsSinceStartOfDay() / 1000 : 0;
}

// The clip marks keep their times as this text, and clipStartTime and clipEndTime parse it back
// with hh:mm:ss, so the two formats have to stay in step.
QString clockText(int h, int m, int s)
{
    return QString::asprintf("%02d:%02d:%02d", h, m, s);
}

YdClientSvgPushBtn *headButton(QWidget *parent, const char *picture, int tip)
{
    auto *b = new YdClientSvgPushBtn(parent);
    b->setImage(imagePath(QLatin1String(picture)), QString(), 4, 2);
    b->setToolTip(languageText(tip));
    return b;
}
} // namespace

TimelineColours timelineColours()
{
    const PlaybackControlFlags &f = playbackControlFlags();
    TimelineColours c;
    c.background = QColor(245, 247, 248);
    c.headText = QColor(129, 120, 171);
    c.rowScale = QColor(199, 214, 222);
    // The first set flag whose cell gives a value decides each colour.
    if (f.themeGraphite)
        c.background = QColor(119, 119, 119);
    else if (f.themeSilver)
        c.background = QColor(185, 185, 185);
    else if (f.themeDark)
        c.background = QColor(73, 73, 73);
    else if (f.lightTableText)
        c.background = QColor(83, 83, 83);
    // Each colour runs through its own chain, so one set of flags can mix themes. With themeSilver
    // and lightTableText both set, the background is the silver 185 grey while the row area takes
    // #535353, since silver has no entry here.
    if (f.themeGraphite)
        c.rowAreaStyle = QStringLiteral("background-color:#777777;");
    else if (f.lightTableText)
        c.rowAreaStyle = QStringLiteral("background-color:#535353;");
    if (f.themeGraphite)
        c.headText = QColor(177, 177, 177);
    else if (f.lightTableText)
        c.headText = QColor(221, 221, 221);
    if (f.themeGraphite)
        c.rowScale = QColor(65, 67, 69);
    else if (f.lightTableText)
        c.rowScale = QColor(40, 40, 40);
    else if (f.themeLilac)
        c.rowScale = QColor(216, 202, 226);
    else if (f.themeBeige)
        c.rowScale = QColor(216, 157, 131);
    // Without this flag no row text colour is assigned; the painters test isValid() and fall back
    // to the palette's text colour.
    if (f.lightTableText)
        c.rowText = QColor(221, 221, 221);
    return c;
}

// ---------------------------------------------------------------- head

int ydTimeHeadWidge::minutesPerDivisionAt(int level)
{
    static const int minutes[] = {120, 60, 30, 15, 10, 5};
    return minutes[qBound(0, level, 5)];
}

// The owner is kept for its reference time and clip mode; the code here tests it for null before
// each use. Both the hours and the ticks start from the head text colour, and paintEvent adapts
// the hour text to the ground.
ydTimeHeadWidge::ydTimeHeadWidge(Widget_Playback_TimeCtrl *owner, QWidget *parent)
    : QWidget(parent), m_owner(owner)
{
    const TimelineColours colours = timelineColours();
    m_labelColour = colours.headText;
    m_tickColour = colours.headText;
    m_left = headButton(this, "playback/LeftTimeline", 784);
    m_right = headButton(this, "playback/RightTimeline", 785);
    m_zoomIn = headButton(this, "playback/Zoom+Timeline", 319);
    m_zoomOut = headButton(this, "playback/Zoom-Timeline", 316);
    setFixedHeight(kHeadHeight);
    // Moves without a pressed button have to arrive too: they travel on to the control, which
    // shows the time under the pointer.
    setMouseTracking(true);
    // The finer-zoom picture goes to the slot that zooms in on the day.
    connect(m_left, &QPushButton::clicked, this, &ydTimeHeadWidge::btnNext);
    connect(m_right, &QPushButton::clicked, this, &ydTimeHeadWidge::btnForward);
    connect(m_zoomIn, &QPushButton::clicked, this, &ydTimeHeadWidge::btnZoomOut);
    connect(m_zoomOut, &QPushButton::clicked, this, &ydTimeHeadWidge::btnZoomIn);
}

void ydTimeHeadWidge::setButtonsEnabled(bool on)
{
    for (YdClientSvgPushBtn *b : {m_left, m_right, m_zoomIn, m_zoomOut})
        b->setEnabled(on);
}

// Second of the day at the left end of the scale. A positive ruler offset pushes the labels to the
// right, so the scale begins earlier than m_viewTime: at 60 minutes and 100 pixels per division,
// an offset of 25 is 900 seconds, and a view time of 08:00 gives 07:45.
int ydTimeHeadWidge::viewBeginSecs() const
{
    const double shift = double(m_minutesPerDivision) * m_iRulerBeginPos * 60 / m_pixelsPerDivision;
    return int(m_viewTime.hour() * 3600 + m_viewTime.minute() * 60 - shift);
}

// Pixel offset from the left end of the scale, to which callers add kScaleLeft. Whole divisions
// and the remainder are scaled apart: with the view starting at 08:00, 60 minutes and 50 pixels
// per division, 09:30 is 5400 seconds, so 50 + 25 = 75. Times before the view give negative
// offsets, and minutes above 59 are accepted because the parts are summed first.
int ydTimeHeadWidge::timeToPos(int hour, int minute, int second) const
{
    const int a = hour * 3600 + minute * 60 + second - viewBeginSecs();
    const int e = m_minutesPerDivision * 60;
    return int(double(m_pixelsPerDivision) * (a % e) / e + m_pixelsPerDivision * (a / e));
}

// Inverse of timeToPos, but x includes kScaleLeft. The 720 is twelve divisions of 60 seconds: with
// twelve divisions of 50 pixels, 60 minutes each and a view from 08:00, x = kScaleLeft + 75 adds
// 5400 seconds and gives 09:30. Off the scale it returns false and leaves the time untouched.
bool ydTimeHeadWidge::posToTime(int x, QTime &time) const
{
    if (!QRect(kScaleLeft, rect().top(), scaleWidth(), height()).contains(QPoint(x, 0)))
        return false;
    // 64-bit: at the finest zoom of a very wide scale the product grows.
    const qint64 secs = viewBeginSecs() + qint64(x - kScaleLeft) * m_minutesPerDivision * 720 /
                                               (qint64(m_pixelsPerDivision) * kDivisions);
    // The result is added to what the caller passed in, so callers start from midnight.
    time = time.addSecs(int(secs));
    return true;
}

// The strict containment test leaves out the border pixels of the rectangle, so a press exactly on
// the edge starts no drag.
bool ydTimeHeadWidge::isOnScale(const QPoint &p) const
{
    return QRect(kScaleLeft, 0, width() - 200, kHeadHeight).contains(p, true);
}

// Rebuilds the view from m_zoomLevel, so the level has to be set first. The view is placed at the
// owner's reference time and any earlier dragging is dropped. It emits the refresh signal but does
// not repaint the head itself; callers call update().
void ydTimeHeadWidge::applyZoomLevel()
{
    m_minutesPerDivision = minutesPerDivisionAt(m_zoomLevel);
    // Each division length in the table divides 1440 without remainder, so the count is exact,
    // from 12 divisions at 120 minutes to 288 at 5.
    m_divisionCount = 1440 / m_minutesPerDivision;
    const QTime ref = m_owner ? m_owner->referenceTime() : QTime(0, 0, 0);
    const int c = ref.hour() * 60 + ref.minute();
    const int d = m_minutesPerDivision;
    m_iRulerBeginPos = 0;
    // A full view still fits between the reference time and midnight. With twelve divisions of 30
    // minutes and 10:47, c is 647, the first division is 21, the last 33, and the view starts at
    // 10:30.
    if (c + kDivisions * d <= 1440) {
        m_firstDivision = c / d;
        m_lastDivision = m_firstDivision + kDivisions;
        m_viewTime = QTime(c / 60, (c % 60) - ((c % 60) % d));
    } else {
        // Too late in the day for a full view, so it is aligned to the end of the day instead: for
        // 20:00 with twelve divisions of 30 minutes it covers divisions 36 to 48 and starts at
        // 18:00.
        m_lastDivision = m_divisionCount;
        m_firstDivision = m_lastDivision - kDivisions;
        m_viewTime = QTime(0, 0).addSecs((1440 - kDivisions * d) * 60);
    }
    emit SendRefreshSig();
}

// Raises the level, so a division covers fewer minutes: level 1 to 2 goes from 60 to 30. At level
// 5 it returns without a refresh.
void ydTimeHeadWidge::btnZoomOut()
{
    if (m_zoomLevel >= 5)
        return;
    ++m_zoomLevel;
    applyZoomLevel();
    update();
    emit SendRefreshSig();
}

// Lowers the level, so a division covers more minutes and more of the day is in view; level 0 is
// the coarsest and stays as it is.
void ydTimeHeadWidge::btnZoomIn()
{
    if (m_zoomLevel <= 0)
        return;
    --m_zoomLevel;
    applyZoomLevel();
    update();
    emit SendRefreshSig();
}

// Clamps to 00:00 and 23:59 rather than wrapping, so a step at the edge of the day cannot land at
// its other end.
void ydTimeHeadWidge::shiftViewMinutes(int minutes)
{
    const int m = qBound(0, m_viewTime.hour() * 60 + m_viewTime.minute() + minutes, 1439);
    m_viewTime = QTime(m / 60, m % 60);
}

// Moves the view one division later. View time and both division numbers have to move together, as
// the edge checks use the numbers and the drawing uses the time. No repaint or signal happens
// here; the caller does both.
void ydTimeHeadWidge::stepForward()
{
    if (m_lastDivision < m_divisionCount) {
        shiftViewMinutes(m_minutesPerDivision);
        ++m_firstDivision;
        ++m_lastDivision;
        // A partly dragged offset survives the step, reduced to less than one division.
        m_iRulerBeginPos = m_iRulerBeginPos % m_pixelsPerDivision;
    } else {
        // With the last division already in view, only the leftover drag offset is removed, which
        // lines the scale up with the end of the day.
        m_iRulerBeginPos = 0;
    }
}

// Mirror of stepForward. At the first division the view snaps to midnight without an offset, since
// a positive offset there would show time before 00:00.
void ydTimeHeadWidge::stepBack()
{
    if (m_firstDivision <= 0) {
        m_viewTime = QTime(0, 0);
        m_iRulerBeginPos = 0;
        return;
    }
    shiftViewMinutes(-m_minutesPerDivision);
    --m_firstDivision;
    --m_lastDivision;
    m_iRulerBeginPos = m_firstDivision == 0 ? 0 : m_iRulerBeginPos % m_pixelsPerDivision;
}

void ydTimeHeadWidge::btnForward()
{
    stepForward();
    update();
    emit SendRefreshSig();
}

void ydTimeHeadWidge::btnNext()
{
    stepBack();
    update();
    emit SendRefreshSig();
}

void ydTimeHeadWidge::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // The floor of 1 keeps the divisions in viewBeginSecs, timeToPos and the modulo steps from
    // dividing by zero when the widget is narrower than its 200 reserved pixels.
    m_pixelsPerDivision = qMax(1, (width() - 200) / kDivisions);
    const bool graphite = playbackControlFlags().themeGraphite;
    const int right = rect().right() - (graphite ? 62 : 68);
    const int step = graphite ? 22 : 24;
    m_left->setGeometry(86, 5, 20, 20);
    m_right->setGeometry(right, 5, 20, 20);
    m_zoomIn->setGeometry(right + step, 5, 20, 20);
    m_zoomOut->setGeometry(right + 2 * step, 5, 20, 20);
}

void ydTimeHeadWidge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The head lies on its window's ground (the skin's dark one): the
    // hours keep the theme's colour where it reads there, else take the
    // ground's own text colour.
    const QColor ground = paintedGround(this), text = palette().color(foregroundRole());
    const QPen labelPen(readableTextColour(m_labelColour, ground, text), 2);
    const QPen hourPen(readableTextColour(m_tickColour, ground, text), 1);
    const QPen tickPen(m_tickColour, 1);
    QFont f = font();
    f.setPixelSize(10);
    p.setFont(f);
    // Without an offset the closing boundary of the last division lies at the end of the scale and
    // gets a label too; shifted right, it would fall beyond the end.
    const int labels = m_iRulerBeginPos <= 0 ? kDivisions + 1 : kDivisions;
    const int top = rect().top();
    for (int i = 0; i < labels; ++i) {
        const int minutes = m_viewTime.hour() * 60 + m_viewTime.minute() + i * m_minutesPerDivision;
        // The modulo turns the label at the end of the day from 24:00 into 00:00.
        const QString text = QString::asprintf("%02d:%02d", (minutes / 60) % 24, minutes % 60);
        const int x = m_iRulerBeginPos + kScaleLeft + i * m_pixelsPerDivision;
        p.setPen(i == 0 ? labelPen : hourPen);
        p.drawText(QRect(x - 15, top + 12, 31, 10), Qt::AlignCenter, text);
        p.setPen(tickPen);
        p.drawLine(x, top + 24, x, top + 29);
    }
}

void ydTimeHeadWidge::mousePressEvent(QMouseEvent *e)
{
    if (isOnScale(e->pos())) {
        m_currentPoint = m_lastPoint = e->pos();
        m_pressed = true;
    }
    // QWidget's handler leaves the event ignored, so Qt passes it on to the control, which needs
    // it for the clip marks and the press line. Accepting it here would cut the control off.
    QWidget::mousePressEvent(e);
}

void ydTimeHeadWidge::mouseMoveEvent(QMouseEvent *e)
{
    m_currentPoint = e->pos();
    // Dragging moves the view, so it is shut off in clip mode, and at level 0, where twelve
    // divisions of 120 minutes already fill the day.
    if (m_owner && !m_owner->clipMode() && isOnScale(e->pos()) && m_pressed && m_zoomLevel != 0) {
        const int diff = e->pos().x() - m_lastPoint.x();
        const int c = m_iRulerBeginPos + diff;
        const int px = m_pixelsPerDivision;
        const int d = m_minutesPerDivision;
        if (diff > 0) {
            // Dragged right: earlier times come in from the left.
            if (c > px && m_firstDivision > 0) {
                shiftViewMinutes(-d);
                --m_firstDivision;
                --m_lastDivision;
                // Stepping the view back by one division and taking one division off the offset
                // cancel out, so the scale follows the pointer smoothly: with 50 pixels per
                // division, c = 60 becomes one division earlier and an offset of 10.
                m_iRulerBeginPos = c % px;
            } else {
                // At the first division the offset is held at 0, so the view cannot be dragged to
                // before midnight.
                m_iRulerBeginPos = m_firstDivision > 0 ? c : 0;
            }
        } else if (c >= 0) {
            m_iRulerBeginPos = c;
        } else if (m_lastDivision < m_divisionCount) {
            shiftViewMinutes(d);
            ++m_firstDivision;
            ++m_lastDivision;
            // Dragged left past the division edge: with 50 pixels per division, c = -8 moves the
            // view one division later and sets the offset to 42, which is the same place on screen
            // moved by 8 pixels. At the last division no branch applies and the view stays.
            m_iRulerBeginPos = (px + c) % px;
        }
        emit SendRefreshSig();
    }
    // Updated on each move, dragging or not, so the next difference covers just the distance since
    // the previous event.
    m_lastPoint = e->pos();
    QWidget::mouseMoveEvent(e);
    update();
}

void ydTimeHeadWidge::mouseReleaseEvent(QMouseEvent *e)
{
    m_pressed = false;
    QWidget::mouseReleaseEvent(e);
}

// ---------------------------------------------------------------- row

ydTimeControlItem::ydTimeControlItem(int index, ydTimeHeadWidge *head, Widget_Playback_TimeCtrl *owner,
                                     QWidget *parent)
    : QWidget(parent), m_index(index), m_box(new QCheckBox(this)), m_head(head), m_owner(owner)
{
    m_box->setGeometry(100, 4, 16, 16);
    m_box->hide();
    setFixedHeight(kRowHeight);
    setMouseTracking(true);
    // The row keeps no view of its own; this signal is its cue to read the head's scale again.
    connect(head, &ydTimeHeadWidge::SendRefreshSig, this, QOverload<>::of(&QWidget::update));
}

void ydTimeControlItem::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const TimelineColours colours = timelineColours();
    const int h = height();
    p.setPen(colours.rowText.isValid() ? colours.rowText : palette().color(QPalette::Text));
    p.drawText(QRect(0, 0, ydTimeHeadWidge::kScaleLeft, h), Qt::AlignCenter,
               languageText(311).arg(m_index + 1));
    p.fillRect(QRect(ydTimeHeadWidge::kScaleLeft, 0, width() - ydTimeHeadWidge::kScaleLeft, h), colours.rowScale);

    const int scaleEnd = m_head->scaleWidth();
    int lastRight = 0;
    int lastPriority = 1;
    int prevEnd = -1;
    bool first = true;
    for (const TimelineSegment &s : qAsConst(m_info.segments)) {
        int b = 0;
        int e = 0;
        // Segments whose times cannot be placed in the day, or that end before they begin, are
        // left out and do not affect the clipping of the next one.
        if (!segmentDaySeconds(s, &b, &e) || e < b)
            continue;
        const int priority = recordTypePriority(s.recordType);
        if (!first) {
            // Overlapping device answers: what the previous one covered is
            // not painted again.
            if (prevEnd >= e)
                continue;
            if (b < prevEnd)
                b = prevEnd;
        }
        // From here on the segment counts as covered time. After 08:00-09:00, a segment
        // 08:10-08:40 is skipped and 08:30-09:30 is painted from 09:00.
        first = false;
        prevEnd = e;
        int left = m_head->timeToPos(b / 3600, b / 60 % 60, b % 60) + ydTimeHeadWidge::kScaleLeft;
        int right = qMin(m_head->timeToPos(e / 3600, e / 60 % 60, e % 60), scaleEnd) + ydTimeHeadWidge::kScaleLeft;
        // A record too short for one pixel at this zoom is widened so that it stays visible.
        if (right == left)
            right = left + 1;
        if (left < ydTimeHeadWidge::kScaleLeft)
            left = ydTimeHeadWidge::kScaleLeft;
        // Rounding and widening can make neighbours share pixels although their times do not
        // overlap. A segment of lower priority value then gives way and starts at the previous
        // right edge; otherwise it paints over.
        if (left < lastRight && priority < lastPriority)
            left = lastRight;
        // Also drops segments outside the view: beyond the end, right is capped below left; before
        // the start, left is raised above right.
        if (right > left) {
            p.fillRect(QRect(QPoint(left, 0), QPoint(right, h - 2)), s.colour);
            lastRight = right;
            lastPriority = priority;
        }
    }
    // The row's own position line is for separate playback. In sync mode the control draws one
    // line across the rows, and in clip mode the marks take its place.
    if (m_owner && !m_owner->clipMode() && !m_owner->isSync() && m_info.playing) {
        const QTime t = m_info.current;
        const int x = m_head->timeToPos(t.hour(), t.minute(), t.second()) + ydTimeHeadWidge::kScaleLeft;
        if (x >= ydTimeHeadWidge::kScaleLeft && x < m_head->width() - kRightReserve) {
            p.setPen(QPen(QColor(0, 43, 54), 1));
            p.drawLine(x, 0, x, h);
        }
    }
    if (m_pressed) {
        p.setPen(QPen(Qt::red, 1));
        p.drawLine(m_pressPoint.x(), 0, m_pressPoint.x(), h - 5);
    }
}

void ydTimeControlItem::mousePressEvent(QMouseEvent *e)
{
    m_pressed = true;
    // To the left of the scale the earlier point is kept, so the red line is not drawn over the
    // channel label.
    if (e->pos().x() >= ydTimeHeadWidge::kScaleLeft)
        m_pressPoint = e->pos();
    update();
    QWidget::mousePressEvent(e);
}

void ydTimeControlItem::mouseMoveEvent(QMouseEvent *e)
{
    if (e->pos().x() >= ydTimeHeadWidge::kScaleLeft)
        m_pressPoint = e->pos();
    unsetCursor();
    QTime t(0, 0, 0);
    if (m_owner && !m_owner->clipMode() && m_head->posToTime(e->pos().x(), t))
        setCursor(Qt::PointingHandCursor);
    update();
    QWidget::mouseMoveEvent(e);
}

void ydTimeControlItem::mouseReleaseEvent(QMouseEvent *e)
{
    m_pressed = false;
    if (m_owner && !m_owner->clipMode() && !m_info.segments.isEmpty()) {
        QTime t(0, 0, 0);
        // The return value can be ignored: off the scale t stays at midnight, which cannot lie
        // after a begin of 0 or later, so nothing is picked.
        m_head->posToTime(e->pos().x(), t);
        int b = 0;
        int unused = 0;
        int end = 0;
        // Only inside the searched records: the first begin and the last end
        // themselves pick nothing.
        if (segmentDaySeconds(m_info.segments.first(), &b, &unused) &&
            segmentDaySeconds(m_info.segments.last(), &unused, &end)) {
            const int secs = secsOf(t);
            if (b < secs && secs < end) {
                emit SendChangePos(t, m_index, true);
                // Set after the signal, so a directly connected slot still finds the previous
                // position in the row.
                m_info.current = t;
            }
        }
    }
    update();
    QWidget::mouseReleaseEvent(e);
}

// Ignoring the event hands it to the control, where the wheel zooms the time scale instead of
// scrolling the rows.
void YdcrollArea::wheelEvent(QWheelEvent *e)
{
    e->ignore();
}

// ---------------------------------------------------------------- control

Widget_Playback_TimeCtrl::Widget_Playback_TimeCtrl(QWidget *parent)
    : QWidget(parent), m_rowCount(qBound(1, Model_Settings::maxPlaybackChannels(), 64))
{
    // The row count was limited to 1..64 in the initialiser list; the upper limit is what lets
    // checkedRowMask keep one bit per row.
    const TimelineColours colours = timelineColours();
    QPalette pal = palette();
    pal.setColor(QPalette::Window, colours.background);
    setPalette(pal);
    setAutoFillBackground(true);
    setFixedHeight(kFullHeight);
    setMouseTracking(true);

    auto marker = [this](int width, const char *style) {
        auto *w = new QWidget(this);
        w->setStyleSheet(QLatin1String(style));
        w->setAttribute(Qt::WA_StyledBackground);
        w->resize(width, 1);
        w->hide();
        return w;
    };
    m_pressLine = marker(1, "background-color:red;");
    m_curLine = marker(1, "background-color:black;");
    // rgb(): the style sheet parser refuses an rgba() of three values and
    // would leave the clip bars without colour.
    m_startBar = marker(3, "background-color:rgb(230, 184, 175);");
    m_endBar = marker(3, "background-color:rgb(230, 184, 175);");
    // Transparent events: a marker never steals a press from the rows.
    for (QWidget *w : {m_pressLine, m_curLine, m_startBar, m_endBar})
        w->setAttribute(Qt::WA_TransparentForMouseEvents);

    // The head has to exist before the rows, which connect to its signal and use its scale when
    // painting.
    m_head = new ydTimeHeadWidge(this);

    auto *container = new QWidget;
    container->setMouseTracking(true);
    auto *rows = new QVBoxLayout(container);
    rows->setSpacing(5);
    rows->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < m_rowCount; ++i) {
        auto *row = new ydTimeControlItem(i, m_head, this, container);
        connect(row, &ydTimeControlItem::SendChangePos, this, &Widget_Playback_TimeCtrl::SendChangePos);
        rows->addWidget(row);
        m_rows.append(row);
    }
    m_area = new YdcrollArea;
    m_area->setWidget(container);
    m_area->setWidgetResizable(true);
    m_area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // One scroll step equals one row pitch, so stepping does not stop in the middle of a row.
    m_area->verticalScrollBar()->setSingleStep(kRowPitch);
    m_area->setContentsMargins(0, 0, 0, 0);
    m_area->setFrameShape(QFrame::NoFrame);
    m_area->setMouseTracking(true);
    m_area->viewport()->setMouseTracking(true);
    if (!colours.rowAreaStyle.isEmpty())
        m_area->setStyleSheet(colours.rowAreaStyle);

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_head);
    layout->addWidget(m_area);
    m_head->raise();
}

ydTimeControlItem *Widget_Playback_TimeCtrl::row(int index) const
{
    return validRow(index) ? m_rows.at(index) : nullptr;
}

void Widget_Playback_TimeCtrl::repaintRows()
{
    for (ydTimeControlItem *r : qAsConst(m_rows))
        r->update();
}

// Adds one segment per call, while record type, new types and session are overwritten, so the last
// call's values hold for the row. Segments should come in time order: painting clips each against
// the previous one, and the seek and end checks take the first and last entries as the limits of
// the records.
void Widget_Playback_TimeCtrl::setRecordInfo(int row, const TimelineSegment &segment, int recordType,
                                             const std::array<int, 4> &newTypes, TimelineSession session)
{
    if (!validRow(row))
        return;
    ydTimeControlItem *r = m_rows.at(row);
    TimelineRowInfo *info = r->info();
    info->segments.append(segment);
    info->recordType = recordType;
    info->newTypes = newTypes;
    r->setSession(session);
    r->update();
}

// Empties just the segment list; the row's current time, play state and session stay.
void Widget_Playback_TimeCtrl::clearRecords(int row)
{
    if (!validRow(row))
        return;
    m_rows.at(row)->info()->segments.clear();
    repaintRows();
}

int Widget_Playback_TimeCtrl::recordCount(int row) const
{
    return validRow(row) ? m_rows.at(row)->info()->segments.size() : 0;
}

// Points into the live row, so later setRecordInfo and clearRecords calls change what the caller
// sees. Null for an invalid row.
const QList<TimelineSegment> *Widget_Playback_TimeCtrl::recordList(int row) const
{
    return validRow(row) ? &m_rows.at(row)->info()->segments : nullptr;
}

TimelineRowInfo *Widget_Playback_TimeCtrl::rowInfo(int row)
{
    return validRow(row) ? m_rows.at(row)->info() : nullptr;
}

const TimelineSession *Widget_Playback_TimeCtrl::recordSession(int row) const
{
    if (!validRow(row))
        return nullptr;
    return m_rows.at(row)->sessionPtr();
}

// Playback reports positions here. With all set, the time becomes the common one and the row is
// merely repainted; otherwise it is stored in the row, unless an end check is on and the last
// record is over. For a last record ending at 10:00:00, a report of 10:00:00 or later emits
// RecfileOutOfBounds and leaves the stored time alone.
void Widget_Playback_TimeCtrl::setCurTime(int row, int hour, int minute, int second, bool all)
{
    if (!validRow(row))
        return;
    const QTime t(hour, minute, second);
    if (!t.isValid())
        return;
    ydTimeControlItem *r = m_rows.at(row);
    if (all) {
        m_commonTime = t;
    } else {
        const QList<TimelineSegment> &segs = r->info()->segments;
        if ((m_recordEndCheck || m_singleRowRecordEndCheck) && !segs.isEmpty()) {
            int b = 0;
            int e = 0;
            // Reached or passed the end of the last record, whatever the
            // step between two reports (fast playback jumps minutes).
            if (segmentDaySeconds(segs.last(), &b, &e) && secsOf(t) >= e) {
                emit RecfileOutOfBounds(row);
                return;
            }
        }
        r->info()->current = t;
    }
    update();
    QTimer::singleShot(500, this, QOverload<>::of(&QWidget::update));
    r->update();
}

// Row -1 stands for the selected row. In sync mode a valid row still has to be given, but the
// common time is returned whichever it is.
QTime Widget_Playback_TimeCtrl::curTime(int row) const
{
    if (row == -1)
        row = m_selectedRow;
    if (!validRow(row))
        return QTime(0, 0, 0);
    if (m_sync)
        return m_commonTime.isValid() ? m_commonTime : QTime(0, 0, 0);
    return m_rows.at(row)->info()->current;
}

void Widget_Playback_TimeCtrl::setPlayState(int row, bool playing, bool all)
{
    // With all set, playing switches sync mode itself on or off and the row is not looked at; the
    // rows' own playing flags stay as they were.
    if (all)
        m_sync = playing;
    else if (validRow(row))
        m_rows.at(row)->info()->playing = playing;
    update();
    repaintRows();
}

// Both ends of a segment count as inside, unlike a click in a row, which rejects the first begin
// and the last end.
bool Widget_Playback_TimeCtrl::hasRecordAt(int row, const QTime &t) const
{
    if (row == -1)
        row = m_selectedRow;
    if (!validRow(row) || !t.isValid())
        return false;
    const int secs = secsOf(t);
    for (const TimelineSegment &s : qAsConst(m_rows.at(row)->info()->segments)) {
        int b = 0;
        int e = 0;
        if (segmentDaySeconds(s, &b, &e) && b <= secs && secs <= e)
            return true;
    }
    return false;
}

void Widget_Playback_TimeCtrl::setCurrentRow(int row)
{
    // Stored even when the row does not exist; the time getters then answer midnight, and in
    // compact mode the visible row stays as it was.
    m_selectedRow = row;
    if (!validRow(row))
        return;
    if (m_compact)
        applyRowVisibility();
    m_rows.at(row)->update();
}

void Widget_Playback_TimeCtrl::applyRowVisibility()
{
    for (int i = 0; i < m_rows.size(); ++i)
        m_rows.at(i)->setVisible(!m_compact || i == m_selectedRow);
}

void Widget_Playback_TimeCtrl::setExpanded(bool expanded)
{
    m_compact = !expanded;
    setFixedHeight(expanded ? kFullHeight : kCompactHeight);
    applyRowVisibility();
}

void Widget_Playback_TimeCtrl::setSingleRow(bool recordEndCheck)
{
    m_compact = true;
    setFixedHeight(kCompactHeight);
    applyRowVisibility();
    m_singleRowRecordEndCheck = recordEndCheck;
}

QTime Widget_Playback_TimeCtrl::selectedRowTime() const
{
    return validRow(m_selectedRow) ? m_rows.at(m_selectedRow)->info()->current : QTime(0, 0, 0);
}

// The time that zooming and the clip selection are placed around: the common time in sync mode,
// otherwise that of the selected row.
QTime Widget_Playback_TimeCtrl::referenceTime() const
{
    if (m_sync)
        return m_commonTime.isValid() ? m_commonTime : QTime(0, 0, 0);
    return selectedRowTime();
}

// ---- painting

void Widget_Playback_TimeCtrl::drawPointer(QPainter &p, int x, int kind)
{
    const QPixmap pic(imagePath(QStringLiteral("playback/Pointer")));
    p.drawPixmap(QRect(x - 4, 25, 9, 5), pic);
    // Painting also renews the grab areas that mousePressEvent tests, so a moved mark needs a
    // repaint before it can be grabbed at its new place. The area is wider than the 3-pixel bar
    // and reaches to the bottom of the control.
    const QRect hit(x - 4, 25, 15, height() - 25);
    if (kind == 1)
        m_startHit = hit;
    else
        m_endHit = hit;
}

void Widget_Playback_TimeCtrl::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (m_clipMode) {
        drawPointer(p, m_clipStartPoint.x(), 1);
        drawPointer(p, m_clipEndPoint.x(), 2);
        if (m_curLine->isVisible())
            m_curLine->hide();
    } else {
        bool line = false;
        if (m_sync) {
            const QTime t = m_commonTime.isValid() ? m_commonTime : QTime(0, 0, 0);
            const int x = m_head->timeToPos(t.hour(), t.minute(), t.second()) + ydTimeHeadWidge::kScaleLeft;
            if (x >= ydTimeHeadWidge::kScaleLeft && x < rect().right() - kRightReserve) {
                drawPointer(p, x, 0);
                const QRect g(x, 30, 1, height() - 30);
                // Geometry and visibility are changed only on a difference: moving or showing a
                // child during a paint asks for another paint, and doing it each time would keep
                // the control repainting.
                if (m_curLine->geometry() != g)
                    m_curLine->setGeometry(g);
                m_curLine->raise();
                line = true;
            }
        }
        if (m_curLine->isVisible() != line)
            m_curLine->setVisible(line);
    }
    const TimelineColours colours = timelineColours();
    p.setPen(colours.rowText.isValid() ? colours.rowText : palette().color(QPalette::Text));
    QFont f = font();
    f.setPixelSize(10);
    p.setFont(f);
    p.drawText(QRect(m_hoverPoint.x() - 30, 0, 60, 10), Qt::AlignCenter, m_hoverText);
}

// ---- mouse

void Widget_Playback_TimeCtrl::updatePressLine(const QPoint &point)
{
    // The line lives only while a sync-mode press is held; any other call hides it.
    if (!m_syncPressActive)
        m_pressLine->hide();
    if (point.x() >= ydTimeHeadWidge::kScaleLeft && m_sync) {
        m_syncPressPoint = point;
        m_pressLine->setGeometry(point.x(), 30, 1, height() - 30);
        m_pressLine->raise();
        if (m_syncPressActive)
            m_pressLine->show();
    }
}

// Clamps the caller's point in place, so the stored mark cannot leave the scale, then moves the
// bar of whichever mark is being dragged. The point passed in has to be the stored one, because
// the bars are placed from the members.
void Widget_Playback_TimeCtrl::moveClipMark(QPoint &point)
{
    const QRect r(ydTimeHeadWidge::kScaleLeft, 30, width() - 200, m_rowPitch * 4 - 4);
    if (!r.contains(point, true)) {
        point.setX(qBound(r.left(), point.x(), r.right()));
        point.setY(qBound(r.top(), point.y(), r.bottom()));
    }
    if (!m_clipMode)
        return;
    if (m_dragStart) {
        m_startBar->raise();
        m_startBar->setGeometry(m_clipStartPoint.x(), 30, 3, height() - 30);
    }
    if (m_dragEnd) {
        m_endBar->raise();
        m_endBar->setGeometry(m_clipEndPoint.x(), 30, 3, height() - 30);
    }
}

void Widget_Playback_TimeCtrl::mousePressEvent(QMouseEvent *e)
{
    if (m_clipMode) {
        m_clipButtonDown = true;
        m_dragStart = m_dragEnd = m_dragMark = false;
        if (m_endHit.contains(e->pos()))
            m_dragEnd = m_dragMark = true;
        if (m_startHit.contains(e->pos()))
            m_dragStart = m_dragMark = true;
    } else {
        // Remembers whether sync mode was on at the press; updatePressLine shows the line only
        // then.
        m_syncPressActive = m_sync;
    }
    updatePressLine(e->pos());
    update();
    QWidget::mousePressEvent(e);
}

void Widget_Playback_TimeCtrl::mouseMoveEvent(QMouseEvent *e)
{
    unsetCursor();
    QTime t(0, 0, 0);
    const QPoint pos = e->pos();
    // The head starts at the control's left edge, so the control's x can be used on the head's
    // scale unchanged. Off the scale the hover text keeps its last time, and a dragged mark takes
    // over that time while its point is clamped.
    if (m_head->posToTime(pos.x(), t) && pos.x() >= ydTimeHeadWidge::kScaleLeft) {
        if (!m_clipMode && QRect(ydTimeHeadWidge::kScaleLeft, 0, m_head->width(), m_head->height()).contains(pos))
            setCursor(Qt::OpenHandCursor);
        m_hoverPoint = pos;
        m_hoverText = clockText(t.hour(), t.minute(), t.second());
    }
    if (m_clipButtonDown) {
        // The end mark follows only while the pointer is to the right of the start mark, which
        // keeps it from being dragged across.
        if (m_dragEnd && m_clipStartPoint.x() < pos.x()) {
            m_clipEndText = m_hoverText;
            m_clipEndPoint = pos;
            moveClipMark(m_clipEndPoint);
        }
        if (m_dragStart) {
            m_clipStartText = m_hoverText;
            m_clipStartPoint = pos;
            moveClipMark(m_clipStartPoint);
        }
    }
    updatePressLine(pos);
    update();
    QWidget::mouseMoveEvent(e);
}

void Widget_Playback_TimeCtrl::mouseReleaseEvent(QMouseEvent *e)
{
    // Cleared before updatePressLine, which hides the red line only when no press is active.
    m_syncPressActive = false;
    m_dragStart = m_dragEnd = m_dragMark = m_clipButtonDown = false;
    updatePressLine(e->pos());
    QTimer::singleShot(500, this, QOverload<>::of(&QWidget::update));
    QWidget::mouseReleaseEvent(e);
}

void Widget_Playback_TimeCtrl::wheelEvent(QWheelEvent *e)
{
    // The clip marks stand on the pixels of their times at the current zoom:
    // as with the head's buttons and drag, the view stays put in clip mode.
    if (m_clipMode) {
        e->ignore();
        return;
    }
    const int level = m_head->zoomLevel();
    int next = level;
    if (e->angleDelta().y() > 0 && level < 5)
        next = level + 1;
    else if (e->angleDelta().y() <= 0 && level > 0)
        next = level - 1;
    if (next != level) {
        // The level comes first because applyZoomLevel derives the division length and the view
        // from it.
        m_head->setZoomLevel(next);
        m_head->applyZoomLevel();
        m_head->update();
        emit m_head->SendRefreshSig();
    }
    // Travels on to the page.
    e->ignore();
}

void Widget_Playback_TimeCtrl::mouseDoubleClickEvent(QMouseEvent *e)
{
    // A left double click in clip mode stops here; in all other cases the parent gets it.
    if (m_clipMode && e->button() == Qt::LeftButton)
        e->accept();
    else
        e->ignore();
}

void Widget_Playback_TimeCtrl::leaveEvent(QEvent *e)
{
    m_hoverText.clear();
    m_head->update();
    update();
    QWidget::leaveEvent(e);
}

// ---- clip selection

void Widget_Playback_TimeCtrl::showSelectionBoxes(bool on)
{
    // The head's buttons move the view, which would leave the clip marks on the wrong times, so
    // they are off while the boxes show.
    m_head->setButtonsEnabled(!on);
    if (!m_rows.isEmpty()) {
        QCheckBox *first = m_rows.first()->selectionBox();
        const bool blocked = first->blockSignals(true);
        // The first row is ticked in either direction, with signals blocked so that no slot takes
        // it for a user's choice. reset() unticks it again afterwards.
        first->setChecked(true);
        first->blockSignals(blocked);
    }
    for (ydTimeControlItem *r : qAsConst(m_rows))
        r->selectionBox()->setVisible(on);
}

void Widget_Playback_TimeCtrl::setClipMode(bool on)
{
    // Switching on does not show the bars; startClipSelection does, and it reads m_clipMode, so
    // clip mode has to be on before it is called.
    m_clipMode = on;
    if (!on) {
        m_startBar->hide();
        m_endBar->hide();
    }
    showSelectionBoxes(on);
    update();
    repaintRows();
}

quint64 Widget_Playback_TimeCtrl::checkedRowMask() const
{
    // One bit per row: the rows are at most 64.
    quint64 mask = 0;
    for (int i = 0; i < m_rows.size() && i < 64; ++i)
        if (m_rows.at(i)->selectionBox()->isChecked())
            mask |= quint64(1) << i;
    return mask;
}

// An invalid QTime tells the caller that no start has been chosen.
QTime Widget_Playback_TimeCtrl::clipStartTime() const
{
    return m_clipStartText.isEmpty() ? QTime() : parseTime(m_clipStartText, QStringLiteral("hh:mm:ss"));
}

QTime Widget_Playback_TimeCtrl::clipEndTime() const
{
    return m_clipEndText.isEmpty() ? QTime() : parseTime(m_clipEndText, QStringLiteral("hh:mm:ss"));
}

void Widget_Playback_TimeCtrl::reset()
{
    m_clipMode = false;
    m_startBar->hide();
    m_endBar->hide();
    m_dragStart = m_dragEnd = m_dragMark = m_clipButtonDown = false;
    m_clipStartText.clear();
    m_clipEndText.clear();
    // Has to run before the loop below, since it ticks the first row's box.
    showSelectionBoxes(false);
    m_clipEndPoint = QPoint(0, 0);
    for (ydTimeControlItem *r : qAsConst(m_rows)) {
        QCheckBox *box = r->selectionBox();
        const bool blocked = box->blockSignals(true);
        box->setChecked(false);
        box->blockSignals(blocked);
        box->hide();
    }
    update();
    repaintRows();
}

void Widget_Playback_TimeCtrl::scrollToCurrentTime(bool forward)
{
    const QTime cur = selectedRowTime();
    const int m = cur.hour() * 60 + cur.minute();
    // Bounded: a day has at most 288 divisions.
    for (int guard = 0; guard < 300; ++guard) {
        const int vb = m_head->viewBeginSecs();
        if (forward) {
            // Minute of the day at which the view ends, taken before the step. With twelve
            // divisions of 30 minutes from 10:00 it is 960; for 15:45 (945) the margin is 15, so
            // the view steps again, and the next value, 990, leaves 45 and ends the loop after
            // that step.
            const int viewEnd = (vb + m_head->minutesPerDivision() * 720) / 60;
            if (viewEnd >= 1440)
                return;
            m_head->stepForward();
            m_head->update();
            emit m_head->SendRefreshSig();
            if (viewEnd >= m && viewEnd - m > 30)
                return;
        } else {
            m_head->stepBack();
            m_head->update();
            emit m_head->SendRefreshSig();
            // Also measured before the step. At the start of the day vb is 0, which no time lies
            // before, so the loop ends there at the latest.
            if (m >= vb / 60)
                return;
        }
    }
}

// Proposes a clip of 30 minutes from the reference time. The view is scrolled first if the time
// lies before it or has 30 minutes or less left to its end; the pixel positions have to be
// computed after that, as they depend on the view.
void Widget_Playback_TimeCtrl::startClipSelection()
{
    const QTime cur = referenceTime();
    const int vb = m_head->viewBeginSecs();
    const int viewEnd = (vb + m_head->minutesPerDivision() * 720) / 60;
    const int m = cur.hour() * 60 + cur.minute();
    if (viewEnd < m || viewEnd - m <= 30)
        scrollToCurrentTime(true);
    else if (m * 60 < vb)
        scrollToCurrentTime(false);
    m_clipStartText = clockText(cur.hour(), cur.minute(), cur.second());
    const int startX = m_head->timeToPos(cur.hour(), cur.minute(), cur.second());
    int endX = 0;
    // From 23:29:59 (84599 seconds) on, half an hour more would reach the end of the day, so the
    // clip ends at 23:59:59.
    if (secsOf(cur) >= kSecondsPerDay - 1 - 1800) {
        m_clipEndText = clockText(23, 59, 59);
        endX = m_head->timeToPos(23, 59, 59);
    } else {
        // The carry into the hour is done by hand: 10:45:20 gives 75 minutes, hence 11:15:20.
        // timeToPos below takes the uncarried 75 minutes and arrives at the same place.
        m_clipEndText = clockText(cur.hour() + (cur.minute() + 30) / 60, (cur.minute() + 30) % 60, cur.second());
        endX = m_head->timeToPos(cur.hour(), cur.minute() + 30, cur.second());
    }
    m_clipStartPoint = QPoint(startX + ydTimeHeadWidge::kScaleLeft, 0);
    m_clipEndPoint = QPoint(endX + ydTimeHeadWidge::kScaleLeft, 0);
    m_startBar->raise();
    m_endBar->raise();
    m_startBar->setGeometry(m_clipStartPoint.x(), 30, 3, height() - 30);
    m_endBar->setGeometry(m_clipEndPoint.x(), 30, 3, height() - 30);
    m_startBar->setVisible(m_clipMode);
    m_endBar->setVisible(m_clipMode);
    update();
}
