#pragma once
// The row buttons of item delegates: a delegate keeps one hidden button per
// kind of row button as the template of its look, and paints that button's
// face into each cell that shows one.

class QPainter;
class QStyleOptionButton;
class QWidget;

// Paints `button`'s face with `option` (its rect and state) through the
// button's own style, so that the pictures of its style sheet are drawn.
// A button that is never shown is never polished, and until it is its style
// sheet does not reach the painting: the face would be blank. The button is
// polished here (once; later calls find it polished).
void paintRowButton(QPainter *painter, QWidget *button, const QStyleOptionButton &option);
