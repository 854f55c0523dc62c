#pragma once
// The backup list of the remote playback page: the backup queue's table with
// start, stop and delete buttons, where every download of the playback tabs
// lands (each row draws its progress, its own delete and stop buttons and,
// once finished, a link that opens the file's folder); and the download windows installed behind the basic tab's
// confirmations (PlaybackDownloadDialogs), so that its clips and record files
// reach the queue.

#include "playbackdownloads.h"
#include "ydcutbackuprecordwidget.h"
#include "ydeventdownloadwidget.h"
#include "widget_playback.h"

#include <QStyledItemDelegate>
#include <QWidget>

#include <functional>

class QPushButton;
class QTableView;
class ydPBBackUpRecordDelegate;
class ydPBBackupRecordModel;

class PlaybackBackupQueue : public QWidget, public PlaybackBackupList {
    Q_OBJECT
public:
    explicit PlaybackBackupQueue(QWidget *parent = nullptr);

    void addClips(const ClipMap &clips, bool encrypt) override;
    void addLocalFiles(ydChannelData *channel, const LocalFileMap &files) override;
    void addRecordFiles(ydChannelData *channel, const RecordFileMap &files, session_id session,
                        bool encrypt) override;

    // The backup page's clips (the clip backup window's result).
    void addClipRecords(const BackupClipMap &clips, const QString &password = QString());
    // The event tab's records (its backup window's result).
    void addEventRecords(const EventRecordMap &records, bool remote, const QString &password = QString());
    // The AI pages' event downloads of one device (by time).
    void addBackupTasks(DeviceIteminfo *device, const QList<RecordBackupTask> &tasks, bool privateFormat) override
    {
        addBackupTasks(device, tasks, QString());
        (void)privateFormat;
    }
    void addBackupTasks(DeviceIteminfo *device, const QList<RecordBackupTask> &tasks, const QString &password);
    // As addClips and addRecordFiles, the tasks carrying the file password.
    void addClipsWithPassword(const ClipMap &clips, const QString &password);
    void addRecordFilesWithPassword(ydChannelData *channel, const RecordFileMap &files, session_id session,
                                    const QString &password);

    ydPBBackupRecordModel *model() const { return m_model; }
    QTableView *table() const { return m_table; }
    ydPBBackUpRecordDelegate *rowDelegate() const { return m_delegate; }
    QPushButton *button(int n) const { return m_buttons[n]; }
    enum Button { StartAll, StopAll, StopRow, DeleteRow, DeleteUnfinished, DeleteFinished, ButtonCount };

    // Asked with a text number before a command that starts, stops or
    // deletes tasks (stopping one row is not asked); false cancels it.
    void setConfirmation(std::function<bool(int textId)> confirm) { m_confirm = std::move(confirm); }

    // Registers the queue as the page's backup tab and the download windows
    // behind the basic tab's confirmations.
    static void install();

private:
    int currentRow() const;

    ydPBBackupRecordModel *m_model = nullptr;
    QTableView *m_table = nullptr;
    ydPBBackUpRecordDelegate *m_delegate = nullptr;
    QPushButton *m_buttons[ButtonCount] = {};
    std::function<bool(int)> m_confirm;
};

// The download windows behind the basic tab's confirmations.
class PlaybackDownloadWindows : public PlaybackDownloadDialogs {
public:
    qint64 clipSizeMiB(QList<YdDownload_Cut> &clips) override;
    int confirmClips(QWidget *parent, const QList<YdDownload_Cut> &clips, ClipMap &chosen,
                     bool &privateType) override;
    int confirmFiles(QWidget *parent, ydChannelData *channel, const QList<recfile_info_t> &files, session_id session,
                     RecordFileMap &chosen, bool &privateType) override;
    int confirmLocalFiles(QWidget *parent, ydChannelData *channel, const QList<PlaybackLocalFile> &files,
                          LocalFileMap &chosen) override;
    // The local backup window lives above this library (the program sets it).
    using LocalFileWindow = std::function<int(QWidget *parent, ydChannelData *channel,
                                              const QList<PlaybackLocalFile> &files, LocalFileMap &chosen)>;
    static LocalFileWindow &localFileWindow();
};
