#pragma once
// One window of the local playback grid: it plays the local record files of
// one channel for one day through a local playback session (status events of
// kind 1036), shows the played time and speed in its title bar, takes
// channels from the tree and other cells by drag and drop, zooms digitally
// or steers the fisheye picture with the mouse, records clips, takes
// pictures and reports the end of its files. Everything runs on the GUI
// thread but the player's draw callback, which reaches the cell only while
// its session is registered (and so never after the cell is gone).

#include "localplaybackcellfiles.h"
#include "localplaybackrecordsearch.h"
#include "widget_localplayback_controlbar.h"

#include <QDateTime>
#include <QFrame>
#include <QMutex>
#include <QPointer>
#include <QRect>
#include <QTimer>

#include <atomic>
#include <mutex>

class QLabel;
class QMimeData;
class QMouseEvent;
class Widget_LocalPlayback_TimeCtrl;
class Widget_Video;
class YdLocalIndexObject;
class YdLocalRecordFileInfo;
class ydChannelData;
class ydGroupData;
struct YdPlayDrawInfo;

class Widget_LocalPlayback_Video : public QFrame, public LocalPlaybackBarCell, public LocalPlaybackSearchCell {
    Q_OBJECT
public:
    static constexpr int kStatusKind = 1036;
    enum Text {
        WindowText = 310,
        RecordStartFailedText = 261,
        RecordStartedText = 262,
        SnapshotFailedText = 657,
        RecordStopFailedText = 786,
        DecoderFailedText = 1117,
        CannotPlayText = 654,
        SingleStepText = 1705,
    };
    static const char *const kCellDragMime;
    static const char *const kTreeDragMime;

    Widget_LocalPlayback_Video(QWidget *parent, YdLocalIndexObject *holder);
    ~Widget_LocalPlayback_Video() override;

    // ---- configuration ----
    void setWindowIndex(int index);
    int windowIndex() const { return m_index; }
    void setTimeCtrl(Widget_LocalPlayback_TimeCtrl *line);
    Widget_LocalPlayback_TimeCtrl *timeCtrl() const { return m_timeCtrl; }
    void setChannel(ydChannelData *channel);
    ydChannelData *channel() const;
    void setSearchRange(const QDateTime &begin, const QDateTime &end) override;
    int loginType() const { return m_loginType; }

    // ---- files ----
    LocalPlaybackCellFiles *fileList() { return &m_files; }
    const QList<YdLocalRecordFileInfo *> &files() const { return m_files.files(); }
    // Files on the time line after the last placement.
    int fileCount() const override { return m_files.placedCount(); }
    bool hasFiles() const { return m_files.hasFiles(); }
    void clearFiles() override;

    // ---- playing ----
    void openLocalPlayback(int syncPlay);
    void stopPlay();
    void stopExtras();
    void resetPlayState();
    void setSelected(bool select) override;
    bool isSelected() const;
    int setSpeedIndex(uchar index);
    int playFaster();
    int playSlower();
    int stepSingleFrame();
    int resumeNormalPlay();
    int setPlayMode(const QString &operation);
    int openSound();
    int closeSound();
    int setVolume(int volume);
    int setFisheyeMode(int mode);
    int seekToTime(const QTime &t);
    void capturePicture() override;
    void toggleClipRecord() override;
    void toggleDigitalZoom() override;
    void stopForFisheye();
    void resumeAfterFisheye();
    void playFisheyeFiles(const QList<YdLocalRecordFileInfo *> &files);
    void setControlBarShown(bool shown, int height) override;
    // The 1000 ms tick: reads the played time.
    void onPlayTimeTick();

    // ---- state the page, the fisheye view and the bar read ----
    bool isPlaying() const override { return m_playing; }
    bool isPaused() const { return m_paused; }
    int playState() const { return m_playState; }
    int speedIndex() const { return m_speed; }
    int fastIndex() const { return m_fast; }
    int slowIndex() const { return m_slow; }
    bool soundOn() const { return m_soundOn; }
    bool clipRecording() const { return m_recording; }
    bool digitalZoomOn() const { return m_zoom; }
    bool isFisheyeViewCell() const { return m_fisheyeViewCell; }
    void *session() const { return m_session; }
    QString playedTimeText() const { return m_playedTime; }
    QString lastSeekText() const { return m_lastSeek; }
    QString dateTimeText() const;
    QString speedText() const;
    bool speedLabelShown() const;
    QString clipVideoPath() const { return m_clipVideo; }
    QString resumeTime() const { return m_resumeTime; }
    void setResumeTime(const QString &t) { m_resumeTime = t; }
    QRect zoomRect() const { return m_zoomRect; }
    QRect selectionRect() const { return m_selection; }
    Widget_Video *renderWidget() const { return m_video; }
    Widget_LocalPlayback_Controlbar *hoverBar() const { return m_bar; }
    bool controlBarShown() const { return m_barShown; }

    // Flags the page and the fisheye view write.
    bool syncMode = false;
    bool speedStepRestart = false;
    bool soundWanted = false;
    bool fisheyeMouse = false;
    void setPaused(bool p) { m_paused = p; }
    void setDragSearchPending(bool on) { m_files.setDragSearchPending(on); }
    bool dragSearchPending() const { return m_files.dragSearchPending(); }

    // ---- the search's view of the cell ----
    int searchWindowIndex() const override { return m_index; }
    quint64 searchChannelId() const override;
    void setSearchChannel(const LocalPbChannel &channel) override;
    void addFoundFiles(const QList<YdLocalRecordFileInfo *> &rows) override { m_files.addFoundFiles(rows); }
    void placeFilesOnTimeLine() override { resetTimeCtrlBarRespone(); }

    // ---- the hover bar's view of the cell ----
    QWidget *barWidget() override { return this; }
    bool barHasFiles() const override { return hasFiles(); }
    bool barIsPlaying() const override { return m_playing; }
    bool barIsPaused() const override { return m_paused; }
    bool barDigitalZoomOn() const override { return m_zoom; }
    bool barClipRecording() const override { return m_recording; }
    bool barOnOwnPlayer() const override;
    bool barMayCapture() const override;
    bool barMayRecord() const override;

    // What a drag out of the cell carries: its id among the cells of its page.
    QByteArray dragData() const;
    // A cell dropped on this one: `source` is the drag's source. True when
    // the drop names a cell of this page (a swap is asked unless it is this).
    bool dropCell(QObject *source, const QByteArray &bytes);
    // A tree item dropped on the cell: `source` is the drag's view.
    void dropFromTree(QObject *source, const QMimeData *mime);

    // The player's draw callback (player thread).
    // What clears the maker player's flag after a decoder it could not make;
    // tests put in one that counts. Null puts the player's back.
    using PlayerFlagClearer = int (*)(int loginType);
    static void setPlayerFlagClearer(PlayerFlagClearer clear);

    static void drawCallback(const YdPlayDrawInfo *info, void *context);
    // How many draw callbacks reached a cell; for checks that none reaches
    // a stopped or deleted one.
    static quint64 drawCallbacksReached();

signals:
    void openDragDev(ydGroupData *group);
    void curIndexChanged(int index);
    void updateVideoSound(bool on);
    void updateVideoSpeed(uchar speed);
    void mouseDoubleClickSignal();
    void updateVideoRecord(bool recording);
    void curWndPlayFileEnd();
    void doDragSearchPlay(int index);
    void dragSearhRequest(ydChannelData *channel, int index);
    void repairFileFinish();
    void fisheyeModeFrameChanged();
    void changeFramPosition(Widget_LocalPlayback_Video *source, Widget_LocalPlayback_Video *target);
    void sendlocalplaymsgsig(uchar msg);

public slots:
    void resetTimeCtrlBarRespone();
    void repairToUISlot();
    void setSyncPlaySpeed(const QString &text);
    void stopLocalPlayBackStream(quint64 deviceId, qint32 channel);
    void recvlocalplaymsgsig(uchar msg);

protected:
    void customEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void handleStatus(const QString &status);
    int sendOperation(const QString &operation);
    int applySpeedIndex();
    int sendStep(int index, bool faster);
    int stepSpeed(bool faster);
    void handleZoomMouse(QEvent *event);
    void handleFisheyeMouse(QEvent *event);
    void sendFisheyeMouse(const QPoint &p, const char *flag, int delta = 0, bool withDelta = false);
    void setViewArea(const QRect &r);
    void publishDrawState();
    void setBorder(bool current);
    void startDragOut();
    void resumeSteps();

    LocalPlaybackCellFiles m_files;
    int m_loginType = 0;
    int m_barHeight = 30;
    int m_speed = 5, m_slow = 5, m_fast = 5;
    int m_playState = 0;
    bool m_playing = false;
    bool m_paused = false;
    bool m_recording = false;
    bool m_zoom = false;
    bool m_soundOn = false;
    bool m_fisheyeViewCell = false;
    bool m_speedStepReset = false;
    bool m_stoppedForFisheye = false;
    bool m_barShown = false;
    bool m_dragging = false;
    bool m_resumeWhenPlaced = false;
    void *m_session = nullptr;
    // Receives the open session's status texts (see the source).
    QPointer<QObject> m_statusRelay;
    QRect m_selection, m_zoomRect;
    QPoint m_pressPoint, m_lastPoint;
    QString m_playedTime, m_clipPicture, m_clipVideo, m_resumeTime, m_lastSeek;
    QString m_lastFrameKind = QStringLiteral("normal frame");
    QPointer<ydChannelData> m_channel;
    int m_index = 0;
    QPoint m_dragPress;
    bool m_leftPressed = false;
    quint64 m_cellId = 0;
    QTimer m_timer;
    Widget_Video *m_video = nullptr;
    QLabel *m_windowLabel = nullptr;
    QLabel *m_timeLabel = nullptr;
    QLabel *m_speedLabel = nullptr;
    YdLocalIndexObject *m_holder = nullptr;
    QPointer<Widget_LocalPlayback_TimeCtrl> m_timeCtrl;
    Widget_LocalPlayback_Controlbar *m_bar = nullptr;

    // What the draw callback reads, copied on the GUI thread.
    struct DrawState {
        void *session = nullptr;
        int loginType = 0;
        bool zoom = false;
        QRect selection;
        int width = 0, height = 0;
    };
    // A standard mutex: a contended QMutex waits inside Qt, out of the
    // thread sanitizer's sight.
    mutable std::mutex m_drawLock;
    DrawState m_draw;
};
