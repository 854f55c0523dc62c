#pragma once
// The one item model of the group/device/channel tree. It owns every item,
// keeps a group index, a channel index and a device-channel index, and
// serves every page: lookups by id and device, per-page check states with
// their selection lists, membership changes that keep tree, indexes and
// database in step, and the device layer's status updates with a throttled
// refresh signal on which every page's proxy re-filters.

#include "ydchanneldata.h"
#include "ydgroupdata.h"
#include "ydtreehovermodel.h"

#include <QAbstractItemModel>
#include <QList>
#include <QMap>
#include <QSet>
#include <QTimer>

class DeviceIteminfo;
class QDataBaseEvent;
struct YdGroupRecord;
struct YdChannelRecord;

// One entry of the local recording schedules: the channel, the schedule
// that records it (-1 for alarm and manual recording), and its switches.
struct YdRecordPlan {
    quint64 channelId = 0;
    qint64 scheduleId = -1;
    bool checked = false;
    bool start = false;
};

class ydTreeModel : public QAbstractItemModel, public YdTreeHoverModel {
    Q_OBJECT
public:
    using GroupIndex = QMap<quint64, ydGroupData *>;
    using ChannelIndex = QMap<quint64, ydChannelData *>;
    using RecordGroupMap = QMap<quint64, YdGroupRecord *>;
    using RecordChannelMap = QMap<quint64, YdChannelRecord *>;

    explicit ydTreeModel(QObject *parent = nullptr);
    ~ydTreeModel() override;

    // The program's tree (the last one constructed and not yet destroyed).
    static ydTreeModel *instance();

    // The row buttons that tree delegates draw at the right end of an item
    // (the speaker trees' delete button), in pixels; role 358 tells the items
    // that carry them (false: buttons shown).
    struct RowButtonGeometry {
        int width = 20;
        int height = 20;
        int spacing = 4;
        int count = 1;
        int offset = -6;
    };
    RowButtonGeometry rowButtonGeometry() const { return RowButtonGeometry(); }

    // ---- loading and building ----
    // Posts the group and channel loads to the "base" connection; the
    // receiver gets events 1031 and 1032 (status 3) and hands them back
    // through adoptLoadedGroups / adoptLoadedChannels.
    void load(QObject *receiver);
    RecordGroupMap *loadedGroups() { return &m_loadedGroups; }
    RecordChannelMap *loadedChannels() { return &m_loadedChannels; }
    // Takes over the loaded rows as GUI-thread items and lists the groups by parent.
    void adoptLoadedGroups();
    void adoptLoadedChannels();
    // Takes over the groups of `map` (emptied) into `target` and lists them by parent.
    void adoptGroups(GroupIndex &map, GroupIndex &target);
    void buildTree();
    void buildBranches(GroupIndex &map, bool import);
    void addSubgroups(ydGroupData *parent, bool import);
    void attachChannels(ydGroupData *group, bool import);
    bool buildPending() const { return m_buildPending; }
    void setUpdating(bool on) { m_updating = on; }

    // ---- item-model interface ----
    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    static ydItemData *itemOf(const QModelIndex &index);
    static int itemTypeOf(const QModelIndex &index);

    // Markers the views keep in the model.
    void setDropTarget(const QModelIndex &index) { m_dropTarget = index; }
    QModelIndex dropTarget() const { return m_dropTarget; }
    void setHoverMarker(const QModelIndex &index, bool a, bool b, int value);
    void setLiveDropMarker(const QModelIndex &index, bool on);
    QModelIndex hoverIndex() const { return m_hoverIndex; }
    int hoverGroupId() const { return m_hoverGroupId; }

    // What the pages' tree views (YdTreeView) tell and ask: the row under
    // the mouse, and the ids their drags carry (a channel's or a group's
    // own id, which findChannelById and findGroup take back).
    void setHoverIndex(const QModelIndex &sourceIndex) override;
    void setHoverGroupId(int id) override { m_hoverGroupId = id; }
    int hoverOffset() const override { return 0; }
    int treeItemType(const QModelIndex &sourceIndex) const override { return itemTypeOf(sourceIndex); }
    int groupIdOf(const QModelIndex &sourceIndex) const override;
    int groupKindOf(const QModelIndex &sourceIndex) const override;
    quint64 itemIdOf(const QModelIndex &sourceIndex) const override;

    // ---- lookups (channel filter: 0 both branches, 1 custom groups,
    // 2 device branch, 3 both and also switches and devices of unknown kind) ----
    ydChannelData *findChannelById(quint64 id, int filter) const;
    QList<ydChannelData *> allChannels(int filter) const;
    void channelsOfDevice(quint64 deviceId, QList<ydChannelData *> &out, int channelNo, int filter) const;
    QList<ydChannelData *> channelsOfDeviceAll(quint64 deviceId) const;
    ydChannelData *findDeviceChannel(quint64 deviceId, quint64 channelNo, bool customBranch) const;
    QList<ydChannelData *> channelsUnderGroup(ydItemData *item, int filter);
    void channelsOfGroup(QList<ydChannelData *> &out, quint64 groupId) const;
    ChannelIndex channelMap() const { return m_channels; }
    QMap<QModelIndex, int> findChannelsByName(const QString &text);
    // Channel names the last findChannelsByName tested.
    int namesTestedByLastSearch() const { return m_namesTested; }
    ydGroupData *findGroup(quint64 id) const { return m_groups.value(id); }
    QList<ydGroupData *> groupItems() const { return m_groups.values(); }
    ydGroupData *rootItem() const { return m_root; }
    ydGroupData *customRoot() const { return m_customRoot; }
    // Adds `id` and every group below it to the id set.
    void collectSubgroupIds(quint64 id);
    QMap<quint64, quint64> &idSet() { return m_idSet; }
    QModelIndex indexOfItem(ydItemData *item) const;
    QModelIndex modelIndexOf(ydItemData *item) const;
    bool hasChannelsInUse(ydItemData *item);
    // True when `group` already holds another copy of `channel`'s device
    // channel (same device and number): a group never shows one twice.
    static bool holdsDeviceChannel(const ydItemData *group, const ydChannelData *channel);
    QList<ydChannelData *> inUseChannels() const { return m_inUse; }
    static QString deviceNameOfChannel(const ydChannelData *channel);

    // ---- per-page selections ----
    QList<ydChannelData *> playbackSelection(bool smart) const { return smart ? m_smartList : m_playbackList; }
    QList<ydChannelData *> localPlaybackSelection() const { return m_localPlaybackList; }
    // The channels marked for face or human/vehicle statistics, in tree order.
    QList<ydChannelData *> faceStatisticsChannels() const { return m_faceStatisticsList; }
    void eventPlaybackChannels(QList<ydChannelData *> &out) const { channelsWithState(YdCheckRole::EventPlayback, out); }
    void imagePlaybackChannels(QList<ydChannelData *> &out) const { channelsWithState(YdCheckRole::ImagePlayback, out); }
    void tagPlaybackChannels(QList<ydChannelData *> &out) const { channelsWithState(YdCheckRole::TagPlayback, out); }
    void repeatVisitorChannels(QList<ydChannelData *> &out) const { channelsWithState(YdCheckRole::RepeatVisitors, out); }
    QList<ydChannelData *> smartPlaybackChannels() const;
    void backupChannels(QList<ydChannelData *> &out) const { channelsWithState(YdCheckRole::Backup, out); }
    DeviceIteminfo *backupDevice() const { return firstDeviceWithState(YdCheckRole::Backup); }
    DeviceIteminfo *eventPlaybackDevice() const { return firstDeviceWithState(YdCheckRole::EventPlayback); }
    DeviceIteminfo *imagePlaybackDevice() const { return firstDeviceWithState(YdCheckRole::ImagePlayback); }
    DeviceIteminfo *tagPlaybackDevice() const { return firstDeviceWithState(YdCheckRole::TagPlayback); }
    // The selection list a role keeps (null for roles without one).
    QList<ydChannelData *> *selectionList(int role);
    void removeDeviceFromSelections(quint64 deviceId);
    // A search tab closes: the item and everything below it lose their
    // face-search (face) or object-search tick and leave that list.
    void clearSearchSelection(ydItemData *item, bool face);
    void clearCrossCountState(ydItemData *item);
    void clearHeatMapState(ydItemData *item);
    void markChannelsOnMap(const QList<quint64> &ids);
    // The link value a channel takes when its recording configuration is ticked.
    void setRecordLinkValue(qint64 v) { m_recordLinkValue = v; }

    // ---- services for pages ----
    void clearRemotePlaybackSelection();
    void clearLocalPlaybackSelection();
    void clearSmartPlaybackSelection();
    void clearEventPlaybackSelection();
    void clearBackupSelection();
    void clearImagePlaybackStates();
    void clearTagPlaybackStates();
    void clearFaceStatisticsSelection();
    void clearLicensePlateSelection();
    void clearRepeatVisitorsSelection();
    void clearLogSearchSelection();
    void resetSearchSelection(bool face);
    void removeFromPlaybackSelection(quint64 deviceId, quint64 channelNo);
    void removeDeviceFromRepeatVisitors(quint64 deviceId);
    void removeDeviceFromFaceStatistics(quint64 deviceId);
    void checkAllChannelRights();
    void setCurrentScheduleId(qint64 id) { m_scheduleId = id; }
    qint64 currentScheduleId() const { return m_scheduleId; }
    void applyRecordSchedules(const QList<YdRecordPlan> &entries);
    void applyAlarmManualSchedules(const QList<YdRecordPlan> &entries);
    void applyScheduleSelection(QList<quint64> &changed, QMap<quint64, ydChannelData *> &added);
    void removeScheduleFromChannels(qint64 scheduleId);
    void reapplyRecordSchedules();
    void addFaceLibraryNodes();
    void removeFaceLibraryNodes();
    int faceLibraryNodeCount() const { return m_faceNodes.size(); }
    // Unticks the schedule tree, makes `scheduleId` the current schedule and
    // ticks the channels it records.
    void selectScheduleChannels(qint64 scheduleId);
    // Alarm device selection: channels ticked on the available side move to
    // the selected side (side flag 1) and their ids are listed.
    void splitAlarmSelection();
    QList<quint64> alarmSelectionIds() const { return m_alarmSelection; }
    // Speaker association: clears the re-association marks below `item`,
    // and seeds the association with the channels a speaker already has.
    void clearSpeakerMarks(ydItemData *item);
    void markSpeakerChannels(const QList<ydChannelData *> &channels);
    // Sets the placed-on-map mark of each channel held here (others are
    // skipped); no dataChanged: the load runs before the trees are shown.
    void markChannelsOnEmap(const QList<quint64> &channelIds);
    // A device logged in again: its channels (both branches) that live
    // cells show now. The cells follow the login status themselves.
    QList<ydChannelData *> visitDevicePreviews(DeviceIteminfo *device);

    // ---- membership ----
    bool addGroup(ydGroupData *group, bool write);
    bool addChannel(ydChannelData *channel, bool write);
    bool addChannels(const QList<ydChannelData *> &channels);
    void insertChildren(const QList<ydItemData *> &items, ydItemData *parent);
    // Writes the group's row (and logs the rename); false when the row was
    // not written.
    bool renameGroup(ydGroupData *group);
    bool renameChannel(ydChannelData *channel);
    void removeChannel(quint64 id);
    void removeChannels(const QList<quint64> &ids);
    // The ids `removeChannels` is removing, while it announces them (empty
    // otherwise): what the hot-spot signal of type 2 refers to.
    QList<quint64> channelsBeingRemoved() const { return m_channelsBeingRemoved; }
    void removeDeviceChannels(quint64 deviceId, QList<quint64> &out);
    void removeGroupChannels(QList<quint64> &out, const QList<quint64> &groupIds);
    void removeGroup(quint64 id);
    void removeGroupItem(quint64 id);
    void detachItem(ydItemData *item, bool destroy);
    // Called by a group being destroyed.
    void forgetGroup(ydGroupData *group);

    // ---- status updates from the device layer ----
    void updateDeviceChannelState(DeviceIteminfo *device, int channelNo, bool perChannel, bool quiet);
    void updateDeviceOffline(DeviceIteminfo *, int, bool) {}
    void updateDeviceChannels(DeviceIteminfo *device);
    // The device's channel numbers below `count` that have channel items. A
    // question only: channels at or above the count stay (see
    // DeviceIteminfo::updateChannels).
    QSet<int> existingChannelIndexes(quint64 deviceId, int count);
    void refreshItem(ydItemData *item);
    void refreshChannel(ydItemData *item);
    // Asks for one sendrefreshmodelsig() 2000 ms from the first request.
    void requestRefresh();
    bool refreshArmed() const { return m_refreshArmed; }

    // ---- device-list import ----
    using ImportDeviceMap = QMap<quint64, DeviceIteminfo *>;
    // Takes the import's groups, devices and channels (keyed by their file
    // ids; the maps are swapped with the model's previous ones) and stores
    // them in one transaction on the "base" worker: groups reached from the
    // top group, the devices of stored groups, the channels of groups that
    // received a device. Any failed insert rolls the whole import back.
    // Event 1054 comes back; the model then shows what was stored.
    void postImportJob(GroupIndex &groups, ImportDeviceMap &devices, ChannelIndex &channels);
    // Shows what the import stored: devices into the device list, groups and
    // channels into the tree.
    Q_INVOKABLE void impModelData();
    void clearImportMaps();
    bool importRunning() const { return m_importRunning; }

signals:
    void impUpdateModel(ydGroupData *group);
    void importDBEnd();
    void SendCkBoxChangeToPB(ydChannelData *channel);
    void UpdataImagePlayView();
    void UpdataTagPlayView();
    void UpdataSmartPlayback(ydChannelData *channel);
    void UpdataEventPlayView();
    void UpdataBackupView();
    void UpdataConfig();
    void localPbMonthSearchReq(ydChannelData *channel, bool checked);
    void deleteItemForhotSpotDeleted(int type, quint64 chID);
    void createFaceDevBtnReq(bool face);
    void createHVObjDevBtnReq(bool face);
    void delDevByIDSig(quint64 id);
    void updataHeatMap(ydChannelData *channel, bool on);
    void updataCross(ydChannelData *channel, bool on);
    void UpdataAttendance(DeviceIteminfo *device);
    void UpdataRepeatVisitors(DeviceIteminfo *device);
    void UpdataFaceStatistics(DeviceIteminfo *device);
    void UpdateLicensePlate(DeviceIteminfo *device);
    void removeFaceList(DeviceIteminfo *device);
    void closeEdit(QModelIndex index);
    // The import has been shown: `devices` records entered the device list
    // (0 when the database refused the import and nothing was kept).
    void importShown(int devices, bool stored);
    void SendExpandPreviewSig();
    void sendrefreshmodelsig();

public slots:
    // Moves a group or channel by drag and drop; the row is written first.
    void dragInModRes(QModelIndex source, QModelIndex target);
    void updatatoGroup(ydGroupData *group);
    // The refresh timer's end: emits the refresh once the clock says 2000 ms passed.
    void onRefreshTimer();

protected:
    void customEvent(QEvent *e) override;

private:
    struct ImportJob;
    void releaseImport();
    void channelsWithState(int role, QList<ydChannelData *> &out) const;
    DeviceIteminfo *firstDeviceWithState(int role) const;
    bool excludedKind(const ydChannelData *c) const;
    bool inBranch(const ydChannelData *c, int filter) const;
    void indexChannel(ydChannelData *c);
    void unindexChannel(ydChannelData *c);
    void unlinkChannel(ydChannelData *c);
    void unlinkChannelLists(ydChannelData *c);
    // Whether another item of the tree stands for the same camera as `c`.
    bool appearsElsewhere(const ydChannelData *c) const;
    // The page selection lists (all, or the ones a device's removal clears).
    QList<QList<ydChannelData *> *> selectionLists(bool all);
    void appendRow(ydItemData *parent, ydItemData *child);
    void moveItem(ydItemData *item, ydItemData *destination, int destinationRow);
    void listByParent(ydGroupData *group);
    bool setPlaybackState(ydItemData *item, const QModelIndex &index, int value, int role);
    bool setOneDeviceState(ydItemData *item, const QModelIndex &index, int value, int role);
    bool setSearchState(ydItemData *item, const QModelIndex &index, int value, int role);
    bool renameFromEdit(ydItemData *item, const QModelIndex &index, const QString &name);
    // The alarm selection's two sides (386, 387) and the speaker
    // association (390, 391): down and up rules.
    bool setSideState(ydItemData *item, int value, int role);
    void sideDown(ydItemData *item, int role);
    void sideUp(ydItemData *item, int role);
    void sideUpToRoot(ydItemData *from, int role);
    void upRule(ydItemData *item, int role);
    void clearListAndStates(QList<ydChannelData *> &list, int role);
    void clearAllStates(int role);
    void clearListWithParents(QList<ydChannelData *> &list, int role, bool refresh);

    bool m_updating = false;
    bool m_dropTargetFlag = false;
    bool m_buildPending = true;
    QModelIndex m_dropTarget;
    QModelIndex m_liveDropIndex;
    bool m_liveDropOn = false;
    QModelIndex m_hoverIndex;
    bool m_hoverA = false, m_hoverB = false;
    int m_hoverValue = -1;
    int m_hoverGroupId = -1;
    ydGroupData *m_root = nullptr;
    ydGroupData *m_customRoot = nullptr;
    GroupIndex m_groups;
    ChannelIndex m_channels;
    // The channels the tree made from loaded rows: its own, unlike those a
    // caller indexed or took back out of the tree with detachItem(…, false).
    QSet<ydChannelData *> m_ownChannels;
    QMap<quint64, QMultiMap<quint64, ydChannelData *>> m_deviceChannels;
    QHash<quint64, QList<ydGroupData *> *> m_byParent;
    QHash<quint64, QList<ydChannelData *>> m_channelsByGroup; // only while building
    RecordGroupMap m_loadedGroups;
    RecordChannelMap m_loadedChannels;
    QMap<quint64, quint64> m_idSet;
    QList<ydChannelData *> m_playbackList, m_faceSearchList, m_attendanceList, m_repeatVisitorsList,
        m_faceStatisticsList, m_inUse, m_localPlaybackList, m_objectSearchList, m_logSearchList,
        m_licensePlateList, m_smartList, m_eventList, m_backupList;
    qint64 m_recordLinkValue = -1;
    qint64 m_scheduleId = -1;
    QList<quint64> m_alarmSelection;
    QList<quint64> m_channelsBeingRemoved;
    QMap<quint64, ydGroupData *> m_faceNodes;
    QList<ydChannelData *> m_faceLeaves;
    bool m_refreshArmed = true;
    qint64 m_refreshDueMs = 0;
    QTimer m_refreshTimer;
    // While a device's state reaches its channels: the rows that changed,
    // told at the end in one change notice per run of neighbouring rows of
    // one parent, so that the proxies and views over the tree handle a
    // device's channels once rather than once a channel (refreshItem and
    // refreshChannel add to it meanwhile).
    QVector<QModelIndex> *m_changedRows = nullptr;
    int m_namesTested = 0;
    // The channels grouped for the name search, each group's
    // in ascending id, as `m_channels` lists them: a group is in once one of
    // its channels holds the text, so a broad text tests one name a group
    // instead of walking every channel. Made again when the channels or the
    // rows change (`m_searchStale`), or when a channel tested is no longer in
    // the group it was listed under.
    struct SearchRun {
        quint64 groupId;
        int begin, end;
    };
    QVector<ydChannelData *> m_searchChannels;
    QVector<SearchRun> m_searchRuns;
    bool m_searchStale = true;
    void makeSearchOrder();
    void rowChanged(const QModelIndex &index);
    void tellChangedRows(QVector<QModelIndex> rows);
    // Removals re-seed the recording-schedule selection once, after the
    // whole removal (a deletion of many devices removes many groups).
    QTimer m_scheduleReseedTimer;
    GroupIndex m_importGroups;
    ImportDeviceMap m_importDevices;
    ChannelIndex m_importChannels;
    ImportJob *m_importJob = nullptr;
    bool m_importRunning = false;
    bool m_importStored = false;
};
