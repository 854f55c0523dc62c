#pragma once
// The logs as the running program sees them: the log writer hears the
// device list, the tree, the login window and the lock screen; the log page
// reads the shared tree and the accounts; and the old rows go at start-up
// and every midnight.

class QWidget;

namespace yd::shell {

// The tree's and the device list's view of the program: live cells per
// channel and the operation log of what they add, change and delete.
// Installed once at start-up.
void installProgramTreeHooks();

// The log writer's and the log page's view of the program, and the login
// window's log entries. Installed once at start-up.
void installProgramLogs();

// The log page of the main window, over the shared tree and the device list.
QWidget *makeLogPage(QWidget *parent);

} // namespace yd::shell
