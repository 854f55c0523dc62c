#pragma once
// Item text that stays readable on whatever background the skin gives a
// view. Models may name a text colour meant for a light view (the tree's
// "#000000"); on a dark skin that text would vanish, so the delegates check
// the colour against the background the item is drawn on and fall back to
// the view's own text colour, or to black or white, when it is too faint.

#include <QColor>

class QStyleOptionViewItem;
class QWidget;

// Relative luminance of a colour (0 black .. 1 white), as contrast
// guidelines define it.
double relativeLuminance(const QColor &c);

// Contrast ratio of two colours, 1 (same) .. 21 (black on white).
double contrastRatio(const QColor &a, const QColor &b);

// The least contrast item text must have against its background.
constexpr double kMinTextContrast = 4.5;
// The least contrast of large text (18 points, or 14 points bold), whose
// strokes are wide enough to read at less.
constexpr double kMinLargeTextContrast = 3.0;
// The least contrast of what shows a control (a check box's box, a radio
// button's circle) against the ground around it.
constexpr double kMinControlContrast = 3.0;

// `wanted` when it is readable on `background`; else `fallback` when that is;
// else whichever of black and white contrasts more.
QColor readableTextColour(const QColor &wanted, const QColor &background, const QColor &fallback);

// `wanted` made darker or lighter, its hue kept, just as far as it takes to
// reach `minimum` contrast against `ground`: an accent colour kept for text
// drawn in it, or for a band that white text is drawn on.
QColor shadeForContrast(const QColor &wanted, const QColor &ground, double minimum = kMinTextContrast);

// Adjusts the text colour of a prepared item option (after the delegate's
// initStyleOption) to the background it will be painted on: the item's own
// background brush, the selection colour, or the view's base colour.
void makeItemTextReadable(QStyleOptionViewItem *option);

// The colour a widget's own painting lies on: its background where it fills
// one, else that of the nearest parent that does (a transparent widget over
// the skin's ground lies on that ground).
QColor paintedGround(const QWidget *w);
