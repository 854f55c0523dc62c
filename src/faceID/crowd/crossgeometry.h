#pragma once
// The plane geometry of a cross-counting rule: the counting line, its
// four-cornered area, and the frame of the line in which the area's corners
// are kept (x along the line from its midpoint, y across it). Integer points
// throughout, truncating as the recorder's own tools do, so that a rule
// drawn here lands on the same device coordinates.

#include <QPoint>

namespace crossgeometry {

// True when the diagonal p1-p3 strictly separates p2 and p4 and the diagonal
// p2-p4 strictly separates p1 and p3: concave, self-intersecting and
// degenerate areas (the all-zero area among them) are not convex.
bool isConvexQuadrilateral(QPoint p1, QPoint p2, QPoint p3, QPoint p4);

// q in the frame of the line p1-p2, and back.
QPoint toLineFrame(QPoint p1, QPoint p2, QPoint q);
QPoint fromLineFrame(QPoint p1, QPoint p2, QPoint q);

// Even-odd test of p against the polygon q1..q4 (horizontal edges skipped).
bool isPointInQuad(QPoint p, QPoint q1, QPoint q2, QPoint q3, QPoint q4);

// a rotated about b by `degrees` (counter-clockwise on screen for positive).
QPoint rotateAround(QPoint a, QPoint b, double degrees);

} // namespace crossgeometry
