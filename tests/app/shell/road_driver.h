// The operator driver's road scenarios (vmsclient_driver_roads.cpp).
#pragma once

#include <QString>

class MainWindow;

namespace walkdriver {

// The account the driver types into a login window: "admin", or what
// ZEZ_ACCOUNT names; a scenario may change it before a switch of account.
QString &loginAccount();
// The administrator's password (ZEZ_PASSWORD), which the road scenarios
// give the accounts they add too.
QString password();

// The first live view of `w`: "layout <n> playing <n> cells <cell>:<channel
// id>...", or "none"; `open` and `playing` get its counts of open and of
// playing cells.
QString liveCells(MainWindow *w, int *open = nullptr, int *playing = nullptr);

// Runs the road scenario `name` on the shown main window; false when `name`
// is none of them.
bool runRoadScenario(MainWindow *w, const QString &name);

} // namespace walkdriver
