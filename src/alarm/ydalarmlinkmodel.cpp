/*
 * Provides two table models, one for editing what each alarm kind triggers and one for arming
 * devices. The linkage model shows private copies of the stored records, either one row per online
 * device or one per channel of a single device, and the current alarm kind picks which entry of
 * each record is shown and edited. Edits stay in the copies until SaveAlarmConfig writes them to
 * the shared map and asks a hook to store them; reloading the rows discards them. The arming model
 * keeps no copies and acts on the devices directly. Both reach the rest of the program through
 * hooks that may be left unset.
 */
#include "ydalarmlinkmodel.h"

#include "deviceiteminfo.h"
#include "language_text.h"
#include "ydalarmconfigbtn.h"
#include "ydchanneldata.h"

namespace {

// The arming switch's column ("Disarmed") and what its two states mean.
constexpr int kDisarmedHeaderText = 3500, kArmedTipText = 3501, kDisarmedTipText = 3502;
// Rows a save left out because they have no stored record to write to.
constexpr int kNoRecordText = 3524;

// Calls a hook if it is set, and otherwise returns the default value of its result type: false, 0,
// null or an empty string or list. A caller that needs another fallback has to test the hook
// itself.
template <class F, class... A> auto linkHook(const F &f, A &&...a) -> decltype(f(std::forward<A>(a)...))
{
    using R = decltype(f(std::forward<A>(a)...));
    if (!f)
        return R();
    return f(std::forward<A>(a)...);
}

QString onOff(bool on) { return on ? QStringLiteral("ON") : QStringLiteral("OFF"); }

// The per-kind entries of a record, read safely for any kind.
quint64 scheduleEntry(const YdChannelAlarmConfig *r, int kind)
{
    return kind >= 0 && kind < r->ScheduleID.size() ? r->ScheduleID.at(kind) : 0;
}

int byteEntry(const QVector<quint8> &list, int kind) { return kind >= 0 && kind < list.size() ? list.at(kind) : 0; }

// A kind outside the list is ignored; the list is never grown to fit it.
void setEntry(QVector<quint64> &list, int kind, quint64 value)
{
    if (kind >= 0 && kind < list.size())
        list[kind] = value;
}

// Only the low byte is kept, so 256 is stored as 0.
void setEntry(QVector<quint8> &list, int kind, int value)
{
    if (kind >= 0 && kind < list.size())
        list[kind] = quint8(value & 0xff);
}

// Device kinds that get no linkage rows: switches and IP speakers.
bool linkableDevice(const DeviceIteminfo *d) { return d->m_devType != 7 && d->m_devType != 1000; }

void copyLinkage(YdChannelAlarmConfig *to, const YdChannelAlarmConfig *from) { to->takeLinkage(*from); }

} // namespace

// The hooks must be ready before construction, since the last step already loads the device rows
// through them.
ydAlarmLinkModel::ydAlarmLinkModel(const AlarmLinkHooks &hooks, QObject *parent)
    : QAbstractTableModel(parent)
    , m_hooks(hooks)
    , m_reloadTimer(this)
{
    for (int t : {154, 480, 479, 253, 30, 204, 2454, 833, 1504, 2360, 2779, 1})
        m_headers << languageText(t);
    m_headers << QString();
    m_levelNames = {{0, languageText(648)}, {1, languageText(156)}, {2, languageText(2781)}, {3, languageText(2780)}};
    // Single-shot, so that one timeout covers all the connection changes that arrive while it
    // runs.
    m_reloadTimer.setSingleShot(true);
    m_reloadTimer.setInterval(kReloadMs);
    connect(&m_reloadTimer, &QTimer::timeout, this, &ydAlarmLinkModel::updateDevLogin);
    updateDevLogin();
}

ydAlarmLinkModel::~ydAlarmLinkModel()
{
    qDeleteAll(m_rows);
    qDeleteAll(m_heldRows);
}

// Deletes the records too. Code that moves the held rows elsewhere must empty m_heldRows first, or
// the moved pointers would dangle.
void ydAlarmLinkModel::dropHeldRows()
{
    qDeleteAll(m_heldRows);
    m_heldRows.clear();
    m_heldChannels.clear();
    m_heldDeviceId = 0;
}

void ydAlarmLinkModel::clearRows()
{
    qDeleteAll(m_rows);
    m_rows.clear();
}

// The caller owns the result. It is a copy even when a stored record exists, so that edits do not
// reach the shared map before a save; without a stored record the row starts from a new one.
YdChannelAlarmConfig *ydAlarmLinkModel::rowRecord(quint64 id, bool isChannel) const
{
    if (YdChannelAlarmConfig *r = channelAlarmConfigMap().value(ChannelConfigKey(id, isChannel)))
        return new YdChannelAlarmConfig(*r);
    return new YdChannelAlarmConfig(id, isChannel);
}

QModelIndex ydAlarmLinkModel::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() || row < 0 || row >= m_rows.size() || column < 0 || column >= m_headers.size())
        return {};
    // The index carries the record's address, which is good only until the rows are replaced. Row
    // replacement therefore has to happen between beginResetModel and endResetModel.
    return createIndex(row, column, m_rows.at(row));
}

int ydAlarmLinkModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_rows.size(); }

int ydAlarmLinkModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_headers.size(); }

// Null means that the column is not one of the on/off columns; setData and AlarmColumnChange use
// this to go on to the schedule, level and check columns.
AlarmKindSet *ydAlarmLinkModel::columnSet(YdChannelAlarmConfig *r, int column) const
{
    switch (column) {
    case ColSound: return &r->TriggerSound;
    case ColCapture: return &r->TriggerCapture;
    case ColRecord: return &r->TriggerRecord;
    case ColPopup: return &r->TriggerPopup;
    case ColEmail: return &r->TriggerEmail;
    default: return nullptr;
    }
}

const AlarmKindSet *ydAlarmLinkModel::columnSet(const YdChannelAlarmConfig *r, int column) const
{
    // Reuses the switch above. The cast does not open the record to changes, because the result is
    // const again.
    return columnSet(const_cast<YdChannelAlarmConfig *>(r), column);
}

QVariant ydAlarmLinkModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const YdChannelAlarmConfig *r = m_rows.at(index.row());
    const int k = m_alarmKind;
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    if (role == Qt::UserRole + 1)
        return r->deviceName;
    const int c = index.column();
    if (role == Qt::DisplayRole) {
        switch (c) {
        case ColNumber: return index.row() + 1;
        case ColDevice: return r->deviceName;
        case ColChannel: return r->channelName;
        case ColSound:
        case ColCapture:
        case ColRecord:
        case ColPopup:
        case ColEmail: return onOff(columnSet(r, c)->has(k));
        case ColSchedule: {
            // An entry whose schedule has no name shows as OFF, and so does every entry when the
            // scheduleName hook is unset.
            const QString name = linkHook(m_hooks.scheduleName, scheduleEntry(r, k));
            return name.isEmpty() ? QStringLiteral("OFF") : name;
        }
        case ColLevel: return m_levelNames.value(byteEntry(r->AlarmLevel, k));
        default: return {};
        }
    }
    // Gives the raw values behind the displayed texts: a bool for ON and OFF, the schedule's id
    // for its name and the number for the level.
    if (role == Qt::EditRole) {
        switch (c) {
        case ColDevice: return r->deviceName;
        case ColSound:
        case ColCapture:
        case ColRecord:
        case ColPopup:
        case ColEmail: return columnSet(r, c)->has(k);
        case ColSchedule: return scheduleEntry(r, k);
        case ColChannelId: return r->ChannelID;
        case ColLevel: return byteEntry(r->AlarmLevel, k);
        case ColCheck: return byteEntry(r->Checkbox, k);
        default: return {};
        }
    }
    return {};
}

// Changes the row's copy for the current alarm kind only; the other kinds of the same record keep
// their values.
bool ydAlarmLinkModel::setData(const QModelIndex &index, const QVariant &value, int)
{
    if (!value.isValid() || !index.isValid() || index.row() >= m_rows.size())
        return false;
    YdChannelAlarmConfig *r = m_rows.at(index.row());
    const int k = m_alarmKind;
    const int c = index.column();
    if (AlarmKindSet *set = columnSet(r, c)) {
        set->set(k, value.toBool());
        return true;
    }
    switch (c) {
    case ColSchedule: setEntry(r->ScheduleID, k, value.toULongLong()); return true;
    case ColLevel: setEntry(r->AlarmLevel, k, value.toInt()); return true;
    case ColCheck:
        setEntry(r->Checkbox, k, value.toInt());
        updateHeaderCheckState();
        return true;
    default: return false;
    }
}

QVariant ydAlarmLinkModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_headers.size())
        return m_headers.at(section);
    return {};
}

Qt::ItemFlags ydAlarmLinkModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const int c = index.column();
    if (c <= ColChannel)
        return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (c == ColCheck)
        return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
}

void ydAlarmLinkModel::updateHeaderCheckState()
{
    int on = 0;
    for (const YdChannelAlarmConfig *r : m_rows)
        if (byteEntry(r->Checkbox, m_alarmKind) != 0)
            ++on;
    // The states are 2 for all rows ticked, 1 for some and 0 for none: 2 ticked rows out of 3 give
    // 1.
    emit checkStateToHeaderView(on == m_rows.size() ? 2 : on > 0 ? 1 : 0);
}

void ydAlarmLinkModel::AlarmRowChange(int row, int state)
{
    if (row < 0 || row >= m_rows.size())
        return;
    YdChannelAlarmConfig *r = m_rows.at(row);
    // Each column from ColSound to ColEmail must have a set in columnSet, because the result is
    // used here without a null test.
    for (int c = ColSound; c <= ColEmail; ++c)
        columnSet(r, c)->set(m_alarmKind, state != 0);
    setEntry(r->ScheduleID, m_alarmKind, state != 0 ? kScheduleAlways : kScheduleNever);
}

// Applies one value to the selected rows. The state is 64 bits wide because for the schedule
// column it is a schedule id; for level and check only the low byte is used.
void ydAlarmLinkModel::AlarmColumnChange(int column, quint64 state)
{
    for (YdChannelAlarmConfig *r : m_rows) {
        if (!r->selected)
            continue;
        if (AlarmKindSet *set = columnSet(r, column))
            set->set(m_alarmKind, state != 0);
        else if (column == ColSchedule)
            setEntry(r->ScheduleID, m_alarmKind, state);
        else if (column == ColLevel)
            setEntry(r->AlarmLevel, m_alarmKind, int(state & 0xff));
        else if (column == ColCheck)
            setEntry(r->Checkbox, m_alarmKind, int(state & 0xff));
    }
}

// Sets the five triggers and the schedule of the selected rows for the current kind, leaving level
// and check mark as they are.
void ydAlarmLinkModel::setAll(bool on)
{
    for (YdChannelAlarmConfig *r : m_rows) {
        if (!r->selected)
            continue;
        for (int c = ColSound; c <= ColEmail; ++c)
            columnSet(r, c)->set(m_alarmKind, on);
        setEntry(r->ScheduleID, m_alarmKind, on ? kScheduleAlways : kScheduleNever);
    }
    // Rows and their addresses have not changed, only values; the empty reset makes attached views
    // read all of them again.
    beginResetModel();
    endResetModel();
}

void ydAlarmLinkModel::AlarmAllOn() { setAll(true); }

void ydAlarmLinkModel::AlarmAllOff() { setAll(false); }

// Reaches every row, selected or not, unlike AlarmColumnChange.
void ydAlarmLinkModel::CheckColumnChange(int check)
{
    beginResetModel();
    for (YdChannelAlarmConfig *r : m_rows)
        setEntry(r->Checkbox, m_alarmKind, check);
    endResetModel();
}

// Rebuilds the rows from the stored records, so unsaved edits are lost, including those in rows
// that were put aside.
void ydAlarmLinkModel::RefreshAlarmConfig()
{
    bool reloaded = true;
    if (m_channelMode) {
        // A separate list is needed because updateDevChannel clears m_channels. Channels deleted
        // in the meantime are skipped; if none is left, the empty list leads back to the device
        // rows.
        QList<ydChannelData *> channels;
        for (const QPointer<ydChannelData> &c : m_channels)
            if (c)
                channels.append(c);
        reloaded = updateDevChannel(channels);
    } else {
        updateDevLogin();
    }
    // After a refusal (its own toast said why) no success follows it.
    if (reloaded)
        linkHook(m_hooks.toast, languageText(209), true);
}

void ydAlarmLinkModel::showAlarmKind()
{
    const int kind = linkHook(m_hooks.currentAlarmKind);
    // Channel rows cannot show a kind set on device rows only: those rows
    // are refused and the device rows shown, as on a refresh, but the
    // operator's unsaved channel edits are kept for the next kind.
    if (m_channelMode && kind == 17) {
        linkHook(m_hooks.toast, languageText(2457), false);
        loadDeviceRows(true);
        return;
    }
    beginResetModel();
    m_alarmKind = kind;
    // Brings back the channel rows put aside when kind 17 was chosen. For example, going from kind
    // 1 to 17 and then to 5 shows the same channel rows with their edits, now for kind 5. Without
    // held rows the present rows stay and only the kind changes.
    if (!m_channelMode && !m_heldRows.isEmpty() && kind != 17) {
        clearRows();
        m_rows = m_heldRows;
        // Empties the list without deleting the records, which m_rows now owns; dropHeldRows below
        // would otherwise delete the rows just restored.
        m_heldRows.clear();
        m_channels = m_heldChannels;
        m_deviceId = m_heldDeviceId;
        m_channelMode = true;
        dropHeldRows();
    }
    updateHeaderCheckState();
    endResetModel();
    linkHook(m_hooks.rowsLoaded, m_alarmKind, m_channelMode ? 1 : 0);
}

void ydAlarmLinkModel::updateDevLogin() { loadDeviceRows(false); }

// Replaces the rows with one per online, linkable device. With holdChannelRows set, channel rows
// are moved aside for showAlarmKind to restore; otherwise they are deleted along with their edits.
void ydAlarmLinkModel::loadDeviceRows(bool holdChannelRows)
{
    beginResetModel();
    // Must come before the rows are moved aside, since that overwrites m_heldRows and the older
    // records would leak.
    dropHeldRows();
    if (holdChannelRows && m_channelMode) {
        m_heldRows = m_rows;
        m_rows.clear();
        m_heldChannels = m_channels;
        m_heldDeviceId = m_deviceId;
    } else {
        clearRows();
    }
    m_channelMode = false;
    m_alarmKind = linkHook(m_hooks.currentAlarmKind);
    for (DeviceIteminfo *d : linkHook(m_hooks.devices)) {
        if (!d || !d->isOnline() || !linkableDevice(d))
            continue;
        YdChannelAlarmConfig *r = rowRecord(quint64(d->m_id), false);
        r->deviceName = d->m_name;
        m_rows.append(r);
    }
    updateHeaderCheckState();
    endResetModel();
    linkHook(m_hooks.rowsLoaded, m_alarmKind, 0);
}

// Returns false only when the request was refused with a toast, for kind 17 or for an unknown or
// offline device. An empty list is no refusal: it shows the device rows and returns true.
bool ydAlarmLinkModel::updateDevChannel(QList<ydChannelData *> channels)
{
    m_alarmKind = linkHook(m_hooks.currentAlarmKind);
    if (m_alarmKind == 17) {
        // Device connection lost is configured on device rows only.
        linkHook(m_hooks.toast, languageText(2457), false);
        updateDevLogin();
        return false;
    }
    if (channels.isEmpty()) {
        updateDevLogin();
        return true;
    }
    // The first channel decides the device for the whole list, and its name goes on every row, so
    // the channels must all belong to one device.
    DeviceIteminfo *device = linkHook(m_hooks.deviceOfChannel, channels.first());
    // This refusal comes before anything is cleared, so the rows on show and those put aside
    // survive it.
    if (!device || !device->isOnline()) {
        linkHook(m_hooks.toast, languageText(2407), false);
        return false;
    }
    beginResetModel();
    clearRows();
    dropHeldRows();
    m_channelMode = true;
    m_deviceId = quint64(device->m_id);
    // The channels are remembered as guarded pointers, so that a later refresh can tell which of
    // them still exist.
    m_channels.clear();
    for (ydChannelData *c : channels)
        m_channels.append(c);
    for (ydChannelData *c : channels) {
        if (!c)
            continue;
        YdChannelAlarmConfig *r = rowRecord(c->id(), true);
        r->deviceName = device->m_name;
        r->channelName = m_hooks.channelName ? m_hooks.channelName(c) : c->name();
        m_rows.append(r);
    }
    updateHeaderCheckState();
    endResetModel();
    linkHook(m_hooks.rowsLoaded, m_alarmKind, 1);
    return true;
}

// A device that cannot be found counts as not offline, so its rows are still saved.
bool ydAlarmLinkModel::deviceOffline(quint64 deviceId) const
{
    const DeviceIteminfo *d = linkHook(m_hooks.findDevice, deviceId);
    return d && !d->isOnline();
}

// Writes the row copies into the stored records and starts the save. Take three device rows where
// A has a record, B is offline and C has no record while saveWithNew is unset: A is written,
// notSaved names B and C, and saveModified is still called for A.
void ydAlarmLinkModel::SaveAlarmConfig()
{
    m_unsaved.clear();
    QStringList offline, unstored;
    QList<YdChannelAlarmConfig *> created;
    int stored = 0;
    auto &map = channelAlarmConfigMap();
    for (const YdChannelAlarmConfig *row : qAsConst(m_rows)) {
        const QString name = m_channelMode ? row->deviceName + QLatin1Char(' ') + row->channelName : row->deviceName;
        if (m_channelMode && deviceOffline(m_deviceId)) {
            // The device went offline: none of its channel rows is saved.
            for (const YdChannelAlarmConfig *r : qAsConst(m_rows))
                offline << r->deviceName + QLatin1Char(' ') + r->channelName;
            break;
        }
        if (!m_channelMode && deviceOffline(row->ChannelID)) {
            offline << name;
            continue;
        }
        // A row without its stored record (not made yet, or its insert
        // failed) is stored as a new record; where that cannot be done it
        // is named, never taken as saved.
        YdChannelAlarmConfig *record = map.value(ChannelConfigKey(row->ChannelID, row->isChannel));
        if (record) {
            record->modified = true;
            copyLinkage(record, row);
            ++stored;
        } else if (m_hooks.saveWithNew) {
            // New records are only collected here and passed to saveWithNew together; this method
            // neither adds them to the map nor deletes them.
            auto *fresh = new YdChannelAlarmConfig(row->ChannelID, row->isChannel);
            copyLinkage(fresh, row);
            created.append(fresh);
        } else {
            unstored << name;
            continue;
        }
        if (m_channelMode)
            continue;
        // A device row also overwrites the linkage of each of its channels that has a stored
        // record. It does so for all alarm kinds, not just the one on show, because the whole
        // linkage is copied; channels without a record are passed over.
        for (quint64 channelId : linkHook(m_hooks.channelsOfDevice, row->ChannelID)) {
            if (YdChannelAlarmConfig *c = map.value(ChannelConfigKey(channelId, true))) {
                c->modified = true;
                copyLinkage(c, row);
            }
        }
    }
    // Say which rows were left out rather than dropping them silently.
    if (!offline.isEmpty())
        linkHook(m_hooks.toast, languageText(3456).arg(offline.join(QStringLiteral(", "))), false);
    if (!unstored.isEmpty())
        linkHook(m_hooks.toast, languageText(kNoRecordText).arg(unstored.join(QStringLiteral(", "))), false);
    m_unsaved = offline + unstored;
    if (!m_unsaved.isEmpty())
        emit notSaved(m_unsaved);
    // The save's answer says "saved": only when something is written.
    if (stored == 0 && created.isEmpty())
        return;
    // A device row's save covers every channel of the device: channel rows
    // put aside would show, and save again, what it replaced.
    if (!m_channelMode)
        dropHeldRows();
    // Just one of the two hooks is called. If there are new and changed records, it is
    // saveWithNew, which receives only the new ones; the changed ones are marked by their modified
    // flag. The direct call needs no test because created is filled only when that hook is set.
    if (created.isEmpty())
        linkHook(m_hooks.saveModified);
    else
        m_hooks.saveWithNew(created);
    linkHook(m_hooks.busy, kSaveBusySeconds);
}

// Reloads the device rows a little after a connection change. The reload throws away unsaved edits
// and leaves channel mode, so it is not started while the page is shown or in device login mode.
void ydAlarmLinkModel::onDevConnectStatusChange()
{
    if (linkHook(m_hooks.deviceLoginMode) || linkHook(m_hooks.pageShown))
        return;
    // A running timer is not restarted, so a steady stream of changes cannot keep putting the
    // reload off.
    if (!m_reloadTimer.isActive())
        m_reloadTimer.start();
}

// ---- arming ----

ydArmingModel::ydArmingModel(const ArmingHooks &hooks, QObject *parent)
    : QAbstractTableModel(parent)
    , m_hooks(hooks)
{
    // The row number's column is headed "No." (text 563 is the P2P id's
    // wording of the device list). The switch is on while the device is
    // disarmed: headed "Operation", an armed device's switch read as alarms
    // switched off, so its column says what "on" means.
    for (int t : {154, 480, 1919, kDisarmedHeaderText})
        m_headers << languageText(t);
}

// The index carries the device's address, or null if that device has since been deleted.
QModelIndex ydArmingModel::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() || row < 0 || row >= m_devices.size() || column < 0 || column >= m_headers.size())
        return {};
    return createIndex(row, column, m_devices.at(row).data());
}

int ydArmingModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_devices.size(); }

int ydArmingModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_headers.size(); }

QVariant ydArmingModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_devices.size())
        return {};
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    // A deleted device keeps its row until the next setDevices, but the row shows no data.
    const DeviceIteminfo *d = m_devices.at(index.row());
    if (!d)
        return {};
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case 0: return index.row() + 1;
        case 1: return m_hooks.deviceName ? m_hooks.deviceName(d) : d->m_name;
        case 2: return m_hooks.deviceAddress ? m_hooks.deviceAddress(d) : d->m_address;
        default: return {};
        }
    }
    // State 0 means armed and 1 disarmed; with any other value the cell has no tool tip.
    const int state = m_hooks.disarmingState ? m_hooks.disarmingState(d) : d->m_armState;
    if (role == Qt::UserRole + 1 && index.column() == 3)
        return state;
    // What the switch's state means: the cell's tool tip, which the view
    // shows over the switch too (a tool tip of the switch's own would take
    // its grey track's style and be unreadable).
    if (role == Qt::ToolTipRole && index.column() == 3 && (state == 0 || state == 1))
        return languageText(state == 0 ? kArmedTipText : kDisarmedTipText);
    return {};
}

// Guards every change of the arming state. Without a canConfigureAlarms hook the answer is no, and
// each refusal is reported through the refused hook.
bool ydArmingModel::allowed() const
{
    if (m_hooks.canConfigureAlarms && m_hooks.canConfigureAlarms())
        return true;
    linkHook(m_hooks.refused, languageText(180));
    return false;
}

bool ydArmingModel::setData(const QModelIndex &index, const QVariant &value, int)
{
    if (!index.isValid() || index.row() >= m_devices.size())
        return false;
    if (index.column() == 3) {
        if (!allowed())
            return false;
        if (DeviceIteminfo *d = m_devices.at(index.row())) {
            // This path stores the value through storeDisarmingState or in m_armState, whereas
            // setAllDisarming and onSwitchToggled go through setDisarming.
            if (m_hooks.storeDisarmingState)
                m_hooks.storeDisarmingState(d, value.toInt());
            else
                d->m_armState = value.toInt();
        }
    }
    emit dataChanged(index, index);
    return true;
}

QVariant ydArmingModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_headers.size())
        return m_headers.at(section);
    return {};
}

Qt::ItemFlags ydArmingModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEditable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

// The model does not own the devices; it holds guarded pointers that turn null when a device is
// deleted.
void ydArmingModel::setDevices(const QList<DeviceIteminfo *> &devices)
{
    beginResetModel();
    m_devices.clear();
    for (DeviceIteminfo *d : devices)
        m_devices.append(d);
    endResetModel();
}

bool ydArmingModel::setAllDisarming(bool state)
{
    // Asked once before the loop, so a refusal is reported once and no device is changed.
    if (!allowed())
        return false;
    for (const QPointer<DeviceIteminfo> &d : qAsConst(m_devices)) {
        if (!d)
            continue;
        if (m_hooks.setDisarming)
            m_hooks.setDisarming(d, state);
        else
            d->setDisarming(state);
    }
    beginResetModel();
    endResetModel();
    return true;
}

// Finds the row from the button that was toggled and passes its state on as the disarming state,
// so "on" disarms the device. Returns false if nothing was changed.
bool ydArmingModel::onSwitchToggled(QObject *switchButton)
{
    if (!switchButton)
        return false;
    if (!allowed())
        return false;
    // The page's switch keeps its row and state as plain members, not as
    // properties; other buttons carry them as properties.
    bool ok = false;
    int row = -1;
    bool on = false;
    if (const auto *sw = qobject_cast<const YdAlarmConfigBtn *>(switchButton)) {
        row = sw->row;
        on = sw->getStatus();
        ok = true;
    } else {
        // A button without a usable "row" property leaves ok false and is turned away below; the
        // number alone would be 0 and would switch the first device.
        row = switchButton->property("row").toInt(&ok);
        on = switchButton->property("checked").toBool();
    }
    // The button may be older than the present list, so its row is checked against the list and
    // the device behind it must still exist.
    if (!ok || row < 0 || row >= m_devices.size() || !m_devices.at(row))
        return false;
    if (m_hooks.setDisarming)
        m_hooks.setDisarming(m_devices.at(row), on);
    else
        m_devices.at(row)->setDisarming(on);
    return true;
}
