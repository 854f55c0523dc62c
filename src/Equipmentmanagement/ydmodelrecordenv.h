#pragma once
// The device records' and the rights' view of the device list and the
// tree: forwards the records' list and tree hooks to YdEquipmentModel and
// ydTreeModel, and answers the rights' channel questions from the tree.
// The program installs both once the models exist.

#include "devicerecordenv.h"
#include "ydcuruserright.h"

class YdModelRecordEnv : public DeviceRecordEnv {
public:
    bool hasDeviceList() override;
    bool connectDeviceList(DeviceIteminfo *record) override;
    void refreshDevice(DeviceIteminfo *record, int column) override;
    void emitDevConnectStatusChange(qint64 id) override;
    void updateDeviceChannelState(DeviceIteminfo *record, int chNo, bool online, int state) override;
    void updateDeviceChannels(DeviceIteminfo *record) override;
    void scheduleTreeRefresh() override;
    void reopenDeviceVideos(DeviceIteminfo *record) override;
    QSet<int> existingChannelIndexes(qint64 deviceId, int count) override;
    QList<ydChannelData *> channelsOfDevice(qint64 deviceId) override;
    // The record keeps its own channel object; the tree gets a copy.
    void insertChannel(ydChannelData *channel) override;
};

class YdTreeRightsEnvironment : public ydlogin::RightsEnvironment {
public:
    QList<ydlogin::RightsChannel> allChannels() const override;
    std::optional<ydlogin::RightsDevice> deviceOf(const ydlogin::RightsChannel &channel) const override;
};
