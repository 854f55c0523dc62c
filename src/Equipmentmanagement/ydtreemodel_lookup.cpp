// Lookups of the tree: channels by id, device and group, group subtrees,
// model indexes of items, and the per-page selection queries.
#include "ydtreemodel.h"

#include "deviceiteminfo.h"
#include "ydequipmentmodel.h"

#include <QHash>
#include <QSet>
#include <QStringMatcher>
#include <functional>

namespace {
// Every channel of a subtree, children before their parent.
void forEachChannelBelow(ydItemData *item, const std::function<void(ydChannelData *)> &fn)
{
    for (ydItemData *c : item->children())
        forEachChannelBelow(c, fn);
    if (item->itemType() == YdItemType::Channel)
        fn(static_cast<ydChannelData *>(item));
}
} // namespace

QModelIndex ydTreeModel::indexOfItem(ydItemData *item) const
{
    return modelIndexOf(item);
}

QModelIndex ydTreeModel::modelIndexOf(ydItemData *item) const
{
    if (!item)
        return QModelIndex();
    ydItemData *p = item->parentItem();
    if (!p)
        return QModelIndex();
    const int row = p->rowOfChild(item);
    if (row < 0)
        return QModelIndex();
    // Rows move with inserts, moves and removals: the index is made from
    // the parent's list each time and stored again.
    const QModelIndex stored = item->modelIndex();
    if (stored.isValid() && stored.row() == row && stored.model() == this)
        return stored;
    const QModelIndex i = createIndex(row, 0, item);
    item->setModelIndex(i);
    return i;
}

bool ydTreeModel::excludedKind(const ydChannelData *c) const
{
    DeviceIteminfo *d = device_of_channel(c);
    return d && (d->m_devType == 7 || d->m_devType == 10);
}

bool ydTreeModel::inBranch(const ydChannelData *c, int filter) const
{
    switch (filter) {
    case 0:
    case 3: return true;
    case 1: return c->inCustomGroup();
    case 2: return !c->inCustomGroup();
    default: return false;
    }
}

ydChannelData *ydTreeModel::findChannelById(quint64 id, int filter) const
{
    ydChannelData *c = m_channels.value(id);
    if (!c)
        return nullptr;
    if (filter == 3)
        return c;
    if (excludedKind(c))
        return nullptr;
    if (filter < 0 || filter > 2)
        return nullptr;
    return inBranch(c, filter) ? c : nullptr;
}

QList<ydChannelData *> ydTreeModel::allChannels(int filter) const
{
    QList<ydChannelData *> out;
    if (filter < 0 || filter > 2)
        return out;
    for (ydChannelData *c : m_channels)
        if (!excludedKind(c) && inBranch(c, filter))
            out << c;
    return out;
}

void ydTreeModel::channelsOfDevice(quint64 deviceId, QList<ydChannelData *> &out, int channelNo, int filter) const
{
    if (filter < 0 || filter > 3)
        return;
    auto it = m_deviceChannels.constFind(deviceId);
    if (it == m_deviceChannels.constEnd())
        return;
    for (auto c = it->constBegin(); c != it->constEnd(); ++c) {
        if (channelNo != -1 && c.key() != quint64(channelNo))
            continue;
        if (filter != 3 && excludedKind(c.value()))
            continue;
        if (inBranch(c.value(), filter))
            out << c.value();
    }
}

QList<ydChannelData *> ydTreeModel::channelsOfDeviceAll(quint64 deviceId) const
{
    QList<ydChannelData *> out;
    channelsOfDevice(deviceId, out, -1, 2);
    return out;
}

ydChannelData *ydTreeModel::findDeviceChannel(quint64 deviceId, quint64 channelNo, bool customBranch) const
{
    auto it = m_deviceChannels.constFind(deviceId);
    if (it == m_deviceChannels.constEnd())
        return nullptr;
    for (auto c = it->constFind(channelNo); c != it->constEnd() && c.key() == channelNo; ++c)
        if (c.value()->inCustomGroup() == customBranch)
            return c.value();
    return nullptr;
}

QList<ydChannelData *> ydTreeModel::channelsUnderGroup(ydItemData *item, int filter)
{
    QList<ydChannelData *> out;
    if (!item || filter < 0 || filter > 2)
        return out;
    YdEquipmentModel *devices = YdEquipmentModel::instance();
    forEachChannelBelow(item, [&](ydChannelData *c) {
        ydGroupData *g = m_groups.value(c->row.GroupID);
        DeviceIteminfo *d = devices ? devices->findDevice(c->row.DeviceID) : nullptr;
        if (g)
            c->groupName = g->name();
        if (d)
            c->deviceName = d->m_name;
        if (!g || !d || d->m_devType == 7 || d->m_devType == 10)
            return;
        if (inBranch(c, filter))
            out << c;
    });
    return out;
}

void ydTreeModel::channelsOfGroup(QList<ydChannelData *> &out, quint64 groupId) const
{
    for (ydChannelData *c : m_channels)
        if (c->row.GroupID == groupId)
            out << c;
}

void ydTreeModel::makeSearchOrder()
{
    // The channels are read once, counting each group's; the list made on
    // the way is then put into the groups' places, in the order the groups
    // first appear.
    QVector<QPair<int, ydChannelData *>> listed;
    listed.reserve(m_channels.size());
    QHash<quint64, int> runOf;
    m_searchRuns.clear();
    for (ydChannelData *c : qAsConst(m_channels)) {
        const quint64 groupId = c->row.GroupID;
        auto it = runOf.find(groupId);
        if (it == runOf.end()) {
            it = runOf.insert(groupId, m_searchRuns.size());
            m_searchRuns.append(SearchRun{groupId, 0, 0});
        }
        ++m_searchRuns[*it].end;
        listed.append(qMakePair(*it, c));
    }
    int at = 0;
    for (SearchRun &run : m_searchRuns) {
        const int size = run.end;
        run.begin = at;
        run.end = at;
        at += size;
    }
    m_searchChannels.resize(listed.size());
    for (const auto &entry : qAsConst(listed))
        m_searchChannels[m_searchRuns[entry.first].end++] = entry.second;
    m_searchStale = false;
}

QMap<QModelIndex, int> ydTreeModel::findChannelsByName(const QString &text)
{
    QMap<QModelIndex, int> out;
    m_namesTested = 0;
    if (text.isEmpty())
        return out;
    out.insert(modelIndexOf(m_root), 1);
    // A case-insensitive substring test folds both sides code unit by code
    // unit; a text without surrogates (which fold in pairs) is tested
    // against each channel's folded name, which the channel keeps.
    bool pairs = false;
    for (const QChar ch : text)
        pairs = pairs || ch.isSurrogate();
    const QStringMatcher folded(YdNamePattern::folded(text), Qt::CaseSensitive);
    const auto holds = [&](const ydChannelData *c) {
        ++m_namesTested;
        return pairs ? c->name().contains(text, Qt::CaseInsensitive) : folded.indexIn(c->foldedName()) != -1;
    };
    // A group is in once one of its channels matched: the names of its other
    // channels change nothing, so they are not tested (a broad text matches
    // the first channel of nearly every device).
    QVector<quint64> found;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (m_searchStale || m_searchChannels.size() != m_channels.size())
            makeSearchOrder();
        found.clear();
        m_namesTested = 0;
        bool moved = false;
        for (const SearchRun &run : qAsConst(m_searchRuns)) {
            for (int k = run.begin; k < run.end && !moved; ++k) {
                const ydChannelData *c = m_searchChannels[k];
                // A channel given another group without its row moving.
                moved = c->row.GroupID != run.groupId;
                if (!moved && holds(c)) {
                    found.append(run.groupId);
                    break;
                }
            }
            if (moved)
                break;
        }
        if (!moved)
            break;
        m_searchStale = true;
    }
    for (const quint64 groupId : qAsConst(found)) {
        ydGroupData *g = m_groups.value(groupId);
        if (!g)
            continue;
        const QModelIndex i = modelIndexOf(g);
        if (!out.contains(i))
            out.insert(i, g->itemType());
    }
    return out;
}

void ydTreeModel::collectSubgroupIds(quint64 id)
{
    for (ydGroupData *g : qAsConst(m_groups))
        if (g->parentId == id && g->id() != id && !m_idSet.contains(g->id()))
            collectSubgroupIds(g->id());
    m_idSet.insert(id, id);
}

bool ydTreeModel::hasChannelsInUse(ydItemData *item)
{
    m_inUse.clear();
    if (!item)
        return false;
    forEachChannelBelow(item, [this](ydChannelData *c) {
        if (DeviceIteminfo *d = device_of_channel(c)) {
            bool busy = false;
            d->logoutDevice(-1, &busy);
            if (busy)
                m_inUse << c;
        }
    });
    return !m_inUse.isEmpty();
}

bool ydTreeModel::holdsDeviceChannel(const ydItemData *group, const ydChannelData *channel)
{
    if (!group || !channel)
        return false;
    for (const ydItemData *c : group->children()) {
        if (c == channel || c->itemType() != YdItemType::Channel)
            continue;
        const auto *other = static_cast<const ydChannelData *>(c);
        if (other->row.DeviceID == channel->row.DeviceID && other->row.NO == channel->row.NO)
            return true;
    }
    return false;
}

QString ydTreeModel::deviceNameOfChannel(const ydChannelData *channel)
{
    DeviceIteminfo *d = device_of_channel(channel);
    return d ? d->m_name : QString();
}

void ydTreeModel::channelsWithState(int role, QList<ydChannelData *> &out) const
{
    for (ydChannelData *c : m_channels)
        if (c->checkState(role) == 2)
            out << c;
}

QList<ydChannelData *> ydTreeModel::smartPlaybackChannels() const
{
    QList<ydChannelData *> out;
    channelsWithState(YdCheckRole::SmartPlayback, out);
    return out;
}

DeviceIteminfo *ydTreeModel::firstDeviceWithState(int role) const
{
    for (ydChannelData *c : m_channels)
        if (c->checkState(role) == 2)
            return device_of_channel(c);
    return nullptr;
}

QList<ydChannelData *> *ydTreeModel::selectionList(int role)
{
    switch (role) {
    case YdCheckRole::Playback:
    case YdCheckRole::PlaybackQuiet: return &m_playbackList;
    case YdCheckRole::LocalPlayback: return &m_localPlaybackList;
    case YdCheckRole::SmartPlayback: return &m_smartList;
    case YdCheckRole::EventPlayback: return &m_eventList;
    case YdCheckRole::Backup: return &m_backupList;
    case YdCheckRole::Attendance: return &m_attendanceList;
    case YdCheckRole::RepeatVisitors: return &m_repeatVisitorsList;
    case YdCheckRole::FaceStatistics: return &m_faceStatisticsList;
    case YdCheckRole::LicensePlate: return &m_licensePlateList;
    case YdCheckRole::FaceSearch: return &m_faceSearchList;
    case YdCheckRole::ObjectSearch: return &m_objectSearchList;
    case YdCheckRole::LogSearch: return &m_logSearchList;
    default: return nullptr;
    }
}

void ydTreeModel::removeDeviceFromSelections(quint64 deviceId)
{
    // Smart playback, event playback and backup keep theirs.
    for (QList<ydChannelData *> *list : selectionLists(false)) {
        list->erase(std::remove_if(list->begin(), list->end(),
                                   [deviceId](ydChannelData *c) { return c->row.DeviceID == deviceId; }),
                    list->end());
    }
}

void ydTreeModel::clearCrossCountState(ydItemData *item)
{
    if (!item)
        return;
    item->setCheckState(YdCheckRole::CrossCount, 0);
    refreshItem(item);
}

void ydTreeModel::clearHeatMapState(ydItemData *item)
{
    if (!item)
        return;
    item->setCheckState(YdCheckRole::HeatMap, 0);
    refreshItem(item);
}

void ydTreeModel::markChannelsOnMap(const QList<quint64> &ids)
{
    for (quint64 id : ids)
        if (ydChannelData *c = m_channels.value(id))
            c->mapMark = 1;
}

QList<QList<ydChannelData *> *> ydTreeModel::selectionLists(bool all)
{
    QList<QList<ydChannelData *> *> lists{&m_playbackList,      &m_faceSearchList,      &m_attendanceList,
                                          &m_repeatVisitorsList, &m_faceStatisticsList, &m_inUse,
                                          &m_localPlaybackList,  &m_objectSearchList,   &m_logSearchList,
                                          &m_licensePlateList};
    if (all)
        lists << &m_smartList << &m_eventList << &m_backupList;
    return lists;
}
