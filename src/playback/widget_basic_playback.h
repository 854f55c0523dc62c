#pragma once
// The Basic tab of the remote playback page: the channel tree, the calendar
// and the search buttons on the left; on the right the grid of playback
// windows, the control bar under it and the time line with one row per
// window. The search road (BasicPlaybackSearch) fills the rows, the play
// road (BasicPlaybackPlay) plays them, one session per window or one
// synchronous session; the tab adds the control bar's commands, the enable
// rules, and the clip and file downloads handed to the backup list.

#include "playbackdownloads.h"

#include <QDate>
#include <QList>
#include <QPointer>
#include <QWidget>

class BasicPlaybackPlay;
class BasicPlaybackSearch;
class PlaybackGridController;
class PlaybackTabVideo;
class PlaybackTimeLineRows;
class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QStackedWidget;
class Widget_Playback_Controlbar;
class Widget_Playback_PlayControl;
class Widget_Playback_SearchConfig;
class Widget_Playback_TimeCtrl;
class Widget_Playback_Video;
class Widget_Playback_Videos;
class YdCalendar;
class YdClientSvgPushBtn;
class YdFisheyeModeWidget;
class Dialog_Base;
class YdPlayBackModelDelege;
class YdSwitchScale;
class YdTreeView;
class YdVideoScreenLayoutManager;
class YdVideoScreenLayoutMenu;
class YdVolumeWidget;
class ydBaseLineEdit;
class ydChannelData;
class ydGroupData;
class ydTreeModel;
class ydTreeModelProxy;

class widget_basic_playback : public QWidget {
    Q_OBJECT
public:
    // The speed steps shared by the windows, the session and the speed panel.
    static QString speedLabel(int step);
    static QString speedCommand(int step);
    static QString speedIcon(int step);

    // `tree`: the shared channel tree (null in device-login mode).
    explicit widget_basic_playback(ydTreeModel *tree, QWidget *parent = nullptr);
    ~widget_basic_playback() override;
    // The channel tree's filter (null in device-login mode or without a tree).
    ydTreeModelProxy *treeProxy() const { return m_proxy; }

    // ---- the grid (page and layout menu) ----
    void applyLayout(int index);
    int layoutIndex() const;
    void mouseDoubleRes();

    // ---- search road ----
    void searchRecFilesByDay();
    void searchCalendarRecFilesByMonth();
    void refreshMarksIfLocal();
    // Device recordings (true) or this client's local recordings: every
    // playback stops, the windows and rows are emptied, the marks searched again.
    void setRecordMode(bool remote);
    void searchTimeOut();
    void openDragDevResp(ydGroupData *device);
    void openChannels(const QList<ydChannelData *> &channels);
    void searchResponseByDrag(ydChannelData *channel, QWidget *window, bool singleChannel);
    // Channels that take part in searches, in the tree's order.
    QList<ydChannelData *> chosenChannels() const;
    // A device logged out: its checked channels are unchecked; true when any was.
    bool uncheckDevice(qint64 deviceId);

    // ---- play road ----
    bool playAll();
    void stopAll();
    void closeSync();
    void stopAndClear(bool clear);
    void leaveTab(bool stop);
    void changePlayPos(const QTime &time, int windowIndex, bool mouse);

    // ---- control bar ----
    void playOrPause();
    void pauseAll(const QString &command);
    void resumeNormal();
    void fasterVideo();
    void slowerVideo();
    void reverseVideo();
    void onBtnPlaySingleClicked();
    void onSyncToggled(bool checked);
    void setPlayButtonState(bool playing, int state);
    void setSpeedIcon(int step);
    void resetSound();
    void updateControlStates();
    int sendSyncCommand(const QString &command);
    int sendSyncSpeed(bool faster);
    void updatePlaySpeed(int step);
    void OnSwitchScaleChange(int index);
    void layoutMenuResponse(int index);
    void FullScreen();

    // ---- clipping and downloads ----
    void onBtnClipVideoClicked();
    void onBtnDownloadClicked();
    void resetVideoClipRespone();
    ydChannelData *channelOfWindow(int number) const;
    QString streamTypeOfWindow(int number) const;
    // The day whose recordings the rows show: the one searched, which a day
    // picked in the calendar since (without a search) does not change.
    QDate rowsDay() const;
    // The clip request of window `n` between the two marks of the searched day.
    YdDownload_Cut clipRequest(int n, const QDate &day, const QTime &a, const QTime &b) const;

    // ---- state and parts (page and tests) ----
    bool syncMode() const { return m_sync; }
    bool clipMode() const { return m_clipMode; }
    int playButtonState() const { return m_playState; }
    int fastIndex() const { return m_fast; }
    int slowIndex() const { return m_slow; }
    bool normalFlag() const { return m_normal; }
    int scaleIndex() const { return m_scale; }
    bool isFullScreen() const { return m_fullScreen; }
    QString speedIconShown() const { return m_speedIcon; }
    QString playIconShown() const { return m_playIcon; }
    QString clipIconShown() const { return m_clipIcon; }
    QList<Widget_Playback_Video *> windows() const;
    Widget_Playback_Video *currentWindow() const { return m_current; }
    Widget_Playback_Videos *videos() const { return m_videos; }
    Widget_Playback_TimeCtrl *timeLine() const { return m_timeLine; }
    PlaybackTimeLineRows *rows() const { return m_rows; }
    BasicPlaybackSearch *search() const { return m_search; }
    BasicPlaybackPlay *player() const { return m_play; }
    YdCalendar *calendar() const { return m_calendar; }
    YdTreeView *tree() const { return m_tree; }
    ydTreeModel *treeModel() const { return m_model; }
    Widget_Playback_SearchConfig *searchOptions() const { return m_options; }
    Widget_Playback_Controlbar *hoverBar() const { return m_hover; }
    Widget_Playback_PlayControl *speedPanel() const { return m_speedPanel; }
    YdVolumeWidget *volume() const { return m_volume; }
    YdVideoScreenLayoutMenu *layoutMenu() const { return m_layoutMenu; }
    QPushButton *searchButton() const { return m_btnSearch; }
    YdClientSvgPushBtn *modeButton() const { return m_btnMode; }
    YdFisheyeModeWidget *fisheyePicker() const { return m_fisheye; }
    Dialog_Base *fisheyeDialog() const { return m_fisheyeDialog; }
    // Device-login mode: the box of each channel of the login device.
    QList<QCheckBox *> loginChannelBoxes() const
    {
        QList<QCheckBox *> out;
        for (const auto &b : m_loginBoxes)
            out << b.first;
        return out;
    }
    enum Button {
        Download, PlaySynchronize, ClipVideo, Play, Stop, PlayControl, Reverse, Slower, Faster, PlaySingle, Sound,
        Fisheye, LayoutMenu, FullScreenButton, SwitchScale, ButtonCount
    };
    YdClientSvgPushBtn *button(Button b) const { return m_buttons[b]; }

public slots:
    // The current user changed: every playback stops.
    void stopAllSlot() { stopAll(); }

signals:
    void updateSyncSpeed(const QString &label);
    void resetTimeCtrlBarRequest();
    void basicStartDialog();
    void basicStopDialog();
    void SendBackupByTimeCutSig(ClipMap clips, bool encrypt);
    void SendBackupByFileSig(ydChannelData *channel, RecordFileMap files, session_id session, bool encrypt);
    void SendLocalBackupByFileSig(ydChannelData *channel, LocalFileMap files);

private:
    void stepSpeed(bool faster);
    void buildForm();
    void buildLeftPanel();
    void buildControlBar();
    void makeWindows();
    void connectWindow(PlaybackTabVideo *w);
    void setIcon(YdClientSvgPushBtn *b, const QString &name);
    void showRecordMode();
    void playDroppedChannel(Widget_Playback_Video *w);
    void playFoundDevice(bool found);
    void followGridOrder();
    void showFisheyeDialog(bool show);
    void buildLoginChannelBoxes();
    void onLoginChannelBoxClicked(QCheckBox *box);
    void toast(int textId);
    void prepareSearch();
    void syncCalendarMarks();
    void onTreeCheck(ydChannelData *channel);
    void curIndexChangedRes(int index);
    void updateSpeed(quint32 speed);
    void updatePbPlayState();
    void windowPlayEnded();
    void onVideoPlayStateChange(bool playing);
    void onBtnSoundClicked();
    void setSoundResp(bool on);
    void setVolumeResp(int value);
    void onBtnFisheyeClicked();
    void leaveRegionCapture(Widget_Playback_Video *w);
    bool anyOpen() const;
    bool anyRowHasRecords() const;
    bool mayDownload(const ydChannelData *channel) const;
    Widget_Playback_Video *windowOfIndex(int index) const;
    void openClipDownload(QList<YdDownload_Cut> clips);
    void openFileDownload(Widget_Playback_Video *w, const QList<recfile_info_t> &files, session_id session);
    void openLocalFileBackup(Widget_Playback_Video *w, const QList<PlaybackLocalFile> &files);
    void filterOrg(const QString &text);

    ydTreeModel *m_model = nullptr;
    Widget_Playback_Video *m_current = nullptr;
    QList<PlaybackTabVideo *> m_windows;
    int m_maxWindows = 16;
    bool m_sync = false;
    int m_fast = 6, m_slow = 4;
    bool m_normal = false;
    int m_playState = 0;
    int m_scale = 0;
    bool m_fullScreen = false;
    bool m_clipMode = false;
    bool m_volumeShown = false;
    QString m_speedIcon, m_playIcon, m_clipIcon;

    BasicPlaybackSearch *m_search = nullptr;
    BasicPlaybackPlay *m_play = nullptr;
    Widget_Playback_TimeCtrl *m_timeLine = nullptr;
    PlaybackTimeLineRows *m_rows = nullptr;
    Widget_Playback_Videos *m_videos = nullptr;
    YdVideoScreenLayoutManager *m_layouts = nullptr;
    PlaybackGridController *m_grid = nullptr;
    Widget_Playback_Controlbar *m_hover = nullptr;
    Widget_Playback_PlayControl *m_speedPanel = nullptr;
    YdVolumeWidget *m_volume = nullptr;
    YdVideoScreenLayoutMenu *m_layoutMenu = nullptr;
    YdSwitchScale *m_switchScale = nullptr;
    Widget_Playback_SearchConfig *m_options = nullptr;
    YdCalendar *m_calendar = nullptr;
    YdTreeView *m_tree = nullptr;
    ydTreeModelProxy *m_proxy = nullptr;
    YdPlayBackModelDelege *m_delegate = nullptr;
    ydBaseLineEdit *m_filter = nullptr;
    QFrame *m_leftFrame = nullptr;
    QFrame *m_controlBar = nullptr;
    QStackedWidget *m_videoStack = nullptr;
    QPushButton *m_btnSearch = nullptr;
    YdClientSvgPushBtn *m_btnMode = nullptr;
    bool m_dropSingle = false;
    // A device was dropped: its channels play when their day search ends with segments.
    bool m_playDeviceWhenFound = false;
    bool m_optionsInPanel = false;
    // Device-login mode: the login device's channels and their boxes, in channel order.
    QList<QPair<QCheckBox *, ydChannelData *>> m_loginBoxes;
    YdFisheyeModeWidget *m_fisheye = nullptr;
    Dialog_Base *m_fisheyeDialog = nullptr;
    bool m_fisheyePlaced = false;
    QPushButton *m_btnSearchConfig = nullptr;
    QLabel *m_searchConfigLabel = nullptr;
    YdClientSvgPushBtn *m_buttons[ButtonCount] = {};
};
