#pragma once
// The process-wide collector of device alarm messages. SDK callback threads
// queue raw messages here and return at once; a worker thread of its own
// drains the queues once a second, decodes each message into per-channel
// alarm states, turns state changes into start and end reports, ends alarms
// that have been on for 90 s, and hands every result to the GUI thread
// through processFinished.

#include "ydalarmdecode.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QTimer>
#include <QVector>

#include <atomic>
#include <mutex>

class ydDiskWorkThreadWrap;

// (channel, kind), ordered by channel first.
using ChannelAlarmKey = QPair<qint16, qint16>;

struct DeviceAlarmStates {
    QMap<ChannelAlarmKey, int> pending;   // decoded since the last report
    QMap<ChannelAlarmKey, qint64> active; // started, not ended: start on the monotonic clock
};

struct RawAlarmMessage {
    quint64 devId = 0;
    int code = 0;
    QByteArray data;
};

struct FaceAlarmChange {
    quint64 devId = 0;
    qint16 kind = 0;
    qint16 channel = 0;
    qint8 state = 0;
};

class YdAlarmHandling : public QObject {
    Q_OBJECT
public:
    // Smallest binary messages of the two layouts.
    static constexpr int kSingleFormSize = yd_alarm::kSingleFormSize;
    static constexpr int kMaskFormSize = yd_alarm::kMaskFormSize;
    // Channels the mask form can name.
    static constexpr int kMaskFormChannels = yd_alarm::kMaskFormChannels;
    // A device reporting more channels than this is taken to have this many.
    static constexpr int kMaxChannels = 1024;
    // An alarm still on this long after its start is ended by the timeout scan.
    static constexpr qint64 kAlarmTimeoutMs = 90000;
    static constexpr int kDrainIntervalMs = 1000;
    static constexpr int kTimeoutScanIntervalMs = 10000;

    // The single object, made on the first call; null once destroyed at exit.
    static YdAlarmHandling *instance();
    ~YdAlarmHandling() override;

    // GUI thread. The worker starts with the first device login and stops at shut-down.
    void startWorker();
    void stopWorker();
    bool hasWorker() const { return m_worker.load() != nullptr; }

    // Any thread: queue a message; never waits for decoding. Without a
    // worker nothing drains the queues, so nothing is queued (the worker
    // starts before the first device session and stops at shut-down).
    void pushAlarmMsg(quint64 devId, int code, const QByteArray &data);
    void pushFaceAlarm(quint64 devId, short kind, short channel, char state);
    // Messages and face alarms waiting for the next drain.
    int queuedCount();
    // Any thread: posted to the worker; nothing happens without a worker.
    void postRegisterDevice(quint64 devId, int channelCount, int analogChannelCount, int alarmChannelMasks,
                            int magicChannelNum, int deviceType);
    void postUnregisterDevice(quint64 devId);
    // Posts one timeout scan to the worker now, besides its own every 10 s.
    void postTimeoutCheck();

    // Binary messages dropped because they were shorter than their layout.
    quint64 shortMessageCount() const { return m_shortMessages.load(); }

    // Writes the kind's report key with the state into `entry`; a kind
    // without a key writes nothing.
    static void setAlarmJson(short kind, char state, QJsonObject &entry);

    // ---- worker thread only ----
    void emitDeviceAlarms(quint64 devId);
    void parseSdkAlarm(quint64 devId, int code, const QByteArray &bytes);
    void onMediaMsg(quint64 devId, int code, int state, int channel, unsigned flags);
    void parseHttpAlarm(quint64 devId, const QByteArray &json);
    void parseOtherSdkAlarm(quint64 devId, const QByteArray &json);
    void parseIntelligentType(quint64 devId, const QJsonObject &alarm, short channel);
    int channelIndex(quint64 devId, const QString &name) const;

signals:
    void processFinished(quint64 devID, int type, QJsonObject json);

public slots:
    void checkAlarmTimeout();
    void cacheTimeout();

private:
    YdAlarmHandling();
    void registerDevice(quint64 devId, int channelCount, int analogChannelCount, int alarmChannelMasks,
                        int magicChannelNum, int deviceType);
    void unregisterDevice(quint64 devId);
    void processQueue();
    void storePending(quint64 devId, int channel, int kind, int state);
    void applyWrites(quint64 devId, const QVector<yd_alarm::AlarmStateWrite> &writes);
    static qint64 nowMs();
    static QString alarmTimeText();

    // Worker thread only.
    QMap<quint64, AlarmDeviceRegistration> m_registrations;
    QMap<quint64, DeviceAlarmStates> m_deviceStates;

    std::mutex m_queueLock; // guards the two queues only
    QList<RawAlarmMessage> m_messageQueue;
    QList<FaceAlarmChange> m_faceQueue;

    QTimer m_drainTimer;
    std::atomic<ydDiskWorkThreadWrap *> m_worker{nullptr};
    std::atomic<quint64> m_shortMessages{0};
};

// Installs the alarm handling in the device layer (or removes it), so that
// device alarm messages and logins reach it.
void installAlarmHandling(bool install = true);
