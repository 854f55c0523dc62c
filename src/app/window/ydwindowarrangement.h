#pragma once
// The arrangement of the program's windows across runs: which windows exist,
// where they are, and which live views each shows. The main window gathers it
// when it closes and rebuilds it at start-up; the live views themselves fill
// and read their own layout records.

#include "window_status.h"

#include <functional>

class QWidget;
class YdWindBase;

// One record per window, the main window first and then its secondary
// windows in list order; one view record per live view of the page list,
// attached to the window that shows it. `fillLiveView` lets a live view write
// its layout and cells. In device-login mode no view is gathered.
WindowStatusList captureWindowArrangement(YdWindBase *main,
                                          const std::function<void(QWidget *liveView, MainViewStatus *status)> &fillLiveView = {});

// Puts `window` where `saved` says: on the screen that holds the saved corner
// (else the primary screen); maximised when it was, or when too little of it
// would be visible; centred with the saved size when it lies off every screen.
void applySavedGeometry(YdWindBase *window, const WindowStatus &saved);

// Rebuilds a saved arrangement around `main`: its own record places it, every
// other record becomes a secondary window; each saved live view is made by
// `makeLiveView` (with its window as parent, restoring its own cells from the
// view record) and opened there as a tab. Without records the main window is
// maximised. Returns true when a live view was made.
bool restoreWindowArrangement(YdWindBase *main, const WindowStatusList &saved,
                              const std::function<QWidget *(YdWindBase *window, const ViewStatus &view)> &makeLiveView);

// The live views of `saved` brought back around a main window already in
// place (another account took over): the main record's views open in `main`,
// which stays where it is, and every other record becomes a secondary window
// as restoreWindowArrangement makes them. Returns true when a live view was
// made.
bool restoreLiveViews(YdWindBase *main, const WindowStatusList &saved,
                      const std::function<QWidget *(YdWindBase *window, const ViewStatus &view)> &makeLiveView);

// Closes every live view of `main` and of its secondary windows, as their
// tabs' close buttons do; a secondary window left without tabs goes with it.
void closeLiveViews(YdWindBase *main);
