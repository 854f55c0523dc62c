// Deleting devices: logged out, out of the tree, the selections, the other
// subsystems' caches and the database, in a fixed order; a device whose
// parameter query still runs is held back, never half deleted.
#include "ydequipmentmodel.h"

#include "deviceiteminfo.h"
#include "language_text.h"
#include "ydequipmenttable.h"
#include "ydtreeenv.h"
#include "ydtreemodel.h"

#include <QDebug>

bool YdEquipmentModel::parameterBusy(DeviceIteminfo *d)
{
    return d && YdTreeEnv::instance()->parameterBusy(d);
}

void YdEquipmentModel::removeFromIndexes(DeviceIteminfo *d)
{
    if (m_byId.value(quint64(d->m_id)) == d)
        m_byId.remove(quint64(d->m_id));
    if (m_byName.value(d->m_name) == quint64(d->m_id))
        m_byName.remove(d->m_name);
    if (m_byGroup.value(quint64(d->m_groupId)) == d)
        m_byGroup.remove(quint64(d->m_groupId));
}

bool YdEquipmentModel::checkedDevicesInUse()
{
    m_inUse.clear();
    for (DeviceIteminfo *d : qAsConst(m_rows)) {
        if (!d || !d->m_checked)
            continue;
        bool busy = false;
        d->logoutDevice(-1, &busy);
        if (busy)
            m_inUse << d;
    }
    return !m_inUse.isEmpty();
}

bool YdEquipmentModel::deleteDevice(int row, QObject *receiver, DeviceIteminfo *record)
{
    ydTreeModel *tree = ydTreeModel::instance();
    if (tree)
        tree->idSet().clear();
    m_removedGroups.clear();
    m_removedChannels.clear();
    m_pendingDeletion = nullptr;
    if (!record)
        record = deviceAt(row);
    if (!record)
        return false;
    if (parameterBusy(record)) {
        m_pendingDeletion = record;
        return false;
    }
    YdTreeEnv *env = YdTreeEnv::instance();
    const quint64 id = quint64(record->m_id);
    emit delDevForZEZOpReq(id);
    if (tree) {
        tree->collectSubgroupIds(quint64(record->m_groupId));
        m_removedGroups = tree->idSet().keys();
    }
    env->removeDeviceEvents(record);
    record->logout(false, false, true, true);
    env->removeDeviceAlarmStates(id);
    if (row != -1)
        env->showToast(languageText(1703), true);
    if (tree) {
        tree->removeDeviceFromSelections(id);
        tree->removeGroupChannels(m_removedChannels, m_removedGroups);
        const int announced = m_removedChannels.size();
        tree->removeDeviceChannels(id, m_removedChannels);
        // The group removal announced only the channels filed under the
        // device's groups; those the operator filed elsewhere went after it,
        // and the maps must drop their hot spots too.
        if (m_removedChannels.size() > announced)
            emit tree->deleteItemForhotSpotDeleted(1, 1);
        for (quint64 g : qAsConst(m_removedGroups))
            tree->removeGroupItem(g);
    }
    removeFromIndexes(record);
    env->removeDeviceMessages(record);
    env->logDevice(record, 2);
    const int r = m_rows.indexOf(record);
    if (r >= 0) {
        beginRemoveRows(QModelIndex(), r, r);
        m_rows.removeAt(r);
        endRemoveRows();
    }
    m_all.removeAll(record);
    YdEquipmentTable().deleteDevice(qint64(id), &m_removedGroups, &m_removedChannels, receiver, {});
    if (tree)
        emit tree->UpdataConfig();
    emit devConnectStatusChange(id);
    if (record->m_supportFaceOp && tree)
        emit tree->removeFaceList(record);
    return true;
}

bool YdEquipmentModel::deleteCheckedDevices(QObject *receiver)
{
    return deleteDevicesWhere(receiver, [](const DeviceIteminfo *d) { return d->m_checked; });
}

bool YdEquipmentModel::deleteHeldBackDevices(QObject *receiver)
{
    const QList<quint64> held = m_heldBack;
    return deleteDevicesWhere(receiver, [&held](const DeviceIteminfo *d) { return held.contains(quint64(d->m_id)); });
}

bool YdEquipmentModel::deleteDevicesWhere(QObject *receiver, const std::function<bool(const DeviceIteminfo *)> &chosen)
{
    ydTreeModel *tree = ydTreeModel::instance();
    if (tree)
        tree->idSet().clear();
    m_deleted.clear();
    m_heldBack.clear();
    m_removedGroups.clear();
    m_removedChannels.clear();
    qDebug() << "YdEquipmentModel::deletepartInfo" << __LINE__ << "pageParam" << m_rows.size();
    YdTreeEnv *env = YdTreeEnv::instance();
    for (int r = 0; r < m_rows.size();) {
        DeviceIteminfo *d = m_rows[r];
        if (!d || !chosen(d)) {
            ++r;
            continue;
        }
        const quint64 id = quint64(d->m_id);
        if (d->m_supportFaceOp && d->m_loggedIn && tree)
            emit tree->removeFaceList(d);
        if (parameterBusy(d)) {
            m_heldBack << id;
            qDebug() << "YdEquipmentModel::deletepartInfo" << __LINE__ << "m_ExecuTaskDev" << m_heldBack;
            ++r;
            continue;
        }
        m_deleted << id;
        qDebug() << "YdEquipmentModel::deletepartInfo" << __LINE__ << "m_deldev" << id;
        emit delDevForZEZOpReq(id);
        if (tree)
            tree->collectSubgroupIds(quint64(d->m_groupId));
        env->removeDeviceEvents(d);
        d->logout(false, false, true, true);
        env->removeDeviceAlarmStates(id);
        env->logDevice(d, 2);
        if (tree) {
            tree->removeDeviceFromSelections(id);
            tree->removeDeviceChannels(id, m_removedChannels);
        }
        removeFromIndexes(d);
        m_all.removeAll(d);
        env->removeDeviceMessages(d);
        emit devConnectStatusChange(id);
        beginRemoveRows(QModelIndex(), r, r);
        m_rows.removeAt(r);
        endRemoveRows();
    }
    if (m_deleted.isEmpty())
        return false;
    if (tree) {
        m_removedGroups = tree->idSet().keys();
        tree->removeGroupChannels(m_removedChannels, m_removedGroups);
        for (quint64 g : qAsConst(m_removedGroups))
            tree->removeGroupItem(g);
    }
    QList<qint64> ids;
    for (quint64 id : qAsConst(m_deleted))
        ids << qint64(id);
    YdEquipmentTable().deleteDevices(&m_removedGroups, &ids, &m_removedChannels, receiver, {});
    if (tree)
        emit tree->UpdataConfig();
    env->showToast(languageText(1703), true);
    return true;
}
