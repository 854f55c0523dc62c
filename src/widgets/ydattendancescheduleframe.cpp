/*
 * Shows a week as seven bands of 48 half-hour cells and lets up to three coloured grades per day
 * be moved by dragging their borders. Each day has four boundaries in m_rule, and grade g runs
 * from boundary g - 1 to boundary g, so neighbouring grades share a border. Painting does more
 * than draw: drawBackground computes the cell sizes and paintEvent records the handle positions,
 * and the mouse methods rely on both. A hover picks the handle, a press starts the drag, and each
 * accepted move shifts the boundary by one cell and requests a repaint.
 */
#include "ydattendancescheduleframe.h"

#include "widgets_env.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <cstring>

namespace {

const int kCells = 48;

// Limits only the upper end, which is enough because its callers only add to boundaries.
int capped(int v)
{
    return qMin(v, kCells);
}

} // namespace

ydAttendanceScheduleFrame::ydAttendanceScheduleFrame(QWidget *parent)
    : QFrame(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("ydAttendanceScheduleFrame"));
    resize(62, 116);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    column->setContentsMargins(10, 0, 10, 0);
    m_time = new QLabel(wText(482), this);
    m_time->setObjectName(QStringLiteral("Time"));
    m_time->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_time->setFixedHeight(30);
    m_time->setAlignment(Qt::AlignCenter);
    column->addWidget(m_time);
    const char *names[7] = {"m_labMon", "m_labTue", "m_labWed", "m_labThu", "m_labFri", "m_labSat", "m_labSun"};
    for (int d = 0; d < 7; ++d) {
        // texts: 1553-1559
        auto *l = new QLabel(wText(1553 + d), this);
        l->setObjectName(QLatin1String(names[d]));
        l->setAlignment(Qt::AlignCenter);
        column->addWidget(l);
        m_days.append(l);
    }
    row->addLayout(column);
    row->addItem(new QSpacerItem(0, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    // Item 1 is the spacer, so all extra width goes to the right of the labels, where the chart is
    // drawn.
    row->setStretch(1, 1);
    // Without tracking, moves arrive only while a button is down, and no handle could be hovered
    // before the press.
    setMouseTracking(true);
    const ThemeFlags t = wTheme();
    if (t.charcoalTheme || t.greyTheme)
        setStyleSheet(QStringLiteral("QLabel {color:#000000;}"));
    // Seven days of four boundaries, day d starting at 4 * d, counted in half hours from 0 to 48.
    // Within a day they are meant never to decrease.
    m_rule = new int[28];
    std::memset(m_rule, 0, 28 * sizeof(int));
}

ydAttendanceScheduleFrame::~ydAttendanceScheduleFrame()
{
    // Closed while a handle was hovered.
    restoreSizeCursor();
    delete[] m_rule;
}

QColor ydAttendanceScheduleFrame::gradeColor(int grade)
{
    switch (grade) {
    case 1: return QColor(255, 211, 76);
    case 2: return QColor(59, 237, 139);
    case 3: return QColor(114, 195, 252);
    default: return QColor();
    }
}

// Top left corner of the chart, taken from the laid-out time label: a label at 10, 0 that is 50
// wide and 30 high gives 70, 30. It moves with the layout, so it is computed anew on each use.
QPoint ydAttendanceScheduleFrame::chartOrigin() const
{
    const QRect g = m_time->geometry();
    return QPoint(g.x() + g.width() + 10, g.y() + g.height());
}

bool ydAttendanceScheduleFrame::gradeEnabled(int grade) const
{
    return grade >= 1 && grade <= 3 && m_grade[grade - 1];
}

// Switches a grade for all seven days and makes or gives up room for it. Starting from nothing,
// switching on 1, 2 and 3 in turn gives 0,4,4,4, then 0,4,8,8, then 0,4,8,16: midnight to 2:00, to
// 4:00 and to 8:00. Switching on grade 2 or 3 when it is already on widens it again, so call this
// only on a change.
void ydAttendanceScheduleFrame::applyRule(int grade, bool on)
{
    if (grade < 1 || grade > 3)
        return;
    const bool none = !m_grade[0] && !m_grade[1] && !m_grade[2];
    if (none)
        std::memset(m_rule, 0, 28 * sizeof(int));
    for (int d = 0; d < 7; ++d) {
        int &t0 = *value(d, 0), &t1 = *value(d, 1), &t2 = *value(d, 2), &t3 = *value(d, 3);
        if (grade == 1) {
            if (on) {
                t0 = 0;
                // An empty first grade gets two hours and pushes the later boundaries along. If
                // boundary 1 is already set, the grade just reaches back to midnight.
                if (t1 == 0) {
                    t1 = 4;
                    t2 = capped(t2 + 4);
                    t3 = capped(t3 + 4);
                }
            } else {
                // Grade 1 shrinks to nothing at its end, so the later grades keep their hours.
                t0 = t1;
            }
        } else if (grade == 2) {
            if (on) {
                // Both later boundaries move by the same amount, so grade 3 keeps its length until
                // the cap at 48 shortens it.
                t2 = capped(t2 + 4);
                t3 = capped(t3 + 4);
            } else {
                // Grade 1, if on, takes over the freed hours: 0,4,8,16 becomes 0,8,8,16. If it is
                // off, boundary 0 moves too, so that no hidden length remains.
                t1 = t2;
                if (!m_grade[0])
                    t0 = t2;
            }
        } else {
            if (on)
                t3 = capped(t3 + 8);
            else
                t3 = t2;
        }
    }
    // Set only after the loop, since the loop and the test for an empty schedule need the state
    // before the change.
    m_grade[grade - 1] = on;
    if (!m_grade[0] && !m_grade[1] && !m_grade[2])
        std::memset(m_rule, 0, 28 * sizeof(int));
    update();
}

// Changes only the flag and leaves the boundaries alone, unlike applyRule; suited to restoring a
// state together with setPeriod.
void ydAttendanceScheduleFrame::setGradeEnabled(int grade, bool on)
{
    if (grade >= 1 && grade <= 3)
        m_grade[grade - 1] = on;
    update();
}

void ydAttendanceScheduleFrame::setPeriod(int grade, int day, double startHours, double endHours)
{
    if (grade >= 1 && grade <= 3 && day >= 1 && day <= 7) {
        // Truncates to whole half hours: 8.5 becomes 17, and so does 8.75. A reversed or
        // out-of-range period is dropped without notice.
        const int s = int(2 * startHours);
        const int e = int(2 * endHours);
        // Both ends are shared with the neighbouring grades. Setting grade 1 to 0-8 and then grade
        // 2 to 9-12 stores 18 in boundary 1, so grade 1 now ends at 9.
        if (s >= 0 && s <= kCells && e <= kCells && e >= s) {
            *value(day - 1, grade - 1) = s;
            *value(day - 1, grade) = e;
        }
    }
    update();
}

void ydAttendanceScheduleFrame::period(int grade, int day, double &startHours, double &endHours) const
{
    // The outputs stay untouched for a bad grade or day, so the caller should initialise them. A
    // grade that is switched off still reports its stored boundaries.
    if (grade < 1 || grade > 3 || day < 1 || day > 7)
        return;
    startHours = m_rule[4 * (day - 1) + grade - 1] * 0.5;
    endHours = m_rule[4 * (day - 1) + grade] * 0.5;
}

void ydAttendanceScheduleFrame::resizeEvent(QResizeEvent *e)
{
    QFrame::resizeEvent(e);
    // The background and the cell sizes are rebuilt at the next paint, however many resizes come
    // before it.
    m_dirty = true;
}

void ydAttendanceScheduleFrame::drawBackground()
{
    const ThemeFlags t = wTheme();
    m_background = QPixmap(size());
    QPainter p(&m_background);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    p.setFont(QFont(QStringLiteral("Verdana"), 7));
    const QColor bg = t.greyTheme ? QColor(119, 119, 119) : t.darkTheme ? QColor(83, 83, 83) : t.silverTheme ? QColor(234, 234, 234)
                      : t.mintTheme ? QColor(211, 229, 218) : t.accentTheme ? QColor(232, 224, 218) : QColor(214, 226, 236);
    p.fillRect(rect(), bg);
    p.setPen(t.greyTheme ? QColor(0, 0, 0) : QColor(135, 135, 135));
    p.setBrush(Qt::NoBrush);
    const QPoint o = chartOrigin();
    const int w = width(), h = height();
    p.drawLine(0, 0, w - 1, 0);
    p.drawLine(0, 0, 0, h - 1);
    p.drawLine(0, h - 1, w - 1, h - 1);
    p.drawLine(0, o.y(), w - 1, o.y());
    p.drawLine(w - 1, 0, w - 1, o.y());
    p.drawLine(o.x(), o.y(), o.x(), h - 1);
    // Seven bands of 3 units with 6 gaps of 1 unit between them make 27 units of height. A column
    // unit is one half hour.
    m_rowUnit = float(h - o.y()) / 27;
    m_colUnit = float(w - o.x()) / 48;

    const QPen linePen = p.pen();
    if (t.darkTheme)
        p.setPen(QColor(221, 221, 221));
    for (int i = 0; i <= 12; ++i) {
        const QString label = QStringLiteral("%1h").arg(2 * i);
        const QRect b = p.fontMetrics().boundingRect(label);
        // Labels are two hours apart, which is four cells. The first and last are shifted inwards
        // so that they are not cut off at the chart's ends.
        const int x = int(o.x() + m_colUnit * 4 * i);
        int left = x - b.width() / 2;
        if (i == 0)
            left = o.x();
        else if (i == 12)
            left = x - b.width() - 2;
        p.drawText(QPoint(left, o.y() - (o.y() - b.height()) / 2 - 2), label);
    }
    p.setPen(linePen);
    const QColor box = t.darkTheme ? QColor(40, 40, 40) : t.greyTheme ? QColor(119, 119, 119) : QColor(255, 255, 255);
    for (int d = 0; d < 7; ++d) {
        p.save();
        p.translate(o.x(), int(m_rowUnit * 4 * d + o.y()));
        const int bandH = int(3 * m_rowUnit);
        p.fillRect(QRect(0, 0, w - o.x() - 1, bandH - 1), box);
        // Solid lines mark the full hours and reach 3 pixels above the band; the dashed ones below
        // mark the half hours.
        for (int j = 1; j <= 23; ++j)
            p.drawLine(QPointF(m_colUnit * 2 * j, 3 * m_rowUnit), QPointF(m_colUnit * 2 * j, -3));
        QPen dash = p.pen();
        dash.setStyle(Qt::DashLine);
        p.setPen(dash);
        for (int j = 0; j <= 23; ++j)
            p.drawLine(QPointF(m_colUnit * (2 * j + 1), 3 * m_rowUnit), QPointF(m_colUnit * (2 * j + 1), 0));
        p.setPen(linePen);
        p.restore();
    }
}

void ydAttendanceScheduleFrame::paintEvent(QPaintEvent *)
{
    if (m_dirty || m_background.isNull()) {
        drawBackground();
        m_dirty = false;
    }
    // Painting on this copy detaches it from the cached background, so the grid is not redrawn for
    // each hover or drag step.
    QPixmap frame = m_background;
    QPainter p(&frame);
    p.setRenderHint(QPainter::Antialiasing);
    const QPoint o = chartOrigin();
    const float F = m_colUnit, u = m_rowUnit;
    // Only the outer ends of the first and last enabled grades are rounded; inner borders stay
    // straight. first stays 0 when no grade is on, which skips the loop below.
    int first = 0, last = 0;
    for (int g = 1; g <= 3; ++g)
        if (m_grade[g - 1]) {
            if (!first)
                first = g;
            last = g;
        }
    m_handles.clear();
    const bool dark = wTheme().darkTheme;
    for (int d = 0; d < 7; ++d) {
        const int bandY = int(u * 4 * d + o.y());
        p.save();
        p.translate(o.x(), bandY);
        p.setPen(Qt::NoPen);
        for (int g = 1; first && g <= 3; ++g) {
            const int s = boundary(d, g - 1), e = boundary(d, g);
            if (s == e || !m_grade[g - 1])
                continue;
            p.setBrush(gradeColor(g));
            float left = s * F, right = e * F;
            if (g == first) {
                // The bar starts half a cell in and the ellipse fills that half. A single enabled
                // grade of one cell therefore has a bar of width zero and shows as the ellipse
                // alone.
                left += F / 2;
                p.drawEllipse(QPointF(s * F + F / 2, 1.5 * u), F / 2, u / 2 + 2);
            }
            if (g == last) {
                right -= F / 2;
                p.drawEllipse(QPointF(e * F - F / 2, 1.5 * u), F / 2, u / 2 + 2);
            }
            p.drawRect(QRectF(left, u - 2, right - left, u + 4));
        }
        p.setBrush(Qt::white);
        for (int k = 0; k < 4; ++k) {
            const int index = 4 * d + k;
            const float x = boundary(d, k) * F;
            p.setPen(index == m_hovered ? QColor(255, 0, 0) : dark ? QColor(Qt::white) : QColor(Qt::black));
            p.drawEllipse(QPointF(x, 2), 2, 2);
            p.drawEllipse(QPointF(x, 3 * u - 2), 2, 2);
            p.drawLine(QPointF(x, 6), QPointF(x, 3 * u - 6));
            // Stored in widget coordinates, although the painter is shifted to the band, because
            // the mouse methods compare them with event positions.
            m_handles.insert(index, QPoint(int(x + o.x()), int(0.25 * u + bandY)));
        }
        p.restore();
    }
    // The painter on the pixmap must be finished before the pixmap is drawn onto the widget.
    p.end();
    QPainter(this).drawPixmap(0, 0, frame);
}

// Tests a strip 6 pixels wide around each handle. Where handles are stacked, the search order
// decides which one is returned: from index 27 down, or from 0 up.
int ydAttendanceScheduleFrame::hitHandle(const QPoint &pos, bool lowestFirst) const
{
    for (int n = 0; n < 28; ++n) {
        const int i = lowestFirst ? n : 27 - n;
        const QPoint h = m_handles.value(i);
        if (QRect(h.x() - 3, h.y(), 6, int(2.5 * m_rowUnit)).contains(pos))
            return i;
    }
    return -1;
}

void ydAttendanceScheduleFrame::restoreSizeCursor()
{
    if (!m_ownsCursor)
        return;
    m_ownsCursor = false;
    // The override cursor is a stack shared by the whole application. It is popped only if this
    // frame pushed one and the top still has the resize shape, so another cursor set meanwhile is
    // not removed.
    if (QCursor *c = QGuiApplication::overrideCursor(); c && c->shape() == Qt::SizeHorCursor)
        QGuiApplication::restoreOverrideCursor();
}

void ydAttendanceScheduleFrame::leaveEvent(QEvent *e)
{
    // The handles of the day's end sit on the right edge: leaving over one
    // must not keep the resize cursor over the whole program.
    if (!m_pressing) {
        restoreSizeCursor();
        if (m_hovered >= 0) {
            m_hovered = -1;
            update();
        }
    }
    QFrame::leaveEvent(e);
}

void ydAttendanceScheduleFrame::mousePressEvent(QMouseEvent *e)
{
    m_pressing = true;
    e->accept();
}

void ydAttendanceScheduleFrame::mouseMoveEvent(QMouseEvent *e)
{
    e->accept();
    if (!m_pressing) {
        const int old = m_hovered;
        // Highest first, so that from a stack at the day's start the last boundary is taken, which
        // has room to move right.
        m_hovered = hitHandle(e->pos(), false);
        // Of handles stacked at the day's end the lowest is taken, so the
        // stack can be pulled apart to the left.
        if (m_hovered >= 0 && m_rule[m_hovered] == kCells)
            m_hovered = hitHandle(e->pos(), true);
        if (m_hovered >= 0) {
            if (!m_ownsCursor) {
                QGuiApplication::setOverrideCursor(Qt::SizeHorCursor);
                m_ownsCursor = true;
            }
        } else {
            restoreSizeCursor();
        }
        if (old != m_hovered)
            update();
        return;
    }
    if (m_hovered >= 0)
        dragHandle(m_hovered, e->pos());
}

void ydAttendanceScheduleFrame::dragHandle(int index, const QPoint &pos)
{
    const int hx = m_handles.value(index).x();
    // Nothing happens until the mouse is a full cell away from the handle as last painted. Each
    // event then moves the boundary by one cell, and the repaint brings the handle closer for the
    // next comparison.
    if (qAbs(pos.x() - hx) < m_colUnit)
        return;
    const int day = index / 4, k = index % 4;
    int *t = &m_rule[4 * day];
    const int candidate = t[k] + (pos.x() - hx < 1 ? -1 : 1);
    const bool g1 = m_grade[0], g2 = m_grade[1], g3 = m_grade[2];
    int lower = 0, upper = kCells;
    // The limits come from the nearest boundary that belongs to an enabled grade, since those of
    // disabled grades move along. With 4,4,8,16 and only grade 1 off, handle 0 can go up to 8, not
    // just to 4.
    switch (k) {
    case 0:
        upper = g1 ? t[1] : g2 ? t[2] : g3 ? t[3] : kCells;
        break;
    case 1:
        lower = g1 ? t[0] : 0;
        upper = g2 ? t[2] : g3 ? t[3] : kCells;
        break;
    case 2:
        lower = g2 ? t[1] : g1 ? t[0] : 0;
        upper = g3 ? t[3] : kCells;
        break;
    default:
        lower = g3 ? t[2] : g2 ? t[1] : g1 ? t[0] : 0;
        break;
    }
    // Equality is allowed, so a grade can be dragged down to zero length but its ends cannot
    // cross.
    if (candidate < lower || candidate > upper)
        return;
    t[k] = candidate;
    // Boundaries of switched-off grades beside it follow it.
    switch (k) {
    // In the example above, one step to the right gives 5,5,8,16: boundary 1 follows so that the
    // disabled grade 1 stays empty.
    case 0:
        if (!g1) {
            t[1] = candidate;
            if (!g2) {
                t[2] = candidate;
                if (!g3)
                    t[3] = candidate;
            }
        }
        break;
    case 1:
        if (!g1)
            t[0] = candidate;
        if (!g2) {
            t[2] = candidate;
            if (!g3)
                t[3] = candidate;
        }
        break;
    case 2:
        if (!g3)
            t[3] = candidate;
        if (!g2) {
            t[1] = candidate;
            if (!g1)
                t[0] = candidate;
        }
        break;
    default:
        if (!g3) {
            t[2] = candidate;
            if (!g2) {
                t[1] = candidate;
                if (!g1)
                    t[0] = candidate;
            }
        }
        break;
    }
    update();
}

void ydAttendanceScheduleFrame::mouseReleaseEvent(QMouseEvent *e)
{
    e->accept();
    m_pressing = false;
    if (m_hovered < 0)
        return;
    // Still over the same handle: the hover and the resize cursor stay, ready for another drag.
    if (hitHandle(e->pos(), false) == m_hovered)
        return;
    m_hovered = -1;
    restoreSizeCursor();
    update();
}
