#pragma once
// Where the switches' broadcast replies (request index 147) meet the topology
// page: the device record hands every such reply to the program's reply hub,
// and this relay emits it on the GUI thread as SwitchBroadcastInfo_Req. The
// program installs it as the hub's switch side (DeviceApiEnv::globalAiHub);
// the AI replies it is also offered have no receiver in this build.
#include "deviceapienv.h"

#include <QJsonObject>
#include <QObject>

class DeviceIteminfo;

class SwitchBroadcastRelay : public QObject, public DeviceAiReplyReceiver {
    Q_OBJECT
public:
    static SwitchBroadcastRelay *instance();

    void routeReply(const QJsonObject &, DeviceIteminfo *, int, bool, int) override {}
    void switchBroadcastReply(const QJsonObject &reply, DeviceIteminfo *device, int res) override
    {
        emit SwitchBroadcastInfo_Req(reply, device, res);
    }

signals:
    void SwitchBroadcastInfo_Req(QJsonObject obj, DeviceIteminfo *dev, int res);
};
