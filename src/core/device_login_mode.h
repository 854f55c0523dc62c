#pragma once
// How the operator logged in: 0 with a local user account, 1 straight to one
// device. The login window sets it before the main window exists; the settings
// (folder choice), the window-state save and most of the main window test it.
// The device workers read it too, on their own threads, while a later login
// may set it again.
#include <atomic>

extern std::atomic<int> DeviceLoginMode;
