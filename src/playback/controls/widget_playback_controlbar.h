#pragma once
// The per-window buttons of the playback windows (snapshot, record, digital
// zoom, tags, fisheye, region capture) on a hover bar over the bottom edge of
// the playing window under the mouse. This invisible widget owns the buttons,
// follows the mouse through an event filter on every playback window, keeps
// the buttons in line with the window's state and asks before one picture
// mode (fisheye, digital zoom, region capture) gives way to another.

#include <QPointer>
#include <QString>
#include <QWidget>

class Widget_Video_Controlbar;
class YdClientSvgPushBtn;
class ydChannelData;

// What the bar reads of and asks of a playback window; the playback window
// implements it.
class PlaybackBarWindow {
public:
    virtual ~PlaybackBarWindow() = default;
    virtual QWidget *barWidget() = 0;
    // ---- state
    virtual bool isPlaying() const = 0;   // a session is open and plays (paused or not)
    virtual bool isPaused() const = 0;
    virtual bool isRecording() const = 0;
    virtual bool isDigitalZoom() const = 0;
    virtual bool isRegionCapture() const = 0;
    virtual bool isSoundOn() const = 0;
    virtual bool hasRecords() const = 0;
    virtual bool isFisheyeMode() const = 0;
    virtual bool ownsFisheyePanel() const = 0;
    virtual void setOwnsFisheyePanel(bool owns) = 0;
    virtual bool isSmartPageWindow() const = 0;
    virtual ydChannelData *barChannel() const = 0;
    // ---- commands
    virtual void setSelected(bool selected) = 0;
    virtual void addTag(bool defaultName) = 0;
    virtual void capture() = 0;
    virtual void toggleRecord() = 0;
    virtual void OpenOrCloseZoom() = 0;
    virtual void OpenOrCloseScreenShot() = 0;
    virtual void openSound() = 0;
    virtual void closeSound() = 0;
    virtual void playControl(const QString &operation) = 0;
    virtual void play() = 0;
    virtual void stop() = 0;
    virtual void singleFrame() = 0;
    virtual void faster() = 0;
    virtual void slower() = 0;
    virtual void setFisheyeMode(int mode) = 0;
    // Emits the window's openFisheye signal (the page opens its panel).
    virtual void requestFisheyePanel() = 0;
    virtual void setControlBarShown(bool shown, int barHeight) = 0;
};

// What the bar needs of the rest of the program. The program installs its
// own; the default reads the logged-in user's rights and the device's
// abilities and asks through the common confirmation box.
class PlaybackBarEnv {
public:
    virtual ~PlaybackBarEnv() = default;
    static PlaybackBarEnv *instance();
    static void install(PlaybackBarEnv *env); // not owned; null restores the default

    virtual bool canCapture(const ydChannelData *channel);
    virtual bool canRecord(const ydChannelData *channel);
    virtual bool captureBlocked();
    virtual bool recordBlocked();
    // Tags: false for devices that serve media only or lack record tags;
    // true when the channel has no device record.
    virtual bool supportsRecordTag(const ydChannelData *channel);
    virtual bool usesOwnPlayer(const ydChannelData *channel);
    // The device-login item has the low-type-group flag.
    virtual bool loginDeviceLowTypeGroup();
    virtual bool confirmModeSwitch(QWidget *parent, const QString &from, const QString &to);
    virtual void showFailure(const QString &text);
};

class Widget_Playback_Controlbar : public QWidget {
    Q_OBJECT
public:
    explicit Widget_Playback_Controlbar(QWidget *parent = nullptr);

    void setVideoArea(QWidget *area) { m_videoArea = area; }
    void setSyncPlay(bool sync) { m_sync = sync; }
    void applyWindowState(PlaybackBarWindow *window);
    void setRecordIcon(bool recording);
    void rebuildHoverBar();
    void removeTagButtons();
    void hideHoverBar();
    void dismissHoverBar();
    bool attachToWindow(PlaybackBarWindow *window);
    void updateZoomButton();

    PlaybackBarWindow *currentWindow() const { return m_currentWidget ? m_current : nullptr; }
    Widget_Video_Controlbar *hoverBar() const { return m_bar; }
    bool showingPause() const { return m_showingPause; }
    YdClientSvgPushBtn *snapshotButton() const { return m_snapshot; }
    YdClientSvgPushBtn *recordButton() const { return m_record; }
    YdClientSvgPushBtn *zoomButton() const { return m_zoom; }
    YdClientSvgPushBtn *regionCaptureButton() const { return m_regionCapture; }
    YdClientSvgPushBtn *defaultTagButton() const { return m_defaultTag; }
    YdClientSvgPushBtn *customTagButton() const { return m_customTag; }
    YdClientSvgPushBtn *soundButton() const { return m_sound; }
    YdClientSvgPushBtn *fisheyeButton() const { return m_fisheye; }
    YdClientSvgPushBtn *playPauseButton() const { return m_playPause; }
    YdClientSvgPushBtn *stopButton() const { return m_stop; }
    YdClientSvgPushBtn *singleFrameButton() const { return m_singleFrame; }
    YdClientSvgPushBtn *fasterButton() const { return m_faster; }
    YdClientSvgPushBtn *slowerButton() const { return m_slower; }
    // The picture path a button shows now.
    static QString picturePath(const char *name);
    QString recordPicture() const { return m_recordPicture; }
    QString soundPicture() const { return m_soundPicture; }
    QString playPausePicture() const { return m_playPausePicture; }

    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void setHideFisheye();

public slots:
    void updateButtonStatus();
    void onSnapshotClicked();
    void onRegionCaptureClicked();
    void onZoomClicked();
    void onFisheyeClicked();
    void onRecordClicked();
    void onSoundClicked();
    void onPlayPauseClicked();
    void onStopClicked();

private:
    QList<QWidget *> hoverButtons();
    void makeHoverBar();
    void transferFisheyePanel(PlaybackBarWindow *watched);
    void setPlayPauseLook(bool offerPause);
    void setSoundPicture(bool on);
    void updateTagButtons(PlaybackBarWindow *window);
    int barHeight() const;
    void setCurrent(PlaybackBarWindow *window);

    bool m_busy = false;
    bool m_sync = false;
    bool m_showingPause = false;
    YdClientSvgPushBtn *m_playPause;
    YdClientSvgPushBtn *m_stop;
    YdClientSvgPushBtn *m_singleFrame;
    YdClientSvgPushBtn *m_faster;
    YdClientSvgPushBtn *m_slower;
    YdClientSvgPushBtn *m_zoom;
    YdClientSvgPushBtn *m_snapshot;
    YdClientSvgPushBtn *m_regionCapture;
    YdClientSvgPushBtn *m_defaultTag;
    YdClientSvgPushBtn *m_customTag;
    bool m_tagButtonsRemoved = false;
    YdClientSvgPushBtn *m_sound;
    YdClientSvgPushBtn *m_record;
    YdClientSvgPushBtn *m_fisheye;
    QPointer<QWidget> m_videoArea;
    PlaybackBarWindow *m_current = nullptr;
    QPointer<QWidget> m_currentWidget; // a window deleted meanwhile is no window
    QMetaObject::Connection m_carrierGone;
    Widget_Video_Controlbar *m_bar = nullptr;
    QString m_recordPicture;
    QString m_soundPicture;
    QString m_playPausePicture;
};
