#pragma once
// The hub of the live controls of one video wall. It follows the pointer
// from cell to cell (as event filter of every cell), carries the hover
// control bar into the cell under the pointer, decides which of its buttons
// show (rights, device abilities, the cell's state), turns the buttons into
// cell operations with one picture mode at a time (digital zoom, 3D
// positioning, fisheye, the PTZ window), and owns the PTZ window, the
// fisheye window and the colour panel, which act on the target cell.
//
// Two cells matter: the current cell (under the pointer; the bar sits in it
// and its buttons act on it) and the target cell (the PTZ and fisheye
// windows act on it). The manager owns neither.

#include "ydfisheyemodewidget.h"

#include <QHash>
#include <QJsonObject>
#include <QPointer>
#include <QRect>
#include <QWidget>

class Dialog_Base;
class DeviceIteminfo;
class PreviewRgbPanel;
class PreviewVideo;
class PreviewVideoFrame;
class QStackedWidget;
class QTimer;
class Widget_Video_Controlbar;
class YdClientSvgPushBtn;
class YdVideoScreenIntercomMenu;
class ydChannelData;

class VideoControlBarManager : public QWidget {
    Q_OBJECT
public:
    explicit VideoControlBarManager(QWidget *parent);
    ~VideoControlBarManager() override;

    // Yes/cancel before a cell leaves one picture mode for another.
    static bool confirmModeSwitch(QWidget *parent, const QString &currentMode, const QString &newMode);

    Q_INVOKABLE void hideControlBar();
    Q_INVOKABLE void hidePtzDialog();
    bool isControlBarVisible() const;
    // The cell the bar was last carried into is on screen (the wall then
    // keeps the bar's talk buttons up to date).
    Q_INVOKABLE bool currentCellVisible() const;
    Q_INVOKABLE void setFisheyeWindowVisible(bool show);
    void setPtzWindowVisible(bool show);
    Q_INVOKABLE void retargetPanels(PreviewVideoFrame *frame);
    Q_INVOKABLE void setDragState(bool dragging);
    void setTourRunning(bool running) { m_tourRunning = running; }
    // The wall drops a cell it deletes.
    void forgetFrame(PreviewVideoFrame *frame);

    // Reads of the PTZ window's pieces and the two cells (for the PTZ pages
    // and tests).
    PreviewVideoFrame *currentFrame() const { return m_curFrame; }
    PreviewVideoFrame *targetFrame() const { return m_targetFrame; }
    Widget_Video_Controlbar *controlBar() const { return m_controlBar; }
    // The PTZ window: the hooks' window of this wall when they keep one,
    // else the manager's own.
    Dialog_Base *ptzDialog() const;
    QStackedWidget *ptzStack() const { return m_ptzStack; }
    // The fisheye window and its mode list, built the first time they are
    // asked for (most walls never open one).
    Dialog_Base *fisheyeDialog() const;
    YdFisheyeModeWidget *fisheyeWidget() const;
    PreviewRgbPanel *rgbPanel() const { return m_rgbPanel; }
    YdVideoScreenIntercomMenu *intercomMenu() const { return m_intercomMenu; }
    bool ptzRequested() const { return m_ptzRequested; }
    void setPtzRequested(bool on) { m_ptzRequested = on; }
    // The 3D coordinate space of the last range answer that carried one.
    int xExtent() const { return m_xExtent; }
    int yExtent() const { return m_yExtent; }
    // Takes the 3D coordinate space from a range answer that carries it,
    // for the channel the range was asked for.
    void apply3DExtents(const QJsonObject &reply);

    // One tick of the automatic hiding (400 ms, always running) and of the
    // hiding while a tab page is dragged (300 ms, from setDragState until
    // the pointer enters a cell).
    void onHideTick();
    void onDragHideTick();
    bool dragHiding() const;

    // The buttons by their field names ("m_btnSnap", ...).
    YdClientSvgPushBtn *button(const QString &name) const;
    QList<YdClientSvgPushBtn *> barButtons() const;

signals:
    void setVideoSelRequest(PreviewVideoFrame *frame);
    void OpenDevTalkSig(DeviceIteminfo *device);
    void sendPTZJSonDataRes(bool bSuccess);

public slots:
    void OnCaptureBtnClick();
    void OnRecordBtnClick();
    void OnZoomBtnClick();
    void OnTalkBtnClick(bool bopen);
    void OnTalkBtnClick() { OnTalkBtnClick(true); }
    void OnSpeakerTalkBtnClick();
    void OnStopBtnClick();
    void OnRGBBtnClick();
    void updateControlBar();
    void updateButtonStatus();
    void doControlBarWasHiden();
    void doRgbRefresh();
    void doRgbResetDefault();
    void OnFisheyeBtnClick(bool bclicked);
    void OnFisheyeBtnClick() { OnFisheyeBtnClick(true); }
    void OnPlaybackBtnClick();
    void setFisheyeModeRes(FISHEYE_COMB_TYPE_E mode);
    void OnPtzBtnClick(bool bclicked);
    void OnPtzBtnClick() { OnPtzBtnClick(true); }
    void On3DPostionClick();
    void Set3DPostion(QRect rect, int width, int height, int vertex);
    void Set3DButtonStatus();

private slots:
    void intercomTypeSlot(bool isIntercom);
    void recHttpResp(int index, QJsonObject obj, int res);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void customEvent(QEvent *event) override;

private:
    YdClientSvgPushBtn *makeButton(const QString &field, const QString &tip, const QString &picture,
                                   bool checkable);
    void createControlBar();
    bool placeControlBar(PreviewVideoFrame *frame);
    void switchCurrentFrame(PreviewVideoFrame *frame);
    void tellNoBar(PreviewVideoFrame *frame);
    void hideBarAndMenus();
    // The wall-relative pointer position.
    QPoint pointerInWall() const;
    QRect frameRectInWall(PreviewVideoFrame *frame) const;
    bool ptzCapable(PreviewVideoFrame *frame) const;
    bool fisheyeCapable(PreviewVideoFrame *frame) const;
    void postRangeRequest(DeviceIteminfo *device, ydChannelData *channel);
    // Switches fisheye off on a video whose mode or window is on (after the
    // operator agreed).
    void leaveFisheye(PreviewVideo *video, bool hideWindow);
    void showFisheyeFailure();
    bool buildFlag(const char *name) const;
    // The managers of the program's other live walls.
    QList<VideoControlBarManager *> otherManagers() const;

    PreviewVideoFrame *m_curFrame = nullptr;
    PreviewVideoFrame *m_targetFrame = nullptr;
    Widget_Video_Controlbar *m_controlBar = nullptr;
    PreviewRgbPanel *m_rgbPanel = nullptr;
    bool m_filterBusy = false;
    bool m_tourRunning = false;
    QTimer *m_hideTimer = nullptr;
    QTimer *m_dragHideTimer = nullptr;

    YdClientSvgPushBtn *m_btnSnap = nullptr;
    YdClientSvgPushBtn *m_btnRecord = nullptr;
    YdClientSvgPushBtn *m_btnTalk = nullptr;
    YdClientSvgPushBtn *m_btnSpeakerTalk = nullptr;
    YdClientSvgPushBtn *m_btnDevTalk = nullptr;
    YdClientSvgPushBtn *m_btnTag = nullptr;
    YdClientSvgPushBtn *m_btnZoom = nullptr;
    YdClientSvgPushBtn *m_btnColor = nullptr;
    YdClientSvgPushBtn *m_btnFisheye = nullptr;
    YdClientSvgPushBtn *m_btnPlayback = nullptr;
    YdClientSvgPushBtn *m_btnPtz = nullptr;
    YdClientSvgPushBtn *m_btn3D = nullptr;
    QList<YdClientSvgPushBtn *> m_allButtons;

    QStackedWidget *m_ptzStack = nullptr;
    Dialog_Base *m_ptzDialog = nullptr;
    bool m_ptzRequested = false;
    int m_xExtent = 0;
    int m_yExtent = 0;
    // Hides the fisheye window if it was ever built.
    void hideFisheyeDialog();
    mutable YdFisheyeModeWidget *m_fisheyeWidget = nullptr;
    mutable Dialog_Base *m_fisheyeDialog = nullptr;
    YdVideoScreenIntercomMenu *m_intercomMenu = nullptr;
    // The device whose PTZ answers reach recHttpResp.
    QPointer<DeviceIteminfo> m_rangeDevice;
    QString m_rangeChannelKey; // the channel of the last range request
    quint64 m_rangeChannelId = 0;
    // Channel id -> the 3D coordinate space its camera answered: a recorder's
    // cameras may each have their own, and a rectangle goes out in the space
    // of the camera it was drawn on.
    QHash<quint64, QPair<int, int>> m_extents;
    // Set while the chooser is filled with a mode the cell already has, so
    // that a refusal is not answered with another attempt.
    bool m_restoringFisheye = false;
};
