#pragma once
// The disk job: every 3000 ms on its own worker it measures the recording
// disks and the picture and video folders, moves recording to the next disk
// when the current one reaches its reserve or goes offline, overwrites the
// oldest recordings when every disk is full, removes recordings past the
// retention period, cleans old alarm recordings and alarm captures when a
// folder runs low, and sets the flags that block manual recording and
// snapshots on a full folder. It removes only regular files inside the
// record folders and the alarm folders.

#include "ydlocalrecordfileinfo.h"

#include <QList>
#include <QObject>
#include <QStringList>

class ydDiskWorkThreadWrap;
class ydLocalRecDiskModel;
class YdLocalRecordFileInfosMng;

class ydLocalDiskMng : public QObject {
    Q_OBJECT
public:
    static constexpr int kIntervalMs = 3000;

    static ydLocalDiskMng *instance();
    explicit ydLocalDiskMng(QObject *parent = nullptr);
    ~ydLocalDiskMng() override;

    // The disks and the index the job works on (the program's by default).
    void setDiskModel(ydLocalRecDiskModel *model) { m_model = model; }
    void setFileManager(YdLocalRecordFileInfosMng *mng) { m_files = mng; }

    // Starts the worker: a run at once, then every kIntervalMs (nothing
    // when it runs already).
    void start();
    // Stops the worker and waits for a run under way to end.
    void stop();
    ydDiskWorkThreadWrap *worker() const { return m_worker; }
    // The path of the first current disk; callers hold diskListMutex.
    QString currentRecordPath() const;

    // One run (on the worker; tests call it directly).
    void runDiskJob();

    // Removes a recording and its ".png" picture when the file is a regular
    // file inside one of `roots` (canonical paths); false otherwise.
    static bool deleteInside(const QString &path, const QStringList &roots);

signals:
    void diskFullReq(QString path);
    void diskPathChange(QString path);

private:
    bool checkDisks(QStringList *fullRoots, QString *fullFolder);
    bool refreshDiskSpace();
    bool delOldVideoFile(QList<YdLocalRecordFileInfo *> &files, QList<qint64> &ids, const QString &table,
                         bool dropAllowed);
    bool deleteRecordedFile(const YdLocalRecordFileInfo &record);
    void markDiskHasSpace(const QString &filePath);
    void cleanAlarmRecordFiles(const QString &folder);
    void cleanAlarmCaptures(const QString &folder);
    void setFolderFullFlags(const QString &folder, bool full);
    ydLocalRecDiskModel *model() const;
    YdLocalRecordFileInfosMng *files();

    ydLocalRecDiskModel *m_model = nullptr;
    YdLocalRecordFileInfosMng *m_files = nullptr;
    YdLocalRecordFileInfosMng *m_ownFiles = nullptr;
    ydDiskWorkThreadWrap *m_worker = nullptr;

    QList<YdLocalRecordFileInfo *> m_overwriteFiles;
    QList<qint64> m_overwriteIds;
    QList<YdLocalRecordFileInfo *> m_retentionFiles;
    QList<qint64> m_retentionIds;
    QString m_overwriteTable;
    QString m_retentionTable;
    bool m_allUnlocked = true;
    int m_refreshCounter = 0;
    bool m_stopAnnounced = false;
    bool m_sizesChanged = false; // UpdataFreesize is due once the lock is released
    // The record folders of the disks, taken at the start of each run.
    QStringList m_recordRoots;
};
