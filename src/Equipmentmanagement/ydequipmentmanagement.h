#pragma once
// The device-management page of the main window: a tab widget holding the
// device list page, the LAN search page and the group page. The LAN search
// page comes from its own subsystem through a page maker; until one is
// installed its tab shows a plain page saying it is not in this build.

#include "ydwindowpage.h"

#include <QWidget>

#include <functional>

class DeviceIteminfo;
class QGridLayout;
class QTabWidget;
class widget_device_group;
class widget_device_table;

class YdEquipmentmanagement : public QWidget, public YdWindowPage {
    Q_OBJECT
public:
    using PageMaker = std::function<QWidget *(QWidget *parent)>;
    // The LAN search page, a YdOnlineDevicePage (signals AddOnlineDeviceRequest(),
    // OpenPreviewSig(DeviceIteminfo*), delLoginFailDev(DeviceIteminfo*),
    // sendOnlineDeviceSig(DeviceIteminfo*) are connected when it has them).
    static void setOnlinePageMaker(PageMaker maker);
    // The device health page (a Widget_Device_Health of the maintenance
    // library). It gets its tab only in builds whose settings offer it.
    static void setHealthPageMaker(PageMaker maker);
    // The custom channel-group editor (device maintenance): made with every
    // page, shown as a tab in the builds with custom groups, else hidden.
    static void setCustomGroupPageMaker(PageMaker maker);

    explicit YdEquipmentmanagement(QWidget *parent = nullptr);

    QTabWidget *tabWidget() const { return m_tabWidget; }
    widget_device_table *deviceTable() const { return m_table; }
    QWidget *onlinePage() const { return m_online; }
    widget_device_group *groupPage() const { return m_group; }
    // Null unless the settings offer the health page.
    QWidget *healthPage() const { return m_health; }
    QWidget *customGroupPage() const { return m_customGroups; }

    // After the main window's start-up wizard: the LAN search (true) or the
    // add dialog (false). True when the dialog added a device in the build
    // with the wizard (its toast is shown; the caller opens the live view).
    bool startAddDevice(bool lanSearch);

    // A device of the list is in a batch firmware upgrade: the window asks
    // before the page's tab closes or the program quits.
    bool batchUpgradeRunning() const override;

public slots:
    void TabWidgetCurIndexChanged(int) {}
    void OpenMainview(DeviceIteminfo *pdev = nullptr);
    void AddOnlineDeviceRespone();

private:
    static QWidget *makeOrPlaceholder(const PageMaker &maker, int title, QWidget *parent);

    QGridLayout *m_gridLayout = nullptr;
    QTabWidget *m_tabWidget = nullptr;
    widget_device_table *m_table = nullptr;
    QWidget *m_online = nullptr;
    widget_device_group *m_group = nullptr;
    QWidget *m_health = nullptr;
    QWidget *m_customGroups = nullptr;
};
