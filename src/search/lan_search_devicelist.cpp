#include "lan_search_devicelist.h"

#include "deviceiteminfo.h"
#include "lan_search_result.h"
#include "ydequipmentmodel.h"
#include "ydequipmenttable.h"

bool YdLanSearchDeviceList::contains(const QString &p2pId, const QString &address, quint16 mediaPort,
                                     quint16 webPort, const QString &mac) const
{
    YdEquipmentModel *list = m_list ? m_list() : nullptr;
    // The MAC is compared here, in one spelling (see withMac).
    return list && (list->isConfigured(p2pId, address, mediaPort, webPort, QString()) || !withMac(mac).isEmpty());
}

QList<LanSearchDeviceList::Listed> YdLanSearchDeviceList::devices() const
{
    QList<Listed> out;
    YdEquipmentModel *list = m_list ? m_list() : nullptr;
    if (!list)
        return out;
    for (const DeviceIteminfo *d : list->allDevices())
        if (d)
            out << Listed{d->m_mac.isEmpty() ? QString() : yd_discovery::normalizedMac(d->m_mac), d->m_address,
                          d->m_p2pId, d->m_port};
    return out;
}

QList<DeviceIteminfo *> YdLanSearchDeviceList::withMac(const QString &mac) const
{
    QList<DeviceIteminfo *> out;
    YdEquipmentModel *list = m_list ? m_list() : nullptr;
    if (!list || mac.isEmpty())
        return out;
    // The list keeps a MAC as the device reported it at login (either case,
    // ':' or '-'), the search in one spelling: both are compared in it.
    const QString wanted = yd_discovery::normalizedMac(mac);
    for (DeviceIteminfo *d : list->allDevices())
        if (d && !d->m_mac.isEmpty() && yd_discovery::normalizedMac(d->m_mac) == wanted)
            out << d;
    return out;
}

void YdLanSearchDeviceList::setPasswordByMac(const QString &mac, const QString &password)
{
    for (DeviceIteminfo *d : withMac(mac)) {
        d->m_password = password;
        d->ResetLoginCurDev(false, false, true);
    }
}

void YdLanSearchDeviceList::moveDevice(const QString &mac, const QString &address, const QString &password)
{
    const QList<DeviceIteminfo *> found = withMac(mac);
    if (found.isEmpty())
        return;
    DeviceIteminfo *d = found.first();
    d->m_address = address;
    d->m_password = password;
    d->ResetLoginCurDev(false, false, true);
    YdDeviceRecord record = YdEquipmentModel::recordOf(d);
    YdEquipmentTable().updateDevice(&record);
}

DeviceIteminfo *YdLanSearchDeviceList::findByAddress(const QString &address, quint16 port) const
{
    YdEquipmentModel *list = m_list ? m_list() : nullptr;
    return list ? list->findOtherByAddress(0, address, port) : nullptr;
}
