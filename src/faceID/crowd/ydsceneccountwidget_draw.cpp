// The picture side of the rule editor: the live picture with the counting
// line, its A and B sides, the direction arrow, the rule's number box and
// its area drawn over it, and the mouse edits of line and area. Every edit
// goes straight into the channel's rule in device coordinates.
#include "ydsceneccountwidget.h"

#include "crossgeometry.h"
#include "language_text.h"
#include "ydcombobox.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

using crossgeometry::fromLineFrame;
using crossgeometry::isPointInQuad;
using crossgeometry::rotateAround;
using crossgeometry::toLineFrame;

namespace {
constexpr int kNotConvexText = 1499;
// The row order is the corner order: drag modes 1 to 4 are row index plus one, and joining the
// rows in turn draws the area's outline. The first two rows also name the ends of the counting
// line.
const char *const kCornerKeys[4][2] = {{"x1", "y1"}, {"x2", "y2"}, {"x3", "y3"}, {"x4", "y4"}};

// A missing or non-numeric key reads as 0. A rule without a line therefore gives two equal ends
// and is not drawn, and one without an area looks like the all-zero, removed area.
QPoint devPoint(const QJsonObject &o, const char *x, const char *y)
{
    return QPoint(o.value(QLatin1String(x)).toInt(), o.value(QLatin1String(y)).toInt());
}

// Walks shape, "items", axis, "max" in the channel's range entry. A gap at any level yields 0,
// which editable() takes as "no usable range".
int rangeMax(const QJsonObject &ruleRange, const char *shape, const char *axis)
{
    return ruleRange.value(QLatin1String(shape)).toObject().value(QStringLiteral("items")).toObject()
        .value(QLatin1String(axis)).toObject().value(QStringLiteral("max")).toInt();
}

// A handle's 12 x 12 square around a point (x - 6 .. x + 5).
bool onHandle(QPoint p, QPoint c) { return p.x() >= c.x() - 6 && p.x() <= c.x() + 5 && p.y() >= c.y() - 6 && p.y() <= c.y() + 5; }

// The circle fills the same 12 x 12 square that onHandle tests, so what is seen is what can be
// grabbed. The brush is reset for the outlines that follow, but the pen stays black and 2 wide:
// set it again before drawing anything else.
void drawHandle(QPainter &p, QPoint c)
{
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(QColor(255, 0, 0));
    p.drawEllipse(c.x() - 6, c.y() - 6, 12, 12);
    p.setBrush(Qt::NoBrush);
}

// The differences are multiplied as doubles, so large device coordinates do not overflow int.
double lengthOf(QPoint a, QPoint b) { return std::sqrt(double(a.x() - b.x()) * (a.x() - b.x()) + double(a.y() - b.y()) * (a.y() - b.y())); }
} // namespace

// Returns a copy, empty when the channel has no rule. Changes to it take effect only through
// writeRule().
QJsonObject ydSceneCCountWidget::rule() const
{
    return m_settings.value(m_key).value(QStringLiteral("rule_info")).toJsonObject();
}

// operator[] would create an entry for an unknown key; the mouse handlers avoid that by calling
// editable() first.
void ydSceneCCountWidget::writeRule(const QJsonObject &r)
{
    m_settings[m_key].insert(QStringLiteral("rule_info"), r);
}

// Tells whether the channel has both settings and ranges, and hands out the largest device
// coordinates of line and area. The callers divide by these values, so none may be used after a
// false return.
bool ydSceneCCountWidget::editable(int *lmx, int *lmy, int *amx, int *amy) const
{
    if (!m_settings.contains(m_key) || !m_ranges.contains(m_key))
        return false;
    const QJsonObject rr = m_ranges.value(m_key).value(QStringLiteral("rule_info"));
    *lmx = rangeMax(rr, "rule_line", "x1");
    *lmy = rangeMax(rr, "rule_line", "y1");
    *amx = rangeMax(rr, "rule_rect", "x1");
    *amy = rangeMax(rr, "rule_rect", "y1");
    return *lmx > 0 && *lmy > 0 && *amx > 0 && *amy > 0;
}

// Puts the picture area 10 pixels right of the type box and fills it with grey until a picture
// arrives. A type box at x 120 and 150 wide gives an origin of 280 and a hint 270 wide.
void ydSceneCCountWidget::placePictureArea()
{
    const QWidget *type = m_form.m_CombCCtype;
    const int x = type->x() + type->width() + 10;
    // Paint and press both call this, so without the early return each repaint would wipe the live
    // picture with grey.
    if (x == m_origin.x() && !m_picture.isNull())
        return;
    m_origin = QPoint(x, 0);
    // A width of at least 1 keeps the pixmap valid when the form takes up the whole widget; the
    // mouse code divides by this width.
    QPixmap grey(qMax(1, width() - x), height());
    grey.fill(Qt::gray);
    m_picture = grey;
    m_areaW.store(m_picture.width());
    m_areaH.store(m_picture.height());
    m_form.m_labHint->setFixedWidth(qMax(0, x - 10));
}

// Draws from the stored rule each time, converting device coordinates to pixels, so the mouse
// handlers need only change the rule and call update(). It also sets m_ruleShown and m_labelBox,
// on which the next mouse press relies.
void ydSceneCCountWidget::paintEvent(QPaintEvent *)
{
    placePictureArea();
    const int W = m_picture.width(), H = m_picture.height();
    QPainter p(this);
    p.setFont(QFont(QStringLiteral("Arial"), 12));
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // From here on coordinates are relative to the picture, as in the mouse handlers, which
    // subtract m_origin. The clip keeps the rule from being drawn over the form.
    p.translate(m_origin);
    p.setClipRect(0, 0, W, H);
    p.drawPixmap(0, 0, m_picture);
    int lmx, lmy, amx, amy;
    if (!editable(&lmx, &lmy, &amx, &amy))
        return;
    const QJsonObject r = rule();
    const QJsonObject line = r.value(QStringLiteral("rule_line")).toObject();
    const QJsonObject rect = r.value(QStringLiteral("rule_rect")).toObject();
    const QString direction = r.value(QStringLiteral("rule_type")).toString();
    const QPoint d1 = devPoint(line, "x1", "y1"), d2 = devPoint(line, "x2", "y2");
    if (d1 == d2)
        return;
    // Device to pixel, rounded towards zero: with a picture 800 wide and a maximum of 10000, x1 =
    // 2500 lands on pixel 200.
    const QPoint P1(W * d1.x() / lmx, H * d1.y() / lmy), P2(W * d2.x() / lmx, H * d2.y() / lmy);
    const QColor ruleColour = m_selected ? QColor(255, 0, 0) : QColor(255, 255, 0);
    p.setPen(QPen(ruleColour, 1));
    p.drawLine(P1, P2);
    if (m_selected) {
        drawHandle(p, P1);
        drawHandle(p, P2);
    }
    // Sides: B always on the upper side of the line on screen (the right
    // side of a vertical line), whichever end was drawn first.
    const QPoint M((P1.x() + P2.x()) / 2, (P1.y() + P2.y()) / 2);
    QPoint A, B;
    if (P1.x() == P2.x()) {
        B = QPoint(M.x() + 30, M.y());
        A = QPoint(M.x() - 30, M.y());
    } else if (P1.y() == P2.y()) {
        B = QPoint(M.x(), M.y() - 30);
        A = QPoint(M.x(), M.y() + 30);
    } else {
        // U and V lie 30 pixels from the middle, on either side of the line. For P1 (100,100) and
        // P2 (200,200) the angle is -135 degrees, U is (128,171) and V is (171,128); P1 is the
        // left end, so B takes V, the upper one.
        const float a = std::atan2(float(P1.y() - P2.y()), float(P1.x() - P2.x()));
        const QPoint U(int(M.x() + 30 * std::sin(a)), int(M.y() - 30 * std::cos(a)));
        const QPoint V(int(M.x() - 30 * std::sin(a)), int(M.y() + 30 * std::cos(a)));
        if (P1.x() < P2.x()) {
            B = V;
            A = U;
        } else {
            B = U;
            A = V;
        }
    }
    p.setPen(QPen(QColor(255, 255, 0), 1));
    p.drawText(A + QPoint(1, 1), QStringLiteral("A"));
    p.drawText(B + QPoint(1, 1), QStringLiteral("B"));
    p.setPen(QPen(QColor(80, 241, 241), 1));
    QPoint tip;
    if (direction == QLatin1String("A->B"))
        tip = B;
    else if (direction == QLatin1String("B->A"))
        tip = A;
    if (direction == QLatin1String("A->B") || direction == QLatin1String("B->A")) {
        p.drawLine(M, tip);
        // The arrow head starts from a point seven eighths of the way to the tip, turned about the
        // tip to both sides. From M (150,150) to a tip at (150,120) that point is (150,123).
        const QPoint base(int(M.x() + (tip.x() - M.x()) * 7 * 0.125), int(M.y() + (tip.y() - M.y()) * 7 * 0.125));
        p.drawLine(tip, rotateAround(base, tip, 45));
        p.drawLine(tip, rotateAround(base, tip, 315));
    }
    // While a new line is being pulled out, the number box and area are left out: the area is
    // worked out only on release.
    if (m_drawing)
        return;
    // Set only once a finished line has been painted. From then on a press selects or drags the
    // rule instead of starting a new line.
    m_ruleShown = true;
    // The box opens towards the middle of the picture so that it stays visible near an edge. With
    // W = 800 and P1.x() = 700 it spans 683 to 700.
    const bool left = P1.x() < W / 2, top = P1.y() < H / 2;
    p.setPen(QPen(QColor(255, 0, 0), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(P1.x(), P1.y(), left ? 17 : -17, top ? 17 : -17);
    // The same box as drawn above, but with a positive size: a QRect with negative width counts as
    // empty, and the press handler skips an empty box.
    m_labelBox = QRect(left ? P1.x() : P1.x() - 17, top ? P1.y() : P1.y() - 17, 17, 17);
    p.setBrush(Qt::white);
    p.drawEllipse(left ? P1.x() + 17 : P1.x() - 17, P1.y(), left ? 16 : -16, top ? 16 : -16);
    p.setBrush(Qt::NoBrush);
    p.drawText(left ? P1.x() + 21 : P1.x() - 30, top ? P1.y() + 14 : P1.y() - 3, QStringLiteral("1"));
    if (m_selected) {
        const int x = m_labelBox.x(), y = m_labelBox.y();
        p.setPen(QPen(QColor(255, 255, 0), 2));
        p.drawLine(x + 2, y + 8, x + 8, y + 14);
        p.drawLine(x + 8, y + 14, x + 14, y + 2);
    }
    QPoint C[4], D[4];
    for (int k = 0; k < 4; ++k) {
        D[k] = devPoint(rect, kCornerKeys[k][0], kCornerKeys[k][1]);
        // Corners are scaled by the area's own maxima, which the recorder gives separately from
        // the line's.
        C[k] = QPoint(W * D[k].x() / amx, H * D[k].y() / amy);
    }
    p.setPen(QPen(ruleColour, 1));
    for (int k = 0; k < 4; ++k)
        p.drawLine(C[k], C[(k + 1) % 4]);
    if (m_selected)
        for (const QPoint &c : C)
            drawHandle(p, c);
    // An area the recorder would not count with is said so on the picture.
    const bool zero = D[0].isNull() && D[1].isNull() && D[2].isNull() && D[3].isNull();
    // Tested on device coordinates, so rounding to pixels cannot change the verdict. The all-zero,
    // removed area gets no warning.
    m_areaWarning = !zero && !crossgeometry::isConvexQuadrilateral(D[0], D[1], D[2], D[3]) ? languageText(kNotConvexText) : QString();
    if (!m_areaWarning.isEmpty()) {
        p.setPen(Qt::black);
        p.drawText(QRect(0, H - 40, W, 30), Qt::AlignCenter, m_areaWarning);
    }
}

// Decides what the following moves will do and records it in m_dragMode; no coordinate changes
// here. Presses outside the picture, or without settings and ranges, are ignored.
void ydSceneCCountWidget::mousePressEvent(QMouseEvent *event)
{
    placePictureArea();
    const int W = m_picture.width(), H = m_picture.height();
    const QPoint p = event->pos() - m_origin;
    int lmx, lmy, amx, amy;
    if (p.x() < 0 || p.x() > W || p.y() < 0 || p.y() > H || !editable(&lmx, &lmy, &amx, &amy))
        return;
    QJsonObject r = rule();
    if (m_ruleShown) {
        // Tested before the handles because the box has its corner at P1 and covers part of that
        // handle; there a press toggles the selection and does not start a drag.
        if (!m_labelBox.isEmpty() && p.x() >= m_labelBox.left() && p.x() <= m_labelBox.left() + m_labelBox.width() &&
            p.y() >= m_labelBox.top() && p.y() <= m_labelBox.top() + m_labelBox.height()) {
            m_selected = !m_selected;
            update();
            return;
        }
        if (m_selected) {
            const QJsonObject line = r.value(QStringLiteral("rule_line")).toObject();
            const QJsonObject rect = r.value(QStringLiteral("rule_rect")).toObject();
            const QPoint d1 = devPoint(line, "x1", "y1"), d2 = devPoint(line, "x2", "y2");
            const QPoint P1(W * d1.x() / lmx, H * d1.y() / lmy), P2(W * d2.x() / lmx, H * d2.y() / lmy);
            QPoint C[4];
            for (int k = 0; k < 4; ++k) {
                const QPoint d = devPoint(rect, kCornerKeys[k][0], kCornerKeys[k][1]);
                C[k] = QPoint(W * d.x() / amx, H * d.y() / amy);
            }
            // The first hit wins: area corners, then the line's ends, then the line or the inside
            // of the area. Small targets must come first, or a corner lying in the area would move
            // everything.
            int mode = NoDrag;
            for (int k = 0; k < 4 && mode == NoDrag; ++k)
                if (onHandle(p, C[k]))
                    mode = k + 1;
            if (mode == NoDrag && onHandle(p, P1))
                mode = LinePoint1;
            if (mode == NoDrag && onHandle(p, P2))
                mode = LinePoint2;
            if (mode == NoDrag) {
                // The line is widened by 7 pixels each way to make it easy to hit. A flat line
                // must be widened vertically, since shifting it sideways would leave a band with
                // no height.
                const bool steep = qAbs(P1.y() - P2.y()) >= 6;
                const bool inBand =
                    steep ? isPointInQuad(p, P1 - QPoint(7, 0), P2 - QPoint(7, 0), P2 + QPoint(7, 0), P1 + QPoint(7, 0))
                          : isPointInQuad(p, P1 - QPoint(0, 7), P2 - QPoint(0, 7), P2 + QPoint(0, 7), P1 + QPoint(0, 7));
                if (inBand || isPointInQuad(p, C[0], C[1], C[2], C[3]))
                    mode = MoveAll;
            }
            // A press that hits nothing stores NoDrag, so the moves after it change no
            // coordinates.
            m_dragMode = mode;
            if (mode != NoDrag)
                m_pressPoint = m_lastPoint = p;
        }
    } else {
        m_drawing = true;
        m_dragMode = NewLine;
        m_pressPoint = m_lastPoint = p;
    }
    writeRule(r);
    update();
    event->accept();
}

// Applies one step of the current drag to a copy of the rule. A step that breaks a limit is
// refused whole, leaving line and area as they were.
void ydSceneCCountWidget::mouseMoveEvent(QMouseEvent *event)
{
    const int W = m_picture.width(), H = m_picture.height();
    const QPoint p = event->pos() - m_origin;
    if (p.x() < 0 || p.x() > W || p.y() < 0 || p.y() > H)
        return;
    m_currentPoint = p;
    // m_lastPoint is kept on this return, so slow movement adds up: two moves of 3 pixels the same
    // way count as one step of 6.
    if (qAbs(p.x() - m_lastPoint.x()) < 4 && qAbs(p.y() - m_lastPoint.y()) < 4)
        return;
    int lmx, lmy, amx, amy;
    if (!editable(&lmx, &lmy, &amx, &amy))
        return;
    const int dx = p.x() - m_lastPoint.x(), dy = p.y() - m_lastPoint.y();
    QJsonObject r = rule();
    QJsonObject line = r.value(QStringLiteral("rule_line")).toObject();
    QJsonObject rect = r.value(QStringLiteral("rule_rect")).toObject();
    const QPoint d1 = devPoint(line, "x1", "y1"), d2 = devPoint(line, "x2", "y2");
    const double L = lengthOf(d1, d2);
    // An all-zero area is the removed one: it stays removed while the line
    // moves, rather than turning into four equal corners that the recorder
    // would refuse and the operator never drew.
    bool areaRemoved = true;
    for (const auto &key : kCornerKeys)
        if (rect.value(QLatin1String(key[0])).toInt() != 0 || rect.value(QLatin1String(key[1])).toInt() != 0)
            areaRemoved = false;
    // Pixel test for a device point, optionally shifted by a pixel offset. It starts at 1, so a
    // point on the left or top edge is refused.
    auto inPicture = [W, H, amx, amy](QPoint d, int ox = 0, int oy = 0) {
        const int x = W * d.x() / amx + ox, y = H * d.y() / amy + oy;
        return x >= 1 && x <= W && y >= 1 && y <= H;
    };
    if (m_dragMode == NewLine) {
        // Both ends are worked out afresh from the press point and the pointer, so rounding does
        // not build up. Pixel 200 of 800 with a maximum of 10000 gives 2500.
        line.insert(QStringLiteral("x1"), lmx * m_pressPoint.x() / W);
        line.insert(QStringLiteral("y1"), lmy * m_pressPoint.y() / H);
        line.insert(QStringLiteral("x2"), lmx * p.x() / W);
        line.insert(QStringLiteral("y2"), lmy * p.y() / H);
    } else if (m_dragMode >= 1 && m_dragMode <= 4) {
        const int k = m_dragMode;
        const QPoint N(amx * p.x() / W, amy * p.y() / H);
        // The corner is judged relative to the line: x along it, y across it. Each corner must
        // keep to its own quarter, at least 50 units from both axes and no farther along than half
        // the line. With L = 1000, corner 1 may go to (300,120) but not to (40,120) or (520,120).
        const QPoint q = toLineFrame(d1, d2, N);
        const int half = int(L * 0.5);
        bool ok = false;
        switch (k) {
        case 1: ok = q.x() >= 50 && q.y() >= 50 && q.x() <= half; break;
        case 2: ok = q.x() <= -50 && q.y() >= 50 && q.x() >= -half; break;
        case 3: ok = q.x() <= -50 && q.y() <= -50 && q.x() >= -half; break;
        default: ok = q.x() >= 50 && q.y() <= -50 && q.x() <= half; break;
        }
        if (ok) {
            // The offset is kept along with the coordinates, because dragging an end of the line
            // rebuilds the area from these offsets.
            m_corner[k - 1] = q;
            rect.insert(QLatin1String(kCornerKeys[k - 1][0]), N.x());
            rect.insert(QLatin1String(kCornerKeys[k - 1][1]), N.y());
        }
    } else if (m_dragMode == MoveAll) {
        bool ok = inPicture(d1, dx, dy) && inPicture(d2, dx, dy);
        for (int k = 0; k < 4 && ok && !areaRemoved; ++k)
            ok = inPicture(devPoint(rect, kCornerKeys[k][0], kCornerKeys[k][1]), dx, dy);
        if (ok) {
            // Corners and ends get the same device step, so the shape is kept and the offsets in
            // m_corner, being relative to the line, need no change.
            const int ex = amx * dx / W, ey = amy * dy / H;
            for (int k = 0; k < 4 && !areaRemoved; ++k) {
                rect.insert(QLatin1String(kCornerKeys[k][0]), rect.value(QLatin1String(kCornerKeys[k][0])).toInt() + ex);
                rect.insert(QLatin1String(kCornerKeys[k][1]), rect.value(QLatin1String(kCornerKeys[k][1])).toInt() + ey);
            }
            for (int k = 0; k < 2; ++k) {
                line.insert(QLatin1String(kCornerKeys[k][0]), line.value(QLatin1String(kCornerKeys[k][0])).toInt() + ex);
                line.insert(QLatin1String(kCornerKeys[k][1]), line.value(QLatin1String(kCornerKeys[k][1])).toInt() + ey);
            }
        }
    } else if (m_dragMode == LinePoint1 || m_dragMode == LinePoint2) {
        const QPoint step(amx * dx / W, amy * dy / H);
        const QPoint n1 = m_dragMode == LinePoint1 ? d1 + step : d1;
        const QPoint n2 = m_dragMode == LinePoint2 ? d2 + step : d2;
        // The line may not become shorter than 200 units, the limit used on release, nor so short
        // that a corner reaches past its end. A corner offset of 375 needs a line of at least 750.
        const double half = lengthOf(n1, n2) * 0.5;
        bool ok = half >= 100;
        for (int k = 0; k < 4 && ok; ++k)
            ok = half >= qAbs(m_corner[k].x());
        QPoint corners[4];
        for (int k = 0; k < 4 && ok && !areaRemoved; ++k) {
            // Rebuilt from the stored offsets, the area turns and moves with the line. All four
            // corners are checked before anything is written.
            corners[k] = fromLineFrame(n1, n2, m_corner[k]);
            ok = inPicture(corners[k]);
        }
        if (ok) {
            line.insert(QStringLiteral("x1"), n1.x());
            line.insert(QStringLiteral("y1"), n1.y());
            line.insert(QStringLiteral("x2"), n2.x());
            line.insert(QStringLiteral("y2"), n2.y());
            for (int k = 0; k < 4 && !areaRemoved; ++k) {
                rect.insert(QLatin1String(kCornerKeys[k][0]), corners[k].x());
                rect.insert(QLatin1String(kCornerKeys[k][1]), corners[k].y());
            }
        }
    }
    r.insert(QStringLiteral("rule_line"), line);
    r.insert(QStringLiteral("rule_rect"), rect);
    writeRule(r);
    // Moves on even after a refused step, so the next step is measured from where the pointer is
    // now.
    m_lastPoint = m_currentPoint;
    update();
    event->accept();
}

// Finishes a new line by giving it a default area, or drops it. Other drags have already written
// their result during the moves and only have their state cleared here.
void ydSceneCCountWidget::mouseReleaseEvent(QMouseEvent *event)
{
    int lmx, lmy, amx, amy;
    if (m_dragMode == NewLine && editable(&lmx, &lmy, &amx, &amy)) {
        const int W = m_picture.width(), H = m_picture.height();
        QJsonObject r = rule();
        const QJsonObject line = r.value(QStringLiteral("rule_line")).toObject();
        const QPoint d1 = devPoint(line, "x1", "y1"), d2 = devPoint(line, "x2", "y2");
        // A click without a real move leaves the stored ends as they were; if these coincide, L is
        // 0 and the line is dropped below.
        const double L = lengthOf(d1, d2);
        // The default area covers three quarters of the line's length and 75 units to each side. L
        // = 1000 gives corners at 375 along; the shortest accepted line, 200, gives 75, still
        // above the 50 that corner dragging demands.
        const int along = int(0.375 * L);
        m_corner[0] = QPoint(along, 75);
        m_corner[1] = QPoint(-along, 75);
        m_corner[2] = QPoint(-along, -75);
        m_corner[3] = QPoint(along, -75);
        QPoint corners[4];
        bool inside = true;
        for (int k = 0; k < 4; ++k) {
            corners[k] = fromLineFrame(d1, d2, m_corner[k]);
            const int x = W * corners[k].x() / amx, y = H * corners[k].y() / amy;
            if (x < 1 || x > W || y < 1 || y > H)
                inside = false;
        }
        const bool touchesZero = d1.x() == 0 || d1.y() == 0 || d2.x() == 0 || d2.y() == 0;
        // r was copied before removeRule() runs, so it is written back only in the other branch;
        // otherwise the old copy would overwrite the removal.
        if (L < 200 || !inside || touchesZero) {
            removeRule();
        } else {
            QJsonObject rect = r.value(QStringLiteral("rule_rect")).toObject();
            for (int k = 0; k < 4; ++k) {
                rect.insert(QLatin1String(kCornerKeys[k][0]), corners[k].x());
                rect.insert(QLatin1String(kCornerKeys[k][1]), corners[k].y());
            }
            r.insert(QStringLiteral("rule_rect"), rect);
            writeRule(r);
        }
    }
    // Must be cleared before the repaint, which otherwise stops short of the number box and area
    // and does not set m_ruleShown.
    m_drawing = false;
    m_dragMode = NoDrag;
    update();
    event->accept();
}
