/*
 * Carries out the recorder's device, session and mark calls by going from a channel to its device
 * record and from there to the record's connection object. The path is walked again on each call
 * and no session is remembered here, so a handle from openSession has to come back together with
 * its channel. Day marks go another way: they are posted to the main thread, where the table
 * lives. Lookups that find no tree give null or an empty list.
 */
#include "devicelocalrecordenv.h"

#include "deviceiteminfo.h"
#include "model_msghelper.h"
#include "thread_handover.h"
#include "ydchanneldata.h"
#include "yddev.h"
#include "yddevparamwrap.h"
#include "ydgroupchtable.h"
#include "ydlocalalarmtable.h"
#include "ydtreeenv.h"
#include "ydtreemodel.h"

#include <QMetaObject>
#include <QPointer>

namespace {

// Null for a null channel, a channel without a device record, or a record without a connection;
// the callers turn that into a null handle, -1 or no action.
ydDev *objectOf(const ydChannelData *channel)
{
    DeviceIteminfo *d = channel ? device_of_channel(channel) : nullptr;
    return d ? d->connection() : nullptr;
}

} // namespace

DeviceLocalRecordEnv::DeviceLocalRecordEnv(std::function<ydTreeModel *()> tree,
                                           std::function<YdLocalAlarmTable *()> marks)
    : m_tree(std::move(tree)), m_marks(std::move(marks))
{
}

LocalRecordDeviceState DeviceLocalRecordEnv::deviceOf(const ydChannelData *channel)
{
    LocalRecordDeviceState s;
    DeviceIteminfo *d = channel ? device_of_channel(channel) : nullptr;
    // Without a record the remaining fields keep their defaults, so they describe a device only
    // when `found` is set.
    if (!d)
        return s;
    s.found = true;
    s.relayMode = d->m_relayMode != 0;
    s.productGroup = d->paramWrap() && d->paramWrap()->lowTypeGroupFlag;
    // A record can exist while it has no connection, so `found` does not imply `hasObject`.
    s.hasObject = d->connection() != nullptr;
    s.videoState = d->m_onlineState;
    s.channelState = d->channelState(channel->channelIndex());
    s.loginType = d->m_loginType;
    s.autoReconnect = d->paramWrap() && d->paramWrap()->autoReconnect(channel->channelIndex()) != 0;
    s.device = d;
    return s;
}

void *DeviceLocalRecordEnv::openSession(const ydChannelData *channel, QObject *receiver, void *user,
                                        const QByteArray &json)
{
    ydDev *dev = objectOf(channel);
    if (!dev)
        return nullptr;
    ydSessionParam p;
    p.receiver = receiver;
    p.user = user;
    p.json = json;
    return dev->openPreview(p);
}

void DeviceLocalRecordEnv::closeSession(const ydChannelData *channel, void *session)
{
    if (ydDev *dev = objectOf(channel))
        dev->closePreview(session);
}

int DeviceLocalRecordEnv::startRecord(const ydChannelData *channel, void *session, const QByteArray &json)
{
    ydDev *dev = objectOf(channel);
    // -1 covers the lack of a device object; any other result is the device's own, passed on
    // unchanged.
    return dev ? dev->startLocalRecord(session, json) : -1;
}

// With no device object this returns -1 and leaves *begin and *end untouched. Otherwise both are
// written whatever the result, and stay 0 if the device filled in no times.
int DeviceLocalRecordEnv::stopRecord(const ydChannelData *channel, void *session, quint64 *begin, quint64 *end)
{
    ydDev *dev = objectOf(channel);
    if (!dev)
        return -1;
    std::pair<quint64, quint64> times{0, 0};
    const int r = dev->stopLocalRecordWithInfo(session, times);
    *begin = times.first;
    *end = times.second;
    return r;
}

void DeviceLocalRecordEnv::storeChannel(ydChannelData *channel) { ydgroupChTable().updateChannel(&channel->row); }

void DeviceLocalRecordEnv::beginRecordMark(const QDate &day, quint64 channelId, int kind)
{
    // From the recorder's worker: the table is the main thread's, and the
    // mark reaches it through the main thread's locked job list.
    if (YdLocalAlarmTable *t = m_marks ? m_marks() : nullptr)
        zez::runOnAppThread([table = QPointer<YdLocalAlarmTable>(t), day, channelId, kind] {
            // The table may be destroyed between posting and running, so the pointer is tested
            // again inside the job.
            if (table)
                table->beginRecordMark(day, qint64(channelId), kind);
        });
}

// No day is passed, unlike at the beginning: the table gets only channel and kind to find the mark
// by.
void DeviceLocalRecordEnv::endRecordMark(quint64 channelId, int kind)
{
    if (YdLocalAlarmTable *t = m_marks ? m_marks() : nullptr)
        zez::runOnAppThread([table = QPointer<YdLocalAlarmTable>(t), channelId, kind] {
            if (table)
                table->endRecordMark(qint64(channelId), kind);
        });
}

ydChannelData *DeviceLocalRecordEnv::findChannel(quint64 id)
{
    // The function itself is tested first, because calling an empty std::function throws.
    ydTreeModel *tree = m_tree ? m_tree() : nullptr;
    return tree ? tree->findChannelById(id, 3) : nullptr;
}

QList<ydChannelData *> DeviceLocalRecordEnv::allChannels()
{
    ydTreeModel *tree = m_tree ? m_tree() : nullptr;
    return tree ? tree->allChannels(2) : QList<ydChannelData *>();
}

bool DeviceLocalRecordEnv::canRemoteRecord(const ydChannelData *channel)
{
    return YdTreeEnv::instance()->canRemoteRecord(channel);
}

QString DeviceLocalRecordEnv::deviceName(const ydChannelData *channel)
{
    return ydTreeModel::deviceNameOfChannel(channel);
}

void DeviceLocalRecordEnv::toast(const QString &text)
{
    if (Model_MsgHelper *m = Model_MsgHelper::instance())
        m->showMessage(text, false, 0, false, 3000);
}
