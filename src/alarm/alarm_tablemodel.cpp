#include "alarm_tablemodel.h"
#include "thread_handover.h"

#include <QSet>

#include "date_text.h"
#include "device_login_mode.h"
#include "language_text.h"
#include "yd_clock.h"
#include "ydalarmeventmodel.h"
#include "ydalarmkinds.h"
#include "ydchannelalarmconfig.h"
#include "ydchanneldata.h"
#include "yddevregistry.h"
#include "yddiskworkthread.h"

#include <QDebug>
#include <QJsonDocument>
#include <QLocale>
#include <QMutexLocker>
#include <QPointer>
#include <QSemaphore>

#include <atomic>

namespace {

std::atomic<alarm_tablemodel *> g_alarmList{nullptr};
std::atomic<bool> g_alarmListGone{false};

template <typename F, typename... A>
auto hook(const F &f, A &&...a) -> decltype(f(std::forward<A>(a)...))
{
    using R = decltype(f(std::forward<A>(a)...));
    if (!f)
        return R();
    return f(std::forward<A>(a)...);
}

quint8 kindEntry(const QVector<quint8> &list, int kind)
{
    return kind >= 0 && kind < list.size() ? list.at(kind) : 0;
}

} // namespace

alarm_tablemodel *alarm_tablemodel::instance()
{
    if (g_alarmListGone)
        return nullptr;
    alarm_tablemodel *m = g_alarmList.load();
    if (!m) {
        m = new alarm_tablemodel;
        g_alarmList = m;
    }
    return m;
}

alarm_tablemodel *alarm_tablemodel::existing()
{
    return g_alarmList.load();
}

void alarm_tablemodel::destroyInstance()
{
    delete g_alarmList.exchange(nullptr);
    g_alarmListGone = true;
}

alarm_tablemodel::alarm_tablemodel(QObject *parent)
    : QObject(parent)
    , m_eventModel(new YdAlarmEventModel(this))
    , m_kindFilter{0, 1, 2, 4, 9, 3, 13, 8, 15, 16, 48, 17}
    , m_levelFilter{0, 1, 2, 3}
    , m_worker(new ydDiskWorkThreadWrap(this))
{
    m_worker->startWork(0, nullptr, false);
    m_soundTimer.setInterval(kSoundTickMs);
    connect(&m_soundTimer, &QTimer::timeout, this, &alarm_tablemodel::soundTick);
    m_tickTimer.setInterval(kTickMs);
    connect(&m_tickTimer, &QTimer::timeout, this, &alarm_tablemodel::checkTimers);
}

alarm_tablemodel::~alarm_tablemodel()
{
    dropCaptureJobsOf([](const AlarmCaptureRequest &) { return true; });
    m_worker->exitThread();
    for (auto &kv : m_sessions)
        if (kv.second.streamHandle)
            hook(m_hooks.closeAlarmStream, kv.first, kv.second.streamHandle);
    m_sessions.clear();
    m_eventModel->clearItems();
    qDeleteAll(m_rows);
    m_rows.clear();
    if (g_alarmList == this)
        g_alarmList = nullptr;
}

qint64 alarm_tablemodel::nowMs() const
{
    return yd::Clock::instance().monotonicMs();
}

alarm_modelitem *alarm_tablemodel::rowById(quint64 id) const
{
    for (alarm_modelitem *r : m_rows)
        if (r->id == id)
            return r;
    return nullptr;
}

bool alarm_tablemodel::passesFilters(const alarm_modelitem *row) const
{
    return m_kindFilter.contains(row->kindGroup()) && m_levelFilter.contains(row->level);
}

QString alarm_tablemodel::soundSettingKey(int kind)
{
    static const QHash<int, const char *> keys{
        {0, "motiondetection"},       {1, "alarminput"},        {2, "videoexception"}, {5, "pidexception"},
        {6, "lcdexception"},          {7, "sodexception"},      {8, "pirexception"},   {9, "vtrexception"},
        {10, "pdexception"},          {11, "fdexception"},      {12, "ccexception"},   {14, "sdexception"},
        {16, "persondetection"},      {17, "offlineexception"}, {18, "pvdexception"},  {19, "cdexception"},
        {20, "qdexception"},          {21, "lpdexception"},     {22, "rsdexception"},  {23, "adexception"},
        {42, "sensorexception"},      {43, "intrusion"},        {44, "regionentrance"}, {45, "regionexiting"},
        {46, "firedetectexception"},  {47, "measureexception"},
    };
    return QStringLiteral("sound/") + QLatin1String(keys.value(kind, "motiondetection"));
}

QString alarm_tablemodel::mailBody(const alarm_modelitem *row)
{
    const QString end = QStringLiteral(" \r\n");
    const bool deviceLevel =
        row->kind == yd_alarm::KindDisk || row->kind == yd_alarm::KindDeviceLog || row->kind == yd_alarm::KindConnectionLost;
    const QString place = deviceLevel ? row->deviceName : row->deviceName + QLatin1Char(' ') + row->channelName;
    return languageText(12) + QStringLiteral(": ") + row->alarmKindText() + end + languageText(11) +
           QStringLiteral(": ") + formatDateTime(row->time, QStringLiteral("yyyy-MM-dd hh:mm:ss")) +
           end + languageText(10) + QStringLiteral(": ") + place + end;
}

AlarmLogStatement alarm_tablemodel::addAlarm(DeviceIteminfo *device, const AlarmCacheEntry &entry)
{
    AlarmLogStatement out;
    const QList<ydChannelData *> channels = hook(m_hooks.channelsForAlarm, device, entry.channel);
    for (ydChannelData *channel : channels) {
        if (!channel)
            continue;
        auto *row = new alarm_modelitem(device, entry, channel);
        if (!row->valid) {
            delete row;
            continue;
        }
        if (entry.state == 1)
            hook(m_hooks.speakerAlarm, channel, entry.kind);
        hook(m_hooks.channelState, channel, entry.kind, entry.state);

        QDateTime startTime;
        if (m_hooks.deviceAlarmRecordFlag) {
            const QPair<quint64, int> key(DeviceLoginMode != 0 ? quint64(channel->channelIndex()) : channel->id(),
                                          int(quint16(entry.kind)));
            if (entry.state != 0)
                m_alarmStartTimes.insert(key, entry.time);
            else
                startTime = m_alarmStartTimes.take(key);
        }
        if (out.isEmpty())
            out = row->logStatement;

        YdChannelAlarmConfig *config = hook(m_hooks.linkageOf, channel);
        if (!m_startupDone && hook(m_hooks.splashHidden))
            m_startupDone = true;
        if (DeviceLoginMode != 0)
            queueSound(row, row->state == 1);
        if (config) {
            // An unchecked kind drops this channel's row only: another
            // channel of the same alarm has its own marks.
            if (m_hooks.alarmKindCheckFlag && kindEntry(config->Checkbox, entry.kind) == 0) {
                delete row;
                continue;
            }
            row->level = kindEntry(config->AlarmLevel, entry.kind);
            const bool armed = m_hooks.isArmedNow ? m_hooks.isArmedNow(config, entry.kind) : config->isArmedNow(entry.kind);
            if (row->state == 1) {
                Session &s = m_sessions[channel];
                if (armed) {
                    if (config->TriggerRecord.has(entry.kind) &&
                        (!m_hooks.deviceAlarmRecordFlag || !hook(m_hooks.deviceRecordsChannel, channel)) &&
                        !hook(m_hooks.recordBlocked))
                        startAlarmRecord(channel, s, row, device);
                    if (config->TriggerCapture.has(entry.kind) && !hook(m_hooks.captureBlocked))
                        queueCapture(channel, s, row);
                    // No pop-up over the start-up; the alarm itself, whose
                    // recording and snapshot have begun, is still listed.
                    if (config->TriggerPopup.has(entry.kind) && hook(m_hooks.popupMode) != 0 && m_startupDone) {
                        const bool ai = m_hooks.aiPopupDetailsFlag &&
                                        (entry.kind == yd_alarm::KindPlate || entry.kind == yd_alarm::KindFace);
                        showPopup(channel, s, row, ai ? entry.json : QJsonObject());
                    }
                    if (config->TriggerSound.has(entry.kind))
                        queueSound(row, true);
                    if (config->TriggerEmail.has(entry.kind))
                        sendMail(row);
                }
            } else {
                if (armed && config->TriggerRecord.has(entry.kind) && m_hooks.deviceAlarmRecordFlag &&
                    hook(m_hooks.deviceRecordsChannel, channel))
                    hook(m_hooks.downloadPeriod, channel, startTime.isValid() ? startTime.addSecs(-10) : QDateTime(),
                         row->time, row);
                // The end takes back the start's sound whatever the schedule
                // says now: a schedule that closed while the alarm was on
                // must not leave its sound queued or playing.
                if (config->TriggerSound.has(entry.kind))
                    queueSound(row, false);
            }
        }
        listRow(row);
        if (hook(m_hooks.onMap, channel))
            emit sendAlarmInfoForEmap(row, channel->id());
    }
    return out;
}

void alarm_tablemodel::addCurDevJsonAlarm(DeviceIteminfo *device, const AlarmCacheEntry &entry)
{
    if (!device)
        return;
    const QList<ydChannelData *> channels = hook(m_hooks.channelsForAlarm, device, entry.channel);
    for (ydChannelData *channel : channels) {
        if (!channel)
            continue;
        auto *row = new alarm_modelitem(device, entry, channel);
        if (!row->valid) {
            delete row;
            continue;
        }
        listRow(row);
    }
}

void alarm_tablemodel::listRow(alarm_modelitem *row)
{
    m_rows.prepend(row);
    row->listed = true;
    if (!passesFilters(row))
        return;
    if (alarm_modelitem *out = m_eventModel->addItem(row)) {
        // Snapshot jobs hold the row's id, never the row: it can go at once,
        // and its waiting snapshot is not taken.
        const quint64 id = out->id;
        dropCaptureJobsOf([id](const AlarmCaptureRequest &j) { return j.rowId == id; });
        m_rows.removeOne(out);
        delete out;
    }
}

void alarm_tablemodel::startAlarmRecord(ydChannelData *channel, Session &s, alarm_modelitem *row,
                                        DeviceIteminfo *device)
{
    if (s.recordPath.isEmpty() && !s.streamHandle) {
        QJsonObject o;
        o.insert(QStringLiteral("channel"), channel->channelIndex());
        static const char *const streams[] = {"main stream", "sub stream", "mobile stream"};
        const int st = int(channel->row.StreamType);
        o.insert(QStringLiteral("stream type"), st >= 0 && st <= 2 ? QString::fromLatin1(streams[st]) : QString());
        o.insert(QStringLiteral("auto connect"), true);
        void *handle = hook(m_hooks.openAlarmStream, channel, QJsonDocument(o).toJson(QJsonDocument::Compact));
        if (!handle)
            return;
        QString path = hook(m_hooks.recordPath, yd::Clock::instance().now(), channel);
        QJsonObject r;
        r.insert(QStringLiteral("file name"), path);
        r.insert(QStringLiteral("picture name"), path.left(path.lastIndexOf(QLatin1Char('.'))) + QStringLiteral(".png"));
        r.insert(QStringLiteral("max single file size"), m_hooks.maxRecordFileSizeMb ? m_hooks.maxRecordFileSizeMb() : 0);
        const int result = m_hooks.startLocalRecord
                               ? m_hooks.startLocalRecord(channel, handle, QJsonDocument(r).toJson(QJsonDocument::Compact))
                               : -1;
        if (result < 0 || path.isEmpty()) {
            hook(m_hooks.failureToast, languageText(7));
            path.clear();
        }
        s.streamHandle = handle;
        s.recordPath = path;
        if (!path.isEmpty())
            hook(m_hooks.beginAlarmRecord, channel, device, path, row->kind, yd::Clock::instance().now());
    }
    if (!s.recording) {
        s.recording = true;
        s.recordStartMs = nowMs();
        m_tickTimer.start();
    }
    row->recordPath = s.recordPath;
    row->recordLinked = true;
    if (s.recordPath.isEmpty())
        row->recordEnded = true;
}

void alarm_tablemodel::stopRecord(ydChannelData *channel, Session &s)
{
    if (hook(m_hooks.hasDeviceObject, channel)) {
        if (!s.recordPath.isEmpty())
            hook(m_hooks.endAlarmRecord, channel);
        if (s.streamHandle)
            hook(m_hooks.closeAlarmStream, channel, s.streamHandle);
    }
    s.recording = false;
    s.recordPath.clear();
    s.streamHandle = nullptr;
}

void alarm_tablemodel::checkTimers()
{
    const qint64 now = nowMs();
    bool anyRunning = false;
    for (auto &kv : m_sessions) {
        Session &s = kv.second;
        if (s.recording && now - s.recordStartMs >= kRecordMs)
            stopRecord(kv.first, s);
        if (s.popupHeld && now - s.popupStartMs >= s.popupHoldMs)
            s.popupHeld = false;
        anyRunning = anyRunning || s.recording || s.popupHeld;
    }
    if (!anyRunning)
        m_tickTimer.stop();
}

void alarm_tablemodel::queueCapture(ydChannelData *channel, Session &s, alarm_modelitem *row)
{
    row->captureLinked = true;
    const QDateTime now = yd::Clock::instance().now();
    s.capturePath = hook(m_hooks.capturePath, now, channel, row->kind);
    row->capturePath = hook(m_hooks.capturePath, yd::Clock::instance().now(), channel, row->kind);
    AlarmCaptureRequest job;
    job.rowId = row->id;
    job.channelId = channel->id();
    job.deviceId = channel->deviceId();
    job.channelIndex = channel->channelIndex();
    job.kind = row->kind;
    job.path = row->capturePath;
    job.device = hook(m_hooks.deviceObjectOf, channel);
    job.deviceSerial = yd_dev_serial(job.device);
    {
        std::lock_guard<std::mutex> lock(m_captureMutex);
        m_captureJobs.append(job);
    }
    m_worker->postWork([this] { runCaptureJobs(); });
}

// Worker thread: takes the waiting jobs one at a time; the device call runs
// without the lock so the GUI thread can queue or drop jobs meanwhile.
void alarm_tablemodel::runCaptureJobs()
{
    for (;;) {
        AlarmCaptureRequest job;
        {
            std::lock_guard<std::mutex> lock(m_captureMutex);
            if (m_captureJobs.isEmpty())
                return;
            job = m_captureJobs.takeFirst();
        }
        QJsonObject o;
        o.insert(QStringLiteral("picture name"), job.path);
        o.insert(QStringLiteral("channel"), job.channelIndex);
        QString path = job.path;
        const QByteArray json = QJsonDocument(o).toJson(QJsonDocument::Compact);
        int result = -1;
        if (m_hooks.captureFromDevice) {
            // The device object may have been logged out since the job was
            // queued, and its destruction on the device worker thread does
            // not wait for this one: reach it only while it is registered.
            if (!job.device)
                result = m_hooks.captureFromDevice(nullptr, job, json);
            else
                yd_dev_use(job.device, job.deviceSerial,
                           [&](devBase *d) { result = m_hooks.captureFromDevice(d, job, json); });
        }
        if (result < 0)
            path.clear();
        else
            hook(m_hooks.markCaptureDay, job);
        zez::runOnAppThread(this, [this, id = job.rowId, path] { onCaptureFinished(id, path); });
    }
}

void alarm_tablemodel::onCaptureFinished(quint64 rowId, const QString &path)
{
    alarm_modelitem *row = rowById(rowId);
    if (!row)
        return; // pushed out or cleared meanwhile
    row->capturePath = path;
    refreshRows();
    emit captureDone(rowId, path);
}

void alarm_tablemodel::dropCaptureJobsOf(const std::function<bool(const AlarmCaptureRequest &)> &match)
{
    std::lock_guard<std::mutex> lock(m_captureMutex);
    for (int i = m_captureJobs.size() - 1; i >= 0; --i)
        if (match(m_captureJobs.at(i)))
            m_captureJobs.removeAt(i);
}

int alarm_tablemodel::waitingCaptureJobs() const
{
    std::lock_guard<std::mutex> lock(m_captureMutex);
    return m_captureJobs.size();
}

void alarm_tablemodel::waitForWorker()
{
    if (!m_worker->isRunning())
        return;
    QSemaphore done;
    m_worker->postWork([&done] { done.release(); });
    done.acquire();
}

void alarm_tablemodel::showPopup(ydChannelData *channel, Session &s, alarm_modelitem *row, const QJsonObject &json)
{
    if (hook(m_hooks.popupMode) == 2) {
        if (row->kind != yd_alarm::KindVideoLoss && row->kind != yd_alarm::KindConnectionLost)
            hook(m_hooks.showFullScreen, channel);
    } else {
        hook(m_hooks.showPopup, channel, row, json);
    }
    if (!s.popupHeld) {
        s.popupHeld = true;
        s.popupStartMs = nowMs();
        s.popupHoldMs = m_hooks.longPopupHoldFlag ? kLongPopupHoldMs : kPopupHoldMs;
        m_tickTimer.start();
    }
}

void alarm_tablemodel::queueSound(alarm_modelitem *row, bool start)
{
    if (start) {
        if (m_currentSound && m_currentSound->kind == row->kind)
            return;
        for (const auto &e : m_soundQueue)
            if (e->kind == row->kind)
                return;
        if (!hook(m_hooks.soundOn))
            return;
        auto e = std::make_shared<SoundEntry>();
        e->kind = row->kind;
        e->channel = row->channel;
        e->sound = hook(m_hooks.makeSound, soundSettingKey(row->kind));
        m_soundQueue.append(e);
        if (!m_currentSound)
            playNextSound();
        return;
    }
    if (m_currentSound && m_currentSound->kind == row->kind && m_currentSound->channel == row->channel) {
        m_currentSound.reset();
        playNextSound();
        return;
    }
    for (int i = 0; i < m_soundQueue.size(); ++i) {
        if (m_soundQueue.at(i)->kind == row->kind && m_soundQueue.at(i)->channel == row->channel) {
            m_soundQueue.removeAt(i);
            return;
        }
    }
}

void alarm_tablemodel::playNextSound()
{
    if (m_soundQueue.isEmpty()) {
        m_soundTimer.stop();
        return;
    }
    m_currentSound = m_soundQueue.takeFirst();
    if (m_currentSound->sound) {
        if (hook(m_hooks.soundOn))
            m_currentSound->sound->play();
        m_soundTimer.start();
    }
}

void alarm_tablemodel::soundTick()
{
    if (!m_currentSound)
        return;
    if (m_currentSound->sound && !m_currentSound->sound->isFinished() && hook(m_hooks.soundOn))
        return;
    m_currentSound.reset();
    playNextSound();
}

void alarm_tablemodel::sendMail(const alarm_modelitem *row)
{
    hook(m_hooks.sendMail, languageText(4), mailBody(row));
}

void alarm_tablemodel::releaseChannelAlarm(ydChannelData *channel)
{
    auto it = m_sessions.find(channel);
    if (it == m_sessions.end())
        return;
    Session &s = it->second;
    if (hook(m_hooks.hasDeviceObject, channel)) {
        // A released alarm closes its record-index row like an ended one.
        if (!s.recordPath.isEmpty())
            hook(m_hooks.endAlarmRecord, channel);
        if (s.streamHandle)
            hook(m_hooks.closeAlarmStream, channel, s.streamHandle);
    }
    hook(m_hooks.removePopupChannel, channel);
    m_sessions.erase(it);
    for (auto &e : m_soundQueue)
        if (e->channel == channel)
            e->channel = nullptr;
    if (m_currentSound && m_currentSound->channel == channel)
        m_currentSound->channel = nullptr;
}

void alarm_tablemodel::removeChannel(ydChannelData *channel)
{
    releaseChannelAlarm(channel);
    const quint64 id = channel ? channel->id() : 0;
    dropCaptureJobsOf([id](const AlarmCaptureRequest &j) { return j.channelId == id; });
    // Rows keep their texts; the channel pointer must not outlive the channel.
    for (alarm_modelitem *r : m_rows)
        if (r->channel == channel)
            r->channel = nullptr;
}

void alarm_tablemodel::removeDevice(DeviceIteminfo *device, const std::function<bool(ydChannelData *)> &ofDevice)
{
    if (!device || !ofDevice)
        return;
    // A logout: the device object goes right after this, so its recordings
    // and streams end now, through it. The channels stay (and so do the rows
    // that name them).
    QList<ydChannelData *> channels;
    for (auto &kv : m_sessions)
        if (ofDevice(kv.first))
            channels.append(kv.first);
    QSet<quint64> ids;
    for (ydChannelData *c : channels) {
        ids.insert(c->id());
        releaseChannelAlarm(c);
    }
    dropCaptureJobsOf([&ids](const AlarmCaptureRequest &j) { return ids.contains(j.channelId); });
    hook(m_hooks.dropDownloadsOfDevice, device);
}

void alarm_tablemodel::clearAll()
{
    dropCaptureJobsOf([](const AlarmCaptureRequest &) { return true; });
    m_eventModel->clearItems();
    qDeleteAll(m_rows);
    m_rows.clear();
    applyFilters();
    emit clearAllAlarmForEmap();
}

void alarm_tablemodel::setFilters(const QVector<int> &kindGroups, const QVector<int> &levels)
{
    m_kindFilter = kindGroups;
    m_kindFilter << 3 << 13 << 15 << 17;
    m_levelFilter = levels;
    applyFilters();
}

void alarm_tablemodel::setSensorAlarmProfile(bool on)
{
    constexpr int kSensorGroup = 42;
    if (on == m_kindFilter.contains(kSensorGroup))
        return;
    if (on)
        m_kindFilter << kSensorGroup;
    else
        m_kindFilter.removeAll(kSensorGroup);
    applyFilters();
}

void alarm_tablemodel::applyFilters()
{
    m_eventModel->clearItems();
    while (m_rows.size() > kMaxRows) {
        const quint64 id = m_rows.last()->id;
        dropCaptureJobsOf([id](const AlarmCaptureRequest &j) { return j.rowId == id; });
        delete m_rows.takeLast();
    }
    QList<alarm_modelitem *> shown;
    for (alarm_modelitem *r : m_rows)
        if (passesFilters(r))
            shown.append(r);
    m_eventModel->setItems(shown);
}

void alarm_tablemodel::refreshRows()
{
    applyFilters();
    emit SetTableColumnWidth();
}

void alarm_tablemodel::addProcessRecord(quint64 rowId, const AlarmProcessRecord &record)
{
    if (alarm_modelitem *r = rowById(rowId)) {
        r->addProcessRecord(record);
        emit updateProcessReq(rowId);
    }
}

void alarm_tablemodel::stopWork()
{
    emit m_worker->stopWorkSig();
}

bool alarm_tablemodel::workerRunning() const
{
    return m_worker->isRunning();
}

bool alarm_tablemodel::isRecording(ydChannelData *channel) const
{
    auto it = m_sessions.find(channel);
    return it != m_sessions.end() && it->second.recording;
}

bool alarm_tablemodel::hasSession(ydChannelData *channel) const
{
    return m_sessions.count(channel) != 0;
}

bool alarm_tablemodel::popupHeld(ydChannelData *channel) const
{
    auto it = m_sessions.find(channel);
    return it != m_sessions.end() && it->second.popupHeld;
}
