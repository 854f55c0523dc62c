#include "ydeventhandlingmodel.h"

#include "deviceiteminfo.h"
#include "language_text.h"
#include "model_msghelper.h"
#include "settingreaders.h"
#include "ydequipmentmodel.h"

#include <algorithm>

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>

namespace {

using namespace switchalarm;

constexpr int kPortAlarmNoticeText = 1851;
constexpr int kNoticeMs = 3000;
const char *const kTimeFormat = "MM/dd/yyyy hh:mm:ss";

// Uplink port numbers of the known switch models: the 4- and 8-port models'
// "G1" is port 5 or 9, the 16-port model's "G1" and "G2" are 17 and 18.
bool isFirstUplink(int port) { return port == 5 || port == 9 || port == 17; }
constexpr int kSecondUplinkPort = 18;

bool eventPresent(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return !v.isUndefined() && !v.isNull();
}

// Whether `recovery` answers the alarm `row`: a link coming up answers its
// port's link-down and PoE-off alarms, PoE coming on its port's PoE-off
// alarms, the total power back to normal every power-limit alarm.
bool answersAlarm(const SwitchAlarmEvent &recovery, const SwitchAlarmEvent &row)
{
    if (row.resolved)
        return false;
    switch (recovery.kind) {
    case SwitchLinkUp: return row.port == recovery.port && (row.kind == SwitchLinkDown || row.kind == SwitchPoeOff);
    case SwitchPoeOn: return row.port == recovery.port && row.kind == SwitchPoeOff;
    case SwitchPowerNormal: return row.kind == SwitchPowerMaxLimit;
    default: return false;
    }
}

// Login state values of a switch that is not logged in.
bool loggedOut(const DeviceIteminfo *d) { return d->m_onlineState == 1 || d->m_onlineState == 2; }

} // namespace

ydEventHandlingModel::ydEventHandlingModel(QObject *parent) : QAbstractTableModel(parent)
{
    m_titles << QStringLiteral(" ");
    for (int n : {154, 1375, 1848, 1849, 1850})
        m_titles << languageText(n);
    m_translations.insert(QLatin1String(kSwitchDeviceKey), languageText(kSwitchDeviceText));
    m_translations.insert(QLatin1String(kPortKey), languageText(kPortText));
    m_translations.insert(QLatin1String(kLinkUpKey), languageText(kPortConnectionText));
    m_translations.insert(QLatin1String(kLinkDownKey), languageText(kPortDisconnectionText));
    m_translations.insert(QLatin1String(kPoeOffKey), languageText(kPoeOffText));
    m_translations.insert(QLatin1String(kPoeOnKey), languageText(kPoeOnText));
    m_find = [](qint64 id) -> DeviceIteminfo * {
        YdEquipmentModel *list = YdEquipmentModel::instance();
        return list ? list->findDevice(quint64(id)) : nullptr;
    };
    m_showNotice = [](const QString &text) {
        if (Model_MsgHelper *toast = Model_MsgHelper::instance())
            toast->showMessage(text, false, 0, false, kNoticeMs, true);
    };
    m_flushTimer.setSingleShot(true);
    m_flushTimer.setInterval(kFlushDelayMs);
    connect(&m_flushTimer, &QTimer::timeout, this, [this] { writeDirty(false); });
}

ydEventHandlingModel::~ydEventHandlingModel() = default;

namespace {
QPointer<ydEventHandlingModel> g_programModel;
} // namespace

ydEventHandlingModel *ydEventHandlingModel::programModel() { return g_programModel; }

void ydEventHandlingModel::setProgramModel(ydEventHandlingModel *model) { g_programModel = model; }

QString ydEventHandlingModel::portText(const QString &category, int port)
{
    const QString prefix = languageText(kPortText) + QLatin1Char(':');
    if (category == QLatin1String("poe"))
        return prefix + QStringLiteral("Eth%1").arg(port);
    if (category == QLatin1String("uplink")) {
        if (isFirstUplink(port))
            return prefix + QStringLiteral("G1");
        if (port == kSecondUplinkPort)
            return prefix + QStringLiteral("G2");
    }
    return QString();
}

void ydEventHandlingModel::AnalysisAlarmEvent(DeviceIteminfo *device, const QJsonObject &message)
{
    if (!device)
        return;
    track(device);
    qDebug() << "ydEventHandlingModel::AnalysisAlarmEvent" << QJsonDocument(message).toJson(QJsonDocument::Compact);
    const QJsonObject data = message.value(QLatin1String("data")).toObject();
    const QJsonArray alarms = data.value(QLatin1String("alarm_list")).toArray();
    const bool firstFlag = data.value(QLatin1String("first_flag")).toBool(false);
    SwitchAlarmEventList newRows;
    // A recovery answers the stored alarms and the ones of this message
    // before it.
    const auto resolve = [&](const SwitchAlarmEvent &recovery) {
        resolveEvents(device, recovery);
        for (SwitchAlarmEvent &row : newRows)
            if (answersAlarm(recovery, row))
                row.resolved = true;
    };
    bool linkEventSeen = false;
    const QString deviceText = languageText(kSwitchDeviceText) + QStringLiteral(":%1").arg(device->m_name);

    for (const QJsonValue &av : alarms) {
        const QJsonObject alarm = av.toObject();
        const QString time = alarm.value(QLatin1String("time")).toString();
        if (!firstFlag) {
            for (const QJsonValue &sv : alarm.value(QLatin1String("system_alarm")).toArray()) {
                SwitchAlarmEvent row;
                row.time = time;
                row.deviceText = deviceText;
                row.eventText = sv.toObject().value(QLatin1String("poe_power")).toString();
                if (row.eventText == QLatin1String(kPowerNormal)) {
                    row.kind = SwitchPowerNormal;
                    resolve(row);
                } else if (row.eventText == QLatin1String(kPowerMaxLimit)) {
                    row.kind = SwitchPowerMaxLimit;
                    emit device->sendSwitchStatus(1);
                }
                newRows.append(row);
            }
        }
        for (const QJsonValue &pv : alarm.value(QLatin1String("port_alarm")).toArray()) {
            const QJsonObject p = pv.toObject();
            const int port = p.value(QLatin1String("port")).toInt(0);
            const QString linkState = p.value(QLatin1String("link_state")).toString();
            const QString category = p.value(QLatin1String("port_category")).toString();
            if (linkState == QLatin1String("offline"))
                m_linkStates[device][port] = false;
            else if (linkState == QLatin1String("online"))
                m_linkStates[device][port] = true;

            SwitchAlarmEvent row;
            row.port = port;
            row.time = time;
            row.deviceText = deviceText;
            row.portText = portText(category, port);

            if (eventPresent(p, "poe_state")) {
                const bool hadStates = m_portStates.contains(device);
                SwitchAlarmPortState st = m_portStates.value(device).value(port);
                const QString before = st.status;
                st.port = port;
                st.category = category;
                st.firstFlag = firstFlag;
                if (p.value(QLatin1String("poe_state")).toString() == QLatin1String("poe close")) {
                    row.kind = SwitchPoeOff;
                    row.eventText = languageText(kPoeOffText);
                    st.status = firstFlag ? (hadStates ? before : QString()) : QStringLiteral("alarm");
                    st.kind = SwitchPoeOff;
                    emit device->sendSwitchStatus(1);
                    m_portStates[device][port] = st;
                } else {
                    row.kind = SwitchPoeOn;
                    row.eventText = languageText(kPoeOnText);
                    const QMap<int, bool> links = m_linkStates.value(device);
                    if (links.contains(port))
                        st.status = links.value(port) ? QStringLiteral("online") : QStringLiteral("alarm");
                    st.kind = SwitchPoeOn;
                    m_portStates[device][port] = st;
                    resolve(row);
                }
            }
            if (eventPresent(p, "link_state")) {
                const bool hadStates = m_portStates.contains(device);
                const bool hadPort = hadStates && m_portStates.value(device).contains(port);
                SwitchAlarmPortState st = m_portStates.value(device).value(port);
                st.port = port;
                st.category = category;
                st.firstFlag = firstFlag;
                if (linkState == QLatin1String("offline")) {
                    row.kind = SwitchLinkDown;
                    row.eventText = languageText(kPortDisconnectionText);
                    if (!firstFlag)
                        st.status = QStringLiteral("alarm");
                    else if (hadStates)
                        st.status = hadPort && st.status == QLatin1String("alarm") ? QStringLiteral("alarm")
                                                                                     : QStringLiteral("offline");
                    st.kind = SwitchLinkDown;
                    emit device->sendSwitchStatus(1);
                    m_portStates[device][port] = st;
                } else {
                    row.kind = SwitchLinkUp;
                    row.eventText = languageText(kPortConnectionText);
                    st.status = QStringLiteral("online");
                    st.kind = SwitchLinkUp;
                    m_portStates[device][port] = st;
                    resolve(row);
                }
                linkEventSeen = true;
            }
            if (!firstFlag)
                newRows.append(row);
        }
    }

    if (!firstFlag && !newRows.isEmpty() && linkEventSeen && m_noticeAllowed && m_noticeAllowed() && m_showNotice)
        m_showNotice(languageText(kPortAlarmNoticeText));

    auto it = m_events.find(device);
    bool dropped = false;
    if (it == m_events.end()) {
        // A first list is in arrival order: beyond the bound its oldest
        // (front) rows go.
        const int over = std::max(0, int(newRows.size()) - kMaxRowsPerSwitch);
        it = m_events.insert(device, newRows.mid(over));
        dropped = over > 0;
    } else {
        for (const SwitchAlarmEvent &row : qAsConst(newRows))
            it->prepend(row);
        const int before = it->size();
        trim(*it);
        dropped = it->size() < before;
    }
    if (!newRows.isEmpty())
        markDirty(device);
    if (!newRows.isEmpty() && device == m_shown) {
        if (dropped)
            setCurrentDevice({}, device); // the oldest rows went: show the kept ones
        else
            setCurrentDevice(newRows, device);
    }
    resendSwitchStatus();
}

void ydEventHandlingModel::trim(SwitchAlarmEventList &rows) const
{
    while (rows.size() > kMaxRowsPerSwitch)
        rows.removeLast();
}

void ydEventHandlingModel::resolveEvents(DeviceIteminfo *device, const SwitchAlarmEvent &recovery)
{
    auto it = m_events.find(device);
    if (it == m_events.end())
        return;
    // The answered alarms stay, marked: the list tells when the port went
    // down as well as when it came back.
    bool changed = false;
    for (SwitchAlarmEvent &row : *it)
        if (answersAlarm(recovery, row)) {
            row.resolved = true;
            changed = true;
        }
    if (changed)
        markDirty(device);
    if (device != m_shown)
        return;
    // The open table is marked where it stands: rebuilt, it would lose the
    // operator's ticks (a following Clear would remove other rows), its
    // order and its shown language.
    for (int r = 0; r < m_shownRows.size(); ++r)
        if (answersAlarm(recovery, m_shownRows[r])) {
            m_shownRows[r].resolved = true;
            emit dataChanged(index(r, 0), index(r, columnCount() - 1));
        }
}

void ydEventHandlingModel::resendSwitchStatus()
{
    for (auto it = m_events.cbegin(); it != m_events.cend(); ++it) {
        DeviceIteminfo *d = it.key();
        int status = 0;
        if (loggedOut(d))
            status = 2;
        else if (std::any_of(it->cbegin(), it->cend(), isOpenSwitchAlarm))
            status = 1;
        emit d->sendSwitchStatus(status);
    }
    if (m_shown)
        emit m_shown->updateSwitchPortStatus();
}

SwitchAlarmEvent ydEventHandlingModel::translated(const SwitchAlarmEvent &row) const
{
    SwitchAlarmEvent copy = row;
    copy.deviceText = translatePrefixed(row.deviceText, kSwitchDeviceKey);
    copy.portText = translatePrefixed(row.portText, kPortKey);
    const QString event = m_translations.value(row.eventText);
    if (!event.isEmpty())
        copy.eventText = event;
    return copy;
}

QString ydEventHandlingModel::translatePrefixed(const QString &text, const char *key) const
{
    const int colon = text.indexOf(QLatin1Char(':'));
    if (!text.contains(QLatin1String(key)) || colon < 0)
        return text;
    const QString entry = m_translations.value(text.left(colon));
    if (entry.isEmpty())
        return text;
    const int next = text.indexOf(QLatin1Char(':'), colon + 1);
    return entry + QLatin1Char(':') + text.mid(colon + 1, next < 0 ? -1 : next - colon - 1);
}

void ydEventHandlingModel::setCurrentDevice(const SwitchAlarmEventList &newRows, DeviceIteminfo *device)
{
    m_shown = device;
    if (!device)
        return;
    track(device);
    beginResetModel();
    auto it = m_events.constFind(device);
    if (it == m_events.cend()) {
        m_shownRows.clear();
    } else if (newRows.isEmpty()) {
        m_shownRows.clear();
        for (const SwitchAlarmEvent &row : *it)
            m_shownRows.append(translated(row));
    } else {
        for (const SwitchAlarmEvent &row : newRows)
            m_shownRows.append(translated(row));
    }
    endResetModel();
    updateHeaderCheckState();
}

void ydEventHandlingModel::updateHeaderCheckState()
{
    const int checked = int(std::count_if(m_shownRows.cbegin(), m_shownRows.cend(),
                                          [](const SwitchAlarmEvent &r) { return r.checkState == Qt::Checked; }));
    if (checked == 0)
        emit checkstatetoheadview(0);
    else if (checked == m_shownRows.size())
        emit checkstatetoheadview(2);
    else
        emit checkstatetoheadview(1);
}

void ydEventHandlingModel::oncheckstatechange(int state)
{
    beginResetModel();
    for (SwitchAlarmEvent &row : m_shownRows)
        row.checkState = state;
    endResetModel();
}

void ydEventHandlingModel::clearSelectData()
{
    if (!m_shown)
        return;
    DeviceIteminfo *d = m_shown;
    beginResetModel();
    SwitchAlarmEventList kept;
    QSet<int> alarmPorts;
    for (const SwitchAlarmEvent &row : qAsConst(m_shownRows)) {
        if (row.checkState == Qt::Checked)
            continue;
        kept.append(row);
        if (isOpenSwitchAlarm(row))
            alarmPorts.insert(row.port);
    }
    const bool alarmsRemain = !alarmPorts.isEmpty();
    auto states = m_portStates.find(d);
    const QMap<int, bool> links = m_linkStates.value(d);
    if (states != m_portStates.end()) {
        for (int port = 1; port <= int(d->m_channelNum); ++port) {
            if (alarmPorts.contains(port) || !states->contains(port) || !links.contains(port))
                continue;
            (*states)[port].status = links.value(port) ? QStringLiteral("online") : QStringLiteral("offline");
        }
    }
    if (loggedOut(d))
        emit d->sendSwitchStatus(2);
    else if (!alarmsRemain)
        emit d->sendSwitchStatus(0);
    m_shownRows = kept;
    updateHeaderCheckState();
    endResetModel();
    emit d->updateSwitchPortStatus();
    auto it = m_events.find(d);
    if (it != m_events.end()) {
        it->clear();
        for (const SwitchAlarmEvent &row : qAsConst(kept))
            it->prepend(row);
        markDirty(d);
    }
}

void ydEventHandlingModel::removeDevice(DeviceIteminfo *device)
{
    if (!device)
        return;
    if (m_events.remove(device) > 0)
        markDirty(device);
    if (device == m_shown) {
        m_shown = nullptr;
        beginResetModel();
        m_shownRows.clear();
        endResetModel();
    }
}

void ydEventHandlingModel::loadStoredEvents()
{
    QMap<DeviceIteminfo *, SwitchPortStateMap> earlyStates;
    if (!m_loaded) {
        // Messages that came before the device list: newer than any stored
        // row, so they stay in front of them, and their recoveries resolve
        // the stored alarms they answer.
        const QMap<DeviceIteminfo *, SwitchAlarmEventList> early = m_events;
        earlyStates = m_portStates;
        m_events.clear();
        ydSwitchAlarmEventTable::upgradeTable();
        m_events = ydSwitchAlarmEventTable::loadAlarmEvents(m_find);
        m_loaded = true;
        // A table of a program without the bound may hold more.
        for (auto it = m_events.begin(); it != m_events.end(); ++it) {
            if (it->size() <= kMaxRowsPerSwitch)
                continue;
            trim(*it);
            markDirty(it.key());
        }
        for (auto it = early.cbegin(); it != early.cend(); ++it) {
            if (!m_events.contains(it.key())) {
                m_events.insert(it.key(), it.value());
            } else {
                for (auto r = it->crbegin(); r != it->crend(); ++r)
                    if (!isSwitchAlarmKind(r->kind))
                        resolveEvents(it.key(), *r);
                SwitchAlarmEventList merged = it.value();
                merged += m_events.value(it.key());
                trim(merged);
                m_events[it.key()] = merged;
            }
            if (!it->isEmpty())
                markDirty(it.key());
        }
    }
    m_portStates.clear();
    for (auto it = m_events.cbegin(); it != m_events.cend(); ++it) {
        track(it.key());
        SwitchPortStateMap states;
        for (const SwitchAlarmEvent &row : *it) {
            if ((row.kind != SwitchLinkDown && row.kind != SwitchPoeOff) || row.resolved)
                continue;
            SwitchAlarmPortState st;
            st.port = row.port;
            st.status = QStringLiteral("alarm");
            st.kind = row.kind;
            states[row.port] = st;
        }
        // The states the switches sent before the load are newer.
        const SwitchPortStateMap early = earlyStates.value(it.key());
        for (auto e = early.cbegin(); e != early.cend(); ++e)
            states[e.key()] = e.value();
        m_portStates[it.key()] = states;
    }
    if (m_shown)
        setCurrentDevice({}, m_shown);
}

void ydEventHandlingModel::track(DeviceIteminfo *device)
{
    if (m_tracked.contains(device))
        return;
    m_tracked.insert(device);
    connect(device, &QObject::destroyed, this, [this, device] { forget(device); });
}

void ydEventHandlingModel::forget(DeviceIteminfo *device)
{
    // Only the pointer is used here: the record is already gone.
    QList<SwitchAlarmRows> waiting;
    for (auto it = m_dirty.begin(); it != m_dirty.end();) {
        if (it.value() == device) {
            waiting.append({it.key(), m_events.value(device)});
            it = m_dirty.erase(it);
        } else {
            ++it;
        }
    }
    if (m_loaded && !waiting.isEmpty())
        ydSwitchAlarmEventTable::postSwitchRows(waiting);
    m_events.remove(device);
    m_portStates.remove(device);
    m_linkStates.remove(device);
    m_tracked.remove(device);
    if (m_shown == device) {
        m_shown = nullptr;
        beginResetModel();
        m_shownRows.clear();
        endResetModel();
    }
}

void ydEventHandlingModel::markDirty(DeviceIteminfo *device)
{
    m_dirty.insert(device->m_id, device);
    // Stored rows are only replaced once they have been read.
    if (m_loaded && !m_flushTimer.isActive())
        m_flushTimer.start();
}

void ydEventHandlingModel::writeDirty(bool wait)
{
    if (!m_loaded || m_dirty.isEmpty())
        return;
    QList<SwitchAlarmRows> changed;
    for (auto it = m_dirty.cbegin(); it != m_dirty.cend(); ++it) {
        SwitchAlarmRows s;
        s.deviceId = it.key();
        // A switch no longer in the map has had its rows removed.
        s.rows = m_events.value(it.value());
        changed.append(s);
    }
    m_dirty.clear();
    m_flushTimer.stop();
    if (wait)
        ydSwitchAlarmEventTable::writeSwitchRows(changed);
    else
        ydSwitchAlarmEventTable::postSwitchRows(changed);
}

void ydEventHandlingModel::flushPendingWrites()
{
    writeDirty(true);
}

void ydEventHandlingModel::saveEvents()
{
    if (!m_loaded)
        return;
    m_dirty.clear();
    m_flushTimer.stop();
    QList<SwitchAlarmRows> all;
    for (auto it = m_events.cbegin(); it != m_events.cend(); ++it)
        all.append({it.key()->m_id, it.value()});
    ydSwitchAlarmEventTable::addAlarmEvent(all);
}

// ---- table ----

int ydEventHandlingModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_shownRows.size();
}

int ydEventHandlingModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : 6; }

QVariant ydEventHandlingModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_shownRows.size())
        return {};
    const SwitchAlarmEvent &row = m_shownRows.at(index.row());
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    if (role == Qt::CheckStateRole)
        return index.column() == 0 ? QVariant(row.checkState) : QVariant();
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case 1: return index.row() + 1;
    case 2: return localizedDateText(row.time, QLatin1String(kTimeFormat));
    case 3: return row.deviceText;
    case 4: return row.portText;
    case 5: return row.eventText;
    default: return {};
    }
}

bool ydEventHandlingModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role == Qt::CheckStateRole && value.isValid() && index.isValid() && index.row() < m_shownRows.size()) {
        m_shownRows[index.row()].checkState = value.toInt();
        emit dataChanged(index, index, {Qt::CheckStateRole});
        updateHeaderCheckState();
    }
    return true;
}

QVariant ydEventHandlingModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= m_titles.size())
        return {};
    return m_titles.at(section);
}

Qt::ItemFlags ydEventHandlingModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (index.column() == 0)
        f |= Qt::ItemIsUserCheckable;
    return f;
}
