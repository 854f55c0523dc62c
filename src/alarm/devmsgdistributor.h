#pragma once
// The GUI-thread hub between the alarm handling and the live alarm list: it
// hands each message of the alarm worker to its device record, and feeds the
// alarm entries the records make to the list in batches of 50 every 500 ms,
// writing the alarm-log statements of a batch in one job.
//
// A device's entries are delivered in the order they came, so an alarm's
// end never reaches the list before its start. In a storm the cache holds at
// most 5000 entries; what it sheds still gets its alarm-log row, and is
// counted and reported.

#include "alarm_modelitem.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <deque>
#include <functional>
#include <optional>

class DeviceIteminfo;
class devBase;

// What the distributor needs of the device list, the live cells, the alarm
// list and the alarm log. The program installs them; unset ones do nothing.
struct DistributorHooks {
    // Hands a worker message to the device record of `devId` (or the
    // device-login record); false when there is none.
    std::function<bool(quint64 devId, int type, const QJsonObject &json)> deliver;
    // The live cells showing (device, channel) learn of its video loss.
    std::function<void(DeviceIteminfo *device, int channel, bool lost)> videoLost;
    // The alarm list takes one entry; an alarm-log statement may come back.
    std::function<AlarmLogStatement(DeviceIteminfo *device, const AlarmCacheEntry &entry)> addAlarm;
    // The alarm list takes one device-log entry.
    std::function<void(DeviceIteminfo *device, const AlarmCacheEntry &entry)> addJsonAlarm;
    // The alarm-log statement of an entry the list never sees.
    std::function<AlarmLogStatement(DeviceIteminfo *device, const AlarmCacheEntry &entry)> logStatement;
    // Writes statements, in order, as one job on the "Alarm" connection.
    std::function<void(const QList<AlarmLogStatement> &statements)> writeLog;
    // Customer edition: only some kinds are listed.
    std::function<bool()> customerEdition;
    std::function<bool()> deviceLoginMode;
};

class DevMsgDistributor : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxCached = 5000;
    static constexpr int kBatch = 50;
    static constexpr int kIntervalMs = 500;

    explicit DevMsgDistributor(QObject *parent = nullptr);

    DistributorHooks &hooks() { return m_hooks; }

    void pushAlarm(DeviceIteminfo *record, int kind, int channel, int state, const QDateTime &time);
    void pushJsonAlarm(DeviceIteminfo *record, int channel, const QJsonObject &json, int kind);
    void pushLogInfo(DeviceIteminfo *record, const QJsonObject &json);
    void removeDevice(DeviceIteminfo *record);
    void setVideoLost(DeviceIteminfo *record, int channel, bool lost);

    // The sound switch and an audio output; the outputs are looked up on the
    // first ask (their enumeration is slow), not while the program starts.
    bool canPlaySound() const;
    void setSoundEnabled(bool on) { m_soundOn = on; }
    void setPopupEnabled(bool on) { m_popupOn = on; }
    bool popupEnabled() const { return m_popupOn; }
    void setNoAudioOutput(bool none) { m_noAudioOutput = none; }
    // Whether the machine has no audio output; the system's device list
    // unless replaced (tests count the look-ups). Null restores the default.
    static void setAudioOutputProbe(std::function<bool()> noOutput);
    void stopCacheTimer();
    // Opens or closes the sound of a video session of `device`; keeps no state.
    void switchSound(devBase *device, void *session, bool on);

    int cachedCount() const { return int(m_cache.size()); }
    // Entries shed because the cache was full, since start.
    quint64 shedCount() const { return m_shed; }
    const QTimer *cacheTimer() const { return m_cacheTimer; }

signals:
    void closeSoundRequest();

public slots:
    void processAlarmCache();
    void disturbuteAlarm(quint64 devID, int type, QJsonObject json);

private:
    struct Cached {
        DeviceIteminfo *record;
        AlarmCacheEntry entry;
    };
    void enqueue(DeviceIteminfo *record, const AlarmCacheEntry &entry);
    // Makes the alarm-log rows of the shed entries `match` takes, in the
    // order they came, ready for the next write.
    void logShedEntries(const std::function<bool(const Cached &)> &match);

    QPointer<QTimer> m_cacheTimer;
    std::deque<Cached> m_cache;
    DistributorHooks m_hooks;
    bool m_soundOn = false;
    mutable std::optional<bool> m_noAudioOutput;
    bool m_popupOn = false;
    quint64 m_shed = 0;
    quint64 m_shedReported = 0;
    std::deque<Cached> m_shedEntries; // shed, their rows not yet made
    QList<AlarmLogStatement> m_shedStatements;
};
