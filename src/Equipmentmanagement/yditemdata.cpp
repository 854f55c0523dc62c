#include "yditemdata.h"

#include "deviceiteminfo.h"
#include "item_icons.h"
#include "skin_paths.h"
#include "ydchanneldata.h"
#include "ydequipmentmodel.h"
#include "ydgroupdata.h"
#include "ydtreeenv.h"
#include "ydtreemodel.h"

// ---- ydItemData ----

ydItemData::ydItemData(QObject *parent) : QObject(parent) {}

ydItemData::~ydItemData() = default;

void ydItemData::adopt(ydItemData *child)
{
    child->setParent(this);
    child->m_parentItem = this;
    connect(this, &ydItemData::infoUpdated, child, &ydItemData::updateInfo, Qt::UniqueConnection);
}

void ydItemData::appendChild(ydItemData *child)
{
    if (!child)
        return;
    if (m_rowsCounted == m_children.size())
        ++m_rowsCounted;
    child->m_rowHint = m_children.size();
    m_children.append(child);
    adopt(child);
}

void ydItemData::setChildren(const QList<ydItemData *> &children)
{
    m_children = children;
    m_rowsCounted = 0;
    for (ydItemData *c : children)
        adopt(c);
}

void ydItemData::insertChild(ydItemData *child, int row)
{
    if (!child)
        return;
    if (row < 0 || row >= m_children.size()) {
        appendChild(child);
        return;
    }
    rowsChangedFrom(row);
    child->m_rowHint = row;
    m_children.insert(row, child);
    adopt(child);
}

int ydItemData::rowOfChild(ydItemData *child) const
{
    if (!child)
        return -1;
    const int hint = child->m_rowHint;
    if (hint >= 0 && hint < m_children.size() && m_children.at(hint) == child)
        return hint;
    // Not among the counted rows (their hints hold): count on until it is
    // found, so that asking for every sibling after a change counts the
    // list once, and a removal from the front costs what the removal costs.
    for (int r = m_rowsCounted; r < m_children.size(); ++r) {
        ydItemData *c = m_children.at(r);
        c->m_rowHint = r;
        m_rowsCounted = r + 1;
        if (c == child)
            return r;
    }
    return -1;
}

bool ydItemData::takeChild(ydItemData *child)
{
    const int row = rowOfChild(child);
    if (row < 0)
        return false;
    return takeChildAt(row);
}

bool ydItemData::takeChildAt(int row)
{
    if (row < 0 || row >= m_children.size())
        return false;
    rowsChangedFrom(row);
    ydItemData *c = m_children.takeAt(row);
    c->m_rowHint = -1;
    disconnect(this, &ydItemData::infoUpdated, c, &ydItemData::updateInfo);
    c->m_parentItem = nullptr;
    c->m_modelIndex = QModelIndex();
    return true;
}

void ydItemData::removeChildAt(int row)
{
    if (row < 0 || row >= m_children.size())
        return;
    rowsChangedFrom(row);
    ydItemData *c = m_children.takeAt(row);
    c->m_parentItem = nullptr;
    delete c;
}

QIcon ydItemData::icon(int)
{
    return QIcon();
}

QIcon ydItemData::remoteIcon()
{
    return QIcon();
}

QString ydItemData::textColor() const
{
    return YdTreeEnv::switches().lightText ? QStringLiteral("#FFFFFF") : QStringLiteral("#2d3e50");
}

bool ydItemData::matches(const YdNamePattern &, int)
{
    return true;
}

const QString &ydItemData::foldedName() const
{
    const QString &n = nameText();
    // The kept copy shares the name's characters, so a changed name is
    // always another buffer (or another length).
    if (n.constData() != m_foldedFrom.constData() || n.size() != m_foldedFrom.size()) {
        m_folded = YdNamePattern::folded(n);
        m_foldedFrom = n;
    }
    return m_folded;
}

// ---- YdNamePattern ----

namespace {
// Code units the expression engine does not compare by their simple folding.
bool foldsAsExpression(const QString &text)
{
    for (const QChar c : text)
        if (c.isSurrogate() || c.unicode() == 0x0130)
            return false;
    return true;
}
} // namespace

YdNamePattern::YdNamePattern(const QRegExp &exp)
{
    const QString text = exp.pattern();
    if (text.isEmpty()) {
        m_kind = Kind::Everything; // an empty expression of any kind matches at 0
    } else if (exp.patternSyntax() != QRegExp::FixedString) {
        m_kind = Kind::Expression;
        m_exp = exp;
    } else if (exp.caseSensitivity() == Qt::CaseSensitive) {
        m_kind = Kind::Exact;
        m_matcher = QStringMatcher(text, Qt::CaseSensitive);
    } else if (foldsAsExpression(text)) {
        m_kind = Kind::Folded;
        m_matcher = QStringMatcher(folded(text), Qt::CaseSensitive);
    } else {
        m_kind = Kind::Expression;
        m_exp = exp;
    }
}

QString YdNamePattern::folded(const QString &text)
{
    const QChar *p = text.constData();
    const int n = text.size();
    int i = 0;
    while (i < n && p[i].toCaseFolded() == p[i])
        ++i;
    if (i == n)
        return text;
    QString out = text;
    QChar *o = out.data();
    for (; i < n; ++i)
        o[i] = o[i].toCaseFolded();
    return out;
}

bool YdNamePattern::holds(const QString &name) const
{
    switch (m_kind) {
    case Kind::Everything: return true;
    case Kind::Exact: return m_matcher.indexIn(name) != -1;
    case Kind::Folded: return m_matcher.indexIn(folded(name)) != -1;
    case Kind::Expression: break;
    }
    return name.indexOf(m_exp, 0) != -1;
}

bool YdNamePattern::holdsName(const ydItemData &item) const
{
    switch (m_kind) {
    case Kind::Everything: return true;
    case Kind::Exact: return m_matcher.indexIn(item.name()) != -1;
    case Kind::Folded: return m_matcher.indexIn(item.foldedName()) != -1;
    case Kind::Expression: break;
    }
    return item.name().indexOf(m_exp, 0) != -1;
}

void ydItemData::setChildIndex(int row, const QModelIndex &index)
{
    if (ydItemData *c = childAt(row))
        c->setModelIndex(index);
}

ydItemData *ydItemData::findChild(quint64 id) const
{
    for (ydItemData *c : m_children)
        if (c->id() == id)
            return c;
    return nullptr;
}

bool ydItemData::isActive() const
{
    if (m_itemType == YdItemType::Group)
        return static_cast<const ydGroupData *>(this)->offline != 1;
    if (m_itemType == YdItemType::Channel)
        return static_cast<const ydChannelData *>(this)->online != 0;
    return false;
}

int *ydItemData::stateOf(int role)
{
    switch (role) {
    case YdCheckRole::Playback:
    case YdCheckRole::PlaybackQuiet: return &m_states.playback;
    case YdCheckRole::LocalPlayback: return &m_states.localPlayback;
    case YdCheckRole::ImagePlayback: return &m_states.imagePlayback;
    case YdCheckRole::TagPlayback: return &m_states.tagPlayback;
    case YdCheckRole::SmartPlayback: return &m_states.smartPlayback;
    case YdCheckRole::EventPlayback: return &m_states.eventPlayback;
    case YdCheckRole::Attendance: return &m_states.attendance;
    case YdCheckRole::RepeatVisitors: return &m_states.repeatVisitors;
    case YdCheckRole::LicensePlate: return &m_states.licensePlate;
    case YdCheckRole::Backup: return &m_states.backup;
    case YdCheckRole::HeatMap: return &m_states.heatMap;
    case YdCheckRole::CrossCount: return &m_states.crossCount;
    case YdCheckRole::FaceStatistics: return &m_states.faceStatistics;
    case YdCheckRole::FaceSearch: return &m_states.faceSearch;
    case YdCheckRole::ObjectSearch: return &m_states.objectSearch;
    case YdCheckRole::LogSearch: return &m_states.logSearch;
    case YdCheckRole::ChannelRight: return &m_states.channelRight;
    case YdCheckRole::RecordConfig: return &m_states.recordConfig;
    case YdCheckRole::RecordSchedule: return &m_states.recordSchedule;
    case YdCheckRole::CustomGroup: return &m_states.customGroup;
    case YdCheckRole::AlarmSelectable: return &m_states.alarmSelectable;
    case YdCheckRole::AlarmSelected: return &m_states.alarmSelected;
    case YdCheckRole::Speaker: return &m_states.speaker;
    case YdCheckRole::SpeakerCommit: return &m_states.speakerCommit;
    default: return nullptr;
    }
}

int ydItemData::checkState(int role) const
{
    const int *s = const_cast<ydItemData *>(this)->stateOf(role);
    return s ? *s : 0;
}

void ydItemData::setCheckState(int role, int state)
{
    if (int *s = stateOf(role)) {
        // The playback-family states are 16 bits wide.
        const bool narrow = role == YdCheckRole::Playback || role == YdCheckRole::PlaybackQuiet ||
                            role == YdCheckRole::LocalPlayback || role == YdCheckRole::ImagePlayback ||
                            role == YdCheckRole::TagPlayback || role == YdCheckRole::SmartPlayback ||
                            role == YdCheckRole::EventPlayback || role == YdCheckRole::Attendance ||
                            role == YdCheckRole::RepeatVisitors || role == YdCheckRole::LicensePlate ||
                            role == YdCheckRole::Backup || role == YdCheckRole::HeatMap ||
                            role == YdCheckRole::CrossCount || role == YdCheckRole::FaceStatistics;
        // Unchanged states are not written: a status storm touches every
        // channel of a device, and a write costs a page copy after a fork.
        const int v = narrow ? int(quint16(state)) : state;
        if (*s != v)
            *s = v;
    }
}

void ydItemData::updateInfo()
{
    emit infoUpdated();
    if (ydTreeModel *m = ydTreeModel::instance())
        m->refreshChannel(this);
}

void ydItemData::updateMode(QVector<int>)
{
    updateMode();
}

void ydItemData::updateMode()
{
    if (ydTreeModel *m = ydTreeModel::instance())
        m->refreshChannel(this);
}

// ---- ydGroupData ----

ydGroupData::ydGroupData(QObject *parent) : ydItemData(parent)
{
    m_itemType = YdItemType::Group;
}

ydGroupData::~ydGroupData()
{
    // The tree's group index never keeps a destroyed group.
    if (ydTreeModel *m = ydTreeModel::instance())
        m->forgetGroup(this);
}

QIcon ydGroupData::icon(int role)
{
    switch (role) {
    case 364: m_icon = groupStateIcon(0); break;
    case 379: m_icon = groupStateIcon(1); break;
    case 392: m_icon = speakerChannelIcon(offline); break;
    default: m_icon = groupStateIcon(offline); break;
    }
    return m_icon;
}

QIcon ydGroupData::remoteIcon()
{
    return skinIcon(QStringLiteral("Switch/remotegroup"));
}

QString ydGroupData::textColor() const
{
    return YdTreeEnv::switches().lightText ? QStringLiteral("#FFFFFF") : QStringLiteral("#000000");
}

void ydGroupData::copyFromItem(const ydItemData *other)
{
    if (!other)
        return;
    setId(other->id());
    groupName = other->groupName;
    setName(other->name());
    deviceName = other->deviceName;
    offline = 0;
}

bool ydGroupData::isCustomGroup() const
{
    return groupType == 2 || groupType == 10 || m_itemType == YdItemType::CustomRoot;
}

DeviceIteminfo *ydGroupData::device() const
{
    YdEquipmentModel *list = YdEquipmentModel::instance();
    return list ? list->findDeviceByKey(m_id) : nullptr;
}

bool ydGroupData::isSwitchDevice() const
{
    DeviceIteminfo *d = device();
    return d && d->m_devType == 7;
}

bool ydGroupData::isSpeakerDevice() const
{
    DeviceIteminfo *d = device();
    return d && d->m_devType == 1000;
}

bool ydGroupData::allChannelsOffline() const
{
    for (ydItemData *c : m_children)
        if (c->itemType() == YdItemType::Channel && static_cast<ydChannelData *>(c)->online)
            return false;
    return true;
}

bool ydGroupData::matches(const YdNamePattern &pattern, int mode)
{
    return groupMatches(pattern, mode, true);
}

bool ydGroupData::groupMatches(const YdNamePattern &pattern, int mode, bool nameTest)
{
    const YdTreeSwitches &sw = YdTreeEnv::switches();
    const auto nameOk = [&] { return !nameTest || pattern.holdsName(*this); };
    DeviceIteminfo *d = device();
    if (d && (d->m_devType == 7 || d->m_devType == 10))
        return false;
    if (d && d->m_devType == 1000 && mode != 20)
        return false;
    if (sw.customGroups && mode == 13)
        return isCustomGroup() ? nameOk() : false;
    if (isCustomGroup())
        return false;
    if (mode > 22)
        return nameOk();
    const bool isDefault = m_itemType == YdItemType::DefaultGroup;
    const bool isOnline = offline == 0;
    switch (mode) {
    case 0: case 1: case 2: case 4: case 16:
        return nameOk();
    case 3:
        return !isDefault;
    case 5:
        if (isDefault) return true;
        if (m_itemType == YdItemType::FaceDevice) return false;
        return faceCapability && isOnline ? nameOk() : false;
    case 6:
        if (isDefault) return true;
        if (m_itemType == YdItemType::FaceDevice) return false;
        return (humanVehicleCapability || perChannelAi) && isOnline ? nameOk() : false;
    case 7:
        return m_itemType == YdItemType::FaceDevice && faceCapability && isOnline ? nameOk() : false;
    case 8:
        if (isDefault) return true;
        return faceCapability && loggedIn && isOnline ? nameOk() : false;
    case 9:
        if (isDefault) return true;
        return (humanVehicleCapability || perChannelAi) && loggedIn && isOnline ? nameOk() : false;
    case 10:
        if (isDefault) return true;
        return (crossCountCapability || perChannelAi) && loggedIn && isOnline ? nameOk() : false;
    case 11:
        if (isDefault) return true;
        return (heatMapCapability || perChannelAi) && loggedIn && isOnline ? nameOk() : false;
    case 12:
        return crossCountCapability && nameOk();
    case 13:
        return false;
    case 14: case 15:
        if (sw.onlineOnly && offline != 0) return false;
        return nameOk();
    case 17:
        if (isDefault) return true;
        return licensePlateCapability && isOnline && d && d->m_portType != 2 ? nameOk() : false;
    case 18: case 19:
        if (isDefault) return true;
        if (offline == 1) return false;
        if (checkState(mode == 18 ? YdCheckRole::AlarmSelectable : YdCheckRole::AlarmSelected) == 2) return false;
        return !allChannelsOffline();
    case 20:
        if (isDefault) return nameOk();
        return d && d->m_devType == 1000 ? nameOk() : false;
    case 21:
        if (isDefault) return true;
        return isActive() && !allChannelsOffline();
    case 22: {
        if (isDefault) return true;
        if (checkState(YdCheckRole::SpeakerCommit) == 0) return false;
        for (ydItemData *c : m_children)
            if (c->checkState(YdCheckRole::SpeakerCommit) != 0)
                return true;
        return false;
    }
    default:
        return nameOk();
    }
}
