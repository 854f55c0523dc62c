#pragma once
// The scheduled recorder: every 10000 ms, on a worker of its own, it opens a
// windowless live session for each started channel whose strategy covers the
// time of day and records it into a file of the day folder under the record
// root; it starts a new file at each change of date and after the strategy's
// file interval, and stops when the strategy no longer covers the time, the
// device logs out, the channel goes, the record path changes or recording is
// stopped from the operation table. Each file gets its index row when it
// opens and its times when it closes. Every change of a channel's state is
// announced as a status code to the operation table.
//
// All its maps are guarded by the record lock of the operation table; the
// disk lock may be held when the record lock is taken, never the reverse.

#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QString>

class LocalRecOperatModel;
class LocalRecShowModel;
class YdLocalRecordFileInfosMng;
class localrecordscheduleModelMng;
class ydChannelData;
class ydDiskWorkThreadWrap;
class ydLocalDiskMng;
class ydLocalRecDiskModel;

// Status codes of a channel's local recording.
namespace LocalRecStatus {
enum : int {
    Recording = 0,
    Stopped = 2,
    Offline = 3,
    SessionRefused = 4,
    NoPath = 5,
    NoFileName = 6,
    OutsideSchedule = 8,
    RelayMode = 9,
    Enrolled = 10,
    ProductGroup = 11,
    Waiting = 12,
};
}

class YdLocalRecordOperator : public QObject {
    Q_OBJECT
public:
    static constexpr int kIntervalMs = 10000;
    // The record kind of scheduled recording in the day marks.
    static constexpr int kRecordMarkKind = 41;

    // The program's operator, made on first use with the program's models.
    static YdLocalRecordOperator *instance();
    // An operator of its own (tests): null models are the program's.
    YdLocalRecordOperator(LocalRecOperatModel *model, LocalRecShowModel *show, localrecordscheduleModelMng *schedules,
                          YdLocalRecordFileInfosMng *files, QObject *parent = nullptr);
    ~YdLocalRecordOperator() override;

    // Sets the schedule manager (the program's is made after the operator).
    void setScheduleManager(localrecordscheduleModelMng *schedules) { m_schedules = schedules; }
    localrecordscheduleModelMng *scheduleManager() const { return m_schedules; }
    LocalRecOperatModel *model() const { return m_model; }
    YdLocalRecordFileInfosMng *files() const { return m_files; }

    // Starts the worker (a run at once, then every kIntervalMs; again after
    // it was stopped) and follows the disk manager's path changes; null:
    // the program's.
    void startScheduler(ydLocalDiskMng *disks = nullptr, ydLocalRecDiskModel *diskModel = nullptr);
    ydDiskWorkThreadWrap *worker() const { return m_worker; }

    // The scheduled job; callers hold the record lock.
    void checkChannels();

    void addChannel(ydChannelData *channel, int status);
    void removeChannel(ydChannelData *channel);
    // Caller holds the record lock.
    void dropSession(ydChannelData *channel);
    // At least one channel records a file now on an online channel.
    bool isRecording();
    int recordingCount();

    // Steps of the job; callers hold the record lock.
    void stopRecordFile(ydChannelData *channel, int status, bool quiet, bool batch);
    void startRecordFile(ydChannelData *channel);
    void openRecordSession(ydChannelData *channel);
    void switchFileIfDue(ydChannelData *channel);
    // 0 when the channel's strategy covers the program's time now, else -1.
    int isInSchedule(quint64 strategyId) const;
    // The full path of a new file, or empty (no root, no day folder, unknown type).
    static QString makeRecordFileName(const ydChannelData *channel, int loginType, const QDateTime &start,
                                      const QString &root);
    // The end of a Hikvision or Dahua file: its start plus its length.
    static bool vendorFileEndTime(int loginType, const QString &path, const QDateTime &start, QDateTime *end);
    // The numbered parts ("name_1.rf", "name_2.rf", ...) that the player
    // went on in once `path` had reached the largest file size, in order.
    static QStringList recordingParts(const QString &path);
    // The largest size of one record file, in MiB (2048 unless set).
    void setMaxFileSizeMb(int mb) { m_maxFileSizeMb = mb; }

    // What the job holds of a channel (tests and the disk table).
    bool hasSession(ydChannelData *channel);
    QString openFilePath(ydChannelData *channel);
    void deviceLoggedOut(const void *device);

signals:
    void localRecordStatusChanegeReq(quint64 chanid, int status);
    void InsertChannelInfo(ydChannelData *pChannel);
    void SigMsgDiskFull();

public slots:
    void onDiskPathChange(QString path);
    void recvDevLogout();

protected:
    void customEvent(QEvent *event) override;

private:
    struct RecordingFile {
        QDateTime startTime;
        QString filePath;
    };
    void finishRow(ydChannelData *channel, int loginType, const RecordingFile &file, quint64 begin, quint64 end,
                   bool batch);
    void showDiskFull();

    LocalRecOperatModel *m_model = nullptr;
    LocalRecShowModel *m_show = nullptr;
    localrecordscheduleModelMng *m_schedules = nullptr;
    YdLocalRecordFileInfosMng *m_files = nullptr;
    YdLocalRecordFileInfosMng *m_ownFiles = nullptr;
    ydLocalRecDiskModel *m_diskModel = nullptr;
    ydDiskWorkThreadWrap *m_worker = nullptr;

    QMap<ydChannelData *, void *> m_sessions;
    QMap<ydChannelData *, RecordingFile> m_openFiles;
    QMap<ydChannelData *, int> m_startResults;
    int m_maxFileSizeMb;
};
