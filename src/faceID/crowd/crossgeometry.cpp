#include "crossgeometry.h"

#include <cmath>

namespace crossgeometry {

namespace {

// Whether the line through a and c strictly separates b and d.
bool separates(QPoint a, QPoint c, QPoint b, QPoint d)
{
    if (a.x() != c.x()) {
        const double dx = double(c.x() - a.x());
        const double s = double(c.y() - a.y()) / dx;
        // Products of coordinates stay 32-bit, as the device computes them.
        const double i = double(a.y() * c.x() - a.x() * c.y()) / dx;
        const double yb = s * b.x() + i;
        const double yd = s * d.x() + i;
        if (b.y() >= yb && d.y() >= yd)
            return false;
        if (b.y() <= yb && d.y() <= yd)
            return false;
        return true;
    }
    return (b.x() < a.x() && a.x() < d.x()) || (d.x() < a.x() && a.x() < b.x());
}

float lineAngle(QPoint p1, QPoint p2)
{
    if (p1.x() == p2.x())
        return 1.57075f;
    if (p1.y() == p2.y())
        return 0.0f;
    return std::atan(float(p1.y() - p2.y()) / float(p1.x() - p2.x()));
}

QPoint midpoint(QPoint p1, QPoint p2) { return QPoint((p1.x() + p2.x()) / 2, (p1.y() + p2.y()) / 2); }

} // namespace

bool isConvexQuadrilateral(QPoint p1, QPoint p2, QPoint p3, QPoint p4)
{
    return separates(p1, p3, p2, p4) && separates(p2, p4, p1, p3);
}

QPoint toLineFrame(QPoint p1, QPoint p2, QPoint q)
{
    const float theta = lineAngle(p1, p2);
    const QPoint m = midpoint(p1, p2);
    const float c = std::cos(-theta);
    const float s = std::sin(-theta);
    const int mx = int(c * m.x() - s * m.y());
    const int my = int(s * m.x() + c * m.y());
    return QPoint(int(c * q.x() - s * q.y() - float(mx)), int(s * q.x() + c * q.y() - float(my)));
}

QPoint fromLineFrame(QPoint p1, QPoint p2, QPoint q)
{
    const float theta = lineAngle(p1, p2);
    const QPoint m = midpoint(p1, p2);
    const float c = std::cos(theta);
    const float s = std::sin(theta);
    return QPoint(int(q.x() * c - q.y() * s + float(m.x())), int(q.x() * s + q.y() * c + float(m.y())));
}

bool isPointInQuad(QPoint p, QPoint q1, QPoint q2, QPoint q3, QPoint q4)
{
    const QPoint q[5] = {q1, q2, q3, q4, q1};
    int crossings = 0;
    for (int i = 0; i < 4; ++i) {
        const QPoint a = q[i], b = q[i + 1];
        if (a.y() == b.y())
            continue;
        if (p.y() < qMin(a.y(), b.y()) || p.y() > qMax(a.y(), b.y()))
            continue;
        const double x = double(b.x() - a.x()) * double(p.y() - a.y()) / double(b.y() - a.y()) + a.x();
        if (x > p.x())
            ++crossings;
    }
    return crossings % 2 == 1;
}

QPoint rotateAround(QPoint a, QPoint b, double degrees)
{
    const double phi = degrees * 3.1415 / 180.0;
    const double dx = a.x() - b.x(), dy = a.y() - b.y();
    return QPoint(int(dx * std::cos(phi) + dy * std::sin(phi) + b.x()),
                  int(-dx * std::sin(phi) + dy * std::cos(phi) + b.y()));
}

} // namespace crossgeometry
