#pragma once
// The texts a widget paints, as its own paint event draws them: labels and
// buttons through the style, the cells of an item view through their
// delegates, a chart's value labels, the links of a rich text. Each comes
// with where it lands in the widget (after the painter's transform and
// clip), its pen and its font, so that the walk can read it on the grabbed
// window whatever drew it.

#include <QColor>
#include <QFont>
#include <QList>
#include <QRect>
#include <QString>

class QWidget;

namespace walk {

struct PaintedText {
    QString text;
    QRect rect;     // in the widget's coordinates, cut to the painter's clip
    QRect whole;    // where the whole text would lie, before any clip
    QColor pen;
    QFont font;
};

// The texts `w` itself paints (its children paint their own), from a paint
// event sent to it with its painting redirected to a recorder. Widgets that
// paint through a window of their own (video, GL) give none.
QList<PaintedText> paintedTexts(QWidget *w);

// True for a text large enough to read at a lower contrast: 18 points, or
// 14 points bold (24 and about 19 pixels on a screen of 96 dots per inch).
bool isLargeText(const QFont &font);

} // namespace walk
