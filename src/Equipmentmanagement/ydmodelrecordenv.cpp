#include "ydmodelrecordenv.h"

#include "deviceiteminfo.h"
#include "device_login_mode.h"
#include "ydchanneldata.h"
#include "ydequipmentmodel.h"
#include "ydtreeenv.h"
#include "ydtreemodel.h"
#include "yddevparamwrap.h"

bool YdModelRecordEnv::hasDeviceList()
{
    return YdEquipmentModel::instance() != nullptr;
}

bool YdModelRecordEnv::connectDeviceList(DeviceIteminfo *record)
{
    YdEquipmentModel *list = YdEquipmentModel::instance();
    if (!list || !record)
        return false;
    QObject::connect(record, &DeviceIteminfo::updateChannelNumAndDevType, list,
                     &YdEquipmentModel::UpdateNumAndDevTypeRes, Qt::UniqueConnection);
    return true;
}

void YdModelRecordEnv::refreshDevice(DeviceIteminfo *record, int column)
{
    if (YdEquipmentModel *list = YdEquipmentModel::instance())
        list->refreshDevice(record, column);
}

void YdModelRecordEnv::emitDevConnectStatusChange(qint64 id)
{
    if (YdEquipmentModel *list = YdEquipmentModel::instance())
        list->emitDevConnectStatusChange(quint64(id));
}

void YdModelRecordEnv::updateDeviceChannelState(DeviceIteminfo *record, int chNo, bool online, int)
{
    if (ydTreeModel *tree = ydTreeModel::instance())
        tree->updateDeviceChannelState(record, chNo, online, false);
}

void YdModelRecordEnv::updateDeviceChannels(DeviceIteminfo *record)
{
    if (ydTreeModel *tree = ydTreeModel::instance())
        tree->updateDeviceChannels(record);
}

void YdModelRecordEnv::scheduleTreeRefresh()
{
    if (ydTreeModel *tree = ydTreeModel::instance())
        tree->requestRefresh();
}

void YdModelRecordEnv::reopenDeviceVideos(DeviceIteminfo *record)
{
    // The live cells follow the login status themselves; the tree only
    // looks up which of the device's channels they show.
    if (ydTreeModel *tree = ydTreeModel::instance())
        tree->visitDevicePreviews(record);
}

QSet<int> YdModelRecordEnv::existingChannelIndexes(qint64 deviceId, int count)
{
    ydTreeModel *tree = ydTreeModel::instance();
    return tree ? tree->existingChannelIndexes(quint64(deviceId), count) : QSet<int>();
}

QList<ydChannelData *> YdModelRecordEnv::channelsOfDevice(qint64 deviceId)
{
    ydTreeModel *tree = ydTreeModel::instance();
    return tree ? tree->channelsOfDeviceAll(quint64(deviceId)) : QList<ydChannelData *>();
}

void YdModelRecordEnv::insertChannel(ydChannelData *channel)
{
    ydTreeModel *tree = ydTreeModel::instance();
    if (!tree || !channel)
        return;
    auto *copy = new ydChannelData();
    copy->row = channel->row;
    if (!tree->addChannel(copy, false))
        delete copy;
}

QList<ydlogin::RightsChannel> YdTreeRightsEnvironment::allChannels() const
{
    QList<ydlogin::RightsChannel> out;
    ydTreeModel *tree = ydTreeModel::instance();
    if (!tree)
        return out;
    YdEquipmentModel *list = YdEquipmentModel::instance();
    for (ydChannelData *c : tree->allChannels(2)) {
        ydlogin::RightsChannel r = YdTreeEnv::rightsChannelOf(c);
        r.channelName = c->row.Name;
        if (const DeviceIteminfo *d = list ? list->findDevice(quint64(r.deviceId)) : nullptr)
            r.deviceName = d->m_name;
        out << r;
    }
    return out;
}

std::optional<ydlogin::RightsDevice> YdTreeRightsEnvironment::deviceOf(const ydlogin::RightsChannel &channel) const
{
    DeviceIteminfo *d = nullptr;
    if (DeviceLoginMode == 1)
        d = YdTreeEnv::instance()->deviceLoginItem();
    else if (YdEquipmentModel *list = YdEquipmentModel::instance())
        d = list->findDevice(quint64(channel.deviceId));
    if (!d)
        return std::nullopt;
    ydlogin::RightsDevice r;
    r.connectProtocol = d->m_portType;
    r.sdkType = d->sdkType();
    r.controlBit41 = d->paramWrap() && d->paramWrap()->supportControlBit41();
    const DeviceUserRights u = d->deviceUserRights();
    const auto fill = [](ydlogin::DeviceOperationRight &o, bool allowed, quint32 mask, const quint32 *ext) {
        o.allowed = allowed;
        o.mask = mask;
        for (int i = 0; i < 8; ++i)
            o.ext[size_t(i)] = ext[i];
    };
    fill(r.rights.preview, u.userPreview, u.previewChannel, u.previewChannelEx);
    fill(r.rights.playback, u.userPlayBack, u.playBackChannel, u.playBackChannelEx);
    fill(r.rights.backup, u.userBackup, u.backupChannel, u.backupChannelEx);
    fill(r.rights.ptz, u.userPtzControl, u.ptzControlChannel, u.ptzControlChannelEx);
    return r;
}
