#pragma once
// The LAN search's view of the program's device list: containment, the
// listed devices' addresses, and the two changes an activation or a
// network change makes to a listed device (new password, new address).

#include "widget_device_online.h"

#include <functional>

class DeviceIteminfo;
class YdEquipmentModel;

class YdLanSearchDeviceList : public LanSearchDeviceList {
public:
    // `list` gives the device list model, null before it exists.
    explicit YdLanSearchDeviceList(std::function<YdEquipmentModel *()> list) : m_list(std::move(list)) {}

    bool contains(const QString &p2pId, const QString &address, quint16 mediaPort, quint16 webPort,
                  const QString &mac) const override;
    QList<Listed> devices() const override;
    void setPasswordByMac(const QString &mac, const QString &password) override;
    void moveDevice(const QString &mac, const QString &address, const QString &password) override;
    DeviceIteminfo *findByAddress(const QString &address, quint16 port) const override;

private:
    QList<DeviceIteminfo *> withMac(const QString &mac) const;
    std::function<YdEquipmentModel *()> m_list;
};
