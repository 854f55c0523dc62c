#include "ydcuruserright.h"

#include "device_login_mode.h"
#include "logincontext.h"
#include "ydusertable.h"

using ydlogin::RightsChannel;

bool ydlogin::DeviceOperationRight::channelAllowed(int n) const
{
    if (!allowed || n < 0)
        return false;
    if (n < 32)
        return (mask >> n) & 1u;
    const int word = n / 32 - 1;
    if (word >= int(ext.size()))
        return false;
    return (ext[size_t(word)] >> (n % 32)) & 1u;
}

YdCurUserRight::YdCurUserRight(YdUser *user, QObject *parent) : QObject(parent), m_user(user)
{
    if (user && user->Type != 0) {
        YdChannelRightTable t;
        m_rights = t.selectRights(user);
    }
}

YdCurUserRight::~YdCurUserRight()
{
    std::unique_lock<std::shared_mutex> l(m_lock);
    deleteRightMap(&m_rights);
}

void YdCurUserRight::addChannelRight(qint64 groupChannelId, YdChannelRight *right)
{
    std::unique_lock<std::shared_mutex> l(m_lock);
    YdChannelRight *old = m_rights.value(groupChannelId);
    m_rights.insert(groupChannelId, right);
    if (old != right)
        delete old;
}

int YdCurUserRight::rightCount() const
{
    std::shared_lock<std::shared_mutex> l(m_lock);
    return m_rights.size();
}

bool YdCurUserRight::pageRight(bool YdUser::*flag) const
{
    if (!m_user)
        return false;
    return m_user->Type == 0 || m_user->*flag;
}

bool YdCurUserRight::canConfigureAlarms() const { return pageRight(&YdUser::AlarmConfig); }
bool YdCurUserRight::canManageDevices() const { return pageRight(&YdUser::DeviceOP); }
bool YdCurUserRight::canManageEmaps() const { return pageRight(&YdUser::EmapOP); }
bool YdCurUserRight::canManageLogs() const { return pageRight(&YdUser::LogOP); }
bool YdCurUserRight::canUseAISearch() const { return pageRight(&YdUser::AISearchOP); }
bool YdCurUserRight::canAnalyzeData() const { return pageRight(&YdUser::DataAnalyzeOP); }
bool YdCurUserRight::canManageTopology() const { return pageRight(&YdUser::TopologyOP); }
bool YdCurUserRight::canUseAttendance() const { return pageRight(&YdUser::AttendanceOP); }
bool YdCurUserRight::canUseAIScene() const { return pageRight(&YdUser::AISceneOP); }
bool YdCurUserRight::canConfigureAI() const { return pageRight(&YdUser::AIConfigOP); }
bool YdCurUserRight::canUploadCloud() const { return pageRight(&YdUser::UploadCloudOP); }

bool YdCurUserRight::isAdminUser()
{
    const YdUser *u = LoginContext::instance().currentUser();
    return u && u->Type != 1;
}

std::optional<RightsChannel> YdCurUserRight::resolveChannel(const RightsChannel &item) const
{
    if (!item.isOnline)
        return item;
    const ydlogin::RightsEnvironment *env = LoginContext::instance().rightsEnvironment();
    if (!env)
        return std::nullopt;
    for (const RightsChannel &c : env->allChannels())
        if (c.deviceId == item.deviceId && c.channelNo == item.channelNo && !c.isOnline)
            return c;
    return std::nullopt;
}

bool YdCurUserRight::localRight(const RightsChannel &item, int index) const
{
    if (DeviceLoginMode != 0 || !m_user || m_user->Type == 0)
        return true;
    std::shared_lock<std::shared_mutex> l(m_lock);
    for (const YdChannelRight *r : m_rights)
        if (r && r->GroupChannelID == item.groupChannelId)
            return r->flag(index);
    return false;
}

bool YdCurUserRight::deviceSideRight(Operation op, const RightsChannel &item) const
{
    const ydlogin::RightsEnvironment *env = LoginContext::instance().rightsEnvironment();
    const std::optional<ydlogin::RightsDevice> dev = env ? env->deviceOf(item) : std::nullopt;
    if (!dev)
        return true;
    if (dev->connectProtocol != 2)
        return true;
    if (dev->sdkType != 0)
        return true;
    if (op != OpDownload && dev->controlBit41)
        return true;
    const ydlogin::DeviceSideRights &r = dev->rights;
    switch (op) {
    case OpLiveView: return r.preview.channelAllowed(item.channelNo);
    case OpPlayback: return r.playback.channelAllowed(item.channelNo);
    case OpDownload: return r.backup.channelAllowed(item.channelNo);
    case OpPtz: return r.ptz.channelAllowed(item.channelNo);
    }
    return false;
}

bool YdCurUserRight::channelCheck(const RightsChannel *item, int localIndex, int deviceOp) const
{
    if (!item)
        return false;
    const std::optional<RightsChannel> c = resolveChannel(*item);
    if (!c)
        return false;
    if (!localRight(*c, localIndex))
        return false;
    if (deviceOp < 0)
        return true;
    return deviceSideRight(Operation(deviceOp), *c);
}

bool YdCurUserRight::canLiveView(const RightsChannel *i) const { return channelCheck(i, YdChannelRight::LiveViewIdx, OpLiveView); }
bool YdCurUserRight::canPtzControl(const RightsChannel *i) const { return channelCheck(i, YdChannelRight::PTZControlIdx, OpPtz); }
bool YdCurUserRight::canPlayback(const RightsChannel *i) const { return channelCheck(i, YdChannelRight::PlaybackIdx, OpPlayback); }
bool YdCurUserRight::canDownloadRecord(const RightsChannel *i) const { return channelCheck(i, YdChannelRight::DownloadRecordIdx, OpDownload); }
bool YdCurUserRight::canCapture(const RightsChannel *i) const { return channelCheck(i, YdChannelRight::CaptureIdx, -1); }
bool YdCurUserRight::canRecord(const RightsChannel *i) const { return channelCheck(i, YdChannelRight::RecordIdx, -1); }
bool YdCurUserRight::canRemoteRecord(const RightsChannel *i) const { return channelCheck(i, YdChannelRight::RemoteRecordIdx, -1); }
bool YdCurUserRight::canLocalPlayback(const RightsChannel *i) const { return channelCheck(i, YdChannelRight::LocalPlayBackIdx, -1); }
