#pragma once
// The program's start-up in its fixed order, from the Qt attributes to the
// event loop, and its teardown. `main` only calls runProgram.

#include <QString>

#include <functional>

class DeviceApiEnv;
class MainWindow;
class QApplication;

namespace yd::shell {

// Lets a driver (the start-up tests) act at two points of a real start-up:
// once the application object exists, and once the main window exists.
struct StartupObserver {
    std::function<void(QApplication &)> applicationReady;
    std::function<void(MainWindow &)> mainWindowReady;
};
void setStartupObserver(StartupObserver observer);

int runProgram(int argc, char **argv);

// Takes the older brand's accounts, groups, devices and channels over into
// the new main database (the "koral security" connection is open), with the
// rights of the taken-over accounts on the taken-over channels.
void migrateOlderBrand();

// A start-up whose models never finished loading ends without its main
// window; what it logged in meanwhile is logged out first: the device-login
// record in device-login mode, otherwise every device of the device list.
void logoutAfterUnfinishedLoad();

// Installs what the login dialogs and the lock bar ask of the rest of the
// program (toasts, the password of the device-login record).
void installLoginHooks();

// The device records' view of the program (dialogs, upgrade jobs, the
// exception pop-up of disk faults and device errors, the alarm log);
// installed at start-up.
DeviceApiEnv *programDeviceApiEnv();

// Makes the remote playback page the page of "Remote_PlayBack" (F4, the
// home page's entry), with the program's tree, busy indicator and accounts.
void installProgramPlayback();

// Opens (or brings forward) the remote playback page of the first main
// window; null when the window refuses it.
QWidget *openRemotePlaybackPage();

} // namespace yd::shell
