#pragma once
// The live video of one wall cell: binds a channel, asks the device object
// to open and close its live session (on the device worker thread, so the
// GUI thread never waits on a device), follows the session's status texts,
// and offers the tools that act on an open session (sound, stream switch,
// snapshot, manual recording, display scale, digital zoom).
//
// The player draws straight into the cell's native surface; Qt paints only
// the idle and loading pictures. Whatever runs off the GUI thread (the open
// and close work items, the player's draw callback, the session's status
// callbacks) reaches only a PreviewSession: a small shared object that lives
// until the session is closed, so a cell that is deleted while its close is
// still queued is never touched from another thread.

#include "channelcolour.h"
#include "previewoverlay.h"

#include <QDateTime>
#include <QImage>
#include <QJsonObject>
#include <QPointer>
#include <QSharedPointer>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <memory>
#include <mutex>

class DeviceIteminfo;
class PreviewVideoFrame;
class QDevDataEvent;
class ydChannelData;
class ydDev;
class YdVideoScreen;
struct ydconRef;
struct ydRemoteTestContext;
struct YdPlayDrawInfo;
struct ZeroChannelState;

// The render surface: a native window the player owns; Qt paints nothing.
class VideoScreen : public QWidget {
    Q_OBJECT
public:
    explicit VideoScreen(QWidget *parent);
    QPaintEngine *paintEngine() const override { return nullptr; }

protected:
    void paintEvent(QPaintEvent *) override {}
};

// Process-wide set of live cell videos; a queued signal's cell is checked
// against it before it is touched.
class PreviewVideoBase : public QWidget {
    Q_OBJECT
public:
    explicit PreviewVideoBase(QWidget *parent);
    ~PreviewVideoBase() override;
    static bool isAlive(const void *video);
};

// What the draw callback reads, copied under the session's lock.
struct PreviewDrawState {
    bool playing = false;
    void *handle = nullptr;
    ydDev *device = nullptr;
    int width = 0, height = 0;
    quint32 overlayFlags = 0;
    QList<int> pictureIds;
    bool drawIcons = false;
    bool selecting = false;  // zoom or 3D positioning draws the selection
    QRect selection;
    PreviewOverlayState overlay;
};

// The mouse on a cell's render surface (digital zoom, 3D positioning).
struct PreviewMouseState {
    QPoint lastPress;        // any press on the surface
    QPoint dragStart, dragEnd;
    bool dragging = false;
    QRect selection;         // surface coordinates
    int direction = 0;       // 0 right-down, 1 right-up, 2 left-up, 3 left-down
    qint64 lastReleaseMs = -1; // monotonic time of the last release, -1 none
    QPoint fisheyePos;       // last pointer position sent to the fisheye view
};

// The receiver of a session's events and the user data of its draw callback.
class PreviewSession : public QObject {
    Q_OBJECT
public:
    explicit PreviewSession(class PreviewVideo *cell);
    ~PreviewSession() override;

    QPointer<class PreviewVideo> cell;
    // Copies of what the render thread needs.
    void setDrawState(const PreviewDrawState &s);
    PreviewDrawState drawState() const;
    std::atomic<long> drawnFrames{0};
    static int liveCount();

    static void drawCallback(const YdPlayDrawInfo *info, void *user);

signals:
    // On the GUI thread: the player's message byte of a frame the render
    // thread drew.
    void playerMessage(uchar msg);

protected:
    void customEvent(QEvent *event) override;

private:
    mutable std::mutex m_mu; // guards m_draw
    PreviewDrawState m_draw;
};

// What a cell's open and close work items share with it (the ticket of the
// session). The worker reports each item back through finishedSig with id
// 10 (open) or 11 (close).
class PreviewVideo;
struct PreviewTicketFields {
    std::shared_ptr<PreviewSession> session;
    QPointer<PreviewVideo> owner;   // GUI thread only
    std::atomic<int> closed{0};
    std::atomic<void *> handle{nullptr};
    int state = -1;                 // 10 open, 11 close
    bool async = false;
    QString lastPlayedTime;         // written by the close item
    // Overlay pictures uploaded by the open item: the standard set, and the
    // customer set in builds that draw it.
    QList<int> pictureIds;
    QList<int> customerPictureIds;
};

// The ticket fields of a finished work item, null when the item was not a
// cell's open or close.
PreviewTicketFields *previewTicketOf(const QSharedPointer<ydconRef> &ref);

class PreviewVideo : public PreviewVideoBase {
    Q_OBJECT
public:
    explicit PreviewVideo(QWidget *parent = nullptr);
    ~PreviewVideo() override;

    // Binding (wall cells); registers the cell as showing the channel.
    void bindChannel(ydChannelData *channel);
    ydChannelData *channel() const { return m_channel; }
    DeviceIteminfo *device() const { return m_device; }

    // The pop-up variant (a live window outside the wall): the channel is
    // not entered in the open-preview registry, the window opens the sub
    // stream (main with the build option) and closes with its device's
    // logout.
    void setChannel(ydChannelData *channel);
    void openPreview();
    void closeVideoTools();
    bool isPopup() const { return m_popup; }

    // Opens the live session of the bound channel; async: on the device worker.
    void open(bool async);
    void closeStream(bool pause, bool keepStatus);
    void pauseStream(bool keepStatus);
    bool switchStream(int type);

    bool isPlaying() const { return m_playing; }
    bool isOpenPending() const { return m_openPending; }
    // When the stream last opened (load shedding stops the newest first).
    QDateTime openTime() const { return m_openTime; }
    bool pausedByOffline() const { return m_pausedByOffline; }
    bool pausedWhileHidden() const { return m_pausedWhileHidden; }
    bool pausedByPage() const { return m_pausedByPage; }
    void setPausedByPage(bool on) { m_pausedByPage = on; }
    bool portraitAdapted() const { return m_portraitAdapted; }
    int streamType() const { return m_streamType; }
    void *session() const { return m_session; }
    bool openFailed() const { return m_openFailed; }
    QString statusText() const { return m_statusText; }
    QString lastPlayedTime() const { return m_lastPlayedTime; }
    QTimer *streamTimer() { return &m_streamTimer; }
    // The device is one of the models whose relay streams end after the
    // shorter limit.
    bool timedModel() const;
    VideoScreen *surface() const { return m_surface; }
    quint32 overlayFlags() const { return m_overlayFlags.load(); }
    void setOverlayEnabled(int kind, bool on);
    // Frames the player drew into this cell since the session opened.
    long drawnFrames() const;

    void setWall(YdVideoScreen *wall) { m_wall = wall; }
    YdVideoScreen *wall() const { return m_wall; }
    void setFrame(PreviewVideoFrame *frame) { m_frame = frame; }
    PreviewVideoFrame *frame() const { return m_frame; }
    void setAlarmImagesHidden(bool hidden);

    // Completion of an asynchronous open or close (from the live page).
    void finishOpen(PreviewTicketFields *ticket);
    void finishClose(PreviewTicketFields *ticket);

    // Status texts of the session (kind 1003) and talk status (1013/1014).
    void handleDevEvent(QDevDataEvent *event);

    // Tools of an open session.
    void openSound();
    void closeSound();
    void toggleSound();
    void clearSoundFlag() { m_soundOn = false; }
    int volume() const { return m_volume; }
    bool soundOn() const { return m_soundOn; }
    void setVolume(int value);
    bool capture();                  // false when the snapshot failed
    bool startOrStopManualRecord();  // false when a start or stop failed
    bool manualRecordOn() const { return m_manualRecordOn; }
    QString recordFilePath() const { return m_recordPath; }
    void setDisplayScale(int scale);
    int displayScale() const { return m_proportion; }
    void OpenOrCloseZoom();
    bool zoomOn() const { return m_zoomOn; }
    // The zoomed part of the picture in surface coordinates; empty for the
    // whole picture.
    QRect zoomRect() const { return m_zoomRect; }
    bool talkOn() const { return m_talkOn; }

    // Sound and talk (previewvideo_talk.cpp). Audio active: the cell's audio
    // really plays (an alarm sound may hold it while the sound stays on).
    bool audioActive() const { return m_audioActive; }
    // Channel or device talk of the cell on or off; showBar: the talk bar
    // shows it.
    void OpenOrCloseTalk(bool showBar);
    void *talkHandle() const { return m_talkHandle; }
    // The receiver of the running talk's status events, null when none.
    QObject *talkReceiver() const { return m_talkReceiver; }
    // Cells whose channel or device talk runs, in the whole program.
    static int channelTalkCount();
    // Opens the sound now, or once the open on its way has finished (after a
    // dialog during which the stream was reopened).
    void openSoundWhenPlaying();

    // The proportion text a scale code sends ({"proportion": text}).
    static QString proportionText(int scale);
    // The stream name of a type code.
    static QString streamName(int type);

    // Painting and mouse of the render surface.
    void set3DPositionMode(bool on);
    bool ptz3dOn() const { return m_ptz3dOn; }
    void setFisheyeMouseMode(bool on) { m_fisheyeMouse = on; }
    bool fisheyeMouseOn() const { return m_fisheyeMouse; }
    QRect selectionRect() const { return m_mouse.selection; }
    QPoint lastPressPos() const { return m_mouse.lastPress; }
    bool firstFrameArrived() const { return m_firstFrame; }
    // Picture ids of the uploaded icon sets.
    QList<int> pictureIds() const { return m_pictureIds; }
    QList<int> customerPictureIds() const { return m_customerPictureIds; }
    int hddAlarmLevel() const { return m_hddAlarmLevel; }
    // The icon inputs changed (recording state, alarms): the next frame
    // draws from them.
    void refreshOverlay() { pushDrawState(); }
    // The icon inputs of the draw callback, from the cell's current state.
    PreviewOverlayState overlayState() const;

    // Alarm icon rectangles (pixels) of a cell of w x h for the set bits of
    // `flags` among the first `count` pictures, right to left.
    static QList<QRect> alarmIconRects(int w, int h, quint32 flags, int count);

    // ---- overlay pictures (previewvideo_overlay.cpp) ----
    // The overlay bit of an alarm kind, 0 for kinds without a picture.
    static quint32 overlayBitOfKind(int kind);
    // The standard pictures every open uploads to the player (0 covered, 1
    // intelligent, 2 motion, 3 PIR, 4 recording, 5 IO, 6 sub stream, 7 main
    // stream). An empty list restores the program's own set.
    static void setStandardPictureSet(const QList<QImage> &images);
    static QList<QImage> standardPictureSet();
    // Deletes the uploaded pictures from the player and keeps alarm
    // pictures off (the wall switched them off).
    void clearOverlayPictures();
    bool alarmImagesHidden() const { return m_alarmImagesHidden; }

    // ---- device requests (previewvideo_requests.cpp) ----
    // The channel's colour values read from the device (parameter page
    // 508); false when the device did not answer them.
    using ColourRecord = ChannelColourValues;
    bool queryColour();
    bool colourValues(quint8 &chroma, quint8 &brightness, quint8 &contrast, quint8 &saturation,
                      quint8 &sharpness, quint8 &colorMode);
    ColourRecord colourRecord() const { return m_colour; }
    // A lens message of the channel (parameter page 714); the result comes
    // back to the cell as a parameter set event.
    void sendPtzMessage(const QString &text);
    // Sets the channel's auto focus; the device's answer reaches `receiver`
    // as a parameter set event (kind 1028, message 429, result 0 when the
    // device took it, the answer's "data" as text) unless it is gone.
    void setAutoFocus(QObject *receiver, int focusMode, int powerMode, int tdnaf);
    // Starts the asynchronous auto-focus set of one channel of `dev`; the
    // device's answer goes to `callback` on an SDK thread with `user`.
    // Returns the request, 0 when it did not start.
    static quint32 startAutoFocusSet(ydDev *dev, int channelNo, int focusMode, int powerMode, int tdnaf,
                                     void (*callback)(const char *, unsigned, void *), void *user);
    void setAfQueryHandle(quint32 handle) { m_afQuery = handle; }
    quint32 afQueryHandle() const { return m_afQuery; }
    void stopAfQuery();
    // The zero channel's picture: which channel the recorder shows full
    // size inside it, chosen by the last press on the cell.
    void queryZeroChannelState(bool maximised);
    // The window of a zero-channel split picture under the point (x, y) of a
    // cell of w x h; -1 for split modes without a window map.
    static int zeroChannelWindow(int split, int x, int y, int w, int h);
    // The record tag: asks the device's time, then the tag name, then sets
    // the tag on the device's recording.
    void requestTagTime();

signals:
    void videoStatusChanged();
    void ChNStalkStatusChanged();
    void stopAllPreview();
    void SendActivatePreviewSig();
    void SendClearChannelInfoSig();
    void talkChangeSound();
    void openMACPreview(ydChannelData *channel);
    void openFinished(bool ok);
    // A 3D-positioning rectangle (surface pixels) for the control bar.
    void ptzBoundRect(QRect rect, int width, int height, int direction);
    void sendpreviewmsgsig(uchar msg);

public slots:
    void stopPreview();
    void videoLostForVideoScreen(bool lost);
    void stopStream(qulonglong devID, int chNo);
    void stopPopStream(qulonglong devID, int chNo);
    // The tree is about to delete the item the cell plays.
    void channelLeavingTree();
    // Ends any talk of the cell (channel talk, IP-speaker intercom or
    // broadcast); show: hide the talk bar. The bar's stop button reaches the
    // overload without arguments.
    void closeCHTalk(bool show);
    void closeCHTalk();
    // The cell's IP-speaker intercom or broadcast began or ended (the live
    // tools keep that state): the cell tells its state changed.
    void speakerUseChanged();
    // An alarm sound takes the audio and gives it back.
    void closeSoundSwitchVideo();
    void openSoundSwitchVideo();
    // The device's HDD alarm level; only the cell of channel 0 keeps it.
    void drawHddAlarmPic(int level, bool);
    void hddAlaramSlot(int) {}
    void ParseHttpZeroChnRes(int index, QJsonObject obj, int res);
    void ParsePreviewTimeRes(int index, QJsonObject obj, int res, qint64 param);
    void ParseTagSetRes(int index, QJsonObject obj, int res);
    // A device-time request that ended without an answer (time-out or a
    // dropped connection) is told without its asker: the cell whose own
    // request is gone takes it as its failure.
    void ParsePreviewTimeLost(int index, QJsonObject obj, int res);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void customEvent(QEvent *event) override;

private slots:
    // A message byte of the player, on the GUI thread: 2 asks for a reset.
    void recvpreviewmsg(uchar msg);

private:
    void sendZeroChannelChoice(int encode, int previewMode, bool httpRoad);
    // Unregisters the zero-channel request of the SDK road: no answer of it
    // reaches the cell any more.
    void dropZeroQuery();
    void handleZeroChannelReply(const ZeroChannelState &state, bool httpRoad);
    void applyClosedStatus(bool pause);
    void applyChannelAlarms();
    void pushDrawState();
    ydDev *liveDevice() const;
    void onStreamTimeout();
    void stopFrameAndForget(const QString &toast);
    void handleLiveStatus(const QString &status);
    // "fisheye frame": the channel's stored dewarping mode to the session.
    void reapplyFisheyeMode();
    void handleTalkStatus(const QString &status);
    void endChannelTalk(bool hideBar, bool statusChanged);
    void dropAlarmSoundLinks();
    bool handleFisheyeMouse(QEvent *event);
    void releaseSelection();
    void updateDrawCallback();

    ydChannelData *m_channel = nullptr;
    DeviceIteminfo *m_device = nullptr;
    ydDev *m_dev = nullptr;
    int m_channelNo = -1;
    int m_loginType = 4;
    void *m_session = nullptr;
    std::shared_ptr<PreviewTicketFields> m_ticket;
    std::shared_ptr<PreviewSession> m_sessionObj;
    bool m_playing = false;
    bool m_openPending = false;
    bool m_openFailed = false;
    int m_streamType = -1;
    int m_openedStreamType = -1; // the stream the pending open asked for
    bool m_popup = false;
    int m_proportion = 0;
    int m_prevProportion = 0;
    bool m_portraitAdapted = false;
    bool m_firstFrame = false;
    bool m_pausedByOffline = false;
    bool m_pausedWhileHidden = false;
    bool m_pausedByPage = false;
    bool m_alarmImagesHidden = false;
    QDateTime m_openTime;
    VideoScreen *m_surface = nullptr;
    YdVideoScreen *m_wall = nullptr;
    PreviewVideoFrame *m_frame = nullptr;
    QTimer m_streamTimer;
    // The limit m_streamTimer was started with (what its expiry says).
    int m_streamLimitMs = 0;
    void startStreamLimit(int ms);
    QString m_lastPlayedTime;
    // The ticket of the session closed last: only its close tells the
    // played time.
    std::weak_ptr<PreviewTicketFields> m_closedTicket;
    QString m_statusText;
    std::atomic<quint32> m_overlayFlags{0};
    bool m_soundOn = false;
    bool m_audioActive = false;
    int m_volume = 50;
    bool m_talkOn = false;
    void *m_talkHandle = nullptr;
    QPointer<QObject> m_talkReceiver;
    bool m_manualRecordOn = false;
    QString m_recordPath;
    bool m_zoomOn = false;
    QRect m_zoomRect;
    PreviewMouseState m_mouse;
    bool m_ptz3dOn = false;
    bool m_fisheyeMouse = false;
    QList<int> m_pictureIds;
    QList<int> m_customerPictureIds;
    int m_hddAlarmLevel = 0;
    ColourRecord m_colour;
    quint32 m_afQuery = 0;
    bool m_maximised = false;     // the wall showed the cell alone when the zero-channel state was asked
    bool m_paramReceiver = false; // the parameter worker may answer this cell
    ydRemoteTestContext *m_zeroQuery = nullptr; // the zero-channel state request of the SDK road
    ydDev *m_zeroQueryDev = nullptr;            // compared only, never called: it may be gone
    // The web API's zero-channel answer reaches every cell of the device:
    // only the cell that asked acts on it.
    bool m_zeroHttpAsked = false;
    // The wall's layout when the zero-channel state was asked (compared
    // only): an answer after the operator switched the layout, or
    // maximised or restored a cell, no longer fits what the wall shows.
    const void *m_zeroAskLayout = nullptr;
    // Zero-channel choices sent over the web API whose answers are still to
    // come, and the wall's layout once the choice was made (compared only):
    // an answer after the operator moved on to another channel, device or
    // layout lands nowhere.
    int m_zeroChoicesOut = 0;
    const void *m_zeroChoiceLayout = nullptr;
    // The record tag's device-time request: the channel it was asked for
    // (0: none outstanding). An answer that comes after the cell took
    // another channel no longer concerns it.
    quint64 m_tagTimeChannel = 0;
    // The tag set went out and its answer is still to come.
    bool m_tagSetPending = false;
};

