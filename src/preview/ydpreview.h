#pragma once
// The live page ("Mainview"): a side panel with the device tree, the video
// wall with its layouts, and the control bar under the wall (open and stop
// all, stream type, sound, layouts, scale, full screen, paging). Stream work
// of the cells runs on the device worker thread; the page reacts to the
// finished opens and closes and orders its own deletion behind them.

#include "ydvideoscreen.h"

#include <QColor>
#include <QFrame>
#include <QPointer>
#include <QSharedPointer>

#include <atomic>
#include <functional>
#include <memory>

class DeviceIteminfo;
class QJsonObject;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QListWidgetItem;
class QLineEdit;
class QSplitter;
class QStackedWidget;
class QTimer;
class QToolButton;
class PreviewVideo;
class PreviewVideoFrame;
class ydChannelData;
class ydCustomTreeWidget;
class ydGroupData;
class YdVideoScreenLayoutMenu;
class YdSwitchScale;
class YdVolumeWidget;
struct ydconRef;

class YdPreview : public QFrame {
    Q_OBJECT
public:
    explicit YdPreview(QWidget *parent = nullptr);
    ~YdPreview() override;

    YdVideoScreen *wall() const { return m_wall; }
    // The layout picker, made when first asked for (the layout button's
    // first click).
    YdVideoScreenLayoutMenu *layoutMenu() const;
    YdVolumeWidget *volumePopup() const { return m_volumePopup; }
    // The three pop-ups of the bar by kind (YdVolumeWidget::Sound, Light,
    // Buzzer) and whether each is up; the light controls use the other two.
    YdVolumeWidget *popup(int kind) const;
    bool popupShown(int kind) const;
    // Shows a pop-up right above its button and hides the other two.
    void showPopup(int kind);
    YdSwitchScale *scaleSwitch() const { return m_scaleSwitch; }
    // The side panel's device tree; the page shows what is set here (the
    // shared device tree of the program, or the built-in channel tree).
    void setDeviceTreeWidget(QWidget *tree);
    QWidget *deviceTreeWidget() const { return m_tree; }
    // Normal mode: the device panel (search field over the device tree).
    ydCustomTreeWidget *deviceTreePanel() const { return m_treePanel; }

    // 0 main, 1 sub (2 third with the three-step option) for all channels.
    int currentAllStreamType() const;
    int currentLayoutIndex() const { return m_layoutIndex; }
    int displayScaleIndex() const { return m_scaleIndex; }
    // Window count of a layout index in the page's table, -1 outside it.
    int windowCountOf(int layoutIndex) const;
    // Table index for a channel count: the first whose windows hold it, or the last.
    int layoutIndexFor(int channelCount) const;

    // Life cycle (called by the main window).
    void suspendOrResume(bool leaving);
    void setSoundSuspended(bool leaving);
    void restoreViewState(const WallState &state);
    void saveViewState(WallState &state) const;
    // Closes the wall when it was taken out of the page (full screen on
    // another screen) at shut-down.
    void closeDetachedWall();
    // The device information pop-up, while it exists: it covers the page and
    // closes when the page's tab is left.
    void setDeviceInfoPopup(QWidget *popup);
    bool tourRunning() const { return m_wall->tourRunning(); }

    // The saved views and tours of the page come from another library: it
    // installs a hook that the constructor runs last, with the page.
    static void setViewsHook(std::function<void(YdPreview *)> hook);
    // The device controls (lights, siren, manual alarm, talk, device
    // information) attach to the page's buttons through this hook, run by
    // the constructor before the views hook.
    static void setDeviceControlsHook(std::function<void(YdPreview *)> hook);
    // The tool box of the side panel (m_pLeftWidget): titled pages of which
    // one is open; the views add their page here.
    QWidget *leftPanel() const { return m_left; }
    void addLeftPage(const QString &title, QWidget *page);
    // The side bar the tool box sits in (none for a single camera in
    // device-login mode).
    QWidget *sideBar() const { return m_sideBar; }
    // With the second-tree build option: the hidden panel over the custom
    // groups (filter mode 13); it follows the wall like the device tree and
    // its rows reach the page the same way.
    ydCustomTreeWidget *secondTreePanel() const { return m_secondTreePanel; }
    // The face alarm panel beside the wall, and its global x while visible
    // (else 0).
    QWidget *facePanel() const { return m_facePanel; }
    int facePanelLeft() const;
    // Other live pages open their own floating dialogs: this page's fisheye
    // (image) and PTZ dialogs close, so that one window shows them.
    void closeImageDialog();
    void closePtzDialog();
    // A main-window tab is being dragged (1) or not (0): the cell bar hides
    // meanwhile.
    void setDragState(int dragging);
    // The channels the channel list shows.
    void setDeviceListItems(const QList<ydChannelData *> &items);
    // The program's face panel comes from the face subsystem: it installs a
    // maker; without one the page keeps an empty panel.
    static void setFacePanelMaker(std::function<QWidget *(QWidget *parent)> maker);
    // The build's colour scheme ("build/colourScheme": slate, silver, grey,
    // dark, green, lilac, sand or anything else) and what it paints.
    static QString colourScheme();
    static QColor backgroundOfScheme(const QString &scheme);
    static QColor showFaceColourOfScheme(const QString &scheme);
    QWidget *controlBar() const { return m_controlBar; }
    QComboBox *tourSelector() const { return m_comSwitch; }
    // Runs `then` on the GUI thread once the device worker has run every
    // request queued before (the stops of the cells), and only while the
    // page lives.
    void postBehindWorker(std::function<void()> then);

    // Start-up opening with the auto-open build option: the first online
    // device whose information has arrived fills the wall; tried every
    // 600 ms, at most 10 times (a reset starts the count again).
    void openFirstLoggedInDevice(bool reset = false, DeviceIteminfo *device = nullptr);
    // Tests shorten the 600 ms between tries.
    static void setFirstOpenRetryMs(int ms);

    // The stream row of device-login mode: 0 main, 1 sub, 2 mobile.
    QToolButton *streamButton(int type) const;
    QToolButton *barButton(const QString &name) const;
    // The channel name the last light-state query used.
    QString lightChannelName() const { return m_lightChannelName; }

    // Light state requests of the selected channel's device (HTTP API).
    bool queryLightState(ydChannelData *channel, int requestIndex);
    DeviceIteminfo *refreshLightState();
    bool postLightSet(const QJsonObject &json, int requestIndex);
    // The parameter message a light set becomes on a device reached through
    // its device object: {"type": channel index, "message": 715, "data"}.
    QJsonObject composeLightSet(const QJsonObject &json) const;
    // Set by the light controls: the next floodlight state answer becomes a
    // set request (0 floodlight, 1 siren); cleared when a cell is selected.
    void setLightTogglePending(int which, bool pending);
    bool lightTogglePending(int which) const;
    // The sound switch was on when a cell talk began (it is turned on again
    // when the talk ends).
    bool soundWasOn() const { return m_soundWasOn; }

signals:
    void deletePreviewSig();
    // Stop all was asked for (a running tour stops first).
    void stopAllRequested();
    // The page's tab is being left (true) or was entered again (false).
    void suspendRequested(bool leaving);
    void OpenAIAlarmConfig();
    // A light toggle turned a state answer into this set message (see
    // composeLightSet); the device controls send it.
    void lightSetComposed(const QJsonObject &message);

public slots:
    void switchScreenLayout(int index);
    void showLayoutMenu();
    void HideLayoutMenu();
    void OnSwitchScaleClicked();
    void OnSwitchScaleChange(int index);
    void switchAllChannelSreamType();
    void switchStream(int type, ydChannelData *ch = nullptr);
    void doSoundButtonClicked();
    void setSoundResp(bool on);
    void setVolumeResp(int value);
    void setSoundButtonOff();
    // The sound pop-up closed: a close by a click on its own button keeps
    // the shown mark, so that the button's click toggles the pop-up.
    void volumepagecloseRes();
    void doCurVideoStatusChanged(PreviewVideoFrame *frame);
    void doOpenAllClicked();
    void doStopAllClicked();
    void onDevWorkFinished(int type, int result, QSharedPointer<ydconRef> ref);
    // Device-login mode: fills the wall with the device's channels once the
    // page's window is visible (checked every second until then).
    void FirstOpenDevAllPreview(int chNo = -1);
    // The alarm-picture switch: flips whether cells draw alarm pictures.
    void toggleAlarmPictures();
    // Per-channel stream choice; without a channel (device-login mode) the
    // channel list's current row.
    void mainStream(ydChannelData *ch = nullptr);
    void subStream(ydChannelData *ch = nullptr);
    void mobileStream(ydChannelData *ch = nullptr);
    // Stops every cell showing a channel of the group.
    void closeAllChannel(quint64 groupId);
    // An entry of the device tree's menu: open or close the group's
    // channels here, device commands to the subsystems that run them.
    void onGroupCommand(quint64 groupId, int code);
    // The device tree's action codes on a group or device row and on a
    // channel row (a channel answers 8 select and 9 open only).
    void clickGroupRes(ydGroupData *group, int code);
    void clickChannelRes(ydChannelData *channel, int code);
    // m_pShowFace and m_pShowAiAlarmPage: show or hide the face panel.
    void toggleFacePanel();
    void toggleAiAlarmPanel();
    // A device with face alarms logged in: the AI alarm button may show.
    void onShowFaceAlarm();
    // The main window's nudge: resize by -1 x -1 and back (forces a re-layout).
    void relayout();
    // Opens a channel on the wall (refused with a toast while a tour runs).
    void OnTreeItemDbClick(ydChannelData *channel);
    // Selects the cell that shows the channel (none: clears the selection).
    void syncCurrentVideo(ydChannelData *channel);
    // Device-login channel list (the row number is the channel number): a
    // click selects the channel's cell, a double click opens the channel or
    // shows its playing cell alone, on whichever wall shows it.
    void OnChListItemClick(QListWidgetItem *item);
    void OnChListItemDbClick(QListWidgetItem *item);
    // The wall shows one window (true) or more: the stream row follows.
    void UpdateStreamBtnStatusRsp(bool bLayoutOne);

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    // Device events: floodlight state answers and set results (kinds 1027
    // and 1028) and the end of a device talk (1013, 1014).
    void customEvent(QEvent *event) override;

private:
    void buildLayoutMenu();
    QToolButton *addBarButton(const QString &name, int tooltipId, const QString &icon = QString());
    void makeSidePanel(QHBoxLayout *root);
    void buildLeftPanel();
    void buildFacePanel();
    void applyColourScheme();
    void applyTabOrder();
    void showAiAlarmState(bool panelShown);
    void buildStreamRow();
    void fillTourSelector();
    void buildDeviceTree();
    // Re-applies the device panel's search filter.
    void refilterDeviceTree();
    void applyLoginStreamRules();
    void onStreamButton(int type);
    void onRelayModeStream(bool relay);
    void on4kStream();
    void setChannelStream(ydChannelData *ch, int target);
    // Device-login mode: the login device, its model among the single-stream
    // codes, and whether the model rules keep the main stream off on relay.
    DeviceIteminfo *loginDevice() const;
    bool singleStreamModel() const;
    bool isFirstSingleStreamModel() const;
    bool relayBlocksMain() const;
    void setStreamButton(int mode);
    void showStreamMode(int mode);
    void refreshStatusText();
    void applyLightAnswer(const QByteArray &payload);
    void onTalkEvent(QEvent *event);
    void hidePopup(int kind);
    // Opens the channel here, or maximises (restores) the first playing cell
    // showing it: on this wall, or on any wall with anyWall.
    void openOrShowAlone(ydChannelData *channel, bool anyWall);
    ydChannelData *channelOfListItem(QListWidgetItem *item) const;
    void onTalkSound();

    YdVideoScreen *m_wall = nullptr;
    YdVideoScreenLayoutMenu *m_layoutMenu = nullptr;
    QWidget *m_left = nullptr;
    QWidget *m_tree = nullptr;
    ydCustomTreeWidget *m_treePanel = nullptr;
    ydCustomTreeWidget *m_secondTreePanel = nullptr;
    QWidget *m_sideBar = nullptr;
    QWidget *m_facePanel = nullptr;
    QToolButton *m_btnShowFace = nullptr;
    QToolButton *m_btnShowAiAlarm = nullptr;
    QStackedWidget *m_stackRight = nullptr;
    QSplitter *m_splitter = nullptr;
    QWidget *m_controlBar = nullptr;
    QToolButton *m_btnVolume = nullptr;
    QToolButton *m_btnOpenAll = nullptr;
    QToolButton *m_btnStopAll = nullptr;
    QToolButton *m_btnSdHd = nullptr;
    QToolButton *m_btnLayout = nullptr;
    QToolButton *m_btnFullScreen = nullptr;
    QToolButton *m_btnSwitchScale = nullptr;
    QToolButton *m_easyMode = nullptr;
    bool m_alarmPicturesOff = false;
    YdVolumeWidget *m_volumePopup = nullptr;
    YdVolumeWidget *m_lightPopup = nullptr;
    YdVolumeWidget *m_alarmPopup = nullptr;
    bool m_popupShown[3] = {false, false, false};
    YdSwitchScale *m_scaleSwitch = nullptr;
    QToolButton *m_btnDevTalk = nullptr;
    QToolButton *m_btnManual = nullptr;
    QToolButton *m_btnDevInfo = nullptr;
    bool m_soundWasOn = false;
    QPointer<QWidget> m_devInfoPopup;
    bool m_talkSoundSaved = false;
    QComboBox *m_comSwitch = nullptr;
    QWidget *m_streamRow = nullptr;
    QToolButton *m_streamBtns[3] = {nullptr, nullptr, nullptr};
    QToolButton *m_btnLight = nullptr;
    QToolButton *m_btnBuzzer = nullptr;
    QToolButton *m_btnRBLight = nullptr;
    bool m_lightTogglePending[2] = {false, false};
    QString m_lightChannelName;
    bool m_fourK = false;
    QWidget *m_channelList = nullptr;
    QToolButton *m_btnFirst = nullptr;
    QToolButton *m_btnPrev = nullptr;
    QToolButton *m_btnNext = nullptr;
    QToolButton *m_btnLast = nullptr;
    QLineEdit *m_editPage = nullptr;
    QLabel *m_labPage = nullptr;
    QLabel *m_labStatus = nullptr;
    int m_layoutIndex = 1;
    int m_scaleIndex = 0;
    int m_streamTooltip = 2948;
    bool m_soundOn = false;
    int m_volume = 25;
    QList<int> m_windowCounts;
    QPointer<PreviewVideo> m_currentVideo;
    ydChannelData *m_currentChannel = nullptr;
    bool m_ptzAllowed = false;
    bool m_firstOpenDone = false;
    QTimer *m_firstOpenTimer = nullptr;
    // While false, work items queued for the page do nothing.
    std::shared_ptr<std::atomic<bool>> m_alive;
};
