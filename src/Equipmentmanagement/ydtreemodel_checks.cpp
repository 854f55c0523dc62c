// setData of the tree: one check state per page on every item with the
// page's limits and selection lists, hierarchical check trees, and the
// renaming of channels.
#include "ydtreemodel.h"

#include "deviceapienv.h"
#include "deviceiteminfo.h"
#include "language_text.h"
#include "model_settings.h"
#include "ydtreeenv.h"

#include <QDebug>
#include <QSettings>

namespace {

// False when either side has no device, so a channel whose device cannot be found counts as the
// same device: the loops that untick other devices leave its state alone.
bool otherDevice(const ydChannelData *c, const DeviceIteminfo *mine)
{
    DeviceIteminfo *d = device_of_channel(c);
    return d && mine && d->m_id != mine->m_id;
}

// The item type is tested first because the static_cast is valid only for a group; any other item
// gives false.
bool isSwitchGroup(const ydItemData *i)
{
    return i->itemType() == YdItemType::Group && static_cast<const ydGroupData *>(i)->isSwitchDevice();
}

bool isSwitchChannel(const ydItemData *i)
{
    return i->itemType() == YdItemType::Channel && static_cast<const ydChannelData *>(i)->onSwitchDevice();
}

} // namespace

// Derives a parent's state from its direct children alone: 0 when no child is ticked, 2 when all
// are fully ticked, else 1. With child states 2, 2, 0, t is 2 against a child count of 3, so the
// parent becomes 1. The zero test comes first so that an item without children gets 0; otherwise 0
// == 0 would make it 2. Grandchildren are not read, so callers must work from the lowest level
// upwards.
void ydTreeModel::upRule(ydItemData *item, int role)
{
    int t = 0, p = 0;
    for (ydItemData *c : item->children()) {
        const int s = c->checkState(role);
        t += s == 2;
        p += s == 1;
    }
    item->setCheckState(role, t == 0 && p == 0 ? 0 : (t == item->childCount() ? 2 : 1));
}

// Dispatches an edit by role. Each role keeps its own check state on the item, so a tick on one
// page leaves the others as they are. False means that nothing was accepted: no item, a column
// other than 0, an unknown role or a page limit. True does not prove a change, since some branches
// quietly ignore groups that cannot be ticked.
bool ydTreeModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    ydItemData *item = itemOf(index);
    if (role == Qt::EditRole)
        return item && renameFromEdit(item, index, value.toString());
    if (!item || index.column() != 0)
        return false;
    const int v = value.toInt();
    switch (role) {
    case YdCheckRole::Playback:
    case YdCheckRole::PlaybackQuiet:
    case YdCheckRole::LocalPlayback:
    case YdCheckRole::ImagePlayback:
    case YdCheckRole::TagPlayback:
    case YdCheckRole::SmartPlayback:
    case YdCheckRole::EventPlayback:
    case YdCheckRole::Backup:
        return setPlaybackState(item, index, v, role);
    case YdCheckRole::HeatMap:
    case YdCheckRole::CrossCount:
        // These two roles neither spread to children nor update parents. The signal goes out for
        // channels only, and any non-zero value counts as on.
        item->setCheckState(role, v);
        if (item->itemType() == YdItemType::Channel) {
            auto *c = static_cast<ydChannelData *>(item);
            if (role == YdCheckRole::HeatMap)
                emit updataHeatMap(c, v != 0);
            else
                emit updataCross(c, v != 0);
        }
        emit dataChanged(index, index);
        return true;
    case YdCheckRole::Attendance:
    case YdCheckRole::RepeatVisitors:
    case YdCheckRole::FaceStatistics:
    case YdCheckRole::LicensePlate:
        return setOneDeviceState(item, index, v, role);
    case YdCheckRole::FaceSearch:
    case YdCheckRole::ObjectSearch:
        return setSearchState(item, index, v, role);
    case YdCheckRole::AlarmSelectable:
    case YdCheckRole::AlarmSelected:
    case YdCheckRole::Speaker:
    case YdCheckRole::SpeakerCommit:
        return setSideState(item, v, role);
    case YdCheckRole::ChannelRight:
    case YdCheckRole::RecordConfig:
    case YdCheckRole::RecordSchedule:
    case YdCheckRole::LogSearch:
    case YdCheckRole::CustomGroup: {
        // The default group takes no tick for these two roles. Returning true reports the edit as
        // handled, without a change or a message.
        if ((role == YdCheckRole::ChannelRight || role == YdCheckRole::LogSearch) &&
            item->itemType() == YdItemType::DefaultGroup)
            return true;
        // Two independent traits separate the five roles sharing this branch: whether switch
        // devices are left out of the spreading and counting, and whether each changed row is
        // announced to the views.
        const bool switchAware = role == YdCheckRole::RecordSchedule || role == YdCheckRole::CustomGroup;
        const bool refreshRows = role == YdCheckRole::ChannelRight || role == YdCheckRole::LogSearch;
        const auto applyOne = [&](ydItemData *i, int state) {
            i->setCheckState(role, state);
            if (i->itemType() == YdItemType::Channel) {
                auto *c = static_cast<ydChannelData *>(i);
                // A partial state (1) leaves the link value as it was; a full tick stores the
                // current record link value, and an untick stores -1.
                if (role == YdCheckRole::RecordConfig && state != 1)
                    c->linkValue = state == 2 ? m_recordLinkValue : -1;
                if (role == YdCheckRole::LogSearch) {
                    if (state == 2) {
                        if (!m_logSearchList.contains(c))
                            m_logSearchList << c;
                    } else {
                        m_logSearchList.removeAll(c);
                    }
                }
            }
        };
        item->setCheckState(role, v);
        if (role == YdCheckRole::RecordConfig && item->itemType() == YdItemType::Channel)
            static_cast<ydChannelData *>(item)->linkValue = v == 2 ? m_recordLinkValue : -1;
        if (role == YdCheckRole::LogSearch && item->itemType() == YdItemType::Channel) {
            auto *c = static_cast<ydChannelData *>(item);
            if (v == 2)
                m_logSearchList << c;
            else
                m_logSearchList.removeAll(c);
        }
        if (refreshRows)
            emit dataChanged(index, index);
        // A std::function rather than a plain lambda because it calls itself. It captures itself
        // and the locals by reference, so it must not outlive this block.
        std::function<void(ydItemData *)> down = [&](ydItemData *i) {
            for (ydItemData *c : i->children()) {
                // Skips the whole subtree: a switch group is neither ticked nor descended into, so
                // nothing below it changes when a group above is ticked.
                if (switchAware && (isSwitchGroup(c) || isSwitchChannel(c)))
                    continue;
                applyOne(c, v);
                if (refreshRows)
                    refreshItem(c);
                down(c);
            }
        };
        down(item);
        // Runs after the downward pass and from the nearest parent outwards, because each
        // ancestor's state is computed from children that must already be final. The root itself
        // is never given a state.
        for (ydItemData *a = item->parentItem(); a && a != m_root; a = a->parentItem()) {
            if (!switchAware && refreshRows && a->itemType() == YdItemType::DefaultGroup)
                break;
            if (switchAware) {
                // Like upRule, but full means all children that count, not all children. With two
                // recordable channels ticked and one switch channel unticked, counted and t are
                // both 2 and the parent becomes 2, where upRule would give 1. Partial states are
                // added for every child, so a partly ticked child that does not count still lifts
                // the parent from 0 to 1.
                int counted = 0, t = 0, p = 0;
                for (ydItemData *c : a->children()) {
                    const int s = c->checkState(role);
                    p += s == 1;
                    const bool counts =
                        c->itemType() == YdItemType::Channel
                            ? !isSwitchChannel(c) &&
                                  YdTreeEnv::instance()->canRemoteRecord(static_cast<ydChannelData *>(c))
                            : !isSwitchGroup(c);
                    if (counts) {
                        ++counted;
                        t += s == 2;
                    }
                }
                a->setCheckState(role, t == 0 && p == 0 ? 0 : (t == counted ? 2 : 1));
            } else {
                upRule(a, role);
            }
            if (refreshRows)
                refreshItem(a);
        }
        return true;
    }
    default:
        return false;
    }
}

// Handles the playback-type roles, each with its own limit. Refusals for a full selection come
// before any state or list is touched, so a refused tick leaves the model as it was.
bool ydTreeModel::setPlaybackState(ydItemData *item, const QModelIndex &index, int v, int role)
{
    auto *c = item->itemType() == YdItemType::Channel ? static_cast<ydChannelData *>(item) : nullptr;
    const int limit = Model_Settings::maxPlaybackChannels();
    switch (role) {
    case YdCheckRole::Playback:
    case YdCheckRole::PlaybackQuiet:
        // Only ticking is limited, so unticking still works with a full list. With a limit of 4
        // and four channels listed, a fifth tick shows the toast and returns false.
        if (v == 2 && m_playbackList.size() >= limit) {
            YdTreeEnv::instance()->showToast(languageText(282), false);
            return false;
        }
        item->setCheckState(role, v);
        if (c) {
            if (v == 2) {
                if (!m_playbackList.contains(c))
                    m_playbackList << c;
            } else {
                m_playbackList.removeAll(c);
            }
        }
        emit dataChanged(index, index);
        // The quiet role changes the same list and announces the row, but does not send this
        // signal. For an item that is not a channel the signal carries a null pointer.
        if (role == YdCheckRole::Playback)
            emit SendCkBoxChangeToPB(c);
        return true;
    case YdCheckRole::LocalPlayback:
        if (v == 2 && m_localPlaybackList.size() >= limit) {
            YdTreeEnv::instance()->showToast(languageText(282), false);
            return false;
        }
        if (c) {
            if (v == 2)
                m_localPlaybackList << c;
            else
                m_localPlaybackList.removeAll(c);
        }
        // Sent after the list is updated but before the item's state is written, so a directly
        // connected slot should rely on the arguments and not on the item's check state.
        emit localPbMonthSearchReq(c, v == 2);
        item->setCheckState(role, v);
        emit dataChanged(index, index);
        return true;
    default:
        break;
    }
    // From here on the roles work on one device at a time, so groups and channels without a known
    // device are rejected.
    DeviceIteminfo *mine = c ? device_of_channel(c) : nullptr;
    if (!mine)
        return false;
    // These two roles keep no selection list: the check states are the selection, which the
    // header's channel getters gather by role. That is why channels of other devices are reset
    // here before the page is told to update.
    if (role == YdCheckRole::ImagePlayback || role == YdCheckRole::TagPlayback) {
        item->setCheckState(role, v);
        for (ydChannelData *o : qAsConst(m_channels))
            if (otherDevice(o, mine))
                o->setCheckState(role, 0);
        if (role == YdCheckRole::ImagePlayback)
            emit UpdataImagePlayView();
        else
            emit UpdataTagPlayView();
        return true;
    }
    if (role == YdCheckRole::SmartPlayback) {
        // One channel at a time: while one is selected a further tick is refused, not swapped in.
        // The user has to untick the first.
        if (v == 2 && !m_smartList.isEmpty()) {
            YdTreeEnv::instance()->showToast(languageText(1273), false);
            return false;
        }
        item->setCheckState(role, v);
        if (v == 2) {
            if (!m_smartList.contains(c))
                m_smartList << c;
        } else {
            m_smartList.removeAll(c);
        }
        emit UpdataSmartPlayback(c);
        return true;
    }
    // Event playback and backup: channels of one device, at most four.
    QList<ydChannelData *> &list = role == YdCheckRole::EventPlayback ? m_eventList : m_backupList;
    item->setCheckState(role, v);
    if (v == 2) {
        if (!list.contains(c))
            list << c;
    } else {
        list.removeAll(c);
    }
    // Clears other devices before the trim below, so that the limit of four is counted on the
    // remaining channels and not on ones about to leave.
    for (ydChannelData *o : qAsConst(m_channels))
        if (o->checkState(role) == 2 && otherDevice(o, mine)) {
            o->setCheckState(role, 0);
            list.removeAll(o);
        }
    // Drops the earliest ticked channels first. With A, B, C, D listed and E just appended, A is
    // unticked and B, C, D, E remain, so the newest tick survives.
    while (list.size() > 4)
        list.takeFirst()->setCheckState(role, 0);
    if (role == YdCheckRole::EventPlayback)
        emit UpdataEventPlayView();
    else
        emit UpdataBackupView();
    return true;
}

// Keeps the selection of a page to one device or group. It sets the edited item, resets what does
// not belong with it, recomputes the groups, then rebuilds the role's list from the states and
// tells the page which device to show.
bool ydTreeModel::setOneDeviceState(ydItemData *item, const QModelIndex &index, int v, int role)
{
    Q_UNUSED(index);
    if (item->itemType() == YdItemType::DefaultGroup)
        return true;
    DeviceIteminfo *pageDevice = nullptr;
    ydItemData *edited = nullptr;
    if (item->itemType() == YdItemType::Group) {
        auto *g = static_cast<ydGroupData *>(item);
        // A group with this flag set to 1 cannot be changed; the edit is ignored but reported as
        // handled. The channel branch applies the same rule through the channel's parent.
        if (g->offline == 1)
            return true;
        g->setCheckState(role, v);
        edited = g;
        // Membership is taken from the channel's row, not from its place in the tree. The page
        // device is that of the first channel in the index that belongs to the group and has a
        // known device.
        for (ydChannelData *c : qAsConst(m_channels)) {
            if (c->row.GroupID != g->id())
                c->setCheckState(role, 0);
            else if (!pageDevice)
                pageDevice = device_of_channel(c);
        }
        DeviceIteminfo *first = nullptr;
        for (ydItemData *ch : g->children())
            if (ch->itemType() == YdItemType::Channel) {
                first = device_of_channel(static_cast<ydChannelData *>(ch));
                break;
            }
        for (ydItemData *ch : g->children()) {
            if (ch->itemType() != YdItemType::Channel)
                continue;
            ch->setCheckState(role, g->checkState(role));
            if (device_of_channel(static_cast<ydChannelData *>(ch)) == first)
                ch->setCheckState(role, g->checkState(role) == 2 ? 2 : 0);
            refreshItem(ch);
        }
    } else if (item->itemType() == YdItemType::Channel) {
        auto *c = static_cast<ydChannelData *>(item);
        ydItemData *p = c->parentItem();
        if (p && p->itemType() == YdItemType::Group && static_cast<ydGroupData *>(p)->offline == 1)
            return true;
        pageDevice = device_of_channel(c);
        c->setCheckState(role, v);
        for (ydChannelData *o : qAsConst(m_channels))
            if (otherDevice(o, pageDevice))
                o->setCheckState(role, 0);
        // The parent stands for the edit from here on: the group loop spares it for license
        // plates, and its final state decides whether the page gets a device at all.
        edited = p;
        for (ydItemData *a = p; a && a != m_root; a = a->parentItem()) {
            upRule(a, role);
            refreshItem(a);
            if (role == YdCheckRole::LicensePlate)
                break;
        }
    } else {
        return true;
    }
    // For license plates every group but the edited one is cleared along with its direct channels,
    // so one group at most stays ticked. For the other roles the groups are recomputed, because
    // the resets above changed channels without updating their parents.
    for (ydGroupData *g : qAsConst(m_groups)) {
        if (role == YdCheckRole::LicensePlate) {
            if (g == edited)
                continue;
            g->setCheckState(role, 0);
            for (ydItemData *ch : g->children())
                if (ch->itemType() == YdItemType::Channel) {
                    ch->setCheckState(role, 0);
                    refreshItem(ch);
                }
        } else if (g->childCount() > 0) {
            // The index is in id order, which puts a parent before its
            // subgroups: each group's ancestors are recomputed after it.
            for (ydItemData *a = g; a && a != m_root; a = a->parentItem()) {
                upRule(a, role);
                refreshItem(a);
            }
        }
    }
    // A null device tells the page that nothing is selected. Unticking the last ticked channel of
    // a group, for example, brings the group to 0 and the page is sent null.
    if (edited && edited->checkState(role) == 0)
        pageDevice = nullptr;
    // The list is rebuilt from the check states instead of being patched, so it cannot keep a
    // channel that a loop above reset. It follows the channel index's order, not the order of
    // ticking. The pointer is used unchecked, so a role sent here must have a selection list.
    QList<ydChannelData *> *list = selectionList(role);
    list->clear();
    for (ydChannelData *c : qAsConst(m_channels))
        if (c->checkState(role) != 0)
            *list << c;
    switch (role) {
    case YdCheckRole::Attendance: emit UpdataAttendance(pageDevice); break;
    case YdCheckRole::RepeatVisitors: emit UpdataRepeatVisitors(pageDevice); break;
    case YdCheckRole::FaceStatistics: emit UpdataFaceStatistics(pageDevice); break;
    default: emit UpdateLicensePlate(pageDevice); break;
    }
    return true;
}

// Ticks channels for face or object search, which differ only in role, list and final signal.
// Groups and channels have separate limits, both tested before anything is changed.
bool ydTreeModel::setSearchState(ydItemData *item, const QModelIndex &index, int v, int role)
{
    if (item->itemType() == YdItemType::DefaultGroup)
        return true;
    if (item->itemType() == YdItemType::Group && static_cast<ydGroupData *>(item)->offline == 1)
        return true;
    ydItemData *parentItem = item->parentItem();
    if (parentItem && parentItem->itemType() == YdItemType::Group &&
        static_cast<ydGroupData *>(parentItem)->offline == 1)
        return true;
    QList<ydChannelData *> &list = role == YdCheckRole::FaceSearch ? m_faceSearchList : m_objectSearchList;
    if (item->itemType() != YdItemType::Channel) {
        // Counts other groups that are fully or partly ticked and stops at three, as more makes no
        // difference. With three such groups, ticking a fourth is refused, while unticking goes
        // through.
        int others = 0;
        for (ydGroupData *g : qAsConst(m_groups)) {
            if (g == item)
                continue;
            const int s = g->checkState(role);
            if ((s == 1 || s == 2) && ++others == 3)
                break;
        }
        if (v == 2 && others == 3) {
            YdTreeEnv::instance()->showToast(languageText(711), false);
            return false;
        }
        // A group can be ticked only if all its direct children are channels; one subgroup is
        // enough to refuse it.
        if (v == 2)
            for (ydItemData *c : item->children())
                if (c->itemType() != YdItemType::Channel) {
                    YdTreeEnv::instance()->showToast(languageText(712), false);
                    return false;
                }
    } else {
        // The limit is on distinct devices, not channels. With devices 5, 7 and 9 in the list,
        // another channel of 7 is accepted and one of 11 is refused. Unticking a listed channel
        // passes, because its own device is in the set.
        auto *c = static_cast<ydChannelData *>(item);
        QSet<quint64> devices;
        for (ydChannelData *o : qAsConst(list))
            devices << o->row.DeviceID;
        if (devices.size() >= 3 && !devices.contains(c->row.DeviceID)) {
            YdTreeEnv::instance()->showToast(languageText(713), false);
            return false;
        }
        if (v == 2) {
            if (!list.contains(c))
                list << c;
        } else {
            list.removeAll(c);
        }
    }
    item->setCheckState(role, v);
    emit dataChanged(index, index);
    if (item->childCount() > 0) {
        // Only channels of the same device as the group's first channel follow the group's tick.
        // For children of devices 5, 5 and 8 the first two are set and listed, and the third keeps
        // its state. A separate flag records that a channel was found, so no device id has to
        // serve as a marker.
        quint64 firstDevice = 0;
        bool haveFirst = false;
        for (ydItemData *ch : item->children())
            if (ch->itemType() == YdItemType::Channel) {
                firstDevice = static_cast<ydChannelData *>(ch)->row.DeviceID;
                haveFirst = true;
                break;
            }
        for (ydItemData *ch : item->children()) {
            if (!haveFirst || ch->itemType() != YdItemType::Channel)
                continue;
            auto *c = static_cast<ydChannelData *>(ch);
            if (c->row.DeviceID != firstDevice)
                continue;
            if (item->checkState(role) == 2) {
                c->setCheckState(role, 2);
                if (!list.contains(c))
                    list << c;
            } else {
                c->setCheckState(role, 0);
                list.removeAll(c);
            }
            refreshItem(c);
        }
    } else if (item->itemType() == YdItemType::Channel && parentItem && parentItem != m_root) {
        // Only the direct parent is recomputed; groups further up keep the state they had.
        upRule(parentItem, role);
        refreshItem(parentItem);
    }
    if (role == YdCheckRole::FaceSearch)
        emit createFaceDevBtnReq(true);
    else
        emit createHVObjDevBtnReq(false);
    return true;
}

// Ends an in-place edit. Only a channel given a non-empty, different name is renamed; in every
// other case the function just refreshes the row and closes the editor. It returns true even when
// the rename failed, as the user has been told by a toast.
bool ydTreeModel::renameFromEdit(ydItemData *item, const QModelIndex &index, const QString &name)
{
    if (item->itemType() == YdItemType::Channel && !name.isEmpty() && name != item->name()) {
        auto *c = static_cast<ydChannelData *>(item);
        // Kept for undoing: renameChannel receives only the channel, so the new name has to be set
        // on the item before the call and taken back if the call fails.
        const QString old = c->name();
        c->setName(name);
        DeviceIteminfo *d = device_of_channel(c);
        const int ps = c->previewStatus();
        // The setting's default is the record's, which a customer's build
        // may have turned on.
        if (d && DeviceApiEnv::settings().synchronize && (ps == 1 || ps == 2 || ps == 4 || ps == 6)) {
            // Reached only with a known device, the synchronize setting on and one of the four
            // listed preview statuses; otherwise the rename goes straight to renameChannel.
            d->setRenameList({c});
            d->queryChannelOsd(false);
        }
        if (renameChannel(c)) {
            YdTreeEnv::instance()->logItem(YdOpLog::ChannelType, YdOpLog::ItemRenamed, c);
        } else {
            c->setName(old);
            YdTreeEnv::instance()->showToast(languageText(1061), false);
        }
    }
    // The index is looked up again from the item for the change notice, whereas closeEdit gets the
    // index passed in, the one the edit was made through.
    const QModelIndex i = modelIndexOf(item);
    if (i.isValid())
        emit dataChanged(i, i);
    qDebug() << "ydTreeModel::setData" << 1031 << "closePersistentEditor index222:" << index;
    emit closeEdit(index);
    return true;
}
