/*
 * Queues the alarm entries that device records push and hands them on in timed batches, so a push
 * costs little more than one append. The push methods build an entry and meet in enqueue, which
 * puts it in the bounded cache or, when that is full, among the shed entries, which get a log row
 * but do not reach the live list. processAlarmCache serves both at every tick and passes the
 * collected statements to the log hook in one call. Queued entries hold bare record pointers, so
 * removeDevice has to run before a record is destroyed.
 */
#include "devmsgdistributor.h"

#include "devbase.h"
#include "yd_clock.h"
#include "ydalarmhandling.h"
#include "ydalarmkinds.h"

#include <QAudioDeviceInfo>
#include <QDebug>

namespace {

std::function<bool()> &audioOutputProbe()
{
    static std::function<bool()> probe;
    return probe;
}

bool editionKeepsKind(int kind)
{
    static const int kinds[] = {0, 5, 6, 7, 8, 10, 11, 12, 16, 18, 31, 32, 35, 42};
    for (int k : kinds)
        if (k == kind)
            return true;
    return false;
}

} // namespace

DevMsgDistributor::DevMsgDistributor(QObject *parent)
    : QObject(parent)
{
    m_cacheTimer = new QTimer(this);
    connect(m_cacheTimer, &QTimer::timeout, this, &DevMsgDistributor::processAlarmCache);
    m_cacheTimer->start(kIntervalMs);
    if (YdAlarmHandling *h = YdAlarmHandling::instance())
        connect(h, &YdAlarmHandling::processFinished, this, &DevMsgDistributor::disturbuteAlarm);
}

bool DevMsgDistributor::canPlaySound() const
{
    if (!m_soundOn)
        return false;
    // The answer is looked up once per object and then kept, so a later change of the probe or of
    // the machine's outputs has no effect until setNoAudioOutput overwrites it.
    if (!m_noAudioOutput) {
        const std::function<bool()> &probe = audioOutputProbe();
        m_noAudioOutput = probe ? probe() : QAudioDeviceInfo::availableDevices(QAudio::AudioOutput).isEmpty();
    }
    return !*m_noAudioOutput;
}

void DevMsgDistributor::setAudioOutputProbe(std::function<bool()> noOutput)
{
    audioOutputProbe() = std::move(noOutput);
}

void DevMsgDistributor::disturbuteAlarm(quint64 devID, int type, QJsonObject json)
{
    if (m_hooks.deliver)
        m_hooks.deliver(devID, type, json);
}

void DevMsgDistributor::enqueue(DeviceIteminfo *record, const AlarmCacheEntry &entry)
{
    if (int(m_cache.size()) < kMaxCached) {
        m_cache.push_back({record, entry});
        return;
    }
    // The list cannot take it in time, but the log keeps every start and
    // end: its row goes with the next batch's write. The row is made at that
    // tick, not here: a storm's messages come in bursts, and making a second's
    // rows while one burst is handed over would stall the GUI thread.
    ++m_shed;
    // A device-log entry goes out through addJsonAlarm, which returns no statement, so a shed one
    // has no row to make and is just counted.
    if (entry.kind != yd_alarm::KindDeviceLog)
        m_shedEntries.push_back({record, entry});
}

void DevMsgDistributor::logShedEntries(const std::function<bool(const Cached &)> &match)
{
    // Entries that do not match are put back in their old order. A matched one is dropped even
    // when no logStatement hook is set.
    std::deque<Cached> kept;
    for (const Cached &c : m_shedEntries) {
        if (!match(c)) {
            kept.push_back(c);
            continue;
        }
        if (!m_hooks.logStatement)
            continue;
        const AlarmLogStatement s = m_hooks.logStatement(c.record, c.entry);
        if (!s.isEmpty())
            m_shedStatements.append(s);
    }
    m_shedEntries.swap(kept);
}

void DevMsgDistributor::pushAlarm(DeviceIteminfo *record, int kind, int channel, int state, const QDateTime &time)
{
    if (m_hooks.customerEdition && m_hooks.customerEdition()) {
        if (!editionKeepsKind(kind))
            return;
    } else if (kind == yd_alarm::KindVideoLoss) {
        // The cells learn of loss and recovery alike, but a recovery is not listed: state 1 marks
        // the cell and queues an entry, state 0 clears the mark and ends here.
        setVideoLost(record, channel, state != 0);
        if (state == 0)
            return;
    } else if (kind == yd_alarm::KindConnectionLost && state == 0) {
        return;
    }
    AlarmCacheEntry e;
    e.kind = kind;
    e.channel = channel;
    e.state = state;
    e.time = time;
    enqueue(record, e);
}

void DevMsgDistributor::pushJsonAlarm(DeviceIteminfo *record, int channel, const QJsonObject &json, int kind)
{
    AlarmCacheEntry e;
    e.kind = kind;
    e.channel = channel;
    e.state = 1;
    e.time = yd::Clock::instance().now();
    e.json = json;
    enqueue(record, e);
}

void DevMsgDistributor::pushLogInfo(DeviceIteminfo *record, const QJsonObject &json)
{
    const QJsonValue log = json.value(QStringLiteral("logInfo"));
    if (log.isUndefined() || log.isNull())
        return;
    AlarmCacheEntry e;
    e.kind = yd_alarm::KindDeviceLog;
    e.channel = 0;
    e.state = 0;
    e.time = yd::Clock::instance().now();
    e.json = json;
    enqueue(record, e);
}

// The rows made here wait in m_shedStatements for the next tick, when the record is no longer
// needed to write them.
void DevMsgDistributor::removeDevice(DeviceIteminfo *record)
{
    // Its shed entries get their rows while the record still exists.
    logShedEntries([record](const Cached &c) { return c.record == record; });
    for (auto it = m_cache.begin(); it != m_cache.end();)
        it = it->record == record ? m_cache.erase(it) : it + 1;
}

void DevMsgDistributor::setVideoLost(DeviceIteminfo *record, int channel, bool lost)
{
    if (m_hooks.videoLost)
        m_hooks.videoLost(record, channel, lost);
}

void DevMsgDistributor::stopCacheTimer()
{
    // The QPointer turns null with the delete, so a second call does nothing and processAlarmCache
    // returns early from then on.
    if (m_cacheTimer) {
        m_cacheTimer->stop();
        delete m_cacheTimer.data();
    }
}

void DevMsgDistributor::switchSound(devBase *device, void *session, bool on)
{
    if (device)
        device->enableSound(session, on ? 1 : 0);
}

void DevMsgDistributor::processAlarmCache()
{
    if (!m_cacheTimer)
        return;
    logShedEntries([](const Cached &) { return true; });
    QList<AlarmLogStatement> statements;
    statements.swap(m_shedStatements);
    // With 50 entries every 500 ms the list takes 100 a second; a full cache of 5000 needs 100
    // ticks, about 50 seconds, to drain.
    for (int n = 0; n < kBatch && !m_cache.empty(); ++n) {
        // The entry is copied and popped before a hook runs, so a hook that pushes or removes
        // entries cannot invalidate it.
        const Cached c = m_cache.front();
        m_cache.pop_front();
        if (!c.record)
            continue;
        if (c.entry.kind == yd_alarm::KindDeviceLog) {
            if (m_hooks.addJsonAlarm)
                m_hooks.addJsonAlarm(c.record, c.entry);
        } else if (m_hooks.addAlarm) {
            const AlarmLogStatement s = m_hooks.addAlarm(c.record, c.entry);
            if (!s.isEmpty())
                statements.append(s);
        }
    }
    // With m_shed at 120 and m_shedReported at 100 this reports 20 new entries and 120 since
    // start, then stays quiet until more are shed.
    if (m_shed != m_shedReported) {
        qWarning() << "alarm storm: the live list shed" << m_shed - m_shedReported << "entries (" << m_shed
                   << "since start); their alarm-log rows are written";
        m_shedReported = m_shed;
    }
    const bool loginMode = m_hooks.deviceLoginMode && m_hooks.deviceLoginMode();
    if (!loginMode && !statements.isEmpty() && m_hooks.writeLog)
        m_hooks.writeLog(statements);
}
