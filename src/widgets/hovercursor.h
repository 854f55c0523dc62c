#pragma once
// The pointing hand the table delegates show over their row buttons. It is
// the application's override cursor, as a delegate has no widget of its own;
// the widget it was shown over takes it back when the mouse leaves it or it
// hides, so a quick move off the table does not leave the hand over the
// whole program.

class QWidget;

namespace hovercursor {

// Shows the pointing hand while the mouse is over `over` (the view the
// delegate paints in; may be null, then only the next event takes it back).
void showHand(const QWidget *over);
// Takes back the hand shown by showHand, if it is shown; any other override
// cursor is left alone.
void hideHand();
bool handShown();

} // namespace hovercursor
