#include "ydtreeenv.h"

#include "devicerecordenv.h"
#include "logincontext.h"
#include "ydchanneldata.h"
#include "ydcuruserright.h"

namespace {
YdTreeEnv g_default;
YdTreeEnv *g_treeEnv = nullptr;
} // namespace

YdTreeEnv *YdTreeEnv::instance()
{
    return g_treeEnv ? g_treeEnv : &g_default;
}

void YdTreeEnv::install(YdTreeEnv *env)
{
    g_treeEnv = env;
}

YdTreeSwitches &YdTreeEnv::switches()
{
    static YdTreeSwitches s;
    return s;
}

void YdTreeEnv::showToast(const QString &text, bool success)
{
    DeviceRecordEnv::instance()->showToast(text, success);
}

void YdTreeEnv::showSavedToast(const QString &path)
{
    DeviceRecordEnv::instance()->showSavedToast(path);
}

QString YdTreeEnv::channelShortName(const ydChannelData *channel)
{
    return DeviceRecordEnv::instance()->channelShortName(channel, channel && channel->isZeroChannel());
}

ydlogin::RightsChannel YdTreeEnv::rightsChannelOf(const ydChannelData *c)
{
    ydlogin::RightsChannel r;
    r.groupChannelId = qint64(c->id());
    r.deviceId = c->deviceId();
    r.channelNo = c->channelIndex();
    r.isOnline = c->inCustomGroup();
    return r;
}

namespace {
// A channel's right for the logged-in account; with nobody logged in every
// channel is allowed.
bool channelRight(const ydChannelData *channel,
                  bool (YdCurUserRight::*check)(const ydlogin::RightsChannel *) const)
{
    if (!channel)
        return false;
    const YdCurUserRight *rights = LoginContext::instance().curUserRight();
    if (!rights)
        return true;
    const ydlogin::RightsChannel r = YdTreeEnv::rightsChannelOf(channel);
    return (rights->*check)(&r);
}
} // namespace

bool YdTreeEnv::canRemoteRecord(const ydChannelData *channel)
{
    return channelRight(channel, &YdCurUserRight::canRemoteRecord);
}

bool YdTreeEnv::canPlayback(const ydChannelData *channel)
{
    return channelRight(channel, &YdCurUserRight::canPlayback);
}
