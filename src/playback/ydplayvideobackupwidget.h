#pragma once
// The record backup page, the backup tab of the remote playback page: up
// to four channels of a device are searched over a date-time range, their
// recordings drawn on a four-row time line, a stretch marked there is
// backed up through the clip backup window, and the backup queue below
// runs every task. The other tabs' downloads land here as well; each
// request that wants the private format asks for a file password first.
// Answering the encryption question with cancel backs up without one;
// cancelling the password dialog cancels the backup.

#include "backuprecordsearch.h"
#include "playbackbackupqueue.h"
#include "widget_playback.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class QCheckBox;
class QPushButton;
class YdCalendar;
class YdDockSideBar;
class YdDateTimeEdit;
class ydVideoTimeControl;
class Widget_Playback_SearchConfig;
class YdTreeView;
class ydBaseLineEdit;
class ydTreeModel;
class ydTreeModelProxy;

class ydPlayVideoBackupWidget : public QWidget, public PlaybackBackupList {
    Q_OBJECT
public:
    static constexpr int kMaxChannels = 4;

    explicit ydPlayVideoBackupWidget(QWidget *parent = nullptr);

    // PlaybackBackupList: the other tabs' requests.
    void addClips(const ClipMap &clips, bool encrypt) override;
    void addLocalFiles(ydChannelData *channel, const LocalFileMap &files) override;
    void addRecordFiles(ydChannelData *channel, const RecordFileMap &files, session_id session,
                        bool encrypt) override;
    void searchTimeOut() override { m_search->searchTimeOut(); }
    void addEventPlaybackBackup(const EventRecordMap &records, bool remote, bool encrypt) override;
    void addBackupTasks(DeviceIteminfo *device, const QList<RecordBackupTask> &tasks, bool privateFormat) override;

    // Registers the page as the playback page's backup tab, with the
    // download windows behind the basic tab.
    static void install();

    // The channels the searches use: the checked boxes in device-login
    // mode, else the channels checked for backup in the tree (the tree
    // keeps at most four, all of one device).
    QList<ydChannelData *> chosenChannels() const;

    BackupRecordSearch *search() const { return m_search; }
    PlaybackBackupQueue *queue() const { return m_queue; }
    ydVideoTimeControl *timeControl() const { return m_timeLine; }
    YdDateTimeEdit *dateStart() const { return m_dateStart; }
    YdDateTimeEdit *dateEnd() const { return m_dateEnd; }
    YdDateTimeEdit *downloadStart() const { return m_downloadStart; }
    YdDateTimeEdit *downloadEnd() const { return m_downloadEnd; }
    YdCalendar *calendar() const { return m_calendar; }
    QPushButton *searchButton() const { return m_btnSearch; }
    QPushButton *searchConfigButton() const { return m_btnSearchConfig; }
    Widget_Playback_SearchConfig *options() const { return m_options; }
    QPushButton *backupButton() const { return m_btnBackup; }
    const QList<QCheckBox *> &channelBoxes() const { return m_boxes; }
    YdTreeView *treeView() const { return m_treeView; }
    ydTreeModelProxy *proxy() const { return m_proxy; }
    ydBaseLineEdit *channelFilter() const { return m_filter; }
    // The auto-hiding bar that holds the channels, the range and the search.
    YdDockSideBar *sideBar() const { return m_sideBar; }
    // The rows the time line shows, as the last day search found them.
    const QList<BackupChannelRecord> &shownRows() const { return m_shown; }

signals:
    void BackupStartDialog();
    void BackupEndDialog();

public slots:
    void searchRecFilesByDay();
    void searchRecFilesByMonth(QDate date);
    void DownloadSelectRecord();

private:
    void buildChannelBoxes(QWidget *frame);
    void buildChannelTree(QWidget *frame, ydTreeModel *tree);
    void FilterOrg();
    void onTreeViewDoubleClicked(const QModelIndex &index);
    void onChannelBoxClicked();
    void prepareSearch();
    void openSearchConfig();
    void showRows(const QList<BackupChannelRecord> &rows);
    void markRecordDays(const QList<QDate> &days);
    // The file password of a request: empty without encryption or when
    // the operator declines it; nothing when the backup is cancelled.
    std::optional<QString> askDownloadPassword(bool encrypt);
    bool askConfirmation(int textId);
    void toast(int textId);

    BackupRecordSearch *m_search = nullptr;
    PlaybackBackupQueue *m_queue = nullptr;
    ydVideoTimeControl *m_timeLine = nullptr;
    YdCalendar *m_calendar = nullptr;
    YdDateTimeEdit *m_dateStart = nullptr, *m_dateEnd = nullptr;
    YdDateTimeEdit *m_downloadStart = nullptr, *m_downloadEnd = nullptr;
    QPushButton *m_btnSearch = nullptr, *m_btnBackup = nullptr, *m_btnSearchConfig = nullptr;
    QFrame *m_left = nullptr;
    YdDockSideBar *m_sideBar = nullptr;
    Widget_Playback_SearchConfig *m_options = nullptr;
    YdTreeView *m_treeView = nullptr;
    ydTreeModelProxy *m_proxy = nullptr;
    ydBaseLineEdit *m_filter = nullptr;
    QList<QCheckBox *> m_boxes;
    QList<ydChannelData *> m_boxChannels;
    QList<BackupChannelRecord> m_shown;
    // The channel of each shown row while it exists: the device list may
    // delete it while its recordings are still on the time line.
    QList<QPointer<ydChannelData>> m_shownChannels;
};
