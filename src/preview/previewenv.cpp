#include "previewenv.h"
#include "sdk_facade.h"

#include <algorithm>

#include "app_utils.h"
#include "device_login_mode.h"
#include "devicerecordenv.h"
#include "deviceiteminfo.h"
#include "localfilenames.h"
#include "logincontext.h"
#include "model_msghelper.h"
#include "model_settings.h"
#include "monitormanage.h"
#include "ydchanneldata.h"
#include "ydequipmentmodel.h"
#include "ydgroupchtable.h"
#include "ydgroupdata.h"
#include "ydtreemodel.h"
#include "ydcuruserright.h"

#include <QDir>
#include <QPointer>
#include <QSettings>
#include <QVariant>

namespace {
YdPreviewEnv *g_installed = nullptr;

} // namespace

YdPreviewEnv *YdPreviewEnv::instance()
{
    static YdPreviewEnv fallback;
    return g_installed ? g_installed : &fallback;
}

void YdPreviewEnv::install(YdPreviewEnv *env) { g_installed = env; }

DeviceIteminfo *YdPreviewEnv::deviceOfChannel(const ydChannelData *channel)
{
    if (!channel)
        return nullptr;
    if (DeviceIteminfo *d = device_of_channel(channel))
        return d;
    for (DeviceIteminfo *d : m_devices)
        if (d->m_id == channel->deviceId())
            return d;
    return nullptr;
}

ydChannelData *YdPreviewEnv::findChannelById(quint64 id)
{
    if (ydTreeModel *m = ydTreeModel::instance())
        if (ydChannelData *c = m->findChannelById(id, 3))
            return c;
    for (ydChannelData *c : m_channels)
        if (c->row.ID == id)
            return c;
    return nullptr;
}

QList<ydChannelData *> YdPreviewEnv::channelsOfGroup(quint64 groupId)
{
    QList<ydChannelData *> out;
    if (ydTreeModel *m = ydTreeModel::instance()) {
        if (ydGroupData *g = m->findGroup(groupId)) {
            out = m->channelsUnderGroup(g, g->isCustomGroup() ? 1 : 2);
            if (!out.isEmpty())
                return out;
        }
    }
    for (ydChannelData *c : m_channels)
        if (c->row.GroupID == groupId)
            out.append(c);
    return out;
}

QList<ydChannelData *> YdPreviewEnv::channelsOfDevice(const DeviceIteminfo *device)
{
    QList<ydChannelData *> out;
    if (!device)
        return out;
    if (ydTreeModel *m = ydTreeModel::instance())
        out = m->channelsOfDeviceAll(quint64(device->m_id));
    if (out.isEmpty())
        for (ydChannelData *c : m_channels)
            if (c->deviceId() == device->m_id)
                out.append(c);
    std::stable_sort(out.begin(), out.end(),
                     [](const ydChannelData *a, const ydChannelData *b) { return a->channelIndex() < b->channelIndex(); });
    return out;
}

namespace {
// The groups of the shared tree that hold channels themselves, in tree order
// (a group before the groups under it).
void collectChannelGroups(const ydItemData *item, QList<quint64> &out)
{
    const QList<ydItemData *> &children = item->children();
    const bool holdsChannels = std::any_of(children.begin(), children.end(),
                                           [](const ydItemData *c) { return c->itemType() == 4; });
    if (holdsChannels && item->itemType() == 3 && !out.contains(item->id()))
        out.append(item->id());
    for (const ydItemData *child : children)
        if (child->itemType() != 4)
            collectChannelGroups(child, out);
}
} // namespace

QList<quint64> YdPreviewEnv::rootGroups()
{
    QList<quint64> out;
    if (ydTreeModel *m = ydTreeModel::instance()) {
        if (m->rootItem())
            collectChannelGroups(m->rootItem(), out);
        if (!out.isEmpty())
            return out;
    }
    for (ydChannelData *c : m_channels)
        if (!out.contains(c->row.GroupID))
            out.append(c->row.GroupID);
    return out;
}

QString YdPreviewEnv::groupName(quint64 groupId)
{
    if (ydTreeModel *m = ydTreeModel::instance())
        if (ydGroupData *g = m->findGroup(groupId))
            if (!g->name().isEmpty())
                return g->name();
    return QString::number(groupId);
}

void YdPreviewEnv::addDevice(DeviceIteminfo *device)
{
    if (device && !m_devices.contains(device))
        m_devices.append(device);
}

void YdPreviewEnv::removeDevice(DeviceIteminfo *device) { m_devices.removeAll(device); }

void YdPreviewEnv::addChannel(ydChannelData *channel)
{
    if (channel && !m_channels.contains(channel))
        m_channels.append(channel);
}

void YdPreviewEnv::removeChannel(ydChannelData *channel) { m_channels.removeAll(channel); }

YdCurUserRight *YdPreviewEnv::rights() { return LoginContext::instance().curUserRight(); }

void YdPreviewEnv::fillRightsChannel(const ydChannelData *channel, ydlogin::RightsChannel &item)
{
    item.groupChannelId = qint64(channel->row.ID);
    item.deviceId = channel->deviceId();
    item.channelNo = channel->channelIndex();
    item.isOnline = false;
}

bool YdPreviewEnv::may(PreviewRight right, const ydChannelData *channel)
{
    YdCurUserRight *r = rights();
    if (!r || !channel)
        return false;
    ydlogin::RightsChannel item;
    fillRightsChannel(channel, item);
    switch (right) {
    case PreviewRight::LiveView: return r->canLiveView(&item);
    case PreviewRight::Capture: return r->canCapture(&item);
    case PreviewRight::Record: return r->canRecord(&item);
    case PreviewRight::PtzControl: return r->canPtzControl(&item);
    case PreviewRight::Playback: return r->canPlayback(&item);
    }
    return false;
}

void YdPreviewEnv::showMessage(const QString &text, bool success)
{
    if (Model_MsgHelper *m = Model_MsgHelper::instance())
        m->showMessage(text, success, 0, false, 3000, true);
}

void YdPreviewEnv::showSavedFile(const QString &path, bool success, int titleKind)
{
    if (Model_MsgHelper *m = Model_MsgHelper::instance())
        m->showSavedFile(path, success, titleKind);
}

void YdPreviewEnv::showLongMessage(const QString &text)
{
    if (Model_MsgHelper *m = Model_MsgHelper::instance())
        m->showLongMessage(text, 0);
}

ydDevThread *YdPreviewEnv::devThread() { return DeviceRecordEnv::instance()->devThread(); }

int YdPreviewEnv::settingInt(const QString &key, int defaultValue)
{
    return Model_Settings::qsettings()->value(key, defaultValue).toInt();
}

void YdPreviewEnv::setSettingInt(const QString &key, int value) { Model_Settings::qsettings()->setValue(key, value); }

bool YdPreviewEnv::settingBool(const QString &key, bool defaultValue)
{
    return Model_Settings::qsettings()->value(key, defaultValue).toBool();
}

bool YdPreviewEnv::deviceInfoLoaded(const DeviceIteminfo *device)
{
    return device && device->isOnline() && device->paramWrap() && !device->m_needQueryInfo;
}

DeviceIteminfo *YdPreviewEnv::deviceOfGroup(quint64 groupId)
{
    // The device list knows the program's devices by their tree group.
    if (YdEquipmentModel *list = YdEquipmentModel::instance())
        if (DeviceIteminfo *d = list->findDeviceByKey(groupId))
            return d;
    for (DeviceIteminfo *d : devices())
        if (quint64(d->m_groupId) == groupId)
            return d;
    return nullptr;
}

quint64 YdPreviewEnv::groupOfDevice(const DeviceIteminfo *device)
{
    return device ? quint64(device->m_groupId) : 0;
}

bool YdPreviewEnv::storeChannelStreamType(ydChannelData *channel) { return storeChannelRow(channel); }

bool YdPreviewEnv::storeChannelRow(ydChannelData *channel)
{
    if (!channel)
        return false;
    ydgroupChTable table;
    return table.updateChannel(&channel->row);
}

QString YdPreviewEnv::settingText(const QString &key, const QString &defaultValue)
{
    return Model_Settings::qsettings()->value(key, defaultValue).toString();
}

bool YdPreviewEnv::buildOption(PreviewBuildOption option)
{
    static const char *const keys[] = {"build/layoutDrivenStream",    "build/autoOpenFirstDevice",
                                       "build/modelStreamRules",      "build/channelListMobileStream",
                                       "build/resizableFacePanel",    "build/threeStepStreamButton",
                                       "build/altTourWording",        "build/speakerTalk",
                                       "build/popupMainStream",       "build/manualAlarmEntry",
                                       "build/mobileDevEntry",        "build/groupDisplayEntries",
                                       "build/hideViewTour",          "build/hideDeviceButtons",
                                       "build/recordCoverPicture"};
    static_assert(sizeof(keys) / sizeof(keys[0]) == int(PreviewBuildOption::RecordCoverPicture) + 1,
                  "one key per option");
    return settingBool(QLatin1String(keys[int(option)]), false);
}

namespace {
YdPreviewCellTools *g_cellTools = nullptr;
} // namespace

QMap<qint64, int> &cruisePlanRunCounts()
{
    static QMap<qint64, int> counts;
    return counts;
}

YdPreviewCellTools *YdPreviewCellTools::instance()
{
    static YdPreviewCellTools none;
    return g_cellTools ? g_cellTools : &none;
}

void YdPreviewCellTools::install(YdPreviewCellTools *tools) { g_cellTools = tools; }

static QStringList listSetting(YdPreviewEnv *env, const QString &key)
{
    QStringList codes;
    for (const QString &c : env->settingText(key, QString()).split(QLatin1Char(',')))
        if (!c.trimmed().isEmpty())
            codes << c.trimmed();
    return codes;
}

QStringList YdPreviewEnv::singleStreamModelCodes() { return listSetting(this, QStringLiteral("build/singleStreamModels")); }

QStringList YdPreviewEnv::timedModelCodes() { return listSetting(this, QStringLiteral("build/timedModels")); }

int YdPreviewEnv::cpuLoad() { return lastCpuLoad; }
int YdPreviewEnv::gpuLoad() { return lastGpuLoad; }
bool YdPreviewEnv::deviceLoginMode() { return DeviceLoginMode == 1; }

LocalFileChannel YdPreviewEnv::fileChannel(const ydChannelData *channel)
{
    LocalFileChannel c;
    if (!channel)
        return c;
    c.id = channel->id();
    c.name = channel->name();
    if (DeviceIteminfo *d = deviceOfChannel(channel)) {
        c.deviceName = d->m_name;
        c.loginType = d->m_loginType;
    }
    return c;
}

QString YdPreviewEnv::captureFilePath(const QDateTime &time, const ydChannelData *channel)
{
    return makeCaptureFilePath(time, fileChannel(channel), localfile::LiveCapture, false);
}

QString YdPreviewEnv::recordFilePath(const QDateTime &time, const ydChannelData *channel)
{
    return makeRecordFilePath(time, fileChannel(channel), localfile::LiveRecord, false);
}

int YdPreviewEnv::recordFileSizeMb() { return maxRecordFileSizeMb(); }
void YdPreviewEnv::snapshotSaved(const ydChannelData *, const QDate &) {}
void YdPreviewEnv::recordingStarted(const ydChannelData *, const QString &, const QDateTime &) {}
void YdPreviewEnv::recordingFinished(const ydChannelData *, const QDateTime &) {}
void YdPreviewEnv::logPreviewStart(const ydChannelData *) {}
void YdPreviewEnv::logPreviewStop(const ydChannelData *) {}
void YdPreviewEnv::clearPlayerFlag() { sdk_play_clear_flag(0); }

namespace ydpreview {

int channelState(const ydChannelData *ch)
{
    if (!ch)
        return 0;
    const QVariant v = ch->property("state");
    if (v.isValid())
        return v.toInt();
    return ch->online ? 2 : 0;
}

void setChannelState(ydChannelData *ch, int state)
{
    if (ch)
        ch->setProperty("state", state);
}

int previewStatus(const ydChannelData *ch) { return ch ? ch->previewStatus() : 0; }

void setPreviewStatus(ydChannelData *ch, int status)
{
    if (ch)
        ch->setPreviewStatus(status, true);
}

int streamType(const ydChannelData *ch) { return ch ? int(ch->row.StreamType) : 0; }

void setStreamType(ydChannelData *ch, int type)
{
    if (ch && type >= 0)
        ch->row.StreamType = quint64(type);
}

int lockedStream(const ydChannelData *ch)
{
    if (!ch)
        return -1;
    const QVariant v = ch->property("lockedStream");
    return v.isValid() ? v.toInt() : -1;
}

quint64 channelId(const ydChannelData *ch) { return ch ? ch->row.ID : 0; }
int channelNumber(const ydChannelData *ch) { return ch ? ch->channelIndex() : -1; }
QString channelName(const ydChannelData *ch) { return ch ? ch->name() : QString(); }
bool hasLocalRecord(const ydChannelData *ch) { return ch && ch->row.HasRecord; }

void setHasLocalRecord(ydChannelData *ch, bool has)
{
    if (ch)
        ch->row.HasRecord = has;
}

} // namespace ydpreview
