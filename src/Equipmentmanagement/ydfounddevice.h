#pragma once
// What the device-management page needs of the LAN search page: the found
// devices the operator selected, where its result table is, and marking
// them added. The LAN search page implements it.

#include <QList>
#include <QPoint>
#include <QString>

struct YdFoundDevice {
    QString address, user, password, p2pId, name, softwareVersion, deviceTypeText;
    int loginType = 0;
    int firstPort = 0, secondPort = 0;
    int channelNum = 0, analogNum = 0, sysChannelNum = 0;
    int classifyP2pId = 0; // 1: the P2P id's kind is decided from its text
};

class YdOnlineDevicePage {
public:
    virtual ~YdOnlineDevicePage() = default;
    virtual QList<YdFoundDevice> selectedFoundDevices() const = 0;
    // The centre of the result table, in global coordinates.
    virtual QPoint resultTableCentre() const = 0;
    // Marks every selected found device as added and refreshes the results.
    virtual void markSelectedAdded() = 0;
};
