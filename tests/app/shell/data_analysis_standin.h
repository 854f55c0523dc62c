#pragma once

#include "deviceiteminfo.h"

#include <QStringList>
#include <QWidget>

// The statistics page as the attendance tab's search entry sees it: what it
// was asked, in order, and the device it was handed.
class DataAnalysisStandIn : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    Q_INVOKABLE void onAttendanceBtnClicked() { calls << QStringLiteral("onAttendanceBtnClicked"); }
    Q_INVOKABLE void openAttendanceForDevice(DeviceIteminfo *dev)
    {
        calls << QStringLiteral("openAttendanceForDevice");
        device = dev;
    }
    QStringList calls;
    DeviceIteminfo *device = nullptr;
};
