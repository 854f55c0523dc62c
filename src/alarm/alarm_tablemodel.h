#pragma once
// The program-wide live alarm list: every channel alarm and device-log entry
// the distributor hands over becomes a row (newest first, at most 500 kept),
// the event table shows the rows that pass the page's filters, and each alarm
// start runs its channel's linkage: device snapshot (on the list's own worker
// thread), 30005 ms local recording, pop-up, sound, e-mail, the speaker and
// the map notice.
//
// What the list needs of the device layer, the pop-up window, the sound
// output, the mail manager, the speakers and the maps goes through
// AlarmListHooks; the program installs real ones, tests their own. Unset hooks
// do nothing.
//
// Snapshot jobs copy what they need (row id, channel id and index, device id,
// file path) when they are queued: the worker never reads a row or a channel,
// and hands its result back to the GUI thread, which looks the row up by id.
// A row pushed out of the list is deleted at once; a late snapshot of it finds
// nothing. So the GUI thread never waits for a snapshot.

#include "alarm_modelitem.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QTimer>
#include <QVector>

#include <functional>
#include <map>
#include <memory>
#include <mutex>

class DeviceIteminfo;
class devBase;
class ydChannelData;
class YdAlarmEventModel;
class YdChannelAlarmConfig;
class ydDiskWorkThreadWrap;

// One playing alarm sound.
class AlarmSound {
public:
    virtual ~AlarmSound() = default;
    virtual void play() = 0;
    virtual bool isFinished() const = 0;
    // The sound file it plays, when it plays one.
    virtual QString file() const { return QString(); }
};

// What a snapshot job carries to the worker thread: plain values only.
struct AlarmCaptureRequest {
    quint64 rowId = 0;
    quint64 channelId = 0;
    qint64 deviceId = 0;
    int channelIndex = 0;
    int kind = 0;
    QString path;
    // The channel's device object when queued, with its registration serial:
    // a logout may destroy the object before the job runs, so the worker
    // reaches it only while it is still registered under that serial.
    devBase *device = nullptr;
    quint64 deviceSerial = 0;
};

struct AlarmListHooks {
    // The channels an entry of `device` at `channelIndex` concerns.
    std::function<QList<ydChannelData *>(DeviceIteminfo *device, int channelIndex)> channelsForAlarm;
    // The channel's linkage record, or null.
    std::function<YdChannelAlarmConfig *(ydChannelData *)> linkageOf;
    // Whether the kind is armed now for the record (its schedule).
    std::function<bool(const YdChannelAlarmConfig *, int kind)> isArmedNow;
    std::function<bool()> splashHidden;
    // 0 no pop-up, 1 pop-up window, 2 full screen.
    std::function<int()> popupMode;
    std::function<bool()> soundOn;
    std::function<bool()> recordBlocked;
    std::function<bool()> captureBlocked;
    // Whether the device records the channel itself (download instead of a
    // local recording when the customer flag asks for it).
    std::function<bool(ydChannelData *)> deviceRecordsChannel;

    // Channel state in the tree and the open live cells.
    std::function<void(ydChannelData *, int kind, int state)> channelState;
    // IP speaker play for an alarm start.
    std::function<void(ydChannelData *, int kind)> speakerAlarm;
    // A logged-out device's alarm-period downloads end with its login.
    std::function<void(DeviceIteminfo *)> dropDownloadsOfDevice;
    // The channel is placed on an electronic map.
    std::function<bool(ydChannelData *)> onMap;

    // Device layer. The stream hook returns null when no stream opens; the
    // record start returns the device layer's result (>= 0 success).
    std::function<void *(ydChannelData *, const QByteArray &json)> openAlarmStream;
    std::function<int(ydChannelData *, void *handle, const QByteArray &json)> startLocalRecord;
    // Stops the recording on the stream and closes the stream.
    std::function<void(ydChannelData *, void *handle)> closeAlarmStream;
    // Whether the channel's device object exists.
    std::function<bool(ydChannelData *)> hasDeviceObject;
    // The channel's device object (GUI thread), handed to the snapshot job.
    std::function<devBase *(ydChannelData *)> deviceObjectOf;
    // Runs on the worker thread; the device writes the picture. < 0: failure.
    // `device` is the job's object, alive for the call (a logout waits for
    // it), or null when the job had none; a job whose object was destroyed
    // meanwhile fails without this call.
    std::function<int(devBase *device, const AlarmCaptureRequest &, const QByteArray &json)> captureFromDevice;

    // Local file names.
    std::function<QString(const QDateTime &, ydChannelData *, int kind)> capturePath;
    std::function<QString(const QDateTime &, ydChannelData *)> recordPath;
    std::function<int()> maxRecordFileSizeMb;

    // Record index rows and day marks.
    std::function<void(ydChannelData *, DeviceIteminfo *, const QString &path, int kind, const QDateTime &start)>
        beginAlarmRecord;
    std::function<void(ydChannelData *)> endAlarmRecord;
    // On the worker thread after a snapshot.
    std::function<void(const AlarmCaptureRequest &)> markCaptureDay;

    // Pop-up (pop-up mode 1) and full screen (mode 2).
    std::function<void(ydChannelData *, alarm_modelitem *, const QJsonObject &)> showPopup;
    std::function<void(ydChannelData *)> showFullScreen;
    std::function<void(ydChannelData *)> removePopupChannel;

    std::function<std::unique_ptr<AlarmSound>(const QString &file)> makeSound;
    // Null or returning false when mail is off.
    std::function<bool(const QString &subject, const QString &body)> sendMail;
    std::function<void(const QString &text)> failureToast;
    // Download of the alarm period (device records the channel).
    std::function<void(ydChannelData *, const QDateTime &from, const QDateTime &to, alarm_modelitem *)> downloadPeriod;

    // Customer flags.
    bool alarmKindCheckFlag = false;
    bool deviceAlarmRecordFlag = false;
    bool aiPopupDetailsFlag = false;
    bool longPopupHoldFlag = false;
};

class alarm_tablemodel : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxRows = 500;
    static constexpr qint64 kRecordMs = 30005;
    static constexpr qint64 kPopupHoldMs = 30005;
    static constexpr qint64 kLongPopupHoldMs = 60000;
    static constexpr int kTickMs = 250;
    static constexpr int kSoundTickMs = 1000;

    // The program's list, made on first use on the GUI thread; null after
    // destroyInstance.
    static alarm_tablemodel *instance();
    static void destroyInstance();
    // The list when it exists, without making it.
    static alarm_tablemodel *existing();

    explicit alarm_tablemodel(QObject *parent = nullptr);
    ~alarm_tablemodel() override;

    AlarmListHooks &hooks() { return m_hooks; }
    YdAlarmEventModel *eventModel() const { return m_eventModel; }
    const QList<alarm_modelitem *> &rows() const { return m_rows; }
    alarm_modelitem *rowById(quint64 id) const;

    // One channel alarm; returns the alarm-log statement of its (first) row.
    AlarmLogStatement addAlarm(DeviceIteminfo *device, const AlarmCacheEntry &entry);
    void addCurDevJsonAlarm(DeviceIteminfo *device, const AlarmCacheEntry &entry);

    void removeChannel(ydChannelData *channel);
    // A logout: releases the sessions of the device's channels (`ofDevice`
    // tells them), drops their waiting snapshots and its downloads.
    void removeDevice(DeviceIteminfo *device, const std::function<bool(ydChannelData *)> &ofDevice);
    void clearAll();
    void setFilters(const QVector<int> &kindGroups, const QVector<int> &levels);
    // The sensor alarm profile lists kind group 42 from the start.
    void setSensorAlarmProfile(bool on);
    const QVector<int> &kindFilter() const { return m_kindFilter; }
    void applyFilters();
    void refreshRows();
    void addProcessRecord(quint64 rowId, const AlarmProcessRecord &record);
    // Ends the worker thread through the GUI thread's event loop (main
    // window close).
    void stopWork();
    bool workerRunning() const;

    // Ends recordings and pop-up holds whose time has come on the injectable
    // clock (the tick timer calls it).
    void checkTimers();
    // Drops a finished sound and plays the next one (the sound timer calls it).
    void soundTick();

    // Inspection.
    bool isRecording(ydChannelData *channel) const;
    bool hasSession(ydChannelData *channel) const;
    bool popupHeld(ydChannelData *channel) const;
    int waitingCaptureJobs() const;
    int queuedSounds() const { return m_soundQueue.size(); }
    int currentSoundKind() const { return m_currentSound ? m_currentSound->kind : -1; }
    // Blocks until the worker ran every job posted so far (tests, shut-down).
    void waitForWorker();
    static QString soundSettingKey(int kind);
    // The alarm e-mail body of a row.
    static QString mailBody(const alarm_modelitem *row);

signals:
    void sendAlarmInfoForEmap(alarm_modelitem *row, quint64 channelId);
    void clearAllAlarmForEmap();
    void SetTableColumnWidth();
    void updateProcessReq(quint64 rowId);
    // A snapshot of a listed row is written (GUI thread).
    void captureDone(quint64 rowId, QString path);

private:
    struct Session {
        QString capturePath;
        QString recordPath;
        void *streamHandle = nullptr;
        bool recording = false; // the record timer runs
        qint64 recordStartMs = 0;
        bool popupHeld = false;
        qint64 popupStartMs = 0;
        qint64 popupHoldMs = 0;
    };
    struct SoundEntry {
        std::unique_ptr<AlarmSound> sound;
        int kind = 0;
        ydChannelData *channel = nullptr;
    };

    void listRow(alarm_modelitem *row);
    void startAlarmRecord(ydChannelData *channel, Session &s, alarm_modelitem *row, DeviceIteminfo *device);
    void stopRecord(ydChannelData *channel, Session &s);
    void queueCapture(ydChannelData *channel, Session &s, alarm_modelitem *row);
    void runCaptureJobs();
    void onCaptureFinished(quint64 rowId, const QString &path);
    void showPopup(ydChannelData *channel, Session &s, alarm_modelitem *row, const QJsonObject &json);
    void queueSound(alarm_modelitem *row, bool start);
    void playNextSound();
    void sendMail(const alarm_modelitem *row);
    void releaseChannelAlarm(ydChannelData *channel);
    void dropCaptureJobsOf(const std::function<bool(const AlarmCaptureRequest &)> &match);
    bool passesFilters(const alarm_modelitem *row) const;
    qint64 nowMs() const;

    AlarmListHooks m_hooks;
    YdAlarmEventModel *m_eventModel = nullptr;
    QList<alarm_modelitem *> m_rows;
    QVector<int> m_kindFilter;
    QVector<int> m_levelFilter;
    std::map<ydChannelData *, Session> m_sessions;
    ydDiskWorkThreadWrap *m_worker = nullptr;
    bool m_startupDone = false;
    // A standard mutex: a contended QMutex waits inside Qt, out of the
    // thread sanitizer's sight.
    mutable std::mutex m_captureMutex;
    QList<AlarmCaptureRequest> m_captureJobs; // waiting, oldest first
    QList<std::shared_ptr<SoundEntry>> m_soundQueue;
    std::shared_ptr<SoundEntry> m_currentSound;
    QTimer m_soundTimer;
    QTimer m_tickTimer;
    QMap<QPair<quint64, int>, QDateTime> m_alarmStartTimes;
};
