#pragma once
// What start-up and the title bar's switch-user action do with the login
// dialogs.

namespace ydlogin {

enum class FirstAdminResult;

// Start-up after the accounts were loaded: automatic login when the current
// account asks for it and its remembered password still stands, otherwise
// the login window (with toast 888 when the automatic login was refused).
// `lastLoginWasDevice` opens the device page. True: continue to the main
// window; false: the program must end.
bool runStartupLogin(FirstAdminResult setup, bool lastLoginWasDevice);

// The title bar's switch-user action: the login window in switching mode
// when more than one account exists, else toast 285. True when another
// account logged in.
bool runSwitchUser();

} // namespace ydlogin
