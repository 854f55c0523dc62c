#pragma once
// The one way the device list and the live view open a device's
// configuration: the device's web page inside the program, or the parameter
// window of an ONVIF device. At most one of those windows is open at a time;
// asking again brings the open one forward.

#include <QWidget>

#include <functional>

class DeviceIteminfo;

// Makers of the two configuration windows; the device web page subsystem
// installs them. Without a maker the device's configuration cannot open and
// the operator is told so.
struct RemoteConfigMakers {
    std::function<QWidget *(DeviceIteminfo *)> webPage;
    std::function<QWidget *(DeviceIteminfo *)> onvifParameters;
    // The IP speaker's own web page at its address, run modally over
    // `parent` until the operator closes it.
    std::function<void(const QString &address, QWidget *parent)> speakerPage;
};
void setRemoteConfigMakers(RemoteConfigMakers makers);
// Installs the ONVIF window's maker alone, leaving the web page's as it is.
void setOnvifParametersMaker(std::function<QWidget *(DeviceIteminfo *)> maker);
// Installs the web page's and the IP speaker page's makers, leaving the
// ONVIF window's as it is: the program installs that one first, with its
// services, and the main window installs these when it is built.
void setWebPageMakers(std::function<QWidget *(DeviceIteminfo *)> webPage,
                      std::function<void(const QString &address, QWidget *parent)> speakerPage);

void openRemoteConfig(DeviceIteminfo *device);
// Runs the settings dialog of a switch (kind 7) modally over `parent`.
void runSwitchSettings(DeviceIteminfo *device, QWidget *parent);
// Deletes the open configuration windows (shut-down).
void closeRemoteConfigWindows();
// The open window, or null.
QWidget *openRemoteConfigWindow();
