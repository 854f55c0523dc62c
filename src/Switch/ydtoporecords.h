#pragma once
// The records of the topology model: what one managed switch reports in its
// broadcast reply ("/API/switch/broadcast/Get"), and the parsing of that
// reply. The parsing is pure: it reads a decoded JSON object and never
// touches the network or the page.
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

class ydRectItem;

// The kind of a topology node.
enum switch_node_kind : quint8 {
    SwitchNodeTop = 0,       // the top node above the root
    SwitchNodeSwitch = 1,
    SwitchNodeNvr = 2,
    SwitchNodeDvr = 3,       // recorder (DVR) and any other typed device
    SwitchNodeCamera = 4,
    SwitchNodePlainSwitch = 5,
    SwitchNodeJunction = 6,  // several devices on one port without a known switch between them
    SwitchNodeUnknown = 7,   // the type is not reported
};

// Activation as reported: 0 not activated, 1 activated, 2 not reported.
constexpr quint8 kActivationUnknown = 2;

// One element of "other_dev": a device the switch reports without a port.
struct YdTopoOtherDevice {
    QString ip;
    QString mac;
    QString name;
    QString version;
    quint8 kind = SwitchNodeUnknown;
    qint32 port = 0;
    quint8 activation = kActivationUnknown;
};

// One element of "port_dev": a device seen behind one port of the switch.
struct YdTopoPortDevice {
    qint32 index = 0;       // port number of the reporting switch, from 1
    QString portName;
    QString ip;
    QString mac;
    QString name;
    QString version;
    quint8 kind = SwitchNodeUnknown;
    qint32 port = 0;
    quint8 activation = kActivationUnknown;
};

using YdTopoPortMap = QMap<int, QList<YdTopoPortDevice *>>;

// One polled switch that replied in the current request cycle.
struct YdTopoSwitchEntry {
    QString mac;
    ydRectItem *node = nullptr;
    YdTopoPortMap ports;
};

// A MAC address in the form keys and comparisons use: "-" between the bytes.
QString topoMacKey(const QString &mac);
// The node kind of a reported device type: 0 gives 7 (not reported); else
// the device-list kind in bits 40 to 43: 7 switch, 4 camera, 3 NVR, other DVR.
quint8 topoKindOfType(quint64 type);

// One element of each array. Missing or mistyped fields take their defaults.
YdTopoOtherDevice topoOtherDevice(const QJsonObject &element);
YdTopoPortDevice topoPortDevice(const QJsonObject &element);

// A whole broadcast reply: the two arrays of its "data". A reply without
// "data", or with arrays that are missing or not arrays, gives empty lists;
// elements that are not objects are dropped (they describe no device).
struct YdTopoBroadcastReport {
    QList<YdTopoOtherDevice> others;
    QList<YdTopoPortDevice> ports;
    int dropped = 0;  // elements that were not objects
};
YdTopoBroadcastReport topoParseBroadcast(const QJsonObject &reply);
