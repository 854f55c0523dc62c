#pragma once
// The remote playback page: the tabs of every kind of remote playback
// (basic, smart, image, tag, event, backup), one busy indicator for the
// searches of all tabs with its 30 s time-out, and the hand-over of the
// tabs' backup requests to the backup tab. Tabs are told apart by their
// text, never by position: device-login mode has only Basic, Smart and
// Backup.
//
// The Basic tab is always there; the other tabs join by registering their
// maker (setTabMaker). A tab that plays video implements PlaybackPageTab so
// the page can stop it, end its search and refresh it; the backup tab
// implements PlaybackBackupList (the event tab's records join with that tab).

#include "playbackdownloads.h"
#include "recordbackuptask.h"
#include "ydeventdownloadwidget.h"
#include "ydwindowpage.h"

#include <QFrame>
#include <QMap>
#include <QPoint>
#include <QTimer>

#include <functional>

class DeviceIteminfo;
class QTabWidget;
class widget_basic_playback;
class ydChannelData;
class ydGroupData;
class ydTreeModel;

class PlaybackPageTab {
public:
    virtual ~PlaybackPageTab() = default;
    virtual void stopTabPlayback() {}
    virtual void tabSearchTimeOut() {}
    virtual void refreshTab() {}
    virtual void pageMoved() {}
};

class PlaybackBackupList {
public:
    virtual ~PlaybackBackupList() = default;
    virtual void addClips(const ClipMap &clips, bool encrypt) = 0;
    virtual void addLocalFiles(ydChannelData *channel, const LocalFileMap &files) = 0;
    virtual void addRecordFiles(ydChannelData *channel, const RecordFileMap &files, session_id session,
                                bool encrypt) = 0;
    virtual void searchTimeOut() {}
    // The event tab's records (copies keyed by their channels).
    virtual void addEventPlaybackBackup(const EventRecordMap &records, bool remote, bool encrypt) {}
    // Downloads by time of one device's event recordings (the AI pages'
    // event downloads); `privateFormat` asks for the file password first.
    virtual void addBackupTasks(DeviceIteminfo *device, const QList<RecordBackupTask> &tasks, bool privateFormat) {}
};

// What the page takes from the program.
struct PlaybackPageHooks {
    std::function<ydTreeModel *()> tree;
    std::function<void(QPoint centre, int seconds)> showBusyAt;
    std::function<void()> hideBusy;
    // An object whose "curUserChangeSingal()" tells that another user became current.
    std::function<QObject *()> accounts;
};

class Widget_Playback : public QFrame, public YdWindowPage {
    Q_OBJECT
public:
    static constexpr int kTimeoutMs = 30000;
    static constexpr int kTextBasic = 2361, kTextSmart = 2362, kTextImage = 2363, kTextTag = 2364, kTextEvent = 79,
                         kTextBackup = 757;
    static PlaybackPageHooks &hooks();
    using TabMaker = std::function<QWidget *(QWidget *parent)>;
    // Registers the maker of a tab by its text (Smart, Image, Tag, Event, Backup).
    static void setTabMaker(int textId, TabMaker maker);

    explicit Widget_Playback(QWidget *parent = nullptr);
    ~Widget_Playback() override;

    bool isSmartTabCurrent() const;
    void openDeviceInBasicTab(ydGroupData *device);
    void onPageSwitch(bool leaving);
    void onDeviceLogout(DeviceIteminfo *device);
    void stopAllPlayback(bool clearTimeLine);
    void stopSmartPlayback();
    void refreshTab(const QString &text);

    // YdWindowPage
    void setPageLeaving(bool leaving) override { onPageSwitch(leaving); }
    void stopSmartVideo() override { stopSmartPlayback(); }
    bool smartPlaybackCurrent() const override { return isSmartTabCurrent(); }
    void pageClosing() override { stopAllPlayback(true); }

    QTabWidget *tabWidget() const { return m_tabs; }
    widget_basic_playback *basicTab() const { return m_basic; }
    QWidget *tabOfText(int textId) const;
    QTimer *searchTimer() { return &m_timer; }
    QColor backgroundColour() const;

signals:
    void smartPlayBackSig(bool on);

public slots:
    void StartWaitForDialg();
    void StopWaitForDialg();
    void curPageChange(int index);
    void searchTimeOut();
    void windowBaseMoveRes();
    void addRemotePlaybackBackupByTime(ClipMap vec, bool bencry);
    void addLocalPlayBackBackupByFile(ydChannelData *channel, LocalFileMap localMap);
    void addRemotePlaybackBackupByFile(ydChannelData *channel, RecordFileMap recfileMap, session_id sessid,
                                       bool bencry);
    void addEventPlaybackBackup(EventRecordMap records, bool bremote, bool bencry);

public:
    // Shows the backup tab and hands it copies of the tasks of `device` (a
    // DeviceIteminfo); false when the page has no backup tab or the device
    // is no device record, so that nothing was queued.
    bool addBackupTasks(QObject *device, const QList<RecordBackupTask *> &tasks, bool privateFormat);

private:
    void addTab(QWidget *content, const char *pageName, int textId);
    void wireTab(QWidget *tab, const char *start, const char *stop);
    PlaybackPageTab *pageTab(int textId) const;
    PlaybackBackupList *backupList() const;

    QTabWidget *m_tabs = nullptr;
    widget_basic_playback *m_basic = nullptr;
    QMap<int, QWidget *> m_byText;
    QTimer m_timer;
};
