#pragma once
// Installs the title bar's view of the device of device-login mode: the
// device-login record's firmware checks and upgrade prompt.
void installTitleBarDevice();
