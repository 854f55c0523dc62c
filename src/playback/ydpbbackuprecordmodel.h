#pragma once
// The backup queue: every recording sent to backup becomes one task (the
// download of a found record, the download of a time range, or the
// conversion of a local record file), and the tasks run one after another
// through the device object of each task's device. The model follows them
// through the device's reports, lets the operator stop, restart and remove
// them, and is the table of the backup list.
//
// Tasks hold copies of what they were given (records, clips, files), never
// pointers into the lists of a search. Only one session runs at a time in
// the whole model. A download writes a partial name and is renamed to its
// target only when the whole file arrived; a report that claims the end
// without the whole file, "net error", a session that neither reports nor
// writes a byte for the stall limit, and an empty or failed conversion
// report fail the task, and
// the next waiting task starts. Passwords never reach the log.

#include "playbackdownloads.h"
#include "recordbackuptask.h"
#include "ydcutbackuprecordwidget.h"
#include "ydeventdownloadwidget.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QJsonArray>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QTimer>

class DeviceIteminfo;
class YdDevParamWrap;
class ydDev;

struct BackupRecordItem {
    BackupRecordItem() = default;
    BackupRecordItem(const BackupRecordItem &) = delete;
    BackupRecordItem &operator=(const BackupRecordItem &) = delete;
    ~BackupRecordItem();
    // Takes a share of the found record's copy, so that the task still
    // downloads when the tab that found the row lets it go.
    void holdRecordCopy(quint64 number);

    quint32 index = 0;
    qint64 channelNumber = 0;
    QString targetPath;
    QString password;
    int maxFileSize = 0;          // MiB
    int streamType = 0;
    quint32 recordTypeBits = 0;
    QJsonArray extendedTypes;
    quint64 size = 0;
    int unionFlag = 1;
    QByteArray descriptor;        // copy of the record's detail block
    quint64 recordCopy = 0;       // the device layer's number of the found record
    bool holdsCopy = false;       // the task holds a share of `recordCopy`
    QString beginText, endText;   // "yyyy-MM-dd hh:mm:ss", Gregorian
    QString sourceFile;           // conversions
    QString sizeText;
    QString channelName;
    int state = 1;
    int progress = 0;
    quint64 deviceId = 0;
    int kind = 0;                 // 0 found record, 1 by time, 2 conversion
    int loginType = 0;            // the device's SDK: the player that converts
    quint64 sequence = 0;
    void *session = nullptr;
    QPointer<ydDev> device;
    QString recordTypeNames;
    bool whole = false;           // the device reported the whole file
    const void *context = nullptr; // user value of the task's last session
};

// One face record's video to back up, as the face record pages build it:
// downloaded by time from the record's device.
using FaceVideoBackupInfo = RecordBackupTask;

// The user value of one started session: it outlives the task, so a late
// report never meets a freed context.
struct BackupTaskContext {
    QObject *receiver = nullptr;
    quint64 index = 0;
};

class ydPBBackupRecordModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kProgressRole = Qt::UserRole + 1024;
    static constexpr int kStopButtonRole = Qt::UserRole + 1025;
    static constexpr int kFileLinkRole = Qt::UserRole + 1026;
    // A running session that neither reports nor writes anything for this
    // long fails. Devices report only when the whole percentage changes, so
    // a slow link may stay silent far longer while its file still grows:
    // the bytes written count as a sign of life too.
    static constexpr int kDefaultStallMs = 60000;

    explicit ydPBBackupRecordModel(QObject *parent = nullptr);
    ~ydPBBackupRecordModel() override;

    void setStallLimitMs(int ms);
    int stallLimitMs() const { return m_stall.interval(); }

    void addRemotePlaybackBackupByFile(ydChannelData *channel, const RecordFileMap &files, session_id sessid,
                                       const QString &password);
    void addRemotePlaybackBackupByTime(const ClipMap &clips, const QString &password);
    void addLocalPlayBackBackupByFile(ydChannelData *channel, const LocalFileMap &files);
    // The backup page's clips: one range of each selected channel.
    void addClipBackup(const BackupClipMap &clips, const QString &password);
    // Event records: downloaded from the device (remote) or converted from
    // their local files.
    void addEventPlaybackBackup(const EventRecordMap &records, const QString &password, bool remote);
    // Face record videos of one device.
    void addFaceVideoBackup(DeviceIteminfo *device, const QList<FaceVideoBackupInfo> &records,
                            const QString &password);
    void startAllRecords();
    void stopAllRecords();
    void deleteRecords(bool completed);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Inspection.
    const BackupRecordItem *task(int row) const { return m_rows.value(row); }
    bool isBusy() const { return m_busy; }
    bool hasTaskFor(const QString &targetPath) const { return m_byPath.contains(targetPath); }

    // "%04d-%02d-%02d %02d:%02d:%02d" of a packed record time, with "DST1-"
    // or "DST2-" before the time of day for the marks 1 and 2.
    static QString devTimeTextWithDst(const RecordDetailRsp &rsp, bool end);

    // The channel number a by-time request names: the channel's own, or for
    // a Hikvision device the device's number of that channel.
    static qint64 requestChannelNumber(int sdkType, int channelIndex, const YdDevParamWrap *abilities);

    // The conversion progress of the device layer, posted to the model.
    static void convertProgressCallback(const char *report, void *user);

signals:
    // A task finished and its file is in place.
    void taskFinished(const QString &targetPath);

public slots:
    void LogoutRes(qulonglong ID, int chid);
    void StopSingleRecord(int nRow);
    void DeleteSingleRecord(int nRow);

protected:
    void customEvent(QEvent *event) override;

private:
    DeviceIteminfo *deviceOf(ydChannelData *channel);
    bool admit(BackupRecordItem *task, DeviceIteminfo *device);
    void startNextRecord(bool resetView);
    void startRecord(BackupRecordItem *task);
    void stopSession(BackupRecordItem *task);
    void revCallbackRes(BackupRecordItem *task, int pos, int state, bool reschedule);
    void finishReport(BackupRecordItem *task, bool whole);
    void onStall();
    void removeTask(BackupRecordItem *task);
    int rowOf(const BackupRecordItem *task) const;

    QList<BackupRecordItem *> m_rows;
    QMultiMap<quint64, BackupRecordItem *> m_byDevice;
    QMap<quint64, BackupRecordItem *> m_bySequence;
    QMap<QString, BackupRecordItem *> m_byPath;
    QStringList m_headers;
    bool m_busy = false;
    quint64 m_nextSequence = 1;
    QMap<BackupTaskContext *, quint64> m_contexts;
    quint64 m_running = 0;        // sequence of the task whose session runs
    QTimer m_stall;
    qint64 m_stallBytes = 0;      // bytes written when the stall timer was last armed
};
