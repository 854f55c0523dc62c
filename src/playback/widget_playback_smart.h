#pragma once
// The "Smart" tab of the remote playback page: one channel, one day, a
// time-of-day range and an area of the picture in which the recorder looks
// for motion. The stretches it finds become segments of a one-row time line
// and one playback window in smart mode plays them one after the other; the
// window's overlay grid marks the area for a further search.
//
// Searches go to the device object as day (smart) and month searches; every
// answer comes back as a posted event that carries the number of its
// request, and an answer whose request is no longer open is ignored (its
// record copy is given back). The play controls of the tab are in
// widget_playback_smart_controls.cpp.

#include "playbackrecords.h"
#include "widget_playback.h"

#include <QDate>
#include <QList>
#include <QModelIndex>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <memory>
#include <vector>

class DeviceIteminfo;
class PlaybackTimeRows;
class QAction;
class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QVBoxLayout;
class YdCalendar;
class YdClientSvgPushBtn;
class YdDockSideBar;
class YdPlayBackModelDelege;
class YdTreeView;
class YdVolumeWidget;
class Widget_Playback_Controlbar;
class Widget_Playback_PlayControl;
class Widget_Playback_SearchConfig;
class Widget_Playback_TimeCtrl;
class Widget_Playback_Video;
class Widget_Playback_Videos;
class ydBaseLineEdit;
class ydChannelData;
class ydGroupData;
class ydTreeModel;
class ydTreeModelProxy;

class Widget_Playback_Smart : public QWidget {
    Q_OBJECT
public:
    // The colour of every segment a smart search finds.
    static QColor segmentColour() { return QColor(0, 85, 255); }
    // The picture m_pBtnPlayControl shows for a speed step (1..9).
    static QString speedIconOf(int step);
    // What becomes of one found row: clipped to the selected day and the
    // begin-end range, or dropped (false). A row ending on another day, and a
    // row that keeps no time after clipping, is dropped; the size is scaled by
    // the share of the row's time within the day that is kept.
    static bool clipToRange(playbackrecords::DayResult &row, const QDate &day, const QTime &begin, const QTime &end);

    // `tree` is the shared channel tree (not owned).
    explicit Widget_Playback_Smart(ydTreeModel *tree, QWidget *parent = nullptr);
    ~Widget_Playback_Smart() override;

    // ---- the parts, for the page and the tests ----
    Widget_Playback_Video *window() const { return m_window; }
    Widget_Playback_Videos *videos() const { return m_videos; }
    Widget_Playback_TimeCtrl *timeCtrl() const { return m_timeCtrl; }
    PlaybackTimeRows *timeRows() const { return m_rows.get(); }
    YdCalendar *calendar() const { return m_calendar; }
    Widget_Playback_SearchConfig *searchOption() const { return m_option; }
    Widget_Playback_PlayControl *speedPopup() const { return m_playControl; }
    YdVolumeWidget *volumePopup() const { return m_volume; }
    Widget_Playback_Controlbar *hoverBar() const { return m_hoverBar; }
    ydBaseLineEdit *filterEdit() const { return m_fiterChannel; }
    YdTreeView *treeView() const { return m_ptreeView; }
    ydTreeModelProxy *treeProxy() const { return m_proxy; }
    QPushButton *searchButton() const { return m_pBtnSearch; }
    QPushButton *searchConfigButton() const { return m_pBtnSearchConfig; }
    YdClientSvgPushBtn *playButton() const { return m_pBtnPlay; }
    YdClientSvgPushBtn *stopButton() const { return m_pBtnStop; }
    YdClientSvgPushBtn *playControlButton() const { return m_pBtnPlayControl; }
    YdClientSvgPushBtn *reverseButton() const { return m_pBtnReverse; }
    YdClientSvgPushBtn *slowerButton() const { return m_pBtnSlower; }
    YdClientSvgPushBtn *fasterButton() const { return m_pBtnFaster; }
    YdClientSvgPushBtn *singleButton() const { return m_pBtnPlaySingle; }
    YdClientSvgPushBtn *soundButton() const { return m_pBtnSound; }
    YdClientSvgPushBtn *smartButton() const { return m_smarttoolbtn; }
    YdClientSvgPushBtn *clearButton() const { return m_ClearToolbtn; }
    const QList<QCheckBox *> &channelBoxes() const { return m_channelBoxes; }

    // ---- state ----
    int searchMode() const { return m_searchMode; }
    int playState() const { return m_playState; }
    quint32 recordType() const { return m_recordType; }
    QString beginTime() const { return m_beginTime; }
    QString endTime() const { return m_endTime; }
    bool persian() const { return m_persian; }
    const QList<QPair<quint64, QDate>> &monthMarks() const { return m_monthMarks; }
    int openSearches() const { return int(m_searches.size()); }
    // The tag the i-th open search's answers carry (null past the end).
    void *openSearchTag(int i) const
    {
        return i >= 0 && i < int(m_searches.size()) ? reinterpret_cast<void *>(m_searches[size_t(i)]->serial)
                                                    : nullptr;
    }
    // The pictures the buttons show now.
    QString playIcon() const { return m_playIcon; }
    QString speedIcon() const { return m_speedIcon; }
    QString soundIcon() const { return m_soundIcon; }
    bool volumeShown() const { return m_volumeShown; }
    // The chosen channels: the checked box in device-login mode, else the
    // tree's smart-marked channels.
    QList<ydChannelData *> chosenChannels() const;

signals:
    void smartStartDialog();
    void smartStopDialog();
    void emitSmartPlaySig(bool on);
    void smartPlayBackSig(bool on);

public slots:
    // ---- searches ----
    void searchRecFilesByDay();
    void SmartSearchOperation();
    void StopWaitForDialg();
    void searchTimeOut();
    void searchCalendarRecFilesByMonth();
    bool searchRecFilesByMonth(ydChannelData *curChannel);
    bool searchMonth(DeviceIteminfo *device, ydChannelData *channel, int callIndex = 1);
    void searchResponseByDrag(ydChannelData *channel, QWidget *widget, bool bsingleCh = false);
    void openDragDevResp(ydGroupData *pGro);
    void UpdataSmartPlaybackRes(ydChannelData *ch);
    void FilterOrg();
    void onTreeViewDoubleClicked(QModelIndex index);
    void openSearchConfig();

    // ---- play controls ----
    void playOrPause();
    void pauseVideo(QString type = QStringLiteral("pause"));
    void playVideo();
    void normalPlayVideo();
    void stopVideo();
    void fasterVideo();
    void slowerVideo();
    void reverseVideo();
    void onBtnPlaySingleClicked();
    void onBtnPlayControlClicked();
    void setVideoWndSpeed(uchar speed);
    void updateSpeed(uint speed);
    void onBtnSoundClicked();
    void setSoundResp(bool bOpen);
    void setVolumeResp(int value);
    void setSoundButtonOff();
    void changePlayPos(QTime time, int iWndIndex, bool mouse);

    // The main window moved: the area overlay follows the picture.
    void mainWindowMoved();

protected:
    void customEvent(QEvent *event) override;

private:
    struct Search {
        PlaybackSearchRequest record;
        quintptr serial = 0;
        void *handle = nullptr;
        // Known only while it exists: the device list may delete it while
        // its search is open.
        QPointer<DeviceIteminfo> device;
        bool day = false;
        // The device refused the day search ("no authority"); it still ends
        // by the time-out, which then names the refusal.
        bool refused = false;
        bool closed = false; // a month search's end came
    };
    void monthSearchClosed(Search *search);

    void buildForm();
    void buildChannelBoxes();
    void onChannelBoxClicked();
    void setButtonPicture(YdClientSvgPushBtn *button, const QString &name);
    void toast(int textId);
    bool smartDaySearch(ydChannelData *channel, int windowIndex, bool wholePicture);
    void stopAllSearches();
    void dayResult(Search *search, bool hasPayload, const QByteArray &payload);
    void monthResult(Search *search, bool hasPayload, const QByteArray &payload);
    void setSmartMark(ydChannelData *channel, int value);
    void startPlaybackAfterSearch();
    // ---- play controls ----
    void setPlayButtonState(bool playing, int state);
    void setSpeedIcon(int step);
    void updateControlStates(bool on);
    void leaveRegionCapture();
    bool rowHasSegments() const;

    ydTreeModel *m_tree;
    Widget_Playback_Video *m_currentWindow = nullptr;
    int m_searchMode = 0;
    bool m_loginMode = false;
    quint32 m_recordType = 0;
    int m_playState = 0;
    QString m_beginTime, m_endTime;
    QList<QPair<quint64, QDate>> m_monthMarks;
    QList<QCheckBox *> m_channelBoxes;
    std::vector<std::unique_ptr<Search>> m_searches;
    bool m_persian = false;
    // A search that was to start playback found its segments only after the
    // call returned (answers arrive as events): playback starts at its end.
    bool m_playWhenFound = false;
    bool m_volumeShown = false;
    QString m_playIcon, m_speedIcon, m_soundIcon;

    // widgets
    YdDockSideBar *m_sideBar = nullptr;
    QFrame *m_pLayoutLeft = nullptr;
    ydBaseLineEdit *m_fiterChannel = nullptr;
    QAction *m_filterAction = nullptr;
    QFrame *m_pLeftFrame = nullptr;
    YdTreeView *m_ptreeView = nullptr;
    QWidget *m_widDate = nullptr;
    QLabel *m_pSearchConfigLab = nullptr;
    QPushButton *m_pBtnSearchConfig = nullptr;
    QPushButton *m_pBtnSearch = nullptr;
    QFrame *m_pVideosframe = nullptr;
    QWidget *m_pControlBar = nullptr;
    QVBoxLayout *m_bottomTimeLine = nullptr;
    YdClientSvgPushBtn *m_pBtnPlay = nullptr;
    YdClientSvgPushBtn *m_pBtnStop = nullptr;
    YdClientSvgPushBtn *m_pBtnPlayControl = nullptr;
    YdClientSvgPushBtn *m_pBtnReverse = nullptr;
    YdClientSvgPushBtn *m_pBtnSlower = nullptr;
    YdClientSvgPushBtn *m_pBtnFaster = nullptr;
    YdClientSvgPushBtn *m_pBtnPlaySingle = nullptr;
    YdClientSvgPushBtn *m_pBtnSound = nullptr;
    YdClientSvgPushBtn *m_smarttoolbtn = nullptr;
    YdClientSvgPushBtn *m_ClearToolbtn = nullptr;

    ydTreeModelProxy *m_proxy = nullptr;
    YdPlayBackModelDelege *m_delegate = nullptr;
    Widget_Playback_SearchConfig *m_option = nullptr;
    Widget_Playback_PlayControl *m_playControl = nullptr;
    YdVolumeWidget *m_volume = nullptr;
    YdCalendar *m_calendar = nullptr;
    Widget_Playback_TimeCtrl *m_timeCtrl = nullptr;
    std::unique_ptr<PlaybackTimeRows> m_rows;
    Widget_Playback_Videos *m_videos = nullptr;
    Widget_Playback_Video *m_window = nullptr;
    Widget_Playback_Controlbar *m_hoverBar = nullptr;
};

// The smart tab as the playback page drives it: the page stops its playback
// when another tab or page is chosen, ends its search at the page's time-out
// and tells it when the main window moved (its overlay follows the picture).
class PlaybackSmartPageTab : public Widget_Playback_Smart, public PlaybackPageTab {
public:
    using Widget_Playback_Smart::Widget_Playback_Smart;
    void stopTabPlayback() override { stopVideo(); }
    void tabSearchTimeOut() override { searchTimeOut(); }
    void pageMoved() override { mainWindowMoved(); }
};
