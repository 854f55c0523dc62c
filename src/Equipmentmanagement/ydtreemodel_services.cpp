// Services of the tree for the pages around their use of it: clearing a
// page's selection, selection upkeep, the local recording schedules that
// record each channel, and the face-library nodes of the face dialogs.
#include "ydtreemodel.h"

#include "deviceiteminfo.h"
#include "language_text.h"
#include "ydequipmentmodel.h"
#include "ydgroupchtable.h"
#include "ydtreeenv.h"
#include "yddevparamwrap.h"

// ---- clearing a page's selection ----

void ydTreeModel::clearListAndStates(QList<ydChannelData *> &list, int role)
{
    // The list is what tells which channels to untick, so it is emptied only afterwards. Groups
    // above keep their state here, unlike in clearListWithParents.
    for (ydChannelData *c : qAsConst(list))
        c->setCheckState(role, 0);
    list.clear();
}

void ydTreeModel::clearRemotePlaybackSelection() { clearListAndStates(m_playbackList, YdCheckRole::Playback); }
void ydTreeModel::clearLocalPlaybackSelection() { clearListAndStates(m_localPlaybackList, YdCheckRole::LocalPlayback); }
void ydTreeModel::clearSmartPlaybackSelection() { clearListAndStates(m_smartList, YdCheckRole::SmartPlayback); }

void ydTreeModel::clearAllStates(int role)
{
    // Goes through the whole id index rather than a selection list, so a ticked channel that is
    // missing from the list is cleared as well.
    for (ydChannelData *c : qAsConst(m_channels))
        c->setCheckState(role, 0);
}

void ydTreeModel::clearEventPlaybackSelection()
{
    m_eventList.clear();
    clearAllStates(YdCheckRole::EventPlayback);
}

void ydTreeModel::clearBackupSelection()
{
    m_backupList.clear();
    clearAllStates(YdCheckRole::Backup);
}

void ydTreeModel::clearImagePlaybackStates() { clearAllStates(YdCheckRole::ImagePlayback); }
void ydTreeModel::clearTagPlaybackStates() { clearAllStates(YdCheckRole::TagPlayback); }

void ydTreeModel::clearListWithParents(QList<ydChannelData *> &list, int role, bool refresh)
{
    // Groups are worked out again after each channel, from the nearest parent upwards. A group
    // with several listed channels gets its final state on the last of them, when all are
    // unticked.
    for (ydChannelData *c : qAsConst(list)) {
        c->setCheckState(role, 0);
        if (refresh)
            refreshItem(c);
        // The groups above follow as they did when the channel was ticked:
        // the licence-plate page only ever ticks the parent, the log search
        // stops at the default group, the others reach the top.
        for (ydItemData *a = c->parentItem(); a && a != m_root; a = a->parentItem()) {
            if (role == YdCheckRole::LogSearch && a->itemType() == YdItemType::DefaultGroup)
                break;
            upRule(a, role);
            if (refresh)
                refreshItem(a);
            if (role == YdCheckRole::LicensePlate)
                break;
        }
    }
    list.clear();
}

void ydTreeModel::clearFaceStatisticsSelection() { clearListWithParents(m_faceStatisticsList, YdCheckRole::FaceStatistics, false); }
void ydTreeModel::clearLicensePlateSelection() { clearListWithParents(m_licensePlateList, YdCheckRole::LicensePlate, false); }
void ydTreeModel::clearRepeatVisitorsSelection() { clearListWithParents(m_repeatVisitorsList, YdCheckRole::RepeatVisitors, false); }
void ydTreeModel::clearLogSearchSelection() { clearListWithParents(m_logSearchList, YdCheckRole::LogSearch, true); }

void ydTreeModel::resetSearchSelection(bool face)
{
    // The first child of the root is the top of the device tree; an empty tree has none and
    // nothing is done.
    ydItemData *top = m_root->childAt(0);
    if (!top)
        return;
    const int role = face ? YdCheckRole::FaceSearch : YdCheckRole::ObjectSearch;
    QList<ydChannelData *> &list = face ? m_faceSearchList : m_objectSearchList;
    // A std::function is used because the lambda has to call itself by name. It clears the top
    // item too, and takes channels out of the list while their pointers are at hand.
    std::function<void(ydItemData *)> down = [&](ydItemData *i) {
        i->setCheckState(role, 0);
        if (i->itemType() == YdItemType::Channel)
            list.removeAll(static_cast<ydChannelData *>(i));
        for (ydItemData *c : i->children())
            down(c);
    };
    down(top);
}

void ydTreeModel::clearSearchSelection(ydItemData *item, bool face)
{
    if (!item)
        return;
    const int role = face ? YdCheckRole::FaceSearch : YdCheckRole::ObjectSearch;
    QList<ydChannelData *> &list = face ? m_faceSearchList : m_objectSearchList;
    // Only the item and what lies below it are cleared; the groups above keep their state.
    item->setCheckState(role, 0);
    std::function<void(ydItemData *)> down = [&](ydItemData *i) {
        for (ydItemData *c : i->children()) {
            c->setCheckState(role, 0);
            if (c->itemType() == YdItemType::Channel)
                list.removeAll(static_cast<ydChannelData *>(c));
            down(c);
        }
    };
    // The walk starts at the children, so a channel passed in directly has to be taken off the
    // list here.
    if (item->itemType() == YdItemType::Channel)
        list.removeAll(static_cast<ydChannelData *>(item));
    down(item);
}

// ---- selection upkeep ----

void ydTreeModel::removeFromPlaybackSelection(quint64 deviceId, quint64 channelNo)
{
    for (int i = 0; i < m_playbackList.size(); ++i)
        if (m_playbackList[i]->row.DeviceID == deviceId && m_playbackList[i]->row.NO == channelNo) {
            // Ends at the first match, as removing shifts the later positions. Another item of the
            // same channel stays in the list, and the tick itself is not changed.
            m_playbackList.removeAt(i);
            return;
        }
}

void ydTreeModel::removeDeviceFromRepeatVisitors(quint64 deviceId)
{
    m_repeatVisitorsList.erase(std::remove_if(m_repeatVisitorsList.begin(), m_repeatVisitorsList.end(),
                                              [deviceId](ydChannelData *c) {
                                                  DeviceIteminfo *d = device_of_channel(c);
                                                  // A channel whose device can't be found stays in
                                                  // this list.
                                                  return d && quint64(d->m_id) == deviceId;
                                              }),
                               m_repeatVisitorsList.end());
}

void ydTreeModel::removeDeviceFromFaceStatistics(quint64 deviceId)
{
    m_faceStatisticsList.erase(std::remove_if(m_faceStatisticsList.begin(), m_faceStatisticsList.end(),
                                              [deviceId](ydChannelData *c) {
                                                  DeviceIteminfo *d = device_of_channel(c);
                                                  // Unlike the repeat visitors list, this one also
                                                  // drops channels whose device can't be found.
                                                  return !d || quint64(d->m_id) == deviceId;
                                              }),
                               m_faceStatisticsList.end());
}

void ydTreeModel::checkAllChannelRights()
{
    // Works on a copy of the pointers, so the loop doesn't depend on the index staying unchanged
    // during setData.
    const QList<ydChannelData *> all = m_channels.values();
    for (ydChannelData *c : all) {
        c->setCheckState(YdCheckRole::ChannelRight, 2);
        setData(modelIndexOf(c), 2, YdCheckRole::ChannelRight);
    }
}

// ---- recording schedules ----

void ydTreeModel::applyRecordSchedules(const QList<YdRecordPlan> &entries)
{
    YdTreeEnv *env = YdTreeEnv::instance();
    for (const YdRecordPlan &e : entries) {
        ydChannelData *c = m_channels.value(e.channelId);
        if (!c)
            continue;
        // The schedule id is stored with or without the right, but state and option need it: a
        // checked plan on a channel without the right keeps its id and gets state 0 and option 0.
        const bool right = env->canRemoteRecord(c);
        c->recordScheduleId = int(e.scheduleId);
        c->recordingState = e.checked && right ? 2 : 0;
        c->scheduleOption = right && e.start ? 1 : 0;
    }
    // Rebuilt once after all plans are in, not for each channel.
    env->rebuildRecordingModels();
}

void ydTreeModel::applyAlarmManualSchedules(const QList<YdRecordPlan> &entries)
{
    for (const YdRecordPlan &e : entries) {
        ydChannelData *c = m_channels.value(e.channelId);
        if (!c)
            continue;
        // An entry with schedule id -1 also sets the channel's HasRecord flag and saves it; other
        // entries change only the state in memory.
        if (e.scheduleId == -1) {
            c->row.HasRecord = true;
            ydgroupChTable().updateChannel(&c->row);
        }
        c->recordingState = e.checked ? 2 : 0;
    }
}

void ydTreeModel::applyScheduleSelection(QList<quint64> &changed, QMap<quint64, ydChannelData *> &added)
{
    YdTreeEnv *env = YdTreeEnv::instance();
    for (ydChannelData *c : qAsConst(m_channels)) {
        if (c->onSwitchDevice() || c->deviceKindUnknown())
            continue;
        // With schedule 3 being edited, a ticked channel takes 3 whatever it had before, an
        // unticked one that had 3 is released, and an unticked one on schedule 5 is left as it is.
        if (c->checkState(YdCheckRole::RecordSchedule) == 2) {
            // Tested before the new id is stored: changed lists channels that already had a
            // schedule, even the same one, while added takes every ticked channel.
            if (c->recordScheduleId != -1)
                changed << c->id();
            added.insert(c->id(), c);
            // The recording needs the right, but the schedule is assigned below without it, so
            // reapplyRecordSchedules can start it once the right is there.
            if (env->canRemoteRecord(c))
                env->addChannelRecording(c, 10);
            c->recordScheduleId = int(m_scheduleId);
            c->scheduleMark = 1;
        } else if (c->recordScheduleId != -1 && c->recordScheduleId == m_scheduleId) {
            // With no schedule chosen (-1) the unscheduled channels are not
            // "released": that would stop their manual recordings.
            changed << c->id();
            c->recordScheduleId = -1;
            c->scheduleMark = -1;
            env->removeChannelRecording(c);
        }
    }
}

void ydTreeModel::removeScheduleFromChannels(qint64 scheduleId)
{
    YdTreeEnv *env = YdTreeEnv::instance();
    for (ydChannelData *c : qAsConst(m_channels)) {
        // -1 means no schedule. Without the first test, a call with -1 would match the unscheduled
        // channels and stop their recordings.
        if (c->recordScheduleId == -1 || c->recordScheduleId != scheduleId)
            continue;
        env->removeChannelRecording(c);
        c->recordScheduleId = -1;
        c->scheduleMark = -1;
    }
    if (ydItemData *top = m_root->childAt(0))
        setData(modelIndexOf(top), 0, YdCheckRole::RecordConfig);
}

void ydTreeModel::reapplyRecordSchedules()
{
    YdTreeEnv *env = YdTreeEnv::instance();
    const QList<ydChannelData *> all = m_channels.values();
    for (ydChannelData *c : all) {
        setData(modelIndexOf(c), c->checkState(YdCheckRole::RecordSchedule), YdCheckRole::RecordSchedule);
        // A channel without a schedule, or without the right to record, has its recording removed,
        // so this brings recordings into line after either has changed.
        if (c->recordScheduleId != -1 && env->canRemoteRecord(c))
            env->addChannelRecording(c, 10);
        else
            env->removeChannelRecording(c);
    }
}

void ydTreeModel::selectScheduleChannels(qint64 scheduleId)
{
    // The reset at the top comes before the loop, so it can't undo the ticks set there.
    if (ydItemData *top = m_root->childAt(0))
        setData(modelIndexOf(top), 0, YdCheckRole::RecordSchedule);
    // applyScheduleSelection later assigns this id to the ticked channels, so a schedule has to be
    // selected here before its ticks are applied.
    m_scheduleId = scheduleId;
    const QList<ydChannelData *> all = m_channels.values();
    for (ydChannelData *c : all)
        if (c->recordScheduleId == scheduleId)
            setData(modelIndexOf(c), 2, YdCheckRole::RecordSchedule);
}

// ---- device re-login ----

QList<ydChannelData *> ydTreeModel::visitDevicePreviews(DeviceIteminfo *device)
{
    QList<ydChannelData *> shown;
    if (!device)
        return shown;
    QList<ydChannelData *> channels;
    channelsOfDevice(quint64(device->m_id), channels, -1, 3);
    YdTreeEnv *env = YdTreeEnv::instance();
    // Only channels with at least one open preview are returned; a null device gives an empty
    // list.
    for (ydChannelData *c : qAsConst(channels))
        if (env->openPreviewsOfChannel(c) > 0)
            shown << c;
    return shown;
}

// ---- face-library nodes ----

void ydTreeModel::addFaceLibraryNodes()
{
    YdEquipmentModel *devices = YdEquipmentModel::instance();
    if (!devices)
        return;
    QList<DeviceIteminfo *> sorted = devices->allDevices();
    // Sorted by device id, so new nodes are added in the same order on each call, whatever order
    // the device list has.
    std::sort(sorted.begin(), sorted.end(), [](DeviceIteminfo *a, DeviceIteminfo *b) { return a->m_id < b->m_id; });
    for (DeviceIteminfo *d : qAsConst(sorted)) {
        // paramWrap may be null, so it is tested before its capability is read.
        if (!d->isOnline() || !d->paramWrap() || !d->paramWrap()->supportFaceConfig())
            continue;
        // Calling this again adds only devices that have no node yet; an existing node keeps its
        // name and leaves until removeFaceLibraryNodes has run.
        if (m_faceNodes.contains(quint64(d->m_id)))
            continue;
        auto *node = new ydGroupData();
        node->setItemType(YdItemType::FaceDevice);
        // The node carries the device's id and is kept in m_faceNodes, not in m_groups, where it
        // could collide with a group of the same id.
        node->setId(quint64(d->m_id));
        node->parentId = 0;
        node->setName(d->m_name);
        node->faceCapability = 1;
        node->offline = 0;
        m_faceNodes.insert(quint64(d->m_id), node);
        // Appended at the end of the root, so in a loaded tree the first child, which other
        // methods take as the top, keeps its place.
        appendRow(m_root, node);
        QList<ydItemData *> leaves;
        const auto leaf = [&](const QString &name, qint64 no, bool allGroups) {
            auto *c = new ydChannelData();
            c->setItemType(YdItemType::FaceGroup);
            c->row.DeviceID = quint64(d->m_id);
            c->row.Name = name;
            // NO holds the library's key from the device's map here, not a channel number. The
            // leaf is kept in m_faceLeaves and stays out of the channel indexes.
            c->row.NO = quint64(no);
            c->online = 1;
            c->allGroupsMark = allGroups ? 1 : 0;
            m_faceLeaves << c;
            leaves << c;
        };
        // The entry for all libraries comes first, with number 0, and is told apart by its mark.
        leaf(languageText(913), 0, true);
        for (auto it = d->m_aiGroupMap.constBegin(); it != d->m_aiGroupMap.constEnd(); ++it) {
            // The stranger library is not a library one picks faces from.
            if (it.value() == QLatin1String("Stranger") || it.key() == 4)
                continue;
            leaf(it.value(), it.key(), false);
        }
        // The leaves were gathered first so that views hear of one insertion per device.
        insertChildren(leaves, node);
    }
}

void ydTreeModel::removeFaceLibraryNodes()
{
    // Leaves go before their nodes, while their parents still exist and the model can announce
    // each row.
    for (ydChannelData *c : qAsConst(m_faceLeaves))
        if (c->parentItem())
            detachItem(c, true);
    for (ydGroupData *node : qAsConst(m_faceNodes)) {
        if (ydItemData *p = node->parentItem()) {
            // Detached without being destroyed, because the delete below frees the node whether or
            // not it was in the tree; destroying it here would free it twice.
            if (p->rowOfChild(node) >= 0)
                detachItem(node, false);
        }
        delete node;
    }
    // Both containers hold dangling pointers by now. Emptying m_faceNodes also lets
    // addFaceLibraryNodes build the same devices again.
    m_faceLeaves.clear();
    m_faceNodes.clear();
}
