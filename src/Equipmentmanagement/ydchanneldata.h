#pragma once
// One channel of a device as the device record sees it: the row it has (or
// will have) in the group-channel table, plus the live state the record sets
// while the device is logged in. The device tree keeps its own items; the
// record only builds these for device-login mode and for new channels.

#include "dbrecords.h"

#include <QObject>
#include <QString>

class ydChannelData : public QObject {
    Q_OBJECT
public:
    explicit ydChannelData(QObject *parent = nullptr) : QObject(parent) {}

    YdChannelRecord row;       // ID, Name, GroupID, DeviceID, NO, StreamType, ...
    bool relay = false;        // the live stream goes through the relay
    bool online = false;
    int status = 0;            // channel status byte of the capability model
    int videoState = 2;        // 0 online, 2 offline, 3 sleeping

    qint64 deviceId() const { return qint64(row.DeviceID); }
    int channelIndex() const { return int(row.NO); }
    QString name() const { return row.Name; }

    void setVideoState(int state) { videoState = state; }
    // `offline` clears the online state; online stores the channel status.
    void setOnline(bool offline, int channelStatus)
    {
        online = !offline;
        if (!offline)
            status = channelStatus;
    }
};
