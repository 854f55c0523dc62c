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

std::atomic<bool> g_destroyed{false};

// The message types of processFinished this object emits.
enum MsgType {
    MsgAlarmList = 0,
    MsgChannelStatus = 1,
    MsgDeviceError = 2,
    MsgDiskState = 4,
    MsgChannelAbility = 5,
    MsgCheckUpdate = 6,
    MsgLogInfo = 7,
    MsgAiSnapPicture = 10,
    MsgAutoOpenPreview = 11,
};

bool isOn(int state)
{
    return qint8(state & 0xff) != 0;
}

// A member is present when it exists and is not null.
bool present(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return !v.isUndefined() && !v.isNull();
}

quint32 readU32(const QByteArray &b, int offset)
{
    return qFromLittleEndian<quint32>(reinterpret_cast<const uchar *>(b.constData()) + offset);
}

// Adds the change of (channel, kind) to the report being built: one entry
// per channel, in the order the channels first appear.
void addToReport(QJsonArray &list, QMap<int, int> &indexOfChannel, int channel, int kind, int state)
{
    auto it = indexOfChannel.constFind(channel);
    if (it != indexOfChannel.constEnd()) {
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
    return g_destroyed.load() ? nullptr : &handling;
}

YdAlarmHandling::YdAlarmHandling()
{
    m_drainTimer.setInterval(kDrainIntervalMs);
}

YdAlarmHandling::~YdAlarmHandling()
{
    g_destroyed = true;
    if (m_drainTimer.isActive())
        m_drainTimer.stop();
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
    m_worker = w;
    m_drainTimer.setInterval(kDrainIntervalMs);
    connect(&m_drainTimer, &QTimer::timeout, this, &YdAlarmHandling::cacheTimeout, Qt::UniqueConnection);
    m_drainTimer.start();
}

void YdAlarmHandling::stopWorker()
{
    m_drainTimer.stop();
    if (ydDiskWorkThreadWrap *w = m_worker.exchange(nullptr)) {
        emit w->stopWorkSig();
        w->deleteLater();
    }
}

void YdAlarmHandling::pushAlarmMsg(quint64 devId, int code, const QByteArray &data)
{
    RawAlarmMessage m;
    m.devId = devId;
    m.code = code;
    m.data = data;
    std::lock_guard<std::mutex> g(m_queueLock);
    m_messageQueue.append(std::move(m));
}

void YdAlarmHandling::pushFaceAlarm(quint64 devId, short kind, short channel, char state)
{
    FaceAlarmChange f;
    f.devId = devId;
    f.kind = kind;
    f.channel = channel;
    f.state = qint8(state);
    std::lock_guard<std::mutex> g(m_queueLock);
    m_faceQueue.append(f);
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
    r.channelCount = qBound(0, channelCount, kMaxChannels);
    r.analogChannelCount = analogChannelCount;
    r.magicChannelNum = magicChannelNum;
    r.alarmChannelMasks = alarmChannelMasks;
    r.deviceType = deviceType;
    r.channelStatus = QVector<qint8>(r.channelCount, qint8(-1));
    m_registrations.insert(devId, r);
}

void YdAlarmHandling::unregisterDevice(quint64 devId)
{
    m_registrations.remove(devId);
    m_deviceStates.remove(devId);
}

void YdAlarmHandling::cacheTimeout()
{
    ydDiskWorkThreadWrap *w = m_worker.load();
    if (!w)
        return;
    {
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
        auto it = m_deviceStates.find(f.devId);
        if (it == m_deviceStates.end())
            continue;
        it->pending.insert(ChannelAlarmKey(f.channel, f.kind), f.state);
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
            if (!alarmEndsByTimeout(kind) || now - it.value() < kAlarmTimeoutMs) {
                ++it;
                continue;
            }
            addToReport(alarmList, indexOfChannel, it.key().first, kind, 0);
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
    m_deviceStates[devId].pending.insert(ChannelAlarmKey(qint16(channel), qint16(kind)), state);
}

// ---- binary messages of the maker's SDK ------------------------------------------------------

void YdAlarmHandling::parseSdkAlarm(quint64 devId, int code, const QByteArray &bytes)
{
    auto reg = m_registrations.constFind(devId);
    if (reg == m_registrations.constEnd())
        return;
    const bool maskForm = reg->alarmChannelMasks != 0;
    const int need = maskForm ? kMaskFormSize : kSingleFormSize;
    if (bytes.size() < need) {
        // A cut message would be read past its end: drop it whole, counted,
        // so that a device sending them shows in the log.
        const quint64 n = ++m_shortMessages;
        qWarning() << "alarm message too short, dropped: device" << devId << "code" << code << "bytes" << bytes.size()
                   << "needs" << need << "dropped so far" << n;
        return;
    }
    if (maskForm) {
        const unsigned flags = readU32(bytes, 100);
        const int last = qMin(reg->channelCount, kMaskFormChannels);
        for (int i = 0; i < last; ++i) {
            quint32 mask, state;
            int bit;
            if (i < 32) {
                mask = readU32(bytes, 0);
                state = readU32(bytes, 4);
                bit = i;
            } else {
                const int word = (i - 32) / 32;
                mask = readU32(bytes, 28 + 4 * word);
                state = readU32(bytes, 60 + 4 * word);
                bit = (i - 32) % 32;
            }
            if (mask & (1u << bit))
                onMediaMsg(devId, code, int((state >> bit) & 1u), i, flags);
        }
    } else {
        const int channel = int(readU32(bytes, 0));
        const int state = int(quint8(bytes.at(4)));
        if (channel >= 0 && channel < reg->channelCount)
            onMediaMsg(devId, code, state, channel, readU32(bytes, 24));
    }
    emitDeviceAlarms(devId);
}

void YdAlarmHandling::onMediaMsg(quint64 devId, int code, int state, int channel, unsigned flags)
{
    qDebug() << "**media**" << "msg:" << code << "state:" << state << "index:" << channel;
    const int kind = sdkAlarmKind(code, flags);
    if (kind >= 0)
        storePending(devId, channel, kind, state);
}

// ---- the Dahua and Hikvision adapters' messages ---------------------------------------------

void YdAlarmHandling::parseOtherSdkAlarm(quint64 devId, const QByteArray &json)
{
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject() || doc.object().isEmpty())
        return;
    static const struct {
        const char *key;
        int kind;
    } members[] = {{"motion", KindMotion}, {"io", KindIo}, {"video loss", KindVideoLoss}, {"vt", KindVideoTamper}};
    const QJsonArray data = doc.object().value(QStringLiteral("data")).toArray();
    for (const QJsonValue &v : data) {
        const QJsonObject e = v.toObject();
        const int channel = e.value(QStringLiteral("channel")).toInt(0);
        for (const auto &m : members) {
            if (!present(e, m.key))
                continue;
            storePending(devId, channel, m.kind, e.value(QLatin1String(m.key)).toInt(0));
            break;
        }
    }
    emitDeviceAlarms(devId);
}

// ---- HTTP alarm pushes ------------------------------------------------------------------------

int YdAlarmHandling::channelIndex(quint64 devId, const QString &name) const
{
    auto reg = m_registrations.constFind(devId);
    if (reg == m_registrations.constEnd())
        return -1;
    for (int i = 0; i < reg->channelCount; ++i)
        if (alarmChannelName(i, reg->channelCount, reg->analogChannelCount, reg->magicChannelNum, reg->deviceType) ==
            name)
            return i;
    return -1;
}

void YdAlarmHandling::parseIntelligentType(quint64 devId, const QJsonObject &alarm, short channel)
{
    const int kind = intelligentAlarmKind(alarm.value(QStringLiteral("int_subtype")).toString());
    if (kind < 0)
        return;
    storePending(devId, channel, kind, alarm.value(QStringLiteral("alarm_val")).toBool(true) ? 1 : 0);
}

void YdAlarmHandling::parseHttpAlarm(quint64 devId, const QByteArray &json)
{
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &err);
    if (err.error != QJsonParseError::NoError)
        return;
    const QJsonObject root = doc.object();
    if (root.value(QStringLiteral("result")).toString() != QLatin1String("success")) {
        qDebug() << "eventcheck fail:" << root.value(QStringLiteral("reason")).toString();
        return;
    }
    const QJsonObject data = root.value(QStringLiteral("data")).toObject();

    if (present(data, "http_check_update"))
        emit processFinished(devId, MsgCheckUpdate, data.value(QStringLiteral("http_check_update")).toObject());
    if (present(data, "logInfo")) {
        const QJsonValue log = data.value(QStringLiteral("logInfo"));
        if (log.isObject()) {
            emit processFinished(devId, MsgLogInfo, data);
            qInfo() << "--------------Object" << data;
        } else if (log.isArray()) {
            for (const QJsonValue &e : log.toArray())
                emit processFinished(devId, MsgLogInfo, QJsonObject{{QStringLiteral("logInfo"), e}});
            qInfo() << "--------------Array" << data;
        }
    }
    if (present(data, "error_code") && present(data, "type")) {
        QJsonObject e;
        e.insert(QStringLiteral("error_code"), data.value(QStringLiteral("error_code")));
        const QJsonValue reason = data.value(QStringLiteral("reason"));
        e.insert(QStringLiteral("reason"), reason.isUndefined() ? QJsonValue() : reason);
        e.insert(QStringLiteral("type"), data.value(QStringLiteral("type")));
        emit processFinished(devId, MsgDeviceError, e);
    }
    if (present(data, "ai_snap_picture"))
        emit processFinished(devId, MsgAiSnapPicture, data.value(QStringLiteral("ai_snap_picture")).toObject());
    if (present(data, "autoOpenPreview"))
        emit processFinished(devId, MsgAutoOpenPreview,
                             QJsonObject{{QStringLiteral("autoOpenPreview"),
                                          data.value(QStringLiteral("autoOpenPreview")).toBool(false)}});

    QJsonArray abilities;
    bool statusChanged = false;
    bool diskSeen = false;
    static const struct {
        const char *key;
        int kind;
    } boolAlarms[] = {{"motion_alarm", KindMotion}, {"pedestrian_alarm", KindPedestrian}, {"io_alarm", KindIo},
                      {"pir_alarm", KindPir}, {"videoloss", KindVideoLoss}};

    for (const QJsonValue &ev : data.value(QStringLiteral("alarm_list")).toArray()) {
        const QJsonObject entry = ev.toObject();
        if (!diskSeen && present(entry, "system_alarm")) {
            diskSeen = true;
            const QJsonArray sys = entry.value(QStringLiteral("system_alarm")).toArray();
            const QJsonObject first = sys.isEmpty() ? QJsonObject() : sys.at(0).toObject();
            if (present(first, "hdd") || present(first, "ndHdd")) {
                QJsonObject disk = first.value(QStringLiteral("hdd")).toObject();
                if (disk.isEmpty())
                    disk = first.value(QStringLiteral("ndHdd")).toObject();
                emit processFinished(devId, MsgDiskState, disk);
                const QString t = disk.value(QStringLiteral("hdd_alarm_type")).toString();
                if (t.contains(QLatin1String("error"), Qt::CaseInsensitive))
                    storePending(devId, 0, KindDisk, 1);
                else if (t.contains(QLatin1String("ok"), Qt::CaseInsensitive) ||
                         t.contains(QLatin1String("yes"), Qt::CaseInsensitive))
                    storePending(devId, 0, KindDisk, 0);
            }
        }
        for (const QJsonValue &cv : entry.value(QStringLiteral("channel_alarm")).toArray()) {
            if (cv.isNull())
                continue;
            const QJsonObject ch = cv.toObject();
            const int ci = channelIndex(devId, ch.value(QStringLiteral("channel")).toString());
            if (ci < 0)
                continue;
            QString status;
            if (present(ch, "camera_connect_status")) {
                const QJsonObject ccs = ch.value(QStringLiteral("camera_connect_status")).toObject();
                if (present(ccs, "connect_status")) {
                    status = ccs.value(QStringLiteral("connect_status")).toString();
                    const qint8 h = channelConnectStatus(status);
                    AlarmDeviceRegistration &reg = m_registrations[devId];
                    if (ci < reg.channelStatus.size() && reg.channelStatus[ci] != h) {
                        reg.channelStatus[ci] = h;
                        statusChanged = true;
                    }
                }
                QJsonObject ability;
                const QJsonArray a = ccs.value(QStringLiteral("ability")).toArray();
                if (!a.isEmpty())
                    ability.insert(QStringLiteral("ability"), a);
                const QJsonArray ia = ccs.value(QStringLiteral("intelligent_ability")).toArray();
                if (!ia.isEmpty())
                    ability.insert(QStringLiteral("intelligent_ability"), ia);
                if (present(ch, "hide_instant_playback"))
                    ability.insert(QStringLiteral("hide_instant_playback"),
                                   ch.value(QStringLiteral("hide_instant_playback")).toBool(false));
                if (present(ch, "abilityEx"))
                    ability.insert(QStringLiteral("abilityEx"), ch.value(QStringLiteral("abilityEx")).toObject());
                if (!ability.isEmpty()) {
                    ability.insert(QStringLiteral("channel"), ci);
                    abilities.append(ability);
                }
            }
            if (present(ch, "record_flag")) {
                const QJsonObject rf = ch.value(QStringLiteral("record_flag")).toObject();
                const QString r = rf.value(QStringLiteral("r")).toString();
                storePending(devId, ci, KindRecord, (r == QLatin1String("SR") || r == QLatin1String("MR")) ? 1 : 0);
            }
            for (const auto &b : boolAlarms)
                if (present(ch, b.key))
                    storePending(devId, ci, b.kind, ch.value(QLatin1String(b.key)).toBool(false) ? 1 : 0);
            // A channel without a camera never reports video loss.
            if (status.compare(QLatin1String("NotConfigured"), Qt::CaseInsensitive) == 0)
                m_deviceStates[devId].pending.remove(ChannelAlarmKey(qint16(ci), qint16(KindVideoLoss)));
            for (const QJsonValue &iv : ch.value(QStringLiteral("alarm_state")).toArray())
                parseIntelligentType(devId, iv.toObject(), short(ci));
            if (present(ch, "int_alarm"))
                parseIntelligentType(devId, ch.value(QStringLiteral("int_alarm")).toObject(), short(ci));
        }
    }
    emitDeviceAlarms(devId);
    if (!abilities.isEmpty())
        emit processFinished(devId, MsgChannelAbility, QJsonObject{{QStringLiteral("channel ability"), abilities}});
    if (statusChanged) {
        QJsonArray list;
        for (qint8 s : m_registrations.value(devId).channelStatus)
            list.append(QJsonObject{{QStringLiteral("online"), int(s)}});
        emit processFinished(devId, MsgChannelStatus, QJsonObject{{QStringLiteral("channel status"), list}});
    }
}

void installAlarmHandling(bool install)
{
    static DeviceLayerSeam seam;
    // Made here, on the installing (GUI) thread, not by the first SDK
    // callback: its drain timer belongs to the thread that makes it.
    if (install)
        YdAlarmHandling::instance();
    yd_dev_set_alarm_handling(install ? &seam : nullptr);
}
