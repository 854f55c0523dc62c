#pragma once
// The device face-picture picker as the face dialogs' captured-picture
// choice: runs it for a device over a parent, with the picking flag set
// while it is open.

#include <QJsonObject>
#include <QList>

class DeviceIteminfo;
class QWidget;

// Runs the picker in its frame (title text 610); on acceptance appends the
// picked pictures' records and returns true.
bool runDeviceFacePicker(DeviceIteminfo *device, QWidget *parent, QList<QJsonObject> &pictures);

// Makes the picker the captured-picture choice of the person dialogs and of
// the selected-pictures strip.
void installDeviceFacePicker();
