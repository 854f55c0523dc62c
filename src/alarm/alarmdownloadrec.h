#pragma once
// Download of the device's own recording of an alarm period: one task per
// period, searched on the device for that day; when a found recording
// overlaps the period, the period is downloaded by time into a local file,
// indexed as an alarm recording and told to the alarm row. At most four
// searches run at a time; the next batch starts at most 5 s after the last
// task of a batch ended.
//
// A task needs a valid period (no start, no download). It ends through the
// device layer's result events, its removal, or its time-out on the
// injectable clock: a device that stops answering never blocks the queue.
// Only a download that ended well writes the index row and the day mark.

#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <map>

class alarm_modelitem;
class DeviceIteminfo;
class ydChannelData;

struct AlarmRecTask {
    bool firstResult = true;
    bool hasVideo = false;
    int id = 0;
    int index = 0;
    int unionFlag = 0;
    QPointer<ydChannelData> channel;
    QString filePath;
    QDateTime beginTime;
    QDateTime endTime;
    QPointer<alarm_modelitem> row;
    int kind = 0;
    // Monotonic time of the last sign of life of the search or download.
    qint64 lastActivityMs = 0;
    // The highest percent the download reported: a closed transfer is whole
    // only once it reached 100.
    int percent = 0;
    QDateTime downloadStart;
    // The download made its file (none was there before it started): a
    // download that does not finish takes its part file away again.
    bool ownsFile = false;
};

// What the download needs of the device layer, the file names and the
// record index; the program installs real ones, tests their own.
struct AlarmDownloadHooks {
    // The channel's device record exists and has its device object.
    std::function<bool(ydChannelData *)> hasDeviceObject;
    // The channel's device record is logged in.
    std::function<bool(ydChannelData *)> loggedIn;
    // The device is reached through its HTTP API.
    std::function<bool(ydChannelData *)> httpApi;
    std::function<bool(ydChannelData *)> newRecordDetail;
    // Requests of the device object; a null handle: not started. The
    // results come back as events of kind 1004 and 1010 to `receiver`
    // carrying `user`.
    std::function<void *(ydChannelData *, const QByteArray &json, QObject *receiver, void *user)> searchRecordByDay;
    std::function<void(ydChannelData *, void *handle)> stopRecordSearch;
    // A found row's record copy ("rsp") that the device layer keeps for its
    // receiver: this download goes by time and never reads it.
    std::function<void(quint64 number)> releaseRecordCopy;
    std::function<void *(ydChannelData *, const QByteArray &json, QObject *receiver, void *user)> downloadByTime;
    std::function<void(ydChannelData *, void *handle)> stopDownload;
    std::function<QString(const QDateTime &begin, ydChannelData *)> recordFilePath;
    std::function<int()> maxRecordFileSizeMb;
    // A finished download: the index row of the file (its own length in
    // seconds, -1 unknown), the day mark and the channel's record flag.
    // `start` is the period's begin on the device's clock, the time the
    // file's recording starts at, however late it was fetched.
    std::function<void(ydChannelData *, const QString &path, const QDateTime &start, qint64 seconds, int kind)>
        recordDownloaded;
    // The file's length in seconds, -1 when it cannot be read.
    std::function<qint64(ydChannelData *, const QString &path)> fileSeconds;
};

class alarmDownloadRec : public QObject {
    Q_OBJECT
public:
    static constexpr int kBatch = 4;
    static constexpr int kBatchPauseMs = 5000;
    // A search without results, or a download without reports, for this
    // long ends its task.
    static constexpr qint64 kTaskIdleMs = 120000;
    static constexpr int kSearchEvent = 1004;
    static constexpr int kDownloadEvent = 1010;

    // The program's instance, made on first use on the GUI thread.
    static alarmDownloadRec *instance();
    static void destroyInstance();

    explicit alarmDownloadRec(QObject *parent = nullptr);
    ~alarmDownloadRec() override;

    AlarmDownloadHooks &hooks() { return m_hooks; }

    // False (and nothing queued) without a channel or a valid period.
    bool addTask(ydChannelData *channel, const QDateTime &begin, const QDateTime &end, alarm_modelitem *row);
    void removeChannel(ydChannelData *channel);
    void removeDevice(const std::function<bool(ydChannelData *)> &ofDevice);
    void removeAllTasks();

    // Inspection.
    int queuedTasks() const { return int(m_taskIds.size()); }
    int runningSearches() const { return int(m_wrapMap.size()); }
    int runningDownloads() const { return int(m_downloadSessions.size()); }
    QList<AlarmRecTask *> tasks() const;
    QTimer &batchTimer() { return m_timer; }
    QTimer &idleTimer() { return m_idleTimer; }

    // Ends the tasks whose search or download went quiet (the idle timer
    // runs it).
    void checkIdleTasks();

    static QByteArray searchRequest(const AlarmRecTask &task, int channelNumber, bool httpApi, bool newDetail);
    static QByteArray downloadRequest(const AlarmRecTask &task, int channelNumber, qint64 session, int maxSizeMb);

signals:
    void downloadFileSig(QString path, bool success);

public slots:
    void onTimeOut();

protected:
    void customEvent(QEvent *event) override;

private:
    bool startSearch(AlarmRecTask *task);
    bool startDownload(AlarmRecTask *task, void *session);
    void onSearchResult(AlarmRecTask *task, const QByteArray &json);
    void releaseRowCopy(const QByteArray &json);
    void onDownloadReport(AlarmRecTask *task, const QByteArray &json);
    void endDownload(AlarmRecTask *task, bool success);
    void dropPartFile(AlarmRecTask *task);
    void removeTask(AlarmRecTask *task);
    bool queued(AlarmRecTask *task) const { return m_taskIds.count(task) != 0; }
    qint64 nowMs() const;

    AlarmDownloadHooks m_hooks;
    QTimer m_timer;
    QTimer m_idleTimer;
    std::map<AlarmRecTask *, int> m_taskIds;
    std::map<AlarmRecTask *, void *> m_wrapMap;
    std::map<AlarmRecTask *, void *> m_downloadSessions;
    int m_nextTaskId = 0;
};
