#pragma once
// The device web window as the program opens it: the maker of the remote
// configuration opener and the device tab of device-login mode.

class QWidget;

// Installs the web window's maker into the remote configuration opener and
// gives the window the program's choosers, busy indicator and toasts.
void installWebRemoteConfig();
// The "Remote_Setting" tab page of device-login mode: the device's web page
// is made in it when it is first shown.
QWidget *makeDeviceWebTab(QWidget *mainWindow);
