// Membership changes of the tree (groups and channels entering and leaving
// tree, indexes, selection lists and database together) and the device
// layer's status updates.
#include "ydtreemodel.h"

#include "devicerecordenv.h"
#include "deviceiteminfo.h"
#include "language_text.h"
#include "ydequipmentmodel.h"
#include "ydgroupchtable.h"
#include "ydgrouptable.h"
#include "ydtreeenv.h"
#include "yddevparamwrap.h"

// Adding hangs an item under the group its row names and then indexes it; removing first drops the
// pointers that indexes and selection lists hold, then destroys the item. m_channels finds a
// channel by id, m_deviceChannels by device and channel number, where one camera may have several
// items, and m_groups finds a group by id, so a group has to be indexed before its channels
// arrive. Status updates reach a device's items through a device lookup and gather the changed
// rows, so that views are told once.
void ydTreeModel::indexChannel(ydChannelData *c)
{
    m_channels.insert(c->id(), c);
    m_searchStale = true;
    QMultiMap<quint64, ydChannelData *> &byNo = m_deviceChannels[c->row.DeviceID];
    if (!byNo.contains(c->row.NO, c))
        byNo.insert(c->row.NO, c);
}

void ydTreeModel::unindexChannel(ydChannelData *c)
{
    m_ownChannels.remove(c);
    // Another object may have been indexed under the same id since; only the entry that points to
    // this very channel is taken out.
    if (m_channels.value(c->id()) == c)
        m_channels.remove(c->id());
    // The search order lists it until made again, and it may be deleted.
    m_searchStale = true;
    // The entry is looked up by the row's present DeviceID and NO, so neither may change while the
    // channel is indexed, or its pointer would stay behind under the old key.
    auto it = m_deviceChannels.find(c->row.DeviceID);
    if (it != m_deviceChannels.end()) {
        it->remove(c->row.NO, c);
        if (it->isEmpty())
            m_deviceChannels.erase(it);
    }
}

void ydTreeModel::unlinkChannel(ydChannelData *c)
{
    // Listeners are told first, while the channel still has its parent and its index entries.
    // After this method the pointer must not be used, so callers read the id beforehand.
    emit c->leavingTree();
    unlinkChannelLists(c);
    if (c->parentItem())
        detachItem(c, true);
    else
        delete c;
}

bool ydTreeModel::addGroup(ydGroupData *group, bool write)
{
    if (!group)
        return false;
    if (write) {
        // The record goes in with ID 0 and the table's own ID is read back from it. The group must
        // have that id before it is indexed below.
        YdGroupRecord r{0, group->name(), group->parentId, group->groupType};
        if (!ydgroupTable().addGroup(&r))
            return false;
        group->setId(r.ID);
    }
    // A group replaced under the same id that never got a place in the tree is reachable through
    // the index alone, so it is deleted before the insert overwrites its pointer.
    if (ydGroupData *old = m_groups.value(group->id()))
        if (old != group && !old->parentItem())
            delete old;
    m_groups.insert(group->id(), group);
    // The group is already in the index here, so one whose parentId equals its own id, say 5 and
    // 5, would find itself; the last test keeps it from becoming its own parent.
    if (ydGroupData *parent = m_groups.value(group->parentId); parent && parent != group)
        appendRow(parent, group);
    else if (!group->parent())
        group->setParent(this); // kept in the index only, still owned here
    YdTreeEnv::instance()->logItem(YdOpLog::GroupType, YdOpLog::ItemAdded, group);
    return true;
}

bool ydTreeModel::addChannel(ydChannelData *channel, bool write)
{
    if (!channel)
        return false;
    if (write && !ydgroupChTable().addChannel(&channel->row))
        return false;
    // The parent comes from the index by row.GroupID. When false is returned, the channel has been
    // neither taken over nor freed here.
    ydGroupData *g = m_groups.value(channel->row.GroupID);
    if (!g)
        return false;
    appendRow(g, channel);
    indexChannel(channel);
    YdTreeEnv::instance()->logItem(YdOpLog::ChannelType, YdOpLog::ItemAdded, channel);
    return true;
}

bool ydTreeModel::addChannels(const QList<ydChannelData *> &channels)
{
    bool last = false;
    for (ydChannelData *c : channels) {
        // The result speaks for the last entry only: a list whose first channel is added and whose
        // second finds no group gives false, and so does an empty list. Nothing is written to the
        // database here.
        last = false;
        ydGroupData *g = m_groups.value(c->row.GroupID);
        if (!g)
            continue;
        appendRow(g, c);
        indexChannel(c);
        YdTreeEnv::instance()->logItem(YdOpLog::ChannelType, YdOpLog::ItemAdded, c);
        last = true;
    }
    return last;
}

void ydTreeModel::insertChildren(const QList<ydItemData *> &items, ydItemData *parent)
{
    // Qt's row range is inclusive, so an empty list would give a last row below the first.
    if (items.isEmpty())
        return;
    if (!parent)
        parent = m_root;
    // New rows go after the present children in one announcement: with 3 children and 2 items the
    // range is 3 to 4. Indexes are left alone, so channels that need them must be indexed
    // separately.
    const int first = parent->childCount();
    beginInsertRows(parent == m_root ? QModelIndex() : modelIndexOf(parent), first, first + items.size() - 1);
    for (ydItemData *i : items)
        parent->appendChild(i);
    endInsertRows();
}

bool ydTreeModel::renameGroup(ydGroupData *group)
{
    if (!group)
        return false;
    // The object already carries its new name and the whole record is written from it. If the
    // table refuses, the name on the object stays as it is and the caller has to deal with it.
    YdGroupRecord r{group->id(), group->name(), group->parentId, group->groupType};
    if (!ydgroupTable().updateGroup(&r))
        return false;
    YdTreeEnv::instance()->logItem(YdOpLog::GroupType, YdOpLog::ItemRenamed, group);
    return true;
}

bool ydTreeModel::renameChannel(ydChannelData *channel)
{
    return channel && ydgroupChTable().updateChannel(&channel->row);
}

void ydTreeModel::removeChannel(quint64 id)
{
    // Told before the database row and the item go, so that a directly connected slot can still
    // look the channel up.
    emit deleteItemForhotSpotDeleted(0, id);
    // The row is deleted even when the tree holds no item for this id.
    ydgroupChTable().deleteChannel(id);
    ydChannelData *c = m_channels.value(id);
    YdTreeEnv::instance()->logItem(YdOpLog::ChannelType, YdOpLog::ItemRemoved, c);
    if (!c)
        return;
    if (DeviceIteminfo *d = device_of_channel(c)) {
        // The camera's views all close only when its last place in the tree
        // goes. A copy in a custom group takes just the views opened from it
        // (told as the item leaves): the camera plays on everywhere else.
        if (!appearsElsewhere(c)) {
            bool notify = true;
            d->logoutDevice(c->channelIndex(), &notify);
        }
        YdTreeEnv::instance()->removeChannelAlarms(c);
    }
    YdTreeEnv::instance()->removeChannelRecording(c);
    // This comes last because the steps above still read the channel, and appearsElsewhere needs
    // its row.
    unlinkChannel(c);
}

bool ydTreeModel::appearsElsewhere(const ydChannelData *c) const
{
    const auto it = m_deviceChannels.constFind(c->row.DeviceID);
    if (it == m_deviceChannels.constEnd())
        return false;
    // QMultiMap keeps equal keys side by side, so the walk starts at the first entry for this
    // number and ends when the key changes. With entries 2:a, 3:b, 3:c, 4:d and b passed in, it
    // meets c and returns true.
    for (auto k = it->constFind(c->row.NO); k != it->constEnd() && k.key() == c->row.NO; ++k)
        if (k.value() != c)
            return true;
    return false;
}

void ydTreeModel::removeChannels(const QList<quint64> &ids)
{
    // The ids are readable in the member only while the signal is being delivered; a queued slot
    // would find the list empty again.
    m_channelsBeingRemoved = ids;
    emit deleteItemForhotSpotDeleted(2, 1);
    m_channelsBeingRemoved.clear();
    for (quint64 id : ids)
        ydgroupChTable().deleteChannel(id);
    for (quint64 id : ids) {
        // Looked up afresh for each id, since an id listed twice no longer has an item the second
        // time.
        ydChannelData *c = m_channels.value(id);
        YdTreeEnv::instance()->logItem(YdOpLog::ChannelType, YdOpLog::ItemRemoved, c);
        if (c)
            unlinkChannel(c);
    }
}

void ydTreeModel::removeDeviceChannels(quint64 deviceId, QList<quint64> &out)
{
    // The device's channels from the device-channel index, in ascending id.
    QList<ydChannelData *> all = m_deviceChannels.value(deviceId).values();
    std::sort(all.begin(), all.end(), [](ydChannelData *a, ydChannelData *b) { return a->id() < b->id(); });
    // The loop runs over a copy, because unlinkChannel takes entries out of the device index and
    // erases the device's map once it is empty.
    for (ydChannelData *c : all) {
        if (excludedKind(c))
            continue;
        YdTreeEnv::instance()->removeChannelRecording(c);
        // The id is noted before the channel is destroyed. Database rows are not touched here; the
        // caller gets the ids in out.
        out << c->id();
        YdTreeEnv::instance()->logItem(YdOpLog::ChannelType, YdOpLog::ItemRemoved, c);
        emit delDevByIDSig(deviceId);
        unlinkChannel(c);
    }
    // Starting a QTimer that is already running restarts its interval, so removals in quick
    // succession lead to one reseed after the last.
    m_scheduleReseedTimer.start();
}

void ydTreeModel::removeGroupChannels(QList<quint64> &out, const QList<quint64> &groupIds)
{
    // Only channels whose own GroupID is listed match, so subgroups have to be named in groupIds
    // too. The set keeps the test cheap for each channel in the tree.
    const QSet<quint64> groups(groupIds.begin(), groupIds.end());
    const QList<ydChannelData *> all = m_channels.values();
    for (ydChannelData *c : all) {
        if (!groups.contains(c->row.GroupID))
            continue;
        YdTreeEnv::instance()->removeChannelRecording(c);
        out << c->id();
        YdTreeEnv::instance()->logItem(YdOpLog::ChannelType, YdOpLog::ItemRemoved, c);
        unlinkChannel(c);
    }
    emit deleteItemForhotSpotDeleted(1, 1);
    m_scheduleReseedTimer.start();
}

void ydTreeModel::removeGroup(quint64 id)
{
    ydgroupTable().deleteGroup(id);
    removeGroupItem(id);
}

void ydTreeModel::removeGroupItem(quint64 id)
{
    ydGroupData *g = m_groups.value(id);
    if (!g)
        return;
    YdTreeEnv::instance()->logItem(YdOpLog::GroupType, YdOpLog::ItemRemoved, g);
    // Channels below it leave the indexes and selections with it.
    std::function<void(ydItemData *)> forget = [&](ydItemData *i) {
        // Children come before the item itself, and only pointers are dropped in this pass; the
        // items are destroyed later together with the group.
        for (ydItemData *c : i->children())
            forget(c);
        if (i->itemType() == YdItemType::Channel)
            unlinkChannelLists(static_cast<ydChannelData *>(i));
    };
    forget(g);
    m_groups.remove(id);
    // A group in the tree is removed through the model so that views follow. One kept in the index
    // only has no row and is deleted directly, unless some other object owns it.
    if (g->parentItem())
        detachItem(g, true);
    else if (g->parent() == this || !g->parent())
        delete g;
    m_scheduleReseedTimer.start();
}

void ydTreeModel::unlinkChannelLists(ydChannelData *c)
{
    for (QList<ydChannelData *> *list : selectionLists(true))
        list->removeAll(c);
    unindexChannel(c);
}

void ydTreeModel::detachItem(ydItemData *item, bool destroy)
{
    if (!item)
        return;
    ydItemData *p = item->parentItem();
    if (!p)
        return;
    const int row = p->rowOfChild(item);
    if (row < 0)
        return;
    // Qt needs the announcement before the child goes, with the parent's index and the row as they
    // are now. The root is stood for by an invalid index.
    beginRemoveRows(p == m_root ? QModelIndex() : modelIndexOf(p), row, row);
    if (destroy) {
        p->removeChildAt(row);
    } else if (p->takeChildAt(row)) {
        // A detached item that is not destroyed has no owner afterwards; the caller must delete it
        // or place it again.
        item->setParent(nullptr);
    } else {
        YdTreeEnv::instance()->showToast(languageText(714), false);
    }
    endRemoveRows();
}

void ydTreeModel::forgetGroup(ydGroupData *group)
{
    // Other node kinds can carry ids from another range, such as the face nodes with their device
    // ids. The pointer test below also spares a newer group that has taken over the id.
    if (group->itemType() != YdItemType::Group)
        return;
    auto it = m_groups.find(group->id());
    if (it != m_groups.end() && it.value() == group)
        m_groups.erase(it);
}

// ---- status updates ----

void ydTreeModel::updateDeviceChannelState(DeviceIteminfo *device, int channelNo, bool perChannel, bool quiet)
{
    if (!device)
        return;
    QList<ydChannelData *> list;
    channelsOfDevice(quint64(device->m_id), list, channelNo, 0);
    YdDevParamWrap *caps = device->paramWrap();
    // The rows changed here (the channels' own refreshes too) are told at
    // the end.
    QVector<QModelIndex> changed;
    // The previous collector is kept so that calls can nest: an inner call hands its rows to the
    // outer one, and only the outermost tells the views.
    QVector<QModelIndex> *outer = m_changedRows;
    m_changedRows = &changed;
    for (ydChannelData *c : list) {
        const int no = c->channelIndex();
        const int code = caps ? caps->channelStatus(no) : 0;
        int v, d;
        if (perChannel) {
            const int s = device->channelState(no);
            // v goes to the channel's state and d to its online marker. States 2 and 3 give 0 for
            // both, 6 gives v 3 with marker 0, and the rest give 2 for both.
            if (s == 2 || s == 3) {
                v = 0;
                d = 0;
            } else if (s == 6) {
                v = 3;
                d = 0;
            } else {
                v = 2;
                d = 2;
            }
        } else {
            v = d = device->m_onlineState;
        }
        // A quiet update sets the online marker only, without applying the state or refreshing the
        // channel.
        if (!quiet)
            c->applyChannelState(v);
        c->setOnlineMarker(d, code);
        if (!quiet)
            refreshChannel(c);
    }
    m_changedRows = outer;
    if (outer)
        *outer << changed;
    else
        tellChangedRows(std::move(changed));
}

void ydTreeModel::updateDeviceChannels(DeviceIteminfo *device)
{
    if (!device)
        return;
    ydGroupData *g = m_groups.value(quint64(device->m_groupId));
    if (!g)
        return;
    const bool online = device->isOnline();
    g->offline = online ? 0 : 1;
    // The AI pages' trees (statistics, cross counting, heat map) list only
    // devices logged in: their filter reads this flag.
    g->loggedIn = device->m_loggedIn ? 1 : 0;
    g->faceCapability = device->m_supportFaceOp;
    g->humanVehicleCapability = device->m_supportHumanVehicleSearch;
    g->heatMapCapability = device->m_supportHeatMap;
    g->crossCountCapability = device->m_supportAiCc;
    g->licensePlateCapability = device->m_supportLicensePlate;
    refreshItem(g);
    requestRefresh();
    // What follows withdraws the selections of a device that has gone offline; an online device
    // needs only the flags above.
    if (online)
        return;
    if (ydItemData *top = m_root->childAt(0))
        for (int role : {int(YdCheckRole::FaceSearch), int(YdCheckRole::ObjectSearch), int(YdCheckRole::Attendance),
                         int(YdCheckRole::FaceStatistics), int(YdCheckRole::LicensePlate)})
            top->setCheckState(role, 0);
    emit createFaceDevBtnReq(true);
    emit createHVObjDevBtnReq(false);
    emit updataHeatMap(nullptr, false);
    emit updataCross(nullptr, false);
    QList<ydChannelData *> mine;
    channelsOfDevice(quint64(device->m_id), mine, -1, 3);
    for (ydChannelData *c : mine) {
        c->setCheckState(YdCheckRole::HeatMap, 0);
        c->setCheckState(YdCheckRole::CrossCount, 0);
        for (int role : {int(YdCheckRole::FaceSearch), int(YdCheckRole::Attendance), int(YdCheckRole::FaceStatistics),
                         int(YdCheckRole::LicensePlate), int(YdCheckRole::ObjectSearch)}) {
            // removeAll runs first in the test, so the list is purged whatever the tick says.
            // setCheckState is then skipped for channels that were neither listed nor ticked.
            if (selectionList(role)->removeAll(c) > 0 || c->checkState(role) != 0)
                c->setCheckState(role, 0);
        }
    }
}

QSet<int> ydTreeModel::existingChannelIndexes(quint64 deviceId, int count)
{
    QSet<int> found;
    QList<ydChannelData *> list;
    channelsOfDevice(deviceId, list, -1, 3);
    // count is an upper bound that is not itself included: with 4, index 3 is reported and index 4
    // is not. Items that share a channel index merge in the set.
    for (ydChannelData *c : list)
        if (c->channelIndex() < count)
            found << c->channelIndex();
    return found;
}
