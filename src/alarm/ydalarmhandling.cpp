/*
 * Takes alarm messages from the device layer and turns them into reports of what changed. A push
 * only queues; the drain timer posts processQueue to the worker, which decodes each message,
 * stores its states as pending, and lets emitDeviceAlarms compare them with the active alarms and
 * emit the differences. Registrations and device states have no lock because they are reached
 * through work posted to that worker, so new callers must post too. startWorker has to run before
 * devices register or push, since without a worker both are dropped.
 */
#include "ydalarmhandling.h"

#include "date_text.h"
#include "ydalarmkinds.h"
#include "yd_clock.h"
#include "yddevregistry.h"
#include "yddiskworkthread.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtEndian>

using namespace yd_alarm;

namespace {

// Kept outside the object so that it can still be read after the object has been destroyed.
std::atomic<bool> g_destroyed{false};

bool isOn(int state)
{
    // The low byte alone decides: 1 and 255 are on, 0 and 256 are off.
    return qint8(state & 0xff) != 0;
}

// Adds the change of (channel, kind) to the report being built: one entry
// per channel, in the order the channels first appear.
void addToReport(QJsonArray &list, QMap<int, int> &indexOfChannel, int channel, int kind, int state)
{
    auto it = indexOfChannel.constFind(channel);
    if (it != indexOfChannel.constEnd()) {
        // The array hands out a copy of the entry, so the changed copy has to be put back. Changes
        // (3, motion), (3, io) and (5, motion) give two entries, the first with both states of
        // channel 3.
        QJsonObject entry = list.at(*it).toObject();
        YdAlarmHandling::setAlarmJson(short(kind), char(state), entry);
        list.replace(*it, entry);
        return;
    }
    QJsonObject entry;
    YdAlarmHandling::setAlarmJson(short(kind), char(state), entry);
    entry.insert(QStringLiteral("channel"), channel);
    indexOfChannel.insert(channel, list.size());
    list.append(entry);
}

// The seam of the device layer, forwarding to the single object.
class DeviceLayerSeam final : public ydDevAlarmHandling {
public:
    void postRegisterDevice(quint64 deviceKey, int channels, int analogChannels, int alarmChannels, int magicChannels,
                            int deviceType) override
    {
        // The object is looked up anew on each call, so calls that arrive after its destruction do
        // nothing.
        if (YdAlarmHandling *h = YdAlarmHandling::instance())
            h->postRegisterDevice(deviceKey, channels, analogChannels, alarmChannels, magicChannels, deviceType);
    }
    void pushAlarmMsg(quint64 deviceKey, int code, const QByteArray &bytes) override
    {
        if (YdAlarmHandling *h = YdAlarmHandling::instance())
            h->pushAlarmMsg(deviceKey, code, bytes);
    }
};

} // namespace

YdAlarmHandling *YdAlarmHandling::instance()
{
    if (g_destroyed.load())
        return nullptr;
    static YdAlarmHandling handling;
    // Checked again because the object may have been destroyed since the first check; the static
    // would then still have an address.
    return g_destroyed.load() ? nullptr : &handling;
}

YdAlarmHandling::YdAlarmHandling()
{
    m_drainTimer.setInterval(kDrainIntervalMs);
}

YdAlarmHandling::~YdAlarmHandling()
{
    // Set before the teardown so that instance() already gives null to callers on other threads.
    g_destroyed = true;
    if (m_drainTimer.isActive())
        m_drainTimer.stop();
    // The exchange hands the worker to one owner, here or in stopWorker, so it cannot be deleted
    // twice.
    if (ydDiskWorkThreadWrap *w = m_worker.exchange(nullptr)) {
        w->exitThread();
        delete w;
    }
}

void YdAlarmHandling::startWorker()
{
    if (m_worker.load())
        return;
    auto *w = new ydDiskWorkThreadWrap;
    w->startWork(kTimeoutScanIntervalMs, [this] { checkAlarmTimeout(); }, false);
    // Published after startWork, so whoever sees the pointer finds a worker that has been started.
    m_worker = w;
    m_drainTimer.setInterval(kDrainIntervalMs);
    // The unique connection keeps a stop and a new start from making the timer drain twice per
    // tick.
    connect(&m_drainTimer, &QTimer::timeout, this, &YdAlarmHandling::cacheTimeout, Qt::UniqueConnection);
    m_drainTimer.start();
}

void YdAlarmHandling::stopWorker()
{
    m_drainTimer.stop();
    // With the pointer gone, further pushes and posts are refused. What is already queued and
    // registered stays and is taken up again if a worker is started later.
    if (ydDiskWorkThreadWrap *w = m_worker.exchange(nullptr)) {
        emit w->stopWorkSig();
        w->deleteLater();
    }
}

void YdAlarmHandling::pushAlarmMsg(quint64 devId, int code, const QByteArray &data)
{
    if (!m_worker.load())
        return;
    RawAlarmMessage m;
    m.devId = devId;
    m.code = code;
    m.data = data;
    std::lock_guard<std::mutex> g(m_queueLock);
    m_messageQueue.append(std::move(m));
}

void YdAlarmHandling::pushFaceAlarm(quint64 devId, short kind, short channel, char state)
{
    // Every live face card raises one: with no worker to drain them they
    // piled up for as long as the program ran.
    if (!m_worker.load())
        return;
    FaceAlarmChange f;
    f.devId = devId;
    f.kind = kind;
    f.channel = channel;
    f.state = qint8(state);
    std::lock_guard<std::mutex> g(m_queueLock);
    m_faceQueue.append(f);
}

int YdAlarmHandling::queuedCount()
{
    std::lock_guard<std::mutex> g(m_queueLock);
    return m_messageQueue.size() + m_faceQueue.size();
}

void YdAlarmHandling::postRegisterDevice(quint64 devId, int channelCount, int analogChannelCount, int alarmChannelMasks,
                                         int magicChannelNum, int deviceType)
{
    if (ydDiskWorkThreadWrap *w = m_worker.load())
        w->postWork([=] {
            registerDevice(devId, channelCount, analogChannelCount, alarmChannelMasks, magicChannelNum, deviceType);
        });
}

void YdAlarmHandling::postUnregisterDevice(quint64 devId)
{
    if (ydDiskWorkThreadWrap *w = m_worker.load())
        w->postWork([=] { unregisterDevice(devId); });
}

void YdAlarmHandling::postTimeoutCheck()
{
    if (ydDiskWorkThreadWrap *w = m_worker.load())
        w->postWork([this] { checkAlarmTimeout(); });
}

void YdAlarmHandling::registerDevice(quint64 devId, int channelCount, int analogChannelCount, int alarmChannelMasks,
                                     int magicChannelNum, int deviceType)
{
    AlarmDeviceRegistration r;
    // A negative count becomes 0, and the decoders then find no channel that fits.
    r.channelCount = qBound(0, channelCount, kMaxChannels);
    r.analogChannelCount = analogChannelCount;
    r.magicChannelNum = magicChannelNum;
    r.alarmChannelMasks = alarmChannelMasks;
    r.deviceType = deviceType;
    // Registering again starts the statuses over but leaves pending and active alarms as they are.
    r.channelStatus = QVector<qint8>(r.channelCount, qint8(-1));
    m_registrations.insert(devId, r);
}

void YdAlarmHandling::unregisterDevice(quint64 devId)
{
    // The states go without a report: alarms still active are not announced as ended.
    m_registrations.remove(devId);
    m_deviceStates.remove(devId);
}

void YdAlarmHandling::cacheTimeout()
{
    ydDiskWorkThreadWrap *w = m_worker.load();
    if (!w)
        return;
    {
        // The lock is released before posting, and an empty queue costs the worker nothing.
        std::lock_guard<std::mutex> g(m_queueLock);
        if (m_messageQueue.isEmpty() && m_faceQueue.isEmpty())
            return;
    }
    w->postWork([this] { processQueue(); });
}

void YdAlarmHandling::processQueue()
{
    QList<RawAlarmMessage> messages;
    QList<FaceAlarmChange> faces;
    {
        std::lock_guard<std::mutex> g(m_queueLock);
        // Swapping takes the whole batch in one short step, so pushing threads do not wait while
        // messages are decoded.
        messages.swap(m_messageQueue);
        faces.swap(m_faceQueue);
    }
    for (const RawAlarmMessage &m : qAsConst(messages)) {
        if (!m_registrations.contains(m.devId))
            continue;
        if (m.code == kHttpAlarmMessageCode)
            parseHttpAlarm(m.devId, m.data);
        else if (m.code == 0)
            parseOtherSdkAlarm(m.devId, m.data);
        else
            parseSdkAlarm(m.devId, m.code, m.data);
    }
    for (const FaceAlarmChange &f : qAsConst(faces)) {
        // A device gets its state entry with its first decoded message; face changes before that
        // are dropped, as find does not create one.
        auto it = m_deviceStates.find(f.devId);
        if (it == m_deviceStates.end())
            continue;
        it->pending.insert(ChannelAlarmKey(f.channel, f.kind), f.state);
        // Reported after each change, because pending holds one state per key: an on and an off in
        // the same batch would otherwise leave just the off.
        emitDeviceAlarms(f.devId);
    }
}

qint64 YdAlarmHandling::nowMs()
{
    // The 90 s limit is a duration: a wall clock set back or forward must not
    // end alarms early or keep them forever.
    return yd::Clock::instance().monotonicMs();
}

QString YdAlarmHandling::alarmTimeText()
{
    return formatDateTime(yd::Clock::instance().now(), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

void YdAlarmHandling::setAlarmJson(short kind, char state, QJsonObject &entry)
{
    // A kind without a JSON key is left out. The qint8 cast gives the byte 0xFF as -1 whether or
    // not plain char is signed.
    if (const char *key = alarmKindJsonKey(kind))
        entry.insert(QLatin1String(key), int(qint8(state)));
}

void YdAlarmHandling::emitDeviceAlarms(quint64 devId)
{
    DeviceAlarmStates &states = m_deviceStates[devId];
    QJsonArray alarmList;
    QMap<int, int> indexOfChannel;
    for (auto it = states.pending.constBegin(); it != states.pending.constEnd(); ++it) {
        const ChannelAlarmKey key = it.key();
        const bool on = isOn(it.value());
        const bool active = states.active.contains(key);
        // Only transitions are reported. A repeated on is skipped here and does not renew the
        // start time, so the timeout counts from the first on.
        if (active == on)
            continue;
        if (on)
            states.active.insert(key, nowMs());
        else
            states.active.remove(key);
        addToReport(alarmList, indexOfChannel, key.first, key.second, on ? it.value() : 0);
    }
    states.pending.clear();
    if (alarmList.isEmpty())
        return;
    QJsonObject report;
    report.insert(QStringLiteral("alarm list"), alarmList);
    report.insert(QStringLiteral("alarm time"), alarmTimeText());
    emit processFinished(devId, MsgAlarmList, report);
}

void YdAlarmHandling::checkAlarmTimeout()
{
    for (auto dev = m_deviceStates.begin(); dev != m_deviceStates.end(); ++dev) {
        const qint64 now = nowMs();
        QJsonArray alarmList;
        QMap<int, int> indexOfChannel;
        for (auto it = dev->active.begin(); it != dev->active.end();) {
            const int kind = it.key().second;
            // An alarm ends once its age reaches the limit: started at 10 000 ms with the 90 000
            // ms limit, it stays at 99 999 and ends at a scan from 100 000 on. Kinds exempt from
            // the timeout stay until an off arrives.
            if (!alarmEndsByTimeout(kind) || now - it.value() < kAlarmTimeoutMs) {
                ++it;
                continue;
            }
            addToReport(alarmList, indexOfChannel, it.key().first, kind, 0);
            // erase returns the next position; the old iterator is no longer valid.
            it = dev->active.erase(it);
        }
        if (alarmList.isEmpty())
            continue;
        QJsonObject report;
        report.insert(QStringLiteral("alarm list"), alarmList);
        report.insert(QStringLiteral("alarm time"), alarmTimeText());
        emit processFinished(dev.key(), MsgAlarmList, report);
    }
}

void YdAlarmHandling::storePending(quint64 devId, int channel, int kind, int state)
{
    // A second state for the same channel and kind replaces the first, so the last one in a
    // message counts.
    m_deviceStates[devId].pending.insert(ChannelAlarmKey(qint16(channel), qint16(kind)), state);
}

// ---- device messages: the readers of ydalarmdecode, applied here -------------------------------

void YdAlarmHandling::applyWrites(quint64 devId, const QVector<AlarmStateWrite> &writes)
{
    for (const AlarmStateWrite &w : writes) {
        if (w.drop)
            m_deviceStates[devId].pending.remove(ChannelAlarmKey(qint16(w.channel), qint16(w.kind)));
        else
            storePending(devId, w.channel, w.kind, w.state);
    }
}

void YdAlarmHandling::parseSdkAlarm(quint64 devId, int code, const QByteArray &bytes)
{
    auto reg = m_registrations.constFind(devId);
    if (reg == m_registrations.constEnd())
        return;
    QVector<SdkAlarmHit> hits;
    if (!decodeSdkAlarm(*reg, bytes, hits)) {
        // A cut message would be read past its end: drop it whole, counted,
        // so that a device sending them shows in the log.
        const quint64 n = ++m_shortMessages;
        qWarning() << "alarm message too short, dropped: device" << devId << "code" << code << "bytes" << bytes.size()
                   << "needs" << (reg->alarmChannelMasks != 0 ? kMaskFormSize : kSingleFormSize) << "dropped so far"
                   << n;
        return;
    }
    for (const SdkAlarmHit &hit : qAsConst(hits))
        onMediaMsg(devId, code, hit.state, hit.channel, hit.flags);
    // Called once after the loop so that all channels of the message share one report.
    emitDeviceAlarms(devId);
}

void YdAlarmHandling::onMediaMsg(quint64 devId, int code, int state, int channel, unsigned flags)
{
    qDebug() << "**media**" << "msg:" << code << "state:" << state << "index:" << channel;
    const int kind = sdkAlarmKind(code, flags);
    if (kind >= 0)
        storePending(devId, channel, kind, state);
}

void YdAlarmHandling::parseOtherSdkAlarm(quint64 devId, const QByteArray &json)
{
    auto reg = m_registrations.constFind(devId);
    if (reg == m_registrations.constEnd())
        return;
    QVector<AlarmStateWrite> writes;
    if (!decodeOtherSdkAlarm(*reg, json, writes))
        return;
    applyWrites(devId, writes);
    emitDeviceAlarms(devId);
}

int YdAlarmHandling::channelIndex(quint64 devId, const QString &name) const
{
    auto reg = m_registrations.constFind(devId);
    return reg == m_registrations.constEnd() ? -1 : alarmChannelIndex(*reg, name);
}

void YdAlarmHandling::parseIntelligentType(quint64 devId, const QJsonObject &alarm, short channel)
{
    AlarmStateWrite w;
    // This only stores the state; a report needs a call of emitDeviceAlarms afterwards.
    if (intelligentAlarmWrite(alarm, channel, w))
        storePending(devId, w.channel, w.kind, w.state);
}

void YdAlarmHandling::parseHttpAlarm(quint64 devId, const QByteArray &json)
{
    auto reg = m_registrations.find(devId);
    if (reg == m_registrations.end())
        return;
    const HttpAlarmDecoding d = decodeHttpAlarm(*reg, json);
    if (!d.accepted)
        return;
    // Stored before anything is emitted, so the next message is compared with these statuses.
    if (d.statusChanged)
        reg->channelStatus = d.channelStatus;
    for (const AlarmForward &f : d.forwards)
        emit processFinished(devId, f.type, f.json);
    applyWrites(devId, d.writes);
    emitDeviceAlarms(devId);
    if (!d.abilities.isEmpty())
        emit processFinished(devId, MsgChannelAbility, QJsonObject{{QStringLiteral("channel ability"), d.abilities}});
    if (d.statusChanged) {
        // The list has an entry for each channel, changed or not, because the position is the
        // channel index.
        QJsonArray list;
        for (qint8 s : d.channelStatus)
            list.append(QJsonObject{{QStringLiteral("online"), int(s)}});
        emit processFinished(devId, MsgChannelStatus, QJsonObject{{QStringLiteral("channel status"), list}});
    }
}

void installAlarmHandling(bool install)
{
    // Static because the device layer is given its address, which must stay valid after this call
    // returns.
    static DeviceLayerSeam seam;
    // Made here, on the installing (GUI) thread, not by the first SDK
    // callback: its drain timer belongs to the thread that makes it.
    if (install)
        YdAlarmHandling::instance();
    yd_dev_set_alarm_handling(install ? &seam : nullptr);
}
