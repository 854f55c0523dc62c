#pragma once
// The main window's map monitoring page: the monitor and the person-tracking
// page as two tabs. Only one of them is seen at a time, so the monitor's
// floating video windows show only with its tab, and the tracking page
// hears when it is shown or hidden.

#include "ydwindowpage.h"

#include <QWidget>

class QTabWidget;
class YdEMapsModel;
class YdEmapMonitor;
class YdEmapTracking;
class YdEmapTreeModel;
class alarm_tablemodel;

class YdEmapMonitorPage : public QWidget, public YdWindowPage {
    Q_OBJECT
public:
    YdEmapMonitorPage(YdEMapsModel *maps, YdEmapTreeModel *emapTree, alarm_tablemodel *alarms = nullptr,
                      QWidget *parent = nullptr);
    ~YdEmapMonitorPage() override;

    // The main window shows this page (true) or another one (false).
    void setPageActive(bool active);
    // YdWindowPage: the window's switch between its pages.
    void setActive(bool active) override { setPageActive(active); }

    QTabWidget *tabs() const { return m_TabWidget; }
    YdEmapMonitor *monitor() const { return m_TabMonitor; }
    YdEmapTracking *tracking() const { return m_TabTracking; }

private slots:
    void onTabChanged(int index);

private:
    QTabWidget *m_TabWidget = nullptr;
    YdEmapMonitor *m_TabMonitor = nullptr;
    YdEmapTracking *m_TabTracking = nullptr;
};
