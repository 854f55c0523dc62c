#pragma once
// Item text that stays readable on whatever background the skin gives a
// view. Models may name a text colour meant for a light view (the tree's
// "#000000"); on a dark skin that text would vanish, so the delegates check
// the colour against the background the item is drawn on and fall back to
// the view's own text colour, or to black or white, when it is too faint.

#include <QColor>

class QStyleOptionViewItem;

// Relative luminance of a colour (0 black .. 1 white), as contrast
// guidelines define it.
double relativeLuminance(const QColor &c);

// Contrast ratio of two colours, 1 (same) .. 21 (black on white).
double contrastRatio(const QColor &a, const QColor &b);

// The least contrast item text must have against its background.
constexpr double kMinTextContrast = 4.5;

// `wanted` when it is readable on `background`; else `fallback` when that is;
// else whichever of black and white contrasts more.
QColor readableTextColour(const QColor &wanted, const QColor &background, const QColor &fallback);

// Adjusts the text colour of a prepared item option (after the delegate's
// initStyleOption) to the background it will be painted on: the item's own
// background brush, the selection colour, or the view's base colour.
void makeItemTextReadable(QStyleOptionViewItem *option);
