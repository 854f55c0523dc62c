#pragma once
// The local playback page ("Local_PlayBack" of the main window): the channel
// tree with its filter, the record types and the calendar with a time span
// on the left; the grid of cells (or the fisheye view) with the control bar
// and the time line on the right. The cells play the client's own record
// files one by one or as one synchronous group with a single clock.
//
// widget_localplayback.cpp builds the page and keeps the current cell, the
// left panel, the fisheye view and the export; widget_localplayback_play.cpp
// holds the grid layouts and the playback control.

#include "ydlocalindexobject.h"
#include "ydwindowpage.h"

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QTimer>

class LocalPlaybackRecordSearch;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class Widget_LocalPlayback_Controlbar;
class Widget_LocalPlayback_Fisheye;
class Widget_LocalPlayback_TimeCtrl;
class Widget_LocalPlayback_Video;
class Widget_LocalPlayback_Videos;
class YdBaseToolBox;
class YdCalendar;
class YdClientSvgPushBtn;
class YdTreeView;
class YdVideoScreenLayoutManager;
class YdVideoScreenLayoutMenu;
class YdVolumeWidget;
class periodDateTimeEdit;
class ydBaseLineEdit;
class ydChannelData;
class ydGroupData;
class ydRecordTYpeWidget;
class CheckComboBox;
class ydTreeModelProxy;

class Widget_LocalPlayback : public QFrame, public YdLocalIndexObject, public YdWindowPage {
    Q_OBJECT
public:
    enum Text {
        TabTitleText = 626,
        NoRecordingToDownloadText = 766,
        SyncRefusedText = 3469,
        DownloadTitleText = 72,
        TreePageText = 1702,
        SearchText = 475,
        RecordTypeText = 780,
        TimeText = 482,
        SyncTipText = 778,
        PlayTipText = 190,
        PauseTipText = 175,
        StopTipText = 266,
        SpeedTipText = 962,
        SlowerTipText = 1024,
        FasterTipText = 1023,
        SingleTipText = 963,
        PlayAllTipText = 955,
        StopAllTipText = 956,
        FisheyeTipText = 88,
        LayoutTipText = 118,
        FullScreenTipText = 99,
        SoundTipText = 253,
        CollapseTipText = 91,
        ExpandTipText = 80,
    };

    explicit Widget_LocalPlayback(QWidget *parent = nullptr);
    ~Widget_LocalPlayback() override;

    // ---- what the main window asks ----
    void stopOnLeave(bool stop);
    void stopAndClearCells(bool clear);
    void closeDetachedGrid();
    // The window leaves the page (playback stops) or closes its tab.
    void setPageLeaving(bool leaving) override { stopOnLeave(leaving); }
    void pageClosing() override
    {
        stopAndClearCells(true);
        closeDetachedGrid();
    }

    // ---- parts, for the window and for tests ----
    Widget_LocalPlayback_Video *currentCell() const { return m_curWnd; }
    const QList<Widget_LocalPlayback_Video *> &cells() const { return m_cells; }
    Widget_LocalPlayback_Video *cellByIndex(int windowIndex) const;
    Widget_LocalPlayback_Videos *grid() const { return m_grid; }
    Widget_LocalPlayback_TimeCtrl *timeLine() const { return m_timeLine; }
    Widget_LocalPlayback_Fisheye *fisheyePage() const { return m_fisheye; }
    Widget_LocalPlayback_Controlbar *controlBar() const { return m_bar; }
    LocalPlaybackRecordSearch *search() const { return m_search; }
    YdCalendar *calendar() const;
    periodDateTimeEdit *periodEdit() const { return m_dataTimeEdit; }
    QStackedWidget *stack() const { return m_stack; }
    QWidget *leftPanel() const { return m_left; }
    QWidget *controlFrame() const { return m_controlFrame; }
    YdClientSvgPushBtn *button(const QString &objectName) const;
    YdVolumeWidget *volumeWidget() const { return m_volume; }
    YdTreeView *treeView() const { return m_tree; }
    ydRecordTYpeWidget *recordTypePage() const { return m_recordTypes; }
    QPushButton *othersButton() const { return m_othersButton; }
    CheckComboBox *recordTypeCombo() const { return m_recordCombo; }
    int layoutId() const { return m_layoutId; }
    bool syncMode() const { return m_syncMode; }
    void *syncGroup() const { return m_group; }
    // What the current group's messages carry: each group has its own, so a
    // message of a group already stopped ends no later one.
    void *syncGroupTag() const { return reinterpret_cast<void *>(quintptr(m_groupSerial)); }
    // How the synchronous group is opened from its members' sessions; tests
    // put in one that refuses. Null puts the player's back.
    using SyncGroupOpener = void *(*)(const QList<void *> &members, int kind, QObject *receiver, void *user);
    static void setSyncGroupOpener(SyncGroupOpener open);
    int playButtonState() const { return m_playState; }
    int fasterStep() const { return m_fasterStep; }
    int slowerStep() const { return m_slowerStep; }
    bool isFullScreen() const { return m_fullScreen; }
    bool soundOpenFlag() const { return m_volumeOpen; }
    bool volumeSoundOn() const { return m_volumeSoundOn; }
    int volumeValue() const { return m_volumeValue; }

    // ---- grid (layouts, swaps, full screen) ----
    void setScreenLayout(int layoutId);
    void relayoutAfterSwap(int place);
    static int lastCellOfLayout(int layoutId);
    QList<int> cellsPerLayout() const { return m_cellsPerLayout; }

    // ---- playback control ----
    void toggleSyncMode();
    void pausePlayback(const QString &operation);
    int sendSyncSpeed(bool faster);
    void showSpeedIcon(int speed);
    QString speedIcon() const { return m_speedIcon; }
    void updateControlButtons(bool hasFiles);
    void onSyncTimer();
    // ">>": opens the record type pop-up, or closes it.
    void toggleRecordTypePage();

signals:
    void updateSyncSpeed(const QString &text);
    void resetTimeCtrlBarRequest();
    void mySignal();

public slots:
    void playVideo();
    void stopVideo();
    void playOrPause();
    void FullScreen();
    void fasterVideo();
    void slowerVideo();
    void playAllVideo();
    void stopAllVideo();
    void mouseDoubleRes();
    void showLayoutMenu();
    void updateSpeed(quint8 speed);
    void layoutMenuResponse(int id);
    void curIndexChangedRes(int windowIndex);
    void changePlayPos(const QTime &time, int row);
    void onBtnPlaySingleClicked();
    void onBtnPlayControlClicked() {}
    void localPbMonthSearchReqslot(ydChannelData *channel, bool checked);
    void syncCurrentPlaybackVideo(const QModelIndex &index);
    void normalPlayVideo();
    void onBtnSoundClicked();
    void setSoundResp(bool on);
    void setSoundButtonOff();
    void setVolumeResp(int volume);
    void setPlayOrPauseState(bool showPause, int state);
    void playDragVideo(int windowIndex);
    void quitFisheyeMode();
    void onBtnFisheyeClicked();
    void onBtnDownloadClicked();
    void openDragDevResp(ydGroupData *) {}
    void changeFramPositionRsp(Widget_LocalPlayback_Video *source, Widget_LocalPlayback_Video *target);
    void onBtnSearchClicked();
    void searchCalendarRecFilesByMonth();
    void SearchFilter();
    void OnBtnShowOrHide();
    void mySlot();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void customEvent(QEvent *event) override;

private:
    void buildForm();
    void buildCells();
    void connectCell(Widget_LocalPlayback_Video *cell);
    YdClientSvgPushBtn *addBarButton(const char *name, const char *icon, const QString &tip, QSize minSize = QSize(),
                                   QSize iconSize = QSize());
    void applyVolumeTo(Widget_LocalPlayback_Video *cell);
    bool anyCellPlays() const;
    void rebuildGrid(int layoutId, int first, int margins);
    void setButtonIcon(YdClientSvgPushBtn *b, const QString &icon);
    void setCalendarEnabled(bool on);
    void setStripIcon(bool panelShown);

    int m_cellCount = 16;
    int m_layoutId = -1;
    int m_previousLayout = 0;
    int m_selectedPlace = -1;
    int m_fasterStep = 6;
    int m_slowerStep = 4;
    int m_playState = 0;
    bool m_normalSpeed = false;
    bool m_syncMode = false;
    bool m_fullScreen = false;
    QList<int> m_cellsPerLayout;
    QList<void *> m_members;
    QTimer m_syncTimer;
    void *m_group = nullptr;
    quint64 m_groupSerial = 0;
    ydTreeModelProxy *m_proxy = nullptr;
    YdTreeView *m_tree = nullptr;
    YdVideoScreenLayoutMenu *m_layoutMenu = nullptr;
    Widget_LocalPlayback_Videos *m_grid = nullptr;
    YdVideoScreenLayoutManager *m_layouts = nullptr;
    Widget_LocalPlayback_TimeCtrl *m_timeLine = nullptr;
    Widget_LocalPlayback_Controlbar *m_bar = nullptr;
    Widget_LocalPlayback_Fisheye *m_fisheye = nullptr;
    QPointer<Widget_LocalPlayback_Video> m_fisheyeCell;
    QList<Widget_LocalPlayback_Video *> m_cells;
    LocalPlaybackRecordSearch *m_search = nullptr;
    ydRecordTYpeWidget *m_recordTypes = nullptr;
    CheckComboBox *m_recordCombo = nullptr;
    QPointer<QPushButton> m_othersButton;
    YdVolumeWidget *m_volume = nullptr;
    bool m_volumeSoundOn = false;
    int m_volumeValue = 25;
    bool m_volumeOpen = false;
    QString m_speedIcon;

    // The form.
    QWidget *m_left = nullptr;
    ydBaseLineEdit *m_filter = nullptr;
    YdBaseToolBox *m_toolBox = nullptr;
    periodDateTimeEdit *m_dataTimeEdit = nullptr;
    YdClientSvgPushBtn *m_show = nullptr;
    QStackedWidget *m_stack = nullptr;
    QWidget *m_controlFrame = nullptr;
    QVBoxLayout *m_right = nullptr;
    QList<YdClientSvgPushBtn *> m_buttons;
};
