#pragma once
// The live views' share of the saved window arrangement: each live view page
// writes its video wall (layout, page of cells, enlarged cell, full screen
// and the channel of each open cell) into its view record when the program
// closes, and a live view made at the next start takes it back.

#include "window_status.h"

class QWidget;
class YdWindBase;

namespace yd::shell {

// Fills `status` from the live view `page` (a page that is no live view
// leaves it as it is), then closes the view's detached full-screen wall.
void saveLiveViewState(QWidget *page, MainViewStatus *status);

// Makes a live view page with `window` as parent and hands it the first
// video-wall record of `view`, which it opens once it is shown and the
// channels' devices are online.
QWidget *makeRestoredLiveView(YdWindBase *window, const ViewStatus &view);

} // namespace yd::shell
