#pragma once
// One playback window: a 20-pixel title bar (window name, played time,
// speed) above the render surface into which the player draws. It plays one
// channel's recordings on the device through the device object (session
// kind 1006), follows the played time on its owner's time line, seeks,
// reacts to the session's status texts and stops on every end of playback.
// The commands that change a running session (speed, single frame, sound,
// proportion, fisheye, digital zoom, region capture, snapshots, local
// recording, tags) live in widget_playback_video_commands.cpp.
//
// Windows of one owner share the owner's current-window field; a window
// dragged onto another travels by its window id, which a drop resolves only
// among the windows of the same owner.

#include "playbacklocalfile.h"
#include "playbacksurface.h"

#include <QDateTime>
#include <QFrame>
#include <QJsonValue>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QTime>
#include <QTimer>

#include <atomic>

class DeviceIteminfo;
class PlaybackTimeRows;
class QLabel;
class QMouseEvent;
class QAbstractItemModel;
class ydChannelData;
class ydDev;
class ydGroupData;
class widget_playback_SmartRect;

class Widget_Playback_Video : public QFrame {
    Q_OBJECT
public:
    // A channel (kind 3) or device (kind 2) dropped from the channel tree:
    // the drag data's kind and id, looked up in the tree behind `view`.
    void dropFromTree(const QAbstractItemModel *view, const QByteArray &dragData);
    Widget_Playback_Video(QWidget *parent, Widget_Playback_Video **currentWindow);
    ~Widget_Playback_Video() override;

    // ---- configuration ----
    void setWindowIndex(int index);
    int windowIndex() const { return m_index; }
    void setTimeCtrl(PlaybackTimeRows *timeCtrl);
    PlaybackTimeRows *timeCtrl() const { return m_timeCtrl; }
    void setChannel(ydChannelData *channel);
    void setPlayParams(const QString &begin, const QString &end, const QString &streamType, qint64 recordType,
                       const QJsonValue &recordTypeEx);
    void setRecordMode(bool remote);
    void setHasRecords(bool has) { m_hasRecords = has; }
    bool hasRecords() const { return m_hasRecords; }
    void setSmartMode(bool on);
    bool smartMode() const { return m_smartMode; }
    void setSmartTreeMark(bool on) { m_smartTreeMark = on; }
    void setHoverBarState(bool state, int height);
    void resetSource();
    // The record files of local record mode.
    QList<PlaybackLocalFile> &localFiles() { return m_localFiles; }
    bool timeRepaired() const { return m_timeRepaired; }
    // The device's own recordings of the channel are asked for anew: the
    // times corrected from the local files no longer stand for them.
    void clearTimeRepaired() { m_timeRepaired = false; }
    bool timeShifted() const { return m_timeShift; }
    int sdkFamily() const { return m_sdkFamily; }
    void clearSegmentPosition();

    // ---- playing ----
    // False without a session afterwards; says nothing itself (the callers
    // decide what the operator is told).
    bool play();
    // Whether the window has something play() could open: segments on its
    // time-line row (device playback) or a valid local file.
    bool hasPlayableRecordings() const;
    void stop();
    void seekTo(const QTime &time);
    void resume();
    void refreshPlayedTime();
    // Stops a device playback that has told no played time for too long.
    void giveUpWithoutPlayedTime();
    // The next segment to follow after `cur` (segment cursor).
    bool nextSegment(const QDateTime &cur, QDateTime *nextBegin);

    // ---- queries ----
    ydChannelData *getChannel() const { return m_channel; }
    bool isRemote() const { return m_bRemote; }
    QString streamTypeCode() const;
    // "main stream" or "sub stream", as the last search set it.
    QString streamType() const { return m_streamType; }
    const std::array<quint32, 18> &smartArea() const;
    widget_playback_SmartRect *smartRect() const { return m_smartRect; }
    Widget_Video *videoSurface() const { return m_video; }
    QLabel *nameLabel() const { return m_name; }
    QLabel *timeLabel() const { return m_datetime; }
    QLabel *speedLabel() const { return m_speed; }
    quint64 windowId() const { return m_windowId; }
    bool isCurrentWindow() const { return *m_current == this; }
    QTime savedPosition() const { return m_savedPosition; }
    bool stoppedAfterOpen() const { return m_stoppedAfterOpen; }
    bool relayLimitActive() const { return m_relayTimer.isActive(); }
    // Pictures the player has drawn into the window since it was made.
    quint64 drawnFrames() const { return m_drawnFrames.load(); }

    // ---- smart overlay ----
    void placeSmartRect();
    void clearSmartRect(int what);
    bool canSmartSearch();

    // ---- commands (widget_playback_video_commands.cpp) ----
    void playControl(const QString &op);
    int resumeNormal();
    void setSpeed(uchar step);
    int stepFaster();
    int stepSlower();
    int stepReverse();
    int singleFrame();
    void openSound();
    void closeSound();
    void setVolume(uint volume);
    void setProportion(int type);
    void setFisheyeMode(uint mode);
    void setFisheyeZoomFlags(bool fisheyeMouse, bool zoom);
    void OpenOrCloseZoom();
    void OpenOrCloseScreenShot();
    int capturePicture();
    void toggleRecord();
    void addTag(bool quick);
    // The region capture's picture: grabbed from the surface, shown in the
    // snapshot dialog, saved on its Save. Public for the owners' shortcuts.
    void captureRegion(const QRect &rect);

    // ---- state the owners read (and partly set) directly ----
    bool m_open = false;
    bool m_paused = false;
    int m_playState = 0;
    int m_speedStep = 5;
    int m_slowStep = 5, m_fastStep = 5;
    int m_reverseStep = 0;
    bool m_singleFrame = false;
    bool m_restart = false;
    bool m_sync = false;
    void *m_session = nullptr;
    // Receives the open session's status texts (see the source).
    QPointer<QObject> m_statusRelay;
    ydDev *m_dev = nullptr;
    ydChannelData *m_channel = nullptr;
    bool m_bRemote = true;
    bool m_soundOpen = false;
    bool m_recording = false;
    bool m_zoom = false;
    bool m_screenShot = false;
    bool m_fisheyeMouse = false;
    bool m_fisheyeDialog = false;
    bool m_portrait = false;
    // The stream's portrait flag while digital zoom has it cleared.
    bool m_portraitBeforeZoom = false;
    int m_proportion = 0, m_prevProportion = 0;
    QRect m_RectForScreenShot;
    QRect m_zoomSelection, m_zoomArea;
    QString m_recordVideoPath, m_recordPicturePath;

public slots:
    void setSelected(bool bSelect);
    void setSelected();
    void SwitchPainter(bool PaintLoading);
    void setSyncPlaySpeed(const QString &text);
    void stopPlayBackStream(qulonglong devID, int chNo);
    void resetTimeCtrlBarRespone();
    bool repairToUISlot();
    void recvvideomsg(uchar msg);

signals:
    void otherClientPbNow();
    void updatePbPlayState();
    void updateVideoSound(bool on);
    void updateVideoRecord(bool on);
    void updateVideoSpeed(uint step);
    void updateFisheyeWidgetSpeed(uchar step);
    void mouseDoubleClickSignal();
    void searhRequest(ydChannelData *channel, QWidget *window, bool bsingle);
    void searhRequest(ydChannelData *channel, QWidget *window);
    void changeFramPosition(Widget_Playback_Video *source, Widget_Playback_Video *destination);
    void curIndexChanged(int index);
    void fisheyeModeFrameChanged();
    void openDragDev(ydGroupData *pgroup);
    void SendChangeSmartRecordPos(QTime tm, int wndIndex, bool mouse);
    void SendChangeSmartRecordPos(QTime tm, int wndIndex);
    void SmartPlaySig(bool on);
    void pauseOrStartPreview(bool bstart);
    void AddTagSig();
    void stopRepeatVistorPlaybackSig();
    void repairFileFinish();
    void curWndPlayFileEnd();
    void exceedDay();
    void openFisheye();
    void sendSetScreenShotorZoom(int b);
    void sendvideomsg(uchar msg);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void customEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // The speed shows only while there is one: an empty label says nothing.
    void setSpeedText(const QString &text);
    void handleStatus(int kind, const QByteArray &payload);
    void errorToast(int textId);
    void tellSpeed(uint step);
    void relayLimitReached();
    void startDrag();
    void publishDrawState();
    void releaseStatusRelay();
    void holdStatusRelay(void *session);
    void dropHeldRelays();
    int sendPlayMode(const QString &json);
    int applySpeed();
    int applyStep(bool faster);
    void fisheyeMouseEvent(QEvent *event);
    void zoomMouseEvent(QEvent *event);
    void captureMouseEvent(QEvent *event);
    void sendViewArea(double left, double top, double right, double bottom);
    QDateTime playedOrNow();
    QDateTime labelTime() const;
    QString channelDefaultName() const;

    static void drawCallback(const void *info, void *user);
    static void localDrawCallback(const void *info, void *context);

    Widget_Playback_Video **m_current;
    quint64 m_windowId = 0;
    int m_index = -1;
    PlaybackTimeRows *m_timeCtrl = nullptr;
    QMetaObject::Connection m_timeLink;
    int m_sdkFamily = 0;
    QString m_begin, m_end, m_streamType;
    qint64 m_recordType = 0;
    QJsonValue m_recordTypeEx;
    bool m_hasRecords = false;
    QList<PlaybackLocalFile> m_localFiles;
    bool m_timeRepaired = false;
    quint64 m_repairGeneration = 0;
    bool m_timeShift = false;
    bool m_smartMode = false;
    bool m_smartTreeMark = false;
    bool m_hoverState = false;
    int m_hoverHeight = 30;
    bool m_stoppedAfterOpen = false;
    // When the open session was started (monotonic ms) and whether it has
    // told a played time since: a device that sends nothing must not leave
    // the window black and silent.
    qint64 m_openedAtMs = 0;
    bool m_playedTimeSeen = false;
    QDateTime m_segBegin, m_segEnd;
    int m_segIndex = 0;
    int m_segAtEnd = 0;
    QTime m_savedPosition;
    char m_playedText[64] = {};

    bool m_pressed = false;
    QPoint m_pressPoint;
    QPoint m_zoomPress, m_zoomCurrent;
    QTime m_lastZoomRelease;
    QPoint m_capPress, m_capCurrent;
    bool m_capSelecting = false;
    QPoint m_fishPress, m_fishLast;

    QLabel *m_name = nullptr;
    QLabel *m_datetime = nullptr;
    // The played time the label shows, as a Gregorian moment: under the
    // Persian interface the label's own text holds Jalali fields.
    QDateTime m_shownTime;
    QLabel *m_speed = nullptr;
    QWidget *m_titleBar = nullptr;
    Widget_Video *m_video = nullptr;
    widget_playback_SmartRect *m_smartRect = nullptr;
    QTimer m_timer;
    QTimer m_relayTimer;
    // Relays of sessions left to a synchronous group, kept while it holds them.
    struct HeldRelay {
        void *session;
        QPointer<QObject> relay;
    };
    QList<HeldRelay> m_heldRelays;
    std::atomic<quint64> m_drawnFrames{0};
};
