#include "ydchanneldata.h"

#include "device_login_mode.h"
#include "deviceiteminfo.h"
#include "item_icons.h"
#include "skin_paths.h"
#include "ydequipmentmodel.h"
#include "ydgroupchtable.h"
#include "ydgroupdata.h"
#include "ydtreeenv.h"
#include "ydtreemodel.h"
#include "yd_clock.h"
#include "yddevparamwrap.h"

#include <QDebug>
#include <QTimerEvent>

DeviceIteminfo *device_of_channel(const ydChannelData *channel)
{
    if (DeviceLoginMode == 1)
        return YdTreeEnv::instance()->deviceLoginItem();
    if (!channel)
        return nullptr;
    YdEquipmentModel *list = YdEquipmentModel::instance();
    return list ? list->findDevice(channel->row.DeviceID) : nullptr;
}

namespace {
void (*g_destroyedHook)(ydChannelData *) = nullptr;
void (*g_alarmDestroyedHook)(ydChannelData *) = nullptr;
} // namespace

void ydChannelData::setAlarmDestroyedHook(void (*hook)(ydChannelData *))
{
    g_alarmDestroyedHook = hook;
}

void ydChannelData::setDestroyedHook(void (*hook)(ydChannelData *))
{
    g_destroyedHook = hook;
}

ydChannelData::~ydChannelData()
{
    if (g_destroyedHook)
        g_destroyedHook(this);
    if (g_alarmDestroyedHook)
        g_alarmDestroyedHook(this);
}

ydChannelData::ydChannelData(QObject *parent) : ydItemData(parent)
{
    m_itemType = YdItemType::Channel;
    row.StreamType = quint64(-1);
}

namespace {
constexpr int kLiveWaitMs = 1000;
}

void ydChannelData::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_liveTimer.timerId()) {
        ydItemData::timerEvent(event);
        return;
    }
    m_liveTimer.stop(); // once, as a single shot
    liveTimerExpired();
}

QIcon ydChannelData::icon(int role)
{
    if (m_itemType == YdItemType::FaceGroup)
        return QIcon();
    switch (role) {
    case 360:
    case 367: m_icon = channelStateIconByCode(m_nPreviewStatus, row.Reserve2); break;
    case 368:
        m_icon = mapMark ? channelStateIconByCode(online ? 9 : 10, row.Reserve2)
                         : channelStateIconByCode(m_nPreviewStatus, row.Reserve2);
        break;
    default: m_icon = channelStateIcon(online != 0, row.Reserve2); break;
    }
    return m_icon;
}

QIcon ydChannelData::remoteIcon()
{
    return skinIcon(QStringLiteral("Switch/remotechannel"));
}

QString ydChannelData::textColor() const
{
    return YdTreeEnv::switches().lightText ? QStringLiteral("#FFFFFF") : QStringLiteral("#000000");
}

void ydChannelData::copyFrom(const ydChannelData *other)
{
    if (!other)
        return;
    row.ID = other->row.ID;
    row.GroupID = other->row.GroupID;
    row.DeviceID = other->row.DeviceID;
    groupName = other->groupName;
    row.Name = other->row.Name;
    deviceName = other->deviceName;
}

ydGroupData *ydChannelData::groupItem() const
{
    ydTreeModel *m = ydTreeModel::instance();
    return m ? m->findGroup(row.GroupID) : nullptr;
}

bool ydChannelData::inCustomGroup() const
{
    ydGroupData *g = groupItem();
    return g && g->isCustomGroup();
}

bool ydChannelData::onSwitchDevice() const
{
    DeviceIteminfo *d = device_of_channel(this);
    return d && d->m_devType == 7;
}

bool ydChannelData::deviceKindUnknown() const
{
    DeviceIteminfo *d = device_of_channel(this);
    return d && d->m_devType == 10;
}

bool ydChannelData::isZeroChannel() const
{
    DeviceIteminfo *d = device_of_channel(this);
    return d && d->paramWrap() && d->paramWrap()->isZeroChannel(int(row.NO));
}

bool ydChannelData::nameMatches(const YdNamePattern &pattern) const
{
    if (ydGroupData *g = groupItem())
        if (pattern.holdsName(*g))
            return true;
    return pattern.holdsName(*this);
}

int ydChannelData::maxNameLength(bool force) const
{
    if (!force && inCustomGroup())
        return -1;
    DeviceIteminfo *d = device_of_channel(this);
    return d ? d->maxChannelNameLength(uint(row.NO)) : -1;
}

bool ydChannelData::matches(const YdNamePattern &pattern, int mode)
{
    YdFilterPass pass;
    return passMatches(pattern, mode, pass);
}

bool ydChannelData::passMatches(const YdNamePattern &pattern, int mode, YdFilterPass &pass)
{
    const YdTreeSwitches &sw = YdTreeEnv::switches();
    // The group's terms, worked out for the first of its channels in the pass.
    if (!pass.haveGroup || pass.groupId != row.GroupID) {
        pass.haveGroup = true;
        pass.groupId = row.GroupID;
        pass.group = groupItem();
        pass.groupOk = !pass.group || pass.group->groupMatches(pattern, mode, false);
        pass.groupNameHolds = -1;
    }
    ydGroupData *g = pass.group;
    if (!pass.groupOk)
        return false;
    const auto nameHolds = [&](const YdNamePattern &p) {
        if (pass.groupNameHolds < 0)
            pass.groupNameHolds = g && p.holdsName(*g) ? 1 : 0;
        return pass.groupNameHolds == 1 || p.holdsName(*this);
    };
    const auto hidden = [this] { return isZeroChannel(); };
    const bool isOn = online != 0;
    switch (mode) {
    case 0: case 1: case 14:
        return !hidden() && nameHolds(pattern);
    case 2: case 20:
        return false;
    case 3:
        return g != nullptr;
    case 4:
        return !hidden() && YdTreeEnv::instance()->canRemoteRecord(this) && nameHolds(pattern);
    case 5: case 6: case 8: case 9: case 10: case 11: case 17:
        return g && !hidden() && nameHolds(pattern);
    case 7:
        return !hidden() && m_itemType == YdItemType::FaceGroup;
    case 12:
        return !hidden();
    case 13:
        if (hidden()) return false;
        if (g && !g->isCustomGroup()) return false;
        if (sw.onlineOnly && !isOn) return false;
        return nameHolds(pattern);
    case 15: {
        bool ok = g ? ((g->offline == 0 && isOn) || g->showAll) : isOn;
        if (ok && sw.onlineOnly)
            ok = (!g || g->offline == 0) && isOn;
        return ok && nameHolds(pattern);
    }
    case 16:
        if (sw.elidedFileText && !YdTreeEnv::instance()->canPlayback(this)) return false;
        return !hidden() && nameHolds(pattern);
    case 18:
        return !hidden() && isOn && checkState(YdCheckRole::AlarmSelectable) != 2;
    case 19:
        return !hidden() && isOn && checkState(YdCheckRole::AlarmSelected) != 2;
    case 21:
        return !hidden() && isActive();
    case 22:
        return !hidden() && checkState(YdCheckRole::SpeakerCommit) == 2;
    default:
        return g != nullptr;
    }
}

void ydChannelData::refresh()
{
    if (DeviceLoginMode == 1)
        emit updateListItemIcon(int(row.NO));
    else if (ydTreeModel *m = ydTreeModel::instance())
        m->refreshItem(this);
}

void ydChannelData::setPreviewStatus(int status, bool update)
{
    qDebug() << "setPreviewStatus channel name:" << row.Name << "ChNO:" << row.NO << "m_nPreviewStatus:" << status
             << "update:" << update << "addr:" << static_cast<void *>(this);
    m_nPreviewStatus = status;
    if (DeviceLoginMode == 1)
        emit updateListItemIcon(int(row.NO));
    else if (update)
        if (ydTreeModel *m = ydTreeModel::instance())
            m->refreshItem(this);
}

void ydChannelData::applyChannelState(int state)
{
    const bool addAndOpen = YdTreeEnv::switches().addAndOpen;
    int &p = m_nPreviewStatus;
    switch (state) {
    case 0:
        if (p == 0 && YdTreeEnv::instance()->openPreviewsOfChannel(this) > 0)
            p = 3;
        if (p == 0) {
            p = 1;
            qDebug() << "setPreviewStatus channel name:" << row.Name << "ChNO:" << row.NO << "m_nPreviewStatus:" << 1
                     << "update:" << true << "addr:" << static_cast<void *>(this);
            refresh();
        } else if (p == 3 || p == 6) {
            if (addAndOpen && m_liveTimer.isActive())
                m_liveTimer.stop();
            p = 1;
            emit videoState(false);
        } else if (p != 2) {
            p = 1;
        }
        break;
    case 3:
        if (p == 1 || p == 2) {
            if (addAndOpen) {
                if (!m_liveTimer.isActive())
                    m_liveTimer.start(kLiveWaitMs, this);
            } else {
                emit videoState(true);
            }
        }
        p = 6;
        break;
    case 2:
        if (p == 2 || p == 5) {
            p = 3;
            emit videoState(true);
        } else {
            p = 0;
        }
        {
            QMutexLocker g(&m_alarmMutex);
            m_alarmKinds.clear();
        }
        break;
    case 1:
        p = 0;
        {
            QMutexLocker g(&m_alarmMutex);
            m_alarmKinds.clear();
        }
        break;
    default:
        break;
    }
    if (DeviceLoginMode == 1)
        emit updateListItemIcon(int(row.NO));
}

void ydChannelData::liveTimerExpired()
{
    if (m_nPreviewStatus == 3 || m_nPreviewStatus == 6)
        emit videoState(true);
    qDebug() << "timeout stop:" << "ch:" << row.Name;
    m_liveTimer.stop();
}

void ydChannelData::setOnlineMarker(int offlineCode, int statusCode)
{
    if (offlineCode != 0) {
        online = 0;
        status = 0;
        return;
    }
    online = 1;
    status = statusCode;
    emit switchAlarmStatus();
    DeviceIteminfo *d = device_of_channel(this);
    if (!d || !d->paramWrap())
        return;
    const int no = int(row.NO);
    const QList<YdDevParamWrap::ChannelAbility *> &abilities = d->paramWrap()->abilities;
    const YdDevParamWrap::ChannelAbility *ability = no >= 0 && no < abilities.size() ? abilities[no] : nullptr;
    // Only a channel the device keeps a record of is pushed as an alarm.
    if (!ability)
        return;
    if ((statusCode == 18 || ability->videoLoss == 2) && YdTreeEnv::switches().alarmForwarding)
        YdTreeEnv::instance()->pushAlarm(d, 16, no, 1, yd::Clock::instance().now());
}

void ydChannelData::setPreviewFishEyeMode(int mode)
{
    if (row.PreviewFishEyeMode == mode)
        return;
    row.PreviewFishEyeMode = mode;
    ydgroupChTable().updateChannel(&row);
}

void ydChannelData::setPlaybackFishEyeMode(int mode)
{
    if (row.PlayBackEyeMode == mode)
        return;
    row.PlayBackEyeMode = mode;
    ydgroupChTable().updateChannel(&row);
}

void ydChannelData::setLocalPlaybackFishEyeMode(int mode)
{
    if (row.LocalPlayBackEyeMode == mode)
        return;
    row.LocalPlayBackEyeMode = mode;
    ydgroupChTable().updateChannel(&row);
}

void ydChannelData::setAlarmKind(int kind, bool on)
{
    QMutexLocker g(&m_alarmMutex);
    if (on)
        m_alarmKinds.append(kind);
    else
        m_alarmKinds.removeOne(kind);
}

QList<int> ydChannelData::alarmKinds() const
{
    QMutexLocker g(&m_alarmMutex);
    return m_alarmKinds;
}
